#include "shell/forms/projectwindow.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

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
    for (QAction *a : {miAddFile, miRemoveFile})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addActions({miAddFile, miRemoveFile});

    connect(olProject, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &At) {
        if (QTreeWidgetItem *item = olProject->itemAt(At))
            olProject->setCurrentItem(item);
        RefreshPropertiesList();
        pmProject->popup(olProject->viewport()->mapToGlobal(At));
    });
    connect(olProject, &QTreeWidget::currentItemChanged, this, [this] {
        if (updating_)
            return;
        updating_ = true;
        manager_.SelectEntry(SelectedEntry());
        updating_ = false;
        RefreshPropertiesList();
    });
    connect(olProject, &QTreeWidget::itemActivated, this, [this] { Activated(); });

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
    return static_cast<TProjectNode *>(item->data(0, Qt::UserRole).value<void *>());
}

void TFProjectWindow::RefreshTree()
{
    updating_ = true;
    olProject->clear();
    std::vector<QTreeWidgetItem *> items;
    QTreeWidgetItem *selected = nullptr;
    for (const TProjectItem &i : manager_.Items()) {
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
    updating_ = false;
    RefreshPropertiesList();
}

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
    bool beyondRoot = e && manager_.IndexOf(e) > 1;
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
    updating_ = true;
    int result = dialog.exec();
    updating_ = false;
    if (result != QDialog::Accepted)
        return;
    if (dialog.NewKind != Entry->Kind && dialog.NewKind < ProjectEntryKindCount)
        Entry = manager_.RetypeEntry(Entry, static_cast<TProjectEntryKind>(dialog.NewKind));
    if (TProjectDocumentWindow *w = manager_.FindWindowOfEntry(Entry))
        w->SetModified(true);
    else
        manager_.Modified = true;
    RefreshTree();
}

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
    manager_.RemoveEntry(e);
}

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
