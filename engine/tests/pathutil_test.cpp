/*
 * Runs the path helpers over tables of input and expected text, then over real files under /tmp.
 * Windows and POSIX spellings stand side by side because the helpers must handle both on the same
 * host. The tests that need files make a fresh directory with mkdtemp, probe names inside it and
 * delete it as their last step. No test depends on another one having run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <cstdio>
#include <sys/stat.h>

#include "engine/pathutil.h"

namespace fs = std::filesystem;

TEST(PathUtil, Separators)
{
    // A root keeps its separator: "C:\", "\" and "/" come back from RemoveBackslash unchanged,
    // while "a/" becomes "a". The separator added follows the style of the path, so "C:\DATA"
    // gains a backslash and "/home/u" a slash.
    struct Case {
        std::string in, add, remove;
    } cases[] = {
        {"C:\\DATA\\", "C:\\DATA\\", "C:\\DATA"},
        {"C:\\DATA", "C:\\DATA\\", "C:\\DATA"},
        {"C:\\", "C:\\", "C:\\"},
        {"\\", "\\", "\\"},
        {"/", "/", "/"},
        {"/home/u/", "/home/u/", "/home/u"},
        {"/home/u", "/home/u/", "/home/u"},
        {"a/", "a/", "a"},
        {"", "/", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AddBackslash(c.in), c.add) << c.in;
        EXPECT_EQ(RemoveBackslash(c.in), c.remove) << c.in;
    }
}

TEST(PathUtil, RelativeAndAbsolute)
{
    // The base is a file, and its directory is the prefix to strip. With /home/u/prj/a.prj that
    // prefix is /home/u/prj/ including the separator, which is why /home/u/prjx/c.ig stays whole.
    // A file above the directory stays absolute too; no ".." form is made.
    struct Rel {
        std::string base, file, want;
    } rel[] = {
        {"C:\\PRJ\\A.PRJ", "C:\\PRJ\\B.IG", "B.IG"},
        {"C:\\PRJ\\A.PRJ", "C:\\PRJ\\SUB\\C.IG", "SUB\\C.IG"},
        {"C:\\PRJ\\A.PRJ", "D:\\X\\E.IG", "D:\\X\\E.IG"},
        {"C:\\PRJ\\A.PRJ", "c:\\prj\\B.IG", "c:\\prj\\B.IG"}, // case counts
        {"/home/u/prj/a.prj", "/home/u/prj/b.ig", "b.ig"},
        {"/home/u/prj/a.prj", "/home/u/prj/sub/c.ig", "sub/c.ig"},
        {"/home/u/prj/a.prj", "/home/u/prjx/c.ig", "/home/u/prjx/c.ig"},
        {"/home/u/prj/a.prj", "/home/u/c.ig", "/home/u/c.ig"},
    };
    for (const Rel &r : rel)
        EXPECT_EQ(RelativeFileName(r.base, r.file), r.want) << r.file;

    // Here the base is a directory, with or without a trailing separator, unlike the file that
    // RelativeFileName takes.
    struct Abs {
        std::string base, file, want;
    } abs[] = {
        {"C:\\PRJ", "SUB\\C.IG", "C:\\PRJ\\SUB\\C.IG"},
        {"C:\\PRJ", "D:\\X\\E.IG", "D:\\X\\E.IG"},
        {"C:\\PRJ", "\\X\\E.IG", "\\X\\E.IG"}, // rooted: absolute
        {"/home/u/prj", "sub/c.ig", "/home/u/prj/sub/c.ig"},
        {"/home/u/prj/", "b.ig", "/home/u/prj/b.ig"},
        {"/home/u/prj", "/etc/x.ig", "/etc/x.ig"},
        {"/home/u/prj", "ab", "/home/u/prj/ab"},
    };
    for (const Abs &a : abs)
        EXPECT_EQ(AbsoluteFileName(a.base, a.file), a.want) << a.file;
}

TEST(PathUtil, ValidAndShortNames)
{
    EXPECT_TRUE(ValidFileName("C:\\DIR\\FILE.IG"));
    // An empty name counts as valid, so a caller that needs a name has to test for that itself.
    EXPECT_TRUE(ValidFileName(""));
    for (const char *bad : {"a b", "a\"b", "a*b", "a/b", "a<b", "a>b", "a?b", "a|b"})
        EXPECT_FALSE(ValidFileName(bad)) << bad;
    // The long name comes back unshortened.
    EXPECT_EQ(MakeShortFileName("/home/u/GrammarFile.ig", "ig"), "/home/u/GrammarFile.ig");
}

TEST(PathUtil, LocateStoredNames)
{
    // mkdtemp writes the directory's real name over the X characters, so this has to be a writable
    // array and not a pointer to a literal.
    char tmpl[] = "/tmp/orv_path_XXXXXX";
    fs::path d = mkdtemp(tmpl);
    fs::create_directories(d / "Sub");
    // The temporary stream is destroyed at the end of the statement, so the file is closed before
    // the lookups start.
    std::ofstream(d / "Sub" / "Grammar.ig") << "x";
    EXPECT_EQ(LocateFileName((d / "Sub" / "Grammar.ig").string()), (d / "Sub" / "Grammar.ig").string());
    // Separators and case are both repaired: \SUB\GRAMMAR.IG yields the stored Sub/Grammar.ig.
    EXPECT_EQ(LocateFileName(d.string() + "\\SUB\\GRAMMAR.IG"), (d / "Sub" / "Grammar.ig").string());
    // When the file is not found the input comes back untouched, even though its directory part
    // could have been matched to Sub.
    EXPECT_EQ(LocateFileName(d.string() + "/SUB/NONE.IG"), d.string() + "/SUB/NONE.IG");
    EXPECT_TRUE(DirExists(d.string()));
    // DirExists accepts a backslash as separator but, unlike LocateFileName, does not ignore case.
    EXPECT_TRUE(DirExists(d.string() + "\\Sub"));
    EXPECT_FALSE(DirExists(d.string() + "/sub")); // exact name only
    EXPECT_FALSE(DirExists(""));
    EXPECT_FALSE(DirExists((d / "Sub" / "Grammar.ig").string()));
    EXPECT_FALSE(DirExists((d / "none").string()));
    fs::remove_all(d);
}

TEST(PathUtil, SmallHelpers)
{
    EXPECT_EQ(IntMax(-3, 2), 2);
    EXPECT_EQ(IntMin(-3, 2), -3);
    EXPECT_EQ(IntMax(-32768, 32767), 32767);
    TFont a;
    a.Name = "Arial";
    a.Size = 9;
    TFont b = a;
    EXPECT_TRUE(SameFont(a, b));
    // Each pass changes one field of a fresh copy, so a field that SameFont ignored would fail
    // under its own number. Case 2 shows that the name is compared with regard to case.
    for (int field = 0; field < 5; ++field) {
        TFont c = a;
        switch (field) {
        case 0: c.Color = 1; break;
        case 1: c.Size = 10; break;
        case 2: c.Name = "arial"; break;
        case 3: c.Pitch = fpFixed; break;
        case 4: c.Style = fsItalic; break;
        }
        EXPECT_FALSE(SameFont(a, c)) << field;
    }
    // Set first, so that the check below cannot pass merely on the starting value.
    SpecialMode = true;
    InitSpecialMode();
    EXPECT_FALSE(SpecialMode);
    // Results follow the WinExec convention: 32 and above mean started, smaller numbers are
    // errors, and 2 is file not found.
    EXPECT_GE(RunProgram({"true"}, 1), 32);
    EXPECT_EQ(RunProgram({"/nonexistent/program"}), 2);
}

TEST(PathUtil, ProgramCommandMapsTheOldProgramNames)
{
    char tmpl[] = "/tmp/orvprogXXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    // An empty file with the execute bits set is enough, because ProgramCommand only picks a
    // command and nothing is started here.
    auto make = [&](const std::string &Name) {
        const std::string path = dir + "/" + Name;
        FILE *f = std::fopen(path.c_str(), "w");
        std::fclose(f);
        ::chmod(path.c_str(), 0755);
    };
    make("velmorin");
    make("SETUPBDE");
    struct Case {
        const char *Program;
        std::string Expected;
    };
    // The .EXE ending is matched in any case. VELMORIN.EXE resolves to the lower-case file in the
    // directory, and names without the ending pass through as they are, even the bare "EXE".
    const Case cases[] = {
        {"VELMORIN.EXE", dir + "/velmorin"},
        {"velmorin.exe", dir + "/velmorin"},
        {"SETUPBDE.EXE", dir + "/SETUPBDE"}, // only the name as written exists
        {"SETUP.EXE", dir + "/setup"},       // neither exists: the usual name, so the start fails plainly
        {"NOTEPAD.EXE", "xdg-open"},
        {"Notepad.Exe", "xdg-open"},
        {"gedit", "gedit"},
        {"EXE", "EXE"},
        {"/usr/bin/true", "/usr/bin/true"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProgramCommand(c.Program, dir), c.Expected) << c.Program;
    std::filesystem::remove_all(dir);
}
