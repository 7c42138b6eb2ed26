/*
 * Checks TStringList in its two ownership modes: borrowed objects, the default, and owned objects,
 * chosen by passing true to the constructor. Obj makes ownership visible by counting its
 * destructor calls.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/stringlist.h"

namespace {
struct Obj : TObject {
    explicit Obj(int *ACount) : count(ACount) {}
    ~Obj() override { ++*count; }
    int *count;
};
} // namespace

TEST(StringList, LinesObjectsAndText)
{
    TStringList l;
    int freed = 0;
    // Lives on the stack, so a list that freed it would corrupt memory.
    Obj o(&freed);
    EXPECT_EQ(l.Add("b"), 0);
    EXPECT_EQ(l.AddObject("c", &o), 1);
    l.Insert(0, "a");
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l.Strings(0), "a");
    EXPECT_EQ(l.Objects(2), &o);
    EXPECT_EQ(l.Objects(0), nullptr);
    EXPECT_EQ(l.IndexOf("c"), 2);
    EXPECT_EQ(l.IndexOf("C"), -1);
    EXPECT_EQ(l.Text(), "a\r\nb\r\nc\r\n");
    l.Delete(2);
    l.Clear();
    EXPECT_EQ(freed, 0); // borrowed objects are not freed
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.Text(), "");
    EXPECT_THROW(l.Strings(0), EStringListError);
    EXPECT_THROW(l.Insert(1, "x"), EStringListError);
}

TEST(StringList, OwnedObjectsAreFreed)
{
    int freed = 0;
    {
        TStringList l(true);
        l.AddObject("a", new Obj(&freed));
        l.AddObject("b", new Obj(&freed));
        l.AddObject("c", new Obj(&freed));
        l.Delete(0);
        EXPECT_EQ(freed, 1);
        // Replacing an owned object frees the previous one.
        l.SetObject(0, new Obj(&freed));
        EXPECT_EQ(freed, 2);
    }
    // Four were made: one went with Delete, one with SetObject, and two with the list.
    EXPECT_EQ(freed, 4);
}
