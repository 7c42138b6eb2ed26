// The SQL-92 script runs unchanged in PostgreSQL 15 (a private server on a socket in a temporary
// folder, started for the test and stopped afterwards), and the database then refuses rows that
// break the schema's constraints.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/fixtures.h"
#include "support/plugin_host.h"

using namespace plugintest;

namespace {

// The trailing slash matters, because program names are appended to this path directly.
const std::string kBin = "/usr/lib/postgresql/15/bin/";
const char *const kPort = "5432";  // only a socket in the private folder: no clash with other servers

// Gives the first candidate that can be executed, or an empty string when there is none. Start
// checks for the empty case before it builds a command from the result.
std::string RunUser() {
  for (const char *p : {"/usr/sbin/runuser", "/sbin/runuser"})
    if (::access(p, X_OK) == 0) return p;
  return std::string();
}

// A server owned by the test; stopped by the destructor. PostgreSQL refuses to run as root, so
// under root the server commands run as the unprivileged user "nobody".
class PrivateServer {
public:
  explicit PrivateServer(const TempDir &dir) : dir_(dir), data_(dir.File("data")) {}

  // Without root the command comes back unchanged. Under root, initdb -D x becomes runuser -u
  // nobody -- initdb -D x, where the -- keeps runuser from reading the server program's options as
  // its own.
  std::vector<std::string> AsServerUser(std::vector<std::string> argv) const {
    if (::geteuid() != 0) return argv;
    std::vector<std::string> wrapped = {RunUser(), "-u", "nobody", "--"};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
  }

  // Empty on success, else the reason.
  std::string Start() {
    // The folder must change owner before initdb runs, because initdb then runs as nobody and has
    // to create the data directory inside it.
    if (::geteuid() == 0) {
      if (RunUser().empty()) return "runuser is missing";
      passwd *pw = ::getpwnam("nobody");
      if (!pw) return "no user nobody";
      if (::chown(dir_.Path().c_str(), pw->pw_uid, pw->pw_gid) != 0) return "cannot hand the folder to nobody";
    }
    // The fixed role name postgres lets psql log in whatever the system user is, and trust needs
    // no password. The C locale keeps server messages in English, which the constraint test
    // searches for.
    RunResult init = RunProgram(AsServerUser({kBin + "initdb", "-D", data_, "-A", "trust", "-U", "postgres", "-E",
                                              "UTF8", "--locale=C", "--no-sync"}));
    if (init.ExitCode != 0) return "initdb failed: " + init.Output;
    // With -w, pg_ctl returns once the server accepts connections, so psql can follow at once. The
    // -l log file also keeps the server from holding the output pipe open, on whose end RunProgram
    // waits.
    RunResult start = RunProgram(AsServerUser(
        {kBin + "pg_ctl", "-D", data_, "-l", dir_.File("server.log"), "-w", "-t", "60", "-o",
         std::string("-p ") + kPort + " -k " + dir_.Path() + " -c listen_addresses= -c fsync=off", "start"}));
    if (start.ExitCode != 0) return "pg_ctl start failed: " + start.Output;
    started_ = true;
    return std::string();
  }

  ~PrivateServer() {
    // The wait lets the server finish shutting down before its folder is deleted.
    if (started_) RunProgram(AsServerUser({kBin + "pg_ctl", "-D", data_, "-m", "fast", "-w", "stop"}));
  }

  // psql on a file, stopping at the first error.
  RunResult Psql(const std::string &file) const {
    // The script holds ü as the single byte 0xFC, so the client encoding must be WIN1252 for the
    // server to convert it to UTF-8. Without ON_ERROR_STOP, psql would carry on after a failed
    // statement and still exit with 0.
    return RunProgram({kBin + "psql", "-X", "-q", "-h", dir_.Path(), "-p", kPort, "-U", "postgres", "-d", "postgres",
                       "-v", "ON_ERROR_STOP=1", "-f", file},
                      {"PGCLIENTENCODING=WIN1252"});
  }

private:
  // Held by reference, so the folder must outlive the server.
  const TempDir &dir_;
  std::string data_;
  bool started_ = false;
};

}  // namespace

TEST(PluginPostgres, ScriptRunsAndConstraintsHold) {
  for (const char *tool : {"initdb", "pg_ctl", "psql"})
    ASSERT_EQ(::access((kBin + tool).c_str(), X_OK), 0) << kBin << tool << " is missing: install postgresql-15";
  // Declared before the server, hence destroyed after it.
  TempDir dir;
  ::chmod(dir.Path().c_str(), 0755);
  PrivateServer server(dir);
  const std::string error = server.Start();
  ASSERT_EQ(error, "");

  const std::string scriptFile = dir.File("shop.sql");
  {
    PluginLibrary lib(ModulePath("TRAVOSK1"));
    lib.SetFileName(scriptFile);
    SendShopSchema(lib);
    ASSERT_EQ(lib.GenerateDatabase(), 0);
  }
  // CREATE SCHEMA does not change the search path, so the tables land in the public schema, where
  // later psql sessions find them without a prefix.
  RunResult created = server.Psql(scriptFile);
  ASSERT_EQ(created.ExitCode, 0) << created.Output;

  // Each call overwrites the same file and opens a new session; rows that were accepted stay for
  // the next call.
  auto runSql = [&](const std::string &sql) {
    const std::string file = dir.File("stmt.sql");
    WriteFileBytes(file, sql);
    ::chmod(file.c_str(), 0644);
    return server.Psql(file);
  };
  // These rows must go in first: the duplicate-key cases below collide with them.
  RunResult good = runSql(ShopRowsSql());
  ASSERT_EQ(good.ExitCode, 0) << good.Output;

  // Each statement breaks a single constraint, so the message shows which one fired. GH-78 is an
  // unused licence, for example, so the secondary key case fails just on owner 1 with the colour
  // that AB-12 already has.
  struct Bad {
    const char *what;
    std::string sql;
    const char *message;
  } bad[] = {
      {"value not in the list", "INSERT INTO CAR (LICENCE, COLOUR, OWNER) VALUES ('GH-78', 'blue', 1);",
       "violates check constraint"},
      {"number not in the list", "INSERT INTO CAR (LICENCE, COLOUR, OWNER, GEARS) VALUES ('GH-78', 'red', 1, 7);",
       "violates check constraint"},
      {"value beyond the first line of a long list",
       "INSERT INTO PERSON (PERSON_NR, NAME, TOWN) VALUES (3, 'X', 'Town number 99');", "violates check constraint"},
      {"missing mandatory value", "INSERT INTO PERSON (PERSON_NR) VALUES (4);", "violates not-null constraint"},
      {"duplicate primary key", "INSERT INTO PERSON (PERSON_NR, NAME) VALUES (1, 'Again');",
       "duplicate key value violates unique constraint"},
      {"duplicate compound primary key", "INSERT INTO CAR_SERVICE (LICENCE, SERVICE_NR) VALUES ('AB-12', 1);",
       "duplicate key value violates unique constraint"},
      {"duplicate secondary key", "INSERT INTO CAR (LICENCE, COLOUR, OWNER) VALUES ('GH-78', 'say \"hi\"', 1);",
       "duplicate key value violates unique constraint"},
      {"unknown foreign key", "INSERT INTO CAR (LICENCE, COLOUR, OWNER) VALUES ('GH-78', 'red', 99);",
       "violates foreign key constraint"},
      {"unknown compound foreign key",
       "INSERT INTO INVOICE (INVOICE_NR, LICENCE, SERVICE_NR) VALUES (2, 'AB-12', 9);",
       "violates foreign key constraint"},
  };
  for (auto &b : bad) {
    SCOPED_TRACE(b.what);
    RunResult r = runSql(b.sql + "\n");
    EXPECT_NE(r.ExitCode, 0) << r.Output;
    EXPECT_NE(r.Output.find(b.message), std::string::npos) << r.Output;
  }
  // The three cars of ShopRowsSql are still the only ones, so no refused insert left a row behind.
  RunResult count = runSql("SELECT 'cars=' || COUNT(*) FROM CAR;\n");
  EXPECT_NE(count.Output.find("cars=3"), std::string::npos) << count.Output;
}
