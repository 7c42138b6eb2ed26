/*
 * Builds a toolbar whose controls sit in a row of 12-pixel units and can be rearranged by drag and
 * drop. ButtonList holds the display order: Arrange fills it from the configuration or from the
 * controls' order numbers, DropIndex and RemoveButton change it, and Layout turns it into pixel
 * positions. A press on a control in customise mode starts a drag that carries its address, which
 * the drop looks up in a set of live controls. A press on the bare toolbar outside customise mode
 * moves an outline instead, and the release docks the toolbar at the side last shown.
 */
#include "shell/forms/toolbar.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <set>

#include "ui/resources.h"

const char *const TToolbar::ControlMimeType = "application/x-orvande-toolbar-control";

namespace {

// Layout puts a 25-pixel button 3 pixels from the edge, which leaves 3 on the far side: 3 + 25 + 3
// = 31.
constexpr int kThickness = 31;
constexpr int kButtonSize = 25;
constexpr int kSeparatorLength = 12;
// The distance in pixels from an edge of the dock bounds within which the dragged outline jumps to
// that side.
constexpr int kEdge = 100;

// The toolbar controls alive now; a drop names one of them or nothing.
std::set<const QWidget *> &liveControls()
{
    static std::set<const QWidget *> s;
    return s;
}

bool IsSeparator(const QWidget *W)
{
    return qobject_cast<const TToolbarSeparator *>(W) != nullptr;
}

} // namespace

// The control travels as its address in decimal digits. exec() runs until the drop, so the
// mousePressEvent that called this is still active while the drop is handled.
void StartToolbarDrag(QWidget *Control)
{
    auto *data = new QMimeData;
    data->setData(TToolbar::ControlMimeType, QByteArray::number(reinterpret_cast<quintptr>(Control)));
    auto *drag = new QDrag(Control);
    drag->setMimeData(data);
    drag->setDragCursor(DragCursor(IsSeparator(Control) ? 0 : 1).pixmap(), Qt::MoveAction);
    drag->exec(Qt::MoveAction);
}

QWidget *DroppedToolbarControl(const QMimeData *Data)
{
    if (!Data || !Data->hasFormat(TToolbar::ControlMimeType))
        return nullptr;
    bool ok = false;
    quintptr p = Data->data(TToolbar::ControlMimeType).toULongLong(&ok);
    auto *w = reinterpret_cast<QWidget *>(p);
    // The number serves just as a key into the live set and is not dereferenced here, so the
    // address of a control deleted during the drag gives nullptr.
    return ok && liveControls().count(w) ? w : nullptr;
}

// ---- Buttons and separators ----------------------------------------------------------------------

TToolbarButton::TToolbarButton(QWidget *Parent) : QToolButton(Parent)
{
    setFixedSize(kButtonSize, kButtonSize);
    setAutoRaise(true);
    SavedEnabled = isEnabled();
    liveControls().insert(this);
    // destroyed comes from the QObject destructor, when the button part is already gone, so the
    // handler uses the address alone.
    connect(this, &QObject::destroyed, [this] { liveControls().erase(this); });
}

void TToolbarButton::SetOrderNr(int16_t Value)
{
    // A value out of range is ignored and the old number stays.
    if (Value >= 0 && Value <= 50)
        orderNr_ = Value;
}

void TToolbarButton::mousePressEvent(QMouseEvent *E)
{
    auto *bar = qobject_cast<TToolbar *>(parentWidget());
    // In customise mode the press skips the base class, so the button neither goes down nor fires
    // its command. Under a parent that is not a TToolbar it works as a plain button.
    if (bar && bar->Customizing && E->button() == Qt::LeftButton) {
        StartToolbarDrag(this);
        return;
    }
    QToolButton::mousePressEvent(E);
}

TToolbarSeparator::TToolbarSeparator(QWidget *Parent) : QFrame(Parent)
{
    setFixedSize(kSeparatorLength, kButtonSize);
    setToolTip(QStringLiteral("Separator"));
    setStatusTip(QStringLiteral("Drag and drop separators to rearrange the empty spaces on the toolbar."));
    liveControls().insert(this);
    connect(this, &QObject::destroyed, [this] { liveControls().erase(this); });
}

void TToolbarSeparator::SetOrderNr(int16_t Value)
{
    if (Value >= 0 && Value <= 50)
        orderNr_ = Value;
}

void TToolbarSeparator::mousePressEvent(QMouseEvent *E)
{
    // No test for customise mode is needed on the toolbar, because Arrange and SetCustomizing keep
    // its separators hidden outside that mode.
    if (E->button() == Qt::LeftButton) {
        StartToolbarDrag(this);
        return;
    }
    QFrame::mousePressEvent(E);
}

void TToolbarSeparator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QColor(0, 0, 128));
    // A one-pixel pen draws the right and bottom lines one pixel beyond the rectangle, so it is
    // shrunk by one to stay inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- Toolbar -------------------------------------------------------------------------------------

TToolbar::TToolbar(QWidget *Parent, TButtonList *Config, TToolbarDock *Dock)
    : QFrame(Parent), config_(Config), dock_(Dock)
{
    setObjectName(QStringLiteral("tbToolbar"));
    setFrameShape(QFrame::StyledPanel);
    setStatusTip(QStringLiteral("Click on the Toolbar to drag it to another position."));
    setAcceptDrops(true);
    // Matches the initial ToolbarAlign of alTop; SetToolbarAlign returns early for an unchanged
    // side and would not set this height.
    setFixedHeight(kThickness);
}

TToolbar::~TToolbar()
{
    // The outline has no parent widget to free it. The QPointer is null when it is already gone or
    // was never made, and deleting null does nothing.
    delete outline_.data();
}

// Returns a snapshot, so callers may create or delete controls while they loop over it.
std::vector<QWidget *> TToolbar::Controls() const
{
    std::vector<QWidget *> out;
    for (QObject *o : children())
        if (qobject_cast<TToolbarButton *>(o) || qobject_cast<TToolbarSeparator *>(o))
            out.push_back(static_cast<QWidget *>(o));
    return out;
}

int TToolbar::IndexOf(const QWidget *Control) const
{
    for (size_t i = 0; i < ButtonList.size(); ++i)
        if (ButtonList[i]->Control == Control)
            return static_cast<int>(i);
    return -1;
}

TToolbarSeparator *TToolbar::NewSeparator()
{
    auto *s = new TToolbarSeparator(this);
    s->hide();
    return s;
}

// Rebuilds ButtonList, from the configured names if they yield an entry, else from the order
// numbers, then sets visibility and docks again.
void TToolbar::Arrange()
{
    if (Dragging)
        CancelDrag();
    ButtonList.clear();
    if (config_) {
        std::vector<QWidget *> controls = Controls();
        for (const auto &entry : *config_) {
            // An empty name stands for a separator, which gets a new widget. A name that matches
            // no control adds nothing to the list.
            if (entry->ControlName.empty()) {
                TToolbarSeparator *s = NewSeparator();
                ButtonList.push_back(std::make_unique<TButtonObject>(std::string(), true, s));
                continue;
            }
            for (QWidget *c : controls)
                if (c->objectName().toStdString() == entry->ControlName) {
                    ButtonList.push_back(std::make_unique<TButtonObject>(entry->ControlName, IsSeparator(c), c));
                    break;
                }
        }
    }
    // Also reached when the configuration has entries but none of them matched a control.
    if (ButtonList.empty()) {
        std::vector<QWidget *> controls = Controls();
        const size_t n = controls.size();
        size_t placed = 0;
        bool justPlaced = true;
        int k = 0;
        // Walks the order numbers upwards. Controls with the same or consecutive numbers stand
        // together, and a skipped number becomes a separator: orders 1, 1 and 3 give button,
        // button, separator with number 2, button.
        while (k < 50 && placed < n) {
            QWidget *found = nullptr;
            for (QWidget *c : Controls()) {
                if (c->isHidden())
                    continue;
                int order = IsSeparator(c) ? static_cast<TToolbarSeparator *>(c)->OrderNr()
                                           : static_cast<TToolbarButton *>(c)->OrderNr();
                if (order == k) {
                    found = c;
                    break;
                }
            }
            if (found) {
                auto *button = qobject_cast<TToolbarButton *>(found);
                // A button with OnToolbar off still counts as placed, so that the loop can end,
                // but it gets no entry.
                if (!button || button->OnToolbar)
                    ButtonList.push_back(std::make_unique<TButtonObject>(found->objectName().toStdString(),
                                                                         !button, found));
                // Hiding marks the control as done: the next search for the same k passes over it
                // and finds its neighbour with an equal number.
                found->hide();
                ++placed;
                justPlaced = true;
                continue;
            }
            // The first miss after a placed control just ends its group; a second miss in a row
            // means that a number was skipped.
            if (!justPlaced) {
                TToolbarSeparator *s = NewSeparator();
                s->SetOrderNr(static_cast<int16_t>(k));
                ButtonList.push_back(std::make_unique<TButtonObject>(std::string(), true, s));
            }
            justPlaced = false;
            ++k;
        }
        // Stores the default arrangement so that the next Arrange can take it from the
        // configuration.
        if (config_)
            for (const auto &entry : ButtonList)
                config_->push_back(std::make_unique<TButtonObject>(entry->ControlName, entry->IsSeparator, entry->Control));
    }
    for (QWidget *c : Controls()) {
        if (IsSeparator(c))
            c->hide();
        else
            c->setVisible(IndexOf(c) >= 0);
    }
    TToolbarAlign align = ToolbarAlign;
    // SetToolbarAlign does nothing for an unchanged side, so the side is cleared first to force
    // the sizing and docking.
    ToolbarAlign = alNone;
    SetToolbarAlign(align);
    Layout();
}

void TToolbar::Reset()
{
    for (QWidget *c : Controls()) {
        if (IsSeparator(c)) {
            int i = IndexOf(c);
            // The entry must go before the widget does: Arrange may first end a drag, which lays
            // out the old list and would touch a deleted separator.
            if (i >= 0)
                ButtonList.erase(ButtonList.begin() + i);
            delete c;
        } else {
            // Arrange passes over hidden controls when it goes by order number, so the buttons
            // have to be shown before it runs.
            c->show();
        }
    }
    if (config_)
        config_->clear();
    Arrange();
}

// A separator takes one 12-pixel unit and a button two. Button, separator, button therefore start
// at 8, 32 and 44 along the toolbar. With alNone the controls keep their places.
void TToolbar::Layout()
{
    int u = 0;
    for (const auto &entry : ButtonList) {
        QWidget *c = entry->Control;
        if (!c)
            continue;
        bool sep = IsSeparator(c);
        int length = sep ? kSeparatorLength : kButtonSize;
        if (Horizontal(ToolbarAlign)) {
            c->setFixedSize(length, kButtonSize);
            c->move(8 + 12 * u, 3);
        } else if (ToolbarAlign == alLeft || ToolbarAlign == alRight) {
            c->setFixedSize(kButtonSize, length);
            c->move(3, 8 + 12 * u);
        }
        u += sep ? 1 : 2;
    }
    update();
}

void TToolbar::SetCustomizing(bool On)
{
    // A second switch-on would overwrite SavedEnabled with the enabled state forced by the first.
    if (Customizing && On)
        return;
    Customizing = On;
    if (On) {
        SetToolbarAlign(alTop);
        show();
    }
    for (const auto &entry : ButtonList) {
        QWidget *c = entry->Control;
        if (!c)
            continue;
        if (IsSeparator(c)) {
            c->setVisible(On);
            c->setEnabled(true);
        } else if (auto *b = qobject_cast<TToolbarButton *>(c)) {
            if (On) {
                b->SavedEnabled = b->isEnabled();
                // A disabled widget gets no mouse presses and could not be dragged, so the buttons
                // are enabled until customise mode ends.
                b->setEnabled(true);
            } else {
                b->setEnabled(b->SavedEnabled);
            }
        }
    }
    update();
}

void TToolbar::SetToolbarAlign(TToolbarAlign Align)
{
    if (Align == ToolbarAlign)
        return;
    ToolbarAlign = Align;
    if (Horizontal(Align)) {
        // Lifts the width limit left by a vertical dock; otherwise the toolbar would stay 31
        // pixels in both directions.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setFixedHeight(kThickness);
    } else {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setFixedWidth(kThickness);
    }
    if (dock_)
        dock_->DockToolbar(Align);
    Layout();
}

void TToolbar::DropIndex(int X, QWidget *Control)
{
    bool moved = false;
    if (Control && Control->parentWidget() == this) {
        int i = IndexOf(Control);
        if (i >= 0) {
            // Taken out before the position is worked out, so the index counts the remaining
            // entries and the control is not listed twice.
            ButtonList.erase(ButtonList.begin() + i);
            moved = true;
        }
    }
    // A button slot is 24 pixels and the first starts at 8, so the index changes at the middle of
    // a button: X 19 gives 23 / 24 = 0, X 20 gives 1.
    int p = (X + 4) / 24;
    if (p < 0)
        p = 0;
    // A separator fills half a slot, so the index grows by about half the separators up to it. For
    // button, separator, separator, button and X 60, p is 64 / 24 = 2 and s is 2: a moved control
    // goes to 3, a new one stays at 2. Without separators (0 - 1) / 2 truncates to 0.
    if (p > 0) {
        int last = std::min<int>(p, static_cast<int>(ButtonList.size()) - 1);
        int s = 0;
        for (int i = 0; i <= last; ++i)
            if (ButtonList[i]->IsSeparator)
                ++s;
        p += moved ? s / 2 : (s - 1) / 2;
    }
    if (!Control)
        Control = NewSeparator();
    else if (Control->parentWidget() != this)
        Control->setParent(this);
    // setParent hides a widget, so it has to be shown again.
    Control->show();
    if (auto *b = qobject_cast<TToolbarButton *>(Control)) {
        // A button new to the toolbar has no state to restore and is disabled when customise mode
        // ends.
        if (!moved)
            b->SavedEnabled = false;
        b->setEnabled(true);
    }
    auto entry = std::make_unique<TButtonObject>(Control->objectName().toStdString(), IsSeparator(Control), Control);
    if (p >= static_cast<int>(ButtonList.size()))
        ButtonList.push_back(std::move(entry));
    else
        ButtonList.insert(ButtonList.begin() + p, std::move(entry));
    Layout();
}

void TToolbar::RemoveButton(QWidget *Control)
{
    int i = Control && Control->parentWidget() == this ? IndexOf(Control) : -1;
    if (i >= 0) {
        ButtonList.erase(ButtonList.begin() + i);
        // Deletion is deferred because the separator's own mousePressEvent may still be waiting in
        // the drag. A button is just hidden and stays a child, so Arrange can find it by name
        // later.
        if (IsSeparator(Control))
            Control->deleteLater();
        Control->hide();
    }
    Layout();
}

QRect TToolbar::DragRect() const
{
    return dragRect_;
}

void TToolbar::mousePressEvent(QMouseEvent *E)
{
    if (E->button() != Qt::LeftButton || E->buttons() != Qt::LeftButton || E->modifiers() != Qt::NoModifier ||
        Dragging || Customizing) {
        QFrame::mousePressEvent(E);
        return;
    }
    setCursor(DragCursor(3));
    if (dock_)
        dock_->SetHintsOn(false);
    // Starting from the present side means a release without a move changes nothing.
    DockSide = ToolbarAlign;
    dragRect_ = QRect(mapToGlobal(QPoint(0, 0)), size());
    startOffset_ = grabOffset_ = E->globalPosition().toPoint() - dragRect_.topLeft();
    if (!outline_)
        outline_ = new QRubberBand(QRubberBand::Rectangle);
    outline_->setGeometry(dragRect_);
    outline_->show();
    Dragging = true;
}

void TToolbar::MoveOutline(const QPoint &Global)
{
    QRect bounds = dock_ ? dock_->DockBounds() : QRect(mapToGlobal(QPoint(0, 0)), size());
    TToolbarAlign side = DockSide;
    // Later tests win, so in a corner top or bottom beats left or right. Away from the edges the
    // last side is kept.
    if (Global.x() < bounds.left() + kEdge)
        side = alLeft;
    if (Global.x() > bounds.right() - kEdge)
        side = alRight;
    if (Global.y() < bounds.top() + kEdge)
        side = alTop;
    if (Global.y() > bounds.bottom() - kEdge)
        side = alBottom;
    if (Horizontal(side) != Horizontal(DockSide)) {
        QSize size = Horizontal(side) ? QSize(bounds.width(), kThickness) : QSize(kThickness, bounds.height());
        dragRect_.setSize(size);
        // Back on the original side the pointer holds the outline where it was pressed; after
        // another change of direction it holds the middle.
        grabOffset_ = side == ToolbarAlign ? startOffset_ : QPoint(size.width() / 2, size.height() / 2);
    }
    DockSide = side;
    dragRect_.moveTopLeft(Global - grabOffset_);
    if (outline_)
        outline_->setGeometry(dragRect_);
}

void TToolbar::mouseMoveEvent(QMouseEvent *E)
{
    if (Dragging && E->buttons() == Qt::LeftButton) {
        MoveOutline(E->globalPosition().toPoint());
        return;
    }
    QFrame::mouseMoveEvent(E);
}

void TToolbar::mouseReleaseEvent(QMouseEvent *E)
{
    // The release of whichever button ends the drag.
    if (Dragging) {
        CancelDrag();
        return;
    }
    QFrame::mouseReleaseEvent(E);
}

// Despite the name this docks the toolbar at DockSide. Dragging is cleared before that, so an
// Arrange called during the docking does not end the drag a second time.
void TToolbar::CancelDrag()
{
    if (!Dragging)
        return;
    if (outline_)
        outline_->hide();
    Dragging = false;
    unsetCursor();
    if (dock_)
        dock_->SetHintsOn(HintsOption);
    SetToolbarAlign(DockSide);
}

void TToolbar::resizeEvent(QResizeEvent *E)
{
    QFrame::resizeEvent(E);
    Layout();
}

void TToolbar::dragEnterEvent(QDragEnterEvent *E)
{
    if (Customizing && DroppedToolbarControl(E->mimeData()))
        E->acceptProposedAction();
    else
        E->ignore();
}

void TToolbar::dragMoveEvent(QDragMoveEvent *E)
{
    if (Customizing && DroppedToolbarControl(E->mimeData()))
        E->acceptProposedAction();
    else
        E->ignore();
}

void TToolbar::dropEvent(QDropEvent *E)
{
    QWidget *control = Customizing ? DroppedToolbarControl(E->mimeData()) : nullptr;
    if (!control)
        return;
    QPoint at = E->position().toPoint();
    // childAt gives the control under the pointer, so a control let go over its own place keeps
    // its entry.
    if (childAt(at) == control)
        return; // dropped on itself
    // The position along the toolbar: across for a vertical toolbar.
    DropIndex(Horizontal(ToolbarAlign) ? at.x() : at.y(), control);
    E->acceptProposedAction();
}
