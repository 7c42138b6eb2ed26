// Every plug-in in the modules folder exports exactly the 42 names and nothing else, identifies
// itself, and starts from fresh state on every load.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "support/plugin_host.h"

using namespace plugintest;

namespace {

// Checks each module on disk from two sides: nm lists its dynamic symbols without loading it, then
// PluginLibrary loads it and calls through it. The expected names come from plugins::kExportNames,
// and the loops run over AllModules(), so a module added to the folder is tested too, while
// kPluginNames only sets the minimum that must be there. The symbol helper keeps the text after
// the last space of each nm line, so "0000000000001130 T Foo" yields "Foo".
std::set<std::string> DynamicDefinedSymbols(const std::string &path) {
  RunResult r = RunProgram({"/usr/bin/nm", "-D", "--defined-only", path});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  std::set<std::string> names;
  std::size_t pos = 0;
  while (pos < r.Output.size()) {
    std::size_t e = r.Output.find('\n', pos);
    if (e == std::string::npos) e = r.Output.size();
    std::string line = r.Output.substr(pos, e - pos);
    pos = e + 1;
    std::size_t sp = line.rfind(' ');
    if (sp != std::string::npos) names.insert(line.substr(sp + 1));
  }
  return names;
}

const char *const kPluginNames[] = {"PELNIK1", "TRAVOSK1", "ZUMBEL1", "RODWINA", "RODWINB", "FELTRAM", "KOMDRA1"};

}  // namespace

TEST(PluginExports, ModulesFolderHoldsTheGenerators) {
  auto all = AllModules();
  for (const char *name : kPluginNames)
    EXPECT_NE(std::find(all.begin(), all.end(), ModulePath(name)), all.end()) << name;
}

TEST(PluginExports, ExactlyTheFortyTwoNames) {
  std::set<std::string> expected;
  for (auto &e : plugins::kExportNames) expected.insert(e.name);
  // The set drops duplicates, so a count of 42 also proves that no name is listed twice in the
  // table.
  ASSERT_EQ(expected.size(), 42u);
  for (auto &path : AllModules()) {
    SCOPED_TRACE(path);
    EXPECT_EQ(DynamicDefinedSymbols(path), expected);
    PluginLibrary lib(path);
    for (auto &e : plugins::kExportNames) EXPECT_NE(lib.Symbol(e.name), nullptr) << e.name;
    EXPECT_EQ(lib.Identification(), "Tarvek RIRAREZE");
    EXPECT_EQ(lib.InterfaceVersion(), 1);
    EXPECT_EQ(lib.DllTextLine(-1), "ILLEGAL LINE NR");
    // With two text lines the valid indexes are 0 and 1, so -1 and 2 test just outside both ends.
    EXPECT_EQ(lib.DllTextLine(2), "ILLEGAL LINE NR");
    EXPECT_NE(lib.DllTextLine(0), "ILLEGAL LINE NR");
    EXPECT_EQ(lib.LogLine(lib.NrLogLines()), "ILLEGAL LINE NR");
    std::string name, description;
    // Starting at -1 makes an output that the call leaves unwritten fail the checks below.
    int16_t major = -1, minor = -1, kind = -1, lines = -1;
    lib.DllInfo(name, description, major, minor, kind, lines);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 0);
    // The name is cut to the caller's maximum.
    lib.DllInfo(name, description, major, minor, kind, lines, 3, 0);
    EXPECT_EQ(name.size(), 3u);
    EXPECT_TRUE(description.empty());
  }
}

TEST(PluginExports, EveryLoadStartsFresh) {
  for (auto &path : AllModules()) {
    SCOPED_TRACE(path);
    for (int round = 0; round < 2; ++round) {
      // The library lives for one round only. The second round must hand out the same numbers
      // again: tables, columns and keys count from 1, domains and foreign keys from 0.
      PluginLibrary lib(path);
      EXPECT_EQ(lib.NrLogLines(), 0);
      EXPECT_EQ(lib.CreateDomain("D", "CHAR", 10, 0), 0);
      EXPECT_EQ(lib.CreateTable("T"), 1);
      EXPECT_EQ(lib.CreateTable("U"), 2);
      EXPECT_EQ(lib.AddColumn(1, "C", "D", true, 0), 1);
      EXPECT_EQ(lib.AddKey(1, true), 1);
      EXPECT_EQ(lib.CreateForeignKey("T", "U", false), 0);
      EXPECT_EQ(lib.CreateExclusion("T", "U"), 0);
      // A generation run leaves nothing behind that keeps the library loaded.
      TempDir dir;
      EXPECT_EQ(lib.SetFileName(dir.File("out")), 0);
      EXPECT_EQ(lib.AddColumnPopulation(1, 1, "v"), 0);
      lib.GenerateDatabase();
    }
    // Unloading really takes the library out of the process.
    EXPECT_EQ(ReadFileBytes("/proc/self/maps").find(path), std::string::npos);
  }
}
