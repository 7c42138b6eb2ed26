/*
 * Base behaviour of the elements of a drawing: a tree in which each element owns its children,
 * while all positions are page coordinates and not relative to the parent. Updating, drawing,
 * hiding and measuring recurse through Children. Mouse events travel the other way, from an
 * element to its owner, until a handler does not pass them on. The shared drawing context supplies
 * zoom geometry, device settings and the flags that suppress forwarding, snapping or move notices.
 */
#include "diagram/core/element.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "diagram/core/drawingconfig.h"
#include "diagram/core/paintcanvas.h"

namespace {
// Numbers start at 1 and are not reused; the atomic counter keeps them distinct even across
// threads.
uint64_t NextCreationOrder()
{
    static std::atomic<uint64_t> next{0};
    return ++next;
}
} // namespace

TDGraphicContainer::TDGraphicContainer(TDGraphicContainer *owner, TDDrawingContext &drawing)
    : CreationOrder(NextCreationOrder()), Drawing(drawing), OwnerElement(owner)
{
    if (drawing.Style)
        PenColour = drawing.Style->LineColour;
    if (drawing.Preview)
        return; // a preview drawing binds its own mouse-down
    // The default handlers capture this, so they are valid only while the element stays at its
    // address. Replacing one stops the forwarding of that event from this element.
    OnMouseDown = [this](TDGraphicContainer *s, TDMouseButton b, TDShiftState sh, int x, int y) {
        ForwardMouseDown(s, b, sh, x, y);
    };
    OnMouseMove = [this](TDGraphicContainer *s, TDShiftState sh, int x, int y) { ForwardMouseMove(s, sh, x, y); };
    OnMouseUp = [this](TDGraphicContainer *s, TDMouseButton b, TDShiftState sh, int x, int y) {
        ForwardMouseUp(s, b, sh, x, y);
    };
}

// Destroys the child when the function returns, so the caller's pointer is dead afterwards. A
// pointer that is not a direct child is ignored.
void TDGraphicContainer::FreeChild(TDGraphicContainer *child)
{
    auto it = std::find_if(Children.begin(), Children.end(), [child](auto &c) { return c.get() == child; });
    if (it == Children.end())
        return;
    std::unique_ptr<TDGraphicContainer> gone = std::move(*it);
    Children.erase(it); // out of the list before its destructor runs
}

void TDGraphicContainer::SetBounds(int left, int top, int width, int height)
{
    Left = left;
    Top = top;
    Width = width;
    Height = height;
}

void TDGraphicContainer::PrepareCanvas(TDCanvas &canvas) const
{
    canvas.Font = Font;
    canvas.PenColour = PenColour;
    canvas.BrushColour = BrushColour;
    canvas.BrushClear = BrushClear;
    // On a device, marked elements and those with the window colour are drawn with a clear brush,
    // so neither the marking nor a background fill reaches the output.
    if (Drawing.Device.DeviceMode && (Marked || BrushColour == clWindow)) {
        canvas.BrushColour = clWindow;
        canvas.BrushClear = true;
    }
    canvas.FontResolution = Drawing.Device.FontResolution;
    canvas.PenWidth = Drawing.Device.PenWidth;
}

// A hidden element keeps its old layout, so it needs another update once it is shown.
void TDGraphicContainer::UpdateContents()
{
    if (Visible)
        CalcLayout();
}

void TDGraphicContainer::ForwardMouseDown(TDGraphicContainer *, TDMouseButton button, TDShiftState shift, int x, int y)
{
    // Both positions are page coordinates, so adding the own one and subtracting the owner's
    // translates the point: x 5 in an element at 120 becomes 25 for an owner at 100. The owner is
    // passed as the new sender.
    if (OwnerElement && !Drawing.Detached && OwnerElement->OnMouseDown)
        OwnerElement->OnMouseDown(OwnerElement, button, shift, x + Left - OwnerElement->Left,
                                  y + Top - OwnerElement->Top);
}

void TDGraphicContainer::ForwardMouseMove(TDGraphicContainer *, TDShiftState shift, int x, int y)
{
    if (OwnerElement && !Drawing.Detached && OwnerElement->OnMouseMove)
        OwnerElement->OnMouseMove(OwnerElement, shift, x + Left - OwnerElement->Left, y + Top - OwnerElement->Top);
}

void TDGraphicContainer::ForwardMouseUp(TDGraphicContainer *, TDMouseButton button, TDShiftState shift, int x, int y)
{
    if (OwnerElement && !Drawing.Detached && OwnerElement->OnMouseUp)
        OwnerElement->OnMouseUp(OwnerElement, button, shift, x + Left - OwnerElement->Left,
                                y + Top - OwnerElement->Top);
}

namespace {
int16_t Clamp16(int v) { return int16_t(std::clamp(v, int(INT16_MIN), int(INT16_MAX))); }
// Low byte first, whatever the byte order of the machine; Get16 is the inverse.
void Put16(uint8_t *p, int16_t v)
{
    uint16_t u = uint16_t(v);
    p[0] = uint8_t(u & 0xFF);
    p[1] = uint8_t(u >> 8);
}
int16_t Get16(const uint8_t *p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }
} // namespace

void TDGraphicContainer::Store(TStream &stream) const
{
    // The record holds 16-bit values; a position past their range is written at the nearest end
    // rather than wrapping to the opposite side of the page.
    uint8_t rec[8];
    // The offset is removed before clamping, so the limit applies to the stored value: 40000 is
    // written as 32767.
    Put16(rec, Clamp16(Left - Drawing.RecordOffsetX));
    Put16(rec + 2, Clamp16(Top - Drawing.RecordOffsetY));
    Put16(rec + 4, Clamp16(Width));
    Put16(rec + 6, Clamp16(Height));
    if (stream.Write(rec, 8) != 8)
        throw EDrawingSaveError("");
}

void TDGraphicContainer::Load(TStream &stream)
{
    uint8_t rec[8];
    if (stream.Read(rec, 8) != 8)
        throw EDrawingCorrupt("");
    // No element has a negative extent; one in a record is a damaged file.
    if (Get16(rec + 4) < 0 || Get16(rec + 6) < 0)
        throw EDrawingCorrupt("");
    // Reached only after all checks, so a damaged record leaves the bounds as they were.
    SetBounds(Get16(rec) + Drawing.RecordOffsetX, Get16(rec + 2) + Drawing.RecordOffsetY, Get16(rec + 4),
              Get16(rec + 6));
}

void TDGraphicContainer::UpdateAllContents()
{
    // Children come first, so their layout is done when the parent calculates its own. They are
    // visited even if the parent is hidden.
    for (auto &c : Children)
        c->UpdateAllContents();
    UpdateContents();
}

void TDGraphicContainer::DrawAll(TDCanvas &canvas)
{
    if (!Visible)
        return;
    // The parent is painted first so that its children appear on top; a hidden parent hides its
    // whole subtree.
    Draw(canvas);
    for (auto &c : Children)
        c->DrawAll(canvas);
}

bool TDGraphicContainer::ContainsPoint(int x, int y) const
{
    // The point is in element coordinates. The right and bottom edges lie outside, so an element
    // without width or height contains no point.
    return x >= 0 && y >= 0 && x < Width && y < Height;
}

TDRect TDGraphicContainer::GetExtent() const
{
    // Starts from the element's own bounds, even if it is hidden itself; only hidden or empty
    // children are left out. No translation is needed, as children use page coordinates too.
    int l = Left, t = Top, r = Left + Width, b = Top + Height;
    for (auto &c : Children) {
        if (!c->Visible)
            continue;
        TDRect e = c->GetExtent();
        if (e.Empty())
            continue;
        l = std::min(l, e.Left);
        t = std::min(t, e.Top);
        r = std::max(r, e.Right());
        b = std::max(b, e.Bottom());
    }
    return {l, t, r - l, b - t};
}

// Moves this element alone; children keep their page positions unless OnMoved moves them. The new
// position is set before the notice goes out, and zooming sends none.
void TDGraphicContainer::MoveTo(int x, int y)
{
    Left = x;
    Top = y;
    if (!Drawing.Zooming && OnMoved)
        OnMoved(this);
}

void TDGraphicContainer::MoveCenterTo(int x, int y)
{
    if (SnapsToGrid() && !Drawing.Preview) {
        // The centre is snapped, not the corner. With a step of 18, x 100 becomes 109 after adding
        // 9, and dropping the remainder 1 gives 108.
        const int gx = Drawing.Geometry.GridX, gy = Drawing.Geometry.GridY;
        // Page coordinates: the nearest grid point, taken as the point below after adding half a step.
        x += gx >> 1;
        y += gy >> 1;
        if (gx > 0)
            x -= x % gx;
        if (gy > 0)
            y -= y % gy;
    }
    MoveTo(x - int(unsigned(Width) >> 1), y - int(unsigned(Height) >> 1));
}

void TDGraphicContainer::HideAll()
{
    for (auto &c : Children)
        c->HideAll();
    Visible = false;
}
