// The project manager headless: document windows are stand-ins registered by kind, the dialogs are
// scripted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/services.h"
#include "grammar/editlock.h"
#include "platform/stringlist.h"
#include "shell/forms/projectmanager.h"
#include "shell/settings/options.h"
#include "support/shelltest.h"

namespace fs = std::filesystem;

namespace {
// Reads in binary so that line ends compare exactly. A file that cannot be opened gives an empty
// vector, not an error.
std::vector<uint8_t> Bytes(const std::string &Path)
{
    std::ifstream f(Path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The stream is a temporary, so the file is closed and complete when the statement ends. Earlier
// content is replaced, and binary mode keeps the given line ends.
void WriteText(const std::string &Path, const std::string &Text)
{
    std::ofstream(Path, std::ios::binary) << Text;
}

// A document window that writes its text to the file it is saved to.
struct FakeWindow : TProjectDocumentWindow {
    TProjectNode *entry;
    bool modified = false;
    // Makes SaveDocument throw before it writes or logs anything, so a failed save leaves no trace
    // in the log.
    bool failSave = false;
    std::string text = "document";
    // Borrowed from the fixture, which must outlive the window because CloseWindow still writes to
    // it.
    std::vector<std::string> *log;
    FakeWindow(TProjectNode &E, std::vector<std::string> *Log) : entry(&E), log(Log) {}
    TProjectNode *Entry() const override { return entry; }
    void SetEntry(TProjectNode *E) override { entry = E; }
    bool GetModified() const override { return modified; }
    void SetModified(bool M) override { modified = M; }
    void LoadDocument() override { log->push_back("load " + fs::path(entry->FileName).filename().string()); }
    void SaveDocument(const std::string &FileName) override
    {
        if (failSave)
            throw EStreamError("Disk full");
        WriteText(FileName, text);
        log->push_back("save " + fs::path(FileName).filename().string());
    }
    // The window deletes itself here, so a pointer a test holds to it is invalid afterwards. An
    // entry that has been set to null is logged as "close -".
    void CloseWindow() override
    {
        log->push_back("close " + fs::path(entry ? entry->FileName : "-").filename().string());
        delete this;
    }
};

// Each test gets a new project manager and a folder of its own. User input is scripted in two
// places, fileAnswers for the file dialogs and dialogs.Answers for the message boxes, while the
// log keeps the order of the calls made on the document windows.
class ProjectManagerTest : public ::testing::Test {
protected:
    std::string dir;
    std::vector<std::string> log;
    // Used up from the front, one answer for each request; when none are left, a request counts as
    // cancelled too.
    std::deque<std::string> fileAnswers; // "" cancels
    std::vector<TFileDialogRequest> fileRequests;
    THeadlessDialogs dialogs;
    // In order of creation and not owned: closing a window deletes it but leaves its pointer in
    // this list.
    std::vector<FakeWindow *> created;

    void SetUp() override
    {
        dir = (fs::path(TestHome()) / ("pm-" + std::to_string(std::rand()))).string();
        fs::create_directories(dir);
        SetUserDialogs(&dialogs);
        InitProjectManager();
        ProjectManager->NewProjectDialog = nullptr;
        ProjectManager->ShowProjectWindow = false;
        ProjectManager->FileDialog = [this](const TFileDialogRequest &R, std::string &Chosen) {
            // Recorded before the answer is looked up, so cancelled requests can be checked as
            // well.
            fileRequests.push_back(R);
            if (fileAnswers.empty() || fileAnswers.front().empty()) {
                if (!fileAnswers.empty())
                    fileAnswers.pop_front();
                return false;
            }
            Chosen = fileAnswers.front();
            fileAnswers.pop_front();
            return true;
        };
        // The factories capture this fixture, so TearDown has to replace them with null before the
        // fixture is gone.
        for (TProjectEntryKind k : {pkIG, pkIGD, pkExpressionFile})
            RegisterDocumentWindowFactory(k, [this](TProjectNode &E) {
                auto *w = new FakeWindow(E, &log);
                created.push_back(w);
                return w;
            });
    }
    // The project is closed first, while the scripted dialogs, the log and the folder still exist,
    // because closing can ask a question and makes the windows write to the log. An exception must
    // not keep the global hooks from being cleared.
    void TearDown() override
    {
        try {
            dialogs.Answers = {mrNo};
            ProjectManager->CloseProject(true);
        } catch (...) {
        }
        DoneProjectManager();
        SetUserDialogs(nullptr);
        for (TProjectEntryKind k : {pkIG, pkIGD, pkExpressionFile})
            RegisterDocumentWindowFactory(k, nullptr);
        fs::remove_all(dir);
    }
    std::string P(const std::string &Name) const { return dir + "/" + Name; }

    // A new project at shop.prj whose new grammar is saved as orders.ig.
    void NewSavedProject()
    {
        // Accepts without giving a name or a folder, so the project stays unnamed and the first
        // Save has to ask for one. The author is set to be found again after loading.
        ProjectManager->NewProjectDialog = [](TProjectHeader &H, std::string &Name, std::string &Dir) {
            H.Author = "Ann";
            return true;
        };
        ProjectManager->NewProject();
        // The project's name, then the never-saved grammar's, which is written before the project.
        fileAnswers = {P("shop.prj"), P("orders.ig")};
        // Uses up both answers. Afterwards created[0] is the grammar's window and Items()[1] its
        // entry, which the tests below rely on.
        ProjectManager->Save();
    }
};
} // namespace

TEST_F(ProjectManagerTest, NewProjectSavedWritesItsDocumentsFirstAndLoadsBack)
{
    NewSavedProject();
    // The project's name is asked for first, although the grammar is the first to be written.
    ASSERT_EQ(fileRequests.size(), 2u);
    EXPECT_EQ(fileRequests[0].Title, "Save Project As");
    EXPECT_EQ(fileRequests[0].FileName, "untitled.prj");
    EXPECT_EQ(fileRequests[1].Title, "Save IG As");
    EXPECT_EQ(log, (std::vector<std::string>{"save orders.ig"}));
    EXPECT_EQ(ProjectManager->FileName(), P("shop.prj"));
    EXPECT_EQ(ProjectManager->Header()->Name, "shop");
    EXPECT_FALSE(ProjectManager->IsModified());
    EXPECT_EQ(ProjectManager->ProjectBaseName(), "shop");
    EXPECT_EQ(ProjectManager->RootNode()->FileName, P("shop.prj"));
    ASSERT_TRUE(FileExists(P("shop.prj")));

    ProjectManager->CloseProject(false);
    EXPECT_FALSE(ProjectManager->HasProject());
    EXPECT_EQ(ProjectManager->Header(), nullptr);
    // Emptied so that the check after loading sees just what loading itself does.
    log.clear();

    ASSERT_TRUE(ProjectManager->LoadProject(P("shop.prj")));
    ASSERT_EQ(ProjectManager->Items().size(), 2u);
    EXPECT_EQ(ProjectManager->Items()[1].Node->FileName, P("orders.ig"));
    // Parent counts from 1, while Items() is indexed from 0: 1 means Items()[0], the project
    // itself. IndexOf counts the same way, hence the "- 1" wherever its result is used as an
    // index.
    EXPECT_EQ(ProjectManager->Items()[1].Parent, 1);
    EXPECT_EQ(ProjectManager->Header()->Author, "Ann");
    // The grammar was open: it is opened again.
    EXPECT_EQ(log, (std::vector<std::string>{"load orders.ig"}));
    EXPECT_EQ(ProjectManager->SelectedEntry(), ProjectManager->Items()[1].Node.get());
    EXPECT_EQ(ProjectManager->FindEntry(P("orders.ig")), ProjectManager->Items()[1].Node.get());
}

TEST_F(ProjectManagerTest, LoadErrorsLeaveNoProject)
{
    NewSavedProject();
    std::vector<uint8_t> good = Bytes(P("shop.prj"));
    ProjectManager->CloseProject(false);

    std::vector<uint8_t> unknown = good;
    // The file contains the project's path, whose length depends on the test folder, so the offset
    // has to be computed. The fixed parts add up to 1677; a path of 30 characters would give 1707.
    size_t idPos = 627 + 4 + 2 + 6 + 1 + P("shop.prj").size() + 13 + 1024; // the grammar's class id
    // The two bytes, read low byte first, make 0x03E7 or 999, a class id the loader must reject.
    unknown[idPos] = 0xE7;
    unknown[idPos + 1] = 0x03;
    // Drops the last three bytes, so the data ends too early although everything before is intact.
    std::vector<uint8_t> cut(good.begin(), good.end() - 3);
    std::ofstream(P("unknown.prj"), std::ios::binary).write(reinterpret_cast<char *>(unknown.data()), unknown.size());
    std::ofstream(P("cut.prj"), std::ios::binary).write(reinterpret_cast<char *>(cut.data()), cut.size());

    struct Case {
        std::string file, message;
        bool open;
    };
    // The messages are compared in full, including the two carriage returns that end the one for
    // the cut file.
    const Case cases[] = {
        {P("missing.prj"), "Could not open project file: " + P("missing.prj"), true},
        {P("unknown.prj"), "Error reading project file: " + P("unknown.prj"), false},
        {P("cut.prj"), "Error reading project file: " + P("cut.prj") + "\r\r", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // Each round first loads and closes a good project, so a file name or window left over
        // from it would be noticed after the failure.
        ASSERT_TRUE(ProjectManager->LoadProject(P("shop.prj")));
        ProjectManager->CloseProject(false);
        try {
            ProjectManager->LoadProject(c.file);
            // Reached just when loading did not throw.
            ADD_FAILURE() << "loaded";
        } catch (const EFOpenError &e) {
            // A file that cannot be opened gives EFOpenError; one that opens but has bad contents
            // gives EStreamError.
            EXPECT_TRUE(c.open);
            EXPECT_EQ(std::string(e.what()), c.message);
        } catch (const EStreamError &e) {
            EXPECT_FALSE(c.open);
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_FALSE(ProjectManager->HasProject());
        EXPECT_TRUE(ProjectManager->Windows().empty());
        EXPECT_TRUE(ProjectManager->FileName().empty());
    }
}

TEST_F(ProjectManagerTest, AFailedSaveKeepsTheOldFileAndTheProject)
{
    NewSavedProject();
    std::vector<uint8_t> before = Bytes(P("shop.prj"));
    // Kept to show that the root entry still has its old file name after the failed save under a
    // new one.
    TProjectNode *root = ProjectManager->RootNode();
    // A name that does not fit the file's 255 characters once made relative.
    std::string longName = "/elsewhere/" + std::string(300, 'x') + ".bin";
    // The 300 x's alone exceed 255 characters, so no relative form of the path can fit and the
    // save must fail.
    ProjectManager->AddEntry(CreateProjectEntry(longName, "", pkUnknown), nullptr);
    EXPECT_THROW(ProjectManager->SaveProject(P("other.prj")), EStreamError);
    EXPECT_EQ(Bytes(P("shop.prj")), before);
    EXPECT_FALSE(FileExists(P("other.prj")));
    EXPECT_EQ(ProjectManager->FileName(), P("shop.prj"));
    EXPECT_EQ(root->FileName, P("shop.prj"));
    EXPECT_TRUE(ProjectManager->IsModified());
    // A save that fails must not leave a temporary file in the folder either.
    for (const auto &e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST_F(ProjectManagerTest, ADocumentThatFailsToSaveIsReportedAndOfferedSaveAs)
{
    NewSavedProject();
    FakeWindow *w = created.at(0);
    w->modified = true;
    w->failSave = true;
    fileAnswers = {""}; // Save As cancelled: the whole save is abandoned
    EXPECT_THROW(ProjectManager->Save(), EAbort);
    // Exactly one message: the window's own error text, a carriage return, then the file
    // concerned. The abort that follows is silent.
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].Text, "Disk full\rError saving file: " + P("orders.ig"));
    EXPECT_EQ(ProjectManager->FileName(), P("shop.prj"));
}

TEST_F(ProjectManagerTest, CloseAsksOnceAndNoDropsTheDocuments)
{
    NewSavedProject();
    // A modified document is enough to make closing the project ask; the project itself was just
    // saved.
    created.at(0)->modified = true;
    dialogs.Answers = {mrCancel};
    // Cancel is reported as EAbort, and the project stays open.
    EXPECT_THROW(ProjectManager->CloseProject(true), EAbort);
    EXPECT_TRUE(ProjectManager->HasProject());
    EXPECT_EQ(dialogs.Shown.back().Text, "Save changes to Project: " + P("shop.prj") + "?");

    log.clear();
    dialogs.Answers = {mrNo};
    ProjectManager->CloseProject(true);
    // The whole log is compared, so a "save orders.ig" before the close would fail: No drops the
    // change.
    EXPECT_EQ(log, (std::vector<std::string>{"close orders.ig"}));
    EXPECT_FALSE(ProjectManager->HasProject());
}

TEST_F(ProjectManagerTest, DirectoriesFallBackToLastDirThenTheIniFile)
{
    // The options live on the stack and replace the global ones for this test, so the old pointer
    // must be back before they go out of scope.
    TOptions options(P("orvande.ini"), dir);
    options.ProjectDir = "/ini/projects";
    options.ExportDir = "/ini/export";
    TOptions *old = AppOptions;
    AppOptions = &options;
    EXPECT_EQ(ProjectManager->ProjectDirectory(), "/ini/projects");
    EXPECT_EQ(ProjectManager->ExportDirectory(), "/ini/export");
    // Each step adds a source that outranks the one before: the INI file's directories, then
    // LastDir, then the folder of the saved project.
    ProjectManager->LastDir = "/last";
    EXPECT_EQ(ProjectManager->ProjectDirectory(), "/last");
    EXPECT_EQ(ProjectManager->ExportDirectory(), "/last");
    NewSavedProject();
    EXPECT_EQ(ProjectManager->ProjectDirectory(), dir);
    EXPECT_EQ(ProjectManager->ExportDirectory(), dir);
    AppOptions = old;
}

TEST_F(ProjectManagerTest, DialogHistoryKeepsPlacesAndTwentyNames)
{
    TStringList list;
    // 21 names for 20 places: the newest goes to the top and n0 drops off the end, which leaves
    // n20 first and n1 last.
    for (int i = 0; i < 21; ++i)
        TProjectManager::AddDialogHistory(list, "/p/n" + std::to_string(i) + ".prj");
    EXPECT_EQ(list.Count(), 20);
    EXPECT_EQ(list.Strings(0), "/p/n20.prj");
    EXPECT_EQ(list.Strings(19), "/p/n1.prj");
    // n5 is already in the list, at index 15, so it keeps its place: n20 stays on top and the
    // count stays 20.
    TProjectManager::AddDialogHistory(list, "/p/n5.prj");
    EXPECT_EQ(list.Strings(0), "/p/n20.prj");
    EXPECT_EQ(list.Count(), 20);
}

TEST_F(ProjectManagerTest, OutputsGoUnderTheGrammarAndOpen)
{
    // No project is open yet, so there is nothing to add the file to.
    EXPECT_EQ(ProjectManager->AddOutputFile(P("a.sql"), pkOutputFile, false), nullptr);
    NewSavedProject();
    TProjectNode *ig = ProjectManager->Items()[1].Node.get();
    EXPECT_EQ(ProjectManager->ActiveIG(), nullptr); // the stand-in viewer has no grammar

    WriteText(P("a.sql"), "create table t;\r\n");
    // Stands in for the text editor: it adds a line and returns true, which makes the manager
    // write the lines back to the file, as the bytes below show.
    ProjectManager->TextEditor = [](const std::string &, const std::string &, TStringList &Lines) {
        Lines.Add("-- edited");
        return true;
    };
    TProjectNode *sql = ProjectManager->AddOutputFile(P("a.sql"), pkOutputFile, true);
    ASSERT_NE(sql, nullptr);
    // The grammar is the second item, so the output's Parent is 2.
    EXPECT_EQ(ProjectManager->Items()[ProjectManager->IndexOf(sql) - 1].Parent, ProjectManager->IndexOf(ig));
    EXPECT_EQ(Bytes(P("a.sql")), (std::vector<uint8_t>{'c', 'r', 'e', 'a', 't', 'e', ' ', 't', 'a', 'b', 'l', 'e', ' ',
                                                       't', ';', '\r', '\n', '-', '-', ' ', 'e', 'd', 'i', 't', 'e',
                                                       'd', '\r', '\n'}));
    // The same file again is the same entry, moved under the grammar.
    ProjectManager->MoveEntry(sql, nullptr);
    EXPECT_EQ(ProjectManager->AddOutputFile(P("a.sql"), pkOutputFile, false), sql);
    EXPECT_EQ(ProjectManager->Items()[ProjectManager->IndexOf(sql) - 1].Parent, ProjectManager->IndexOf(ig));

    // An expression file output opens in the expression file window, which is reused.
    WriteText(P("a.exp"), "");
    WriteText(P("b.exp"), "");
    TProjectNode *a = ProjectManager->AddOutputFile(P("a.exp"), pkExpressionFile, true);
    TProjectNode *b = ProjectManager->AddOutputFile(P("b.exp"), pkExpressionFile, true);
    // created[0] is the grammar's window and created[1] the one expression file window. Opening
    // b.exp gives that window a new entry, so a.exp is no longer active.
    EXPECT_EQ(created.size(), 2u);
    EXPECT_EQ(created[1]->Entry(), b);
    EXPECT_EQ(a->Active, 0);
    EXPECT_EQ(b->Active, 1);

    // Dependent windows: the grammar and, unless All, the expression file window stay.
    ProjectManager->CloseDependentWindows(false);
    EXPECT_EQ(ProjectManager->Windows().size(), 2u);
    ProjectManager->CloseDependentWindows(true);
    EXPECT_EQ(ProjectManager->Windows().size(), 1u);
}

TEST_F(ProjectManagerTest, ClosingANeverSavedDocumentRemovesItsEntry)
{
    // SetUp left the new project dialog null, so the project is made without any question.
    ProjectManager->NewProject();
    ASSERT_EQ(ProjectManager->Items().size(), 2u);
    FakeWindow *w = created.at(0);
    w->modified = true;
    dialogs.Answers = {mrNo};
    // The window deletes itself when it is closed, so w must not be used after this call.
    ProjectManager->CloseDocument(*w, true, true);
    EXPECT_EQ(dialogs.Shown.back().Text, "Save changes to IG: <New IG>?");
    // The grammar was never written to a file, so its entry goes with the window and just the
    // project's own item is left.
    EXPECT_EQ(ProjectManager->Items().size(), 1u);
    EXPECT_TRUE(ProjectManager->Windows().empty());
}

TEST_F(ProjectManagerTest, EntriesNeverMoveBelowThemselves)
{
    NewSavedProject();
    TProjectNode *ig = ProjectManager->Items()[1].Node.get();
    // Builds a chain of three: orders.ig, below it orders.igg, and below that d.igd.
    TProjectNode *igg = ProjectManager->AddEntry(CreateProjectEntry(P("orders.igg"), "orders.ig", pkIG), ig);
    TProjectNode *igd = ProjectManager->AddEntry(CreateProjectEntry(P("d.igd"), "orders.igg", pkIGD), igg);
    // Tries to put the grammar below its own grandchild. The call is ignored without an error, and
    // both positions stay as they were.
    ProjectManager->MoveEntry(ig, igd);
    EXPECT_EQ(ProjectManager->IndexOf(ig), 2);
    EXPECT_EQ(ProjectManager->Items()[ProjectManager->IndexOf(igd) - 1].Parent, ProjectManager->IndexOf(igg));
    // Moving the subtree to the top keeps it whole and parents first.
    ProjectManager->MoveEntry(igg, nullptr);
    // A null parent means the top level, which is directly below the project, item 1. The diagram
    // comes along and still has orders.igg as its parent.
    EXPECT_EQ(ProjectManager->Items()[ProjectManager->IndexOf(igg) - 1].Parent, 1);
    EXPECT_EQ(ProjectManager->Items()[ProjectManager->IndexOf(igd) - 1].Parent, ProjectManager->IndexOf(igg));
    EXPECT_LT(ProjectManager->IndexOf(igg), ProjectManager->IndexOf(igd));
}

TEST_F(ProjectManagerTest, NewAndAddedFilesGoUnderTheirGrammar)
{
    NewSavedProject();
    TProjectNode *ig = ProjectManager->Items()[1].Node.get();
    TProjectNode *igd = ProjectManager->NewFile(pkIGD);
    ASSERT_NE(igd, nullptr);
    // The reference is the grammar's file name without its folder.
    EXPECT_EQ(static_cast<TProjectIGDNode *>(igd)->Reference, "orders.ig");
    EXPECT_EQ(static_cast<TProjectIGDNode *>(igd)->NewNumber, 1);
    EXPECT_EQ(ProjectManager->Items()[ProjectManager->IndexOf(igd) - 1].Parent, ProjectManager->IndexOf(ig));
    // The new diagram took number 1, so the next one gets 2.
    EXPECT_EQ(ProjectManager->NextIGDNumber(), 2);
    EXPECT_TRUE(ProjectManager->AnyDiagramOpen());

    // A diagram file whose header names orders.ig is added under that grammar.
    TIGDHeader h;
    h.IGFileName = "orders.ig";
    // The file consists of a header and nothing more, which is enough to recognize a diagram and
    // find its grammar.
    TMemoryStream s;
    WriteFileHeader(h, s);
    s.SaveToFile(P("other.igd"));
    fileAnswers = {P("other.igd")};
    ProjectManager->AddFileDialog(false);
    TProjectNode *other = ProjectManager->FindEntry(P("other.igd"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->Kind, pkIGD);
    EXPECT_EQ(static_cast<TProjectIGDNode *>(other)->Reference, "orders.ig");
    EXPECT_EQ(ProjectManager->Items()[ProjectManager->IndexOf(other) - 1].Parent, ProjectManager->IndexOf(ig));
    EXPECT_EQ(fileRequests.back().Title, "Add File to Project");

    // A project file is refused; a cancelled dialog is a silent abort.
    fileAnswers = {P("x.prj")};
    // No x.prj is ever written, so the refusal cannot depend on the contents of the file.
    ProjectManager->AddFileDialog(false);
    EXPECT_EQ(dialogs.Shown.back().Text, "You can not add a project file to a project.");
    fileAnswers = {""};
    EXPECT_THROW(ProjectManager->AddFileDialog(true), EAbort);
}

TEST_F(ProjectManagerTest, ClosingAGrammarUnderEditAsksFirst)
{
    NewSavedProject();
    // A locker of the test's own replaces the global one, and the old pointer goes back at the
    // end, before this one is destroyed.
    TEditorLocker locker;
    TEditorLocker *old = EditorLocker;
    EditorLocker = &locker;
    locker.Lock("Classify", false, true);
    FakeWindow *viewer = created.at(0);
    dialogs.Answers = {mrNo};
    // Answering No aborts the close and must leave both the lock and the window as they were.
    EXPECT_THROW(ProjectManager->CloseDocument(*viewer, true, true), EAbort);
    EXPECT_TRUE(locker.IsLocked());
    EXPECT_EQ(ProjectManager->Windows().size(), 1u);
    dialogs.Answers = {mrYes};
    // With Yes the lock is released and the window closed, so viewer is no longer valid after this
    // call.
    ProjectManager->CloseDocument(*viewer, true, true);
    EXPECT_FALSE(locker.IsLocked());
    EXPECT_TRUE(ProjectManager->Windows().empty());
    EditorLocker = old;
}
