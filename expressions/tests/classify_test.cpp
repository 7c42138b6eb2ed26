// Classify/qualify steps: a sentence classified by hand and stored, stored again through a match,
// undo of single steps, cancel, role assignment, generalized structures and the work-tree edits.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/services.h"
#include "expressions/classify.h"
#include "expressions/expcache.h"
#include "expressions/expfile.h"
#include "grammar/editlock.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"
#include "grammar/valuetexts.h"

namespace {

const std::string PH(1, PlaceholderChar);

// Every table of the grammar but the two working tables, as field texts; the OTFT status (which
// every new expression sets) left out.
std::vector<std::vector<std::string>> Dump(TMG &G)
{
    std::vector<std::vector<std::string>> all;
    for (int16_t t = 0; t < IGTableCount; ++t) {
        if (t == igOpenExps || t == igExpCacheItems)
            continue;
        TMTable *table = G.Tables(t);
        for (int16_t i = 0; i < table->RecordCount(); ++i) {
            std::vector<std::string> row{std::to_string(t)};
            TMRecord *r = table->Records(i);
            for (int16_t c = 0; c < table->ColumnCount(); ++c)
                row.push_back(t == igOFTypes && c == 11 ? std::string() : r->GetFieldText(c));
            all.push_back(row);
        }
    }
    return all;
}

class Port : public TExpIfPort {
public:
    std::vector<TExpIfPage> Pages;
    std::vector<TMatchRoleRequest> RoleRequests;
    std::vector<int32_t> RoleAnswers; // 0: New
    int Beeps = 0;
    int EndedCount = 0;
    void ShowPage(TExpIfPage Page) override { Pages.push_back(Page); }
    bool MatchRole(const TMatchRoleRequest &R, int32_t &Role) override
    {
        RoleRequests.push_back(R);
        if (RoleAnswers.empty() || RoleAnswers.front() == 0) {
            if (!RoleAnswers.empty())
                RoleAnswers.erase(RoleAnswers.begin());
            return false;
        }
        Role = RoleAnswers.front();
        RoleAnswers.erase(RoleAnswers.begin());
        return true;
    }
    void Beep() override { ++Beeps; }
    void Ended() override { ++EndedCount; }
};

class Options : public TQEOptions {
public:
    bool AutoRole = true, Confirm = true, ConfirmLabels = false;
    bool QEAutoRoleAssign() const override { return AutoRole; }
    bool QEConfirmLabels() const override { return ConfirmLabels; }
    bool QEConfirmExps() const override { return Confirm; }
};

class ClassifyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        Cache = std::make_unique<TExpCache>();
        G = TMG::Create();
        SetUserDialogs(&Dialogs);
        SetQEOptions(&Opts);
        Steps = std::make_unique<TClassifyQualify>(*G, *Cache, &P);
    }
    void TearDown() override
    {
        if (EditorLocker->IsLocked())
            EditorLocker->Unlock();
        SetUserDialogs(nullptr);
        SetQEOptions(nullptr);
        Steps.reset();
        G.reset();
        Cache.reset();
    }
    void NewSteps() { Steps = std::make_unique<TClassifyQualify>(*G, *Cache, &P); }

    // Starts an expression, types Text and names its fact type.
    void Type(const std::string &Text, const std::string &FactType)
    {
        Steps->StartExpression(nullptr, false);
        ASSERT_EQ(Steps->Step, stShowNewExpression);
        Steps->NewExpText = Text;
        Steps->OFTypeText = FactType;
        Steps->QualifyNewExpression();
    }
    // Selects the first occurrence of Part in the current part's text and qualifies it as Name.
    void Qualify(const std::string &Part, const std::string &Name)
    {
        ASSERT_EQ(Steps->Step, stClassifyPart);
        const std::string text = Steps->Current()->Text;
        const size_t at = text.find(Part);
        ASSERT_NE(at, std::string::npos) << text;
        Steps->SelStart = int(at) + 1;
        Steps->SelEnd = int(at + Part.size());
        Steps->OFTypeText = Name;
        Steps->QualifyPart();
    }
    void Ready()
    {
        ASSERT_EQ(Steps->Step, stClassifyPart);
        Steps->OFTypeText.clear();
        Steps->QualifyReady();
    }
    // "Employee Ann earns 100." as "Employee earns Amount" with the label types Name and Amount.
    void ClassifyEmployee()
    {
        Type("Employee Ann earns 100.", "Employee earns Amount");
        Qualify("Ann", "Name");
        Qualify("100", "Amount");
        Ready(); // the fact type
        Ready(); // Name
        Ready(); // Amount
    }
    std::vector<std::string> Parts(uint16_t Code)
    {
        std::vector<std::string> r;
        for (uint8_t n = 1; TIntExpPart *p = G->ExpParts->FindByPart(Code, n); ++n)
            r.push_back(p->Role == NullRoleNumber ? p->Text : "#" + std::to_string(p->Role >> 16));
        return r;
    }

    THeadlessDialogs Dialogs;
    Options Opts;
    Port P;
    std::unique_ptr<TExpCache> Cache;
    std::unique_ptr<TMG> G;
    std::unique_ptr<TClassifyQualify> Steps;
};

} // namespace

TEST_F(ClassifyTest, NewSentenceIsStoredAsOneAtomicAction)
{
    const int16_t before = G->Level;
    const auto empty = Dump(*G);
    ClassifyEmployee();
    ASSERT_EQ(Steps->Step, stConfirmExpression);
    EXPECT_EQ(P.Pages.back(), pgConfirm);
    EXPECT_TRUE(EditorLocker->IsLocked());
    Steps->StoreExpression();
    EXPECT_EQ(Steps->Step, stEndExpression);
    EXPECT_FALSE(EditorLocker->IsLocked());
    EXPECT_EQ(P.EndedCount, 1);

    // Object and fact types.
    TIntOFType *ft = G->OFTypes->FindByName("Employee earns Amount");
    ASSERT_TRUE(ft);
    EXPECT_EQ(ft->Kind, ofkFactType);
    EXPECT_EQ(ft->Derivable, 0);
    EXPECT_EQ(ft->Subtype, 0);
    for (const char *name : {"Name", "Amount"}) {
        TIntOFType *l = G->OFTypes->FindByName(name);
        ASSERT_TRUE(l) << name;
        EXPECT_EQ(l->Kind, ofkLabelType);
        EXPECT_EQ(l->DataType, "default");
        EXPECT_EQ(l->Length, 1);
        EXPECT_EQ(l->Status, 1);
    }
    EXPECT_EQ(G->OFTypes->RecordCount(), 3);
    // Roles: consecutive fresh major numbers, minor 0, not optional (the only expression type).
    ASSERT_EQ(G->Roles->RecordCount(), 2);
    TIntRole *r1 = G->Roles->FindByNumber(0x10000), *r2 = G->Roles->FindByNumber(0x20000);
    ASSERT_TRUE(r1 && r2);
    EXPECT_EQ(r1->PartOfFT, "Employee earns Amount");
    EXPECT_EQ(r1->PlayedByOT, "Name");
    EXPECT_EQ(r2->PlayedByOT, "Amount");
    EXPECT_EQ(r1->Optional, 0);
    EXPECT_EQ(r2->Optional, 0);
    // The expression type: four parts, first letter lower-cased, no full stop.
    ASSERT_EQ(G->ExpRels->RecordCount(), 1);
    EXPECT_EQ(G->ExpRels->FindByCode(0x8001)->OFType, "Employee earns Amount");
    EXPECT_EQ(Parts(0x8001), (std::vector<std::string>{"employee ", "#1", " earns ", "#2"}));
    EXPECT_EQ(G->SubstRules->RecordCount(), 0);
    // Population: tuple 1 with both values as labels.
    ASSERT_EQ(G->Population->RecordCount(), 2);
    EXPECT_EQ(G->Population->FindByRoleAndTuple(0x10000, 1)->Label, "Ann");
    EXPECT_EQ(G->Population->FindByRoleAndTuple(0x20000, 1)->Label, "100");
    EXPECT_EQ(G->Population->FindByRoleAndTuple(0x20000, 1)->RefTupleNo, NullWordValue);
    // One undo level named after the sentence; the work table is empty.
    EXPECT_EQ(G->Level, before + 1);
    EXPECT_EQ(G->LevelNames.Strings(G->LevelNames.Count() - 1), "New Expression: Employee Ann earns 100.");
    EXPECT_EQ(G->OpenExps->RecordCount(), 0);
    EXPECT_FALSE(G->ChecksSuspended);
    EXPECT_EQ(G->UpdateCount, 0);
    // The main window's Undo takes the whole expression back.
    G->Undo();
    EXPECT_EQ(Dump(*G), empty);
}

TEST_F(ClassifyTest, PreserveDotAndCapital)
{
    Steps->StartExpression(nullptr, false);
    Steps->NewExpText = "Employee Ann earns 100.";
    Steps->OFTypeText = "Employee earns Amount";
    Steps->CheckPresDot = true;
    Steps->CheckPresCapital = true;
    Steps->QualifyNewExpression();
    Qualify("Ann", "Name");
    Qualify("100", "Amount");
    Ready();
    EXPECT_EQ(Parts(0x8001), (std::vector<std::string>{"Employee ", "#1", " earns ", "#2", "."}));
}

TEST_F(ClassifyTest, SameSentenceAgainMatchesAndAddsNoTuple)
{
    ClassifyEmployee();
    Steps->StoreExpression();
    const auto stored = Dump(*G);

    NewSteps();
    Type("Employee Ann earns 100.", "Employee earns Amount");
    ASSERT_EQ(Steps->Step, stMatchAtLabelTypeLevel);
    ASSERT_EQ(Steps->MatchList.size(), 1u);
    EXPECT_EQ(Steps->MatchIndex, 0);
    EXPECT_TRUE(Steps->ShowNoMatch); // every role is played by a label type
    EXPECT_FALSE(Steps->ShowTryOTL);
    Steps->MatchButton();
    ASSERT_EQ(Steps->Step, stConfirmExpression);
    TOpenExpPart *root = Steps->Root();
    EXPECT_EQ(root->Text, "Employee " + PH + " earns " + PH);
    EXPECT_EQ(Steps->Child(1, 1)->Text, "Ann");
    EXPECT_EQ(Steps->Child(1, 2)->Text, "100");
    Steps->StoreExpression();
    EXPECT_EQ(Dump(*G), stored); // same tuple, same expression type
}

TEST_F(ClassifyTest, AutomaticRunStoresWithoutPages)
{
    ClassifyEmployee();
    Steps->StoreExpression();
    NewSteps();
    TExpInfo section("[Employee earns Amount]", false, false);
    section.SectionName = "Employee earns Amount";
    TExpInfo line("Employee Bob earns 200.", true, false);
    line.Section = &section;
    P.Pages.clear();
    Steps->StartExpression(&line, true);
    EXPECT_EQ(Steps->Step, stEndExpression);
    for (TExpIfPage page : P.Pages)
        EXPECT_EQ(page, pgAuto);
    EXPECT_EQ(G->Population->FindByRoleAndTuple(0x10000, 2)->Label, "Bob");
    EXPECT_EQ(G->Population->FindByRoleAndTuple(0x20000, 2)->Label, "200");
}

TEST_F(ClassifyTest, CancelTakesEverythingBack)
{
    ClassifyEmployee();
    Steps->StoreExpression();
    const auto stored = Dump(*G);
    const int16_t level = G->Level;

    NewSteps();
    Type("Manager Eve earns 300", "Manager earns Amount");
    Qualify("Eve", "Person name");
    Qualify("300", "Amount");
    EXPECT_NE(Dump(*G), stored);
    Steps->Abort();
    EXPECT_EQ(Dump(*G), stored);
    EXPECT_EQ(G->Level, level);
    EXPECT_EQ(G->OpenExps->RecordCount(), 0);
    EXPECT_FALSE(EditorLocker->IsLocked());
    EXPECT_EQ(G->UpdateCount, 0);
}

TEST_F(ClassifyTest, UndoTakesSingleStepsBack)
{
    const auto empty = Dump(*G);
    Type("Employee Ann earns 100", "Employee earns Amount");
    const int16_t exprLevel = Steps->NewExpLevel;
    Qualify("Ann", "Name");
    ASSERT_TRUE(G->OFTypes->FindByName("Name"));
    Qualify("100", "Amount");
    Steps->UndoButton(); // Amount goes
    ASSERT_EQ(Steps->Step, stClassifyPart);
    EXPECT_FALSE(G->OFTypes->FindByName("Amount"));
    EXPECT_TRUE(G->OFTypes->FindByName("Name"));
    EXPECT_EQ(Steps->Root()->Text, "Employee " + PH + " earns 100");
    Steps->UndoButton(); // Name goes
    EXPECT_FALSE(G->OFTypes->FindByName("Name"));
    EXPECT_EQ(Steps->Root()->Text, "Employee Ann earns 100");
    Steps->UndoButton(); // back to the new-expression page
    EXPECT_EQ(Steps->Step, stShowNewExpression);
    EXPECT_EQ(P.Pages.back(), pgNewExpression);
    EXPECT_EQ(G->Level, exprLevel);
    EXPECT_FALSE(G->OFTypes->FindByName("Employee earns Amount"));
    EXPECT_EQ(Steps->CurrentNo, 1);
    Steps->UndoButton(); // no step left: the expression is cancelled
    EXPECT_EQ(Steps->Step, stEndExpression);
    EXPECT_TRUE(Steps->Aborted);
    EXPECT_EQ(Dump(*G), empty);
}

TEST_F(ClassifyTest, RefusalsChangeNothing)
{
    Type("Employee Ann earns 100", "Employee earns Amount");
    const auto before = Dump(*G);
    // No selection: a beep.
    Steps->SelStart = Steps->SelEnd = 0;
    Steps->OFTypeText = "Name";
    Steps->QualifyPart();
    EXPECT_EQ(P.Beeps, 1);
    // A selection with a qualified part.
    Qualify("Ann", "Name");
    const auto withName = Dump(*G);
    Steps->SelStart = 1;
    Steps->SelEnd = 12;
    Steps->OFTypeText = "Thing";
    Dialogs.Shown.clear();
    Steps->QualifyPart();
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    EXPECT_EQ(Dialogs.Shown[0].Text, "It is not allowed to select already qualified parts");
    EXPECT_EQ(Dump(*G), withName);
    EXPECT_NE(before, withName);
    EXPECT_EQ(Steps->Step, stClassifyPart);
}

TEST_F(ClassifyTest, ExistingLabelTypeRefusedForTheWholeExpression)
{
    igfixture::AddOFType(*G, "Name", ofkLabelType);
    Type("Ann", "name");
    ASSERT_FALSE(Dialogs.Shown.empty());
    EXPECT_EQ(Dialogs.Shown.back().Text,
              "Label types are not allowed.\rThe object type / fact type 'Name' is an existing label type.");
    EXPECT_EQ(Steps->Step, stQualifyNewExpression);
    EXPECT_EQ(G->Level, Steps->NewExpLevel);
    Steps->Abort();
}

TEST_F(ClassifyTest, RoleAssignmentAndGeneralizedStructure)
{
    ClassifyEmployee();
    Steps->StoreExpression();

    // A second expression type with one of the two roles: with automatic role assignment off the
    // single candidate is asked for; Ready makes the other role optional after the question.
    Opts.AutoRole = false;
    NewSteps();
    P.RoleAnswers = {0x10000};
    Type("Ann is employed", "Employee earns Amount");
    ASSERT_EQ(Steps->Step, stClassifyPart);
    Qualify("Ann", "Name");
    ASSERT_EQ(P.RoleRequests.size(), 1u);
    EXPECT_EQ(P.RoleRequests[0].Candidates, std::vector<int32_t>{0x10000});
    EXPECT_EQ(P.RoleRequests[0].ExpressionText, "\xFF" "Ann" "\xFF is employed");
    EXPECT_EQ(P.RoleRequests[0].FactTypeName, "Employee earns Amount");
    Dialogs.Shown.clear();
    Dialogs.Answers = {mrYes};
    Ready();
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    EXPECT_EQ(Dialogs.Shown[0].Caption, "Confirmation");
    EXPECT_EQ(Dialogs.Shown[0].Text.substr(0, 54), "This qualification results in a generalized structure!");
    EXPECT_EQ(G->Roles->FindByNumber(0x20000)->Optional, 1);
    EXPECT_EQ(G->Roles->FindByNumber(0x10000)->Optional, 0);
    EXPECT_EQ(Parts(0x8002), (std::vector<std::string>{"#1", " is employed"}));
    EXPECT_EQ(G->Roles->RecordCount(), 2);
}

TEST_F(ClassifyTest, GeneralizedStructureDeclinedUndoesTheStep)
{
    ClassifyEmployee();
    Steps->StoreExpression();
    NewSteps();
    Type("Ann is employed", "Employee earns Amount");
    Qualify("Ann", "Name"); // automatic role assignment: the single candidate
    const auto before = Dump(*G);
    Dialogs.Answers = {mrNo};
    Ready();
    EXPECT_EQ(Dump(*G), before);
    EXPECT_EQ(G->Roles->FindByNumber(0x20000)->Optional, 0);
    EXPECT_EQ(Steps->Step, stClassifyPart);
    Steps->Abort();
}

TEST_F(ClassifyTest, QualifiedLabelTypeBecomesNominalized)
{
    Type("Employee Ann Smith earns 100", "Employee earns Amount");
    Qualify("Ann Smith", "Person");
    Qualify("100", "Amount");
    Ready();
    // "Person" is a new label type; qualifying a part of it makes it a nominalized fact type.
    ASSERT_EQ(Steps->Current()->OFType, "Person");
    EXPECT_EQ(G->OFTypes->FindByName("Person")->Kind, ofkLabelType);
    Qualify("Ann", "First name");
    TIntOFType *person = G->OFTypes->FindByName("Person");
    EXPECT_EQ(person->Kind, ofkNominalizedFactType);
    EXPECT_EQ(person->DataType, "\xFF");
    EXPECT_EQ(person->Length, 0);
    Ready(); // Person: object type expression
    Ready(); // First name
    Ready(); // Amount
    ASSERT_EQ(Steps->Step, stConfirmExpression);
    Steps->StoreExpression();
    // The object type expression of Person and the substitution rule into the fact type.
    EXPECT_EQ(Parts(1), (std::vector<std::string>{"#3", " Smith"}));
    EXPECT_TRUE(G->SubstRules->Find(0x8001, 0x10000, 1));
    // Population: Person's tuple referenced by the fact type's cell.
    EXPECT_EQ(G->Population->FindByRoleAndTuple(0x30000, 1)->Label, "Ann");
    EXPECT_EQ(G->Population->FindByRoleAndTuple(0x10000, 1)->RefTupleNo, 1);
    // Exactly one work record held the start of the sentence while it was open; stored, all gone.
    EXPECT_EQ(G->OpenExps->RecordCount(), 0);
}

TEST_F(ClassifyTest, StartOfSentenceMovesWithTheSelection)
{
    Type("Ann earns 100", "Employee earns Amount");
    Qualify("Ann", "Name");
    int starts = 0;
    for (int16_t i = 0; i < G->OpenExps->RecordCount(); ++i)
        starts += static_cast<TIntOpenExpPart *>(G->OpenExps->Records(i))->StartOfExp == 1;
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(Steps->Child(1, 1)->StartOfExp, 1);
    Steps->Abort();
}

TEST_F(ClassifyTest, SelectionWithTwoFinishedPartsMovesThem)
{
    // A work tree made by hand: "x <1> and <2> or <3>" with three children.
    Type("x a and b or c", "Choice");
    ASSERT_EQ(Steps->Step, stClassifyPart);
    Qualify("a", "A");
    Qualify("b", "B");
    Qualify("c", "C");
    const std::string text = Steps->Root()->Text;
    ASSERT_EQ(text, "x " + PH + " and " + PH + " or " + PH);
    const uint16_t c1 = Steps->Child(1, 1)->RecordNo, c2 = Steps->Child(1, 2)->RecordNo,
                   c3 = Steps->Child(1, 3)->RecordNo;
    Steps->SelStart = 3;
    Steps->SelEnd = 9; // "<1> and <2>"
    Steps->OFTypeText = "Pair";
    Steps->Step = stQualifyPart;
    Steps->QualifySelection(1);
    EXPECT_EQ(Steps->Root()->Text, "x " + PH + " or " + PH);
    TOpenExpPart *pair = Steps->Child(1, 1);
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->OFType, "Pair");
    EXPECT_EQ(pair->Text, PH + " and " + PH);
    EXPECT_EQ(Steps->Child(pair->RecordNo, 1)->RecordNo, c1);
    EXPECT_EQ(Steps->Child(pair->RecordNo, 2)->RecordNo, c2);
    EXPECT_EQ(Steps->Child(1, 2)->RecordNo, c3);
    EXPECT_EQ(pair->FullText, "a and b");
    Steps->Abort();
}

TEST_F(ClassifyTest, AddPopulationTupleUnknownCodeAndEqualTuples)
{
    ClassifyEmployee();
    Steps->StoreExpression();
    auto cell = [&](int32_t Role, const std::string &Label) {
        std::unique_ptr<TMRecord> r = G->Population->NewRecord();
        auto &c = static_cast<TIntPopulationPart &>(*r);
        c.Role = Role;
        c.Label = Label;
        return r;
    };
    auto a = cell(0x10000, "Ann"), b = cell(0x20000, "100"), c = cell(0x20000, "101");
    const auto *pa = static_cast<TIntPopulationPart *>(a.get());
    const auto *pb = static_cast<TIntPopulationPart *>(b.get());
    const auto *pc = static_cast<TIntPopulationPart *>(c.get());
    const int16_t n = G->Population->RecordCount();
    EXPECT_EQ(AddPopulationTuple(*G, 0x8009, {pa, pb}), -1);
    EXPECT_EQ(AddPopulationTuple(*G, 0x8001, {pa, pb}), 1);
    EXPECT_EQ(G->Population->RecordCount(), n);
    EXPECT_EQ(AddPopulationTuple(*G, 0x8001, {pa, pc}), 2);
    EXPECT_EQ(G->Population->RecordCount(), n + 2);
}

TEST_F(ClassifyTest, NoConfirmationPageWithoutTheOption)
{
    Opts.Confirm = false;
    ClassifyEmployee();
    EXPECT_EQ(Steps->Step, stEndExpression);
    EXPECT_EQ(G->Population->RecordCount(), 2);
}

TEST_F(ClassifyTest, CopyAndPlaceholderHelpers)
{
    EXPECT_EQ(PCopy("abcdef", 2, 3), "bcd");
    EXPECT_EQ(PCopy("abcdef", 5, 10), "ef");
    EXPECT_EQ(PCopy("abcdef", 0, 2), "ab");
    EXPECT_EQ(PCopy("abcdef", 7, 1), "");
    EXPECT_EQ(PCopy("abcdef", 3, -1), "");
    int before = 0, total = 0;
    CountPlaceholders("a" + PH + "b" + PH + "c", 4, before, total);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(total, 2);
}

// "Ann likes Bob" stored as "Likes" with two roles played by Name.
class ClassifyMatchTest : public ClassifyTest {
protected:
    void SetUp() override
    {
        ClassifyTest::SetUp();
        Type("Ann likes Bob", "Likes");
        Qualify("Ann", "Name");
        Qualify("Bob", "Name");
        Ready();
        Ready(); // Name, asked once: the second part's label type is already confirmed
        ASSERT_EQ(Steps->Step, stConfirmExpression);
        Steps->StoreExpression();
        NewSteps();
    }
};

TEST_F(ClassifyMatchTest, SeveralBlocksAreOfferedAndUndoTakesTheMatchBack)
{
    ASSERT_EQ(G->Roles->RecordCount(), 2);
    Type("Ann likes Bob likes Cid", "Likes");
    ASSERT_EQ(Steps->Step, stMatchAtLabelTypeLevel);
    const int16_t matchLevel = G->Level;
    Steps->MatchButton();
    ASSERT_EQ(Steps->Step, stShowMultipleMatches);
    EXPECT_EQ(P.Pages.back(), pgMultipleMatches);
    EXPECT_EQ(Steps->UpperComment, "Multiple matches found.");
    EXPECT_EQ(Steps->LowerComment, "Please classify the expression part for 'Name':");
    EXPECT_EQ(Steps->SAQText, "<Name> likes <Name>");
    EXPECT_EQ(Steps->BlockSelStart, 1);
    EXPECT_EQ(Steps->BlockSelEnd, 4);
    Steps->NextBlock();
    EXPECT_EQ(Steps->BlockSelEnd, 14);

    Steps->UndoButton(); // the matcher's level and the accepted match
    EXPECT_EQ(G->Level, matchLevel);
    ASSERT_EQ(Steps->Step, stMatchAtLabelTypeLevel);
    EXPECT_EQ(Steps->Root()->Text, "Ann likes Bob likes Cid");
    EXPECT_EQ(G->OpenExps->RecordCount(), 1);

    Steps->MatchButton();
    ASSERT_EQ(Steps->Step, stShowMultipleMatches);
    Steps->NextBlock();
    Steps->AcceptBlock(); // "Ann likes Bob" fills the first role
    ASSERT_EQ(Steps->Step, stConfirmExpression);
    EXPECT_EQ(Steps->Root()->Text, PH + " likes " + PH);
    EXPECT_EQ(Steps->Child(1, 1)->Text, "Ann likes Bob");
    EXPECT_EQ(Steps->Child(1, 2)->Text, "Cid");
    EXPECT_EQ(G->Level, matchLevel + 1); // the split folded into the accepted match
    Steps->StoreExpression();
    EXPECT_EQ(G->Population->FindByRoleAndTuple(0x10000, 2)->Label, "Ann likes Bob");
}

TEST_F(ClassifyMatchTest, AutomaticRunWithSeveralBlocksTurnsManual)
{
    TExpInfo section("[Likes]", false, false);
    section.SectionName = "Likes";
    TExpInfo line("Ann likes Bob likes Cid", true, false);
    line.Section = &section;
    Steps->StartExpression(&line, true);
    EXPECT_FALSE(Steps->Automatic);
    ASSERT_EQ(Steps->Step, stMatchAtLabelTypeLevel);
    EXPECT_EQ(P.Pages.back(), pgMatch);
    EXPECT_EQ(G->Level, Steps->NewExpLevel + 1);
    EXPECT_EQ(G->OpenExps->RecordCount(), 1);
    Steps->Abort();
}

// An automatic run whose nested part can be split in more than one way: the step is taken back and
// the part (looked up again after the undo) is offered for matching by hand.
TEST_F(ClassifyTest, AutomaticRunWithSeveralBlocksInANestedPart)
{
    using namespace igfixture;
    G->SuspendChecks();
    AddOFType(*G, "Name", ofkLabelType);
    AddOFType(*G, "Pair", ofkNominalizedFactType);
    AddOFType(*G, "Meets", ofkFactType);
    AddRole(*G, 0x10000, "Pair", "Name");
    AddRole(*G, 0x20000, "Pair", "Name");
    AddRole(*G, 0x30000, "Meets", "Pair");
    AddExpression(*G, 1, "Pair");
    AddExpPart(*G, 1, 1, 0x10000, "");
    AddExpPart(*G, 1, 2, NullRoleNumber, " and ");
    AddExpPart(*G, 1, 3, 0x20000, "");
    AddExpression(*G, 0x8001, "Meets");
    AddExpPart(*G, 0x8001, 1, 0x30000, "");
    AddExpPart(*G, 0x8001, 2, NullRoleNumber, " meets");
    AddSubstRule(*G, 0x8001, 0x30000, 1);
    G->ResumeChecks(true);

    TExpInfo section("[Meets]", false, false);
    section.SectionName = "Meets";
    TExpInfo line("Ann and Bob and Cid meets", true, false);
    line.Section = &section;
    Steps->StartExpression(&line, true);
    EXPECT_FALSE(Steps->Automatic);
    ASSERT_EQ(Steps->Step, stMatchAtLabelTypeLevel);
    TOpenExpPart *cur = Steps->Current();
    ASSERT_TRUE(cur);
    EXPECT_EQ(cur->OFType, "Pair");
    EXPECT_EQ(cur->Text, "Ann and Bob and Cid");
    EXPECT_EQ(cur->Code, NoExpCode);
    EXPECT_EQ(cur->AutoQualify, NullByteValue);
    TMSearchObj s;
    EXPECT_FALSE(G->OpenExps->FindNextOfParent(s, cur->RecordNo));
    EXPECT_EQ(Steps->Root()->Text, PH + " meets");
    ASSERT_EQ(Steps->MatchList.size(), 1u);
    Steps->Abort();
}

// A sentence dropped in from the IG viewer stands for a known tuple: it is finished without
// classification, gets its substitution rule, and the new tuple refers to its tuple.
TEST_F(ClassifyTest, PastedSentenceBecomesAFinishedPart)
{
    G = BuildSampleGrammar();
    G->Activate(); // freeing the first grammar left the sentence cache without one
    NewSteps();
    Steps->StartExpression(nullptr, false);
    Steps->NewExpText = PH + " likes pizza";
    Steps->Pasted = {{"Person8", sample::PersonExp, 2}};
    Steps->OFTypeText = "Person likes Food";
    Steps->QualifyNewExpression();
    ASSERT_EQ(Steps->Step, stClassifyPart);
    TOpenExpPart *pasted = Steps->Child(1, 1);
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->Pasted, 1);
    EXPECT_EQ(pasted->OFType, "Person");
    EXPECT_EQ(pasted->StartOfExp, 1); // the sentence begins with it
    EXPECT_EQ(Steps->Root()->FullText, "Person8 likes pizza");
    Qualify("pizza", "Food");
    Ready(); // the fact type
    Ready(); // Food; the pasted part needs nothing
    ASSERT_EQ(Steps->Step, stConfirmExpression);
    Steps->StoreExpression();

    const uint16_t code = 0x8003; // after F1 and F2 of the sample
    const int32_t personRole = 5 << 16, foodRole = 6 << 16;
    EXPECT_EQ(Parts(code), (std::vector<std::string>{"#5", " likes ", "#6"}));
    EXPECT_TRUE(G->SubstRules->Find(code, personRole, sample::PersonExp));
    EXPECT_EQ(G->Population->FindByRoleAndTuple(personRole, 1)->RefTupleNo, 2);
    EXPECT_EQ(G->Population->FindByRoleAndTuple(foodRole, 1)->Label, "pizza");
    // Person plays a role of the new fact type and stays nominalized; the new fact type is plain.
    EXPECT_EQ(G->OFTypes->FindByName("Person likes Food")->Kind, ofkFactType);
}

TEST_F(ClassifyTest, RecursionWarningIsAskedOncePerExpression)
{
    Type("a b c", "Chain");
    Dialogs.Answers = {mrNo};
    const auto before = Dump(*G);
    Qualify("a", "chain"); // the fact type of the part itself, in other case
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    EXPECT_EQ(Dialogs.Shown[0].Text.substr(0, 52), "This qualification results in a recursive structure.");
    EXPECT_EQ(Dump(*G), before); // declined: nothing changes
    Dialogs.Answers = {mrYes};
    Qualify("a", "Chain");
    EXPECT_EQ(Dialogs.Shown.size(), 2u);
    EXPECT_EQ(Steps->Root()->Text, PH + " b c");
    Qualify("b", "Chain"); // accepted once: not asked again
    EXPECT_EQ(Dialogs.Shown.size(), 2u);
    EXPECT_EQ(Steps->Root()->Text, PH + " " + PH + " c");
    Steps->Abort();
}

TEST_F(ClassifyTest, ReadyOnALabelValueAsksWhenConfirmingLabelTypes)
{
    Opts.ConfirmLabels = true;
    Type("Employee Ann earns 100", "Employee earns Amount");
    Qualify("Ann", "Name");
    Qualify("100", "Amount");
    Ready(); // the fact type: its text has placeholders, nothing asked
    EXPECT_TRUE(Dialogs.Shown.empty());
    ASSERT_EQ(Steps->Current()->OFType, "Name");
    Dialogs.Answers = {mrNo};
    Ready();
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    EXPECT_EQ(Dialogs.Shown[0].Text, "Please confirm that 'Name' is a labeltype");
    EXPECT_EQ(Steps->Current()->OFType, "Name"); // still open
    EXPECT_EQ(G->OFTypes->FindByName("Name")->Status, 0);
    Dialogs.Answers = {mrYes};
    Steps->QualifyReady(); // the page stayed: Ready again
    EXPECT_EQ(G->OFTypes->FindByName("Name")->Status, 1);
    EXPECT_EQ(Steps->Current()->OFType, "Amount");
    Steps->Abort();
}

// A sentence whose parts fit no known sentence but whose shape fits an expression type: the
// object-type-level match splits it one level deep, and each part is then matched on its own.
TEST_F(ClassifyTest, ObjectTypeLevelMatchSplitsOneLevel)
{
    G = BuildSampleGrammar();
    G->Activate(); // freeing the first grammar left the sentence cache without one
    NewSteps();
    const auto before = Dump(*G);
    Type("Mr Smith lives inCountryNL", "Person lives in Country");
    ASSERT_EQ(Steps->Step, stMatchAtObjectTypeLevel);
    EXPECT_EQ(Steps->UpperComment, "Matching (Expressions substituted on the object type level)...");
    EXPECT_TRUE(Steps->ShowNoMatch);
    EXPECT_FALSE(Steps->ShowTryOTL);
    ASSERT_EQ(Steps->MatchList.size(), 1u);
    EXPECT_EQ(Steps->MatchList[0].Code, sample::LivesInExp);
    Steps->MatchButton();
    // The split: Person and Country, each with its block; the country is matched next on the
    // label-type level once the person has been classified by hand.
    EXPECT_EQ(Steps->Root()->Text, PH + "lives in" + PH);
    EXPECT_EQ(Steps->Root()->Qualified, 1);
    TOpenExpPart *person = Steps->Child(1, 1), *country = Steps->Child(1, 2);
    ASSERT_TRUE(person && country);
    EXPECT_EQ(person->Text, "Mr Smith ");
    EXPECT_EQ(person->Role, sample::LivesInPerson);
    EXPECT_EQ(person->StartOfExp, 1);
    EXPECT_EQ(country->Text, "CountryNL");
    ASSERT_EQ(Steps->Step, stClassifyPart);
    EXPECT_EQ(Steps->Current()->OFType, "Person");
    Steps->Abort();
    EXPECT_EQ(Dump(*G), before);
}
