/*
 * Draws a thin black bar beside a panel and turns a left-button drag into a new size for that
 * panel. A press arms the drag, each move only shifts a rubber-band line in the parent, and the
 * release resizes the panel and puts the bar back against its new edge. Moves and release both
 * send the mouse point through ClipPosition, so the line and the final size obey the same limits.
 * The value 32767 in both coordinates stands for "no line".
 */
#include "ui/sizepnl.h"

#include <QMouseEvent>
#include <QRubberBand>

TResizePanel::TResizePanel(QWidget *AOwner) : QFrame(AOwner)
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setCursor(Qt::SplitHCursor);
    resize(2, height());
}

void TResizePanel::SetResizePanel(QWidget *Panel)
{
    // A bar attached to itself would compute its place from its own geometry and shift on every
    // call.
    if (Panel == this)
        return;
    resizePanel_ = Panel;
    ApplyOrientation();
}

void TResizePanel::SetOrientation(TPanelOrientation Value)
{
    if (Value == orientation_)
        return;
    orientation_ = Value;
    ApplyOrientation();
}

void TResizePanel::ApplyOrientation()
{
    QWidget *panel = resizePanel_;
    if (orientation_ == poHorizontal) {
        setCursor(Qt::SplitVCursor);
        // The bar lies one pixel past the panel's edge: a panel at 0, 0 of 200 by 400 puts a
        // vertical bar at 201, 0 with a width of 2.
        if (panel)
            setGeometry(panel->x(), panel->y() + panel->height() + 1, panel->width(), 2);
    } else {
        setCursor(Qt::SplitHCursor);
        if (panel)
            setGeometry(panel->x() + panel->width() + 1, panel->y(), 2, panel->height());
    }
}

void TResizePanel::ClipPosition(int &X, int &Y) const
{
    X += x();
    Y += y();
    if (X < ClipLeft)
        X = ClipLeft;
    if (Y < ClipTop)
        Y = ClipTop;
    QWidget *parent = parentWidget();
    QRect client = parent ? parent->rect() : QRect();
    int maxX = ClipWidth != 0 ? ClipLeft + ClipWidth : client.x() + client.width();
    int maxY = ClipHeight != 0 ? ClipTop + ClipHeight : client.y() + client.height();
    // The upper limits come last, so they win over the lower ones in a conflict. With ClipLeft 130
    // and ClipWidth 100, X ends within 130 .. 230.
    if (X > maxX)
        X = maxX;
    if (Y > maxY)
        Y = maxY;
}

void TResizePanel::DrawDragLine(int X, int Y)
{
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    if (X == 32767 && Y == 32767) {
        if (line_)
            line_->hide();
        return;
    }
    if (!line_)
        line_ = new QRubberBand(QRubberBand::Line, parent);
    ClipPosition(X, Y);
    if (orientation_ == poHorizontal)
        line_->setGeometry(x(), Y, width(), height());
    else
        line_->setGeometry(X, y(), width(), height());
    line_->show();
    line_->raise();
}

// During a release buttons() no longer holds the released button, so the mask accepts the left
// button both held and just let go.
static bool OnlyLeftButton(QMouseEvent *E)
{
    return E->modifiers() == Qt::NoModifier && (E->buttons() & ~Qt::LeftButton) == Qt::NoButton;
}

void TResizePanel::mousePressEvent(QMouseEvent *E)
{
    if (E->button() == Qt::LeftButton && OnlyLeftButton(E)) {
        LastX = LastY = 32767;
        Dragging = true;
        E->accept();
        return;
    }
    QFrame::mousePressEvent(E);
}

void TResizePanel::mouseMoveEvent(QMouseEvent *E)
{
    if (Dragging && OnlyLeftButton(E)) {
        QPoint p = E->position().toPoint();
        LastX = p.x();
        LastY = p.y();
        DrawDragLine(LastX, LastY);
        return;
    }
    QFrame::mouseMoveEvent(E);
}

void TResizePanel::mouseReleaseEvent(QMouseEvent *E)
{
    if (Dragging && E->button() == Qt::LeftButton && OnlyLeftButton(E)) {
        DrawDragLine(32767, 32767);
        Dragging = false;
        // The QPointer is null once the panel has been destroyed; the drag then ends without a
        // resize.
        if (QWidget *panel = resizePanel_) {
            QPoint p = E->position().toPoint();
            int X = p.x(), Y = p.y();
            ClipPosition(X, Y);
            if (orientation_ == poHorizontal)
                panel->resize(panel->width(), Y);
            else
                panel->resize(X, panel->height());
            ApplyOrientation();
        }
        return;
    }
    QFrame::mouseReleaseEvent(E);
}
