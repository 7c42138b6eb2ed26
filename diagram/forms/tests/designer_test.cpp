// The diagram designer window on a real grammar held by the IG viewer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "diagram/canvas/drawing.h"
#include "diagram/elements/otft.h"
#include "diagram/forms/diagramdesigner.h"
#include "engine/radio.h"
#include "engine/services.h"
#include "expressions/expcache.h"
#include "expressions/forms/fexprvw.h"
#include "expressions/forms/ftexpvw.h"
#include "grammar/editlock.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"
#include "shell/settings/projectmodel.h"
#include "ui/listboxes.h"
#include "ui/uiservices.h"
#include "ui/uitext.h"

namespace fs = std::filesystem;

namespace {

// Runs the designer window with no user present: progress calls are counted and dialogs are
// answered from a script. The fixture writes a sample grammar to a temporary directory, loads it
// into an expression viewer, and opens a designer on the viewer's own grammar and cache, so both
// windows work on one TMG. Tests drop names from the viewer's list, broadcast change notices or
// call the designer directly, then compare the drawing with the designer's list of types. That
// list and the drawing must agree after each action. The designer borrows the grammar, so it has
// to go before the viewer that holds it.
struct QtEnv : ::testing::Environment {
    int argc = 1;
    // QApplication refers to argc and argv for as long as it exists, so they are members rather
    // than locals, and the name is a writable array because argv takes char pointers.
    char name[24] = "designer_test";
    char *argv[2] = {name, nullptr};
    QApplication *app = nullptr;
    void SetUp() override { app = new QApplication(argc, argv); }
    void TearDown() override
    {
        // Events still queued are delivered while the application object exists to dispatch them.
        QApplication::processEvents();
        delete app;
    }
};
// The variable is there to run the registration during static initialisation, before the tests
// start. GoogleTest takes ownership of the environment, so nothing here deletes it.
const auto *env = ::testing::AddGlobalTestEnvironment(new QtEnv);

// Records the progress the main window is shown; OnPaint runs at every paint pass.
struct RecordingShell : TShellServices {
    // Installs itself as the global shell, so the progress of the walks made while the fixture is
    // set up is counted too. Tests that check exact counts set the counters to zero first.
    RecordingShell() { SetShellServices(this); }
    ~RecordingShell() override { SetShellServices(nullptr); }
    int Starts = 0, Ends = 0, Commands = 0;
    // Values are kept in the order of arrival, which lets the restart test see the walk jump back
    // to 1.
    std::vector<int> Progress;
    std::function<void()> OnPaint;
    void StartProgress(int32_t, int32_t, int32_t, const std::string &) override { ++Starts; }
    void SetProgress(int32_t P) override { Progress.push_back(P); }
    void EndProgress() override { ++Ends; }
    void UpdateCommands() override { ++Commands; }
    void ProcessPaintMessages() override
    {
        // Calling an empty std::function throws, and only the restart test sets this one.
        if (OnPaint)
            OnPaint();
    }
};

// Registers itself like the shell. A test puts replies into Answers before the call that asks, and
// reads the messages from Shown afterwards.
struct Dialogs : THeadlessDialogs {
    Dialogs() { SetUserDialogs(this); }
    ~Dialogs() override { SetUserDialogs(nullptr); }
};

// The shell and dialogs members are built before SetUp and destroyed after TearDown, so both
// services are in place whenever a window is created, used or deleted.
class DesignerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        TDrawing::RegisterDiagramClasses();
        cache = std::make_unique<TExpCache>();
        // The process id keeps test programs running at the same time apart. Ids are reused, so a
        // directory left by an earlier run is removed before a new one is made.
        dir = fs::temp_directory_path() / ("designer-test-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path sample = dir / "shop.ig";
        // The grammar takes the way through a file because the viewer loads from a project node,
        // which names a file.
        BuildSampleGrammar()->SaveToFile(sample.string());
        igNode.FileName = sample.string();
        igNode.Reference = "shop.ig";
        viewer = TFBasic::Create<TExpressionViewer>(nullptr, cache.get());
        viewer->LoadFromNode(&igNode);
        // This number shows up in the title "<New IGD2>" and becomes -1 once the diagram has been
        // saved to a file.
        entry.NewNumber = 2;
        entry.Reference = "shop.ig";
        // The designer gets plain pointers to the viewer's grammar and the fixture's cache;
        // neither may be freed while it is still using them.
        designer = TFBasic::Create<TFormDiagramDesigner>(nullptr, int16_t(3), viewer->IG.get(), cache.get());
        designer->NewDiagram(&entry);
    }
    // The order matters: first the designer, then the viewer whose grammar it draws, and last the
    // cache that was handed to both.
    void TearDown() override
    {
        delete designer;
        delete FTinyExpressionViewer;
        delete viewer;
        // The lock is global, so one left behind by a failed test would carry over into the next.
        if (EditorLocker->IsLocked())
            EditorLocker->Unlock();
        QApplication::processEvents();
        cache.reset();
        fs::remove_all(dir);
    }
    TMG *IG() { return viewer->IG.get(); }
    // Replaces the viewer's selection with the given names. A name that is not in the list is
    // skipped without a failure, so a misspelt one shows only as a missing element later. Extended
    // selection is needed for several items to stay selected together.
    void SelectInViewer(const std::vector<std::string> &names)
    {
        viewer->lbOTFTs->setSelectionMode(QAbstractItemView::ExtendedSelection);
        viewer->lbOTFTs->clearSelection();
        for (int i = 0; i < viewer->lbOTFTs->count(); ++i)
            for (const std::string &n : names)
                if (FromQ(viewer->lbOTFTs->item(i)->text()) == n)
                    viewer->lbOTFTs->item(i)->setSelected(true);
    }
    // Gives 1 for a type that is listed but not on the drawing, 0 for one that has been placed,
    // and -1 when the list does not know the name, so a failed lookup cannot pass for either
    // state.
    int Status(const std::string &name)
    {
        TOTFTypeStatusObj *o = designer->OTFTList().SearchOTFT(name);
        return o ? o->Status : -1;
    }
    // The pointer sent along tells receivers which grammar changed; a notice carrying another
    // grammar is ignored by the designer.
    void DataChange() { DataChangeStation->Broadcast(rmDataChanged, static_cast<TMDataBase *>(IG())); }

    RecordingShell shell;
    Dialogs dialogs;
    std::unique_ptr<TExpCache> cache;
    fs::path dir;
    TProjectIGNode igNode;
    TProjectIGDNode entry;
    TExpressionViewer *viewer = nullptr;
    TFormDiagramDesigner *designer = nullptr;
};

// Follows one diagram through its whole life: new and unnamed, filled by a drop, saved, and read
// back by a second designer on the same grammar.
TEST_F(DesignerTest, NewDiagramDropSaveAndReload)
{
    EXPECT_EQ(designer->Drawing->GetTitle(), "<New IGD2>");
    EXPECT_EQ(designer->windowTitle(), QStringLiteral("<New IGD2>"));
    EXPECT_EQ(designer->GetIGDName(), "<New IGD2>");
    // The new designer has linked itself to the viewer. The cast gives the address of the base
    // part, which is the type the viewer stores.
    EXPECT_EQ(viewer->LinkedDiagram, static_cast<TLinkedDiagram *>(designer));
    EXPECT_EQ(designer->Drawing->Header->IGFileName, "shop.ig");
    // Every object and fact type of the grammar is listed, none placed.
    ASSERT_EQ(designer->OTFTList().Count(), IG()->OFTypes->RecordCount());
    EXPECT_EQ(Status("Person"), 1);
    EXPECT_EQ(Status("Nr"), 1);

    // Dropping names from the viewer's list places elements of their kinds.
    SelectInViewer({"Person"});
    // DrawingDragOver only answers whether a drop would be taken. It places nothing, which is why
    // the drop below ends with three elements and not four.
    EXPECT_TRUE(designer->DrawingDragOver(viewer->lbOTFTs));
    SelectInViewer({"Person", "Person has Name", "Nr"});
    designer->DrawingDragDrop(viewer->lbOTFTs, 15100, 15100);
    EXPECT_EQ(designer->Drawing->CountOTFTs(), 3);
    EXPECT_EQ(designer->Drawing->FindOTFTByName("Person")->OTFTClass(), TDOTFTClass::NomFact);
    EXPECT_EQ(designer->Drawing->FindOTFTByName("Person has Name")->OTFTClass(), TDOTFTClass::Fact);
    EXPECT_EQ(designer->Drawing->FindOTFTByName("Nr")->OTFTClass(), TDOTFTClass::Label);
    EXPECT_EQ(Status("Person"), 0);
    EXPECT_EQ(Status("Nr"), 0);
    // Code was not among the dropped names, so it keeps the status of an unplaced type.
    EXPECT_EQ(Status("Code"), 1);
    // A placed name is not taken again; neither is a drop from another list.
    SelectInViewer({"Person"});
    EXPECT_FALSE(designer->DrawingDragOver(viewer->lbOTFTs));
    QListWidget stranger;
    stranger.addItem(QStringLiteral("Code"));
    stranger.item(0)->setSelected(true);
    EXPECT_FALSE(designer->DrawingDragOver(&stranger));
    // The drop handler checks its source as well, not just the drag-over question: the count stays
    // at 3.
    designer->DrawingDragDrop(&stranger, 15000, 15000);
    EXPECT_EQ(designer->Drawing->CountOTFTs(), 3);

    // The first save names the diagram after its file.
    const std::string file = (dir / "ORDERS.IGD").string();
    EXPECT_TRUE(designer->GetModified());
    designer->SaveToFile(file);
    EXPECT_EQ(designer->Drawing->GetTitle(), "ORDERS");
    EXPECT_EQ(designer->windowTitle(), ToQ(file));
    // Saving writes back to the project entry it was opened with: the new-number is given up and
    // the file name takes its place.
    EXPECT_EQ(entry.NewNumber, -1);
    EXPECT_EQ(entry.FileName, file);
    EXPECT_FALSE(designer->GetModified());
    // The base directory is kept with its trailing slash.
    EXPECT_EQ(designer->Drawing->Header->BaseDirectory, dir.string() + "/");

    TProjectIGDNode again;
    again.FileName = file;
    again.Reference = "shop.ig";
    // A number is set although the file exists, to show that loading resets it to -1 as saving
    // does.
    again.NewNumber = 5;
    auto *second = TFBasic::Create<TFormDiagramDesigner>(nullptr, int16_t(-1), IG(), cache.get());
    second->LoadFromNode(&again);
    EXPECT_EQ(second->Drawing->CountOTFTs(), 3);
    EXPECT_EQ(second->Drawing->GetTitle(), "ORDERS");
    EXPECT_EQ(again.NewNumber, -1);
    EXPECT_FALSE(second->GetModified());
    // Statuses are worked out from the loaded drawing, so a type placed in the file counts as
    // placed in the second designer as well.
    EXPECT_EQ(second->OTFTList().SearchOTFT("Nr")->Status, 0);
    delete second;
    EXPECT_NE(viewer->LinkedDiagram, static_cast<TLinkedDiagram *>(second));
}

// A file with the wrong content and a file that is absent must end in the same exception and
// message. Another exception type would not be caught here and would fail the test.
TEST_F(DesignerTest, LoadFailuresAreInvalidFileFormat)
{
    const std::string bad = (dir / "bad.igd").string();
    // The temporary stream is destroyed at the end of this statement, so the text is on disk and
    // the file closed before the load.
    std::ofstream(bad) << "not a diagram";
    for (const std::string &name : {bad, (dir / "missing.igd").string()}) {
        TProjectIGDNode n;
        n.FileName = name;
        auto *w = TFBasic::Create<TFormDiagramDesigner>(nullptr, int16_t(-1), IG(), cache.get());
        try {
            w->LoadFromNode(&n);
            // Reached only when the load did not throw.
            ADD_FAILURE() << "loaded " << name;
        } catch (const EDrawingCorrupt &e) {
            EXPECT_STREQ(e.what(), "Invalid file format.");
        }
        // The window's document is the drawing's header, never a freed one.
        EXPECT_EQ(w->Document, w->Drawing->Header.get());
        ASSERT_NE(w->Document, nullptr);
        EXPECT_EQ(w->Document->FileKind, 2);
        delete w;
    }
}

// Takes one designer from no grammar to an attached one and back, checking title, menu and
// modified state on the way.
TEST_F(DesignerTest, DetachedAndAttached)
{
    auto *w = TFBasic::Create<TFormDiagramDesigner>(nullptr, int16_t(-1), nullptr, nullptr);
    EXPECT_TRUE(w->Detached());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Diagram Designer Readonly"));
    // The drawing is marked as changed, yet a detached designer reports no changes. Once a grammar
    // is attached, GetModified answers true.
    w->Drawing->Modified = true;
    EXPECT_FALSE(w->GetModified());
    // With no grammar there is nothing to list; the call has to return with an empty list.
    w->Synchronize(false);
    EXPECT_EQ(w->OTFTList().Count(), 0);
    // Visibility and captions are brought up to date by this call, so it is repeated below after
    // the grammar is attached and after the info is shown.
    w->UpdateIGDMenu();
    EXPECT_FALSE(w->miClear->isVisible());
    EXPECT_FALSE(w->miSynchronize->isVisible());
    EXPECT_TRUE(w->miZoom->menuAction()->isEnabled());

    // Attaching fills the list at once; no separate synchronisation is asked for.
    w->SetIG(IG(), cache.get());
    EXPECT_FALSE(w->Detached());
    EXPECT_EQ(w->OTFTList().Count(), IG()->OFTypes->RecordCount());
    EXPECT_TRUE(w->GetModified());
    w->UpdateIGDMenu();
    EXPECT_TRUE(w->miClear->isVisible());
    EXPECT_EQ(w->miShowIGDInfo->text(), QStringLiteral("Show &IGD Info"));
    w->SetShowIGDInfo(true);
    w->UpdateIGDMenu();
    // The caption names what the next click will do, so it reads Hide while the info is showing.
    EXPECT_EQ(w->miShowIGDInfo->text(), QStringLiteral("Hide &IGD Info"));

    w->SetIG(nullptr, nullptr);
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral(" Readonly")));
    delete w;
}

TEST_F(DesignerTest, AGrammarThatGoesLeavesTheDesignerDetached)
{
    auto own = BuildSampleGrammar();
    auto *w = TFBasic::Create<TFormDiagramDesigner>(nullptr, int16_t(-1), own.get(), cache.get());
    ASSERT_FALSE(w->Detached());
    // Frees the grammar while the designer is open on it. The designer has to drop its pointer by
    // itself, since the test never calls SetIG.
    own.reset();
    EXPECT_TRUE(w->Detached());
    EXPECT_EQ(w->IG, nullptr);
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral(" Readonly")));
    w->SynchronizeNow(); // nothing to walk
    DataChange();        // the viewer's grammar is not its own
    delete w;
}

// The list grows in steps: Colour brings it to before + 1 on request, Weight to before + 2 when
// direct update is switched on, and Height to before + 3 on the notice alone.
TEST_F(DesignerTest, DirectUpdateFollowsTheGrammar)
{
    // Changing the grammar and announcing the change are separate steps in this test; DataChange
    // does the announcing.
    auto addType = [this](const char *name) {
        IG()->SuspendChecks();
        igfixture::AddOFType(*IG(), name, 3);
        IG()->ResumeChecks(false);
    };
    const int before = designer->OTFTList().Count();
    designer->SetDirectUpdate(false);
    addType("Colour");
    DataChange();
    // With direct update off, the notice leaves the list as it was until SynchronizeNow is called.
    EXPECT_EQ(designer->OTFTList().Count(), before);
    designer->SynchronizeNow();
    EXPECT_EQ(designer->OTFTList().Count(), before + 1);
    addType("Weight");
    DataChange();
    EXPECT_EQ(designer->OTFTList().Count(), before + 1);
    designer->SetDirectUpdate(true); // synchronises at once
    EXPECT_EQ(designer->OTFTList().Count(), before + 2);
    addType("Height");
    DataChange();
    EXPECT_EQ(designer->OTFTList().Count(), before + 3);
    // Another grammar's notices are ignored.
    auto other = BuildSampleGrammar();
    // A walk calls StartProgress once, so this counter tells whether a notice led to one: still 0
    // after the other grammar's notice, 1 after the designer's own.
    shell.Starts = 0;
    DataChangeStation->Broadcast(rmDataChanged, static_cast<TMDataBase *>(other.get()));
    EXPECT_EQ(shell.Starts, 0);
    DataChange();
    EXPECT_EQ(shell.Starts, 1);

    // Contents replaced: the next synchronisation forces every element.
    DatabaseStation->Broadcast(rmIGContentsChanged, static_cast<TMDataBase *>(IG()));
    // Even with direct update on, this notice leaves the rebuild pending rather than carrying it
    // out.
    EXPECT_TRUE(designer->RebuildPending);
    // Passing false does not put the rebuild off: the pending flag is used up by this call.
    designer->Synchronize(false);
    EXPECT_FALSE(designer->RebuildPending);
}

// A change notice that arrives in the middle of a walk must not start a second walk inside the
// first. The running one goes back to the first type and then finishes normally.
TEST_F(DesignerTest, ChangeDuringSynchronisationRestartsTheWalk)
{
    const int n = IG()->OFTypes->RecordCount();
    // With at least three types, the walk still has work left when it is interrupted at the
    // second.
    ASSERT_GE(n, 3);
    int paints = 0;
    shell.OnPaint = [&] {
        // Equality makes the notice go out once. Sending it at each later paint as well would keep
        // restarting the walk.
        if (++paints == 3) // during the second type
            DataChange();
    };
    shell.Starts = shell.Ends = 0;
    shell.Progress.clear();
    designer->SynchronizeNow();
    // The lambda holds a reference to the local paints, so it is removed while that variable still
    // exists.
    shell.OnPaint = nullptr;
    EXPECT_EQ(shell.Starts, 1); // no nested walk
    EXPECT_EQ(shell.Ends, 1);
    // The two steps before the restart come on top of a full walk. With five types the sequence is
    // 1, 2, 1, 2, 3, 4, 5, which makes seven entries.
    ASSERT_EQ(int(shell.Progress.size()), n + 2);
    EXPECT_EQ(shell.Progress[0], 1);
    EXPECT_EQ(shell.Progress[1], 2);
    EXPECT_EQ(shell.Progress[2], 1); // started again at the first type
    EXPECT_EQ(shell.Progress.back(), n);
    EXPECT_EQ(designer->OTFTList().Count(), n);
    // Both flags must be down again, otherwise the next notice would be taken as arriving during a
    // walk.
    EXPECT_FALSE(designer->Synchronizing);
    EXPECT_FALSE(designer->RestartSync);
    EXPECT_TRUE(designer->isEnabled());
}

// Zoom moves through numbered steps from 0 to 9. ZoomIn at 9 and ZoomOut at 0 stay where they are.
TEST_F(DesignerTest, ZoomSteps)
{
    designer->SetZoomIndex(6);
    EXPECT_EQ(designer->Drawing->Zoom, 61);
    designer->SetZoomIndex(9);
    designer->ZoomIn();
    EXPECT_EQ(designer->ZoomIndex, 9);
    EXPECT_EQ(designer->Drawing->Zoom, 150);
    designer->SetZoomIndex(0);
    designer->ZoomOut();
    EXPECT_EQ(designer->ZoomIndex, 0);
    EXPECT_EQ(designer->Drawing->Zoom, 13);
    // Both 10 and -1 lie outside the steps; after the two calls the index is back at 0.
    designer->SetZoomIndex(10);
    designer->SetZoomIndex(-1);
    EXPECT_EQ(designer->ZoomIndex, 0);
    // One step up from 0 gives index 1, taking the drawing from 13 to 25 and moving the check mark
    // to item 1 once the menu is updated.
    designer->ZoomIn();
    EXPECT_EQ(designer->Drawing->Zoom, 25);
    designer->UpdateZoomMenu();
    EXPECT_TRUE(designer->miZoomItems[1]->isChecked());
    EXPECT_FALSE(designer->miZoomItems[3]->isChecked());
    EXPECT_EQ(designer->miZoomItems[8]->text(), QStringLiteral("300%"));
    EXPECT_EQ(designer->miZoomItems[8]->statusTip(), QStringLiteral("Zoom: 300%"));
}

TEST_F(DesignerTest, ClearAsksFirst)
{
    SelectInViewer({"Person", "Nr"});
    designer->DrawingDragDrop(viewer->lbOTFTs, 15100, 15100);
    ASSERT_EQ(designer->Drawing->CountOTFTs(), 2);
    // The first question is answered with no, which must leave both elements in place.
    dialogs.Answers = {mrNo};
    designer->Clear();
    EXPECT_EQ(designer->Drawing->CountOTFTs(), 2);
    // Stops the test here if no question was asked, since back() on an empty container is
    // undefined.
    ASSERT_FALSE(dialogs.Shown.empty());
    EXPECT_EQ(dialogs.Shown.back().Text, "Clear diagram window?");
    dialogs.Answers = {mrYes};
    designer->Clear();
    EXPECT_EQ(designer->Drawing->CountOTFTs(), 0);
    // Clearing makes the types available again, so Person goes back from 0 to 1 and can be dropped
    // anew.
    EXPECT_EQ(Status("Person"), 1);
}

TEST_F(DesignerTest, HideTakesTheSelectionOffThePictureOnly)
{
    SelectInViewer({"Person", "Nr"});
    designer->DrawingDragDrop(viewer->lbOTFTs, 15100, 15100);
    TDOTFT *nr = designer->Drawing->FindOTFTByName("Nr");
    ASSERT_NE(nr, nullptr);
    designer->Drawing->Selection.Select(nr);
    // Counted before hiding, so the comparison below shows that the type itself stays in the
    // grammar.
    const int types = IG()->OFTypes->RecordCount();
    designer->HideSelection();
    // Looked up again by name; the pointer nr is not used once the element has been hidden.
    EXPECT_EQ(designer->Drawing->FindOTFTByName("Nr"), nullptr);
    EXPECT_NE(designer->Drawing->FindOTFTByName("Person"), nullptr);
    EXPECT_EQ(IG()->OFTypes->RecordCount(), types);
    EXPECT_EQ(Status("Nr"), 1);
    EXPECT_EQ(Status("Person"), 0);
}

// The file's extension picks the format, whatever its letter case: "picture.WmF" gives a metafile.
// An extension that is not supported writes no file and shows no message.
TEST_F(DesignerTest, ExportByExtension)
{
    SelectInViewer({"Person", "Person has Name"});
    designer->DrawingDragDrop(viewer->lbOTFTs, 15100, 15100);
    const std::string txt = (dir / "picture.txt").string(), wmf = (dir / "picture.WmF").string(),
                      bmp = (dir / "picture.bmp").string();
    designer->ExportTo(txt);
    EXPECT_FALSE(fs::exists(txt));
    designer->ExportTo(wmf);
    ASSERT_TRUE(fs::exists(wmf));
    std::ifstream w(wmf, std::ios::binary);
    // Starts as zeros, so a file that is too short fails the checks below instead of comparing
    // garbage.
    unsigned char magic[4] = {};
    w.read(reinterpret_cast<char *>(magic), 4);
    EXPECT_EQ(magic[0], 0xD7); // placeable metafile key
    EXPECT_EQ(magic[1], 0xCD);
    designer->ExportTo(bmp);
    ASSERT_TRUE(fs::exists(bmp));
    QImage img(QString::fromStdString(bmp));
    EXPECT_FALSE(img.isNull());
    // One bit per pixel: the bitmap is written in two colours.
    EXPECT_EQ(img.depth(), 1);
    EXPECT_TRUE(dialogs.Shown.empty()); // no failure message
}

// A main window with the menus around the designer's place.
class TFrame : public TMDIFrame {
public:
    TFrame()
    {
        main.resize(800, 600);
        // The main window takes ownership of its central widget, so area is a plain pointer and is
        // not deleted here.
        main.setCentralWidget(area = new QMdiArea);
        // The object names are what Menus() reports. There is no miIGD among them; that one comes
        // from an active designer.
        for (const char *n : {"miFile", "miEdit", "miView", "miTasks", "miOptions", "miTools", "miWindow", "miHelp"})
            main.menuBar()->addMenu(QString::fromLatin1(n))->setObjectName(QString::fromLatin1(n));
        SetMDIFrame(this);
    }
    // Takes the frame out of the global place before its main window is destroyed.
    ~TFrame() override { SetMDIFrame(nullptr); }
    QMdiArea *MDIClient() override { return area; }
    QWidget *FrameWindow() override { return &main; }
    QStringList Menus() const
    {
        QStringList l;
        for (QAction *a : main.menuBar()->actions())
            l << (a->menu() ? a->menu()->objectName() : QString());
        return l;
    }
    QMainWindow main;
    QMdiArea *area;
};

TEST_F(DesignerTest, IGDMenuJoinsTheMainMenuWhileActive)
{
    // Declared before the designers, which are deleted by hand at the end of the test, so the
    // frame outlives both.
    TFrame frame;
    frame.main.show();
    auto *w = TFBasic::Create<TFormDiagramDesigner>(frame.FrameWindow(), int16_t(-1), IG(), cache.get());
    auto *other = TFBasic::Create<TFormDiagramDesigner>(frame.FrameWindow(), int16_t(-1), IG(), cache.get());
    ASSERT_NE(w->MDIFrameWindow(), nullptr);
    frame.area->setActiveSubWindow(w->MDIFrameWindow());
    // Activation has its effects through queued events, so these have to run before the menu bar
    // is read.
    QApplication::processEvents();
    // The designer's menu belongs between miOptions and miTools.
    const QStringList withIGD = {"miFile", "miEdit", "miView", "miTasks", "miOptions", "miIGD", "miTools", "miWindow", "miHelp"};
    EXPECT_EQ(frame.Menus(), withIGD);
    // The other designer's menu takes its place.
    frame.area->setActiveSubWindow(other->MDIFrameWindow());
    QApplication::processEvents();
    EXPECT_EQ(frame.Menus(), withIGD);
    EXPECT_EQ(frame.Menus().count(QStringLiteral("miIGD")), 1);
    bool mineShown = false;
    // Both designers' menus carry the name miIGD, so the names cannot tell whose is shown.
    // Comparing the actions themselves does.
    for (QAction *a : frame.main.menuBar()->actions())
        mineShown = mineShown || a == w->miIGD->menuAction();
    EXPECT_FALSE(mineShown);
    // The active designer goes first. The menu bar is checked when neither is left, as the
    // remaining one might have become active.
    delete other;
    delete w;
    QApplication::processEvents();
    EXPECT_EQ(frame.Menus().count(QStringLiteral("miIGD")), 0);
}

// Writes a picture for people to look at. The test checks that it can be taken and saved, not what
// it shows.
TEST_F(DesignerTest, Screenshot)
{
    SelectInViewer({"Person", "Person has Name", "Nr", "Country", "Person lives in Country"});
    designer->resize(700, 450);
    designer->show();
    // Scrolls to 15000 both ways, which leaves the drop point at 15120 and 15080 a little past the
    // scroll position.
    designer->Drawing->SetHorzPosition(15000);
    designer->Drawing->SetVertPosition(15000);
    designer->DrawingDragDrop(viewer->lbOTFTs, 15120, 15080);
    QApplication::processEvents();
    const QPixmap pm = designer->grab();
    ASSERT_FALSE(pm.isNull());
    const QString path = QString::fromUtf8(ORV_BINARY_DIR) + "/screenshots";
    // Creates missing parent directories as well; saving the picture would fail without the
    // directory.
    QDir().mkpath(path);
    EXPECT_TRUE(pm.save(path + "/diagram_designer.png"));
}

} // namespace
