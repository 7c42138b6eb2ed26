#include "engine/mdbinterp.h"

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
    if (!table || table->EditRecord() != &Record || !table->EditCopy())
        return;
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
        for (int16_t x = 0; x < table->IndexCount(); ++x)
            if (auto *index = dynamic_cast<const TMGenericIndex *>(table->Indexes(x)))
                for (int16_t f = 0; f < index->FieldCount(); ++f)
                    if (index->Fields(f) < 0 || index->Fields(f) >= table->ColumnCount())
                        throw EStreamError();
    }
    for (int16_t r = 0; r < Db.RelationCount(); ++r) {
        const TMTableRelation *relation = Db.Relations(r);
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
        const auto byte = static_cast<unsigned char>(Template[i]);
        if (byte != 255) {
            out += Template[i++];
            continue;
        }
        if (i + 2 >= Template.size())
            break; // a placeholder cut short
        const int16_t column = static_cast<unsigned char>(Template[i + 2]);
        i += 3;
        const bool known = column < View.ColumnCount();
        std::string text = current && known ? current->GetFieldText(column) : std::string();
        if (text.empty())
            text = "<" + (known ? View.ColumnName(column) : std::string()) + ">";
        out += text;
        if (out.size() >= 255)
            break;
    }
    if (out.size() > 255)
        out.resize(255);
    return out;
}

void RenderExpressionTypes(const TMTableView &View, TMTableExpressionTypes &ExpressionTypes)
{
    ExpressionTypes.Work.Clear();
    for (int i = 0; i < ExpressionTypes.Templates.Count(); ++i)
        ExpressionTypes.Work.Add(RenderTemplate(View, ExpressionTypes.Templates.Strings(i)));
}
