/*
 * Implements an owning pointer array, a stack on its end and a list of 16-bit integers. Insertions
 * go through InsertAt, which grows the array by way of SetCapacity when it is full; removals go
 * through DeleteAt, which closes the gap and leaves the item alive. Only FreeAt and FreeAll, which
 * the destructor calls, delete items.
 */
#include "engine/collections.h"

#include <algorithm>

TCollection::~TCollection()
{
    FreeAll();
}

void TCollection::CheckIndex(int32_t Index) const
{
    if (Index < 0 || Index >= count_)
        throw ECollectionPosOutOfBounds();
}

int16_t TCollection::Add(TObject *Item)
{
    int16_t i = count_;
    InsertAt(i, Item);
    return i;
}

void TCollection::InsertAt(int16_t Index, TObject *Item)
{
    if (Index < 0 || Index > count_)
        throw ECollectionPosOutOfBounds();
    // Growing comes before any change, so a capacity error leaves the collection as it was. The
    // raw pointer is fetched afterwards because SetCapacity replaces the array.
    if (count_ == capacity_)
        Grow();
    TObject **a = items_.get();
    // Moves from the end because the ranges overlap: with Count 3 and Index 1, entry 2 goes to 3
    // and then 1 to 2.
    std::move_backward(a + Index, a + count_, a + count_ + 1);
    a[Index] = Item;
    ++count_;
}

TObject *TCollection::Items(int16_t Index) const
{
    CheckIndex(Index);
    return items_[Index];
}

void TCollection::DeleteAt(int16_t Index)
{
    CheckIndex(Index);
    TObject **a = items_.get();
    std::move(a + Index + 1, a + count_, a + Index);
    --count_;
}

void TCollection::FreeAt(int16_t Index)
{
    TObject *item = Items(Index);
    // The guard deletes the item on leaving the function, after DeleteAt has taken it out, so its
    // destructor no longer finds it in the collection.
    struct Free {
        TObject *p;
        ~Free() { delete p; }
    } guard{item};
    DeleteAt(Index);
}

int16_t TCollection::Remove(const TObject *Item)
{
    int16_t i = IndexOf(Item);
    if (i < 0)
        throw ECollectionPosOutOfBounds();
    DeleteAt(i);
    return i;
}

int16_t TCollection::IndexOf(const TObject *Item) const
{
    for (int16_t i = 0; i < count_; ++i)
        if (items_[i] == Item)
            return i;
    return -1;
}

void TCollection::FreeAll()
{
    // The array leaves the collection first, so a destructor that looks at the collection sees it
    // empty, and the collection is empty whatever an item's destructor does.
    std::unique_ptr<TObject *[]> a = std::move(items_);
    int16_t n = count_;
    count_ = 0;
    capacity_ = 0;
    for (int16_t i = 0; i < n; ++i)
        delete a[i];
}

void TCollection::Clear()
{
    items_.reset();
    count_ = 0;
    capacity_ = 0;
}

void TCollection::Grow()
{
    // Capacities run 0, 4, 8, 16, 32, 82 and on by 50 up to 16,382; the next step asks for 16,432
    // and raises.
    SetCapacity(NextGrowCapacity(capacity_));
}

void TCollection::SetCapacity(int32_t N)
{
    if (N < count_ || N > MaxCollectionSize)
        throw ECollectionCapacityError();
    if (N == capacity_)
        return;
    std::unique_ptr<TObject *[]> a;
    if (N > 0) {
        a = std::make_unique<TObject *[]>(static_cast<size_t>(N));
        std::copy(items_.get(), items_.get() + count_, a.get());
    }
    items_ = std::move(a);
    capacity_ = static_cast<int16_t>(N);
}

TObject *TStack::Pop()
{
    if (Count() == 0)
        return nullptr;
    TObject *item = Items(static_cast<int16_t>(Count() - 1));
    DeleteAt(static_cast<int16_t>(Count() - 1));
    return item;
}

TObject *TStack::Top() const
{
    if (Count() == 0)
        return nullptr;
    return Items(static_cast<int16_t>(Count() - 1));
}

void TIntegerList::Add(int16_t Value)
{
    // Keeps Count and every index within int16_t.
    if (items_.size() >= 32767)
        throw ECollectionCapacityError();
    items_.push_back(Value);
}

void TIntegerList::Delete(int16_t Index)
{
    if (items_.empty())
        return;
    if (Index < 0 || Index >= Count())
        throw ECollectionPosOutOfBounds();
    items_.erase(items_.begin() + Index);
}

int16_t TIntegerList::Items(int16_t Index) const
{
    if (Index < 0 || Index >= Count())
        throw ECollectionPosOutOfBounds();
    return items_[static_cast<size_t>(Index)];
}

int16_t TIntegerList::IndexOf(int16_t Value) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == Value)
            return static_cast<int16_t>(i);
    return -1;
}
