#pragma once
// Shared fixtures of the shell window tests: the application object, a private home and runtime
// folder for the settings files and the instance socket, and the start-up trace.
#include <string>
#include <vector>

// The folder that stands for the user's home (HOME, XDG_CONFIG_HOME = HOME/.config and
// XDG_RUNTIME_DIR = HOME/run are set to it before the application object exists).
const std::string &TestHome();
std::string TestConfigDir();  // HOME/.config/orvande
std::string TestRuntimeDir(); // HOME/run
// The file name of the running test program, as the settings files are named after it.
std::string TestProgramName();

// Every start-up and shutdown step reported since the last ClearTrace.
std::vector<std::string> &Trace();
void ClearTrace();
// The steps of Trace() from the first one equal to From (inclusive); empty when From is absent.
std::vector<std::string> TraceFrom(const std::string &From);

// Writes a configuration file for the test program with ShowWelcome and AutoSaveDesktop set.
void WriteTestConfig(bool ShowWelcome, bool AutoSaveDesktop);
bool FileExists(const std::string &Path);
void RemoveFile(const std::string &Path);

// Runs posted events, deferred deletes included.
void ProcessEvents();

int ShellTestAnchor();
[[maybe_unused]] static const int shellTestAnchor = ShellTestAnchor();
