// The object type / fact type editor: what it shows for each kind, its control rules, writing back,
// the nested actions of its sub-editors, and EditOFType's single action.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <memory>

#include "expressions/expcache.h"
#include "grammar/editlock.h"
#include "grammar/forms/formparts.h"
#include "grammar/forms/otfteditor.h"
#include "grammar/forms/tests/editortest.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/valuetexts.h"

namespace {

using namespace editortest;
using namespace sample;

// Every test gets a new sample grammar and cache. The editor is handed both as raw pointers, so
// editors made in a test are locals that end before TearDown releases what they point to.
class OTFTEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        InitGrammarTestEnvironment();
        // EditorLocker is reached globally and not through G, so a read-only state would outlive
        // the grammar that caused it. It is cleared before and after each test to keep the tests
        // independent of their order.
        EditorLocker->ClearReadOnly();
        Cache = std::make_unique<TExpCache>();
        G = BuildSampleGrammar();
    }
    void TearDown() override
    {
        EditorLocker->ClearReadOnly();
        G.reset();
        Cache.reset();
    }
    // Looks the type up by name on each call. After a rename the old name no longer leads to it,
    // so a test must ask again with the new name.
    TIntOFType *OT(const std::string &Name) { return G->OFTypes->FindByName(Name); }
    // Builds the editor directly, without EditOFType: it is not modal and no atomic action is
    // opened around it. This is enough for tests that only look at the controls.
    std::unique_ptr<TFormOTFTEditor> Editor(const std::string &Name)
    {
        return std::make_unique<TFormOTFTEditor>(nullptr, G.get(), Cache.get(), OT(Name));
    }
    // Runs EditOFType on Name; Drive works the dialog while it is shown modally.
    void Edit(const std::string &Name, std::function<void(TFormOTFTEditor &)> Drive)
    {
        // WhenModal has to come before EditOFType, because that call blocks until the dialog
        // closes. Drive must therefore end by clicking OK or Cancel.
        WhenModal([Drive](QWidget *w) {
            auto *d = qobject_cast<TFormOTFTEditor *>(w);
            ASSERT_NE(d, nullptr);
            Drive(*d);
        });
        EditOFType(G.get(), Cache.get(), OT(Name));
    }
    // Name of the innermost open action, or an empty string when no level is open.
    std::string LastLevel() { return G->LevelNames.Count() ? G->LevelNames.Strings(G->LevelNames.Count() - 1) : ""; }

    // Collects the message boxes that come up, so a test can count them and compare their text.
    ScriptedDialogs Dialogs;
    std::unique_ptr<TExpCache> Cache;
    std::unique_ptr<TMG> G;
};

TEST_F(OTFTEditorTest, ALabelTypeShowsItsDataTypeAndTheVCButton)
{
    auto d = Editor("Nr");
    EXPECT_EQ(d->lblCode->text(), "Label type");
    EXPECT_EQ(d->EditName->text(), "Nr");
    EXPECT_FALSE(d->pnlDatatype->isHidden());
    EXPECT_FALSE(d->btnVC->isHidden());
    EXPECT_TRUE(d->pnlFTExtra->isHidden());
    EXPECT_TRUE(d->btnRoles->isHidden());
    EXPECT_TRUE(d->btnUCs->isHidden());
    EXPECT_TRUE(d->btnTCs->isHidden());
    EXPECT_TRUE(d->btnHelp->isHidden());
    EXPECT_EQ(d->cbDatatypeName->currentText(), "numeric");
    EXPECT_TRUE(d->seDataTypeDecimalLength->isEnabled());
    Screenshot(d.get(), "otfteditor_labeltype");
}

TEST_F(OTFTEditorTest, AFactTypeShowsItsFlagsInThreeStates)
{
    // The flags are written straight into the fact type, with the grammar's checks suspended until
    // all three are in place.
    G->SuspendChecks();
    OT("Person has Name")->Derivable = 1;
    OT("Person has Name")->Reducable = 255;
    OT("Person has Name")->Reduce = 1;
    G->ResumeChecks(true);
    auto d = Editor("Person has Name");
    EXPECT_EQ(d->lblCode->text(), "Fact type");
    EXPECT_TRUE(d->pnlDatatype->isHidden());
    EXPECT_TRUE(d->btnVC->isHidden());
    EXPECT_FALSE(d->pnlFTExtra->isHidden());
    EXPECT_FALSE(d->btnRoles->isHidden());
    EXPECT_TRUE(d->cbDerivable->isChecked());
    // A stored 255 stands for null and shows as the grey state, while a stored 1 shows as checked.
    EXPECT_EQ(d->cbReduceProposal->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(d->cbReduceProposal->isEnabled());
    EXPECT_EQ(d->cbReduceUsr->checkState(), Qt::Checked);
    // A role of it is played by the label type Name: it cannot be made a subtype.
    EXPECT_FALSE(d->cbSubtype->isChecked());
    EXPECT_FALSE(d->cbSubtype->isEnabled());
    auto n = Editor("Person");
    EXPECT_EQ(n->lblCode->text(), "Nominalized fact type");
    Screenshot(d.get(), "otfteditor_facttype");
}

TEST_F(OTFTEditorTest, AGrammarTouchedByGLRLeavesAliasDataTypeOverrideAndRolesEditable)
{
    G->SetGLRTouched(true);
    // One label type and one fact type go through the same list. isEnabled does not depend on
    // visibility, so btnRoles counts as enabled for Nr although it is hidden there.
    for (const char *name : {"Nr", "Person has Name"}) {
        SCOPED_TRACE(name);
        auto d = Editor(name);
        EXPECT_FALSE(d->EditName->isEnabled());
        EXPECT_FALSE(d->MemoDescription->isEnabled());
        EXPECT_FALSE(d->cbSubtype->isEnabled());
        EXPECT_FALSE(d->cbDerivable->isEnabled());
        EXPECT_FALSE(d->btnUCs->isEnabled());
        EXPECT_FALSE(d->btnTCs->isEnabled());
        EXPECT_FALSE(d->btnVC->isEnabled());
        EXPECT_FALSE(d->cbReduceProposal->isEnabled());
        EXPECT_TRUE(d->EditAlias->isEnabled());
        EXPECT_TRUE(d->cbDatatypeName->isEnabled());
        EXPECT_TRUE(d->seDataTypeTotalLength->isEnabled());
        EXPECT_TRUE(d->btnRoles->isEnabled());
        EXPECT_TRUE(d->cbReduceUsr->isEnabled());
    }
}

TEST_F(OTFTEditorTest, LengthAndDataTypeRules)
{
    auto d = Editor("Nr");
    // Typing above the limit gives the limit.
    d->seDataTypeTotalLength->clear();
    // Real key presses are needed here, as setValue would clamp by itself. A plain QSpinBox would
    // refuse the last digit of 70000 and keep 7000; this one must end at 65534.
    QTest::keyClicks(d->seDataTypeTotalLength, "70000");
    QTest::keyClick(d->seDataTypeTotalLength, Qt::Key_Return);
    EXPECT_EQ(d->seDataTypeTotalLength->value(), 65534);
    d->seDataTypeDecimalLength->clear();
    QTest::keyClicks(d->seDataTypeDecimalLength, "-5");
    QTest::keyClick(d->seDataTypeDecimalLength, Qt::Key_Return);
    EXPECT_EQ(d->seDataTypeDecimalLength->value(), 0);
    // Lowering the total length lowers the decimal length with it.
    d->seDataTypeTotalLength->setValue(10);
    d->seDataTypeDecimalLength->setValue(4);
    // The total length is also the upper limit of the decimal length: with 10 and 4, a total of 3
    // pulls the 4 down to 3, and the later 9 is cut to 3 as well.
    d->seDataTypeTotalLength->setValue(3);
    EXPECT_EQ(d->seDataTypeDecimalLength->value(), 3);
    d->seDataTypeDecimalLength->setValue(9);
    EXPECT_EQ(d->seDataTypeDecimalLength->value(), 3);
    // "CHAR" in any case disables the decimal length.
    d->cbDatatypeName->setEditText("CHAR");
    EXPECT_FALSE(d->seDataTypeDecimalLength->isEnabled());
    // The rule follows the text of the box as it changes, without a pick from the list, and it
    // works in both directions.
    d->cbDatatypeName->setEditText("numeric");
    EXPECT_TRUE(d->seDataTypeDecimalLength->isEnabled());
}

TEST_F(OTFTEditorTest, OKWritesTheLabelTypeAndCharHasNoScale)
{
    Edit("Nr", [](TFormOTFTEditor &d) {
        d.EditAlias->setText("Number");
        d.cbDatatypeName->setEditText("CHAR");
        d.seDataTypeTotalLength->setValue(12);
        // Qt lets setValue work on a disabled spin box too, so a scale of 2 is offered here and OK
        // must still store 0 because the type is CHAR.
        d.seDataTypeDecimalLength->setValue(2);
        d.MemoDescription->SetText("the number");
        d.btnOK->click();
    });
    TIntOFType *nr = OT("Nr");
    EXPECT_EQ(nr->Alias, "Number");
    EXPECT_EQ(nr->DataType, "CHAR");
    EXPECT_EQ(nr->Length, 12);
    EXPECT_EQ(nr->Scale, 0);
    EXPECT_EQ(nr->Comment, "the number");
    EXPECT_EQ(G->Level, 1);
    EXPECT_EQ(LastLevel(), "Edit 'Nr'");
}

TEST_F(OTFTEditorTest, TheReduceOverrideIsWrittenInThreeStates)
{
    // Each pair holds the state of the box and the byte expected in Reduce. The cases run on the
    // same grammar, so Reduce goes 255, 1, 0 and Derivable goes 0, 1, 0, which tests clearing as
    // well as setting.
    const std::vector<std::pair<Qt::CheckState, uint8_t>> cases = {
        {Qt::PartiallyChecked, 255}, {Qt::Checked, 1}, {Qt::Unchecked, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.first));
        // Capturing c by reference works because Edit returns only after the dialog has closed,
        // still within this turn of the loop.
        Edit("Person has Name", [&c](TFormOTFTEditor &d) {
            d.cbReduceUsr->setCheckState(c.first);
            d.cbDerivable->setChecked(c.second == 1);
            d.btnOK->click();
        });
        EXPECT_EQ(OT("Person has Name")->Reduce, c.second);
        EXPECT_EQ(OT("Person has Name")->Derivable, c.second == 1 ? 1 : 0);
    }
}

TEST_F(OTFTEditorTest, OKFoldsTheRenameIntoOneActionThatOneUndoTakesBack)
{
    const std::vector<std::string> before = Dump(*G);
    Edit("Person", [](TFormOTFTEditor &d) {
        d.EditName->setText("Human");
        d.EditAlias->setText("People");
        d.btnOK->click();
    });
    ASSERT_NE(OT("Human"), nullptr);
    EXPECT_EQ(OT("Human")->Alias, "People");
    // Roles refer to their player by name, so the rename has to reach them too.
    EXPECT_EQ(G->Roles->FindByNumber(HasNamePerson)->PlayedByOT, "Human");
    // The rename and the other fields end up in one level named after the old name. A second level
    // would make the single Undo below fall short of the first dump.
    EXPECT_EQ(G->Level, 1);
    EXPECT_EQ(LastLevel(), "Edit 'Person'");
    G->Undo();
    EXPECT_EQ(Dump(*G), before);
}

TEST_F(OTFTEditorTest, CancelTakesEverythingBackSubEditorsIncluded)
{
    const std::vector<std::string> before = Dump(*G);
    Edit("Person has Name", [](TFormOTFTEditor &d) {
        // The UC editor: its comment written, then kept with OK.
        WhenModal([](QWidget *w) {
            auto *uc = qobject_cast<QDialog *>(w);
            ASSERT_NE(uc, nullptr);
            EXPECT_EQ(uc->objectName(), "FormUCEditor");
            uc->accept();
        });
        d.btnUCs->click();
        d.EditAlias->setText("changed");
        // The UC editor was accepted, so its own action is still in place at this point. Cancel
        // has to take back that action together with the outer one, which leaves level 0.
        d.btnCancel->click();
    });
    EXPECT_EQ(G->Level, 0);
    EXPECT_EQ(Dump(*G), before);
}

TEST_F(OTFTEditorTest, ASubEditorRunsInItsOwnNestedAction)
{
    auto d = Editor("Person has Name");
    // Plays the part of EditOFType, which is not used here: the outer action gives level 1, so a
    // sub-editor's action must appear as level 2.
    G->BeginAtomicAction("Edit 'Person has Name'");
    std::string seen;
    int levelInside = 0;
    WhenModal([&](QWidget *w) {
        // The name and level are read while the sub-editor is open, because rejecting it removes
        // its level again.
        seen = LastLevel();
        levelInside = G->Level;
        qobject_cast<QDialog *>(w)->reject();
    });
    d->btnTCs->click();
    EXPECT_EQ(seen, "Edit TCs of 'Person has Name'");
    EXPECT_EQ(levelInside, 2);
    EXPECT_EQ(G->Level, 1); // cancelled: undone
    WhenModal([&](QWidget *w) {
        seen = LastLevel();
        qobject_cast<QDialog *>(w)->accept();
    });
    d->btnRoles->click();
    EXPECT_EQ(seen, "Edit roles of 'Person has Name'");
    EXPECT_EQ(G->Level, 2); // kept until the editor closes
}

TEST_F(OTFTEditorTest, ARefusedRenameStillWritesTheOtherFields)
{
    Edit("Person", [](TFormOTFTEditor &d) {
        // Country already exists, so the grammar refuses the name when OK writes it. The refusal
        // gives one message and does not stop the alias from being stored under the old name.
        d.EditName->setText("Country");
        d.EditAlias->setText("People");
        d.btnOK->click();
    });
    ASSERT_EQ(Dialogs.Texts().size(), 1u);
    EXPECT_EQ(Dialogs.Texts()[0], "Could not rename 'Person' to 'Country'.\rCountry is an existing object type / fact type.");
    ASSERT_NE(OT("Person"), nullptr);
    EXPECT_EQ(OT("Person")->Alias, "People");
    EXPECT_EQ(G->Level, 1);
    EXPECT_EQ(LastLevel(), "Edit 'Person'");
}

TEST_F(OTFTEditorTest, LeavingTheNameFieldWithAnotherTypesNameIsRefused)
{
    auto d = Editor("Person");
    d->show();
    d->activateWindow();
    // Focus events only arrive in an active window, and the name check depends on leaving the
    // field, so the test waits for activation first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get(), 2000));
    d->EditName->setFocus();
    // The existing type is called Country, so the comparison must ignore letter case.
    d->EditName->setText("COUNTRY");
    d->EditAlias->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(Dialogs.Texts().size(), 1u);
    EXPECT_EQ(Dialogs.Texts()[0], "This is an existing object type / fact type name, please enter another name.");
    EXPECT_EQ(Dialogs.Shown[0].Type, mtError);
    // The refusal also puts the focus back, so the user cannot move on with a name that is taken.
    EXPECT_TRUE(d->EditName->hasFocus());
    // Only the letter case changed: accepted.
    d->EditName->setText("PERSON");
    d->EditAlias->setFocus();
    QApplication::processEvents();
    // The count is still 1 from the first refusal. PERSON matches only the type being edited,
    // which must not count as a clash.
    EXPECT_EQ(Dialogs.Texts().size(), 1u);
    d->hide();
}

} // namespace
