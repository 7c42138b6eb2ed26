/*
 * Tests the file copier that setup relies on and the path helpers beside it. The copier cases
 * write a source into a fresh temporary folder, run CopyFile and then look at the destination's
 * bytes, the progress reports or the ".part" file next to the destination. They show that a packed
 * source is expanded, other content is copied as it is, and a failed or cancelled copy leaves an
 * existing destination untouched. ORV_TESTDATA_DIR has to hold packed.szd and its expanded form
 * packed.txt.
 */
#include "installer/decompress.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path &P)
{
    std::ifstream f(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

void WriteAll(const fs::path &P, const std::string &Bytes)
{
    std::ofstream f(P, std::ios::binary);
    f << Bytes;
}

struct Dir : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        // mkdtemp fills in the X characters in place, so the template has to be a writable array.
        char tmpl[] = "/tmp/installerXXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Golden() { return ReadAll(fs::path(ORV_TESTDATA_DIR) / "packed.szd"); }
    std::string Expanded() { return ReadAll(fs::path(ORV_TESTDATA_DIR) / "packed.txt"); }
};

// Turns the exception into text with a prefix for its class, so a test can compare both at once;
// success gives an empty string, and other exceptions pass through.
std::string ErrorOf(TDecompressEngine &E, const std::string &Src, const std::string &Dst)
{
    try {
        E.CopyFile(Src, Dst);
    } catch (const ESourceFileOpenError &e) {
        return std::string("source:") + e.what();
    } catch (const EDestFileOpenError &e) {
        return std::string("dest:") + e.what();
    }
    return "";
}

} // namespace

TEST_F(Dir, GoldenPackedFileExpandsToItsBytes)
{
    WriteAll(dir / "README.TX_", Golden());
    std::vector<std::pair<int32_t, bool>> progress;
    TDecompressEngine e([&](TDecompressEngine *, int32_t n, bool r) { progress.emplace_back(n, r); });
    e.CopyFile((dir / "README.TX_").string(), (dir / "README.TXT").string());
    EXPECT_EQ(ReadAll(dir / "README.TXT"), Expanded());
    int32_t size = int32_t(Expanded().size());
    // A file that fits in one chunk gives three reports: nothing read yet, all bytes being
    // written, all bytes done. The counts are of expanded bytes, not packed ones.
    EXPECT_EQ(progress, (std::vector<std::pair<int32_t, bool>>{{0, true}, {size, false}, {size, true}}));
    EXPECT_FALSE(fs::exists(dir / "README.TXT.part"));
}

TEST_F(Dir, PlainAndEmptyFilesAreCopiedUnchanged)
{
    // Larger than a chunk, and starting with part of the packed file's magic.
    std::string plain = "SZDD" + std::string(70000, 'x');
    for (size_t i = 0; i < plain.size(); i += 7)
        plain[i] = char(i);
    // The loop has overwritten index 0 with a zero byte, so the four letters are put back; the
    // content then departs from the magic after them.
    plain[0] = 'S', plain[1] = 'Z', plain[2] = 'D', plain[3] = 'D';
    for (const std::string &content : {plain, std::string(), std::string("SZ")}) {
        WriteAll(dir / "in", content);
        std::vector<int32_t> counts;
        TDecompressEngine e([&](TDecompressEngine *, int32_t n, bool) { counts.push_back(n); });
        e.CopyFile((dir / "in").string(), (dir / "out").string());
        EXPECT_EQ(ReadAll(dir / "out"), content);
        EXPECT_EQ(counts.back(), int32_t(content.size()));
        if (content.empty()) {
            EXPECT_EQ(counts, std::vector<int32_t>{0});
        }
    }
}

TEST_F(Dir, EveryTruncationAndDamageIsARefusedRead)
{
    const std::string golden = Golden();
    const std::string src = (dir / "P.TX_").string(), dst = (dir / "P.TXT").string();
    std::vector<std::string> bad;
    // Cut anywhere after the magic and before the last wanted byte (the final two bytes are a group
    // beyond the header's length).
    for (size_t n = 8; n < golden.size() - 2; ++n)
        bad.push_back(golden.substr(0, n));
    std::string mode = golden;
    mode[8] = 'B'; // unknown mode
    bad.push_back(mode);
    std::string longer = golden;
    // Byte 10 is the lowest byte of the length field, which runs to byte 13.
    longer[10] = char(golden[10] + 2); // header promises more than the body holds
    bad.push_back(longer);
    std::string huge = golden;
    huge[13] = char(0x7F); // a length of about 2 GB with a tiny body
    bad.push_back(huge);
    for (const std::string &b : bad) {
        WriteAll(src, b);
        // Written anew each round, so the check below proves that this very failure left it alone.
        WriteAll(dst, "installed before");
        TDecompressEngine e;
        EXPECT_EQ(ErrorOf(e, src, dst), "source:Error reading source file:\r" + src) << b.size();
        EXPECT_EQ(ReadAll(dst), "installed before");
        EXPECT_FALSE(fs::exists(dst + ".part"));
    }
}

TEST_F(Dir, ShortHeaderLengthStopsThereAndCutsOfMagicAreNotPacked)
{
    std::string g = Golden();
    g[10] = 5; // only the first five bytes are wanted; the rest of the body is ignored
    WriteAll(dir / "a", g);
    TDecompressEngine e;
    e.CopyFile((dir / "a").string(), (dir / "b").string());
    EXPECT_EQ(ReadAll(dir / "b"), Expanded().substr(0, 5));
    // Fewer bytes than the magic cannot be told from a plain file: copied as they are.
    WriteAll(dir / "a", Golden().substr(0, 7));
    e.CopyFile((dir / "a").string(), (dir / "b").string());
    EXPECT_EQ(ReadAll(dir / "b"), Golden().substr(0, 7));
}

TEST_F(Dir, OpenErrorsNameTheFile)
{
    TDecompressEngine e;
    const std::string missing = (dir / "missing").string();
    EXPECT_EQ(ErrorOf(e, missing, (dir / "x").string()), "source:Couldn't open source file:\r" + missing);
    WriteAll(dir / "in", "abc");
    // The copier does not create the parent folder; its caller has to make it first.
    const std::string noDir = (dir / "nodir" / "x").string();
    EXPECT_EQ(ErrorOf(e, (dir / "in").string(), noDir), "dest:Couldn't create destination file:\r" + noDir);
}

TEST_F(Dir, CancelWhileWritingTheFirstChunkLeavesNoNewFile)
{
    WriteAll(dir / "in", std::string(100000, 'q'));
    WriteAll(dir / "old", "previous version");
    for (const char *target : {"new", "old"}) {
        TDecompressEngine e;
        int reports = 0;
        // Cancels from inside its own progress callback at the first write report. With 100000
        // bytes more chunks would follow, so exactly two reports, one for reading and one for
        // writing, show that the copy stopped there.
        TDecompressEngine c([&](TDecompressEngine *s, int32_t, bool reading) {
            ++reports;
            if (!reading)
                s->Cancel();
        });
        c.CopyFile((dir / "in").string(), (dir / target).string());
        EXPECT_EQ(reports, 2);
        EXPECT_FALSE(fs::exists(dir / (std::string(target) + ".part")));
    }
    EXPECT_FALSE(fs::exists(dir / "new"));
    EXPECT_EQ(ReadAll(dir / "old"), "previous version");
}

TEST_F(Dir, DestinationLinkIsReplacedNotFollowed)
{
    WriteAll(dir / "victim", "keep");
    fs::create_symlink(dir / "victim", dir / "out");
    // The temporary name is a link as well, since writing through either link would change the
    // victim.
    fs::create_symlink(dir / "victim", dir / "out.part");
    WriteAll(dir / "in", "new");
    TDecompressEngine e;
    e.CopyFile((dir / "in").string(), (dir / "out").string());
    EXPECT_EQ(ReadAll(dir / "victim"), "keep");
    EXPECT_FALSE(fs::is_symlink(dir / "out"));
    EXPECT_EQ(ReadAll(dir / "out"), "new");
}

TEST(ShortenPath, Cases)
{
    std::string fifty = "C:\\ORVANDE\\LESSEN\\STAPPEN\\" + std::string(21, 'S') + ".IG";
    ASSERT_EQ(fifty.size(), 50u);
    // Of 50 characters the last 35 are kept after the drive and the dots. The next case has no
    // drive, so the last 27 of its 48 characters follow a backslash and the dots.
    EXPECT_EQ(ShortenPath(fifty, 40), "C:\\..." + fifty.substr(15));
    EXPECT_EQ(ShortenPath("/home/u/ORVANDE/BOEK/ZAAL/ZAAL.PRJ-and-some-more", 30),
              "\\..." + std::string("/home/u/ORVANDE/BOEK/ZAAL/ZAAL.PRJ-and-some-more").substr(21));
    EXPECT_EQ(ShortenPath(std::string(40, 'a'), 40), std::string(40, 'a'));
    EXPECT_EQ(ShortenPath(std::string(20, 'a'), 12), std::string(20, 'a'));
}

TEST(SourceDirectory, FollowsDiskDirectoriesElseTheBase)
{
    struct Case {
        std::string base;
        std::vector<std::pair<int, std::string>> steps;
    };
    const Case cases[] = {
        {"/media/u/DISK1", {{1, "/media/u/DISK1"}, {1, "/media/u/DISK1"}, {2, "/media/u/DISK2"}, {3, "/media/u/DISK3"}}},
        {"A:", {{1, "A:"}, {2, "A:"}, {3, "A:"}}},
        {"/m/disk1", {{1, "/m/disk1"}, {2, "/m/disk1"}}}, // the ending is compared exactly
        {"/m/DISK2", {{1, "/m/DISK2"}, {2, "/m/DISK2"}}}, // wrong number: the base
    };
    for (const Case &c : cases) {
        // Both are handed from step to step, so the order of the steps matters; each case starts
        // afresh with no disk.
        std::string current;
        int disk = 0;
        for (auto &[n, expected] : c.steps)
            EXPECT_EQ(SourceDirectoryFor(n, c.base, current, disk), expected) << c.base << " disk " << n;
    }
}

TEST(JoinInside, RelativeNamesStayInside)
{
    EXPECT_EQ(JoinInside("/d", ""), "/d");
    // Backslashes become slashes, and the outer ones are dropped.
    EXPECT_EQ(JoinInside("/d", "\\LESSEN\\STAPPEN\\"), "/d/LESSEN/STAPPEN");
    EXPECT_EQ(JoinInside("/", "MODULES"), "/MODULES");
    EXPECT_EQ(JoinInside("/d/", "BOEK/ZAAL/ZAAL.PRJ"), "/d/BOEK/ZAAL/ZAAL.PRJ");
    // Refused are parent and current folder parts anywhere in the name, a drive prefix and a
    // control character.
    for (const char *bad : {"..", "..\\..\\etc", "BOEK/../../x", "C:\\WINDOWS", "a/./b", "a\nb"})
        EXPECT_THROW(JoinInside("/d", bad), EUnsafePathError) << bad;
}
