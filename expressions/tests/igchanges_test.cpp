// Change propagation: the expression and object type cascades with their change report, renaming,
// replacing object type expressions and fact types, and the population corrections.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/radio.h"
#include "engine/services.h"
#include "expressions/expcache.h"
#include "expressions/igchanges.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"
#include "grammar/valuetexts.h"

namespace {

using namespace igfixture;
using namespace sample;

const int32_t NoRole = NullRoleNumber;

// Copies the list into a vector so that EXPECT_EQ compares a whole list at once, order included,
// and prints it on a mismatch.
std::vector<std::string> Lines(const TStringList &L)
{
    std::vector<std::string> r;
    for (int i = 0; i < L.Count(); ++i)
        r.push_back(L.Strings(i));
    return r;
}

// Every field text of every stored table (the work and cache tables left out), table by table.
std::vector<std::string> Dump(TMG &G)
{
    // A record becomes one line made of its table number, a colon and its field texts, each
    // followed by a bar. The lines keep table and record order, so two equal dumps mean the same
    // records in the same places. The undo, cancel and no-op tests compare such dumps.
    std::vector<std::string> out;
    for (int16_t t = 0; t < IGTableCount; ++t) {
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

// Gives each test a fresh sample grammar, an expression cache and scripted dialogs. A test shapes
// the grammar through With or AddExp, takes a Dump if it will compare later, calls Open, runs the
// operation and reads the tables and the report. The report is global state reached through
// IGChangeReport, not a member, so it has to be begun and ended around the grammar it is given.
class IGChangesTest : public ::testing::Test {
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
        // Runs before the grammar is released, because the report was begun with a raw pointer to
        // it. Tests that ended the report themselves or never began one pass through here as well,
        // so ending without an open report must stay harmless.
        EndIGChangeReport();
        G.reset();
        Cache.reset();
        SetUserDialogs(nullptr);
    }

    // What an editing operation sets up before it calls a cascade.
    void Open(const std::string &Action = "Test")
    {
        // The order mirrors Close, which ends the update before it resumes the checks. The atomic
        // action begun here gives a later Undo one level that covers everything the cascade does.
        G->SuspendChecks();
        G->BeginUpdate();
        G->BeginAtomicAction(Action);
        BeginIGChangeReport(G.get());
    }
    // Ends the update and the suspension of checks but leaves the report open, so Changed and
    // Deleted can still be read afterwards. The undo level stays too, which lets a test call Undo
    // after Close.
    void Close()
    {
        G->EndUpdate();
        G->ResumeChecks(true);
    }
    // Dereferences the current report without a test for null, so this and Deleted may be called
    // only between BeginIGChangeReport and EndIGChangeReport.
    std::vector<std::string> Changed() { return Lines(IGChangeReport()->ChangedOFTypes()); }
    std::vector<std::string> Deleted() { return Lines(IGChangeReport()->DeletedExpressionTypes()); }

    bool HasOFType(const std::string &Name) { return G->OFTypes->FindByName(Name) != nullptr; }
    bool HasRole(int32_t R) { return G->Roles->FindByNumber(R) != nullptr; }
    bool HasExp(uint16_t C) { return G->ExpRels->FindByCode(C) != nullptr; }
    int PartsOf(uint16_t C) { return G->ExpParts->CountOfExpression(C); }
    // The search object keeps the position between calls, so it must be fresh for each count and
    // live outside the loop.
    int CellsOf(int32_t R)
    {
        int n = 0;
        TMSearchObj s;
        while (G->Population->FindNextOfRole(s, R))
            ++n;
        return n;
    }
    // Returns 0xFFFE when there is no such cell. That keeps a missing cell apart from one whose
    // reference is 0, which is what RenumberTuples leaves when the tuple referred to does not
    // exist.
    uint16_t RefOf(int32_t R, uint16_t T)
    {
        TIntPopulationPart *c = G->Population->FindByRoleAndTuple(R, T);
        return c ? c->RefTupleNo : uint16_t(0xFFFE);
    }
    std::string LabelOf(int32_t R, uint16_t T)
    {
        TIntPopulationPart *c = G->Population->FindByRoleAndTuple(R, T);
        return c ? c->Label : std::string("<none>");
    }
    // Adds a further expression type with its parts (Role NoRole for a literal part).
    void AddExp(uint16_t Code, const std::string &OFType, const std::vector<std::pair<int32_t, std::string>> &Parts)
    {
        // The expression is stored before its parts, so for a moment it has none. The checks stay
        // suspended until the last part is in.
        G->SuspendChecks();
        AddExpression(*G, Code, OFType);
        // Part numbers start at 1 and follow the order of the list: {NoRole, "land "},
        // {CountryCode, ""} becomes literal part 1 and role part 2.
        uint8_t no = 1;
        for (const auto &p : Parts)
            AddExpPart(*G, Code, no++, p.first, p.second);
        G->ResumeChecks(true);
    }
    // Runs several edits as one step, with the checks resumed only after the last. Build may
    // therefore pass through states that are inconsistent in between.
    void With(const std::function<void(TMG &)> &Build)
    {
        G->SuspendChecks();
        Build(*G);
        G->ResumeChecks(true);
    }

    // Members are destroyed in reverse order, so the grammar would go first, then the cache, then
    // the dialogs. TearDown releases them in the same order and unregisters the dialogs while they
    // still exist.
    THeadlessDialogs Dialogs;
    std::unique_ptr<TExpCache> Cache;
    std::unique_ptr<TMG> G;
};

// ---- deleting expression types ----------------------------------------------------------------------

TEST_F(IGChangesTest, TheOnlyFactTypeExpressionTakesItsRolesFactTypeAndLoneLabelTypeWithIt)
{
    // Puts a second value constraint, with one value, on the label type Name. When the cascade
    // removes Name this constraint and its value must go, while VC 1 on Code keeps its two values.
    With([](TMG &g) {
        AddVC(g, 2, "Name");
        AddVCValue(g, 2, "Ann");
    });
    const std::vector<std::string> before = Dump(*G);
    Open();
    DeleteExpressionTypeCascade(G.get(), *Cache, HasNameExp);

    EXPECT_FALSE(HasExp(HasNameExp));
    EXPECT_EQ(PartsOf(HasNameExp), 0);
    EXPECT_FALSE(HasRole(HasNamePerson));
    EXPECT_FALSE(HasRole(HasNameName));
    EXPECT_EQ(CellsOf(HasNamePerson) + CellsOf(HasNameName), 0);
    EXPECT_EQ(G->UCs->FindByNumber(3), nullptr);
    EXPECT_EQ(G->MRCs->FindByNumber(1), nullptr);
    EXPECT_EQ(G->SCs->FindByNumber(1), nullptr);
    EXPECT_FALSE(HasOFType("Person has Name"));
    EXPECT_FALSE(HasOFType("Name"));
    EXPECT_EQ(G->VCs->FindByNumber(2), nullptr);
    EXPECT_EQ(G->VCParts->RecordCount(), 2); // the values of VC 1 only
    // Person stays: its expression is still substituted into F2.
    EXPECT_TRUE(HasOFType("Person"));
    EXPECT_TRUE(HasExp(PersonExp));
    EXPECT_TRUE(HasRole(PersonNr));

    // Name is listed beside the fact type because its only role went with the expression. Person
    // is absent: it lost a role it played but was not deleted.
    EXPECT_EQ(Changed(), (std::vector<std::string>{"Name", "Person has Name"}));
    EXPECT_EQ(Deleted(), (std::vector<std::string>{"F1: \"<Person:O1>has name<Name>.\""}));
    // The stack holds the deletions under way, so a count of 0 shows that the cascade has taken
    // off everything it put on.
    EXPECT_TRUE(IGChangeReport()->DeletionStack.Count() == 0);
    Close();

    // One Undo has to bring back expression, parts, roles, cells, constraints and types together,
    // since they were all deleted within the single action that Open began.
    G->Undo();
    EXPECT_EQ(Dump(*G), before);
}

// F3 words the same fact the other way round. Deleting it must leave the roles and their cells
// alone, because F1 still names both of them.
TEST_F(IGChangesTest, OneOfTwoExpressionsOverTheSameRolesKeepsTheFactTypeAndRecomputesItsKind)
{
    // The high bit marks a fact type expression and the rest is its number, so 0x8003 is reported
    // as F3, while a code without that bit, such as 5, is reported as O5.
    const uint16_t F3 = 0x8003;
    AddExp(F3, "Person has Name", {{HasNameName, ""}, {NoRole, " is the name of "}, {HasNamePerson, ""}});
    With([&](TMG &g) {
        AddSubstRule(g, F3, HasNamePerson, PersonExp);
        TIntOFType *ft = g.OFTypes->FindByName("Person has Name");
        ft->BeginEdit();
        ft->Kind = ofkNominalizedFactType; // wrong: it has no object type expression
        ft->Post();
    });
    // The order of the roles does not count: F1 names person then name, F3 name then person, and
    // they still match. Expressions of different types do not match.
    EXPECT_TRUE(ExpressionsUseSameRoles(G.get(), HasNameExp, F3));
    EXPECT_FALSE(ExpressionsUseSameRoles(G.get(), HasNameExp, LivesInExp));
    EXPECT_FALSE(ExpressionsUseSameRoles(G.get(), PersonExp, HasNameExp));

    Open();
    DeleteExpressionTypeCascade(G.get(), *Cache, F3);
    EXPECT_FALSE(HasExp(F3));
    EXPECT_TRUE(HasExp(HasNameExp));
    EXPECT_TRUE(HasRole(HasNamePerson));
    EXPECT_TRUE(HasRole(HasNameName));
    EXPECT_EQ(CellsOf(HasNameName), 2);
    ASSERT_TRUE(HasOFType("Person has Name"));
    EXPECT_EQ(G->OFTypes->FindByName("Person has Name")->Kind, ofkFactType);
    EXPECT_EQ(G->SubstRules->Find(HasNameExp, HasNamePerson, PersonExp) != nullptr, true);
    // The kind was corrected from nominalized to plain fact type, yet that is not reported: the
    // list stays empty when no type is deleted.
    EXPECT_TRUE(Changed().empty());
    EXPECT_EQ(Deleted(), (std::vector<std::string>{"F3: \"<Name> is the name of <Person:O1>.\""}));
    Close();
}

// O2 is the only substitute for the country role of F2. Once its rule goes, F2 has nothing to put
// there and is deleted too, which removes both of its roles. Country and Code then lose their last
// use, and VC 1 goes with Code.
TEST_F(IGChangesTest, AnObjectTypeExpressionThatWasTheOnlySubstituteTakesTheFactTypeExpression)
{
    Open();
    DeleteExpressionTypeCascade(G.get(), *Cache, CountryExp);
    EXPECT_FALSE(HasExp(CountryExp));
    EXPECT_FALSE(HasExp(LivesInExp));
    EXPECT_FALSE(HasOFType("Person lives in Country"));
    EXPECT_FALSE(HasOFType("Country"));
    EXPECT_FALSE(HasOFType("Code"));
    EXPECT_EQ(G->VCs->RecordCount(), 0);
    EXPECT_EQ(G->VCParts->RecordCount(), 0);
    EXPECT_EQ(G->SCs->FindByNumber(1), nullptr);
    EXPECT_EQ(G->UCs->FindByNumber(4), nullptr);
    EXPECT_EQ(G->SubstRules->RecordCount(), 1); // F1's rule
    EXPECT_TRUE(HasExp(HasNameExp));
    EXPECT_TRUE(HasOFType("Person"));
    EXPECT_EQ(Changed(), (std::vector<std::string>{"Code", "Country", "Person lives in Country"}));
    EXPECT_EQ(Deleted(),
              (std::vector<std::string>{"F2: \"<Person:O1>lives in<Country>.\"", "O2: 'Country<Code>'"}));
    Close();
}

TEST_F(IGChangesTest, AFactTypeExpressionTakesTheObjectTypeExpressionsOnlyItUsed)
{
    // F2's two rules lie side by side: the first goes without a cascade (F1 still uses O1), the
    // scan stays in place and the second takes O2 with it.
    Open();
    DeleteExpressionTypeCascade(G.get(), *Cache, LivesInExp);
    EXPECT_TRUE(HasExp(PersonExp));
    EXPECT_FALSE(HasExp(CountryExp));
    EXPECT_FALSE(HasOFType("Country"));
    EXPECT_FALSE(HasOFType("Code"));
    EXPECT_EQ(G->SubstRules->RecordCount(), 1);
    EXPECT_EQ(Changed(), (std::vector<std::string>{"Code", "Country", "Person lives in Country"}));
    // F2 still shows <Country:O2> here because the cascade starts at F2, with its rules intact.
    // When the cascade starts at O2 instead, that rule is already gone and the same expression is
    // reported with a plain <Country>.
    EXPECT_EQ(Deleted(), (std::vector<std::string>{"F2: \"<Person:O1>lives in<Country:O2>.\"", "O2: 'Country<Code>'"}));
    Close();
}

TEST_F(IGChangesTest, AnotherSubstituteForTheRoleKeepsTheFactTypeExpression)
{
    const uint16_t O7 = 7;
    // A second object type expression for Country over the same role. It gives F2 another
    // substitute and keeps the role, the type and its nominalized kind alive when O2 is deleted.
    AddExp(O7, "Country", {{NoRole, "land "}, {CountryCode, ""}});
    With([&](TMG &g) { AddSubstRule(g, LivesInExp, LivesInCountry, O7); });
    Open();
    DeleteExpressionTypeCascade(G.get(), *Cache, CountryExp);
    EXPECT_TRUE(HasExp(LivesInExp));
    EXPECT_TRUE(HasOFType("Country"));
    EXPECT_EQ(G->OFTypes->FindByName("Country")->Kind, ofkNominalizedFactType);
    EXPECT_TRUE(HasRole(CountryCode)); // still named by O7
    EXPECT_TRUE(Changed().empty());
    EXPECT_EQ(Deleted(), (std::vector<std::string>{"O2: 'Country<Code>'"}));
    Close();
}

TEST_F(IGChangesTest, ObjectTypeExpressionsThatSubstituteEachOtherEndTheirCascade)
{
    const int32_t NodeParent = MakeRoleNumber(20, 0);
    const int32_t RedNode = MakeRoleNumber(21, 0);
    const uint16_t O5 = 5, O6 = 6, F5 = 0x8005;
    With([&](TMG &g) {
        AddOFType(g, "Node", ofkNominalizedFactType);
        AddOFType(g, "Node is red", ofkFactType);
        AddRole(g, NodeParent, "Node", "Node");
        AddRole(g, RedNode, "Node is red", "Node");
        // With the next rule this closes a loop: O6 is substituted into O5 and O5 into O6, both at
        // the role NodeParent. Code that follows rules without remembering where it has been would
        // never finish.
        AddSubstRule(g, O5, NodeParent, O6);
        AddSubstRule(g, O6, NodeParent, O5);
    });
    AddExp(O5, "Node", {{NoRole, "node "}, {NodeParent, ""}});
    AddExp(O6, "Node", {{NoRole, "knot "}, {NodeParent, ""}});
    AddExp(F5, "Node is red", {{RedNode, ""}, {NoRole, " is red"}});

    // The visited set: without a fact type expression the walk around the loop ends with False.
    EXPECT_FALSE(IsOTEUsedInFactExpression(G.get(), O5));
    With([&](TMG &g) { AddSubstRule(g, F5, RedNode, O6); });
    EXPECT_TRUE(IsOTEUsedInFactExpression(G.get(), O5)); // through O6
    EXPECT_TRUE(IsOTEUsedInFactExpression(G.get(), PersonExp));
    // F1 is itself a fact type expression, but it is not substituted into any other, and that is
    // what the function asks.
    EXPECT_FALSE(IsOTEUsedInFactExpression(G.get(), HasNameExp));

    Open();
    // Deleting O5 removes the rule that put it into O6, which leaves O6 without a substitute, so
    // O6 follows. That in turn removes the rule that put O6 into F5, and F5 falls as well. The
    // loop leads back to O5, but each expression must be reported once.
    DeleteExpressionTypeCascade(G.get(), *Cache, O5);
    EXPECT_FALSE(HasExp(O5));
    EXPECT_FALSE(HasExp(O6));
    EXPECT_FALSE(HasExp(F5));
    EXPECT_FALSE(HasOFType("Node"));
    EXPECT_FALSE(HasOFType("Node is red"));
    EXPECT_EQ(Changed(), (std::vector<std::string>{"Node", "Node is red"}));
    // Each expression is rendered when its cascade begins, after the rule that led to it went.
    EXPECT_EQ(Deleted(), (std::vector<std::string>{"F5: \"<Node> is red.\"", "O5: 'node <Node:O6>'",
                                                   "O6: 'knot <Node>'"}));
    EXPECT_EQ(IGChangeReport()->DeletionStack.Count(), 0);
    Close();
}

TEST_F(IGChangesTest, AnExpressionThatCannotBeRenderedIsReportedByItsCode)
{
    const uint16_t O9 = 9;
    // Role 99 does not exist, so no text can be made for the expression and the report falls back
    // on the bare code. Person keeps its type and role because O1 still uses them.
    AddExp(O9, "Person", {{NoRole, "someone "}, {MakeRoleNumber(99, 0), ""}});
    Open();
    DeleteExpressionTypeCascade(G.get(), *Cache, O9);
    EXPECT_EQ(Deleted(), (std::vector<std::string>{"O9"}));
    EXPECT_TRUE(HasOFType("Person"));
    EXPECT_TRUE(HasRole(PersonNr));
    Close();
}

TEST_F(IGChangesTest, UnknownCodesAndMissingReportsAreHandled)
{
    // Without a report a cascade refuses to start and changes nothing.
    const std::vector<std::string> before = Dump(*G);
    // The report is required before the first change, not at the first entry written to it. The
    // dump taken before the two throws must still match after them.
    EXPECT_THROW(DeleteExpressionTypeCascade(G.get(), *Cache, HasNameExp), EIGChangeReport);
    EXPECT_THROW(DeleteOFTypeCascade(G.get(), *Cache, "Person"), EIGChangeReport);
    EXPECT_EQ(Dump(*G), before);

    Open();
    DeleteExpressionTypeCascade(G.get(), *Cache, 0x8077); // no such expression type
    DeleteExpressionTypeCascade(nullptr, *Cache, HasNameExp);
    DeleteOFTypeCascade(G.get(), *Cache, "Nobody");
    // An unknown source, and on the next line a source equal to its replacement, must both do
    // nothing. In the second case, carrying on would delete the very expression that is meant to
    // stay.
    ReplaceObjectTypeExpressionInIG(G.get(), 77, PersonExp);
    ReplaceObjectTypeExpressionInIG(G.get(), PersonExp, PersonExp);
    EXPECT_EQ(IGChangeReport()->DeletionStack.Count(), 0);
    EXPECT_TRUE(Changed().empty());
    EXPECT_TRUE(Deleted().empty());
    Close();
    EXPECT_EQ(Dump(*G), before);
    EndIGChangeReport();
    EndIGChangeReport(); // closing twice is harmless
    EXPECT_EQ(IGChangeReport(), nullptr);
}

TEST_F(IGChangesTest, ReportListsAreSortedAndIgnoreDuplicatesInAnyCase)
{
    BeginIGChangeReport(G.get());
    TIGChangeReport &r = *IGChangeReport();
    // Six names leave four entries. "BETA" and "alpha" match earlier names and are dropped, so the
    // first spelling stays, and "Alpha" sorts before "beta" although it was added later.
    for (const char *name : {"beta", "Alpha", "BETA", "alpha", "Gamma", "\xE9t\xE9"})
        r.AddChangedOFType(name);
    EXPECT_EQ(Lines(r.ChangedOFTypes()), (std::vector<std::string>{"Alpha", "beta", "Gamma", "\xE9t\xE9"}));
    BeginIGChangeReport(G.get()); // a new report starts empty
    EXPECT_EQ(IGChangeReport()->ChangedOFTypes().Count(), 0);
}

// ---- deleting object types --------------------------------------------------------------------------

TEST_F(IGChangesTest, DeletingALabelTypeTakesTheExpressionsNamingItsRoles)
{
    Open();
    DeleteOFTypeCascade(G.get(), *Cache, "Code");
    EXPECT_FALSE(HasOFType("Code"));
    EXPECT_FALSE(HasRole(CountryCode));
    EXPECT_FALSE(HasExp(CountryExp));
    EXPECT_FALSE(HasExp(LivesInExp));
    EXPECT_FALSE(HasOFType("Country"));
    EXPECT_EQ(G->VCs->RecordCount(), 0);
    EXPECT_EQ(G->VCParts->RecordCount(), 0);
    EXPECT_EQ(Changed(), (std::vector<std::string>{"Code", "Country", "Person lives in Country"}));
    Close();
}

TEST_F(IGChangesTest, ARoleOfADeletedLabelTypeThatNoPartNamesIsDeletedToo)
{
    // Role 9 is played by Code but named by no expression part: no expression cascade reaches it.
    const int32_t Stray = MakeRoleNumber(9, 0);
    With([&](TMG &g) {
        AddOFType(g, "Stray", ofkFactType);
        AddRole(g, Stray, "Stray", "Code");
        // Gives the stray role a cell, so the test also shows that deleting a role outside any
        // expression cascade still takes its population along.
        AddCell(g, Stray, 1, "XX");
    });
    Open();
    DeleteOFTypeCascade(G.get(), *Cache, "Code");
    EXPECT_FALSE(HasRole(Stray));
    EXPECT_EQ(CellsOf(Stray), 0);
    EXPECT_FALSE(HasRole(CountryCode));
    EXPECT_EQ(Changed(), (std::vector<std::string>{"Code", "Country", "Person lives in Country", "Stray"}));
    Close();
}

TEST_F(IGChangesTest, DeletingAnObjectTypeGoesThroughItsExpressionTypes)
{
    Open();
    DeleteOFTypeCascade(G.get(), *Cache, "Person");
    EXPECT_FALSE(HasOFType("Person"));
    EXPECT_FALSE(HasOFType("Nr"));
    EXPECT_FALSE(HasOFType("Person has Name"));
    EXPECT_FALSE(HasOFType("Person lives in Country"));
    EXPECT_FALSE(HasOFType("Name"));
    // O2 was substituted only into F2: without it Country and Code go as well.
    EXPECT_FALSE(HasOFType("Country"));
    // The tables end up empty because the sample grammar hangs together through Person: O1 takes
    // F1 and F2, F1 takes Name, and F2 takes O2 with Country and Code.
    EXPECT_EQ(G->ExpRels->RecordCount(), 0);
    EXPECT_EQ(G->Roles->RecordCount(), 0);
    EXPECT_EQ(G->Population->RecordCount(), 0);
    EXPECT_EQ(G->OFTypes->RecordCount(), 0);
    EXPECT_EQ(Changed(), (std::vector<std::string>{"Code", "Country", "Name", "Nr", "Person", "Person has Name",
                                                   "Person lives in Country"}));
    Close();
}

// ---- renaming and replacing -------------------------------------------------------------------------

TEST_F(IGChangesTest, RenamingFollowsEveryReferenceInAnyLetterCase)
{
    With([](TMG &g) {
        TIntRole *r = g.Roles->FindByNumber(HasNamePerson);
        // Stores two other spellings of the name in the role. A rename that compared exact text
        // would leave them behind as references to a type that no longer exists.
        r->BeginEdit();
        r->PlayedByOT = "PERSON";
        r->OriginalOT = "person";
        r->Post();
    });
    Open();
    RenameOFTypeReferences(G.get(), G->OFTypes->FindByName("Person"), "Human");
    EXPECT_FALSE(HasOFType("Person"));
    ASSERT_TRUE(HasOFType("Human"));
    EXPECT_EQ(G->OFTypes->FindByName("human")->Name, "Human");
    EXPECT_EQ(G->Roles->FindByNumber(PersonNr)->PartOfFT, "Human");
    EXPECT_EQ(G->Roles->FindByNumber(HasNamePerson)->PlayedByOT, "Human");
    EXPECT_EQ(G->Roles->FindByNumber(HasNamePerson)->OriginalOT, "Human");
    EXPECT_EQ(G->Roles->FindByNumber(LivesInPerson)->PlayedByOT, "Human");
    EXPECT_EQ(G->Roles->FindByNumber(LivesInPerson)->PartOfFT, "Person lives in Country"); // not a whole name
    EXPECT_EQ(G->ExpRels->FindByCode(PersonExp)->OFType, "Human");

    // The new name has 8 + 70 = 78 characters and is cut to 60, that is "ISO code" and 52 times x.
    // The type, its role and its value constraint must hold the same cut text, or they would no
    // longer match.
    RenameOFTypeReferences(G.get(), G->OFTypes->FindByName("Code"), "ISO code" + std::string(70, 'x'));
    const std::string cut = ("ISO code" + std::string(70, 'x')).substr(0, 60);
    EXPECT_EQ(G->VCs->FindByNumber(1)->LOT, cut);
    EXPECT_EQ(G->Roles->FindByNumber(CountryCode)->PlayedByOT, cut);
    EXPECT_TRUE(HasOFType(cut));
    Close();
}

TEST_F(IGChangesTest, ReplacingAnObjectTypeExpressionMovesItsRules)
{
    const uint16_t O7 = 7;
    AddExp(O7, "Country", {{NoRole, "land "}, {CountryCode, ""}});
    With([&](TMG &g) {
        AddSubstRule(g, LivesInExp, LivesInCountry, O7); // already there: the moved rule goes
        AddSubstRule(g, CountryExp, CountryCode, PersonExp); // nonsense, but a rule of O2 itself
    });
    Open();
    ReplaceObjectTypeExpressionInIG(G.get(), CountryExp, O7);
    EXPECT_FALSE(HasExp(CountryExp));
    EXPECT_EQ(PartsOf(CountryExp), 0);
    EXPECT_EQ(G->SubstRules->Find(LivesInExp, LivesInCountry, CountryExp), nullptr);
    EXPECT_NE(G->SubstRules->Find(LivesInExp, LivesInCountry, O7), nullptr);
    EXPECT_NE(G->SubstRules->Find(O7, CountryCode, PersonExp), nullptr);
    // The sample has three rules and the test adds two, which makes five. Moving F2's rule from O2
    // to O7 meets the one already there, so the moved rule is dropped and four remain.
    EXPECT_EQ(G->SubstRules->RecordCount(), 4);
    Close();
}

// Adds Land, a second type identified by Code, as the replacement for Country. It starts with the
// plain fact type kind although it has an object type expression, so the replace has to recompute
// the kind.
class ReplaceTest : public IGChangesTest {
protected:
    static constexpr int32_t LandCode = 8 << 16;
    static constexpr uint16_t LandExp = 7;
    void SetUp() override
    {
        // The base SetUp must come first, since With and AddExp work on the grammar it builds.
        IGChangesTest::SetUp();
        With([](TMG &g) {
            AddOFType(g, "Land", ofkFactType);
            AddRole(g, LandCode, "Land", "Code");
            AddCell(g, LandCode, 1, "NL");
            AddCell(g, LandCode, 2, "DE");
        });
        AddExp(LandExp, "Land", {{NoRole, "land "}, {LandCode, ""}});
    }
};

// Logs the busy calls in order, so a test can see that each BeginBusy is followed by its EndBusy.
struct RecordingShell : TShellServices {
    std::vector<std::string> Log;
    void BeginBusy() override { Log.push_back("busy"); }
    void EndBusy() override { Log.push_back("idle"); }
};

TEST_F(ReplaceTest, ReplacingAFactTypeConfirmedKeepsOneUndoLevel)
{
    RecordingShell shell;
    SetShellServices(&shell);
    std::vector<int16_t> notices;
    // Keeps only notices sent by this grammar. The sender arrives as an untyped pointer, so the
    // grammar is cast to TMDataBase first to compare the same address. The lambda refers to a
    // local vector, so the listener must be removed before the test returns.
    DatabaseStation->AddListener(this, [&](TRadioStation &, int16_t &Msg, void *Sender) {
        if (Sender == static_cast<TMDataBase *>(G.get()))
            notices.push_back(Msg);
    });
    const std::vector<std::string> before = Dump(*G);
    const int16_t level = G->Level;

    // The target is given in capitals, and the dialog caption still shows "Land": the name is
    // looked up in any letter case and the stored spelling is used from then on.
    ReplaceFactTypeInIG(G.get(), *Cache, G->OFTypes->FindByName("Country"), "LAND");
    DatabaseStation->RemoveListener(this);
    SetShellServices(nullptr);

    ASSERT_EQ(Dialogs.ShownLists.size(), 1u);
    const TTwoListsRequest &r = Dialogs.ShownLists[0];
    EXPECT_EQ(r.Caption, "Replace 'Country' by 'Land'");
    EXPECT_EQ(r.Prompt1, "The following (object) expression types will be deleted:");
    EXPECT_EQ(r.Prompt2, "The following object types / fact types will be changed or deleted:");
    // Only O2 is announced for deletion. F2 does not appear because its country role gets Land's
    // expression as substitute instead of losing it.
    EXPECT_EQ(r.List1, (std::vector<std::string>{"O2: 'Country<Code>'"}));
    EXPECT_EQ(r.List2, (std::vector<std::string>{"Country"}));
    EXPECT_FALSE(r.InfoOnly);
    EXPECT_EQ(r.HelpContext, 0);

    EXPECT_FALSE(HasOFType("Country"));
    EXPECT_EQ(G->OFTypes->FindByName("Land")->Kind, ofkNominalizedFactType);
    EXPECT_EQ(G->Roles->FindByNumber(LivesInCountry)->PlayedByOT, "Land");
    EXPECT_NE(G->SubstRules->Find(LivesInExp, LivesInCountry, LandExp), nullptr);
    EXPECT_TRUE(HasOFType("Code")); // still plays Land's role
    EXPECT_EQ(G->VCs->RecordCount(), 1);
    EXPECT_EQ(RefOf(LivesInCountry, 1), 1); // now land NL

    // The replace involves many edits but may add just one level, named after the replaced type,
    // so that the single Undo below restores the whole dump.
    EXPECT_EQ(G->Level, level + 1);
    EXPECT_EQ(G->LevelNames.Strings(G->LevelNames.Count() - 1), "Replace Country");
    EXPECT_EQ(IGChangeReport(), nullptr);
    EXPECT_FALSE(G->ChecksSuspended);
    EXPECT_EQ(G->UpdateCount, 0);
    EXPECT_NE(std::find(notices.begin(), notices.end(), rmIGContentsChanged), notices.end());
    EXPECT_EQ(shell.Log, (std::vector<std::string>{"busy", "idle", "busy", "idle"}));

    G->Undo();
    EXPECT_EQ(Dump(*G), before);
}

TEST_F(ReplaceTest, ReplacingAFactTypeCancelledLeavesTheGrammarAsBefore)
{
    // A gap in Land's population is closed by the replace; Cancel brings it back too.
    With([](TMG &g) { g.Population->Delete(g.Population->FindByRoleAndTuple(LandCode, 1)); });
    With([](TMG &g) { AddCell(g, LandCode, 3, "BE"); });
    const std::vector<std::string> before = Dump(*G);
    // Compared separately from the dump, because Cancel has to restore this stored value as well
    // as the tables.
    const std::string links = G->GetRegistryValue(RegOFTypesSyncLink);
    const int16_t level = G->Level;
    Dialogs.Answers = {mrCancel};

    ReplaceFactTypeInIG(G.get(), *Cache, G->OFTypes->FindByName("Country"), "Land");
    EXPECT_EQ(Dialogs.ShownLists.size(), 1u);
    EXPECT_EQ(Dump(*G), before);
    EXPECT_EQ(G->GetRegistryValue(RegOFTypesSyncLink), links);
    EXPECT_EQ(G->Level, level);
    EXPECT_EQ(IGChangeReport(), nullptr);
    EXPECT_FALSE(G->ChecksSuspended);
}

TEST_F(ReplaceTest, NothingHappensWithoutATargetOrForTheTypeItself)
{
    // An unknown target, no source type, and a target equal to the source in another letter case
    // each return before the dialog and before an action begins, so the level stays 0.
    const std::vector<std::string> before = Dump(*G);
    ReplaceFactTypeInIG(G.get(), *Cache, G->OFTypes->FindByName("Country"), "Nowhere");
    ReplaceFactTypeInIG(G.get(), *Cache, nullptr, "Land");
    ReplaceFactTypeInIG(G.get(), *Cache, G->OFTypes->FindByName("Country"), "country");
    EXPECT_TRUE(Dialogs.ShownLists.empty());
    EXPECT_EQ(Dump(*G), before);
    EXPECT_EQ(G->Level, 0);
}

TEST_F(ReplaceTest, AFailureLeavesTheActionAndReportOpenForTheCaller)
{
    // "Land" without object type expressions: the moved rule cannot be written.
    With([](TMG &g) {
        g.ExpParts->Delete(g.ExpParts->FindByPart(LandExp, 1));
        g.ExpParts->Delete(g.ExpParts->FindByPart(LandExp, 2));
        g.ExpRels->Delete(g.ExpRels->FindByCode(LandExp));
    });
    const std::vector<std::string> before = Dump(*G);
    // The exception comes after the action and the report were begun. Checks and update count are
    // already balanced again when it arrives, but action and report are not closed: the caller
    // must call Undo and then EndIGChangeReport, as done below.
    EXPECT_ANY_THROW(ReplaceFactTypeInIG(G.get(), *Cache, G->OFTypes->FindByName("Country"), "Land"));
    EXPECT_NE(IGChangeReport(), nullptr);
    EXPECT_EQ(G->LevelNames.Strings(G->LevelNames.Count() - 1), "Replace Country");
    EXPECT_FALSE(G->ChecksSuspended);
    EXPECT_EQ(G->UpdateCount, 0);
    G->Undo();
    EndIGChangeReport();
    EXPECT_EQ(Dump(*G), before);
}

// ---- population -------------------------------------------------------------------------------------

TEST_F(IGChangesTest, CorrectPopulationDeletesWhatNoExpressionVerbalizesPassAfterPass)
{
    With([](TMG &g) {
        AddCell(g, PersonNr, 3, "9");        // person 9, referred to only by residence 2
        AddCell(g, LivesInPerson, 2, "", 3); // residence 2 has no country: no sentence for it
        AddCell(g, PersonNr, 4, "10");       // person 10, referred to by nothing
    });
    Open();
    bool changed = true;
    int calls = 0;
    // The callback receives the grammar as sender. It is called 7 times in a pass, which equals
    // the number of object and fact types in the sample, so two passes give 14 calls.
    CorrectPopulation(G.get(), *Cache, changed, false, [&](void *Sender) {
        EXPECT_EQ(Sender, static_cast<TMDataBase *>(G.get()));
        ++calls;
    });
    EXPECT_TRUE(changed);
    EXPECT_EQ(RefOf(LivesInPerson, 2), 0xFFFE); // deleted
    EXPECT_EQ(LabelOf(PersonNr, 3), "9");        // verbalized by O1, no reference needed
    EXPECT_EQ(LabelOf(PersonNr, 4), "10");
    EXPECT_EQ(calls, 2 * 7); // a pass that deleted, then one that did not

    // With the fourth argument true, a tuple that can be verbalized must also be referred to.
    // Person 9 lost its only reference when residence 2 was deleted by the call above, so it now
    // goes together with person 10 and country 2.
    CorrectPopulation(G.get(), *Cache, changed, true);
    EXPECT_TRUE(changed);
    EXPECT_EQ(LabelOf(PersonNr, 3), "<none>");
    EXPECT_EQ(LabelOf(PersonNr, 4), "<none>");
    EXPECT_EQ(LabelOf(PersonNr, 2), "8");         // referred to by a name
    EXPECT_EQ(LabelOf(CountryCode, 2), "<none>"); // referred to by nothing
    EXPECT_EQ(LabelOf(CountryCode, 1), "NL");
    Close();
}

TEST_F(IGChangesTest, CorrectPopulationWithReferencesFollowsDeletionsIntoTheNextPass)
{
    With([](TMG &g) {
        AddCell(g, PersonNr, 3, "9");
        AddCell(g, LivesInPerson, 2, "", 3); // the only reference to person 9, unverbalizable
        // Country 2 has no references and would be deleted on its own account. Removing it
        // beforehand leaves just the chain under test: residence 2 goes, and then person 9.
        g.Population->Delete(g.Population->FindByRoleAndTuple(CountryCode, 2)); // country 2 gone
    });
    Open();
    bool changed = false;
    CorrectPopulation(G.get(), *Cache, changed, true);
    EXPECT_TRUE(changed);
    EXPECT_EQ(RefOf(LivesInPerson, 2), 0xFFFE);
    EXPECT_EQ(LabelOf(PersonNr, 3), "<none>"); // its reference went in the first pass
    EXPECT_EQ(LabelOf(PersonNr, 1), "7");
    EXPECT_EQ(LabelOf(CountryCode, 1), "NL");
    // The flag goes in as true and comes out false, so it is set anew by each call and does not
    // add up over several calls.
    CorrectPopulation(G.get(), *Cache, changed, true);
    EXPECT_FALSE(changed);
    Close();
}

TEST_F(IGChangesTest, RenumberTuplesClosesGapsAndMovesReferences)
{
    With([](TMG &g) {
        g.Population->Delete(g.Population->FindByRoleAndTuple(PersonNr, 2)); // persons 1, 3, 4
        AddCell(g, PersonNr, 3, "9");
        AddCell(g, PersonNr, 4, "10");
        AddCell(g, HasNamePerson, 3, "", 3);
        AddCell(g, HasNameName, 3, "Cy");
        AddCell(g, HasNamePerson, 4, "", 4);
        AddCell(g, HasNameName, 4, "Di");
    });
    // Name 2 still refers to the missing person 2.
    Open();
    bool changed = false;
    // Persons 1, 3 and 4 become 1, 2 and 3, and the references held by the names change in step: 3
    // becomes 2 and 4 becomes 3. The names' own tuples 1 to 4 have no gap and keep their numbers.
    RenumberTuples(G.get(), changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(LabelOf(PersonNr, 1), "7");
    EXPECT_EQ(LabelOf(PersonNr, 2), "9");
    EXPECT_EQ(LabelOf(PersonNr, 3), "10");
    EXPECT_EQ(LabelOf(PersonNr, 4), "<none>");
    EXPECT_EQ(RefOf(HasNamePerson, 1), 1);
    EXPECT_EQ(RefOf(HasNamePerson, 3), 2);
    EXPECT_EQ(RefOf(HasNamePerson, 4), 3);
    // The reference to the missing person names no person afterwards either (not 9 nor 7).
    EXPECT_EQ(RefOf(HasNamePerson, 2), 0);
    EXPECT_EQ(RefOf(LivesInPerson, 1), 1);
    // Fact types without gaps keep their numbers.
    EXPECT_EQ(LabelOf(HasNameName, 4), "Di");
    // A second run finds no gaps and must report no change, which shows that the first one
    // finished the work.
    RenumberTuples(G.get(), changed);
    EXPECT_FALSE(changed);
    Close();
}

TEST_F(IGChangesTest, ApplyPopulationChangesMergesEqualTuplesOnly)
{
    const int32_t PairA = MakeRoleNumber(30, 1), PairB = MakeRoleNumber(30, 2);
    const std::string u = "\xFC"; // a letter, and the byte a joined key would separate cells with
    With([&](TMG &g) {
        // Country 3 repeats country 1; residence 1 moves to country 3 first.
        TIntPopulationPart *be = g.Population->FindByRoleAndTuple(CountryCode, 2);
        be->BeginEdit();
        be->Label = "NL";
        be->Post();
        AddCell(g, CountryCode, 3, "BE");
        AddOFType(g, "Pair", ofkFactType);
        AddRole(g, PairA, "Pair", "Name");
        AddRole(g, PairB, "Pair", "Code");
        // Joined with 0xFC as separator, pair 1 ("a" 0xFC and nothing) and pair 2 ("a" and 0xFC)
        // both give "a" 0xFC 0xFC. Only a comparison cell by cell keeps them apart, while pair 3
        // really equals pair 2.
        AddCell(g, PairA, 1, "a" + u); // ("a" 0xFC, none)
        AddCell(g, PairA, 2, "a");     // ("a", 0xFC)
        AddCell(g, PairB, 2, u);
        AddCell(g, PairA, 3, "a"); // the same as 2
        AddCell(g, PairB, 3, u);
    });
    With([](TMG &g) {
        // Points residence 1 at country 2, the duplicate about to disappear. When country 2 is
        // merged into country 1, this reference has to follow from 2 to 1.
        TIntPopulationPart *home = g.Population->FindByRoleAndTuple(LivesInCountry, 1);
        home->BeginEdit();
        home->RefTupleNo = 2;
        home->Post();
    });
    Open();
    bool changed = false;
    // The lowest number of a set of equal tuples survives. Merging does not renumber, so "BE"
    // stays at 3 and a gap remains at 2 until RenumberTuples moves it down.
    ApplyPopulationChanges(G.get(), changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(LabelOf(CountryCode, 1), "NL");
    EXPECT_EQ(LabelOf(CountryCode, 2), "<none>");
    EXPECT_EQ(LabelOf(CountryCode, 3), "BE");
    EXPECT_EQ(RefOf(LivesInCountry, 1), 1);
    EXPECT_EQ(LabelOf(PairA, 1), "a" + u);
    EXPECT_EQ(LabelOf(PairA, 2), "a");
    EXPECT_EQ(LabelOf(PairB, 2), u);
    EXPECT_EQ(LabelOf(PairA, 3), "<none>");
    EXPECT_EQ(LabelOf(PairB, 3), "<none>");

    RenumberTuples(G.get(), changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(LabelOf(CountryCode, 2), "BE");
    // After the renumbering no two tuples are equal, so a further merge must leave the population
    // as it is and set the flag to false.
    ApplyPopulationChanges(G.get(), changed);
    EXPECT_FALSE(changed);
    Close();
}

} // namespace
