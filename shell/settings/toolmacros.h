#pragma once
// The macro language of Tools menu command lines, and the argument vector a tool is started with.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TToolMacro {
    const char *Name;        // up to 10 characters
    const char *Description; // up to 100 characters
};

// Index = row + 1.
constexpr int ToolMacroCount = 8;
extern const TToolMacro ToolMacroTable[ToolMacroCount];

enum TToolMacroIndex : uint8_t {
    tmPrjName = 1,
    tmPrjNode = 2,
    tmIGName = 3,
    tmIGDName = 4,
    tmSaveAll = 5,
    tmSaveIG = 6,
    tmSaveIGD = 7,
    tmSaveIGDs = 8
};

// Bit (1 << Index) for each macro found.
using TToolMacroSet = uint16_t;
inline bool InMacroSet(TToolMacroSet Set, int Index) { return (Set >> Index) & 1; }

// Positions indexed 1..8 (element 0 unused).
using TToolMacroPositions = std::array<int16_t, ToolMacroCount + 1>;

// Result := empty; Index := the macro index when the upper-cased Token is a macro name, else unchanged.
void FindToolMacro(std::string &Result, const std::string &Token, uint8_t &Index);

// Strips every "$word" except a lone "$" from Source; Found gets the macros met and Positions the
// place (1-based, in Result) where each stood last. Result never exceeds 255 characters.
void ExpandToolMacros(std::string &Result, const std::string &Source, TToolMacroSet &Found,
                      TToolMacroPositions &Positions);

// The upper-cased character after the first "&" of Title; 0 when there is none, when that "&"
// begins "&&", or when it is the last character.
char ToolHotKey(const std::string &Title);

// The texts the file-name macros stand for; empty when that document is not open or has no real
// file name yet.
struct TToolFileNames {
    std::string ProjectFile; // $PRJNAME
    std::string ProjectNode; // $PRJNODE
    std::string IGFile;      // $IGNAME
    std::string IGDFile;     // $IGDNAME
};

// The stripped line with the file names inserted at their macros' places, highest place first;
// Found gets the macros met. Used for the text shown in messages.
std::string ExpandToolCommandLine(const std::string &Source, const TToolFileNames &Files, TToolMacroSet &Found);

// Splits a configured command line into words once: blanks separate words, double quotes group
// blanks into a word ("" inside quotes is one quote character). Each word keeps a flag telling
// whether it was quoted, so that an empty quoted word survives.
struct TToolWord {
    std::string Text;
    bool Quoted = false;
};
std::vector<TToolWord> SplitToolCommand(const std::string &Line);

// The argument vector a tool starts with: the command line is split first, then each word has its
// macros expanded and its file names inserted, so a file name always stays inside the one argument
// where its macro stood. Unquoted words left empty (a save macro or an unknown "$word" standing
// alone, a file name not available) are dropped. Found gets the macros met in all the words.
std::vector<std::string> ToolArgumentVector(const std::string &Source, const TToolFileNames &Files,
                                            TToolMacroSet &Found);

// "Unable to run the tool" text for a start result below 32.
std::string ToolStartErrorText(int Result);
