#pragma once
// The program's module initialisations, in their fixed order, and the exit procedures that free the
// global service objects again in reverse order. Each step reports its name to a trace hook, so the
// order can be checked.
#include <functional>
#include <string>

// Called with the name of every initialisation and exit step as it runs; nullptr: no trace.
using TStartupTrace = std::function<void(const std::string &Step)>;
void SetStartupTrace(TStartupTrace Trace);
// Reports Step to the trace hook (the main window and the main sequence report theirs too).
void TraceStartup(const std::string &Step);

// The module initialisations, strictly in order: class registry, special mode, the three radio
// stations, the engine's class ids, the system information, the drag cursors, the options (reading
// the INI file), the configuration (not read yet), the edit lock, the grammar's class ids, the
// caption look, the diagram's class ids, the project manager. Needs the application object (the
// drag cursors are pixmaps). Steps already done are not repeated.
void InitModules();

// The exit procedures in reverse order of creation: project manager, edit lock, configuration (freed
// without saving), options (writing the INI file unless WriteIni is false; errors are ignored),
// system information, the stations (each broadcasting rmStationClosing), the class registry.
void DoneModules(bool WriteIni = true);

// Diagram element class ids 101-108. The diagram elements register themselves here once they exist;
// until then nothing is registered.
void InitDrawingUnit();
