/*
 * Decides from the first eight bytes whether a file is packed, then serves either its raw bytes or
 * their LZSS expansion through the same Read call. Open resets all decoding state and runs
 * ReadHeader. Read can stop at any byte and resume on the next call, because the window, the
 * unused control bits and an unfinished copy stay in the object. Once failed_ is set, Read returns
 * LZERROR_READ until the file is closed or opened again.
 */
#include "platform/lzexpand.h"

#include <cstring>

namespace lz {

namespace {
const uint8_t Magic[8] = {0x53, 0x5A, 0x44, 0x44, 0x88, 0xF0, 0x27, 0x33};
}

LzFile::~LzFile() { Close(); }

void LzFile::Close()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

bool LzFile::Open(const std::string &FileName)
{
    Close();
    file_ = std::fopen(FileName.c_str(), "rb");
    if (!file_)
        return false;
    packed_ = failed_ = false;
    length_ = produced_ = 0;
    headCount_ = headPos_ = 0;
    pos_ = 4080;
    controlBits_ = copyLeft_ = 0;
    std::memset(window_, ' ', sizeof window_);
    // A damaged header does not make Open fail; the caller sees it as LZERROR_READ from the first
    // Read.
    failed_ = !ReadHeader();
    return true;
}

bool LzFile::ReadHeader()
{
    while (headCount_ < 8) {
        int c = std::fgetc(file_);
        // A file shorter than the signature is passed through as it is; only a read error counts
        // as failure.
        if (c == EOF)
            return !std::ferror(file_);
        // Stored before the comparison, so the byte that differs is handed back by Read too.
        head_[headCount_++] = uint8_t(c);
        if (head_[headCount_ - 1] != Magic[headCount_ - 1])
            return true; // not packed: the bytes read so far come first
    }
    packed_ = true;
    headCount_ = 0; // the header is not part of the contents
    uint8_t rest[6];
    if (std::fread(rest, 1, 6, file_) != 6 || rest[0] != 0x41)
        return false;
    nameChar_ = char(rest[1]);
    length_ = uint32_t(rest[2]) | uint32_t(rest[3]) << 8 | uint32_t(rest[4]) << 16 | uint32_t(rest[5]) << 24;
    return true;
}

int LzFile::NextByte()
{
    int c = std::fgetc(file_);
    if (c == EOF && std::ferror(file_))
        failed_ = true;
    return c;
}

int32_t LzFile::Read(uint8_t *Buffer, int32_t Count)
{
    if (!file_)
        return LZERROR_BADINHANDLE;
    if (failed_)
        return LZERROR_READ;
    int32_t n = 0;
    if (!packed_) {
        while (n < Count && headPos_ < headCount_)
            Buffer[n++] = head_[headPos_++];
        if (n < Count) {
            size_t got = std::fread(Buffer + n, 1, size_t(Count - n), file_);
            if (got < size_t(Count - n) && std::ferror(file_))
                return failed_ = true, LZERROR_READ;
            n += int32_t(got);
        }
        return n;
    }
    while (n < Count && produced_ < length_) {
        uint8_t out;
        if (copyLeft_ > 0) {
            out = window_[copyFrom_];
            copyFrom_ = (copyFrom_ + 1) & 0xFFF;
            --copyLeft_;
        } else {
            if (controlBits_ == 0) {
                int c = NextByte();
                if (c == EOF)
                    return failed_ = true, LZERROR_READ;
                control_ = unsigned(c);
                controlBits_ = 8;
            }
            bool literal = control_ & 1;
            control_ >>= 1;
            --controlBits_;
            if (literal) {
                int c = NextByte();
                if (c == EOF)
                    return failed_ = true, LZERROR_READ;
                out = uint8_t(c);
            } else {
                int b1 = NextByte();
                int b2 = b1 == EOF ? EOF : NextByte();
                if (b2 == EOF)
                    return failed_ = true, LZERROR_READ;
                // For b1 = 0xF0 and b2 = 0xF3 this gives 0x0F0 | 0xF00 = 4080 and a length of 6.
                copyFrom_ = (unsigned(b1) | (unsigned(b2) & 0xF0) << 4) & 0xFFF;
                copyLeft_ = (b2 & 0x0F) + 3;
                // No byte is out yet; the copy runs one byte per pass, so it may overlap bytes it
                // has just written.
                continue;
            }
        }
        window_[pos_] = out;
        pos_ = (pos_ + 1) & 0xFFF;
        Buffer[n++] = out;
        ++produced_;
    }
    return n;
}

} // namespace lz
