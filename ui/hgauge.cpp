/*
 * Draws a progress bar in whole percent steps. The setters store a value and ask for a repaint
 * only if it changed; painting then derives the percentage from progress and range, and the filled
 * width from the percentage.
 */
#include "ui/hgauge.h"

#include <QPainter>

namespace {

// Stores Value and repaints the gauge when it differs from the present one.
template <class T>
void Change(QWidget *Gauge, T &Field, const T &Value)
{
    if (Value != Field) {
        Field = Value;
        Gauge->update();
    }
}

} // namespace

THGauge::THGauge(QWidget *AOwner) : QWidget(AOwner)
{
    resize(100, 12);
    // Qt does not clear the background with this attribute, so paintEvent has to cover the whole
    // widget, which its two fills do.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
}

void THGauge::SetMinValue(int32_t Value)
{
    Change(this, minValue_, Value);
}

void THGauge::SetMaxValue(int32_t Value)
{
    Change(this, maxValue_, Value);
}

void THGauge::SetProgress(int32_t Value)
{
    // Ignored, not clamped, so a new range has to be set before a progress value that lies outside
    // the old one.
    if (Value < minValue_ || Value > maxValue_)
        return;
    Change(this, progress_, Value);
}

void THGauge::SetShowText(bool Value)
{
    Change(this, showText_, Value);
}

void THGauge::SetForeColor(const QColor &Value)
{
    Change(this, foreColor_, Value);
}

void THGauge::SetBackColor(const QColor &Value)
{
    Change(this, backColor_, Value);
}

int THGauge::PercentDone() const
{
    // 64 bits: byte counts of the installers easily pass 2^31 / 100.
    int64_t range = static_cast<int64_t>(maxValue_) - minValue_;
    if (range == 0)
        return 0;
    // With a range of 0 to 300, progress 200 gives 20000 / 300 = 66.
    return static_cast<int>((static_cast<int64_t>(progress_) - minValue_) * 100 / range);
}

int THGauge::FilledWidth(int ClientWidth) const
{
    int w = static_cast<int>(static_cast<int64_t>(ClientWidth) * PercentDone() / 100);
    // The limits matter because changing the range leaves progress alone: lowering the maximum to
    // 50 at progress 80 gives 160 percent.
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
