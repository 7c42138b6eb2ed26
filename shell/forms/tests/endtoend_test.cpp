// The program end to end, headless: the main window opens the golden project shop.prj beside a
// grammar and an expression file, shows the grammar in the IG viewer and the expression file in its
// window, runs GLR and a generator plug-in from the menus, saves the project, closes it and opens
// it again from the recent projects: nothing is lost. A screenshot of the main window with the IG
// viewer goes to the build folder.
#include <QAction>
#include <QMenu>
#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "engine/forms/formutil.h"
#include "engine/mdbtable.h"
#include "expressions/forms/fexpfile.h"
#include "expressions/forms/fexprvw.h"
#include "glr/forms/fddl.h"
#include "glr/forms/fglrmessage.h"
#include "glr/forms/formglr.h"
#include "glr/implschema.h"
#include "grammar/editlock.h"
#include "grammar/igdatabase.h"
#include "grammar/tests/support/igfixture.h"
#include "platform/exceptions.h"
#include "shell/forms/mainform.h"
#include "shell/forms/projectmanager.h"
#include "shell/forms/shellhooks.h"
#include "shell/forms/startup.h"
#include "shell/settings/config.h"
#include "shell/settings/toolobject.h"
#include "shell/settings/toolrun.h"
#include "support/shelltest.h"
#include "ui/uitext.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string &Path)
{
    std::ifstream f(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The output file dialogs of an export run, answered from a script.
struct TScriptedExport : TShellExportDialogs {
    std::vector<std::string> Files;
    std::vector<std::string> InitialDirs;
    bool SaveFile(const TSaveFileRequest &Request, std::string &FileName) override
    {
        InitialDirs.push_back(Request.InitialDir);
        if (Files.empty())
            return false;
        FileName = Files.front();
        Files.erase(Files.begin());
        return true;
    }
};

// What must survive a save and a reopen: every entry with its place and settings.
using TEntryLine = std::tuple<std::string, int, int, int, std::string, std::string>;
std::vector<TEntryLine> Entries()
{
    std::vector<TEntryLine> out;
    for (const TProjectItem &i : ProjectManager->Items()) {
        const TProjectNode &n = *i.Node;
        std::string extra;
        if (auto *ddl = dynamic_cast<const TProjectDDLNode *>(&n))
            extra = ddl->ExecuteWith;
        const std::string *ref = n.ReferenceField();
        out.emplace_back(fs::path(n.FileName).filename().string(), int(n.Kind), int(n.Active), int(i.Parent),
                         ref ? *ref : std::string(), extra);
    }
    return out;
}

std::vector<int> RecordCounts(const TMG &G)
{
    std::vector<int> out;
    for (int16_t i = 0; i < G.TableCount(); ++i)
        out.push_back(G.Tables(i)->RecordCount());
    return out;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteTestConfig(false, false);
        InitModules();
        main = new TMainForm();
        main->Initialize();
        main->Starting = false;
        SetUserDialogs(&dialogs);
        SetExportDialogs(&exportDialogs);
        dir = (fs::path(TestHome()) / "shop").string();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        dialogs.Answers = {mrNo, mrNo, mrNo};
        try {
            ProjectManager->CloseProject(true);
        } catch (...) {
        }
        main->ExecModal = nullptr;
        delete main;
        main = nullptr;
        ProcessEvents();
        SetExportDialogs(nullptr);
        DoneModules(false);
        SetUserDialogs(nullptr);
        fs::remove_all(dir);
    }
    std::string P(const std::string &Name) const { return dir + "/" + Name; }
    QAction *Command(const char *Name) const { return main->findChild<QAction *>(QString::fromLatin1(Name)); }

    TMainForm *main = nullptr;
    THeadlessDialogs dialogs;
    TScriptedExport exportDialogs;
    std::string dir;
};

} // namespace

TEST_F(EndToEnd, OpenRunGLRGenerateSaveCloseReopenLosesNothing)
{
    // The golden project with its grammar and expression file beside it.
    fs::copy_file(std::string(ORV_SOURCE_DIR) + "/shell/tests/data/shop.prj", P("shop.prj"));
    BuildSampleGrammar()->SaveToFile(P("orders.ig"));
    std::ofstream(P("orders.exp"), std::ios::binary) << "[EXPFILE, WIN]\r\n[Person]\r\n\"Ann lives in NL.\"\r\n";

    ASSERT_TRUE(ProjectManager->LoadProject(P("shop.prj")));
    main->UpdateCaption();
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Tarvek Duvizire - shop"));
    // The active grammar is in the IG viewer, the active expression file in its window.
    ASSERT_NE(ExpressionViewer, nullptr);
    EXPECT_EQ(ExpressionViewer->IGFileName(), P("orders.ig"));
    ASSERT_NE(main->ActiveRepository, nullptr);
    EXPECT_EQ(main->ActiveRepository, ExpressionViewer->IG.get());
    EXPECT_FALSE(ExpressionViewer->OTFTLines().empty());
    ASSERT_NE(ExpressionFileDialog, nullptr);
    ASSERT_NE(ExpressionFileDialog->FileNode, nullptr);
    EXPECT_EQ(ExpressionFileDialog->FileNode->FileName, P("orders.exp"));
    EXPECT_EQ(ExpressionFileDialog->IG, main->ActiveRepository);
    EXPECT_TRUE(Command("miMetaGrammarGLR")->isEnabled());
    EXPECT_FALSE(ProjectManager->IsModified());

    // GLR from the Tasks menu; its first run saves the elementary grammar through the project. The
    // project's options have the keys and column fixes generated without their dialogs.
    ProjectManager->RootNode()->ProjectOptions.GLRAutoColFix = 1;
    ASSERT_EQ(ProjectManager->RootNode()->ProjectOptions.GLRAutoKey, 1);
    ASSERT_EQ(AppConfig->GLRShowWarning, 1);
    int warnings = 0;
    ProjectManager->ExecGLRWarning = [&](TFGLRMessage &D) {
        ++warnings;
        D.cbShowWarning->setChecked(false);
        return int(QDialog::Accepted);
    };
    Command("miMetaGrammarGLR")->trigger();
    ASSERT_NE(FormGLR, nullptr);
    EXPECT_EQ(FormGLR->Environment, &ShellGLRHost());
    FormGLR->btnOk->click();
    ProcessEvents();
    for (const auto &m : dialogs.Shown)
        ADD_FAILURE() << "unexpected message: " << m.Text;
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(AppConfig->GLRShowWarning, 0);
    TMG *grammar = main->ActiveRepository;
    ASSERT_NE(grammar, nullptr);
    EXPECT_TRUE(grammar->IsGLRTouched());
    EXPECT_TRUE(fs::exists(P("orders.igg")));
    TProjectNode *ig = ProjectManager->FindEntry(P("orders.ig"));
    TProjectNode *igg = ProjectManager->FindEntry(P("orders.igg"));
    ASSERT_NE(ig, nullptr);
    ASSERT_NE(igg, nullptr);
    EXPECT_EQ(ExpressionViewer->IGFileName(), P("orders.igg"));
    EXPECT_EQ(ig->Active, 0);
    EXPECT_EQ(igg->Active, 1);
    EXPECT_EQ(*igg->ReferenceField(), "orders.ig");
    EXPECT_EQ(ProjectManager->Items()[ProjectManager->IndexOf(igg) - 1].Parent, ProjectManager->IndexOf(ig));
    EXPECT_TRUE(EditorLocker->IsReadOnly());
    main->UpdateCaption();
    EXPECT_EQ(main->ModeText(), QStringLiteral("Readonly"));
    // The elementary grammar stays as it was on disk (loading it sets the lock's read-only state
    // by its mark, which the open grammar then takes back).
    EXPECT_FALSE(TMG::LoadFromFile(P("orders.ig"))->IsGLRTouched());
    grammar->ApplyReadOnlyState();
    EXPECT_TRUE(EditorLocker->IsReadOnly());

    // A generator from the Plug-in Modules dialog: SQL-92 into the project's folder.
    exportDialogs.Files = {P("orders.sql")};
    main->ExecModal = [&](QDialog &D) {
        auto *ddl = dynamic_cast<TFormDDL *>(&D);
        if (!ddl)
            return 0;
        EXPECT_EQ(ddl->Grammar, grammar);
        ddl->ModulesDir = ORV_MODULES_DIR;
        ddl->show();
        ProcessEvents();
        const auto items = ddl->lbLibraries->findItems(QStringLiteral("SQL'92"), Qt::MatchExactly);
        EXPECT_EQ(items.size(), 1);
        if (items.size() != 1)
            return 0;
        ddl->lbLibraries->setCurrentItem(items.first());
        ddl->cbShowResult->setChecked(false);
        dialogs.Answers = {mrNo}; // the log is not saved
        ddl->btnInvoke->click();
        ProcessEvents();
        ddl->hide();
        return 1;
    };
    Command("miPlugins")->trigger();
    main->ExecModal = nullptr;
    ASSERT_EQ(exportDialogs.InitialDirs.size(), 1u);
    EXPECT_EQ(exportDialogs.InitialDirs[0], dir);
    const std::string sql = ReadAll(P("orders.sql"));
    EXPECT_NE(sql.find("CREATE TABLE"), std::string::npos) << sql;
    TProjectNode *output = ProjectManager->FindEntry(P("orders.sql"));
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->Kind, pkOutputFile);
    EXPECT_EQ(static_cast<TProjectDDLNode *>(output)->ExecuteWith, "NOTEPAD.EXE");
    EXPECT_EQ(ProjectManager->Items()[ProjectManager->IndexOf(output) - 1].Parent, ProjectManager->IndexOf(igg));
    EXPECT_TRUE(ProjectManager->IsModified());

    // A tool from the Tools menu: the grammar saved first, the file names as its arguments.
    AppConfig->Tools.push_back(std::make_unique<TToolObject>("&Listing", "/bin/ls $SAVEIG $IGNAME $PRJNAME", "", "List", 0));
    main->BuildToolsMenu();
    std::vector<std::string> started;
    main->ToolRunHost = [&] {
        TToolRunHost host = ShellToolRunHost();
        host.Start = [&](const std::vector<std::string> &Argv, int16_t) {
            started = Argv;
            return int16_t(33);
        };
        return host;
    };
    ASSERT_TRUE(ExpressionViewer->GetModified());
    main->miTools->actions().last()->trigger();
    EXPECT_EQ(started, (std::vector<std::string>{"/bin/ls", P("orders.igg"), P("shop.prj")}));
    EXPECT_FALSE(ExpressionViewer->GetModified());
    main->ToolRunHost = nullptr;
    AppConfig->Tools.pop_back();
    main->BuildToolsMenu();

    // The main window with the IG viewer in front.
    FormGLR->Close();
    main->resize(1024, 720);
    main->show();
    ProcessEvents();
    main->mdiArea_->tileSubWindows();
    ShowChildForm(ExpressionViewer);
    main->mdiArea_->setActiveSubWindow(ExpressionViewer->MDIFrameWindow());
    ExpressionViewer->lbOTFTsClick();
    ProcessEvents();
    const QString shots = QString::fromUtf8(ORV_BINARY_DIR) + "/screenshots";
    QDir().mkpath(shots);
    EXPECT_TRUE(main->grab().save(shots + "/orvande_mainform_igviewer.png"));

    // Save, close, reopen from the recent projects.
    dialogs.Shown.clear();
    Command("miFileSavePrj")->trigger();
    EXPECT_TRUE(dialogs.Shown.empty());
    EXPECT_FALSE(ProjectManager->IsModified());
    const std::vector<TEntryLine> saved = Entries();
    const std::vector<int> counts = RecordCounts(*grammar);
    Command("miFileClosePrj")->trigger();
    EXPECT_TRUE(dialogs.Shown.empty()); // nothing was left unsaved
    EXPECT_FALSE(ProjectManager->HasProject());
    EXPECT_EQ(ExpressionViewer, nullptr);
    EXPECT_EQ(main->ActiveRepository, nullptr);
    EXPECT_FALSE(EditorLocker->IsReadOnly());
    ProcessEvents();
    ASSERT_FALSE(main->RecentProjectItems().isEmpty());
    main->RecentProjectItems().first()->trigger();
    ProcessEvents();

    ASSERT_TRUE(ProjectManager->HasProject());
    EXPECT_EQ(Entries(), saved);
    ASSERT_NE(ExpressionViewer, nullptr);
    EXPECT_EQ(ExpressionViewer->IGFileName(), P("orders.igg"));
    ASSERT_NE(main->ActiveRepository, nullptr);
    EXPECT_TRUE(main->ActiveRepository->IsGLRTouched());
    EXPECT_EQ(RecordCounts(*main->ActiveRepository), counts);
    ASSERT_NE(ExpressionFileDialog, nullptr);
    EXPECT_EQ(ExpressionFileDialog->FileNode->FileName, P("orders.exp"));
    EXPECT_FALSE(ProjectManager->IsModified());
}
