/*
 * Drives a drag box through raw mouse events and checks selection, dragging, scrolling and popups.
 * The concrete page supplies plain rectangles as elements and takes the outline drawing callback,
 * where it toggles each rectangle drawn, so drawing the same one twice cancels out. Gestures run
 * as press, move, release: background events carry client coordinates, element events carry
 * offsets from the element's own corner, and element bounds are page coordinates. The scroll
 * position links the latter two, so tests that scroll first show whether the conversion takes
 * place. Selection and role selection live in the page and carry over from one gesture to the
 * next.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "diagram/core/dragbox.h"
#include "diagram/core/rolebox.h"

namespace {

// ContainsPoint takes offsets from the box's own corner, not page coordinates, and is half open:
// width 20 accepts x from 0 to 19. MoveCenterTo halves with integer division, so an even-sized box
// ends up centred exactly on the given point. Vis and Sel are plain switches that a test sets
// before the gesture.
struct Box : TDPageElement {
    TDRect R;
    bool Vis = true, Sel = true;
    Box(int l, int t, int w, int h) : R{l, t, w, h} {}
    TDRect PageBounds() const override { return R; }
    bool IsVisible() const override { return Vis; }
    bool IsSelectable() const override { return Sel; }
    bool ContainsPoint(int x, int y) const override { return x >= 0 && y >= 0 && x < R.Width && y < R.Height; }
    void MoveCenterTo(int x, int y) override
    {
        R.Left = x - R.Width / 2;
        R.Top = y - R.Height / 2;
    }
};

TDDrawingContext RoleContext;
// The overrides do nothing or return a constant, because the tests use a role only as something to
// select by pointer.
struct Role : TDRoleBox {
    Role() : TDRoleBox(nullptr, RoleContext) {}
    int32_t GetRoleNumber() const override { return 1 << 16; }
    void SetBrushColour(uint32_t) override {}
    void CalcLayout() override {}
};

struct Page : TDragBox {
    std::vector<std::unique_ptr<Box>> Boxes;
    // A rectangle drawn and then drawn again at the same place leaves no entry, so an empty map
    // after a gesture proves that the outline was erased exactly where it had been drawn.
    std::map<std::pair<int, int>, int> Ink; // rectangle corners drawn an odd number of times
    int Draws = 0;
    Page() : TDragBox(2000, 1500)
    {
        // With a page of 2000 by 1500 this leaves scroll ranges of 0 to 1600 and 0 to 1200, the
        // limits the scrolling expectations rest on.
        SetClientSize(400, 300);
        // The lambda keeps a pointer to this Page, so the object has to stay where it was
        // constructed.
        DrawOutline = [this](const TDRect &r) {
            ++Draws;
            // Packs two numbers into one key, e.g. left 55 and top 75 give 550075. Keys stay
            // distinct as long as top and height are well below 10000, which holds for these small
            // windows.
            auto key = std::make_pair(r.Left * 10000 + r.Top, r.Width * 10000 + r.Height);
            // Erase returns 0 when the key was absent, so the first draw inserts the key and the
            // second one removes it.
            if (Ink.erase(key) == 0)
                Ink[key] = 1;
        };
    }
    // The page owns the box. The returned pointer stays valid when more boxes are added, since
    // growing the vector moves the unique_ptrs and not the boxes.
    Box *Add(int l, int t, int w, int h)
    {
        Boxes.push_back(std::make_unique<Box>(l, t, w, h));
        return Boxes.back().get();
    }
    std::vector<TDPageElement *> PageElements() const override
    {
        std::vector<TDPageElement *> v;
        for (auto &b : Boxes)
            v.push_back(b.get());
        return v;
    }
    // The button flag is part of the shift state only while moving, when the button is held. Press
    // and release name the button separately. Equal start and end points make this a click.
    void Band(int x1, int y1, int x2, int y2, TDShiftState s = 0)
    {
        BackgroundMouseDown(TDMouseButton::Left, s, x1, y1);
        BackgroundMouseMove(s | ssLeft, x2, y2);
        BackgroundMouseUp(TDMouseButton::Left, s, x2, y2);
    }
    // Element drag from a point inside e (element coordinates) by dx, dy in client coordinates.
    void DragBy(Box *e, int x, int y, int dx, int dy)
    {
        ElementMouseDown(e, TDMouseButton::Left, 0, x, y);
        // A one-pixel move gets the drag going before the real displacement. Both moves and the
        // release are measured from the same element corner, which holds as long as the page
        // doesn't scroll in between.
        ElementMouseMove(e, ssLeft, x + 1, y);
        ElementMouseMove(e, ssLeft, x + dx, y + dy);
        ElementMouseUp(e, TDMouseButton::Left, 0, x + dx, y + dy);
    }
};

TEST(DragBox, ScrollPositionsClampAndCentre)
{
    Page p;
    p.CenterPage();
    // Half of each scroll range: (2000 - 400) / 2 = 800 and (1500 - 300) / 2 = 600.
    EXPECT_EQ(p.HorzPosition(), 800);
    EXPECT_EQ(p.VertPosition(), 600);
    p.ScrollCenterTo(100, 100); // would go negative
    EXPECT_EQ(p.HorzPosition(), 0);
    EXPECT_EQ(p.VertPosition(), 0);
    // Half the window is subtracted first: 5000 - 200 = 4800 is cut to the limit 1600, while 700 -
    // 150 = 550 is within range and stays.
    p.ScrollCenterTo(5000, 700);
    EXPECT_EQ(p.HorzPosition(), 1600);
    EXPECT_EQ(p.VertPosition(), 550);
    p.ScrollHome();
    EXPECT_EQ(p.HorzPosition(), 0);
}

TEST(DragBox, RubberBandSelectsWhatItTouchesInEitherDirection)
{
    struct Case {
        const char *name;
        int x1, y1, x2, y2;
        std::vector<int> selected;
    };
    // The boxes cover 10 to 59 and 100 to 149 on both axes. A band from x 60 to 99 therefore fits
    // exactly into the gap and must select neither, and the click at (15, 15) selects nothing
    // although it lies inside the first box.
    const Case cases[] = {
        {"around both", 0, 0, 300, 200, {0, 1}},
        {"right to left", 300, 200, 0, 0, {0, 1}},
        {"bottom left to top right", 0, 200, 300, 0, {0, 1}},
        {"touches first only", 5, 5, 20, 20, {0}},
        {"edge just outside", 60, 0, 99, 200, {}},
        {"click without moving", 15, 15, 15, 15, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Page p;
        Box *a = p.Add(10, 10, 50, 50);
        Box *b = p.Add(100, 100, 50, 50);
        Box *boxes[] = {a, b};
        // Selected beforehand to show that a band replaces the old selection: in the cases that
        // miss the second box it must be gone afterwards.
        p.Selection.Select(b);
        p.Band(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(p.Selection.Count(), int(c.selected.size()));
        for (int i : c.selected)
            EXPECT_TRUE(p.Selection.IsSelected(boxes[i]));
        EXPECT_FALSE(p.Dragging());
        EXPECT_EQ(p.DragOutline, nullptr);
        EXPECT_TRUE(p.Ink.empty()) << "the outline left marks on the window";
    }
}

TEST(DragBox, RubberBandUsesPageCoordinatesAndSkipsHiddenOrUnselectable)
{
    Page p;
    p.SetHorzPosition(500);
    p.SetVertPosition(400);
    Box *a = p.Add(510, 410, 20, 20);
    Box *hidden = p.Add(540, 410, 20, 20);
    hidden->Vis = false;
    Box *line = p.Add(570, 410, 20, 20);
    line->Sel = false;
    p.Add(10, 10, 20, 20); // same client spot without the scroll
    // Client 0 to 100 becomes page 500 to 600 across and 400 to 500 down. Three boxes lie in that
    // area, but one is hidden and one unselectable, which leaves a single hit.
    p.Band(0, 0, 100, 100);
    EXPECT_EQ(p.Selection.Count(), 1);
    EXPECT_TRUE(p.Selection.IsSelected(a));
}

TEST(DragBox, ShiftKeepsSelectionAndPlainPressEmptiesBoth)
{
    Page p;
    Box *a = p.Add(10, 10, 20, 20);
    Box *b = p.Add(200, 200, 20, 20);
    p.Selection.Select(a);
    // The band encloses only the second box, so the first can still be selected only because shift
    // kept it.
    p.Band(190, 190, 250, 250, ssShift);
    EXPECT_TRUE(p.Selection.IsSelected(a));
    EXPECT_TRUE(p.Selection.IsSelected(b));

    Role box;
    TDRoleBox *role = &box;
    p.RoleSelection.Toggle(role);
    // A press and release on empty background without shift has to clear the element selection and
    // the role selection together.
    p.Band(300, 5, 300, 5);
    EXPECT_EQ(p.Selection.Count(), 0);
    EXPECT_EQ(p.RoleSelection.Count(), 0);
}

TEST(DragBox, ElementPressSelection)
{
    struct Case {
        const char *name;
        TDShiftState shift;
        TDMouseButton button;
        bool preselectB; // b and a both selected before
        bool aSelected, bSelected, dragging;
    };
    // The second box is selected before each press. A plain press on an element of a multiple
    // selection must keep the whole group, or the group could not be dragged. The ignored cases
    // leave that first selection as it was and start no drag.
    const Case cases[] = {
        {"plain click selects only it", 0, TDMouseButton::Left, false, true, false, true},
        {"plain click on a multiple selection keeps it", 0, TDMouseButton::Left, true, true, true, true},
        {"shift click removes a selected one", ssShift, TDMouseButton::Left, true, false, true, false},
        {"ctrl click ignored", ssCtrl, TDMouseButton::Left, false, false, true, false},
        {"alt click ignored", ssAlt, TDMouseButton::Left, false, false, true, false},
        {"right button ignored", 0, TDMouseButton::Right, false, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Page p;
        Box *a = p.Add(10, 10, 20, 20);
        Box *b = p.Add(100, 10, 20, 20);
        p.Selection.Select(b);
        if (c.preselectB)
            p.Selection.Select(a);
        p.ElementMouseDown(a, c.button, c.shift, 5, 5);
        EXPECT_EQ(p.Selection.IsSelected(a), c.aSelected);
        EXPECT_EQ(p.Selection.IsSelected(b), c.bSelected);
        // Dragging is already on after the press alone, before the pointer has moved.
        EXPECT_EQ(p.Dragging(), c.dragging);
    }
}

TEST(DragBox, PressOutsideTheElementShapeDoesNothing)
{
    Page p;
    Box *a = p.Add(10, 10, 20, 20);
    // Offset 25 is past the box's width of 20, so the press misses the shape even though the event
    // was delivered for this element.
    p.ElementMouseDown(a, TDMouseButton::Left, 0, 25, 5);
    EXPECT_EQ(p.Selection.Count(), 0);
    EXPECT_FALSE(p.Dragging());
}

TEST(DragBox, DragMovesTheWholeSelection)
{
    Page p;
    p.SetHorzPosition(100);
    Box *a = p.Add(110, 10, 20, 20);
    Box *b = p.Add(200, 100, 40, 40);
    p.Selection.Select(a);
    p.Selection.Select(b);
    // Both boxes shift by the same (30, -7), though only the first was grabbed: 110 + 30 = 140 and
    // 200 + 30 = 230. The horizontal scroll of 100 must not leak into the result.
    p.DragBy(a, 5, 5, 30, -7);
    EXPECT_EQ(a->R, (TDRect{140, 3, 20, 20}));
    EXPECT_EQ(b->R, (TDRect{230, 93, 40, 40}));
    EXPECT_FALSE(p.Dragging());
    EXPECT_EQ(p.DragOutline, nullptr);
    EXPECT_TRUE(p.Ink.empty());
}

TEST(DragBox, OutlineFollowsThePointer)
{
    Page p;
    Box *a = p.Add(10, 20, 20, 20);
    p.ElementMouseDown(a, TDMouseButton::Left, 0, 5, 5);
    p.ElementMouseMove(a, ssLeft, 6, 5);
    ASSERT_NE(p.DragOutline, nullptr);
    EXPECT_EQ(p.PressX, 5); // offset inside the outline
    EXPECT_EQ(p.PressY, 5);
    p.ElementMouseMove(a, ssLeft, 50, 60); // client (60, 80)
    // The pointer at (60, 80) less the grab offset (5, 5) puts the outline's corner at (55, 75).
    EXPECT_EQ(p.DragOutline->Bounds(), (TDRect{55, 75, 20, 20}));
    EXPECT_TRUE(p.DragOutline->Visible);
    // One entry means that only the current outline is on the window and the earlier position has
    // been erased.
    EXPECT_EQ(p.Ink.size(), 1u);
    p.ElementMouseUp(a, TDMouseButton::Left, 0, 50, 60);
    EXPECT_EQ(a->R, (TDRect{55, 75, 20, 20}));
}

TEST(DragBox, AutoScrollWhileOutsideAndReleaseCancels)
{
    Page p;
    p.CenterPage(); // 800, 600
    std::vector<bool> timer;
    p.OnTimerChanged = [&](bool on) { timer.push_back(on); };
    Box *a = p.Add(900, 700, 20, 20);
    p.ElementMouseDown(a, TDMouseButton::Left, 0, 5, 5);
    p.ElementMouseMove(a, ssLeft, 6, 5);
    // Element at client (100, 100); pointer to client (450, -10): right and above.
    p.ElementMouseMove(a, ssLeft, 350, -110);
    EXPECT_TRUE(p.AutoScrolling());
    EXPECT_TRUE(p.TimerEnabled());
    EXPECT_EQ(p.HorzPosition(), 816); // the first step runs at once
    EXPECT_EQ(p.VertPosition(), 584);
    EXPECT_FALSE(p.DragOutline->Visible);
    // Each tick scrolls another 16 pixels in both directions: 816 + 2 * 16 = 848 and 584 - 2 * 16
    // = 552.
    p.TimerTick();
    p.TimerTick();
    EXPECT_EQ(p.HorzPosition(), 848);
    EXPECT_EQ(p.VertPosition(), 552);
    EXPECT_TRUE(p.TimerEnabled());
    p.ElementMouseUp(a, TDMouseButton::Left, 0, 350, -110);
    EXPECT_FALSE(p.TimerEnabled());
    EXPECT_FALSE(p.AutoScrolling());
    // Releasing outside the window drops the drag, so the element keeps its page position despite
    // the scrolling.
    EXPECT_EQ(a->R, (TDRect{900, 700, 20, 20}));
    EXPECT_EQ(p.DragOutline, nullptr);
    // Starts and stops strictly alternate, four of each, and the last stop comes from the release.
    EXPECT_EQ(timer, (std::vector<bool>{true, false, true, false, true, false, true, false}));
}

TEST(DragBox, DragAfterScrollingLandsUnderTheOutline)
{
    Page p;
    Box *a = p.Add(100, 100, 20, 20);
    p.ElementMouseDown(a, TDMouseButton::Left, 0, 10, 10);
    p.ElementMouseMove(a, ssLeft, 11, 10);
    p.ElementMouseMove(a, ssLeft, 10, 250); // client (110, 350): below the window
    EXPECT_EQ(p.VertPosition(), 16);
    p.TimerTick();
    EXPECT_EQ(p.VertPosition(), 32);
    // Back inside: the element now sits at client y 68; pointer to client (110, 200).
    p.ElementMouseMove(a, ssLeft, 10, 132);
    EXPECT_FALSE(p.TimerEnabled());
    // The outline is in client coordinates: pointer y 200 less the grab offset 10 gives 190. The
    // drop then has to add the scroll of 32 to reach page y 222.
    EXPECT_EQ(p.DragOutline->Bounds(), (TDRect{100, 190, 20, 20}));
    p.ElementMouseUp(a, TDMouseButton::Left, 0, 10, 132);
    EXPECT_EQ(a->R, (TDRect{100, 190 + 32, 20, 20}));
}

TEST(DragBox, RubberBandReleasedWhileScrollingSelectsNothing)
{
    Page p;
    Box *a = p.Add(10, 10, 20, 20);
    p.BackgroundMouseDown(TDMouseButton::Left, 0, 0, 0);
    p.BackgroundMouseMove(ssLeft, 100, 100);
    p.BackgroundMouseMove(ssLeft, 100, 400);
    EXPECT_TRUE(p.TimerEnabled());
    // The band had already enclosed the box, but y 400 is below the 300-pixel window, so the
    // release cancels instead of selecting.
    p.BackgroundMouseUp(TDMouseButton::Left, 0, 100, 400);
    EXPECT_FALSE(p.Selection.IsSelected(a));
    EXPECT_FALSE(p.TimerEnabled());
    EXPECT_EQ(p.DragOutline, nullptr);
}

TEST(DragBox, NotInteractiveShowsOnlyTheReadOnlyPopup)
{
    Page p;
    p.Interactive = false;
    Box *a = p.Add(10, 10, 20, 20);
    int own = 0, readOnly = 0;
    p.PopupMenu = [&](int, int) { ++own; };
    p.ReadOnlyPopup = [&](int x, int y) {
        ++readOnly;
        EXPECT_EQ(x, 7);
        EXPECT_EQ(y, 9);
    };
    // Neither a band nor a press on an element may change the selection while the page is not
    // interactive.
    p.Band(0, 0, 100, 100);
    p.ElementMouseDown(a, TDMouseButton::Left, 0, 5, 5);
    EXPECT_EQ(p.Selection.Count(), 0);
    EXPECT_FALSE(p.Dragging());
    p.BackgroundMouseDown(TDMouseButton::Right, 0, 7, 9);
    EXPECT_EQ(readOnly, 1);
    EXPECT_EQ(own, 0);
    p.Interactive = true;
    p.BackgroundMouseDown(TDMouseButton::Right, 0, 7, 9);
    EXPECT_EQ(own, 1);
}

TEST(DragBox, PassThroughTranslatesToThePage)
{
    Page p;
    p.SetHorzPosition(100);
    Box *line = p.Add(150, 40, 20, 20); // client (50, 40)
    int gotX = -1, gotY = -1;
    void *gotSender = nullptr;
    p.OnMouseDown = [&](void *s, TDMouseButton, TDShiftState, int x, int y) {
        gotSender = s;
        gotX = x;
        gotY = y;
    };
    // The result is relative to the window, not to the whole page: 150 - 100 + 3 = 53 and 40 + 4 =
    // 44. The sender remains the element that was pressed.
    p.PassMouseDown(line, TDMouseButton::Left, 0, 3, 4);
    EXPECT_EQ(gotSender, line);
    EXPECT_EQ(gotX, 53);
    EXPECT_EQ(gotY, 44);
}

TEST(DragBox, RoleClickTogglesRoleAndEmptiesElements)
{
    Page p;
    Box *a = p.Add(10, 10, 20, 20);
    p.Selection.Select(a);
    Role box;
    TDRoleBox *role = &box;
    // The first ctrl click selects the role and clears the element selection. The same click again
    // takes the role back out.
    p.RoleClick(role, TDMouseButton::Left, ssCtrl, 0, 0);
    EXPECT_EQ(p.Selection.Count(), 0);
    EXPECT_TRUE(p.RoleSelection.IsSelected(role));
    p.RoleClick(role, TDMouseButton::Left, ssCtrl, 0, 0);
    EXPECT_EQ(p.RoleSelection.Count(), 0);
}

} // namespace
