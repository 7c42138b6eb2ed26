/*
 * Converts grammar values to text and back without throwing on bad text; the outcome is returned
 * through a flag. TextToInteger does the number parsing for role numbers, expression codes and
 * words, and each caller adds its own rule on top: role numbers and words keep the low 16 bits,
 * while expression codes refuse what does not fit. The functions keep no state between calls. The
 * overloads without a flag serve callers that do not need the outcome.
 */
#include "grammar/valuetexts.h"

namespace {

// Maps the ASCII letters only and does not depend on the locale; other bytes pass through
// unchanged.
char UpperChar(char C)
{
    return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C;
}

std::string UpperText(const std::string &S)
{
    std::string r = S;
    for (char &c : r)
        c = UpperChar(c);
    return r;
}

// The -1 for a non-digit lets the caller test for a sign instead of needing a second result.
int HexDigit(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    C = UpperChar(C);
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

// Only the low 16 bits of a converted number count.
uint16_t Low16(int32_t V)
{
    // Going through uint32_t gives negative numbers a defined bit pattern: -1 becomes 0xFFFF, that
    // is 65535.
    return static_cast<uint16_t>(static_cast<uint32_t>(V) & 0xFFFFu);
}

} // namespace

// Reads in a fixed order: blanks, one sign, then either "$" with hexadecimal digits or decimal
// digits. The digits are gathered as an unsigned magnitude and the sign is applied last. Value is
// cleared first and set again only on success, so every early return leaves 0 in it.
bool TextToInteger(const std::string &Text, int32_t &Value)
{
    Value = 0;
    size_t i = 0;
    const size_t n = Text.size();
    while (i < n && Text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (Text[i] == '+' || Text[i] == '-')) {
        negative = Text[i] == '-';
        ++i;
    }
    uint64_t magnitude = 0;
    if (i < n && Text[i] == '$') {
        ++i;
        if (i == n)
            return false;
        for (; i < n; ++i) {
            int d = HexDigit(Text[i]);
            if (d < 0)
                return false;
            magnitude = magnitude * 16 + static_cast<uint64_t>(d);
            // Checked after each digit, so the magnitude never exceeds 32 bits before the next
            // multiplication and the 64-bit variable cannot overflow, however long the text is.
            if (magnitude > 0xFFFFFFFFull)
                return false;
        }
        uint32_t bits = static_cast<uint32_t>(magnitude);
        // Negation works on the bit pattern: "-$10" gives 0 - 16 = 0xFFFFFFF0, which is -16.
        if (negative)
            bits = 0u - bits;
        Value = static_cast<int32_t>(bits);
        return true;
    }
    // Catches an empty text, blanks alone and a sign alone, which the digit loop would otherwise
    // accept as 0.
    if (i == n)
        return false;
    // The negative range reaches one further than the positive one, so the limit depends on the
    // sign.
    const uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    for (; i < n; ++i) {
        char c = Text[i];
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
        if (magnitude > limit)
            return false;
    }
    uint32_t bits = static_cast<uint32_t>(magnitude);
    // Unsigned subtraction also handles the lowest value: 0 - 2147483648 keeps the pattern
    // 0x80000000, whereas negating it as an int32_t would overflow.
    if (negative)
        bits = 0u - bits;
    Value = static_cast<int32_t>(bits);
    return true;
}

// ---- Role numbers -------------------------------------------------------------------------------

std::string RoleNumberToText(int32_t Value, bool &Ok)
{
    Ok = true;
    if (Value == NullRoleNumber)
        return {};
    // Shifting the unsigned form brings in zeros, so a major of 65535 prints as 65535 and not as a
    // negative number.
    const uint32_t bits = static_cast<uint32_t>(Value);
    std::string s = std::to_string(bits >> 16);
    const uint32_t minor = bits & 0xFFFFu;
    if (minor != 0)
        s += "." + std::to_string(minor);
    return s;
}

std::string RoleNumberToText(int32_t Value)
{
    bool ok;
    // The flag needs no initial value because the called overload sets it before anything else.
    return RoleNumberToText(Value, ok);
}

int32_t TextToRoleNumber(const std::string &Text, bool &Ok)
{
    Ok = false;
    // Only the first point separates the halves. In "3.2.1" the minor text is "2.1", which the
    // integer conversion refuses.
    const size_t dot = Text.find('.');
    const std::string majorText = dot == std::string::npos ? Text : Text.substr(0, dot);
    int32_t major = 0;
    // An empty major is kept apart from a failed one: TextToInteger refuses both, but ".5" is an
    // acceptable null and "a.5" is an error.
    const bool majorOk = !majorText.empty() && TextToInteger(majorText, major);
    if (majorText.empty() || !majorOk || Low16(major) == 0) {
        // An empty or zero major number makes the whole number null, whatever follows the point.
        if (majorText.empty() || majorOk)
            Ok = true;
        return NullRoleNumber;
    }
    // Each half is the low 16 bits of its number, unsigned like the text shows them, so every
    // role number's text reads back as that number (a minor from 32768 up does not borrow from the
    // major).
    uint32_t result = static_cast<uint32_t>(Low16(major)) << 16;
    if (dot != std::string::npos) {
        int32_t minor = 0;
        // A point with nothing after it ends here too, since an empty minor does not convert. Ok
        // is still false from the start.
        if (!TextToInteger(Text.substr(dot + 1), minor))
            return NullRoleNumber;
        result |= Low16(minor);
    }
    Ok = true;
    return static_cast<int32_t>(result);
}

int32_t MakeRoleNumber(uint16_t Major, uint16_t Minor)
{
    if (Major == 0 && Minor == 0)
        return NullRoleNumber;
    // The cast comes before the shift because a uint16_t is promoted to int, and a major of 32768
    // or more would then run into the sign bit.
    return static_cast<int32_t>((static_cast<uint32_t>(Major) << 16) | Minor);
}

// ---- Expression codes ---------------------------------------------------------------------------

std::string ExpCodeToText(uint16_t Code, bool Star, bool &Ok)
{
    Ok = true;
    if (Code == 0 || Code == ExpCodeFactTypeBit)
        return {};
    // Code 0x800C has the bit set, and taking it off leaves 12, so the text is "F12" or "*F12".
    if (Code & ExpCodeFactTypeBit)
        return (Star ? "*F" : "F") + std::to_string(Code - ExpCodeFactTypeBit);
    return "O" + std::to_string(Code);
}

std::string ExpCodeToText(uint16_t Code, bool Star)
{
    bool ok;
    return ExpCodeToText(Code, Star, ok);
}

// Strips one "*", reads the letter, converts the rest and puts bit 15 back for "F". Refused texts
// give 0, which no accepted text produces.
uint16_t TextToExpCode(const std::string &Text, bool &Ok)
{
    if (Text.empty()) {
        Ok = true;
        return NullExpCode;
    }
    Ok = false;
    // The derivable mark is not part of the code.
    const std::string s = Text[0] == '*' ? Text.substr(1) : Text;
    // A letter and at least one more character are required, so "*" and "F" stop here. "**F12"
    // still has a "*" in front and fails the letter test.
    if (s.size() < 2)
        return 0;
    const char letter = UpperChar(s[0]);
    if (letter != 'F' && letter != 'O')
        return 0;
    int32_t v = 0;
    if (!TextToInteger(s.substr(1), v))
        return 0;
    // The whole converted number must be in range: a larger one does not wrap onto another code.
    if (v < 1 || v > 32767)
        return 0;
    // The number lies between 1 and 32767, so bit 15 is free to carry the kind.
    const uint16_t number = static_cast<uint16_t>(v);
    Ok = true;
    return letter == 'F' ? static_cast<uint16_t>(number | ExpCodeFactTypeBit) : number;
}

// ---- Kinds --------------------------------------------------------------------------------------

std::string OFTypeKindToCode(uint8_t Kind, bool &Ok)
{
    Ok = true;
    switch (Kind) {
    case ofkFactType:
        return "F";
    case ofkNominalizedFactType:
        return "N";
    case ofkLabelType:
        return "L";
    default:
        Ok = false;
        return {};
    }
}

std::string OFTypeKindToCode(uint8_t Kind)
{
    bool ok;
    return OFTypeKindToCode(Kind, ok);
}

std::string OFTypeKindToText(uint8_t Kind, bool &Ok)
{
    Ok = true;
    switch (Kind) {
    case ofkFactType:
        return "fact type";
    case ofkNominalizedFactType:
        return "nominalized fact type";
    case ofkLabelType:
        return "label type";
    default:
        Ok = false;
        return {};
    }
}

std::string OFTypeKindToText(uint8_t Kind)
{
    bool ok;
    return OFTypeKindToText(Kind, ok);
}

uint8_t CodeToOFTypeKind(const std::string &Text, bool &Ok)
{
    // Longer texts are refused before the letter is looked at, so "FT" is not taken for "F".
    if (Text.size() > 1) {
        Ok = false;
        return 255;
    }
    Ok = true;
    if (Text.empty())
        return 0;
    switch (UpperChar(Text[0])) {
    case 'F':
        return ofkFactType;
    case 'N':
        return ofkNominalizedFactType;
    case 'L':
        return ofkLabelType;
    default:
        Ok = false;
        return 255;
    }
}

// ---- Column-fix types ---------------------------------------------------------------------------

std::string ColumnFixTypeToText(uint8_t Type, bool &Ok)
{
    Ok = true;
    switch (Type) {
    case cftNone:
        return {};
    case cftPrefix:
        return "Prefix";
    case cftPostfix:
        return "Postfix";
    case cftReplace:
        return "Replace";
    default:
        Ok = false;
        return {};
    }
}

std::string ColumnFixTypeToText(uint8_t Type)
{
    bool ok;
    return ColumnFixTypeToText(Type, ok);
}

uint8_t TextToColumnFixType(const std::string &Text, bool &Ok)
{
    Ok = true;
    // The upper-case copy is compared as a whole, so a blank at either end makes the text unknown.
    // The caller cannot tell an unknown text from an empty one, as both give cftNone with Ok true.
    const std::string s = UpperText(Text);
    if (s == "PRE" || s == "PR" || s == "PREFIX")
        return cftPrefix;
    if (s == "POST" || s == "PO" || s == "POSTFIX")
        return cftPostfix;
    if (s == "REPLACE" || s == "R" || s == "RE")
        return cftReplace;
    return cftNone;
}

// ---- Plain 16-bit numbers -----------------------------------------------------------------------

std::string WordToText(uint16_t Value, bool &Ok)
{
    Ok = true;
    return std::to_string(Value);
}

std::string WordToText(uint16_t Value)
{
    return std::to_string(Value);
}

uint16_t TextToWord(const std::string &Text, uint16_t Min, uint16_t Max, bool &Ok)
{
    if (Text.empty()) {
        Ok = true;
        return 0;
    }
    int32_t v = 0;
    // v is 0 after a failed conversion, and 0 may lie within the bounds, so the result of the
    // conversion has to count in Ok as well.
    const bool converted = TextToInteger(Text, v);
    const uint16_t value = Low16(v);
    Ok = converted && Min <= value && value <= Max;
    return value;
}
