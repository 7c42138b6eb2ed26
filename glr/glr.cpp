/*
 * Runs grammar operations as single undoable actions, either straight through or with a question
 * before a step. RunOperation and RunStepByStep open an atomic action, suspend the grammar's
 * checks, call the algorithm handed to them and finally merge the levels it opened. AskStep puts a
 * question through a step window, waits on the task manager and turns the answer into a decision
 * for the loop. StartLevel links these parts: merging, rolling back and the limit for Back all
 * refer to it. A cancel is first only noted in Cancelled and becomes EAbort after the window is
 * gone.
 */
#include "glr/glr.h"

#include "engine/services.h"
#include "expressions/expcache.h"
#include "glr/glrsteps.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/valuetexts.h"

namespace {

std::string FormatIntegrity(const std::string &PartOfFT, int32_t RoleNo)
{
    return "The object type / fact type '" + PartOfFT + "' containing role " + RoleNumberToText(RoleNo) +
           " is invalid.";
}

} // namespace

EGLRRecursiveStructure::EGLRRecursiveStructure(int32_t RoleNo)
    : EGLR("Recursive structure detected : Role " + RoleNumberToText(RoleNo))
{
}

EGLRMGIntegrityViolation::EGLRMGIntegrityViolation(const std::string &PartOfFT, int32_t RoleNo)
    : EGLR(FormatIntegrity(PartOfFT, RoleNo))
{
}

TGLR::TGLR(TMG *AMG, TExpCache *AExpCache) : MG(AMG), ExpCache(AExpCache) {}

TGLR::~TGLR()
{
    // Windows go before the task manager, because they were created with a reference to it.
    GroupStepWindow.reset();
    ReduceStepWindow.reset();
    TaskManager.reset();
}

// ---- action log

void TGLR::LogAction(const std::string &Name) { Log.Add("ACTION : " + Name); }

void TGLR::LogEndAction(const std::string &Name, bool Aborted)
{
    Log.Add((Aborted ? "ACTION ABORTED : " : "END ACTION : ") + Name);
}

void TGLR::LogDetail(const std::string &Text) { Log.Add("        - " + Text); }

bool TGLR::Terminating() const { return ShellServices().Terminating(); }

// ---- small operations

void TGLR::ClearProposals() { MG->Roles->ClearAllGroupable(); }

void TGLR::ClearPopulation()
{
    MG->SuspendChecks();
    try {
        MG->SetGLRTouched(true);
        MG->Population->Clear();
    } catch (...) {
        MG->ResumeChecks(true);
        throw;
    }
    MG->ResumeChecks(true);
}

// Used in pairs: (false, true) stores a window's setting in the window and then switches it,
// (true, false) puts the stored setting back. Storing has to come before switching, or the
// switched value would be remembered.
void TGLR::SwitchDirectUpdate(bool Restore, bool Remember)
{
    std::vector<TDirectSyncWindow *> windows = ShellServices().DiagramWindows();
    const bool wanted = !ShellServices().GLRAutoSync();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        TDirectSyncWindow *w = *it;
        if (!w)
            continue;
        if (!Restore) {
            if (Remember)
                w->RememberedDirectUpdate = w->GetDirectUpdate();
            if (w->GetDirectUpdate() != wanted)
                w->SetDirectUpdate(wanted);
        } else if (w->GetDirectUpdate() != w->RememberedDirectUpdate) {
            w->SetDirectUpdate(w->RememberedDirectUpdate);
        }
    }
}

// ---- frames

void TGLR::RunOperation(const std::string &LogName, const std::string &ActionName, const std::string &ProgressText,
                        const std::function<void()> &Algorithm)
{
    LogAction(LogName);
    ShellServices().StartProgress(0, 100, 0, ProgressText);
    StartLevel = -1; // nothing to merge until the action is open
    // An exception also passes through FinishOperation, so the changes made before it are merged
    // and kept, not rolled back, and the caller still receives it.
    try {
        StartLevel = MG->BeginAtomicAction(ActionName);
        MG->SuspendChecks();
        MG->SetGLRTouched(true);
        Algorithm();
    } catch (...) {
        FinishOperation(LogName);
        throw;
    }
    FinishOperation(LogName);
}

void TGLR::FinishOperation(const std::string &LogName)
{
    // Every step runs, whatever the one before it did.
    try {
        MG->MergeAtomicActions(StartLevel);
    } catch (...) {
        ShellServices().EndProgress();
        MG->ResumeChecks(true);
        LogEndAction(LogName, false);
        throw;
    }
    ShellServices().EndProgress();
    MG->ResumeChecks(true);
    LogEndAction(LogName, false);
}

std::unique_ptr<TGLRStepWindow> &TGLR::StepWindowOf(TStepKind Kind)
{
    return Kind == skGrouping ? GroupStepWindow : ReduceStepWindow;
}

void TGLR::RunStepByStep(TStepKind Kind, const std::string &LogName, const std::string &ActionName,
                         const std::string &ProgressText, const std::function<bool()> &HasCandidates,
                         const std::function<void()> &Loop)
{
    LogAction(LogName);
    StartLevel = MG->BeginAtomicAction(ActionName);
    MG->SuspendChecks();
    Cancelled = 0;
    try {
        MG->SetGLRTouched(true);
        if (Kind == skGrouping)
            StepMode = 1;
        else
            StepReduce = 1;
        // Without candidates no window or progress display appears, but the action opened above is
        // still closed by EndStepByStep.
        if (HasCandidates() && !Terminating()) {
            SwitchDirectUpdate(false, true);
            // Runs on success and on failure, before EndStepByStep merges or rolls back. The
            // window is released ahead of the task manager it refers to.
            auto cleanUp = [&] {
                StepWindowOf(Kind).reset();
                TaskManager.reset();
                ShellServices().EndProgress();
                SwitchDirectUpdate(true, false);
            };
            try {
                TaskManager = std::make_unique<TTaskManager>();
                if (TStepWindowFactory make = StepWindowFactory())
                    StepWindowOf(Kind) = make(Kind, *MG, ExpCache, *TaskManager);
                ShellServices().StartProgress(0, 100, 0, ProgressText);
                Loop();
            } catch (...) {
                cleanUp();
                throw;
            }
            cleanUp();
        }
    } catch (...) {
        EndStepByStep(LogName, true);
        throw;
    }
    // Stays outside the try block: after a cancel this call throws EAbort, and catching that above
    // would end the operation a second time.
    EndStepByStep(LogName, false);
}

void TGLR::EndStepByStep(const std::string &LogName, bool Failed)
{
    MG->ResumeChecks(true);
    if (Failed) {
        // An error other than Cancel keeps what was done, as the transforming frame does.
        MG->MergeAtomicActions(StartLevel);
        LogEndAction(LogName, false);
        return;
    }
    // Reached when the loop returned normally after AskStep had set the flag. All levels from
    // StartLevel on are undone, including Yes answers already carried out.
    if (Cancelled) {
        MG->RollBackTo(StartLevel);
        LogEndAction(LogName, true);
        throw EAbort();
    }
    MG->MergeAtomicActions(StartLevel);
    LogEndAction(LogName, false);
}

// Without a window the last answer is returned at once. That is how YesToAll and NoToAll work:
// they drop the window below, and later roles get the stored answer.
TStepAnswer TGLR::AskGroupRole(int32_t RoleNo)
{
    if (!GroupStepWindow)
        return TStepAnswer(LastGroupAnswer);
    GroupStepWindow->AskRole(RoleNo);
    // The grammar's pending changes are announced while the question is open.
    const bool inUpdate = MG->UpdateCount > 0;
    // Closes one update level for the duration of the question and reopens it afterwards, so the
    // caller finds its update nesting unchanged.
    if (inUpdate)
        MG->EndUpdate();
    GroupStepWindow->ShowQuestion();
    TaskManager->WaitForTask(skGrouping);
    if (inUpdate)
        MG->BeginUpdate();
    const uint8_t answer = GroupStepWindow->Answer();
    LastGroupAnswer = answer;
    if (answer == saYesToAll || answer == saNoToAll || answer == saCancel)
        GroupStepWindow.reset();
    return TStepAnswer(answer);
}

// Same course as AskGroupRole, but with its own window and stored answer, so an answer for all
// groupings does not carry over to reducing.
TStepAnswer TGLR::AskReduceFactType(const std::string &Name)
{
    if (!ReduceStepWindow)
        return TStepAnswer(LastReduceAnswer);
    ReduceStepWindow->AskFactType(Name.substr(0, 60));
    // The grammar's pending changes are announced while the question is open.
    const bool inUpdate = MG->UpdateCount > 0;
    if (inUpdate)
        MG->EndUpdate();
    ReduceStepWindow->ShowQuestion();
    TaskManager->WaitForTask(skReducing);
    if (inUpdate)
        MG->BeginUpdate();
    const uint8_t answer = ReduceStepWindow->Answer();
    LastReduceAnswer = answer;
    if (answer == saYesToAll || answer == saNoToAll || answer == saCancel)
        ReduceStepWindow.reset();
    return TStepAnswer(answer);
}

TStepDecision TGLR::AskStep(TStepKind Kind, int32_t RoleNo, const std::string &Name,
                            const std::string &StepActionName)
{
    const TStepAnswer answer = Kind == skGrouping ? AskGroupRole(RoleNo) : AskReduceFactType(Name);
    switch (answer) {
    case saCancel:
        Cancelled = 1;
        return sdStop;
    case saBack:
        // No step has been answered yet, so there is nothing to undo and Back counts as Cancel.
        if (MG->Level == StartLevel) {
            Cancelled = 1;
            return sdStop;
        }
        MG->Undo();
        return sdRestart;
    case saYes:
    case saYesToAll:
    case saNo:
    case saNoToAll:
        // A No opens a level too, although nothing is performed. Back can then undo exactly one
        // answer, whichever it was.
        MG->BeginAtomicAction(StepActionName);
        MG->SetGLRTouched(true);
        return answer == saYes || answer == saYesToAll ? sdPerform : sdDecline;
    default:
        return sdNoAnswer;
    }
}

// ---- task manager and step windows

namespace {
TStepWindowFactory CurrentStepWindowFactory = nullptr;
}

void SetStepWindowFactory(TStepWindowFactory Factory) { CurrentStepWindowFactory = Factory; }
TStepWindowFactory StepWindowFactory() { return CurrentStepWindowFactory; }

void TTaskManager::WaitForTask(uint16_t TaskID)
{
    tasks_.push_back({TaskID, 0});
    bool done = false;
    do {
        done = tasks_.back().Done || ShellServices().Terminating();
        if (done)
            ShellServices().ProcessMessages();
        else
            ShellServices().WaitMessage();
    } while (!done);
    tasks_.pop_back();
}

// Only the innermost open task can be signalled. A signal for another ID, or with no task open, is
// dropped and not kept for a later wait.
void TTaskManager::SignalTask(uint16_t TaskID)
{
    if (!tasks_.empty() && tasks_.back().TaskID == TaskID)
        tasks_.back().Done = 1;
}
