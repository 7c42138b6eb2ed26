#pragma once
// The common header at offset 0 of project (*.prj), grammar (*.ig, *.igg) and diagram (*.igd) files:
// checksum, signature, version and build, file kind, creation and modification times, author,
// description, display name and grammar reference.
//
// Layout (little endian; strings in full capacity: a length byte, then the capacity in characters):
//     0  2  checksum            15  2  FormatLevel          74 256 Description
//     2  8  signature           17  8  Created             330  41 Name
//    10  1  MajorVersion        25  8  Modified            371 256 IGFileName "?" BaseDirectory
//    11  1  MinorVersion        33 41  Author              627   1 ExcludeOptionalRoles (grammar)
//    12  2  Build
//    14  1  FileKind
// Builds 18 and 19 have no FormatLevel; every later field stands two bytes earlier. They are read,
// never written. The checksum covers bytes 2 up to DataSize() - 1 (exclusive).
#include <cstdint>
#include <memory>
#include <string>

#include "engine/entrykinds.h"
#include "platform/exceptions.h"
#include "platform/object.h"
#include "platform/stream.h"

// ---- Dates ---------------------------------------------------------------------------------------
// A date and time: the integral part counts days so that 1 January of the year 1 (proleptic
// Gregorian) is day 1; the fraction is the part of the day that has passed.
using TDateTime = double;

TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour = 0, int Minute = 0, int Second = 0,
                         int MilliSecond = 0);
// The current local date and time (from the clock set by SetNowClock, the system clock by default).
TDateTime Now();
using TNowClock = TDateTime (*)();
// Replaces the clock behind Now() (nullptr: the system clock again) and returns the previous one.
TNowClock SetNowClock(TNowClock Clock);

// ---- Exceptions ----------------------------------------------------------------------------------
class EInvalidStreamVersion : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EOldStreamVersion : public EInvalidStreamVersion {
public:
    using EInvalidStreamVersion::EInvalidStreamVersion;
};

class EStreamVersionBuildInvalid : public EInvalidStreamVersion {
public:
    using EInvalidStreamVersion::EInvalidStreamVersion;
};

class EStreamCorrupt : public EInvalidStreamVersion {
public:
    using EInvalidStreamVersion::EInvalidStreamVersion;
};

class EInvalidStream : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// ---- Constants -----------------------------------------------------------------------------------
constexpr uint8_t FileHeaderMajorVersion = 4;
constexpr uint8_t FileHeaderMinorVersion = 0;
constexpr uint16_t FileHeaderBuild = 20;
constexpr uint16_t FileHeaderFormatLevel = 16;
constexpr size_t FileHeaderAuthorSize = 40;
constexpr size_t FileHeaderDescriptionSize = 255;
constexpr size_t FileHeaderNameSize = 40;
constexpr size_t FileHeaderReferenceSize = 255;
// Bytes of a header on file: project and diagram headers; grammar headers have one more.
constexpr int32_t FileHeaderSize = 627;

// ---- Headers -------------------------------------------------------------------------------------
class TFileHeader : public TObject {
public:
    // A new header: version 4.0 build 20, FormatLevel 16, kind pkUnknown, both dates now, the author
    // the registered user name (cut to 40 characters), every other text empty.
    TFileHeader();
    ~TFileHeader() override = default;

    // Reads and checks a header at the stream's position (the file start), leaving the stream
    // behind it. Raises EStreamCorrupt, EInvalidStream, EOldStreamVersion or
    // EStreamVersionBuildInvalid with the message the user sees.
    static std::unique_ptr<TFileHeader> Load(TStream &Stream);

    // Writes the header with a checksum placeholder, as version 4.0 build 20, Modified := now.
    // Headers reach a file through WriteFileHeader, which fills in the checksum.
    virtual void Store(TStream &Stream);
    // Header bytes after the signature in the current layout.
    virtual int32_t DataSize() const { return 617; }

    uint8_t MajorVersion = 0;
    uint8_t MinorVersion = 0;
    uint16_t Build = 0;
    uint8_t FileKind = 0;      // a TProjectEntryKind
    uint16_t FormatLevel = 0;  // 0 in a header read from build 18 or 19
    TDateTime Created = 0;
    TDateTime Modified = 0;
    std::string Author;        // at most 40 characters
    std::string Description;   // at most 255 characters, CR LF between lines
    std::string Name;          // at most 40 characters
    std::string BaseDirectory; // with trailing backslash
    std::string IGFileName;    // the referenced grammar, often relative; empty when none

protected:
    struct LoadTag {};
    // Every field zero, as a header that is about to be read starts.
    explicit TFileHeader(LoadTag) {}
    // The checks and fields of Load; descendants read and check what is theirs after it.
    virtual void ReadFrom(TStream &Stream);
};

class TProjectHeader : public TFileHeader {
public:
    TProjectHeader();
    // As TFileHeader::Load; a file kind other than pkProject raises EInvalidStream.
    static std::unique_ptr<TProjectHeader> Load(TStream &Stream);

protected:
    explicit TProjectHeader(LoadTag Tag) : TFileHeader(Tag) {}
    void ReadFrom(TStream &Stream) override;
};

class TMHeader : public TFileHeader {
public:
    TMHeader();
    // As TFileHeader::Load, then the ExcludeOptionalRoles byte; the file kind is not checked.
    static std::unique_ptr<TMHeader> Load(TStream &Stream);
    void Store(TStream &Stream) override;
    int32_t DataSize() const override { return TFileHeader::DataSize() + 1; }

    uint8_t ExcludeOptionalRoles = 0; // Boolean; 1 in a new header

protected:
    explicit TMHeader(LoadTag Tag) : TFileHeader(Tag) {}
    void ReadFrom(TStream &Stream) override;
};

class TIGDHeader : public TFileHeader {
public:
    TIGDHeader();
    // As TFileHeader::Load; a file kind other than pkIGD raises EInvalidStream.
    static std::unique_ptr<TIGDHeader> Load(TStream &Stream);
    // An IGFileName equal to "<New IG>" is cleared first.
    void Store(TStream &Stream) override;

protected:
    explicit TIGDHeader(LoadTag Tag) : TFileHeader(Tag) {}
    void ReadFrom(TStream &Stream) override;
};

// ---- Writing and checksum ------------------------------------------------------------------------
// Writes Header at offset 0 of Stream with its checksum and leaves the stream at the end of the
// header, where the body follows. Stream errors propagate.
void WriteFileHeader(TFileHeader &Header, TStream &Stream);
inline void WriteFileHeader(TStream &Stream, TFileHeader &Header) { WriteFileHeader(Header, Stream); }

// The 16-bit checksum of the stream bytes from Start up to, not including, Stop: per block of
// 10,240 bytes the k words w1..wk add (wj XOR (k - j + 1)); an odd last byte of a block is not
// counted. Leaves the stream where the reading stopped.
uint16_t StreamChecksum(TStream &Stream, int32_t Start, int32_t Stop);
bool ChecksumMatches(TStream &Stream, int32_t Start, int32_t Stop, uint16_t Stored);
