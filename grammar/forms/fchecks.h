#pragma once
// The integrity check window: runs the grammar's rule set over the active grammar inside an atomic
// action and shows one heading line per rule with a status bitmap, the rule's findings indented
// below it, and the numbers of errors and warnings. It refuses to run on a grammar that GLR has
// touched or while another editor holds the edit lock; when the population rule corrected the
// population the user keeps the corrections (one undo level "IG Corrections") or discards them.
// There is at most one such window: FChecks holds it.
#include <QPixmap>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/object.h"
#include "ui/fchild.h"

class QFrame;
class QLabel;
class QListWidget;
class QPainter;
class QPushButton;
class TExpCache;
class TMG;
class TMGRules;
class TRule;
class TStringList;

// Kinds of a heading line: the bitmap it shows.
constexpr uint8_t ckActive = 0;      // rule running: "BMP_ACTIVE"
constexpr uint8_t ckOK = 1;          // rule passed: "BMP_OK"
constexpr uint8_t ckCancel = 2;      // errors, or cancelled: "BMP_CANCEL"
constexpr uint8_t ckExclamation = 3; // warnings, or a refusal: "BMP_EXCLAMATION"

// Marks a heading line of the result list; finding lines carry no object.
class TCheckObject : public TObject {
public:
    explicit TCheckObject(uint8_t AKind = ckActive) : Kind(AKind) {}
    uint8_t Kind;
};

class TFChecks : public TFMDIChild {
    Q_OBJECT
public:
    // Make it with TFBasic::Create<TFChecks>(...). IG and ExpCache are borrowed. Sets FChecks.
    TFChecks(QWidget *AOwner, TMG *AIG, TExpCache *AExpCache, uint32_t AScope, const std::string &Comment);
    // Clears FChecks; frees the pending findings, the line objects and the bitmaps.
    ~TFChecks() override;

    // One check run; returns at once while a run is active. A refusal (GLR touched, edit lock held)
    // shows its warning line and ends with EAbort. A rule's exception ends the run, which is then
    // undone, and is raised again after the closing steps.
    void Run();
    // Re-targets the window at another grammar, scope and comment; the sentence cache is kept.
    // Nothing while a run is active.
    void Prepare(TMG *AIG, uint32_t AScope, const std::string &Comment);
    // Replaces the lines by those of Lines (nil: none), taking over their objects, and shows the
    // counts. Lines keeps its strings; its objects now belong to the window.
    void ShowResults(TStringList *Lines, int16_t Errors, int16_t Warnings);
    // While a run is active only cancels it; otherwise closes and frees the window.
    void Close() override;

    void btnRunClick();
    void btnCancelClick();
    void btnCloseClick();

    // The rule set's handlers.
    void RuleStart(TRule *Sender, const std::string &Description);
    void RuleMessage(TRule *Sender, const std::string &Text);
    void RuleProgress(TRule *Sender);
    // Gives the current heading line its final kind and puts the pending findings below it.
    void FinishRuleLine();

    // The result list's lines.
    int LineCount() const;
    std::string LineText(int Index) const;
    TObject *LineObject(int Index) const;
    // The kind of a heading line, -1 for a line without TCheckObject.
    int LineKind(int Index) const;

    // Draws one line of the result list.
    void lbResultDrawItem(QPainter &Canvas, int Index, const QRect &Rect, bool Selected);
    // Draws the error and warning bitmaps beside their labels.
    void PaintCountIcons(QPainter &Canvas);

    QFrame *pnlButtons;
    QLabel *lblErrors1;
    QLabel *lblErrors;
    QLabel *lblWarnings1;
    QLabel *lblWarnings;
    QFrame *pnlButtonsRight;
    QPushButton *btnRun;
    QPushButton *btnCancel;
    QPushButton *btnClose;
    QFrame *pnlMain;
    QLabel *pnlComment;
    QListWidget *lbResult;

    std::unique_ptr<TMGRules> Rules; // nil when no run is active
    TMG *IG;                         // borrowed
    TExpCache *ExpCache;             // borrowed
    int32_t WorkTotal = 0;
    int32_t WorkDone = 0;
    int16_t RuleLine = -1;
    std::unique_ptr<TStringList> PendingMessages;
    QPixmap BmpCancel;
    QPixmap BmpExclamation;
    QPixmap BmpOK;
    QPixmap BmpActive;
    TRule *CurrentRule = nullptr;
    bool CorrectionsAccepted = false;
    uint32_t Scope;
    QWidget *PaintBox;

protected:
    void FormCreate() override;
    bool eventFilter(QObject *Watched, QEvent *E) override;

private:
    int AddLine(const std::string &Text, TObject *Object);
    void ClearLines();
    void SelectLastLine();
    void ShowCounts(int32_t Errors, int32_t Warnings);
    void SetComment(const std::string &Comment);
    [[noreturn]] void Refuse(const std::string &Line);
    void LayoutButtons();
    // Asks whether to keep the population corrections; true to keep them.
    bool AskForCorrections();

    std::vector<std::unique_ptr<TObject>> lineObjects_; // one per line of lbResult
};

// The one integrity check window, nil while there is none.
extern TFChecks *FChecks;
