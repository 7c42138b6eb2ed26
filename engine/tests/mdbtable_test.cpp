#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/mdbdatabase.h"
#include "engine/radio.h"
#include "support/mdbfixture.h"

namespace {

class MdbTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitFixtureServices();
        TableChangeStation->AddListener(this, [this](TRadioStation &, int16_t &Msg, void *Sender) {
            notices.push_back({Msg, Sender});
        });
        db.Activate();
        parent = db.ParentTable();
        child = db.ChildTable();
    }
    void TearDown() override { TableChangeStation->RemoveListener(this); }

    TFixRecord *P(int16_t pos) { return static_cast<TFixRecord *>(parent->Records(pos)); }
    std::string Ids(TMIndex *index)
    {
        std::string s;
        for (int16_t i = 0; i < index->Count(); ++i)
            s += (i ? "," : "") + std::to_string(static_cast<TFixRecord *>(index->Items(i))->Id);
        return s;
    }

    struct Notice {
        int16_t msg;
        void *sender;
    };
    std::vector<Notice> notices;
    TFixDatabase db;
    TMTable *parent = nullptr;
    TMTable *child = nullptr;
};

TEST_F(MdbTable, InsertKeepsEveryIndexSortedAndReportsOnce)
{
    FixInsert(parent, 3, "c", 1);
    FixInsert(parent, 1, "a", 2);
    FixInsert(parent, 2, "B", 1);
    EXPECT_EQ(Ids(parent->Indexes(0)), "1,2,3");
    EXPECT_EQ(Ids(parent->Indexes(1)), "2,3,1"); // equal groups: the later one first
    EXPECT_EQ(Ids(parent->Indexes(2)), "1,2,3");
    EXPECT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].sender, parent);
    EXPECT_TRUE(db.Modified);
    EXPECT_EQ(parent->IndexNames().Strings(2), "ByName");
}

TEST_F(MdbTable, FailedInsertLeavesTableAndLogUnchanged)
{
    db.BeginAtomicAction("A");
    FixInsert(parent, 1, "a");
    const std::string before = FixSnapshot(db);
    const int16_t logged = parent->UndoLog->Count();
    notices.clear();
    struct Case {
        int32_t id;
        std::string name;
        const char *message;
    } cases[] = {
        {1, "z", "Index violation on index 'Parent.ById'."},
        {2, "A", "Index violation on index 'Parent.ByName'."}, // the name index ignores case
        {3, FixNullString, "Field 'Name' is required."},
    };
    for (const Case &c : cases) {
        auto r = FixRecord(parent, c.id, c.name);
        try {
            parent->Insert(r.get());
            ADD_FAILURE() << c.message;
        } catch (const EMemDB &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    auto orphan = FixRecord(child, 1, "x", 0, 99);
    try {
        child->Insert(orphan.get());
        ADD_FAILURE();
    } catch (const EMemDBReferenceViolation &e) {
        EXPECT_STREQ(e.what(), "Could not locate value of field 'Parent'\r(value = '99') in table 'Parent'.");
    }
    EXPECT_EQ(FixSnapshot(db), before);
    EXPECT_EQ(parent->UndoLog->Count(), logged);
    EXPECT_TRUE(notices.empty());
}

TEST_F(MdbTable, DeleteByKeyCopyRemovesAndLogsTheTablesRecord)
{
    db.BeginAtomicAction("A");
    FixInsert(parent, 1, "a", 5);
    FixInsert(parent, 2, "b", 6);
    db.MergeAtomicActions(0);
    db.BeginAtomicAction("Delete");
    TFixRecord key;
    key.Table = parent;
    key.Id = 2; // the other fields are empty
    EXPECT_EQ(parent->Delete(&key), 1);
    EXPECT_EQ(parent->RecordCount(), 1);
    // The log holds the deleted record's values, not the key's: undo brings back "b" in group 6.
    db.Undo();
    ASSERT_EQ(parent->RecordCount(), 2);
    EXPECT_EQ(P(1)->Name, "b");
    EXPECT_EQ(P(1)->Grp, 6);

    key.Id = 7;
    db.BeginAtomicAction("Missing");
    const int16_t logged = parent->UndoLog->Count();
    EXPECT_THROW(parent->Delete(&key), EMemDBPosOutOfBounds);
    EXPECT_THROW(parent->DeleteAt(2), EMemDBPosOutOfBounds);
    EXPECT_EQ(parent->UndoLog->Count(), logged);
}

// Long runs of insertions are undone in one pass; around them, edits, deletions and new records
// with the keys (and often the memory) of deleted ones. Every undo gives back the tables exactly.
TEST_F(MdbTable, UndoOfManyInsertionsRestoresEveryIndex)
{
    std::mt19937 rng(7);
    auto insert = [&](int32_t id) {
        try {
            return FixInsert(parent, id, "n" + std::to_string(id), int32_t(rng() % 7));
        } catch (const EMemDBIndexViolation &) {
            return static_cast<TFixRecord *>(nullptr);
        }
    };
    for (int32_t i = 0; i < 150; ++i)
        insert(int32_t(rng() % 100000));
    const std::string start = FixSnapshot(db);

    db.BeginAtomicAction("Many");
    for (int i = 0; i < 400; ++i)
        insert(int32_t(rng() % 100000));
    const std::string many = FixSnapshot(db);
    db.BeginAtomicAction("Mixed");
    std::vector<int32_t> ids;
    for (int i = 0; i < 300; ++i)
        if (TFixRecord *r = insert(100000 + int32_t(rng() % 50000)))
            ids.push_back(r->Id);
    for (int i = 0; i < 60; ++i) {
        TFixRecord key;
        key.Table = parent;
        key.Id = ids[size_t(i) * 5];
        parent->Delete(&key); // freed: the next insertions may get its memory
        insert(key.Id);       // the same key again, as a new record
        insert(200000 + i);
    }
    for (int i = 0; i < 20; ++i) {
        int16_t pos = int16_t(rng() % unsigned(parent->RecordCount()));
        TFixRecord *r = P(pos);
        r->BeginEdit();
        r->Grp = 50 + i;
        r->Id = 300000 + i; // a new key: the record moves
        r->Post();
    }
    for (int i = 0; i < 40; ++i)
        insert(400000 + i);
    db.Undo();
    EXPECT_EQ(FixSnapshot(db), many);
    db.Undo();
    EXPECT_EQ(FixSnapshot(db), start);
    EXPECT_EQ(parent->UndoLog->Count(), 0);

    // A record whose key changed behind the log's back is not taken for the one it was: undo
    // stops at it, as undoing the entries one by one does.
    const int16_t before = parent->RecordCount();
    db.BeginAtomicAction("Changed behind");
    TFixRecord *changed = nullptr;
    for (int32_t i = 0; i < 30; ++i) {
        TFixRecord *r = insert(500000 + i);
        if (i == 10)
            changed = r;
    }
    parent->SetNoUndo(true);
    parent->Extract(changed);
    changed->Id = 600000;
    parent->Insert(changed);
    parent->SetNoUndo(false);
    EXPECT_THROW(db.Undo(), EMemDBPosOutOfBounds);
    EXPECT_EQ(parent->UndoLog->Count(), 11);
    EXPECT_EQ(parent->RecordCount(), before + 11);
}

// Clearing a large table and taking its records out are undone record by record at their places.
TEST_F(MdbTable, UndoOfClearingALargeTableRestoresEveryIndex)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 600; ++i) {
        const int32_t id = int32_t(rng() % 100000);
        try {
            FixInsert(parent, id, "n" + std::to_string(id), int32_t(rng() % 9));
        } catch (const EMemDBIndexViolation &) {
        }
    }
    const std::string start = FixSnapshot(db);
    db.BeginAtomicAction("Clear");
    parent->Clear();
    EXPECT_EQ(parent->RecordCount(), 0);
    db.Undo();
    EXPECT_EQ(FixSnapshot(db), start);
    db.BeginAtomicAction("Extract all");
    std::vector<std::unique_ptr<TMRecord>> taken = parent->ExtractAll();
    taken.clear();
    db.Undo();
    EXPECT_EQ(FixSnapshot(db), start);
}

TEST_F(MdbTable, ExtractHandsTheRecordOver)
{
    TFixRecord *a = FixInsert(parent, 1, "a");
    FixInsert(parent, 2, "b");
    EXPECT_EQ(parent->Extract(a), 0);
    std::unique_ptr<TMRecord> owned(a);
    std::unique_ptr<TMRecord> second = parent->ExtractAt(0);
    EXPECT_EQ(static_cast<TFixRecord *>(second.get())->Id, 2);
    EXPECT_EQ(parent->RecordCount(), 0);
    EXPECT_EQ(parent->Indexes(1)->Count(), 0);
}

TEST_F(MdbTable, PostProtocol)
{
    TFixRecord *a = FixInsert(parent, 1, "a");
    FixInsert(parent, 5, "e");
    notices.clear();
    // Without BeginEdit nothing happens.
    EXPECT_EQ(a->Post(), 0);
    EXPECT_TRUE(notices.empty());
    // A changed key moves the record; one report.
    a->BeginEdit();
    a->Id = 9;
    EXPECT_TRUE(a->Modified());
    EXPECT_EQ(a->Post(), 1);
    EXPECT_EQ(Ids(parent->Indexes(0)), "5,9");
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_EQ(parent->EditCopy(), nullptr);
    // Unchanged: the copy goes, nothing is reported.
    a->BeginEdit();
    EXPECT_FALSE(a->Modified());
    EXPECT_EQ(a->Post(), 1);
    EXPECT_EQ(notices.size(), 1u);
    // A record outside its table posts to -1.
    auto loose = FixRecord(parent, 20, "x");
    loose->BeginEdit();
    loose->Name = "y";
    EXPECT_EQ(loose->Post(), -1);
}

TEST_F(MdbTable, FailedPostRestoresTheOldValues)
{
    TFixRecord *a = FixInsert(parent, 1, "a");
    FixInsert(parent, 2, "b");
    for (int variant = 0; variant < 2; ++variant) {
        a->BeginEdit();
        if (variant == 0)
            a->Id = 2; // duplicate key
        else
            a->Name = FixNullString; // validation
        EXPECT_THROW(a->Post(), EMemDB);
        EXPECT_EQ(a->Id, 1);
        EXPECT_EQ(a->Name, "a");
        EXPECT_EQ(parent->Records(0), a);
        EXPECT_EQ(parent->EditCopy(), nullptr);
        EXPECT_EQ(Ids(parent->Indexes(2)), "1,2");
    }
}

TEST_F(MdbTable, FailedPostWithoutRestoreKeepsTheRecordInItsTable)
{
    db.RestoreOnFailedPost = false;
    TFixRecord *a = FixInsert(parent, 1, "a");
    FixInsert(parent, 2, "b");
    // A validation failure keeps the new values in the table.
    a->BeginEdit();
    a->Name = FixNullString;
    EXPECT_THROW(a->Post(), EMemDBPatternViolation);
    EXPECT_EQ(parent->IndexOf(a), 0);
    EXPECT_EQ(a->Name, FixNullString);
    db.RestoreOnFailedPost = true;
    a->BeginEdit();
    a->Name = "a";
    a->Post();
    db.RestoreOnFailedPost = false;
    // New values that cannot go back in: the record returns with its old values instead of
    // vanishing, and a later post of it is a real post.
    a->BeginEdit();
    a->Id = 2;
    EXPECT_THROW(a->Post(), EMemDBIndexViolation);
    EXPECT_EQ(a->Id, 1);
    EXPECT_EQ(parent->Records(0), a);
    EXPECT_EQ(parent->RecordCount(), 2);
    a->BeginEdit();
    a->Id = 3;
    EXPECT_EQ(a->Post(), 1);
}

TEST_F(MdbTable, EditCopyBelongsToItsRecord)
{
    TFixRecord *a = FixInsert(parent, 1, "a");
    TFixRecord *b = FixInsert(parent, 2, "b");
    a->BeginEdit();
    b->BeginEdit(); // keeps a's copy
    EXPECT_EQ(static_cast<TFixRecord *>(parent->EditCopy())->Id, 1);
    b->Name = "bb";
    EXPECT_FALSE(b->Modified());
    EXPECT_EQ(b->Post(), 1); // not in edit: left alone
    EXPECT_EQ(parent->RecordCount(), 2);
    EXPECT_EQ(Ids(parent->Indexes(2)), "1,2");
    ASSERT_NE(parent->EditCopy(), nullptr);
    a->Name = "z";
    EXPECT_EQ(a->Post(), 0);
    EXPECT_EQ(Ids(parent->Indexes(2)), "2,1");
    // Deleting the record in edit ends its edit.
    b->BeginEdit();
    parent->Delete(b);
    EXPECT_EQ(parent->EditCopy(), nullptr);
}

TEST_F(MdbTable, LocateAndMatchesExample)
{
    TFixRecord *a = FixInsert(parent, 1, "Alpha", 4);
    TMRecordClass const *cls = &TFixRecord::ClassInfo;
    auto example = TMRecord::CreateOf(cls, parent);
    EXPECT_TRUE(parent->Locate(*example)); // all columns empty
    example->SetFieldText(1, "aLPHA");
    EXPECT_TRUE(parent->Locate(*example));
    example->SetFieldText(2, "5");
    EXPECT_FALSE(parent->Locate(*example));
    a->BeginEdit();
    a->Grp = 5;
    a->Name = "Beta";
    EXPECT_TRUE(parent->Locate(*example) == false); // the copy still holds group 4
    example->SetFieldText(2, "4");
    EXPECT_TRUE(parent->Locate(*example)); // old values of a record in edit count
    a->Post();
    EXPECT_FALSE(parent->Locate(*example));
    EXPECT_THROW(example->SetFieldText(0, "x1"), EMemDBConversionViolation);
}

TEST_F(MdbTable, QuietSilentAndColumns)
{
    parent->SetSilent(true);
    parent->SetSilent(false);
    EXPECT_TRUE(parent->Quiet);
    FixInsert(parent, 1, "a");
    EXPECT_TRUE(notices.empty());
    parent->SetQuiet(false);
    EXPECT_FALSE(parent->Quiet);
    parent->SetNoUndo(true);
    EXPECT_TRUE(parent->UndoLog->Disabled);
    EXPECT_EQ(parent->ColumnName(1), "Name");
    EXPECT_EQ(parent->ColumnCaption(2), "Group");
    EXPECT_THROW(parent->ColumnName(parent->ColumnCount()), EMemDBPosOutOfBounds);
    EXPECT_TRUE(parent->HasListedColumns());
    try {
        parent->AddColumn(std::make_unique<TMColumn>(1, ctCustom, "X", "X", 1, 0, 1, 1, 0, 1, 1, 0, 0));
        FAIL();
    } catch (const EMemDBIndexViolation &e) {
        EXPECT_STREQ(e.what(), "Internal index violation on TMList.");
    }
    EXPECT_EQ(parent->IndexByKeyNo(2)->Name, "ByName");
}

TEST_F(MdbTable, AddIndexRejectsRecordsThatViolateIt)
{
    FixInsert(parent, 1, "a", 7);
    FixInsert(parent, 2, "b", 8);
    FixInsert(parent, 3, "c", 7);
    FixInsert(parent, 4, "d", 7);
    parent->AddIndex(std::make_unique<TMIndex>(3, "UniqueGroup", true, false));
    ASSERT_NE(parent->RejectedRecords, nullptr);
    ASSERT_EQ(parent->RejectedRecords->Count(), 2);
    EXPECT_EQ(static_cast<TFixRecord *>(parent->RejectedRecords->Items(0))->Id, 3);
    EXPECT_EQ(static_cast<TFixRecord *>(parent->RejectedRecords->Items(1))->Id, 4);
    EXPECT_EQ(Ids(parent->Indexes(0)), "1,2");
    EXPECT_EQ(Ids(parent->Indexes(3)), "1,2");
    EXPECT_EQ(parent->IndexNames().Count(), 4);
    EXPECT_THROW(parent->AddIndex(std::make_unique<TMIndex>(3, "Again", true, false)), EMemDBIndexViolation);
    EXPECT_EQ(parent->RecordCount(), 2);
}

// Key numbers with a gap: a record compares under the index that carries the key number.
TEST_F(MdbTable, IndexesAreFoundByKeyNumber)
{
    TMTable gaps(2, "Gaps", &db, &TFixRecord::ClassInfo);
    gaps.AddIndex(std::make_unique<TMIndex>(0, "ById", true, false));
    gaps.AddIndex(std::make_unique<TMIndex>(2, "ByName", true, false));
    EXPECT_EQ(gaps.IndexByKeyNo(2), gaps.Indexes(1));
    EXPECT_THROW(gaps.IndexByKeyNo(1), EMemDBPosOutOfBounds);
    TMTable none(3, "None", &db, &TFixRecord::ClassInfo);
    auto r = FixRecord(&none, 1, "a");
    EXPECT_THROW(none.InsertIntoIndexes(r.get()), EMemDBCoreError);
}

TEST_F(MdbTable, CapacityLimitRefusesTheRecordCleanly)
{
    for (int32_t i = 1; i <= 16382; ++i)
        FixInsert(parent, i, "n" + std::to_string(i), i % 7);
    auto extra = FixRecord(parent, 0, "first", 1);
    try {
        parent->Insert(extra.get());
        FAIL();
    } catch (const EMemDBCapacityError &e) {
        EXPECT_STREQ(e.what(), "Maximum database capacity reached.");
    }
    EXPECT_EQ(parent->RecordCount(), 16382);
    for (int16_t i = 1; i < parent->IndexCount(); ++i)
        EXPECT_EQ(parent->Indexes(i)->Count(), 16382);
    EXPECT_EQ(parent->Indexes(1)->IndexOf(extra.get()), -1);
}

TEST_F(MdbTable, AFullUndoLogRefusesTheChange)
{
    db.BeginAtomicAction("Many");
    // The log grows one entry at a time, so it holds at most 16,382; each post writes two.
    TFixRecord *r = FixInsert(parent, 1, "a");
    for (int32_t i = 1; i <= 8190; ++i) {
        r->BeginEdit();
        r->Grp = i;
        r->Post();
    }
    ASSERT_EQ(parent->UndoLog->Count(), 16381);
    // The extraction is logged, the re-insertion is not: the record comes back unchanged and
    // the log is as before.
    r->BeginEdit();
    r->Id = 5;
    EXPECT_THROW(r->Post(), EMemDBCapacityError);
    EXPECT_EQ(r->Id, 1);
    EXPECT_EQ(parent->Records(0), r);
    EXPECT_EQ(parent->Indexes(2)->Count(), 1);
    EXPECT_EQ(parent->UndoLog->Count(), 16381);
    FixInsert(parent, 2, "b");
    auto more = FixRecord(parent, 3, "c");
    EXPECT_THROW(parent->Insert(more.get()), EMemDBCapacityError);
    EXPECT_EQ(parent->RecordCount(), 2);
    EXPECT_EQ(parent->Indexes(2)->Count(), 2);
    r->BeginEdit();
    r->Id = 5;
    EXPECT_THROW(r->Post(), EMemDBCapacityError); // not even the extraction can be logged
    EXPECT_EQ(r->Id, 1);
    EXPECT_EQ(parent->IndexOf(r), 0);
    db.Undo();
    EXPECT_EQ(parent->RecordCount(), 0);
}

TEST_F(MdbTable, ClearAndExtractAll)
{
    for (int32_t i = 1; i <= 5; ++i)
        FixInsert(parent, i, "n" + std::to_string(i), i % 2);
    notices.clear();
    std::vector<std::unique_ptr<TMRecord>> out = parent->ExtractAll();
    EXPECT_EQ(out.size(), 5u);
    EXPECT_EQ(parent->RecordCount(), 0);
    EXPECT_EQ(parent->Indexes(2)->Count(), 0);
    EXPECT_EQ(notices.size(), 1u);
    for (auto &r : out)
        parent->Insert(r.release());
    parent->Clear();
    EXPECT_EQ(parent->RecordCount(), 0);
    EXPECT_EQ(notices.size(), 7u);
}

} // namespace
