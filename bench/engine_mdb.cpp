// The memory database engine against SQLite in memory, on the same work: 16,000 records into a
// table with one unique and one duplicate index, 100,000 look-ups by key, and undo of the whole
// insertion (in SQLite, a roll-back); also undo of clearing the table. SQLite runs prepared
// statements inside one transaction.
// After the benchmarks the figures and the ratios engine : SQLite are printed.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "engine/mdbdatabase.h"
#include "engine/radio.h"

namespace {

constexpr int kRecords = 16000;
constexpr int kLookups = 100000;
// As a signed number this is -2147483647, far below the ids 1 to 16,000 and groups 0 to 99 that
// Data makes, so a blank record cannot be mistaken for a filled one.
constexpr int32_t kNull = int32_t(0x80000001);

// Id is the unique key (index 0), Grp the duplicate key (index 1).
class TBenchRecord : public TMRecord {
public:
    static const TMRecordClass ClassInfo;
    TClassRef ClassType() const override { return &ClassInfo; }
    void Store(TStream &, bool) override {}
    int16_t Compare(const TMBase *Key, int16_t KeyNo) const override
    {
        // The cast is unchecked: the key must itself be a TBenchRecord, as it is in
        // BM_EngineLookup. Only the field that belongs to KeyNo is read, so a key record needs no
        // more than that field set.
        auto *k = static_cast<const TBenchRecord *>(Key);
        int32_t a = KeyNo == 0 ? Id : Grp, b = KeyNo == 0 ? k->Id : k->Grp;
        return int16_t(a < b ? -1 : (a > b ? 1 : 0));
    }
    bool OrderKey(int16_t KeyNo, uint64_t &Key) const override
    {
        // Takes the same field as Compare for the same KeyNo; the two have to agree on the order,
        // or an index would be sorted one way and searched another.
        Key = OrderOf(KeyNo == 0 ? Id : Grp);
        return true;
    }
    std::string GetFieldText(int16_t Column) const override
    {
        return Column == 0 ? std::to_string(Id) : Column == 1 ? Name : std::to_string(Grp);
    }
    void SetFieldText(int16_t, const std::string &) override {}
    std::unique_ptr<TMRecord> Clone() const override { return std::make_unique<TBenchRecord>(*this); }
    void Assign(const TMRecord &Source) override
    {
        auto &s = static_cast<const TBenchRecord &>(Source);
        Id = s.Id;
        Name = s.Name;
        Grp = s.Grp;
    }
    void Validate(bool) override {}
    void Clear() override
    {
        Id = kNull;
        // A Name cannot hold kNull, so a one-byte text that no generated name equals marks it as
        // blank.
        Name = "\xFF";
        Grp = kNull;
    }

    int32_t Id = kNull;
    std::string Name;
    int32_t Grp = kNull;
};
const TMRecordClass TBenchRecord::ClassInfo("TBenchRecord", &TMRecord::ClassInfo, nullptr,
                                            &CreateRecordOf<TBenchRecord>);

// Keys in random order; with ascending set, the unique keys come in ascending order (new records
// numbered one above the last, as the model tables do) and only the duplicate keys are random.
struct Data {
    std::vector<int32_t> ids, groups, probes;
    std::vector<std::string> names;
    explicit Data(bool ascending)
    {
        // The fixed seed repeats the same data on every run with the same library. The ascending
        // set skips the shuffle and so leaves the generator at another point, which gives the two
        // sets different groups and probes.
        std::mt19937 rng(20261221);
        ids.resize(kRecords);
        std::iota(ids.begin(), ids.end(), 1);
        if (!ascending)
            std::shuffle(ids.begin(), ids.end(), rng);
        for (int i = 0; i < kRecords; ++i) {
            // Groups run from 0 to 99, so about 160 of the 16,000 records share each duplicate
            // key.
            groups.push_back(int32_t(rng() % 100));
            names.push_back("Name " + std::to_string(ids[size_t(i)]));
        }
        // The ids are a permutation of 1 to 16,000 and the probes stay in that range, so each
        // look-up finds a record: a draw of 32,005 leaves 5 and probes id 6.
        for (int i = 0; i < kLookups; ++i)
            probes.push_back(int32_t(1 + rng() % kRecords));
    }
};
// Chooses the data set that TheData hands out. It keeps its value from one benchmark to the next,
// so each benchmark sets it before it fills a table.
bool gAscending = false;
const Data &TheData()
{
    // Both sets are built on the first call and live until the program ends. InsertAll depends on
    // that, since it binds the name texts without a copy.
    static Data random(false), ascending(true);
    return gAscending ? ascending : random;
}

std::unique_ptr<TMDataBase> MakeEngineDb()
{
    // This function runs once per iteration in several benchmarks; the test skips the set-up when
    // the stations already exist.
    if (!TableChangeStation)
        InitRadioStations();
    auto db = std::make_unique<TMDataBase>();
    auto table = std::make_unique<TMTable>(0, "Bench", db.get(), &TBenchRecord::ClassInfo);
    // The column numbers 0, 1 and 2 are the ones GetFieldText tells apart, so a change of order
    // here needs the same change there.
    table->AddColumn(std::make_unique<TMColumn>(0, ctCustom, "Id", "Id", false, false, true, true, false, 6, 0, 0, false));
    table->AddColumn(std::make_unique<TMColumn>(1, ctCustom, "Name", "Name", false, false, true, true, false, 20, 20, 0, false));
    table->AddColumn(std::make_unique<TMColumn>(2, ctCustom, "Grp", "Grp", true, false, true, true, false, 6, 0, 0, false));
    // The index numbers must match the KeyNo cases in Compare and OrderKey: 0 sorts by Id and is
    // unique, 1 sorts by Grp and admits duplicates.
    table->AddIndex(std::make_unique<TMIndex>(0, "ById", true, true));
    table->AddIndex(std::make_unique<TMIndex>(1, "ByGroup", false, true));
    // The table gets its columns and indexes before it is moved; after this line the local pointer
    // is null and the table is reached through db->Tables(0).
    db->AddTable(std::move(table));
    db->Activate();
    return db;
}

// Fills table 0 in the order of the chosen data set. It opens no atomic action itself, so the
// caller decides what an Undo covers: BM_EngineUndo opens one before the fill, BM_EngineUndoClear
// only after it.
void EngineInsertAll(TMDataBase &db)
{
    const Data &d = TheData();
    TMTable *t = db.Tables(0);
    for (int i = 0; i < kRecords; ++i) {
        auto r = std::make_unique<TBenchRecord>();
        r->Table = t;
        r->Id = d.ids[size_t(i)];
        r->Name = d.names[size_t(i)];
        r->Grp = d.groups[size_t(i)];
        t->Insert(r.get());
        // Ownership is given up only once Insert has returned; if Insert threw, the unique_ptr
        // would still free the record.
        r.release();
    }
}

// Owns one in-memory connection with its two prepared statements. Each object has a private, empty
// database, so iterations do not see each other's rows.
struct Sqlite {
    sqlite3 *db = nullptr;
    sqlite3_stmt *insert = nullptr, *select = nullptr;
    Sqlite()
    {
        sqlite3_open(":memory:", &db);
        // An INTEGER PRIMARY KEY is the row id itself, so the table's own tree serves as the
        // unique index and only grp needs a separate one.
        sqlite3_exec(db, "CREATE TABLE bench (id INTEGER PRIMARY KEY, name TEXT, grp INTEGER);"
                         "CREATE INDEX bygroup ON bench (grp);",
                     nullptr, nullptr, nullptr);
        // Preparing a statement resolves its table and columns, so the table has to exist by now.
        sqlite3_prepare_v2(db, "INSERT INTO bench (id, name, grp) VALUES (?, ?, ?)", -1, &insert, nullptr);
        sqlite3_prepare_v2(db, "SELECT name FROM bench WHERE id = ?", -1, &select, nullptr);
    }
    ~Sqlite()
    {
        // Statements go before the connection, because sqlite3_close refuses to close while one of
        // them is still open.
        sqlite3_finalize(insert);
        sqlite3_finalize(select);
        sqlite3_close(db);
    }
    void Exec(const char *sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    void InsertAll()
    {
        const Data &d = TheData();
        for (int i = 0; i < kRecords; ++i) {
            sqlite3_bind_int(insert, 1, d.ids[size_t(i)]);
            // SQLITE_STATIC lets SQLite read the text in place; it must stay unchanged until the
            // step is done, which the static data of TheData ensures.
            sqlite3_bind_text(insert, 2, d.names[size_t(i)].c_str(), int(d.names[size_t(i)].size()), SQLITE_STATIC);
            sqlite3_bind_int(insert, 3, d.groups[size_t(i)]);
            if (sqlite3_step(insert) != SQLITE_DONE)
                std::abort();
            // A statement that has been stepped takes no new bindings until it is reset. The old
            // values stay bound and the next pass overwrites all three.
            sqlite3_reset(insert);
        }
    }
};

// Times the opening of the action and 16,000 insertions; making and freeing the database happen
// while the clock is paused. The argument picks the keys, 0 for random and 1 for ascending.
void BM_EngineInsert(benchmark::State &state)
{
    gAscending = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = MakeEngineDb();
        state.ResumeTiming();
        db->BeginAtomicAction("Insert");
        EngineInsertAll(*db);
        state.PauseTiming();
        // A wrong count stops the program, so a time is never reported for an incomplete fill.
        if (db->Tables(0)->RecordCount() != kRecords)
            std::abort();
        db.reset();
        state.ResumeTiming();
    }
}

void BM_SqliteInsert(benchmark::State &state)
{
    gAscending = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Sqlite>();
        state.ResumeTiming();
        s->Exec("BEGIN");
        s->InsertAll();
        // The commit is inside the timed part, as the insertion is complete only with it.
        s->Exec("COMMIT");
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}

// Fills one table before timing starts and then runs all 100,000 probes in each iteration, so the
// reported time is for the whole batch and not for one look-up.
void BM_EngineLookup(benchmark::State &state)
{
    gAscending = false;
    auto db = MakeEngineDb();
    EngineInsertAll(*db);
    TMTable *t = db->Tables(0);
    // One key record is reused for all probes. Only its Id changes; Grp stays kNull, which does
    // not matter for a search by the unique key.
    TBenchRecord key;
    key.Table = t;
    const Data &d = TheData();
    for (auto _ : state) {
        int64_t found = 0;
        for (int32_t id : d.probes) {
            key.Id = id;
            // Positions are 16-bit, enough for the 16,000 records here, as the type reaches
            // 32,767.
            int16_t pos;
            // Adding up the name lengths forces a read of the record found. BM_SqliteLookup adds
            // the same amounts: "Name 5" counts 6 in both.
            if (t->Find(&key, pos))
                found += static_cast<TBenchRecord *>(t->Records(pos))->Name.size();
        }
        benchmark::DoNotOptimize(found);
    }
}

void BM_SqliteLookup(benchmark::State &state)
{
    gAscending = false;
    Sqlite s;
    // One transaction spans the fill and all the look-ups, so no single SELECT has to open and
    // close its own.
    s.Exec("BEGIN");
    s.InsertAll();
    const Data &d = TheData();
    for (auto _ : state) {
        int64_t found = 0;
        for (int32_t id : d.probes) {
            sqlite3_bind_int(s.select, 1, id);
            // The id is unique, so one step gives the only row; the reset then ends the query and
            // frees the statement for the next binding.
            if (sqlite3_step(s.select) == SQLITE_ROW)
                found += sqlite3_column_bytes(s.select, 0);
            sqlite3_reset(s.select);
        }
        benchmark::DoNotOptimize(found);
    }
    s.Exec("COMMIT");
}

void BM_EngineUndo(benchmark::State &state)
{
    gAscending = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = MakeEngineDb();
        db->BeginAtomicAction("Insert");
        EngineInsertAll(*db);
        state.ResumeTiming();
        db->Undo();
        state.PauseTiming();
        // An empty table shows that the undo took back the whole insertion and not just a part of
        // it.
        if (db->Tables(0)->RecordCount() != 0)
            std::abort();
        db.reset();
        state.ResumeTiming();
    }
}

void BM_SqliteRollback(benchmark::State &state)
{
    gAscending = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Sqlite>();
        s->Exec("BEGIN");
        s->InsertAll();
        state.ResumeTiming();
        s->Exec("ROLLBACK");
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}

// Undo of clearing the filled table (in SQLite, the roll-back of deleting every row).
void BM_EngineUndoClear(benchmark::State &state)
{
    gAscending = false;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = MakeEngineDb();
        // The fill comes before the action is opened, so the Undo below restores the cleared
        // records and does not go on to remove them.
        EngineInsertAll(*db);
        db->BeginAtomicAction("Clear");
        db->Tables(0)->Clear();
        state.ResumeTiming();
        db->Undo();
        state.PauseTiming();
        if (db->Tables(0)->RecordCount() != kRecords)
            std::abort();
        db.reset();
        state.ResumeTiming();
    }
}

void BM_SqliteDeleteRollback(benchmark::State &state)
{
    gAscending = false;
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Sqlite>();
        // Runs before BEGIN, so the rows are already committed and the ROLLBACK takes back only
        // the DELETE.
        s->InsertAll();
        s->Exec("BEGIN");
        s->Exec("DELETE FROM bench");
        state.ResumeTiming();
        s->Exec("ROLLBACK");
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}

// Each Arg registers a run of its own, named with a suffix: "BM_EngineInsert/0" and
// "BM_EngineInsert/1". The pairs in main look the times up under these names.
BENCHMARK(BM_EngineInsert)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1);
BENCHMARK(BM_SqliteInsert)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1);
BENCHMARK(BM_EngineLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteLookup)->Unit(benchmark::kMicrosecond);
// Left to itself, the library picks the iteration count from the timed part alone, while every
// pass here also repeats an untimed fill. A fixed count bounds that, but adds "/iterations:30" to
// the name, which RatioReporter strips.
BENCHMARK(BM_EngineUndo)->Unit(benchmark::kMicrosecond)->Iterations(30)->Arg(0)->Arg(1);
BENCHMARK(BM_SqliteRollback)->Unit(benchmark::kMicrosecond)->Iterations(30)->Arg(0)->Arg(1);
BENCHMARK(BM_EngineUndoClear)->Unit(benchmark::kMicrosecond)->Iterations(10);
BENCHMARK(BM_SqliteDeleteRollback)->Unit(benchmark::kMicrosecond)->Iterations(10);

// Keeps each benchmark's real time (in microseconds) for the ratios: with repetitions
// (--benchmark_repetitions=N), the fastest one, which is the least disturbed by other load.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // Repetitions also deliver aggregate runs such as mean and deviation; the test on run_type
        // keeps them out of the times.
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration)
            {
                std::string name = r.benchmark_name();
                // Cuts each part up to the next slash or the end:
                // "BM_EngineUndo/0/iterations:30/repeats:3" loses "/iterations:30", then
                // "/repeats:3", and is stored as "BM_EngineUndo/0".
                for (const char *part : {"/iterations:", "/repeats:"}) {
                    size_t it = name.find(part);
                    if (it != std::string::npos)
                        name.erase(it, name.find('/', it + 1) == std::string::npos ? std::string::npos
                                                                                   : name.find('/', it + 1) - it);
                }
                // This is the time per iteration in the unit of the run. It is in microseconds
                // because each benchmark above is registered with that unit.
                double t = r.GetAdjustedRealTime();
                auto known = times.find(name);
                if (known == times.end() || t < known->second)
                    times[name] = t;
            }
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto &t = reporter.times;
    struct Pair {
        const char *what, *engine, *sqlite;
    } pairs[] = {
        {"insert 16,000 (random)", "BM_EngineInsert/0", "BM_SqliteInsert/0"},
        {"insert 16,000 (ascending)", "BM_EngineInsert/1", "BM_SqliteInsert/1"},
        {"100,000 look-ups by key", "BM_EngineLookup", "BM_SqliteLookup"},
        {"undo of insert (random)", "BM_EngineUndo/0", "BM_SqliteRollback/0"},
        {"undo of insert (ascending)", "BM_EngineUndo/1", "BM_SqliteRollback/1"},
        {"undo of clearing (random)", "BM_EngineUndoClear", "BM_SqliteDeleteRollback"},
    };
    std::printf("\n%-26s %14s %14s %16s\n", "work", "engine (us)", "SQLite (us)", "engine : SQLite");
    // A pair is printed only when both times are known, so a filtered run leaves lines out. With
    // 2,000 for the engine and 8,000 for SQLite the line ends in "0.25 : 1 (4.0x faster)".
    for (const Pair &p : pairs)
        if (t.count(p.engine) && t.count(p.sqlite))
            std::printf("%-26s %14.1f %14.1f %10.2f : 1 (%.1fx faster)\n", p.what, t[p.engine], t[p.sqlite],
                        t[p.engine] / t[p.sqlite], t[p.sqlite] / t[p.engine]);
    // Sets the undo against the insertion it takes back, per key order; the character after the
    // slash chooses the label.
    for (const char *arg : {"/0", "/1"})
        if (t.count(std::string("BM_EngineUndo") + arg) && t.count(std::string("BM_EngineInsert") + arg))
            std::printf("engine undo : engine insert (%s) = %.2f : 1\n", arg[1] == '0' ? "random" : "ascending",
                        t[std::string("BM_EngineUndo") + arg] / t[std::string("BM_EngineInsert") + arg]);
    benchmark::Shutdown();
    return 0;
}
