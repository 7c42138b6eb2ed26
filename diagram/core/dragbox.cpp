/*
 * Turns mouse presses, moves and releases on a scrollable page into rubber-band selection,
 * dragging of the selected elements and scrolling at the edges. A press sets the dragging flag,
 * moves shape the outline and a release applies the result and drops the outline, so the handlers
 * depend on that order. The outline lives in client coordinates and elements in page coordinates;
 * the scroll position converts between them.
 */
#include "diagram/core/dragbox.h"

#include <algorithm>
#include <cstdlib>

TDragObject::TDragObject(TDragBox &owner) : Owner(owner) {}

TDragObject::~TDragObject() { Hide(); }

// Showing and hiding both end here, so DrawOutline has to work as a toggle: a second call with the
// same rectangle erases the first.
void TDragObject::Draw()
{
    // A degenerate rectangle draws nothing: the outline starts visible at an empty place without
    // having been drawn, so drawing there would leave a mark.
    if (Owner.DrawOutline && Width > 0 && Height > 0)
        Owner.DrawOutline(Bounds());
}

void TDragObject::Show()
{
    // Acting only on a change of state keeps the drawing calls paired; an extra one would wipe the
    // outline or leave a trace.
    if (!Visible) {
        Visible = true;
        Draw();
    }
}

void TDragObject::Hide()
{
    if (Visible) {
        Draw();
        Visible = false;
    }
}

// Erases at the old bounds before storing the new ones, since the toggle works only on the same
// rectangle.
void TDragObject::SetBounds(int left, int top, int width, int height)
{
    if (Visible)
        Draw();
    Left = left;
    Top = top;
    Width = width;
    Height = height;
    if (Visible)
        Draw();
}

// The background handlers are installed as replaceable hooks, which PassMouseDown and PassMouseUp
// call as well.
TDragBox::TDragBox(int pageWidth, int pageHeight) : FPageWidth(pageWidth), FPageHeight(pageHeight)
{
    OnMouseDown = [this](void *, TDMouseButton b, TDShiftState s, int x, int y) { BackgroundMouseDown(b, s, x, y); };
    OnMouseMove = [this](void *, TDShiftState s, int x, int y) { BackgroundMouseMove(s, x, y); };
    OnMouseUp = [this](void *, TDMouseButton b, TDShiftState s, int x, int y) { BackgroundMouseUp(b, s, x, y); };
}

TDragBox::~TDragBox()
{
    // The outline's destructor draws through our hooks; drop them so nothing reaches a dead window.
    DrawOutline = nullptr;
    DragOutline.reset();
}

void TDragBox::SetPageSize(int width, int height)
{
    FPageWidth = width;
    FPageHeight = height;
    // Setting the position again clamps it to the new limits.
    SetHorzPosition(FHorz);
    SetVertPosition(FVert);
}

void TDragBox::SetClientSize(int width, int height)
{
    FClientWidth = width;
    FClientHeight = height;
    SetHorzPosition(FHorz);
    SetVertPosition(FVert);
}

void TDragBox::SetHorzPosition(int pos)
{
    // A page of 3000 in a view of 800 allows 0 to 2200. For a page smaller than the view the upper
    // limit becomes 0, as std::clamp requires it not to lie below the lower one.
    FHorz = std::clamp(pos, 0, std::max(0, FPageWidth - FClientWidth));
}

void TDragBox::SetVertPosition(int pos)
{
    FVert = std::clamp(pos, 0, std::max(0, FPageHeight - FClientHeight));
}

void TDragBox::CenterPage()
{
    SetHorzPosition(FPageWidth / 2 - FClientWidth / 2);
    SetVertPosition(FPageHeight / 2 - FClientHeight / 2);
}

void TDragBox::ScrollHome()
{
    SetHorzPosition(0);
    SetVertPosition(0);
}

void TDragBox::ScrollCenterTo(int x, int y)
{
    SetHorzPosition(x - FClientWidth / 2);
    SetVertPosition(y - FClientHeight / 2);
}

TDRect TDragBox::ClientBounds(const TDPageElement &e) const
{
    TDRect r = e.PageBounds();
    r.Left -= FHorz;
    r.Top -= FVert;
    return r;
}

// Reports only real changes, so repeated calls do not restart the timer behind the hook.
void TDragBox::SetTimer(bool enabled)
{
    if (FTimerEnabled == enabled)
        return;
    FTimerEnabled = enabled;
    if (OnTimerChanged)
        OnTimerChanged(enabled);
}

void TDragBox::FreeOutline()
{
    if (DragOutline) {
        DragOutline->Hide();
        DragOutline.reset();
    }
}

void TDragBox::BackgroundMouseDown(TDMouseButton button, TDShiftState shift, int x, int y)
{
    // A second button pressed during a drag must not start another one.
    if (DragOutline || FDragging)
        return;
    if (button == TDMouseButton::Right) {
        auto &popup = Interactive ? PopupMenu : ReadOnlyPopup;
        if (popup)
            popup(x, y);
        return;
    }
    if (!Interactive)
        return;
    // Kept in page coordinates, so the corner of the rubber band stays on its spot when the view
    // scrolls.
    PressX = x + FHorz;
    PressY = y + FVert;
    FDragging = true;
    FRubberBand = true;
    // With Shift the earlier selection stays and the band adds to it.
    if (!(shift & ssShift)) {
        Selection.Clear();
        RoleSelection.Clear();
    }
    DragOutline = std::make_unique<TDragObject>(*this);
    DragOutline->SetBounds(x, y, 0, 0); // client coordinates, like every outline
}

void TDragBox::BackgroundMouseMove(TDShiftState, int x, int y)
{
    if (!Interactive || !DragOutline)
        return;
    FAutoScrolling = false;
    if (!FDragging)
        return;
    SetTimer(false);
    // In a view 800 wide, x = 799 is still inside and x = 800 scrolls right.
    ScrollDX = x < 0 ? -ScrollSpeed : x > FClientWidth - 1 ? ScrollSpeed : 0;
    ScrollDY = y < 0 ? -ScrollSpeed : y > FClientHeight - 1 ? ScrollSpeed : 0;
    if (ScrollDX != 0 || ScrollDY != 0) {
        // Hidden before the view moves, because erasing relies on the outline still being where it
        // was drawn.
        DragOutline->Hide();
        SetTimer(true);
        // Must be set before the direct call to TimerTick, which otherwise returns at once.
        FAutoScrolling = true;
        TimerTick();
        return;
    }
    if (FRubberBand) {
        int p = PressX - FHorz, q = PressY - FVert;
        // The band may be drawn in any direction: from 300 back to 250 gives left 250 and width
        // 50.
        DragOutline->SetBounds(std::min(p, x), std::min(q, y), std::abs(p - x), std::abs(q - y));
    } else {
        // While elements are dragged, PressX and PressY hold the pointer's offset inside the
        // outline, not a page position.
        DragOutline->SetBounds(x - PressX, y - PressY, DragOutline->Width, DragOutline->Height);
    }
    DragOutline->Show();
}

void TDragBox::TimerTick()
{
    if (!FAutoScrolling)
        return;
    // The timer rests while the view scrolls and then gets its former state back.
    bool was = FTimerEnabled;
    SetTimer(false);
    if (ScrollDX != 0)
        SetHorzPosition(FHorz + ScrollDX);
    if (ScrollDY != 0)
        SetVertPosition(FVert + ScrollDY);
    SetTimer(was);
}

void TDragBox::BackgroundMouseUp(TDMouseButton, TDShiftState, int, int)
{
    if (!Interactive)
        return;
    FDragging = false;
    FRubberBand = false;
    if (!DragOutline)
        return;
    // A running timer means the pointer was outside the view; releasing there ends the band
    // without selecting.
    if (FTimerEnabled) {
        SetTimer(false);
        FAutoScrolling = false;
    } else {
        TDRect band{DragOutline->Left + FHorz, DragOutline->Top + FVert, DragOutline->Width, DragOutline->Height};
        RoleSelection.Clear();
        for (TDPageElement *e : PageElements())
            if (e->IsVisible() && e->IsSelectable() && e->PageBounds().Intersects(band))
                Selection.Select(e);
    }
    FreeOutline();
}

// Coordinates are relative to the element. Presses with Ctrl or Alt are ignored here, and Shift
// toggles the element without starting a drag.
void TDragBox::ElementMouseDown(TDPageElement *sender, TDMouseButton button, TDShiftState shift, int x, int y)
{
    // The page selects and drags only while interactive, whichever part of it is pressed.
    if (!Interactive || !sender || button != TDMouseButton::Left || FDragging || (shift & (ssCtrl | ssAlt)) ||
        !sender->ContainsPoint(x, y))
        return;
    RoleSelection.Clear();
    PressedElement = sender;
    if (shift & ssShift) {
        Selection.Toggle(sender);
        return;
    }
    // An element already selected leaves the selection alone, so the whole group can be dragged by
    // any member.
    if (!Selection.IsSelected(sender)) {
        Selection.Clear();
        Selection.Toggle(sender);
    }
    PressX = x;
    PressY = y;
    FDragging = true;
}

// The first move creates the outline around the selection and records the starting state; later
// moves go to BackgroundMouseMove.
void TDragBox::ElementMouseMove(TDPageElement *sender, TDShiftState shift, int x, int y)
{
    if (!(shift & ssLeft) || !FDragging)
        return;
    FAutoScrolling = false;
    if (DragOutline) {
        TDRect b = ClientBounds(*sender);
        BackgroundMouseMove(shift, x + b.Left, y + b.Top);
        return;
    }
    if (!PressedElement)
        return;
    TDRect pb = ClientBounds(*PressedElement);
    int px = PressX + pb.Left, py = PressY + pb.Top;
    TDRect r = Selection.GetExtent();
    DragOutline = std::make_unique<TDragObject>(*this);
    DragOutline->Hide();
    DragOutline->SetBounds(r.Left - FHorz, r.Top - FVert, r.Width, r.Height);
    // From here on the press is an offset in the outline: pressed at 130 with the left edge at 100
    // gives 30, so a pointer at 150 puts the edge at 120.
    PressX = px - DragOutline->Left;
    PressY = py - DragOutline->Top;
    Selection.RememberPositions();
    StartCX = DragOutline->CenterX();
    StartCY = DragOutline->CenterY();
    StartHorz = FHorz;
    StartVert = FVert;
}

// Moves the elements only now: an outline shifted by 20 after a scroll of 80 moves them by 100. A
// release during automatic scrolling leaves them in place.
void TDragBox::ElementMouseUp(TDPageElement *, TDMouseButton button, TDShiftState, int, int)
{
    if (!FDragging || button != TDMouseButton::Left)
        return;
    FDragging = false;
    if (FTimerEnabled) {
        SetTimer(false);
        FAutoScrolling = false;
    } else if (DragOutline) {
        DragOutline->Hide();
        // The outline travels in client coordinates; remembered centres are page coordinates taken
        // before any scrolling, so the scroll since then is added.
        Selection.MoveAllBy(DragOutline->CenterX() - StartCX + (FHorz - StartHorz),
                            DragOutline->CenterY() - StartCY + (FVert - StartVert));
    }
    FreeOutline();
}

void TDragBox::RoleClick(TDRoleBox *sender, TDMouseButton, TDShiftState, int, int)
{
    if (!sender)
        return;
    Selection.Clear();
    RoleSelection.Toggle(sender);
}

void TDragBox::PassMouseDown(TDPageElement *sender, TDMouseButton button, TDShiftState shift, int x, int y)
{
    TDRect b = ClientBounds(*sender);
    if (OnMouseDown)
        OnMouseDown(sender, button, shift, x + b.Left, y + b.Top);
}

// Unlike presses and releases, moves go straight to the background handler, so a replaced
// OnMouseMove does not see them.
void TDragBox::PassMouseMove(TDPageElement *sender, TDShiftState shift, int x, int y)
{
    TDRect b = ClientBounds(*sender);
    BackgroundMouseMove(shift, x + b.Left, y + b.Top);
}

void TDragBox::PassMouseUp(TDPageElement *sender, TDMouseButton button, TDShiftState shift, int x, int y)
{
    TDRect b = ClientBounds(*sender);
    if (OnMouseUp)
        OnMouseUp(sender, button, shift, x + b.Left, y + b.Top);
}

void TDragBox::PassDragDrop(TDPageElement *sender, void *source, int x, int y)
{
    TDRect b = ClientBounds(*sender);
    if (OnDragDrop)
        OnDragDrop(sender, source, x + b.Left, y + b.Top);
}

// Without a hook, accept keeps the caller's value.
void TDragBox::PassDragOver(TDPageElement *sender, void *source, int x, int y, bool &accept)
{
    TDRect b = ClientBounds(*sender);
    if (OnDragOver)
        OnDragOver(sender, source, x + b.Left, y + b.Top, accept);
}
