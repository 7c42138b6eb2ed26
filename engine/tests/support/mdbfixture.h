#pragma once
// A small fixture database for engine tests: table 0 "Parent" and table 1 "Child" of one typed
// record class, with unique and duplicate indexes and a relation Child.Parent -> Parent.Id.
//   columns: 0 Id (long), 1 Name (string <= 20), 2 Grp (long), 3 Parent (long), 4 Flag (byte)
//   Parent indexes: 0 "ById" (unique), 1 "ByGroup" (duplicates), 2 "ByName" (unique, ignores case)
//   Child indexes:  0 "ById" (unique), 1 "ByParent" (duplicates)
// Key number 3 (not used by the fixture's tables) compares Grp, for tests that add an index.
// A record is valid when its Name is not empty; a child's Parent must name a parent record.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/mdbdatabase.h"

constexpr int32_t FixNullLong = int32_t(0x80000001);
extern const std::string FixNullString;

class TFixRecord : public TMRecord {
public:
    static const TMRecordClass ClassInfo;
    TClassRef ClassType() const override { return &ClassInfo; }

    static TMBase *Load(TStream &Stream, TMBase *Owner, bool HeaderOnly);
    void Store(TStream &Stream, bool HeaderOnly) override;
    int16_t Compare(const TMBase *Key, int16_t KeyNo) const override;
    // Keys 0 and 3 give order keys; key 1 (which depends on the table) and the name key do not.
    bool OrderKey(int16_t KeyNo, uint64_t &Key) const override;
    std::string GetFieldText(int16_t Column) const override;
    void SetFieldText(int16_t Column, const std::string &Text) override;
    std::unique_ptr<TMRecord> Clone() const override;
    void Assign(const TMRecord &Source) override;
    void Validate(bool SkipChecks) override;
    void Clear() override;

    int32_t Id = FixNullLong;
    std::string Name;
    int32_t Grp = FixNullLong;
    int32_t Parent = FixNullLong;
    uint8_t Flag = 255;
};

class TFixDatabase : public TMDataBase {
public:
    TFixDatabase();
    TMTable *ParentTable() const { return Tables(0); }
    TMTable *ChildTable() const { return Tables(1); }
};

// Creates ClassTypes and the radio stations when they do not exist yet and registers the engine
// classes and TFixRecord (id 900).
void InitFixtureServices();

// A new record of the table with the given values (the table does not own it yet).
std::unique_ptr<TFixRecord> FixRecord(TMTable *Table, int32_t Id, const std::string &Name, int32_t Grp = 0,
                                      int32_t Parent = FixNullLong);
// Inserts such a record and returns it (owned by the table).
TFixRecord *FixInsert(TMTable *Table, int32_t Id, const std::string &Name, int32_t Grp = 0,
                      int32_t Parent = FixNullLong);

// Every table's indexes in order with every record's texts, one line per index.
std::string FixSnapshot(const TMDataBase &Db);
