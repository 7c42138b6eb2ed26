/*
 * Checks how directory settings move between an ini file and memory, and how file names are
 * derived from the program's path. The settings tests work in a TempDir, load an ini through
 * TOptions and compare the fields or, after a save, the exact bytes of the file. Load comes before
 * each save, as the expected results build on loaded values or defaults.
 */
#include <gtest/gtest.h>

#include "settings_fixture.h"
#include "shell/settings/options.h"
#include "shell/settings/settingspaths.h"

namespace {
std::string ReadText(const std::string &name)
{
    auto b = ReadBytes(name);
    return std::string(b.begin(), b.end());
}
void WriteText(const std::string &name, const std::string &text) { WriteBytes(name, {text.begin(), text.end()}); }
} // namespace

TEST(Options, MissingKeysGiveTheDefaults)
{
    TempDir dir;
    WriteText(dir / "orvande.ini", "[directories]\r\n project = /data/prj \r\n");
    TOptions o(dir / "orvande.ini", "/opt/orvande/");
    o.Load();
    EXPECT_EQ(o.ProjectDir, "/data/prj");
    // A directory missing from the ini falls back to the program folder without its trailing
    // slash; ConfigDir falls back to the folder holding the ini.
    EXPECT_EQ(o.ExportDir, "/opt/orvande");
    EXPECT_EQ(o.ConfigDir, dir.path);

    TOptions none(dir / "missing/orvande.ini", "/opt/orvande");
    none.Load();
    EXPECT_EQ(none.ProjectDir, "/opt/orvande");
}

TEST(Options, SaveKeepsTheRestOfTheFile)
{
    TempDir dir;
    std::string ini = dir / "orvande.ini";
    WriteText(ini, "; settings\n[Other]\nA=1\n\n[Directories]\nExport=/old\nExtra=x\n\n[Last]\nB=2\n");
    TOptions o(ini, "/opt/orvande");
    o.Load();
    o.ConfigDir = "/cfg";
    o.ProjectDir = "/prj";
    o.ExportDir = "/exp";
    // TrySave returns true on failure, so false here means the file was written.
    EXPECT_FALSE(o.TrySave());
    // Export is replaced in place, while the absent Config and Project go after the section's last
    // entry, ahead of the blank line.
    EXPECT_EQ(ReadText(ini), "; settings\n[Other]\nA=1\n\n[Directories]\nExport=/exp\nExtra=x\nConfig=/cfg\n"
                             "Project=/prj\n\n[Last]\nB=2\n");

    // Windows line ends stay, names match without regard to case.
    WriteText(ini, "[DIRECTORIES]\r\nCONFIG=/x\r\n");
    TOptions crlf(ini, "/opt/orvande");
    crlf.Load();
    EXPECT_EQ(crlf.ConfigDir, "/x");
    crlf.Save();
    EXPECT_EQ(ReadText(ini), "[DIRECTORIES]\r\nConfig=/x\r\nProject=/opt/orvande\r\nExport=/opt/orvande\r\n");

    TempDir fresh;
    TOptions n(fresh / "sub/orvande.ini", "/opt/orvande");
    n.Load();
    n.Save();
    EXPECT_EQ(ReadText(fresh / "sub/orvande.ini"),
              "[Directories]\nConfig=" + fresh.path + "/sub\nProject=/opt/orvande\nExport=/opt/orvande\n");
    // A different default proves that the values come from the saved file.
    TOptions back(fresh / "sub/orvande.ini", "/elsewhere");
    back.Load();
    EXPECT_EQ(back.ProjectDir, "/opt/orvande");
    EXPECT_EQ(back.ConfigDir, fresh.path + "/sub");
}

TEST(Options, FailedSavesAreReportedByTrySaveOnly)
{
    TempDir dir;
    WriteBytes(dir / "file", {1});
    // A plain file stands where a folder is needed, so the ini cannot be created.
    TOptions blocked(dir / "file/orvande.ini", "/opt");
    blocked.Load();
    EXPECT_TRUE(blocked.TrySave());
    EXPECT_THROW(blocked.Save(), Exception);

    TOptions broken(dir / "x.ini", "/opt");
    broken.Load();
    // Written out, this line break would start a new section, so the save is refused.
    broken.ProjectDir = "/a\n[Injected]";
    EXPECT_TRUE(broken.TrySave());

    // A file too large to read is left alone.
    std::string big = dir / "big.ini";
    WriteText(big, std::string(TIniFile::MaxFileSize + 1, ';'));
    TOptions large(big, "/opt");
    large.Load();
    EXPECT_EQ(large.ProjectDir, "/opt");
    EXPECT_TRUE(large.TrySave());
    EXPECT_EQ(ReadBytes(big).size(), TIniFile::MaxFileSize + 1);
}

TEST(SettingsPaths, NamesAfterTheProgram)
{
    EXPECT_EQ(ChangeFileExt("orvande", ".ini"), "orvande.ini");
    EXPECT_EQ(ChangeFileExt("/a.b/ORVANDE.EXE", ".ini"), "/a.b/ORVANDE.ini");
    EXPECT_EQ(ChangeFileExt("/a.b/prog", ".cfg"), "/a.b/prog.cfg");
    // A leading dot starts the name, not an extension, so .ini is appended.
    EXPECT_EQ(ChangeFileExt(".hidden", ".ini"), ".hidden.ini");
    EXPECT_EQ(DefaultIniFileName("/x/conf/orvande", "/usr/bin/orvande"), "/x/conf/orvande/orvande.ini");
    EXPECT_EQ(ExtractDir("/a/b.ini"), "/a");
    EXPECT_EQ(ExtractDir("/b.ini"), "/");
}
