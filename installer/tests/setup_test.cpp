/*
 * Runs TSetup on a small medium of two disk folders in a temporary directory, with scripted
 * answers in place of the windows. Dialogs and Host record what was shown or asked and take their
 * replies from queues that a test fills beforehand. Make builds a TSetup from the fixture's table
 * and moves its folders into the temporary directory; the tests then call CopyFiles and compare
 * the files, the questions or State. The last two tests check the built-in table and the joining
 * of item paths.
 */
#include "installer/setup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "installer/progman.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path &P)
{
    std::ifstream f(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}
void WriteAll(const fs::path &P, const std::string &B)
{
    fs::create_directories(P.parent_path());
    std::ofstream(P, std::ios::binary) << B;
}

struct Dialogs : TUserDialogs {
    std::vector<std::string> shown;
    std::deque<int> answers;
    int MessageDlg(const TMessageRequest &R) override
    {
        shown.push_back(R.Text);
        // With no answer queued the reply is Abort, so a retry loop comes to an end.
        if (answers.empty())
            return mrAbort;
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    bool InputQuery(const std::string &, const std::string &, std::string &) override { return false; }
};

struct Host : TSetupHost {
    std::vector<std::string> asked;
    std::deque<std::optional<std::string>> disks;
    std::vector<std::string> started;
    std::function<void()> onProgress;
    std::optional<std::string> AskForDisk(int N, const std::string &File, const std::string &Path) override
    {
        asked.push_back(std::to_string(N) + " " + File + " " + Path);
        // An empty queue acts as Cancel in the disk question.
        if (disks.empty())
            return std::nullopt;
        auto d = disks.front();
        disks.pop_front();
        return d;
    }
    void StartFile(const std::string &S, const std::string &D, int32_t) override { started.push_back(S + " -> " + D); }
    void FileProgress(int32_t, bool) override
    {
        if (onProgress)
            onProgress();
    }
};

struct Medium : ::testing::Test {
    fs::path dir;
    Dialogs dialogs;
    Host host;
    // Covers a packed file, names with a trailing space, a subfolder written with backslashes, the
    // system placeholder and a change to disk 2. The first two records have captions and so become
    // menu entries.
    std::vector<TInstallFileRecord> table = {
        {"PROG.EX_", "PROG", "", "Program", 0, 0, 1},
        {"README.TXT ", "README.TXT ", "", "Readme", 0, 0, 1},
        {"A.I_", "A.IG", "\\BOEK\\ZAAL\\", "", 0, 0, 2},
        {"LIB.DL_", "LIB.SO", "%WINSYS%", "", 0, 0, 2},
    };
    void SetUp() override
    {
        char tmpl[] = "/tmp/setupXXXXXX";
        dir = mkdtemp(tmpl);
        WriteAll(dir / "DISK1" / "PROG.EX_", ReadAll(fs::path(ORV_TESTDATA_DIR) / "packed.szd"));
        WriteAll(dir / "DISK1" / "README.TXT", "read me");
        WriteAll(dir / "DISK2" / "A.I_", "grammar");
        WriteAll(dir / "DISK2" / "LIB.DL_", "library");
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_DATA_HOME");
        fs::remove_all(dir);
    }
    std::unique_ptr<TSetup> Make(const std::string &Base)
    {
        // The table is copied here, so a test that wants another one has to change it before
        // calling Make.
        auto s = std::make_unique<TSetup>(dialogs, host, Base, table);
        s->DestinationDir = (dir / "dest").string();
        s->WindowsDir = (dir / "config").string();
        return s;
    }
};

} // namespace

TEST_F(Medium, InstallsTheTableFromDiskFolders)
{
    // The constructor removes the trailing separator, which leaves the ending DISK1 from which the
    // DISK2 folder is derived.
    auto s = Make((dir / "DISK1/").string());
    s->CopyFiles();
    EXPECT_EQ(s->State, isCopied);
    EXPECT_EQ(ReadAll(dir / "dest" / "PROG"), ReadAll(fs::path(ORV_TESTDATA_DIR) / "packed.txt"));
    EXPECT_EQ(ReadAll(dir / "dest" / "README.TXT"), "read me");
    EXPECT_EQ(ReadAll(dir / "dest" / "BOEK" / "ZAAL" / "A.IG"), "grammar");
    EXPECT_EQ(ReadAll(dir / "dest" / "lib" / "LIB.SO"), "library");
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(host.asked.empty());

    s->CreateProgramGroup();
    const fs::path apps = dir / "data" / "applications";
    // The copied PROG has no execute permission for the user, so its entry uses xdg-open.
    EXPECT_NE(ReadAll(apps / "orvande-program.desktop").find("Exec=xdg-open \"" + (dir / "dest" / "PROG").string() + "\"\n"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(apps / "orvande-readme.desktop"));
    EXPECT_EQ(std::distance(fs::directory_iterator(apps), fs::directory_iterator()), 2);
}

TEST_F(Medium, SourceNamesMatchInAnyCase)
{
    // The exact name is now missing, so CopyFile has to find the file through LocateFileName.
    fs::rename(dir / "DISK1" / "README.TXT", dir / "DISK1" / "readme.txt");
    fs::rename(dir / "DISK2" / "A.I_", dir / "DISK2" / "a.i_");
    auto s = Make((dir / "DISK1").string());
    s->CopyFiles();
    EXPECT_EQ(s->State, isCopied);
    EXPECT_EQ(ReadAll(dir / "dest" / "README.TXT"), "read me");
    EXPECT_EQ(ReadAll(dir / "dest" / "BOEK" / "ZAAL" / "A.IG"), "grammar");
}

TEST_F(Medium, SecondRunOverwritesReadOnlyFiles)
{
    auto s = Make((dir / "DISK1").string());
    s->CopyFiles();
    // Mode 0400 leads into the branch of CopyFile that adds the owner's write bit before the copy.
    fs::permissions(dir / "dest" / "README.TXT", fs::perms::owner_read);
    WriteAll(dir / "DISK1" / "README.TXT", "second");
    auto t = Make((dir / "DISK1").string());
    t->CopyFiles();
    EXPECT_EQ(ReadAll(dir / "dest" / "README.TXT"), "second");
    EXPECT_EQ(t->State, isCopied);
}

TEST_F(Medium, MissingDiskAsksForThePath)
{
    fs::rename(dir / "DISK2", dir / "elsewhere");
    // The first answer serves A.I_; the second is Cancel, given when LIB.DL_ is asked for.
    host.disks = {(dir / "elsewhere/").string(), std::nullopt};
    auto s = Make((dir / "DISK1").string());
    try {
        s->CopyFiles();
        ADD_FAILURE();
    } catch (const EInstallError &e) {
        // The typed path serves the one record; the next file of that disk asks again.
        EXPECT_STREQ(e.what(), "Cannot find 'LIB.DL_'.");
    }
    // Both questions name the base folder, as CopyFile passes base_ and not the path typed before.
    EXPECT_EQ(host.asked, (std::vector<std::string>{"2 A.I_ " + (dir / "DISK1").string(),
                                                    "2 LIB.DL_ " + (dir / "DISK1").string()}));
    EXPECT_EQ(ReadAll(dir / "dest" / "BOEK" / "ZAAL" / "A.IG"), "grammar");
}

TEST_F(Medium, DamagedSourceIsAskedForAsAMissingDisk)
{
    std::string g = ReadAll(fs::path(ORV_TESTDATA_DIR) / "packed.szd");
    // The cut keeps the magic, so the file is still taken as packed and ends too early; that read
    // error has the same class as a missing source and leads to the disk question.
    WriteAll(dir / "DISK1" / "PROG.EX_", g.substr(0, 20));
    auto s = Make((dir / "DISK1").string());
    EXPECT_THROW(s->CopyFiles(), EInstallError);
    EXPECT_EQ(host.asked.size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "dest" / "PROG"));
}

TEST_F(Medium, UnwritableDestinationRetriesThenAborts)
{
    auto s = Make((dir / "DISK1").string());
    fs::create_directories(dir / "dest" / "PROG.part" / "x"); // the file beside it cannot be made
    // PROG itself does not exist, which selects the "Disk Full?" text; the retry runs into the
    // same obstacle, hence two messages.
    dialogs.answers = {mrRetry, mrAbort};
    try {
        s->CopyFiles();
        ADD_FAILURE();
    } catch (const EInstallError &e) {
        EXPECT_STREQ(e.what(), "Cannot write 'PROG'.");
    }
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"Cannot write to destination file. Disk Full?",
                                                       "Cannot write to destination file. Disk Full?"}));

    // An existing file that cannot be replaced.
    fs::remove_all(dir / "dest");
    // Now a folder stands at the destination name: existed is true, the chmod is skipped because
    // it is no regular file, and replacing it fails.
    fs::create_directories(dir / "dest" / "PROG" / "x");
    dialogs.shown.clear();
    dialogs.answers = {mrAbort};
    auto t = Make((dir / "DISK1").string());
    EXPECT_THROW(t->CopyFiles(), EInstallError);
    EXPECT_EQ(dialogs.shown, std::vector<std::string>{
                                 "Cannot write to destination file. The file already exists and is probably readonly!"});
}

TEST_F(Medium, SystemFileInUseCanBeIgnored)
{
    auto s = Make((dir / "DISK1").string());
    fs::create_directories(dir / "dest" / "lib" / "LIB.SO"); // exists and cannot be replaced
    // The %WINSYS% record gets the question with Abort and Ignore; Ignore counts the file as done,
    // so the state still reaches isCopied.
    dialogs.answers = {mrIgnore};
    s->CopyFiles();
    EXPECT_EQ(s->State, isCopied);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].rfind("Cannot write to destination file. This file may be in use by an other program?\r", 0), 0u);
}

TEST_F(Medium, CancelAtTheFirstFileLeavesNothing)
{
    auto s = Make((dir / "DISK1").string());
    // Cancel arrives inside the first file's copy: the engine stops without an exception, and the
    // loop ends on State before README.TXT is begun.
    host.onProgress = [&] { s->Cancel(); };
    s->CopyFiles();
    EXPECT_EQ(s->State, isCancelled);
    EXPECT_FALSE(fs::exists(dir / "dest" / "PROG"));
    EXPECT_FALSE(fs::exists(dir / "dest" / "README.TXT"));
}

TEST_F(Medium, TableNamesThatLeaveTheDestinationAreRefused)
{
    // Here the file name leaves the folder and JoinInside refuses it in CopyFile; in the second
    // table the subfolder does, which DestinationDirectory meets first. The error is not turned
    // into an EInstallError.
    table = {{"X", "../../evil", "", "", 0, 0, 1}};
    WriteAll(dir / "DISK1" / "X", "x");
    auto s = Make((dir / "DISK1").string());
    EXPECT_THROW(s->CopyFiles(), EUnsafePathError);
    table = {{"X", "X", "..\\..", "", 0, 0, 1}};
    auto t = Make((dir / "DISK1").string());
    EXPECT_THROW(t->CopyFiles(), EUnsafePathError);
    EXPECT_FALSE(fs::exists(dir / "evil"));
}

TEST(FileTable, ShapeOfTheBuiltInTable)
{
    std::vector<int> captions;
    for (int i = 0; i < InstallFileCount; ++i) {
        const TInstallFileRecord &r = InstallFileTable[size_t(i)];
        if (*r.ItemCaption)
            captions.push_back(i);
        EXPECT_GE(r.DiskNumber, 1);
        EXPECT_LE(r.DiskNumber, 3);
        EXPECT_NE(std::string(r.DestName).back(), ' ');
        // DestinationDirectory does not pass a placeholder on to JoinInside, so an empty name
        // takes its place here.
        EXPECT_NO_THROW(JoinInside("/d", r.SubDirectory[0] == '%' ? "" : r.SubDirectory));
        EXPECT_NO_THROW(JoinInside("/d", r.DestName));
    }
    // The records with captions are the ones CreateProgramGroup turns into entries; their
    // positions, like those of the two names below, shift when a record is inserted or removed
    // before them.
    EXPECT_EQ(captions, (std::vector<int>{0, 1, 5, 20}));
    EXPECT_STREQ(InstallFileTable[20].DestName, "ORVANDE.HLP");
    EXPECT_STREQ(InstallFileTable[94].DestName, "ZAAL.IGD");
}

TEST(ItemCommandLine, NoDoubledSeparator)
{
    // A path that ends in either kind of separator gets no second one.
    EXPECT_EQ(WithSeparator("/") + "ORVANDE", "/ORVANDE");
    EXPECT_EQ(WithSeparator("D:\\") + "ORVANDE.EXE", "D:\\ORVANDE.EXE");
    EXPECT_EQ(WithSeparator("/home/u/ORVANDE") + "README.TXT", "/home/u/ORVANDE/README.TXT");
}
