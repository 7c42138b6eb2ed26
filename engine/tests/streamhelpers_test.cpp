/*
 * Fixes the byte form of strings, string lists and fonts, and what is left behind when a stream
 * ends early. A string is a length byte and up to 255 bytes, a list is a 16-bit count followed by
 * its strings, and a font is color, size, name, pitch and style in that order. Numbers are stored
 * low byte first. Tests write, compare the raw bytes, go back to position 0 and read; a short read
 * or write raises EStreamError.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/streamhelpers.h"

namespace {

// A memory stream that accepts at most Limit bytes in all and counts the Write calls.
class LimitedStream : public TMemoryStream {
public:
    explicit LimitedStream(int32_t ALimit) : limit(ALimit) {}
    // Passes on only what still fits and returns the smaller count without raising, so the helper
    // itself has to notice the short write.
    int32_t Write(const void *Buffer, int32_t Count) override
    {
        ++writes;
        int32_t n = Count < limit ? Count : limit;
        limit -= n;
        return TMemoryStream::Write(Buffer, n);
    }
    // The bytes still allowed, which shrinks with each write.
    int32_t limit;
    int writes = 0;
};

std::vector<uint8_t> Bytes(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

} // namespace

TEST(StreamString, FormAndOneWrite)
{
    LimitedStream s(1000);
    StreamWriteString(std::string("abc"), s);
    // Length and text must go out in a single Write call.
    EXPECT_EQ(s.writes, 1);
    // The literal is split because a, b and c are hex digits and would be taken into the \x03
    // escape. The explicit 4 covers the length byte and the text.
    EXPECT_EQ(s.Data(), Bytes(std::string("\x03" "abc", 4)));
    StreamWriteString(s, std::string());
    s.SetPosition(0);
    std::string a = "old", b = "old";
    StreamReadString(a, s);
    StreamReadString(b, s);
    EXPECT_EQ(a, "abc");
    EXPECT_EQ(b, "");
}

TEST(StreamString, LongStringIsCutAt255AndBytesPassThrough)
{
    // The marked bytes are the first and the last that survive the cut, and they show that values
    // above 127 are not converted. The record is 1 + 255 = 256 bytes.
    std::string longer(300, 'x');
    longer[0] = '\xFF';
    longer[254] = '\xFE';
    TMemoryStream s;
    StreamWriteString(longer, s);
    ASSERT_EQ(s.Data().size(), 256u);
    EXPECT_EQ(s.Data()[0], 255);
    s.SetPosition(0);
    EXPECT_EQ(StreamReadString(s), longer.substr(0, 255));
}

TEST(StreamString, ShortReadAndWriteRaise)
{
    // The length byte promises five bytes and two follow. The target string must keep its old
    // value.
    TMemoryStream truncated(Bytes(std::string("\x05" "ab", 3)));
    std::string v = "kept";
    try {
        StreamReadString(v, truncated);
        FAIL();
    } catch (const EStreamError &e) {
        EXPECT_STREQ(e.what(), "");
    }
    EXPECT_EQ(v, "kept");
    TMemoryStream empty;
    EXPECT_THROW(StreamReadString(empty), EStreamError);

    // The record needs four bytes, so only the last letter is refused.
    LimitedStream full(3);
    EXPECT_THROW(StreamWriteString(std::string("abc"), full), EStreamError);
}

TEST(StreamStrings, NilListAndAppend)
{
    TMemoryStream s;
    // A null list is written as a count of zero.
    StreamWriteStrings(nullptr, s);
    EXPECT_EQ(s.Data(), (std::vector<uint8_t>{0, 0}));
    s.SetPosition(0);
    TStringList into;
    into.Add("first");
    // Reading appends to the list and does not clear it, so "first" stays at the front here and in
    // the next read.
    StreamReadStrings(&into, s);
    EXPECT_EQ(into.Count(), 1);

    TStringList l;
    l.Add("a");
    l.Add("");
    l.Add("bc");
    TMemoryStream t;
    StreamWriteStrings(&l, t);
    // The count 3 takes two bytes, then come 1 'a', a lone 0 for the empty line, and 2 'b' 'c'.
    EXPECT_EQ(t.Data(), (std::vector<uint8_t>{3, 0, 1, 'a', 0, 2, 'b', 'c'}));
    t.SetPosition(0);
    StreamReadStrings(&into, t);
    ASSERT_EQ(into.Count(), 4);
    EXPECT_EQ(into.Strings(0), "first");
    EXPECT_EQ(into.Strings(1), "a");
    EXPECT_EQ(into.Strings(2), "");
    EXPECT_EQ(into.Strings(3), "bc");
}

TEST(StreamStrings, ShortReads)
{
    TStringList l;
    // Half of the two-byte count is already a short read.
    TMemoryStream one({1});
    EXPECT_THROW(StreamReadStrings(&l, one), EStreamError);
    // A count larger than the lines present: the lines read so far stay, then the error.
    TMemoryStream t({3, 0, 1, 'a'});
    EXPECT_THROW(StreamReadStrings(&l, t), EStreamError);
    ASSERT_EQ(l.Count(), 1);
    EXPECT_EQ(l.Strings(0), "a");
    LimitedStream full(1);
    EXPECT_THROW(StreamWriteStrings(&l, full), EStreamError);
}

TEST(StreamFont, GoldenBytesAndRoundTrip)
{
    TFont f;
    f.Color = 0x00112233;
    f.Size = 9;
    f.Name = "Arial";
    f.Pitch = fpFixed;
    f.Style = fsBold | fsUnderline;
    TMemoryStream s;
    StreamWriteFont(f, s);
    // The color's lowest byte comes first, size 9 takes two bytes, and the name carries its length
    // 5. The last two bytes are the pitch and the combined style bits.
    EXPECT_EQ(s.Data(), (std::vector<uint8_t>{0x33, 0x22, 0x11, 0x00, 9, 0, 5, 'A', 'r', 'i', 'a', 'l', 2, 5}));
    s.SetPosition(0);
    TFont g;
    StreamReadFont(g, s);
    EXPECT_EQ(g.Color, f.Color);
    EXPECT_EQ(g.Size, 9);
    EXPECT_EQ(g.Name, "Arial");
    EXPECT_EQ(g.Pitch, fpFixed);
    EXPECT_EQ(g.Style, 5);
}

TEST(StreamFont, NameCutTo31AndNegativeSize)
{
    TFont f;
    f.Name = std::string(40, 'n');
    f.Size = -12;
    TMemoryStream s;
    StreamWriteFont(f, s);
    // Color, size, length byte, 31 letters, pitch and style add up to 40 bytes.
    ASSERT_EQ(s.Data().size(), 4u + 2 + 1 + 31 + 2);
    // -12 is 0xFFF4 in 16 bits, stored as F4 FF.
    EXPECT_EQ(s.Data()[4], 0xF4);
    EXPECT_EQ(s.Data()[5], 0xFF);
    EXPECT_EQ(s.Data()[6], 31);
    s.SetPosition(0);
    TFont g;
    StreamReadFont(g, s);
    EXPECT_EQ(g.Name, std::string(31, 'n'));
    EXPECT_EQ(g.Size, -12);
}

TEST(StreamFont, FontUnchangedWhenAFieldIsMissing)
{
    TFont f;
    f.Color = 1;
    f.Size = 2;
    f.Name = "Courier";
    f.Pitch = 1;
    f.Style = 2;
    TMemoryStream full;
    StreamWriteFont(f, full);
    // Every truncation of the record leaves the target as it was.
    for (size_t cut = 0; cut < full.Data().size(); ++cut) {
        std::vector<uint8_t> part(full.Data().begin(), full.Data().begin() + static_cast<long>(cut));
        TMemoryStream s(part);
        TFont g;
        g.Name = "before";
        g.Size = 77;
        // The record is 16 bytes long. Even the longest cut, which lacks only the style, must not
        // change the target, so StreamReadFont may assign only after every field has been read.
        EXPECT_THROW(StreamReadFont(g, s), EStreamError) << cut;
        EXPECT_EQ(g.Name, "before");
        EXPECT_EQ(g.Size, 77);
        EXPECT_EQ(g.Color, 0u);
    }
    // At 13 the stream runs out just before the last letter of "Courier", so these limits break
    // the write within the color, the size or the name, or between them.
    for (int32_t limit = 0; limit < 14; ++limit) {
        LimitedStream s(limit);
        EXPECT_THROW(StreamWriteFont(f, s), EStreamError) << limit;
    }
}
