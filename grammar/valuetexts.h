#pragma once
// Text forms of the grammar's own values: role numbers, expression codes, the kind of an
// object/fact type and the column-fix type of a role, plus the plain 16-bit numbers of a label
// type's length and scale. These functions are the single definition of the formats.
//
// Conversions from text never raise: Ok tells whether the text was acceptable and the caller
// decides what to do. Conversions to text set Ok as well.
#include <cstdint>
#include <string>
#include <string_view>

// Null values of grammar fields.
constexpr int32_t NullRoleNumber = static_cast<int32_t>(0x80000001); // also 32-bit numbers, sync links
constexpr uint16_t NullExpCode = 0xFFFF;                             // the null marker of a 16-bit field
constexpr uint16_t NullWordValue = 0xFFFF;
constexpr uint8_t NullByteValue = 255;                               // also Yes/No fields
constexpr std::string_view NullStringValue = "\xFF";                  // the one-character string of 255

// Expression codes: bit 15 set for a fact type expression, clear for an object type expression.
constexpr uint16_t ExpCodeFactTypeBit = 0x8000;

// Kinds of an object/fact type (0: not set).
constexpr uint8_t ofkFactType = 1;
constexpr uint8_t ofkNominalizedFactType = 2;
constexpr uint8_t ofkLabelType = 3;

// Column-fix types of a role.
constexpr uint8_t cftNone = 0;
constexpr uint8_t cftPrefix = 1;
constexpr uint8_t cftPostfix = 2;
constexpr uint8_t cftReplace = 3;

// The run-time library's integer conversion: leading blanks skipped, an optional sign, "$" for
// hexadecimal digits, then nothing but digits up to the end; the value must fit in 32 bits
// (hexadecimal up to $FFFFFFFF, taken as its bit pattern). False on anything else, Value then 0.
bool TextToInteger(const std::string &Text, int32_t &Value);

// Role number: the major number in the high 16 bits, the minor number in the low 16 bits, both
// unsigned. The major number alone when the minor number is 0; the null value gives an empty text.
std::string RoleNumberToText(int32_t Value, bool &Ok);
std::string RoleNumberToText(int32_t Value);
int32_t TextToRoleNumber(const std::string &Text, bool &Ok);
// Major * 65536 + Minor; (0, 0) is the null value.
int32_t MakeRoleNumber(uint16_t Major, uint16_t Minor);

// "F" or "O" followed by the number; Star puts "*" before a fact type expression's "F" (derivable).
// 0 and 0x8000 give an empty text. The null marker 0xFFFF has the bits of F32767 and shows so.
std::string ExpCodeToText(uint16_t Code, bool Star, bool &Ok);
std::string ExpCodeToText(uint16_t Code, bool Star = false);
// The empty text gives NullExpCode.
uint16_t TextToExpCode(const std::string &Text, bool &Ok);

// 1 "F", 2 "N", 3 "L"; other values an empty text and Ok false.
std::string OFTypeKindToCode(uint8_t Kind, bool &Ok);
std::string OFTypeKindToCode(uint8_t Kind);
// 1 "fact type", 2 "nominalized fact type", 3 "label type"; other values an empty text and Ok false.
std::string OFTypeKindToText(uint8_t Kind, bool &Ok);
std::string OFTypeKindToText(uint8_t Kind);
// The empty text gives 0; one letter F, N or L in either case its kind; anything else 255, Ok false.
uint8_t CodeToOFTypeKind(const std::string &Text, bool &Ok);

// 0 an empty text, 1 "Prefix", 2 "Postfix", 3 "Replace"; other values an empty text and Ok false.
std::string ColumnFixTypeToText(uint8_t Type, bool &Ok);
std::string ColumnFixTypeToText(uint8_t Type);
// The whole text, in any letter case and untrimmed: PRE, PR, PREFIX 1; POST, PO, POSTFIX 2;
// REPLACE, R, RE 3; anything else 0. Ok is always true.
uint8_t TextToColumnFixType(const std::string &Text, bool &Ok);

// Decimal, with no null value (0 gives "0").
std::string WordToText(uint16_t Value, bool &Ok);
std::string WordToText(uint16_t Value);
// The empty text gives 0. Otherwise the low 16 bits of the converted number; Ok when the text
// converts and Min <= value <= Max. The value is returned also when Ok is false.
uint16_t TextToWord(const std::string &Text, uint16_t Min, uint16_t Max, bool &Ok);
