// The main window's services: progress and status text, caption and mode text, command refresh and
// its guard, the broadcast listener, recent projects, the Tools, Window and zoom menus, hints, the
// exception handler, the Special Mode gesture and the welcome step.
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QLabel>
#include <QPushButton>
#include "ui/hgauge.h"
#include <QDir>
#include <QKeyEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include "engine/forms/formutil.h"
#include "engine/pathutil.h"
#include "engine/radio.h"
#include "grammar/editlock.h"
#include "grammar/igdatabase.h"
#include "platform/exceptions.h"
#include "shell/forms/mainform.h"
#include "shell/forms/projectmanager.h"
#include "shell/forms/smallforms.h"
#include "shell/forms/startup.h"
#include "shell/settings/config.h"
#include "support/shelltest.h"
#include "ui/fchild.h"

namespace {

// Fixture around one TMainForm that is built once and shared by the suite. Each test drives it
// through its public members, menu actions or Qt events sent to it, then reads back captions,
// counters and visibility. Since the window, AppConfig and SpecialMode outlive a single test,
// whatever a test changes stays for the next one unless SetUp, TearDown or the test itself puts it
// back.
class MainFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WriteTestConfig(false, false);
        InitModules();
        main = new TMainForm();
        main->Initialize();
        main->Starting = false;
    }
    static void TearDownTestSuite()
    {
        // Teardown runs in the reverse order of the setup: the window goes while the modules are
        // still up, because it was built on top of them.
        delete main;
        main = nullptr;
        DoneModules(false);
    }
    void SetUp() override
    {
        // gtest builds a new fixture object for each test, so dialogs.Shown starts out empty. The
        // pointer is withdrawn again in TearDown, before the member it points to is destroyed.
        SetUserDialogs(&dialogs);
        SpecialMode = false;
        main->SetShowHints(true);
    }
    void TearDown() override
    {
        SetUserDialogs(nullptr);
        // subWindowList returns its list by value, so deleting the frames does not disturb the
        // loop. The events processed afterwards let the window react to the loss of its children
        // before the next test starts.
        for (QMdiSubWindow *sub : main->mdiArea_->subWindowList())
            delete sub;
        ProcessEvents();
    }

    // Collects captions with their mnemonics and numbers, so a whole menu section can be compared
    // in one expectation, order included.
    static QStringList Texts(const QList<QAction *> &Items)
    {
        QStringList out;
        for (QAction *a : Items)
            out << a->text();
        return out;
    }

    // Static because SetUpTestSuite is static and runs before there is any fixture object.
    static TMainForm *main;
    THeadlessDialogs dialogs;
};
TMainForm *MainFormTest::main = nullptr;

TEST_F(MainFormTest, InitializeEnablesTheWindowAndLeavesTheGaugeHidden)
{
    EXPECT_TRUE(main->isEnabled());
    EXPECT_FALSE(main->GaugeVisible());
    EXPECT_EQ(main->GetProgress(), 20);
    EXPECT_EQ(main->GaugeDescription(), QString());
    EXPECT_EQ(main->SentenceCache, ProjectManager->ExpCache());
    // The number of File menu actions before any recent project is added. The recent entries are
    // counted on top of it, so a new fixed File item changes this figure.
    EXPECT_EQ(main->FileMenuBase, 19);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Tarvek Duvizire"));
    // The cast matters: a base class part can lie at another address than the whole object, so
    // both sides have to be pointers to TShellServices.
    EXPECT_EQ(&ShellServices(), static_cast<TShellServices *>(main));

    // The toolbar took the default arrangement into the configuration; buttons follow their commands.
    std::vector<std::string> first;
    // Stops at the real size as well, so a short configuration fails in the comparison below
    // instead of reading past the end. Separators are noted as "-".
    for (size_t i = 0; i < 6 && i < AppConfig->Buttons.size(); ++i)
        first.push_back(AppConfig->Buttons[i]->IsSeparator ? "-" : AppConfig->Buttons[i]->ControlName);
    EXPECT_EQ(first, (std::vector<std::string>{"btnNewPrj", "btnOpenPrj", "btnSavePrj", "-", "btnFileOpen", "btnFileSave"}));
    EXPECT_EQ(main->tbToolbar->ButtonList.size(), AppConfig->Buttons.size());
    // Looks a button up by its object name. The result is null for an unknown name and is used
    // unchecked below, so a renamed button crashes here rather than failing neatly.
    auto button = [&](const char *Name) { return main->tbToolbar->findChild<TToolbarButton *>(QString::fromLatin1(Name)); };
    EXPECT_TRUE(button("btnNewPrj")->isEnabled());
    EXPECT_FALSE(button("btnSavePrj")->isEnabled());
    EXPECT_FALSE(button("btnGLR")->isEnabled());
    EXPECT_TRUE(button("btnInfo")->isHidden());
    EXPECT_EQ(button("btnNewPrj")->toolTip(), QStringLiteral("New Project"));
    EXPECT_EQ(button("btnNewPrj")->statusTip(), QStringLiteral("Create a new project."));
}

TEST_F(MainFormTest, ProgressAndStatusTextsAreCutTo30Characters)
{
    // One character more than fits: the cut at 30 drops the last "0" and leaves three runs of
    // "0123456789".
    const std::string text31 = "0123456789012345678901234567890";
    // The arguments are minimum, maximum, starting position and text, so the gauge runs from 10 to
    // 50 and stands at 20.
    main->StartProgress(10, 50, 20, text31);
    EXPECT_TRUE(main->GaugeVisible());
    EXPECT_EQ(main->GaugeDescription(), QString::fromStdString(text31.substr(0, 30)));
    EXPECT_EQ(main->GetProgress(), 20);
    EXPECT_EQ(main->Gauge->MinValue(), 10);
    EXPECT_EQ(main->Gauge->MaxValue(), 50);
    main->SetProgress(51); // outside the range: ignored
    EXPECT_EQ(main->GetProgress(), 20);
    main->SetProgress(9);
    EXPECT_EQ(main->GetProgress(), 20);
    // Both ends belong to the range: 50 is taken, while 51 and 9 left the position at 20.
    main->SetProgress(50);
    EXPECT_EQ(main->GetProgress(), 50);
    main->EndProgress();
    EXPECT_FALSE(main->GaugeVisible());
    EXPECT_EQ(main->GaugeDescription(), QString());

    // Plain status text uses the same label and the same cut, here from 34 characters to 30, but
    // must not bring up the gauge.
    main->ShowStatusText(text31 + "xyz");
    EXPECT_EQ(main->GaugeDescription(), QString::fromStdString(text31.substr(0, 30)));
    EXPECT_FALSE(main->GaugeVisible());

    // A range below the previous one is taken as given; core code reaches the same services.
    {
        // The scope object starts the progress when it is built and ends it at the closing brace,
        // which is why the gauge is hidden right after the block. Both new limits, -5 and 3, lie
        // below the old minimum of 10, so checking them against the old range would reject or bend
        // them.
        TProgressScope scope(-5, 3, -5, "Loading...");
        EXPECT_EQ(main->Gauge->MinValue(), -5);
        EXPECT_EQ(main->Gauge->MaxValue(), 3);
        EXPECT_EQ(main->GetProgress(), -5);
        EXPECT_EQ(main->GaugeDescription(), QStringLiteral("Loading..."));
    }
    EXPECT_FALSE(main->GaugeVisible());
}

TEST_F(MainFormTest, ModeTextShowsReadonlyOverSpecialModeAndNeverTheLockAlone)
{
    // Read-only wins over Special Mode, and a lock adds no text of its own: locked alone gives an
    // empty mode, locked with Special Mode still gives "Special Mode".
    struct Case {
        bool ReadOnly, Locked, Special;
        const char *Mode;
    } cases[] = {
        {false, false, false, ""},         {false, true, false, ""},
        {false, false, true, "Special Mode"}, {false, true, true, "Special Mode"},
        {true, false, false, "Readonly"},   {true, false, true, "Readonly"},
        {true, true, true, "Readonly"},
    };
    for (const Case &c : cases) {
        // The argument is not the new read-only state: the cases that make this call expect
        // "Readonly" afterwards.
        if (c.ReadOnly)
            EditorLocker->SetReadOnly(false);
        if (c.Locked)
            EditorLocker->Lock("Test", false, true); // broadcasts rmEditorLocked: the caption follows
        SpecialMode = c.Special;
        // Called by hand because SpecialMode is a plain variable, and assigning it refreshes
        // nothing.
        main->UpdateCaption();
        EXPECT_EQ(main->ModeText(), QString::fromLatin1(c.Mode))
            << c.ReadOnly << c.Locked << c.Special;
        // Both resets run for each case, whatever it had set, so the next case starts unlocked and
        // writable.
        EditorLocker->Unlock();
        EditorLocker->ClearReadOnly();
    }
    SpecialMode = false;
    main->UpdateCaption();
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Tarvek Duvizire"));
}

TEST_F(MainFormTest, DatabaseStationNoticesRefreshCaptionAndCommands)
{
    // Refreshes tells whether the notice must raise UpdateCommandsCount by exactly one. The other
    // three notices must leave it unchanged, so a listener that refreshed on any message would
    // fail.
    struct Case {
        int16_t Msg;
        bool Refreshes;
    } cases[] = {{rmEditorLocked, true}, {rmEditorUnlocked, true}, {rmAtomicActionsChanged, true},
                 {rmDatabaseActivated, false}, {rmDataChanged, false}, {rmIGContentsChanged, false}};
    for (const Case &c : cases) {
        // A read-only state set silently is shown once a lock notice arrives.
        int before = main->UpdateCommandsCount;
        DatabaseStation->Broadcast(c.Msg, nullptr);
        EXPECT_EQ(main->UpdateCommandsCount, before + (c.Refreshes ? 1 : 0)) << c.Msg;
    }
    SpecialMode = true;
    // The unlock notice refreshes the caption too, so the new SpecialMode value shows up without a
    // direct call to UpdateCaption.
    DatabaseStation->Broadcast(rmEditorUnlocked, nullptr);
    EXPECT_EQ(main->ModeText(), QStringLiteral("Special Mode"));
    SpecialMode = false;
    DatabaseStation->Broadcast(rmAtomicActionsChanged, nullptr); // commands only, not the caption
    // The text is out of date on purpose: SpecialMode is already false, and the unchanged caption
    // proves that this notice did not touch it. The UpdateCaption call that follows brings the two
    // back into step for later tests.
    EXPECT_EQ(main->ModeText(), QStringLiteral("Special Mode"));
    main->UpdateCaption();
}

TEST_F(MainFormTest, UpdateCommandsDoesNotRunNestedAndClearsItsGuard)
{
    int before = main->UpdateCommandsCount;
    // Setting the flag by hand imitates a refresh already under way; the call must then return
    // without counting.
    main->UpdatingCommands = true;
    main->UpdateCommands();
    EXPECT_EQ(main->UpdateCommandsCount, before);
    main->UpdatingCommands = false;
    main->UpdateCommands();
    EXPECT_EQ(main->UpdateCommandsCount, before + 1);
    // A flag left set would block all later refreshes, so UpdateCommands has to clear it before it
    // returns.
    EXPECT_FALSE(main->UpdatingCommands);
}

TEST_F(MainFormTest, UpdateCommandsMessageAndShowChildFormRefreshCommands)
{
    int before = main->UpdateCommandsCount;
    // postEvent takes ownership of the event, so it must come from the heap and is not deleted
    // here. It is delivered only when ProcessEvents runs.
    QCoreApplication::postEvent(main, new QEvent(UM_UPDATECOMMANDS));
    ProcessEvents();
    // Only an increase is required, not exactly one, because processing the queue may deliver
    // other events that refresh the commands too.
    EXPECT_GT(main->UpdateCommandsCount, before);

    // The child is not deleted here; TearDown removes it with its frame.
    auto *child = TFBasic::Create<TFMDIChild>(main, WindowIDs::None);
    before = main->UpdateCommandsCount;
    ShowChildForm(child);
    ProcessEvents();
    EXPECT_GT(main->UpdateCommandsCount, before);
}

TEST_F(MainFormTest, ActiveRepositoryDrivesTheFileCommandCaptions)
{
    main->UpdateCaption();
    EXPECT_EQ(main->miFileSave->text(), QStringLiteral("Save"));
    EXPECT_EQ(main->miFileSaveAs->text(), QStringLiteral("Save &As..."));
    EXPECT_EQ(main->miFileClose->text(), QStringLiteral("&Close"));
    EXPECT_FALSE(main->miFileSave->isEnabled());
    EXPECT_FALSE(main->miFileSavePrj->isEnabled());
    EXPECT_TRUE(main->miFileNewPrj->isEnabled());
    EXPECT_TRUE(main->miFileExit->isEnabled());

    // The test owns the grammar and the window only points at it. SetActiveRepository(nullptr)
    // therefore has to come before the reset at the end, or ActiveRepository would point at a
    // destroyed object.
    std::unique_ptr<TMG> grammar = TMG::Create();
    int before = main->UpdateCommandsCount;
    main->SetActiveRepository(grammar.get());
    EXPECT_EQ(main->ActiveRepository, grammar.get());
    // Setting the repository refreshes the commands by itself, exactly once, so the captions below
    // are current without an explicit UpdateCommands.
    EXPECT_EQ(main->UpdateCommandsCount, before + 1);
    EXPECT_TRUE(main->miFileSave->isEnabled());
    EXPECT_EQ(main->miFileSave->text(), QStringLiteral("Save IG"));
    EXPECT_EQ(main->miFileSaveAs->text(), QStringLiteral("Save IG &As..."));
    EXPECT_EQ(main->miFileClose->text(), QStringLiteral("&Close IG"));

    // An active file window names itself, cut to 20 characters; printable children name the print.
    auto *doc = TFBasic::Create<TFFileMDIChild>(main, WindowIDs::None);
    // The first 20 characters are "A very long document", which is what the Save caption shows.
    // The Print caption carries the whole title. Both take PrintTitle, not the window title "Doc".
    doc->PrintTitle = "A very long document title";
    doc->Printable = true;
    doc->setWindowTitle(QStringLiteral("Doc"));
    ShowChildForm(doc);
    // The captions follow the active child, so the child is made active before the commands are
    // refreshed.
    main->mdiArea_->setActiveSubWindow(doc->MDIFrameWindow());
    main->UpdateCommands();
    EXPECT_EQ(main->miFileSave->text(), QStringLiteral("Save A very long document"));
    EXPECT_TRUE(main->miFilePrint->isEnabled());
    EXPECT_EQ(main->miFilePrint->text(), QStringLiteral("&Print A very long document title..."));

    main->SetActiveRepository(nullptr);
    EXPECT_EQ(main->ActiveRepository, nullptr);
    // The windows that reach the main window through the shell services.
    TShellServices &shell = *main;
    // The interface takes the base type TMDataBase, hence the cast; the call must end in the same
    // ActiveRepository as the direct one above.
    shell.SetActiveRepository(static_cast<TMDataBase *>(grammar.get()));
    EXPECT_EQ(main->ActiveRepository, grammar.get());
    shell.SetActiveRepository(nullptr);
    EXPECT_EQ(main->ActiveRepository, nullptr);
    grammar.reset();
}

TEST_F(MainFormTest, RecentProjectsKeepFiveNewestFirstAndMoveARepeatedPath)
{
    // Relies on the tests before this one leaving no recent entries behind in the shared window.
    EXPECT_TRUE(main->RecentProjectItems().isEmpty());
    EXPECT_FALSE(main->miSeparatorFH->isVisible());
    // Six paths for five places: the first one added, a.prj, drops out. The caption holds the
    // position and the bare file name, while the full path appears only in the status tip.
    for (const char *p : {"/p/a.prj", "/p/b.prj", "/p/c.prj", "/p/d.prj", "/p/e.prj", "/p/f.prj"})
        main->AddRecentProject(p);
    EXPECT_EQ(Texts(main->RecentProjectItems()),
              QStringList({"&1  f.prj", "&2  e.prj", "&3  d.prj", "&4  c.prj", "&5  b.prj"}));
    // The entries are appended behind the fixed items, so with a base of 19 the menu now has 24
    // actions.
    EXPECT_EQ(main->miFile->actions().size(), main->FileMenuBase + 5);
    EXPECT_TRUE(main->miSeparatorFH->isVisible());
    EXPECT_EQ(main->RecentProjectItems().first()->statusTip(), QStringLiteral("Open project: /p/f.prj"));

    // c.prj stood fourth and moves to the front. The entries that were above it slide down one
    // place, b.prj keeps the fifth, and no second c.prj appears.
    main->AddRecentProject("/p/c.prj");
    EXPECT_EQ(Texts(main->RecentProjectItems()),
              QStringList({"&1  c.prj", "&2  f.prj", "&3  e.prj", "&4  d.prj", "&5  b.prj"}));

    // A relative path is matched by its full path; case is kept.
    QString cwd = QDir::currentPath();
    // The relative name is completed with the current directory before it is stored. This new
    // entry pushes b.prj out; adding the full path afterwards finds the same entry, so the list
    // stays at five.
    main->AddRecentProject("Rel.prj");
    EXPECT_EQ(main->RecentProjectItems().first()->statusTip(), QStringLiteral("Open project: ") + cwd + "/Rel.prj");
    main->AddRecentProject((cwd + "/Rel.prj").toStdString());
    EXPECT_EQ(Texts(main->RecentProjectItems()).first(), QStringLiteral("&1  Rel.prj"));
    EXPECT_EQ(main->RecentProjectItems().size(), 5);

    // Save Configuration writes them oldest first, so reading them in list order restores them.
    main->SaveConfiguration();
    ASSERT_EQ(AppConfig->RecentProjects.Count(), 5);
    // The menu reads Rel, c, f, e, d from the top, so the stored list begins with d.prj and ends
    // with Rel.prj. Each path read back is put at the front, which turns the order round again.
    EXPECT_EQ(AppConfig->RecentProjects.Strings(0), "/p/d.prj");
    EXPECT_EQ(AppConfig->RecentProjects.Strings(4), (cwd + "/Rel.prj").toStdString());
    TConfig reread(AppConfig->FileName);
    reread.Load();
    auto *fresh = new TMainForm();
    // Initialize is not run on this second window, so the base is set by hand, and it must be
    // counted before the first recent entry is added.
    fresh->FileMenuBase = static_cast<int16_t>(fresh->miFile->actions().size());
    for (int i = 0; i < reread.RecentProjects.Count(); ++i)
        fresh->AddRecentProject(reread.RecentProjects.Strings(i));
    EXPECT_EQ(Texts(fresh->RecentProjectItems()), Texts(main->RecentProjectItems()));
    delete fresh;
    // Points the global window, services and frame references at the suite's window again once the
    // second window is gone, because later tests work through them.
    MainForm = main;
    SetShellServices(main);
    SetMDIFrame(main);
    SetMainFormWidget(main);

    // Choosing an entry takes it out; the load fails (no project can be opened yet), so it stays out.
    QAction *bottom = main->RecentProjectItems().last();
    bottom->trigger();
    ProcessEvents();
    EXPECT_EQ(Texts(main->RecentProjectItems()),
              QStringList({"&1  Rel.prj", "&2  c.prj", "&3  f.prj", "&4  e.prj"}));
    // Ends only because each trigger takes its own entry out and the failed load does not put it
    // back. The list is fetched anew in each round, since the previous one names an entry that has
    // gone.
    while (!main->RecentProjectItems().isEmpty())
        main->RecentProjectItems().first()->trigger();
    ProcessEvents();
    EXPECT_FALSE(main->miSeparatorFH->isVisible());
}

TEST_F(MainFormTest, WindowMenuListsAtMostEightChildren)
{
    // Returns the eight actions that follow the separator. They exist from the start and are
    // merely hidden when there is no child for them, so the tests look at visibility and not at
    // the number of actions.
    auto windowItems = [&] {
        QList<QAction *> items = main->miWindow->actions();
        int first = items.indexOf(main->miWindowsSeparator) + 1;
        return items.mid(first, 8);
    };
    main->UpdateCommands();
    for (QAction *a : windowItems())
        EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(main->miWindow->actions().last() == main->miWindowWindowList);

    std::vector<TFMDIChild *> children;
    // Nine children for eight places. Each is activated as it is made, so Child 8 is the newest
    // active one and leads the list, Child 1 gets the eighth item, and Child 0 gets none.
    for (int i = 0; i < 9; ++i) {
        auto *c = TFBasic::Create<TFMDIChild>(main, WindowIDs::None);
        c->setWindowTitle(QStringLiteral("Child %1").arg(i));
        ShowChildForm(c);
        main->mdiArea_->setActiveSubWindow(c->MDIFrameWindow());
        children.push_back(c);
    }
    EXPECT_EQ(main->VisibleChildCount(), 9);
    EXPECT_EQ(main->VisibleChild(0), children.back()); // the active one first
    // Valid indices run from 0 to 8; one past the end gives null.
    EXPECT_EQ(main->VisibleChild(9), nullptr);
    main->UpdateCommands();
    QList<QAction *> items = windowItems();
    for (QAction *a : items)
        EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(items[0]->text(), QStringLiteral("&1  Child 8"));
    EXPECT_EQ(items[0]->statusTip(), QStringLiteral("Activate window: Child 8"));
    EXPECT_EQ(items[7]->text(), QStringLiteral("&8  Child 1"));

    // Choosing an item activates its child.
    items[7]->trigger();
    ProcessEvents();
    EXPECT_EQ(main->mdiArea_->activeSubWindow(), children[1]->MDIFrameWindow());

    // With two children left only two items show.
    for (int i = 0; i < 7; ++i)
        delete children[i]->MDIFrameWindow();
    ProcessEvents();
    main->UpdateCommands();
    int shown = 0;
    for (QAction *a : windowItems())
        shown += a->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 2);
}

TEST_F(MainFormTest, FramePopupFollowsChildrenToolbarAndStatusLine)
{
    // Emits the signal that a request for the context menu would raise, so the handler prepares
    // the popup. The popup is then hidden, leaving its actions to be inspected.
    auto popup = [&] {
        emit main->mdiArea_->viewport()->customContextMenuRequested(QPoint(10, 10));
        main->pmMainForm->hide();
    };
    main->SetToolbarVisible(true);
    main->SetStatusLineVisible(true);
    popup();
    EXPECT_FALSE(main->miPopupNextWindow->isEnabled());
    // The two Show items are offered only while the part they bring back is hidden; both parts are
    // visible at this point.
    EXPECT_FALSE(main->miPopupShowToolbar->isVisible());
    EXPECT_FALSE(main->miPopupShowStatusline->isVisible());

    for (int i = 0; i < 2; ++i)
        ShowChildForm(TFBasic::Create<TFMDIChild>(main, WindowIDs::None));
    main->SetStatusLineVisible(false);
    popup();
    EXPECT_TRUE(main->miPopupNextWindow->isEnabled());
    EXPECT_TRUE(main->miPopupPreviousWindow->isEnabled());
    EXPECT_TRUE(main->miPopupShowStatusline->isVisible());
    main->miPopupShowStatusline->trigger();
    // isVisibleTo asks whether the part would show if the main window did, so the answer does not
    // depend on the window being on screen.
    EXPECT_TRUE(main->pnlStatusLine->isVisibleTo(main));

    // The toolbar's popup hides it; the status line's popup switches the hints.
    QAction *hide = main->pmToolbar->findChild<QAction *>(QStringLiteral("miTBPopupHide"));
    ASSERT_NE(hide, nullptr);
    hide->trigger();
    EXPECT_FALSE(main->tbToolbar->isVisibleTo(main));
    main->miStatusShowHints->trigger();
    EXPECT_FALSE(main->ShowHints());
    main->miStatusShowHints->trigger();
    EXPECT_TRUE(main->ShowHints());
    main->SetToolbarVisible(true);
}

TEST_F(MainFormTest, CustomiseModeHoldsCommandsAndTakesButtonsDraggedOff)
{
    TToolbar *bar = main->tbToolbar;
    auto *glr = bar->findChild<TToolbarButton *>(QStringLiteral("btnGLR"));
    ASSERT_NE(glr, nullptr);
    ASSERT_GE(bar->IndexOf(glr), 0);
    // From here to SetCustomizing(false), UpdateCommands returns without counting and close() is
    // refused. btnGLR, whose command was disabled, is enabled so that it can be dragged.
    bar->SetCustomizing(true);
    int before = main->UpdateCommandsCount;
    main->UpdateCommands();
    EXPECT_EQ(main->UpdateCommandsCount, before);
    EXPECT_TRUE(glr->isEnabled()); // every button can be dragged meanwhile
    EXPECT_FALSE(main->close());    // the frame does not close meanwhile

    // A button dropped on the client area leaves the toolbar.
    QMimeData data;
    // The dragged button travels as its own address, written as a decimal number under the
    // toolbar's MIME type, so the data means something only inside this process.
    data.setData(TToolbar::ControlMimeType, QByteArray::number(reinterpret_cast<quintptr>(glr)));
    QWidget *client = main->mdiArea_->viewport();
    QDragEnterEvent enter(QPoint(20, 20), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(client, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(client, &drop);
    // The button leaves the list and is hidden but not destroyed, which is why glr can still be
    // used below.
    EXPECT_EQ(bar->IndexOf(glr), -1);
    EXPECT_TRUE(glr->isHidden());

    bar->SetCustomizing(false);
    main->UpdateCommands(); // the buttons follow their commands again
    EXPECT_FALSE(glr->isEnabled());
    // Outside customise mode nothing dragged is taken.
    QDragEnterEvent later(QPoint(20, 20), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(client, &later);
    EXPECT_FALSE(later.isAccepted());
    bar->DropIndex(1000, glr);
    bar->SetCustomizing(false);
    main->UpdateCommands();
}

TEST_F(MainFormTest, AHandOverRestoresAMinimisedFrameAsItWas)
{
    int activations = 0;
    main->OnActivated = [&] { ++activations; };
    // Minimising keeps the maximised flag in the window state. Handing over must clear only the
    // minimised flag; a plain showNormal would lose the maximised state as well.
    main->showMaximized();
    main->showMinimized();
    ASSERT_TRUE(main->isMinimized());
    main->ActivateFromOtherInstance();
    EXPECT_FALSE(main->isMinimized());
    EXPECT_TRUE(main->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(activations, 1);
    // The callback holds a reference to a local counter, so it has to be removed before the test
    // returns.
    main->OnActivated = nullptr;
    main->hide();
    ProcessEvents();
}

TEST_F(MainFormTest, ToolsMenuFromTheConfiguration)
{
    // The configured tools are set aside and moved back at the end. The clear that follows is
    // needed because a moved-from container has no guaranteed content.
    auto saved = std::move(AppConfig->Tools);
    AppConfig->Tools.clear();
    main->BuildToolsMenu();
    ASSERT_EQ(main->miTools->actions().size(), 1);
    QAction *none = main->miTools->actions().first();
    EXPECT_EQ(none->text(), QStringLiteral("No Tools Installed"));
    EXPECT_FALSE(none->isEnabled());
    EXPECT_EQ(none->statusTip(), QStringLiteral("Choose Options+Tools to install your own tools."));

    AppConfig->Tools.push_back(std::make_unique<TToolObject>("&Editor", "vi $EDNAME", "", "Edit the file.", 0));
    // A title of "-" becomes a separator in the menu.
    AppConfig->Tools.push_back(std::make_unique<TToolObject>("-", "", "", "", 0));
    AppConfig->Tools.push_back(std::make_unique<TToolObject>("&Shell", "sh", "", "A shell.", 0));
    main->BuildToolsMenu();
    QList<QAction *> items = main->miTools->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QStringLiteral("&Editor"));
    EXPECT_EQ(items[0]->statusTip(), QStringLiteral("Edit the file."));
    EXPECT_TRUE(items[1]->isSeparator());
    int ran = -1;
    main->OnRunTool = [&](int Index) { ran = Index; };
    items[2]->trigger();
    // The index is the position in AppConfig->Tools with separators counted: the shell entry is
    // the second real tool but has index 2.
    EXPECT_EQ(ran, 2);
    main->OnRunTool = nullptr;
    // The built-in run: the host gives the file names, the argument vector keeps each one whole.
    std::vector<std::string> argv;
    // With OnRunTool empty the window runs the tool itself and asks this factory for its host. The
    // fake Start records the arguments and launches no process.
    main->ToolRunHost = [&] {
        TToolRunHost host;
        host.FileNames = [] {
            TToolFileNames names;
            names.ProjectFile = "/p/a b.prj";
            return names;
        };
        host.Start = [&](const std::vector<std::string> &Argv, int16_t) {
            argv = Argv;
            return int16_t(33);
        };
        return host;
    };
    // The menu is not rebuilt after this change, yet the run uses the new command, so the item
    // looks the tool up when it is chosen. The path has a space and still arrives as one argument,
    // not as "/p/a" and "b.prj".
    AppConfig->Tools[0]->ProgramName = "/bin/vi $PRJNAME";
    items[0]->trigger();
    EXPECT_EQ(argv, (std::vector<std::string>{"/bin/vi", "/p/a b.prj"}));
    main->ToolRunHost = nullptr;
    AppConfig->Tools = std::move(saved);
    main->BuildToolsMenu();
}

TEST_F(MainFormTest, ZoomPopupListsTenStepsAscendingBeforeTheFixedItems)
{
    main->BuildZoomMenu(); // a second build replaces the steps
    QList<QAction *> items = main->pmZoom->actions();
    // Ten steps, the separator and two fixed items make 13. A second build that added to the first
    // would give 23.
    ASSERT_EQ(items.size(), 13);
    QStringList captions;
    for (int i = 0; i < 10; ++i) {
        captions << items[i]->text();
        // Each step carries its index, from 0 for 50% to 9 for 400%, in the action's data.
        EXPECT_EQ(items[i]->data().toInt(), i);
        EXPECT_EQ(items[i]->statusTip(), QStringLiteral("Zoom: ") + items[i]->text());
    }
    EXPECT_EQ(captions, QStringList({"50%", "75%", "85%", "100%", "115%", "125%", "150%", "200%", "300%", "400%"}));
    EXPECT_EQ(items[10], main->miPopupZoomSeparator);
    EXPECT_TRUE(items[10]->isVisible());
    EXPECT_EQ(items[12], main->miPopupZoomout);
}

TEST_F(MainFormTest, HintsReachTheStatusLineOnlyWhileOn)
{
    // With a bar in the text only the part behind it goes to the status line; without one the
    // whole text does.
    QStatusTipEvent tip(QStringLiteral("Short|The long part."));
    QCoreApplication::sendEvent(main, &tip);
    EXPECT_EQ(main->HintText(), QStringLiteral("The long part."));
    QStatusTipEvent plain(QStringLiteral("Open an existing project."));
    QCoreApplication::sendEvent(main, &plain);
    EXPECT_EQ(main->HintText(), QStringLiteral("Open an existing project."));
    // Switching hints off clears the current text at once, and later tips are ignored. SetUp turns
    // hints on again for the next test.
    main->SetShowHints(false);
    EXPECT_EQ(main->HintText(), QString());
    QCoreApplication::sendEvent(main, &tip);
    EXPECT_EQ(main->HintText(), QString());
}

TEST_F(MainFormTest, ExceptionHandlerFreesTheSplashAndWarnsExceptOnAbort)
{
    // The handler takes the splash window over: it has to leave SplashForm null even for EAbort,
    // which shows no message.
    SplashForm = new TFormAgreement();
    main->ApplicationHandleException(EAbort(""));
    EXPECT_EQ(SplashForm, nullptr);
    EXPECT_TRUE(dialogs.Shown.empty());
    main->ApplicationHandleException(Exception("Something failed."));
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].Text, "Something failed.");
    EXPECT_EQ(dialogs.Shown[0].Type, mtWarning);
    EXPECT_EQ(dialogs.Shown[0].Buttons, mbOK);

    // An exception thrown inside an event handler reaches the same handler, not the event loop.
    QTimer::singleShot(0, main, [] { throw Exception("From a handler."); });
    ProcessEvents();
    ASSERT_EQ(dialogs.Shown.size(), 2u);
    EXPECT_EQ(dialogs.Shown[1].Text, "From a handler.");
}

TEST_F(MainFormTest, SpecialModeGestureNeedsBothButtonsAndAllThreeKeys)
{
    QWidget *client = main->mdiArea_->viewport();
    // Qt::LeftButton is the button that caused the double click, while Buttons is the set held
    // down at that moment. The gesture depends on the latter.
    auto click = [&](Qt::MouseButtons Buttons, Qt::KeyboardModifiers Mods) {
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(5, 5), client->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Buttons, Mods);
        QCoreApplication::sendEvent(client, &e);
    };
    Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    // The first click has all three keys but one button, the second has both buttons but no Alt,
    // and neither may switch the mode. The complete gesture toggles, so repeating it turns the
    // mode off again.
    click(Qt::LeftButton, all);
    EXPECT_FALSE(SpecialMode);
    click(Qt::LeftButton | Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_FALSE(SpecialMode);
    click(Qt::LeftButton | Qt::RightButton, all);
    EXPECT_TRUE(SpecialMode);
    main->UpdateCaption();
    EXPECT_EQ(main->ModeText(), QStringLiteral("Special Mode"));
    click(Qt::LeftButton | Qt::RightButton, all);
    EXPECT_FALSE(SpecialMode);
    main->UpdateCaption();
}

TEST_F(MainFormTest, WelcomeStepFollowsTheChoiceAndStoresTheCheckBox)
{
    AppConfig->RecentProjects.Clear();
    // Choice 3 without a last project is the one row where an unticked box is not stored, so
    // ShowWelcome stays 1. In the last row the box is ticked, which keeps 1, and choice 2 leaves
    // the recent entry alone.
    struct Case {
        bool HasLast;
        int Result;
        uint8_t Choice;
        bool Checked;
        uint8_t ShowWelcomeAfter;
        int RecentAfter;
    } cases[] = {
        {false, QDialog::Accepted, 1, false, 0, 0}, // new project: the check box is stored
        {false, QDialog::Rejected, 0, false, 0, 0}, // Escape: stored too
        {false, QDialog::Accepted, 3, false, 1, 0}, // the last project without one: nothing stored
        {true, QDialog::Accepted, 3, false, 0, 0},  // the entry is taken out; the load fails, it stays out
        {true, QDialog::Accepted, 2, true, 1, 1},
    };
    for (const Case &c : cases) {
        while (!main->RecentProjectItems().isEmpty())
            main->RecentProjectItems().first()->trigger();
        AppConfig->RecentProjects.Clear();
        if (c.HasLast) {
            // The menu entries and the list in the configuration are separate, so both are filled,
            // just as both were emptied above.
            main->AddRecentProject("/p/Last.prj");
            AppConfig->RecentProjects.Add("/p/Last.prj");
        }
        // Set again for each case, because an earlier one may have stored 0 and the dialog would
        // then not come up.
        AppConfig->ShowWelcome = 1;
        std::string last;
        // Stands in for running the dialog: it reads what the dialog was given, sets the box and
        // the choice as a user would, and returns the result code.
        main->ExecWelcome = [&](TFWelcomeScreen &D) {
            last = D.lblFileName->text().toStdString();
            EXPECT_EQ(D.btnLastPrj->isEnabled(), c.HasLast);
            D.SetShowAtStartup(c.Checked);
            D.Choice = c.Choice;
            return c.Result;
        };
        main->ShowWelcome();
        // The path was added as "/p/Last.prj"; the dialog shows it in lower case.
        EXPECT_EQ(last, c.HasLast ? "/p/last.prj" : "");
        // The cast makes the choice print as a number; a uint8_t would be written as a character.
        EXPECT_EQ(AppConfig->ShowWelcome, c.ShowWelcomeAfter) << int(c.Choice);
        EXPECT_EQ(main->RecentProjectItems().size(), c.RecentAfter) << int(c.Choice);
    }
    // Switched off: no dialog at all.
    AppConfig->ShowWelcome = 0;
    bool shown = false;
    main->ExecWelcome = [&](TFWelcomeScreen &) {
        shown = true;
        return int(QDialog::Rejected);
    };
    main->ShowWelcome();
    EXPECT_FALSE(shown);
    main->ExecWelcome = nullptr;
    AppConfig->RecentProjects.Clear();
    while (!main->RecentProjectItems().isEmpty())
        main->RecentProjectItems().first()->trigger();
}

TEST_F(MainFormTest, WelcomeKeysChooseAlsoWithoutALastProject)
{
    struct Case {
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        uint8_t Choice;
    } cases[] = {{Qt::Key_N, Qt::NoModifier, 1}, {Qt::Key_O, Qt::AltModifier, 2}, {Qt::Key_L, Qt::NoModifier, 3}};
    for (const Case &c : cases) {
        // A new dialog for each key, so neither Choice nor the result can carry over. L must give
        // 3 although its button is disabled, so the keys cannot simply click the buttons. The
        // letters work with Alt, as O shows, and without it.
        TFWelcomeScreen dialog(main, "");
        EXPECT_FALSE(dialog.btnLastPrj->isEnabled());
        QKeyEvent key(QEvent::KeyPress, c.Key, c.Mods);
        QCoreApplication::sendEvent(&dialog, &key);
        EXPECT_EQ(dialog.Choice, c.Choice);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

TEST_F(MainFormTest, SaveConfigurationTakesTheLiveStateOfToolbarAndStatusLine)
{
    main->SetToolbarVisible(true);
    main->SetStatusLineVisible(false);
    main->SetShowHints(false);
    main->SetToolbarShowHints(false);
    main->tbToolbar->SetToolbarAlign(alLeft);
    main->SaveConfiguration();
    // A second TConfig reads the file again, so the values checked come from disk and not from the
    // live AppConfig.
    TConfig reread(AppConfig->FileName);
    reread.Load();
    EXPECT_EQ(reread.ToolbarVisible, 1);
    EXPECT_EQ(reread.StatusLineVisible, 0);
    EXPECT_EQ(reread.ShowHints, 0);
    EXPECT_EQ(reread.ToolbarShowHints, 0);
    // alLeft is stored as the number 3, so the file depends on that value staying the same.
    EXPECT_EQ(reread.ToolbarAlign, 3);
    main->SetStatusLineVisible(true);
    main->SetShowHints(true);
    main->tbToolbar->SetToolbarAlign(alTop);
}

} // namespace
