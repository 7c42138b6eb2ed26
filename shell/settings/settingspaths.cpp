/*
 * Pure string work on "/"-separated paths; the file system is not consulted.
 */
#include "shell/settings/settingspaths.h"

std::string ChangeFileExt(const std::string &Name, const std::string &Ext)
{
    size_t slash = Name.find_last_of('/');
    size_t dot = Name.find_last_of('.');
    // A dot in a folder name or at the start of the file name begins no extension: "/a.b/c" and
    // "/a/.rc" just get Ext appended.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return Name + Ext;
    return Name.substr(0, dot) + Ext;
}

std::string JoinPath(const std::string &Dir, const std::string &Name)
{
    if (Dir.empty())
        return Name;
    if (Dir.back() == '/')
        return Dir + Name;
    return Dir + "/" + Name;
}

std::string ExtractDir(const std::string &Path)
{
    size_t slash = Path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    if (slash == 0)
        return "/";
    return Path.substr(0, slash);
}
