/*
 * Exercises the database object as a whole: change notices, update brackets, nested undo levels,
 * suspended checks, relation search and streaming. The fixture listens on the three global
 * stations and writes each message into a text log, so a test can compare the exact order of
 * notices with one string. Most expectations depend on db.Activate, since changes made before it
 * are not announced. Records inserted at level 0 are not logged for undo, and several tests use
 * this to set up a base state or to disturb the history on purpose.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/mdbdatabase.h"
#include "engine/radio.h"
#include "platform/stream.h"
#include "support/mdbfixture.h"

namespace {

// Log entries read as station letter, message number and sender: "T2:P" is message 2 on the table
// station, sent by the parent table.
class MdbDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitFixtureServices();
        // Returns one listener per station; the captured pointer stays valid because the callers
        // pass string literals.
        auto listen = [this](const char *station) {
            return [this, station](TRadioStation &, int16_t &Msg, void *Sender) {
                log.push_back(std::string(station) + std::to_string(Msg) + ":" + Who(Sender));
            };
        };
        TableChangeStation->AddListener(this, listen("T"));
        DataChangeStation->AddListener(this, listen("D"));
        DatabaseStation->AddListener(this, listen("B"));
        parent = db.ParentTable();
        child = db.ChildTable();
    }
    void TearDown() override
    {
        // The stations are global and the listeners hold this fixture, so they must go before it
        // is destroyed. The log member is also destroyed before db, so a late notice would write
        // into a dead vector.
        TableChangeStation->RemoveListener(this);
        DataChangeStation->RemoveListener(this);
        DatabaseStation->RemoveListener(this);
    }
    std::string Who(void *Sender)
    {
        if (Sender == &db)
            return "db";
        if (Sender == parent)
            return "P";
        if (Sender == child)
            return "C";
        return "?";
    }
    // Empties the log as it reads it, so each expectation covers only what came since the previous
    // call; a bare Log() discards earlier notices.
    std::string Log()
    {
        std::string s;
        for (auto &e : log)
            s += (s.empty() ? "" : " ") + e;
        log.clear();
        return s;
    }

    TFixDatabase db;
    TMTable *parent = nullptr;
    TMTable *child = nullptr;
    std::vector<std::string> log;
};

TEST_F(MdbDatabase, NotificationsStartWithActivate)
{
    FixInsert(parent, 1, "a");
    EXPECT_EQ(Log(), "");
    db.Activate();
    EXPECT_EQ(Log(), "B3:db");
    FixInsert(parent, 2, "b");
    // One insertion outside a bracket gives three notices: the table's own, then the data notice
    // for the table, then the one for the database.
    EXPECT_EQ(Log(), "T2:P D1:P D1:db");
    db.Deactivate();
    EXPECT_EQ(Log(), "B4:db");
}

TEST_F(MdbDatabase, UpdateBracketsDeferDataNotices)
{
    db.Activate();
    Log();
    db.BeginUpdate();
    // Brackets nest: the first EndUpdate below only lowers the count and announces nothing, the
    // second sends the collected notices.
    db.BeginUpdate();
    FixInsert(parent, 1, "a");
    FixInsert(parent, 2, "b");
    FixInsert(child, 1, "x", 0, 1);
    FixInsert(parent, 3, "c");
    // Only the data notices wait for the end of the bracket. The table notices come at once, one
    // per insertion, while the three parent insertions later share a single D1:P.
    EXPECT_EQ(Log(), "T2:P T2:P T2:C T2:P");
    db.EndUpdate();
    EXPECT_EQ(Log(), "");
    db.EndUpdate();
    EXPECT_EQ(Log(), "D1:P D1:C D1:db");
    // A silent end leaves the flags to the next outermost end.
    db.BeginUpdate();
    FixInsert(parent, 4, "d");
    db.EndUpdateSilent();
    EXPECT_EQ(Log(), "T2:P");
    db.BeginUpdate();
    db.EndUpdate();
    EXPECT_EQ(Log(), "D1:P D1:db");
    // An unbalanced end is ignored: later changes notify at once.
    db.EndUpdate();
    EXPECT_EQ(db.UpdateCount, 0);
    FixInsert(parent, 5, "e");
    EXPECT_EQ(Log(), "T2:P D1:P D1:db");
    db.NotifyAllChanged();
    EXPECT_EQ(Log(), "D1:P T2:P D1:C T2:C D1:db");
    // An undo inside a bracket announces the level list only; its tables follow at the end.
    db.BeginUpdate();
    db.BeginAtomicAction("A");
    FixInsert(child, 2, "y", 0, 1);
    db.Undo();
    EXPECT_EQ(Log(), "B7:db T2:C B7:db");
    db.EndUpdate();
    EXPECT_EQ(Log(), "D1:C D1:db");
}

TEST_F(MdbDatabase, AtomicActionsUndoOneLevelAtATime)
{
    db.Activate();
    EXPECT_EQ(db.BeginAtomicAction("One"), 1);
    FixInsert(parent, 1, "a");
    EXPECT_EQ(db.BeginAtomicAction("Two"), 2);
    FixInsert(parent, 2, "b");
    FixInsert(child, 1, "x", 0, 2);
    Log();
    // Takes back both insertions of level 2, in two tables, and leaves record 1 from level 1 in
    // place.
    db.Undo();
    EXPECT_EQ(db.Level, 1);
    EXPECT_EQ(db.LevelNames.Count(), 1);
    EXPECT_EQ(db.LevelNames.Strings(0), "One");
    EXPECT_EQ(parent->RecordCount(), 1);
    EXPECT_EQ(child->RecordCount(), 0);
    // No notices while undoing; then every table and the database, and the level list.
    EXPECT_EQ(Log(), "D1:P T2:P D1:C T2:C D1:db B7:db");
    EXPECT_TRUE(db.Modified);
    db.Undo();
    EXPECT_EQ(parent->RecordCount(), 0);
    EXPECT_FALSE(db.Modified);
    db.Undo(); // level 0: nothing
    EXPECT_EQ(db.Level, 0);
}

TEST_F(MdbDatabase, RollBackToAndItsGuards)
{
    db.Activate();
    db.BeginAtomicAction("A");
    FixInsert(parent, 1, "a");
    db.BeginAtomicAction("B");
    FixInsert(parent, 2, "b");
    db.BeginAtomicAction("C");
    // Gives level 3 a deletion to undo, so the rollback has to put a record back before it can
    // remove it again.
    parent->Delete(parent->Records(0));
    Log();
    // The level is 3 here, so 4 is above the range and -1 below it; both calls change nothing and
    // announce nothing.
    db.RollBackTo(4);
    db.RollBackTo(-1);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(db.Level, 3);
    // The argument is the lowest level that is undone, not the one that stays: going back to 1
    // from level 3 ends at level 0.
    db.RollBackTo(1);
    EXPECT_EQ(db.Level, 0);
    EXPECT_EQ(db.LevelNames.Count(), 0);
    EXPECT_EQ(parent->RecordCount(), 0);
    EXPECT_FALSE(db.Modified);
    Log();
    db.RollBackTo(0);
    EXPECT_EQ(Log(), "");
}

TEST_F(MdbDatabase, MergeRenameAndClear)
{
    db.Activate();
    int16_t kept = db.BeginAtomicAction("Edit");
    FixInsert(parent, 1, "a");
    db.BeginAtomicAction("Step 1");
    FixInsert(parent, 2, "b");
    db.BeginAtomicAction("Step 2");
    TFixRecord *a = static_cast<TFixRecord *>(parent->Records(0));
    // Changes the key from 1 to 5, so that the later single undo must cover an edit as well as two
    // insertions.
    a->BeginEdit();
    a->Id = 5;
    a->Post();
    db.MergeAtomicActions(9); // above the current level: ignored
    EXPECT_EQ(db.Level, 3);
    // Folds levels 2 and 3 into level 1, which keeps its own name; the one Undo below then reverts
    // all three steps.
    db.MergeAtomicActions(kept);
    EXPECT_EQ(db.Level, 1);
    EXPECT_EQ(db.LevelNames.Strings(0), "Edit");
    db.RenameAtomicAction("New Expression: a");
    EXPECT_EQ(db.LevelNames.Strings(0), "New Expression: a");
    db.Undo();
    EXPECT_EQ(parent->RecordCount(), 0);

    db.BeginAtomicAction("X");
    FixInsert(parent, 1, "a");
    // Drops the log and the open level but keeps record 1 in the table. Undoing "Y" later leads
    // back to that record, not to an empty table.
    db.ClearUndo();
    EXPECT_TRUE(db.UndoCut);
    EXPECT_EQ(parent->UndoLog->Count(), 0);
    EXPECT_EQ(db.Level, 0);
    db.BeginAtomicAction("Y");
    FixInsert(parent, 2, "b");
    db.Undo();
    EXPECT_TRUE(db.Modified); // the history was cut: not back to the stored state
}

TEST_F(MdbDatabase, WhatIsNotLogged)
{
    db.Activate();
    db.UndoEnabled = false;
    // With undo switched off no level is opened, so the result is 0 and the insertion that follows
    // cannot be rolled back.
    EXPECT_EQ(db.BeginAtomicAction("Off"), 0);
    FixInsert(parent, 1, "a"); // level 0
    db.RollBackTo(0);
    EXPECT_EQ(parent->RecordCount(), 1);
    db.UndoEnabled = true;
    // The switch works per table: the action still opens a level, but this table logs nothing, so
    // after Undo both records remain.
    parent->SetNoUndo(true);
    db.BeginAtomicAction("On");
    FixInsert(parent, 2, "b");
    EXPECT_EQ(parent->UndoLog->Count(), 0);
    db.Undo();
    EXPECT_EQ(parent->RecordCount(), 2);
}

TEST_F(MdbDatabase, InsertThenPostUndoesToNothing)
{
    db.Activate();
    // Inserted at level 0 and then declared unmodified, this record is the clean state that the
    // undo must return to.
    FixInsert(parent, 7, "seven");
    db.SetModified(false);
    db.BeginAtomicAction("A");
    TFixRecord *r = FixInsert(parent, 1, "a", 3);
    r->BeginEdit();
    r->Id = 9;
    r->Grp = 4;
    r->Post();
    // The insertion takes one entry and the Post, which changes the key, takes the other two.
    EXPECT_EQ(parent->UndoLog->Count(), 3);
    db.Undo();
    ASSERT_EQ(parent->RecordCount(), 1);
    EXPECT_EQ(static_cast<TFixRecord *>(parent->Records(0))->Id, 7);
    EXPECT_FALSE(db.Modified);
}

TEST_F(MdbDatabase, UndoPastAStoreKeepsTheDatabaseModified)
{
    db.Activate();
    db.BeginAtomicAction("A");
    FixInsert(parent, 1, "a");
    TMemoryStream s;
    // Stored while level 1 is open, so record 1 is part of the stored state; undoing its insertion
    // moves away from that state.
    db.Store(s, false);
    EXPECT_FALSE(db.Modified);
    db.Undo(); // memory now differs from what was stored
    EXPECT_TRUE(db.Modified);

    // Stored with no level open: undoing a later action returns to the stored state.
    db.Store(s, false);
    db.BeginAtomicAction("B");
    FixInsert(parent, 2, "b");
    db.Undo();
    EXPECT_FALSE(db.Modified);
    // A change no undo takes back (outside any action) keeps it modified after an undo.
    FixInsert(parent, 3, "c");
    db.BeginAtomicAction("C");
    FixInsert(parent, 4, "d");
    db.Undo();
    EXPECT_TRUE(db.Modified);
}

TEST_F(MdbDatabase, FailedUndoRestoresLevelAndNotifications)
{
    db.Activate();
    db.BeginAtomicAction("A");
    FixInsert(parent, 1, "a");
    parent->Delete(parent->Records(0));
    // Outside any action a record with the same key comes in: undoing the deletion must fail.
    db.MergeAtomicActions(1);
    // Setting the level to 0 by hand keeps the insertion out of the log while the action stays
    // open.
    int16_t saved = db.Level;
    db.Level = 0;
    FixInsert(parent, 1, "other");
    db.Level = saved;
    Log();
    // Undo starts with the newest entry, the deletion. Putting the old record with Id 1 back
    // collides with "other" in a unique index.
    EXPECT_THROW(db.Undo(), EMemDBIndexViolation);
    EXPECT_TRUE(db.NotificationsOn);
    EXPECT_EQ(db.Level, 1);
    EXPECT_EQ(db.LevelNames.Count(), 1);
    EXPECT_EQ(parent->UndoLog->Count(), 2); // the failing entry stays
    EXPECT_NE(Log().find("B7:db"), std::string::npos);
    // Changes are logged again under the open level.
    FixInsert(parent, 5, "e");
    EXPECT_EQ(parent->UndoLog->Count(), 3);
    EXPECT_EQ(static_cast<TMAtomicAction *>(parent->UndoLog->Top())->Level, 1);
}

TEST_F(MdbDatabase, UndoOfManyInsertions)
{
    db.Activate();
    FixInsert(parent, 500, "base", 1);
    const std::string before = FixSnapshot(db);
    db.BeginAtomicAction("Bulk");
    // Since 61 is prime, the 60 Ids are all different and lie in 1 to 61, but come in scattered
    // order: 1, 38, 14 and so on. None meets 500.
    for (int32_t i = 0; i < 60; ++i)
        FixInsert(parent, (i * 37) % 61 + 1, "n" + std::to_string(i), i % 3);
    TFixRecord *inEdit = static_cast<TFixRecord *>(parent->Records(10));
    // The record in edit is one of those the undo removes, so its edit copy must be dropped too.
    inEdit->BeginEdit();
    db.Undo();
    EXPECT_EQ(FixSnapshot(db), before);
    EXPECT_EQ(parent->EditCopy(), nullptr);

    // A logged record that is no longer there: the entries are undone one by one up to it.
    db.BeginAtomicAction("Bulk 2");
    for (int32_t i = 1; i <= 20; ++i)
        FixInsert(parent, i, "m" + std::to_string(i));
    int16_t saved = db.Level;
    db.Level = 0;
    parent->Delete(parent->Records(0)); // record 1, unlogged
    db.Level = saved;
    // Records 20 down to 2 are taken out before the entry for the missing record 1 fails; that
    // entry alone stays in the log.
    EXPECT_THROW(db.Undo(), EMemDBPosOutOfBounds);
    EXPECT_EQ(parent->RecordCount(), 1); // only "base" is left
    EXPECT_EQ(parent->UndoLog->Count(), 1);
}

TEST_F(MdbDatabase, SuspendedChecks)
{
    db.SuspendChecks();
    FixInsert(child, 1, "x", 0, 42); // no parent 42
    // Resuming with false checks the data first and, on a violation, leaves the checks suspended.
    // With true they resume although the orphan is still there.
    EXPECT_THROW(db.ResumeChecks(false), EMemDBReferenceViolation);
    EXPECT_TRUE(db.ChecksSuspended);
    db.ResumeChecks(true);
    EXPECT_FALSE(db.ChecksSuspended);
}

TEST_F(MdbDatabase, FindRelationWalksTheChildRelations)
{
    for (int16_t n = 1; n <= 5; ++n) {
        auto rel = std::make_unique<TMTableRelation>(n, &db, false, "R" + std::to_string(n), n == 2 || n == 5 ? 0 : 1, 0);
        db.AddRelation(std::move(rel));
    }
    // relation 0 (the fixture's) and 1, 3, 4 have the child table 1; 2 and 5 have 0
    TMSearchObj search;
    // The search object remembers its place between calls. After the last match it gives nullptr
    // once, and the next call starts again from the beginning.
    EXPECT_EQ(db.FindRelation(search, 0)->Name, "R2");
    EXPECT_EQ(db.FindRelation(search, 0)->Name, "R5");
    EXPECT_EQ(db.FindRelation(search, 0), nullptr);
    EXPECT_EQ(db.FindRelation(search, 0)->Name, "R2");
    EXPECT_EQ(db.RelationNames.Count(), 6);
    // Number 1 already belongs to the child table; the refused table must leave the name list as
    // it was.
    EXPECT_THROW(db.AddTable(std::make_unique<TMTable>(1, "Dup", &db, &TFixRecord::ClassInfo)), EMemDBIndexViolation);
    EXPECT_EQ(db.TableNames.Strings(1), "Child");
}

TEST_F(MdbDatabase, StreamRoundTrip)
{
    TMDataBase empty;
    empty.Name = "X";
    TMemoryStream e;
    empty.Store(e, false);
    // Compared byte for byte, so any change to what Store writes for an empty database shows up
    // here.
    EXPECT_EQ(e.Data(), (std::vector<uint8_t>{1, 'X', 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}));

    FixInsert(parent, 2, "b", 1);
    FixInsert(parent, 1, "a", 1);
    FixInsert(child, 1, "x", 0, 2);
    // A transient table is stored with its structure but without its records, hence the 0 records
    // and 2 indexes after loading.
    child->SetTransient(true);
    TMemoryStream s;
    db.Store(s, false);
    s.SetPosition(0);
    std::unique_ptr<TMBase> loaded(TMDataBase::Load(s, nullptr, false));
    auto *back = static_cast<TMDataBase *>(loaded.get());
    EXPECT_EQ(back->Name, "Fixture");
    ASSERT_EQ(back->TableCount(), 2);
    EXPECT_EQ(back->Tables(0)->RecordCount(), 2);
    EXPECT_EQ(back->Tables(1)->RecordCount(), 0); // transient
    EXPECT_EQ(back->Tables(1)->IndexCount(), 2);
    EXPECT_EQ(back->RelationCount(), 1);
    EXPECT_EQ(back->Relations(0)->ParentFields(0), 0);
    // Brings the original to the state of the loaded copy, whose child table is empty, so that the
    // snapshots can be equal.
    child->SetTransient(false);
    child->Clear();
    EXPECT_EQ(FixSnapshot(*back), FixSnapshot(db));
    TMemoryStream first;
    db.Store(first, false);
    // Cut anywhere, the stream is refused.
    for (size_t cut = 0; cut < first.Data().size(); cut += 7) {
        TReadOnlyMemoryStream part(first.Data().data(), cut);
        EXPECT_ANY_THROW(std::unique_ptr<TMBase>(TMDataBase::Load(part, nullptr, false))) << cut;
    }
}

} // namespace
