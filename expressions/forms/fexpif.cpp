/*
 * Guides one expression through classification and qualification: a TClassifyQualify object does
 * the work, and this window shows its state and passes it the user's input. A button click goes
 * through Run, where TakeInput copies the widgets into the engine's fields before the step method
 * is called. In the other direction ShowPage picks the page for the current step and fills it from
 * those same fields. The expression parts form a tree of edit boxes on a large canvas;
 * UpdateTreeLook builds and styles the boxes and has to run before LayoutTree, which positions
 * them and their arrows. Ended marks the end of an expression and decides whether the window goes
 * away or stays for the expression file window.
 */
#include "expressions/forms/fexpif.h"

#include "expressions/forms/fexpfile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/services.h"
#include "expressions/expcache.h"
#include "expressions/expcodes.h"
#include "expressions/forms/expedbx.h"
#include "expressions/forms/frolass.h"
#include "grammar/editlock.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "engine/collections.h"
#include "engine/fieldtext.h"
#include "platform/stringlist.h"
#include "ui/arrowbox.h"
#include "ui/uitext.h"

// Set by the constructor and cleared by the destructor, so it is null whenever no such window
// exists. OpenExpIf relies on this to reuse the window and to notice that it has gone.
TFExpIf *FExpIf = nullptr;

namespace {

// Side of the square tree canvas in pixels. The tree starts around the horizontal middle, which
// leaves it room to grow both ways: with a viewport 500 wide, LayoutTree starts at (5000 - 500) /
// 2 = 2250.
constexpr int CanvasSize = 5000;

QFrame *Panel(QWidget *Parent, const char *Name)
{
    auto *f = new QFrame(Parent);
    f->setObjectName(QString::fromLatin1(Name));
    return f;
}

// The expression box of a work record and the arrows of its placeholders.
class TPartBoxObject : public TWorkObject {
public:
    // The boxes are children of the canvas and may already have been deleted with it, hence the
    // QPointer checks. Hiding removes them from view at once, while deleteLater postpones the
    // deletion to the event loop, so a record may be dropped during an event of its own box.
    ~TPartBoxObject() override
    {
        for (auto &a : Arrows)
            if (a) {
                a->hide();
                a->deleteLater();
            }
        if (Box) {
            Box->hide();
            Box->deleteLater();
        }
    }
    QPointer<TExpEditBox> Box;
    // Entry i belongs to placeholder i + 1 of the text; LayoutPart indexes it by placeholder
    // position.
    std::vector<QPointer<TArrowBox>> Arrows;
};

// Null when there is no record, when its box has not been built yet, or when its work object is of
// another kind.
TPartBoxObject *BoxObjectOf(const TOpenExpPart *Record)
{
    return Record ? dynamic_cast<TPartBoxObject *>(Record->EditBox.get()) : nullptr;
}

QFont ExpressionFont()
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSize(9);
    return f;
}

QPushButton *Button(QWidget *Parent, const char *Name, const char *Caption)
{
    auto *b = new QPushButton(QString::fromUtf8(Caption), Parent);
    b->setObjectName(QString::fromUtf8(Name));
    return b;
}

// Takes over buttons that were created with the stack as parent. The page gets the next free
// index, so the order of the calls fixes the page numbers; an empty list gives a blank page.
QWidget *ButtonPage(QStackedWidget *Stack, std::initializer_list<QPushButton *> Buttons)
{
    auto *page = new QWidget(Stack);
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    for (QPushButton *b : Buttons) {
        b->setParent(page);
        l->addWidget(b);
    }
    l->addStretch();
    Stack->addWidget(page);
    return page;
}

} // namespace

// Installed as TOpenExpPart::EditBoxBuilder and given treeCanvas as Owner. It shows each
// placeholder as the type of the matching child record in angle brackets. For a text with two
// placeholders it looks up variables 1 and 2; a child that is absent or has no type shows as "<>",
// so the part list always has one entry for each placeholder.
void BuildOpenExpEditBox(TOpenExpPart &Record, void *Owner)
{
    auto *canvas = static_cast<QWidget *>(Owner);
    if (!canvas)
        return;
    auto obj = std::make_unique<TPartBoxObject>();
    auto *box = new TExpEditBox(canvas);
    box->setFont(ExpressionFont());
    TStringList parts;
    const std::string text = IsNullString(Record.Text) ? std::string() : Record.Text;
    auto *exps = dynamic_cast<TIntOpenExps *>(Record.Table);
    const int n = CountPlaceholders(text);
    for (int v = 1; v <= n; ++v) {
        TIntOpenExpPart *child = exps ? exps->FindByParentAndVariable(Record.RecordNo, uint16_t(v)) : nullptr;
        parts.Add("<" + (child && !IsNullString(child->OFType) ? child->OFType : std::string()) + ">");
        obj->Arrows.emplace_back(new TArrowBox(canvas));
    }
    box->SetParts(parts);
    box->SetText(text);
    obj->Box = box;
    // From here the record owns the box and its arrows; dropping the record's EditBox removes them
    // from the canvas.
    Record.EditBox = std::move(obj);
}

// Builds the widgets in code. The pages of nbActions and nbButtons must be added in exactly this
// order, because ShowPage selects them by number.
TFExpIf::TFExpIf(QWidget *AOwner, TMG &AMG, TExpCache &AExpCache)
    : TFMDIChild(AOwner, WindowIDs::ExpIf), steps_(std::make_unique<TClassifyQualify>(AMG, AExpCache, this))
{
    FExpIf = this;
    TOpenExpPart::EditBoxBuilder = BuildOpenExpEditBox;
    setObjectName(QStringLiteral("FExpIf"));
    setWindowTitle(QStringLiteral("Classify/Qualify Expression"));
    resize(560, 380);
    const QFont font = ExpressionFont();

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    pnlExpEditBoxes = Panel(this, "pnlExpEditBoxes");
    auto *upper = new QVBoxLayout(pnlExpEditBoxes);
    upper->setContentsMargins(0, 0, 0, 0);
    pnlComment_Upper = Panel(pnlExpEditBoxes, "pnlComment_Upper");
    auto *cu = new QHBoxLayout(pnlComment_Upper);
    cu->setContentsMargins(4, 2, 4, 2);
    lblComment_Upper = new QLabel(pnlComment_Upper);
    lblComment_Upper->setObjectName(QStringLiteral("lblComment_Upper"));
    lblOTFTName = new QLabel(pnlComment_Upper);
    lblOTFTName->setObjectName(QStringLiteral("lblOTFTName"));
    // Part and type names appear in angle brackets; with the default automatic format QLabel could
    // take such text for markup.
    for (QLabel *l : {lblComment_Upper, lblOTFTName})
        l->setTextFormat(Qt::PlainText);
    cu->addWidget(lblComment_Upper);
    cu->addStretch();
    cu->addWidget(lblOTFTName);
    upper->addWidget(pnlComment_Upper);
    upperStack = new QStackedWidget(pnlExpEditBoxes);
    pnlNewExp = Panel(upperStack, "pnlNewExp");
    auto *ne = new QVBoxLayout(pnlNewExp);
    ne->setContentsMargins(10, 10, 10, 10);
    eNewExp = new TExpEditBox(pnlNewExp);
    eNewExp->setObjectName(QStringLiteral("eNewExp"));
    eNewExp->setFont(font);
    // The box frees the objects attached to its parts, which are the TExpCodeTupleNrObj created in
    // DropSentence. Code that wants to keep them across SetText or SetParts has to switch this off
    // for the duration.
    eNewExp->OwnsParts = true;
    eNewExp->SetSpacesAsDots(QEOptions().QESpacesAsDots());
    ne->addWidget(eNewExp);
    ne->addStretch();
    sbExpEditBoxes = new QScrollArea(upperStack);
    sbExpEditBoxes->setObjectName(QStringLiteral("sbExpEditBoxes"));
    sbExpEditBoxes->setFont(font);
    // Created without a parent because the scroll area takes ownership in setWidget.
    treeCanvas = new QWidget;
    treeCanvas->setFixedSize(CanvasSize, CanvasSize);
    sbExpEditBoxes->setWidget(treeCanvas);
    upperStack->addWidget(pnlNewExp);
    upperStack->addWidget(sbExpEditBoxes);
    upper->addWidget(upperStack, 1);
    main->addWidget(pnlExpEditBoxes, 1);

    pnlControls = Panel(this, "pnlControls");
    auto *lower = new QHBoxLayout(pnlControls);
    lower->setContentsMargins(4, 4, 4, 4);
    pnlActions = Panel(pnlControls, "pnlActions");
    auto *act = new QVBoxLayout(pnlActions);
    act->setContentsMargins(0, 0, 0, 0);
    pnlComment_Lower = new QLabel(pnlActions);
    pnlComment_Lower->setObjectName(QStringLiteral("pnlComment_Lower"));
    pnlComment_Lower->setTextFormat(Qt::PlainText);
    act->addWidget(pnlComment_Lower);
    nbActions = new QStackedWidget(pnlActions);
    nbActions->setObjectName(QStringLiteral("nbActions"));
    nbActions->addWidget(new QWidget(nbActions)); // 0 Auto
    auto *qualify = new QWidget(nbActions);       // 1 Qualify
    auto *ql = new QVBoxLayout(qualify);
    ql->setContentsMargins(0, 0, 0, 0);
    lblQualify_OFType = new QLabel(QStringLiteral("&Object type / fact type:"), qualify);
    lblQualify_OFType->setObjectName(QStringLiteral("lblQualify_OFType"));
    cbQualify_OFType = new QComboBox(qualify);
    cbQualify_OFType->setObjectName(QStringLiteral("cbQualify_OFType"));
    cbQualify_OFType->setEditable(true);
    // Text typed by the user must not enter the list, which holds just the names fetched by
    // RefreshOFTypeList.
    cbQualify_OFType->setInsertPolicy(QComboBox::NoInsert);
    cbQualify_OFType->setMaxVisibleItems(12);
    cbQualify_OFType->lineEdit()->setMaxLength(60);
    lblQualify_OFType->setBuddy(cbQualify_OFType);
    cbQualify_PresCapital = new QCheckBox(QStringLiteral("Preserve &capital"), qualify);
    cbQualify_PresCapital->setObjectName(QStringLiteral("cbQualify_PresCapital"));
    cbQualify_PresDot = new QCheckBox(QStringLiteral("&Preserve &dot"), qualify);
    cbQualify_PresDot->setObjectName(QStringLiteral("cbQualify_PresDot"));
    cbQualify_CreateOTE = new QCheckBox(QStringLiteral("Create O&TE"), qualify);
    cbQualify_CreateOTE->setObjectName(QStringLiteral("cbQualify_CreateOTE"));
    ql->addWidget(lblQualify_OFType);
    ql->addWidget(cbQualify_OFType);
    auto *checks = new QHBoxLayout;
    for (QCheckBox *c : {cbQualify_PresCapital, cbQualify_PresDot, cbQualify_CreateOTE}) {
        checks->addWidget(c);
        // These belong to the new expression page only, though the classify page shares the same
        // widgets. ShowPage shows them and gives them back their place in the tab order.
        c->hide();
        c->setFocusPolicy(Qt::NoFocus);
    }
    ql->addLayout(checks);
    ql->addStretch();
    nbActions->addWidget(qualify);
    lbMatch_Exps = new QListWidget(nbActions); // 2 Match
    lbMatch_Exps->setObjectName(QStringLiteral("lbMatch_Exps"));
    lbMatch_Exps->setFont(font);
    nbActions->addWidget(lbMatch_Exps);
    auto *saq = new QWidget(nbActions); // 3 SAQ
    auto *sl = new QVBoxLayout(saq);
    sl->setContentsMargins(0, 0, 0, 0);
    eSAQ = new TExpEditBox(saq);
    eSAQ->setObjectName(QStringLiteral("eSAQ"));
    eSAQ->setFont(font);
    eSAQ->ReadOnly = true;
    eSAQ->OwnsParts = true;
    eSAQ->SetSpacesAsDots(QEOptions().QESpacesAsDots());
    sl->addWidget(eSAQ);
    sl->addStretch();
    nbActions->addWidget(saq);
    nbActions->addWidget(new QWidget(nbActions)); // 4 Confirm
    act->addWidget(nbActions, 1);
    lower->addWidget(pnlActions, 1);

    nbButtons = new QStackedWidget(pnlControls);
    nbButtons->setObjectName(QStringLiteral("nbButtons"));
    btnNewExp_Qualify = Button(nbButtons, "btnNewExp_Qualify", "&Qualify");
    btnQualify_Qualify = Button(nbButtons, "btnQualify_Qualify", "&Qualify");
    btnQualify_Ready = Button(nbButtons, "btnQualify_Ready", "&Ready");
    btnMatch_Match = Button(nbButtons, "btnMatch_Match", "&Match");
    btnMatch_TryOTL = Button(nbButtons, "btnMatch_TryOTL", "&Try OTL");
    btnMatch_NoMatch = Button(nbButtons, "btnMatch_NoMatch", "&No Match");
    btnSAQ_Accept = Button(nbButtons, "btnSAQ_Accept", "&Accept");
    btnSAQ_Next = Button(nbButtons, "btnSAQ_Next", "&Next");
    btnConfirm_Ok = Button(nbButtons, "btnConfirm_Ok", "&OK");
    // Page 0 stays blank for automatic stretches, when there is nothing to press. The pages after
    // it are new expression, classify, match, SAQ and confirm, numbered 1 to 5.
    ButtonPage(nbButtons, {});
    ButtonPage(nbButtons, {btnNewExp_Qualify});
    ButtonPage(nbButtons, {btnQualify_Qualify, btnQualify_Ready});
    ButtonPage(nbButtons, {btnMatch_Match, btnMatch_TryOTL, btnMatch_NoMatch});
    ButtonPage(nbButtons, {btnSAQ_Accept, btnSAQ_Next});
    ButtonPage(nbButtons, {btnConfirm_Ok});
    btnMatch_NoMatch->hide();
    lower->addWidget(nbButtons);
    auto *right = new QVBoxLayout;
    btnUndo = Button(pnlControls, "btnUndo", "&Undo");
    btnCancel = Button(pnlControls, "btnCancel", "Cancel");
    btnUndo->hide();
    right->addWidget(btnUndo);
    right->addWidget(btnCancel);
    right->addStretch();
    lower->addLayout(right);
    main->addWidget(pnlControls);
    nbActions->setCurrentIndex(0);
    nbButtons->setCurrentIndex(0);

    pmExpEditBox = new QMenu(this);
    QAction *miCenterTree = pmExpEditBox->addAction(QStringLiteral("&Center Tree"));
    miCenterTree->setObjectName(QStringLiteral("miCenterTree"));
    connect(miCenterTree, &QAction::triggered, this, [this] { CenterTree(); });
    QAction *miCenterExpression = pmExpEditBox->addAction(QStringLiteral("Center &Expression"));
    miCenterExpression->setObjectName(QStringLiteral("miCenterExpression"));
    connect(miCenterExpression, &QAction::triggered, this, [this] {
        if (TExpEditBox *b = PartBox(1))
            CenterOn(b->geometry());
    });
    QAction *miCenterActive = pmExpEditBox->addAction(QStringLiteral("Center &Active Expression Part"));
    miCenterActive->setObjectName(QStringLiteral("miCenterActiveExpPart"));
    connect(miCenterActive, &QAction::triggered, this, [this] {
        if (TExpEditBox *b = PartBox(steps_->CurrentNo))
            CenterOn(b->geometry());
    });
    sbExpEditBoxes->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu actions are captured by value as pointers; they belong to pmExpEditBox and so live
    // as long as the window. Centring makes sense only once a tree exists, which is the case after
    // step 1, and the active part also needs a box of its own.
    connect(sbExpEditBoxes, &QWidget::customContextMenuRequested, this, [=, this](const QPoint &P) {
        miCenterTree->setEnabled(steps_->Step > 1);
        miCenterExpression->setEnabled(steps_->Step > 1);
        miCenterActive->setEnabled(steps_->Step > 1 && PartBox(steps_->CurrentNo));
        pmExpEditBox->popup(sbExpEditBoxes->mapToGlobal(P));
    });

    // Buttons to steps.
    TClassifyQualify *s = steps_.get();
    // The inner lambdas hold a plain pointer to the engine that steps_ owns. Every button goes
    // through Run, so a step never works on input older than the click.
    connect(btnNewExp_Qualify, &QPushButton::clicked, this, [=, this] { Run([s] { s->QualifyNewExpression(); }); });
    connect(btnMatch_Match, &QPushButton::clicked, this, [=, this] { Run([s] { s->MatchButton(); }); });
    connect(btnMatch_TryOTL, &QPushButton::clicked, this, [=, this] { Run([s] { s->RejectLabelTypeMatch(); }); });
    connect(btnMatch_NoMatch, &QPushButton::clicked, this, [=, this] { Run([s] { s->RejectObjectTypeMatch(); }); });
    connect(btnSAQ_Accept, &QPushButton::clicked, this, [=, this] { Run([s] { s->AcceptBlock(); }); });
    connect(btnSAQ_Next, &QPushButton::clicked, this, [=, this] { Run([s] { s->NextBlock(); }); });
    connect(btnQualify_Qualify, &QPushButton::clicked, this, [=, this] { Run([s] { s->QualifyPart(); }); });
    connect(btnQualify_Ready, &QPushButton::clicked, this, [=, this] { Run([s] { s->QualifyReady(); }); });
    connect(btnConfirm_Ok, &QPushButton::clicked, this, [=, this] { Run([s] { s->StoreExpression(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [=, this] { Run([s] { s->Abort(); }); });
    connect(btnUndo, &QPushButton::clicked, this, [=, this] { Run([s] { s->UndoButton(); }); });
    connect(lbMatch_Exps, &QListWidget::itemSelectionChanged, this,
            [this] { btnMatch_Match->setEnabled(!lbMatch_Exps->selectedItems().isEmpty()); });
    // Goes through the button rather than the step, so a double click has no effect while the
    // button is disabled.
    connect(lbMatch_Exps, &QListWidget::itemDoubleClicked, this, [this] { btnMatch_Match->click(); });
    // Uses clicked, which setChecked does not emit, so only the user changes the level here.
    // Ticking the box turns FactTypeLevel off, and the dot option is then cleared as well as
    // disabled so that TakeInput cannot pick up an old tick.
    connect(cbQualify_CreateOTE, &QCheckBox::clicked, this, [this] {
        steps_->FactTypeLevel = !cbQualify_CreateOTE->isChecked();
        cbQualify_PresDot->setEnabled(steps_->FactTypeLevel);
        if (!steps_->FactTypeLevel)
            cbQualify_PresDot->setChecked(false);
    });
    // Both pages share this combo box; classifyCheck_ tells which page's buttons depend on its
    // text.
    connect(cbQualify_OFType, &QComboBox::editTextChanged, this, [this] {
        if (classifyCheck_)
            ClassifyEnableCheck();
        else
            NewExpEnableCheck();
    });
    eNewExp->OnChange = [this](TExpEditBox *) { NewExpEnableCheck(); };
    SwitchDirectUpdate(false, true);
}

// An expression still in progress is aborted. Port is cleared first so that the engine cannot call
// back into a window that is being destroyed. Exceptions are swallowed because one that left a
// destructor would end the program.
TFExpIf::~TFExpIf()
{
    if (!ended_ && steps_) {
        steps_->Port = nullptr;
        try {
            steps_->Abort();
        } catch (...) {
        }
    }
    try {
        SwitchDirectUpdate(true, false);
    } catch (...) {
    }
    if (FExpIf == this)
        FExpIf = nullptr;
}

void TFExpIf::FormCreate()
{
    SetSizeLimits(375, 0, 275, 0);
    HelpContext = 2301;
}

// Can be called again on a window whose previous expression has ended, as happens when the
// expression file window owns it. ended_ is reset before the engine starts, because the engine may
// end the expression during the call and that result must stand.
void TFExpIf::StartExpression(const TExpInfo *Entry, bool Automatic)
{
    ended_ = false;
    eNewExp->SetText(std::string()); // no parts left from an earlier expression
    try {
        steps_->StartExpression(Entry, Automatic);
    } catch (const std::exception &e) {
        UserDialogs().MessageDlg(e.what(), mtError, mbOK);
    }
}

// With an expression in progress, closing only aborts it, and freeing is left to Ended. Once it
// has ended there is nothing to abort and the window is freed directly.
void TFExpIf::Close()
{
    if (ended_) {
        Free();
        return;
    }
    Run([this] { steps_->Abort(); });
}

void TFExpIf::ApplyEnvironmentOptions()
{
    const bool dots = QEOptions().QESpacesAsDots();
    eNewExp->SetSpacesAsDots(dots);
    eSAQ->SetSpacesAsDots(dots);
    // Switching between dots and spaces changes how the boxes are drawn, so an existing tree is
    // styled and laid out again. Without records there is no root to start from.
    if (!ended_ && steps_->MG.OpenExps->RecordCount() > 0) {
        UpdateTreeLook();
        LayoutTree();
    }
    SwitchDirectUpdate(false, false);
}

// Inserts a placeholder at the caret and the sentence as its part. Parts are matched to
// placeholders by order, so the new index is the number of placeholders before the caret. If the
// text is a, placeholder, b, placeholder and the caret is at 2, one placeholder precedes it: the
// sentence becomes part 1, the old part 1 moves to 2, and the caret ends at 3.
void TFExpIf::DropSentence(const std::string &Sentence, uint16_t Code, uint16_t TupleNo)
{
    if (page_ != pgNewExpression || !pnlNewExp->isEnabled())
        return;
    std::string text = eNewExp->Text();
    // The placeholder takes one character, so a full box accepts nothing. The test comes before
    // any object is created.
    if (int(text.size()) >= eNewExp->MaxLength())
        return;
    // The bytes before the caret.
    const int at = std::clamp(eNewExp->TextPosOfCaretPos(eNewExp->CaretPos()), 0, int(text.size()));
    const int index = CountPlaceholders(text.substr(0, size_t(at)));
    text.insert(size_t(at), 1, PlaceholderChar);
    TStringList parts;
    for (int i = 0; i < eNewExp->Parts().Count(); ++i)
        parts.AddObject(eNewExp->Parts().Strings(i), eNewExp->Parts().Objects(i));
    parts.InsertObject(index, Sentence, new TExpCodeTupleNrObj(Code, TupleNo));
    // The part objects move over to the new list.
    eNewExp->OwnsParts = false;
    eNewExp->SetParts(parts);
    eNewExp->SetText(text);
    // Ownership comes back only after both calls. Had it stayed on, replacing the parts or the
    // text would have freed objects that the new list still refers to.
    eNewExp->OwnsParts = true;
    eNewExp->SetCaretPosition(eNewExp->CaretPosOfTextPos(at + 1), true);
    eNewExp->setFocus();
}

// Null when the record does not exist, when UpdateTreeLook has not built its box yet, or when the
// box has been deleted, so callers have to check.
TExpEditBox *TFExpIf::PartBox(uint16_t RecordNo) const
{
    TPartBoxObject *o = BoxObjectOf(steps_->Part(RecordNo));
    return o ? o->Box.data() : nullptr;
}

// Common path for the buttons and for Close: take the input, run the step, and show an exception
// as a message instead of letting it escape into Qt's event handling. The step can end the
// expression and free the window through Ended, so nothing after it uses a member.
template <class F> void TFExpIf::Run(F Step)
{
    TakeInput();
    try {
        Step();
    } catch (const std::exception &e) {
        UserDialogs().MessageDlg(e.what(), mtError, mbOK);
    }
}

void TFExpIf::TakeInput()
{
    TClassifyQualify &s = *steps_;
    s.OFTypeText = FromQ(cbQualify_OFType->currentText()).substr(0, 60);
    // These fields are read only while their page is up; on later pages the engine's values must
    // stay as they were, since ShowPage uses them to fill the page when the user returns to it.
    if (page_ == pgNewExpression) {
        s.NewExpText = eNewExp->Text();
        s.Pasted.clear();
        for (int i = 0; i < eNewExp->Parts().Count(); ++i) {
            TPastedSentence p;
            p.Text = eNewExp->Parts().Strings(i);
            if (auto *o = dynamic_cast<TExpCodeTupleNrObj *>(eNewExp->Parts().Objects(i))) {
                p.Code = o->Code;
                p.TupleNo = o->TupleNo;
            }
            s.Pasted.push_back(p);
        }
        s.CheckPresCapital = cbQualify_PresCapital->isChecked();
        s.CheckPresDot = cbQualify_PresDot->isChecked();
    }
    // Both at 0 means no selection, so an earlier one cannot carry over into this step.
    s.SelStart = s.SelEnd = 0;
    if (TExpEditBox *b = PartBox(s.CurrentNo); b && b->HasSelection()) {
        s.SelStart = b->FirstSelectedTextPos();
        s.SelEnd = b->LastSelectedTextPos();
    }
    // A list can have a current row with nothing selected, so the selection is asked first; -1
    // stands for no choice.
    s.MatchIndex = lbMatch_Exps->selectedItems().isEmpty() ? -1 : lbMatch_Exps->currentRow();
}

// Called on each change of the text or the type name. Qualifying needs both, and the button stays
// off in an automatic run.
void TFExpIf::NewExpEnableCheck()
{
    if (classifyCheck_)
        return;
    btnNewExp_Qualify->setEnabled(!cbQualify_OFType->currentText().isEmpty() && !eNewExp->Text().empty() &&
                                  !steps_->Automatic);
}

// The type name decides between the two buttons: with a name the part can be qualified, with an
// empty field it can be declared ready. At most one is enabled, neither in an automatic run, and
// the default mark moves along.
void TFExpIf::ClassifyEnableCheck()
{
    const bool named = !cbQualify_OFType->currentText().isEmpty();
    btnQualify_Qualify->setEnabled(named && !steps_->Automatic);
    btnQualify_Ready->setEnabled(!named && !steps_->Automatic);
    btnQualify_Qualify->setDefault(btnQualify_Qualify->isEnabled());
    btnQualify_Ready->setDefault(!btnQualify_Qualify->isEnabled());
}

void TFExpIf::RefreshOFTypeList(bool WithLabelTypes)
{
    TStringList names;
    {
        std::unique_ptr<TOFTypeQuery> q = TOFTypeQuery::Create(steps_->MG, &names, WithLabelTypes);
        q->Refresh();
    }
    // Clearing the combo box also empties its edit field, so the text is kept and put back.
    // Signals are blocked meanwhile, otherwise the enable checks would run on the passing empty
    // text.
    const QString text = cbQualify_OFType->currentText();
    cbQualify_OFType->blockSignals(true);
    cbQualify_OFType->clear();
    for (int i = 0; i < names.Count(); ++i)
        cbQualify_OFType->addItem(ToQ(names.Strings(i)));
    cbQualify_OFType->setEditText(text);
    cbQualify_OFType->blockSignals(false);
}

void TFExpIf::ShowPage(TExpIfPage Page)
{
    TClassifyQualify &s = *steps_;
    page_ = Page;
    // Both tables are indexed by the page value. Values 1 and 4 share action page 1, the type name
    // field, but differ in their buttons: 1 gives button page 1 and 4 gives page 2 with Qualify
    // and Ready.
    static const int actions[] = {0, 1, 2, 3, 1, 4};
    static const int buttons[] = {0, 1, 3, 4, 2, 5};
    nbActions->setCurrentIndex(actions[Page]);
    nbButtons->setCurrentIndex(buttons[Page]);
    HelpContext = s.HelpContext;
    lblComment_Upper->setText(ToQ(s.UpperComment));
    pnlComment_Lower->setText(ToQ(s.LowerComment));
    btnUndo->setVisible(s.UndoVisible);
    // Has to be set before the switch: the setEditText calls below fire editTextChanged, whose
    // handler chooses its check by this flag.
    classifyCheck_ = Page == pgClassify;
    switch (Page) {
    case pgAuto:
        lblOTFTName->setText(ToQ(s.OTFTName));
        upperStack->setCurrentWidget(s.Step <= stShowNewExpression ? static_cast<QWidget *>(pnlNewExp) : sbExpEditBoxes);
        break;
    case pgNewExpression: {
        for (QCheckBox *c : {cbQualify_PresCapital, cbQualify_PresDot, cbQualify_CreateOTE}) {
            c->show();
            c->setFocusPolicy(Qt::StrongFocus);
        }
        cbQualify_PresCapital->setEnabled(true);
        cbQualify_PresCapital->setChecked(s.CheckPresCapital);
        cbQualify_PresDot->setEnabled(s.FactTypeLevel);
        cbQualify_PresDot->setChecked(s.CheckPresDot);
        RefreshOFTypeList(false);
        cbQualify_OFType->setEditText(ToQ(s.OFTypeText));
        const bool owns = eNewExp->OwnsParts;
        // The engine's text still refers to the sentences held as parts. With ownership on,
        // SetText would free them, so it is suspended for this call.
        eNewExp->OwnsParts = false;
        eNewExp->SetText(s.NewExpText);
        eNewExp->OwnsParts = owns;
        upperStack->setCurrentWidget(pnlNewExp);
        pnlNewExp->setEnabled(true);
        lblOTFTName->clear();
        NewExpEnableCheck();
        // The focus goes to what is still lacking: the type name when there is a text, otherwise
        // the text itself.
        if (!s.NewExpText.empty())
            cbQualify_OFType->setFocus();
        else
            eNewExp->setFocus();
        break;
    }
    case pgClassify: {
        for (QCheckBox *c : {cbQualify_PresCapital, cbQualify_PresDot, cbQualify_CreateOTE})
            c->hide();
        RefreshOFTypeList(true);
        cbQualify_OFType->setEditText(QString());
        ClassifyEnableCheck();
        btnQualify_Ready->setEnabled(s.ReadyEnabled && cbQualify_OFType->currentText().isEmpty());
        lblOTFTName->setText(ToQ(s.OTFTName));
        upperStack->setCurrentWidget(sbExpEditBoxes);
        pnlNewExp->setEnabled(false);
        UpdateTreeLook();
        LayoutTree();
        // UpdateTreeLook has just disabled all the boxes, so this has to follow it; the current
        // part becomes the only one that can be edited. A negative ActivePart puts the caret at
        // the start.
        if (TExpEditBox *b = PartBox(s.CurrentNo)) {
            b->setEnabled(true);
            b->setFocus();
            b->SetCaretPosition(s.ActivePart < 0 ? 0 : b->CaretPosOfTextPos(s.ActivePart), true);
        }
        break;
    }
    case pgMatch:
        lbMatch_Exps->clear();
        for (const TMatchItem &item : s.MatchList)
            lbMatch_Exps->addItem(ToQ(item.Text));
        // The engine's index may be -1 or lie outside the new list; then no row is selected and
        // the Match button stays disabled.
        if (s.MatchIndex >= 0 && s.MatchIndex < lbMatch_Exps->count())
            lbMatch_Exps->setCurrentRow(s.MatchIndex);
        btnMatch_Match->setEnabled(!lbMatch_Exps->selectedItems().isEmpty());
        btnMatch_TryOTL->setVisible(s.ShowTryOTL);
        btnMatch_NoMatch->setVisible(s.ShowNoMatch);
        upperStack->setCurrentWidget(sbExpEditBoxes);
        pnlNewExp->setEnabled(false);
        UpdateTreeLook();
        LayoutTree();
        lbMatch_Exps->setFocus();
        break;
    case pgMultipleMatches: {
        // The expression type with its roles as placeholders; the role being matched selected.
        std::string text;
        TStringList parts;
        int selected = -1;
        if (TOpenExpPart *cur = s.Current()) {
            TMSearchObj search;
            int role = 0;
            while (TIntExpPart *p = s.MG.ExpParts->FindNextOfExpression(search, cur->Code)) {
                // Parts with this role value supply literal text and are not counted as roles; the
                // others become a placeholder each.
                if (p->Role == int32_t(0x80000001)) {
                    text += IsNullString(p->Text) ? std::string() : p->Text;
                    continue;
                }
                ++role;
                TIntRole *r = s.MG.Roles->FindByNumber(p->Role);
                // Noted before the placeholder is appended, so it is the position where that
                // placeholder will stand. With "the ", a role, " of ", a role and CurrentRole 2,
                // the placeholders land at 4 and 9, and 9 to 10 is selected below.
                if (s.Matcher && role == s.Matcher->CurrentRole)
                    selected = int(text.size());
                text += PlaceholderChar;
                // A role that cannot be found still gets an entry, which keeps parts and
                // placeholders aligned.
                parts.Add(r ? "<" + r->PlayedByOT + ">" : std::string(UnknownPartText));
            }
        }
        eSAQ->SetText(text); // frees the old parts
        eSAQ->SetParts(parts);
        if (selected >= 0)
            eSAQ->Select(eSAQ->CaretPosOfTextPos(selected), eSAQ->CaretPosOfTextPos(selected + 1));
        upperStack->setCurrentWidget(sbExpEditBoxes);
        pnlNewExp->setEnabled(false);
        UpdateTreeLook();
        LayoutTree();
        // The block limits count from 1 and text positions from 0: limits 3 and 6 select text
        // positions 2 to 5. It comes after UpdateTreeLook, which restyles the box.
        if (TExpEditBox *b = PartBox(s.CurrentNo))
            b->Select(b->CaretPosOfTextPos(s.BlockSelStart - 1), b->CaretPosOfTextPos(s.BlockSelEnd - 1));
        btnSAQ_Accept->setFocus();
        break;
    }
    case pgConfirm:
        upperStack->setCurrentWidget(sbExpEditBoxes);
        pnlNewExp->setEnabled(false);
        UpdateTreeLook();
        LayoutTree();
        btnConfirm_Ok->setFocus();
        break;
    }
}

// Redraws the tree while it is on display. ShowPage does no layout for pgAuto and leaves that to
// this method.
void TFExpIf::TreeChanged()
{
    if (page_ != pgNewExpression && upperStack->currentWidget() == sbExpEditBoxes) {
        UpdateTreeLook();
        LayoutTree();
    }
}

// Asks the user in a modal dialog which role fits. Role is written only on OK, so after a cancel
// the caller's value is unchanged. The candidates outlive the dialog, which is deleted before
// returning.
bool TFExpIf::MatchRole(const TMatchRoleRequest &Request, int32_t &Role)
{
    TCollection candidates;
    for (int32_t r : Request.Candidates)
        candidates.Add(std::make_unique<TRoleNrObj>(r));
    auto *dlg = TFBasic::Create<TFRoleAssignment>(nullptr, steps_->MG, steps_->ExpCache, Request.ExpressionText,
                                                  Request.ExpCode, Request.FactTypeName, candidates);
    const bool ok = dlg->exec() == mrOk;
    if (ok)
        Role = dlg->GetRoleNr();
    delete dlg;
    return ok;
}

void TFExpIf::Beep() { QApplication::beep(); }

// A window opened on its own goes away with its expression. One owned by the expression file
// window stays, so that it can be started on the next entry or closed from there.
void TFExpIf::Ended()
{
    ended_ = true;
    if (!steps_->OwnedByFileWindow)
        Free();
}

// Builds the boxes that are still missing and styles them all anew, so it can be called after any
// change to the records. It leaves every box disabled; ShowPage enables the current one when it
// may be edited.
void TFExpIf::UpdateTreeLook()
{
    TClassifyQualify &s = *steps_;
    const bool dots = QEOptions().QESpacesAsDots();
    for (int16_t i = 0; i < s.MG.OpenExps->RecordCount(); ++i) {
        auto *rec = dynamic_cast<TOpenExpPart *>(s.MG.OpenExps->Records(i));
        if (!rec)
            continue;
        const bool built = !rec->EditBox;
        if (built)
            rec->BuildEditBox(treeCanvas);
        TExpEditBox *b = PartBox(rec->RecordNo);
        if (!b)
            continue;
        // Connected only for a box built in this pass; repeating it on later passes would scroll
        // several times for one caret move.
        if (built)
            connect(b, &TExpEditBox::CaretMoved, this, [this](QPoint P) { CaretScroll(P.x()); });
        b->setEnabled(false);
        b->SetSpacesAsDots(dots);
        QPalette pal = b->palette();
        // A pasted sentence is never shown as the editable part, even when it is the current
        // record.
        if (rec->RecordNo == s.CurrentNo && rec->Pasted != 1) {
            b->SetBorderStyle(bsSingle);
            b->SetColor(Qt::white);
            b->SetHideSelection(false);
            pal.setColor(QPalette::WindowText, Qt::black);
        } else {
            b->SetBorderStyle(bsNone);
            // Navy marks parts that are finished: pasted sentences, and qualified parts whose text
            // has no placeholder left. A qualified part that still contains a placeholder stays
            // black.
            const bool navy = rec->Pasted == 1 ||
                              (rec->Qualified == 1 && !HasPlaceholder(IsNullString(rec->Text) ? std::string() : rec->Text));
            pal.setColor(QPalette::WindowText, navy ? QColor(0, 0, 128) : QColor(Qt::black));
            b->SetColor(treeCanvas->palette().color(QPalette::Window));
            b->SetHideSelection(true);
        }
        b->setPalette(pal);
    }
}

// Positions the whole tree from the root down. The scroll bar is set to the middle first because
// LayoutPart works from its value. With a viewport of 500 and a root box 100 wide, the origin is
// 2250 and the root starts at 2250 + 200 = 2450. Painting is suspended so that intermediate
// positions do not show.
void TFExpIf::LayoutTree()
{
    TClassifyQualify &s = *steps_;
    if (s.MG.OpenExps->RecordCount() == 0)
        return;
    const int cw = sbExpEditBoxes->viewport()->width();
    const int gap = 2 * QFontInfo(sbExpEditBoxes->font()).pixelSize();
    treeCanvas->setUpdatesEnabled(false);
    sbExpEditBoxes->horizontalScrollBar()->setValue((CanvasSize - cw) / 2);
    sbExpEditBoxes->verticalScrollBar()->setValue(0);
    const int origin = sbExpEditBoxes->horizontalScrollBar()->value();
    std::vector<int> layers;
    TOpenExpPart *root = s.Root();
    TExpEditBox *rootBox = PartBox(root->RecordNo);
    const int x = origin + (rootBox ? (cw - rootBox->width()) / 2 : cw / 2);
    LayoutPart(root->RecordNo, x, 0, layers, gap);
    CenterTree();
    if (TExpEditBox *b = PartBox(s.CurrentNo))
        sbExpEditBoxes->ensureWidgetVisible(b);
    treeCanvas->setUpdatesEnabled(true);
}

// Places a part and, recursively, the parts below it, each child centred under its placeholder.
// Layers[Depth] is the leftmost x still free for the children at that depth, shared by the whole
// tree so that neighbouring branches do not overlap. The box itself is placed last, since its
// children can still shift X.
void TFExpIf::LayoutPart(uint16_t RecordNo, int X, int Depth, std::vector<int> &Layers, int Gap)
{
    TExpEditBox *box = PartBox(RecordNo);
    if (!box)
        return;
    TPartBoxObject *obj = BoxObjectOf(steps_->Part(RecordNo));
    const bool flat = box->BorderStyle() == bsNone;
    const int h = box->height();
    // Each level takes two box heights, the lower one for the arrows. With height 20, depth 1
    // starts at 2 * 20 + 10 = 50, or at 51 without a border.
    const int y = Depth * 2 * h + 10 + (flat ? 1 : 0);
    while (int(Layers.size()) <= Depth)
        Layers.push_back(sbExpEditBoxes->horizontalScrollBar()->value() - (CanvasSize - sbExpEditBoxes->viewport()->width()) / 2);
    const int placeholders = CountPlaceholders(box->Text());
    // Keeps the placeholder index, because a child without a box is skipped and the position in
    // the list would then be wrong.
    struct Placed {
        int Index;
        TExpEditBox *Child;
    };
    std::vector<Placed> placed;
    for (int i = 0;; ++i) {
        // Variables count from 1 without gaps; the first one missing ends the loop.
        TOpenExpPart *child = steps_->Child(RecordNo, uint16_t(i + 1));
        if (!child)
            break;
        TExpEditBox *cb = PartBox(child->RecordNo);
        if (!cb)
            continue;
        int g = X + box->PlaceholderX(i) - cb->width() / 2;
        g = std::max(g, Layers[size_t(Depth)]);
        // The parent is moved over its middle child. Take X 2400, placeholders at 20 and 60, two
        // leaf children 100 wide and a gap of 24: the first goes to 2370, the second wants 2410
        // but is pushed to 2494, and X becomes 2494 + 50 - 60 = 2484.
        if (i == placeholders / 2)
            X = g + cb->width() / 2 - box->PlaceholderX(i);
        LayoutPart(child->RecordNo, g, Depth + 1, Layers, Gap);
        // Read from the box after the recursion, as the child may have been moved over its own
        // children.
        Layers[size_t(Depth)] = cb->x() + cb->width() + Gap;
        placed.push_back({i, cb});
    }
    // The arrows wait until all children are placed, because X is final only then.
    if (obj)
        for (const Placed &p : placed)
            if (size_t(p.Index) < obj->Arrows.size() && obj->Arrows[size_t(p.Index)]) {
                TArrowBox *a = obj->Arrows[size_t(p.Index)];
                a->SetArrow(X + box->PlaceholderX(p.Index), y + h + (flat ? 1 : 0), p.Child->x() + p.Child->width() / 2,
                            p.Child->y());
                a->show();
            }
    box->setGeometry(X, y, box->width(), h);
    box->show();
}

// Scrolls horizontally only. A rectangle at 2000 with width 300 in a viewport of 500 gives 2000 -
// 100 = 1900; the scroll bar limits values outside its range.
void TFExpIf::CenterOn(const QRect &R)
{
    const int cw = sbExpEditBoxes->viewport()->width();
    sbExpEditBoxes->horizontalScrollBar()->setValue(R.left() - (cw - R.width()) / 2);
}

void TFExpIf::CenterTree()
{
    QRect all;
    TClassifyQualify &s = *steps_;
    for (int16_t i = 0; i < s.MG.OpenExps->RecordCount(); ++i) {
        auto *rec = static_cast<TIntOpenExpPart *>(s.MG.OpenExps->Records(i));
        if (TExpEditBox *b = PartBox(rec->RecordNo))
            all = all.united(b->geometry());
    }
    if (!all.isNull())
        CenterOn(all);
}

// Scrolls just far enough to keep the caret visible; X is a canvas position. The right limit
// leaves out the width of a scroll bar: with viewport 500, bar width 16, scroll value 2000 and X
// 2490, x is 490, above 484, so the value becomes 2006 and the caret sits at 484.
void TFExpIf::CaretScroll(int X)
{
    QScrollBar *h = sbExpEditBoxes->horizontalScrollBar();
    const int x = X - h->value(); // in the visible part of the tree
    const int cw = sbExpEditBoxes->viewport()->width();
    const int sb = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (x < 0)
        h->setValue(h->value() + x);
    else if (x > cw - sb)
        h->setValue(h->value() + x + sb - cw);
}

// An existing window is only brought to the front and keeps its own expression; Entry is then not
// used. The result may be null.
TFExpIf *OpenExpIf(TMG *MG, TExpCache &ExpCache, const TExpInfo *Entry)
{
    if (!MG)
        return nullptr;
    if (FExpIf) {
        if (QWidget *f = FExpIf->FormFrame()) {
            if (f->isMinimized())
                f->showNormal();
            f->show();
            f->raise();
        }
        return FExpIf;
    }
    EditorLocker->CheckOperation(true, true);
    auto *w = TFBasic::Create<TFExpIf>(nullptr, *MG, ExpCache);
    w->StartExpression(Entry, false);
    // The expression may have ended during the start, and Ended then frees the window. The global
    // is compared first because w may no longer be valid.
    if (FExpIf == w)
        w->FormFrame()->show();
    return FExpIf;
}

// A new width changes only the scroll position, as the boxes keep their places on the canvas.
// Nothing is done without a tree or after the expression has ended.
void TFExpIf::resizeEvent(QResizeEvent *E)
{
    TFMDIChild::resizeEvent(E);
    if (steps_ && !ended_ && steps_->Step > 1)
        CenterTree();
}

// Stored and cancelled are delivered from the event loop, so the expression file window reacts
// only after the current step has returned.
void TFExpIf::FileNotify(int Code) { ExpFileNotify(Code); }
