/*
 * Tests grouping, which merges the fact type of a proposed role into the type that plays the role.
 * GroupingProposal marks the roles and Grouping or GroupingStepByStep works through the marks, so
 * the proposal comes first. The full runs compare the log and the table rows with literal texts,
 * and several undo back to a snapshot. Other tests call a single step directly, such as the
 * rewriting of subset constraints, the merging of populations or the merging of subtype roles, on
 * a grammar prepared for that one case.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "glr/glr.h"
#include "glr/glrsteps.h"
#include "glr/tests/support/glrfixture.h"
#include "grammar/editlock.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"
#include "grammar/valuetexts.h"

namespace {

using namespace igfixture;
using namespace sample;
using Lines = std::vector<std::string>;

// Packs a role number with the major part in the high 16 bits and the minor part in the low 16:
// Role(20, 1) is 20 * 65536 + 1 = 1310721 and is written "20.1".
constexpr int32_t Role(uint16_t Major, uint16_t Minor = 0) { return int32_t((uint32_t(Major) << 16) | Minor); }

Lines LogOf(const TGLR &G)
{
    Lines lines;
    for (int i = 0; i < G.Log.Count(); ++i)
        lines.push_back(G.Log.Strings(i));
    return lines;
}

Lines NamesOf(TMG &G)
{
    Lines names;
    for (int16_t i = 0; i < G.OFTypes->RecordCount(); ++i)
        names.push_back(G.OFTypes->GetOFType(i)->Name);
    return names;
}

// The sample grammar with every role mandatory-free and not optional, so that roles 3 (mandatory
// through TC 1) and 4 are proposed for grouping into Person.
class GLRGroupingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g = Build();
        EditorLocker->ClearReadOnly();
    }
    void TearDown() override { SetStepWindowFactory(nullptr); }
    // Static, so that a test can build a second, equal grammar as a reference or start afresh for
    // each case.
    static std::unique_ptr<TMG> Build()
    {
        std::unique_ptr<TMG> g = BuildSampleGrammar();
        EditorLocker->ClearReadOnly();
        for (int16_t i = 0; i < g->Roles->RecordCount(); ++i)
            g->Roles->GetRole(i)->Optional = 0;
        // Set together with the cleared Optional fields, so a test can take a role out of the
        // proposal just by making it optional.
        g->Header->ExcludeOptionalRoles = 1;
        return g;
    }
    // Lists the proposed roles in table order; only the value 1 counts as proposed.
    Lines Groupable()
    {
        Lines list;
        for (int16_t i = 0; i < g->Roles->RecordCount(); ++i)
            if (g->Roles->GetRole(i)->Groupable == 1)
                list.push_back(RoleNumberToText(g->Roles->GetRole(i)->RoleNo));
        return list;
    }

    std::unique_ptr<TMG> g;
    TRecordingShell shell;
};

// With optional roles excluded, the null in role 4 keeps it out and role 3 remains. Once the
// header no longer excludes them, the same grammar yields both roles. The proposal writes a start
// line to the log but no end line.
TEST_F(GLRGroupingTest, ProposalMarksTheRolesPlayedByNominalisedTypesAloneInAUC)
{
    g->Roles->FindByNumber(LivesInPerson)->Optional = 255; // optional (null counts as set)
    TGLR glr(g.get(), nullptr);
    glr.GroupingProposal();
    EXPECT_EQ(Groupable(), (Lines{"3"}));
    EXPECT_EQ(LogOf(glr), (Lines{"ACTION : Grouping proposal"}));
    EXPECT_EQ(g->LevelNames.Strings(g->LevelNames.Count() - 1), "Grouping proposal");

    g->Header->ExcludeOptionalRoles = 0;
    TGLR again(g.get(), nullptr);
    again.GroupingProposal();
    EXPECT_EQ(Groupable(), (Lines{"3", "4"}));
}

// Person and Country lose the kind that makes their roles candidates. Grouping still logs its
// start and end although it finds nothing to do.
TEST_F(GLRGroupingTest, WithoutNominalisedTypesNothingIsGrouped)
{
    for (const char *name : {"Person", "Country"})
        g->OFTypes->FindByName(name)->Kind = 1;
    // Taken after the kinds were changed, so the comparison covers only the proposal and the
    // grouping. Each of them leaves its own level, hence the two undos.
    const Lines before = Snapshot(*g);
    TGLR glr(g.get(), nullptr);
    glr.GroupingProposal();
    glr.Grouping(true);
    EXPECT_TRUE(Groupable().empty());
    EXPECT_EQ(LogOf(glr), (Lines{"ACTION : Grouping proposal", "ACTION : Grouping", "END ACTION : Grouping"}));
    g->Undo();
    g->Undo();
    EXPECT_EQ(Snapshot(*g), before);
}

// Follows one full run through the tables. Roles 3 and 4 disappear with their fact types, and
// their partners 3.1 and 4.1 become roles of Person.
TEST_F(GLRGroupingTest, GroupingMergesTheFactTypesIntoTheirPlayer)
{
    const Lines before = Snapshot(*g);
    TGLR glr(g.get(), nullptr);
    glr.GroupingProposal();
    glr.Grouping(false);
    EXPECT_EQ(LogOf(glr), (Lines{"ACTION : Grouping proposal", "ACTION : Grouping",
                                 "        - Grouping role 3 into OTFT 'Person'.",
                                 "        - Grouping role 4 into OTFT 'Person'.", "END ACTION : Grouping"}));
    EXPECT_EQ(Rows(*g->OFTypes), (Lines{"Code||L|||char|0|0||||0|2", "Country||N|No|No||0|0||||0|5",
                                        "Name||L|||char|0|0||||0|3", "Nr||L|||numeric|0|0||||0|1",
                                        "Person||F|No|No||0|0||||0|4"}));
    // Role 4.1 became optional when the non-mandatory role 4 was grouped.
    EXPECT_EQ(Rows(*g->Roles), (Lines{"1|Person|Nr||||No|No||||0|1|", "2|Country|Code||||No|No||||0|2|",
                                      "3.1|Person|Name||||No|No||||0|4|No", "4.1|Person|Country||||Yes|No||||0|6|No"}));
    // Both fact expressions now name Person through its identifying role 1, where the grouped
    // roles can no longer be used.
    EXPECT_EQ(Rows(*g->ExpRels), (Lines{"O2|Country|", "F1|Person|", "F2|Person|"}));
    EXPECT_EQ(Rows(*g->ExpParts), (Lines{"O2|1||Country", "O2|2|2|", "F1|1||Person", "F1|2|1|", "F1|3||has name",
                                         "F1|4|3.1|", "F2|1||Person", "F2|2|1|", "F2|3||lives in", "F2|4|4.1|"}));
    EXPECT_EQ(Rows(*g->SubstRules), (Lines{"F2|4.1|O2"}));
    EXPECT_EQ(Rows(*g->UCs), (Lines{"1|Yes||", "2|Yes||"}));
    EXPECT_TRUE(Rows(*g->MRCParts).empty());
    EXPECT_TRUE(Rows(*g->SCParts).empty()); // SC 1 ended as (1, 1) and was removed
    EXPECT_TRUE(Rows(*g->SCs).empty());
    // The remaining cells are numbered by Person's tuples: "3.1|1||Ann" belongs to the person with
    // Nr 7. Role 4.1 has a cell for tuple 1 only, which refers to Country's tuple 1.
    EXPECT_EQ(Rows(*g->Population),
              (Lines{"1|1||7", "1|2||8", "2|1||NL", "2|2||BE", "3.1|1||Ann", "3.1|2||Bob", "4.1|1|1|"}));
    g->Undo();
    g->Undo();
    EXPECT_EQ(Snapshot(*g), before);
}

// The whole snapshot is compared, so an answer that was taken back must leave no trace, not even
// in the role's Group field.
TEST_F(GLRGroupingTest, StepByStepAnswersYesGiveThePlainResult)
{
    std::unique_ptr<TMG> plain = Build();
    {
        TGLR glr(plain.get(), nullptr);
        glr.GroupingProposal();
        glr.Grouping(false);
    }
    SetStepWindowFactory(MakeScriptedStepWindow);
    // No for role 3, Back at role 4 (takes the No back), then Yes for both.
    shell.Answers = {saNo, saBack, saYes, saYes};
    TGLR glr(g.get(), nullptr);
    glr.GroupingProposal();
    glr.GroupingStepByStep(false);
    EXPECT_EQ(shell.Questions, (Lines{"role 3", "role 4", "role 3", "role 4"}));
    EXPECT_EQ(Snapshot(*g), Snapshot(*plain));
    EXPECT_EQ(g->LevelNames.Strings(g->LevelNames.Count() - 1), "Step-by-step Grouping");
    EXPECT_EQ(LogOf(glr).back(), "END ACTION : Grouping, Step-by-step");
}

TEST_F(GLRGroupingTest, StepByStepNoKeepsTheRoleWithGroupNo)
{
    SetStepWindowFactory(MakeScriptedStepWindow);
    shell.Answers = {saNo, saNoToAll};
    TGLR glr(g.get(), nullptr);
    glr.GroupingProposal();
    // A value left from before does not count as an answer: role 3 is asked all the same and ends
    // with the 0 of its No.
    g->Roles->FindByNumber(HasNamePerson)->Group = 1; // reset before asking
    glr.GroupingStepByStep(false);
    EXPECT_EQ(shell.Questions, (Lines{"role 3", "role 4"}));
    EXPECT_EQ(g->Roles->FindByNumber(HasNamePerson)->Group, 0);
    EXPECT_EQ(g->Roles->FindByNumber(LivesInPerson)->Group, 0);
    // Still 7 types, since no fact type was merged.
    EXPECT_EQ(g->OFTypes->RecordCount(), 7);
}

TEST_F(GLRGroupingTest, TheMandatoryRoleGoesFirstAndTheOtherFollowsItsFactType)
{
    // "Visit": role 20 played by Person, role 20.1 played by Country and mandatory; each alone in a UC.
    g->SuspendChecks();
    AddOFType(*g, "Visit", 1);
    AddRole(*g, Role(20), "Visit", "Person")->Optional = 0;
    AddRole(*g, Role(20, 1), "Visit", "Country")->Optional = 0;
    AddUC(*g, 20, 0);
    AddUCPart(*g, 20, Role(20));
    AddUC(*g, 21, 0);
    AddUCPart(*g, 21, Role(20, 1));
    // Makes role 20.1 mandatory, which is what puts it ahead of role 20.
    AddTCPart(*g, 20, Role(20, 1));
    g->ResumeChecks(true);
    TGLR glr(g.get(), nullptr);
    glr.GroupingProposal();
    EXPECT_EQ(Groupable(), (Lines{"3", "4", "20", "20.1"}));
    glr.Grouping(false);
    // Role 20 is skipped for its mandatory sibling, moves to Country (already passed) with it,
    // stays proposed there and is grouped in the next pass; Country's own role 2 becomes optional.
    EXPECT_EQ(LogOf(glr), (Lines{"ACTION : Grouping proposal", "ACTION : Grouping",
                                 "        - Grouping role 3 into OTFT 'Person'.",
                                 "        - Grouping role 4 into OTFT 'Person'.",
                                 "        - Grouping role 20.1 into OTFT 'Country'.",
                                 "        - Grouping role 20 into OTFT 'Person'.", "END ACTION : Grouping"}));
    // Visit went into Country with role 20.1. Role 20 was then a role of Country, so grouping it
    // merged Country into Person; this is why neither name is left and why role 2 now belongs to
    // Person.
    EXPECT_EQ(NamesOf(*g), (Lines{"Code", "Name", "Nr", "Person"}));
    EXPECT_EQ(g->Roles->FindByNumber(CountryCode)->PartOfFT, "Person");
    EXPECT_EQ(g->Roles->FindByNumber(CountryCode)->Optional, 1);
}

TEST_F(GLRGroupingTest, SubsetConstraintsFollowTheGroupedRole)
{
    g->SuspendChecks();
    AddSCPart(*g, 2, LivesInPerson, HasNamePerson); // two pairs: the one left goes with the SC
    AddSCPart(*g, 2, LivesInCountry, HasNameName);
    AddSCPart(*g, 3, CountryCode, LivesInPerson); // into role 4 from outside Person
    g->ResumeChecks(true);
    // The step is called outside Grouping here, so the test opens the action itself.
    g->BeginAtomicAction("Test");
    TGLR glr(g.get(), nullptr);
    // Role 4 is not mandatory; its identifying role is 1 (O1 "Person" <1>).
    glr.RewriteSCsForGrouping(*g->Roles->FindByNumber(LivesInPerson));
    // Role 4 gives way to role 1: the pair (2, 4) of SC 3 becomes (2, 1), and SC 1 ends as (1, 3).
    // SC 2 had two pairs and is gone as a whole.
    EXPECT_EQ(Rows(*g->SCParts), (Lines{"1|1|3", "3|2|1"}));
    EXPECT_EQ(Rows(*g->SCs), (Lines{"1|", "3|"}));
}

// A fact tuple takes the number of the Person tuple it refers to. In "shared" Ann keeps tuple 1,
// and Bob needs a tuple of his own, so 7 is copied to tuple 3. In "filler" Ann moves to tuple 2
// through her reference, while Bob, who has none, gets tuple 3 without a cell for role 1.
TEST_F(GLRGroupingTest, TuplesOfTheFactTypeBecomeTuplesOfThePlayer)
{
    struct Case {
        const char *Name;
        std::vector<std::pair<uint16_t, uint16_t>> Refs; // role 3's cells: tuple, referenced Person
        Lines Population;
    };
    const std::vector<Case> cases = {
        // Both tuples name person 1: the second gets a copy of person 1 as tuple 3.
        {"shared", {{1, 1}, {2, 1}}, {"1|1||7", "1|2||8", "1|3||7", "3.1|1||Ann", "3.1|3||Bob"}},
        // Role 3 has no cell in tuple 2: a filler refers to a new tuple 3.
        {"filler", {{1, 2}}, {"1|1||7", "1|2||8", "3.1|2||Ann", "3.1|3||Bob"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        g = Build();
        g->SuspendChecks();
        // Runs backwards because deleting a cell shifts those behind it. Only the cells of roles 1
        // and 3.1 stay, so the expected rows show nothing but the merge.
        for (int16_t i = g->Population->RecordCount() - 1; i >= 0; --i) {
            TIntPopulationPart *cell = g->Population->GetPopulationPart(i);
            if (cell->Role == HasNamePerson || cell->Role == CountryCode || cell->Role == LivesInPerson ||
                cell->Role == LivesInCountry)
                g->Population->Delete(cell);
        }
        for (auto [tuple, ref] : c.Refs)
            AddCell(*g, HasNamePerson, tuple, "", ref);
        g->ResumeChecks(true);
        g->BeginAtomicAction("Test");
        TGLR glr(g.get(), nullptr);
        glr.MergeGroupedPopulation(*g->Roles->FindByNumber(HasNamePerson));
        EXPECT_EQ(Rows(*g->Population), c.Population);
    }
}

// The role names a fact type that has no row. The error must come before the first change and
// before the first log line, so the snapshot is compared without an undo.
TEST_F(GLRGroupingTest, ARoleOfAMissingFactTypeIsRefusedBeforeAnyChange)
{
    g->SuspendChecks();
    AddRole(*g, Role(9), "Missing", "Person");
    g->ResumeChecks(true);
    // Taken after the faulty role was added, which is therefore part of the expected state.
    const Lines before = Snapshot(*g);
    TGLR glr(g.get(), nullptr);
    try {
        glr.GroupOneRole(*g->Roles->FindByNumber(Role(9)));
        FAIL();
    } catch (const EGLRMGIntegrityViolation &e) {
        EXPECT_STREQ(e.what(), "The object type / fact type 'Missing' containing role 9 is invalid.");
    }
    EXPECT_EQ(Snapshot(*g), before);
    EXPECT_EQ(glr.Log.Count(), 0);
}

TEST_F(GLRGroupingTest, TwoSubtypeRolesWithTheirOwnUCsAreMergedAfterTheLoops)
{
    // Expression numbers with the high bit set are written with F in the rows: 0x8003 is "F3".
    constexpr uint16_t F3 = 0x8000 | 3, F4 = 0x8000 | 4;
    // A part with this value shows an empty role column and carries only its text, as in
    // "F3|2||manages".
    constexpr int32_t NoRole = int32_t(0x80000001);
    g->SuspendChecks();
    AddOFType(*g, "Manager", 1)->Subtype = 1;
    AddRole(*g, Role(30), "Manager", "Person")->IsSubtypeRole = 1;
    AddRole(*g, Role(30, 1), "Manager", "Person")->IsSubtypeRole = 1;
    AddUC(*g, 30, 0);
    AddUCPart(*g, 30, Role(30));
    AddUC(*g, 31, 0);
    AddUCPart(*g, 31, Role(30, 1));
    AddExpression(*g, F3, "Manager"); // names only the second subtype role: moved to the first
    AddExpPart(*g, F3, 1, Role(30, 1), "");
    AddExpPart(*g, F3, 2, NoRole, "manages");
    AddSubstRule(*g, F3, Role(30, 1), PersonExp);
    AddExpression(*g, F4, "Manager"); // names both: deleted once the second has gone
    AddExpPart(*g, F4, 1, Role(30), "");
    AddExpPart(*g, F4, 2, Role(30, 1), "");
    g->ResumeChecks(true);
    const Lines before = Snapshot(*g);
    g->BeginAtomicAction("Test");
    TGLR glr(g.get(), nullptr);
    // Role 30.1 is merged into role 30: its UC 31 goes, and the part and the substitution rule of
    // F3 now name role 30.
    glr.MergeSubtypeRolesPass();
    EXPECT_EQ(g->Roles->FindByNumber(Role(30, 1)), nullptr);
    EXPECT_EQ(g->UCs->FindByNumber(31), nullptr);
    // F4 would be listed after F3, so F3 in last place also shows that F4 has been deleted.
    EXPECT_EQ(Rows(*g->ExpRels).back(), "F3|Manager|");
    EXPECT_EQ(Rows(*g->ExpParts).back(), "F3|2||manages");
    EXPECT_EQ(Rows(*g->ExpParts).at(Rows(*g->ExpParts).size() - 2), "F3|1|30|");
    EXPECT_EQ(Rows(*g->SubstRules).back(), "F3|30|O1");
    g->Undo();
    EXPECT_EQ(Snapshot(*g), before);
}

// Role 3 meets the conditions of the proposal but is left over by the grouping. The run must still
// finish, and role 4 must be grouped as usual.
TEST_F(GLRGroupingTest, ARoleMarkedAsSubtypeRoleOutsideASubtypeEndsTheLoop)
{
    // Role 3's fact type is no subtype, but the role says it is a subtype role: no pass takes it.
    g->Roles->FindByNumber(HasNamePerson)->IsSubtypeRole = 1;
    TGLR glr(g.get(), nullptr);
    glr.GroupingProposal();
    glr.Grouping(false);
    EXPECT_EQ(LogOf(glr), (Lines{"ACTION : Grouping proposal", "ACTION : Grouping",
                                 "        - Grouping role 4 into OTFT 'Person'.", "END ACTION : Grouping"}));
    EXPECT_NE(g->Roles->FindByNumber(HasNamePerson), nullptr);
}

} // namespace
