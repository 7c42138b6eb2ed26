// The role editor driven as a person would: choosing roles, typing a column fix, picking its type,
// the grouping override and the comment, then OK or Cancel inside the caller's atomic action.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "editortest.h"
#include "grammar/forms/formparts.h"
#include "grammar/forms/roleeditor.h"
#include "grammar/igqueries.h"
#include "grammar/valuetexts.h"

using namespace editortest;
using namespace sample;

namespace {

// Runs the dialog against a new sample grammar for each test. The checks read the roles in the
// grammar while the dialog is still open, since edits are stored before OK.
class RoleEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        G = BuildSampleGrammar();
    }
    // The caller's frame: one atomic action, kept on OK, taken back otherwise.
    int Run(TFormRoleEditor &Dlg, const std::function<void()> &Steps)
    {
        // BeginAtomicAction returns the level that RollBackTo needs to take back this action and
        // whatever was done in it.
        int16_t level = G->BeginAtomicAction("Edit roles of 'Person lives in Country'");
        // Steps is queued before exec, which blocks, so it must close the dialog itself.
        WhenModal([&](QWidget *) { Steps(); });
        int r = Dlg.exec();
        if (r != QDialog::Accepted)
            G->RollBackTo(level);
        return r;
    }
    // Finds the role anew on each call, so a check sees what is stored now. The number must exist,
    // because the result is dereferenced at once.
    TIntRole &Role(int32_t No) { return *G->Roles->FindByNumber(No); }
    // Clicks a check box or radio button on its indicator, where a person would.
    void Click(QAbstractButton *B) { QTest::mouseClick(B, Qt::LeftButton, {}, QPoint(8, B->height() / 2)); }
    // Moving the focus makes the field that had it store its text, so this is also how a test
    // commits a column fix. The events are processed before the next check.
    void Focus(QWidget *W)
    {
        W->setFocus();
        QApplication::processEvents();
    }
    std::unique_ptr<TMG> G;
    ScriptedDialogs Dialogs;
};

} // namespace

TEST_F(RoleEditorTest, ListsTheFactTypesRolesAndShowsTheFirst)
{
    TFormRoleEditor dlg(nullptr, G.get(), nullptr, "Person lives in Country");
    EXPECT_EQ(dlg.windowTitle(), "Edit Roles of 'Person lives in Country'");
    EXPECT_EQ(dlg.statusTip(), "Change the properties of these roles.");
    EXPECT_EQ(dlg.property("helpContext").toInt(), 2231);
    ASSERT_EQ(dlg.lbRoles->count(), 2);
    EXPECT_EQ(dlg.lbRoles->item(0)->text(), "4");
    EXPECT_EQ(dlg.lbRoles->item(1)->text(), "4.1");
    EXPECT_EQ(dlg.lbRoles->currentRow(), 0);
    EXPECT_EQ(dlg.lblRoleNr->text(), "4");
    EXPECT_EQ(dlg.lblPartOf->text(), "Person lives in Country");
    EXPECT_EQ(dlg.lblPlayedBy->text(), "Person");
    // Without a column fix the type still shows as postfix, but the buttons stay disabled until
    // there is some text.
    EXPECT_TRUE(dlg.rbPostFix->isChecked());
    EXPECT_FALSE(dlg.rbPreFix->isEnabled()); // no column fix yet
    EXPECT_EQ(dlg.cbUserGrouping->checkState(), Qt::PartiallyChecked); // null
    EXPECT_FALSE(dlg.cbOptional->isEnabled());
    EXPECT_TRUE(dlg.btnHelp->isHidden());
    EXPECT_EQ(dlg.EditColumnFix->maxLength(), 60);
    Screenshot(&dlg, "role_editor");
}

TEST_F(RoleEditorTest, EditsAreWrittenAsTheyHappenAndKeptOnOK)
{
    TFormRoleEditor dlg(nullptr, G.get(), nullptr, "Person lives in Country");
    int r = Run(dlg, [&] {
        Focus(dlg.EditColumnFix);
        QTest::keyClicks(dlg.EditColumnFix, "res");
        // The type buttons are enabled by the typing itself, before the field is left.
        EXPECT_TRUE(dlg.rbPreFix->isEnabled());
        Click(dlg.rbPreFix); // leaves the edit, then picks the type
        EXPECT_EQ(Role(LivesInPerson).ColumnFix, "res");
        EXPECT_EQ(Role(LivesInPerson).ColumnFixType, cftPrefix);
        // The override clicks from null (grey) to unchecked, then to checked.
        Click(dlg.cbUserGrouping);
        EXPECT_EQ(dlg.cbUserGrouping->checkState(), Qt::Unchecked);
        EXPECT_EQ(Role(LivesInPerson).Group, 0);
        Click(dlg.cbUserGrouping);
        EXPECT_EQ(Role(LivesInPerson).Group, 1);
        Focus(dlg.MemoDescription);
        QTest::keyClicks(dlg.MemoDescription, "Where");
        QTest::keyClick(dlg.MemoDescription, Qt::Key_Return);
        QTest::keyClicks(dlg.MemoDescription, "one lives");
        // The comment is stored while typing, without leaving the field, and the line break is
        // stored as \r\n where the text edit itself gives only \n.
        EXPECT_EQ(Role(LivesInPerson).Comment, "Where\r\none lives");

        // The second role, shown with its own values; its column fix is cleared again.
        QTest::mouseClick(dlg.lbRoles->viewport(), Qt::LeftButton, {},
                          dlg.lbRoles->visualItemRect(dlg.lbRoles->item(1)).center());
        EXPECT_EQ(dlg.lblRoleNr->text(), "4.1");
        EXPECT_TRUE(dlg.EditColumnFix->text().isEmpty());
        EXPECT_TRUE(dlg.MemoDescription->toPlainText().isEmpty());
        Focus(dlg.EditColumnFix);
        QTest::keyClicks(dlg.EditColumnFix, "to");
        Click(dlg.rbReplaceFix);
        EXPECT_EQ(Role(LivesInCountry).ColumnFixType, cftReplace);
        // Clearing the text disables the type buttons at once, although Replace was chosen and
        // stored a moment ago.
        dlg.EditColumnFix->clear();
        EXPECT_FALSE(dlg.rbReplaceFix->isEnabled());
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(r, QDialog::Accepted);
    // A cleared column fix is stored as the single byte 0xFF and not as an empty string.
    EXPECT_EQ(Role(LivesInCountry).ColumnFix, "\xFF");
    EXPECT_EQ(Role(LivesInCountry).ColumnFixType, cftNone); // stored on close
    EXPECT_EQ(Role(LivesInPerson).ColumnFix, "res");
    EXPECT_EQ(G->Level, 1);
    EXPECT_EQ(G->LevelNames.Strings(0), "Edit roles of 'Person lives in Country'");
}

TEST_F(RoleEditorTest, CancelTakesEverythingBack)
{
    std::vector<std::string> before = Dump(*G);
    TFormRoleEditor dlg(nullptr, G.get(), nullptr, "Person lives in Country");
    int r = Run(dlg, [&] {
        Focus(dlg.EditColumnFix);
        QTest::keyClicks(dlg.EditColumnFix, "res");
        Focus(dlg.MemoDescription);
        QTest::keyClicks(dlg.MemoDescription, "note");
        // Shows that the edit had already reached the grammar, so the equal dumps below come from
        // the rollback and not from a write that never happened.
        EXPECT_EQ(Role(LivesInPerson).Comment, "note");
        QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(r, QDialog::Rejected);
    EXPECT_EQ(Dump(*G), before);
    EXPECT_EQ(G->Level, 0);
}

TEST_F(RoleEditorTest, AStoredTypeZeroWithAColumnFixBecomesPostfixOnClose)
{
    {
        TIntRole &x = Role(LivesInPerson);
        // The record is changed between BeginEdit and Post, before the dialog is built, so the
        // dialog starts from a column fix that has no type.
        x.BeginEdit();
        x.ColumnFix = "res";
        x.ColumnFixType = cftNone;
        x.Post();
    }
    TFormRoleEditor dlg(nullptr, G.get(), nullptr, "Person lives in Country");
    EXPECT_TRUE(dlg.rbPostFix->isChecked());
    EXPECT_TRUE(dlg.rbPostFix->isEnabled());
    // The dialog may be built before the action begins, because the corrected type is only written
    // on close, when the action is open.
    G->BeginAtomicAction("Edit roles of 'Person lives in Country'");
    WhenModal([&](QWidget *) { QTest::mouseClick(dlg.btnOK, Qt::LeftButton); });
    dlg.exec();
    EXPECT_EQ(Role(LivesInPerson).ColumnFixType, cftPostfix);
}

TEST_F(RoleEditorTest, ColumnFixIsCutToItsColumn)
{
    TFormRoleEditor dlg(nullptr, G.get(), nullptr, "Person lives in Country");
    dlg.show();
    Focus(dlg.EditColumnFix);
    std::string typed(60, 'c');
    // The field takes all 60 characters, its maximum length, but only the first 40 are stored once
    // the focus leaves it.
    QTest::keyClicks(dlg.EditColumnFix, QString::fromStdString(typed));
    Focus(dlg.lbRoles);
    EXPECT_EQ(Role(LivesInPerson).ColumnFix, std::string(40, 'c'));
}

TEST_F(RoleEditorTest, GLRTouchedGrammarLeavesOnlyTheColumnFix)
{
    // Set before the dialog is built, so that it opens with the restricted controls.
    G->SetGLRTouched(true);
    TFormRoleEditor dlg(nullptr, G.get(), nullptr, "Person lives in Country");
    EXPECT_TRUE(dlg.EditColumnFix->isEnabled());
    EXPECT_FALSE(dlg.MemoDescription->isEnabled());
    EXPECT_FALSE(dlg.cbUserGrouping->isEnabled());
    G->SetGLRTouched(false);
}

TEST_F(RoleEditorTest, AFactTypeWithoutRolesShowsNothingAndStoresNothing)
{
    igfixture::AddOFType(*G, "Empty", 1);
    std::vector<std::string> before = Dump(*G);
    TFormRoleEditor dlg(nullptr, G.get(), nullptr, "Empty");
    EXPECT_EQ(dlg.lbRoles->count(), 0);
    EXPECT_TRUE(dlg.lblRoleNr->text().isEmpty());
    G->BeginAtomicAction("Edit roles of 'Empty'");
    WhenModal([&](QWidget *) {
        // No role is selected, so the typed comment has nowhere to go, and OK must still close the
        // dialog normally.
        QTest::keyClicks(dlg.MemoDescription, "x");
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    // The action is still open here, so the comparison covers the grammar's contents and not its
    // open levels.
    EXPECT_EQ(Dump(*G), before);
}

TEST(RoleEditorValues, ShownTypeAndThreeStateBytes)
{
    // Types 1 to 3 are shown as stored, while 0 and the null byte 255 both show as 2, postfix.
    for (auto [stored, shown] : std::vector<std::pair<uint8_t, uint8_t>>{{0, 2}, {1, 1}, {2, 2}, {3, 3}, {255, 2}})
        EXPECT_EQ(ShownColumnFixType(stored), shown) << int(stored);
    EXPECT_EQ(CheckStateOfByte(1), Qt::Checked);
    EXPECT_EQ(CheckStateOfByte(0), Qt::Unchecked);
    // A byte other than 0 or 1, such as 7, shows as grey. Grey turns back into 255, so converting
    // 7 both ways does not give 7 again.
    EXPECT_EQ(CheckStateOfByte(7), Qt::PartiallyChecked);
    EXPECT_EQ(ByteOfCheckState(Qt::PartiallyChecked), 255);
}
