#include "platform/extended.h"

#include <bit>

namespace {

// M shifted right by Shift bits, rounded to nearest with ties to even.
uint64_t ShiftRound(uint64_t M, int Shift)
{
    if (Shift <= 0)
        return M;
    if (Shift > 64)
        return 0;
    uint64_t q = Shift == 64 ? 0 : M >> Shift;
    uint64_t rest = Shift == 64 ? M : M & ((uint64_t(1) << Shift) - 1);
    uint64_t half = uint64_t(1) << (Shift - 1);
    if (rest > half || (rest == half && (q & 1)))
        ++q;
    return q;
}

} // namespace

void DoubleToExtended(double Value, uint8_t Bytes[10])
{
    uint64_t u = std::bit_cast<uint64_t>(Value);
    uint16_t sign = (u >> 63) ? 0x8000 : 0;
    int e = static_cast<int>((u >> 52) & 0x7FF);
    uint64_t f = u & ((uint64_t(1) << 52) - 1);
    uint64_t m;
    uint16_t ex;
    if (e == 0x7FF) {
        ex = 0x7FFF;
        m = (uint64_t(1) << 63) | (f << 11); // infinity when f is 0, else the NaN with its payload
    } else if (e == 0) {
        if (f == 0) {
            m = 0;
            ex = 0;
        } else {
            int k = std::countl_zero(f);
            m = f << k;
            ex = static_cast<uint16_t>(16383 - 1011 - k);
        }
    } else {
        m = (uint64_t(1) << 63) | (f << 11);
        ex = static_cast<uint16_t>(e - 1023 + 16383);
    }
    for (int i = 0; i < 8; ++i)
        Bytes[i] = static_cast<uint8_t>(m >> (8 * i));
    ex |= sign;
    Bytes[8] = static_cast<uint8_t>(ex);
    Bytes[9] = static_cast<uint8_t>(ex >> 8);
}

TExtendedBytes DoubleToExtended(double Value)
{
    TExtendedBytes b;
    DoubleToExtended(Value, b.data());
    return b;
}

double ExtendedToDouble(const uint8_t Bytes[10])
{
    uint64_t m = 0;
    for (int i = 0; i < 8; ++i)
        m |= uint64_t(Bytes[i]) << (8 * i);
    uint16_t se = static_cast<uint16_t>(Bytes[8] | (Bytes[9] << 8));
    uint64_t sign = (se & 0x8000) ? (uint64_t(1) << 63) : 0;
    int ex = se & 0x7FFF;

    if (ex == 0x7FFF) {
        uint64_t frac = m & ~(uint64_t(1) << 63);
        if (frac == 0 && (m >> 63))
            return std::bit_cast<double>(sign | (uint64_t(0x7FF) << 52));
        uint64_t payload = (frac >> 11) | (uint64_t(1) << 51); // quiet
        return std::bit_cast<double>(sign | (uint64_t(0x7FF) << 52) | payload);
    }
    if (m == 0)
        return std::bit_cast<double>(sign);

    // Value = M * 2^(E - 16383 - 63), with E = 1 for the denormal exponent 0.
    int k = std::countl_zero(m);
    m <<= k;
    int unbiased = (ex == 0 ? 1 : ex) - 16383 - k; // exponent of the leading bit now at bit 63

    if (unbiased > 1023)
        return std::bit_cast<double>(sign | (uint64_t(0x7FF) << 52));
    if (unbiased >= -1022) {
        uint64_t q = ShiftRound(m, 11); // 53 bits, or 2^53 after rounding up
        if (q >> 53) {
            q >>= 1;
            ++unbiased;
            if (unbiased > 1023)
                return std::bit_cast<double>(sign | (uint64_t(0x7FF) << 52));
        }
        return std::bit_cast<double>(sign | (uint64_t(unbiased + 1023) << 52) | (q & ((uint64_t(1) << 52) - 1)));
    }
    // Subnormal result: the significand in units of 2^-1074; reaching 2^52 gives the smallest normal,
    // which the same bit pattern encodes.
    uint64_t q = ShiftRound(m, 11 + (-1022 - unbiased));
    return std::bit_cast<double>(sign | q);
}

double ExtendedToDouble(const TExtendedBytes &Bytes)
{
    return ExtendedToDouble(Bytes.data());
}
