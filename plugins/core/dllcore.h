// The object behind every export of a generator plug-in: settings with their defaults, the
// target's data types, the schema the host sends, the output file and the run log, and the
// preparation every generator shares (log information, schema check, identifier conversion).
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "plugins/core/schema.h"
#include "plugins/core/txtfile.h"

namespace plugins {

using TCharSet = std::bitset<256>;

// Set of the characters from..to (codes, inclusive).
TCharSet CharRange(int from, int to);
TCharSet CharsOf(const std::string &chars);

class TDLLCore {
public:
  // Two-phase construction so that the target's SetDefaults override runs.
  template <class T>
  static std::unique_ptr<T> Create() {
    auto p = std::make_unique<T>();
    p->Init();
    return p;
  }
  virtual ~TDLLCore() = default;
  TDLLCore(const TDLLCore &) = delete;
  TDLLCore &operator=(const TDLLCore &) = delete;

  // Virtual operations of the targets.
  virtual void SetDefaults();
  virtual void LogConstraintRestrictions() {}
  virtual void LogExtraSection() {}
  virtual void LogMiscellaneous() {}
  virtual int16_t GenerateDatabase() = 0;

  // Settings.
  std::string DatabaseName;
  std::string ConvertedDatabaseName;
  std::string ModuleName;
  std::string Description;
  int16_t VersionMajor = 1;
  int16_t VersionMinor = 0;
  bool RequireFileName = true;
  bool RequireDirectory = false;
  bool IgNeedsToBeLexicalised = true;
  std::string DomainPrefix;
  bool AllUnderscored = false;
  bool AllUpcased = false;
  bool MayChangeDomainPrefix = false;
  bool MayChangeAllUnderscored = false;
  bool MayChangeAllUpcased = false;
  std::string SpawnWhenReady;
  std::string FileWithExt;
  TCharSet AllowedChars;
  int16_t MaxIdentifierLength = 60;
  bool MustStartWithLetter = true;
  bool StripLeadingSpaces = true;
  bool StripTrailingSpaces = true;
  char PrefixLetter = 'X';
  char ReplacementChar = '_';
  std::string QuoteString;
  bool PrimaryKeyMayCoverOptional = false;
  bool SecondaryKeyMayCoverOptional = false;
  bool CompoundPrimaryKeysAllowed = false;
  bool MultipleKeysAllowed = true;
  int16_t MaxKeyColumns = 0;
  int16_t FallbackTypeIndex = 0;
  int16_t DefaultTypeIndex = 0;
  int16_t CharTypeIndex = 0;
  int16_t NumericTypeIndex = 1;
  int16_t NumericScaleTypeIndex = 2;
  bool ConvertUnknownTypes = true;
  TTxtFile *OutputFile = nullptr;  // only during a run
  TStringList Log;
  TTables Tables;
  TDomains Domains;
  TItemList<TDatatype> DataTypes;
  TForeignKeys ForeignKeys;
  TExclusions Exclusions;
  std::string FileName;
  std::string Directory;
  int16_t ConvertedCount = 0;
  bool HasExtraLogSection = false;
  bool HasConstraintLog = false;

  // Identification texts of the maker and the two DLLTEXTLINE lines.
  std::string ManufacturerName;
  std::string ManufacturerAddress1;
  std::string ManufacturerAddress2;
  std::string ManufacturerAddress3;
  std::string TextLines[2];

  // Back ends of the exports (results as the exports return them).
  int16_t SetFileName(const std::string &name);
  int16_t SetDirectory(const std::string &directory);
  int16_t SetDatabaseName(const std::string &name);
  int16_t NrLogLines() const;
  std::string LogLine(int16_t index) const;
  std::string DllTextLine(int16_t index) const;
  int16_t CreateTable(const std::string &name);
  int16_t AddColumn(int16_t tableId, const std::string &name, const std::string &domainName, bool mandatory,
                    int16_t position);
  int16_t AddColumnPopulation(int16_t tableId, int16_t columnId, const std::string &value);
  int16_t AddExpType(int16_t tableId, const std::string &text);
  int16_t AddKey(int16_t tableId, bool isPrimary);
  int16_t AddKeyColumn(int16_t tableId, int16_t keyId, const std::string &columnName);
  int16_t CreateDomain(const std::string &name, const std::string &typeName, int16_t length, int16_t scale);
  int16_t AddValueConstraintValue(const std::string &domainName, const std::string &value);
  int16_t CreateForeignKey(const std::string &tableName, const std::string &refTableName, bool subsetOnly);
  int16_t AddForeignKeyColumnFromTable(int16_t foreignKeyId, const std::string &columnName);
  int16_t AddForeignKeyColumnFromRefTable(int16_t foreignKeyId, const std::string &columnName);
  int16_t CreateExclusion(const std::string &tableName, const std::string &excludeTableName);
  int16_t AddColumnFromTable(int16_t exclusionId, const std::string &columnName);
  int16_t AddColumnFromExcludeTable(int16_t exclusionId, const std::string &columnName);
  int16_t GetNrDataTypes() const;
  // Index outside the list is taken as 0; false when the list is empty.
  bool GetDataType(int16_t index, TDatatype &out) const;

  // Maps a type name onto the target's types; -46 when the fallback type replaced it.
  int16_t ConvertDataType(std::string &name, int nameMax, int16_t &length, int16_t &scale, bool convertUnknown);

  void LogInformation();
  std::string AllowedCharsText() const;

  void PrepareGeneration();
  void CheckSchema();
  void ConvertIdentifiers();
  std::string ConvertIdentifier(const std::string &source, const std::string &logPrefix, bool doLog);
  std::string TypeText(const TDomain &domain) const;

  // Appends a log line (cut to 255 characters).
  void AddLog(const std::string &line);
  static std::string Separator() { return std::string(71, '-'); }

  // Frame of the text generators: create the output file (-20 on failure), prepare and write
  // (-21 on failure), then close. The output replaces the file only when everything was written.
  int16_t GenerateText(const std::function<void(TTxtFile &)> &writer);

  // Current date and time in the user's short date and long time formats.
  static std::string DateText();
  static std::string TimeText();

protected:
  TDLLCore() = default;
  void Init();

private:
  // Pseudo-random numbers 0 .. range-1 from an unseeded generator (reproducible per load).
  int RandomNumber(int range);
  uint32_t randSeed_ = 0;

  // Identifier conversion inside one name scope: equal results get a numbered suffix.
  std::string MakeUnique(const std::string &converted, std::set<std::string> &scope);
  std::string ConvertInScope(const std::string &source, const std::string &logPrefix, std::set<std::string> &scope);
};

// Defined by each plug-in: creates its single target object (TDLLCore::Create<TTargetDLL>()).
std::unique_ptr<TDLLCore> CreateTargetInstance();

}  // namespace plugins
