// KOMDRA1 as the program uses it: settings, the memory database file of the default
// application (bytes and what the engine's loader makes of it) and the run log.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/classreg.h"
#include "engine/mdbdatabase.h"
#include "engine/mdbexcept.h"
#include "engine/mdbgeneric.h"
#include "engine/mdbinterp.h"
#include "engine/mdbstream.h"
#include "platform/stream.h"
#include "support/generation.h"
#include "support/plugin_host.h"

using namespace plugintest;

namespace {

const std::string kNoValue(1, '\xFF');

struct GenRun {
  int16_t Result;
  std::string Bytes;
  Lines Log;
};

GenRun Generate(const SchemaSender &send, const std::string &databaseName = "Shop") {
  TempDir dir;
  PluginLibrary lib(ModulePath("KOMDRA1"));
  const std::string out = dir.File("shop.mdf");
  EXPECT_EQ(lib.SetFileName(out), 0);
  EXPECT_EQ(lib.SetDatabaseName(databaseName), 0);
  send(lib);
  GenRun r;
  r.Result = lib.GenerateDatabase();
  r.Log = lib.Log();
  if (r.Result == 0) r.Bytes = ReadFileBytes(out);
  return r;
}

std::unique_ptr<TMDataBase> Load(const std::string &bytes) {
  if (!ClassTypes) {
    InitClassTypes();
    RegisterMemDBClasses();
  }
  TReadOnlyMemoryStream s(bytes.data(), bytes.size());
  return LoadMemoryDatabase(s);
}

// The file format written out field by field.
struct Bytes {
  std::string b;
  Bytes &u8(int v) { b.push_back(static_cast<char>(v & 0xFF)); return *this; }
  Bytes &w16(int v) { return u8(v).u8(v >> 8); }
  Bytes &w32(uint32_t v) { return w16(static_cast<int>(v & 0xFFFF)).w16(static_cast<int>(v >> 16)); }
  Bytes &str(const std::string &s) { u8(static_cast<int>(s.size())); b += s; return *this; }
  Bytes &fixed61(const std::string &s) { str(s); b += std::string(60 - s.size(), '\0'); return *this; }
  Bytes &fields(std::initializer_list<int> cols) {
    w16(static_cast<int>(cols.size()));
    for (int c : cols) w16(c);
    return *this;
  }
  Bytes &column(int number, int type, const std::string &name, bool allowEmpty, int width, bool ignoreCase, int size,
                int scale) {
    w16(number).u8(type).fixed61(name).fixed61(name);
    u8(allowEmpty).u8(0).u8(1).u8(1).u8(0).w16(width).u8(ignoreCase).w16(size).w16(scale);
    return *this;
  }
  // List header: key number, unique, duplicates, count, capacity.
  Bytes &list(int keyNo, bool unique, int count, int capacity) {
    return w16(keyNo).u8(unique).u8(!unique).w16(count).w16(capacity);
  }
};

// Two tables: Part (Code CHAR(3) mandatory key, Qty NUMERIC optional) with two rows and an
// expression type, and Order (Part CHAR(3)) with one row referring to Part.
void SendSmallShop(const PluginLibrary &lib) {
  ASSERT_EQ(lib.CreateDomain("Name", "CHAR", 3, 0), 0);
  ASSERT_EQ(lib.CreateDomain("Qty", "NUMERIC", 4, 0), 1);
  ASSERT_EQ(lib.CreateTable("Part"), 1);
  ASSERT_EQ(lib.AddColumn(1, "Code", "Name", true, 0), 1);
  ASSERT_EQ(lib.AddColumn(1, "Qty", "Qty", false, 1), 2);
  ASSERT_EQ(lib.AddKey(1, true), 1);
  ASSERT_EQ(lib.AddKeyColumn(1, 1, "Code"), 0);
  // Sent out of key order: the file holds them sorted.
  ASSERT_EQ(lib.AddColumnPopulation(1, 1, "b2"), 0);
  ASSERT_EQ(lib.AddColumnPopulation(1, 2, kNoValue), 0);
  ASSERT_EQ(lib.AddColumnPopulation(1, 1, "a1"), 0);
  ASSERT_EQ(lib.AddColumnPopulation(1, 2, "5"), 0);
  ASSERT_EQ(lib.AddExpType(1, std::string("Part \xFF\x00\x00 has \xFF\x00\x01", 15)), 0);
  ASSERT_EQ(lib.CreateTable("Order"), 2);
  ASSERT_EQ(lib.AddColumn(2, "Part", "Name", true, 0), 1);
  ASSERT_EQ(lib.AddKey(2, true), 1);
  ASSERT_EQ(lib.AddKeyColumn(2, 1, "Part"), 0);
  ASSERT_EQ(lib.AddColumnPopulation(2, 1, "a1"), 0);
  ASSERT_EQ(lib.CreateForeignKey("Order", "Part", false), 0);
  ASSERT_EQ(lib.AddForeignKeyColumnFromTable(0, "Part"), 0);
  ASSERT_EQ(lib.AddForeignKeyColumnFromRefTable(0, "Code"), 0);
}

TMGenericIndex *Index(TMTable *t, int16_t i) { return dynamic_cast<TMGenericIndex *>(t->Indexes(i)); }

}  // namespace

TEST(PluginKomdra, Settings) {
  PluginLibrary lib(ModulePath("KOMDRA1"));
  std::string name, description;
  int16_t major, minor, kind, lines;
  lib.DllInfo(name, description, major, minor, kind, lines);
  EXPECT_EQ(name, "Default Application v1.0");
  EXPECT_EQ(description, "Morrelt Software Default Application Generator");
  EXPECT_EQ(lib.FileWithExt(), "mdf");
  EXPECT_EQ(lib.DomainPrefix(), "");
  EXPECT_EQ(lib.SpawnWhenReady(), "VELMORIN.EXE");
  ASSERT_EQ(lib.GetNrDataTypes(), 4);
  const DataTypeInfo expected[] = {
      {"CHAR", 1, 255, 0, 0}, {"INTEGER", 0, 0, 0, 0}, {"FLOAT", 0, 0, 0, 0}, {"LOGICAL", 0, 0, 0, 0}};
  for (int16_t i = 0; i < 4; ++i) {
    DataTypeInfo t = lib.GetDataType(i);
    EXPECT_EQ(t.Name, expected[i].Name);
    EXPECT_EQ(t.MinLength, expected[i].MinLength);
    EXPECT_EQ(t.MaxLength, expected[i].MaxLength);
  }
  ExpectConversions(lib, {{"CHAR", 10, 0, "CHAR", 10, 0},
                          {"NUMERIC", 8, 0, "INTEGER", 0, 0},
                          {"NUMERIC", 8, 2, "FLOAT", 0, 0},
                          {"DEFAULT", 20, 0, "CHAR", 20, 0},
                          {"logical", 0, 0, "LOGICAL", 0, 0}});
}

TEST(PluginKomdra, FileBytesAreTheDatabaseStream) {
  GenRun r = Generate(SendSmallShop);
  ASSERT_EQ(r.Result, 0);
  Bytes e;
  e.str("Shop").u8(1).w16(2);
  // Table 0: Part.
  e.w16(2).w16(7).w16(0).str("Part").u8(0).u8(0).u8(0).w16(2);
  e.column(0, 2, "Code", false, 5, true, 3, 0).column(1, 1, "Qty", true, 5, false, 0, 0);
  e.u8(1).w16(1).str(std::string("Part \xFF\x00\x00 has \xFF\x00\x01", 15));
  e.w16(1).w16(6).w16(1).fields({0}).list(0, true, 2, 4).w16(7);
  e.str("a1").w32(5).str("b2").w32(0x80000001u);
  e.str("Index: 0").u8(1);
  // Table 1: Order.
  e.w16(2).w16(7).w16(1).str("Order").u8(0).u8(0).u8(0).w16(1);
  e.column(0, 2, "Part", false, 5, true, 3, 0);
  e.u8(1).w16(0);
  e.w16(1).w16(6).w16(1).fields({0}).list(0, true, 1, 4).w16(7).str("a1").str("Index: 0").u8(1);
  // Relations.
  e.list(0, true, 1, 4).w16(5).str("Foreign Key: 0").u8(1).w16(1).w16(0).fields({0}).fields({0});
  EXPECT_EQ(r.Bytes.size(), e.b.size());
  EXPECT_TRUE(r.Bytes == e.b);
  EXPECT_TRUE(Contains(r.Log, "- Value constraints cannot be implemented and will be ignored."));
}

TEST(PluginKomdra, EmptySchemaIsTheEmptyDatabase) {
  GenRun r = Generate([](const PluginLibrary &) {}, "X");
  ASSERT_EQ(r.Result, 0);
  // Name "X", undo enabled, no tables, an empty relation list.
  EXPECT_TRUE(r.Bytes == std::string("\x01X\x01\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00", 13));
}

TEST(PluginKomdra, ColumnsKeysAndRelationsLoadBack) {
  GenRun r = Generate([](const PluginLibrary &lib) {
    lib.CreateDomain("Short", "CHAR", 3, 0);
    lib.CreateDomain("Long", "CHAR", 80, 0);
    lib.CreateDomain("Price", "NUMERIC", 8, 2);
    lib.CreateDomain("Flag", "LOGICAL", 0, 0);
    lib.CreateTable("Item");
    lib.AddColumn(1, "A", "Short", true, 0);
    lib.AddColumn(1, "B", "Long", true, 1);
    lib.AddColumn(1, "C", "Price", false, 2);
    lib.AddColumn(1, "D", "Flag", false, 3);
    for (int k = 1; k <= 3; ++k) lib.AddKey(1, k == 1);
    lib.AddKeyColumn(1, 1, "A");
    lib.AddKeyColumn(1, 2, "C");  // optional: ignored
    lib.AddKeyColumn(1, 3, "B");
    lib.CreateTable("Empty");
    lib.CreateTable("Loose");  // no kept key
    lib.AddColumn(3, "X", "Short", true, 0);
    lib.AddColumn(3, "Y", "Short", false, 1);
    lib.AddKey(3, true);
    lib.AddKeyColumn(3, 1, "Y");  // optional: ignored
    for (const char *v : {"p", "p", "q"}) {
      lib.AddColumnPopulation(3, 1, v);
      lib.AddColumnPopulation(3, 2, "z");
    }
    lib.CreateForeignKey("Loose", "Item", true);
    lib.AddForeignKeyColumnFromTable(0, "Y");
    lib.AddForeignKeyColumnFromRefTable(0, "A");
  });
  ASSERT_EQ(r.Result, 0);
  auto db = Load(r.Bytes);
  EXPECT_EQ(db->Name, "Shop");
  ASSERT_EQ(db->TableCount(), 3);
  TMTable *item = db->Tables(0);
  EXPECT_EQ(item->Name, "Item");
  ASSERT_EQ(item->ColumnCount(), 4);
  struct Col { uint8_t type; int16_t width, size, scale; bool allowEmpty, ignoreCase; };
  const Col cols[] = {{ctString, 5, 3, 0, false, true},
                      {ctString, 25, 80, 0, false, true},
                      {ctReal, 5, 0, 0, true, false},
                      {ctBoolean, 5, 0, 0, true, false}};
  for (int16_t j = 0; j < 4; ++j) {
    SCOPED_TRACE(j);
    TMColumn *c = item->Columns(j);
    EXPECT_EQ(c->ColumnType, cols[j].type);
    EXPECT_EQ(c->Width, cols[j].width);
    EXPECT_EQ(c->Size, cols[j].size);
    EXPECT_EQ(c->Scale, cols[j].scale);
    EXPECT_EQ(c->AllowEmpty, cols[j].allowEmpty);
    EXPECT_EQ(c->IgnoreCase, cols[j].ignoreCase);
    EXPECT_EQ(c->Name, c->Caption);
    EXPECT_TRUE(c->Visible && c->Listed && !c->ReadOnly && !c->GridReadOnly);
  }
  // The second key is ignored: the names keep the key positions, the key numbers have no gap.
  ASSERT_EQ(item->IndexCount(), 2);
  EXPECT_EQ(Index(item, 0)->Name, "Index: 0");
  EXPECT_EQ(Index(item, 1)->Name, "Index: 2");
  EXPECT_EQ(Index(item, 1)->KeyNo, 1);
  EXPECT_EQ(Index(item, 1)->Fields(0), 1);
  EXPECT_TRUE(Index(item, 0)->Unique && Index(item, 0)->Selectable);
  ASSERT_TRUE(item->ExpressionTypes);
  // A table without columns still has its (empty) expression types and an index 0.
  TMTable *empty = db->Tables(1);
  ASSERT_TRUE(empty->ExpressionTypes);
  EXPECT_EQ(empty->ExpressionTypes->Templates.Count(), 0);
  EXPECT_EQ(empty->RecordCount(), 0);
  ASSERT_EQ(empty->IndexCount(), 1);
  // No kept key: a unique index 0 over every column holds the rows; a row equal to another in
  // every column is dropped.
  TMTable *loose = db->Tables(2);
  ASSERT_EQ(loose->IndexCount(), 1);
  EXPECT_TRUE(Index(loose, 0)->Unique);
  EXPECT_EQ(Index(loose, 0)->FieldCount(), 2);
  EXPECT_EQ(loose->RecordCount(), 2);
  ASSERT_EQ(db->RelationCount(), 1);
  TMTableRelation *rel = db->Relations(0);
  EXPECT_EQ(rel->Name, "Foreign Key: 0");
  EXPECT_FALSE(rel->IsForeignKey);
  EXPECT_EQ(rel->ChildTable, 2);
  EXPECT_EQ(rel->ParentTable, 0);
  ASSERT_EQ(rel->FieldCount(), 1);
  EXPECT_EQ(rel->ChildFields(0), 1);
  EXPECT_EQ(rel->ParentFields(0), 0);
  // The interpreter's structural checks accept it.
  EXPECT_NO_THROW(CheckInterpreterDatabase(*db));
  // The generated file loads as a database the engine can keep working with.
  auto added = TMGenericRecord::Create(item);
  for (int16_t j = 0; j < 4; ++j) added->SetFieldText(j, j == 3 ? "Yes" : (j == 2 ? "1.5" : "k"));
  item->Insert(added.release());
  EXPECT_EQ(item->RecordCount(), 1);
}

TEST(PluginKomdra, PopulationRows) {
  // Rows of Pop (K CHAR key, S CHAR optional, I NUMERIC optional, M NUMERIC mandatory, L LOGICAL
  // optional); values in that order.
  struct Row { std::vector<std::string> values; bool kept; };
  const std::vector<Row> rows = {
      {{"a", "s", "1", "10", "Yes"}, true},
      {{"b", kNoValue, kNoValue, "11", kNoValue}, true},  // optional cells without value are null
      {{"A", "t", "2", "12", "No"}, false},               // same key as "a" (the key ignores case)
      {{"c", "u", "3", kNoValue, "No"}, false},           // mandatory number without value
      {{"d", "v", "x", "13", "No"}, false},               // not a number
      {{"e", "w", "4", "14", "Maybe"}, false},            // not a yes/no value
      {{"f", "x", "5", "15", "N"}, true},
  };
  GenRun r = Generate([&](const PluginLibrary &lib) {
    lib.CreateDomain("Text", "CHAR", 10, 0);
    lib.CreateDomain("Num", "NUMERIC", 6, 0);
    lib.CreateDomain("Flag", "LOGICAL", 0, 0);
    lib.CreateTable("Pop");
    lib.AddColumn(1, "K", "Text", true, 0);
    lib.AddColumn(1, "S", "Text", false, 1);
    lib.AddColumn(1, "I", "Num", false, 2);
    lib.AddColumn(1, "M", "Num", true, 3);
    lib.AddColumn(1, "L", "Flag", false, 4);
    lib.AddKey(1, true);
    lib.AddKeyColumn(1, 1, "K");
    for (auto &row : rows)
      for (int16_t j = 0; j < 5; ++j) lib.AddColumnPopulation(1, static_cast<int16_t>(j + 1), row.values[j]);
  });
  ASSERT_EQ(r.Result, 0);
  auto db = Load(r.Bytes);
  TMTable *pop = db->Tables(0);
  std::vector<std::string> keys;
  for (int16_t i = 0; i < pop->RecordCount(); ++i) keys.push_back(pop->Records(i)->GetFieldText(0));
  std::vector<std::string> expected;
  for (auto &row : rows)
    if (row.kept) expected.push_back(row.values[0]);
  EXPECT_EQ(keys, expected);
  auto *b = static_cast<TMGenericRecord *>(pop->Records(1));
  for (int16_t j : {1, 2, 4}) EXPECT_TRUE(b->IsNull(j)) << j;
  // Every dropped row is named in the log.
  int dropped = 0;
  for (auto &line : r.Log)
    if (line.rfind("Row ", 0) == 0 && line.find(" of table Pop dropped: ") != std::string::npos) ++dropped;
  EXPECT_EQ(dropped, 4);
  EXPECT_TRUE(Contains(r.Log, "Row 3 of table Pop dropped: Index violation on index 'Pop.Index: 0'."));
  // The population the file holds passes the checks the interpreter makes when it opens it.
  EXPECT_NO_THROW(db->ValidateAll());
}

TEST(PluginKomdra, OutputThatCannotBeWrittenLeavesOldFileAlone) {
  TempDir dir;
  const std::string existing = dir.File("old.mdf");
  WriteFileBytes(existing, "old contents");
  for (const std::string &target : {dir.File("missing/shop.mdf"), dir.Path(), std::string()}) {
    SCOPED_TRACE(target);
    PluginLibrary lib(ModulePath("KOMDRA1"));
    lib.SetFileName(target);
    SendSmallShop(lib);
    EXPECT_EQ(lib.GenerateDatabase(), -20);
  }
  EXPECT_EQ(ReadFileBytes(existing), "old contents");
  // A run over an existing file replaces it whole.
  PluginLibrary lib(ModulePath("KOMDRA1"));
  lib.SetFileName(existing);
  SendSmallShop(lib);
  ASSERT_EQ(lib.GenerateDatabase(), 0);
  EXPECT_EQ(Load(ReadFileBytes(existing))->TableCount(), 2);
}

TEST(PluginKomdra, ColumnWithFewerValuesHasNoValueInLaterRows) {
  GenRun r = Generate([](const PluginLibrary &lib) {
    lib.CreateDomain("Text", "CHAR", 10, 0);
    lib.CreateTable("T");
    lib.AddColumn(1, "K", "Text", true, 0);
    lib.AddColumn(1, "O", "Text", false, 1);
    lib.AddColumn(1, "M", "Text", true, 2);
    lib.AddKey(1, true);
    lib.AddKeyColumn(1, 1, "K");
    for (const char *k : {"a", "b", "c"}) lib.AddColumnPopulation(1, 1, k);
    lib.AddColumnPopulation(1, 2, "o");
    for (const char *m : {"x", "y"}) lib.AddColumnPopulation(1, 3, m);
  });
  ASSERT_EQ(r.Result, 0);
  auto db = Load(r.Bytes);
  TMTable *t = db->Tables(0);
  ASSERT_EQ(t->RecordCount(), 3);
  EXPECT_EQ(t->Records(1)->GetFieldText(1), "");
  // A mandatory string column's missing value is its null, which the interpreter's check finds.
  EXPECT_TRUE(static_cast<TMGenericRecord *>(t->Records(2))->IsNull(2));
  EXPECT_THROW(db->ValidateAll(), EMemDB);
}
