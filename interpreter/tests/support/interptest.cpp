/*
 * Gives the interpreter tests one shared application object, throw-away folders, whole-file reads
 * and writes, and small databases built in memory. The application is created before the first
 * test and destroyed after the last, through an environment that registers itself during static
 * initialisation. ShopDatabase builds on AddTestTable and AddTestRelation, which number what they
 * add by the database's current counts, so the order of the calls decides the numbers that
 * relations refer to.
 */
#include "support/interptest.h"

#include <QApplication>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "platform/stream.h"

namespace {

// Qt needs argc and argv to stay valid as long as the application object lives, so they are
// members here and not locals of SetUp.
struct QtEnv : ::testing::Environment {
    int argc = 1;
    char name[16] = "interpreter";
    char *argv[2] = {name, nullptr};
    TInterpreterApplication *app = nullptr;
    void SetUp() override
    {
        app = new TInterpreterApplication(argc, argv);
        QApplication::setStyle(QStringLiteral("Fusion"));
        InitInterpreterModules();
    }
    void TearDown() override
    {
        // Pending deferred deletions must run while the application still exists.
        ProcessEvents();
        delete app;
        DoneInterpreterModules();
    }
};
// googletest takes ownership of the environment, so nothing here deletes it.
const auto *env = ::testing::AddGlobalTestEnvironment(new QtEnv);

} // namespace

void ProcessEvents()
{
    // processEvents leaves DeferredDelete events alone, so they are sent explicitly. Handlers may
    // post further events, hence several rounds; three is a fixed bound, and longer chains stay
    // queued.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

TempFolder::TempFolder()
{
    // mkdtemp replaces the six X's in place, so it needs a writable string, and path_ can be set
    // only afterwards.
    std::string tmpl = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : std::string("/tmp")) +
                       "/velmorinXXXXXX";
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp");
    path_ = tmpl;
}

TempFolder::~TempFolder()
{
    // Entries of a read-only folder cannot be removed, so write permission comes back first.
    std::string cmd = "chmod -R u+w '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'";
    (void)std::system(cmd.c_str());
}

std::string ReadBytes(const std::string &Path)
{
    std::ifstream f(Path, std::ios::binary);
    if (!f)
        throw std::runtime_error("cannot read " + Path);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteBytes(const std::string &Path, const std::string &Bytes)
{
    std::ofstream f(Path, std::ios::binary | std::ios::trunc);
    f.write(Bytes.data(), std::streamsize(Bytes.size()));
    // A failed open also ends here: the stream is then already in its failed state and the write
    // does nothing.
    if (!f)
        throw std::runtime_error("cannot write " + Path);
}

TMTable *AddTestTable(TMDataBase &Db, const std::string &Name, const std::vector<TestColumnDef> &Columns,
                      const std::vector<std::vector<std::string>> &Rows, bool Validate)
{
    auto table = std::make_unique<TMTable>(Db.TableCount(), Name, &Db, &TMGenericRecord::ClassInfo);
    for (size_t i = 0; i < Columns.size(); ++i) {
        const TestColumnDef &c = Columns[i];
        table->AddColumn(std::make_unique<TMColumn>(int16_t(i), c.Type, c.Name, c.Name, c.AllowEmpty, false, true,
                                                    true, false, 10, c.Type == ctString ? 10 : 0, 0,
                                                    c.Type == ctString));
    }
    auto index = std::make_unique<TMGenericIndex>(0, "Index: 0", true, true);
    index->AddField(0);
    table->AddIndex(std::move(index));
    // The database owns the table after the move; the returned pointer is only borrowed from it.
    TMTable *raw = table.get();
    Db.AddTable(std::move(table));
    if (!Validate)
        Db.SuspendChecks();
    for (const auto &row : Rows) {
        std::unique_ptr<TMRecord> r = TMGenericRecord::Create(raw);
        // The loop follows the row, not the columns: a short row leaves its last fields as Create
        // made them.
        for (size_t i = 0; i < row.size(); ++i)
            r->SetFieldText(int16_t(i), row[i]);
        raw->InsertOwned(r);
    }
    if (!Validate)
        Db.ResumeChecks(true);
    return raw;
}

void AddTestRelation(TMDataBase &Db, bool ForeignKey, int16_t Child, int16_t Parent, int16_t ChildCol,
                     int16_t ParentCol)
{
    auto r = std::make_unique<TMTableRelation>(Db.RelationCount(), &Db, ForeignKey,
                                               "Foreign Key: " + std::to_string(Db.RelationCount()), Child, Parent);
    r->AddFieldPair(ChildCol, ParentCol);
    Db.AddRelation(std::move(r));
}

std::string StoreBytes(TMDataBase &Db)
{
    TMemoryStream s;
    Db.Store(s, false);
    return std::string(s.Data().begin(), s.Data().end());
}

std::unique_ptr<TMDataBase> ShopDatabase(const std::string &Name)
{
    auto db = std::make_unique<TMDataBase>();
    db->Name = Name;
    AddTestTable(*db, "Customer", {{ctString, "Id", false}, {ctString, "Name"}, {ctBoolean, "Member"}},
                 {{"c1", "Ann", "Yes"}, {"c2", "Bob", ""}});
    AddTestTable(*db, "Order", {{ctLongInt, "No", false}, {ctString, "Customer"}}, {{"7", "c1"}});
    // Customer was added first and is table 0, Order is table 1: child 1 column 1 (Customer)
    // refers to parent 0 column 0 (Id).
    AddTestRelation(*db, true, 1, 0, 1, 0);
    return db;
}

bool TTestMainForm::ExecuteOpenDialog(std::string &Path)
{
    ++OpenDialogs;
    // An empty queue cancels as an empty answer does, but only the latter is consumed.
    if (OpenAnswers.empty() || OpenAnswers.front().empty()) {
        if (!OpenAnswers.empty())
            OpenAnswers.pop_front();
        return false;
    }
    Path = OpenAnswers.front();
    OpenAnswers.pop_front();
    return true;
}

int TTestMainForm::ShowPopulationWarning()
{
    ++Warnings;
    if (WarningAnswers.empty())
        return mrOk;
    int a = WarningAnswers.front();
    WarningAnswers.pop_front();
    return a;
}

std::vector<std::string> ScriptedDialogs::Texts() const
{
    std::vector<std::string> t;
    for (const TMessageRequest &r : Dialogs.Shown)
        t.push_back(r.Text);
    return t;
}
