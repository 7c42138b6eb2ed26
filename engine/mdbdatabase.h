#pragma once
// The memory database: numbered tables and table relations, named atomic actions with undo, update
// brackets for change notices, and suspended record checks. Also the per-table undo log.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/collections.h"
#include "engine/mdblist.h"
#include "engine/mdbtable.h"
#include "platform/stringlist.h"

// A child-to-parent link between two tables over paired columns.
class TMTableRelation : public TMBase {
public:
    static const TMBaseClass ClassInfo;
    TClassRef ClassType() const override { return &ClassInfo; }

    TMTableRelation() = default;
    TMTableRelation(int16_t ANumber, TMDataBase *ADatabase, bool AIsForeignKey, const std::string &AName,
                    int16_t AChildTable, int16_t AParentTable);
    static TMBase *Load(TStream &Stream, TMBase *Owner, bool HeaderOnly);
    void Store(TStream &Stream, bool HeaderOnly) override;
    // Orders relations by Number.
    int16_t Compare(const TMBase *Key, int16_t KeyNo) const override;

    void AddFieldPair(int16_t ChildColumn, int16_t ParentColumn);
    int16_t FieldCount() const { return ChildFieldList.Count(); }
    int16_t ChildFields(int16_t i) const { return ChildFieldList.Items(i); }
    int16_t ParentFields(int16_t i) const { return ParentFieldList.Items(i); }

    int16_t Number = 0;
    TMDataBase *Database = nullptr;
    std::string Name;
    int16_t ParentTable = 0;
    int16_t ChildTable = 0;
    TMFieldList ParentFieldList;
    TMFieldList ChildFieldList;
    bool IsForeignKey = false;
};

enum TMActionKind : uint8_t { akInserted = 0, akDeleted = 1 };

// One undo-log entry with its own copy of the record.
class TMAtomicAction : public TObject {
public:
    // Entries come from a per-thread pool of their own size.
    static void *operator new(size_t Size);
    static void operator delete(void *P, size_t Size) noexcept;

    int16_t Level = 0;
    uint8_t Kind = akInserted;
    std::unique_ptr<TMRecord> Record;
    // For an insertion: the record that went into the table. Only a hint for undo, which takes it
    // when it is still in the table with the key of Record; it may have left or been freed since.
    const TMRecord *Inserted = nullptr;
    // For a deletion: the record's position in each index at the time it left the table, so that
    // undo puts it back among equal keys exactly where it was.
    std::vector<int16_t> Positions;
};

// A table's undo log: a stack of entries, newest on top.
class TMRollBackList : public TStack {
public:
    explicit TMRollBackList(TMTable *ATable) : Table(ATable) {}

    // Pushes an entry for the database's current level with a clone of Record (nothing when the log
    // is disabled or no atomic action is open).
    void Log(uint8_t Kind, const TMRecord *Record, std::vector<int16_t> Positions = {});
    // Pops and frees the top entry, under the same two conditions as Log.
    void DiscardLast();
    // Undoes the entries of level L, newest first.
    void RollBack(int16_t L);
    void LowerLevels(int16_t L);
    // Frees every entry.
    void Clear() { FreeAll(); }
    TMAtomicAction *Entry(int16_t i) const { return static_cast<TMAtomicAction *>(Items(i)); }

    TMTable *Table;
    bool Disabled = false;

    // Entries are written: the log is enabled and an atomic action is open.
    bool Active() const;
};

class TMDataBase : public TMBase {
public:
    static const TMBaseClass ClassInfo;
    TClassRef ClassType() const override { return &ClassInfo; }

    TMDataBase();
    ~TMDataBase() override;
    TMDataBase(const TMDataBase &) = delete;
    TMDataBase &operator=(const TMDataBase &) = delete;

    static TMBase *Load(TStream &Stream, TMBase *Owner, bool HeaderOnly);
    void Store(TStream &Stream, bool HeaderOnly) override;
    int16_t Compare(const TMBase *, int16_t) const override { return 0; }

    virtual void NotifyTableChanged(TMTableBase *Table);
    virtual void NotifyDataChanged(void *Sender);
    virtual void Notify(int16_t Code, void *Sender);
    virtual void ResumeChecks(bool SkipValidation);

    void Activate();
    void Deactivate();
    void TableChanged(int16_t TableNo);
    // The same for a table given directly (what the tables call).
    void TableChangedBy(TMTable *Table);
    void BeginUpdate() { ++UpdateCount; }
    void EndUpdate();
    void EndUpdateSilent();
    void NotifyAllChanged();
    int16_t BeginAtomicAction(const std::string &AName);
    void Undo();
    void RollBackTo(int16_t L);
    void MergeAtomicActions(int16_t L);
    void RenameAtomicAction(const std::string &AName);
    void ClearUndo();
    void SetModified(bool Value) { Modified = Value; UndoCut = Value; }
    // Called after the database was written: clean, and undo may only return to clean when no
    // level that a later undo could take back is open.
    void MarkStored();
    void SuspendChecks() { ChecksSuspended = true; }
    void ValidateAll();
    void AddTable(std::unique_ptr<TMTable> Table);
    // Appends a relation (relations keep the order they were added in) and rebuilds the names.
    void AddRelation(std::unique_ptr<TMTableRelation> Relation);
    TMTable *Tables(int16_t i) const { return static_cast<TMTable *>(TableList.Items(i)); }
    int16_t TableCount() const { return TableList.Count(); }
    TMTableRelation *Relations(int16_t i) const { return static_cast<TMTableRelation *>(RelationList.Items(i)); }
    int16_t RelationCount() const { return RelationList.Count(); }
    void UpdateTableNames();
    void UpdateRelationNames();
    TMTableRelation *FindRelation(TMSearchObj &Search, int16_t TableNo) const;
    bool Undoing() const { return undoing_ > 0; }

    int16_t UpdateCount = 0;
    bool NotificationsOn = false;
    bool UndoEnabled = true;
    int16_t Level = 0;
    TStringList LevelNames;
    TStringList TableNames;
    TStringList RelationNames;
    TMList TableList;
    TMList RelationList;
    bool ChecksSuspended = false;
    bool UndoCut = false;
    bool Modified = false;
    std::string Name;
    bool RestoreOnFailedPost = true;

protected:
    void LoadBody(TStream &Stream, bool HeaderOnly);

private:
    void UndoLevel();
    // Notifications back on, every table announced, the level list announced.
    void FinishUndo(bool Succeeded);
    int undoing_ = 0;
};
