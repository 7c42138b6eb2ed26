/*
 * Tests the grammar-wide services of TMG: constraint checks, data type derivation, tuple and text
 * queries, and the cascade behind deleting a role. The fixture builds the sample grammar anew for
 * each test, opens an atomic action and suspends checks, so that a test can insert rows that break
 * a rule and then call the check itself. Failed checks are compared by their exact message, which
 * also pins down which rule is tested first. The derivation tests build small grammars of their
 * own, because start type and label order differ per case.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/mdbexcept.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/tests/support/igfixture.h"

namespace {

using namespace igfixture;
using namespace sample;

// Major number in the upper 16 bits, minor in the lower: Role(98, 2) is 0x00620002 and appears as
// 98.2 in messages, while a minor of 0 is left out, as in "Role 99". The shift is done unsigned
// because a major of 32768 or more would overflow a signed int.
constexpr int32_t Role(uint16_t Major, uint16_t Minor = 0) { return int32_t((uint32_t(Major) << 16) | Minor); }
constexpr int32_t NoRole = int32_t(0x80000001);

class IGServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g = BuildSampleGrammar();
        g->BeginAtomicAction("Test");
        g->SuspendChecks();
    }
    // The checks' calling protocol: rows inserted with checks suspended, then the check.
    std::string UCResult(uint16_t UCNo)
    {
        // TakeLastError hands over the message and leaves LastError empty, so one failure cannot
        // show up in the result of the next check.
        return g->CheckNewUC(UCNo) ? "ok" : g->TakeLastError();
    }
    std::string TCResult(uint16_t TCNo) { return g->CheckNewTC(TCNo) ? "ok" : g->TakeLastError(); }
    std::string SCResult(uint16_t SCNo) { return g->CheckNewSC(SCNo) ? "ok" : g->TakeLastError(); }

    std::unique_ptr<TMG> g;
};

TEST_F(IGServicesTest, NewUCIsCheckedAgainstEveryOtherUC)
{
    AddUC(*g, 5, 0);
    AddUCPart(*g, 5, HasNamePerson); // the roles of UC 3
    EXPECT_EQ(UCResult(5), "Could not create the UC. UC 3 covers the same roles.");
    EXPECT_EQ(g->LastError, "");

    // UC 5 is still in the grammar and is a subset of UC 6 too, but the message names UC 3, the
    // first one met.
    AddUC(*g, 6, 0);
    AddUCPart(*g, 6, HasNamePerson);
    AddUCPart(*g, 6, HasNameName);
    EXPECT_EQ(UCResult(6), "Could not create the UC. UC 3 already exists as a subset.");

    // An empty role set lies in every UC: the first other UC in index order is named.
    AddUC(*g, 7, 0);
    EXPECT_EQ(UCResult(7), "Could not create the UC. UC 1 already exists as a superset.");

    // LivesInCountry alone clashes with no other UC, and UC 7, still without roles, is not
    // reported as a subset. The stale text and code show that a passing UC check clears both.
    AddUC(*g, 8, 0);
    AddUCPart(*g, 8, LivesInCountry);
    g->LastError = "stale";
    g->LastErrorCode = 5;
    EXPECT_TRUE(g->CheckNewUC(8));
    EXPECT_EQ(g->LastError, "");
    EXPECT_EQ(g->TakeLastErrorCode(), 0);

    // With no other UC to compare with, the missing roles themselves are reported. UC 7 above had
    // none either, but there the superset message came first.
    std::unique_ptr<TMG> empty = TMG::Create();
    EXPECT_FALSE(empty->CheckNewUC(1));
    EXPECT_EQ(empty->TakeLastError(), "Could not create the UC. The UC contains no roles.");
    EXPECT_EQ(empty->LastError, "");
}

TEST_F(IGServicesTest, NewTCNeedsExistingRolesOfOneNonLexicalPlayer)
{
    // TC 1 lies on HasNamePerson and so is a subset of TC 2, yet the player message appears:
    // players are tested before the comparison with other TCs.
    AddTCPart(*g, 2, HasNamePerson);
    AddTCPart(*g, 2, LivesInCountry);
    EXPECT_EQ(TCResult(2), "Could not create the TC. All roles must be played by the same object type.");

    AddTCPart(*g, 3, HasNameName);
    EXPECT_EQ(TCResult(3), "Could not create the TC. All roles must be played by a non-lexical object type.");

    AddTCPart(*g, 4, Role(99));
    EXPECT_EQ(TCResult(4), "Could not create the TC. Role 99 does not exist.");

    // Role 9 exists but its player does not, a state that can be inserted here because checks are
    // suspended.
    AddOFType(*g, "Ghost owner", 1);
    AddRole(*g, Role(9), "Ghost owner", "Ghost");
    AddTCPart(*g, 5, Role(9));
    EXPECT_EQ(TCResult(5), "Could not create the TC. Object type / Fact type Ghost does not exist.");

    AddTCPart(*g, 6, HasNamePerson); // the roles of TC 1
    EXPECT_EQ(TCResult(6), "Could not create the TC. TC 1 covers the same roles.");

    AddTCPart(*g, 7, LivesInPerson);
    EXPECT_EQ(TCResult(7), "ok");

    // A role may spell its player in another case: it names the same object type.
    AddOFType(*g, "Person owns Car", 1);
    AddRole(*g, Role(9, 1), "Person owns Car", "person");
    AddTCPart(*g, 8, Role(9, 1));
    EXPECT_EQ(TCResult(8), "ok");
    // TC 8 now has one role played by "person" and one by "Person". If case counted, the message
    // about the same object type would come before this one about TC 7.
    AddTCPart(*g, 8, LivesInPerson); // past the player test
    EXPECT_EQ(TCResult(8), "Could not create the TC. TC 7 already exists as a subset.");
}

TEST_F(IGServicesTest, NewSCPairsNeedRolesOfOneFactTypeEachAndComparablePlayers)
{
    EXPECT_EQ(SCResult(1), "ok");
    EXPECT_EQ(SCResult(9), "ok"); // no pairs

    AddSCPart(*g, 2, Role(99), HasNamePerson);
    EXPECT_EQ(SCResult(2), "Could not create the SC. Role 99 does not exist.");

    AddSCPart(*g, 3, HasNameName, Role(98, 2));
    EXPECT_EQ(SCResult(3), "Could not create the SC. Role 98.2 does not exist.");

    AddSCPart(*g, 4, HasNameName, LivesInCountry);
    EXPECT_EQ(SCResult(4),
              "Could not create the SC. Role 3.1 and role 4.1 must be played by the same object type / fact type.");

    // Each pair is comparable by itself, as Person plays both roles, but the from-roles 3 and 4
    // belong to two fact types, and so do the to-roles.
    AddSCPart(*g, 5, HasNamePerson, LivesInPerson);
    AddSCPart(*g, 5, LivesInPerson, HasNamePerson);
    EXPECT_EQ(SCResult(5),
              "Could not create the SC. Each set of roles must be part of the same object type / fact type.");

    // Unlike CheckNewUC, a passing SC check leaves an earlier message in place.
    g->LastError = "kept";
    EXPECT_TRUE(g->CheckNewSC(1));
    EXPECT_EQ(g->LastError, "kept");
}

TEST_F(IGServicesTest, AllRolesLexical)
{
    EXPECT_FALSE(g->AllRolesLexical());
    // A grammar without roles answers false, not a vacuous true.
    std::unique_ptr<TMG> empty = TMG::Create();
    EXPECT_FALSE(empty->AllRolesLexical());
    empty->SuspendChecks();
    AddOFType(*empty, "Nr", 3, "numeric");
    AddOFType(*empty, "F", 1);
    AddRole(*empty, Role(1), "F", "Nr");
    // A player that does not exist does not count as non-lexical, so the answer rests on Nr alone.
    AddRole(*empty, Role(1, 1), "F", "Nowhere");
    EXPECT_TRUE(empty->AllRolesLexical());
}

// One derivation run: the labels in the order they are visited, the type the label type starts
// with (empty for none), and the expected type, length and scale.
struct DerivationCase {
    std::vector<std::string> Labels;
    std::string StartType;
    std::string Type;
    uint16_t Length, Scale;
};

TEST(IGServicesDerivation, DataTypesFollowThePopulationInVisitingOrder)
{
    // Length counts digits without sign or point, so -12.50 gives 4 and 2. Exponents are written
    // out first: 1.5E1 is 15 (2, 0), 1E5 is 100000 (6, 0) and 2.5E-3 is 0.0025 (5, 4). Order
    // matters: 1.5 then 2 ends with scale 0, 2 then 1.5 with scale 1. A text label turns numeric
    // into char and keeps the length reached, as in 12345 then A.
    const DerivationCase cases[] = {
        {{"1.5", "2"}, "", "numeric", 2, 0},
        {{"2", "1.5"}, "", "numeric", 2, 1},
        {{"A", "12345"}, "", "char", 1, 0},
        {{"12345", "A"}, "default", "char", 5, 0},
        {{"123"}, "numeric", "numeric", 3, 0},
        {{"-12.50"}, "", "numeric", 4, 2},
        {{"1.5E1"}, "", "numeric", 2, 0},
        {{"1E5"}, "", "numeric", 6, 0},
        {{"2.5E-3"}, "", "numeric", 5, 4},
        {{"abc", "7"}, "char", "char", 3, 0},
        {{"12", "abcd"}, "varchar2", "varchar2", 0, 0},
    };
    for (const DerivationCase &c : cases) {
        InitGrammarTestEnvironment();
        std::unique_ptr<TMG> g = TMG::Create();
        g->SuspendChecks();
        TIntOFType *lt = AddOFType(*g, "L", 3, c.StartType.empty() ? "char" : c.StartType);
        // The row is inserted as char and changed in place afterwards, so the derivation starts
        // from this value and not from a named type.
        if (c.StartType.empty()) {
            lt->DataType = "\xFF";
        }
        AddOFType(*g, "F", 1);
        AddRole(*g, Role(1), "F", "L");
        AddOFType(*g, "G", 1);
        AddRole(*g, Role(2), "G", "L");
        // Labels alternate between the two roles of L, so the second label of a case sits in role
        // 2, tuple 1, and is reached after the one in role 1.
        for (size_t i = 0; i < c.Labels.size(); ++i)
            AddCell(*g, i % 2 ? Role(2) : Role(1), uint16_t(i / 2 + 1), c.Labels[i]);
        g->ResumeChecks(true);
        g->DeriveDataTypes();
        // Looked up afresh, so that the test does not depend on the old pointer surviving the
        // derivation.
        lt = g->OFTypes->FindByName("L");
        const std::string what = c.Labels.empty() ? "none" : c.Labels[0];
        EXPECT_EQ(lt->GetFieldText(5), c.Type) << what;
        // For varchar2 only the type is compared; the zeros in its case are not expectations.
        if (c.Type != "varchar2") {
            EXPECT_EQ(lt->Length, c.Length) << what;
            EXPECT_EQ(lt->Scale, c.Scale) << what;
        }
    }
}

// A label type without population keeps its type: there is nothing to derive it from.
TEST(IGServicesDerivation, LabelTypeWithoutLabelsKeepsItsType)
{
    InitGrammarTestEnvironment();
    std::unique_ptr<TMG> g = TMG::Create();
    g->SuspendChecks();
    TIntOFType *lt = AddOFType(*g, "L", 3, "numeric");
    lt->Length = 7;
    g->ResumeChecks(true);
    g->BeginAtomicAction("Derive data types");
    EXPECT_NO_THROW(g->DeriveDataTypes());
    lt = g->OFTypes->FindByName("L");
    EXPECT_EQ(lt->GetFieldText(5), "numeric");
    EXPECT_EQ(lt->Length, 7);
}

TEST_F(IGServicesTest, PassesBeforeTransformation)
{
    TIntOFType *person = g->OFTypes->FindByName("Person");
    person->Derivable = 1;
    person->Subtype = 1;
    g->MoveDerivableToExpressions();
    // The fixture suspended the checks; the pass returns with them switched on again.
    EXPECT_FALSE(g->ChecksSuspended);
    EXPECT_EQ(g->OFTypes->FindByName("Person")->Derivable, 0);
    EXPECT_EQ(g->ExpRels->FindByCode(PersonExp)->Derivable, 1);
    EXPECT_NE(g->ExpRels->FindByCode(CountryExp)->Derivable, 1);

    g->MarkSubtypeRoles();
    EXPECT_EQ(g->Roles->FindByNumber(PersonNr)->IsSubtypeRole, 1);
    EXPECT_NE(g->Roles->FindByNumber(CountryCode)->IsSubtypeRole, 1);

    // Comes last because it recomputes the flags and could drop the Subtype set by hand above,
    // before the roles have been marked from it.
    g->UpdateSubtypeFlags();
    for (int16_t i = 0; i < g->OFTypes->RecordCount(); ++i) {
        auto *ot = static_cast<TOFType *>(g->OFTypes->GetOFType(i));
        EXPECT_EQ(ot->Subtype == 1, ot->QualifiesAsSubtype()) << ot->Name;
    }
}

TEST_F(IGServicesTest, TupleQuestions)
{
    EXPECT_EQ(g->MaxTupleNumber("Person has Name"), 2);
    EXPECT_EQ(g->MaxTupleNumber("Person lives in Country"), 1);
    EXPECT_EQ(g->MaxTupleNumber("Name"), 0);
    EXPECT_EQ(g->MaxTupleNumberOfExpression(HasNameExp), 2);
    EXPECT_EQ(g->MaxTupleNumberOfExpression(0x8000 | 77), 0);

    EXPECT_TRUE(g->ExpressionFitsTuple(LivesInExp, 1));
    EXPECT_FALSE(g->ExpressionFitsTuple(LivesInExp, 2)); // named roles without cells
    EXPECT_TRUE(g->ExpressionFitsTuple(HasNameExp, 2));
    EXPECT_FALSE(g->ExpressionFitsTuple(0x8000 | 77, 1));

    // An expression naming only role 3: the unnamed role 3.1 has a cell, which matters only when
    // it shares an intra-fact-type UC with a named role.
    const uint16_t partial = 0x8000 | 3;
    AddExpression(*g, partial, "Person has Name");
    AddExpPart(*g, partial, 1, HasNamePerson, "");
    EXPECT_TRUE(g->ExpressionFitsTuple(partial, 1));
    // UC 9 joins the named role 3 with the unnamed 3.1, so the cell of 3.1 in tuple 1 now counts
    // and the answer flips although the population is unchanged.
    AddUC(*g, 9, 0);
    AddUCPart(*g, 9, HasNamePerson);
    AddUCPart(*g, 9, HasNameName);
    EXPECT_FALSE(g->ExpressionFitsTuple(partial, 1));
}

TEST_F(IGServicesTest, RoleReferenceTexts)
{
    TIntOFType *person = g->OFTypes->FindByName("Person");
    EXPECT_EQ(g->RoleReferenceText(*person, LivesInExp, -1, LivesInPerson), "<Person:O1>");
    // An explicit number is printed as given, even though no substitution rule for O3 exists yet;
    // -1 lists the numbers found in the rules.
    EXPECT_EQ(g->RoleReferenceText(*person, LivesInExp, 3, LivesInPerson), "<Person:O3>");
    EXPECT_EQ(g->RoleReferenceText(*person, HasNameExp, -1, HasNameName), "<Person>");
    AddSubstRule(*g, LivesInExp, LivesInPerson, 3);
    EXPECT_EQ(g->RoleReferenceText(*person, LivesInExp, -1, LivesInPerson), "<Person:O1,O3>");

    TIntOFType long60 = *person;
    long60.Name = std::string(60, 'x');
    AddSubstRule(*g, LivesInExp, LivesInCountry, 3);
    EXPECT_EQ(g->RoleReferenceText(long60, LivesInExp, -1, LivesInCountry), "<" + std::string(60, 'x') + ":O2,O3>");
}

TEST_F(IGServicesTest, UCHasOtherRole)
{
    EXPECT_FALSE(g->UCHasOtherRole(HasNamePerson, 3));
    EXPECT_FALSE(g->UCHasOtherRole(HasNamePerson, 77));
    AddUCPart(*g, 3, HasNameName);
    EXPECT_TRUE(g->UCHasOtherRole(HasNamePerson, 3));
}

TEST_F(IGServicesTest, DeletingARoleTakesItsConstraintsAndPopulation)
{
    TIntRole *role = g->Roles->FindByNumber(LivesInPerson);
    // The cascade takes the role out of its table and hands that same record to the caller, who
    // owns it from then on.
    std::unique_ptr<TMRecord> out = g->DeleteRoleCascade(role);
    ASSERT_EQ(out.get(), role);
    EXPECT_EQ(g->Roles->FindByNumber(LivesInPerson), nullptr);
    EXPECT_EQ(g->SCs->FindByNumber(1), nullptr);     // SC 1 went with its only pair
    EXPECT_EQ(g->SCParts->RecordCount(), 0);
    EXPECT_EQ(g->UCs->FindByNumber(4), nullptr);     // its only role
    EXPECT_EQ(g->UCParts->Find(4, LivesInPerson), nullptr);
    EXPECT_NE(g->UCs->FindByNumber(3), nullptr);
    EXPECT_NE(g->MRCs->FindByNumber(1), nullptr);
    EXPECT_EQ(g->Population->FindByRoleAndTuple(LivesInPerson, 1), nullptr);
    EXPECT_NE(g->Population->FindByRoleAndTuple(LivesInCountry, 1), nullptr);
}

TEST_F(IGServicesTest, DeletingARoleOfAUCAcrossFactTypesDeletesTheWholeUC)
{
    // UC 9 spans fact types 3 and 4. Without one of its roles it would be a different constraint,
    // so its row for LivesInCountry goes as well.
    AddUC(*g, 9, 0);
    AddUCPart(*g, 9, HasNamePerson);
    AddUCPart(*g, 9, LivesInCountry);
    // An intra-fact-type UC with another role keeps its header and loses only this row.
    AddUC(*g, 10, 0);
    AddUCPart(*g, 10, HasNamePerson);
    AddUCPart(*g, 10, HasNameName);
    // A new action separates the deletion from the rows inserted above: the undo below brings UC 9
    // back instead of removing its insertion too.
    g->BeginAtomicAction("Delete role");
    std::unique_ptr<TMRecord> out = g->DeleteRoleCascade(g->Roles->FindByNumber(HasNamePerson));
    EXPECT_EQ(g->UCs->FindByNumber(9), nullptr);
    EXPECT_EQ(g->UCParts->Find(9, LivesInCountry), nullptr);
    EXPECT_EQ(g->UCs->FindByNumber(3), nullptr);
    EXPECT_NE(g->UCs->FindByNumber(10), nullptr);
    EXPECT_NE(g->UCParts->Find(10, HasNameName), nullptr);
    EXPECT_EQ(g->UCParts->Find(10, HasNamePerson), nullptr);
    EXPECT_EQ(g->MRCs->FindByNumber(1), nullptr); // TC 1 went with its only row
    EXPECT_EQ(g->MRCParts->RecordCount(), 0);
    EXPECT_EQ(g->SCs->FindByNumber(1), nullptr);  // SC 1's to-role
    EXPECT_EQ(g->Population->FindByRoleAndTuple(HasNamePerson, 2), nullptr);

    // All of it is one atomic action.
    g->Undo();
    EXPECT_NE(g->UCs->FindByNumber(9), nullptr);
    EXPECT_NE(g->MRCs->FindByNumber(1), nullptr);
    EXPECT_NE(g->SCs->FindByNumber(1), nullptr);
    EXPECT_NE(g->Roles->FindByNumber(HasNamePerson), nullptr);
}

} // namespace
