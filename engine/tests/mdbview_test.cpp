/*
 * Exercises TMTableView, a cursor over a TMTable or over another view, against a small fixture
 * database. A test usually fills the parent table, creates a view, attaches data links that play
 * the part of screen controls, and compares the recorded event sequence, the view's state and a
 * text snapshot of the database with exact expectations. In the log, L1 is a data change, L2 the
 * request to write pending values into the current record and L3 the view's destruction, while T:
 * and D: entries are notices of the table and data stations. The stations are process-wide, so
 * listeners have to be removed and the stations put back before the next test runs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/mdbview.h"
#include "platform/stream.h"
#include "support/mdbfixture.h"

namespace {

// Records link events and station notices in the order they arrive.
struct EventLog {
    std::vector<std::string> Items;
    TMDataBase *Db = nullptr;
    // Only the addresses of these two integers matter: they identify the listeners on the
    // stations, and their values are not read.
    int TableStationKey = 0, DataStationKey = 0;

    // Sets Db before registering, because Who needs it to turn a sender into a name. The lambdas
    // capture this, so the log must stay at one address until its destructor removes them.
    void Listen(TMDataBase *ADb)
    {
        Db = ADb;
        TableChangeStation->AddListener(&TableStationKey, [this](TRadioStation &, int16_t &, void *s) {
            Items.push_back("T:" + Who(s));
        });
        DataChangeStation->AddListener(&DataStationKey, [this](TRadioStation &, int16_t &, void *s) {
            Items.push_back("D:" + Who(s));
        });
    }
    // Runs in tests that never called Listen too, so it relies on the removal of an unknown key
    // doing nothing. The null checks cover stations that have already been shut down.
    ~EventLog()
    {
        if (TableChangeStation)
            TableChangeStation->RemoveListener(&TableStationKey);
        if (DataChangeStation)
            DataChangeStation->RemoveListener(&DataStationKey);
    }
    // Compares addresses only, so the sender needs no known type. A sender that is neither the
    // database nor one of its tables becomes "?", which makes an unexpected notice show up in a
    // comparison.
    std::string Who(void *Sender) const
    {
        if (Sender == Db)
            return "db";
        for (int16_t i = 0; i < Db->TableCount(); ++i)
            if (Sender == Db->Tables(i))
                return Db->Tables(i)->Name;
        return "?";
    }
    // The callback copies Name but keeps a pointer to this log, so the log must outlive the view
    // it is linked to. With the name "L", event 2 is recorded as "L2".
    TDataLinkEvent Link(const std::string &Name)
    {
        return [this, Name](TMTableView *, int16_t Event) { Items.push_back(Name + std::to_string(Event)); };
    }
    // Hands over the entries and leaves the log empty, so each comparison covers only what
    // happened since the previous call.
    std::vector<std::string> Take() { return std::exchange(Items, {}); }
};

using Log = std::vector<std::string>;

// Members are destroyed in reverse order, so log leaves the stations while db still exists. Views
// are locals of the tests and go before both, which lets their destruction still post to the table
// and write to the log.
class MdbView : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitFixtureServices();
        db = std::make_unique<TFixDatabase>();
        db->Activate();
        parent = db->ParentTable();
    }
    // Inserts the ids as 3, 1, 2 so that key order differs from insertion order. By Id the table
    // reads 1 Ay, 2 Bee, 3 Cee; ids 2 and 3 share group 1, which gives the group index its
    // duplicates.
    void Fill()
    {
        FixInsert(parent, 3, "Cee", 1);
        FixInsert(parent, 1, "Ay", 2);
        FixInsert(parent, 2, "Bee", 1);
    }
    // Returns -1 for no record, which cannot be mistaken for an id used here. The cast is
    // unchecked, so the record must be a TFixRecord or derive from it.
    static int32_t IdOf(const TMRecord *r) { return r ? static_cast<const TFixRecord *>(r)->Id : -1; }

    std::unique_ptr<TFixDatabase> db;
    TMTable *parent = nullptr;
    EventLog log;
};

} // namespace

TEST_F(MdbView, NewViewStartsOnTheFirstRecordOrNowhere)
{
    auto empty = TMTableView::Create("Empty", parent);
    EXPECT_EQ(empty->Position, -1);
    EXPECT_EQ(empty->Current(), nullptr);
    EXPECT_EQ(empty->RecordCount(), 0);

    Fill();
    // A name of 70 characters goes in and 60 are kept, so two long names that differ only after
    // that point become equal.
    auto view = TMTableView::Create(std::string(70, 'v'), parent);
    EXPECT_EQ(view->Name.size(), 60u);
    EXPECT_EQ(view->Number, 0);
    EXPECT_EQ(view->Database, db.get());
    EXPECT_EQ(view->RecordClass, parent->RecordClass);
    EXPECT_EQ(view->IndexName, "ById");
    EXPECT_EQ(view->Position, 0);
    EXPECT_EQ(IdOf(view->Current()), 1);
    EXPECT_EQ(view->BaseTable(), parent);

    // The view's column copies are its own.
    ASSERT_EQ(view->ColumnCount(), parent->ColumnCount());
    EXPECT_NE(view->Columns(3), parent->Columns(3));
    view->Columns(3)->Listed = true;
    EXPECT_FALSE(parent->ColumnListed(3));
    EXPECT_TRUE(view->ColumnListed(3));
    EXPECT_THROW(view->ColumnName(5), EMemDBPosOutOfBounds);
    // A view owns no records of its own to save, and Store refuses with an exception instead of
    // writing anything that could be taken for a table.
    TMemoryStream stream;
    EXPECT_THROW(view->Store(stream, false), EMemDBCoreError);
}

TEST_F(MdbView, MovesAndBadPositions)
{
    Fill();
    auto view = TMTableView::Create("V", parent);
    log.Listen(db.get());
    view->AddDataLink(&log, log.Link("L"));

    // The positions run 2, 1, 0 and then -1: stepping back from the first record leaves the view
    // on no record instead of staying put. Each call changes the position and so tells the link
    // once, and moving sends no station notices.
    EXPECT_EQ(IdOf(view->Last()), 3);
    EXPECT_EQ(IdOf(view->Prior()), 2);
    EXPECT_EQ(IdOf(view->First()), 1);
    EXPECT_EQ(view->Prior(), nullptr);
    EXPECT_EQ(view->Position, -1);
    EXPECT_EQ(log.Take(), (Log{"L1", "L1", "L1", "L1"}));

    struct Case {
        int16_t pos;
    };
    // With three records the valid positions are 0 to 2, so 3 is the first one past the end. First
    // puts the view back on a record before each case; otherwise the move would go from -1 to -1
    // and there would be no change to report.
    for (Case c : {Case{-5}, Case{3}, Case{100}}) {
        view->First();
        log.Take();
        EXPECT_EQ(view->MoveTo(c.pos), nullptr) << c.pos;
        EXPECT_EQ(view->Position, -1) << c.pos;
        EXPECT_EQ(log.Take(), (Log{"L1"})) << c.pos;
    }
    // The same position again does nothing.
    view->MoveTo(1);
    log.Take();
    EXPECT_EQ(IdOf(view->MoveTo(1)), 2);
    EXPECT_TRUE(log.Take().empty());

    // Records accepts one position more than there are stored records: 3 is the slot for a pending
    // insertion, 4 is out of range.
    EXPECT_THROW(view->Records(4), EMemDBPosOutOfBounds);
    EXPECT_THROW(view->Records(-1), EMemDBPosOutOfBounds);
    EXPECT_EQ(view->Records(3), nullptr); // the pending place, empty while not inserting
}

TEST_F(MdbView, AppendAndPostInTheirOrder)
{
    Fill();
    log.Listen(db.get());
    auto view = TMTableView::Create("V", parent);
    // Acts like an edit form: on the update request it clones the current record, sets the texts
    // on the clone and assigns the whole clone back. During an insertion the current record is the
    // pending buffer, so the table sees these values only when Post inserts them.
    view->AddDataLink(&log, [this](TMTableView *v, int16_t e) {
        log.Items.push_back("L" + std::to_string(e));
        if (e == deUpdateRecord) {
            auto r = v->Current()->Clone();
            r->SetFieldText(0, "10");
            r->SetFieldText(1, "New");
            v->AssignCurrent(*r);
        }
    });

    view->Append();
    EXPECT_EQ(view->State, vsEditing | vsInserting);
    // The view counts its pending record while the table does not, hence 4 here against 3 in the
    // parent. The extra record is found at the position after the last stored one.
    EXPECT_EQ(view->RecordCount(), 4);
    ASSERT_NE(view->EditBuffer(), nullptr);
    EXPECT_EQ(view->Records(3), view->EditBuffer());
    EXPECT_EQ(view->Current(), view->EditBuffer());
    EXPECT_EQ(parent->RecordCount(), 3);
    // The announcement refreshes the view itself: past the end, the pending record current.
    EXPECT_EQ(view->Position, -1);
    EXPECT_EQ(log.Take(), (Log{"T:Parent", "D:Parent", "L1", "D:db", "L1"}));

    // Post returns the new position in the view's index: ids 1, 2, 3 and 10 put the new record at
    // 3. The request to the links (L2) comes before the insertion, because they supply the key
    // that decides this place.
    EXPECT_EQ(view->Post(), 3);
    // The view does not hear its own insertion; it moves to the record and tells the links.
    EXPECT_EQ(log.Take(), (Log{"L2", "T:Parent", "D:Parent", "D:db", "L1", "L1"}));
    EXPECT_EQ(view->State, 0);
    EXPECT_EQ(view->EditBuffer(), nullptr);
    EXPECT_EQ(parent->RecordCount(), 4);
    EXPECT_EQ(view->Position, 3);
    EXPECT_EQ(IdOf(view->Current()), 10);
    EXPECT_EQ(view->Current(), parent->Records(3));

    // Nothing to write.
    EXPECT_EQ(view->Post(), -1);
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(MdbView, EditPostMovesTheRecordAndReportsOnce)
{
    Fill();
    auto view = TMTableView::Create("V", parent);
    log.Listen(db.get());
    std::string newId = "7";
    view->AddDataLink(&log, [&](TMTableView *v, int16_t e) {
        log.Items.push_back("L" + std::to_string(e));
        if (e == deUpdateRecord) {
            auto r = v->Current()->Clone();
            r->SetFieldText(0, newId);
            v->AssignCurrent(*r);
        }
    });
    TMRecord *first = view->Current();
    view->Edit();
    EXPECT_EQ(view->State, vsEditing);
    // An edit works on the table's own record, unlike an insertion, which has a separate buffer.
    // The table remembers which record is in edit and keeps a copy of its old values.
    EXPECT_EQ(parent->EditRecord(), first);
    view->Edit(); // already editing: nothing
    EXPECT_EQ(log.Take(), (Log{"L1"}));

    // Id 1 becomes 7, so the order turns from 1, 2, 3 into 2, 3, 7 and the record moves from
    // position 0 to 2. The view follows the record, and the pointer stays the same because the
    // record is changed in place.
    EXPECT_EQ(view->Post(), 2);
    EXPECT_EQ(log.Take(), (Log{"L2", "T:Parent", "D:Parent", "D:db", "L1", "L1"}));
    EXPECT_EQ(view->State, 0);
    EXPECT_EQ(view->Position, 2);
    EXPECT_EQ(view->Current(), first);
    EXPECT_EQ(IdOf(first), 7);
    EXPECT_EQ(parent->EditCopy(), nullptr);

    // Moving while editing writes the edit and edits the next record.
    newId = "8";
    view->First();
    view->Edit();
    log.Take();
    // The view stands at 0 on id 2, so the target is 1. Posting turns id 2 into 8 and the order
    // into 3, 7, 8, so position 1 now holds id 7 and id 3 is passed over.
    view->Next();
    // The move goes to the place computed before the edited record moved.
    EXPECT_EQ(view->State, vsEditing);
    EXPECT_EQ(IdOf(view->Current()), 7);
    EXPECT_EQ(parent->EditRecord(), view->Current());
    EXPECT_EQ(FixSnapshot(*db).substr(0, 40), "Parent.ById: [3|Cee|1||] [7|Ay|2||] [8|B");
}

TEST_F(MdbView, FailedInsertKeepsThePendingRecord)
{
    Fill();
    const std::string before = FixSnapshot(*db);
    auto view = TMTableView::Create("V", parent);
    // The id already belongs to Bee and ById allows no duplicates, so the insertion is refused at
    // the index.
    std::string id = "2", name = "Dup";
    view->AddDataLink(&log, [&](TMTableView *v, int16_t e) {
        log.Items.push_back("L" + std::to_string(e));
        if (e == deUpdateRecord) {
            auto r = v->Current()->Clone();
            r->SetFieldText(0, id);
            r->SetFieldText(1, name);
            v->AssignCurrent(*r);
        }
    });
    view->Append();
    TMRecord *pending = view->EditBuffer();
    log.Take();
    log.Listen(db.get());

    try {
        view->Post();
        FAIL() << "no index violation";
    } catch (const EMemDBIndexViolation &e) {
        EXPECT_STREQ(e.what(), "Index violation on index 'Parent.ById'.");
    }
    // No station entries appear although the log is listening: a refused insertion is not
    // announced to others, and only the view's own links are refreshed.
    EXPECT_EQ(log.Take(), (Log{"L2", "L1", "L1"}));
    EXPECT_EQ(view->State, vsEditing | vsInserting);
    EXPECT_EQ(view->EditBuffer(), pending);
    EXPECT_EQ(view->Current(), pending);
    EXPECT_EQ(pending->GetFieldText(1), "Dup");
    EXPECT_EQ(FixSnapshot(*db), before);

    // Dropping the pending record moves to the last one.
    EXPECT_EQ(view->DeleteCurrent(), -1);
    EXPECT_EQ(view->State, 0);
    EXPECT_EQ(view->EditBuffer(), nullptr);
    EXPECT_EQ(view->Position, 2);
    EXPECT_EQ(IdOf(view->Current()), 3);
    EXPECT_EQ(FixSnapshot(*db), before);
}

namespace {
// A record that takes a number from a counter when it goes into its table and gives it back when
// a view's insertion failed.
class TSyncRecord : public TFixRecord {
public:
    static const TMRecordClass ClassInfo;
    static int32_t Counter;
    // ClassType and Clone are both overridden so that the record and its copies keep this class; a
    // clone made as a plain TFixRecord would lose the two insertion hooks below.
    TClassRef ClassType() const override { return &ClassInfo; }
    std::unique_ptr<TMRecord> Clone() const override { return std::make_unique<TSyncRecord>(*this); }
    // Takes a number only while Grp is null, so a record that already has one keeps it and leaves
    // the counter alone.
    void BeforeInsert() override
    {
        if (Grp == FixNullLong)
            Grp = ++Counter;
    }
    // Lowers the counter only if this record holds the latest number; otherwise a number given to
    // another record would be issued twice. With the counter at 5, an attempt takes 6, and its
    // failure returns the counter to 5. Grp is cleared in any case so that the next attempt takes
    // a fresh number.
    void InsertFailed() override
    {
        if (Grp == Counter)
            --Counter;
        Grp = FixNullLong;
    }
};
const TMRecordClass TSyncRecord::ClassInfo("TSyncRecord", &TFixRecord::ClassInfo, nullptr,
                                           &CreateRecordOf<TSyncRecord>);
int32_t TSyncRecord::Counter = 0;

struct SyncDb : TMDataBase {
    SyncDb()
    {
        // The table gets its columns and its index before AddTable takes ownership, as t is empty
        // after the move. Activate follows once the table is registered.
        auto t = std::make_unique<TMTable>(0, "Synced", this, &TSyncRecord::ClassInfo);
        t->AddColumn(std::make_unique<TMColumn>(0, ctCustom, "Id", "Id", false, false, true, true, false, 6, 0, 0, false));
        t->AddColumn(std::make_unique<TMColumn>(1, ctCustom, "Name", "Name", false, false, true, true, false, 20, 20, 0, true));
        t->AddColumn(std::make_unique<TMColumn>(2, ctCustom, "Grp", "Sync", true, false, true, true, false, 6, 0, 0, false));
        t->AddIndex(std::make_unique<TMIndex>(0, "ById", true, true));
        AddTable(std::move(t));
        Activate();
    }
};
} // namespace

TEST_F(MdbView, ValueThatDoesNotConvertFailsThePost)
{
    Fill();
    const std::string before = FixSnapshot(*db);
    auto view = TMTableView::Create("V", parent);
    std::string text = "x";
    view->AddDataLink(&log, [&](TMTableView *v, int16_t e) {
        log.Items.push_back("L" + std::to_string(e));
        if (e == deUpdateRecord) {
            auto r = v->Current()->Clone();
            r->SetFieldText(0, text);
            v->AssignCurrent(*r);
        }
    });
    // Both kinds of pending record take the same path: an edit works on the stored record, an
    // insertion on the buffer. State and current record are noted before Post so that the failure
    // can be shown to leave them alone.
    for (bool inserting : {false, true}) {
        SCOPED_TRACE(inserting ? "inserting" : "editing");
        text = "x";
        if (inserting)
            view->Append();
        else
            view->Edit();
        const uint8_t state = view->State;
        TMRecord *current = view->Current();
        log.Take();
        try {
            view->Post();
            ADD_FAILURE() << "post passed";
        } catch (const EMemDBConversionViolation &e) {
            EXPECT_STREQ(e.what(), "Field 'Id' has an invalid value\r(value = 'x').");
        }
        EXPECT_EQ(log.Take(), (Log{"L2", "L1"}));
        EXPECT_EQ(view->State, state);
        EXPECT_EQ(view->Current(), current);
        EXPECT_EQ(FixSnapshot(*db), before);
        // The view listens again: a change of the table reaches it.
        view->Cancel();
        // Id 0 sorts before the others, so a view that hears the insertion has this record at
        // position 0. A view left deaf by the failed Post would still show the old one. Deleting
        // the record restores the data for the second pass.
        TFixRecord *zero = FixInsert(parent, 0, "Zero");
        EXPECT_EQ(view->Current(), zero);
        parent->Delete(zero);
        log.Take();
    }
}

TEST_F(MdbView, FailedInsertGivesItsNumberBack)
{
    SyncDb sdb;
    TMTable *t = sdb.Tables(0);
    auto first = t->NewRecord();
    first->SetFieldText(0, "1");
    first->SetFieldText(1, "One");
    t->InsertOwned(first);
    // Set after the first record is in, so the number that record may have taken does not affect
    // the checks below.
    TSyncRecord::Counter = 5;
    auto view = TMTableView::Create("V", t);
    std::string id, name;
    view->AddDataLink(&log, [&](TMTableView *v, int16_t e) {
        if (e == deUpdateRecord) {
            auto r = v->Current()->Clone();
            r->SetFieldText(0, id);
            r->SetFieldText(1, name);
            v->AssignCurrent(*r);
        }
    });
    view->Append();
    struct Case {
        const char *id, *name, *message;
    };
    // The two cases fail for different reasons, a duplicate key and a missing required value, and
    // both must return the number. They run one after the other on the same pending record, so the
    // second also shows that the first left it usable. The shared base class EMemDB catches both
    // exception types.
    for (Case c : {Case{"1", "Again", "Index violation on index 'Synced.ById'."},
                   Case{"2", "", "Field 'Name' is required."}}) {
        id = c.id;
        name = c.name;
        try {
            view->Post();
            ADD_FAILURE() << c.message;
        } catch (const EMemDB &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(TSyncRecord::Counter, 5) << c.message;
        EXPECT_EQ(view->EditBuffer()->GetFieldText(2), "") << c.message;
        EXPECT_EQ(view->State, vsEditing | vsInserting);
    }
    id = "2";
    name = "Two";
    // The same record now succeeds: it takes 6, the number the failures gave back, and keeps it,
    // so the failed attempts leave no gap.
    view->Post();
    EXPECT_EQ(TSyncRecord::Counter, 6);
    EXPECT_EQ(view->Current()->GetFieldText(2), "6");
    EXPECT_EQ(t->RecordCount(), 2);
}

TEST_F(MdbView, FailedPostKeepsEditingFromTheOldValues)
{
    Fill();
    const std::string before = FixSnapshot(*db);
    // Runs once with each setting of RestoreOnFailedPost. The setting decides whether the record
    // itself returns to "Bee" after the failure or keeps the rejected empty name; the edit copy
    // holds "Bee" in both cases, which is what Cancel goes back to.
    for (bool restore : {true, false}) {
        SCOPED_TRACE(restore ? "restore on failed post" : "no restore");
        db->RestoreOnFailedPost = restore;
        std::string name = "";
        auto view = TMTableView::Create("V", parent);
        view->AddDataLink(&log, [&](TMTableView *v, int16_t e) {
            log.Items.push_back("L" + std::to_string(e));
            if (e == deUpdateRecord) {
                auto r = v->Current()->Clone();
                r->SetFieldText(1, name);
                v->AssignCurrent(*r);
            }
        });
        view->MoveTo(1);
        TMRecord *record = view->Current();
        view->Edit();
        log.Take();
        // Without restoring, the record already holds the empty name at the second attempt, so
        // comparing it with the new values alone would find no difference.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // The second attempt writes the same values: it must fail again, not pass as unchanged.
            try {
                view->Post();
                ADD_FAILURE() << "post passed";
            } catch (const EMemDBPatternViolation &e) {
                EXPECT_STREQ(e.what(), "Field 'Name' is required.");
            }
            EXPECT_EQ(log.Take(), (Log{"L2", "L1", "L1"}));
            EXPECT_EQ(view->State, vsEditing);
            EXPECT_EQ(view->Current(), record);
            ASSERT_EQ(parent->EditRecord(), record);
            EXPECT_EQ(parent->EditCopy()->GetFieldText(1), "Bee");
            EXPECT_EQ(record->GetFieldText(1), restore ? "Bee" : "");
        }
        // Cancel puts the old values back in their index places.
        view->Cancel();
        EXPECT_EQ(view->State, 0);
        EXPECT_EQ(parent->EditCopy(), nullptr);
        EXPECT_EQ(FixSnapshot(*db), before);
        // A valid value now goes through.
        view->Edit();
        name = "Aa";
        view->Post();
        EXPECT_EQ(record->GetFieldText(1), "Aa");
        EXPECT_EQ(parent->Indexes(2)->Items(0), record); // ByName re-sorted
        view->Edit();
        name = "Bee";
        view->Post();
        EXPECT_EQ(FixSnapshot(*db), before);
    }
}

TEST_F(MdbView, CancelDropsTheEdit)
{
    Fill();
    const std::string before = FixSnapshot(*db);
    auto view = TMTableView::Create("V", parent);
    view->AddDataLink(&log, log.Link("L"));

    view->Cancel(); // not editing: nothing
    EXPECT_TRUE(log.Take().empty());

    // An edit whose key changed in place goes back to its place.
    view->MoveTo(2);
    view->Edit();
    auto r = view->Current()->Clone();
    // Name is the key of ByName, so "Aaa" would put this record ahead of "Ay". The assignment
    // changes the stored record directly, and Cancel therefore has to undo the value as well as
    // end the edit.
    r->SetFieldText(1, "Aaa");
    view->AssignCurrent(*r);
    log.Take();
    view->Cancel();
    EXPECT_EQ(view->State, 0);
    EXPECT_EQ(log.Take(), (Log{"L1"}));
    EXPECT_EQ(FixSnapshot(*db), before);
    EXPECT_EQ(IdOf(view->Current()), 3);

    view->Append();
    view->Cancel();
    EXPECT_EQ(view->State, 0);
    EXPECT_EQ(view->EditBuffer(), nullptr);
    EXPECT_EQ(view->RecordCount(), 3);
    EXPECT_EQ(FixSnapshot(*db), before);
}

TEST_F(MdbView, DeleteCurrentEndsTheEdit)
{
    Fill();
    // With no current record DeleteCurrent does nothing and returns 0. The temporary view is gone
    // by the end of the statement, before the log starts to listen.
    EXPECT_EQ(TMTableView::Create("E", db->ChildTable())->DeleteCurrent(), 0);
    log.Listen(db.get());
    auto view = TMTableView::Create("V", parent);
    view->AddDataLink(&log, log.Link("L"));
    view->MoveTo(1);
    view->Edit();
    log.Take();

    // The edit is dropped, not posted: no L2 appears, so the links are never asked for values. Of
    // ids 1, 2, 3 the middle one goes, and position 1 then holds id 3.
    EXPECT_EQ(view->DeleteCurrent(), 1);
    EXPECT_EQ(log.Take(), (Log{"T:Parent", "D:Parent", "L1", "D:db", "L1"}));
    EXPECT_EQ(view->State, 0);
    EXPECT_EQ(parent->EditCopy(), nullptr);
    EXPECT_EQ(parent->RecordCount(), 2);
    EXPECT_EQ(view->Position, 1);
    TMRecord *next = view->Current();
    EXPECT_EQ(IdOf(next), 3);

    // The record now current edits and posts like any other.
    view->Edit();
    auto r = next->Clone();
    // Id 3 becomes 0 and moves in front of id 1, so the view follows it from position 1 to 0.
    r->SetFieldText(0, "0");
    view->AssignCurrent(*r);
    view->Post();
    EXPECT_EQ(FixSnapshot(*db).substr(0, 35), "Parent.ById: [0|Cee|1||] [1|Ay|2||]");
    EXPECT_EQ(view->Position, 0);

    // Deleting the last record leaves no current one.
    view->DeleteCurrent();
    view->DeleteCurrent();
    EXPECT_EQ(view->Position, -1);
    EXPECT_EQ(view->Current(), nullptr);
    EXPECT_EQ(view->DeleteCurrent(), 0);
}

TEST_F(MdbView, RecordRemovedBehindTheViewsBack)
{
    Fill();
    auto view = TMTableView::Create("V", parent);
    // Checks for a current record first, because Post may call the link after the record in edit
    // has gone.
    view->AddDataLink(&log, [&](TMTableView *v, int16_t e) {
        if (e == deUpdateRecord && v->Current())
            v->AssignCurrent(*v->Current());
    });
    view->MoveTo(1);
    view->Edit();
    TMRecord *gone = view->Current();
    db->BeginUpdate(); // the view hears nothing until the bracket ends
    parent->Delete(gone);
    // The record in edit no longer belongs to the table, so there is nothing to write: Post
    // returns -1 and ends the edit without raising. Position 1 is read again only when the bracket
    // closes, and then holds id 3.
    EXPECT_EQ(view->Post(), -1);
    EXPECT_EQ(view->State, 0);
    EXPECT_EQ(view->Current(), nullptr);
    db->EndUpdate();
    EXPECT_EQ(IdOf(view->Current()), 3);

    // Another record of the table holds the table's only edit copy.
    parent->Records(0)->BeginEdit();
    EXPECT_THROW(view->Edit(), EMemDBCoreError);
    EXPECT_EQ(view->State, 0);
    parent->Records(0)->Post();
}

TEST_F(MdbView, ViewOnAnIndexWithDuplicates)
{
    Fill();
    FixInsert(parent, 4, "Dee", 1);
    auto view = TMTableView::Create("V", parent);
    view->AddDataLink(&log, log.Link("L"));
    view->MoveTo(1); // Id 2, group 1
    TMRecord *two = view->Current();
    log.Take();

    // Id 2 is at position 1 in ById and also in ByGroup, where the order is 4, 2, 3, 1. The
    // position is therefore equal before and after, and only the surrounding records differ.
    view->SetIndexNo(1);
    EXPECT_EQ(view->IndexName, "ByGroup");
    // Equal groups lie in insertion order, newest first; the current record stays current.
    std::vector<int32_t> ids;
    for (int16_t i = 0; i < view->RecordCount(); ++i)
        ids.push_back(IdOf(view->Records(i)));
    EXPECT_EQ(ids, (std::vector<int32_t>{4, 2, 3, 1}));
    EXPECT_EQ(view->Current(), two);
    EXPECT_EQ(view->Position, 1);
    EXPECT_EQ(view->IndexOf(view->Records(2)), 2);
    // Links hear of the new order even though the position stayed.
    EXPECT_EQ(log.Take(), (Log{"L1"}));

    TFixRecord key;
    // Only the field of the current index needs a value for the search. Three records have group
    // 1, and Find returns the first of them, position 0.
    key.Grp = 1;
    int16_t pos = -1;
    EXPECT_TRUE(view->Find(&key, pos));
    EXPECT_EQ(pos, 0);

    // Editing the group moves the record among its new equals.
    view->Edit();
    auto r = two->Clone();
    r->SetFieldText(2, "2");
    view->AssignCurrent(*r);
    // Group 1 is left with ids 4 and 3. In group 2 the record is placed ahead of id 1, as the
    // newest of its equals, which gives 4, 3, 2, 1 and position 2.
    view->Post();
    EXPECT_EQ(view->Current(), two);
    EXPECT_EQ(view->Position, 2);
    EXPECT_EQ(IdOf(view->Records(3)), 1);

    // Index names are matched without regard to case, and IndexName then takes the spelling of the
    // index itself. An unknown name or number raises before anything changes, so index and current
    // record stay as they were.
    view->SetIndexName("byNAME");
    EXPECT_EQ(view->IndexNo, 2);
    EXPECT_EQ(view->IndexName, "ByName");
    EXPECT_EQ(view->Current(), two);
    EXPECT_EQ(view->Position, 1);
    try {
        view->SetIndexName("Nowhere");
        FAIL();
    } catch (const EMemDBCoreError &e) {
        EXPECT_STREQ(e.what(), "Internal Database Error.");
    }
    EXPECT_EQ(view->IndexNo, 2);
    EXPECT_EQ(view->Current(), two);
    EXPECT_THROW(view->SetIndexNo(3), EMemDBPosOutOfBounds);
    EXPECT_EQ(view->IndexNo, 2);
}

TEST_F(MdbView, DataLinksDetachRaiseAndSwitchOff)
{
    Fill();
    auto view = TMTableView::Create("V", parent);
    // The integers serve as link keys by address alone, so they need no value.
    int a, b, c;
    view->AddDataLink(&a, [&](TMTableView *v, int16_t e) {
        log.Items.push_back("a" + std::to_string(e));
        v->RemoveDataLink(&a);
    });
    view->AddDataLink(&b, [&](TMTableView *, int16_t e) {
        log.Items.push_back("b" + std::to_string(e));
        throw std::runtime_error("b failed");
    });
    view->AddDataLink(&c, log.Link("c"));
    view->RemoveDataLink(&log); // not linked: nothing
    EXPECT_EQ(view->DataLinkCount(), 3);

    // One link removes itself while the list is being walked and the next one raises, yet the
    // third is still told. The exception reaches the caller only after that, and the count of 2
    // confirms the removal.
    EXPECT_THROW(view->Next(), std::runtime_error);
    EXPECT_EQ(log.Take(), (Log{"a1", "b1", "c1"}));
    EXPECT_EQ(view->DataLinkCount(), 2);
    EXPECT_EQ(view->Position, 1); // the move itself happened

    // A disabled link keeps its place but is skipped, so the update request reaches only c and b
    // has no chance to raise.
    view->EnableDataLink(&b, false);
    view->NotifyUpdateRecord();
    view->EnableDataLink(&b, true);
    view->RemoveDataLink(&b);
    view->NotifyDataChanged();
    EXPECT_EQ(log.Take(), (Log{"c2", "c1"}));
}

TEST_F(MdbView, DestructionPostsAndTellsTheLinks)
{
    Fill();
    int before = DataChangeStation->ListenerCount();
    {
        auto view = TMTableView::Create("V", parent);
        EXPECT_EQ(DataChangeStation->ListenerCount(), before + 1);
        view->AddDataLink(&log, [&](TMTableView *v, int16_t e) {
            log.Items.push_back("L" + std::to_string(e));
            if (e == deUpdateRecord) {
                auto r = v->Current()->Clone();
                r->SetFieldText(0, "9");
                r->SetFieldText(1, "Nine");
                v->AssignCurrent(*r);
            }
            if (e == deViewDestroyed)
                v->RemoveDataLink(&log);
        });
        view->Append();
        log.Take();
    }
    // Leaving the scope with an insertion pending posts it: the links are asked for values and
    // refreshed before they hear of the destruction. That order matters, as the link detaches
    // itself on L3.
    EXPECT_EQ(log.Take(), (Log{"L2", "L1", "L1", "L3"}));
    EXPECT_EQ(parent->RecordCount(), 4);
    EXPECT_EQ(DataChangeStation->ListenerCount(), before);

    // Close passes the failure of the pending post on after the teardown; nothing is written.
    auto view = TMTableView::Create("V", parent);
    view->AddDataLink(&log, log.Link("L"));
    view->Append();
    log.Take();
    // This link only records, so the pending record keeps its blank required fields and the post
    // fails. Close still drops the buffer, the links and the station listener before it raises,
    // and the later reset finds nothing left to report.
    EXPECT_THROW(view->Close(), EMemDBPatternViolation);
    EXPECT_EQ(log.Take(), (Log{"L2", "L1", "L1", "L1", "L3"}));
    EXPECT_EQ(view->DataLinkCount(), 0);
    EXPECT_EQ(view->EditBuffer(), nullptr);
    EXPECT_EQ(parent->RecordCount(), 4);
    EXPECT_EQ(DataChangeStation->ListenerCount(), before);
    view.reset();
    EXPECT_EQ(log.Take(), Log{});

    // A view that outlives the stations forgets them.
    auto late = TMTableView::Create("V", parent);
    // The view is destroyed while no stations exist, so it must not try to unregister from them.
    // They are created again at once because the fixture's teardown and the following tests use
    // them.
    DoneRadioStations();
    late.reset();
    InitRadioStations();
}

TEST_F(MdbView, FollowsChangesOfItsSource)
{
    Fill();
    auto view = TMTableView::Create("V", parent);
    auto other = TMTableView::Create("W", parent);
    auto onView = TMTableView::Create("VV", view.get());
    // Puts this view at position 2, so the insertion in front shows that a view keeps its position
    // and not its record: position 2 then holds id 2 instead of id 3.
    other->Last();
    view->AddDataLink(&log, log.Link("L"));
    other->AddDataLink(&log, [&](TMTableView *, int16_t e) {
        log.Items.push_back("O" + std::to_string(e));
        throw std::runtime_error("control failed");
    });

    // The insertion succeeds although a control of the other view raised while refreshing.
    TFixRecord *added = FixInsert(parent, 0, "Zero", 1);
    EXPECT_EQ(log.Take(), (Log{"L1", "O1"}));
    EXPECT_EQ(parent->RecordCount(), 4);
    EXPECT_EQ(view->Current(), added); // position 0 now holds the new record
    EXPECT_EQ(other->Position, 2);      // re-reads its position
    EXPECT_EQ(onView->RecordCount(), 4);

    // Inside an update bracket the refresh waits for its end.
    db->BeginUpdate();
    parent->Delete(added);
    EXPECT_TRUE(log.Take().empty());
    db->EndUpdate();
    EXPECT_EQ(log.Take(), (Log{"L1", "O1"}));
    EXPECT_EQ(IdOf(view->Current()), 1);

    // Operations through a view reach its source and the view follows.
    view->MoveTo(2);
    // ExtractAt hands the record to the caller, and Insert takes it back, hence the release. With
    // two records left position 2 no longer exists and the view falls back to 0; inserting through
    // the view then moves it to the new record.
    std::unique_ptr<TMRecord> taken = view->ExtractAt(2);
    EXPECT_EQ(IdOf(taken.get()), 3);
    EXPECT_EQ(view->Position, 0);
    EXPECT_EQ(view->Insert(taken.release()), 2);
    EXPECT_EQ(IdOf(view->Current()), 3);
    // Deleting id 1 leaves ids 2 and 3, so the view's position 2 is past the end again and the
    // view returns to the first record.
    view->DeleteAt(0);
    EXPECT_EQ(parent->RecordCount(), 2);
    EXPECT_EQ(IdOf(view->Current()), 2);
    view->Clear();
    EXPECT_EQ(view->RecordCount(), 0);
    EXPECT_EQ(view->Current(), nullptr);
}

TEST_F(MdbView, AppendOnAViewOfAViewAnnouncesTheBaseTable)
{
    auto view = TMTableView::Create("V", db->ChildTable());
    auto onView = TMTableView::Create("VV", view.get());
    EXPECT_EQ(onView->BaseTable(), db->ChildTable());
    log.Listen(db.get());
    onView->Append();
    // The notices carry the table at the bottom of the chain, since other listeners know tables
    // and not views. The pending record belongs to the upper view only, so the view between still
    // counts none.
    EXPECT_EQ(log.Take(), (Log{"T:Child", "D:Child", "D:db"}));
    EXPECT_EQ(view->RecordCount(), 0);
    // Drops the blank pending record so that the view's destruction has nothing to post.
    onView->DeleteCurrent();
}

TEST_F(MdbView, UndoAndAtomicActionsPassToTheDatabase)
{
    Fill();
    auto view = TMTableView::Create("V", parent);
    // The result is the nesting level after the call, here 1. Undo brings the deleted record back
    // and closes the action, so the level returns to 0.
    EXPECT_EQ(view->BeginAtomicAction("V - Delete record"), 1);
    view->DeleteCurrent();
    EXPECT_EQ(parent->RecordCount(), 2);
    view->Undo();
    EXPECT_EQ(db->Level, 0);
    EXPECT_EQ(parent->RecordCount(), 3);
    EXPECT_EQ(IdOf(view->Current()), 1);
}

TEST_F(MdbView, RecordThatLeftTheTableInsideABracketIsNotHandedOut)
{
    Fill();
    auto view = TMTableView::Create("V", parent);
    view->MoveTo(1); // Id 2
    db->BeginUpdate();
    parent->Delete(view->Current());
    // No notice has arrived yet, so the view has to find out by itself that its record has left
    // the table. It returns null instead of a pointer to a record it no longer has.
    EXPECT_EQ(view->Current(), nullptr);
    // The position's record is read again rather than kept.
    EXPECT_EQ(IdOf(view->MoveTo(1)), 3);
    db->EndUpdate();
    EXPECT_EQ(IdOf(view->Current()), 3);

    // An insertion undone inside a bracket takes the record away without a table notice.
    db->BeginAtomicAction("A");
    FixInsert(parent, 0, "Zero", 1);
    view->MoveTo(0);
    ASSERT_EQ(IdOf(view->Current()), 0);
    // The bracket opens after the insertion and before Undo, so the record disappears while the
    // view hears nothing. Closing the bracket makes the view read position 0 again, which holds id
    // 1.
    db->BeginUpdate();
    db->Undo();
    EXPECT_EQ(view->Current(), nullptr);
    db->EndUpdate();
    EXPECT_EQ(IdOf(view->Current()), 1);

    // A record in edit that leaves the table ends the edit; cancel and post find nothing to do.
    view->MoveTo(0);
    view->Edit();
    db->BeginUpdate();
    parent->Delete(parent->Records(0));
    EXPECT_EQ(view->Current(), nullptr);
    // There is no record to put the old values back into, so Cancel only clears the edit state.
    // After the bracket id 3 is the one record left and takes position 0.
    view->Cancel();
    EXPECT_EQ(view->State, 0);
    db->EndUpdate();
    EXPECT_EQ(IdOf(view->Current()), 3);
}
