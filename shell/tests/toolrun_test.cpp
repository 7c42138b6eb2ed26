/*
 * Drives RunTool through three cases with a TToolRunHost whose callbacks either record what
 * happens or are left empty. The first case replaces Start, so no process runs and the order of
 * saves, the argument list and the show value can be compared. The other two leave Start unset and
 * let a real start succeed or fail. The fixture gives each test a fresh temporary directory and a
 * dialog recorder, and restores the process-wide state that a run may change.
 */
#include "shell/settings/toolrun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "engine/services.h"
#include "shell/settings/toolobject.h"

namespace fs = std::filesystem;

namespace {

class ToolRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUserDialogs(&dialogs);
        // mkdtemp writes the generated name over the X characters, so the template must be a
        // writable array and not a string literal.
        char templ[] = "/tmp/orv-toolrun-XXXXXX";
        dir = ::mkdtemp(templ);
        oldCwd = fs::current_path();
    }
    void TearDown() override
    {
        // A run can leave the process inside dir. Moving out before the removal keeps the current
        // directory valid, which the next SetUp needs when it reads current_path.
        fs::current_path(oldCwd);
        SetUserDialogs(nullptr);
        fs::remove_all(dir);
    }
    THeadlessDialogs dialogs;
    std::string dir;
    fs::path oldCwd;
};

TEST_F(ToolRun, SavesRunInOrderBeforeTheFileNamesAreTakenAndOnlyForTheirMacros)
{
    std::vector<std::string> trace;
    TToolRunHost host;
    host.SaveProject = [&] { trace.push_back("project"); };
    host.SaveIG = [&] { trace.push_back("ig"); };
    host.SaveActiveIGD = [&] { trace.push_back("igd"); };
    host.SaveAllIGDs = [&] { trace.push_back("igds"); };
    host.FileNames = [&] {
        trace.push_back("names");
        TToolFileNames f;
        f.ProjectFile = "/p/my x.prj";
        f.IGFile = "/p/my x.ig";
        return f;
    };
    std::vector<std::string> started;
    int16_t shown = 0;
    host.Start = [&](const std::vector<std::string> &Argv, int16_t Show) {
        started = Argv;
        shown = Show;
        return int16_t(42);
    };
    // The save macros stand in a different order from the expected trace, which shows that the
    // saves follow a fixed order and not the order in the command. The expected arguments also
    // show that a save macro leaves no empty argument behind and that "/p/my x.prj" stays whole
    // despite its blank.
    TToolObject tool("&Tool", "/bin/tool $SAVEIGDS $SAVEALL $SAVEIGD $SAVEIG $PRJNAME $IGNAME", "", "", trsMaximized);
    EXPECT_EQ(RunTool(tool, host), 42);
    EXPECT_EQ(trace, (std::vector<std::string>{"project", "ig", "igd", "igds", "names"}));
    EXPECT_EQ(started, (std::vector<std::string>{"/bin/tool", "/p/my x.prj", "/p/my x.ig"}));
    EXPECT_EQ(shown, 3);
    EXPECT_TRUE(dialogs.Shown.empty());

    trace.clear();
    host.SaveIG = nullptr; // no IG open: nothing to save, the macro is still removed
    // The show value 7 is expected to reach Start as 1, while trsMaximized above arrives as 3.
    TToolObject plain("P", "/bin/tool $SAVEIG", "", "", 7);
    RunTool(plain, host);
    EXPECT_EQ(trace, (std::vector<std::string>{"names"}));
    EXPECT_EQ(started, (std::vector<std::string>{"/bin/tool"}));
    EXPECT_EQ(shown, 1);
}

TEST_F(ToolRun, ARealStartPassesAFileNameWithBlanksQuotesAndShellCharactersAsOneArgument)
{
    // Split at blanks, this name would make touch create several files; read by a shell, it would
    // also create "pwned". Both would show up in the directory checks below.
    const std::string name = dir + "/a b \"c\" ;touch pwned; $(id) `x`.prj";
    TToolRunHost host;
    host.FileNames = [&] {
        TToolFileNames f;
        f.ProjectFile = name;
        return f;
    };
    TToolObject tool("&Touch", "touch $PRJNAME", dir + "/", "", trsNormal);
    EXPECT_GE(RunTool(tool, host), 32);
    // The started process runs on its own, so the file may appear after RunTool has returned. The
    // loop waits at most 200 * 10 ms, about 2 seconds.
    for (int i = 0; i < 200 && !fs::exists(name); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(name));
    EXPECT_FALSE(fs::exists(dir + "/pwned"));
    int entries = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir))
        ++entries;
    EXPECT_EQ(entries, 1);
    // The working directory became current.
    EXPECT_EQ(fs::current_path(), fs::path(dir));
    EXPECT_TRUE(dialogs.Shown.empty());
}

TEST_F(ToolRun, StartFailureAndBadWorkingDirectoryAreShown)
{
    TToolRunHost host;
    TToolObject tool("&Missing", "/nonexistent/tool -x $IGNAME", dir + "/no such dir", "", trsNormal);
    EXPECT_LT(RunTool(tool, host), 32);
    // An assertion that ends the test, because the lines below index both entries.
    ASSERT_EQ(dialogs.Shown.size(), 2u);
    EXPECT_EQ(dialogs.Shown[0].Type, mtError); // the working directory; the tool still starts
    EXPECT_NE(dialogs.Shown[0].Text.find("no such dir"), std::string::npos);
    // The host has no FileNames callback, so $IGNAME expands to nothing and the blank after "-x"
    // remains in the message.
    EXPECT_EQ(dialogs.Shown[1].Text,
              "Unable to run the tool:\r/nonexistent/tool -x \r\rFile or application was not found.");
    EXPECT_EQ(dialogs.Shown[1].Buttons, mbOK);
}

} // namespace
