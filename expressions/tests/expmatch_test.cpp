// Expression matching: the wildcard matcher, the object/fact type query, the first match and the
// match lists on both levels, and the block splitter.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "expressions/expcache.h"
#include "expressions/expmatch.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"
#include "grammar/valuetexts.h"
#include "platform/stringlist.h"

namespace {

using namespace igfixture;

const std::string A(1, PatternAnyRun);  // any run
const std::string O(1, PatternAnyChar); // one character
const std::string W = O + A;            // a role
const int32_t NoRole = NullRoleNumber;

const int32_t PersonNr = MakeRoleNumber(10, 0);
const int32_t CompanyName = MakeRoleNumber(11, 0);
const int32_t CompanyCode = MakeRoleNumber(12, 0);
const int32_t WorksPerson = MakeRoleNumber(1, 1);
const int32_t WorksCompany = MakeRoleNumber(1, 2);
const int32_t BrokenRole = MakeRoleNumber(99, 0); // no such role

const uint16_t PersonExp = 1;     // O1 person <Nr>
const uint16_t CompanyByName = 2; // O2 company named <Name>
const uint16_t CompanyByCode = 3; // O3 company with code <Code>
const uint16_t WorksFor = 0x8001; // F1 <Person> works for <Company>
const uint16_t FullTime = 0x8002; // F2 <Person> works for <Company> full time (derivable)
const uint16_t Broken = 0x8003;   // F3 <a role that does not exist> works for <Company>

// Label types Nr, Name, Code; Person (O1) and Company (O2, O3); the fact type "Person works for
// Company" with three expression types, the third of them with a role that does not exist.
std::unique_ptr<TMG> BuildMatchGrammar()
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
    AddRole(G, PersonNr, "Person", "Nr");
    AddRole(G, CompanyName, "Company", "Name");
    AddRole(G, CompanyCode, "Company", "Code");
    AddRole(G, WorksPerson, "Person works for Company", "Person");
    AddRole(G, WorksCompany, "Person works for Company", "Company");

    AddExpression(G, PersonExp, "Person");
    AddExpPart(G, PersonExp, 1, NoRole, "person ");
    AddExpPart(G, PersonExp, 2, PersonNr, "");
    AddExpression(G, CompanyByName, "Company");
    AddExpPart(G, CompanyByName, 1, NoRole, "company named ");
    AddExpPart(G, CompanyByName, 2, CompanyName, "");
    AddExpression(G, CompanyByCode, "Company");
    AddExpPart(G, CompanyByCode, 1, NoRole, "company with code ");
    AddExpPart(G, CompanyByCode, 2, CompanyCode, "");
    for (uint16_t code : {WorksFor, FullTime, Broken}) {
        AddExpression(G, code, "Person works for Company");
        AddExpPart(G, code, 1, code == Broken ? BrokenRole : WorksPerson, "");
        AddExpPart(G, code, 2, NoRole, " works for ");
        AddExpPart(G, code, 3, WorksCompany, "");
        AddSubstRule(G, code, WorksPerson, PersonExp);
        AddSubstRule(G, code, WorksCompany, CompanyByName);
        AddSubstRule(G, code, WorksCompany, CompanyByCode);
    }
    AddExpPart(G, FullTime, 4, NoRole, " full time");
    TIntExpRel *ft = G.ExpRels->FindByCode(FullTime);
    ft->BeginEdit();
    ft->Derivable = 1;
    ft->Post();
    G.ResumeChecks(true);
    G.SetModified(false);
    return g;
}

class ExpMatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        Cache = std::make_unique<TExpCache>();
        G = BuildMatchGrammar();
    }
    void TearDown() override
    {
        G.reset();
        Cache.reset();
    }
    // A work record of the classify window.
    TOpenExpPart *AddWork(uint16_t No, uint16_t Parent, uint16_t Var, const std::string &OFType,
                          const std::string &Text, bool StartOfExp, uint16_t Code = NoExpCode)
    {
        std::unique_ptr<TMRecord> r = G->OpenExps->NewRecord();
        auto &o = static_cast<TOpenExpPart &>(*r);
        o.SetValues(No, Parent, Var);
        o.OFType = OFType;
        o.Text = Text;
        o.StartOfExp = StartOfExp ? 1 : 0;
        o.Code = Code;
        auto *typed = &o;
        G->OpenExps->InsertOwned(r);
        return typed;
    }
    static std::vector<std::string> Texts(const TMatchList &L)
    {
        std::vector<std::string> r;
        for (const TMatchItem &i : L)
            r.push_back(i.Text);
        return r;
    }
    std::unique_ptr<TExpCache> Cache;
    std::unique_ptr<TMG> G;
};

using Strings = std::vector<std::string>;

} // namespace

// ---- MatchPattern ----------------------------------------------------------------------------------

TEST(MatchPattern, AnchoredLeftmostFirstWithoutBacktracking)
{
    struct Case {
        std::string Pattern, Text;
        bool CaseSensitive, Result;
    };
    const std::vector<Case> cases = {
        // an empty text: only the pattern of one 0xFA, and the empty pattern
        {A, "", true, true},
        {"", "", true, true},
        {W, "", true, false},
        {O, "", true, false},
        {"a", "", true, false},
        {A + A, "", true, false},
        // the empty pattern matches whatever the text is
        {"", "abc", true, true},
        // a letter and one 0xFB: that letter alone or followed by one character, not by two
        {"a" + O, "a", true, true},
        {"a" + O, "ab", true, true},
        {"a" + O, "abc", true, false},
        // anchored at both ends
        {"abc", "abc", true, true},
        {"abc", "abcd", true, false},
        {"bc", "abc", true, false},
        {"abcd", "abc", true, false},
        // 0xFA and two letters: the first occurrence is taken, and it does not end the text
        {A + "xy", "xy", true, true},
        {A + "xy", "abxy", true, true},
        {A + "xy", "xy and xy", true, false},
        // a trailing 0xFA takes any rest, also none
        {"ab" + A, "ab", true, true},
        {"ab" + A, "abcdef", true, true},
        {A, "anything", true, true},
        // a role between literals
        {"person " + W + " works", "person 7 works", true, true},
        {"person " + W + " works", "person  works", true, false}, // 0xFB takes the blank the literal needs
        {"person " + W + " works", "person works", true, false},
        // 0xFB bytes running past the end, before and after a 0xFA
        {"a" + O + O + A, "a", true, true},
        {O + A + "x", "ax", true, true},
        // letter case
        {"Person " + W, "person 7", true, false},
        {"Person " + W, "person 7", false, true},
        {"\xE9t\xE9", "\xC9T\xC9", false, false}, // only a to z are folded
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("pattern '" + c.Pattern + "' text '" + c.Text + "'");
        EXPECT_EQ(MatchPattern(c.Pattern, c.Text, c.CaseSensitive), c.Result);
    }
}

// ---- TOFTypeQuery ----------------------------------------------------------------------------------

TEST_F(ExpMatchTest, TypeQueryListsLabelTypesOnlyOnRequest)
{
    TStringList names;
    auto q = TOFTypeQuery::Create(*G, &names, false);
    EXPECT_EQ(q->Name, "OFTypes Query");
    names.Add("stale");
    q->Refresh();
    Strings got;
    for (int i = 0; i < names.Count(); ++i)
        got.push_back(names.Strings(i));
    EXPECT_EQ(got, (Strings{"Company", "Person", "Person works for Company"}));

    auto all = TOFTypeQuery::Create(*G, &names, true);
    all->Refresh();
    EXPECT_EQ(names.Count(), 6);
    EXPECT_EQ(all->RecordCount(), 6);

    auto bare = TOFTypeQuery::Create(*G, nullptr, false); // no target: only the query
    bare->Refresh();
    EXPECT_EQ(bare->RecordCount(), 3);
}

// ---- First match -----------------------------------------------------------------------------------

TEST_F(ExpMatchTest, FirstMatchOnBothLevels)
{
    TOpenExpPart *start = AddWork(1, 0, 0, "Person works for Company", "", true);
    TOpenExpPart *inner = AddWork(2, 1, 1, "Company", "", false);
    struct Case {
        TOpenExpPart *Part;
        std::string OT, Text;
        bool FactLevel;
        int32_t LabelLevel, ObjectLevel;
        bool PresCapital = false;
    };
    const std::vector<Case> cases = {
        // the capital at the start of the sentence is lowered for a pattern beginning with a letter
        {start, "Person works for Company", "Person 7 works for company named Acme", true, WorksFor, WorksFor},
        // several expression types match: the first in code order wins
        {start, "Person works for Company", "Person 7 works for company named Acme full time", true, WorksFor,
         WorksFor},
        // with Preserve capital the stored lower case no longer fits on the label-type level
        {start, "Person works for Company", "Person 7 works for company named Acme", true, -1, WorksFor, true},
        // not the start of the sentence: nothing is lowered
        {inner, "Company", "company with code AC", false, CompanyByCode, CompanyByCode},
        {inner, "Company", "Company with code AC", false, -1, -1},
        // the level decides which codes are looked at
        {inner, "Company", "company with code AC", true, -1, -1},
        {start, "Person works for Company", "Person 7 works for company named Acme", false, -1, -1},
        // no match
        {start, "Person works for Company", "Person 7 lives in Paris", true, -1, -1},
        {start, "Nobody", "Person 7 works for company named Acme", true, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.OT + ": " + c.Text + (c.PresCapital ? " (preserve capital)" : ""));
        TExpTypeMatching m(*G, *Cache, c.PresCapital);
        EXPECT_EQ(m.FirstLabelTypeMatch(*c.Part, c.OT, c.Text, c.FactLevel), c.LabelLevel);
        EXPECT_EQ(m.FirstObjectTypeMatch(*c.Part, c.OT, c.Text, c.FactLevel), c.ObjectLevel);
    }
}

TEST_F(ExpMatchTest, PatternsWithUnknownPartsAreSkipped)
{
    // F3's first role does not exist: its object-type pattern has an unknown part, its label-type
    // patterns are not resolved. Only F3 is left when F1 and F2 do not fit.
    TOpenExpPart *start = AddWork(1, 0, 0, "Person works for Company", "", true);
    TExpTypeMatching m(*G, *Cache, false);
    const std::string text = "Someone works for company named Acme";
    EXPECT_EQ(m.FirstObjectTypeMatch(*start, "Person works for Company", text, true), WorksFor);
    EXPECT_EQ(m.FirstLabelTypeMatch(*start, "Person works for Company", text, true), -1);
}

// ---- Match lists -----------------------------------------------------------------------------------

TEST_F(ExpMatchTest, LabelTypeListHasOneLinePerMatchingSentence)
{
    TOpenExpPart *start =
        AddWork(1, 0, 0, "Person works for Company", "Person 7 works for company with code AC full time", true);
    TExpTypeMatching m(*G, *Cache, false);
    TMatchList list;
    EXPECT_EQ(m.FillLabelTypeList(*start, true, list), 0);
    EXPECT_EQ(Texts(list), (Strings{"F1     person <Nr> works for company with code <Code>",
                                    "*F2    person <Nr> works for company with code <Code> full time"}));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Code, WorksFor);
    EXPECT_EQ(list[1].Code, FullTime);
    // each line keeps its own copy of the object type expression codes used
    ASSERT_TRUE(list[1].Stack);
    EXPECT_EQ(list[1].Stack->Value, FullTime);
    EXPECT_EQ(list[1].Stack->Stack->Codes(), (std::vector<uint16_t>{PersonExp, CompanyByCode}));
    Cache->Clear();
    EXPECT_EQ(list[1].Stack->Stack->Codes(), (std::vector<uint16_t>{PersonExp, CompanyByCode}));
    EXPECT_EQ(list[0].ExpType, nullptr);

    // nothing fits: an empty list and -1
    start->Text = "Person 7 lives in Paris";
    EXPECT_EQ(m.FillLabelTypeList(*start, true, list), -1);
    EXPECT_TRUE(list.empty());
}

TEST_F(ExpMatchTest, ObjectTypeListShowsPlayersAndPointsAtTheExpressionType)
{
    TOpenExpPart *start =
        AddWork(1, 0, 0, "Person works for Company", "Someone works for somebody full time", true);
    TExpTypeMatching m(*G, *Cache, false);
    TMatchList list;
    // the players' texts begin with "<": nothing to preselect by letter, so the first line
    EXPECT_EQ(m.FillObjectTypeList(*start, true, list), 0);
    EXPECT_EQ(Texts(list), (Strings{"F1     <Person> works for <Company>",
                                    "*F2    <Person> works for <Company> full time",
                                    "F3     <UNKNOWN> works for <Company>"}));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].ExpType, G->ExpRels->FindByCode(Broken));
    EXPECT_FALSE(list[2].Stack);

    EXPECT_EQ(m.FillObjectTypeList(*start, false, list), -1);
    EXPECT_TRUE(list.empty());
}

TEST_F(ExpMatchTest, ListPreselectsTheFirstLineBeginningLikeTheSentence)
{
    // O4 "<Name> company" and O5 "acme <Name>" both fit "Acme company"; O5's line begins like the
    // (lowered) sentence.
    G->SuspendChecks();
    AddExpression(*G, 4, "Company");
    AddExpPart(*G, 4, 1, CompanyName, "");
    AddExpPart(*G, 4, 2, NoRole, " company");
    AddExpression(*G, 5, "Company");
    AddExpPart(*G, 5, 1, NoRole, "acme ");
    AddExpPart(*G, 5, 2, CompanyName, "");
    G->ResumeChecks(true);
    Cache->Clear();
    TOpenExpPart *part = AddWork(1, 0, 0, "Company", "Acme company", true);
    TExpTypeMatching m(*G, *Cache, false);
    TMatchList list;
    EXPECT_EQ(m.FillLabelTypeList(*part, false, list), 1);
    EXPECT_EQ(Texts(list), (Strings{"O4     <Name> company", "O5     acme <Name>"}));
    EXPECT_EQ(m.FillObjectTypeList(*part, false, list), 1);
    EXPECT_EQ(Texts(list), (Strings{"O4     <Name> company", "O5     acme <Name>"}));

    // only O4 fits: its line is the one
    part->Text = "Bolt company";
    EXPECT_EQ(m.FillLabelTypeList(*part, false, list), 0);
    EXPECT_EQ(Texts(list), (Strings{"O4     <Name> company"}));
}

// ---- TExpressionMatcher ----------------------------------------------------------------------------

namespace {

using Blocks = std::vector<std::pair<int, int>>;

Blocks BlocksOf(const TExpressionMatcher &M)
{
    Blocks r;
    for (const TBlockStartEnd &b : M.Candidates)
        r.emplace_back(b.BlockStart, b.BlockEnd);
    return r;
}

} // namespace

TEST_F(ExpMatchTest, CandidatesOfTheFirstRole)
{
    TOpenExpPart *part = AddWork(1, 0, 0, "Person works for Company", "", true);
    struct Case {
        std::string Template, Sentence;
        Blocks Candidates;
    };
    const std::vector<Case> cases = {
        // a role between literals: one candidate per occurrence of the next literal where the rest fits
        {W + " is " + W, "ab is c is d", {{1, 3}, {1, 8}}},
        {"x" + W + "-y" + W, "xa-b-yc-yd", {{2, 5}, {2, 8}}},
        // the last role takes the whole rest; with nothing left it has none
        {"the " + W, "the cat", {{5, 8}}},
        {"the " + W, "the ", {}},
        // two roles without text between them at the end: lengths 1, 2, ... while the second role
        // still gets a character
        {"x" + W + W, "xabc", {{2, 3}, {2, 4}}},
        {"x" + W + W, "xa", {}},
        {"x" + W + W, "x", {}},
        // the literal before the role must be the start of the sentence
        {"the " + W, "a cat", {}},
        {"the " + W, "th", {}},
        // the following literal never occurs
        {W + " is " + W, "ab was c", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("template '" + c.Template + "' sentence '" + c.Sentence + "'");
        TExpressionMatcher m(c.Sentence, c.Template, *G, *Cache, *part, false);
        m.FindCandidates();
        EXPECT_EQ(BlocksOf(m), c.Candidates);
        EXPECT_EQ(m.CandidateCount, int(c.Candidates.size()));
        EXPECT_EQ(m.CandidateIndex, 0);
        if (c.Candidates.empty()) {
            EXPECT_EQ(std::make_pair(m.BlockStart, m.BlockEnd), std::make_pair(0, 0));
        } else {
            EXPECT_EQ(std::make_pair(m.BlockStart, m.BlockEnd), c.Candidates[0]);
        }
    }
}

TEST_F(ExpMatchTest, SplitsASentenceRoleByRole)
{
    TOpenExpPart *part = AddWork(1, 0, 0, "Person works for Company", "", true);
    TExpressionMatcher m("a works for b works for c.", W + " works for " + W + ".", *G, *Cache, *part, false);
    EXPECT_EQ(m.Template, A + " works for " + A + ".");
    EXPECT_EQ(m.RoleCount, 2);
    EXPECT_FALSE(m.Finished());

    m.FindCandidates();
    EXPECT_EQ(BlocksOf(m), (Blocks{{1, 2}, {1, 14}}));
    m.NextCandidate();
    EXPECT_EQ(std::make_pair(m.BlockStart, m.BlockEnd), std::make_pair(1, 14));
    m.NextCandidate(); // back to the first
    EXPECT_EQ(std::make_pair(m.BlockStart, m.BlockEnd), std::make_pair(1, 2));
    m.NextCandidate();

    m.NextRole(); // "a works for b" fills role 1
    EXPECT_FALSE(m.Done);
    EXPECT_EQ(m.CurrentRole, 2);
    EXPECT_EQ(m.Sentence, " works for c.");
    EXPECT_EQ(m.Template, " works for " + A + ".");

    m.FindCandidates();
    EXPECT_EQ(BlocksOf(m), (Blocks{{12, 13}})); // "c", up to the final full stop
    m.NextRole();
    EXPECT_EQ(m.Sentence, ".");
    EXPECT_EQ(m.Template, ".");
    EXPECT_FALSE(m.Done);
    EXPECT_TRUE(m.Finished());
}

TEST_F(ExpMatchTest, CandidatesAreFilteredByTheRoleExpressionType)
{
    TOpenExpPart *part = AddWork(1, 0, 0, "Person works for Company", "", true);
    TOpenExpPart *person = AddWork(2, 1, 1, "Person", "", false, PersonExp);
    const std::string tpl = W + " works for " + W;

    // the block at the start of the sentence is lowered before it is compared with "person <Nr>"
    TExpressionMatcher kept("Person 7 works for company named Acme", tpl, *G, *Cache, *part, false);
    kept.FindCandidates();
    EXPECT_EQ(BlocksOf(kept), (Blocks{{1, 9}}));

    // with Preserve capital it no longer fits
    TExpressionMatcher capital("Person 7 works for company named Acme", tpl, *G, *Cache, *part, true);
    capital.FindCandidates();
    EXPECT_EQ(capital.CandidateCount, 0);
    EXPECT_EQ(std::make_pair(capital.BlockStart, capital.BlockEnd), std::make_pair(0, 0));

    // of two blocks only the one that is a person stays
    TExpressionMatcher two("person 7 works for me works for company named Acme", W + " works for me" + A, *G,
                           *Cache, *part, false);
    two.FindCandidates();
    EXPECT_EQ(BlocksOf(two), (Blocks{{1, 9}}));

    // the child's expression code decides; without one nothing is filtered
    person->Code = NoExpCode;
    TExpressionMatcher loose("Acme works for company named Acme", tpl, *G, *Cache, *part, false);
    loose.FindCandidates();
    EXPECT_EQ(BlocksOf(loose), (Blocks{{1, 5}}));
    person->Code = CompanyByName;
    TExpressionMatcher company("Acme works for company named Acme", tpl, *G, *Cache, *part, false);
    company.FindCandidates();
    EXPECT_EQ(company.CandidateCount, 0);
}
