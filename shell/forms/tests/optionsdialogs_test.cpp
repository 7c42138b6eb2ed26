// The options dialogs: the environment options load the main window's and the configuration's
// values, store exactly what was changed, keep the sample font within its sizes, disable the other
// windows while open and restore the toolbar on Cancel; the project options edit the defaults or
// the open project's options, clamp the tuple limits, fill empty directories and follow the INI.
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <gtest/gtest.h>

#include "engine/services.h"
#include "engine/sysinfo.h"
#include "expressions/forms/expedbx.h"
#include "shell/forms/docwindows.h"
#include "shell/forms/mainform.h"
#include "shell/forms/optionsdialogs.h"
#include "shell/forms/projectmanager.h"
#include "shell/forms/startup.h"
#include "shell/settings/config.h"
#include "shell/settings/options.h"
#include "shell/settings/projectmodel.h"
#include "support/shelltest.h"

namespace {

// The main window and the configuration are built once and shared by the whole suite; just the
// scripted dialogs are new for each test. A value that a test changes in AppConfig or on the main
// window carries over to the next one, so the tests put back what later ones rely on.
class OptionsDialogs : public ::testing::Test {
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
        // The window goes before the modules it was built on, the reverse of the set-up order.
        delete main;
        main = nullptr;
        DoneModules(false);
    }
    void SetUp() override { SetUserDialogs(&dialogs); }
    // Covers tests that stop halfway: a failed ASSERT returns at once and can leave the dialog, a
    // project or subwindows behind on the shared main window.
    void TearDown() override
    {
        if (OptionsEnvironmentDialog)
            OptionsEnvironmentDialog->Cancel();
        ProcessEvents();
        if (ProjectManager && ProjectManager->HasProject()) {
            // Answers the question about unsaved changes with No. Exceptions are swallowed so that
            // the remaining steps still run.
            dialogs.Answers = {mrNo};
            try {
                ProjectManager->CloseProject(true);
            } catch (...) {
            }
        }
        // subWindowList returns its own list, so deleting a window does not disturb the loop.
        for (QMdiSubWindow *sub : main->mdiArea_->subWindowList())
            delete sub;
        ProcessEvents();
        // The scripted dialogs are a member of the fixture, so the pointer to them must be dropped
        // before the fixture is destroyed.
        SetUserDialogs(nullptr);
    }
    // Saves the configuration to a scratch file by swapping its file name for the time of the
    // call. Comparing two such snapshots covers every setting that Save writes, not just those a
    // test thinks of.
    static std::vector<uint8_t> ConfigBytes()
    {
        std::string f = TestHome() + "/snapshot.cfg";
        std::string old = AppConfig->FileName;
        AppConfig->FileName = f;
        AppConfig->Save();
        AppConfig->FileName = old;
        std::ifstream in(f, std::ios::binary);
        // The empty braces make a default iterator, which stands for the end of the stream, so the
        // whole file is read.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // Gives the names in toolbar order, so comparing two lists notices a moved button as well as a
    // missing one.
    static std::vector<std::string> ToolbarNames()
    {
        std::vector<std::string> names;
        for (const auto &e : main->tbToolbar->ButtonList)
            names.push_back(e->ControlName);
        return names;
    }
    static TMainForm *main;
    THeadlessDialogs dialogs;
};
TMainForm *OptionsDialogs::main = nullptr;

TEST_F(OptionsDialogs, EnvironmentLoadsTheWindowAndTheConfiguration)
{
    // The flags mix 0 and 1, so a dialog that ticked all of its boxes or none of them would fail
    // the checks below.
    AppConfig->UndoAfterSave = 0;
    AppConfig->QEAutoSync = 1;
    AppConfig->QESpacesAsDots = 0;
    AppConfig->ExpressionFont.Name = "Courier";
    AppConfig->ExpressionFont.Size = 12;
    main->SetShowHints(false);
    main->SetStatusLineVisible(false);
    auto *child = new QWidget;
    QMdiSubWindow *sub = main->mdiArea_->addSubWindow(child);
    sub->show();

    TOptionsEnvironmentDialog *d = ShowEnvironmentOptions();
    EXPECT_EQ(ShowEnvironmentOptions(), d); // a second opening brings the same dialog to the front
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Environment Options"));
    EXPECT_EQ(d->nbPages->currentIndex(), 0);
    EXPECT_EQ(d->HelpContext, 2223);
    EXPECT_FALSE(d->cbDesktopHints->isChecked());
    EXPECT_FALSE(d->cbDesktopStatus->isChecked());
    EXPECT_TRUE(d->cbDesktopToolbar->isChecked());
    EXPECT_FALSE(d->cbUndoAfterSave->isChecked());
    EXPECT_TRUE(d->cbQEAutoSync->isChecked());
    EXPECT_FALSE(d->eFontTest->SpacesAsDots());
    EXPECT_EQ(d->eFontTest->font().family(), QStringLiteral("Courier"));
    EXPECT_EQ(d->eFontTest->DisplayText(), "<Meeting> takes place in <Room>");
    // The button ids lie one below the alignment values: checking id 1 in the next test gives
    // alBottom, whose value is therefore 2.
    EXPECT_TRUE(d->rgToolbarAlignment->button(main->tbToolbar->ToolbarAlign - 1)->isChecked());
    // The command list: buttons by order number, the short hint as text, rows of 28 pixels.
    ASSERT_GT(d->lbCommands->count(), 20);
    EXPECT_EQ(d->lbCommands->item(0)->text(), QStringLiteral("New Project"));
    EXPECT_EQ(d->lbCommands->visualItemRect(d->lbCommands->item(0)).height(), 28);
    // Starts at 1 to compare each button with the one before it; equal order numbers are allowed.
    for (size_t i = 1; i < d->lbCommands->Buttons.size(); ++i)
        EXPECT_LE(d->lbCommands->Buttons[i - 1]->OrderNr(), d->lbCommands->Buttons[i]->OrderNr());
    // While open: the other windows, the toolbar and the automatic pop-ups are off.
    EXPECT_FALSE(sub->isEnabled());
    EXPECT_FALSE(main->tbToolbar->isEnabled());
    EXPECT_EQ(main->pnlStatusLine->contextMenuPolicy(), Qt::NoContextMenu);

    // The toolbar page is the exception to the rule above: it enables the toolbar and puts it into
    // customizing, and leaving the page disables it again. The help context follows the page, from
    // 2223 to 2225.
    d->SelectPage(TOptionsEnvironmentDialog::pgToolbar);
    // Leaves a picture of the page for viewing; the result of save is not checked, so a failed
    // write does not fail the test.
    d->grab().save(QString::fromStdString(std::string(ORV_BINARY_DIR) + "/environment-options-toolbar.png"));
    EXPECT_EQ(d->HelpContext, 2224);
    EXPECT_TRUE(main->tbToolbar->isEnabled());
    EXPECT_TRUE(main->tbToolbar->Customizing);
    d->SelectPage(TOptionsEnvironmentDialog::pgTasks);
    EXPECT_EQ(d->HelpContext, 2225);
    EXPECT_FALSE(main->tbToolbar->isEnabled());
    // The sample follows the check box at once, without waiting for OK.
    d->cbQESpacesAsDots->setChecked(true);
    EXPECT_TRUE(d->eFontTest->SpacesAsDots());

    // The close box: everything is switched on again and the dialog is gone.
    d->close();
    // The pending events run before the pointer is checked, which gives a deferred deletion its
    // turn.
    ProcessEvents();
    EXPECT_EQ(OptionsEnvironmentDialog, nullptr);
    EXPECT_TRUE(sub->isEnabled());
    EXPECT_TRUE(main->tbToolbar->isEnabled());
    EXPECT_FALSE(main->tbToolbar->Customizing);
    EXPECT_EQ(main->pnlStatusLine->contextMenuPolicy(), Qt::CustomContextMenu);
    // The window is shared, so the two settings switched off at the start are switched on again.
    main->SetStatusLineVisible(true);
    main->SetShowHints(true);
}

TEST_F(OptionsDialogs, EnvironmentOKStoresExactlyWhatChanged)
{
    TOptionsEnvironmentDialog *d = ShowEnvironmentOptions();
    // The snapshot is taken before OK, so any byte that an untouched dialog writes differently
    // shows up below.
    std::vector<uint8_t> before = ConfigBytes();
    d->OK();
    ProcessEvents();
    EXPECT_EQ(ConfigBytes(), before); // nothing changed: the same file

    d = ShowEnvironmentOptions();
    // Settings that the test leaves alone are copied as well, to show that OK does not disturb
    // them.
    uint8_t undo = AppConfig->UndoAfterSave, welcome = AppConfig->ShowWelcome, warning = AppConfig->GLRShowWarning;
    uint8_t autoSave = AppConfig->AutoSaveDesktop, activate = AppConfig->DesktopAutoActivate;
    // Inverting the present value makes this a real change whatever the configuration holds: 0
    // ticks the box and must be stored as 1, while 1 clears it and must be stored as 0.
    d->cbUndoAfterSave->setChecked(!undo);
    d->cbDesktopHints->setChecked(false);
    d->cbToolbarShowHints->setChecked(false);
    d->rgToolbarAlignment->button(1)->setChecked(true); // bottom
    d->OK();
    ProcessEvents();
    EXPECT_EQ(AppConfig->UndoAfterSave, undo ? 0 : 1);
    EXPECT_EQ(AppConfig->ShowWelcome, welcome);
    EXPECT_EQ(AppConfig->GLRShowWarning, warning);
    EXPECT_EQ(AppConfig->AutoSaveDesktop, autoSave);
    EXPECT_EQ(AppConfig->DesktopAutoActivate, activate);
    // The four "now" settings act on the main window at once.
    EXPECT_FALSE(main->ShowHints());
    EXPECT_FALSE(main->miStatusShowHints->isChecked());
    EXPECT_FALSE(main->ToolbarShowHints());
    EXPECT_FALSE(main->miToolbarShowTooltips->isChecked());
    EXPECT_EQ(main->tbToolbar->ToolbarAlign, alBottom);
    // Undoes the changes for the tests that follow; the Cancel test expects the toolbar at the
    // top.
    main->SetShowHints(true);
    main->SetToolbarShowHints(true);
    main->tbToolbar->SetToolbarAlign(alTop);
    AppConfig->UndoAfterSave = undo;
}

TEST_F(OptionsDialogs, EnvironmentSampleFontKeepsToItsSizes)
{
    TOptionsEnvironmentDialog *d = ShowEnvironmentOptions(TOptionsEnvironmentDialog::pgTasks);
    TFont f = AppConfig->ExpressionFont;
    f.Name = "Serif";
    f.Size = 28;
    // Replaces the modal font dialog: it picks 28 points and returns true, as if the user had
    // accepted.
    TOptionsEnvironmentDialog::FontDialog() = [](QWidget *, QFont &F) {
        F.setPointSize(28);
        return true;
    };
    int sampleSize = d->eFontTest->font().pointSize();
    d->btnFont->click();
    EXPECT_EQ(d->eFontTest->font().pointSize(), sampleSize); // 28 points: the sample stays
    // The choice itself is kept in DialogFont even though the sample refuses to show it.
    EXPECT_EQ(d->DialogFont.Size, 28);
    TFont small = d->DialogFont;
    small.Size = -14; // a size taken as a positive value
    // Turned positive, -14 becomes 14, which the sample does accept, unlike 28.
    d->FontChosen(small);
    EXPECT_EQ(d->eFontTest->font().pointSize(), 14);
    d->FontChosen(f);
    d->OK();
    ProcessEvents();
    EXPECT_EQ(AppConfig->ExpressionFont.Size, 28); // OK stores the dialog's font anyway
    EXPECT_EQ(AppConfig->ExpressionFont.Name, "Serif");
    // The hook is static and outlives this test, so it has to be cleared.
    TOptionsEnvironmentDialog::FontDialog() = nullptr;
}

TEST_F(OptionsDialogs, EnvironmentCancelRestoresTheToolbar)
{
    std::vector<std::string> stored = ToolbarNames();
    // The test takes buttons off twice, so the toolbar needs a few to start with.
    ASSERT_GT(stored.size(), 3u);
    TOptionsEnvironmentDialog *d = ShowEnvironmentOptions(TOptionsEnvironmentDialog::pgToolbar);
    EXPECT_EQ(d->nbPages->currentIndex(), TOptionsEnvironmentDialog::pgToolbar);
    QWidget *first = main->tbToolbar->ButtonList.front()->Control;
    main->tbToolbar->RemoveButton(first); // dragged off the toolbar
    EXPECT_NE(ToolbarNames(), stored);
    d->Cancel();
    ProcessEvents();
    EXPECT_EQ(ToolbarNames(), stored);
    EXPECT_EQ(main->tbToolbar->ToolbarAlign, alTop);

    // OK keeps the change and stores it as the configuration's layout.
    d = ShowEnvironmentOptions(TOptionsEnvironmentDialog::pgToolbar);
    // The same removal as before, this time ended with OK.
    main->tbToolbar->RemoveButton(main->tbToolbar->ButtonList.front()->Control);
    std::vector<std::string> changed = ToolbarNames();
    d->OK();
    ProcessEvents();
    std::vector<std::string> configured;
    for (const auto &b : AppConfig->Buttons)
        configured.push_back(b->ControlName);
    EXPECT_EQ(configured, changed);
    // "Reset Toolbar" puts every button back by its order number.
    d = ShowEnvironmentOptions(TOptionsEnvironmentDialog::pgToolbar);
    // The starting layout can serve as the expected result because it is itself in order number
    // order. The dialog is still on its toolbar page, so customizing stays on.
    d->btnResetToolbar->click();
    EXPECT_TRUE(main->tbToolbar->Customizing);
    EXPECT_EQ(ToolbarNames(), stored);
    // Stores the complete toolbar again, so the shared configuration does not keep the shortened
    // layout.
    d->OK();
    ProcessEvents();
}

TEST_F(OptionsDialogs, ProjectOptionsWithoutAProjectEditTheDefaults)
{
    // Without a project the dialog works on the defaults in AppConfig; an open project would make
    // it edit that project's options instead.
    ASSERT_FALSE(ProjectManager->HasProject());
    AppConfig->FactDocTuples = 5;
    AppConfig->TableDocTuples = 6;
    AppConfig->GLRAutoKey = 0;
    AppConfig->QEEmptyExps = 1;
    std::vector<uint8_t> before = ConfigBytes();
    {
        // The dialog is never run modally: its buttons are clicked directly, and the end of the
        // block destroys it before the results are read.
        TOptionsProjectDialog d(main);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Default Project Options"));
        EXPECT_EQ(d.spFactNrTuples->value(), 5);
        EXPECT_EQ(d.spTableNrTuples->value(), 6);
        // The dialog is never shown, so isVisible would be false for every box in it; isVisibleTo
        // tells whether this one has been hidden itself.
        EXPECT_FALSE(d.cbQEEmptyExps->isVisibleTo(&d));
        d.SelectPage(TOptionsProjectDialog::pgDocumentation);
        EXPECT_EQ(d.HelpContext, 2312);
        d.grab().save(QString::fromStdString(std::string(ORV_BINARY_DIR) + "/project-options-documentation.png"));
        d.btnCancel->click();
    }
    EXPECT_EQ(ConfigBytes(), before);
    {
        TOptionsProjectDialog d(main);
        d.cbGLRAutoKey->setChecked(true);
        // Typed values outside 0 to 256 are brought into the range.
        d.spFactNrTuples->findChild<QLineEdit *>()->setText("300");
        // The text goes into the inner line edit as typed input would, not through setValue. On
        // OK, 300 becomes 256 and -5 becomes 0.
        d.spTableNrTuples->findChild<QLineEdit *>()->setText("-5");
        d.btnOK->click();
    }
    EXPECT_EQ(AppConfig->GLRAutoKey, 1);
    EXPECT_EQ(AppConfig->FactDocTuples, 256);
    EXPECT_EQ(AppConfig->TableDocTuples, 0);
    // OK stores 0 here although the value was 1 and the hidden box was not touched.
    EXPECT_EQ(AppConfig->QEEmptyExps, 0);
    // With the four expected changes taken back, the snapshot comparison covers all the rest.
    AppConfig->GLRAutoKey = 0;
    AppConfig->FactDocTuples = 5;
    AppConfig->TableDocTuples = 6;
    AppConfig->QEEmptyExps = 1;
    EXPECT_EQ(ConfigBytes(), before); // nothing else changed
}

TEST_F(OptionsDialogs, ProjectOptionsOfAnOpenProjectMarkItModified)
{
    ProjectManager->ShowProjectWindow = false;
    // Stands in for the new project dialog and accepts with the header and both strings unchanged.
    ProjectManager->NewProjectDialog = [](TProjectHeader &, std::string &, std::string &) { return true; };
    ProjectManager->NewProject();
    TProjectRootNode *root = ProjectManager->RootNode();
    ASSERT_NE(root, nullptr);
    // Cleared after the project is made, so from here on just the options dialog can set it.
    ProjectManager->Modified = false;
    // Set before the documentation page is created, which takes its number of tuples from the
    // project.
    root->ProjectOptions.TableDocTuples = 7;
    TProjectOptions defaults = AppConfig->DefaultProjectOptions();
    auto *td = TFBasic::Create<TFormTableDocumentation>(main, nullptr, nullptr);
    EXPECT_EQ(td->DocTable->NrOfTuples, 7);
    {
        TOptionsProjectDialog d(main);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Project Options"));
        EXPECT_EQ(d.spTableNrTuples->value(), 7);
        d.btnOK->click();
    }
    EXPECT_FALSE(ProjectManager->Modified); // nothing changed
    {
        TOptionsProjectDialog d(main);
        d.spTableNrTuples->setValue(12);
        d.rgColumnNameAlgo->button(1)->setChecked(true);
        d.btnOK->click();
    }
    EXPECT_EQ(root->ProjectOptions.TableDocTuples, 12);
    EXPECT_EQ(root->ProjectOptions.ColumnNameAlgo, 1);
    EXPECT_TRUE(ProjectManager->Modified);
    EXPECT_TRUE(AppConfig->DefaultProjectOptions() == defaults); // the defaults stay
    EXPECT_EQ(td->DocTable->NrOfTuples, 12);                     // the page follows
    delete td->MDIFrameWindow();
}

TEST_F(OptionsDialogs, ProjectOptionsDirectories)
{
    // AppOptions is shared, so the three directories are copied here and put back after the first
    // half.
    std::string project = AppOptions->ProjectDir, config = AppOptions->ConfigDir, exported = AppOptions->ExportDir;
    {
        TOptionsProjectDialog d(main);
        EXPECT_TRUE(d.ePrjDir->isEnabled());
        EXPECT_EQ(d.ePrjDir->text().toStdString(), project);
        for (QLineEdit *e : {d.ePrjDir, d.eCfgDir, d.eExpDir})
            e->clear();
        d.btnOK->click();
    }
    EXPECT_EQ(AppOptions->ProjectDir, SystemInfo->ProgramDir);
    EXPECT_EQ(AppOptions->ConfigDir, SystemInfo->ProgramDir);
    EXPECT_EQ(AppOptions->ExportDir, SystemInfo->ProgramDir);
    AppOptions->ProjectDir = project;
    AppOptions->ConfigDir = config;
    AppOptions->ExportDir = exported;

    // An INI file that cannot be written: the directories cannot be changed.
    std::unique_ptr<TIniFile> ini = std::move(AppOptions->IniFile);
    // A plain file stands where the INI file's folder would have to be, so writing fails whatever
    // rights the user running the test has.
    std::string blocker = TestHome() + "/not-a-folder";
    { std::ofstream(blocker) << "x"; }
    AppOptions->IniFile = std::make_unique<TIniFile>(blocker + "/orvande.ini");
    {
        TOptionsProjectDialog d(main);
        EXPECT_FALSE(d.ePrjDir->isEnabled());
        EXPECT_FALSE(d.eCfgDir->isEnabled());
        EXPECT_FALSE(d.eExpDir->isEnabled());
    }
    // Assigning the old INI file back destroys the replacement before the blocking file is
    // removed.
    AppOptions->IniFile = std::move(ini);
    std::filesystem::remove(blocker);
}

TEST_F(OptionsDialogs, MainWindowCommandsOpenTheDialogs)
{
    main->findChild<QAction *>("miTBPopupConfigure")->trigger();
    ASSERT_NE(OptionsEnvironmentDialog, nullptr);
    EXPECT_EQ(OptionsEnvironmentDialog->nbPages->currentIndex(), TOptionsEnvironmentDialog::pgToolbar);
    // The dialog is already open, so this command just turns it to another page.
    main->findChild<QAction *>("miPopupProperties")->trigger();
    EXPECT_EQ(OptionsEnvironmentDialog->nbPages->currentIndex(), TOptionsEnvironmentDialog::pgPreferences);
    OptionsEnvironmentDialog->Cancel();
    ProcessEvents();
    EXPECT_EQ(OptionsEnvironmentDialog, nullptr);

    QString caption;
    // Triggering the project options blocks in the dialog's modal loop, so the timer is queued
    // first and fires inside that loop, where it reads the title and cancels. If another kind of
    // window is active, the cast gives null and the caption stays empty.
    QTimer::singleShot(0, [&caption] {
        if (auto *d = qobject_cast<TOptionsProjectDialog *>(QApplication::activeModalWidget())) {
            caption = d->windowTitle();
            d->btnCancel->click();
        }
    });
    main->findChild<QAction *>("miOptionsProject")->trigger();
    EXPECT_EQ(caption, QStringLiteral("Default Project Options"));
}

} // namespace
