#pragma once
// Short strings of a fixed capacity n: a length byte followed by an area of n character bytes, of
// which only the first length bytes count. Unused bytes are written as zeros and ignored on reading.
#include <cstddef>
#include <string>

class TStream;

// Writes S cut to Capacity. A short write raises EStreamError (empty message).
void WriteFixedString(TStream &Stream, const std::string &S, size_t Capacity);
// A short read, or a length byte above Capacity, raises EStreamError (empty message).
std::string ReadFixedString(TStream &Stream, size_t Capacity);

inline std::string CutString(const std::string &S, size_t Capacity)
{
    return S.size() <= Capacity ? S : S.substr(0, Capacity);
}
