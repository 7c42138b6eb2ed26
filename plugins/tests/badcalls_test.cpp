// Wrong calls across the plug-in boundary: every plug-in in the modules folder answers them with
// the documented negative codes, changes nothing, and survives long random call sequences with
// odd strings and tight buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <set>

#include "support/fixtures.h"
#include "support/plugin_host.h"

using namespace plugintest;
using namespace plugins;

namespace {

// A schema with a wrong call after almost every right one.
void SendWithBadCalls(const PluginLibrary &lib, bool bad) {
  // The right calls run in both modes and the wrong ones only when bad is set, so a difference
  // between two runs can only come from a refused call that left a trace.
  auto noise = [&](auto f) {
    if (bad) f();
  };
  lib.CreateDomain("D", "CHAR", 10, 0);
  // The domain is called "D"; the lower-case name must not find it.
  noise([&] { EXPECT_EQ(lib.AddValueConstraintValue("d", "x"), prDomainUnknown); });
  lib.AddValueConstraintValue("D", "a'b");
  lib.CreateDomain("N", "NUMERIC", 0, 0);
  int16_t t = lib.CreateTable("Tab");
  // Table and domain are both wrong here, and the table is reported first. The next call has a
  // good table and so reaches the domain check.
  noise([&] { EXPECT_EQ(lib.AddColumn(99, "C", "nope", true, 0), prTableUnknown); });
  noise([&] { EXPECT_EQ(lib.AddColumn(t, "C", "nope", true, 0), prColumnDomainUnknown); });
  noise([&] { EXPECT_EQ(lib.AddColumn(-1, "C", "D", true, 0), prTableUnknown); });
  int16_t c = lib.AddColumn(t, "C", "D", true, 0);
  lib.AddColumn(t, "K", "N", true, 1);
  noise([&] { EXPECT_EQ(lib.AddColumnPopulation(99, c, "v"), prTableUnknown); });
  noise([&] { EXPECT_EQ(lib.AddColumnPopulation(t, 77, "v"), prColumnUnknown); });
  lib.AddColumnPopulation(t, c, "v");
  noise([&] { EXPECT_EQ(lib.AddExpType(0, "x"), prTableUnknown); });
  lib.AddExpType(t, "'x'");
  noise([&] { EXPECT_EQ(lib.AddKey(32767, true), prTableUnknown); });
  int16_t k = lib.AddKey(t, true);
  // Key 55 does not exist either, yet the unknown column name is what gets reported. With the real
  // column "C" in the next call, the missing key shows.
  noise([&] { EXPECT_EQ(lib.AddKeyColumn(t, 55, "zz"), prKeyColumnUnknown); });
  noise([&] { EXPECT_EQ(lib.AddKeyColumn(t, 55, "C"), prKeyUnknown); });
  noise([&] { EXPECT_EQ(lib.AddKeyColumn(-32768, k, "C"), prTableUnknown); });
  lib.AddKeyColumn(t, k, "C");
  int16_t r = lib.CreateTable("Ref");
  lib.AddColumn(r, "R", "D", true, 0);
  lib.AddKeyColumn(r, lib.AddKey(r, true), "R");
  noise([&] { EXPECT_EQ(lib.CreateForeignKey("Tab", "Missing", false), prTableNameUnknown); });
  // Table names are matched by exact case too, so "tab" does not stand for "Tab".
  noise([&] { EXPECT_EQ(lib.CreateForeignKey("tab", "Ref", false), prTableNameUnknown); });
  noise([&] { EXPECT_EQ(lib.CreateExclusion("", "Ref"), prTableNameUnknown); });
  int16_t fk = lib.CreateForeignKey("Tab", "Ref", false);
  // Foreign keys are numbered from 0, and the refused attempts above must not have used up a
  // number.
  EXPECT_EQ(fk, 0);
  noise([&] { EXPECT_EQ(lib.AddForeignKeyColumnFromTable(5, "C"), prForeignKeyUnknown); });
  // "C" exists only in Tab and "R" only in Ref, so a name given to the wrong side is refused. The
  // exclusion calls further down rely on the same split.
  noise([&] { EXPECT_EQ(lib.AddForeignKeyColumnFromTable(fk, "R"), prKeyColumnUnknown); });
  noise([&] { EXPECT_EQ(lib.AddForeignKeyColumnFromRefTable(-1, "R"), prForeignKeyUnknown); });
  noise([&] { EXPECT_EQ(lib.AddForeignKeyColumnFromRefTable(fk, "C"), prKeyColumnUnknown); });
  lib.AddForeignKeyColumnFromTable(fk, "C");
  lib.AddForeignKeyColumnFromRefTable(fk, "R");
  int16_t ex = lib.CreateExclusion("Tab", "Ref");
  EXPECT_EQ(ex, 0);
  noise([&] { EXPECT_EQ(lib.AddColumnFromTable(3, "C"), prExclusionUnknown); });
  noise([&] { EXPECT_EQ(lib.AddColumnFromTable(ex, "R"), prKeyColumnUnknown); });
  noise([&] { EXPECT_EQ(lib.AddColumnFromExcludeTable(3, "R"), prExclusionUnknown); });
  noise([&] { EXPECT_EQ(lib.AddColumnFromExcludeTable(ex, "C"), prKeyColumnUnknown); });
  lib.AddColumnFromTable(ex, "C");
  lib.AddColumnFromExcludeTable(ex, "R");
  // Table numbers start at 1: Tab is 1, Ref is 2, so this one has to be 3 in both modes.
  EXPECT_EQ(lib.CreateTable("Third"), 3);
  lib.AddColumn(3, "T", "D", true, 0);
  EXPECT_EQ(lib.CreateForeignKey("Third", "Ref", true), 1);
  lib.AddForeignKeyColumnFromTable(1, "T");
  lib.AddForeignKeyColumnFromRefTable(1, "R");
  // Domains count from 0: D is 0, N is 1 and E is 2.
  EXPECT_EQ(lib.CreateDomain("E", "CHAR", 1, 0), 2);
}

// Output and log of one run; the run's date and time lines and the file name are masked.
std::pair<std::string, std::vector<std::string>> RunOnce(const std::string &module, bool bad) {
  // Each run has its own folder and a freshly opened plug-in, so nothing carries over from the run
  // before.
  TempDir dir;
  PluginLibrary lib(module);
  lib.SetFileName(dir.File("out"));
  SendWithBadCalls(lib, bad);
  EXPECT_EQ(lib.GenerateDatabase(), 0);
  std::string text;
  // If the file cannot be read, text stays empty and the run is still compared by its log.
  try {
    text = ReadFileBytes(dir.File("out"));
  } catch (...) {
  }
  auto lines = SplitCrLf(text);
  for (auto &l : lines)
    if (l.find("Date : ") != std::string::npos || l.find("Time : ") != std::string::npos) l = "<masked>";
  std::vector<std::string> log = lib.Log();
  // Here the marker has to start the line, whereas in the output text it may stand anywhere. The
  // file name differs between runs because the folder does.
  for (auto &l : log)
    if (l.rfind("Date ", 0) == 0 || l.rfind("Time ", 0) == 0 || l.rfind("Output filename", 0) == 0) l = "<masked>";
  std::string joined;
  for (auto &l : lines) joined += l + "\n";
  return {joined, log};
}

// Heap copy of a length-prefixed string, exactly as long as its length byte says.
std::unique_ptr<uint8_t[]> HeapPStr(const std::string &s) {
  std::size_t n = std::min<std::size_t>(s.size(), 255);
  // The block has no spare byte, so a memory checker can notice a read beyond the stated length. A
  // text of 300 characters is cut to 255 and takes 256 bytes.
  auto p = std::make_unique<uint8_t[]>(n + 1);
  p[0] = static_cast<uint8_t>(n);
  std::memcpy(p.get() + 1, s.data(), n);
  return p;
}

// Drives one plug-in with calls drawn from a seeded generator. Step picks an export, builds its
// arguments from the helpers above it and checks the answer. The schema inside the plug-in grows
// from call to call, so later steps meet whatever earlier ones have left. The library is held by
// reference and must outlive the caller.
class RandomCaller {
public:
  RandomCaller(const PluginLibrary &lib, unsigned seed, const std::string &dir) : lib_(lib), rng_(seed), dir_(dir) {}

  std::string Name() {
    static const char *pool[] = {"A", "B", "T", "Tab", "a", "D", "N", "  ", "x y", "2nd", "\"q\"", "it's"};
    // Four draws in ten give an extreme: empty, full length, control bytes or random bytes. The
    // other six take a short name from the pool, so names repeat and can match existing objects.
    switch (Pick(10)) {
      case 0: return std::string();
      case 1: return std::string(255, 'W');
      // The length is given because the text starts with a zero byte, which would otherwise end
      // it.
      case 2: return std::string("\0\xFF\x01", 3);
      case 3: {
        std::string s(Pick(256), ' ');
        for (auto &c : s) c = static_cast<char>(Pick(256));
        return s;
      }
      default: return pool[Pick(sizeof pool / sizeof *pool)];
    }
  }
  std::string Type() {
    static const char *pool[] = {"CHAR", "char", "NUMERIC", "DEFAULT", "VARCHAR", "BLOB", "MONEY", "DATE", "", "C",
                                 "A", "dbText", "F", "INTEGER"};
    return pool[Pick(sizeof pool / sizeof *pool)];
  }
  int16_t Id() {
    switch (Pick(8)) {
      case 0: return -32768;
      case 1: return 32767;
      // The subtraction is unsigned and the cast brings it into range: a draw of 0 becomes -32768
      // and 65535 becomes 32767.
      case 2: return static_cast<int16_t>(Pick(65536) - 32768);
      // Five draws in eight land in -2..5, near the first numbers handed out, so that a good share
      // of the calls hit something real. The inner cast makes the subtraction signed.
      default: return static_cast<int16_t>(static_cast<int>(Pick(8)) - 2);
    }
  }
  // True arrives as any non-zero byte, not only as 1.
  uint8_t Bool() { return static_cast<uint8_t>(Pick(3) == 0 ? 0 : Pick(256)); }
  // Both bounds are inclusive, hence n - 1. n must be at least 1, as 0 would wrap to the largest
  // unsigned value.
  unsigned Pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng_); }

  template <class F>
  F Fn(const char *name) {
    // The lookup is by name alone, so F has to match the signature of the export.
    return lib_.Fn<F>(name);
  }

  // One random call; checks the result against the codes the export may return.
  void Step() {
    // These owners live until the end of the step. The unnamed HeapPStr copies in the calls below
    // last until the end of their full expression, which is after the call has returned.
    auto s1 = HeapPStr(Name()), s2 = HeapPStr(Name()), ty = HeapPStr(Type());
    auto expect = [&](const char *what, int16_t r, std::initializer_list<int16_t> codes, int16_t minOk) {
      // minOk is the lowest number that counts as success: 0 for domains, foreign keys and
      // exclusions, 1 for tables, columns and keys. Calls without a number of their own list 0
      // among the codes.
      bool ok = r >= minOk || std::find(codes.begin(), codes.end(), r) != codes.end();
      EXPECT_TRUE(ok) << what << " returned " << r;
    };
    // Draws 24 to 29 have no case and go to default, which therefore gets six draws in thirty.
    switch (Pick(30)) {
      // Half of the draws use the fixed name "D", which other steps also ask for; random names
      // alone would seldom match.
      case 0: expect("CREATEDOMAIN", Fn<FnCREATEDOMAIN>("CREATEDOMAIN")(Pick(2) ? s1.get() : HeapPStr("D").get(), ty.get(), Id(), Id()), {prDomainNotCreated}, 0); break;
      case 1: expect("ADDVALUECONSTRAINTVALUE", Fn<FnADDVALUECONSTRAINTVALUE>("ADDVALUECONSTRAINTVALUE")(Pick(2) ? s1.get() : HeapPStr("D").get(), s2.get()), {prDomainUnknown, 0}, 1); break;
      case 2: expect("CREATETABLE", Fn<FnCREATETABLE>("CREATETABLE")(Pick(2) ? s1.get() : HeapPStr("T").get()), {prTableNotCreated}, 1); break;
      case 3:
      // Two case labels make columns twice as likely as other objects, since keys, foreign keys
      // and exclusions need them.
      case 4: expect("ADDCOLUMN", Fn<FnADDCOLUMN>("ADDCOLUMN")(Id(), Pick(2) ? s1.get() : HeapPStr("A").get(), Pick(2) ? s2.get() : HeapPStr("D").get(), Bool(), Id()), {prTableUnknown, prColumnDomainUnknown, prColumnNotCreated}, 1); break;
      case 5: expect("ADDCOLUMNPOPULATION", Fn<FnADDCOLUMNPOPULATION>("ADDCOLUMNPOPULATION")(Id(), Id(), s1.get()), {prTableUnknown, prColumnUnknown, 0}, 1); break;
      case 6: expect("ADDEXPTYPE", Fn<FnADDEXPTYPE>("ADDEXPTYPE")(Id(), s1.get()), {prTableUnknown, 0}, 1); break;
      case 7: expect("ADDKEY", Fn<FnADDKEY>("ADDKEY")(Id(), Bool()), {prTableUnknown, prKeyNotCreated}, 1); break;
      case 8: expect("ADDKEYCOLUMN", Fn<FnADDKEYCOLUMN>("ADDKEYCOLUMN")(Id(), Id(), Pick(2) ? s1.get() : HeapPStr("A").get()), {prTableUnknown, prKeyColumnUnknown, prKeyUnknown, 0}, 1); break;
      case 9: expect("CREATEFOREIGNKEY", Fn<FnCREATEFOREIGNKEY>("CREATEFOREIGNKEY")(Pick(2) ? s1.get() : HeapPStr("T").get(), Pick(2) ? s2.get() : HeapPStr("T").get(), Bool()), {prTableNameUnknown, prForeignKeyNotCreated}, 0); break;
      case 10: expect("ADDFOREIGNKEYCOLUMNFROMTABLE", Fn<FnADDFOREIGNKEYCOLUMNFROMTABLE>("ADDFOREIGNKEYCOLUMNFROMTABLE")(Id(), Pick(2) ? s1.get() : HeapPStr("A").get()), {prForeignKeyUnknown, prKeyColumnUnknown, 0}, 1); break;
      case 11: expect("ADDFOREIGNKEYCOLUMNFROMREFTABLE", Fn<FnADDFOREIGNKEYCOLUMNFROMREFTABLE>("ADDFOREIGNKEYCOLUMNFROMREFTABLE")(Id(), Pick(2) ? s1.get() : HeapPStr("A").get()), {prForeignKeyUnknown, prKeyColumnUnknown, 0}, 1); break;
      case 12: expect("CREATEEXCLUSION", Fn<FnCREATEEXCLUSION>("CREATEEXCLUSION")(Pick(2) ? s1.get() : HeapPStr("T").get(), Pick(2) ? s2.get() : HeapPStr("T").get()), {prTableNameUnknown, prExclusionNotCreated}, 0); break;
      case 13: expect("ADDCOLUMNFROMTABLE", Fn<FnADDCOLUMNFROMTABLE>("ADDCOLUMNFROMTABLE")(Id(), Pick(2) ? s1.get() : HeapPStr("A").get()), {prExclusionUnknown, prKeyColumnUnknown, 0}, 1); break;
      case 14: expect("ADDCOLUMNFROMEXCLUDETABLE", Fn<FnADDCOLUMNFROMEXCLUDETABLE>("ADDCOLUMNFROMEXCLUDETABLE")(Id(), Pick(2) ? s1.get() : HeapPStr("A").get()), {prExclusionUnknown, prKeyColumnUnknown, 0}, 1); break;
      case 15: {
        // One draw in four gives an empty name or a folder that does not exist, so that generation
        // also meets targets it cannot create. The rest share three names, so files get
        // overwritten.
        const std::string file = Pick(4) == 0 ? std::string(Pick(2) ? "" : "/nonexistent-orv-folder/out") : dir_ + "/out" + std::to_string(Pick(3));
        EXPECT_EQ(Fn<FnSETFILENAME>("SETFILENAME")(HeapPStr(file).get()), 0);
        break;
      }
      case 16: EXPECT_EQ(Fn<FnSETDIRECTORY>("SETDIRECTORY")(s1.get()), 0); break;
      case 17: EXPECT_EQ(Fn<FnSETDATABASENAME>("SETDATABASENAME")(s1.get()), 0); break;
      case 18:
        // Generation is kept rare: one step in 30 × 20 = 600, or about five in a sequence of 3000.
        if (Pick(20) == 0) expect("GENERATEDATABASE", Fn<FnGENERATEDATABASE>("GENERATEDATABASE")(), {0, prOutputNotCreated, prOutputWriteError}, 1);
        break;
      case 19: {
        auto buf = std::make_unique<uint8_t[]>(256);
        int16_t n = Fn<FnNRLOGLINES>("NRLOGLINES")();
        // Half of the draws ask for the line whose number equals the count, the edge of the range;
        // the others use any number. The buffer holds a length byte and 255 characters.
        Fn<FnLOGLINE>("LOGLINE")(buf.get(), Pick(2) ? Id() : static_cast<int16_t>(n));
        EXPECT_LE(buf[0], 255);
        break;
      }
      case 20: {
        auto buf = std::make_unique<uint8_t[]>(256);
        Fn<FnDLLTEXTLINE>("DLLTEXTLINE")(buf.get(), Id());
        break;
      }
      case 21: {
        // At least one draw in four allows no characters at all; the buffer is then just the
        // length byte.
        int16_t max = static_cast<int16_t>(Pick(4) == 0 ? 0 : Pick(256));
        auto name = std::make_unique<uint8_t[]>(static_cast<std::size_t>(max) + 1);
        auto desc = std::make_unique<uint8_t[]>(static_cast<std::size_t>(max) + 1);
        int16_t a, b, c, d;
        Fn<FnDLLINFO>("DLLINFO")(name.get(), max, desc.get(), max, &a, &b, &c, &d);
        EXPECT_LE(name[0], max);
        break;
      }
      case 22: {
        int16_t max = static_cast<int16_t>(Pick(256));
        auto name = std::make_unique<uint8_t[]>(static_cast<std::size_t>(max) + 1);
        int16_t a, b, c, d;
        // The answer is 0 even for a number outside the list, and the name must still fit into max
        // characters.
        EXPECT_EQ(Fn<FnGETDATATYPE>("GETDATATYPE")(Id(), name.get(), max, &a, &b, &c, &d), 0);
        EXPECT_LE(name[0], max);
        break;
      }
      case 23: {
        int16_t max = static_cast<int16_t>(Pick(256));
        std::string t = Type();
        auto name = std::make_unique<uint8_t[]>(static_cast<std::size_t>(max) + 1);
        // The buffer serves as input and output, so the type name is cut to what it can hold: with
        // max 3, "NUMERIC" goes in as "NUM".
        std::size_t n = std::min<std::size_t>(t.size(), static_cast<std::size_t>(max));
        name[0] = static_cast<uint8_t>(n);
        std::memcpy(name.get() + 1, t.data(), n);
        int16_t l = Id(), s = Id();
        EXPECT_EQ(Fn<FnCONVERTDATATYPE>("CONVERTDATATYPE")(name.get(), max, &l, &s), 0);
        EXPECT_LE(name[0], max);
        break;
      }
      default: {
        static const char *strings[] = {"IDENTIFICATION", "MANUFACTURERNAME", "MANUFACTURERADDRESS1",
                                         "MANUFACTURERADDRESS2", "MANUFACTURERADDRESS3", "FILEWITHEXT",
                                         "DOMAINPREFIX", "SPAWNWHENREADY"};
        auto buf = std::make_unique<uint8_t[]>(256);
        Fn<void (*)(uint8_t *)>(strings[Pick(8)])(buf.get());
        static const char *flags[] = {"REQUIREFILENAME", "REQUIREDIRECTORY", "ALLUNDERSCORED", "ALLUPCASED",
                                       "MAYCHANGEDOMAINPREFIX", "MAYCHANGEALLUNDERSCORED", "MAYCHANGEALLUPCASED",
                                       "IGNEEDSTOBELEXICALISED"};
        // The answer is not checked, as it differs between plug-ins; the call only has to return.
        Fn<PBoolean (*)()>(flags[Pick(8)])();
        EXPECT_GE(Fn<FnGETNRDATATYPES>("GETNRDATATYPES")(), 1);
        break;
      }
    }
  }

private:
  const PluginLibrary &lib_;
  std::mt19937 rng_;
  std::string dir_;
};

}  // namespace

TEST(PluginBadCalls, RefusedCallsChangeNothing) {
  for (auto &path : AllModules()) {
    SCOPED_TRACE(path);
    auto clean = RunOnce(path, false);
    auto noisy = RunOnce(path, true);
    // The first half of the pair is the output text and the second the log, both with their
    // changing lines masked.
    EXPECT_EQ(clean.first, noisy.first);
    EXPECT_EQ(clean.second, noisy.second);
  }
}

TEST(PluginBadCalls, BoundaryAnswers) {
  for (auto &path : AllModules()) {
    SCOPED_TRACE(path);
    PluginLibrary lib(path);
    // The plug-in has just been loaded, and the wrong number is answered with a text instead of an
    // error code.
    EXPECT_EQ(lib.LogLine(-1), "ILLEGAL LINE NR");
    EXPECT_EQ(lib.LogLine(0), "ILLEGAL LINE NR");
    ASSERT_GE(lib.GetNrDataTypes(), 1);
    const std::string first = lib.GetDataType(0).Name;
    EXPECT_EQ(lib.GetDataType(-5).Name, first);
    // The count is one past the last valid index; like a negative index, it falls back to the
    // first type.
    EXPECT_EQ(lib.GetDataType(lib.GetNrDataTypes()).Name, first);
    std::string t = "unknownType";
    int16_t l = 7, s = 3;
    EXPECT_EQ(lib.ConvertDataType(t, l, s), 0);
    // A type the plug-in does not know passes through unchanged, together with its length and
    // scale.
    EXPECT_EQ(t, "unknownType");
    EXPECT_EQ(l, 7);
    EXPECT_EQ(s, 3);
    // The spelling of the input must not matter, and the answer is the plug-in's own name for the
    // type.
    for (const char *c : {"char", "CHAR", "cHaR"}) {
      t = c;
      lib.ConvertDataType(t, l, s);
      EXPECT_EQ(t, first) << c;  // every target keeps the text type first
    }
  }
}

TEST(PluginBadCalls, LongRandomSequences) {
  for (auto &path : AllModules()) {
    SCOPED_TRACE(path);
    for (unsigned seed = 1; seed <= 4; ++seed) {
      TempDir dir;
      PluginLibrary lib(path);
      // The fixed factor spreads the seeds (7919, 15838, 23757, 31676), and a failing sequence can
      // be repeated with the same build.
      RandomCaller caller(lib, seed * 7919u, dir.Path());
      for (int i = 0; i < 3000; ++i) caller.Step();
      // The random steps may have left an empty or unreachable file name, so a usable one is set
      // before the last generation.
      lib.SetFileName(dir.File("final"));
      int16_t r = lib.GenerateDatabase();
      // Randomly built schemas need not be ones a plug-in can generate, so -21 is accepted next to
      // 0; any other result fails.
      EXPECT_TRUE(r == 0 || r == -21) << r;
      // Random names of full length can end up in log lines, which must still fit a
      // length-prefixed string.
      for (auto &line : lib.Log()) EXPECT_LE(line.size(), 255u);
    }
  }
}
