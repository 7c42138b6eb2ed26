// The UC, TC and VC editors driven as a person would, inside the caller's atomic action.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "editortest.h"
#include "grammar/forms/constrainteditors.h"
#include "grammar/forms/formparts.h"
#include "grammar/igqueries.h"

using namespace editortest;
using namespace sample;

namespace {

// Each test gets its own sample grammar. Dialogs takes over the message boxes for as long as the
// fixture lives.
class ConstraintEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        G = BuildSampleGrammar();
    }
    // Steps are queued before exec, because exec blocks until the dialog closes. The level opened
    // here is the caller's part of the contract: the editors write straight into the grammar, and
    // a rejected dialog is undone by rolling back to that level.
    int Run(QDialog &Dlg, const std::string &Action, const std::function<void()> &Steps)
    {
        int16_t level = G->BeginAtomicAction(Action);
        WhenModal([&](QWidget *) { Steps(); });
        int r = Dlg.exec();
        if (r != QDialog::Accepted)
            G->RollBackTo(level);
        return r;
    }
    // Focus moves first, so the memo that had it sees a focus loss, which is what makes the VC
    // editor store its content. An empty Text therefore still has an effect: it only moves the
    // focus.
    void Type(TMemo *Memo, const QString &Text)
    {
        Memo->setFocus();
        QApplication::processEvents();
        QStringList lines = Text.split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(Memo, Qt::Key_Return);
            QTest::keyClicks(Memo, lines[i]);
        }
    }
    TIntOFType *OT(const std::string &Name) { return G->OFTypes->FindByName(Name); }
    // Labels come back in index order, not in the order they were typed.
    std::vector<std::string> Values(uint16_t VCNo)
    {
        std::vector<std::string> v;
        TMSearchObj s;
        while (TIntVCPart *p = G->VCParts->FindNextOfVC(s, VCNo))
            v.push_back(p->Label);
        return v;
    }
    std::unique_ptr<TMG> G;
    ScriptedDialogs Dialogs;
};

} // namespace

TEST_F(ConstraintEditorTest, UCEditorListsTouchingUCsAndStoresTheCommentAsTyped)
{
    // UC 5 spans the roles of two fact types: both editors list it.
    G->SuspendChecks();
    // Checks are suspended while UC 5 exists without its parts.
    igfixture::AddUC(*G, 5, 0);
    igfixture::AddUCPart(*G, 5, HasNameName);
    igfixture::AddUCPart(*G, 5, LivesInCountry);
    G->ResumeChecks(true);
    TFormUCEditor other(nullptr, G.get(), nullptr, OT("Person has Name"));
    ASSERT_EQ(other.lbUCs->count(), 2);
    EXPECT_EQ(other.lbUCs->item(1)->text(), "5");

    TFormUCEditor dlg(nullptr, G.get(), nullptr, OT("Person lives in Country"));
    EXPECT_EQ(dlg.windowTitle(), "Edit UCs of 'Person lives in Country'");
    EXPECT_EQ(dlg.statusTip(), "Change the properties of these unicity constraints.");
    EXPECT_EQ(dlg.property("helpContext").toInt(), 2245);
    ASSERT_EQ(dlg.lbUCs->count(), 2);
    EXPECT_EQ(dlg.lbUCs->item(0)->text(), "4");
    EXPECT_EQ(dlg.lblUCNr->text(), "4");
    EXPECT_FALSE(dlg.cbPrimary->isChecked());
    // The box only displays whether the UC is primary; it cannot be changed here.
    EXPECT_FALSE(dlg.cbPrimary->isEnabled());
    Screenshot(&dlg, "uc_editor");
    int r = Run(dlg, "Edit UCs of 'Person lives in Country'", [&] {
        Type(dlg.MemoDescription, "one");
        EXPECT_EQ(G->UCs->FindByNumber(4)->Comment, "one"); // every keystroke is stored
        QTest::mouseClick(dlg.lbUCs->viewport(), Qt::LeftButton, {},
                          dlg.lbUCs->visualItemRect(dlg.lbUCs->item(1)).center());
        EXPECT_EQ(dlg.lblUCNr->text(), "5");
        EXPECT_TRUE(dlg.MemoDescription->toPlainText().isEmpty());
        Type(dlg.MemoDescription, "span");
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(r, QDialog::Accepted);
    EXPECT_EQ(G->UCs->FindByNumber(4)->Comment, "one");
    EXPECT_EQ(G->UCs->FindByNumber(5)->Comment, "span");
    // The accepted edit remains as the single level that Run opened, so the editor added none of
    // its own.
    EXPECT_EQ(G->Level, 1);

    TFormUCEditor primary(nullptr, G.get(), nullptr, OT("Person"));
    EXPECT_TRUE(primary.cbPrimary->isChecked());
}

TEST_F(ConstraintEditorTest, TCEditorCancelRestoresTheComment)
{
    std::vector<std::string> before = Dump(*G);
    TFormTCEditor dlg(nullptr, G.get(), nullptr, OT("Person has Name"));
    EXPECT_EQ(dlg.windowTitle(), "Edit TCs of 'Person has Name'");
    ASSERT_EQ(dlg.lbTCs->count(), 1);
    EXPECT_EQ(dlg.lblTCNr->text(), "1");
    Screenshot(&dlg, "tc_editor");
    int r = Run(dlg, "Edit TCs of 'Person has Name'", [&] {
        Type(dlg.MemoDescription, "all persons");
        // The comment is already in the table before Cancel, so the equal dumps at the end show a
        // real rollback and not an edit that was never stored.
        EXPECT_EQ(G->MRCs->FindByNumber(1)->Comment, "all persons");
        QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(r, QDialog::Rejected);
    EXPECT_EQ(Dump(*G), before);
}

// No action is opened here, so anything the typing stored would remain and show up in the dump.
TEST_F(ConstraintEditorTest, WithoutConstraintsTypingStoresNothing)
{
    std::vector<std::string> before = Dump(*G);
    TFormTCEditor dlg(nullptr, G.get(), nullptr, OT("Person lives in Country"));
    EXPECT_EQ(dlg.lbTCs->count(), 0);
    dlg.show();
    Type(dlg.MemoDescription, "nothing");
    EXPECT_EQ(Dump(*G), before);
}

TEST_F(ConstraintEditorTest, VCEditorRewritesTheValuesOnFocusLoss)
{
    TFormVCEditor dlg(nullptr, G.get(), nullptr, OT("Code"));
    EXPECT_EQ(dlg.windowTitle(), "Edit VC of 'Code'");
    EXPECT_EQ(dlg.property("helpContext").toInt(), 2246);
    EXPECT_EQ(dlg.lblVCNr->text(), "1");
    EXPECT_EQ(dlg.MemoVC->toPlainText(), "BE\nNL"); // index order: VC number, then label
    int r = Run(dlg, "Edit VC of 'Code'", [&] {
        dlg.MemoVC->clear();
        // Four lines go in, one of them blank and one a repeat, and two values are expected to
        // come out.
        Type(dlg.MemoVC, "DE\n   \nFR\nDE");
        Type(dlg.MemoDescription, "Countries");
        // Leaving the values memo stored them: the blank line and the repeated DE are left out.
        EXPECT_EQ(Values(1), (std::vector<std::string>{"DE", "FR"})) << ::testing::PrintToString(Dialogs.Texts());
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton); // the comment memo loses the focus
    });
    EXPECT_EQ(r, QDialog::Accepted);
    EXPECT_EQ(G->VCs->FindByLabelType("Code")->Comment, "Countries");
    EXPECT_EQ(Values(1), (std::vector<std::string>{"DE", "FR"}));
    Screenshot(&dlg, "vc_editor");
}

TEST_F(ConstraintEditorTest, VCEditorCancelRestoresValuesAndComment)
{
    std::vector<std::string> before = Dump(*G);
    TFormVCEditor dlg(nullptr, G.get(), nullptr, OT("Code"));
    int r = Run(dlg, "Edit VC of 'Code'", [&] {
        dlg.MemoVC->moveCursor(QTextCursor::End);
        Type(dlg.MemoVC, "\nLU");
        Type(dlg.MemoDescription, "c");
        // LU was typed last but stands between BE and NL, since the parts are read by label.
        EXPECT_EQ(Values(1), (std::vector<std::string>{"BE", "LU", "NL"}));
        QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(r, QDialog::Rejected);
    EXPECT_EQ(Dump(*G), before);
}

TEST_F(ConstraintEditorTest, NewVCTakesTheNextNumberAndEmptyValuesDeleteIt)
{
    TFormVCEditor dlg(nullptr, G.get(), nullptr, OT("Name"));
    EXPECT_EQ(dlg.lblVCNr->text(), "<new VC>");
    // The action is opened by hand, without Run, because this test never rolls back.
    G->BeginAtomicAction("Edit VC of 'Name'");
    WhenModal([&](QWidget *) {
        Type(dlg.MemoVC, "Ann\nBob");
        Type(dlg.MemoDescription, "first names");
        TIntVC *vc = G->VCs->FindByLabelType("Name");
        ASSERT_NE(vc, nullptr);
        // The sample grammar already uses number 1 for the VC of Code, so the new one gets 2.
        EXPECT_EQ(vc->VCNo, 2);
        EXPECT_EQ(vc->Comment, "\xFF"); // the comment is stored when its memo loses the focus
        EXPECT_EQ(dlg.lblVCNr->text(), "<new VC>");
        dlg.MemoVC->clear();
        // Typing nothing moves the focus to the values memo, and the next line moves it away
        // again. That second move stores the now empty list and so deletes the VC.
        Type(dlg.MemoVC, "");
        Type(dlg.MemoDescription, "");
        EXPECT_EQ(G->VCs->FindByLabelType("Name"), nullptr);
        EXPECT_TRUE(Values(2).empty());
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(G->VCs->FindByLabelType("Name"), nullptr);
}

// Runs the storing function without a dialog. A list with nothing but blank lines counts as empty
// and removes the constraint, while spaces around a real value are kept.
TEST_F(ConstraintEditorTest, StoreValueConstraintCases)
{
    struct Case {
        std::vector<std::string> lines;
        bool vcAfter;
        std::vector<std::string> values;
    };
    for (const Case &c : std::vector<Case>{
             {{"a", "   ", "b", "a"}, true, {"a", "b"}},
             {{"  ", ""}, false, {}},
             {{}, false, {}},
             {{" x "}, true, {" x "}}, // stored as typed
         }) {
        // A fresh grammar per case keeps a VC deleted by one case from affecting the next.
        std::unique_ptr<TMG> g = BuildSampleGrammar();
        StoreValueConstraint(*g, "Code", c.lines, "cmt");
        TIntVC *vc = g->VCs->FindByLabelType("Code");
        EXPECT_EQ(vc != nullptr, c.vcAfter);
        std::vector<std::string> v;
        TMSearchObj s;
        while (TIntVCPart *p = g->VCParts->FindNextOfVC(s, 1))
            v.push_back(p->Label);
        EXPECT_EQ(v, c.values);
        // Checks must be active again after each call, also when the constraint was deleted.
        EXPECT_FALSE(g->ChecksSuspended);
    }
    // Carriage returns are dropped, and the final line end does not produce an extra empty line.
    EXPECT_EQ(MemoLines("a\r\nb\r\n"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(MemoLines(""), std::vector<std::string>{});
}
