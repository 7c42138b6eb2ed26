// The IG viewer, the tiny expression viewer and the expression tree, driven on the sample grammar
// as a person would: open, filter, select, look at the tree, save and close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/services.h"
#include "expressions/expcache.h"
#include "expressions/expfile.h"
#include "expressions/forms/expedbx.h"
#include "expressions/forms/fexpif.h"
#include "expressions/forms/fexprvw.h"
#include "expressions/forms/fexptree.h"
#include "expressions/forms/ftexpvw.h"
#include "expressions/igediting.h"
#include "grammar/editlock.h"
#include "grammar/igqueries.h"
#include "grammar/valuetexts.h"
#include "grammar/tests/support/igfixture.h"
#include "support/uitest.h"
#include "ui/arrowbox.h"
#include "ui/listboxes.h"
#include "ui/sizepnl.h"
#include "ui/projectnode.h"
#include "ui/uitext.h"

namespace fs = std::filesystem;

namespace {

// Records what the main window is told.
struct RecordingShell : TShellServices {
    // The instance installs itself as the process-wide shell and puts null back when it goes, so
    // declaring it as a fixture member is enough to have each hand-over of a grammar recorded.
    RecordingShell() { SetShellServices(this); }
    ~RecordingShell() override { SetShellServices(nullptr); }
    std::vector<TMDataBase *> Repositories;
    // Null is recorded like any other value. A closed or failed grammar therefore appears as a
    // null entry, which the tests for bad files and for closing look for.
    void SetActiveRepository(TMDataBase *DB) override { Repositories.push_back(DB); }
};

// Tests queue Answers or Inputs before the action and read Shown after it. A second instance takes
// over the registration, and its destructor leaves null behind, not the instance that was
// registered before.
struct Dialogs : THeadlessDialogs {
    Dialogs() { SetUserDialogs(this); }
    ~Dialogs() override { SetUserDialogs(nullptr); }
};

// Reads the raw bytes, so that a file can be compared before and after a save. A file that cannot
// be opened gives an empty string and no error.
std::string Slurp(const fs::path &P)
{
    std::ifstream f(P, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The result of save is ignored: the picture is there to be looked at and cannot fail a test.
void Screenshot(QWidget *W, const char *Name)
{
    W->resize(W->size());
    W->grab().save(QString::fromStdString((fs::path(ORV_BINARY_DIR) / Name).string()));
}

// Each test starts with a freshly written sample file, a cache and a viewer with nothing loaded;
// the test calls Open itself. The selection helpers set the row and then call the click handler,
// because changing a row from code raises no click signal.
class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        cache = std::make_unique<TExpCache>(); // after the stations exist
        // Options and hooks are process-wide and tests change them, for instance by hiding the
        // pictures or the expression panel. Without this reset a test's result would depend on
        // which tests ran before it.
        IGViewerOptions() = TIGViewerOptions();
        IGViewerHooks() = TIGViewerHooks();
        // The process id keeps test programs running side by side out of each other's folder.
        // Tests within one process share the name, so the folder is emptied before use.
        dir = fs::temp_directory_path() / ("hO-viewer-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        sample = dir / "sample.ig";
        BuildSampleGrammar()->SaveToFile(sample.string());
        node.FileName = sample.string();
        // The reference differs from the file name on disk on purpose: a test can then tell
        // whether a value came from shop.ig or from sample.ig.
        node.Reference = "shop.ig";
        viewer = TFBasic::Create<TExpressionViewer>(nullptr, cache.get());
    }
    void TearDown() override
    {
        // The two static hooks may still hold lambdas that refer to locals of the finished test,
        // so they are dropped before any window is destroyed.
        TExpressionViewer::ExecDialog = nullptr;
        TExpressionViewer::ExecDrag = nullptr;
        // Both globals are null when the test opened no such window, and deleting null does
        // nothing. A test that deletes the tree itself relies on FExpTree being null again by now.
        delete FExpTree;
        delete FTinyExpressionViewer;
        delete viewer;
        // A test that stopped halfway can leave the process-wide lock or the read-only state set.
        // Both are cleared here, or later tests would be refused their edits.
        if (EditorLocker->IsLocked())
            EditorLocker->Unlock();
        EditorLocker->ClearReadOnly();
        // Runs the events still queued by closing windows while the fixture's shell, dialogs and
        // cache exist.
        ProcessEvents();
        fs::remove_all(dir);
    }
    void Open() { viewer->LoadFromNode(&node); }
    // Finds the line by its exact text, so a type hidden by a filter is not found. FAIL ends this
    // helper but not the calling test, which goes on with the old selection after the failure is
    // recorded.
    void Select(const std::string &Name)
    {
        for (int i = 0; i < viewer->lbOTFTs->count(); ++i)
            if (FromQ(viewer->lbOTFTs->item(i)->text()) == Name) {
                viewer->lbOTFTs->clearSelection(); // as a plain click does
                viewer->lbOTFTs->setCurrentRow(i);
                viewer->lbOTFTsClick();
                return;
            }
        FAIL() << Name;
    }
    // Page 0 shows the object type level (OTL), page 1 the label type level (LTL) and page 2 the
    // label level (LL). The page stays chosen when another type is selected, and several tests
    // count on that.
    void Page(int P) { viewer->tabExpressions->setCurrentIndex(P); }
    void SelectLine(int I)
    {
        viewer->lbExpressions->ListBox()->setCurrentRow(I);
        viewer->lbExpressionsListboxClick();
    }
    // Reads the viewer's own lines and not the texts of the list widget, in the order in which
    // they are shown.
    std::vector<std::string> Names()
    {
        std::vector<std::string> n;
        for (auto &[name, obj] : viewer->OTFTLines())
            n.push_back(name);
        return n;
    }
    std::vector<std::string> Lines()
    {
        std::vector<std::string> l;
        for (int i = 0; i < viewer->ExpressionCount(); ++i)
            l.push_back(viewer->ExpressionLine(i));
        return l;
    }
    // Boxes come parent first, then each child followed by its own descendants, so an expected
    // list reads from left to right through the tree. FExpTree must exist.
    std::vector<std::string> TreeTexts()
    {
        std::vector<std::string> t;
        for (TExpEditBox *b : FExpTree->Boxes())
            t.push_back(b->DisplayText());
        return t;
    }

    // Members are destroyed in reverse order, so the shell and the dialogs outlast the cache and
    // the node.
    RecordingShell shell;
    Dialogs dialogs;
    std::unique_ptr<TExpCache> cache;
    fs::path dir, sample;
    TProjectIGNode node;
    // A raw pointer, because some tests delete the viewer themselves. They must set it to null
    // afterwards, or TearDown would delete it a second time.
    TExpressionViewer *viewer = nullptr;
};

} // namespace

// A new grammar needs no file on disk: the window title comes from the node's FileName and the
// header's IGFileName from its Reference. The shell must be told exactly once.
TEST_F(ViewerTest, ANewGrammarIsEmptyUnmodifiedAndHandedToTheMainWindow)
{
    TProjectIGNode fresh;
    fresh.FileName = "<New IG>";
    fresh.Reference = "elementary.ig";
    viewer->NewIG(&fresh);
    ASSERT_NE(viewer->IG, nullptr);
    EXPECT_EQ(viewer->Document, viewer->IG->Header.get());
    EXPECT_EQ(viewer->IG->Header->IGFileName, "elementary.ig");
    EXPECT_EQ(viewer->lbOTFTs->count(), 0);
    EXPECT_FALSE(viewer->GetModified());
    ASSERT_EQ(shell.Repositories.size(), 1u);
    EXPECT_EQ(shell.Repositories[0], viewer->IG.get());
    viewer->UpdateCommands();
    EXPECT_EQ(viewer->windowTitle(), "<New IG>");
    EXPECT_EQ(viewer->pnlExpressionsTop->text(), "Expression types substituted on the object type level");
}

TEST_F(ViewerTest, OpenListsTheOTFTsInNameOrderWithTheirKinds)
{
    Open();
    ASSERT_NE(viewer->IG, nullptr);
    // The base directory is the folder of the loaded file with a slash added, while IGFileName is
    // again the node's reference and not sample.ig.
    EXPECT_EQ(viewer->IG->Header->BaseDirectory, dir.string() + "/");
    EXPECT_EQ(viewer->IG->Header->IGFileName, "shop.ig");
    std::vector<std::pair<std::string, int>> lines;
    for (auto &[name, obj] : viewer->OTFTLines())
        lines.emplace_back(name, obj->Code);
    // The numbers are the kinds the filters work on: 1 is a fact type, 2 a nominalized fact type
    // and 3 a label type.
    EXPECT_EQ(lines, (std::vector<std::pair<std::string, int>>{{"Code", 3},
                                                               {"Country", 2},
                                                               {"Name", 3},
                                                               {"Nr", 3},
                                                               {"Person", 2},
                                                               {"Person has Name", 1},
                                                               {"Person lives in Country", 1}}));
    EXPECT_EQ(viewer->lbOTFTs->currentRow(), 0);
    EXPECT_EQ(viewer->LastOTFTIndex, 0);
    viewer->UpdateCommands();
    EXPECT_EQ(FromQ(viewer->windowTitle()), sample.string());
    Select("Person lives in Country");
    Page(1);
    Screenshot(viewer, "hO_igviewer.png");
}

TEST_F(ViewerTest, AFileThatIsNoGrammarLeavesNoGrammarOpenAndPassesTheErrorOn)
{
    std::ofstream(dir / "bad.ig", std::ios::binary) << "not a grammar";
    TProjectIGNode bad;
    bad.FileName = (dir / "bad.ig").string();
    // A good grammar is opened first, so the test shows that a failing load also closes what was
    // open before. The viewer does not fall back to the previous grammar.
    Open();
    EXPECT_ANY_THROW(viewer->LoadFromNode(&bad));
    EXPECT_EQ(viewer->IG, nullptr);
    EXPECT_EQ(viewer->lbOTFTs->count(), 0);
    EXPECT_EQ(shell.Repositories.back(), nullptr);
}

// Each filter is a toggle whose menu text names what the next click will do. Of the seven lines,
// hiding three label types leaves four and hiding two fact types leaves two, so the last valid row
// is 1.
TEST_F(ViewerTest, KindFiltersHideTheirOTFTsAndKeepTheSelectionClamped)
{
    Open();
    Select("Person lives in Country");
    viewer->miShowLabelTypesClick();
    EXPECT_EQ(viewer->miShowLabelTypes->text(), "Show Label Types");
    viewer->miShowFacttypesClick();
    EXPECT_EQ(viewer->miShowFacttypes->text(), "Show Fact Types");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Country", "Person"}));
    EXPECT_EQ(viewer->lbOTFTs->currentRow(), 1); // position 6 clamped to the last line
    viewer->miShowNomFacttypesClick();
    EXPECT_TRUE(Names().empty());
    // With no lines left there is nothing to clamp to, and the remembered index becomes -1.
    EXPECT_EQ(viewer->LastOTFTIndex, -1);
    viewer->miShowLabelTypesClick();
    EXPECT_EQ(viewer->miShowLabelTypes->text(), "Hide Label Types");
    // The fact types and nominalized fact types are still hidden, so bringing one kind back does
    // not reset the other filters.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Code", "Name", "Nr"}));
}

// One expression is shown at three depths of substitution. <Person:O1> on page 0 becomes
// Person<Nr> on page 1 through O1, and <Nr> becomes the value 7 on page 2. The expression code
// behind the line stays the same.
TEST_F(ViewerTest, TheThreePagesVerbaliseTheSelectedOTFT)
{
    Open();
    Select("Person lives in Country");
    struct Case {
        int page;
        const char *header;
        std::vector<std::string> lines;
    } cases[] = {
        {0, "Expression types substituted on the object type level", {"F2    \"<Person:O1>lives in<Country:O2>.\""}},
        {1, "Expression types substituted on the label type level", {"F2    \"Person<Nr>lives inCountry<Code>.\""}},
        {2, "Expressions substituted on the label level", {"F2    \"Person7lives inCountryNL.\""}},
    };
    for (const Case &c : cases) {
        Page(c.page);
        EXPECT_EQ(Lines(), c.lines) << c.page;
        EXPECT_EQ(FromQ(viewer->pnlExpressionsTop->text()), c.header);
        ASSERT_NE(viewer->ExpressionObject(0), nullptr);
        EXPECT_EQ(viewer->ExpressionObject(0)->ExpCode, sample::LivesInExp);
    }
    // Two population sentences of Country, numbered by their place in the list.
    Select("Country");
    // Page 2 is still chosen from the loop, so Country lists one line for each population
    // sentence. Object type expressions stand in single quotes without a full stop, fact type
    // expressions in double quotes with one.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"O2    'CountryNL'", "O2    'CountryBE'"}));
    // Nr counts from 0, so the second sentence has 1.
    EXPECT_EQ(viewer->ExpressionObject(1)->Nr, 1);
}

TEST_F(ViewerTest, ExpressionFiltersHideObjectOrFactTypeExpressions)
{
    Open();
    Select("Person has Name");
    EXPECT_EQ(viewer->ExpressionCount(), 1);
    viewer->miShowFactTypeExpsClick();
    EXPECT_EQ(viewer->miShowFactTypeExps->text(), "Show &Fact (Type) Expressions");
    EXPECT_EQ(viewer->ExpressionCount(), 0);
    Select("Person");
    // The fact type filter is still on here. The object type expression of Person stays visible,
    // which shows that the two filters work independently.
    EXPECT_EQ(viewer->ExpressionCount(), 1);
    viewer->miShowObjectTypeExpsClick();
    EXPECT_EQ(viewer->miShowObjectTypeExps->text(), "Show &Object (Type) Expressions");
    EXPECT_EQ(viewer->ExpressionCount(), 0);
}

// A sentence can be dragged when three things hold together: the source is the inner list box of
// the expression list, the label level page is shown, and the line is an object type expression.
// Each refusal below breaks one of them.
TEST_F(ViewerTest, OnlyResolvedObjectTypeSentencesOfTheLLPageCanBeDragged)
{
    Open();
    Select("Country");
    Page(2);
    SelectLine(1);
    QObject *source = viewer->lbExpressions->ListBox();
    EXPECT_TRUE(viewer->CanDragSentence(source));
    EXPECT_FALSE(viewer->CanDragSentence(viewer->lbOTFTs));
    int32_t tuple, code;
    std::string text;
    std::shared_ptr<const TExpCodeStack> stack;
    // The outputs are declared without values, so the test must stop here if the call fails. The
    // text comes back without the O2 prefix and the quotes shown in the list.
    ASSERT_TRUE(viewer->GetDraggedSentence(tuple, code, text, stack));
    EXPECT_EQ(code, sample::CountryExp);
    // The tuple number is not the place in the list: the second sentence has Nr 1 but tuple 2.
    EXPECT_EQ(tuple, 2);
    EXPECT_EQ(text, "CountryBE");
    Page(1);
    SelectLine(0);
    EXPECT_FALSE(viewer->CanDragSentence(source));
    Select("Person lives in Country");
    Page(2);
    SelectLine(0);
    EXPECT_FALSE(viewer->CanDragSentence(source)); // a fact type expression
}

// ComputeViewerCommands works on a plain input record, so the menu rules are checked here without
// a window, a grammar or the fixture. Visibility and enabling are separate answers.
TEST(ViewerCommands, EnabledAndVisibleItemsFollowKindPageAndReadOnlyState)
{
    TViewerCommandInput base;
    base.GrammarOpen = true;
    base.OTFTLineSelected = true;

    TViewerCommandInput label = base;
    label.Kind = 3;
    TViewerCommandState s = ComputeViewerCommands(label);
    EXPECT_TRUE(s.TransformVisible && s.TransFormLineVisible);
    EXPECT_FALSE(s.EditRolesVisible || s.NewSubtypeVisible || s.ReplaceVisible || s.ReduceVisible);

    TViewerCommandInput nominalized = base;
    nominalized.Kind = 2;
    s = ComputeViewerCommands(nominalized);
    EXPECT_TRUE(s.ReplaceVisible && s.ReduceVisible && s.EditRolesVisible && s.NewSubtypeVisible);
    EXPECT_FALSE(s.TransformVisible);

    TViewerCommandInput readOnly = nominalized;
    // Read-only disables the commands that would change the grammar, while Edit and Edit Roles
    // remain available.
    readOnly.Writable = false;
    s = ComputeViewerCommands(readOnly);
    EXPECT_TRUE(s.EditEnabled && s.EditRolesEnabled);
    EXPECT_FALSE(s.DeleteEnabled || s.RenameEnabled || s.ReplaceEnabled || s.NewSubtypeEnabled ||
                 s.NewExpressionEnabled || s.TransformEnabled || s.ReduceEnabled || s.DeleteExpressionEnabled);

    // A grammar is open but no line is selected: this is the state of an empty list, and the
    // commands that need a type must go.
    TViewerCommandInput none = base;
    none.OTFTLineSelected = false;
    s = ComputeViewerCommands(none);
    EXPECT_FALSE(s.EditEnabled || s.EditRolesVisible || s.TransformVisible || s.TransFormLineVisible);

    // The first two rows show that Replace needs an object type expression while Edit does not.
    // The third row has an object type expression as well, yet on the label level page neither is
    // offered; editing the population is offered on each of the three pages.
    struct Line {
        int page;
        bool objectType;
        bool edit, replace, population;
    } lines[] = {
        {0, true, true, true, true},
        {1, false, true, false, true},
        {2, true, false, false, true},
    };
    for (const Line &l : lines) {
        TViewerCommandInput in = base;
        in.Kind = 1;
        in.ExpressionSelected = true;
        in.Page = l.page;
        in.ObjectTypeExpression = l.objectType;
        s = ComputeViewerCommands(in);
        EXPECT_EQ(s.EditExpressionVisible, l.edit) << l.page;
        EXPECT_EQ(s.DeleteExpressionVisible, l.edit) << l.page;
        EXPECT_EQ(s.ReplaceExpVisible, l.replace) << l.page;
        EXPECT_EQ(s.EditPopulationVisible, l.population) << l.page;
        EXPECT_TRUE(s.EditSeparatorVisible);
    }
}

TEST_F(ViewerTest, MenusOfTheViewerFollowTheSelectedKind)
{
    Open();
    Select("Nr");
    viewer->UpdateCommands();
    // The qualified call reads the visible flag of QAction itself and not a member of the same
    // name in the item's own class.
    EXPECT_TRUE(viewer->miTransformLToN->QAction::isVisible());
    EXPECT_FALSE(viewer->miEditRoles->QAction::isVisible());
    Select("Person");
    viewer->UpdateCommands();
    // Visibility follows the kind and enabling follows what can be done now, so Reduce is shown
    // for Person although it is disabled further down.
    EXPECT_TRUE(viewer->miReduceOTFT->QAction::isVisible());
    EXPECT_TRUE(viewer->miEditRoles->isEnabled());
    EXPECT_TRUE(viewer->miNewSubtype->isEnabled());
    EXPECT_TRUE(viewer->miRename->isEnabled());
    EXPECT_TRUE(viewer->miNewExpression->isEnabled());
    // Entries whose window or operation is not there stay disabled.
    EXPECT_FALSE(viewer->miReduceOTFT->isEnabled()); // no reducer installed
    EXPECT_FALSE(viewer->miShowDocFT->isEnabled());
    // Read-only: New Subtype goes, Edit Roles stays.
    EditorLocker->SetReadOnly(true);
    viewer->UpdateCommands();
    EXPECT_FALSE(viewer->miNewSubtype->isEnabled());
    EXPECT_TRUE(viewer->miEditRoles->isEnabled());
}

namespace {
// The reducer is a plain function that cannot capture a test's locals, so its record lives at file
// level. The test using it has to clear it first.
std::vector<std::string> reducedUnder;
void RecordingReducer(TMG *, TExpCache *, TIntOFType &OFType)
{
    // The lock holder is read during the call, which is the one moment that shows the reduction
    // runs under the viewer's lock. Holder and type name are joined by a space.
    reducedUnder.push_back(EditorLocker->GetLockedBy() + " " + OFType.Name);
}
} // namespace

TEST_F(ViewerTest, RenameAsksForTheNameUnderItsLockAndTheListFollows)
{
    Open();
    Select("Person");
    // Constructing the spy replaces the fixture's dialogs, so the answer must be queued in the
    // spy's own Inputs. It notes the lock holder at the moment the question is asked and then
    // answers as the base class would.
    struct LockSpy : Dialogs {
        std::string holder;
        bool InputQuery(const std::string &C, const std::string &P, std::string &V) override
        {
            holder = EditorLocker->GetLockedBy();
            return Dialogs::InputQuery(C, P, V);
        }
    } spy;
    spy.Inputs = {std::string("Human")};
    viewer->miRenameClick();
    EXPECT_EQ(spy.holder, "IG Viewer: Rename OTFT");
    // The lock has to be free again once the new name is in place, or the next editor would be
    // refused.
    EXPECT_FALSE(EditorLocker->IsLocked());
    const std::vector<std::string> names = Names();
    EXPECT_NE(std::find(names.begin(), names.end(), "Human"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "Person"), names.end());
}

// The handlers reserve the lock themselves and do not rely on the menu being disabled: called
// directly while another editor holds the lock or the grammar is read-only, they throw before the
// reducer runs.
TEST_F(ViewerTest, ReduceRunsUnderItsLockAndIsRefusedWhileAnotherEditorHoldsItOrTheGrammarIsReadOnly)
{
    Open();
    Select("Country");
    reducedUnder.clear();
    SetReduceFactTypeHook(&RecordingReducer);
    viewer->UpdateCommands();
    EXPECT_TRUE(viewer->miReduceOTFT->isEnabled());
    viewer->miReduceOTFTClick();
    EXPECT_EQ(reducedUnder, (std::vector<std::string>{"IG Viewer: Reduce OTFT Country"}));
    EXPECT_FALSE(EditorLocker->IsLocked());

    EditorLocker->Lock("Classify/Qualify", false, true);
    EXPECT_THROW(viewer->miReduceOTFTClick(), EEdCouldNotReserveLock);
    EXPECT_THROW(viewer->miTransformLToNClick(), EEdCouldNotReserveLock);
    EXPECT_THROW(viewer->miDeleteExpressionClick(), EEdCouldNotReserveLock);
    // A refused command must leave the other editor's lock as it was. A handler that unlocked on
    // its way out without owning the lock would fail here.
    EXPECT_TRUE(EditorLocker->IsLocked());
    EXPECT_EQ(EditorLocker->GetLockedBy(), "Classify/Qualify");
    EditorLocker->Unlock();

    EditorLocker->SetReadOnly(true);
    EXPECT_THROW(viewer->miReduceOTFTClick(), EEdCouldNotReserveLock);
    viewer->UpdateCommands();
    EXPECT_FALSE(viewer->miReduceOTFT->isEnabled());
    // Still the one call from the permitted run: neither refusal reached the reducer.
    EXPECT_EQ(reducedUnder.size(), 1u);
    // The fixture does not reset this hook, and the menu test expects Reduce to be disabled
    // because no reducer is installed.
    SetReduceFactTypeHook(nullptr);
}

TEST_F(ViewerTest, EditRolesKeepsItsActionOnOKAndTakesItBackOtherwise)
{
    Open();
    Select("Person lives in Country");
    TMG *g = viewer->IG.get();
    // Rejected has to come first. The comment written in the accepted pass stays in the grammar,
    // so in the opposite order the rejected pass would find it already there.
    for (int result : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
        std::string lockedBy;
        // Stands in for running the dialog: it makes a change inside the viewer's open action, as
        // a user would, and returns the chosen result without waiting for input.
        TExpressionViewer::ExecDialog = [&](QDialog &) {
            lockedBy = EditorLocker->GetLockedBy();
            TIntRole *role = g->Roles->FindByNumber(sample::LivesInCountry);
            role->BeginEdit();
            role->Comment = "where";
            role->Post();
            return result;
        };
        viewer->miEditRolesClick();
        EXPECT_EQ(lockedBy, "IG Viewer: Edit OTFT");
        EXPECT_FALSE(EditorLocker->IsLocked());
        // Each way out must close the update it opened. A count left above zero would hold back
        // later refreshes of the lists.
        EXPECT_EQ(g->UpdateCount, 0);
        const std::string comment = g->Roles->FindByNumber(sample::LivesInCountry)->Comment;
        // Compares two truths: the comment is there exactly when the dialog was accepted.
        EXPECT_EQ(comment == "where", result == QDialog::Accepted) << comment;
    }
    // The accepted edit leaves an undo level named after the command and the type.
    EXPECT_EQ(g->LevelNames.Strings(g->LevelNames.Count() - 1), "IG Viewer: Edit Roles 'Person lives in Country'");
}

// The change is made on the grammar directly, without a viewer command, so the refresh must come
// from the grammar's own notification. The update bracket holds it back: seven names inside it,
// and the new one in front after EndUpdate, since Amount sorts before Code.
TEST_F(ViewerTest, ACompletedChangeRefreshesTheLists)
{
    Open();
    TMG *g = viewer->IG.get();
    g->BeginUpdate();
    g->BeginAtomicAction("Add");
    g->SuspendChecks();
    igfixture::AddOFType(*g, "Amount", 3);
    g->ResumeChecks(true);
    EXPECT_EQ(Names().size(), 7u); // nothing before the update ends
    g->EndUpdate();
    EXPECT_EQ(Names().front(), "Amount");
}

TEST_F(ViewerTest, PicturesChangeTheItemHeightOfBothListsAndTheirCaption)
{
    Open();
    auto *tiny = TFBasic::Create<TFTinyExpressionViewer>(nullptr);
    // The tiny viewer was created after the grammar was opened, so it has to be filled once by
    // hand before the two lists can be compared.
    viewer->RefreshTinyViewer();
    const int withPictures = viewer->OTFTItemHeight();
    // With pictures the text starts 8 pixels after the bitmap's width. Without them it starts at
    // 2, and a line is the font height plus 3 pixels high.
    EXPECT_EQ(viewer->TextOffset, viewer->BmpLabelType.width() + 8);
    // The click goes to the tiny viewer, yet the viewer, the stored option, both heights and both
    // menu texts have to follow.
    tiny->miShowIndicatorsClick();
    EXPECT_FALSE(viewer->ShowIndicators);
    EXPECT_FALSE(IGViewerOptions().ShowPictures);
    EXPECT_EQ(viewer->TextOffset, 2);
    EXPECT_EQ(viewer->OTFTItemHeight(), QFontMetrics(viewer->lbOTFTs->font()).height() + 3);
    // Not strictly smaller: with a large font the text may decide the height in both modes.
    EXPECT_LE(viewer->OTFTItemHeight(), withPictures);
    EXPECT_EQ(OTFTDrawingItemHeight(tiny->lbOTFTs), viewer->OTFTItemHeight());
    EXPECT_EQ(tiny->miShowIndicators->text(), "Show Pictures");
    EXPECT_EQ(viewer->miShowIndicators->text(), "Show Pictures");
}

TEST_F(ViewerTest, TinyViewerRepeatsTheListAndForwardsItsFilters)
{
    // The tiny viewer is first looked at without a main viewer. It then has nobody to forward its
    // filters to, so they are disabled, and its lines are drawn as ordinary text.
    delete viewer;
    viewer = nullptr;
    auto *tiny = TFBasic::Create<TFTinyExpressionViewer>(nullptr);
    tiny->SetItems({{"Loose", nullptr}});
    EXPECT_FALSE(OTFTDrawingOwnerDrawn(tiny->lbOTFTs));
    EXPECT_EQ(OTFTDrawingItemHeight(tiny->lbOTFTs), QFontMetrics(tiny->lbOTFTs->font()).height() + 3);
    for (QAction *a : {tiny->miShowAll, tiny->miShowLabelTypes, tiny->miShowFacttypes, tiny->miShowNomFacttypes,
                       tiny->miShowIndicators})
        EXPECT_FALSE(a->isEnabled());

    // A viewer created later finds the existing tiny viewer, and opening a grammar fills it
    // without a call to RefreshTinyViewer.
    viewer = TFBasic::Create<TExpressionViewer>(nullptr, cache.get());
    Open();
    EXPECT_TRUE(OTFTDrawingOwnerDrawn(tiny->lbOTFTs));
    ASSERT_EQ(tiny->lbOTFTs->count(), 7);
    EXPECT_EQ(tiny->lbOTFTs->item(1)->text(), "Country");
    EXPECT_TRUE(tiny->miShowLabelTypes->isEnabled());
    EXPECT_FALSE(tiny->miShowAll->isEnabled()); // no linked diagram
    tiny->miShowLabelTypesClick();
    // The click is forwarded: the main viewer changes its filter, and the tiny one takes over the
    // flag, the menu text and the shortened list. Seven lines less three label types leave four.
    EXPECT_FALSE(viewer->ShowLabelTypes);
    EXPECT_FALSE(tiny->ShowLabelTypes);
    EXPECT_EQ(tiny->miShowLabelTypes->text(), "Show Label Types");
    EXPECT_EQ(tiny->lbOTFTs->count(), 4);
    tiny->show();
    Screenshot(tiny, "hO_tinyviewer.png");
    // Closing the grammar hides the tiny viewer and empties it.
    viewer->NewDocument();
    EXPECT_EQ(tiny->lbOTFTs->count(), 0);
    EXPECT_FALSE(tiny->isVisible());
}

// ---- expression tree ---------------------------------------------------------------------------

TEST_F(ViewerTest, TreeOfAnOTLLineIsOneBoxListingEverySubstitution)
{
    Open();
    Select("Person lives in Country");
    viewer->miShowTreeClick();
    ASSERT_NE(FExpTree, nullptr);
    // On the object type level nothing below the expression is resolved, so the placeholders stay
    // in one box and there are no arrows. The quotes and the full stop of the list line are left
    // out.
    EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"<Person:O1>lives in<Country:O2>"}));
    EXPECT_TRUE(FExpTree->Arrows().empty());
    EXPECT_EQ(FExpTree->lblComm1->text(), "F2 (Person lives in Country)");
    EXPECT_EQ(FExpTree->lblComm2->text(), "OTL");
}

TEST_F(ViewerTest, TreeOfASentenceHangsEachObjectTypeExpressionBelowItsPlaceholder)
{
    Open();
    Select("Person lives in Country");
    Page(1);
    SelectLine(0);
    viewer->miShowTreeClick();
    EXPECT_EQ(FExpTree->lblComm2->text(), "LTL");
    EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"<Person:O1>lives in<Country:O2>", "Person<Nr>", "Country<Code>"}));
    TExpEditBox *root = FExpTree->Root;
    // The children are in the order of the placeholders, so the first belongs to Person and the
    // second to Country.
    std::vector<TExpEditBox *> children = FExpTree->ChildrenOf(root);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(FExpTree->Arrows().size(), 2u);
    for (TExpEditBox *c : children) {
        EXPECT_GT(c->y(), root->y() + root->height());
        // Qt reports a child as invisible while its window is hidden, so visibility is required
        // only when the tree itself is shown.
        EXPECT_TRUE(c->isVisible() || !FExpTree->isVisible());
    }
    EXPECT_LT(children[0]->x() + children[0]->width(), children[1]->x()); // siblings do not overlap
    // The label types of a sentence have no child.
    EXPECT_TRUE(FExpTree->ChildrenOf(children[0]).size() == 1 && FExpTree->ChildrenOf(children[0])[0] == nullptr);
}

TEST_F(ViewerTest, TreeOfAPopulationSentenceShowsLabelValuesInNavy)
{
    Open();
    Select("Person lives in Country");
    Page(2);
    SelectLine(0);
    viewer->miShowTreeClick();
    EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"<Person:O1>lives in<Country:O2>", "Person<Nr>", "7",
                                                     "Country<Code>", "NL"}));
    // With the parent-first order, index 2 is the box "7", the label value below Person<Nr>.
    TExpEditBox *label = FExpTree->Boxes()[2];
    EXPECT_EQ(label->palette().color(QPalette::Text), QColor(0, 0, 128));
    FExpTree->resize(700, 320);
    FExpTree->show();
    QApplication::processEvents();
    Screenshot(FExpTree, "hO_expressiontree.png");
}

TEST_F(ViewerTest, TreeShowsMissingPartsInsteadOfFailing)
{
    Open();
    auto *tree = TFBasic::Create<TFExpTree>(nullptr, viewer->IG.get(), cache.get());
    // A stack holding the unresolved code, then running out.
    auto stack = std::make_shared<TExpCodeStack>();
    // The two placeholders cover two cases: the first takes the unresolved code from the stack,
    // and the second finds the stack empty. Both end in a box reading UNKNOWN.
    stack->PushCode(NoExpCode);
    tree->ShowSentence(sample::LivesInExp, stack);
    EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"<Person:O1>lives in<Country:O2>", "UNKNOWN", "UNKNOWN"}));
    // No stack for a sentence, or an unknown code.
    tree->ShowSentence(sample::LivesInExp, nullptr);
    EXPECT_EQ(tree->lblComm1->text(), "Nothing to display");
    // Nothing of the previous sentence may remain, so the root is gone and not just the caption
    // changed.
    EXPECT_EQ(tree->Root, nullptr);
    tree->ShowExpression(999);
    EXPECT_EQ(tree->lblComm1->text(), "Nothing to display");
    // A population sentence of a tuple without cells.
    tree->ShowTupleSentence(sample::LivesInExp, 40, stack);
    EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"<Person:O1>lives in<Country:O2>", "UNKNOWN", "UNKNOWN"}));
    // The grammar goes: the tree lets go of it and of its stack.
    tree->SetIG(nullptr);
    EXPECT_EQ(tree->lblComm1->text(), "No IG active");
    EXPECT_EQ(tree->lblComm2->text(), "");
    // The stack is shared, and the tree has to give up its share together with the grammar.
    EXPECT_EQ(tree->Stack, nullptr);
    EXPECT_TRUE(tree->Boxes().empty());
}

// Expression 1 of Part contains a role played by Part, and the substitution rule fills that role
// with expression 1 again. Following the rule would never end, so the tree must stop at the first
// repetition.
TEST_F(ViewerTest, ARecursiveObjectTypeExpressionShowsRecursiveOneLevelDown)
{
    auto g = TMG::Create();
    g->BeginAtomicAction("Build");
    // The parts refer to each other and are incomplete until the last one is added, so the checks
    // wait until ResumeChecks.
    g->SuspendChecks();
    igfixture::AddOFType(*g, "Part", 2);
    igfixture::AddRole(*g, 1 << 16, "Part", "Part");
    igfixture::AddExpression(*g, 1, "Part");
    igfixture::AddExpPart(*g, 1, 1, NullRoleNumber, "part of ");
    igfixture::AddExpPart(*g, 1, 2, 1 << 16, "");
    igfixture::AddSubstRule(*g, 1, 1 << 16, 1);
    g->ResumeChecks(true);
    auto *tree = TFBasic::Create<TFExpTree>(nullptr, g.get(), cache.get());
    auto stack = std::make_shared<TExpCodeStack>();
    stack->PushCode(1);
    tree->ShowSentence(1, stack);
    EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"part of <Part:O1>", "(Recursive)"}));
    // The grammar here is local to the test and the tree holds a plain pointer to it, so the tree
    // must go before the grammar does and cannot be left to TearDown.
    delete tree;
}

TEST_F(ViewerTest, TheTreeStaysCentredWhenResizedAndFollowsTheSelection)
{
    Open();
    Select("Person lives in Country");
    Page(1);
    SelectLine(0);
    viewer->miShowTreeClick();
    FExpTree->show();
    for (QSize size : {QSize(520, 260), QSize(900, 400)}) {
        FExpTree->resize(size);
        QApplication::processEvents();
        // A default rectangle is null, and uniting it with the first box gives that box, so it
        // does not pull the corner to the origin.
        QRect u;
        for (TExpEditBox *b : FExpTree->Boxes())
            u = u.united(b->geometry());
        const int cw = FExpTree->sbExpEditBoxes->viewport()->width();
        // The whole group of boxes is centred. With a group starting at 500 and 300 wide in a
        // viewport of 500, the scroll value is 500 - (500 - 300) / 2 = 400, leaving 100 pixels on
        // either side.
        EXPECT_EQ(FExpTree->sbExpEditBoxes->horizontalScrollBar()->value(), u.left() - (cw - u.width()) / 2);
    }
    // This command centres the root box alone, so the formula uses its position and width in place
    // of the group's.
    FExpTree->miCenterExpressionClick();
    const int cw = FExpTree->sbExpEditBoxes->viewport()->width();
    EXPECT_EQ(FExpTree->sbExpEditBoxes->horizontalScrollBar()->value(),
              FExpTree->Root->x() - (cw - FExpTree->Root->width()) / 2);
    // Another selection is followed at once.
    Select("Country");
    EXPECT_EQ(FExpTree->lblComm1->text(), "O2 (Country)");
    EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"Country<Code>"}));
}

// ---- save and close ----------------------------------------------------------------------------

TEST_F(ViewerTest, SavingANewGrammarTitlesItAfterTheFileAndWritesALoadableFile)
{
    TProjectIGNode fresh;
    fresh.FileName = "<New IG>";
    viewer->NewIG(&fresh);
    viewer->SetModified(true);
    const fs::path target = dir / "SHOP.IG";
    // Saving derives the grammar's name from the file name without its extension, here SHOP, and
    // writes the new path back into the node. The title follows from there.
    viewer->SaveToFile(target.string());
    EXPECT_EQ(viewer->IG->Header->Name, "SHOP");
    EXPECT_EQ(fresh.FileName, target.string());
    EXPECT_FALSE(viewer->GetModified());
    EXPECT_EQ(TMG::LoadFromFile(target.string())->Header->Name, "SHOP");
    viewer->UpdateCommands();
    EXPECT_EQ(FromQ(viewer->windowTitle()), target.string());
    // Without an entry or a name nothing is written.
    viewer->SaveToFile("");
    EXPECT_FALSE(fs::exists(dir / ".ig"));
}

TEST_F(ViewerTest, SavingIsRefusedWhileAnEditorHoldsTheLock)
{
    Open();
    EditorLocker->Lock("Classify/Qualify", false, true);
    // The exception is caught by hand because the message is checked too. It has to name the
    // editor that holds the lock.
    try {
        viewer->SaveToFile((dir / "other.ig").string());
        FAIL();
    } catch (const EEdLocked &e) {
        EXPECT_STREQ(e.what(), "Operation could not be completed!\rEditor is locked by: Classify/Qualify");
    }
    EXPECT_FALSE(fs::exists(dir / "other.ig"));
}

// Both settings run the same steps: a save that fails and then one that succeeds. The failed one
// must leave the modified flag, the undo level and the node's file name as they were.
TEST_F(ViewerTest, UndoHistoryIsDroppedAfterASaveOnlyWhenAskedAndOnlyAfterItSucceeded)
{
    for (bool keep : {true, false}) {
        IGViewerOptions().UndoAfterSave = keep;
        Open();
        TMG *g = viewer->IG.get();
        g->BeginAtomicAction("Change");
        g->SetModified(true);
        // A save that fails: a folder stands where the file should go.
        const fs::path blocked = dir / "blocked.ig";
        // A folder that is not empty cannot be replaced by a file, so the save fails. The inner
        // folder also shows afterwards that nothing was removed to make room.
        fs::create_directories(blocked / "inside");
        EXPECT_ANY_THROW(viewer->SaveToFile(blocked.string()));
        EXPECT_TRUE(fs::exists(blocked / "inside"));
        EXPECT_TRUE(viewer->GetModified());
        EXPECT_EQ(g->LevelNames.Count(), 1);
        EXPECT_EQ(node.FileName, sample.string());
        viewer->SaveToFile(sample.string());
        EXPECT_FALSE(viewer->GetModified());
        // One undo level was opened above, so 1 means the history was kept and 0 that it was
        // dropped.
        EXPECT_EQ(g->LevelNames.Count(), keep ? 1 : 0) << keep;
        viewer->NewDocument();
    }
}

TEST_F(ViewerTest, ClosingAModifiedGrammarAsksAndEachAnswerDoesWhatItSays)
{
    // The bytes from before the loop can serve the three cases because the order is cancel, no,
    // yes: the file is not written until the last one.
    const std::string original = Slurp(sample);
    struct Case {
        int answer;
        bool closed, saved;
    } cases[] = {{mrCancel, false, false}, {mrNo, true, false}, {mrYes, true, true}};
    for (const Case &c : cases) {
        Open();
        TMG *g = viewer->IG.get();
        g->BeginAtomicAction("Change");
        g->SuspendChecks();
        // A real change to the content is needed, since setting the modified flag alone would not
        // make the saved bytes differ.
        igfixture::AddOFType(*g, "Amount", 3);
        g->ResumeChecks(true);
        g->SetModified(true);
        dialogs.Shown.clear();
        dialogs.Answers = {c.answer};
        EXPECT_EQ(viewer->CloseDocumentAsking(), c.closed) << c.answer;
        ASSERT_EQ(dialogs.Shown.size(), 1u);
        EXPECT_EQ(dialogs.Shown[0].Text, "Save changes to IG: " + sample.string() + "?");
        EXPECT_EQ(viewer->IG == nullptr, c.closed);
        EXPECT_EQ(Slurp(sample) != original, c.saved) << c.answer;
        // Cancel leaves the changed grammar open. It is dropped here so that the next case starts
        // from the file again.
        if (!c.closed)
            viewer->NewDocument();
    }
    EXPECT_NE(TMG::LoadFromFile(sample.string())->OFTypes->FindByName("Amount"), nullptr);
}

// The running editor is asked about before anything else. No leaves both the lock and the grammar
// alone; yes releases the lock and closes. The two questions counted below are the same warning
// asked twice.
TEST_F(ViewerTest, ClosingWhileTheGrammarIsEditedAsksFirst)
{
    Open();
    EditorLocker->Lock("Classify/Qualify", false, true);
    dialogs.Answers = {mrNo};
    EXPECT_FALSE(viewer->CloseDocumentAsking());
    EXPECT_TRUE(EditorLocker->IsLocked());
    EXPECT_NE(viewer->IG, nullptr);
    dialogs.Answers = {mrYes};
    EXPECT_TRUE(viewer->CloseDocumentAsking()); // unmodified: no save question
    EXPECT_EQ(dialogs.Shown.size(), 2u);
    EXPECT_EQ(dialogs.Shown[0].Type, mtWarning);
    EXPECT_FALSE(EditorLocker->IsLocked());
    EXPECT_EQ(viewer->IG, nullptr);
}

TEST_F(ViewerTest, ClosingHandsNilOutFirstAndClearsTheReadOnlyState)
{
    Open();
    viewer->miShowTreeClick();
    EditorLocker->SetReadOnly(true);
    // The entry from opening is removed, so the list compared below holds just what closing
    // reports: a single null.
    shell.Repositories.clear();
    viewer->NewDocument();
    EXPECT_EQ(shell.Repositories, (std::vector<TMDataBase *>{nullptr}));
    // The tree window stays open but has let go of the grammar before it is destroyed.
    EXPECT_EQ(FExpTree->lblComm1->text(), "No IG active");
    EXPECT_FALSE(EditorLocker->IsReadOnly());
    EXPECT_FALSE(viewer->GetModified());
    EXPECT_EQ(viewer->lbOTFTs->count(), 0);
    viewer->UpdateCommands();
    EXPECT_FALSE(viewer->miEditRoles->isEnabled());
}

TEST_F(ViewerTest, AFailedSaveOnCloseSaysSoAndKeepsTheGrammarOpen)
{
    Open();
    viewer->SetModified(true);
    const fs::path blocked = dir / "blocked.ig";
    fs::create_directories(blocked / "inside");
    node.FileName = blocked.string();
    dialogs.Answers = {mrYes};
    // Unlike a direct SaveToFile, closing turns the failure into an error message and returns
    // false. The first dialog shown is the save question, the second the error.
    EXPECT_FALSE(viewer->CloseDocumentAsking());
    ASSERT_EQ(dialogs.Shown.size(), 2u);
    EXPECT_EQ(dialogs.Shown[1].Type, mtError);
    EXPECT_NE(dialogs.Shown[1].Text.find("Cannot write file"), std::string::npos) << dialogs.Shown[1].Text;
    EXPECT_NE(viewer->IG, nullptr);
    EXPECT_TRUE(viewer->GetModified());
    EXPECT_TRUE(fs::exists(blocked / "inside"));
    // Saving names the header after the file, so a failed save has to put the old name back.
    // Otherwise the open grammar would now be called blocked.
    EXPECT_EQ(viewer->IG->Header->Name, BuildSampleGrammar()->Header->Name);
}

TEST_F(ViewerTest, NewExpressionStartsClassifyQualifyForTheSelectedTypeOnce)
{
    Open();
    Select("Person");
    viewer->miNewExpressionClick();
    ASSERT_NE(FExpIf, nullptr);
    TFExpIf *first = FExpIf;
    ASSERT_NE(viewer->NewExpSection, nullptr);
    // The viewer owns the section and the entry handed to the window. The entry points back to its
    // section, so the section must live as long as the entry is used.
    EXPECT_EQ(viewer->NewExpSection->SectionName, "Person");
    EXPECT_EQ(viewer->NewExpEntry->Section, viewer->NewExpSection.get());
    EXPECT_TRUE(viewer->NewExpEntry->IsExpression);
    // A second New Expression brings the same window forward.
    viewer->miNewExpressionClick();
    EXPECT_EQ(FExpIf, first);
    first->Close();
    // Close does not remove the window at once. The events have to run before FExpIf is null and
    // the lock is free.
    ProcessEvents();
    EXPECT_EQ(FExpIf, nullptr);
    EXPECT_FALSE(EditorLocker->IsLocked());
    // On a label type no type is preselected.
    Select("Nr");
    viewer->miNewExpressionClick();
    ASSERT_NE(FExpIf, nullptr);
    EXPECT_EQ(viewer->NewExpEntry, nullptr);
    FExpIf->Close();
    ProcessEvents();
}

TEST_F(ViewerTest, EditPopulationHandsTheChosenSentenceToThePopulationEditor)
{
    Open();
    std::vector<std::pair<std::string, int>> calls;
    // The hook takes the place of the population editor, so no window opens and the arguments can
    // be checked.
    IGViewerHooks().EditPopulation = [&](TMG &, TExpCache *, const std::string &Name, const TExpCodeResultObj &Obj) {
        calls.emplace_back(Name, Obj.ExpCode);
        EXPECT_EQ(Obj.Nr, 0);
    };
    Select("Person lives in Country");
    viewer->UpdateCommands();
    EXPECT_TRUE(viewer->miEditPopulation->isEnabled());
    for (int page : {0, 1, 2}) {
        Page(page);
        SelectLine(0);
        viewer->miEditPopulationClick();
    }
    // The three pages lead to the same sentence. On pages 0 and 1 the line stands for the
    // expression as a whole, but it has just one population sentence, so the viewer can pick it
    // without asking.
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], (std::pair<std::string, int>{"Person lives in Country", sample::LivesInExp}));
    EXPECT_TRUE(dialogs.ShownChoices.empty()); // a single sentence needs no choice
}

TEST_F(ViewerTest, RightClickSelectsTheLineUnderThePointerOrTheLastOne)
{
    Open();
    viewer->resize(600, 360);
    viewer->show();
    QApplication::processEvents();
    // Item rectangles are valid once the list has been laid out, which is why the window is shown
    // and the events are processed first.
    const QRect third = viewer->lbOTFTs->visualItemRect(viewer->lbOTFTs->item(2));
    viewer->lbOTFTsRightClick(third.center(), false);
    EXPECT_EQ(viewer->lbOTFTs->currentRow(), 2);
    EXPECT_EQ(viewer->LastOTFTIndex, 2);
    // A point near the bottom of the viewport lies below the last of the seven lines, and the
    // handler then takes row 6.
    viewer->lbOTFTsRightClick(QPoint(5, viewer->lbOTFTs->viewport()->height() - 2), false);
    EXPECT_EQ(viewer->lbOTFTs->currentRow(), 6);
    EXPECT_EQ(viewer->SelectedOFTypeName(), "Person lives in Country");
    EXPECT_EQ(viewer->ExpressionCount(), 1);
}

// Hiding the panel also lowers the minimum width from 400 to 140 and shortens the title from the
// full path to the file name. A second click must restore all of it.
TEST_F(ViewerTest, HidingTheExpressionPanelCutsTheCaptionToTheFileName)
{
    Open();
    viewer->btnShowHideExpClick();
    EXPECT_TRUE(viewer->pnlExpressions->isHidden());
    EXPECT_TRUE(viewer->pnlResizer->isHidden());
    EXPECT_FALSE(IGViewerOptions().ExpressionsVisible);
    EXPECT_EQ(viewer->MinWidth, 140);
    EXPECT_EQ(viewer->windowTitle(), "sample.ig");
    viewer->btnShowHideExpClick();
    EXPECT_FALSE(viewer->pnlExpressions->isHidden());
    EXPECT_TRUE(IGViewerOptions().ExpressionsVisible);
    EXPECT_EQ(viewer->MinWidth, 400);
    EXPECT_EQ(FromQ(viewer->windowTitle()), sample.string());
}

TEST_F(ViewerTest, DraggingALLSentenceOffersItWithTheExpressionCursor)
{
    Open();
    Select("Country");
    Page(2);
    viewer->resize(600, 360);
    viewer->show();
    QApplication::processEvents();
    int drags = 0;
    // Replaces the real drag, which would run its own event loop and wait for a drop.
    TExpressionViewer::ExecDrag = [&](QDrag &D) {
        ++drags;
        EXPECT_TRUE(D.mimeData()->hasFormat(TExpressionViewer::SentenceMimeType));
        EXPECT_EQ(D.source(), viewer->lbExpressions->ListBox());
    };
    QWidget *vp = viewer->lbExpressions->ListBox()->viewport();
    const QRect first = viewer->lbExpressions->ListBox()->visualItemRect(viewer->lbExpressions->ListBox()->item(0));
    SelectLine(0);
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, first.center());
    // The move is built by hand with the left button in the set of held buttons, while the button
    // that caused it is none, as Qt expects for moves. 30 pixels lie well beyond the usual
    // distance at which a drag starts.
    QMouseEvent move(QEvent::MouseMove, QPointF(first.center() + QPoint(30, 0)), vp->mapToGlobal(QPointF(first.center() + QPoint(30, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, first.center());
    EXPECT_EQ(drags, 1);
    // A fact type expression's sentence is not offered.
    Select("Person lives in Country");
    SelectLine(0);
    EXPECT_FALSE(viewer->StartSentenceDrag());
    EXPECT_EQ(drags, 1);
    TExpressionViewer::ExecDrag = nullptr;
}

// The Classify/Qualify window works on the viewer's grammar, so it must end and release the lock
// before that grammar goes, whether the grammar is closed or the viewer is deleted.
TEST_F(ViewerTest, ClosingTheGrammarEndsAClassifyQualifyWindowStillRunningOnIt)
{
    Open();
    Select("Person");
    viewer->miNewExpressionClick();
    ASSERT_NE(FExpIf, nullptr);
    viewer->NewDocument();
    ProcessEvents();
    EXPECT_EQ(FExpIf, nullptr);
    EXPECT_FALSE(EditorLocker->IsLocked());
    // The same when the viewer goes with its grammar.
    Open();
    viewer->miNewExpressionClick();
    ASSERT_NE(FExpIf, nullptr);
    delete viewer;
    viewer = nullptr;
    ProcessEvents();
    EXPECT_EQ(FExpIf, nullptr);
    EXPECT_FALSE(EditorLocker->IsLocked());
}

namespace {
// A diagram whose answers are plain fields, so that a test can switch direct update off in the
// middle. The viewer keeps a pointer to it, so it has to be removed from the viewer before it goes
// out of scope.
struct FakeDiagram : TLinkedDiagram {
    bool direct = true, detached = false;
    std::string name = "/work/models/shop.igd";
    // Each object is allocated separately, so the pointers in list stay valid when this vector
    // grows.
    std::vector<std::unique_ptr<TOTFTypeStatusObj>> objects;
    std::vector<std::pair<std::string, TOTFTypeStatusObj *>> list;
    void Add(const std::string &Name, uint8_t Kind, int16_t Status)
    {
        objects.push_back(std::make_unique<TOTFTypeStatusObj>(Kind, Status));
        list.emplace_back(Name, objects.back().get());
    }
    bool GetDirectUpdate() const override { return direct; }
    bool Detached() const override { return detached; }
    std::string GetIGDName() const override { return name; }
    std::vector<std::pair<std::string, TOTFTypeStatusObj *>> OTFTypes() const override { return list; }
};
} // namespace

TEST_F(ViewerTest, ALinkedDiagramsListReplacesTheGrammarsUntilActiveIGIsChosenAgain)
{
    Open();
    FakeDiagram d;
    d.Add("Person", 2, 0);   // placed
    d.Add("Country", 2, 1);  // not placed
    d.Add("Nr", 3, 1);
    viewer->AddLinkedDiagram(&d);
    EXPECT_EQ(viewer->cbLinkedTo->count(), 2);
    // Entry 0 stands for the active grammar. The diagram's entry shows the file name without its
    // folder.
    EXPECT_EQ(viewer->cbLinkedTo->itemText(1), "Diagram: shop.igd");
    EXPECT_TRUE(viewer->cbLinkedTo->isEnabled());
    // The test does not choose an entry first: adding the diagram has already moved the box to it,
    // and the handler acts on the current entry.
    viewer->cbLinkedToChange();
    EXPECT_EQ(viewer->LinkedDiagram, &d);
    EXPECT_TRUE(viewer->OTFTsFromDiagram);
    // The diagram's own order is kept, whereas the grammar's list is sorted by name.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Person", "Country", "Nr"}));
    EXPECT_EQ(viewer->OTFTLines()[0].second, d.objects[0].get()); // the diagram's own objects
    EXPECT_EQ(viewer->lbOTFTs->selectionMode(), QAbstractItemView::ExtendedSelection);
    // Hiding the OTFTs on the diagram and the label types.
    viewer->miShowAllClick();
    EXPECT_EQ(viewer->miShowAll->text(), "Show OTFTs on IGD");
    viewer->miShowLabelTypesClick();
    // Person goes because it is already placed (status 0) and Nr because it is a label type, which
    // leaves Country.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Country"}));
    viewer->miShowAllClick();
    viewer->miShowLabelTypesClick();
    // Smart Select adds the fact types' partners that the list holds.
    viewer->UpdateCommands();
    EXPECT_TRUE(viewer->miSmartSelect->isEnabled());
    // Direct update off: one red line without object.
    d.direct = false;
    viewer->RefreshOTFTList();
    ASSERT_EQ(viewer->OTFTLines().size(), 1u);
    EXPECT_EQ(viewer->OTFTLines()[0].first, "(Synchronize Off)");
    // The line is a notice and no type, so code that walks the lines must expect a null object.
    EXPECT_EQ(viewer->OTFTLines()[0].second, nullptr);
    viewer->UpdateCommands();
    EXPECT_FALSE(viewer->miEdit->isEnabled());
    Screenshot(viewer, "hO_igviewer_syncoff.png");
    // Back to the grammar.
    viewer->cbLinkedTo->setCurrentIndex(0);
    viewer->cbLinkedToChange();
    EXPECT_EQ(Names().size(), 7u);
    EXPECT_FALSE(viewer->OTFTsFromDiagram);
    // The designer goes.
    viewer->SelectLinkedDiagram(&d);
    EXPECT_EQ(viewer->LinkedDiagram, &d);
    // Removing the diagram in use must switch the list back to the grammar and not merely drop the
    // entry from the box.
    viewer->RemoveLinkedDiagram(&d);
    EXPECT_EQ(viewer->LinkedDiagram, nullptr);
    EXPECT_EQ(viewer->cbLinkedTo->count(), 1);
    EXPECT_FALSE(viewer->cbLinkedTo->isEnabled());
    EXPECT_EQ(Names().size(), 7u);
}

TEST_F(ViewerTest, SmartSelectSelectsThePartnersOfTheSelectedType)
{
    Open();
    FakeDiagram d;
    // The diagram lists the grammar's seven types, so each partner of the fact type is there to be
    // selected.
    for (const char *n : {"Code", "Country", "Name", "Nr", "Person", "Person has Name", "Person lives in Country"})
        d.Add(n, viewer->IG->OFTypes->FindByName(n)->Kind, 1);
    viewer->AddLinkedDiagram(&d);
    viewer->cbLinkedToChange();
    Select("Person lives in Country");
    viewer->miSmartSelectClick();
    std::vector<std::string> selected;
    for (QListWidgetItem *i : viewer->lbOTFTs->selectedItems())
        selected.push_back(FromQ(i->text()));
    // Sorted before comparing, because the order of selectedItems is not fixed.
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<std::string>{"Country", "Person", "Person lives in Country"}));
    // The partners join the selection, but the type that was current stays the one the commands
    // act on.
    EXPECT_EQ(viewer->SelectedOFTypeName(), "Person lives in Country");
    // The tiny viewer may drag onto this diagram.
    auto *tiny = TFBasic::Create<TFTinyExpressionViewer>(nullptr);
    viewer->RefreshTinyViewer();
    EXPECT_TRUE(tiny->lbOTFTs->dragEnabled());
    EXPECT_EQ(tiny->lbOTFTs->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(tiny->miShowAll->isEnabled());
    // The diagram is a local of this test, so the viewer must forget it before TearDown destroys
    // the viewer.
    viewer->RemoveLinkedDiagram(&d);
}

TEST_F(ViewerTest, TheGrammarIsHandedOutInItsFixedOrder)
{
    std::vector<std::string> order;
    struct OrderShell : TShellServices {
        // A local struct cannot use the enclosing function's variables, so it reaches the list
        // through a pointer.
        std::vector<std::string> *order;
        void SetActiveRepository(TMDataBase *DB) override { order->push_back(DB ? "main" : "main nil"); }
    } orderShell;
    orderShell.order = &order;
    SetShellServices(&orderShell);
    TIGViewerHooks &h = IGViewerHooks();
    h.SetRollupDatabase = [&](TMG *G) { order.push_back(G ? "rollup" : "rollup nil"); };
    h.SetExpressionFileIG = [&](TMG *G) { order.push_back(G ? "expfile" : "expfile nil"); };
    h.SetFactTypeDocGrammar = [&](TMG *G) { order.push_back(G ? "factdoc" : "factdoc nil"); };
    h.SetTableDocGrammar = [&](TMG *G) { order.push_back(G ? "tabledoc" : "tabledoc nil"); };
    h.CloseDependentWindows = [&] { order.push_back("close dependents"); };
    Open();
    EXPECT_EQ(order, (std::vector<std::string>{"rollup", "expfile", "main", "factdoc", "tabledoc"}));
    order.clear();
    viewer->NewDocument();
    // Windows that depend on the grammar are closed before the first null is handed out. The
    // receivers then follow in the same order as when opening.
    EXPECT_EQ(order, (std::vector<std::string>{"close dependents", "rollup nil", "expfile nil", "main nil", "factdoc nil",
                                               "tabledoc nil"}));
    // The fixture's shell and empty hooks go back in before the locals die, since TearDown still
    // deletes the viewer.
    SetShellServices(&shell);
    IGViewerHooks() = TIGViewerHooks();
}

TEST_F(ViewerTest, InsertInTheOTFTListStartsANewExpression)
{
    Open();
    Select("Person");
    viewer->UpdateCommands();
    // The window is shown and activated and the list gets the focus, so that the key arrives as it
    // would from a user at the list.
    viewer->show();
    viewer->activateWindow();
    viewer->lbOTFTs->setFocus();
    QApplication::processEvents();
    QTest::keyClick(viewer->lbOTFTs, Qt::Key_Insert);
    ASSERT_NE(FExpIf, nullptr);
    EXPECT_EQ(viewer->NewExpSection->SectionName, "Person");
    FExpIf->Close();
    ProcessEvents();
}

TEST_F(ViewerTest, EditPopulationOpensThePopulationEditorOnTheSentence)
{
    Open();
    Select("Person has Name");
    Page(1);
    SelectLine(0);
    std::string title, lockedBy;
    // The click below blocks in the editor's own event loop, so the check is queued first and runs
    // inside that loop. It reads the lock while the editor is open and then cancels it. Without a
    // modal window the title stays empty and the test fails.
    QTimer::singleShot(0, [&] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            title = FromQ(w->objectName());
            lockedBy = EditorLocker->GetLockedBy();
            static_cast<QDialog *>(w)->reject();
        }
    });
    viewer->miEditPopulationClick();
    EXPECT_FALSE(title.empty());
    // No hook is installed here, so the real editor opens, and it holds the lock under its own
    // name.
    EXPECT_EQ(lockedBy, "Edit population");
    EXPECT_FALSE(EditorLocker->IsLocked());
}
