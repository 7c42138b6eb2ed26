#pragma once

// Element and role box selections of a drawing page, the alignment operations over the element
// selection, and the role order kept across a rebuild of a fact type element.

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
    // Highlight while selected.
    virtual void SetMarked(bool) {}
    // An object or fact type element.
    virtual bool IsOTFT() const { return false; }
    // An element that plays roles: a nominalized fact type or label type element.
    virtual bool PlaysRoles() const { return false; }
    // A fact type element's first and last role box (nil for every other element).
    virtual const TDPageElement *FirstRoleBox() const { return nullptr; }
    virtual const TDPageElement *LastRoleBox() const { return nullptr; }
    int CenterX() const { auto r = PageBounds(); return r.Width / 2 + r.Left; }
    int CenterY() const { auto r = PageBounds(); return r.Height / 2 + r.Top; }
    void MoveCenterXTo(int x) { MoveCenterTo(x, CenterY()); }
    void MoveCenterYTo(int y) { MoveCenterTo(CenterX(), y); }
};

// What the element selection asks of its drawing: the connect dots of relation lines, and freeing
// an element it deselected.
class TDSelectionHost {
public:
    virtual ~TDSelectionHost() = default;
    virtual void DeselectAllDots() {}
    // The dots of the element's lines whose role box is marked join the selection.
    virtual void SelectDotsOfMarkedRoles(TDPageElement *) {}
    virtual void FreeElement(TDPageElement *) {}
};

// Alignment codes, one byte per axis.
enum TDAlignCode : uint8_t {
    acNone = 0,
    acTops = 1,
    acBottoms = 2,
    acLeft = 3,
    acRight = 4,
    acCenters = 5,
    acSpace = 6,
};

class TSelectedList {
public:
    explicit TSelectedList(TDSelectionHost *drawing = nullptr) : Drawing(drawing) {}
    // The entries are dropped without touching the elements: the drawing empties the selection
    // before it frees elements, and elements leave it when they go.
    ~TSelectedList() = default;
    TSelectedList(const TSelectedList &) = delete;
    TSelectedList &operator=(const TSelectedList &) = delete;

    TDSelectionHost *Drawing;

    int IndexOfElement(const TDPageElement *e) const;
    bool IsSelected(const TDPageElement *e) const { return IndexOfElement(e) >= 0; }
    // Appends a marked entry unless the element is selected already.
    void Select(TDPageElement *e);
    // Unmarks the element and drops its entry when present.
    void Deselect(TDPageElement *e);
    void Remove(TDPageElement *e) { Deselect(e); }
    // Select when absent, else Deselect; then, for an OTFT element, SyncLineDots.
    void Toggle(TDPageElement *e);
    void SyncLineDots();
    // Every entry unmarked and dropped.
    void Clear();
    // Frees every selected OTFT element (deselecting it first), then empties the selection.
    void DeleteSelectedOTFTs();
    int Count() const { return int(Items.size()); }
    TDPageElement *Element(int i) const { return Items[std::size_t(i)].Element; }
    // Union of the selected elements' page bounds; empty when nothing is selected.
    TDRect GetExtent() const;
    void RememberPositions();
    // Every element to its remembered centre plus the offsets.
    void MoveAllBy(int dx, int dy);

    // Alignment, in selection order; the first entry is the reference of the align operations.
    void AlignLeft();
    void AlignRight();
    void AlignCentersX();
    void SpaceX();
    void AlignTops();
    void AlignBottoms();
    void AlignCentersY();
    void SpaceY();
    // The horizontal code, then the vertical one; unknown codes change nothing.
    void Align(uint8_t horizontal, uint8_t vertical);

private:
    struct TSelected {
        TDPageElement *Element;
        int X = 0, Y = 0; // centre when selected or last remembered
    };
    void Remember(TSelected &s);
    void AlignEdge(bool last);
    void Space(bool horizontal);
    void AlignCenters(bool horizontal);
    std::vector<TSelected> Items;
};

class TDRoleBox;

// Role boxes picked for a constraint; not owned. A selected box is marked with a lime brush, a
// deselected one unmarked with the window brush.
class TRoleSelectedList {
public:
    // Drops the entries without touching the boxes: the drawing empties the list before it frees
    // elements, and a box leaves it when it goes.
    ~TRoleSelectedList() = default;

    bool IsSelected(const TDRoleBox *r) const;
    int IndexOf(const TDRoleBox *r) const;
    // Removes a selected box (unmarked), else appends it (marked).
    void Toggle(TDRoleBox *r);
    // Marks the box; appends it when absent.
    void Select(TDRoleBox *r);
    // Drops the box without marking (a box that goes away).
    void Remove(TDRoleBox *r);
    // Every entry unmarked; the list emptied.
    void Clear();
    int Count() const { return int(Items.size()); }
    TDRoleBox *Role(int i) const { return Items[std::size_t(i)]; }

private:
    static void Mark(TDRoleBox *r, bool on);
    std::vector<TDRoleBox *> Items;
};

// Left-to-right positions of a fact type element's role boxes by role id.
class TRoleOrder {
public:
    struct TRoleOrderItem {
        int32_t RoleId;
        int16_t Position;
    };
    void Add(int32_t roleId, int16_t position) { Items.push_back({roleId, position}); }
    // Position of the first item with that id, -1 when none.
    int16_t PositionOf(int32_t roleId) const;
    int Count() const { return int(Items.size()); }

private:
    std::vector<TRoleOrderItem> Items;
};
