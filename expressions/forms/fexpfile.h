#pragma once
// "Expression File": one expression file of the project as a list. The user tags expressions, edits
// the whole file as text, starts a file from a template, prints it, and feeds the selected
// expressions one after the other to the classify/qualify window (an automatic run). That window
// reports each outcome back through ExpFileNotify: stored expressions are tagged and the run moves
// on to the next selected one.
#include <QPixmap>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>

#include "ui/fchild.h"

class QLabel;
class QMenu;
class QAction;
class QPushButton;
class TExpCache;
class TExpFile;
class TExpInfo;
class TFExpIf;
class TMG;
class TMultiScrollListBox;

// How the run reaches the classify/qualify window. The default drives the program's TFExpIf; tests
// script the outcomes.
class TExpIfDriver {
public:
    virtual ~TExpIfDriver() = default;
    // A classify/qualify window exists.
    virtual bool Exists() = 0;
    // It exists and the expression file window opened it.
    virtual bool Owned() = 0;
    // Creates the window when there is none (owned by the expression file window) and starts it on
    // Entry.
    virtual void Start(const TExpInfo &Entry, bool Automatic) = 0;
    // Closes an owned window.
    virtual void CloseOwned() = 0;
};

// wParam codes of the classify/qualify window's notices.
constexpr int efnBusy = 8;      // it started on an expression from elsewhere (sent)
constexpr int efnCancelled = 9; // the current expression was cancelled (posted)
constexpr int efnStored = 10;   // the current expression was stored (posted)

// The classify/qualify window's notice: code 8 reaches the window at once, 9 and 10 once control is
// back in the event loop. Nothing when no expression file window exists.
void ExpFileNotify(int Code);

class TExpressionFileDialog : public TFFileMDIChild {
    Q_OBJECT
public:
    // Borrows IG (nil: none) and ExpCache. Use TFBasic::Create.
    TExpressionFileDialog(QWidget *AOwner, TMG *AIG, TExpCache *AExpCache);
    ~TExpressionFileDialog() override;

    void NewFile(TProjectNode *Entry);
    // Refused (with a message) while a run is active: the run holds entries of the current file.
    void LoadFromNode(TProjectNode *Entry) override;
    void SaveToFile(const std::string &FileName) override;
    void NewDocument() override;
    bool CanClose() override;
    void Print() override;

    void SetIG(TMG *AIG);
    void EditAsText();
    void StartRun();
    void RunNext();
    void WMExpFileNotify(int Code);
    void UpdateState();
    void ExecuteSelection();
    void TagSelected();
    void UntagSelected();

    // Replaces the classify/qualify driver (tests); nil restores the program's.
    void SetExpIfDriver(std::unique_ptr<TExpIfDriver> Driver);

    TExpFile &ExpFile() const { return *expFile_; }
    bool Running() const { return State == 2; }

    TMG *IG = nullptr;
    TExpCache *ExpCache = nullptr;
    int16_t TextOffset = 0;
    int16_t RunIndex = -1;
    uint8_t State = 0; // 0 idle, 1 the classify/qualify window is busy elsewhere, 2 running
    QPixmap BmpActive, BmpCheck;
    int16_t RunCount = 0;
    int16_t RunDone = 0;
    int16_t RunCursor = -1;
    int HelpContext = 2216;

    QLabel *pnlTop;
    TMultiScrollListBox *lbExpressions;
    QPushButton *btnToggleTag;
    QPushButton *btnSelect;
    QPushButton *btnClose;
    QMenu *pmExpFile;
    QAction *miSelectExp, *miSeparator1, *miTagExp, *miTagAllExps, *miUntagAllExps, *N1, *miTextEdit;

protected:
    void FormCreate() override;

private:
    void lbExpressionsListboxClick();
    void lbExpressionsListboxMouseDown(QMouseEvent *E);
    void lbExpressionsDrawItem(QPainter &P, const QRect &R, int Index, bool Selected);
    void btnCloseClick();
    void miTagAllExpsClick();
    void miUntagAllExpsClick();
    void miTextEditClick();
    void AfterTagChange();

    void FillList();
    void SelectFirstLine();
    void RefreshMark(int Index);
    int NextCandidate(int After) const;
    int SelectedExpressionCount() const;
    bool IsSelected(int Index) const;
    int FocusedLine() const;
    TExpInfo *EntryAt(int Index) const;
    std::string EntryFileName() const;
    bool EntryIsDos() const;
    void InitState();
    void CloseOwnedExpIf();
    void ReleaseLock();

    std::unique_ptr<TExpFile> expFile_;
    std::unique_ptr<TExpIfDriver> driver_;
    uint32_t lockToken_ = 0;
    bool untagHandler_ = false;
};

// The one expression file window; nil while there is none.
extern TExpressionFileDialog *ExpressionFileDialog;
