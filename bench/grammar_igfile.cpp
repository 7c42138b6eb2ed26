// A grammar of 2,000 fact types with 3 roles each (two played by label types, one by an object
// type), a UC over the first two roles and a TC on the third of every fact type, and 5 tuples of
// population for as many fact types as the population table holds (a table keeps at most 16,382
// records, so 1,000 fact types get their 15,000 cells). Built, saved to a grammar file, loaded
// and validated record by record; the file size is reported as a counter.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/classreg.h"
#include "engine/fileheader.h"
#include "engine/mdbbase.h"
#include "engine/mdbgeneric.h"
#include "engine/radio.h"
#include "grammar/editlock.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "platform/stream.h"

namespace {

constexpr int FactTypes = 2000;
// 1,000 x 5 tuples x 3 roles make 15,000 cells; the 5 of the object type bring the table to
// 15,005, below its limit. A larger number has to be checked against that sum.
constexpr int PopulatedFactTypes = 1000;
constexpr int Tuples = 5;
constexpr int LabelTypes = 10;

void Init()
{
    // Runs the set-up once per process, however many grammars are built.
    if (!ClassTypes) {
        InitClassTypes();
        RegisterMemDBClasses();
        RegisterMemDBGenericClasses();
        InitIGClasses();
        InitRadioStations();
        InitEditorLocker();
    }
}

// Makes a record of the table's own class, lets Fill set its fields and hands it to the table. T
// must be that class, as the cast is unchecked. The returned pointer is borrowed, for the table
// owns the record.
template <class T> T *Put(TMTable &Table, const std::function<void(T &)> &Fill)
{
    std::unique_ptr<TMRecord> r = Table.NewRecord();
    auto *typed = static_cast<T *>(r.get());
    Fill(*typed);
    Table.InsertOwned(r);
    return typed;
}

// Packs the major number into the upper 16 bits and the minor into the lower: RoleNo(3, 2) is 3 x
// 65,536 + 2 = 196,610. Both must fit in 16 bits, or roles would share a number.
int32_t RoleNo(int Major, int Minor) { return int32_t((uint32_t(Major) << 16) | uint32_t(Minor)); }

std::unique_ptr<TMG> BuildGrammar()
{
    Init();
    std::unique_ptr<TMG> g = TMG::Create();
    // Stays in force until ResumeChecks below, as a fact type is incomplete until its roles and
    // constraints have followed.
    g->SuspendChecks();
    // The kinds used below are 3 for a label type, 2 for the object type and 1 for a fact type.
    // Only a label type gets a data type.
    auto ofType = [&](const std::string &Name, uint8_t Kind) {
        Put<TIntOFType>(*g->Tables(igOFTypes), [&](TIntOFType &r) {
            r.Name = Name;
            r.Kind = Kind;
            if (Kind == 3)
                r.DataType = "char";
            else
                r.Derivable = r.Subtype = 0;
        });
    };
    auto role = [&](int32_t No, const std::string &FT, const std::string &Player) {
        Put<TIntRole>(*g->Tables(igRoles), [&](TIntRole &r) {
            r.RoleNo = No;
            r.PartOfFT = FT;
            r.PlayedByOT = Player;
        });
    };
    // A cell holds either a label or a reference to a tuple. Ref 0 stands for no reference, which
    // works because tuple numbers start at 1.
    auto cell = [&](int32_t Role, int Tuple, const std::string &Label, int Ref) {
        Put<TIntPopulationPart>(*g->Tables(igPopulation), [&](TIntPopulationPart &r) {
            r.Role = Role;
            r.TupleNo = uint16_t(Tuple);
            if (Ref)
                r.RefTupleNo = uint16_t(Ref);
            else
                r.Label = Label;
        });
    };
    for (int l = 0; l < LabelTypes; ++l)
        ofType("Label " + std::to_string(l), 3);
    ofType("Thing", 2);
    // The fact types use the major numbers 1 to 2,000, so 2,001 keeps the object type's role apart
    // from theirs.
    const int thingMajor = FactTypes + 1;
    role(RoleNo(thingMajor, 0), "Thing", "Label 0");
    // These five tuples must exist for the third role of the populated fact types, whose cells
    // refer to them by number.
    for (int t = 1; t <= Tuples; ++t)
        cell(RoleNo(thingMajor, 0), t, std::to_string(t), 0);
    for (int f = 1; f <= FactTypes; ++f) {
        const std::string name = "Fact type " + std::to_string(f);
        ofType(name, 1);
        // The first two roles get neighbouring label types, so they always differ: fact type 9 has
        // "Label 9" and "Label 0".
        role(RoleNo(f, 0), name, "Label " + std::to_string(f % LabelTypes));
        role(RoleNo(f, 1), name, "Label " + std::to_string((f + 1) % LabelTypes));
        role(RoleNo(f, 2), name, "Thing");
        Put<TIntUC>(*g->Tables(igUCs), [&](TIntUC &r) {
            r.UCNo = uint16_t(f);
            r.Primary = 1;
        });
        for (int m = 0; m < 2; ++m)
            Put<TIntUCPart>(*g->Tables(igUCParts), [&](TIntUCPart &r) {
                r.UCNo = uint16_t(f);
                r.Role = RoleNo(f, m);
            });
        Put<TIntMRCPart>(*g->Tables(igMRCParts), [&](TIntMRCPart &r) {
            r.TCNo = uint16_t(f);
            r.Role = RoleNo(f, 2);
        });
        // The lookup guards against a second record with the same number in case one is already
        // there after the part was inserted.
        if (!g->MRCs->FindByNumber(uint16_t(f)))
            Put<TIntMRC>(*g->Tables(igMRCs), [&](TIntMRC &r) { r.TCNo = uint16_t(f); });
        if (f <= PopulatedFactTypes)
            for (int t = 1; t <= Tuples; ++t) {
                // Tuples stay below 10, so the labels do not repeat: fact type 12, tuple 3 gives
                // "a123". The first role alone therefore already makes each pair under the UC
                // unique.
                cell(RoleNo(f, 0), t, "a" + std::to_string(f * 10 + t), 0);
                cell(RoleNo(f, 1), t, "b" + std::to_string(t), 0);
                // Tuple t refers to tuple t of "Thing", so each one occurs once per fact type, as
                // the TC on this role asks.
                cell(RoleNo(f, 2), t, "", t);
            }
    }
    g->ResumeChecks(true);
    g->SetModified(false);
    return g;
}

std::string FileName()
{
    // The process id keeps simultaneous runs apart. Within one process the name is the same each
    // time, so each benchmark removes the file when it is done with it.
    return (std::filesystem::temp_directory_path() / ("bench_grammar_" + std::to_string(::getpid()) + ".ig")).string();
}

void BM_BuildGrammar(benchmark::State &State)
{
    for (auto _ : State) {
        std::unique_ptr<TMG> g = BuildGrammar();
        benchmark::DoNotOptimize(g.get());
    }
}

// Overwrites one file in every pass; its size is read after the loop, while the file still exists.
void BM_SaveGrammarFile(benchmark::State &State)
{
    std::unique_ptr<TMG> g = BuildGrammar();
    const std::string name = FileName();
    for (auto _ : State)
        g->SaveToFile(name);
    State.counters["file_bytes"] = double(std::filesystem::file_size(name));
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(std::filesystem::file_size(name)));
    std::remove(name.c_str());
}

void BM_LoadGrammarFile(benchmark::State &State)
{
    const std::string name = FileName();
    // The grammar built here is a temporary that is freed after saving, so the loop works from the
    // file alone.
    BuildGrammar()->SaveToFile(name);
    for (auto _ : State) {
        std::unique_ptr<TMG> g = TMG::LoadFromFile(name);
        benchmark::DoNotOptimize(g.get());
    }
    State.counters["file_bytes"] = double(std::filesystem::file_size(name));
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(std::filesystem::file_size(name)));
    std::remove(name.c_str());
}

void BM_ValidateEveryRecord(benchmark::State &State)
{
    const std::string name = FileName();
    BuildGrammar()->SaveToFile(name);
    std::unique_ptr<TMG> g = TMG::LoadFromFile(name);
    // The grammar is in memory by now and the validation does not need the file.
    std::remove(name.c_str());
    // Counts the records of all tables once, before the timing, so that the time can be set
    // against the number of records.
    int64_t records = 0;
    for (int16_t k = 0; k < g->TableCount(); ++k)
        records += g->Tables(k)->RecordCount();
    for (auto _ : State)
        g->ValidateAll();
    State.counters["records"] = double(records);
}

} // namespace

BENCHMARK(BM_BuildGrammar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveGrammarFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGrammarFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateEveryRecord)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
