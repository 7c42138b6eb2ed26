// The grammar integrity rules, each over a small grammar built for it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "expressions/expcache.h"
#include "expressions/igintegrity.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"
#include "grammar/valuetexts.h"

namespace {

using namespace igfixture;

// Packs a role number: R(1, 1) is 0x10001, shown in the findings as role 1.1, while R(1) is shown
// as role 1. The shift is done unsigned because a Major of 0x8000 or more would overflow a signed
// int.
constexpr int32_t R(uint16_t Major, uint16_t Minor = 0) { return int32_t((uint32_t(Major) << 16) | Minor); }

// Returns the grammar with its checks still suspended. The tests need this to add incomplete or
// contradictory rows, which are just what the rules are meant to find.
std::unique_ptr<TMG> Empty()
{
    InitGrammarTestEnvironment();
    std::unique_ptr<TMG> g = TMG::Create();
    g->SuspendChecks();
    return g;
}

void SetSubtype(TMG &G, const std::string &Name)
{
    // The type must have been added before: the result of the search is used without a test for
    // null.
    TIntOFType *t = G.OFTypes->FindByName(Name);
    t->BeginEdit();
    t->Subtype = 1;
    t->Post();
}

void SetAlias(TMG &G, const std::string &Name, const std::string &Alias)
{
    TIntOFType *t = G.OFTypes->FindByName(Name);
    t->BeginEdit();
    t->Alias = Alias;
    t->Post();
}

// Runs one rule and returns its findings; Steps gets its progress steps.
template <class Rule> std::vector<std::string> Findings(TMG &G, int *Steps = nullptr, int32_t *Work = nullptr)
{
    // Passes no cache, so this helper suits rules that work without one; the population rule is
    // set up by hand in its own test.
    Rule rule(&G, nullptr, 0, 1);
    std::vector<std::string> found;
    int steps = 0;
    // Both callbacks have to be in place before Check runs, as the findings and the progress are
    // reported through them and not returned.
    rule.OnMessage = [&](TRule *, const std::string &Text) { found.push_back(Text); };
    rule.OnProgress = [&](TRule *) { ++steps; };
    // Asked before Check, so the tests can compare the announced work with the steps then
    // reported.
    if (Work)
        *Work = rule.WorkCount();
    rule.Check();
    if (Steps)
        *Steps = steps;
    return found;
}

using Texts = std::vector<std::string>;

TEST(GrammarRules, EmptyGrammarHasNoFindings)
{
    auto g = Empty();
    // Starting at -1 proves that the 0 expected below was really written by the helper.
    int32_t work = -1;
    int steps = -1;
    EXPECT_EQ(Findings<TRuleHasKey>(*g, &steps, &work), Texts{});
    EXPECT_EQ(work, 0);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(Findings<TRuleNSterk>(*g), Texts{});
    EXPECT_EQ(Findings<TRuleN1>(*g), Texts{});
    EXPECT_EQ(Findings<TRuleSubtype>(*g), Texts{});
    EXPECT_EQ(Findings<TRuleAlias>(*g), Texts{});
    EXPECT_EQ(Findings<TRuleOTEUsed>(*g), Texts{});
    EXPECT_EQ(Findings<TRuleExtPos>(*g), Texts{});
    EXPECT_EQ(Findings<TRuleSubtypeTuple>(*g), Texts{});
}

TEST(GrammarRules, IntraUCsAndTheNMinusOneRule)
{
    auto g = Empty();
    AddOFType(*g, "L", 3);
    AddOFType(*g, "Three", 1);
    AddRole(*g, R(1), "Three", "L");
    AddRole(*g, R(1, 1), "Three", "L");
    AddRole(*g, R(1, 2), "Three", "L");
    AddOFType(*g, "Keyless", 1);
    AddRole(*g, R(2), "Keyless", "L");
    AddUC(*g, 1, 0);
    // Covers one of the three roles of Three: enough for an intra UC, but short of the two that
    // the N-1 rule asks for.
    AddUCPart(*g, 1, R(1));
    // A UC over two fact types lies within neither.
    AddUC(*g, 2, 0);
    AddUCPart(*g, 2, R(1, 1));
    AddUCPart(*g, 2, R(2));

    int steps = 0;
    int32_t work = 0;
    EXPECT_EQ(Findings<TRuleHasKey>(*g, &steps, &work), Texts{"The fact type Keyless has no intra UC."});
    // Announced work and reported steps must agree, or a progress display would stop short or
    // overrun.
    EXPECT_EQ(work, 5);
    EXPECT_EQ(steps, 5);
    // The rule leaves its result in Status: 1 for a type with an intra UC, 0 otherwise.
    EXPECT_EQ(g->OFTypes->FindByName("Three")->Status, 1);
    EXPECT_EQ(g->OFTypes->FindByName("Keyless")->Status, 0);
    EXPECT_EQ(g->OFTypes->FindByName("L")->Status, 0); // label types are never reported

    // A type without an intra UC is reported as such and not a second time for the N-1 rule. The
    // findings follow the names, not the order in which the types were added.
    EXPECT_EQ(Findings<TRuleN1>(*g),
              (Texts{"The fact type Keyless has no intra UC.", "The N-1 rule is not valid for Three."}));
    AddUCPart(*g, 1, R(1, 1)); // two of three roles
    EXPECT_EQ(Findings<TRuleN1>(*g), Texts{"The fact type Keyless has no intra UC."});

    // A subtype is left to the subtype rules.
    SetSubtype(*g, "Keyless");
    EXPECT_EQ(Findings<TRuleN1>(*g), Texts{});
}

TEST(GrammarRules, TheNRule)
{
    auto g = Empty();
    AddOFType(*g, "L", 3);
    AddOFType(*g, "Nom", 2);
    AddRole(*g, R(1), "Nom", "L");
    AddRole(*g, R(1, 1), "Nom", "L");
    AddUC(*g, 4, 0);
    // UC 4 and O1 both cover the two roles of Nom, so the first run has nothing to report.
    AddUCPart(*g, 4, R(1));
    AddUCPart(*g, 4, R(1, 1));
    AddExpression(*g, 1, "Nom");
    AddExpPart(*g, 1, 1, R(1), "");
    AddExpPart(*g, 1, 2, NullRoleNumber, "and");
    AddExpPart(*g, 1, 3, R(1, 1), "");
    EXPECT_EQ(Findings<TRuleNSterk>(*g), Texts{});

    // UC 5 and O2 cover one of two roles, and each gets its own finding although UC 4 and O1 are
    // complete. One complete constraint or expression does not excuse the others.
    AddUC(*g, 5, 0);
    AddUCPart(*g, 5, R(1));
    AddExpression(*g, 2, "Nom");
    AddExpPart(*g, 2, 1, R(1), "");
    AddExpression(*g, 3, "nom"); // another object type's name in exact comparison
    EXPECT_EQ(Findings<TRuleNSterk>(*g), (Texts{"The N rule is not valid for Nom. UC 5 should cover all N roles.",
                                                "The N rule is not valid for Nom. O2 should contain all N roles."}));

    AddOFType(*g, "Bare", 2);
    AddRole(*g, R(2), "Bare", "L");
    // Bare was added last but sorts before Nom, so its finding comes first.
    EXPECT_EQ(Findings<TRuleNSterk>(*g).front(), "The fact type Bare has no intra UC."); // table order
}

TEST(GrammarRules, SubtypeRoles)
{
    auto g = Empty();
    AddOFType(*g, "L", 3);
    AddOFType(*g, "Person", 2);
    AddOFType(*g, "Sub", 1);
    AddRole(*g, R(1), "Sub", "Person");
    AddRole(*g, R(1, 1), "Sub", "L");
    SetSubtype(*g, "Sub");
    AddUC(*g, 1, 0);
    AddUCPart(*g, 1, R(1));
    // Makes role 1 mandatory, which is its one offence: it has a narrow UC and is played by
    // Person, a non-lexical type.
    AddTCPart(*g, 1, R(1));
    // Role 1.1 breaks two rules at once, having no UC and the label type L as its player, and each
    // breach is reported separately.
    EXPECT_EQ(Findings<TRuleSubtype>(*g),
              (Texts{"Subtype role 1 in Sub cannot be mandatory.", "Subtype role 1.1 in Sub should be covered by a narrow UC.",
                     "Subtype role 1.1 in Sub should be played by a non-lexical object type."}));
    // Not a subtype: nothing to say.
    auto plain = Empty();
    AddOFType(*plain, "L", 3);
    AddOFType(*plain, "F", 1);
    AddRole(*plain, R(1), "F", "L");
    EXPECT_EQ(Findings<TRuleSubtype>(*plain), Texts{});
}

TEST(GrammarRules, Aliases)
{
    auto g = Empty();
    AddOFType(*g, "Employee", 2);
    AddOFType(*g, "Worker", 2);
    AddOFType(*g, "Staff", 2);
    SetAlias(*g, "Employee", "emp");
    // Equal to "emp" except for case, which is enough for a conflict.
    SetAlias(*g, "Worker", "EMP");
    SetAlias(*g, "Staff", "staff"); // its own name in another case
    // A clash between two aliases is reported from both sides, so one pair gives two findings.
    // Staff gives one, as its alias clashes with its own name.
    EXPECT_EQ(Findings<TRuleAlias>(*g), (Texts{"The alias of Employee conflicts with the alias of Worker.",
                                               "The alias of Staff conflicts with the name of Staff.",
                                               "The alias of Worker conflicts with the alias of Employee."}));
}

TEST(GrammarRules, UnusedObjectTypeExpressionsAndVerbalizablePopulations)
{
    auto g = Empty();
    AddOFType(*g, "L", 3);
    AddOFType(*g, "Person", 2);
    AddOFType(*g, "Car", 2);
    AddOFType(*g, "Person drives Car", 1);
    AddRole(*g, R(1), "Person", "L");
    AddRole(*g, R(2), "Car", "L");
    AddRole(*g, R(3), "Person drives Car", "Person");
    AddRole(*g, R(3, 1), "Person drives Car", "Car");
    AddExpression(*g, 1, "Person");
    AddExpression(*g, 2, "Car");
    AddExpression(*g, 3, "Car");
    AddExpression(*g, 0x8001, "Person drives Car");
    // The rules put O1 and O2 to use in the fact type expression. O3 is not the target of a rule
    // and is therefore reported, although Car has another expression in use.
    AddSubstRule(*g, 0x8001, R(3), 1);
    AddSubstRule(*g, 0x8001, R(3, 1), 2);
    EXPECT_EQ(Findings<TRuleOTEUsed>(*g), Texts{"The object type expression O3 is not used."});

    // Neither Person nor Car has a fact type expression; a TC of Person's roles lets it pass, a TC
    // that involves another player does not help Car.
    AddTCPart(*g, 1, R(3));
    AddTCPart(*g, 2, R(3));
    AddTCPart(*g, 2, R(3, 1));
    EXPECT_EQ(Findings<TRuleExtPos>(*g), Texts{"The population of Car might not be verbalizable."});

    AddOFType(*g, "Mute", 1); // a fact type without a fact type expression
    // Car is still reported, and Mute follows it in name order.
    EXPECT_EQ(Findings<TRuleExtPos>(*g).back(), "The population of Mute might not be verbalizable.");
}

TEST(GrammarRules, SubtypeTuples)
{
    auto g = Empty();
    AddOFType(*g, "L", 3);
    AddOFType(*g, "Sub", 1);
    AddRole(*g, R(1), "Sub", "L");
    AddRole(*g, R(1, 1), "Sub", "L");
    SetSubtype(*g, "Sub");
    // A tuple of a subtype is valid when its roles hold the same value, as in tuples 1 and 2 with
    // a/a and b/b.
    AddCell(*g, R(1), 1, "a");
    AddCell(*g, R(1, 1), 1, "a");
    AddCell(*g, R(1), 2, "b");
    AddCell(*g, R(1, 1), 2, "b");
    int steps = 0;
    int32_t work = 0;
    EXPECT_EQ(Findings<TRuleSubtypeTuple>(*g, &steps, &work), Texts{});
    EXPECT_EQ(work, 2);
    EXPECT_EQ(steps, 2);

    // Two bad tuples, one finding.
    AddCell(*g, R(1), 3, "c");
    AddCell(*g, R(1, 1), 3, "d");
    // Tuple 4 has a cell for the first role and none for the second, which breaks the equality
    // just as c against d does in tuple 3.
    AddCell(*g, R(1), 4, "e");
    EXPECT_EQ(Findings<TRuleSubtypeTuple>(*g), Texts{"The subtype Sub has invalid tupels."});
}

TEST(GrammarRules, PopulationCorrectionAndItsWording)
{
    InitGrammarTestEnvironment();
    TExpCache cache;
    // Nothing to correct: no finding, and still every announced step.
    {
        auto g = Empty();
        AddOFType(*g, "L", 3);
        AddOFType(*g, "F", 1);
        TRulePop rule(g.get(), &cache, 0, 8);
        std::vector<std::string> found;
        int steps = 0;
        rule.OnMessage = [&](TRule *, const std::string &T) { found.push_back(T); };
        rule.OnProgress = [&](TRule *) { ++steps; };
        // The work is announced even though nothing needs correcting, and Check has to report the
        // same 6 steps.
        EXPECT_EQ(rule.WorkCount(), 6);
        rule.Check();
        EXPECT_TRUE(found.empty());
        EXPECT_EQ(steps, 6);
    }
    // The sample's second country is referred to by nothing: it goes, and the wording follows the
    // requested scope.
    struct Case {
        uint32_t Scope;
        const char *Text;
    };
    for (const Case &c : {Case{MGScopeGLR, "The population of one or more object types / fact types will be corrected."},
                          Case{0, "The population of one or more object types / fact types should be corrected."}}) {
        auto g = BuildSampleGrammar();
        // This rule changes the population while checking, so it runs inside an action that the
        // test can undo.
        g->BeginAtomicAction("Checking IG");
        TRulePop rule(g.get(), &cache, c.Scope, 8);
        std::vector<std::string> found;
        int steps = 0;
        rule.OnMessage = [&](TRule *, const std::string &T) { found.push_back(T); };
        rule.OnProgress = [&](TRule *) { ++steps; };
        rule.Check();
        EXPECT_EQ(found, Texts{c.Text});
        // StepsTotal is read after Check, when the rule knows how many steps the correction took.
        EXPECT_EQ(steps, rule.StepsTotal);
        // The country is removed under both scopes; the scope decides whether the message says
        // "will be" or "should be", not whether Check makes the correction.
        EXPECT_EQ(g->Population->FindByRoleAndLabel(sample::CountryCode, "BE"), nullptr);
        // Brings the removed country back, so a caller that just wants the findings can discard
        // the correction.
        g->Undo();
        EXPECT_NE(g->Population->FindByRoleAndLabel(sample::CountryCode, "BE"), nullptr);
    }
}

TEST(GrammarRules, TheRuleSetInItsOrder)
{
    InitGrammarTestEnvironment();
    TExpCache cache;
    auto g = BuildSampleGrammar();
    for (uint32_t scope : {0u, MGScopeGLR, MGScopeCheck}) {
        TMGRules rules(g.get(), &cache, scope);
        ASSERT_EQ(rules.Count(), 9);
        std::string codes;
        for (int16_t i = 0; i < rules.Count(); ++i) {
            // Numbers follow the position in the set and run from 1 to 9, whereas the codes have a
            // gap at C7 and place C5 after C8.
            EXPECT_EQ(rules.Rule(i)->Number, i + 1);
            EXPECT_EQ(rules.Rule(i)->Scope, 12u);
            codes += rules.Rule(i)->Code + " ";
        }
        EXPECT_EQ(codes, "C1 C2 C3 C4 C6 C8 C5 C9 C10 ");
        std::vector<std::string> started;
        rules.OnRuleStart = [&](TRule *, const std::string &D) { started.push_back(D); };
        // Needed because the set includes the population rule, which alters the grammar.
        g->BeginAtomicAction("Checking IG");
        rules.Execute(scope);
        // Restores the sample, so the next scope meets the same grammar and again finds a
        // correction to make.
        g->Undo();
        // All nine rules start under each of the three scopes, 0 included.
        ASSERT_EQ(started.size(), 9u) << scope;
        EXPECT_EQ(started.front(), "Every fact type must have an intra UC.");
        EXPECT_EQ(started.back(), "A strict equality constraint must apply on each subtype tupel.");
        // Read after the Undo: the flag belongs to the rule set and keeps its value when the
        // grammar is restored.
        EXPECT_TRUE(rules.CorrectionsNeeded);
    }
    // Scope 1 shares no bit with the rules' scope 12, binary 1100, so no rule is selected and no
    // work is announced.
    TMGRules none(g.get(), &cache, 1);
    EXPECT_EQ(none.WorkCount(1), 0);
}

} // namespace
