/*
 * Builds small in-memory tables from lists of columns and keys, and fills them with records given
 * as texts. A column's position in its list is the field number that keys, relations and texts
 * refer to. The test fixtures call InitGenericServices first, then add tables, then make records
 * against the finished table.
 */
#pragma once
// Generic tables for engine tests: columns and generic indexes from short descriptions.
#include <memory>
#include <string>
#include <vector>

#include "engine/mdbdatabase.h"
#include "engine/mdbgeneric.h"
#include "engine/radio.h"

struct TestColumn {
    uint8_t Type;
    std::string Name;
    int16_t Size = 10;
    int16_t Scale = 0;
    bool AllowEmpty = true;
    bool IgnoreCase = false;
};

struct TestKey {
    std::vector<int16_t> Fields;
    bool Unique = true;
};

inline void InitGenericServices()
{
    if (!ClassTypes) {
        InitClassTypes();
        RegisterMemDBClasses();
    }
    if (!TableChangeStation)
        InitRadioStations();
}

inline TMTable *AddGenericTable(TMDataBase &Db, const std::string &Name, const std::vector<TestColumn> &Columns,
                                const std::vector<TestKey> &Keys)
{
    // The number is the count of tables so far, so tables are numbered 0, 1, 2 in the order they
    // are added; relations name them by it.
    auto table = std::make_unique<TMTable>(Db.TableCount(), Name, &Db, &TMGenericRecord::ClassInfo);
    for (size_t i = 0; i < Columns.size(); ++i) {
        const TestColumn &c = Columns[i];
        table->AddColumn(std::make_unique<TMColumn>(int16_t(i), c.Type, c.Name, c.Name, c.AllowEmpty, false, true,
                                                    true, false, 10, c.Size, c.Scale, c.IgnoreCase));
    }
    for (size_t k = 0; k < Keys.size(); ++k) {
        auto index = std::make_unique<TMGenericIndex>(int16_t(k), "Index: " + std::to_string(k), Keys[k].Unique, true);
        for (int16_t f : Keys[k].Fields)
            index->AddField(f);
        table->AddIndex(std::move(index));
    }
    TMTable *raw = table.get();
    Db.AddTable(std::move(table));
    return raw;
}

// A new generic record of Table with the given texts, not yet in the table.
inline std::unique_ptr<TMGenericRecord> GenericRecord(TMTable *Table, const std::vector<std::string> &Texts)
{
    auto r = TMGenericRecord::Create(Table);
    // Texts may be shorter than the column list: the remaining fields keep what a new record
    // holds.
    for (size_t i = 0; i < Texts.size(); ++i)
        r->SetFieldText(int16_t(i), Texts[i]);
    return r;
}

inline TMGenericRecord *GenericInsert(TMTable *Table, const std::vector<std::string> &Texts)
{
    std::unique_ptr<TMRecord> r = GenericRecord(Table, Texts);
    // Taken before the insertion, because InsertOwned empties r when the table takes the record.
    TMRecord *raw = r.get();
    Table->InsertOwned(r);
    return static_cast<TMGenericRecord *>(raw);
}
