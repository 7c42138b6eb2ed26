#include "ui/hgauge.h"

#include <QPainter>

THGauge::THGauge(QWidget *AOwner) : QWidget(AOwner)
{
    resize(100, 12);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
}

void THGauge::SetMinValue(int32_t Value)
{
    if (Value != minValue_) {
        minValue_ = Value;
        update();
    }
}

void THGauge::SetMaxValue(int32_t Value)
{
    if (Value != maxValue_) {
        maxValue_ = Value;
        update();
    }
}

void THGauge::SetProgress(int32_t Value)
{
    if (Value < minValue_ || Value > maxValue_)
        return;
    if (Value != progress_) {
        progress_ = Value;
        update();
    }
}

void THGauge::SetShowText(bool Value)
{
    if (Value != showText_) {
        showText_ = Value;
        update();
    }
}

void THGauge::SetForeColor(const QColor &Value)
{
    if (Value != foreColor_) {
        foreColor_ = Value;
        update();
    }
}

void THGauge::SetBackColor(const QColor &Value)
{
    if (Value != backColor_) {
        backColor_ = Value;
        update();
    }
}

int THGauge::PercentDone() const
{
    // 64 bits: byte counts of the installers easily pass 2^31 / 100.
    int64_t range = static_cast<int64_t>(maxValue_) - minValue_;
    if (range == 0)
        return 0;
    return static_cast<int>((static_cast<int64_t>(progress_) - minValue_) * 100 / range);
}

int THGauge::FilledWidth(int ClientWidth) const
{
    int w = static_cast<int>(static_cast<int64_t>(ClientWidth) * PercentDone() / 100);
    return w > ClientWidth ? ClientWidth : (w < 0 ? 0 : w);
}

void THGauge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    int w = width(), h = height();
    int filled = FilledWidth(w);
    p.fillRect(QRect(filled, 0, w - filled, h), backColor_);
    p.fillRect(QRect(0, 0, filled, h), foreColor_);
    if (showText_ && filled > 0) {
        QString text = QString::asprintf("%d%%", PercentDone()).left(4);
        p.setClipRect(QRect(0, 0, filled, h));
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        p.drawText(QRect(0, 0, filled, h), Qt::AlignCenter, text);
    }
}
