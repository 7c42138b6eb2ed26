#pragma once

// Element and role box selections of a drawing page: the operations the page's mouse handling needs.

#include <cstddef>
#include <cstdint>
#include <vector>

struct TDRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int Right() const { return Left + Width; }
    int Bottom() const { return Top + Height; }
    bool Empty() const { return Width <= 0 || Height <= 0; }
    // Overlap of two half-open rectangles; an empty one touches nothing.
    bool Intersects(const TDRect &o) const
    {
        return !Empty() && !o.Empty() && Left < o.Right() && o.Left < Right() && Top < o.Bottom() &&
               o.Top < Bottom();
    }
    bool operator==(const TDRect &) const = default;
};

// What the page knows of an element lying on it. Bounds are page coordinates.
class TDPageElement {
public:
    virtual ~TDPageElement() = default;
    virtual TDRect PageBounds() const = 0;
    virtual bool IsVisible() const { return true; }
    // Whether the rubber band picks this element (OTFTs, connect dots, panels, inter constraints, text blocks).
    virtual bool IsSelectable() const { return true; }
    // Point in element coordinates.
    virtual bool ContainsPoint(int x, int y) const = 0;
    // Centre in page coordinates; the element class may snap it.
    virtual void MoveCenterTo(int x, int y) = 0;
    int CenterX() const { auto r = PageBounds(); return r.Width / 2 + r.Left; }
    int CenterY() const { auto r = PageBounds(); return r.Height / 2 + r.Top; }
};

class TSelectedList {
public:
    bool IsSelected(const TDPageElement *e) const;
    // Adds when absent; existing entries stay.
    void Select(TDPageElement *e);
    void Deselect(TDPageElement *e);
    void Toggle(TDPageElement *e);
    void Clear() { Items.clear(); }
    int Count() const { return int(Items.size()); }
    TDPageElement *Element(int i) const { return Items[std::size_t(i)].Element; }
    // Union of the selected elements' page bounds; empty when nothing is selected.
    TDRect GetExtent() const;
    void RememberPositions();
    // Every element to its remembered centre plus the offsets.
    void MoveAllBy(int dx, int dy);

private:
    struct Entry {
        TDPageElement *Element;
        int CX = 0, CY = 0;
    };
    std::vector<Entry> Items;
};

class TDRoleBox;

class TRoleSelectedList {
public:
    bool IsSelected(const TDRoleBox *r) const;
    void Toggle(TDRoleBox *r);
    void Clear() { Items.clear(); }
    int Count() const { return int(Items.size()); }

private:
    std::vector<TDRoleBox *> Items;
};
