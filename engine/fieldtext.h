#pragma once
// Conversions between field values and their display texts: null values, bounds, Yes/No and the
// visible-space dots. Each function reports success through Ok; texts hold at most 255 characters.
#include <cstdint>
#include <string>

#include "platform/extended.h"

// Separators of real values' texts. The program takes them from the system at start-up; the
// default is the plain format (decimal point, comma between thousands).
struct TNumberFormat {
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
};
const TNumberFormat &NumberFormat();
void SetNumberFormat(const TNumberFormat &Format);

constexpr uint16_t NullWord = 0xFFFF;
constexpr int32_t NullLong = int32_t(0x80000001);
constexpr uint8_t NullByte = 255;
// The null string: the one-character string of character 255.
inline const std::string NullString(1, char(255));
inline bool IsNullString(const std::string &S) { return S.size() == 1 && uint8_t(S[0]) == 255; }

// DotsToSpaces is in engine/strutil.h. Every space replaced by character 183 (middle dot).
std::string SpacesToDots(const std::string &S);

std::string StrFieldToText(const std::string &Value, bool Dots, bool &Ok);
std::string TextToStrField(const std::string &Text, bool Dots, int16_t Size, bool &Ok);
std::string WordFieldToText(uint16_t Value, bool &Ok);
uint16_t TextToWordField(const std::string &Text, uint16_t Min, uint16_t Max, bool &Ok);
std::string LongFieldToText(int32_t Value, bool &Ok);
int32_t TextToLongField(const std::string &Text, int32_t Min, int32_t Max, bool &Ok);
std::string ByteFieldToText(uint8_t Value, bool &Ok);
uint8_t TextToByteField(const std::string &Text, uint8_t Min, uint8_t Max, bool &Ok);
std::string BoolFieldToText(uint8_t Value, bool &Ok);
uint8_t TextToBoolField(const std::string &Text, bool &Ok);
// The value with thousands separators, Precision significant digits and Digits decimals. A value
// with more integer digits than Precision is shown in exponent form.
std::string RealFieldToText(const TExtendedBytes &Value, int16_t Precision, int16_t Digits, bool &Ok);
std::string RealFieldToText(double Value, int16_t Precision, int16_t Digits, bool &Ok);
// Accepts an optional sign, digits with the decimal separator and an exponent, and also the
// thousands separators that RealFieldToText writes, so that a shown value can be typed back.
double TextToRealField(const std::string &Text, bool &Ok);
inline bool BoolFieldValue(uint8_t Value) { return Value != 0; }
