/*
 * Writer fills a memory stream, whose bytes go in blocks to a temporary file that is synced,
 * closed and then renamed over the target. The sync has to come before the rename, or a crash
 * could leave the target's name on contents that never reached the disk.
 */
#include "platform/atomicfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/exceptions.h"
#include "platform/stream.h"


void SaveFileAtomically(const std::string &FileName, const std::function<void(TStream &)> &Writer)
{
    std::string tmpl = FileName + ".tmpXXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        throw EFCreateError("Cannot create file " + FileName + ": " + std::strerror(errno));
    // Keep the permissions of the file being replaced, else the usual ones for a new file.
    struct stat st {};
    // mkstemp creates the file with mode 0600, so the mode has to be set explicitly.
    if (::stat(FileName.c_str(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
    else {
        // The umask can be read only by setting it, so it is put back at once.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    TFileStream s(fd, tmpl);
    try {
        // Formats write field by field: collect them in memory and hand the file whole blocks.
        TMemoryStream buffer;
        Writer(buffer);
        const std::vector<uint8_t> &bytes = buffer.Data();
        constexpr size_t Block = size_t(1) << 24;
        // For 40,000,000 bytes the blocks are 16,777,216, 16,777,216 and 6,445,568.
        for (size_t done = 0; done < bytes.size();) {
            const int32_t n = int32_t(std::min(Block, bytes.size() - done));
            if (s.Write(bytes.data() + done, n) != n)
                throw EFCreateError("Cannot write file " + FileName + ": " + std::strerror(errno));
            done += size_t(n);
        }
        if (!s.Sync())
            throw EFCreateError("Cannot write file " + FileName + ": " + std::strerror(errno));
    } catch (...) {
        s.Close();
        ::unlink(tmpl.c_str());
        throw;
    }
    if (!s.Close() || ::rename(tmpl.c_str(), FileName.c_str()) != 0) {
        // unlink may overwrite errno, so it is saved first.
        int err = errno;
        ::unlink(tmpl.c_str());
        throw EFCreateError("Cannot write file " + FileName + ": " + std::strerror(err));
    }
}
