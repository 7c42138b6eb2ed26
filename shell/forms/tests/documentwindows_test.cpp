// Project entries in their windows: the factory of each entry kind, the one IG viewer reused for
// another grammar, the expression file window following the active grammar, text files in the
// internal editor (never written over when they could not be read), and the shell's hooks for
// export runs and plug-in outputs.
#include <QMdiArea>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/forms/formutil.h"
#include "expressions/forms/expfileproject.h"
#include "expressions/forms/fexpfile.h"
#include "expressions/forms/fexprvw.h"
#include "glr/forms/pluginhost.h"
#include "glr/implschema.h"
#include "grammar/editlock.h"
#include "grammar/igdatabase.h"
#include "platform/exceptions.h"
#include "platform/stringlist.h"
#include "shell/forms/documentwindows.h"
#include "diagram/forms/designerwindow.h"
#include "shell/forms/mainform.h"
#include "shell/forms/projectmanager.h"
#include "shell/forms/projectwindow.h"
#include "shell/forms/shellhooks.h"
#include "shell/forms/startup.h"
#include "shell/forms/texteditor.h"
#include "shell/settings/config.h"
#include "support/shelltest.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string &Path)
{
    std::ifstream f(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

class DocumentWindows : public ::testing::Test {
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
        delete main;
        main = nullptr;
        DoneModules(false);
    }
    void SetUp() override
    {
        dir = (fs::path(TestHome()) / ("docs-" + std::to_string(std::rand()))).string();
        fs::create_directories(dir);
        SetUserDialogs(&dialogs);
        ProjectManager->NewProjectDialog = [](TProjectHeader &H, std::string &, std::string &) {
            H.Author = "Ann";
            return true;
        };
        ProjectManager->FileDialog = [this](const TFileDialogRequest &, std::string &Chosen) {
            if (fileAnswers.empty())
                return false;
            Chosen = fileAnswers.front();
            fileAnswers.erase(fileAnswers.begin());
            return true;
        };
        ProjectManager->ExecTextEditor = [this](TFormTextEditor &E) {
            editors.push_back(E.FileName + (E.SaveOnOK ? " saves" : "") + (E.LoadFailed ? " unread" : ""));
            E.SetLines(editedLines);
            E.accept();
            return E.result() == QDialog::Accepted;
        };
    }
    void TearDown() override
    {
        dialogs.Answers = {mrNo, mrNo, mrNo};
        try {
            ProjectManager->CloseProject(true);
        } catch (...) {
        }
        ProcessEvents();
        ProjectManager->TextEditor = nullptr;
        SetUserDialogs(nullptr);
        fs::remove_all(dir);
    }
    std::string P(const std::string &Name) const { return dir + "/" + Name; }

    static TMainForm *main;
    THeadlessDialogs dialogs;
    std::string dir;
    std::vector<std::string> fileAnswers;
    std::vector<std::string> editors;
    std::vector<std::string> editedLines = {"edited"};
};
TMainForm *DocumentWindows::main = nullptr;

} // namespace

TEST_F(DocumentWindows, EachEntryKindOpensItsWindow)
{
    ProjectManager->NewProject();
    // The new project's grammar is in the IG viewer, bound to its entry, with the project's author.
    ASSERT_NE(ExpressionViewer, nullptr);
    auto *viewer = dynamic_cast<TShellIGViewer *>(ExpressionViewer);
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(viewer->Entry(), nullptr);
    EXPECT_EQ(viewer->Entry()->FileName, "<New IG>");
    EXPECT_EQ(viewer->Grammar(), main->ActiveRepository);
    EXPECT_EQ(viewer->IG->Header->Author, "Ann");
    EXPECT_EQ(ProjectManager->ActiveIG(), viewer->IG.get());
    EXPECT_NE(viewer->MDIFrameWindow(), nullptr);

    // An expression file: its window, under the grammar, on the active grammar.
    TProjectNode *exp = ProjectManager->NewFile(pkExpressionFile);
    ASSERT_NE(exp, nullptr);
    auto *expWindow = dynamic_cast<TShellExpressionFileWindow *>(ExpressionFileDialog);
    ASSERT_NE(expWindow, nullptr);
    EXPECT_EQ(expWindow->Entry(), exp);
    EXPECT_EQ(expWindow->IG, viewer->IG.get());
    EXPECT_EQ(ProjectManager->Items()[ProjectManager->IndexOf(exp) - 1].Parent, ProjectManager->IndexOf(viewer->Entry()));

    // Activating a document window selects its entry in the project window.
    main->mdiArea_->setActiveSubWindow(viewer->MDIFrameWindow());
    main->ActiveFormChange();
    EXPECT_EQ(ProjectManager->SelectedEntry(), viewer->Entry());
    main->mdiArea_->setActiveSubWindow(expWindow->MDIFrameWindow());
    main->ActiveFormChange();
    EXPECT_EQ(ProjectManager->SelectedEntry(), exp);

    // The grammar saved; a second grammar opens in the same viewer, and the first comes back.
    fileAnswers = {P("orders.ig")};
    ProjectManager->SaveDocument(*viewer);
    TProjectNode *orders = viewer->Entry();
    EXPECT_TRUE(fs::exists(P("orders.ig")));
    TProjectNode *second = ProjectManager->NewFile(pkIG);
    EXPECT_EQ(ExpressionViewer, viewer);
    EXPECT_EQ(viewer->Entry(), second);
    EXPECT_EQ(orders->Active, 0);
    EXPECT_EQ(second->Active, 1);
    EXPECT_EQ(expWindow->IG, viewer->IG.get()); // the expression file window follows the grammar
    dialogs.Answers = {mrNo};
    EXPECT_EQ(ProjectManager->OpenEntry(*orders), viewer);
    EXPECT_EQ(ExpressionViewer, viewer);
    EXPECT_EQ(orders->Active, 1);
    EXPECT_EQ(ProjectManager->IndexOf(second), 0); // the untouched new grammar gave way
    EXPECT_EQ(main->ActiveRepository, viewer->IG.get());

    // A diagram opens in a designer window: a stored file that cannot be read is refused, a new
    // diagram gets its entry and window.
    TProjectNode *igd = ProjectManager->AddEntry(CreateProjectEntry(P("a.igd"), "", pkIGD), orders);
    EXPECT_THROW(ProjectManager->OpenEntry(*igd), EDrawingCorrupt);
    EXPECT_EQ(ProjectManager->FindWindowOfEntry(igd), nullptr);
    const size_t entries = ProjectManager->Items().size();
    TProjectNode *diagram = ProjectManager->NewFile(pkIGD);
    ASSERT_NE(diagram, nullptr);
    EXPECT_EQ(ProjectManager->Items().size(), entries + 1);
    EXPECT_NE(dynamic_cast<TDiagramDesignerWindow *>(ProjectManager->FindWindowOfEntry(diagram)), nullptr);

    // Saving is refused while another window holds the edit lock.
    ASSERT_TRUE(EditorLocker->Lock("SC Editor", false, false));
    EXPECT_THROW(ProjectManager->SaveDocument(*viewer), EEdLocked);
    EXPECT_THROW(ProjectManager->SaveDocumentAs(*expWindow), EEdLocked);
    EditorLocker->Unlock();

    // Closing the IG viewer lets go of the grammar at once; the next grammar gets a new viewer.
    viewer->Close();
    EXPECT_EQ(ExpressionViewer, nullptr);
    EXPECT_EQ(main->ActiveRepository, nullptr);
    EXPECT_EQ(expWindow->IG, nullptr);
    EXPECT_EQ(orders->Active, 0);
    ProjectManager->OpenEntry(*orders);
    ASSERT_NE(ExpressionViewer, nullptr);
    EXPECT_EQ(main->ActiveRepository, ExpressionViewer->IG.get());
    ProcessEvents(); // the closed viewer is freed now and leaves its successor alone
    EXPECT_NE(main->ActiveRepository, nullptr);
    EXPECT_EQ(expWindow->IG, ExpressionViewer->IG.get());
}

TEST_F(DocumentWindows, TextFilesOpenInTheEditorWhichNeverWritesOverAnUnreadFile)
{
    ProjectManager->NewProject();
    std::ofstream(P("notes.txt"), std::ios::binary) << "first\r\n";
    TProjectNode *notes = ProjectManager->AddEntry(CreateProjectEntry(P("notes.txt"), "", pkTextFile), nullptr);
    ProjectManager->OpenTextFile(*notes);
    EXPECT_EQ(editors, std::vector<std::string>{P("notes.txt") + " saves"});
    EXPECT_EQ(ReadAll(P("notes.txt")), "edited\r\n");

    // An expression file shown in its window is edited there: the window keeps the text as its
    // document (saved with it), and the file is not written behind its back.
    std::ofstream(P("orders.exp"), std::ios::binary) << "[EXPFILE, WIN]\r\n[Person]\r\n\"Ann lives in NL.\"\r\n";
    TProjectNode *exp = ProjectManager->AddEntry(CreateProjectEntry(P("orders.exp"), "", pkExpressionFile), nullptr);
    ProjectManager->OpenExpressionFile(*exp, false);
    ASSERT_NE(ExpressionFileDialog, nullptr);
    ASSERT_EQ(ExpressionFileDialog->FileNode, exp);
    editors.clear();
    editedLines = {"[EXPFILE, WIN]", "[Person]", "\"Bob lives in BE.\""};
    ProjectManager->OpenTextFile(*exp);
    EXPECT_EQ(editors, std::vector<std::string>{""}); // the window's editor, over its lines
    EXPECT_TRUE(ExpressionFileDialog->GetModified());
    EXPECT_EQ(ReadAll(P("orders.exp")).find("Bob"), std::string::npos);
    editedLines = {"edited"};

    // A name that cannot be read as a file (a folder): shown read-only, OK writes nothing.
    fs::create_directories(P("folder.txt"));
    TProjectNode *folder = ProjectManager->AddEntry(CreateProjectEntry(P("folder.txt"), "", pkTextFile), nullptr);
    editors.clear();
    ProjectManager->OpenTextFile(*folder);
    EXPECT_EQ(editors, std::vector<std::string>{P("folder.txt") + " saves unread"});
    EXPECT_TRUE(fs::is_directory(P("folder.txt")));
    ASSERT_FALSE(dialogs.Shown.empty());
    EXPECT_EQ(dialogs.Shown.back().Text.rfind("Error occured loading file: \r" + P("folder.txt"), 0), 0u);

    // The same through a replaced editor: the error, and the editor is not even shown.
    bool shown = false;
    ProjectManager->TextEditor = [&](const std::string &, const std::string &, TStringList &) {
        shown = true;
        return true;
    };
    dialogs.Shown.clear();
    ProjectManager->OpenTextFile(*folder);
    EXPECT_FALSE(shown);
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].Text, "Error occured loading file: \r" + P("folder.txt"));
    EXPECT_TRUE(fs::is_directory(P("folder.txt")));
}

TEST_F(DocumentWindows, ShellHooksReachTheProject)
{
    // Installed at start-up.
    EXPECT_EQ(ExpFileProject(), &ShellExpFileProject());
    EXPECT_EQ(&PluginHost(), &ShellPluginHost());
    EXPECT_EQ(&ExportDialogs(), &ShellExportDialogs());

    // Exports go to the project's folder once it has one.
    fileAnswers = {P("shop.prj"), P("orders.ig")};
    ProjectManager->NewProject();
    ProjectManager->Save();
    EXPECT_EQ(ExportDialogs().ExportDirectory(), dir);
    std::string d;
    EXPECT_TRUE(ExpFileProject()->ExportDirectory(d));
    EXPECT_EQ(d, dir);

    // A plug-in's output goes under the grammar with its program to open it.
    ASSERT_TRUE(PluginHost().AddOutputFile(P("orders.sql"), "NOTEPAD.EXE"));
    TProjectNode *sql = ProjectManager->FindEntry(P("orders.sql"));
    ASSERT_NE(sql, nullptr);
    EXPECT_EQ(sql->Kind, pkOutputFile);
    EXPECT_EQ(static_cast<TProjectDDLNode *>(sql)->ExecuteWith, "NOTEPAD.EXE");
    EXPECT_EQ(ProjectManager->Items()[ProjectManager->IndexOf(sql) - 1].Parent,
              ProjectManager->IndexOf(ProjectManager->FindEntry(P("orders.ig"))));
    EXPECT_TRUE(ProjectManager->IsModified());

    // The IG viewer's options follow the configuration and the project's column naming.
    AppConfig->IGViewerShowPictures = 0;
    ApplyIGViewerOptions();
    EXPECT_FALSE(IGViewerOptions().ShowPictures);
    ProjectManager->RootNode()->ProjectOptions.ColumnNameAlgo = 1;
    ASSERT_TRUE(IGViewerOptions().ProjectColumnNameAlgo);
    EXPECT_EQ(IGViewerOptions().ProjectColumnNameAlgo(), 1);
    // The viewer's own toggle reaches the configuration when it is saved.
    IGViewerOptions().ShowPictures = true;
    main->SaveConfiguration();
    EXPECT_EQ(AppConfig->IGViewerShowPictures, 1);

    // A Tools menu run knows the project's and the grammar's files.
    TToolRunHost host = ShellToolRunHost();
    ASSERT_TRUE(host.FileNames);
    TToolFileNames names = host.FileNames();
    EXPECT_EQ(names.ProjectFile, P("shop.prj"));
    EXPECT_EQ(names.IGFile, P("orders.ig"));
    EXPECT_TRUE(host.SaveProject && host.SaveIG);
}

TEST_F(DocumentWindows, RemovingAnEntryClosesItsDocumentFirst)
{
    ProjectManager->NewProject();
    fileAnswers = {P("orders.ig")};
    ASSERT_NE(ExpressionViewer, nullptr);
    ProjectManager->SaveDocument(*dynamic_cast<TShellIGViewer *>(ExpressionViewer));
    TProjectNode *orders = ProjectManager->FindEntry(P("orders.ig"));
    ASSERT_NE(orders, nullptr);
    ASSERT_NE(ProjectManager->ProjectWindow, nullptr);

    // A modified grammar: Cancel on the save question keeps the entry and its window.
    main->ActiveRepository->SetModified(true);
    ProjectManager->SelectEntry(orders);
    ProjectManager->ProjectWindow->RefreshTree();
    ASSERT_EQ(ProjectManager->ProjectWindow->SelectedEntry(), orders);
    dialogs.Answers = {mrCancel};
    ProjectManager->ProjectWindow->miRemoveFile->trigger();
    EXPECT_NE(ProjectManager->IndexOf(orders), 0);
    ASSERT_NE(ExpressionViewer, nullptr);
    EXPECT_NE(main->ActiveRepository, nullptr);

    // No: the grammar goes unsaved, then the entry.
    dialogs.Answers = {mrNo};
    ProjectManager->ProjectWindow->miRemoveFile->trigger();
    EXPECT_EQ(ProjectManager->FindEntry(P("orders.ig")), nullptr);
    EXPECT_EQ(ExpressionViewer, nullptr);
    EXPECT_EQ(main->ActiveRepository, nullptr);
    EXPECT_TRUE(ProjectManager->Windows().empty());
}
