#pragma once
// File-name arithmetic, program start and small helpers. Paths are Linux paths; names stored by the
// old platform ("C:\PRJ\SUB\C.IG") are handled too: '\' counts as a separator wherever a name is
// taken apart, and a drive root such as "C:\" keeps its separator. Comparisons are exact (case kept).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/streamhelpers.h"

// True while the data-aware grid and the table list also show columns and tables not marked as
// listed. False after InitSpecialMode; the main window toggles it.
extern bool SpecialMode;
void InitSpecialMode();

bool IsPathSeparator(char C);

// Path followed by a separator unless it already ends in one; an empty path gives "/". The separator
// added is '\' for a path that uses backslashes only, else '/'.
std::string AddBackslash(const std::string &Path);
// Path without its trailing separator, except for "/" and a drive root such as "C:\".
std::string RemoveBackslash(const std::string &Path);
// True when Dir is an existing directory (a backslash read as '/'; the name must match exactly).
bool DirExists(const std::string &Dir);
// FileName relative to the directory of Base: the bare name when both directories are equal, the rest
// after Base's directory when FileName's directory begins with it, else FileName unchanged.
std::string RelativeFileName(const std::string &Base, const std::string &FileName);
// FileName when it is absolute (it begins with a separator, or with a drive such as "D:"); otherwise
// AddBackslash (BaseDir) + FileName.
std::string AbsoluteFileName(const std::string &BaseDir, const std::string &FileName);
// False when Name contains a blank or one of  " * / < > ? |  (also True for an empty name).
bool ValidFileName(const std::string &Name);
// File names keep their full length on Linux: the name is returned unchanged.
std::string MakeShortFileName(const std::string &FileName, const std::string &DefaultExt);
// The file a stored name refers to: backslashes become '/', and when the exact name does not exist
// each missing part is matched case-insensitively in its folder. The converted name when no such
// file exists.
std::string LocateFileName(const std::string &Name);

// Starts Argv (program and its arguments, no shell) without waiting. 32 or more on success; 2 the
// program does not exist, 5 access denied, other values below 32 other failures. The show state of
// the old program start has no effect here.
int16_t RunProgram(const std::vector<std::string> &Argv, int16_t ShowState = 1);

// The command that starts a program the system names in the old platform's form: a bare
// "NAME.EXE" is the executable name (lower case, else as written) in ProgramDir, and "NOTEPAD.EXE"
// is the desktop's opener (xdg-open), which shows a file in the user's text editor. Any other name
// is the program itself, a stored path located with LocateFileName.
std::string ProgramCommand(const std::string &Program, const std::string &ProgramDir);

bool SameFont(const TFont &A, const TFont &B);
inline int16_t IntMax(int16_t A, int16_t B) { return A > B ? A : B; }
inline int16_t IntMin(int16_t A, int16_t B) { return A < B ? A : B; }
