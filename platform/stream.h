#pragma once
// Binary streams: Read and Write move at most Count bytes and return how many they moved, so a
// short read or write is seen by the caller, who raises the format's own exception.
#include <cstdint>
#include <string>
#include <vector>

enum TSeekOrigin : int { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

class TStream {
public:
    virtual ~TStream() = default;
    virtual int32_t Read(void *Buffer, int32_t Count) = 0;
    virtual int32_t Write(const void *Buffer, int32_t Count) = 0;
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

    int64_t Position() { return Seek(0, soFromCurrent); }
    void SetPosition(int64_t Pos) { Seek(Pos, soFromBeginning); }
    int64_t Size();

    // Whole-buffer forms: raise EStreamError (empty message) when fewer bytes moved.
    void ReadBuffer(void *Buffer, int32_t Count);
    void WriteBuffer(const void *Buffer, int32_t Count);
};

// A stream over a growable block of memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> Data) : data_(std::move(Data)) {}

    int32_t Read(void *Buffer, int32_t Count) override;
    int32_t Write(const void *Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

    const std::vector<uint8_t> &Data() const { return data_; }
    std::vector<uint8_t> &Data() { return data_; }
    void Clear();
    void SetSize(int64_t NewSize);
    void LoadFromFile(const std::string &FileName);
    void SaveToFile(const std::string &FileName) const; // atomic

private:
    std::vector<uint8_t> data_;
    int64_t pos_ = 0;
};

// A read-only stream over bytes owned by someone else (fuzzers, loaders of mapped data).
class TReadOnlyMemoryStream : public TStream {
public:
    TReadOnlyMemoryStream(const void *Data, size_t Size)
        : data_(static_cast<const uint8_t *>(Data)), size_(static_cast<int64_t>(Size)) {}
    int32_t Read(void *Buffer, int32_t Count) override;
    int32_t Write(const void *, int32_t) override { return 0; }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

private:
    const uint8_t *data_;
    int64_t size_;
    int64_t pos_ = 0;
};

enum TFileMode : int { fmOpenRead = 0, fmOpenWrite = 1, fmOpenReadWrite = 2, fmCreate = 0xFFFF };

// A stream on a file. fmCreate creates or truncates. Open failures raise EFOpenError or
// EFCreateError with a message naming the file.
class TFileStream : public TStream {
public:
    TFileStream(const std::string &FileName, int Mode);
    // Takes over an open descriptor (closed with the stream).
    TFileStream(int Handle, const std::string &FileName) : fd_(Handle), name_(FileName) {}
    ~TFileStream() override;
    TFileStream(const TFileStream &) = delete;
    TFileStream &operator=(const TFileStream &) = delete;

    int32_t Read(void *Buffer, int32_t Count) override;
    int32_t Write(const void *Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

    // Flushes to the disk; false when that failed.
    bool Sync();
    // Closes the file now; false when the system reported an error.
    bool Close();
    const std::string &FileName() const { return name_; }

private:
    int fd_ = -1;
    std::string name_;
};
