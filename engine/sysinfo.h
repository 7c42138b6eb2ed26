#pragma once
// What the program knows about the machine, gathered once at start-up. On Linux the Windows
// directory is the user's configuration folder, the program path comes from /proc/self/exe, the user
// name from the password database, the processor family from CPUID; the Windows mode flags and
// version words have no counterpart and keep neutral values.
#include <cstdint>
#include <string>

#include "platform/object.h"

class TSystem : public TObject {
public:
    // Creates the object and calls GatherInfo.
    TSystem();

    std::string WindowsDir;  // $XDG_CONFIG_HOME/orvande, else ~/.config/orvande
    std::string SystemDir;   // the program directory
    std::string CurrentDir;
    std::string ProgramDir;  // without trailing separator
    std::string ProgramName; // file name without directory
    std::string ProgramPath;
    std::string ProgramExt;  // with its dot; usually empty on Linux
    bool MousePresent = true;
    int16_t ScreenHeight = 0; // set by the user interface (SetScreenSize)
    int16_t ScreenWidth = 0;
    int16_t ProcessorType = 0; // set by GetProcessorName
    bool IsWindows95 = false;
    bool CoprocessorPresent = true;
    bool EnhancedMode = false;
    bool StandardMode = false;
    std::string WindowsVersion;
    std::string VersionText; // the operating system's name and release
    uint8_t WinMajor = 0;
    uint8_t WinMinor = 0;
    uint8_t DosMajor = 0;
    uint8_t DosMinor = 0;
    std::string UserName;
    std::string Company;

    // Fills every field except ProcessorType and the screen size.
    void GatherInfo();
    void SetScreenSize(int16_t Width, int16_t Height);
    // Sets ProcessorType := DetectProcessor and returns its name.
    std::string GetProcessorName();
    // Free system resources in percent: no such limit exists here, so 100.
    int16_t FreeResources() const;
    // Available memory in bytes, at most 2^31 - 1.
    int32_t FreeMemory() const;
    // Processor family: the CPUID family on x86, 0 elsewhere.
    int16_t DetectProcessor() const;

    // The pieces of GatherInfo that do not depend on the machine.
    // Version word: major version in the low byte, minor in the high byte; SystemText, when not
    // empty, replaces the "major.minor" text.
    void ApplyVersion(uint16_t VersionWord, const std::string &SystemText);
    static std::string ProcessorName(int16_t Family);
    // The user's name from a password entry: the first comma field of the full-name field with
    // trailing blanks removed, else the login name; at most 29 characters.
    static std::string UserNameFrom(const char *Gecos, const char *Login);
    // The configuration folder for the given XDG_CONFIG_HOME and home directory (either may be
    // empty or null).
    static std::string ConfigDirFrom(const char *XdgConfigHome, const char *Home);
};

// The one global instance, created by InitSystemInfo and freed by DoneSystemInfo.
extern TSystem *SystemInfo;
void InitSystemInfo();
void DoneSystemInfo();
