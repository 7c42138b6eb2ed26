/*
 * Lists the tables of a grammar database in a roll-up palette and shows a table's rows in a
 * read-only grid window that can also be printed. The palette's menu, shortcuts and double click
 * end in its click methods, which look for an open viewer by window ID before they create one. A
 * viewer opens a view of its own on the table and attaches four controls to it, so the controls
 * must be detached before the view is freed. The palette's constructor sets the global
 * TablesListDialog and its destructor clears it; ShowTablesRollup and the installed hook reach the
 * palette through that pointer.
 */
#include "shell/forms/repository.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QVBoxLayout>

#include "engine/forms/formutil.h"
#include "engine/mdbdatabase.h"
#include "engine/mdbview.h"
#include "engine/services.h"
#include "ui/printpreview.h"
#include "expressions/forms/fexprvw.h"
#include "grammar/igdatabase.h"
#include "grammar/editlock.h"
#include "shell/forms/mainform.h"
#include "ui/listboxes.h"
#include "ui/mdbctrl.h"
#include "ui/uiservices.h"
#include "ui/uitext.h"

TTablesListDialog *TablesListDialog = nullptr;

namespace {
// Does nothing when the main form widget is null or of another class, as the cast then gives null.
void RefreshMainCaption()
{
    if (auto *main = dynamic_cast<TMainForm *>(MainFormWidget()))
        main->UpdateCaption();
}

// Gathers the viewers into a vector of its own, so a caller may close them while walking the
// result without disturbing the window lists they came from.
std::vector<TTableViewer *> OpenTableViewers()
{
    std::vector<TTableViewer *> result;
    if (TMDIFrame *f = MDIFrame())
        if (QMdiArea *area = f->MDIClient())
            for (QMdiSubWindow *sub : area->subWindowList())
                if (auto *v = dynamic_cast<TTableViewer *>(sub->widget()))
                    result.push_back(v);
    // Viewers outside the MDI area are found among the top-level widgets; one that reports an MDI
    // frame window is left out here.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *v = dynamic_cast<TTableViewer *>(w))
            if (!v->MDIFrameWindow())
                result.push_back(v);
    return result;
}
} // namespace

// The window ID carries the table number: the viewer of table 3 is the one whose WindowID is
// TableViewerBase + 3, as the constructor passes it to the base class.
QWidget *FindTableViewer(int16_t TableNumber)
{
    for (TTableViewer *v : OpenTableViewers())
        if (v->WindowID == WindowIDs::TableViewerBase + TableNumber)
            return v;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------

TTableViewer::TTableViewer(QWidget *AOwner, TMDataBase *ADatabase, int16_t ATableNumber)
    : TFMDIChild(AOwner, static_cast<int16_t>(WindowIDs::TableViewerBase + ATableNumber))
{
    setObjectName("TableViewer");
    setProperty("helpContext", 2239);
    setProperty("icon", QStringLiteral("ICO_TABLE"));
    Printable = true;
    PrintTitle = "Table Viewer";
    resize(392, 260);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    gridMetaGrammar = new TMDBGrid(this);
    gridMetaGrammar->setObjectName("gridMetaGrammar");
    gridMetaGrammar->ReadOnly = true;
    QFont bold = gridMetaGrammar->font();
    bold.setBold(true);
    gridMetaGrammar->setFont(bold);
    outer->addWidget(gridMetaGrammar, 1);
    auto *bottom = new QHBoxLayout;
    lblTablePosition = new TMDBTablePositionLabel(this);
    lblTablePosition->setObjectName("lblTablePosition");
    bottom->addWidget(lblTablePosition, 1);
    lblSortBy = new QLabel(QStringLiteral("Sort by:"), this);
    lblSortBy->setObjectName("lblSortBy");
    bottom->addWidget(lblSortBy);
    cbIndexes = new TMDBIndexComboBox(this);
    cbIndexes->setObjectName("cbIndexes");
    bottom->addWidget(cbIndexes);
    navMetaGrammar = new TMDBNavigator(this);
    navMetaGrammar->setObjectName("navMetaGrammar");
    navMetaGrammar->SetVisibleButtons(NavigateButton(nbFirst) | NavigateButton(nbPrior) |
                                      NavigateButton(nbNext) | NavigateButton(nbLast));
    bottom->addWidget(navMetaGrammar);
    outer->addLayout(bottom);

    // A null database or a number outside 0 to TableCount() - 1 leaves the window empty: View
    // stays null, which CanClose, Close and Print each test for.
    if (ADatabase && ATableNumber >= 0 && ATableNumber < ADatabase->TableCount()) {
        Database = ADatabase;
        TableNumber = ATableNumber;
        TMTable *t = ADatabase->Tables(ATableNumber);
        // View owns the table view; the four controls below get only the raw pointer, so it has to
        // exist before them and be let go by them before it dies.
        View = TMTableView::Create(t->Name, t);
        lblTablePosition->SetTable(View.get());
        cbIndexes->SetTable(View.get());
        gridMetaGrammar->SetTable(View.get());
        navMetaGrammar->SetTable(View.get());
        setWindowTitle(QString::fromLatin1("Table Viewer [") + ToQ(t->Name) + QLatin1Char(']'));
    }
}

TTableViewer::~TTableViewer()
{
    // The child widgets outlive this body, since the QWidget base deletes them afterwards. They
    // drop the view first, so none is left holding a pointer to a freed one. After Close the view
    // is already gone and the reset has no effect.
    gridMetaGrammar->SetTable(nullptr);
    navMetaGrammar->SetTable(nullptr);
    cbIndexes->SetTable(nullptr);
    lblTablePosition->SetTable(nullptr);
    View.reset();
}

void TTableViewer::FormCreate()
{
    SetSizeLimits(392, 0, 175, 0);
}

// Either state bit, editing or inserting, is enough to refuse. A viewer without a view can be
// closed.
bool TTableViewer::CanClose()
{
    return !(View && (View->State & (vsEditing | vsInserting)));
}

// Settles a pending edit first and only then takes the view apart, so an exception from the first
// part leaves the window with its view and controls still attached.
void TTableViewer::Close()
{
    if (View && (View->State & (vsEditing | vsInserting))) {
        // Only the first EditLockNameLength characters of the view's name are compared with the
        // holder of the lock.
        std::string name = View->Name.substr(0, EditLockNameLength);
        // A missing locker, a free lock and a lock held under another name all end here, before
        // anything is posted.
        if (!EditorLocker || !EditorLocker->IsLocked() || EditorLocker->GetLockedBy() != name)
            throw EEdLocked("Table is still in edit mode.");
        // The record is posted while the lock is still held. If Post throws, Unlock is not reached
        // and the view stays.
        View->Post();
        EditorLocker->Unlock();
    }
    gridMetaGrammar->SetTable(nullptr);
    navMetaGrammar->SetTable(nullptr);
    cbIndexes->SetTable(nullptr);
    lblTablePosition->SetTable(nullptr);
    View.reset();
    TFMDIChild::Close();
}

// Works in two passes, because the width of a column must be known before its first cell is
// padded. With widths 4 and 6 the header cells "Name" and "Type" give "Name Type  ", 11
// characters, followed by 11 dashes and an empty line.
std::vector<std::string> TTableViewer::PrintRows(const TMDBGrid &Grid)
{
    std::vector<int> widths;
    for (int c = 0; c < Grid.columnCount(); ++c)
        widths.push_back(Grid.MaxColumnTextLength(c));
    std::vector<std::string> rows;
    for (int r = 0; r < Grid.rowCount(); ++r) {
        std::string line;
        for (int c = 0; c < Grid.columnCount(); ++c) {
            std::string cell = FromQ(Grid.Cell(c, r));
            // The test also keeps the unsigned subtraction from wrapping around when a cell is
            // longer than the width; such a cell is taken whole.
            if (cell.size() < size_t(widths[size_t(c)]))
                cell.append(size_t(widths[size_t(c)]) - cell.size(), ' ');
            if (c > 0)
                line += ' ';
            line += cell;
        }
        rows.push_back(line);
        if (r == 0) {
            rows.push_back(std::string(line.size(), '-'));
            rows.emplace_back();
        }
    }
    return rows;
}

void TTableViewer::Print()
{
    QPrinter &printer = ::Printer();
    // Leaves before the busy cursor and the progress display appear, when the printer is already
    // active or there is no table to print.
    if (printer.printerState() == QPrinter::Active || !View)
        return;
    TBusyCursor busy;
    ShellServices().SetStatusText(std::string());
    TProgressScope progress(0, gridMetaGrammar->rowCount(), 0, "Printing...");
    const std::vector<std::string> rows = PrintRows(*gridMetaGrammar);
    printer.setDocName(QStringLiteral("Tarvek Duvizire : Table Viewer"));
    QPainter p;
    if (!p.begin(&printer))
        return;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    int y = 0;
    // Prints one line at y, the top of the next free line, and moves y down by the font height. On
    // a page 100 high with lines of 30, three lines start at 0, 30 and 60; the fourth would end at
    // 120 and so opens a new page. The test y > 0 keeps a line taller than the page from ejecting
    // an empty page.
    auto line = [&](const std::string &Text) {
        const QFontMetrics fm = p.fontMetrics();
        if (y + fm.height() > page.height() && y > 0) {
            printer.newPage();
            y = 0;
        }
        // drawText takes the baseline, not the top, hence the added ascent.
        p.drawText(0, y + fm.ascent(), ToQ(Text));
        y += fm.height();
    };
    QFont font(QStringLiteral("Courier"), 10);
    font.setStyleHint(QFont::Courier);
    // Binding the font to the printer makes its point size follow the printer's resolution instead
    // of the screen's.
    p.setFont(QFont(font, &printer));
    line("Table: " + View->Name);
    line(std::string());
    font.setPointSize(7);
    // The line function asks the painter for its metrics on each call, so the smaller font also
    // gives the smaller line height from here on.
    p.setFont(QFont(font, &printer));
    // Rows of the grid; the header row brings its rule and empty line with it.
    int gridRow = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Index 0 is the header, 1 and 2 are its rule and empty line, and from 3 on each index is
        // one grid row. A grid of 5 rows gives 7 lines, yet progress advances only 5 times and
        // ends at the row count given to the progress scope.
        bool rowStart = i == 0 || i >= 3;
        if (rowStart) {
            ShellServices().ProcessPaintMessages();
            ShellServices().SetProgress(gridRow);
        }
        line(rows[i]);
        if (rowStart) {
            ShellServices().ProcessPaintMessages();
            ShellServices().SetProgress(++gridRow);
        }
    }
    p.end();
}

// ---------------------------------------------------------------------------------------------

TTablesListDialog::TTablesListDialog(QWidget *AOwner, TMDataBase *ADatabase)
    : TTinyCaptionBox(AOwner, WindowIDs::TablesList, bsSingle), pendingDatabase_(ADatabase)
{
    setObjectName("TablesListDialog");
    setWindowTitle(QStringLiteral("Repository"));
    setProperty("helpContext", 2238);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(160, 200);
    PanelRoll_UpAndDown = new QWidget(this);
    PanelRoll_UpAndDown->setObjectName("PanelRoll_UpAndDown");
    auto *layout = new QVBoxLayout(PanelRoll_UpAndDown);
    layout->setContentsMargins(0, 0, 0, 0);
    lbTables = new TMDBTablesListBox(PanelRoll_UpAndDown);
    lbTables->setObjectName("lbTables");
    // Mouse presses in a list widget arrive at its viewport, so the filter has to sit there and
    // not on the list.
    lbTables->viewport()->installEventFilter(this);
    layout->addWidget(lbTables);
    // Qt refuses a second layout on the same widget, so one is made only if the base class has set
    // none.
    if (this->layout() == nullptr) {
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(PanelRoll_UpAndDown);
    }
    miBrowseTable = MakeMenuItem(QStringLiteral("&Browse Table   "), QString(), QKeySequence(Qt::Key_Return),
                                 [this] { Guarded([this] { miBrowseTableClick(); }); }, 0);
    miCloseTable = MakeMenuItem(QStringLiteral("&Close Table"), QString(), QKeySequence(Qt::Key_Delete),
                                [this] { Guarded([this] { miCloseTableClick(); }); }, 0);
    miCloseAllTables = MakeMenuItem(QStringLiteral("Close &All Tables"), QString(), QKeySequence(),
                                    [this] { Guarded([this] { miCloseAllTablesClick(); }); }, 0);
    pmTables = MakePopupMenu(this, false, {miBrowseTable, miCloseTable, miCloseAllTables});
    pmTables->setObjectName("pmTables");
    // The shortcuts work in the list too.
    for (QAction *a : {miBrowseTable, miCloseTable})
        lbTables->addAction(a);
    // With the widget context, Return and Delete act only while a widget holding the action has
    // the focus, and are not taken from other controls.
    miBrowseTable->setShortcutContext(Qt::WidgetShortcut);
    miCloseTable->setShortcutContext(Qt::WidgetShortcut);
    connect(lbTables, &QListWidget::itemDoubleClicked, this,
            [this] { Guarded([this] { miBrowseTableClick(); }); });
    TablesListDialog = this;
}

void TTablesListDialog::FormCreate()
{
    // After the placement restore, which would otherwise overwrite the unrolled height.
    SetDatabase(pendingDatabase_);
}

TTablesListDialog::~TTablesListDialog()
{
    // The comparison keeps a palette from clearing the pointer when it names another one.
    if (TablesListDialog == this)
        TablesListDialog = nullptr;
}

// The same pointer again changes nothing, neither list nor height. As Database starts null, a null
// from FormCreate also ends at once.
void TTablesListDialog::SetDatabase(TMDataBase *ADatabase)
{
    if (ADatabase == Database)
        return;
    Database = ADatabase;
    lbTables->SetDatabase(ADatabase);
    int n = lbTables->count();
    if (n > 0) {
        int itemHeight = lbTables->sizeHintForRow(0);
        // Two borders, the caption, one item height per table and 6 more pixels. With a border of
        // 1, a caption of 14 and 10 items of 16 this gives 2 + 14 + 160 + 6 = 182. An empty list
        // keeps the former height.
        SetUnrolledHeight(static_cast<int16_t>(2 * TinyMetrics().BorderCY + CaptionHeight + itemHeight * n + 6));
        lbTables->setCurrentRow(0);
    }
}

void TTablesListDialog::miBrowseTableClick()
{
    int16_t n = lbTables->SelectedTableNumber();
    if (n < 0 || !Database)
        return;
    // An open viewer of the table is shown again instead of a second one being created.
    if (QWidget *w = FindTableViewer(n)) {
        ShowChildForm(w);
    } else {
        QWidget *owner = MDIFrame() ? MDIFrame()->FrameWindow() : nullptr;
        TTableViewer *v = TFBasic::Create<TTableViewer>(owner, Database, n);
        ShowChildForm(v);
    }
    RefreshMainCaption();
}

void TTablesListDialog::miCloseTableClick()
{
    int16_t n = lbTables->SelectedTableNumber();
    if (n < 0)
        return;
    // The static_cast holds because FindTableViewer returns only TTableViewer objects or null.
    // Close may throw EEdLocked for a table in edit mode.
    if (auto *v = static_cast<TTableViewer *>(FindTableViewer(n)))
        v->Close();
}

// An exception from one viewer's Close ends the loop, and the viewers after it stay open.
void TTablesListDialog::miCloseAllTablesClick()
{
    for (TTableViewer *v : OpenTableViewers())
        v->Close();
}

void TTablesListDialog::RightButtonDown(const QPoint &P)
{
    if (lbTables->count() > 0) {
        QListWidgetItem *item = lbTables->itemAt(P);
        // itemAt gives null where no item lies under P; the last row is taken then. The row is set
        // before the popup opens because the menu's commands work on the selected table.
        int row = item ? lbTables->row(item) : lbTables->count() - 1;
        lbTables->setCurrentRow(row);
    }
    pmTables->popup(lbTables->viewport()->mapToGlobal(P));
}

bool TTablesListDialog::eventFilter(QObject *Watched, QEvent *E)
{
    if (Watched == lbTables->viewport() && E->type() == QEvent::MouseButtonPress) {
        auto *me = static_cast<QMouseEvent *>(E);
        if (me->button() == Qt::RightButton) {
            RightButtonDown(me->position().toPoint());
            // Returning true consumes the press, so the list does not handle it a second time.
            return true;
        }
    }
    return TTinyCaptionBox::eventFilter(Watched, E);
}

TTablesListDialog *ShowTablesRollup(QWidget *AOwner, TMDataBase *Database)
{
    // The result of Create is not needed, as the constructor has set TablesListDialog by then.
    if (!TablesListDialog)
        TFBasic::Create<TTablesListDialog>(AOwner, Database);
    else
        TablesListDialog->SetDatabase(Database);
    TablesListDialog->show();
    TablesListDialog->SetRolledUp(false);
    return TablesListDialog;
}

void InstallRepositoryHooks()
{
    // The palette is looked up on each call and not captured, so it may be created or destroyed
    // after the hook is installed.
    IGViewerHooks().SetRollupDatabase = [](TMG *Grammar) {
        if (TablesListDialog)
            TablesListDialog->SetDatabase(Grammar);
    };
}
