// KOMDRA1: the implementation schema as a default application, a memory database file with one
// table per schema table, unique indexes for the keys, relations for the foreign keys and subset
// constraints, the expression types and the population. The interpreter opens the file.
#include <algorithm>

#include "engine/classreg.h"
#include "engine/mdbdatabase.h"
#include "engine/mdbexcept.h"
#include "engine/mdbgeneric.h"
#include "platform/atomicfile.h"
#include "platform/stream.h"
#include "plugins/core/abi.h"
#include "plugins/core/dllcore.h"

namespace plugins {

namespace {

// The host's marker of a population cell without a value.
const std::string kNoValue(1, '\xFF');

int16_t ColumnPosition(const TTable &table, const std::string &name) {
  for (std::size_t j = 0; j < table.Columns.Count(); ++j)
    if (table.Columns[j].Name == name) return static_cast<int16_t>(j);
  throw std::runtime_error("Column " + name + " not found in table " + table.Name);
}

class TTargetDLL : public TDLLCore {
public:
  ~TTargetDLL() override {
    if (ownsClassTypes_) DoneClassTypes();
  }

  void SetDefaults() override {
    TDLLCore::SetDefaults();
    ModuleName = "Default Application v1.0";
    Description = "Morrelt Software Default Application Generator";
    FileWithExt = "mdf";
    DomainPrefix.clear();
    SpawnWhenReady = "VELMORIN.EXE";
    AllowedChars = CharRange(32, 239);
    MustStartWithLetter = false;
    MaxKeyColumns = 16383;
    HasConstraintLog = true;
    DataTypes.Add(std::make_unique<TDatatype>("CHAR", 1, 255, 0, 0));
    DataTypes.Add(std::make_unique<TDatatype>("INTEGER", 0, 0, 0, 0));
    DataTypes.Add(std::make_unique<TDatatype>("FLOAT", 0, 0, 0, 0));
    DataTypes.Add(std::make_unique<TDatatype>("LOGICAL", 0, 0, 0, 0));
  }

  void LogConstraintRestrictions() override {
    AddLog("- Value constraints cannot be implemented and will be ignored.");
  }

  static uint8_t FieldTypeOf(const std::string &datatypeName) {
    const std::string u = UpperAZ(datatypeName);
    if (u == "INTEGER") return ctLongInt;
    if (u == "FLOAT") return ctReal;
    if (u == "LOGICAL") return ctBoolean;
    return ctString;
  }

  int16_t GenerateDatabase() override {
    if (!ClassTypes) {
      InitClassTypes();
      RegisterMemDBClasses();
      ownsClassTypes_ = true;
    }
    auto db = std::make_unique<TMDataBase>();
    db->SuspendChecks();
    PrepareGeneration();
    db->Name = DatabaseName;
    BuildTables(*db);
    BuildRelations(*db);
    InsertPopulation(*db);
    try {
      db->ResumeChecks(true);
      SaveFileAtomically(FileName, [&](TStream &s) { db->Store(s, false); });
    } catch (...) {
      return prOutputNotCreated;
    }
    return 0;
  }

private:
  void BuildTables(TMDataBase &db) {
    int16_t number = 0;
    for (auto &t : Tables.Items) {
      auto table = std::make_unique<TMTable>(number, t.Name, &db, &TMGenericRecord::ClassInfo);
      for (std::size_t j = 0; j < t.Columns.Count(); ++j) {
        const TColumn &c = t.Columns[j];
        const TDomain *d = Domains.ByName(c.DomainName);
        if (!d) throw std::runtime_error("Domain " + c.DomainName + " not found");
        const uint8_t type = FieldTypeOf(d->DatatypeName);
        const int16_t width = std::clamp<int16_t>(d->Length, 5, 25);
        table->AddColumn(std::make_unique<TMColumn>(static_cast<int16_t>(j), type, c.Name, c.Name, !c.Mandatory,
                                                    false, true, true, false, width, d->Length, d->Scale,
                                                    type == ctString));
      }
      // Kept keys are numbered without gaps: the table's records live in the index with key
      // number 0, and records compare under the numbers of the indexes that exist. The names
      // keep the key's position.
      int16_t keyNo = 0;
      for (std::size_t k = 0; k < t.Keys.Count(); ++k) {
        const TKey &key = t.Keys[k];
        if (key.Ignored) continue;
        auto index = std::make_unique<TMGenericIndex>(keyNo++, "Index: " + std::to_string(k), true, true);
        for (auto &name : key.ColumnNames) index->AddField(ColumnPosition(t, name));
        table->AddIndex(std::move(index));
      }
      // Without a kept key the records still need their index 0, which is unique: one over
      // every column.
      if (keyNo == 0) {
        auto index = std::make_unique<TMGenericIndex>(0, "Index: 0", true, true);
        for (std::size_t j = 0; j < t.Columns.Count(); ++j) index->AddField(static_cast<int16_t>(j));
        table->AddIndex(std::move(index));
      }
      auto expTypes = std::make_unique<TMTableExpressionTypes>();
      for (auto &text : t.ExpTypes) expTypes->Add(text);
      table->ExpressionTypes = std::move(expTypes);
      db.AddTable(std::move(table));
      ++number;
    }
  }

  int16_t TablePosition(const TTable *table) const {
    for (std::size_t i = 0; i < Tables.Items.Count(); ++i)
      if (&Tables.Items[i] == table) return static_cast<int16_t>(i);
    throw std::runtime_error("Table not found");
  }

  void BuildRelations(TMDataBase &db) {
    int16_t n = 0;
    for (auto &fk : ForeignKeys.Items) {
      if (fk.TableColumns.size() != fk.RefTableColumns.size())
        throw std::runtime_error("Foreign key columns do not pair");
      auto relation = std::make_unique<TMTableRelation>(n, &db, !fk.SubsetOnly, "Foreign Key: " + std::to_string(n),
                                                        TablePosition(fk.Table), TablePosition(fk.RefTable));
      for (std::size_t k = 0; k < fk.TableColumns.size(); ++k)
        relation->AddFieldPair(ColumnPosition(*fk.Table, fk.TableColumns[k]),
                               ColumnPosition(*fk.RefTable, fk.RefTableColumns[k]));
      db.AddRelation(std::move(relation));
      ++n;
    }
  }

  void InsertPopulation(TMDataBase &db) {
    for (int16_t i = 0; i < db.TableCount(); ++i) {
      TMTable *table = db.Tables(i);
      const TTable &t = Tables.Items[static_cast<std::size_t>(i)];
      if (table->ColumnCount() == 0) continue;
      const std::size_t rows = t.Columns[0].Population.size();
      for (std::size_t m = 0; m < rows; ++m) {
        std::unique_ptr<TMRecord> record = TMGenericRecord::Create(table);
        try {
          for (int16_t j = 0; j < table->ColumnCount(); ++j) {
            // A column with fewer values than the first one has no value in the later rows.
            const TStringList &population = t.Columns[static_cast<std::size_t>(j)].Population;
            std::string value = m < population.size() ? population[m] : kNoValue;
            // A cell without a value is the null of an optional column of any type.
            if (value == kNoValue && table->ColumnAllowEmpty(j)) value.clear();
            record->SetFieldText(j, value);
          }
          table->InsertOwned(record);
        } catch (EMemDB &e) {
          AddLog("Row " + std::to_string(m + 1) + " of table " + table->Name + " dropped: " + e.what());
        }
      }
    }
  }

  bool ownsClassTypes_ = false;
};

}  // namespace

std::unique_ptr<TDLLCore> CreateTargetInstance() { return TDLLCore::Create<TTargetDLL>(); }

}  // namespace plugins
