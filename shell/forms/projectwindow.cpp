/*
 * Shows the project's entries as a tree with the selected entry's properties beside it, and runs
 * the menu, keyboard and drag commands on them. Positions from the manager's IndexOf and Parent
 * count from 1: 1 is the root and 0 means no such entry. Commands change the manager's entries
 * first and then rebuild the tree from them, so a row is only a view carrying a raw pointer to its
 * entry. The updating_ flag holds back rebuilds and selection signals while several changes are
 * made. Moves and renames also rewrite the children's references, which UpdateReference carries
 * into open documents.
 */
#include "shell/forms/projectwindow.h"

#include <algorithm>

#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "diagram/forms/diagramdesigner.h"
#include "engine/fileheader.h"
#include "engine/pathutil.h"
#include "engine/services.h"
#include "platform/stringlist.h"
#include "shell/forms/fileproperties.h"
#include "shell/forms/mainform.h"
#include "shell/forms/projectmanager.h"
#include "shell/settings/projectmodel.h"
#include "ui/uiservices.h"

namespace {
constexpr int ProjectWindowID = 13;
const char *const NoViewer = "There are no viewers registered for this type of file.";

// A command of the window: a refusal ends it silently, any other error is shown.
template <class F>
void Handled(F &&Do)
{
    try {
        Do();
    } catch (const std::exception &e) {
        HandleFormException(e);
    }
}

// The tree shows the bare file name: "src/a.txt" becomes "a.txt". A diagram whose NewNumber is 2
// shows as "<New IGD2>", and an entry with a default name keeps it whole, separators included.
QString ItemText(const TProjectNode &Node)
{
    std::string name = Node.FileName;
    if (Node.Kind == pkIGD && static_cast<const TProjectIGDNode &>(Node).NewNumber >= 0)
        name = "<New IGD" + std::to_string(static_cast<const TProjectIGDNode &>(Node).NewNumber) + ">";
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos && !HasDefaultName(Node))
        name = name.substr(slash + 1);
    return QString::fromStdString(name);
}

// The file's directory with its trailing separator.
std::string FileDirectory(const std::string &FileName)
{
    size_t n = 0;
    for (size_t i = 0; i < FileName.size(); ++i)
        if (IsPathSeparator(FileName[i]))
            n = i + 1;
    return FileName.substr(0, n);
}

// Adding Body to the layout gives it the panel as parent, whatever parent it was created with. The
// stretch of 1 lets Body take all the height the title leaves.
QWidget *Titled(const QString &Title, QWidget *Body, QWidget *Parent)
{
    auto *panel = new QWidget(Parent);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *title = new QLabel(Title, panel);
    title->setFrameShape(QFrame::Panel);
    title->setFrameShadow(QFrame::Raised);
    v->addWidget(title);
    v->addWidget(Body, 1);
    return panel;
}
} // namespace

TFProjectWindow::TFProjectWindow(TProjectManager &Manager, QWidget *AOwner)
    : TFMDIChild(AOwner, ProjectWindowID), manager_(Manager)
{
    setWindowTitle(QStringLiteral("Project Manager"));
    setStatusTip(QStringLiteral("The Project Manager shows all the files used in the current project."));
    MinWidth = 400;
    MinHeight = 160;
    resize(460, 260);

    olProject = new QTreeWidget(this);
    olProject->setObjectName(QStringLiteral("olProject"));
    olProject->setHeaderHidden(true);
    olProject->setRootIsDecorated(true);
    // Rows can't be collapsed by the user, which keeps the tree as open as RefreshTree's expandAll
    // leaves it.
    olProject->setItemsExpandable(false);
    olProject->setContextMenuPolicy(Qt::CustomContextMenu);
    lbInformation = new QTreeWidget(this);
    lbInformation->setObjectName(QStringLiteral("lbInformation"));
    lbInformation->setColumnCount(2);
    lbInformation->setHeaderHidden(true);
    lbInformation->setRootIsDecorated(false);
    lbInformation->setSelectionMode(QAbstractItemView::NoSelection);
    lbInformation->setFocusPolicy(Qt::NoFocus);
    lbInformation->header()->setStretchLastSection(true);
    // 80 pixels at 96 dpi, scaled to the screen: at 144 dpi the column gets 120.
    lbInformation->setColumnWidth(0, 80 * logicalDpiX() / 96);

    auto *splitter = new QSplitter(this);
    auto *files = Titled(QStringLiteral("Files"), olProject, splitter);
    files->setMinimumWidth(130);
    files->setMaximumWidth(280);
    splitter->addWidget(files);
    splitter->addWidget(Titled(QStringLiteral("Properties"), lbInformation, splitter));
    splitter->setSizes({170, 290});
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    pmProject = new QMenu(this);
    miOpen = pmProject->addAction(QStringLiteral("&View File"), this, [this] { Handled([&] { ViewFile(); }); });
    miOpen->setStatusTip(QStringLiteral("Open the selected file for viewing/editing."));
    miTextEdit = pmProject->addAction(QStringLiteral("&Text Edit..."), this, [this] {
        Handled([&] {
            TProjectNode *e = SelectedEntry();
            if (e && (e->Kind == pkExpressionFile || e->Kind == pkTextFile))
                manager_.OpenTextFile(*e);
            else
                UserDialogs().MessageDlg(NoViewer, mtError, mbOK);
        });
    });
    miTextEdit->setStatusTip(QStringLiteral("Open the selected file for text editing."));
    miSeparator1 = pmProject->addSeparator();
    QMenu *miNewFile = pmProject->addMenu(QStringLiteral("&New File"));
    miNewIG = miNewFile->addAction(QStringLiteral("&IG"), this, [this] { NewFile(pkIG); });
    miNewIGD = miNewFile->addAction(QStringLiteral("IG&D"), this, [this] { NewFile(pkIGD); });
    miNewExpFile = miNewFile->addAction(QStringLiteral("&Expression File..."), this, [this] { NewFile(pkExpressionFile); });
    miAddFile = pmProject->addAction(QStringLiteral("A&dd File..."), this, [this] { AddFile(); });
    miAddFile->setShortcut(Qt::Key_Insert);
    miRemoveFile = pmProject->addAction(QStringLiteral("&Remove File"), this, [this] { Handled([&] { RemoveFile(); }); });
    miRemoveFile->setShortcut(Qt::Key_Delete);
    miProjectOptions = pmProject->addAction(QStringLiteral("Project &Options..."), this, [this] {
        Handled([&] {
            if (MainForm)
                MainForm->OptionsProjectClick();
        });
    });
    miProperties = pmProject->addAction(QStringLiteral("File &Properties..."), this,
                                        [this] { Handled([&] { EditFileProperties(SelectedEntry()); }); });
    miProperties->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
    // Insert and Delete act only while the focus is inside this window, so they stay free for
    // other windows. This context works through the widget that holds the action, hence the
    // addActions call.
    for (QAction *a : {miAddFile, miRemoveFile})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addActions({miAddFile, miRemoveFile});

    // A right click on empty space keeps the current entry. The explicit refresh is needed because
    // no change signal comes when the current item stays the same, while the menu states may be
    // out of date.
    connect(olProject, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &At) {
        if (QTreeWidgetItem *item = olProject->itemAt(At))
            olProject->setCurrentItem(item);
        RefreshPropertiesList();
        pmProject->popup(olProject->viewport()->mapToGlobal(At));
    });
    // Passes the user's choice on to the manager. The flag is set around SelectEntry so that a
    // TreeChanged call arising from it can't clear the tree while the tree is still reporting the
    // change.
    connect(olProject, &QTreeWidget::currentItemChanged, this, [this] {
        if (updating_)
            return;
        updating_ = true;
        manager_.SelectEntry(SelectedEntry());
        updating_ = false;
        RefreshPropertiesList();
    });
    connect(olProject, &QTreeWidget::itemActivated, this, [this] { Activated(); });

    olProject->setDragEnabled(true);
    olProject->setAcceptDrops(true);
    olProject->setDragDropMode(QAbstractItemView::InternalMove);
    // Drag and drop events arrive at the viewport, not at the tree widget itself, so the filter
    // has to sit there.
    olProject->viewport()->installEventFilter(this);

    // The callback captures this window, so the destructor must clear it before the window is
    // gone. During a compound change it does nothing, and the command rebuilds the tree at its
    // end.
    manager_.TreeChanged = [this] {
        if (!updating_)
            RefreshTree();
    };
    RefreshTree();
}

TFProjectWindow::~TFProjectWindow()
{
    manager_.TreeChanged = nullptr;
    if (manager_.ProjectWindow == this)
        manager_.ProjectWindow = nullptr;
}

TProjectNode *TFProjectWindow::SelectedEntry() const
{
    QTreeWidgetItem *item = olProject->currentItem();
    if (!item)
        return nullptr;
    // The pointer is not owned and is good only as long as its entry exists, so the tree has to be
    // rebuilt after entries are removed or replaced.
    return static_cast<TProjectNode *>(item->data(0, Qt::UserRole).value<void *>());
}

void TFProjectWindow::RefreshTree()
{
    // Clearing and selecting both change the current item. Without the flag the handler would
    // report those changes to the manager and overwrite the very selection being restored below.
    updating_ = true;
    olProject->clear();
    std::vector<QTreeWidgetItem *> items;
    QTreeWidgetItem *selected = nullptr;
    for (const TProjectItem &i : manager_.Items()) {
        // Parent counts from 1 while items counts from 0, so Parent 2 is items[1]. A parent must
        // come before its children in the list; with 0 or a later position the entry goes to the
        // top level.
        QTreeWidgetItem *parent = i.Parent > 0 && static_cast<size_t>(i.Parent) <= items.size() ? items[i.Parent - 1] : nullptr;
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(olProject);
        item->setText(0, ItemText(*i.Node));
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(i.Node.get())));
        items.push_back(item);
        if (i.Node.get() == manager_.SelectedEntry())
            selected = item;
    }
    olProject->expandAll();
    if (selected)
        olProject->setCurrentItem(selected);
    // The flag is cleared whatever it was on entry, so code that still needs it set must finish
    // its changes before calling this.
    updating_ = false;
    // The change handler was held back above, so the properties have to be refilled here.
    RefreshPropertiesList();
}

// Each line from GetInfo is split at its first BEL character into label and value: "Size\a12"
// fills the columns with "Size" and "12". A line without BEL goes whole into the first column.
// With no selected entry the list stays empty, but the menu states are still set.
void TFProjectWindow::RefreshPropertiesList()
{
    lbInformation->clear();
    TProjectNode *e = SelectedEntry();
    if (e) {
        TStringList lines;
        TProjectInfoContext ctx{true, manager_.FileName(), manager_.Header()};
        e->GetInfo(lines, ctx);
        for (int i = 0; i < lines.Count(); ++i) {
            const std::string &line = lines.Strings(i);
            size_t bel = line.find('\a');
            auto *row = new QTreeWidgetItem(lbInformation);
            if (bel == std::string::npos) {
                row->setText(0, QString::fromStdString(line));
            } else {
                row->setText(0, QString::fromStdString(line.substr(0, bel)));
                row->setText(1, QString::fromStdString(line.substr(bel + 1)));
            }
        }
    }
    // The value column starts at the label width at least, further when a label is longer.
    lbInformation->resizeColumnToContents(0);
    lbInformation->setColumnWidth(0, std::max(lbInformation->columnWidth(0) + 8, 80 * logicalDpiX() / 96));
    // The root and a missing selection both fail this test, so neither can be viewed, edited as
    // text or removed.
    bool beyondRoot = e && manager_.IndexOf(e) > 1;
    // The range test relies on the order of the enumeration: a kind placed between pkIG and
    // pkOutputFile becomes viewable in the menu, and ViewFile then needs a case for it.
    bool viewable = beyondRoot && e->Kind >= pkIG && e->Kind <= pkOutputFile;
    bool textual = beyondRoot && (e->Kind == pkExpressionFile || e->Kind == pkTextFile);
    miOpen->setVisible(viewable);
    miTextEdit->setVisible(textual);
    miSeparator1->setVisible(viewable || textual);
    // Only while diagrams have a window to open in.
    miNewIGD->setEnabled(manager_.ActiveIG() != nullptr && DocumentWindowFactory(pkIGD));
    miRemoveFile->setEnabled(beyondRoot);
    miProperties->setEnabled(e != nullptr);
    miProperties->setVisible(true);
}

void TFProjectWindow::EditFileProperties(TProjectNode *Entry)
{
    if (!Entry || !manager_.IndexOf(Entry))
        return;
    // The root's header is the project's; a document's file header is read by the dialog itself.
    TFileHeader *header = manager_.IndexOf(Entry) == 1 ? manager_.Header() : nullptr;
    TFFileProperties dialog(this, Entry, header);
    // The dialog runs its own event loop, in which a TreeChanged call could arrive. The flag keeps
    // the tree from being rebuilt until the dialog has closed.
    updating_ = true;
    int result = dialog.exec();
    updating_ = false;
    if (result != QDialog::Accepted)
        return;
    // Retyping hands back the entry to go on with, so Entry is replaced and the old pointer must
    // not be used afterwards. Values from ProjectEntryKindCount up are not kinds and leave the
    // entry as it is.
    if (dialog.NewKind != Entry->Kind && dialog.NewKind < ProjectEntryKindCount)
        Entry = manager_.RetypeEntry(Entry, static_cast<TProjectEntryKind>(dialog.NewKind));
    // With an open document the change is saved through that document; otherwise the project is
    // what needs saving.
    if (TProjectDocumentWindow *w = manager_.FindWindowOfEntry(Entry))
        w->SetModified(true);
    else
        manager_.Modified = true;
    RefreshTree();
}

// Opens the selected entry in the way its kind calls for; the root and an empty selection do
// nothing. Errors pass to the callers, which wrap this in Handled.
void TFProjectWindow::ViewFile()
{
    TProjectNode *e = SelectedEntry();
    if (!e || manager_.IndexOf(e) <= 1)
        return;
    switch (e->Kind) {
    case pkExpressionFile:
        manager_.OpenExpressionFile(*e, false);
        break;
    case pkTextFile:
        manager_.OpenTextFile(*e);
        break;
    case pkOutputFile:
        manager_.RunOutputFile(*e);
        break;
    case pkIG:
    case pkIGD:
        if (!manager_.OpenEntry(*e))
            UserDialogs().MessageDlg(NoViewer, mtError, mbOK);
        break;
    default:
        UserDialogs().MessageDlg(NoViewer, mtError, mbOK);
        break;
    }
}

// Handled is applied here, as in AddFile, so the menu can call it directly. ViewFile and
// RemoveFile leave that to their callers.
void TFProjectWindow::NewFile(int Kind)
{
    Handled([&] { manager_.NewFile(static_cast<TProjectEntryKind>(Kind)); });
}

void TFProjectWindow::AddFile()
{
    Handled([&] { manager_.AddFileDialog(false); });
}

void TFProjectWindow::RemoveFile()
{
    TProjectNode *e = SelectedEntry();
    if (!e || manager_.IndexOf(e) <= 1)
        return;
    // Its open document goes first, with its save question (Cancel keeps both).
    if (TProjectDocumentWindow *w = manager_.FindWindowOfEntry(e))
        manager_.CloseDocument(*w, true, false);
    // From here to the final RefreshTree the tree may show an entry that is already gone, so
    // nothing may rebuild or read it in between. MoveChildrenUp sees the flag set and leaves the
    // rebuild to this method.
    updating_ = true;
    try {
        MoveChildrenUp(e);
        // The position is looked up again because moving the children can shift the list. The
        // entry before it is selected before the removal: for index 3 that is Items()[1], the
        // second entry. Index is at least 2 here, so the subscript can't go negative.
        int index = manager_.IndexOf(e);
        manager_.SelectEntry(manager_.Items()[index - 2].Node.get());
        manager_.RemoveEntry(e);
    } catch (...) {
        updating_ = false;
        RefreshTree();
        throw;
    }
    updating_ = false;
    manager_.Modified = true;
    RefreshTree();
}

// Returns 0 both for an unknown entry and for one without a parent.
int TFProjectWindow::ParentIndexOf(const TProjectNode *Entry) const
{
    int index = manager_.IndexOf(Entry);
    return index ? manager_.Items()[index - 1].Parent : 0;
}

// An empty result clears the child's reference, so a diagram placed under another diagram or under
// the root loses the one it had.
std::string TFProjectWindow::ChildReference(const TProjectNode *Parent) const
{
    if (!Parent || Parent->Kind != pkIG)
        return std::string();
    return RelativeFileName(manager_.FileName(), Parent->FileName);
}

void TFProjectWindow::ReferChildren(TProjectNode *Parent, const std::vector<TProjectNode *> &Children)
{
    // Worked out once, outside the try: an error here stops the whole update, while an error
    // inside the loop costs only that child.
    const std::string reference = ChildReference(Parent);
    for (TProjectNode *child : Children) {
        try {
            // Kinds without a reference field give null and are still passed on, since their base
            // directory may need updating.
            if (std::string *ref = child->ReferenceField())
                *ref = reference;
            UpdateReference(child);
        } catch (...) {
            // The move or rename stands; this document keeps its old header.
        }
    }
}

// Works in three steps: find the header, write the reference and base directory into it, then
// rebind an open diagram. The entry's own reference must already be set, because it is the source
// for the header.
void TFProjectWindow::UpdateReference(TProjectNode *Entry)
{
    int index = manager_.IndexOf(Entry);
    if (!index)
        return;
    TProjectDocumentWindow *window = nullptr;
    TFileHeader *header = nullptr;
    if (index == 1) {
        header = manager_.Header();
    } else if (Entry->Kind == pkIG || Entry->Kind == pkIGD || Entry->Kind == pkExpressionFile) {
        window = manager_.FindWindowOfEntry(Entry);
        // The cast gives null for a closed document as well as for a window of another class, and
        // then no header is written.
        if (auto *file = dynamic_cast<TFFileMDIChild *>(window))
            header = file->Document;
    }
    if (header) {
        if (const std::string *ref = Entry->ReferenceField())
            header->IGFileName = *ref;
        header->BaseDirectory = FileDirectory(Entry->FileName);
    }
    if (index == 1) {
        manager_.Modified = true;
        return;
    }
    // A closed document has nothing to update here; its entry alone carries the new reference.
    if (!window)
        return;
    window->SetModified(true);
    if (Entry->Kind != pkIGD)
        return;
    auto *designer = dynamic_cast<TFormDiagramDesigner *>(window);
    if (!designer)
        return;
    // The active grammar's file, as the reference names it.
    std::string active;
    TMG *ig = manager_.ActiveIG();
    // The grammar's entry is found through the window that has it open, since ActiveIG gives only
    // the grammar and not its file.
    for (TProjectDocumentWindow *w : manager_.Windows())
        if (ig && w->Grammar() == ig && w->Entry())
            active = RelativeFileName(manager_.FileName(), w->Entry()->FileName);
    const std::string *ref = Entry->ReferenceField();
    // The test on active keeps a diagram with an empty reference from matching when no file was
    // found for the grammar. The names are compared as exact text.
    if (ig && !active.empty() && ref && *ref == active)
        designer->SetIG(ig, manager_.ExpCache());
    else
        designer->SetIG(nullptr, nullptr);
}

void TFProjectWindow::MoveChildrenUp(TProjectNode *Entry)
{
    int index = manager_.IndexOf(Entry);
    if (index <= 1)
        return;
    const TProjectItems &items = manager_.Items();
    int parent = items[index - 1].Parent;
    // A parent of 0 falls back to the root, items[0].
    TProjectNode *newParent = parent > 0 ? items[parent - 1].Node.get() : items[0].Node.get();
    // Children are collected before the first move, because moving changes the positions that
    // Parent refers to. With root 1, grammar 2 and diagram 3 (Parent 2), calling this on the
    // grammar collects the diagram and moves it to the root.
    std::vector<TProjectNode *> children;
    for (const TProjectItem &i : items)
        if (i.Parent == index)
            children.push_back(i.Node.get());
    // The earlier value is restored rather than cleared, so that a caller in the middle of its own
    // change keeps its hold on the tree and does the rebuild itself.
    bool wasUpdating = updating_;
    updating_ = true;
    for (TProjectNode *child : children)
        manager_.MoveEntry(child, newParent);
    ReferChildren(newParent, children);
    updating_ = wasUpdating;
    if (!updating_)
        RefreshTree();
}

void TFProjectWindow::RenameEntry(TProjectNode *Entry, const std::string &NewName)
{
    int index = manager_.IndexOf(Entry);
    if (!index)
        return;
    // The name must change before ReferChildren runs, because the children's reference is built
    // from it. Only direct children are touched.
    Entry->FileName = NewName;
    std::vector<TProjectNode *> children;
    for (const TProjectItem &i : manager_.Items())
        if (i.Parent == index)
            children.push_back(i.Node.get());
    bool wasUpdating = updating_;
    updating_ = true;
    ReferChildren(Entry, children);
    updating_ = wasUpdating;
    if (!updating_)
        RefreshTree();
}

// Double click or Enter opens a file, but on the root or with nothing selected it offers to add
// one.
void TFProjectWindow::Activated()
{
    Handled([&] {
        TProjectNode *e = SelectedEntry();
        if (!e || manager_.IndexOf(e) <= 1)
            manager_.AddFileDialog(false);
        else
            ViewFile();
    });
}

bool TFProjectWindow::CanDrop(const TProjectNode *Dragged, const TProjectNode *Target) const
{
    int from = manager_.IndexOf(Dragged), to = manager_.IndexOf(Target);
    // Covers an unknown or missing dragged entry (0), the root (1), a drop on empty space and a
    // drop on itself.
    if (from <= 1 || !to || from == to)
        return false;
    return to == 1 || Target->Kind == pkIG || (Dragged->Kind == pkIGD && Target->Kind == pkIGD);
}

bool TFProjectWindow::DropEntry(TProjectNode *Dragged, TProjectNode *Target)
{
    if (!CanDrop(Dragged, Target))
        return false;
    const std::string newRef = ChildReference(Target);
    const std::string *field = Dragged->ReferenceField();
    const std::string oldRef = field ? *field : std::string();
    // The question comes only for kinds that have a reference and only when its text changes, so
    // reordering under the same grammar is silent.
    if (field && oldRef != newRef) {
        const std::string name = ItemText(*Dragged).toStdString();
        std::string extra = !newRef.empty() && Dragged->Kind == pkIGD
                                ? "This diagram will be synchronized with the contents of the new reference.\r"
                                : "";
        std::string oldLine = oldRef.empty() ? "" : "\rOld reference:\t" + oldRef + "\r";
        std::string verb = newRef.empty() ? "remove" : "alter";
        // Whichever reference line comes first brings the blank line before it. For a diagram
        // d.igd without a reference dropped on a.ig, the text runs: alter the reference, the
        // synchronizing note, a blank line, "New reference:" with a.ig, a blank line, "Are you
        // sure?".
        std::string newLine = newRef.empty() ? "" : (oldLine.empty() ? "\r" : "") + std::string("New reference:\t") + newRef + "\r";
        std::string text = "You are about to " + verb + " the reference of " + name + ".\r" + extra + oldLine + newLine +
                           "\rAre you sure?";
        if (UserDialogs().MessageDlg(text, mtWarning, mbYesNo) != mrYes)
            return false;
    }
    bool wasUpdating = updating_;
    updating_ = true;
    manager_.MoveEntry(Dragged, Target);
    // The reference follows only if the entry really ended up under Target; if the move did not
    // take place, the old one stays.
    if (manager_.IndexOf(Dragged) && ParentIndexOf(Dragged) == manager_.IndexOf(Target)) {
        try {
            if (std::string *ref = Dragged->ReferenceField())
                *ref = newRef;
            UpdateReference(Dragged);
        } catch (...) {
            // The move stands.
        }
    }
    // RefreshTree selects the manager's entry, so this keeps the dragged entry current after the
    // rebuild.
    manager_.SelectEntry(Dragged);
    manager_.Modified = true;
    updating_ = wasUpdating;
    RefreshTree();
    return true;
}

bool TFProjectWindow::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched != olProject->viewport())
        return TFMDIChild::eventFilter(Watched, Event);
    auto entryAt = [this](QTreeWidgetItem *Item) {
        return Item ? static_cast<TProjectNode *>(Item->data(0, Qt::UserRole).value<void *>()) : nullptr;
    };
    // Returning true keeps these events from the tree widget, whose own internal move would shift
    // rows without the manager knowing.
    switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *e = static_cast<QDropEvent *>(Event);
        bool ok = e->source() == olProject &&
                  CanDrop(SelectedEntry(), entryAt(olProject->itemAt(e->position().toPoint())));
        if (ok)
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(Event);
        if (e->source() == olProject) {
            // After the drag has ended, since the move rebuilds the tree the drag started from.
            TProjectNode *dragged = SelectedEntry(), *target = entryAt(olProject->itemAt(e->position().toPoint()));
            // The entries are looked up now because the drop position is lost once the event ends.
            // DropEntry checks them again with CanDrop. With this as context, the call is dropped
            // if the window is destroyed first.
            QTimer::singleShot(0, this, [this, dragged, target] { Handled([&] { DropEntry(dragged, target); }); });
        }
        // The tree is rebuilt from the entries; the view moves nothing itself.
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
        return true;
    }
    default:
        return TFMDIChild::eventFilter(Watched, Event);
    }
}
