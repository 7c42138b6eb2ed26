#pragma once
// Sorted lists of engine objects (TMList, TMSet), named table indexes (TMIndex), the column-number
// list of generic keys and relations (TMFieldList) and the state of a find-next walk (TMSearchObj).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/mdbbase.h"
#include "engine/mdbexcept.h"

// Largest capacity of a list. A list grown one item at a time holds at most 16,382 items.
constexpr int16_t MaxListSize = 16383;

// A list kept in the ascending order of its items' own Compare under KeyNo, found by binary search.
// The list owns its items: destroying it frees them (table indexes other than index 0 are emptied
// with Clear by their table first).
class TMList : public TMBase {
public:
    static const TMBaseClass ClassInfo;
    TClassRef ClassType() const override { return &ClassInfo; }

    TMList(int16_t AKeyNo, bool AUnique);
    ~TMList() override;
    TMList(const TMList &) = delete;
    TMList &operator=(const TMList &) = delete;

    static TMBase *Load(TStream &Stream, TMBase *Owner, bool HeaderOnly);
    void Store(TStream &Stream, bool HeaderOnly) override;
    // Lists compare by their key numbers (this orders a table's indexes).
    int16_t Compare(const TMBase *Key, int16_t KeyNo) const override;

    // Position of Item or -1. Without duplicates an item with an equal key is found even when it is
    // another object; with duplicates only the very same object.
    virtual int16_t IndexOf(const TMBase *Item) const;
    // Leftmost place of Key; true when an equal item exists.
    virtual bool Find(const TMBase *Key, int16_t &Pos) const;

    int16_t KeyNo;
    bool Duplicates;
    bool Unique;

    int16_t Count() const { return count_; }
    int16_t Capacity() const { return capacity_; }
    // Pos outside 0..Count-1 raises "Record not found.".
    TMBase *Items(int16_t Pos) const
    {
        if (Pos < 0 || Pos >= count_)
            RaiseRecordNotFound();
        return pendingCount_ > 0 ? ItemAside(Pos) : items_[Pos];
    }
    // The Count items in order, one contiguous array (valid until the list changes).
    TMBase *const *Data() const
    {
        Settle();
        return items_.get();
    }

    // Inserts Item at its sorted position (in front of equal items); an equal key without
    // duplicates raises the internal index violation. The list owns the item once it is in.
    int16_t Add(TMBase *Item);
    void InsertAt(int16_t Pos, TMBase *Item);
    void DeleteAt(int16_t Pos);
    void FreeAt(int16_t Pos);
    int16_t Remove(const TMBase *Item);
    // Frees the items from the last to the first; Count and Capacity 0.
    void FreeAll();
    // Count and Capacity 0 without freeing the items.
    void Clear();
    void Grow();
    void SetCapacity(int32_t N);
    bool SameItems(const TMList &Other) const;
    // Removes, without freeing, every item for which Pred is true, keeping the others in order;
    // returns how many went.
    template <class P> int16_t RemoveWhere(P Pred)
    {
        Settle();
        TMBase **items = items_.get();
        uint64_t *keys = keyState_ == ksKeyed ? keys_.get() : nullptr;
        int16_t w = 0;
        for (int16_t r = 0; r < count_; ++r)
            if (!Pred(items[r], r)) {
                if (keys)
                    keys[w] = keys[r];
                items[w++] = items[r];
            }
        int16_t removed = int16_t(count_ - w);
        count_ = w;
        ResetKeysWhenEmpty();
        return removed;
    }

    // The list block (header, item class id, items).
    void StoreList(TStream &Stream, bool HeaderOnly);
    void LoadList(TStream &Stream, TMBase *Owner, bool HeaderOnly);

private:
    // Makes room for one more item.
    void Reserve();
    // Leftmost place of Key among the array items From..To-1 (To when none is above); Found when
    // one is equal.
    int16_t LowerBound(const TMBase *Key, int16_t From, int16_t To, bool &Found) const;
    int16_t LowerBoundKey(uint64_t Key, int16_t From, int16_t To, bool &Found) const;
    // The order key of Item when this list keeps keys and Item gives one of the list's class.
    bool KeyOf(const TMBase *Item, uint64_t &Key) const
    {
        return keyState_ == ksKeyed && Item->ClassType() == keyClass_ && Item->OrderKey(KeyNo, Key);
    }
    // Called for each item that comes in: decides whether the list keeps keys and returns the
    // item's key (0 without keys).
    uint64_t KeyForNew(const TMBase *Item);
    // After items went: an empty list decides anew with its next item.
    void ResetKeysWhenEmpty()
    {
        if (count_ == 0) {
            keyState_ = ksOpen;
            keyClass_ = nullptr;
        }
    }
    // Add of a list that is large enough to collect its new items aside.
    int16_t AddPending(TMBase *Item);
    // Puts Item aside so that it stands at Pos of the list.
    void InsertAside(int16_t Pos, TMBase *Item);
    // The number of items aside in front of list place Pos.
    int AsideBefore(int Pos) const;
    // The item at Pos of the list while items wait aside.
    TMBase *ItemAside(int16_t Pos) const;
    // Merges the items collected aside into the array.
    void Settle() const
    {
        if (pendingCount_ > 0)
            Merge();
    }
    void Merge() const;

    // The array is allocated as items arrive, doubling, never past twice the capacity, so a stored
    // capacity (which a file may claim without holding the items) costs no memory up front. Its first
    // Count - pendingCount_ entries are in order; the array always has room for Count items.
    std::unique_ptr<TMBase *[]> items_;
    // The order keys of the items, place by place, while every item gives one (ksKeyed); the same
    // size as items_ then.
    std::unique_ptr<uint64_t[]> keys_;
    enum TKeyState : uint8_t { ksOpen, ksKeyed, ksPlain };
    TKeyState keyState_ = ksOpen;
    TClassRef keyClass_ = nullptr;
    int32_t allocated_ = 0;
    int16_t count_ = 0;
    int16_t capacity_ = 0;

    // Items added to a large list wait, in their order, in a small array aside, each with the place
    // in the array in front of which it goes (the number of array items before it), so that a run
    // of additions moves the array's items once instead of once per addition. Insertions at a place
    // wait there too. Reading single items looks among them; any other use of the list merges them
    // first. The order is the one the changes one by one would have given.
    struct TPending {
        TMBase *Item;
        uint64_t Key;
        int16_t Before;
    };
    std::unique_ptr<TPending[]> pending_;
    mutable int16_t pendingCount_ = 0;
    bool appended_ = false; // the last addition went to the end
    mutable bool placedAside_ = false; // an item aside came by place, not by key
};

// A list of table records that the grammar builds and compares.
class TMSet : public TMList {
public:
    static const TMBaseClass ClassInfo;
    TClassRef ClassType() const override { return &ClassInfo; }
    using TMList::TMList;
};

class TMIndex;

// Meta class of the index family: adds the constructor that reads an index in position form.
struct TMIndexClass : TMBaseClass {
    using TLoadPositionsFunc = TMIndex *(*)(TStream &Stream, TMIndex *AllRecords, bool HeaderOnly);
    TLoadPositionsFunc LoadPositions;
    constexpr TMIndexClass(const char *AName, const TMetaClass *AParent, TLoadFunc ALoad,
                           TLoadPositionsFunc ALoadPositions)
        : TMBaseClass(AName, AParent, ALoad), LoadPositions(ALoadPositions) {}
};

class TMIndex : public TMList {
public:
    static const TMIndexClass ClassInfo;
    TClassRef ClassType() const override { return &ClassInfo; }

    // A name longer than 60 characters is cut.
    TMIndex(int16_t AKeyNo, const std::string &AName, bool AUnique, bool ASelectable);

    static TMBase *Load(TStream &Stream, TMBase *Owner, bool HeaderOnly);
    void Store(TStream &Stream, bool HeaderOnly) override;
    // Reads the position form: each stored number n puts item n of AllRecords into the index.
    static TMIndex *LoadPositions(TStream &Stream, TMIndex *AllRecords, bool HeaderOnly);
    virtual void StorePositions(TStream &Stream, bool HeaderOnly);

    // Validate (SkipChecks) on every item in order.
    void ValidateRecords(bool SkipChecks);

    std::string Name;
    bool Selectable;

protected:
    void ReadNameAndFlag(TStream &Stream);
    void ReadPositions(TStream &Stream, TMIndex *AllRecords, bool HeaderOnly);
};

// Column numbers of a generic key or of one side of a table relation. Not registered; always
// written without a class id.
class TMFieldList : public TMBase {
public:
    static const TMBaseClass ClassInfo;
    TClassRef ClassType() const override { return &ClassInfo; }

    static TMBase *Load(TStream &Stream, TMBase *Owner, bool HeaderOnly);
    void Store(TStream &Stream, bool HeaderOnly) override;
    int16_t Compare(const TMBase *, int16_t) const override { return 0; }
    void Read(TStream &Stream);

    int16_t Count() const { return static_cast<int16_t>(items_.size()); }
    // i outside 0..Count-1 raises "Record not found.".
    int16_t Items(int16_t i) const
    {
        if (i < 0 || i >= Count())
            RaiseRecordNotFound();
        return items_[size_t(i)];
    }
    void Add(int16_t Column) { items_.push_back(Column); }
    static int32_t ByteSize(int32_t N) { return 2 * N; }

private:
    std::vector<int16_t> items_;
};

// The state of one find-next walk between calls.
class TMSearchObj : public TObject {
public:
    TMSearchObj() { Reset(); }
    void Reset() { FirstCall = true; }
    bool FirstCall = true;
    int16_t Position = 0;
};
