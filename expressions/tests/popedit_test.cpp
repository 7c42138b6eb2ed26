// The population edit model: rows read along an expression and its sentence's path, written back
// with renumbering, references to object tuples, merging and deletion; and the edit frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/services.h"
#include "expressions/expcache.h"
#include "expressions/popedit.h"
#include "grammar/editlock.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"

namespace {

using namespace sample;

// Every population cell as "role/tuple/ref/label", in table order (role, tuple).
std::vector<std::string> Cells(TMG &G)
{
    std::vector<std::string> out;
    for (int16_t i = 0; i < G.Population->RecordCount(); ++i) {
        TIntPopulationPart *c = G.Population->GetPopulationPart(i);
        // A label of the single byte 0xFF and a reference of 0xFFFF both mean "not set" and print
        // as "-", so an empty label stays distinguishable from an absent one.
        std::string label = c->Label == "\xFF" ? "-" : c->Label;
        std::string ref = c->RefTupleNo == 0xFFFF ? "-" : std::to_string(c->RefTupleNo);
        // Role holds the major number in its high 16 bits and the minor in its low 16, so
        // 0x00030001 prints as 3.1.
        out.push_back(std::to_string(c->Role >> 16) + "." + std::to_string(c->Role & 0xFFFF) + "/" +
                      std::to_string(c->TupleNo) + "/" + ref + "/" + label);
    }
    return out;
}

// Flattens the grammar's tables into text, one line per record starting with its table index, so
// that two snapshots can be compared with ==. Record order counts. The two tables skipped in the
// loop may differ without failing a comparison.
std::vector<std::string> AllFields(TMG &G)
{
    std::vector<std::string> out;
    for (int16_t t = 0; t < G.TableCount(); ++t) {
        if (t == igOpenExps || t == igExpCacheItems)
            continue;
        TMTable *table = G.Tables(t);
        for (int16_t i = 0; i < table->RecordCount(); ++i) {
            std::string line = std::to_string(t) + ":";
            for (int16_t c = 0; c < table->ColumnCount(); ++c)
                line += table->Records(i)->GetFieldText(c) + "|";
            out.push_back(line);
        }
    }
    return out;
}

// The sample grammar's cells that no fact type "Person has Name" row touches.
const std::vector<std::string> OtherCells = {"1.0/1/-/7", "1.0/2/-/8", "2.0/1/-/NL", "2.0/2/-/BE",
                                             "4.0/1/1/-", "4.1/1/1/-"};

// Builds an expected cell list: the cells a test names plus the untouched base, sorted as text.
// Compare it only with Sorted(Cells(...)), because the plain table order differs from the text
// order.
std::vector<std::string> With(std::vector<std::string> Extra, const std::vector<std::string> &Base = OtherCells)
{
    Extra.insert(Extra.end(), Base.begin(), Base.end());
    std::sort(Extra.begin(), Extra.end());
    return Extra;
}

std::vector<std::string> Sorted(std::vector<std::string> V)
{
    std::sort(V.begin(), V.end());
    return V;
}

// Gives each test a newly built sample grammar and expression cache. Tests obtain a model through
// Open, load its rows, change them and hand them to Commit, which wraps the write in an edit
// session.
class PopEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        SetUserDialogs(&Dialogs);
        Cache = std::make_unique<TExpCache>();
        G = BuildSampleGrammar();
    }
    void TearDown() override
    {
        G.reset();
        Cache.reset();
        // Dialogs is a member of this fixture, so its registration is withdrawn before the fixture
        // is destroyed.
        SetUserDialogs(nullptr);
    }

    // Returns the codes of the expressions substituted along sentence number Nr of the expression,
    // the first sentence by default. The result is returned by value, so it outlives the text list
    // freed here.
    std::vector<uint16_t> PathOf(uint16_t Code, int Nr = 0)
    {
        std::unique_ptr<TExpStringList> texts = Cache->ExpTypeTextsLTL(Code);
        return texts->Stack(Nr).Codes();
    }

    // Only binds the model to the expression and its first path; no rows are read until the test
    // calls LoadRows.
    std::unique_ptr<TPopulationEditModel> Open(const std::string &Name, uint16_t Code)
    {
        auto m = std::make_unique<TPopulationEditModel>(*G, *Cache, Name);
        m->SetExpression(Code, PathOf(Code));
        return m;
    }

    // Writes the rows inside a session the way the window does; true when kept.
    bool Commit(TPopulationEditModel &M, const std::vector<TPopulationRow> &Rows, int Current = 0)
    {
        // The session is opened before the first change and ends when this function returns.
        // Unless Keep was called by then, its end takes back what WriteBack did.
        TPopulationEditSession session(*G, M.OFTypeName);
        G->SuspendChecks();
        bool keep = M.WriteBack(Rows, Current);
        // Reached for a refused write as well, so each SuspendChecks is matched before the session
        // ends.
        G->ResumeChecks(true);
        if (keep)
            session.Keep();
        return keep;
    }

    THeadlessDialogs Dialogs;
    std::unique_ptr<TExpCache> Cache;
    std::unique_ptr<TMG> G;
};

TEST_F(PopEditTest, PlaceholdersAndRowsFollowTheSubstitutionPath)
{
    // The path names only the object types that are substituted. Name is a label in the fact
    // itself, so it adds no code, while Person and Country each add one.
    EXPECT_EQ(PathOf(HasNameExp), (std::vector<uint16_t>{PersonExp}));
    EXPECT_EQ(PathOf(LivesInExp), (std::vector<uint16_t>{PersonExp, CountryExp}));

    auto m = Open("Person has Name", HasNameExp);
    EXPECT_EQ(m->Placeholders, (std::vector<std::string>{"<Nr>", "<Name>"}));
    // Each 0xFE byte marks the slot of one placeholder, in the same order as Placeholders.
    EXPECT_EQ(m->Sentence, "Person\xFEhas name\xFE");
    std::vector<TPopulationRow> rows = m->LoadRows();
    // A fatal assertion, because the lines below index into rows.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].No, "1");
    // The "7" is not stored in the fact: cell 3.0 of tuple 1 references person tuple 1, whose
    // label is 7. "Ann" is the label of cell 3.1 itself.
    EXPECT_EQ(rows[0].Labels, (std::vector<std::string>{"7", "Ann"}));
    EXPECT_EQ(rows[1].No, "2");
    EXPECT_EQ(rows[1].Labels, (std::vector<std::string>{"8", "Bob"}));
    EXPECT_EQ(m->LoadedTuples, (std::vector<uint16_t>{1, 2}));

    auto l = Open("Person lives in Country", LivesInExp);
    EXPECT_EQ(l->Placeholders, (std::vector<std::string>{"<Nr>", "<Code>"}));
    rows = l->LoadRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Labels, (std::vector<std::string>{"7", "NL"}));
}

TEST_F(PopEditTest, TuplesWithMissingOrWrongCellsAreNotLoaded)
{
    G->SuspendChecks();
    igfixture::AddCell(*G, HasNamePerson, 3, "x");         // a label where a reference belongs
    igfixture::AddCell(*G, HasNameName, 3, "Cid");
    igfixture::AddCell(*G, HasNamePerson, 4, "", 2);       // no name
    G->ResumeChecks(true);
    auto m = Open("Person has Name", HasNameExp);
    std::vector<TPopulationRow> rows = m->LoadRows();
    // Tuple 3 has both cells but no usable reference, and tuple 4 has a reference but no name, so
    // only the two sample facts remain.
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(m->LoadedTuples, (std::vector<uint16_t>{1, 2}));
}

TEST_F(PopEditTest, EditDeleteAndAddWriteTheExactCells)
{
    auto m = Open("Person has Name", HasNameExp);
    std::vector<TPopulationRow> rows = m->LoadRows();
    rows[0].Labels[1] = "Anna";
    rows.erase(rows.begin() + 1);
    rows.push_back({"New", {"9", "Cid"}});
    // After the erase, the new row is at index 1, which is passed as the current row.
    ASSERT_TRUE(Commit(*m, rows, 1));
    // Bob's tuple is gone, the new fact is tuple 2 and references the new person 3.
    EXPECT_EQ(Sorted(Cells(*G)), With({"1.0/3/-/9", "3.0/1/1/-", "3.1/1/-/Anna", "3.0/2/3/-", "3.1/2/-/Cid"}));
    EXPECT_EQ(G->LevelNames.Strings(G->LevelNames.Count() - 1), "Edit population of Person has Name");
}

TEST_F(PopEditTest, RowCasesAfterWriteBack)
{
    struct Case {
        const char *Name;
        std::vector<TPopulationRow> Rows;
        // Zero-based index into Rows, not a tuple number.
        int Current;
        std::vector<std::string> Fact; // the cells of roles 3 and 3.1, plus any new person
    };
    // In "re-pointed", person 8 already exists as tuple 2, so fact 1 now references 2. Person 5
    // does not exist and is added as tuple 3, which fact 2 references. Person 7 stays, although no
    // name fact uses it any more.
    const std::vector<Case> cases = {
        // A row cleared of all labels removes its tuple.
        {"cleared row", {{"1", {"", ""}}, {"2", {"8", "Bob"}}}, 0, {"3.0/1/2/-", "3.1/1/-/Bob"}},
        // Two equal rows end as one tuple, numbered without gaps.
        {"equal rows", {{"1", {"7", "Ann"}}, {"2", {"8", "Bob"}}, {"New", {"7", "Ann"}}}, 2,
         {"3.0/1/1/-", "3.1/1/-/Ann", "3.0/2/2/-", "3.1/2/-/Bob"}},
        // Deleting a row and adding an equal new one keeps the fact.
        {"deleted then re-added", {{"2", {"8", "Bob"}}, {"New", {"7", "Ann"}}}, 1,
         {"3.0/1/2/-", "3.1/1/-/Bob", "3.0/2/1/-", "3.1/2/-/Ann"}},
        // A new row equal to a loaded tuple whose row was changed, written first as the current row.
        {"changed and re-added", {{"1", {"7", "Zed"}}, {"2", {"8", "Bob"}}, {"New", {"7", "Ann"}}}, 2,
         {"3.0/1/1/-", "3.1/1/-/Zed", "3.0/2/2/-", "3.1/2/-/Bob", "3.0/3/1/-", "3.1/3/-/Ann"}},
        // A changed person number re-points the reference to an existing or a new person.
        // A label longer than the field holds is cut to 200 characters.
        {"long label", {{"1", {"7", std::string(230, 'x')}}, {"2", {"8", "Bob"}}}, 0,
         {"3.0/1/1/-", "3.1/1/-/" + std::string(200, 'x'), "3.0/2/2/-", "3.1/2/-/Bob"}},
        {"re-pointed", {{"1", {"8", "Ann"}}, {"2", {"5", "Bob"}}}, 0,
         {"1.0/3/-/5", "3.0/1/2/-", "3.1/1/-/Ann", "3.0/2/3/-", "3.1/2/-/Bob"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case writes to the population, so it starts from a new grammar to keep its tuple
        // numbers independent of the case before.
        G.reset();
        G = BuildSampleGrammar();
        auto m = Open("Person has Name", HasNameExp);
        // The rows are dropped on purpose; the call is needed for what it records in the model,
        // such as LoadedTuples.
        m->LoadRows();
        ASSERT_TRUE(Commit(*m, c.Rows, c.Current));
        EXPECT_EQ(Sorted(Cells(*G)), With(c.Fact));
    }
}

TEST_F(PopEditTest, EmptyPopulationOpensWithOneEmptyRowAndAddsIt)
{
    G->SuspendChecks();
    G->Population->Delete(G->Population->FindByRoleAndTuple(LivesInPerson, 1));
    // The position is looked up again after the first deletion, since removing a record can shift
    // those behind it.
    G->Population->Delete(G->Population->FindByRoleAndTuple(LivesInCountry, 1));
    G->ResumeChecks(true);
    auto m = Open("Person lives in Country", LivesInExp);
    std::vector<TPopulationRow> rows = m->LoadRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].No, "");
    EXPECT_TRUE(rows[0].Empty());
    // No stays empty here, which shows that a filled row is added without being marked "New".
    rows[0].Labels = {"8", "BE"};
    ASSERT_TRUE(Commit(*m, rows));
    // Takes the person and country cells only. The last two entries of OtherCells are the old
    // lives-in fact, which now references person 2 and country 2.
    std::vector<std::string> base(OtherCells.begin(), OtherCells.begin() + 4);
    EXPECT_EQ(Sorted(Cells(*G)), With({"3.0/1/1/-", "3.1/1/-/Ann", "3.0/2/2/-", "3.1/2/-/Bob", "4.0/1/2/-", "4.1/1/2/-"},
                                      base));
}

TEST_F(PopEditTest, PartialRows)
{
    std::vector<TPopulationRow> rows = {{"1", {"7", "Ann"}}, {"", {"", ""}}, {"New", {"9", ""}}};
    // Row 1 is entirely empty and does not count as partial; row 2 has a number but no name, so
    // its index is returned. With no partial row the result is -1.
    EXPECT_EQ(TPopulationEditModel::FirstPartialRow(rows), 2);
    rows[2].Labels[1] = "x";
    EXPECT_EQ(TPopulationEditModel::FirstPartialRow(rows), -1);
}

TEST_F(PopEditTest, SessionEndsWithoutKeepLeaveGrammarAndUndoListAsBefore)
{
    const std::vector<std::string> before = AllFields(*G);
    const int levels = G->LevelNames.Count();
    {
        auto m = Open("Person has Name", HasNameExp);
        std::vector<TPopulationRow> rows = m->LoadRows();
        rows[0].Labels[1] = "Anna";
        rows.push_back({"New", {"9", "Cid"}});
        // Declared inside the block so that it ends at the closing brace without Keep, before the
        // comparisons below.
        TPopulationEditSession session(*G, "Person has Name");
        EXPECT_TRUE(EditorLocker->IsLocked());
        G->SuspendChecks();
        ASSERT_TRUE(m->WriteBack(rows, 0));
        G->ResumeChecks(true);
    }
    EXPECT_EQ(AllFields(*G), before);
    EXPECT_EQ(G->LevelNames.Count(), levels);
    EXPECT_EQ(G->UpdateCount, 0);
    EXPECT_FALSE(EditorLocker->IsLocked());

    // A window that never showed (refused expression) leaves no empty undo level either.
    { TPopulationEditSession session(*G, "Person has Name"); }
    EXPECT_EQ(G->LevelNames.Count(), levels);
}

TEST_F(PopEditTest, KeptEditIsOneUndoLevel)
{
    const std::vector<std::string> before = AllFields(*G);
    const int levels = G->LevelNames.Count();
    auto m = Open("Person has Name", HasNameExp);
    std::vector<TPopulationRow> rows = m->LoadRows();
    rows.erase(rows.begin());
    rows.push_back({"New", {"9", "Cid"}});
    ASSERT_TRUE(Commit(*m, rows));
    // The deletion, the new fact and the new person together add one level, so the single Undo
    // below restores everything.
    EXPECT_EQ(G->LevelNames.Count(), levels + 1);
    EXPECT_NE(AllFields(*G), before);
    G->Undo();
    EXPECT_EQ(AllFields(*G), before);
    EXPECT_EQ(G->LevelNames.Count(), levels);
}

TEST_F(PopEditTest, RefusedLockOpensNothing)
{
    const int levels = G->LevelNames.Count();
    ASSERT_TRUE(EditorLocker->Lock("SC Editor", true, true));
    // A constructor that throws gets no destructor call, so it must itself leave no undo level and
    // no open update behind, as the next lines check.
    EXPECT_THROW(TPopulationEditSession(*G, "Person has Name"), EEdCouldNotReserveLock);
    EXPECT_EQ(G->LevelNames.Count(), levels);
    EXPECT_EQ(G->UpdateCount, 0);
    // The refused session must neither take over nor release a lock held by another editor.
    EXPECT_EQ(EditorLocker->GetLockedBy(), "SC Editor");
    EditorLocker->Unlock();

    G->SetGLRTouched(true);
    EXPECT_THROW(TPopulationEditSession(*G, "Person has Name"), EEdCouldNotReserveLock);
    EXPECT_EQ(G->LevelNames.Count(), levels);
    // Here the lock was free and the touched flag alone causes the refusal, so the lock must not
    // stay reserved afterwards.
    EXPECT_FALSE(EditorLocker->IsLocked());
    G->SetGLRTouched(false);
}

} // namespace
