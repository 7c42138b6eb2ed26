/*
 * Exercises TDDEProgman against a temporary data folder and compares the desktop entry files it
 * writes with their exact text. The working order is to create the object, start a group and then
 * add items, because an entry takes its category from the group. Further cases cover the two
 * layers of quoting in the Exec line, the refusal of texts that would break the file format, and
 * the choice of the menu folder from the environment.
 */
#include "installer/progman.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path &P)
{
    std::ifstream f(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

struct XdgHome : ::testing::Test {
    fs::path dir;
    std::string oldData;
    // Tells an unset variable from one set to empty text, so TearDown restores exactly what was
    // there.
    bool hadData = false;
    void SetUp() override
    {
        char tmpl[] = "/tmp/progmanXXXXXX";
        dir = mkdtemp(tmpl);
        if (const char *d = std::getenv("XDG_DATA_HOME"))
            hadData = true, oldData = d;
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    }
    void TearDown() override
    {
        if (hadData)
            setenv("XDG_DATA_HOME", oldData.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        fs::remove_all(dir);
    }
};

} // namespace

TEST_F(XdgHome, ItemsBecomeDesktopEntriesWithTheirKeys)
{
    fs::create_directories(dir / "inst");
    const fs::path program = dir / "inst" / "ORVANDE";
    std::ofstream(program) << "#!/bin/sh\n";
    // The execute permission decides the Exec line: this file is started directly, while
    // README.TXT, without it, goes to xdg-open.
    fs::permissions(program, fs::perms::owner_all);
    std::ofstream(dir / "inst" / "README.TXT") << "text";

    TDDEProgman p;
    EXPECT_EQ(p.Folder(), (dir / "data" / "applications").string());
    p.CreateGroup("Tarvek Duvizire v4.0", "", false);
    p.AddItem(program.string(), "Tarvek Duvizire v4.0", false);
    p.AddItem((dir / "inst" / "README.TXT").string(), "Tarvek Duvizire Readme File", false);

    EXPECT_EQ(p.Commands(), (std::vector<std::string>{
                                "[CreateGroup(Tarvek Duvizire v4.0)]\r\n",
                                "[AddItem(" + program.string() + ", Tarvek Duvizire v4.0)]\r\n",
                                "[AddItem(" + (dir / "inst" / "README.TXT").string() +
                                    ", Tarvek Duvizire Readme File)]\r\n"}));
    // Letters are lowered and a space or dot becomes a hyphen, so "v4.0" gives "v4-0"; the
    // category below uses the same form.
    ASSERT_EQ(p.Entries(), (std::vector<std::string>{"orvande-tarvek-duvizire-v4-0.desktop",
                                                     "orvande-tarvek-duvizire-readme-file.desktop"}));
    const fs::path apps = dir / "data" / "applications";
    EXPECT_EQ(ReadAll(apps / p.Entries()[0]), "[Desktop Entry]\n"
                                              "Type=Application\n"
                                              "Name=Tarvek Duvizire v4.0\n"
                                              "Exec=\"" + program.string() + "\"\n"
                                              "Terminal=false\n"
                                              "Categories=X-tarvek-duvizire-v4-0;\n");
    EXPECT_EQ(ReadAll(apps / p.Entries()[1]), "[Desktop Entry]\n"
                                              "Type=Application\n"
                                              "Name=Tarvek Duvizire Readme File\n"
                                              "Exec=xdg-open \"" + (dir / "inst" / "README.TXT").string() + "\"\n"
                                              "Terminal=false\n"
                                              "Categories=X-tarvek-duvizire-v4-0;\n");
}

TEST_F(XdgHome, ACraftedDirectoryStaysOneQuotedArgument)
{
    // Quotes, $, `, \ and % from a typed folder name cannot end the argument or form field codes.
    const std::string path = "/opt/a\"b $(x) `y` \\z %f/README.TXT";
    TDDEProgman p;
    p.CreateGroup("G", "", false);
    p.AddItem(path, "Readme", false);
    const std::string text = ReadAll(dir / "data" / "applications" / p.Entries()[0]);
    const size_t at = text.find("\nExec=") + 1;
    // Two layers show here. Quoting puts a backslash before a quote, $, ` or backslash and doubles
    // %, then the value escaping doubles the backslashes: a quote ends up behind two of them, and
    // a single backslash ends as four.
    EXPECT_EQ(text.substr(at, text.find('\n', at) + 1 - at),
              R"(Exec=xdg-open "/opt/a\\"b \\$(x) \\`y\\` \\\\z %%f/README.TXT")" "\n");
}

TEST_F(XdgHome, RefusalsRaiseTheirFixedMessages)
{
    TDDEProgman p;
    try {
        p.CreateGroup("Bad\nName", "", false);
        ADD_FAILURE();
    } catch (const ECreateGroupError &e) {
        EXPECT_STREQ(e.what(), "Could not create Program Manager Group!");
    }
    // A valid group comes first, so the refusals below are caused by the item's own texts.
    p.CreateGroup("G", "", false);
    // A line break in a text would start a new line in the entry, such as a second Exec key; an
    // empty caption is refused too.
    for (auto [cmd, caption] : {std::pair<std::string, std::string>{"/x\n[Desktop Entry]", "C"},
                                {"/x", "Cap\nExec=rm"},
                                {"/x", ""}}) {
        try {
            p.AddItem(cmd, caption, false);
            ADD_FAILURE() << cmd;
        } catch (const ECreateItemError &e) {
            EXPECT_STREQ(e.what(), "Could not insert Program Manager Item!");
        }
    }
    EXPECT_TRUE(p.Entries().empty());
    // The constructor has already made the folder, so it exists and must be empty.
    EXPECT_TRUE(fs::is_empty(dir / "data" / "applications"));

    // A menu folder that cannot be made is the link error.
    std::ofstream(dir / "file") << "";
    // A regular file cannot hold the applications folder, so making it fails; TearDown sets the
    // variable back.
    setenv("XDG_DATA_HOME", (dir / "file").c_str(), 1);
    try {
        TDDEProgman q;
        ADD_FAILURE();
    } catch (const ECreateDDELinkError &e) {
        EXPECT_STREQ(e.what(), "Could not establish DDE link with Program Manager");
    }
}

TEST(ProgmanFolder, FallsBackToHome)
{
    const char *old = std::getenv("XDG_DATA_HOME");
    // The value is copied before unsetenv, after which the pointer may no longer be read; old then
    // serves as a mere flag. HOME must be set for this test.
    std::string saved = old ? old : "";
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(TDDEProgman::ApplicationsFolder(), std::string(std::getenv("HOME")) + "/.local/share/applications");
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
}
