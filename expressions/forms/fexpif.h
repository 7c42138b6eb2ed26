#pragma once
// "Classify/Qualify Expression": the window in which the analyst types an example sentence, names
// its fact type, and classifies and qualifies its parts one by one. The steps live in
// TClassifyQualify; the window copies what the user typed and selected into them before each
// button's step and shows the page each step asks for. The work tree is drawn as one expression
// box per part under the placeholder it fills, joined to it by an arrow.
#include <QPointer>
#include <memory>
#include <string>

#include "expressions/classify.h"
#include "ui/fchild.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class TExpCache;
class TExpEditBox;
class TExpInfo;
class TMG;

class TFExpIf : public TFMDIChild, public TExpIfPort {
    Q_OBJECT
public:
    // Borrows MG and ExpCache. Use TFBasic::Create.
    TFExpIf(QWidget *AOwner, TMG &AMG, TExpCache &AExpCache);
    ~TFExpIf() override;

    // Step 24: a new expression, from Entry (an expression line, or nil) and automatic or not.
    void StartExpression(const TExpInfo *Entry, bool Automatic);
    // Close is Cancel.
    void Close() override;
    void ApplyEnvironmentOptions();

    TClassifyQualify &Steps() { return *steps_; }
    // A sentence dropped from the IG viewer: one placeholder at the caret of the new expression,
    // standing for the population tuple TupleNo of expression type Code; the caret goes behind it.
    void DropSentence(const std::string &Sentence, uint16_t Code, uint16_t TupleNo);
    // The box of a work record, nil when it has none.
    TExpEditBox *PartBox(uint16_t RecordNo) const;

    // ---- the port
    void ShowPage(TExpIfPage Page) override;
    void TreeChanged() override;
    bool MatchRole(const TMatchRoleRequest &Request, int32_t &Role) override;
    void Beep() override;
    // Passes the notice on to the expression file window, when one exists.
    void FileNotify(int Code) override;
    void Ended() override;

    // ---- controls
    QFrame *pnlExpEditBoxes;
    QFrame *pnlComment_Upper;
    QLabel *lblComment_Upper;
    QLabel *lblOTFTName;
    QStackedWidget *upperStack;
    QFrame *pnlNewExp;
    TExpEditBox *eNewExp;
    QScrollArea *sbExpEditBoxes;
    QWidget *treeCanvas;
    QFrame *pnlControls;
    QFrame *pnlActions;
    QLabel *pnlComment_Lower;
    QStackedWidget *nbActions;
    QStackedWidget *nbButtons;
    QLabel *lblQualify_OFType;
    QComboBox *cbQualify_OFType;
    QCheckBox *cbQualify_PresCapital;
    QCheckBox *cbQualify_PresDot;
    QCheckBox *cbQualify_CreateOTE;
    QListWidget *lbMatch_Exps;
    TExpEditBox *eSAQ;
    QPushButton *btnNewExp_Qualify;
    QPushButton *btnQualify_Qualify;
    QPushButton *btnQualify_Ready;
    QPushButton *btnMatch_Match;
    QPushButton *btnMatch_TryOTL;
    QPushButton *btnMatch_NoMatch;
    QPushButton *btnSAQ_Accept;
    QPushButton *btnSAQ_Next;
    QPushButton *btnConfirm_Ok;
    QPushButton *btnUndo;
    QPushButton *btnCancel;
    QMenu *pmExpEditBox;
    int HelpContext = 2301;

protected:
    void FormCreate() override;
    void resizeEvent(QResizeEvent *E) override;

private:
    // Copies the user's input into the steps, runs Step, and shows what failed.
    template <class F> void Run(F Step);
    void TakeInput();
    void NewExpEnableCheck();
    void ClassifyEnableCheck();
    void RefreshOFTypeList(bool WithLabelTypes);
    void UpdateTreeLook();
    void LayoutTree();
    void LayoutPart(uint16_t RecordNo, int X, int Depth, std::vector<int> &Layers, int Gap);
    void CenterOn(const QRect &R);
    void CenterTree();
    // Keeps the caret of a part box (X in tree coordinates) in view.
    void CaretScroll(int X);

    std::unique_ptr<TClassifyQualify> steps_;
    TExpIfPage page_ = pgAuto;
    bool classifyCheck_ = false;
    bool ended_ = false;
};

// The one classify/qualify window; nil while there is none.
extern TFExpIf *FExpIf;

// The New Expression command of the main window, the IG viewer and the diagram designer: an
// existing window is only shown; otherwise, after the edit lock test (EEdLocked when it refuses),
// a window is created for MG and started on Entry (nil for none), not automatic. Nil without a
// grammar.
TFExpIf *OpenExpIf(TMG *MG, TExpCache &ExpCache, const TExpInfo *Entry);

// Builds the expression box of a work record on the tree canvas given as Owner.
void BuildOpenExpEditBox(TOpenExpPart &Record, void *Owner);
