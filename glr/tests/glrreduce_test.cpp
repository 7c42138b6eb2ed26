#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "expressions/expcache.h"
#include "glr/glr.h"
#include "glr/tests/support/glrfixture.h"
#include "grammar/editlock.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/tests/support/igfixture.h"
#include "grammar/valuetexts.h"

namespace {

using namespace igfixture;
using namespace sample;
using Lines = std::vector<std::string>;

constexpr int32_t Role(uint16_t Major, uint16_t Minor = 0) { return int32_t((uint32_t(Major) << 16) | Minor); }
constexpr int32_t Text = int32_t(0x80000001);

Lines LogOf(const TGLR &G)
{
    Lines lines;
    for (int i = 0; i < G.Log.Count(); ++i)
        lines.push_back(G.Log.Strings(i));
    return lines;
}

// Name and Reducable? of every type.
Lines Proposal(TMG &G)
{
    Lines list;
    for (int16_t i = 0; i < G.OFTypes->RecordCount(); ++i) {
        TIntOFType *t = G.OFTypes->GetOFType(i);
        list.push_back(t->Name + "=" + t->GetFieldText(8));
    }
    return list;
}

Lines Names(TMG &G)
{
    Lines list;
    for (int16_t i = 0; i < G.OFTypes->RecordCount(); ++i)
        list.push_back(G.OFTypes->GetOFType(i)->Name);
    return list;
}

class GLRReduceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        cache = std::make_unique<TExpCache>();
        EditorLocker->ClearReadOnly();
    }
    void TearDown() override { SetStepWindowFactory(nullptr); }
    void UseSample()
    {
        g = BuildSampleGrammar();
        g->SuspendChecks();
        for (int16_t i = 0; i < g->Roles->RecordCount(); ++i)
            g->Roles->GetRole(i)->Optional = 0;
    }
    // A binary fact type Name with roles Major and Major.1 played by Nr and Code, and a fact type
    // expression Code "<Major> of <Major.1>".
    void AddFactType(const std::string &Name, uint16_t Major, uint16_t Code)
    {
        AddOFType(*g, Name, 1);
        AddRole(*g, Role(Major), Name, "Nr")->Optional = 0;
        AddRole(*g, Role(Major, 1), Name, "Code")->Optional = 0;
        AddExpression(*g, Code, Name);
        AddExpPart(*g, Code, 1, Role(Major), "");
        AddExpPart(*g, Code, 2, Text, "of");
        AddExpPart(*g, Code, 3, Role(Major, 1), "");
    }
    void AddEquality(uint16_t SC, uint16_t From, uint16_t To)
    {
        AddSCPart(*g, SC, Role(From), Role(To));
        AddSCPart(*g, SC, Role(From, 1), Role(To, 1));
        AddSCPart(*g, SC + 1, Role(To), Role(From));
        AddSCPart(*g, SC + 1, Role(To, 1), Role(From, 1));
    }
    // A equal to T (SCs 1, 2) and to T2 (SCs 3, 4); U a subset of A (SC 5).
    void UseEqualities()
    {
        g = TMG::Create();
        g->SuspendChecks();
        AddOFType(*g, "Nr", 3);
        AddOFType(*g, "Code", 3);
        AddFactType("A", 1, 0x8001);
        AddFactType("T", 2, 0x8002);
        AddFactType("T2", 3, 0x8003);
        AddFactType("U", 4, 0x8004);
        AddEquality(1, 1, 2);
        AddEquality(3, 1, 3);
        AddSCPart(*g, 5, Role(4), Role(1));
        AddSCPart(*g, 5, Role(4, 1), Role(1, 1));
    }
    void Begin()
    {
        g->ResumeChecks(true);
        before = Snapshot(*g);
        g->BeginAtomicAction("Test");
        g->SuspendChecks();
        glr = std::make_unique<TGLR>(g.get(), cache.get());
    }
    void ExpectUndoRestores()
    {
        g->RollBackTo(1);
        EXPECT_EQ(Snapshot(*g), before);
    }
    TIntOFType &T(const std::string &Name) { return *g->OFTypes->FindByName(Name); }

    std::unique_ptr<TExpCache> cache;
    std::unique_ptr<TMG> g;
    std::unique_ptr<TGLR> glr;
    Lines before;
};

TEST_F(GLRReduceTest, ProposalByEqualityOrMandatoryRoleButNeverALabelType)
{
    UseSample();
    AddTCPart(*g, 2, PersonNr); // a mandatory role of the label type Nr
    Begin();
    glr->ReducingProposal();
    // Person plays role 3, which has TC 1.
    EXPECT_EQ(Proposal(*g), (Lines{"Code=", "Country=No", "Name=", "Nr=", "Person=Yes", "Person has Name=No",
                                   "Person lives in Country=No"}));
    EXPECT_EQ(LogOf(*glr), (Lines{"ACTION : Reducing proposal"}));
    EXPECT_EQ(g->LevelNames.Strings(g->LevelNames.Count() - 1), "Reducing proposal");
    ExpectUndoRestores();

    UseEqualities();
    Begin();
    glr->ReducingProposal();
    // A, T and T2 are covered by equalities; U is only a subset of A.
    EXPECT_EQ(Proposal(*g), (Lines{"A=Yes", "Code=", "Nr=", "T=Yes", "T2=Yes", "U=No"}));
}

TEST_F(GLRReduceTest, EqualityCoverage)
{
    struct Case {
        uint16_t SC;
        int32_t From, To; // a pair added to the equalities
        bool Covered;     // T
    };
    const std::vector<Case> cases = {
        {7, Role(4), Role(4, 1), true},
        // The reverse SC 1 takes in a to-role of another fact type, or one that does not exist.
        {1, Role(3), Role(4), false},
        {1, Role(1), Role(9), false},
        // SC 2 itself mixes.
        {2, Role(3), Role(2), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.SC);
        UseEqualities();
        AddSCPart(*g, c.SC, c.From, c.To);
        Begin();
        EXPECT_EQ(glr->IsEqualityCovered(T("T")), c.Covered);
        // U's SC 5 has no reverse pairs.
        EXPECT_FALSE(glr->IsEqualityCovered(T("U")));
    }
    // An SC whose from-roles miss a role of the type does not cover it.
    UseEqualities();
    AddRole(*g, Role(2, 2), "T", "Nr");
    Begin();
    EXPECT_FALSE(glr->IsEqualityCovered(T("T")));
}

TEST_F(GLRReduceTest, ReducingATypeCarriesItsSubsetInformationOver)
{
    UseEqualities();
    Begin();
    glr->ReduceFactType(T("A"));
    // U into A with A = T and A = T2: U becomes a subset of T (SC 6) and of T2 (SC 7); T and T2
    // become equal (SCs 8 and 9). A's roles took its SCs 1 to 5 with them.
    EXPECT_EQ(Rows(*g->SCParts), (Lines{"6|4|2", "6|4.1|2.1", "7|4|3", "7|4.1|3.1", "8|3|2", "8|3.1|2.1", "9|2|3",
                                        "9|2.1|3.1"}));
    EXPECT_EQ(Names(*g), (Lines{"Code", "Nr", "T", "T2", "U"}));
    for (const std::string &row : Rows(*g->Roles))
        EXPECT_NE(row.rfind("1", 0), 0u) << row;
    for (const std::string &row : Rows(*g->ExpRels))
        EXPECT_EQ(row.find("|A|"), std::string::npos) << row;
    EXPECT_TRUE(Lines(Rows(*g->ExpParts)).size() == 9);
    ExpectUndoRestores();
}

TEST_F(GLRReduceTest, AReducedRoleIsPlayedByWhatIdentifiedTheType)
{
    UseSample();
    Begin();
    glr->ReduceFactType(T("Person"));
    EXPECT_EQ(Names(*g), (Lines{"Code", "Country", "Name", "Nr", "Person has Name", "Person lives in Country"}));
    EXPECT_EQ(Rows(*g->Roles), (Lines{"2|Country|Code||||No|||||0|2|", "3|Person has Name|Nr||||No|||||0|3|",
                                      "3.1|Person has Name|Name||||No|||||0|4|",
                                      "4|Person lives in Country|Nr||||No|||||0|5|",
                                      "4.1|Person lives in Country|Country||||No|||||0|6|"}));
    // Person's expression type went; the sentences read Person's number in its place.
    EXPECT_EQ(g->ExpRels->FindByCode(PersonExp), nullptr);
    EXPECT_EQ(Rows(*g->SubstRules), (Lines{"F2|4.1|O2"}));
    // TC 1 of role 3 is gone; so is Person's UC 1 with role 1.
    EXPECT_TRUE(Rows(*g->MRCParts).empty());
    EXPECT_EQ(g->UCs->FindByNumber(1), nullptr);
    EXPECT_EQ(g->Roles->FindByNumber(PersonNr), nullptr);
    ExpectUndoRestores();
}

TEST_F(GLRReduceTest, PlainReducingKeepsTheUsersNoAndPassesNoTypeOver)
{
    // B1 and B2 are each equal to a kept type (T1, T2 set to No by the user). B1's role is the only
    // one that label type A1 plays: reducing B1 removes A1 too, which stands before B2.
    g = TMG::Create();
    g->SuspendChecks();
    AddOFType(*g, "A1", 3);
    AddOFType(*g, "Nr", 3);
    auto unary = [&](const std::string &Name, uint16_t Major, const std::string &Player) {
        AddOFType(*g, Name, 1);
        AddRole(*g, Role(Major), Name, Player)->Optional = 0;
        AddExpression(*g, 0x8000 | Major, Name);
        AddExpPart(*g, 0x8000 | Major, 1, Role(Major), "");
    };
    unary("B1", 1, "A1");
    unary("B2", 2, "Nr");
    unary("T1", 3, "Nr");
    unary("T2", 4, "Nr");
    AddSCPart(*g, 1, Role(1), Role(3));
    AddSCPart(*g, 2, Role(3), Role(1));
    AddSCPart(*g, 3, Role(2), Role(4));
    AddSCPart(*g, 4, Role(4), Role(2));
    T("T1").Reduce = 0;
    T("T2").Reduce = 0;
    Begin();
    glr->Reducing();
    EXPECT_EQ(Names(*g), (Lines{"Nr", "T1", "T2"}));
    EXPECT_EQ(T("T1").Reduce, 0);
    EXPECT_EQ(LogOf(*glr), (Lines{"ACTION : Reducing proposal", "ACTION : Reducing", "END ACTION : Reducing"}));
    // The proposal stays a level of its own below the operation's.
    EXPECT_EQ(g->LevelNames.Count(), 3);
    EXPECT_EQ(g->LevelNames.Strings(1), "Reducing proposal");
    EXPECT_EQ(g->LevelNames.Strings(2), "Reducing");
    EXPECT_TRUE(g->IsGLRTouched());
    EXPECT_FALSE(g->ChecksSuspended);
    ExpectUndoRestores();
    EXPECT_FALSE(g->IsGLRTouched());
}

class GLRReduceStepTest : public GLRReduceTest {
protected:
    void SetUp() override
    {
        GLRReduceTest::SetUp();
        SetStepWindowFactory(MakeScriptedStepWindow);
        UseEqualities();
        // The user's earlier decision is asked again.
        T("T").Reduce = 0;
    }
    TRecordingShell shell;
};

TEST_F(GLRReduceStepTest, BackUndoesOneAnswerAndCancelTakesTheOperationBack)
{
    // A: Yes; T: No; T2: Back (undoes the No on T); T: Cancel.
    shell.Answers = {saYes, saNo, saBack, saCancel};
    Begin();
    EXPECT_THROW(glr->ReducingStepByStep(), EAbort);
    EXPECT_EQ(shell.Questions, (Lines{"type A", "type T", "type T2", "type T"}));
    EXPECT_EQ(LogOf(*glr), (Lines{"ACTION : Reducing proposal", "ACTION : Reducing, Step-by-step",
                                  "ACTION ABORTED : Reducing, Step-by-step"}));
    EXPECT_EQ(shell.WindowsFreed, 1);
    EXPECT_FALSE(g->ChecksSuspended);
    // Only the proposal's level is left above the test's.
    EXPECT_EQ(g->LevelNames.Count(), 2);
    EXPECT_EQ(g->LevelNames.Strings(1), "Reducing proposal");
    ExpectUndoRestores();
}

TEST_F(GLRReduceStepTest, BackAsTheFirstAnswerCancels)
{
    shell.Answers = {saBack};
    Begin();
    EXPECT_THROW(glr->ReducingStepByStep(), EAbort);
    EXPECT_EQ(shell.Questions, (Lines{"type A"}));
    // Only the proposal's level is left above the test's; the types are all there.
    EXPECT_EQ(g->LevelNames.Count(), 2);
    EXPECT_EQ(Names(*g), (Lines{"A", "Code", "Nr", "T", "T2", "U"}));
    EXPECT_EQ(T("T").Reduce, 255);
    ExpectUndoRestores();
}

TEST_F(GLRReduceStepTest, YesToAllReducesTheRestWithoutAsking)
{
    // A: No; T: Yes to all, then T2 is reduced without a question.
    shell.Answers = {saNo, saYesToAll};
    Begin();
    glr->ReducingStepByStep();
    EXPECT_EQ(shell.Questions, (Lines{"type A", "type T"}));
    EXPECT_EQ(Names(*g), (Lines{"A", "Code", "Nr", "U"}));
    EXPECT_EQ(T("A").Reduce, 0);
    EXPECT_EQ(LogOf(*glr).back(), "END ACTION : Reducing, Step-by-step");
    EXPECT_EQ(g->LevelNames.Strings(g->LevelNames.Count() - 1), "Step-by-step Reducing");
    EXPECT_EQ(shell.WindowsMade, 1);
    EXPECT_EQ(shell.WindowsFreed, 1);
    EXPECT_EQ(glr->TaskManager, nullptr);
    ExpectUndoRestores();
}

} // namespace
