/*
 * Tests the frame that GLR operations run in: log lines and exception texts, the single undoable
 * action, suspended checks, progress calls, diagram switching and the step-by-step questions. The
 * fixture takes a snapshot of the sample grammar before the engine touches it, and many tests undo
 * the operation and compare with that snapshot. A recording shell stands in for the user
 * interface: it supplies the scripted answers and collects the questions and calls. The last test
 * drives TTaskManager alone, with a small shell of its own.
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

using namespace sample;

// Copies the list into a vector so that a test can compare it whole and a failure prints the
// contents.
std::vector<std::string> Lines(const TStringList &List)
{
    std::vector<std::string> lines;
    for (int i = 0; i < List.Count(); ++i)
        lines.push_back(List.Strings(i));
    return lines;
}

std::vector<std::string> Names(const TStringList &List) { return Lines(List); }

class GLRFrameTest : public ::testing::Test {
protected:
    // The editor lock outlives a single test, and an operation leaves it read-only, so it is
    // cleared before the grammar is used.
    void SetUp() override
    {
        g = BuildSampleGrammar();
        EditorLocker->ClearReadOnly();
        before = Snapshot(*g);
        glr = std::make_unique<TGLR>(g.get(), nullptr);
    }
    // The factory is global as well; a scripted window left installed would reach the next test.
    void TearDown() override { SetStepWindowFactory(nullptr); }

    // Declared before glr, so it is destroyed after the engine that holds a plain pointer to it.
    std::unique_ptr<TMG> g;
    std::vector<std::string> before;
    std::unique_ptr<TGLR> glr;
    TRecordingShell shell;
};

// The flag of LogEndAction chooses between the "END ACTION" and "ACTION ABORTED" texts. In the
// messages a role number with minor part 0 is written without it: "3", but "3.1".
TEST_F(GLRFrameTest, LogLinesAndExceptionMessages)
{
    glr->LogAction("Grouping");
    glr->LogDetail("Role 3 grouped");
    glr->LogEndAction("Grouping", false);
    glr->LogEndAction("Reducing", true);
    EXPECT_EQ(Lines(glr->Log), (std::vector<std::string>{"ACTION : Grouping", "        - Role 3 grouped",
                                                          "END ACTION : Grouping", "ACTION ABORTED : Reducing"}));

    EXPECT_STREQ(EGLRRecursiveStructure(HasNamePerson).what(), "Recursive structure detected : Role 3");
    EXPECT_STREQ(EGLRRecursiveStructure(HasNameName).what(), "Recursive structure detected : Role 3.1");
    EGLRMGIntegrityViolation v("Person has Name", HasNameName);
    EXPECT_STREQ(v.what(), "The object type / fact type 'Person has Name' containing role 3.1 is invalid.");
    // Seen through the engine's base class, the error must still be an Exception, so that a
    // general handler catches it too.
    const EGLR &base = v;
    EXPECT_NE(dynamic_cast<const Exception *>(&base), nullptr);
}

// Looks at the grammar from inside the operation's body and again afterwards, since suspended
// checks must be back on by then while the touched mark and the read-only state must stay.
TEST_F(GLRFrameTest, OperationRunsInOneActionWithChecksSuspendedAndTheMarkSet)
{
    bool suspendedInside = false;
    glr->RunOperation("Grouping", "Grouping", "Grouping...", [&] {
        suspendedInside = g->ChecksSuspended;
        EXPECT_TRUE(g->IsGLRTouched());
        // A nested action of the algorithm is folded into the operation's level.
        g->BeginAtomicAction("inner");
        g->Roles->FindByNumber(HasNamePerson)->BeginEdit();
        g->Roles->FindByNumber(HasNamePerson)->Comment = "changed";
        g->Roles->FindByNumber(HasNamePerson)->Post();
    });
    EXPECT_TRUE(suspendedInside);
    EXPECT_FALSE(g->ChecksSuspended);
    EXPECT_EQ(Lines(glr->Log), (std::vector<std::string>{"ACTION : Grouping", "END ACTION : Grouping"}));
    EXPECT_EQ(shell.Calls, (std::vector<std::string>{"start 0..100 Grouping...", "end"}));
    // The level was 0 before the run. The nested "inner" action adds neither a level nor a name,
    // so exactly one level, named after the operation, is left to undo.
    EXPECT_EQ(glr->StartLevel, 1);
    EXPECT_EQ(g->Level, 1);
    EXPECT_EQ(Names(g->LevelNames), (std::vector<std::string>{"Grouping"}));
    EXPECT_EQ(g->GetRegistryValue(RegGLRTouched), "Yes");
    EXPECT_TRUE(EditorLocker->IsReadOnly());

    // One undo takes the whole operation back, the mark and the read-only state too.
    g->Undo();
    EXPECT_EQ(Snapshot(*g), before);
    EXPECT_EQ(g->Level, 0);
    EXPECT_FALSE(EditorLocker->IsReadOnly());
}

// An error is not a cancellation: the exception reaches the caller, yet the log ends with "END
// ACTION", progress is closed, checks are resumed and the cleared population stays cleared.
TEST_F(GLRFrameTest, AnErrorLeavesThroughTheAlwaysRunStepsAndKeepsTheChanges)
{
    // Gives the operation a level to sit on, which shows that "inner" is folded into "Grouping"
    // and not into the caller's action.
    g->BeginAtomicAction("Earlier");
    EXPECT_THROW(glr->RunOperation("Grouping", "Grouping", "Grouping...",
                                   [&] {
                                       g->BeginAtomicAction("inner");
                                       g->Population->Clear();
                                       throw EGLRMGIntegrityViolation("Person", PersonNr);
                                   }),
                 EGLRMGIntegrityViolation);
    EXPECT_EQ(glr->Log.Strings(glr->Log.Count() - 1), "END ACTION : Grouping");
    EXPECT_EQ(shell.Calls.back(), "end");
    EXPECT_FALSE(g->ChecksSuspended);
    EXPECT_EQ(Names(g->LevelNames), (std::vector<std::string>{"Earlier", "Grouping"}));
    EXPECT_EQ(g->Population->RecordCount(), 0);
    EXPECT_TRUE(g->IsGLRTouched());
    // One undo is enough to reach the first snapshot, because "Earlier" itself changed nothing.
    g->Undo();
    EXPECT_EQ(Snapshot(*g), before);
}

// Even an empty body on a grammar without types leaves one level behind, and the run adds no types
// of its own.
TEST_F(GLRFrameTest, EmptyGrammarOperationOnlyLogsAndMerges)
{
    std::unique_ptr<TMG> empty = TMG::Create();
    TGLR e(empty.get(), nullptr);
    e.RunOperation("Lexicalizing", "Lexicalizing", "Lexicalizing...", [] {});
    EXPECT_EQ(Lines(e.Log), (std::vector<std::string>{"ACTION : Lexicalizing", "END ACTION : Lexicalizing"}));
    EXPECT_EQ(empty->Level, 1);
    EXPECT_EQ(empty->OFTypes->RecordCount(), 0);
}

// ClearPopulation opens no action, so the caller has to open one if the change is to be undone;
// the level of 1 is the test's own.
TEST_F(GLRFrameTest, ClearPopulationAndProposals)
{
    g->BeginAtomicAction("Clear population");
    glr->ClearPopulation();
    EXPECT_EQ(g->Population->RecordCount(), 0);
    EXPECT_TRUE(g->IsGLRTouched());
    EXPECT_FALSE(g->ChecksSuspended);
    EXPECT_EQ(g->Level, 1); // no action of its own
    g->Undo();
    EXPECT_EQ(Snapshot(*g), before);

    g->BeginAtomicAction("Proposals");
    // One role proposed and one explicitly not proposed: both must end at 0, like the roles left
    // untouched.
    g->Roles->FindByNumber(HasNamePerson)->Groupable = 1;
    g->Roles->FindByNumber(LivesInPerson)->Groupable = 0;
    glr->ClearProposals();
    for (int16_t i = 0; i < g->Roles->RecordCount(); ++i)
        EXPECT_EQ(g->Roles->GetRole(i)->Groupable, 0) << i;
}

// The call with (false, true) opens the run and the one with (true, false) ends it. A window
// already in the wanted state is not switched, hence 0 switches for the one that was on and 2,
// there and back, for the other.
TEST_F(GLRFrameTest, DiagramWindowsSwitchForTheRunAndBack)
{
    TFakeDiagram off(false), on(true);
    shell.Diagrams = {&off, &on};
    glr->SwitchDirectUpdate(false, true);
    EXPECT_TRUE(off.On);
    EXPECT_TRUE(on.On);
    EXPECT_EQ(on.Switches, 0);
    glr->SwitchDirectUpdate(true, false);
    EXPECT_FALSE(off.On);
    EXPECT_TRUE(on.On);
    EXPECT_EQ(off.Switches, 2);

    shell.AutoSync = true; // turned off during the run
    // With AutoSync set the same opening call turns windows off instead. Afterwards each window
    // returns to its own earlier state, so the one that was off stays off.
    glr->SwitchDirectUpdate(false, true);
    EXPECT_FALSE(on.On);
    EXPECT_FALSE(off.On);
    glr->SwitchDirectUpdate(true, false);
    EXPECT_TRUE(on.On);
    EXPECT_FALSE(off.On);
}

// A step-by-step run over the roles of the sample grammar: Yes writes the role's comment, No sets
// Group! to 0.
class GLRStepTest : public GLRFrameTest {
protected:
    void SetUp() override
    {
        GLRFrameTest::SetUp();
        SetStepWindowFactory(MakeScriptedStepWindow);
    }
    // Plays the part of an algorithm: the first callback says whether there is anything to ask,
    // the second walks the roles and carries out the decision that AskStep returns for each open
    // one.
    void Run()
    {
        glr->RunStepByStep(
            skGrouping, "Grouping, Step-by-step", "Step-by-step Grouping", "Grouping...",
            [&] { return g->Roles->RecordCount() > 0; },
            [&] {
                // The index is moved by hand, since a restart has to continue at 0 without an
                // increment in between.
                for (int16_t i = 0; i < g->Roles->RecordCount();) {
                    TIntRole *r = g->Roles->GetRole(i);
                    // Roles answered earlier are recognised by what the answer wrote, so a scan
                    // that starts again passes over them without asking.
                    if (r->Comment == "grouped" || r->Group == 0) {
                        ++i;
                        continue;
                    }
                    // The number is kept across the question, and the role is looked up by it
                    // again before it is edited.
                    const int32_t no = r->RoleNo;
                    TStepDecision d =
                        glr->AskStep(skGrouping, no, "", "SBS Grouping : Role " + RoleNumberToText(no));
                    if (d == sdStop || d == sdNoAnswer)
                        break;
                    // Back has undone the previous answer, so that role is open again and the new
                    // scan from the start finds it.
                    if (d == sdRestart) {
                        i = 0;
                        continue;
                    }
                    r = g->Roles->FindByNumber(no);
                    r->BeginEdit();
                    if (d == sdPerform)
                        r->Comment = "grouped";
                    else
                        r->Group = 0;
                    r->Post();
                    ++i;
                }
            });
    }
    // One letter per role in table order: Y for performed, N for declined, "-" for not answered.
    std::vector<std::string> Comments()
    {
        std::vector<std::string> list;
        for (int16_t i = 0; i < g->Roles->RecordCount(); ++i) {
            TIntRole *r = g->Roles->GetRole(i);
            list.push_back(r->Comment == "grouped" ? "Y" : r->Group == 0 ? "N" : "-");
        }
        return list;
    }
};

// Each answer is an action of its own while the questions run, which is what lets Back take one
// away. At the end they are merged into one level, so a single undo restores the snapshot.
TEST_F(GLRStepTest, AnswersEachInTheirOwnActionMergedAtTheEnd)
{
    // Roles 1, 2, 3, 3.1, 4, 4.1: Yes, No, Back (undoes the No), No, Yes to all.
    shell.Answers = {saYes, saNo, saBack, saNo, saYesToAll};
    std::vector<std::string> levels;
    Run();
    EXPECT_EQ(Comments(), (std::vector<std::string>{"Y", "N", "Y", "Y", "Y", "Y"}));
    // After Back the scan starts again at role 1 (done) and asks role 2 again; Yes to all frees the
    // window, the remaining roles are performed without a question.
    EXPECT_EQ(shell.Questions, (std::vector<std::string>{"role 1", "role 2", "role 3", "role 2", "role 3"}));
    EXPECT_EQ(shell.WindowsMade, 1);
    EXPECT_EQ(shell.WindowsFreed, 1);
    EXPECT_EQ(glr->LastGroupAnswer, saYesToAll);
    EXPECT_EQ(Names(g->LevelNames), (std::vector<std::string>{"Step-by-step Grouping"}));
    EXPECT_EQ(Lines(glr->Log),
              (std::vector<std::string>{"ACTION : Grouping, Step-by-step", "END ACTION : Grouping, Step-by-step"}));
    EXPECT_EQ(shell.Calls, (std::vector<std::string>{"start 0..100 Grouping...", "end"}));
    EXPECT_EQ(glr->TaskManager, nullptr);
    EXPECT_FALSE(g->ChecksSuspended);
    g->Undo();
    EXPECT_EQ(Snapshot(*g), before);
}

// Back with no earlier answer to take back acts like Cancel: both leave through EAbort. In the
// second script a Yes and a No have already been written, and these must be undone too.
TEST_F(GLRStepTest, BackAsFirstAnswerAndCancelLeaveNoTrace)
{
    for (std::deque<uint8_t> script : {std::deque<uint8_t>{saBack}, std::deque<uint8_t>{saYes, saNo, saCancel}}) {
        SCOPED_TRACE(script.size());
        // A new engine for each script, because the log and the Cancelled count belong to the
        // engine.
        glr = std::make_unique<TGLR>(g.get(), nullptr);
        shell.Answers = script;
        shell.WindowsFreed = shell.WindowsMade = 0;
        EXPECT_THROW(Run(), EAbort);
        EXPECT_EQ(Snapshot(*g), before);
        EXPECT_EQ(g->Level, 0);
        EXPECT_FALSE(EditorLocker->IsReadOnly());
        EXPECT_EQ(glr->Log.Strings(glr->Log.Count() - 1), "ACTION ABORTED : Grouping, Step-by-step");
        EXPECT_EQ(glr->Cancelled, 1);
        EXPECT_EQ(shell.WindowsFreed, 1);
    }
}

// Role 1 gets Yes and role 2 No to all, so two questions settle six roles: the other four are
// declined unasked.
TEST_F(GLRStepTest, NoToAllDeclinesTheRestAndNothingToAskAsksNothing)
{
    shell.Answers = {saYes, saNoToAll};
    Run();
    EXPECT_EQ(Comments(), (std::vector<std::string>{"Y", "N", "N", "N", "N", "N"}));
    EXPECT_EQ(shell.Questions.size(), 2u);

    // Without candidates no window is made and no progress shown; the operation still logs.
    shell.Questions.clear();
    shell.Calls.clear();
    TGLR again(g.get(), nullptr);
    // The candidate test says no, so the body must not run; FAIL would report it.
    again.RunStepByStep(skReducing, "Reducing, Step-by-step", "Step-by-step Reducing", "Reducing...",
                        [] { return false; }, [] { FAIL(); });
    EXPECT_TRUE(shell.Calls.empty());
    EXPECT_EQ(Lines(again.Log), (std::vector<std::string>{"ACTION : Reducing, Step-by-step",
                                                           "END ACTION : Reducing, Step-by-step"}));
    EXPECT_EQ(again.StepReduce, 1);
}

// Without an answer the loop stops at the first role and none is marked: six times "-". This ends
// normally, unlike Cancel, which throws.
TEST_F(GLRStepTest, TerminatingEndsTheWaitWithoutAnAnswer)
{
    SetStepWindowFactory(nullptr); // no window: the last answer, none
    Run();
    EXPECT_EQ(Comments(), (std::vector<std::string>(6, "-")));

    SetStepWindowFactory(MakeScriptedStepWindow);
    shell.Terminate = true; // nothing is asked at all
    glr = std::make_unique<TGLR>(g.get(), nullptr);
    Run();
    EXPECT_TRUE(shell.Questions.empty());
}

// The shell signals from inside ProcessMessages, as a window would while the wait keeps handling
// messages. Task 2 in round 1 must not end the wait for task 1.
TEST(TaskManagerTest, OnlyTheWaitedTaskEndsTheWait)
{
    struct Shell : TShellServices {
        TTaskManager *Tasks = nullptr;
        int Rounds = 0;
        bool Stop = false;
        void ProcessMessages() override
        {
            ++Rounds;
            if (Rounds == 1)
                Tasks->SignalTask(2); // another task: the wait goes on
            if (Rounds == 3)
                Tasks->SignalTask(1);
        }
        bool Terminating() const override { return Stop; }
    } shell;
    SetShellServices(&shell);
    TTaskManager tasks;
    shell.Tasks = &tasks;
    // Such a signal is not stored either: the wait on the next line still runs until the signal of
    // round 3.
    tasks.SignalTask(1); // nobody waits: nothing happens
    tasks.WaitForTask(1);
    // Round 3 gives the signal and one more round of messages passes before the wait returns,
    // which makes 4.
    EXPECT_EQ(shell.Rounds, 4);
    EXPECT_EQ(tasks.Waiting(), 0u);

    shell.Stop = true;
    // Starting at 10 keeps the shell from signalling in rounds 1 and 3, so only Terminating can
    // end this wait, after a single round.
    shell.Rounds = 10;
    tasks.WaitForTask(1); // terminating: ends at once
    EXPECT_EQ(shell.Rounds, 11);
    // The shell is a local object, so its registration has to be withdrawn before it goes out of
    // scope.
    SetShellServices(nullptr);
}

} // namespace
