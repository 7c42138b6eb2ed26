// The export dialog: its option logic, and the save flow into the project with a scripted save
// dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "engine/services.h"
#include "expressions/expcache.h"
#include "expressions/expfile.h"
#include "expressions/forms/expfileproject.h"
#include "expressions/forms/fegenex.h"
#include "expressions/forms/fexpfile.h"
#include "grammar/editlock.h"
#include "grammar/igdatabase.h"
#include "grammar/tests/support/igfixture.h"
#include "support/uitest.h"
#include "ui/listboxes.h"

namespace {

// ExecuteWith starts as "notepad" so that a test can see it being emptied.
struct TFakeEntry {
    std::string FileName;
    int Kind = -1;
    std::string ExecuteWith = "notepad";
};
// The tests have no real project nodes: a TProjectNode pointer is just a handle to a TFakeEntry.
// Node makes the handle and Fake turns it back, and nothing may read it as a TProjectNode in
// between.
TFakeEntry &Fake(const TProjectNode &E) { return *reinterpret_cast<TFakeEntry *>(const_cast<TProjectNode *>(&E)); }
TProjectNode *Node(TFakeEntry &E) { return reinterpret_cast<TProjectNode *>(&E); }

// A project that logs adding, refreshing, opening and running in Calls, so tests can compare both
// the steps and their order. SetExecuteWith and SetEntryFileName leave no log line and show up
// only in the entry itself.
class TTestProject : public TExpFileProject {
public:
    // Held by pointer because Node hands out entry addresses, which must stay valid when the
    // vector grows.
    std::vector<std::unique_ptr<TFakeEntry>> Entries;
    std::vector<std::string> Calls;
    bool GiveEntries = true;
    std::string EntryFileName(const TProjectNode &E) override { return Fake(E).FileName; }
    void SetEntryFileName(TProjectNode &E, const std::string &N) override { Fake(E).FileName = N; }
    bool EntryIsDos(const TProjectNode &) override { return false; }
    bool ExportDirectory(std::string &Dir) override
    {
        Dir = "/export/dir";
        return true;
    }
    TProjectNode *AddOutputFile(const std::string &FileName, TProjectEntryKind Kind, bool) override
    {
        // Logged before the GiveEntries check, so a refused add still appears in Calls.
        Calls.push_back("add " + std::to_string(Kind));
        if (!GiveEntries)
            return nullptr;
        // A known file name gives back its existing entry with its old Kind, which lets a second
        // export to the same path reach the same node.
        for (auto &e : Entries)
            if (e->FileName == FileName)
                return Node(*e);
        Entries.push_back(std::make_unique<TFakeEntry>(TFakeEntry{FileName, Kind}));
        return Node(*Entries.back());
    }
    void RefreshProperties() override { Calls.push_back("refresh"); }
    void OpenExpressionFile(TProjectNode &E, bool) override
    {
        Calls.push_back("open " + Fake(E).FileName);
        // Reloads a window that already exists but never creates one; without a window, the log
        // line is the only effect.
        if (ExpressionFileDialog)
            ExpressionFileDialog->LoadFromNode(&E);
    }
    void SetExecuteWith(TProjectNode &E, const std::string &P) override { Fake(E).ExecuteWith = P; }
    void RunOutputFile(TProjectNode &E) override { Calls.push_back("run " + Fake(E).FileName); }
};

class ExportDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        Cache = std::make_unique<TExpCache>();
        G = BuildSampleGrammar();
        G->Activate();
        SetUserDialogs(&Dialogs);
        // Registered before the dialog is built, because the dialog takes its initial save folder
        // from the project's ExportDirectory.
        SetExpFileProject(&Project);
        // mkdtemp overwrites the six X characters in place, so this has to be a writable array.
        char dir[] = "/tmp/fegenexXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        Dir = dir;
        D = std::make_unique<TFEGenerateExps>(nullptr, *G, *Cache);
        // Stands in for the save dialog: an empty Answer acts as Cancel, other text as the chosen
        // path. The request is logged in either case.
        D->SaveDlg = [this](const std::string &Ext, const std::string &Filter, std::string &Name) {
            Asked.push_back(Ext + " " + Filter);
            if (Answer.empty())
                return false;
            Name = Answer;
            return true;
        };
        D->show();
    }
    void TearDown() override
    {
        // The dialog and the expression file window go first, since both were given the grammar
        // and the cache that are released further down. Deleting a null window pointer does
        // nothing.
        D.reset();
        delete ExpressionFileDialog;
        ProcessEvents();
        // The lock is global, so one left behind would carry over into the next test.
        if (EditorLocker->IsLocked())
            EditorLocker->Unlock();
        SetExpFileProject(nullptr);
        SetUserDialogs(nullptr);
        G.reset();
        Cache.reset();
        std::system(("rm -rf '" + Dir + "'").c_str());
    }
    // Reads in binary mode so that "\r\n" can be compared exactly. A file that cannot be opened
    // gives an empty string.
    static std::string Read(const std::string &Path)
    {
        std::ifstream in(Path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::unique_ptr<TExpCache> Cache;
    std::unique_ptr<TMG> G;
    THeadlessDialogs Dialogs;
    TTestProject Project;
    std::string Dir;
    std::unique_ptr<TFEGenerateExps> D;
    std::vector<std::string> Asked;
    std::string Answer;
};

TEST_F(ExportDialogTest, OptionLogic)
{
    EXPECT_EQ(D->windowTitle(), "Regenerate Expressions / Expression Types");
    EXPECT_EQ(D->SaveDlgInitialDir, "/export/dir");
    EXPECT_TRUE(D->cbUserExps->isChecked());
    EXPECT_FALSE(D->cbNoOTEs->isEnabled());
    EXPECT_TRUE(D->cbShowResult->isChecked());
    const QString dir = QString::fromUtf8(ORV_BINARY_DIR) + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(D->grab().save(dir + "/fegenex.png"));

    // The user report stays marked here; it is the analyst choice that enables the three rendering
    // boxes.
    D->cbAnalistExps->click();
    EXPECT_TRUE(D->cbNoOTEs->isEnabled() && D->cbOTEs->isEnabled() && D->cbLabels->isEnabled());
    // The expression file excludes both report choices; the renderings keep their marks.
    D->cbRirarezeExps->click();
    EXPECT_FALSE(D->cbUserExps->isChecked());
    EXPECT_FALSE(D->cbAnalistExps->isChecked());
    EXPECT_FALSE(D->cbLabels->isEnabled());
    EXPECT_TRUE(D->cbLabels->isChecked());
    EXPECT_TRUE(D->btnOk->isEnabled());
    D->cbUserExps->click();
    EXPECT_FALSE(D->cbRirarezeExps->isChecked());
    EXPECT_FALSE(D->cbLabels->isEnabled());
    // This clears the last marked choice, and with nothing to export OK is disabled.
    D->cbUserExps->click();
    EXPECT_FALSE(D->btnOk->isEnabled());
    D->cbAnalistExps->click();
    EXPECT_TRUE(D->btnOk->isEnabled());
    D->cbAnalistExps->click();
    EXPECT_FALSE(D->btnOk->isEnabled());
}

TEST_F(ExportDialogTest, CancelledSaveDialogKeepsTheDialogOpenAndWritesNothing)
{
    // Answer is still empty, so the scripted save dialog reports Cancel.
    D->btnOk->click();
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0], "txt Text files (*.txt)|*.txt|All files (*.*)|*.*");
    EXPECT_TRUE(D->isVisible());
    EXPECT_EQ(D->result(), 0);
    EXPECT_TRUE(Project.Calls.empty());
}

TEST_F(ExportDialogTest, TextReportBecomesAnOutputEntryOpenedInTheTextEditor)
{
    Answer = Dir + "/report.txt";
    D->btnOk->click();
    EXPECT_EQ(D->result(), QDialog::Accepted);
    EXPECT_NE(Read(Answer).find("  Expressions generated by Tarvek Duvizire v4.0\r\n"), std::string::npos);
    EXPECT_EQ(Project.Calls, (std::vector<std::string>{"add 5", "refresh", "run " + Answer}));
    // Changed from the initial "notepad", which shows that SetExecuteWith was called although
    // Calls does not list it.
    EXPECT_EQ(Project.Entries[0]->ExecuteWith, "");
}

TEST_F(ExportDialogTest, ExpressionFileIsOpenedOrReportedAsReady)
{
    D->cbRirarezeExps->click();
    D->cbShowResult->setChecked(false);
    Answer = Dir + "/out.exp";
    D->btnOk->click();
    EXPECT_EQ(Asked[0], "exp Expression files (*.exp)|*.exp|All files (*.*)|*.*");
    // The header is 14 characters plus the line end, hence 16.
    EXPECT_EQ(Read(Answer).substr(0, 16), "[EXPFILE, WIN]\r\n");
    // With the result not to be shown there is no "open" call; the message checked below takes its
    // place.
    EXPECT_EQ(Project.Calls, (std::vector<std::string>{"add 3", "refresh"}));
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    EXPECT_EQ(Dialogs.Shown[0].Text, "Regeneration ready!\r\rExpressions are exported to:\r" + Answer);

    // Shown in the expression file window.
    TFEGenerateExps d2(nullptr, *G, *Cache);
    // A new dialog has no scripted save dialog of its own. Borrowing this one returns the same
    // Answer, so the project finds the existing entry.
    d2.SaveDlg = D->SaveDlg;
    d2.cbRirarezeExps->click();
    d2.btnOk->click();
    EXPECT_EQ(Project.Calls.back(), "open " + Answer);
}

TEST_F(ExportDialogTest, ExportToTheShownFileReloadsItWithoutAskingUnlessARunIsActive)
{
    Answer = Dir + "/shown.exp";
    {
        std::ofstream f(Answer, std::ios::binary);
        f << "[EXPFILE, WIN]\r\n[Old]\r\n\"Old one.\"\r\n\"Old two.\"\r\n";
    }
    // Registered beforehand so that the export meets the same node the window is showing.
    TProjectNode *entry = Project.AddOutputFile(Answer, pkExpressionFile, false);
    auto *w = TFBasic::Create<TExpressionFileDialog>(nullptr, G.get(), Cache.get());
    w->LoadFromNode(entry);
    // Marks unsaved changes, which the reload must drop without a question.
    w->SetModified(true);
    Project.Calls.clear();
    D->cbRirarezeExps->click();
    D->btnOk->click();
    EXPECT_TRUE(Dialogs.Shown.empty());
    EXPECT_EQ(Project.Calls, (std::vector<std::string>{"add 3", "refresh", "open " + Answer}));
    EXPECT_FALSE(w->GetModified());
    // The old file had only three lines after its header, so an entry 8 can exist only once the
    // new content is loaded.
    EXPECT_EQ(w->ExpFile().Entry(8).SectionName, "Person has Name");

    // While a run holds entries of the file, the reload is refused and the entries stay.
    w->lbExpressions->ListBox()->setCurrentRow(10, QItemSelectionModel::ClearAndSelect);
    w->UpdateState();
    // A driver that starts nothing and reports nothing, so the run stays active until the test
    // itself ends it.
    struct TSilent : TExpIfDriver {
        bool Exists() override { return false; }
        bool Owned() override { return false; }
        void Start(const TExpInfo &, bool) override {}
        void CloseOwned() override {}
    };
    w->SetExpIfDriver(std::make_unique<TSilent>());
    w->ExecuteSelection();
    ASSERT_TRUE(w->Running());
    // Kept as an address: comparing it after the export shows that the entry was not replaced,
    // which equal text would not prove.
    const TExpInfo *inUse = &w->ExpFile().Entry(10);
    TFEGenerateExps d2(nullptr, *G, *Cache);
    d2.SaveDlg = D->SaveDlg;
    d2.cbRirarezeExps->click();
    d2.btnOk->click();
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    EXPECT_EQ(Dialogs.Shown[0].Type, mtWarning);
    EXPECT_EQ(&w->ExpFile().Entry(10), inUse);
    EXPECT_TRUE(w->GetModified());
    // The stored notice ends the run, as the driver sends none.
    w->WMExpFileNotify(efnStored);
    EXPECT_FALSE(w->Running());
}

TEST_F(ExportDialogTest, WithoutAnEntryNothingFurtherHappens)
{
    Project.GiveEntries = false;
    D->cbRirarezeExps->click();
    Answer = Dir + "/x.exp";
    D->btnOk->click();
    // The chain stops after the null entry: no refresh and no open, yet the file is written and
    // the dialog is accepted.
    EXPECT_EQ(Project.Calls, std::vector<std::string>{"add 3"});
    EXPECT_TRUE(Dialogs.Shown.empty());
    EXPECT_EQ(D->result(), QDialog::Accepted);
    EXPECT_FALSE(Read(Answer).empty());
}

TEST_F(ExportDialogTest, AWriteErrorIsShownAndAddsNothing)
{
    // The folder "missing" is never created, so the file cannot be opened for writing.
    Answer = Dir + "/missing/dir/x.txt";
    D->btnOk->click();
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    EXPECT_EQ(Dialogs.Shown[0].Type, mtError);
    EXPECT_TRUE(Project.Calls.empty());
    // Unlike a cancelled save dialog, a failed write closes the export dialog.
    EXPECT_FALSE(D->isVisible());
}

} // namespace
