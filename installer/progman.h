#pragma once
// The installed program group as desktop menu entries: one .desktop file per item in
// $XDG_DATA_HOME/applications (else ~/.local/share/applications), grouped by a category of the
// group's name. The execute strings of the group conversation are kept for the log of what was done.
#include <string>
#include <vector>

#include "platform/exceptions.h"

class EDDEError : public Exception {
public:
    using Exception::Exception;
};
class ECreateDDELinkError : public EDDEError {
public:
    ECreateDDELinkError() : EDDEError("Could not establish DDE link with Program Manager") {}
};
class ECreateGroupError : public EDDEError {
public:
    ECreateGroupError() : EDDEError("Could not create Program Manager Group!") {}
};
class ECreateItemError : public EDDEError {
public:
    ECreateItemError() : EDDEError("Could not insert Program Manager Item!") {}
};

class TDDEProgman {
public:
    // Opens the menu folder, creating it when missing; ECreateDDELinkError when that fails.
    TDDEProgman();
    // Starts the group Name (Path is the group file's place, unused for menu entries). A name that
    // is empty or holds a control character raises ECreateGroupError.
    bool CreateGroup(const std::string &Name, const std::string &Path, bool Wait);
    // Writes the item's entry; ECreateItemError when it cannot be written or a text holds a control
    // character. A program the user may run is started directly, any other file with xdg-open.
    bool AddItem(const std::string &CommandLine, const std::string &Caption, bool Wait);

    const std::string &Folder() const { return folder_; }
    // "[CreateGroup(...)]" and "[AddItem(...)]" each with CR LF, in the order sent.
    const std::vector<std::string> &Commands() const { return commands_; }
    // The .desktop file names written, in order.
    const std::vector<std::string> &Entries() const { return entries_; }

    // The folder of the menu entries from the environment.
    static std::string ApplicationsFolder();
    // One argument quoted for an Exec key (before the key's own escaping).
    static std::string QuoteExecArgument(const std::string &Arg);
    // A value escaped for a desktop entry key.
    static std::string EscapeValue(const std::string &Value);

private:
    std::string folder_;
    std::string group_;
    std::string groupId_;
    std::vector<std::string> commands_;
    std::vector<std::string> entries_;
};
