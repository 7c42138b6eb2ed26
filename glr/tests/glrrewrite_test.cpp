#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "glr/glr.h"
#include "glr/tests/support/glrfixture.h"
#include "grammar/editlock.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"

namespace {

using namespace igfixture;
using namespace sample;
using Lines = std::vector<std::string>;

constexpr int32_t Role(uint16_t Major, uint16_t Minor = 0) { return int32_t((uint32_t(Major) << 16) | Minor); }
constexpr int32_t Text = int32_t(0x80000001);
constexpr uint16_t O3 = 3;
constexpr uint16_t F3 = 0x8000 | 3;

// Each test changes the sample grammar inside one atomic action; one undo must give back the
// grammar exactly as it was.
class GLRRewriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g = BuildSampleGrammar();
        EditorLocker->ClearReadOnly();
        g->SuspendChecks();
    }
    // Fixture additions made before the action opens, so that undo returns to them.
    void Begin()
    {
        before = Snapshot(*g);
        g->BeginAtomicAction("Test");
        glr = std::make_unique<TGLR>(g.get(), nullptr);
    }
    void ExpectUndoRestores()
    {
        g->Undo();
        EXPECT_EQ(Snapshot(*g), before);
    }
    void SetPrimary(uint16_t UCNo, uint8_t Value) { g->UCs->FindByNumber(UCNo)->Primary = Value; }
    // Person identified by Nr and a name: O1 = "Person" <1> "named" <5>.
    void IdentifyPersonByTwoRoles()
    {
        AddRole(*g, Role(5), "Person", "Name");
        AddExpPart(*g, PersonExp, 3, Text, "named");
        AddExpPart(*g, PersonExp, 4, Role(5), "");
    }

    std::unique_ptr<TMG> g;
    std::unique_ptr<TGLR> glr;
    Lines before;
};

TEST_F(GLRRewriteTest, DeletingAnExpressionTypeTakesUnusedObjectTypeExpressionsWithIt)
{
    // O3 ("land" <2>, owned by Country) substitutes O2 for role 2; F2 uses O3 beside O2.
    AddExpression(*g, O3, "Country");
    AddExpPart(*g, O3, 1, Text, "land");
    AddExpPart(*g, O3, 2, CountryCode, "");
    AddSubstRule(*g, O3, CountryCode, CountryExp);
    AddSubstRule(*g, LivesInExp, LivesInCountry, O3);
    Begin();

    EXPECT_FALSE(glr->OTEUnused(O3));
    EXPECT_TRUE(glr->ExpressionHasRole(LivesInExp, LivesInCountry));
    EXPECT_FALSE(glr->ExpressionHasRole(LivesInExp, HasNamePerson));

    // O1 stays (F1 still uses it); O3 goes, and with its rule gone O2 too.
    glr->DeleteExpressionType(LivesInExp);
    EXPECT_EQ(Rows(*g->ExpRels), (Lines{"O1|Person|", "F1|Person has Name|"}));
    EXPECT_EQ(Rows(*g->ExpParts), (Lines{"O1|1||Person", "O1|2|1|", "F1|1|3|", "F1|2||has name", "F1|3|3.1|"}));
    EXPECT_EQ(Rows(*g->SubstRules), (Lines{"F1|3|O1"}));

    // The expression types of one owner; their object type expression belongs to another.
    glr->DeleteExpressionsOf("Person has Name");
    EXPECT_TRUE(Rows(*g->ExpRels).empty());
    EXPECT_TRUE(Rows(*g->ExpParts).empty());
    EXPECT_TRUE(Rows(*g->SubstRules).empty());
    ExpectUndoRestores();
}

TEST_F(GLRRewriteTest, GroupingSubstitutionPutsThePlayersExpressionInPlaceOfThePlaceholder)
{
    Begin();
    glr->SubstituteRole(nullptr, HasNameExp, HasNamePerson);
    EXPECT_EQ(Rows(*g->ExpParts), (Lines{"O1|1||Person", "O1|2|1|", "O2|1||Country", "O2|2|2|", "F1|1||Person",
                                         "F1|2|1|", "F1|3||has name", "F1|4|3.1|", "F2|1|4|", "F2|2||lives in",
                                         "F2|3|4.1|"}));
    EXPECT_EQ(Rows(*g->SubstRules), (Lines{"F2|4|O1", "F2|4.1|O2"}));
    EXPECT_EQ(Rows(*g->ExpRels).size(), 4u);
    ExpectUndoRestores();
}

TEST_F(GLRRewriteTest, AlternativeExpressionsGiveOneExpressionTypeEachAndTextJoinsTheTextBefore)
{
    // Role 4.1 has two object type expressions: O2 "Country" <2> and O3 "Land" <2> <9>, where O3
    // substitutes O2 for its role 2.
    AddOFType(*g, "Code2", 3);
    AddRole(*g, Role(9), "Country", "Code2");
    AddExpression(*g, O3, "Country");
    AddExpPart(*g, O3, 1, Text, "Land");
    AddExpPart(*g, O3, 2, CountryCode, "");
    AddExpPart(*g, O3, 3, Role(9), "");
    AddSubstRule(*g, O3, CountryCode, CountryExp);
    AddSubstRule(*g, LivesInExp, LivesInCountry, O3);
    Begin();

    glr->SubstituteRole(nullptr, LivesInExp, LivesInCountry);
    EXPECT_EQ(Rows(*g->ExpRels),
              (Lines{"O1|Person|", "O2|Country|", "O3|Country|", "F1|Person has Name|", "F2|Person lives in Country|",
                     "F3|Country|"}));
    EXPECT_EQ(Rows(*g->ExpParts),
              (Lines{"O1|1||Person", "O1|2|1|", "O2|1||Country", "O2|2|2|", "O3|1||Land", "O3|2|2|", "O3|3|9|",
                     "F1|1|3|", "F1|2||has name", "F1|3|3.1|",
                     // "lives in" is the last text written when the expression's text comes
                     "F2|1|4|", "F2|2||lives inCountry", "F2|3|2|",
                     // the second alternative: a new fact type expression owned by the player
                     "F3|1|4|", "F3|2||lives inLand", "F3|3|2|", "F3|4|9|"}));
    // The rules of the other placeholders go along to the new expression type, those of the
    // substituted parts come from the object type expression.
    EXPECT_EQ(Rows(*g->SubstRules), (Lines{"O3|2|O2", "F1|3|O1", "F2|4|O1", "F3|2|O2", "F3|4|O1"}));
    ExpectUndoRestores();
}

TEST_F(GLRRewriteTest, JoinedTextIsCutAndNeverJumpsAPlaceholder)
{
    // F3: <3> "x...x" <8> with rule (F3, 8, O1) where O1 starts with its text "Person".
    AddOFType(*g, "Person is", 1);
    AddRole(*g, Role(8), "Person is", "Person");
    AddExpression(*g, F3, "Person is");
    AddExpPart(*g, F3, 1, Text, std::string(195, 'x'));
    AddExpPart(*g, F3, 2, Role(8), "");
    AddSubstRule(*g, F3, Role(8), PersonExp);
    Begin();
    glr->SubstituteRole(nullptr, F3, Role(8));
    EXPECT_EQ(Rows(*g->ExpParts).at(10), "F3|1||" + std::string(195, 'x') + "Perso");
    EXPECT_EQ(Rows(*g->ExpParts).at(11), "F3|2|1|");
    ExpectUndoRestores();

    // F4 = "Someone" <4> <4.1>: O2's text "Country" follows <4>, it does not join "Someone".
    constexpr uint16_t F4 = 0x8000 | 4;
    AddExpression(*g, F4, "Person lives in Country");
    AddExpPart(*g, F4, 1, Text, "Someone");
    AddExpPart(*g, F4, 2, LivesInPerson, "");
    AddExpPart(*g, F4, 3, LivesInCountry, "");
    AddSubstRule(*g, F4, LivesInCountry, CountryExp);
    Begin();
    glr->SubstituteRole(nullptr, F4, LivesInCountry);
    Lines f4;
    for (const std::string &row : Rows(*g->ExpParts))
        if (row.rfind("F4|", 0) == 0)
            f4.push_back(row);
    EXPECT_EQ(f4, (Lines{"F4|1||Someone", "F4|2|4|", "F4|3||Country", "F4|4|2|"}));
    ExpectUndoRestores();
}

TEST_F(GLRRewriteTest, LexicalisingSubstitutionRenumbersTheIdentifyingPlaceholders)
{
    IdentifyPersonByTwoRoles();
    // F3 = <8> "is old" with rules for role 8: O1 (owned by Person) and O2 (owned by Country).
    AddOFType(*g, "Person is old", 1);
    AddRole(*g, Role(8), "Person is old", "Person");
    AddExpression(*g, F3, "Person is old");
    AddExpPart(*g, F3, 1, Role(8), "");
    AddExpPart(*g, F3, 2, Text, "is old");
    AddSubstRule(*g, F3, Role(8), PersonExp);
    AddSubstRule(*g, F3, Role(8), CountryExp);
    Begin();

    // Only the rule whose expression belongs to the first identifying role's fact type is used.
    std::vector<TIntRole *> idents{g->Roles->FindByNumber(PersonNr), g->Roles->FindByNumber(Role(5))};
    glr->SubstituteRole(&idents, F3, Role(8));
    Lines f3;
    for (const std::string &row : Rows(*g->ExpParts))
        if (row.rfind("F3|", 0) == 0)
            f3.push_back(row);
    EXPECT_EQ(f3, (Lines{"F3|1||Person", "F3|2|8.1|", "F3|3||named", "F3|4|8.2|", "F3|5||is old"}));
    EXPECT_EQ(Rows(*g->SubstRules), (Lines{"F1|3|O1", "F2|4|O1", "F2|4.1|O2", "F3|8|O2"}));
    ExpectUndoRestores();

    // One identifying role: the placeholder keeps the role's own number.
    Begin();
    std::vector<TIntRole *> one{g->Roles->FindByNumber(PersonNr)};
    glr->SubstituteRole(&one, F3, Role(8));
    f3.clear();
    for (const std::string &row : Rows(*g->ExpParts))
        if (row.rfind("F3|", 0) == 0)
            f3.push_back(row);
    EXPECT_EQ(f3, (Lines{"F3|1||Person", "F3|2|8|", "F3|3||named", "F3|4|8|", "F3|5||is old"}));
    ExpectUndoRestores();

    // No rule that may be used: the expression type stays as it was.
    Begin();
    std::vector<TIntRole *> other{g->Roles->FindByNumber(HasNameName)}; // of "Person has Name"
    glr->SubstituteRole(&other, F3, Role(8));
    EXPECT_EQ(Snapshot(*g), before);
}

TEST_F(GLRRewriteTest, PrimaryUCOfAnObjectTypeExpression)
{
    // Role 1 lies in UC 1 (with role 3 added: not all in O1) and in UC 7 (exactly O1's roles).
    SetPrimary(1, 0);
    AddUCPart(*g, 1, HasNamePerson);
    AddUC(*g, 7, 0);
    AddUCPart(*g, 7, PersonNr);
    // O2 names role 3 beside role 2: UC 2 does not cover it.
    SetPrimary(2, 0);
    AddExpPart(*g, CountryExp, 3, HasNamePerson, "");
    Begin();

    glr->MarkPrimaryUCOfOTE(HasNameExp); // a fact type expression: nothing
    glr->MarkPrimaryUCOfOTE(CountryExp);
    glr->MarkPrimaryUCOfOTE(PersonExp);
    EXPECT_EQ(Rows(*g->UCs), (Lines{"1|No||", "2|No||", "3|No||", "4|No||", "7|Yes||"}));
    ExpectUndoRestores();

    // A role part naming a role that does not exist keeps the UC unmarked.
    AddExpPart(*g, PersonExp, 3, Role(77), "");
    Begin();
    glr->MarkPrimaryUCOfOTE(PersonExp);
    EXPECT_EQ(Snapshot(*g), before);
}

TEST_F(GLRRewriteTest, DeleteTCOfRoleTakesTheFirstTCOfTheRole)
{
    AddTCPart(*g, 2, HasNamePerson);
    AddTCPart(*g, 2, LivesInPerson);
    Begin();
    glr->DeleteTCOfRole(LivesInCountry); // none
    EXPECT_EQ(Snapshot(*g), before);
    // The role index puts a new row in front of the equal ones: TC 2 is found first.
    glr->DeleteTCOfRole(HasNamePerson);
    EXPECT_EQ(Rows(*g->MRCParts), (Lines{"1|3"}));
    EXPECT_EQ(Rows(*g->MRCs), (Lines{"1|"}));
    ExpectUndoRestores();
}

TEST_F(GLRRewriteTest, RedundantSubsetConstraints)
{
    AddSCPart(*g, 2, PersonNr, PersonNr); // every pair (x, x)
    AddSCPart(*g, 2, CountryCode, CountryCode);
    AddSCPart(*g, 3, LivesInPerson, HasNamePerson); // the same pairs as SC 1
    std::unique_ptr<TMRecord> bare = g->SCs->NewRecord();
    static_cast<TIntSC &>(*bare).SCNo = 4; // no pairs at all
    g->SCs->InsertOwned(bare);
    AddSCPart(*g, 5, LivesInCountry, HasNameName);
    AddSCPart(*g, 6, LivesInPerson, HasNamePerson); // SC 1 plus one more pair: no duplicate
    AddSCPart(*g, 6, LivesInCountry, HasNameName);
    Begin();
    glr->DeleteRedundantSCs();
    EXPECT_EQ(Rows(*g->SCs), (Lines{"3|", "5|", "6|"}));
    EXPECT_EQ(Rows(*g->SCParts), (Lines{"3|4|3", "5|4.1|3.1", "6|4|3", "6|4.1|3.1"}));
    ExpectUndoRestores();
}

TEST_F(GLRRewriteTest, TotalityConstraintsOverSeveralRolesBecomeSubsetConstraints)
{
    IdentifyPersonByTwoRoles();
    // TC 2 over roles 3 and 4, both played by Person (identified by roles 1 and 5); TC 3 over role 3
    // and role 9, whose player does not exist; TC 1 has a single role and stays.
    AddRole(*g, Role(9), "Person has Name", "Ghost");
    AddTCPart(*g, 2, HasNamePerson);
    AddTCPart(*g, 2, LivesInPerson);
    AddTCPart(*g, 3, HasNamePerson);
    AddTCPart(*g, 3, Role(9));
    Begin();
    glr->ConvertMultiRoleTCs();
    EXPECT_EQ(Rows(*g->SCParts), (Lines{"1|4|3", "2|1|3", "2|1|4", "2|5|3", "2|5|4", "3|1|3", "3|5|3"}));
    EXPECT_EQ(Rows(*g->SCs), (Lines{"1|", "2|During lexicalizing generated SC", "3|During lexicalizing generated SC"}));
    EXPECT_EQ(Rows(*g->MRCParts), (Lines{"1|3"}));
    EXPECT_EQ(Rows(*g->MRCs), (Lines{"1|"}));
    ExpectUndoRestores();
}

TEST_F(GLRRewriteTest, TotalityConstraintsOfOneTypeOnly)
{
    IdentifyPersonByTwoRoles();
    AddTCPart(*g, 2, HasNamePerson); // touches "Person lives in Country", where Country plays 4.1
    AddTCPart(*g, 2, LivesInPerson);
    AddTCPart(*g, 4, PersonNr); // touches only "Person" and "Country"
    AddTCPart(*g, 4, CountryCode);
    Begin();
    glr->ConvertMultiRoleTCsOf(*g->OFTypes->FindByName("Country"));
    EXPECT_EQ(Rows(*g->MRCParts), (Lines{"1|3", "4|1", "4|2"}));
    EXPECT_EQ(Rows(*g->SCParts), (Lines{"1|4|3", "2|1|3", "2|1|4", "2|5|3", "2|5|4"}));
    ExpectUndoRestores();
}

TEST_F(GLRRewriteTest, UnusedTypesAreRemovedWithEverythingOnThem)
{
    AddOFType(*g, "Colour", 3);  // an unplayed label type
    AddOFType(*g, "Orphan", 1);  // an unplayed fact type without fact type expression
    AddOFType(*g, "Lonely", 1);  // an unplayed fact type with one: stays
    AddExpression(*g, F3, "Lonely");
    // An unplayed nominalised type with its own role, object type expression, UC, TC and cells.
    AddOFType(*g, "Ghost", 2);
    AddRole(*g, Role(9), "Ghost", "Nr");
    AddExpression(*g, O3, "Ghost");
    AddExpPart(*g, O3, 1, Role(9), "");
    AddUC(*g, 9, 1);
    AddUCPart(*g, 9, Role(9));
    AddTCPart(*g, 9, Role(9));
    AddCell(*g, Role(9), 1, "7");
    Begin();
    glr->RemoveUnusedTypes();
    Lines names;
    for (int16_t i = 0; i < g->OFTypes->RecordCount(); ++i)
        names.push_back(g->OFTypes->GetOFType(i)->Name);
    EXPECT_EQ(names, (Lines{"Code", "Country", "Lonely", "Name", "Nr", "Person", "Person has Name",
                            "Person lives in Country"}));
    EXPECT_EQ(g->Roles->RecordCount(), 6);
    EXPECT_EQ(Rows(*g->ExpRels), (Lines{"O1|Person|", "O2|Country|", "F1|Person has Name|",
                                        "F2|Person lives in Country|", "F3|Lonely|"}));
    EXPECT_EQ(Rows(*g->UCs).size(), 4u);
    EXPECT_EQ(Rows(*g->MRCParts), (Lines{"1|3"}));
    EXPECT_EQ(g->Population->RecordCount(), 10);
    ExpectUndoRestores();
}

TEST(GLRComposeTest, SubsetsAndEqualitiesThroughARemovedTypeAreKept)
{
    InitGrammarTestEnvironment();
    std::unique_ptr<TMG> g = TMG::Create();
    EditorLocker->ClearReadOnly();
    g->SuspendChecks();
    for (const char *name : {"Nr", "A", "T1", "T2", "U"})
        AddOFType(*g, name, std::string(name) == "Nr" ? 3 : 1);
    AddRole(*g, Role(10), "A", "Nr");
    AddRole(*g, Role(11), "T1", "Nr");
    AddRole(*g, Role(12), "T2", "Nr");
    AddRole(*g, Role(13), "U", "Nr");
    AddSCPart(*g, 1, Role(10), Role(11)); // A = T1
    AddSCPart(*g, 2, Role(11), Role(10));
    AddSCPart(*g, 3, Role(10), Role(12)); // A = T2
    AddSCPart(*g, 4, Role(12), Role(10));
    AddSCPart(*g, 5, Role(13), Role(10)); // U is a subset of A
    const Lines before = Snapshot(*g);
    g->BeginAtomicAction("Test");
    TGLR glr(g.get(), nullptr);

    // A plays no role: it goes, and its SCs with its role; U into T1 and T2, T1 = T2 stay.
    glr.RemoveFactType(*g->OFTypes->FindByName("A"));
    EXPECT_EQ(Rows(*g->SCParts), (Lines{"6|13|11", "7|13|12", "8|12|11", "9|11|12"}));
    EXPECT_EQ(Rows(*g->SCs), (Lines{"6|", "7|", "8|", "9|"}));
    EXPECT_EQ(g->OFTypes->FindByName("A"), nullptr);
    EXPECT_EQ(g->Roles->FindByNumber(Role(10)), nullptr);
    g->Undo();
    EXPECT_EQ(Snapshot(*g), before);
}

// The sample grammar after lexicalising its roles in place: Person's role 1 is equal to role 3 of
// "Person has Name" (the generated EC), role 4 of "Person lives in Country" lies in Person (the
// generated SC) and already in role 3 (SC 1). Removing Person composes 4 into 3 once more.
TEST(GLRComposeTest, AComposedSubsetThatIsAlreadyThereIsNotAddedAgain)
{
    std::unique_ptr<TMG> g = BuildSampleGrammar();
    EditorLocker->ClearReadOnly();
    g->SuspendChecks();
    AddSCPart(*g, 2, HasNamePerson, PersonNr);
    AddSCPart(*g, 3, PersonNr, HasNamePerson);
    AddSCPart(*g, 4, LivesInPerson, PersonNr);
    const Lines before = Snapshot(*g);
    g->BeginAtomicAction("Test");
    TGLR glr(g.get(), nullptr);

    glr.ComposeSubsetConstraints(*g->OFTypes->FindByName("Person"));
    EXPECT_EQ(Rows(*g->SCParts), (Lines{"1|4|3", "2|3|1", "3|1|3", "4|4|1"}));
    EXPECT_EQ(Rows(*g->SCs).size(), 4u);
    g->Undo();
    EXPECT_EQ(Snapshot(*g), before);

    // Without SC 1 the composed subset is new and stays.
    g->SuspendChecks();
    g->SCParts->DeleteSCParts(1);
    if (TIntSC *left = g->SCs->FindByNumber(1))
        g->SCs->Delete(left);
    g->BeginAtomicAction("Test");
    glr.ComposeSubsetConstraints(*g->OFTypes->FindByName("Person"));
    EXPECT_EQ(Rows(*g->SCParts), (Lines{"2|3|1", "3|1|3", "4|4|1", "5|4|3"}));
}

} // namespace
