#pragma once
// Engine operations that only the interpreter uses: emptying every table, relation look-ups by the
// parent table and by a child column, finding a record by example, ending an edit, the value
// before an edit, the structural checks of an opened memory database file and the rendering of
// expression type templates for the current record of a view.
#include <cstdint>
#include <string>

class TMDataBase;
class TMRecord;
class TMSearchObj;
class TMTable;
class TMTableExpressionTypes;
class TMTableRelation;
class TMTableView;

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
