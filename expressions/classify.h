#pragma once
// Classify/qualify of one example sentence: the step machine of the classify/qualify window and the
// steps that change the work tree (table "Open Expression Table") and write object types, fact
// types, label types, roles, expression types with their parts, substitution rules, role
// optionality and the example's population into the grammar.
//
// The window owns a TClassifyQualify, copies what the user typed or selected into its input
// fields before each button's step, and shows the page that each step asks for through the port.
// Records of the grammar are never kept across an undo: the current part is held by its record
// number and looked up again.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "expressions/expmatch.h"

class TExpCache;
class TExpInfo;
class TIntOFType;
class TIntOpenExpPart;
class TIntPopulationPart;
class TMG;
class TMRecord;
class TOpenExpPart;

// ---- Options --------------------------------------------------------------------------------------

// The classify/qualify options of the open project and the environment option QEAutoSync. The
// project manager is not part of this program yet: the defaults are those of a new project
// (preserve capital off, automatic role assignment on, confirm expressions on, confirm label
// types off), direct synchronisation stays on during qualification and spaces show as dots.
class TQEOptions {
public:
    virtual ~TQEOptions() = default;
    virtual bool QEPreserveCapital() const { return false; }
    virtual bool QEAutoRoleAssign() const { return true; }
    virtual bool QEConfirmExps() const { return true; }
    virtual bool QEConfirmLabels() const { return false; }
    virtual bool QEAutoSync() const { return false; }
    // The environment option: expression boxes show spaces as dots (default on).
    virtual bool QESpacesAsDots() const { return true; }
};
TQEOptions &QEOptions();
// nullptr restores the defaults; the caller keeps ownership.
void SetQEOptions(TQEOptions *Options);

// Switches the direct update of every open diagram designer, last window first. Restore puts back
// the state remembered in each designer; otherwise Save first remembers the current state, and the
// direct update becomes the opposite of QEAutoSync.
void SwitchDirectUpdate(bool Restore, bool Save);

// ---- Population -----------------------------------------------------------------------------------

// Adds one tuple of ExpCode's object/fact type made of Cells ("Role", "Ref Tuple No." and "Label";
// "Tuple No." is filled in; the table receives copies), unless an equal tuple exists: its number is
// the result then. -1, with nothing inserted, when the expression type or its object/fact type is
// missing.
int32_t AddPopulationTuple(TMG &MG, uint16_t ExpCode, const std::vector<const TIntPopulationPart *> &Cells);

// ---- Text helpers ---------------------------------------------------------------------------------

constexpr char PlaceholderChar = '\xFE';
bool HasPlaceholder(const std::string &Text);
int CountPlaceholders(const std::string &Text);
// Before: the placeholders left of position Pos (1-based); Total: all of them.
void CountPlaceholders(const std::string &Text, int Pos, int &Before, int &Total);
// Pascal's Copy: Count characters from Index (1-based), clamped to the string.
std::string PCopy(const std::string &S, int Index, int Count);

// ---- The steps ------------------------------------------------------------------------------------

// Step codes (the window's Step field).
enum TExpIfStep : uint8_t {
    stNewExpression = 0,
    stShowNewExpression = 1,
    stQualifyNewExpression = 2,
    stStepDispatch = 3,
    stFinishPastedPart = 4,
    stMatchAtLabelTypeLevel = 5,
    stAcceptLabelTypeMatch = 6,
    stRejectLabelTypeMatch = 7,
    stMatchAtObjectTypeLevel = 8,
    stAcceptObjectTypeMatch = 9,
    stRejectObjectTypeMatch = 10,
    stStartMatcher = 11,
    stMatcherStep = 12,
    stShowMultipleMatches = 13,
    stAcceptBlock = 14,
    stNextBlock = 15,
    stClassifyPart = 16,
    stQualifyReady = 17,
    stQualifyPart = 18,
    stStoreExpression = 19,
    stConfirmExpression = 20,
    stUndoStep = 21,
    stEndExpression = 23,
    stStartExpression = 24,
};

// A sentence dropped in from the IG viewer: a placeholder of the new expression.
struct TPastedSentence {
    std::string Text;
    uint16_t Code = 0xFFFF;
    uint16_t TupleNo = 0xFFFF;
};

// What the Match Role dialog is shown.
struct TMatchRoleRequest {
    std::string ExpressionText; // the part's text, the child's full text between two bytes 255
    uint16_t ExpCode = 0xFFFF;
    std::string FactTypeName;
    std::vector<int32_t> Candidates; // never empty
};

// Pages the steps ask for.
enum TExpIfPage : uint8_t {
    pgAuto = 0,
    pgNewExpression,
    pgMatch,
    pgMultipleMatches,
    pgClassify,
    pgConfirm,
};

// What the window does for the steps. The defaults do nothing: a headless run.
class TExpIfPort {
public:
    virtual ~TExpIfPort() = default;
    // A page is to be shown; the window reads the comments, the match list, the current part and
    // the button states from the steps.
    virtual void ShowPage(TExpIfPage Page) {}
    // The work tree changed (records inserted, posted, deleted): part boxes are to be rebuilt.
    virtual void TreeChanged() {}
    // The Match Role dialog: True with Role set on OK, False for a new role.
    virtual bool MatchRole(const TMatchRoleRequest &Request, int32_t &Role) { return false; }
    virtual void Beep() {}
    // The expression file window's notice, when that window exists: 8 when a new expression starts
    // (not sent when it owns this window), 9 cancelled, 10 stored.
    virtual void FileNotify(int Code) {}
    // The expression has ended; unless the expression file window owns the window, it closes.
    virtual void Ended() {}
};

class TClassifyQualify {
public:
    TClassifyQualify(TMG &AMG, TExpCache &AExpCache, TExpIfPort *APort = nullptr);
    ~TClassifyQualify();
    TClassifyQualify(const TClassifyQualify &) = delete;
    TClassifyQualify &operator=(const TClassifyQualify &) = delete;

    TMG &MG;
    TExpCache &ExpCache;
    TExpIfPort *Port; // borrowed; nil: headless

    // ---- state (the window's fields)
    uint8_t Step = stStartExpression;
    bool FactTypeLevel = true;
    bool TryOTL = false;
    bool Automatic = false;
    const TExpInfo *Entry = nullptr; // borrowed
    int16_t NewExpLevel = 0;
    uint16_t CurrentNo = 0xFFFF; // record number of the current part; 0xFFFF for none
    std::unique_ptr<TExpressionMatcher> Matcher;
    int ActivePart = -1;
    std::string OTFTName;
    bool PresCapital = false;
    bool PresDot = false;
    bool Aborted = false;
    bool RecursionConfirmed = false;
    // Set by the expression file window that owns the window: it keeps the edit lock itself.
    bool OwnedByFileWindow = false;

    // ---- inputs the window copies in before a step
    std::string OFTypeText;                // the object/fact type name box
    std::string NewExpText;                // the new expression's text (placeholders included)
    std::vector<TPastedSentence> Pasted;   // one per placeholder of NewExpText
    bool CheckPresCapital = false;         // "Preserve capital"
    bool CheckPresDot = false;             // "Preserve dot"
    int SelStart = 0, SelEnd = 0;          // selection in the current part's text, 1-based inclusive; 0 none
    int MatchIndex = -1;                   // the selected line of the match list

    // ---- outputs for the pages
    std::string UpperComment, LowerComment;
    TMatchList MatchList;
    int Preselect = -1;
    bool ShowTryOTL = false, ShowNoMatch = false;
    bool ReadyEnabled = false;
    std::string SAQText;       // the expression type shown on the multiple-matches page
    std::string SAQPlayer;     // the player of the role being matched
    int HelpContext = 2301;
    bool UndoVisible = false;
    // The block to select in the current part's text on the multiple-matches page (1-based, End
    // excluded).
    int BlockSelStart = 0, BlockSelEnd = 0;

    TOpenExpPart *Current() const;
    TOpenExpPart *Root() const;
    TOpenExpPart *Part(uint16_t RecordNo) const;
    TOpenExpPart *Child(uint16_t ParentNo, uint16_t VariableNo) const;

    // ---- the step machine
    void StartExpression(const TExpInfo *AEntry, bool AAutomatic);
    void NewExpression(const TExpInfo *AEntry, bool AAutomatic);
    void ShowNewExpression();
    void QualifyNewExpression();
    void StepDispatch();
    void MatchAtLabelTypeLevel();
    void AcceptLabelTypeMatch();
    void RejectLabelTypeMatch();
    void MatchAtObjectTypeLevel();
    void AcceptObjectTypeMatch();
    void RejectObjectTypeMatch();
    void StartMatcher();
    void MatcherStep();
    void ShowMultipleMatches();
    void AcceptBlock();
    void NextBlock();
    void ClassifyPart();
    void QualifyReady();
    void QualifyPart();
    void ConfirmExpression();
    void StoreExpression();
    void Abort();
    void EndExpression();
    void UndoStep(bool ResetCurrent);
    // The Undo button: on the multiple-matches page the accepted match goes too.
    void UndoButton();
    // "Match" on the match page.
    void MatchButton();

    // ---- work-tree and grammar steps
    TIntOFType *FindOrCreateOFType();
    TOpenExpPart *NextOpenPart();
    void SetStartOfExp(TOpenExpPart &APart);
    void FinishPastedPart();
    void ExpandOneLevel(uint16_t PartNo, uint16_t Code);
    void ExpandMatchedTree(uint16_t PartNo, uint16_t Code, const std::vector<uint16_t> &CodeList);
    void CollapseChildren(uint16_t PartNo);
    void CutBlock(uint16_t VariableNo);
    void QualifySelection(uint16_t PartNo);
    void AssignRoles(uint16_t PartNo);
    std::string MatchRoleText(const TOpenExpPart &APart, const TOpenExpPart &AChild) const;
    int32_t NewRoleNumber() const;
    void WriteExpression(uint16_t PartNo, bool MarkUnusedRolesOptional, bool &Generalized);
    int32_t AddExampleTuple(uint16_t RecordNo);
    // After AddExampleTuple: subtype flags and nominalisation of the parts' object/fact types.
    void StorePass();

private:
    void Flush();
    void Show(TExpIfPage Page);
    void TreeChanged();
    void AdjustToNominalized(TOpenExpPart &APart);
    void ExpandMatchedPart(uint16_t PartNo, uint16_t Code, const std::vector<uint16_t> &CodeList, size_t &Pos);
    void FillSAQ();
    void SelectCurrentBlock();
    bool AskGeneralized();
    bool IsSelfOrAncestor(const std::string &Name) const;
    void ResetMatchList();
    bool lockTaken_ = false;
};
