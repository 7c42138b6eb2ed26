// The classify/qualify window driven as a person would: type a sentence, name its fact type,
// select and qualify its parts, confirm, and cancel.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>

#include "engine/services.h"
#include "expressions/expcache.h"
#include "expressions/forms/expedbx.h"
#include "expressions/forms/fexpif.h"
#include "expressions/forms/frolass.h"
#include "grammar/editlock.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"
#include "grammar/valuetexts.h"
#include "support/uitest.h"
#include "ui/uitext.h"

namespace {

// Stands for a diagram window with nothing but its direct update flag, so a test can see who
// switched it and whether it came back.
class Designer : public TDirectSyncWindow {
public:
    bool On = true;
    bool GetDirectUpdate() const override { return On; }
    void SetDirectUpdate(bool V) override { On = V; }
};

class Shell : public TShellServices {
public:
    std::vector<TDirectSyncWindow *> Windows;
    std::vector<TDirectSyncWindow *> DiagramWindows() override { return Windows; }
};

class AutoSync : public TQEOptions {
public:
    // With this option on, the window switches direct update off in the diagrams while it is open.
    bool QEAutoSync() const override { return true; }
};

// Starts from an empty grammar, so record counts and role numbers in the tests are those the
// window itself produced, unless a test fills the grammar first.
class ExpIfWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        Cache = std::make_unique<TExpCache>();
        G = TMG::Create();
        G->Activate();
        SetUserDialogs(&Dialogs);
    }
    void TearDown() override
    {
        // Confirming or cancelling already frees the window and clears FExpIf. What is deleted
        // here is a window that a failed test left open.
        if (FExpIf)
            delete FExpIf;
        ProcessEvents();
        if (EditorLocker->IsLocked())
            EditorLocker->Unlock();
        SetUserDialogs(nullptr);
        G.reset();
        Cache.reset();
    }
    // Creates the window directly, without OpenExpIf. The pointer must not be used once the window
    // was confirmed, cancelled or closed, since it is freed then.
    TFExpIf *Open()
    {
        auto *w = TFBasic::Create<TFExpIf>(nullptr, *G, *Cache);
        w->FormFrame()->resize(640, 420);
        w->FormFrame()->show();
        w->StartExpression(nullptr, false);
        ProcessEvents();
        return w;
    }
    // Types into the combo box's edit line with key events, so the window reacts as it does to a
    // user.
    static void TypeName(TFExpIf *W, const char *Name)
    {
        QLineEdit *e = W->cbQualify_OFType->lineEdit();
        e->selectAll();
        // A separate delete, because an empty Name sends no characters and would otherwise leave
        // the old text in place.
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, QString::fromUtf8(Name));
    }
    // Selects Count characters from the 0-based caret position From of the current part's box.
    static void Select(TFExpIf *W, int From, int Count)
    {
        TExpEditBox *b = W->PartBox(W->Steps().CurrentNo);
        // A failed ASSERT leaves only this helper, and the calling test carries on with its next
        // line.
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->isEnabled());
        // Home gives a known start. The arrow keys then take the caret to From, and with Shift
        // held extend the selection by Count.
        QTest::keyClick(b, Qt::Key_Home);
        for (int i = 0; i < From; ++i)
            QTest::keyClick(b, Qt::Key_Right);
        for (int i = 0; i < Count; ++i)
            QTest::keyClick(b, Qt::Key_Right, Qt::ShiftModifier);
    }
    std::string Shot(TFExpIf *W, const char *Name)
    {
        const QString dir = QString::fromUtf8(ORV_BINARY_DIR) + "/screenshots";
        QDir().mkpath(dir);
        const QString file = dir + "/" + Name;
        EXPECT_TRUE(W->FormFrame()->grab().save(file));
        return file.toStdString();
    }

    // "Likes": <Name> likes <Name>.
    void AddLikes()
    {
        // The records refer to each other and are incomplete while being added, so the checks wait
        // until all of them are in.
        G->SuspendChecks();
        igfixture::AddOFType(*G, "Name", ofkLabelType);
        igfixture::AddOFType(*G, "Likes", ofkFactType);
        igfixture::AddRole(*G, 0x10000, "Likes", "Name");
        igfixture::AddRole(*G, 0x20000, "Likes", "Name");
        igfixture::AddExpression(*G, 0x8001, "Likes");
        igfixture::AddExpPart(*G, 0x8001, 1, 0x10000, "");
        // A part without a role holds the fixed text between the two placeholders.
        igfixture::AddExpPart(*G, 0x8001, 2, NullRoleNumber, " likes ");
        igfixture::AddExpPart(*G, 0x8001, 3, 0x20000, "");
        G->ResumeChecks(true);
    }

    TScopedPlacementStore Store;
    TTestMDIFrame Frame;
    THeadlessDialogs Dialogs;
    std::unique_ptr<TExpCache> Cache;
    std::unique_ptr<TMG> G;
};

} // namespace

TEST_F(ExpIfWindowTest, TypeClassifyQualifyAndStore)
{
    TFExpIf *w = Open();
    EXPECT_EQ(FExpIf, w);
    EXPECT_EQ(w->windowTitle(), "Classify/Qualify Expression");
    EXPECT_EQ(w->nbActions->currentIndex(), 1);
    EXPECT_EQ(w->nbButtons->currentIndex(), 1);
    EXPECT_EQ(w->lblComment_Upper->text(), "Enter a new expression:");
    EXPECT_FALSE(w->btnNewExp_Qualify->isEnabled());
    // The lock is taken when the window opens, before anything is typed.
    EXPECT_TRUE(EditorLocker->IsLocked());

    w->eNewExp->setFocus();
    QTest::keyClicks(w->eNewExp, "Employee Ann earns 100.");
    EXPECT_EQ(w->eNewExp->Text(), "Employee Ann earns 100.");
    EXPECT_FALSE(w->btnNewExp_Qualify->isEnabled()); // no name yet
    TypeName(w, "Employee earns Amount");
    ASSERT_TRUE(w->btnNewExp_Qualify->isEnabled());
    QTest::mouseClick(w->btnNewExp_Qualify, Qt::LeftButton);
    ProcessEvents();

    // The classify page: the whole sentence in one box.
    ASSERT_EQ(w->Steps().Step, stClassifyPart);
    EXPECT_EQ(w->nbButtons->currentIndex(), 2);
    EXPECT_EQ(w->lblComment_Upper->text(), "Classify a part of the expression:");
    EXPECT_TRUE(w->btnUndo->isVisibleTo(w));
    EXPECT_TRUE(w->btnQualify_Ready->isEnabled() == false);
    // "Employee " with its space takes positions 0 to 8, so "Ann" starts at 9.
    Select(w, 9, 3); // "Ann"
    TypeName(w, "Name");
    ASSERT_TRUE(w->btnQualify_Qualify->isEnabled());
    QTest::mouseClick(w->btnQualify_Qualify, Qt::LeftButton);
    // The boxes are looked up again after this step and not kept from before it.
    ProcessEvents();
    ASSERT_EQ(w->Steps().Step, stClassifyPart);
    ProcessEvents();
    TExpEditBox *rootBox = w->PartBox(1);
    ASSERT_TRUE(rootBox);
    // The full stop typed at the end is no longer in the part's text, so "100" is now the very
    // end.
    EXPECT_EQ(rootBox->DisplayText(), "Employee <Name> earns 100");
    ASSERT_TRUE(w->PartBox(2));
    EXPECT_GT(w->PartBox(2)->y(), rootBox->y()); // the part hangs below its placeholder
    Shot(w, "fexpif.png");

    // "100" at the end, selected backwards (the caret steps over a placeholder as one unit).
    TExpEditBox *b = w->PartBox(1);
    // From the end, three steps to the left with Shift select exactly "100".
    QTest::keyClick(b, Qt::Key_End);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(b, Qt::Key_Left, Qt::ShiftModifier);
    TypeName(w, "Amount");
    QTest::mouseClick(w->btnQualify_Qualify, Qt::LeftButton);
    ProcessEvents();
    EXPECT_EQ(w->PartBox(1)->DisplayText(), "Employee <Name> earns <Amount>");
    // Ready on the fact type, then on each label value (an empty name enables Ready).
    for (int i = 0; i < 3; ++i) {
        // Three rounds: the fact type, then the parts for Ann and for 100. After each Ready the
        // window moves on to the next part by itself.
        ASSERT_EQ(w->Steps().Step, stClassifyPart) << i;
        TypeName(w, "");
        ASSERT_TRUE(w->btnQualify_Ready->isEnabled()) << i;
        QTest::mouseClick(w->btnQualify_Ready, Qt::LeftButton);
        ProcessEvents();
    }
    ASSERT_EQ(w->Steps().Step, stConfirmExpression);
    EXPECT_EQ(w->nbButtons->currentIndex(), 5);
    EXPECT_EQ(w->lblComment_Upper->text(), "The expression is fully classified and qualified");
    QTest::mouseClick(w->btnConfirm_Ok, Qt::LeftButton);
    ProcessEvents();

    EXPECT_EQ(FExpIf, nullptr); // the window closed
    EXPECT_FALSE(EditorLocker->IsLocked());
    // One expression was stored, with one role for each of its two placeholders.
    EXPECT_EQ(G->ExpRels->RecordCount(), 1);
    EXPECT_EQ(G->Roles->RecordCount(), 2);
    // Role 0x20000 belongs to the second placeholder, the amount.
    EXPECT_EQ(G->Population->FindByRoleAndTuple(0x20000, 1)->Label, "100");
    // The name of the undo level keeps the sentence as typed, full stop included.
    EXPECT_EQ(G->LevelNames.Strings(G->LevelNames.Count() - 1), "New Expression: Employee Ann earns 100.");
}

TEST_F(ExpIfWindowTest, SecondSentenceIsMatchedOnTheMatchPage)
{
    // Has to come before the window opens, so that the expression to match is already there.
    AddLikes();
    TFExpIf *w = Open();
    QTest::keyClicks(w->eNewExp, "Ann likes Bob");
    TypeName(w, "Likes");
    QTest::mouseClick(w->btnNewExp_Qualify, Qt::LeftButton);
    // The fact type already has an expression that fits, so the window offers it and skips the
    // classify page.
    ASSERT_EQ(w->Steps().Step, stMatchAtLabelTypeLevel);
    EXPECT_EQ(w->nbActions->currentIndex(), 2);
    ASSERT_EQ(w->lbMatch_Exps->count(), 1);
    EXPECT_TRUE(w->lbMatch_Exps->item(0)->text().endsWith("<Name> likes <Name>") ||
                w->lbMatch_Exps->item(0)->text().contains("likes"));
    EXPECT_TRUE(w->btnMatch_NoMatch->isVisibleTo(w));
    EXPECT_FALSE(w->btnMatch_TryOTL->isVisibleTo(w));
    ASSERT_TRUE(w->btnMatch_Match->isEnabled());
    QTest::mouseClick(w->btnMatch_Match, Qt::LeftButton);
    ASSERT_EQ(w->Steps().Step, stConfirmExpression);
    // Matching alone has filled both placeholders: "Ann" and "Bob" around the fixed text " likes
    // ".
    EXPECT_EQ(w->PartBox(1)->DisplayText(), "<Name> likes <Name>");
    QTest::mouseClick(w->btnConfirm_Ok, Qt::LeftButton);
    ProcessEvents();
    EXPECT_EQ(FExpIf, nullptr);
    EXPECT_EQ(G->Population->FindByRoleAndTuple(0x10000, 1)->Label, "Ann");
    EXPECT_EQ(G->Population->FindByRoleAndTuple(0x20000, 1)->Label, "Bob");
}

TEST_F(ExpIfWindowTest, CancelAndCloseTakeEverythingBack)
{
    // Both figures are noted before the window opens and must be the same after it is cancelled.
    const int16_t level = G->Level;
    const int16_t types = G->OFTypes->RecordCount();
    TFExpIf *w = Open();
    QTest::keyClicks(w->eNewExp, "Employee Ann earns 100");
    TypeName(w, "Employee earns Amount");
    QTest::mouseClick(w->btnNewExp_Qualify, Qt::LeftButton);
    Select(w, 9, 3);
    TypeName(w, "Name");
    QTest::mouseClick(w->btnQualify_Qualify, Qt::LeftButton);
    // Two types exist at this point, the fact type and "Name". They are already in the grammar
    // while the window is open, so Cancel has real changes to undo.
    ASSERT_EQ(G->OFTypes->RecordCount(), types + 2);
    QTest::mouseClick(w->btnCancel, Qt::LeftButton);
    ProcessEvents();
    EXPECT_EQ(FExpIf, nullptr);
    EXPECT_EQ(G->OFTypes->RecordCount(), types);
    EXPECT_EQ(G->Level, level);
    EXPECT_FALSE(EditorLocker->IsLocked());

    // Closing the window is Cancel.
    w = Open();
    QTest::keyClicks(w->eNewExp, "Ann");
    TypeName(w, "Employee");
    QTest::mouseClick(w->btnNewExp_Qualify, Qt::LeftButton);
    // Checked before closing, since otherwise the count at the end would prove nothing.
    ASSERT_EQ(G->OFTypes->RecordCount(), types + 1);
    ASSERT_TRUE(w->MDIFrameWindow());
    w->MDIFrameWindow()->close(); // the frame's close button
    ProcessEvents();
    EXPECT_EQ(FExpIf, nullptr);
    EXPECT_EQ(G->OFTypes->RecordCount(), types);
    EXPECT_FALSE(EditorLocker->IsLocked());
}

TEST_F(ExpIfWindowTest, CreateOTEDisablesPreserveDotAndDiagramsFollowTheOption)
{
    Designer d1, d2;
    // One diagram starts with direct update on and one with it off. This shows that the window
    // restores each one's own state and does not simply switch all of them on.
    d2.On = false;
    Shell shell;
    shell.Windows = {&d1, &d2};
    SetShellServices(&shell);
    AutoSync autoSync;
    SetQEOptions(&autoSync);
    TFExpIf *w = Open();
    EXPECT_FALSE(d1.On); // direct update off while the window exists
    EXPECT_FALSE(d2.On);
    // Set first, so that it is visible how the other option clears this box and also disables it.
    QTest::mouseClick(w->cbQualify_PresDot, Qt::LeftButton);
    EXPECT_TRUE(w->cbQualify_PresDot->isChecked());
    QTest::mouseClick(w->cbQualify_CreateOTE, Qt::LeftButton);
    EXPECT_FALSE(w->cbQualify_PresDot->isChecked());
    EXPECT_FALSE(w->cbQualify_PresDot->isEnabled());
    EXPECT_FALSE(w->Steps().FactTypeLevel);
    // The window has to close while the shell is still registered, since it gives the diagrams
    // their flags back on closing.
    QTest::mouseClick(w->btnCancel, Qt::LeftButton);
    ProcessEvents();
    EXPECT_TRUE(d1.On); // restored
    EXPECT_FALSE(d2.On);
    // The options and the shell are local variables, so the global pointers to them are cleared
    // before the test returns.
    SetQEOptions(nullptr);
    SetShellServices(nullptr);
}

TEST_F(ExpIfWindowTest, OpeningAgainShowsTheOpenWindowAndALockRefuses)
{
    // Without a grammar nothing opens, and the caller gets null instead of an exception.
    EXPECT_EQ(OpenExpIf(nullptr, *Cache, nullptr), nullptr);
    TFExpIf *w = OpenExpIf(G.get(), *Cache, nullptr);
    ASSERT_TRUE(w);
    ProcessEvents();
    QTest::keyClicks(w->eNewExp, "Ann");
    // The same window comes back with the typed text in it, so opening again must not start a new
    // expression.
    EXPECT_EQ(OpenExpIf(G.get(), *Cache, nullptr), w); // only shown
    EXPECT_EQ(w->eNewExp->Text(), "Ann");
    QTest::mouseClick(w->btnCancel, Qt::LeftButton);
    ProcessEvents();
    ASSERT_EQ(FExpIf, nullptr);

    EditorLocker->Lock("Population Editor", false, true);
    // The refusal must come before a window exists, which is why FExpIf is checked to be null
    // afterwards.
    EXPECT_THROW(OpenExpIf(G.get(), *Cache, nullptr), EEdLocked);
    EXPECT_EQ(FExpIf, nullptr);
    EditorLocker->Unlock();
}

TEST_F(ExpIfWindowTest, SeveralBlocksAreShownSelectedInThePartBox)
{
    AddLikes();
    TFExpIf *w = Open();
    // " likes " occurs twice, so the first role can be "Ann" or "Ann likes Bob". The window cannot
    // decide this alone and shows the choices one after the other.
    QTest::keyClicks(w->eNewExp, "Ann likes Bob likes Cid");
    TypeName(w, "Likes");
    QTest::mouseClick(w->btnNewExp_Qualify, Qt::LeftButton);
    QTest::mouseClick(w->btnMatch_Match, Qt::LeftButton);
    ASSERT_EQ(w->Steps().Step, stShowMultipleMatches);
    EXPECT_EQ(w->nbActions->currentIndex(), 3);
    EXPECT_EQ(w->nbButtons->currentIndex(), 4);
    EXPECT_EQ(w->lblComment_Upper->text(), "Multiple matches found.");
    EXPECT_EQ(w->eSAQ->DisplayText(), "<Name> likes <Name>");
    EXPECT_EQ(w->eSAQ->SelectedText(), std::string(1, PlaceholderChar)); // the role being matched
    TExpEditBox *b = w->PartBox(1);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->SelectedText(), "Ann");
    // Next moves to the longer choice, and the selection in the part box follows it.
    QTest::mouseClick(w->btnSAQ_Next, Qt::LeftButton);
    EXPECT_EQ(b->SelectedText(), "Ann likes Bob");
    QTest::mouseClick(w->btnSAQ_Accept, Qt::LeftButton);
    ASSERT_EQ(w->Steps().Step, stConfirmExpression);
    ProcessEvents();
    // The accepted block became the first child of the root part, with the whole "Ann likes Bob"
    // as its text.
    EXPECT_EQ(w->PartBox(w->Steps().Child(1, 1)->RecordNo)->Text(), "Ann likes Bob");
    Shot(w, "fexpif-confirm.png");
    QTest::mouseClick(w->btnCancel, Qt::LeftButton);
    ProcessEvents();
}

TEST_F(ExpIfWindowTest, DroppedSentenceIsOnePlaceholderAtTheCaret)
{
    // Replaces the empty grammar before the window is opened on it, because the dropped sentence
    // refers to an expression and a tuple of the sample.
    G = BuildSampleGrammar();
    G->Activate();
    TFExpIf *w = Open();
    QTest::keyClicks(w->eNewExp, "likes pizza");
    QTest::keyClick(w->eNewExp, Qt::Key_Home);
    w->DropSentence("Person8", sample::PersonExp, 2);
    // In the raw text the dropped sentence takes one character, whatever its length on display.
    EXPECT_EQ(w->eNewExp->Text(), std::string(1, PlaceholderChar) + "likes pizza");
    EXPECT_EQ(w->eNewExp->DisplayText(), "Person8likes pizza");
    // The caret counts displayed characters, and "Person8" has 7.
    EXPECT_EQ(w->eNewExp->CaretPos(), 7); // behind the placeholder
    // The space puts the caret at 8. One step left gives 7, and the next jumps over the
    // placeholder to 0.
    QTest::keyClick(w->eNewExp, Qt::Key_Space);
    QTest::keyClick(w->eNewExp, Qt::Key_Left);
    QTest::keyClick(w->eNewExp, Qt::Key_Left); // over the placeholder as one unit
    EXPECT_EQ(w->eNewExp->CaretPos(), 0);
    TypeName(w, "Person likes Food");
    QTest::mouseClick(w->btnNewExp_Qualify, Qt::LeftButton);
    ASSERT_EQ(w->Steps().Step, stClassifyPart);
    TOpenExpPart *pasted = w->Steps().Child(1, 1);
    ASSERT_TRUE(pasted);
    // The part keeps the expression code and the tuple number it was dropped with, so it need not
    // be classified again from its text.
    EXPECT_EQ(pasted->Pasted, 1);
    EXPECT_EQ(pasted->Code, sample::PersonExp);
    EXPECT_EQ(pasted->TupleNo, 2);
    EXPECT_EQ(pasted->Text, "Person8");
    QTest::mouseClick(w->btnCancel, Qt::LeftButton);
    ProcessEvents();
}

TEST_F(ExpIfWindowTest, AmbiguousRoleIsChosenInTheMatchRoleDialog)
{
    AddLikes();
    TFExpIf *w = Open();
    // The sentence lacks " likes ", so the known expression does not match and the window goes to
    // the classify page.
    QTest::keyClicks(w->eNewExp, "Ann is liked");
    TypeName(w, "Likes");
    QTest::mouseClick(w->btnNewExp_Qualify, Qt::LeftButton);
    ASSERT_EQ(w->Steps().Step, stClassifyPart);
    Select(w, 0, 3);
    TypeName(w, "Name");
    // Both roles of Likes are played by Name: the dialog asks; Next, then Accept takes the second.
    bool asked = false;
    // Set up before the click, because the click does not return while the modal dialog is open.
    // The timer fires in the dialog's own event loop and presses its buttons there.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<TFRoleAssignment *>(QApplication::activeModalWidget());
        // With no dialog open asked stays false, and the check after the click reports it.
        if (!dlg)
            return;
        asked = true;
        QTest::mouseClick(dlg->btnNext, Qt::LeftButton);
        QTest::mouseClick(dlg->btnAccept, Qt::LeftButton);
    });
    QTest::mouseClick(w->btnQualify_Qualify, Qt::LeftButton);
    EXPECT_TRUE(asked);
    ASSERT_TRUE(w->Steps().Child(1, 1));
    // 0x20000 is the second role, reached with the one Next. Accepting at once would have given
    // the first.
    EXPECT_EQ(w->Steps().Child(1, 1)->Role, 0x20000);
    QTest::mouseClick(w->btnCancel, Qt::LeftButton);
    ProcessEvents();
}
