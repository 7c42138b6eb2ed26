/*
 * Checks a drawing style's defaults, its binary form, its font scaling and its file handling.
 * Stream tests compare the written block with a golden file, then cut or patch those bytes to see
 * which error each kind of damage raises. Scaling tests follow font sizes through changes of zoom,
 * where rounding must not build up. File tests work in a temporary directory and look at the file
 * name carried by the exceptions.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "diagram/core/drawingconfig.h"

namespace {

// A file that can't be opened gives an empty vector rather than an exception, so a missing golden
// file shows up as a byte mismatch.
std::vector<uint8_t> ReadFile(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const std::string GoldenStyle = std::string(ORV_TESTDATA_DIR) + "/default.sty";

// The directory and its contents are removed when the object leaves scope, including when a fatal
// assertion returns early from the test.
struct TempDir {
    std::string path;
    TempDir()
    {
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char t[] = "/tmp/orv_style_XXXXXX";
        path = mkdtemp(t);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// A newly constructed style has an empty name and no tuples, so SetDefaults is needed before it
// counts as the default style.
std::unique_ptr<TDrawingConfiguration> DefaultStyle()
{
    auto s = std::make_unique<TDrawingConfiguration>();
    s->SetDefaults();
    return s;
}

} // namespace

TEST(DrawingConfiguration, DefaultBlockMatchesGoldenBytesAndReadsBack)
{
    auto style = DefaultStyle();
    TMemoryStream out;
    style->SaveToStream(out);
    // Compares byte for byte, so a change in field order, width or default value fails here even
    // if reading back still works.
    EXPECT_EQ(out.Data(), ReadFile(GoldenStyle));

    TDrawingConfiguration back;
    TReadOnlyMemoryStream in(out.Data().data(), out.Data().size());
    back.LoadFromStream(in);
    EXPECT_TRUE(back.SameStyle(*style));
    EXPECT_EQ(back.Font(sfFactTypeNames).Name, "Times New Roman");
    EXPECT_EQ(back.Font(sfFactTypeNames).Size, 11);
    EXPECT_EQ(back.Font(sfLabelTypeNames).Size, 8);
    EXPECT_EQ(back.Font(sfRoleNumbers).Color, clWindowTextColour);
}

TEST(DrawingConfiguration, CreateLeavesOptionsEmptyUntilDefaults)
{
    TDrawingConfiguration s;
    EXPECT_EQ(s.Zoom, 37);
    EXPECT_EQ(s.FontZoom, 37);
    EXPECT_EQ(s.NrOfTuples, 0);
    EXPECT_EQ(s.DisplayOP, 0);
    EXPECT_TRUE(s.Name.empty());
    s.SetDefaults();
    EXPECT_EQ(s.Name, "Default Style");
    EXPECT_EQ(s.NrOfTuples, 10);
}

TEST(DrawingConfiguration, ZoomAndScaling)
{
    auto s = DefaultStyle();
    s->SetZoom(49);
    EXPECT_EQ(s->Zoom, 49);
    // These match the default sizes at zoom 37 times 49 / 37 with the fraction cut off: 6 gives
    // 7.95 and becomes 7, 11 gives 14.57 and becomes 14.
    const int16_t at49[] = {13, 5, 7, 7, 7, 7, 10, 14, 13};
    for (int i = 0; i < StyleFontCount; ++i)
        EXPECT_EQ(s->StandardSizes[i], at49[i]) << "kind " << i + 1;
    s->SetZoom(37); // equals FontZoom: nothing happens
    EXPECT_EQ(s->Zoom, 49);
    EXPECT_EQ(s->StandardSizes[0], 13);

    auto d = DefaultStyle();
    d->ScaleFonts(74);
    EXPECT_EQ(d->FontZoom, 74);
    EXPECT_EQ(d->Font(sfRoleNumbers).Size, 20);
    EXPECT_EQ(d->Font(sfColumnFixes).Size, 8);
}

TEST(DrawingConfiguration, ZoomingAwayAndBackKeepsTheSizes)
{
    auto s = DefaultStyle();
    s->ScaleFonts(13);
    EXPECT_EQ(s->Font(sfRoleNumbers).Size, 4); // 3.51
    // Scaling must not start from the rounded size. Going from 4 at zoom 13 would give 5.54, so 6
    // at 18, and then 12.33, so 12 at 37, instead of the original 10.
    s->ScaleFonts(18);
    s->ScaleFonts(37);
    const int16_t sizes[] = {10, 4, 6, 6, 6, 6, 8, 11, 10};
    for (int i = 0; i < StyleFontCount; ++i)
        EXPECT_EQ(s->Fonts[i].Size, sizes[i]) << "kind " << i + 1;

    // A size set while zoomed is scaled from that size on.
    s->ScaleFonts(74);
    // The size is given at zoom 74, so going back to 37 halves it to 15. The font left alone still
    // returns to its default of 4.
    s->Font(sfRoleNumbers).Size = 30;
    s->ScaleFonts(37);
    EXPECT_EQ(s->Font(sfRoleNumbers).Size, 15);
    EXPECT_EQ(s->Font(sfColumnFixes).Size, 4);
}

TEST(DrawingConfiguration, AssignRescalesToOwnZoomAndKeepsColourAndZoom)
{
    auto big = DefaultStyle();
    big->ScaleFonts(74);
    big->Name = "Big";
    big->LineColour = 0x123456;
    big->NrOfTuples = 3;
    // At half the zoom this would become 0.5, which tests the lower limit of 1.
    big->Font(sfColumnFixes).Size = 1;

    auto target = DefaultStyle();
    target->LineColour = 7;
    // Name and tuple count are taken over, while the target keeps its own line colour and font
    // zoom. A size of 20 at zoom 74 therefore arrives as 10 at 37.
    target->Assign(*big);
    EXPECT_EQ(target->Name, "Big");
    EXPECT_EQ(target->NrOfTuples, 3);
    EXPECT_EQ(target->LineColour, 7u);
    EXPECT_EQ(target->FontZoom, 37);
    EXPECT_EQ(target->Font(sfRoleNumbers).Size, 10);
    EXPECT_EQ(target->Font(sfColumnFixes).Size, 1); // 0.5 rounds, never below 1

    auto preview = std::make_unique<TDrawingConfiguration>();
    // Changes Zoom and the standard sizes but leaves FontZoom at 37, which the ratio below depends
    // on.
    preview->SetZoom(49);
    preview->AssignStyle(*big);
    // Standard size at 49 for role numbers is 13, scaled by FontZoom / Zoom = 37 / 49.
    EXPECT_EQ(preview->Font(sfRoleNumbers).Size, 10);
    EXPECT_EQ(preview->Font(sfRoleNumbers).Name, "Times New Roman");
}

TEST(DrawingConfiguration, ShortOrImpossibleBlocksAreCorrupt)
{
    auto golden = ReadFile(GoldenStyle);
    // Cut after the name (14 bytes) and within the options, colour and tuples: EDrawingConfigCorrupt.
    for (size_t cut : {14u, 20u, 36u, 38u, 41u}) {
        TDrawingConfiguration s;
        TReadOnlyMemoryStream in(golden.data(), cut);
        EXPECT_THROW(s.LoadFromStream(in), EDrawingConfigCorrupt) << cut;
    }
    // Cut inside the name or a font: the stream helpers' error.
    for (size_t cut : {0u, 5u, 50u, 197u}) {
        TDrawingConfiguration s;
        TReadOnlyMemoryStream in(golden.data(), cut);
        EXPECT_THROW(s.LoadFromStream(in), EStreamError) << cut;
    }
    struct Patch {
        size_t offset;
        uint8_t value;
    };
    // FactNamePosition 3, tuple count 257 and -1, a font name of 32 characters, pitch 3, style bit 4.
    std::vector<std::vector<Patch>> bad = {
        {{35, 3}}, {{40, 0x01}, {41, 0x01}}, {{40, 0xFF}, {41, 0xFF}}, {{48, 32}}, {{64, 3}}, {{65, 0x10}}};
    for (const auto &patches : bad) {
        // Each case starts from a fresh copy, so its patches are the only difference from a valid
        // block. The offsets hold only for the golden file, as the length of the name shifts what
        // follows.
        auto data = golden;
        for (auto p : patches)
            data[p.offset] = p.value;
        TDrawingConfiguration s;
        TReadOnlyMemoryStream in(data.data(), data.size());
        EXPECT_THROW(s.LoadFromStream(in), EDrawingConfigCorrupt) << patches[0].offset;
    }
}

TEST(DrawingConfiguration, StyleFiles)
{
    TempDir dir;
    std::string name = dir.path + "/my.sty";
    auto style = DefaultStyle();
    style->Name = "Mine";
    style->SaveToFile(name);
    TDrawingConfiguration back;
    back.LoadFromFile(name);
    EXPECT_TRUE(back.SameStyle(*style));

    std::string empty = dir.path + "/empty.sty";
    // The temporary stream creates the file and closes it at once, leaving it with zero length.
    std::ofstream(empty).close();
    // A try block is used because the message matters too: it must be exactly the file name. FAIL
    // returns from the test if nothing was thrown.
    try {
        back.LoadFromFile(empty);
        FAIL();
    } catch (const EDrawingConfigCorrupt &e) {
        EXPECT_EQ(std::string(e.what()), empty);
    }
    EXPECT_THROW(back.LoadFromFile(dir.path + "/missing.sty"), EDrawingConfigLoadError);
    try {
        // The parent directories don't exist, so the file can't be created.
        style->SaveToFile(dir.path + "/no/such/dir.sty");
        FAIL();
    } catch (const EDrawingConfigCreateError &e) {
        EXPECT_EQ(std::string(e.what()), dir.path + "/no/such/dir.sty");
    }
}
