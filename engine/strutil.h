#pragma once
// Small string functions on Windows-1252 text of at most 255 characters. None changes its argument.
#include <memory>
#include <string>

#include "platform/codepage.h"
#include "platform/stringlist.h"

// The DOS code page that AnsiToOemStr and OemToAnsiStr use; 437 unless the settings choose 850.
extern TOemCodePage OemCodePage;

// S followed by blanks up to Len characters (at most 255); S unchanged when already that long.
std::string PadRight(const std::string &S, int Len);
// 'A'..'Z' to 'a'..'z'; every other character, also above 127, unchanged.
char LowerCaseChar(char C);
std::string AnsiToOemStr(const std::string &S);
std::string OemToAnsiStr(const std::string &S);
// Only the blank (32) counts as a space; tabs stay.
std::string TrimLeftSpaces(const std::string &S);
// Never removes the first character: blanks only give a single blank.
std::string TrimRightSpaces(const std::string &S);
std::string TrimSpaces(const std::string &S);
// Every middle dot (183) replaced by a blank; at most 255 characters.
std::string DotsToSpaces(const std::string &S);
// Every CR ends a line (also an empty one); LF is dropped wherever it stands; the text after the last
// CR is a last line when it is not empty. The list belongs to the caller.
std::unique_ptr<TStringList> TextToLines(const std::string &Text);
