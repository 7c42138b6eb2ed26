// Faults around change notices: listeners that raise while a change is announced, and queries
// that must not hand out records which left their table before the refreshing notice came.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/mdbquery.h"
#include "engine/services.h"
#include "platform/exceptions.h"
#include "support/mdbfixture.h"

namespace {

int CountIn(const TMTable *Table, const TMRecord *Record)
{
    int n = 0;
    for (int16_t i = 0; i < Table->IndexCount(); ++i)
        for (int16_t p = 0; p < Table->Indexes(i)->Count(); ++p)
            n += Table->Indexes(i)->Data()[p] == Record ? 1 : 0;
    return n;
}

int32_t IdOf(const TMRecord *r) { return r ? static_cast<const TFixRecord *>(r)->Id : -1; }

class MdbListenerFault : public ::testing::TestWithParam<int16_t> {
protected:
    void SetUp() override
    {
        InitFixtureServices();
        SetUserDialogs(&dialogs);
        db = std::make_unique<TFixDatabase>();
        db->Activate();
        parent = db->ParentTable();
        FixInsert(parent, 1, "Ay", 1);
        FixInsert(parent, 2, "Bee", 1);
        station = GetParam() == rmTableChanged ? TableChangeStation : DataChangeStation;
        // The failing listener comes first: the one after it must still hear every notice.
        station->AddListener(&failing, [this](TRadioStation &, int16_t &Msg, void *Sender) {
            if (Msg == GetParam() && Sender == static_cast<TMTableBase *>(parent))
                throw std::runtime_error(message);
        });
        station->AddListener(&later, [this](TRadioStation &, int16_t &Msg, void *Sender) {
            if (Msg == GetParam() && Sender == static_cast<TMTableBase *>(parent))
                ++heard;
        });
    }
    void TearDown() override
    {
        station->RemoveListener(&failing);
        station->RemoveListener(&later);
        db.reset();
        SetUserDialogs(nullptr);
    }
    // The errors shown since the last call.
    std::vector<std::string> Shown()
    {
        std::vector<std::string> texts;
        for (const TMessageRequest &r : dialogs.Shown) {
            EXPECT_EQ(r.Type, mtError);
            EXPECT_EQ(r.Buttons, mbOK);
            texts.push_back(r.Text);
        }
        dialogs.Shown.clear();
        return texts;
    }

    THeadlessDialogs dialogs;
    std::unique_ptr<TFixDatabase> db;
    TMTable *parent = nullptr;
    TRadioStation *station = nullptr;
    int failing = 0, later = 0;
    std::string message = "Listener broke.";
    int heard = 0;
};

using Texts = std::vector<std::string>;

TEST_P(MdbListenerFault, ChangeStandsAndTheErrorReachesTheUser)
{
    const std::string before = FixSnapshot(*db);
    db->SetModified(false);
    db->BeginAtomicAction("Edit");

    std::unique_ptr<TMRecord> fresh = FixRecord(parent, 3, "Cee", 2);
    TMRecord *cee = fresh.get();
    EXPECT_EQ(parent->InsertOwned(fresh), 2);
    EXPECT_FALSE(fresh); // the table took it
    EXPECT_EQ(CountIn(parent, cee), parent->IndexCount());
    EXPECT_EQ(Shown(), Texts{message});

    // A changed key moves the record; it stays in the table once, under its new values.
    cee->BeginEdit();
    cee->SetFieldText(0, "0");
    cee->SetFieldText(1, "Zed");
    EXPECT_EQ(cee->Post(), 0);
    EXPECT_EQ(parent->EditCopy(), nullptr);
    EXPECT_EQ(parent->Records(0), cee);
    EXPECT_EQ(CountIn(parent, cee), parent->IndexCount());
    EXPECT_EQ(Shown(), Texts{message});

    TMRecord *bee = parent->Records(2);
    EXPECT_EQ(parent->Delete(bee), 2);
    EXPECT_EQ(parent->RecordCount(), 2);
    EXPECT_EQ(Shown(), Texts{message});
    EXPECT_EQ(heard, 3);
    EXPECT_TRUE(db->Modified);

    // The undo log holds every change: one undo takes the table back.
    db->Undo();
    EXPECT_EQ(db->Level, 0);
    EXPECT_EQ(FixSnapshot(*db), before);
    EXPECT_EQ(Shown(), Texts{message}); // the notice that every table changed
    EXPECT_FALSE(db->Modified);
}

TEST_P(MdbListenerFault, BracketClosesAndViewsStillFollow)
{
    auto view = TMTableView::Create("V", parent);
    db->BeginUpdate();
    db->BeginUpdate();
    FixInsert(parent, 5, "Five");
    parent->Delete(parent->Records(0));
    db->EndUpdate();
    db->EndUpdate();
    EXPECT_EQ(db->UpdateCount, 0);
    EXPECT_FALSE(parent->Changed);
    // Two changes announced at once, or the table once at the end.
    EXPECT_EQ(Shown().size(), GetParam() == rmTableChanged ? 2u : 1u);
    EXPECT_EQ(IdOf(view->Current()), 2);
    EXPECT_EQ(view->RecordCount(), 2);

    // Outside a bracket too the view hears of the change.
    parent->Delete(view->Current());
    EXPECT_EQ(view->RecordCount(), 1);
    EXPECT_EQ(IdOf(view->Current()), 5);
    EXPECT_EQ(Shown(), Texts{message});
}

TEST_P(MdbListenerFault, SilentAbortIsNotShown)
{
    station->RemoveListener(&failing);
    station->AddListener(&failing, [this](TRadioStation &, int16_t &Msg, void *) {
        if (Msg == GetParam())
            throw EAbort();
    });
    FixInsert(parent, 3, "Cee");
    EXPECT_EQ(parent->RecordCount(), 3);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(heard, 1);
}

INSTANTIATE_TEST_SUITE_P(Stations, MdbListenerFault, ::testing::Values(rmTableChanged, rmDataChanged),
                         [](const ::testing::TestParamInfo<int16_t> &i) {
                             return i.param == rmTableChanged ? std::string("TableChanged")
                                                              : std::string("DataChanged");
                         });

// ---- queries inside update brackets

class TGroupQuery : public TMQuery {
public:
    using TMQuery::TMQuery;
    bool Accepts(const TMRecord *Record) override { return static_cast<const TFixRecord *>(Record)->Grp == Group; }
    int32_t Group = 1;
};

class MdbQueryInBracket : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitFixtureServices();
        db = std::make_unique<TFixDatabase>();
        db->Activate();
        parent = db->ParentTable();
        FixInsert(parent, 1, "Ay", 2);
        FixInsert(parent, 2, "Bee", 1);
        FixInsert(parent, 3, "Cee", 1);
        FixInsert(parent, 4, "Dee", 1);
        query = MakeView<TGroupQuery>("Q", parent);
        query->AddDataLink(this, [this](TMTableView *, int16_t e) { events.push_back(e); });
        query->Refresh();
        events.clear();
    }
    // Reads every record the query hands out, and looks each up again by key.
    std::vector<int32_t> Ids()
    {
        std::vector<int32_t> ids;
        for (int16_t i = 0; i < query->RecordCount(); ++i) {
            TMRecord *r = query->Records(i);
            ids.push_back(IdOf(r));
            int16_t pos = -1;
            EXPECT_TRUE(query->Find(r, pos));
            EXPECT_EQ(pos, i);
        }
        return ids;
    }

    std::vector<int16_t> events;
    std::unique_ptr<TFixDatabase> db;
    TMTable *parent = nullptr;
    std::unique_ptr<TGroupQuery> query;
};

using Ids_ = std::vector<int32_t>;

TEST_F(MdbQueryInBracket, DeletedRecordsAreNotHandedOut)
{
    ASSERT_EQ(Ids(), (Ids_{2, 3, 4}));
    query->MoveTo(0);
    query->Edit();
    events.clear();
    db->BeginUpdate();
    parent->Delete(parent->Records(1)); // Id 2: current and in edit
    parent->Delete(parent->Records(2)); // Id 4
    EXPECT_EQ(Ids(), (Ids_{3}));
    EXPECT_EQ(query->Current(), nullptr);
    EXPECT_TRUE(events.empty());
    // Records that come in meanwhile wait for the notice, as before.
    FixInsert(parent, 6, "Eff", 1);
    EXPECT_EQ(Ids(), (Ids_{3}));
    db->EndUpdate();
    EXPECT_EQ(Ids(), (Ids_{3, 6}));
    EXPECT_EQ(query->Position, 0);
    EXPECT_EQ(IdOf(query->Current()), 3);
    // The edit goes on with the record now current.
    EXPECT_TRUE(query->State & vsEditing);
    EXPECT_EQ(parent->EditRecord(), query->Current());
    EXPECT_FALSE(events.empty());
    query->Cancel();

    db->BeginUpdate();
    parent->Clear();
    EXPECT_EQ(query->RecordCount(), 0);
    EXPECT_EQ(query->Current(), nullptr);
    db->EndUpdate();
    EXPECT_EQ(query->RecordCount(), 0);
    EXPECT_EQ(query->Position, -1);
}

TEST_F(MdbQueryInBracket, UndoInsideTheBracket)
{
    db->BeginUpdate();
    db->BeginAtomicAction("Add");
    auto five = FixRecord(parent, 5, "Eff", 1);
    TMRecord *rec = five.get();
    EXPECT_EQ(query->Insert(rec), 3);
    five.release();
    EXPECT_EQ(Ids(), (Ids_{2, 3, 4, 5}));
    parent->Delete(parent->Records(0)); // Id 1, not in the query
    db->Undo();                         // takes Id 5 out and puts Id 1 back, telling no table
    EXPECT_EQ(Ids(), (Ids_{2, 3, 4}));
    EXPECT_EQ(query->Current(), nullptr);
    db->EndUpdate();
    EXPECT_EQ(Ids(), (Ids_{2, 3, 4}));
    EXPECT_EQ(query->Position, -1); // the refresh at the old position finds nothing there
    EXPECT_EQ(query->Current(), nullptr);
    EXPECT_EQ(parent->RecordCount(), 4);
}

TEST_F(MdbQueryInBracket, StopsListeningWhenDestroyed)
{
    const int tables = TableChangeStation->ListenerCount();
    const int databases = DatabaseStation->ListenerCount();
    query.reset();
    EXPECT_EQ(TableChangeStation->ListenerCount(), tables - 1);
    EXPECT_EQ(DatabaseStation->ListenerCount(), databases - 1);
    db->BeginUpdate();
    parent->Delete(parent->Records(0));
    db->EndUpdate();
}

} // namespace
