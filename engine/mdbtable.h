#pragma once
// Tables of the memory database: the common base of tables and views, the table with its columns,
// indexes, undo log and change reporting, and the expression-type templates stored with a table.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/collections.h"
#include "engine/mdbcolumn.h"
#include "engine/mdblist.h"
#include "engine/mdbrecord.h"
#include "platform/stringlist.h"

class TMDataBase;
class TMRollBackList;
class TMAtomicAction;

class TMTableBase : public TMBase {
public:
    // Orders tables by Number.
    int16_t Compare(const TMBase *Key, int16_t KeyNo) const override;

    virtual TMRecord *Records(int16_t Pos) const = 0;
    virtual int16_t RecordCount() const = 0;
    virtual const TStringList &IndexNames() const = 0;
    virtual TMColumn *Columns(int16_t i) const = 0;
    virtual TMIndex *Indexes(int16_t i) const = 0;
    virtual int16_t IndexCount() const = 0;
    virtual int16_t ColumnCount() const = 0;
    // Takes ownership of Record when it succeeds; on any exception the caller keeps it.
    virtual int16_t Insert(TMRecord *Record) = 0;
    virtual void DeleteAt(int16_t Pos) = 0;
    virtual int16_t Delete(const TMRecord *Record) = 0;
    virtual std::unique_ptr<TMRecord> ExtractAt(int16_t Pos) = 0;
    virtual int16_t Extract(const TMRecord *Record) = 0;
    virtual void Clear() = 0;
    virtual std::vector<std::unique_ptr<TMRecord>> ExtractAll() = 0;
    virtual int16_t IndexOf(const TMRecord *Record) const = 0;
    virtual bool Find(const TMBase *Key, int16_t &Pos) const = 0;
    // The table a view finally shows; a table is its own.
    virtual TMTable *BaseTable() = 0;

    uint8_t ColumnType(int16_t i) const { return Columns(i)->ColumnType; }
    const std::string &ColumnName(int16_t i) const { return Columns(i)->Name; }
    const std::string &ColumnCaption(int16_t i) const { return Columns(i)->Caption; }
    int16_t ColumnSize(int16_t i) const { return Columns(i)->Size; }
    int16_t ColumnWidth(int16_t i) const { return Columns(i)->Width; }
    bool ColumnReadOnly(int16_t i) const { return Columns(i)->ReadOnly; }
    bool ColumnGridReadOnly(int16_t i) const { return Columns(i)->GridReadOnly; }
    bool ColumnVisible(int16_t i) const { return Columns(i)->Visible; }
    bool ColumnIgnoreCase(int16_t i) const { return Columns(i)->IgnoreCase; }
    int16_t ColumnScale(int16_t i) const { return Columns(i)->Scale; }
    bool ColumnAllowEmpty(int16_t i) const { return Columns(i)->AllowEmpty; }
    bool ColumnListed(int16_t i) const { return Columns(i)->Listed; }

    // Insert that releases Record only when the table took it.
    int16_t InsertOwned(std::unique_ptr<TMRecord> &Record)
    {
        int16_t pos = Insert(Record.get());
        Record.release();
        return pos;
    }

    std::string Name;
    int16_t Number = 0;
    TMDataBase *Database = nullptr;
    TClassRef RecordClass = nullptr;
};

class TMTableExpressionTypes : public TMBase {
public:
    static const TMBaseClass ClassInfo;
    TClassRef ClassType() const override { return &ClassInfo; }
    static TMBase *Load(TStream &Stream, TMBase *Owner, bool HeaderOnly);
    void Store(TStream &Stream, bool HeaderOnly) override;
    int16_t Compare(const TMBase *, int16_t) const override { return 0; }
    void Add(const std::string &Template) { Templates.Add(Template); }

    TStringList Templates; // stored with the table
    TStringList Work;      // not stored
};

class TMTable : public TMTableBase {
public:
    static const TMBaseClass ClassInfo;
    TClassRef ClassType() const override { return &ClassInfo; }

    // The name is cut to 60 characters. The creator adds columns and indexes, index 0 first.
    TMTable(int16_t ANumber, const std::string &AName, TMDataBase *ADatabase, TClassRef ARecordClass);
    ~TMTable() override;
    TMTable(const TMTable &) = delete;
    TMTable &operator=(const TMTable &) = delete;

    static TMBase *Load(TStream &Stream, TMBase *Owner, bool HeaderOnly);
    void Store(TStream &Stream, bool HeaderOnly) override;

    TMRecord *Records(int16_t Pos) const override;
    int16_t RecordCount() const override { return AllRecords ? AllRecords->Count() : 0; }
    const TStringList &IndexNames() const override { return indexNames_; }
    TMColumn *Columns(int16_t i) const override { return static_cast<TMColumn *>(ColumnList.Items(i)); }
    TMIndex *Indexes(int16_t i) const override { return static_cast<TMIndex *>(IndexList.Items(i)); }
    int16_t IndexCount() const override { return IndexList.Count(); }
    int16_t ColumnCount() const override { return ColumnList.Count(); }
    int16_t Insert(TMRecord *Record) override;
    void DeleteAt(int16_t Pos) override;
    int16_t Delete(const TMRecord *Record) override;
    std::unique_ptr<TMRecord> ExtractAt(int16_t Pos) override;
    // Removes the table's record equal to Record under key 0 from the table without freeing it:
    // when that is Record itself the caller owns it; another object found by key is handed over
    // through Extracted, or freed when Extracted is nil.
    int16_t Extract(const TMRecord *Record) override { return Extract(Record, nullptr); }
    int16_t Extract(const TMRecord *Record, std::unique_ptr<TMRecord> *Extracted);
    void Clear() override;
    std::vector<std::unique_ptr<TMRecord>> ExtractAll() override;
    int16_t IndexOf(const TMRecord *Record) const override;
    bool Find(const TMBase *Key, int16_t &Pos) const override;
    TMTable *BaseTable() override { return this; }

    // Puts Record into every index, logs and reports it; returns its position in index 0.
    int16_t InsertIntoIndexes(TMRecord *Record);
    bool FindInIndex(const TMBase *Key, int16_t IndexNo, int16_t &Pos) const;
    // The index with key number KeyNo (the index at position KeyNo when the numbers have no gaps);
    // "Record not found." when there is none.
    TMIndex *IndexByKeyNo(int16_t KeyNo) const;
    void AddIndex(std::unique_ptr<TMIndex> Index);
    void AddColumn(std::unique_ptr<TMColumn> Column);
    void SetSilent(bool Value);
    void SetQuiet(bool Value);
    void SetNoUndo(bool Value);
    void SetTransient(bool Value) { Transient = Value; }
    void NumberRecords();
    void UpdateIndexNames();
    void RollBack(int16_t Level);
    void ClearUndo();
    void LowerUndoLevels(int16_t Level);
    bool Locate(const TMRecord &Key) const;
    bool HasListedColumns() const;
    void ValidateRecords(bool SkipChecks);
    // A new record of RecordClass for this table.
    std::unique_ptr<TMRecord> NewRecord();

    // The record in edit and its copy (taken by TMRecord::BeginEdit).
    const TMRecord *EditRecord() const { return editRecord_; }
    TMRecord *EditCopy() const { return editCopy_.get(); }
    void DropEditCopy();

    TMList IndexList;  // TMIndex items by key number; index 0 owns the records
    TMList ColumnList; // TMColumn items by column number
    std::unique_ptr<TCollection> RejectedRecords;
    TMIndex *AllRecords = nullptr;
    std::unique_ptr<TMRollBackList> UndoLog;
    std::unique_ptr<TMTableExpressionTypes> ExpressionTypes;
    bool Silent = false;
    bool Quiet = false;
    bool NoUndo = false;
    bool Transient = false;
    bool Changed = false;

private:
    friend class TMRecord;
    friend class TMRollBackList;
    void ReportChange();
    // Positions, when given, are the former places of a record being put back by undo.
    int16_t InsertImpl(TMRecord *Record, const int16_t *Positions, bool Logged = true);
    // A failed post puts its record back where it was; when Discard is set, the deletion entry the
    // post's extraction logged is taken back, so the log is as before the post.
    void PutBack(TMRecord *Record, bool Discard);
    // Removes the record at Pos of index 0 from every index after logging it; DropEdit ends an
    // edit of that record.
    TMRecord *RemoveAt(int16_t Pos, bool DropEdit);
    void LogAllDeleted(int16_t &Logged);
    // Undo of a deletion: puts Record back at its former places where they still fit.
    void ReinsertAt(TMRecord *Record, const std::vector<int16_t> &Positions);
    // Undo of a run of insertions in one pass over each index: deletes the table's records equal
    // under key 0 to the records of Entries (newest first). False, with nothing changed, when a key
    // finds no record or one record twice (the caller then undoes the entries one by one).
    bool DeleteAllOf(const std::vector<const TMAtomicAction *> &Entries);
    void FreeRecords();

    TStringList indexNames_;
    std::unique_ptr<TMRecord> editCopy_;
    TMRecord *editRecord_ = nullptr;
};
