// Module initialisation and exit order, the main sequence from splash to shutdown, and the hand-over
// of a second start.
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

#include "engine/classreg.h"
#include "engine/radio.h"
#include "engine/sysinfo.h"
#include "expressions/expcache.h"
#include "grammar/editlock.h"
#include "shell/forms/application.h"
#include "shell/forms/mainform.h"
#include "shell/forms/projectmanager.h"
#include "shell/forms/singleinstance.h"
#include "shell/forms/startup.h"
#include "shell/settings/config.h"
#include "shell/settings/options.h"
#include "support/shelltest.h"
#include "engine/forms/formutil.h"
#include "ui/fchild.h"
#include "ui/placement.h"
#include "ui/tinycap.h"
#include <map>

namespace {

// The exact trace of InitModules, 13 steps. A module added, dropped or moved there has to be
// changed here too.
const std::vector<std::string> kInitOrder = {
    "InitClassTypes",    "InitSpecialMode", "InitRadioStations",  "RegisterMemDBClasses", "InitSystemInfo",
    "LoadDragCursors",   "InitAppOptions",  "InitAppConfig",      "InitEditorLocker",     "InitIGClasses",
    "InitWindowsNewLook", "InitDrawingUnit", "InitProjectManager",
};

// The reverse of the start order, limited to the seven modules that leave a trace at the end; drag
// cursors and class registrations, for example, have no step here.
const std::vector<std::string> kDoneOrder = {
    "DoneProjectManager", "DoneEditorLocker", "DoneAppConfig",   "DoneAppOptions",
    "DoneSystemInfo",     "DoneRadioStations", "DoneClassTypes",
};

// Named after the running test program, as the settings files are when the modules start inside
// it.
std::string IniFile()
{
    return TestConfigDir() + "/" + TestProgramName() + ".ini";
}

// Cuts at the end of the vector instead of reading past it: with five elements, From 3 and Count
// 10 give elements 3 and 4, and From 5 gives none. A trace that is too short thus fails in the
// comparison.
std::vector<std::string> Slice(const std::vector<std::string> &V, size_t From, size_t Count)
{
    if (From >= V.size())
        return {};
    return std::vector<std::string>(V.begin() + From, V.begin() + std::min(V.size(), From + Count));
}

// Returns the size when the step is missing. The tests below read equal to the size as absent and
// less than the size as present.
size_t IndexOf(const std::vector<std::string> &V, const std::string &S)
{
    return std::find(V.begin(), V.end(), S) - V.begin();
}

TEST(Startup, ModulesStartInOrderAndEndInReverseWritingTheIni)
{
    // Any older file is removed, so the check at the end proves that DoneModules wrote it.
    RemoveFile(IniFile());
    ClearTrace();
    InitModules();
    EXPECT_EQ(Trace(), kInitOrder);
    ASSERT_NE(ClassTypes, nullptr);
    ASSERT_NE(DatabaseStation, nullptr);
    ASSERT_NE(SystemInfo, nullptr);
    ASSERT_NE(AppOptions, nullptr);
    ASSERT_NE(AppConfig, nullptr);
    ASSERT_NE(EditorLocker, nullptr);
    ASSERT_NE(ProjectManager, nullptr);
    ASSERT_NE(ProjectManager->ExpCache(), nullptr);
    EXPECT_EQ(ProjectManager->ExpCache()->IG(), nullptr);
    EXPECT_EQ(AppConfig->FileName, ConfigFileName(AppOptions->ConfigDir, TestProgramName()));

    // Each station announces that it closes before the registry goes.
    std::vector<std::string> closing;
    int16_t stationCount = 0;
    // Each listener notes whether ClassTypes still exists when the closing message arrives. Three
    // stations must give three entries, all of them with the registry alive.
    for (TRadioStation *s : {TableChangeStation, DataChangeStation, DatabaseStation})
        s->AddListener(&closing, [&closing, &stationCount](TRadioStation &, int16_t &Msg, void *) {
            if (Msg == rmStationClosing) {
                closing.push_back(ClassTypes ? "registry alive" : "registry gone");
                ++stationCount;
            }
        });
    InitModules(); // a second call repeats nothing
    EXPECT_EQ(Trace().size(), kInitOrder.size());

    ClearTrace();
    DoneModules();
    EXPECT_EQ(Trace(), kDoneOrder);
    EXPECT_EQ(stationCount, 3);
    EXPECT_EQ(closing, std::vector<std::string>(3, "registry alive"));
    EXPECT_EQ(ClassTypes, nullptr);
    EXPECT_EQ(DatabaseStation, nullptr);
    EXPECT_EQ(AppConfig, nullptr);
    EXPECT_EQ(AppOptions, nullptr);
    EXPECT_EQ(ProjectManager, nullptr);
    EXPECT_TRUE(FileExists(IniFile()));
}

TEST(Startup, ExitWithoutWritingTheIni)
{
    RemoveFile(IniFile());
    InitModules();
    DoneModules(false);
    EXPECT_FALSE(FileExists(IniFile()));
}

// The whole sequence up to the message loop, closing the main window once it runs.
TEST(Startup, MainSequenceRunsInOrderAndSavesOnExit)
{
    // AutoSaveDesktop is on, which is what brings the SaveConfiguration step into the trace.
    WriteTestConfig(false, true);
    ClearTrace();
    TRunOptions options;
    options.InstanceFolder = QString::fromStdString(TestRuntimeDir() + "/seq");
    // The main window closes once the program is ready, so RunMainSequence returns without anyone
    // closing it.
    options.ExitWhen = QStringLiteral("ready");
    EXPECT_EQ(RunMainSequence(options), 0);

    const std::vector<std::string> &t = Trace();
    EXPECT_EQ(Slice(t, 0, kInitOrder.size()), kInitOrder);
    // The steps between module start and module end. The window is destroyed before the
    // configuration is saved, and both come before the modules go, since saving needs AppConfig.
    std::vector<std::string> sequence = {
        "Main: button look",
        "Main: splash",
        "Main: create main window",
        "FormCreate",
        "Initialize",
        "Initialize: sentence cache",
        "Initialize: configuration",
        "Initialize: recent projects",
        "Initialize: tools menu",
        "Initialize: zoom menu",
        "Initialize: toolbar",
        "Initialize: hints and status line",
        "Initialize: enabled",
        "Initialize: subscribed",
        "Main: free splash",
        "ShowWelcome",
        "Main: message loop",
        "MainForm closed",
        "Main: message loop ended",
        "MainForm destroyed",
        "SaveConfiguration",
    };
    EXPECT_EQ(Slice(t, kInitOrder.size(), sequence.size()), sequence);
    EXPECT_EQ(Slice(t, kInitOrder.size() + sequence.size(), kDoneOrder.size()), kDoneOrder);
    // The slices alone would not notice extra steps after the last one. The total is 13 + 21 + 7 =
    // 41.
    EXPECT_EQ(t.size(), kInitOrder.size() + sequence.size() + kDoneOrder.size());
    EXPECT_TRUE(FileExists(IniFile()));
    EXPECT_EQ(MainForm, nullptr);
}

TEST(Startup, WithoutAutoSaveDesktopTheConfigurationIsNotWritten)
{
    WriteTestConfig(false, false);
    ClearTrace();
    TRunOptions options;
    options.InstanceFolder = QString::fromStdString(TestRuntimeDir() + "/seq");
    options.ExitWhen = QStringLiteral("ready");
    EXPECT_EQ(RunMainSequence(options), 0);
    EXPECT_EQ(IndexOf(Trace(), "SaveConfiguration"), Trace().size());
    // The window did reach its end, so the missing save is not due to a sequence that stopped
    // early.
    EXPECT_LT(IndexOf(Trace(), "MainForm destroyed"), Trace().size());
}

TEST(Startup, MainWindowDestroyedWhileStartingSavesNothing)
{
    // Automatic saving is on, so only the Starting flag can be what holds the save back.
    WriteTestConfig(false, true);
    InitModules();
    ClearTrace();
    auto *main = new TMainForm();
    EXPECT_TRUE(main->Starting);
    EXPECT_FALSE(main->isEnabled());
    delete main;
    EXPECT_EQ(IndexOf(Trace(), "SaveConfiguration"), Trace().size());
    DoneModules();
}

// Tool windows and MDI children are freed before the configuration is saved, so their placements
// reach the file.
TEST(Startup, PlacementsOfOpenWindowsReachTheSavedConfiguration)
{
    WriteTestConfig(false, true);
    InitModules();
    // The store writes into AppConfig, so it has to be unset before DoneModules frees that object.
    TConfigPlacementStore<TConfig, TWindowRect> placements(AppConfig);
    SetPlacementStore(&placements);
    auto *main = new TMainForm();
    main->Initialize();
    // A window still marked as starting would save nothing when destroyed.
    main->Starting = false;
    auto *palette = TFBasic::Create<TTinyCaptionBox>(main, WindowIDs::Constraints);
    palette->show();
    palette->move(123, 45);
    auto *child = TFBasic::Create<TFMDIChild>(main, WindowIDs::GLR);
    ShowChildForm(child);
    child->SetBounds(QRect(10, 20, 300, 200));
    ProcessEvents();
    // Deleting the main window frees the palette and the child with it. The store must still be
    // set at this moment to receive their placements.
    delete main;
    SetPlacementStore(nullptr);
    // Copied now, because AppConfig no longer exists after DoneModules.
    std::string file = AppConfig->FileName;
    DoneModules();

    // A fresh object reads the file, so the values checked come from disk and not from memory.
    TConfig saved(file);
    saved.Load();
    std::map<int16_t, TWindowRect> stored;
    for (const auto &w : saved.Windows)
        stored[w->WindowID] = w->WindowBounds;
    // Checked before the lookup, because the index operator would add an empty entry for a missing
    // window.
    ASSERT_TRUE(stored.count(WindowIDs::Constraints));
    EXPECT_EQ(stored[WindowIDs::Constraints].Left, 123);
    EXPECT_EQ(stored[WindowIDs::Constraints].Top, 45);
    ASSERT_TRUE(stored.count(WindowIDs::GLR));
    EXPECT_EQ(stored[WindowIDs::GLR].Left, 10);
    // Right is left plus width, 10 + 300 = 310; QRect's own right() would give 309.
    EXPECT_EQ(stored[WindowIDs::GLR].Right, 310);
}

// A first instance runs in another thread; the sequence hands over to it, ends with 0 and saves
// nothing.
TEST(Startup, SecondStartHandsOverAndSavesNothing)
{
    QString folder = QString::fromStdString(TestRuntimeDir() + "/handover");
    std::atomic<int> activations{0};
    QThread thread;
    TSingleInstance *first = nullptr;
    std::atomic<bool> listening{false};
    // Without a context object the handler runs in the new thread. That thread can answer while
    // RunMainSequence keeps this one busy.
    QObject::connect(&thread, &QThread::started, [&] {
        first = new TSingleInstance(folder);
        first->OnActivate = [&] { ++activations; };
        listening = first->Listen();
    });
    thread.start();
    // The sequence may start only when the instance is listening; otherwise it would find nobody
    // and start up itself.
    while (!listening)
        QThread::msleep(5);

    RemoveFile(IniFile());
    ClearTrace();
    TRunOptions options;
    options.InstanceFolder = folder;
    EXPECT_EQ(RunMainSequence(options), 0);
    EXPECT_EQ(activations.load(), 1);
    EXPECT_LT(IndexOf(Trace(), "HandedOver"), Trace().size());
    // IndexOf compares whole strings, so this says that the main window's initialisation never
    // began.
    EXPECT_EQ(IndexOf(Trace(), "Initialize"), Trace().size());
    // The modules were started and are ended again on this path, but with the variant that skips
    // the ini.
    EXPECT_LT(IndexOf(Trace(), "DoneAppOptions (not saved)"), Trace().size());
    EXPECT_FALSE(FileExists(IniFile()));

    // Deleted in the thread it lives in, and before quit, while that thread's event loop can still
    // run the call.
    QMetaObject::invokeMethod(first, [&] { delete first; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}

} // namespace
