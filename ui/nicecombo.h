#pragma once
// A flat, self-painted drop-down list and the top strip that hosts such lists.
#include <QComboBox>
#include <QPixmap>
#include <QWidget>

class TNiceComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TNiceComboBox(QWidget *AOwner = nullptr);
    QPixmap GlyphNormal;  // "BTN_NORMAL_BMP"
    QPixmap GlyphFocused; // "BTN_FOCUSED_BMP"
    bool DroppedDown() const { return dropped_; }
    // Heights: each list item the absolute font height + 1, the edit field the font height - 4.
    int ItemHeight() const;
    int EditHeight() const;

    void showPopup() override;
    void hidePopup() override;

protected:
    void paintEvent(QPaintEvent *E) override;

private:
    bool dropped_ = false;
};

class TNiceComboBoxPanel : public QWidget {
    Q_OBJECT
public:
    explicit TNiceComboBoxPanel(QWidget *AOwner = nullptr);
    // Keeps the strip along the top of its parent.
    void AlignTop();

protected:
    void paintEvent(QPaintEvent *E) override;
    void moveEvent(QMoveEvent *E) override;
    void resizeEvent(QResizeEvent *E) override;
    bool eventFilter(QObject *Watched, QEvent *E) override;

private:
    void CloseDropDowns();
};
