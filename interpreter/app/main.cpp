// VELMORIN, the memory-database interpreter: velmorin [memory database file]
#include <QByteArray>

#include "interpreter/mainform.h"

int main(int argc, char **argv)
{
    TInterpreterApplication app(argc, argv);
    // Set by the smoke test: end as soon as the main window is up.
    const bool exitWhenReady = qgetenv("VELMORIN_EXIT_WHEN") == "ready";
    return RunInterpreter(app, exitWhenReady);
}
