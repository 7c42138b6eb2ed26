/*
 * Four list widgets with behaviour that Qt's own lists lack. THListbox keeps the pixel width of
 * its widest item, TSearchListBox selects items by typed prefix, and TMSListBox can ignore the
 * mouse. TMultiScrollListBox wraps a TMSListBox, draws its rows through a delegate and adds a
 * strip below with status panels and its own horizontal scroll bar. There, text widths set the
 * scroll range, the bar's value becomes a pixel offset in ScrollTo, and the delegate shifts the
 * text by it.
 */
#include "ui/listboxes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include "engine/forms/formutil.h"
#include "ui/uitext.h"

// ---- THListbox ------------------------------------------------------------------------------------

THListbox::THListbox(QWidget *AOwner) : QListWidget(AOwner)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// The width Text needs, with tabs expanded and one "x" of room at the end. Texts of 255 characters
// or more are measured by their first 254 only.
int THListbox::ItemExtent(const QString &Text) const
{
    QFontMetrics fm(font());
    int tab = DialogUnitsToPixels(32);
    if (tab <= 0)
        tab = 32;
    QString t = Text.size() >= 255 ? Text.left(254) : Text;
    return fm.size(Qt::TextSingleLine | Qt::TextExpandTabs, t, tab).width() + fm.horizontalAdvance(QLatin1Char('x'));
}

void THListbox::SetHorizontalExtent(int Extent)
{
    MaxExtent = Extent;
}

// Only ever raises the extent; RecalcExtent is the way to lower it.
void THListbox::Widen(const QString &Text)
{
    int w = ItemExtent(Text);
    if (w > MaxExtent)
        SetHorizontalExtent(w);
}

int THListbox::AddString(const std::string &S)
{
    QString t = ToQ(S);
    addItem(t);
    Widen(t);
    return count() - 1;
}

void THListbox::InsertString(int Index, const std::string &S)
{
    QString t = ToQ(S);
    // A negative Index appends.
    insertItem(Index < 0 ? count() : Index, t);
    Widen(t);
}

void THListbox::DeleteString(int Index)
{
    QListWidgetItem *it = item(Index);
    if (!it)
        return;
    // Measured before the item is deleted, as its text is gone afterwards. takeItem hands
    // ownership to the caller, hence the delete.
    int w = ItemExtent(it->text());
    delete takeItem(Index);
    // Only an item as wide as the extent can have set it, so removing a narrower one needs no pass
    // over the list.
    if (TrackExtent && w >= MaxExtent)
        RecalcExtent();
}

void THListbox::ClearStrings()
{
    clear();
    if (TrackExtent)
        SetHorizontalExtent(0);
}

std::string THListbox::String(int Index) const
{
    QListWidgetItem *it = item(Index);
    return it ? FromQ(it->text()) : std::string();
}

void THListbox::RecalcExtent()
{
    // Has to start from zero because Widen never lowers the value.
    MaxExtent = 0;
    if (count() == 0) {
        SetHorizontalExtent(0);
        return;
    }
    for (int i = 0; i < count(); ++i)
        Widen(item(i)->text());
}

// ---- TSearchListBox -------------------------------------------------------------------------------

namespace {

// Folds the letters a to z only; other bytes have to match exactly, whatever the locale.
char UpperAZ(char C)
{
    return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C;
}

bool StartsWithFolded(const std::string &Item, const std::string &Prefix)
{
    if (Item.size() < Prefix.size())
        return false;
    for (size_t i = 0; i < Prefix.size(); ++i)
        if (UpperAZ(Item[i]) != UpperAZ(Prefix[i]))
            return false;
    return true;
}

} // namespace

TSearchListBox::TSearchListBox(QWidget *AOwner) : QListWidget(AOwner)
{
    connect(this, &QListWidget::itemSelectionChanged, this, &TSearchListBox::SelectionChangedByUser);
}

void TSearchListBox::AddString(const std::string &S)
{
    addItem(ToQ(S));
}

void TSearchListBox::SelectionChangedByUser()
{
    // Selection changes made by Search must not count as the user's, or every hit would erase the
    // prefix typed so far.
    if (searching_)
        return;
    if (OnClick)
        OnClick();
    SearchText.clear();
}

// Selects the first item from row K to the end that starts with T; it does not wrap round. A miss
// empties T, so a caller that still needs its prefix passes a copy. A negative K, such as the row
// of a list without a current item, means the top.
bool TSearchListBox::Search(std::string &T, int K)
{
    if (K < 0)
        K = 0;
    for (int i = K; i < count(); ++i) {
        if (!StartsWithFolded(FromQ(item(i)->text()), T))
            continue;
        // A hit on the row already selected changes nothing and does not call OnClick.
        if (i != currentRow() || !item(i)->isSelected()) {
            searching_ = true;
            if (selectionMode() != QAbstractItemView::SingleSelection)
                clearSelection();
            setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
            // The flag is dropped before OnClick, which is called once here however many selection
            // signals the steps above sent.
            searching_ = false;
            if (OnClick)
                OnClick();
        }
        return true;
    }
    T.clear();
    return false;
}

// Tries in turn the longer prefix from the current row, the old prefix from the next row if the
// key repeats, the old prefix from the top, and the key alone. With Bert, Bill and Carl, "b"
// selects Bert, a second "b" Bill and a third wraps to Bert. After "bi" on Bill, "c" selects Carl.
// Returns false only for an empty list, so the key then goes to the base class.
bool TSearchListBox::SearchKey(char C)
{
    if (count() == 0) {
        SearchText.clear();
        return false;
    }
    int selected = currentRow();
    if (C == '\b') {
        // Backspace shortens the prefix but leaves the selection where it is.
        if (!SearchText.empty())
            SearchText.pop_back();
        return true;
    }
    std::string candidate = SearchText + C;
    if (Search(candidate, selected)) {
        SearchText = candidate;
        return true;
    }
    if (!SearchText.empty() && C == SearchText.back()) {
        // A copy, because a miss here would otherwise erase the prefix needed for the search from
        // the top.
        std::string again = SearchText;
        if (Search(again, selected + 1))
            return true;
    }
    if (!SearchText.empty()) {
        bool found = Search(SearchText, 0);
        // Landing on another row means the search has wrapped round. Landing on the same row means
        // the old prefix has no other match, so the key starts a new prefix.
        if (!found || currentRow() != selected)
            return true;
    }
    SearchText = std::string(1, C);
    // If this misses too, Search leaves SearchText empty and the next key starts afresh.
    Search(SearchText, 0);
    return true;
}

void TSearchListBox::keyPressEvent(QKeyEvent *E)
{
    QString text = E->text();
    if (text.size() == 1 && (text[0].isPrint() || text[0] == QLatin1Char('\b')) &&
        !(E->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        std::string c = FromQ(text);
        // A character that FromQ turns into more than one byte is left to the base class, since
        // the search takes one byte per key.
        if (c.size() == 1 && SearchKey(c[0]))
            return;
    }
    QListWidget::keyPressEvent(E);
}

// ---- TMSListBox -----------------------------------------------------------------------------------

TMSListBox::TMSListBox(QWidget *AOwner) : QListWidget(AOwner)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Drops presses, releases, double clicks and moves while MouseDisabled is set. Keys and the wheel
// still work. The check sits here because a scroll area receives mouse events through its
// viewport.
bool TMSListBox::viewportEvent(QEvent *E)
{
    if (MouseDisabled) {
        switch (E->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return true;
        default:
            break;
        }
    }
    return QListWidget::viewportEvent(E);
}

// ---- TMultiScrollListBox --------------------------------------------------------------------------

class TMultiScrollDelegate : public QStyledItemDelegate {
public:
    explicit TMultiScrollDelegate(TMultiScrollListBox *Owner) : QStyledItemDelegate(Owner), owner_(Owner) {}
    void paint(QPainter *P, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        bool selected = Option.state & QStyle::State_Selected;
        P->save();
        if (owner_->OnDrawItem) {
            // A handler draws the whole row itself, so margin and ScrollOffset are then its own
            // concern.
            owner_->OnDrawItem(*P, Option.rect, Index.row(), selected);
        } else {
            P->fillRect(Option.rect, Option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
            P->setPen(Option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
            QRect r = Option.rect.adjusted(owner_->margin_, 0, 0, 0);
            P->setClipRect(r);
            // The rectangle starts left of the row by the scroll offset and is far wider than it;
            // the clip set above keeps scrolled text out of the margin.
            P->drawText(QRect(r.x() - owner_->ScrollOffset, r.y(), 100000, r.height()),
                        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Index.data().toString());
        }
        P->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &) const override
    {
        // The width of 1 keeps the inner list from scrolling sideways by itself; that is left to
        // the separate scroll bar.
        return QSize(1, QFontMetrics(Option.font).height());
    }

private:
    TMultiScrollListBox *owner_;
};

TMultiScrollListBox::TMultiScrollListBox(QWidget *AOwner) : QFrame(AOwner)
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    list_ = new TMSListBox(this);
    list_->setItemDelegate(new TMultiScrollDelegate(this));
    list_->setUniformItemSizes(true);
    status_ = new QWidget(this);
    panels_ = new QWidget(status_);
    auto makePanel = [this] {
        auto *l = new QLabel(panels_);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return l;
    };
    position_ = makePanel();
    info1_ = makePanel();
    info2_ = makePanel();
    scroll_ = new QScrollBar(Qt::Horizontal, status_);
    scroll_->setSingleStep(1);
    scroll_->setPageStep(25);
    scroll_->hide();
    corner_ = new QWidget(status_);
    connect(scroll_, &QScrollBar::valueChanged, this, &TMultiScrollListBox::ScrollTo);
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        // Passes the stored info texts again, so only the position changes.
        UpdateStatus(info1Text_, info2Text_);
        if (OnListboxClick)
            OnListboxClick();
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] {
        UpdateStatus(info1Text_, info2Text_);
        if (OnListboxDblClick)
            OnListboxDblClick();
    });
    list_->viewport()->installEventFilter(this);
    QFont f = font();
    // Lays out the strip at once, so the list, panels, scroll bar and corner must already exist.
    SetStatusFont(f);
    UpdateStatus({}, {});
}

bool TMultiScrollListBox::eventFilter(QObject *Watched, QEvent *E)
{
    // The filter sees a press before the list can drop it, so MouseDisabled has to be checked here
    // as well. The press is only reported, not consumed.
    if (Watched == list_->viewport() && E->type() == QEvent::MouseButtonPress && !list_->MouseDisabled &&
        OnListboxMouseDown)
        OnListboxMouseDown(static_cast<QMouseEvent *>(E));
    return QFrame::eventFilter(Watched, E);
}

int TMultiScrollListBox::TextWidth(const QString &S) const
{
    return QFontMetrics(list_->font()).horizontalAdvance(S);
}

void TMultiScrollListBox::Clear()
{
    list_->clear();
    scroll_->hide();
    MaxTextWidth = 0;
    ScrollTo(0);
    UpdateScrollRange();
}

int TMultiScrollListBox::AddObject(const std::string &S, void *Object)
{
    QString t = ToQ(S);
    auto *it = new QListWidgetItem(t);
    // The pointer is kept as a plain number; the list neither owns nor deletes the object.
    it->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(Object)));
    list_->addItem(it);
    // The extra "W" leaves room for the whole steps in which the bar scrolls; see
    // UpdateScrollRange.
    int w = TextWidth(t + QLatin1Char('W')) + margin_;
    if (w > MaxTextWidth) {
        MaxTextWidth = w;
        UpdateScrollRange();
    }
    return list_->count() - 1;
}

void TMultiScrollListBox::AddStrings(const std::vector<std::string> &Strings)
{
    for (const std::string &s : Strings)
        list_->addItem(ToQ(s));
    // Items present before the call are measured again too, and the range is updated once at the
    // end instead of for each string.
    MaxTextWidth = 0;
    for (int i = 0; i < list_->count(); ++i)
        MaxTextWidth = std::max(MaxTextWidth, TextWidth(list_->item(i)->text() + QLatin1Char('W')) + margin_);
    UpdateScrollRange();
}

std::string TMultiScrollListBox::GetItem(int Index) const
{
    QListWidgetItem *it = list_->item(Index);
    return it ? FromQ(it->text()) : std::string();
}

QString TMultiScrollListBox::PositionText() const
{
    int sel = list_->currentRow();
    int n = list_->count();
    // Row 2 selected out of 12 gives "    3:   12". A current row that is not selected counts as
    // 0.
    return QString::asprintf("%5d:%5d", sel >= 0 && list_->currentItem() && list_->currentItem()->isSelected() ? sel + 1 : 0, n);
}

void TMultiScrollListBox::UpdateStatus(const std::string &Info1, const std::string &Info2)
{
    // Kept so that the selection handlers can pass the same texts again.
    info1Text_ = Info1;
    info2Text_ = Info2;
    if (showPosition_)
        position_->setText(PositionText());
    if (showInfo1_)
        info1_->setText(ToQ(Info1));
    if (showInfo2_)
        info2_->setText(ToQ(Info2));
}

void TMultiScrollListBox::SetStatusShowPosition(bool Value)
{
    showPosition_ = Value;
    LayoutStatus();
}

void TMultiScrollListBox::SetStatusShowInfo1(bool Value)
{
    showInfo1_ = Value;
    LayoutStatus();
}

void TMultiScrollListBox::SetStatusShowInfo2(bool Value)
{
    showInfo2_ = Value;
    LayoutStatus();
}

void TMultiScrollListBox::SetStatusWidth(int Value)
{
    if (Value >= 0) {
        statusWidth_ = Value;
        LayoutStatus();
    }
}

void TMultiScrollListBox::SetMargin(int Value)
{
    if (Value >= 0) {
        margin_ = Value;
        list_->viewport()->update();
    }
}

void TMultiScrollListBox::SetStatusFont(const QFont &Font)
{
    statusFont_ = Font;
    for (QLabel *l : {position_, info1_, info2_})
        l->setFont(Font);
    LayoutStatus();
}

void TMultiScrollListBox::SetMouseDisabled(bool Value)
{
    list_->MouseDisabled = Value;
}

// Position counts steps of one "W", not pixels: with a "W" 11 pixels wide, position 3 shifts the
// text by 33.
void TMultiScrollListBox::ScrollTo(int Position)
{
    if (Position == ScrollPos)
        return;
    int w = TextWidth(QStringLiteral("W"));
    ScrollPos = Position;
    ScrollOffset = Position * w;
    // Setting the bar calls ScrollTo again through valueChanged. ScrollPos is already stored by
    // then, so that inner call returns at once.
    if (scroll_->value() != Position)
        scroll_->setValue(Position);
    list_->viewport()->update();
}

void TMultiScrollListBox::UpdateScrollRange()
{
    int w = std::max(1, TextWidth(QStringLiteral("W")));
    int vbar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int visible = list_->width() - vbar;
    // With texts 500 pixels wide, 280 visible and a "W" of 11, this gives 220 / 11 = 20 steps.
    // Division drops a rest smaller than one "W", which falls into the spare "W" added to each
    // text width.
    int n = (MaxTextWidth - visible) / w;
    scroll_->setMaximum(n > 0 ? n : 0);
    scroll_->setVisible(n > 0 && visible < MaxTextWidth);
    LayoutParts();
}

void TMultiScrollListBox::LayoutStatus()
{
    // The position panel is one unit wide and each info panel two. With a unit of 60 and the three
    // shown, they start at 0, 60 and 181, x ends at 302 and the holder is 306 wide.
    int W = statusWidth_;
    int x = 0;
    statusHeight_ = QFontMetrics(statusFont_).height() + 7;
    int top = 2, h = statusHeight_ - 3;
    position_->setVisible(showPosition_);
    info1_->setVisible(showInfo1_);
    info2_->setVisible(showInfo2_);
    if (showPosition_) {
        position_->setGeometry(x, top, W, h);
        x += W;
    }
    if (showInfo1_) {
        info1_->setGeometry(x, top, 2 * W, h);
        x += 2 * W + 1;
    }
    if (showInfo2_) {
        info2_->setGeometry(x, top, 2 * W, h);
        x += 2 * W + 1;
    }
    panels_->setVisible(x > 0);
    panels_->resize(x > 0 ? x + 4 : 0, statusHeight_);
    if (x <= 0)
        statusHeight_ = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    LayoutParts();
    status_->update();
}

void TMultiScrollListBox::LayoutParts()
{
    QRect c = contentsRect();
    // isHidden tells whether a widget was hidden on purpose; isVisible would also be false while
    // the parent is not yet on screen, and the strip would get no room.
    bool statusVisible = !scroll_->isHidden() || !panels_->isHidden();
    int sh = statusVisible ? statusHeight_ : 0;
    list_->setGeometry(c.x(), c.y(), c.width(), c.height() - sh);
    status_->setVisible(statusVisible);
    status_->setGeometry(c.x(), c.y() + c.height() - sh, c.width(), sh);
    int vbar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int left = panels_->isHidden() ? 0 : panels_->width();
    panels_->move(0, 0);
    // Fills the strip below the list's vertical scroll bar, so the horizontal bar ends where the
    // text area does.
    corner_->setGeometry(c.width() - vbar, 0, vbar, sh);
    int sbh = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    scroll_->setGeometry(left, (sh - sbh) / 2, std::max(0, c.width() - vbar - left), sbh);
}

void TMultiScrollListBox::resizeEvent(QResizeEvent *E)
{
    QFrame::resizeEvent(E);
    ScrollTo(0);
    // Has to come before UpdateScrollRange, which reads the new width of the list.
    LayoutParts();
    UpdateScrollRange();
}
