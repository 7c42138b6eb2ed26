/*
 * Binds controls to a table view through data links and turns navigator clicks into notifications.
 * A view sends events to TMDBFieldLink, which passes them to its control: deDataChanged loads the
 * field of the current record into the control, and deUpdateRecord writes the control's content
 * back. Writing back changes a clone of the record and hands it to the view, and happens only
 * while the view is editing or inserting. The navigator derives its button states from the view's
 * position and state and leaves the action to OnNotify. The splitter resizes the panel behind it
 * while the panel's far edge stays in place.
 */
#include "interpreter/mdbctrls.h"

#include <QMouseEvent>

#include "engine/fieldtext.h"
#include "engine/mdbdatabase.h"
#include "engine/mdbinterp.h"
#include "engine/mdbview.h"
#include "ui/uiservices.h"
#include "ui/uitext.h"

namespace {

bool ViewEditing(const TMTableView *View) { return View && (View->State & vsEditing); }

bool ViewWriting(const TMTableView *View) { return View && (View->State & (vsEditing | vsInserting)); }

} // namespace

// ---- TMDBFieldLink

TMDBFieldLink::~TMDBFieldLink()
{
    if (table_)
        table_->RemoveDataLink(this);
}

// The old link goes before the new one is added, so a control is registered with one view at a
// time. The closing deDataChanged also runs for a null View, which lets the control clear itself.
void TMDBFieldLink::SetTable(TMTableView *View)
{
    if (table_)
        table_->RemoveDataLink(this);
    table_ = View;
    if (table_)
        table_->AddDataLink(this, [this](TMTableView *, int16_t Event) {
            if (Event == deViewDestroyed) {
                // The pointer is cleared before the handler runs, so the control finds no record
                // and shows nothing. It also keeps the destructor and a later SetTable from
                // calling RemoveDataLink on the destroyed view.
                table_ = nullptr;
                handler_(deDataChanged);
            } else {
                handler_(Event);
            }
        });
    handler_(deDataChanged);
}

// A valid Field can still give null here, when the view has no current record.
TMRecord *TMDBFieldLink::Record(int16_t Field) const
{
    if (!table_ || Field < 0 || Field >= table_->ColumnCount())
        return nullptr;
    return table_->Current();
}

// ---- TMDBLabel

void TMDBLabel::UpdateText()
{
    TMTableView *view = Table();
    TMRecord *record = view && FieldNr >= 0 && FieldNr < view->ColumnCount() ? view->Current() : nullptr;
    setText(record ? ToQ(record->GetFieldText(FieldNr)) : QString());
}

// ---- TMDBEdit

TMDBEdit::TMDBEdit(QWidget *AOwner)
    : QLineEdit(AOwner), link_([this](int16_t Event) {
          if (Event == deDataChanged)
              DataChanged();
          else if (Event == deUpdateRecord)
              UpdateRecord();
      })
{
    setReadOnly(true);
}

void TMDBEdit::SetTable(TMTableView *View) { link_.SetTable(View); }

void TMDBEdit::SetFieldNr(int16_t Value)
{
    if (Value == fieldNr_)
        return;
    fieldNr_ = Value;
    DataChanged();
}

void TMDBEdit::DataChanged()
{
    TMTableView *view = link_.Table();
    TMRecord *record = link_.Record(fieldNr_);
    setText(record ? ToQ(record->GetFieldText(fieldNr_)) : QString());
    bool writable = ViewEditing(view) && fieldNr_ >= 0 && fieldNr_ < view->ColumnCount() &&
                    !view->ColumnReadOnly(fieldNr_);
    setReadOnly(!writable);
}

void TMDBEdit::UpdateRecord()
{
    TMTableView *view = link_.Table();
    TMRecord *record = link_.Record(fieldNr_);
    // Only a record being edited or inserted takes the text: a browsing record is left as stored.
    if (!record || !ViewWriting(view))
        return;
    const std::string value = FromQ(text());
    if (value == GetOldFieldText(*record, fieldNr_))
        return;
    // The text is set on a clone, so if SetFieldText throws, the current record is still
    // unchanged.
    std::unique_ptr<TMRecord> clone = record->Clone();
    clone->SetFieldText(fieldNr_, value);
    view->AssignCurrent(*clone);
}

// ---- TMDBCheckBox

TMDBCheckBox::TMDBCheckBox(QWidget *AOwner)
    : QCheckBox(AOwner), link_([this](int16_t Event) {
          if (Event == deDataChanged)
              DataChanged();
          else if (Event == deUpdateRecord)
              UpdateRecord();
      })
{
    setTristate(true);
    setCheckState(Qt::PartiallyChecked);
}

void TMDBCheckBox::SetTable(TMTableView *View) { link_.SetTable(View); }

void TMDBCheckBox::DataChanged()
{
    TMTableView *view = link_.Table();
    TMRecord *record = link_.Record(FieldNr);
    // 255 stands for a field without a usable boolean, such as an empty one, and is shown as the
    // partially checked state. UpdateRecord maps that state back to 255.
    uint8_t value = 255;
    if (record) {
        bool ok = false;
        value = TextToBoolField(record->GetFieldText(FieldNr), ok);
        if (!ok)
            value = 255;
    }
    setCheckState(value == 1 ? Qt::Checked : value == 0 ? Qt::Unchecked : Qt::PartiallyChecked);
    bool writable = ViewEditing(view) && FieldNr >= 0 && FieldNr < view->ColumnCount() &&
                    !view->ColumnReadOnly(FieldNr);
    ReadOnly = writable ? 0 : 1;
}

void TMDBCheckBox::UpdateRecord()
{
    TMTableView *view = link_.Table();
    TMRecord *record = link_.Record(FieldNr);
    if (!record || !ViewWriting(view))
        return;
    const uint8_t value = checkState() == Qt::Checked ? 1 : checkState() == Qt::Unchecked ? 0 : 255;
    bool ok = false;
    uint8_t old = TextToBoolField(GetOldFieldText(*record, FieldNr), ok);
    if (!ok)
        old = 255;
    if (value == old)
        return;
    std::unique_ptr<TMRecord> clone = record->Clone();
    clone->SetFieldText(FieldNr, BoolFieldToText(value, ok));
    view->AssignCurrent(*clone);
}

// DataChanged calls setCheckState directly and so bypasses this, which lets a read-only box still
// follow the current record.
void TMDBCheckBox::nextCheckState()
{
    if (ReadOnly)
        return;
    QCheckBox::nextCheckState();
}

// ---- TMDBNav

TMDBNav::TMDBNav(QWidget *AOwner) : TMDBNavigator(AOwner)
{
    for (int i = nbFirst; i <= nbUndo; ++i) {
        TMDBNavigateButton *button = Button(static_cast<TMDBNavigateBtn>(i));
        // The inherited click connection to this object is cut first; otherwise a click would run
        // the base navigator's action as well as NavClick. The casts need both button enums to
        // number the buttons alike.
        disconnect(button, &QToolButton::clicked, this, nullptr);
        connect(button, &QToolButton::clicked, this, [this, i] {
            try {
                NavClick(static_cast<TMDBNavBtn>(i));
            } catch (const std::exception &e) {
                HandleFormException(e);
            } catch (...) {
                HandleUnknownFormException();
            }
        });
    }
    TMDBNavigateButton *undo = Button(nbUndo);
    undo->setToolTip(QStringLiteral("Rollback"));
    undo->setStatusTip(QStringLiteral("Rollback."));
    UpdateStates();
}

TMDBNav::~TMDBNav()
{
    if (Table())
        Table()->RemoveDataLink(&linkKey_);
}

void TMDBNav::SetTable(TMTableView *View)
{
    // The link must be removed before the base class takes the new view, because Table() returns
    // the old one only until then.
    if (Table())
        Table()->RemoveDataLink(&linkKey_);
    TMDBNavigator::SetTable(View);
    if (View)
        View->AddDataLink(&linkKey_, [this](TMTableView *, int16_t Event) {
            if (Event == deDataChanged)
                UpdateStates();
        });
    UpdateStates();
}

void TMDBNav::UpdateStates()
{
    TMTableView *view = Table();
    // Without a view, position -1 and count 0 disable all four movement buttons. With three
    // records, position 0 enables Next and Last, and position 2 enables First and Prior.
    const int p = view ? view->Position : -1;
    const int n = view ? view->RecordCount() : 0;
    const bool inserting = view && (view->State & vsInserting);
    const bool editing = view && (view->State & vsEditing);
    Button(nbFirst)->setEnabled(p > 0 && n >= 2);
    Button(nbPrior)->setEnabled(p > 0 && n >= 2);
    Button(nbNext)->setEnabled(p >= 0 && p < n - 1);
    Button(nbLast)->setEnabled(p >= 0 && p < n - 1);
    Button(nbEdit)->setEnabled(true);
    Button(nbInsert)->setEnabled(true);
    Button(nbDelete)->setEnabled((p >= 0 && p <= n - 1) || inserting);
    TMDataBase *db = view ? view->BaseTable()->Database : nullptr;
    Button(nbUndo)->setEnabled(db && db->Level > 0);
    QSignalBlocker block(Button(nbEdit));
    Button(nbEdit)->setChecked(editing);
}

void TMDBNav::NavClick(TMDBNavBtn B)
{
    // The destructor refreshes the buttons even when OnNotify throws. A click has already toggled
    // the checkable Edit button, so a refused edit needs this to show the view's real state again.
    struct Refresh {
        TMDBNav *Nav;
        ~Refresh() { Nav->UpdateStates(); }
    } refresh{this};
    if (Table() && OnNotify)
        OnNotify(this, B);
}

void TMDBNav::ClickButton(int Index)
{
    if (Index < nbFirst || Index > nbUndo)
        return;
    TMDBNavigateButton *button = Button(static_cast<TMDBNavigateBtn>(Index));
    if (!button->isEnabled())
        return;
    // A real click toggles a checkable button before it reports; this imitates that with signals
    // blocked. NavClick is called directly, so an exception reaches the caller instead of the
    // handler set in the constructor.
    if (button->isCheckable()) {
        QSignalBlocker block(button);
        button->setChecked(!button->isChecked());
    }
    NavClick(static_cast<TMDBNavBtn>(Index));
}

// ---- TInverseResizePanel

void TInverseResizePanel::PlaceAtPanel()
{
    QWidget *panel = ResizePanel();
    if (!panel)
        return;
    if (Orientation() == poHorizontal) {
        setCursor(Qt::SplitVCursor);
        // One pixel stays free between splitter and panel: with the panel at y 200 and a splitter
        // 3 high, the splitter starts at 196 and covers 196 to 198.
        setGeometry(panel->x(), panel->y() - height() - 1, panel->width(), height());
    } else {
        setCursor(Qt::SplitHCursor);
        setGeometry(panel->x() - width() - 1, panel->y(), width(), panel->height());
    }
}

void TInverseResizePanel::mouseReleaseEvent(QMouseEvent *E)
{
    if (!Dragging || E->button() != Qt::LeftButton) {
        TResizePanel::mouseReleaseEvent(E);
        return;
    }
    DrawDragLine(32767, 32767);
    releaseMouse();
    Dragging = false;
    QWidget *panel = ResizePanel();
    if (!parentWidget() || !panel)
        return;
    QPoint p = E->position().toPoint();
    int X = p.x(), Y = p.y();
    ClipPosition(X, Y);
    // The far edge stays fixed. A panel at y 300 with height 78 and a new Y of 270 gets height 78
    // + 300 - 270 = 108, so it still ends at 378.
    if (Orientation() == poHorizontal)
        panel->setGeometry(panel->x(), Y, panel->width(), panel->height() + panel->y() - Y);
    else
        panel->setGeometry(X, panel->y(), panel->width() + panel->x() - X, panel->height());
    PlaceAtPanel();
}
