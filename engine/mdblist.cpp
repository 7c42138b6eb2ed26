/*
 * Keeps lists of object pointers in key order and streams them. Places are found by binary search,
 * over an array of 64-bit order keys while the items supply them and through Compare otherwise. In
 * larger lists, insertions wait in a small aside array and are merged in batches; code that
 * indexes the main array directly must call Settle first. A list normally frees its items, but an
 * index can also be stored as record positions and rebuilt over records that belong to another
 * index. Lists of column numbers are streamed here too.
 */
#include "engine/mdblist.h"

#include <algorithm>
#include <cstring>

#include "engine/collections.h"
#include "engine/mdbrecord.h"
#include "engine/streamhelpers.h"
#include "platform/binio.h"
#include "platform/stream.h"

using namespace binio;

// The arguments are the name, the parent class and the loader. TMSet has no loader, so LoadMBase
// refuses it.
const TMBaseClass TMList::ClassInfo("TMList", nullptr, &TMList::Load);
const TMBaseClass TMSet::ClassInfo("TMSet", &TMList::ClassInfo, nullptr);
const TMIndexClass TMIndex::ClassInfo("TMIndex", &TMList::ClassInfo, &TMIndex::Load, &TMIndex::LoadPositions);
const TMBaseClass TMFieldList::ClassInfo("TMFieldList", nullptr, &TMFieldList::Load);

std::unique_ptr<TMBase> LoadMBase(TClassRef Class, TStream &Stream, TMBase *Owner, bool HeaderOnly)
{
    // A class reference of another kind, or one without a loader, is refused before anything is
    // read from the stream.
    auto *cls = dynamic_cast<const TMBaseClass *>(Class);
    if (!cls || !cls->Load)
        throw EClassRegUnknownClass();
    return std::unique_ptr<TMBase>(cls->Load(Stream, Owner, HeaderOnly));
}

std::string UpperCase(const std::string &S)
{
    std::string r(S);
    for (char &c : r)
        c = UpCaseChar(c);
    return r;
}

int CompareTextUpper(const std::string &A, const std::string &B)
{
    size_t n = A.size() < B.size() ? A.size() : B.size();
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so that bytes above 127 sort after the ASCII letters and not
        // before them.
        auto a = static_cast<unsigned char>(UpCaseChar(A[i]));
        auto b = static_cast<unsigned char>(UpCaseChar(B[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    // With an equal common part the shorter text comes first: "ab" against "ABC" agrees for two
    // characters and gives -1.
    return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

// ---- TMList

TMList::TMList(int16_t AKeyNo, bool AUnique) : KeyNo(AKeyNo), Duplicates(!AUnique), Unique(AUnique) {}

// The destructor frees the items, so a list that only borrows them must be emptied with Clear
// beforehand.
TMList::~TMList() { FreeAll(); }

int16_t TMList::Compare(const TMBase *Key, int16_t) const
{
    // Lists are ordered among themselves by key number; Key must be a TMList, as the cast does not
    // check it.
    auto *other = static_cast<const TMList *>(Key);
    return KeyNo < other->KeyNo ? -1 : (KeyNo > other->KeyNo ? 1 : 0);
}

namespace {
// A list of at least this many items collects its additions aside.
constexpr int16_t PendingFrom = 128;
// Most items collected aside before they are merged.
constexpr int16_t PendingMost = 256;

// Items collected aside before a merge for a list of N items: about the square root of 2N, which
// balances the moves inside the aside array against the moves of the merges.
int16_t PendingLimit(int N)
{
    // Steps of 16 until the square reaches 2N: 128 items give 16 (16 * 16 = 256), 1000 items give
    // 48 (32 * 32 = 1024 is below 2000, 48 * 48 = 2304 is not).
    int r = 16;
    while (r < PendingMost && r * r < 2 * N)
        r += 16;
    return int16_t(r);
}
} // namespace

int16_t TMList::LowerBoundKey(uint64_t Key, int16_t From, int16_t To, bool &Found) const
{
    // Branch-free halving over the keys; the first key not below Key is the place.
    const uint64_t *keys = keys_.get();
    const uint64_t *base = keys + From;
    int n = To - From;
    if (n <= 0) {
        Found = false;
        return From;
    }
    // The base moves onto an item below Key, not past it, so the last step may add one. For keys
    // 10 20 30 40 50 and Key 35, base moves to 30 and stays there as n shrinks to 1; 30 is below
    // 35, so the place is 3.
    while (n > 1) {
        const int half = n >> 1;
        __builtin_prefetch(base + (half >> 1));
        __builtin_prefetch(base + half + (half >> 1));
        base = base[half] < Key ? base + half : base;
        n -= half;
    }
    const int pos = int(base - keys) + (*base < Key ? 1 : 0);
    // The place may be To itself, where there is no key to read, so the bound is tested first.
    Found = pos < To && keys[pos] == Key;
    return int16_t(pos);
}

// Decides with each new item whether the list keeps order keys. The first item settles it; a later
// item of another class, or one without an order key, ends it for the whole list, and this method
// does not turn keys on again from ksPlain.
uint64_t TMList::KeyForNew(const TMBase *Item)
{
    uint64_t k = 0;
    switch (keyState_) {
    case ksOpen:
        if (Item->OrderKey(KeyNo, k)) {
            keyState_ = ksKeyed;
            keyClass_ = Item->ClassType();
            // The item array may already exist without a key array; the two must have the same
            // room, because they are indexed alike.
            if (allocated_ > 0 && !keys_)
                keys_.reset(new uint64_t[size_t(allocated_)]);
        } else {
            keyState_ = ksPlain;
            keys_.reset();
        }
        break;
    case ksKeyed:
        if (Item->ClassType() != keyClass_ || !Item->OrderKey(KeyNo, k)) {
            keyState_ = ksPlain;
            keys_.reset();
            k = 0;
        }
        break;
    case ksPlain:
        break;
    }
    return k;
}

int16_t TMList::LowerBound(const TMBase *Key, int16_t From, int16_t To, bool &Found) const
{
    uint64_t k;
    // With a key for the sought item, the search reads only the key array and does not touch the
    // items.
    if (KeyOf(Key, k))
        return LowerBoundKey(k, From, To, Found);
    int lo = From, hi = To - 1;
    bool found = false;
    TMBase *const *items = items_.get();
    const bool dups = Duplicates;
    const int16_t key = KeyNo;
    while (lo <= hi) {
        int mid = (lo + hi) >> 1;
        // Fetch the two items the next step may look at while this one is compared.
        if (hi - lo > 8) {
            __builtin_prefetch(items[(lo + mid - 1) >> 1]);
            __builtin_prefetch(items[(mid + 1 + hi) >> 1]);
        }
        int16_t c = items[mid]->Compare(Key, key);
        if (c < 0)
            lo = mid + 1;
        else {
            hi = mid - 1;
            // With duplicates the search goes on to the left and ends at the first equal item.
            // Without them, setting lo to mid ends the loop at once with mid as the result.
            if (c == 0) {
                found = true;
                if (!dups)
                    lo = mid;
            }
        }
    }
    Found = found;
    return static_cast<int16_t>(lo);
}

// When nothing equal is found, Pos is the place where Key would have to be inserted.
bool TMList::Find(const TMBase *Key, int16_t &Pos) const
{
    Settle();
    bool found;
    Pos = LowerBound(Key, 0, count_, found);
    return found;
}

int16_t TMList::IndexOf(const TMBase *Item) const
{
    int16_t pos;
    if (!Find(Item, pos))
        return -1;
    // Find stops at the first of several equal items, so the object itself is looked for from
    // there on. Without duplicates, the item with the equal key is taken, whichever object it is.
    if (Duplicates)
        while (pos < count_ && items_[pos] != Item)
            ++pos;
    return pos < count_ ? pos : int16_t(-1);
}

int16_t TMList::Add(TMBase *Item)
{
    // Once items wait aside, additions keep going there, because Find would merge them on every
    // call.
    if (count_ >= PendingFrom || pendingCount_ > 0)
        return AddPending(Item);
    int16_t pos;
    // With duplicates allowed, Pos is that of the first equal item, so the new one goes in front
    // of its equals.
    if (Find(Item, pos) && !Duplicates)
        RaiseInternalIndexViolation(this);
    InsertAt(pos, Item);
    return pos;
}

// Finds the new item's place among the merged and the waiting items without merging them. An item
// aside records in Before how many array items stand ahead of it.
int16_t TMList::AddPending(TMBase *Item)
{
    // Items put aside by place need not be in key order among themselves: search the merged list.
    if (placedAside_)
        Settle();
    const int16_t key = KeyNo;
    const bool dups = Duplicates;
    const int16_t inArray = int16_t(count_ - pendingCount_);
    const int waiting = pendingCount_;
    TMBase *const *items = items_.get();
    uint64_t k = 0;
    const bool keyed = KeyOf(Item, k);
    // Item aside or at array place P against the new one.
    auto cmpAside = [&](int At) -> int {
        if (keyed)
            return pending_[At].Key < k ? -1 : (pending_[At].Key > k ? 1 : 0);
        return pending_[At].Item->Compare(Item, key);
    };
    auto cmpArray = [&](int P) -> int {
        if (keyed)
            return keys_[P] < k ? -1 : (keys_[P] > k ? 1 : 0);
        return items[P]->Compare(Item, key);
    };
    bool found = false;
    int16_t before;
    int at;
    // Both comparisons are strict, so an item equal to the last one takes the full search, where
    // duplicates are noticed.
    if (appended_ && (waiting == 0 || cmpAside(waiting - 1) < 0) && (inArray == 0 || cmpArray(inArray - 1) < 0)) {
        // Additions in ascending order go to the end: one comparison with the last item of each.
        before = inArray;
        at = waiting;
    } else {
        // The items aside are in order too: the new one goes in front of the first of them that
        // is not below it, and its place in the array lies between the places of that one and
        // of the one before it; an equal item aside has the very place.
        int lo = 0, hi = waiting - 1;
        while (lo <= hi) {
            const int mid = (lo + hi) >> 1;
            const int c = cmpAside(mid);
            if (c < 0)
                lo = mid + 1;
            else {
                hi = mid - 1;
                if (c == 0) {
                    found = true;
                    if (!dups)
                        lo = mid;
                }
            }
        }
        at = lo;
        // Only the array part between the neighbours aside is searched: if their Before values are
        // 10 and 25, the place lies in 10 to 25.
        const int16_t from = at > 0 ? pending_[at - 1].Before : int16_t(0);
        const int16_t to = at < waiting ? pending_[at].Before : inArray;
        if (found || from == to)
            before = to; // an equal item aside stands in front of the same array item
        else
            before = LowerBound(Item, from, to, found);
    }
    // Raised before the item is entered, so a refused item stays with the caller.
    if (found && !dups)
        RaiseInternalIndexViolation(this);
    // The place found above stays valid here: SetCapacity and Reserve keep allocated_ within the
    // larger of 16 and twice the capacity, so raising the capacity returns before the items aside
    // are merged.
    if (count_ == capacity_)
        Grow();
    // Must come before Reserve, which makes a key array only if the list is already known to be
    // keyed.
    const uint64_t itemKey = KeyForNew(Item);
    // Room is kept for count_ items, those aside included, so that Merge never has to allocate.
    if (count_ == allocated_)
        Reserve();
    if (!pending_)
        pending_.reset(new TPending[size_t(PendingMost)]);
    if (pendingCount_ >= PendingLimit(count_)) {
        // The new item's place in the merged array is its place in the list.
        Merge();
        // With Before 40 and three items aside in front, the place in the merged array is 43.
        before = int16_t(before + at);
        at = 0;
    }
    // The entries behind keep their Before, which counts array items only; their list places grow
    // by one through their higher index.
    if (at < pendingCount_)
        std::memmove(pending_.get() + at + 1, pending_.get() + at, sizeof(TPending) * size_t(pendingCount_ - at));
    pending_[at] = TPending{Item, itemKey, before};
    ++pendingCount_;
    ++count_;
    const int16_t pos = int16_t(before + at);
    appended_ = pos == count_ - 1;
    return pos;
}

// Tells how many items aside stand before list place Pos. With Before values 2, 2 and 5 the places
// are 2, 3 and 7, so the answer for place 4 is 2.
int TMList::AsideBefore(int Pos) const
{
    // Item k aside stands at list place Before + k; those places ascend strictly.
    int lo = 0, hi = pendingCount_;
    while (lo < hi) {
        const int mid = (lo + hi) >> 1;
        if (pending_[mid].Before + mid < Pos)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

TMBase *TMList::ItemAside(int16_t Pos) const
{
    const int k = AsideBefore(Pos);
    if (k < pendingCount_ && pending_[k].Before + k == Pos)
        return pending_[k].Item;
    // The k items aside in front are not in the array, so they are subtracted: in that example,
    // list place 4 is array item 2.
    return items_[Pos - k];
}

void TMList::InsertAside(int16_t Pos, TMBase *Item)
{
    if (count_ == capacity_)
        Grow();
    const uint64_t itemKey = KeyForNew(Item);
    if (count_ == allocated_)
        Reserve();
    if (!pending_)
        pending_.reset(new TPending[size_t(PendingMost)]);
    // Has to precede AsideBefore, since a merge empties the aside array and changes the answer.
    if (pendingCount_ >= PendingLimit(count_))
        Merge();
    const int k = AsideBefore(Pos);
    if (k < pendingCount_)
        std::memmove(pending_.get() + k + 1, pending_.get() + k, sizeof(TPending) * size_t(pendingCount_ - k));
    // Of the Pos items ahead, k are aside, and the rest are array items.
    pending_[k] = TPending{Item, itemKey, int16_t(Pos - k)};
    ++pendingCount_;
    ++count_;
    // The caller chose the place, so key order is no longer certain; AddPending merges before it
    // searches.
    placedAside_ = true;
}

// Const because the sequence of items stays the same, which lets searches merge as well.
void TMList::Merge() const
{
    // From the back: each array item moves once, to its final place.
    TMBase **items = items_.get();
    uint64_t *keys = keyState_ == ksKeyed ? keys_.get() : nullptr;
    int r = count_ - pendingCount_;
    int w = count_;
    for (int k = pendingCount_ - 1; k >= 0; --k) {
        const int b = pending_[k].Before;
        // The n array items behind this one move up together. With five array items and Before
        // values 2, 2 and 5, the last one goes to place 7, array items 2 to 4 move to places 4 to
        // 6, and the other two fill 3 and 2.
        const int n = r - b;
        if (n > 0) {
            w -= n;
            std::memmove(items + w, items + b, sizeof(TMBase *) * size_t(n));
            if (keys)
                std::memmove(keys + w, keys + b, sizeof(uint64_t) * size_t(n));
            r = b;
        }
        --w;
        items[w] = pending_[k].Item;
        if (keys)
            keys[w] = pending_[k].Key;
    }
    pendingCount_ = 0;
    placedAside_ = false;
}

// Takes the caller's place as given: neither key order nor duplicates are checked, so the caller
// must keep the order that Find relies on.
void TMList::InsertAt(int16_t Pos, TMBase *Item)
{
    if (Pos < 0 || Pos > count_)
        RaiseRecordNotFound();
    // Appending needs no moves; other places in a large list wait aside.
    if (pendingCount_ > 0 || (Pos < count_ && count_ >= PendingFrom)) {
        InsertAside(Pos, Item);
        return;
    }
    Settle();
    if (count_ == capacity_)
        Grow();
    const uint64_t itemKey = KeyForNew(Item);
    if (count_ == allocated_)
        Reserve();
    TMBase **items = items_.get();
    if (Pos < count_)
        std::memmove(items + Pos + 1, items + Pos, sizeof(TMBase *) * size_t(count_ - Pos));
    items[Pos] = Item;
    if (keyState_ == ksKeyed) {
        uint64_t *keys = keys_.get();
        if (Pos < count_)
            std::memmove(keys + Pos + 1, keys + Pos, sizeof(uint64_t) * size_t(count_ - Pos));
        keys[Pos] = itemKey;
    }
    ++count_;
}

// Only takes the item out of the list; freeing it is left to the caller.
void TMList::DeleteAt(int16_t Pos)
{
    if (Pos < 0 || Pos >= count_)
        RaiseRecordNotFound();
    Settle();
    TMBase **items = items_.get();
    --count_;
    if (Pos < count_) {
        std::memmove(items + Pos, items + Pos + 1, sizeof(TMBase *) * size_t(count_ - Pos));
        if (keyState_ == ksKeyed)
            std::memmove(keys_.get() + Pos, keys_.get() + Pos + 1, sizeof(uint64_t) * size_t(count_ - Pos));
    }
    ResetKeysWhenEmpty();
}

void TMList::FreeAt(int16_t Pos)
{
    // Fetched first, as the list no longer has the pointer after DeleteAt.
    TMBase *item = Items(Pos);
    DeleteAt(Pos);
    delete item;
}

// The item is not freed; its former position is returned.
int16_t TMList::Remove(const TMBase *Item)
{
    int16_t pos = IndexOf(Item);
    if (pos < 0)
        RaiseRecordNotFound();
    DeleteAt(pos);
    return pos;
}

void TMList::FreeAll()
{
    Settle();
    while (count_ > 0) {
        TMBase *item = items_[count_ - 1];
        // Lowered before the delete, so the list does not count an item whose destructor is
        // running.
        --count_;
        delete item; // destructors do not raise in this code base
    }
    count_ = 0;
    ResetKeysWhenEmpty();
    SetCapacity(0);
}

// Forgets the items without freeing them. Those aside are dropped rather than merged, and
// resetting their count first leaves SetCapacity nothing to merge.
void TMList::Clear()
{
    pendingCount_ = 0;
    placedAside_ = false;
    count_ = 0;
    ResetKeysWhenEmpty();
    SetCapacity(0);
}

void TMList::Grow() { SetCapacity(NextGrowCapacity(capacity_)); }

void TMList::SetCapacity(int32_t N)
{
    if (N < count_ || N > MaxListSize)
        RaiseCapacityError();
    // The capacity is the figure that is streamed and checked; allocated_ is the real room and may
    // differ from it.
    capacity_ = static_cast<int16_t>(N);
    // Keeps the arrays unless they are far too large: capacity 100 with room for 400 shrinks to
    // 100, with room for 200 nothing happens. Missing room is left to Reserve, so a large capacity
    // alone allocates nothing.
    if (N > 0 && allocated_ <= std::max<int32_t>(16, 2 * N))
        return;
    // The copy below takes count_ items from the main array, so none may still be aside.
    Settle();
    if (N == 0)
        pending_.reset();
    // Far below what is allocated: keep exactly the room the capacity allows.
    std::unique_ptr<TMBase *[]> fresh;
    std::unique_ptr<uint64_t[]> freshKeys;
    if (N > 0) {
        fresh.reset(new TMBase *[size_t(N)]);
        if (keyState_ == ksKeyed)
            freshKeys.reset(new uint64_t[size_t(N)]);
        if (count_ > 0) {
            std::memcpy(fresh.get(), items_.get(), sizeof(TMBase *) * size_t(count_));
            if (freshKeys)
                std::memcpy(freshKeys.get(), keys_.get(), sizeof(uint64_t) * size_t(count_));
        }
    }
    items_ = std::move(fresh);
    keys_ = std::move(freshKeys);
    allocated_ = N;
}

void TMList::Reserve()
{
    // Doubling, but never past twice the capacity (nor the largest list).
    int32_t n = std::min<int32_t>({std::max<int32_t>(16, allocated_ * 2), std::max<int32_t>(16, 2 * capacity_),
                                   MaxListSize});
    std::unique_ptr<TMBase *[]> fresh(new TMBase *[size_t(n)]);
    std::unique_ptr<uint64_t[]> freshKeys(keyState_ == ksKeyed ? new uint64_t[size_t(n)] : nullptr);
    // Only merged items are copied; those aside live in their own array and are not affected.
    if (count_ > pendingCount_) {
        std::memcpy(fresh.get(), items_.get(), sizeof(TMBase *) * size_t(count_ - pendingCount_));
        if (freshKeys)
            std::memcpy(freshKeys.get(), keys_.get(), sizeof(uint64_t) * size_t(count_ - pendingCount_));
    }
    items_ = std::move(fresh);
    keys_ = std::move(freshKeys);
    allocated_ = n;
}

// Equal means equal under this list's key at every position, not the same objects.
bool TMList::SameItems(const TMList &Other) const
{
    if (count_ != Other.count_)
        return false;
    Settle();
    Other.Settle();
    for (int16_t i = 0; i < count_; ++i)
        if (items_[i]->Compare(Other.items_[i], KeyNo) != 0)
            return false;
    return true;
}

void TMList::StoreList(TStream &Stream, bool HeaderOnly)
{
    WriteI16(Stream, KeyNo);
    WriteU8(Stream, Unique ? 1 : 0);
    WriteU8(Stream, Duplicates ? 1 : 0);
    WriteI16(Stream, count_);
    WriteI16(Stream, capacity_);
    Settle();
    if (count_ > 0) {
        // The class is written once, from the first item, so all items must be of that class to be
        // read back. An empty list writes none, and LoadList stops at a count of zero accordingly.
        ClassTypes->WriteClass(Stream, items_[0]->ClassType());
        if (!HeaderOnly)
            for (int16_t i = 0; i < count_; ++i)
                items_[i]->Store(Stream, HeaderOnly);
    }
}

void TMList::Store(TStream &Stream, bool HeaderOnly) { StoreList(Stream, HeaderOnly); }

void TMList::LoadList(TStream &Stream, TMBase *Owner, bool HeaderOnly)
{
    KeyNo = ReadI16(Stream);
    Unique = ReadU8(Stream) != 0;
    Duplicates = ReadU8(Stream) != 0;
    int16_t count = ReadI16(Stream);
    int16_t capacity = ReadI16(Stream);
    if (count < 0 || count > capacity)
        throw EStreamError();
    SetCapacity(capacity);
    if (count == 0)
        return;
    TClassRef cls = ClassTypes->ReadClass(Stream);
    CheckListItemClass(cls, Owner);
    // The list stays empty here, though its key number, flags and capacity have been read.
    if (HeaderOnly)
        return;
    try {
        for (int16_t i = 0; i < count; ++i) {
            std::unique_ptr<TMBase> item = LoadMBase(cls, Stream, Owner, HeaderOnly);
            // Items are appended in stream order without sorting. The pointer is released only
            // after the insertion has succeeded, so a failure before that frees the item exactly
            // once.
            InsertAt(count_, item.get());
            item.release();
        }
    } catch (...) {
        FreeAll();
        throw;
    }
}

TMBase *TMList::Load(TStream &Stream, TMBase *Owner, bool HeaderOnly)
{
    auto list = std::make_unique<TMList>(0, true);
    list->LoadList(Stream, Owner, HeaderOnly);
    return list.release();
}

// ---- TMIndex

TMIndex::TMIndex(int16_t AKeyNo, const std::string &AName, bool AUnique, bool ASelectable)
    : TMList(AKeyNo, AUnique), Name(CutString(AName, 60)), Selectable(ASelectable) {}

void TMIndex::ReadNameAndFlag(TStream &Stream)
{
    std::string name;
    StreamReadString(name, Stream);
    Name = CutString(name, 60);
    Selectable = ReadU8(Stream) != 0;
}

TMBase *TMIndex::Load(TStream &Stream, TMBase *Owner, bool HeaderOnly)
{
    auto index = std::make_unique<TMIndex>(0, "", true, false);
    index->LoadList(Stream, Owner, HeaderOnly);
    index->ReadNameAndFlag(Stream);
    return index.release();
}

void TMIndex::Store(TStream &Stream, bool HeaderOnly)
{
    StoreList(Stream, HeaderOnly);
    StreamWriteString(Name, Stream);
    WriteU8(Stream, Selectable ? 1 : 0);
}

// Writes record numbers in index order instead of the records. ReadPositions takes each number as
// a position in AllRecords, so every RecNo must be up to date when this runs.
void TMIndex::StorePositions(TStream &Stream, bool HeaderOnly)
{
    WriteI16(Stream, KeyNo);
    StreamWriteString(Name, Stream);
    WriteU8(Stream, Unique ? 1 : 0);
    WriteU8(Stream, Duplicates ? 1 : 0);
    WriteI16(Stream, Count());
    WriteI16(Stream, Capacity());
    WriteU8(Stream, Selectable ? 1 : 0);
    if (!HeaderOnly)
        for (int16_t i = 0; i < Count(); ++i)
            WriteI16(Stream, static_cast<TMRecord *>(Data()[i])->RecNo);
}

void TMIndex::ReadPositions(TStream &Stream, TMIndex *AllRecords, bool HeaderOnly)
{
    KeyNo = ReadI16(Stream);
    std::string name;
    StreamReadString(name, Stream);
    Name = CutString(name, 60);
    Unique = ReadU8(Stream) != 0;
    Duplicates = ReadU8(Stream) != 0;
    int16_t count = ReadI16(Stream);
    int16_t capacity = ReadI16(Stream);
    Selectable = ReadU8(Stream) != 0;
    if (count < 0 || count > capacity)
        throw EStreamError();
    SetCapacity(capacity);
    if (HeaderOnly)
        return;
    try {
        // One flag for each record of AllRecords, set when its position has been read.
        std::vector<bool> used(AllRecords ? size_t(AllRecords->Count()) : 0, false);
        for (int16_t i = 0; i < count; ++i) {
            int16_t n = ReadI16(Stream);
            // Tested for each entry, so an index without entries loads even when there is no
            // AllRecords.
            if (!AllRecords)
                RaiseRecordNotFound();
            TMBase *item = AllRecords->Items(n);
            if (used[size_t(n)])
                throw EStreamError(); // a record may stand only once in an index
            used[size_t(n)] = true;
            InsertAt(Count(), item);
        }
    } catch (...) {
        Clear(); // the records belong to AllRecords
        throw;
    }
}

TMIndex *TMIndex::LoadPositions(TStream &Stream, TMIndex *AllRecords, bool HeaderOnly)
{
    auto index = std::make_unique<TMIndex>(0, "", true, false);
    // If this raises, the index has already been cleared, so destroying it does not free records
    // that belong to AllRecords.
    index->ReadPositions(Stream, AllRecords, HeaderOnly);
    return index.release();
}

void TMIndex::ValidateRecords(bool SkipChecks)
{
    for (int16_t i = 0; i < Count(); ++i)
        static_cast<TMRecord *>(Data()[i])->Validate(SkipChecks);
}

// ---- TMFieldList

void TMFieldList::Read(TStream &Stream)
{
    int16_t n = ReadI16(Stream);
    if (n < 0)
        throw EStreamError();
    // Read into a separate vector, so the old list stays intact if the stream fails halfway.
    std::vector<int16_t> items;
    items.reserve(size_t(n));
    for (int16_t i = 0; i < n; ++i)
        items.push_back(ReadI16(Stream));
    items_ = std::move(items);
}

TMBase *TMFieldList::Load(TStream &Stream, TMBase *, bool)
{
    auto list = std::make_unique<TMFieldList>();
    list->Read(Stream);
    return list.release();
}

// Writes the count and then the column numbers, as Read expects them; the header flag makes no
// difference.
void TMFieldList::Store(TStream &Stream, bool)
{
    WriteI16(Stream, Count());
    for (int16_t v : items_)
        WriteI16(Stream, v);
}
