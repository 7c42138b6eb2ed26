/*
 * Copies or expands one file in chunks and provides the path functions that go with it. CopyFile
 * writes to a ".part" file and renames it at the end, so Dest is replaced in one step. Progress
 * and cancelling share one channel: the callback receives the engine and may call Cancel on it,
 * and the loop looks at the flag after reporting. Errors are thrown as exceptions once the partial
 * file is removed.
 */
#include "installer/decompress.h"

#include <cstdio>
#include <memory>
#include <new>
#include <unistd.h>

#include "platform/lzexpand.h"

TDecompressEngine::TDecompressEngine(TProgressEvent OnProgress) : onProgress_(std::move(OnProgress)) {}

void TDecompressEngine::CopyFile(const std::string &Source, const std::string &Dest)
{
    // Clears a cancel left from an earlier copy, so Cancel takes effect only when called during
    // this one.
    cancel_ = 0;
    lz::LzFile in;
    if (!in.Open(Source))
        throw ESourceFileOpenError("Couldn't open source file:\r" + Source);
    // Lies in the same folder as Dest, so the rename stays within one file system.
    const std::string part = Dest + ".part";
    ::unlink(part.c_str()); // a left-over of an earlier run, or a link planted there
    // The "x" makes the open fail if the name exists again after the unlink, instead of writing
    // into that file.
    std::FILE *out = std::fopen(part.c_str(), "wbx");
    if (!out)
        throw EDestFileOpenError("Couldn't create destination file:\r" + Dest);
    bool done = false;
    try {
        // nothrow gives a null pointer on failure, which is then reported as one of the engine's
        // own errors.
        std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[ChunkSize + 1]);
        if (!buffer)
            throw EBufferAllocateError("Could not init decompression buffers!");
        auto report = [&](int32_t total, bool reading) {
            if (onProgress_)
                onProgress_(this, total, reading);
        };
        int32_t total = 0;
        // Reported before the first read, so the callback can cancel before any data is copied.
        report(0, true);
        if (!cancel_) {
            for (;;) {
                int32_t n = in.Read(buffer.get(), ChunkSize);
                if (n < 0)
                    throw ESourceFileOpenError("Error reading source file:\r" + Source);
                if (n == 0 || (Terminating && Terminating()))
                    break;
                total += n;
                report(total, false);
                // A cancel during the report drops the chunk just read.
                if (cancel_)
                    break;
                if (std::fwrite(buffer.get(), 1, size_t(n), out) != size_t(n))
                    throw EDestFileOpenError("Error writing destination file:\r" + Dest);
                report(total, true);
            }
        }
        // The data is forced to disk before the rename, so Dest does not get its new name ahead of
        // its contents.
        bool flushed = std::fflush(out) == 0 && ::fsync(fileno(out)) == 0;
        bool closed = std::fclose(out) == 0;
        // Tells the handler below that the file is closed already, as closing it twice is
        // undefined.
        out = nullptr;
        if (!cancel_) {
            if (!flushed || !closed)
                throw EDestFileOpenError("Error writing destination file:\r" + Dest);
            if (std::rename(part.c_str(), Dest.c_str()) != 0)
                throw EDestFileOpenError("Couldn't create destination file:\r" + Dest);
            done = true;
        }
    } catch (...) {
        if (out)
            std::fclose(out);
        ::unlink(part.c_str());
        throw;
    }
    if (!done)
        ::unlink(part.c_str());
}

std::string ShortenPath(const std::string &Path, int Maximum)
{
    if (Maximum <= 12 || int(Path.size()) <= Maximum)
        return Path;
    // The path is longer than Maximum here, and Maximum is at least 13, so the subtractions below
    // cannot go below zero.
    if (Path.size() > 1 && Path[1] == ':')
        return Path.substr(0, 1) + ":\\..." + Path.substr(Path.size() - size_t(Maximum - 5));
    return "\\..." + Path.substr(Path.size() - size_t(Maximum - 3));
}

std::string SourceDirectoryFor(int DiskNumber, const std::string &BaseDir, std::string &CurrentDir,
                               int &CurrentDisk)
{
    if (DiskNumber == CurrentDisk)
        return CurrentDir;
    // Built from the old disk number: with disk 1 in "/m/DISK1", a file of disk 2 gives
    // "/m/DISK2". CurrentDisk must therefore change only after the directory has been worked out.
    std::string ending = "DISK" + std::to_string(CurrentDisk);
    if (CurrentDisk != 0 && CurrentDir.size() >= ending.size() &&
        CurrentDir.compare(CurrentDir.size() - ending.size(), ending.size(), ending) == 0)
        CurrentDir = CurrentDir.substr(0, CurrentDir.size() - ending.size()) + "DISK" + std::to_string(DiskNumber);
    else
        CurrentDir = BaseDir;
    CurrentDisk = DiskNumber;
    return CurrentDir;
}

// Splits Relative at both kinds of separator and appends the parts one by one, checking each. "/x"
// with "a\b//c" gives "/x/a/b/c".
std::string JoinInside(const std::string &Base, const std::string &Relative)
{
    if (Relative.size() > 1 && Relative[1] == ':')
        throw EUnsafePathError("Unsafe path '" + Relative + "'.");
    std::string result = Base;
    size_t i = 0;
    while (i < Relative.size()) {
        size_t j = Relative.find_first_of("/\\", i);
        if (j == std::string::npos)
            j = Relative.size();
        std::string part = Relative.substr(i, j - i);
        i = j + 1;
        // Empty parts come from leading, doubled or trailing separators; skipping them keeps an
        // absolute path from replacing Base.
        if (part.empty())
            continue;
        bool control = false;
        // Read as unsigned, so bytes from 0x80 up, as in UTF-8 names, are not negative and do not
        // count as control characters.
        for (unsigned char c : part)
            control |= c < 0x20 || c == 0x7F;
        if (part == "." || part == ".." || control)
            throw EUnsafePathError("Unsafe path '" + Relative + "'.");
        if (result.empty() || result.back() != '/')
            result += '/';
        result += part;
    }
    return result;
}
