/*
 * Keeps the picked page elements and role boxes as unowned pointers in the order they were picked,
 * and moves, aligns, spaces or deletes the picked elements. Entry and highlight change together:
 * selecting marks an element, and deselecting unmarks it. Each element entry also stores a centre,
 * which the moving operations use as their starting point. The host drawing is optional; with one,
 * toggling an object or fact type element also refreshes the connect dots in the selection.
 */
#include "diagram/core/selectedlist.h"

#include <algorithm>
#include <climits>

#include "diagram/core/paintcanvas.h"
#include "diagram/core/rolebox.h"

// Compares pointers only. Null is never found, since Select refuses to store it.
int TSelectedList::IndexOfElement(const TDPageElement *e) const
{
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (Items[i].Element == e)
            return int(i);
    return -1;
}

void TSelectedList::Remember(TSelected &s)
{
    // The halves are truncated: Left 10 with Width 25 gives centre 22.
    s.X = s.Element->CenterX();
    s.Y = s.Element->CenterY();
}

void TSelectedList::Select(TDPageElement *e)
{
    if (!e || IsSelected(e))
        return;
    TSelected s{e};
    // The centre is stored at once, so MoveAllBy has a start even if RememberPositions was not
    // called.
    Remember(s);
    Items.push_back(s);
    e->SetMarked(true);
}

void TSelectedList::Deselect(TDPageElement *e)
{
    int i = IndexOfElement(e);
    if (i < 0)
        return;
    // The entry goes before the unmarking, so code run by SetMarked already sees the element as
    // not selected. Later entries keep their order, which alignment depends on.
    Items.erase(Items.begin() + i);
    e->SetMarked(false);
}

void TSelectedList::Toggle(TDPageElement *e)
{
    if (!e)
        return;
    if (IsSelected(e))
        Deselect(e);
    else
        Select(e);
    if (e->IsOTFT())
        SyncLineDots();
}

void TSelectedList::SyncLineDots()
{
    if (!Drawing)
        return;
    // Old dots are dropped first, so that only dots belonging to the players now selected come
    // back.
    Drawing->DeselectAllDots();
    // The host may add dots to the selection while we walk it: take the players first.
    std::vector<TDPageElement *> players;
    for (const TSelected &s : Items)
        if (s.Element->PlaysRoles())
            players.push_back(s.Element);
    for (TDPageElement *p : players)
        Drawing->SelectDotsOfMarkedRoles(p);
}

void TSelectedList::Clear()
{
    std::vector<TSelected> old;
    // The swap empties the list before any SetMarked call, so a call back into the selection
    // cannot disturb this loop.
    old.swap(Items);
    for (const TSelected &s : old)
        s.Element->SetMarked(false);
}

void TSelectedList::DeleteSelectedOTFTs()
{
    for (;;) {
        // The search starts afresh each round, because freeing an element may take other entries
        // out of the list and invalidate an iterator. Each round drops at least one entry, so the
        // loop ends.
        auto it = std::find_if(Items.begin(), Items.end(), [](const TSelected &s) { return s.Element->IsOTFT(); });
        if (it == Items.end())
            break;
        TDPageElement *e = it->Element;
        // Deselect must come before FreeElement: it calls SetMarked on the element, which has to
        // be alive.
        Deselect(e);
        if (Drawing)
            Drawing->FreeElement(e);
    }
    Clear();
}

TDRect TSelectedList::GetExtent() const
{
    if (Items.empty())
        return {};
    TDRect r = Items.front().Element->PageBounds();
    // Works on edges, as widths cannot be merged directly: {10, 10, 20, 20} and {50, 0, 10, 40}
    // give edges 10, 0, 60, 40 and the result {10, 0, 50, 40}.
    int l = r.Left, t = r.Top, rt = r.Right(), b = r.Bottom();
    for (const TSelected &x : Items) {
        TDRect e = x.Element->PageBounds();
        l = std::min(l, e.Left);
        t = std::min(t, e.Top);
        rt = std::max(rt, e.Right());
        b = std::max(b, e.Bottom());
    }
    return {l, t, rt - l, b - t};
}

void TSelectedList::RememberPositions()
{
    for (TSelected &x : Items)
        Remember(x);
}

// Offsets count from the remembered centres, not from the current place: a call with dx 10 and
// then one with dx 15 aim at X + 15, not X + 25. Rounding or snapping therefore does not add up
// during a drag.
void TSelectedList::MoveAllBy(int dx, int dy)
{
    for (TSelected &x : Items)
        x.Element->MoveCenterTo(x.X + dx, x.Y + dy);
}

void TSelectedList::AlignEdge(bool last)
{
    if (Items.size() < 2)
        return;
    auto roleBox = [last](const TDPageElement *e) { return last ? e->LastRoleBox() : e->FirstRoleBox(); };
    TSelected &first = Items.front();
    // The stored centre may date from before an earlier move, so it is taken again.
    Remember(first);
    const TDPageElement *ref = roleBox(first.Element);
    const int refX = ref ? ref->CenterX() : first.X;
    for (std::size_t i = 1; i < Items.size(); ++i) {
        TSelected &s = Items[i];
        Remember(s);
        // Shifts the element by the distance between its role box and the reference. With refX
        // 100, a centre at 240 and a box at 210, the element goes to 130 and its box to 100. An
        // element without role boxes puts its own centre on refX.
        if (const TDPageElement *box = roleBox(s.Element))
            s.Element->MoveCenterXTo(s.X + (refX - box->CenterX()));
        else
            s.Element->MoveCenterXTo(refX);
    }
}

void TSelectedList::AlignCenters(bool horizontal)
{
    if (Items.size() < 2)
        return;
    Remember(Items.front());
    const int ref = horizontal ? Items.front().X : Items.front().Y;
    for (std::size_t i = 1; i < Items.size(); ++i) {
        Remember(Items[i]);
        if (horizontal)
            Items[i].Element->MoveCenterXTo(ref);
        else
            Items[i].Element->MoveCenterYTo(ref);
    }
}

// Places follow selection order, not the present order on the page: centres 100, 10 and 60 become
// 10, 55 and 100.
void TSelectedList::Space(bool horizontal)
{
    if (Items.size() <= 2)
        return;
    int lo = INT_MAX, hi = INT_MIN;
    for (TSelected &s : Items) {
        Remember(s);
        const int v = horizontal ? s.X : s.Y;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // At least three entries exist here, so the divisor is 2 or more. The division drops the
    // remainder.
    const int step = (hi - lo) / int(Items.size() - 1);
    for (std::size_t i = 0; i < Items.size(); ++i) {
        const int v = lo + int(i) * step;
        if (horizontal)
            Items[i].Element->MoveCenterXTo(v);
        else
            Items[i].Element->MoveCenterYTo(v);
    }
}

void TSelectedList::AlignLeft() { AlignEdge(false); }
void TSelectedList::AlignRight() { AlignEdge(true); }
void TSelectedList::AlignCentersX() { AlignCenters(true); }
void TSelectedList::SpaceX() { Space(true); }
void TSelectedList::AlignTops() { AlignCenters(false); }
void TSelectedList::AlignBottoms() { AlignCenters(false); }
void TSelectedList::AlignCentersY() { AlignCenters(false); }
void TSelectedList::SpaceY() { Space(false); }

void TSelectedList::Align(uint8_t horizontal, uint8_t vertical)
{
    switch (horizontal) {
    case acLeft: AlignLeft(); break;
    case acRight: AlignRight(); break;
    case acCenters: AlignCentersX(); break;
    case acSpace: SpaceX(); break;
    default: break;
    }
    switch (vertical) {
    case acTops: AlignTops(); break;
    case acBottoms: AlignBottoms(); break;
    case acCenters: AlignCentersY(); break;
    case acSpace: SpaceY(); break;
    default: break;
    }
}

void TRoleSelectedList::Mark(TDRoleBox *r, bool on)
{
    r->SetMarked(on);
    // The brush is set last, so this colour stands whatever SetMarked does to it.
    r->SetBrushColour(on ? clLime : clWindow);
}

int TRoleSelectedList::IndexOf(const TDRoleBox *r) const
{
    auto it = std::find(Items.begin(), Items.end(), r);
    return it == Items.end() ? -1 : int(it - Items.begin());
}

bool TRoleSelectedList::IsSelected(const TDRoleBox *r) const { return IndexOf(r) >= 0; }

void TRoleSelectedList::Toggle(TDRoleBox *r)
{
    if (!r)
        return;
    int i = IndexOf(r);
    if (i >= 0) {
        Items.erase(Items.begin() + i);
        Mark(r, false);
    } else {
        Items.push_back(r);
        Mark(r, true);
    }
}

void TRoleSelectedList::Select(TDRoleBox *r)
{
    if (!r)
        return;
    // A box already in the list is marked and coloured again, but not added twice.
    Mark(r, true);
    if (!IsSelected(r))
        Items.push_back(r);
}

void TRoleSelectedList::Remove(TDRoleBox *r)
{
    int i = IndexOf(r);
    if (i >= 0)
        Items.erase(Items.begin() + i);
}

void TRoleSelectedList::Clear()
{
    std::vector<TDRoleBox *> old;
    // Emptied before the boxes are touched, as in the element selection's Clear.
    old.swap(Items);
    for (TDRoleBox *r : old)
        Mark(r, false);
}

int16_t TRoleOrder::PositionOf(int32_t roleId) const
{
    for (const TRoleOrderItem &i : Items)
        if (i.RoleId == roleId)
            return i.Position;
    return -1;
}
