// The drawing commands on a real diagram page of the sample grammar: popups from the page's
// right presses, constraints created on the page's role boxes, hiding, the palette's view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <memory>

#include "diagram/canvas/drawing.h"
#include "diagram/elements/fact.h"
#include "diagram/elements/interconstraint.h"
#include "diagram/elements/relation.h"
#include "diagram/forms/drawingbinding.h"
#include "diagram/forms/otconfigdialog.h"
#include "engine/services.h"
#include "expressions/expcache.h"
#include "grammar/editlock.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"

namespace {

// Runs the drawing's popup and constraint commands on a page of the sample grammar that is never
// shown on screen. The fixture stacks grammar, cache, drawing and binding on each other, and
// replaces popups and message dialogs so that nothing waits for a user. A test selects role boxes
// or opens a popup, then calls a command or triggers a menu item. It then compares the grammar's
// records, the elements on the page and the state the commands keep, because a command has to
// leave these in agreement.
struct QtEnv : ::testing::Environment {
    int argc = 1;
    char name[24] = "drawingbinding_test";
    char *argv[2] = {name, nullptr};
    QApplication *app = nullptr;
    void SetUp() override
    {
        // Qt allows one application object per process, so an existing one is used. In that case
        // app stays null and the delete in TearDown does nothing.
        if (!QApplication::instance())
            app = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        QApplication::processEvents();
        delete app;
    }
};
const auto *env = ::testing::AddGlobalTestEnvironment(new QtEnv);

using namespace sample;

struct BindingTest : ::testing::Test {
    std::unique_ptr<TMG> G;
    std::unique_ptr<TExpCache> Cache;
    std::unique_ptr<TDrawing> D;
    std::unique_ptr<TDrawingBinding> B;
    THeadlessDialogs Dialogs;
    // The menu last asked for, not owned. Null means that no popup was opened, so tests reset it
    // before a second press.
    QMenu *Shown = nullptr;

    void SetUp() override
    {
        InitGrammarTestEnvironment();
        G = BuildSampleGrammar();
        Cache = std::make_unique<TExpCache>();
        // The drawing gets plain pointers to the grammar and the cache, so both have to outlive
        // it.
        D = std::make_unique<TDrawing>(nullptr, 3000, 2000, false, G.get(), Cache.get());
        D->resize(800, 600);
        B = std::make_unique<TDrawingBinding>(*D);
        SetUserDialogs(&Dialogs);
        // Records the menu instead of showing it. The hook is static and captures this fixture, so
        // TearDown must clear it before the fixture is destroyed.
        TDrawingCommands::ShowPopup = [this](QMenu &m, const QPoint &) { Shown = &m; };
    }
    void TearDown() override
    {
        TDrawingCommands::ShowPopup = nullptr;
        SetUserDialogs(nullptr);
        // Taken down in the reverse order of building: binding, drawing, cache, grammar. Each goes
        // before the things it refers to.
        B.reset();
        D.reset();
        Cache.reset();
        G.reset();
        EditorLocker->Unlock();
    }
    // Places a type by name and returns it as a fact type element. If it cannot be placed or is of
    // another kind, the test is marked as failed and null is returned, so callers that use the
    // pointer have to check it.
    TDFact *Fact(const std::string &name, int x, int y)
    {
        auto *f = dynamic_cast<TDFact *>(D->AddOTFT(name, x, y, false));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    // Adds a role box to the selection. It toggles, so calling it twice for one role takes the box
    // out again. A failed assertion leaves only this helper, and the test goes on.
    void SelectRole(const std::string &fact, int32_t role)
    {
        TDRole *box = D->FindRoleOfFact(fact, role);
        ASSERT_NE(box, nullptr);
        D->RoleSelection.Toggle(box);
    }
    // Counts the elements on the page with this kind and number; it says nothing about the
    // grammar's records. Each comparison adds 0 or 1.
    int Inter(int16_t classId, int16_t number) const
    {
        int n = 0;
        for (auto &c : D->InterConstraints->Items)
            n += c->ClassId() == classId && c->Number == number;
        return n;
    }
};

TEST_F(BindingTest, ARightPressOnAnElementOrOneOfItsPartsOpensTheElementsPopup)
{
    TDFact *f = Fact("Person has Name", 300, 300);
    ASSERT_NE(f, nullptr);
    D->ElementMouseDown(f, TDMouseButton::Right, 0, 2, 2);
    EXPECT_EQ(Shown, B->Commands.OTFTPopup);
    EXPECT_EQ(B->Commands.PopupElement, f);
    // The right press has selected the element too, not just opened its popup.
    ASSERT_EQ(D->Selection.Count(), 1);

    // A role box is a part of the fact type element.
    Shown = nullptr;
    D->Selection.Clear();
    TDRole *box = D->FindRoleOfFact("Person has Name", HasNameName);
    ASSERT_NE(box, nullptr);
    D->ElementMouseDown(box, TDMouseButton::Right, 0, 2, 2);
    EXPECT_EQ(Shown, B->Commands.OTFTPopup);
    // The press landed on the role box, but the commands work on the fact type element that owns
    // it.
    EXPECT_EQ(B->Commands.RightClickedElement, f);

    // A drawing without a designer window has none.
    Shown = nullptr;
    B->Designer = false;
    D->ElementMouseDown(f, TDMouseButton::Right, 0, 2, 2);
    EXPECT_EQ(Shown, nullptr);
}

// One selected role gives a constraint inside a single fact type, which has no element of its own
// on the page. Roles from two fact types give one constraint element between them.
TEST_F(BindingTest, UCsOnThePageIntraRebuildsTheFactTypeInterAddsAnElement)
{
    Fact("Person has Name", 300, 300);
    Fact("Person lives in Country", 300, 600);
    SelectRole("Person has Name", HasNameName);
    B->Commands.CreateUC(false);
    EXPECT_NE(G->UCParts->Find(5, HasNameName), nullptr);
    EXPECT_EQ(D->InterConstraints->Items.size(), 0u);
    EXPECT_EQ(D->RoleSelection.Count(), 0);
    // The command must leave synchronisation switched on, or the page would stop following the
    // grammar.
    EXPECT_TRUE(D->SyncEnabled);
    EXPECT_TRUE(D->Modified);
    // Takes the first constraint back so that the second half can again expect number 5; the
    // assertion below makes sure of it.
    G->Undo();
    ASSERT_EQ(G->UCs->FindByNumber(5), nullptr);

    SelectRole("Person has Name", HasNameName);
    SelectRole("Person lives in Country", LivesInCountry);
    B->Commands.CreateUC(true);
    ASSERT_NE(G->UCs->FindByNumber(5), nullptr);
    // Although true was passed, a constraint across two fact types is stored with Primary at 0.
    EXPECT_EQ(G->UCs->FindByNumber(5)->Primary, 0);
    EXPECT_EQ(Inter(idInterUnicity, 5), 1);
    EXPECT_FALSE(EditorLocker->IsLocked());
    EXPECT_EQ(D->RoleSelection.Count(), 0);
}

TEST_F(BindingTest, AUCWhoseFactTypeIsRebuiltLeavesNoFreedBoxSelected)
{
    Fact("Person has Name", 300, 300);
    ASSERT_NE(D->AddOTFT("Nr", 600, 300, false), nullptr);
    SelectRole("Person has Name", HasNameName);
    // The role's player changes while the diagram is not kept up to date: the element must be
    // rebuilt when the UC brings it up to date.
    G->SuspendChecks();
    TIntRole *r = G->Roles->FindByNumber(HasNameName);
    r->BeginEdit();
    r->PlayedByOT = "Nr";
    r->Post();
    G->ResumeChecks(true);
    B->Commands.CreateUC(false);
    EXPECT_NE(G->UCParts->Find(5, HasNameName), nullptr);
    // A rebuild replaces the role boxes. A selection that still listed the old one would hold a
    // pointer to freed memory.
    EXPECT_EQ(D->RoleSelection.Count(), 0);
    // Looked up afresh, since the box selected at the start may be gone.
    TDRole *box = D->FindRoleOfFact("Person has Name", HasNameName);
    ASSERT_NE(box, nullptr);
    // The new player is seen in the box, which shows that the element was rebuilt and not merely
    // given a constraint.
    EXPECT_EQ(box->PlayerId, G->OFTypes->FindByName("Nr")->SyncLink);
}

// First one role, which gives a constraint without an element, then two roles whose combination is
// refused.
TEST_F(BindingTest, TCsOnThePageOneRoleNoElementTwoRolesAnInterMandatory)
{
    Fact("Person has Name", 300, 300);
    Fact("Person lives in Country", 300, 600);
    SelectRole("Person lives in Country", LivesInPerson);
    B->Commands.CreateTC();
    EXPECT_NE(G->MRCParts->Find(2, LivesInPerson), nullptr);
    EXPECT_EQ(D->InterConstraints->Items.size(), 0u);

    // 3 already has TC 1; 3 and 4 together would hold it: refused, nothing is added.
    SelectRole("Person has Name", HasNamePerson);
    SelectRole("Person lives in Country", LivesInPerson);
    // The messages are counted beforehand, so the check asks for exactly one more, caused by the
    // refusal.
    const size_t shown = Dialogs.Shown.size();
    B->Commands.CreateTC();
    EXPECT_EQ(Dialogs.Shown.size(), shown + 1);
    EXPECT_EQ(D->InterConstraints->Items.size(), 0u);
    // The selection is emptied after a refusal as well, so the next command starts with no roles.
    EXPECT_EQ(D->RoleSelection.Count(), 0);
}

TEST_F(BindingTest, HideFreesTheElementAndThePaletteSeesTheDetachedState)
{
    TDFact *f = Fact("Person has Name", 300, 300);
    D->ElementMouseDown(f, TDMouseButton::Right, 0, 2, 2);
    // Works on the element that was right-clicked. From here on f must not be used, so the checks
    // go by name.
    B->Commands.miHide->trigger();
    EXPECT_EQ(D->FindOTFTByName("Person has Name"), nullptr);
    EXPECT_NE(G->OFTypes->FindByName("Person has Name"), nullptr);

    // The palette is viewed through the base type, which shares its state with the commands of the
    // page.
    TDConstraintCommands &palette = B->Commands;
    EXPECT_FALSE(palette.ReadOnly());
    // Detaches the page only. The fixture still owns the grammar, so it can be searched below to
    // show that nothing was added.
    D->AttachIG(nullptr, nullptr);
    EXPECT_TRUE(palette.ReadOnly());
    palette.CreateUC(); // nothing while detached
    EXPECT_EQ(G->UCs->FindByNumber(5), nullptr);
}

TEST_F(BindingTest, InterConstraintPopupSmartMoveAndDelete)
{
    Fact("Person has Name", 300, 300);
    Fact("Person lives in Country", 300, 600);
    SelectRole("Person has Name", HasNameName);
    SelectRole("Person lives in Country", LivesInCountry);
    B->Commands.CreateUC(false);
    // Guards the access to the first item on the next line.
    ASSERT_EQ(D->InterConstraints->Items.size(), 1u);
    TDInterConstraint *c = D->InterConstraints->Items[0].get();
    // A file-only kind: deleting it leaves the grammar alone and it stays.
    TDInterConstraint *marked = D->InterConstraints->Add(TDInterMarked::Make(idInterExclusive, *D->InterConstraints));

    c->SetAutoPosition(true);
    EXPECT_EQ(B->Commands.OpenPopupAtClient(*c, 0, 0), B->Commands.InterConstraintPopup);
    EXPECT_TRUE(B->Commands.miSmartMove->isChecked());
    // Choosing the item flips the setting: automatic placing was on, so AutoPosition becomes 0.
    B->Commands.miSmartMove->trigger();
    EXPECT_EQ(c->AutoPosition, 0);
    // The check mark is set when the popup opens, so it has to be opened again to show the new
    // state.
    B->Commands.OpenPopupAtClient(*c, 0, 0);
    EXPECT_FALSE(B->Commands.miSmartMove->isChecked());

    // A deletion that changes the grammar adds a named level, as "Delete UC 5" does further down.
    // An unchanged count shows that the grammar was left alone.
    const int levels = G->LevelNames.Count();
    B->Commands.OpenPopupAtClient(*marked, 0, 0);
    B->Commands.miDeleteInter->trigger();
    EXPECT_EQ(G->LevelNames.Count(), levels);
    EXPECT_EQ(Inter(idInterExclusive, marked->Number), 1);

    B->Commands.OpenPopupAtClient(*c, 0, 0);
    B->Commands.miDeleteInter->trigger();
    EXPECT_EQ(G->UCs->FindByNumber(5), nullptr);
    EXPECT_EQ(G->LevelNames.Strings(G->LevelNames.Count() - 1), "Delete UC 5");
    // Searched by number, because c points to an element that has been removed.
    EXPECT_EQ(Inter(idInterUnicity, 5), 0);
    // The commands must forget the deleted constraint, or a later menu action would work on a
    // freed element.
    EXPECT_EQ(B->Commands.PopupConstraint, nullptr);
    EXPECT_FALSE(EditorLocker->IsLocked());
    EXPECT_TRUE(D->SyncEnabled);
    // Zero means that each update begun on the grammar was also ended.
    EXPECT_EQ(G->UpdateCount, 0);
}

TEST_F(BindingTest, DotPopupRemovesOneBreakpointOrStraightensTheLine)
{
    // Person has to be on the page as well, since the line under test joins it to its role in the
    // fact type.
    ASSERT_NE(D->AddOTFT("Person", 600, 300, false), nullptr);
    Fact("Person has Name", 300, 300);
    TDRelation *line = D->Relations->LineOfRole(D->FindRoleOfFact("Person has Name", HasNamePerson));
    ASSERT_NE(line, nullptr);
    TDRelationConnectDot *dot = line->InsertDot(line->FirstPart, 5, 0);
    ASSERT_NE(dot, nullptr);
    ASSERT_EQ(line->Dots().size(), 1u);
    EXPECT_EQ(B->Commands.OpenPopupAtClient(*dot, 0, 0), B->Commands.DotPopup);
    EXPECT_EQ(B->Commands.PopupDot, dot);
    B->Commands.miRemoveDot->trigger();
    EXPECT_TRUE(line->Dots().empty());
    EXPECT_EQ(B->Commands.PopupDot, nullptr);
    // The removed dot must not stay behind in the selection either.
    EXPECT_EQ(D->Selection.Count(), 0);

    dot = line->InsertDot(line->FirstPart, 5, 0);
    ASSERT_NE(dot, nullptr);
    // The second dot sits on the last part of the line. The popup is opened on the first one only,
    // yet straightening removes both.
    ASSERT_NE(line->InsertDot(line->LastPart, 2, 0), nullptr);
    ASSERT_EQ(line->Dots().size(), 2u);
    B->Commands.OpenPopupAtClient(*dot, 0, 0);
    B->Commands.miStraightLine->trigger();
    EXPECT_TRUE(line->Dots().empty());
    EXPECT_EQ(B->Commands.PopupDot, nullptr);
}

// The popup is opened on Code, which is not a fact type, while a fact type is selected with it.
// The dialog has to open for the fact type.
TEST_F(BindingTest, PropertiesOpensTheOTFTPropertiesDialogOnTheFactTypeElement)
{
    TDFact *f = Fact("Person has Name", 300, 300);
    ASSERT_NE(D->AddOTFT("Code", 600, 300, false), nullptr);
    D->Selection.Select(D->FindOTFTByName("Code"));
    D->Selection.Select(f);
    B->Commands.OpenPopupAtClient(*D->FindOTFTByName("Code"), 0, 0);
    std::string shown;
    // The menu item opens a modal dialog and does not return until it is closed. The timer is
    // therefore set beforehand and fires inside the dialog's event loop. Without a dialog, shown
    // stays empty and the check below fails.
    QTimer::singleShot(0, [&] {
        if (auto *d = qobject_cast<TFormOTConfig *>(QApplication::activeModalWidget())) {
            shown = d->FactName;
            d->reject();
        }
    });
    const bool before = f->ShowExpressions;
    B->Commands.miProperties->trigger();
    EXPECT_EQ(shown, "Person has Name");
    // The dialog was rejected, so the element keeps the setting it had before.
    EXPECT_EQ(f->ShowExpressions, before);
}

} // namespace
