#include "platform/atomicfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/exceptions.h"
#include "platform/stream.h"

namespace {

// A file stream on a descriptor that mkstemp already opened.
class TTempFileStream : public TStream {
public:
    explicit TTempFileStream(int fd) : fd_(fd) {}
    int32_t Read(void *Buffer, int32_t Count) override
    {
        ssize_t n = ::read(fd_, Buffer, static_cast<size_t>(Count));
        return n < 0 ? 0 : static_cast<int32_t>(n);
    }
    int32_t Write(const void *Buffer, int32_t Count) override
    {
        int32_t done = 0;
        auto *p = static_cast<const uint8_t *>(Buffer);
        while (done < Count) {
            ssize_t n = ::write(fd_, p + done, static_cast<size_t>(Count - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<int32_t>(n);
        }
        return done;
    }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override
    {
        int whence = Origin == soFromBeginning ? SEEK_SET : Origin == soFromCurrent ? SEEK_CUR : SEEK_END;
        return ::lseek(fd_, static_cast<off_t>(Offset), whence);
    }

private:
    int fd_;
};

} // namespace

void SaveFileAtomically(const std::string &FileName, const std::function<void(TStream &)> &Writer)
{
    std::string tmpl = FileName + ".tmpXXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        throw EFCreateError("Cannot create file " + FileName + ": " + std::strerror(errno));
    // Keep the permissions of the file being replaced, else the usual ones for a new file.
    struct stat st {};
    if (::stat(FileName.c_str(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
    else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    try {
        TTempFileStream s(fd);
        Writer(s);
        if (::fsync(fd) != 0)
            throw EFCreateError("Cannot write file " + FileName + ": " + std::strerror(errno));
    } catch (...) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        throw;
    }
    if (::close(fd) != 0 || ::rename(tmpl.c_str(), FileName.c_str()) != 0) {
        int err = errno;
        ::unlink(tmpl.c_str());
        throw EFCreateError("Cannot write file " + FileName + ": " + std::strerror(err));
    }
}
