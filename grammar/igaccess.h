#pragma once
// Small helpers of the code that works on a grammar's tables: a table of the same database by its
// number, the object/fact type or role looked up from any table of the grammar, and the logged edit
// of a record.
#include <cstdint>
#include <string>

#include "engine/mdbdatabase.h"
#include "grammar/igdatabase.h"
#include "grammar/igtables.h"

namespace igaccess {

// Table No of the database Table belongs to, when it is of class T; nil otherwise.
template <class T> T *SiblingTable(const TMTableBase *Table, int16_t No)
{
    if (!Table || !Table->Database)
        return nullptr;
    TMDataBase *db = Table->Database;
    for (int16_t i = 0; i < db->TableCount(); ++i)
        if (db->Tables(i)->Number == No)
            return dynamic_cast<T *>(db->Tables(i));
    return nullptr;
}
template <class T> T *SiblingTable(const TMRecord &Record, int16_t No) { return SiblingTable<T>(Record.Table, No); }

inline TIntOFType *FindOFType(const TMTableBase *Table, const std::string &Name)
{
    auto *t = SiblingTable<TIntOFTypes>(Table, igOFTypes);
    return t ? t->FindByName(Name) : nullptr;
}
inline TIntRole *FindRole(const TMTableBase *Table, int32_t RoleNo)
{
    auto *t = SiblingTable<TIntRoles>(Table, igRoles);
    return t ? t->FindByNumber(RoleNo) : nullptr;
}

// Edits a record through BeginEdit and Post, so the change is checked and logged.
template <class R, class F> void Change(R &Record, F Set)
{
    Record.BeginEdit();
    Set(Record);
    Record.Post();
}

} // namespace igaccess
