#pragma once
// Reading files packed by the Microsoft compression tool (the "SZDD" format) and passing every other
// file through unchanged: the expansion calls the installers copy through.
//
// Packed layout, little endian: 8 bytes 53 5A 44 44 88 F0 27 33, one mode byte 0x41 ('A'), one byte
// with the last character of the unpacked name, the unpacked length (32-bit unsigned), then the LZSS
// body: a control byte read from its lowest bit up, a 1 bit is one literal byte, a 0 bit a pair b1 b2
// that copies (b2 & 0x0F) + 3 bytes from the 4096-byte window at b1 | (b2 & 0xF0) << 4. The window
// starts filled with blanks and writing starts at position 4080.
//
// The packed file is untrusted: expansion stops at the header's length, and a header cut short, an
// unknown mode or a body that ends before the length is a read error. Memory stays fixed whatever the
// header claims.
#include <cstdint>
#include <cstdio>
#include <string>

namespace lz {

constexpr int32_t LZERROR_BADINHANDLE = -1;
constexpr int32_t LZERROR_READ = -3;

class LzFile {
public:
    LzFile() = default;
    LzFile(const LzFile &) = delete;
    LzFile &operator=(const LzFile &) = delete;
    ~LzFile();

    // Opens FileName for reading; false when the file cannot be opened.
    bool Open(const std::string &FileName);
    // Up to Count expanded bytes into Buffer: the number read, 0 at the end, or a negative error code
    // (LZERROR_READ for a damaged or truncated packed file and for a failing read).
    int32_t Read(uint8_t *Buffer, int32_t Count);
    void Close();

    bool Packed() const { return packed_; }
    // The header's unpacked length (valid when Packed()).
    uint32_t ExpandedLength() const { return length_; }
    // The header's missing last character of the name (valid when Packed()).
    char NameChar() const { return nameChar_; }

private:
    int NextByte(); // -1 at the end of the file
    bool ReadHeader();

    std::FILE *file_ = nullptr;
    bool packed_ = false;
    bool failed_ = false;
    uint32_t length_ = 0;
    uint32_t produced_ = 0;
    char nameChar_ = 0;
    // Bytes read ahead while looking for the header, given back first.
    uint8_t head_[14] = {};
    int headCount_ = 0;
    int headPos_ = 0;
    // LZSS state.
    uint8_t window_[4096] = {};
    unsigned pos_ = 4080;
    unsigned control_ = 0;
    int controlBits_ = 0;
    unsigned copyFrom_ = 0;
    int copyLeft_ = 0;
};

} // namespace lz
