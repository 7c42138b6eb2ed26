/*
 * Reads, checks and writes the header that stands at the start of a file, and supplies the dates
 * and the checksum it needs. On reading, a Load function makes a zeroed object and ReadFrom
 * verifies the checksum over the raw bytes before it interprets a field; the descendants then
 * check the kind or read their extra byte. On writing, Store lays the fields out in file order
 * behind an empty checksum, and WriteFileHeader computes the sum and patches it in. Both
 * directions must keep the same field order, widths and checksum range. The clock behind Now() is
 * shared by all headers.
 */
#include "engine/fileheader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "engine/sysinfo.h"
#include "platform/binio.h"

// ---- Dates ---------------------------------------------------------------------------------------

namespace {

// Days from 1 January 1970 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // The year is taken to begin in March, so January and February count as months 10 and 11 of
    // the year before and a leap day falls at the year's end.
    y -= m <= 2;
    // Division truncates toward zero; subtracting 399 first makes negative years round down, which
    // keeps yoe in 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 1 January 1970: y = 1969, era = 4, yoe = 369, doy =
    // 306, doe = 135080, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Day number of 1 January 1970 when 1 January of the year 1 is day 1.
constexpr int64_t UnixEpochDay = 719163;

TDateTime SystemNow()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    std::time_t t = static_cast<std::time_t>(ms / 1000);
    int msec = static_cast<int>(ms % 1000);
    // Before 1970 the remainder is negative. At -1 ms, t = 0 and msec = -1 become t = -1 and msec
    // = 999, the same instant with a valid millisecond part.
    if (msec < 0) {
        msec += 1000;
        --t;
    }
    std::tm local{};
    if (!localtime_r(&t, &local))
        return 0;
    // A leap second, reported as 60, is held at 59 so that the time does not run into the next
    // minute.
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, std::min(local.tm_sec, 59), msec);
}

// Null means the system clock.
TNowClock CurrentClock = nullptr;

} // namespace

TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int MilliSecond)
{
    // The parts are not range-checked; Month must be 1 to 12. Noon on 2 January 1970 gives day 1 +
    // 719163 = 719164 and the fraction 0.5, so 719164.5.
    const int64_t day = DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) + UnixEpochDay;
    const int64_t msOfDay = ((int64_t(Hour) * 60 + Minute) * 60 + Second) * 1000 + MilliSecond;
    return static_cast<double>(day) + static_cast<double>(msOfDay) / 86400000.0;
}

TDateTime Now() { return CurrentClock ? CurrentClock() : SystemNow(); }

// The previous clock is returned so that a caller can put it back after a temporary replacement.
TNowClock SetNowClock(TNowClock Clock)
{
    TNowClock old = CurrentClock;
    CurrentClock = Clock;
    return old;
}

// ---- Checksum ------------------------------------------------------------------------------------

uint16_t StreamChecksum(TStream &Stream, int32_t Start, int32_t Stop)
{
    constexpr int32_t BlockSize = 10240;
    std::vector<uint8_t> buffer(BlockSize);
    Stream.SetPosition(Start);
    uint16_t sum = 0;
    for (;;) {
        // Stop is an absolute stream position, not a length. If the position is already at or past
        // it, want becomes 0 and the loop ends.
        const int64_t left = int64_t(Stop) - Stream.Position();
        const int32_t want = static_cast<int32_t>(std::clamp<int64_t>(left, 0, BlockSize));
        const int32_t n = want > 0 ? Stream.Read(buffer.data(), want) : 0;
        if (n <= 0)
            return sum;
        const int32_t k = n / 2;
        for (int32_t j = 1; j <= k; ++j) {
            const uint16_t w = binio::get16(buffer.data() + 2 * (j - 1));
            // The XOR with the countdown makes the sum depend on word order. Words 1 and 2 give (1
            // XOR 2) + (2 XOR 1) = 6, while 2 and 1 give (2 XOR 2) + (1 XOR 1) = 0. The sum wraps
            // at 16 bits.
            sum = static_cast<uint16_t>(sum + (w ^ static_cast<uint16_t>(k - j + 1)));
        }
        // A short block is taken as the last one. The countdown starts from the words actually
        // read, so the block size is part of the checksum's definition and cannot be changed
        // freely.
        if (n < BlockSize)
            return sum;
    }
}

bool ChecksumMatches(TStream &Stream, int32_t Start, int32_t Stop, uint16_t Stored)
{
    return StreamChecksum(Stream, Start, Stop) == Stored;
}

// ---- Field forms ---------------------------------------------------------------------------------

namespace {

const char InvalidFileFormat[] = "Invalid file format.";
const uint8_t Signature[8] = {7, 'T', 'a', 'r', 'v', 'e', 'k', ' '};
const uint8_t AltSignature[8] = {7, 'O', 'R', 'V', 'A', 'N', 'D', 'E'};

// Patterns with two conversions leave C unused, which printf-style formatting permits. Text beyond
// 159 characters is cut.
std::string Format(const char *Pattern, int A, int B, int C = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, Pattern, A, B, C);
    return text;
}

// Reads up to Count bytes and returns how many arrived; what the stream does not deliver stays zero.
int32_t ReadZeroFilled(TStream &Stream, uint8_t *Buffer, int32_t Count)
{
    std::memset(Buffer, 0, static_cast<size_t>(Count));
    int32_t done = 0;
    // A stream may deliver less than asked for in one call, so reading goes on until the buffer is
    // full or nothing more arrives.
    while (done < Count) {
        const int32_t n = Stream.Read(Buffer + done, Count - done);
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

uint8_t ReadByte(TStream &Stream)
{
    uint8_t b;
    ReadZeroFilled(Stream, &b, 1);
    return b;
}

uint16_t ReadWord(TStream &Stream)
{
    uint8_t b[2];
    ReadZeroFilled(Stream, b, 2);
    return binio::get16(b);
}

double ReadDouble(TStream &Stream)
{
    uint8_t b[8];
    ReadZeroFilled(Stream, b, 8);
    // The bytes are assembled low byte first by shifting, so the result does not depend on the
    // machine's byte order. PutDouble is the counterpart.
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i)
        u |= uint64_t(b[i]) << (8 * i);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

// A string field of the given capacity; a length byte above the capacity reads as the capacity.
std::string ReadFixedString(TStream &Stream, size_t Capacity)
{
    std::vector<uint8_t> b(Capacity + 1);
    // The full capacity is consumed whatever the length byte says; otherwise the next field would
    // be read from the wrong offset.
    ReadZeroFilled(Stream, b.data(), static_cast<int32_t>(b.size()));
    const size_t len = std::min<size_t>(b[0], Capacity);
    return std::string(reinterpret_cast<const char *>(b.data() + 1), len);
}

void PutByte(std::vector<uint8_t> &Out, uint8_t V) { Out.push_back(V); }

void PutWord(std::vector<uint8_t> &Out, uint16_t V)
{
    Out.push_back(uint8_t(V));
    Out.push_back(uint8_t(V >> 8));
}

void PutDouble(std::vector<uint8_t> &Out, double V)
{
    uint64_t u;
    std::memcpy(&u, &V, 8);
    for (int i = 0; i < 8; ++i)
        Out.push_back(uint8_t(u >> (8 * i)));
}

// Length byte and the text cut to Capacity, unused characters zero.
void PutFixedString(std::vector<uint8_t> &Out, const std::string &S, size_t Capacity)
{
    // Capacity may be at most 255 because the length must fit one byte. "abc" with capacity 40
    // gives the byte 3, three characters and 37 zeros, 41 bytes in all.
    const size_t len = std::min(S.size(), Capacity);
    Out.push_back(static_cast<uint8_t>(len));
    Out.insert(Out.end(), S.begin(), S.begin() + static_cast<std::ptrdiff_t>(len));
    Out.insert(Out.end(), Capacity - len, 0);
}

std::string RegisteredUserName()
{
    // SystemInfo may be null, in which case the author stays empty.
    const std::string name = SystemInfo ? SystemInfo->UserName : std::string();
    return name.substr(0, FileHeaderAuthorSize);
}

} // namespace

// ---- TFileHeader ---------------------------------------------------------------------------------

TFileHeader::TFileHeader()
    : MajorVersion(FileHeaderMajorVersion), MinorVersion(FileHeaderMinorVersion), Build(FileHeaderBuild),
      FileKind(pkUnknown), FormatLevel(FileHeaderFormatLevel), Author(RegisteredUserName())
{
    // The clock is asked once, so a new header has exactly equal dates.
    Created = Now();
    Modified = Created;
}

std::unique_ptr<TFileHeader> TFileHeader::Load(TStream &Stream)
{
    // The tagged constructor skips the defaults of a new header. If ReadFrom throws, the
    // unique_ptr frees the half-read object.
    std::unique_ptr<TFileHeader> header(new TFileHeader(LoadTag{}));
    header->ReadFrom(Stream);
    return header;
}

void TFileHeader::ReadFrom(TStream &Stream)
{
    // 1. The stored checksum.
    uint8_t word[2];
    if (ReadZeroFilled(Stream, word, 2) < 2)
        throw EStreamCorrupt(InvalidFileFormat);
    const uint16_t stored = binio::get16(word);

    // 2. The current range, then the range of builds 18 and 19.
    const int32_t p = static_cast<int32_t>(Stream.Position());
    // DataSize() is virtual, so the range ends at 616 for a project or diagram header and at 617
    // for a grammar header. The older layout lacks the two FormatLevel bytes, hence the second try
    // with an end two bytes lower.
    if (!ChecksumMatches(Stream, p, DataSize() - 1, stored)) {
        Stream.SetPosition(p);
        if (!ChecksumMatches(Stream, p, DataSize() - 3, stored))
            throw EStreamCorrupt("File structure corrupt.");
    }

    // 3. The signature.
    Stream.SetPosition(p);
    uint8_t sig[8];
    ReadZeroFilled(Stream, sig, 8);
    if (std::memcmp(sig, Signature, 8) != 0 && std::memcmp(sig, AltSignature, 8) != 0) {
        // This byte pattern only selects a more helpful message. The last three bytes are 3, 0 and
        // 3, so the user reads version 3.03.
        if (sig[0] == 0xCD && sig[1] == 0x0B && sig[5] == 3 && sig[6] == 0 && sig[7] == 3)
            throw EOldStreamVersion(
                Format("Cannot directly load files that were made with QNC-Duvizire %d.%d%d", sig[5], sig[6], sig[7]));
        throw EInvalidStream(InvalidFileFormat);
    }

    // 4. Version.
    MajorVersion = ReadByte(Stream);
    MinorVersion = ReadByte(Stream);
    Build = ReadWord(Stream);
    // Tested before the build, so that an older major version gets its own message. A higher major
    // version passes here and is judged by its build alone.
    if (MajorVersion < FileHeaderMajorVersion)
        throw EOldStreamVersion(
            Format("Cannot load files that were made with Tarvek Duvizire version %d.%d", MajorVersion, MinorVersion));

    // 5. Build.
    if (Build != 20 && Build != 19 && Build != 18)
        throw EStreamVersionBuildInvalid(
            Format("File build version (%d) is not compatible with current build version (%d)", Build, FileHeaderBuild));

    // 6. Kind.
    FileKind = ReadByte(Stream);
    if (FileKind >= 128)
        throw EInvalidStream(InvalidFileFormat);

    // 7. FormatLevel, stored by build 20 only.
    FormatLevel = Build == 20 ? ReadWord(Stream) : 0;

    // 8. Dates and texts; a field the file does not reach stays zero.
    Created = ReadDouble(Stream);
    Modified = ReadDouble(Stream);
    Author = ReadFixedString(Stream, FileHeaderAuthorSize);
    Description = ReadFixedString(Stream, FileHeaderDescriptionSize);
    Name = ReadFixedString(Stream, FileHeaderNameSize);
    const std::string reference = ReadFixedString(Stream, FileHeaderReferenceSize);
    // The first question mark separates the two parts: "a.ig?C:\x\" gives IGFileName "a.ig" and
    // BaseDirectory "C:\x\". Without one, the whole text is the grammar name.
    const size_t q = reference.find('?');
    if (q == std::string::npos) {
        IGFileName = reference;
        BaseDirectory.clear();
    } else {
        IGFileName = reference.substr(0, q);
        BaseDirectory = reference.substr(q + 1);
    }
}

void TFileHeader::Store(TStream &Stream)
{
    // The object itself is brought to the current version, not just the bytes. FormatLevel is
    // written as it stands, so a header read from build 18 or 19 stores 0 unless it is set anew.
    MajorVersion = FileHeaderMajorVersion;
    MinorVersion = FileHeaderMinorVersion;
    Build = FileHeaderBuild;

    std::vector<uint8_t> out;
    out.reserve(FileHeaderSize);
    PutWord(out, 0); // checksum placeholder
    out.insert(out.end(), Signature, Signature + 8);
    PutByte(out, MajorVersion);
    PutByte(out, MinorVersion);
    PutWord(out, Build);
    PutByte(out, FileKind);
    PutWord(out, FormatLevel);
    PutDouble(out, Created);
    // Must precede the writing of the field, so that the object and the file hold the same time.
    Modified = Now();
    PutDouble(out, Modified);
    PutFixedString(out, Author, FileHeaderAuthorSize);
    PutFixedString(out, Description, FileHeaderDescriptionSize);
    PutFixedString(out, Name, FileHeaderNameSize);
    // The joined text is cut at 255 characters, so an overlong reference loses the end of the
    // directory first.
    PutFixedString(out, IGFileName + "?" + BaseDirectory, FileHeaderReferenceSize);
    Stream.WriteBuffer(out.data(), static_cast<int32_t>(out.size()));
}

// ---- Descendants ---------------------------------------------------------------------------------

TProjectHeader::TProjectHeader()
{
    FileKind = pkProject;
    Name = EntryKindDefaultNames[pkProject];
}

std::unique_ptr<TProjectHeader> TProjectHeader::Load(TStream &Stream)
{
    std::unique_ptr<TProjectHeader> header(new TProjectHeader(LoadTag{}));
    header->ReadFrom(Stream);
    return header;
}

void TProjectHeader::ReadFrom(TStream &Stream)
{
    // The base part must run first: it verifies the checksum and fills FileKind, which is tested
    // next.
    TFileHeader::ReadFrom(Stream);
    if (FileKind != pkProject)
        throw EInvalidStream(InvalidFileFormat);
}

TMHeader::TMHeader() : ExcludeOptionalRoles(1)
{
    FileKind = pkIG;
    Name = EntryKindDefaultNames[pkIG];
}

std::unique_ptr<TMHeader> TMHeader::Load(TStream &Stream)
{
    std::unique_ptr<TMHeader> header(new TMHeader(LoadTag{}));
    header->ReadFrom(Stream);
    return header;
}

void TMHeader::ReadFrom(TStream &Stream)
{
    TFileHeader::ReadFrom(Stream);
    // This byte follows the common fields, so it can be read only after the base has consumed
    // them. If the file ends before it, the value is 0.
    ExcludeOptionalRoles = ReadByte(Stream);
}

void TMHeader::Store(TStream &Stream)
{
    TFileHeader::Store(Stream);
    binio::WriteU8(Stream, ExcludeOptionalRoles);
}

TIGDHeader::TIGDHeader()
{
    FileKind = pkIGD;
    Name = EntryKindDefaultNames[pkIGD];
}

std::unique_ptr<TIGDHeader> TIGDHeader::Load(TStream &Stream)
{
    std::unique_ptr<TIGDHeader> header(new TIGDHeader(LoadTag{}));
    header->ReadFrom(Stream);
    return header;
}

void TIGDHeader::ReadFrom(TStream &Stream)
{
    TFileHeader::ReadFrom(Stream);
    if (FileKind != pkIGD)
        throw EInvalidStream(InvalidFileFormat);
}

void TIGDHeader::Store(TStream &Stream)
{
    // The default name stands for no grammar and must not reach the file as a reference. The
    // clearing also changes the object in memory.
    if (IGFileName == EntryKindDefaultNames[pkIG])
        IGFileName.clear();
    TFileHeader::Store(Stream);
}

// ---- Writing -------------------------------------------------------------------------------------

void WriteFileHeader(TFileHeader &Header, TStream &Stream)
{
    // The header is put together in memory so that the checksum can be taken over what was stored
    // without reading the target stream back.
    TMemoryStream image;
    Header.Store(image);
    // The sum is taken after Store, which sets Modified, and starts at 2 to leave out the
    // checksum's own bytes. The range must equal the first one tried in TFileHeader::ReadFrom.
    const uint16_t sum = StreamChecksum(image, 2, Header.DataSize() - 1);
    binio::put16(image.Data().data(), sum);
    Stream.SetPosition(0);
    Stream.WriteBuffer(image.Data().data(), static_cast<int32_t>(image.Data().size()));
}
