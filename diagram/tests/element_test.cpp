/*
 * Checks the graphic element base class through small subclasses that record layouts and painting.
 * It covers sizes derived from the zoom, conversion to device coordinates, moving and grid
 * snapping, the tree of owned children, mouse forwarding and the stored record. The elements in a
 * test share one drawing context, and its flags for device output, preview, zooming and detached
 * state change how they behave, so the tests switch these between steps. One test also puts an
 * element on a drag box page to show both working together.
 */
#include <gtest/gtest.h>

#include <vector>

#include "diagram/core/element.h"

namespace {

struct Plain : TDGraphicContainer {
    using TDGraphicContainer::TDGraphicContainer;
    int Layouts = 0;
    // Shared by several elements, so the list gives the order of painting across the tree. While
    // it is null, drawing records nothing.
    std::vector<const Plain *> *Painted = nullptr;
    void CalcLayout() override { ++Layouts; }
    void Draw(TDCanvas &) override
    {
        if (Painted)
            Painted->push_back(this);
    }
};

struct Snapping : Plain {
    using Plain::Plain;
    bool SnapsToGrid() const override { return true; }
};

// Reports one byte fewer than requested, so a caller notices the failure only if it compares the
// returned count.
struct FailingStream : TMemoryStream {
    int32_t Write(const void *, int32_t Count) override { return Count - 1; }
};

TEST(ZoomGeometry, DerivedSizes)
{
    struct Case {
        int zoom;
        std::vector<int> sizes; // HalfUnit, UnitLess10, HalfUnitX15, TotalityDotRadius, UnitDiv7, UnitDiv12,
                                // InterCircleRadius, GridX, GridY
    };
    // The divisions drop the fraction: 37 gives 37 / 2 = 18, 37 / 7 = 5 and 37 / 12 = 3. In the
    // last row the unit is 4, so UnitLess10 is 4 - 10 = -6, and a negative value is accepted
    // there.
    const Case cases[] = {
        {37, {18, 27, 27, 3, 5, 3, 6, 18, 9}},
        {150, {75, 140, 112, 13, 21, 12, 24, 75, 37}},
        {13, {6, 3, 9, 1, 1, 1, 2, 6, 3}},
        {2, {2, -6, 3, 0, 0, 0, 1, 2, 1}}, // below 4 taken as 4
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zoom);
        TDZoomGeometry g;
        g.SetZoomUnit(c.zoom);
        std::vector<int> got{g.HalfUnit,  g.UnitLess10,        g.HalfUnitX15, g.TotalityDotRadius, g.UnitDiv7,
                             g.UnitDiv12, g.InterCircleRadius, g.GridX,       g.GridY};
        EXPECT_EQ(got, c.sizes);
    }
}

TEST(DeviceTransform, IdentityOnScreenAndScaledOnDevice)
{
    TDDrawingContext d;
    Plain e(nullptr, d);
    e.SetBounds(100, 50, 20, 10);
    d.Device.PrinterMode = true; // ignored on the screen
    EXPECT_EQ(e.ToDeviceX(7), 107);
    EXPECT_EQ(e.ToDeviceYEnd(7), 57);

    // Scale, offset and the printer's edge correction apply only from here on. The element's
    // position and the local offset are added first, then scaled and rounded, and the device
    // offset comes last.
    d.Device.DeviceMode = true;
    EXPECT_EQ(e.ToDeviceXEnd(7), 106); // one pixel in for the printer's edges
    d.Device.ScaleX = 2.5;
    d.Device.OffsetX = 10;
    EXPECT_EQ(e.ToDeviceX(1), 262);   // 101 * 2.5 = 252.5 -> 252 (halves to even), + 10
    EXPECT_EQ(e.ToDeviceX(3), 268);   // 257.5 -> 258 (even), + 10
    d.Device.ScaleX = 6.25;           // a 600 dpi printer at 100%
    e.Left = 6000;
    EXPECT_EQ(e.ToDeviceX(0), 37510); // past 32,767: no wrap
}

TEST(Element, MoveCenterToSnapsOnlyGridElementsOutsidePreview)
{
    TDDrawingContext d; // grid 18 x 9 at zoom 37
    Plain role(nullptr, d);
    role.SetBounds(0, 0, 20, 10);
    // Without snapping the corner is the centre less half the size: 105 - 10 = 95 and 53 - 5 = 48.
    role.MoveCenterTo(105, 53);
    EXPECT_EQ(role.Left, 95);
    EXPECT_EQ(role.Top, 48);

    Snapping otft(nullptr, d);
    otft.SetBounds(0, 0, 20, 10);
    // Snapping adds half a grid step and then cuts down to a multiple of the step: 114 becomes 6 *
    // 18 = 108 and 57 becomes 6 * 9 = 54.
    otft.MoveCenterTo(105, 53); // (105+9) -> 108, (53+4) -> 54
    EXPECT_EQ(otft.ElementCenterX(), 108);
    EXPECT_EQ(otft.ElementCenterY(), 54);
    otft.MoveCenterTo(98, 49); // 107 -> 90, 53 -> 45
    EXPECT_EQ(otft.ElementCenterX(), 90);
    EXPECT_EQ(otft.ElementCenterY(), 45);

    // Preview turns snapping off, so the same request now lands exactly on the given point.
    d.Preview = true;
    otft.MoveCenterTo(105, 53);
    EXPECT_EQ(otft.ElementCenterX(), 105);
    EXPECT_EQ(otft.ElementCenterY(), 53);
}

TEST(Element, MovesReportUnlessZoomingAndCornerMoves)
{
    TDDrawingContext d;
    Plain e(nullptr, d);
    e.SetBounds(0, 0, 20, 10);
    int moved = 0;
    e.OnMoved = [&](TDGraphicContainer *) { ++moved; };
    // The vertical position comes first: the bottom at 100 gives top 100 - 10 = 90, and the right
    // edge at 50 gives left 50 - 20 = 30.
    e.MoveBottomRightTo(100, 50);
    EXPECT_EQ(e.Left, 30);
    EXPECT_EQ(e.Top, 90);
    e.MoveBottomLeftTo(100, 50);
    EXPECT_EQ(e.Left, 50);
    EXPECT_EQ(moved, 2);
    // While zooming, a move is not reported, so the count stays at 2.
    d.Zooming = true;
    e.MoveTo(1, 1);
    EXPECT_EQ(moved, 2);
}

TEST(Element, TreeExtentPaintingAndHiding)
{
    TDDrawingContext d;
    std::vector<const Plain *> painted;
    Plain top(nullptr, d);
    top.SetBounds(100, 100, 50, 20);
    // Adopt takes ownership and hands back a plain pointer, which is usable for as long as the
    // parent lives.
    auto *shown = top.Adopt(std::make_unique<Plain>(&top, d));
    shown->SetBounds(90, 130, 10, 10);
    auto *hidden = top.Adopt(std::make_unique<Plain>(&top, d));
    hidden->SetBounds(0, 0, 10, 10);
    hidden->Visible = false;
    auto *grandchild = hidden->Adopt(std::make_unique<Plain>(hidden, d));
    grandchild->SetBounds(500, 500, 5, 5);
    for (Plain *p : {&top, shown, hidden, grandchild})
        p->Painted = &painted;

    // The union of the top element and the shown child runs from 90 to 150 across and from 100 to
    // 140 down. The hidden child takes its own visible child at (500, 500) out of the extent with
    // it.
    EXPECT_EQ(top.GetExtent(), (TDRect{90, 100, 60, 40}));
    auto &canvas = *reinterpret_cast<TDCanvas *>(&painted); // opaque here; these elements never use it
    top.DrawAll(canvas);
    EXPECT_EQ(painted, (std::vector<const Plain *>{&top, shown}));

    top.Visible = false;
    EXPECT_EQ(top.GetExtent(), (TDRect{90, 100, 60, 40})) << "own bounds count even when hidden";

    top.Visible = true;
    top.UpdateAllContents();
    EXPECT_EQ(top.Layouts, 1);
    EXPECT_EQ(hidden->Layouts, 0);
    // Unlike painting and layout, hiding also goes down through a child that is already hidden, so
    // the grandchild's own flag is cleared too.
    top.HideAll();
    EXPECT_FALSE(top.Visible || shown->Visible || grandchild->Visible);
}

TEST(Element, MouseForwardsToOwnerInOwnerCoordinates)
{
    TDDrawingContext d;
    Plain top(nullptr, d);
    top.SetBounds(100, 100, 80, 40);
    auto *role = top.Adopt(std::make_unique<Plain>(&top, d));
    role->SetBounds(120, 110, 20, 10);
    auto *text = role->Adopt(std::make_unique<Plain>(role, d));
    text->SetBounds(122, 112, 10, 5);
    TDGraphicContainer *sender = nullptr;
    int gx = -1, gy = -1;
    top.OnMouseDown = [&](TDGraphicContainer *s, TDMouseButton, TDShiftState, int x, int y) {
        sender = s;
        gx = x;
        gy = y;
    };
    // The point is converted at each owner on the way up: (1, 1) in the text is (3, 3) in the
    // role, and the role's offset of (20, 10) makes it (23, 13) in the top element. The sender
    // changes to the element whose handler runs.
    text->OnMouseDown(text, TDMouseButton::Left, 0, 1, 1);
    EXPECT_EQ(sender, &top);
    EXPECT_EQ(gx, 23);
    EXPECT_EQ(gy, 13);

    sender = nullptr;
    // Detaching stops the forwarding, so the top element's handler must not be reached.
    d.Detached = true;
    text->OnMouseDown(text, TDMouseButton::Left, 0, 1, 1);
    EXPECT_EQ(sender, nullptr);
}

TEST(Element, HitTestAndSelectionThroughThePage)
{
    TDDrawingContext d;
    Snapping otft(nullptr, d);
    // Placed so that the centre, (54, 27), is already on the 18 by 9 grid.
    otft.SetBounds(36, 18, 36, 18);
    EXPECT_TRUE(otft.ContainsPoint(0, 0));
    EXPECT_TRUE(otft.ContainsPoint(35, 17));
    EXPECT_FALSE(otft.ContainsPoint(36, 5));
    EXPECT_FALSE(otft.ContainsPoint(-1, 5));

    // Dragged on the page: lands snapped to the grid.
    struct Page : TDragBox {
        TDPageElement *E;
        // DrawOutline is not set here, so the drag has to work without it.
        Page(TDPageElement *e) : TDragBox(1000, 1000), E(e) { SetClientSize(400, 300); }
        std::vector<TDPageElement *> PageElements() const override { return {E}; }
    } page(&otft);
    page.ElementMouseDown(&otft, TDMouseButton::Left, 0, 2, 2);
    EXPECT_TRUE(page.Selection.IsSelected(&otft));
    page.ElementMouseMove(&otft, ssLeft, 3, 2);
    page.ElementMouseMove(&otft, ssLeft, 2 + 40, 2 + 3);
    page.ElementMouseUp(&otft, TDMouseButton::Left, 0, 2 + 40, 2 + 3);
    EXPECT_EQ(otft.ElementCenterX(), 90); // 54 + 40 = 94, +9 = 103 -> 90
    // A drag of 3 is less than half a vertical step, so the element falls back to its old row.
    EXPECT_EQ(otft.ElementCenterY(), 27); // 27 + 3 = 30, +4 = 34 -> 27
}

TEST(Element, RecordIsEightBytesLittleEndian)
{
    TDDrawingContext d;
    Plain e(nullptr, d);
    e.SetBounds(0x1234, -2, 300, 40000); // height past 16 bits is written at the limit
    TMemoryStream s;
    e.Store(s);
    // Four signed 16-bit values in the order left, top, width, height, low byte first: 300 is
    // 0x012C and is stored as 2C 01, -2 as FE FF.
    const std::vector<uint8_t> golden{0x34, 0x12, 0xFE, 0xFF, 0x2C, 0x01, 0xFF, 0x7F};
    EXPECT_EQ(s.Data(), golden);

    Plain back(nullptr, d);
    TMemoryStream in(golden);
    back.Load(in);
    EXPECT_EQ(back.PageBounds(), (TDRect{0x1234, -2, 300, 32767}));

    // One byte short of a full record. Loading must fail before it changes the element, so the
    // bounds set below have to survive.
    TMemoryStream cut(std::vector<uint8_t>(golden.begin(), golden.begin() + 7));
    Plain untouched(nullptr, d);
    untouched.SetBounds(1, 2, 3, 4);
    EXPECT_THROW(untouched.Load(cut), EDrawingCorrupt);
    EXPECT_EQ(untouched.PageBounds(), (TDRect{1, 2, 3, 4}));

    FailingStream full;
    EXPECT_THROW(e.Store(full), EDrawingSaveError);
}

} // namespace
