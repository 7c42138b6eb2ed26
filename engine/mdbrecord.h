#pragma once
// The abstract record of engine tables with its edit-and-post protocol.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/mdbbase.h"

class TMTable;
class TMTableBase;
class TMRecord;

// Meta class of record classes: adds the creating constructor, which builds a record for a table
// (two-phase: the factory constructs, then calls Init so that the class's own Clear runs).
struct TMRecordClass : TMBaseClass {
    using TCreateFunc = TMRecord *(*)(TMTableBase *Table);
    TCreateFunc Create;
    constexpr TMRecordClass(const char *AName, const TMetaClass *AParent, TLoadFunc ALoad, TCreateFunc ACreate)
        : TMBaseClass(AName, AParent, ALoad), Create(ACreate) {}
};

class TMRecord : public TMBase {
public:
    static const TMRecordClass ClassInfo; // abstract: no constructors

    // Creates a record of class Class for Table (a view is followed to its table).
    static std::unique_ptr<TMRecord> CreateOf(TClassRef Class, TMTableBase *Table);

    virtual std::string GetFieldText(int16_t Column) const = 0;
    virtual void SetFieldText(int16_t Column, const std::string &Text) = 0;
    virtual std::unique_ptr<TMRecord> Clone() const = 0;
    // Copies the values of another record of the same table.
    virtual void Assign(const TMRecord &Source) = 0;
    // Raises an EMemDBInvalidRecord descendant; does nothing when SkipChecks is set.
    virtual void Validate(bool SkipChecks) = 0;
    virtual void Clear() = 0;
    virtual void ZeroFields() {}
    virtual void BeforeInsert() {}
    virtual void InsertFailed() {}

    // Second phase of creation: Table := the base table of ATable, State := 0, then Clear.
    void Init(TMTableBase *ATable);

    // Keeps a copy of the record's values in its table, unless a record of the table is in edit.
    void BeginEdit();
    // Writes an edited record back and ends the edit; returns its position in index 0 (-1 when it is
    // not in its table). A record that is not the one in edit is left alone.
    int16_t Post();
    // True when this record is in edit and a column's text differs from the edit copy's.
    bool Modified() const;
    // True when every column that is not empty in Example has the same upper-cased text here.
    bool MatchesExample(const TMRecord &Example) const;

    TMTable *Table = nullptr;
    uint8_t State = 0;
    int16_t RecNo = 0;
};

// Helper for record classes: the creating constructor of T.
template <class T> TMRecord *CreateRecordOf(TMTableBase *Table)
{
    auto r = std::make_unique<T>();
    r->Init(Table);
    return r.release();
}
