/*
 * Keeps names in a sorted vector and finds them by binary search. Find serves both Add, which
 * inserts at the position it returns, and SearchOTFT, through which the two drawing methods reach
 * an entry to switch its status. Names differing only in the case of A-Z share one entry.
 */
#include "diagram/forms/otftypes.h"

namespace {
// Folding goes to upper case, so '_' (95) sorts after 'Z' (90). When one name begins the other,
// the shorter comes first: "Car" before "CARS".
int CompareText(const std::string &a, const std::string &b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 32);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
} // namespace

size_t TOTFTypes::Find(const std::string &Name, bool &Found) const
{
    // Entries before lo are below Name and those from hi on are not, so lo ends at the match or
    // the insertion point, 0 for an empty list.
    size_t lo = 0, hi = items_.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (CompareText(items_[mid].first, Name) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    Found = lo < items_.size() && CompareText(items_[lo].first, Name) == 0;
    return lo;
}

int TOTFTypes::Add(const std::string &Name, uint8_t Code, int16_t Status)
{
    bool found;
    const size_t at = Find(Name, found);
    // An existing entry keeps its Code and Status.
    if (!found)
        items_.emplace(items_.begin() + std::ptrdiff_t(at), Name, std::make_unique<TOTFTypeStatusObj>(Code, Status));
    return int(at);
}

TOTFTypeStatusObj *TOTFTypes::AddToDrawing(const std::string &Name)
{
    TOTFTypeStatusObj *obj = SearchOTFT(Name);
    if (!obj || obj->Status != 1)
        return nullptr;
    obj->Status = 0;
    return obj;
}

bool TOTFTypes::RemoveFromDrawing(const std::string &Name)
{
    TOTFTypeStatusObj *obj = SearchOTFT(Name);
    if (!obj || obj->Status != 0)
        return false;
    obj->Status = 1;
    return true;
}

void TOTFTypes::RemoveAll() { items_.clear(); }

TOTFTypeStatusObj *TOTFTypes::SearchOTFT(const std::string &Name) const
{
    bool found;
    const size_t at = Find(Name, found);
    return found ? items_[at].second.get() : nullptr;
}

std::vector<std::pair<std::string, TOTFTypeStatusObj *>> TOTFTypes::Entries() const
{
    std::vector<std::pair<std::string, TOTFTypeStatusObj *>> out;
    out.reserve(items_.size());
    // The pointers stay owned by the list and dangle after RemoveAll.
    for (const auto &[name, obj] : items_)
        out.emplace_back(name, obj.get());
    return out;
}
