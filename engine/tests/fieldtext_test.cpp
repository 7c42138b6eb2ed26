/*
 * Checks the conversions between stored field values and their texts, in both directions, for
 * whole numbers, yes/no values, strings and reals. A parsing call reports through its last
 * argument whether the text was accepted, and the value it returns can matter even on refusal, so
 * the tables hold both. Empty text stands for the null value of integer, yes/no and string fields,
 * while for reals it gives 0. The number separators are state shared by all real conversions, so
 * the test that changes them puts them back.
 */
#include "engine/fieldtext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A null string field is one character of code 255, which differs from an empty string.
const std::string Null(1, char(255));

struct IntCase {
    std::string Text;
    int64_t Min, Max;
    // In a refused case, 0 means that the returned value is not compared.
    int64_t Value;
    bool Ok;
};

TEST(FieldText, LongTexts)
{
    const std::vector<IntCase> cases = {
        {"", -100, 100, NullLong, true},
        {"17", -100, 100, 17, true},
        {"+17", -100, 100, 17, true},
        {"-100", -100, 100, -100, true},
        {"101", -100, 100, 101, false},
        {"1 7", -100, 100, 0, false},
        {" 17", -100, 100, 0, false},
        {"17x", -100, 100, 0, false},
        {"$11", -100, 100, 0, false},
        {"-", -100, 100, 0, false},
        {"2147483646", -2147483646, 2147483646, 2147483646, true},
        {"-2147483647", -2147483646, 2147483646, NullLong, false}, // the null marker cannot be typed
        {"99999999999999999999", -2147483646, 2147483646, 0, false},
    };
    for (const IntCase &c : cases) {
        // Starts as the opposite of the expected answer, so a call that leaves it untouched fails
        // the test. The tables below do the same.
        bool ok = !c.Ok;
        int32_t v = TextToLongField(c.Text, int32_t(c.Min), int32_t(c.Max), ok);
        EXPECT_EQ(ok, c.Ok) << c.Text;
        if (c.Ok || c.Value != 0)
            EXPECT_EQ(v, c.Value) << c.Text;
    }
    bool ok = false;
    EXPECT_EQ(LongFieldToText(NullLong, ok), "");
    EXPECT_TRUE(ok);
    // The lowest 32-bit number is not the null marker, so it is shown as a number. It is written
    // as a subtraction because 2147483648 does not fit an int.
    EXPECT_EQ(LongFieldToText(-2147483647 - 1, ok), "-2147483648");
    EXPECT_EQ(LongFieldToText(42, ok), "42");
}

TEST(FieldText, ByteAndWordBoundsTakeTheWholeNumber)
{
    bool ok = true;
    // The bounds are compared before the value is narrowed: 256 becomes 0, which lies within 0 to
    // 255, yet the text is refused.
    EXPECT_EQ(TextToByteField("256", 0, 255, ok), 0); // 256 taken to 8 bits
    EXPECT_FALSE(ok);
    EXPECT_EQ(TextToByteField("300", 0, 255, ok), uint8_t(300));
    EXPECT_FALSE(ok);
    EXPECT_EQ(TextToByteField("", 0, 10, ok), 255);
    EXPECT_TRUE(ok);
    EXPECT_EQ(TextToByteField("10", 0, 10, ok), 10);
    EXPECT_TRUE(ok);
    // Narrowing -1 gives 255, the same value as null; only the flag tells this refusal from the
    // accepted empty text above.
    EXPECT_EQ(TextToByteField("-1", 0, 10, ok), 255);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TextToWordField("65536", 0, 65535, ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TextToWordField("", 0, 65535, ok), 65535);
    EXPECT_TRUE(ok);
    EXPECT_EQ(TextToWordField("1234", 0, 65535, ok), 1234);
    EXPECT_TRUE(ok);
    EXPECT_EQ(WordFieldToText(65535, ok), "");
    EXPECT_EQ(WordFieldToText(65534, ok), "65534");
    EXPECT_EQ(ByteFieldToText(255, ok), "");
    EXPECT_EQ(ByteFieldToText(254, ok), "254");
}

TEST(FieldText, YesNo)
{
    struct Case {
        std::string Text;
        uint8_t Value;
        bool Ok;
    };
    for (const Case &c : std::vector<Case>{{"", 255, true},
                                           {"y", 1, true},
                                           {"Yes", 1, true},
                                           {"YES", 1, true},
                                           {"n", 0, true},
                                           {"no", 0, true},
                                           {"maybe", 255, false},
                                           {"ye", 255, false},
                                           {" yes", 255, false}}) {
        bool ok = !c.Ok;
        EXPECT_EQ(TextToBoolField(c.Text, ok), c.Value) << c.Text;
        EXPECT_EQ(ok, c.Ok) << c.Text;
    }
    bool ok = false;
    EXPECT_EQ(BoolFieldToText(1, ok), "Yes");
    EXPECT_EQ(BoolFieldToText(0, ok), "No");
    EXPECT_EQ(BoolFieldToText(255, ok), "");
    EXPECT_TRUE(ok);
    // A stored value other than 0, 1 or 255 also gives an empty text, but is reported as bad.
    EXPECT_EQ(BoolFieldToText(7, ok), "");
    EXPECT_FALSE(ok);
    // Null counts as true when the field is used as a plain yes/no value.
    EXPECT_TRUE(BoolFieldValue(255));
    EXPECT_TRUE(BoolFieldValue(1));
    EXPECT_FALSE(BoolFieldValue(0));
}

TEST(FieldText, StringsNullsAndDots)
{
    bool ok = false;
    EXPECT_EQ(StrFieldToText(Null, false, ok), "");
    EXPECT_TRUE(ok);
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(StrFieldToText("a b", true, ok), "a\xB7" "b");
    EXPECT_EQ(StrFieldToText("a b", false, ok), "a b");
    EXPECT_EQ(TextToStrField("", false, 10, ok), Null);
    // Text longer than the limit is cut without being refused.
    EXPECT_EQ(TextToStrField("abcdef", false, 3, ok), "abc");
    EXPECT_EQ(TextToStrField("a\xB7" "b", true, 10, ok), "a b");
    // Without the dots option a typed dot is an ordinary character and stays.
    EXPECT_EQ(TextToStrField("a\xB7" "b", false, 10, ok), "a\xB7" "b");
    EXPECT_TRUE(ok);
    EXPECT_EQ(SpacesToDots("  "), "\xB7\xB7");
}

struct RealCase {
    double Value;
    // Precision limits the significant digits and Digits sets the places after the separator.
    // Rounding to the precision comes first: 1234.5678 at 4 becomes 1235, and the two places are
    // then filled with zeros.
    int16_t Precision, Digits;
    std::string Text;
};

TEST(FieldText, RealTexts)
{
    const std::vector<RealCase> cases = {
        {0.0, 15, 2, "0.00"},
        {0.0, 15, 0, "0"},
        {1234.5, 15, 2, "1,234.50"},
        {-1234567.891, 15, 3, "-1,234,567.891"},
        {1234.5678, 4, 2, "1,235.00"},   // precision binds: four significant digits
        {1234.5678, 6, 2, "1,234.57"},
        {0.125, 15, 2, "0.13"},          // halves round away from zero
        {-0.125, 15, 2, "-0.13"},
        {9.996, 15, 2, "10.00"},
        {0.006, 15, 2, "0.01"},
        {0.004, 15, 2, "0.00"},
        {-0.001, 15, 2, "0.00"},         // no sign on a value shown as zero
        {999.0, 15, 0, "999"},
        {1000.0, 15, 0, "1,000"},
        {123456.0, 3, 1, "1.23E5"},      // more integer digits than the precision
        {100000.0, 3, 0, "1E5"},
        {0.5, 0, 1, "0.5"},              // no precision: the largest
    };
    for (const RealCase &c : cases) {
        bool ok = false;
        EXPECT_EQ(RealFieldToText(c.Value, c.Precision, c.Digits, ok), c.Text)
            << c.Value << " " << c.Precision << " " << c.Digits;
        EXPECT_TRUE(ok);
    }
    bool ok = false;
    EXPECT_EQ(RealFieldToText(DoubleToExtended(2.5), 15, 1, ok), "2.5");
}

TEST(FieldText, RealParsing)
{
    struct Case {
        std::string Text;
        double Value;
        bool Ok;
    };
    for (const Case &c : std::vector<Case>{
             {"", 0.0, true},
             {"1.5", 1.5, true},
             {"-1.5", -1.5, true},
             {"+2", 2.0, true},
             {".5", 0.5, true},
             {"5.", 5.0, true},
             {"1e3", 1000.0, true},
             {"1.5E-2", 0.015, true},
             {" 7 ", 7.0, true},
             {"1,234.50", 1234.5, true}, // shown texts type back
             {"1,234,567", 1234567.0, true},
             {"12,34", 0.0, false},
             {"1,2345", 0.0, false},
             {"abc", 0.0, false},
             {"1.2.3", 0.0, false},
             {"1e", 0.0, false},
             {".", 0.0, false},
             {"-", 0.0, false},
             {"INF", 0.0, false},
             {"1e99999", 0.0, false},
         }) {
        bool ok = !c.Ok;
        // Refused texts give 0, just as empty text does, so the flag is needed to tell them apart.
        EXPECT_DOUBLE_EQ(TextToRealField(c.Text, ok), c.Value) << c.Text;
        EXPECT_EQ(ok, c.Ok) << c.Text;
    }
}

TEST(FieldText, InjectedSeparators)
{
    TNumberFormat saved = NumberFormat();
    // The decimal separator comes first and the thousands separator second, the reverse of the
    // default roles of comma and point.
    SetNumberFormat({',', '.'});
    bool ok = false;
    EXPECT_EQ(RealFieldToText(1234567.25, 15, 2, ok), "1.234.567,25");
    EXPECT_DOUBLE_EQ(TextToRealField("1.234.567,25", ok), 1234567.25);
    EXPECT_TRUE(ok);
    TextToRealField("1.5", ok); // a point is a thousands separator here: one digit after it is wrong
    EXPECT_FALSE(ok);
    SetNumberFormat(saved);
}

} // namespace
