// What the classify window and the diagram take from the settings once the program is up: the QE
// options of the open project (else the configuration's defaults), the default diagram style, the
// text block editor; and the main window's message waits and GLR options.
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include "diagram/elements/infoblock.h"
#include "diagram/forms/configdialog.h"
#include "expressions/classify.h"
#include "shell/forms/mainform.h"
#include "shell/forms/projectmanager.h"
#include "shell/forms/startup.h"
#include "shell/forms/texteditor.h"
#include "shell/settings/config.h"
#include "support/shelltest.h"

namespace {

// Modules and main window are built once for the suite, while the dialogs and the open project are
// set up and cleared for each test.
class SettingHooks : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WriteTestConfig(false, false);
        InitModules();
        main = new TMainForm();
        main->Initialize();
        // The constructor leaves Starting set, so it is cleared by hand here, where the main
        // sequence does not run.
        main->Starting = false;
    }
    static void TearDownTestSuite()
    {
        // The window is freed while the modules still exist; the false argument ends them without
        // writing the ini.
        delete main;
        main = nullptr;
        DoneModules(false);
    }
    void SetUp() override
    {
        SetUserDialogs(&dialogs);
        // The replacement accepts the new project at once, so NewProject runs without a window
        // that nobody would answer.
        ProjectManager->NewProjectDialog = [](TProjectHeader &, std::string &, std::string &) { return true; };
    }
    void TearDown() override
    {
        // Closing a project may ask questions; the queued answers are all No.
        dialogs.Answers = {mrNo, mrNo, mrNo};
        // An exception must not cut the teardown short: the user dialogs point into this fixture
        // and have to be reset before it is destroyed.
        try {
            ProjectManager->CloseProject(true);
        } catch (...) {
        }
        ProcessEvents();
        SetUserDialogs(nullptr);
    }
    static TMainForm *main;
    THeadlessDialogs dialogs;
};
TMainForm *SettingHooks::main = nullptr;

TEST_F(SettingHooks, QEOptionsFollowTheOpenProjectElseTheConfiguration)
{
    ASSERT_FALSE(ProjectManager->HasProject());
    // The values alternate between 1 and 0, so an option read from its neighbour's field would
    // show.
    AppConfig->QEPreserveCapital = 1;
    AppConfig->QEConfirmExps = 0;
    AppConfig->QEAutoSync = 1;
    AppConfig->QESpacesAsDots = 0;
    EXPECT_TRUE(QEOptions().QEPreserveCapital());
    EXPECT_FALSE(QEOptions().QEConfirmExps());
    EXPECT_TRUE(QEOptions().QEAutoSync());
    EXPECT_FALSE(QEOptions().QESpacesAsDots());

    ProjectManager->NewProject();
    ASSERT_TRUE(ProjectManager->HasProject());
    TProjectOptions &project = ProjectManager->RootNode()->ProjectOptions;
    // The project gets the opposite of the configuration: QEPreserveCapital is 1 there and 0 here,
    // so the result tells which source was read.
    project.QEPreserveCapital = 0;
    project.QEConfirmExps = 1;
    project.QEConfirmLabels = 1;
    project.QEAutoRoleAssign = 0;
    EXPECT_FALSE(QEOptions().QEPreserveCapital());
    EXPECT_TRUE(QEOptions().QEConfirmExps());
    EXPECT_TRUE(QEOptions().QEConfirmLabels());
    EXPECT_FALSE(QEOptions().QEAutoRoleAssign());
    // The environment's options stay the configuration's.
    EXPECT_TRUE(QEOptions().QEAutoSync());
    EXPECT_FALSE(QEOptions().QESpacesAsDots());
}

TEST_F(SettingHooks, DiagramTakesTheDefaultStyleAndTheTextEditor)
{
    ASSERT_TRUE(ConfiguredDrawingStyle);
    EXPECT_EQ(ConfiguredDrawingStyle(), AppConfig->DrawingStyle.get());

    ASSERT_TRUE(TextBlockEditor);
    // The editor is modal and blocks its caller, so the action is queued first and runs inside the
    // editor's own event loop, where it finds the editor as the active modal window.
    QTimer::singleShot(0, [] {
        auto *editor = dynamic_cast<TFormTextEditor *>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->Lines(), (std::vector<std::string>{"first", "second"}));
        editor->SetLines({"changed"});
        editor->accept();
    });
    std::vector<std::string> lines = {"first", "second"};
    EXPECT_TRUE(TextBlockEditor("Text block", lines));
    EXPECT_EQ(lines, std::vector<std::string>{"changed"});

    QTimer::singleShot(0, [] {
        if (auto *editor = dynamic_cast<TFormTextEditor *>(QApplication::activeModalWidget()))
            editor->reject();
    });
    // A rejected editor returns false and leaves the lines as the accepted edit before it made
    // them.
    EXPECT_FALSE(TextBlockEditor("Text block", lines));
    EXPECT_EQ(lines, std::vector<std::string>{"changed"});
}

// The wait of a step-by-step run returns once a message has run; the GLR option is the
// configuration's.
TEST_F(SettingHooks, MainWindowWaitsForMessagesAndGivesTheGLROption)
{
    bool fired = false;
    QTimer::singleShot(5, [&] { fired = true; });
    // WaitMessage may return for some other message than the timer's, so the loop repeats until
    // the flag is set.
    while (!fired)
        main->WaitMessage();
    EXPECT_TRUE(fired);
    AppConfig->GLRAutoSync = 1;
    EXPECT_TRUE(main->GLRAutoSync());
    AppConfig->GLRAutoSync = 0;
    EXPECT_FALSE(main->GLRAutoSync());
    EXPECT_TRUE(main->DiagramWindows().empty());
}

} // namespace
