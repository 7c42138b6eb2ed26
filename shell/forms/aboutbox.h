#pragma once
// The About box and its scrolling credits control.
#include <QDialog>
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

// Lines scrolling up through the control, a picture before them and one after. Runs on a timer:
// every step scrolls ScrollUnit pixels, until the end picture has passed.
class TScrolly : public QWidget {
    Q_OBJECT
public:
    explicit TScrolly(QWidget *AParent = nullptr);

    bool CenterText = true;
    QStringList CreditText;
    QPixmap PictureBegin, PictureEnd;

    int16_t ScrollUnit() const { return scrollUnit_; }
    // Accepts 1 to 10 only.
    void SetScrollUnit(int16_t Value);

    int16_t ScrollPos = 0;
    int16_t LineY = 0;
    int16_t LineHeight = 0;
    int16_t LastLine = -1;
    QRect ClipRect;
    bool Running = false;
    int16_t DelayMs = 10; // milliseconds between steps

    // Restart, then (unless running) scroll until the text has passed.
    void Start();
    // The scrolling ends at its next step.
    void Stop();
    // Back to the start: ScrollPos 0, no line begun, the begin picture shown.
    void Restart();
    // One scroll step; false once the text has passed (then Restart).
    bool Step();
    // The scroll position past which the text has passed.
    int EndPosition() const;

protected:
    void paintEvent(QPaintEvent *E) override;

private:
    int16_t scrollUnit_ = 1;
    QTimer *timer_ = nullptr;
};

class TInfoAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TInfoAboutBox(QWidget *AOwner = nullptr);
    ~TInfoAboutBox() override;

    QPixmap LogoLeft, LogoTop, LogoRight;
    QLabel *imgLeft = nullptr, *imgTop = nullptr;
    TScrolly *Credits = nullptr, *Secret = nullptr;
    QPushButton *btnCredits = nullptr, *btnClose = nullptr;
    int16_t KeyIndex = 1;
    bool FirstCredits = true, FirstSecret = true;

    void CreditsClick();
    // A letter typed with Alt held: the hidden word shows the second scroller.
    void MenuChar(QChar Letter);
    // The first showing of the second scroller waits this long (ms); tests may replace the wait.
    std::function<void(int Ms)> Wait;
    int Waits = 0;

    void done(int R) override;

protected:
    void keyPressEvent(QKeyEvent *E) override;
};
