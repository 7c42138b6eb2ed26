// The subset constraint editor driven as a person would, through RunSCEditor: new SCs and pairs,
// role choices, comments, deletions, the close refusals, OK and Cancel.
#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "editortest.h"
#include "grammar/editlock.h"
#include "grammar/forms/formparts.h"
#include "grammar/forms/sceditor.h"
#include "grammar/igqueries.h"
#include "grammar/valuetexts.h"

using namespace editortest;
using namespace sample;

namespace {

// Combo items: 0 "<None>", then roles 1, 2, 3, 3.1, 4, 4.1.
constexpr int None = 0, Role1 = 1, Role2 = 2, Role3 = 3, Role31 = 4, Role4 = 5, Role41 = 6;

// Each test gets a fresh sample grammar and hands Run a lambda that works on the open dialog.
// Checks inside that lambda see the grammar while the edit is still going on; checks after Run see
// what OK or Cancel left behind.
class SCEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        G = BuildSampleGrammar();
    }
    // Runs the editor; Steps drive it while it is shown.
    void Run(const std::function<void(TFormSCEditor &)> &Steps)
    {
        // The steps must be handed over before RunSCEditor is called, since that call comes back
        // only after the dialog has closed.
        WhenModal([Steps](QWidget *w) {
            auto *dlg = qobject_cast<TFormSCEditor *>(w);
            ASSERT_NE(dlg, nullptr);
            // A failing ASSERT inside Steps returns from that lambda alone, so control still
            // reaches the visibility check below and the dialog is cancelled instead of waiting
            // for input.
            Steps(*dlg);
            if (dlg->isVisible()) // a refused close leaves it open: the test ends it
                QTest::mouseClick(dlg->btnCancel, Qt::LeftButton);
        });
        RunSCEditor(*G, nullptr);
    }
    // Opens the combo's list and clicks the item.
    static void Pick(QComboBox *C, int Index)
    {
        // A real click in the popup is used because setCurrentIndex would not emit the signals of
        // a user's choice, such as activated. Events are processed first so that the list is laid
        // out before the item's rectangle is read.
        C->showPopup();
        QAbstractItemView *v = C->view();
        QApplication::processEvents();
        QRect r = v->visualRect(v->model()->index(Index, 0));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
        // An open popup would catch the next mouse click of the test, so none is left behind.
        if (C->view()->isVisible())
            C->hidePopup();
    }
    static void ClickRow(QListWidget *L, int Row)
    {
        // visualItemRect gives viewport coordinates, so the click has to go to the viewport and
        // not to the list itself. Row must exist, as item() returns null outside the list.
        QTest::mouseClick(L->viewport(), Qt::LeftButton, {}, L->visualItemRect(L->item(Row)).center());
    }
    static void Type(TMemo *Memo, const QString &Text)
    {
        // Nothing is cleared first: the text goes in at the cursor, beside whatever the memo
        // already holds.
        Memo->setFocus();
        QApplication::processEvents();
        QTest::keyClicks(Memo, Text);
    }
    // Reads the pairs from the table, not from the dialog's list, so a pending pair does not show
    // up here. Each becomes a text such as "4>3.1"; an SC without pairs gives an empty vector.
    std::vector<std::string> Pairs(uint16_t SCNo)
    {
        std::vector<std::string> p;
        TMSearchObj s;
        while (TIntSCPart *x = G->SCParts->FindNextOfSC(s, SCNo))
            p.push_back(RoleNumberToText(x->FromRole) + ">" + RoleNumberToText(x->ToRole));
        return p;
    }
    std::unique_ptr<TMG> G;
    // Messages add up over the whole test, which is why later checks look at back() or compare the
    // size with an earlier one.
    ScriptedDialogs Dialogs;
};

} // namespace

// The sample grammar holds SC 1 with the single pair 4 -> 3. The editor opens with that pair
// selected, so both combos and the detail panel are filled without a click.
TEST_F(SCEditorTest, ShowsTheSCsWithTheirPairs)
{
    Run([&](TFormSCEditor &dlg) {
        EXPECT_EQ(dlg.windowTitle(), "Subset Constraint Editor");
        EXPECT_EQ(dlg.statusTip(), "Use this window to enter subset constraints.");
        EXPECT_EQ(dlg.property("helpContext").toInt(), 2235);
        ASSERT_EQ(dlg.lbSCs->count(), 1);
        EXPECT_EQ(dlg.lbSCs->item(0)->text(), "1");
        ASSERT_EQ(dlg.lbFromToRoles->count(), 1);
        EXPECT_EQ(dlg.lbFromToRoles->item(0)->text(),
                  "4: Person lives in Country(Person) -> 3: Person has Name(Person)");
        EXPECT_EQ(dlg.cbFromRole->count(), 7);
        EXPECT_EQ(dlg.cbFromRole->itemText(0), "<None>");
        EXPECT_EQ(dlg.cbFromRole->itemText(Role31), "3.1: Person has Name(Name)");
        EXPECT_EQ(dlg.cbFromRole->currentIndex(), Role4);
        EXPECT_EQ(dlg.cbToRole->currentIndex(), Role3);
        EXPECT_TRUE(dlg.pnlDetail->isEnabled());
        EXPECT_TRUE(dlg.btnNewSC->isEnabled());
        EXPECT_TRUE(dlg.btnNewSCPart->isEnabled());
        EXPECT_TRUE(dlg.btnDeleteSCPart->isEnabled());
        EXPECT_EQ(dlg.lblToRole->x(), dlg.ToColumn());
        Screenshot(&dlg, "sc_editor");
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(G->Level, 1); // OK keeps the action even when nothing changed
    EXPECT_EQ(G->LevelNames.Strings(0), "SC Editor");
    // What was opened for the edit must be closed again afterwards: the lock is free, the update
    // count is back at 0 and checks run again.
    EXPECT_FALSE(EditorLocker->IsLocked());
    EXPECT_EQ(G->UpdateCount, 0);
    EXPECT_FALSE(G->ChecksSuspended);
}

// A new SC lives outside the tables until its first pair is complete. The comment is typed before
// any row exists, so it has to be held back and written together with that pair.
TEST_F(SCEditorTest, ANewSCWaitsForBothRolesAndThenTakesItsComment)
{
    Run([&](TFormSCEditor &dlg) {
        QTest::mouseClick(dlg.btnNewSC, Qt::LeftButton);
        ASSERT_EQ(dlg.lbSCs->count(), 2);
        EXPECT_EQ(dlg.lbSCs->item(0)->text(), "2"); // highest SC number + 1, listed first
        EXPECT_EQ(dlg.lbSCs->currentRow(), 0);
        EXPECT_EQ(dlg.lbFromToRoles->item(0)->text(), "<None> -> <None>");
        // While one entry is pending, neither a further SC nor a further pair can be started, so
        // there is at most one to finish or delete.
        EXPECT_FALSE(dlg.btnNewSC->isEnabled());
        EXPECT_FALSE(dlg.btnNewSCPart->isEnabled());
        Type(dlg.MemoComment, "lives where named");
        EXPECT_EQ(G->SCs->FindByNumber(2), nullptr);

        Pick(dlg.cbFromRole, Role4);
        EXPECT_TRUE(Pairs(2).empty()); // one role only: still pending
        // OK with a half-filled SC gives a warning and leaves the dialog open, so the entry can
        // still be completed below.
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
        ASSERT_EQ(Dialogs.Texts().size(), 1u);
        EXPECT_EQ(Dialogs.Texts()[0], "You are currently editing a new SC, please enter the required values or press "
                                      "the Delete button to remove this new SC.");
        EXPECT_EQ(Dialogs.Shown[0].Type, mtWarning);
        ASSERT_TRUE(dlg.isVisible());

        // The second role completes the pair, and this choice alone posts it: the pair, the header
        // and the held comment are in the tables before OK is clicked.
        Pick(dlg.cbToRole, Role3);
        EXPECT_EQ(Pairs(2), (std::vector<std::string>{"4>3"}));
        ASSERT_NE(G->SCs->FindByNumber(2), nullptr);
        EXPECT_EQ(G->SCs->FindByNumber(2)->Comment, "lives where named");
        EXPECT_TRUE(dlg.btnNewSC->isEnabled());
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
    });
    EXPECT_EQ(Pairs(2), (std::vector<std::string>{"4>3"}));
    // All edits made in one run of the editor count as one undo level.
    EXPECT_EQ(G->Level, 1);
}

TEST_F(SCEditorTest, DeletingThePendingSCTouchesNoTable)
{
    std::vector<std::string> before = Dump(*G);
    Run([&](TFormSCEditor &dlg) {
        QTest::mouseClick(dlg.btnNewSC, Qt::LeftButton);
        // One role is picked on purpose: a half-filled SC must leave no more trace than an
        // untouched one.
        Pick(dlg.cbFromRole, Role4);
        QTest::mouseClick(dlg.btnDeleteSC, Qt::LeftButton);
        EXPECT_EQ(dlg.lbSCs->count(), 1);
        EXPECT_TRUE(dlg.btnNewSC->isEnabled());
        // Compared while the editor is still open, which shows that nothing was written at all,
        // rather than written and taken back on closing.
        EXPECT_EQ(Dump(*G), before);
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(Dump(*G), before);
}

// Covers three refusals: "<None>" chosen for a stored pair, a new pair that repeats a stored one,
// and a stored pair changed into another stored one. After each of them the combos and the table
// must still agree.
TEST_F(SCEditorTest, NoneIsRefusedAndDuplicatesAreReported)
{
    Run([&](TFormSCEditor &dlg) {
        Pick(dlg.cbFromRole, None);
        ASSERT_EQ(Dialogs.Texts().size(), 1u);
        EXPECT_EQ(Dialogs.Texts()[0], "The 'from role' part must have a value.");
        EXPECT_EQ(dlg.cbFromRole->currentIndex(), Role4); // shown from the pair again
        Pick(dlg.cbToRole, None);
        EXPECT_EQ(Dialogs.Texts().back(), "The 'to role' part must have a value.");
        EXPECT_EQ(Pairs(1), (std::vector<std::string>{"4>3"}));

        // A new part equal to the stored pair is refused and keeps its earlier roles.
        QTest::mouseClick(dlg.btnNewSCPart, Qt::LeftButton);
        // The new part goes to row 0 and is selected, so the choices that follow belong to it,
        // while the stored pair 4 -> 3 moves to row 1.
        ASSERT_EQ(dlg.lbFromToRoles->count(), 2);
        EXPECT_EQ(dlg.lbFromToRoles->currentRow(), 0);
        Pick(dlg.cbFromRole, Role4);
        Pick(dlg.cbToRole, Role3);
        EXPECT_EQ(Dialogs.Texts().back(), "This SC part allready exists.");
        EXPECT_EQ(Dialogs.Shown.back().Type, mtError);
        // Only the role picked last is dropped. The part was 4 -> <None> before role 3 was chosen
        // and is so again, still pending, so one more choice can complete it.
        EXPECT_EQ(dlg.cbFromRole->currentIndex(), Role4);
        EXPECT_EQ(dlg.cbToRole->currentIndex(), None);
        Pick(dlg.cbToRole, Role31);
        EXPECT_EQ(Pairs(1), (std::vector<std::string>{"4>3", "4>3.1"}));

        // The list keeps its order until it is filled again: the new pair first.
        EXPECT_EQ(dlg.lbFromToRoles->item(0)->text(),
                  "4: Person lives in Country(Person) -> 3.1: Person has Name(Name)");
        // Changing a stored pair into the other one: the engine's refusal is shown, nothing changes.
        size_t shown = Dialogs.Texts().size();
        // Row 1 is the stored pair 4 -> 3, because the pair just added still stands at row 0.
        ClickRow(dlg.lbFromToRoles, 1);
        EXPECT_EQ(dlg.cbToRole->currentIndex(), Role3);
        Pick(dlg.cbToRole, Role31);
        // Just the number of messages is compared here, as the wording comes from the engine.
        EXPECT_EQ(Dialogs.Texts().size(), shown + 1);
        EXPECT_EQ(Pairs(1), (std::vector<std::string>{"4>3", "4>3.1"}));
        EXPECT_EQ(dlg.cbToRole->currentIndex(), Role3);

        // A stored pair changed to other roles is posted at once.
        Pick(dlg.cbToRole, Role41);
        // The pair 4 -> 3 has become 4 -> 4.1 and now follows 4 -> 3.1, so the table returns pairs
        // by role number and not by age.
        EXPECT_EQ(Pairs(1), (std::vector<std::string>{"4>3.1", "4>4.1"}));
        QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
    });
    // Cancel takes back pairs that were already posted to the table, and leaves no undo level.
    EXPECT_EQ(Pairs(1), (std::vector<std::string>{"4>3"}));
    EXPECT_EQ(G->Level, 0);
}

TEST_F(SCEditorTest, OKChecksEverySCAndCancelTakesEverythingBack)
{
    std::vector<std::string> before = Dump(*G);
    Run([&](TFormSCEditor &dlg) {
        QTest::mouseClick(dlg.btnNewSC, Qt::LeftButton);
        // Roles 1 and 2 form a complete pair, so it is posted at once although their players
        // differ. That rule is checked when OK is clicked.
        Pick(dlg.cbFromRole, Role1);
        Pick(dlg.cbToRole, Role2);
        Type(dlg.MemoComment, "x");
        // SC 2 is stored by now, so typed text reaches its header at once, without leaving the
        // memo.
        EXPECT_EQ(G->SCs->FindByNumber(2)->Comment, "x");
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
        // One bad SC refuses the closing as a whole and stays in the list to be corrected or
        // deleted.
        ASSERT_TRUE(dlg.isVisible());
        EXPECT_EQ(Dialogs.Texts().back(), "Cannot create SC 2: Could not create the SC. Role 1 and role 2 must be "
                                          "played by the same object type / fact type.");
        EXPECT_EQ(Dialogs.Shown.back().Type, mtError);
        // Deleting the last pair of SC 1 takes SC 1 out of the list.
        ClickRow(dlg.lbSCs, 1);
        // SC 2 is listed first, which puts SC 1 at row 1.
        EXPECT_EQ(dlg.lbSCs->currentRow(), 1);
        QTest::mouseClick(dlg.btnDeleteSCPart, Qt::LeftButton);
        ASSERT_EQ(dlg.lbSCs->count(), 1);
        EXPECT_EQ(dlg.lbSCs->item(0)->text(), "2");
        // An SC does not outlive its last pair: the header row goes with it.
        EXPECT_EQ(G->SCs->FindByNumber(1), nullptr);
        QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
    });
    // Both kinds of change are undone here, the SC that was added and the one that was deleted.
    EXPECT_EQ(Dump(*G), before);
    EXPECT_EQ(G->Level, 0);
    EXPECT_FALSE(EditorLocker->IsLocked());
}

TEST_F(SCEditorTest, AddingAPairKeepsTheSCsComment)
{
    G->SuspendChecks();
    {
        TIntSC *sc = G->SCs->FindByNumber(1);
        // BeginEdit and Post enclose the assignment so that the change is checked and logged.
        sc->BeginEdit();
        sc->Comment = "kept";
        sc->Post();
    }
    G->ResumeChecks(true);
    Run([&](TFormSCEditor &dlg) {
        QTest::mouseClick(dlg.btnNewSCPart, Qt::LeftButton);
        // A pending pair of an existing SC shows the comment of that SC, not an empty memo.
        EXPECT_EQ(dlg.MemoComment->toPlainText(), "kept");
        Pick(dlg.cbFromRole, Role4);

        Pick(dlg.cbToRole, Role31);
        // Posting the pair must not write a new header over the old one; otherwise the comment
        // would be lost here.
        EXPECT_EQ(Pairs(1), (std::vector<std::string>{"4>3", "4>3.1"}));
        EXPECT_EQ(G->SCs->FindByNumber(1)->Comment, "kept");
        EXPECT_EQ(dlg.MemoComment->toPlainText(), "kept");
        QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(Pairs(1), (std::vector<std::string>{"4>3"}));
}

TEST_F(SCEditorTest, RefusedLockShowsNoDialogAndClosesTheBracket)
{
    G->SetGLRTouched(true); // read-only
    // No steps are queued for this call, so a dialog that did appear would have nobody to close
    // it.
    EXPECT_THROW(RunSCEditor(*G, nullptr), EEdCouldNotReserveLock);
    // The exception must not skip the clean-up: an update count above 0 or checks left suspended
    // would affect whatever uses the grammar next.
    EXPECT_EQ(G->UpdateCount, 0);
    EXPECT_FALSE(G->ChecksSuspended);
    EXPECT_EQ(G->Level, 0);
    // EditorLocker is shared beyond this grammar, so the read-only state is cleared. The second
    // refusal below then comes from the other holder alone.
    G->SetGLRTouched(false);

    TEditLockHolder other(*EditorLocker, "Checks", false);
    EXPECT_THROW(RunSCEditor(*G, nullptr), EEdCouldNotReserveLock);
    EXPECT_TRUE(other.Holds()); // the other holder keeps its lock
    EXPECT_EQ(EditorLocker->GetLockedBy(), "Checks");
}

// Works on the model without a dialog, starting from an empty grammar, a state the sample grammar
// cannot show.
TEST(SCEditorModel, NumbersAndButtonsWithoutRolesOrPairs)
{
    InitGrammarTestEnvironment();
    std::unique_ptr<TMG> g = TMG::Create();
    {
        // The inner block ends this model before the tables change; the one used below is made
        // after the role exists.
        TSCEditorModel m(*g);
        EXPECT_FALSE(m.CanNewSC()); // no roles
    }
    g->SuspendChecks();
    igfixture::AddOFType(*g, "A", 1);
    // The fact type number stands in the upper 16 bits of a role number: 1 << 16 is 65536 and is
    // shown as "1" by RoleText below.
    igfixture::AddRole(*g, 1 << 16, "A", "A");
    g->ResumeChecks(true);
    TSCEditorModel m(*g);
    EXPECT_TRUE(m.CanNewSC());
    m.FillSCList();
    EXPECT_FALSE(m.CanDeleteSC());
    m.NewSC();
    ASSERT_NE(m.Pending(), nullptr);
    EXPECT_EQ(m.Pending()->SCNo, 1); // no pairs yet: SC 1
    EXPECT_FALSE(m.CanNewSC());
    // The pending pair can be deleted although no table holds it yet, which is the way out of an
    // unfinished SC.
    EXPECT_TRUE(m.CanDeleteSCPart());
    EXPECT_EQ(m.RoleText(NullRoleNumber), "<None>");
    EXPECT_EQ(m.RoleText(1 << 16), "1: A(A)");
}

TEST_F(SCEditorTest, DeletingAnSCTakesItsPairsAndHeaderAsOneUndoLevel)
{
    std::vector<std::string> before = Dump(*G);
    Run([&](TFormSCEditor &dlg) {
        QTest::mouseClick(dlg.btnDeleteSC, Qt::LeftButton);
        // With the only SC gone nothing is selected, so every control that needs a selected SC or
        // pair must be disabled.
        EXPECT_EQ(dlg.lbSCs->count(), 0);
        EXPECT_EQ(dlg.lbFromToRoles->count(), 0);
        EXPECT_FALSE(dlg.btnDeleteSC->isEnabled());
        EXPECT_FALSE(dlg.btnNewSCPart->isEnabled());
        EXPECT_FALSE(dlg.pnlDetail->isEnabled());
        EXPECT_FALSE(dlg.MemoComment->isEnabled());
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(Pairs(1).empty());
    EXPECT_EQ(G->SCs->FindByNumber(1), nullptr);
    // The pair and the header are separate rows, yet a single Undo has to bring back both.
    EXPECT_EQ(G->Level, 1);
    G->Undo();
    EXPECT_EQ(Dump(*G), before);
}
