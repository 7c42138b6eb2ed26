/*
 * Carries a grammar through a GLR run that ends as one merged or rolled-back atomic action. On a
 * grammar not yet marked as touched, Run first checks and saves it outside that action.
 * RunChosenPhases then turns the choices into a fixed order of phases, and RunPhase gives each a
 * fresh TGLR on the same grammar. A cancel travels as EAbort: before the action it leaves Run,
 * inside it Run catches it and rolls back. RunChecks executes the integrity rules in an action
 * that it undoes, and Evaluate decides whether their findings stop the run.
 */
#include "glr/glrrun.h"

#include <filesystem>
#include <memory>

#include "engine/services.h"
#include "expressions/igchanges.h"
#include "expressions/igintegrity.h"
#include "glr/glr.h"
#include "grammar/editlock.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "platform/exceptions.h"

namespace {

constexpr const char *ChecksFailed = "The Information Grammar did not pass all checks:\r";

// The hourglass of one phase; the step-by-step phases and the check results give it back early.
class TPhaseCursor {
public:
    TPhaseCursor() { ShellServices().BeginBusy(); }
    ~TPhaseCursor() { Normal(); }
    // May be called early and again by the destructor; busy_ makes sure that one BeginBusy is
    // matched by one EndBusy.
    void Normal()
    {
        if (busy_)
            ShellServices().EndBusy();
        busy_ = false;
    }

private:
    bool busy_ = true;
};

// Points at the cursor object on the stack of the running RunPhase, so that Evaluate can end the
// hourglass before it shows a dialog. It is null outside a phase, and NormalCursor then does
// nothing.
TPhaseCursor *CurrentCursor = nullptr;

void NormalCursor()
{
    if (CurrentCursor)
        CurrentCursor->Normal();
}

} // namespace

// ---- the elementary grammar

std::string SaveElementaryGrammar(TMG &MG, const std::string &FileName)
{
    std::filesystem::path copy(FileName);
    copy.replace_extension(".igg");
    const std::string glrName = copy.string();
    MG.SaveToFile(FileName);
    if (glrName != FileName) {
        // With an error code, exists does not throw but returns false on failure, and the copy is
        // then saved without a question.
        std::error_code ec;
        if (std::filesystem::exists(copy, ec) &&
            UserDialogs().MessageDlg(glrName + "\rThis file already exists.\rDo you want to replace it?",
                                     mtConfirmation, mbYesNo) != mrYes)
            throw EAbort();
        MG.SaveToFile(glrName);
    }
    // Reached only when the saves succeeded; a refusal or a failed save leaves the grammar
    // unmarked.
    MG.MarkStored();
    return glrName;
}

void TGLRRunHost::SaveElementaryIG(TMG &MG)
{
    if (GrammarFileName.empty())
        throw EAbort();
    TBusyCursor busy;
    GrammarFileName = SaveElementaryGrammar(MG, GrammarFileName);
}

// ---- the run

TGLRRun::TGLRRun(TMG *AMG, TExpCache *AExpCache, TGLRRunHost &AHost) : MG(AMG), ExpCache(AExpCache), Host(AHost) {}

void TGLRRun::Run()
{
    // Comes before running_ and the idle guard, so a refused run changes neither the caption nor
    // the running state.
    EditorLocker->CheckOperation(false, true);
    running_ = true;
    struct TIdle {
        TGLRRun &Run;
        ~TIdle()
        {
            Run.Host.SetCaption(GLRCaptionIdle);
            Run.running_ = false;
        }
    } idle{*this};

    // Read before the mark is set below, because the whole run must keep treating a first run as
    // one.
    const bool touched = MG->IsGLRTouched();
    if (!touched) {
        RunPhase(gpChecks);
        Host.SetCaption(GLRCaptionSaving);
        Host.SaveElementaryIG(*MG);
        Host.Repaint();
        MG->ClearUndo();
    }

    TEditLockHolder lock(*EditorLocker, "GLR Algorithm", false);
    bool updating = false;
    try {
        MG->BeginAtomicAction("GLR Algorithm");
        MG->SetGLRTouched(true);
        // Phases open atomic actions of their own above this level. A normal end merges them down
        // to it, and a cancel rolls back to it.
        const int16_t level = MG->Level;
        MG->BeginUpdate();
        updating = true;
        try {
            RunChosenPhases(touched);
        } catch (const EAbort &) {
            // The whole run goes, the GLR mark with it.
            MG->RollBackTo(level);
            UserDialogs().MessageDlg(GLRCancelledText, mtInformation, mbOK);
        }
        if (MG->Level > level)
            MG->MergeAtomicActions(level);
    } catch (...) {
        lock.Release();
        // If opening the action or setting the mark fails, BeginUpdate was not reached and must
        // not be matched by an EndUpdate.
        if (updating)
            MG->EndUpdate();
        throw;
    }
    lock.Release();
    MG->EndUpdate();
}

void TGLRRun::RunChosenPhases(bool Touched)
{
    // With the initial choices and the host's defaults, a first run derives the flags and data
    // types, then performs grouping proposal, grouping, lexicalising and reducing.
    if (!Touched) {
        MG->BeginAtomicAction("Derive subtypes and original object types");
        MG->Roles->SetOriginalPlayers();
        MG->UCs->UpdateIntraUCs();
        MG->UpdateSubtypeFlags();
        MG->MarkSubtypeRoles();
        MG->MoveDerivableToExpressions();
    }
    if (Host.DeriveDataTypesOption()) {
        MG->BeginAtomicAction("Derive data types");
        RunPhase(gpDeriveDataTypes);
    }
    if (Host.ClearPopulationOption()) {
        MG->BeginAtomicAction("Clear population");
        RunPhase(gpClearPopulation);
    }
    // Grouping on a first run is preceded by its proposal even if that was not chosen. The other
    // two proposals run only when their operation is not chosen.
    if (!Touched && (Choices.Grouping || Choices.GProposal))
        RunPhase(gpGroupingProposal);
    if (Choices.Grouping)
        RunPhase(Choices.GStepByStep ? gpGroupingStepByStep : gpGrouping);
    if (Choices.Lexicalizing)
        RunPhase(gpLexicalizing);
    if (Choices.Reducing)
        RunPhase(Choices.RStepByStep ? gpReducingStepByStep : gpReducing);
    if (Choices.LProposal && !Choices.Lexicalizing)
        RunPhase(gpLexicalizingProposal);
    if (Choices.RProposal && !Choices.Reducing)
        RunPhase(gpReducingProposal);
    // Tests the grammar, not the choices, so a later run can get here too. A cancel in either
    // editor still rolls back the whole run.
    if (MG->AllRolesLexical()) {
        Host.EditColumnFixes(*MG, ExpCache);
        Host.EditPrimaryKeys(*MG, ExpCache);
    }
}

void TGLRRun::RunPhase(TGLRPhase Phase)
{
    Host.SetCaption(Phase == gpChecks ? GLRCaptionChecking : GLRCaptionRunning);
    TPhaseCursor cursor;
    TPhaseCursor *outer = CurrentCursor;
    CurrentCursor = &cursor;
    // Declared after cursor and therefore destroyed before it, so CurrentCursor never points at a
    // dead object, also when a phase throws.
    struct TRestore {
        TGLRRun &Run;
        TPhaseCursor *Outer;
        ~TRestore()
        {
            CurrentCursor = Outer;
            Run.Host.SetCaption(GLRCaptionRunning);
        }
    } restore{*this, outer};

    TGLR glr(MG, ExpCache);
    switch (Phase) {
    case gpChecks:
        RunChecks();
        break;
    case gpGrouping:
        glr.Grouping(Choices.Subtypes);
        break;
    case gpGroupingStepByStep: {
        cursor.Normal();
        for (;;) {
            glr.GroupingStepByStep(Choices.Subtypes);
            MG->Roles->ClearGroupMarks();
            // Roles left to group inside subtypes count only when subtypes were chosen; otherwise
            // the question would come back for roles this run does not group.
            const bool more = MG->Roles->AnyToBeGroupedOutsideSubtypes() ||
                              (Choices.Subtypes && MG->Roles->AnyToBeGroupedInSubtypes());
            if (!more || ShellServices().Terminating())
                break;
            if (UserDialogs().MessageDlg("There are still roles to group.\rDo you want to run Step-by-step grouping again?",
                                         mtInformation, mbYesNo) != mrYes)
                break;
        }
        break;
    }
    case gpGroupingProposal:
        glr.GroupingProposal();
        break;
    case gpLexicalizing:
        glr.Lexicalizing();
        break;
    case gpLexicalizingProposal:
        glr.LexicalizingProposal();
        break;
    case gpReducing:
        glr.Reducing();
        break;
    case gpReducingStepByStep:
        cursor.Normal();
        glr.ReducingStepByStep();
        break;
    case gpReducingProposal:
        glr.ReducingProposal();
        break;
    case gpClearPopulation:
        glr.ClearPopulation();
        break;
    case gpDeriveDataTypes:
        MG->DeriveDataTypes();
        break;
    }
}

void TGLRRun::RunChecks()
{
    TEditLockHolder lock(*EditorLocker, "Checks", false);
    if (Host.CheckWindowOpen()) {
        Host.PrepareCheckWindow(*MG, MGScopeGLR, "GLR is performing a check...");
        Host.ShowCheckResults({}, 0, 0);
    }

    std::vector<TGLRCheckLine> lines;
    TMGRules rules(MG, ExpCache, MGScopeGLR);
    const int32_t work = rules.WorkCount(MGScopeGLR);
    int32_t done = 0;
    // An index, since push_back may move the lines. A heading starts as passed and its first
    // finding turns it into errors or warnings: a warning rule with two findings gives one heading
    // of kind 3 and two lines of kind -1.
    size_t heading = 0;
    rules.OnRuleStart = [&](TRule *Rule, const std::string &Description) {
        heading = lines.size();
        lines.push_back({"Check " + std::to_string(Rule->Number) + ": " + Description, ckLinePassed});
    };
    rules.OnRuleMessage = [&](TRule *Rule, const std::string &Text) {
        if (heading < lines.size())
            lines[heading].Kind = Rule->IsWarning ? ckLineWarnings : ckLineErrors;
        lines.push_back({"   - " + Text, ckLineFinding});
    };
    rules.OnProgress = [&](TRule *) {
        if (done < work)
            ShellServices().SetProgress(++done);
    };
    ShellServices().StartProgress(0, work, 0, "Checking...");

    const int16_t level = MG->BeginAtomicAction("Checking IG");
    MG->BeginUpdate();
    // Whatever the rules changed is undone, and nothing is announced.
    auto undoChecks = [&] {
        ShellServices().EndProgress();
        try {
            MG->RollBackTo(level);
        } catch (...) {
            MG->EndUpdateSilent();
            throw;
        }
        MG->EndUpdateSilent();
    };
    try {
        Evaluate(rules, lines);
    } catch (...) {
        undoChecks();
        throw;
    }
    undoChecks();
}

void TGLRRun::Evaluate(TMGRules &Rules, const std::vector<TGLRCheckLine> &Lines)
{
    // Execute fills Lines through the callbacks set in RunChecks, so they are complete only after
    // it returns. The change report is closed on both ways out.
    BeginIGChangeReport(MG);
    try {
        Rules.Execute(MGScopeGLR);
    } catch (...) {
        EndIGChangeReport();
        throw;
    }
    EndIGChangeReport();

    const int32_t errors = Rules.ErrorCount;
    const int32_t warnings = Rules.WarningCount;
    // Errors are shown even without an open check window. Past this point, zero errors means the
    // window is open, so the warning question below is asked only then.
    if (errors == 0 && !Host.CheckWindowOpen())
        return; // passed, or warnings only with nobody to show them to
    NormalCursor();
    Host.PrepareCheckWindow(*MG, MGScopeGLR, "Integrity check results");
    Host.ShowCheckResults(Lines, errors, warnings);
    ShellServices().EndProgress();
    if (errors > 0) {
        std::string text = ChecksFailed;
        if (warnings > 0)
            text += std::to_string(errors) + " error(s) and " + std::to_string(warnings) + " warning(s) occurred.";
        else
            text += std::to_string(errors) + " error(s) occurred.";
        UserDialogs().MessageDlg(text, mtError, mbOK);
        throw EAbort();
    }
    if (warnings > 0) {
        Host.CheckWindowToFront();
        const std::string question = std::string(ChecksFailed) + std::to_string(warnings) +
                                     " warning(s) occurred.\r\rDo you want to continue with the GLR algorithm?";
        if (UserDialogs().MessageDlg(question, mtWarning, mbYesNo) != mrYes)
            throw EAbort();
        Host.MinimiseCheckWindow();
        Host.BringToFront();
    }
}
