// The InterBase script runs in Firebird 3 (embedded, SQL dialect 1) with only the database path
// of its CREATE DATABASE line changed, and the database then refuses rows that break the
// schema's constraints.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "support/fixtures.h"
#include "support/plugin_host.h"

using namespace plugintest;

namespace {

// Generates the shop schema with PELNIK1, builds a real database from the script through isql, and
// then tries rows against it. The fixture keeps the database, lock directory and SQL files in one
// temporary directory, and RunSql starts a separate isql process for each step, so only committed
// data carries over. The order matters: the create script must run first, and the good rows must
// be in before the bad ones, because the duplicate-key cases collide with them.
const char *const kIsql = "/usr/bin/isql-fb";

class PluginFirebird : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so a missing tool gives this one
    // message.
    ASSERT_EQ(::access(kIsql, X_OK), 0) << kIsql << " is missing: install firebird3.0-utils and firebird3.0-server-core";
    lockDir_ = dir_.File("lock");
    ASSERT_EQ(::mkdir(lockDir_.c_str(), 0700), 0);
    database_ = dir_.File("shop.fdb");
  }

  std::vector<std::string> Env() const {
    return {"FIREBIRD_LOCK=" + lockDir_, "ISC_USER=SYSDBA", "ISC_PASSWORD=", "FIREBIRD_TMP=" + dir_.Path()};
  }

  // Runs an SQL file against the database; a failed statement stops the run with a non-zero code.
  RunResult RunSql(const std::string &sql, bool createsDatabase = false) const {
    const std::string file = dir_.File(createsDatabase ? "create.sql" : "stmt.sql");
    WriteFileBytes(file, sql);
    std::vector<std::string> argv = {kIsql, "-q", "-b", "-sqldialect", "1"};
    // The create script connects through its own CREATE DATABASE statement, so the database path
    // is passed only for later runs.
    if (!createsDatabase) argv.push_back(database_);
    argv.push_back("-i");
    argv.push_back(file);
    return RunProgram(argv, Env());
  }

  TempDir dir_;
  std::string lockDir_, database_;
};

}  // namespace

TEST_F(PluginFirebird, ScriptRunsAndConstraintsHold) {
  const std::string scriptFile = dir_.File("shop.sql");
  {
    PluginLibrary lib(ModulePath("PELNIK1"));
    lib.SetFileName(scriptFile);
    ShopOptions o;
    o.SubsetChecks = true;
    SendShopSchema(lib, o);
    ASSERT_EQ(lib.GenerateDatabase(), 0);
  }
  std::string script = ReadFileBytes(scriptFile);
  const std::string original = "CREATE DATABASE \"C:\\DATABASE.GDB\" PAGE_SIZE 2048;";
  std::size_t at = script.find(original);
  // Must be fatal: replace() with npos as its position would throw.
  ASSERT_NE(at, std::string::npos);
  script.replace(at, original.size(), "CREATE DATABASE \"" + database_ + "\" PAGE_SIZE 2048;");

  RunResult created = RunSql(script, true);
  ASSERT_EQ(created.ExitCode, 0) << created.Output;
  ASSERT_EQ(created.Output.find("Statement failed"), std::string::npos) << created.Output;

  RunResult good = RunSql(ShopRowsSql() + "UPDATE CAR SET OLD_PLATE = 'AB-12' WHERE LICENCE = 'CD-34';\nCOMMIT;\n");
  ASSERT_EQ(good.ExitCode, 0) << good.Output;

  // Each statement breaks one rule, and message tells which kind of constraint refused it. The new
  // plate GH-78 keeps the primary key out of the way, so the duplicate secondary key case can
  // collide only on the other key, although both kinds share one message.
  struct Bad {
    const char *what;
    std::string sql;
    const char *message;
  } bad[] = {
      {"value not in the list", "INSERT INTO CAR (LICENCE, COLOUR, OWNER) VALUES ('GH-78', 'blue', 1);",
       "validation error"},
      {"number not in the list", "INSERT INTO CAR (LICENCE, COLOUR, OWNER, GEARS) VALUES ('GH-78', 'red', 1, 7);",
       "validation error"},
      {"value beyond the first line of a long list",
       "INSERT INTO PERSON (PERSON_NR, NAME, TOWN) VALUES (3, 'X', 'Town number 99');", "validation error"},
      {"missing mandatory value", "INSERT INTO PERSON (PERSON_NR) VALUES (4);", "validation error"},
      {"duplicate primary key", "INSERT INTO PERSON (PERSON_NR, NAME) VALUES (1, 'Again');",
       "violation of PRIMARY or UNIQUE KEY"},
      {"duplicate compound primary key", "INSERT INTO CAR_SERVICE (LICENCE, SERVICE_NR) VALUES ('AB-12', 1);",
       "violation of PRIMARY or UNIQUE KEY"},
      {"duplicate secondary key", "INSERT INTO CAR (LICENCE, COLOUR, OWNER) VALUES ('GH-78', 'say \"hi\"', 1);",
       "violation of PRIMARY or UNIQUE KEY"},
      {"unknown foreign key", "INSERT INTO CAR (LICENCE, COLOUR, OWNER) VALUES ('GH-78', 'red', 99);",
       "violation of FOREIGN KEY"},
      {"compound subset", "INSERT INTO INVOICE (INVOICE_NR, LICENCE, SERVICE_NR) VALUES (2, 'AB-12', 9);",
       "CHECK constraint"},
      {"single-column subset", "INSERT INTO INVOICE (INVOICE_NR, LICENCE, SERVICE_NR) VALUES (3, 'ZZ-99', 1);",
       "CHECK constraint"},
  };
  for (auto &b : bad) {
    SCOPED_TRACE(b.what);
    // The run stops at the failed INSERT, so COMMIT is not reached and the next case starts from
    // the same rows.
    RunResult r = RunSql(b.sql + "\nCOMMIT;\n");
    EXPECT_NE(r.ExitCode, 0) << r.Output;
    EXPECT_NE(r.Output.find("Statement failed"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find(b.message), std::string::npos) << r.Output;
  }

  // Joining label and count into one string gives output such as "cars=3", free of column padding.
  // Three cars and two people are the good rows alone, so none of the refused inserts left
  // anything behind.
  RunResult count = RunSql("SELECT 'cars=' || COUNT(*) FROM CAR;\nSELECT 'people=' || COUNT(*) FROM PERSON;\n");
  ASSERT_EQ(count.ExitCode, 0) << count.Output;
  EXPECT_NE(count.Output.find("cars=3"), std::string::npos) << count.Output;
  EXPECT_NE(count.Output.find("people=2"), std::string::npos) << count.Output;
}
