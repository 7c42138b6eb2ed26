// Writing and reading a memory database file of 20 generic tables with 16,000 records each,
// beside a plain read of the same file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/mdbgeneric.h"
#include "engine/mdbstream.h"
#include "engine/radio.h"
#include "platform/stream.h"

namespace {

constexpr int TableCount = 20;
constexpr int RecordsPerTable = 16000;

std::unique_ptr<TMDataBase> BuildDatabase()
{
    // The classes have to be registered before a database is stored or loaded; a null ClassTypes
    // tells that this has not been done yet.
    if (!ClassTypes) {
        InitClassTypes();
        RegisterMemDBClasses();
    }
    auto db = std::make_unique<TMDataBase>();
    db->Name = "Bench";
    // Turned off before the 20 x 16,000 = 320,000 insertions, none of which is ever undone.
    db->UndoEnabled = false;
    db->SuspendChecks();
    for (int t = 0; t < TableCount; ++t) {
        auto table = std::make_unique<TMTable>(int16_t(t), "Table " + std::to_string(t), db.get(),
                                               &TMGenericRecord::ClassInfo);
        table->AddColumn(std::make_unique<TMColumn>(0, ctLongInt, "Id", "Id", false, false, true, true, false, 10, 10, 0, false));
        table->AddColumn(std::make_unique<TMColumn>(1, ctString, "Name", "Name", true, false, true, true, false, 20, 20, 0, true));
        table->AddColumn(std::make_unique<TMColumn>(2, ctReal, "Amount", "Amount", true, false, true, true, false, 12, 12, 2, false));
        table->AddColumn(std::make_unique<TMColumn>(3, ctBoolean, "Flag", "Flag", true, false, true, true, false, 5, 1, 0, false));
        table->AddColumn(std::make_unique<TMColumn>(4, ctLongInt, "Group", "Group", true, false, true, true, false, 10, 10, 0, false));
        // The unique key is field 0, which gets the loop counter and so does not repeat within a
        // table.
        auto key = std::make_unique<TMGenericIndex>(0, "Index: 0", true, true);
        key->AddField(0);
        table->AddIndex(std::move(key));
        auto byName = std::make_unique<TMGenericIndex>(1, "Index: 1", false, true);
        byName->AddField(1);
        table->AddIndex(std::move(byName));
        for (int i = 0; i < RecordsPerTable; ++i) {
            auto r = TMGenericRecord::Create(table.get());
            r->SetLong(0, i);
            // 7919 shares no factor with 16,000, so the remainders are all different but arrive
            // scattered: 0, 7919, 15838, 7757 and so on. The name index is thus not filled in
            // sorted order.
            r->SetString(1, "Name " + std::to_string((i * 7919) % RecordsPerTable));
            r->SetReal(2, DoubleToExtended(i * 1.25));
            r->SetBoolean(3, uint8_t(i & 1));
            r->SetLong(4, i % 37);
            // InsertOwned is handed the pointer variable itself, so the record first moves into
            // one of the base type.
            std::unique_ptr<TMRecord> owned = std::move(r);
            table->InsertOwned(owned);
        }
        db->AddTable(std::move(table));
    }
    return db;
}

// The database and the file that the benchmarks share. Building them once keeps the costly fill
// out of every measurement.
struct Fixture {
    std::unique_ptr<TMDataBase> Db;
    std::string Dir;
    std::string File;
    int64_t Bytes = 0;
    Fixture()
    {
        Db = BuildDatabase();
        // mkdtemp writes the chosen name over the X characters, so the template has to be a
        // writable array and not a literal.
        char tmpl[] = "/tmp/orv-mdbbench-XXXXXX";
        Dir = mkdtemp(tmpl);
        File = Dir + "/bench.mdf";
        TMemoryStream s;
        Db->Store(s, false);
        s.SaveToFile(File);
        // The size of the stored form is the byte count that each benchmark uses for its
        // throughput, so their rates compare directly.
        Bytes = int64_t(s.Data().size());
    }
    ~Fixture() { std::filesystem::remove_all(Dir); }
};

Fixture &Shared()
{
    // Built on the first call and freed at program exit, when the destructor removes the
    // directory. The benchmarks call this before their loops, so the building is not timed.
    static Fixture f;
    return f;
}

void BM_WriteFile(benchmark::State &State)
{
    Fixture &f = Shared();
    for (auto _ : State) {
        // A fresh stream for every pass, so each one pays for growing the buffer again.
        TMemoryStream s;
        f.Db->Store(s, false);
        s.SaveToFile(f.File);
    }
    State.SetBytesProcessed(State.iterations() * f.Bytes);
}

// Reads the file into memory and builds a database from it. BM_PlainReadFile measures the first
// half alone and BM_LoadFromMemory the second.
void BM_ReadFile(benchmark::State &State)
{
    Fixture &f = Shared();
    for (auto _ : State) {
        TMemoryStream s;
        s.LoadFromFile(f.File);
        std::unique_ptr<TMDataBase> db = LoadMemoryDatabase(s);
        benchmark::DoNotOptimize(db.get());
        State.PauseTiming(); // freeing the database is not part of reading it
        db.reset();
        State.ResumeTiming();
    }
    State.SetBytesProcessed(State.iterations() * f.Bytes);
}

void BM_PlainReadFile(benchmark::State &State)
{
    Fixture &f = Shared();
    for (auto _ : State) {
        TMemoryStream s;
        s.LoadFromFile(f.File);
        benchmark::DoNotOptimize(s.Data().data());
    }
    State.SetBytesProcessed(State.iterations() * f.Bytes);
}

// The same Store as in BM_WriteFile without the file, so the difference between the two is the
// cost of writing to disk.
void BM_StoreInMemory(benchmark::State &State)
{
    Fixture &f = Shared();
    for (auto _ : State) {
        TMemoryStream s;
        f.Db->Store(s, false);
        benchmark::DoNotOptimize(s.Data().data());
    }
    State.SetBytesProcessed(State.iterations() * f.Bytes);
}

void BM_LoadFromMemory(benchmark::State &State)
{
    Fixture &f = Shared();
    // Loaded once, outside the timing, and kept for the whole loop, since the streams made there
    // are given its buffer.
    TMemoryStream src;
    src.LoadFromFile(f.File);
    for (auto _ : State) {
        // A new stream per pass starts again at the first byte.
        TReadOnlyMemoryStream s(src.Data().data(), src.Data().size());
        std::unique_ptr<TMDataBase> db = LoadMemoryDatabase(s);
        benchmark::DoNotOptimize(db.get());
        State.PauseTiming(); // freeing the database is not part of reading it
        db.reset();
        State.ResumeTiming();
    }
    State.SetBytesProcessed(State.iterations() * f.Bytes);
}

} // namespace

BENCHMARK(BM_WriteFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
