/*
 * Shows object types and fact types in a small window that stays on top and follows the expression
 * viewer. SetItems is the way in for data: it takes the rows and copies the display flags, menu
 * captions and item height from ExpressionViewer. Menu clicks go the other way, as the handlers
 * pass them on to the viewer's handlers of the same name. Without a viewer the list is drawn
 * plainly and the menu entries are disabled.
 */
#include "expressions/forms/ftexpvw.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>
#include <algorithm>

#include "expressions/forms/fexprvw.h"
#include "ui/listboxes.h"
#include "ui/uiservices.h"
#include "ui/uitext.h"

// Set by the constructor and cleared by the destructor; nil while no window is registered.
TFTinyExpressionViewer *FTinyExpressionViewer = nullptr;

namespace {
// Item data: the address of the row's TOTFTypeCodeObj as an integer.
constexpr int ObjectRole = Qt::UserRole + 1;

// Row height for plain drawing, used while no viewer supplies one: a font height of 13 gives 16
// pixels.
int PlainItemHeight(QWidget *W)
{
    return QFontMetrics(W->font()).height() + 3;
}
} // namespace

TFTinyExpressionViewer::TFTinyExpressionViewer(QWidget *AOwner)
    : TTinyCaptionBox(AOwner, WindowIDs::TinyExpressionViewer, bsSizeable)
{
    setObjectName("FTinyExpressionViewer");
    setWindowTitle("Object Types / Fact Types");
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(200, 260);
    PanelRoll_UpAndDown = new QWidget(this);
    PanelRoll_UpAndDown->setObjectName("PanelRoll_UpAndDown");
    auto *layout = new QVBoxLayout(PanelRoll_UpAndDown);
    layout->setContentsMargins(0, 0, 0, 0);
    lbOTFTs = new TSearchListBox(PanelRoll_UpAndDown);
    lbOTFTs->setObjectName("lbOTFTs");
    // Makes the list emit customContextMenuRequested, which opens pmOTFTs below, instead of
    // handling the context menu itself.
    lbOTFTs->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(lbOTFTs);
    // A widget can have only one layout, so one is added only if the base class has not installed
    // its own.
    if (this->layout() == nullptr) {
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(PanelRoll_UpAndDown);
    }
    pmOTFTs = new QMenu(this);
    pmOTFTs->setObjectName("pmOTFTs");
    auto add = [this](const char *Name, const char *Caption) {
        QAction *a = pmOTFTs->addAction(Caption);
        a->setObjectName(Name);
        return a;
    };
    // The captions set here are starting values that SetItems replaces to match the viewer's
    // flags. This entry also starts disabled, since it needs a viewer with a linked diagram.
    miShowAll = add("miShowAll", "Hide OTFTs on IGD");
    miShowAll->setEnabled(false);
    miShowLabelTypes = add("miShowLabelTypes", "Hide Label Types");
    miShowFacttypes = add("miShowFacttypes", "Hide Fact Types");
    miShowNomFacttypes = add("miShowNomFacttypes", "Hide Nominalized Fact Types");
    miShowIndicators = add("miShowIndicators", "Hide Pictures");
    // Exceptions must not travel through Qt's signal delivery, so each handler runs inside a try
    // block that hands standard exceptions to HandleFormException.
    auto bind = [this](QAction *A, void (TFTinyExpressionViewer::*Handler)()) {
        connect(A, &QAction::triggered, this, [this, Handler] {
            try {
                (this->*Handler)();
            } catch (const std::exception &e) {
                HandleFormException(e);
            }
        });
    };
    bind(miShowAll, &TFTinyExpressionViewer::miShowAllClick);
    bind(miShowLabelTypes, &TFTinyExpressionViewer::miShowLabelTypesClick);
    bind(miShowFacttypes, &TFTinyExpressionViewer::miShowFacttypesClick);
    bind(miShowNomFacttypes, &TFTinyExpressionViewer::miShowNomFacttypesClick);
    bind(miShowIndicators, &TFTinyExpressionViewer::miShowIndicatorsClick);
    // A scroll area reports this position in viewport coordinates, so it is the viewport that maps
    // it to the screen.
    connect(lbOTFTs, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { pmOTFTs->popup(lbOTFTs->viewport()->mapToGlobal(P)); });
    InstallOTFTDrawing(lbOTFTs, false, PlainItemHeight(lbOTFTs));
    FTinyExpressionViewer = this;
}

TFTinyExpressionViewer::~TFTinyExpressionViewer()
{
    // A window created later may have registered itself meanwhile; its pointer must survive the
    // end of this one.
    if (FTinyExpressionViewer == this)
        FTinyExpressionViewer = nullptr;
}

void TFTinyExpressionViewer::FormCreate()
{
    SetRollable(false);
    SetRolledUp(false);
    SetSizeLimits(160, 400, 60, 0);
}

// Brings the menu into line with the viewer and then refills the list, keeping the current row
// where possible. Only the addresses of the objects are stored, so they must live as long as
// anyone reads them from the rows.
void TFTinyExpressionViewer::SetItems(const std::vector<std::pair<std::string, const TOTFTypeCodeObj *>> &Items)
{
    TExpressionViewer *v = ExpressionViewer;
    QAction *items[5] = {miShowAll, miShowLabelTypes, miShowFacttypes, miShowNomFacttypes, miShowIndicators};
    if (v) {
        InstallOTFTDrawing(lbOTFTs, true, v->OTFTItemHeight());
        for (QAction *a : items)
            a->setEnabled(true);
        // Comes after the loop that enables everything, and takes this entry back if no diagram is
        // linked.
        miShowAll->setEnabled(v->LinkedDiagram != nullptr);
        ShowOTFTsOnIGD = v->ShowOTFTsOnIGD;
        ShowLabelTypes = v->ShowLabelTypes;
        ShowFactTypes = v->ShowFactTypes;
        ShowNomFactTypes = v->ShowNomFactTypes;
        ShowIndicators = v->ShowIndicators;
        // A caption names what the next click will do, not the present state: a flag that is true
        // reads "Hide".
        miShowAll->setText(ShowOTFTsOnIGD ? "Hide OTFTs on IGD" : "Show OTFTs on IGD");
        miShowLabelTypes->setText(ShowLabelTypes ? "Hide Label Types" : "Show Label Types");
        miShowFacttypes->setText(ShowFactTypes ? "Hide Fact Types" : "Show Fact Types");
        miShowNomFacttypes->setText(ShowNomFactTypes ? "Hide Nominalized Fact Types" : "Show Nominalized Fact Types");
        miShowIndicators->setText(ShowIndicators ? "Hide Pictures" : "Show Pictures");
    } else {
        InstallOTFTDrawing(lbOTFTs, false, PlainItemHeight(lbOTFTs));
        for (QAction *a : items)
            a->setEnabled(false);
    }
    // Read before clear, which would reset the current row to -1.
    int pos = lbOTFTs->currentRow();
    // Keeps listeners from reacting to the half-filled list; the signals stay blocked until the
    // method returns, so restoring the row is silent too.
    QSignalBlocker block(lbOTFTs);
    lbOTFTs->clear();
    for (const auto &[name, obj] : Items) {
        auto *item = new QListWidgetItem(ToQ(name));
        item->setData(ObjectRole, QVariant::fromValue(quintptr(obj)));
        lbOTFTs->addItem(item);
    }
    const int count = lbOTFTs->count();
    // Old row 7 with five items left becomes 4, and no row (-1) becomes 0. An empty list is
    // handled first, because clamp requires an upper bound not below the lower one.
    pos = count == 0 ? -1 : std::clamp(pos, 0, count - 1);
    if (pos >= 0) {
        lbOTFTs->setCurrentRow(pos);
        lbOTFTs->item(pos)->setSelected(true);
    }
}

void TFTinyExpressionViewer::SetDragEnabled(bool Value)
{
    lbOTFTs->setDragEnabled(Value);
}

void TFTinyExpressionViewer::SetMultiSelect(bool Value)
{
    lbOTFTs->setSelectionMode(Value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

// Installs the drawing again only if the height differs, passing on the present owner-drawn
// setting so that nothing else changes.
void TFTinyExpressionViewer::SetItemHeight(int Height)
{
    if (OTFTDrawingItemHeight(lbOTFTs) != Height)
        InstallOTFTDrawing(lbOTFTs, OTFTDrawingOwnerDrawn(lbOTFTs), Height);
}

// Does nothing without a viewer. The flag and caption of this window are not touched here;
// SetItems updates them.
void TFTinyExpressionViewer::miShowAllClick()
{
    if (ExpressionViewer)
        ExpressionViewer->miShowAllClick();
}

void TFTinyExpressionViewer::miShowLabelTypesClick()
{
    if (ExpressionViewer)
        ExpressionViewer->miShowLabelTypesClick();
}

void TFTinyExpressionViewer::miShowFacttypesClick()
{
    if (ExpressionViewer)
        ExpressionViewer->miShowFacttypesClick();
}

void TFTinyExpressionViewer::miShowNomFacttypesClick()
{
    if (ExpressionViewer)
        ExpressionViewer->miShowNomFacttypesClick();
}

void TFTinyExpressionViewer::miShowIndicatorsClick()
{
    if (!ExpressionViewer)
        return;
    ExpressionViewer->miShowIndicatorsClick();
    // Read back after the viewer has handled the click, so that flag and caption follow its new
    // state without waiting for SetItems.
    ShowIndicators = ExpressionViewer->ShowIndicators;
    miShowIndicators->setText(ShowIndicators ? "Hide Pictures" : "Show Pictures");
}
