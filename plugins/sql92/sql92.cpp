// TRAVOSK1: the implementation schema as an SQL-92 DDL script.
#include "plugins/core/dllcore.h"
#include "plugins/core/sqlscript.h"

namespace plugins {

namespace {

// Supplies only the settings, the type list and the script frame; the statements come from the
// shared writers. The anonymous namespace keeps this class apart from the class of the same name
// in another generator.
class TTargetDLL : public TDLLCore {
public:
  void SetDefaults() override {
    // Runs first, so that the assignments below override the general defaults.
    TDLLCore::SetDefaults();
    ModuleName = "SQL'92";
    Description = "SQL'92 DDL code generator";
    FileWithExt = "SQL";
    DomainPrefix.clear();
    AllUnderscored = true;
    AllUpcased = true;
    // There are no lower-case letters here, which fits AllUpcased above.
    AllowedChars = CharsOf("%_") | CharRange('0', '9') | CharRange('A', 'Z');
    MaxIdentifierLength = 30;
    ConvertUnknownTypes = false;
    TextLines[0] = "Generates an SQL-92 DDL script of the implementation schema.";
    // The numbers are the bounds of length and scale. A pair of zeros means that the type takes
    // none: INTEGER has neither, NUMERIC has both.
    DataTypes.Add(std::make_unique<TDatatype>("VARCHAR", 1, 32765, 0, 0));
    DataTypes.Add(std::make_unique<TDatatype>("INTEGER", 0, 0, 0, 0));
    DataTypes.Add(std::make_unique<TDatatype>("NUMERIC", 1, 15, 1, 15));
    DataTypes.Add(std::make_unique<TDatatype>("SMALLINT", 0, 0, 0, 0));
    DataTypes.Add(std::make_unique<TDatatype>("FLOAT", 1, 15, 0, 0));
    DataTypes.Add(std::make_unique<TDatatype>("REAL", 0, 0, 0, 0));
    DataTypes.Add(std::make_unique<TDatatype>("DOUBLE PRECISION", 0, 0, 0, 0));
    DataTypes.Add(std::make_unique<TDatatype>("DATE", 0, 0, 0, 0));
    DataTypes.Add(std::make_unique<TDatatype>("INTERVAL", 0, 0, 0, 0));
    DataTypes.Add(std::make_unique<TDatatype>("CHAR", 1, 32765, 0, 0));
  }

  int16_t GenerateDatabase() override {
    return GenerateText([this](TTxtFile &f) {
      // Terminated, so that the statements after it run on their own.
      f.WriteLn("CREATE SCHEMA " + ConvertedDatabaseName + ";");
      f.WriteEmptyLine();
      TSqlScriptStyle style;
      style.LiteralQuote = '\'';  // a double-quoted text is an identifier in SQL-92
      WriteSqlSchema(*this, f, style);
      f.WriteEmptyLine();
    });
  }
};

}  // namespace

// Other generators define this same function, so each needs a module of its own.
std::unique_ptr<TDLLCore> CreateTargetInstance() { return TDLLCore::Create<TTargetDLL>(); }

}  // namespace plugins
