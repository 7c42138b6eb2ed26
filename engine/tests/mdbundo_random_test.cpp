// Random sequences of edits, nested atomic actions, merges, renames, undos and roll-backs on the
// fixture database. After every undo and roll-back every table must be exactly as it was when the
// undone action began: values, the order of every index, counts, and the modified state.
// Replay one failure with ORV_MDB_SEED=<seed> (and ORV_MDB_SEQUENCES=1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/mdbdatabase.h"
#include "platform/stream.h"
#include "support/mdbfixture.h"

namespace {

struct Saved {
    int16_t level; // the level the action got
    std::string snapshot;
    bool modified;
    int stores; // stores made before the action began
};

class Runner {
public:
    // Ids run from 1 to Ids; Bulk more records go in at the start, and insertions come in runs of up
    // to Bulk / 8 records, so that the lists grow past the size where they collect additions aside.
    explicit Runner(uint32_t seed, int Ids = 30, int Bulk = 0) : rng_(seed), ids_(Ids), bulk_(Bulk) {}

    // The most records a table held at a check.
    int Largest() const { return largest_; }

    void Run(int steps)
    {
        db_.Activate();
        for (int i = 0; i < 12 + bulk_; ++i)
            Try([&] { FixInsert(db_.ParentTable(), Pick(1, ids_), Name(), Pick(0, 3)); });
        for (int i = 0; i < 8 + bulk_ / 2; ++i)
            Try([&] { FixInsert(db_.ChildTable(), Pick(1, ids_), Name(), 0, ParentId()); });
        db_.SetModified(false);
        stored_ = FixSnapshot(db_);
        for (int step = 0; step < steps && !::testing::Test::HasFailure(); ++step)
            Step();
        while (db_.Level > 0 && !::testing::Test::HasFailure())
            UndoOne();
    }

private:
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    std::string Name()
    {
        static const char *names[] = {"ann", "Ann", "bob", "cy", "dee", "eve", "fay", "gus", "hal", "ivy"};
        std::string name = names[Pick(0, 9)];
        return bulk_ > 0 ? name + std::to_string(Pick(1, ids_)) : name; // parent names are unique
    }
    // A parent id for a child: with large tables mostly one that exists.
    int ParentId()
    {
        TFixRecord *p = bulk_ > 0 && Pick(0, 7) ? AnyRecord(db_.ParentTable()) : nullptr;
        return p ? p->Id : Pick(1, ids_);
    }
    template <class F> void Try(F f)
    {
        try {
            f();
        } catch (const EMemDB &) {
            // refused changes leave the tables as they were; the snapshots check that too
        }
    }
    TMTable *AnyTable() { return Pick(0, 2) == 0 ? db_.ChildTable() : db_.ParentTable(); }
    TFixRecord *AnyRecord(TMTable *t)
    {
        if (t->RecordCount() == 0)
            return nullptr;
        return static_cast<TFixRecord *>(t->Records(int16_t(Pick(0, t->RecordCount() - 1))));
    }

    void Check(const Saved &s, const char *what)
    {
        ASSERT_EQ(FixSnapshot(db_), s.snapshot) << what << " at level " << s.level;
        ASSERT_EQ(db_.Level, s.level - 1) << what;
        ASSERT_EQ(db_.LevelNames.Count(), db_.Level) << what;
        ASSERT_TRUE(db_.NotificationsOn) << what;
        if (s.stores == stores_ && s.modified)
            ASSERT_TRUE(db_.Modified) << what << ": the state before the action was not the stored one";
        else if (s.stores == stores_ && db_.Level == 0 && !db_.UndoCut)
            ASSERT_FALSE(db_.Modified) << what << ": back at the stored state";
        if (!db_.Modified)
            ASSERT_EQ(FixSnapshot(db_), stored_) << what << ": reported clean but differs from the store";
        for (int16_t t = 0; t < db_.TableCount(); ++t)
            for (int16_t i = 1; i < db_.Tables(t)->IndexCount(); ++i)
                ASSERT_EQ(db_.Tables(t)->Indexes(i)->Count(), db_.Tables(t)->RecordCount());
        CheckOrder(what);
        for (int16_t t = 0; t < db_.TableCount(); ++t)
            largest_ = std::max(largest_, int(db_.Tables(t)->RecordCount()));
    }

    // Every index in its order, and every record found where it stands.
    void CheckOrder(const char *what)
    {
        for (int16_t t = 0; t < db_.TableCount(); ++t) {
            TMTable *table = db_.Tables(t);
            for (int16_t i = 0; i < table->IndexCount(); ++i) {
                TMIndex *index = table->Indexes(i);
                for (int16_t p = 0; p < index->Count(); ++p) {
                    if (p > 0) {
                        const int16_t c = index->Items(int16_t(p - 1))->Compare(index->Items(p), index->KeyNo);
                        ASSERT_TRUE(index->Duplicates ? c <= 0 : c < 0) << what << ": index " << i << " at " << p;
                    }
                    ASSERT_EQ(index->IndexOf(index->Items(p)), p) << what << ": index " << i << " at " << p;
                }
            }
        }
    }

    void UndoOne()
    {
        Saved s = saved_.back();
        saved_.pop_back();
        db_.Undo();
        Check(s, "undo");
    }

    void Step()
    {
        int op = Pick(0, 99);
        if (trace_)
            std::fprintf(stderr, "op %d level %d modified %d cut %d\n", op, db_.Level, db_.Modified, db_.UndoCut);
        if (op < 14) {
            Saved s{0, FixSnapshot(db_), db_.Modified, stores_};
            s.level = db_.BeginAtomicAction("Action " + std::to_string(db_.Level + 1));
            saved_.push_back(s);
        } else if (op < 22) {
            if (db_.Level > 0)
                UndoOne();
        } else if (op < 26) {
            if (db_.Level > 0) {
                int16_t to = int16_t(Pick(1, db_.Level));
                Saved s = saved_[size_t(to - 1)];
                saved_.resize(size_t(to - 1));
                db_.RollBackTo(to);
                Check(s, "roll-back");
            }
        } else if (op < 30) {
            if (db_.Level > 0) {
                int16_t to = int16_t(Pick(1, db_.Level));
                db_.MergeAtomicActions(to);
                saved_.resize(size_t(to));
                ASSERT_EQ(db_.LevelNames.Count(), to);
            }
        } else if (op < 32) {
            db_.RenameAtomicAction("Renamed " + std::to_string(op));
        } else if (op < 34) {
            TMemoryStream s;
            db_.Store(s, false);
            stored_ = FixSnapshot(db_);
            ++stores_;
        } else if (op < 36) {
            db_.RestoreOnFailedPost = !db_.RestoreOnFailedPost;
        } else if (op < 52) {
            const bool parent = Pick(0, 1) != 0;
            for (int n = bulk_ > 0 ? Pick(1, bulk_ / 8) : 1; n > 0; --n) {
                if (parent)
                    Try([&] { FixInsert(db_.ParentTable(), Pick(1, ids_), Name(), Pick(0, 3)); });
                else
                    Try([&] { FixInsert(db_.ChildTable(), Pick(1, ids_), Name(), 0, ParentId()); });
            }
        } else if (op < 76) {
            TMTable *t = AnyTable();
            TFixRecord *r = AnyRecord(t);
            if (!r)
                return;
            r->BeginEdit();
            switch (Pick(0, 3)) {
            case 0:
                r->Id = Pick(1, ids_);
                break;
            case 1:
                r->Name = Name();
                break;
            case 2:
                if (t == db_.ParentTable())
                    r->Grp = Pick(0, 3);
                else
                    r->Parent = ParentId();
                break;
            default:
                r->Name = Pick(0, 3) ? Name() : FixNullString; // sometimes invalid
                r->Grp = Pick(0, 3);
            }
            Try([&] { r->Post(); });
        } else if (op < 94) {
            TMTable *t = AnyTable();
            TFixRecord *r = AnyRecord(t);
            if (!r)
                return;
            if (Pick(0, 1)) {
                TFixRecord key; // a key copy: only the key field is set
                key.Table = t;
                key.Id = r->Id;
                Try([&] { t->Delete(&key); });
            } else {
                Try([&] { t->Delete(r); });
            }
        } else if (op < 96) {
            Try([&] { db_.ChildTable()->Clear(); });
        } else {
            TMTable *t = AnyTable();
            if (t->RecordCount() > 0)
                Try([&] { t->ExtractAt(int16_t(Pick(0, t->RecordCount() - 1))); });
        }
    }

    bool trace_ = std::getenv("ORV_MDB_TRACE") != nullptr;
    std::mt19937 rng_;
    int ids_, bulk_;
    int largest_ = 0;
    TFixDatabase db_;
    std::vector<Saved> saved_;
    std::string stored_;
    int stores_ = 0;
};

TEST(MdbUndoRandom, EveryUndoRestoresTheTablesExactly)
{
    InitFixtureServices();
    uint32_t base = std::random_device{}();
    int sequences = 2500;
    if (const char *s = std::getenv("ORV_MDB_SEED"))
        base = uint32_t(std::strtoul(s, nullptr, 10));
    if (const char *n = std::getenv("ORV_MDB_SEQUENCES"))
        sequences = std::atoi(n);
    for (int i = 0; i < sequences; ++i) {
        uint32_t seed = base + uint32_t(i);
        SCOPED_TRACE("replay with ORV_MDB_SEED=" + std::to_string(seed) + " ORV_MDB_SEQUENCES=1");
        Runner(seed).Run(60);
        if (::testing::Test::HasFailure())
            break;
    }
}

// The same on tables of several hundred records, inserted in runs.
TEST(MdbUndoRandom, LargeTablesToo)
{
    InitFixtureServices();
    uint32_t base = std::random_device{}();
    int sequences = 60;
    int largest = 0;
    if (const char *s = std::getenv("ORV_MDB_SEED"))
        base = uint32_t(std::strtoul(s, nullptr, 10));
    if (const char *n = std::getenv("ORV_MDB_SEQUENCES"))
        sequences = std::atoi(n);
    for (int i = 0; i < sequences; ++i) {
        uint32_t seed = base + uint32_t(i);
        SCOPED_TRACE("replay with ORV_MDB_SEED=" + std::to_string(seed) + " ORV_MDB_SEQUENCES=1");
        Runner runner(seed, 3000, 600);
        runner.Run(60);
        if (::testing::Test::HasFailure())
            break;
        largest = std::max(largest, runner.Largest());
    }
    EXPECT_GT(largest, 300); // past the size where lists collect additions aside
}

} // namespace
