/*
 * Runs an installation from a table of file records. CopyFiles hands each record to CopyFile,
 * which works out the two folders, makes the destination folder and lets a TDecompressEngine write
 * the file, asking the user about a missing disk or an unwritable target. CreateProgramGroup then
 * turns the captioned records into menu entries. The engine lives only as long as CopyFiles runs,
 * so engine_ is null outside it and CopyFile depends on being called from there. State carries the
 * outcome, and Cancel sets it to end the loop.
 */
#include "installer/setup.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/pathutil.h"
#include "installer/progman.h"

namespace fs = std::filesystem;

namespace {

// Drops trailing spaces, so a table name such as "README.TXT " becomes "README.TXT"; leading
// spaces stay.
std::string Trimmed(std::string S)
{
    while (!S.empty() && S.back() == ' ')
        S.pop_back();
    return S;
}

std::string Home()
{
    const char *h = std::getenv("HOME");
    return h ? h : "";
}

std::string ConfigDir()
{
    const char *c = std::getenv("XDG_CONFIG_HOME");
    if (c && *c == '/')
        return std::string(c) + "/orvande";
    return Home() + "/.config/orvande";
}

// Creates Dir with its parents; false when it is not a folder afterwards.
bool MakeDirs(const std::string &Dir)
{
    std::error_code ec;
    // With the error code argument a failure does not throw, and the check below also accepts a
    // folder that was there before.
    fs::create_directories(Dir, ec);
    return fs::is_directory(Dir, ec);
}

} // namespace

std::string WithSeparator(const std::string &Path)
{
    if (!Path.empty() && (Path.back() == '/' || Path.back() == '\\'))
        return Path;
    return Path + "/";
}

TSetup::TSetup(TUserDialogs &Dialogs, TSetupHost &Host, std::string SourceBase, std::vector<TInstallFileRecord> Table)
    : dialogs_(Dialogs), host_(Host), base_(RemoveBackslash(SourceBase)), table_(std::move(Table))
{
    DestinationDir = Home() + "/ORVANDE";
    WindowsDir = ConfigDir();
}

std::string TSetup::DestinationDirectory(const TInstallFileRecord &R) const
{
    const std::string sub = Trimmed(R.SubDirectory);
    if (sub.empty())
        return DestinationDir;
    // The placeholders have to be matched before JoinInside, which would take them for folder
    // names; it also refuses a name that leads out of DestinationDir, with EUnsafePathError.
    if (sub == "%WIN%")
        return WindowsDir;
    if (sub == "%WINSYS%")
        return JoinInside(DestinationDir, "lib");
    return JoinInside(DestinationDir, sub);
}

// Not const because the disk and folder found last are kept from one record to the next.
std::string TSetup::SourceDirectory(const TInstallFileRecord &R)
{
    return SourceDirectoryFor(R.DiskNumber, base_, currentDir_, currentDisk_);
}

bool TSetup::Retry(const std::string &Text)
{
    TMessageRequest r;
    r.Text = Text;
    r.Type = mtError;
    r.Buttons = mbAbort | mbRetry;
    return dialogs_.MessageDlg(r) == mrRetry;
}

void TSetup::CopyFile(const TInstallFileRecord &R)
{
    const std::string sourceName = Trimmed(R.SourceName), destName = Trimmed(R.DestName);
    const std::string sub = Trimmed(R.SubDirectory);
    std::optional<std::string> typedSource;
    for (;;) {
        const std::string destDir = DestinationDirectory(R);
        const std::string sourceDir = typedSource ? *typedSource : SourceDirectory(R);
        while (!MakeDirs(destDir))
            if (!Retry("Cannot create directory!"))
                throw EInstallError("Cannot create directory '" + destDir + "'.");
        const std::string dest = JoinInside(destDir, destName);
        std::string source = JoinInside(sourceDir, sourceName);
        if (::access(source.c_str(), F_OK) != 0)
            source = LocateFileName(source); // a medium that shows its names in another case
        host_.StartFile(source, dest, R.UnpackedSize);

        struct stat st;
        // lstat looks at a link itself, so a link at dest counts as existing but not as a regular
        // file, and the chmod below, which would follow it, is skipped.
        bool existed = ::lstat(dest.c_str(), &st) == 0;
        // A read-only file from an earlier run gets its owner write bit, 0400 becoming 0600; the
        // message appears only if that fails.
        if (existed && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR) && ::chmod(dest.c_str(), st.st_mode | S_IWUSR) != 0) {
            TMessageRequest r;
            r.Text = "The file already exists and is in use by another program or is a readonly network file!";
            r.Type = mtError;
            dialogs_.MessageDlg(r);
            throw EInstallError("Cannot write '" + destName + "'.");
        }
        try {
            engine_->CopyFile(source, dest);
            return;
        } catch (const ESourceFileOpenError &) {
            std::optional<std::string> path = host_.AskForDisk(R.DiskNumber, sourceName, base_);
            if (!path)
                throw EInstallError("Cannot find '" + sourceName + "'.");
            host_.NextPicture();
            // The next round reads from here instead of the disk folder; being local, the path is
            // forgotten with this record.
            typedSource = RemoveBackslash(*path);
        } catch (const EDestFileOpenError &) {
            if (existed && (sub == "%WIN%" || sub == "%WINSYS%")) {
                TMessageRequest r;
                r.Text = std::string("Cannot write to destination file. This file may be in use by an other program?\r") +
                         "If " + ProductTitle + " does not work correctly, restart windows and install " +
                         ProductTitle + " again!";
                r.Type = mtWarning;
                r.Buttons = mbAbort | mbIgnore;
                // Ignore returns normally, so CopyFiles counts the file as done.
                if (dialogs_.MessageDlg(r) == mrIgnore)
                    return;
                throw EInstallError("Cannot write '" + destName + "'.");
            }
            if (!Retry(existed ? "Cannot write to destination file. The file already exists and is probably readonly!"
                               : "Cannot write to destination file. Disk Full?"))
                throw EInstallError("Cannot write '" + destName + "'.");
        }
    }
}

void TSetup::Cancel()
{
    if (engine_)
        engine_->Cancel();
    State = isCancelled;
}

void TSetup::CopyFiles()
{
    TDecompressEngine engine([this](TDecompressEngine *, int32_t Count, bool Reading) {
        if (!host_.Terminating())
            host_.FileProgress(Count, Reading);
    });
    engine.Terminating = [this] { return host_.Terminating(); };
    engine_ = &engine;
    host_.NextPicture();
    size_t done = 0;
    try {
        for (const TInstallFileRecord &r : table_) {
            if (host_.Terminating() || State == isCancelled)
                break;
            try {
                CopyFile(r);
            } catch (const EBufferAllocateError &) {
                TMessageRequest m;
                m.Text = "Not enough memory!";
                m.Type = mtError;
                dialogs_.MessageDlg(m);
                throw EInstallError("Not enough memory.");
            } catch (const EDeCompressError &) {
                TMessageRequest m;
                m.Text = "Decompress error, source file might be corrupt!";
                m.Type = mtError;
                dialogs_.MessageDlg(m);
                throw EInstallError("Decompress error.");
            }
            // A cancelled copy returns without an exception, so State is what keeps it out of the
            // count.
            if (State != isCancelled)
                ++done;
        }
    } catch (...) {
        // engine is a local object, so the pointer must be cleared before the exception leaves.
        engine_ = nullptr;
        throw;
    }
    engine_ = nullptr;
    // The count falls short of the table after a cancel or an early stop, and State then stays as
    // it was.
    if (done == table_.size())
        State = isCopied;
}

void TSetup::CreateProgramGroup()
{
    TDDEProgman progman;
    // The group has to be started first because the entries take their category from it.
    progman.CreateGroup(ProductTitle, "", false);
    for (const TInstallFileRecord &r : table_)
        if (*r.ItemCaption)
            progman.AddItem(WithSeparator(DestinationDirectory(r)) + Trimmed(r.DestName), r.ItemCaption, false);
}
