#include "engine/mdblist.h"

#include <algorithm>
#include <cstring>

#include "engine/collections.h"
#include "engine/mdbrecord.h"
#include "engine/streamhelpers.h"
#include "platform/binio.h"
#include "platform/stream.h"

using namespace binio;

const TMBaseClass TMList::ClassInfo("TMList", nullptr, &TMList::Load);
const TMBaseClass TMSet::ClassInfo("TMSet", &TMList::ClassInfo, nullptr);
const TMIndexClass TMIndex::ClassInfo("TMIndex", &TMList::ClassInfo, &TMIndex::Load, &TMIndex::LoadPositions);
const TMBaseClass TMFieldList::ClassInfo("TMFieldList", nullptr, &TMFieldList::Load);

std::unique_ptr<TMBase> LoadMBase(TClassRef Class, TStream &Stream, TMBase *Owner, bool HeaderOnly)
{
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
        auto a = static_cast<unsigned char>(UpCaseChar(A[i]));
        auto b = static_cast<unsigned char>(UpCaseChar(B[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

// ---- TMList

TMList::TMList(int16_t AKeyNo, bool AUnique) : KeyNo(AKeyNo), Duplicates(!AUnique), Unique(AUnique) {}

TMList::~TMList() { FreeAll(); }

int16_t TMList::Compare(const TMBase *Key, int16_t) const
{
    auto *other = static_cast<const TMList *>(Key);
    return KeyNo < other->KeyNo ? -1 : (KeyNo > other->KeyNo ? 1 : 0);
}

bool TMList::Find(const TMBase *Key, int16_t &Pos) const
{
    int lo = 0, hi = count_ - 1;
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
            if (c == 0) {
                found = true;
                if (!dups)
                    lo = mid;
            }
        }
    }
    Pos = static_cast<int16_t>(lo);
    return found;
}

int16_t TMList::IndexOf(const TMBase *Item) const
{
    int16_t pos;
    if (!Find(Item, pos))
        return -1;
    if (Duplicates)
        while (pos < count_ && items_[pos] != Item)
            ++pos;
    return pos < count_ ? pos : int16_t(-1);
}

int16_t TMList::Add(TMBase *Item)
{
    int16_t pos;
    if (Find(Item, pos) && !Duplicates)
        RaiseInternalIndexViolation(this);
    InsertAt(pos, Item);
    return pos;
}

void TMList::InsertAt(int16_t Pos, TMBase *Item)
{
    if (Pos < 0 || Pos > count_)
        RaiseRecordNotFound();
    if (count_ == capacity_)
        Grow();
    if (count_ == allocated_)
        Reserve();
    TMBase **items = items_.get();
    if (Pos < count_)
        std::memmove(items + Pos + 1, items + Pos, sizeof(TMBase *) * size_t(count_ - Pos));
    items[Pos] = Item;
    ++count_;
}

void TMList::DeleteAt(int16_t Pos)
{
    if (Pos < 0 || Pos >= count_)
        RaiseRecordNotFound();
    TMBase **items = items_.get();
    --count_;
    if (Pos < count_)
        std::memmove(items + Pos, items + Pos + 1, sizeof(TMBase *) * size_t(count_ - Pos));
}

void TMList::FreeAt(int16_t Pos)
{
    TMBase *item = Items(Pos);
    DeleteAt(Pos);
    delete item;
}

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
    while (count_ > 0) {
        TMBase *item = items_[count_ - 1];
        --count_;
        delete item; // destructors do not raise in this code base
    }
    count_ = 0;
    SetCapacity(0);
}

void TMList::Clear()
{
    count_ = 0;
    SetCapacity(0);
}

void TMList::Grow() { SetCapacity(NextGrowCapacity(capacity_)); }

void TMList::SetCapacity(int32_t N)
{
    if (N < count_ || N > MaxListSize)
        RaiseCapacityError();
    capacity_ = static_cast<int16_t>(N);
    if (allocated_ <= N)
        return;
    // Shrinking below what is allocated: keep exactly the room the capacity allows.
    std::unique_ptr<TMBase *[]> fresh;
    if (N > 0) {
        fresh.reset(new TMBase *[size_t(N)]);
        if (count_ > 0)
            std::memcpy(fresh.get(), items_.get(), sizeof(TMBase *) * size_t(count_));
    }
    items_ = std::move(fresh);
    allocated_ = N;
}

void TMList::Reserve()
{
    int32_t n = std::min<int32_t>(capacity_, std::max<int32_t>(16, allocated_ * 2));
    std::unique_ptr<TMBase *[]> fresh(new TMBase *[size_t(n)]);
    if (count_ > 0)
        std::memcpy(fresh.get(), items_.get(), sizeof(TMBase *) * size_t(count_));
    items_ = std::move(fresh);
    allocated_ = n;
}

bool TMList::SameItems(const TMList &Other) const
{
    if (count_ != Other.count_)
        return false;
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
    if (count_ > 0) {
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
    if (HeaderOnly)
        return;
    try {
        for (int16_t i = 0; i < count; ++i) {
            std::unique_ptr<TMBase> item = LoadMBase(cls, Stream, Owner, HeaderOnly);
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
        std::vector<bool> used(AllRecords ? size_t(AllRecords->Count()) : 0, false);
        for (int16_t i = 0; i < count; ++i) {
            int16_t n = ReadI16(Stream);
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

void TMFieldList::Store(TStream &Stream, bool)
{
    WriteI16(Stream, Count());
    for (int16_t v : items_)
        WriteI16(Stream, v);
}
