#pragma once
// Horizontal progress bar with a centred percentage.
#include <QColor>
#include <QWidget>
#include <cstdint>

class THGauge : public QWidget {
    Q_OBJECT
public:
    explicit THGauge(QWidget *AOwner = nullptr);

    int32_t MinValue() const { return minValue_; }
    int32_t MaxValue() const { return maxValue_; }
    int32_t Progress() const { return progress_; }
    bool ShowText() const { return showText_; }
    QColor ForeColor() const { return foreColor_; }
    QColor BackColor() const { return backColor_; }

    void SetMinValue(int32_t Value);
    void SetMaxValue(int32_t Value);
    // A value below MinValue or above MaxValue is ignored.
    void SetProgress(int32_t Value);
    void SetShowText(bool Value);
    void SetForeColor(const QColor &Value);
    void SetBackColor(const QColor &Value);

    // (Progress - MinValue) * 100 / (MaxValue - MinValue), truncated; 0 for an empty range.
    int PercentDone() const;
    // The width of the filled part for a client width.
    int FilledWidth(int ClientWidth) const;

protected:
    void paintEvent(QPaintEvent *E) override;

private:
    int32_t minValue_ = 0;
    int32_t maxValue_ = 100;
    int32_t progress_ = 0;
    bool showText_ = true;
    QColor foreColor_{0, 0, 128};
    QColor backColor_{255, 255, 255};
};
