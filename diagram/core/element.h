#pragma once

// Base of every diagram element. Elements form a tree by ownership: an element owns its children,
// and recursive operations walk them in order. Bounds are page coordinates (the page scrolls under
// the window; client coordinates are the page ones less the scroll positions).

#include <functional>
#include <memory>
#include <vector>

#include "diagram/core/dragbox.h"
#include "diagram/core/drawinggeometry.h"
#include "engine/streamhelpers.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

class EDrawingLoadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EDrawingCorrupt : public EDrawingLoadError {
public:
    using EDrawingLoadError::EDrawingLoadError;
};
class EDrawingSaveError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class TDCanvas; // the paint target of the window layer

class TDGraphicContainer : public TDPageElement {
public:
    using MouseHandler = std::function<void(TDGraphicContainer *sender, TDMouseButton, TDShiftState, int x, int y)>;
    using MoveHandler = std::function<void(TDGraphicContainer *sender, TDShiftState, int x, int y)>;

    // Owner nullptr: a top-level element of the drawing.
    TDGraphicContainer(TDGraphicContainer *owner, TDDrawingContext &drawing);
    ~TDGraphicContainer() override = default;
    TDGraphicContainer(const TDGraphicContainer &) = delete;
    TDGraphicContainer &operator=(const TDGraphicContainer &) = delete;

    // Takes ownership; returns the child.
    template <class T> T *Adopt(std::unique_ptr<T> child)
    {
        T *p = child.get();
        Children.push_back(std::move(child));
        return p;
    }
    const std::vector<std::unique_ptr<TDGraphicContainer>> &Elements() const { return Children; }
    // Frees an owned child with its tree; nothing when it is not one of this element's.
    void FreeChild(TDGraphicContainer *child);

    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Visible = true;
    bool Marked = false;
    // Rises with each element made: the drawing writes its elements in the order they were made,
    // whatever their paint order.
    const uint64_t CreationOrder;
    TDDrawingContext &Drawing;
    TDGraphicContainer *OwnerElement;
    std::function<void(TDGraphicContainer *)> OnMoved;
    // Paint state the element prepares and hands to the target canvas (brush clWindow and clear,
    // pen in the style's line colour at creation).
    TFont Font;
    uint32_t PenColour = 0;
    uint32_t BrushColour = 0x80000005u; // clWindow
    bool BrushClear = true;
    MouseHandler OnMouseDown, OnMouseUp;
    MoveHandler OnMouseMove;

    void SetBounds(int left, int top, int width, int height);
    virtual void SetMarked(bool value) { Marked = value; }
    virtual void UpdateContents();
    virtual void ForwardMouseDown(TDGraphicContainer *sender, TDMouseButton button, TDShiftState shift, int x, int y);
    void ForwardMouseMove(TDGraphicContainer *sender, TDShiftState shift, int x, int y);
    void ForwardMouseUp(TDGraphicContainer *sender, TDMouseButton button, TDShiftState shift, int x, int y);
    virtual void Store(TStream &stream) const;
    // Reads the bounds record.
    virtual void Load(TStream &stream);
    void UpdateAllContents();
    virtual void CalcLayout() = 0;
    virtual void Draw(TDCanvas &) {}
    // The preparation every Draw starts with: the target takes the element's font, pen and brush,
    // the drawing's font resolution and pen width; on a device (print, export) highlights and
    // window-coloured fills are not painted.
    void PrepareCanvas(TDCanvas &canvas) const;
    void DrawAll(TDCanvas &canvas);
    bool ContainsPoint(int x, int y) const override;
    // Union of the own bounds and the visible children's extents.
    TDRect GetExtent() const;
    virtual void MoveTo(int x, int y);
    void MoveCenterTo(int x, int y) override;
    void MoveBottomRightTo(int bottom, int right) { MoveTo(right - Width, bottom - Height); }
    void MoveBottomLeftTo(int bottom, int left) { MoveTo(left, bottom - Height); }
    void HideAll();
    void MoveCenterXTo(int x) { MoveCenterTo(x, ElementCenterY()); }
    void MoveCenterYTo(int y) { MoveCenterTo(ElementCenterX(), y); }
    int ElementCenterX() const { return Left + int(unsigned(Width) >> 1); }
    int ElementCenterY() const { return Top + int(unsigned(Height) >> 1); }

    // Element coordinates to device coordinates (identity on the screen).
    int32_t ToDeviceX(int x) const { return Drawing.Device.X(x + Left); }
    int32_t ToDeviceY(int y) const { return Drawing.Device.Y(y + Top); }
    int32_t ToDeviceXEnd(int x) const { return Drawing.Device.XEnd(x + Left); }
    int32_t ToDeviceYEnd(int y) const { return Drawing.Device.YEnd(y + Top); }

    TDRect PageBounds() const override { return {Left, Top, Width, Height}; }
    bool IsVisible() const override { return Visible; }

protected:
    // Object and fact type elements and connect dots snap their centre to the grid.
    virtual bool SnapsToGrid() const { return false; }

private:
    std::vector<std::unique_ptr<TDGraphicContainer>> Children;
};
