/*
 * Pins down how a station delivers messages: in subscription order, with changes to the list in
 * mid-walk, nested broadcasts and throwing listeners. A listener is known by an address, so the
 * tests use plain local ints as owners and never read them. The message goes by reference, and
 * what one handler leaves in it is what the next one gets. A station's destructor broadcasts as
 * well, so the records that handlers write to are declared before the station.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/radio.h"

namespace {

struct Recorder {
    std::vector<std::string> calls;
    // The handler keeps a pointer to this Recorder, which must outlive the station. It logs name
    // and message number, such as "b:1".
    TRadioEvent Handler(const std::string &name)
    {
        return [this, name](TRadioStation &, int16_t &msg, void *sender) {
            calls.push_back(name + ":" + std::to_string(msg));
        };
    }
};

} // namespace

TEST(Radio, CallsInOrderAndPassesTheMessageOn)
{
    std::vector<int> seen; // outlives the station, whose destructor still broadcasts
    TRadioStation st;
    st.Broadcast(rmDataChanged, nullptr); // no listeners: nothing
    int a, b, c;
    void *sender = &seen;
    st.AddListener(&a, [&](TRadioStation &s, int16_t &msg, void *snd) {
        EXPECT_EQ(&s, &st);
        EXPECT_EQ(snd, sender);
        seen.push_back(msg);
        // The new value reaches b, which records 42 instead of rmTableChanged.
        msg = 42;
    });
    st.AddListener(&b, [&](TRadioStation &, int16_t &msg, void *) {
        seen.push_back(msg);
        // Leaving rmStop in the message ends the walk, so c never adds its 100.
        msg = rmStop;
    });
    st.AddListener(&c, [&](TRadioStation &, int16_t &msg, void *) { seen.push_back(100); });
    st.Broadcast(rmTableChanged, sender);
    EXPECT_EQ(seen, (std::vector<int>{rmTableChanged, 42}));
    // This handler reads sender, a local declared after the station and therefore gone when the
    // destructor broadcasts. It has to be unsubscribed first.
    st.RemoveListener(&a);
}

TEST(Radio, EnableRemoveAndDuplicates)
{
    Recorder r;
    TRadioStation st;
    int a, b, stranger;
    st.AddListener(&a, r.Handler("a1"));
    st.AddListener(&b, r.Handler("b"));
    // One owner may subscribe twice. The two entries are kept apart, each with its own handler and
    // enabled state.
    st.AddListener(&a, r.Handler("a2"));
    st.EnableListener(&stranger, false); // not subscribed: nothing
    st.RemoveListener(&stranger);
    st.EnableListener(&a, false); // the first entry of a only
    st.Broadcast(1, nullptr);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"b:1", "a2:1"}));
    r.calls.clear();
    // Removal takes the first entry of the owner whether enabled or not, so a2 goes on being
    // called.
    st.RemoveListener(&a); // removes the first (disabled) entry
    st.Broadcast(2, nullptr);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"b:2", "a2:2"}));
    EXPECT_EQ(st.ListenerCount(), 2);
}

TEST(Radio, NilListenerIsNeverCalled)
{
    bool called = false;
    TRadioStation st;
    // A null owner is accepted on subscribing but passed over when broadcasting.
    st.AddListener(nullptr, [&](TRadioStation &, int16_t &, void *) { called = true; });
    st.Broadcast(1, nullptr);
    EXPECT_FALSE(called);
}

TEST(Radio, DestroyingSendsStationClosingOnce)
{
    Recorder r;
    int a, b;
    {
        TRadioStation st;
        st.AddListener(&a, r.Handler("a"));
        st.AddListener(&b, r.Handler("b"));
        st.EnableListener(&b, false);
    }
    // The inner block ends the station's life before this check. The 0 is the closing message, and
    // b gets none because a disabled entry is skipped even then.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"a:0"}));
}

TEST(Radio, ChangesDuringABroadcast)
{
    std::vector<std::string> calls;
    TRadioStation st;
    int a, b, c, d, late;
    // a removes itself, b removes c (not yet visited), d removes b (already visited) and adds late.
    st.AddListener(&a, [&](TRadioStation &s, int16_t &, void *) {
        calls.push_back("a");
        s.RemoveListener(&a);
    });
    st.AddListener(&b, [&](TRadioStation &s, int16_t &, void *) {
        calls.push_back("b");
        s.RemoveListener(&c);
    });
    st.AddListener(&c, [&](TRadioStation &, int16_t &, void *) { calls.push_back("c"); });
    st.AddListener(&d, [&](TRadioStation &s, int16_t &, void *) {
        calls.push_back("d");
        s.RemoveListener(&b);
        s.AddListener(&late, [&](TRadioStation &, int16_t &, void *) { calls.push_back("late"); });
    });
    st.Broadcast(1, nullptr);
    // c was removed before its turn and is skipped. late was appended during the walk and has to
    // wait for the next broadcast.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "d"}));
    // Four entries, less a, c and b, plus late.
    EXPECT_EQ(st.ListenerCount(), 2);
    calls.clear();
    st.Broadcast(1, nullptr);
    // d subscribes late once more during this walk, but that new entry is not visited yet, so late
    // appears only once.
    EXPECT_EQ(calls, (std::vector<std::string>{"d", "late"}));
}

TEST(Radio, NestedBroadcastAndEnableDuringWalk)
{
    std::vector<std::string> calls;
    bool nested = false;
    TRadioStation st;
    int a, b, c;
    st.AddListener(&a, [&](TRadioStation &s, int16_t &msg, void *) {
        calls.push_back("a" + std::to_string(msg));
        // The flag lets only the first call broadcast again; without it the handler would recurse
        // without end.
        if (!nested) {
            nested = true;
            s.Broadcast(9, nullptr); // inner walk removes c; the outer walk must skip it too
        }
    });
    st.AddListener(&b, [&](TRadioStation &s, int16_t &msg, void *) {
        calls.push_back("b" + std::to_string(msg));
        if (msg == 9)
            s.RemoveListener(&c);
    });
    st.AddListener(&c, [&](TRadioStation &, int16_t &msg, void *) { calls.push_back("c" + std::to_string(msg)); });
    st.Broadcast(1, nullptr);
    // The outer walk calls a with 1, the inner one calls a and b with 9 and loses c, then the
    // outer walk resumes at b.
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "a9", "b9", "b1"}));
    EXPECT_EQ(st.ListenerCount(), 2);
    // With c already gone, these two removals leave st empty, so its closing broadcast calls
    // nobody.
    st.RemoveListener(&a);
    st.RemoveListener(&b);

    // Switching an entry off from inside a broadcast affects the entries not yet visited.
    calls.clear();
    int x, y;
    TRadioStation st2;
    st2.AddListener(&x, [&](TRadioStation &s, int16_t &, void *) {
        calls.push_back("x");
        s.EnableListener(&y, false);
    });
    st2.AddListener(&y, [&](TRadioStation &, int16_t &, void *) { calls.push_back("y"); });
    st2.Broadcast(1, nullptr);
    EXPECT_EQ(calls, std::vector<std::string>{"x"});
}

TEST(Radio, ListenerThatThrowsLeavesTheStationUsable)
{
    int calls = 0;
    TRadioStation st;
    int a, b;
    st.AddListener(&a, [&](TRadioStation &s, int16_t &, void *) {
        // Removing itself before the throw also keeps this handler from throwing again when the
        // destructor broadcasts.
        s.RemoveListener(&a);
        throw std::runtime_error("x");
    });
    st.AddListener(&b, [&](TRadioStation &, int16_t &, void *) { ++calls; });
    EXPECT_THROW(st.Broadcast(1, nullptr), std::runtime_error);
    // The exception reaches the caller of Broadcast, yet the removal made during the broken walk
    // still takes effect.
    EXPECT_EQ(st.ListenerCount(), 1);
    st.Broadcast(1, nullptr);
    EXPECT_EQ(calls, 1);
}

TEST(Radio, GlobalStations)
{
    InitRadioStations();
    ASSERT_NE(TableChangeStation, nullptr);
    ASSERT_NE(DataChangeStation, nullptr);
    ASSERT_NE(DatabaseStation, nullptr);
    std::vector<TRadioStation *> closing;
    int l;
    auto h = [&](TRadioStation &s, int16_t &msg, void *) {
        if (msg == rmStationClosing)
            closing.push_back(&s);
    };
    // DoneRadioStations sets the globals to null, so the addresses are copied beforehand.
    // Afterwards they are only compared, never followed.
    TRadioStation *t = TableChangeStation, *d = DataChangeStation, *b = DatabaseStation;
    // Subscribing in the reverse of the expected order shows that the closing order does not come
    // from the order of subscription.
    DatabaseStation->AddListener(&l, h);
    DataChangeStation->AddListener(&l, h);
    TableChangeStation->AddListener(&l, h);
    DoneRadioStations();
    EXPECT_EQ(closing, (std::vector<TRadioStation *>{t, d, b}));
    EXPECT_EQ(TableChangeStation, nullptr);
    EXPECT_EQ(DatabaseStation, nullptr);
}
