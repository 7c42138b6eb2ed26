/*
 * Runs a tool in a fixed sequence: find the macros, do the saves they ask for, expand again with
 * the current file names, change the directory, start. Empty hooks are skipped, and a start result
 * below 32 is shown to the user and returned.
 */
#include "shell/settings/toolrun.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "engine/pathutil.h"
#include "engine/services.h"
#include "shell/settings/toolobject.h"

int16_t ToolShowState(int16_t RunStyle)
{
    switch (RunStyle) {
    case trsMaximized:
        return 3;
    case trsMinimized:
        return 7;
    default:
        return 1;
    }
}

int RunTool(const TToolObject &Tool, const TToolRunHost &Host)
{
    std::vector<std::string> argv;
    std::string commandLine;
    {
        TBusyCursor busy;
        TToolMacroSet found = 0;
        // The saves come first, so the file names are those the documents have afterwards.
        ToolArgumentVector(Tool.ProgramName, TToolFileNames{}, found);
        if (InMacroSet(found, tmSaveAll) && Host.SaveProject)
            Host.SaveProject();
        if (InMacroSet(found, tmSaveIG) && Host.SaveIG)
            Host.SaveIG();
        if (InMacroSet(found, tmSaveIGD) && Host.SaveActiveIGD)
            Host.SaveActiveIGD();
        if (InMacroSet(found, tmSaveIGDs) && Host.SaveAllIGDs)
            Host.SaveAllIGDs();
        const TToolFileNames files = Host.FileNames ? Host.FileNames() : TToolFileNames{};
        // The first pass served only to fill found; its arguments, built without file names, are
        // discarded.
        argv = ToolArgumentVector(Tool.ProgramName, files, found);
        commandLine = ExpandToolCommandLine(Tool.ProgramName, files, found);

        std::string dir = Tool.WorkingDir;
        // Stops at one character so that the root "/" survives; "/tmp//" becomes "/tmp".
        while (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/'))
            dir.pop_back();
        // A failure is reported, but the tool still starts, from the unchanged directory. On
        // success the directory changes for the whole process and is not restored here.
        if (!dir.empty() && ::chdir(LocateFileName(dir).c_str()) != 0)
            UserDialogs().MessageDlg(std::string(std::strerror(errno)) + ": " + dir, mtError, mbOK);
    }
    // A line of save macros alone leaves no program. This check must precede the use of argv[0].
    if (argv.empty()) {
        UserDialogs().MessageDlg("Unable to run the tool:\r" + commandLine + "\r\r" + ToolStartErrorText(2), mtError, mbOK);
        return 2;
    }
    argv[0] = ProgramCommand(argv[0], Host.ProgramDir);
    const int16_t showState = ToolShowState(Tool.RunStyle);
    const int result = Host.Start ? Host.Start(argv, showState) : RunProgram(argv, showState);
    if (result < 32)
        UserDialogs().MessageDlg("Unable to run the tool:\r" + commandLine + "\r\r" + ToolStartErrorText(result), mtError,
                                 mbOK);
    return result;
}
