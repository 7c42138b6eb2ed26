// The subtype expert driven as a person would: a name typed, roles picked, OK; the grammar rows it
// builds, its refusals, and an engine error that leaves nothing behind.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "editortest.h"
#include "grammar/forms/subtypeexpert.h"
#include "grammar/igqueries.h"
#include "grammar/valuetexts.h"

using namespace editortest;
using namespace sample;

namespace {

// The sample's fact types are numbered 1 to 4, so the new one gets 5 and its first role is 5 <<
// 16, or 327680.
constexpr int32_t Link = 5 << 16; // the next fact type role number of the sample grammar

// Each test makes the dialog itself for a chosen supertype and passes it to Create. The dialog
// outlives exec, so CreatedName and the widgets can still be read after it has closed.
class SubtypeExpertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        G = BuildSampleGrammar();
    }
    // Types the name, selects the rows and clicks OK; returns the dialog's result.
    int Create(TFSubtypeExpert &Dlg, const QString &Name, const std::vector<int> &Rows, bool CancelAfter = false)
    {
        // Queued before exec, which blocks until the dialog closes. Holding Dlg by reference is
        // fine for that reason: Create does not return while the steps run.
        WhenModal([&, Rows, Name, CancelAfter](QWidget *) {
            QTest::keyClicks(Dlg.eSubtype, Name);
            // The clicks add up: with rows {0, 1} both stay selected and both roles are moved.
            for (int row : Rows)
                QTest::mouseClick(Dlg.lbFacttypes->viewport(), Qt::LeftButton, {},
                                  Dlg.lbFacttypes->visualItemRect(Dlg.lbFacttypes->item(row)).center());
            // OK stays disabled without a name; an empty selection does not disable it.
            if (Dlg.btnOk->isEnabled())
                QTest::mouseClick(Dlg.btnOk, Qt::LeftButton);
            // A refused name leaves the dialog open, and exec would then wait for ever. Tests that
            // expect such a refusal pass CancelAfter.
            if (Dlg.isVisible() && CancelAfter)
                QTest::mouseClick(Dlg.btnCancel, Qt::LeftButton);
        });
        return Dlg.exec();
    }
    // Null when no type has the name, which is how the tests show that a subtype was not created.
    TIntOFType *OT(const std::string &Name) { return G->OFTypes->FindByName(Name); }
    TIntPopulationPart *Cell(int32_t Role, uint16_t Tuple) { return G->Population->FindByRoleAndTuple(Role, Tuple); }
    std::vector<uint16_t> TuplesOf(int32_t Role)
    {
        std::vector<uint16_t> t;
        TMSearchObj s;
        while (TIntPopulationPart *p = G->Population->FindNextOfRole(s, Role))
            t.push_back(p->TupleNo);
        return t;
    }
    std::unique_ptr<TMG> G;
    ScriptedDialogs Dialogs;
};

} // namespace

// Follows one created subtype through all the tables it touches: the type itself, its link role to
// the supertype, the moved role, the population and the expressions.
TEST_F(SubtypeExpertTest, MovesTheChosenRoleWithItsPopulationAndSubstitution)
{
    TFSubtypeExpert dlg(nullptr, G.get(), OT("Person"));
    EXPECT_EQ(dlg.windowTitle(), "New Subtype");
    // The list offers the fact types in which Person plays a role. Row 1, the one chosen below, is
    // "Person lives in Country".
    ASSERT_EQ(dlg.lbFacttypes->count(), 2);
    EXPECT_EQ(dlg.lbFacttypes->item(0)->text(), "Person has Name(3)");
    EXPECT_EQ(dlg.lbFacttypes->item(1)->text(), "Person lives in Country(4)");
    EXPECT_TRUE(dlg.lbFacttypes->selectedItems().isEmpty());
    EXPECT_FALSE(dlg.btnOk->isEnabled());
    // "\xFF" marks a name not set. It changes only when a subtype has been created, so a caller
    // can tell the two outcomes apart.
    EXPECT_EQ(dlg.CreatedName, "\xFF");

    ASSERT_EQ(Create(dlg, "Resident", {1}), QDialog::Accepted);
    EXPECT_EQ(dlg.CreatedName, "Resident");
    EXPECT_EQ(G->Level, 1);
    EXPECT_EQ(G->LevelNames.Strings(0), "New Subtype Resident");
    EXPECT_FALSE(G->ChecksSuspended);
    EXPECT_EQ(G->UpdateCount, 0);

    TIntOFType *s = OT("Resident");
    ASSERT_NE(s, nullptr);
    // Resident takes over a role and so must be a nominalized fact type. Without chosen roles it
    // would be a plain fact type, as the test with "Named" shows.
    EXPECT_EQ(s->Kind, ofkNominalizedFactType);
    EXPECT_EQ(s->Derivable, 0);
    EXPECT_EQ(s->Subtype, 1);
    EXPECT_EQ(s->Status, 0);
    EXPECT_EQ(OT("Person")->Kind, ofkNominalizedFactType);

    // The link is a role that belongs to Resident and is played by Person, so each Resident tuple
    // refers to a Person tuple through it.
    TIntRole *r = G->Roles->FindByNumber(Link);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->PartOfFT, "Resident");
    EXPECT_EQ(r->PlayedByOT, "Person");
    EXPECT_EQ(r->Optional, 0);
    TIntUC *uc = G->UCs->FindByNumber(5);
    ASSERT_NE(uc, nullptr);
    EXPECT_EQ(uc->Primary, 0);
    EXPECT_NE(G->UCParts->Find(5, Link), nullptr);

    // Only the role of the chosen row changes its player; the role in "Person has Name" stays with
    // Person.
    EXPECT_EQ(G->Roles->FindByNumber(LivesInPerson)->PlayedByOT, "Resident");
    EXPECT_EQ(G->Roles->FindByNumber(HasNamePerson)->PlayedByOT, "Person");
    // Resident tuple 1 stands for Person tuple 1; the residence refers to it.
    ASSERT_NE(Cell(Link, 1), nullptr);
    // The cell refers to a tuple, so its number is set and its label holds the "\xFF" of no value.
    EXPECT_EQ(Cell(Link, 1)->RefTupleNo, 1);
    EXPECT_EQ(Cell(Link, 1)->Label, "\xFF");
    EXPECT_EQ(Cell(LivesInPerson, 1)->RefTupleNo, 1);
    // The residence's expression names Resident through its own expression O3 for Person's O1.
    EXPECT_EQ(G->SubstRules->Find(LivesInExp, LivesInPerson, PersonExp), nullptr);
    EXPECT_NE(G->SubstRules->Find(LivesInExp, LivesInPerson, 3), nullptr);
    TIntExpRel *ote = G->ExpRels->FindByCode(3);
    ASSERT_NE(ote, nullptr);
    EXPECT_EQ(ote->OFType, "Resident");
    // An expression part holds either a role or a text. This one holds the link role, hence the
    // "\xFF" as its text.
    TIntExpPart *part = G->ExpParts->FindByPart(3, 1);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Role, Link);
    EXPECT_EQ(part->Text, "\xFF");
    // Completes the chain of substitutions: the residence's expression leads to O3 at the moved
    // role, and O3 leads to Person's O1 at the link role.
    EXPECT_NE(G->SubstRules->Find(3, Link, PersonExp), nullptr);
    EXPECT_NE(G->SubstRules->Find(HasNameExp, HasNamePerson, PersonExp), nullptr); // not chosen
    Screenshot(&dlg, "subtype_expert");
}

TEST_F(SubtypeExpertTest, SharedSupertypeTuplesAndExpressionsAreReused)
{
    // A second expression of Person (O3) used by a second expression of "Person has Name" (F3).
    G->SuspendChecks();
    // Checks are suspended until the last of these rows is in, so states in between, such as an
    // expression without parts, are not judged.
    igfixture::AddExpression(*G, 3, "Person");
    igfixture::AddExpPart(*G, 3, 1, NullRoleNumber, "Person number");
    igfixture::AddExpPart(*G, 3, 2, PersonNr, "");
    // Bit 0x8000 marks the expression of a fact type: 0x8000 | 3 is 32771, which is F3 and does
    // not clash with O3, code 3.
    igfixture::AddExpression(*G, 0x8000 | 3, "Person has Name");
    igfixture::AddExpPart(*G, 0x8000 | 3, 1, HasNameName, "");
    igfixture::AddExpPart(*G, 0x8000 | 3, 2, NullRoleNumber, "is the name of");
    igfixture::AddExpPart(*G, 0x8000 | 3, 3, HasNamePerson, "");
    igfixture::AddSubstRule(*G, 0x8000 | 3, HasNamePerson, 3);
    G->ResumeChecks(true);

    TFSubtypeExpert dlg(nullptr, G.get(), OT("Person"));
    ASSERT_EQ(Create(dlg, "Resident", {0, 1}), QDialog::Accepted);
    // Person 1 has a name and a residence: one Resident tuple for both; Person 2 only a name.
    EXPECT_EQ(TuplesOf(Link), (std::vector<uint16_t>{1, 2}));
    // Resident tuples are numbered anew and refer to their Person tuple through the link; the
    // moved cells then refer to Resident tuples.
    EXPECT_EQ(Cell(Link, 1)->RefTupleNo, 1);
    EXPECT_EQ(Cell(Link, 2)->RefTupleNo, 2);
    EXPECT_EQ(Cell(HasNamePerson, 1)->RefTupleNo, 1);
    EXPECT_EQ(Cell(HasNamePerson, 2)->RefTupleNo, 2);
    EXPECT_EQ(Cell(LivesInPerson, 1)->RefTupleNo, 1);
    // One Resident expression per Person expression: O4 for O1 (used twice), O5 for O3.
    EXPECT_EQ(G->ExpRels->CountOfOFType("Resident"), 2);
    EXPECT_NE(G->SubstRules->Find(4, Link, PersonExp), nullptr);
    EXPECT_NE(G->SubstRules->Find(5, Link, 3), nullptr);
    EXPECT_NE(G->SubstRules->Find(HasNameExp, HasNamePerson, 4), nullptr);
    EXPECT_NE(G->SubstRules->Find(LivesInExp, LivesInPerson, 4), nullptr);
    EXPECT_NE(G->SubstRules->Find(0x8000 | 3, HasNamePerson, 5), nullptr);
}

TEST_F(SubtypeExpertTest, WithoutRolesTheSubtypeIsAFactTypeAndAFactTypeSupertypeIsNominalized)
{
    TFSubtypeExpert dlg(nullptr, G.get(), OT("Person has Name"));
    // Nothing is played by "Person has Name", so there is no role to offer, and OK must work
    // without a selection.
    EXPECT_EQ(dlg.lbFacttypes->count(), 0);
    ASSERT_EQ(Create(dlg, "Named", {}), QDialog::Accepted);
    EXPECT_EQ(OT("Named")->Kind, ofkFactType);
    // The supertype was a plain fact type. It now plays the link role of "Named" and has to be
    // nominalized for that.
    EXPECT_EQ(OT("Person has Name")->Kind, ofkNominalizedFactType);
    TMSearchObj s;
    int roles = 0;
    while (G->Roles->FindNextOfFactType(s, "Named"))
        ++roles;
    // The single role is the link to the supertype.
    EXPECT_EQ(roles, 1);
}

TEST_F(SubtypeExpertTest, ExistingNamesAreRefusedAndCancelWritesNothing)
{
    // The first part has 32 characters, and 8 more make 40.
    std::string longName = "Person lives in Country and more" + std::string(8, 'x'); // 40 characters
    ASSERT_EQ(longName.size(), 40u);
    igfixture::AddOFType(*G, longName, 1);
    std::vector<std::string> before = Dump(*G);
    // "person" differs from Person in case only. The second name has 44 characters, the first 40
    // of which are the name added above; it is refused too, so what follows the 40th character
    // does not make a name unique.
    for (const QString &name : {QString("person"), QString::fromStdString(longName + "yyyy")}) {
        Dialogs.Shown.clear();
        TFSubtypeExpert dlg(nullptr, G.get(), OT("Person"));
        EXPECT_EQ(Create(dlg, name, {1}, true), QDialog::Rejected) << name.toStdString();
        ASSERT_EQ(Dialogs.Texts().size(), 1u);
        EXPECT_EQ(Dialogs.Texts()[0], "Please enter a unique name for the subtype to create.");
        EXPECT_EQ(Dialogs.Shown[0].Type, mtError);
        EXPECT_EQ(Dump(*G), before);
        EXPECT_EQ(G->Level, 0);
    }
    // The dialog keeps OK disabled while the name is empty, so this message is tested by a direct
    // call. An empty result means that the name is accepted.
    EXPECT_EQ(CheckSubtypeName(*G, ""), "Please enter a name for the subtype to create.");
    EXPECT_EQ(CheckSubtypeName(*G, "Resident"), "");
}

TEST_F(SubtypeExpertTest, AnEngineErrorTakesTheWholeActionBack)
{
    // A sync link counter behind the links in use: inserting the subtype fails on the sync link
    // index after the supertype was already nominalized.
    G->SetOFTypesSyncLink(0);
    // Taken after the counter was changed, so the comparison below covers the failed action and
    // nothing else.
    std::vector<std::string> before = Dump(*G);
    TFSubtypeExpert dlg(nullptr, G.get(), OT("Person has Name"));
    // CancelAfter is not passed, so unlike a refused name an engine error closes the dialog by
    // itself, with Rejected.
    EXPECT_EQ(Create(dlg, "Named", {}), QDialog::Rejected);
    ASSERT_EQ(Dialogs.Texts().size(), 1u);
    EXPECT_EQ(Dialogs.Shown[0].Type, mtError);
    // The supertype had already been changed when the insert failed; its old kind shows that this
    // earlier step was taken back as well.
    EXPECT_EQ(OT("Person has Name")->Kind, ofkFactType);
    EXPECT_EQ(OT("Named"), nullptr);
    EXPECT_EQ(G->Level, 0);
    EXPECT_EQ(Dump(*G), before);
    EXPECT_EQ(dlg.CreatedName, "\xFF");
    EXPECT_FALSE(G->ChecksSuspended);
    EXPECT_EQ(G->UpdateCount, 0);
}
