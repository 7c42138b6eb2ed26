// A small host for tests: loads a plug-in from the modules folder by path, binds its exports
// by name and calls them with length-prefixed strings, as the program does.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugins/core/abi.h"

namespace plugintest {

// Folder of the built plug-ins.
std::string ModulesDir();
// Full path of <name>.so in the modules folder.
std::string ModulePath(const std::string &name);
// Every *.so in the modules folder (full paths, sorted).
std::vector<std::string> AllModules();

// Length-prefixed copy of s (cut to 255).
std::vector<uint8_t> PStr(const std::string &s);

struct DataTypeInfo {
  std::string Name;
  int16_t MinLength, MaxLength, MinScale, MaxScale;
};

class PluginLibrary {
public:
  explicit PluginLibrary(const std::string &path);  // throws std::runtime_error
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary &) = delete;
  PluginLibrary &operator=(const PluginLibrary &) = delete;

  void *Symbol(const char *name) const;  // nullptr when missing
  template <class F>
  F Fn(const char *name) const {
    void *p = Symbol(name);
    if (!p) throw std::runtime_error(std::string("missing export ") + name);
    return reinterpret_cast<F>(p);
  }
  const std::string &Path() const { return path_; }

  // Typed calls.
  std::string Identification() const;
  int16_t InterfaceVersion() const;
  std::string ManufacturerName() const;
  std::string ManufacturerAddress(int n) const;
  void DllInfo(std::string &name, std::string &description, int16_t &major, int16_t &minor, int16_t &kind,
               int16_t &textLines, int16_t nameMax = 255, int16_t descriptionMax = 255) const;
  std::string DllTextLine(int16_t index) const;
  bool RequireFileName() const;
  bool RequireDirectory() const;
  std::string FileWithExt() const;
  int16_t SetFileName(const std::string &s) const;
  int16_t SetDirectory(const std::string &s) const;
  int16_t CreateDomain(const std::string &name, const std::string &type, int16_t length, int16_t scale) const;
  int16_t AddValueConstraintValue(const std::string &domain, const std::string &value) const;
  int16_t CreateTable(const std::string &name) const;
  int16_t AddColumn(int16_t table, const std::string &name, const std::string &domain, bool mandatory,
                    int16_t position) const;
  int16_t AddColumnPopulation(int16_t table, int16_t column, const std::string &value) const;
  int16_t AddExpType(int16_t table, const std::string &text) const;
  int16_t AddKey(int16_t table, bool primary) const;
  int16_t AddKeyColumn(int16_t table, int16_t key, const std::string &column) const;
  int16_t CreateForeignKey(const std::string &table, const std::string &ref, bool subsetOnly) const;
  int16_t AddForeignKeyColumnFromTable(int16_t fk, const std::string &column) const;
  int16_t AddForeignKeyColumnFromRefTable(int16_t fk, const std::string &column) const;
  int16_t CreateExclusion(const std::string &table, const std::string &excluded) const;
  int16_t AddColumnFromTable(int16_t ex, const std::string &column) const;
  int16_t AddColumnFromExcludeTable(int16_t ex, const std::string &column) const;
  int16_t GenerateDatabase() const;
  std::string DomainPrefix() const;
  bool AllUnderscored() const;
  bool AllUpcased() const;
  bool MayChangeDomainPrefix() const;
  bool MayChangeAllUnderscored() const;
  bool MayChangeAllUpcased() const;
  int16_t SetDatabaseName(const std::string &s) const;
  bool IgNeedsToBeLexicalised() const;
  int16_t NrLogLines() const;
  std::string LogLine(int16_t index) const;
  std::vector<std::string> Log() const;
  int16_t GetNrDataTypes() const;
  DataTypeInfo GetDataType(int16_t index) const;
  // CONVERTDATATYPE; returns the export's result.
  int16_t ConvertDataType(std::string &name, int16_t &length, int16_t &scale, int16_t nameMax = 255) const;
  std::string SpawnWhenReady() const;

private:
  std::string CallString(const char *name) const;
  std::string path_;
  void *handle_ = nullptr;
};

// Reads a whole file as bytes; throws when it cannot.
std::string ReadFileBytes(const std::string &path);
// Writes bytes as the whole file; throws when it cannot.
void WriteFileBytes(const std::string &path, const std::string &bytes);
// Splits generated text at CR LF (the last empty piece after a final line end is dropped).
std::vector<std::string> SplitCrLf(const std::string &text);
// A fresh private folder (mkdtemp) removed with its contents by the destructor.
class TempDir {
public:
  TempDir();
  ~TempDir();
  const std::string &Path() const { return path_; }
  std::string File(const std::string &name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

// Runs a program (argument vector, no shell) with extra environment entries ("NAME=value"),
// optional standard input text; collects standard output and error together.
struct RunResult {
  int ExitCode = -1;
  std::string Output;
};
RunResult RunProgram(const std::vector<std::string> &argv, const std::vector<std::string> &env = {},
                     const std::string &input = std::string());

}  // namespace plugintest
