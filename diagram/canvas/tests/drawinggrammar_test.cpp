/*
 * Tests a drawing against a small sample grammar: elements are added by name, the grammar or the
 * zoom is changed, and positions, selections, callbacks and painted pixels are then checked. The
 * shared fixture builds grammar, cache and shown drawing in that order and logs what the drawing
 * reports as added or removed. Grammar edits go through a helper that suspends checks, after which
 * a test calls a resync or clean-up method to bring the drawing into line. Two tests do without
 * the fixture, one for the zoom arithmetic and one for preview mode.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "diagram/canvas/drawing.h"
#include "diagram/elements/fact.h"
#include "diagram/elements/infoblock.h"
#include "diagram/elements/interconstraint.h"
#include "diagram/elements/label.h"
#include "expressions/expcache.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"

namespace {

// QApplication keeps references to argc and argv, so both are members that live as long as the
// application does. Pending events are processed before the application is deleted.
struct QtEnv : ::testing::Environment {
    int argc = 1;
    char name[24] = "diagram_drawing_test";
    char *argv[2] = {name, nullptr};
    QApplication *app = nullptr;
    void SetUp() override { app = new QApplication(argc, argv); }
    void TearDown() override
    {
        QApplication::processEvents();
        delete app;
    }
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment, so it must not be deleted here.
const auto *env = ::testing::AddGlobalTestEnvironment(new QtEnv);

// A drawing of the sample grammar, 800 x 600 on a 3000 x 2000 page, the view at the top left.
struct Fixture : ::testing::Test {
    // The drawing is given raw pointers to the grammar and the cache, so it has to go first;
    // TearDown resets the three in the reverse of the order in which they are built.
    std::unique_ptr<TMG> G;
    std::unique_ptr<TExpCache> Cache;
    std::unique_ptr<TDrawing> D;
    std::vector<std::string> Log;

    void SetUp() override
    {
        InitGrammarTestEnvironment();
        G = BuildSampleGrammar();
        Cache = std::make_unique<TExpCache>();
        D = std::make_unique<TDrawing>(nullptr, 3000, 2000, false, G.get(), Cache.get());
        D->resize(800, 600);
        D->show();
        // Lets the pending resize and show events arrive, so that the view measures 800 x 600
        // before a test computes anything from its centre.
        QApplication::processEvents();
        // Both callbacks write to the same log, so a test can check the order of reports as well
        // as their number. Tests clear the log after their own preparations.
        D->OnOTFTAdded = [this](TDOTFT *e) { Log.push_back("added " + e->Name); };
        D->OnOTFTRemoved = [this](TDOTFT *e) { Log.push_back("removed " + e->Name); };
    }
    void TearDown() override
    {
        D.reset();
        Cache.reset();
        G.reset();
    }
    TIntOFType *Object(const std::string &name) { return G->OFTypes->FindByName(name); }
    // Runs the edits in f with the grammar's checks suspended and resumes them afterwards, so
    // intermediate states are not checked one by one. Tests follow it with ResyncOTFT,
    // ResyncFactOfRole or RemoveObsolete when the drawing has to catch up.
    template <class F> void Grammar(F f)
    {
        G->SuspendChecks();
        f(*G);
        G->ResumeChecks(true);
    }
};

TEST(DrawingGeometry, ZoomTable)
{
    struct Row {
        int Z, Half, Less10, X15, Dot, Div7, Div12, Circle, GX, GY;
    };
    // The values are whole numbers rounded down, and each derived size starts from one already
    // rounded: at zoom 150 the half unit is 75, one and a half times that is 112.5 and gives 112,
    // and 75 / 2 gives a vertical grid of 37.
    const Row rows[] = {
        {37, 18, 27, 27, 3, 5, 3, 6, 18, 9},
        {150, 75, 140, 112, 13, 21, 12, 24, 75, 37},
        {13, 6, 3, 9, 1, 1, 1, 2, 6, 3},
    };
    TDrawing d(nullptr, 1000, 1000);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Z);
        d.SetZoomGeometry(r.Z);
        const TDZoomGeometry &g = d.Geometry();
        EXPECT_EQ(g.ZoomUnit, r.Z);
        EXPECT_EQ(g.HalfUnit, r.Half);
        EXPECT_EQ(g.UnitLess10, r.Less10);
        EXPECT_EQ(g.HalfUnitX15, r.X15);
        EXPECT_EQ(g.TotalityDotRadius, r.Dot);
        EXPECT_EQ(g.UnitDiv7, r.Div7);
        EXPECT_EQ(g.UnitDiv12, r.Div12);
        EXPECT_EQ(g.InterCircleRadius, r.Circle);
        EXPECT_EQ(g.GridX, r.GX);
        EXPECT_EQ(g.GridY, r.GY);
    }
    // The stored zoom and the geometry derived from it are separate values, so a zoom below the
    // floor makes them differ.
    d.SetZoomUnit(2);
    EXPECT_EQ(d.Geometry().ZoomUnit, 4) << "the geometry has a floor of 4";
    EXPECT_EQ(d.Zoom, 2) << "the stored zoom keeps the value asked for";
}

// The four panels exist from construction but stay hidden at the origin; they get their places
// only when shown. A drawing made without grammar and cache counts as detached and does not react
// as an interactive one.
TEST_F(Fixture, StartsAttachedWithHiddenPanels)
{
    EXPECT_FALSE(D->Detached());
    EXPECT_TRUE(D->Interactive);
    EXPECT_FALSE(D->Modified);
    EXPECT_EQ(D->Zoom, 37);
    for (TDGraphicContainer *p : std::initializer_list<TDGraphicContainer *>{D->InfoPanel, D->DataTypesPanel,
                                                                            D->SubTypesPanel, D->SubSetsPanel}) {
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->Visible);
        EXPECT_EQ(p->Left, 0);
        EXPECT_EQ(p->Top, 0);
    }
    TDrawing detached(nullptr, 500, 500);
    EXPECT_TRUE(detached.Detached());
    EXPECT_FALSE(detached.Interactive);
}

// An unknown name gives null, adds nothing and reports nothing. For known names the grammar
// decides which class of element is made. In the last check the key has 15 characters and 60
// blanks; cutting the 75 to 60 still leaves 45 trailing blanks, so the exact comparison fails.
TEST_F(Fixture, AddAndFindElements)
{
    EXPECT_EQ(D->AddOTFT("no such thing", 100, 100, false), nullptr);
    EXPECT_EQ(D->CountOTFTs(), 0);
    EXPECT_TRUE(Log.empty());

    TDOTFT *f = D->AddOTFT("Person has Name", 300, 200, false);
    TDOTFT *n = D->AddOTFT("Person", 300, 400, false);
    TDOTFT *l = D->AddOTFT("Name", 500, 400, false);
    ASSERT_TRUE(f && n && l);
    EXPECT_EQ(f->OTFTClass(), TDOTFTClass::Fact);
    EXPECT_EQ(n->OTFTClass(), TDOTFTClass::NomFact);
    EXPECT_EQ(l->OTFTClass(), TDOTFTClass::Label);
    EXPECT_TRUE(D->Modified);
    EXPECT_EQ(D->CountOTFTs(), 3);
    EXPECT_EQ((std::vector<std::string>{"added Person has Name", "added Person", "added Name"}), Log);
    EXPECT_EQ(D->FindOTFTById(Object("Person")->SyncLink), n);
    EXPECT_TRUE(D->HasOTFT(Object("Name")->SyncLink));
    EXPECT_EQ(D->FindOTFTByName("Person has Name"), f);
    EXPECT_EQ(D->FindOTFTByName("person has name"), nullptr) << "exact comparison";
    ASSERT_NE(D->FindRoleOfFact("Person has Name", sample::HasNameName), nullptr);
    EXPECT_EQ(D->FindRoleOfFact("Name", sample::HasNameName), nullptr) << "not a fact type element";

    // The name is cut to 60 characters before the lookup.
    EXPECT_EQ(D->FindOTFTByName("Person has Name" + std::string(60, ' ')), nullptr);
}

// A change of Kind needs an element of another class, so the old one is replaced. The centre, the
// name position and the role order must be carried over, while the selection must let go of the
// freed element.
TEST_F(Fixture, ResyncRebuildsAsNominalizedKeepingSettings)
{
    auto *f = D->AddFact("Person lives in Country", 400, 300);
    f->SetNamePosition(2);
    // Changes the role order from the default, so that the later check on the last role can tell a
    // copied order from a freshly built one.
    f->MoveRoleLast(sample::LivesInPerson);
    const int cx = f->ElementCenterX(), cy = f->ElementCenterY();
    D->Selection.Select(f);
    Log.clear();
    // Adding the element has already set the flag; it is reset so that the later check sees only
    // the effect of the resync.
    D->Modified = false;

    TIntOFType *o = Object("Person lives in Country");
    Grammar([&](TMG &) {
        o->BeginEdit();
        // Kind 2 is drawn as a nominalized element and Kind 1, set further down, as a plain fact
        // type element.
        o->Kind = 2;
        o->Post();
    });
    D->ResyncOTFT(*o, false);
    auto *n = dynamic_cast<TDNomFact *>(D->FindOTFTById(o->SyncLink));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(D->CountOTFTs(), 1);
    EXPECT_EQ(n->ElementCenterX(), cx);
    EXPECT_EQ(n->ElementCenterY(), cy);
    EXPECT_EQ(n->NamePosition, 2);
    EXPECT_EQ(n->Roles->LastRole()->RoleNumber, sample::LivesInPerson);
    EXPECT_EQ(D->Selection.Count(), 0);
    EXPECT_TRUE(D->Modified);
    EXPECT_EQ(Log, std::vector<std::string>{"added Person lives in Country"}) << "the removal is not reported";

    // Unchanged: nothing happens; forced: the parts are built anew in place.
    D->Modified = false;
    D->ResyncOTFT(*o, false);
    EXPECT_FALSE(D->Modified);
    // The second argument forces a rebuild even without a difference. The class still fits, so the
    // element itself survives and pointers to it stay valid.
    D->ResyncOTFT(*o, true);
    EXPECT_TRUE(D->Modified);
    EXPECT_EQ(D->FindOTFTById(o->SyncLink), n);

    // Through a role number.
    Grammar([&](TMG &) {
        o->BeginEdit();
        o->Kind = 1;
        o->Post();
    });
    // Finds the fact type from one of its role numbers, so the caller needs no grammar object. The
    // element changes class again, hence the fresh lookup instead of using n.
    D->ResyncFactOfRole(sample::LivesInCountry);
    EXPECT_EQ(D->FindOTFTById(o->SyncLink)->OTFTClass(), TDOTFTClass::Fact);
}

// Two changes that keep the class of the element: a derivation mark, which only alters the name
// text, and a third role, which alters the size. In both cases the same object must remain in the
// drawing.
TEST_F(Fixture, ResyncInPlace)
{
    // Contents only: the element stays where it is; size: laid out again about its centre.
    auto *f = D->AddFact("Person has Name", 400, 300);
    f->SetNamePosition(2);
    const int cx = f->ElementCenterX(), cy = f->ElementCenterY();
    TIntOFType *o = Object("Person has Name");
    Grammar([&](TMG &) {
        o->BeginEdit();
        o->Derivable = 1;
        o->Post();
    });
    D->Modified = false;
    D->ResyncOTFT(*o, false);
    EXPECT_TRUE(D->Modified);
    EXPECT_EQ(D->FindOTFTById(o->SyncLink), f);
    EXPECT_EQ(f->NameLine->Text, "Person has Name *");

    // The new role takes the number after the last one of this fact type, which makes three boxes
    // in the row.
    Grammar([&](TMG &g) { igfixture::AddRole(g, sample::HasNameName + 1, "Person has Name", "Nr"); });
    D->Modified = false;
    D->ResyncOTFT(*o, false);
    EXPECT_TRUE(D->Modified);
    ASSERT_EQ(D->FindOTFTById(o->SyncLink), f);
    EXPECT_EQ(f->Roles->Count, 3);
    // Neighbouring boxes share an edge, so at zoom 37 each box advances 36 pixels and one more
    // closes the row: 3 * 36 + 1 = 109.
    EXPECT_EQ(f->Width, 3 * 36 + 1);
    // Snapping may shift the centre, so the tolerance is one grid step at zoom 37, which is 18
    // across and 9 down.
    EXPECT_NEAR(f->ElementCenterX(), cx, 18) << "about the old centre, on the grid";
    EXPECT_NEAR(f->ElementCenterY(), cy, 9);
    EXPECT_EQ(f->Roles->ElementCenterX(), f->ElementCenterX());
}

// Elements whose grammar object is gone disappear without a report, whereas Clear reports the
// elements it removes. The text block has no grammar object and is not counted among the OTFTs.
TEST_F(Fixture, RemoveObsoleteAndClear)
{
    D->AddFact("Person has Name", 300, 200);
    D->AddLabel("Name", 500, 200, false);
    auto block = TDTextBlock::Create(nullptr, D->Context);
    D->Add(std::move(block));
    Log.clear();
    Grammar([&](TMG &g) { g.OFTypes->Delete(Object("Name")); });
    D->RemoveObsolete();
    EXPECT_EQ(D->CountOTFTs(), 1);
    EXPECT_EQ(D->FindOTFTByName("Name"), nullptr);
    EXPECT_TRUE(Log.empty());

    D->Modified = false;
    D->Clear();
    EXPECT_EQ(D->CountOTFTs(), 0);
    EXPECT_EQ(D->CountTextBlocks(), 0) << "a cleared diagram keeps no text block";
    EXPECT_TRUE(D->Modified);
    // Clear also centres the view: half the page less half the view, 1500 - 400 = 1100 across and
    // 1000 - 300 = 700 down.
    EXPECT_EQ(D->HorzPosition(), 1500 - 400);
    EXPECT_EQ(D->VertPosition(), 1000 - 300);
    EXPECT_EQ(Log, std::vector<std::string>{"removed Person has Name"});
}

TEST_F(Fixture, SetZoomMovesCentresAboutTheView)
{
    // Visible centre (400, 300) with the view at the top left.
    auto *moved = D->Add(TDTextBlock::Create(nullptr, D->Context));
    moved->MoveCenterTo(500, 300);
    auto *still = D->Add(TDTextBlock::Create(nullptr, D->Context));
    still->MoveCenterTo(400, 300);
    auto *f = D->AddFact("Person has Name", 450, 333);
    // Read back rather than assumed, because the element's centre may differ from the coordinates
    // passed to AddFact.
    const int fx = f->ElementCenterX(), fy = f->ElementCenterY();
    // Going from 37 to 74 doubles distances from the visible centre: x 500 lies 100 to the right
    // of 400 and so moves to 600, while a block at the centre stays put.
    D->SetZoom(74);
    // 600 is no multiple of the grid step 37, so text blocks keep their exact scaled centre,
    // unlike the fact type element below.
    EXPECT_EQ(moved->ElementCenterX(), 600);
    EXPECT_EQ(moved->ElementCenterY(), 300);
    EXPECT_EQ(still->ElementCenterX(), 400);
    EXPECT_EQ(still->ElementCenterY(), 300);
    // The scaled centre snapped to the grid of zoom 74 (37 x 18): half a step added, then down.
    const int sx = 2 * (fx - 400) + 400, sy = 2 * (fy - 300) + 300;
    // Integer division does the snapping: a scaled x of 500 gives 518 / 37 = 14 and lands on 518,
    // while 499 gives 517 / 37 = 13 and lands on 481.
    EXPECT_EQ(f->ElementCenterX(), (sx + 18) / 37 * 37);
    EXPECT_EQ(f->ElementCenterY(), (sy + 9) / 18 * 18);
    EXPECT_EQ(f->Width, 2 * 73 + 1) << "laid out at the new zoom";

    // Without components only the geometry changes: the view stays.
    TDrawing empty(nullptr, 3000, 2000, false, G.get(), Cache.get());
    empty.resize(800, 600);
    empty.show();
    QApplication::processEvents();
    empty.SetHorzPosition(700);
    empty.SetZoom(74);
    EXPECT_EQ(empty.HorzPosition(), 700);
    EXPECT_EQ(empty.Geometry().ZoomUnit, 74);
}

// Dots that bend a connecting line are scaled and snapped like fact type elements, and SelectAll
// reaches them too. The line exists because the fact type and the object playing its role are both
// in the drawing.
TEST_F(Fixture, SetZoomMovesLineDots)
{
    auto *f = D->AddFact("Person has Name", 300, 200);
    D->AddNomFact("Person", 300, 400, false);
    TDRelation *line = D->Relations->LineOfRole(f->FindRole(sample::HasNamePerson));
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->FirstPart, nullptr);
    TDRelationConnectDot *dot = line->InsertDot(line->FirstPart, 0, 0);
    ASSERT_NE(dot, nullptr);
    // The dot is used after this call, so it must not be among the parts that are freed here.
    D->Relations->FreeReleased();
    dot->MoveCenterTo(450, 330);
    const int x = dot->ElementCenterX(), y = dot->ElementCenterY();
    D->SetZoom(74);
    const int sx = 2 * (x - 400) + 400, sy = 2 * (y - 300) + 300;
    EXPECT_EQ(dot->ElementCenterX(), (sx + 18) / 37 * 37);
    EXPECT_EQ(dot->ElementCenterY(), (sy + 9) / 18 * 18);
    D->SelectAll();
    EXPECT_TRUE(D->Selection.IsSelected(dot));
}

TEST_F(Fixture, ApplyStyleFollowsTheStyle)
{
    auto *a = D->AddFact("Person has Name", 300, 200);
    auto *b = D->AddFact("Person lives in Country", 300, 400);
    // With three positions and a style at s, b gets s + 1 and the style then becomes s + 2, so b
    // differs from the old and the new style. For s = 0, a must go to 2 while b keeps 1.
    b->SetNamePosition(uint8_t((D->Style.FactNamePosition + 1) % 3));
    const uint8_t own = b->NamePosition;
    const int cx = a->ElementCenterX(), cy = a->ElementCenterY();
    D->Style.FactNamePosition = uint8_t((D->Style.FactNamePosition + 2) % 3);
    D->ApplyStyle();
    EXPECT_EQ(a->NamePosition, D->Style.FactNamePosition);
    EXPECT_EQ(b->NamePosition, own);
    EXPECT_EQ(a->ElementCenterX(), cx);
    EXPECT_EQ(a->ElementCenterY(), cy);
}

// Showing a hidden panel puts it at its default place, but a panel already visible keeps the place
// it was moved to. While Loading is set the default is not applied, so a stored position is not
// overwritten.
TEST_F(Fixture, PanelsShowAtTheirPlaces)
{
    D->ShowSubTypes(true);
    EXPECT_TRUE(D->SubTypesPanel->Visible);
    EXPECT_EQ(D->SubTypesPanel->Left, 0);
    EXPECT_EQ(D->SubTypesPanel->Top, 170);
    D->SubTypesPanel->MoveTo(40, 50);
    D->ShowSubTypes(true); // already shown: stays
    EXPECT_EQ(D->SubTypesPanel->Top, 50);
    D->ShowDataTypes(true);
    EXPECT_EQ(D->DataTypesPanel->Top, 100);
    D->ShowSubSets(true);
    EXPECT_EQ(D->SubSetsPanel->Top, 200);
    D->Loading = true;
    D->InfoPanel->MoveTo(70, 80);
    D->ShowInfo(true);
    EXPECT_EQ(D->InfoPanel->Left, 70) << "shown while loading: the stored place stands";
    D->Loading = false;

    // Select all, then hide: the panels are hidden, the elements freed, the grammar untouched.
    D->AddFact("Person has Name", 300, 300);
    D->SelectAll();
    // Four visible panels and one fact type element make five.
    EXPECT_EQ(D->Selection.Count(), 5);
    D->HideSelected();
    EXPECT_FALSE(D->SubTypesPanel->Visible);
    EXPECT_FALSE(D->SubTypesShown);
    EXPECT_EQ(D->CountOTFTs(), 0);
    EXPECT_EQ(D->Selection.Count(), 0);
    EXPECT_NE(Object("Person has Name"), nullptr);
}

// Text blocks are used because their bounds can be set exactly. The page size comes from the print
// target, not from the small image, which merely gives the painter something to draw on.
TEST_F(Fixture, ExtentAndFitToPage)
{
    QImage img(100, 100, QImage::Format_RGB32);
    QPainter p(&img);
    TDPrintTarget page;
    page.PageWidth = 1000;
    page.PageHeight = 1000;
    double scale = 1.0;
    D->Print(scale, true, true, 0, 0, p, page);
    EXPECT_EQ(scale, 1.0) << "an empty diagram keeps its scale";
    EXPECT_TRUE(D->GetExtent().Empty());

    auto *a = D->Add(TDTextBlock::Create(nullptr, D->Context));
    a->SetBounds(100, 100, 1000, 100);
    auto *b = D->Add(TDTextBlock::Create(nullptr, D->Context));
    b->SetBounds(1100, 300, 1000, 100);
    const TDRect r = D->GetExtent();
    // The blocks span x 100 to 2100 and y 100 to 400, and the rectangle holds width and height
    // rather than the far corner.
    EXPECT_EQ(r, (TDRect{100, 100, 2000, 300}));
    // Twice as wide as the page: the width ratio wins and halves the scale.
    scale = 1.0;
    D->Print(scale, true, true, 0, 0, p, page);
    EXPECT_DOUBLE_EQ(scale, 0.5);
    EXPECT_EQ(D->Context.Device.PenWidth, 1) << "the device transform is restored";
    EXPECT_FALSE(D->Context.Device.DeviceMode);

    D->CenterDrawing();
    // The centre of the extent is (1100, 250). Across, half the view is taken off, giving 700;
    // down, 250 - 300 is negative and is held at 0.
    EXPECT_EQ(D->HorzPosition(), 1100 - 400);
    EXPECT_EQ(D->VertPosition(), 0);
}

// The view stands at the top left, so page coordinates serve directly as pixel positions in the
// image.
TEST_F(Fixture, TwoFactTypesPaintedOffscreen)
{
    D->resize(400, 300);
    QApplication::processEvents();
    auto *a = D->AddFact("Person has Name", 150, 100);
    auto *b = D->AddFact("Person lives in Country", 220, 230);
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    D->render(&img);
    img.save(QString(ORV_BINARY_DIR) + "/diagram_canvas_two_facts.png");
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    for (TDFact *f : {a, b}) {
        SCOPED_TRACE(f->Name);
        const TDRole *first = f->Roles->AtPosition(1);
        const int cy = first->Top + first->Height / 2;
        EXPECT_EQ(img.pixel(first->Left, cy), black) << "left edge of the first box";
        // The first box covers 37 pixels, offsets 0 to 36, and the second starts on the pixel
        // where the first ends.
        EXPECT_EQ(img.pixel(first->Left + 36, cy), black) << "the edge the two boxes share";
        EXPECT_EQ(img.pixel(f->Left + f->Width - 1, cy), black) << "right edge of the row";
        EXPECT_EQ(img.pixel(f->Left + f->Width + 3, cy), white);
        EXPECT_EQ(img.pixel(first->Left + 3, first->Top + first->Height - 3), white) << "inside the box";
        // Something of the name is painted above the row.
        bool ink = false;
        // Searches for any pixel that is not white instead of particular ones, since glyph shapes
        // depend on the fonts of the machine.
        for (int x = f->NameLine->Left; x < f->NameLine->Left + f->NameLine->Width; ++x)
            for (int y = f->NameLine->Top; y < f->NameLine->Top + f->NameLine->Height; ++y)
                ink |= img.pixel(x, y) != white;
        EXPECT_TRUE(ink);
    }
}

// The role selection refers to role boxes, and a change of Kind frees those of the rebuilt
// element. Its entry must vanish while the box of the other fact type stays selected.
TEST_F(Fixture, RebuildEmptiesTheRoleSelectionOfItsBoxes)
{
    auto *f = D->AddFact("Person lives in Country", 400, 300);
    auto *g = D->AddFact("Person has Name", 400, 500);
    D->RoleSelection.Select(f->FindRole(sample::LivesInPerson));
    D->RoleSelection.Select(g->FindRole(sample::HasNamePerson));
    TIntOFType *o = Object("Person lives in Country");
    Grammar([&](TMG &) {
        o->BeginEdit();
        o->Kind = 2;
        o->Post();
    });
    D->ResyncOTFT(*o, false);
    ASSERT_EQ(D->RoleSelection.Count(), 1) << "the freed box left the role selection";
    EXPECT_EQ(D->RoleSelection.Role(0), g->FindRole(sample::HasNamePerson));
}

TEST_F(Fixture, InterConstraintNeedsTwoSelectedRoles)
{
    auto *f = D->AddFact("Person lives in Country", 400, 300);
    auto *g = D->AddFact("Person has Name", 400, 500);
    // Compared as a difference, so the test does not depend on how many constraints the drawing
    // already holds.
    const std::size_t before = D->InterConstraints->Items.size();
    D->RoleSelection.Select(f->FindRole(sample::LivesInPerson));
    // With a single role selected the request is dropped and the list stays as it was.
    D->AddInterConstraint(TDInterUnicity::Create(9, *D->InterConstraints));
    EXPECT_EQ(D->InterConstraints->Items.size(), before);
    D->RoleSelection.Select(g->FindRole(sample::HasNamePerson));
    D->AddInterConstraint(TDInterUnicity::Create(9, *D->InterConstraints));
    EXPECT_EQ(D->InterConstraints->Items.size(), before + 1);
}

TEST_F(Fixture, PressesReachTheElementThroughItsParts)
{
    auto *f = D->AddFact("Person has Name", 300, 200);
    const TDRole *box = f->FindRole(sample::HasNameName);
    // The box has page coordinates and the mouse event needs view coordinates, so the scroll
    // position is taken off.
    const QPoint at(box->Left + 3 - D->HorzPosition(), box->Top + 3 - D->VertPosition());
    D->Modified = false;
    QTest::mouseClick(D.get(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(D->Selection.IsSelected(f)) << "a press on a role box selects its fact type element";
    EXPECT_TRUE(D->Modified);
    QTest::mouseClick(D.get(), Qt::LeftButton, Qt::ControlModifier, at);
    EXPECT_EQ(D->RoleSelection.Count(), 1) << "Ctrl picks the role box";
    // Picking a role box clears the element selection, so the two kinds of selection do not mix.
    EXPECT_FALSE(D->Selection.IsSelected(f));

    // Detached: the page takes no presses.
    D->AttachIG(nullptr, nullptr);
    // Detaching empties the role selection, and the press that follows must neither select
    // anything nor mark the drawing as modified.
    EXPECT_EQ(D->RoleSelection.Count(), 0);
    D->Modified = false;
    QTest::mouseClick(D.get(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(D->Selection.IsSelected(f));
    EXPECT_FALSE(D->Modified);
}

// In preview mode a fact type can be added without any grammar, and a click reports the part that
// was hit through OnPreviewClick and ClickedElement.
TEST(PreviewDrawing, ClickOnASamplePartIsReported)
{
    TDrawing d(nullptr, 600, 400, true);
    d.resize(600, 400);
    d.show();
    QApplication::processEvents();
    auto *f = d.AddFact("Fact type", 300, 200);
    ASSERT_NE(f->NameLine, nullptr);
    EXPECT_EQ(d.Zoom, 49);
    // Starts as null and is reset before the second click, so a leftover from the first cannot
    // pass for a new report.
    TDGraphicContainer *clicked = nullptr;
    d.OnPreviewClick = [&](TDGraphicContainer *e) { clicked = e; };
    // The name lies above the row, outside the element's own bounds.
    const QPoint name(f->NameLine->ElementCenterX(), f->NameLine->ElementCenterY());
    QTest::mouseClick(&d, Qt::LeftButton, {}, name);
    EXPECT_EQ(clicked, f->NameLine);
    EXPECT_EQ(d.ClickedElement, f->NameLine);
    // A role box is no part with a font: nothing is reported.
    clicked = nullptr;
    const TDRole *box = f->Roles->FirstRole();
    QTest::mouseClick(&d, Qt::LeftButton, {}, QPoint(box->Left + 2, box->Top + 2));
    EXPECT_EQ(clicked, nullptr);
}

} // namespace
