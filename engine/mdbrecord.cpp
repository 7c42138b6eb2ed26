/*
 * Carries a record through an edit in place. BeginEdit stores a clone of the old values in the
 * table, callers then change the record itself, and Post takes it out of the indexes under the old
 * values and inserts it again under the new ones. The table's editCopy_ and editRecord_ are the
 * shared state, so a table has one record in edit at a time.
 */
#include "engine/mdbrecord.h"

#include "engine/mdbdatabase.h"
#include "engine/mdbtable.h"

const TMRecordClass TMRecord::ClassInfo("TMRecord", nullptr, nullptr, nullptr);

std::unique_ptr<TMRecord> TMRecord::CreateOf(TClassRef Class, TMTableBase *Table)
{
    auto *cls = dynamic_cast<const TMRecordClass *>(Class);
    // TMRecord itself is refused here, since its ClassInfo has a null Create.
    if (!cls || !cls->Create)
        RaiseInternalDatabaseError();
    return std::unique_ptr<TMRecord>(cls->Create(Table));
}

void TMRecord::Init(TMTableBase *ATable)
{
    Table = ATable ? ATable->BaseTable() : nullptr;
    State = 0;
    Clear();
}

void TMRecord::BeginEdit()
{
    if (Table->editCopy_)
        return;
    Table->editCopy_ = Clone();
    Table->editRecord_ = this;
}

bool TMRecord::Modified() const
{
    const TMRecord *copy = Table->editCopy_.get();
    if (!copy || Table->editRecord_ != this)
        return false;
    int16_t n = Table->ColumnCount();
    for (int16_t i = 0; i < n; ++i)
        if (GetFieldText(i) != copy->GetFieldText(i))
            return true;
    return false;
}

int16_t TMRecord::Post()
{
    TMTable *table = Table;
    // Only the record whose copy the table holds is in edit; any other record is not.
    if (table->editRecord_ != this || !table->editCopy_)
        return table->IndexOf(this);
    // A field changed and then set back to its old text counts as unmodified, so the indexes stay
    // untouched.
    if (!Modified()) {
        table->DropEditCopy();
        return table->IndexOf(this);
    }
    TMDataBase *db = table->Database;
    std::unique_ptr<TMRecord> fresh = Clone();
    int16_t result = -1;
    try {
        // The lists search by key: with a key edited from 5 to 9, the record would be sought at 9
        // while it still stands at 5.
        Assign(*table->editCopy_);
        // Take the record out under its old values, quietly: the post reports once.
        bool wasIn = false, logged = false;
        table->SetQuiet(true);
        try {
            int16_t pos = table->AllRecords ? table->AllRecords->IndexOf(this) : int16_t(-1);
            // Without duplicates IndexOf also finds another object with an equal key, which must
            // not be removed.
            if (pos >= 0 && table->AllRecords->Data()[pos] == this) {
                logged = table->UndoLog->Active();
                table->RemoveAt(pos, false);
                wasIn = true;
            }
        } catch (...) {
            table->SetQuiet(false);
            throw;
        }
        table->SetQuiet(false);
        try {
            Assign(*fresh);
            BeforeInsert();
            Validate(db ? db->ChecksSuspended : false);
            if (wasIn)
                result = table->InsertIntoIndexes(this);
        } catch (...) {
            bool restore = db ? db->RestoreOnFailedPost : true;
            bool back = false;
            if (wasIn && !restore) {
                try {
                    table->InsertIntoIndexes(this); // with the new values
                    back = true;
                } catch (...) {
                }
            }
            // With restore off, a record that was not in the table keeps its rejected values.
            if (restore || (wasIn && !back))
                Assign(*table->editCopy_);
            // New values that do not fit back: the record returns with its old ones, at its old
            // places, rather than leaving the table.
            if (wasIn && !back)
                table->PutBack(this, logged);
            throw;
        }
    } catch (...) {
        table->DropEditCopy();
        throw;
    }
    table->DropEditCopy();
    return result;
}

bool TMRecord::MatchesExample(const TMRecord &Example) const
{
    int16_t n = Table->ColumnCount();
    for (int16_t i = 0; i < n; ++i) {
        std::string t = Example.GetFieldText(i);
        if (t.empty())
            continue;
        if (CompareTextUpper(t, GetFieldText(i)) != 0)
            return false;
    }
    // An Example whose columns are all empty matches every record.
    return true;
}
