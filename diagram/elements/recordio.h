#pragma once

// Little-endian fields of element records, one stream call each. A short read raises
// EDrawingCorrupt, a short write EDrawingSaveError, both with an empty message.

#include <cstdint>
#include <string>

#include "diagram/core/element.h"

namespace elementio {

inline void WriteBytes(TStream &s, const void *p, int32_t n)
{
    if (s.Write(p, n) != n)
        throw EDrawingSaveError("");
}
inline void ReadBytes(TStream &s, void *p, int32_t n)
{
    if (s.Read(p, n) != n)
        throw EDrawingCorrupt("");
}

inline void WriteByte(TStream &s, uint8_t v) { WriteBytes(s, &v, 1); }
inline void WriteInt16(TStream &s, int16_t v)
{
    const uint16_t u = uint16_t(v);
    const uint8_t b[2] = {uint8_t(u), uint8_t(u >> 8)};
    WriteBytes(s, b, 2);
}
inline void WriteInt32(TStream &s, int32_t v)
{
    const uint32_t u = uint32_t(v);
    const uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    WriteBytes(s, b, 4);
}
// Length byte and at most 255 characters.
inline void WriteString(TStream &s, const std::string &v)
{
    const std::string t = v.size() > 255 ? v.substr(0, 255) : v;
    WriteByte(s, uint8_t(t.size()));
    if (!t.empty())
        WriteBytes(s, t.data(), int32_t(t.size()));
}

inline uint8_t ReadByte(TStream &s)
{
    uint8_t v;
    ReadBytes(s, &v, 1);
    return v;
}
inline int16_t ReadInt16(TStream &s)
{
    uint8_t b[2];
    ReadBytes(s, b, 2);
    return int16_t(uint16_t(b[0] | b[1] << 8));
}
inline int32_t ReadInt32(TStream &s)
{
    uint8_t b[4];
    ReadBytes(s, b, 4);
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}
// The whole stored string is read; the first Keep characters are kept.
inline std::string ReadString(TStream &s, std::size_t keep = 255)
{
    const uint8_t n = ReadByte(s);
    std::string v(n, '\0');
    if (n)
        ReadBytes(s, v.data(), n);
    return v.size() > keep ? v.substr(0, keep) : v;
}

// A stored count that cannot be negative nor promise more records (each at least MinRecord bytes)
// than the stream has left.
inline int16_t ReadCount(TStream &s, int minRecord)
{
    const int16_t n = ReadInt16(s);
    if (n < 0)
        throw EDrawingCorrupt("");
    const int64_t left = s.Size() - s.Position();
    if (minRecord > 0 && int64_t(n) * minRecord > left)
        throw EDrawingCorrupt("");
    return n;
}

} // namespace elementio
