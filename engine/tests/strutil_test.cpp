/*
 * Checks helpers for single-byte strings against fixed cases, including their limit of 255
 * characters. The OEM conversion depends on the global OemCodePage, which its test switches to
 * cp850 and then back to cp437, so the order of those steps matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/strutil.h"

namespace {
// Copies the list into a vector so that whole results can be compared at once.
std::vector<std::string> Lines(const std::string &text)
{
    auto l = TextToLines(text);
    std::vector<std::string> v;
    for (int i = 0; i < l->Count(); ++i)
        v.push_back(l->Strings(i));
    return v;
}
} // namespace

TEST(StrUtil, Trimming)
{
    // TrimRightSpaces leaves one space of an all-blank string, whereas TrimSpaces leaves nothing.
    struct Case {
        std::string in, left, right, both;
    } cases[] = {
        {"   ", "", " ", ""},
        {"", "", "", ""},
        {" a b  ", "a b  ", " a b", "a b"},
        {"\ta\t ", "\ta\t ", "\ta\t", "\ta\t"}, // tabs are not spaces
        {"x", "x", "x", "x"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TrimLeftSpaces(c.in), c.left) << '[' << c.in << ']';
        EXPECT_EQ(TrimRightSpaces(c.in), c.right) << '[' << c.in << ']';
        EXPECT_EQ(TrimSpaces(c.in), c.both) << '[' << c.in << ']';
    }
}

TEST(StrUtil, PadRightAndLowerCase)
{
    // A text already longer than the width is returned whole, not cut.
    EXPECT_EQ(PadRight("abc", 2), "abc");
    EXPECT_EQ(PadRight("ab", 5), "ab   ");
    EXPECT_EQ(PadRight("", 0), "");
    EXPECT_EQ(PadRight("a", 300).size(), 255u);
    EXPECT_EQ(LowerCaseChar('A'), 'a');
    EXPECT_EQ(LowerCaseChar('Z'), 'z');
    EXPECT_EQ(LowerCaseChar('a'), 'a');
    EXPECT_EQ(LowerCaseChar('['), '[');
    EXPECT_EQ(LowerCaseChar('\xC4'), '\xC4'); // A umlaut stays
}

TEST(StrUtil, TextToLines)
{
    EXPECT_EQ(Lines("a\r\n\r\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(Lines("a\r\n"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(Lines(""), (std::vector<std::string>{}));
    EXPECT_EQ(Lines("\r\r"), (std::vector<std::string>{"", ""}));
    // Only a carriage return ends a line and line feeds are dropped, so "a\nb\n" becomes "ab". A
    // final return opens no extra empty line.
    EXPECT_EQ(Lines("a\nb\n"), (std::vector<std::string>{"ab"}));
    EXPECT_EQ(Lines("x\ry"), (std::vector<std::string>{"x", "y"}));
}

TEST(StrUtil, OemConversionFollowsTheSetting)
{
    EXPECT_EQ(AnsiToOemStr(""), "");
    // Relies on cp437 being in force when the test starts.
    EXPECT_EQ(AnsiToOemStr("\xF8"), "o"); // o slash: not in 437
    OemCodePage = TOemCodePage::cp850;
    EXPECT_EQ(AnsiToOemStr("\xF8"), "\x9B");
    EXPECT_EQ(OemToAnsiStr("\x9B"), "\xF8");
    OemCodePage = TOemCodePage::cp437;
    // The same byte reads back differently by page: 0xF8 under cp850, 0xA2 under cp437.
    EXPECT_EQ(OemToAnsiStr("\x9B"), "\xA2");
}

TEST(StrUtil, DotsToSpaces)
{
    // The literal is split because b would otherwise be read as part of the hex escape.
    EXPECT_EQ(DotsToSpaces("a\xB7" "b\xB7"), "a b ");
    EXPECT_EQ(DotsToSpaces(std::string(300, '\xB7')), std::string(255, ' '));
}
