// The expression file window: opening, tagging, editing as text, saving, and the automatic run with
// scripted outcomes of the classify/qualify window (and once with the real window).
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/services.h"
#include "expressions/expcache.h"
#include "expressions/expfile.h"
#include "expressions/forms/expfileproject.h"
#include "expressions/forms/fexpfile.h"
#include "expressions/forms/fexpif.h"
#include "grammar/editlock.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"
#include "platform/stringlist.h"
#include "support/uitest.h"
#include "ui/listboxes.h"
#include "ui/printpreview.h"
#include "ui/uitext.h"

namespace {

// A project entry of the double; the window holds it as an opaque TProjectNode handle.
struct TFakeEntry {
    std::string FileName;
    bool Dos = false;
};
// Turns the handle back into the entry it was made from by Node(). This works only because both
// sides treat the pointer as opaque: no TProjectNode object exists behind it. The const_cast lets
// the reading and the writing calls share one function.
TFakeEntry &Fake(const TProjectNode &E) { return *reinterpret_cast<TFakeEntry *>(const_cast<TProjectNode *>(&E)); }
TProjectNode *Node(TFakeEntry &E) { return reinterpret_cast<TProjectNode *>(&E); }

// The project manager double: entries, and a text editor that answers from a script.
class TTestProject : public TExpFileProject {
public:
    // File names are read from and written to the entry itself, so a test can look at
    // Entry.FileName to see what the window changed.
    std::string EntryFileName(const TProjectNode &E) override { return Fake(E).FileName; }
    void SetEntryFileName(TProjectNode &E, const std::string &N) override { Fake(E).FileName = N; }
    bool EntryIsDos(const TProjectNode &E) override { return Fake(E).Dos; }
    // The author is fixed, which gives the template of a new file its line "; Author: Ann".
    bool ActiveGrammarAuthor(std::string &Author) override
    {
        Author = "Ann";
        return true;
    }
    // Each edit: the lines shown, then nullopt for Cancel or the new text for OK.
    std::deque<std::optional<std::vector<std::string>>> Edits;
    // One element for each call of EditText, holding the lines as they were before the scripted
    // answer replaced them.
    std::vector<std::vector<std::string>> Shown;
    // Answers from the front of Edits. False means Cancel and leaves Lines alone, true means OK
    // with the new text in Lines. An exhausted script also cancels, so a window that keeps
    // reopening the editor comes to an end.
    bool EditText(const std::string &, const std::string &Caption, TStringList &Lines) override
    {
        std::vector<std::string> shown;
        for (int i = 0; i < Lines.Count(); ++i)
            shown.push_back(Lines.Strings(i));
        Shown.push_back(shown);
        EXPECT_EQ(Caption, "Expression File [Editing]");
        if (Edits.empty())
            return false;
        std::optional<std::vector<std::string>> e = Edits.front();
        // Removed before the check for Cancel, so a nullopt uses up its place in the script too.
        Edits.pop_front();
        if (!e)
            return false;
        Lines.Clear();
        for (const std::string &l : *e)
            Lines.Add(l);
        return true;
    }
};

// The classify/qualify window as a script: records what it is started on.
class TScriptedExpIf : public TExpIfDriver {
public:
    // Set by Start and cleared by CloseOwned. Exists and Owned both return it, so an open scripted
    // window counts as belonging to the file window.
    bool Open = false;
    std::vector<std::string> Started;
    std::vector<bool> AutomaticFlags;
    bool Exists() override { return Open; }
    bool Owned() override { return Open; }
    // Returns at once without an outcome. The test supplies that itself by sending efnStored or
    // efnCancelled, which lets it look at the state between two expressions.
    void Start(const TExpInfo &Entry, bool Automatic) override
    {
        Open = true;
        Started.push_back(Entry.Text);
        AutomaticFlags.push_back(Automatic);
    }
    void CloseOwned() override { Open = false; }
};

const std::vector<std::string> Sample = {
    "[EXPFILE, WIN]",
    "; comment",
    "[Person]",
    "\"Ann lives in NL.\"",
    "\"Bob lives in BE.\", Tag",
    "[Country, Alias(Land)]",
    "\"NL is a country.\"",
    "\"BE is a country.\", -PC",
};

class ExpFileWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        Cache = std::make_unique<TExpCache>();
        G = BuildSampleGrammar();
        G->Activate();
        SetUserDialogs(&Dialogs);
        SetExpFileProject(&Project);
        // Must be a writable array, since mkdtemp replaces the X characters in place.
        char dir[] = "/tmp/fexpfileXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        Dir = dir;
    }
    void TearDown() override
    {
        // The window goes first, while grammar, cache, project double and dialogs still exist.
        // After a test that freed it itself W is null, and deleting null does nothing.
        delete W;
        W = nullptr;
        if (FExpIf)
            delete FExpIf;
        // Lets notices still in the queue arrive before the objects they may concern are gone.
        ProcessEvents();
        // A test that stops at a failed ASSERT can leave the lock taken, and the next test would
        // then fail for that reason alone.
        if (EditorLocker->IsLocked())
            EditorLocker->Unlock();
        // Project and Dialogs are members of the fixture, so the global pointers to them are
        // cleared before they are destroyed.
        SetExpFileProject(nullptr);
        SetUserDialogs(nullptr);
        G.reset();
        Cache.reset();
        std::system(("rm -rf '" + Dir + "'").c_str());
    }
    // Ends every line with CR LF, the last one too. Binary mode keeps these bytes as they are, and
    // an existing file of the same name is overwritten.
    std::string Write(const std::string &Name, const std::vector<std::string> &Lines)
    {
        const std::string path = Dir + "/" + Name;
        std::ofstream out(path, std::ios::binary);
        for (const std::string &l : Lines)
            out << l << "\r\n";
        return path;
    }
    // Gives the bytes unchanged, so line ends can be compared as well. A file that cannot be
    // opened reads as an empty string.
    static std::string Read(const std::string &Path)
    {
        std::ifstream in(Path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Opens the window on a file of Lines with the scripted classify/qualify window.
    void Open(const std::vector<std::string> &Lines)
    {
        Entry.FileName = Write("sample.exp", Lines);
        W = TFBasic::Create<TExpressionFileDialog>(nullptr, G.get(), Cache.get());
        auto d = std::make_unique<TScriptedExpIf>();
        // Kept before ownership moves to the window. The pointer is good only while the window has
        // this driver, so tests that call SetExpIfDriver(nullptr) must not touch ExpIf afterwards.
        ExpIf = d.get();
        W->SetExpIfDriver(std::move(d));
        W->LoadFromNode(Node(Entry));
        W->FormFrame()->resize(460, 300);
        W->FormFrame()->show();
        ProcessEvents();
    }
    QListWidget *List() const { return W->lbExpressions->ListBox(); }
    // The first row named also gets the focus, so the order matters: {2, 3, 6} and {3, 2, 6}
    // select the same rows with a different focused one. The list must not be empty.
    void Select(std::initializer_list<int> Rows)
    {
        List()->clearSelection();
        for (int r : Rows)
            List()->item(r)->setSelected(true);
        // NoUpdate moves the focus without touching the selection just made.
        List()->setCurrentRow(*Rows.begin(), QItemSelectionModel::NoUpdate);
        W->UpdateState();
    }
    std::string Caption() const { return FromQ(W->windowTitle()); }
    void Shot(QWidget *Widget, const char *Name)
    {
        const QString dir = QString::fromUtf8(ORV_BINARY_DIR) + "/screenshots";
        QDir().mkpath(dir);
        EXPECT_TRUE(Widget->grab().save(dir + "/" + Name));
    }

    std::unique_ptr<TExpCache> Cache;
    std::unique_ptr<TMG> G;
    THeadlessDialogs Dialogs;
    TTestProject Project;
    TFakeEntry Entry;
    std::string Dir;
    // A plain pointer, deleted in TearDown. A test that deletes the window itself has to set it to
    // null.
    TExpressionFileDialog *W = nullptr;
    TScriptedExpIf *ExpIf = nullptr;
};

TEST_F(ExpFileWindowTest, OpensAFileAsALineListWithItsCaptionsAndControls)
{
    Open(Sample);
    EXPECT_EQ(W->objectName(), "ExpressionFileDialog");
    EXPECT_EQ(ExpressionFileDialog, W);
    ASSERT_EQ(List()->count(), 8);
    EXPECT_EQ(FromQ(List()->item(3)->text()), "Ann lives in NL.");
    // The list drops the quotes but still shows the attribute behind the text.
    EXPECT_EQ(FromQ(List()->item(7)->text()), "BE is a country., -PC");
    EXPECT_EQ(List()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(List()->item(0)->isSelected());
    EXPECT_EQ(FromQ(W->pnlTop->text()), "Expressions: " + Entry.FileName);
    EXPECT_EQ(Caption(), "Expression File [Idle]");
    EXPECT_FALSE(W->GetModified());
    // The header line selected: nothing to hand out or tag.
    EXPECT_FALSE(W->btnSelect->isEnabled());
    EXPECT_FALSE(W->btnToggleTag->isEnabled());
    EXPECT_TRUE(W->btnToggleTag->isVisibleTo(W));
    Select({4});
    EXPECT_TRUE(W->btnSelect->isEnabled());
    EXPECT_EQ(W->btnToggleTag->text(), "&Untag");
    Shot(W->FormFrame(), "fexpfile.png");

    W->SetIG(nullptr);
    EXPECT_EQ(Caption(), "Expression File [No IG Active]");
    EXPECT_FALSE(W->btnSelect->isEnabled());
    W->SetIG(G.get());

    // The classify/qualify window busy with another expression: Select refused.
    W->WMExpFileNotify(efnBusy);
    EXPECT_EQ(W->State, 1);
    EXPECT_EQ(Caption(), "Expression File [Running]");
    EXPECT_FALSE(W->btnSelect->isEnabled());
    W->ExecuteSelection();
    // Calling ExecuteSelection directly goes past the disabled button, so the refusal has to come
    // from the method as well.
    EXPECT_TRUE(ExpIf->Started.empty());
    // No run is active here, so this notice only ends the busy state and no question is asked.
    W->WMExpFileNotify(efnCancelled);
    EXPECT_EQ(W->State, 0);
}

TEST_F(ExpFileWindowTest, TagsOnlyExpressions)
{
    Open(Sample);
    Select({2, 3, 6});
    EXPECT_EQ(W->btnToggleTag->text(), "&Tag"); // the focused section line
    // The same rows with the focus on an untagged expression. The click then tags both expressions
    // and skips the section line.
    Select({3, 2, 6});
    W->btnToggleTag->click();
    EXPECT_TRUE(W->ExpFile().IsTagged(3));
    EXPECT_TRUE(W->ExpFile().IsTagged(6));
    EXPECT_FALSE(W->ExpFile().Entry(2).Tagged);
    EXPECT_TRUE(W->GetModified());
    EXPECT_EQ(W->btnToggleTag->text(), "&Untag");
    // The focused line is tagged now, so the same button takes the tags away again.
    W->btnToggleTag->click();
    EXPECT_FALSE(W->ExpFile().IsTagged(3));
    EXPECT_FALSE(W->ExpFile().IsTagged(6));

    W->miTagAllExps->trigger();
    // Compared with IsExpression on every line, so a tagged header, comment or section line would
    // fail just like an expression left out.
    for (int i = 0; i < W->ExpFile().Count(); ++i)
        EXPECT_EQ(W->ExpFile().Entry(i).Tagged, W->ExpFile().Entry(i).IsExpression) << i;
    W->miUntagAllExps->trigger();
    for (int i = 0; i < W->ExpFile().Count(); ++i)
        EXPECT_FALSE(W->ExpFile().Entry(i).Tagged) << i;
}

TEST_F(ExpFileWindowTest, EditAsTextReopensOnAParseErrorAndCancelRestores)
{
    Open(Sample);
    const std::vector<std::string> faulty = {"[EXPFILE, WIN]", "[Person]", "\"Ann lives"};
    // Two answers: text that does not parse, then Cancel when the editor comes back.
    Project.Edits = {faulty, std::nullopt};
    W->miTextEdit->trigger();
    ASSERT_EQ(Project.Shown.size(), 2u);
    EXPECT_EQ(Project.Shown[0][4], "\"Bob lives in BE.\", Tag");
    EXPECT_EQ(Project.Shown[1], faulty); // shown again as the user left it
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    // The third line has 10 characters, the opening quote and the 9 of "Ann lives". The closing
    // quote is therefore expected at character 11, just past the end.
    EXPECT_EQ(Dialogs.Shown[0].Text, "Parse error in expression file: ' \" ' expected at line 3 character 11");
    EXPECT_EQ(Dialogs.Shown[0].Type, mtWarning);
    // Cancel: the content as before.
    ASSERT_EQ(List()->count(), 8);
    EXPECT_EQ(FromQ(List()->item(4)->text()), "Bob lives in BE.");
    EXPECT_TRUE(W->ExpFile().IsTagged(4));
    EXPECT_EQ(Caption(), "Expression File [Idle]");

    // An expression without quotes is accepted as well.
    Project.Edits = {std::vector<std::string>{"[EXPFILE, WIN]", "[Person]", "Cat sleeps."}};
    W->EditAsText();
    ASSERT_EQ(List()->count(), 3);
    EXPECT_EQ(W->ExpFile().Entry(2).Text, "Cat sleeps.");
    EXPECT_TRUE(W->GetModified());
}

TEST_F(ExpFileWindowTest, NewFileShowsTheTemplateAndCancelKeepsIt)
{
    Open(Sample);
    TFakeEntry fresh{"", false};
    // No edits are scripted, so the editor answers Cancel at once. The ten template lines stay in
    // the window all the same.
    W->NewFile(Node(fresh));
    ASSERT_EQ(Project.Shown.size(), 1u);
    const std::vector<std::string> &t = Project.Shown[0];
    ASSERT_EQ(t.size(), 10u);
    EXPECT_EQ(t[3], "; Author: Ann");
    EXPECT_EQ(t[7], "[OTFT Name 1]");
    EXPECT_EQ(W->ExpFile().Count(), 10);
    EXPECT_EQ(W->ExpFile().Entry(8).Text, "expression 1");
}

TEST_F(ExpFileWindowTest, SavesAtomicallyAndRefusesLinesThatWouldNotReadBack)
{
    Open(Sample);
    Select({3});
    W->TagSelected();
    const std::string target = Dir + "/saved.exp";
    W->SaveToFile(target);
    EXPECT_EQ(Entry.FileName, target);
    EXPECT_FALSE(W->GetModified());
    std::vector<std::string> expected = Sample;
    expected[3] = "\"Ann lives in NL.\", Tag";
    std::string bytes;
    for (const std::string &l : expected)
        bytes += l + "\r\n";
    EXPECT_EQ(Read(target), bytes);

    // Entries that would not read back as they are: the file stays, and so does the entry's name.
    Entry.FileName = Dir + "/sample.exp";
    // A closing bracket inside the name would clash with the one that ends the section.
    W->ExpFile().Entry(2).SectionName = "Per]son";
    EXPECT_THROW(W->SaveToFile(target), EExpFileError);
    W->ExpFile().Entry(2).SectionName = "Person";
    // Refused for its length: 256 characters. The section name was put back first, so this is the
    // only reason left.
    W->ExpFile().Entry(3).Text = std::string(256, 'a');
    EXPECT_THROW(W->SaveToFile(target), EExpFileError);
    // The target still holds the bytes of the first, successful save, so a refused save must not
    // have begun to overwrite it.
    EXPECT_EQ(Read(target), bytes);
    EXPECT_EQ(Entry.FileName, Dir + "/sample.exp");
}

TEST_F(ExpFileWindowTest, RunHandsOutTheSelectedExpressionsInOrderAndTagsTheStoredOnes)
{
    Open(Sample);
    Select({2, 3, 4, 7});
    W->ExecuteSelection();
    EXPECT_TRUE(W->Running());
    EXPECT_TRUE(EditorLocker->IsLocked());
    EXPECT_EQ(EditorLocker->GetLockedBy(), "New Expression(s)");
    EXPECT_EQ(Caption(), "Expression File [Running 1:3]");
    EXPECT_FALSE(W->btnClose->isEnabled());
    EXPECT_FALSE(W->CanClose());
    EXPECT_TRUE(List()->viewport() && W->lbExpressions->ListBox()->MouseDisabled);
    Shot(W->FormFrame(), "fexpfile-running.png");
    // Stored notices arrive posted, after the classify/qualify window returned.
    ExpFileNotify(efnStored);
    // Still one: the notice is waiting in the queue, and the next expression starts when
    // ProcessEvents delivers it.
    EXPECT_EQ(ExpIf->Started.size(), 1u);
    ProcessEvents();
    EXPECT_EQ(Caption(), "Expression File [Running 2:3]");
    ExpFileNotify(efnStored);
    ProcessEvents();
    EXPECT_EQ(Caption(), "Expression File [Running 3:3]");
    ExpFileNotify(efnStored);
    ProcessEvents();
    EXPECT_EQ(ExpIf->Started, (std::vector<std::string>{"Ann lives in NL.", "Bob lives in BE.", "BE is a country."}));
    EXPECT_EQ(ExpIf->AutomaticFlags, (std::vector<bool>{true, true, true}));
    for (int i : {3, 4, 7})
        EXPECT_TRUE(W->ExpFile().IsTagged(i)) << i;
    EXPECT_FALSE(W->ExpFile().IsTagged(6));
    EXPECT_FALSE(W->Running());
    EXPECT_EQ(Caption(), "Expression File [Idle]");
    EXPECT_FALSE(ExpIf->Open);
    EXPECT_FALSE(EditorLocker->IsLocked());
    EXPECT_TRUE(W->GetModified());
}

TEST_F(ExpFileWindowTest, CancelAsksWhetherToEndAndTheLockStaysWhileTheRunGoesOn)
{
    Open(Sample);
    Select({3, 6, 7});
    W->ExecuteSelection();
    // Called directly and not posted, so the effect is there on return and no ProcessEvents is
    // needed.
    W->WMExpFileNotify(efnStored);
    // The second cancelled: No goes on with the third, still under the run's lock.
    Dialogs.Answers = {mrNo};
    W->WMExpFileNotify(efnCancelled);
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    EXPECT_EQ(Dialogs.Shown[0].Text, "End automatic classification and qualification process?");
    EXPECT_EQ(Dialogs.Shown[0].Buttons, mbYesNo);
    // The second expression was cancelled and the third has started, so all three appear here
    // although just one was stored.
    EXPECT_EQ(ExpIf->Started.size(), 3u);
    EXPECT_TRUE(W->Running());
    EXPECT_TRUE(EditorLocker->IsLocked());
    // Another editor is turned away between two expressions too, not only while one is being
    // worked on.
    EXPECT_FALSE(EditorLocker->Lock("Other editor", true, false));
    // The last cancelled: no question, the run ends.
    W->WMExpFileNotify(efnCancelled);
    // Still the one question from before: with nothing left to run there is nothing to ask.
    EXPECT_EQ(Dialogs.Shown.size(), 1u);
    EXPECT_FALSE(W->Running());
    EXPECT_FALSE(EditorLocker->IsLocked());
    EXPECT_TRUE(W->ExpFile().IsTagged(3));
    EXPECT_FALSE(W->ExpFile().IsTagged(6));
    EXPECT_FALSE(W->ExpFile().IsTagged(7));

    // Yes ends the run at once.
    Select({3, 6, 7});
    W->ExecuteSelection();
    Dialogs.Answers = {mrYes};
    W->WMExpFileNotify(efnCancelled);
    EXPECT_FALSE(W->Running());
    // The three of the first run plus the first of this one. After Yes neither of the other two
    // was started.
    EXPECT_EQ(ExpIf->Started.size(), 4u);
    EXPECT_FALSE(EditorLocker->IsLocked());
}

TEST_F(ExpFileWindowTest, ReloadIsRefusedWhileRunningAndALockedGrammarStartsNothing)
{
    Open(Sample);
    Select({3, 4});
    W->ExecuteSelection();
    // Remembers the address of the entry being run. If a reload replaced the entries, the run
    // would go on with a dangling reference, so the address is compared below along with the
    // count.
    const TExpInfo *inUse = &W->ExpFile().Entry(3);
    Entry.FileName = Write("other.exp", {"[EXPFILE, WIN]", "[X]", "\"x.\""});
    W->LoadFromNode(Node(Entry));
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    EXPECT_EQ(Dialogs.Shown[0].Type, mtWarning);
    EXPECT_EQ(&W->ExpFile().Entry(3), inUse);
    EXPECT_EQ(W->ExpFile().Count(), 8);
    W->NewDocument();
    EXPECT_EQ(W->ExpFile().Count(), 8);
    // Both selected expressions are stored, which ends the run. The same load is then accepted and
    // shows the three lines of the other file.
    W->WMExpFileNotify(efnStored);
    W->WMExpFileNotify(efnStored);
    EXPECT_FALSE(W->Running());
    W->LoadFromNode(Node(Entry));
    EXPECT_EQ(W->ExpFile().Count(), 3);

    // Someone else holds the lock: the lock's error, nothing starts.
    ASSERT_TRUE(EditorLocker->Lock("SC Editor", true, false));
    Select({2});
    // The refusal reaches the caller as an exception, and the run must not be left half started.
    EXPECT_THROW(W->StartRun(), EEdCouldNotReserveLock);
    EXPECT_FALSE(W->Running());
    // The two from the first run; nothing was added.
    EXPECT_EQ(ExpIf->Started.size(), 2u);
    EditorLocker->Unlock();
}

TEST_F(ExpFileWindowTest, HeaderlessFileHandsOutTheSelectedLineWithoutTags)
{
    // Without an [EXPFILE] line the file has no place for tags, so the tag controls are hidden and
    // only one line can be selected.
    Open({"plain one", "plain two"});
    EXPECT_EQ(List()->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(W->btnToggleTag->isVisibleTo(W));
    EXPECT_FALSE(W->miTagAllExps->isVisible());
    List()->setCurrentRow(1);
    W->UpdateState();
    ASSERT_TRUE(W->btnSelect->isEnabled());
    W->btnSelect->click();
    EXPECT_EQ(Caption(), "Expression File [Running 1:1]");
    EXPECT_EQ(ExpIf->Started, std::vector<std::string>{"plain two"});
    // Here Start gets false, unlike the run of a file with a header.
    EXPECT_EQ(ExpIf->AutomaticFlags, std::vector<bool>{false});
    W->WMExpFileNotify(efnStored);
    EXPECT_FALSE(W->Running());
    EXPECT_FALSE(W->ExpFile().Entry(1).Tagged);
}

TEST_F(ExpFileWindowTest, RunThroughTheClassifyQualifyWindow)
{
    Open(Sample);
    // Drops the script, so the run opens the real window and FExpIf can be examined.
    W->SetExpIfDriver(nullptr);
    Select({3, 4});
    ASSERT_TRUE(W->btnSelect->isEnabled());
    W->ExecuteSelection();
    EXPECT_TRUE(W->Running());
    // RunIndex is the line's index in the file, not its place in the run: 3 for the first
    // expression and 4 for the second.
    EXPECT_EQ(W->RunIndex, 3);
    EXPECT_TRUE(Dialogs.Shown.empty());
    ASSERT_NE(FExpIf, nullptr);
    EXPECT_TRUE(FExpIf->Steps().OwnedByFileWindow);
    EXPECT_EQ(EditorLocker->GetLockedBy(), "New Expression(s)");
    // Cancel in the classify/qualify window: the notice comes back posted; the user goes on.
    Dialogs.Answers = {mrNo};
    FExpIf->btnCancel->click();
    // The question must not appear inside the click, since the window that sent the notice is
    // still at work then.
    EXPECT_TRUE(Dialogs.Shown.empty());
    ProcessEvents();
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    EXPECT_EQ(Dialogs.Shown[0].Text, "End automatic classification and qualification process?");
    ProcessEvents();
    ASSERT_NE(FExpIf, nullptr);
    EXPECT_EQ(W->RunIndex, 4);
    EXPECT_TRUE(EditorLocker->IsLocked());
    // This was the last expression, so the run ends without a question and no further answer is
    // scripted.
    FExpIf->btnCancel->click();
    ProcessEvents();
    EXPECT_FALSE(W->Running());
    EXPECT_EQ(FExpIf, nullptr);
    EXPECT_FALSE(EditorLocker->IsLocked());

    // The window freed during a run takes the classify/qualify window and the lock with it.
    Select({3, 4});
    W->ExecuteSelection();
    ASSERT_NE(FExpIf, nullptr);
    delete W;
    // Keeps TearDown from deleting the window a second time.
    W = nullptr;
    ProcessEvents();
    EXPECT_EQ(FExpIf, nullptr);
    EXPECT_EQ(ExpressionFileDialog, nullptr);
    EXPECT_FALSE(EditorLocker->IsLocked());
    // No open expression of the broken-off run is left in the grammar.
    EXPECT_EQ(G->OpenExps->RecordCount(), 0);
}

TEST_F(ExpFileWindowTest, AClassifyQualifyWindowOpenedElsewhereTellsTheFileWindow)
{
    Open(Sample);
    W->SetExpIfDriver(nullptr);
    // Opened without the file window having asked for it. The file window is told and counts as
    // busy until this one closes.
    ASSERT_NE(OpenExpIf(G.get(), *Cache, nullptr), nullptr);
    EXPECT_FALSE(FExpIf->Steps().OwnedByFileWindow);
    EXPECT_EQ(W->State, 1); // busy with an expression of its own: the run must wait
    EXPECT_FALSE(W->btnSelect->isEnabled());
    FExpIf->btnCancel->click();
    ProcessEvents();
    EXPECT_EQ(W->State, 0);
}

TEST_F(ExpFileWindowTest, PrintsEveryLine)
{
    Open(Sample);
    QPrinter &p = Printer();
    // Printing goes to a file, so the test needs no printer.
    p.setOutputFormat(QPrinter::PdfFormat);
    const std::string pdf = Dir + "/print.pdf";
    p.setOutputFileName(QString::fromStdString(pdf));
    W->Print();
    EXPECT_EQ(FromQ(p.docName()), "Tarvek Duvizire : Expression File");
    // Shows that something was written; the content of the pages is not examined.
    EXPECT_GT(Read(pdf).size(), 100u);
}

} // namespace
