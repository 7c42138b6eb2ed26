/*
 * Tests the editor lock, which combines two independent conditions: held by a named holder, and
 * read-only. The fixture creates the radio stations and the global lock for a test, and listens on
 * the database station, so that a test can compare return values, exception texts and broadcast
 * notices. Single tests cover refusals, scoped holders, the read-only state and listeners that
 * lock again; StateTable walks the combinations of starting state and operation. The last test
 * uses a lock of its own with no station present.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/radio.h"
#include "grammar/editlock.h"

namespace {

// Records the edit lock's notices on the database station together with the state each listener
// saw when it was called.
struct Notice {
    int16_t msg;
    void *sender;
    bool locked;
    bool readOnly;
    std::string lockedBy;
    bool operator==(const Notice &) const = default;
};

class EditLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stations come first: the listener below needs DatabaseStation, and it reads
        // EditorLocker when a notice arrives. TearDown undoes the steps in reverse.
        InitRadioStations();
        InitEditorLocker();
        DatabaseStation->AddListener(this, [this](TRadioStation &, int16_t &msg, void *sender) {
            // The closing notice belongs to the station, not to the lock, so it is kept out of the
            // record.
            if (msg == rmStationClosing)
                return;
            // The state is read inside the callback, so a lock that broadcast before updating
            // itself would be recorded with its old values and fail the comparisons.
            notices.push_back({msg, sender, EditorLocker->IsLocked(), EditorLocker->IsReadOnly(),
                               EditorLocker->GetLockedBy()});
        });
    }
    void TearDown() override
    {
        DatabaseStation->RemoveListener(this);
        DoneEditorLocker();
        DoneRadioStations();
    }

    std::vector<int16_t> Codes() const
    {
        std::vector<int16_t> r;
        for (const Notice &n : notices)
            r.push_back(n.msg);
        return r;
    }

    // The message of the EEdLocker raised by F, and whether it was of class E.
    template <class E, class F> static std::string Refusal(F &&f)
    {
        try {
            f();
        } catch (const E &e) {
            return e.what();
        } catch (const std::exception &e) {
            // An exception of another class comes back with a prefix, so the caller's text
            // comparison fails and shows what was raised instead.
            return std::string("wrong class: ") + e.what();
        }
        return "no exception";
    }

    TEditorLocker &L() { return *EditorLocker; }
    std::vector<Notice> notices;
};

// A grammar mark whose answer the test sets by hand, so that FollowGLRMark can be driven without a
// real grammar.
struct FakeGrammar : TGLRMark {
    bool touched = false;
    bool IsGLRTouched() const override { return touched; }
};

} // namespace

TEST_F(EditLockTest, NewLockIsFreeAndWritable)
{
    ASSERT_NE(EditorLocker, nullptr);
    EXPECT_FALSE(L().IsLocked());
    EXPECT_FALSE(L().IsReadOnly());
    EXPECT_EQ(L().GetLockedBy(), "");
    // CheckOperation answers true when the operation is blocked, so false here means that editing
    // may go on.
    EXPECT_FALSE(L().CheckOperation(true, true));
    EXPECT_TRUE(notices.empty());
}

TEST_F(EditLockTest, SecondHolderIsRefusedWithTheHoldersName)
{
    EXPECT_TRUE(L().Lock("SC Editor", true, true));
    EXPECT_EQ(notices, (std::vector<Notice>{{rmEditorLocked, EditorLocker, true, false, "SC Editor"}}));

    // Any second Lock is refused, also one by the holder under its own name; nothing changes.
    for (const char *name : {"New Expression", "SC Editor"}) {
        for (bool checkReadOnly : {true, false}) {
            EXPECT_EQ(Refusal<EEdCouldNotReserveLock>([&] { L().Lock(name, checkReadOnly, true); }),
                      "Could not enter edit mode!\rEditor is locked by: SC Editor");
            EXPECT_FALSE(L().Lock(name, checkReadOnly, false));
        }
    }
    EXPECT_EQ(L().GetLockedBy(), "SC Editor");
    EXPECT_EQ(notices.size(), 1u);

    // The first argument asks for the read-only check, the second for an exception instead of a
    // result. A held lock blocks even with both off.
    EXPECT_TRUE(L().CheckOperation(false, false));
    EXPECT_EQ(Refusal<EEdLocked>([&] { L().CheckOperation(false, true); }),
              "Operation could not be completed!\rEditor is locked by: SC Editor");

    L().Unlock();
    EXPECT_FALSE(L().IsLocked());
    EXPECT_EQ(L().GetLockedBy(), "");
    // The listener saw the empty name, so the holder is cleared before the notice goes out.
    EXPECT_EQ(notices.back(), (Notice{rmEditorUnlocked, EditorLocker, false, false, ""}));
    EXPECT_TRUE(L().Lock("New Expression", true, true));
    EXPECT_EQ(L().GetLockedBy(), "New Expression");
}

TEST_F(EditLockTest, HolderNameIsCutToFortyCharacters)
{
    const std::string name50 = "Diagram Designer: Delete Intra Constraint, again!";
    ASSERT_EQ(name50.size(), 49u);
    // 49 characters plus one make 50, so ten are lost in the cut to 40. The refusal below must
    // quote the shortened name too.
    const std::string longName = name50 + "x";
    EXPECT_TRUE(L().Lock(longName, true, true));
    EXPECT_EQ(L().GetLockedBy(), longName.substr(0, 40));
    EXPECT_EQ(Refusal<EEdCouldNotReserveLock>([&] { L().Lock("Checks", false, true); }),
              "Could not enter edit mode!\rEditor is locked by: " + longName.substr(0, 40));
}

TEST_F(EditLockTest, ReleaseByTheHolderOnly)
{
    {
        TEditLockHolder first(L(), "IG Viewer: Edit OTFT", false);
        EXPECT_TRUE(first.Holds());
        // A refused second holder raises and, never having held the lock, cannot release it.
        EXPECT_EQ(Refusal<EEdCouldNotReserveLock>([&] { TEditLockHolder second(L(), "Checks", false); }),
                  "Could not enter edit mode!\rEditor is locked by: IG Viewer: Edit OTFT");
        EXPECT_TRUE(L().IsLocked());
        // Neither zero nor a number other than the current token may end the holding; the name
        // staying in place shows that both calls changed nothing.
        EXPECT_FALSE(L().UnlockHolder(0));
        EXPECT_FALSE(L().UnlockHolder(L().HolderToken() + 1));
        EXPECT_EQ(L().GetLockedBy(), "IG Viewer: Edit OTFT");
    }
    EXPECT_FALSE(L().IsLocked()); // released when the holder's scope ended
    EXPECT_EQ(Codes(), (std::vector<int16_t>{rmEditorLocked, rmEditorUnlocked}));

    // A stale holding does not release a later holder's lock, even under the same name.
    TEditLockHolder stale(L(), "Edit population", true);
    // Unlock asks for no token, so it ends the holding while the stale object still exists. The
    // next holder gets a new token, which is how the two are told apart despite the equal name.
    L().Unlock();
    TEditLockHolder current(L(), "Edit population", true);
    EXPECT_FALSE(stale.Holds());
    stale.Release();
    EXPECT_TRUE(L().IsLocked());
    EXPECT_TRUE(current.Holds());
    current.Release();
    EXPECT_FALSE(L().IsLocked());
    current.Release(); // a second release does nothing
    // Three pairs, from first, stale and current. The refused second holder, the stale release and
    // the repeated release add no notice.
    EXPECT_EQ(Codes(), (std::vector<int16_t>{rmEditorLocked, rmEditorUnlocked, rmEditorLocked,
                                             rmEditorUnlocked, rmEditorLocked, rmEditorUnlocked}));
}

TEST_F(EditLockTest, HolderReleasesAfterAnException)
{
    try {
        // Unwinding destroys h before the handler is entered, and its destructor gives the lock
        // back.
        TEditLockHolder h(L(), "GLR Algorithm", false);
        throw std::runtime_error("failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(L().IsLocked());
}

TEST_F(EditLockTest, ReadOnlyState)
{
    EXPECT_TRUE(L().SetReadOnly(true));
    // Becoming read-only is announced with the same code as locking, so a listener has to look at
    // the state to tell them apart: here locked is false and read-only true.
    EXPECT_EQ(notices, (std::vector<Notice>{{rmEditorLocked, EditorLocker, false, true, ""}}));

    // Editing that checks read-only is refused; the Lock message has no full stop.
    EXPECT_EQ(Refusal<EEdCouldNotReserveLock>([&] { L().Lock("New Expression", true, true); }),
              "Information Grammar is readonly");
    EXPECT_FALSE(L().Lock("New Expression", true, false));
    EXPECT_EQ(Refusal<EEdLocked>([&] { L().CheckOperation(true, true); }),
              "Operation could not be completed!\rInformation Grammar is readonly.");
    EXPECT_TRUE(L().CheckOperation(true, false));
    // With the read-only check off, a grammar that is read-only but not locked does not block the
    // operation.
    EXPECT_FALSE(L().CheckOperation(false, false));
    EXPECT_FALSE(L().CheckOperation(false, true));

    // A second SetReadOnly is refused: silently without RaiseOnFail, raising with it.
    EXPECT_FALSE(L().SetReadOnly(false));
    EXPECT_EQ(Refusal<EEdCouldNotReserveLock>([&] { L().SetReadOnly(true); }),
              "Information Grammar is readonly");
    EXPECT_EQ(notices.size(), 1u);

    // Without the read-only check the lock is granted; releasing it leaves the grammar read-only.
    EXPECT_TRUE(L().Lock("Checks", false, true));
    EXPECT_EQ(notices.back(), (Notice{rmEditorLocked, EditorLocker, true, true, "Checks"}));
    L().Unlock();
    EXPECT_TRUE(L().IsReadOnly());
    EXPECT_EQ(notices.back(), (Notice{rmEditorUnlocked, EditorLocker, false, true, ""}));

    L().ClearReadOnly();
    EXPECT_EQ(notices.back(), (Notice{rmEditorUnlocked, EditorLocker, false, false, ""}));
    EXPECT_TRUE(L().Lock("New Expression", true, true));
}

TEST_F(EditLockTest, LockTestedBeforeReadOnly)
{
    EXPECT_TRUE(L().Lock("GLR Algorithm", false, true));
    EXPECT_TRUE(L().SetReadOnly(true)); // a held lock stays held
    EXPECT_TRUE(L().IsLocked());
    // Both conditions hold here, and the text names the holder, which shows that the lock is
    // examined before the read-only state.
    EXPECT_EQ(Refusal<EEdLocked>([&] { L().CheckOperation(true, true); }),
              "Operation could not be completed!\rEditor is locked by: GLR Algorithm");
    EXPECT_EQ(Refusal<EEdCouldNotReserveLock>([&] { L().Lock("SC Editor", true, true); }),
              "Could not enter edit mode!\rEditor is locked by: GLR Algorithm");
    L().ClearReadOnly();
    EXPECT_TRUE(L().IsLocked()); // locked, writable
    // The second rmEditorLocked comes from SetReadOnly and the closing rmEditorUnlocked from
    // ClearReadOnly; the lock itself was not released.
    EXPECT_EQ(Codes(), (std::vector<int16_t>{rmEditorLocked, rmEditorLocked, rmEditorUnlocked}));
}

TEST_F(EditLockTest, NothingChangedBroadcastsNothing)
{
    L().Unlock();
    L().ClearReadOnly();
    EXPECT_FALSE(L().UnlockHolder(1));
    EXPECT_TRUE(notices.empty());
}

// Every cell of the four-state table: the state reached, and whether a notice went out.
TEST_F(EditLockTest, StateTable)
{
    // The values index the columns of Row::to, so their order must match the order of the states
    // in the rows below.
    enum Op { LockChecked, LockUnchecked, Unlock, SetRO, ClearRO };
    struct State {
        bool locked, readOnly;
        bool operator==(const State &) const = default;
    };
    struct Row {
        State from;
        State to[5];
    };
    // F is free, L locked, W writable and R read-only.
    const State FW{false, false}, LW{true, false}, FR{false, true}, LR{true, true};
    // Example: from FR a checked lock is refused and stays FR, while an unchecked one is granted
    // and gives LR.
    const Row rows[] = {
        {FW, {LW, LW, FW, FR, FW}},
        {LW, {LW, LW, FW, LR, LW}},
        {FR, {FR, LR, FR, FR, FW}},
        {LR, {LR, LR, FR, LR, LW}},
    };
    for (const Row &row : rows) {
        for (int op = 0; op < 5; ++op) {
            // Brings the lock back to free and writable, whatever the previous cell left behind,
            // before the starting state is built.
            L().Unlock();
            L().ClearReadOnly();
            if (row.from.locked)
                L().Lock("holder", false, true);
            if (row.from.readOnly)
                L().SetReadOnly(true);
            // Drops the notices caused by the setup, so that the count below belongs to the tested
            // operation alone.
            notices.clear();
            switch (op) {
            case LockChecked:
                L().Lock("other", true, false);
                break;
            case LockUnchecked:
                L().Lock("other", false, false);
                break;
            case Unlock:
                L().Unlock();
                break;
            case SetRO:
                L().SetReadOnly(false);
                break;
            case ClearRO:
                L().ClearReadOnly();
                break;
            }
            const State got{L().IsLocked(), L().IsReadOnly()};
            const State want = row.to[op];
            EXPECT_EQ(got, want) << "from " << row.from.locked << row.from.readOnly << " op " << op;
            const bool changed = !(want == row.from);
            // An assertion that stops the test, because the code below reads notices[0].
            ASSERT_EQ(notices.size(), changed ? 1u : 0u) << "from " << row.from.locked << row.from.readOnly
                                                         << " op " << op;
            if (changed) {
                // Gaining either condition is announced as locked, losing one as unlocked. From
                // LR, Unlock leads to FR: nothing is gained, so rmEditorUnlocked is expected.
                const bool gained = (want.locked && !row.from.locked) || (want.readOnly && !row.from.readOnly);
                EXPECT_EQ(notices[0].msg, gained ? rmEditorLocked : rmEditorUnlocked);
                EXPECT_EQ(notices[0].sender, EditorLocker);
            }
        }
    }
}

TEST_F(EditLockTest, ReadOnlyFollowsTheGLRMark)
{
    FakeGrammar g;
    L().FollowGLRMark(g); // not touched, not read-only: nothing
    EXPECT_TRUE(notices.empty());

    g.touched = true;
    L().FollowGLRMark(g);
    EXPECT_TRUE(L().IsReadOnly());
    L().FollowGLRMark(g); // already read-only: silent
    EXPECT_EQ(Codes(), (std::vector<int16_t>{rmEditorLocked}));
    EXPECT_EQ(Refusal<EEdCouldNotReserveLock>([&] { L().Lock("New Expression", true, true); }),
              "Information Grammar is readonly");

    // The GLR action undone: the mark is gone and editing is allowed again.
    g.touched = false;
    L().FollowGLRMark(g);
    EXPECT_FALSE(L().IsReadOnly());
    EXPECT_EQ(Codes(), (std::vector<int16_t>{rmEditorLocked, rmEditorUnlocked}));
    EXPECT_TRUE(L().Lock("New Expression", true, true));
}

TEST_F(EditLockTest, ListenersSeeTheNewStateInOrderAndMayLockAgain)
{
    // A second listener that takes the lock for itself once the first holder lets go.
    int other;
    std::vector<std::string> order;
    // The address of a local variable serves as the key under which this listener is later
    // removed.
    DatabaseStation->AddListener(&other, [&](TRadioStation &, int16_t &msg, void *) {
        order.push_back("other:" + std::to_string(msg));
        // The lock is taken from within the unlock broadcast, so its own notice is sent while
        // Release is still running.
        if (msg == rmEditorUnlocked && !EditorLocker->IsLocked())
            EditorLocker->Lock("Checks", false, true);
    });
    TEditLockHolder h(L(), "SC Editor", true);
    h.Release();
    EXPECT_EQ(L().GetLockedBy(), "Checks");
    EXPECT_EQ(Codes(), (std::vector<int16_t>{rmEditorLocked, rmEditorUnlocked, rmEditorLocked}));
    // The codes 5 and 6 are rmEditorLocked and rmEditorUnlocked. The entry is pushed before Lock
    // is called, so the nested 5 follows the 6.
    EXPECT_EQ(order, (std::vector<std::string>{"other:5", "other:6", "other:5"}));
    h.Release(); // the holding is over: the new holder keeps the lock
    EXPECT_EQ(L().GetLockedBy(), "Checks");
    // The callback refers to the local vector order, so it must leave the station before the test
    // returns.
    DatabaseStation->RemoveListener(&other);
}

// A plain TEST runs without the fixture, so no station exists and the lock has to change state
// with nobody to notify.
TEST(EditLockWithoutStations, WorksWithoutABroadcastStation)
{
    ASSERT_EQ(DatabaseStation, nullptr);
    TEditorLocker l;
    EXPECT_TRUE(l.Lock("New Expression", true, true));
    EXPECT_TRUE(l.SetReadOnly(true));
    l.Unlock();
    l.ClearReadOnly();
    EXPECT_FALSE(l.IsLocked());
    EXPECT_FALSE(l.IsReadOnly());
}
