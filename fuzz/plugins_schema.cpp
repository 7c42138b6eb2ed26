// Schema calls decoded from the input, then the preparation (log, schema check, identifier
// conversion) and the SQL script body written to a scratch file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "plugins/core/dllcore.h"
#include "plugins/core/sqlscript.h"

using namespace plugins;

namespace {

class FuzzTarget : public TDLLCore {
public:
  // The base defaults are set first, so that the values below replace them and not the other way
  // round.
  void SetDefaults() override {
    TDLLCore::SetDefaults();
    AllUpcased = true;
    // Reader::Str yields up to 23 characters, so decoded names can fall on both sides of this
    // limit.
    MaxIdentifierLength = 10;
    MaxKeyColumns = 3;
    QuoteString = "\"";
    DataTypes.Add(std::make_unique<TDatatype>("VARCHAR", 1, 255, 0, 0));
    DataTypes.Add(std::make_unique<TDatatype>("INTEGER", 0, 0, 0, 0));
    DataTypes.Add(std::make_unique<TDatatype>("NUMERIC", 1, 15, 1, 15));
    DataTypes.Add(std::make_unique<TDatatype>("BLOB", 0, 0, 0, 0));
  }
  int16_t GenerateDatabase() override { return 0; }
};

// A cursor over the input, which it does not own. p and n move together in Byte, and the other
// readers go through it, so none can run past the end.
struct Reader {
  const uint8_t *p;
  size_t n;
  // Yields 0 once the input is used up, so a call cut off in the middle still gets all its
  // arguments.
  uint8_t Byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  int16_t Int() { return static_cast<int16_t>(Byte() | (Byte() << 8)); }
  // Gives -1 to 6, so that small valid indexes and an invalid one both come up often: byte 0 gives
  // -1, 8 gives also -1, 15 gives 6.
  int16_t SmallId() { return static_cast<int16_t>(static_cast<int>(Byte() % 8) - 1); }
  std::string Str() {
    // The length byte is reduced to 0 to 23, and the string ends early with the input: 30 asks for
    // 6 characters, but gets 2 if only 2 are left.
    size_t len = Byte() % 24;
    std::string s;
    while (len-- && n) s += static_cast<char>(Byte());
    return s;
  }
};

std::string ScratchFile() {
  // The directory is made once per process and reused by later inputs.
  static std::string path = [] {
    char tmpl[] = "/tmp/orvfuzzXXXXXX";
    const char *d = mkdtemp(tmpl);
    return std::string(d ? d : "/tmp") + "/out.sql";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  auto core = TDLLCore::Create<FuzzTarget>();
  Reader r{data, size};
  // Each round takes at least the selector byte, so the loop ends.
  while (r.n) {
    switch (r.Byte() % 14) {
      case 0: core->CreateDomain(r.Str(), r.Str(), r.Int(), r.Int()); break;
      case 1: core->AddValueConstraintValue(r.Str(), r.Str()); break;
      case 2: core->CreateTable(r.Str()); break;
      case 3: core->AddColumn(r.SmallId(), r.Str(), r.Str(), r.Byte() & 1, r.Int()); break;
      case 4: core->AddColumnPopulation(r.SmallId(), r.SmallId(), r.Str()); break;
      case 5: core->AddKey(r.SmallId(), r.Byte() & 1); break;
      case 6: core->AddKeyColumn(r.SmallId(), r.SmallId(), r.Str()); break;
      case 7: core->CreateForeignKey(r.Str(), r.Str(), r.Byte() & 1); break;
      case 8: core->AddForeignKeyColumnFromTable(r.SmallId(), r.Str()); break;
      case 9: core->AddForeignKeyColumnFromRefTable(r.SmallId(), r.Str()); break;
      case 10: core->CreateExclusion(r.Str(), r.Str()); break;
      case 11: core->AddColumnFromTable(r.SmallId(), r.Str()); break;
      case 12: core->AddColumnFromExcludeTable(r.SmallId(), r.Str()); break;
      default: core->SetDatabaseName(r.Str()); break;
    }
  }
  // The calls above may have built an inconsistent schema; an EPluginError from here on is an
  // accepted answer.
  try {
    core->PrepareGeneration();
    TTxtFile f(ScratchFile());  // not closed: the scratch copy is dropped
    TSqlScriptStyle style;
    WriteSqlSchema(*core, f, style);
  } catch (const EPluginError &) {
  }
  return 0;
}
