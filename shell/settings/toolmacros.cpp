/*
 * Turns a configured command line into an argument vector or into one line for display. Both ways
 * strip the "$" words with ExpandToolMacros, which notes which macros it met and where, and then
 * let InsertFileNames put the file names at those places. Save macros leave no text; they are
 * merely reported in Found, and acting on them is up to the caller.
 */
#include "shell/settings/toolmacros.h"

#include <algorithm>
#include <cstring>

// The row order is tied to TToolMacroIndex, since FindToolMacro returns row + 1. Names must be
// upper case, because the token is upper-cased before the comparison.
const TToolMacro ToolMacroTable[ToolMacroCount] = {
    {"$PRJNAME", "File name of active project"},
    {"$PRJNODE", "File name of active project node"},
    {"$IGNAME", "File name of active IG"},
    {"$IGDNAME", "File name of active IGD"},
    {"$SAVEALL", "Save all open windows"},
    {"$SAVEIG", "Save active IG"},
    {"$SAVEIGD", "Save active IGD"},
    {"$SAVEIGDS", "Save all IGD windows"},
};

namespace {

constexpr size_t kMaxLine = 255;
// Counts the "$". The longest name, "$SAVEIGDS", has 9 characters, so a word cut to 10 cannot turn
// into a macro by the cut.
constexpr size_t kMaxToken = 10;

char Upper(char C) { return C >= 'a' && C <= 'z' ? char(C - 'a' + 'A') : C; }

void AppendCapped(std::string &Result, const std::string &Text)
{
    // Text beyond the limit is dropped silently; the check also keeps the subtraction from
    // wrapping below zero.
    if (Result.size() < kMaxLine)
        Result.append(Text, 0, kMaxLine - Result.size());
}

// Inserts the texts of the file-name macros found into Line at their places, highest place first.
void InsertFileNames(std::string &Line, TToolMacroSet Found, const TToolMacroPositions &Positions,
                     const TToolFileNames &Files)
{
    struct Insert {
        int Pos;
        int Order;
        const std::string *Text;
    };
    std::vector<Insert> inserts;
    const std::pair<int, const std::string *> order[] = {
        {tmPrjName, &Files.ProjectFile}, {tmIGName, &Files.IGFile}, {tmIGDName, &Files.IGDFile}, {tmPrjNode, &Files.ProjectNode}};
    int n = 0;
    for (const auto &[index, text] : order) {
        if (InMacroSet(Found, index) && !text->empty())
            inserts.push_back({Positions[index], n, text});
        ++n;
    }
    // Highest place first; texts sharing a place end up in the order above.
    std::sort(inserts.begin(), inserts.end(), [](const Insert &A, const Insert &B) {
        // An insertion shifts just what stands behind it, so working from the back keeps the
        // remaining positions valid. In "$IGNAME$PRJNAME" both macros stand at 1: the IG file goes
        // in first and the project file then lands before it, whatever order they were written in.
        return A.Pos != B.Pos ? A.Pos > B.Pos : A.Order > B.Order;
    });
    for (const Insert &ins : inserts) {
        // Turns the 1-based place into an offset: "a $IGNAME" is stripped to "a " with place 3, so
        // the name goes in at offset 2, the end. The 255 limit is not applied to inserted names.
        size_t at = std::min<size_t>(size_t(std::max(ins.Pos, 1) - 1), Line.size());
        Line.insert(at, *ins.Text);
    }
}

} // namespace

void FindToolMacro(std::string &Result, const std::string &Token, uint8_t &Index)
{
    // Clearing comes before Token is read, so Result and Token must not be the same string.
    Result.clear();
    std::string up = Token;
    for (char &c : up)
        c = Upper(c);
    for (int i = 0; i < ToolMacroCount; ++i)
        if (up == ToolMacroTable[i].Name) {
            // Index is written on a match only; callers preset it to 0 to recognise an unknown
            // word.
            Index = uint8_t(i + 1);
            return;
        }
}

void ExpandToolMacros(std::string &Result, const std::string &Source, TToolMacroSet &Found,
                      TToolMacroPositions &Positions)
{
    Result.clear();
    Found = 0;
    size_t i = 0;
    while (i < Source.size()) {
        uint8_t index = 0;
        if (Source[i] != '$') {
            AppendCapped(Result, std::string(1, Source[i]));
            ++i;
            continue;
        }
        ++i;
        std::string token = "$";
        // Only a space or another "$" ends the word. "$IGNAME.bak" is thus one unknown word and
        // vanishes whole.
        while (i < Source.size() && Source[i] != ' ' && Source[i] != '$') {
            if (token.size() < kMaxToken)
                token += Source[i];
            // Characters over the limit are still consumed, or they would reappear as plain text.
            ++i;
        }
        // Passing token as Result erases the word, known or not, and the temporary copy preserves
        // the name for the lookup. A lone "$" skips this and stays in the text.
        if (token != "$")
            FindToolMacro(token, std::string(token), index);
        AppendCapped(Result, token);
        if (index != 0) {
            Found |= TToolMacroSet(1u << index);
            // The token is already empty here, so "-f $IGNAME" gives place 4, just after "-f ". A
            // repeated macro overwrites its earlier place, and its file name appears once, at the
            // last one.
            Positions[index] = int16_t(Result.size() + 1);
        }
    }
}

char ToolHotKey(const std::string &Title)
{
    size_t amp = Title.find('&');
    if (amp == std::string::npos || amp + 1 >= Title.size() || Title[amp + 1] == '&')
        return 0;
    return Upper(Title[amp + 1]);
}

std::string ExpandToolCommandLine(const std::string &Source, const TToolFileNames &Files, TToolMacroSet &Found)
{
    std::string line;
    TToolMacroPositions positions{};
    ExpandToolMacros(line, Source, Found, positions);
    InsertFileNames(line, Found, positions, Files);
    return line;
}

std::vector<TToolWord> SplitToolCommand(const std::string &Line)
{
    std::vector<TToolWord> words;
    size_t i = 0;
    const size_t n = Line.size();
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (i < n) {
        while (i < n && blank(Line[i]))
            ++i;
        if (i >= n)
            break;
        TToolWord word;
        bool inQuotes = false;
        // Quotes may open in the middle of a word: ab"c d"e gives the single word abc de. An
        // unclosed quote runs to the end of the line.
        while (i < n && (inQuotes || !blank(Line[i]))) {
            char c = Line[i];
            if (c == '"') {
                // Doubling counts inside quotes only. A "" at the start of a word opens and closes
                // at once, giving an empty word marked Quoted.
                if (inQuotes && i + 1 < n && Line[i + 1] == '"') {
                    word.Text += '"';
                    i += 2;
                    continue;
                }
                inQuotes = !inQuotes;
                word.Quoted = true;
                ++i;
                continue;
            }
            word.Text += c;
            ++i;
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::vector<std::string> ToolArgumentVector(const std::string &Source, const TToolFileNames &Files,
                                            TToolMacroSet &Found)
{
    Found = 0;
    std::vector<std::string> argv;
    for (const TToolWord &word : SplitToolCommand(Source)) {
        // ExpandToolMacros resets the set it is given, so each word gets its own and the results
        // are merged.
        TToolMacroSet wordFound = 0;
        std::string arg = ExpandToolCommandLine(word.Text, Files, wordFound);
        Found |= wordFound;
        // The line prog "" $SAVEALL yields two arguments, prog and an empty one.
        if (arg.empty() && !word.Quoted)
            continue;
        argv.push_back(std::move(arg));
    }
    return argv;
}

std::string ToolStartErrorText(int Result)
{
    static const char *const texts[22] = {
        "System was out of memory, executable file was corrupt, or relocations were invalid.",
        "Unknown error (1).",
        "File or application was not found.",
        "Path was not found.",
        "Unknown error (4).",
        "Attempt was made to dynamically link to a task, or there was a sharing or network-protection error.",
        "Library required separate data segments for each task.",
        "Unknown error (7).",
        "There was insufficient memory to start the application.",
        "Unknown error (9).",
        "Windows version was incorrect.",
        "Executable file was invalid. Either it was not a Windows application or there was an error in the .EXE image.",
        "Application was designed for a different operating system.",
        "Application was designed for MS-DOS 4.0.",
        "Type of executable file was unknown.",
        "Attempt was made to load a real-mode application (developed for an earlier version of Windows).",
        "Attempt was made to load a second instance of an executable file containing multiple data segments that were not marked read-only.",
        "Unknown error (17).",
        "Unknown error (18).",
        "Attempt was made to load a compressed executable file. The file must be decompressed before it can be loaded.",
        "Dynamic-link library (DLL) file was invalid. One of the DLLs required to run this application was corrupt.",
        "Application requires 32-bit extensions.",
    };
    // Results 22 to 31 also mean failure to RunTool but have no row, so they get the numbered
    // text.
    if (Result >= 0 && Result < 22)
        return texts[Result];
    return "Unknown error (" + std::to_string(Result) + ").";
}
