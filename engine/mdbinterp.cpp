/*
 * Operations that reach across the tables of a memory database by following its relations. A
 * record's parent-field texts are turned into an example record of the child table, and matching
 * children are then deleted, counted or given new key values, recursively down the relations. The
 * rest works on a single record or view: ending an edit, reading the text before an edit, checking
 * the structure of a loaded database, and filling templates. The query class at the end filters by
 * comparing texts with the master view's current record and requeries on the master's notices.
 */
#include "engine/mdbinterp.h"

#include <set>

#include "engine/mdbbase.h"
#include "engine/mdbdatabase.h"
#include "engine/mdbgeneric.h"
#include "engine/mdbtable.h"
#include "engine/mdbview.h"
#include "platform/exceptions.h"

void ClearAllTables(TMDataBase &Db)
{
    for (int16_t i = 0; i < Db.TableCount(); ++i)
        Db.Tables(i)->Clear();
}

// The place in the walk lives entirely in Search, so each level of a recursive walk needs its own
// search object; sharing one would make the inner walk move the outer one.
TMTableRelation *FindRelationByParent(const TMDataBase &Db, TMSearchObj &Search, int16_t TableNo)
{
    int32_t start = Search.FirstCall ? 0 : Search.Position + 1;
    for (int32_t i = start; i < Db.RelationCount(); ++i) {
        TMTableRelation *relation = Db.Relations(int16_t(i));
        if (relation->ParentTable == TableNo) {
            Search.Position = int16_t(i);
            Search.FirstCall = false;
            return relation;
        }
    }
    Search.Reset();
    return nullptr;
}

TMTableRelation *ColumnRelation(const TMDataBase &Db, const TMTable &Table, int16_t Column)
{
    for (int16_t i = 0; i < Db.RelationCount(); ++i) {
        TMTableRelation *relation = Db.Relations(i);
        if (!relation->IsForeignKey || relation->ChildTable != Table.Number)
            continue;
        for (int16_t f = 0; f < relation->FieldCount(); ++f)
            if (relation->ChildFields(f) == Column)
                return relation;
    }
    return nullptr;
}

int16_t FindMatching(const TMTable &Table, const TMRecord &Example)
{
    for (int16_t i = 0; i < Table.RecordCount(); ++i)
        if (Table.Records(i)->MatchesExample(Example))
            return i;
    return -1;
}

void CancelEdit(TMRecord &Record)
{
    TMTable *table = Record.Table;
    // A record without a table, a table editing another record, and a table without an edit copy
    // all leave Record as it is.
    if (!table || table->EditRecord() != &Record || !table->EditCopy())
        return;
    // The values must be taken before the copy is dropped, since they are read from it.
    Record.Assign(*table->EditCopy());
    table->DropEditCopy();
}

std::string GetOldFieldText(const TMRecord &Record, int16_t Column)
{
    const TMTable *table = Record.Table;
    if (!table || table->EditRecord() != &Record || !table->EditCopy())
        return std::string();
    if (Column < 0 || Column >= table->ColumnCount())
        return std::string();
    return table->EditCopy()->GetFieldText(Column);
}

void CheckInterpreterDatabase(const TMDataBase &Db)
{
    const int16_t tables = Db.TableCount();
    for (int16_t i = 0; i < tables; ++i) {
        const TMTable *table = Db.Tables(i);
        if (!table->AllRecords || table->IndexCount() == 0)
            throw EStreamError();
        // Only generic indexes carry a list of column numbers; indexes of other classes fail the
        // cast and are passed over.
        for (int16_t x = 0; x < table->IndexCount(); ++x)
            if (auto *index = dynamic_cast<const TMGenericIndex *>(table->Indexes(x)))
                for (int16_t f = 0; f < index->FieldCount(); ++f)
                    if (index->Fields(f) < 0 || index->Fields(f) >= table->ColumnCount())
                        throw EStreamError();
    }
    for (int16_t r = 0; r < Db.RelationCount(); ++r) {
        const TMTableRelation *relation = Db.Relations(r);
        // The table numbers are tested before they are used to fetch tables below, and equal field
        // counts let one loop index both field lists.
        if (relation->ChildTable < 0 || relation->ChildTable >= tables || relation->ParentTable < 0 ||
            relation->ParentTable >= tables || relation->ChildFieldList.Count() != relation->ParentFieldList.Count())
            throw EStreamError();
        const TMTable *child = Db.Tables(relation->ChildTable);
        const TMTable *parent = Db.Tables(relation->ParentTable);
        for (int16_t f = 0; f < relation->FieldCount(); ++f)
            if (relation->ChildFields(f) < 0 || relation->ChildFields(f) >= child->ColumnCount() ||
                relation->ParentFields(f) < 0 || relation->ParentFields(f) >= parent->ColumnCount())
                throw EStreamError();
    }
}

std::string RenderTemplate(const TMTableView &View, const std::string &Template)
{
    std::string out;
    const TMRecord *current = View.Current();
    for (size_t i = 0; i < Template.size();) {
        // Compared as unsigned, because a signed char could never equal 255.
        const auto byte = static_cast<unsigned char>(Template[i]);
        if (byte != 255) {
            out += Template[i++];
            continue;
        }
        // The marker needs two bytes after it: in a template of 5 bytes, a marker at index 3 would
        // need index 5, so rendering stops there.
        if (i + 2 >= Template.size())
            break; // a placeholder cut short
        // The byte between the marker and the column number is skipped unread.
        const int16_t column = static_cast<unsigned char>(Template[i + 2]);
        i += 3;
        const bool known = column < View.ColumnCount();
        std::string text = current && known ? current->GetFieldText(column) : std::string();
        if (text.empty())
            text = "<" + (known ? View.ColumnName(column) : std::string()) + ">";
        out += text;
        // Nothing added after this point could survive the cut to 255. A long column text can
        // still overshoot, hence the resize below.
        if (out.size() >= 255)
            break;
    }
    if (out.size() > 255)
        out.resize(255);
    return out;
}

void RenderExpressionTypes(const TMTableView &View, TMTableExpressionTypes &ExpressionTypes)
{
    // Cleared first, so that line i of Work belongs to template i.
    ExpressionTypes.Work.Clear();
    for (int i = 0; i < ExpressionTypes.Templates.Count(); ++i)
        ExpressionTypes.Work.Add(RenderTemplate(View, ExpressionTypes.Templates.Strings(i)));
}

std::unique_ptr<TMRecord> MakeKeyRecord(TMTableBase *Table, const std::vector<int16_t> &Columns,
                                        const std::vector<std::string> &Texts)
{
    std::unique_ptr<TMRecord> key = TMGenericRecord::Create(Table);
    // Stops at the shorter of the two lists; a column without a text stays null in the key.
    for (size_t i = 0; i < Columns.size() && i < Texts.size(); ++i)
        key->SetFieldText(Columns[i], Texts[i]);
    return key;
}

namespace {

// The key record of Relation's child table for the parent-field texts of Parent; nil when one of
// them is empty (an empty column of a key record matches anything).
std::unique_ptr<TMRecord> ChildKey(TMDataBase &Db, const TMTableRelation &Relation, const TMRecord &Parent)
{
    std::vector<int16_t> columns;
    std::vector<std::string> texts;
    for (int16_t f = 0; f < Relation.FieldCount(); ++f) {
        columns.push_back(Relation.ChildFields(f));
        texts.push_back(Parent.GetFieldText(Relation.ParentFields(f)));
        // One empty text gives up the whole key: parent texts "7" and "" yield no key, rather than
        // one matching every child that has 7.
        if (texts.back().empty())
            return nullptr;
    }
    // A relation without fields would give an all-null key, which would match every child record.
    if (columns.empty())
        return nullptr;
    return MakeKeyRecord(Db.Tables(Relation.ChildTable), columns, texts);
}

} // namespace

// The record leaves its table before its children are looked for, so relations that lead back to
// the same table cannot find it again and the recursion ends.
void CascadeDelete(TMDataBase &Db, TMTable &Table, TMRecord *Record, int &Count)
{
    // Delete frees the record, but its parent-field texts are still needed for the child keys, so
    // they are read from this clone.
    std::unique_ptr<TMRecord> clone = Record->Clone();
    Table.Delete(Record);
    ++Count;
    TMSearchObj search;
    while (TMTableRelation *relation = FindRelationByParent(Db, search, Table.Number)) {
        std::unique_ptr<TMRecord> key = ChildKey(Db, *relation, *clone);
        if (!key)
            continue;
        TMTable *child = Db.Tables(relation->ChildTable);
        // Searched again from the start after each deletion, because the recursion may remove
        // other records of the same child table and shift positions.
        for (int16_t pos = FindMatching(*child, *key); pos >= 0; pos = FindMatching(*child, *key))
            CascadeDelete(Db, *child, child->Records(pos), Count);
    }
}

namespace {

void CountTree(const TMDataBase &Db, const TMTable &Table, const TMRecord &Record, std::set<const TMRecord *> &Seen)
{
    // A record reached over two relations counts once, just as it can be deleted only once; this
    // also ends cycles.
    if (!Seen.insert(&Record).second)
        return;
    TMSearchObj search;
    while (TMTableRelation *relation = FindRelationByParent(Db, search, Table.Number)) {
        // The cast only serves ChildKey, which needs a non-const table to create the key record;
        // the database is not changed.
        std::unique_ptr<TMRecord> key = ChildKey(const_cast<TMDataBase &>(Db), *relation, Record);
        if (!key)
            continue;
        const TMTable *child = Db.Tables(relation->ChildTable);
        for (int16_t i = 0; i < child->RecordCount(); ++i)
            if (child->Records(i)->MatchesExample(*key))
                CountTree(Db, *child, *child->Records(i), Seen);
    }
}

} // namespace

int CascadeCount(const TMDataBase &Db, const TMTable &Table, const TMRecord &Record)
{
    std::set<const TMRecord *> seen;
    CountTree(Db, Table, Record, seen);
    return int(seen.size());
}

// Unlike CascadeDelete, this follows foreign keys only. The recursion stops where a relation's
// parent fields have the same texts in both records.
void CascadeKeyUpdate(TMDataBase &Db, TMTable &Table, const TMRecord &OldRecord, const TMRecord &NewRecord)
{
    TMSearchObj search;
    while (TMTableRelation *relation = FindRelationByParent(Db, search, Table.Number)) {
        if (!relation->IsForeignKey)
            continue;
        bool changed = false;
        // The texts are compared exactly, so a change of case alone counts as a change.
        for (int16_t f = 0; f < relation->FieldCount(); ++f)
            if (OldRecord.GetFieldText(relation->ParentFields(f)) != NewRecord.GetFieldText(relation->ParentFields(f)))
                changed = true;
        if (!changed)
            continue;
        // Built from the old record, since the children still hold the old values.
        std::unique_ptr<TMRecord> key = ChildKey(Db, *relation, OldRecord);
        if (!key)
            continue;
        TMTable *child = Db.Tables(relation->ChildTable);
        // Collected first: a changed record may still match the old key (a change of case only).
        std::vector<TMRecord *> matches;
        for (int16_t i = 0; i < child->RecordCount(); ++i)
            if (child->Records(i)->MatchesExample(*key))
                matches.push_back(child->Records(i));
        for (TMRecord *record : matches) {
            record->BeginEdit();
            // Cloned before the fields are set and posted before the recursion, so the next level
            // gets the child's values from both before and after. When a parent key goes from A to
            // B, a child holding A is passed on as the pair A and B.
            std::unique_ptr<TMRecord> old = record->Clone();
            for (int16_t f = 0; f < relation->FieldCount(); ++f)
                record->SetFieldText(relation->ChildFields(f), NewRecord.GetFieldText(relation->ParentFields(f)));
            record->Post();
            CascadeKeyUpdate(Db, *child, *old, *record);
        }
    }
}

// ---- TMMasterDetailQuery

TMMasterDetailQuery::TMMasterDetailQuery(const std::string &AName, TMTableView *AMasterView, TMTableBase *ASource)
    : TMQuery(AName, ASource), master_(AMasterView)
{
    if (master_)
        master_->AddDataLink(this, [this](TMTableView *Sender, int16_t Event) { MasterDataEvent(Sender, Event); });
}

TMMasterDetailQuery::~TMMasterDetailQuery()
{
    // Once the master has reported its own destruction the pointer is null, and there is no link
    // left to remove.
    if (master_)
        master_->RemoveDataLink(this);
}

std::unique_ptr<TMMasterDetailQuery> TMMasterDetailQuery::Create(const std::string &Name, TMTableView *MasterView,
                                                                 TMTableBase *Source)
{
    return MakeView<TMMasterDetailQuery>(Name, MasterView, Source);
}

void TMMasterDetailQuery::AddKeyPair(int16_t MasterColumn, int16_t DetailColumn)
{
    // Both lists grow together; Accepts relies on equal indexes forming a pair.
    masterColumns_.push_back(MasterColumn);
    detailColumns_.push_back(DetailColumn);
}

bool TMMasterDetailQuery::Accepts(const TMRecord *Record)
{
    // Without a master, or without a current record in it, the query shows nothing. With a current
    // record but no key pairs it accepts every record.
    const TMRecord *master = master_ ? master_->Current() : nullptr;
    if (!master || !Record)
        return false;
    for (size_t i = 0; i < masterColumns_.size(); ++i) {
        std::string m = master->GetFieldText(masterColumns_[i]);
        std::string d = Record->GetFieldText(detailColumns_[i]);
        // The master column alone decides about case: if it ignores case, "abc" matches "ABC"
        // whatever the detail column says.
        if (master_->ColumnIgnoreCase(masterColumns_[i]) ? CompareTextUpper(m, d) != 0 : m != d)
            return false;
    }
    return true;
}

void TMMasterDetailQuery::MasterDataEvent(TMTableView *Sender, int16_t Event)
{
    // Events from other senders and of other kinds are ignored. Forgetting a destroyed master
    // makes Accepts refuse every record from then on.
    if (Sender == master_ && Event == deDataChanged)
        Requery(true);
    else if (Sender == master_ && Event == deViewDestroyed)
        master_ = nullptr;
}
