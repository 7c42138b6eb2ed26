/*
 * Packs strings, string lists and fonts into length-prefixed bytes and reads them back. Writers
 * cap each length before storing it, so the prefix always matches what follows; lists and font
 * names are read through the string reader. A transfer of the wrong size throws at once, leaving
 * the stream wherever that transfer stopped.
 */
#include "engine/streamhelpers.h"

#include <cstring>

#include "platform/binio.h"

namespace {

void WriteAll(TStream &Stream, const void *Buffer, int32_t Count)
{
    if (Stream.Write(Buffer, Count) != Count)
        throw EStreamError();
}

void ReadAll(TStream &Stream, void *Buffer, int32_t Count)
{
    if (Stream.Read(Buffer, Count) != Count)
        throw EStreamError();
}

} // namespace

void StreamWriteString(const std::string &S, TStream &Stream)
{
    // A string of 300 characters is stored as length 255 and its first 255 characters.
    size_t n = S.size() < MaxShortString ? S.size() : MaxShortString;
    uint8_t buf[MaxShortString + 1];
    buf[0] = static_cast<uint8_t>(n);
    std::memcpy(buf + 1, S.data(), n);
    WriteAll(Stream, buf, static_cast<int32_t>(n + 1));
}

void StreamReadString(std::string &S, TStream &Stream)
{
    uint8_t n;
    ReadAll(Stream, &n, 1);
    char buf[MaxShortString];
    // n fits one byte, so it cannot exceed buf. S is assigned only after both reads and keeps its
    // old text on failure.
    ReadAll(Stream, buf, n);
    S.assign(buf, n);
}

void StreamWriteStrings(const TStringList *List, TStream &Stream)
{
    int count = List ? List->Count() : 0;
    // The count must fit its 16-bit prefix; lines past 65535 are not written.
    if (count > 0xFFFF)
        count = 0xFFFF;
    uint8_t b[2];
    binio::put16(b, static_cast<uint16_t>(count));
    WriteAll(Stream, b, 2);
    for (int i = 0; i < count; ++i)
        StreamWriteString(List->Strings(i), Stream);
}

void StreamReadStrings(TStringList *List, TStream &Stream)
{
    uint8_t b[2];
    ReadAll(Stream, b, 2);
    uint16_t count = binio::get16(b);
    std::string s;
    for (uint16_t i = 0; i < count; ++i) {
        StreamReadString(s, Stream);
        // Lines added before a failing read stay in List.
        if (List)
            List->Add(s);
    }
}

void StreamWriteFont(const TFont &Font, TStream &Stream)
{
    uint8_t buf[4 + 2 + 1 + MaxFontName + 2];
    size_t n = Font.Name.size() < MaxFontName ? Font.Name.size() : MaxFontName;
    binio::put32(buf, Font.Color);
    binio::put16(buf + 4, static_cast<uint16_t>(Font.Size));
    buf[6] = static_cast<uint8_t>(n);
    std::memcpy(buf + 7, Font.Name.data(), n);
    // Pitch and style follow the name without padding: a 5-character name puts them at offsets 12
    // and 13, 14 bytes in all.
    buf[7 + n] = Font.Pitch;
    buf[8 + n] = Font.Style;
    WriteAll(Stream, buf, static_cast<int32_t>(9 + n));
}

void StreamReadFont(TFont &Font, TStream &Stream)
{
    uint8_t head[6];
    ReadAll(Stream, head, 6);
    std::string name;
    StreamReadString(name, Stream);
    uint8_t tail[2];
    ReadAll(Stream, tail, 2);
    Font.Color = binio::get32(head);
    // The cast restores the sign: -12 is stored as 0xFFF4 and comes back as -12.
    Font.Size = static_cast<int16_t>(binio::get16(head + 4));
    Font.Name = std::move(name);
    Font.Pitch = tail[0];
    Font.Style = tail[1];
}
