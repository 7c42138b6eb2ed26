/*
 * Runs the program from start to end: global modules, services for dialogs and window placements,
 * splash window, main window, message loop, and then the shutdown in reverse. Exceptions from
 * event handlers are caught in notify, and those from the start-up steps in RunMainSequence, which
 * turns them into exit code 1. A start that hands over to a running instance skips the message
 * loop but goes through the same shutdown.
 */
#include "shell/forms/application.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "diagram/forms/configdialog.h"
#include "engine/forms/formutil.h"
#include "engine/sysinfo.h"
#include "platform/exceptions.h"
#include "shell/forms/mainform.h"
#include "shell/forms/qtdialogs.h"
#include "shell/forms/singleinstance.h"
#include "shell/forms/smallforms.h"
#include "shell/forms/startup.h"
#include "shell/settings/config.h"
#include "ui/helpwindow.h"
#include "ui/placement.h"
#include "ui/uiservices.h"

TOrvandeApplication::TOrvandeApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TOrvandeApplication::notify(QObject *Receiver, QEvent *Event)
{
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception &e) {
        // Before the main form exists, and after it is gone, the general form handlers take the
        // exception instead.
        if (MainForm)
            MainForm->ApplicationHandleException(e);
        else
            HandleFormException(e);
    } catch (...) {
        if (MainForm)
            MainForm->ApplicationHandleException(Exception("Unknown error."));
        else
            HandleUnknownFormException();
    }
    return false;
}

TRunOptions DefaultRunOptions()
{
    TRunOptions o;
    o.ExitWhen = QString::fromLocal8Bit(qgetenv("ORVANDE_EXIT_WHEN"));
    return o;
}

namespace {

// Frees every window but the main window: their placements reach the configuration first.
void FreeOtherWindows(TMainForm *Main)
{
    // Freeing one window may free others in the list; the guarded pointers then turn null, and
    // deleting null does nothing. Windows with a parent are left to that parent.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != Main && !w->parentWidget())
            windows.append(w);
    for (const QPointer<QWidget> &w : windows)
        delete w.data(); // a window freed with an earlier one is skipped
}

} // namespace

int RunMainSequence(const TRunOptions &Options)
{
    SetApplicationTerminating(false);
    InitModules();
    if (SystemInfo)
        if (QScreen *s = QGuiApplication::primaryScreen())
            SystemInfo->SetScreenSize(static_cast<int16_t>(s->size().width()), static_cast<int16_t>(s->size().height()));
    // This object and the placement store live on this stack frame, so the shutdown must take both
    // registrations back before the function returns.
    TQtUserDialogs dialogs;
    SetUserDialogs(&dialogs);
    TConfigPlacementStore<TConfig, TWindowRect> placements(AppConfig);
    SetPlacementStore(&placements);

    TraceStartup("Main: button look");
    SplashForm = nullptr;
    QCoreApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
    qApp->setProperty("helpFile", QString::fromLatin1(ApplicationHelpFile));
    InstallHelpKeyFilter();
    DiagramHelpHook = ShowHelpContext;

    int rc = 0;
    TMainForm *main = nullptr;
    TSingleInstance instance(Options.InstanceFolder);
    bool handedOver = false;
    bool loopRunning = false;
    bool activated = false;
    try {
        TraceStartup("Main: splash");
        SplashForm = new TFormAgreement();
        // Shown, painted and given its events now, because building the main window keeps the
        // event loop from running.
        SplashForm->show();
        SplashForm->repaint();
        QCoreApplication::processEvents();

        TraceStartup("Main: create main window");
        main = new TMainForm(nullptr, Options.SingleInstance ? &instance : nullptr);
        if (main->HandedOver) {
            handedOver = true;
        } else {
            if (Options.ExitWhen == QLatin1String("activated"))
                main->OnActivated = [&] {
                    activated = true;
                    if (loopRunning)
                        QTimer::singleShot(0, main, [main] { main->close(); });
                };
            main->showMaximized();
            main->Initialize();
            TraceStartup("Main: free splash");
            delete SplashForm;
            // Nulled so that the delete after the try block, which is there for a failed start-up,
            // does nothing on the normal path.
            SplashForm = nullptr;
            main->Starting = false;
            main->ShowWelcome();

            QTimer::singleShot(0, main, [&] {
                loopRunning = true;
                if (Options.ExitWhen == QLatin1String("ready") || activated)
                    main->close();
            });
            TraceStartup("Main: message loop");
            rc = QApplication::exec();
            TraceStartup("Main: message loop ended");
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "orvande: unhandled exception: %s\n", e.what());
        rc = 1;
    } catch (...) {
        std::fprintf(stderr, "orvande: unhandled exception\n");
        rc = 1;
    }
    delete SplashForm;
    SplashForm = nullptr;

    // Shutdown: the windows, then the global objects in reverse order of creation.
    FreeOtherWindows(main);
    // Null when building the main window threw, which delete accepts. The windows go while the
    // placement store is still registered, because they save their placements through it.
    delete main;
    instance.Close();
    SetPlacementStore(nullptr);
    SetUserDialogs(nullptr);
    DoneModules(!handedOver);
    return handedOver ? 0 : rc;
}
