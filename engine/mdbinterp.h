#pragma once
// Engine operations that only the interpreter uses: emptying every table, relation look-ups by the
// parent table and by a child column, finding a record by example, ending an edit, the value
// before an edit, the structural checks of an opened memory database file and the rendering of
// expression type templates for the current record of a view.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/mdbquery.h"

class TMDataBase;
class TMRecord;
class TMSearchObj;
class TMTable;
class TMTableExpressionTypes;
class TMTableRelation;
class TMTableView;
class TMTableBase;

// Empties every table in table order (TMTable::Clear; logged for undo as Clear logs).
void ClearAllTables(TMDataBase &Db);

// Find-next over the relation list for relations whose parent is TableNo: the first call starts
// at the first relation, later ones after the last find; nil, with Search reset, when none is left.
TMTableRelation *FindRelationByParent(const TMDataBase &Db, TMSearchObj &Search, int16_t TableNo);

// The first foreign key (in list order) whose child is Table and whose child fields hold Column.
TMTableRelation *ColumnRelation(const TMDataBase &Db, const TMTable &Table, int16_t Column);

// Position in index 0 of the first record that matches Example (TMRecord::MatchesExample); -1.
int16_t FindMatching(const TMTable &Table, const TMRecord &Example);

// When Record is in edit, it takes the values of its table's edit copy, which is freed.
void CancelEdit(TMRecord &Record);

// The display text of Column before the current edit of Record: from its table's edit copy; empty
// when Record is not in edit or the column is outside the record.
std::string GetOldFieldText(const TMRecord &Record, int16_t Column);

// Refuses (EStreamError) a loaded database whose parts refer to what it does not have: relations
// to tables or columns that do not exist or with unpaired fields, index keys over missing columns,
// a table without its index 0.
void CheckInterpreterDatabase(const TMDataBase &Db);

// A template with the view's current record: bytes other than 255 are copied; 255 and two more
// bytes are a placeholder for the column of the last of them, replaced by the column's display
// text, or by "<" + column name + ">" when that is empty or there is no current record. A
// placeholder cut short ends the template; a column the view does not have has an empty name.
// The result is cut to 255 characters.
std::string RenderTemplate(const TMTableView &View, const std::string &Template);

// Replaces the rendered sentences of ExpressionTypes by one line per template, in order.
void RenderExpressionTypes(const TMTableView &View, TMTableExpressionTypes &ExpressionTypes);

// A record for Table holding only the given columns' texts; every other column stays null.
std::unique_ptr<TMRecord> MakeKeyRecord(TMTableBase *Table, const std::vector<int16_t> &Columns,
                                        const std::vector<std::string> &Texts);

// Deletes Record (freed) from Table and, depth first, every record of a relation's child table
// that matches its parent-field values, over every relation whose parent is Table; Count grows by
// one for each record deleted. A relation with an empty parent field has no children for it.
void CascadeDelete(TMDataBase &Db, TMTable &Table, TMRecord *Record, int &Count);

// The number of records CascadeDelete would delete for Record, deleting nothing.
int CascadeCount(const TMDataBase &Db, const TMTable &Table, const TMRecord &Record);

// Carries changed parent-field values of OldRecord -> NewRecord over every foreign key whose
// parent is Table to the child records that held the old values, and from those on down. The
// matching children of each relation are collected before the first of them is changed.
void CascadeKeyUpdate(TMDataBase &Db, TMTable &Table, const TMRecord &OldRecord, const TMRecord &NewRecord);

// A query on a child table showing the records whose detail columns hold the texts of the master
// view's current record in the paired master columns; it follows the master's data notices.
class TMMasterDetailQuery : public TMQuery {
public:
    TMMasterDetailQuery(const std::string &AName, TMTableView *AMasterView, TMTableBase *ASource);
    ~TMMasterDetailQuery() override;
    static std::unique_ptr<TMMasterDetailQuery> Create(const std::string &Name, TMTableView *MasterView,
                                                       TMTableBase *Source);
    void AddKeyPair(int16_t MasterColumn, int16_t DetailColumn);
    bool Accepts(const TMRecord *Record) override;
    virtual void MasterDataEvent(TMTableView *Sender, int16_t Event);
    TMTableView *MasterView() const { return master_; }
    int16_t Count() const { return int16_t(masterColumns_.size()); }

private:
    TMTableView *master_ = nullptr;
    std::vector<int16_t> masterColumns_;
    std::vector<int16_t> detailColumns_;
};
