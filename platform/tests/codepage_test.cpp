/*
 * Checks the conversions between Windows-1252, Unicode and the two OEM pages 437 and 850. Fixed
 * tables pin chosen bytes in each direction, and loops over all 256 byte values check that what
 * can round-trip does. The tables also pin the substitutes used where a page lacks a character, so
 * a changed fallback shows up here as a failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"

// Covers the bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which stand for the control code of the same
// number and must convert back to themselves.
TEST(Cp1252, HighRangeAndUndefinedBytes)
{
    struct Case {
        uint8_t b;
        char32_t u;
    } cases[] = {{0x80, 0x20AC}, {0x81, 0x0081}, {0x8A, 0x0160}, {0x8D, 0x008D}, {0x8F, 0x008F},
                 {0x90, 0x0090}, {0x92, 0x2019}, {0x96, 0x2013}, {0x9D, 0x009D}, {0x9F, 0x0178},
                 {0xA0, 0x00A0}, {0xB7, 0x00B7}, {0xFF, 0x00FF}, {0x41, 0x0041}, {0x00, 0x0000}};
    for (const Case &c : cases) {
        EXPECT_EQ(Cp1252ToUnicode(c.b), c.u) << int(c.b);
        uint8_t back = 0;
        EXPECT_TRUE(UnicodeToCp1252(c.u, back));
        EXPECT_EQ(back, c.b);
    }
    uint8_t b;
    EXPECT_FALSE(UnicodeToCp1252(0x0100, b));
    EXPECT_FALSE(UnicodeToCp1252(0x0080, b)); // 0x80 is the euro sign, not U+0080
}

TEST(Cp1252, EveryByteRoundTripsThroughUtf8)
{
    std::string all;
    // The string starts with a zero byte, so a conversion that stopped at a terminator would fail.
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    std::string utf8 = Cp1252ToUtf8(all);
    EXPECT_EQ(Utf8ToCp1252(utf8), all);
    EXPECT_EQ(Utf32ToCp1252(Cp1252ToUtf32(all)), all);
    EXPECT_EQ(Cp1252ToUtf8("\x80\xE9"), "\xE2\x82\xAC\xC3\xA9"); // euro, e acute
}

TEST(Cp1252, Utf8OutsideThePageAndIllFormed)
{
    // The literal is split because a hex escape takes in every hex digit that follows, and b is
    // one.
    EXPECT_EQ(Utf8ToCp1252("a\xC4\x80" "b"), "a?b");               // U+0100
    EXPECT_EQ(Utf8ToCp1252("\xF0\x9F\x98\x80"), "?");              // emoji, one replacement
    EXPECT_EQ(Utf8ToCp1252("\xC3"), "?");                          // truncated
    EXPECT_EQ(Utf8ToCp1252("\xC3x"), "?x");                        // lead byte without continuation
    // C0 A9 would decode to 0x29, a closing parenthesis, in two bytes instead of one; the whole
    // sequence gives a single replacement.
    EXPECT_EQ(Utf8ToCp1252("\xC0\xA9"), "?");                      // overlong
    EXPECT_EQ(Utf8ToCp1252("\xED\xA0\x80"), "?");                  // surrogate
    EXPECT_EQ(Utf8ToCp1252("\xFF" "a", '_'), "_a");
}

// Byte 0x9B is the cent sign in 437 and o with stroke in 850, so mixing up the two pages fails at
// once.
TEST(OemPages, DefinitionsAtKnownPositions)
{
    EXPECT_EQ(OemToUnicode(TOemCodePage::cp437, 0x9B), U'\u00A2');
    EXPECT_EQ(OemToUnicode(TOemCodePage::cp850, 0x9B), U'\u00F8');
    EXPECT_EQ(OemToUnicode(TOemCodePage::cp437, 0xE1), U'\u00DF');
    EXPECT_EQ(OemToUnicode(TOemCodePage::cp850, 0xD5), U'\u0131');
    EXPECT_EQ(OemToUnicode(TOemCodePage::cp437, 0xFF), U'\u00A0');
    EXPECT_EQ(OemToUnicode(TOemCodePage::cp850, 0x41), U'A');
}

// A character the page lacks becomes a similar ASCII one, as 0xC0 becomes A in 437, or a question
// mark when there is none, as for 0x81.
TEST(OemPages, AnsiToOemTable)
{
    struct Case {
        uint8_t ansi, oem437, oem850;
    } cases[] = {
        {'A', 'A', 'A'},   {0x7F, 0x7F, 0x7F}, {0x0A, 0x0A, 0x0A},
        {0xE4, 0x84, 0x84}, // a umlaut
        {0xC9, 0x90, 0x90}, // E acute
        {0xDF, 0xE1, 0xE1}, // sharp s
        {0xE9, 0x82, 0x82}, // e acute
        {0xC0, 'A', 0xB7},  // A grave: missing in 437
        {0xF8, 'o', 0x9B},  // o slash
        {0xA7, 0x15, 0xF5}, // section sign: 437 draws it at 0x15
        {0xB6, 0x14, 0xF4}, // pilcrow
        {0x95, 0x07, 0x07}, // bullet
        {0xA4, 0x0F, 0xCF}, // currency sign
        {0x93, '"', '"'},   // typographic quotes
        {0x92, '\'', '\''}, {0x96, '-', '-'}, {0x85, '.', '.'},
        {0x8A, 'S', 'S'},   {0x9F, 'Y', 'Y'},  {0x83, 0x9F, 0x9F}, // f hook exists in both
        {0xA9, 'c', 0xB8},  {0xB0, 0xF8, 0xF8}, {0xA0, 0xFF, 0xFF},
        {0x81, '?', '?'},   {0xBE, '?', 0xF3},
    };
    for (const Case &c : cases) {
        // The cast to int makes a failure print the byte as a number; a uint8_t would be printed
        // as a character.
        EXPECT_EQ(AnsiToOemChar(TOemCodePage::cp437, c.ansi), c.oem437) << std::hex << int(c.ansi);
        EXPECT_EQ(AnsiToOemChar(TOemCodePage::cp850, c.ansi), c.oem850) << std::hex << int(c.ansi);
    }
}

// Not the mirror of the table above: the section sign 0xA7 goes to 0x15 in 437, yet 0x15 stays
// 0x15 on the way back. Line-drawing characters turn into ASCII, so 0xD5 is a plus sign in 437 but
// the letter i in 850, where it is the dotless i.
TEST(OemPages, OemToAnsiTable)
{
    struct Case {
        uint8_t oem, ansi437, ansi850;
    } cases[] = {
        {0x84, 0xE4, 0xE4}, {0x9B, 0xA2, 0xF8}, {0xE1, 0xDF, 0xDF},
        {0x15, 0x15, 0x15},                     // the control range is left alone
        {0xC4, '-', '-'},   {0xCD, '=', '='},   {0xB3, 0xA6, 0xA6}, {0xDA, '+', '+'},
        {0xB0, '#', '#'},   {0xE0, 'a', 0xD3},  {0xE3, 'p', 0xD2},  {0xF9, 0xB7, 0xA8},
        {0xFA, 0xB7, 0xB7}, {0xD5, '+', 'i'},   {0x9E, 'P', 0xD7},  {0xEC, '8', 0xFD},
        {0xFE, '_', '_'},   {0xFF, 0xA0, 0xA0}, {0xA9, 0xAC, 0xAE},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(OemToAnsiChar(TOemCodePage::cp437, c.oem), c.ansi437) << std::hex << int(c.oem);
        EXPECT_EQ(OemToAnsiChar(TOemCodePage::cp850, c.oem), c.ansi850) << std::hex << int(c.oem);
    }
}

TEST(OemPages, SharedLettersRoundTrip)
{
    // Every 1252 character that a page holds comes back unchanged.
    for (TOemCodePage p : {TOemCodePage::cp437, TOemCodePage::cp850}) {
        int exact = 0;
        for (int b = 0; b < 256; ++b) {
            uint8_t o = AnsiToOemChar(p, static_cast<uint8_t>(b));
            // Counts only exact matches in the upper half. Substitutes are left out, as are
            // characters sent below 0x80, such as 0xA7 in 437, because they do not come back.
            if (b >= 0x80 && o >= 0x80 && OemToUnicode(p, o) == Cp1252ToUnicode(static_cast<uint8_t>(b))) {
                EXPECT_EQ(OemToAnsiChar(p, o), b);
                ++exact;
            }
            if (b < 0x80) {
                // The lower half, control codes included, must survive both directions on both
                // pages.
                EXPECT_EQ(OemToAnsiChar(p, o), b);
            }
        }
        // Guards against the loop passing because hardly any byte met the condition: 850 must give
        // more than 90 exact matches and 437 more than 45.
        EXPECT_GT(exact, p == TOemCodePage::cp850 ? 90 : 45);
    }
    // Whole strings follow the single-byte tables: 0xFC becomes 0x81 and 0xDF becomes 0xE1, while
    // the ASCII letters stay.
    EXPECT_EQ(AnsiToOem(TOemCodePage::cp437, "Gr\xFC\xDF" "e"), "Gr\x81\xE1" "e");
    EXPECT_EQ(OemToAnsi(TOemCodePage::cp437, "Gr\x81\xE1" "e"), "Gr\xFC\xDF" "e");
    EXPECT_EQ(AnsiToOem(TOemCodePage::cp850, ""), "");
}
