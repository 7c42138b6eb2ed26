#include <gtest/gtest.h>

#include "engine/classreg.h"
#include "platform/stream.h"

namespace {
const TMetaClass A("A", nullptr), B("B", &A), C("C", nullptr);
}

TEST(ClassReg, FirstEntryWinsAndUnknownsRaise)
{
    TClassTypesManager r;
    r.Register(&A, 0);
    r.Register(&B, 5);
    r.Register(&C, 5); // same id twice: the first entry wins on reading
    r.Register(&A, 7); // same class twice: the first entry wins on writing

    TMemoryStream s;
    r.WriteClass(s, &A);
    r.WriteClass(s, &C);
    EXPECT_EQ(s.Data(), (std::vector<uint8_t>{0, 0, 5, 0}));
    s.SetPosition(0);
    EXPECT_EQ(r.ReadClass(s), &A);
    EXPECT_EQ(r.ReadClass(s), &B);

    TMemoryStream four({4, 0});
    try {
        r.ReadClass(four);
        FAIL();
    } catch (const EStreamError &e) { // the registry's error is a stream error, with no message
        EXPECT_STREQ(e.what(), "");
    }
    TMemoryStream shortId({5});
    EXPECT_THROW(r.ReadClass(shortId), EClassRegUnknownClass);

    TClassTypesManager empty;
    TMemoryStream out;
    EXPECT_THROW(empty.WriteClass(out, &A), EClassRegUnknownClass);
    EXPECT_EQ(out.Data().size(), 0u);
    EXPECT_TRUE(B.InheritsFrom(&A));
    EXPECT_FALSE(A.InheritsFrom(&B));
}
