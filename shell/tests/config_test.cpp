/*
 * Checks TConfig mainly through its bytes: what it writes is compared with golden files, and
 * damaged copies of those files must bring back the defaults with the right error code. The
 * fixture gives each test its own folder and a configuration whose error reports go into one list.
 * The last tests leave the fixture aside and cover the error box and the start and end of the
 * global objects.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/binio.h"
#include "settings_fixture.h"
#include "engine/services.h"
#include "shell/settings/config.h"
#include "shell/settings/options.h"

namespace {

struct Reported {
    std::vector<int16_t> codes;
};

// A configuration on a file in a private folder that records its error reports.
struct ConfigFixture : ::testing::Test {
    // Members are destroyed in reverse order, so config goes before the list its handler writes to
    // and before the folder.
    TempDir dir;
    Reported reported;
    std::unique_ptr<TConfig> config;

    void SetUp() override { config = Make(dir / "orvande.cfg"); }
    std::unique_ptr<TConfig> Make(const std::string &name, bool win95 = false)
    {
        auto c = std::make_unique<TConfig>(name, win95);
        // Configurations made here share the fixture's list, so a report from a second one shows
        // up there too.
        c->OnError = [this](int16_t code) { reported.codes.push_back(code); };
        return c;
    }
    // Serialises into memory, so the configuration can be compared without touching its file.
    std::vector<uint8_t> Written(const TConfig &c)
    {
        TMemoryStream s;
        c.WriteToStream(s);
        return s.Data();
    }
    // Loads the bytes as the configuration file and returns the codes reported.
    std::vector<int16_t> LoadBytes(const std::vector<uint8_t> &data)
    {
        WriteBytes(config->FileName, data);
        // Codes are cleared only here. Tests that call Save or Load directly see what has gathered
        // since the test began.
        reported.codes.clear();
        config->Load();
        return reported.codes;
    }
};

void Put16(std::vector<uint8_t> &d, size_t at, int16_t v) { binio::put16(d.data() + at, uint16_t(v)); }
// The first four bytes hold the total file size. Renewing them after a cut gets the damaged data
// past the size check, so that a later check has to catch it.
void FixSize(std::vector<uint8_t> &d) { binio::put32(d.data(), uint32_t(d.size())); }

} // namespace

TEST_F(ConfigFixture, DefaultsWriteTheGoldenBytes)
{
    EXPECT_EQ(Written(*config), ReadBytes(TestData("default.cfg")));
    auto win95 = Make(dir / "x.cfg", true);
    EXPECT_EQ(Written(*win95), ReadBytes(TestData("default95.cfg")));
    ASSERT_EQ(win95->Tools.size(), 2u);
    EXPECT_EQ(win95->Tools[0]->Title, "&Windows Explorer");
    EXPECT_EQ(config->Tools[0]->Title, "&Program Manager");
    EXPECT_EQ(config->Tools[1]->Title, "&Text Editor");
    EXPECT_EQ(config->Tools[1]->ProgramName, "NOTEPAD.EXE");
}

TEST_F(ConfigFixture, GoldenFilesReadAndWriteBackUnchanged)
{
    // One object loads the three files in turn, so every load must replace the previous contents.
    // Entries left from populated.cfg, which has three tools, would show in the bytes written for
    // default95.cfg.
    for (const char *name : {"default.cfg", "populated.cfg", "default95.cfg"}) {
        auto golden = ReadBytes(TestData(name));
        EXPECT_TRUE(LoadBytes(golden).empty()) << name;
        EXPECT_EQ(Written(*config), golden) << name;
    }
    // populated.cfg as the script built it.
    LoadBytes(ReadBytes(TestData("populated.cfg")));
    EXPECT_EQ(config->ShowWelcome, 0);
    EXPECT_EQ(config->ToolbarAlign, 3);
    EXPECT_EQ(config->ColumnNameAlgo, 1);
    EXPECT_EQ(config->FactDocTuples, 5);
    // A negative value shows that the word is read as signed.
    EXPECT_EQ(config->TableDocTuples, -2);
    EXPECT_EQ(config->IGViewerShowPictures, 0);
    EXPECT_EQ(config->ExpressionFont.Name, "Courier New");
    EXPECT_EQ(config->ExpressionFont.Style, fsBold | fsItalic);
    EXPECT_EQ(config->ExpressionFont.Pitch, fpFixed);
    EXPECT_EQ(config->ExpressionFont.Color, 0x00FF0000u);
    ASSERT_EQ(config->Tools.size(), 3u);
    EXPECT_EQ(config->Tools[0]->ProgramName, "/usr/bin/gedit $PRJNAME");
    EXPECT_EQ(config->Tools[0]->WorkingDir, "/tmp");
    EXPECT_EQ(config->Tools[0]->RunStyle, 1);
    // A title that fills its field completely must survive without losing a character.
    EXPECT_EQ(config->Tools[2]->Title.size(), 20u);
    ASSERT_EQ(config->Buttons.size(), 3u);
    EXPECT_TRUE(config->Buttons[1]->IsSeparator);
    EXPECT_EQ(config->Buttons[0]->ControlName, "btnOpen");
    EXPECT_EQ(config->Buttons[0]->Control, nullptr);
    ASSERT_EQ(config->Windows.size(), 3u);
    EXPECT_EQ(config->Windows[1]->WindowID, 201);
    // Left and top may be negative, so the coordinates must keep their sign as well.
    EXPECT_EQ(config->Windows[1]->WindowBounds, (TWindowRect{-5, -6, 95, 94}));
    EXPECT_EQ(config->RecentProjects.Count(), 2);
    EXPECT_EQ(config->AddFileHistory.Strings(0), "x.ig");
    EXPECT_EQ(config->SaveAsHistory.Count(), 0);
    EXPECT_EQ(config->OpenProjectHistory.Strings(2), "");
    EXPECT_EQ(config->SaveProjectAsHistory.Strings(0).size(), 255u);
    EXPECT_EQ(config->PrintStyle->Name, "Print");
    EXPECT_EQ(config->PrintStyle->NrOfTuples, 256);
    EXPECT_EQ(config->DrawingStyle->Name, "Default Style");
    EXPECT_EQ(config->UsePrintStyle, 1);
}

TEST_F(ConfigFixture, EmptyListsRoundTrip)
{
    // Buttons and Windows are already empty in a new configuration; only the tools have default
    // entries.
    config->Tools.clear();
    TMemoryStream s;
    config->WriteToStream(s);
    auto other = Make(dir / "o.cfg");
    // Writing left the position at the end. The default tools of the second object must be gone
    // after the read, which shows that an empty list replaces them.
    s.SetPosition(0);
    other->ReadFromStream(s);
    EXPECT_TRUE(other->Tools.empty());
    EXPECT_TRUE(other->Buttons.empty());
    EXPECT_TRUE(other->Windows.empty());
}

TEST_F(ConfigFixture, ReadingForcesEmptyExpressionsOff)
{
    auto data = ReadBytes(TestData("default.cfg"));
    // The version word at 12 ends the header, so the option bytes are addressed from 14 on.
    data[14 + 16] = 1; // QEEmptyExps
    EXPECT_TRUE(LoadBytes(data).empty());
    EXPECT_EQ(config->QEEmptyExps, 0);
}

// Damages one spot of the default file per case. A wrong signature or first version falls back to
// the defaults without a message; the other kinds of damage report cfgCorrupt.
TEST_F(ConfigFixture, BadFilesGiveDefaultsAndTheRightMessage)
{
    const auto golden = ReadBytes(TestData("default.cfg"));
    struct Case {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> change;
        bool corruptMessage;
    };
    // The offsets hold for default.cfg with its two tools. The tool count is at 64 and the records
    // of 615 bytes start at 66, so they end at 681 and 1296. A cut at 700 therefore falls inside
    // the second tool, and a third record would have to reach 1911 in a file of 1707 bytes. Other
    // default tools would move the offsets behind them.
    const std::vector<Case> cases = {
        {"empty", [](auto &d) { d.clear(); }, true},
        {"1 byte", [](auto &d) { d.resize(1); }, true},
        {"3 bytes", [](auto &d) { d.resize(3); }, true},
        {"size one more", [](auto &d) { binio::put32(d.data(), uint32_t(d.size() + 1)); }, true},
        {"size one less", [](auto &d) { binio::put32(d.data(), uint32_t(d.size() - 1)); }, true},
        {"signature of length 6", [](auto &d) { d[4] = 6; }, false},
        {"signature case", [](auto &d) { d[5] = 't'; }, false},
        {"version 15", [](auto &d) { Put16(d, 12, 15); }, false},
        {"version 17", [](auto &d) { Put16(d, 12, 17); }, false},
        {"second version 15", [](auto &d) { Put16(d, 62, 15); }, true},
        {"truncated in the tools", [](auto &d) { d.resize(700); FixSize(d); }, true},
        {"truncated in the print style", [](auto &d) { d.resize(1600); FixSize(d); }, true},
        {"no UsePrintStyle", [](auto &d) { d.pop_back(); FixSize(d); }, true},
        {"negative tool count", [](auto &d) { Put16(d, 64, -1); }, true},
        {"tool count beyond the file", [](auto &d) { Put16(d, 64, 3); }, true},
        {"tool title longer than its field", [](auto &d) { d[66] = 21; }, true},
        {"toolbar alignment 0", [](auto &d) { d[14 + 12] = 0; }, true},
        {"toolbar alignment 5", [](auto &d) { d[14 + 12] = 5; }, true},
        {"column naming 2", [](auto &d) { d[34 + 4] = 2; }, true},
        {"font name of 32", [](auto &d) { d[51] = 32; }, true},
        {"font pitch 3", [](auto &d) { d[60] = 3; }, true},
        {"string list count beyond the file", [](auto &d) { Put16(d, 1300, 0x7FFF); }, true},
    };
    for (const auto &c : cases) {
        // Each case starts from a fresh copy, so the damage does not add up.
        auto data = golden;
        c.change(data);
        // Makes the object differ from the defaults first. Otherwise a Load that left everything
        // alone would pass the comparison below.
        config->ShowWelcome = 0;
        config->Tools.clear();
        config->RecentProjects.Add("stale");
        auto codes = LoadBytes(data);
        EXPECT_EQ(codes, c.corruptMessage ? std::vector<int16_t>{cfgCorrupt} : std::vector<int16_t>{}) << c.what;
        EXPECT_EQ(Written(*config), golden) << c.what << ": not the defaults";
    }
}

TEST_F(ConfigFixture, MissingFileGivesDefaultsSilently)
{
    // The fixture writes no file, so this Load finds none. The changed option shows that the
    // defaults are really restored and not just left in place.
    config->ShowHints = 0;
    config->Load();
    EXPECT_TRUE(reported.codes.empty());
    EXPECT_EQ(config->ShowHints, 1);
    EXPECT_FALSE(config->FileUnreadable);
}

TEST_F(ConfigFixture, SaveWritesAtomicallyAndReportsFailures)
{
    config->RecentProjects.Add("/home/u/p.prj");
    config->Save();
    EXPECT_TRUE(reported.codes.empty());
    auto saved = ReadBytes(config->FileName);
    EXPECT_EQ(saved, Written(*config));
    auto again = Make(config->FileName);
    again->Load();
    EXPECT_EQ(again->RecentProjects.Strings(0), "/home/u/p.prj");

    // The configuration folder is made when missing.
    auto nested = Make(dir / "a/b/orvande.cfg");
    nested->Save();
    EXPECT_TRUE(reported.codes.empty());
    // The same length as default.cfg, since a new configuration writes exactly those bytes.
    EXPECT_EQ(ReadBytes(nested->FileName).size(), 1707u);

    // A folder that cannot be made (a file is in the way): 1000.
    WriteBytes(dir / "file", {1, 2, 3});
    auto blocked = Make(dir / "file/orvande.cfg");
    blocked->Save();
    // Nothing was cleared since the test began, so this also confirms that the earlier saves
    // reported nothing.
    EXPECT_EQ(reported.codes, std::vector<int16_t>{cfgCannotCreate});
    // The file in the way must come through the failed save untouched.
    EXPECT_EQ(ReadBytes(dir / "file"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(ConfigFixture, WriteErrorReportsCannotSaveAndKeepsTheOldFile)
{
    config->Save();
    auto saved = ReadBytes(config->FileName);
    // A list of more lines than a 16-bit count holds is refused while writing.
    for (int i = 0; i < 0x8000; ++i)
        config->Tools.push_back(std::make_unique<TToolObject>());
    // With the two default tools the list has 32770 entries, above the 32767 a signed 16-bit count
    // can hold.
    config->Save();
    EXPECT_EQ(reported.codes, std::vector<int16_t>{cfgCannotSave});
    // The bytes of the first save must still be there, so a failure halfway may not have reached
    // the real file.
    EXPECT_EQ(ReadBytes(config->FileName), saved);
}

TEST_F(ConfigFixture, WindowPlacements)
{
    TWindowRect r{0, 0, 50, 60};
    // An id of -1 is not remembered, neither when asked for nor when set.
    config->GetWindowPlacement(-1, r);
    EXPECT_TRUE(config->Windows.empty());
    config->SetWindowPlacement(-1, r);
    EXPECT_TRUE(config->Windows.empty());

    config->GetWindowPlacement(1, r); // unknown: remembered with the current bounds
    ASSERT_EQ(config->Windows.size(), 1u);
    EXPECT_EQ(config->Windows[0]->WindowBounds, r);
    // The id is known now, so a second query must not add another entry.
    config->GetWindowPlacement(1, r);
    EXPECT_EQ(config->Windows.size(), 1u);

    struct Case {
        int16_t id;
        TWindowRect expected;
    };
    // Stored (10, 20, 110, 220), current (0, 0, 50, 60).
    for (Case c : {Case{201, {10, 20, 60, 80}}, Case{6, {10, 20, 60, 80}}, Case{9, {10, 20, 60, 80}},
                   Case{10, {10, 20, 60, 80}}, Case{200, {10, 20, 60, 80}}, Case{250, {10, 20, 60, 80}},
                   Case{262, {10, 20, 60, 80}}, Case{251, {10, 20, 110, 220}}, Case{3, {10, 20, 110, 220}},
                   Case{117, {10, 20, 110, 220}}}) {
        config->SetWindowPlacement(c.id, {10, 20, 110, 220});
        TWindowRect cur{0, 0, 50, 60};
        // The first seven ids take just the stored position and keep their current size: 10 + 50 =
        // 60 and 20 + 60 = 80. For 251, 3 and 117 the stored bounds are taken whole.
        config->GetWindowPlacement(c.id, cur);
        EXPECT_EQ(cur, c.expected) << c.id;
    }
    // Id 3 already has an entry from the loop; setting it again must replace those bounds.
    config->SetWindowPlacement(3, {1, 2, 3, 4});
    TWindowRect cur{};
    config->GetWindowPlacement(3, cur);
    EXPECT_EQ(cur, (TWindowRect{1, 2, 3, 4}));
}

TEST_F(ConfigFixture, DefaultProjectOptionsAndNames)
{
    auto o = config->DefaultProjectOptions();
    // Ties the configuration's own defaults to the member initialisers of TProjectOptions;
    // changing one side alone fails here.
    EXPECT_EQ(o, TProjectOptions{});
    o.GLRAutoKey = 1;
    o.FactDocTuples = 4;
    config->SetDefaultProjectOptions(o);
    // The options are spread over the configuration's own fields, from which they are also saved.
    EXPECT_EQ(config->GLRAutoKey, 1);
    EXPECT_EQ(config->FactDocTuples, 4);
    // The file takes the program's base name with .cfg as its extension, in the given folder. A
    // trailing "/" on the folder is not doubled, and the case of the name is kept.
    EXPECT_EQ(ConfigFileName("/home/u/.config/orvande", "/usr/bin/orvande"), "/home/u/.config/orvande/orvande.cfg");
    EXPECT_EQ(ConfigFileName("/cfg/", "ORVANDE.EXE"), "/cfg/ORVANDE.cfg");
    EXPECT_EQ(ConfigErrorText(cfgCannotCreate), "Cannot create the config file.");
    EXPECT_EQ(ConfigErrorText(cfgCannotSave), "Cannot save the config file (disk full?).");
    EXPECT_EQ(ConfigErrorText(cfgCorrupt), "Config file is corrupt, using default settings.");
}

TEST(ConfigErrors, ShownInAnErrorBoxWithOneOKButton)
{
    THeadlessDialogs dialogs;
    SetUserDialogs(&dialogs);
    TempDir dir;
    // Three bytes cannot even hold the size field. No OnError is set on this object, so the report
    // goes to the dialogs.
    WriteBytes(dir / "orvande.cfg", {1, 2, 3});
    TConfig config(dir / "orvande.cfg");
    config.Load();
    // Must come before the assertions: a failing ASSERT_EQ leaves the test at once, and the global
    // pointer would outlive the local dialogs.
    SetUserDialogs(nullptr);
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].Text, "Config file is corrupt, using default settings.");
    EXPECT_EQ(dialogs.Shown[0].Type, mtError);
    EXPECT_EQ(dialogs.Shown[0].Buttons, mbOK);
}

TEST(ConfigErrors, GlobalsFollowTheStartUpOrder)
{
    TempDir dir;
    InitAppOptions(dir / "orvande.ini", "/opt/orvande");
    EXPECT_EQ(AppOptions->ConfigDir, dir.path);
    // The options must exist first, because their ConfigDir decides where the configuration lives.
    // Shutdown runs the other way round, and both pointers are null afterwards.
    InitAppConfig(AppOptions->ConfigDir, "orvande", false);
    EXPECT_EQ(AppConfig->FileName, dir / "orvande.cfg");
    AppConfig->Save();
    DoneAppConfig();
    EXPECT_EQ(AppConfig, nullptr);
    DoneAppOptions();
    EXPECT_EQ(AppOptions, nullptr);
    EXPECT_EQ(ReadBytes(dir / "orvande.cfg").size(), 1707u);
    // The test itself saves only the configuration, so the ini file must come from setting up or
    // closing the options.
    EXPECT_FALSE(ReadBytes(dir / "orvande.ini").empty());
}
