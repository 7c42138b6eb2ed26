/*
 * Helpers for the program's windows: they keep the main form, pump events during long work, build
 * menus and convert screen measures. A quit request seen by either event filter sets one shared
 * flag, which ends Delay early and is reported by ApplicationTerminating. The paint functions
 * discard user input while they pump, whereas Delay lets it through. Menu items are made without
 * an owner and pass to the menu that receives them.
 */
#include "engine/forms/formutil.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QMenu>
#include <QPaintDevice>
#include <QPainter>
#include <QPointer>
#include <QPrinterInfo>
#include <QTimer>
#include <QWidget>

namespace {

// Becomes null by itself when the widget is destroyed, so users of it test for null instead of
// keeping a stale pointer.
QPointer<QWidget> g_mainForm;
bool g_terminating = false;

bool IsUserInput(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

// Drops user input while installed, and notes a quit request.
class InputEater : public QObject {
public:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Quit)
            g_terminating = true;
        // Returning true stops delivery, so the input is lost, not postponed. Quit is noted but
        // still passes on.
        return IsUserInput(e->type());
    }
};

// Notes a quit request whenever it comes; installed once.
class QuitWatcher : public QObject {
public:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Quit)
            g_terminating = true;
        return false;
    }
};

void WatchQuit()
{
    // The watcher belongs to the application object and is deleted with it; the QPointer then
    // turns null and a later call can install a new one. Before an application exists the call
    // does nothing.
    static QPointer<QuitWatcher> watcher;
    if (!watcher && QCoreApplication::instance()) {
        watcher = new QuitWatcher;
        watcher->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(watcher);
    }
}

} // namespace

void SetMainFormWidget(QWidget *MainForm)
{
    g_mainForm = MainForm;
    WatchQuit();
}

QWidget *MainFormWidget()
{
    return g_mainForm.data();
}

void ShowChildForm(QWidget *Form)
{
    if (!Form)
        return;
    Form->show();
    if (Form->isMinimized())
        Form->showNormal();
    // The event is posted, not sent, so the main form handles it once control is back in the event
    // loop. Qt's queue takes ownership of it.
    if (QWidget *main = g_mainForm.data())
        QCoreApplication::postEvent(main, new QEvent(UM_UPDATECOMMANDS));
}

bool ApplicationTerminating()
{
    // Clearing the flag with SetApplicationTerminating does not hide a shutdown that Qt itself has
    // begun.
    return g_terminating || QCoreApplication::closingDown();
}

void SetApplicationTerminating(bool Value)
{
    g_terminating = Value;
}

bool ProcessPaintMessage()
{
    QCoreApplication *app = QCoreApplication::instance();
    QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance();
    if (!app || !d)
        return false;
    InputEater eater;
    app->installEventFilter(&eater);
    // Timers and other posted events run here as well as painting, so callers must expect their
    // handlers to be entered during the call.
    bool did = d->processEvents(QEventLoop::AllEvents);
    app->removeEventFilter(&eater);
    return did;
}

void ProcessPaintMessages()
{
    // The limit of 200 rounds guarantees an end even when handling events keeps producing new
    // ones.
    for (int i = 0; i < 200 && ProcessPaintMessage(); ++i) {
    }
}

void Delay(int16_t Milliseconds)
{
    WatchQuit();
    QElapsedTimer clock;
    clock.start();
    // Pending events are handled once even for a zero or negative delay.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (Milliseconds <= 0)
        return;
    QTimer wake; // ends the wait below at the deadline at the latest
    wake.setSingleShot(true);
    while (!ApplicationTerminating()) {
        qint64 left = Milliseconds - clock.elapsed();
        if (left <= 0)
            break;
        // Any event can end the wait early, so the remainder is computed anew each round: with
        // Delay(100) and an event after 30 ms, the timer restarts with 70. Without the timer, an
        // idle queue could block past the deadline.
        wake.start(static_cast<int>(left));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

QMenu *MakePopupMenu(QWidget *Owner, bool AutoPopup, const std::vector<QAction *> &Items)
{
    auto *menu = new QMenu(Owner);
    menu->setProperty("autoPopup", AutoPopup);
    for (QAction *a : Items) {
        // addAction alone does not transfer ownership; the new parent makes the menu delete its
        // items. Entries must not be null.
        a->setParent(menu);
        menu->addAction(a);
    }
    return menu;
}

QAction *MakeMenuItem(const QString &Caption, const QString &Hint, const QKeySequence &ShortCut,
                      std::function<void()> OnClick, int HelpContext)
{
    // Has no parent yet, so the caller owns it until MakePopupMenu or MakeSubMenu takes it over.
    auto *a = new QAction(Caption);
    a->setEnabled(true);
    a->setCheckable(false);
    a->setChecked(false);
    a->setStatusTip(Hint);
    a->setShortcut(ShortCut);
    a->setProperty("helpContext", HelpContext);
    // An empty function is not connected, since calling it would throw. The action is also the
    // connection's context, so the handler goes when the action does.
    if (OnClick)
        QObject::connect(a, &QAction::triggered, a, [f = std::move(OnClick)] { f(); });
    return a;
}

QMenu *MakeSubMenu(const QString &Caption, const QString &Hint, int HelpContext, const std::vector<QAction *> &Items)
{
    // Created without a parent; the caller must see to its lifetime.
    auto *menu = new QMenu(Caption);
    menu->menuAction()->setStatusTip(Hint);
    menu->menuAction()->setProperty("helpContext", HelpContext);
    for (QAction *a : Items) {
        a->setParent(menu);
        menu->addAction(a);
    }
    return menu;
}

bool PrinterInstalled()
{
    try {
        // Both conditions are needed: printers without a default one count as none installed.
        return !QPrinterInfo::availablePrinterNames().isEmpty() && !QPrinterInfo::defaultPrinter().isNull();
    } catch (...) {
        return false;
    }
}

int PixelsPerInchX(const QPaintDevice *Device)
{
    return Device ? Device->logicalDpiX() : 96;
}

int PixelsPerInchY(const QPaintDevice *Device)
{
    return Device ? Device->logicalDpiY() : 96;
}

int CanvasPixelsPerInch(const QPainter *Canvas)
{
    // A painter that is not active has no device and gets the same 96 as a null pointer.
    return Canvas && Canvas->device() ? Canvas->device()->logicalDpiX() : 96;
}

int16_t DialogUnitsToPixels(int16_t Units)
{
    int base = QFontMetrics(QApplication::font()).averageCharWidth();
    // A unit is a quarter of the average character width, rounded toward zero: 10 units at width 7
    // give 70 / 4 = 17. The product must fit 16 bits before the division, which at width 7 allows
    // up to 4681 units.
    return static_cast<int16_t>(static_cast<int16_t>(Units * base) / 4);
}
