/*
 * Paints the installer's backdrop and lays the logo and picture labels over it. The painting fills
 * the white strips and the gradient band line by line, and the child labels get new positions on
 * each resize. The three pictures share one corner, so an index picks the single one that shows
 * and moves on with each call.
 */
#include "installer/forms/background.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <cmath>

namespace {

QLabel *Picture(QWidget *Parent, int W, int H, QColor C, const char *Text)
{
    auto *l = new QLabel(Text, Parent);
    l->setFixedSize(W, H);
    l->setAlignment(Qt::AlignCenter);
    // A label paints no background of its own, so without this the palette's Window colour would
    // not appear.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, C);
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    return l;
}

} // namespace

TFormBackground::TFormBackground(QWidget *Parent) : QWidget(Parent, Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    ImageLogo = Picture(this, 116, 153, QColor(88, 88, 227), "Tarvek");
    ImageLogoTarvek = Picture(this, 120, 34, QColor(0, 0, 128), "Tarvek");
    ImageLogoRirareze = Picture(this, 133, 34, QColor(0, 0, 128), "Duvizire");
    ImageFactsht = Picture(this, 200, 140, QColor(0, 0, 170), "Modelleren");
    ImageFactSht2 = Picture(this, 200, 140, QColor(0, 0, 170), "Genereren");
    ImageFactSht3 = Picture(this, 200, 140, QColor(0, 0, 170), "Interpreteren");
    ImageFactsht->hide();
    ImageFactSht3->hide();
}

// The divisor is the whole height, not the band's length, so the end colour is not reached: for Y
// 479 of 480, 436 steps of -167/480 take red from 255 to about 103.3, giving 103.
QColor TFormBackground::GradientColor(int Y, int ScreenHeight)
{
    if (Y < 43 || ScreenHeight <= 0)
        return Qt::white;
    auto channel = [&](int End) {
        double step = double(End - 255) / ScreenHeight;
        double v = 255;
        for (int y = 43; y < Y; ++y)
            v += step;
        return int(std::lround(v));
    };
    return QColor(channel(88), channel(88), channel(227));
}

void TFormBackground::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int h = height();
    p.fillRect(0, 0, 35, h, Qt::white);
    p.fillRect(167, 0, width() - 167, h, Qt::white);
    p.fillRect(35, 0, 132, 43, Qt::white);
    double r = 255, g = 255, b = 255;
    const double sr = (88 - 255.0) / h, sg = (88 - 255.0) / h, sb = (227 - 255.0) / h;
    // Adds the step once per line as GradientColor does, so both round to the same colours.
    for (int y = 43; y < h; ++y) {
        p.fillRect(35, y, 132, 1, QColor(int(std::lround(r)), int(std::lround(g)), int(std::lround(b))));
        r += sr, g += sg, b += sb;
    }
}

void TFormBackground::resizeEvent(QResizeEvent *)
{
    const int w = width(), h = height();
    ImageLogo->move(43, h - ImageLogo->height() - 7);
    ImageLogoTarvek->move(43, 8);
    ImageLogoRirareze->move(175, 8);
    for (QLabel *l : {ImageFactsht, ImageFactSht2, ImageFactSht3})
        l->move(w - l->width() - 10, h - l->height() - 10);
}

void TFormBackground::NextPicture()
{
    // index_ is the picture to show now and then advances, running 1, 2, 3 and back to 1.
    QLabel *shown = index_ == 1 ? ImageFactSht2 : index_ == 2 ? ImageFactsht : ImageFactSht3;
    for (QLabel *l : {ImageFactsht, ImageFactSht2, ImageFactSht3})
        l->setVisible(l == shown);
    index_ = index_ == 3 ? 1 : index_ + 1;
    QApplication::processEvents();
}

void TFormBackground::ResetPictures()
{
    // Shows ImageFactSht2 and leaves index_ at 2.
    index_ = 1;
    NextPicture();
}
