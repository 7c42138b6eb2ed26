#include "diagram/core/selectedlist.h"

#include <algorithm>

bool TSelectedList::IsSelected(const TDPageElement *e) const
{
    return std::any_of(Items.begin(), Items.end(), [e](const Entry &x) { return x.Element == e; });
}

void TSelectedList::Select(TDPageElement *e)
{
    if (e && !IsSelected(e))
        Items.push_back({e});
}

void TSelectedList::Deselect(TDPageElement *e)
{
    std::erase_if(Items, [e](const Entry &x) { return x.Element == e; });
}

void TSelectedList::Toggle(TDPageElement *e)
{
    if (IsSelected(e))
        Deselect(e);
    else
        Select(e);
}

TDRect TSelectedList::GetExtent() const
{
    if (Items.empty())
        return {};
    TDRect r = Items.front().Element->PageBounds();
    int l = r.Left, t = r.Top, rt = r.Right(), b = r.Bottom();
    for (const Entry &x : Items) {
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
    for (Entry &x : Items) {
        x.CX = x.Element->CenterX();
        x.CY = x.Element->CenterY();
    }
}

void TSelectedList::MoveAllBy(int dx, int dy)
{
    for (Entry &x : Items)
        x.Element->MoveCenterTo(x.CX + dx, x.CY + dy);
}

bool TRoleSelectedList::IsSelected(const TDRoleBox *r) const
{
    return std::find(Items.begin(), Items.end(), r) != Items.end();
}

void TRoleSelectedList::Toggle(TDRoleBox *r)
{
    auto it = std::find(Items.begin(), Items.end(), r);
    if (it != Items.end())
        Items.erase(it);
    else if (r)
        Items.push_back(r);
}
