#pragma once
// Strings, string lists and fonts in the binary stream format.
//   string: length byte, then the characters (at most 255; a longer string is cut on writing)
//   strings: 16-bit count, then each line as a string
//   font: colour (32 bits), size (16 bits), name (a string of at most 31 characters), pitch (byte),
//         style set (byte)
// A short read or write raises EStreamError with an empty message. Both argument orders are offered.
#include <cstdint>
#include <string>

#include "platform/exceptions.h"
#include "platform/stream.h"
#include "platform/stringlist.h"

enum TFontPitch : uint8_t { fpDefault = 0, fpVariable = 1, fpFixed = 2 };

// Bits of TFont::Style.
constexpr uint8_t fsBold = 1;
constexpr uint8_t fsItalic = 2;
constexpr uint8_t fsUnderline = 4;
constexpr uint8_t fsStrikeOut = 8;

struct TFont {
    uint32_t Color = 0;
    int16_t Size = 0;
    std::string Name;
    uint8_t Pitch = fpDefault;
    uint8_t Style = 0;
};

constexpr size_t MaxShortString = 255;
constexpr size_t MaxFontName = 31;

void StreamWriteString(const std::string &S, TStream &Stream);
void StreamReadString(std::string &S, TStream &Stream);
void StreamWriteStrings(const TStringList *List, TStream &Stream);
// Appends the lines read to List (lines already there stay). A nil List reads and drops them.
void StreamReadStrings(TStringList *List, TStream &Stream);
void StreamWriteFont(const TFont &Font, TStream &Stream);
// Font is changed only after every field was read.
void StreamReadFont(TFont &Font, TStream &Stream);

inline void StreamWriteString(TStream &Stream, const std::string &S) { StreamWriteString(S, Stream); }
inline std::string StreamReadString(TStream &Stream)
{
    std::string s;
    StreamReadString(s, Stream);
    return s;
}
inline void StreamWriteStrings(TStream &Stream, const TStringList *List) { StreamWriteStrings(List, Stream); }
inline void StreamReadStrings(TStream &Stream, TStringList *List) { StreamReadStrings(List, Stream); }
inline void StreamWriteFont(TStream &Stream, const TFont &Font) { StreamWriteFont(Font, Stream); }
inline void StreamReadFont(TStream &Stream, TFont &Font) { StreamReadFont(Font, Stream); }
