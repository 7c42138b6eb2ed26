// Queries, next free numbers and bulk updates over the grammar's tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/tests/support/igfixture.h"
#include "grammar/valuetexts.h"

namespace {

using namespace sample;
using namespace igfixture;

// Marks an expression part that holds plain text instead of a role.
const int32_t NullRole = NullRoleNumber;

// Sets up the environment itself, since the plain tests have no fixture. Checks stay suspended in
// the grammar returned, so tests can add roles, cells or expressions without the related records
// that the rules would demand.
std::unique_ptr<TMG> EmptyGrammar()
{
    InitGrammarTestEnvironment();
    std::unique_ptr<TMG> g = TMG::Create();
    g->SuspendChecks();
    return g;
}

TEST(IgQueryNumbers, NextCodesAndNumbers)
{
    // Expression codes already present, and the codes expected next in each of the two ranges.
    struct Case {
        std::vector<uint16_t> Codes;
        uint16_t NextFact, NextObject;
    };
    // Codes with the top bit set belong to fact types, the others to object types, and each range
    // continues from its own highest code. Gaps are not filled: 0x8001 and 0x8005 give 0x8006,
    // while 2 and 7 give 8. An empty range starts at 0x8001 or at 1.
    const std::vector<Case> cases = {
        {{}, 0x8001, 1},
        {{1, 2, 3}, 0x8004, 4},
        {{0x8001, 0x8005}, 0x8006, 1},
        {{2, 7, 0x8003}, 0x8004, 8},
    };
    for (const Case &c : cases) {
        auto g = EmptyGrammar();
        for (uint16_t code : c.Codes)
            AddExpression(*g, code, "T");
        EXPECT_EQ(g->ExpRels->NextFactTypeCode(), c.NextFact) << c.Codes.size();
        EXPECT_EQ(g->ExpRels->NextObjectTypeCode(), c.NextObject) << c.Codes.size();
    }

    auto g = EmptyGrammar();
    // A role number holds the fact type in its high 16 bits and the position in its low 16 bits,
    // so the first one is 0x10000.
    EXPECT_EQ(g->Roles->NextFactTypeNumber(), MakeRoleNumber(1, 0));
    EXPECT_EQ(g->UCs->NextUCNumber(), 1);
    EXPECT_EQ(g->MRCParts->NextTCNumber(), 1);
    EXPECT_EQ(g->SCParts->NextSCNumber(), 1);
    EXPECT_EQ(g->VCParts->NextVCNumber(), 1);
    EXPECT_EQ(g->OpenExps->NextRecordNumber(), 1);
    AddRole(*g, MakeRoleNumber(1, 0), "F", "O");
    AddRole(*g, MakeRoleNumber(4, 3), "F", "O");
    // The highest fact type in use is 4, so the next is 5 at position 0; the unused 2 and 3 are
    // passed over.
    EXPECT_EQ(g->Roles->NextFactTypeNumber(), MakeRoleNumber(5, 0));

    auto s = BuildSampleGrammar();
    EXPECT_EQ(s->UCs->NextUCNumber(), 5);
    EXPECT_EQ(s->MRCParts->NextTCNumber(), 2);
    EXPECT_EQ(s->SCParts->NextSCNumber(), 2);
    EXPECT_EQ(s->VCParts->NextVCNumber(), 2);
}

class IgQueries : public ::testing::Test {
protected:
    // Each test gets its own sample grammar, so edits, deletions and undo steps in one test cannot
    // affect another.
    void SetUp() override { G = BuildSampleGrammar(); }
    std::unique_ptr<TMG> G;
};

TEST_F(IgQueries, ExpressionsSubstitutionAndIdentifyingRoles)
{
    EXPECT_EQ(G->ExpParts->CountOfExpression(HasNameExp), 3);
    // No expression has the code 0x8009; a missing expression counts zero parts and has an empty
    // name instead of raising.
    EXPECT_EQ(G->ExpParts->CountOfExpression(0x8009), 0);
    EXPECT_EQ(G->ExpRels->OFTypeNameOf(LivesInExp), "Person lives in Country");
    EXPECT_EQ(G->ExpRels->OFTypeNameOf(0x8009), "");
    EXPECT_EQ(G->ExpRels->CountOfOFType("Person"), 1);
    EXPECT_EQ(G->ExpRels->CountOfOFType("Nobody"), 0);

    // Carries the scan's place from one call to the next. The call that returns null also resets
    // it, so the same object can begin a new scan.
    TMSearchObj s;
    std::vector<int32_t> roles;
    while (TIntSubstRule *r = G->SubstRules->ScanNextOfExpression(s, LivesInExp))
        roles.push_back(r->Role);
    EXPECT_EQ(roles, (std::vector<int32_t>{LivesInPerson, LivesInCountry}));
    EXPECT_NE(G->SubstRules->ScanNextOfExpression(s, LivesInExp), nullptr); // starts over

    std::vector<TIntRole *> ids;
    // Follows the played object type to the role that identifies it, here from the country to its
    // code. Results are added to what the vector already holds.
    G->Roles->CollectIdentifyingRoles(ids, LivesInCountry);
    G->Roles->CollectIdentifyingRoles(ids, LivesInPerson);
    G->Roles->CollectIdentifyingRoles(ids, HasNamePerson); // Nr again: not added twice
    ASSERT_EQ(ids.size(), 2u);
    // The person's role comes first although the country's was collected first, so callers must
    // not expect call order.
    EXPECT_EQ(ids[0]->RoleNo, PersonNr);
    EXPECT_EQ(ids[1]->RoleNo, CountryCode);

    EXPECT_TRUE(G->Roles->IsInPrimaryUC(PersonNr));
    EXPECT_FALSE(G->Roles->IsInPrimaryUC(HasNamePerson));
    EXPECT_FALSE(G->Roles->IsInPrimaryUC(HasNameName));
}

TEST_F(IgQueries, UniquenessConstraints)
{
    auto &p = *G->UCParts;
    EXPECT_TRUE(p.UCWithinFactType("Person has Name", 3));
    EXPECT_FALSE(p.UCWithinFactType("person has name", 3)); // exact
    // UC 9 does not exist. Having no parts, it counts as lying within any fact type, yet IsIntraUC
    // below denies it; callers that need a real UC must not rely on the first answer alone.
    EXPECT_TRUE(p.UCWithinFactType("Anything", 9));          // no parts
    EXPECT_FALSE(p.IsIntraUC(9));
    EXPECT_TRUE(p.IsIntraUC(3));
    EXPECT_TRUE(p.UCTouchesFactType("Person lives in Country", 4));
    EXPECT_FALSE(p.UCTouchesFactType("Person has Name", 4));
    EXPECT_TRUE(p.AtMostOneUCWithin("Person has Name"));
    EXPECT_TRUE(p.ExactlyOnePrimaryUCWithin("Person"));
    EXPECT_FALSE(p.ExactlyOnePrimaryUCWithin("Person has Name"));
    // The flag asks for a primary UC. Fact type 3 has one UC that is not primary, so it passes
    // only with false; fact type 9 has none and fails either way.
    EXPECT_TRUE(p.FactTypeHasSingleUC(1, true));
    EXPECT_FALSE(p.FactTypeHasSingleUC(3, true));
    EXPECT_TRUE(p.FactTypeHasSingleUC(3, false));
    EXPECT_FALSE(p.FactTypeHasSingleUC(9, false));

    // UC 5 on 3 and 3.1 against UC 3 on 3 alone. A UC and its parts need each other.
    G->SuspendChecks();
    AddUC(*G, 5, 0);
    AddUCPart(*G, 5, HasNamePerson);
    AddUCPart(*G, 5, HasNameName);
    G->ResumeChecks(true);
    // SameRoles needs both sets equal, so it is false in either order. IsSubsetOf has a direction:
    // UC 3 fits inside UC 5 but not the reverse, and the empty UC 9 fits inside UC 3.
    EXPECT_FALSE(p.SameRoles(5, 3));
    EXPECT_FALSE(p.SameRoles(3, 5));
    EXPECT_TRUE(p.SameRoles(3, 3));
    EXPECT_TRUE(p.IsSubsetOf(3, 5));
    EXPECT_FALSE(p.IsSubsetOf(5, 3));
    EXPECT_TRUE(p.IsSubsetOf(9, 3));
    // UC 3 and the new UC 5 now both lie within this fact type.
    EXPECT_FALSE(p.AtMostOneUCWithin("Person has Name"));

    // IntraUC is a stored field that adding parts does not keep up to date here, so it is
    // recomputed before being read.
    G->UCs->UpdateIntraUCs();
    EXPECT_EQ(G->UCs->FindByNumber(5)->IntraUC, 1);

    // An inter-fact-type UC is not intra.
    G->SuspendChecks();
    AddUC(*G, 6, 0);
    AddUCPart(*G, 6, HasNameName);
    AddUCPart(*G, 6, LivesInCountry);
    G->ResumeChecks(true);
    G->UCs->UpdateIntraUCs();
    EXPECT_EQ(G->UCs->FindByNumber(6)->IntraUC, 0);

    G->BeginAtomicAction("delete");
    // Removes the UC record together with its parts. Undo must bring back both, since a UC and its
    // parts need each other.
    p.DeleteUC(5);
    EXPECT_EQ(G->UCs->FindByNumber(5), nullptr);
    EXPECT_EQ(p.Find(5, HasNameName), nullptr);
    G->Undo();
    EXPECT_NE(G->UCs->FindByNumber(5), nullptr);
    EXPECT_TRUE(p.SameRoles(5, 5));
    EXPECT_NE(p.Find(5, HasNameName), nullptr);
}

TEST_F(IgQueries, TotalityAndSubsetConstraints)
{
    auto &t = *G->MRCParts;
    EXPECT_TRUE(t.IsSingleRoleTCOf("Person has Name", 1));
    EXPECT_FALSE(t.IsSingleRoleTCOf("Person", 1));
    EXPECT_TRUE(t.TCTouchesFactType("Person has Name", 1));
    EXPECT_EQ(t.CountOfTC(1), 1);
    G->SuspendChecks();
    // Only parts are added here, yet TC 2 also has a record in MRCs, as the check after Undo
    // shows. Its roles are a superset of TC 1's single role.
    AddTCPart(*G, 2, HasNamePerson);
    AddTCPart(*G, 2, LivesInPerson);
    G->ResumeChecks(true);
    EXPECT_TRUE(t.IsSubsetOf(1, 2));
    EXPECT_FALSE(t.IsSubsetOf(2, 1));
    EXPECT_FALSE(t.SameRoles(1, 2));
    G->BeginAtomicAction("delete");
    // Deleting the parts also removes the TC record, so no TC is left without roles.
    t.DeleteTCParts(2);
    EXPECT_EQ(t.CountOfTC(2), 0);
    EXPECT_EQ(G->MRCs->FindByNumber(2), nullptr);
    G->Undo();
    EXPECT_EQ(t.CountOfTC(2), 2);
    EXPECT_NE(G->MRCs->FindByNumber(2), nullptr);

    // SC 1: from 4 (Person lives in Country) to 3 (Person has Name).
    auto &s = *G->SCParts;
    EXPECT_TRUE(G->SCs->RoleSetsConsistent(1));
    EXPECT_FALSE(s.AllRolesInOneFactType(1));
    // SC 9 has no pairs, so a condition on all of its roles holds trivially.
    EXPECT_TRUE(s.AllRolesInOneFactType(9));
    EXPECT_TRUE(s.HasSinglePair(1));
    EXPECT_FALSE(s.ToRolesArePrimaryKey(1)); // UC 3 is not primary
    // UC 3 covers the SC's to-role. Making it primary is the only change between the false answer
    // above and the true one below.
    TIntUC *uc3 = G->UCs->FindByNumber(3);
    uc3->BeginEdit();
    uc3->Primary = 1;
    uc3->Post();
    EXPECT_TRUE(s.ToRolesArePrimaryKey(1));
    EXPECT_TRUE(s.ToRolesArePrimaryKey(9)); // no pairs
    // A second pair whose from-role lies in another fact type.
    G->SuspendChecks();
    AddSCPart(*G, 1, PersonNr, HasNamePerson);
    G->ResumeChecks(true);
    // The from-roles now lie in Person and in Person lives in Country, so they no longer share one
    // fact type.
    EXPECT_FALSE(G->SCs->RoleSetsConsistent(1));
    EXPECT_FALSE(s.HasSinglePair(1));
    // Two primary UCs sharing a role do not raise.
    G->SuspendChecks();
    AddUC(*G, 7, 1);
    AddUCPart(*G, 7, HasNamePerson);
    G->ResumeChecks(true);
    EXPECT_TRUE(s.ToRolesArePrimaryKey(1));
}

TEST(IgPopulation, ValueTextsExpandReferences)
{
    auto g = EmptyGrammar();
    const int32_t rA = MakeRoleNumber(1, 0), rB = MakeRoleNumber(1, 1), rX = MakeRoleNumber(2, 0),
                  rY = MakeRoleNumber(3, 0);
    AddRole(*g, rA, "T", "A");
    AddRole(*g, rB, "T", "B");
    AddRole(*g, rX, "X of T", "T");
    AddRole(*g, rY, "Y of A", "A");
    AddExpression(*g, 1, "T");
    AddExpPart(*g, 1, 1, rA, "");
    AddExpPart(*g, 1, 2, NullRole, "with");
    AddExpPart(*g, 1, 3, rB, "");
    // Role rX refers to tuples of T through expression 1. Its cells hold no label but a tuple
    // number, and that tuple's A and B values supply the text.
    AddSubstRule(*g, 0x8001, rX, 1);
    AddCell(*g, rA, 1, "a");
    AddCell(*g, rB, 1, "b c");
    AddCell(*g, rX, 1, "", 1);
    AddCell(*g, rX, 2, "", 9); // refers to a missing tuple
    // Nesting depth, passed by reference; it must be back at its starting value after the call.
    int level = 0;
    // Parts are taken in order and the text part "with" is left out. Values are joined by commas,
    // and the blank in "b c" becomes the character B7. The literal is split because "\xB7c" would
    // be read as one longer hex escape.
    EXPECT_EQ(g->Population->ValueText(rX, 1, level), "(a,b\xB7" "c)");
    EXPECT_EQ(level, 0);
    // The same value without the outer brackets, which are added only when several values are
    // nested inside another text.
    EXPECT_EQ(g->Population->TupleText(rX, 1), "a,b\xB7" "c");
    // Each identifying role of the missing tuple gives a dash, so the reader still sees how many
    // values belong there.
    EXPECT_EQ(g->Population->ValueText(rX, 2, level), "(-,-)");
    EXPECT_EQ(g->Population->TupleText(rA, 1), "a");
    EXPECT_EQ(g->Population->TupleText(rA, 5), "");
    EXPECT_EQ(g->Population->LabelOf(rB, 1), "b c");
    // A reference cell exists but has the null label, FF; a cell that does not exist gives an
    // empty string.
    EXPECT_EQ(g->Population->LabelOf(rX, 1), "\xFF");
    EXPECT_EQ(g->Population->LabelOf(rX, 7), "");
    EXPECT_EQ(g->Population->FindByRoleAndLabel(rB, "b c"), g->Population->FindByRoleAndTuple(rB, 1));
    EXPECT_EQ(g->Population->FindByRoleAndLabel(rB, "B C"), nullptr);

    g->Population->Delete(g->Population->FindByRoleAndTuple(rB, 1));
    // Only the deleted half turns into a dash; the remaining value is still shown.
    EXPECT_EQ(g->Population->TupleText(rX, 1), "a,-");
}

// Role k of a chain is identified by role k+1; the last role holds the label.
std::unique_ptr<TMG> Chain(int Length, int Width)
{
    // Builds fact types 1 to Length with Width roles each. In Chain(2, 1), role 1.0 refers through
    // expression 2 to role 2.0, whose label is "v0".
    auto g = EmptyGrammar();
    auto role = [](int k, int w) { return MakeRoleNumber(uint16_t(k + 1), uint16_t(w)); };
    for (int k = 0; k < Length; ++k)
        for (int w = 0; w < Width; ++w) {
            AddRole(*g, role(k, w), "T" + std::to_string(k), "T" + std::to_string(k + 1));
            if (k + 1 < Length) {
                AddSubstRule(*g, uint16_t(0x8000 | (k + 1)), role(k, w), uint16_t(k + 2));
                AddCell(*g, role(k, w), 1, "", 1);
            } else {
                AddCell(*g, role(k, w), 1, "v" + std::to_string(w));
            }
        }
    // Starts at 1 because nothing refers to the first type, so it needs no expression.
    for (int k = 1; k < Length; ++k) {
        AddExpression(*g, uint16_t(k + 1), "T" + std::to_string(k));
        for (int w = 0; w < Width; ++w)
            AddExpPart(*g, uint16_t(k + 1), uint8_t(w + 1), role(k, w), "");
    }
    return g;
}

TEST(IgPopulation, DeepAndWideReferences)
{
    const int32_t first = MakeRoleNumber(1, 0);
    EXPECT_EQ(Chain(31, 1)->Population->TupleText(first, 1), "v0");
    // Thirty-one levels are still expanded and the thirty-second is refused. A single nested value
    // gets no brackets, which is why the deepest permitted chain reads as plain "v0".
    EXPECT_EQ(Chain(32, 1)->Population->TupleText(first, 1), "Overflow");

    // Forty identifying label values at one level.
    auto wide = Chain(2, 40);
    std::string expected;
    for (int w = 0; w < 40; ++w)
        expected += (w ? "," : "") + ("v" + std::to_string(w));
    EXPECT_EQ(wide->Population->TupleText(first, 1), expected);

    // Two references at each of twenty levels: every level doubles the text, each cell is
    // expanded once.
    auto branching = Chain(20, 2);
    std::string text = branching->Population->TupleText(first, 1);
    // The first level has no brackets and each of the nineteen below opens one, so 19 brackets and
    // "v0," make 22 characters.
    EXPECT_EQ(text.substr(0, 22), "(((((((((((((((((((v0,");
    EXPECT_LE(text.size(), 32767u);
    auto deep = Chain(31, 2);
    // Two values at each of 31 levels would need 2^31 labels; the text stops at exactly 32767
    // characters instead.
    EXPECT_EQ(deep->Population->TupleText(first, 1).size(), 32767u);
}

TEST_F(IgQueries, BulkUpdatesChangeOnlyWhatDiffersAndUndoAsOne)
{
    G->ResumeChecks(true);
    // Everything up to Undo belongs to this one action, the hand-made edits included, so a single
    // Undo has to restore the starting values.
    G->BeginAtomicAction("bulk");
    G->OFTypes->SetAllStatus(2);
    G->Roles->SetAllStatus(3);
    G->Roles->SetOriginalPlayers();
    // Both roles of Person has Name are in its one expression, so neither is optional; the grammar's
    // header excludes optional roles from grouping.
    dynamic_cast<TOFType *>(G->OFTypes->FindByName("Person has Name"))->UpdateRoleOptionality();
    G->Roles->UpdateAllGroupable();
    for (int16_t i = 0; i < G->OFTypes->RecordCount(); ++i)
        EXPECT_EQ(G->OFTypes->GetOFType(i)->Status, 2);
    EXPECT_EQ(G->Roles->FindByNumber(HasNameName)->OriginalOT, "Name");
    EXPECT_EQ(G->Roles->FindByNumber(HasNamePerson)->Groupable, 1);
    EXPECT_EQ(G->Roles->FindByNumber(PersonNr)->Groupable, 0);

    TIntRole *r = G->Roles->FindByNumber(HasNamePerson);
    r->BeginEdit();
    // Set by hand so that the search for roles to be grouped has something to find before the
    // marks are cleared.
    r->Group = 1;
    r->Post();
    EXPECT_TRUE(G->Roles->AnyToBeGroupedOutsideSubtypes());
    EXPECT_FALSE(G->Roles->AnyToBeGroupedInSubtypes());
    G->Roles->ClearGroupMarks();
    // 255 is the null value of a byte field, so clearing means "not decided" rather than 0.
    EXPECT_EQ(G->Roles->FindByNumber(HasNamePerson)->Group, 255);
    G->Roles->ClearAllGroupable();
    EXPECT_EQ(G->Roles->FindByNumber(HasNamePerson)->Groupable, 0);
    EXPECT_TRUE(G->Roles->AnyPlayedByNonLexical());

    TIntOFType *t = G->OFTypes->FindByName("Person");
    t->BeginEdit();
    t->Reducable = 1;
    t->Post();
    EXPECT_EQ(G->OFTypes->CountToBeReduced(), 1);
    G->OFTypes->ClearAllReduce();
    EXPECT_EQ(G->OFTypes->FindByName("Person")->Reduce, 255);

    G->Undo();
    // Status goes back to 0, but the other fields return to their nulls: 255 for bytes and the
    // single character FF for strings.
    EXPECT_EQ(G->OFTypes->FindByName("Person")->Status, 0);
    EXPECT_EQ(G->OFTypes->FindByName("Person")->Reducable, 255);
    EXPECT_EQ(G->Roles->FindByNumber(HasNameName)->OriginalOT, "\xFF");
    EXPECT_EQ(G->Roles->FindByNumber(HasNamePerson)->Groupable, 255);
}

} // namespace
