/*
 * Draws a diagonal line across a child widget that lets mouse events through, with SetArrow
 * choosing both the bounds and the direction.
 */
#include "ui/arrowbox.h"

#include <QPainter>
#include <cstdlib>

TArrowBox::TArrowBox(QWidget *AOwner) : QWidget(AOwner)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TArrowBox::SetArrow(int X1, int Y1, int X2, int Y2)
{
    LeftToRight = X1 < X2;
    // Both end columns belong to the box: X from 10 to 30 gives a width of 21.
    setGeometry(std::min(X1, X2), Y1, std::abs(X1 - X2) + 1, Y2 - Y1);
    update();
}

void TArrowBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    if (LeftToRight)
        p.drawLine(0, 0, width(), height() + 1);
    else
        p.drawLine(width() - 1, 0, 0, height() + 1);
}
