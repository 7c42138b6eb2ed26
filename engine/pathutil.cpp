/*
 * Takes file names apart and joins them, accepting '/' and '\' alike, and turns stored names into
 * files and commands on the disk. The string helpers never touch the disk; DirExists,
 * LocateFileName and ProgramCommand do look there. ProgramCommand sends names with a path through
 * LocateFileName and builds the rest with AddBackslash, and its result can serve as the first
 * element of the Argv that RunProgram hands to StartProgram. The only state held here is the
 * SpecialMode flag.
 */
#include "engine/pathutil.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/process.h"

bool SpecialMode = false;

void InitSpecialMode()
{
    SpecialMode = false;
}

bool IsPathSeparator(char C)
{
    return C == '/' || C == '\\';
}

namespace {

// Length of the directory part, separator included.
size_t DirLength(const std::string &Name)
{
    // "C:\PRJ\A.IG" has its last separator at index 6, which gives 7; a name without a separator
    // gives 0, so its directory is empty.
    size_t i = Name.find_last_of("/\\");
    return i == std::string::npos ? 0 : i + 1;
}

} // namespace

std::string AddBackslash(const std::string &Path)
{
    if (!Path.empty() && IsPathSeparator(Path.back()))
        return Path;
    // A path with no separator at all, or with both kinds, gets '/'.
    bool dos = Path.find('\\') != std::string::npos && Path.find('/') == std::string::npos;
    return Path + (dos ? '\\' : '/');
}

std::string RemoveBackslash(const std::string &Path)
{
    size_t n = Path.size();
    // The length test keeps "/" whole and the colon test keeps "C:\". One separator goes per call,
    // so "a//" becomes "a/".
    if (n > 1 && IsPathSeparator(Path[n - 1]) && Path[n - 2] != ':')
        return Path.substr(0, n - 1);
    return Path;
}

bool DirExists(const std::string &Dir)
{
    std::string path = Dir;
    for (char &c : path)
        if (c == '\\')
            c = '/';
    // With an error code, is_directory returns false on failure instead of throwing.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

std::string RelativeFileName(const std::string &Base, const std::string &FileName)
{
    std::string baseDir = Base.substr(0, DirLength(Base));
    std::string fileDir = FileName.substr(0, DirLength(FileName));
    if (baseDir == fileDir)
        return FileName.substr(fileDir.size());
    // baseDir is empty or ends in its separator, so "/a/b/" is no prefix of "/a/bc/". With Base
    // "/p/x" and FileName "/p/sub/c" the result is "sub/c".
    if (fileDir.compare(0, baseDir.size(), baseDir) == 0)
        return FileName.substr(baseDir.size());
    return FileName;
}

std::string AbsoluteFileName(const std::string &BaseDir, const std::string &FileName)
{
    if (!FileName.empty() && IsPathSeparator(FileName[0]))
        return FileName;
    if (FileName.size() >= 3 && FileName[1] == ':')
        return FileName;
    return AddBackslash(BaseDir) + FileName;
}

bool ValidFileName(const std::string &Name)
{
    return Name.find_first_of(" \"*/<>?|") == std::string::npos;
}

std::string MakeShortFileName(const std::string &FileName, const std::string &)
{
    return FileName;
}

std::string LocateFileName(const std::string &Name)
{
    namespace fs = std::filesystem;
    std::string path = Name;
    for (char &c : path)
        if (c == '\\')
            c = '/';
    std::error_code ec;
    if (path.empty() || fs::exists(path, ec))
        return path;

    // Walk the parts; a part that does not exist is looked for case-insensitively.
    fs::path p(path);
    // An empty start keeps the result of a relative name relative.
    fs::path cur = p.is_absolute() ? fs::path("/") : fs::path();
    for (const fs::path &part : p.relative_path()) {
        fs::path next = cur / part;
        if (!fs::exists(next, ec)) {
            std::string want = part.string();
            bool found = false;
            fs::path dir = cur.empty() ? fs::path(".") : cur;
            // A folder that can't be read sets ec and ends the loop, which then counts as no
            // match.
            for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
                std::string have = it->path().filename().string();
                if (have.size() != want.size())
                    continue;
                bool same = true;
                for (size_t i = 0; i < have.size() && same; ++i)
                    same = std::tolower(static_cast<unsigned char>(have[i])) ==
                           std::tolower(static_cast<unsigned char>(want[i]));
                if (same) {
                    next = cur / have;
                    found = true;
                    break;
                }
            }
            // Gives back the whole converted name, dropping the parts already matched.
            if (!found)
                return path;
        }
        cur = next;
    }
    return cur.string();
}

int16_t RunProgram(const std::vector<std::string> &Argv, int16_t)
{
    return static_cast<int16_t>(StartProgram(Argv));
}

std::string ProgramCommand(const std::string &Program, const std::string &ProgramDir)
{
    const bool bare = Program.find_first_of("/\\:") == std::string::npos;
    const size_t n = Program.size();
    // Setting bit 0x20 lowers an ASCII letter: 'E' (0x45) becomes 'e' (0x65).
    const bool exe = n > 4 && Program[n - 4] == '.' && (Program[n - 3] | 0x20) == 'e' &&
                     (Program[n - 2] | 0x20) == 'x' && (Program[n - 1] | 0x20) == 'e';
    if (!bare || !exe)
        return bare ? Program : LocateFileName(Program);
    const std::string stem = Program.substr(0, n - 4);
    std::string lower = stem;
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    if (lower == "notepad")
        return "xdg-open";
    // "." stands in for an empty folder because AddBackslash would turn that into "/", the root.
    const std::string dir = AddBackslash(ProgramDir.empty() ? std::string(".") : ProgramDir);
    // The spelling as written wins only when it is executable and the lower-case one isn't; when
    // neither is, the lower-case path is returned regardless.
    if (::access((dir + lower).c_str(), X_OK) != 0 && ::access((dir + stem).c_str(), X_OK) == 0)
        return dir + stem;
    return dir + lower;
}

bool SameFont(const TFont &A, const TFont &B)
{
    return A.Color == B.Color && A.Size == B.Size && A.Name == B.Name && A.Pitch == B.Pitch &&
           A.Style == B.Style;
}
