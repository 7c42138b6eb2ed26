/*
 * Stores and loads short strings in fields whose size depends on Capacity alone, so a record keeps
 * its length whatever the text.
 */
#include "shell/settings/fixedstring.h"

#include <cstdint>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/stream.h"

void WriteFixedString(TStream &Stream, const std::string &S, size_t Capacity)
{
    // Holds the length byte and up to 255 characters, so Capacity must not exceed 255.
    uint8_t buf[256] = {};
    size_t n = S.size() < Capacity ? S.size() : Capacity;
    buf[0] = static_cast<uint8_t>(n);
    std::memcpy(buf + 1, S.data(), n);
    Stream.WriteBuffer(buf, static_cast<int32_t>(Capacity + 1));
}

std::string ReadFixedString(TStream &Stream, size_t Capacity)
{
    uint8_t buf[256];
    Stream.ReadBuffer(buf, static_cast<int32_t>(Capacity + 1));
    if (buf[0] > Capacity)
        throw EStreamError();
    return std::string(reinterpret_cast<const char *>(buf + 1), buf[0]);
}
