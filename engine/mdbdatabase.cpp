/*
 * Holds the tables and relations of a database, tells listeners about changes, undoes work level
 * by level and converts the whole to and from a stream. BeginAtomicAction opens a level; while one
 * is open, each table's log keeps a copy of the records inserted or deleted, tagged with that
 * level. Undo and RollBackTo replay these logs backwards with notices switched off and then
 * announce everything at once. Level, UndoCut and Modified together decide whether the database
 * still equals its stored form.
 */
#include "engine/mdbdatabase.h"

#include <new>

#include "engine/mdbgeneric.h"

#include "engine/radio.h"
#include "engine/services.h"
#include "engine/streamhelpers.h"
#include "platform/binio.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

using namespace binio;

namespace {
// Set while an error message is up. A message dialog may process events and so set off further
// notices, whose errors would otherwise open a second message.
bool showingListenerError = false;

// A listener raised while a change was announced. The change stands, so the error is not passed
// to the one who made it: the user is told, as by the application's handler (a silent abort stays
// silent). A failure while that message is up is not shown on top of it.
void ReportListenerError(const std::exception_ptr &Error)
{
    if (!Error || showingListenerError)
        return;
    showingListenerError = true;
    try {
        try {
            std::rethrow_exception(Error);
        } catch (const EAbort &) {
        } catch (const std::exception &e) {
            UserDialogs().MessageDlg(e.what(), mtError, mbOK);
        } catch (...) {
            UserDialogs().MessageDlg("Unknown error.", mtError, mbOK);
        }
    } catch (...) {
    }
    showingListenerError = false;
}

// For the notices a change sends through the overridable Notify methods.
template <class F> void Contained(F &&Send)
{
    // Each send gets its own guard, so a failure in one notice does not keep the following ones
    // from going out.
    try {
        Send();
    } catch (...) {
        ReportListenerError(std::current_exception());
    }
}

void BroadcastContained(TRadioStation *Station, int16_t Msg, void *Sender)
{
    // A station nobody listens to has nothing to do (a walk over no entries changes nothing).
    if (Station && Station->ListenerCount() > 0)
        ReportListenerError(Station->BroadcastToAll(Msg, Sender));
}
} // namespace

const TMBaseClass TMTableRelation::ClassInfo("TMTableRelation", nullptr, &TMTableRelation::Load);
const TMBaseClass TMDataBase::ClassInfo("TMDataBase", nullptr, &TMDataBase::Load);

void RegisterMemDBClasses()
{
    ClassTypes->Register(&TMList::ClassInfo, 0);
    ClassTypes->Register(&TMIndex::ClassInfo, 1);
    ClassTypes->Register(&TMTable::ClassInfo, 2);
    ClassTypes->Register(&TMDataBase::ClassInfo, 3);
    ClassTypes->Register(&TMTableRelation::ClassInfo, 5);
    RegisterMemDBGenericClasses();
}

// ---- TMTableRelation

TMTableRelation::TMTableRelation(int16_t ANumber, TMDataBase *ADatabase, bool AIsForeignKey,
                                 const std::string &AName, int16_t AChildTable, int16_t AParentTable)
    : Number(ANumber), Database(ADatabase), Name(CutString(AName, 60)), ParentTable(AParentTable),
      ChildTable(AChildTable), IsForeignKey(AIsForeignKey) {}

int16_t TMTableRelation::Compare(const TMBase *Key, int16_t) const
{
    int16_t other = static_cast<const TMTableRelation *>(Key)->Number;
    return Number < other ? -1 : (Number > other ? 1 : 0);
}

// The two lists are paired by index: entry i of the child list belongs to entry i of the parent
// list.
void TMTableRelation::AddFieldPair(int16_t ChildColumn, int16_t ParentColumn)
{
    ChildFieldList.Add(ChildColumn);
    ParentFieldList.Add(ParentColumn);
}

void TMTableRelation::Store(TStream &Stream, bool HeaderOnly)
{
    StreamWriteString(Name, Stream);
    WriteU8(Stream, IsForeignKey);
    WriteI16(Stream, ChildTable);
    WriteI16(Stream, ParentTable);
    ChildFieldList.Store(Stream, HeaderOnly);
    ParentFieldList.Store(Stream, HeaderOnly);
}

// Owner becomes the relation's database, or nullptr when it is not a TMDataBase. The unique_ptr
// frees the half-read relation if a read raises.
TMBase *TMTableRelation::Load(TStream &Stream, TMBase *Owner, bool)
{
    auto relation = std::make_unique<TMTableRelation>();
    relation->Database = dynamic_cast<TMDataBase *>(Owner);
    std::string name;
    StreamReadString(name, Stream);
    relation->Name = CutString(name, 60);
    relation->IsForeignKey = ReadU8(Stream) != 0;
    relation->ChildTable = ReadI16(Stream);
    relation->ParentTable = ReadI16(Stream);
    relation->ChildFieldList.Read(Stream);
    relation->ParentFieldList.Read(Stream);
    // Lists of unequal length would leave a child column without its parent column.
    if (relation->ChildFieldList.Count() != relation->ParentFieldList.Count())
        throw EStreamError();
    return relation.release();
}

// ---- TMAtomicAction

namespace {
// Freed entries wait for reuse on the freeing thread; blocks are taken in runs and kept for the
// program's life. Under the address sanitizer every entry is its own allocation, so that a stale
// entry is still found.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool PoolEntries = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool PoolEntries = false;
#else
constexpr bool PoolEntries = true;
#endif
#else
constexpr bool PoolEntries = true;
#endif

// Overlays the memory of a freed entry, so the free list needs no storage of its own.
struct FreeEntry {
    FreeEntry *Next;
};
thread_local FreeEntry *freeEntries = nullptr;
constexpr size_t EntryRun = 256;
} // namespace

// Takes the head of this thread's free list, first filling it with a run of 256 entries when it is
// empty. A class derived from TMAtomicAction with another size goes to the global heap; operator
// delete makes the same test, so both sides must agree.
void *TMAtomicAction::operator new(size_t Size)
{
    if (!PoolEntries || Size != sizeof(TMAtomicAction))
        return ::operator new(Size);
    if (!freeEntries) {
        auto *run = static_cast<char *>(::operator new(Size * EntryRun));
        // Linked from the last slot to the first, so slot 0 ends up at the head and entries are
        // handed out in rising address order.
        for (size_t i = EntryRun; i-- > 0;)
            freeEntries = new (run + i * Size) FreeEntry{freeEntries};
    }
    FreeEntry *e = freeEntries;
    freeEntries = e->Next;
    return e;
}

void TMAtomicAction::operator delete(void *P, size_t Size) noexcept
{
    if (!P)
        return;
    if (!PoolEntries || Size != sizeof(TMAtomicAction)) {
        ::operator delete(P);
        return;
    }
    freeEntries = new (P) FreeEntry{freeEntries};
}

// ---- TMRollBackList

bool TMRollBackList::Active() const
{
    return !Disabled && Table && Table->Database && Table->Database->Level > 0;
}

void TMRollBackList::Log(uint8_t Kind, const TMRecord *Record, std::vector<int16_t> Positions)
{
    if (!Active())
        return;
    auto entry = std::make_unique<TMAtomicAction>();
    entry->Level = Table->Database->Level;
    entry->Kind = Kind;
    // The log needs its own copy, since the record in the table may be changed or freed before an
    // undo.
    entry->Record = Record->Clone();
    if (Kind == akInserted)
        entry->Inserted = Record;
    entry->Positions = std::move(Positions);
    // Grow ahead along the collection's own capacity steps, so that a long log is not copied
    // every few entries; it stops at the same largest capacity.
    if (Count() == Capacity()) {
        int32_t c = Capacity();
        // With 100 entries in a full log the steps go on until there is room for at least 200, or
        // until the next step would exceed MaxCollectionSize.
        while (c < 2 * int32_t(Count()) && NextGrowCapacity(c) <= MaxCollectionSize)
            c = NextGrowCapacity(c);
        if (c > Capacity())
            SetCapacity(c);
    }
    try {
        Push(std::move(entry));
    } catch (const ECollectionCapacityError &) {
        RaiseCapacityError(); // a full log refuses the change with the engine's own message
    }
}

// Takes back the newest entry. It tests Active just as Log does, so under an unchanged state it
// removes nothing where Log added nothing.
void TMRollBackList::DiscardLast()
{
    if (!Active())
        return;
    delete Pop();
}

// Undoes the entries of level L from the newest back, stopping at the first entry of another
// level. The order matters: each reverse step must find the table as it was right after the logged
// change. An entry leaves the log only after its step succeeded.
void TMRollBackList::RollBack(int16_t L)
{
    if (Count() == 0 || Disabled)
        return;
    TMDataBase *db = Table->Database;
    while (auto *entry = static_cast<TMAtomicAction *>(Top())) {
        if (entry->Level != L)
            break;
        // A run of insertions goes in one pass while nobody is told of each change.
        if (entry->Kind == akInserted && !db->NotificationsOn) {
            // Collects the unbroken run of insertions of this level at the top of the log, newest
            // first.
            std::vector<const TMAtomicAction *> keys;
            for (int16_t i = int16_t(Count() - 1); i >= 0; --i) {
                if (i >= 8)
                    __builtin_prefetch(Entry(int16_t(i - 8)));
                const TMAtomicAction *e = Entry(i);
                if (e->Level != L || e->Kind != akInserted)
                    break;
                keys.push_back(e);
            }
            // Index of the oldest entry in the run: with 40 entries and 20 keys it is 20, and
            // entries 20 to 39 go together.
            const int16_t first = int16_t(Count() - int16_t(keys.size()));
            // Shorter runs, and runs for which DeleteAllOf returns false, are undone one by one
            // below.
            if (keys.size() >= 16) {
                // Level 0 makes Active false, so the deletions are not logged as new changes.
                db->Level = 0;
                bool done = false;
                try {
                    done = Table->DeleteAllOf(keys);
                } catch (...) {
                    db->Level = L;
                    throw;
                }
                db->Level = L;
                if (done) {
                    for (int16_t i = int16_t(Count() - 1); i >= first; --i) {
                        if (i - 16 >= first)
                            __builtin_prefetch(Entry(int16_t(i - 16)));
                        if (i - 8 >= first)
                            __builtin_prefetch(Entry(int16_t(i - 8))->Record.get());
                        delete Pop();
                    }
                    continue;
                }
            }
        }
        // The reverse change is not logged; the level comes back also when it fails, and the
        // entry then stays on the log.
        db->Level = 0;
        try {
            if (entry->Kind == akDeleted) {
                // The entry's own copy goes back into the table; the entry keeps it when that fails.
                std::unique_ptr<TMRecord> record = std::move(entry->Record);
                try {
                    Table->ReinsertAt(record.get(), entry->Positions);
                } catch (...) {
                    entry->Record = std::move(record);
                    throw;
                }
                // The table owns the record now; letting the unique_ptr free it would leave the
                // table with a dangling pointer.
                record.release();
            } else if (entry->Kind == akInserted) {
                Table->Delete(entry->Record.get());
            } else {
                RaiseInternalDatabaseError();
            }
        } catch (...) {
            db->Level = L;
            throw;
        }
        db->Level = L;
        delete Pop();
    }
}

// Folds all entries above L into L, so that they are undone together with it.
void TMRollBackList::LowerLevels(int16_t L)
{
    if (Disabled)
        return;
    for (int16_t i = 0; i < Count(); ++i) {
        TMAtomicAction *entry = Entry(i);
        if (entry->Level > L)
            entry->Level = L;
    }
}

// ---- TMDataBase

TMDataBase::TMDataBase() : TableList(0, true), RelationList(0, true) {}

TMDataBase::~TMDataBase()
{
    // No listener may be called with a database that is being taken apart.
    NotificationsOn = false;
    LevelNames.Clear();
    TableNames.Clear();
    RelationNames.Clear();
    // Freed from the end, so the tables still to be freed keep their positions.
    while (TableList.Count() > 0)
        TableList.FreeAt(int16_t(TableList.Count() - 1));
    RelationList.FreeAll();
}

// The notices tell of what has happened already: every listener hears them, and none can make
// the change look failed.
void TMDataBase::NotifyTableChanged(TMTableBase *Table)
{
    if (NotificationsOn)
        BroadcastContained(TableChangeStation, rmTableChanged, Table);
}

void TMDataBase::NotifyDataChanged(void *Sender)
{
    if (NotificationsOn)
        BroadcastContained(DataChangeStation, rmDataChanged, Sender);
}

void TMDataBase::Notify(int16_t Code, void *Sender)
{
    if (NotificationsOn)
        BroadcastContained(DatabaseStation, Code, Sender);
}

void TMDataBase::Activate()
{
    NotificationsOn = true;
    Notify(rmDatabaseActivated, this);
}

void TMDataBase::Deactivate() { Notify(rmDatabaseDeactivated, this); }

void TMDataBase::TableChanged(int16_t TableNo) { TableChangedBy(Tables(TableNo)); }

// Outside an update the table and data notices go out at once. Inside one only the table notice
// does; the Changed mark makes EndUpdate send the data notices later, once per table however often
// it changed.
void TMDataBase::TableChangedBy(TMTable *Table)
{
    if (UpdateCount != 0) {
        Table->Changed = true;
        Contained([&] { NotifyTableChanged(Table); });
    } else {
        Contained([&] { NotifyTableChanged(Table); });
        Contained([&] { NotifyDataChanged(Table); });
        Contained([&] { NotifyDataChanged(this); });
    }
    Modified = true;
    // A stored change that no undo can take back: undoing to level 0 no longer means "as stored".
    if (undoing_ == 0 && (Level <= 0 || Table->NoUndo) && !Table->Transient)
        UndoCut = true;
}

// Only the outermost call announces: at UpdateCount 2 it just drops to 1. The count falls after
// the notices, so a change made by a listener still counts as inside the update.
void TMDataBase::EndUpdate()
{
    if (UpdateCount == 0)
        return; // unbalanced: ignored, so that later notices are not held back for good
    if (UpdateCount == 1) {
        bool any = false;
        for (int16_t i = 0; i < TableCount(); ++i) {
            TMTable *table = Tables(i);
            if (table->Changed) {
                table->Changed = false;
                Contained([&] { NotifyDataChanged(table); });
                any = true;
            }
        }
        if (any)
            Contained([&] { NotifyDataChanged(this); });
    }
    --UpdateCount;
}

// Closes an update without notices. Changed marks stay set until a later EndUpdate or
// NotifyAllChanged clears them.
void TMDataBase::EndUpdateSilent()
{
    if (UpdateCount > 0)
        --UpdateCount;
}

void TMDataBase::NotifyAllChanged()
{
    for (int16_t i = 0; i < TableCount(); ++i) {
        TMTable *table = Tables(i);
        Contained([&] { NotifyDataChanged(table); });
        Contained([&] { NotifyTableChanged(table); });
        table->Changed = false;
    }
    Contained([&] { NotifyDataChanged(this); });
}

// Returns the level to hand to RollBackTo: from Level 2 it returns 3, and RollBackTo(3) undoes
// this action and any begun after it. With undo disabled no level is opened and the current one is
// returned.
int16_t TMDataBase::BeginAtomicAction(const std::string &AName)
{
    if (!UndoEnabled)
        return Level;
    ++Level;
    LevelNames.Add(CutString(AName, 255));
    Notify(rmAtomicActionsChanged, this);
    return Level;
}

// Level drops last, so when a table's rollback raises, the entries still on the logs match the
// current level.
void TMDataBase::UndoLevel()
{
    for (int16_t i = 0; i < TableCount(); ++i)
        Tables(i)->RollBack(Level);
    if (LevelNames.Count() > 0)
        LevelNames.Delete(LevelNames.Count() - 1);
    --Level;
}

// Runs after success and failure alike, since a failed undo may have changed some tables already.
// Modified is cleared only when every level is undone and no change escaped the logs since the
// last store.
void TMDataBase::FinishUndo(bool Succeeded)
{
    NotificationsOn = true;
    if (UpdateCount == 0)
        NotifyAllChanged();
    if (Succeeded && !UndoCut && Level == 0)
        Modified = false;
    Notify(rmAtomicActionsChanged, this);
}

void TMDataBase::Undo()
{
    if (Level == 0)
        return;
    NotificationsOn = false;
    // Rollback works at Level 0, which TableChangedBy would otherwise take for a change that
    // cannot be undone and set UndoCut. The counter goes down before FinishUndo, so changes made
    // by listeners count as ordinary ones.
    ++undoing_;
    try {
        UndoLevel();
    } catch (...) {
        --undoing_;
        FinishUndo(false);
        throw;
    }
    --undoing_;
    FinishUndo(true);
}

// Undoes level L as well as those above it: from Level 5, RollBackTo(3) ends at 2. L of 0 or 1
// undoes everything; a value out of range does nothing.
void TMDataBase::RollBackTo(int16_t L)
{
    if (L < 0 || L > Level || Level == 0)
        return;
    NotificationsOn = false;
    ++undoing_;
    try {
        while (Level >= L && Level > 0)
            UndoLevel();
    } catch (...) {
        --undoing_;
        FinishUndo(false);
        throw;
    }
    --undoing_;
    FinishUndo(true);
}

// Makes one undo step of L and the levels above it: with Level 5 and L 3, the names of 4 and 5 go,
// and the next Undo takes back the work of all three.
void TMDataBase::MergeAtomicActions(int16_t L)
{
    if (L < 0 || L > Level)
        return;
    for (int16_t i = 0; i < TableCount(); ++i)
        Tables(i)->LowerUndoLevels(L);
    Level = L;
    while (LevelNames.Count() > L)
        LevelNames.Delete(LevelNames.Count() - 1);
    Notify(rmAtomicActionsChanged, this);
}

void TMDataBase::RenameAtomicAction(const std::string &AName)
{
    if (LevelNames.Count() > 0)
        LevelNames.SetString(LevelNames.Count() - 1, CutString(AName, 255));
    Notify(rmAtomicActionsChanged, this);
}

void TMDataBase::ClearUndo()
{
    for (int16_t i = 0; i < TableCount(); ++i)
        Tables(i)->ClearUndo();
    LevelNames.Clear();
    Level = 0;
    // With the logs gone, reaching level 0 no longer proves that the stored state is back.
    UndoCut = true;
    Notify(rmAtomicActionsChanged, this);
}

void TMDataBase::MarkStored()
{
    Modified = false;
    // Stored at an open level, the database would differ from its stored form once undone to level
    // 0.
    UndoCut = Level > 0;
}

// When validation raises, the checks stay suspended.
void TMDataBase::ResumeChecks(bool SkipValidation)
{
    if (!SkipValidation)
        ValidateAll();
    ChecksSuspended = false;
}

void TMDataBase::ValidateAll()
{
    for (int16_t i = 0; i < TableCount(); ++i)
        Tables(i)->ValidateRecords(false);
}

void TMDataBase::AddTable(std::unique_ptr<TMTable> Table)
{
    // Released only after Add returned: if Add raises, the unique_ptr still frees the table.
    TableList.Add(Table.get());
    Table.release();
    UpdateTableNames();
}

void TMDataBase::AddRelation(std::unique_ptr<TMTableRelation> Relation)
{
    RelationList.InsertAt(RelationList.Count(), Relation.get());
    Relation.release();
    UpdateRelationNames();
}

// Rebuilt as a whole so that a name has the same index as its table.
void TMDataBase::UpdateTableNames()
{
    TableNames.Clear();
    for (int16_t i = 0; i < TableCount(); ++i)
        TableNames.Add(Tables(i)->Name);
}

void TMDataBase::UpdateRelationNames()
{
    RelationNames.Clear();
    for (int16_t i = 0; i < RelationCount(); ++i)
        RelationNames.Add(Relations(i)->Name);
}

// Returns one match per call, continuing behind Search.Position. With child tables 4, 7, 4 and
// TableNo 4 the calls find positions 0 and 2, then return nullptr and set FirstCall, so the same
// object can start over.
TMTableRelation *TMDataBase::FindRelation(TMSearchObj &Search, int16_t TableNo) const
{
    int32_t start = Search.FirstCall ? 0 : Search.Position + 1;
    for (int32_t i = start; i < RelationCount(); ++i) {
        TMTableRelation *relation = Relations(int16_t(i));
        if (relation->ChildTable == TableNo) {
            Search.Position = int16_t(i);
            Search.FirstCall = false;
            return relation;
        }
    }
    Search.FirstCall = true;
    return nullptr;
}

// ---- stream form

void TMDataBase::Store(TStream &Stream, bool HeaderOnly)
{
    StreamWriteString(Name, Stream);
    WriteU8(Stream, UndoEnabled);
    WriteI16(Stream, TableCount());
    for (int16_t i = 0; i < TableCount(); ++i) {
        TMTable *table = Tables(i);
        // The class goes ahead of the table because LoadBody must know it to choose the loading
        // constructor.
        ClassTypes->WriteClass(Stream, table->ClassType());
        table->Store(Stream, HeaderOnly);
    }
    RelationList.StoreList(Stream, HeaderOnly);
    // Reached only if no write raised, so a failed store leaves Modified and UndoCut as they were.
    MarkStored();
}

void TMDataBase::LoadBody(TStream &Stream, bool HeaderOnly)
{
    std::string name;
    StreamReadString(name, Stream);
    Name = name;
    UndoEnabled = ReadU8(Stream) != 0;
    int16_t n = ReadI16(Stream);
    if (n < 0)
        throw EStreamError();
    for (int16_t i = 0; i < n; ++i) {
        TClassRef cls = ClassTypes->ReadClass(Stream);
        if (!cls->InheritsFrom(&TMTable::ClassInfo))
            throw EStreamError(); // checked before loading: a nested database would recurse
        std::unique_ptr<TMBase> loaded = LoadMBase(cls, Stream, this, HeaderOnly);
        auto *table = dynamic_cast<TMTable *>(loaded.get());
        if (!table)
            throw EStreamError();
        TableList.Add(table); // a second table with the same number: internal index violation
        loaded.release();
        if (table->Number != i)
            throw EStreamError(); // the database finds a table by its number
    }
    UpdateTableNames();
    Level = 0;
    LevelNames.Clear();
    // A loaded database stays silent until Activate switches the notices on.
    NotificationsOn = false;
    RelationList.LoadList(Stream, this, HeaderOnly);
    for (int16_t i = 0; i < RelationCount(); ++i)
        if (!dynamic_cast<TMTableRelation *>(RelationList.Items(i)))
            throw EStreamError();
    UpdateRelationNames();
    ChecksSuspended = false;
    Modified = false;
    UndoCut = false;
    RestoreOnFailedPost = true;
}

TMBase *TMDataBase::Load(TStream &Stream, TMBase *, bool HeaderOnly)
{
    // If LoadBody raises, the unique_ptr destroys the database together with the tables already
    // added.
    auto db = std::make_unique<TMDataBase>();
    db->LoadBody(Stream, HeaderOnly);
    return db.release();
}
