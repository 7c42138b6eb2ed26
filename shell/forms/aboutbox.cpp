/*
 * Shows the About box, where one of two scrolling texts is visible at a time: the credits, started
 * by a button, and a second text, started by typing a word letter by letter with Alt held. Each
 * scroller runs on its own timer: a timeout advances ScrollPos and asks for a repaint, and
 * painting derives the place of the lines and pictures from ScrollPos. Restart measures the line
 * height that the stepping and painting need, so Start calls it before the timer runs. Stop only
 * clears a flag, which the next timeout notices.
 */
#include "shell/forms/aboutbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/sysinfo.h"
#include "ui/resources.h"

namespace {

// MenuChar compares its count with the literal 7, the number of letters here; a word of another
// length needs that literal changed too.
const char kSecretWord[] = "ZAPHOLM";

QPixmap Resource(const char *Name)
{
    try {
        // A picture that cannot be loaded becomes a null pixmap, so the About box still opens
        // without it.
        return TResBitmap::CreateFromResource(Name);
    } catch (...) {
        return QPixmap();
    }
}

// A small picture drawn in code for the scrollers' own pictures.
QPixmap Badge(const QString &Text, const QColor &Colour)
{
    QPixmap pm(120, 40);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(Colour);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(pm.rect().adjusted(1, 1, -2, -2), 8, 8);
    p.drawText(pm.rect(), Qt::AlignCenter, Text);
    return pm;
}

} // namespace

// ---- TScrolly -----------------------------------------------------------------------------------

TScrolly::TScrolly(QWidget *AParent) : QWidget(AParent)
{
    resize(200, 100);
    setAutoFillBackground(true);
    // Newer systems get the slower step; see the version word in the system information.
    DelayMs = 10;
    if (SystemInfo) {
        const uint16_t word = uint16_t(SystemInfo->WinMajor | (SystemInfo->WinMinor << 8));
        const uint16_t v395 = uint16_t(3 | (95 << 8));
        DelayMs = word >= v395 ? 10 : 3;
    }
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (!Running || !Step())
            timer_->stop();
    });
}

void TScrolly::SetScrollUnit(int16_t Value)
{
    if (Value >= 1 && Value <= 10)
        scrollUnit_ = Value;
}

int TScrolly::EndPosition() const
{
    // Ten lines of height 20, an end picture of 40 and a control of 160 give 11 * 20 + 40 + 160 =
    // 420.
    return (int(CreditText.size()) + 1) * LineHeight + PictureEnd.height() + height();
}

void TScrolly::Restart()
{
    ScrollPos = 0;
    LastLine = -1;
    // Measured at each restart, so a font set after construction counts from the next Start on.
    LineHeight = int16_t(fontMetrics().height() + 5);
    LineY = int16_t(height());
    update();
    // Shows the begin picture at once instead of when control returns to the event loop. Other
    // pending events run here too.
    QApplication::processEvents();
}

void TScrolly::Start()
{
    Restart();
    // A scroller that is already running keeps its timer and simply goes on from position 0.
    if (Running)
        return;
    ClipRect = QRect(0, height() - LineHeight, width(), LineHeight);
    Running = true;
    timer_->start(DelayMs);
}

void TScrolly::Stop() { Running = false; }

bool TScrolly::Step()
{
    if (!Running)
        return false;
    ScrollPos = int16_t(ScrollPos + scrollUnit_);
    if (ScrollPos > EndPosition()) {
        // Cleared before Restart, whose repaint then shows the begin picture alone; the false
        // result makes the timer stop itself.
        Running = false;
        Restart();
        return false;
    }
    const int line = LineHeight > 0 ? ScrollPos / LineHeight - 2 : -1;
    if (line >= 0 && line < CreditText.size()) {
        if (line > LastLine) {
            LastLine = int16_t(line);
            LineY = int16_t(height());
        } else {
            LineY = int16_t(LineY - scrollUnit_);
        }
    }
    update();
    return true;
}

void TScrolly::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const int h = height(), w = width();
    if (!PictureBegin.isNull())
        p.drawPixmap((w - PictureBegin.width()) / 2, (h - PictureBegin.height()) / 2 - ScrollPos, PictureBegin);
    // At rest only the begin picture is visible; the text appears once a step has been made.
    if (!Running && ScrollPos == 0)
        return;
    // Every line begun so far, where the scrolling has carried it.
    p.setPen(palette().windowText().color());
    for (int i = 0; i < CreditText.size(); ++i) {
        const int top = h + (i + 2) * LineHeight - ScrollPos;
        if (top >= h || top + LineHeight < 0)
            continue;
        const int x = CenterText ? (w - fontMetrics().horizontalAdvance(CreditText[i])) / 2 : 2;
        p.drawText(x, top + fontMetrics().ascent(), CreditText[i]);
    }
    if (!PictureEnd.isNull())
        p.drawPixmap((w - PictureEnd.width()) / 2, h + (int(CreditText.size()) + 2) * LineHeight - ScrollPos, PictureEnd);
}

// ---- About box ----------------------------------------------------------------------------------

TInfoAboutBox::TInfoAboutBox(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("InfoAboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setProperty("helpContext", 2201);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    LogoLeft = Resource("BMP_LOGOLEFT");
    LogoTop = Resource("BMP_LOGOTOP");
    LogoRight = Resource("BMP_LOGORIGHT");

    imgTop = new QLabel(this);
    // The minimum lets a large logo shrink to 400 but keeps a small one at its own size.
    imgTop->setPixmap(LogoTop.scaledToWidth(std::min(LogoTop.width(), 400)));
    imgLeft = new QLabel(this);
    imgLeft->setPixmap(LogoLeft.scaledToHeight(std::min(LogoLeft.height(), 160)));

    Credits = new TScrolly(this);
    Credits->setObjectName(QStringLiteral("Credits"));
    Credits->PictureBegin = LogoRight.scaledToHeight(std::min(LogoRight.height(), 140));
    Credits->PictureEnd = Badge(QStringLiteral("Tarvek Duvizire"), QColor(0, 0, 128));
    Credits->CreditText = {QStringLiteral("Tarvek Duvizire"), QString(), QStringLiteral("A CASE tool for"),
                           QStringLiteral("fact-oriented information modelling"), QStringLiteral("by the Tarvek method"),
                           QString(), QStringLiteral("Design and programming"), QStringLiteral("The Tarvek Duvizire team"),
                           QString(), QStringLiteral("Thanks to everyone who tested it")};
    Secret = new TScrolly(this);
    Secret->setObjectName(QStringLiteral("Secret"));
    Secret->PictureBegin = Badge(QStringLiteral("Behind the scenes"), QColor(128, 0, 0));
    Secret->CreditText = {QStringLiteral("Written late at night"), QStringLiteral("with a lot of coffee"), QString(),
                          QStringLiteral("and a diagram on every wall")};
    Secret->hide();
    for (TScrolly *s : {Credits, Secret}) {
        s->setMinimumSize(220, 160);
        s->setPalette(pal);
    }

    btnCredits = new QPushButton(QStringLiteral("Credits"), this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setDefault(true);
    connect(btnCredits, &QPushButton::clicked, this, [this] { CreditsClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto *grid = new QGridLayout(this);
    grid->addWidget(imgTop, 0, 0, 1, 2);
    grid->addWidget(imgLeft, 1, 0);
    grid->addWidget(Credits, 1, 1);
    // Both scrollers share one grid cell, so whoever shows one must hide the other.
    grid->addWidget(Secret, 1, 1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btnCredits);
    row->addWidget(btnClose);
    grid->addLayout(row, 2, 0, 1, 2);
    setSizeGripEnabled(false);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TInfoAboutBox::~TInfoAboutBox() = default;

void TInfoAboutBox::CreditsClick()
{
    Secret->Stop();
    Secret->hide();
    Credits->show();
    Credits->Restart();
    if (FirstCredits) {
        FirstCredits = false;
        repaint();
    }
    Credits->Start();
}

void TInfoAboutBox::MenuChar(QChar Letter)
{
    const char c = char(Letter.toUpper().toLatin1());
    // KeyIndex is the 1-based number of the letter expected next. A wrong letter starts the word
    // over and is not itself tried as a first letter: after Z, a second Z sets the index back to 1
    // and the word must begin again.
    if (c != kSecretWord[KeyIndex - 1]) {
        KeyIndex = 1;
        return;
    }
    if (++KeyIndex <= 7)
        return;
    KeyIndex = 1;
    Credits->Stop();
    Credits->hide();
    Secret->show();
    Secret->Restart();
    if (FirstSecret) {
        FirstSecret = false;
        repaint();
        ++Waits;
        // Without a replacement, the wait handles events in slices of at most 20 ms, so the window
        // keeps painting for the half second.
        if (Wait) {
            Wait(500);
        } else {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 500)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    Secret->Start();
}

void TInfoAboutBox::keyPressEvent(QKeyEvent *E)
{
    // Letters with Alt are consumed here; other keys, such as Escape, keep their usual dialog
    // meaning.
    if ((E->modifiers() & Qt::AltModifier) && E->key() >= Qt::Key_A && E->key() <= Qt::Key_Z) {
        MenuChar(QChar('A' + (E->key() - Qt::Key_A)));
        E->accept();
        return;
    }
    QDialog::keyPressEvent(E);
}

void TInfoAboutBox::done(int R)
{
    // The Close button and Escape end up here through reject, so neither scroller goes on running
    // in a closed box.
    Credits->Stop();
    Secret->Stop();
    QDialog::done(R);
}
