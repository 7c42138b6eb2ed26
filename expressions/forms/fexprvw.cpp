/*
 * Shows the types of an open grammar in a left list and the expressions of the selected type in a
 * right list, and runs the menu commands that change them. RefreshOTFTList rebuilds the left list,
 * then calls RefreshExpressionList for the right one, which ends in UpdateCommands to set the menu
 * states. Commands that edit the grammar work under an edit lock, and ListenToRadio rebuilds the
 * lists when the grammar broadcasts a change. HandOut lends the grammar to neighbouring windows,
 * so borrowers must be closed and handed null before the grammar is freed. List rows carry bare
 * addresses of objects owned by the viewer or by the linked diagram, so rows must go when those
 * objects go.
 */
#include "expressions/forms/fexprvw.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QMimeData>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/mdbtable.h"
#include "engine/radio.h"
#include "engine/services.h"
#include "expressions/expcache.h"
#include "expressions/expfile.h"
#include "expressions/igediting.h"
#include "expressions/forms/feditexpdlg.h"
#include "expressions/forms/fepopul.h"
#include "expressions/forms/fexpif.h"
#include "expressions/forms/fexptree.h"
#include "expressions/forms/ftexpvw.h"
#include "grammar/editlock.h"
#include "grammar/forms/otfteditor.h"
#include "grammar/forms/roleeditor.h"
#include "grammar/forms/subtypeexpert.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/valuetexts.h"
#include "ui/listboxes.h"
#include "ui/morelessbtn.h"
#include "ui/projectnode.h"
#include "ui/resources.h"
#include "ui/sizepnl.h"
#include "ui/uiservices.h"
#include "ui/uitext.h"

// The constructor sets this without owning anything through it, and the destructor clears it only
// while it still names that viewer. A newer viewer may therefore take the pointer over before an
// older one is freed.
TExpressionViewer *ExpressionViewer = nullptr;

// Built on first use and shared by successive viewers, which is how a toggled setting such as
// ExpressionsVisible carries over to the next window.
TIGViewerOptions &IGViewerOptions()
{
    static TIGViewerOptions options;
    return options;
}

// Hooks may be left unset, so a caller has to test one before calling it, as HandOut does.
TIGViewerHooks &IGViewerHooks()
{
    static TIGViewerHooks hooks;
    return hooks;
}

// Works on plain values and touches no widget; UpdateCommands gathers the input and applies the
// result. Enabled and visible are decided apart: visibility follows the kind of type and the page,
// enabling follows selection and writability. With a writable grammar and a selected type of kind
// 2, Edit Roles, New Subtype, Replace and Reduce are visible and Transform is hidden; kind 3 gives
// the reverse of these.
TViewerCommandState ComputeViewerCommands(const TViewerCommandInput &In)
{
    // Value initialisation starts all flags at false, so a flag that no line below sets stays off.
    TViewerCommandState s{};
    const bool selected = In.GrammarOpen && In.OTFTLineSelected;
    const bool writable = In.Writable;
    // Editing stays possible on a read-only grammar, whereas the commands on the next line also
    // require it to be writable.
    s.EditEnabled = s.EditRolesEnabled = selected;
    s.ReplaceEnabled = s.NewSubtypeEnabled = s.DeleteEnabled = s.RenameEnabled = selected && writable;
    s.SmartSelectEnabled = selected && In.DiagramLinked;
    s.NewExpressionEnabled = In.GrammarOpen && writable;
    s.ShowAllEnabled = In.DiagramLinked;
    // Transform and Reduce change the grammar: only while it is writable.
    s.TransformEnabled = s.ReduceEnabled = selected && writable;
    // These four do not look at the selection, because the visible flags below already hide them
    // when no expression is selected.
    s.EditExpressionEnabled = s.DeleteExpressionEnabled = s.ReplaceExpEnabled = s.EditPopulationEnabled = writable;
    // Kind falls back to 0 without a selection, which switches off all the tests on kind below.
    const int kind = selected ? In.Kind : 0;
    s.EditRolesVisible = s.NewSubtypeVisible = kind != 0 && kind != 3;
    s.ReplaceVisible = s.ReduceVisible = kind == 2;
    s.TransformVisible = kind == 3;
    s.TransFormLineVisible = s.ReduceVisible || s.TransformVisible;
    const bool exp = selected && In.ExpressionSelected;
    // Page 2 lists single population sentences, so the commands that act on a whole expression
    // type are hidden there. Edit Population is the one that stays, which is why its flag does not
    // test the page.
    s.EditExpressionVisible = s.DeleteExpressionVisible = exp && In.Page != 2;
    s.ReplaceExpVisible = exp && In.ObjectTypeExpression && In.Page != 2;
    s.EditPopulationVisible = exp;
    s.EditSeparatorVisible = s.EditExpressionVisible || s.DeleteExpressionVisible || s.ReplaceExpVisible ||
                             s.EditPopulationVisible;
    return s;
}

namespace {

// Item data slot that holds the address of a row's type object as an integer. A row that is only a
// message has no such data, and UpdateCommands uses that to tell the two apart.
constexpr int ObjectRole = Qt::UserRole + 1;

// Indexed by the tab number, so the order must match the order in which the constructor adds the
// tabs.
const char *PageHeaders[3] = {
    "Expression types substituted on the object type level",
    "Expression types substituted on the label type level",
    "Expressions substituted on the label level",
};

// The kind pictures, drawn in code: a purple background is transparent.
QImage KindPicture(int Kind)
{
    // The format has no alpha channel, so the fill colour has to mark the background until Picture
    // turns it transparent. A kind without a case below gives a picture that is background
    // throughout.
    QImage img(16, 12, QImage::Format_RGB32);
    img.fill(QColor(128, 0, 128));
    QPainter p(&img);
    // Smoothed edges would mix the drawing colours with purple, and those mixed pixels would no
    // longer equal the key colour and would stay visible as a fringe.
    p.setRenderHint(QPainter::Antialiasing, false);
    switch (Kind) {
    case 1: // fact type: two role boxes
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(1, 3, 6, 6);
        p.drawRect(7, 3, 6, 6);
        break;
    case 2: // nominalized fact type: role boxes in a frame
        p.setPen(Qt::black);
        p.setBrush(QColor(255, 255, 192));
        p.drawRoundedRect(0, 1, 15, 10, 3, 3);
        p.setBrush(Qt::white);
        p.drawRect(3, 3, 4, 6);
        p.drawRect(7, 3, 4, 6);
        break;
    case 3: // label type: a dashed ellipse
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.setBrush(Qt::white);
        p.drawEllipse(1, 1, 13, 9);
        break;
    case 4: // retry: a circular arrow
        p.setPen(QPen(QColor(0, 128, 0), 2));
        // Qt counts arc angles in sixteenths of a degree: the arc starts at 30 degrees and spans
        // 300, which leaves a gap of 60 degrees in the circle.
        p.drawArc(3, 1, 10, 10, 30 * 16, 300 * 16);
        break;
    }
    return img;
}

// A bitmap already registered under the name wins; the drawn one is registered just when there is
// none. The lambda copies Kind because it may run after this call has returned.
QPixmap Picture(const std::string &Name, int Kind)
{
    if (!BitmapResourceExists(Name))
        RegisterBitmapResource(Name, [Kind] { return KindPicture(Kind); });
    return WithTransparentColor(TResBitmap::CreateFromResource(Name), PurpleColor());
}

std::string FileNamePart(const std::string &Path)
{
    return std::filesystem::path(Path).filename().string();
}

// The result is empty or ends in a slash, so a file name can be appended directly: "/data/a.ig"
// gives "/data/" and "a.ig" gives an empty string. For "/a.ig" the parent is already "/", and the
// test on the last character avoids doubling it.
std::string DirectoryPart(const std::string &Path)
{
    std::string dir = std::filesystem::path(Path).parent_path().string();
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

// Pads the code to at least six characters, because the drawing and dragging code splits a line at
// that fixed position. A code text of three characters gets three spaces; a longer one than six is
// not cut.
std::string ExpCodeColumn(const TIntExpRel &Exp)
{
    // Needs both the fact type bit and a Derivable value of exactly 1, so an object type
    // expression is never starred.
    const bool star = (Exp.Code & ExpCodeFactTypeBit) && Exp.Derivable == 1;
    std::string code = ExpCodeToText(Exp.Code, star);
    if (code.size() < 6)
        code.append(6 - code.size(), ' ');
    return code;
}

} // namespace

// Closes the windows that borrow the grammar: the shell's hook when set, else at least the
// classify/qualify window, which must not outlive the grammar and the entry it was started with.
static void CloseBorrowers()
{
    if (IGViewerHooks().CloseDependentWindows)
        IGViewerHooks().CloseDependentWindows();
    // Tested after the hook has run, since the hook may already have closed this window and
    // cleared the pointer.
    if (FExpIf)
        FExpIf->Close();
}

// Draws the OTFT lines through the IG viewer while it exists; the list's own drawing otherwise.
class TOTFTDelegate : public QStyledItemDelegate {
public:
    // The list becomes the parent and so frees the delegate; Qt's setItemDelegate does not take
    // ownership.
    explicit TOTFTDelegate(QListWidget *List) : QStyledItemDelegate(List) {}
    bool OwnerDrawn = true;
    int ItemHeight = 16;

    void paint(QPainter *P, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        // Painting needs the live viewer for its pictures and colours. Between the destruction of
        // one viewer and the creation of another the rows fall back to Qt's plain drawing.
        if (!OwnerDrawn || !ExpressionViewer) {
            QStyledItemDelegate::paint(P, Option, Index);
            return;
        }
        // A row without object data yields the integer 0 and thus a null pointer, which
        // lbOTFTsDrawItem takes as the sign of a message row.
        auto *obj = reinterpret_cast<const TOTFTypeCodeObj *>(Index.data(ObjectRole).value<quintptr>());
        ExpressionViewer->lbOTFTsDrawItem(*P, Option.rect, Index.data(Qt::DisplayRole).toString(), obj,
                                          Option.state & QStyle::State_Selected, ItemHeight);
    }
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(Option, Index);
        s.setHeight(ItemHeight);
        return s;
    }
};

// Can be called repeatedly on the same list: an existing delegate is updated and a new one is made
// only when the list has another kind. The row layout is redone just when the height changes,
// while the repaint happens on each call.
void InstallOTFTDrawing(QListWidget *List, bool OwnerDrawn, int ItemHeight)
{
    auto *d = dynamic_cast<TOTFTDelegate *>(List->itemDelegate());
    if (!d) {
        d = new TOTFTDelegate(List);
        List->setItemDelegate(d);
    }
    d->OwnerDrawn = OwnerDrawn;
    if (d->ItemHeight != ItemHeight) {
        d->ItemHeight = ItemHeight;
        List->doItemsLayout();
    }
    List->viewport()->update();
}

// Returns 0 for a list that InstallOTFTDrawing has not been applied to.
int OTFTDrawingItemHeight(QListWidget *List)
{
    auto *d = dynamic_cast<TOTFTDelegate *>(List->itemDelegate());
    return d ? d->ItemHeight : 0;
}

bool OTFTDrawingOwnerDrawn(QListWidget *List)
{
    auto *d = dynamic_cast<TOTFTDelegate *>(List->itemDelegate());
    return d && d->OwnerDrawn;
}

// Builds the widgets and menus first, then connects them, then sets the state, because the later
// steps use the earlier objects: ApplyPictures writes a menu caption and RefreshOTFTList reads
// both lists and the tabs. The cache is borrowed and may be null, so commands that need it test
// it. No grammar is open yet, so the first refresh leaves both lists empty.
TExpressionViewer::TExpressionViewer(QWidget *AOwner, TExpCache *AExpCache)
    : TFFileMDIChild(AOwner, WindowIDs::ExpressionViewer), ExpCache(AExpCache)
{
    setObjectName("ExpressionViewer");
    setWindowTitle("IG Viewer");
    resize(600, 360);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlObjectFactType = new QWidget(this);
    pnlObjectFactType->setObjectName("pnlObjectFactType");
    pnlObjectFactType->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *left = new QVBoxLayout(pnlObjectFactType);
    left->setContentsMargins(2, 2, 2, 2);
    left->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    lblObjectFactType = new QLabel("Object types / fact types", pnlObjectFactType);
    lblObjectFactType->setObjectName("lblObjectFactType");
    btnShowHideExp = new TMoreLessSpeedButton(pnlObjectFactType);
    btnShowHideExp->setObjectName("btnShowHideExp");
    btnShowHideExp->setText(">>");
    btnShowHideExp->SetClickedCaption("<<");
    titleRow->addWidget(lblObjectFactType, 1);
    titleRow->addWidget(btnShowHideExp);
    left->addLayout(titleRow);
    lbOTFTs = new TSearchListBox(pnlObjectFactType);
    lbOTFTs->setObjectName("lbOTFTs");
    lbOTFTs->setSortingEnabled(false); // filled in name order
    lbOTFTs->setContextMenuPolicy(Qt::CustomContextMenu);
    left->addWidget(lbOTFTs, 1);
    cbLinkedTo = new QComboBox(pnlObjectFactType);
    cbLinkedTo->setObjectName("cbLinkedTo");
    left->addWidget(cbLinkedTo);
    pnlObjectFactType->setFixedWidth(200);
    layout->addWidget(pnlObjectFactType);

    pnlResizer = new TResizePanel(this);
    pnlResizer->setObjectName("pnlResizer");
    pnlResizer->SetResizePanel(pnlObjectFactType);
    // The two limits also serve btnShowHideExpClick, which takes their sum, 130 + 150 = 280, as
    // the widest left panel when the expressions come back.
    pnlResizer->ClipLeft = 130;
    pnlResizer->ClipWidth = 150;
    pnlResizer->setFixedWidth(4);
    layout->addWidget(pnlResizer);

    pnlExpressions = new QWidget(this);
    pnlExpressions->setObjectName("pnlExpressions");
    auto *right = new QVBoxLayout(pnlExpressions);
    right->setContentsMargins(0, 2, 2, 0);
    right->setSpacing(0);
    pnlExpressionsTop = new QLabel(pnlExpressions);
    pnlExpressionsTop->setObjectName("pnlExpressionsTop");
    right->addWidget(pnlExpressionsTop);
    lbExpressions = new TMultiScrollListBox(pnlExpressions);
    lbExpressions->setObjectName("lbExpressions");
    right->addWidget(lbExpressions, 1);
    tabExpressions = new QTabBar(pnlExpressions);
    tabExpressions->setObjectName("tabExpressions");
    tabExpressions->setShape(QTabBar::RoundedSouth);
    right->addWidget(tabExpressions);
    layout->addWidget(pnlExpressions, 1);

    // Menus.
    pmOTFTs = new QMenu(this);
    pmOTFTs->setObjectName("pmOTFTs");
    auto add = [](QMenu *M, const char *Name, const char *Caption, const char *Shortcut = nullptr) {
        QAction *a = M->addAction(Caption);
        a->setObjectName(Name);
        if (Shortcut)
            a->setShortcut(QKeySequence(Shortcut));
        // With this context a key works only while a widget that holds the action has the focus. A
        // window-wide shortcut would let Del fire from anywhere in the window, and Return, which
        // belongs to both miEdit and miShowTree, would be ambiguous.
        a->setShortcutContext(Qt::WidgetShortcut);
        return a;
    };
    miEdit = add(pmOTFTs, "miEdit", "&Edit...", "Return");
    miEditRoles = add(pmOTFTs, "miEditRoles", "Edi&t Roles...");
    miDelete = add(pmOTFTs, "miDelete", "&Delete...", "Del");
    miRename = add(pmOTFTs, "miRename", "&Rename...");
    miReplace = add(pmOTFTs, "miReplace", "Rep&lace...");
    pmOTFTs->addSeparator();
    miNewExpression = add(pmOTFTs, "miNewExpression", "&New Expression", "Ins");
    miNewSubtype = add(pmOTFTs, "miNewSubtype", "Ne&w Subtype...");
    // Kept in a member because UpdateCommands hides this separator together with the Transform and
    // Reduce items.
    miTransFormLine = pmOTFTs->addSeparator();
    miTransFormLine->setObjectName("miTransFormLine");
    miTransformLToN = add(pmOTFTs, "miTransformLToN", "Trans&form to Nominalized Fact Type...");
    miReduceOTFT = add(pmOTFTs, "miReduceOTFT", "Redu&ce");
    pmOTFTs->addSeparator();
    miShowTreeOTFT = add(pmOTFTs, "miShowTreeOTFT", "Show &Tree");
    QMenu *doc = pmOTFTs->addMenu("Sho&w Documentation:");
    doc->setObjectName("miShowDoc");
    miShowDocFT = add(doc, "miShowDocFT", "Object Types / Fact Types");
    miShowDocTables = add(doc, "miShowDocTables", "Tables");
    miSmartSelect = add(pmOTFTs, "miSmartSelect", "&Smart Select");
    pmOTFTs->addSeparator();
    miShowAll = add(pmOTFTs, "miShowAll", "Hide OTFTs on IGD");
    miShowLabelTypes = add(pmOTFTs, "miShowLabelTypes", "Hide Label Types");
    miShowFacttypes = add(pmOTFTs, "miShowFacttypes", "Hide Fact Types");
    miShowNomFacttypes = add(pmOTFTs, "miShowNomFacttypes", "Hide Nominalized Fact Types");
    miShowIndicators = add(pmOTFTs, "miShowIndicators", "Hide Pictures");

    pmExpressions = new QMenu(this);
    pmExpressions->setObjectName("pmExpressions");
    miEditExpression = add(pmExpressions, "miEditExpression", "&Edit...");
    miDeleteExpression = add(pmExpressions, "miDeleteExpression", "&Delete...");
    miReplaceExp = add(pmExpressions, "miReplaceExp", "&Replace...");
    miEditPopulation = add(pmExpressions, "miEditPopulation", "Edit &Population...");
    miEditSeparator = pmExpressions->addSeparator();
    miEditSeparator->setObjectName("miEditSeparator");
    miShowTree = add(pmExpressions, "miShowTree", "Show &Tree", "Return");
    pmExpressions->addSeparator();
    miShowObjectTypeExps = add(pmExpressions, "miShowObjectTypeExps", "Hide &Object (Type) Expressions");
    miShowFactTypeExps = add(pmExpressions, "miShowFactTypeExps", "Hide &Fact (Type) Expressions");

    // One binder serves the whole menu because the click handlers share one signature. Each
    // handler runs inside Guarded, so a new command should be connected through here as well.
    auto bind = [this](QAction *A, void (TExpressionViewer::*Handler)()) {
        connect(A, &QAction::triggered, this, [this, Handler] { Guarded([&] { (this->*Handler)(); }); });
    };
    bind(miEdit, &TExpressionViewer::miEditClick);
    bind(miEditRoles, &TExpressionViewer::miEditRolesClick);
    bind(miDelete, &TExpressionViewer::miDeleteClick);
    bind(miRename, &TExpressionViewer::miRenameClick);
    bind(miReplace, &TExpressionViewer::miReplaceClick);
    bind(miNewExpression, &TExpressionViewer::miNewExpressionClick);
    bind(miNewSubtype, &TExpressionViewer::miNewSubtypeClick);
    bind(miTransformLToN, &TExpressionViewer::miTransformLToNClick);
    bind(miReduceOTFT, &TExpressionViewer::miReduceOTFTClick);
    bind(miShowTreeOTFT, &TExpressionViewer::miShowTreeClick);
    bind(miShowDocFT, &TExpressionViewer::miShowDocFTClick);
    bind(miShowDocTables, &TExpressionViewer::miShowDocTablesClick);
    bind(miSmartSelect, &TExpressionViewer::miSmartSelectClick);
    bind(miShowAll, &TExpressionViewer::miShowAllClick);
    bind(miShowLabelTypes, &TExpressionViewer::miShowLabelTypesClick);
    bind(miShowFacttypes, &TExpressionViewer::miShowFacttypesClick);
    bind(miShowNomFacttypes, &TExpressionViewer::miShowNomFacttypesClick);
    bind(miShowIndicators, &TExpressionViewer::miShowIndicatorsClick);
    bind(miEditExpression, &TExpressionViewer::miEditExpressionClick);
    bind(miDeleteExpression, &TExpressionViewer::miDeleteExpressionClick);
    bind(miReplaceExp, &TExpressionViewer::miReplaceExpClick);
    bind(miEditPopulation, &TExpressionViewer::miEditPopulationClick);
    bind(miShowTree, &TExpressionViewer::miShowTreeClick);
    bind(miShowObjectTypeExps, &TExpressionViewer::miShowObjectTypeExpsClick);
    bind(miShowFactTypeExps, &TExpressionViewer::miShowFactTypeExpsClick);

    // The menus' keys work in their lists.
    lbOTFTs->addActions({miEdit, miDelete, miNewExpression});
    // Only the inner list box can have the focus for this key, so the action is added there and
    // not to the scrolling wrapper.
    lbExpressions->ListBox()->addAction(miShowTree);
    lbOTFTs->OnClick = [this] { Guarded([&] { lbOTFTsClick(); }); };
    connect(lbOTFTs, &QListWidget::itemDoubleClicked, this, [this] { Guarded([&] { lbOTFTsDblClick(); }); });
    connect(lbOTFTs, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { Guarded([&] { lbOTFTsRightClick(P); }); });
    connect(pnlObjectFactType, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { pmOTFTs->popup(pnlObjectFactType->mapToGlobal(P)); });
    lbExpressions->OnListboxClick = [this] { Guarded([&] { lbExpressionsListboxClick(); }); };
    lbExpressions->OnListboxDblClick = [this] { Guarded([&] { lbExpressionsListboxDblClick(); }); };
    // Ignores a right press made while the left button is held, so that a drag or selection in
    // progress is not broken by a menu.
    lbExpressions->OnListboxMouseDown = [this](QMouseEvent *E) {
        if (E->button() == Qt::RightButton && !(E->buttons() & Qt::LeftButton))
            Guarded([&] { lbExpressionsRightClick(E->position().toPoint()); });
    };
    // Mouse events of a Qt item view arrive at its viewport, so a filter on the list box itself
    // would not see the moves that start a drag.
    lbExpressions->ListBox()->viewport()->installEventFilter(this);
    connect(tabExpressions, &QTabBar::currentChanged, this, [this] { Guarded([&] { tabExpressionsClick(); }); });
    // Qt emits activated for a choice made by the user and not for setCurrentIndex, so this
    // handler does not run when the code moves the combo.
    connect(cbLinkedTo, &QComboBox::activated, this, [this] { Guarded([&] { cbLinkedToChange(); }); });
    connect(btnShowHideExp, &QToolButton::clicked, this, [this] { Guarded([&] { btnShowHideExpClick(); }); });

    // 1-3: expressions panel, grammar, cache, pictures.
    if (!IGViewerOptions().ExpressionsVisible) {
        pnlExpressions->hide();
        pnlResizer->hide();
        SetSizeLimits(140, 0, 160, 0);
        // Undoes the fixed width of 200 given above; otherwise the left panel could not fill the
        // window once it stands alone.
        pnlObjectFactType->setMaximumWidth(QWIDGETSIZE_MAX);
        pnlObjectFactType->setMinimumWidth(0);
        btnShowHideExp->SetClickedState(true);
    } else
        SetSizeLimits(400, 0, 160, 0);
    PrintTitle = "IG";
    BmpCancel = Picture("BMP_CANCEL", 0);
    BmpRetry = Picture("BMP_RETRY", 4);
    BmpLabelType = Picture("BMP_LABELTYPE", 3);
    BmpFactType = Picture("BMP_FACTTYPE", 1);
    BmpNomFactType = Picture("BMP_NOMFACTTYPE", 2);
    // 4: the linked-diagram combo (diagram windows add their lines).
    cbLinkedTo->addItem("Active IG");
    cbLinkedTo->setCurrentIndex(0);
    cbLinkedTo->setEnabled(false);
    // 5-6: filters and pictures.
    ShowIndicators = IGViewerOptions().ShowPictures;
    ApplyPictures();
    // 7: the expression list.
    lbExpressions->SetMargin(6 * std::abs(lbExpressions->ListBox()->font().pointSize()) + 4);
    lbExpressions->OnDrawItem = [this](QPainter &P, const QRect &R, int Index, bool Selected) {
        lbExpressionsDrawItem(P, R, Index, Selected);
    };
    // 8: pages.
    {
        // Adding the first tab makes it current and emits currentChanged, which would run a list
        // refresh in the middle of the set-up.
        QSignalBlocker block(tabExpressions);
        tabExpressions->addTab("OTL");
        tabExpressions->addTab("LTL");
        tabExpressions->addTab("LL");
        tabExpressions->setCurrentIndex(0);
    }
    ExpressionViewer = this;
    RefreshOTFTList();
    // Registered under this, the same key the destructor uses to remove the listener; without that
    // removal the station would call into a freed viewer.
    if (DataChangeStation)
        DataChangeStation->AddListener(this, [this](TRadioStation &S, int16_t &Msg, void *Sender) {
            ListenToRadio(S, Msg, Sender);
        });
}

TExpressionViewer::~TExpressionViewer()
{
    // A viewer that was closed and is only freed now (ExpressionViewer no longer names it) has
    // let go of its grammar already; the borrowers belong to its successor then.
    const bool current = ExpressionViewer == this;
    // Cleared before anything is torn down, so that painting triggered meanwhile no longer goes
    // through this viewer.
    if (current)
        ExpressionViewer = nullptr;
    if (DataChangeStation)
        DataChangeStation->RemoveListener(this);
    // Borrowers let go before the grammar and the entry pair go.
    if (current || IG) {
        // An exception that left a destructor would end the program, so whatever closing a window
        // throws is dropped here.
        try {
            CloseBorrowers();
        } catch (...) {
        }
    }
    // The entry holds a bare pointer to the section, so it goes first.
    NewExpEntry.reset();
    NewExpSection.reset();
    if (IG) {
        // The borrowers get null while the grammar still exists, and only then is it freed.
        // Document points into the grammar and is cleared with it.
        HandOut(nullptr);
        IG.reset();
        Document = nullptr;
    } else if (current)
        HandOut(nullptr);
    // The small viewer was given the addresses held in otftObjects_, so it is emptied before
    // ClearOTFTList frees them.
    if (FTinyExpressionViewer && current)
        FTinyExpressionViewer->SetItems({});
    ClearOTFTList();
    ClearExpressionList();
}

void TExpressionViewer::FormCreate()
{
    if (IconResourceExists("ICO_IG"))
        setWindowIcon(LoadIconResource("ICO_IG"));
}

// ---- the document --------------------------------------------------------------------------------

void TExpressionViewer::HandOut(TMG *Grammar)
{
    // Sends one grammar pointer to all the neighbours, or withdraws it when given null.
    // NewDocument and the destructor rely on the null call coming before the grammar is released,
    // so a new borrower should be added here.
    TIGViewerHooks &h = IGViewerHooks();
    if (h.SetRollupDatabase)
        h.SetRollupDatabase(Grammar);
    if (h.SetExpressionFileIG)
        h.SetExpressionFileIG(Grammar);
    ShellServices().SetActiveRepository(Grammar);
    if (FExpTree)
        FExpTree->SetIG(Grammar);
    if (h.SetFactTypeDocGrammar)
        h.SetFactTypeDocGrammar(Grammar);
    if (h.SetTableDocGrammar)
        h.SetTableDocGrammar(Grammar);
}

void TExpressionViewer::SetColumnNameAlgo()
{
    // A negative answer means that the project has made no choice. Project value 0 is a real
    // choice and wins; project value -1 with the option at 2 gives 2.
    int algo = -1;
    if (IGViewerOptions().ProjectColumnNameAlgo)
        algo = IGViewerOptions().ProjectColumnNameAlgo();
    IG->ColumnNameAlgo = algo >= 0 ? uint8_t(algo) : IGViewerOptions().ColumnNameAlgo;
}

TProjectIGNode *TExpressionViewer::IGNode() const
{
    // Gives null both when there is no node and when the node is of another kind, so callers test
    // the result before reading its reference.
    return dynamic_cast<TProjectIGNode *>(FileNode);
}

void TExpressionViewer::NewIG(TProjectIGNode *Node)
{
    // The old grammar goes through NewDocument, which closes its borrowers; overwriting IG
    // directly would leave them with a dangling pointer.
    if (IG)
        NewDocument();
    IG = TMG::Create();
    // A borrowed pointer into the grammar's header, valid only as long as IG holds this grammar.
    Document = IG->Header.get();
    FileNode = Node;
    Document->IGFileName = Node ? Node->Reference : std::string();
    Document->BaseDirectory.clear();
    SetColumnNameAlgo();
    HandOut(IG.get());
    RefreshOTFTList();
}

void TExpressionViewer::LoadFromNode(TProjectNode *Node)
{
    if (IG)
        NewDocument();
    auto *node = dynamic_cast<TProjectIGNode *>(Node);
    // A null node just closes the current document and shows an empty list.
    if (!Node) {
        RefreshOTFTList();
        return;
    }
    try {
        TBusyCursor busy;
        // Read into a local first, so IG is set only by a complete load. The old document is
        // already gone at this point, so a failed read leaves the viewer without a grammar, and
        // the handler below shows that before passing the error on.
        std::unique_ptr<TMG> loaded = TMG::LoadFromFile(Node->FileName);
        IG = std::move(loaded);
        Document = IG->Header.get();
        FileNode = Node;
        Document->IGFileName = node ? node->Reference : std::string();
        Document->BaseDirectory = DirectoryPart(Node->FileName);
        SetColumnNameAlgo();
        // Comes after the file name, directory and naming rule are set, so the neighbours receive
        // a grammar that is ready to use.
        HandOut(IG.get());
    } catch (...) {
        RefreshOTFTList();
        // Repaints at once instead of waiting for the event loop, so the emptied list is on screen
        // before the error reaches whoever handles it.
        lbOTFTs->repaint();
        throw;
    }
    RefreshOTFTList();
    lbOTFTs->repaint();
}

void TExpressionViewer::SaveToFile(const std::string &FileName)
{
    if (!IG || !FileNode || FileName.empty())
        return;
    // Asked before any header field changes, because the code that restores those fields covers
    // only the write itself.
    if (EditorLocker)
        EditorLocker->CheckOperation(false, true);
    TMHeader &h = *IG->Header;
    // The header is part of what gets written, so it must be changed before the write. These
    // copies let the handler put it back, together with the modified and undo marks, if writing
    // fails.
    const std::string oldName = h.Name, oldRef = h.IGFileName, oldBase = h.BaseDirectory;
    const bool oldModified = IG->Modified, oldUndoCut = IG->UndoCut;
    // A grammar that still has the default name takes it from the file, without directory and
    // extension and cut to 40 characters: "/data/orders.ig" gives "orders".
    if (h.Name == EntryKindDefaultNames[pkIG])
        h.Name = std::filesystem::path(FileName).stem().string().substr(0, 40);
    auto *node = IGNode();
    h.IGFileName = node ? node->Reference : std::string();
    h.BaseDirectory = DirectoryPart(FileNode->FileName);
    try {
        TBusyCursor busy;
        // Written to a temporary file and renamed over the old one; the undo history goes only
        // once the new file is in place.
        IG->SaveToFile(FileName);
    } catch (...) {
        h.Name = oldName;
        h.IGFileName = oldRef;
        h.BaseDirectory = oldBase;
        IG->Modified = oldModified;
        IG->UndoCut = oldUndoCut;
        throw;
    }
    if (!IGViewerOptions().UndoAfterSave)
        IG->ClearUndo();
    // Updated only after a successful write; the window caption, refreshed by the next call, is
    // built from it.
    FileNode->FileName = FileName;
    UpdateCommands();
}

void TExpressionViewer::NewDocument()
{
    // The order matters: close the windows that borrow the grammar, hand null to the neighbours,
    // then free it. The refresh afterwards drops rows that belong to the old document.
    CloseBorrowers();
    HandOut(nullptr);
    IG.reset();
    Document = nullptr;
    LinkedDiagram = nullptr;
    RefreshOTFTList();
    // The read-only mark lives in the locker and not in the grammar, so without this it would
    // carry over to the next document.
    if (EditorLocker && EditorLocker->IsReadOnly())
        EditorLocker->ClearReadOnly();
}

bool TExpressionViewer::GetModified()
{
    return IG && IG->Modified;
}

void TExpressionViewer::SetModified(bool Value)
{
    if (IG)
        IG->SetModified(Value);
}

std::string TExpressionViewer::IGFileName() const
{
    return FileNode ? FileNode->FileName : std::string();
}

bool TExpressionViewer::CloseDocumentAsking()
{
    // The result tells the caller whether the document is gone: false means that the user refused,
    // cancelled, or that saving failed. With no grammar open both questions are skipped.
    if (IG && EditorLocker && EditorLocker->IsLocked()) {
        const int r = UserDialogs().MessageDlg(
            "The grammar is currently being edited. Closing the grammar might cause loss of information. "
            "Are you sure you want to close this grammar?",
            mtWarning, mbYesNo);
        if (r != mrYes)
            return false;
        // Dependent windows are closed while the lock is still held, and only then is it released.
        if (IGViewerHooks().CloseDependentWindows)
            IGViewerHooks().CloseDependentWindows();
        EditorLocker->Unlock();
    }
    // Asked after the dependent windows have closed, so a change they make while closing still
    // counts as unsaved.
    if (GetModified()) {
        const std::string text = "Save changes to IG: " + IGFileName() + "?";
        const int r = UserDialogs().MessageDlg(text, mtConfirmation, mbYesNoCancel);
        if (r == mrCancel)
            return false;
        if (r == mrYes) {
            try {
                // A failing save is reported and keeps the document open, so the changes are not
                // lost. Answering No skips the save and lets NewDocument discard them.
                SaveToFile(IGFileName());
            } catch (const std::exception &e) {
                UserDialogs().MessageDlg(e.what(), mtError, mbOK);
                return false;
            }
        }
    }
    NewDocument();
    return true;
}

// ---- lists ---------------------------------------------------------------------------------------

void TExpressionViewer::ClearOTFTList()
{
    // Rows go before the objects, because a row holds the bare address of its object and could
    // otherwise be painted with a freed one.
    lbOTFTs->clear();
    otftObjects_.clear();
}

void TExpressionViewer::ClearExpressionList()
{
    // Clears the rows and the two parallel vectors together, since a row number is the index into
    // both.
    lbExpressions->Clear();
    expObjects_.clear();
    expLines_.clear();
}

void TExpressionViewer::RefreshOTFTList()
{
    // Remembers the row number and not the name, so after a deletion the selection lands on the
    // row that moved into the gap.
    int pos = lbOTFTs->currentRow();
    // Prevents painting while rows and objects are being replaced.
    lbOTFTs->setUpdatesEnabled(false);
    {
        // Clearing and filling would otherwise emit selection signals while the list is half
        // built.
        QSignalBlocker block(lbOTFTs);
        lbOTFTs->clearSelection();
        ClearOTFTList();
        OTFTsFromDiagram = false;
        lbOTFTs->setSelectionMode(QAbstractItemView::SingleSelection);
        lbOTFTs->setDragEnabled(false);
        // Lets a type through only when the filter for its kind is on; kinds other than 1, 2 and 3
        // are never listed.
        auto passes = [this](uint8_t Kind) {
            return (Kind == 3 && ShowLabelTypes) || (Kind == 1 && ShowFactTypes) || (Kind == 2 && ShowNomFactTypes);
        };
        auto addLine = [this](const std::string &Name, const TOTFTypeCodeObj *Obj) {
            auto *item = new QListWidgetItem(ToQ(Name));
            // Set only for real types, so the message row below counts as no selection in
            // UpdateCommands.
            if (Obj)
                item->setData(ObjectRole, QVariant::fromValue(quintptr(Obj)));
            lbOTFTs->addItem(item);
        };
        // The cases are tried in this order: no grammar leaves the list empty, a diagram with
        // synchronizing off gives one message row, an attached diagram supplies its own types, and
        // in the remaining case the grammar does.
        if (!IG) {
        } else if (LinkedDiagram && !LinkedDiagram->GetDirectUpdate()) {
            addLine("(Synchronize Off)", nullptr);
        } else if (LinkedDiagram && !LinkedDiagram->Detached()) {
            // These objects stay the property of the diagram and are not copied. Status 1 marks a
            // type that is not on the diagram yet; others show only while ShowOTFTsOnIGD is on.
            for (const auto &[name, obj] : LinkedDiagram->OTFTypes())
                if (obj && passes(obj->Code) && (obj->Status == 1 || ShowOTFTsOnIGD))
                    addLine(name, obj);
            lbOTFTs->setSelectionMode(QAbstractItemView::ExtendedSelection);
            lbOTFTs->setDragEnabled(true);
            OTFTsFromDiagram = true;
        } else {
            for (int16_t i = 0; i < IG->OFTypes->RecordCount(); ++i) {
                TIntOFType *t = IG->OFTypes->GetOFType(i);
                if (!passes(t->Kind))
                    continue;
                // Owned by the vector as separate heap objects, so the addresses stored in the
                // rows survive when the vector grows.
                otftObjects_.push_back(std::make_unique<TOTFTypeCodeObj>(t->Kind));
                addLine(t->Name, otftObjects_.back().get());
            }
        }
        const int count = lbOTFTs->count();
        // Keeps the old row where possible: with three rows left, row 5 becomes 2 and -1 becomes
        // 0. An empty list gives -1.
        pos = count == 0 ? -1 : std::clamp(pos, 0, count - 1);
        if (pos >= 0) {
            lbOTFTs->setCurrentRow(pos);
            lbOTFTs->item(pos)->setSelected(true);
            // Leaves four rows visible above the selected one: for row 10, row 6 goes to the top.
            if (pos > 4)
                lbOTFTs->scrollToItem(lbOTFTs->item(pos - 4), QAbstractItemView::PositionAtTop);
        }
        // Recorded so that a click on the row selected here does not rebuild the expression list
        // again.
        LastOTFTIndex = int16_t(pos);
    }
    lbOTFTs->setUpdatesEnabled(true);
    RefreshExpressionList();
    RefreshTinyViewer();
    UpdateDocumentationWindows();
}

std::string TExpressionViewer::SelectedOFTypeName() const
{
    const int pos = lbOTFTs->currentRow();
    if (!IG || pos < 0 || pos >= lbOTFTs->count())
        return std::string();
    return FromQ(lbOTFTs->item(pos)->text());
}

TIntOFType *TExpressionViewer::SelectedOFType() const
{
    const int pos = lbOTFTs->currentRow();
    if (!IG || !IG->OFTypes || pos < 0 || pos >= lbOTFTs->count())
        return nullptr;
    // Looked up by name because a row number is not a record number: filters skip types, and a
    // linked diagram supplies its own rows. The record belongs to the grammar and should be
    // fetched anew after a change. Null means that nothing usable is selected.
    return IG->OFTypes->FindByName(SelectedOFTypeName());
}

void TExpressionViewer::RefreshExpressionList()
{
    QListWidget *list = lbExpressions->ListBox();
    int pos = list->currentRow();
    list->setUpdatesEnabled(false);
    {
        QSignalBlocker block(list);
        ClearExpressionList();
        TIntOFType *ot = SelectedOFType();
        const int page = tabExpressions->currentIndex();
        // Needs the grammar, the cache and a selected type; if one is missing the list stays
        // empty.
        if (IG && ExpCache && ot) {
            std::vector<TIntExpRel *> exps;
            {
                TMSearchObj search;
                // The search object carries the position from one call to the next, so it must
                // start fresh for each new search.
                while (TIntExpRel *e = IG->ExpRels->FindNextOfOFType(search, ot->Name))
                    exps.push_back(e);
            }
            // Sorted by code, so the lines that one expression type yields on the pages with
            // several texts follow the order of the codes.
            std::sort(exps.begin(), exps.end(), [](TIntExpRel *a, TIntExpRel *b) { return a->Code < b->Code; });
            // Adds to the texts, the objects and the list box in one step. ExpressionLine and
            // ExpressionObject rely on all three having the same index.
            auto addLine = [this](const std::string &S, int Nr, uint16_t Code, uint16_t Status) {
                expLines_.push_back(S);
                expObjects_.push_back(std::make_unique<TExpCodeResultObj>(Nr, Code, Status));
                lbExpressions->AddObject(S, expObjects_.back().get());
            };
            for (TIntExpRel *e : exps) {
                const bool fact = e->Code & ExpCodeFactTypeBit;
                if ((fact && !ShowFactTypeExps) || (!fact && !ShowObjectTypeExps))
                    continue;
                const std::string code = ExpCodeColumn(*e);
                const uint16_t c = e->Code;
                if (page == 0) {
                    uint16_t status = 0;
                    // The first page has one line for each expression type, so the number stored
                    // with it is simply 0. The call also fills in the status that selects the
                    // line's picture.
                    std::string text = ExpCache->ExpTypeTextOTL(c, status);
                    addLine(code + QuoteExpression(text, c), 0, c, status);
                } else if (page == 1) {
                    std::unique_ptr<TExpStringList> texts = ExpCache->ExpTypeTextsLTL(c);
                    QuoteExpressionList(*texts, c);
                    // The stored number is the position in the cache's list of texts.
                    // SelectedSentence uses it later to fetch the same text again.
                    for (int i = 0; i < texts->Count(); ++i)
                        addLine(code + texts->Strings(i), i, c, texts->Stack(i).Status);
                } else {
                    std::unique_ptr<TTupleNrStringList> texts = ExpCache->PopulationExpressionTexts(c);
                    QuoteExpressionList(*texts, c);
                    // Here the number counts population sentences, and GetDraggedSentence uses it
                    // to find the tuple behind a line.
                    for (int i = 0; i < texts->Count(); ++i)
                        addLine(code + texts->Strings(i), i, c, texts->Stack(i).Status);
                }
            }
        }
        const int count = list->count();
        pos = count == 0 ? -1 : std::clamp(pos, 0, count - 1);
        if (pos >= 0) {
            list->setCurrentRow(pos);
            if (pos > 4)
                list->scrollToItem(list->item(pos - 4), QAbstractItemView::PositionAtTop);
        }
    }
    list->setUpdatesEnabled(true);
    UpdateCommands();
    // Updates the tree only if its window exists; ShowExpressionTree would otherwise create one on
    // each refresh.
    if (FExpTree)
        ShowExpressionTree();
}

int TExpressionViewer::ExpressionCount() const
{
    return int(expLines_.size());
}

std::string TExpressionViewer::ExpressionLine(int Index) const
{
    // An index outside the list, such as the -1 of a list without a current row, gives an empty
    // string.
    return Index >= 0 && Index < ExpressionCount() ? expLines_[size_t(Index)] : std::string();
}

const TExpCodeResultObj *TExpressionViewer::ExpressionObject(int Index) const
{
    // Null for an index out of range, so callers can pass the current row unchecked. The object
    // lives until the next rebuild of the expression list.
    return Index >= 0 && Index < ExpressionCount() ? expObjects_[size_t(Index)].get() : nullptr;
}

std::vector<std::pair<std::string, const TOTFTypeCodeObj *>> TExpressionViewer::OTFTLines() const
{
    // The addresses in the result are not owned by the caller and hold only until the list is
    // rebuilt; a message row gives null.
    std::vector<std::pair<std::string, const TOTFTypeCodeObj *>> out;
    for (int i = 0; i < lbOTFTs->count(); ++i)
        out.emplace_back(FromQ(lbOTFTs->item(i)->text()),
                         reinterpret_cast<const TOTFTypeCodeObj *>(lbOTFTs->item(i)->data(ObjectRole).value<quintptr>()));
    return out;
}

int32_t TExpressionViewer::SelectedExpCode() const
{
    const auto *obj = ExpressionObject(lbExpressions->ListBox()->currentRow());
    // Wider than the 16-bit code so that -1 can mean no selection without clashing with a real
    // code.
    return obj ? int32_t(obj->ExpCode) : -1;
}

// ---- commands state ------------------------------------------------------------------------------

void TExpressionViewer::UpdateCommands()
{
    const int page = std::max(0, tabExpressions->currentIndex());
    pnlExpressionsTop->setText(PageHeaders[std::clamp(page, 0, 2)]);
    std::string caption = "IG Viewer";
    // With the expressions hidden the window is narrow, so the title has just the file name;
    // otherwise it has the full path.
    if (FileNode && !FileNode->FileName.empty())
        caption = pnlExpressions->isHidden() ? FileNamePart(FileNode->FileName) : FileNode->FileName;
    setWindowTitle(ToQ(caption));

    TViewerCommandInput in;
    in.GrammarOpen = IG != nullptr;
    // Without a locker the grammar counts as writable.
    in.Writable = !(EditorLocker && EditorLocker->IsReadOnly());
    const int pos = lbOTFTs->currentRow();
    // The row must also carry an object, which excludes the message row shown while synchronizing
    // is off.
    in.OTFTLineSelected = IG && pos >= 0 && pos < lbOTFTs->count() && lbOTFTs->item(pos)->data(ObjectRole).isValid();
    TIntOFType *ot = in.OTFTLineSelected ? SelectedOFType() : nullptr;
    in.Kind = ot ? ot->Kind : 0;
    in.DiagramLinked = LinkedDiagram != nullptr;
    const TExpCodeResultObj *exp = ExpressionObject(lbExpressions->ListBox()->currentRow());
    in.ExpressionSelected = exp != nullptr;
    in.ObjectTypeExpression = exp && !(exp->ExpCode & ExpCodeFactTypeBit);
    in.Page = page;
    const TViewerCommandState s = ComputeViewerCommands(in);
    const TIGViewerHooks &h = IGViewerHooks();
    miEdit->setEnabled(s.EditEnabled);
    miEditRoles->setEnabled(s.EditRolesEnabled);
    miReplace->setEnabled(s.ReplaceEnabled);
    miNewSubtype->setEnabled(s.NewSubtypeEnabled);
    miDelete->setEnabled(s.DeleteEnabled);
    miRename->setEnabled(s.RenameEnabled);
    miSmartSelect->setEnabled(s.SmartSelectEnabled);
    // The cache is not part of the computed state, so it is tested here and for Edit Population.
    // Documentation items likewise depend on whether their hooks are set.
    miNewExpression->setEnabled(s.NewExpressionEnabled && ExpCache);
    miShowAll->setEnabled(s.ShowAllEnabled);
    miTransformLToN->setEnabled(s.TransformEnabled);
    // Reducing needs the GLR engine's reducer.
    miReduceOTFT->setEnabled(s.ReduceEnabled && ReduceFactTypeHook() != nullptr);
    miShowDocFT->setEnabled(bool(h.ShowFactTypeDocumentation));
    miShowDocTables->setEnabled(bool(h.ShowTableDocumentation));
    miEditExpression->setEnabled(s.EditExpressionEnabled);
    miDeleteExpression->setEnabled(s.DeleteExpressionEnabled);
    miReplaceExp->setEnabled(s.ReplaceExpEnabled);
    miEditPopulation->setEnabled(s.EditPopulationEnabled && ExpCache);
    miEditRoles->setVisible(s.EditRolesVisible);
    miNewSubtype->setVisible(s.NewSubtypeVisible);
    miReplace->setVisible(s.ReplaceVisible);
    miReduceOTFT->setVisible(s.ReduceVisible);
    miTransformLToN->setVisible(s.TransformVisible);
    miTransFormLine->setVisible(s.TransFormLineVisible);
    miEditExpression->setVisible(s.EditExpressionVisible);
    miDeleteExpression->setVisible(s.DeleteExpressionVisible);
    miReplaceExp->setVisible(s.ReplaceExpVisible);
    miEditPopulation->setVisible(s.EditPopulationVisible);
    miEditSeparator->setVisible(s.EditSeparatorVisible);
}

// ---- drawing -------------------------------------------------------------------------------------

void TExpressionViewer::lbOTFTsDrawItem(QPainter &P, const QRect &R, const QString &Text, const TOTFTypeCodeObj *Object,
                                        bool Selected, int ItemHeight)
{
    const QPalette pal = lbOTFTs->palette();
    const QFontMetrics fm(lbOTFTs->font());
    // A message row is drawn in red on the normal background, even when it is selected.
    if (!Object) {
        P.fillRect(R, pal.color(QPalette::Base));
        P.setPen(QColor(255, 0, 0));
        // Qt draws text from its baseline, so half the spare height and the ascent are added: with
        // a row of 20, a font height of 16 and an ascent of 12 the baseline is at -1 + 2 + 12 =
        // 13.
        P.drawText(R.left() + 2, R.top() - 1 + (ItemHeight - fm.height()) / 2 + fm.ascent(), Text);
        return;
    }
    // Rows made from the grammar itself carry a plain object without a status, so the cast gives
    // null and they are drawn in the normal colours.
    const auto *status = dynamic_cast<const TOTFTypeStatusObj *>(Object);
    if (status && status->Status == 0) {
        // On the diagram already: grey text, or a grey background when selected.
        P.fillRect(R, Selected ? pal.color(QPalette::Disabled, QPalette::Text) : pal.color(QPalette::Base));
        P.setPen(Selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Disabled, QPalette::Text));
    } else {
        P.fillRect(R, Selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
        P.setPen(Selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
    }
    if (ShowIndicators) {
        const QPixmap *pic = Object->Code == 3 ? &BmpLabelType : Object->Code == 1 ? &BmpFactType
                                               : Object->Code == 2 ? &BmpNomFactType : nullptr;
        if (pic && !pic->isNull())
            P.drawPixmap(R.left() + 2, R.top() + (ItemHeight - pic->height()) / 2, *pic);
    }
    P.drawText(R.left() + TextOffset, R.top() - 1 + (ItemHeight - fm.height()) / 2 + fm.ascent(), Text);
}

void TExpressionViewer::lbExpressionsDrawItem(QPainter &P, const QRect &R, int Index, bool Selected)
{
    QListWidget *list = lbExpressions->ListBox();
    const QPalette pal = list->palette();
    P.fillRect(R, Selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
    P.setPen(Selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
    const TExpCodeResultObj *obj = ExpressionObject(Index);
    // Status 1 gets the cancel picture and 2 the retry picture; other values leave the space at
    // the left empty.
    const QPixmap *pic = obj && obj->Status == 1 ? &BmpCancel : obj && obj->Status == 2 ? &BmpRetry : nullptr;
    if (pic && !pic->isNull())
        P.drawPixmap(R.left() + 2, R.top() + (R.height() - pic->height()) / 2, *pic);
    const std::string line = ExpressionLine(Index);
    const QFontMetrics fm(list->font());
    // The code is drawn at a fixed place outside the scrolled area, so it stays visible when the
    // text moves sideways. The sixth character separates the two parts and is not drawn.
    P.drawText(R.left() + 15, R.top() + 2 + fm.ascent(), ToQ(line.substr(0, 5)));
    const int margin = lbExpressions->Margin();
    // Saved and restored around the clip, which keeps scrolled text from running over the code
    // column and must not affect the next row.
    P.save();
    P.setClipRect(QRect(R.left() + margin, R.top(), R.right() - R.left() - margin + 1, R.height()));
    // A larger scroll offset moves the text to the left. The size test guards substr, which throws
    // when the start lies beyond the end.
    P.drawText(R.left() + margin - lbExpressions->ScrollOffset, R.top() + 2 + fm.ascent(),
               ToQ(line.size() > 6 ? line.substr(6) : std::string()));
    P.restore();
}

void TExpressionViewer::ApplyPictures()
{
    const QFontMetrics fm(lbOTFTs->font());
    if (ShowIndicators) {
        miShowIndicators->setText("Hide Pictures");
        // Makes room for 2 pixels at the left, the picture and a gap of 6: a picture 16 pixels
        // wide gives 24.
        TextOffset = int16_t(BmpLabelType.width() + 8);
        // The taller of picture and text decides: for a picture 12 high and a font height of 15 it
        // is max(13, 15) + 3 = 18.
        otftItemHeight_ = std::max(BmpLabelType.height() + 1, fm.height()) + 3;
    } else {
        miShowIndicators->setText("Show Pictures");
        TextOffset = 2;
        otftItemHeight_ = fm.height() + 3;
    }
    InstallOTFTDrawing(lbOTFTs, true, otftItemHeight_);
    if (FTinyExpressionViewer)
        FTinyExpressionViewer->SetItemHeight(otftItemHeight_);
}

// ---- selection -----------------------------------------------------------------------------------

void TExpressionViewer::lbOTFTsClick()
{
    const int pos = lbOTFTs->currentRow();
    // A click on the row already shown does not rebuild the expressions, which would fetch all
    // texts from the cache again.
    if (pos != LastOTFTIndex)
        RefreshExpressionList();
    LastOTFTIndex = int16_t(pos);
    UpdateDocumentationWindows();
}

void TExpressionViewer::lbOTFTsDblClick()
{
    // The enabled state is recomputed first, because the double click uses it to decide whether
    // editing is allowed.
    UpdateCommands();
    if (miEdit->isEnabled())
        miEditClick();
}

void TExpressionViewer::lbExpressionsListboxClick()
{
    const TExpCodeResultObj *exp = ExpressionObject(lbExpressions->ListBox()->currentRow());
    // Moving between lines can switch between object and fact type expressions, so Replace is
    // adjusted at once. The other items are brought up to date by UpdateCommands before the menu
    // opens.
    miReplaceExp->setEnabled(exp && !(exp->ExpCode & ExpCodeFactTypeBit) && !(EditorLocker && EditorLocker->IsReadOnly()));
    if (FExpTree)
        ShowExpressionTree();
}

void TExpressionViewer::lbExpressionsListboxDblClick()
{
    if (miShowTree->isEnabled())
        miShowTreeClick();
}

void TExpressionViewer::tabExpressionsClick()
{
    RefreshExpressionList();
}

void TExpressionViewer::SelectOTFT(int Index)
{
    // Signals are blocked, so the caller must update LastOTFTIndex and refresh the expressions
    // itself, as lbOTFTsRightClick does.
    QSignalBlocker block(lbOTFTs);
    lbOTFTs->clearSelection();
    lbOTFTs->setCurrentRow(Index);
}

void TExpressionViewer::lbOTFTsRightClick(const QPoint &Pos, bool Popup)
{
    // A click below the rows counts as a click on the last one; in an empty list the index stays
    // -1 and nothing is selected.
    int index = lbOTFTs->count() - 1;
    if (QListWidgetItem *item = lbOTFTs->itemAt(Pos))
        index = lbOTFTs->row(item);
    // A right click also reduces a multiple selection to the row under the mouse. This branch
    // reaches UpdateCommands through the refresh, the other calls it directly, so the menu is
    // current either way.
    if (index >= 0 && (index != lbOTFTs->currentRow() || lbOTFTs->selectedItems().size() > 1)) {
        SelectOTFT(index);
        LastOTFTIndex = int16_t(index);
        RefreshExpressionList();
        UpdateDocumentationWindows();
    } else
        UpdateCommands();
    if (Popup)
        pmOTFTs->popup(lbOTFTs->viewport()->mapToGlobal(Pos));
}

void TExpressionViewer::lbExpressionsRightClick(const QPoint &Pos, bool Popup)
{
    QListWidget *list = lbExpressions->ListBox();
    int index = list->count() - 1;
    if (QListWidgetItem *item = list->itemAt(Pos))
        index = list->row(item);
    if (index >= 0 && index != list->currentRow()) {
        // The tree is updated explicitly below, so the list's own signals are kept quiet.
        QSignalBlocker block(list);
        list->setCurrentRow(index);
        if (FExpTree)
            ShowExpressionTree();
    }
    UpdateCommands();
    if (Popup)
        pmExpressions->popup(list->viewport()->mapToGlobal(Pos));
}

void TExpressionViewer::btnShowHideExpClick()
{
    // Allows 4 pixels on both sides for the frame around the panels when the window is resized.
    const int frame = 2 * 4;
    // Tests isHidden because isVisible would also be false while the window itself is not shown.
    if (!pnlExpressions->isHidden()) {
        pnlExpressions->hide();
        pnlResizer->hide();
        SetSizeLimits(140, 0, MinHeight, 0);
        // Taken before the fixed width is released, so the window can shrink to the width the
        // panel had beside the expressions.
        const int w = pnlObjectFactType->width();
        pnlObjectFactType->setMinimumWidth(0);
        pnlObjectFactType->setMaximumWidth(QWIDGETSIZE_MAX);
        if (!isMaximized() && !isMinimized())
            resize(w + frame, height());
        IGViewerOptions().ExpressionsVisible = false;
        btnShowHideExp->SetClickedState(true);
    } else {
        // Alone in the window the panel may have become very wide, so it is cut back to at most
        // 280 to leave room for the expressions.
        int w = pnlObjectFactType->width();
        if (w > pnlResizer->ClipLeft + pnlResizer->ClipWidth)
            w = pnlResizer->ClipLeft + pnlResizer->ClipWidth;
        pnlObjectFactType->setFixedWidth(w);
        pnlResizer->show();
        pnlExpressions->show();
        SetSizeLimits(400, 0, MinHeight, 0);
        // A maximized or minimized window keeps its size. Otherwise a left panel of 280, a resizer
        // of 4 and expressions of 300 give 280 + 4 + 300 + 8 = 592, and the result is never below
        // 400.
        if (!isMaximized() && !isMinimized())
            resize(std::max(400, w + pnlResizer->width() + std::max(pnlExpressions->width(), 300) + frame), height());
        IGViewerOptions().ExpressionsVisible = true;
        btnShowHideExp->SetClickedState(false);
    }
    UpdateCommands();
    lbOTFTs->setFocus();
}

// ---- commands ------------------------------------------------------------------------------------

bool TExpressionViewer::ReadyForCommand() const
{
    // Also false when a row is selected whose name the grammar does not know, so handlers can use
    // SelectedOFType after this without a null test.
    return IG && IG->OFTypes && SelectedOFType() != nullptr;
}

int TExpressionViewer::RunDialog(QDialog &Dlg)
{
    // ExecDialog, when set, answers in place of the modal loop, so dialogs opened by the commands
    // here should go through this method.
    return ExecDialog ? ExecDialog(Dlg) : Dlg.exec();
}

void TExpressionViewer::WithLockedOTFT(const char *Name, bool CheckReadOnly,
                                       const std::function<void(TMG *, TIntOFType *)> &Op)
{
    if (!ReadyForCommand() || !EditorLocker)
        return;
    // The lock lasts to the end of the scope and so covers the whole operation. The type is looked
    // up only once the lock is held.
    TEditLockHolder lock(*EditorLocker, Name, CheckReadOnly);
    Op(IG.get(), SelectedOFType());
}

void TExpressionViewer::miEditClick()
{
    if (!ReadyForCommand() || !EditorLocker)
        return;
    // Passes false for the read-only check, in line with Edit staying enabled on a read-only
    // grammar.
    TEditLockHolder lock(*EditorLocker, "IG Viewer: Edit OTFT", false);
    TMG *g = IG.get();
    // Must be matched by one EndUpdate on both ways out, which is why the handler below calls it
    // before passing the exception on.
    g->BeginUpdate();
    try {
        EditOFType(g, ExpCache, SelectedOFType());
    } catch (...) {
        g->EndUpdate();
        throw;
    }
    g->EndUpdate();
}

void TExpressionViewer::miEditRolesClick()
{
    if (!ReadyForCommand() || !EditorLocker)
        return;
    // Copied because the dialog can change the record while the name is still needed for the
    // action's title.
    const std::string name = SelectedOFType()->Name;
    TEditLockHolder lock(*EditorLocker, "IG Viewer: Edit OTFT", false);
    TMG *g = IG.get();
    g->BeginUpdate();
    try {
        TFormRoleEditor dlg(this, g, ExpCache, name);
        // The returned level marks the state before the dialog runs. Any result other than
        // Accepted rolls back to it, so Cancel undoes the role changes made in the dialog.
        const int16_t level = g->BeginAtomicAction("IG Viewer: Edit Roles '" + name + "'");
        const int result = RunDialog(dlg);
        if (result != QDialog::Accepted)
            g->RollBackTo(level);
    } catch (...) {
        g->EndUpdate();
        throw;
    }
    g->EndUpdate();
}

void TExpressionViewer::miDeleteClick()
{
    WithLockedOTFT("IG Viewer: Delete OTFT", true,
                   [this](TMG *G, TIntOFType *OT) { DeleteOFType(G, ExpCache, OT); });
}

void TExpressionViewer::miRenameClick()
{
    WithLockedOTFT("IG Viewer: Rename OTFT", true,
                   [this](TMG *G, TIntOFType *OT) { RenameOFType(G, ExpCache, OT, "\xFF"); });
}

void TExpressionViewer::miReplaceClick()
{
    WithLockedOTFT("IG Viewer: Replace OTFT", true,
                   [this](TMG *G, TIntOFType *OT) { ReplaceFactType(G, ExpCache, OT); });
}

// Transform and Reduce change the grammar: they take the lock like every other change, so they
// cannot run inside another editor's action or on a grammar that GLR has made read-only.
void TExpressionViewer::miTransformLToNClick()
{
    WithLockedOTFT("IG Viewer: Transform OTFT", true, [this](TMG *G, TIntOFType *OT) {
        // Passes the name and not the record, unlike Delete, Rename and Replace.
        TransformLabelTypeToNominalizedFactType(G, ExpCache, OT->Name);
    });
}

void TExpressionViewer::miReduceOTFTClick()
{
    WithLockedOTFT("IG Viewer: Reduce OTFT", true,
                   [this](TMG *G, TIntOFType *OT) { ReduceNominalizedFactType(G, ExpCache, OT->Name); });
}

void TExpressionViewer::miNewSubtypeClick()
{
    if (!ReadyForCommand() || !EditorLocker)
        return;
    TIntOFType *ot = SelectedOFType();
    TEditLockHolder lock(*EditorLocker, "IG Viewer: Delete OTFT", true);
    TFSubtypeExpert dlg(this, IG.get(), ot);
    RunDialog(dlg);
}

void TExpressionViewer::miNewExpressionClick()
{
    // There is at most one such window, so a second request only brings it to the front and leaves
    // the sentence in progress alone.
    if (FExpIf) {
        FExpIf->show();
        if (QWidget *f = FExpIf->FormFrame())
            f->raise();
        return;
    }
    if (!IG || !ExpCache)
        return;
    // Only tests whether the operation is allowed; unlike the other commands, no lock is held here
    // when the method returns.
    if (EditorLocker)
        EditorLocker->CheckOperation(true, true);
    // No such window exists at this point, so nothing still borrows the old entry and it can be
    // freed, again before its section.
    NewExpEntry.reset();
    NewExpSection.reset();
    TIntOFType *ot = SelectedOFType();
    // A label type, kind 3, or an empty selection starts the window with a null entry and so
    // without a given type.
    if (ot && ot->Kind != 3) {
        NewExpSection = std::make_unique<TExpInfo>(std::string(), false, false);
        NewExpSection->SectionName = ot->Name;
        NewExpEntry = std::make_unique<TExpInfo>(std::string(), true, false);
        // The entry refers to the section by bare pointer. Both are members because the window
        // goes on using the entry after this method has returned.
        NewExpEntry->Section = NewExpSection.get();
    }
    auto *window = TFBasic::Create<TFExpIf>(nullptr, *IG, *ExpCache);
    window->StartExpression(NewExpEntry.get(), false);
    window->show();
}

void TExpressionViewer::miShowTreeClick()
{
    ShowExpressionTree();
    if (FExpTree) {
        FExpTree->show();
        FExpTree->raise();
        if (QWidget *f = FExpTree->FormFrame())
            f->raise();
    }
}

void TExpressionViewer::miShowDocFTClick()
{
    if (IGViewerHooks().ShowFactTypeDocumentation)
        IGViewerHooks().ShowFactTypeDocumentation(IG.get(), ExpCache);
    UpdateDocumentationWindows();
}

void TExpressionViewer::miShowDocTablesClick()
{
    if (IGViewerHooks().ShowTableDocumentation)
        IGViewerHooks().ShowTableDocumentation(IG.get(), ExpCache);
    UpdateDocumentationWindows();
}

void TExpressionViewer::miSmartSelectClick()
{
    TIntOFType *ot = SelectedOFType();
    if (!ot)
        return;
    // Collects the neighbours one role away: fact types in which the selected type plays a role,
    // and the types that play roles in it. If "Person" plays a role in "Residence" and "City"
    // plays the other, selecting "Person" adds "Residence" but not "City".
    std::set<std::string> names;
    {
        TMSearchObj search;
        while (TIntRole *r = IG->Roles->FindNextPlayedBy(search, ot->Name))
            names.insert(r->PartOfFT);
    }
    {
        TMSearchObj search;
        while (TIntRole *r = IG->Roles->FindNextOfFactType(search, ot->Name))
            names.insert(r->PlayedByOT);
    }
    // Only adds to the selection. Neighbours that the filters keep out of the list are passed
    // over.
    for (int i = 0; i < lbOTFTs->count(); ++i)
        if (!lbOTFTs->item(i)->isSelected() && names.count(FromQ(lbOTFTs->item(i)->text())))
            lbOTFTs->item(i)->setSelected(true);
    RefreshExpressionList();
    UpdateDocumentationWindows();
}

void TExpressionViewer::ToggleCaption(QAction *Item, bool Value, const char *Show, const char *Hide)
{
    // The caption names what the next click will do, so a filter that is on reads "Hide".
    Item->setText(Value ? Hide : Show);
}

void TExpressionViewer::miShowAllClick()
{
    // Has an effect only on lists filled from a linked diagram, since types taken from the grammar
    // have no status to filter on.
    ShowOTFTsOnIGD = !ShowOTFTsOnIGD;
    ToggleCaption(miShowAll, ShowOTFTsOnIGD, "Show OTFTs on IGD", "Hide OTFTs on IGD");
    RefreshOTFTList();
}

void TExpressionViewer::miShowLabelTypesClick()
{
    ShowLabelTypes = !ShowLabelTypes;
    ToggleCaption(miShowLabelTypes, ShowLabelTypes, "Show Label Types", "Hide Label Types");
    RefreshOTFTList();
}

void TExpressionViewer::miShowFacttypesClick()
{
    ShowFactTypes = !ShowFactTypes;
    ToggleCaption(miShowFacttypes, ShowFactTypes, "Show Fact Types", "Hide Fact Types");
    RefreshOTFTList();
}

void TExpressionViewer::miShowNomFacttypesClick()
{
    ShowNomFactTypes = !ShowNomFactTypes;
    ToggleCaption(miShowNomFacttypes, ShowNomFactTypes, "Show Nominalized Fact Types", "Hide Nominalized Fact Types");
    RefreshOTFTList();
}

void TExpressionViewer::miShowIndicatorsClick()
{
    ShowIndicators = !ShowIndicators;
    // Stored in the shared options so that the next viewer starts the same way; the kind filters
    // are kept in this viewer alone.
    IGViewerOptions().ShowPictures = ShowIndicators;
    ApplyPictures();
    RefreshTinyViewer();
}

void TExpressionViewer::miShowObjectTypeExpsClick()
{
    ShowObjectTypeExps = !ShowObjectTypeExps;
    ToggleCaption(miShowObjectTypeExps, ShowObjectTypeExps, "Show &Object (Type) Expressions",
                  "Hide &Object (Type) Expressions");
    RefreshExpressionList();
}

void TExpressionViewer::miShowFactTypeExpsClick()
{
    ShowFactTypeExps = !ShowFactTypeExps;
    ToggleCaption(miShowFactTypeExps, ShowFactTypeExps, "Show &Fact (Type) Expressions",
                  "Hide &Fact (Type) Expressions");
    RefreshExpressionList();
}

void TExpressionViewer::miEditExpressionClick()
{
    const int32_t code = SelectedExpCode();
    if (!ReadyForCommand() || code < 0 || !EditorLocker)
        return;
    TEditLockHolder lock(*EditorLocker, "IG Viewer: Edit Expression", true);
    // The cast back to 16 bits is sound because the negative value for no selection has been
    // turned away above.
    EditExpressionType(IG.get(), ExpCache, SelectedOFType(), uint16_t(code));
}

void TExpressionViewer::miDeleteExpressionClick()
{
    const int32_t code = SelectedExpCode();
    if (!ReadyForCommand() || code < 0 || !EditorLocker)
        return;
    // Under the lock like the other changes, so it cannot nest inside another editor's action.
    TEditLockHolder lock(*EditorLocker, "IG Viewer: Delete Expression", true);
    DeleteExpressionType(IG.get(), uint16_t(code), ExpCache);
}

void TExpressionViewer::miReplaceExpClick()
{
    const int32_t code = SelectedExpCode();
    if (!ReadyForCommand() || code < 0 || !EditorLocker)
        return;
    TEditLockHolder lock(*EditorLocker, "IG Viewer: Replace Expression", true);
    ReplaceObjectTypeExpression(IG.get(), ExpCache, SelectedOFType(), uint16_t(code));
}

void TExpressionViewer::miEditPopulationClick()
{
    const TExpCodeResultObj *line = ExpressionObject(lbExpressions->ListBox()->currentRow());
    if (!ReadyForCommand() || !line || !ExpCache)
        return;
    const std::string name = SelectedOFType()->Name;
    TExpCodeResultObj chosen = *line;
    // Only a line of the second page already names one label type text. The other pages give just
    // the expression type, so the text is chosen here: directly when there is one, by a list when
    // there are several.
    if (tabExpressions->currentIndex() != 1) {
        std::unique_ptr<TExpStringList> texts = ExpCache->ExpTypeTextsLTL(line->ExpCode);
        QuoteExpressionList(*texts, line->ExpCode);
        int index = 0;
        if (texts->Count() > 1) {
            TListChoiceRequest r;
            r.Caption = "Edit Population";
            r.Prompt = "Select an expression type:";
            for (int i = 0; i < texts->Count(); ++i)
                r.Items.push_back(texts->Strings(i));
            r.Selected = 0;
            if (!UserDialogs().ChooseFromList(r, index))
                return;
        }
        // Status 0 stands in when the cache has no text for the chosen position.
        chosen = TExpCodeResultObj(index, line->ExpCode, texts->Count() > index ? texts->Stack(index).Status : 0);
    }
    if (IGViewerHooks().EditPopulation)
        IGViewerHooks().EditPopulation(*IG, ExpCache, name, chosen);
    else
        EditPopulation(*IG, *ExpCache, name, chosen);
}

// ---- neighbours ----------------------------------------------------------------------------------

void TExpressionViewer::RefreshTinyViewer()
{
    if (!FTinyExpressionViewer)
        return;
    std::vector<std::pair<std::string, const TOTFTypeCodeObj *>> lines;
    if (IG)
        lines = OTFTLines();
    FTinyExpressionViewer->SetItems(lines);
    // The same conditions under which RefreshOTFTList takes its rows from the diagram, so both
    // lists allow dragging and multiple selection at the same time.
    const bool onDiagram = IG && LinkedDiagram && LinkedDiagram->GetDirectUpdate() && !LinkedDiagram->Detached();
    FTinyExpressionViewer->SetDragEnabled(onDiagram);
    FTinyExpressionViewer->SetMultiSelect(onDiagram);
    if (!IG)
        FTinyExpressionViewer->FormClose();
}

int TExpressionViewer::LinkedLine(TLinkedDiagram *Diagram) const
{
    for (int i = 1; i < cbLinkedTo->count(); ++i)
        if (reinterpret_cast<TLinkedDiagram *>(cbLinkedTo->itemData(i).value<quintptr>()) == Diagram)
            return i;
    return -1;
}

void TExpressionViewer::EnableLinkedCombo()
{
    cbLinkedTo->setEnabled(cbLinkedTo->count() > 1);
}

void TExpressionViewer::AddLinkedDiagram(TLinkedDiagram *Diagram)
{
    if (!Diagram)
        return;
    const QString text = ToQ("Diagram: " + FileNamePart(Diagram->GetIGDName()));
    // Changes only the combo. LinkedDiagram itself is set by SelectLinkedDiagram or by the user's
    // own choice in cbLinkedToChange. A diagram that already has a line gets its text renewed, not
    // a second line.
    QSignalBlocker block(cbLinkedTo);
    int line = LinkedLine(Diagram);
    if (line >= 0)
        cbLinkedTo->setItemText(line, text);
    else {
        cbLinkedTo->addItem(text, QVariant::fromValue(quintptr(Diagram)));
        line = cbLinkedTo->count() - 1;
    }
    cbLinkedTo->setCurrentIndex(line);
    EnableLinkedCombo();
}

void TExpressionViewer::RemoveLinkedDiagram(TLinkedDiagram *Diagram)
{
    {
        QSignalBlocker block(cbLinkedTo);
        const int line = LinkedLine(Diagram);
        if (line >= 0)
            cbLinkedTo->removeItem(line);
        cbLinkedTo->setCurrentIndex(0);
        EnableLinkedCombo();
    }
    // The refresh that follows also removes the rows that hold addresses of the diagram's objects.
    LinkedDiagram = nullptr;
    RefreshOTFTList();
}

void TExpressionViewer::SelectLinkedDiagram(TLinkedDiagram *Diagram)
{
    if (LinkedDiagram == Diagram)
        return;
    // Reset first, so a diagram that has no line in the combo ends up as no link at all.
    LinkedDiagram = nullptr;
    const int line = LinkedLine(Diagram);
    if (line >= 0) {
        QSignalBlocker block(cbLinkedTo);
        cbLinkedTo->setCurrentIndex(line);
        LinkedDiagram = Diagram;
    }
    RefreshOTFTList();
}

void TExpressionViewer::cbLinkedToChange()
{
    const int line = cbLinkedTo->currentIndex();
    LinkedDiagram = line > 0 ? reinterpret_cast<TLinkedDiagram *>(cbLinkedTo->itemData(line).value<quintptr>()) : nullptr;
    RefreshOTFTList();
}

bool TExpressionViewer::SelectedSentence(int32_t &Code, std::shared_ptr<const TExpCodeStack> &Stack)
{
    // The outputs are reset first, so after a false return the stack is null and the caller can
    // pass both on without a test. The code may be set even then, when the type is known but the
    // text is not.
    Code = -1;
    Stack.reset();
    const TExpCodeResultObj *obj = ExpressionObject(lbExpressions->ListBox()->currentRow());
    if (!obj || !ExpCache || !IG)
        return false;
    Code = obj->ExpCode;
    std::unique_ptr<TExpStringList> texts = ExpCache->ExpTypeTextsLTL(obj->ExpCode);
    // Sharing the stack keeps it alive after the list of texts is freed at the end of this method.
    if (obj->Nr >= 0 && obj->Nr < texts->Count())
        Stack = texts->SharedStack(obj->Nr);
    return Stack != nullptr;
}

bool TExpressionViewer::CanDragSentence(QObject *Source) const
{
    // Only complete sentences can be dragged: they are on the third page, belong to an object type
    // and have status 0.
    if (Source != lbExpressions->ListBox() || tabExpressions->currentIndex() != 2)
        return false;
    const TExpCodeResultObj *obj = ExpressionObject(lbExpressions->ListBox()->currentRow());
    return obj && !(obj->ExpCode & ExpCodeFactTypeBit) && obj->Status == 0;
}

bool TExpressionViewer::GetDraggedSentence(int32_t &TupleNo, int32_t &Code, std::string &Text,
                                           std::shared_ptr<const TExpCodeStack> &Stack)
{
    TupleNo = -1;
    Code = -1;
    Text.clear();
    Stack.reset();
    const int row = lbExpressions->ListBox()->currentRow();
    const TExpCodeResultObj *obj = ExpressionObject(row);
    if (!obj || !ExpCache || !IG)
        return false;
    Code = obj->ExpCode;
    std::unique_ptr<TTupleNrStringList> texts = ExpCache->PopulationExpressionTexts(obj->ExpCode);
    if (obj->Nr < 0 || obj->Nr >= texts->Count())
        return false;
    std::shared_ptr<const TTupleNrObj> s = texts->SharedStack(obj->Nr);
    // The special number for no tuple is turned into -1, the same value the outputs have when
    // nothing is found.
    TupleNo = s->TupleNo == NoTupleNo ? -1 : s->TupleNo;
    Stack = s;
    const std::string line = ExpressionLine(row);
    // Removes the six-character code column and then the quoting that RefreshExpressionList added,
    // which leaves the bare sentence.
    Text = UnquoteExpression(line.size() > 6 ? line.substr(6) : std::string(), obj->ExpCode);
    return true;
}

void TExpressionViewer::ShowExpressionTree()
{
    // The result of Create is not kept; the next line relies on the new window being available
    // through FExpTree.
    if (!FExpTree)
        TFBasic::Create<TFExpTree>(nullptr, IG.get(), ExpCache);
    FExpTree->IG = IG.get();
    const int page = tabExpressions->currentIndex();
    if (page == 1) {
        int32_t code;
        std::shared_ptr<const TExpCodeStack> stack;
        // The result is ignored on purpose: without a selection the code is -1 and the stack null,
        // and the tree is given exactly that.
        SelectedSentence(code, stack);
        FExpTree->ShowSentence(code, stack);
    } else if (page == 2) {
        int32_t tuple, code;
        std::string text;
        std::shared_ptr<const TExpCodeStack> stack;
        GetDraggedSentence(tuple, code, text, stack);
        FExpTree->ShowTupleSentence(code, tuple, stack);
    } else
        FExpTree->ShowExpression(SelectedExpCode());
}

void TExpressionViewer::UpdateDocumentationWindows()
{
    if (IGViewerHooks().UpdateDocumentationWindows)
        IGViewerHooks().UpdateDocumentationWindows(SelectedOFType());
}

bool TExpressionViewer::StartSentenceDrag()
{
    QListWidget *list = lbExpressions->ListBox();
    if (!CanDragSentence(list))
        return false;
    auto *drag = new QDrag(list);
    auto *data = new QMimeData;
    // The type of the data alone marks the drag and the content is empty. The sentence itself
    // comes from GetDraggedSentence, which reads the current row.
    data->setData(SentenceMimeType, QByteArray());
    drag->setMimeData(data);
    drag->setDragCursor(DragCursor(10).pixmap(), Qt::CopyAction);
    drag->setDragCursor(DragCursor(10).pixmap(), Qt::MoveAction);
    // ExecDrag, when set, replaces Qt's drag loop, which blocks until the mouse button is
    // released.
    if (ExecDrag)
        ExecDrag(*drag);
    else
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    drag->deleteLater();
    return true;
}

bool TExpressionViewer::eventFilter(QObject *Watched, QEvent *E)
{
    if (Watched == lbExpressions->ListBox()->viewport()) {
        if (E->type() == QEvent::MouseButtonPress) {
            auto *m = static_cast<QMouseEvent *>(E);
            // Any press sets this anew, so pressing another button disarms a drag that has not
            // started yet.
            dragArmed_ = m->button() == Qt::LeftButton;
            dragStart_ = m->position().toPoint();
        } else if (E->type() == QEvent::MouseButtonRelease)
            dragArmed_ = false;
        else if (E->type() == QEvent::MouseMove && dragArmed_) {
            auto *m = static_cast<QMouseEvent *>(E);
            // Waits until the mouse has moved far enough, so that a slightly unsteady click is no
            // drag. From (20,20) to (26,25) the distance is 6 + 5 = 11, which is enough when the
            // system's limit is 10.
            if ((m->buttons() & Qt::LeftButton) &&
                (m->position().toPoint() - dragStart_).manhattanLength() >= QApplication::startDragDistance()) {
                // Disarmed before the drag starts, because the drag runs its own event loop and
                // further moves must not start a second one.
                dragArmed_ = false;
                bool started = false;
                Guarded([&] { started = StartSentenceDrag(); });
                // A move that started a drag is kept from the list, which would otherwise use it
                // to change the selection. If the line cannot be dragged, the list receives the
                // move as usual.
                if (started)
                    return true;
            }
        }
    }
    return TFFileMDIChild::eventFilter(Watched, E);
}

void TExpressionViewer::ListenToRadio(TRadioStation &, int16_t &Msg, void *Sender)
{
    // Other databases can send on the same station, so the sender must be this grammar. The cast
    // to the base class comes before the comparison with a void pointer, because a base part can
    // have another address than the whole object.
    if (Msg == rmDataChanged && IG && Sender == static_cast<TMDataBase *>(IG.get()))
        RefreshOTFTList();
}
