// Repository dump into a recording stand-in plug-in, and the description of a plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/services.h"
#include "glr/implschema.h"
#include "glr/repositorydump.h"
#include "grammar/tests/support/igfixture.h"

namespace {

const std::string kFakes = ORV_BINARY_DIR "/tests/fakemodules";

// Plays the user in the save dialog: each request takes the next name from Files, and an empty
// list means Cancel.
struct TScriptedExport : TExportDialogs {
    std::vector<std::string> Files;
    std::vector<TSaveFileRequest> Asked;
    bool SaveFile(const TSaveFileRequest &Request, std::string &FileName) override
    {
        // Recorded before the list is looked at, so a cancelled request counts as well.
        Asked.push_back(Request);
        if (Files.empty())
            return false;
        FileName = Files.front();
        Files.erase(Files.begin());
        return true;
    }
};

std::vector<std::string> ReadLines(const std::string &Path)
{
    std::ifstream f(Path);
    std::vector<std::string> out;
    for (std::string line; std::getline(f, line);)
        out.push_back(line);
    return out;
}

} // namespace

TEST(RepositoryDump, TablesWithListedColumnsCallByCall)
{
    auto g = BuildSampleGrammar();
    igfixture::AddVCValue(*g, 1, "New Land");
    TScriptedExport dialogs;
    SetExportDialogs(&dialogs);
    // The process number keeps test processes running at the same time from writing to one file.
    const std::string out = (std::filesystem::temp_directory_path() / ("repositorydump_" + std::to_string(::getpid()) + ".txt")).string();
    dialogs.Files = {out};
    TLibraryInfoRec info;
    ASSERT_TRUE(IdentifyModule(kFakes + "/fake_repository.so", info));
    EXPECT_EQ(info.Kind, 2);
    RunRepositoryExport(*g, info);
    SetExportDialogs(nullptr);
    EXPECT_FALSE(TDynLib::IsLoaded(info.Path));
    // The general dialog texts, whatever the extension.
    ASSERT_EQ(dialogs.Asked.size(), 1u);
    EXPECT_EQ(dialogs.Asked[0].Title, "Save TXT File");

    const std::vector<std::string> calls = ReadLines(out);
    std::filesystem::remove(out);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.back(), "FINISH");
    // rfind with start position 0 can match only at the beginning, so this counts the lines that
    // open a table definition.
    const auto defs = std::count_if(calls.begin(), calls.end(),
                                    [](const std::string &c) { return c.rfind("STARTTABLEDEF ", 0) == 0; });
    EXPECT_GT(defs, 0);
    // The number of tables is announced before the first definition, so it must equal the
    // definitions that follow.
    EXPECT_EQ(calls.front(), "INITIALIZE " + std::to_string(defs));
    // Two neighbouring tables in call order. The word last marks the final column or field of a
    // row; the two blanks before it in the third field value come from an empty comment.
    const std::vector<std::string> vc = {
        "STARTTABLEDEF VC",
        "SETCOLUMN VC No. CHARACTER 5",
        "SETCOLUMN LOT CHARACTER 40",
        "SETCOLUMN Comment CHARACTER 255 last",
        "ENDTABLEDEF",
        "STARTTABLEDATA VC 1",
        "STARTTUPLEDATA",
        "SETFIELDVALUE 1",
        "SETFIELDVALUE Code",
        "SETFIELDVALUE  last",
        "ENDTUPLEDATA",
        "ENDTABLEDATA",
        "STARTTABLEDEF VC Value(s)",
        "SETCOLUMN VC CHARACTER 5",
        "SETCOLUMN Label CHARACTER 80 last",
        "ENDTABLEDEF",
        "STARTTABLEDATA VC Value(s) 3",
    };
    // The search wants these lines as one unbroken run, so an extra call between them fails the
    // test.
    auto at = std::search(calls.begin(), calls.end(), vc.begin(), vc.end());
    ASSERT_NE(at, calls.end());
    // The labels in table order, middle dots back to blanks.
    const std::vector<std::string> values(at + vc.size(), at + vc.size() + 12);
    // Three values with four calls each make the twelve lines compared; New Land is the value
    // added above.
    EXPECT_EQ(values, (std::vector<std::string>{"STARTTUPLEDATA", "SETFIELDVALUE 1", "SETFIELDVALUE BE last",
                                                "ENDTUPLEDATA", "STARTTUPLEDATA", "SETFIELDVALUE 1",
                                                "SETFIELDVALUE NL last", "ENDTUPLEDATA", "STARTTUPLEDATA",
                                                "SETFIELDVALUE 1", "SETFIELDVALUE New Land last", "ENDTUPLEDATA"}));
}

TEST(RepositoryDump, CancelEndsTheDumpSilently)
{
    auto g = BuildSampleGrammar();
    THeadlessDialogs messages;
    SetUserDialogs(&messages);
    TLibraryInfoRec info;
    ASSERT_TRUE(IdentifyModule(kFakes + "/fake_repository.so", info));
    RunRepositoryExport(*g, info); // the headless export dialogs cancel
    SetUserDialogs(nullptr);
    EXPECT_TRUE(messages.Shown.empty());
    // A relational library cannot be run as a repository one.
    TLibraryInfoRec travosk;
    ASSERT_TRUE(IdentifyModule(ORV_MODULES_DIR "/TRAVOSK1.so", travosk));
    // Identification accepts the library, as DLLINFO is there, but an export the repository binder
    // needs is missing, so binding fails.
    EXPECT_THROW(RunRepositoryExport(*g, travosk), ELibraryLinkError);
}

TEST(PluginDescription, TitleAndLinesOfTheInfoWindow)
{
    TLibraryInfoRec info;
    ASSERT_TRUE(IdentifyModule(kFakes + "/fake_alpha.so", info));
    TInfoWrapper item(info);
    // The old line must be gone afterwards: ReadTextLines replaces the list and does not append to
    // it.
    item.TextLines = {"stale"};
    ReadTextLines(item);
    EXPECT_EQ(item.TextLines, std::vector<std::string>{"Line one"});
    EXPECT_FALSE(TDynLib::IsLoaded(info.Path));
    EXPECT_EQ(LibraryInfoTitle(item), "Fake plug-in v3.14");
    // The empty second address line is left out, and one blank line parts the maker from the
    // plug-in's own text.
    EXPECT_EQ(LibraryInfoLines(item),
              (std::vector<std::string>{"Manufactured by:", "Fake Maker", "Street 1", "Town", "", "Line one"}));
    // The second address is empty already, so now no maker data remain: the heading goes too, but
    // the blank line stays.
    item.Info.ManufacturerName.clear();
    item.Info.ManufacturerAddress1.clear();
    item.Info.ManufacturerAddress3.clear();
    EXPECT_EQ(LibraryInfoLines(item), (std::vector<std::string>{"", "Line one"}));
}
