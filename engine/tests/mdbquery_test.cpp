#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/mdbquery.h"
#include "support/mdbfixture.h"

namespace {

// Accepts the records of one group (every group while Group is the null value) up to an id.
class TGroupQuery : public TMQuery {
public:
    using TMQuery::TMQuery;
    bool Accepts(const TMRecord *Record) override
    {
        auto *r = static_cast<const TFixRecord *>(Record);
        return (Group == FixNullLong || r->Grp == Group) && r->Id <= MaxId;
    }
    int32_t Group = FixNullLong;
    int32_t MaxId = 1000;
};

class MdbQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitFixtureServices();
        db = std::make_unique<TFixDatabase>();
        db->Activate();
        parent = db->ParentTable();
        FixInsert(parent, 3, "Cee", 1);
        FixInsert(parent, 1, "Ay", 2);
        FixInsert(parent, 2, "Bee", 1);
        FixInsert(parent, 4, "Dee", 2);
    }
    std::unique_ptr<TGroupQuery> Query(int32_t Group)
    {
        auto q = MakeView<TGroupQuery>("Q", parent);
        q->Group = Group;
        q->AddDataLink(this, [this](TMTableView *, int16_t e) { events.push_back(e); });
        q->Refresh();
        events.clear();
        return q;
    }
    static std::vector<int32_t> Ids(TMTableView &v)
    {
        std::vector<int32_t> ids;
        for (int16_t i = 0; i < v.RecordCount(); ++i)
            ids.push_back(v.Records(i) ? static_cast<TFixRecord *>(v.Records(i))->Id : -1);
        return ids;
    }
    static int32_t IdOf(const TMRecord *r) { return r ? static_cast<const TFixRecord *>(r)->Id : -1; }

    std::unique_ptr<TFixDatabase> db;
    TMTable *parent = nullptr;
    std::vector<int16_t> events;
};

using Ids_ = std::vector<int32_t>;

} // namespace

TEST_F(MdbQuery, ShowsNothingUntilItsFirstRefresh)
{
    auto q = MakeView<TGroupQuery>("Q", parent);
    q->Group = 1;
    EXPECT_EQ(q->IndexNo, 0);
    EXPECT_EQ(q->IndexName, "");
    EXPECT_EQ(q->RecordCount(), 0);
    EXPECT_EQ(q->Current(), nullptr);
    EXPECT_EQ(q->Position, -1);
    ASSERT_TRUE(q->Results);

    q->Refresh();
    EXPECT_EQ(Ids(*q), (Ids_{2, 3}));
    EXPECT_EQ(q->Position, 0);
    EXPECT_EQ(IdOf(q->Current()), 2);
    EXPECT_EQ(q->IndexOf(parent->Records(0)), -1); // Id 1 is not accepted
    TFixRecord key;
    key.Id = 3;
    int16_t pos = -1;
    EXPECT_TRUE(q->Find(&key, pos));
    EXPECT_EQ(pos, 1);
    EXPECT_THROW(q->Records(3), EMemDBPosOutOfBounds);
    EXPECT_EQ(q->Records(2), nullptr);

    // A query that accepts nothing.
    auto none = Query(99);
    EXPECT_EQ(none->RecordCount(), 0);
    EXPECT_EQ(none->Current(), nullptr);
    EXPECT_EQ(none->Position, -1);
}

TEST_F(MdbQuery, InsertsOnlyAcceptedRecords)
{
    auto q = Query(1);
    const std::string before = FixSnapshot(*db);
    auto rejected = FixRecord(parent, 9, "Nine", 2);
    try {
        q->Insert(rejected.get());
        FAIL();
    } catch (const EMemDBInvalidRecord &e) {
        EXPECT_STREQ(e.what(), "Record not accepted by view.");
    }
    EXPECT_EQ(FixSnapshot(*db), before);

    auto accepted = FixRecord(parent, 0, "Zero", 1);
    TMRecord *zero = accepted.get();
    EXPECT_EQ(q->Insert(accepted.get()), 0);
    accepted.release();
    EXPECT_EQ(q->Current(), zero);
    EXPECT_EQ(Ids(*q), (Ids_{0, 2, 3}));

    // Inside an update bracket the query has not heard of the insertion yet, and the record it
    // looks up the new one among may have left the table meanwhile.
    db->BeginUpdate();
    parent->Delete(parent->Records(2)); // Id 2, in the result list
    auto five = FixRecord(parent, 5, "Five", 1);
    TMRecord *fiveRec = five.get();
    EXPECT_EQ(q->Insert(five.release()), 2);
    EXPECT_EQ(q->Current(), fiveRec);
    EXPECT_EQ(Ids(*q), (Ids_{0, 3, 5}));
    db->EndUpdate();
    EXPECT_EQ(q->Current(), fiveRec);
}

TEST_F(MdbQuery, AppendAndPostThroughTheQuery)
{
    auto q = Query(2);
    q->AddDataLink(&events, [](TMTableView *v, int16_t e) {
        if (e == deUpdateRecord) {
            auto r = v->Current()->Clone();
            r->SetFieldText(0, "7");
            r->SetFieldText(1, "Seven");
            r->SetFieldText(2, "2");
            v->AssignCurrent(*r);
        }
    });
    q->Append();
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_EQ(q->Records(2), q->EditBuffer());
    q->Post();
    EXPECT_EQ(q->State, 0);
    EXPECT_EQ(Ids(*q), (Ids_{1, 4, 7}));
    EXPECT_EQ(IdOf(q->Current()), 7);
    EXPECT_EQ(q->Position, 2);

    // A pending record that the query does not accept stays pending.
    q->Append();
    q->Group = 1;
    try {
        q->Post();
        FAIL();
    } catch (const EMemDBInvalidRecord &e) {
        EXPECT_STREQ(e.what(), "Record not accepted by view.");
    }
    EXPECT_EQ(q->State, vsEditing | vsInserting);
    EXPECT_EQ(parent->RecordCount(), 5);
    q->Cancel();
    EXPECT_EQ(q->State, 0);
}

TEST_F(MdbQuery, FollowsChangesOfItsSource)
{
    auto q = Query(1);
    EXPECT_EQ(Ids(*q), (Ids_{2, 3}));
    // A record that stops being accepted leaves the query when the table is announced.
    TMRecord *three = parent->Records(2);
    three->BeginEdit();
    three->SetFieldText(2, "2");
    three->Post();
    EXPECT_EQ(Ids(*q), (Ids_{2}));
    EXPECT_EQ(events, (std::vector<int16_t>{1}));
    // And comes back.
    db->BeginUpdate();
    three->BeginEdit();
    three->SetFieldText(2, "1");
    three->Post();
    EXPECT_EQ(Ids(*q), (Ids_{2}));
    db->EndUpdate();
    EXPECT_EQ(Ids(*q), (Ids_{2, 3}));

    // Deleting the current record moves on.
    q->MoveTo(0);
    parent->Delete(q->Current());
    EXPECT_EQ(Ids(*q), (Ids_{3}));
    EXPECT_EQ(IdOf(q->Current()), 3);
}

TEST_F(MdbQuery, IndexSelectionRebuildsTheResults)
{
    auto q = Query(FixNullLong);
    q->MoveTo(2); // Id 3 "Cee"
    TMRecord *cee = q->Current();
    events.clear();

    q->SetIndexNo(2); // ByName: Ay Bee Cee Dee
    EXPECT_EQ(q->IndexName, "ByName");
    EXPECT_EQ(q->Results->KeyNo, 2);
    EXPECT_EQ(Ids(*q), (Ids_{1, 2, 3, 4}));
    EXPECT_EQ(q->Current(), cee);
    EXPECT_EQ(q->Records(q->Position), cee);
    EXPECT_EQ(events, (std::vector<int16_t>{1}));

    // Renaming moves the record in the order: position and record stay together.
    cee->BeginEdit();
    cee->SetFieldText(1, "Aa");
    cee->Post();
    EXPECT_EQ(Ids(*q), (Ids_{3, 1, 2, 4}));
    q->SetIndexName("byid");
    EXPECT_EQ(q->IndexNo, 0);
    EXPECT_EQ(Ids(*q), (Ids_{1, 2, 3, 4}));
    EXPECT_EQ(q->Records(q->Position), q->Current());

    // An unknown name raises and still rebuilds the list under the unchanged index.
    q->Group = 2;
    events.clear();
    try {
        q->SetIndexName("Nowhere");
        FAIL();
    } catch (const EMemDBCoreError &e) {
        EXPECT_STREQ(e.what(), "Internal Database Error.");
    }
    EXPECT_EQ(q->IndexNo, 0);
    EXPECT_EQ(Ids(*q), (Ids_{1, 4}));
    EXPECT_EQ(events, (std::vector<int16_t>{1}));
}

TEST_F(MdbQuery, EqualKeysUnderTheIndexLeaveTheQueryEmpty)
{
    auto q = Query(1);
    // ByGroup: both accepted records have group 1.
    try {
        q->SetIndexNo(1);
        FAIL();
    } catch (const EMemDBIndexViolation &e) {
        EXPECT_STREQ(e.what(), "Internal index violation on TMList.");
    }
    EXPECT_EQ(q->Results->Count(), 0);
    EXPECT_EQ(q->Current(), nullptr);
    EXPECT_EQ(q->Position, -1);
    q->SetIndexNo(0);
    EXPECT_EQ(Ids(*q), (Ids_{2, 3}));

    // The same failure inside the query's own refresh does not break the change that caused it.
    auto byGroup = MakeView<TGroupQuery>("G", parent);
    byGroup->MaxId = 2;
    byGroup->SetIndexNo(1);
    EXPECT_EQ(Ids(*byGroup), (Ids_{2, 1}));
    byGroup->MaxId = 1000;
    TFixRecord *added = FixInsert(parent, 8, "Eight", 3);
    EXPECT_EQ(parent->RecordCount(), 5);
    EXPECT_EQ(parent->Records(4), added);
    EXPECT_EQ(byGroup->RecordCount(), 0);
    EXPECT_EQ(byGroup->Current(), nullptr);
    EXPECT_EQ(byGroup->Position, -1);
}

TEST_F(MdbQuery, DestructionFreesNoRecords)
{
    {
        auto q = Query(1);
        q->Append();
    } // a pending record is dropped
    {
        auto q = Query(1);
        q->AddDataLink(&events, [](TMTableView *v, int16_t e) {
            if (e == deUpdateRecord) {
                auto r = v->Current()->Clone();
                r->SetFieldText(0, "5");
                r->SetFieldText(1, "Five");
                r->SetFieldText(2, "1");
                v->AssignCurrent(*r);
            }
        });
        q->Append();
        q->Close(); // written while the test is still there
        EXPECT_EQ(parent->RecordCount(), 5);
        EXPECT_EQ(q->DataLinkCount(), 0);
    }
    EXPECT_EQ(parent->RecordCount(), 5);
    for (int16_t i = 0; i < parent->RecordCount(); ++i)
        EXPECT_FALSE(parent->Records(i)->GetFieldText(1).empty());
}
