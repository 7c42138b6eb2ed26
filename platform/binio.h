/*
 * Moves integers and doubles between memory and a stream in little-endian order, using shifts so
 * that the host's own byte order does not matter. Values of several bytes pass through a small
 * local array and reach the stream in one call; signed ones travel as the unsigned type of the
 * same width.
 */
#pragma once
// Little-endian fields on streams. The readers raise EStreamError (empty message) on a short read and
// the writers on a short write; a format that needs its own exception catches and translates.
#include <cstdint>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/stream.h"

namespace binio {

// 0x1234 is stored as 34 12.
inline void put16(uint8_t *p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void put32(uint8_t *p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }
inline uint16_t get16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t get32(const uint8_t *p)
{
    // Each byte is widened to unsigned before the shift; as a promoted int, 0x80 << 24 would not
    // fit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void WriteU8(TStream &s, uint8_t v) { s.WriteBuffer(&v, 1); }
inline void WriteU16(TStream &s, uint16_t v) { uint8_t b[2]; put16(b, v); s.WriteBuffer(b, 2); }
inline void WriteI16(TStream &s, int16_t v) { WriteU16(s, uint16_t(v)); }
inline void WriteU32(TStream &s, uint32_t v) { uint8_t b[4]; put32(b, v); s.WriteBuffer(b, 4); }
inline void WriteI32(TStream &s, int32_t v) { WriteU32(s, uint32_t(v)); }
inline void WriteF64(TStream &s, double v)
{
    uint64_t u;
    // Copies the bit pattern without converting the number: 1.0 becomes 0x3FF0000000000000, stored
    // as six zero bytes, then F0 3F.
    std::memcpy(&u, &v, 8);
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = uint8_t(u >> (8 * i));
    s.WriteBuffer(b, 8);
}

inline uint8_t ReadU8(TStream &s) { uint8_t v; s.ReadBuffer(&v, 1); return v; }
inline uint16_t ReadU16(TStream &s) { uint8_t b[2]; s.ReadBuffer(b, 2); return get16(b); }
inline int16_t ReadI16(TStream &s) { return int16_t(ReadU16(s)); }
inline uint32_t ReadU32(TStream &s) { uint8_t b[4]; s.ReadBuffer(b, 4); return get32(b); }
inline int32_t ReadI32(TStream &s) { return int32_t(ReadU32(s)); }
inline double ReadF64(TStream &s)
{
    uint8_t b[8];
    s.ReadBuffer(b, 8);
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= uint64_t(b[i]) << (8 * i);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

} // namespace binio
