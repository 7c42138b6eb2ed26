/*
 * Collects facts about the user, the program file and the system into one global object, whose
 * constructor does the gathering. GatherInfo queries the system and hands the raw values to
 * helpers that work on their arguments alone, such as ConfigDirFrom, UserNameFrom and
 * ApplyVersion. Processor and memory are queried on request instead, and the screen size is
 * supplied from outside through SetScreenSize.
 */
#include "engine/sysinfo.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pwd.h>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include "engine/pathutil.h"
#include "engine/strutil.h"

TSystem *SystemInfo = nullptr;

namespace {

constexpr size_t kResourceText = 29; // the old string buffer held 30 characters

std::string Cut(std::string s, size_t n)
{
    if (s.size() > n)
        s.resize(n);
    return s;
}

std::string ExecutablePath()
{
    std::vector<char> buf(4096);
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    // readlink writes no terminating zero, so the string is built from the returned length;
    // failure gives an empty path.
    if (n <= 0)
        return std::string();
    return std::string(buf.data(), static_cast<size_t>(n));
}

std::string TrimRightBlanks(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

} // namespace

TSystem::TSystem()
{
    GatherInfo();
}

std::string TSystem::ConfigDirFrom(const char *XdgConfigHome, const char *Home)
{
    // A relative XDG_CONFIG_HOME is to be ignored.
    if (XdgConfigHome && *XdgConfigHome == '/')
        return RemoveBackslash(XdgConfigHome) + "/orvande";
    std::string home = RemoveBackslash(Home && *Home ? Home : "/");
    // A home of "/" is dropped so that the result is "/.config/orvande" and not one with a double
    // slash.
    return (home == "/" ? std::string() : home) + "/.config/orvande";
}

std::string TSystem::UserNameFrom(const char *Gecos, const char *Login)
{
    std::string full = Gecos ? Gecos : "";
    // Only the part before the first comma is the name: "Full Name,Room 5" gives "Full Name".
    size_t comma = full.find(',');
    if (comma != std::string::npos)
        full.resize(comma);
    full = TrimSpaces(full);
    if (full.empty())
        full = Login ? Login : "";
    // Trimmed after the cut, because cutting at 29 characters can leave a blank at the end.
    return TrimRightBlanks(Cut(full, kResourceText));
}

void TSystem::ApplyVersion(uint16_t VersionWord, const std::string &SystemText)
{
    WinMajor = static_cast<uint8_t>(VersionWord & 0xFF);
    WinMinor = static_cast<uint8_t>(VersionWord >> 8);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u.%u", WinMajor, WinMinor);
    VersionText = buf;
    // Both bits lie in the minor version byte: bit 15 must be clear and bit 14 set. The word
    // 0x5F04 is major 4, minor 95 and passes, with the text "4.95"; the word 0 does not.
    IsWindows95 = (VersionWord & 0x8000) == 0 && (VersionWord & 0x4000) != 0;
    if (!SystemText.empty())
        VersionText = SystemText;
    // Built last, so that it includes SystemText when that has replaced the number.
    WindowsVersion = IsWindows95 ? "Windows 95 (" + VersionText + ")" : VersionText;
}

void TSystem::GatherInfo()
{
    const char *home = std::getenv("HOME");
    struct passwd pwbuf;
    struct passwd *pw = nullptr;
    // The strings of the password entry live in this buffer, and home may point into it too, so it
    // has to outlast the UserNameFrom call below.
    std::vector<char> pwmem(16384);
    getpwuid_r(getuid(), &pwbuf, pwmem.data(), pwmem.size(), &pw);
    // An unset or empty HOME falls back to the password entry; if that is missing as well,
    // ConfigDirFrom starts from the root.
    if ((!home || !*home) && pw)
        home = pw->pw_dir;

    WindowsDir = ConfigDirFrom(std::getenv("XDG_CONFIG_HOME"), home);

    ProgramPath = ExecutablePath();
    size_t slash = ProgramPath.find_last_of('/');
    // The slash is kept in the substring so that a program in the root directory passes "/" on,
    // not an empty string.
    ProgramDir = slash == std::string::npos ? std::string() : RemoveBackslash(ProgramPath.substr(0, slash + 1));
    ProgramName = slash == std::string::npos ? ProgramPath : ProgramPath.substr(slash + 1);
    size_t dot = ProgramName.find_last_of('.');
    // A dot in first place marks a hidden file, not an extension: "tool.bin" gives ".bin", ".tool"
    // gives nothing.
    ProgramExt = dot == std::string::npos || dot == 0 ? std::string() : ProgramName.substr(dot);
    SystemDir = ProgramDir;

    std::vector<char> cwd(4096);
    CurrentDir = getcwd(cwd.data(), cwd.size()) ? std::string(cwd.data()) : std::string();

    MousePresent = true;
    CoprocessorPresent = true;
    EnhancedMode = false;
    StandardMode = false;

    struct utsname u;
    std::string osText;
    if (uname(&u) == 0)
        osText = std::string(u.sysname) + " " + u.release;
    // If uname failed, osText is empty and the version text stays "0.0".
    ApplyVersion(0, osText);
    DosMajor = 0;
    DosMinor = 0;

    UserName = pw ? UserNameFrom(pw->pw_gecos, pw->pw_name) : std::string();
    Company.clear();
}

void TSystem::SetScreenSize(int16_t Width, int16_t Height)
{
    ScreenWidth = Width;
    ScreenHeight = Height;
}

std::string TSystem::ProcessorName(int16_t Family)
{
    switch (Family) {
    case 1:
        return "8086";
    case 2:
        return "80286";
    case 3:
        return "80386";
    case 4:
        return "80486";
    case 5:
        return "Pentium";
    case 6:
        return "Pentium Pro";
    default: {
        char buf[16];
        // Families without a name show their number: 15 gives "P15", and the 0 of an undetected
        // processor gives "P0".
        std::snprintf(buf, sizeof buf, "P%d", Family);
        return buf;
    }
    }
}

std::string TSystem::GetProcessorName()
{
    ProcessorType = DetectProcessor();
    return ProcessorName(ProcessorType);
}

int16_t TSystem::DetectProcessor() const
{
#if defined(__i386__) || defined(__x86_64__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d))
        return static_cast<int16_t>((a >> 8) & 0xF);
#endif
    return 0;
}

int16_t TSystem::FreeResources() const
{
    return 100;
}

int32_t TSystem::FreeMemory() const
{
    std::ifstream f("/proc/meminfo");
    std::string key;
    long long kb;
    std::string unit;
    while (f >> key >> kb) {
        // Drops the rest of the line, usually the unit, so that the next read starts at a key.
        std::getline(f, unit);
        if (key == "MemAvailable:") {
            long long bytes = kb * 1024;
            // Capped to fit the result: 4194304 kB is 4294967296 bytes and returns 2147483647.
            return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
        }
    }
    // Reached when the file cannot be read or has no such key; free physical pages are then the
    // estimate, and 0 means that this failed too.
    long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    if (pages > 0 && size > 0) {
        long long bytes = static_cast<long long>(pages) * size;
        return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
    }
    return 0;
}

void InitSystemInfo()
{
    if (!SystemInfo)
        SystemInfo = new TSystem();
}

void DoneSystemInfo()
{
    // Deleting null does nothing, so a repeated call is harmless, and the reset lets
    // InitSystemInfo create a new object later.
    delete SystemInfo;
    SystemInfo = nullptr;
}
