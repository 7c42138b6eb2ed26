/*
 * Paints the logos in code, shows them on the splash window and asks the user how to begin. The
 * logos travel through the bitmap resources: RegisterShellBitmaps stores the drawing functions
 * under names, and TFormAgreement fetches the pictures by those names. In the welcome dialog the
 * buttons, the letter keys and a click on the file name all end in Choose, so the caller reads the
 * outcome from Choice once the dialog has closed.
 */
#include "shell/forms/smallforms.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/resources.h"
#include "ui/uitext.h"

TFormAgreement *SplashForm = nullptr;

namespace {

// Kind 0 is the left logo, 1 the top and 2 the right. The sizes tile the splash window exactly:
// 218 + 218 = 436 across and 120 + 206 = 326 down, so a change here has to be matched in the
// geometry set by TFormAgreement.
QImage Logo(int Kind)
{
    QSize size = Kind == 1 ? QSize(436, 120) : QSize(218, 206);
    QImage img(size, QImage::Format_RGB32);
    img.fill(Kind == 1 ? QColor(0, 0, 128) : QColor(192, 192, 192));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (Kind == 1) {
        QFont f = p.font();
        f.setPixelSize(34);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("Tarvek Duvizire"));
    } else {
        // Object type circles joined by a fact type box.
        p.setPen(QPen(QColor(0, 0, 128), 3));
        p.setBrush(Qt::white);
        // The left and right logos roughly mirror each other. For Kind 0 the circle starts at 30
        // and the line runs from its lowest point (64, 108) to the middle of the box top (150,
        // 120); for Kind 2 the line runs from (154, 108) to (60, 120).
        int x = Kind == 0 ? 30 : 120;
        p.drawEllipse(QRect(x, 40, 68, 68));
        p.drawRect(QRect(Kind == 0 ? 110 : 20, 120, 80, 30));
        p.drawLine(x + 34, 108, Kind == 0 ? 150 : 60, 120);
    }
    // Painting ends before the image is returned, as p would otherwise still be active on it.
    p.end();
    return img;
}

} // namespace

void RegisterShellBitmaps()
{
    RegisterBitmapResource("BMP_LOGOLEFT", [] { return Logo(0); });
    RegisterBitmapResource("BMP_LOGOTOP", [] { return Logo(1); });
    RegisterBitmapResource("BMP_LOGORIGHT", [] { return Logo(2); });
}

TFormAgreement::TFormAgreement(QWidget *AOwner)
    : QDialog(AOwner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormAgreement"));
    setFixedSize(436, 326);
    // The top logo stands for all three: when it is registered, the other two are taken to be
    // there as well.
    if (!BitmapResourceExists("BMP_LOGOTOP"))
        RegisterShellBitmaps();
    LogoLeft = TResBitmap::CreateFromResource("BMP_LOGOLEFT");
    LogoTop = TResBitmap::CreateFromResource("BMP_LOGOTOP");
    LogoRight = TResBitmap::CreateFromResource("BMP_LOGORIGHT");
    auto *top = new QLabel(this);
    top->setPixmap(LogoTop);
    top->setGeometry(0, 0, 436, 120);
    auto *left = new QLabel(this);
    left->setPixmap(LogoLeft);
    left->setGeometry(0, 120, 218, 206);
    auto *right = new QLabel(this);
    right->setPixmap(LogoRight);
    right->setGeometry(218, 120, 218, 206);
    // On a 1920 x 1080 screen at the origin the centres are (959, 539) and (217, 162), which puts
    // the window at (742, 377). Without a primary screen the position is left alone.
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

TFormAgreement::~TFormAgreement()
{
    // The pointer may already name another splash window, which must stay reachable.
    if (SplashForm == this)
        SplashForm = nullptr;
}

TFWelcomeScreen::TFWelcomeScreen(QWidget *AOwner, const std::string &LastProject) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("FWelcomeScreen"));
    setWindowTitle(QStringLiteral("Welcome to the Tarvek Duvizire"));
    setProperty("helpContext", 2251);
    auto *grid = new QGridLayout(this);
    btnNewPrj = new QPushButton(QStringLiteral("&New"), this);
    btnOpenPrj = new QPushButton(QStringLiteral("&Open"), this);
    btnLastPrj = new QPushButton(QStringLiteral("&Last"), this);
    // Enter therefore starts a new project unless the focus has moved to another button.
    btnNewPrj->setDefault(true);
    btnLastPrj->setEnabled(false);
    grid->addWidget(btnNewPrj, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Start a new Tarvek Duvizire project."), this), 0, 1);
    grid->addWidget(btnOpenPrj, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Open an existing Tarvek Duvizire project."), this), 1, 1);
    grid->addWidget(btnLastPrj, 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("Open the most recently used Tarvek Duvizire project:"), this), 2, 1);
    lblFileName = new QLabel(this);
    // A QLabel has no clicked signal, so eventFilter watches for the mouse release on it.
    lblFileName->installEventFilter(this);
    grid->addWidget(lblFileName, 3, 1);
    cbShowWelcome = new QCheckBox(QStringLiteral("&Show this Welcome Screen at startup"), this);
    cbShowWelcome->setChecked(true);
    grid->addWidget(cbShowWelcome, 4, 0, 1, 2);
    connect(btnNewPrj, &QPushButton::clicked, this, [this] { Choose(1); });
    connect(btnOpenPrj, &QPushButton::clicked, this, [this] { Choose(2); });
    connect(btnLastPrj, &QPushButton::clicked, this, [this] { Choose(3); });
    if (!LastProject.empty()) {
        btnLastPrj->setEnabled(true);
        // Lower case is for display only; the dialog does not keep the path, so the caller has to
        // remember it for choice 3.
        lblFileName->setText(ToQ(LastProject).toLower());
    }
    // The value stays 0 when the dialog is closed without a choice, for example with Escape.
    Choice = 0;
}

bool TFWelcomeScreen::ShowAtStartup() const
{
    return cbShowWelcome->isChecked();
}

void TFWelcomeScreen::SetShowAtStartup(bool Value)
{
    cbShowWelcome->setChecked(Value);
}

void TFWelcomeScreen::Choose(uint8_t AChoice)
{
    Choice = AChoice;
    accept();
}

void TFWelcomeScreen::keyPressEvent(QKeyEvent *E)
{
    // The keypad flag is dropped so that it does not affect the comparison. A plain N, Alt+N and
    // Shift+N all choose 1, while Ctrl+N or Alt+Shift+N goes on to QDialog.
    Qt::KeyboardModifiers mods = E->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier || mods == Qt::AltModifier || mods == Qt::ShiftModifier) {
        switch (E->key()) {
        case Qt::Key_N:
            Choose(1);
            return;
        case Qt::Key_O:
            Choose(2);
            return;
        case Qt::Key_L:
            Choose(3); // also while the last-project button is disabled
            return;
        default:
            break;
        }
    }
    // QDialog handles Escape and Enter here, so keys that are not used above must be passed on.
    QDialog::keyPressEvent(E);
}

bool TFWelcomeScreen::eventFilter(QObject *Watched, QEvent *E)
{
    if (Watched == lblFileName && E->type() == QEvent::MouseButtonRelease) {
        Choose(2);
        // Returning true ends the event here, so the label itself does not see the release.
        return true;
    }
    return QDialog::eventFilter(Watched, E);
}
