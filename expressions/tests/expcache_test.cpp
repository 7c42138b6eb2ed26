// The sentence renderer: styles, sentence and pattern expansion, tuple and population sentences,
// the cache in the grammar's table 15 with its invalidation, ownership of results, and quoting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/mdbgeneric.h"
#include "engine/radio.h"
#include "expressions/expcache.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"
#include "grammar/valuetexts.h"
#include "platform/stringlist.h"

namespace {

using namespace igfixture;

const int32_t NoRole = NullRoleNumber;
const std::string W = WildcardPair;
const std::string M(1, RoleValueMarker);

// Role numbers and expression codes of the test grammar.
const int32_t PersonNr = MakeRoleNumber(10, 0);       // Person identified by Nr
const int32_t CompanyName = MakeRoleNumber(11, 0);    // Company has Name
const int32_t CompanyCode = MakeRoleNumber(12, 0);    // Company has Code
const int32_t CompanyOwner = MakeRoleNumber(13, 0);   // Company owned by Person (used by one test)
const int32_t WorksPerson = MakeRoleNumber(1, 1);     // Person works for Company: 1.1
const int32_t WorksCompany = MakeRoleNumber(1, 2);    //                           1.2
const int32_t MissingRole = MakeRoleNumber(99, 0);    // no such role
const int32_t GhostRole = MakeRoleNumber(2, 1);       // played by an object type that does not exist
const int32_t LonelyRole = MakeRoleNumber(3, 1);      // non-lexical, no substitution rule
const int32_t NodeParent = MakeRoleNumber(20, 0);     // Node identified by Node
const int32_t RedNode = MakeRoleNumber(4, 1);         // Node is red

const uint16_t PersonExp = 1;      // O1 person <Nr>
const uint16_t CompanyByName = 2;  // O2 company named <Name>
const uint16_t CompanyByCode = 3;  // O3 company with code <Code>
const uint16_t Literal = 4;        // O4 all literal
const uint16_t NoParts = 5;        // O5 without parts
const uint16_t NodeExp = 6;        // O6 child of <Node>, substituted by itself
const uint16_t LongExp = 8;        // O8 two literal parts of 200 characters
const uint16_t WorksFor = 0x8001;  // F1 <Person> works for <Company>
const uint16_t Broken = 0x8002;    // F2 a role that does not exist
const uint16_t Ghostly = 0x8003;   // F3 a player that does not exist
const uint16_t Lonely = 0x8004;    // F4 a non-lexical role without substitution rules
const uint16_t IsRed = 0x8005;     // F5 <Node> is red, reaching the loop of O6

// Label types Nr, Name, Code; Person and Company (two expressions) and the fact type "Person works
// for Company" of the worked example, plus the broken, literal, recursive and long expression types
// above. Population: persons 7, 8 and one without a number; companies Acme (code AC) and Bolt (no
// code); employments 1 (7 at Acme), 2 (8 at Bolt) and 3 (the person without a number at Acme).
std::unique_ptr<TMG> BuildWorksGrammar()
{
    std::unique_ptr<TMG> g = TMG::Create();
    TMG &G = *g;
    G.SuspendChecks();
    AddOFType(G, "Nr", ofkLabelType, "numeric");
    AddOFType(G, "Name", ofkLabelType);
    AddOFType(G, "Code", ofkLabelType);
    AddOFType(G, "Person", ofkNominalizedFactType);
    AddOFType(G, "Company", ofkNominalizedFactType);
    AddOFType(G, "Person works for Company", ofkFactType);
    AddOFType(G, "Broken", ofkFactType);
    AddOFType(G, "Ghostly", ofkFactType);
    AddOFType(G, "Lonely", ofkFactType);
    AddOFType(G, "Node", ofkNominalizedFactType);
    AddOFType(G, "Node is red", ofkFactType);

    AddRole(G, PersonNr, "Person", "Nr");
    AddRole(G, CompanyName, "Company", "Name");
    AddRole(G, CompanyCode, "Company", "Code");
    AddRole(G, WorksPerson, "Person works for Company", "Person");
    AddRole(G, WorksCompany, "Person works for Company", "Company");
    AddRole(G, GhostRole, "Ghostly", "Ghost");
    AddRole(G, LonelyRole, "Lonely", "Company");
    AddRole(G, NodeParent, "Node", "Node");
    AddRole(G, RedNode, "Node is red", "Node");

    AddExpression(G, PersonExp, "Person");
    AddExpPart(G, PersonExp, 1, NoRole, "person ");
    AddExpPart(G, PersonExp, 2, PersonNr, "");
    AddExpression(G, CompanyByName, "Company");
    AddExpPart(G, CompanyByName, 1, NoRole, "company named ");
    AddExpPart(G, CompanyByName, 2, CompanyName, "");
    AddExpression(G, CompanyByCode, "Company");
    AddExpPart(G, CompanyByCode, 1, NoRole, "company with code ");
    AddExpPart(G, CompanyByCode, 2, CompanyCode, "");
    AddExpression(G, Literal, "Person");
    AddExpPart(G, Literal, 1, NoRole, "some");
    AddExpPart(G, Literal, 2, NoRole, "one");
    AddExpression(G, NoParts, "Person");
    AddExpression(G, NodeExp, "Node");
    AddExpPart(G, NodeExp, 1, NoRole, "child of ");
    AddExpPart(G, NodeExp, 2, NodeParent, "");
    AddExpression(G, LongExp, "Person");
    AddExpPart(G, LongExp, 1, NoRole, std::string(200, 'a'));
    AddExpPart(G, LongExp, 2, NoRole, std::string(200, 'b'));

    AddExpression(G, WorksFor, "Person works for Company");
    AddExpPart(G, WorksFor, 1, WorksPerson, "");
    AddExpPart(G, WorksFor, 2, NoRole, " works for ");
    AddExpPart(G, WorksFor, 3, WorksCompany, "");
    AddExpression(G, Broken, "Broken");
    AddExpPart(G, Broken, 1, MissingRole, "");
    AddExpression(G, Ghostly, "Ghostly");
    AddExpPart(G, Ghostly, 1, NoRole, "a ");
    AddExpPart(G, Ghostly, 2, GhostRole, "");
    AddExpression(G, Lonely, "Lonely");
    AddExpPart(G, Lonely, 1, LonelyRole, "");
    AddExpPart(G, Lonely, 2, NoRole, " exists");
    AddExpression(G, IsRed, "Node is red");
    AddExpPart(G, IsRed, 1, RedNode, "");
    AddExpPart(G, IsRed, 2, NoRole, " is red");

    AddSubstRule(G, WorksFor, WorksPerson, PersonExp);
    AddSubstRule(G, WorksFor, WorksCompany, CompanyByCode); // inserted out of order on purpose
    AddSubstRule(G, WorksFor, WorksCompany, CompanyByName);
    AddSubstRule(G, NodeExp, NodeParent, NodeExp);
    AddSubstRule(G, IsRed, RedNode, NodeExp);

    AddCell(G, PersonNr, 1, "7");
    AddCell(G, PersonNr, 2, "8");
    AddCell(G, PersonNr, 3, ""); // no label
    AddCell(G, CompanyName, 1, "Acme");
    AddCell(G, CompanyCode, 1, "AC");
    AddCell(G, CompanyName, 2, "Bolt");
    AddCell(G, WorksPerson, 1, "", 1);
    AddCell(G, WorksCompany, 1, "", 1);
    AddCell(G, WorksPerson, 2, "", 2);
    AddCell(G, WorksCompany, 2, "", 2);
    AddCell(G, WorksPerson, 3, "", 3);
    AddCell(G, WorksCompany, 3, "", 1);

    AddUC(G, 1, 1);
    AddUCPart(G, 1, PersonNr);
    AddTCPart(G, 1, WorksPerson);
    AddSCPart(G, 1, WorksPerson, WorksPerson);
    AddVC(G, 1, "Code");
    AddVCValue(G, 1, "AC");
    G.ResumeChecks(true);
    G.SetModified(false);
    return g;
}

class ExpCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        Cache = std::make_unique<TExpCache>();
        G = BuildWorksGrammar();
    }
    void TearDown() override
    {
        G.reset();
        Cache.reset();
    }

    int Cached() const { return G->ExpCacheItems->RecordCount(); }
    std::string Text(uint8_t Style, uint16_t Code)
    {
        uint16_t status = 99;
        return Cache->ExpTypeText(Style, Code, status);
    }
    static std::vector<std::string> Lines(const TExpStringList &L)
    {
        std::vector<std::string> r;
        for (int i = 0; i < L.Count(); ++i)
            r.push_back(L.Strings(i));
        return r;
    }
    static std::vector<std::string> Lines(const TTupleNrStringList &L)
    {
        std::vector<std::string> r;
        for (int i = 0; i < L.Count(); ++i)
            r.push_back(L.Strings(i));
        return r;
    }
    TIntExpPart *Part(uint16_t Code, uint8_t PartNo) { return G->ExpParts->FindByPart(Code, PartNo); }
    // Changes a literal part's text through the engine (announced, logged in an open action).
    void EditPart(uint16_t Code, uint8_t PartNo, const std::string &Text)
    {
        TIntExpPart *p = Part(Code, PartNo);
        ASSERT_NE(p, nullptr);
        p->BeginEdit();
        p->Text = Text;
        p->Post();
    }

    std::unique_ptr<TExpCache> Cache;
    std::unique_ptr<TMG> G;
};

// ---- one text of an expression type ----------------------------------------------------------------

struct StyleCase {
    uint16_t Code;
    uint8_t Style;
    std::string Text;
    uint16_t Status;
};

TEST_F(ExpCacheTest, EachStyleRendersRolesItsOwnWay)
{
    // Column names: role 1.2 gets a column fix that replaces its name.
    TIntRole *company = G->Roles->FindByNumber(WorksCompany);
    company->BeginEdit();
    company->ColumnFix = "Employer";
    company->ColumnFixType = cftReplace;
    company->Post();

    const std::vector<StyleCase> cases = {
        // the worked example: roles 1.1 and 1.2 played by Person (O1) and Company (O2, O3)
        {WorksFor, esOTL, "<Person:O1> works for <Company:O2,O3>", 0},
        {WorksFor, esPattern, W + " works for " + W, 0},
        {WorksFor, esColumns, "<Person> works for <Employer>", 0},
        {WorksFor, esRoleNrs, "<1.1> works for <1.2>", 0},
        {WorksFor, esPlayers, "<Person> works for <Company>", 0},
        {PersonExp, esOTL, "person <Nr>", 0},
        // all literal: the same text and status 0 in every style
        {Literal, esOTL, "someone", 0},
        {Literal, esPattern, "someone", 0},
        {Literal, esColumns, "someone", 0},
        {Literal, esRoleNrs, "someone", 0},
        {Literal, esPlayers, "someone", 0},
        // a role that does not exist: unknown where the role is needed, not for numbers or patterns
        {Broken, esOTL, "<UNKNOWN>", 1},
        {Broken, esPattern, W, 0},
        {Broken, esColumns, "<UNKNOWN>", 1},
        {Broken, esRoleNrs, "<99>", 0},
        {Broken, esPlayers, "<UNKNOWN>", 1},
        // a player that does not exist: its name as the role gives it, status 0
        {Ghostly, esOTL, "a <Ghost>", 0},
        {Ghostly, esPlayers, "a <Ghost>", 0},
        // a non-lexical role without substitution rules: no colon
        {Lonely, esOTL, "<Company> exists", 0},
        {NoParts, esOTL, "", 0},
        // cut, never refused
        {LongExp, esOTL, std::string(200, 'a') + std::string(55, 'b'), 0},
    };
    for (const StyleCase &c : cases) {
        SCOPED_TRACE(ExpCodeToText(c.Code) + " style " + std::to_string(c.Style));
        for (int round = 0; round < 2; ++round) { // rendered, then served from the cache
            uint16_t status = 99;
            EXPECT_EQ(Cache->ExpTypeText(c.Style, c.Code, status), c.Text);
            EXPECT_EQ(status, c.Status);
        }
    }
    EXPECT_EQ(Cache->ExpTypeTextOTL(WorksFor), "<Person:O1> works for <Company:O2,O3>");
    EXPECT_EQ(Cache->ExpTypePattern(WorksFor), W + " works for " + W);
    EXPECT_EQ(Cache->ExpTypeTextColumns(WorksFor), "<Person> works for <Employer>");
    EXPECT_EQ(Cache->ExpTypeTextRoleNrs(WorksFor), "<1.1> works for <1.2>");
    EXPECT_EQ(Cache->ExpTypeTextPlayers(WorksFor), "<Person> works for <Company>");
}

TEST_F(ExpCacheTest, ACachedTextIsServedWithoutTheGrammar)
{
    uint16_t status = 99;
    EXPECT_EQ(Cache->ExpTypeText(esRoleNrs, Broken, status), "<99>");
    EXPECT_EQ(Cache->ExpTypeText(esPlayers, Broken, status), "<UNKNOWN>");
    EXPECT_EQ(Cached(), 2);
    TCachedExps *entry = Cache->FindCached(Broken, eclText, esPlayers);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->Count(), 1);
    EXPECT_EQ(entry->Item(0)->Text, "<UNKNOWN>");
    EXPECT_EQ(entry->Item(0)->Status, 1);
    EXPECT_EQ(entry->Item(0)->Object, nullptr);

    // Changed behind the engine's back: the cache does not look.
    Part(Literal, 1)->Text = "any";
    EXPECT_EQ(Text(esOTL, Literal), "anyone"); // not cached yet
    EXPECT_EQ(Lines(*Cache->ExpTypeTextsLTL(Literal)), (std::vector<std::string>{"anyone"}));
    EXPECT_EQ(Lines(*Cache->TupleExpressionTexts(Literal, 1)), (std::vector<std::string>{"anyone"}));
    EXPECT_EQ(Lines(*Cache->TupleTexts(true, Literal, 1)), (std::vector<std::string>{"anyone"}));
    Part(Literal, 1)->Text = "no";
    EXPECT_EQ(Text(esOTL, Literal), "anyone");
    EXPECT_EQ(Lines(*Cache->ExpTypeTextsLTL(Literal)), (std::vector<std::string>{"anyone"}));
    EXPECT_EQ(Lines(*Cache->TupleExpressionTexts(Literal, 1)), (std::vector<std::string>{"anyone"}));
    EXPECT_EQ(Lines(*Cache->TupleTexts(true, Literal, 1)), (std::vector<std::string>{"anyone"}));
    EXPECT_EQ(Cache->ExpTypeText(esPlayers, Broken, status), "<UNKNOWN>");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Cached(), 6);
    Cache->Clear();
    EXPECT_EQ(Cached(), 0);
    EXPECT_EQ(Text(esOTL, Literal), "noone");
    EXPECT_EQ(Lines(*Cache->TupleExpressionTexts(Literal, 1)), (std::vector<std::string>{"noone"}));
}

// ---- every sentence of an expression type ----------------------------------------------------------

TEST_F(ExpCacheTest, SentencesExpandDownToLabelTypesWithTheChosenCodes)
{
    std::unique_ptr<TExpStringList> l = Cache->ExpTypeTextsLTL(WorksFor);
    ASSERT_EQ(Lines(*l), (std::vector<std::string>{"person <Nr> works for company named <Name>",
                                                   "person <Nr> works for company with code <Code>"}));
    EXPECT_EQ(l->Stack(0).Codes(), (std::vector<uint16_t>{PersonExp, CompanyByName}));
    EXPECT_EQ(l->Stack(1).Codes(), (std::vector<uint16_t>{PersonExp, CompanyByCode}));
    EXPECT_EQ(l->Stack(0).Status, 0);
    EXPECT_FALSE(l->OwnsObjects);

    std::unique_ptr<TExpStringList> p = Cache->ExpTypePatternsLTL(WorksFor);
    EXPECT_EQ(Lines(*p), (std::vector<std::string>{"person " + W + " works for company named " + W,
                                                   "person " + W + " works for company with code " + W}));
    EXPECT_EQ(p->Stack(1).Codes(), (std::vector<uint16_t>{PersonExp, CompanyByCode}));

    // An object type expression expands its own roles; its own code is not in the stacks.
    std::unique_ptr<TExpStringList> o = Cache->ExpTypeTexts(false, PersonExp);
    EXPECT_EQ(Lines(*o), (std::vector<std::string>{"person <Nr>"}));
    EXPECT_EQ(o->Stack(0).Count(), 0);
    EXPECT_EQ(Cached(), 3);
}

struct ExpansionCase {
    uint16_t Code;
    std::vector<std::string> Lines;
    std::vector<std::vector<uint16_t>> Codes;
    std::vector<uint16_t> Status;
};

TEST_F(ExpCacheTest, UnresolvedAndRecursiveSentencesCarryTheirStatus)
{
    const std::vector<ExpansionCase> cases = {
        {Literal, {"someone"}, {{}}, {0}},
        {NoParts, {}, {}, {}},
        {Broken, {"<UNKNOWN>"}, {{}}, {1}},
        {Ghostly, {"a <UNKNOWN>"}, {{}}, {1}},
        {Lonely, {"<UNKNOWN> exists"}, {{NoExpCode}}, {1}},
        // the object type expression substituted by itself
        {NodeExp, {"child of (...Recursive...)"}, {{NodeExp}}, {2}},
        // a fact type expression reaching that loop
        {IsRed, {"child of (...Recursive...) is red"}, {{NodeExp, NodeExp}}, {2}},
        {LongExp, {std::string(200, 'a') + std::string(55, 'b')}, {{}}, {0}},
    };
    for (const ExpansionCase &c : cases) {
        SCOPED_TRACE(ExpCodeToText(c.Code));
        for (int round = 0; round < 2; ++round) {
            std::unique_ptr<TExpStringList> l = Cache->ExpTypeTextsLTL(c.Code);
            ASSERT_EQ(Lines(*l), c.Lines);
            for (int i = 0; i < l->Count(); ++i) {
                EXPECT_EQ(l->Stack(i).Codes(), c.Codes[size_t(i)]);
                EXPECT_EQ(l->Stack(i).Status, c.Status[size_t(i)]);
            }
        }
    }
}

TEST_F(ExpCacheTest, AlternativesMultiplyWithTheFirstRoleVaryingSlowest)
{
    // Person gets a second expression (O9) and Company a third that names its owner (O7), so
    // that the nested choice follows its own code in the stack.
    G->SuspendChecks();
    AddExpression(*G, 9, "Person");
    AddExpPart(*G, 9, 1, NoRole, "employee ");
    AddExpPart(*G, 9, 2, PersonNr, "");
    AddRole(*G, CompanyOwner, "Company", "Person");
    AddExpression(*G, 7, "Company");
    AddExpPart(*G, 7, 1, NoRole, "the firm of ");
    AddExpPart(*G, 7, 2, CompanyOwner, "");
    AddSubstRule(*G, 7, CompanyOwner, PersonExp);
    AddSubstRule(*G, WorksFor, WorksPerson, 9);
    AddSubstRule(*G, WorksFor, WorksCompany, 7);
    G->ResumeChecks(true);

    std::unique_ptr<TExpStringList> l = Cache->ExpTypeTextsLTL(WorksFor);
    EXPECT_EQ(Lines(*l), (std::vector<std::string>{
                             "person <Nr> works for company named <Name>",
                             "person <Nr> works for company with code <Code>",
                             "person <Nr> works for the firm of person <Nr>",
                             "employee <Nr> works for company named <Name>",
                             "employee <Nr> works for company with code <Code>",
                             "employee <Nr> works for the firm of person <Nr>",
                         }));
    const std::vector<std::vector<uint16_t>> codes = {{1, 2}, {1, 3}, {1, 7, 1}, {9, 2}, {9, 3}, {9, 7, 1}};
    for (int i = 0; i < l->Count(); ++i)
        EXPECT_EQ(l->Stack(i).Codes(), codes[size_t(i)]) << i;
}

// ---- population sentences --------------------------------------------------------------------------

struct TupleCase {
    bool Marked;
    uint16_t Code;
    uint16_t TupleNo;
    std::vector<std::string> Lines;
    std::vector<std::vector<uint16_t>> Codes;
};

TEST_F(ExpCacheTest, TupleSentencesFillInTheLabels)
{
    const std::vector<TupleCase> cases = {
        {false, WorksFor, 1,
         {"person 7 works for company named Acme", "person 7 works for company with code AC"}, {{1, 2}, {1, 3}}},
        {true, WorksFor, 1,
         {M + "person 7" + M + " works for " + M + "company named Acme" + M,
          M + "person 7" + M + " works for " + M + "company with code AC" + M},
         {{1, 2}, {1, 3}}},
        // Bolt has no code: the expression by code does not fit that tuple
        {false, WorksFor, 2, {"person 8 works for company named Bolt"}, {{1, 2}}},
        // a person without a number: no sentence
        {false, WorksFor, 3, {}, {}},
        {true, WorksFor, 3, {}, {}},
        // a tuple the expression does not fit
        {false, WorksFor, 9, {}, {}},
        {false, CompanyByName, 1, {"company named Acme"}, {{}}},
        {true, CompanyByName, 2, {"company named " + M + "Bolt" + M}, {{}}},
        {false, CompanyByCode, 2, {}, {}},
        {false, Literal, 1, {"someone"}, {{}}},
        // the null tuple number cannot be a cache key: rendered, not cached
        {false, WorksFor, 0xFFFF, {}, {}},
    };
    for (const TupleCase &c : cases) {
        SCOPED_TRACE(ExpCodeToText(c.Code) + " tuple " + std::to_string(c.TupleNo) + (c.Marked ? " marked" : ""));
        for (int round = 0; round < 2; ++round) {
            std::unique_ptr<TTupleNrStringList> l = Cache->TupleTexts(c.Marked, c.Code, c.TupleNo);
            ASSERT_EQ(Lines(*l), c.Lines);
            EXPECT_FALSE(l->OwnsObjects);
            for (int i = 0; i < l->Count(); ++i) {
                EXPECT_EQ(l->Stack(i).Codes(), c.Codes[size_t(i)]);
                EXPECT_EQ(l->Stack(i).Status, 0);
                EXPECT_EQ(l->Stack(i).TupleNo, NoTupleNo);
            }
        }
    }
    EXPECT_EQ(Cache->FindCached(WorksFor, eclTuple, 0xFFFF), nullptr);
    EXPECT_EQ(Cached(), int(cases.size()) - 1);
}

TEST_F(ExpCacheTest, MarkedAndUnmarkedSentencesOfATupleAreCachedApart)
{
    const std::string plain = "person 7 works for company named Acme";
    const std::string marked = M + "person 7" + M + " works for " + M + "company named Acme" + M;
    for (bool markedFirst : {true, false}) {
        SCOPED_TRACE(markedFirst ? "marked first" : "unmarked first");
        Cache->Clear();
        for (int round = 0; round < 2; ++round) {
            for (bool m : {markedFirst, !markedFirst}) {
                std::unique_ptr<TTupleNrStringList> l =
                    m ? Cache->TupleTexts(true, WorksFor, 1) : Cache->TupleExpressionTexts(WorksFor, 1);
                ASSERT_EQ(l->Count(), 2);
                EXPECT_EQ(l->Strings(0), m ? marked : plain);
            }
        }
        EXPECT_NE(Cache->FindCached(WorksFor, eclTuple, 1), nullptr);
        EXPECT_NE(Cache->FindCached(WorksFor, eclMarkedTuple, 1), nullptr);
        EXPECT_EQ(Cached(), 2);
    }
}

TEST_F(ExpCacheTest, PopulationSentencesListTupleAfterTuple)
{
    for (bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "marked" : "unmarked");
        std::unique_ptr<TTupleNrStringList> l =
            marked ? Cache->PopulationExpressionTextsMarked(WorksFor) : Cache->PopulationExpressionTexts(WorksFor);
        const std::vector<std::string> plain = {"person 7 works for company named Acme",
                                                "person 7 works for company with code AC",
                                                "person 8 works for company named Bolt"};
        ASSERT_EQ(l->Count(), 3);
        EXPECT_FALSE(l->OwnsObjects);
        const std::vector<uint16_t> tuples = {1, 1, 2};
        for (int i = 0; i < 3; ++i) {
            std::string expected = plain[size_t(i)];
            if (marked) {
                const size_t at = expected.find(" works for ");
                expected = M + expected.substr(0, at) + M + " works for " + M + expected.substr(at + 11) + M;
            }
            EXPECT_EQ(l->Strings(i), expected);
            EXPECT_EQ(l->Stack(i).TupleNo, tuples[size_t(i)]);
        }
        // The tuple numbers went onto the population list's lines, not into the cache.
        std::unique_ptr<TTupleNrStringList> t = Cache->TupleTexts(marked, WorksFor, 1);
        EXPECT_EQ(t->Stack(0).TupleNo, NoTupleNo);
    }
    // A fact type without population; an expression type that does not exist.
    EXPECT_EQ(Cache->PopulationExpressionTexts(Lonely)->Count(), 0);
    EXPECT_EQ(Cache->PopulationExpressionTexts(0x8077)->Count(), 0);
}

// ---- invalidation ----------------------------------------------------------------------------------

void FillCache(TExpCache &C)
{
    uint16_t status;
    C.ExpTypeText(esOTL, WorksFor, status);
    C.ExpTypeTextsLTL(WorksFor);
    C.PopulationExpressionTexts(WorksFor);
}

TEST_F(ExpCacheTest, AChangeOfAWatchedTableDropsTheWholeCacheOthersLeaveIt)
{
    struct Case {
        int16_t Table;
        bool Clears;
    };
    const std::vector<Case> cases = {
        {igOFTypes, true},   {igRoles, true},  {igExpRels, true},    {igExpParts, true}, {igSubstRules, true},
        {igPopulation, true}, {igUCs, true},   {igUCParts, true},    {igMRCs, false},    {igMRCParts, false},
        {igSCs, false},       {igSCParts, false}, {igVCs, false},    {igVCParts, false}, {igOpenExps, false},
        {igRegistry, false},
    };
    for (const Case &c : cases) {
        TMTable *table = G->Tables(c.Table);
        SCOPED_TRACE(table->Name);
        FillCache(*Cache);
        const int before = Cached();
        ASSERT_GT(before, 3);
        // A real change: the last record leaves the table and comes back (or a first one comes in).
        G->SuspendChecks();
        if (table->RecordCount() > 0) {
            std::unique_ptr<TMRecord> r = table->ExtractAt(int16_t(table->RecordCount() - 1));
            table->InsertOwned(r);
        } else {
            std::unique_ptr<TMRecord> r = table->NewRecord();
            table->InsertOwned(r);
        }
        G->ResumeChecks(true);
        EXPECT_EQ(Cached(), c.Clears ? 0 : before);
        Cache->Clear();
    }
}

TEST_F(ExpCacheTest, ChangesInsideAnUpdateBracketClearAtOnce)
{
    EXPECT_EQ(Text(esOTL, Literal), "someone");
    G->BeginUpdate();
    EditPart(Literal, 1, "any");
    EXPECT_EQ(Cached(), 0);
    EXPECT_EQ(Text(esOTL, Literal), "anyone");
    G->EndUpdate();
    EXPECT_EQ(Text(esOTL, Literal), "anyone");
}

TEST_F(ExpCacheTest, UndoAndRollbackInOrOutsideAnUpdateBracketDropStaleTexts)
{
    for (bool bracket : {false, true}) {
        for (bool rollback : {false, true}) {
            SCOPED_TRACE(std::string(bracket ? "inside a bracket, " : "outside a bracket, ") +
                         (rollback ? "rollback" : "undo"));
            if (bracket)
                G->BeginUpdate();
            const int16_t level = G->BeginAtomicAction("Edit");
            EditPart(Literal, 1, "any");
            EXPECT_EQ(Text(esOTL, Literal), "anyone");
            EXPECT_EQ(Lines(*Cache->ExpTypeTextsLTL(Literal)), (std::vector<std::string>{"anyone"}));
            if (rollback)
                G->RollBackTo(level);
            else
                G->Undo();
            EXPECT_EQ(Cached(), 0);
            EXPECT_EQ(Text(esOTL, Literal), "someone");
            EXPECT_EQ(Lines(*Cache->ExpTypeTextsLTL(Literal)), (std::vector<std::string>{"someone"}));
            if (bracket)
                G->EndUpdate();
            EXPECT_EQ(Text(esOTL, Literal), "someone");
        }
    }
}

TEST_F(ExpCacheTest, TheRendererFollowsTheActiveGrammar)
{
    EXPECT_EQ(Cache->IG(), G.get());
    FillCache(*Cache);
    EXPECT_EQ(Text(esOTL, Literal), "someone");

    // Another grammar becomes active: renders against it, the first keeps its entries.
    std::unique_ptr<TMG> other = TMG::Create();
    EXPECT_EQ(Cache->IG(), other.get());
    const int firstEntries = Cached();
    EXPECT_EQ(Text(esOTL, WorksFor), "");
    EXPECT_EQ(other->ExpCacheItems->RecordCount(), 1);
    // Changes of the first grammar are not heard now.
    Part(Literal, 1)->Text = "any";
    G->TableChanged(igExpParts);
    EXPECT_EQ(Cached(), firstEntries);
    EXPECT_EQ(other->ExpCacheItems->RecordCount(), 1);

    // Freed: no grammar is active, nothing is rendered.
    other.reset();
    EXPECT_EQ(Cache->IG(), nullptr);
    uint16_t status = 99;
    EXPECT_EQ(Cache->ExpTypeText(esOTL, WorksFor, status), "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Cache->ExpTypeTextsLTL(WorksFor)->Count(), 0);
    EXPECT_EQ(Cache->TupleTexts(false, WorksFor, 1)->Count(), 0);
    EXPECT_EQ(Cache->PopulationExpressionTexts(WorksFor)->Count(), 0);
    EXPECT_EQ(Cache->FindCached(WorksFor, eclText, esOTL), nullptr);
    Cache->Clear();
    EXPECT_EQ(Cached(), firstEntries);
    EXPECT_NE(G->ExpCacheItems->FindCachedText(WorksFor, eclText, esOTL), nullptr);

    // Activated again: what was cached before may be stale and is dropped.
    G->Activate();
    EXPECT_EQ(Cache->IG(), G.get());
    EXPECT_EQ(Cached(), 0);
    EXPECT_EQ(Text(esOTL, WorksFor), "<Person:O1> works for <Company:O2,O3>");
    EXPECT_EQ(Text(esOTL, Literal), "anyone");

    // A database that is not a grammar leaves none active.
    TMDataBase plain;
    plain.Activate();
    EXPECT_EQ(Cache->IG(), nullptr);
    G->Activate();
}

TEST_F(ExpCacheTest, DestroyingTheRendererEmptiesTheCacheAndUnsubscribes)
{
    const int tableListeners = TableChangeStation->ListenerCount();
    const int databaseListeners = DatabaseStation->ListenerCount();
    FillCache(*Cache);
    ASSERT_GT(Cached(), 0);
    Cache.reset();
    EXPECT_EQ(Cached(), 0);
    EXPECT_EQ(TableChangeStation->ListenerCount(), tableListeners - 1);
    EXPECT_EQ(DatabaseStation->ListenerCount(), databaseListeners - 1);
    EditPart(Literal, 1, "any"); // no one left to tell
}

// ---- ownership of results --------------------------------------------------------------------------

TEST_F(ExpCacheTest, TheCallerOwnsTheListTheCacheItsStacks)
{
    std::unique_ptr<TExpStringList> first = Cache->ExpTypeTextsLTL(WorksFor);
    ASSERT_EQ(first->Count(), 2);
    TCachedExps *entry = Cache->FindCached(WorksFor, eclSentences, 0);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->Count(), 2);
    const TExpCodeStack *stack = entry->Item(1)->Object.get();
    EXPECT_EQ(&first->Stack(1), stack);
    EXPECT_EQ(entry->Item(1)->Status, 0);
    std::weak_ptr<const TExpCodeStack> watch = first->SharedStack(1);

    // Freeing the list leaves the stacks to the cache; the next list shares the same ones.
    first.reset();
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(stack->Codes(), (std::vector<uint16_t>{PersonExp, CompanyByCode}));
    std::unique_ptr<TExpStringList> second = Cache->ExpTypeTextsLTL(WorksFor);
    EXPECT_EQ(&second->Stack(1), stack);

    // Changing a line's stack through the list does not reach the cache.
    second->InsertCodeInAll(0, 42);
    second->SetStatus(esUnknownPart);
    EXPECT_EQ(second->Stack(1).Codes(), (std::vector<uint16_t>{42, PersonExp, CompanyByCode}));
    EXPECT_EQ(stack->Codes(), (std::vector<uint16_t>{PersonExp, CompanyByCode}));
    EXPECT_EQ(stack->Status, 0);
    second.reset();

    // Valid until the next watched change; a kept share outlives it.
    std::unique_ptr<TTupleNrStringList> tuple = Cache->TupleExpressionTexts(WorksFor, 1);
    TTupleNrStringList::StackPtr kept = tuple->SharedStack(0);
    tuple.reset();
    G->TableChanged(igMRCs);
    EXPECT_FALSE(watch.expired());
    G->TableChanged(igPopulation);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(kept->Codes(), (std::vector<uint16_t>{PersonExp, CompanyByName}));
}

// ---- quoting ---------------------------------------------------------------------------------------

TEST(QuoteExpression, FactTypeTextsGetACapitalAndAFullStopObjectTypeTextsSingleQuotes)
{
    struct Case {
        std::string Text;
        uint16_t Code;
        std::string Quoted;
        std::string Unquoted;
    };
    const std::vector<Case> cases = {
        {"person works for company", 0x8001, "\"Person works for company.\"", "Person works for company"},
        {"person works for company", 1, "'person works for company'", "person works for company"},
        {"\xE9t\xE9 est", 0x8001, "\"\xE9t\xE9 est.\"", "\xE9t\xE9 est"}, // only a to z change
        {"", 0x8001, "\".\"", ""},
        {"", 1, "''", ""},
        {std::string(255, 'x'), 1, "'" + std::string(254, 'x'), std::string(253, 'x')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text.substr(0, 30));
        EXPECT_EQ(QuoteExpression(c.Text, c.Code), c.Quoted);
        EXPECT_EQ(UnquoteExpression(c.Quoted, c.Code), c.Unquoted);
    }
    EXPECT_EQ(UnquoteExpression("\"", 0x8001), "");
    EXPECT_EQ(UnquoteExpression("'", 1), "");

    TStringList list;
    list.Add("a b");
    list.Add("c");
    QuoteExpressionList(list, 0x8002);
    EXPECT_EQ(list.Strings(0), "\"A b.\"");
    EXPECT_EQ(list.Strings(1), "\"C.\"");
    TExpStringList lines;
    lines.Add("d");
    QuoteExpressionList(lines, 3);
    EXPECT_EQ(lines.Strings(0), "'d'");
}

} // namespace
