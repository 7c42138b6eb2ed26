#pragma once
// Character sets: Windows-1252 (the system's own text) against Unicode, and the DOS (OEM) code pages
// 437 and 850 against Windows-1252 with the best-fit choices of the Windows conversions.
#include <cstdint>
#include <string>

// ---- Windows-1252 and Unicode --------------------------------------------------------------------
// Every byte has a code point; the five bytes that 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) stand for the C1 controls of the same value, so every byte string survives a round trip.
char32_t Cp1252ToUnicode(uint8_t Byte);
// False when the code point has no 1252 byte.
bool UnicodeToCp1252(char32_t Code, uint8_t &Byte);

std::string Cp1252ToUtf8(const std::string &Text);
std::u32string Cp1252ToUtf32(const std::string &Text);
// Code points without a 1252 byte, and bytes that are not well-formed UTF-8, become Replacement.
std::string Utf8ToCp1252(const std::string &Text, char Replacement = '?');
std::string Utf32ToCp1252(const std::u32string &Text, char Replacement = '?');

// ---- DOS code pages ------------------------------------------------------------------------------
enum class TOemCodePage { cp437 = 437, cp850 = 850 };

// Code point of an OEM byte as the code page defines it (bytes below 0x80 are ASCII).
char32_t OemToUnicode(TOemCodePage Page, uint8_t Byte);

// Byte-wise conversions as AnsiToOemBuff / OemToAnsiBuff do them: bytes below 0x80 stay; a character
// missing in the target page becomes its nearest look-alike (the base letter of an accented letter,
// the ASCII form of a typographic sign), or '?' when there is none.
uint8_t AnsiToOemChar(TOemCodePage Page, uint8_t Byte);
uint8_t OemToAnsiChar(TOemCodePage Page, uint8_t Byte);
std::string AnsiToOem(TOemCodePage Page, const std::string &Text);
std::string OemToAnsi(TOemCodePage Page, const std::string &Text);
