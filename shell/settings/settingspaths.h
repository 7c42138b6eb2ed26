#pragma once
// File names of the settings files.
#include <string>

// Name with the extension of its last path component replaced by Ext (which includes the dot);
// a name without an extension gets Ext appended.
std::string ChangeFileExt(const std::string &Name, const std::string &Ext);
// Dir and Name joined by one "/" (Name alone when Dir is empty).
std::string JoinPath(const std::string &Dir, const std::string &Name);
// The directory part of a path without the trailing "/" ("" when there is none; "/" stays).
std::string ExtractDir(const std::string &Path);
