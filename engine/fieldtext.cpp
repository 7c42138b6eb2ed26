/*
 * Converts typed field values to edit text and back. Null values and empty text stand for each
 * other in the string, integer and Boolean pairs, while empty text reads as 0.0 for a real. Each
 * conversion sets Ok, and a caller must check it before using the result, since a refused text
 * still returns some value. The real conversions share the separators in CurrentFormat, so text
 * written under one format may not read back under another.
 */
#include "engine/fieldtext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

TNumberFormat CurrentFormat;

std::string Cut255(std::string S)
{
    if (S.size() > 255)
        S.resize(255);
    return S;
}

// An optional sign and decimal digits, nothing else. False for any other text or a number beyond
// 64 bits.
bool ParseInteger(const std::string &Text, int64_t &Value)
{
    size_t i = 0;
    bool negative = false;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-'))
        negative = Text[i++] == '-';
    // Refuses empty text and a lone sign.
    if (i == Text.size())
        return false;
    uint64_t v = 0;
    for (; i < Text.size(); ++i) {
        char c = Text[i];
        if (c < '0' || c > '9')
            return false;
        // Tested before multiplying, so v never exceeds INT64_MAX and the negation below cannot
        // overflow. The limit applies to the magnitude, so the text of INT64_MIN is refused too.
        if (v > (uint64_t(INT64_MAX) - uint64_t(c - '0')) / 10)
            return false;
        v = v * 10 + uint64_t(c - '0');
    }
    Value = negative ? -int64_t(v) : int64_t(v);
    return true;
}

std::string Decimal(int64_t V) { return std::to_string(V); }

// Digits with the thousands separator between groups of three.
std::string Group(const std::string &Digits, char Separator)
{
    std::string r;
    size_t n = Digits.size();
    for (size_t i = 0; i < n; ++i) {
        // Counts from the right: 1234567 gets separators before index 1 and index 4, giving
        // 1,234,567 with a comma.
        if (i > 0 && (n - i) % 3 == 0)
            r += Separator;
        r += Digits[i];
    }
    return r;
}

} // namespace


const TNumberFormat &NumberFormat() { return CurrentFormat; }
void SetNumberFormat(const TNumberFormat &Format) { CurrentFormat = Format; }

std::string SpacesToDots(const std::string &S)
{
    std::string r = Cut255(S);
    for (char &c : r)
        if (c == ' ')
            c = char(183);
    return r;
}

std::string StrFieldToText(const std::string &Value, bool Dots, bool &Ok)
{
    Ok = true;
    if (IsNullString(Value))
        return "";
    return Dots ? SpacesToDots(Value) : Cut255(Value);
}

std::string TextToStrField(const std::string &Text, bool Dots, int16_t Size, bool &Ok)
{
    Ok = true;
    if (Text.empty())
        return NullString;
    // Text beyond Size is cut without clearing Ok; a Size of 0 or less leaves an empty string.
    std::string r = Text.substr(0, Size > 0 ? size_t(Size) : 0);
    if (Dots)
        for (char &c : r)
            if (uint8_t(c) == 183)
                c = ' ';
    return r;
}

std::string WordFieldToText(uint16_t Value, bool &Ok)
{
    Ok = true;
    return Value == NullWord ? std::string() : Decimal(Value);
}

uint16_t TextToWordField(const std::string &Text, uint16_t Min, uint16_t Max, bool &Ok)
{
    Ok = true;
    if (Text.empty())
        return NullWord;
    int64_t v = 0;
    // v stays 0 when parsing fails, but a number out of range is still returned, cut to 16 bits:
    // 70000 comes back as 4464 with Ok false.
    Ok = ParseInteger(Text, v) && v >= Min && v <= Max;
    return uint16_t(v);
}

std::string LongFieldToText(int32_t Value, bool &Ok)
{
    Ok = true;
    return Value == NullLong ? std::string() : Decimal(Value);
}

int32_t TextToLongField(const std::string &Text, int32_t Min, int32_t Max, bool &Ok)
{
    Ok = true;
    if (Text.empty())
        return NullLong;
    int64_t v = 0;
    Ok = ParseInteger(Text, v) && v >= Min && v <= Max;
    return int32_t(uint32_t(uint64_t(v)));
}

std::string ByteFieldToText(uint8_t Value, bool &Ok)
{
    Ok = true;
    return Value == NullByte ? std::string() : Decimal(Value);
}

uint8_t TextToByteField(const std::string &Text, uint8_t Min, uint8_t Max, bool &Ok)
{
    Ok = true;
    if (Text.empty())
        return NullByte;
    int64_t v = 0;
    Ok = ParseInteger(Text, v) && v >= Min && v <= Max;
    return uint8_t(v);
}

std::string BoolFieldToText(uint8_t Value, bool &Ok)
{
    Ok = true;
    // The byte has three valid states, 255 being null; other values clear Ok.
    switch (Value) {
    case 1:
        return "Yes";
    case 0:
        return "No";
    case 255:
        return "";
    default:
        Ok = false;
        return "";
    }
}

uint8_t TextToBoolField(const std::string &Text, bool &Ok)
{
    Ok = true;
    if (Text.empty())
        return 255;
    std::string u;
    for (char c : Text)
        u += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    if (u == "YES" || u == "Y")
        return 1;
    if (u == "NO" || u == "N")
        return 0;
    Ok = false;
    return 255;
}

std::string RealFieldToText(const TExtendedBytes &Value, int16_t Precision, int16_t Digits, bool &Ok)
{
    return RealFieldToText(ExtendedToDouble(Value), Precision, Digits, Ok);
}

namespace {

// Rounds the decimal digits of Digits (value 0.D x 10^(Exponent + 1)) half away from zero to N
// significant digits; Exponent grows when the rounding carries out.
void RoundDigits(std::string &Digits, int &Exponent, int N)
{
    // The rounding place lies at least one position left of the first digit, so the value is below
    // a tenth of that place and rounds to zero.
    if (N < 0) {
        Digits = "0";
        return;
    }
    if (N == 0) {
        // The rounding place is just left of the first digit, so that digit alone decides. For
        // 0.006 with two decimals, 6 rounds up to 1 and the exponent goes from -3 to -2, giving
        // 0.01.
        if (Digits[0] >= '5') {
            Digits = "1";
            ++Exponent;
        } else
            Digits = "0";
        return;
    }
    if (size_t(N) >= Digits.size())
        return;
    bool up = Digits[size_t(N)] >= '5';
    Digits.resize(size_t(N));
    if (!up)
        return;
    // Carries through trailing nines. Rounding 9.96 to two digits turns 99 into 00, then 100, and
    // dropping the last digit leaves 10 with the exponent raised to 1.
    for (size_t i = Digits.size(); i-- > 0;) {
        if (Digits[i] != '9') {
            ++Digits[i];
            return;
        }
        Digits[i] = '0';
    }
    Digits.insert(Digits.begin(), '1');
    Digits.pop_back();
    ++Exponent;
}

} // namespace

std::string RealFieldToText(double Value, int16_t Precision, int16_t Digits, bool &Ok)
{
    Ok = true;
    const TNumberFormat &f = CurrentFormat;
    if (std::isnan(Value))
        return "NAN";
    if (std::isinf(Value))
        return Value < 0 ? "-INF" : "INF";
    // A precision outside 1..18 (a real column without a size) takes the largest.
    const int p = (Precision < 1 || Precision > 18) ? 18 : Precision;
    const int d = Digits < 0 ? 0 : (Digits > 18 ? 18 : Digits);
    bool negative = std::signbit(Value);
    std::string digits;
    int exponent = 0;
    if (Value != 0.0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17e", std::fabs(Value)); // exact enough for a double
        char *e = std::strchr(buf, 'e');
        exponent = std::atoi(e + 1);
        // Taking only the digits skips the decimal point, whichever character the C locale uses
        // for it.
        for (char *c = buf; c < e; ++c)
            if (*c >= '0' && *c <= '9')
                digits += *c;
    } else
        digits = "0";
    std::string r;
    // exponent + 1 is the number of integer digits. With Precision 3, 123456 has six and comes out
    // as 1.23E5.
    if (exponent + 1 > p) {
        // Exponent form: Precision significant digits without trailing zeros.
        RoundDigits(digits, exponent, p);
        while (digits.size() > 1 && digits.back() == '0')
            digits.pop_back();
        r = negative ? "-" : "";
        r += digits[0];
        if (digits.size() > 1) {
            r += f.DecimalSeparator;
            r += digits.substr(1);
        }
        r += 'E';
        r += std::to_string(exponent);
        return r;
    }
    // Keeps the integer digits plus d decimals, but no more than p digits in total: 1234.567 with
    // two decimals keeps six, 123457, and prints as 1,234.57 with a comma and a point as
    // separators.
    RoundDigits(digits, exponent, std::min(p, exponent + 1 + d));
    // Place the kept digits around the point.
    std::string intPart, fracPart;
    if (exponent >= 0) {
        std::string all = digits;
        // Zeros fill integer places that have no digit left. With Precision 3 and no decimals,
        // 999.6 carries to digits 100 with exponent 3, which must read 1000.
        if (all.size() < size_t(exponent) + 1)
            all.append(size_t(exponent) + 1 - all.size(), '0');
        intPart = all.substr(0, size_t(exponent) + 1);
        fracPart = all.substr(size_t(exponent) + 1);
    } else {
        intPart = "0";
        // An exponent of -2 means one zero between the point and the first digit.
        fracPart = digits == "0" ? std::string() : std::string(size_t(-exponent - 1), '0') + digits;
    }
    if (fracPart.size() < size_t(d))
        fracPart.append(size_t(d) - fracPart.size(), '0');
    fracPart.resize(size_t(d));
    // A negative value that rounds to zero loses its sign: -0.004 with two decimals is 0.00.
    bool allZero = (intPart + fracPart).find_first_not_of('0') == std::string::npos;
    r = (negative && !allZero) ? "-" : "";
    r += Group(intPart, f.ThousandSeparator);
    if (d > 0) {
        r += f.DecimalSeparator;
        r += fracPart;
    }
    return Cut255(r);
}

double TextToRealField(const std::string &Text, bool &Ok)
{
    Ok = true;
    if (Text.empty())
        return 0.0;
    const TNumberFormat &f = CurrentFormat;
    size_t i = 0, n = Text.size();
    while (i < n && Text[i] == ' ')
        ++i;
    while (n > i && Text[n - 1] == ' ')
        --n;
    std::string plain;
    if (i < n && (Text[i] == '+' || Text[i] == '-')) {
        if (Text[i] == '-')
            plain += '-';
        ++i;
    }
    // Integer digits, optionally grouped by threes with the thousands separator.
    size_t groupLen = 0, digits = 0;
    bool grouped = false, bad = false;
    // When both separators are the same character, it is read as the decimal separator.
    bool useGroups = f.ThousandSeparator != f.DecimalSeparator;
    for (; i < n; ++i) {
        char c = Text[i];
        if (c >= '0' && c <= '9') {
            plain += c;
            ++groupLen;
            ++digits;
        } else if (useGroups && c == f.ThousandSeparator && digits > 0) {
            // The first group may have one to three digits and later ones need exactly three, so
            // 1234,567 is refused here and 12,34 by the check after the loop.
            if ((grouped && groupLen != 3) || (!grouped && groupLen > 3))
                bad = true;
            grouped = true;
            groupLen = 0;
        } else
            break;
    }
    if (grouped && groupLen != 3)
        bad = true;
    if (i < n && Text[i] == f.DecimalSeparator) {
        // from_chars expects a point, whatever separator the user typed.
        plain += '.';
        for (++i; i < n && Text[i] >= '0' && Text[i] <= '9'; ++i) {
            plain += Text[i];
            ++digits;
        }
    }
    if (digits > 0 && i < n && (Text[i] == 'e' || Text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < n && (Text[i] == '+' || Text[i] == '-'))
            plain += Text[i++];
        size_t expDigits = 0;
        for (; i < n && Text[i] >= '0' && Text[i] <= '9'; ++i, ++expDigits)
            plain += Text[i];
        if (expDigits == 0)
            bad = true;
    }
    // i != n catches text left over after the number, such as 12x.
    if (bad || digits == 0 || i != n) {
        Ok = false;
        return 0.0;
    }
    double v = 0.0;
    const char *first = plain.data();
    if (*first == '-')
        ++first; // from_chars takes no plus sign; the minus is applied below
    auto res = std::from_chars(first, plain.data() + plain.size(), v);
    // Also refuses numbers beyond the range of a double, such as 1E400.
    if (res.ec != std::errc() || res.ptr != plain.data() + plain.size()) {
        Ok = false;
        return 0.0;
    }
    return plain[0] == '-' ? -v : v;
}
