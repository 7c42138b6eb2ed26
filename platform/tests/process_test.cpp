/*
 * Starts real programs through StartProgram and StartProgramAndWait and checks the status each
 * call returns, the exit code of the child, and that arguments reach it unchanged. Tests that need
 * files put them in a TempDir, which lives as long as the test body and takes its contents with
 * it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir()
    {
        char tmpl[] = "/tmp/orv_process_XXXXXX";
        // mkdtemp replaces the X characters in place, so the template must be a writable array and
        // not a string literal.
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

} // namespace

TEST(Process, WaitGivesTheExitCode)
{
    int code = -1;
    EXPECT_EQ(StartProgramAndWait({"/bin/sh", "-c", "exit 7"}, code), psStarted);
    EXPECT_EQ(code, 7);
    EXPECT_EQ(StartProgramAndWait({"true"}, code), psStarted); // looked up in PATH
    EXPECT_EQ(code, 0);
    // Without waiting, success is any value from 32 upward.
    EXPECT_GE(StartProgram({"true"}), 32);
}

TEST(Process, ArgumentsStayWhole)
{
    TempDir d;
    fs::path out = d.path / "args";
    int code = -1;
    // After -c and the script, sh takes the next argument as $0, here the output path; the rest
    // become "$@".
    ASSERT_EQ(StartProgramAndWait({"/bin/sh", "-c", "printf '%s|' \"$@\" > \"$0\"", out.string(), "a b",
                                   "c;d", "$(x)", "*"},
                                  code),
              psStarted);
    EXPECT_EQ(code, 0);
    std::ifstream f(out);
    std::stringstream ss;
    ss << f.rdbuf();
    EXPECT_EQ(ss.str(), "a b|c;d|$(x)|*|");
}

TEST(Process, FailuresMapToTheOldCodes)
{
    TempDir d;
    fs::path plain = d.path / "plain.txt";
    std::ofstream(plain) << "text";
    // Without an execute bit, an existing file gives psAccessDenied, not psFileNotFound.
    chmod(plain.c_str(), 0644);
    int code = 0;
    struct Case {
        std::vector<std::string> argv;
        int want;
    } cases[] = {
        {{(d.path / "missing").string()}, psFileNotFound},
        {{"orv-no-such-program-anywhere"}, psFileNotFound},
        {{(d.path / "nodir" / "x").string()}, psFileNotFound},
        {{plain.string()}, psAccessDenied},
        {{d.path.string()}, psAccessDenied},
        {{}, psFileNotFound},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(StartProgram(c.argv), c.want) << (c.argv.empty() ? "" : c.argv[0]);
        EXPECT_EQ(StartProgramAndWait(c.argv, code), c.want);
    }
}
