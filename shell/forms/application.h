#pragma once
// The application object and the program's main sequence.
#include <QApplication>
#include <QString>

// Hands an exception that escapes an event handler to the main window's exception handler, so that
// none crosses the event loop.
class TOrvandeApplication : public QApplication {
    Q_OBJECT
public:
    TOrvandeApplication(int &argc, char **argv);
    bool notify(QObject *Receiver, QEvent *Event) override;
};

struct TRunOptions {
    // Folder of the single-instance socket; empty: the per-user default.
    QString InstanceFolder;
    bool SingleInstance = true;
    // "ready": close the main window as soon as the message loop runs; "activated": close it once
    // the message loop runs and a later start has handed over. Empty: run until the user ends it.
    QString ExitWhen;
};

// The options of the running program; ExitWhen comes from the environment variable
// ORVANDE_EXIT_WHEN (used by the tests that start the real program).
TRunOptions DefaultRunOptions();

// From the module initialisations to the freeing of the last global object: splash window, main
// window, its initialisation, the welcome dialog, the message loop and the shutdown. Returns the
// exit code: 0 also when a running instance took over; 1 when an exception escaped start-up.
int RunMainSequence(const TRunOptions &Options);
