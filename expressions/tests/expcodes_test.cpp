/*
 * Tests stacks of codes, stacks of code and tuple-number pairs, and string lists that hold a text
 * and a code stack per line. The list operations change texts, codes and statuses together, so the
 * tests check them side by side. A stack can also be shared between a list and outside holders.
 * The later tests follow such stacks and check that a change made through one list stays out of
 * the shares held elsewhere.
 */
#include <gtest/gtest.h>

#include "expressions/expcodes.h"

namespace {

// Pushes in the listed order, so the first code ends up at position 0 and the last is the one
// PopCode would remove.
std::unique_ptr<TExpCodeStack> StackOf(std::initializer_list<uint16_t> Codes, uint16_t Status = esResolved)
{
    auto s = std::make_unique<TExpCodeStack>(Status);
    for (uint16_t c : Codes)
        s->PushCode(c);
    return s;
}

} // namespace

TEST(ExpCodeStack, PushPopInsertContains)
{
    TExpCodeStack s;
    EXPECT_EQ(s.Status, esResolved);
    EXPECT_FALSE(s.ContainsCode(1));
    s.PopCode(); // empty: nothing
    EXPECT_EQ(s.Count(), 0);

    s.PushCode(1);
    s.PushCode(2);
    // Position 0 puts 7 before the 1, giving 7, 1, 2. Position 3 equals the count at that moment,
    // which is allowed and appends 9.
    s.InsertCode(0, 7);
    s.InsertCode(3, 9);
    EXPECT_EQ(s.Codes(), (std::vector<uint16_t>{7, 1, 2, 9}));
    EXPECT_TRUE(s.ContainsCode(2));
    EXPECT_FALSE(s.ContainsCode(3));
    EXPECT_THROW(s.InsertCode(5, 1), ECollectionPosOutOfBounds);
    EXPECT_THROW(s.InsertCode(-1, 1), ECollectionPosOutOfBounds);
    s.PopCode();
    EXPECT_EQ(s.Codes(), (std::vector<uint16_t>{7, 1, 2}));
    // Reading is stricter than inserting: with three codes left, 3 is a valid place to insert but
    // holds no code to return.
    EXPECT_THROW(s.Code(3), ECollectionPosOutOfBounds);
}

TEST(ExpCodeStack, ClonesKeepCodesStatusAndTupleNumber)
{
    auto s = StackOf({3, 0x8001}, esRecursive);
    auto c = s->Clone();
    EXPECT_EQ(c->Codes(), s->Codes());
    EXPECT_EQ(c->Status, esRecursive);
    s->PushCode(4);
    EXPECT_EQ(c->Count(), 2); // its own items

    TTupleNrObj t(esUnknownPart);
    EXPECT_EQ(t.TupleNo, NoTupleNo);
    t.TupleNo = 12;
    t.PushCode(5);
    // The result comes back as a base pointer, so the cast is what shows that the clone kept the
    // derived type and its tuple number, not just the codes and status.
    std::unique_ptr<TExpCodeStack> tc = t.Clone();
    auto *asTuple = dynamic_cast<TTupleNrObj *>(tc.get());
    ASSERT_NE(asTuple, nullptr);
    EXPECT_EQ(asTuple->TupleNo, 12);
    EXPECT_EQ(asTuple->Status, esUnknownPart);
    EXPECT_EQ(asTuple->Codes(), (std::vector<uint16_t>{5}));

    // The holder keeps a plain copy that outlives the original.
    auto holder = std::make_unique<TExpCodeStackObj>(0x8002, t);
    t.PopCode();
    EXPECT_EQ(holder->Value, 0x8002);
    EXPECT_EQ(holder->Stack->Codes(), (std::vector<uint16_t>{5}));
    EXPECT_EQ(holder->Stack->Status, esUnknownPart);
}

TEST(ExpCodeTupleStack, PairsNeedCodeAndTupleNumber)
{
    TExpCodeTupleStack s;
    s.PopPair(); // empty: nothing
    EXPECT_FALSE(s.ContainsPair(1, 1));
    s.PushPair(1, 4);
    s.PushPair(2, 5);
    EXPECT_TRUE(s.ContainsPair(1, 4));
    // Code 1 and number 5 are both on the stack but belong to different pairs, as do 2 and 4. A
    // search that checked the two values separately would wrongly find them.
    EXPECT_FALSE(s.ContainsPair(1, 5));
    EXPECT_FALSE(s.ContainsPair(2, 4));
    s.PopPair();
    EXPECT_FALSE(s.ContainsPair(2, 5));
    EXPECT_TRUE(s.ContainsPair(1, 4));
}

TEST(ExpStringList, AppendToAll)
{
    TExpStringList l;
    EXPECT_TRUE(l.OwnsObjects);
    l.AppendToAll("abc");
    ASSERT_EQ(l.Count(), 1);
    EXPECT_EQ(l.Strings(0), "abc");
    EXPECT_EQ(l.Stack(0).Count(), 0);
    EXPECT_EQ(l.Stack(0).Status, esResolved);
    l.AppendToAll(" def");
    EXPECT_EQ(l.Strings(0), "abc def");

    TExpStringList full;
    full.Add(std::string(255, 'x'));
    full.Add(std::string(250, 'y'));
    // The 255 limit applies to the joined text: the first line is already full and gains nothing,
    // while the second has room for five of the seven digits.
    full.AppendToAll("1234567");
    EXPECT_EQ(full.Strings(0), std::string(255, 'x'));
    EXPECT_EQ(full.Strings(1), std::string(250, 'y') + "12345");

    TTupleNrStringList t;
    t.AppendToAll("a");
    ASSERT_EQ(t.Count(), 1);
    EXPECT_EQ(t.Stack(0).TupleNo, NoTupleNo);
    EXPECT_EQ(t.Stack(0).Status, esResolved);
}

TEST(ExpStringList, MultiplyCombinesTextsCodesAndStatuses)
{
    TExpStringList l;
    l.Add("a", StackOf({1}, esResolved));
    l.Add("b", StackOf({2}, esRecursive));
    TExpStringList src;
    src.Add("1", StackOf({10}, esResolved));
    src.Add("2", StackOf({20, 21}, esUnknownPart));
    src.Add("3", StackOf({}, esResolved));

    // The receiving list's lines vary slowest, so 2 by 3 lines give a1, a2, a3, b1, b2, b3. Codes
    // are joined in the same order as the texts: b with code 2 and "2" with 20, 21 give b2 with 2,
    // 20, 21.
    l.Multiply(src);
    struct Want {
        const char *Text;
        std::vector<uint16_t> Codes;
        uint16_t Status;
    };
    const Want want[] = {
        {"a1", {1, 10}, 0}, {"a2", {1, 20, 21}, 1}, {"a3", {1}, 0},
        {"b1", {2, 10}, 2}, {"b2", {2, 20, 21}, 1}, {"b3", {2}, 2},
    };
    ASSERT_EQ(l.Count(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(l.Strings(i), want[i].Text);
        EXPECT_EQ(l.Stack(i).Codes(), want[i].Codes);
        EXPECT_EQ(l.Stack(i).Status, want[i].Status);
    }
    EXPECT_EQ(src.Count(), 3); // Source keeps its lines

    // The texts are joined and cut at 255.
    TExpStringList longer;
    longer.Add(std::string(200, 'a'));
    TExpStringList tail;
    tail.Add(std::string(100, 'b'));
    longer.Multiply(tail);
    EXPECT_EQ(longer.Strings(0), std::string(200, 'a') + std::string(55, 'b'));
}

TEST(ExpStringList, StatusCombinationTable)
{
    // A's status, B's status, result.
    const uint16_t table[][3] = {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {1, 0, 1}, {1, 1, 1},
                                 {1, 2, 1}, {2, 0, 2}, {2, 1, 1}, {2, 2, 2}};
    // The larger number does not win: 1 outranks 2, and 2 outranks 0. So 1 by 2 and 2 by 1 both
    // give 1, and 0 comes out just when both sides are 0.
    for (auto &row : table) {
        TExpStringList a, b;
        a.Add("x", StackOf({}, row[0]));
        b.Add("y", StackOf({}, row[1]));
        a.Multiply(b);
        EXPECT_EQ(a.Stack(0).Status, row[2]) << row[0] << " by " << row[1];
    }
}

TEST(ExpStringList, MultiplyEmptyCases)
{
    // An empty list takes Source's lines with their stacks; Source is emptied.
    TExpStringList l;
    TExpStringList src;
    src.Add("s", StackOf({4}, esRecursive));
    const TExpCodeStack *stack = &src.Stack(0);
    l.Multiply(src);
    EXPECT_EQ(src.Count(), 0);
    ASSERT_EQ(l.Count(), 1);
    EXPECT_EQ(&l.Stack(0), stack);

    // An empty Source empties a non-empty list.
    TExpStringList none;
    l.Multiply(none);
    EXPECT_EQ(l.Count(), 0);

    // Multiplying a list by itself.
    TExpStringList self;
    self.Add("a", StackOf({1}));
    self.Add("b", StackOf({2}));
    // Source and target are the same object here, so the lines must be read before they are
    // replaced. Two lines give aa, ab, ba, bb, which puts ab at index 1.
    self.Multiply(self);
    ASSERT_EQ(self.Count(), 4);
    EXPECT_EQ(self.Strings(1), "ab");
    EXPECT_EQ(self.Stack(1).Codes(), (std::vector<uint16_t>{1, 2}));
}

TEST(ExpStringList, SetStatusRaises)
{
    // Line status, raised with, result.
    const uint16_t table[][3] = {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {1, 0, 1}, {1, 1, 1},
                                 {1, 2, 1}, {2, 0, 2}, {2, 1, 1}, {2, 2, 2}};
    for (auto &row : table) {
        TTupleNrStringList l;
        auto s = std::make_unique<TTupleNrObj>(row[0]);
        l.Add("x", std::move(s));
        // The new status is combined with the old one instead of replacing it: a line at 2 raised
        // with 0 stays 2, and a line at 1 raised with 2 stays 1.
        l.SetStatus(row[1]);
        EXPECT_EQ(l.Stack(0).Status, row[2]) << row[0] << " raised with " << row[1];
    }
}

TEST(ExpStringList, InsertCodeInAllAndTupleNumbers)
{
    TTupleNrStringList l;
    l.Add("a");
    l.Add("b");
    l.MutableStack(1).PushCode(5);
    l.InsertCodeInAll(0, 9);
    EXPECT_EQ(l.Stack(0).Codes(), (std::vector<uint16_t>{9}));
    EXPECT_EQ(l.Stack(1).Codes(), (std::vector<uint16_t>{9, 5}));
    EXPECT_THROW(l.InsertCodeInAll(3, 1), ECollectionPosOutOfBounds);
    l.SetTupleNo(3);
    EXPECT_EQ(l.Stack(0).TupleNo, 3);
    EXPECT_EQ(l.Stack(1).TupleNo, 3);
}

TEST(ExpStringList, MovingLinesKeepsOneHolderPerStack)
{
    TExpStringList a, b;
    b.Add("x", StackOf({1}));
    b.Add("y", StackOf({2}));
    a.Add("w");
    a.TakeLinesFrom(b);
    EXPECT_EQ(b.Count(), 0);
    ASSERT_EQ(a.Count(), 3);
    EXPECT_EQ(a.Strings(2), "y");
    EXPECT_EQ(a.Stack(2).Codes(), (std::vector<uint16_t>{2}));
}

// The way the sentence cache hands out lists: the cache keeps shares of the stacks, the caller gets
// a new list over the same stacks and frees it whenever it likes.
TEST(ExpStringList, HandedOutListsNeitherDangleNorChangeTheCache)
{
    std::vector<TExpStringList::StackPtr> cache;
    {
        TExpStringList built;
        built.Add("one", StackOf({1}, esResolved));
        built.Add("two", StackOf({2}, esUnknownPart));
        for (int i = 0; i < built.Count(); ++i)
            cache.push_back(built.SharedStack(i));
        built.OwnsObjects = false;
    } // the renderer's own list goes; the cache's stacks stay
    EXPECT_EQ(cache[1]->Codes(), (std::vector<uint16_t>{2}));

    auto handed = std::make_unique<TExpStringList>();
    handed->OwnsObjects = false;
    handed->Add("one", cache[0]);
    handed->Add("two", cache[1]);

    // A caller changing its list does not reach the cache's stacks.
    handed->InsertCodeInAll(0, 77);
    handed->SetStatus(esRecursive);
    EXPECT_EQ(cache[0]->Codes(), (std::vector<uint16_t>{1}));
    EXPECT_EQ(cache[0]->Status, esResolved);
    EXPECT_EQ(handed->Stack(0).Codes(), (std::vector<uint16_t>{77, 1}));
    EXPECT_EQ(handed->Stack(0).Status, esRecursive);
    // Raising with esRecursive lifted the resolved first line but leaves the second as it was,
    // since esUnknownPart outranks it.
    EXPECT_EQ(handed->Stack(1).Status, esUnknownPart);

    // The cache is emptied while the caller still holds its list and a share of one stack.
    auto kept = handed->SharedStack(1);
    cache.clear();
    EXPECT_EQ(handed->Stack(1).Codes(), (std::vector<uint16_t>{77, 2}));
    // The share in kept is of the list's changed copy, codes 77 and 2, and must outlive the list
    // itself.
    handed.reset();
    EXPECT_EQ(kept->Codes(), (std::vector<uint16_t>{77, 2}));
}

TEST(ExpStringList, SharedStackHandedInIsCopiedBeforeAChange)
{
    auto outside = std::shared_ptr<const TTupleNrObj>(std::make_unique<TTupleNrObj>(esResolved));
    TTupleNrStringList l;
    l.Add("x", outside);
    // The list was handed a share of a const object, so it has to put its own copy in place before
    // writing the number; outside goes on seeing NoTupleNo.
    l.SetTupleNo(4);
    EXPECT_EQ(outside->TupleNo, NoTupleNo);
    EXPECT_EQ(l.Stack(0).TupleNo, 4);
    EXPECT_THROW(l.Strings(1), ECollectionPosOutOfBounds);
    EXPECT_THROW(l.Delete(-1), ECollectionPosOutOfBounds);
}
