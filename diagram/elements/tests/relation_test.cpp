#include <gtest/gtest.h>

#include "linefixture.h"

namespace {

// Zoom 37: boxes 37 x 18, the row of F at (100, 200): 1.0 at x 100, 1.1 at 136, 1.2 at 172, 1.3 at
// 208. Grid 18 x 9, totality dot 6 x 6.
struct RelationTest : ::testing::Test {
    LineEnv E;
    TDRelations &R = E.Relations;
    FactElement *F = nullptr;

    void SetUp() override { F = E.AddFact("F", 100, 200); }
    TDRelation *LineOf(int major, int minor) { return R.LineOfRole(E.Box(F, major, minor)); }
};

TEST_F(RelationTest, ABoxWaitsForItsPlayerAndLosesItsLineWithIt)
{
    EXPECT_TRUE(R.Lines.empty());
    EXPECT_EQ(R.PendingRoles.size(), 4u);
    TDRole *b10 = E.Box(F, 1, 0), *b13 = E.Box(F, 1, 3), *b11 = E.Box(F, 1, 1);

    LabelElement *a = E.AddPlayer<LabelElement>("A", 400, 400);
    ASSERT_EQ(R.Lines.size(), 2u);
    EXPECT_EQ(R.PendingRoles.size(), 2u);
    TDRelation *l = R.LineOfRole(b10);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(b10->Relation, l);
    EXPECT_EQ(l->Player, a);
    EXPECT_EQ(l->SubstRule, nullptr); // a label type player
    EXPECT_EQ(l->Parts.size(), 1u);
    EXPECT_EQ(l->FirstPart, l->LastPart);
    EXPECT_NE(b13->Relation, nullptr);
    EXPECT_EQ(b11->Relation, nullptr);

    // Suspended: nothing connects until the next registration after it is cleared.
    R.Suspended = true;
    E.AddPlayer<LabelElement>("B", 150, 400);
    EXPECT_EQ(b11->Relation, nullptr);
    R.Suspended = false;
    R.ConnectPending();
    EXPECT_NE(b11->Relation, nullptr);

    // The player goes: its boxes wait again; an element with the same id gets a fresh line.
    E.Free(a);
    EXPECT_EQ(b10->Relation, nullptr);
    EXPECT_EQ(b13->Relation, nullptr);
    EXPECT_EQ(R.IndexOfRole(b10->IGRoleId) >= 0, true);
    E.AddPlayer<LabelElement>("A", 400, 400);
    EXPECT_NE(b10->Relation, nullptr);

    // A detached box loses its line and gets none.
    R.RoleDetached(b10);
    EXPECT_EQ(b10->Relation, nullptr);
    EXPECT_EQ(R.IndexOfRole(b10->IGRoleId), -1);
    R.ConnectPending();
    EXPECT_EQ(b10->Relation, nullptr);

    // The fact type element goes: every line of its boxes goes with it.
    E.Free(F);
    F = nullptr;
    EXPECT_TRUE(R.Lines.empty());
    EXPECT_TRUE(R.PendingRoles.empty());
}

TEST_F(RelationTest, PlayerEndPointOnTheEllipseTowardsTheRole)
{
    LabelElement *a = E.AddPlayer<LabelElement>("A", 400, 400);
    TDRelation *l = LineOf(1, 0); // target: the centre of box 1.0
    struct Case {
        int RowX, Cx, Cy, X, Y;
    } cases[] = {
        {100, 318, 209, 288, 209}, // right of the box: hx = 30
        {100, 118, 109, 118, 129}, // straight above: dx 0, angle pi/2
        {100, 218, 309, 197, 295}, // 45 degrees: 21.2 and 14.1 rounded
        {100, 18, 9, 31, 27},      // left above: atan 2
        {-13, 10, 209, 10, 209},   // the point would lie left of the page: the centre instead
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.Cx) + "," + std::to_string(c.Cy));
        F->Row->MoveTo(c.RowX, 200);
        E.Place(a, c.Cx, c.Cy);
        TDPoint p = l->PlayerEndPoint();
        EXPECT_EQ(p.X, c.X);
        EXPECT_EQ(p.Y, c.Y);
    }
}

TEST_F(RelationTest, RoleEndPointPicksTheSideFacingThePlayer)
{
    LabelElement *a = E.AddPlayer<LabelElement>("A", 400, 400);
    TDRelation *first = LineOf(1, 0), *last = LineOf(1, 3);
    // Margin 9 (HalfUnit shr 1). Box 1.0 spans 100..137, box 1.3 208..245, both 200..218.
    struct Case {
        const char *Name;
        int Cx, Cy;
        TDRelation *Line;
        int X, Y;
    } cases[] = {
        {"left of the first box", 30, 400, first, 100, 209},
        {"left of a later box, below", 30, 400, last, 226, 218},
        {"left of a later box, above", 30, 100, last, 226, 200},
        {"right of the last box", 330, 100, last, 244, 209},
        {"right of an earlier box, below", 330, 400, first, 118, 218},
        {"overlapping, above", 140, 100, first, 118, 200},
        {"overlapping, below", 140, 400, first, 118, 218},
        {"within the margin", 61, 400, first, 118, 218}, // right edge 91 is not < 91
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        E.Place(a, c.Cx, c.Cy);
        TDPoint p = c.Line->RoleEndPoint();
        EXPECT_EQ(p.X, c.X);
        EXPECT_EQ(p.Y, c.Y);
    }
}

TEST_F(RelationTest, SegmentLayoutDirectionTotalityDotAndItsNumber)
{
    LabelElement *a = E.AddPlayer<LabelElement>("A", 400, 400);
    TDRelation *l = LineOf(1, 0);
    ASSERT_TRUE(l->Totality->Visible); // TC 1 has role 1.0 alone
    EXPECT_EQ(l->Totality->Number(), 1);
    EXPECT_FALSE(LineOf(1, 3)->Totality->Visible); // TC 3 has two roles
    EXPECT_EQ(LineOf(1, 3)->Totality->Number(), -1);
    // The number line "1" is 5 x 10; the dot 6 x 6.
    struct Case {
        int Cx, Cy;
        uint8_t Direction;
        int NumberX, NumberY; // relative to the player-side point
    } cases[] = {
        {400, 400, 0, -8, -13}, // player right and below
        {30, 400, 1, 3, -13},   // left, not above
        {400, 100, 2, -8, 6},   // above, not left
        {30, 100, 3, 3, 6},     // left and above
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Direction));
        E.Place(a, c.Cx, c.Cy);
        TDRelationPart *s = l->FirstPart;
        EXPECT_EQ(s->Direction, c.Direction);
        const TDPoint p = s->PlayerSidePoint, r = s->RoleSidePoint;
        EXPECT_EQ(s->Left, std::min(p.X, r.X));
        EXPECT_EQ(s->Top, std::min(p.Y, r.Y));
        EXPECT_EQ(s->Width, std::abs(p.X - r.X) + 1);
        EXPECT_EQ(s->Height, std::abs(p.Y - r.Y) + 1);
        EXPECT_EQ(l->Totality->Left, p.X - 3);
        EXPECT_EQ(l->Totality->Top, p.Y - 3);
        EXPECT_EQ(l->Totality->Width, 6);
        EXPECT_EQ(l->Totality->NumberLine->Left, p.X + c.NumberX);
        EXPECT_EQ(l->Totality->NumberLine->Top, p.Y + c.NumberY);
    }
    // Player right and below, role end at the right of... the first box's bottom middle.
    E.Place(a, 400, 400);
    EXPECT_EQ(l->FirstPart->RoleSidePoint.X, 118);
    EXPECT_EQ(l->FirstPart->RoleSidePoint.Y, 218);
    // The segment and the items it positions were brought to the front.
    EXPECT_FALSE(E.Host.Front.empty());
    EXPECT_EQ(E.Host.Front.back(), l->Totality->NumberLine);
}

TEST_F(RelationTest, TotalityFollowsTheGrammarOnUpdate)
{
    E.AddPlayer<LabelElement>("A", 400, 400);
    TDRelation *l = LineOf(1, 0);
    // A second role in TC 1: the constraint becomes an inter constraint, the dot goes.
    E.Grammar([](TMG &g) { igfixture::AddTCPart(g, 1, Role(1, 2)); });
    R.UpdateAll();
    EXPECT_EQ(l->Totality->Number(), -1);
    EXPECT_FALSE(l->Totality->Visible);
    EXPECT_EQ(l->TCNumberOfRole(Role(1, 1)), -1); // TC 2: two roles
    EXPECT_EQ(l->TCNumberOfRole(Role(9, 0)), -1); // no constraint
    E.Grammar([](TMG &g) {
        g.MRCParts->Delete(g.MRCParts->Find(1, Role(1, 2)));
        igfixture::AddTCPart(g, 7, Role(1, 3));
        g.MRCParts->Delete(g.MRCParts->Find(3, Role(1, 3)));
    });
    R.UpdateAll();
    EXPECT_EQ(l->Totality->Number(), 1);
    EXPECT_TRUE(l->Totality->Visible);
    EXPECT_EQ(LineOf(1, 3)->Totality->Number(), 7);
    const TDPoint p = l->LastPart->PlayerSidePoint;
    EXPECT_EQ(l->Totality->ElementCenterX(), p.X);
    EXPECT_EQ(l->Totality->ElementCenterY(), p.Y);
}

TEST_F(RelationTest, HitTestNearTheDiagonalOnly)
{
    E.AddPlayer<LabelElement>("A", 400, 400);
    TDRelationPart *s = LineOf(1, 0)->FirstPart;
    struct Case {
        TDPoint Player, Role;
        int X, Y;
        bool Hit;
    } cases[] = {
        // Sloped down to the right: e = X / 2, hits for Y - 5 < e < Y + 5.
        {{100, 100}, {200, 150}, 50, 21, true},
        {{100, 100}, {200, 150}, 50, 29, true},
        {{100, 100}, {200, 150}, 50, 20, false},
        {{100, 100}, {200, 150}, 50, 30, false},
        // Sloped up: e = -X / 2 + Height (51).
        {{100, 150}, {200, 100}, 50, 26, true},
        {{100, 150}, {200, 100}, 50, 22, true},
        {{100, 150}, {200, 100}, 50, 21, false},
        {{100, 150}, {200, 100}, 50, 31, false},
        // Vertical: anywhere in the rectangle.
        {{100, 100}, {100, 200}, 0, 77, true},
        {{100, 100}, {100, 200}, 0, 101, false}, // below the rectangle
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.X) + "," + std::to_string(c.Y));
        s->PlayerSidePoint = c.Player;
        s->RoleSidePoint = c.Role;
        s->SetBounds(std::min(c.Player.X, c.Role.X), std::min(c.Player.Y, c.Role.Y),
                     std::abs(c.Player.X - c.Role.X) + 1, std::abs(c.Player.Y - c.Role.Y) + 1);
        EXPECT_EQ(s->ContainsPoint(c.X, c.Y), c.Hit);
    }
}

TEST_F(RelationTest, SegmentPaintsFromTheRoleCornerToThePlayerCorner)
{
    LabelElement *a = E.AddPlayer<LabelElement>("A", 400, 400);
    TDRelationPart *s = LineOf(1, 0)->FirstPart;
    struct Case {
        int Cx, Cy;
        bool Printer;
        std::string Line;
    } cases[] = {
        // Role side (118, 218), player side (375, 389): right and below.
        {400, 400, false, "line 118 218 375 389"},
        {400, 400, true, "line 118 217 375 388"},
        // Player left and above: role side the first box's left edge (100, 209); player (31, 27).
        {18, 9, false, "line 100 209 31 27"},
        // The last segment starts through ToDeviceY when it runs up to its player.
        {18, 9, true, "line 100 209 31 26"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Line);
        E.Place(a, c.Cx, c.Cy);
        E.Ctx.Device.DeviceMode = c.Printer;
        E.Ctx.Device.PrinterMode = c.Printer;
        RecordingCanvas canvas;
        s->Draw(canvas);
        ASSERT_EQ(canvas.Calls.size(), 1u);
        EXPECT_EQ(canvas.Calls[0], c.Line);
    }
}

TEST_F(RelationTest, InsertingAndRemovingDotsKeepsTheChain)
{
    E.AddPlayer<LabelElement>("A", 400, 400);
    TDRelation *l = LineOf(1, 0);
    TDRelationPart *old = l->FirstPart;
    // A press on the segment inserts a dot under the point, snapped to the grid.
    old->OnMouseDown(old, TDMouseButton::Left, ssLeft, 150 - old->Left, 250 - old->Top);
    ASSERT_EQ(l->Parts.size(), 3u);
    std::vector<TDRelationConnectDot *> dots = l->Dots();
    ASSERT_EQ(dots.size(), 1u);
    TDRelationConnectDot *d = dots[0];
    EXPECT_EQ(d->Width, 10);
    EXPECT_EQ(d->Height, 8);
    EXPECT_EQ(d->ElementCenterX(), 144); // 159 less 159 mod 18
    EXPECT_EQ(d->ElementCenterY(), 252); // 254 less 254 mod 9
    EXPECT_EQ(l->FirstPart->NextDot, d);
    EXPECT_EQ(l->LastPart->PrevDot, d);
    EXPECT_EQ(d->PrevPart, l->FirstPart);
    EXPECT_EQ(d->NextPart, l->LastPart);
    EXPECT_EQ(l->FirstPart->PlayerSidePoint.X, 144);
    EXPECT_EQ(l->LastPart->RoleSidePoint.Y, 252);
    // The ends now aim at the dot: the player end towards it, the role end below the box.
    EXPECT_EQ(l->FirstPart->RoleSidePoint.X, 118);
    EXPECT_EQ(l->FirstPart->RoleSidePoint.Y, 218);

    // A right press does nothing; a second dot on the last segment.
    l->LastPart->OnMouseDown(l->LastPart, TDMouseButton::Right, ssRight, 1, 1);
    EXPECT_EQ(l->Parts.size(), 3u);
    TDRelationConnectDot *d2 = l->InsertDot(l->LastPart, 0, 0);
    EXPECT_EQ(l->Parts.size(), 5u);
    EXPECT_EQ(l->Dots(), (std::vector<TDRelationConnectDot *>{d, d2}));
    // Moving a dot re-lays out its neighbours.
    d2->MoveCenterTo(300, 300);
    EXPECT_EQ(d2->NextPart->RoleSidePoint.X, d2->ElementCenterX());
    EXPECT_EQ(d2->PrevPart->PlayerSidePoint.Y, d2->ElementCenterY());

    // Selected dots leave the selection when they go.
    l->SelectDots(true);
    EXPECT_EQ(E.Page.Selection.Count(), 2);
    std::unique_ptr<TDRelationConnectDot> gone = d->Remove();
    ASSERT_EQ(gone.get(), d);
    gone.reset();
    EXPECT_EQ(E.Page.Selection.Count(), 1);
    EXPECT_EQ(l->Parts.size(), 3u);
    EXPECT_EQ(l->FirstPart->NextDot, d2);
    EXPECT_EQ(l->FirstPart->PrevDot, nullptr);

    l->Straighten();
    EXPECT_EQ(E.Page.Selection.Count(), 0);
    EXPECT_EQ(l->Parts.size(), 1u);
    EXPECT_EQ(l->FirstPart, l->LastPart);
    EXPECT_TRUE(l->Dots().empty());
    TMemoryStream s;
    l->Store(s);
    std::vector<uint8_t> b = Bytes(s);
    ASSERT_EQ(b.size(), 2u + 2u + 17u);
    EXPECT_EQ(b[2], 1); // one item
    EXPECT_EQ(b[3], 0);
}

TEST_F(RelationTest, DotsBetweenMarkedRolesAndTheirPlayerJoinTheSelection)
{
    LabelElement *a = E.AddPlayer<LabelElement>("A", 400, 400);
    TDRelation *l0 = LineOf(1, 0), *l3 = LineOf(1, 3);
    TDRelationConnectDot *d0 = l0->InsertDot(l0->FirstPart, 5, 5);
    l3->InsertDot(l3->FirstPart, 5, 5);
    E.Box(F, 1, 0)->SetMarked(true); // only 1.0's box is marked
    R.SelectDotsOfMarkedRoles(a);
    EXPECT_TRUE(l0->DotsSelected);
    EXPECT_FALSE(l3->DotsSelected);
    ASSERT_EQ(E.Page.Selection.Count(), 1);
    EXPECT_EQ(E.Page.Selection.Element(0), d0);
    EXPECT_TRUE(d0->Marked);
    EXPECT_EQ(d0->BrushColour, clAqua);
    R.DeselectAllDots();
    EXPECT_EQ(E.Page.Selection.Count(), 0);
    EXPECT_FALSE(l0->DotsSelected);
    EXPECT_EQ(d0->BrushColour, E.Style.LineColour);
}

TEST_F(RelationTest, DragsOverASegmentReachThePageUnderneath)
{
    E.AddPlayer<LabelElement>("A", 400, 400);
    TDRelationPart *s = LineOf(1, 0)->FirstPart;
    int gotX = -1, gotY = -1;
    E.Page.OnDragOver = [&](void *, void *, int x, int y, bool &accept) {
        gotX = x;
        gotY = y;
        accept = true;
    };
    bool accept = false;
    s->DragOver(nullptr, 3, 4, accept);
    EXPECT_TRUE(accept);
    EXPECT_EQ(gotX, s->Left + 3);
    EXPECT_EQ(gotY, s->Top + 4);
}

TEST_F(RelationTest, ConnectDotPaintsOnTheScreenOnly)
{
    E.AddPlayer<LabelElement>("A", 400, 400);
    TDRelation *l = LineOf(1, 0);
    TDRelationConnectDot *d = l->InsertDot(l->FirstPart, 0, 0);
    d->MoveTo(200, 300);
    RecordingCanvas screen;
    d->Draw(screen);
    EXPECT_EQ(screen.Calls, (std::vector<std::string>{"rect solid 202 302 208 306"}));
    E.Ctx.Device.DeviceMode = true;
    RecordingCanvas printer;
    d->Draw(printer);
    EXPECT_TRUE(printer.Calls.empty());
}

// Role 2.0 of G is played by the nominalized fact type N: its line carries the rule codes.
struct SubstRuleTest : RelationTest {
    FactElement *GF = nullptr;
    TDRelation *L = nullptr;
    void SetUp() override
    {
        RelationTest::SetUp();
        GF = E.AddFact("G", 400, 100);
        E.AddPlayer<NomFactElement>("N", 600, 300);
        L = R.LineOfRole(E.Box(GF, 2, 0));
        ASSERT_NE(L, nullptr);
        ASSERT_NE(L->SubstRule, nullptr);
    }
};

TEST_F(SubstRuleTest, OneLineFormThenTableForm)
{
    TDSubstRule *r = L->SubstRule;
    // Two expressions with O1: one row, shown as "O1" alone, 10 wide and two lines (8 px) high.
    EXPECT_EQ(r->OTECodes, (std::vector<std::string>{"O1"}));
    ASSERT_EQ(r->ExpCodes.size(), 1u);
    const std::string both = r->ExpCodes[0]; // in the grammar's walk order
    EXPECT_TRUE(both == "F5, F6" || both == "F6, F5") << both;
    EXPECT_FALSE(r->Multi);
    EXPECT_EQ(r->Text, "O1");
    EXPECT_EQ(r->Width, 10);
    EXPECT_EQ(r->Height, 16);
    EXPECT_EQ(r->ElementCenterX(), L->FirstPart->ElementCenterX());
    EXPECT_EQ(r->ElementCenterY(), L->FirstPart->ElementCenterY());

    E.Grammar([](TMG &g) { igfixture::AddSubstRule(g, 0x8007, Role(2, 0), 2); });
    R.UpdateAll();
    EXPECT_TRUE(r->Multi);
    EXPECT_EQ(r->WidthA, 10);
    EXPECT_EQ(r->WidthB, 30);
    EXPECT_EQ(r->ColonWidth, 5);
    EXPECT_EQ(r->Width, 45);
    EXPECT_EQ(r->Height, 24);

    r->MoveTo(500, 50);
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped);
        r->SidesSwapped = swapped;
        RecordingCanvas c;
        r->Draw(c);
        std::vector<std::string> expected =
            swapped ? std::vector<std::string>{"text O1 500 50", "text : 510 50", "text " + both + " 515 50",
                                               "text O2 500 58", "text : 510 58", "text F7 515 58"}
                    : std::vector<std::string>{"text " + both + " 500 50", "text : 530 50", "text O1 535 50",
                                               "text F7 500 58", "text : 530 58", "text O2 535 58"};
        EXPECT_EQ(c.Calls, expected);
    }

    // Rules off in the style: no height, nothing painted.
    E.Style.DisplaySubstRules = 0;
    r->UpdateContents();
    EXPECT_EQ(r->Height, 0);
    RecordingCanvas c;
    r->Draw(c);
    EXPECT_TRUE(c.Calls.empty());
}

TEST(SubstRulePairs, MergedByObjectTypeExpressionThenByExpression)
{
    LineEnv e;
    FactElement *g = e.AddFact("G", 100, 100);
    e.AddPlayer<NomFactElement>("N", 300, 300);
    TDSubstRule *r = e.Relations.LineOfRole(e.Box(g, 2, 0))->SubstRule;
    r->OTECodes.clear();
    r->ExpCodes.clear();
    r->AddPair("F1", "O1");
    r->AddPair("F2", "O1"); // same OTE: the expressions join
    r->AddPair("F3", "O2");
    r->AddPair("F3", "O4"); // same expression: the OTEs join
    EXPECT_EQ(r->OTECodes, (std::vector<std::string>{"O1", "O2, O4"}));
    EXPECT_EQ(r->ExpCodes, (std::vector<std::string>{"F1, F2", "F3"}));
    r->AddPair("F2", "O3"); // whole entries are compared: "F2" is not "F1, F2"
    EXPECT_EQ(r->OTECodes, (std::vector<std::string>{"O1", "O2, O4", "O3"}));
    EXPECT_EQ(r->ExpCodes, (std::vector<std::string>{"F1, F2", "F3", "F2"}));
}

// ---- records

// The line from box 1.0 to A with one dot, typed field by field.
std::vector<uint8_t> LabelLineBlock(int32_t playerId, int32_t roleId)
{
    std::vector<uint8_t> v;
    Le16(v, 1);        // one line
    Le32(v, playerId); // player IGId
    Le32(v, roleId);   // role IGRoleId
    Le16(v, 1);        // totality number (no substitution record for a label type)
    Le16(v, 3);        // segment, dot, segment
    for (int x : {118, 218, 27, 35}) // segment at the role end
        Le16(v, x);
    v.push_back(1);                      // Direction: player side left of the role side
    for (int x : {139, 252, 118, 218})   // player side = the dot's centre, role side
        Le16(v, x);
    for (int x : {134, 248, 10, 8})      // the dot
        Le16(v, x);
    for (int x : {139, 252, 262, 137})   // segment at the player end
        Le16(v, x);
    v.push_back(0);
    for (int x : {400, 388, 139, 252})
        Le16(v, x);
    return v;
}

struct RecordTest : ::testing::Test {
    LineEnv E;
    TDRelations &R = E.Relations;
    FactElement *F = nullptr;
    LabelElement *A = nullptr;

    void SetUp() override
    {
        // As a file is read: elements register while nothing connects.
        R.Suspended = true;
        F = E.AddFact("F", 100, 200);
        A = E.AddPlayer<LabelElement>("A", 430, 408);
        R.Suspended = false;
    }
};

TEST_F(RecordTest, LabelLineRoundTripsFieldByField)
{
    const std::vector<uint8_t> golden = LabelLineBlock(E.OTFTId("A"), E.RoleId(1, 0));
    TReadOnlyMemoryStream in = StreamOf(golden);
    R.Load(in);
    EXPECT_EQ(in.Position(), int64_t(golden.size()));
    ASSERT_EQ(R.Lines.size(), 1u);
    TDRelation *l = R.Lines[0].get();
    TDRole *box = E.Box(F, 1, 0);
    EXPECT_EQ(box->Relation, l);
    EXPECT_EQ(R.IndexOfRole(box->IGRoleId), -1);
    EXPECT_EQ(R.PendingRoles.size(), 3u);
    EXPECT_EQ(l->Player, A);
    EXPECT_EQ(l->Totality->Number(), 1);
    ASSERT_EQ(l->Parts.size(), 3u);
    TDRelationPart *s = l->FirstPart;
    EXPECT_EQ(s->Left, 118);
    EXPECT_EQ(s->Width, 27);
    EXPECT_EQ(s->Direction, 1);
    EXPECT_EQ(s->PlayerSidePoint.X, 139);
    EXPECT_EQ(s->RoleSidePoint.Y, 218);
    ASSERT_NE(s->NextDot, nullptr);
    EXPECT_EQ(s->NextDot->Left, 134);
    EXPECT_EQ(s->NextDot->Height, 8);
    EXPECT_EQ(s->NextDot->NextPart, l->LastPart);
    EXPECT_EQ(l->LastPart->PrevDot, s->NextDot);
    EXPECT_EQ(l->LastPart->Width, 262);
    EXPECT_EQ(l->LastPart->PlayerSidePoint.X, 400);

    TMemoryStream out;
    R.Store(out);
    EXPECT_EQ(Bytes(out), golden);
}

TEST_F(RecordTest, PointsBeyondTheSixteenBitRangeAreWrittenAtItsEnd)
{
    const std::vector<uint8_t> golden = LabelLineBlock(E.OTFTId("A"), E.RoleId(1, 0));
    TReadOnlyMemoryStream in = StreamOf(golden);
    R.Load(in);
    TDRelationPart *s = R.Lines[0]->LastPart;
    s->PlayerSidePoint = {40000, -40000};
    TMemoryStream out;
    R.Store(out);
    std::vector<uint8_t> expected = golden;
    const std::size_t at = golden.size() - 8; // the last segment's player-side point
    expected[at] = 0xFF;
    expected[at + 1] = 0x7F; // 32767
    expected[at + 2] = 0x00;
    expected[at + 3] = 0x80; // -32768
    EXPECT_EQ(Bytes(out), expected);
}

TEST_F(RecordTest, NominalizedPlayerLineStartsWithItsRules)
{
    R.Suspended = true;
    FactElement *g = E.AddFact("G", 400, 100);
    E.AddPlayer<NomFactElement>("N", 600, 300);
    R.Suspended = false;
    std::vector<uint8_t> v;
    Le16(v, 1);
    Le32(v, E.OTFTId("N"));
    Le32(v, E.RoleId(2, 0));
    for (int x : {580, 150, 45, 24}) // substitution rules: bounds
        Le16(v, x);
    Le16(v, 2);            // two rows: expressions first, then the object type expressions
    Str(v, "F5, F6");
    Str(v, "O1");
    Str(v, "F7");
    Str(v, "O2");
    Le16(v, -1);           // no totality dot
    Le16(v, 1);            // a single segment
    for (int x : {418, 118, 183, 163})
        Le16(v, x);
    v.push_back(0);
    for (int x : {600, 280, 418, 118})
        Le16(v, x);
    TReadOnlyMemoryStream in = StreamOf(v);
    R.Load(in);
    ASSERT_EQ(R.Lines.size(), 1u);
    TDRelation *l = R.Lines[0].get();
    EXPECT_EQ(E.Box(g, 2, 0)->Relation, l);
    ASSERT_NE(l->SubstRule, nullptr);
    EXPECT_EQ(l->SubstRule->ExpCodes, (std::vector<std::string>{"F5, F6", "F7"}));
    EXPECT_EQ(l->SubstRule->OTECodes, (std::vector<std::string>{"O1", "O2"}));
    EXPECT_EQ(l->SubstRule->Left, 580);
    EXPECT_TRUE(l->SubstRule->Multi);
    EXPECT_FALSE(l->Totality->Visible);
    EXPECT_EQ(l->FirstPart, l->LastPart);
    TMemoryStream out;
    R.Store(out);
    EXPECT_EQ(Bytes(out), v);
}

TEST_F(RecordTest, CutOrWrongRecordsRaiseCorruptAndLeaveTheBoxWaiting)
{
    const int32_t a = E.OTFTId("A"), role = E.RoleId(1, 0);
    const std::vector<uint8_t> golden = LabelLineBlock(a, role);
    TDRole *box = E.Box(F, 1, 0);
    auto expectCorrupt = [&](const std::vector<uint8_t> &bytes) {
        TReadOnlyMemoryStream in = StreamOf(bytes);
        EXPECT_THROW(R.Load(in), EDrawingCorrupt);
        EXPECT_TRUE(R.Lines.empty());
        EXPECT_EQ(box->Relation, nullptr);
        EXPECT_GE(R.IndexOfRole(role), 0);
    };
    for (std::size_t n = 0; n < golden.size(); ++n) {
        SCOPED_TRACE(n);
        expectCorrupt(std::vector<uint8_t>(golden.begin(), golden.begin() + std::ptrdiff_t(n)));
    }
    struct Case {
        const char *Name;
        std::size_t At;
        int Value;
    } cases[] = {
        {"unknown player", 2, 999},
        {"unknown role", 6, 999},
        {"even item count", 12, 2},
        {"no items", 12, 0},
        {"negative item count", 12, -1},
        {"negative line count", 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> bad = golden;
        bad[c.At] = uint8_t(c.Value & 0xFF);
        bad[c.At + 1] = uint8_t((c.Value >> 8) & 0xFF);
        if (c.At == 2 || c.At == 6) // a 32-bit id: clear its high half as well
            bad[c.At + 2] = bad[c.At + 3] = 0;
        expectCorrupt(bad);
    }
}

TEST(RelationSample, PreviewLinesTakeTheSampleContents)
{
    LineEnv e;
    e.Ctx.Preview = true;
    e.Ctx.IG = nullptr;
    auto fact = std::make_unique<FactElement>(nullptr, e.Ctx);
    fact->CreateSample("Fact type", 0, 0);
    fact->Row = fact->Adopt(TDRoles::CreateSample(fact.get(), e.Ctx));
    fact->Row->MoveTo(100, 100);
    auto nom = std::make_unique<NomFactElement>(nullptr, e.Ctx);
    nom->CreateSample("Nominalized fact type", 0, 0);
    nom->HalfWidth = 20;
    nom->HalfHeight = 10;
    nom->SetBounds(280, 280, 40, 40);
    TDRelation *l = e.Relations.LineOfRole(fact->Row->FindRole(Role(4)));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Totality->Number(), 1); // the sample role's totality number
    EXPECT_TRUE(l->Totality->Visible);
    ASSERT_NE(l->SubstRule, nullptr);
    EXPECT_EQ(l->SubstRule->OTECodes, (std::vector<std::string>{"O1"}));
    EXPECT_EQ(l->SubstRule->ExpCodes, (std::vector<std::string>{"F3"}));
    e.Relations.UpdateAll(); // keeps the sample contents
    EXPECT_EQ(l->Totality->Number(), 1);
    EXPECT_EQ(l->SubstRule->OTECodes.size(), 1u);
    fact.reset();
    nom.reset();
    EXPECT_TRUE(e.Relations.Lines.empty());
}

} // namespace
