#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "expressions/expcache.h"
#include "glr/glr.h"
#include "glr/tests/support/glrfixture.h"
#include "grammar/editlock.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/tests/support/igfixture.h"
#include "grammar/valuetexts.h"

namespace {

using namespace igfixture;
using namespace sample;
using Lines = std::vector<std::string>;

constexpr int32_t Role(uint16_t Major, uint16_t Minor = 0) { return int32_t((uint32_t(Major) << 16) | Minor); }
constexpr int32_t Text = int32_t(0x80000001);

Lines LogOf(const TGLR &G)
{
    Lines lines;
    for (int i = 0; i < G.Log.Count(); ++i)
        lines.push_back(G.Log.Strings(i));
    return lines;
}

Lines Only(const Lines &Rows, const std::string &Prefix)
{
    Lines kept;
    for (const std::string &row : Rows)
        if (row.rfind(Prefix, 0) == 0)
            kept.push_back(row);
    return kept;
}

// The sample grammar with no optional role; Person identified by roles 1 (Nr) and 5 (Name) when
// asked, with UC 1 over both.
class GLRLexicalizeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        cache = std::make_unique<TExpCache>(); // before the grammar, so that it follows it
        g = BuildSampleGrammar();
        EditorLocker->ClearReadOnly();
        g->SuspendChecks();
        for (int16_t i = 0; i < g->Roles->RecordCount(); ++i)
            g->Roles->GetRole(i)->Optional = 0;
    }
    void IdentifyPersonByTwoRoles()
    {
        AddRole(*g, Role(5), "Person", "Name")->Optional = 0;
        AddExpPart(*g, PersonExp, 3, Text, "named");
        AddExpPart(*g, PersonExp, 4, Role(5), "");
        AddUCPart(*g, 1, Role(5));
        AddCell(*g, Role(5), 1, "Al");
        AddCell(*g, Role(5), 2, "Bo");
    }
    void Begin()
    {
        g->ResumeChecks(true);
        before = Snapshot(*g);
        g->BeginAtomicAction("Test");
        g->SuspendChecks();
        glr = std::make_unique<TGLR>(g.get(), cache.get());
    }
    void ExpectUndoRestores()
    {
        g->RollBackTo(1);
        EXPECT_EQ(Snapshot(*g), before);
    }
    TIntRole &R(int32_t No) { return *g->Roles->FindByNumber(No); }

    std::unique_ptr<TExpCache> cache;
    std::unique_ptr<TMG> g;
    std::unique_ptr<TGLR> glr;
    Lines before;
};

TEST_F(GLRLexicalizeTest, ASingleIdentifyingRoleKeepsTheRoleNumber)
{
    Begin();
    glr->LexicalizeRoleRecursive(R(HasNamePerson), true);
    EXPECT_EQ(Rows(*g->Roles).at(2), "3|Person has Name|Nr||||No|||||0|3|");
    // Its cells take the labels, its expression reads the identifying sentence, the UC follows
    // the identifying UC, and as the role is mandatory an equality (SC 2 and 3) ties it to role 1.
    EXPECT_EQ(Only(Rows(*g->Population), "3|"), (Lines{"3|1||7", "3|2||8"}));
    EXPECT_EQ(Only(Rows(*g->ExpParts), "F1|"), (Lines{"F1|1||Person", "F1|2|3|", "F1|3||has name", "F1|4|3.1|"}));
    EXPECT_EQ(Rows(*g->UCs), (Lines{"1|Yes||", "2|Yes||", "4|No||", "5|Yes||"}));
    EXPECT_EQ(Only(Rows(*g->UCParts), "5|"), (Lines{"5|3"}));
    EXPECT_EQ(Rows(*g->SCParts), (Lines{"1|4|3", "2|3|1", "3|1|3"}));
    EXPECT_EQ(Rows(*g->SCs), (Lines{"1|", "2|During lexicalizing generated EC", "3|During lexicalizing generated EC"}));
    ExpectUndoRestores();
}

// The new role is optional when the role or its identifying role is optional ("Optional?" Yes);
// a null, never set, counts as mandatory, as the key editor and the schema read it, so that the
// primary UC the role comes into keeps a mandatory column.
TEST_F(GLRLexicalizeTest, TheNewRoleIsOptionalWhenTheRoleOrItsIdentifyingRoleIsOptional)
{
    struct Case {
        uint8_t RoleOptional, IdentOptional, Expected;
    } cases[] = {{0, 0, 0}, {255, 255, 0}, {255, 0, 0}, {1, 0, 1}, {0, 1, 1}, {1, 255, 1}, {255, 1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.RoleOptional) + " " + std::to_string(c.IdentOptional));
        SetUp();
        R(HasNamePerson).Optional = c.RoleOptional;
        R(PersonNr).Optional = c.IdentOptional;
        Begin();
        glr->LexicalizeRoleRecursive(R(HasNamePerson), true);
        EXPECT_EQ(unsigned(R(HasNamePerson).Optional), unsigned(c.Expected));
        SetUp();
        IdentifyPersonByTwoRoles();
        R(HasNamePerson).Optional = c.RoleOptional;
        R(PersonNr).Optional = c.IdentOptional;
        Begin();
        glr->LexicalizeRoleRecursive(R(HasNamePerson), true);
        EXPECT_EQ(unsigned(R(Role(3, 2)).Optional), unsigned(c.Expected)); // identified by role 1
        EXPECT_EQ(unsigned(R(Role(3, 3)).Optional), unsigned(c.RoleOptional == 1 ? 1 : 0)); // by role 5
    }
}

TEST_F(GLRLexicalizeTest, TwoIdentifyingRolesGiveTwoNewRoles)
{
    IdentifyPersonByTwoRoles();
    Begin();
    glr->LexicalizeRoleRecursive(R(HasNamePerson), true);
    // 3.1 is taken: the new roles are 3.2 (Nr) and 3.3 (Name); role 3 is gone with SC 1 and TC 1.
    EXPECT_EQ(Only(Rows(*g->Roles), "3"),
              (Lines{"3.1|Person has Name|Name||||No|||||0|4|", "3.2|Person has Name|Nr||||No|||||0|8|",
                     "3.3|Person has Name|Name||||No|||||0|9|"}));
    EXPECT_EQ(Rows(*g->SCParts), (Lines{"2|3.2|1", "2|3.3|5", "3|1|3.2", "3|5|3.3"}));
    EXPECT_EQ(Rows(*g->SCs), (Lines{"2|During lexicalizing generated EC", "3|During lexicalizing generated EC"}));
    EXPECT_TRUE(Rows(*g->MRCParts).empty());
    EXPECT_EQ(Only(Rows(*g->UCParts), "5|"), (Lines{"5|3.2", "5|3.3"}));
    EXPECT_EQ(g->UCs->FindByNumber(3), nullptr);
    EXPECT_EQ(Only(Rows(*g->ExpParts), "F1|"), (Lines{"F1|1||Person", "F1|2|3.2|", "F1|3||named", "F1|4|3.3|",
                                                     "F1|5||has name", "F1|6|3.1|"}));
    EXPECT_EQ(Only(Rows(*g->Population), "3."),
              (Lines{"3.1|1||Ann", "3.1|2||Bob", "3.2|1||7", "3.2|2||8", "3.3|1||Al", "3.3|2||Bo"}));
    ExpectUndoRestores();
}

TEST_F(GLRLexicalizeTest, ColumnFixesOfTheNewRoles)
{
    IdentifyPersonByTwoRoles();
    struct Case {
        uint8_t RoleType, IdentType;
        Lines Fixes; // of the new roles 3.2 and 3.3: fix and type
    };
    const std::vector<Case> cases = {
        {1, 1, {"AB|Prefix", "A|Prefix"}},
        {2, 2, {"BA|Postfix", "A|Postfix"}},
        {3, 3, {"A|Replace", "A|Replace"}},
        // An identifying role with another type: every new role takes its identifying role's own.
        {1, 2, {"B|Postfix", "|"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.RoleType) * 10 + c.IdentType);
        g->SuspendChecks();
        R(HasNamePerson).ColumnFix = "A";
        R(HasNamePerson).ColumnFixType = c.RoleType;
        R(PersonNr).ColumnFix = "B";
        R(PersonNr).ColumnFixType = c.IdentType;
        Begin();
        glr->LexicalizeRole(R(HasNamePerson), {&R(PersonNr), &R(Role(5))});
        Lines fixes;
        for (int32_t no : {Role(3, 2), Role(3, 3)})
            fixes.push_back(R(no).GetFieldText(3) + "|" + R(no).GetFieldText(4));
        EXPECT_EQ(fixes, c.Fixes);
        ExpectUndoRestores();
    }
}

TEST_F(GLRLexicalizeTest, NestedIdentificationIsResolvedInnermostFirst)
{
    // Code becomes a nominalised type identified by role 7 (played by the label type Text).
    AddOFType(*g, "Text", 3);
    g->OFTypes->FindByName("Code")->Kind = 2;
    AddRole(*g, Role(7), "Code", "Text")->Optional = 0;
    AddExpression(*g, 3, "Code");
    AddExpPart(*g, 3, 1, Role(7), "");
    AddSubstRule(*g, CountryExp, CountryCode, 3);
    Begin();
    glr->LexicalizeRoleRecursive(R(LivesInCountry), true);
    EXPECT_EQ(R(CountryCode).PlayedByOT, "Text");
    EXPECT_EQ(R(LivesInCountry).PlayedByOT, "Text");
    ExpectUndoRestores();
}

TEST_F(GLRLexicalizeTest, RecursiveAndUnidentifiedRolesAreRefused)
{
    AddExpPart(*g, PersonExp, 3, HasNamePerson, ""); // Person identified through role 3 itself
    Begin();
    try {
        glr->LexicalizeRoleRecursive(R(HasNamePerson), true);
        FAIL();
    } catch (const EGLRRecursiveStructure &e) {
        EXPECT_STREQ(e.what(), "Recursive structure detected : Role 3");
    }
    EXPECT_EQ(Snapshot(*g), before);

    // Role 4.1 without a substitution rule: no identifying roles.
    g->SubstRules->Delete(g->SubstRules->Find(LivesInExp, LivesInCountry, CountryExp));
    try {
        glr->LexicalizeRoleRecursive(R(LivesInCountry), true);
        FAIL();
    } catch (const EGLR &e) {
        EXPECT_STREQ(e.what(), "Role 4.1 cannot be lexicalized: its player has no identifying roles.");
    }
}

TEST_F(GLRLexicalizeTest, TheOperationLeavesALexicalGrammar)
{
    IdentifyPersonByTwoRoles();
    AddTCPart(*g, 5, LivesInCountry); // a TC that lexicalising keeps until its last step
    Begin();
    glr->Lexicalizing();
    EXPECT_EQ(LogOf(*glr), (Lines{"ACTION : Lexicalizing", "ACTION : Lexicalizing proposal",
                                  "ACTION : Lexicalizing proposal", "END ACTION : Lexicalizing"}));
    EXPECT_TRUE(g->AllRolesLexical());
    for (int16_t i = 0; i < g->Roles->RecordCount(); ++i) {
        EXPECT_NE(g->Roles->GetRole(i)->Lexicalize, 1) << i;
        EXPECT_NE(g->Roles->GetRole(i)->Groupable, 1) << i;
    }
    for (int16_t i = 0; i < g->OFTypes->RecordCount(); ++i) {
        EXPECT_NE(g->OFTypes->GetOFType(i)->Kind, 2) << i;
        EXPECT_NE(g->OFTypes->GetOFType(i)->Subtype, 1) << i;
    }
    for (int16_t i = 0; i < g->ExpRels->RecordCount(); ++i)
        EXPECT_TRUE(g->ExpRels->GetExpRel(i)->Code & 0x8000) << i;
    EXPECT_TRUE(Rows(*g->MRCParts).empty());
    EXPECT_FALSE(Rows(*g->MRCs).empty()); // the TC records are left alone
    for (int16_t i = 0; i < g->UCs->RecordCount(); ++i)
        EXPECT_TRUE(g->UCParts->IsIntraUC(g->UCs->GetUC(i)->UCNo)) << i;
    EXPECT_FALSE(g->ChecksSuspended);
    EXPECT_EQ(g->LevelNames.Strings(g->LevelNames.Count() - 1), "Lexicalizing");
    ExpectUndoRestores();
}

TEST_F(GLRLexicalizeTest, ARecursiveStructureEndsTheOperationThroughItsFrame)
{
    AddExpPart(*g, PersonExp, 3, HasNamePerson, "");
    Begin();
    EXPECT_THROW(glr->Lexicalizing(), EGLRRecursiveStructure);
    EXPECT_EQ(LogOf(*glr).back(), "END ACTION : Lexicalizing");
    EXPECT_FALSE(g->ChecksSuspended);
    ExpectUndoRestores();
}

TEST_F(GLRLexicalizeTest, APairOfTheRoleIntoItsIdentifyingRoleMovesToTheNewRole)
{
    IdentifyPersonByTwoRoles();
    AddSCPart(*g, 9, HasNamePerson, PersonNr); // role 3 is a subset of Person's Nr
    Begin();
    glr->LexicalizeRoleRecursive(R(HasNamePerson), true);
    EXPECT_EQ(Only(Rows(*g->SCParts), "9|"), (Lines{"9|3.2|1"}));
    EXPECT_EQ(Only(Rows(*g->SCParts), "10|"), (Lines{"10|3.2|1", "10|3.3|5"})); // the equality
    ExpectUndoRestores();
}

TEST_F(GLRLexicalizeTest, GeneratedSubsetConstraintsThatNoSentenceCoversAreDropped)
{
    R(LivesInCountry).Optional = 1; // F2 names an optional role: it does not count
    AddSCPart(*g, 6, HasNameName, HasNamePerson);
    AddSCPart(*g, 7, HasNameName, HasNamePerson);
    AddSCPart(*g, 8, LivesInCountry, LivesInPerson);
    g->SCs->FindByNumber(7)->Comment = GeneratedSCComment;
    g->SCs->FindByNumber(8)->Comment = GeneratedSCComment;
    Begin();
    glr->DropGeneratedSCs();
    EXPECT_EQ(Rows(*g->SCs), (Lines{"1|", "6|", "7|During lexicalizing generated SC"}));
    ExpectUndoRestores();
}

} // namespace
