#pragma once
// SETUP's install sequence without its windows: the file-table copy with every question and error,
// the source and destination folders of a record, and the program group. The windows reach it
// through TSetupHost and the message boxes through TUserDialogs.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/services.h"
#include "installer/decompress.h"
#include "installer/filetable.h"

// An error that ends the installation (shown by the caller as "Installation incomplete!").
class EInstallError : public Exception {
public:
    using Exception::Exception;
};

class TSetupHost {
public:
    virtual ~TSetupHost() = default;
    // The disk change question: the path typed on OK, nothing on Cancel.
    virtual std::optional<std::string> AskForDisk(int DiskNumber, const std::string &FileName,
                                                  const std::string &Path) = 0;
    virtual void StartFile(const std::string &Source, const std::string &Dest, int32_t Size) {}
    // Bytes read of the current file; Reading false while the bytes are written.
    virtual void FileProgress(int32_t Count, bool Reading) {}
    virtual void NextPicture() {}
    virtual bool Terminating() const { return false; }
};

enum TInstallState : uint8_t { isNotStarted = 0, isRunning = 1, isCopied = 2, isCancelled = 3, isComplete = 4 };

class TSetup {
public:
    // SourceBase: the medium's folder (a trailing separator removed). The table defaults to the
    // built-in one. The "Windows" folder is the user's configuration folder, the system folder the
    // destination's "lib".
    TSetup(TUserDialogs &Dialogs, TSetupHost &Host, std::string SourceBase,
           std::vector<TInstallFileRecord> Table = {InstallFileTable.begin(), InstallFileTable.end()});

    std::string DestinationDir; // at first the home folder's ORVANDE
    std::string WindowsDir;
    TInstallState State = isNotStarted;

    std::string DestinationDirectory(const TInstallFileRecord &R) const;
    std::string SourceDirectory(const TInstallFileRecord &R);
    // Copies every record, stopping on a cancel; raises EInstallError for an error that ends the
    // installation (after its message box).
    void CopyFiles();
    void CopyFile(const TInstallFileRecord &R);
    // Called by the progress window's Cancel after the user said Yes.
    void Cancel();
    void CreateProgramGroup();

    int CurrentDisk() const { return currentDisk_; }
    const std::string &CurrentSourceDir() const { return currentDir_; }

private:
    bool Retry(const std::string &Text);
    TUserDialogs &dialogs_;
    TSetupHost &host_;
    std::string base_;
    std::vector<TInstallFileRecord> table_;
    std::string currentDir_;
    int currentDisk_ = 0;
    TDecompressEngine *engine_ = nullptr;
};

// Path followed by "/" unless it already ends in a separator.
std::string WithSeparator(const std::string &Path);
