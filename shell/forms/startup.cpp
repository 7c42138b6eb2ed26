/*
 * Brings the program's global services up and takes them down again, with modulesUp as the shared
 * guard: a second InitModules or a second DoneModules in a row does nothing, but a new start after
 * an exit runs every step again. Hook installation and removal are not reported to the trace, so a
 * recorded sequence shows only the named steps.
 */
#include "shell/forms/startup.h"

#include "diagram/canvas/drawing.h"
#include "engine/classreg.h"
#include "engine/mdbbase.h"
#include "engine/pathutil.h"
#include "engine/radio.h"
#include "engine/sysinfo.h"
#include "glr/reducehook.h"
#include "grammar/editlock.h"
#include "grammar/igdatabase.h"
#include "shell/forms/docwindows.h"
#include "shell/forms/projectmanager.h"
#include "shell/forms/repository.h"
#include "shell/forms/shellhooks.h"
#include "shell/settings/config.h"
#include "shell/settings/options.h"
#include "ui/resources.h"
#include "ui/tinycap.h"

namespace {
// A static inside the function is built on first use, so a trace can be set from other static
// initialisers whatever their order.
TStartupTrace &trace()
{
    static TStartupTrace t;
    return t;
}
bool modulesUp = false;
} // namespace

void SetStartupTrace(TStartupTrace Trace)
{
    trace() = std::move(Trace);
}

void TraceStartup(const std::string &Step)
{
    // Callers report a step before running it, so the last name seen is the step that was under
    // way if start-up breaks off.
    if (trace())
        trace()(Step);
}

void InitDrawingUnit()
{
    TDrawing::RegisterDiagramClasses();
}

void InitModules()
{
    if (modulesUp)
        return;
    // Set before the first step, so a call made from within one of the steps returns at once.
    modulesUp = true;
    TraceStartup("InitClassTypes");
    InitClassTypes();
    TraceStartup("InitSpecialMode");
    InitSpecialMode();
    TraceStartup("InitRadioStations");
    InitRadioStations();
    TraceStartup("RegisterMemDBClasses");
    RegisterMemDBClasses();
    TraceStartup("InitSystemInfo");
    InitSystemInfo();
    TraceStartup("LoadDragCursors");
    LoadDragCursors();
    TraceStartup("InitAppOptions");
    InitAppOptions();
    TraceStartup("InitAppConfig");
    InitAppConfig();
    TraceStartup("InitEditorLocker");
    InitEditorLocker();
    TraceStartup("InitIGClasses");
    InitIGClasses();
    // The grammar's reduce operation runs through the GLR engine, which the grammar cannot reach.
    InstallReduceFactTypeHook();
    TraceStartup("InitWindowsNewLook");
    InitWindowsNewLook();
    TraceStartup("InitDrawingUnit");
    InitDrawingUnit();
    TraceStartup("InitProjectManager");
    InitProjectManager();
    InstallRepositoryHooks();
    InstallDocumentationHooks();
    InstallShellHooks();
}

void DoneModules(bool WriteIni)
{
    if (!modulesUp)
        return;
    modulesUp = false;
    // The shell hooks were installed last and go first, while the project manager and the options
    // still exist.
    RemoveShellHooks();
    TraceStartup("DoneProjectManager");
    DoneProjectManager();
    TraceStartup("DoneEditorLocker");
    DoneEditorLocker();
    TraceStartup("DoneAppConfig");
    DoneAppConfig();
    TraceStartup(WriteIni ? "DoneAppOptions" : "DoneAppOptions (not saved)");
    if (!WriteIni)
        AppOptions = nullptr; // the owner is then freed without writing the INI file
    // Runs in both cases; WriteIni only decides whether AppOptions is still set when it does.
    DoneAppOptions();
    TraceStartup("DoneSystemInfo");
    DoneSystemInfo();
    TraceStartup("DoneRadioStations");
    DoneRadioStations();
    TraceStartup("DoneClassTypes");
    DoneClassTypes();
}
