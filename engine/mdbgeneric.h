#pragma once
// Generic indexes and records: tables whose columns are defined at run time hold TMGenericRecord
// rows (one typed value cell per column) under TMGenericIndex keys (a list of column numbers).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/fieldtext.h"
#include "engine/mdbcolumn.h"
#include "engine/mdblist.h"
#include "engine/mdbrecord.h"
#include "platform/extended.h"

class TMTableBase;

class TMGenericIndex : public TMIndex {
public:
    static const TMIndexClass ClassInfo;
    TClassRef ClassType() const override { return &ClassInfo; }

    TMGenericIndex(int16_t AKeyNo, const std::string &AName, bool AUnique, bool ASelectable)
        : TMIndex(AKeyNo, AName, AUnique, ASelectable) {}

    // Both forms put the key in front: the number of key columns, then the key field list.
    static TMBase *Load(TStream &Stream, TMBase *Owner, bool HeaderOnly);
    void Store(TStream &Stream, bool HeaderOnly) override;
    static TMIndex *LoadPositions(TStream &Stream, TMIndex *AllRecords, bool HeaderOnly);
    void StorePositions(TStream &Stream, bool HeaderOnly) override;

    void AddField(int16_t Column) { KeyFields.Add(Column); }
    int16_t FieldCount() const { return KeyFields.Count(); }
    int16_t Fields(int16_t i) const { return KeyFields.Items(i); }

    TMFieldList KeyFields;
};

// Where each column's value lives in a generic record's cells. Shared by the records of a table.
struct TMCellLayout {
    struct Cell {
        uint8_t Type;      // column type; ctCustom (and any unknown type) has no cell
        uint8_t Capacity;  // characters of a string cell
        int16_t Size;      // the column's Size (string length, real precision)
        int16_t Scale;     // decimals of a real
        bool IgnoreCase;
        bool AllowEmpty;
        uint32_t Offset;
    };
    std::vector<Cell> Cells;
    uint32_t Bytes = 0;
    uint32_t StoredBytes = 0; // a stored record whose strings fit their columns
    bool Generic = true;      // only the column types of generic tables
    bool Matches(const TMTableBase &Table) const;
};

class TMGenericRecord : public TMRecord {
public:
    static const TMRecordClass ClassInfo;
    TClassRef ClassType() const override { return &ClassInfo; }

    // A record for Table (a view is accepted; the cells follow its columns), every cell null.
    static std::unique_ptr<TMGenericRecord> Create(TMTableBase *ATable);
    TMGenericRecord() = default;
    TMGenericRecord(const TMGenericRecord &) = delete;
    TMGenericRecord &operator=(const TMGenericRecord &) = delete;

    static TMBase *Load(TStream &Stream, TMBase *Owner, bool HeaderOnly);
    void Store(TStream &Stream, bool HeaderOnly) override;
    int16_t Compare(const TMBase *Key, int16_t KeyNo) const override;
    std::string GetFieldText(int16_t Column) const override;
    void SetFieldText(int16_t Column, const std::string &Text) override;
    std::unique_ptr<TMRecord> Clone() const override;
    void Assign(const TMRecord &Source) override;
    void Validate(bool SkipChecks) override;
    void Clear() override;

    // Typed cell access; a column outside the record or of another type raises "Record not found.".
    int32_t GetLong(int16_t Column) const;
    void SetLong(int16_t Column, int32_t Value);
    std::string GetString(int16_t Column) const;
    void SetString(int16_t Column, const std::string &Value); // cut to the column's Size
    TExtendedBytes GetReal(int16_t Column) const;
    void SetReal(int16_t Column, const TExtendedBytes &Value);
    uint8_t GetBoolean(int16_t Column) const;
    void SetBoolean(int16_t Column, uint8_t Value);
    // The cell holds its type's null value (a real never does).
    bool IsNull(int16_t Column) const;
    int16_t CellCount() const { return int16_t(layout_->Cells.size()); }

    bool Clearing = false;

private:
    const TMCellLayout::Cell &CellOf(int16_t Column, uint8_t Type) const;
    void Allocate(const std::shared_ptr<const TMCellLayout> &Layout);
    // Whether Parent holds (or has in edit) a record whose texts of Columns match Key's non-empty ones.
    static bool LocateParent(const TMTable &Parent, const TMRecord &Key, const std::vector<int16_t> &Columns);

    std::shared_ptr<const TMCellLayout> layout_;
    // The cells: in the record itself when they fit, else on the heap.
    uint8_t *cells_ = nullptr;
    std::unique_ptr<uint8_t[]> heapCells_;
    alignas(8) uint8_t localCells_[48];
};

// The layout of Table's columns (shared with the table's other records where it is the same).
const std::shared_ptr<const TMCellLayout> &CellLayoutOf(const TMTableBase &Table);

// Registers ids 6 TMGenericIndex and 7 TMGenericRecord with ClassTypes.
void RegisterMemDBGenericClasses();
