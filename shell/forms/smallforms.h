#pragma once
// The splash window shown while the main window is created, and the welcome dialog offered at start.
#include <QDialog>
#include <QPixmap>
#include <cstdint>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

// Splash: a borderless stay-on-top window, 436 x 326, centred on the screen, showing three logos.
class TFormAgreement : public QDialog {
    Q_OBJECT
public:
    explicit TFormAgreement(QWidget *AOwner = nullptr);
    // Clears SplashForm when it is this window.
    ~TFormAgreement() override;

    QPixmap LogoLeft, LogoTop, LogoRight;
};

// The splash window while it exists; nullptr otherwise.
extern TFormAgreement *SplashForm;

// Draws and registers the logo bitmaps "BMP_LOGOLEFT", "BMP_LOGOTOP" and "BMP_LOGORIGHT".
void RegisterShellBitmaps();

class TFWelcomeScreen : public QDialog {
    Q_OBJECT
public:
    // With a LastProject the last-project button is enabled and the label shows it in lower case.
    TFWelcomeScreen(QWidget *AOwner, const std::string &LastProject);

    // 0 none, 1 new project, 2 open a project, 3 open the last project.
    uint8_t Choice = 0;
    bool ShowAtStartup() const;
    void SetShowAtStartup(bool Value);

    QPushButton *btnNewPrj = nullptr;
    QPushButton *btnOpenPrj = nullptr;
    QPushButton *btnLastPrj = nullptr;
    QLabel *lblFileName = nullptr;
    QCheckBox *cbShowWelcome = nullptr;

    // Sets Choice and closes with OK.
    void Choose(uint8_t AChoice);

protected:
    void keyPressEvent(QKeyEvent *E) override;
    bool eventFilter(QObject *Watched, QEvent *E) override;
};
