/*
 * Converts text between Windows-1252, Unicode and two DOS pages, with the code point as the common
 * middle step. For the DOS pages, tables for both directions are built on first use: each high
 * byte goes to its code point, then to an exact match in the target, then along a chain of
 * look-alikes. After that a conversion is one array access per byte, so the text keeps its length.
 * The Unicode functions use no look-alikes; what does not fit becomes the caller's replacement
 * character.
 */
#include "platform/codepage.h"

#include <array>

namespace {

// 0x80..0x9F of Windows-1252; the rest of the page is Latin-1.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98
};

// 0x80..0xFF of the DOS code pages.
constexpr char32_t kCp437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // F8
};

// The index is the byte minus 0x80, as in kCp437, so an entry added or dropped would shift all
// those after it. The pages differ in places: 0x9B is U+00A2 in 437 but U+00F8 in 850.
constexpr char32_t kCp850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0, // F8
};

// Signs that the DOS pages draw in their control range (the OEM glyphs of 0x07, 0x14, 0x15): the
// Windows conversion to OEM uses these positions for them.
struct GlyphPos {
    char32_t Code;
    uint8_t Byte;
};
constexpr GlyphPos kOemControlGlyphs[] = {{0x2022, 0x07}, {0x00B6, 0x14}, {0x00A7, 0x15}};

// Look-alikes for characters a target page lacks.
struct BestFit {
    char32_t Code;
    char32_t Fit;
};
// A fit may itself be missing in the target page and is then looked up here in turn, so the
// entries must not form a cycle, or the loops in Tables would not end. U+2502 leads to U+00A6,
// which leads to '|', where the chain stops.
constexpr BestFit kBestFit[] = {
    // Latin letters: the base letter.
    {0x00C0, 'A'}, {0x00C1, 'A'}, {0x00C2, 'A'}, {0x00C3, 'A'}, {0x00C4, 'A'}, {0x00C5, 'A'},
    {0x00C6, 'A'}, {0x00C7, 'C'}, {0x00C8, 'E'}, {0x00C9, 'E'}, {0x00CA, 'E'}, {0x00CB, 'E'},
    {0x00CC, 'I'}, {0x00CD, 'I'}, {0x00CE, 'I'}, {0x00CF, 'I'}, {0x00D0, 'D'}, {0x00D1, 'N'},
    {0x00D2, 'O'}, {0x00D3, 'O'}, {0x00D4, 'O'}, {0x00D5, 'O'}, {0x00D6, 'O'}, {0x00D8, 'O'},
    {0x00D9, 'U'}, {0x00DA, 'U'}, {0x00DB, 'U'}, {0x00DC, 'U'}, {0x00DD, 'Y'}, {0x00E0, 'a'},
    {0x00E1, 'a'}, {0x00E2, 'a'}, {0x00E3, 'a'}, {0x00E4, 'a'}, {0x00E5, 'a'}, {0x00E6, 'a'},
    {0x00E7, 'c'}, {0x00E8, 'e'}, {0x00E9, 'e'}, {0x00EA, 'e'}, {0x00EB, 'e'}, {0x00EC, 'i'},
    {0x00ED, 'i'}, {0x00EE, 'i'}, {0x00EF, 'i'}, {0x00F0, 'd'}, {0x00F1, 'n'}, {0x00F2, 'o'},
    {0x00F3, 'o'}, {0x00F4, 'o'}, {0x00F5, 'o'}, {0x00F6, 'o'}, {0x00F8, 'o'}, {0x00F9, 'u'},
    {0x00FA, 'u'}, {0x00FB, 'u'}, {0x00FC, 'u'}, {0x00FD, 'y'}, {0x00FF, 'y'}, {0x0131, 'i'},
    {0x0152, 'O'}, {0x0153, 'o'}, {0x0160, 'S'}, {0x0161, 's'}, {0x0178, 'Y'}, {0x017D, 'Z'},
    {0x017E, 'z'}, {0x0192, 'f'},
    // Signs.
    {0x00A2, 'c'}, {0x00A4, 0x263C}, {0x00A5, 'Y'}, {0x00A6, '|'}, {0x00A8, '"'}, {0x00A9, 'c'},
    {0x00AD, '-'}, {0x00AE, 'R'}, {0x00AF, '-'}, {0x00B3, '3'}, {0x00B4, '\''}, {0x00B8, ','},
    {0x00B9, '1'}, {0x00D7, 'x'}, {0x02C6, '^'}, {0x02DC, '~'}, {0x2013, '-'}, {0x2014, '-'},
    {0x2017, '='}, {0x2018, '\''}, {0x2019, '\''}, {0x201A, ','}, {0x201C, '"'}, {0x201D, '"'},
    {0x201E, '"'}, {0x2020, '+'}, {0x2021, '+'}, {0x2022, 0x00B7}, {0x2026, '.'}, {0x2030, '%'},
    {0x2039, '<'}, {0x203A, '>'}, {0x207F, 'n'}, {0x20A7, 'P'}, {0x20AC, 'E'}, {0x2122, 'T'},
    // Greek and mathematics of the DOS pages.
    {0x0393, 'G'}, {0x0398, 'T'}, {0x03A3, 'S'}, {0x03A6, 'F'}, {0x03A9, 'O'}, {0x03B1, 'a'},
    {0x03B4, 'd'}, {0x03B5, 'e'}, {0x03C0, 'p'}, {0x03C3, 's'}, {0x03C4, 't'}, {0x03C6, 'f'},
    {0x2219, 0x00B7}, {0x221A, 'v'}, {0x221E, '8'}, {0x2229, 'n'}, {0x2248, '~'}, {0x2261, '='},
    {0x2264, '='}, {0x2265, '='}, {0x2310, 0x00AC}, {0x2320, '('}, {0x2321, ')'}, {0x25A0, '_'},
    // Box drawing: lines as dashes and bars, joints as plus signs, shades and blocks as hashes.
    {0x2500, '-'}, {0x2502, 0x00A6}, {0x250C, '+'}, {0x2510, '+'}, {0x2514, '+'}, {0x2518, '+'},
    {0x251C, '+'}, {0x2524, '+'}, {0x252C, '-'}, {0x2534, '-'}, {0x253C, '+'}, {0x2550, '='},
    {0x2551, 0x00A6}, {0x2552, '+'}, {0x2553, '+'}, {0x2554, '+'}, {0x2555, '+'}, {0x2556, '+'},
    {0x2557, '+'}, {0x2558, '+'}, {0x2559, '+'}, {0x255A, '+'}, {0x255B, '+'}, {0x255C, '+'},
    {0x255D, '+'}, {0x255E, 0x00A6}, {0x255F, 0x00A6}, {0x2560, 0x00A6}, {0x2561, 0x00A6},
    {0x2562, 0x00A6}, {0x2563, 0x00A6}, {0x2564, '-'}, {0x2565, '-'}, {0x2566, '-'}, {0x2567, '-'},
    {0x2568, '-'}, {0x2569, '-'}, {0x256A, '+'}, {0x256B, '+'}, {0x256C, '+'}, {0x2580, '#'},
    {0x2584, '#'}, {0x2588, '#'}, {0x258C, '#'}, {0x2590, '#'}, {0x2591, '#'}, {0x2592, '#'},
    {0x2593, '#'},
};

// Zero means that there is no fit and ends the chain, so U+0000 cannot serve as a fit. The linear
// search costs little, as it runs only while the tables are built.
char32_t FitOf(char32_t c)
{
    for (const BestFit &b : kBestFit)
        if (b.Code == c)
            return b.Fit;
    return 0;
}

const char32_t *PageTable(TOemCodePage Page) { return Page == TOemCodePage::cp850 ? kCp850 : kCp437; }

// A code point in an OEM page: the byte, or -1.
int OemByteOf(TOemCodePage Page, char32_t c, bool UseControlGlyphs)
{
    if (c < 0x80)
        return static_cast<int>(c);
    const char32_t *t = PageTable(Page);
    for (int i = 0; i < 128; ++i)
        if (t[i] == c)
            return 0x80 + i;
    // The page's own table has been searched first, so a control position is used only for a sign
    // the page lacks: U+00A7 is 0xF5 in 850 but becomes 0x15 in 437.
    if (UseControlGlyphs) {
        for (const GlyphPos &g : kOemControlGlyphs)
            if (g.Code == c)
                return g.Byte;
        // Reached through the fit of the currency sign U+00A4, which 437 lacks and 850 has at
        // 0xCF.
        if (c == 0x263C) // sun, the OEM glyph of 0x0F
            return 0x0F;
    }
    return -1;
}

struct Tables {
    // The first index of both arrays is the page: 0 for 437, 1 for 850, the same numbering as in
    // PageIndex.
    std::array<uint8_t, 256> ToOem[2];
    std::array<uint8_t, 256> ToAnsi[2];
    Tables()
    {
        for (int p = 0; p < 2; ++p) {
            TOemCodePage page = p ? TOemCodePage::cp850 : TOemCodePage::cp437;
            for (int b = 0; b < 256; ++b) {
                if (b < 0x80) {
                    // Control bytes map to themselves too, so the control glyphs do not survive a
                    // round trip: the Windows-1252 byte 0xB6 becomes 0x14 in 437, and 0x14 stays
                    // 0x14 on the way back.
                    ToOem[p][b] = ToAnsi[p][b] = static_cast<uint8_t>(b);
                    continue;
                }
                // Windows-1252 byte to OEM.
                char32_t c = Cp1252ToUnicode(static_cast<uint8_t>(b));
                int o = OemByteOf(page, c, true);
                // Follows the fits until one has a byte or the chain ends. Byte 0xC0 (U+00C0) is
                // found at once in 850 as 0xB7; 437 lacks it, and its fit 'A' gives 0x41. Byte
                // 0x81 stands for U+0081, which has neither a place nor a fit, and ends as '?'.
                for (char32_t f = FitOf(c); o < 0 && f; f = FitOf(f))
                    o = OemByteOf(page, f, true);
                ToOem[p][b] = o < 0 ? '?' : static_cast<uint8_t>(o);
                // OEM byte to Windows-1252.
                c = PageTable(page)[b - 0x80];
                uint8_t a = '?';
                bool ok = UnicodeToCp1252(c, a);
                // The same walk in the other direction: the OEM byte 0xB3 is U+2502, which
                // Windows-1252 lacks, and its fit U+00A6 gives the byte 0xA6.
                for (char32_t f = FitOf(c); !ok && f; f = FitOf(f))
                    ok = UnicodeToCp1252(f, a);
                ToAnsi[p][b] = ok ? a : '?';
            }
        }
    }
};

const Tables &T()
{
    // Built on the first call; the language guarantees that concurrent first calls construct it
    // only once, and it is constant afterwards.
    static const Tables t;
    return t;
}

// Has to agree with the order in which the Tables constructor fills the pages.
int PageIndex(TOemCodePage Page) { return Page == TOemCodePage::cp850 ? 1 : 0; }

// Picks the shortest UTF-8 form by range. U+20AC takes three bytes: E2 from the top four bits, 82
// from the middle six and AC from the lowest six.
void AppendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

char32_t Cp1252ToUnicode(uint8_t Byte)
{
    // Outside this range the byte and the code point have the same value.
    if (Byte >= 0x80 && Byte < 0xA0)
        return kCp1252High[Byte - 0x80];
    return Byte;
}

bool UnicodeToCp1252(char32_t Code, uint8_t &Byte)
{
    // Code points 0x80 to 0x9F are left to the table, because a byte of that value usually means
    // something else: U+0080 has no byte, since 0x80 is the euro sign, while U+0081 is found in
    // its own place. On failure Byte is not touched.
    if (Code < 0x80 || (Code >= 0xA0 && Code <= 0xFF)) {
        Byte = static_cast<uint8_t>(Code);
        return true;
    }
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == Code) {
            Byte = static_cast<uint8_t>(0x80 + i);
            return true;
        }
    return false;
}

std::string Cp1252ToUtf8(const std::string &Text)
{
    std::string out;
    // Only a lower bound, since a byte from 0x80 up grows to two or three.
    out.reserve(Text.size());
    for (unsigned char b : Text)
        AppendUtf8(out, Cp1252ToUnicode(b));
    return out;
}

std::u32string Cp1252ToUtf32(const std::string &Text)
{
    std::u32string out;
    out.reserve(Text.size());
    for (unsigned char b : Text)
        out += Cp1252ToUnicode(b);
    return out;
}

std::string Utf32ToCp1252(const std::u32string &Text, char Replacement)
{
    std::string out;
    out.reserve(Text.size());
    for (char32_t c : Text) {
        uint8_t b;
        out += UnicodeToCp1252(c, b) ? static_cast<char>(b) : Replacement;
    }
    return out;
}

std::string Utf8ToCp1252(const std::string &Text, char Replacement)
{
    std::string out;
    out.reserve(Text.size());
    const size_t n = Text.size();
    size_t i = 0;
    while (i < n) {
        unsigned char b = static_cast<unsigned char>(Text[i]);
        int len;
        char32_t c;
        // The smallest code point that needs this length; anything below it is an overlong form
        // and is rejected.
        char32_t min;
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, c = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, c = b & 0x07, min = 0x10000;
        } else {
            // A continuation byte without a lead, or a byte from 0xF8 up: each gets its own
            // replacement.
            out += Replacement;
            ++i;
            continue;
        }
        int k = 1;
        // Stops at the end of the text or at the first byte that is no continuation. That byte is
        // not consumed but decoded afresh: E2 82 41 gives one replacement and then 'A'.
        for (; k < len && i + k < n; ++k) {
            unsigned char t = static_cast<unsigned char>(Text[i + k]);
            if ((t & 0xC0) != 0x80)
                break;
            // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and then
            // 0x20AC, which is written as the byte 0x80.
            c = (c << 6) | (t & 0x3F);
        }
        // Rejects truncated and overlong sequences, values beyond Unicode and surrogates. C0 80
        // decodes to 0, below its minimum of 0x80, and gives a single replacement for both bytes.
        if (k < len || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            // Ill-formed: one replacement for the lead byte and the continuation bytes taken.
            out += Replacement;
            i += k;
            continue;
        }
        uint8_t cb;
        out += UnicodeToCp1252(c, cb) ? static_cast<char>(cb) : Replacement;
        i += len;
    }
    return out;
}

char32_t OemToUnicode(TOemCodePage Page, uint8_t Byte)
{
    // Control bytes stay control codes here: 0x14 gives U+0014, not the paragraph sign that
    // kOemControlGlyphs pairs with it.
    return Byte < 0x80 ? Byte : PageTable(Page)[Byte - 0x80];
}

uint8_t AnsiToOemChar(TOemCodePage Page, uint8_t Byte)
{
    return T().ToOem[PageIndex(Page)][Byte];
}

uint8_t OemToAnsiChar(TOemCodePage Page, uint8_t Byte)
{
    return T().ToAnsi[PageIndex(Page)][Byte];
}

std::string AnsiToOem(TOemCodePage Page, const std::string &Text)
{
    const auto &t = T().ToOem[PageIndex(Page)];
    std::string out(Text);
    // Plain char may be signed, so the index goes through unsigned char; otherwise bytes from 0x80
    // up could index before the table. Embedded zero bytes are converted like others.
    for (char &c : out)
        c = static_cast<char>(t[static_cast<unsigned char>(c)]);
    return out;
}

// Not an exact inverse of AnsiToOem: the OEM byte 0xC4 (U+2500) becomes '-', which converts back
// to 0x2D. A letter that both pages have, such as U+00FC, returns to its own byte.
std::string OemToAnsi(TOemCodePage Page, const std::string &Text)
{
    const auto &t = T().ToAnsi[PageIndex(Page)];
    std::string out(Text);
    for (char &c : out)
        c = static_cast<char>(t[static_cast<unsigned char>(c)]);
    return out;
}
