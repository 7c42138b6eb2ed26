/*
 * Checks the sorted pointer list under the tables and indexes, together with the columns, stream
 * forms and error messages that go with it. Small cases fix single rules such as the place of
 * equal items, bounds, growth and who frees what. Two long randomized tests apply the same
 * operations to a list and to a plain vector and compare them after and between the steps.
 * Ownership matters throughout: an item belongs to the list once it has been added, but stays with
 * the caller when the list refuses it, which is why candidates for refusal are held in a
 * unique_ptr.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/mdbcolumn.h"
#include "engine/mdblist.h"
#include "engine/mdbtable.h"
#include "platform/stream.h"
#include "support/mdbfixture.h"

namespace {

// Columns compare by number, which makes them handy list items.
TMColumn *Col(int16_t n, const std::string &name = "c")
{
    // The caller gets a bare pointer and has to hand it to a list or to a unique_ptr.
    return new TMColumn(n, ctLongInt, name, name, true, false, true, true, false, 4, 4, 0, false);
}

template <class E> std::string MessageOf(void (*f)())
{
    try {
        f();
    } catch (const E &e) {
        return e.what();
    }
    return "<none>";
}

TEST(MdbList, FindIsLeftmostBinarySearch)
{
    TMList list(0, false); // duplicates allowed
    // The odd starting value shows that Find writes the position even when it finds nothing: an
    // empty list has to set it to 0.
    int16_t pos = 99;
    std::unique_ptr<TMColumn> one(Col(1));
    EXPECT_FALSE(list.Find(one.get(), pos));
    EXPECT_EQ(pos, 0);

    std::vector<TMColumn *> same;
    for (int16_t n : {1, 2, 3, 4})
        list.Add(Col(n));
    // Each new 5 goes in front of the earlier ones at position 4, so the three end up reversed:
    // same[2] at 4, same[1] at 5 and same[0] at 6.
    for (int i = 0; i < 3; ++i) {
        same.push_back(Col(5));
        list.Add(same.back());
    }
    list.Add(Col(9));
    // The last one added of the equal items stands first.
    TMColumn key(5, 0, "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(list.Find(&key, pos));
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(list.Items(4), same[2]);
    EXPECT_EQ(list.IndexOf(same[0]), 6); // the very same object
    TMColumn *fourth = Col(5);
    EXPECT_EQ(list.Add(fourth), 4);
    EXPECT_EQ(list.IndexOf(&key), -1); // an equal copy is not the same object

    // When nothing matches, the position is the place where the key would be inserted, for a key
    // above all others the end of the list.
    TMColumn big(100, 0, "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_FALSE(list.Find(&big, pos));
    EXPECT_EQ(pos, list.Count());
}

TEST(MdbList, UniqueListFindsCopiesAndRefusesEqualKeys)
{
    TMIndex index(0, "Main", true, false);
    for (int16_t n : {10, 20, 30})
        index.Add(Col(n));
    TMColumn copy(30, 0, "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // With unique keys an equal key is enough for IndexOf, so a copy is found. In the list with
    // duplicates above, only the very same object counts.
    EXPECT_EQ(index.IndexOf(&copy), 2);
    std::unique_ptr<TMColumn> dup(Col(20));
    try {
        index.Add(dup.get());
        FAIL();
    } catch (const EMemDBIndexViolation &e) {
        EXPECT_STREQ(e.what(), "Internal index violation on index 'Main'.");
    }
    // The refused item must not have left a trace in the index.
    EXPECT_EQ(index.Count(), 3);
    TMList plain(0, true);
    plain.Add(Col(1));
    std::unique_ptr<TMColumn> dup2(Col(1));
    try {
        plain.Add(dup2.get());
        FAIL();
    } catch (const EMemDBIndexViolation &e) {
        EXPECT_STREQ(e.what(), "Internal index violation on TMList.");
    }
}

TEST(MdbList, BoundsAndRemove)
{
    TMList list(0, true);
    list.Add(Col(1));
    // With a single item, -1 and 1 are the nearest positions outside on either side.
    for (int16_t bad : {-1, 1}) {
        EXPECT_THROW(list.Items(bad), EMemDBPosOutOfBounds);
        EXPECT_THROW(list.DeleteAt(bad), EMemDBPosOutOfBounds);
        EXPECT_THROW(list.FreeAt(bad), EMemDBPosOutOfBounds);
    }
    // Position 1 would still be allowed for an insertion, as it means appending to the one item; 2
    // would leave a gap.
    std::unique_ptr<TMColumn> c(Col(3));
    EXPECT_THROW(list.InsertAt(2, c.get()), EMemDBPosOutOfBounds);
    EXPECT_THROW(list.Remove(c.get()), EMemDBPosOutOfBounds);
    try {
        list.Items(5);
    } catch (const EMemDB &e) {
        EXPECT_STREQ(e.what(), "Record not found.");
    }
    EXPECT_EQ(list.Count(), 1);
}

TEST(MdbList, GrowsInStepsUpToTheCapacityLimit)
{
    TMList list(0, true);
    std::vector<int16_t> caps;
    for (int16_t i = 0; i < 40; ++i) {
        list.InsertAt(i, Col(i));
        if (caps.empty() || caps.back() != list.Capacity())
            caps.push_back(list.Capacity());
    }
    // The capacity doubles from 4 to 32 and then grows by 50, to 82. Only changes are recorded, so
    // 40 insertions give five entries.
    EXPECT_EQ(caps, (std::vector<int16_t>{4, 8, 16, 32, 82}));
    for (int16_t i = 40; i < 16382; ++i)
        list.InsertAt(i, Col(i));
    EXPECT_EQ(list.Capacity(), 16382);
    // At 16382 items the list no longer grows by itself. The refused column stays with the
    // unique_ptr and is added again after the explicit SetCapacity.
    std::unique_ptr<TMColumn> last(Col(16382));
    try {
        list.Add(last.get());
        FAIL();
    } catch (const EMemDBCapacityError &e) {
        EXPECT_STREQ(e.what(), "Maximum database capacity reached.");
    }
    EXPECT_EQ(list.Count(), 16382);
    list.SetCapacity(16383); // set explicitly, the last entry fits
    // The list takes over the column here, so the unique_ptr has to let go of it.
    list.Add(last.release());
    EXPECT_EQ(list.Count(), 16383);
    // One above the largest capacity is refused, and so is a capacity below the current count,
    // which would otherwise cut off items.
    EXPECT_THROW(list.SetCapacity(16384), EMemDBCapacityError);
    EXPECT_THROW(list.SetCapacity(100), EMemDBCapacityError);
}

// Records its number in a shared log when destroyed.
struct Tracked : TMColumn {
    // The log is held by reference and written in the destructor, so it has to outlive the object.
    Tracked(int16_t n, std::vector<int> &log) : TMColumn(n, 0, "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0), log_(log) {}
    ~Tracked() override { log_.push_back(Number); }
    std::vector<int> &log_;
};

TEST(MdbList, FreeAllFreesLastFirstAndClearFreesNothing)
{
    // Declared first and therefore destroyed last: the column kept below still writes to the log
    // when it goes out of scope.
    std::vector<int> log;
    {
        TMList list(0, true);
        for (int16_t n = 1; n <= 5; ++n)
            list.Add(new Tracked(n, log));
        list.FreeAll();
        EXPECT_EQ(log, (std::vector<int>{5, 4, 3, 2, 1}));
        EXPECT_EQ(list.Capacity(), 0);
    }
    // This column lives on the stack, so the list must never delete it. Clear drops the pointer
    // without freeing it, and has to run before the list is destroyed.
    Tracked kept(7, log);
    TMList other(0, true);
    other.Add(&kept);
    other.Clear();
    EXPECT_EQ(other.Count(), 0);
    // Still five entries: neither the end of the first list nor Clear has destroyed anything
    // further.
    EXPECT_EQ(log.size(), 5u);
}

// Large lists against the same additions made one by one into a plain array: the order (equal
// items newest first), the places Add returns, refused equal keys, and every other operation
// mixed in between.
// A column that gives its number as order key, so that lists of them search their keys.
struct KeyedCol : TMColumn {
    using TMColumn::TMColumn;
    // The key has to rise in the same order as Number, since a list may search by keys in place of
    // comparing the items themselves.
    bool OrderKey(int16_t, uint64_t &Key) const override
    {
        Key = OrderOf(Number);
        return true;
    }
};

// How the items of a list are made: without order keys, with them, or with them except now and
// then one without (the list then stops keeping keys until it is empty again).
enum class Keys { None, All, Mixed };

TEST(MdbList, LargeListsKeepTheOrderOfSingleAdditions)
{
    for (Keys keys : {Keys::None, Keys::All, Keys::Mixed})
    for (bool unique : {false, true})
        for (int range : {40, 3000, 100000}) {
            // With only 40 possible keys a unique list would soon be full and refuse nearly every
            // addition.
            if (unique && range < 3000)
                continue;
            SCOPED_TRACE(std::string(unique ? "unique" : "duplicates") + " keys below " + std::to_string(range) +
                         (keys == Keys::None ? ", no order keys" : keys == Keys::All ? ", order keys" : ", mixed"));
            // The seed is fixed, so a failure can be repeated. It does not depend on the kind of
            // keys, so all three kinds go through the same sequence of operations.
            std::mt19937 rng(uint32_t(range) + (unique ? 1u : 0u));
            int made = 0;
            // Hides the Col above within this test. In mixed mode each 997th column made has no
            // order key; search keys and refused items count towards that number too.
            auto Col = [&](int16_t n) -> TMColumn * {
                ++made;
                if (keys == Keys::None || (keys == Keys::Mixed && made % 997 == 0))
                    return new TMColumn(n, ctLongInt, "c", "c", true, false, true, true, false, 4, 4, 0, false);
                return new KeyedCol(n, ctLongInt, "c", "c", true, false, true, true, false, 4, 4, 0, false);
            };
            TMList list(0, unique);
            std::vector<TMColumn *> model;
            // Gives the place of the first item whose number is not below n, which is where the
            // list should put a new one. For numbers 2, 5, 5, 9 it is 1 for n = 5 and 3 for n = 6.
            auto place = [&](int16_t n) {
                return int16_t(std::lower_bound(model.begin(), model.end(), n,
                                                [](TMColumn *c, int16_t v) { return c->Number < v; }) -
                               model.begin());
            };
            for (int step = 0; step < 6000; ++step) {
                // In the widest range each third step uses the step number itself, which mixes a
                // rising series into the random keys. The limit of 30000 keeps the numbers within
                // int16_t.
                const int16_t n = int16_t(range > 30000 && step % 3 == 0 ? step : rng() % unsigned(std::min(range, 30000)));
                const int16_t at = place(n);
                const bool taken = at < int16_t(model.size()) && model[size_t(at)]->Number == n;
                std::unique_ptr<TMColumn> item(Col(n));
                if (unique && taken) {
                    EXPECT_THROW(list.Add(item.get()), EMemDBIndexViolation);
                    continue;
                }
                ASSERT_EQ(list.Add(item.get()), at);
                // Released only after the list has accepted the item, so that a refused one is
                // freed by the unique_ptr. The vector merely refers to items that the list owns.
                model.insert(model.begin() + at, item.release());
                ASSERT_EQ(list.Count(), int16_t(model.size()));
                // Five of 64 outcomes lead to another operation, so additions mostly come in
                // longer runs with a read, removal or search breaking in at random places.
                switch (rng() % 64) {
                case 0: { // a read in between
                    int16_t p = int16_t(rng() % model.size());
                    ASSERT_EQ(list.Items(p), model[size_t(p)]);
                    break;
                }
                case 1: { // a removal in between
                    int16_t p = int16_t(rng() % model.size());
                    // The item is deleted by this call; its pointer in the model must go before
                    // anything reads through it again.
                    list.FreeAt(p);
                    model.erase(model.begin() + p);
                    break;
                }
                case 2: { // a search in between, with and without an order key
                    std::unique_ptr<TMColumn> key(Col(int16_t(rng() % 30000)));
                    TMColumn plain(key->Number, 0, "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0);
                    const int16_t want = place(key->Number);
                    const bool there = want < int16_t(model.size()) && model[size_t(want)]->Number == key->Number;
                    // A search key that offers no order key must lead to the same place as one
                    // that does, whether or not the list keeps keys at the time.
                    for (const TMColumn *k : {key.get(), &plain}) {
                        int16_t p = -1;
                        ASSERT_EQ(list.Find(k, p), there);
                        ASSERT_EQ(p, want);
                    }
                    break;
                }
                case 4: { // emptied now and then: the list decides anew whether it keeps keys
                    // Together with the outer draw this empties the list about once in 512
                    // accepted additions.
                    if (rng() % 8 != 0)
                        break;
                    list.FreeAll();
                    model.clear();
                    break;
                }
                case 3: { // a placed insertion in between
                    // The number n was added a moment ago, so placing another n would break the
                    // uniqueness of the list.
                    if (unique)
                        break;
                    int16_t p = place(n);
                    TMColumn *c = Col(n);
                    list.InsertAt(p, c);
                    model.insert(model.begin() + p, c);
                    break;
                }
                default:
                    break;
                }
            }
            ASSERT_EQ(list.Count(), int16_t(model.size()));
            for (size_t i = 0; i < model.size(); i += 3)
                ASSERT_EQ(list.Items(int16_t(i)), model[i]) << "at " << i;
            for (size_t i = 0; i < model.size(); ++i)
                ASSERT_EQ(list.Data()[i], model[i]) << "at " << i;
            for (size_t i = 0; i < model.size(); i += 7)
                EXPECT_EQ(list.IndexOf(model[i]), unique ? place(model[i]->Number) : int16_t(i));
            // Removing by a condition keeps the others in order, keys with them.
            std::vector<TMColumn *> gone;
            // RemoveWhere takes the items out without freeing them, so the callback collects them
            // for deletion afterwards.
            list.RemoveWhere([&](TMBase *item, int16_t) {
                const bool odd = static_cast<TMColumn *>(item)->Number % 2 != 0;
                if (odd)
                    gone.push_back(static_cast<TMColumn *>(item));
                return odd;
            });
            // This has to come before the deletion below, because the condition still reads Number
            // from the removed columns.
            model.erase(std::remove_if(model.begin(), model.end(), [](TMColumn *c) { return c->Number % 2 != 0; }),
                        model.end());
            for (TMColumn *c : gone)
                delete c;
            ASSERT_EQ(list.Count(), int16_t(model.size()));
            // Multiples of 149 from 0 to 29651 spread the searches over the whole range of
            // numbers. If keys and items had shifted differently during the removal, the places
            // found would be wrong.
            for (int16_t n = 0; n < 200; ++n) {
                std::unique_ptr<TMColumn> key(Col(int16_t(n * 149 % 30000)));
                int16_t p = -1;
                const int16_t want = place(key->Number);
                ASSERT_EQ(list.Find(key.get(), p), want < int16_t(model.size()) && model[size_t(want)]->Number == key->Number);
                ASSERT_EQ(p, want);
            }
        }
}

// Insertions at places, as undo makes them, into a large list: every item is where the insertions
// one by one would have put it, read singly in between and as a whole at the end.
TEST(MdbList, PlacedInsertionsIntoLargeLists)
{
    // The columns are numbered by step but inserted anywhere, so this list is not sorted. It is
    // therefore checked by position only and never searched.
    std::mt19937 rng(5);
    TMList list(0, false);
    std::vector<TMColumn *> model;
    for (int step = 0; step < 5000; ++step) {
        const int16_t count = int16_t(model.size());
        int16_t at;
        // A quarter of the insertions go to the front, a quarter to the end and the rest to a
        // random place. The random places run from 0 to count inclusive, as the end is a valid
        // place as well.
        switch (rng() % 4) {
        case 0: at = 0; break;
        case 1: at = count; break;
        default: at = int16_t(rng() % unsigned(count + 1)); break;
        }
        TMColumn *c = Col(int16_t(step));
        list.InsertAt(at, c);
        model.insert(model.begin() + at, c);
        if (rng() % 8 == 0) {
            const int16_t p = int16_t(rng() % model.size());
            ASSERT_EQ(list.Items(p), model[size_t(p)]) << "step " << step;
        }
        if (rng() % 500 == 0) {
            const int16_t p = int16_t(rng() % model.size());
            list.FreeAt(p);
            model.erase(model.begin() + p);
        }
    }
    ASSERT_EQ(list.Count(), int16_t(model.size()));
    for (size_t i = 0; i < model.size(); ++i)
        ASSERT_EQ(list.Data()[i], model[i]) << "at " << i;
    // One past the end is the first place refused. The call throws, so the item that is already in
    // the list does not get in twice.
    EXPECT_THROW(list.InsertAt(int16_t(model.size() + 1), model[0]), EMemDBPosOutOfBounds);
}

TEST(MdbList, SameItems)
{
    TMList a(0, true), b(0, true);
    EXPECT_TRUE(a.SameItems(b));
    a.Add(Col(1));
    EXPECT_FALSE(a.SameItems(b));
    b.Add(Col(1));
    // The two columns are different objects with the same number, so the comparison goes by the
    // items' order and not by their addresses.
    EXPECT_TRUE(a.SameItems(b));
    a.Add(Col(2));
    b.Add(Col(3));
    // The counts are equal here, so the difference in the last item alone has to be noticed.
    EXPECT_FALSE(a.SameItems(b));
}

TEST(MdbList, StreamFormsOfListsAndIndexes)
{
    InitFixtureServices();
    TMDataBase db;
    TMTable table(0, "T", &db, &TFixRecord::ClassInfo);
    TMIndex index(0, "Main", true, true);
    for (int32_t id : {3, 1, 2}) {
        auto r = FixRecord(&table, id, "n" + std::to_string(id));
        index.Add(r.release());
    }
    TMemoryStream s;
    index.Store(s, true); // header only: header and class id, no items
    const std::vector<uint8_t> header{0, 0, 1, 0, 3, 0, 4, 0, 0x84, 0x03, 4, 'M', 'a', 'i', 'n', 1};
    EXPECT_EQ(s.Data(), header);
    s.SetPosition(0);
    std::unique_ptr<TMBase> loaded(TMIndex::Load(s, &table, true));
    auto *li = static_cast<TMIndex *>(loaded.get());
    // Three records went into the stored index, but the form with the header only brings back none
    // of them, just the name and the capacity.
    EXPECT_EQ(li->Count(), 0);
    EXPECT_EQ(li->Capacity(), 4);
    EXPECT_EQ(li->Name, "Main");

    // Positions of a second index refer to the records' numbers in index 0.
    TMIndex second(1, "Second", false, false);
    // Walking backwards gives the second index the reverse order of the first. RecNo has to be set
    // to the position in index 0, since that number is what gets stored for each record.
    for (int16_t i = 2; i >= 0; --i) {
        static_cast<TMRecord *>(index.Items(i))->RecNo = i;
        second.InsertAt(second.Count(), index.Items(i));
    }
    TMemoryStream p;
    second.StorePositions(p, false);
    const std::vector<uint8_t> pos{1, 0, 6, 'S', 'e', 'c', 'o', 'n', 'd', 0, 1, 3, 0, 4, 0, 0, 2, 0, 1, 0, 0, 0};
    EXPECT_EQ(p.Data(), pos);
    p.SetPosition(0);
    // The stored numbers are looked up in the index passed in, so the loaded one refers to the
    // same record objects and not to copies.
    std::unique_ptr<TMIndex> back(TMIndex::LoadPositions(p, &index, false));
    ASSERT_EQ(back->Count(), 3);
    EXPECT_EQ(back->Items(0), index.Items(2));
    // Three indexes now share the records and only the first may free them, so the other two let
    // go of them before they are destroyed.
    back->Clear();
    second.Clear();

    // A number outside index 0, or one used twice, leaves the index empty.
    for (const std::vector<uint8_t> &bad :
         {std::vector<uint8_t>{1, 0, 0, 0, 1, 2, 0, 4, 0, 0, 0, 0, 7, 0},
          std::vector<uint8_t>{1, 0, 0, 0, 1, 2, 0, 4, 0, 0, 1, 0, 1, 0}}) {
        TReadOnlyMemoryStream b(bad.data(), bad.size());
        // The unique_ptr only matters if loading unexpectedly succeeds; it then frees the result.
        EXPECT_ANY_THROW(std::unique_ptr<TMIndex>(TMIndex::LoadPositions(b, &index, false)));
    }
}

TEST(MdbList, FieldListAndSearchObject)
{
    TMFieldList f;
    f.Add(3);
    f.Add(7);
    EXPECT_EQ(f.Items(1), 7);
    EXPECT_THROW(f.Items(2), EMemDBPosOutOfBounds);
    TMemoryStream s;
    f.Store(s, false);
    EXPECT_EQ(s.Data(), (std::vector<uint8_t>{2, 0, 3, 0, 7, 0}));
    TMSearchObj search;
    EXPECT_TRUE(search.FirstCall);
    // Stands for a walk already under way; Reset has to put the object back to the state of a new
    // one.
    search.FirstCall = false;
    search.Reset();
    EXPECT_TRUE(search.FirstCall);
}

TEST(MdbColumn, FixedRecordOf137Bytes)
{
    TMColumn c(2, ctString, std::string(70, 'N'), "Cap", true, false, true, true, false, 12, 40, 3, true);
    EXPECT_EQ(c.Name.size(), 60u);
    TMemoryStream s;
    c.Store(s, false);
    // The size is asserted first because the checks below read single bytes up to offset 135.
    ASSERT_EQ(s.Data().size(), 137u);
    const auto &b = s.Data();
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(b[2], ctString);
    // The name is cut from 70 to 60 characters and fills offsets 4 to 63 behind its length byte.
    // The caption's length byte is therefore at 64, its three characters at 65 to 67, and 68 is
    // the first unused position.
    EXPECT_EQ(b[3], 60);
    EXPECT_EQ(b[64], 3);
    EXPECT_EQ(b[65], 'C');
    EXPECT_EQ(b[68], 0); // unused positions are zero
    EXPECT_EQ(b[125], 1);
    EXPECT_EQ(b[126], 0);
    EXPECT_EQ(b[130], 12);
    EXPECT_EQ(b[132], 1);
    EXPECT_EQ(b[133], 40);
    EXPECT_EQ(b[135], 3);
    s.SetPosition(0);
    std::unique_ptr<TMColumn> back(static_cast<TMColumn *>(TMColumn::Load(s, nullptr, false)));
    EXPECT_EQ(back->Name, c.Name);
    EXPECT_EQ(back->Caption, "Cap");
    EXPECT_EQ(back->Size, 40);
    EXPECT_EQ(back->Scale, 3);
    EXPECT_TRUE(back->IgnoreCase);
}

TEST(MdbExceptions, FixedMessages)
{
    // The lambdas capture nothing and so convert to plain function pointers. A null message marks
    // the case with an overlong name, whose expected text is built in the loop.
    struct Case {
        void (*raise)();
        const char *message;
    } cases[] = {
        {[] { RaiseCapacityError(); }, "Maximum database capacity reached."},
        {[] { RaiseRecordNotFound(); }, "Record not found."},
        {[] { RaiseIndexViolation("Role.Role"); }, "Index violation on index 'Role.Role'."},
        {[] { RaiseInternalDatabaseError(); }, "Internal Database Error."},
        {[] { RaiseRecordNotAccepted(); }, "Record not accepted by view."},
        {[] { RaiseFieldRequired("Name"); }, "Field 'Name' is required."},
        {[] { RaiseFieldMustBeEmpty("Name"); }, "Field 'Name' must be empty."},
        {[] { RaiseFieldsExclude({"A", "B"}); }, "The fields 'A', 'B' exclude each other."},
        {[] { RaiseReferenceViolation("F", "7", nullptr); }, "Could not locate value of field 'F'\r(value = '7') in table ''."},
        {[] { RaiseConversionViolation("x", "Id"); }, "Field 'Id' has an invalid value\r(value = 'x')."},
        {[] { RaiseFieldRequired(std::string(61, 'a')); }, nullptr},
    };
    for (const Case &c : cases) {
        // Catching the common base class is enough to compare the texts; the concrete classes of
        // two of these errors are checked after the loop.
        std::string m = MessageOf<EMemDB>(c.raise);
        if (c.message)
            EXPECT_EQ(m, c.message);
        else
            EXPECT_EQ(m, "Field '" + std::string(60, 'a') + "' is required.");
    }
    EXPECT_THROW(RaiseFieldsExclude({"A"}), EMemDBPatternViolation);
    EXPECT_THROW(RaiseConversionViolation("", ""), EMemDBInvalidRecord);
}

} // namespace
