// The interpreter's engine operations over a small parent and child database.
#include <gtest/gtest.h>

#include "engine/mdbinterp.h"
#include "engine/mdbview.h"
#include "genericdb.h"

namespace {

// Each test gets its own database with two string tables that refer to each other: child records
// C1 and C2 point at P1 and P2, and a further relation leads from Parent back to Child. Expected
// relation numbers in the tests follow from the order in which SetUp adds the relations.
class MdbInterp : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGenericServices();
        parent = AddGenericTable(db, "Parent", {{ctString, "Code"}, {ctString, "Name"}}, {{{0}}});
        child = AddGenericTable(db, "Child", {{ctString, "Id"}, {ctString, "Parent"}, {ctString, "Other"}}, {{{0}}});
        GenericInsert(parent, {"P1", "One"});
        GenericInsert(parent, {"P2", "Two"});
        GenericInsert(child, {"C1", "P1", "x"});
        GenericInsert(child, {"C2", "P2", "y"});
        // 0: subset Child.Other -> Parent; 1: foreign key Child.Parent -> Parent; 2: Parent -> Child.
        AddRelation(false, 1, 0, 2, 0);
        AddRelation(true, 1, 0, 1, 0);
        // Here the roles are swapped: Parent is the child table, and its column 1 (Name) refers to
        // column 0 (Id) of Child.
        AddRelation(true, 0, 1, 1, 0);
    }
    // The relation's number is the current relation count, so it equals the place the relation
    // takes in the database. Ownership passes to the database with the move.
    void AddRelation(bool Fk, int16_t ChildTable, int16_t ParentTable, int16_t ChildCol, int16_t ParentCol)
    {
        auto r = std::make_unique<TMTableRelation>(db.RelationCount(), &db, Fk, "R", ChildTable, ParentTable);
        r->AddFieldPair(ChildCol, ParentCol);
        db.AddRelation(std::move(r));
    }
    TMDataBase db;
    TMTable *parent = nullptr;
    TMTable *child = nullptr;
};

TEST_F(MdbInterp, FindRelationByParentWalksAndStartsOver)
{
    TMSearchObj search;
    // The search object carries the place in the walk between calls. Relations 0 and 1 both have
    // table 0 as parent, so the third call finds nothing and sets FirstCall again, which makes the
    // fourth begin anew.
    EXPECT_EQ(FindRelationByParent(db, search, 0), db.Relations(0));
    EXPECT_EQ(FindRelationByParent(db, search, 0), db.Relations(1));
    EXPECT_EQ(FindRelationByParent(db, search, 0), nullptr);
    EXPECT_TRUE(search.FirstCall);
    EXPECT_EQ(FindRelationByParent(db, search, 0), db.Relations(0));
    TMSearchObj other;
    EXPECT_EQ(FindRelationByParent(db, other, 1), db.Relations(2));
    EXPECT_EQ(FindRelationByParent(db, other, 5), nullptr);
}

TEST_F(MdbInterp, ColumnRelationTakesForeignKeysOnly)
{
    EXPECT_EQ(ColumnRelation(db, *child, 1), db.Relations(1));
    EXPECT_EQ(ColumnRelation(db, *child, 2), nullptr); // a subset constraint
    EXPECT_EQ(ColumnRelation(db, *child, 0), nullptr);
    EXPECT_EQ(ColumnRelation(db, *parent, 1), db.Relations(2));
}

TEST_F(MdbInterp, FindMatchingAndClearAllTables)
{
    // Empty fields of the example place no condition, and the text is compared without regard to
    // case: "p2" finds C2, at position 1.
    auto example = GenericRecord(child, {"", "p2", ""});
    EXPECT_EQ(FindMatching(*child, *example), 1);
    auto none = GenericRecord(child, {"C9", "", ""});
    EXPECT_EQ(FindMatching(*child, *none), -1);
    // The clearing runs inside an atomic action, so one Undo has to bring back the records of both
    // tables.
    db.BeginAtomicAction("Clear");
    ClearAllTables(db);
    EXPECT_EQ(parent->RecordCount() + child->RecordCount(), 0);
    db.Undo();
    EXPECT_EQ(parent->RecordCount(), 2);
    EXPECT_EQ(child->RecordCount(), 2);
}

TEST_F(MdbInterp, CancelEditAndOldFieldText)
{
    TMRecord *r = parent->Records(0);
    EXPECT_EQ(GetOldFieldText(*r, 1), "");
    r->BeginEdit();
    r->SetFieldText(1, "Changed");
    EXPECT_EQ(GetOldFieldText(*r, 1), "One");
    // Parent has columns 0 and 1 only; a column number outside that range gives an empty text and
    // no exception.
    EXPECT_EQ(GetOldFieldText(*r, 2), "");
    EXPECT_EQ(GetOldFieldText(*r, -1), "");
    // Another record of the table is not the one in edit: no old values, nothing cancelled.
    TMRecord *other = parent->Records(1);
    EXPECT_EQ(GetOldFieldText(*other, 1), "");
    CancelEdit(*other);
    EXPECT_EQ(other->GetFieldText(1), "Two");
    // The edit of the first record must have survived the cancel on its neighbour, since the edit
    // copy belongs to the table and not to a single record.
    ASSERT_NE(parent->EditCopy(), nullptr);
    CancelEdit(*r);
    EXPECT_EQ(r->GetFieldText(1), "One");
    EXPECT_EQ(parent->EditCopy(), nullptr);
    CancelEdit(*r); // nothing in edit any more
    EXPECT_EQ(r->GetFieldText(1), "One");
}

TEST_F(MdbInterp, RenderTemplate)
{
    auto view = TMTableView::Create("Child", child);
    // A placeholder is the byte FF followed by two bytes, the second of which gives the column,
    // here 1 (Parent). The explicit length is needed because the text contains a zero byte.
    const std::string ph1("\xFF\x00\x01", 3);
    struct Case {
        std::string tmpl, withRecord, empty;
    } cases[] = {
        {"ab" + ph1 + "c", "abP1c", "ab<Parent>c"},
        {std::string("\xFF\x01\x00", 3) + "!", "C1!", "<Id>!"},  // the high byte is skipped
        {"x" + std::string("\xFF\x00\x07", 3), "x<>", "x<>"},    // a column the view does not have
        {"cut" + std::string("\xFF\x00", 2), "cut", "cut"},        // a placeholder cut short
        {"", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tmpl);
        view->First();
        EXPECT_EQ(RenderTemplate(*view, c.tmpl), c.withRecord);
    }
    // Without a current record every placeholder shows its column's name.
    auto empty = AddGenericTable(db, "Empty", {{ctString, "Id"}, {ctString, "Parent"}}, {{{0}}});
    auto emptyView = TMTableView::Create("Empty", empty);
    for (const Case &c : cases) {
        if (c.tmpl.find("\x07") == std::string::npos) {
            EXPECT_EQ(RenderTemplate(*emptyView, c.tmpl), c.empty) << c.tmpl;
        }
    }
    // An empty value shows the column name too.
    GenericInsert(child, {"C3", "", ""});
    // C3 sorts behind C1 and C2, so it stands at position 2.
    view->MoveTo(2);
    EXPECT_EQ(RenderTemplate(*view, "ab" + ph1 + "c"), "ab<Parent>c");
    // Long texts are cut to 255 characters.
    std::string longTemplate(250, 'a');
    // The placeholder becomes "C3", which makes 250 + 2 + 4 = 256 characters, just one more than
    // the limit.
    EXPECT_EQ(RenderTemplate(*view, longTemplate + std::string("\xFF\x00\x00", 3) + "tail").size(), 255u);

    TMTableExpressionTypes types;
    types.Add("ab" + ph1 + "c");
    types.Add("");
    // Rendering must replace what Work held before; if it only appended, the count below would be
    // 3.
    types.Work.Add("stale");
    view->First();
    RenderExpressionTypes(*view, types);
    ASSERT_EQ(types.Work.Count(), 2);
    EXPECT_EQ(types.Work.Strings(0), "abP1c");
    EXPECT_EQ(types.Work.Strings(1), "");
}

TEST_F(MdbInterp, StructureChecks)
{
    EXPECT_NO_THROW(CheckInterpreterDatabase(db));
    struct Bad {
        int16_t childTable, parentTable, childCol, parentCol;
    } bad[] = {{2, 0, 0, 0}, {1, -1, 0, 0}, {1, 0, 3, 0}, {1, 0, 0, 2}, {1, 0, -1, 0}};
    for (const Bad &b : bad) {
        // A fresh database for each row keeps the bad relation the only thing that can be refused.
        TMDataBase d;
        AddGenericTable(d, "A", {{ctString, "a"}, {ctString, "b"}}, {{{0}}});
        AddGenericTable(d, "B", {{ctString, "a"}, {ctString, "b"}, {ctString, "c"}}, {{{0}}});
        auto r = std::make_unique<TMTableRelation>(0, &d, true, "R", b.childTable, b.parentTable);
        r->AddFieldPair(b.childCol, b.parentCol);
        d.AddRelation(std::move(r));
        EXPECT_THROW(CheckInterpreterDatabase(d), EStreamError) << b.childTable << b.parentTable << b.childCol;
    }
    TMDataBase noIndex;
    AddGenericTable(noIndex, "A", {{ctString, "a"}}, {});
    EXPECT_THROW(CheckInterpreterDatabase(noIndex), EStreamError);
    TMDataBase badKey;
    TMTable *t = AddGenericTable(badKey, "A", {{ctString, "a"}}, {{{0}}});
    auto index = std::make_unique<TMGenericIndex>(1, "Index: 1", true, true);
    // The table has one column, so key field 4 refers to nothing, while index 0 is in order.
    index->AddField(4);
    t->AddIndex(std::move(index));
    EXPECT_THROW(CheckInterpreterDatabase(badKey), EStreamError);
}

} // namespace
