#pragma once
// The 80-bit extended real as files store it: ten bytes, little endian, a 64-bit significand with an
// explicit integer bit, then sign and a 15-bit exponent (bias 16383). Kept as raw bytes and converted
// to and from double here, so that a stored value that is not touched round-trips byte for byte.
#include <array>
#include <cstdint>

using TExtendedBytes = std::array<uint8_t, 10>;

// Exact for every double (normal and subnormal numbers, both zeros, infinities; a NaN stays a NaN
// with its sign and the top of its payload).
TExtendedBytes DoubleToExtended(double Value);
void DoubleToExtended(double Value, uint8_t Bytes[10]);

// Rounded to nearest, ties to even; magnitudes beyond double give infinities, below its smallest
// subnormal zeros of the same sign. Unnormal and pseudo-denormal encodings are taken at their
// arithmetic value; an exponent of all ones with anything but the bare integer bit is a NaN.
double ExtendedToDouble(const TExtendedBytes &Bytes);
double ExtendedToDouble(const uint8_t Bytes[10]);
