#pragma once
// The GLR engine: works in place on one grammar and turns it, operation by operation, into a
// grammar whose roles are all played by label types. One engine serves one operation: create it,
// call one entry point, free it. Every operation runs in its own named atomic action with record
// checks suspended, sets the grammar's GLR mark and writes its action log.
//
// The engine reaches the main window (progress, terminated flag, diagram windows) only through
// ShellServices() and the user only through UserDialogs() and the step windows of glr/glrsteps.h.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/stringlist.h"

class TMG;
class TExpCache;
class TIntOFType;
class TIntRole;
class TTaskManager;
class TGLRStepWindow;

// ---- exceptions

class EGLR : public Exception {
public:
    using Exception::Exception;
};

// "Recursive structure detected : Role " + the role number text.
class EGLRRecursiveStructure : public EGLR {
public:
    explicit EGLRRecursiveStructure(int32_t RoleNo);
};

// "The object type / fact type '%s' containing role %s is invalid."
class EGLRMGIntegrityViolation : public EGLR {
public:
    EGLRMGIntegrityViolation(const std::string &PartOfFT, int32_t RoleNo);
};

// Answers of a step window.
enum TStepAnswer : uint8_t {
    saNone = 0, // the wait ended without an answer (the application is terminating)
    saYes = 1,
    saNo = 2,
    saBack = 3,
    saYesToAll = 4,
    saNoToAll = 5,
    saCancel = 6,
};

// What a step-by-step loop does after a question.
enum TStepDecision : uint8_t {
    sdPerform,  // Yes: the step is performed (its own atomic action is open)
    sdDecline,  // No: the step is declined (its own atomic action is open)
    sdRestart,  // Back: the last answer was undone; scan again from the first candidate
    sdStop,     // Cancel, or Back before the first answer: Cancelled is set
    sdNoAnswer, // the wait ended without an answer
};

// Kinds of step-by-step run; also the task ids of their waits.
enum TStepKind : uint16_t { skGrouping = 1, skReducing = 2 };

class TGLR {
public:
    // Keeps both references (neither is freed) and creates the empty log.
    TGLR(TMG *AMG, TExpCache *AExpCache);
    ~TGLR();
    TGLR(const TGLR &) = delete;
    TGLR &operator=(const TGLR &) = delete;

    TMG *MG;
    TExpCache *ExpCache;
    std::unique_ptr<TTaskManager> TaskManager;
    TStringList Log;
    std::unique_ptr<TGLRStepWindow> GroupStepWindow;
    uint8_t StepMode = 0;
    uint8_t LastGroupAnswer = 0;
    std::unique_ptr<TGLRStepWindow> ReduceStepWindow;
    uint8_t StepReduce = 0;
    uint8_t LastReduceAnswer = 0;
    uint8_t Cancelled = 0;
    int16_t StartLevel = 0;

    // ---- action log
    void LogAction(const std::string &Name);
    void LogEndAction(const std::string &Name, bool Aborted);
    void LogDetail(const std::string &Text);

    // ---- small operations
    // Groupable? := 0 on every role where it is not 0.
    void ClearProposals();
    // Empties the population (every cell logged for undo) with checks suspended and the GLR mark
    // set; opens no action of its own.
    void ClearPopulation();
    // Restore false: each diagram window (last to first) remembers its state when Remember, then
    // gets direct update on unless GLRAutoSync is set. Restore true: the remembered state returns.
    void SwitchDirectUpdate(bool Restore, bool Remember);

    // ---- frames
    // The frame of a transforming operation: start line, progress with ProgressText, the atomic
    // action ActionName (its level into StartLevel), checks suspended, the GLR mark, Algorithm;
    // always afterwards, also when Algorithm raises: nested levels merged into StartLevel, progress
    // ended, checks resumed without validation and the end line written.
    void RunOperation(const std::string &LogName, const std::string &ActionName, const std::string &ProgressText,
                      const std::function<void()> &Algorithm);
    // The last steps of a transforming operation, for operations whose first steps come in
    // another order.
    void FinishOperation(const std::string &LogName);

    // The frame of a step-by-step operation of Kind: start line, the atomic action ActionName
    // (StartLevel), checks suspended, the GLR mark, Cancelled := 0 and the step flag := 1. When
    // HasCandidates answers false or the application is terminating, it ends normally at once;
    // otherwise the diagrams are switched, the task manager and the step window created, progress
    // started and Loop runs, asking through AskStep. Always afterwards: the window and the task
    // manager freed, progress ended, the diagrams restored, checks resumed; when Cancelled the
    // operation is rolled back to StartLevel inclusive, "ACTION ABORTED : " written and EAbort
    // raised, else the levels are merged into StartLevel and the end line written.
    void RunStepByStep(TStepKind Kind, const std::string &LogName, const std::string &ActionName,
                       const std::string &ProgressText, const std::function<bool()> &HasCandidates,
                       const std::function<void()> &Loop);
    // The end of a step-by-step run: checks resumed; after a failure (Failed, the caller rethrows)
    // what was done is kept; else a cancelled run is rolled back to StartLevel and EAbort raised,
    // and a finished one merged into StartLevel; the log's end line written either way.
    void EndStepByStep(const std::string &LogName, bool Failed);
    // Asks the step window of Kind about Subject (a role number text or a type name) and handles
    // the answer: Yes and No open the per-answer atomic action StepActionName and set the GLR mark
    // again; Back undoes the last answer (sdRestart), or cancels when nothing was answered yet;
    // Cancel sets Cancelled.
    TStepDecision AskStep(TStepKind Kind, int32_t RoleNo, const std::string &Name, const std::string &StepActionName);
    TStepAnswer AskGroupRole(int32_t RoleNo);
    TStepAnswer AskReduceFactType(const std::string &Name);

    // True once the application is terminating: every loop stops early.
    bool Terminating() const;

    // ---- rewrite steps shared by grouping, lexicalising and reducing
    void DeleteExpressionType(uint16_t Code);
    void DeleteExpressionsOf(const std::string &Name);
    bool OTEUnused(uint16_t Code);
    bool ExpressionHasRole(uint16_t Code, int32_t Role);
    // Idents nil: grouping (placeholders keep their numbers); else lexicalising, where the
    // placeholder of the identifying role at position m becomes NewRoles[m] when given, else
    // Role's sibling with minor number m + 1.
    void SubstituteRole(const std::vector<TIntRole *> *Idents, uint16_t Code, int32_t Role,
                        const std::vector<int32_t> *NewRoles = nullptr);
    void MarkPrimaryUCOfOTE(uint16_t Code);
    void DeleteTCOfRole(int32_t Role);
    void DeleteRedundantSCs();
    void ConvertMultiRoleTCs();
    void ConvertMultiRoleTCsOf(TIntOFType &OFType);
    void TCToSC(uint16_t TCNo);
    void RemoveUnusedTypes();
    void RemoveFactType(TIntOFType &OFType);
    // Keeps the subset information that went through OFType before it is removed.
    void ComposeSubsetConstraints(TIntOFType &OFType);

    // ---- reducing
    void ReducingProposal();
    void Reducing();
    void ReducingStepByStep();
    // Reduces one type inside the caller's atomic action, with checks suspended by the caller.
    void ReduceFactType(TIntOFType &OFType);
    bool IsEqualityCovered(TIntOFType &OFType);
    bool PlaysMandatoryRole(TIntOFType &OFType);
    bool AnyToBeReduced();

    // ---- grouping
    void GroupingProposal();
    void Grouping(bool WithSubtypes);
    void GroupingStepByStep(bool WithSubtypes);
    // One pass over the object/fact types; true when it grouped or declined a role.
    bool GroupRole(bool InSubtypes);
    void GroupOneRole(TIntRole &Role);
    void RewriteSCsForGrouping(TIntRole &Role);
    void MergeSubtypeRoles(TIntRole &Role);
    void DissolveSubtypeExpressions(TIntRole &Role);
    void InlineOTE(uint16_t Code);
    void MoveExpressionsToPlayer(TIntRole &Role);
    void MergeGroupedPopulation(TIntRole &Role);
    void MergeSubtypePopulation(TIntRole &Role);
    // Role has left the table already: only its fact type and player are read.
    void MoveSiblingRoles(const TIntRole &Role);
    void RedirectPlayers(const TIntRole &Role);
    void ResolvePlayerOTEs(const std::string &Player);
    void MergeSubtypeRolesPass();

    // ---- lexicalising
    void LexicalizingProposal();
    void Lexicalizing();
    void LexicalizeAll();
    // Raises EGLRRecursiveStructure for a role that identifies itself or is being lexicalised
    // already, and EGLR for a role without identifying roles (it could never be lexicalised).
    void LexicalizeRoleRecursive(TIntRole &Role, bool Deep);
    // Raises EGLR when none of the 255 role numbers for a new role is free.
    void LexicalizeRole(TIntRole &Role, const std::vector<TIntRole *> &Idents);
    void RewriteSCsForLexicalizing(TIntRole &Role, TIntRole &NewRole, TIntRole &Ident);
    void AddGeneratedEC(uint16_t SCNo, uint16_t SCNo2, TIntRole &NewRole, TIntRole &Ident);
    void AddGeneratedSC(uint16_t SCNo, TIntRole &NewRole, TIntRole &Ident);
    void TransferPopulation(TIntRole &Role, TIntRole &Ident, TIntRole &NewRole);
    void LiftUCs(TIntRole &Role, const std::vector<TIntRole *> &A, const std::vector<TIntRole *> &B);
    // NewRoles: the numbers the new roles got (nil: the sibling numbers).
    void ExpandRoleInExpressions(const std::vector<TIntRole *> &Idents, TIntRole &Role,
                                 const std::vector<int32_t> *NewRoles = nullptr);
    void DemoteNominalized();
    void ResolveAllOTEs();
    void DeleteNonIntraUCs();
    // Without a sentence renderer only the tuples are renumbered.
    void CorrectPopulationAfterLexicalizing();
    void DropGeneratedSCs();
    void ClearSubtypeFlags();

private:
    // Position of the gauge during lexicalising.
    int32_t progress_ = 0;
    void StepProgress(int32_t By);
    // The two loops and the clean-up passes of grouping.
    void GroupingLoops(bool WithSubtypes);
    // The TC conversion scan; Consider tells which TC numbers take part.
    void ConvertTCs(const std::function<bool(uint16_t)> &Consider);
    std::unique_ptr<TGLRStepWindow> &StepWindowOf(TStepKind Kind);
};

// The comments of the subset and equality constraints that lexicalising generates.
inline constexpr const char *GeneratedSCComment = "During lexicalizing generated SC";
inline constexpr const char *GeneratedECComment = "During lexicalizing generated EC";
