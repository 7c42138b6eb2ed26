// TRAVOSK1 as the program uses it: settings and the generated SQL-92 script.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/fixtures.h"
#include "support/generation.h"
#include "support/plugin_host.h"

using namespace plugintest;

namespace {

// The output name is fixed here, so the tests below supply just the calls that send a schema.
Generated Generate(const SchemaSender &send) { return RunGenerator("TRAVOSK1", "shop.sql", send); }

}  // namespace

TEST(PluginSql92, Settings) {
  PluginLibrary lib(ModulePath("TRAVOSK1"));
  std::string name, description;
  int16_t major, minor, kind, lines;
  lib.DllInfo(name, description, major, minor, kind, lines);
  EXPECT_EQ(name, "SQL'92");
  EXPECT_EQ(description, "SQL'92 DDL code generator");
  // The extension comes without a dot.
  EXPECT_EQ(lib.FileWithExt(), "SQL");
  EXPECT_TRUE(lib.AllUnderscored());
  EXPECT_TRUE(lib.AllUpcased());
  const char *types[] = {"VARCHAR", "INTEGER", "NUMERIC", "SMALLINT", "FLOAT",
                         "REAL", "DOUBLE PRECISION", "DATE", "INTERVAL", "CHAR"};
  // A wrong count ends the test here, before the loop asks for indexes that may not exist.
  ASSERT_EQ(lib.GetNrDataTypes(), 10);
  for (int16_t i = 0; i < 10; ++i) EXPECT_EQ(lib.GetDataType(i).Name, types[i]);
}

TEST(PluginSql92, ShopScript) {
  Generated g = Generate([](const PluginLibrary &lib) { SendShopSchema(lib); });
  ASSERT_EQ(g.Result, 0);
  // Shows the type mapping: NUMERIC without length becomes INTEGER, with 8 and 2 it stays
  // NUMERIC(8,2), and CHAR becomes VARCHAR. Text values are quoted with inner single quotes
  // doubled, numbers stay bare, and the second licence domain gets the suffix _2.
  std::vector<std::string> expected = {
      "CREATE SCHEMA CAR_SHOP;",
      "",
      "CREATE DOMAIN PERSON_NR AS INTEGER;",
      "CREATE DOMAIN PERSON_NAME AS VARCHAR(30);",
      "CREATE DOMAIN COLOUR AS VARCHAR(12)",
      "   CHECK (VALUE IN ('red', 'it''s', 'say \"hi\"', 'gr\xFCn'));",
      "CREATE DOMAIN GEARS AS INTEGER",
      "   CHECK (VALUE IN (4, 5, 6));",
      "CREATE DOMAIN PRICE AS NUMERIC(8,2);",
      "CREATE DOMAIN LICENCE AS VARCHAR(8);",
      "CREATE DOMAIN LICENCE_2 AS VARCHAR(10);",
      "CREATE DOMAIN BUILT AS DATE;",
      "CREATE DOMAIN TOWN AS VARCHAR(20)",
  };
  // Continues the CREATE DOMAIN TOWN line above, which therefore has no semicolon.
  Append(expected, TownCheckLines("'"));
  Append(expected, ShopSqlTables());
  // Foreign keys follow after the last table, so a reference never names a table that does not
  // exist yet. The closing empty string means that the script ends with two CR LF pairs, since
  // SplitCrLf adds no entry for a single final one.
  Append(expected, {"",
                     "ALTER TABLE CAR",
                     "   ADD FOREIGN KEY (OWNER)",
                     "   REFERENCES PERSON (PERSON_NR);",
                     "",
                     "ALTER TABLE CAR_SERVICE",
                     "   ADD FOREIGN KEY (LICENCE)",
                     "   REFERENCES CAR (LICENCE);",
                     "",
                     "ALTER TABLE INVOICE",
                     "   ADD FOREIGN KEY (LICENCE, SERVICE_NR)",
                     "   REFERENCES CAR_SERVICE (LICENCE, SERVICE_NR);",
                     ""});
  EXPECT_EQ(g.Text, expected);
  for (auto &l : g.Text) EXPECT_LE(l.size(), 255u);
  EXPECT_TRUE(Contains(g.Log, "- Unknown datatypes will not be converted."));
}

TEST(PluginSql92, UnknownTypesAndSchemaName) {
  Generated g = Generate([](const PluginLibrary &lib) {
    lib.SetDatabaseName("order entry");
    // MONEY is not in the plug-in's type list; it passes through, but its length 10 is dropped,
    // while FLOAT keeps its 8.
    lib.CreateDomain("Cash", "MONEY", 10, 0);
    lib.CreateDomain("Weight", "FLOAT", 8, 0);
    lib.CreateDomain("Kind", "BLOB", 0, 0);
    // The value leaves no CHECK in the script and shows up as a log line instead.
    lib.AddValueConstraintValue("Kind", "a");
    // In a type text, semicolons, dashes and stray brackets turn into underscores, whereas a plain
    // length and scale as in DECIMAL(10,2) survives.
    lib.CreateDomain("Evil", "INTEGER; DROP TABLE X; --", 0, 0);
    lib.CreateDomain("Dec", "DECIMAL(10,2)", 0, 0);
    lib.CreateDomain("Odd", "INTEGER CHECK (VALUE IN (1,2))", 0, 0);
    lib.CreateDomain("Word", "CHAR", 5, 0);
    // The explicit length 24 takes in the NUL in the middle and the literal's own terminator. Both
    // are gone from the expected text, and each quote is doubled, so a'NUL' comes out as a'''' and
    // the rest stays inside the literal.
    lib.AddValueConstraintValue("Word", std::string("a'\0'); DROP TABLE X; --", 24));
  });
  ASSERT_EQ(g.Result, 0);
  EXPECT_EQ(g.Text, (std::vector<std::string>{"CREATE SCHEMA ORDER_ENTRY;", "", "CREATE DOMAIN CASH AS MONEY;",
                                               "CREATE DOMAIN WEIGHT AS FLOAT(8);", "CREATE DOMAIN KIND AS BLOB;",
                                               "CREATE DOMAIN EVIL AS INTEGER_ DROP TABLE X_ __;",
                                               "CREATE DOMAIN DEC AS DECIMAL(10,2);",
                                               "CREATE DOMAIN ODD AS INTEGER CHECK _VALUE IN _1_2__;",
                                               "CREATE DOMAIN WORD AS VARCHAR(5)",
                                               "   CHECK (VALUE IN ('a''''); DROP TABLE X; --'));", ""}));
  EXPECT_FALSE(Contains(g.Log, "Unknown datatypes:"));
  EXPECT_TRUE(Contains(g.Log, "Cannot apply a value constraint for a BLOB datafield."));
}

// With no database name sent, the script still needs a schema name. The test pins down just its
// first letter X and the semicolon, not the rest.
TEST(PluginSql92, EmptySchemaGetsAGeneratedName) {
  Generated g = Generate([](const PluginLibrary &) {});
  ASSERT_EQ(g.Result, 0);
  ASSERT_EQ(g.Text.size(), 3u);
  // Searching backwards from position 0 can match only at the start, so this is a starts-with
  // test.
  EXPECT_EQ(g.Text[0].rfind("CREATE SCHEMA X", 0), 0u);
  EXPECT_EQ(g.Text[0].back(), ';');
  EXPECT_EQ(g.Text[1], "");
  EXPECT_EQ(g.Text[2], "");
}
