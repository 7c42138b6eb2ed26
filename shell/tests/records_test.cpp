/*
 * Checks the stored byte layout of four small settings records. Each test stores a record,
 * compares its size or bytes, loads them back, and also feeds too few bytes, which must raise
 * EStreamError. Because the layouts are compared by offset, changing the size or order of a field
 * breaks these tests just as it would break files already written.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/exceptions.h"
#include "platform/stream.h"
#include "shell/settings/buttonobject.h"
#include "shell/settings/projectoptions.h"
#include "shell/settings/toolobject.h"
#include "shell/settings/windowobject.h"

namespace {
template <class T> std::vector<uint8_t> Stored(const T &record)
{
    TMemoryStream s;
    record.Store(s);
    return s.Data();
}

// Gives the message of an EStreamError thrown by f, or "none" if nothing is thrown; another
// exception type passes through and fails the test.
std::string StreamErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EStreamError &e) {
        return std::string("EStreamError:") + e.what();
    }
    return "none";
}
} // namespace

TEST(WindowObject, TenBytesAndNamedShortReads)
{
    TWindowObject w(-2, {1, -1, 300, 0x1234});
    EXPECT_EQ(Stored(w), (std::vector<uint8_t>{0xFE, 0xFF, 1, 0, 0xFF, 0xFF, 0x2C, 0x01, 0x34, 0x12}));
    auto bytes = Stored(w);
    // With 2 bytes the id is complete and the bounds are missing; with 9 just their last byte is,
    // and the error still names the bounds as a whole.
    for (size_t cut : {0u, 1u, 2u, 9u}) {
        TReadOnlyMemoryStream in(bytes.data(), cut);
        TWindowObject back;
        EXPECT_EQ(StreamErrorOf([&] { back.Load(in); }),
                  cut < 2 ? "EStreamError:WindowObject.WindowID" : "EStreamError:WindowObject.WindowBounds")
            << cut;
    }
    TReadOnlyMemoryStream in(bytes.data(), bytes.size());
    TWindowObject back;
    back.Load(in);
    EXPECT_EQ(back.WindowID, -2);
    EXPECT_EQ(back.WindowBounds, w.WindowBounds);
}

TEST(ToolObject, FixedRecordWithCutFields)
{
    TToolObject t(std::string(25, 'T'), "prog $IGNAME", std::string(90, 'w'), "hint", 2);
    // The constructor already cuts the text, so the object and its stored form agree.
    EXPECT_EQ(t.Title, std::string(20, 'T'));
    EXPECT_EQ(t.WorkingDir.size(), 79u);
    auto bytes = Stored(t);
    ASSERT_EQ(bytes.size(), size_t(ToolRecordSize));
    EXPECT_EQ(bytes[0], 20);
    EXPECT_EQ(bytes[21], 12); // program name after the 21-byte title
    // The length byte is at 21 and the twelve characters at 22 to 33, so 34 is the first unused
    // byte.
    EXPECT_EQ(bytes[21 + 13], 0); // unused bytes are zeros
    EXPECT_EQ(bytes[277], 4); // hint
    EXPECT_EQ(bytes[533], 79); // working directory
    EXPECT_EQ(bytes[613], 2);
    EXPECT_EQ(bytes[614], 0);

    TReadOnlyMemoryStream in(bytes.data(), bytes.size());
    TToolObject back;
    back.Load(in);
    EXPECT_EQ(back.ProgramName, "prog $IGNAME");
    EXPECT_EQ(back.Hint, "hint");
    EXPECT_EQ(back.RunStyle, 2);

    auto bad = bytes;
    bad[277] = 255; // the hint holds up to 255
    TReadOnlyMemoryStream ok(bad.data(), bad.size());
    EXPECT_NO_THROW(back.Load(ok));
    // Counting 80 characters from offset 534 would run into the run style at 613.
    bad[533] = 80; // the working directory only 79
    TReadOnlyMemoryStream over(bad.data(), bad.size());
    EXPECT_THROW(back.Load(over), EStreamError);
    TReadOnlyMemoryStream shortRead(bytes.data(), 614);
    EXPECT_THROW(back.Load(shortRead), EStreamError);
}

TEST(ButtonObject, SixtyFiveBytes)
{
    TButtonObject b(std::string(70, 'b'), false);
    EXPECT_EQ(b.ControlName.size(), 63u);
    auto bytes = Stored(TButtonObject("", true));
    ASSERT_EQ(bytes.size(), 65u);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[64], 1);
    TReadOnlyMemoryStream in(bytes.data(), bytes.size());
    // Starts with the opposite values, so Load must overwrite both fields.
    TButtonObject back("x", false);
    back.Load(in);
    EXPECT_TRUE(back.IsSeparator);
    EXPECT_TRUE(back.ControlName.empty());
    TReadOnlyMemoryStream shortRead(bytes.data(), 64);
    EXPECT_THROW(back.Load(shortRead), EStreamError);
}

TEST(ProjectOptions, FactTuplesBeforeTableTuplesInTheStream)
{
    TProjectOptions o;
    // The two counts differ so that a swap would show: 3 sits at offset 9 and 7 at offset 11,
    // after nine single bytes.
    o.FactDocTuples = 3;
    o.TableDocTuples = 7;
    o.ColumnNameAlgo = 1;
    auto bytes = Stored(o);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 1, 1, 0, 1, 0, 0, 0, 1, 3, 0, 7, 0}));
    TReadOnlyMemoryStream in(bytes.data(), bytes.size());
    TProjectOptions back;
    back.Load(in);
    EXPECT_EQ(back, o);
    TReadOnlyMemoryStream shortRead(bytes.data(), 12);
    EXPECT_THROW(back.Load(shortRead), EStreamError);
}
