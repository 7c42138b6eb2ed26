/*
 * Collects a database schema from many small calls, then checks it, adapts its names to the
 * target's rules and lets a writer turn it into text. The create and add calls fill the domain,
 * table, foreign key and exclusion lists; each refers to earlier objects by id or name, so those
 * must be sent first. GenerateText opens the output and runs PrepareGeneration, which logs the
 * settings, replaces types, marks keys as ignored and renames identifiers in place. These steps
 * share the log and ConvertedCount, and the rules they apply are the fields set in SetDefaults.
 */
#include "plugins/core/dllcore.h"

#include <ctime>

#include "plugins/core/abi.h"

namespace plugins {

namespace {

// Plain ASCII test, independent of the locale, so accented letters do not count as letters.
bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// Both ends are included; a start above the end gives an empty set.
TCharSet CharRange(int from, int to) {
  TCharSet s;
  for (int c = from; c <= to; ++c) s.set(static_cast<std::size_t>(c & 0xFF));
  return s;
}

TCharSet CharsOf(const std::string &chars) {
  TCharSet s;
  // The unsigned type matters: a plain char above 127 could be negative and give a huge index.
  for (unsigned char c : chars) s.set(c);
  return s;
}

void TDLLCore::Init() {
  ConvertedCount = 0;
  SetDefaults();
}

// The values a target starts from. They describe a strict target: letters, digits and replacement
// characters only, no optional columns under keys and one primary key per table. DataTypes is not
// filled here.
void TDLLCore::SetDefaults() {
  DatabaseName.clear();
  ConvertedDatabaseName.clear();
  ModuleName = "NoName";
  Description = "NoName";
  VersionMajor = 1;
  VersionMinor = 0;
  RequireFileName = true;
  RequireDirectory = false;
  IgNeedsToBeLexicalised = true;
  DomainPrefix.clear();
  AllUnderscored = false;
  AllUpcased = false;
  MayChangeDomainPrefix = false;
  MayChangeAllUnderscored = false;
  MayChangeAllUpcased = false;
  SpawnWhenReady = "NOTEPAD.EXE";
  FileWithExt = "TXT";
  AllowedChars = CharRange('0', '9') | CharRange('A', 'Z') | CharRange('a', 'z');
  MaxIdentifierLength = 60;
  MustStartWithLetter = true;
  StripLeadingSpaces = true;
  StripTrailingSpaces = true;
  PrefixLetter = 'X';
  ReplacementChar = '_';
  QuoteString.clear();
  PrimaryKeyMayCoverOptional = false;
  SecondaryKeyMayCoverOptional = false;
  CompoundPrimaryKeysAllowed = false;
  MultipleKeysAllowed = true;
  // Zero means no limit.
  MaxKeyColumns = 0;
  FallbackTypeIndex = 0;
  DefaultTypeIndex = 0;
  // These are positions in DataTypes, so a target must keep them in step with the order of its
  // list: by default entry 0 is for characters, 1 for whole numbers and 2 for numbers with a
  // scale.
  CharTypeIndex = 0;
  NumericTypeIndex = 1;
  NumericScaleTypeIndex = 2;
  ConvertUnknownTypes = true;
  FileName.clear();
  Directory.clear();
  HasExtraLogSection = false;
  HasConstraintLog = false;
  ManufacturerName = "Morrelt Software";
  ManufacturerAddress1 = "Generator plug-in for Tarvek Duvizire v4.0";
  ManufacturerAddress2 = "";
  ManufacturerAddress3 = "";
  TextLines[0] = "NoName";
  TextLines[1] = "Generator plug-in of Morrelt Software";
}

// ---- export back ends ---------------------------------------------------------------------

int16_t TDLLCore::SetFileName(const std::string &name) {
  // Only remembered here; the file is opened in GenerateText.
  FileName = Cut255(name);
  return 0;
}

int16_t TDLLCore::SetDirectory(const std::string &directory) {
  Directory = Cut255(directory);
  return 0;
}

int16_t TDLLCore::SetDatabaseName(const std::string &name) {
  DatabaseName = Cut255(name);
  return 0;
}

int16_t TDLLCore::NrLogLines() const {
  // The count must fit an int16_t, so a longer log is reported as 32767 lines instead of wrapping
  // to a negative number.
  return static_cast<int16_t>(Log.size() > 32767 ? 32767 : Log.size());
}

std::string TDLLCore::LogLine(int16_t index) const {
  // The bound is NrLogLines, so lines beyond the reported count cannot be fetched.
  if (index < 0 || index >= NrLogLines()) return kIllegalLineNr;
  return Log[static_cast<std::size_t>(index)];
}

std::string TDLLCore::DllTextLine(int16_t index) const {
  if (index < 0 || index > 1) return kIllegalLineNr;
  return TextLines[index];
}

int16_t TDLLCore::CreateTable(const std::string &name) { return Tables.Add(name); }

int16_t TDLLCore::AddColumn(int16_t tableId, const std::string &name, const std::string &domainName,
                            bool mandatory, int16_t position) {
  TTable *t = Tables.ById(tableId);
  if (!t) return prTableUnknown;
  // The domain is looked up by the name as sent. That works because renaming waits until
  // generation.
  if (!Domains.ByName(domainName)) return prColumnDomainUnknown;
  return t->AddColumn(name, domainName, mandatory, position);
}

int16_t TDLLCore::AddColumnPopulation(int16_t tableId, int16_t columnId, const std::string &value) {
  TTable *t = Tables.ById(tableId);
  if (!t) return prTableUnknown;
  TColumn *c = t->ColumnById(columnId);
  if (!c) return prColumnUnknown;
  c->Population.push_back(Cut255(value));
  return 0;
}

int16_t TDLLCore::AddExpType(int16_t tableId, const std::string &text) {
  TTable *t = Tables.ById(tableId);
  if (!t) return prTableUnknown;
  return t->AddExpType(Cut255(text));
}

int16_t TDLLCore::AddKey(int16_t tableId, bool isPrimary) {
  TTable *t = Tables.ById(tableId);
  if (!t) return prTableUnknown;
  return t->AddKey(isPrimary);
}

int16_t TDLLCore::AddKeyColumn(int16_t tableId, int16_t keyId, const std::string &columnName) {
  TTable *t = Tables.ById(tableId);
  if (!t) return prTableUnknown;
  // The column must already be in the table, so columns are sent before the keys over them.
  if (!t->ColumnByName(columnName)) return prKeyColumnUnknown;
  TKey *k = t->KeyById(keyId);
  if (!k) return prKeyUnknown;
  return k->AddColumnName(columnName);
}

int16_t TDLLCore::CreateDomain(const std::string &name, const std::string &typeName, int16_t length,
                               int16_t scale) {
  std::string type = Cut255(typeName);
  // Generic names such as CHAR become the target's own type at once. An unknown name is kept as
  // sent, because CheckSchema needs it later to log what was replaced.
  ConvertDataType(type, 255, length, scale, false);
  return Domains.Add(name, type, length, scale);
}

int16_t TDLLCore::AddValueConstraintValue(const std::string &domainName, const std::string &value) {
  TDomain *d = Domains.ByName(domainName);
  if (!d) return prDomainUnknown;
  d->AddValue(Cut255(value));
  return 0;
}

int16_t TDLLCore::CreateForeignKey(const std::string &tableName, const std::string &refTableName,
                                   bool subsetOnly) {
  TTable *t = Tables.ByName(tableName);
  TTable *r = Tables.ByName(refTableName);
  if (!t || !r) return prTableNameUnknown;
  // The foreign key refers to the table objects themselves, and ConvertIdentifiers later finds
  // their columns by address, so tables must not move once a foreign key exists.
  return ForeignKeys.Add(t, r, subsetOnly);
}

int16_t TDLLCore::AddForeignKeyColumnFromTable(int16_t foreignKeyId, const std::string &columnName) {
  TForeignKey *f = ForeignKeys.ById(foreignKeyId);
  if (!f) return prForeignKeyUnknown;
  // The name is not compared with the table's columns here; one that matches none is converted on
  // its own during generation.
  return f->AddTableColumn(columnName);
}

int16_t TDLLCore::AddForeignKeyColumnFromRefTable(int16_t foreignKeyId, const std::string &columnName) {
  TForeignKey *f = ForeignKeys.ById(foreignKeyId);
  if (!f) return prForeignKeyUnknown;
  return f->AddRefTableColumn(columnName);
}

int16_t TDLLCore::CreateExclusion(const std::string &tableName, const std::string &excludeTableName) {
  TTable *t = Tables.ByName(tableName);
  TTable *e = Tables.ByName(excludeTableName);
  if (!t || !e) return prTableNameUnknown;
  return Exclusions.Add(t, e);
}

int16_t TDLLCore::AddColumnFromTable(int16_t exclusionId, const std::string &columnName) {
  TExclusion *e = Exclusions.ById(exclusionId);
  if (!e) return prExclusionUnknown;
  return e->AddTableColumn(columnName);
}

int16_t TDLLCore::AddColumnFromExcludeTable(int16_t exclusionId, const std::string &columnName) {
  TExclusion *e = Exclusions.ById(exclusionId);
  if (!e) return prExclusionUnknown;
  return e->AddExcludeTableColumn(columnName);
}

int16_t TDLLCore::GetNrDataTypes() const { return static_cast<int16_t>(DataTypes.Count()); }

bool TDLLCore::GetDataType(int16_t index, TDatatype &out) const {
  if (DataTypes.Empty()) return false;
  // An index out of range gives the first entry, so false means only that the list is empty.
  if (index < 0 || static_cast<std::size_t>(index) >= DataTypes.Count()) index = 0;
  out = DataTypes[static_cast<std::size_t>(index)];
  return true;
}

// ---- data types ---------------------------------------------------------------------------

int16_t TDLLCore::ConvertDataType(std::string &name, int nameMax, int16_t &length, int16_t &scale,
                                  bool convertUnknown) {
  // Resolves a type name in three steps: the generic names CHAR, NUMERIC and DEFAULT, then the
  // target's list without regard to case, then the fallback. With the default indexes, NUMERIC
  // with scale 0 takes entry 1 and with scale 2 takes entry 2.
  int16_t result = 0;
  const std::string u = UpperAZ(name);
  long index = -1;
  if (u == "CHAR")
    index = CharTypeIndex;
  else if (u == "NUMERIC")
    index = scale == 0 ? NumericTypeIndex : NumericScaleTypeIndex;
  else if (u == "DEFAULT")
    index = DefaultTypeIndex;
  if (index == -1) {
    for (std::size_t i = 0; i < DataTypes.Count(); ++i)
      if (UpperAZ(DataTypes[i].Name) == u) index = static_cast<long>(i);
  }
  if (index == -1) {
    // Name, length and scale stay exactly as they came in, and the result does not reveal that the
    // type was unknown.
    if (!convertUnknown) return 0;
    index = FallbackTypeIndex;
    result = prDataTypeReplaced;
  }
  // A type index of the target that names no entry is a fault of the target.
  if (index < 0 || static_cast<std::size_t>(index) >= DataTypes.Count())
    throw std::out_of_range("List index out of bounds");
  const TDatatype &t = DataTypes[static_cast<std::size_t>(index)];
  if (nameMax < 0) nameMax = 0;
  // The name takes the spelling used in the list, cut to the caller's room. TypeText relies on
  // that spelling.
  name = t.Name.substr(0, static_cast<std::size_t>(nameMax));
  // A range of 0 to 0 marks a type that has no length, so a length sent along is dropped; the
  // scale works the same way.
  if (t.MinLength == 0 && t.MaxLength == 0) length = 0;
  if (t.MinScale == 0 && t.MaxScale == 0) scale = 0;
  return result;
}

// Builds the type as written in the output, such as a name followed by (10,2) for length 10 and
// scale 2. The comparison is exact, which works because ConvertDataType has put in the list's own
// spelling. A type not in the list is written bare.
std::string TDLLCore::TypeText(const TDomain &domain) const {
  const TDatatype *type = nullptr;
  for (auto &t : DataTypes)
    if (t.Name == domain.DatatypeName) {
      type = &t;
      break;
    }
  std::string text = domain.DatatypeName;
  if (!type || !type->TakesLength()) return text;
  text += "(" + std::to_string(domain.Length);
  if (type->TakesScale()) text += "," + std::to_string(domain.Scale);
  return text + ")";
}

// ---- log ----------------------------------------------------------------------------------

void TDLLCore::AddLog(const std::string &line) { Log.push_back(Cut255(line)); }

std::string TDLLCore::DateText() {
  std::time_t now = std::time(nullptr);
  std::tm tm {};
  localtime_r(&now, &tm);
  char buf[64];
  // The format follows the C locale in force. If the text did not fit, strftime would return 0 and
  // the result would be empty.
  std::size_t n = std::strftime(buf, sizeof buf, "%x", &tm);
  return std::string(buf, n);
}

std::string TDLLCore::TimeText() {
  std::time_t now = std::time(nullptr);
  std::tm tm {};
  localtime_r(&now, &tm);
  char buf[64];
  std::size_t n = std::strftime(buf, sizeof buf, "%X", &tm);
  return std::string(buf, n);
}

// Describes the allowed set for the log. Complete letter and digit ranges are taken out first
// under fixed labels, then the remainder is scanned for runs. The default set gives the three
// labels alone; a set with only A to F gives 'A'..'F' from the scan.
std::string TDLLCore::AllowedCharsText() const {
  TCharSet s = AllowedChars;
  std::string text;
  auto takeRange = [&](int from, int to, const char *label) {
    TCharSet r = CharRange(from, to);
    // A range counts only when it is complete, and its characters are then removed so that the
    // scan does not list them again.
    if ((s & r) == r) {
      text += label;
      s &= ~r;
    }
  };
  takeRange('A', 'Z', "'A'..'Z', ");
  takeRange('a', 'z', "'a'..'z', ");
  takeRange('0', '9', "'0'..'9', ");
  auto t = [](int c) {
    // Control characters are shown by number, since they would spoil the log line.
    if (c >= 32) return "'" + std::string(1, static_cast<char>(c)) + "'";
    return "#" + std::to_string(c);
  };
  int c = 0;
  while (c < 256) {
    if (!s.test(static_cast<std::size_t>(c))) {
      ++c;
      continue;
    }
    int d = c;
    while (d + 1 < 256 && s.test(static_cast<std::size_t>(d + 1))) ++d;
    text += c == d ? t(c) : t(c) + ".." + t(d);
    text += ", ";
    c = d + 1;
  }
  // Drops the last comma and space. The shortest entry, such as #9 with its separator, has 4
  // characters, so the test spares only empty text.
  if (text.size() > 3) text.erase(text.size() - 2);
  return text;
}

void TDLLCore::LogInformation() {
  // Writes the heading part of the log from the settings alone. It runs before the schema is
  // checked, so the rules stand above the violations found against them.
  const std::string sep = Separator();
  AddLog("Logfile information:");
  AddLog(sep);
  AddLog("Generated by        : " + Description + " v" + std::to_string(VersionMajor) + "." +
         std::to_string(VersionMinor));
  if (!DatabaseName.empty()) AddLog("Database name       : " + DatabaseName);
  AddLog("Date                : " + DateText());
  AddLog("Time                : " + TimeText());
  if (RequireFileName) AddLog("Output filename     : " + FileName);
  if (RequireDirectory) AddLog("Output directory    : " + Directory);
  AddLog("");
  AddLog("Plug-In Module information: (Identifier naming conventions)");
  AddLog(sep);
  AddLog("- Allowed characters: " + AllowedCharsText());
  AddLog("- Maximum length    : " + std::to_string(MaxIdentifierLength));
  if (MustStartWithLetter)
    AddLog("- Identifiers must start with a letter.         (The letter '" + std::string(1, PrefixLetter) +
           "' will be applied as a prefix)");
  if (AllUpcased) AddLog("- Identifiers may only contain capitals.        (Identifiers will be uppercased)");
  if (StripLeadingSpaces) AddLog("- Identifiers may not contain leading spaces.   (Leading spaces will be removed)");
  if (StripTrailingSpaces)
    AddLog("- Identifiers may not contain trailing spaces.  (Trailing spaces will be removed)");
  AddLog("");
  // When no restriction applies, the whole section is left out.
  bool allFree = PrimaryKeyMayCoverOptional && SecondaryKeyMayCoverOptional && CompoundPrimaryKeysAllowed &&
                 MultipleKeysAllowed && MaxKeyColumns == 0 && !HasConstraintLog;
  if (!allFree) {
    AddLog("Plug-In Module information: (Constraint restrictions)");
    AddLog(sep);
    // One general line replaces the two specific ones when both kinds of key are restricted.
    if (!PrimaryKeyMayCoverOptional && !SecondaryKeyMayCoverOptional)
      AddLog("- A key may not cover optional columns.");
    else {
      if (!PrimaryKeyMayCoverOptional) AddLog("- A primary key may not cover optional columns.");
      if (!SecondaryKeyMayCoverOptional) AddLog("- A secondary key may not cover optional columns.");
    }
    if (!CompoundPrimaryKeysAllowed && !MultipleKeysAllowed)
      AddLog("- Multiple keys not allowed.");
    else {
      if (!CompoundPrimaryKeysAllowed) AddLog("- Compound primary keys are not allowed.");
      if (!MultipleKeysAllowed) AddLog("- Multiple keys not allowed.");
    }
    if (MaxKeyColumns > 0) AddLog("- Maximum number of columns under a key: " + std::to_string(MaxKeyColumns));
    AddLog("* Keys that violate one of the rules above will be ignored by the Plug-In Module.");
    if (HasConstraintLog) LogConstraintRestrictions();
    AddLog("");
  }
  if (HasExtraLogSection) {
    AddLog("Plug-In Module information: (Miscellaneous)");
    AddLog(sep);
    LogExtraSection();
    AddLog("");
  }
  AddLog("Plug-In Module information: (Miscellaneous)");
  AddLog(sep);
  if (!ConvertUnknownTypes)
    AddLog("- Unknown datatypes will not be converted.");
  else {
    // A fallback index outside the list throws; during generation GenerateText turns that into
    // prOutputWriteError.
    if (FallbackTypeIndex < 0 || static_cast<std::size_t>(FallbackTypeIndex) >= DataTypes.Count())
      throw std::out_of_range("List index out of bounds");
    AddLog("- Unknown datatypes will be converted to: " + DataTypes[static_cast<std::size_t>(FallbackTypeIndex)].Name);
  }
  LogMiscellaneous();
  AddLog("");
}

// ---- preparation --------------------------------------------------------------------------

void TDLLCore::PrepareGeneration() {
  // The order matters: checking comes before renaming, so warnings show the names as they were
  // sent and key columns still match their tables.
  LogInformation();
  CheckSchema();
  ConvertIdentifiers();
}

// Settles the types and marks the keys the target cannot take. Keys are flagged, not removed, so
// their numbering stays the same. Headings are written only when there is something to put under
// them.
void TDLLCore::CheckSchema() {
  const std::string sep = Separator();
  bool unknownStarted = false;
  for (auto &d : Domains.Items) {
    // Copied first because the conversion overwrites the name.
    std::string before = d.DatatypeName;
    if (ConvertDataType(d.DatatypeName, 255, d.Length, d.Scale, ConvertUnknownTypes) == prDataTypeReplaced) {
      if (!unknownStarted) {
        AddLog("Unknown datatypes:");
        AddLog(sep);
        unknownStarted = true;
      }
      AddLog("The datatype '" + before + "' is unknown and replaced by '" + d.DatatypeName + "'");
    }
  }
  if (unknownStarted) AddLog("");

  bool violationsStarted = false;
  for (auto &t : Tables.Items) {
    bool tableStarted = false;
    // Writes the section heading before the first violation of all, and the table heading before
    // the first one of each table.
    auto report = [&](const std::string &line) {
      if (!violationsStarted) {
        AddLog("Violated database/constraint restrictions:");
        AddLog(sep);
        violationsStarted = true;
      }
      if (!tableStarted) {
        AddLog("Table: " + t.Name);
        tableStarted = true;
      }
      AddLog(line);
    };
    auto keyText = [](const TKey &k) {
      std::string s = "(";
      for (std::size_t i = 0; i < k.ColumnNames.size(); ++i) s += (i ? ", " : "") + k.ColumnNames[i];
      return s + ")";
    };
    int primaries = 0, others = 0;
    for (auto &k : t.Keys) (k.IsPrimary ? primaries : others)++;
    for (auto &k : t.Keys) {
      bool coversOptional = false;
      for (auto &n : k.ColumnNames) {
        TColumn *c = t.ColumnByName(n);
        // A key column that is not found in the table does not count as optional.
        if (c && !c->Mandatory) coversOptional = true;
      }
      if (coversOptional &&
          ((k.IsPrimary && !PrimaryKeyMayCoverOptional) || (!k.IsPrimary && !SecondaryKeyMayCoverOptional))) {
        report(" Warning: Key " + keyText(k) + " covers optional columns and will be ignored.");
        k.Ignored = true;
      }
      // With a limit of 3, a key over four columns is ignored. Both tests can hit the same key,
      // which then gets two warnings.
      if (MaxKeyColumns != 0 && k.ColumnNames.size() > static_cast<std::size_t>(MaxKeyColumns)) {
        report(" Warning: Key " + keyText(k) + " covers to many columns and will be ignored.");
        k.Ignored = true;
      }
    }
    if (primaries + others > 1 && !MultipleKeysAllowed) {
      report(" Warning: Multiple keys are not allowed. The following keys will be ignored:");
      // The first primary key survives and all others are flagged. For a secondary key followed by
      // two primary keys, only the second in the list is left; without a primary key none is.
      bool firstPrimarySeen = false;
      for (std::size_t l = 0; l < t.Keys.Count(); ++l) {
        TKey &k = t.Keys[l];
        if (k.IsPrimary && !firstPrimarySeen)
          firstPrimarySeen = true;
        else
          k.Ignored = true;
        // Goes straight to the log because report has already written the headings. The number is
        // the key's place in the list, counted from 1.
        AddLog("   " + std::to_string(l + 1) + " " + keyText(k));
      }
    } else if (primaries > 1 && !CompoundPrimaryKeysAllowed) {
      report(" Warning: Compound primary keys are not allowed. The following keys will be ignored:");
      for (std::size_t l = 0; l < t.Keys.Count(); ++l) {
        TKey &k = t.Keys[l];
        if (!k.IsPrimary) continue;
        // All primary keys go, including the first, so the check below then reports a table
        // without a primary key; secondary keys are left as they are.
        k.Ignored = true;
        AddLog("   " + std::to_string(l + 1) + " " + keyText(k));
      }
    }
    bool primaryLeft = false;
    for (auto &k : t.Keys)
      if (k.IsPrimary && !k.Ignored) primaryLeft = true;
    // Only logged: generation continues.
    if (!primaryLeft) report(" Error: Table has no primary key!");
    if (violationsStarted) AddLog("");
  }
}

int TDLLCore::RandomNumber(int range) {
  // Advances the stored state, so the same starting seed gives the same sequence of numbers.
  randSeed_ = randSeed_ * 134775813u + 1u;
  // Scales the state by taking the high half of a 64-bit product, giving 0 to range - 1. State
  // 0x80000000 with range 65535 gives 32767.
  return static_cast<int>((static_cast<uint64_t>(randSeed_) * static_cast<uint64_t>(range)) >> 32);
}

// Turns a name into one the target accepts. By default "1st name" becomes X1st_name: the prefix
// supplies the letter, then the space is replaced. Shortening follows, and the delimiters are put
// on last, so they are not counted in the maximum length.
std::string TDLLCore::ConvertIdentifier(const std::string &source, const std::string &logPrefix, bool doLog) {
  std::string s = source;
  if (AllUpcased) s = UpperAZ(s);
  if (StripLeadingSpaces) {
    std::size_t n = 0;
    while (n < s.size() && s[n] == ' ') ++n;
    s.erase(0, n);
  }
  if (StripTrailingSpaces)
    while (!s.empty() && s.back() == ' ') s.pop_back();
  // Comes before the character filter, so the prefix is filtered too. An empty name is left for
  // the step that makes up a name.
  if (!s.empty() && MustStartWithLetter && !IsLetter(static_cast<unsigned char>(s[0]))) s.insert(s.begin(), PrefixLetter);
  // An identifier never holds the characters that delimit it.
  const TCharSet allowed = AllowedChars & ~CharsOf(QuoteString);
  for (char &c : s)
    if (!allowed.test(static_cast<unsigned char>(c))) c = ReplacementChar;
  const std::size_t maxLen = MaxIdentifierLength < 0 ? 0 : static_cast<std::size_t>(MaxIdentifierLength);
  // Shortens gently first, dropping small vowels from the end until the name fits. With a maximum
  // of 8, CustomerAddress becomes CstmrAddrss, still 11 long, and the final cut gives CstmrAdd.
  for (std::size_t i = s.size(); i-- > 0 && s.size() > maxLen;) {
    char c = s[i];
    if (c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u') s.erase(i, 1);
  }
  for (std::size_t i = s.size(); i-- > 0 && s.size() > maxLen;) {
    char c = s[i];
    if (c == ReplacementChar || c == '_') s.erase(i, 1);
  }
  if (s.size() > maxLen) s.resize(maxLen);
  // A name of spaces alone ends up here and gets the prefix letter and a number.
  if (s.empty()) s = std::string(1, PrefixLetter) + std::to_string(RandomNumber(65535));
  s = Cut255(QuoteString + s + QuoteString);
  if (s != source && doLog) {
    if (ConvertedCount == 0) {
      AddLog("Converted identifiers:");
      AddLog(Separator());
    }
    ConvertedCount = static_cast<int16_t>(ConvertedCount + 1);
    AddLog(logPrefix + "'" + s + "'");
  }
  return s;
}

namespace {

std::string Unquote(const std::string &s, const std::string &q) {
  // The length test keeps a single delimiter from being counted as both the opening and the
  // closing one.
  if (q.empty() || s.size() < 2 * q.size()) return s;
  if (s.compare(0, q.size(), q) != 0 || s.compare(s.size() - q.size(), q.size(), q) != 0) return s;
  return s.substr(q.size(), s.size() - 2 * q.size());
}

}  // namespace

// Scope holds the names already in use, in capitals and without delimiters, so names differing
// only in case collide. The first keeps its name; after Order, ORDER becomes ORDER_2 by default.
std::string TDLLCore::MakeUnique(const std::string &converted, std::set<std::string> &scope) {
  std::string bare = Unquote(converted, QuoteString);
  if (scope.insert(UpperAZ(bare)).second) return converted;
  const std::size_t maxLen = MaxIdentifierLength < 1 ? 1 : static_cast<std::size_t>(MaxIdentifierLength);
  for (int n = 2;; ++n) {
    std::string suffix = std::string(1, ReplacementChar) + std::to_string(n);
    std::string base = bare;
    // When separator and number would fill the whole length, the separator is given up to leave
    // room for part of the name.
    if (suffix.size() >= maxLen) suffix = std::to_string(n);
    // The base gives way, not the number: with a maximum of 8, a second Customer becomes Custom_2.
    if (base.size() + suffix.size() > maxLen) base.resize(maxLen > suffix.size() ? maxLen - suffix.size() : 0);
    std::string candidate = base + suffix;
    if (scope.insert(UpperAZ(candidate)).second) return Cut255(QuoteString + candidate + QuoteString);
  }
}

// The order of calls decides who keeps the plain name: columns "a b" and "a-b" both convert to
// a_b, and the later one becomes a_b_2.
std::string TDLLCore::ConvertInScope(const std::string &source, const std::string &logPrefix,
                                     std::set<std::string> &scope) {
  // Convert without logging, make the result unique in its scope, then log as the conversion does.
  std::string s = MakeUnique(ConvertIdentifier(source, "", false), scope);
  if (s != source) {
    if (ConvertedCount == 0) {
      AddLog("Converted identifiers:");
      AddLog(Separator());
    }
    ConvertedCount = static_cast<int16_t>(ConvertedCount + 1);
    AddLog(logPrefix + "'" + s + "'");
  }
  return s;
}

// Renames everything in place, so it must run once per schema: a second run would start from
// converted names. Domains come first, then tables with their columns and keys, then foreign keys
// and exclusions, because each step uses the maps built before it.
void TDLLCore::ConvertIdentifiers() {
  ConvertedDatabaseName = ConvertIdentifier(DatabaseName, "", false);

  // Domains and tables share one name scope (some products make a type of every table);
  // columns are unique within their table. References are mapped by the name they were sent
  // with, so a key, a foreign key or a column's domain always names the converted object.
  std::set<std::string> globalScope;
  std::map<std::string, std::string> domainMap;
  for (auto &d : Domains.Items) {
    std::string source = d.Name;
    d.Name = ConvertInScope(source, "Domain name '" + source + "' converted to ", globalScope);
    // If a name was sent twice, emplace keeps the first entry, so references go to the first
    // object.
    domainMap.emplace(source, d.Name);
  }
  // Keyed by address because the table names themselves change in the loop below.
  std::map<const TTable *, std::map<std::string, std::string>> columnMaps;
  for (auto &t : Tables.Items) {
    std::string source = t.Name;
    t.Name = ConvertInScope(source, "Table name '" + source + "' converted to ", globalScope);
    std::set<std::string> columnScope;
    auto &cmap = columnMaps[&t];
    for (auto &c : t.Columns) {
      std::string csource = c.Name;
      c.Name = ConvertInScope(csource, "Column name '" + csource + "' in table '" + t.Name + "' converted to ",
                              columnScope);
      cmap.emplace(csource, c.Name);
      auto dm = domainMap.find(c.DomainName);
      // A domain that is not in the map still gets a valid name, though without the check for
      // uniqueness.
      c.DomainName = dm != domainMap.end() ? dm->second : ConvertIdentifier(c.DomainName, "", false);
    }
    for (auto &k : t.Keys)
      for (auto &n : k.ColumnNames) {
        auto it = cmap.find(n);
        n = it != cmap.end() ? it->second : ConvertIdentifier(n, "", false);
      }
  }
  // Runs after the loop over all tables, so a foreign key may refer to a table that comes later in
  // the list.
  auto mapColumns = [&](const TTable *table, TStringList &names) {
    auto m = columnMaps.find(table);
    for (auto &n : names) {
      if (m != columnMaps.end()) {
        auto it = m->second.find(n);
        if (it != m->second.end()) {
          n = it->second;
          continue;
        }
      }
      n = ConvertIdentifier(n, "", false);
    }
  };
  for (auto &f : ForeignKeys.Items) {
    mapColumns(f.Table, f.TableColumns);
    mapColumns(f.RefTable, f.RefTableColumns);
  }
  for (auto &e : Exclusions.Items) {
    mapColumns(e.Table, e.TableColumns);
    mapColumns(e.ExcludeTable, e.ExcludeTableColumns);
  }
  if (ConvertedCount >= 1) AddLog("");
}

int16_t TDLLCore::GenerateText(const std::function<void(TTxtFile &)> &writer) {
  std::unique_ptr<TTxtFile> file;
  try {
    // Opened before anything else, so a bad file name leaves the log and the schema untouched.
    file = std::make_unique<TTxtFile>(FileName);
  } catch (...) {
    return prOutputNotCreated;
  }
  int16_t result = 0;
  // Valid only during this call; it is cleared before the file object is destroyed.
  OutputFile = file.get();
  try {
    PrepareGeneration();
    writer(*file);
    // Closed inside the try block so that an exception on closing is reported as a write error
    // too.
    file->Close();
  } catch (...) {
    // Every exception from preparation or the writer becomes this code and does not reach the
    // caller; the log keeps the lines written so far.
    result = prOutputWriteError;
  }
  OutputFile = nullptr;
  return result;
}

}  // namespace plugins
