#pragma once
// Running a Tools menu entry: the saves its macros ask for, the argument vector with the file
// names, the working directory and the start, with the start error shown to the user.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/settings/toolmacros.h"

class TToolObject;

// What a tool run needs of the open documents. A save hook is empty when its document is not open
// (no project, no IG, no diagram designer active); FileNames is asked after the saves.
struct TToolRunHost {
    std::function<void()> SaveProject;   // $SAVEALL, with a project open
    std::function<void()> SaveIG;        // $SAVEIG, with a project and an IG open
    std::function<void()> SaveActiveIGD; // $SAVEIGD, the active window is a diagram designer
    std::function<void()> SaveAllIGDs;   // $SAVEIGDS, every designer from the last to the first
    // The real file names (empty for none or a kind's default name).
    std::function<TToolFileNames()> FileNames;
    // Where a bare "NAME.EXE" program is looked up.
    std::string ProgramDir;
    // Starts the argument vector; RunProgram when empty.
    std::function<int16_t(const std::vector<std::string> &Argv, int16_t ShowState)> Start;
};

// The show state of a run style: 3 maximized, 7 minimized, else 1 normal.
int16_t ToolShowState(int16_t RunStyle);

// Runs Tool as the Tools menu does. Returns the start result (32 or more on success); a result
// below 32 has been shown as "Unable to run the tool:..." in an error box.
int RunTool(const TToolObject &Tool, const TToolRunHost &Host);
