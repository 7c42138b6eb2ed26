/*
 * Builds and searches the schema in memory: tables with their columns and keys, domains, foreign
 * keys and exclusions. Adding takes an id, fills a new object and moves it into its list, which
 * owns it from then on; the caller gets the id, or an error code if the list refuses it. Lookups
 * scan from the front and return the first match or null. Foreign keys and exclusions only point
 * to their tables, so the tables must outlive them, and a table's columns must exist before they
 * can be named there.
 */
#include "plugins/core/schema.h"

#include "plugins/core/abi.h"

namespace plugins {

// The id is taken before the list is asked and is not given back on refusal. Whether the domain
// exists is not checked here. The column number is stored beside the id and plays no part in
// ColumnById.
int16_t TTable::AddColumn(const std::string &name, const std::string &domainName, bool mandatory,
                          int16_t columnNumber) {
  int16_t id = TakeId(NextColumnId);
  auto c = std::make_unique<TColumn>();
  c->Name = Cut255(name);
  c->DomainName = Cut255(domainName);
  c->Mandatory = mandatory;
  c->ColumnNumber = columnNumber;
  c->Id = id;
  return Columns.Add(std::move(c)) ? id : int16_t(prColumnNotCreated);
}

int16_t TTable::AddKey(bool isPrimary) {
  int16_t id = TakeId(NextKeyId);
  auto k = std::make_unique<TKey>();
  k->IsPrimary = isPrimary;
  k->Id = id;
  return Keys.Add(std::move(k)) ? id : int16_t(prKeyNotCreated);
}

// The pointer refers to the element held by the list, so the caller must not delete it, and it can
// be used to change the column even though the method is const.
TColumn *TTable::ColumnById(int16_t id) const {
  for (auto &c : Columns)
    if (c.Id == id) return &c;
  return nullptr;
}

// The comparison is exact, so "Name" does not find "NAME".
TColumn *TTable::ColumnByName(const std::string &name) const {
  for (auto &c : Columns)
    if (c.Name == name) return &c;
  return nullptr;
}

TKey *TTable::KeyById(int16_t id) const {
  for (auto &k : Keys)
    if (k.Id == id) return &k;
  return nullptr;
}

// Ignored keys stay in Keys, so this can be less than Keys.Count(): three keys with one ignored
// give 2.
int TTable::KeptKeyCount() const {
  int n = 0;
  for (auto &k : Keys)
    if (!k.Ignored) ++n;
  return n;
}

// index is a position in Keys, not a key id. For kept, ignored, kept, index 0 gives true and index
// 2 gives false. The cast keeps the comparison signed, so that -1 covers the whole list.
bool TTable::HasKeptKeyAfter(int index) const {
  for (std::size_t i = 0; i < Keys.Count(); ++i)
    if (static_cast<long>(i) > index && !Keys[i].Ignored) return true;
  return false;
}

namespace {

// Appends name to columns when table has a column of that name.
int16_t AddColumnOf(const TTable *table, const std::string &name, TStringList &columns) {
  // A missing table gives the same code as an unknown column. A name given twice is appended
  // twice.
  if (!table || !table->ColumnByName(name)) return prKeyColumnUnknown;
  columns.push_back(name);
  return 0;
}

}  // namespace

// The two column lists of a foreign key grow independently, in call order; nothing here compares
// their lengths.
int16_t TForeignKey::AddTableColumn(const std::string &name) { return AddColumnOf(Table, name, TableColumns); }

int16_t TForeignKey::AddRefTableColumn(const std::string &name) {
  return AddColumnOf(RefTable, name, RefTableColumns);
}

int16_t TExclusion::AddTableColumn(const std::string &name) { return AddColumnOf(Table, name, TableColumns); }

int16_t TExclusion::AddExcludeTableColumn(const std::string &name) {
  return AddColumnOf(ExcludeTable, name, ExcludeTableColumns);
}

int16_t TTables::Add(const std::string &name) {
  int16_t id = TakeId(NextId);
  return Items.Add(std::make_unique<TTable>(id, name)) ? id : int16_t(prTableNotCreated);
}

TTable *TTables::ById(int16_t id) const {
  for (auto &t : Items)
    if (t.Id == id) return &t;
  return nullptr;
}

TTable *TTables::ByName(const std::string &name) const {
  for (auto &t : Items)
    if (t.Name == name) return &t;
  return nullptr;
}

// Type name, length and scale are stored without being checked against the target's types.
int16_t TDomains::Add(const std::string &name, const std::string &datatypeName, int16_t length, int16_t scale) {
  int16_t id = TakeId(NextId);
  auto d = std::make_unique<TDomain>();
  d->Id = id;
  d->Name = Cut255(name);
  d->DatatypeName = Cut255(datatypeName);
  d->Length = length;
  d->Scale = scale;
  return Items.Add(std::move(d)) ? id : int16_t(prDomainNotCreated);
}

TDomain *TDomains::ByName(const std::string &name) const {
  for (auto &d : Items)
    if (d.Name == name) return &d;
  return nullptr;
}

// Null tables are accepted here; adding a column on that side then fails with prKeyColumnUnknown.
int16_t TForeignKeys::Add(TTable *table, TTable *refTable, bool subsetOnly) {
  int16_t id = TakeId(NextId);
  auto f = std::make_unique<TForeignKey>();
  f->SubsetOnly = subsetOnly;
  f->Id = id;
  f->Table = table;
  f->RefTable = refTable;
  return Items.Add(std::move(f)) ? id : int16_t(prForeignKeyNotCreated);
}

TForeignKey *TForeignKeys::ById(int16_t id) const {
  for (auto &f : Items)
    if (f.Id == id) return &f;
  return nullptr;
}

// Both tables are borrowed, as in TForeignKeys::Add.
int16_t TExclusions::Add(TTable *table, TTable *excludeTable) {
  int16_t id = TakeId(NextId);
  auto e = std::make_unique<TExclusion>();
  e->Id = id;
  e->Table = table;
  e->ExcludeTable = excludeTable;
  return Items.Add(std::move(e)) ? id : int16_t(prExclusionNotCreated);
}

TExclusion *TExclusions::ById(int16_t id) const {
  for (auto &e : Items)
    if (e.Id == id) return &e;
  return nullptr;
}

}  // namespace plugins
