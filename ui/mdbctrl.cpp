/*
 * Connects table views to Qt widgets in both directions. A view event reaches the callback that
 * SetTable registered, and the grid, labels, combo boxes or navigator buttons are then reread from
 * the view; a user's action travels back as a cursor move, a field assignment or a record command.
 * In the grid, row 0 holds the captions and row r shows record r - 1, and the caption cells carry
 * the view column numbers that the other grid methods look up. Exceptions raised while handling a
 * user's action are caught at the signal connections and passed to the form exception handlers,
 * while direct callers receive them.
 */
#include "ui/mdbctrl.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cstdlib>
#include <map>

#include "engine/mdbdatabase.h"
#include "engine/mdbexcept.h"
#include "engine/mdbview.h"
#include "engine/pathutil.h"
#include "grammar/editlock.h"
#include "ui/resources.h"
#include "ui/uiservices.h"
#include "ui/uitext.h"

namespace {

// Item data slot for the number behind a visible entry: the view column in a grid's caption cells,
// the table number in the tables list. It is needed because hidden columns and tables are skipped,
// so the visible position is not that number.
constexpr int kFieldRole = Qt::UserRole + 1;

// The cell editor: only where the grid allows it, limited to the column's size.
class GridDelegate : public QStyledItemDelegate {
public:
    // The grid is passed as the QObject parent and so owns the delegate. Editor refers to the
    // grid's slot in gridEditor, which must outlive the delegate.
    GridDelegate(TMDBGrid *Grid, QPointer<QWidget> &Editor) : QStyledItemDelegate(Grid), grid_(Grid), editor_(Editor) {}
    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        // Returning nullptr keeps the cell closed even while the edit triggers are on, so the
        // rules in CanEditCell hold for each way Qt has of opening an editor.
        if (!grid_->CanEditCell(Index.row(), Index.column()))
            return nullptr;
        auto *edit = new QLineEdit(Parent);
        int16_t field = grid_->FieldOf(Index.column());
        // A size of 0 means no limit: it results without a table, for a grid column without a
        // field, or when the column itself gives 0.
        int size = grid_->Table() && field >= 0 ? grid_->Table()->Columns(field)->Size : 0;
        if (size > 0)
            edit->setMaxLength(size);
        // Publishes the open editor so that UpdateRecord, SetEditing and SelectCell can commit or
        // close it. The member is a reference, which is why this const method may assign through
        // it.
        editor_ = edit;
        return edit;
    }

private:
    TMDBGrid *grid_;
    QPointer<QWidget> &editor_;
};

// One slot per grid, created empty on first use. Inserting into a std::map does not move existing
// entries, so the reference held by the delegate stays valid as other grids are added; erasing an
// entry while its delegate lives would break that. The QPointer becomes null by itself when Qt
// deletes the editor, so callers test data() before using it.
QPointer<QWidget> &gridEditor(TMDBGrid *Grid)
{
    static std::map<TMDBGrid *, QPointer<QWidget>> editors;
    return editors[Grid];
}

// Paints a strip of two square pictures side by side, black on the left and grey on the right, 24
// by 12 pixels or 48 by 24 when Huge. LayoutButtons cuts out the left half for the icon.
QImage NavigatorGlyph(int Button, bool Huge)
{
    int s = Huge ? 24 : 12;
    QImage img(2 * s, s, QImage::Format_RGB32);
    img.fill(QColor(192, 192, 192));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int half = 0; half < 2; ++half) {
        p.setPen(half ? QColor(128, 128, 128) : Qt::black);
        p.setBrush(half ? QColor(128, 128, 128) : Qt::black);
        // Shifts the same drawing into the second square: with s = 12 the grey copy starts at x =
        // 12.
        int x = half * s;
        int m = s / 2;
        switch (Button) {
        case nbFirst:
            p.drawRect(x + 2, 2, 1, s - 5);
            p.drawPolygon(QPolygon({QPoint(x + s - 3, 2), QPoint(x + 4, m), QPoint(x + s - 3, s - 3)}));
            break;
        case nbPrior:
            p.drawPolygon(QPolygon({QPoint(x + s - 4, 2), QPoint(x + 3, m), QPoint(x + s - 4, s - 3)}));
            break;
        case nbNext:
            p.drawPolygon(QPolygon({QPoint(x + 3, 2), QPoint(x + s - 4, m), QPoint(x + 3, s - 3)}));
            break;
        case nbLast:
            p.drawPolygon(QPolygon({QPoint(x + 2, 2), QPoint(x + s - 5, m), QPoint(x + 2, s - 3)}));
            p.drawRect(x + s - 4, 2, 1, s - 5);
            break;
        case nbEdit:
            p.drawLine(x + 2, s - 3, x + s - 3, 2);
            break;
        case nbInsert:
            p.drawRect(x + m - 1, 2, 1, s - 5);
            p.drawRect(x + 2, m - 1, s - 5, 1);
            break;
        case nbDelete:
            p.drawRect(x + 2, m - 1, s - 5, 1);
            break;
        default:
            p.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, so this starts at 30 degrees and
            // sweeps 270, leaving a quarter of the circle open. Only nbUndo gets here from the
            // registration loop.
            p.drawArc(x + 2, 2, s - 5, s - 5, 30 * 16, 270 * 16);
            break;
        }
    }
    return img;
}

// Runs its body once per process, however many navigators are created. A bitmap already registered
// under one of the names is kept, so these drawings are only the fallback.
void RegisterNavigatorGlyphs()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (int b = nbFirst; b <= nbUndo; ++b) {
        std::string name = TMDBNavigator::ButtonName(static_cast<TMDBNavigateBtn>(b));
        // The cast to unsigned char is required because toupper is undefined for negative values
        // other than EOF.
        for (char &c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The button number is captured by value, since the function object may be called after
        // the loop variable is gone.
        if (!BitmapResourceExists("MDBNAV_" + name + "_BMP"))
            RegisterBitmapResource("MDBNAV_" + name + "_BMP", [b] { return NavigatorGlyph(b, false); });
        if (!BitmapResourceExists("MDBNAV_" + name + "_HUGEBMP"))
            RegisterBitmapResource("MDBNAV_" + name + "_HUGEBMP", [b] { return NavigatorGlyph(b, true); });
    }
}

} // namespace

// ---- Grid ----------------------------------------------------------------------------------------

TMDBGrid::TMDBGrid(QWidget *AOwner) : QTableWidget(AOwner)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(16);
    setColumnCount(1);
    // The caption row plus one row for records; this is also the smallest size the grid returns to
    // when it is emptied.
    setRowCount(2);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(true);
    setItemDelegate(new GridDelegate(this, gridEditor(this)));
    // Turns a change of the current cell into a record move. Moves within a row and the first
    // selection, where PrevRow is -1, need none. Row 0 is refused because it holds captions. After
    // a refusal or an exception the old cell is restored with selecting_ set, so the signal raised
    // by that restoration does not start another move. Exceptions stop here because Qt does not
    // support throwing through a signal.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int Row, int Col, int PrevRow, int PrevCol) {
        if (selecting_ || Row == PrevRow || PrevRow < 0)
            return;
        bool allowed = false;
        try {
            allowed = Row >= 1 && SelectCell(Col, Row);
        } catch (const std::exception &e) {
            HandleFormException(e);
        } catch (...) {
            HandleUnknownFormException();
        }
        if (!allowed) {
            selecting_ = true;
            setCurrentCell(PrevRow, PrevCol);
            selecting_ = false;
        }
    });
}

TMDBGrid::~TMDBGrid()
{
    // The link's callback captures this, so it has to be removed before the grid goes away.
    if (table_)
        table_->RemoveDataLink(this);
    // Cleared before ClearColumns, because removing cells can change the current one; SelectCell
    // then returns false without reaching the view.
    table_ = nullptr;
    ClearColumns();
    // The editor of this grid is not looked up again.
    gridEditor(this) = nullptr;
}

// Detaches from the old view before taking the new one, and builds the columns before the new link
// exists. Passing nullptr leaves the grid empty and unlinked.
void TMDBGrid::SetTable(TMTableView *View)
{
    if (table_)
        table_->RemoveDataLink(this);
    table_ = View;
    BuildColumns();
    if (table_)
        table_->AddDataLink(this, [this](TMTableView *, int16_t Event) { DataLinkEvent(Event); });
}

void TMDBGrid::DataLinkEvent(int16_t Event)
{
    switch (Event) {
    case deDataChanged:
        RefreshRows();
        break;
    case deUpdateRecord:
        UpdateRecord();
        break;
    case deViewDestroyed:
        SetTable(nullptr);
        break;
    default:
        break;
    }
}

QString TMDBGrid::Cell(int Column, int Row) const
{
    QTableWidgetItem *i = item(Row, Column);
    return i ? i->text() : QString();
}

// Creates the item on first use. Caption items are enabled only, so they can be neither selected
// nor edited.
void TMDBGrid::SetCell(int Column, int Row, const QString &Text)
{
    QTableWidgetItem *i = item(Row, Column);
    if (!i) {
        i = new QTableWidgetItem;
        if (Row == 0) {
            i->setFlags(Qt::ItemIsEnabled);
            i->setBackground(palette().button());
        }
        setItem(Row, Column, i);
    }
    i->setText(Text);
}

// Reads the number that BuildColumns stored in the caption cell. If view column 1 is hidden, grid
// column 1 yields 2. A cell without an item or stored number gives -1, which callers treat as a
// column to skip.
int16_t TMDBGrid::FieldOf(int Column) const
{
    QTableWidgetItem *i = item(0, Column);
    if (!i)
        return -1;
    QVariant v = i->data(kFieldRole);
    return v.isValid() ? static_cast<int16_t>(v.toInt()) : int16_t(-1);
}

// Deletes the caption items too, so FieldOf returns -1 for each column until BuildColumns has run
// again.
void TMDBGrid::ClearColumns()
{
    clearContents();
    setColumnCount(1);
    setRowCount(2);
}

int TMDBGrid::AverageCharWidth() const
{
    // Integer division: an alphabet 260 to 285 pixels wide gives 10.
    return QFontMetrics(font()).horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")) / 26;
}

// Rebuilds the captions and widths from the view, then fills the rows. ColumnsBuilt stays false
// when there is no table, and is set before RefreshRows, which would otherwise call back into this
// method.
void TMDBGrid::BuildColumns()
{
    SetEditing(false);
    ClearColumns();
    ColumnsBuilt = false;
    if (!table_)
        return;
    for (int16_t i = 0; i < table_->ColumnCount(); ++i) {
        TMColumn *c = table_->Columns(i);
        if (!c->Listed && !SpecialMode)
            continue;
        // The last grid column is a spare: each listed field fills it and adds a new one. Three
        // listed fields make the count 4, and the trim after the loop brings it to 3. With no
        // listed field the single blank column stays.
        int last = columnCount() - 1;
        SetCell(last, 0, ToQ(c->Caption));
        item(0, last)->setData(kFieldRole, i);
        setColumnCount(columnCount() + 1);
    }
    if (columnCount() >= 2)
        setColumnCount(columnCount() - 1);
    QFontMetrics fm(font());
    int average = AverageCharWidth();
    verticalHeader()->setDefaultSectionSize(fm.height() + 5);
    for (int col = 0; col < columnCount(); ++col) {
        int16_t field = FieldOf(col);
        if (field < 0)
            continue;
        TMColumn *c = table_->Columns(field);
        // The wider of the declared width and the caption plus half a character. With an average
        // of 8, a Width of 4 gives 32 pixels, but a caption of 50 pixels needs 4 + 50 = 54, so 54
        // is used.
        setColumnWidth(col, std::max(c->Width * average, average / 2 + fm.horizontalAdvance(ToQ(c->Caption))));
    }
    ColumnsBuilt = true;
    RefreshRows();
}

// Copies all records into the cells, then puts the current cell and the edit mode in line with the
// view. It needs the caption cells, so it builds the columns first if they are missing.
void TMDBGrid::RefreshRows()
{
    if (!ColumnsBuilt)
        BuildColumns();
    if (!table_ || table_->RecordCount() <= 0) {
        SetEditing(false);
        // Without records the one remaining record row is blanked. takeItem hands over ownership,
        // so the item must be deleted here.
        for (int col = 0; col < columnCount(); ++col)
            delete takeItem(1, col);
        selecting_ = true;
        setRowCount(2);
        selecting_ = false;
        return;
    }
    int16_t n = table_->RecordCount();
    // Rows removed under the current cell move it: that is no user's choice of a record.
    selecting_ = true;
    setRowCount(n + 1);
    selecting_ = false;
    for (int r = 1; r <= n; ++r) {
        TMRecord *rec = table_->Records(static_cast<int16_t>(r - 1));
        for (int col = 0; col < columnCount(); ++col) {
            int16_t field = FieldOf(col);
            if (field >= 0)
                SetCell(col, r, rec ? ToQ(rec->GetFieldText(field)) : QString());
        }
    }
    // Position p belongs to row p + 1: with 5 records, position 2 selects row 3. During an insert,
    // or without a position, the last row is chosen, here row 5.
    int row = (table_->Position == -1 || (table_->State & vsInserting)) ? n : table_->Position + 1;
    // The view already stands on this record, so the handler must not answer the change with
    // another move.
    selecting_ = true;
    setCurrentCell(row, std::max(0, currentColumn()));
    selecting_ = false;
    SetEditing((table_->State & vsEditing) != 0);
}

// Writes the grid's current row into the view's current record. The open editor is committed
// first, since its text is not in the cell until then. The fields are set on a clone and assigned
// together, so an exception from SetFieldText leaves before AssignCurrent has been called. Columns
// not shown keep the values they had in the clone.
void TMDBGrid::UpdateRecord()
{
    if (!table_ || !table_->Current())
        return;
    if (QWidget *editor = gridEditor(this).data())
        commitData(editor);
    std::unique_ptr<TMRecord> clone = table_->Current()->Clone();
    int row = currentRow();
    for (int col = 0; col < columnCount(); ++col) {
        int16_t field = FieldOf(col);
        if (field >= 0)
            clone->SetFieldText(field, FromQ(Cell(col, row)));
    }
    table_->AssignCurrent(*clone);
}

// Does nothing without a table. Switching on opens an editor at once if the current cell allows
// it; switching off stores the text of an open editor in its cell before closing it, because
// closing alone does not commit.
void TMDBGrid::SetEditing(bool On)
{
    if (!table_)
        return;
    Editing = On;
    if (On) {
        setEditTriggers(QAbstractItemView::AllEditTriggers);
        if (CanEditCell(currentRow(), currentColumn()))
            edit(currentIndex());
    } else {
        if (QWidget *editor = gridEditor(this).data()) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
}

// Editing needs a table, edit mode, a grid that is not read-only, a row below the captions, and a
// column that neither of its two read-only flags protects.
bool TMDBGrid::CanEditCell(int Row, int Column) const
{
    if (!table_ || !Editing || ReadOnly || Row < 1)
        return false;
    int16_t field = FieldOf(Column);
    if (field < 0)
        return false;
    TMColumn *c = table_->Columns(field);
    return !c->ReadOnly && !c->GridReadOnly;
}

int16_t TMDBGrid::MaxColumnTextLength(int Column) const
{
    int longest = 0;
    for (int r = 0; r < rowCount(); ++r)
        longest = std::max<int>(longest, static_cast<int>(FromQ(Cell(Column, r)).size()));
    return static_cast<int16_t>(longest);
}

bool TMDBGrid::SelectCell(int Column, int Row)
{
    if (!table_)
        return false;
    // The record is already current, for example row 3 at position 2, so no move is made. During
    // an insert this shortcut is not taken, and the view is asked to move even for an equal row.
    if (Row == table_->Position + 1 && !(table_->State & vsInserting))
        return true;
    bool editing = Editing;
    // In edit mode the link stays on, so an update event raised by the move can still reach
    // UpdateRecord. Otherwise the link is switched off until restore runs.
    if (editing) {
        if (QWidget *editor = gridEditor(this).data())
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        HighlightCurrentRow = false;
    } else {
        table_->EnableDataLink(this, false);
    }
    // Has to run after success and failure alike, or the link or the edit triggers would stay off.
    // It tests table_ and Editing afresh because events during the move can change both.
    auto restore = [&] {
        HighlightCurrentRow = true;
        if (table_)
            table_->EnableDataLink(this, true);
        if (Editing) {
            setEditTriggers(QAbstractItemView::AllEditTriggers);
            if (CanEditCell(Row, Column))
                edit(model()->index(Row, Column));
        }
    };
    try {
        table_->MoveTo(static_cast<int16_t>(Row - 1));
    } catch (...) {
        restore();
        throw;
    }
    restore();
    viewport()->update();
    return true;
}

// ---- Navigator -----------------------------------------------------------------------------------

const char *TMDBNavigator::ButtonName(TMDBNavigateBtn B)
{
    // The order must match TMDBNavigateBtn, as the enum value is the index. The names also form
    // the bitmap resource names and the captions of huge buttons.
    static const char *const names[] = {"First", "Prior", "Next", "Last", "Edit", "Insert", "Delete", "Undo"};
    return names[B];
}

const char *TMDBNavigator::ButtonHint(TMDBNavigateBtn B)
{
    static const char *const hints[] = {
        "First|Go to first record.",      "Prior|Go to previous record.",          "Next|Go to next record.",
        "Last|Go to last record.",        "Edit|Enter or cancel edit mode.",       "Insert|Insert a new record.",
        "Delete|Delete currently selected record.", "Undo|Undo last transaction.",
    };
    return hints[B];
}

TMDBNavigator::TMDBNavigator(QWidget *AOwner) : QFrame(AOwner)
{
    RegisterNavigatorGlyphs();
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    for (int i = nbFirst; i <= nbUndo; ++i) {
        auto b = static_cast<TMDBNavigateBtn>(i);
        auto *button = new TMDBNavigateButton(this, b);
        QString hint = QString::fromLatin1(ButtonHint(b));
        // The hint splits at the bar: "First|Go to first record." gives the tool tip "First" and
        // the status tip "Go to first record."
        button->setToolTip(hint.section(QChar('|'), 0, 0));
        button->setStatusTip(hint.section(QChar('|'), 1));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->hide();
        // The catch blocks belong here and not in ButtonClick, so that code calling ButtonClick
        // directly still sees the exception.
        connect(button, &QToolButton::clicked, this, [this, b] {
            try {
                ButtonClick(b);
            } catch (const std::exception &e) {
                HandleFormException(e);
            } catch (...) {
                HandleUnknownFormException();
            }
        });
        buttons_[i] = button;
    }
    LayoutButtons();
}

TMDBNavigator::~TMDBNavigator()
{
    if (table_)
        table_->RemoveDataLink(this);
}

void TMDBNavigator::SetTable(TMTableView *View)
{
    if (table_)
        table_->RemoveDataLink(this);
    table_ = View;
    // Does nothing for a null view, so after detaching the buttons keep their last enabled state.
    UpdateButtons();
    if (table_)
        table_->AddDataLink(this, [this](TMTableView *, int16_t Event) {
            if (Event == deDataChanged)
                UpdateButtons();
            else if (Event == deViewDestroyed)
                SetTable(nullptr);
        });
}

void TMDBNavigator::SetVisibleButtons(TMDBButtonSet Value)
{
    if (Value == visible_)
        return;
    visible_ = Value;
    LayoutButtons();
}

void TMDBNavigator::SetHugeButtons(bool Value)
{
    if (Value == huge_)
        return;
    huge_ = Value;
    LayoutButtons();
}

void TMDBNavigator::SetButtonWidth(int16_t Value)
{
    if (Value <= 0 || Value == buttonWidth_)
        return;
    buttonWidth_ = Value;
    LayoutButtons();
}

void TMDBNavigator::SetButtonHeight(int16_t Value)
{
    if (Value <= 0 || Value == buttonHeight_)
        return;
    buttonHeight_ = Value;
    LayoutButtons();
}

// Places the visible buttons in one row and fixes the navigator's size around them. Hidden buttons
// get a geometry too but do not advance x, so they leave no gap.
void TMDBNavigator::LayoutButtons()
{
    int x = 1;
    for (TMDBNavigateButton *b : buttons_) {
        bool visible = (visible_ & NavigateButton(b->Index)) != 0;
        b->setVisible(visible);
        if (huge_) {
            b->setGeometry(x, 1, buttonWidth_ + 16, buttonHeight_ + 19);
            if (visible)
                x += buttonWidth_ + 15;
        } else {
            b->setGeometry(x, 1, buttonWidth_, buttonHeight_);
            // One pixel less than the width, so neighbouring borders overlap. At width 24 the
            // buttons start at 1, 24, 47 and so on; all eight end with x = 185, and the navigator
            // becomes 187 wide.
            if (visible)
                x += buttonWidth_ - 1;
        }
        std::string name = ButtonName(b->Index);
        std::string resource = "MDBNAV_" + name + (huge_ ? "_HUGEBMP" : "_BMP");
        if (BitmapResourceExists(resource)) {
            QPixmap both = TResBitmap::CreateFromResource(resource);
            b->setIcon(QIcon(both.copy(0, 0, both.width() / 2, both.height())));
        }
        b->setText(huge_ ? QString::fromLatin1(ButtonName(b->Index)) : QString());
        b->setToolButtonStyle(huge_ ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    }
    setFixedSize(x + 2, huge_ ? buttonHeight_ + 21 : buttonHeight_ + 2);
    buttons_[nbEdit]->setCheckable(true);
}

// Derives the enabled states from the view's position, count and state. With 5 records at position
// 4, First and Prior are on while Next and Last are off; a single record disables all four.
void TMDBNavigator::UpdateButtons()
{
    if (!table_)
        return;
    int p = table_->Position;
    int n = table_->RecordCount();
    int last = n - 1;
    bool inserting = (table_->State & vsInserting) != 0;
    bool editing = (table_->State & vsEditing) != 0;
    buttons_[nbFirst]->setEnabled(p > 0 && n >= 2);
    buttons_[nbPrior]->setEnabled(p > 0 && n >= 2);
    buttons_[nbNext]->setEnabled(p >= 0 && p < last);
    buttons_[nbLast]->setEnabled(p >= 0 && p < last);
    // A record being inserted counts as one even if the position is outside the range.
    bool onRecord = (p >= 0 && p <= last) || inserting;
    buttons_[nbEdit]->setEnabled(onRecord);
    buttons_[nbDelete]->setEnabled(onRecord);
    buttons_[nbInsert]->setEnabled(true);
    buttons_[nbUndo]->setEnabled(!editing);
    // Setting the check mark from code would otherwise emit toggled, as if the button had been
    // switched by hand.
    QSignalBlocker block(buttons_[nbEdit]);
    buttons_[nbEdit]->setChecked(editing);
}

void TMDBNavigator::ButtonClick(TMDBNavigateBtn B)
{
    if (!table_)
        return;
    // The destructor updates the buttons on each way out, exceptions included. This also resets
    // the edit button's check mark, which a click has toggled even if the command then failed.
    struct Refresh {
        TMDBNavigator *Nav;
        ~Refresh() { Nav->UpdateButtons(); }
    } refresh{this};
    TMTableView *view = table_;
    const std::string name = view->Name;
    // Skips locking when the lock is already held under this view's name. The name is cut to
    // EditLockNameLength before comparing, since a longer one would not match the stored holder.
    // Without an EditorLocker no locking takes place.
    auto takeLock = [&] {
        if (!EditorLocker)
            return;
        if (!(EditorLocker->IsLocked() && EditorLocker->GetLockedBy() == name.substr(0, EditLockNameLength)))
            EditorLocker->Lock(name, true, true);
    };
    auto unlock = [] {
        if (EditorLocker)
            EditorLocker->Unlock();
    };
    switch (B) {
    case nbFirst:
        view->First();
        break;
    case nbPrior:
        view->Prior();
        break;
    case nbNext:
        view->Next();
        break;
    case nbLast:
        view->Last();
        break;
    case nbInsert:
        takeLock();
        // Begun outside the inner try, so Undo is called only when the action was opened and
        // Append then failed with EMemDB.
        view->BeginAtomicAction(name + " - Add record");
        try {
            view->Append();
        } catch (const EMemDB &) {
            view->Undo();
            throw;
        }
        break;
    case nbEdit:
        // Qt toggles a checkable button before it emits clicked, so checked means that editing is
        // to start. Code calling ButtonClick directly must set the check mark first.
        if (buttons_[nbEdit]->isChecked()) {
            takeLock();
            view->BeginAtomicAction(name + " - Edit record");
            try {
                view->Edit();
            } catch (const EMemDB &) {
                view->Undo();
                throw;
            }
        } else {
            // Ends the edit by posting the record. The lock taken by the insert or edit command is
            // released only after that, so it spans the whole time of editing.
            view->Post();
            unlock();
        }
        break;
    case nbDelete:
        takeLock();
        // The outer try covers BeginAtomicAction as well: a delete finishes within this call, so
        // the lock is released whichever exception occurs.
        try {
            view->BeginAtomicAction(name + " - Delete record");
            try {
                view->DeleteCurrent();
            } catch (const EMemDB &) {
                view->Undo();
                throw;
            }
        } catch (...) {
            unlock();
            throw;
        }
        unlock();
        break;
    case nbUndo:
        if (EditorLocker)
            EditorLocker->Lock(name, true, true);
        try {
            view->Undo();
        } catch (...) {
            unlock();
            throw;
        }
        unlock();
        break;
    }
    // Reached only when the command succeeded; an exception leaves the method earlier.
    if (OnNotify)
        OnNotify(this, B);
}

// ---- Labels, combo boxes, table list -------------------------------------------------------------

TMDBCustomLabel::~TMDBCustomLabel()
{
    if (table_)
        table_->RemoveDataLink(this);
}

// The text is brought up to date before the link is added, so the label is right without waiting
// for the first event.
void TMDBCustomLabel::SetTable(TMTableView *View)
{
    if (table_)
        table_->RemoveDataLink(this);
    table_ = View;
    UpdateText();
    if (table_)
        table_->AddDataLink(this, [this](TMTableView *, int16_t Event) {
            if (Event == deDataChanged)
                UpdateText();
            else if (Event == deViewDestroyed)
                SetTable(nullptr);
        });
}

void TMDBTablePositionLabel::UpdateText()
{
    TMTableView *view = Table();
    if (!view) {
        clear();
        return;
    }
    bool inserting = (view->State & vsInserting) != 0;
    // An insert takes precedence over an empty table, so the first record being added shows
    // "<new>". Otherwise the position is shown counting from 1: position 4 reads "5".
    if (view->RecordCount() <= 0 || inserting)
        setText(inserting ? QStringLiteral("<new>") : QStringLiteral("<empty>"));
    else
        setText(QString::number(view->Position + 1));
}

TMDBCustomComboBox::~TMDBCustomComboBox()
{
    if (table_)
        table_->RemoveDataLink(this);
}

void TMDBCustomComboBox::SetTable(TMTableView *View)
{
    if (table_)
        table_->RemoveDataLink(this);
    table_ = View;
    // A virtual call that runs for a null view too, which lets a derived combo box drop its
    // entries.
    TableChanged();
    if (table_)
        table_->AddDataLink(this, [this](TMTableView *, int16_t Event) {
            if (Event == deDataChanged)
                DataChanged();
            else if (Event == deUpdateRecord)
                UpdateRecord();
            else if (Event == deViewDestroyed)
                SetTable(nullptr);
        });
}

void TMDBCustomComboBox::TableChanged()
{
    if (table_)
        DataChanged();
    else if (parentWidget())
        clear();
}

TMDBIndexComboBox::TMDBIndexComboBox(QWidget *AOwner) : TMDBCustomComboBox(AOwner)
{
    setEditable(false);
    // activated is emitted only for a choice made by the user, so filling the list or calling
    // setCurrentIndex does not change the view's index.
    connect(this, &QComboBox::activated, this, [this] {
        try {
            Change();
        } catch (const std::exception &e) {
            HandleFormException(e);
        }
    });
}

void TMDBIndexComboBox::DataChanged()
{
    // No other order can be picked while a record is being edited.
    setEnabled(Table() && !(Table()->State & vsEditing));
}

void TMDBIndexComboBox::TableChanged()
{
    // The base method sets the enabled state for a new view, or clears the entries when there is
    // none. The list is filled afterwards with the selectable indexes only.
    TMDBCustomComboBox::TableChanged();
    if (!Table())
        return;
    QSignalBlocker block(this);
    clear();
    for (int16_t i = 0; i < Table()->IndexCount(); ++i)
        if (TMIndex *index = Table()->Indexes(i); index && index->Selectable)
            addItem(ToQ(index->Name));
    if (count() > 0)
        setCurrentIndex(0);
}

void TMDBIndexComboBox::Change()
{
    if (Table())
        Table()->SetIndexName(FromQ(currentText()));
}

// Lists the tables that have at least one listed column, or all of them in SpecialMode. Clearing
// comes first, so a null database leaves an empty list.
void TMDBTablesListBox::SetDatabase(TMDataBase *Database)
{
    database_ = Database;
    clear();
    if (!database_)
        return;
    for (int16_t i = 0; i < database_->TableCount(); ++i) {
        TMTable *t = database_->Tables(i);
        bool listed = false;
        for (int16_t c = 0; c < t->ColumnCount() && !listed; ++c)
            listed = t->Columns(c)->Listed;
        if (!SpecialMode && !listed)
            continue;
        int row = AddString(t->Name);
        // With table 1 skipped, table 2 stands in row 1 but stores 2, which is the number
        // SelectedTableNumber returns.
        item(row)->setData(kFieldRole, i);
    }
}

int16_t TMDBTablesListBox::SelectedTableNumber() const
{
    QListWidgetItem *i = currentItem();
    // Qt can have a current item that is not selected; that counts as no selection and gives -1.
    if (!i || !i->isSelected())
        return -1;
    return static_cast<int16_t>(i->data(kFieldRole).toInt());
}
