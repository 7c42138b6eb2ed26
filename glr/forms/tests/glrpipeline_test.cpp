// The sample grammar through the whole GLR run (automatic column fixes and keys) and the SQL-92
// generator: the grammar after each phase and the script, worked out by hand, and the script run
// in a private PostgreSQL server.
#include <gtest/gtest.h>

#include <QApplication>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/services.h"
#include "expressions/expcache.h"
#include "glr/forms/glrdialogs.h"
#include "glr/glrrun.h"
#include "glr/implschema.h"
#include "glr/pluginbind.h"
#include "grammar/editlock.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrecords.h"
#include "grammar/igrules.h"
#include "grammar/tests/support/igfixture.h"

namespace {

using Lines = std::vector<std::string>;

std::string RoleText(int32_t r)
{
    std::string s = std::to_string(uint32_t(r) >> 16);
    if (r & 0xFFFF)
        s += "." + std::to_string(r & 0xFFFF);
    return s;
}

// The grammar as the GLR leaves it: types with kind, roles with player and "Optional?", UCs with
// their roles and primary mark, SC pairs, population cells.
Lines Summary(TMG &G)
{
    Lines out;
    for (int16_t i = 0; i < G.OFTypes->RecordCount(); ++i) {
        const TIntOFType *t = G.OFTypes->GetOFType(i);
        out.push_back("T " + t->Name + " " + std::to_string(t->Kind));
    }
    for (int16_t i = 0; i < G.Roles->RecordCount(); ++i) {
        const TIntRole *r = G.Roles->GetRole(i);
        out.push_back("R " + RoleText(r->RoleNo) + " " + r->PartOfFT + " / " + r->PlayedByOT + " opt " +
                      std::to_string(r->Optional));
    }
    for (int16_t i = 0; i < G.UCs->RecordCount(); ++i) {
        const TIntUC *u = G.UCs->GetUC(i);
        std::string line = "UC " + std::to_string(u->UCNo) + (u->Primary == 1 ? " primary:" : ":");
        TMSearchObj s;
        while (TIntUCPart *p = G.UCParts->FindNextOfUC(s, u->UCNo))
            line += " " + RoleText(p->Role);
        out.push_back(line);
    }
    for (int16_t i = 0; i < G.SCParts->RecordCount(); ++i) {
        const TIntSCPart *p = G.SCParts->GetSCPart(i);
        out.push_back("SC " + std::to_string(p->SCNo) + ": " + RoleText(p->FromRole) + " -> " + RoleText(p->ToRole));
    }
    for (int16_t i = 0; i < G.Population->RecordCount(); ++i) {
        const TIntPopulationPart *c = G.Population->GetPopulationPart(i);
        out.push_back("P " + RoleText(c->Role) + " " + std::to_string(c->TupleNo) + " " +
                      (c->Label == "\xFF" ? std::string("-") : c->Label));
    }
    return out;
}

// The run, remembering the grammar after the grouping and the lexicalising phase.
class TRecordingRun : public TGLRRun {
public:
    using TGLRRun::TGLRRun;
    void RunPhase(TGLRPhase Phase) override
    {
        TGLRRun::RunPhase(Phase);
        After[Phase] = Summary(*MG);
    }
    std::map<int, Lines> After;
};

struct TFileDialogs : TExportDialogs {
    std::string Directory, File;
    std::string ExportDirectory() override { return Directory; }
    bool SelectDirectory(std::string &) override { return false; }
    bool SaveFile(const TSaveFileRequest &, std::string &FileName) override
    {
        FileName = File;
        return true;
    }
};

std::string ReadFile(const std::string &Name)
{
    std::ifstream f(Name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Lines joined with the generated files' CR LF.
std::string Crlf(const Lines &L)
{
    std::string s;
    for (const std::string &x : L)
        s += x + "\r\n";
    return s;
}

class GLRPipelineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char a0[] = "glrpipeline";
        static char *argv[] = {a0, nullptr};
        if (!QApplication::instance())
            app = new QApplication(argc, argv);
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
    }
    void SetUp() override
    {
        char tmpl[] = "/tmp/orvglrpipeXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        InitGrammarTestEnvironment();
        EditorLocker->ClearReadOnly();
        SetUserDialogs(&dialogs);
        g = BuildSampleGrammar();
    }
    void TearDown() override
    {
        SetExportDialogs(nullptr);
        SetUserDialogs(nullptr);
        cache.reset();
        g.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The role optionality that editing the grammar gives: a role is optional when some expression
    // type of its fact type does not name it.
    void DeriveRoleOptionality()
    {
        g->SuspendChecks();
        for (int16_t i = 0; i < g->OFTypes->RecordCount(); ++i)
            if (auto *t = dynamic_cast<TOFType *>(g->OFTypes->GetOFType(i)))
                t->UpdateRoleOptionality();
        g->ResumeChecks(true);
    }
    // GLR with every operation, then the SQL-92 script.
    std::string RunAndGenerate()
    {
        cache = std::make_unique<TExpCache>();
        g->Activate(); // the sentence cache renders this grammar
        TGLRDialogsEnvironment env;
        env.AutoColumnFixes = true;
        env.AutoKeys = true;
        env.GrammarFileName = dir + "/sample.ig";
        run = std::make_unique<TRecordingRun>(g.get(), cache.get(), env);
        run->Run();
        EXPECT_TRUE(dialogs.Shown.empty()) << dialogs.Shown.front().Text;

        TFileDialogs files;
        files.Directory = dir;
        files.File = dir + "/sample.sql";
        SetExportDialogs(&files);
        TLibraryInfoRec info;
        EXPECT_TRUE(IdentifyModule(std::string(ORV_MODULES_DIR) + "/TRAVOSK1.so", info));
        RunRelationalExport(g.get(), info);
        SetExportDialogs(nullptr);
        return ReadFile(files.File);
    }

    static QApplication *app;
    std::string dir;
    THeadlessDialogs dialogs;
    std::unique_ptr<TMG> g;
    std::unique_ptr<TExpCache> cache;
    std::unique_ptr<TRecordingRun> run;
};

QApplication *GLRPipelineTest::app = nullptr;

const Lines DomainLines = {"CREATE SCHEMA X_NEW_IG_;",
                           "",
                           "CREATE DOMAIN CODE AS VARCHAR(2)",
                           "   CHECK (VALUE IN ('BE', 'NL'));",
                           "CREATE DOMAIN NAME AS VARCHAR(3);",
                           "CREATE DOMAIN NR AS INTEGER;"};

Lines With(Lines A, const Lines &B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// ---- PostgreSQL

const std::string PgBin = "/usr/lib/postgresql/15/bin/";

// Runs Argv (as "nobody" when the test runs as root, which PostgreSQL refuses); exit code and
// output.
int Run(std::vector<std::string> Argv, std::string &Output)
{
    if (::geteuid() == 0)
        Argv.insert(Argv.begin(), {"/usr/sbin/runuser", "-u", "nobody", "--"});
    char tmpl[] = "/tmp/orvglrpipeoutXXXXXX";
    const int fd = ::mkstemp(tmpl);
    if (fd < 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        std::vector<char *> args;
        for (std::string &a : Argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    ::close(fd);
    Output = ReadFile(tmpl);
    ::unlink(tmpl);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A statement run after the script and the rows, and the refusal it must meet.
struct TRefused {
    std::string Sql, Message;
};

// Starts a private server in Dir (a socket only), runs the script and the rows with psql, then
// each refused statement, and stops the server. Empty when the script and the rows ran and every
// refused statement was refused with its message, else what went wrong.
std::string RunInPostgres(const std::string &Dir, const std::string &Rows, const std::vector<TRefused> &Refused)
{
    ::chmod(Dir.c_str(), 0755);
    if (::geteuid() == 0) {
        passwd *pw = ::getpwnam("nobody");
        if (!pw || ::chown(Dir.c_str(), pw->pw_uid, pw->pw_gid) != 0)
            return "cannot hand the folder to nobody";
    }
    std::string out;
    const std::string data = Dir + "/data";
    if (Run({PgBin + "initdb", "-D", data, "-A", "trust", "-U", "postgres", "-E", "UTF8", "--locale=C", "--no-sync"},
            out) != 0)
        return "initdb: " + out;
    if (Run({PgBin + "pg_ctl", "-D", data, "-l", Dir + "/server.log", "-w", "-t", "60", "-o",
             "-p 5432 -k " + Dir + " -c listen_addresses= -c fsync=off", "start"},
            out) != 0)
        return "pg_ctl start: " + out;
    auto psql = [&](const std::string &File) {
        ::chmod(File.c_str(), 0644);
        return Run({PgBin + "psql", "-X", "-q", "-h", Dir, "-p", "5432", "-U", "postgres", "-d", "postgres", "-v",
                    "ON_ERROR_STOP=1", "-f", File},
                   out);
    };
    std::string result;
    std::ofstream(Dir + "/rows.sql") << Rows;
    for (const std::string &file : {Dir + "/sample.sql", Dir + "/rows.sql"})
        if (result.empty() && psql(file) != 0)
            result = file + ": " + out;
    for (const TRefused &r : Refused) {
        if (!result.empty())
            break;
        std::ofstream(Dir + "/refused.sql") << r.Sql << "\n";
        if (psql(Dir + "/refused.sql") == 0 || out.find(r.Message) == std::string::npos)
            result = r.Sql + " was not refused with \"" + r.Message + "\": " + out;
    }
    Run({PgBin + "pg_ctl", "-D", data, "-m", "fast", "-w", "stop"}, out);
    return result;
}

void ExpectRunsInPostgres(const std::string &Dir, const std::string &Rows, const std::vector<TRefused> &Refused)
{
    for (const char *tool : {"initdb", "pg_ctl", "psql"})
        ASSERT_EQ(::access((PgBin + tool).c_str(), X_OK), 0) << PgBin << tool << " is missing: install postgresql-15";
    EXPECT_EQ(RunInPostgres(Dir, Rows, Refused), "");
}

// ---- the tests

// The sample grammar as built: no role has its optionality set. A null "Optional?" keeps a role
// out of the grouping proposal while optional roles are excluded (the grammar's default), so
// nothing is grouped; lexicalising gives every role that Person or Country played the player's
// identifying label type, mandatory as both roles were, and the UC on it the primary mark of
// the identifying UC. Person and Country then play nothing and go; the subset constraint through
// Person's role composes into the one between the fact types that is there already.
TEST_F(GLRPipelineTest, SampleGrammarAsBuiltGivesTwoTablesWithKeysAndOneForeignKey)
{
    const std::string script = RunAndGenerate();

    const Lines afterGrouping = Summary(*BuildSampleGrammar());
    EXPECT_EQ(run->After[gpGrouping].size(), afterGrouping.size()); // nothing grouped
    EXPECT_EQ(run->After[gpLexicalizing],
              (Lines{"T Code 3", "T Name 3", "T Nr 3", "T Person has Name 1", "T Person lives in Country 1",
                     "R 3 Person has Name / Nr opt 0", "R 3.1 Person has Name / Name opt 255",
                     "R 4 Person lives in Country / Nr opt 0", "R 4.1 Person lives in Country / Code opt 0",
                     "UC 5 primary: 3", "UC 6 primary: 4", "SC 1: 4 -> 3", "P 3 1 7", "P 3 2 8", "P 3.1 1 Ann",
                     "P 3.1 2 Bob", "P 4 1 7", "P 4.1 1 NL"}));
    EXPECT_EQ(Summary(*g), run->After[gpLexicalizing]); // reducing and the key editor change nothing

    EXPECT_EQ(script, Crlf(With(DomainLines, {"",
                                              "CREATE TABLE PERSON_HAS_NAME (",
                                              "   PERSON NR NOT NULL,",
                                              "   NAME NAME NOT NULL,",
                                              "",
                                              "   PRIMARY KEY (PERSON)",
                                              ");",
                                              "",
                                              "CREATE TABLE PERSON_LIVES_IN_COUNTRY (",
                                              "   PERSON NR NOT NULL,",
                                              "   COUNTRY CODE NOT NULL,",
                                              "",
                                              "   PRIMARY KEY (PERSON)",
                                              ");",
                                              "",
                                              "ALTER TABLE PERSON_LIVES_IN_COUNTRY",
                                              "   ADD FOREIGN KEY (PERSON)",
                                              "   REFERENCES PERSON_HAS_NAME (PERSON);",
                                              ""})));
    ExpectRunsInPostgres(dir,
                         "INSERT INTO PERSON_HAS_NAME VALUES (7, 'Ann'), (8, 'Bob');\n"
                         "INSERT INTO PERSON_LIVES_IN_COUNTRY VALUES (7, 'NL');\n",
                         {{"INSERT INTO PERSON_HAS_NAME VALUES (7, 'Cid');", "violates unique constraint"},
                          {"INSERT INTO PERSON_HAS_NAME (NAME) VALUES ('Dan');", "violates not-null constraint"},
                          {"INSERT INTO PERSON_LIVES_IN_COUNTRY VALUES (9, 'BE');", "violates foreign key constraint"},
                          {"INSERT INTO PERSON_LIVES_IN_COUNTRY VALUES (8, 'DE');", "violates check constraint"}});
}

// With the optionality that editing gives (every role named by its fact type's one expression
// type: all mandatory), both fact types are grouped into Person: "Person has Name" first (its
// role is total), then "Person lives in Country", whose other role becomes optional. Country is
// lexicalised to Code and goes; one table remains, keyed by Person's identifying UC.
TEST_F(GLRPipelineTest, SampleGrammarWithDerivedOptionalityGroupsIntoOneTable)
{
    DeriveRoleOptionality();
    const std::string script = RunAndGenerate();

    EXPECT_EQ(run->After[gpGrouping],
              (Lines{"T Code 3", "T Country 2", "T Name 3", "T Nr 3", "T Person 1", "R 1 Person / Nr opt 0",
                     "R 2 Country / Code opt 0", "R 3.1 Person / Name opt 0", "R 4.1 Person / Country opt 1",
                     "UC 1 primary: 1", "UC 2 primary: 2", "P 1 1 7", "P 1 2 8", "P 2 1 NL", "P 2 2 BE",
                     "P 3.1 1 Ann", "P 3.1 2 Bob", "P 4.1 1 -"}));
    EXPECT_EQ(run->After[gpLexicalizing],
              (Lines{"T Code 3", "T Name 3", "T Nr 3", "T Person 1", "R 1 Person / Nr opt 0",
                     "R 3.1 Person / Name opt 0", "R 4.1 Person / Code opt 1", "UC 1 primary: 1", "P 1 1 7",
                     "P 1 2 8", "P 3.1 1 Ann", "P 3.1 2 Bob", "P 4.1 1 NL"}));

    EXPECT_EQ(script, Crlf(With(DomainLines, {"",
                                              "CREATE TABLE PERSON (",
                                              "   NR NR NOT NULL,",
                                              "   NAME NAME NOT NULL,",
                                              "   COUNTRY CODE,",
                                              "",
                                              "   PRIMARY KEY (NR)",
                                              ");",
                                              ""})));
    ExpectRunsInPostgres(dir, "INSERT INTO PERSON VALUES (7, 'Ann', 'NL'), (8, 'Bob', NULL);\n",
                         {{"INSERT INTO PERSON VALUES (7, 'Cid', NULL);", "violates unique constraint"},
                          {"INSERT INTO PERSON VALUES (9, NULL, 'BE');", "violates not-null constraint"}});
}

} // namespace
