/*
 * Paints a flat drop-down list by hand and hosts such lists in a thin strip along the top of a
 * parent widget. The list's dropped flag, changed around the base class's popup calls, picks the
 * bevel colours and the text offset in paintEvent, while focus picks the glyph. The strip follows
 * its parent's width through an event filter and closes its open lists when it is moved or
 * resized.
 */
#include "ui/nicecombo.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include "ui/resources.h"

namespace {

class NiceItemDelegate : public QStyledItemDelegate {
public:
    explicit NiceItemDelegate(TNiceComboBox *Owner) : QStyledItemDelegate(Owner), owner_(Owner) {}
    void paint(QPainter *P, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        bool selected = Option.state & QStyle::State_Selected;
        P->fillRect(Option.rect, Option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        P->setPen(Option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        P->drawText(Option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, Index.data().toString());
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(owner_->width(), owner_->ItemHeight());
    }

private:
    TNiceComboBox *owner_;
};

// A name that is not found gives a null pixmap, which paintEvent skips, so the box still works
// without its button picture.
QPixmap Glyph(const char *Name)
{
    try {
        return WithOliveTransparent(TResBitmap::CreateFromResource(Name));
    } catch (const EResNotFound &) {
        return QPixmap();
    }
}

} // namespace

TNiceComboBox::TNiceComboBox(QWidget *AOwner) : QComboBox(AOwner)
{
    GlyphNormal = Glyph("BTN_NORMAL_BMP");
    GlyphFocused = Glyph("BTN_FOCUSED_BMP");
    setFocusPolicy(Qt::ClickFocus);
    setFrame(false);
    setItemDelegate(new NiceItemDelegate(this));
}

int TNiceComboBox::ItemHeight() const
{
    return QFontMetrics(font()).height() + 1;
}

int TNiceComboBox::EditHeight() const
{
    return QFontMetrics(font()).height() - 4;
}

void TNiceComboBox::showPopup()
{
    // Set before the base call, so a repaint while the list opens already shows the sunken look.
    dropped_ = true;
    update();
    QComboBox::showPopup();
}

void TNiceComboBox::hidePopup()
{
    QComboBox::hidePopup();
    dropped_ = false;
    update();
}

void TNiceComboBox::paintEvent(QPaintEvent *)
{
    // A new pixmap has undefined contents, so the fill must cover it before anything else is
    // drawn.
    QPixmap buffer(size());
    QPainter p(&buffer);
    QRect r = rect();
    const QColor face(192, 192, 192), light(255, 255, 255), shadow(128, 128, 128);
    p.fillRect(r, face);
    // Light on the top and left with shadow opposite looks raised; swapping the pens makes the box
    // look pressed.
    p.setPen(dropped_ ? shadow : light);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(dropped_ ? light : shadow);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    int strip = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QPoint off = dropped_ ? QPoint(3, 1) : QPoint(2, 0);
    // For a width of 100 and a strip of 16, the closed text starts at 2 and is 82 wide, ending
    // where the strip begins at 84. The max keeps a very narrow box from giving a negative width.
    QRect text(off.x(), off.y(), std::max(0, r.width() - strip - off.x()), r.height());
    p.setPen(palette().color(QPalette::ButtonText));
    p.setFont(font());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, currentText());
    const QPixmap &g = hasFocus() ? GlyphFocused : GlyphNormal;
    if (!g.isNull()) {
        // The - 2 cancels the closed text offset, so the glyph is centred in the strip when closed
        // and moves one pixel right and down when dropped.
        int x = r.width() - strip + (strip - g.width()) / 2 + off.x() - 2;
        int y = (r.height() - g.height()) / 2 + off.y();
        p.drawPixmap(x, y, g);
    }
    p.end();
    QPainter w(this);
    w.drawPixmap(0, 0, buffer);
}

TNiceComboBoxPanel::TNiceComboBoxPanel(QWidget *AOwner) : QWidget(AOwner)
{
    QFont f = font();
    f.setPixelSize(13);
    setFont(f);
    setAutoFillBackground(true);
    AlignTop();
    if (AOwner)
        AOwner->installEventFilter(this);
}

void TNiceComboBoxPanel::AlignTop()
{
    QWidget *p = parentWidget();
    setGeometry(0, 0, p ? p->width() : width(), 15);
}

bool TNiceComboBoxPanel::eventFilter(QObject *Watched, QEvent *E)
{
    if (Watched == parentWidget() && E->type() == QEvent::Resize)
        AlignTop();
    return QWidget::eventFilter(Watched, E);
}

void TNiceComboBoxPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QColor(128, 128, 128));
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
}

// An open list is a window of its own and would stay behind when the strip moves.
void TNiceComboBoxPanel::CloseDropDowns()
{
    for (TNiceComboBox *c : findChildren<TNiceComboBox *>(Qt::FindDirectChildrenOnly))
        if (c->DroppedDown())
            c->hidePopup();
}

void TNiceComboBoxPanel::moveEvent(QMoveEvent *E)
{
    CloseDropDowns();
    QWidget::moveEvent(E);
}

void TNiceComboBoxPanel::resizeEvent(QResizeEvent *E)
{
    CloseDropDowns();
    QWidget::resizeEvent(E);
}
