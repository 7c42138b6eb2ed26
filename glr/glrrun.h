#pragma once
// The GLR run: what the GLR window's Run button carries out, without the window. The first run on
// a grammar checks it, saves the elementary grammar and derives the subtype and original-type
// flags; every run then performs the chosen phases on the grammar in place inside the one atomic
// action "GLR Algorithm", which the run folds everything into, so the whole run is one undo step.
// A cancel anywhere inside that action takes the whole run back.
//
// The run reaches its window, the integrity check window, the project and the key and column-fix
// editors only through TGLRRunHost; the user through UserDialogs() and the shell through
// ShellServices().
#include <cstdint>
#include <string>
#include <vector>

class TMG;
class TExpCache;
class TMGRules;

// The phases a run performs.
enum TGLRPhase : uint8_t {
    gpChecks = 0,
    gpGrouping = 1,
    gpGroupingStepByStep = 2,
    gpGroupingProposal = 3,
    gpLexicalizing = 4,
    gpLexicalizingProposal = 5,
    gpReducing = 6,
    gpReducingStepByStep = 7,
    gpReducingProposal = 8,
    gpClearPopulation = 9,
    gpDeriveDataTypes = 10,
};

// The GLR window's operation check boxes, in their initial states.
struct TGLRChoices {
    bool Grouping = true;     // cbGrouping
    bool GStepByStep = false; // cbGStepbyStep
    bool Subtypes = true;     // cbSubtypes
    bool GProposal = false;   // cbGProposal
    bool Lexicalizing = true; // cbLexicalizing
    bool LProposal = false;   // cbLProposal
    bool Reducing = true;     // cbReducing
    bool RStepByStep = false; // cbRStepbyStep
    bool RProposal = false;   // cbRProposal

    // Run is offered when some operation or proposal is chosen.
    bool AnyChosen() const { return Grouping || Lexicalizing || Reducing || GProposal || LProposal || RProposal; }
};

// One line of the check results: a rule's heading line with its kind (1 passed, 2 errors, 3
// warnings) or one of its findings (kind -1).
struct TGLRCheckLine {
    std::string Text;
    int Kind;
    bool operator==(const TGLRCheckLine &) const = default;
};

// The check results' kinds.
constexpr int ckLinePassed = 1;
constexpr int ckLineErrors = 2;
constexpr int ckLineWarnings = 3;
constexpr int ckLineFinding = -1;

// What a run needs around it. The defaults serve a run without windows and without a project:
// no check window, the project options' defaults, the elementary grammar saved as files, and no
// key or column-fix editing.
class TGLRRunHost {
public:
    virtual ~TGLRRunHost() = default;

    // The GLR window: its caption, a repaint, in front of the other windows.
    virtual void SetCaption(const std::string &Caption) {}
    virtual void Repaint() {}
    virtual void BringToFront() {}

    // The project options GLRDatatypes and GLRClearPop of the project's root entry.
    virtual bool DeriveDataTypesOption() { return true; }
    virtual bool ClearPopulationOption() { return false; }

    // Before the first run: saves the elementary grammar and the copy that GLR transforms; a
    // cancel raises EAbort. This is the project manager's step; until it takes it over, the
    // default saves the grammar file GrammarFileName and its copy (SaveElementaryGrammar), and
    // GrammarFileName then names the copy. Without a file name the run is cancelled (EAbort).
    virtual void SaveElementaryIG(TMG &MG);

    // The integrity check window.
    virtual bool CheckWindowOpen() { return false; }
    // Re-targets the check window at MG with the scope and comment; opens it when there is none.
    virtual void PrepareCheckWindow(TMG &MG, uint32_t Scope, const std::string &Comment) {}
    // Gives the check window its lines and counts (none and 0, 0: an empty list).
    virtual void ShowCheckResults(const std::vector<TGLRCheckLine> &Lines, int32_t Errors, int32_t Warnings) {}
    virtual void CheckWindowToFront() {}
    virtual void MinimiseCheckWindow() {}

    // After a run that leaves every role lexical: the column-fix editor, then the primary key
    // editor; a cancel in either raises EAbort.
    virtual void EditColumnFixes(TMG &MG, TExpCache *ExpCache) {}
    virtual void EditPrimaryKeys(TMG &MG, TExpCache *ExpCache) {}

    // The grammar's file, as the IG viewer knows it.
    std::string GrammarFileName;
};

// Saves the grammar to FileName, then the copy that GLR works on under the same name with the
// extension ".igg" (once when FileName is that name already), and returns the copy's name. An
// existing copy is replaced only when the user agrees; otherwise EAbort and only the elementary
// grammar was saved. A failed save raises the file's exception and leaves the old file as it was.
std::string SaveElementaryGrammar(TMG &MG, const std::string &FileName);

// The texts of a run.
inline constexpr const char *GLRCaptionIdle = "GLR [Idle]";
inline constexpr const char *GLRCaptionChecking = "GLR [Checking]";
inline constexpr const char *GLRCaptionSaving = "GLR [Saving]";
inline constexpr const char *GLRCaptionRunning = "GLR [Running]";
inline constexpr const char *GLRCancelledText = "GLR algorithm cancelled.";

class TGLRRun {
public:
    // MG and ExpCache are borrowed, as is Host.
    TGLRRun(TMG *AMG, TExpCache *AExpCache, TGLRRunHost &AHost);
    virtual ~TGLRRun() = default;
    TGLRRun(const TGLRRun &) = delete;
    TGLRRun &operator=(const TGLRRun &) = delete;

    // The run with the chosen phases. Refused with EEdLocked while another editor holds the edit
    // lock. A cancel from the checks or the save raises EAbort before anything changed; a cancel
    // inside the run is rolled back and reported ("GLR algorithm cancelled.") and Run returns. Any
    // other error is raised after the lock was released and the update ended; what the run did
    // until then stays as the open levels of "GLR Algorithm".
    void Run();
    // One phase, with a fresh engine; Choices gives the subtype and step-by-step options.
    virtual void RunPhase(TGLRPhase Phase);
    // Phase 0: the integrity rules of the GLR scope over the grammar, whose changes are undone
    // afterwards. Errors cancel the run (EAbort) after an error box; warnings ask, when the check
    // window is open, whether to go on.
    void RunChecks();

    // True from the start of Run to its end: the window cannot close meanwhile.
    bool Running() const { return running_; }

    TMG *MG;
    TExpCache *ExpCache;
    TGLRRunHost &Host;
    TGLRChoices Choices;

private:
    void RunChosenPhases(bool Touched);
    // Runs the rules and shows or asks what their findings need.
    void Evaluate(TMGRules &Rules, const std::vector<TGLRCheckLine> &Lines);
    bool running_ = false;
};
