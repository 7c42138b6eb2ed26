/*
 * Checks the uniqueness bars drawn above a row of role boxes: placement, painting, comparison with
 * the grammar and stored form. The fixture builds a row for fact type F at 100, 200 and stands the
 * bars directly on it, so the expected coordinates follow from that point and the segment size.
 * Tests then change the style or the grammar and look at the same Bars object, or rebuild it from
 * the changed grammar. The sample test at the end works without the fixture and without a grammar.
 */
#include <gtest/gtest.h>

#include "diagram/elements/unicity.h"
#include "elementfixture.h"

namespace {

// Z 37: segments 37 x 5 (B = 37 div 7), arrow tips 3 wide (A = 37 div 12).
struct UnicityTest : ::testing::Test {
    ElementEnv E;
    TDDrawingContext &D = E.Ctx;
    // Built from D, which is bound to E, so these three members must keep this order of
    // declaration.
    FactOwner Fact{D, 4};
    // Row and Bars are adopted by Fact; the pointers here only observe.
    TDRoles *Row = nullptr;
    TDUnicities *Bars = nullptr;

    void SetUp() override
    {
        Row = Fact.Adopt(TDRoles::Create("F", &Fact, D));
        Row->MoveTo(100, 200);
        Rebuild();
    }
    // Replaces the bars with new ones read from the current grammar. The row is left as it is, so
    // roles added by a test get no box.
    void Rebuild()
    {
        if (Bars)
            Fact.FreeChild(Bars);
        Bars = Fact.Adopt(TDUnicities::Create("F", Row, &Fact, D));
        // The bottom edge of the bars touches the top of the row: with a height of 15 they start
        // at 200 - 15 = 185.
        Bars->MoveTo(Row->Left, Row->Top - Bars->Height);
    }
    TDUnicity *Seg(int uc, int minor) { return Bars->FindSegment(int16_t(uc), Role(1, minor)); }
    // Runs an edit of several steps with the checks suspended and resumes them once it is
    // complete.
    void Grammar(const std::function<void(TMG &)> &f)
    {
        E.G->SuspendChecks();
        f(*E.G);
        E.G->ResumeChecks(true);
    }
};

TEST_F(UnicityTest, OneLevelPerConstraintOverTheBoxesItCovers)
{
    EXPECT_EQ(Bars->SegmentCount(), 3);
    EXPECT_EQ(Bars->NextLevel, 3);
    EXPECT_EQ(Bars->Width, Row->Width);
    // Two levels in use and one spare give 3 x 5 = 15.
    EXPECT_EQ(Bars->Height, 15); // one spare level
    ASSERT_NE(Seg(1, 0), nullptr);
    ASSERT_NE(Seg(1, 2), nullptr);
    // Constraint 1 covers boxes 1.0 and 1.2 but not the one between them, so that box has no
    // segment on level 1.
    EXPECT_EQ(Seg(1, 1), nullptr);
    EXPECT_EQ(Seg(1, 0)->Level, 1);
    EXPECT_EQ(Seg(2, 1)->Level, 2);
    EXPECT_EQ(Bars->FindLevel(2), Seg(2, 1));
    EXPECT_EQ(Bars->FindUC(1), Seg(1, 0));

    struct Case {
        int UC, Minor, Left, Top;
        // Neighbouring boxes share a border pixel, so they stand 36 apart: 100, 136, 172. Level 1
        // is the lowest, at 200 - 5 = 195, and level 2 lies above it at 190. Only the outermost
        // segments of a constraint have an end; constraint 2 covers a single box and has both.
        bool LeftEnd, RightEnd;
    } cases[] = {{1, 0, 100, 195, true, false}, {1, 2, 172, 195, false, true}, {2, 1, 136, 190, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.UC) + "/" + std::to_string(c.Minor));
        TDUnicity *s = Seg(c.UC, c.Minor);
        EXPECT_EQ(s->Left, c.Left);
        EXPECT_EQ(s->Top, c.Top);
        EXPECT_EQ(s->Width, 37);
        EXPECT_EQ(s->Height, 5);
        EXPECT_EQ(s->LeftEnd, c.LeftEnd);
        EXPECT_EQ(s->RightEnd, c.RightEnd);
    }
    // The constraint's lines are shared by its segments; "p" stands over the right end.
    EXPECT_EQ(Seg(1, 0)->NumberLine, Seg(1, 2)->NumberLine);
    EXPECT_EQ(Seg(1, 0)->NumberLine->Left, 107);
    EXPECT_EQ(Seg(1, 0)->NumberLine->Top, 190);
    TDTextLinePrimaryMark *p = Seg(1, 2)->PrimaryLine;
    EXPECT_TRUE(p->Visible);
    EXPECT_EQ(p->Left, 195);
    EXPECT_EQ(p->Top, 189);
    EXPECT_FALSE(Seg(2, 1)->PrimaryLine->Visible);
}

TEST_F(UnicityTest, NumbersStandLeftOfTheRowWhenNotOnTop)
{
    E.Style.UCNumbersOnTop = 0;
    // A move to the same place is enough to make the numbers take their new positions.
    Bars->MoveTo(Bars->Left, Bars->Top);
    for (auto [uc, minor] : {std::pair{1, 0}, std::pair{2, 1}}) {
        TDTextLine *n = Seg(uc, minor)->NumberLine;
        // The right edge of each number stands 3 left of the row, at 97, whatever the width of its
        // text.
        EXPECT_EQ(n->Left + n->Width, Row->Left - 3);
        EXPECT_EQ(n->ElementCenterY(), Seg(uc, minor)->ElementCenterY());
    }
}

TEST_F(UnicityTest, BarsSwitchedOffTakeNoHeightAndPaintNothing)
{
    E.Style.DisplayUCBars = 0;
    Bars->UpdateAllContents();
    EXPECT_EQ(Bars->Height, 0);
    RecordingCanvas c;
    Bars->DrawAll(c);
    EXPECT_TRUE(c.Calls.empty()); // neither bars nor their numbers and marks
    E.Style.DisplayUCBars = 1;
    Bars->UpdateAllContents();
    EXPECT_EQ(Bars->Height, 15);
}

TEST_F(UnicityTest, SegmentsPaintABarWithArrowTipsAtTheOuterEnds)
{
    RecordingCanvas c;
    Seg(1, 0)->Draw(c);
    // The bar runs at half height, 195 + 5 / 2 = 197. Without a right end it goes to 137, the full
    // width of 37. The tip is 3 wide and as high as the segment.
    EXPECT_EQ(c.Calls, (std::vector<std::string>{"line 100 197 137 197", "polygon 100 197 103 195 103 200"}));
    EXPECT_FALSE(c.BrushClear);
    EXPECT_EQ(c.BrushColour, clBlack);
    c.Calls.clear();
    Seg(1, 2)->Draw(c);
    // At a right end the line stops on the last pixel, 172 + 37 - 1 = 208, where the point of the
    // tip lies.
    EXPECT_EQ(c.Calls, (std::vector<std::string>{"line 172 197 208 197", "polygon 208 197 205 195 205 200"}));
    c.Calls.clear();
    E.Style.DisplayUCArrowTips = 0;
    Seg(2, 1)->Draw(c);
    // This segment has both ends, yet with the tips switched off only the line remains.
    EXPECT_EQ(c.Calls, (std::vector<std::string>{"line 136 192 172 192"}));
}

TEST_F(UnicityTest, SynchronizeReportsEveryChangeOfTheConstraints)
{
    // Bars just built from the grammar match it, so a later true result comes from the change
    // under test.
    EXPECT_FALSE(Bars->Synchronize("F"));
    struct Case {
        const char *What;
        std::function<void(TMG &)> Change;
        // The expected result of Synchronize: true when the bars no longer match the grammar.
        bool Rebuild;
    } cases[] = {
        {"primary moved",
         [](TMG &g) {
             TIntUC *uc = g.UCs->FindByNumber(1);
             uc->BeginEdit();
             uc->Primary = 0;
             uc->Post();
         },
         true},
        {"role added to a constraint", [](TMG &g) { igfixture::AddUCPart(g, 2, Role(1, 3)); }, true},
        {"new constraint", [](TMG &g) { igfixture::AddUC(g, 5, 0), igfixture::AddUCPart(g, 5, Role(1, 3)); }, true},
        {"role left a constraint", [](TMG &g) { g.UCParts->Delete(g.UCParts->Find(1, Role(1, 2))); }, true},
        {"constraint gone", [](TMG &g) { g.UCs->Delete(g.UCs->FindByNumber(2)); }, true},
        // A constraint role without a box is not shown, so it is not missed either.
        {"role without player",
         [](TMG &g) {
             igfixture::AddRole(g, Role(1, 5), "F", "Nobody");
             igfixture::AddUC(g, 6, 0);
             igfixture::AddUCPart(g, 6, Role(1, 5));
         },
         false},
        {"constraint over another fact type",
         [](TMG &g) {
             igfixture::AddOFType(g, "G", 1);
             igfixture::AddRole(g, Role(2), "G", "A");
             igfixture::AddUC(g, 7, 0);
             igfixture::AddUCPart(g, 7, Role(2));
             igfixture::AddUCPart(g, 7, Role(1, 3));
         },
         false},
    };
    // The changes add up, as the grammar is not reset between cases, so their order matters.
    // Rebuilding after each one gives the next case matching bars to start from.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        Grammar(c.Change);
        EXPECT_EQ(Bars->Synchronize("F"), c.Rebuild);
        Rebuild();
        EXPECT_FALSE(Bars->Synchronize("F"));
    }
    EXPECT_EQ(Bars->FindUC(6), nullptr);
    EXPECT_EQ(Bars->FindUC(7), nullptr);
}

TEST_F(UnicityTest, RecordHoldsTheSegmentsInComponentOrder)
{
    const std::vector<uint8_t> golden = {
        0x64, 0x00, 0xB9, 0x00, 0x91, 0x00, 0x0F, 0x00, // bounds 100, 185, 145, 15
        0x03, 0x00,                                     // Count
        0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,       // UC 1, role 1.0, primary
        0x02, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00,       // UC 2, role 1.1
        0x01, 0x00, 0x02, 0x00, 0x01, 0x00, 0x01,       // UC 1, role 1.2, primary
    };
    TMemoryStream out;
    Bars->Store(out);
    EXPECT_EQ(Bytes(out), golden);

    auto in = StreamOf(golden);
    auto back = TDUnicities::LoadWithRoles(in, Row, &Fact, D);
    EXPECT_EQ(back->SegmentCount(), 3);
    // Levels are not part of the record; reading assigns them again and arrives at the same next
    // free level.
    EXPECT_EQ(back->NextLevel, 3);
    EXPECT_EQ(back->Left, 100);
    EXPECT_EQ(back->Height, 15);
    EXPECT_TRUE(back->FindSegment(1, Role(1, 2))->Primary);
    TMemoryStream again;
    back->Store(again);
    EXPECT_EQ(Bytes(again), golden);
}

TEST_F(UnicityTest, ReadingAssignsLevelsInStoredOrderAndDropsSegmentsWithoutBox)
{
    const std::vector<uint8_t> rec = {
        0x64, 0x00, 0xB9, 0x00, 0x91, 0x00, 0x0F, 0x00, 0x03, 0x00,
        0x02, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, // UC 2 first
        0x01, 0x00, 0x00, 0x00, 0x07, 0x00, 0x01, // role 7.0 has no box
        0x01, 0x00, 0x02, 0x00, 0x01, 0x00, 0x01,
    };
    auto in = StreamOf(rec);
    auto back = TDUnicities::LoadWithRoles(in, Row, &Fact, D);
    EXPECT_EQ(back->SegmentCount(), 2);
    // Constraint 2 comes first in the record and so gets level 1, the reverse of the levels in the
    // fixture.
    EXPECT_EQ(back->FindSegment(2, Role(1, 1))->Level, 1);
    EXPECT_EQ(back->FindSegment(1, Role(1, 2))->Level, 2);

    // Every proper prefix of the record, the empty one included, must be refused. The length is
    // printed when a case fails.
    for (size_t n = 0; n < rec.size(); ++n) {
        std::vector<uint8_t> cut(rec.begin(), rec.begin() + long(n));
        auto s = StreamOf(cut);
        EXPECT_THROW(TDUnicities::LoadWithRoles(s, Row, &Fact, D), EDrawingCorrupt) << n;
    }
    std::vector<uint8_t> negative = rec;
    // Bytes 8 and 9 follow the four bounds and hold the count; all bits set make it -1.
    negative[8] = negative[9] = 0xFF;
    auto s = StreamOf(negative);
    EXPECT_THROW(TDUnicities::LoadWithRoles(s, Row, &Fact, D), EDrawingCorrupt);
}

TEST(UnicitySampleTest, SamplesCoverTheSampleRows)
{
    ElementEnv E;
    // Samples have to work without a grammar.
    E.Ctx.IG = nullptr;
    FactOwner nominalized(E.Ctx, 1), plain(E.Ctx, 2);
    auto *nr = nominalized.Adopt(TDRoles::CreateSample(&nominalized, E.Ctx));
    auto *pr = plain.Adopt(TDRoles::CreateSample(&plain, E.Ctx));
    auto n = TDUnicities::CreateSample(nr, &nominalized, E.Ctx);
    auto p = TDUnicities::CreateSample(pr, &plain, E.Ctx);
    EXPECT_EQ(n->SegmentCount(), 3);
    EXPECT_EQ(n->FindLevel(1)->UCNumber, 1);
    // All three segments belong to one constraint and share level 1, so 2 is the next free level.
    EXPECT_EQ(n->NextLevel, 2);
    ASSERT_EQ(p->SegmentCount(), 1);
    // The level follows the order of the constraints, not their numbers: constraint 2 stands alone
    // here and gets level 1.
    EXPECT_EQ(p->FindSegment(2, Role(4))->Level, 1);
    EXPECT_TRUE(p->FindSegment(2, Role(4))->Primary);
}

} // namespace
