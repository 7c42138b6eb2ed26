/*
 * Pins down the accepted texts, the refused texts and the produced texts of the grammar value
 * conversions, using tables of inputs with their expected results. Integer conversion comes first
 * because the role, expression code and word parsers hand their number parts to it, so its rules
 * on blanks, signs and "$" show up again in their tables. Where a function reports through an Ok
 * flag, the flag starts at the opposite of the expected outcome, so a function that forgot to set
 * it would fail. Two tests also feed produced texts back through the parser to show that both
 * directions agree.
 */
#include <gtest/gtest.h>

#include <string>

#include "grammar/valuetexts.h"

namespace {

// Packs the two halves without going through MakeRoleNumber, so the expected values do not depend
// on the code under test. Unlike MakeRoleNumber it has no special case: Role(0, 0) would be plain
// 0, not the null value.
constexpr int32_t Role(uint32_t Major, uint32_t Minor)
{
    return static_cast<int32_t>((Major << 16) | Minor);
}

} // namespace

TEST(ValueTexts, IntegerConversion)
{
    struct Case {
        const char *text;
        bool ok;
        int32_t value;
    };
    // The decimal limits are tested on both sides: 2147483647 passes and 2147483648 does not,
    // while the negative side reaches one further. Hexadecimal is judged as a 32-bit pattern
    // instead, so "$FFFFFFFF" passes as -1 and "$100000000", one digit longer, fails. Blanks are
    // allowed only in front, and a tab does not count as a blank.
    const Case cases[] = {
        {"12", true, 12},
        {"   12", true, 12},
        {"+7", true, 7},
        {"-7", true, -7},
        {"007", true, 7},
        {"$1F", true, 31},
        {"$ff", true, 255},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"", false, 0},
        {"   ", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"12 ", false, 0},
        {"1 2", false, 0},
        {"12a", false, 0},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"$100000000", false, 0},
        {"99999999999999999999999", false, 0},
        {"\t5", false, 0},
        {"0x10", false, 0},
    };
    for (const Case &c : cases) {
        // Starts at a value no case expects, so a failed conversion has to write the 0 itself.
        int32_t v = 99;
        EXPECT_EQ(TextToInteger(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(ValueTexts, RoleNumberToTextAndMake)
{
    struct Case {
        int32_t value;
        const char *text;
    };
    // A major of 65535 sets the sign bit of the int32_t, so these rows show that the halves are
    // printed unsigned. The null value is a successful conversion to an empty text, not an error.
    const Case cases[] = {
        {Role(3, 0), "3"},
        {Role(3, 2), "3.2"},
        {Role(65535, 1), "65535.1"},
        {Role(65535, 65535), "65535.65535"},
        {Role(0, 1), "0.1"},
        {NullRoleNumber, ""},
    };
    for (const Case &c : cases) {
        bool ok = false;
        EXPECT_EQ(RoleNumberToText(c.value, ok), c.text);
        EXPECT_TRUE(ok);
    }
    // Only the pair (0, 0) turns into the null value; (0, 1) stays the ordinary number 1.
    EXPECT_EQ(MakeRoleNumber(0, 0), NullRoleNumber);
    EXPECT_EQ(MakeRoleNumber(0, 1), 1);
    EXPECT_EQ(MakeRoleNumber(2, 0), 2 * 65536);
    EXPECT_EQ(MakeRoleNumber(65535, 1), Role(65535, 1));
}

TEST(ValueTexts, TextToRoleNumber)
{
    struct Case {
        const char *text;
        bool ok;
        int32_t value;
    };
    // The halves are converted separately, which explains the blank allowed after the point in "3.
    // 2" and the "$" allowed in each half of "$10.$A". Reduction to 16 bits happens before the
    // test for a zero major: 65539 is 65536 + 3 and becomes 3, while 65536 becomes 0 and makes the
    // whole number null. Null is returned both for accepted and for refused texts, so only the
    // flag tells them apart.
    const Case cases[] = {
        {"3", true, Role(3, 0)},
        {"3.2", true, Role(3, 2)},
        {" 3.2", true, Role(3, 2)},
        {"3. 2", true, Role(3, 2)},
        {"$10.$A", true, Role(16, 10)},
        {"", true, NullRoleNumber},
        {"0", true, NullRoleNumber},
        {"0.5", true, NullRoleNumber},
        {".5", true, NullRoleNumber},
        {"0.x", true, NullRoleNumber},   // a null major ignores what follows the point
        {"65536", true, NullRoleNumber}, // only the low 16 bits count: the major is 0
        {"65539.1", true, Role(3, 1)},
        // Each half is its low 16 bits, unsigned: a large minor does not borrow from the major.
        {"3.40000", true, Role(3, 40000)},
        {"3.-1", true, Role(3, 65535)},
        {"3.65537", true, Role(3, 1)},
        {"-1", true, Role(65535, 0)},
        {"a", false, NullRoleNumber},
        {"3a", false, NullRoleNumber},
        {"3.a", false, NullRoleNumber},
        {"3.", false, NullRoleNumber},
        {"3.2.1", false, NullRoleNumber},
        {"3 ", false, NullRoleNumber},
        {"3.2 ", false, NullRoleNumber},
    };
    for (const Case &c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(TextToRoleNumber(c.text, ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}

TEST(ValueTexts, RoleNumberRoundTrip)
{
    // The values sit around the change from one to two digits and around 32768, where a signed
    // 16-bit half would turn negative.
    const uint16_t halves[] = {0, 1, 2, 9, 10, 32767, 32768, 40000, 65535};
    for (uint16_t major : halves) {
        // A zero major cannot make the round trip: 5 is written as "0.5", and that text reads back
        // as null.
        if (major == 0)
            continue;
        for (uint16_t minor : halves) {
            const int32_t r = MakeRoleNumber(major, minor);
            bool ok = false;
            // The pair 32768 and 1 packs to 0x80000001, which is the null value itself. It still
            // passes, because its empty text reads back as null.
            EXPECT_EQ(TextToRoleNumber(RoleNumberToText(r), ok), r) << major << "." << minor;
            EXPECT_TRUE(ok);
        }
    }
}

TEST(ValueTexts, ExpCodeToText)
{
    struct Case {
        uint16_t code;
        bool star;
        const char *text;
    };
    // The star shows only on codes with bit 15 set, so 5 gives "O5" with or without it. Codes
    // whose number part is 0 have no text, whichever kind the bit names.
    const Case cases[] = {
        {0x8000 | 12, true, "*F12"},
        {0x8000 | 12, false, "F12"},
        {5, true, "O5"},
        {5, false, "O5"},
        {32767, false, "O32767"},
        {0x8000 | 32767, false, "F32767"},
        {0, false, ""},
        {0, true, ""},
        {0x8000, false, ""},
        {0x8000, true, ""},
    };
    for (const Case &c : cases) {
        bool ok = false;
        EXPECT_EQ(ExpCodeToText(c.code, c.star, ok), c.text) << c.code;
        EXPECT_TRUE(ok);
    }
}

TEST(ValueTexts, TextToExpCode)
{
    struct Case {
        const char *text;
        bool ok;
        uint16_t code;
    };
    // The letter must come first, after at most one "*", so " F12" fails. The rest follows the
    // integer rules, which is why "F 12" and "F$C" both give number 12. "F32767" sets all 16 bits
    // and so equals NullExpCode, the same value the empty text gives.
    const Case cases[] = {
        {"F12", true, 0x8000 | 12},
        {"f12", true, 0x8000 | 12},
        {"*F12", true, 0x8000 | 12},
        {"O5", true, 5},
        {"o5", true, 5},
        {"*O5", true, 5},
        {"F 12", true, 0x8000 | 12},
        {"F32767", true, 0xFFFF},
        {"O32767", true, 32767},
        {"F$C", true, 0x8000 | 12},
        {"", true, NullExpCode},
        {"F0", false, 0},
        {"O0", false, 0},
        {"F", false, 0},
        {"*", false, 0},
        {"*F", false, 0},
        {"**F12", false, 0},
        {"X12", false, 0},
        {"12", false, 0},
        {"F32768", false, 0},
        {"F65536", false, 0},
        {"F65537", false, 0}, // not wrapped onto F1
        {"O$10001", false, 0},
        {"F-1", false, 0},
        {"F12 ", false, 0},
        {"Fx", false, 0},
        {" F12", false, 0},
    };
    for (const Case &c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(TextToExpCode(c.text, ok), c.code) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    // Every code with a text reads back as itself.
    for (uint32_t code = 1; code <= 0xFFFF; ++code) {
        // 0x8000 has an empty text, which would read back as NullExpCode. The counter is 32 bits
        // wide because a 16-bit one would wrap from 0xFFFF to 0 and the loop would not end.
        if (code == 0x8000)
            continue;
        bool ok = false;
        // ASSERT stops the test at the first mismatch instead of reporting up to 65534 of them.
        ASSERT_EQ(TextToExpCode(ExpCodeToText(static_cast<uint16_t>(code), true), ok), code);
        ASSERT_TRUE(ok);
    }
}

TEST(ValueTexts, Kinds)
{
    struct ToCase {
        uint8_t kind;
        bool ok;
        const char *code;
        const char *text;
    };
    // 0 has no code or name and is refused in this direction, although the empty text is accepted
    // as 0 in the other.
    const ToCase to[] = {
        {1, true, "F", "fact type"},
        {2, true, "N", "nominalized fact type"},
        {3, true, "L", "label type"},
        {0, false, "", ""},
        {4, false, "", ""},
        {255, false, "", ""},
    };
    for (const ToCase &c : to) {
        bool ok = !c.ok;
        EXPECT_EQ(OFTypeKindToCode(c.kind, ok), c.code) << int(c.kind);
        EXPECT_EQ(ok, c.ok) << int(c.kind);
        // Reset between the calls, otherwise the second function could pass on the flag left by
        // the first.
        ok = !c.ok;
        EXPECT_EQ(OFTypeKindToText(c.kind, ok), c.text) << int(c.kind);
        EXPECT_EQ(ok, c.ok) << int(c.kind);
    }

    struct FromCase {
        const char *text;
        bool ok;
        uint8_t kind;
    };
    // 255 marks a refused text, so it stays distinct from the 0 of an empty one. A blank is a
    // character like any other here and is refused.
    const FromCase from[] = {
        {"F", true, 1}, {"f", true, 1}, {"N", true, 2}, {"n", true, 2}, {"L", true, 3},
        {"l", true, 3}, {"", true, 0},  {"FT", false, 255}, {"X", false, 255}, {" ", false, 255},
        {"O", false, 255},
    };
    for (const FromCase &c : from) {
        bool ok = !c.ok;
        EXPECT_EQ(CodeToOFTypeKind(c.text, ok), c.kind) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}

TEST(ValueTexts, ColumnFixTypes)
{
    struct ToCase {
        uint8_t type;
        bool ok;
        const char *text;
    };
    const ToCase to[] = {
        {0, true, ""}, {1, true, "Prefix"}, {2, true, "Postfix"}, {3, true, "Replace"},
        {4, false, ""}, {255, false, ""},
    };
    for (const ToCase &c : to) {
        bool ok = !c.ok;
        EXPECT_EQ(ColumnFixTypeToText(c.type, ok), c.text) << int(c.type);
        EXPECT_EQ(ok, c.ok) << int(c.type);
    }

    struct FromCase {
        const char *text;
        uint8_t type;
    };
    // Only the listed abbreviations count, not every prefix of a word: "re" is known while "rep"
    // and "p" are not. Unknown texts give 0 and still report success.
    const FromCase from[] = {
        {"Prefix", 1},  {"PREFIX", 1}, {"pre", 1},   {"Pr", 1},       {"Postfix", 2}, {"post", 2},
        {"po", 2},      {"POSTFIX", 2}, {"Replace", 3}, {"r", 3},     {"RE", 3},      {"", 0},
        {" pre", 0},    {"pre ", 0},   {"p", 0},     {"prefixes", 0}, {"rep", 0},     {"none", 0},
    };
    for (const FromCase &c : from) {
        bool ok = false;
        EXPECT_EQ(TextToColumnFixType(c.text, ok), c.type) << c.text;
        EXPECT_TRUE(ok) << c.text;
    }
}

TEST(ValueTexts, Words)
{
    bool ok = false;
    EXPECT_EQ(WordToText(0, ok), "0");
    EXPECT_TRUE(ok);
    EXPECT_EQ(WordToText(65535), "65535");

    struct Case {
        const char *text;
        bool ok;
        uint16_t value;
    };
    // The range is checked after the reduction to 16 bits: 65543 is 65536 + 7 and passes as 7,
    // while -1 becomes 65535 and misses the upper bound of 65534. "12x" does not convert at all,
    // so its value is 0.
    const Case cases[] = {
        {"", true, 0},
        {"0", true, 0},
        {"12", true, 12},
        {"65534", true, 65534},
        {"65535", false, 65535},
        {"65543", true, 7}, // low 16 bits, within the range
        {"-1", false, 65535},
        {"12x", false, 0},
        {"$FF", true, 255},
    };
    for (const Case &c : cases) {
        ok = !c.ok;
        EXPECT_EQ(TextToWord(c.text, 0, 65534, ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    // The bounds are unsigned; the value comes back also when it is out of range.
    ok = true;
    // 40000 would be negative as a signed 16-bit number, so its return unchanged shows that the
    // value is handled as unsigned.
    EXPECT_EQ(TextToWord("40000", 1, 10, ok), 40000);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TextToWord("1", 1, 10, ok), 1);
    EXPECT_TRUE(ok);
}
