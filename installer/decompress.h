#pragma once
// The installer's copy engine: expands a packed file (or copies a plain one) in chunks, reporting
// progress and honouring a cancel request, plus the path helpers the copy loop uses.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/exceptions.h"

class EDeCompressError : public Exception {
public:
    using Exception::Exception;
};
class ESourceFileOpenError : public EDeCompressError {
public:
    using EDeCompressError::EDeCompressError;
};
class EDestFileOpenError : public EDeCompressError {
public:
    using EDeCompressError::EDeCompressError;
};
class EBufferAllocateError : public EDeCompressError {
public:
    using EDeCompressError::EDeCompressError;
};
// A name from the file table or the medium that would leave the folder it belongs in.
class EUnsafePathError : public Exception {
public:
    using Exception::Exception;
};

class TDecompressEngine {
public:
    // Sender, bytes read so far, true while reading and false while writing.
    using TProgressEvent = std::function<void(TDecompressEngine *, int32_t, bool)>;

    static constexpr int32_t ChunkSize = 30720;

    explicit TDecompressEngine(TProgressEvent OnProgress = {});

    // Copies Source to Dest, expanding it when it is packed. The contents go to a file beside Dest
    // that replaces it only when the whole file was read and written; on an error or a cancel that
    // file is removed and an older Dest stays as it was.
    void CopyFile(const std::string &Source, const std::string &Dest);
    void Cancel() { cancel_ = 1; }
    // Asked before each chunk: true stops the copy as at the end of the source.
    std::function<bool()> Terminating;

private:
    TProgressEvent onProgress_;
    uint8_t cancel_ = 0;
};

// Path shortened for a label: with a drive letter "X:\..." and the last (Maximum - 5) characters,
// without "\..." and the last (Maximum - 3); unchanged when Maximum is 12 or less or the path fits.
std::string ShortenPath(const std::string &Path, int Maximum);

// The source directory for a file of disk DiskNumber. CurrentDir and CurrentDisk are the copy loop's
// state and are updated: a directory ending in "DISK" + the current number moves to the new number's
// directory beside it, anything else falls back to BaseDir.
std::string SourceDirectoryFor(int DiskNumber, const std::string &BaseDir, std::string &CurrentDir,
                               int &CurrentDisk);

// Base joined with Relative (a '\' read as a separator, a leading separator dropped). Raises
// EUnsafePathError when Relative names a drive ("X:") or has a "." or ".." component or a control
// character, so the result always lies inside Base. An empty Relative gives Base.
std::string JoinInside(const std::string &Base, const std::string &Relative);
