/*
 * Checks the elements drawn for constraints that join several roles: which of them the grammar
 * gives rise to, where their circles and lines go, when they are hidden, and how they are stored.
 * The fixture adds fact types and players to a LineEnv and then calls Rebuild, so role boxes and
 * role lines are there to attach to. Tests then change a box, a player, the style or the grammar
 * and read the effect from the element's fields or from the calls a recording canvas collected.
 * The record tests build the bytes by hand.
 */
#include <gtest/gtest.h>

#include "diagram/elements/fact.h"
#include "linefixture.h"

namespace {

// Records painting with the brush of every filled shape.
struct BrushCanvas : TDCanvas {
    std::vector<std::string> Calls;
    void Line(int a, int b, int c, int d) override { Put("line", {a, b, c, d}); }
    void Rectangle(int a, int b, int c, int d) override { Put("rect", {a, b, c, d}); }
    // The brush is read at the moment of the call, because later painting may change it. A clear
    // brush is written as a word and a filled one as its colour number, which tells the outline of
    // a circle from a dot inside it.
    void Ellipse(int a, int b, int c, int d) override
    {
        Put(BrushClear ? "ellipse clear" : "ellipse " + std::to_string(BrushColour), {a, b, c, d});
    }
    // The points are not recorded, so an expected list can show that a polygon was painted but not
    // where.
    void Polygon(const TDPoint *, int) override { Calls.push_back("polygon"); }
    void TextOut(int x, int y, const std::string &t) override { Put("text " + t, {x, y}); }
    void Put(const std::string &what, const std::vector<int> &v)
    {
        std::string s = what;
        for (int x : v)
            s += " " + std::to_string(x);
        Calls.push_back(s);
    }
};

// F's row at (100, 200): 1.1 at x 136; G's row at (400, 300): 2.1 at x 436. Circles 12 x 12.
struct InterTest : ::testing::Test {
    LineEnv E;
    TDInterConstraints &I = E.Inter;
    FactElement *F = nullptr, *GF = nullptr;

    void SetUp() override
    {
        F = E.AddFact("F", 100, 200);
        GF = E.AddFact("G", 400, 300);
        E.AddPlayer<LabelElement>("A", 600, 500);
        E.AddPlayer<LabelElement>("B", 150, 450);
        E.AddPlayer<LabelElement>("C", 250, 450);
        E.AddPlayer<NomFactElement>("N", 450, 100);
        I.Rebuild();
    }
    // Needs class and number together, since UC 3 and TC 3 share a number. The pointer is borrowed
    // from the list and is null when nothing matches; fetch it again after a refresh, which may
    // drop the element.
    TDInterConstraint *Find(int16_t classId, int16_t number)
    {
        for (auto &e : I.Items)
            if (e->ClassId() == classId && e->Number == number)
                return e.get();
        return nullptr;
    }
    TDInterConstraint *UC3() { return Find(idInterUnicity, 3); }
};

TEST_F(InterTest, ConstraintsOverSeveralFactTypesOrRolesGetAnElement)
{
    // UC 1 and UC 2 lie within F, TC 1 is a single role: none of them is drawn here. UC 3 and TC 3
    // share a number and are both drawn.
    ASSERT_EQ(I.Items.size(), 3u);
    // The order of the list is part of the expectation: uniqueness before mandatory, and within a
    // class 2 before 3.
    EXPECT_EQ(I.Items[0]->ClassId(), idInterUnicity);
    EXPECT_EQ(I.Items[0]->Number, 3);
    EXPECT_EQ(I.Items[1]->ClassId(), idInterMandatory);
    EXPECT_EQ(I.Items[1]->Number, 2);
    EXPECT_EQ(I.Items[2]->ClassId(), idInterMandatory);
    EXPECT_EQ(I.Items[2]->Number, 3);
    for (auto &e : I.Items) {
        SCOPED_TRACE(e->Number);
        ASSERT_EQ(e->Roles.size(), 2u);
        EXPECT_NE(e->Roles[0].Line, nullptr);
        EXPECT_NE(e->Roles[1].Line, nullptr);
        EXPECT_TRUE(e->Visible);
        EXPECT_EQ(e->Complete, 1);
    }
    EXPECT_EQ(UC3()->Roles[0].RoleId, E.RoleId(1, 1));
    EXPECT_EQ(UC3()->Roles[1].RoleId, E.RoleId(2, 1));
    EXPECT_EQ(UC3()->Roles[1].Line->RoleBox, E.Box(GF, 2, 1));
    // HasNumber answers for the elements in this list, not for the grammar: number 1 belongs to UC
    // 1 and TC 1, and neither has an element here.
    EXPECT_TRUE(I.HasNumber(3));
    EXPECT_FALSE(I.HasNumber(1));
}

TEST_F(InterTest, CircleCentredAmongItsAnchorsAndPaintedThere)
{
    // Halfway between those anchors is 145 + 300 / 2 = 295 and 200 + 100 / 2 = 250. Taking off
    // half of the 12 pixel circle gives Left 289 and Top 244.
    TDInterConstraint *c = UC3();
    // Anchors of the first layout (circle still at 0, 0): (145, 200) and (445, 300).
    EXPECT_EQ(c->Left, 289);
    EXPECT_EQ(c->Top, 244);
    EXPECT_EQ(c->Width, 12);
    EXPECT_EQ(c->Height, 12);
    EXPECT_EQ(c->NumberLine->Left, 301);
    EXPECT_EQ(c->NumberLine->Top, 244);
    // The anchors are chosen again once the circle has its place, but the circle is not centred a
    // second time: from 164, 217 and 445, 300 it would land at 298, 252. Box 1.1 is 37 wide, so a
    // quarter is 9 and the anchor near its right end is 173 - 9 = 164; its bottom is 200 + 18 - 1
    // = 217.
    TDConstraintRelation *to11 = c->Roles[0].Line, *to21 = c->Roles[1].Line;
    // The circle lies below box 1.1 and to its right; above box 2.1 and to its left.
    EXPECT_EQ(to11->RoleAnchor.X, 164);
    EXPECT_EQ(to11->RoleAnchor.Y, 217);
    EXPECT_EQ(to11->CircleEnd.X, 289);
    EXPECT_EQ(to11->CircleEnd.Y, 248);
    EXPECT_EQ(to21->RoleAnchor.X, 445);
    EXPECT_EQ(to21->RoleAnchor.Y, 300);
    EXPECT_EQ(to21->CircleEnd.X, 301);
    EXPECT_EQ(to21->CircleEnd.Y, 251);

    BrushCanvas canvas;
    c->DrawAll(canvas);
    // In both lines the end with the larger x is painted one pixel further left than the stored
    // point: 289 becomes 288 and 445 becomes 444.
    EXPECT_EQ(canvas.Calls, (std::vector<std::string>{
                                "ellipse clear 289 244 301 256", "text u 292 243", // "u" 5 x 14, centred
                                "text 3 301 244",                                  // the number beside it
                                "line 288 248 164 217",                            // circle up-left to 1.1
                                "line 444 300 301 251",                            // circle down-right to 2.1
                            }));
    // Marked: a solid aqua circle.
    c->SetMarked(true);
    BrushCanvas marked;
    c->Draw(marked);
    EXPECT_EQ(marked.Calls[0], "ellipse " + std::to_string(clAqua) + " 289 244 301 256");
}

TEST_F(InterTest, AnchorSideFollowsWhereTheUserPutTheCircle)
{
    TDInterConstraint *c = UC3();
    // The press alone switches automatic placing off, before the circle has moved at all.
    c->CircleMouseDown(TDMouseButton::Left, ssLeft, 6, 6);
    EXPECT_EQ(c->AutoPosition, 0);
    // Box 1.1 spans 136..173 x 200..218.
    struct Case {
        const char *Name;
        int X, Y, AnchorX, AnchorY;
    } cases[] = {
        {"above, to the right", 150, 100, 164, 200},
        {"below, to the left", 100, 300, 145, 217},
        {"left", 50, 200, 136, 204},
        {"right", 300, 205, 172, 204},
        {"overlapping", 140, 205, 154, 200},
    };
    // In the first row the circle ends at y 112, above the box, so the anchor is on the top edge,
    // a quarter in from the right end. In the row "left" it is level with the box, so the anchor
    // is on the left edge, a quarter of the height down: 200 + 18 / 4 = 204. When the two overlap,
    // the middle of the top edge is taken: 136 + 37 / 2 = 154.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        c->MoveTo(k.X, k.Y);
        EXPECT_EQ(c->Left, k.X); // kept where it was put
        EXPECT_EQ(c->Top, k.Y);
        EXPECT_EQ(c->Roles[0].Line->RoleAnchor.X, k.AnchorX);
        EXPECT_EQ(c->Roles[0].Line->RoleAnchor.Y, k.AnchorY);
    }
    // Moving a role keeps the user's place; losing a role box hands the circle back.
    GF->Row->MoveTo(420, 300);
    // The last row of the table left the circle at 140, so the moved role has not pulled it along.
    EXPECT_EQ(c->Left, 140);
    // The role entry outlives its box: only its Line becomes null, which lets a returning box be
    // attached again. Until then the element is incomplete and has width 0, and even the line to
    // the remaining box is hidden.
    E.Free(GF);
    GF = nullptr;
    EXPECT_EQ(c->AutoPosition, 1);
    EXPECT_EQ(c->Roles[1].Line, nullptr);
    EXPECT_EQ(c->Complete, 0);
    EXPECT_FALSE(c->Visible);
    EXPECT_EQ(c->Width, 0);
    EXPECT_FALSE(c->Roles[0].Line->Visible);
    BrushCanvas canvas;
    c->DrawAll(canvas);
    EXPECT_TRUE(canvas.Calls.empty());

    // The fact type comes back: its box is attached and the circle shown among its roles again.
    GF = E.AddFact("G", 400, 300);
    ASSERT_NE(c->Roles[1].Line, nullptr);
    I.RepositionAll();
    EXPECT_TRUE(c->Visible);
    EXPECT_EQ(c->Complete, 1);
    EXPECT_EQ(c->Width, 12);
    // Box 1.1 starts at 136 and box 2.1 ends at 436 + 37 = 473, so the circle must lie between the
    // outer edges of the two.
    EXPECT_GT(c->Left, 136);
    EXPECT_LT(c->Left, 473);
}

TEST_F(InterTest, TotalityCircleSitsAmongTheLastSegmentsOfItsRoles)
{
    TDInterConstraint *c = Find(idInterMandatory, 2);
    ASSERT_NE(c, nullptr);
    // The lines of this circle end on the middle of the last part of each role's line, not on the
    // role box as those of UC 3 do.
    const TDPoint p = E.Relations.LineOfRole(E.Box(F, 1, 1))->LastPartCenter();
    const TDPoint q = E.Relations.LineOfRole(E.Box(GF, 2, 1))->LastPartCenter();
    EXPECT_EQ(c->Roles[0].Line->RoleAnchor.X, p.X);
    EXPECT_EQ(c->Roles[0].Line->RoleAnchor.Y, p.Y);
    // The smaller coordinate plus half the distance rounds an odd distance down: 10 and 15 give
    // 12.
    EXPECT_EQ(c->ElementCenterX(), std::min(p.X, q.X) + std::abs(p.X - q.X) / 2);
    EXPECT_EQ(c->ElementCenterY(), std::min(p.Y, q.Y) + std::abs(p.Y - q.Y) / 2);
    // Moving a player moves its line and the circle with it.
    E.Place(E.Relations.LineOfRole(E.Box(F, 1, 1))->Player, 150, 650);
    const TDPoint p2 = E.Relations.LineOfRole(E.Box(F, 1, 1))->LastPartCenter();
    // Without this check the next one could pass although the line had not moved.
    EXPECT_NE(p2.Y, p.Y);
    EXPECT_EQ(c->ElementCenterY(), std::min(p2.Y, q.Y) + std::abs(p2.Y - q.Y) / 2);

    BrushCanvas canvas;
    c->Draw(canvas);
    // The place depends on how the role lines run, so the expected strings are built from Left and
    // Top. The dot is inset by 3 on each side, which leaves 6 of the 12 pixels.
    const int l = c->Left, t = c->Top;
    EXPECT_EQ(canvas.Calls, (std::vector<std::string>{
                                "ellipse clear " + std::to_string(l) + " " + std::to_string(t) + " " +
                                    std::to_string(l + 12) + " " + std::to_string(t + 12),
                                "ellipse 0 " + std::to_string(l + 3) + " " + std::to_string(t + 3) + " " +
                                    std::to_string(l + 9) + " " + std::to_string(t + 9), // filled, line colour
                            }));
}

TEST_F(InterTest, HidingInTheStyleHidesEverythingAndResetsThePlace)
{
    TDInterConstraint *c = UC3();
    c->CircleMouseDown(TDMouseButton::Left, ssLeft, 6, 6);
    // Gives the element a place of the user's first, so AutoPosition has to change for the check
    // below to hold.
    c->MoveTo(150, 100);
    E.Style.DisplayInterConstraints = 0;
    c->UpdateContents();
    EXPECT_FALSE(c->Visible);
    EXPECT_FALSE(c->NumberLine->Visible);
    EXPECT_FALSE(c->Roles[0].Line->Visible);
    EXPECT_EQ(c->AutoPosition, 1);
    E.Style.DisplayInterConstraints = 1;
    c->UpdateContents();
    EXPECT_TRUE(c->Visible);
    EXPECT_TRUE(c->Roles[0].Line->Visible);
}

TEST_F(InterTest, RefreshDropsWhatTheGrammarNoLongerHas)
{
    // UC 3 now within G only; TC 3 loses role 1.3 (and with it its second role).
    E.Grammar([](TMG &g) {
        g.UCParts->Delete(g.UCParts->Find(3, Role(1, 1)));
        g.MRCParts->Delete(g.MRCParts->Find(3, Role(1, 3)));
    });
    I.Add(TDInterMarked::Make(idInterExclusive, I)); // from a file: never obsolete
    I.RefreshFromIG();
    // Three elements from the fixture, less UC 3 and TC 3, plus the added one make two. TC 2 moves
    // to the front.
    ASSERT_EQ(I.Items.size(), 2u);
    EXPECT_EQ(I.Items[0]->ClassId(), idInterMandatory);
    EXPECT_EQ(I.Items[0]->Number, 2);
    EXPECT_EQ(I.Items[1]->ClassId(), idInterExclusive);

    // A new inter UC appears; an unchanged one is not added twice.
    E.Grammar([](TMG &g) {
        igfixture::AddUC(g, 8, 0);
        igfixture::AddUCPart(g, 8, Role(1, 2));
        igfixture::AddUCPart(g, 8, Role(2, 0));
    });
    I.RefreshFromIG();
    I.RefreshFromIG();
    ASSERT_EQ(I.Items.size(), 3u);
    // UC 8 joins a role of F with a role of G and is appended behind the elements that were kept.
    EXPECT_EQ(I.Items[2]->Number, 8);
    // TC 2 loses its constraint rows: an attached role without its row makes it obsolete.
    E.Grammar([](TMG &g) { g.MRCParts->Delete(g.MRCParts->Find(2, Role(2, 1))); });
    I.RefreshFromIG();
    EXPECT_EQ(Find(idInterMandatory, 2), nullptr);
}

TEST_F(InterTest, ASecondCopyOfAFactTypeDoesNotTakeTheFirstCopysLine)
{
    TDInterConstraint *c = UC3();
    TDConstraintRelation *line = c->Roles[0].Line;
    FactElement *copy = E.AddFact("F", 100, 600);
    EXPECT_EQ(c->Roles[0].Line, line); // nothing free to attach to
    // Both copies have the same role ids, so the line must be tied to one particular box;
    // otherwise freeing the copy would cut off the first one.
    E.Free(copy);
    EXPECT_EQ(c->Roles[0].Line, line);
    EXPECT_EQ(line->RoleBox, E.Box(F, 1, 1));
}

TEST(InterWithFactElements, RolesOfRealFactTypeElementsAreFoundAndLined)
{
    LineEnv e;
    e.AddPlayer<LabelElement>("A", 600, 500);
    e.AddPlayer<LabelElement>("B", 150, 450);
    e.AddPlayer<NomFactElement>("N", 450, 100);
    auto f = TDFact::CreateFact("F", nullptr, e.Ctx, 150, 250);
    auto g = TDFact::CreateFact("G", nullptr, e.Ctx, 450, 350);
    e.Inter.Rebuild();
    // The element belongs to the list, not to f or g, so this pointer still holds after the fact
    // types are reset below.
    TDInterConstraint *u = e.Inter.Items.at(0).get();
    ASSERT_EQ(u->ClassId(), idInterUnicity);
    ASSERT_EQ(u->Roles.size(), 2u);
    ASSERT_NE(u->Roles[0].Line, nullptr);
    EXPECT_EQ(u->Roles[0].Line->RoleBox, f->FindRole(Role(1, 1)));
    EXPECT_EQ(u->Roles[1].Line->RoleBox, g->FindRole(Role(2, 1)));
    EXPECT_TRUE(u->Visible);
    EXPECT_NE(e.Relations.LineOfRole(g->FindRole(Role(2, 0))), nullptr);
    g.reset();
    EXPECT_FALSE(u->Visible);
    EXPECT_EQ(e.Relations.LineOfRole(f->FindRole(Role(1, 1)))->Player->Name, "B");
    f.reset();
    EXPECT_TRUE(e.Relations.PendingRoles.empty());
}

// ---- records

std::vector<uint8_t> InterBlock(int32_t role11, int32_t role21)
{
    // The tests below index into these bytes, so the offsets matter: after the count the first
    // element starts at byte 2, its role count is at 17 and 18, its two role ids fill 19 to 26,
    // and the second element starts at 27.
    std::vector<uint8_t> v;
    Le16(v, 2);
    Le16(v, 104); // uniqueness, placed by the user
    for (int x : {500, 500, 12, 12})
        Le16(v, x);
    Le16(v, 3);      // Number
    v.push_back(0);  // AutoPosition
    v.push_back(1);  // Complete
    v.push_back(1);  // Visible
    Le16(v, 2);
    Le32(v, role11);
    Le32(v, role21);
    Le16(v, 106); // exclusion, no roles
    for (int x : {50, 60, 12, 12})
        Le16(v, x);
    Le16(v, 9);
    v.push_back(0);
    v.push_back(1);
    v.push_back(1);
    Le16(v, 0);
    return v;
}

TEST(InterRecords, ElementsRoundTripAndGetTheirLinesAsTheBoxesArrive)
{
    LineEnv e;
    const std::vector<uint8_t> golden = InterBlock(e.RoleId(1, 1), e.RoleId(2, 1));
    TReadOnlyMemoryStream in = StreamOf(golden);
    // No fact type exists yet, so a loaded role has its id but no line. Complete and Visible are
    // still 1, as they were stored.
    e.Inter.Load(in);
    EXPECT_EQ(in.Position(), int64_t(golden.size()));
    ASSERT_EQ(e.Inter.Items.size(), 2u);
    TDInterConstraint *u = e.Inter.Items[0].get(), *x = e.Inter.Items[1].get();
    EXPECT_EQ(u->ClassId(), idInterUnicity);
    EXPECT_EQ(u->Number, 3);
    EXPECT_EQ(u->AutoPosition, 0);
    EXPECT_EQ(u->Complete, 1);
    EXPECT_TRUE(u->Visible);
    ASSERT_EQ(u->Roles.size(), 2u);
    EXPECT_EQ(u->Roles[0].Line, nullptr);
    EXPECT_EQ(x->ClassId(), idInterExclusive);
    EXPECT_EQ(x->Left, 50);
    EXPECT_TRUE(x->Roles.empty());

    // The role boxes of the file register and are attached; the user's place stays.
    FactElement *f = e.AddFact("F", 100, 200);
    FactElement *g = e.AddFact("G", 400, 300);
    EXPECT_EQ(u->Roles[0].Line->RoleBox, e.Box(f, 1, 1));
    EXPECT_EQ(u->Roles[1].Line->RoleBox, e.Box(g, 2, 1));
    e.Inter.RepositionAll();
    EXPECT_EQ(u->Left, 500);
    EXPECT_EQ(u->Top, 500);
    TMemoryStream out;
    // The bytes come out as they went in although lines were attached meanwhile: the record holds
    // role ids, not lines.
    e.Inter.Store(out);
    EXPECT_EQ(Bytes(out), golden);

    // The file-only marks, centred as their table says.
    struct Case {
        int16_t Id;
        const char *Mark;
    } cases[] = {{idInterExclusive, "text X 54 59"}, {idInterEquality, "text = 54 59"}, {idInterNumber, "text =3 51 59"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Mark);
        std::vector<uint8_t> one;
        Le16(one, 1);
        // Skips the count and the whole first element, 27 bytes, and puts the exclusion record
        // behind a count of 1. Byte 2 is then the low byte of its class id; replacing it alone
        // works only for ids that fit in one byte.
        one.insert(one.end(), golden.begin() + 2 + 2 + 8 + 2 + 3 + 2 + 8, golden.end());
        one[2] = uint8_t(c.Id);
        TReadOnlyMemoryStream s = StreamOf(one);
        // Load replaces the list, so Items[0] is the element just read, and u and x must not be
        // used from here on.
        e.Inter.Load(s);
        BrushCanvas canvas;
        e.Inter.Items[0]->Draw(canvas);
        // The stored Number is 9, so the 3 in "=3" does not come from it. X and = start 4 pixels
        // inside the circle, where the u of UC 3 starts 3 inside.
        EXPECT_EQ(canvas.Calls, (std::vector<std::string>{"ellipse clear 50 60 62 72", c.Mark}));
    }
}

TEST(InterRecords, CutRecordsAndForeignClassIdsRaiseCorrupt)
{
    LineEnv e;
    const std::vector<uint8_t> golden = InterBlock(7, 8);
    // Tries every shorter length, the empty stream included, so each field is cut at some point.
    for (std::size_t n = 0; n < golden.size(); ++n) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> cut(golden.begin(), golden.begin() + std::ptrdiff_t(n));
        TReadOnlyMemoryStream in = StreamOf(cut);
        EXPECT_THROW(e.Inter.Load(in), EDrawingCorrupt);
    }
    for (int id : {101, 103, 109, 21003}) {
        SCOPED_TRACE(id);
        std::vector<uint8_t> bad = golden;
        // The id is stored low byte first. 21003 is 82 * 256 + 11, so both bytes have to be
        // replaced.
        bad[2] = uint8_t(id & 0xFF);
        bad[3] = uint8_t(id >> 8);
        TReadOnlyMemoryStream in = StreamOf(bad);
        EXPECT_THROW(e.Inter.Load(in), EDrawingCorrupt);
    }
    std::vector<uint8_t> negative = golden;
    negative[17] = negative[18] = 0xFF; // role count -1
    TReadOnlyMemoryStream in = StreamOf(negative);
    EXPECT_THROW(e.Inter.Load(in), EDrawingCorrupt);
}

} // namespace
