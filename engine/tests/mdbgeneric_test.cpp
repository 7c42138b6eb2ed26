/*
 * Checks generic records, whose fields are described by the table's columns at run time instead of
 * by a class of their own. The first fixture covers conversion between text and value, copying,
 * comparison by index and required columns. The second adds a two-column relation between two
 * tables and checks how a child record finds its parent during Validate and Insert. Many records
 * are validated without ever entering a table, so a test can try several references against the
 * same data.
 */
#include <gtest/gtest.h>

#include "engine/tests/genericdb.h"

namespace {

class MdbGeneric : public testing::Test {
protected:
    void SetUp() override
    {
        InitGenericServices();
        // The last list holds one key on field 0, unique by default, so "No" must differ in every
        // record.
        All = AddGenericTable(Db, "All",
                              {{ctLongInt, "No"}, {ctString, "Name", 5}, {ctReal, "Amount", 10, 2}, {ctBoolean, "Flag"}},
                              {{{0}}});
    }
    TMDataBase Db;
    TMTable *All = nullptr;
};

TEST_F(MdbGeneric, NewRecordShowsEmptyTextsAndZeroReals)
{
    auto r = TMGenericRecord::Create(All);
    EXPECT_EQ(r->GetFieldText(0), "");
    EXPECT_EQ(r->GetFieldText(1), "");
    // A real has no null state: a new one is plain zero, shown with the two decimals of its Scale.
    EXPECT_EQ(r->GetFieldText(2), "0.00");
    EXPECT_EQ(r->GetFieldText(3), "");
    EXPECT_TRUE(r->IsNull(0));
    EXPECT_TRUE(r->IsNull(1));
    EXPECT_FALSE(r->IsNull(2));
    EXPECT_TRUE(r->IsNull(3));
    EXPECT_EQ(r->Table, All);
}

TEST_F(MdbGeneric, SetFieldText)
{
    auto r = GenericRecord(All, {"12", "abcdefgh", "1234.5", "y"});
    EXPECT_EQ(r->GetLong(0), 12);
    EXPECT_EQ(r->GetString(1), "abcde"); // cut to Size without an error
    EXPECT_EQ(r->GetFieldText(2), "1,234.50");
    EXPECT_EQ(r->GetBoolean(3), 1);
    r->SetFieldText(3, "Yes");
    EXPECT_EQ(r->GetBoolean(3), 1);
    r->SetFieldText(2, "1,234.50"); // the shown text types back
    EXPECT_EQ(r->GetFieldText(2), "1,234.50");
    // Empty text sets null where the type has one. For a string that is the single character 255,
    // for a real it is zero.
    for (int16_t c = 0; c < 4; ++c)
        r->SetFieldText(c, "");
    EXPECT_TRUE(r->IsNull(0));
    EXPECT_EQ(r->GetString(1), std::string(1, char(255)));
    EXPECT_EQ(r->GetFieldText(2), "0.00");
    EXPECT_TRUE(r->IsNull(3));
}

TEST_F(MdbGeneric, ConversionErrorsKeepWhatTheConversionGave)
{
    auto r = GenericRecord(All, {"1", "a", "2", "n"});
    try {
        r->SetFieldText(3, "maybe");
        FAIL();
    } catch (const EMemDBConversionViolation &e) {
        EXPECT_STREQ(e.what(), "Field 'Flag' has an invalid value\r(value = 'maybe').");
    }
    // The failed call has still overwritten the earlier "n": the cell now holds 255, the null of a
    // boolean. A caller that catches the error cannot rely on the old value.
    EXPECT_EQ(r->GetBoolean(3), 255);
    // Both ends of the integer range are refused, yet the cell changes each time: here to
    // NullLong, in the next case to the number itself.
    EXPECT_THROW(r->SetFieldText(0, "-2147483647"), EMemDBConversionViolation);
    EXPECT_EQ(r->GetLong(0), NullLong);
    EXPECT_THROW(r->SetFieldText(0, "2147483647"), EMemDBConversionViolation);
    EXPECT_EQ(r->GetLong(0), 2147483647);
    EXPECT_THROW(r->SetFieldText(2, "x"), EMemDBConversionViolation);
    EXPECT_EQ(r->GetFieldText(2), "0.00");
}

TEST_F(MdbGeneric, CloneAndAssignCopyEveryCell)
{
    auto r = GenericRecord(All, {"7", "abc", "3.25", "n"});
    std::unique_ptr<TMRecord> c = r->Clone();
    for (int16_t i = 0; i < 4; ++i)
        EXPECT_EQ(c->GetFieldText(i), r->GetFieldText(i));
    auto other = TMGenericRecord::Create(All);
    other->Assign(*r);
    for (int16_t i = 0; i < 4; ++i)
        EXPECT_EQ(other->GetFieldText(i), r->GetFieldText(i));
    // The texts show only two decimals, so the stored value is compared as well.
    EXPECT_EQ(other->GetReal(2), r->GetReal(2));
}

TEST_F(MdbGeneric, CompareByKeyColumns)
{
    // The three keys become indexes 0, 1 and 2, and the second argument of Compare picks one of
    // them. Only the column "Folded" ignores case.
    TMTable *t = AddGenericTable(Db, "Names", {{ctString, "Exact", 10}, {ctString, "Folded", 10, 0, true, true},
                                               {ctReal, "R", 10, 2}, {ctBoolean, "B"}},
                                 {{{0}}, {{1}}, {{2, 3}}});
    auto a = GenericRecord(t, {"abc", "abc", "1.5", "y"});
    auto b = GenericRecord(t, {"ABC", "ABC", "1.5", ""});
    EXPECT_GT(a->Compare(b.get(), 0), 0); // without folding ABC sorts before abc
    EXPECT_EQ(a->Compare(b.get(), 1), 0);
    EXPECT_LT(a->Compare(b.get(), 2), 0); // equal reals, then 1 before 255
    auto n = GenericRecord(t, {"", "", "-3", "n"});
    EXPECT_GT(n->Compare(a.get(), 0), 0); // the null string sorts after every other string
    // The first key column decides: -3 is below 1.5, so the boolean is not needed.
    EXPECT_LT(n->Compare(a.get(), 2), 0);
    auto shorter = GenericRecord(t, {"ab"});
    EXPECT_LT(shorter->Compare(a.get(), 0), 0);
}

TEST_F(MdbGeneric, UniqueIndexRefusesEqualKey)
{
    GenericInsert(All, {"1", "a"});
    auto dup = GenericRecord(All, {"1", "b"});
    // Insert takes a bare pointer, so dup still owns the refused record and frees it.
    EXPECT_THROW(All->Insert(dup.get()), EMemDBIndexViolation);
    EXPECT_EQ(All->RecordCount(), 1);
}

TEST_F(MdbGeneric, RequiredColumns)
{
    TMTable *t = AddGenericTable(Db, "Req", {{ctLongInt, "Id", 10, 0, false}, {ctReal, "R", 10, 2, false},
                                             {ctString, "S", 10, 0, false}},
                                 {{{0}}});
    auto r = GenericRecord(t, {"1"});
    try {
        r->Validate(false);
        FAIL();
    } catch (const EMemDBPatternViolation &e) {
        EXPECT_STREQ(e.what(), "Field 'S' is required."); // a real always has a value
    }
    // With true the same record passes although S is still empty; with false it passes only once S
    // has a value.
    r->Validate(true);
    r->SetFieldText(2, "x");
    r->Validate(false);
}

// Customers is table 0 and Orders table 1. The relation pairs CustomerNo with No and the Area
// columns with each other, which are also the two columns of the Customers key.
class MdbGenericRelations : public testing::Test {
protected:
    void SetUp() override
    {
        InitGenericServices();
        Customers = AddGenericTable(Db, "Customers",
                                    {{ctLongInt, "No"}, {ctString, "Area", 5, 0, true, true}, {ctReal, "Credit", 10, 2}},
                                    {{{0, 1}}});
        Orders = AddGenericTable(Db, "Orders", {{ctLongInt, "OrderNo"}, {ctLongInt, "CustomerNo"}, {ctString, "Area", 5}},
                                 {{{0}}});
        // The last two arguments are the child table and the parent table; AddFieldPair likewise
        // takes the child field first.
        auto rel = std::make_unique<TMTableRelation>(0, &Db, true, "Foreign Key: 0", 1, 0);
        rel->AddFieldPair(1, 0);
        rel->AddFieldPair(2, 1);
        Db.AddRelation(std::move(rel));
        GenericInsert(Customers, {"17", "nord", "2500"}); // a real that is not 0 must not hide the parent
    }
    TMDataBase Db;
    TMTable *Customers = nullptr;
    TMTable *Orders = nullptr;
};

TEST_F(MdbGenericRelations, ParentFoundIgnoringCaseAndOtherColumns)
{
    // Only the Area of Customers is declared to ignore case, and that is enough for "NORD" to find
    // "nord".
    GenericRecord(Orders, {"1", "17", "NORD"})->Validate(false);
    // An empty Area does not rule the parent out: number 17 alone finds it.
    GenericRecord(Orders, {"1", "17", ""})->Validate(false);
}

TEST_F(MdbGenericRelations, EmptyReferencePassesAndPartialReferenceIsChecked)
{
    // With every reference field empty there is nothing to look up. One filled field is enough to
    // demand a parent, as 18 and "sued" show below.
    GenericRecord(Orders, {"1", "", ""})->Validate(false);
    auto r = GenericRecord(Orders, {"1", "18", ""});
    try {
        r->Validate(false);
        FAIL();
    } catch (const EMemDBExtendedReferenceViolation &e) {
        EXPECT_STREQ(e.what(), "Could not locate parent record for Orders (CustomerNo, Area) = [18, ] in Customers (No, Area)");
        EXPECT_EQ(e.Record, r.get());
        EXPECT_EQ(e.Relation, Db.Relations(0));
    }
    EXPECT_THROW(GenericRecord(Orders, {"1", "", "sued"})->Validate(false), EMemDBExtendedReferenceViolation);
}

TEST_F(MdbGenericRelations, EditCopyOfTheParentCounts)
{
    TMRecord *c = Customers->Records(0);
    c->BeginEdit();
    c->SetFieldText(0, "19");
    // Until Post the new number 19 is only in the edit, so 17 still finds its parent; afterwards
    // it no longer does.
    GenericRecord(Orders, {"1", "17", ""})->Validate(false); // old values still count
    c->Post();
    EXPECT_THROW(GenericRecord(Orders, {"1", "17", ""})->Validate(false), EMemDBExtendedReferenceViolation);
}

TEST_F(MdbGenericRelations, ChildValueThatTheParentTypeRejects)
{
    // The record satisfies the first relation with 17 and "nord". The second must turn "nord" into
    // a number for the parent column, and the error therefore names 'No', not the child's field.
    auto rel = std::make_unique<TMTableRelation>(1, &Db, true, "Foreign Key: 1", 1, 0);
    rel->AddFieldPair(2, 0); // a string referring to a number
    Db.AddRelation(std::move(rel));
    try {
        GenericRecord(Orders, {"1", "17", "nord"})->Validate(false);
        FAIL();
    } catch (const EMemDBConversionViolation &e) {
        EXPECT_STREQ(e.what(), "Field 'No' has an invalid value\r(value = 'nord').");
    }
}

TEST_F(MdbGenericRelations, InsertValidatesUnlessChecksAreSuspended)
{
    auto bad = GenericRecord(Orders, {"1", "99", ""});
    EXPECT_THROW(Orders->Insert(bad.get()), EMemDBExtendedReferenceViolation);
    Db.SuspendChecks();
    // The refused record still belongs to the test, so it can be offered again, this time through
    // the base pointer that InsertOwned expects.
    std::unique_ptr<TMRecord> r = std::move(bad);
    Orders->InsertOwned(r);
    EXPECT_EQ(Orders->RecordCount(), 1);
    // The orphan accepted meanwhile is found when the checks are resumed.
    EXPECT_THROW(Db.ResumeChecks(false), EMemDBExtendedReferenceViolation);
}

} // namespace
