/*
 * Turns program group and item requests into desktop entries in the user's applications folder.
 * The constructor makes sure the folder can be written, CreateGroup sets the category that later
 * items carry, and AddItem writes one file per item. Requests are also kept as command strings,
 * recorded before their arguments are checked. Failures are reported by exceptions, not by the
 * return value.
 */
#include "installer/progman.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "platform/codepage.h"

namespace fs = std::filesystem;

namespace {

// The bytes are read as unsigned, so letters above 0x7F do not count as control characters.
bool HasControl(const std::string &S)
{
    for (unsigned char c : S)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

// Lower-case letters, digits and '-' only.
std::string Id(const std::string &S)
{
    // Each run of other characters becomes one '-', and none stays at the ends: "Tool (2.0)!"
    // gives "tool-2-0". Text with nothing usable gives "item".
    std::string id;
    for (unsigned char c : S) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            id += char(c);
        else if (!id.empty() && id.back() != '-')
            id += '-';
    }
    while (!id.empty() && id.back() == '-')
        id.pop_back();
    return id.empty() ? "item" : id;
}

} // namespace

std::string TDDEProgman::ApplicationsFolder()
{
    const char *data = std::getenv("XDG_DATA_HOME");
    // Only an absolute path is accepted; otherwise the folder under HOME is used.
    if (data && *data == '/')
        return std::string(data) + "/applications";
    const char *home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share/applications";
}

std::string TDDEProgman::QuoteExecArgument(const std::string &Arg)
{
    std::string out = "\"";
    for (char c : Arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// A second layer on top of the Exec quoting: a quoted "\$" becomes "\\$" in the file, and reading
// the value undoes it first.
std::string TDDEProgman::EscapeValue(const std::string &Value)
{
    std::string out;
    for (char c : Value) {
        if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

TDDEProgman::TDDEProgman() : folder_(ApplicationsFolder())
{
    std::error_code ec;
    fs::create_directories(folder_, ec);
    // The error code above is not looked at, because this test covers a failed creation as well.
    if (!fs::is_directory(folder_) || ::access(folder_.c_str(), W_OK) != 0)
        throw ECreateDDELinkError();
}

bool TDDEProgman::CreateGroup(const std::string &Name, const std::string &Path, bool Wait)
{
    commands_.push_back((Path.empty() ? "[CreateGroup(" + Name + ")]" : "[CreateGroup(" + Name + ", " + Path + ")]") +
                        "\r\n");
    if (Name.empty() || HasControl(Name))
        throw ECreateGroupError();
    group_ = Name;
    // Call CreateGroup before AddItem, or the items fall into the default category.
    groupId_ = Id(Name);
    return true;
}

bool TDDEProgman::AddItem(const std::string &CommandLine, const std::string &Caption, bool Wait)
{
    commands_.push_back("[AddItem(" + CommandLine + ", " + Caption + ")]\r\n");
    if (CommandLine.empty() || HasControl(CommandLine) || Caption.empty() || HasControl(Caption))
        throw ECreateItemError();
    std::string exec = QuoteExecArgument(Cp1252ToUtf8(CommandLine));
    // Documents and folders cannot be run themselves, so they are opened through xdg-open.
    if (::access(CommandLine.c_str(), X_OK) != 0 || fs::is_directory(CommandLine))
        exec = "xdg-open " + exec;
    // A single '%' starts a field code in an Exec line, so "100%" has to be written as "100%%".
    std::string exec2;
    for (char c : EscapeValue(exec))
        exec2 += c == '%' ? std::string("%%") : std::string(1, c);
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=" + EscapeValue(Cp1252ToUtf8(Caption)) + "\n"
                       "Exec=" + exec2 + "\n"
                       "Terminal=false\n"
                       "Categories=X-" + (groupId_.empty() ? std::string("orvande") : groupId_) + ";\n";
    // Captions with the same Id share a file name, and the later item replaces the earlier one.
    const std::string name = "orvande-" + Id(Caption) + ".desktop";
    const std::string file = folder_ + "/" + name;
    // Written under another name and then renamed, so a menu never reads a half-written entry.
    const std::string part = file + ".part";
    ::unlink(part.c_str());
    std::FILE *f = std::fopen(part.c_str(), "wbx");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered data may fail to reach the disk only at fclose, so its result counts too.
    if (f)
        ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(part.c_str(), file.c_str()) != 0) {
        ::unlink(part.c_str());
        throw ECreateItemError();
    }
    entries_.push_back(name);
    return true;
}
