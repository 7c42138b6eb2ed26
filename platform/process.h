#pragma once
// Starting programs with an argument vector, never through a shell. Results follow the convention of
// the old program start: 32 or more is success, a smaller value the reason it failed.
#include <string>
#include <vector>

constexpr int psNoResources = 0;    // out of memory or processes
constexpr int psFileNotFound = 2;   // the program does not exist
constexpr int psPathNotFound = 3;   // a folder of its path does not exist
constexpr int psAccessDenied = 5;   // not executable, or not allowed
constexpr int psBadFormat = 11;     // not a program the system can run
constexpr int psStarted = 33;       // success

// Argv[0] is the program: a path when it holds a '/', else looked up in PATH. Does not wait; the
// finished child is reaped in the background. An empty vector gives psFileNotFound.
int StartProgram(const std::vector<std::string> &Argv);

// Starts the program and waits for it to end. Returns the start result as StartProgram does; on
// success ExitCode is the program's exit status (128 + the signal number when a signal ended it).
int StartProgramAndWait(const std::vector<std::string> &Argv, int &ExitCode);
