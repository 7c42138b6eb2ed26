#pragma once
// The INI file's directories: section "Directories" with the keys "Config", "Project", "Export".
#include <memory>
#include <string>

#include "shell/settings/inifile.h"

class TOptions {
public:
    // IniFileName: the INI file (in the configuration folder, named after the program file).
    // ProgramDir: where a missing "Project" or "Export" key points. A missing "Config" key points
    // to the INI file's own folder, so that the configuration file lives beside it.
    TOptions(const std::string &IniFileName, const std::string &ProgramDir);

    std::unique_ptr<TIniFile> IniFile;
    std::string ConfigDir;  // key "Config"
    std::string ExportDir;  // key "Export"
    std::string ProjectDir; // key "Project"

    // Reads the three keys, each falling back to its default on its own. Never raises.
    void Load();
    // Writes "Config", "Project", "Export" in that order. Raises on failure.
    void Save();
    // Save; false when it succeeded, true when it raised (the exception is swallowed).
    bool TrySave();

    const std::string &ProgramDir() const { return programDir_; }

private:
    std::string programDir_;
};

// The INI file name for a program: ConfigFolder + the program file name with ".ini".
std::string DefaultIniFileName(const std::string &ConfigFolder, const std::string &ProgramName);

// The one options object, created first at start-up (InitAppOptions, which loads it) and saved and
// freed at exit (DoneAppOptions, errors ignored). Null outside that span.
extern TOptions *AppOptions;
void InitAppOptions(const std::string &IniFileName, const std::string &ProgramDir);
// The same for SystemInfo's program: the INI file in its configuration folder.
void InitAppOptions();
void DoneAppOptions();
