/*
 * Checks the memory streams, the file stream's open error and SaveFileAtomically. The memory tests
 * follow the position through reads, writes and seeks, including the ends of the data. The
 * AtomicSave tests each work in a fresh folder and look at both the target's contents and the
 * number of entries left beside it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/atomicfile.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

namespace fs = std::filesystem;

TEST(MemoryStream, ShortReadReturnsWhatIsThere)
{
    TMemoryStream s({1, 2, 3});
    uint8_t buf[8] = {};
    EXPECT_EQ(s.Read(buf, 2), 2);
    // Only one of the three bytes is left, so a request for 8 returns 1 and no error.
    EXPECT_EQ(s.Read(buf, 8), 1);
    EXPECT_EQ(buf[0], 3);
    EXPECT_EQ(s.Read(buf, 8), 0);
    s.SetPosition(0);
    // Unlike Read, ReadBuffer demands the full count: 4 bytes wanted from 3 is an exception.
    EXPECT_THROW(s.ReadBuffer(buf, 4), EStreamError);
}

TEST(MemoryStream, WriteGrowsAndOverwrites)
{
    TMemoryStream s;
    s.WriteBuffer("abcd", 4);
    s.SetPosition(2);
    s.WriteBuffer("XYZ", 3);
    // Writing 3 bytes at position 2 replaces "cd" and extends the stream from 4 to 5 bytes.
    EXPECT_EQ(std::string(s.Data().begin(), s.Data().end()), "abXYZ");
    EXPECT_EQ(s.Size(), 5);
    EXPECT_EQ(s.Position(), 5);
}

TEST(ReadOnlyMemoryStream, RefusesWritesAndStopsAtEnd)
{
    const char data[] = "xy";
    TReadOnlyMemoryStream s(data, 2);
    EXPECT_EQ(s.Write("a", 1), 0);
    // A seek past the end stops at the size, 2.
    EXPECT_EQ(s.Seek(10, soFromBeginning), 2);
    char c;
    EXPECT_EQ(s.Read(&c, 1), 0);
}

class AtomicSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/orv_atomicXXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string read(const fs::path &p)
    {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    fs::path dir;
};

TEST_F(AtomicSave, ReplacesTheFileWhenTheWriteSucceeds)
{
    auto target = dir / "model.ig";
    std::ofstream(target) << "old";
    SaveFileAtomically(target, [](TStream &s) { s.WriteBuffer("new contents", 12); });
    EXPECT_EQ(read(target), "new contents");
    // One entry means the target is alone, with no temporary file left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(AtomicSave, FailedWriteLeavesTheOldFileAndNoTemporary)
{
    auto target = dir / "model.ig";
    std::ofstream(target) << "old";
    EXPECT_THROW(SaveFileAtomically(target, [](TStream &s) {
                     s.WriteBuffer("partial", 7);
                     // Thrown after some bytes are written, so the save fails halfway; the caller
                     // must get this same exception type.
                     throw EStreamError();
                 }),
                 EStreamError);
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(AtomicSave, MissingFolderRaisesCreateError)
{
    EXPECT_THROW(SaveFileAtomically(dir / "nope" / "x", [](TStream &) {}), EFCreateError);
}

TEST_F(AtomicSave, FileStreamOpenErrorsNameTheFile)
{
    try {
        TFileStream f(dir / "absent", fmOpenRead);
        FAIL();
    } catch (const EFOpenError &e) {
        EXPECT_NE(std::string(e.what()).find("absent"), std::string::npos);
    }
}
