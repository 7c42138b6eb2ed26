// The Match Role dialog: the known sentences, the remarks for one and for several candidate roles,
// stepping with Next, and the two ways out.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "engine/collections.h"
#include "engine/services.h"
#include "expressions/expcache.h"
#include "expressions/forms/frolass.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"
#include "grammar/valuetexts.h"
#include "support/uitest.h"
#include "ui/uitext.h"

namespace {

using namespace igfixture;

const int32_t NoRole = NullRoleNumber;
const int32_t PersonNr = MakeRoleNumber(10, 0);
const int32_t Knows = MakeRoleNumber(5, 1);   // Person knows Person: 5.1
const int32_t Known = MakeRoleNumber(5, 2);   //                      5.2
const int32_t Works = MakeRoleNumber(6, 1);   // Person works: 6.1
const uint16_t PersonExp = 1;                 // O1 person <Nr>
const uint16_t KnowsExp = 0x8001;             // F1 <Person> knows <Person>
const uint16_t KnownByExp = 0x8002;           // F2 <Person> is known by <Person> (the new one)
const uint16_t WorksExp = 0x8003;             // F3 <Person> works
// A one-character string, so that the marker can be joined to sentence texts with +. A pair of
// markers encloses the part to highlight.
const std::string M(1, MatchRoleMarker);

// Person (O1) with persons 7 and 8; "Person knows Person" with F1 and F2 and one fact: 7 knows 8;
// "Person works" with F3 only.
std::unique_ptr<TMG> BuildKnowsGrammar()
{
    std::unique_ptr<TMG> g = TMG::Create();
    TMG &G = *g;
    // Until the last cell is in, the grammar is incomplete, for example roles without expressions,
    // so checking waits for ResumeChecks below.
    G.SuspendChecks();
    AddOFType(G, "Nr", ofkLabelType, "numeric");
    AddOFType(G, "Person", ofkNominalizedFactType);
    AddOFType(G, "Person knows Person", ofkFactType);
    AddOFType(G, "Person works", ofkFactType);
    AddRole(G, PersonNr, "Person", "Nr");
    AddRole(G, Knows, "Person knows Person", "Person");
    AddRole(G, Known, "Person knows Person", "Person");
    AddRole(G, Works, "Person works", "Person");
    AddExpression(G, PersonExp, "Person");
    // The trailing space belongs to the sentence: with the value from part 2 it reads "person 7".
    AddExpPart(G, PersonExp, 1, NoRole, "person ");
    AddExpPart(G, PersonExp, 2, PersonNr, "");
    AddExpression(G, KnowsExp, "Person knows Person");
    AddExpPart(G, KnowsExp, 1, Knows, "");
    AddExpPart(G, KnowsExp, 2, NoRole, " knows ");
    AddExpPart(G, KnowsExp, 3, Known, "");
    AddExpression(G, KnownByExp, "Person knows Person");
    // F2 has the roles of F1 in reverse order, so the fact reads "person 8 is known by person 7"
    // and its first part is role 5.2, not 5.1.
    AddExpPart(G, KnownByExp, 1, Known, "");
    AddExpPart(G, KnownByExp, 2, NoRole, " is known by ");
    AddExpPart(G, KnownByExp, 3, Knows, "");
    AddExpression(G, WorksExp, "Person works");
    AddExpPart(G, WorksExp, 1, Works, "");
    AddExpPart(G, WorksExp, 2, NoRole, " works");
    // Both roles of both expressions are filled in through O1. That is why the expected sentences
    // say "person 7 knows person 8" and not just "7 knows 8".
    for (uint16_t code : {KnowsExp, KnownByExp}) {
        AddSubstRule(G, code, Knows, PersonExp);
        AddSubstRule(G, code, Known, PersonExp);
    }
    AddSubstRule(G, WorksExp, Works, PersonExp);
    AddCell(G, PersonNr, 1, "7");
    AddCell(G, PersonNr, 2, "8");
    // The cells of a fact have no text of their own; the last argument points to a tuple of
    // Person. Tuple 1 is "7" and tuple 2 is "8", so these two cells together store 7 knows 8.
    AddCell(G, Knows, 1, "", 1);
    AddCell(G, Known, 1, "", 2);
    AddCell(G, Works, 1, "", 1);
    G.ResumeChecks(true);
    // Comes last, so that building the grammar does not leave it marked as changed.
    G.SetModified(false);
    return g;
}

// GoogleTest makes a new fixture object for each test, so a test may change the population or fill
// Candidates without affecting the others.
class RoleAssignmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        Cache = std::make_unique<TExpCache>();
        G = BuildKnowsGrammar();
    }
    void TearDown() override
    {
        G.reset();
        Cache.reset();
    }
    // Builds the dialog for one marked sentence. The order of Roles is the order in which Next
    // steps through them. The returned pointer is borrowed: Form keeps the ownership. Roles are
    // appended to Candidates, so a second call within one test would also pass on the roles of the
    // first.
    TFRoleAssignment *Make(const std::string &Text, uint16_t Code, const std::string &FactType,
                           std::initializer_list<int32_t> Roles)
    {
        for (int32_t r : Roles)
            Candidates.Add(new TRoleNrObj(r));
        Form.reset(TFBasic::Create<TFRoleAssignment>(nullptr, *G, *Cache, Text, Code, FactType, Candidates));
        return Form.get();
    }
    static std::string Memo(QPlainTextEdit *M) { return FromQ(M->toPlainText()); }

    TScopedPlacementStore Placements;
    std::unique_ptr<TExpCache> Cache;
    std::unique_ptr<TMG> G;
    TCollection Candidates;
    std::unique_ptr<TFRoleAssignment> Form;
};

const char *ConfirmText = "Please confirm that the highlighted expression part in the current expression identifies "
                          "the same role as the highlighted expression part of the already known expression(s).";
const char *NewText =
    "Select New if the highlighted expression part in the current expression identifies a new non-existing role.";

} // namespace

TEST_F(RoleAssignmentTest, SeveralCandidatesAreSteppedThroughWithNext)
{
    // The marked part is the first one of F2, role 5.2. That is the second candidate, so a user
    // would have to press Next once to reach it.
    TFRoleAssignment *f = Make(M + "person 8" + M + " is known by person 7", KnownByExp, "Person knows Person",
                               {Knows, Known});
    EXPECT_EQ(f->windowTitle(), "Match Role");
    EXPECT_EQ(f->HelpContext, 2230);
    EXPECT_EQ(f->WindowID, -1);
    EXPECT_EQ(f->MinWidth, 494);
    EXPECT_EQ(f->MinHeight, 352);
    EXPECT_TRUE(f->btnNext->isEnabled());
    EXPECT_FALSE(f->lbNewExpression->isEnabled());
    ASSERT_EQ(f->lbNewExpression->count(), 1);

    // the known sentences: those of F1, not of the current F2
    ASSERT_EQ(f->lbExistingExpression->count(), 1);
    // Both values carry markers here, whichever candidate is current; which of them is highlighted
    // is checked separately below.
    EXPECT_EQ(FromQ(f->lbExistingExpression->item(0)->text()), M + "person 7" + M + " knows " + M + "person 8" + M);
    ASSERT_NE(f->ExistingCode(0), nullptr);
    EXPECT_EQ(f->ExistingCode(0)->Code, KnowsExp);
    EXPECT_FALSE(f->lbExistingExpression->isHidden());
    EXPECT_TRUE(f->mNotFound->isHidden());

    // role 5.1 first: the first value of "person 7 knows person 8" (part 1) is highlighted
    EXPECT_EQ(f->CurrentRole(), Knows);
    EXPECT_EQ(f->lblRoleNr->text(), "Role: 5.1");
    // The first argument is the row, the second the part within it, counted from 1: 1 is "person
    // 7", 2 is " knows ", 3 is "person 8". Only the part of the current role may be lit.
    EXPECT_TRUE(f->StretchHighlighted(0, 1));
    EXPECT_FALSE(f->StretchHighlighted(0, 2));
    EXPECT_FALSE(f->StretchHighlighted(0, 3));
    EXPECT_EQ(Memo(f->mComment),
              std::string("The highlighted expression part in the current expression identifies role 5.1 which is "
                          "played by Person. The object type / fact type Person knows Person contains multiple roles "
                          "played by Person.\n\nUse the Next button to select the correct role.\n") +
                  NewText);

    // Moving to role 5.2 must shift the highlight from part 1 to part 3 and update both the label
    // and the remark.
    QTest::mouseClick(f->btnNext, Qt::LeftButton);
    EXPECT_EQ(f->CurrentIndex(), 1);
    EXPECT_EQ(f->GetRoleNr(), Known);
    EXPECT_EQ(f->lblRoleNr->text(), "Role: 5.2");
    EXPECT_FALSE(f->StretchHighlighted(0, 1));
    EXPECT_TRUE(f->StretchHighlighted(0, 3));
    EXPECT_NE(Memo(f->mComment).find("identifies role 5.2 which"), std::string::npos);

    QTest::mouseClick(f->btnNext, Qt::LeftButton); // back to the first
    EXPECT_EQ(f->GetRoleNr(), Knows);
}

TEST_F(RoleAssignmentTest, OneCandidateAsksForConfirmation)
{
    TFRoleAssignment *f = Make("person 7 is known by " + M + "person 8" + M, KnownByExp, "Person knows Person", {Known});
    // With a single role there is nothing to step to, and the remark asks to confirm instead of to
    // select.
    EXPECT_FALSE(f->btnNext->isEnabled());
    EXPECT_EQ(Memo(f->mComment), std::string(ConfirmText) + "\n\n" + NewText);
    EXPECT_EQ(f->lblRoleNr->text(), "Role: 5.2");
}

TEST_F(RoleAssignmentTest, AFirstExpressionShowsWhyNothingIsKnown)
{
    // "Person works" has no other expression type
    TFRoleAssignment *f = Make(M + "person 7" + M + " works", WorksExp, "Person works", {Works});
    // The population does hold a fact for this type, person 7 works, so the list is empty only
    // because F3 has no sibling expression.
    EXPECT_EQ(f->lbExistingExpression->count(), 0);
    EXPECT_TRUE(f->lbExistingExpression->isHidden());
    EXPECT_FALSE(f->mNotFound->isHidden());
    // The text is compared in full, including the space that starts each line.
    EXPECT_EQ(Memo(f->mNotFound), " This is the first expression associated with 'Person works'.\n"
                                  " Usually this is caused by a generalized structure.\n"
                                  " (Therefore no existing expressions can be displayed.)");
}

TEST_F(RoleAssignmentTest, OtherExpressionTypesWithoutPopulationShowNothingKnown)
{
    // F1's fact 7 knows 8 is gone: F2's dialog has no known sentence
    G->SuspendChecks();
    // The fact consists of two cells, one for each role, both in tuple 1. Both have to go, and
    // checks are suspended because the fact is half there in between. The persons themselves
    // remain.
    G->Population->Delete(G->Population->FindByRoleAndTuple(Knows, 1));
    G->Population->Delete(G->Population->FindByRoleAndTuple(Known, 1));
    G->ResumeChecks(true);
    // Done after the deletion and before the dialog is made, so that nothing cached from the old
    // population can supply a sentence.
    Cache->Clear();
    TFRoleAssignment *f = Make(M + "person 8" + M + " is known by person 7", KnownByExp, "Person knows Person",
                               {Knows, Known});
    EXPECT_EQ(f->lbExistingExpression->count(), 0);
    EXPECT_FALSE(f->mNotFound->isHidden());
    EXPECT_NE(Memo(f->mNotFound).find("'Person knows Person'"), std::string::npos);
}

TEST_F(RoleAssignmentTest, EndsOnlyThroughItsButtons)
{
    TFRoleAssignment *f = Make(M + "person 8" + M + " is known by person 7", KnownByExp, "Person knows Person",
                               {Knows, Known});
    // Unlike exec, open returns at once, which lets the test go on to operate the dialog itself.
    f->open();
    ProcessEvents();
    // Closing the window and pressing Escape normally reject a QDialog; here both must leave it
    // open.
    f->close();
    QTest::keyClick(f, Qt::Key_Escape);
    ProcessEvents();
    EXPECT_TRUE(f->isVisible());

    // Stepping first makes the check on the result meaningful: the accepted role must be the
    // current one, 5.2, and not simply the first candidate.
    QTest::mouseClick(f->btnNext, Qt::LeftButton);
    QTest::mouseClick(f->btnAccept, Qt::LeftButton);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->result(), mrOk);
    EXPECT_EQ(f->GetRoleNr(), Known);

    // The same dialog is opened a second time to try the other way out.
    f->open();
    ProcessEvents();
    // New ends with mrCancel, so the result alone tells a caller whether a candidate was accepted.
    QTest::mouseClick(f->btnNew, Qt::LeftButton);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->result(), mrCancel);
}

// Produces a picture for people to look at. The only assertion is that the file could be saved;
// the image is not compared with anything.
TEST_F(RoleAssignmentTest, Screenshot)
{
    TFRoleAssignment *f = Make(M + "person 8" + M + " is known by person 7", KnownByExp, "Person knows Person",
                               {Knows, Known});
    f->show();
    ProcessEvents();
    // The picture therefore shows the second candidate, role 5.2.
    QTest::mouseClick(f->btnNext, Qt::LeftButton);
    ProcessEvents();
    const QString dir = QString::fromUtf8(ORV_BINARY_DIR) + "/screenshots";
    // Saving a pixmap does not create directories, so the path has to exist first; mkpath also
    // succeeds when it already does.
    QDir().mkpath(dir);
    ASSERT_TRUE(f->grab().save(dir + "/matchrole.png"));
}
