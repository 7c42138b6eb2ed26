/*
 * Pads, trims, converts and splits short text, returning new values and leaving the arguments
 * alone. The code page conversions read the global OemCodePage on each call, so changing it
 * affects later calls only.
 */
#include "engine/strutil.h"

TOemCodePage OemCodePage = TOemCodePage::cp437;

namespace {
constexpr size_t kMax = 255;
std::string Cut(std::string s)
{
    if (s.size() > kMax)
        s.resize(kMax);
    return s;
}
} // namespace

std::string PadRight(const std::string &S, int Len)
{
    size_t want = Len < 0 ? 0 : static_cast<size_t>(Len);
    if (want > kMax)
        want = kMax;
    // A string longer than 255 characters also leaves here, uncut.
    if (S.size() >= want)
        return S;
    return S + std::string(want - S.size(), ' ');
}

char LowerCaseChar(char C)
{
    return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
}

std::string AnsiToOemStr(const std::string &S)
{
    return AnsiToOem(OemCodePage, S);
}

std::string OemToAnsiStr(const std::string &S)
{
    return OemToAnsi(OemCodePage, S);
}

std::string TrimLeftSpaces(const std::string &S)
{
    size_t i = S.find_first_not_of(' ');
    return i == std::string::npos ? std::string() : S.substr(i);
}

std::string TrimRightSpaces(const std::string &S)
{
    size_t n = S.size();
    // Stopping at 1 keeps a lone blank; TrimSpaces still yields an empty string for blanks, as the
    // left trim then removes it.
    while (n > 1 && S[n - 1] == ' ')
        --n;
    return S.substr(0, n);
}

std::string TrimSpaces(const std::string &S)
{
    return TrimLeftSpaces(TrimRightSpaces(S));
}

std::string DotsToSpaces(const std::string &S)
{
    std::string r = Cut(S);
    // Compared as unsigned, since where char is signed 183 would read as -73.
    for (char &c : r)
        if (static_cast<unsigned char>(c) == 183)
            c = ' ';
    return r;
}

std::unique_ptr<TStringList> TextToLines(const std::string &Text)
{
    auto lines = std::make_unique<TStringList>();
    std::string line;
    for (char c : Text) {
        // For example, "a", CR, LF, CR, "b" gives the three lines "a", "" and "b".
        if (c == '\r') {
            lines->Add(line);
            line.clear();
        } else if (c != '\n') {
            line += c;
        }
    }
    if (!line.empty())
        lines->Add(line);
    return lines;
}
