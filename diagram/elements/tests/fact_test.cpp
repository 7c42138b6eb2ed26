#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "diagram/elements/fact.h"
#include "elementfixture.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"

namespace {

// The element grammar plus fact type "H" with one role 2.0 (A) and no constraint, and nominalized
// fact type "N" with one role 5.0 (B).
struct FactEnv : ElementEnv {
    FactEnv()
    {
        using namespace igfixture;
        G->SuspendChecks();
        AddOFType(*G, "H", 1);
        AddRole(*G, Role(2, 0), "H", "A");
        AddOFType(*G, "N", 2);
        AddRole(*G, Role(5, 0), "N", "B");
        G->ResumeChecks(true);
    }
    TIntOFType *Object(const std::string &name) { return G->OFTypes->FindByName(name); }
    template <class F> void EditObject(const std::string &name, F f)
    {
        TIntOFType *o = Object(name);
        G->SuspendChecks();
        o->BeginEdit();
        f(*o);
        o->Post();
        G->ResumeChecks(true);
    }
};

// The name line's place by the rules of the element: X by the name position, Y above the bars.
TDPoint ExpectedName(const TDFact &f, int z)
{
    const TDRoles &r = *f.Roles;
    const int h = f.NameLine->Height, w = f.NameLine->Width;
    const int m = f.Unicities->Height ? h / 3 : h - h / 3;
    const int y = r.Top - m - f.Unicities->Height - h + 5;
    switch (f.NamePosition) {
    case 0:
        return {r.Left + z / 3 - w, y};
    case 1:
        return {r.Left + r.Width / 2 - w / 2, y};
    default:
        return {r.Left + r.Width - z / 3, y};
    }
}

TEST(FactElement, LayoutOfRowNameExpressionsAndTuples)
{
    struct Case {
        const char *Fact;
        uint8_t NamePosition;
        bool Bars;
        int Boxes;
    };
    const Case cases[] = {
        {"F", 0, true, 4}, {"F", 1, true, 4}, {"F", 2, true, 4}, {"F", 0, false, 4},
        {"H", 0, true, 1}, {"H", 1, false, 1}, {"H", 2, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Fact) + " position " + std::to_string(c.NamePosition) +
                     (c.Bars ? " bars" : " no bars"));
        FactEnv env;
        env.Ctx.Geometry.SetZoomUnit(37);
        env.Style.DisplayUCBars = c.Bars;
        env.Style.FactNamePosition = c.NamePosition;
        auto f = TDFact::CreateFact(c.Fact, nullptr, env.Ctx, 400, 300);
        ASSERT_TRUE(f->Roles);
        EXPECT_EQ(f->NamePosition, c.NamePosition);
        EXPECT_TRUE(f->FollowsNamePosition);
        // The element is its role row: 36 pixels a box plus one, half a unit high, centred on
        // the grid point nearest to (400, 300) (grid 18 x 9).
        EXPECT_EQ(f->Roles->Count, c.Boxes);
        EXPECT_EQ(f->Width, 36 * c.Boxes + 1);
        EXPECT_EQ(f->Height, 18);
        EXPECT_EQ(f->ElementCenterX(), 396);
        EXPECT_EQ(f->ElementCenterY(), 297);
        EXPECT_EQ(f->Roles->Left, f->Left);
        EXPECT_EQ(f->Roles->Top, f->Top);
        // Bars directly above the row, expressions half a unit left of it under it, the tuple
        // numbers ending at the row's left edge under the expressions.
        EXPECT_EQ(f->Unicities->Left, f->Left);
        EXPECT_EQ(f->Unicities->Top + f->Unicities->Height, f->Roles->Top);
        EXPECT_EQ(c.Bars, f->Unicities->Height > 0);
        EXPECT_EQ(f->Sentences->Left, f->Roles->Left - 18);
        EXPECT_EQ(f->Sentences->Top, f->Roles->Top + 18);
        EXPECT_EQ(f->Tuples->Left + f->Tuples->Width, f->Roles->Left);
        EXPECT_EQ(f->Tuples->Top, f->Sentences->Top + f->Sentences->Height);
        const TDPoint n = ExpectedName(*f, 37);
        EXPECT_EQ(f->NameLine->Left, n.X);
        EXPECT_EQ(f->NameLine->Top, n.Y);
        EXPECT_EQ(f->NameLine->Text, c.Fact);
    }
}

TEST(FactElement, UnknownNameGivesABareElement)
{
    FactEnv env;
    auto f = TDFact::CreateFact("nothing", nullptr, env.Ctx, 100, 100);
    EXPECT_EQ(f->Roles, nullptr);
    EXPECT_EQ(f->NameLine, nullptr);
    EXPECT_EQ(f->IGId, 0);
}

TEST(FactElement, DisplaySettingsFollowTheStyle)
{
    FactEnv env;
    env.Style.DisplayTuples = 1;
    env.Style.FactNamePosition = 1;
    auto f = TDFact::CreateFact("F", nullptr, env.Ctx, 100, 100);
    EXPECT_TRUE(f->ShowTuples);
    EXPECT_TRUE(f->FollowsTuples);
    f->SetShowTuples(false); // differs from the style: overrides it
    EXPECT_FALSE(f->ShowTuples);
    EXPECT_FALSE(f->FollowsTuples);
    f->SetShowTuples(true); // equals the style again: follows it
    EXPECT_TRUE(f->FollowsTuples);
    f->SetNamePosition(2);
    EXPECT_FALSE(f->FollowsNamePosition);
    env.Style.FactNamePosition = 0;
    f->SetFollowsNamePosition(true);
    EXPECT_EQ(f->NamePosition, 0);
    f->SetLineColour(0xFF);
    EXPECT_FALSE(f->FollowsLineColour);
    EXPECT_EQ(f->LineColour, 0xFFu);
}

TEST(FactElement, Synchronize)
{
    {
        SCOPED_TRACE("unchanged");
        FactEnv env;
        auto f = TDFact::CreateFact("F", nullptr, env.Ctx, 200, 200);
        EXPECT_EQ(f->Synchronize(), syncUnchanged);
    }
    // A changed name text: contents only when the name hangs on the right end of the row.
    for (uint8_t pos : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
        SCOPED_TRACE("derivable, position " + std::to_string(pos));
        FactEnv env;
        auto f = TDFact::CreateFact("F", nullptr, env.Ctx, 200, 200);
        f->SetNamePosition(pos);
        env.EditObject("F", [](TIntOFType &o) { o.Derivable = 1; });
        EXPECT_EQ(f->Synchronize(), pos == 2 ? syncContents : syncSize);
        EXPECT_TRUE(f->NameLine->Derivable);
        EXPECT_EQ(f->NameLine->Text, "F *");
        EXPECT_EQ(f->Synchronize(), syncUnchanged);
    }
    {
        SCOPED_TRACE("role added: population and bars rebuilt");
        FactEnv env;
        auto f = TDFact::CreateFact("F", nullptr, env.Ctx, 200, 200);
        env.G->SuspendChecks();
        igfixture::AddRole(*env.G, Role(1, 4), "F", "B");
        env.G->ResumeChecks(true);
        EXPECT_EQ(f->Synchronize(), syncSize);
        EXPECT_EQ(f->Roles->Count, 5);
        for (int p = 1; p <= 5; ++p)
            EXPECT_NE(f->Tuples->ColumnOf(f->Roles->AtPosition(p)), nullptr) << p;
        EXPECT_EQ(f->Unicities->SegmentCount(), 3);
    }
    {
        SCOPED_TRACE("new uniqueness constraint");
        FactEnv env;
        auto f = TDFact::CreateFact("H", nullptr, env.Ctx, 200, 200);
        EXPECT_EQ(f->Unicities->SegmentCount(), 0);
        env.G->SuspendChecks();
        igfixture::AddUC(*env.G, 9, 0);
        igfixture::AddUCPart(*env.G, 9, Role(2, 0));
        env.G->ResumeChecks(true);
        EXPECT_EQ(f->Synchronize(), syncSize);
        EXPECT_EQ(f->Unicities->SegmentCount(), 1);
    }
    {
        SCOPED_TRACE("object gone or of another kind");
        FactEnv env;
        auto f = TDFact::CreateFact("F", nullptr, env.Ctx, 200, 200);
        auto n = TDFact::CreateFact("N", nullptr, env.Ctx, 200, 200); // a plain element of a nominalized one
        EXPECT_EQ(n->Synchronize(), syncRebuild);
        env.G->SuspendChecks();
        env.G->OFTypes->Delete(env.Object("F"));
        env.G->ResumeChecks(true);
        EXPECT_EQ(f->Synchronize(), syncRebuild);
        EXPECT_FALSE(f->ForceSynchronize());
    }
}

TEST(FactElement, ForceSynchronizeRebuildsTheParts)
{
    FactEnv env;
    auto f = TDFact::CreateFact("F", nullptr, env.Ctx, 200, 200);
    env.EditObject("F", [](TIntOFType &o) { o.Derivable = 1; });
    EXPECT_TRUE(f->ForceSynchronize());
    EXPECT_EQ(f->NameLine->Text, "F *");
    EXPECT_EQ(f->Unicities->SegmentCount(), 3);
    EXPECT_NE(f->Tuples->ColumnOf(f->Roles->FirstRole()), nullptr);
}

TEST(FactElement, NominalizedGeometry)
{
    // One role at zoom 37: E = 27, mx = 9 + 1 = 10, my = 27 - 9 + 1 + 1 - 1 = 19.
    FactEnv env;
    env.Ctx.Geometry.SetZoomUnit(37);
    env.Style.FactNamePosition = 0;
    auto n = TDNomFact::CreateNominalized("N", nullptr, env.Ctx, 300, 300, false);
    ASSERT_TRUE(n->Roles);
    EXPECT_EQ(n->Width, 2 * 10 + 37);
    EXPECT_EQ(n->Height, 2 * 19 + 18);
    EXPECT_EQ(n->HalfWidth, 28);
    EXPECT_EQ(n->HalfHeight, 28);
    EXPECT_EQ(n->Roles->ElementCenterX(), n->ElementCenterX());
    EXPECT_EQ(n->Roles->ElementCenterY(), n->ElementCenterY());
    // Name: my' = 27 - 9 + 1 = 19 above the row unless the bars and name are higher.
    const int y = n->Roles->Top - std::max(19 + n->NameLine->Height, n->Unicities->Height + n->NameLine->Height);
    EXPECT_EQ(n->NameLine->Top, y);
    EXPECT_EQ(n->NameLine->Left, n->Roles->Left + 37 / 3 - n->NameLine->Width);

    // Collapsed: a circle of Z - 10 rounded up to even, the name in its middle, the row hidden.
    auto c = TDNomFact::CreateNominalized("N", nullptr, env.Ctx, 300, 300, true);
    EXPECT_EQ(c->Width, 28);
    EXPECT_EQ(c->Height, 28);
    EXPECT_FALSE(c->Roles->Visible);
    EXPECT_FALSE(c->Roles->FirstRole()->Visible);
    EXPECT_EQ(c->NameLine->ElementCenterX(), c->ElementCenterX());
    EXPECT_EQ(c->NameLine->ElementCenterY(), c->ElementCenterY());

    // Two roles: mx = Z div 2 - 1, my = 9 + 2 + 0 - 1.
    env.G->SuspendChecks();
    igfixture::AddRole(*env.G, Role(5, 1), "N", "C");
    env.G->ResumeChecks(true);
    auto two = TDNomFact::CreateNominalized("N", nullptr, env.Ctx, 300, 300, false);
    EXPECT_EQ(two->Width, 2 * 17 + 73);
    EXPECT_EQ(two->Height, 2 * 10 + 18);
}

TEST(FactElement, SnapshotKeepsSettingsAndRoleOrder)
{
    FactEnv env;
    auto f = TDFact::CreateFact("F", nullptr, env.Ctx, 200, 200);
    f->SetNamePosition(2);
    f->SetShowTuples(!env.Style.DisplayTuples);
    f->SetLineColour(0x123456);
    f->MoveRoleLast(Role(1, 0));
    TDOTFTConfig snap;
    snap.Take(*f);
    const int32_t id = f->IGId;
    f.reset();

    auto g = TDNomFact::CreateNominalized("F", nullptr, env.Ctx, 200, 200, false);
    ASSERT_EQ(g->IGId, id);
    snap.Restore(*g);
    EXPECT_EQ(g->NamePosition, 2);
    EXPECT_FALSE(g->FollowsNamePosition);
    EXPECT_EQ(g->ShowTuples, !env.Style.DisplayTuples);
    EXPECT_FALSE(g->FollowsTuples);
    EXPECT_TRUE(g->FollowsExpressions);
    EXPECT_EQ(g->LineColour, 0x123456u);
    EXPECT_EQ(g->Roles->LastRole()->RoleNumber, Role(1, 0));

    // Another grammar object: nothing changes.
    auto h = TDFact::CreateFact("H", nullptr, env.Ctx, 200, 200);
    snap.Restore(*h);
    EXPECT_EQ(h->NamePosition, env.Style.FactNamePosition);
    EXPECT_TRUE(h->FollowsLineColour);
}

// A fact type element record with one role box, typed field by field.
const std::vector<uint8_t> FactRecord = {
    0x64, 0x00, 0x32, 0x00, 0x25, 0x00, 0x12, 0x00, // bounds 100, 50, 37, 18
    0x01, 'F',                                      // name
    0x04, 0x00, 0x00, 0x00,                         // IGId 4
    0x00, 0x00, 0x00, 0x00,                         // half axes
    0x01, 0x00, 0x01, 0x00,                         // follow flags
    0x01, 0x00, 0x02,                               // expressions shown, tuples not, name right
    0x00, 0x00, 0xFF, 0x00,                         // line colour
    // role row: bounds, 1 box: bounds, role 1.0, IG role id 7, column fix "ab", optional, not
    // grouped, not lexicalized, player 3
    0x64, 0x00, 0x32, 0x00, 0x25, 0x00, 0x12, 0x00, 0x01, 0x00, //
    0x64, 0x00, 0x32, 0x00, 0x25, 0x00, 0x12, 0x00,             //
    0x00, 0x00, 0x01, 0x00, 0x07, 0x00, 0x00, 0x00, 0x02, 'a', 'b', 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
    // expressions: bounds 82, 68, 0, 4 (half a line of the 8 pixel expression font), four empty
    // lists
    0x52, 0x00, 0x44, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // bars: bounds 100, 50, 37, 0, no segment
    0x64, 0x00, 0x32, 0x00, 0x25, 0x00, 0x00, 0x00, 0x00, 0x00,
    // population under the expressions: bounds 100, 72, 0, 8 (the heading line); the box's
    // column: bounds 100, 72, 37, 8, on the last role, no cell
    0x64, 0x00, 0x48, 0x00, 0x00, 0x00, 0x08, 0x00, //
    0x64, 0x00, 0x48, 0x00, 0x25, 0x00, 0x08, 0x00, 0x01, 0x00, 0x00,
    0x01, // derivable
};

TEST(FactElement, RecordRoundTrip)
{
    FactEnv env;
    env.Ctx.Geometry.SetZoomUnit(37);
    auto in = StreamOf(FactRecord);
    auto f = TDFact::LoadFact(in, nullptr, env.Ctx);
    EXPECT_EQ(in.Position(), int64_t(FactRecord.size()));
    EXPECT_EQ(f->Name, "F");
    EXPECT_EQ(f->IGId, 4);
    EXPECT_TRUE(f->FollowsExpressions);
    EXPECT_FALSE(f->FollowsTuples);
    EXPECT_TRUE(f->FollowsNamePosition);
    EXPECT_FALSE(f->FollowsLineColour);
    EXPECT_TRUE(f->ShowExpressions);
    EXPECT_FALSE(f->ShowTuples);
    EXPECT_EQ(f->NamePosition, 2);
    EXPECT_EQ(f->LineColour, 0x00FF0000u);
    ASSERT_EQ(f->Roles->Count, 1);
    EXPECT_EQ(f->Roles->FirstRole()->RoleNumber, Role(1, 0));
    EXPECT_TRUE(f->NameLine->Derivable);
    EXPECT_FALSE(f->NameLine->Reduce); // "(R)" waits for the first synchronisation
    EXPECT_EQ(f->NameLine->Text, "F *");

    TMemoryStream out;
    f->Store(out);
    const std::vector<uint8_t> got = Bytes(out);
    ASSERT_EQ(got.size(), FactRecord.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], FactRecord[i]) << "byte " << i;

    // A nominalized element reads the same record and is never collapsed after loading.
    auto in2 = StreamOf(FactRecord);
    auto n = TDNomFact::LoadNomFact(in2, nullptr, env.Ctx);
    EXPECT_FALSE(n->Collapsed);
    EXPECT_EQ(n->OTFTClass(), TDOTFTClass::NomFact);
}

TEST(FactElement, TruncatedRecordIsCorrupt)
{
    FactEnv env;
    for (std::size_t n = 0; n < FactRecord.size(); ++n) {
        std::vector<uint8_t> cut(FactRecord.begin(), FactRecord.begin() + std::ptrdiff_t(n));
        auto in = StreamOf(cut);
        EXPECT_THROW(TDFact::LoadFact(in, nullptr, env.Ctx), EDrawingCorrupt) << n;
    }
}

} // namespace
