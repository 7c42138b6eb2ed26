#pragma once
// The system's own collections: TCollection (an unsorted, growable array that owns its items), TStack
// on top of it, and TIntegerList (an exact-size list of 16-bit integers).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/exceptions.h"
#include "platform/object.h"

class ECollection : public Exception {
public:
    ECollection() : Exception() {}
};

class ECollectionCapacityError : public ECollection {
public:
    ECollectionCapacityError() = default;
};

class ECollectionPosOutOfBounds : public ECollection {
public:
    ECollectionPosOutOfBounds() = default;
};

// Largest number of entries a collection can hold. A collection grown one item at a time stops at
// 16,382: the growth step after that would pass the limit.
constexpr int16_t MaxCollectionSize = 16383;

// Capacity step of the engine's growable arrays: +4 up to 4, +8 up to 8, +16 up to 16, then +50.
inline int32_t NextGrowCapacity(int32_t Capacity)
{
    if (Capacity <= 4)
        return Capacity + 4;
    if (Capacity <= 8)
        return Capacity + 8;
    if (Capacity <= 16)
        return Capacity + 16;
    return Capacity + 50;
}

class TCollection : public TObject {
public:
    TCollection() = default;
    ~TCollection() override;
    TCollection(const TCollection &) = delete;
    TCollection &operator=(const TCollection &) = delete;

    int16_t Count() const { return count_; }
    int16_t Capacity() const { return capacity_; }

    // Appends Item and returns its index. The collection owns the item once it is in; when the
    // insertion raises (capacity), the item is not in the collection and the caller still owns it.
    int16_t Add(TObject *Item);
    // Index 0..Count, later items move up; grows when full.
    void InsertAt(int16_t Index, TObject *Item);
    // Index 0..Count-1, else ECollectionPosOutOfBounds.
    TObject *Items(int16_t Index) const;
    // Removes without freeing (the caller takes the item over).
    void DeleteAt(int16_t Index);
    // Removes and frees.
    void FreeAt(int16_t Index);
    // Removes the very same object without freeing it and returns its former index; an absent item
    // raises ECollectionPosOutOfBounds.
    int16_t Remove(const TObject *Item);
    // Index of the very same object (identity, never equality), -1 when absent.
    int16_t IndexOf(const TObject *Item) const;
    // Frees every item, first to last; then Count 0 and the array released.
    void FreeAll();
    // Count 0 and the array released; the items are not freed.
    void Clear();
    void Grow();
    // N below Count or above 16,383 raises ECollectionCapacityError.
    void SetCapacity(int32_t N);

    // Typed conveniences.
    template <class T> int16_t Add(std::unique_ptr<T> &&Item)
    {
        int16_t i = Add(static_cast<TObject *>(Item.get()));
        Item.release();
        return i;
    }
    template <class T> void InsertAt(int16_t Index, std::unique_ptr<T> &&Item)
    {
        InsertAt(Index, static_cast<TObject *>(Item.get()));
        Item.release();
    }
    // The item at Index as T, nullptr when it is of another class.
    template <class T> T *ItemAs(int16_t Index) const { return dynamic_cast<T *>(Items(Index)); }

private:
    void CheckIndex(int32_t Index) const;

    std::unique_ptr<TObject *[]> items_;
    int16_t count_ = 0;
    int16_t capacity_ = 0;
};

// A stack over TCollection; its top is the last item.
class TStack : public TCollection {
public:
    void Push(TObject *Item) { Add(Item); }
    template <class T> void Push(std::unique_ptr<T> &&Item) { Add(std::move(Item)); }
    // The last item, removed without freeing (the caller owns it then), or nullptr when empty.
    TObject *Pop();
    // The last item without removing it, or nullptr when empty.
    TObject *Top() const;
};

// A list of 16-bit signed integers whose storage always has exactly Count entries.
class TIntegerList : public TObject {
public:
    int16_t Count() const { return static_cast<int16_t>(items_.size()); }
    void Add(int16_t Value);
    // Nothing when the list is empty; otherwise Index must be 0..Count-1.
    void Delete(int16_t Index);
    int16_t Items(int16_t Index) const;
    int16_t IndexOf(int16_t Value) const;
    static int32_t ByteSize(int32_t N) { return 2 * N; }

private:
    std::vector<int16_t> items_;
};
