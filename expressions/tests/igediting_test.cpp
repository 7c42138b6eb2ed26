// Grammar editing operations: renaming, replacing and deleting object/fact types and expression
// types, the label type transformation and the reduction of one nominalized fact type.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/mdbexcept.h"
#include "engine/services.h"
#include "expressions/expcache.h"
#include "expressions/igchanges.h"
#include "expressions/igediting.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/tests/support/igfixture.h"
#include "grammar/valuetexts.h"

namespace {

using namespace igfixture;
using namespace sample;

// Marks an expression part that is literal text: the tests pass it to AddExpPart where the part
// has wording such as "likes" instead of a role.
const int32_t NoRole = NullRoleNumber;
// One byte 0xFF is how a null text field reads here. It differs from "": the tests expect it in
// DataType, Label and part Text, and as the result of a transformation that did not take place.
const std::string Null = "\xFF";

// Flattens the grammar into one line per record, in table and record order, so that comparing two
// dumps shows a changed value as well as a missing, additional or moved record. Tests take one
// before an edit and compare it after a refusal, a cancel or an undo.
std::vector<std::string> Dump(TMG &G)
{
    std::vector<std::string> out;
    for (int16_t t = 0; t < IGTableCount; ++t) {
        // These two tables stay out of the comparison, so an edit that leaves different rows in
        // them still counts as having restored the grammar.
        if (t == igOpenExps || t == igExpCacheItems)
            continue;
        TMTable *table = G.Tables(t);
        for (int16_t i = 0; i < table->RecordCount(); ++i) {
            std::string line = std::to_string(t) + ":";
            // The table number leads and a bar follows each field, so a row of table 3 with fields
            // a and b reads "3:a|b|".
            for (int16_t c = 0; c < table->ColumnCount(); ++c)
                line += table->Records(i)->GetFieldText(c) + "|";
            out.push_back(line);
        }
    }
    return out;
}

// Dialogs whose two-list confirmation fails, as a dialog that cannot be shown would.
class TFailingListsDialogs : public THeadlessDialogs {
public:
    // Records the request first and throws afterwards. The caller is by then past the point of
    // asking for confirmation, which is what the tests of half-done edits need.
    int TwoListsDlg(const TTwoListsRequest &Request) override
    {
        ShownLists.push_back(Request);
        throw EMemDBCoreError("dialog failed");
    }
};

// Gives each test a fresh sample grammar and scripted dialogs. A test queues replies in Inputs,
// Choices and Answers, runs an editing function, and reads back what was asked or shown from
// Queried, ShownChoices, ShownLists and Shown. G->Level then tells how many undoable actions were
// kept: 1 after one successful edit, 0 after a refusal or cancel.
class IGEditingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        // Hands out the address of a fixture member, so it has to be withdrawn in TearDown before
        // the fixture is destroyed.
        SetUserDialogs(&Dialogs);
        Cache = std::make_unique<TExpCache>();
        G.reset();
        G = BuildSampleGrammar();
        // Starts without a reducer, so a hook set by another test cannot leak in; the test for a
        // missing reducer relies on this.
        SetReduceFactTypeHook(nullptr);
    }
    void TearDown() override
    {
        SetReduceFactTypeHook(nullptr);
        // Closes a report that a failing test may have left open, so that the next test starts
        // without one.
        EndIGChangeReport();
        // The grammar goes before the cache and the dialogs are withdrawn last, so both still
        // exist while the grammar is being destroyed.
        G.reset();
        Cache.reset();
        SetUserDialogs(nullptr);
    }
    // Adds rows to the running grammar with the checks suspended, since a type, its roles and its
    // expressions are incomplete until the last row is in. It opens no atomic action, so Level
    // stays as it was and a later Undo does not take these rows back.
    void With(const std::function<void(TMG &)> &Build)
    {
        G->SuspendChecks();
        Build(*G);
        G->ResumeChecks(true);
    }
    // Searches again on every call and yields null when the name is gone, which is how the tests
    // see that a type was renamed, replaced or deleted.
    TIntOFType *OT(const std::string &Name) { return G->OFTypes->FindByName(Name); }
    // The name of the latest action, or "" when there is none; without the test for an empty list
    // the index would be -1.
    std::string LastLevel() { return G->LevelNames.Count() ? G->LevelNames.Strings(G->LevelNames.Count() - 1) : ""; }
    std::string LastMessage() { return Dialogs.Shown.empty() ? "" : Dialogs.Shown.back().Text; }

    THeadlessDialogs Dialogs;
    std::unique_ptr<TExpCache> Cache;
    std::unique_ptr<TMG> G;
};

// ---- rename ---------------------------------------------------------------------------------------

TEST_F(IGEditingTest, RenameChangesEveryReferenceInOneUndoableAction)
{
    const std::vector<std::string> before = Dump(*G);
    RenameOFType(G.get(), Cache.get(), OT("Person"), "Human");
    // Stops the test here if no single action was recorded, because the Undo below counts on there
    // being exactly one.
    ASSERT_EQ(G->Level, 1);
    EXPECT_EQ(LastLevel(), "Rename 'Person'");
    EXPECT_EQ(OT("Person"), nullptr);
    ASSERT_NE(OT("Human"), nullptr);
    // Roles and expressions refer to a type by its name, not by a number. A rename therefore has
    // to rewrite the type's own roles, the roles it plays in other fact types and the owner of its
    // expressions.
    EXPECT_EQ(G->Roles->FindByNumber(PersonNr)->PartOfFT, "Human");
    EXPECT_EQ(G->Roles->FindByNumber(HasNamePerson)->PlayedByOT, "Human");
    EXPECT_EQ(G->Roles->FindByNumber(LivesInPerson)->PlayedByOT, "Human");
    EXPECT_EQ(G->ExpRels->FindByCode(PersonExp)->OFType, "Human");
    EXPECT_TRUE(Dialogs.Shown.empty());
    // One Undo has to bring back the old name in all tables at once.
    G->Undo();
    EXPECT_EQ(Dump(*G), before);
}

TEST_F(IGEditingTest, RenameAsksForAMissingNameWithTheOldOneAsAnswer)
{
    // Given is the name passed to the rename and Answer is the scripted reply to the input box,
    // where nullopt stands for Cancel.
    struct Case {
        std::string Given;
        std::optional<std::string> Answer;
        bool Renamed;
    };
    const std::vector<Case> cases = {
        {"", std::string("Human"), true},
        {Null, std::string("Human"), true},
        {"", std::nullopt, false},           // Cancel
        {"", std::string(""), false},        // empty answer
        {"", std::string("Person"), false},  // unchanged
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Given + "/" + c.Answer.value_or("<cancel>"));
        // Destroys the old grammar before the new one is built; with the assignment alone, both
        // would exist for a while.
        G.reset();
        G = BuildSampleGrammar();
        // Assigning to the member empties its queues and records but keeps its address, so the
        // registration made in SetUp stays valid.
        Dialogs = THeadlessDialogs();
        const std::vector<std::string> before = Dump(*G);
        Dialogs.Inputs.push_back(c.Answer);
        std::string shownValue;
        RenameOFType(G.get(), Cache.get(), OT("Person"), c.Given);
        // Exactly one question per case: an unusable answer ends the rename instead of bringing
        // the box up again.
        ASSERT_EQ(Dialogs.Queried.size(), 1u);
        EXPECT_EQ(Dialogs.Queried[0], "Enter a new name for the nominalized fact type:");
        EXPECT_EQ(OT("Human") != nullptr, c.Renamed);
        // A rename given up at the input box leaves no empty action behind that the user would
        // have to undo.
        EXPECT_EQ(G->Level, c.Renamed ? 1 : 0);
        if (!c.Renamed)
            EXPECT_EQ(Dump(*G), before);
    }
}

TEST_F(IGEditingTest, RenameToTheSameNameDoesNothingAndToAnotherTypesNameIsRefused)
{
    const std::vector<std::string> before = Dump(*G);
    RenameOFType(G.get(), Cache.get(), OT("Person"), "Person");
    EXPECT_EQ(G->Level, 0);
    EXPECT_TRUE(Dialogs.Shown.empty());

    // Differs from the existing "Country" in case alone and must still count as taken.
    RenameOFType(G.get(), Cache.get(), OT("Person"), "country");
    EXPECT_EQ(G->Level, 0);
    // Checked besides Level, as a refused rename must not leave the name of an action behind
    // either.
    EXPECT_EQ(G->LevelNames.Count(), 0);
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    EXPECT_EQ(Dialogs.Shown[0].Type, mtInformation);
    EXPECT_EQ(LastMessage(),
              "Could not rename 'Person' to 'country'.\rcountry is an existing object type / fact type.");
    EXPECT_EQ(Dump(*G), before);
    // The refusal has to leave the check suspension and the update count balanced, or later edits
    // would run unchecked or inside an update that does not end.
    EXPECT_FALSE(G->ChecksSuspended);
    EXPECT_EQ(G->UpdateCount, 0);
}

// ---- replace a fact type --------------------------------------------------------------------------

TEST_F(IGEditingTest, ReplaceFactTypeOffersTheOtherNonLabelTypesInNameOrder)
{
    // A choice of -1 scripts the user leaving the list without selecting, so this test sees the
    // offer and no replacement.
    Dialogs.Choices.push_back(-1);
    const std::vector<std::string> before = Dump(*G);
    ReplaceFactType(G.get(), Cache.get(), OT("Person has Name"));
    ASSERT_EQ(Dialogs.ShownChoices.size(), 1u);
    const TListChoiceRequest &r = Dialogs.ShownChoices[0];
    EXPECT_EQ(r.Caption, "Replace 'Person has Name'");
    EXPECT_EQ(r.Prompt, "Select a fact type as a replacement:");
    // The type to be replaced is missing from its own list, and so are label types such as Name
    // and Code.
    EXPECT_EQ(r.Items, (std::vector<std::string>{"Country", "Person", "Person lives in Country"}));
    EXPECT_EQ(r.Selected, 0);
    EXPECT_EQ(Dump(*G), before);
    EXPECT_EQ(G->Level, 0);
}

TEST_F(IGEditingTest, ReplaceFactTypeRefusals)
{
    // Only label types beside it.
    std::unique_ptr<TMG> small = TMG::Create();
    small->SuspendChecks();
    // Kind 3 is a label type and kind 1 a fact type, so F has no partner to be replaced by.
    AddOFType(*small, "A", 3);
    AddOFType(*small, "B", 3);
    AddOFType(*small, "F", 1);
    small->ResumeChecks(true);
    ReplaceFactType(small.get(), Cache.get(), small->OFTypes->FindByName("F"));
    EXPECT_EQ(LastMessage(), "There is no fact type that could replace F");
    EXPECT_EQ(Dialogs.Shown.back().Type, mtInformation);
    // With nothing to offer, the message comes in place of the list, not after an empty one.
    EXPECT_TRUE(Dialogs.ShownChoices.empty());
    small.reset();

    const std::vector<std::string> before = Dump(*G);
    // "Person lives in Country" has one tuple, "Person" two.
    Dialogs.Choices.push_back(2);
    // With Person itself left out, the list reads Country, Person has Name, Person lives in
    // Country, so index 2 is the type with one tuple.
    ReplaceFactType(G.get(), Cache.get(), OT("Person"));
    EXPECT_EQ(LastMessage(), "The number of tuples for both fact types must be equal");
    EXPECT_EQ(Dialogs.Shown.back().Type, mtWarning);

    // "Person has Name" has two tuples, like "Person", but no object type expression.
    Dialogs.Choices.push_back(1);
    ReplaceFactType(G.get(), Cache.get(), OT("Person"));
    EXPECT_EQ(LastMessage(), "The fact type that will replace Person must have at least one object type expression");
    EXPECT_EQ(Dialogs.Shown.back().Type, mtWarning);
    // Both refusals come before the first change, so there is nothing to undo.
    EXPECT_EQ(Dump(*G), before);
    EXPECT_EQ(G->Level, 0);
}

TEST_F(IGEditingTest, ReplaceFactTypeConfirmedKeepsOneActionCancelledChangesNothing)
{
    for (int answer : {mrOk, mrCancel}) {
        SCOPED_TRACE(answer);
        G.reset();
        G = BuildSampleGrammar();
        Dialogs = THeadlessDialogs();
        const std::vector<std::string> before = Dump(*G);
        Dialogs.Choices.push_back(0); // Country
        // The reply to the two-list confirmation, which comes after the choice of the replacement.
        Dialogs.Answers.push_back(answer);
        ReplaceFactType(G.get(), Cache.get(), OT("Person"));
        ASSERT_EQ(Dialogs.ShownLists.size(), 1u);
        // The change report that feeds the confirmation must be closed on both ways out; an open
        // one would run on into the next edit.
        EXPECT_EQ(IGChangeReport(), nullptr);
        if (answer == mrOk) {
            EXPECT_EQ(G->Level, 1);
            EXPECT_EQ(LastLevel(), "Replace Person");
            EXPECT_EQ(OT("Person"), nullptr);
            // The role Person played is now played by Country, so the fact type it belongs to
            // survives the replacement.
            EXPECT_EQ(G->Roles->FindByNumber(HasNamePerson)->PlayedByOT, "Country");
            G->Undo();
        } else {
            EXPECT_EQ(G->Level, 0);
        }
        // Reached by two routes: after mrOk through the Undo above, after mrCancel because the
        // edit took its own changes back.
        EXPECT_EQ(Dump(*G), before);
    }
}

TEST_F(IGEditingTest, AFailedReplacementIsTakenBackAndItsReportClosed)
{
    TFailingListsDialogs failing;
    // Gets the edit past the list of replacements, so that the failure strikes at the
    // confirmation.
    failing.Choices.push_back(0);
    SetUserDialogs(&failing);
    const std::vector<std::string> before = Dump(*G);
    // The exception still reaches the caller; the clean-up happens on its way out and does not
    // swallow it.
    EXPECT_THROW(ReplaceFactType(G.get(), Cache.get(), OT("Person")), EMemDBCoreError);
    // Switches back before the local object goes out of scope, since the registered pointer would
    // otherwise dangle.
    SetUserDialogs(&Dialogs);
    EXPECT_EQ(G->Level, 0);
    EXPECT_EQ(IGChangeReport(), nullptr);
    EXPECT_EQ(Dump(*G), before);
}

// ---- edit an expression type ------------------------------------------------------------------------

std::vector<std::string> PartRows(TMG &G, uint16_t Code)
{
    // Lists the parts of one expression as "number|role|text", with a null text shown as empty. A
    // role part then reads "2|4|" and a text part "1||the ".
    std::vector<std::string> rows;
    // Holds the position of the search between calls, so it has to live outside the loop; the
    // search ends with a null pointer.
    TMSearchObj s;
    while (TIntExpPart *p = G.ExpParts->FindNextOfExpression(s, Code))
        rows.push_back(p->GetFieldText(1) + "|" + p->GetFieldText(2) + "|" + (p->Text == Null ? "" : p->Text));
    return rows;
}

TEST_F(IGEditingTest, TheEditTextHasOnePlaceholderPerExistingRole)
{
    // Part 4 names a role number that no role in the grammar has. It must not yield a placeholder,
    // so the expected text still has two.
    With([](TMG &g) { AddExpPart(g, LivesInExp, 4, 99 << 16, ""); });
    const TExpressionEditText t = ExpressionEditText(G.get(), LivesInExp);
    // The byte 0xFE stands for a role. The n-th one in the text belongs to the n-th entry of
    // PartTexts and of Roles, so the three must stay in step.
    EXPECT_EQ(t.Text, "\xFElives in\xFE");
    EXPECT_EQ(t.PartTexts, (std::vector<std::string>{"<Person>", "<Country>"}));
    EXPECT_EQ(t.Roles, (std::vector<int32_t>{LivesInPerson, LivesInCountry}));
}

TEST_F(IGEditingTest, RewritingNumbersTheInsertedPartsFromOne)
{
    const std::string P = "\xFE";
    struct Case {
        std::string Text;
        std::vector<int32_t> Roles;
        std::vector<std::string> Rows;
    };
    // The text is cut at the placeholders, and each of these takes the next entry of Roles. "the P
    // lives" gives three parts numbered 1 to 3, while two adjacent placeholders give two parts
    // with no empty text between them. In the third case the second placeholder finds no role, so
    // it and the "x" behind it are dropped. The last case shows a text part cut from 210 to 200
    // characters. Role 4.1 is the second role of fact type 4.
    const std::vector<Case> cases = {
        {"the " + P + " lives", {LivesInPerson}, {"1||the ", "2|4|", "3|| lives"}},
        {P + P, {LivesInPerson, LivesInCountry}, {"1|4|", "2|4.1|"}},
        // A placeholder without a role ends the text.
        {P + "in" + P + "x", {LivesInPerson}, {"1|4|", "2||in"}},
        {std::string(210, 'a'), {}, {"1||" + std::string(200, 'a')}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        G.reset();
        G = BuildSampleGrammar();
        const std::vector<std::string> before = Dump(*G);
        RewriteExpressionParts(G.get(), LivesInExp, c.Text, c.Roles);
        EXPECT_EQ(PartRows(*G, LivesInExp), c.Rows);
        ASSERT_EQ(G->Level, 1);
        EXPECT_EQ(LastLevel(), "Edit F2");
        // Dropping the rest of a text or cutting an overlong part happens without a message.
        EXPECT_TRUE(Dialogs.Shown.empty());
        G->Undo();
        EXPECT_EQ(Dump(*G), before);
    }
}

// ---- replace an object type expression --------------------------------------------------------------

TEST_F(IGEditingTest, ReplaceObjectTypeExpressionMovesTheRulesToTheChosenOne)
{
    const std::vector<std::string> before = Dump(*G);
    // The sample has no second object type expression for Person, so this first call ends with a
    // message and no list.
    ReplaceObjectTypeExpression(G.get(), Cache.get(), OT("Person"), PersonExp);
    EXPECT_EQ(LastMessage(), "There is no object type expression that could replace O1");

    // O3 uses PersonNr just as O1 does and can take its place. O4 belongs to the same type but is
    // built on another role, so it must not be offered.
    With([](TMG &g) {
        AddExpression(g, 3, "Person");
        AddExpPart(g, 3, 1, NoRole, "person no.");
        AddExpPart(g, 3, 2, PersonNr, "");
        AddExpression(g, 4, "Person"); // other roles: no candidate
        AddExpPart(g, 4, 1, HasNamePerson, "");
    });
    // The baseline for the Undo below: the rows added by With are not part of an action and stay
    // in place.
    const std::vector<std::string> withO3 = Dump(*G);
    Dialogs.Choices.push_back(-1);
    ReplaceObjectTypeExpression(G.get(), Cache.get(), OT("Person"), PersonExp);
    ASSERT_EQ(Dialogs.ShownChoices.size(), 1u);
    const TListChoiceRequest &r = Dialogs.ShownChoices[0];
    EXPECT_EQ(r.Caption, "Replace 'O1' (Person)");
    EXPECT_EQ(r.Prompt, "Select an object type expression as a replacement:");
    ASSERT_EQ(r.Items.size(), 1u);
    // Compares just the padded code and the opening quote, leaving the wording of the expression
    // open.
    EXPECT_EQ(r.Items[0].substr(0, 7), "O3    '");
    EXPECT_EQ(G->Level, 0);

    Dialogs.Choices.push_back(0);
    ReplaceObjectTypeExpression(G.get(), Cache.get(), OT("Person"), PersonExp);
    EXPECT_EQ(G->Level, 1);
    EXPECT_EQ(LastLevel(), "Edit O1");
    EXPECT_EQ(G->ExpRels->FindByCode(PersonExp), nullptr);
    // The substitution rules that led to O1 in both fact type expressions now lead to O3. If they
    // were dropped with O1, Person could no longer be verbalized in those places.
    EXPECT_NE(G->SubstRules->Find(HasNameExp, HasNamePerson, 3), nullptr);
    EXPECT_NE(G->SubstRules->Find(LivesInExp, LivesInPerson, 3), nullptr);
    // Deleting O1 and moving its rules form one action, so a single Undo brings back both.
    G->Undo();
    EXPECT_EQ(Dump(*G), withO3);
    (void)before;
}

// ---- delete ---------------------------------------------------------------------------------------

TEST_F(IGEditingTest, DeleteConfirmedKeepsOneActionCancelRestoresEverything)
{
    for (int answer : {mrOk, mrCancel}) {
        SCOPED_TRACE(answer);
        G.reset();
        G = BuildSampleGrammar();
        Dialogs = THeadlessDialogs();
        const std::vector<std::string> before = Dump(*G);
        Dialogs.Answers.push_back(answer);
        DeleteOFType(G.get(), Cache.get(), OT("Person lives in Country"));
        ASSERT_EQ(Dialogs.ShownLists.size(), 1u);
        const TTwoListsRequest &r = Dialogs.ShownLists[0];
        EXPECT_EQ(r.Caption, "Delete 'Person lives in Country'");
        EXPECT_EQ(r.Prompt1, "The following (object) expression types will be deleted:");
        EXPECT_EQ(r.Prompt2, "The following object types / fact types will be changed or deleted:");
        EXPECT_FALSE(r.InfoOnly);
        EXPECT_EQ(r.OKCaption, "&Delete");
        // Deleting one fact type reaches further than the type itself: O2, the expression of
        // Country, goes with F2. Code and Country therefore appear in the second list, while
        // Person and Name are untouched.
        EXPECT_EQ(r.List1, (std::vector<std::string>{"F2: \"<Person:O1>lives in<Country:O2>.\"",
                                                     "O2: 'Country<Code>'"}));
        EXPECT_EQ(r.List2, (std::vector<std::string>{"Code", "Country", "Person lives in Country"}));
        // The lists are built from the report of the changes already made, so it must be closed
        // once the user has answered.
        EXPECT_EQ(IGChangeReport(), nullptr);
        if (answer == mrOk) {
            EXPECT_EQ(G->Level, 1);
            EXPECT_EQ(LastLevel(), "Delete 'Person lives in Country'");
            // The type takes its roles and its expression with it; one left behind would refer to
            // a type that no longer exists.
            EXPECT_EQ(OT("Person lives in Country"), nullptr);
            EXPECT_EQ(G->Roles->FindByNumber(LivesInPerson), nullptr);
            EXPECT_EQ(G->ExpRels->FindByCode(LivesInExp), nullptr);
            G->Undo();
        } else {
            EXPECT_EQ(G->Level, 0);
        }
        EXPECT_EQ(Dump(*G), before);
    }
}

TEST_F(IGEditingTest, DeleteExpressionTypeNamesCodeAndTypeAndRestoresPopulationOnCancel)
{
    const std::vector<std::string> before = Dump(*G);
    Dialogs.Answers.push_back(mrCancel);
    DeleteExpressionType(G.get(), HasNameExp, Cache.get());
    ASSERT_EQ(Dialogs.ShownLists.size(), 1u);
    // The caption gives the code and the owning type, as the code alone would tell a user little.
    EXPECT_EQ(Dialogs.ShownLists[0].Caption, "Delete 'F1' (Person has Name)");
    EXPECT_EQ(G->Level, 0);
    EXPECT_EQ(Dump(*G), before);

    // An unknown code ends the call silently: the number of dialogs stays at 1 and no action is
    // begun.
    DeleteExpressionType(G.get(), 0x8000 | 77, Cache.get()); // no such expression type
    EXPECT_EQ(Dialogs.ShownLists.size(), 1u);
    EXPECT_EQ(G->Level, 0);
}

TEST_F(IGEditingTest, AFailedDeleteKeepsTheHalfDoneActionButClosesTheReport)
{
    TFailingListsDialogs failing;
    SetUserDialogs(&failing);
    EXPECT_THROW(DeleteOFType(G.get(), Cache.get(), OT("Person lives in Country")), EMemDBCoreError);
    SetUserDialogs(&Dialogs);
    EXPECT_EQ(IGChangeReport(), nullptr);
    // Differs from a failed replacement: when the confirmation throws, the delete does not take
    // its action back, and Level stays 1. Only the report, the check suspension and the update
    // count are put in order.
    EXPECT_EQ(G->Level, 1);
    EXPECT_FALSE(G->ChecksSuspended);
    EXPECT_EQ(G->UpdateCount, 0);
}

// ---- label type to nominalized fact type -------------------------------------------------------------

class TransformTest : public IGEditingTest {
protected:
    void SetUp() override
    {
        // Has to come first, as it builds the grammar that With adds to.
        IGEditingTest::SetUp();
        // A second role played by Name, holding "Ann" again.
        With([](TMG &g) {
            AddOFType(g, "Person likes Name", 1);
            // A role number holds the fact type's number in the upper 16 bits and the position in
            // the lower: 5 << 16 is the first role, the same with | 1 the second.
            AddRole(g, 5 << 16, "Person likes Name", "Person");
            AddRole(g, (5 << 16) | 1, "Person likes Name", "Name");
            AddExpression(g, 0x8000 | 3, "Person likes Name");
            AddExpPart(g, 0x8000 | 3, 1, 5 << 16, "");
            AddExpPart(g, 0x8000 | 3, 2, NoRole, "likes");
            AddExpPart(g, 0x8000 | 3, 3, (5 << 16) | 1, "");
            // A cell either refers to a tuple or holds a label. This one refers to tuple 1 of
            // Person, the next one holds "Ann" itself.
            AddCell(g, 5 << 16, 1, "", 1);
            AddCell(g, (5 << 16) | 1, 1, "Ann");
        });
    }
    // Queues the reply to the name question and runs the transformation, which returns the new
    // type's name, or Null if nothing was changed.
    std::string Transform(const std::string &Lt, std::optional<std::string> Answer)
    {
        Dialogs.Inputs.push_back(Answer);
        return TransformLabelTypeToNominalizedFactType(G.get(), Cache.get(), Lt);
    }
};

TEST_F(TransformTest, TheLabelTypesValuesBecomeTheTuplesOfTheNewType)
{
    const std::vector<std::string> before = Dump(*G);
    // R is the role the transformation is expected to create, as 5 is the highest fact type number
    // in use. X1 and X2 are the two roles that Name plays beforehand.
    const int32_t R = 6 << 16, X1 = HasNameName, X2 = (5 << 16) | 1;
    EXPECT_EQ(Transform("Name", std::string("Given name")), "Given name");
    EXPECT_TRUE(Dialogs.Shown.empty());
    ASSERT_EQ(G->Level, 1);
    EXPECT_EQ(LastLevel(), "Transform L 'Name' to N 'Given name'");

    TIntOFType *n = OT("Given name");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Kind, ofkNominalizedFactType);
    EXPECT_EQ(n->Derivable, 0);
    EXPECT_EQ(n->Subtype, 0);
    EXPECT_EQ(n->DataType, Null);
    EXPECT_EQ(OT("Name")->Kind, ofkLabelType);

    TIntRole *r = G->Roles->FindByNumber(R);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->PartOfFT, "Given name");
    // The new type slides in between: Name now plays the new role R, and the roles it played
    // before are played by "Given name".
    EXPECT_EQ(r->PlayedByOT, "Name");
    EXPECT_EQ(r->ColumnFixType, 0);
    EXPECT_EQ(G->Roles->FindByNumber(X1)->PlayedByOT, "Given name");
    EXPECT_EQ(G->Roles->FindByNumber(X2)->PlayedByOT, "Given name");

    // Codes 1 and 2 are taken by the sample, so the new object type expression gets 3; the fact
    // type expression 0x8000 | 3 is counted separately.
    TIntExpRel *e = G->ExpRels->FindByCode(3);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->OFType, "Given name");
    EXPECT_EQ(G->ExpParts->CountOfExpression(3), 1);
    TIntExpPart *p = G->ExpParts->FindByPart(3, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Role, R);
    EXPECT_EQ(p->Text, Null);

    // A uniqueness constraint on the one role of the new type, so that a label such as "Ann" can
    // occur there once.
    TIntUC *uc = G->UCs->FindByNumber(5);
    ASSERT_NE(uc, nullptr);
    EXPECT_EQ(uc->Primary, 0);
    EXPECT_NE(G->UCParts->Find(5, R), nullptr);
    // One constraint spans both former roles of Name: each tuple of the new type must be used in
    // at least one of them.
    ASSERT_NE(G->MRCs->FindByNumber(2), nullptr);
    EXPECT_EQ(G->MRCParts->CountOfTC(2), 2);
    EXPECT_NE(G->MRCParts->Find(2, X1), nullptr);
    EXPECT_NE(G->MRCParts->Find(2, X2), nullptr);
    // Each fact type expression with a former Name role needs a rule that puts O3 in its place, or
    // it could not be verbalized any more.
    EXPECT_NE(G->SubstRules->Find(HasNameExp, X1, 3), nullptr);
    EXPECT_NE(G->SubstRules->Find(0x8000 | 3, X2, 3), nullptr);

    // Ann (twice) and Bob: two tuples, every former cell a reference.
    struct Cell {
        int32_t Role;
        uint16_t Tuple, Ref;
        std::string Label;
    };
    // Trace: the former cells hold Ann and Bob in X1 and Ann in X2. R collects the distinct labels
    // as tuples 1 and 2, with 0xFFFF for no reference. The old cells lose their label and point to
    // the tuple, so X2 tuple 1 refers to tuple 1, the same Ann as in X1.
    for (const Cell &c : std::vector<Cell>{{R, 1, 0xFFFF, "Ann"},
                                           {R, 2, 0xFFFF, "Bob"},
                                           {X1, 1, 1, Null},
                                           {X1, 2, 2, Null},
                                           {X2, 1, 1, Null}}) {
        TIntPopulationPart *cell = G->Population->FindByRoleAndTuple(c.Role, c.Tuple);
        ASSERT_NE(cell, nullptr) << c.Role << "/" << c.Tuple;
        EXPECT_EQ(cell->RefTupleNo, c.Ref);
        EXPECT_EQ(cell->Label, c.Label);
    }
    // A third tuple would mean that the second "Ann" had been taken for a new value.
    EXPECT_EQ(G->Population->FindByRoleAndTuple(R, 3), nullptr);
    EXPECT_FALSE(G->ChecksSuspended);
    EXPECT_EQ(G->UpdateCount, 0);

    G->Undo();
    EXPECT_EQ(Dump(*G), before);
}

TEST_F(TransformTest, RefusalsAndCancelChangeNothing)
{
    const std::vector<std::string> before = Dump(*G);
    // Cancel and an empty answer both end quietly, whereas a name already in use, compared without
    // regard to case, brings up a message.
    EXPECT_EQ(Transform("Name", std::nullopt), Null);
    EXPECT_EQ(Transform("Name", std::string("")), Null);
    EXPECT_TRUE(Dialogs.Shown.empty());
    EXPECT_EQ(Transform("Name", std::string("person")), Null);
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    EXPECT_EQ(Dialogs.Shown[0].Type, mtInformation);
    EXPECT_EQ(LastMessage(), "Cannot transform 'Name' to 'person'.\rperson is an existing object type / fact type.");
    EXPECT_EQ(G->Level, 0);
    EXPECT_EQ(Dump(*G), before);
}

TEST_F(TransformTest, AnEngineErrorIsReportedAndTakenBack)
{
    // The substitution rule the transformation would add exists already.
    With([](TMG &g) { AddSubstRule(g, HasNameExp, HasNameName, 3); });
    const std::vector<std::string> before = Dump(*G);
    // The collision comes in the middle of the work, when part of the new type already exists.
    // Unlike a failed replacement, it does not reach the caller as an exception but as a message
    // and a Null result.
    EXPECT_EQ(Transform("Name", std::string("Given name")), Null);
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    EXPECT_EQ(Dialogs.Shown[0].Type, mtError);
    EXPECT_EQ(LastMessage(), "Could not transform 'Name' to 'Given name'.");
    EXPECT_EQ(G->Level, 0);
    EXPECT_EQ(Dump(*G), before);
    EXPECT_FALSE(G->ChecksSuspended);
    EXPECT_EQ(G->UpdateCount, 0);
}

TEST_F(TransformTest, ALabelTypeWithoutRolesStillYieldsTheTypeAndASecondOneWorksToo)
{
    With([](TMG &g) {
        AddOFType(g, "Free", 3);
        AddOFType(g, "Loose", 3);
    });
    EXPECT_EQ(Transform("Free", std::string("Free N")), "Free N");
    ASSERT_NE(OT("Free N"), nullptr);
    EXPECT_NE(G->ExpRels->FindByCode(3), nullptr);
    EXPECT_NE(G->UCs->FindByNumber(5), nullptr);
    ASSERT_NE(G->MRCs->FindByNumber(2), nullptr);
    // With no roles to cover, the constraint is created without parts.
    EXPECT_EQ(G->MRCParts->CountOfTC(2), 0);
    // The role-less TC 2 must not block the next transformation's TC.
    EXPECT_EQ(Transform("Loose", std::string("Loose N")), "Loose N");
    EXPECT_TRUE(Dialogs.Shown.empty());
    ASSERT_NE(OT("Loose N"), nullptr);
    EXPECT_NE(G->MRCs->FindByNumber(3), nullptr);
    // Each transformation is an action of its own, so two of them can be undone one by one.
    EXPECT_EQ(G->Level, 2);
}

// ---- reduce ---------------------------------------------------------------------------------------

std::vector<std::string> ReducedNames;

// Stands in for the real reducer: it notes the name and posts a visible change to the type. The
// list lives outside the fixture, as a free function cannot reach its members, so tests that read
// it clear it first.
void RecordingReducer(TMG *IG, TExpCache *, TIntOFType &OFType)
{
    ReducedNames.push_back(OFType.Name);
    OFType.BeginEdit();
    OFType.Comment = "reduced";
    OFType.Post();
}
// Throws after the change has been posted, so there is something to take back.
void FailingReducer(TMG *IG, TExpCache *, TIntOFType &OFType)
{
    RecordingReducer(IG, nullptr, OFType);
    throw EReduceRefused("recursive");
}
// The same with an engine error; callers are expected to treat both exceptions alike.
void EngineFailingReducer(TMG *IG, TExpCache *, TIntOFType &OFType)
{
    RecordingReducer(IG, nullptr, OFType);
    throw EMemDBCoreError("engine");
}

TEST_F(IGEditingTest, ReduceRunsTheReducerInItsOwnAction)
{
    ReducedNames.clear();
    SetReduceFactTypeHook(&RecordingReducer);
    // The name is found in spite of its case, and the reducer receives the record with its own
    // spelling, "Person".
    ReduceNominalizedFactType(G.get(), Cache.get(), "person");
    EXPECT_EQ(ReducedNames, std::vector<std::string>{"Person"});
    ASSERT_EQ(G->Level, 1);
    EXPECT_EQ(LastLevel(), "Reduce 'Person'");
    EXPECT_EQ(OT("Person")->Comment, "reduced");
    EXPECT_FALSE(G->ChecksSuspended);
    EXPECT_EQ(G->UpdateCount, 0);

    // An unknown name neither calls the reducer nor adds an action.
    ReduceNominalizedFactType(G.get(), Cache.get(), "Nobody");
    EXPECT_EQ(ReducedNames.size(), 1u);
    EXPECT_EQ(G->Level, 1);
}

TEST_F(IGEditingTest, AFailedReductionIsReportedAndTakenBack)
{
    for (TReduceFactTypeHook hook : {&FailingReducer, &EngineFailingReducer}) {
        G.reset();
        G = BuildSampleGrammar();
        Dialogs = THeadlessDialogs();
        SetReduceFactTypeHook(hook);
        const std::vector<std::string> before = Dump(*G);
        ReduceNominalizedFactType(G.get(), Cache.get(), "Person");
        ASSERT_EQ(Dialogs.Shown.size(), 1u);
        EXPECT_EQ(Dialogs.Shown[0].Type, mtError);
        EXPECT_EQ(LastMessage(),
                  "Cannot not reduce Person\rThe nominalized fact type is probably direct or indirect recursive.");
        EXPECT_EQ(G->Level, 0);
        // The comment "reduced", already posted by the hook, must be gone again.
        EXPECT_EQ(Dump(*G), before);
    }
}

TEST_F(IGEditingTest, ARecursiveStructureIsRefusedBeforeAnyChange)
{
    ReducedNames.clear();
    SetReduceFactTypeHook(&RecordingReducer);
    With([](TMG &g) {
        AddOFType(g, "Part", 2);
        AddRole(g, 9 << 16, "Part", "Nr");
        // Part plays a role in itself, the shortest possible cycle; a reduction that followed the
        // roles would come back to where it started.
        AddRole(g, (9 << 16) | 1, "Part", "Part");
    });
    const std::vector<std::string> before = Dump(*G);
    ReduceNominalizedFactType(G.get(), Cache.get(), "Part");
    // The reducer was not called, so the recursion was found beforehand and not through a failure
    // of the hook.
    EXPECT_TRUE(ReducedNames.empty());
    EXPECT_EQ(LastMessage(), "Cannot not reduce Part\rPart is part of a recursive structure.");
    EXPECT_EQ(Dialogs.Shown.back().Type, mtError);
    EXPECT_EQ(G->Level, 0);
    EXPECT_EQ(Dump(*G), before);
}

TEST_F(IGEditingTest, WithoutAReducerNothingIsChanged)
{
    // A missing reducer is an error for the caller, not a message for the user, and it surfaces
    // before an action stays open.
    EXPECT_THROW(ReduceNominalizedFactType(G.get(), Cache.get(), "Person"), ENoReducer);
    EXPECT_EQ(G->Level, 0);
}

} // namespace
