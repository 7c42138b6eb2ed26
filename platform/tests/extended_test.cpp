#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/extended.h"

namespace {

// Ten bytes from a significand and the sign/exponent word.
TExtendedBytes Ext(uint64_t Mantissa, uint16_t SignExp)
{
    TExtendedBytes b;
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<uint8_t>(Mantissa >> (8 * i));
    b[8] = static_cast<uint8_t>(SignExp);
    b[9] = static_cast<uint8_t>(SignExp >> 8);
    return b;
}

} // namespace

// Both directions, for doubles that an extended holds exactly. Patterns worked out by hand from the
// two layouts.
TEST(Extended, ExactPairs)
{
    struct Case {
        uint64_t dbl;
        uint64_t mant;
        uint16_t se;
    } cases[] = {
        {0x3FF0000000000000, 0x8000000000000000, 0x3FFF}, // 1.0
        {0xC000000000000000, 0x8000000000000000, 0xC000}, // -2.0
        {0x3FE0000000000000, 0x8000000000000000, 0x3FFE}, // 0.5
        {0x4008000000000000, 0xC000000000000000, 0x4000}, // 3.0
        {0x3FB999999999999A, 0xCCCCCCCCCCCCD000, 0x3FFB}, // 0.1
        {0x0000000000000000, 0x0000000000000000, 0x0000}, // +0
        {0x8000000000000000, 0x0000000000000000, 0x8000}, // -0
        {0x7FF0000000000000, 0x8000000000000000, 0x7FFF}, // +inf
        {0xFFF0000000000000, 0x8000000000000000, 0xFFFF}, // -inf
        {0x0000000000000001, 0x8000000000000000, 0x3BCD}, // smallest subnormal, 2^-1074
        {0x800FFFFFFFFFFFFF, 0xFFFFFFFFFFFFF000, 0xBC00}, // largest subnormal, negative
        {0x0010000000000000, 0x8000000000000000, 0x3C01}, // smallest normal, 2^-1022
        {0x7FEFFFFFFFFFFFFF, 0xFFFFFFFFFFFFF800, 0x43FE}, // largest double
        {0x4059000000000000, 0xC800000000000000, 0x4005}, // 100.0
    };
    for (const Case &c : cases) {
        TExtendedBytes want = Ext(c.mant, c.se);
        EXPECT_EQ(DoubleToExtended(std::bit_cast<double>(c.dbl)), want) << std::hex << c.dbl;
        EXPECT_EQ(std::bit_cast<uint64_t>(ExtendedToDouble(want)), c.dbl) << std::hex << c.dbl;
    }
}

TEST(Extended, NaNKeepsSignAndPayload)
{
    double qnan = std::bit_cast<double>(uint64_t(0x7FF8000000000000));
    EXPECT_EQ(DoubleToExtended(qnan), Ext(0xC000000000000000, 0x7FFF));
    double back = ExtendedToDouble(Ext(0xC000000000000000, 0x7FFF));
    EXPECT_EQ(std::bit_cast<uint64_t>(back), 0x7FF8000000000000u);
    double neg = ExtendedToDouble(Ext(0xC000000000000800, 0xFFFF));
    EXPECT_TRUE(std::isnan(neg));
    EXPECT_EQ(std::bit_cast<uint64_t>(neg), 0xFFF8000000000001u);
    // Pseudo-infinity (integer bit clear) and a signalling pattern are NaNs.
    EXPECT_TRUE(std::isnan(ExtendedToDouble(Ext(0x0000000000000000, 0x7FFF))));
    EXPECT_TRUE(std::isnan(ExtendedToDouble(Ext(0x8000000000000001, 0x7FFF))));
}

TEST(Extended, RoundingAndRange)
{
    struct Case {
        uint64_t mant;
        uint16_t se;
        uint64_t dbl;
    } cases[] = {
        {0x8000000000000400, 0x3FFF, 0x3FF0000000000000}, // 1 + 2^-53: tie, to even (down)
        {0x8000000000000401, 0x3FFF, 0x3FF0000000000001}, // just above the tie: up
        {0x8000000000000C00, 0x3FFF, 0x3FF0000000000002}, // 1 + 3*2^-53: tie, to even (up)
        {0xFFFFFFFFFFFFFC00, 0x3FFF, 0x4000000000000000}, // rounds up into the next binade
        {0xFFFFFFFFFFFFFC00, 0x43FE, 0x7FF0000000000000}, // past the largest double: +inf
        {0x8000000000000000, 0x43FF, 0x7FF0000000000000}, // 2^1024: +inf
        {0x8000000000000000, 0xC3FF, 0xFFF0000000000000}, // -2^1024: -inf
        {0x8000000000000000, 0x7FFE, 0x7FF0000000000000}, // largest exponent
        {0x8000000000000000, 0x3BCC, 0x0000000000000000}, // 2^-1075: tie, to even (zero)
        {0xC000000000000000, 0x3BCC, 0x0000000000000001}, // 1.5 * 2^-1075: up to 2^-1074
        {0x8000000000000000, 0xBB00, 0x8000000000000000}, // far below: -0
        {0x0000000000000001, 0x0000, 0x0000000000000000}, // extended denormal: 0
        {0x0000000000000001, 0x3FFF, 0x3C00000000000000}, // unnormal 2^-63
        {0xFFFFFFFFFFFFF800, 0x3C00, 0x0010000000000000}, // just under 2^-1022 rounds to it
        {0x8000000000000000, 0x3C00, 0x0008000000000000}, // 2^-1023, subnormal
    };
    for (const Case &c : cases)
        EXPECT_EQ(std::bit_cast<uint64_t>(ExtendedToDouble(Ext(c.mant, c.se))), c.dbl)
            << std::hex << c.mant << " " << c.se;
}

TEST(Extended, RawBufferForm)
{
    uint8_t buf[10];
    DoubleToExtended(-1.5, buf);
    const uint8_t want[10] = {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0xBF};
    EXPECT_EQ(std::memcmp(buf, want, 10), 0);
    EXPECT_EQ(ExtendedToDouble(buf), -1.5);
}
