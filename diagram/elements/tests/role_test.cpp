/*
 * Exercises a fact type's row of role boxes: building it from a grammar, reordering it by drag and
 * drop, selecting boxes, following later grammar edits, storing and loading. The fixture builds
 * the row for fact type F and puts its owner at (100, 200), so the expected pixels follow from
 * that place and a step of 36 per box. Tests that edit the grammar then call Synchronize, whose
 * result tells how far the row was behind. The record tests do without the fixture and compare
 * with literal bytes.
 */
#include <gtest/gtest.h>

#include "diagram/elements/recordio.h"
#include "diagram/elements/role.h"
#include "elementfixture.h"

namespace {

// A fact type element stand-in that lays its row out at its own place.
struct RowOwner : FactOwner {
    TDRoles *Row = nullptr;
    using FactOwner::FactOwner;
    // The row gets the owner's own coordinates with no offset, which the click test counts on when
    // it expects a forwarded x of 39. Row is null until Build has adopted one.
    void MoveTo(int x, int y) override
    {
        FactOwner::MoveTo(x, y);
        if (Row)
            Row->MoveTo(x, y);
    }
};

struct RoleTest : ::testing::Test {
    // Declared first because D and Fact are built from it. Members die in reverse order, so Fact
    // and its boxes go while the page and the listener still exist.
    ElementEnv E;
    TDDrawingContext &D = E.Ctx;
    RowOwner Fact{D, 4};
    TDRoles *Row = nullptr;

    void SetUp() override { Build(); }
    // A test that wants a fresh row frees the old one and then calls this. In between, Fact.Row
    // points to a freed row, so it must be set again before Fact.MoveTo uses it.
    void Build()
    {
        Row = Fact.Adopt(TDRoles::Create("F", &Fact, D));
        Fact.Row = Row;
        Fact.MoveTo(100, 200);
    }
    TDRole *Box(int minor) { return Row->FindRole(Role(1, minor)); }
    // Lists positions by role number, not from left to right: {1, 3, 4, 2} says that role 1.3
    // stands second. Positions count from 1, so 0 can stand for a role without a box.
    std::vector<int> Positions()
    {
        std::vector<int> v;
        for (int m = 0; m < 4; ++m)
            v.push_back(Box(m) ? Box(m)->Position : 0);
        return v;
    }
};

TEST_F(RoleTest, RowOfBoxesFromTheGrammarSharesBorders)
{
    ASSERT_EQ(Row->Count, 4);
    // Neighbours share one border column: four boxes of 37 less three shared columns give 145, the
    // same as 36 * 4 + 1.
    EXPECT_EQ(Row->Width, 36 * 4 + 1);
    EXPECT_EQ(Row->Height, 18);
    EXPECT_EQ(Positions(), (std::vector<int>{1, 2, 3, 4}));
    for (int m = 0; m < 4; ++m) {
        TDRole *b = Box(m);
        EXPECT_EQ(b->Left, 100 + 36 * m);
        EXPECT_EQ(b->Top, 200);
        EXPECT_EQ(b->Width, 37);
        EXPECT_EQ(b->Height, 18);
    }
    TDRole *b = Box(1);
    EXPECT_EQ(b->IGRoleId, E.GRole(Role(1, 1))->SyncLink);
    EXPECT_EQ(b->PlayerId, E.G->OFTypes->FindByName("B")->SyncLink);
    EXPECT_EQ(b->RoleNrLine->Text, "1.1");
    EXPECT_EQ(b->OptionalLine->Text, "NN");
    EXPECT_FALSE(b->GroupingLine->Visible);
    EXPECT_TRUE(Box(0)->IsFirst());
    EXPECT_TRUE(Box(3)->IsLast());
    EXPECT_EQ(Row->FirstRole(), Box(0));
    EXPECT_EQ(Row->LastRole(), Box(3));
    EXPECT_EQ(b->GetFactId(), 4);
}

TEST_F(RoleTest, LinesStandAtTheirCornersAndTheNumberInTheMiddle)
{
    // The edit reaches the grammar only. The box shows it after Synchronize, which returns 1
    // because contents changed but no box came or went.
    E.EditRole(Role(1, 1), [](TIntRole &r) {
        r.ColumnFix = "Fx";
        r.Optional = 1;
        r.Groupable = 1;
        r.Group = 1;
    });
    EXPECT_EQ(Row->Synchronize("F"), 1);
    TDRole *b = Box(1); // Left 136, Top 200, 37 x 18
    EXPECT_EQ(b->ColumnFixLine->Text, "Fx");
    // The column fix starts 2 pixels right of the box edge and 1 above its top. The lower texts
    // end at 219, one below 200 + 18, and the optionality ends at 172, one short of 136 + 37.
    EXPECT_EQ(b->ColumnFixLine->Left, 138);
    EXPECT_EQ(b->ColumnFixLine->Top, 199);
    EXPECT_EQ(b->GroupingLine->Text, "G");
    EXPECT_EQ(b->GroupingLine->Left, 138);
    EXPECT_EQ(b->GroupingLine->Top + b->GroupingLine->Height, 219);
    EXPECT_EQ(b->OptionalLine->Text, "OP");
    EXPECT_EQ(b->OptionalLine->Left + b->OptionalLine->Width, 172);
    EXPECT_EQ(b->OptionalLine->Top + b->OptionalLine->Height, 219);
    EXPECT_EQ(b->RoleNrLine->ElementCenterX(), b->ElementCenterX());
    EXPECT_EQ(b->RoleNrLine->ElementCenterY(), b->ElementCenterY());
}

TEST_F(RoleTest, DropReordersTheRow)
{
    struct Case {
        // Both are positions, not role numbers. The dragged box takes the target's position and
        // the boxes between close the gap: with 4 onto 2, role 1.3 goes to 2 while 1.1 and 1.2
        // move up to 3 and 4.
        int From, Onto;
        std::vector<int> Positions; // of roles 1.0 .. 1.3
    } cases[] = {
        {4, 2, {1, 3, 4, 2}},
        {1, 3, {3, 1, 2, 4}},
        {2, 3, {1, 3, 2, 4}},
        {4, 1, {2, 3, 4, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.From) + " onto " + std::to_string(c.Onto));
        // Each case starts again from grammar order. The boxes are looked up after Build because
        // the old ones are gone.
        Fact.FreeChild(Row);
        Build();
        TDRole *s = Row->AtPosition(c.From), *t = Row->AtPosition(c.Onto);
        bool accept = false;
        t->DragOver(s, 1, 1, accept);
        ASSERT_TRUE(accept);
        t->DragDrop(s, 1, 1);
        EXPECT_EQ(Positions(), c.Positions);
        for (int p = 1; p <= 4; ++p)
            EXPECT_EQ(Row->AtPosition(p)->Left, Row->Left + 36 * (p - 1));
    }
}

TEST_F(RoleTest, DropIsRefusedOnItselfAndOnAnotherFactType)
{
    RowOwner other(D, 9);
    auto *otherRow = other.Adopt(TDRoles::Create("F", &other, D));
    // Starts as true, so the first refusal must be written by DragOver and cannot be the initial
    // value.
    bool accept = true;
    Box(0)->DragOver(otherRow->FindRole(Role(1, 1)), 0, 0, accept);
    EXPECT_FALSE(accept);
    Box(0)->DragOver(Box(0), 0, 0, accept);
    EXPECT_FALSE(accept);
    // A drop over the role number line counts as a drop on its box.
    Box(2)->RoleNrLine->DragOver(Box(0), 0, 0, accept);
    EXPECT_TRUE(accept);
    Box(2)->RoleNrLine->DragDrop(Box(0), 0, 0);
    EXPECT_EQ(Positions(), (std::vector<int>{3, 1, 2, 4}));
}

TEST_F(RoleTest, RoleOrderCarriesTheUsersOrderToANewRow)
{
    Row->AtPosition(2)->DragDrop(Row->AtPosition(4), 0, 0);
    // The order is an object of its own, keyed by IGRoleId, so it outlives the row and can be
    // applied to boxes made later.
    auto order = Row->GetRoleOrder();
    EXPECT_EQ(order->Count(), 4);
    EXPECT_EQ(order->PositionOf(Box(3)->IGRoleId), 2);
    Fact.FreeChild(Row);
    Build();
    EXPECT_EQ(Positions(), (std::vector<int>{1, 2, 3, 4}));
    Row->ApplyRoleOrder(order.get());
    EXPECT_EQ(Positions(), (std::vector<int>{1, 3, 4, 2}));

    // An order taken before the fact type gained a role does nothing.
    E.G->SuspendChecks();
    igfixture::AddRole(*E.G, Role(1, 4), "F", "B");
    E.G->ResumeChecks(true);
    Fact.FreeChild(Row);
    Build();
    // The order knows four roles and the row now has five, so even the four known ones stay in
    // grammar order.
    Row->ApplyRoleOrder(order.get());
    EXPECT_EQ(Positions(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Row->FindRole(Role(1, 4))->Position, 5);
}

TEST_F(RoleTest, MoveRoleLastMarksTheBoxAndPutsItAtTheEnd)
{
    Row->MoveRoleLast(Role(1, 1));
    EXPECT_EQ(Positions(), (std::vector<int>{1, 4, 2, 3}));
    EXPECT_EQ(Box(1)->BrushColour, clLime);
}

TEST_F(RoleTest, CtrlClickTogglesTheRoleSelectionAltClickStartsADrag)
{
    std::vector<std::string> forwarded;
    Fact.OnMouseDown = [&](TDGraphicContainer *, TDMouseButton, TDShiftState sh, int x, int y) {
        forwarded.push_back(std::to_string(sh) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    TDRole *b = Box(1);
    // Its one use is to fill the page selection, so that the test can see a click empty it.
    struct Dummy : TDPageElement {
        TDRect PageBounds() const override { return {}; }
        bool ContainsPoint(int, int) const override { return false; }
        void MoveCenterTo(int, int) override {}
    } other;
    E.Page.Selection.Select(&other);

    b->OnMouseDown(b, TDMouseButton::Left, ssCtrl | ssLeft, 3, 4);
    EXPECT_TRUE(E.Page.RoleSelection.IsSelected(b));
    EXPECT_EQ(E.Page.Selection.Count(), 0);
    b->OnMouseDown(b, TDMouseButton::Left, ssCtrl | ssLeft, 3, 4);
    EXPECT_FALSE(E.Page.RoleSelection.IsSelected(b));

    // Anything else goes to the owner, the point in its coordinates (the row lies at the owner's place).
    b->OnMouseDown(b, TDMouseButton::Left, ssCtrl | ssShift | ssLeft, 3, 4);
    b->OnMouseDown(b, TDMouseButton::Right, ssCtrl | ssRight, 3, 4);
    EXPECT_FALSE(E.Page.RoleSelection.IsSelected(b));
    ASSERT_EQ(forwarded.size(), 2u);
    // Box 1.1 begins 36 pixels into the row, so x 3 in the box is 39 for the owner, and y stays 4.
    EXPECT_EQ(forwarded[0], std::to_string(ssCtrl | ssShift | ssLeft) + " 39,4");

    TDRole *dragged = nullptr;
    Row->BeginDrag = [&](TDRole *r) { dragged = r; };
    // Fills both selections with something other than b, so the Alt click has to replace the one
    // and empty the other.
    E.Page.RoleSelection.Toggle(Box(0));
    E.Page.Selection.Select(&other);
    b->OnMouseDown(b, TDMouseButton::Left, ssAlt | ssLeft, 3, 4);
    EXPECT_EQ(dragged, b);
    EXPECT_TRUE(E.Page.RoleSelection.IsSelected(b));
    EXPECT_FALSE(E.Page.RoleSelection.IsSelected(Box(0)));
    EXPECT_EQ(E.Page.Selection.Count(), 0);
}

TEST_F(RoleTest, MarkingColoursEveryBox)
{
    Row->SetMarked(true);
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(Box(m)->BrushColour, clAqua);
    Row->SetMarked(false);
    EXPECT_EQ(Box(2)->BrushColour, clWindow);
}

TEST_F(RoleTest, BoxesRegisterWhileTheyLiveAndLeaveTheRoleSelection)
{
    // SetUp has already filled the log. Only the first four entries are compared, as placing the
    // row may add more after them.
    ASSERT_GE(E.Listener.Log.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(E.Listener.Log.begin(), E.Listener.Log.begin() + 4),
              (std::vector<std::string>{"add 1.0", "add 1.1", "add 1.2", "add 1.3"}));
    E.Listener.Log.clear();
    Row->MoveTo(120, 200);
    EXPECT_EQ(E.Listener.Log.size(), 4u);
    EXPECT_EQ(E.Listener.Log[0], "move 1.0");
    E.Listener.Log.clear();
    D.Zooming = true;
    Row->MoveTo(100, 200);
    EXPECT_TRUE(E.Listener.Log.empty());
    D.Zooming = false;

    // Selecting twice leaves one entry: unlike the Ctrl click, SelectRole does not toggle.
    Row->SelectRole(Role(1, 2));
    Row->SelectRole(Role(1, 2));
    EXPECT_EQ(E.Page.RoleSelection.Count(), 1);
    // Freeing the row drops its selected box from the role selection and logs one removal per box.
    // Row and Fact.Row are stale from here on, so the rest uses neither.
    Fact.FreeChild(Row);
    EXPECT_EQ(E.Page.RoleSelection.Count(), 0);
    EXPECT_EQ(E.Listener.Log.size(), 4u);
    EXPECT_EQ(E.Listener.Log[2], "remove 1.2");

    // A box of a role the grammar does not have stays bare and unregistered.
    E.Listener.Log.clear();
    auto bare = TDRole::Create(Role(7), 1, nullptr, D);
    EXPECT_EQ(bare->RoleNrLine, nullptr);
    EXPECT_TRUE(bare->Elements().empty());
    EXPECT_TRUE(E.Listener.Log.empty());
}

TEST_F(RoleTest, SynchronizeFollowsTheGrammar)
{
    // The result ranks the difference: 0 for none, 1 for contents brought up to date, 2 for boxes
    // added or removed, 3 for a change that is not repaired in place and needs a new row.
    EXPECT_EQ(Row->Synchronize("F"), 0);

    // Contents: column fix, optionality, lexicalisation.
    E.EditRole(Role(1, 0), [](TIntRole &r) {
        r.ColumnFix = "Key";
        r.ColumnFixType = 1;
    });
    EXPECT_EQ(Box(0)->Synchronize(), 1);
    EXPECT_EQ(Box(0)->ColumnFixLine->Text, dynamic_cast<TRole *>(E.GRole(Role(1, 0)))->ColumnFixText());
    EXPECT_EQ(Box(0)->Synchronize(), 0);
    E.EditRole(Role(1, 3), [](TIntRole &r) { r.Lexicalize = 1; });
    EXPECT_EQ(Row->Synchronize("F"), 1);
    EXPECT_EQ(Box(3)->GroupingLine->Text, "L");

    // A role whose player is missing gets no box and changes nothing.
    E.G->SuspendChecks();
    igfixture::AddRole(*E.G, Role(1, 5), "F", "Nobody");
    E.G->ResumeChecks(true);
    EXPECT_EQ(Row->Synchronize("F"), 0);

    // A new role adds a box at the end.
    E.G->SuspendChecks();
    igfixture::AddRole(*E.G, Role(1, 4), "F", "B");
    E.G->ResumeChecks(true);
    // Role 1.5 still lacks its player and is passed over again, so the count goes from 4 to 5, not
    // 6.
    EXPECT_EQ(Row->Synchronize("F"), 2);
    EXPECT_EQ(Row->Count, 5);
    EXPECT_EQ(Row->FindRole(Role(1, 4))->Position, 5);
    EXPECT_EQ(Row->Width, 36 * 5 + 1);

    // A removed role takes its box along; the boxes behind it close up.
    E.G->SuspendChecks();
    E.G->Roles->Delete(E.GRole(Role(1, 1)));
    E.G->ResumeChecks(true);
    EXPECT_EQ(Row->Synchronize("F"), 2);
    EXPECT_EQ(Row->Count, 4);
    EXPECT_EQ(Box(1), nullptr);
    EXPECT_EQ(Box(2)->Position, 2);
    EXPECT_EQ(Row->FindRole(Role(1, 4))->Position, 4);

    // Another player: rebuild.
    E.EditRole(Role(1, 2), [](TIntRole &r) { r.PlayedByOT = "A"; });
    // A new player is reported but not taken over, which is why the row still finds the difference
    // after the box has returned 3.
    EXPECT_EQ(Box(2)->Synchronize(), 3);
    EXPECT_EQ(Row->Synchronize("F"), 3);
}

TEST_F(RoleTest, DetachedBoxesLoseTheirPlayer)
{
    Row->DetachOtherRoles(Role(1, 2));
    EXPECT_EQ(Box(2)->PlayerId, E.G->OFTypes->FindByName("C")->SyncLink);
    EXPECT_EQ(Box(0)->PlayerId, -1);
    EXPECT_EQ(E.Listener.Log.back(), "detach 1.3");
    E.Listener.Log.clear();
    Row->DetachOtherRoles(int32_t(0x80000001)); // the null role number detaches every box
    // Three boxes were detached already and report again all the same, hence four entries.
    EXPECT_EQ(E.Listener.Log.size(), 4u);
    EXPECT_EQ(Box(2)->GetPlayerId(), -1);
}

TEST(RoleRecordTest, RowRecordIsWrittenFieldByFieldAndReadBack)
{
    ElementEnv E;
    FactOwner fact(E.Ctx, 2);
    auto row = std::make_unique<TDRoles>(&fact, E.Ctx);
    auto box = TDRole::CreateSampleRole(row.get(), E.Ctx, Role(1, 2), 7, "ab", true, -1, false, true);
    row->Adopt(std::move(box))->Position = 1;
    row->Count = 1;
    row->CalcLayout();
    row->MoveTo(100, 200);

    // Numbers are stored low byte first: 200 is C8 00, and role 1.2 is 02 00 01 00 with the 1 in
    // the upper half. A box's position is not in the record; it follows from the order of the
    // boxes.
    const std::vector<uint8_t> golden = {
        0x64, 0x00, 0xC8, 0x00, 0x25, 0x00, 0x12, 0x00, // row bounds 100, 200, 37, 18
        0x01, 0x00,                                     // Count
        0x64, 0x00, 0xC8, 0x00, 0x25, 0x00, 0x12, 0x00, // box bounds
        0x02, 0x00, 0x01, 0x00,                         // RoleNumber 1.2
        0x02, 0x00, 0x01, 0x00,                         // IGRoleId
        0x02, 'a', 'b',                                 // column fix
        0x01, 0x00, 0x01,                               // Optional, Grouped, Lexicalized
        0x07, 0x00, 0x00, 0x00,                         // PlayerId
    };
    TMemoryStream out;
    row->Store(out);
    EXPECT_EQ(Bytes(out), golden);

    auto in = StreamOf(golden);
    auto back = TDRoles::LoadRoles(in, &fact, E.Ctx);
    ASSERT_EQ(back->Count, 1);
    TDRole *b = back->FirstRole();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Position, 1);
    EXPECT_EQ(b->RoleNumber, Role(1, 2));
    EXPECT_EQ(b->IGRoleId, Role(1, 2));
    EXPECT_EQ(b->ColumnFixLine->Text, "ab");
    EXPECT_TRUE(b->OptionalLine->Optional);
    EXPECT_FALSE(b->GroupingLine->Grouped);
    EXPECT_TRUE(b->GroupingLine->Lexicalized);
    EXPECT_EQ(b->PlayerId, 7);
    EXPECT_EQ(b->Left, 100);
    EXPECT_EQ(b->Width, 37);
    TMemoryStream again;
    back->Store(again);
    EXPECT_EQ(Bytes(again), golden);
}

TEST(RoleRecordTest, DamagedRecordsAreCorrupt)
{
    ElementEnv E;
    // One row with one box takes 36 bytes. No shorter prefix is a complete record, so each length
    // from 0 to 35 must throw.
    std::vector<uint8_t> rec = {0x64, 0x00, 0xC8, 0x00, 0x25, 0x00, 0x12, 0x00, 0x01, 0x00,
                                0x64, 0x00, 0xC8, 0x00, 0x25, 0x00, 0x12, 0x00, 0x02, 0x00, 0x01, 0x00,
                                0x02, 0x00, 0x01, 0x00, 0x02, 'a',  'b',  0x01, 0x00, 0x01, 0x07, 0x00, 0x00, 0x00};
    for (size_t n = 0; n < rec.size(); ++n) {
        std::vector<uint8_t> cut(rec.begin(), rec.begin() + long(n));
        auto in = StreamOf(cut);
        EXPECT_THROW(TDRoles::LoadRoles(in, nullptr, E.Ctx), EDrawingCorrupt) << n << " bytes";
    }
    // Counts that are negative or promise more boxes than the stream holds.
    for (int16_t count : {int16_t(-1), int16_t(2), int16_t(32767)}) {
        std::vector<uint8_t> bad = rec;
        // Bytes 8 and 9 hold Count, low byte first, so -1 becomes FF FF. A count of 2 looks
        // plausible, but only one box follows.
        bad[8] = uint8_t(count);
        bad[9] = uint8_t(uint16_t(count) >> 8);
        auto in = StreamOf(bad);
        EXPECT_THROW(TDRoles::LoadRoles(in, nullptr, E.Ctx), EDrawingCorrupt) << count;
    }
    // A long stored column fix keeps its first 60 characters.
    std::vector<uint8_t> longFix(rec.begin(), rec.begin() + 26);
    // The 26 bytes copied end just before the column fix: 8 for the row bounds, 2 for Count, 8 for
    // the box bounds and 4 for each of the two role fields.
    longFix.push_back(70);
    longFix.insert(longFix.end(), 70, 'x');
    longFix.insert(longFix.end(), {0x01, 0x00, 0x01, 0x07, 0x00, 0x00, 0x00});
    auto in = StreamOf(longFix);
    auto row = TDRoles::LoadRoles(in, nullptr, E.Ctx);
    EXPECT_EQ(row->FirstRole()->ColumnFixLine->Text, std::string(60, 'x'));
}

TEST(RoleSampleTest, SampleRowsOfTheTwoSampleFactTypes)
{
    ElementEnv E;
    E.Ctx.IG = nullptr;
    FactOwner nominalized(E.Ctx, 1), plain(E.Ctx, 2);
    // The owners differ only in their number, so that number picks the sample: 1 gives three
    // roles, 2 gives two.
    auto n = TDRoles::CreateSample(&nominalized, E.Ctx);
    auto p = TDRoles::CreateSample(&plain, E.Ctx);
    ASSERT_EQ(n->Count, 3);
    EXPECT_EQ(n->FirstRole()->ColumnFixLine->Text, "Columnfix_");
    EXPECT_TRUE(n->LastRole()->OptionalLine->Optional);
    EXPECT_EQ(n->LastRole()->PlayerId, -1);
    ASSERT_EQ(p->Count, 2);
    TDRole *r4 = p->FindRole(Role(4));
    EXPECT_EQ(r4->PlayerId, 1);
    EXPECT_EQ(r4->SampleTCNumber, 1);
    EXPECT_EQ(r4->GroupingLine->Text, "GL");
    EXPECT_EQ(p->FindRole(Role(5))->PlayerId, 3);
    EXPECT_EQ(p->FindRole(Role(5))->Position, 2);
}

} // namespace
