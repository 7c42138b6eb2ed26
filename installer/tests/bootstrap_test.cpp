/*
 * Checks RunBootstrap by running it on a throwaway medium folder and looking at its result code,
 * the messages it reports and what it leaves in the temporary folder. The fixture points TMPDIR at
 * an empty folder of its own, so a leftover copy of SETUP would show up there.
 */
#include "installer/bootstrap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {
std::string ReadAll(const fs::path &P)
{
    std::ifstream f(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

struct Boot : ::testing::Test {
    fs::path dir;
    std::vector<std::string> reports;
    void SetUp() override
    {
        char tmpl[] = "/tmp/bootXXXXXX";
        dir = mkdtemp(tmpl);
        fs::create_directories(dir / "tmp");
        // The space in the name shows whether the path reaches SETUP as one argument.
        fs::create_directories(dir / "medium dir");
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("TMPDIR");
        fs::remove_all(dir);
    }
    int Run()
    {
        return RunBootstrap((dir / "medium dir").string(), [&](const std::string &m) { reports.push_back(m); });
    }
};
} // namespace

TEST_F(Boot, StartsSetupWithItsFolderAndRemovesTheCopy)
{
    // A plain (unpacked) script stands in for SETUP; it records its arguments.
    std::ofstream(dir / "medium dir" / "SETUP.EX_")
        << "#!/bin/sh\nprintf '%s|' \"$#\" \"$1\" > \"" << (dir / "args").string() << "\"\n";
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ReadAll(dir / "args"), "1|" + (dir / "medium dir").string() + "/|");
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    EXPECT_TRUE(reports.empty());
}

TEST_F(Boot, MissingOrUnstartableSetupIsReported)
{
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(reports, std::vector<std::string>{"Couldn't open source file:\r" + (dir / "medium dir" / "SETUP.EX_").string()});
    reports.clear();
    // This file can be copied but not executed, so the other message appears, and the copy still
    // has to be removed.
    std::ofstream(dir / "medium dir" / "SETUP.EX_") << "not a program";
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(reports, std::vector<std::string>{"Unable to start installation program!"});
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}
