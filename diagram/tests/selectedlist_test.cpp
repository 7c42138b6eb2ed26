/*
 * Exercises the element selection, the role box selection and the role order with small fake
 * elements. Fixture owns the elements and hands raw pointers to List; List marks and moves them
 * and calls back into Host, which logs the calls as text and frees elements out of the fixture's
 * own vector. The tests then compare centres, marks and logs. Selection order matters: the first
 * selected element is the reference for aligning, and spacing hands out positions in that order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "diagram/core/paintcanvas.h"
#include "diagram/core/rolebox.h"
#include "diagram/core/selectedlist.h"

namespace {

// A page element with a centre, an optional row of role boxes (as a fact type element has) and a
// kind. Moves snap to a grid of Snap pixels when Snap > 1.
struct Item : TDPageElement {
    TDRect R;
    bool Marked = false, Otft = false, Player = false;
    int Snap = 1;
    std::vector<std::unique_ptr<Item>> Roles; // boxes, left to right, moving with the element
    Item(int cx, int cy, int w = 20, int h = 10) : R{cx - w / 2, cy - h / 2, w, h} {}
    TDRect PageBounds() const override { return R; }
    bool ContainsPoint(int, int) const override { return true; }
    void SetMarked(bool v) override { Marked = v; }
    bool IsOTFT() const override { return Otft; }
    bool PlaysRoles() const override { return Player; }
    const TDPageElement *FirstRoleBox() const override { return Roles.empty() ? nullptr : Roles.front().get(); }
    const TDPageElement *LastRoleBox() const override { return Roles.empty() ? nullptr : Roles.back().get(); }
    void MoveCenterTo(int x, int y) override
    {
        // Rounds to the nearest grid line for coordinates from 0 up: with Snap 18, 50 becomes 59 /
        // 18 * 18 = 54. This must come before dx and dy are taken, so that the role boxes follow
        // the distance really moved.
        if (Snap > 1) {
            x = (x + Snap / 2) / Snap * Snap;
            y = (y + Snap / 2) / Snap * Snap;
        }
        const int dx = x - CenterX(), dy = y - CenterY();
        R.Left += dx;
        R.Top += dy;
        for (auto &r : Roles)
            r->MoveCenterTo(r->CenterX() + dx, r->CenterY() + dy);
    }
    // Role boxes 20 wide side by side, the first starting OffsetX from the element's left edge.
    Item *WithRoles(int count, int offsetX)
    {
        // With centre 200, width 100 and offsetX 20 the left edge is 150, so three boxes get the
        // centres 180, 200 and 220.
        Otft = true;
        for (int i = 0; i < count; ++i)
            Roles.push_back(std::make_unique<Item>(R.Left + offsetX + 20 * i + 10, CenterY(), 20, 10));
        return this;
    }
};

struct Host : TDSelectionHost {
    std::vector<std::string> Log;
    std::vector<std::unique_ptr<Item>> *Owner = nullptr;
    void DeselectAllDots() override { Log.push_back("dots off"); }
    void SelectDotsOfMarkedRoles(TDPageElement *e) override
    {
        Log.push_back("dots of " + std::to_string(static_cast<Item *>(e)->CenterX()));
    }
    void FreeElement(TDPageElement *e) override
    {
        // The centre is logged first because the erase destroys the element and leaves e dangling.
        Log.push_back("free " + std::to_string(e->CenterX()));
        std::erase_if(*Owner, [e](auto &p) { return p.get() == e; });
    }
};

// H stands before List so that the host is constructed before the list that takes its address, and
// destroyed after it. The vector holds unique_ptrs, so pointers returned by Add survive its growth
// and go stale only when their element is freed.
struct Fixture {
    Host H;
    TSelectedList List{&H};
    std::vector<std::unique_ptr<Item>> Items;
    Fixture() { H.Owner = &Items; }
    Item *Add(int cx, int cy, int w = 20, int h = 10)
    {
        Items.push_back(std::make_unique<Item>(cx, cy, w, h));
        return Items.back().get();
    }
    std::vector<std::pair<int, int>> Centres() const
    {
        std::vector<std::pair<int, int>> v;
        for (auto &i : Items)
            v.push_back({i->CenterX(), i->CenterY()});
        return v;
    }
};

using Centres = std::vector<std::pair<int, int>>;

// All elements are 20 by 10, so lining up edges or centres gives the same numbers. Spacing divides
// the range by the count less one: for y that is (200 - 50) / 2 = 75.
TEST(SelectedList, AlignmentCodesOverThreeElements)
{
    // Selected in the order a, b, c: a is the reference of the align operations.
    const Centres start{{300, 50}, {100, 200}, {200, 90}};
    struct Case {
        const char *name;
        uint8_t h, v;
        Centres expected;
    } cases[] = {
        {"no change", acNone, acNone, start},
        {"left", acLeft, acNone, {{300, 50}, {300, 200}, {300, 90}}},
        {"right", acRight, acNone, {{300, 50}, {300, 200}, {300, 90}}},
        {"centres x", acCenters, acNone, {{300, 50}, {300, 200}, {300, 90}}},
        // min 100, max 300, step 100: in selection order, not by position.
        {"space x", acSpace, acNone, {{100, 50}, {200, 200}, {300, 90}}},
        {"tops", acNone, acTops, {{300, 50}, {100, 50}, {200, 50}}},
        {"bottoms", acNone, acBottoms, {{300, 50}, {100, 50}, {200, 50}}},
        {"centres y", acNone, acCenters, {{300, 50}, {100, 50}, {200, 50}}},
        // min 50, max 200, step 75.
        {"space y", acNone, acSpace, {{300, 50}, {100, 125}, {200, 200}}},
        {"both axes", acCenters, acSpace, {{300, 50}, {300, 125}, {300, 200}}},
        {"unknown codes", 1, 3, start},
    };
    for (const Case &c : cases) {
        // Align changes the centres, so each case needs fresh elements at the start positions.
        Fixture f;
        for (auto [x, y] : start)
            f.List.Select(f.Add(x, y));
        f.List.Align(c.h, c.v);
        EXPECT_EQ(f.Centres(), c.expected) << c.name;
    }
}

TEST(SelectedList, OneElementNeverMovesAndSpacingNeedsThree)
{
    // Sixteen pairs of operations: a lone element is its own reference and both ends of the range,
    // so it stays put.
    for (uint8_t h : {acLeft, acRight, acCenters, acSpace})
        for (uint8_t v : {acTops, acBottoms, acCenters, acSpace}) {
            Fixture f;
            f.List.Select(f.Add(10, 20));
            f.List.Align(h, v);
            EXPECT_EQ(f.Centres(), (Centres{{10, 20}}));
        }
    Fixture two;
    two.List.Select(two.Add(10, 20));
    two.List.Select(two.Add(100, 80));
    two.List.Align(acSpace, acSpace);
    EXPECT_EQ(two.Centres(), (Centres{{10, 20}, {100, 80}}));
}

TEST(SelectedList, SpacingStepIsTruncatedAndFollowsSnapping)
{
    // The selection order differs from the order by position: the element at 100 is second and
    // goes to 33. Truncation leaves the last one at 3 * 33 = 99, one short of the old maximum.
    Fixture f;
    for (int x : {0, 100, 10, 50})
        f.List.Select(f.Add(x, 0));
    f.List.SpaceX(); // step (100 - 0) div 3 = 33
    EXPECT_EQ(f.Centres(), (Centres{{0, 0}, {33, 0}, {66, 0}, {99, 0}}));

    Fixture g;
    Item *a = g.Add(0, 0), *b = g.Add(37, 0), *c = g.Add(100, 0);
    // Only b and c snap: (50 + 9) / 18 * 18 = 54 and (100 + 9) / 18 * 18 = 108, so c ends beyond
    // the old maximum of 100.
    b->Snap = c->Snap = 18;
    for (Item *i : {a, b, c})
        g.List.Select(i);
    g.List.SpaceX(); // 0, 50 -> 54, 100 -> 108 on the grid of 18
    EXPECT_EQ(g.Centres(), (Centres{{0, 0}, {54, 0}, {108, 0}}));
}

TEST(SelectedList, LeftAndRightLineUpRoleBoxesOfFactTypes)
{
    Fixture f;
    // Fact type A: 100 wide at centre 200, boxes from x 170 (first centre 180, last 220).
    Item *a = f.Add(200, 100, 100, 20)->WithRoles(3, 20);
    // Fact type B: boxes 10 in from its left edge (first centre 470, last 490).
    Item *b = f.Add(500, 200, 100, 20)->WithRoles(2, 10);
    Item *label = f.Add(600, 300, 30, 30);
    for (Item *i : {a, b, label})
        f.List.Select(i);

    // The reference is a's first box at 180. b's first box is at 470, so b moves as a whole by
    // -290, from 500 to 210.
    f.List.AlignLeft();
    EXPECT_EQ(b->FirstRoleBox()->CenterX(), 180);
    EXPECT_EQ(b->CenterX(), 210);
    EXPECT_EQ(label->CenterX(), 180); // takes the reference X as its centre
    EXPECT_EQ(a->CenterX(), 200);

    // Starts from the result of AlignLeft: b's last box is now at 490 - 290 = 200 and a's is at
    // 220, so b moves by 20.
    f.List.AlignRight();
    EXPECT_EQ(b->LastRoleBox()->CenterX(), 220);
    EXPECT_EQ(label->CenterX(), 220);
    EXPECT_EQ(a->CenterX(), 200);

    // A label type as the reference: its centre X is the reference for the first role boxes.
    Fixture g;
    Item *l = g.Add(300, 0, 30, 30);
    // Left edge 50 plus offset 40 puts the first box centre at 100, so it has to move by 200.
    Item *ft = g.Add(100, 100, 100, 20)->WithRoles(2, 40);
    g.List.Select(l);
    g.List.Select(ft);
    g.List.AlignLeft();
    EXPECT_EQ(ft->FirstRoleBox()->CenterX(), 300);
}

TEST(SelectedList, MarkingTogglingAndClearing)
{
    Fixture f;
    Item *a = f.Add(10, 10), *b = f.Add(50, 50);
    f.List.Select(a);
    f.List.Select(a);
    EXPECT_EQ(f.List.Count(), 1);
    EXPECT_TRUE(a->Marked);
    f.List.Toggle(b);
    EXPECT_TRUE(b->Marked);
    EXPECT_EQ(f.List.IndexOfElement(b), 1);
    f.List.Toggle(a); // an already selected element leaves and is unmarked
    EXPECT_FALSE(a->Marked);
    EXPECT_EQ(f.List.IndexOfElement(a), -1);
    EXPECT_EQ(f.List.IndexOfElement(b), 0);
    // Remove clears the mark here, while TRoleSelectedList::Remove leaves it set.
    f.List.Remove(b);
    EXPECT_FALSE(b->Marked);
    f.List.Select(a);
    f.List.Select(b);
    f.List.Clear();
    EXPECT_EQ(f.List.Count(), 0);
    EXPECT_FALSE(a->Marked || b->Marked);
    EXPECT_TRUE(f.List.GetExtent().Empty());
}

TEST(SelectedList, TogglingAnOTFTSynchronisesTheLineDotsOfPlayers)
{
    Fixture f;
    // fact plays no roles, so toggling it switches the dots off and asks again only for those of
    // player at 300.
    Item *fact = f.Add(100, 100)->WithRoles(1, 0);
    Item *player = f.Add(300, 100);
    player->Otft = player->Player = true;
    Item *panel = f.Add(500, 100);
    f.List.Toggle(panel);
    EXPECT_TRUE(f.H.Log.empty()); // not an OTFT: no dot synchronisation
    f.List.Toggle(player);
    f.List.Toggle(fact);
    EXPECT_EQ(f.H.Log, (std::vector<std::string>{"dots off", "dots of 300", "dots off", "dots of 300"}));
    f.H.Log.clear();
    // With player gone, no selected element plays a role: the dots go off and none come back.
    f.List.Toggle(player);
    EXPECT_EQ(f.H.Log, (std::vector<std::string>{"dots off"}));
}

TEST(SelectedList, DeleteSelectedOTFTsFreesOnlyThemAndEmptiesTheSelection)
{
    Fixture f;
    // a and b are selected OTFTs and are freed in selection order. panel is selected but not an
    // OTFT, and other is an OTFT but not selected, so both stay.
    Item *a = f.Add(10, 0), *panel = f.Add(20, 0), *b = f.Add(30, 0), *other = f.Add(40, 0);
    a->Otft = b->Otft = other->Otft = true;
    for (Item *i : {a, panel, b})
        f.List.Select(i);
    f.List.DeleteSelectedOTFTs();
    EXPECT_EQ(f.H.Log, (std::vector<std::string>{"free 10", "free 30"}));
    EXPECT_EQ(f.Items.size(), 2u);
    EXPECT_EQ(f.List.Count(), 0);
    EXPECT_FALSE(panel->Marked);
    EXPECT_FALSE(other->Marked);
}

TEST(SelectedList, DragMovesFromRememberedCentres)
{
    Fixture f;
    Item *a = f.Add(10, 10), *b = f.Add(100, 40);
    f.List.Select(a);
    f.List.Select(b);
    a->MoveCenterTo(20, 20); // moved since it was selected
    // A drag from the centre a had when selected would end at (15, 5) instead of (25, 15).
    f.List.RememberPositions();
    f.List.MoveAllBy(5, -5);
    EXPECT_EQ(f.Centres(), (Centres{{25, 15}, {105, 35}}));
    // a spans x 15 to 35 and y 10 to 20, b spans x 95 to 115 and y 30 to 40, so the union is 100
    // wide and 30 high.
    EXPECT_EQ(f.List.GetExtent(), (TDRect{15, 10, 100, 30}));
}

// Logs each colour with the value Marked has at that moment, which lets a test check that the mark
// changes before the brush is set.
struct Box : TDRoleBox {
    std::vector<std::pair<bool, uint32_t>> *Log;
    Box(TDDrawingContext &c, std::vector<std::pair<bool, uint32_t>> *log) : TDRoleBox(nullptr, c), Log(log) {}
    int32_t GetRoleNumber() const override { return 1 << 16; }
    void SetBrushColour(uint32_t c) override { Log->push_back({Marked, c}); }
    void CalcLayout() override {}
};

TEST(RoleSelectedList, ToggleSelectAndClearMarkTheBoxes)
{
    TDDrawingContext ctx;
    std::vector<std::pair<bool, uint32_t>> log0, log1;
    Box b0(ctx, &log0), b1(ctx, &log1);
    TRoleSelectedList l;
    l.Toggle(&b0);
    l.Select(&b1);
    l.Select(&b1); // marked again, not added twice
    EXPECT_EQ(l.Count(), 2);
    l.Toggle(&b0);
    EXPECT_FALSE(l.IsSelected(&b0));
    EXPECT_FALSE(b0.Marked);
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
    using Log = std::vector<std::pair<bool, uint32_t>>;
    // b0 had left through Toggle before Clear ran, so it gets clWindow once. The repeated Select
    // of b1 colours it again although the list does not grow.
    EXPECT_EQ(log0, (Log{{true, clLime}, {false, clWindow}}));
    EXPECT_EQ(log1, (Log{{true, clLime}, {true, clLime}, {false, clWindow}}));
    l.Select(&b0);
    l.Remove(&b0); // a box that goes away: no mark change
    EXPECT_EQ(l.Count(), 0);
    EXPECT_TRUE(b0.Marked);
}

// Duplicates are kept: 7 has the positions 2 and 3, the first one added wins, and Count includes
// both.
TEST(RoleOrder, PositionOfFirstMatch)
{
    TRoleOrder o;
    o.Add(7, 2);
    o.Add(9, 1);
    o.Add(7, 3);
    EXPECT_EQ(o.PositionOf(7), 2);
    EXPECT_EQ(o.PositionOf(9), 1);
    EXPECT_EQ(o.PositionOf(8), -1);
    EXPECT_EQ(o.Count(), 3);
}

} // namespace
