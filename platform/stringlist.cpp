/*
 * Keeps each text line and its object pointer together in one vector, so they move as a pair.
 * OwnsObjects is consulted when an object is removed or replaced, not when it is added, so
 * changing the flag also affects objects already in the list. Bad indexes throw before anything is
 * changed.
 */
#include "platform/stringlist.h"

TStringList::~TStringList()
{
    Clear();
}

void TStringList::Check(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EStringListError("List index out of bounds");
}

int TStringList::AddObject(const std::string &S, TObject *Object)
{
    lines_.push_back({S, Object});
    return Count() - 1;
}

void TStringList::InsertObject(int Index, const std::string &S, TObject *Object)
{
    // An index equal to Count is allowed here and appends; Check would reject it.
    if (Index < 0 || Index > Count())
        throw EStringListError("List index out of bounds");
    lines_.insert(lines_.begin() + Index, Line{S, Object});
}

void TStringList::Delete(int Index)
{
    Check(Index);
    TObject *o = lines_[static_cast<size_t>(Index)].Object;
    // The line goes before its object is deleted, so a destructor that looks at the list no longer
    // finds it.
    lines_.erase(lines_.begin() + Index);
    if (OwnsObjects)
        delete o;
}

void TStringList::Clear()
{
    // The list is already empty while the objects are being deleted.
    std::vector<Line> old;
    old.swap(lines_);
    if (OwnsObjects)
        for (Line &l : old)
            delete l.Object;
}

const std::string &TStringList::Strings(int Index) const
{
    Check(Index);
    return lines_[static_cast<size_t>(Index)].S;
}

void TStringList::SetString(int Index, const std::string &S)
{
    Check(Index);
    lines_[static_cast<size_t>(Index)].S = S;
}

TObject *TStringList::Objects(int Index) const
{
    Check(Index);
    return lines_[static_cast<size_t>(Index)].Object;
}

void TStringList::SetObject(int Index, TObject *Object)
{
    Check(Index);
    TObject *&slot = lines_[static_cast<size_t>(Index)].Object;
    // Storing the same pointer again must not free the object it still refers to.
    if (OwnsObjects && slot != Object)
        delete slot;
    slot = Object;
}

int TStringList::IndexOf(const std::string &S) const
{
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].S == S)
            return static_cast<int>(i);
    return -1;
}

std::string TStringList::Text() const
{
    std::string t;
    for (const Line &l : lines_) {
        t += l.S;
        t += "\r\n";
    }
    return t;
}
