/*
 * Checks how a tool's command line is turned into text or into an argument list. Macros are words
 * that start with a dollar sign. ExpandToolMacros strips these words and reports which macros
 * occurred and where; the two functions above it put file names in those places, one giving a line
 * of text, the other separate arguments. The set of found macros has one bit for each macro,
 * including those that insert nothing.
 */
#include "shell/settings/toolmacros.h"

#include <gtest/gtest.h>

namespace {

struct ExpandCase {
    const char *Source;
    const char *Result;
    TToolMacroSet Found;
};

TEST(ToolMacros, ExpandStripsEveryDollarWordButALoneDollar)
{
    const ExpandCase cases[] = {
        {"notepad $PRJNAME $xyz", "notepad  ", 1u << tmPrjName},
        {"x $prjname", "x ", 1u << tmPrjName},
        {"x $PRJNAMES", "x ", 0},
        {"x $PRJNAMEXYZW y", "x  y", 0}, // read as "$PRJNAMEXY": no macro, the whole word goes
        {"a$$b", "a$", 0},
        {"a $ b", "a $ b", 0},
        {"$SAVEALL$SAVEIG tool", " tool", (1u << tmSaveAll) | (1u << tmSaveIG)},
        {"t $IGDNAME $SAVEIGDS $SAVEIGD $PRJNODE", "t    ", (1u << tmIGDName) | (1u << tmSaveIGDs) | (1u << tmSaveIGD) | (1u << tmPrjNode)},
        {"", "", 0},
    };
    for (const ExpandCase &c : cases) {
        std::string result;
        // Starts with sixteen bits set to show that the function replaces the set and does not
        // just add to it.
        TToolMacroSet found = 0xFFFF;
        TToolMacroPositions pos{};
        ExpandToolMacros(result, c.Source, found, pos);
        EXPECT_EQ(result, c.Result) << c.Source;
        EXPECT_EQ(found, c.Found) << c.Source;
    }
}

TEST(ToolMacros, PositionsAreCountedInTheStrippedLineAndTheLastPlaceWins)
{
    std::string result;
    TToolMacroSet found = 0;
    TToolMacroPositions pos{};
    ExpandToolMacros(result, "notepad $PRJNAME $xyz", found, pos);
    // Positions count from 1, and eight characters remain before the macro.
    EXPECT_EQ(pos[tmPrjName], 9);
    ExpandToolMacros(result, "$IGNAME a $IGNAME", found, pos);
    EXPECT_EQ(result, " a ");
    // The last macro stood after the three characters " a ", so its position is one past the end
    // of the text.
    EXPECT_EQ(pos[tmIGName], 4);
}

TEST(ToolMacros, ResultIsCutAt255Characters)
{
    std::string result;
    TToolMacroSet found = 0;
    TToolMacroPositions pos{};
    ExpandToolMacros(result, std::string(300, 'a') + " $", found, pos);
    EXPECT_EQ(result, std::string(255, 'a'));
}

// An unknown word is emptied too, so the index alone shows that nothing matched; a caller must
// preset it to a value no macro has.
TEST(ToolMacros, FindToolMacroLeavesIndexUnchangedForNoMacro)
{
    std::string r = "x";
    uint8_t index = 77;
    FindToolMacro(r, "$nothing", index);
    EXPECT_EQ(r, "");
    EXPECT_EQ(index, 77);
    FindToolMacro(r, "$saveigds", index);
    EXPECT_EQ(index, 8);
}

TEST(ToolMacros, HotKey)
{
    // The letter after the first single ampersand counts, in upper case; a doubled ampersand gives
    // no key.
    const std::pair<const char *, char> cases[] = {
        {"&Notepad", 'N'}, {"&new", 'N'}, {"A&&B", 0}, {"Tool&", 0}, {"Plain", 0}, {"a&b&c", 'B'}, {"", 0}};
    for (const auto &[title, key] : cases)
        EXPECT_EQ(ToolHotKey(title), key) << title;
}

TEST(ToolMacros, CommandLineTextInsertsTheFileNamesWhereTheirMacrosStood)
{
    TToolFileNames files;
    files.ProjectFile = "c:\\p\\x.prj";
    files.IGFile = "c:\\p\\x.ig";
    TToolMacroSet found = 0;
    EXPECT_EQ(ExpandToolCommandLine("tool $PRJNAME $IGNAME", files, found), "tool c:\\p\\x.prj c:\\p\\x.ig");
    files.IGFile.clear(); // no IG open: the macro is simply removed
    EXPECT_EQ(ExpandToolCommandLine("tool $IGNAME -x", files, found), "tool  -x");
    // The set tells what the line contained, not what was filled in.
    EXPECT_TRUE(InMacroSet(found, tmIGName));
}

struct ArgvCase {
    const char *Source;
    std::vector<std::string> Argv;
};

// Splitting and quoting follow the tool line alone, not the inserted names. A project name with
// spaces and quotes therefore stays one argument, and --file=$PRJNAME joins with it. Unquoted
// words that expand to nothing, such as $SAVEALL, give no argument.
TEST(ToolMacros, ArgumentVectorKeepsEveryFileNameInOneArgument)
{
    TToolFileNames files;
    files.ProjectFile = "/home/u/my project/a \"b\" ; rm -rf ~.prj";
    files.IGFile = "/tmp/$(touch x) `id`.ig";
    files.IGDFile = "/tmp/d.igd";
    const ArgvCase cases[] = {
        {"tool $PRJNAME $IGNAME", {"tool", files.ProjectFile, files.IGFile}},
        {"tool --file=$PRJNAME", {"tool", "--file=" + files.ProjectFile}},
        {"tool $SAVEALL $IGDNAME", {"tool", "/tmp/d.igd"}},
        {"tool $PRJNODE -x", {"tool", "-x"}},                 // no node selected: no argument
        {"tool \"$PRJNODE\" -x", {"tool", "", "-x"}},         // a quoted word stays, even empty
        {"\"/opt/my tools/run\" -t \"a b\"", {"/opt/my tools/run", "-t", "a b"}},
        {"run \"say \"\"hi\"\"\" x", {"run", "say \"hi\"", "x"}},
        {"run a$$b $ c", {"run", "a$", "$", "c"}},
        {"run   a\tb  ", {"run", "a", "b"}},
        {"run $IGNAME$IGDNAME", {"run", files.IGFile + "/tmp/d.igd"}},
        {"", {}},
    };
    for (const ArgvCase &c : cases) {
        TToolMacroSet found = 0;
        EXPECT_EQ(ToolArgumentVector(c.Source, files, found), c.Argv) << c.Source;
    }
    TToolMacroSet found = 0;
    // Macros inside quotes are found as well.
    ToolArgumentVector("x \"$SAVEIG\" $PRJNAME", files, found);
    EXPECT_EQ(found, (1u << tmSaveIG) | (1u << tmPrjName));
}

TEST(ToolMacros, StartErrorTexts)
{
    EXPECT_EQ(ToolStartErrorText(2), "File or application was not found.");
    EXPECT_EQ(ToolStartErrorText(21), "Application requires 32-bit extensions.");
    // Codes without a text of their own fall back to showing the number.
    EXPECT_EQ(ToolStartErrorText(9), "Unknown error (9).");
    EXPECT_EQ(ToolStartErrorText(25), "Unknown error (25).");
}

} // namespace
