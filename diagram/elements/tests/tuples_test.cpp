/*
 * Checks the population table drawn with a fact type: a number column (TDTuples) and one column of
 * cells per role box (TDRoleTuples). Env supplies style, metrics and the sample grammar; Cells
 * edits the population, and Build creates the fact stub, its row of roles and the columns, which
 * copy their texts from the grammar at that moment. The tests then read those texts, paint them on
 * a TextCanvas, compare them with a changed grammar through Synchronize, or write and read them as
 * a byte stream. A column is reached through the position of its box in the row, so reordering the
 * row changes which column a position gives.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diagram/core/drawingconfig.h"
#include "diagram/core/paintcanvas.h"
#include "diagram/elements/factdisplay.h"
#include "diagram/elements/otft.h"
#include "diagram/elements/role.h"
#include "diagram/elements/tuples.h"
#include "elementfixture.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/tests/support/igfixture.h"

namespace {

using sample::HasNameName;
using sample::HasNamePerson;

// Smallest fact type that can own a role row and answer the questions the columns ask. One object
// plays all three parts, which is why the same pointer is passed as the owner of the row and as
// the display of the tuples.
struct FactStub : TDOTFT, TDFactDisplay, TDRoleRowOwner {
    // Lets a test hide the tuples; elements take the change over at their next UpdateContents.
    bool ShowTup = true;
    FactStub(TDDrawingContext &d, const std::string &name) : TDOTFT(nullptr, d)
    {
        Name = name;
        // The name "Fact type" is used by the preview test alone; facts of the grammar get 0 here.
        IGId = name == "Fact type" ? 2 : 0;
    }
    int32_t GetFactIGId() const override { return IGId; }
    TDOTFTClass OTFTClass() const override { return TDOTFTClass::Fact; }
    void CalcLayout() override {}
    bool GetShowExpressions() const override { return true; }
    bool GetShowTuples() const override { return ShowTup; }
};

// Every text painted, clipped ones marked with their rectangle.
struct TextCanvas : TDCanvas {
    // Holds texts only, since the shape calls are ignored, so an empty list means that no text was
    // painted.
    std::vector<std::string> Calls;
    void Line(int, int, int, int) override {}
    void Rectangle(int, int, int, int) override {}
    void Ellipse(int, int, int, int) override {}
    void Polygon(const TDPoint *, int) override {}
    void TextOut(int x, int y, const std::string &t) override
    {
        // The separator follows the text as it is, so ":  " painted at 85, 50 is recorded with
        // three spaces before the 85.
        Calls.push_back(t + " " + std::to_string(x) + " " + std::to_string(y));
    }
    void TextRect(int l, int t, int r, int b, int x, int y, const std::string &s) override
    {
        // The text's own position comes first, then the clip rectangle as left, top, right,
        // bottom.
        Calls.push_back(s + " " + std::to_string(x) + " " + std::to_string(y) + " clip " + std::to_string(l) + " " +
                        std::to_string(t) + " " + std::to_string(r) + " " + std::to_string(b));
    }
};

// The sample grammar's "Person has Name": role 3 refers to the persons (7 and 8), role 3.1 has the
// names Ann and Bob. Characters are 5 pixels wide, the population font's lines 8 high.
struct Env {
    TDrawingConfiguration Style;
    FixedMetrics Metrics;
    // Holds pointers to Style, Metrics and the grammar of the same Env, so these must live as long
    // as the elements built on it.
    TDDrawingContext Ctx;
    std::unique_ptr<TMG> G;
    std::unique_ptr<FactStub> Fact;
    // Not owned here: the fact adopts the row, and the pointer is dead once Fact is reset.
    TDRoles *Row = nullptr;
    std::unique_ptr<TDTuples> Tuples;

    Env()
    {
        Style.SetDefaults();
        Ctx.Style = &Style;
        Ctx.Metrics = &Metrics;
        InitGrammarTestEnvironment();
        G = BuildSampleGrammar();
        Ctx.IG = G.get();
    }
    ~Env()
    {
        // The columns hang on the role boxes, so they are freed while both the number column and
        // the row still exist; the fact, which owns the row, goes last. Tuples is null when a test
        // never built it or when loading threw.
        if (Tuples)
            Tuples->FreeColumns();
        Tuples.reset();
        Fact.reset();
    }
    void Cells(std::function<void(TMG &)> f)
    {
        // Checks are off while the callback runs, so a test may add a type, its roles and its
        // cells one after the other without each step having to be complete. Elements that already
        // exist are not told: call this before Build to have the change in the columns, or after
        // it to make them out of date.
        G->SuspendChecks();
        f(*G);
        G->ResumeChecks(true);
    }
    void Build(const std::string &fact = "Person has Name")
    {
        Fact = std::make_unique<FactStub>(Ctx, fact);
        Row = Fact->Adopt(TDRoles::Create(fact, Fact.get(), Ctx));
        // Fixes the coordinates the tests expect: the first box starts at x 100 and the second at
        // 136.
        Row->MoveTo(100, 50);
        Tuples = TDTuples::Create(Row, Fact.get(), Ctx);
    }
    // Positions count from 1 and follow the current order of the boxes, not the role numbers.
    TDRoleTuples *Column(int position) const { return Tuples->ColumnOf(Row->AtPosition(position)); }
};

using Strings = std::vector<std::string>;

TEST(Tuples, ColumnsFromThePopulation)
{
    Env e;
    e.Cells([](TMG &g) {
        // The hex escape ends at the J, which is no hex digit, so the string holds one byte 0xB7
        // followed by "J.".
        igfixture::AddCell(g, HasNameName, 3, "Carl\xB7J."); // tuple 3 has no person: a missing cell
    });
    e.Build();
    ASSERT_EQ(e.Row->Count, 2);
    TDRoleTuples *person = e.Column(1), *name = e.Column(2);
    ASSERT_TRUE(person && name);
    // A missing cell is "-" in both lists. That differs from the "-1" below, which stands in the
    // reference list of cells that hold a label.
    EXPECT_EQ(person->RefTexts, (Strings{"1", "2", "-"}));
    EXPECT_EQ(person->Labels, (Strings{"7", "8", "-"}));
    EXPECT_EQ(name->RefTexts, (Strings{"-1", "-1", "-1"}));
    EXPECT_EQ(name->Labels, (Strings{"Ann", "Bob", "Carl J."})); // middle dots shown as spaces
    EXPECT_EQ(e.Tuples->TupleNumbers, (Strings{"1", "2", "3"}));
    // Box and column point at each other, and both links have to be set.
    EXPECT_EQ(e.Row->AtPosition(1)->TuplesColumn, person);
    EXPECT_EQ(person->OwnerElement, e.Row->AtPosition(1));
}

TEST(Tuples, WithoutPopulationOneFontHeightHigh)
{
    Env e;
    e.Cells([](TMG &g) {
        // A fact type with a role but no cells, so the columns are built with zero rows.
        igfixture::AddOFType(g, "Empty", 1);
        igfixture::AddRole(g, 9 << 16, "Empty", "Name");
    });
    e.Build("Empty");
    EXPECT_EQ(e.Column(1)->RowCount(), 0);
    EXPECT_TRUE(e.Tuples->TupleNumbers.empty());
    // The height is one line more than the rows, 8 * (0 + 1), so an empty table still has a
    // height.
    EXPECT_EQ(e.Tuples->Height, 8);
    EXPECT_EQ(e.Column(1)->Height, 8);
    TextCanvas c;
    e.Tuples->Draw(c);
    e.Column(1)->Draw(c);
    EXPECT_TRUE(c.Calls.empty());
}

// Reference or label view and the placement of each text, as a table over the style's options.
TEST(Tuples, DrawsReferencesOrLabels)
{
    struct Case {
        const char *Name;
        // With 1, a column of references shows them in brackets, while the names column goes on
        // showing its labels; a missing cell stays a bare "-" in both views.
        uint8_t AsRef;
        // 10 is more than the three tuples there are, so all are shown; 2 leaves out the third.
        int16_t Rows;
        Strings Person, Names, Numbers;
    };
    // The person column is 37 wide: "[1]" (15) starts at 11, "7" (5) at 16; the last column starts
    // at 136 and centres "Ann" at 136 + 11. The number column ends at the row (100): "1" at 80, ":  "
    // (15) at 85. Rows are 8 apart from y 50.
    const std::vector<Case> cases{
        {"labels", 0, 10, {"7 116 50", "8 116 58", "- 116 66"}, {"Ann 147 50", "Bob 147 58", "Carl 144 66"},
         {"1 80 50", ":   85 50", "2 80 58", ":   85 58", "3 80 66", ":   85 66"}},
        {"references where the column has no label cell", 1, 10,
         {"[1] 111 50", "[2] 111 58", "- 116 66"}, {"Ann 147 50", "Bob 147 58", "Carl 144 66"},
         {"1 80 50", ":   85 50", "2 80 58", ":   85 58", "3 80 66", ":   85 66"}},
        {"two rows shown", 1, 2, {"[1] 111 50", "[2] 111 58"}, {"Ann 147 50", "Bob 147 58"},
         {"1 80 50", ":   85 50", "2 80 58", ":   85 58"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Env e;
        // Both options are set before Build, since the columns take them over when they are
        // created.
        e.Style.TuplesAsRefTuples = c.AsRef;
        e.Style.NrOfTuples = c.Rows;
        e.Cells([](TMG &g) { igfixture::AddCell(g, HasNameName, 3, "Carl"); });
        e.Build();
        // Puts the right edge of the number column at the row, 100 - 20 = 80, and brings the role
        // columns to the same top.
        e.Tuples->MoveTo(e.Row->Left - e.Tuples->Width, 50);
        TextCanvas person, names, numbers;
        e.Column(1)->Draw(person);
        e.Column(2)->Draw(names);
        e.Tuples->Draw(numbers);
        EXPECT_EQ(person.Calls, c.Person);
        EXPECT_EQ(names.Calls, c.Names);
        EXPECT_EQ(numbers.Calls, c.Numbers);
        // Every row of the number column is painted as two texts, the number and then ":  ".
        const int rows = int(c.Numbers.size()) / 2;
        // Three rows give 32 and two give 24, one line more than the rows themselves need.
        EXPECT_EQ(e.Tuples->Height, 8 * (rows + 1));
        EXPECT_EQ(e.Tuples->Width, 20); // "1:  " 
    }
}

TEST(Tuples, LastColumnWidensToItsLabelsOthersClip)
{
    Env e;
    e.Cells([](TMG &g) {
        igfixture::AddOFType(g, "Long", 1);
        igfixture::AddRole(g, 9 << 16, "Long", "Name");
        // The shift binds tighter than the or, so this is (9 << 16) | 1, a second role next to 9
        // << 16.
        igfixture::AddRole(g, 9 << 16 | 1, "Long", "Name");
        igfixture::AddCell(g, 9 << 16, 1, "abcdefghij");   // 50 wide
        igfixture::AddCell(g, 9 << 16 | 1, 1, "klmnopqrst"); // 50 wide
    });
    e.Build("Long");
    e.Tuples->MoveTo(80, 50);
    TDRoleTuples *first = e.Column(1), *last = e.Column(2);
    EXPECT_EQ(first->Width, 37);
    // Only the last column may grow, as no box stands to its right; the first keeps the 37 of its
    // box.
    EXPECT_EQ(last->Width, 50);
    e.Ctx.Device.DeviceMode = true; // page coordinates with the identity scale
    TextCanvas a, b;
    first->Draw(a);
    last->Draw(b);
    // Centring a text of 50 in a width of 37 would start it left of the column, so it starts at
    // the left edge, 100, and is clipped at 100 + 37 = 137. The bottom is 50 + 8 * (1 + 1) = 66.
    EXPECT_EQ(a.Calls, Strings{"abcdefghij 100 50 clip 100 50 137 66"});
    EXPECT_EQ(b.Calls, Strings{"klmnopqrst 136 50"});
}

TEST(Tuples, HiddenWithTheFactTypesTuples)
{
    Env e;
    e.Build();
    e.Fact->ShowTup = false;
    e.Tuples->UpdateContents();
    e.Column(1)->UpdateContents();
    EXPECT_FALSE(e.Tuples->Visible);
    EXPECT_FALSE(e.Column(1)->Visible);
    TextCanvas c;
    e.Tuples->Draw(c);
    // This column was not updated itself and still must not paint.
    e.Column(2)->Draw(c);
    EXPECT_TRUE(c.Calls.empty());
    e.Fact->ShowTup = true;
    e.Tuples->UpdateContents();
    EXPECT_TRUE(e.Tuples->Visible);
}

TEST(Tuples, UpdateFollowsTheStylesNumberOfRows)
{
    Env e;
    // Fewer than the two tuples of the population, so the first build leaves one out.
    e.Style.NrOfTuples = 1;
    e.Build();
    EXPECT_EQ(e.Tuples->TupleNumbers, Strings{"1"});
    e.Style.NrOfTuples = 10;
    // Takes the new limit from the style and reads the population again; the limit of 10 then
    // yields the two tuples that exist.
    e.Tuples->UpdateContents();
    e.Column(1)->UpdateContents();
    EXPECT_EQ(e.Tuples->TupleNumbers, (Strings{"1", "2"}));
    EXPECT_EQ(e.Tuples->Height, 24);
    EXPECT_EQ(e.Column(1)->ShownRows(), 2);
    // After the update nothing differs from the grammar any more, so there is nothing left to
    // report.
    EXPECT_EQ(e.Tuples->Synchronize("Person has Name"), 0);
}

TEST(Tuples, ColumnsFollowTheirBoxesUnderTheNumberColumn)
{
    Env e;
    e.Build();
    // The columns take their top from the number column but their left from their own box: the
    // first stays at 100, although the number column now reaches to 85 + 20 = 105.
    e.Tuples->MoveTo(85, 70);
    EXPECT_EQ(e.Column(1)->Left, 100);
    EXPECT_EQ(e.Column(2)->Left, 136);
    EXPECT_EQ(e.Column(2)->Top, 70);
    // The last box moved away from the end: its column no longer widens.
    EXPECT_FALSE(e.Column(1)->OnLastRole);
    EXPECT_TRUE(e.Column(2)->OnLastRole);
}

TEST(Tuples, SynchronizeSeesTuplesRowsAndRolesOnly)
{
    struct Case {
        const char *Name;
        std::function<void(Env &)> Change;
        // Expected result of Synchronize: 0 when the columns still fit the grammar, 3 when they do
        // not.
        uint8_t Want;
    };
    const std::vector<Case> cases{
        {"unchanged", [](Env &) {}, 0},
        {"a label changed", [](Env &e) {
             e.Cells([](TMG &g) {
                 // Edits the label of an existing cell in place; the set of tuples stays the same,
                 // so this does not count as a change.
                 TIntPopulationPart *c = g.Population->FindByRoleAndTuple(HasNameName, 1);
                 c->BeginEdit();
                 c->Label = "Anna";
                 c->Post();
             });
         }, 0},
        {"a tuple added", [](Env &e) { e.Cells([](TMG &g) { igfixture::AddCell(g, HasNameName, 3, "Cy"); }); }, 3},
        {"the style shows fewer rows", [](Env &e) { e.Tuples->NrOfTuples = 1; }, 3},
        {"a role gone from the grammar", [](Env &e) {
             e.Cells([](TMG &g) { g.DeleteRoleCascade(g.Roles->FindByNumber(HasNameName)); });
         }, 3},
        {"a column freed", [](Env &e) { e.Tuples->FreeColumns(); }, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Env e;
        // The columns are built first, so that they hold the state from before the change.
        e.Build();
        c.Change(e);
        EXPECT_EQ(e.Tuples->Synchronize("Person has Name"), c.Want);
    }
}

TEST(Tuples, RecordsInPositionOrderRoundTrip)
{
    Env e;
    e.Build();
    // The name box dropped onto the person box: it stands first and its column is written first.
    e.Row->DropRole(e.Row->AtPosition(2), e.Row->AtPosition(1));
    ASSERT_EQ(e.Row->AtPosition(1)->RoleNumber, HasNameName);
    // The bounds run from 1 to 12, so every value in the bytes below can be traced to one field.
    e.Tuples->SetBounds(1, 2, 3, 4);
    e.Column(1)->SetBounds(5, 6, 7, 8);
    e.Column(1)->OnLastRole = false;
    e.Column(2)->SetBounds(9, 10, 11, 12);
    e.Column(2)->OnLastRole = true;
    TMemoryStream m;
    e.Tuples->Store(m);
    // All numbers are 16 bits with the low byte first, and each text has its length in one byte
    // before it. The records carry no role number, so their order alone decides which box a column
    // is read for.
    const std::vector<uint8_t> golden{
        0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, // number column: the base record only
        0x05, 0x00, 0x06, 0x00, 0x07, 0x00, 0x08, 0x00, // names column
        0x00,                                           // OnLastRole
        0x02, 0x00,                                     // two rows
        0x02, '-',  '1',  0x03, 'A', 'n', 'n',          // -1 / Ann
        0x02, '-',  '1',  0x03, 'B', 'o', 'b',          // -1 / Bob
        0x09, 0x00, 0x0A, 0x00, 0x0B, 0x00, 0x0C, 0x00, // persons column
        0x01,                                           // OnLastRole
        0x02, 0x00,                                     // two rows
        0x01, '1',  0x01, '7',                          // 1 / 7
        0x01, '2',  0x01, '8',                          // 2 / 8
    };
    EXPECT_EQ(Bytes(m), golden);

    // Read back under a row in that order.
    Env f;
    // Done by hand instead of with Build, which would create columns from the population; here
    // they have to come from the stream.
    f.Fact = std::make_unique<FactStub>(f.Ctx, "Person has Name");
    f.Row = f.Fact->Adopt(TDRoles::Create("Person has Name", f.Fact.get(), f.Ctx));
    f.Row->DropRole(f.Row->AtPosition(2), f.Row->AtPosition(1));
    auto in = StreamOf(golden);
    f.Tuples = TDTuples::LoadTuples(in, f.Row, f.Fact.get(), f.Ctx);
    EXPECT_EQ(f.Tuples->Left, 1);
    // The stream holds no tuple numbers, so they are made anew from the two rows read.
    EXPECT_EQ(f.Tuples->TupleNumbers, (Strings{"1", "2"}));
    // Columns are read in the row's component order (the order of the boxes as created).
    TDRoleTuples *persons = f.Tuples->ColumnOf(f.Row->FindRole(sample::HasNamePerson));
    TDRoleTuples *names = f.Tuples->ColumnOf(f.Row->FindRole(HasNameName));
    EXPECT_EQ(persons->Labels, (Strings{"Ann", "Bob"}));
    EXPECT_EQ(names->RefTexts, (Strings{"1", "2"}));
    EXPECT_EQ(names->Left, 9);
    EXPECT_TRUE(names->OnLastRole);
}

TEST(Tuples, RecordsReadBackUnderARowInPositionOrder)
{
    Env e;
    e.Build();
    TMemoryStream m;
    e.Tuples->Store(m);
    const std::vector<uint8_t> bytes = Bytes(m);
    Env f;
    f.Fact = std::make_unique<FactStub>(f.Ctx, "Person has Name");
    f.Row = f.Fact->Adopt(TDRoles::Create("Person has Name", f.Fact.get(), f.Ctx));
    auto in = StreamOf(bytes);
    // The row keeps the order it was created in, so each record comes back to the role it was
    // written for.
    f.Tuples = TDTuples::LoadTuples(in, f.Row, f.Fact.get(), f.Ctx);
    for (int p = 1; p <= 2; ++p) {
        EXPECT_EQ(f.Column(p)->RefTexts, e.Column(p)->RefTexts);
        EXPECT_EQ(f.Column(p)->Labels, e.Column(p)->Labels);
    }
    EXPECT_EQ(f.Tuples->Synchronize("Person has Name"), 0);

    // Cut anywhere: corrupt, and the boxes keep no half-read column.
    for (size_t n = 0; n < bytes.size(); ++n) {
        Env g;
        g.Fact = std::make_unique<FactStub>(g.Ctx, "Person has Name");
        g.Row = g.Fact->Adopt(TDRoles::Create("Person has Name", g.Fact.get(), g.Ctx));
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
        auto s = StreamOf(cut);
        // Tuples stays null after the throw, so the destructor of g frees no columns; those made
        // before the cut are left to the loader. The length n is printed if a cut is accepted.
        EXPECT_THROW(TDTuples::LoadTuples(s, g.Row, g.Fact.get(), g.Ctx), EDrawingCorrupt) << n;
    }
    // A negative row count.
    std::vector<uint8_t> bad(bytes.begin(), bytes.begin() + 17);
    bad.insert(bad.end(), {0xFF, 0xFF});
    Env h;
    h.Fact = std::make_unique<FactStub>(h.Ctx, "Person has Name");
    h.Row = h.Fact->Adopt(TDRoles::Create("Person has Name", h.Fact.get(), h.Ctx));
    auto s = StreamOf(bad);
    EXPECT_THROW(TDTuples::LoadTuples(s, h.Row, h.Fact.get(), h.Ctx), EDrawingCorrupt);
}

TEST(Tuples, SampleCellsByRoleNumber)
{
    Env e;
    e.Ctx.Preview = true;
    // Without a grammar the cells can only come from the built-in sample.
    e.Ctx.IG = nullptr;
    auto fact = std::make_unique<FactStub>(e.Ctx, "Fact type");
    e.Fact = std::move(fact);
    e.Row = e.Fact->Adopt(TDRoles::CreateSample(e.Fact.get(), e.Ctx));
    e.Tuples = TDTuples::CreateSample(e.Row, e.Fact.get(), e.Ctx);
    ASSERT_EQ(e.Row->Count, 2);
    TDRoleTuples *four = e.Column(1), *five = e.Column(2);
    EXPECT_EQ(four->RefTexts, (Strings{"1", "3", "3", "2"}));
    // Rows with the same reference have the same label: reference 3 stands in rows two and three,
    // both times with "1,3,2".
    EXPECT_EQ(four->Labels, (Strings{"3,1,2", "1,3,2", "1,3,2", "2,2,0"}));
    EXPECT_EQ(five->RefTexts, (Strings{"-1", "-1", "-1", "-1"}));
    EXPECT_EQ(five->Labels, (Strings{"Red", "Blue", "Yellow", "Red"}));
    EXPECT_EQ(e.Tuples->TupleNumbers, (Strings{"1", "2", "3", "4"}));
    EXPECT_TRUE(four->ContainsPoint(1, 1)); // hits only in a preview
}

} // namespace
