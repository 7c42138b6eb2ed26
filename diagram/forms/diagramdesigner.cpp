/*
 * Hosts one drawing in a document window and keeps it, a list of the grammar's types and the
 * expression viewer in step. Change messages from the grammar reach DataChanged, which leads to
 * Synchronize; that walk refills the list, updates the placed elements and then has the viewer
 * refresh. In the other direction, additions and removals on the drawing come back through
 * OTFTAdded and OTFTRemoved. A window without both a grammar and an expression cache is detached,
 * which makes it read-only. Commands from the menus run inside Guarded, so their exceptions end as
 * messages.
 */
#include "diagram/forms/diagramdesigner.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

#include "diagram/canvas/drawing.h"
#include "diagram/forms/configdialog.h"
#include "diagram/forms/drawingbinding.h"
#include "diagram/elements/otft.h"
#include "engine/fileheader.h"
#include "engine/radio.h"
#include "engine/services.h"
#include "expressions/forms/fexprvw.h"
#include "expressions/forms/ftexpvw.h"
#include "grammar/igdatabase.h"
#include "grammar/igrecords.h"
#include "grammar/igqueries.h"
#include "grammar/igtables.h"
#include "shell/settings/config.h"
#include "shell/settings/projectmodel.h"
#include "ui/printpreview.h"
#include "ui/listboxes.h"
#include "ui/uiservices.h"
#include "ui/uitext.h"
#include "ui/wmf.h"

// ZoomTexts and ZoomUnits are parallel: ZoomIndex selects the same place in both, so an entry has
// to be added to or removed from both. Index 3 is "100%" with 37 units. The units are not exact
// multiples of that, as 400% is 150 and not 148, so they cannot be computed from the texts.
const char *const TFormDiagramDesigner::ZoomTexts[ZoomCount] = {"50%",  "75%",  "85%",  "100%", "115%",
                                                                "125%", "150%", "200%", "300%", "400%"};
const int TFormDiagramDesigner::ZoomUnits[ZoomCount] = {13, 25, 31, 37, 44, 49, 61, 75, 111, 150};

std::string NewIGDTitle(int NewNumber)
{
    // A number of -1 gives "<New IGD>", 3 gives "<New IGD3>". SaveToFile compares a diagram's
    // title with this text to see whether it is still the default, so both must keep using this
    // one function.
    return "<New IGD" + (NewNumber == -1 ? std::string() : std::to_string(NewNumber)) + ">";
}

namespace {
constexpr int HelpContextDesigner = 2208;

std::vector<TFormDiagramDesigner *> &LiveDesigners()
{
    // A static inside the function is built on first use, so the list is ready however early a
    // designer is created. It does not own the windows; the constructor adds each one and the
    // destructor takes it out.
    static std::vector<TFormDiagramDesigner *> list;
    return list;
}

// Gives nil for a nil node as well as for a node of another kind, so callers test the result
// before reading NewNumber or Reference.
TProjectIGDNode *IGDNode(TProjectNode *Node) { return dynamic_cast<TProjectIGDNode *>(Node); }

// The directory part of a file name: everything up to its last separator (slash, backslash or
// colon); empty when there is none.
std::string DirectoryPart(const std::string &FileName)
{
    // The separator stays in the result: "C:/work/a.igd" gives "C:/work/" and "C:a.igd" gives
    // "C:".
    const size_t at = FileName.find_last_of("/\\:");
    return at == std::string::npos ? std::string() : FileName.substr(0, at + 1);
}

// The file name without directory and extension.
std::string BaseName(const std::string &FileName)
{
    // The directory goes first, so a dot in a folder name cannot be taken for the extension. Only
    // the last dot counts: "v1.0/plan.old.igd" gives "plan.old".
    const size_t slash = FileName.find_last_of("/\\:");
    std::string name = slash == std::string::npos ? FileName : FileName.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

std::string UpperExtension(const std::string &FileName)
{
    const size_t slash = FileName.find_last_of("/\\");
    const size_t dot = FileName.find_last_of('.');
    // A dot before the last slash belongs to a folder: "v1.2/plan" has no extension. Otherwise the
    // result includes the dot, so "plan.bmp" gives ".BMP".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = FileName.substr(dot);
    for (char &c : ext)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return ext;
}

QAction *AddItem(QMenu *Menu, const char *Caption, const char *Hint)
{
    QAction *a = Menu->addAction(QString::fromLatin1(Caption));
    if (Hint && *Hint)
        a->setStatusTip(QString::fromLatin1(Hint));
    return a;
}

// Updates of a widget switched off for a span, back on every way out.
class TUpdatesLock {
public:
    // Remembers the widget only when its updates were on. A lock taken inside another one
    // therefore does nothing, and its end does not switch painting back on while the outer span
    // still runs. A nil widget is accepted.
    explicit TUpdatesLock(QWidget *W) : w_(W && W->updatesEnabled() ? W : nullptr)
    {
        if (w_)
            w_->setUpdatesEnabled(false);
    }
    ~TUpdatesLock()
    {
        if (w_)
            w_->setUpdatesEnabled(true);
    }
    TUpdatesLock(const TUpdatesLock &) = delete;
    TUpdatesLock &operator=(const TUpdatesLock &) = delete;

private:
    QWidget *w_;
};
} // namespace

// ---- Creation -----------------------------------------------------------------------------------

const std::vector<TFormDiagramDesigner *> &TFormDiagramDesigner::Instances() { return LiveDesigners(); }

TFormDiagramDesigner::TFormDiagramDesigner(QWidget *AOwner, int16_t AWindowID, TMG *AIG, TExpCache *AExpCache)
    : TFFileMDIChild(AOwner, AWindowID)
{
    LiveDesigners().push_back(this);
    setWindowTitle(QStringLiteral("Diagram Designer"));
    setStatusTip(QStringLiteral("Drag-and-drop OTFTs from the IG Viewer or the OTFT Palette."));
    setProperty("HelpContext", HelpContextDesigner);
    Printable = true;
    resize(500, 350);

    // Starting as detached makes SetIG skip the part that releases a former grammar. SetIG runs
    // before the drawing exists, so its call to Synchronize returns at once; the first real walk
    // comes with NewDiagram or LoadFromNode.
    detached_ = true;
    SetIG(AIG, AExpCache);

    Drawing = new TDrawing(this, 30000, 30000, false, IG, ExpCache);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Drawing);
    BindDrawing();
    Commands = std::make_unique<TDrawingBinding>(*Drawing);
    // The binding reports these two commands back to the window, because hiding a selection also
    // affects the type list and the file properties belong to the window's owner.
    Commands->OnHideSelection = [this] { HideSelection(); };
    Commands->OnEditFileProperties = [this] {
        if (OnEditFileProperties)
            OnEditFileProperties(*this);
    };
    if (AppConfig && AppConfig->DrawingStyle)
        Drawing->Style.Assign(*AppConfig->DrawingStyle);
    // Document points into the drawing's header without owning it. Whatever replaces the header or
    // deletes the drawing has to reset this pointer.
    Document = Drawing->Header.get();
    // The field is set directly, since SetDirectUpdate would also start a synchronisation.
    DirectUpdate = true;
    // Index 3 is the 100% entry of the zoom tables.
    ZoomIndex = 3;
    BuildMenus();
    miDirectUpdate->setChecked(true);
    UpdateCaption();

    // Merges the IGD menu while this window is the active child and takes it out again otherwise,
    // including when no child is active and W is nil. Activating an attached designer also makes
    // it the diagram the expression viewer shows. With this as context object, Qt drops the
    // connection when the window goes.
    if (MDIFrame() && MDIFrame()->MDIClient())
        connect(MDIFrame()->MDIClient(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *W) {
            const bool mine = W && W == MDIFrameWindow();
            MergeMenu(mine);
            if (mine && !detached_ && ExpressionViewer)
                ExpressionViewer->SelectLinkedDiagram(this);
        });
}

// Cuts the ties to the outside before anything is freed: the live list, the main menu, the viewer
// and the radio stations. Only then do the commands and the drawing go, so that no message or menu
// click can reach a half-destroyed window.
TFormDiagramDesigner::~TFormDiagramDesigner()
{
    auto &live = LiveDesigners();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    MergeMenu(false);
    if (!detached_ && ExpressionViewer)
        ExpressionViewer->RemoveLinkedDiagram(this);
    Listen(false);
    // The binding was built on a reference to the drawing and must go before it.
    Commands.reset();
    if (Drawing) {
        // Without clearing these callbacks, elements removed while the drawing is deleted could
        // call back into a window already being taken down.
        Drawing->OnOTFTAdded = nullptr;
        Drawing->OnOTFTRemoved = nullptr;
        Document = nullptr;
        delete Drawing;
        Drawing = nullptr;
    }
    OTFTList().RemoveAll();
}

void TFormDiagramDesigner::BindDrawing()
{
    Drawing->OnOTFTAdded = [this](TDOTFT *E) { OTFTAdded(E); };
    Drawing->OnOTFTRemoved = [this](TDOTFT *E) { OTFTRemoved(E); };
    // Drags arrive at the drawing, which covers the whole window, and not at the window itself.
    // The filter routes them to eventFilter.
    Drawing->setAcceptDrops(true);
    Drawing->installEventFilter(this);
}

void TFormDiagramDesigner::BuildMenus()
{
    miIGD = new QMenu(QStringLiteral("&IGD"), this);
    miIGD->setObjectName(QStringLiteral("miIGD"));
    miIGD->menuAction()->setStatusTip(QStringLiteral("Diagram Designer commands."));
    miClear = AddItem(miIGD, "&Clear", "Clear the diagram window.");
    miZoom = miIGD->addMenu(QStringLiteral("&Zoom"));
    miZoom->menuAction()->setStatusTip(QStringLiteral("Zoom in or out on the IGD."));
    // Each action carries its own index, captured by value, so the click handler and the check
    // mark in UpdateZoomMenu agree on the same table entry.
    for (int i = 0; i < ZoomCount; ++i) {
        QAction *a = miZoom->addAction(QString::fromLatin1(ZoomTexts[i]));
        a->setStatusTip(QStringLiteral("Zoom: ") + QString::fromLatin1(ZoomTexts[i]));
        a->setData(i);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, i] { Guarded([&] { SetZoomIndex(i); }); });
        miZoomItems[i] = a;
    }
    miZoom->addSeparator()->setVisible(true);
    miZoomIn = AddItem(miZoom, "Zoom &In", "Zoom in on the IGD.");
    miZoomOut = AddItem(miZoom, "Zoom &Out", "Zoom out on the IGD.");
    miAlign = AddItem(miIGD, "&Align...", "Line up the selected OTFTs.");
    miSynchronize = AddItem(miIGD, "Synchroni&ze", "Synchronize the active diagram with the active IG.");
    miDirectUpdate = AddItem(miIGD, "Direct &Update", "Turn direct update of the active IGD on/off.");
    miDirectUpdate->setCheckable(true);
    miSep1 = miIGD->addSeparator();
    miExport = AddItem(miIGD, "&Export...", "Export the contents of the diagram window.");
    QMenu *clip = miIGD->addMenu(QStringLiteral("Co&py to Clipboard"));
    miCopyToClipboard = clip->menuAction();
    QAction *asWmf = clip->addAction(QStringLiteral("As Wmf"));
    asWmf->setVisible(false);
    QAction *asMono = clip->addAction(QStringLiteral("As Monochrome Bmp "));
    for (const char *c : {"As 16-Color Bmp", "As 256-Color Bmp", "As 24-bit Bmp"})
        clip->addAction(QString::fromLatin1(c))->setVisible(false);
    miSep2 = miIGD->addSeparator();
    miShowIGDInfo = AddItem(miIGD, "Show &IGD Info", "Show or hide the IGD information.");
    miShowDataTypeInfo = AddItem(miIGD, "Show &Data Type Info", "Show or hide the data type information.");
    miShowSubsetInfo = AddItem(miIGD, "Show &Subset Constraint Info", "Show or hide the subset constraint information.");
    miShowSubtypeInfo = AddItem(miIGD, "Show Sub&type Info", "Show or hide subtype information.");
    miSep3 = miIGD->addSeparator();
    miProperties = AddItem(miIGD, "P&roperties", "Change the IGD properties.");
    miSep4 = miSep3;

    // Captions, visibility and check marks are brought up to date only when the menu opens, so
    // other code can change the state without touching the menu.
    connect(miIGD, &QMenu::aboutToShow, this, [this] { UpdateIGDMenu(); });
    connect(miZoom, &QMenu::aboutToShow, this, [this] { UpdateZoomMenu(); });
    connect(miClear, &QAction::triggered, this, [this] { Guarded([&] { Clear(); }); });
    connect(miZoomIn, &QAction::triggered, this, [this] { Guarded([&] { ZoomIn(); }); });
    connect(miZoomOut, &QAction::triggered, this, [this] { Guarded([&] { ZoomOut(); }); });
    connect(miAlign, &QAction::triggered, this, [this] { Guarded([&] { AlignDialog(); }); });
    connect(miSynchronize, &QAction::triggered, this, [this] { Guarded([&] { SynchronizeNow(); }); });
    // Qt has already flipped the check mark of a checkable action when triggered arrives. The
    // handler therefore negates the DirectUpdate field instead of reading the mark, and sets the
    // mark from the field afterwards.
    connect(miDirectUpdate, &QAction::triggered, this, [this] {
        Guarded([&] {
            SetDirectUpdate(!DirectUpdate);
            RefreshMainWindow();
            miDirectUpdate->setChecked(DirectUpdate);
        });
    });
    connect(miExport, &QAction::triggered, this, [this] { Guarded([&] { Export(); }); });
    // An empty file name sends the picture to the clipboard instead of a file.
    connect(asWmf, &QAction::triggered, this, [this] { Guarded([&] { ExportWMF(std::string()); }); });
    connect(asMono, &QAction::triggered, this, [this] { Guarded([&] { ExportBMP(std::string()); }); });
    // Connects one show/hide command through its getter and setter. Get and Set are captured by
    // value because the connection outlives this call, and the new state is worked out at the
    // click from what the drawing shows then.
    auto toggle = [this](QAction *A, bool (TFormDiagramDesigner::*Get)() const, void (TFormDiagramDesigner::*Set)(bool)) {
        connect(A, &QAction::triggered, this, [this, Get, Set] {
            Guarded([&] {
                (this->*Set)(!(this->*Get)());
                RefreshMainWindow();
            });
        });
    };
    toggle(miShowIGDInfo, &TFormDiagramDesigner::GetShowIGDInfo, &TFormDiagramDesigner::SetShowIGDInfo);
    toggle(miShowDataTypeInfo, &TFormDiagramDesigner::GetShowDataTypeInfo, &TFormDiagramDesigner::SetShowDataTypeInfo);
    toggle(miShowSubsetInfo, &TFormDiagramDesigner::GetShowSubsetInfo, &TFormDiagramDesigner::SetShowSubsetInfo);
    toggle(miShowSubtypeInfo, &TFormDiagramDesigner::GetShowSubtypeInfo, &TFormDiagramDesigner::SetShowSubtypeInfo);
    connect(miProperties, &QAction::triggered, this, [this] { Guarded([&] { EditProperties(); }); });

    // This menu and the read-only one below are only built here; NewDiagram and LoadFromNode hand
    // them to the drawing as its popup callbacks.
    PagePopup = new QMenu(this);
    miPageCenter = AddItem(PagePopup, "C&enter Diagram", "Center the contents of the diagram.");
    miPageSelectAll = AddItem(PagePopup, "&Select All", "Select all objects.");
    miPageDeselectAll = AddItem(PagePopup, "&Deselect All", "Deselect all objects.");
    PagePopup->addSeparator();
    miPagePrint = AddItem(PagePopup, "&Print...", "Print the contents of the IGD.");
    miPageClear = AddItem(PagePopup, "&Clear", "Clear the contents of the window.");
    PagePopup->addSeparator();
    miPageNewTextBlock = AddItem(PagePopup, "New &Text Block...", "Create a new text block.");
    miPageSCEditor = AddItem(PagePopup, "SC Editor...", "Edit the subset constraints.");
    PagePopup->addSeparator();
    miPageProperties = AddItem(PagePopup, "P&roperties...", "Change the IGD properties.");
    connect(miPageCenter, &QAction::triggered, this, [this] { Guarded([&] { Drawing->CenterDrawing(); }); });
    connect(miPageSelectAll, &QAction::triggered, this, [this] { Guarded([&] { Drawing->SelectAll(); }); });
    connect(miPageDeselectAll, &QAction::triggered, this, [this] { Guarded([&] { Drawing->DeselectAll(); }); });
    connect(miPagePrint, &QAction::triggered, this, [this] { Guarded([&] { Print(); }); });
    connect(miPageClear, &QAction::triggered, this, [this] { Guarded([&] { Clear(); }); });
    connect(miPageNewTextBlock, &QAction::triggered, this, [this] { Guarded([&] { Commands->Commands.NewTextBlock(); }); });
    connect(miPageSCEditor, &QAction::triggered, this, [this] { Guarded([&] { Commands->Commands.EditSCs(); }); });
    connect(miPageProperties, &QAction::triggered, this, [this] { Guarded([&] { EditProperties(); }); });

    ReadOnlyPagePopup = new QMenu(this);
    QAction *roCenter = AddItem(ReadOnlyPagePopup, "C&enter Diagram", "Center the contents of the diagram.");
    QAction *roPrint = AddItem(ReadOnlyPagePopup, "&Print...", "Print the contents of the IGD.");
    connect(roCenter, &QAction::triggered, this, [this] { Guarded([&] { Drawing->CenterDrawing(); }); });
    connect(roPrint, &QAction::triggered, this, [this] { Guarded([&] { Print(); }); });
}

void TFormDiagramDesigner::Guarded(const std::function<void()> &Op)
{
    // Exceptions must not travel through Qt's event dispatch, so they are reported here. The
    // caller then carries on as after a normal return; code that needs to know of a failure has to
    // set a flag inside Op, as eventFilter does with its ok.
    try {
        Op();
    } catch (const std::exception &e) {
        HandleFormException(e);
    } catch (...) {
        HandleUnknownFormException();
    }
}

void TFormDiagramDesigner::MergeMenu(bool On)
{
    // Repeated calls with the same value do nothing, so the menu cannot be inserted twice. When
    // there is no menu bar the flag stays unchanged, and a later activation tries again.
    if (On == menuMerged_)
        return;
    QWidget *frame = MDIFrame() ? MDIFrame()->FrameWindow() : nullptr;
    QMenuBar *bar = frame ? frame->findChild<QMenuBar *>() : nullptr;
    if (!bar)
        return;
    if (On) {
        // Group index 5: after the Options menu, before Tools.
        QAction *before = nullptr;
        for (QAction *a : bar->actions())
            if (a->menu() && a->menu()->objectName() == QLatin1String("miTools")) {
                before = a;
                break;
            }
        // If no Tools menu was found, before is nil and Qt appends the menu at the end of the bar.
        bar->insertMenu(before, miIGD);
    } else
        bar->removeAction(miIGD->menuAction());
    menuMerged_ = On;
}

void TFormDiagramDesigner::UpdateIGDMenu()
{
    const bool has = Drawing != nullptr, attached = has && !detached_;
    // "Show" and "Hide" both have four letters, so mid(4) drops either word and keeps the rest:
    // "Show &IGD Info" becomes "Hide &IGD Info" and back, however often the menu opens.
    auto caption = [](QAction *A, bool Shown) {
        QString t = A->text();
        A->setText((Shown ? QStringLiteral("Hide") : QStringLiteral("Show")) + t.mid(4));
    };
    caption(miShowIGDInfo, GetShowIGDInfo());
    caption(miShowDataTypeInfo, GetShowDataTypeInfo());
    caption(miShowSubsetInfo, GetShowSubsetInfo());
    caption(miShowSubtypeInfo, GetShowSubtypeInfo());
    for (QAction *a : {miClear, miAlign, miShowIGDInfo, miShowDataTypeInfo, miShowSubsetInfo, miShowSubtypeInfo, miSep2,
                       miSep3, miSynchronize, miDirectUpdate, miProperties})
        a->setVisible(attached);
    miZoom->menuAction()->setEnabled(has);
    miDirectUpdate->setChecked(DirectUpdate);
}

void TFormDiagramDesigner::UpdateZoomMenu()
{
    // The zoom actions are not in an exclusive action group, so a click leaves the old mark
    // standing. All marks are set from ZoomIndex here, which leaves at most one checked.
    for (int i = 0; i < ZoomCount; ++i)
        miZoomItems[i]->setChecked(i == ZoomIndex);
}

// ---- Face ---------------------------------------------------------------------------------------

void TFormDiagramDesigner::SetDirectUpdate(bool Value)
{
    DirectUpdate = Value;
    if (miDirectUpdate)
        miDirectUpdate->setChecked(Value);
    // Switching on catches up with the changes that DataChanged passed over while direct update
    // was off.
    if (Value)
        Synchronize(false);
    else if (!detached_ && ViewerLinkedHere())
        ExpressionViewer->RefreshOTFTList();
}

std::string TFormDiagramDesigner::GetIGDName() const
{
    // A NewNumber other than -1 marks a diagram that has no file yet, which goes by its generated
    // title. After a load or save the number is -1 and the file name is used; without an entry the
    // name is empty.
    if (TProjectIGDNode *n = IGDNode(FileNode); n && n->NewNumber != -1)
        return NewIGDTitle(n->NewNumber);
    return FileNode ? FileNode->FileName : std::string();
}

void TFormDiagramDesigner::UpdateCaption()
{
    std::string caption = FileNode ? GetIGDName() : std::string("Diagram Designer");
    if (detached_)
        caption += " Readonly";
    setWindowTitle(ToQ(caption));
}

bool TFormDiagramDesigner::ViewerLinkedHere() const
{
    // The viewer holds the designer as a TLinkedDiagram, one of several base classes, so the
    // comparison is made on that base. A true result also proves that ExpressionViewer is set, and
    // callers use it without a further test.
    return ExpressionViewer && ExpressionViewer->LinkedDiagram == static_cast<const TLinkedDiagram *>(this);
}

void TFormDiagramDesigner::RefreshMainWindow()
{
    ShellServices().UpdateCommands();
}

// ---- Grammar ------------------------------------------------------------------------------------

void TFormDiagramDesigner::Listen(bool On)
{
    // Keeps registration balanced: a second Listen(true) would otherwise add this window twice and
    // each message would be handled twice.
    if (On == listening_)
        return;
    for (TRadioStation *s : {DataChangeStation, DatabaseStation}) {
        if (!s)
            continue;
        if (On)
            s->AddListener(this, [this](TRadioStation &, int16_t &Msg, void *Sender) { DataChanged(Msg, Sender); });
        else
            s->RemoveListener(this);
    }
    listening_ = On;
}

// Moves the window to another grammar, or to none. The old viewer link and listeners are dropped
// while the old state still stands, then the pointers change, the drawing follows, and only an
// attached window registers again. Passing the same pair returns at once without synchronising.
void TFormDiagramDesigner::SetIG(TMG *AIG, TExpCache *AExpCache)
{
    if (AIG == IG && AExpCache == ExpCache)
        return;
    if (!detached_) {
        if (ExpressionViewer)
            ExpressionViewer->RemoveLinkedDiagram(this);
        Listen(false);
    }
    IG = AIG;
    ExpCache = AExpCache;
    // Both pointers are needed; a grammar without an expression cache still leaves the window
    // read-only.
    detached_ = !IG || !ExpCache;
    if (Drawing)
        Drawing->AttachIG(IG, ExpCache);
    // The detached case sets the caption itself, since Synchronize, which otherwise does so,
    // returns early for a detached window.
    if (detached_)
        UpdateCaption();
    else {
        Listen(true);
        if (ExpressionViewer)
            ExpressionViewer->AddLinkedDiagram(this);
        Synchronize(false);
    }
}

void TFormDiagramDesigner::DataChanged(int16_t Msg, void *Sender)
{
    // The stations carry messages about other grammars too. Sender is an untyped pointer, so IG is
    // first converted to its TMDataBase base and then compared; without that step the addresses
    // could differ for the same object.
    if (!IG || Sender != static_cast<void *>(static_cast<TMDataBase *>(IG)))
        return;
    // An ordinary change is followed only with direct update on. A change of the whole contents
    // just leaves a mark, which makes the next Synchronize a forced one.
    if (Msg == rmDataChanged) {
        if (DirectUpdate)
            Synchronize(false);
    } else if (Msg == rmIGContentsChanged)
        RebuildPending = true;
    else if (Msg == rmDatabaseDeactivated)
        SetIG(nullptr, nullptr); // the grammar is going: never keep a pointer to it
}

// Brings the drawing and the type list in line with the grammar in one walk over its types. Does
// nothing when detached, without a drawing or while the drawing's SyncEnabled is off. Force is
// handed to ResyncOTFT for each placed type and is also switched on by a pending rebuild. An
// exception leaves the window usable again and is passed on.
void TFormDiagramDesigner::Synchronize(bool Force)
{
    if (!Drawing || detached_ || !Drawing->SyncEnabled)
        return;
    if (RebuildPending) {
        Force = true;
        RebuildPending = false;
    }
    // The walk lets messages through, so another call can arrive before it has finished. That call
    // must not start a second walk over the same list.
    if (Synchronizing) {
        // The running walk starts again from the first type.
        RestartSync = true;
        return;
    }
    // Keeps user input away from the window while messages are processed in the middle of the
    // walk.
    setEnabled(false);
    Synchronizing = true;
    UpdateCaption();
    TBusyCursor busy;
    TUpdatesLock lock(Drawing);
    TOTFTypes &list = OTFTList();
    try {
        TIntOFTypes *types = IG->OFTypes;
        // A grammar without a type table is treated as one with no types: the walk is skipped, and
        // the list ends up empty.
        ShellServices().StartProgress(0, types ? types->RecordCount() : 0, 0, "Synchronizing...");
        list.BeginUpdate();
        // The list is rebuilt from nothing, so types that have left the grammar do not linger in
        // it.
        list.RemoveAll();
        Drawing->DeselectAll();
        Drawing->RemoveObsolete();
        // The count is read again on each pass, because the table may change while messages are
        // processed.
        for (int i = 0; types && i < types->RecordCount();) {
            ShellServices().ProcessPaintMessages();
            ShellServices().SetProgress(i + 1);
            ShellServices().ProcessPaintMessages();
            TIntOFType *t = types->GetOFType(int16_t(i));
            if (t) {
                const bool has = Drawing->HasOTFT(t->SyncLink);
                if (has)
                    Drawing->ResyncOTFT(*t, Force);
                // Status 0 means the type is on the drawing, 1 that it is still free to be placed.
                // DrawingDragOver accepts a single dragged type only with status 1.
                list.Add(t->Name, t->Kind, has ? 0 : 1);
            }
            // The list is emptied along with the restart, as the types already walked will be
            // added once more.
            if (RestartSync) {
                RestartSync = false;
                list.RemoveAll();
                i = 0;
            } else
                ++i;
        }
        // What connects or summarises several elements comes after the loop, when all of them have
        // been brought up to date.
        Drawing->RefreshInterConstraints();
        Drawing->UpdateRelations();
        Drawing->RefreshInfoPanels();
        list.EndUpdate();
    } catch (...) {
        // Repeats the closing steps of the normal path before passing the exception on. Without
        // them the window would stay disabled, and Synchronizing would turn away all later calls.
        list.EndUpdate();
        ShellServices().EndProgress();
        setEnabled(true);
        Synchronizing = false;
        RestartSync = false;
        if (ViewerLinkedHere())
            ExpressionViewer->RefreshOTFTList();
        throw;
    }
    ShellServices().EndProgress();
    setEnabled(true);
    Synchronizing = false;
    RestartSync = false;
    // Comes after Synchronizing is cleared, so the viewer reads a complete list and finds the
    // designer at rest.
    if (ViewerLinkedHere())
        ExpressionViewer->RefreshOTFTList();
    UpdateCaption();
}

void TFormDiagramDesigner::OTFTAdded(TDOTFT *Element)
{
    // During a drop, DrawingDragDrop marks the entries itself and refreshes the viewer once at the
    // end, so the drawing's own report is ignored.
    if (dropping_ || !Element)
        return;
    TOTFTypes &list = OTFTList();
    bool changed = false;
    if (!list.SearchOTFT(Element->Name)) {
        // The codes are those DrawingDragDrop reads back: 3 for a label, 2 for a nominalised fact,
        // 1 for anything else.
        uint8_t kind = Element->OTFTClass() == TDOTFTClass::Label ? 3 : Element->OTFTClass() == TDOTFTClass::NomFact ? 2 : 1;
        list.Add(Element->Name, kind, 0);
        changed = true;
    } else
        changed = list.AddToDrawing(Element->Name) != nullptr;
    // The viewer is refreshed only after a real change and only when it is showing this designer.
    if (changed && ViewerLinkedHere())
        ExpressionViewer->RefreshOTFTList();
}

void TFormDiagramDesigner::OTFTRemoved(TDOTFT *Element)
{
    if (!Element)
        return;
    if (OTFTList().RemoveFromDrawing(Element->Name) && ViewerLinkedHere())
        ExpressionViewer->RefreshOTFTList();
}

// ---- Documents ----------------------------------------------------------------------------------

void TFormDiagramDesigner::HidePanels()
{
    SetShowIGDInfo(false);
    SetShowDataTypeInfo(false);
    SetShowSubtypeInfo(false);
    SetShowSubsetInfo(false);
}

// Starts an empty diagram for an entry. A nil entry, or one that is not a diagram node, gets the
// title "<New IGD>" and no grammar reference. FileNode has to be set before UpdateCaption, which
// takes the name from it.
void TFormDiagramDesigner::NewDiagram(TProjectNode *Entry)
{
    TProjectIGDNode *n = IGDNode(Entry);
    const std::string title = NewIGDTitle(n ? n->NewNumber : -1);
    Drawing->Clear();
    Drawing->SetTitle(title);
    // The drawing reports the click in its own coordinates, while popup needs screen coordinates,
    // hence mapToGlobal.
    Drawing->PopupMenu = [this](int x, int y) { PagePopup->popup(Drawing->mapToGlobal(QPoint(x, y))); };
    Drawing->ReadOnlyPopup = [this](int x, int y) { ReadOnlyPagePopup->popup(Drawing->mapToGlobal(QPoint(x, y))); };
    Document = Drawing->Header.get();
    FileNode = Entry;
    Drawing->Header->IGFileName = n ? n->Reference : std::string();
    // There is no file yet, so there is no directory either; SaveToFile fills it in.
    Drawing->Header->BaseDirectory.clear();
    Synchronize(false);
    HidePanels();
    UpdateCaption();
    RefreshMainWindow();
    if (!detached_ && ExpressionViewer) {
        ExpressionViewer->AddLinkedDiagram(this);
        ExpressionViewer->SelectLinkedDiagram(this);
    }
}

void TFormDiagramDesigner::NewDocument()
{
    NewDiagram(FileNode);
}

// Loads the entry's file into the drawing. Whatever goes wrong, including a nil node, leaves here
// as EDrawingCorrupt with the same text, so callers have one failure to handle.
void TFormDiagramDesigner::LoadFromNode(TProjectNode *Node)
{
    try {
        if (!Node)
            throw EDrawingCorrupt("Invalid file format.");
        // The load replaces the header the window's document points at.
        Document = nullptr;
        // Points Document back at the drawing's current header on the way out, also when the load
        // throws. Without it a failed load would leave the window with no document.
        struct TDocumentBack {
            TFormDiagramDesigner &w;
            ~TDocumentBack() { w.Document = w.Drawing->Header.get(); }
        } back{*this};
        Drawing->LoadFromFile(Node->FileName);
        Drawing->PopupMenu = [this](int x, int y) { PagePopup->popup(Drawing->mapToGlobal(QPoint(x, y))); };
        Drawing->ReadOnlyPopup = [this](int x, int y) { ReadOnlyPagePopup->popup(Drawing->mapToGlobal(QPoint(x, y))); };
        Document = Drawing->Header.get();
        FileNode = Node;
        TProjectIGDNode *n = IGDNode(Node);
        // Has to follow the load: values written to the old header would be lost with it.
        Drawing->Header->IGFileName = n ? n->Reference : std::string();
        Drawing->Header->BaseDirectory = DirectoryPart(Node->FileName);
        // From now on the diagram counts as having a file, and GetIGDName answers with the file
        // name.
        if (n)
            n->NewNumber = -1;
        Synchronize(false);
        UpdateCaption();
        if (!detached_ && ExpressionViewer) {
            ExpressionViewer->AddLinkedDiagram(this);
            ExpressionViewer->SelectLinkedDiagram(this);
        }
    } catch (const EDrawingCorrupt &e) {
        if (std::string(e.what()) == "Invalid file format.")
            throw;
        throw EDrawingCorrupt("Invalid file format.");
    } catch (...) {
        throw EDrawingCorrupt("Invalid file format.");
    }
}

void TFormDiagramDesigner::SaveToFile(const std::string &FileName)
{
    TProjectIGDNode *n = IGDNode(FileNode);
    // The title follows the file name only while it is still the generated one: "<New IGD2>" saved
    // as "work/orders.igd" becomes "orders". A title the user has typed stays.
    if (n && n->NewNumber != -1 && Drawing->GetTitle() == NewIGDTitle(n->NewNumber))
        Drawing->SetTitle(BaseName(FileName));
    // The reference and directory go into the header before the drawing is written, so the file
    // carries the new values.
    Drawing->Header->IGFileName = n ? n->Reference : std::string();
    Drawing->Header->BaseDirectory = DirectoryPart(FileName);
    Drawing->SaveToFile(FileName);
    // The entry is changed only once the save has succeeded. If it throws, the diagram keeps its
    // former name and number.
    if (FileNode)
        FileNode->FileName = FileName;
    if (n)
        n->NewNumber = -1;
    UpdateCaption();
    if (!detached_ && ExpressionViewer)
        ExpressionViewer->AddLinkedDiagram(this);
}

bool TFormDiagramDesigner::GetModified()
{
    // A detached designer is read-only and never reports changes, whatever the drawing's own flag
    // says.
    return !detached_ && Drawing && Drawing->Modified;
}

void TFormDiagramDesigner::SetModified(bool Value)
{
    if (Drawing)
        Drawing->Modified = Value;
}

void TFormDiagramDesigner::Clear()
{
    if (UserDialogs().MessageDlg("Clear diagram window?", mtConfirmation, mbYesNo) != mrYes)
        return;
    // The list is emptied first; for an attached designer Synchronize then fills it again, with
    // the types free to be placed. Declining the question leaves everything as it was.
    OTFTList().RemoveAll();
    Drawing->ClearElements();
    Synchronize(false);
    UpdateCaption();
    HidePanels();
    RefreshMainWindow();
}

// ---- Zoom and panels ----------------------------------------------------------------------------

void TFormDiagramDesigner::SetZoomIndex(int Index)
{
    if (Index < 0 || Index >= ZoomCount)
        return;
    // Stored even when the drawing already has this zoom, so that the check mark in the zoom menu
    // matches. An index outside the table is ignored.
    ZoomIndex = int16_t(Index);
    if (!Drawing || ZoomUnits[Index] == Drawing->Zoom)
        return;
    TUpdatesLock lock(Drawing);
    Drawing->SetZoom(ZoomUnits[Index]);
}

// The getters answer false without a drawing; the setters need one.
bool TFormDiagramDesigner::GetShowIGDInfo() const { return Drawing && Drawing->InfoShown; }
bool TFormDiagramDesigner::GetShowDataTypeInfo() const { return Drawing && Drawing->DataTypesShown; }
bool TFormDiagramDesigner::GetShowSubtypeInfo() const { return Drawing && Drawing->SubTypesShown; }
bool TFormDiagramDesigner::GetShowSubsetInfo() const { return Drawing && Drawing->SubSetsShown; }
void TFormDiagramDesigner::SetShowIGDInfo(bool Value) { Drawing->ShowInfo(Value); }
void TFormDiagramDesigner::SetShowDataTypeInfo(bool Value) { Drawing->ShowDataTypes(Value); }
void TFormDiagramDesigner::SetShowSubtypeInfo(bool Value) { Drawing->ShowSubTypes(Value); }
void TFormDiagramDesigner::SetShowSubsetInfo(bool Value) { Drawing->ShowSubSets(Value); }

void TFormDiagramDesigner::RefreshIGDInfo()
{
    if (Drawing && Drawing->InfoPanel)
        Drawing->InfoPanel->UpdateContents();
}

// ---- Commands -----------------------------------------------------------------------------------

void TFormDiagramDesigner::Align(uint8_t Horizontal, uint8_t Vertical)
{
    if (Drawing)
        Drawing->Align(Horizontal, Vertical);
}

void TFormDiagramDesigner::AlignDialog()
{
    if (!Drawing)
        return;
    TFAlignDialog dlg(this);
    // ExecDialog, when set, stands in for the modal run. The codes are read from the dialog only
    // after it was accepted.
    const int r = ExecDialog ? ExecDialog(dlg) : dlg.exec();
    if (r == QDialog::Accepted)
        Drawing->Align(dlg.HorizontalCode(), dlg.VerticalCode());
}

void TFormDiagramDesigner::EditProperties()
{
    if (!Drawing)
        return;
    if (OnEditProperties)
        OnEditProperties(*this);
    else
        EditDrawingProperties(this, *Drawing);
}

void TFormDiagramDesigner::HideSelection()
{
    // For an attached designer the list is built again by Synchronize after the elements are
    // hidden, so their types are listed by what the drawing then holds.
    OTFTList().RemoveAll();
    Drawing->HideSelected();
    Synchronize(false);
    UpdateCaption();
    RefreshMainWindow();
}

void TFormDiagramDesigner::Print()
{
    const std::string title = Drawing->GetTitle();
    std::unique_ptr<TFormPrintPreview> preview(TFormPrintPreview::CreatePreview(this, ToQ(title), true));
    // The preview calls this for each picture it needs, with its own painter. Page size and
    // resolution come from the painter's device, so the same Drawing->Print serves the preview
    // and, further down, the printer.
    preview->DrawProc = [this](double &Scale, bool Center, bool Fit, QPainter &P) {
        TDPrintTarget target;
        if (P.device()) {
            target.PageWidth = P.device()->width();
            target.PageHeight = P.device()->height();
            target.PPIX = P.device()->logicalDpiX();
            target.PPIY = P.device()->logicalDpiY();
        }
        Drawing->Print(Scale, Center, Fit, 0, 0, P, target);
    };
    if (preview->Execute() != QDialog::Accepted)
        return;
    QPrinter printer;
    printer.setDocName(ToQ("Tarvek Duvizire: " + title));
    QWidget *main = MDIFrame() ? MDIFrame()->FrameWindow() : nullptr;
    // The main window stays disabled while pages are drawn, so the drawing cannot be changed from
    // there meanwhile. Both the normal path and the catch enable it again.
    if (main)
        main->setEnabled(false);
    try {
        QPainter painter;
        if (painter.begin(&printer)) {
            double scale = preview->Scale;
            TDPrintTarget target;
            target.PageWidth = printer.width();
            target.PageHeight = printer.height();
            target.PPIX = printer.logicalDpiX();
            target.PPIY = printer.logicalDpiY();
            target.IsPrinter = true;
            Drawing->Print(scale, preview->CenterChecked(), preview->FitToPageChecked(), 0, 0, painter, target);
            painter.end();
        }
    } catch (...) {
        if (main)
            main->setEnabled(true);
        throw;
    }
    if (main)
        main->setEnabled(true);
}

void TFormDiagramDesigner::Export()
{
    std::string name;
    if (ExportDialog) {
        // ExportDialog, when set, replaces the file dialog: it fills in the name and returns false
        // for a cancel.
        if (!ExportDialog(name))
            return;
    } else {
        QFileDialog dlg(this, QStringLiteral("Export IGD"));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setNameFilters({QStringLiteral("Bitmap file (*.BMP *.bmp)"), QStringLiteral("All files (*)")});
        dlg.setDefaultSuffix(QStringLiteral("bmp"));
        dlg.setFileMode(QFileDialog::AnyFile);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return;
        name = FromQ(dlg.selectedFiles().first());
    }
    // The name the user chose is kept; the default extension only when it has none.
    if (UpperExtension(name).empty())
        name += ".bmp";
    ExportTo(name);
}

void TFormDiagramDesigner::ExportTo(const std::string &FileName)
{
    // The extension comes back in capitals and with its dot, so "plan.bmp" and "plan.Bmp" are both
    // written as bitmaps.
    const std::string ext = UpperExtension(FileName);
    if (ext == ".WMF")
        ExportWMF(FileName);
    else if (ext == ".BMP")
        ExportBMP(FileName);
}

namespace {
// The drawing's device values, put back on every way out.
struct TDeviceSave {
    // The exports borrow the transform that the drawing on the screen uses. It is copied here and
    // put back by the destructor; otherwise the window would go on painting with the export's
    // scale, offsets and font resolution.
    explicit TDeviceSave(TDDeviceTransform &D) : d(D), saved(D) {}
    ~TDeviceSave() { d = saved; }
    TDDeviceTransform &d;
    TDDeviceTransform saved;
};
} // namespace

void TFormDiagramDesigner::ExportWMF(const std::string &FileName)
{
    TBusyCursor busy;
    TDeviceSave save(Drawing->Context.Device);
    try {
        TEditMetaFile mf;
        TDDeviceTransform &d = Drawing->Context.Device;
        const int margin = 20;
        const double scale = 4.0;
        d.ScaleX = d.ScaleY = scale;
        d.FontResolution = RoundEven(scale * d.FontResolution);
        const TDRect r = Drawing->GetExtent();
        d.DeviceMode = true;
        // The corners are converted with the export scale but before the offsets change. With x1 =
        // 100 and x2 = 900 the width is 900 + 40 - 100 = 840 and OffsetX becomes 20 - 100 = -80,
        // which moves the left edge from 100 to the margin of 20.
        const int x1 = d.X(r.Left), y1 = d.Y(r.Top), x2 = d.X(r.Right()), y2 = d.Y(r.Bottom());
        mf.Width = x2 + 2 * margin - x1;
        mf.Height = y2 + 2 * margin - y1;
        mf.Inch = 96;
        QPainter &p = mf.GetCanvas()->Painter();
        p.setBrush(Qt::NoBrush);
        p.setPen(Qt::black);
        d.OffsetX = margin - x1;
        d.OffsetY = margin - y1;
        Drawing->PaintTo(p);
        mf.CloseCanvas();
        mf.Width = x2 + 2 * margin - x1;
        mf.Height = y2 + 2 * margin - y1;
        mf.Inch = 96;
        if (!FileName.empty())
            mf.SaveToFile(FileName);
        else {
            auto *data = new QMimeData;
            // The clipboard gets the same bytes a file would hold. It takes over the QMimeData
            // object, which must not be deleted here.
            const std::string bytes = mf.FileBytes();
            data->setData(QStringLiteral("image/x-wmf"), QByteArray(bytes.data(), int(bytes.size())));
            QApplication::clipboard()->setMimeData(data);
        }
    } catch (...) {
        // Failures are reported here and not passed on, so the Guarded call around the command
        // shows no second message.
        UserDialogs().MessageDlg("Unable to export WMF", mtError, mbOK);
    }
}

void TFormDiagramDesigner::ExportBMP(const std::string &FileName)
{
    TBusyCursor busy;
    TDeviceSave save(Drawing->Context.Device);
    try {
        TDDeviceTransform &d = Drawing->Context.Device;
        const int margin = 10;
        const double scale = 2.0;
        const TDRect r = Drawing->GetExtent();
        d.ScaleX = d.ScaleY = scale;
        d.FontResolution = RoundEven(scale * d.FontResolution);
        // The size is worked out from the unscaled extent. With Left 10 and Right 110 it is 2 *
        // (110 + 20 - 10) = 240 pixels.
        const int width = RoundEven(scale * (r.Right() + 2 * margin - r.Left));
        const int height = RoundEven(scale * (r.Bottom() + 2 * margin - r.Top));
        // An extent that yields no area cannot become an image; the exception leads to the common
        // error message below.
        if (width <= 0 || height <= 0)
            throw std::runtime_error("empty");
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        d.DeviceMode = true;
        const int x1 = d.X(r.Left), y1 = d.Y(r.Top);
        d.OffsetX = margin - x1;
        d.OffsetY = margin - y1;
        {
            // The inner block ends the painter before the image is converted, so that all drawing
            // is finished by then.
            QPainter p(&image);
            p.setPen(Qt::black);
            Drawing->PaintTo(p);
        }
        // The picture is drawn in 32 bits and reduced afterwards. The threshold turns each pixel
        // plainly black or white, which keeps lines and text free of dither patterns.
        const QImage mono = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
        if (!FileName.empty()) {
            // Written beside the target and renamed over it when complete.
            const QString target = ToQ(FileName), temp = target + QStringLiteral(".tmp");
            if (!mono.save(temp, "BMP"))
                throw std::runtime_error("write");
            // QFile::rename does not overwrite an existing file, so the old target has to go
            // first.
            QFile::remove(target);
            if (!QFile::rename(temp, target)) {
                QFile::remove(temp);
                throw std::runtime_error("rename");
            }
        } else
            QApplication::clipboard()->setImage(mono);
    } catch (...) {
        UserDialogs().MessageDlg("Unable to export BMP", mtError, mbOK);
    }
}

// ---- Drag and drop ------------------------------------------------------------------------------

bool TFormDiagramDesigner::IsOTFTSource(QObject *Source) const
{
    if (!Source)
        return false;
    // A drag is accepted only from the type list of the large or the tiny expression viewer,
    // recognised by the widget itself. Either viewer may not exist.
    if (ExpressionViewer && Source == static_cast<QObject *>(ExpressionViewer->lbOTFTs))
        return true;
    return FTinyExpressionViewer && Source == static_cast<QObject *>(FTinyExpressionViewer->lbOTFTs);
}

std::vector<std::string> TFormDiagramDesigner::SelectedNames(QObject *Source) const
{
    std::vector<std::string> out;
    // A source that is nil or not a list widget gives no names. Otherwise they come in row order,
    // which is also the order in which a drop places them.
    auto *list = qobject_cast<QListWidget *>(Source);
    if (!list)
        return out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            out.push_back(FromQ(list->item(i)->text()));
    return out;
}

bool TFormDiagramDesigner::DrawingDragOver(QObject *Source)
{
    // The names only make sense for this drawing when the viewer's list belongs to this designer,
    // so a drag from a viewer linked to another diagram is refused.
    if (!IsOTFTSource(Source) || !ViewerLinkedHere() || detached_)
        return false;
    const std::vector<std::string> names = SelectedNames(Source);
    if (names.empty())
        return false;
    // A single type must still be free to place. With several selected the drag is allowed without
    // a look at each one; the drop sorts them out.
    if (names.size() == 1) {
        TOTFTypeStatusObj *o = OTFTList().SearchOTFT(names.front());
        if (!o || o->Status != 1)
            return false;
    }
    // Hovering with an acceptable drag can bring this window to the front, when the configuration
    // asks for it. The test is therefore not free of side effects.
    if (AppConfig && AppConfig->DesktopAutoActivate && MDIFrameWindow() && MDIFrame() && MDIFrame()->MDIClient())
        MDIFrame()->MDIClient()->setActiveSubWindow(MDIFrameWindow());
    return true;
}

void TFormDiagramDesigner::DrawingDragDrop(QObject *Source, int X, int Y)
{
    // The conditions are tested once more at the drop, since it can come without an accepted move
    // just before it.
    if (!DrawingDragOver(Source))
        return;
    TBusyCursor busy;
    // Makes OTFTAdded ignore the elements added below, whose entries AddToDrawing has already
    // marked.
    dropping_ = true;
    try {
        const TDZoomGeometry &g = Drawing->Geometry();
        for (const std::string &name : SelectedNames(Source)) {
            // A name for which the list returns no entry is skipped and does not use up a
            // position.
            TOTFTypeStatusObj *o = OTFTList().AddToDrawing(name);
            if (!o)
                continue;
            if (o->Code == 3)
                Drawing->AddLabel(name, X, Y, false);
            else if (o->Code == 2)
                Drawing->AddNomFact(name, X, Y, false);
            else
                Drawing->AddFact(name, X, Y);
            // Each further element goes one and a half units to the right and down, so that they
            // do not land on top of each other: a ZoomUnit of 150 moves X by 75 + 150 = 225.
            X += g.ZoomUnit / 2 + g.ZoomUnit;
            Y += g.HalfUnit / 2 + g.HalfUnit;
        }
    } catch (...) {
        // The flag must not stay set after a failure, or later additions to the drawing would no
        // longer reach the list. The viewer is refreshed too, as some types may already have been
        // placed.
        dropping_ = false;
        if (ViewerLinkedHere())
            ExpressionViewer->RefreshOTFTList();
        throw;
    }
    dropping_ = false;
    if (ViewerLinkedHere())
        ExpressionViewer->RefreshOTFTList();
}

bool TFormDiagramDesigner::eventFilter(QObject *Watched, QEvent *E)
{
    if (Watched == Drawing) {
        switch (E->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Drag enter and drag move events both derive from QDropEvent in Qt, so this one cast
            // covers both cases.
            auto *d = static_cast<QDropEvent *>(E);
            bool ok = false;
            // If the test throws, ok keeps its false and the drag is refused.
            Guarded([&] { ok = DrawingDragOver(d->source()); });
            if (ok)
                d->acceptProposedAction();
            else
                d->ignore();
            // Returning true ends the event here; the drawing's own handlers do not see it.
            return true;
        }
        case QEvent::Drop: {
            auto *d = static_cast<QDropEvent *>(E);
            const QPoint p = d->position().toPoint();
            // The event gives a position within the visible part. Adding the scroll position turns
            // it into a place on the drawing: 40 with the view scrolled by 300 becomes 340.
            Guarded([&] { DrawingDragDrop(d->source(), p.x() + Drawing->HorzPosition(), p.y() + Drawing->VertPosition()); });
            d->acceptProposedAction();
            return true;
        }
        default:
            break;
        }
    }
    return TFFileMDIChild::eventFilter(Watched, E);
}
