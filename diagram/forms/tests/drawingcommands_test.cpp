// The element popups and the drawing commands on the sample grammar, with stand-ins for the fact
// type elements and a host that records what the commands ask of the drawing.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QApplication>
#include <QMenu>
#include <memory>
#include <string>
#include <vector>

#include "diagram/core/drawingconfig.h"
#include "diagram/core/paintcanvas.h"
#include "diagram/elements/infoblock.h"
#include "diagram/elements/interconstraint.h"
#include "diagram/elements/otft.h"
#include "diagram/elements/role.h"
#include "diagram/forms/drawingcommands.h"
#include "engine/services.h"
#include "expressions/expcache.h"
#include "grammar/editlock.h"
#include "expressions/forms/fexpif.h"
#include "grammar/forms/subtypeexpert.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"

namespace {

// Makes the one QApplication that menus, actions and dialogs need, before the first test runs.
// QApplication keeps references to argc and argv for its whole life, so they are members here and
// not locals of SetUp.
struct QtEnv : ::testing::Environment {
    int argc = 1;
    char name[24] = "drawingcommands_test";
    char *argv[2] = {name, nullptr};
    QApplication *app = nullptr;
    void SetUp() override
    {
        // Qt allows a single application object. Where one exists already, app stays null and
        // TearDown's delete does nothing.
        if (!QApplication::instance())
            app = new QApplication(argc, argv);
    }
    void TearDown() override { delete app; }
};
// The call has to run during static initialisation, before the tests start. The variable only
// gives it a place to happen. GoogleTest takes ownership of the environment and deletes it.
const auto *env = ::testing::AddGlobalTestEnvironment(new QtEnv);

// Text sizes that do not depend on the fonts installed: five units per byte of text, so "Person"
// is 30 wide, and the font size plus 4 in height.
struct FixedMetrics : TDTextMetrics {
    int TextWidth(const TFont &, const std::string &t) override { return 5 * int(t.size()); }
    int TextHeight(const TFont &f, const std::string &) override { return f.Size + 4; }
};

struct SilentRoles : TDRoleListener {
    void RoleAdded(TDRoleBox *) override {}
    void RoleRemoved(TDRoleBox *) override {}
    void RoleMoved(TDRoleBox *) override {}
    void RoleDetached(TDRoleBox *) override {}
};

// An object or fact type element of a given class with the grammar's role boxes.
struct StandIn : TDOTFT, TDRoleRowOwner {
    TDOTFTClass Class;
    // Stays null for a label type, which has no role row. Box then returns null for it.
    TDRoles *Row = nullptr;
    StandIn(TDDrawingContext &d, TDOTFTClass c, const std::string &name) : TDOTFT(nullptr, d), Class(c)
    {
        Name = name;
        // The default centre is 140, 120. Tests that check a placement set their own bounds first.
        SetBounds(100, 100, 80, 40);
        if (c != TDOTFTClass::Label)
            Row = Adopt(TDRoles::Create(name, this, d));
    }
    TDOTFTClass OTFTClass() const override { return Class; }
    int32_t GetFactIGId() const override { return 0; }
    void CalcLayout() override {}
    // Returns null for a label type, so SelectRoles checks the result before it uses the box.
    TDRole *Box(int32_t role) const { return Row ? Row->FindRole(role) : nullptr; }
};

// Each notice the commands give becomes one string in Log, in call order. Tests compare either the
// whole list, which also proves that nothing else was called, or only the last entry.
struct RecordingHost : TDrawingCommandHost {
    TDDrawingContext Ctx;
    bool Sync = true;
    std::vector<std::string> Log;
    // FreeElement empties a slot but does not erase it, so after a removal a test can still look
    // at Owned.back() and find it null.
    std::vector<std::unique_ptr<TDGraphicContainer>> Owned;
    std::function<void()> DuringResync; // runs inside the resync calls

    TDDrawingContext &Context() override { return Ctx; }
    bool GetSyncEnabled() const override { return Sync; }
    void SetSyncEnabled(bool v) override { Sync = v; }
    void SetModified() override { Log.push_back("modified"); }
    // Each notice records whether the drawing's synchronisation was off and who held the lock.
    std::string State() const
    {
        return std::string(Sync ? " sync" : " nosync") + " [" + (EditorLocker->IsLocked() ? EditorLocker->GetLockedBy() : "") + "]";
    }
    void ResyncOTFT(TIntOFType &r, bool) override
    {
        Log.push_back("resync " + r.Name + State());
        if (DuringResync)
            DuringResync();
    }
    void ResyncFactOfRole(int32_t role) override
    {
        // A role number holds its fact type's number in the high 16 bits and the role's position
        // in the low 16. 327681 is (5 << 16) | 1 and is logged as "5.1".
        Log.push_back("resync role " + std::to_string(role >> 16) + "." + std::to_string(role & 0xFFFF) + State());
        if (DuringResync)
            DuringResync();
    }
    void UpdateRelations() override { Log.push_back("relations" + State()); }
    void RefreshInterConstraints() override { Log.push_back("refresh inter"); }
    void AddInterConstraint(int16_t id, uint16_t no, bool reposition) override
    {
        Log.push_back("inter " + std::to_string(id) + " " + std::to_string(no) + (reposition ? " reposition" : ""));
    }
    void EditFactProperties(TDOTFT &e) override { Log.push_back("properties " + e.Name); }
    // Records the requested centre and adds nothing, so a command that places a new type has to
    // cope with getting no element back.
    TDOTFT *AddOTFT(const std::string &n, int x, int y, bool) override
    {
        Log.push_back("add " + n + " " + std::to_string(x) + "," + std::to_string(y));
        return nullptr;
    }
    // The host keeps ownership; the command gets a plain pointer that is good until FreeElement is
    // called for it.
    TDTextBlock *AddTextBlock() override
    {
        Owned.push_back(TDTextBlock::Create(nullptr, Ctx));
        return static_cast<TDTextBlock *>(Owned.back().get());
    }
    // Only text blocks are in Owned. For any other element the call is just logged, so an element
    // made by the fixture's Add stays valid after it has been "freed".
    void FreeElement(TDGraphicContainer *e) override
    {
        Log.push_back("free");
        for (auto &o : Owned)
            if (o.get() == e)
                o.reset();
    }
    // Logs how many elements were selected at the moment of the call, which shows what the hide
    // would have covered.
    void HideSelection() override { Log.push_back("hide selection " + std::to_string(Ctx.Page->Selection.Count())); }
    void SendToBack(TDGraphicContainer &) override { Log.push_back("back"); }
    void BringToFront(TDGraphicContainer &) override { Log.push_back("front"); }
};

using namespace sample;
// Roles 0 and 1 of fact type 5, which SetUp adds to the sample grammar. In the log they read "5.0"
// and "5.1".
constexpr int32_t LikesPerson = 5 << 16, LikesCountry = (5 << 16) | 1;

// A fresh grammar, page, host and command object for each test. Members are destroyed in reverse
// order, so Commands goes before the Host it refers to, and Host before the grammar and cache its
// context points at. A new member that refers to another must be declared after it.
struct CommandsTest : ::testing::Test {
    TDrawingConfiguration Style;
    FixedMetrics Metrics;
    TDragBox Page{30000, 30000};
    SilentRoles Roles;
    TDDrawingServices Services; // the text editor through the installed hook
    std::unique_ptr<TExpCache> Cache;
    std::unique_ptr<TMG> G;
    RecordingHost Host;
    THeadlessDialogs Dialogs;
    std::unique_ptr<TDrawingCommands> Commands;

    void SetUp() override
    {
        InitGrammarTestEnvironment();
        Cache = std::make_unique<TExpCache>();
        G = BuildSampleGrammar();
        // "Person likes Country": a second fact type with a role of Person.
        G->SuspendChecks();
        // The fact type and its two roles arrive in three steps. The checks stay suspended until
        // all three are in, so they never judge a fact type that is only half built.
        igfixture::AddOFType(*G, "Person likes Country", 1);
        igfixture::AddRole(*G, LikesPerson, "Person likes Country", "Person");
        igfixture::AddRole(*G, LikesCountry, "Person likes Country", "Country");
        G->ResumeChecks(true);
        // Drops the undo levels made by the set-up, so the levels a test sees come from the
        // commands it runs.
        G->ClearUndo();
        Style.SetDefaults();
        TDDrawingContext &c = Host.Ctx;
        c.Style = &Style;
        c.Metrics = &Metrics;
        c.Page = &Page;
        c.RoleListener = &Roles;
        c.Services = &Services;
        c.IG = G.get();
        c.ExpCache = Cache.get();
        SetUserDialogs(&Dialogs);
        Commands = std::make_unique<TDrawingCommands>(Host);
        // A real popup would wait for the user. With this hook OpenPopup prepares the menu and
        // returns at once, and the tests trigger the items themselves.
        TDrawingCommands::ShowPopup = [](QMenu &, const QPoint &) {};
        // The hook is static and outlives a test, so a handler installed by one test is cleared
        // before the next begins.
        TDrawingCommands::HandleException = nullptr;
    }
    void TearDown() override
    {
        TDrawingCommands::ExecDialog = nullptr;
        // The elements hold a reference to Host's context, so they go while it and everything it
        // points to are still alive.
        Elements.clear();
        // The dialogs pointer is global and Dialogs is a member of this fixture, so the pointer
        // must be dropped before the member goes.
        SetUserDialogs(nullptr);
        TDrawingCommands::ShowPopup = nullptr;
        // The locker is shared by all tests. Some of them leave a lock held by "Someone else" or
        // "GLR", which would make the commands of the next test refuse to run.
        EditorLocker->ClearReadOnly();
        EditorLocker->Unlock();
    }

    std::vector<std::unique_ptr<StandIn>> Elements;
    // The pointer stays valid until TearDown: the vector holds unique_ptrs, so its growth does not
    // move the elements. The element is not selected; a test does that itself or through
    // OpenPopup.
    StandIn *Add(TDOTFTClass c, const std::string &name)
    {
        Elements.push_back(std::make_unique<StandIn>(Host.Ctx, c, name));
        return Elements.back().get();
    }
    // A failed ASSERT_NE leaves only this helper, not the calling test, which then goes on with
    // the roles selected so far.
    void SelectRoles(StandIn *e, std::vector<int32_t> roles)
    {
        for (int32_t r : roles) {
            ASSERT_NE(e->Box(r), nullptr);
            Page.RoleSelection.Toggle(e->Box(r));
        }
    }
    // Counts the named undo levels. The newest name is at index Levels() - 1.
    int Levels() const { return G->LevelNames.Count(); }
    std::string LastMessage() const { return Dialogs.Shown.empty() ? "" : Dialogs.Shown.back().Text; }
    // No command may leave anything of its run behind.
    void ExpectRestored()
    {
        EXPECT_FALSE(EditorLocker->IsLocked());
        // Zero means that every update bracket a command opened was closed again, also when it was
        // refused or threw.
        EXPECT_EQ(G->UpdateCount, 0);
        EXPECT_FALSE(G->ChecksSuspended);
        // Expects the synchronisation to be on, so this check does not suit a test that switches
        // it off before the command.
        EXPECT_TRUE(Host.Sync);
    }
};

// QMenu::actions() also lists hidden items, so this gives the menu as built. Visibility has to be
// checked on the actions themselves.
std::vector<std::string> Captions(QMenu *m)
{
    std::vector<std::string> v;
    for (QAction *a : m->actions())
        v.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return v;
}

// ---- popups

TEST_F(CommandsTest, OTFTPopupItemsFollowTheElementKindTheValueConstraintAndTheReadOnlyState)
{
    // One popup situation per row: the element that is clicked, the read-only state and the size
    // of the selection, followed by the state expected of the menu items.
    struct Case {
        TDOTFTClass Class;
        const char *Name;
        bool ReadOnly;
        int Selected; // elements in the selection
        // expected
        bool Properties, EditRoles, Replace, Transform, Separator, DeleteVC, DeleteIntra, Delete;
    };
    using C = TDOTFTClass;
    // "Code" has a value constraint and "Nr" has none, which is the only difference between their
    // rows. In the second row Properties becomes enabled on a label type because a fact type is
    // selected along with it. The read-only rows change only the Delete column.
    const Case cases[] = {
        {C::Label, "Code", false, 1, false, false, false, true, true, true, false, true},
        {C::Label, "Code", false, 2, true, false, false, true, true, true, false, true},
        {C::Label, "Nr", false, 1, false, false, false, true, true, false, false, true},
        {C::NomFact, "Person", false, 1, true, true, true, false, true, false, true, true},
        {C::Fact, "Person has Name", false, 1, true, true, false, false, false, false, true, true},
        {C::Fact, "Person has Name", true, 1, true, true, false, false, false, false, true, false},
        {C::NomFact, "Person", true, 2, true, true, true, false, true, false, true, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.Name) + (k.ReadOnly ? " read-only" : "") + " x" + std::to_string(k.Selected));
        // The argument is not the state: calling SetReadOnly turns read-only on whatever is passed
        // here, and ClearReadOnly turns it off.
        if (k.ReadOnly)
            EditorLocker->SetReadOnly(false);
        else
            EditorLocker->ClearReadOnly();
        Page.Selection.Clear();
        StandIn *e = Add(k.Class, k.Name);
        // The companion is selected before the clicked element. With both in the selection,
        // OpenPopup has to keep the count at 2.
        if (k.Selected > 1)
            Page.Selection.Select(Add(C::Fact, "Person lives in Country"));
        Page.Selection.Select(e);
        ASSERT_EQ(Commands->OpenPopup(*e, 5, 5), Commands->OTFTPopup);
        EXPECT_EQ(Commands->PopupElement, e);
        EXPECT_EQ(Page.Selection.Count(), k.Selected);
        EXPECT_EQ(Commands->miProperties->isEnabled(), k.Properties);
        EXPECT_EQ(Commands->miEditRoles->isVisible(), k.EditRoles);
        EXPECT_EQ(Commands->miNewSubtype->isVisible(), k.EditRoles);
        EXPECT_EQ(Commands->miReplace->isVisible(), k.Replace);
        EXPECT_EQ(Commands->miReduce->isVisible(), k.Replace);
        EXPECT_EQ(Commands->miTransform->isVisible(), k.Transform);
        EXPECT_EQ(Commands->miTransformSeparator->isVisible(), k.Separator);
        EXPECT_EQ(Commands->miDeleteVC->isVisible(), k.DeleteVC);
        // A submenu is shown or hidden through its menuAction, so that is what carries the
        // visibility here.
        EXPECT_EQ(Commands->DeleteIntraMenu->menuAction()->isVisible(), k.DeleteIntra);
        // The items that would change the grammar share one expected value. For "Person" they are
        // all enabled when the grammar is writable and all disabled when it is read-only.
        for (QAction *a : {Commands->miDelete, Commands->miRename, Commands->miReplace, Commands->miNewExpression,
                           Commands->miNewSubtype, Commands->miTransform, Commands->miReduce})
            if (a->isVisible()) // a hidden action reads as disabled
                EXPECT_EQ(a->isEnabled(), k.Delete) << a->text().toStdString();
        // Edit stays enabled on a read-only grammar. Edit Roles does too wherever it is shown,
        // which fits the role editor being allowed to open in that state.
        EXPECT_TRUE(Commands->miEdit->isEnabled());
        EXPECT_EQ(Commands->miEditRoles->isEnabled(), k.EditRoles);
    }
}

TEST_F(CommandsTest, PopupCaptionsHintsAndTheIntraConstraintSubmenu)
{
    // No popup has been opened yet, so these menus exist as soon as TDrawingCommands is
    // constructed. Opening one only adjusts its items and fills the intra constraint submenu.
    EXPECT_EQ(Captions(Commands->OTFTPopup),
              (std::vector<std::string>{"&Hide", "Delete Intra &Constraint:", "Delete Value &Constraint", "&IG Tasks",
                                        "-", "Send To &Back", "Bring To &Front", "Toggle &Selection", "&Refresh", "-",
                                        "&Properties..."}));
    EXPECT_EQ(Captions(Commands->IGTasksMenu),
              (std::vector<std::string>{"&Edit...", "Edi&t Roles...", "&Delete...", "&Rename...", "Rep&lace...",
                                        "&New Expression", "Ne&w Subtype...", "-",
                                        "Trans&form to Nominalized Fact Type...", "Red&uce"}));
    EXPECT_EQ(Captions(Commands->InterConstraintPopup),
              (std::vector<std::string>{"&Smart Move", "&Delete", "-", "Send To &Back", "Bring To &Front",
                                        "Toggle &Selection"}));
    EXPECT_EQ(Captions(Commands->SubSetsPopup),
              (std::vector<std::string>{"&Hide", "&Edit SCs...", "-", "Send To &Back", "Bring To &Front",
                                        "Toggle &Selection"}));
    EXPECT_EQ(Commands->miRefresh->statusTip().toStdString(), "Reload the the object type / fact type from the active IG.");

    // UC 3 lies within "Person has Name"; TC 1 is the single-role TC of its role 3.
    StandIn *e = Add(TDOTFTClass::Fact, "Person has Name");
    Commands->OpenPopup(*e, 0, 0);
    // A separator divides the UCs from the TCs, so TC 1 is action 2: action 0 is UC 3 and action 1
    // the separator.
    EXPECT_EQ(Captions(Commands->DeleteIntraMenu), (std::vector<std::string>{"UC 3", "-", "TC 1"}));
    EXPECT_EQ(Commands->DeleteIntraMenu->actions()[2]->statusTip().toStdString(), "Delete TC 1.");
    // Rebuilt for the next element: nothing is left over.
    StandIn *f = Add(TDOTFTClass::Fact, "Person likes Country");
    // This fact type has no constraints of its own. The submenu is emptied, and its entry is
    // hidden rather than shown with nothing in it.
    Commands->OpenPopup(*f, 0, 0);
    EXPECT_TRUE(Commands->DeleteIntraMenu->actions().isEmpty());
    EXPECT_FALSE(Commands->DeleteIntraMenu->menuAction()->isVisible());
}

TEST_F(CommandsTest, RightClickKeepsALargerSelectionAndReplacesAnotherOne)
{
    StandIn *a = Add(TDOTFTClass::Fact, "Person has Name");
    StandIn *b = Add(TDOTFTClass::Fact, "Person lives in Country");
    StandIn *c = Add(TDOTFTClass::NomFact, "Person");
    Page.Selection.Select(a);
    Page.Selection.Select(b);
    Page.RoleSelection.Toggle(a->Box(HasNamePerson));
    // The clicked element is one of the two selected, so both stay selected. The role selection is
    // dropped all the same.
    Commands->OpenPopup(*b, 0, 0);
    EXPECT_EQ(Page.Selection.Count(), 2);
    EXPECT_EQ(Page.RoleSelection.Count(), 0);
    EXPECT_EQ(Commands->RightClickedElement, b);
    // The item acts on the whole selection, not just on the clicked element: two elements give two
    // calls.
    Commands->miSendToBack->trigger();
    EXPECT_EQ(Host.Log, (std::vector<std::string>{"back", "back"}));

    // This element is not in the selection, so it replaces the two that were.
    Commands->OpenPopup(*c, 0, 0);
    ASSERT_EQ(Page.Selection.Count(), 1);
    EXPECT_EQ(Page.Selection.Element(0), c);
    Commands->miToggleSelection->trigger();
    EXPECT_EQ(Page.Selection.Count(), 0);
}

TEST_F(CommandsTest, OtherElementsGetThePopupOfTheirKindAndNoneWhileDetached)
{
    auto block = TDTextBlock::Create(nullptr, Host.Ctx);
    auto info = TDIGInfo::Create(nullptr, Host.Ctx);
    auto subsets = TDSubSets::Create(nullptr, Host.Ctx);
    auto types = TDDataTypes::Create(nullptr, Host.Ctx);
    auto subtypes = TDSubTypes::Create(nullptr, Host.Ctx);
    // Starts without a border so that the check mark can be seen following the block: unchecked on
    // opening, then checked once the item has set Framed to 1.
    block->Framed = 0;
    EXPECT_EQ(Commands->OpenPopup(*block, 0, 0), Commands->TextBlockPopup);
    EXPECT_EQ(Commands->PopupTextBlock, block.get());
    EXPECT_FALSE(Commands->miShowBorder->isChecked());
    Commands->miShowBorder->trigger();
    EXPECT_EQ(block->Framed, 1);
    EXPECT_TRUE(Commands->miShowBorder->isChecked());
    // A popup opens, but a panel is not an object or fact type element, so PopupElement has to be
    // null.
    EXPECT_EQ(Commands->OpenPopup(*info, 0, 0), Commands->InfoPopup);
    EXPECT_EQ(Commands->PopupElement, nullptr);
    EXPECT_EQ(Commands->OpenPopup(*subsets, 0, 0), Commands->SubSetsPopup);
    EXPECT_EQ(Commands->OpenPopup(*types, 0, 0), Commands->DataTypesPopup);
    EXPECT_EQ(Commands->OpenPopup(*subtypes, 0, 0), Commands->SubTypesPopup);
    // The panel's Hide is the designer's hide of the selection, which is the panel.
    Commands->SubTypesPopup->actions()[0]->trigger();
    // Each OpenPopup replaced the selection with the panel just clicked, so after five popups only
    // the subtypes panel is selected and the count is 1.
    EXPECT_EQ(Host.Log.back(), "hide selection 1");
    Page.Selection.Clear();

    Host.Ctx.Detached = true;
    EXPECT_EQ(Commands->OpenPopup(*info, 0, 0), nullptr);
}

// ---- uniqueness and totality constraints

TEST_F(CommandsTest, CreateUCWithinOneFactTypeResyncsItAsOneUndoableAction)
{
    StandIn *f = Add(TDOTFTClass::Fact, "Person has Name");
    SelectRoles(f, {HasNameName});
    const int levels = Levels();
    // The flag asks for a primary UC. The new constraint takes number 5, the one after UC 4 of the
    // sample grammar.
    Commands->CreateUC(true);
    ASSERT_NE(G->UCs->FindByNumber(5), nullptr);
    EXPECT_EQ(G->UCs->FindByNumber(5)->Primary, 1);
    EXPECT_NE(G->UCParts->Find(5, HasNameName), nullptr);
    // The exact order matters: the drawing is marked as modified first, and the resync comes while
    // the command still holds the lock and the synchronisation is off.
    EXPECT_EQ(Host.Log, (std::vector<std::string>{"modified", "resync role 3.1 nosync [Diagram Designer: Create UC]"}));
    EXPECT_EQ(Page.RoleSelection.Count(), 0);
    ExpectRestored();
    ASSERT_EQ(Levels(), levels + 1);
    EXPECT_EQ(G->LevelNames.Strings(Levels() - 1), "Create UC 5");
    // One undo must take away both the UC and its part row, which is why the command may add only
    // a single level.
    G->Undo();
    EXPECT_EQ(G->UCs->FindByNumber(5), nullptr);
    EXPECT_EQ(G->UCParts->Find(5, HasNameName), nullptr);
}

TEST_F(CommandsTest, CreateUCOverTwoFactTypesAddsAnInterUnicityAndClearsPrimary)
{
    StandIn *a = Add(TDOTFTClass::Fact, "Person has Name");
    StandIn *b = Add(TDOTFTClass::Fact, "Person lives in Country");
    SelectRoles(a, {HasNameName});
    SelectRoles(b, {LivesInCountry});
    // Primary is asked for again, but a UC over roles of two fact types cannot keep it, so the
    // flag is stored as 0. The host gets a constraint to add instead of a fact type to resync.
    Commands->CreateUC(true);
    ASSERT_NE(G->UCs->FindByNumber(5), nullptr);
    EXPECT_EQ(G->UCs->FindByNumber(5)->Primary, 0);
    EXPECT_EQ(Host.Log, (std::vector<std::string>{"modified", "inter 104 5"}));
    ExpectRestored();
}

TEST_F(CommandsTest, RefusedUCShowsTheReasonAndLeavesNoUndoLevel)
{
    StandIn *f = Add(TDOTFTClass::Fact, "Person lives in Country");
    // UC 4 already covers part of these two roles, so a UC over both is refused.
    SelectRoles(f, {LivesInPerson, LivesInCountry});
    const int levels = Levels();
    // The part rows are counted as well, since a refusal has to take back rows already written and
    // not just the UC itself.
    const int16_t rows = G->UCParts->RecordCount();
    Commands->CreateUC(false);
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    EXPECT_EQ(LastMessage(), "Cannot create UC 5: Could not create the UC. UC 4 already exists as a subset.");
    EXPECT_EQ(Dialogs.Shown.back().Type, mtError);
    EXPECT_EQ(Dialogs.Shown.back().Buttons, mbOK);
    EXPECT_EQ(G->UCs->FindByNumber(5), nullptr);
    EXPECT_EQ(G->UCParts->RecordCount(), rows);
    EXPECT_EQ(Levels(), levels);
    EXPECT_EQ(Page.RoleSelection.Count(), 0);
    ExpectRestored();
}

TEST_F(CommandsTest, CreateUCWithoutRolesCoversTheOneSelectedFactType)
{
    StandIn *f = Add(TDOTFTClass::Fact, "Person likes Country");
    StandIn *l = Add(TDOTFTClass::Label, "Nr");
    Page.Selection.Select(f);
    // The label type in the selection does not count. One fact type remains, and the UC is laid
    // over both of its roles.
    Page.Selection.Select(l);
    Commands->CreateUC(false);
    EXPECT_NE(G->UCParts->Find(5, LikesPerson), nullptr);
    EXPECT_NE(G->UCParts->Find(5, LikesCountry), nullptr);
    EXPECT_EQ(Host.Log.back(), "resync role 5.1 nosync [Diagram Designer: Create UC]");
    EXPECT_EQ(Page.Selection.Count(), 0);
    ExpectRestored();

    // The same again is refused with the bare reason.
    Page.Selection.Select(f);
    // Here the same roles are covered exactly. The reason appears without the "Cannot create UC"
    // prefix that a refused role selection gets, and number 6 is not used up.
    Commands->CreateUC(false);
    EXPECT_EQ(LastMessage(), "Could not create the UC. UC 5 covers the same roles.");
    EXPECT_EQ(G->UCs->FindByNumber(6), nullptr);
    ExpectRestored();
}

TEST_F(CommandsTest, CreateTCOnOneRoleUpdatesTheLinesOnTwoAddsAnInterMandatory)
{
    StandIn *b = Add(TDOTFTClass::Fact, "Person lives in Country");
    StandIn *c = Add(TDOTFTClass::Fact, "Person likes Country");
    // A TC on a single role has no symbol of its own to add, so the host is asked to update the
    // relation lines.
    SelectRoles(b, {LivesInPerson});
    Commands->CreateTC();
    EXPECT_NE(G->MRCParts->Find(2, LivesInPerson), nullptr);
    EXPECT_EQ(Host.Log.back(), "relations nosync [Diagram Designer: Create TC]");
    EXPECT_EQ(G->LevelNames.Strings(Levels() - 1), "Create TC 2");
    ExpectRestored();

    // Country plays both roles, which is what a TC over two fact types needs. TC 3 is added as an
    // inter constraint, not drawn on a line.
    SelectRoles(b, {LivesInCountry});
    SelectRoles(c, {LikesCountry});
    Commands->CreateTC();
    EXPECT_NE(G->MRCParts->Find(3, LikesCountry), nullptr);
    EXPECT_EQ(Host.Log.back(), "inter 105 3");
    EXPECT_EQ(Page.RoleSelection.Count(), 0);
    ExpectRestored();

    // Roles of two players are refused; the action goes.
    const int levels = Levels();
    // These roles are played by Person and by Country, so TC 4 is refused and the undo level
    // opened for it is removed.
    SelectRoles(b, {LivesInPerson});
    SelectRoles(c, {LikesCountry});
    Commands->CreateTC();
    EXPECT_EQ(LastMessage(), "Cannot create TC 4: Could not create the TC. All roles must be played by the same object type.");
    EXPECT_EQ(G->MRCParts->Find(4, LikesCountry), nullptr);
    EXPECT_EQ(Levels(), levels);
    ExpectRestored();
}

TEST_F(CommandsTest, CreateTCWithoutRolesNeedsANominalizedFactType)
{
    StandIn *f = Add(TDOTFTClass::Fact, "Person has Name");
    Page.Selection.Select(f);
    Commands->CreateTC();
    EXPECT_EQ(LastMessage(), "The object type / facttype must be a nominalized fact type!");
    // No popup was opened in this test, so the command itself took the selected element as its
    // PopupElement.
    EXPECT_EQ(Commands->PopupElement, f);
    EXPECT_FALSE(EditorLocker->IsLocked());

    // Country plays 4.1 and 5.1: one TC over both, placed with the others.
    Page.Selection.Clear();
    // Without selected roles the TC covers the roles the object type plays outside itself. For
    // Country these lie in two fact types, so the result is an inter constraint.
    StandIn *n = Add(TDOTFTClass::NomFact, "Country");
    Page.Selection.Select(n);
    Commands->CreateTC();
    EXPECT_NE(G->MRCParts->Find(2, LivesInCountry), nullptr);
    EXPECT_NE(G->MRCParts->Find(2, LikesCountry), nullptr);
    // "reposition" is asked for only on this path. The TCs and UCs made from selected roles are
    // added without it.
    EXPECT_EQ(Host.Log.back(), "inter 105 2 reposition");
    ExpectRestored();
}

TEST_F(CommandsTest, DeleteIntraAndInterConstraints)
{
    StandIn *f = Add(TDOTFTClass::Fact, "Person has Name");
    Commands->OpenPopup(*f, 0, 0);
    // The item deletes the constraint it was built for when the popup opened. The submenu is not
    // updated afterwards, so the popup is opened again before the next index is used.
    Commands->DeleteIntraMenu->actions()[0]->trigger(); // UC 3
    EXPECT_EQ(G->UCs->FindByNumber(3), nullptr);
    EXPECT_EQ(G->UCParts->Find(3, HasNamePerson), nullptr);
    EXPECT_EQ(Host.Log.back(), "resync role 3.0 nosync [Diagram Designer: Delete Intra Constrain]");
    EXPECT_EQ(G->LevelNames.Strings(Levels() - 1), "Delete UC 3");
    EXPECT_EQ(Page.Selection.Count(), 0);
    ExpectRestored();
    Commands->OpenPopup(*f, 0, 0);
    ASSERT_EQ(Captions(Commands->DeleteIntraMenu), (std::vector<std::string>{"TC 1"}));
    Commands->DeleteIntraMenu->actions()[0]->trigger();
    EXPECT_EQ(G->MRCParts->Find(1, HasNamePerson), nullptr);
    // Deleting a single-role TC updates the relation lines, as creating one does, while deleting a
    // UC resyncs its fact type.
    EXPECT_EQ(Host.Log.back(), "relations nosync [Diagram Designer: Delete Intra Constrain]");
    ExpectRestored();
}

// ---- the guard

TEST_F(CommandsTest, ARefusedLockChangesNothing)
{
    StandIn *f = Add(TDOTFTClass::Fact, "Person has Name");
    SelectRoles(f, {HasNameName});
    ASSERT_TRUE(EditorLocker->Lock("Someone else", false, false));
    const int levels = Levels();
    // Called directly, the command throws. The lock must be the first thing it asks for, since
    // there may be no new UC, undo level, open bracket or host notice afterwards. ExpectRestored
    // cannot be used here because the other holder keeps the lock.
    EXPECT_THROW(Commands->CreateUC(false), EEdCouldNotReserveLock);
    EXPECT_EQ(G->UCs->FindByNumber(5), nullptr);
    EXPECT_EQ(Levels(), levels);
    EXPECT_EQ(EditorLocker->GetLockedBy(), "Someone else");
    EXPECT_EQ(G->UpdateCount, 0);
    EXPECT_FALSE(G->ChecksSuspended);
    EXPECT_TRUE(Host.Sync);
    EXPECT_TRUE(Host.Log.empty());

    // From the menu the refusal goes to the exception handler, not into the event loop.
    std::string handled;
    // Qt does not support exceptions passing through signal and slot calls, so the menu actions
    // catch them and hand them to this hook.
    TDrawingCommands::HandleException = [&](const std::exception &e) { handled = e.what(); };
    Commands->OpenPopup(*f, 0, 0);
    Commands->miRename->trigger();
    EXPECT_FALSE(handled.empty());
    EXPECT_EQ(EditorLocker->GetLockedBy(), "Someone else");

    // A read-only grammar refuses the constraint commands.
    EditorLocker->Unlock();
    EditorLocker->SetReadOnly(false);
    // OpenPopup above cleared the role selection, so the role is selected again. With the foreign
    // lock released, only the read-only state can cause this refusal.
    SelectRoles(f, {HasNameName});
    EXPECT_THROW(Commands->CreateUC(false), EEdCouldNotReserveLock);
    ExpectRestored();
}

TEST_F(CommandsTest, AFailingCommandPutsBackTheLockTheBracketTheChecksAndTheSync)
{
    StandIn *f = Add(TDOTFTClass::Fact, "Person has Name");
    // Throws at the point where the command holds the lock and has the bracket open, the checks
    // suspended and the synchronisation off, so all four have to be put back while the exception
    // passes.
    Host.DuringResync = [] { throw Exception("resync failed"); };
    SelectRoles(f, {HasNameName});
    EXPECT_THROW(Commands->CreateUC(false), Exception);
    ExpectRestored();
    Commands->OpenPopup(*f, 0, 0);
    // Called directly and not through the menu item, so that the exception reaches the test
    // instead of the handler. True picks the UCs, so this is UC 3.
    EXPECT_THROW(Commands->DeleteIntraConstraint(true, 3), Exception);
    ExpectRestored();

    // A command that starts with the synchronisation already off leaves it off.
    Host.DuringResync = nullptr;
    Host.Sync = false;
    SelectRoles(f, {HasNameName});
    // The command restores the value it found and does not simply switch the synchronisation on.
    Commands->CreateUC(false);
    EXPECT_FALSE(Host.Sync);
}

TEST_F(CommandsTest, NewExpressionNeverReleasesALockItDidNotTake)
{
    StandIn *n = Add(TDOTFTClass::NomFact, "Person");
    Commands->OpenPopup(*n, 0, 0);
    ASSERT_TRUE(EditorLocker->Lock("GLR", false, false));
    // The lock belongs to another holder, so the command may neither take it over nor release it
    // at the end, and it shows no message.
    Commands->NewExpression();
    EXPECT_TRUE(EditorLocker->IsLocked());
    EXPECT_EQ(EditorLocker->GetLockedBy(), "GLR");
    EXPECT_TRUE(Dialogs.Shown.empty());
}

TEST_F(CommandsTest, NewExpressionOpensTheClassifyWindowOnAnEntryOfTheElement)
{
    StandIn *n = Add(TDOTFTClass::NomFact, "Person");
    Commands->OpenPopup(*n, 0, 0);
    Commands->miNewExpression->trigger();
    ASSERT_NE(FExpIf, nullptr);
    TFExpIf *window = FExpIf;
    // Does not demand that the lock is free, because the window may hold it under its own name. It
    // only rules out one left behind under a "Diagram Designer" name.
    EXPECT_FALSE(EditorLocker->IsLocked() && EditorLocker->GetLockedBy().rfind("Diagram Designer", 0) == 0);
    // A second call only brings the window forward.
    Commands->miNewExpression->trigger();
    EXPECT_EQ(FExpIf, window);
    // The window outlives the command and has to be deleted by the test. Its destruction also
    // resets the global FExpIf, which decides whether the next call opens a new window.
    delete window;
    EXPECT_EQ(FExpIf, nullptr);
}

// The holder of the edit lock whenever the user is asked something.
struct LockWatchingDialogs : THeadlessDialogs {
    std::vector<std::string> Holders;
    // Adds one entry per question, in order, with "-" where nobody holds the lock. The overrides
    // call it before they forward, so it sees the state at the moment the user is asked.
    void Note() { Holders.push_back(EditorLocker->IsLocked() ? EditorLocker->GetLockedBy() : "-"); }
    int MessageDlg(const TMessageRequest &r) override { Note(); return THeadlessDialogs::MessageDlg(r); }
    bool InputQuery(const std::string &c, const std::string &p, std::string &v) override
    {
        Note();
        return THeadlessDialogs::InputQuery(c, p, v);
    }
    int TwoListsDlg(const TTwoListsRequest &r) override { Note(); return THeadlessDialogs::TwoListsDlg(r); }
    bool ChooseFromList(const TListChoiceRequest &r, int &i) override
    {
        Note();
        return THeadlessDialogs::ChooseFromList(r, i);
    }
    using THeadlessDialogs::MessageDlg;
};

TEST_F(CommandsTest, GrammarOperationsRunUnderTheirHolderNames)
{
    struct Case {
        const char *Element;
        TDOTFTClass Class;
        // A pointer to the menu item member, so that the table can name an item before any
        // Commands object is involved. It is resolved against the fixture's object in the loop.
        QAction *TDrawingCommands::*Item;
        const char *Holder; // "-": the operation runs without the lock
    };
    using C = TDOTFTClass;
    // Rename, Replace and Delete already hold the lock when they ask their first question.
    // Transform asks its question without it.
    const Case cases[] = {
        {"Country", C::NomFact, &TDrawingCommands::miRename, "Diagram Designer: Rename OTFT"},
        {"Person", C::NomFact, &TDrawingCommands::miReplace, "Diagram Designer: Replace FT"},
        {"Person has Name", C::Fact, &TDrawingCommands::miDelete, "Diagram Designer: Delete OTFT"},
        {"Name", C::Label, &TDrawingCommands::miTransform, "-"},
    };
    LockWatchingDialogs watch;
    SetUserDialogs(&watch);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Element);
        watch.Holders.clear();
        watch.Answers.push_back(mrCancel); // a confirmation is cancelled
        StandIn *e = Add(k.Class, k.Element);
        Page.Selection.Clear();
        Commands->OpenPopup(*e, 0, 0);
        (Commands.get()->*k.Item)->trigger();
        // Stops here if the command asked nothing, since Holders[0] would not exist.
        ASSERT_FALSE(watch.Holders.empty());
        EXPECT_EQ(watch.Holders[0], k.Holder);
        EXPECT_NE(G->OFTypes->FindByName(k.Element), nullptr); // nothing was kept
        ExpectRestored();
    }
    // watch is a local of this test, so the global pointer goes back to the fixture's dialogs
    // before it is destroyed.
    SetUserDialogs(&Dialogs);
}

// ---- hide, rename, delete

TEST_F(CommandsTest, HideFreesALoneElementAndOtherwiseHidesTheSelection)
{
    StandIn *a = Add(TDOTFTClass::Fact, "Person has Name");
    StandIn *b = Add(TDOTFTClass::Fact, "Person lives in Country");
    Page.Selection.Select(a);
    Page.Selection.Select(b);
    // Both elements stay selected on this click, so Hide covers the two of them and frees nothing.
    Commands->OpenPopup(*a, 0, 0);
    Commands->miHide->trigger();
    EXPECT_EQ(Host.Log.back(), "hide selection 2");

    Page.Selection.Clear();
    Commands->OpenPopup(*a, 0, 0);
    // With the clicked element alone, Hide removes it from the drawing. The selection and
    // PopupElement must let go of it because it may no longer exist. The grammar keeps the fact
    // type.
    Commands->miHide->trigger();
    EXPECT_EQ(Host.Log.back(), "free");
    EXPECT_EQ(Page.Selection.Count(), 0);
    EXPECT_EQ(Commands->PopupElement, nullptr);
    EXPECT_NE(G->OFTypes->FindByName("Person has Name"), nullptr);
}

TEST_F(CommandsTest, RenameAsksForTheNameAndResyncsTheElement)
{
    StandIn *n = Add(TDOTFTClass::NomFact, "Country");
    Commands->OpenPopup(*n, 0, 0);
    // Answers are queued before the command runs, because the dialog takes them while the trigger
    // call is still in progress.
    Dialogs.Inputs.push_back(std::string("Land"));
    Commands->miRename->trigger();
    EXPECT_NE(G->OFTypes->FindByName("Land"), nullptr);
    EXPECT_EQ(G->OFTypes->FindByName("Country"), nullptr);
    EXPECT_EQ(Host.Log.back(), "resync Land nosync [Diagram Designer: Rename OTFT]");
    ExpectRestored();

    // Cancelled: nothing changes, the element is brought up to date all the same.
    Dialogs.Inputs.push_back(std::nullopt);
    // The host only logs a resync and leaves the element's name alone. The test sets the new name
    // by hand so that the next command still finds the type in the grammar.
    n->Name = "Land";
    Commands->miRename->trigger();
    EXPECT_NE(G->OFTypes->FindByName("Land"), nullptr);
    ExpectRestored();
}

TEST_F(CommandsTest, DeleteTakesTheObjectOutOfTheGrammarAndTheSelection)
{
    StandIn *f = Add(TDOTFTClass::Fact, "Person lives in Country");
    Commands->OpenPopup(*f, 0, 0);
    ASSERT_EQ(Page.Selection.Count(), 1);
    Dialogs.Answers.push_back(mrOk);
    // Removes the fact type's roles from the grammar along with it, and clears the selection and
    // PopupElement, which both pointed at the deleted type's element.
    Commands->miDelete->trigger();
    ASSERT_EQ(Dialogs.ShownLists.size(), 1u);
    EXPECT_EQ(G->OFTypes->FindByName("Person lives in Country"), nullptr);
    EXPECT_EQ(G->Roles->FindByNumber(LivesInPerson), nullptr);
    EXPECT_EQ(Page.Selection.Count(), 0);
    EXPECT_EQ(Commands->PopupElement, nullptr);
    ExpectRestored();
}

TEST_F(CommandsTest, PropertiesTargetsTheFirstFactTypeElement)
{
    StandIn *l = Add(TDOTFTClass::Label, "Code");
    StandIn *f = Add(TDOTFTClass::Fact, "Person has Name");
    Page.Selection.Select(l);
    Page.Selection.Select(f);
    // The label type is clicked and was selected first, but Properties passes over it and takes
    // the fact type.
    Commands->OpenPopup(*l, 0, 0);
    Commands->miProperties->trigger();
    EXPECT_EQ(Host.Log.back(), "properties Person has Name");
}

TEST_F(CommandsTest, DeleteVCRemovesTheValuesAndTheConstraint)
{
    StandIn *l = Add(TDOTFTClass::Label, "Code");
    Commands->OpenPopup(*l, 0, 0);
    ASSERT_TRUE(Commands->miDeleteVC->isVisible());
    Commands->miDeleteVC->trigger();
    EXPECT_EQ(G->VCs->FindByLabelType("Code"), nullptr);
    EXPECT_EQ(G->VCParts->RecordCount(), 0);
    EXPECT_EQ(G->LevelNames.Strings(Levels() - 1), "Delete VC 1");
    // The owner is a label type, so the resync names the type and not a role. The lock name is the
    // one used for deleting UCs and TCs.
    EXPECT_EQ(Host.Log.back(), "resync Code nosync [Diagram Designer: Delete Intra Constrain]");
    ExpectRestored();
}

// ---- the editors

TEST_F(CommandsTest, EditorsRunInTheirActionUnderTheLockAndOKKeepsItOtherwiseItGoes)
{
    // An editor command with the lock name and undo level name expected while its dialog is open,
    // and whether a read-only grammar makes it throw.
    struct Case {
        const char *Element;
        TDOTFTClass Class;
        void (TDrawingCommands::*Command)();
        const char *Lock, *Action;
        bool ReadOnlyRefuses;
    };
    using C = TDOTFTClass;
    const Case cases[] = {
        {"Person has Name", C::Fact, &TDrawingCommands::EditRoles, "Diagram Designer: Edit Roles",
         "Edit roles of 'Person has Name'", false},
        {"Person has Name", C::Fact, &TDrawingCommands::EditUCs, "Diagram Designer: Edit UCs",
         "Edit UCs of 'Person has Name'", true},
        {"Person", C::NomFact, &TDrawingCommands::EditTCs, "Diagram Designer: Edit TCs", "Edit TCs of 'Person'", true},
        {"Code", C::Label, &TDrawingCommands::EditVC, "Diagram Designer: Edit VC", "Edit VC of 'Code'", true},
    };
    for (const Case &k : cases) {
        // OK must keep the level named after the action, and Cancel must remove it. Everything
        // else a command changed is put back in both cases.
        for (int result : {int(QDialog::Accepted), int(QDialog::Rejected)}) {
            SCOPED_TRACE(std::string(k.Action) + (result == QDialog::Accepted ? " OK" : " Cancel"));
            Host.Log.clear();
            Page.Selection.Clear();
            StandIn *e = Add(k.Class, k.Element);
            Commands->OpenPopup(*e, 0, 0);
            const int levels = Levels();
            std::string during;
            // Runs in place of the dialog's own loop and notes the state that the user would be
            // editing in. The level name is already there, so the action was opened before the
            // dialog.
            TDrawingCommands::ExecDialog = [&](QDialog &) {
                during = std::string(Host.Sync ? "sync " : "nosync ") + EditorLocker->GetLockedBy() + " / " +
                         G->LevelNames.Strings(Levels() - 1) + (G->UpdateCount > 0 ? " updating" : "");
                return result;
            };
            (Commands.get()->*k.Command)();
            // For the last row this reads "nosync Diagram Designer: Edit VC / Edit VC of 'Code'
            // updating".
            EXPECT_EQ(during, std::string("nosync ") + k.Lock + " / " + k.Action + " updating");
            EXPECT_EQ(Levels(), result == QDialog::Accepted ? levels + 1 : levels);
            // The role and value constraint editors resync their element once after OK. The UC and
            // TC editors give the host no call here, where the dialog changes nothing.
            const bool resyncs = result == QDialog::Accepted && k.Command != &TDrawingCommands::EditUCs &&
                                 k.Command != &TDrawingCommands::EditTCs;
            EXPECT_EQ(Host.Log.size(), resyncs ? 1u : 0u);
            ExpectRestored();
        }
        // Only the role editor also opens on a grammar GLR has touched.
        EditorLocker->SetReadOnly(false);
        TDrawingCommands::ExecDialog = [](QDialog &) { return int(QDialog::Rejected); };
        if (k.ReadOnlyRefuses)
            EXPECT_THROW((Commands.get()->*k.Command)(), EEdCouldNotReserveLock);
        else
            EXPECT_NO_THROW((Commands.get()->*k.Command)());
        // Has to be lifted before the next row, whose OK and Cancel runs need a writable grammar.
        EditorLocker->ClearReadOnly();
        ExpectRestored();
    }
}

TEST_F(CommandsTest, ConstraintEditorsNeedTheRightKindOfElement)
{
    // Counts dialogs, since a command given the wrong kind of element returns quietly. EditVC
    // needs a label type, while EditUCs and EditTCs do not accept one, so only the last call opens
    // anything.
    int opened = 0;
    TDrawingCommands::ExecDialog = [&](QDialog &) { ++opened; return int(QDialog::Rejected); };
    Commands->EditVC(); // nothing selected
    Page.Selection.Select(Add(TDOTFTClass::Fact, "Person has Name"));
    Commands->EditVC();
    Page.Selection.Clear();
    Page.Selection.Select(Add(TDOTFTClass::Label, "Code"));
    Commands->EditUCs();
    Commands->EditTCs();
    EXPECT_EQ(opened, 0);
    Commands->EditVC();
    EXPECT_EQ(opened, 1);
}

TEST_F(CommandsTest, TransformMovesTheLabelTypeUpAndPlacesTheNewTypeAtItsPlace)
{
    StandIn *l = Add(TDOTFTClass::Label, "Name");
    l->SetBounds(200, 300, 60, 20); // centre 230, 310
    Commands->OpenPopup(*l, 0, 0);
    Dialogs.Inputs.push_back(std::string("Full Name"));
    Commands->miTransform->trigger();
    ASSERT_NE(G->OFTypes->FindByName("Full Name"), nullptr);
    // The new type takes the centre the label type had before it moved, so that point has to be
    // read before the label type is shifted.
    EXPECT_EQ(Host.Log.back(), "add Full Name 230,310");
    const int moved = l->ElementCenterY(); // three heights up, on the grid
    // Three heights of 20 give 310 - 60 = 250. Snapping to the grid may shift that a little, so
    // 241 to 259 is accepted.
    EXPECT_NEAR(moved, 310 - 60, 9);

    // Cancelled: nothing moves.
    Host.Log.clear();
    Dialogs.Inputs.push_back(std::nullopt);
    Commands->miTransform->trigger();
    EXPECT_TRUE(Host.Log.empty());
    EXPECT_EQ(l->ElementCenterY(), moved);
}

TEST_F(CommandsTest, NewSubtypeIsPlacedBelowItsSupertype)
{
    StandIn *n = Add(TDOTFTClass::NomFact, "Person");
    n->SetBounds(100, 100, 80, 40); // centre 140, 120
    Commands->OpenPopup(*n, 0, 0);
    std::string lock;
    // The cast holds because New Subtype opens the subtype expert and no other dialog runs in this
    // test. Setting CreatedName and accepting is enough for the command to place the type; the
    // test adds nothing to the grammar.
    TDrawingCommands::ExecDialog = [&](QDialog &d) {
        lock = EditorLocker->GetLockedBy();
        auto &expert = static_cast<TFSubtypeExpert &>(d);
        expert.CreatedName = "Employee";
        return int(QDialog::Accepted);
    };
    Commands->miNewSubtype->trigger();
    EXPECT_EQ(lock, "Diagram Designer: Replace FT");
    // Same x as the supertype's centre and 80 below it: 120 + 2 * 40 = 200.
    EXPECT_EQ(Host.Log.back(), "add Employee 140,200");
    ExpectRestored();

    Host.Log.clear();
    TDrawingCommands::ExecDialog = [](QDialog &) { return int(QDialog::Rejected); };
    // After Cancel there is no type to place, so the host must not hear anything.
    Commands->miNewSubtype->trigger();
    EXPECT_TRUE(Host.Log.empty());
}

TEST_F(CommandsTest, TextBlocksAreMadeEditedAndRemoved)
{
    int edits = 0;
    bool confirm = false;
    // Replaces the text editor. It always writes a line but returns confirm, so the first run
    // shows that the result decides and not the text. It refers to locals of this test and is
    // therefore removed at the end.
    TextBlockEditor = [&](const std::string &, std::vector<std::string> &lines) {
        ++edits;
        lines = {"A note"};
        return confirm;
    };
    // The block is made before the editor opens, so a cancelled edit has to free it again.
    Commands->NewTextBlock();
    EXPECT_EQ(Host.Log, (std::vector<std::string>{"free"}));
    confirm = true;
    Commands->NewTextBlock();
    EXPECT_EQ(edits, 2);
    // Two slots exist by now: the first was emptied by the cancelled run, the last holds the
    // confirmed block.
    ASSERT_NE(Host.Owned.back(), nullptr);
    auto *block = static_cast<TDTextBlock *>(Host.Owned.back().get());
    EXPECT_EQ(block->Left, 0);
    EXPECT_EQ(block->Top, 0);
    EXPECT_EQ(block->Lines.Strings(0), "A note");

    Commands->OpenPopup(*block, 0, 0);
    Commands->miEditText->trigger();
    EXPECT_EQ(edits, 3);
    // The host deletes the block here, so block dangles from this point on. The checks look at the
    // slot and at PopupTextBlock, never through the old pointer.
    Commands->miRemoveTextBlock->trigger();
    EXPECT_EQ(Host.Owned.back(), nullptr);
    EXPECT_EQ(Commands->PopupTextBlock, nullptr);
    EXPECT_EQ(Page.Selection.Count(), 0);
    TextBlockEditor = nullptr;
}

} // namespace
