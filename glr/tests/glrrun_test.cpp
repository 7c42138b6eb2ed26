/*
 * Drives GLR runs over a small sample grammar and checks what they do to the grammar, its undo
 * levels, the saved files, the editor lock and the dialogs. The fixture builds the grammar
 * together with a host and a run that log their calls; the tests compare those logs, the level
 * names and Snapshot texts taken before and after. The logs keep growing over several runs, so a
 * test that runs more than once clears the ones it compares or builds a new run. The dialogs and
 * EditorLocker outlive a single test, which is why SetUp and TearDown reset them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/services.h"
#include "expressions/expcache.h"
#include "glr/glr.h"
#include "glr/glrrun.h"
#include "glr/tests/support/glrfixture.h"
#include "grammar/editlock.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/tests/support/igfixture.h"
#include "grammar/valuetexts.h"
#include "platform/exceptions.h"

namespace {

using namespace igfixture;
using namespace sample;
using Lines = std::vector<std::string>;

// Copies the strings out, so that whole lists compare with == and a copy taken during a run stays
// as it was when the source list changes later.
Lines Names(const TStringList &List)
{
    Lines names;
    for (int i = 0; i < List.Count(); ++i)
        names.push_back(List.Strings(i));
    return names;
}

// Records what the run asks of its surroundings.
class TRecordingHost : public TGLRRunHost {
public:
    // A caption equal to the last one is dropped, so Captions holds changes only: two phases in a
    // row under GLRCaptionRunning leave one entry.
    void SetCaption(const std::string &Caption) override
    {
        if (Captions.empty() || Captions.back() != Caption)
            Captions.push_back(Caption);
    }
    void BringToFront() override { Calls.push_back("front"); }
    bool DeriveDataTypesOption() override { return DataTypes; }
    bool ClearPopulationOption() override { return ClearPop; }
    // The call is logged before the real save of the base class runs. A save that throws therefore
    // still shows up as "save", which the test without a file relies on.
    void SaveElementaryIG(TMG &MG) override
    {
        Calls.push_back("save");
        TGLRRunHost::SaveElementaryIG(MG);
    }
    bool CheckWindowOpen() override { return WindowOpen; }
    // Opens the window as a side effect: from here on CheckWindowOpen answers true, in later runs
    // on the same host too, until a test resets WindowOpen.
    void PrepareCheckWindow(TMG &, uint32_t Scope, const std::string &Comment) override
    {
        WindowOpen = true;
        Calls.push_back("prepare " + std::to_string(Scope) + " " + Comment);
    }
    // The log entry reads lines, errors, warnings: "results 11 1 1" is 11 lines with one error and
    // one warning. Results keeps just the lines of the latest call.
    void ShowCheckResults(const std::vector<TGLRCheckLine> &Lines, int32_t Errors, int32_t Warnings) override
    {
        Results = Lines;
        Calls.push_back("results " + std::to_string(Lines.size()) + " " + std::to_string(Errors) + " " +
                        std::to_string(Warnings));
    }
    void CheckWindowToFront() override { Calls.push_back("checks front"); }
    void MinimiseCheckWindow() override { Calls.push_back("checks minimised"); }
    // The level names are taken before the throw, so they show the undo levels at the very moment
    // the run breaks off.
    void EditColumnFixes(TMG &MG, TExpCache *) override
    {
        Calls.push_back("column fixes");
        LevelsAtEditors = Names(MG.LevelNames);
        if (ColumnFixFails)
            throw EGLR("column fix failed");
    }
    // EAbort is how a cancel reaches the run; it is handled differently from the EGLR thrown by
    // the column fixes.
    void EditPrimaryKeys(TMG &, TExpCache *) override
    {
        Calls.push_back("primary keys");
        if (CancelKeys)
            throw EAbort();
    }

    Lines Captions, Calls, LevelsAtEditors;
    std::vector<TGLRCheckLine> Results;
    // With these defaults a run derives the data types, keeps the population, finds no check
    // window and gets through both editors.
    bool DataTypes = true, ClearPop = false, WindowOpen = false, ColumnFixFails = false, CancelKeys = false;
};

// Records the phases; with Perform false it runs none of them.
class TRecordingRun : public TGLRRun {
public:
    using TGLRRun::TGLRRun;
    // The phase is logged before it is performed, so a phase that throws is in the list as well.
    void RunPhase(TGLRPhase Phase) override
    {
        Phases.push_back(Phase);
        if (Perform)
            TGLRRun::RunPhase(Phase);
    }
    std::vector<int> Phases;
    bool Perform = true;
};

class GLRRunTest : public ::testing::Test {
protected:
    // The order matters at the end: the run is built last because it is given the grammar, the
    // cache and the host.
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        EditorLocker->ClearReadOnly();
        cache = std::make_unique<TExpCache>();
        g = BuildSampleGrammar();
        SetUserDialogs(&dialogs);
        // The test name keeps the folders of different tests apart. The seed can be the same in a
        // later run, so anything left under that name is removed before the folder is created.
        dir = std::filesystem::temp_directory_path() /
              ("glrrun_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        host.GrammarFileName = (dir / "model.ig").string();
        // The run gets a plain pointer to the grammar. A test that assigns a new grammar to g must
        // therefore build a new run before it calls Run again.
        run = std::make_unique<TRecordingRun>(g.get(), cache.get(), host);
    }
    void TearDown() override
    {
        // The registered dialogs are a member of this fixture, so they are unregistered before the
        // fixture is destroyed.
        SetUserDialogs(nullptr);
        // A test that stops halfway can leave the lock held; releasing it here keeps the next test
        // from being refused.
        if (EditorLocker->IsLocked())
            EditorLocker->Unlock();
        EditorLocker->ClearReadOnly();
        std::filesystem::remove_all(dir);
    }
    Lines Messages()
    {
        Lines texts;
        for (const TMessageRequest &r : dialogs.Shown)
            texts.push_back(r.Text);
        return texts;
    }
    // Call this after a run: it reads the last caption, so at least one must have been logged.
    void ExpectIdleAndFree()
    {
        EXPECT_FALSE(EditorLocker->IsLocked());
        EXPECT_EQ(g->UpdateCount, 0);
        EXPECT_FALSE(run->Running());
        EXPECT_EQ(host.Captions.back(), GLRCaptionIdle);
    }
    // Deletes the UC of role 3: "Person has Name" has none (an error of rule 1).
    void BreakFirstRule()
    {
        g->SuspendChecks();
        // The part is looked up by its UC number and role and goes first, so that no part is left
        // naming UC 3 when the UC itself is deleted.
        g->UCParts->Delete(g->UCParts->Find(3, HasNamePerson));
        g->UCs->Delete(g->UCs->FindByNumber(3));
        g->ResumeChecks(true);
    }
    // Passes every rule: Country plays a mandatory role, and there is no population to correct.
    // (Without population the data types cannot be derived: that phase is left out.)
    void MakeQuiet()
    {
        host.DataTypes = false;
        g->SuspendChecks();
        AddTCPart(*g, 2, LivesInCountry);
        g->Population->Clear();
        g->ResumeChecks(true);
    }
    // An object type expression that no rule uses: a warning of rule 6.
    void AddUnusedOTE()
    {
        g->SuspendChecks();
        AddExpression(*g, 9, "Person");
        AddExpPart(*g, 9, 1, PersonNr, "");
        g->ResumeChecks(true);
    }

    std::unique_ptr<TExpCache> cache;
    std::unique_ptr<TMG> g;
    THeadlessDialogs dialogs;
    TRecordingHost host;
    std::unique_ptr<TRecordingRun> run;
    std::filesystem::path dir;
};

// The first run on an untouched grammar: gpChecks comes first, then the save, then the phases. The
// levels made on the way are merged into one at the end.
TEST_F(GLRRunTest, AFirstRunChecksSavesAndRunsThePhasesAsOneUndoLevel)
{
    const Lines before = Snapshot(*g);
    g->BeginAtomicAction("Edit"); // history that the save clears
    run->Run();
    EXPECT_EQ(run->Phases, (std::vector<int>{gpChecks, gpDeriveDataTypes, gpGroupingProposal, gpGrouping,
                                             gpLexicalizing, gpReducing}));
    // Running appears twice because the save falls between the checks and the remaining phases;
    // without the save the two would be logged as one.
    EXPECT_EQ(host.Captions, (Lines{GLRCaptionChecking, GLRCaptionRunning, GLRCaptionSaving, GLRCaptionRunning,
                                    GLRCaptionIdle}));
    // Every role is lexical: the editors follow, while the phases are still levels of their own.
    EXPECT_EQ(host.Calls, (Lines{"save", "column fixes", "primary keys"}));
    ASSERT_FALSE(host.LevelsAtEditors.empty());
    EXPECT_EQ(host.LevelsAtEditors.front(), "GLR Algorithm");
    EXPECT_GT(host.LevelsAtEditors.size(), 5u);
    EXPECT_TRUE(Messages().empty());

    // The elementary grammar and its copy are on disk; the run works on the copy.
    EXPECT_TRUE(std::filesystem::exists(dir / "model.ig"));
    EXPECT_TRUE(std::filesystem::exists(dir / "model.igg"));
    EXPECT_EQ(host.GrammarFileName, (dir / "model.igg").string());

    // More than five levels existed when the editors were called; one is left, and the "Edit"
    // level from before the save is gone.
    EXPECT_EQ(Names(g->LevelNames), (Lines{"GLR Algorithm"}));
    EXPECT_TRUE(g->IsGLRTouched());
    EXPECT_TRUE(EditorLocker->IsReadOnly());
    EXPECT_TRUE(g->AllRolesLexical());
    ExpectIdleAndFree();
    // (Loading a grammar sets the read-only state after it, so the files are read last.)
    EXPECT_EQ(Snapshot(*TMG::LoadFromFile((dir / "model.ig").string())), before);
    // Loading model.ig changed the shared read-only state, so the state that belongs to g is put
    // back before the undo is tested.
    g->ApplyReadOnlyState();

    // One undo takes back the whole run, including the touched mark and with it the read-only
    // state.
    g->Undo();
    EXPECT_EQ(Snapshot(*g), before);
    EXPECT_EQ(g->Level, 0);
    EXPECT_FALSE(EditorLocker->IsReadOnly());
}

// The touched mark left by the first run is what makes the second one skip gpChecks, the save and
// gpGroupingProposal.
TEST_F(GLRRunTest, ASecondRunNeitherChecksNorSavesNorProposesGrouping)
{
    run->Run();
    const Lines afterFirst = Snapshot(*g);
    host.Calls.clear();
    run->Phases.clear();
    run->Run();
    EXPECT_EQ(run->Phases, (std::vector<int>{gpDeriveDataTypes, gpGrouping, gpLexicalizing, gpReducing}));
    EXPECT_EQ(host.Calls, (Lines{"column fixes", "primary keys"}));
    EXPECT_EQ(Names(g->LevelNames), (Lines{"GLR Algorithm", "GLR Algorithm"}));
    EXPECT_TRUE(EditorLocker->IsReadOnly());
    // Undo removes the second run only. The grammar is still touched by the first, so it stays
    // read-only.
    g->Undo();
    EXPECT_EQ(Snapshot(*g), afterFirst);
    EXPECT_TRUE(EditorLocker->IsReadOnly());
}

TEST_F(GLRRunTest, ThePhasesFollowTheChoicesAndOptions)
{
    struct Case {
        const char *Name;
        bool Touched;
        TGLRChoices Choices;
        bool DataTypes, ClearPop;
        std::vector<int> Phases;
    };
    // Switches off the three main phases, so that a case lists just what it turns on again.
    auto none = [] {
        TGLRChoices c;
        c.Grouping = c.Lexicalizing = c.Reducing = false;
        return c;
    };
    TGLRChoices onlyRProposal = none();
    onlyRProposal.RProposal = true;
    TGLRChoices lexAndProposal = none();
    // Lexicalizing and its proposal are both chosen here, yet one phase is expected: the proposal
    // runs in its own right only when the phase itself is off.
    lexAndProposal.Lexicalizing = lexAndProposal.LProposal = true;
    TGLRChoices steps;
    // Both proposals are set next to their phases and must not show up; the step-by-step variants
    // take the place of gpGrouping and gpReducing.
    steps.GStepByStep = steps.RStepByStep = true;
    steps.LProposal = steps.RProposal = true;
    TGLRChoices groupProposal = none();
    groupProposal.GProposal = true;
    const std::vector<Case> cases = {
        {"only the reducing proposal", true, onlyRProposal, false, false, {gpReducingProposal}},
        {"lexicalising and its proposal", true, lexAndProposal, false, false, {gpLexicalizing}},
        {"step by step with options", true, steps, true, true,
         {gpDeriveDataTypes, gpClearPopulation, gpGroupingStepByStep, gpLexicalizing, gpReducingStepByStep}},
        {"first run, grouping proposal only", false, groupProposal, false, false,
         {gpChecks, gpGroupingProposal}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        g = BuildSampleGrammar();
        EditorLocker->ClearReadOnly();
        // Stands in for an earlier run by setting the mark alone, inside an atomic action of its
        // own.
        if (c.Touched) {
            g->BeginAtomicAction("Earlier run");
            g->SetGLRTouched(true);
        }
        run = std::make_unique<TRecordingRun>(g.get(), cache.get(), host);
        // No phase is performed, so the expected lists depend on the choices, the host options and
        // the touched mark, not on results of earlier phases.
        run->Perform = false;
        run->Choices = c.Choices;
        host.DataTypes = c.DataTypes;
        host.ClearPop = c.ClearPop;
        run->Run();
        EXPECT_EQ(run->Phases, c.Phases);
    }
}

// A lock held by someone else stops the run before its first phase, and the lock stays with its
// holder.
TEST_F(GLRRunTest, AnotherEditorsLockRefusesTheRun)
{
    const Lines before = Snapshot(*g);
    EditorLocker->Lock("Role Editor", false, true);
    try {
        run->Run();
        FAIL();
    } catch (const EEdLocked &e) {
        EXPECT_STREQ(e.what(), "Operation could not be completed!\rEditor is locked by: Role Editor");
    }
    EXPECT_TRUE(run->Phases.empty());
    EXPECT_EQ(EditorLocker->GetLockedBy(), "Role Editor");
    EXPECT_EQ(Snapshot(*g), before);
    EXPECT_EQ(g->Level, 0);

    // A read-only grammar is no reason to refuse.
    EditorLocker->Unlock();
    g->BeginAtomicAction("Earlier run");
    g->SetGLRTouched(true);
    run->Run();
    // A touched grammar is not saved again, so the older level survives and the new run lies on
    // top of it as a single level.
    EXPECT_EQ(Names(g->LevelNames), (Lines{"Earlier run", "GLR Algorithm"}));
}

// A cancel before the run proper reaches the caller as EAbort, unlike a cancel inside the run,
// which Run handles itself.
TEST_F(GLRRunTest, ChecksWithErrorsCancelBeforeAnythingIsSaved)
{
    // MakeQuiet comes first, so that the findings counted below stem from the deleted UC alone.
    MakeQuiet();
    BreakFirstRule();
    const Lines before = Snapshot(*g);
    EXPECT_THROW(run->Run(), EAbort);
    EXPECT_EQ(run->Phases, (std::vector<int>{gpChecks}));
    // Rule 3 warns about the same fact type.
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].Text,
              "The Information Grammar did not pass all checks:\r1 error(s) and 1 warning(s) occurred.");
    EXPECT_EQ(dialogs.Shown[0].Type, mtError);
    EXPECT_EQ(dialogs.Shown[0].Buttons, mbOK);
    EXPECT_EQ(host.Calls, (Lines{"prepare 4 Integrity check results", "results 11 1 1"}));
    // Checks 1 to 3 with their findings: the missing UC is an error under check 1 and a warning
    // under check 3, which gives the counts 1 and 1.
    const std::vector<TGLRCheckLine> head(host.Results.begin(), host.Results.begin() + 5);
    EXPECT_EQ(head, (std::vector<TGLRCheckLine>{
                        {"Check 1: Every fact type must have an intra UC.", ckLineErrors},
                        {"   - The fact type Person has Name has no intra UC.", ckLineFinding},
                        {"Check 2: The N rule must be valid for every nominalized fact type.", ckLinePassed},
                        {"Check 3: The N-1 rule must be valid for every fact type.", ckLineWarnings},
                        {"   - The fact type Person has Name has no intra UC.", ckLineFinding},
                    }));
    // Nothing saved, nothing changed, the rules' own changes undone.
    EXPECT_FALSE(std::filesystem::exists(dir / "model.ig"));
    EXPECT_EQ(Snapshot(*g), before);
    EXPECT_EQ(g->Level, 0);
    EXPECT_FALSE(g->IsGLRTouched());
    ExpectIdleAndFree();

    // Errors alone.
    dialogs.Shown.clear();
    g = BuildSampleGrammar();
    MakeQuiet();
    g->SuspendChecks();
    // Two object types share the alias "P" and two errors are counted. With no warnings the
    // message leaves out the "and ... warning(s)" part.
    g->OFTypes->FindByName("Person")->Alias = "P";
    g->OFTypes->FindByName("Country")->Alias = "P";
    g->ResumeChecks(true);
    run = std::make_unique<TRecordingRun>(g.get(), cache.get(), host);
    EXPECT_THROW(run->Run(), EAbort);
    EXPECT_EQ(Messages(), (Lines{"The Information Grammar did not pass all checks:\r2 error(s) occurred."}));
}

TEST_F(GLRRunTest, WarningsAskOnlyWithTheCheckWindowOpen)
{
    MakeQuiet();
    AddUnusedOTE();
    const Lines before = Snapshot(*g);
    const std::string question = "The Information Grammar did not pass all checks:\r1 warning(s) occurred.\r\r"
                                 "Do you want to continue with the GLR algorithm?";

    // Open window, No: cancelled before the save, without the cancel message.
    host.WindowOpen = true;
    dialogs.Answers = {mrNo};
    EXPECT_THROW(run->Run(), EAbort);
    EXPECT_EQ(Messages(), (Lines{question}));
    EXPECT_EQ(dialogs.Shown[0].Type, mtWarning);
    EXPECT_EQ(dialogs.Shown[0].Buttons, mbYesNo);
    // An open window is first prepared with an empty list, "results 0 0 0", and then prepared
    // again for the real outcome, so there are two prepare and two results entries.
    EXPECT_EQ(host.Calls, (Lines{"prepare 4 GLR is performing a check...", "results 0 0 0",
                                 "prepare 4 Integrity check results", "results " + std::to_string(host.Results.size()) + " 0 1",
                                 "checks front"}));
    EXPECT_EQ(Snapshot(*g), before);

    // Yes: the check window steps back and the run goes on.
    host.Calls.clear();
    dialogs.Shown.clear();
    dialogs.Answers = {mrYes};
    run->Run();
    EXPECT_EQ(Messages(), (Lines{question}));
    // Entries 0 to 4 are the same kind of window calls as in the run answered with No; what Yes
    // adds starts at entry 5.
    EXPECT_EQ(std::vector<std::string>(host.Calls.begin() + 5, host.Calls.begin() + 8),
              (Lines{"checks minimised", "front", "save"}));
    EXPECT_TRUE(g->IsGLRTouched());

    // No window: the run goes on without a word.
    g = BuildSampleGrammar();
    EditorLocker->ClearReadOnly();
    MakeQuiet();
    AddUnusedOTE();
    // The earlier runs left the window open, so it must be closed here for the silent path to be
    // taken.
    host.WindowOpen = false;
    host.Calls.clear();
    dialogs.Shown.clear();
    run = std::make_unique<TRecordingRun>(g.get(), cache.get(), host);
    run->Run();
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(host.Calls.front(), "save");
}

// EAbort from the primary key editor does not leave Run: the message is shown and all levels are
// undone, the column fixes included.
TEST_F(GLRRunTest, ACancelInsideTheRunTakesItAllBack)
{
    const Lines before = Snapshot(*g);
    host.CancelKeys = true;
    run->Run();
    EXPECT_EQ(Messages(), (Lines{GLRCancelledText}));
    EXPECT_EQ(dialogs.Shown[0].Type, mtInformation);
    EXPECT_EQ(Snapshot(*g), before);
    EXPECT_EQ(g->Level, 0);
    EXPECT_FALSE(g->IsGLRTouched());
    EXPECT_FALSE(EditorLocker->IsReadOnly());
    ExpectIdleAndFree();
    // The elementary grammar was saved before the run began.
    EXPECT_TRUE(std::filesystem::exists(dir / "model.igg"));
}

// Any error other than a cancel passes through to the caller. The levels are neither undone nor
// merged, so they equal those seen by the column fix editor.
TEST_F(GLRRunTest, AnotherErrorLeavesThePartialRunAsOpenLevels)
{
    host.ColumnFixFails = true;
    try {
        run->Run();
        FAIL();
    } catch (const EGLR &e) {
        EXPECT_STREQ(e.what(), "column fix failed");
    }
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Names(g->LevelNames), host.LevelsAtEditors);
    EXPECT_TRUE(g->IsGLRTouched());
    ExpectIdleAndFree();
    // The user can undo them level by level down to the start of the run.
    while (g->Level > 0)
        g->Undo();
    EXPECT_FALSE(g->IsGLRTouched());
}

// An empty file name makes the save abort. That happens before the run opens its level, so there
// is nothing to undo.
TEST_F(GLRRunTest, WithoutAFileTheSaveCancelsTheFirstRun)
{
    host.GrammarFileName.clear();
    EXPECT_THROW(run->Run(), EAbort);
    EXPECT_EQ(host.Calls, (Lines{"save"}));
    EXPECT_EQ(g->Level, 0);
    ExpectIdleAndFree();
}

TEST_F(GLRRunTest, AnExistingCopyIsReplacedOnlyWhenTheUserAgrees)
{
    const std::string ig = (dir / "model.ig").string(), igg = (dir / "model.igg").string();
    std::unique_ptr<TMG> other = BuildSampleGrammar();
    other->SaveToFile(igg);
    const Lines old = Snapshot(*other);
    g->SuspendChecks();
    // The extra type makes g differ from the grammar in model.igg, so the snapshots tell a kept
    // copy from a replaced one.
    AddOFType(*g, "Extra", 3);
    g->ResumeChecks(true);

    dialogs.Answers = {mrNo};
    EXPECT_THROW(SaveElementaryGrammar(*g, ig), EAbort);
    EXPECT_EQ(Messages(), (Lines{igg + "\rThis file already exists.\rDo you want to replace it?"}));
    EXPECT_EQ(Snapshot(*TMG::LoadFromFile(igg)), old);
    // The answer No protects the copy only: model.ig has been written before the question is
    // asked.
    EXPECT_EQ(Snapshot(*TMG::LoadFromFile(ig)), Snapshot(*g));

    dialogs.Answers = {mrYes};
    EXPECT_EQ(SaveElementaryGrammar(*g, ig), igg);
    EXPECT_EQ(Snapshot(*TMG::LoadFromFile(igg)), Snapshot(*g));
    EXPECT_FALSE(g->Modified);

    // A grammar that is the copy already is saved once, without a question.
    dialogs.Shown.clear();
    EXPECT_EQ(SaveElementaryGrammar(*g, igg), igg);
    EXPECT_TRUE(Messages().empty());
}

} // namespace

namespace {

// One scripted window is made for each round, and a question follows each round as long as roles
// are left.
TEST_F(GLRRunTest, StepByStepGroupingIsOfferedAgainWhileRolesAreLeft)
{
    TRecordingShell shell;
    SetStepWindowFactory(MakeScriptedStepWindow);
    run->Choices.GStepByStep = true;
    run->Choices.Lexicalizing = run->Choices.Reducing = false;
    g->SuspendChecks();
    for (int16_t i = 0; i < g->Roles->RecordCount(); ++i)
        g->Roles->GetRole(i)->Optional = 0; // roles 3 and 4 can be grouped into Person
    g->ResumeChecks(true);
    // Every role declined twice; the user asks for a second round, then stops.
    shell.Answers = {saNoToAll, saNoToAll};
    dialogs.Answers = {mrYes, mrNo};
    run->Run();
    // The factory is global, so it is reset before the checks and does not carry over into other
    // tests.
    SetStepWindowFactory(nullptr);

    const std::string again = "There are still roles to group.\rDo you want to run Step-by-step grouping again?";
    EXPECT_EQ(Messages(), (Lines{again, again}));
    EXPECT_EQ(dialogs.Shown[0].Type, mtInformation);
    EXPECT_EQ(dialogs.Shown[0].Buttons, mbYesNo);
    EXPECT_EQ(shell.WindowsMade, 2);
    // Two rounds of grouping still end up as one undo level.
    EXPECT_EQ(Names(g->LevelNames), (Lines{"GLR Algorithm"}));
    ExpectIdleAndFree();
}

} // namespace
