/*
 * Implements streams over memory and over file descriptors behind one interface, with the size and
 * whole-buffer helpers built on the virtual Read, Write and Seek. The memory streams keep their
 * own position, while a file stream uses the descriptor's. Loading a memory stream reads through a
 * TFileStream, and saving one writes through SaveFileAtomically.
 */
#include "platform/stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/atomicfile.h"
#include "platform/exceptions.h"

// Measures by seeking to the end and back, so the stream must be seekable; the position is
// restored before returning.
int64_t TStream::Size()
{
    int64_t pos = Seek(0, soFromCurrent);
    int64_t size = Seek(0, soFromEnd);
    Seek(pos, soFromBeginning);
    return size;
}

void TStream::ReadBuffer(void *Buffer, int32_t Count)
{
    if (Count != 0 && Read(Buffer, Count) != Count)
        throw EStreamError();
}

void TStream::WriteBuffer(const void *Buffer, int32_t Count)
{
    if (Count != 0 && Write(Buffer, Count) != Count)
        throw EStreamError();
}

// Shared by the memory streams. With size 10, an offset of -3 from the end gives 7 and -12 is held
// at 0; the upper end is left to the caller.
static int64_t seekTarget(int64_t pos, int64_t size, int64_t offset, TSeekOrigin origin)
{
    int64_t base = origin == soFromBeginning ? 0 : origin == soFromCurrent ? pos : size;
    return std::max<int64_t>(0, base + offset);
}

int32_t TMemoryStream::Read(void *Buffer, int32_t Count)
{
    if (Count <= 0 || pos_ >= static_cast<int64_t>(data_.size()))
        return 0;
    int64_t n = std::min<int64_t>(Count, static_cast<int64_t>(data_.size()) - pos_);
    std::memcpy(Buffer, data_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return static_cast<int32_t>(n);
}

int32_t TMemoryStream::Write(const void *Buffer, int32_t Count)
{
    if (Count <= 0)
        return 0;
    // The position may lie past the end after a Seek; resize fills the gap with zeros. With 4
    // bytes held and position 6, writing 2 bytes gives size 8 with bytes 4 and 5 zero.
    if (pos_ + Count > static_cast<int64_t>(data_.size()))
        data_.resize(static_cast<size_t>(pos_ + Count));
    std::memcpy(data_.data() + pos_, Buffer, static_cast<size_t>(Count));
    pos_ += Count;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    pos_ = seekTarget(pos_, static_cast<int64_t>(data_.size()), Offset, Origin);
    return pos_;
}

void TMemoryStream::Clear()
{
    data_.clear();
    pos_ = 0;
}

void TMemoryStream::SetSize(int64_t NewSize)
{
    data_.resize(static_cast<size_t>(std::max<int64_t>(0, NewSize)));
    // Shrinking pulls the position back to the new end; growing leaves it where it was.
    pos_ = std::min<int64_t>(pos_, static_cast<int64_t>(data_.size()));
}

void TMemoryStream::LoadFromFile(const std::string &FileName)
{
    TFileStream f(FileName, fmOpenRead);
    int64_t size = f.Size();
    // Read into a separate buffer, so the old contents survive when opening the file or allocating
    // throws.
    std::vector<uint8_t> buf(static_cast<size_t>(size));
    size_t done = 0;
    while (done < buf.size()) {
        // Read takes a 32-bit count, so larger files go in pieces of at most 1 << 30 bytes.
        int32_t chunk = static_cast<int32_t>(std::min<size_t>(buf.size() - done, 1 << 30));
        int32_t n = f.Read(buf.data() + done, chunk);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    buf.resize(done);
    data_ = std::move(buf);
    pos_ = 0;
}

void TMemoryStream::SaveToFile(const std::string &FileName) const
{
    SaveFileAtomically(FileName, [this](TStream &s) {
        size_t done = 0;
        while (done < data_.size()) {
            int32_t chunk = static_cast<int32_t>(std::min<size_t>(data_.size() - done, 1 << 30));
            // A short write throws EStreamError out of the callback.
            s.WriteBuffer(data_.data() + done, chunk);
            done += static_cast<size_t>(chunk);
        }
    });
}

int32_t TReadOnlyMemoryStream::Read(void *Buffer, int32_t Count)
{
    if (Count <= 0 || pos_ >= size_)
        return 0;
    int64_t n = std::min<int64_t>(Count, size_ - pos_);
    std::memcpy(Buffer, data_ + pos_, static_cast<size_t>(n));
    pos_ += n;
    return static_cast<int32_t>(n);
}

int64_t TReadOnlyMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    // Unlike TMemoryStream, the position cannot pass the end, since nothing can be written there.
    pos_ = std::min(seekTarget(pos_, size_, Offset, Origin), size_);
    return pos_;
}

TFileStream::TFileStream(const std::string &FileName, int Mode) : name_(FileName)
{
    // Tested first as a whole value: the low two bits of fmCreate are 3, which the code below
    // would open read-only.
    if (Mode == fmCreate) {
        fd_ = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0)
            throw EFCreateError("Cannot create file " + FileName + ": " + std::strerror(errno));
        return;
    }
    // Only the low two bits choose the access; higher bits in Mode are ignored.
    int flags = (Mode & 3) == fmOpenWrite ? O_WRONLY : (Mode & 3) == fmOpenReadWrite ? O_RDWR : O_RDONLY;
    fd_ = ::open(FileName.c_str(), flags | O_CLOEXEC);
    if (fd_ < 0)
        throw EFOpenError("Cannot open file " + FileName + ": " + std::strerror(errno));
}

TFileStream::~TFileStream()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Repeats until Count bytes have arrived, the file ends or an error occurs, so a short kernel read
// does not show as a short result. A call interrupted by a signal is retried, and bytes read
// before an error are still counted.
int32_t TFileStream::Read(void *Buffer, int32_t Count)
{
    int32_t done = 0;
    auto *p = static_cast<uint8_t *>(Buffer);
    while (done < Count) {
        ssize_t n = ::read(fd_, p + done, static_cast<size_t>(Count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int32_t TFileStream::Write(const void *Buffer, int32_t Count)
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

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    int whence = Origin == soFromBeginning ? SEEK_SET : Origin == soFromCurrent ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(fd_, static_cast<off_t>(Offset), whence);
    // A refused seek, such as one before the start, leaves the position alone and returns it,
    // where the memory streams would go to 0.
    return r < 0 ? ::lseek(fd_, 0, SEEK_CUR) : r;
}

bool TFileStream::Sync()
{
    return ::fsync(fd_) == 0;
}

bool TFileStream::Close()
{
    if (fd_ < 0)
        return true;
    int r = ::close(fd_);
    // Forgotten even after an error, so the destructor cannot close a number the system has since
    // given to another file.
    fd_ = -1;
    return r == 0;
}
