/*
 * Keeps the configuration, project and export folders in one INI section and owns the program's
 * single options object. InitAppOptions works out the INI file name, builds the object and loads
 * it, and DoneAppOptions saves and frees it; AppOptions points to the object between the two. Load
 * gives each folder its own fallback, while Save writes back whatever the three fields hold, so a
 * default becomes an explicit key after the first save.
 */
#include "shell/settings/options.h"

#include <cstdlib>

#include "engine/sysinfo.h"
#include "shell/settings/settingspaths.h"

namespace {
const char DirectoriesSection[] = "Directories";

// Without a trailing "/" (the root stays).
std::string WithoutSlash(std::string s)
{
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}
} // namespace

TOptions::TOptions(const std::string &IniFileName, const std::string &ProgramDir)
    : IniFile(std::make_unique<TIniFile>(IniFileName)), programDir_(WithoutSlash(ProgramDir))
{
}

void TOptions::Load()
{
    std::string iniDir = WithoutSlash(ExtractDir(IniFile->FileName()));
    // Any exception ends as the key's default, so one failing key does not keep the others from
    // being read.
    auto read = [&](const char *key, const std::string &def) {
        try {
            return IniFile->ReadString(DirectoriesSection, key, def);
        } catch (...) {
            return def;
        }
    };
    ConfigDir = read("Config", iniDir.empty() ? programDir_ : iniDir);
    ProjectDir = read("Project", programDir_);
    ExportDir = read("Export", programDir_);
}

void TOptions::Save()
{
    IniFile->WriteString(DirectoriesSection, "Config", ConfigDir);
    IniFile->WriteString(DirectoriesSection, "Project", ProjectDir);
    IniFile->WriteString(DirectoriesSection, "Export", ExportDir);
    IniFile->UpdateFile();
}

bool TOptions::TrySave()
{
    try {
        Save();
        return false;
    } catch (...) {
        return true;
    }
}

std::string DefaultIniFileName(const std::string &ConfigFolder, const std::string &ProgramName)
{
    std::string name = ProgramName;
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    return JoinPath(ConfigFolder, ChangeFileExt(name, ".ini"));
}

namespace {
std::unique_ptr<TOptions> &AppOptionsOwner()
{
    // Built at the first call, so it does not depend on the order in which files initialise their
    // globals.
    static std::unique_ptr<TOptions> owner;
    return owner;
}
} // namespace

TOptions *AppOptions = nullptr;

void InitAppOptions(const std::string &IniFileName, const std::string &ProgramDir)
{
    // A second call frees the earlier object without saving it.
    AppOptionsOwner() = std::make_unique<TOptions>(IniFileName, ProgramDir);
    AppOptions = AppOptionsOwner().get();
    AppOptions->Load();
}

void InitAppOptions()
{
    if (!SystemInfo) {
        InitAppOptions(DefaultIniFileName(TSystem::ConfigDirFrom(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")),
                                          "orvande"),
                       std::string());
        return;
    }
    InitAppOptions(DefaultIniFileName(SystemInfo->WindowsDir, SystemInfo->ProgramName), SystemInfo->ProgramDir);
}

void DoneAppOptions()
{
    if (AppOptions) {
        try {
            AppOptions->Save();
        } catch (...) {
        }
    }
    // Cleared before the object is freed, so the global does not point to a dead object.
    AppOptions = nullptr;
    AppOptionsOwner().reset();
}
