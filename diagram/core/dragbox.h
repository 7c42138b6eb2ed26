#pragma once

// The scrolling page under a drawing: rubber band selection, dragging the selection as one outline
// and auto-scrolling while the pointer is held outside the window. Toolkit-free; a window drives it
// with its mouse events, its timer and its outline painting.

#include <cstdint>
#include <functional>
#include <memory>

#include "diagram/core/selectedlist.h"

enum class TDMouseButton { Left, Right, Middle };

// Shift state: keys and the buttons held during a move.
enum TDShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32 };
using TDShiftState = unsigned;

class TDragBox;

// The outline of a running drag or rubber band, in client coordinates. Drawing is reversible: drawing
// twice at the same place restores the screen.
class TDragObject {
public:
    explicit TDragObject(TDragBox &owner);
    ~TDragObject();
    void Show();
    void Hide();
    void SetBounds(int left, int top, int width, int height);
    int CenterX() const { return Width / 2 + Left; }
    int CenterY() const { return Height / 2 + Top; }
    TDRect Bounds() const { return {Left, Top, Width, Height}; }

    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Visible = true;

private:
    void Draw();
    TDragBox &Owner;
};

class TDragBox {
public:
    TDragBox(int pageWidth, int pageHeight);
    virtual ~TDragBox();

    // Page and scrolling.
    int PageWidth() const { return FPageWidth; }
    int PageHeight() const { return FPageHeight; }
    void SetPageSize(int width, int height);
    void SetClientSize(int width, int height);
    int ClientWidth() const { return FClientWidth; }
    int ClientHeight() const { return FClientHeight; }
    int HorzPosition() const { return FHorz; }
    int VertPosition() const { return FVert; }
    // Clamped to 0 .. range - client extent.
    void SetHorzPosition(int pos);
    void SetVertPosition(int pos);
    void CenterPage();
    void ScrollHome();
    void ScrollCenterTo(int x, int y);

    // Page <-> client coordinates of an element.
    TDRect ClientBounds(const TDPageElement &e) const;

    int ScrollSpeed = 16;
    TSelectedList Selection;
    TRoleSelectedList RoleSelection;
    std::unique_ptr<TDragObject> DragOutline;
    TDPageElement *PressedElement = nullptr;
    int PressX = 0, PressY = 0;
    int StartCX = 0, StartCY = 0;
    bool Interactive = true;
    bool Dragging() const { return FDragging; }
    bool RubberBand() const { return FRubberBand; }
    bool AutoScrolling() const { return FAutoScrolling; }
    int ScrollDX = 0, ScrollDY = 0;
    bool TimerEnabled() const { return FTimerEnabled; }
    static constexpr int TimerInterval = 50;

    // Popups: called with the click point in client coordinates.
    std::function<void(int x, int y)> PopupMenu;
    std::function<void(int x, int y)> ReadOnlyPopup;
    // The page's own mouse events; the background handlers at creation.
    std::function<void(void *sender, TDMouseButton, TDShiftState, int x, int y)> OnMouseDown;
    std::function<void(void *sender, TDShiftState, int x, int y)> OnMouseMove;
    std::function<void(void *sender, TDMouseButton, TDShiftState, int x, int y)> OnMouseUp;
    std::function<void(void *sender, void *source, int x, int y)> OnDragDrop;
    std::function<void(void *sender, void *source, int x, int y, bool &accept)> OnDragOver;
    // Window hooks: painting the reversible outline, starting and stopping the timer.
    std::function<void(const TDRect &)> DrawOutline;
    std::function<void(bool enabled)> OnTimerChanged;

    // Page mouse input, client coordinates.
    void BackgroundMouseDown(TDMouseButton button, TDShiftState shift, int x, int y);
    void BackgroundMouseMove(TDShiftState shift, int x, int y);
    void BackgroundMouseUp(TDMouseButton button, TDShiftState shift, int x, int y);
    void TimerTick();

    // Element mouse input, element coordinates.
    virtual void ElementMouseDown(TDPageElement *sender, TDMouseButton button, TDShiftState shift, int x, int y);
    virtual void ElementMouseMove(TDPageElement *sender, TDShiftState shift, int x, int y);
    virtual void ElementMouseUp(TDPageElement *sender, TDMouseButton button, TDShiftState shift, int x, int y);
    virtual void RoleClick(TDRoleBox *sender, TDMouseButton button, TDShiftState shift, int x, int y);

    // Elements over the page that are not selected themselves hand their events on, translated.
    void PassMouseDown(TDPageElement *sender, TDMouseButton button, TDShiftState shift, int x, int y);
    void PassMouseMove(TDPageElement *sender, TDShiftState shift, int x, int y);
    void PassMouseUp(TDPageElement *sender, TDMouseButton button, TDShiftState shift, int x, int y);
    void PassDragDrop(TDPageElement *sender, void *source, int x, int y);
    void PassDragOver(TDPageElement *sender, void *source, int x, int y, bool &accept);

    // The elements the rubber band can pick; a drawing lists its components.
    virtual std::vector<TDPageElement *> PageElements() const { return {}; }

private:
    friend class TDragObject;
    void SetTimer(bool enabled);
    void FreeOutline();

    int FPageWidth, FPageHeight;
    int FClientWidth = 0, FClientHeight = 0;
    int FHorz = 0, FVert = 0;
    int StartHorz = 0, StartVert = 0;
    bool FDragging = false, FRubberBand = false, FAutoScrolling = false, FTimerEnabled = false;
};
