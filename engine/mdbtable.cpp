/*
 * Keeps a table's records in a set of indexes: index 0 (AllRecords) owns them, and the others hold
 * the same pointers in another order. Insertions and single removals go through InsertImpl and
 * RemoveAt, which keep the indexes in step, write the undo log and leave the record alone when an
 * index refuses it. Undo comes back in through ReinsertAt and DeleteAllOf, using the places noted
 * when a record left. Changes are reported to the database once the indexes agree again. Store and
 * Load write the records with index 0 and the remaining indexes as positions into it.
 */
#include "engine/mdbtable.h"

#include <algorithm>

#include "engine/mdbdatabase.h"
#include "engine/streamhelpers.h"
#include "platform/binio.h"
#include "platform/stream.h"

using namespace binio;

const TMBaseClass TMTable::ClassInfo("TMTable", nullptr, &TMTable::Load);
const TMBaseClass TMTableExpressionTypes::ClassInfo("TMTableExpressionTypes", nullptr,
                                                    &TMTableExpressionTypes::Load);

// Compares instead of subtracting, because a difference may not fit the result: -30000 - 30000 is
// -60000, which turns into 5536 as int16_t and would sort the wrong way. Key must be a
// TMTableBase, since the cast is unchecked.
int16_t TMTableBase::Compare(const TMBase *Key, int16_t) const
{
    int16_t other = static_cast<const TMTableBase *>(Key)->Number;
    return Number < other ? -1 : (Number > other ? 1 : 0);
}

// ---- TMTableExpressionTypes

TMBase *TMTableExpressionTypes::Load(TStream &Stream, TMBase *, bool)
{
    auto types = std::make_unique<TMTableExpressionTypes>();
    StreamReadStrings(&types->Templates, Stream);
    return types.release();
}

void TMTableExpressionTypes::Store(TStream &Stream, bool) { StreamWriteStrings(&Templates, Stream); }

// ---- TMTable

namespace {
// Positions of a record in each index, kept on the stack for the usual small index counts.
struct PosBuffer {
    int16_t local[16];
    std::vector<int16_t> heap;
    // Points into this very object when n <= 16, so a copied PosBuffer would still refer to the
    // array of the original.
    int16_t *p;
    explicit PosBuffer(int n)
    {
        if (n <= 16)
            p = local;
        else {
            heap.resize(size_t(n));
            p = heap.data();
        }
    }
};

// The places of a table's records in index 0, found by the record's address: an open-addressing
// table of addresses with the place in their upper 16 bits (user-space addresses use at most 48).
class RecordPlaces {
public:
    RecordPlaces(TMBase *const *Items, int16_t Count)
    {
        size_t size = 16;
        shift_ = 60;
        // At least twice as many slots as records, so an empty slot exists and each probe ends.
        // shift_ stays 64 minus the bits of size: 100 records give 256 slots and shift 56, which
        // leaves 8 hash bits.
        while (size < size_t(Count) * 2) {
            size <<= 1;
            --shift_;
        }
        mask_ = size - 1;
        slots_.assign(size, 0);
        for (int16_t i = 0; i < Count; ++i) {
            if (i + 16 < Count)
                __builtin_prefetch(&slots_[Hash(Address(Items[i + 16]))], 1);
            const uint64_t v = Address(Items[i]);
            // The place goes into the upper 16 bits, so an address that uses them cannot be
            // stored. Filling stops here, and the caller must ask Usable() before relying on Find.
            if (v >> 48) {
                usable_ = false;
                return;
            }
            size_t h = Hash(v);
            // Linear probing: go on past slots taken by other addresses. A zero slot is empty,
            // which works because a stored address is not null.
            while (slots_[h] && (slots_[h] & AddressMask) != v)
                h = (h + 1) & mask_;
            slots_[h] = v | uint64_t(uint16_t(i)) << 48;
        }
    }
    // Fetches the slot where the search for Item begins.
    void Prefetch(const void *Item) const { __builtin_prefetch(&slots_[Hash(Address(Item))]); }
    // False when an address does not fit; then nothing can be found.
    bool Usable() const { return usable_; }
    // -1 when Item is not in index 0.
    int Find(const void *Item) const
    {
        const uint64_t v = Address(Item);
        for (size_t h = Hash(v);; h = (h + 1) & mask_) {
            const uint64_t s = slots_[h];
            // A null Item equals the address part of an empty slot, hence the test of v before a
            // place is returned.
            if ((s & AddressMask) == v)
                return v ? int(s >> 48) : -1;
            if (!s)
                return -1;
        }
    }

private:
    static constexpr uint64_t AddressMask = (uint64_t(1) << 48) - 1;
    static uint64_t Address(const void *p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); }
    // Mixes the address, whose low bits vary little through alignment, and keeps the top bits of
    // the product as the slot number.
    size_t Hash(uint64_t v) const
    {
        v ^= v >> 33;
        v *= 0xFF51AFD7ED558CCDull;
        v ^= v >> 29;
        return size_t((v * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    std::vector<uint64_t> slots_;
    size_t mask_ = 0;
    int shift_ = 60;
    bool usable_ = true;
};

// Counts of removed positions (a Fenwick tree).
class RemovedCounter {
public:
    explicit RemovedCounter(int n) : t_(size_t(n) + 1, 0) {}
    // Places count from 0 but the tree from 1, hence the ++i. Adding the lowest set bit climbs to
    // the next node covering i; with 8 places, Add(2) touches nodes 3, 4 and 8.
    void Add(int i)
    {
        for (++i; i < int(t_.size()); i += i & -i)
            ++t_[size_t(i)];
    }
    int Before(int i) const // removed positions < i
    {
        // Sums disjoint ranges by stripping the lowest set bit: Before(6) adds node 6 (places 4
        // and 5) and node 4 (places 0 to 3).
        int s = 0;
        for (; i > 0; i -= i & -i)
            s += t_[size_t(i)];
        return s;
    }

private:
    std::vector<int> t_;
};
} // namespace

TMTable::TMTable(int16_t ANumber, const std::string &AName, TMDataBase *ADatabase, TClassRef ARecordClass)
    : IndexList(0, true), ColumnList(0, true), UndoLog(std::make_unique<TMRollBackList>(this))
{
    Number = ANumber;
    Name = CutString(AName, 60);
    Database = ADatabase;
    RecordClass = ARecordClass;
}

TMTable::~TMTable()
{
    // The records and the undo log go first, while the column and index lists still exist; those
    // are members and are destroyed after this body.
    RejectedRecords.reset();
    FreeRecords();
    UndoLog.reset();
    editCopy_.reset();
}

void TMTable::FreeRecords()
{
    DropEditCopy();
    // The other indexes forget their pointers before index 0 frees the records, so none of them is
    // left holding a freed one.
    for (int16_t i = 0; i < IndexList.Count(); ++i) {
        auto *index = static_cast<TMIndex *>(IndexList.Data()[i]);
        if (index != AllRecords)
            index->Clear();
    }
    if (AllRecords)
        AllRecords->FreeAll();
}

TMRecord *TMTable::Records(int16_t Pos) const
{
    if (!AllRecords)
        RaiseRecordNotFound();
    return static_cast<TMRecord *>(AllRecords->Items(Pos));
}

void TMTable::ReportChange()
{
    // A quiet table, or one without a database, changes without telling anyone.
    if (!Quiet && Database)
        Database->TableChangedBy(this);
}

std::unique_ptr<TMRecord> TMTable::NewRecord() { return TMRecord::CreateOf(RecordClass, this); }

void TMTable::DropEditCopy()
{
    // The copy and the record it belongs to are dropped together; EditRecord() must not name a
    // record whose copy is gone.
    editCopy_.reset();
    editRecord_ = nullptr;
}

int16_t TMTable::Insert(TMRecord *Record)
{
    // Runs before Validate, so the checks see the record as BeforeInsert left it. Giving back what
    // BeforeInsert took after a failure is up to the caller, as TMTableView::Post does with
    // InsertFailed.
    Record->BeforeInsert();
    Record->Validate(Database ? Database->ChecksSuspended : false);
    return InsertIntoIndexes(Record);
}

int16_t TMTable::InsertIntoIndexes(TMRecord *Record) { return InsertImpl(Record, nullptr); }

int16_t TMTable::InsertImpl(TMRecord *Record, const int16_t *Positions, bool Logged)
{
    const int n = IndexList.Count();
    if (!AllRecords || n == 0 || IndexList.Data()[0] != AllRecords)
        RaiseInternalDatabaseError(); // a table holds records only with its index of key number 0
    TMBase *const *indexes = IndexList.Data();
    PosBuffer pos(n);
    int done = 0;
    // Takes the record out of the first upTo indexes, last one first. Errors in here are swallowed
    // so that the exception which caused the retreat is the one passed on.
    auto takeBack = [&](int upTo) {
        for (int j = upTo - 1; j >= 0; --j) {
            try {
                static_cast<TMIndex *>(indexes[j])->DeleteAt(pos.p[j]);
            } catch (...) {
            }
        }
    };
    try {
        for (; done < n; ++done) {
            auto *index = static_cast<TMIndex *>(indexes[done]);
            int16_t p = -1;
            if (Positions) {
                // Back to the former place when it still lies between its neighbours.
                int16_t q = Positions[done];
                int16_t count = index->Count();
                // The place is a hint from an earlier state, so it is checked against the present
                // count and both neighbours; a missing neighbour counts as fitting. An index with
                // duplicates accepts equal neighbours, a unique one does not.
                if (q >= 0 && q <= count) {
                    int16_t lo = q > 0 ? index->Items(int16_t(q - 1))->Compare(Record, index->KeyNo) : int16_t(-1);
                    int16_t hi = q < count ? index->Items(q)->Compare(Record, index->KeyNo) : int16_t(1);
                    bool fits = index->Duplicates ? (lo <= 0 && hi >= 0) : (lo < 0 && hi > 0);
                    if (fits) {
                        index->InsertAt(q, Record);
                        p = q;
                    }
                }
            }
            // Without a usable former place the index finds the sorted one itself.
            if (p < 0)
                p = index->Add(Record);
            // Noted for takeBack, which needs the place in each index already filled. When index
            // number done fails, exactly the indexes before it hold the record.
            pos.p[done] = p;
        }
    } catch (EMemDBIndexViolation &) {
        std::string indexName = static_cast<TMIndex *>(indexes[done])->Name;
        takeBack(done);
        RaiseIndexViolation(Name + "." + indexName);
    } catch (...) {
        takeBack(done);
        throw;
    }
    try {
        // Logged after the record is in every index, so a refused insertion leaves no entry. If
        // logging fails, the record is taken out of all n indexes again.
        if (Logged)
            UndoLog->Log(akInserted, Record);
    } catch (...) {
        takeBack(n);
        throw;
    }
    ReportChange();
    return pos.p[0];
}

void TMTable::PutBack(TMRecord *Record, bool Discard)
{
    std::vector<int16_t> positions;
    if (Discard) {
        // The newest entry is used just when it is a deletion. Its places are moved out before
        // DiscardLast takes the entry away.
        auto *entry = static_cast<TMAtomicAction *>(UndoLog->Top());
        if (entry && entry->Kind == akDeleted) {
            positions = std::move(entry->Positions);
            UndoLog->DiscardLast();
        }
    }
    // Places are used when there is one for each index; otherwise the record goes to its sorted
    // place. With Discard set the insertion is not logged, as its deletion entry was withdrawn
    // too.
    InsertImpl(Record, positions.size() == size_t(IndexList.Count()) ? positions.data() : nullptr, !Discard);
}

void TMTable::ReinsertAt(TMRecord *Record, const std::vector<int16_t> &Positions)
{
    // A list of another length, such as one noted before an index was added, cannot be matched to
    // the indexes and is ignored.
    InsertImpl(Record, Positions.size() == size_t(IndexList.Count()) ? Positions.data() : nullptr);
}

bool TMTable::DeleteAllOf(const std::vector<const TMAtomicAction *> &Entries)
{
    // Works in two phases: first every entry is resolved and every index checked without changing
    // anything, then all is removed. This is why each return of false leaves the table as it was.
    if (!AllRecords)
        return false;
    const int16_t count = AllRecords->Count();
    TMBase *const *all = AllRecords->Data();
    RecordPlaces places(all, count);
    if (!places.Usable())
        return false;
    // One flag per place in index 0. The flags steer all later steps and also reveal an entry that
    // hits a record already taken.
    std::vector<char> marked(size_t(count), 0);
    std::vector<TMRecord *> gone;
    gone.reserve(Entries.size());
    const bool unique = !AllRecords->Duplicates;
    const size_t k = Entries.size();
    for (size_t e = 0; e < k; ++e) {
        if (e + 8 < k) {
            __builtin_prefetch(Entries[e + 8]->Record.get());
            __builtin_prefetch(Entries[e + 8]->Inserted);
            places.Prefetch(Entries[e + 8]->Inserted);
        }
        const TMAtomicAction *entry = Entries[e];
        const TMRecord *key = entry->Record.get();
        // The record the entry put in, when it is still here with that key, is the one a search
        // finds: key 0 has no equal keys.
        int pos = unique && entry->Inserted ? places.Find(entry->Inserted) : -1;
        // The record may be here under a changed key, or not at all; then the key search decides.
        if (pos < 0 || all[pos]->Compare(key, AllRecords->KeyNo) != 0)
            pos = AllRecords->IndexOf(key);
        if (pos < 0 || marked[size_t(pos)])
            return false;
        marked[size_t(pos)] = 1;
        gone.push_back(static_cast<TMRecord *>(all[pos]));
    }
    // Every other index must hold exactly these records; which of its items go is noted by place.
    const int n = IndexList.Count();
    std::vector<std::vector<char>> leaving(static_cast<size_t>(n));
    for (int i = 1; i < n; ++i) {
        auto *index = static_cast<TMIndex *>(IndexList.Data()[i]);
        TMBase *const *items = index->Data();
        const int16_t c = index->Count();
        std::vector<char> &flags = leaving[size_t(i)];
        flags.assign(size_t(c), 0);
        size_t held = 0;
        for (int16_t p = 0; p < c; ++p) {
            // Fetches the slot needed 16 steps later, so the random lookups do not each wait for
            // memory.
            if (p + 16 < c)
                places.Prefetch(items[p + 16]);
            const int pos = places.Find(items[p]);
            if (pos >= 0 && marked[size_t(pos)]) {
                flags[size_t(p)] = 1;
                ++held;
            }
        }
        // A different count means this index does not hold the same records as index 0; the caller
        // then undoes the entries singly.
        if (held != gone.size())
            return false;
    }
    for (int i = 1; i < n; ++i) {
        const std::vector<char> &flags = leaving[size_t(i)];
        // Relies on RemoveWhere passing the place an item had before the pass began, since the
        // flags were set by those places.
        static_cast<TMIndex *>(IndexList.Data()[i])->RemoveWhere([&](TMBase *, int16_t p) { return flags[size_t(p)] != 0; });
    }
    // Settled while the record still exists. The lookup goes by address, so it also copes with an
    // edit record that is not among those leaving.
    const bool editGone = editRecord_ && [&] {
        const int pos = places.Find(editRecord_);
        return pos >= 0 && marked[size_t(pos)] != 0;
    }();
    AllRecords->RemoveWhere([&](TMBase *, int16_t p) { return marked[size_t(p)] != 0; });
    if (editGone)
        DropEditCopy();
    for (size_t i = 0; i < gone.size(); ++i) {
        if (i + 8 < gone.size())
            __builtin_prefetch(gone[i + 8]);
        // Freed once no index refers to them any more.
        delete gone[i];
    }
    // One report per record, as single deletions would give, but sent when all are gone, so a
    // listener sees the final state.
    for (size_t i = 0; i < gone.size(); ++i)
        ReportChange();
    return true;
}

TMRecord *TMTable::RemoveAt(int16_t Pos, bool DropEdit)
{
    // Raises when there is no index 0, so positions below has at least one element.
    TMRecord *record = Records(Pos);
    const int n = IndexList.Count();
    TMBase *const *indexes = IndexList.Data();
    std::vector<int16_t> positions(static_cast<size_t>(n));
    positions[0] = Pos;
    for (int i = 1; i < n; ++i) {
        // All places are looked up before anything changes; a record missing from one index then
        // stops the removal with the table intact.
        int16_t p = static_cast<TMIndex *>(indexes[i])->IndexOf(record);
        if (p < 0)
            RaiseInternalDatabaseError(); // every index holds the records of index 0
        positions[size_t(i)] = p;
    }
    // Logged while the record is still in place: if logging throws, no index has been touched. The
    // places let undo put it back exactly there.
    if (UndoLog->Active())
        UndoLog->Log(akDeleted, record, positions);
    for (int i = 1; i < n; ++i)
        static_cast<TMIndex *>(indexes[i])->DeleteAt(positions[size_t(i)]);
    AllRecords->DeleteAt(Pos);
    if (DropEdit && record == editRecord_)
        DropEditCopy();
    // The record is out of the table but not freed; from here the caller owns it.
    return record;
}

void TMTable::DeleteAt(int16_t Pos)
{
    std::unique_ptr<TMRecord> record(RemoveAt(Pos, true));
    // Freed before the report, so a listener still holding the address may compare it but not read
    // through it, as TMTableView::DropDeparted does.
    record.reset();
    ReportChange();
}

std::unique_ptr<TMRecord> TMTable::ExtractAt(int16_t Pos)
{
    std::unique_ptr<TMRecord> record(RemoveAt(Pos, true));
    ReportChange();
    return record;
}

int16_t TMTable::Delete(const TMRecord *Record)
{
    // Record serves as a key: the object removed is the one index 0 finds for it, which need not
    // be Record itself. The result is the place it had.
    int16_t pos = AllRecords ? AllRecords->IndexOf(Record) : int16_t(-1);
    if (pos < 0)
        RaiseRecordNotFound();
    DeleteAt(pos);
    return pos;
}

int16_t TMTable::Extract(const TMRecord *Record, std::unique_ptr<TMRecord> *Extracted)
{
    int16_t pos = AllRecords ? AllRecords->IndexOf(Record) : int16_t(-1);
    if (pos < 0)
        RaiseRecordNotFound();
    TMRecord *own = RemoveAt(pos, true);
    if (own != Record) {
        if (Extracted)
            Extracted->reset(own);
        else
            delete own;
    }
    ReportChange();
    return pos;
}

void TMTable::LogAllDeleted(int16_t &Logged)
{
    // Counts the entries written so far, so that after an exception the caller can discard exactly
    // those.
    Logged = 0;
    if (!AllRecords || !UndoLog->Active())
        return;
    const int16_t count = AllRecords->Count();
    const int n = IndexList.Count();
    // Gives each record its place in index 0 as RecNo, by which the other indexes are matched to
    // it below.
    NumberRecords();
    // Records leave in index-0 order; each entry keeps the places the record had at its turn, so
    // that undoing the entries newest first rebuilds every index exactly.
    std::vector<std::vector<int16_t>> places(size_t(count), std::vector<int16_t>(size_t(n), 0));
    for (int j = 1; j < n; ++j) {
        auto *index = static_cast<TMIndex *>(IndexList.Data()[j]);
        // original[k] is where index j holds record k before anything leaves. In index 0 each
        // record is at place 0 at its turn, so those entries keep their initial 0.
        std::vector<int> original(static_cast<size_t>(count));
        for (int16_t p = 0; p < index->Count(); ++p)
            original[size_t(static_cast<TMRecord *>(index->Data()[p])->RecNo)] = p;
        RemovedCounter removed(count);
        for (int16_t k = 0; k < count; ++k) {
            int o = original[size_t(k)];
            // The place shrinks by the removed records in front of it. With original 2, 0, 1 the
            // entries get 2, 0, 0; put back newest first, record 2 goes to 0, record 1 to 0 and
            // record 0 to 2, which restores the order 1, 2, 0.
            places[size_t(k)][size_t(j)] = int16_t(o - removed.Before(o));
            removed.Add(o);
        }
    }
    for (int16_t k = 0; k < count; ++k) {
        UndoLog->Log(akDeleted, Records(k), std::move(places[size_t(k)]));
        ++Logged;
    }
}

void TMTable::Clear()
{
    if (!AllRecords)
        return;
    int16_t logged = 0;
    try {
        LogAllDeleted(logged);
    } catch (...) {
        // Logging comes before any record is freed, so withdrawing the entries written so far is
        // all it takes to be back at the start.
        while (logged-- > 0)
            UndoLog->DiscardLast();
        throw;
    }
    FreeRecords();
    ReportChange();
}

std::vector<std::unique_ptr<TMRecord>> TMTable::ExtractAll()
{
    std::vector<std::unique_ptr<TMRecord>> records;
    if (!AllRecords)
        return records;
    int16_t logged = 0;
    try {
        LogAllDeleted(logged);
    } catch (...) {
        while (logged-- > 0)
            UndoLog->DiscardLast();
        throw;
    }
    DropEditCopy();
    // Reserved up front so that handing the records over cannot fail halfway, when some would be
    // owned both by the vector and by index 0.
    records.reserve(size_t(AllRecords->Count()));
    for (int16_t i = 0; i < AllRecords->Count(); ++i)
        records.emplace_back(static_cast<TMRecord *>(AllRecords->Data()[i]));
    // Clear, not FreeAll, on index 0 as well: the vector owns the records now.
    for (int16_t i = 0; i < IndexList.Count(); ++i)
        static_cast<TMIndex *>(IndexList.Data()[i])->Clear();
    ReportChange();
    return records;
}

int16_t TMTable::IndexOf(const TMRecord *Record) const { return AllRecords ? AllRecords->IndexOf(Record) : -1; }

bool TMTable::Find(const TMBase *Key, int16_t &Pos) const
{
    if (!AllRecords) {
        // Without index 0 the table is empty, and 0 is where the key would go.
        Pos = 0;
        return false;
    }
    return AllRecords->Find(Key, Pos);
}

bool TMTable::FindInIndex(const TMBase *Key, int16_t IndexNo, int16_t &Pos) const
{
    return Indexes(IndexNo)->Find(Key, Pos);
}

TMIndex *TMTable::IndexByKeyNo(int16_t KeyNo) const
{
    const int16_t n = IndexList.Count();
    TMBase *const *indexes = IndexList.Data();
    // Without gaps the key number is also the position. With key numbers 0, 1, 3 a request for 3
    // fails this test and the binary search finds it at position 2; a request for 2 ends in the
    // exception.
    if (KeyNo >= 0 && KeyNo < n && static_cast<TMIndex *>(indexes[KeyNo])->KeyNo == KeyNo)
        return static_cast<TMIndex *>(indexes[KeyNo]);
    int lo = 0, hi = n - 1;
    while (lo <= hi) {
        int mid = (lo + hi) >> 1;
        int16_t k = static_cast<TMIndex *>(indexes[mid])->KeyNo;
        if (k == KeyNo)
            return static_cast<TMIndex *>(indexes[mid]);
        if (k < KeyNo)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    RaiseRecordNotFound();
}

void TMTable::AddIndex(std::unique_ptr<TMIndex> Index)
{
    int16_t at;
    // A key number already in use is refused before anything is changed.
    if (IndexList.Find(Index.get(), at))
        RaiseInternalIndexViolation(&IndexList);
    // The records are held here while the indexes are emptied, then inserted anew so that the
    // added index gets them too.
    std::vector<TMRecord *> collected;
    if (IndexList.Count() > 0 && AllRecords) {
        collected.reserve(size_t(AllRecords->Count()));
        for (int16_t i = 0; i < AllRecords->Count(); ++i)
            collected.push_back(static_cast<TMRecord *>(AllRecords->Data()[i]));
    }
    if (!RejectedRecords)
        RejectedRecords = std::make_unique<TCollection>();
    for (int16_t i = 0; i < IndexList.Count(); ++i)
        static_cast<TMIndex *>(IndexList.Data()[i])->Clear();
    TMIndex *index = Index.get();
    IndexList.Add(index);
    // Released after Add has succeeded; had it thrown, the unique_ptr would still own the index.
    Index.release();
    if (index->KeyNo == 0)
        AllRecords = index;
    for (TMRecord *record : collected) {
        try {
            InsertIntoIndexes(record);
        } catch (EMemDB &) {
            // A record that one of the indexes refuses, for example for a duplicate key in the new
            // one, leaves the table and is kept here.
            RejectedRecords->Add(record);
        }
    }
    UpdateIndexNames();
    // A null RejectedRecords thus means that nothing was rejected.
    if (RejectedRecords->Count() == 0)
        RejectedRecords.reset();
}

void TMTable::AddColumn(std::unique_ptr<TMColumn> Column)
{
    ColumnList.Add(Column.get());
    Column.release();
}

void TMTable::SetSilent(bool Value)
{
    Silent = Value;
    // Turning Silent on forces Quiet, but turning it off leaves Quiet as it is until
    // SetQuiet(false).
    Quiet = Value || Quiet;
}

// A silent table cannot be made to report: SetQuiet(false) leaves Quiet set while Silent is.
void TMTable::SetQuiet(bool Value) { Quiet = Silent || Value; }

void TMTable::SetNoUndo(bool Value)
{
    NoUndo = Value;
    UndoLog->Disabled = Value;
}

void TMTable::NumberRecords()
{
    if (!AllRecords)
        return;
    // The numbers go stale with the next insertion or removal, so LogAllDeleted and Store renew
    // them before use.
    for (int16_t i = 0; i < AllRecords->Count(); ++i)
        static_cast<TMRecord *>(AllRecords->Data()[i])->RecNo = i;
}

void TMTable::UpdateIndexNames()
{
    // IndexNames() returns this list, so it must be rebuilt after IndexList changes.
    indexNames_.Clear();
    for (int16_t i = 0; i < IndexList.Count(); ++i)
        indexNames_.Add(static_cast<TMIndex *>(IndexList.Data()[i])->Name);
}

void TMTable::RollBack(int16_t Level) { UndoLog->RollBack(Level); }
void TMTable::ClearUndo() { UndoLog->Clear(); }
void TMTable::LowerUndoLevels(int16_t Level) { UndoLog->LowerLevels(Level); }

bool TMTable::Locate(const TMRecord &Key) const
{
    for (int16_t i = 0; i < RecordCount(); ++i)
        if (static_cast<TMRecord *>(AllRecords->Data()[i])->MatchesExample(Key))
            return true;
    // A record in edit also matches by the values it is still indexed under, which its edit copy
    // holds.
    return editCopy_ && editCopy_->MatchesExample(Key);
}

bool TMTable::HasListedColumns() const
{
    for (int16_t i = 0; i < ColumnCount(); ++i)
        if (Columns(i)->Listed)
            return true;
    return false;
}

void TMTable::ValidateRecords(bool SkipChecks)
{
    for (int16_t i = 0; i < IndexList.Count(); ++i)
        static_cast<TMIndex *>(IndexList.Data()[i])->ValidateRecords(SkipChecks);
}

// ---- stream form

void TMTable::Store(TStream &Stream, bool)
{
    // The order and widths written here must match what Load reads. Quiet is not written; Load
    // derives it from Silent.
    ClassTypes->WriteClass(Stream, RecordClass);
    WriteI16(Stream, Number);
    StreamWriteString(Name, Stream);
    WriteU8(Stream, Silent);
    WriteU8(Stream, NoUndo);
    WriteU8(Stream, Transient);
    WriteI16(Stream, ColumnCount());
    for (int16_t i = 0; i < ColumnCount(); ++i)
        Columns(i)->Store(Stream, Transient);
    WriteU8(Stream, ExpressionTypes ? 1 : 0);
    if (ExpressionTypes)
        ExpressionTypes->Store(Stream, Transient);
    WriteI16(Stream, IndexCount());
    // Must precede the loop: the indexes after the first are written as positions, which refer to
    // places in index 0.
    NumberRecords();
    for (int16_t i = 0; i < IndexCount(); ++i) {
        TMIndex *index = Indexes(i);
        ClassTypes->WriteClass(Stream, index->ClassType());
        if (i == 0)
            index->Store(Stream, Transient);
        else
            index->StorePositions(Stream, Transient);
    }
}

TMBase *TMTable::Load(TStream &Stream, TMBase *Owner, bool)
{
    TClassRef recordClass = ClassTypes->ReadClass(Stream);
    int16_t number = ReadI16(Stream);
    std::string name;
    StreamReadString(name, Stream);
    // An Owner that is not a database gives a table without one. From here the unique_ptr frees
    // the half-built table if reading fails.
    auto table = std::make_unique<TMTable>(number, name, dynamic_cast<TMDataBase *>(Owner), recordClass);
    table->SetSilent(ReadU8(Stream) != 0);
    table->SetNoUndo(ReadU8(Stream) != 0);
    table->SetTransient(ReadU8(Stream) != 0);
    int16_t columns = ReadI16(Stream);
    if (columns < 0)
        throw EStreamError();
    for (int16_t i = 0; i < columns; ++i)
        table->AddColumn(std::unique_ptr<TMColumn>(static_cast<TMColumn *>(TMColumn::Load(Stream, table.get(), false))));
    if (ReadU8(Stream) != 0)
        table->ExpressionTypes.reset(
            static_cast<TMTableExpressionTypes *>(TMTableExpressionTypes::Load(Stream, table.get(), false)));
    int16_t indexes = ReadI16(Stream);
    if (indexes < 0)
        throw EStreamError();
    for (int16_t i = 0; i < indexes; ++i) {
        TClassRef cls = ClassTypes->ReadClass(Stream);
        auto *indexClass = dynamic_cast<const TMIndexClass *>(cls);
        if (!indexClass)
            throw EStreamError();
        std::unique_ptr<TMIndex> index;
        if (i == 0) {
            // Index 0 brings the records themselves. If the object read is not an index, loaded
            // still owns it and frees it.
            std::unique_ptr<TMBase> loaded = LoadMBase(cls, Stream, table.get(), table->Transient);
            index.reset(dynamic_cast<TMIndex *>(loaded.get()));
            if (!index)
                throw EStreamError();
            loaded.release();
            // Index 0 must have key number 0 and unique keys. The table does not know it yet, so
            // its records are freed here.
            if (index->KeyNo != 0 || index->Duplicates) {
                index->FreeAll();
                throw EStreamError();
            }
        } else {
            // Builds the index from positions in index 0, so it can be read only after that one.
            index.reset(indexClass->LoadPositions(Stream, table->AllRecords, table->Transient));
            // Key numbers below index 0's would put the index in front of it.
            if ((index->Count() != table->RecordCount() && !table->Transient) || index->KeyNo < 0) {
                // The records belong to index 0; the refused index must let go of them before it
                // is destroyed.
                index->Clear();
                throw EStreamError();
            }
        }
        TMIndex *raw = index.get();
        try {
            table->IndexList.Add(raw);
        } catch (...) {
            if (raw != table->AllRecords && i > 0)
                raw->Clear();
            throw;
        }
        index.release();
        // From now on the table owns the records, and the following indexes can refer to them.
        if (i == 0)
            table->AllRecords = raw;
    }
    table->UpdateIndexNames();
    return table.release();
}
