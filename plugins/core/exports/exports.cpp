// The 42 exports of a generator plug-in. Compiled into every plug-in library; each plug-in
// defines plugins::CreateTargetInstance. The single core object lives from library load to
// unload; no exception leaves an export.
#include <cstring>
#include <memory>
#include <string>

#include "plugins/core/abi.h"
#include "plugins/core/dllcore.h"

// C linkage keeps the exported names unmangled, so the host can look them up as plain text, and
// default visibility keeps them exported even when the library is built with hidden symbols.
#define ORV_EXPORT extern "C" __attribute__((visibility("default")))

using namespace plugins;

namespace {

// Null means that the target could not be created; the guards below test for this on each call. It
// must stay declared above coreLifetime, since statics of one file are built in order of
// declaration and destroyed in reverse, and coreLifetime uses it at both ends.
std::unique_ptr<TDLLCore> CoreInstance;

// Ties the core to static initialisation and destruction of the library. An exception from a
// static constructor would terminate the host while it loads the plug-in, so a failed creation is
// swallowed here and only leaves CoreInstance null.
struct CoreLifetime {
  CoreLifetime() {
    try {
      CoreInstance = CreateTargetInstance();
    } catch (...) {
      CoreInstance.reset();
    }
  }
  ~CoreLifetime() { CoreInstance.reset(); }
} coreLifetime;

// Reads a length-prefixed string: s[0] is the count and the text starts at s + 1, with no
// terminating zero needed. The bytes 3, 'a', 'b', 'c' give "abc". A null pointer gives an empty
// string.
std::string In(PString s) {
  if (!s) return std::string();
  return std::string(reinterpret_cast<const char *>(s + 1), s[0]);
}

// Writes the count byte and then the text, without a terminating zero. The limit is clamped to
// 0..255 because the count must fit in one byte. The caller's buffer needs max + 1 bytes, so 256
// with the default. With max 5, "Generator" is stored as 5 followed by "Gener".
void Out(PStringBuf buf, const std::string &s, int max = 255) {
  if (!buf) return;
  if (max < 0) max = 0;
  if (max > 255) max = 255;
  std::size_t n = s.size() < static_cast<std::size_t>(max) ? s.size() : static_cast<std::size_t>(max);
  buf[0] = static_cast<uint8_t>(n);
  if (n) std::memcpy(buf + 1, s.data(), n);
}

// Makes numeric results optional for the host: a null pointer is skipped.
void Set(PInteger *p, int16_t v) {
  if (p) *p = v;
}

// Runs f on the core; any failure (or a missing core) gives fallback.
template <class R, class F>
R Guard(R fallback, F f) noexcept {
  // The exports call In inside the lambda they pass as f, so a failure while copying an argument
  // is caught here too. Keep such conversions in the lambda; outside it, an exception would reach
  // the host.
  try {
    if (!CoreInstance) return fallback;
    return f(*CoreInstance);
  } catch (...) {
    return fallback;
  }
}

// Guard for exports that return text; a missing core or a failure gives an empty string. The
// lambdas return the setting by value, so a failed copy is caught before the buffer is touched.
// Out runs with its default limit, so the host must supply 256 bytes.
template <class F>
void GuardString(PStringBuf out, F f) noexcept {
  try {
    if (!CoreInstance) {
      Out(out, std::string());
      return;
    }
    Out(out, f(*CoreInstance));
  } catch (...) {
    // The function is noexcept, so an exception leaving this handler would terminate the process;
    // hence the second try.
    try {
      Out(out, std::string());
    } catch (...) {
    }
  }
}

PBoolean B(bool v) { return v ? 1 : 0; }

}  // namespace

// Answers without the core, as INTERFACEVERSION does, so the host can still identify the library
// when creating the target failed.
ORV_EXPORT void IDENTIFICATION(PStringBuf out) { Out(out, kIdentification); }

ORV_EXPORT PInteger INTERFACEVERSION() { return kInterfaceVersion; }

ORV_EXPORT void MANUFACTURERNAME(PStringBuf out) {
  GuardString(out, [](TDLLCore &c) { return c.ManufacturerName; });
}
ORV_EXPORT void MANUFACTURERADDRESS1(PStringBuf out) {
  GuardString(out, [](TDLLCore &c) { return c.ManufacturerAddress1; });
}
ORV_EXPORT void MANUFACTURERADDRESS2(PStringBuf out) {
  GuardString(out, [](TDLLCore &c) { return c.ManufacturerAddress2; });
}
ORV_EXPORT void MANUFACTURERADDRESS3(PStringBuf out) {
  GuardString(out, [](TDLLCore &c) { return c.ManufacturerAddress3; });
}

// Each result is optional, and the two texts are cut to the limits the host passes. Without a core
// nothing is written, so the host's variables keep their earlier values. Guard's own result is
// dropped because the export returns nothing.
ORV_EXPORT void DLLINFO(PStringBuf name, PInteger nameMax, PStringBuf description, PInteger descriptionMax,
                        PInteger *major, PInteger *minor, PInteger *kind, PInteger *textLines) {
  Guard(0, [&](TDLLCore &c) {
    Out(name, c.ModuleName, nameMax);
    Out(description, c.Description, descriptionMax);
    Set(major, c.VersionMajor);
    Set(minor, c.VersionMinor);
    Set(kind, lkRelationalExport);
    // Matches the size of TDLLCore::TextLines; change both together.
    Set(textLines, 2);
    return 0;
  });
}

ORV_EXPORT void DLLTEXTLINE(PStringBuf out, PInteger index) {
  GuardString(out, [&](TDLLCore &c) { return c.DllTextLine(index); });
}

// For the yes/no exports a missing core reads as "no".
ORV_EXPORT PBoolean REQUIREFILENAME() {
  return Guard<PBoolean>(0, [](TDLLCore &c) { return B(c.RequireFileName); });
}
ORV_EXPORT PBoolean REQUIREDIRECTORY() {
  return Guard<PBoolean>(0, [](TDLLCore &c) { return B(c.RequireDirectory); });
}
ORV_EXPORT void FILEWITHEXT(PStringBuf out) {
  GuardString(out, [](TDLLCore &c) { return c.FileWithExt; });
}

ORV_EXPORT PInteger SETFILENAME(PString name) {
  return Guard<PInteger>(0, [&](TDLLCore &c) { return c.SetFileName(In(name)); });
}
ORV_EXPORT PInteger SETDIRECTORY(PString directory) {
  return Guard<PInteger>(0, [&](TDLLCore &c) { return c.SetDirectory(In(directory)); });
}

// The exports that build the schema pass their own error code as the fallback, so an exception or
// a missing core reaches the host as an ordinary refusal of that call.
ORV_EXPORT PInteger CREATEDOMAIN(PString name, PString typeName, PInteger length, PInteger scale) {
  return Guard<PInteger>(prDomainNotCreated,
                         [&](TDLLCore &c) { return c.CreateDomain(In(name), In(typeName), length, scale); });
}
ORV_EXPORT PInteger ADDVALUECONSTRAINTVALUE(PString domainName, PString value) {
  return Guard<PInteger>(prDomainUnknown,
                         [&](TDLLCore &c) { return c.AddValueConstraintValue(In(domainName), In(value)); });
}
ORV_EXPORT PInteger CREATETABLE(PString name) {
  return Guard<PInteger>(prTableNotCreated, [&](TDLLCore &c) { return c.CreateTable(In(name)); });
}
// Any nonzero mandatory counts as true. The table is given by id but the domain by name.
ORV_EXPORT PInteger ADDCOLUMN(PInteger tableId, PString name, PString domainName, PBoolean mandatory,
                              PInteger position) {
  return Guard<PInteger>(prColumnNotCreated, [&](TDLLCore &c) {
    return c.AddColumn(tableId, In(name), In(domainName), mandatory != 0, position);
  });
}
ORV_EXPORT PInteger ADDCOLUMNPOPULATION(PInteger tableId, PInteger columnId, PString value) {
  return Guard<PInteger>(prColumnUnknown,
                         [&](TDLLCore &c) { return c.AddColumnPopulation(tableId, columnId, In(value)); });
}
ORV_EXPORT PInteger ADDEXPTYPE(PInteger tableId, PString text) {
  return Guard<PInteger>(prTableUnknown, [&](TDLLCore &c) { return c.AddExpType(tableId, In(text)); });
}
ORV_EXPORT PInteger ADDKEY(PInteger tableId, PBoolean isPrimary) {
  return Guard<PInteger>(prKeyNotCreated, [&](TDLLCore &c) { return c.AddKey(tableId, isPrimary != 0); });
}
// prKeyUnknown is also the answer when the call throws, so it does not prove that keyId was wrong.
ORV_EXPORT PInteger ADDKEYCOLUMN(PInteger tableId, PInteger keyId, PString columnName) {
  return Guard<PInteger>(prKeyUnknown,
                         [&](TDLLCore &c) { return c.AddKeyColumn(tableId, keyId, In(columnName)); });
}
// Both tables are given by name; the calls that add columns then refer to the foreign key by its
// id.
ORV_EXPORT PInteger CREATEFOREIGNKEY(PString tableName, PString refTableName, PBoolean subsetOnly) {
  return Guard<PInteger>(prForeignKeyNotCreated, [&](TDLLCore &c) {
    return c.CreateForeignKey(In(tableName), In(refTableName), subsetOnly != 0);
  });
}
// Fills the referencing side only; the columns of the referenced table come through a separate
// export.
ORV_EXPORT PInteger ADDFOREIGNKEYCOLUMNFROMTABLE(PInteger foreignKeyId, PString columnName) {
  return Guard<PInteger>(prForeignKeyUnknown, [&](TDLLCore &c) {
    return c.AddForeignKeyColumnFromTable(foreignKeyId, In(columnName));
  });
}
ORV_EXPORT PInteger ADDFOREIGNKEYCOLUMNFROMREFTABLE(PInteger foreignKeyId, PString columnName) {
  return Guard<PInteger>(prForeignKeyUnknown, [&](TDLLCore &c) {
    return c.AddForeignKeyColumnFromRefTable(foreignKeyId, In(columnName));
  });
}
ORV_EXPORT PInteger CREATEEXCLUSION(PString tableName, PString excludeTableName) {
  return Guard<PInteger>(prExclusionNotCreated,
                         [&](TDLLCore &c) { return c.CreateExclusion(In(tableName), In(excludeTableName)); });
}
ORV_EXPORT PInteger ADDCOLUMNFROMTABLE(PInteger exclusionId, PString columnName) {
  return Guard<PInteger>(prExclusionUnknown,
                         [&](TDLLCore &c) { return c.AddColumnFromTable(exclusionId, In(columnName)); });
}
ORV_EXPORT PInteger ADDCOLUMNFROMEXCLUDETABLE(PInteger exclusionId, PString columnName) {
  return Guard<PInteger>(prExclusionUnknown,
                         [&](TDLLCore &c) { return c.AddColumnFromExcludeTable(exclusionId, In(columnName)); });
}

// An exception thrown during generation is reported as prOutputWriteError, whatever its cause;
// other codes come unchanged from the target.
ORV_EXPORT PInteger GENERATEDATABASE() {
  return Guard<PInteger>(prOutputWriteError, [](TDLLCore &c) { return c.GenerateDatabase(); });
}

ORV_EXPORT void DOMAINPREFIX(PStringBuf out) {
  GuardString(out, [](TDLLCore &c) { return c.DomainPrefix; });
}
ORV_EXPORT PBoolean ALLUNDERSCORED() {
  return Guard<PBoolean>(0, [](TDLLCore &c) { return B(c.AllUnderscored); });
}
ORV_EXPORT PBoolean ALLUPCASED() {
  return Guard<PBoolean>(0, [](TDLLCore &c) { return B(c.AllUpcased); });
}
ORV_EXPORT PBoolean MAYCHANGEDOMAINPREFIX() {
  return Guard<PBoolean>(0, [](TDLLCore &c) { return B(c.MayChangeDomainPrefix); });
}
ORV_EXPORT PBoolean MAYCHANGEALLUNDERSCORED() {
  return Guard<PBoolean>(0, [](TDLLCore &c) { return B(c.MayChangeAllUnderscored); });
}
ORV_EXPORT PBoolean MAYCHANGEALLUPCASED() {
  return Guard<PBoolean>(0, [](TDLLCore &c) { return B(c.MayChangeAllUpcased); });
}
ORV_EXPORT PInteger SETDATABASENAME(PString name) {
  return Guard<PInteger>(0, [&](TDLLCore &c) { return c.SetDatabaseName(In(name)); });
}
ORV_EXPORT PBoolean IGNEEDSTOBELEXICALISED() {
  return Guard<PBoolean>(0, [](TDLLCore &c) { return B(c.IgNeedsToBeLexicalised); });
}
ORV_EXPORT PInteger NRLOGLINES() {
  return Guard<PInteger>(0, [](TDLLCore &c) { return c.NrLogLines(); });
}
// Does not use GuardString because the fallback here is the text kIllegalLineNr instead of an
// empty string.
ORV_EXPORT void LOGLINE(PStringBuf out, PInteger index) {
  try {
    if (!CoreInstance) {
      Out(out, kIllegalLineNr);
      return;
    }
    Out(out, CoreInstance->LogLine(index));
  } catch (...) {
    Out(out, kIllegalLineNr);
  }
}
ORV_EXPORT PInteger GETNRDATATYPES() {
  return Guard<PInteger>(0, [](TDLLCore &c) { return c.GetNrDataTypes(); });
}
// Returns 0 whether or not a type was found. With an empty list the outputs stay untouched, so the
// host should ask GETNRDATATYPES first.
ORV_EXPORT PInteger GETDATATYPE(PInteger index, PStringBuf name, PInteger nameMax, PInteger *minLength,
                                PInteger *maxLength, PInteger *minScale, PInteger *maxScale) {
  return Guard<PInteger>(0, [&](TDLLCore &c) {
    // Only a placeholder for GetDataType to overwrite; its values are never passed to the host.
    TDatatype t("", 0, 0, 0, 0);
    if (c.GetDataType(index, t)) {
      Out(name, t.Name, nameMax);
      Set(minLength, t.MinLength);
      Set(maxLength, t.MaxLength);
      Set(minScale, t.MinScale);
      Set(maxScale, t.MaxScale);
    }
    return 0;
  });
}
// The name, length and scale are both input and output: they are read, converted and written back
// in place. A null name ends the call with nothing changed.
ORV_EXPORT PInteger CONVERTDATATYPE(PStringBuf name, PInteger nameMax, PInteger *length, PInteger *scale) {
  return Guard<PInteger>(0, [&](TDLLCore &c) {
    if (!name) return 0;
    // Clamped as in Out, since the same limit governs reading and writing: -5 becomes 0, 300
    // becomes 255 and 30 stays 30. A count byte of 40 with a limit of 30 then reads 30 characters.
    int max = nameMax < 0 ? 0 : nameMax > 255 ? 255 : nameMax;
    // The buffer holds at most nameMax characters; never read beyond it.
    std::size_t len = name[0] < max ? name[0] : static_cast<std::size_t>(max);
    std::string n(reinterpret_cast<const char *>(name + 1), len);
    // A missing length or scale takes part in the conversion as 0 and is skipped when writing
    // back.
    int16_t l = length ? *length : 0;
    int16_t s = scale ? *scale : 0;
    // The result code is dropped, so the host gets 0 even if the type was replaced. The write-back
    // comes after this call, so an exception leaves the host's values as they were.
    c.ConvertDataType(n, max, l, s, false);
    Out(name, n, max);
    Set(length, l);
    Set(scale, s);
    return 0;
  });
}
// Empty when the target sets no text, and also when there is no core.
ORV_EXPORT void SPAWNWHENREADY(PStringBuf out) {
  GuardString(out, [](TDLLCore &c) { return c.SpawnWhenReady; });
}
