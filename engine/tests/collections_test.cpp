/*
 * Checks the growth, bounds, order and ownership rules of TCollection, TStack and TIntegerList.
 * Ownership is made visible by Item, which writes its Id to a log when destroyed: a test fills a
 * collection, takes out or frees items, then compares the log. Where a test keeps such a log, it
 * is declared before the collection, because the collection's destructor may still write to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/collections.h"

namespace {

// An item that records its destruction in a shared log.
struct Item : TObject {
    Item(int AId, std::vector<int> *ALog = nullptr) : Id(AId), Log(ALog) {}
    ~Item() override
    {
        if (Log)
            Log->push_back(Id);
    }
    // Items with the same Id compare equal, so IndexOfIsByIdentity can show that the collection
    // compares pointers, not contents.
    bool operator==(const Item &o) const { return Id == o.Id; }
    int Id;
    // Not owned and may be null, in which case destruction leaves no trace; otherwise it must
    // outlive the item.
    std::vector<int> *Log;
};

} // namespace

TEST(Collection, GrowthStepsUpToTheLimit)
{
    TCollection c;
    std::vector<int16_t> seen;
    int16_t last = 0;
    // The adds end exactly on a growth step: above 32 the capacity rises by 50, and 82 + 326 * 50
    // = 16,382. The collection is then full, so one more Add has to ask for 16,432.
    for (int i = 0; i < 16382; ++i) {
        c.Add(new Item(i));
        if (c.Capacity() != last)
            seen.push_back(last = c.Capacity());
    }
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ((std::vector<int16_t>(seen.begin(), seen.begin() + 6)),
              (std::vector<int16_t>{4, 8, 16, 32, 82, 132}));
    EXPECT_EQ(c.Capacity(), 16382);
    EXPECT_EQ(c.Count(), 16382);

    // The next step would pass 16,383: refused, and the item stays the caller's.
    auto extra = std::make_unique<Item>(-1);
    EXPECT_THROW(c.Add(std::move(extra)), ECollectionCapacityError);
    EXPECT_NE(extra, nullptr);
    EXPECT_EQ(c.Count(), 16382);
    EXPECT_EQ(c.IndexOf(extra.get()), -1);

    // Set explicitly, the capacity may reach 16,383 but no further, and never below Count.
    c.SetCapacity(16383);
    c.Add(std::move(extra));
    EXPECT_EQ(c.Count(), 16383);
    EXPECT_THROW(c.SetCapacity(16384), ECollectionCapacityError);
    EXPECT_THROW(c.SetCapacity(100), ECollectionCapacityError);
}

TEST(Collection, GrowStepTable)
{
    // The step depends on the present capacity: 4 up to 4, 8 up to 8, 16 up to 16 and 50 above, so
    // 5 gives 13 and 17 gives 67. Both sides of each change are listed.
    struct Case {
        int32_t from, to;
    } cases[] = {{0, 4}, {3, 7}, {4, 8}, {5, 13}, {8, 16}, {9, 25}, {16, 32}, {17, 67}, {82, 132}};
    for (const Case &k : cases)
        EXPECT_EQ(NextGrowCapacity(k.from), k.to) << k.from;
}

TEST(Collection, BoundsAreCheckedAndNothingChanges)
{
    TCollection c;
    EXPECT_THROW(c.Items(0), ECollectionPosOutOfBounds);
    EXPECT_THROW(c.DeleteAt(0), ECollectionPosOutOfBounds);
    EXPECT_THROW(c.FreeAt(0), ECollectionPosOutOfBounds);
    Item *a = new Item(1);
    // A refused insert does not take the item, so the same pointer can be offered again at 0, the
    // one valid position while the collection is empty.
    EXPECT_THROW(c.InsertAt(1, a), ECollectionPosOutOfBounds);
    EXPECT_THROW(c.InsertAt(-1, a), ECollectionPosOutOfBounds);
    c.InsertAt(0, a);
    EXPECT_THROW(c.Items(1), ECollectionPosOutOfBounds);
    EXPECT_THROW(c.Items(-1), ECollectionPosOutOfBounds);
    Item other(9);
    EXPECT_THROW(c.Remove(&other), ECollectionPosOutOfBounds);
    EXPECT_EQ(c.Count(), 1);
    EXPECT_EQ(c.Items(0), a);
    // Exceptions of the collections have empty messages and share one base.
    try {
        c.Items(5);
        FAIL();
    } catch (const ECollection &e) {
        EXPECT_STREQ(e.what(), "");
    }
}

TEST(Collection, InsertDeleteRemoveKeepOrder)
{
    std::vector<int> log;
    TCollection c;
    Item *a = new Item(1, &log), *b = new Item(2, &log), *d = new Item(4, &log);
    c.Add(a);
    c.Add(d);
    c.InsertAt(1, b);
    c.InsertAt(2, new Item(3, &log));
    ASSERT_EQ(c.Count(), 4);
    for (int16_t i = 0; i < 4; ++i)
        EXPECT_EQ(c.ItemAs<Item>(i)->Id, i + 1);

    EXPECT_EQ(c.Remove(b), 1); // not freed
    EXPECT_TRUE(log.empty());
    c.DeleteAt(0); // not freed
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(c.ItemAs<Item>(0)->Id, 3);
    c.FreeAt(0);
    EXPECT_EQ(log, std::vector<int>{3});
    EXPECT_EQ(c.Count(), 1);
    EXPECT_EQ(c.Items(0), d);
    // Remove and DeleteAt gave these two back to the test; d is still in the collection and is
    // freed with it.
    delete a;
    delete b;
}

TEST(Collection, IndexOfIsByIdentity)
{
    TCollection c;
    c.Add(new Item(7));
    Item *second = new Item(7);
    c.Add(second);
    Item equal(7);
    EXPECT_EQ(c.IndexOf(&equal), -1);
    EXPECT_EQ(c.IndexOf(second), 1);
    EXPECT_EQ(c.IndexOf(nullptr), -1);
}

TEST(Collection, FreeAllFreesFirstToLastAndEmpties)
{
    std::vector<int> log;
    {
        TCollection c;
        for (int i = 1; i <= 5; ++i)
            c.Add(new Item(i, &log));
        c.FreeAll();
        EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 4, 5}));
        EXPECT_EQ(c.Count(), 0);
        EXPECT_EQ(c.Capacity(), 0);
        c.Add(new Item(6, &log));
        c.Add(new Item(7, &log));
    }
    // Destroying frees the rest.
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(Collection, ClearDoesNotFree)
{
    std::vector<int> log;
    // Lives on the stack, so it must never be deleted: Clear has to drop the pointer before the
    // collection is destroyed.
    Item a(1, &log);
    {
        TCollection c;
        c.Add(&a);
        c.Clear();
        EXPECT_EQ(c.Count(), 0);
        EXPECT_EQ(c.Capacity(), 0);
    }
    EXPECT_TRUE(log.empty());
}

TEST(Stack, PushPopTop)
{
    TStack s;
    EXPECT_EQ(s.Pop(), nullptr);
    EXPECT_EQ(s.Top(), nullptr);
    Item *a = new Item(1), *b = new Item(2);
    s.Push(a);
    s.Push(b);
    EXPECT_EQ(s.Top(), b);
    EXPECT_EQ(s.Count(), 2);
    // Pop hands the item to the caller, who must delete it; a stays with the stack.
    TObject *p = s.Pop();
    EXPECT_EQ(p, b);
    delete p;
    EXPECT_EQ(s.Top(), a);
    EXPECT_EQ(s.Count(), 1);
}

TEST(IntegerList, AddDeleteIndexOf)
{
    TIntegerList l;
    l.Delete(0); // empty: nothing
    EXPECT_EQ(l.Count(), 0);
    l.Add(5);
    l.Add(7);
    l.Add(5);
    EXPECT_EQ(l.IndexOf(5), 0);
    EXPECT_EQ(l.IndexOf(9), -1);
    l.Delete(0);
    ASSERT_EQ(l.Count(), 2);
    EXPECT_EQ(l.Items(0), 7);
    EXPECT_EQ(l.Items(1), 5);
    EXPECT_THROW(l.Items(2), ECollectionPosOutOfBounds);
    // Only an empty list ignores a bad index; with two entries, index 2 raises.
    EXPECT_THROW(l.Delete(2), ECollectionPosOutOfBounds);
    EXPECT_EQ(TIntegerList::ByteSize(3), 6);
}
