// Record rules on post, numbering, constraint headers and record operations of the grammar.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/mdbexcept.h"
#include "engine/mdbview.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/tests/support/igfixture.h"
#include "grammar/valuetexts.h"

namespace {

using namespace sample;

// Every TEST_F gets its own IgRules object, so a test may edit, delete or even free the sample
// grammar without affecting the next one.
class IgRules : public ::testing::Test {
protected:
    void SetUp() override { G = BuildSampleGrammar(); }

    template <class T> std::unique_ptr<TMRecord> New(int16_t Table, const std::function<void(T &)> &Fill)
    {
        std::unique_ptr<TMRecord> r = G->Tables(Table)->NewRecord();
        Fill(static_cast<T &>(*r));
        return r;
    }
    int Count(int16_t Table) { return G->Tables(Table)->RecordCount(); }

    // Owns the grammar with its tables. The record pointers the tests get from Find calls are
    // plain pointers into those tables, so they must not be used after G is rebuilt or reset.
    std::unique_ptr<TMG> G;
};

// A record built for a table; Setup runs first (with checks suspended).
struct RuleCase {
    // Passed to SCOPED_TRACE, so a failed expectation names its case although all cases share one
    // loop.
    const char *Name;
    // Has to fit the record type that Fill casts to, because the cast itself is unchecked.
    int16_t Table;
    std::function<void(TMRecord &)> Fill;
    // When true, only the insert under test runs with checks suspended. Rules within one record
    // still raise then, while references to other tables are let through: a role played by "Nope"
    // fails normally and passes when suspended.
    bool Suspended;
    std::string Message; // empty: the insert passes
    // Optional. It adds rows the case depends on, and the row counts are taken after it, so those
    // rows are not counted as a change.
    std::function<void(TMG &)> Setup = nullptr;
};

// Wraps a filler for one record type so that fillers of all types fit RuleCase::Fill. T must be
// given explicitly, because it cannot be deduced from a lambda. The static_cast does no check, so
// T must be the record type of the case's table.
template <class T> std::function<void(TMRecord &)> F(std::function<void(T &)> Fill)
{
    return [Fill](TMRecord &r) { Fill(static_cast<T &>(r)); };
}

// Builds the expected text of a failed reference, including the bare carriage return before the
// value. Ref("Role", "9.1", "Role") gives "Could not locate value of field 'Role'", the return,
// then "(value = '9.1') in table 'Role'."
std::string Ref(const std::string &Column, const std::string &Value, const std::string &Table)
{
    return "Could not locate value of field '" + Column + "'\r(value = '" + Value + "') in table '" + Table + "'.";
}

// Marks a role field as empty. In the case of a part of missing expression O9 it leaves only the
// text filled, so the rule that role and text exclude each other is met and the Exp reference is
// what fails.
const int32_t NullRole = NullRoleNumber;

TEST_F(IgRules, EachRuleRaisesItsMessageAndLeavesTheTablesAlone)
{
    // Fills a fact type that passes. Derivable and Subtype are set to 0 because a fact type needs
    // both, and 0 counts as a value. Cases built on it then spoil one field, for example Subtype =
    // 255, which is the null value and raises "is required".
    auto ft = [](TIntOFType &r) {
        r.Name = "New";
        r.Kind = ofkFactType;
        r.Derivable = 0;
        r.Subtype = 0;
    };
    // Fills a label type that passes. Derivable and Subtype stay untouched because a label type
    // must leave them null, and even 0 raises "must be empty".
    auto label = [](TIntOFType &r) {
        r.Name = "New";
        r.Kind = ofkLabelType;
        r.DataType = "char";
    };
    // Null is written as 255 in the flags, 0xFFFF in the tuple reference and "\xFF" in texts.
    // Expression numbers with the high bit set belong to fact types: 0x8009 is reported as F9,
    // plain 9 as O9. A role number shows its minor part only when that is not 0, so (9, 1) reads
    // 9.1 and (9, 0) reads 9. The fillers hold ft and label by reference, so both must stay in
    // scope while the cases run.
    const std::vector<RuleCase> cases = {
        {"fact type without Derivable?, suspended", igOFTypes,
         F<TIntOFType>([](TIntOFType &r) { r.Name = "New"; r.Kind = ofkFactType; }), true,
         "Field 'Derivable?' is required."},
        {"fact type without Subtype?", igOFTypes, F<TIntOFType>([&](TIntOFType &r) { ft(r); r.Subtype = 255; }),
         false, "Field 'Subtype?' is required."},
        {"fact type with a data type", igOFTypes, F<TIntOFType>([&](TIntOFType &r) { ft(r); r.DataType = "char"; }),
         true, "Field 'Data Type' must be empty."},
        {"fact type with a length", igOFTypes, F<TIntOFType>([&](TIntOFType &r) { ft(r); r.Length = 5; }), false,
         "Field 'Length' must be empty."},
        {"fact type with a scale", igOFTypes, F<TIntOFType>([&](TIntOFType &r) { ft(r); r.Scale = 2; }), false,
         "Field 'Scale' must be empty."},
        {"plain fact type", igOFTypes, F<TIntOFType>(ft), false, ""},
        {"label type with Derivable?", igOFTypes, F<TIntOFType>([&](TIntOFType &r) { label(r); r.Derivable = 0; }),
         false, "Field 'Derivable?' must be empty."},
        {"label type with Subtype?", igOFTypes, F<TIntOFType>([&](TIntOFType &r) { label(r); r.Subtype = 1; }),
         true, "Field 'Subtype?' must be empty."},
        {"label type without a data type", igOFTypes,
         F<TIntOFType>([&](TIntOFType &r) { label(r); r.DataType = "\xFF"; r.Length = 10; }), false,
         "Field 'Data Type' is required."},
        {"label type with length and scale", igOFTypes,
         F<TIntOFType>([&](TIntOFType &r) { label(r); r.Length = 10; r.Scale = 2; }), false, ""},

        {"role of a missing fact type", igRoles, F<TIntRole>([](TIntRole &r) { r.SetValues("Nope", "Nr", "", 0); }),
         false, Ref("Part of FT", "Nope", "OTFT")},
        {"role with a missing player", igRoles,
         F<TIntRole>([](TIntRole &r) { r.SetValues("Person has Name", "Nope", "", 0); }), false,
         Ref("Played by OT", "Nope", "OTFT")},
        {"role with a missing player, suspended", igRoles,
         F<TIntRole>([](TIntRole &r) { r.SetValues("Person has Name", "Nope", "", 0); }), true, ""},
        {"player found without letter case", igRoles,
         F<TIntRole>([](TIntRole &r) { r.SetValues("person HAS name", "nr", "", 0); }), false, ""},

        {"expression type of a missing type", igExpRels,
         F<TIntExpRel>([](TIntExpRel &r) { r.SetValues(9, "Nope", 0); }), false, Ref("OTFT", "Nope", "OTFT")},

        {"expression part with neither role nor text, suspended", igExpParts,
         F<TIntExpPart>([](TIntExpPart &r) { r.Code = PersonExp; r.PartNo = 9; }), true,
         "The fields 'Role', 'Text' exclude each other."},
        {"expression part with role and text", igExpParts,
         F<TIntExpPart>([](TIntExpPart &r) { r.SetValues(PersonExp, 9, PersonNr, "x"); }), false,
         "The fields 'Role', 'Text' exclude each other."},
        {"expression part of a missing expression", igExpParts,
         F<TIntExpPart>([](TIntExpPart &r) { r.SetValues(9, 1, NullRole, "x"); }), false,
         Ref("Exp", "O9", "Expression")},
        {"expression part with a missing role", igExpParts,
         F<TIntExpPart>([](TIntExpPart &r) { r.SetValues(PersonExp, 9, MakeRoleNumber(9, 1), "\xFF"); }), false,
         Ref("Role", "9.1", "Role")},

        {"substitution to a fact type expression, suspended", igSubstRules,
         F<TIntSubstRule>([](TIntSubstRule &r) { r.SetValues(HasNameExp, HasNameName, HasNameExp); }), true,
         "Field 'OTE Exp' has an invalid value\r(value = 'F1')."},
        {"substitution of a missing expression", igSubstRules,
         F<TIntSubstRule>([](TIntSubstRule &r) { r.SetValues(0x8009, HasNameName, PersonExp); }), false,
         Ref("Exp", "F9", "Expression")},
        {"substitution of a missing role", igSubstRules,
         F<TIntSubstRule>([](TIntSubstRule &r) { r.SetValues(HasNameExp, MakeRoleNumber(9, 0), PersonExp); }),
         false, Ref("Non-lex Role", "9", "Role")},
        {"substitution to a missing object type expression", igSubstRules,
         F<TIntSubstRule>([](TIntSubstRule &r) { r.SetValues(HasNameExp, HasNameName, 7); }), false,
         Ref("OTE Exp", "O7", "Expression")},

        {"cell with reference and label", igPopulation,
         F<TIntPopulationPart>([](TIntPopulationPart &r) { r.SetValues(PersonNr, 9, 3, "x"); }), true,
         "The fields 'Ref Tuple No.', 'Label' exclude each other."},
        {"cell with neither reference nor label", igPopulation,
         F<TIntPopulationPart>([](TIntPopulationPart &r) { r.SetValues(PersonNr, 9, 0xFFFF, "\xFF"); }), false, ""},
        {"cell of a missing role", igPopulation,
         F<TIntPopulationPart>([](TIntPopulationPart &r) { r.SetValues(MakeRoleNumber(9, 2), 1, 0xFFFF, "x"); }),
         false, Ref("Role", "9.2", "Role")},

        {"UC without parts", igUCs, F<TIntUC>([](TIntUC &r) { r.SetValues(9, 0); }), false,
         Ref("UC No.", "9", "UC for Role(s)")},
        {"first part of a new UC", igUCParts, F<TIntUCPart>([](TIntUCPart &r) { r.SetValues(9, PersonNr); }), false,
         Ref("UC", "9", "UC")},
        {"first part of a new UC, suspended", igUCParts,
         F<TIntUCPart>([](TIntUCPart &r) { r.SetValues(9, PersonNr); }), true, ""},
        {"UC part of a missing role", igUCParts,
         F<TIntUCPart>([](TIntUCPart &r) { r.SetValues(1, MakeRoleNumber(9, 0)); }), false,
         Ref("Role", "9", "Role")},

        {"TC without parts", igMRCs, F<TIntMRC>([](TIntMRC &r) { r.SetValues(7); }), false,
         Ref("TC No.", "7", "TC for Role(s)")},
        {"first part of a new TC: its header fails", igMRCParts,
         F<TIntMRCPart>([](TIntMRCPart &r) { r.SetValues(5, LivesInPerson); }), false,
         Ref("TC No.", "5", "TC for Role(s)")},
        {"TC part of a missing role", igMRCParts,
         F<TIntMRCPart>([](TIntMRCPart &r) { r.SetValues(1, MakeRoleNumber(9, 0)); }), false,
         Ref("Non-lex Role", "9", "Role")},

        {"SC without pairs", igSCs, F<TIntSC>([](TIntSC &r) { r.SetValues(7); }), false,
         Ref("SC No.", "7", "SC for Roles")},
        {"first pair of a new SC: its header fails", igSCParts,
         F<TIntSCPart>([](TIntSCPart &r) { r.SetValues(5, LivesInPerson, HasNamePerson); }), false,
         Ref("SC No.", "5", "SC for Roles")},
        {"SC pair from a missing role", igSCParts,
         F<TIntSCPart>([](TIntSCPart &r) { r.SetValues(1, MakeRoleNumber(9, 0), HasNamePerson); }), false,
         Ref("From Role", "9", "Role")},
        {"SC pair to a missing role", igSCParts,
         F<TIntSCPart>([](TIntSCPart &r) { r.SetValues(1, LivesInPerson, MakeRoleNumber(9, 1)); }), false,
         Ref("To Role", "9.1", "Role")},

        {"VC without values", igVCs, F<TIntVC>([](TIntVC &r) { r.SetValues(7, "Code"); }), false,
         Ref("VC No.", "7", "VC Value(s)")},
        {"VC of a missing label type", igVCs, F<TIntVC>([](TIntVC &r) { r.SetValues(7, "Nope"); }), false,
         Ref("LOT", "Nope", "OTFT"), [](TMG &g) { igfixture::AddVCValue(g, 7, "x"); }},
        {"value of a missing VC", igVCParts, F<TIntVCPart>([](TIntVCPart &r) { r.SetValues(9, "x"); }), false,
         Ref("VC", "9", "VC")},
    };
    for (const RuleCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Rebuilt for each case, since a passing case leaves its row behind and a suspended case
        // never resumes the checks.
        G = BuildSampleGrammar();
        if (c.Setup) {
            // Setup rows may break references on their own. The value "x" goes in under VC 7
            // before that VC exists, so the later insert of VC 7 finds its value and fails on the
            // missing label type instead of on 'VC No.'.
            G->SuspendChecks();
            c.Setup(*G);
            G->ResumeChecks(true);
        }
        std::vector<int> before;
        // Counts all tables, so before can be indexed by whichever table a case names.
        for (int16_t k = 0; k < IGTableCount; ++k)
            before.push_back(Count(k));
        if (c.Suspended)
            G->SuspendChecks();
        std::unique_ptr<TMRecord> r = G->Tables(c.Table)->NewRecord();
        c.Fill(*r);
        // An empty message means the insert must pass and add exactly one row to its own table.
        // Other tables are not compared here, because an insert may bring further rows along, as a
        // first TC part does with its header.
        if (c.Message.empty()) {
            EXPECT_NO_THROW(G->Tables(c.Table)->InsertOwned(r));
            EXPECT_EQ(Count(c.Table), before[c.Table] + 1);
            continue;
        }
        try {
            // Any exception not derived from EMemDBInvalidRecord leaves the loop and ends the
            // test, so the cases after it would not run.
            G->Tables(c.Table)->InsertOwned(r);
            ADD_FAILURE() << "no exception";
        } catch (const EMemDBInvalidRecord &e) {
            EXPECT_EQ(std::string(e.what()), c.Message);
        }
        // Destroys whatever the failed insert left in r before the tables are compared, so freeing
        // a rejected record is exercised too.
        r.reset();
        // Compares each table numbered below igOpenExps, not just the target. A header created for
        // a first part has to be gone again when the insert fails: the rejected part of TC 5 may
        // leave no row in the TC table either.
        for (int16_t k = 0; k < igOpenExps; ++k)
            EXPECT_EQ(Count(k), before[k]) << "table " << k;
    }
}

TEST_F(IgRules, AnEditedRecordIsCheckedOnPostAndKeepsItsValuesOnFailure)
{
    TIntRole *role = G->Roles->FindByNumber(HasNameName);
    role->BeginEdit();
    role->PlayedByOT = "Nope";
    try {
        // The edit goes through the same reference rule as an insert, so "Nope" raises the message
        // that a new role with that player gets.
        role->Post();
        ADD_FAILURE() << "no exception";
    } catch (const EMemDBReferenceViolation &e) {
        EXPECT_EQ(std::string(e.what()), Ref("Played by OT", "Nope", "OTFT"));
    }
    // Looks the role up again, so the value compared is the one the table holds after the failed
    // post.
    TIntRole *back = G->Roles->FindByNumber(HasNameName);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->PlayedByOT, "Name");
}

// ---- sync links and role numbers

TEST(IgNumbering, SyncLinksComeFromTheCountersAndGoBackOnAFailedViewInsertAndOnUndo)
{
    // Plain TEST has no fixture, so the environment is set up here. The grammar is created empty
    // because the expected numbers rely on counters that have given out nothing yet.
    InitGrammarTestEnvironment();
    std::unique_ptr<TMG> g = TMG::Create();
    auto add = [&](const std::string &Name) {
        std::unique_ptr<TMRecord> r = g->OFTypes->NewRecord();
        // The two 255 values leave Derivable and Subtype null, as a label type requires.
        static_cast<TIntOFType &>(*r).SetValues(Name, ofkLabelType, 255, 255, "char", 0, 0);
        // Taken before the insert, because InsertOwned takes the record over from r. The number is
        // then read from the object that is now in the table.
        auto *typed = static_cast<TIntOFType *>(r.get());
        g->OFTypes->InsertOwned(r);
        return typed;
    };
    EXPECT_EQ(add("A")->SyncLink, 1);
    EXPECT_EQ(add("B")->SyncLink, 2);
    EXPECT_EQ(g->GetOFTypesSyncLink(), 2);

    // A posted edit keeps the number.
    TIntOFType *a = g->OFTypes->FindByName("A");
    a->BeginEdit();
    a->Comment = "edited";
    a->Post();
    EXPECT_EQ(g->OFTypes->FindByName("A")->SyncLink, 1);

    // A view insert that fails gives its number back; the next insert gets it again.
    {
        std::unique_ptr<TMTableView> view = TMTableView::Create("v", g->OFTypes);
        view->Append();
        // The same null flags on a fact type break the rule that Derivable is required, which
        // makes the post below fail.
        static_cast<TIntOFType &>(*view->EditBuffer()).SetValues("C", ofkFactType, 255, 255, "", 0, 0);
        EXPECT_THROW(view->Post(), EMemDBPatternViolation);
        // Read before Cancel, so it is the failed Post that must leave the counter at 2, not the
        // cancelling of the view.
        EXPECT_EQ(g->GetOFTypesSyncLink(), 2);
        view->Cancel();
    }
    EXPECT_EQ(add("C")->SyncLink, 3);

    // Releasing a number below the counter changes nothing; the last one given out goes back.
    g->OFTypes->ReleaseSyncLink(1);
    EXPECT_EQ(g->GetOFTypesSyncLink(), 3);

    // Undo of an atomic action gives the numbers back.
    g->BeginAtomicAction("add");
    add("D");
    EXPECT_EQ(g->GetOFTypesSyncLink(), 4);
    // D took 4. Undo removes it and sets the counter back to 3, so the D added next gets 4 again
    // and no gap remains.
    g->Undo();
    EXPECT_EQ(g->GetOFTypesSyncLink(), 3);
    EXPECT_EQ(g->OFTypes->FindByName("D"), nullptr);
    EXPECT_EQ(add("D")->SyncLink, 4);

    // Roles count on their own counter.
    g->SuspendChecks();
    std::unique_ptr<TMRecord> r = g->Roles->NewRecord();
    static_cast<TIntRole &>(*r).SetValues("A", "B", "", 0);
    auto *role = static_cast<TIntRole *>(r.get());
    g->Roles->InsertOwned(r);
    // The first role gets 1 although the object type counter already stands at 4.
    EXPECT_EQ(role->SyncLink, 1);
    EXPECT_EQ(g->GetRolesSyncLink(), 1);
}

TEST(IgNumbering, NewRoleRecordsStartWithTheNextMajorNumber)
{
    InitGrammarTestEnvironment();
    std::unique_ptr<TMG> g = TMG::Create();
    // An empty table proposes 1.0.
    EXPECT_EQ(static_cast<TIntRole &>(*g->Roles->NewRecord()).RoleNo, MakeRoleNumber(1, 0));
    g->SuspendChecks();
    igfixture::AddRole(*g, MakeRoleNumber(1, 0), "F", "O");
    igfixture::AddRole(*g, MakeRoleNumber(7, 2), "F", "O");
    // The proposal is the highest major number plus one with minor 0. With 1.0 and 7.2 present it
    // is 8.0; the gap from 2 to 6 is not filled.
    EXPECT_EQ(static_cast<TIntRole &>(*g->Roles->NewRecord()).RoleNo, MakeRoleNumber(8, 0));
    // A sibling keeps the major number and takes the given minor one, so 3.0 with 2 gives 3.2.
    EXPECT_EQ(TRoles::SiblingRoleNumber(MakeRoleNumber(3, 0), 2), MakeRoleNumber(3, 2));
    EXPECT_EQ(static_cast<TRole *>(g->Roles->FindByNumber(MakeRoleNumber(7, 2)))->MinorNumber(), 2);
}

// ---- TC and SC headers

TEST_F(IgRules, TCAndSCHeadersComeWithTheirFirstPartAndGoWithTheLast)
{
    G->BeginAtomicAction("tc");
    // Needed for the first part of a new TC. With checks active the header created for it finds no
    // part yet and the insert fails on 'TC No.', as the rule cases show.
    G->SuspendChecks();
    igfixture::AddTCPart(*G, 2, LivesInPerson);
    igfixture::AddTCPart(*G, 2, LivesInCountry);
    G->ResumeChecks(true);
    ASSERT_NE(G->MRCs->FindByNumber(2), nullptr);

    // Deleting one of two parts keeps the header, the last one takes it along.
    G->BeginAtomicAction("delete");
    G->MRCParts->Delete(G->MRCParts->Find(2, LivesInCountry));
    EXPECT_NE(G->MRCs->FindByNumber(2), nullptr);
    G->MRCParts->Delete(G->MRCParts->Find(2, LivesInPerson));
    EXPECT_EQ(G->MRCs->FindByNumber(2), nullptr);
    // TC 1 keeps its own part, so removing empty headers must touch only the TC whose last part
    // went.
    EXPECT_NE(G->MRCs->FindByNumber(1), nullptr);

    // Undo restores header and parts.
    G->Undo();
    EXPECT_NE(G->MRCs->FindByNumber(2), nullptr);
    EXPECT_EQ(G->MRCParts->CountOfTC(2), 2);
    // Undoing the creation removes both.
    G->Undo();
    EXPECT_EQ(G->MRCs->FindByNumber(2), nullptr);
    EXPECT_EQ(G->MRCParts->CountOfTC(2), 0);
    EXPECT_NE(G->MRCs->FindByNumber(1), nullptr);

    // A part moved to another TC by a posted edit takes a new header and leaves no empty one.
    G->SuspendChecks();
    TIntMRCPart *part = G->MRCParts->Find(1, HasNamePerson);
    part->BeginEdit();
    part->TCNo = 3;
    part->Post();
    G->ResumeChecks(true);
    EXPECT_EQ(G->MRCs->FindByNumber(1), nullptr);
    EXPECT_NE(G->MRCs->FindByNumber(3), nullptr);

    // The same for subset constraints.
    G->BeginAtomicAction("sc");
    G->SCParts->DeleteSCParts(1);
    EXPECT_EQ(G->SCs->FindByNumber(1), nullptr);
    // Reverts only the "sc" step. The earlier move to TC 3 stays, which the check on header 3
    // after ClearUndo relies on.
    G->Undo();
    EXPECT_NE(G->SCs->FindByNumber(1), nullptr);
    EXPECT_TRUE(G->SCParts->HasSinglePair(1));

    // Clearing the undo history and freeing the grammar touch nothing (run under the sanitizers).
    G->ClearUndo();
    EXPECT_NE(G->SCs->FindByNumber(1), nullptr);
    EXPECT_NE(G->MRCs->FindByNumber(3), nullptr);
    // Frees the grammar inside the test body, after the history was cleared, instead of leaving it
    // to the fixture's destructor.
    G.reset();
}

// ---- record operations

TEST_F(IgRules, ObjectAndFactTypeOperations)
{
    auto *person = static_cast<TOFType *>(G->OFTypes->FindByName("Person"));
    auto *hasName = static_cast<TOFType *>(G->OFTypes->FindByName("Person has Name"));
    auto *nr = static_cast<TOFType *>(G->OFTypes->FindByName("Nr"));
    EXPECT_TRUE(person->IsUnary());
    EXPECT_FALSE(hasName->IsUnary());
    // UC 1 on Person's Nr role is primary. UC 3 on the Person role of "Person has Name" is not,
    // hence the opposite result for that fact type.
    EXPECT_TRUE(person->HasRoleInPrimaryUC());
    EXPECT_FALSE(hasName->HasRoleInPrimaryUC());
    EXPECT_EQ(person->DisplayName(), "Person");
    EXPECT_TRUE(hasName->AllExpressionsDerivable() == false);
    EXPECT_FALSE(nr->NoRolePlayedByLabelType());
    EXPECT_FALSE(person->NoRolePlayedByLabelType());
    // True here because Person and Country, who play its roles, are both non-lexical. Person
    // itself gives false, since its role is played by the label type Nr.
    EXPECT_TRUE(static_cast<TOFType *>(G->OFTypes->FindByName("Person lives in Country"))->NoRolePlayedByLabelType());
    EXPECT_FALSE(person->IsRecursive());

    // A record outside any table is enough here, because these methods work from its own fields.
    TOFType t;
    t.DataType = "numeric";
    EXPECT_EQ(t.DataTypeText(), "numeric");
    t.Length = 10;
    EXPECT_EQ(t.DataTypeText(), "numeric(10)");
    t.Scale = 2;
    EXPECT_EQ(t.DataTypeText(), "numeric(10,2)");
    // Length 0 means no length, and without a length the scale is left out too: Scale is still 2,
    // yet the text is plain "numeric".
    t.Length = 0;
    EXPECT_EQ(t.DataTypeText(), "numeric");
    t.Reducable = 1;
    // Null in Reduce means no explicit choice, so Reducable decides and the result is true. An
    // explicit 0 overrides it.
    t.Reduce = 255;
    EXPECT_TRUE(t.IsToBeReduced());
    t.Reduce = 0;
    EXPECT_FALSE(t.IsToBeReduced());

    // A role cycle over non-label types is recursive.
    G->SuspendChecks();
    // Closes the loop Person, "Person has Name", Person: the new role makes the fact type a player
    // in Person, while Person already plays a role in the fact type.
    igfixture::AddRole(*G, MakeRoleNumber(20, 0), "Person", "Person has Name");
    EXPECT_TRUE(person->IsRecursive());
}

TEST_F(IgRules, RoleOptionalityFollowsTheExpressions)
{
    auto *hasName = static_cast<TOFType *>(G->OFTypes->FindByName("Person has Name"));
    // A second expression type that leaves out role 3.1 makes that role optional.
    G->SuspendChecks();
    // The high bit makes this a fact type expression, number 3 of its kind. It gets a single part,
    // for the Person role only.
    igfixture::AddExpression(*G, 0x8003, "Person has Name");
    igfixture::AddExpPart(*G, 0x8003, 1, HasNamePerson, "");
    G->ResumeChecks(true);
    // A role is optional if some expression of the fact type leaves it out. The Person role occurs
    // in both expressions and gets 0, the Name role is absent from the new one and gets 1.
    hasName->UpdateRoleOptionality();
    EXPECT_EQ(G->Roles->FindByNumber(HasNamePerson)->Optional, 0);
    EXPECT_EQ(G->Roles->FindByNumber(HasNameName)->Optional, 1);
    EXPECT_TRUE(hasName->HasOptionalRole());
    // The first expression contains the optional Name role. The new one does not, so it has no
    // optional role itself.
    EXPECT_TRUE(G->ExpParts->HasOptionalRole(HasNameExp));
    EXPECT_FALSE(G->ExpParts->HasOptionalRole(0x8003));
}

TEST_F(IgRules, SubtypeWalksEndOnCycles)
{
    G->SuspendChecks();
    igfixture::AddOFType(*G, "S1", ofkFactType);
    igfixture::AddOFType(*G, "S2", ofkFactType);
    for (const char *n : {"S1", "S2"}) {
        TIntOFType *s = G->OFTypes->FindByName(n);
        // AddOFType takes only name and kind here, so the subtype flag is set by a posted edit.
        s->BeginEdit();
        s->Subtype = 1;
        s->Post();
    }
    // S1 has a role played by S2 and S2 one played by S1, so a walk along the players returns to
    // its start.
    igfixture::AddRole(*G, MakeRoleNumber(30, 0), "S1", "S2");
    igfixture::AddRole(*G, MakeRoleNumber(31, 0), "S2", "S1");
    auto *s1 = static_cast<TOFType *>(G->OFTypes->FindByName("S1"));
    EXPECT_TRUE(s1->ReachesThroughSubtypes("S1"));
    // The harder case: the target is never met, so the walk ends only if it notices types it has
    // already visited.
    EXPECT_FALSE(s1->ReachesThroughSubtypes("Nowhere"));
    EXPECT_TRUE(s1->QualifiesAsSubtype() == false || s1->Subtype == 1);
}

TEST_F(IgRules, ColumnNamesAndFixes)
{
    G->SuspendChecks();
    igfixture::AddOFType(*G, "Pair", ofkFactType);
    igfixture::AddRole(*G, MakeRoleNumber(40, 0), "Pair", "Person");
    // Both roles have the same player and no fix yet, so both columns would be called "Person".
    igfixture::AddRole(*G, MakeRoleNumber(40, 1), "Pair", "Person");
    auto *first = static_cast<TRole *>(G->Roles->FindByNumber(MakeRoleNumber(40, 0)));
    auto *second = static_cast<TRole *>(G->Roles->FindByNumber(MakeRoleNumber(40, 1)));
    EXPECT_EQ(first->ColumnName(), "Person");
    EXPECT_EQ(first->ColumnFixText(), "");
    EXPECT_TRUE(first->HasColumnNameConflict());
    EXPECT_TRUE(G->Roles->AnyColumnNameConflict());

    first->MakeColumnFixUnique();
    EXPECT_EQ(first->ColumnFix, "1");
    EXPECT_EQ(first->ColumnFixType, cftPostfix);
    EXPECT_EQ(first->ColumnName(), "Person1");
    EXPECT_EQ(first->ColumnFixText(), "_1");
    // Number 1 would give "Person1" again, so the second role gets 2. Each role receives its own
    // number, and the order of the two calls decides which.
    second->MakeColumnFixUnique();
    EXPECT_EQ(second->ColumnFix, "2");
    EXPECT_FALSE(G->Roles->AnyColumnNameConflict());

    // Prefix, replace, the original player and the alias rule.
    second->BeginEdit();
    second->ColumnFixType = cftPrefix;
    second->Post();
    // The fix goes in front without a separator in the column name, while the fix text puts its
    // underscore on the side facing the player name: "2_" as prefix, "_1" as postfix.
    EXPECT_EQ(second->ColumnName(), "2Person");
    EXPECT_EQ(second->ColumnFixText(), "2_");
    second->BeginEdit();
    second->ColumnFixType = cftReplace;
    // The original player replaces "Person" as base name. The column name stays "2", because the
    // replace type drops the base altogether.
    second->OriginalOT = "Human";
    second->Post();
    EXPECT_EQ(second->ColumnName(), "2");
    EXPECT_EQ(second->BaseColumnName(), "Human");
    TIntOFType *person = G->OFTypes->FindByName("Person");
    person->BeginEdit();
    person->Alias = "Individual";
    person->Post();
    // The base name is worked out on each call, so changing the rule takes effect without posting
    // the role. The initial rule gives the original player "Human", rule 1 the player's alias
    // "Individual", rule 2 the player's own name "Person".
    G->ColumnNameAlgo = 1;
    EXPECT_EQ(second->BaseColumnName(), "Individual");
    EXPECT_EQ(static_cast<TOFType *>(person)->DisplayName(), "Individual");
    G->ColumnNameAlgo = 2;
    EXPECT_EQ(second->BaseColumnName(), "Person");

    // A role outside its table always conflicts.
    TRole loose;
    EXPECT_TRUE(loose.HasColumnNameConflict());
}

TEST_F(IgRules, GroupableLexicalizeAndSingleRoleConstraints)
{
    auto *role = static_cast<TRole *>(G->Roles->FindByNumber(HasNamePerson));
    EXPECT_TRUE(role->HasSingleRoleUC());
    EXPECT_TRUE(role->HasSingleRoleTC());
    EXPECT_FALSE(static_cast<TRole *>(G->Roles->FindByNumber(HasNameName))->HasSingleRoleUC());
    EXPECT_TRUE(role->PlayedByNonLexical());
    EXPECT_FALSE(static_cast<TRole *>(G->Roles->FindByNumber(HasNameName))->PlayedByNonLexical());

    // Person has Name: not a subtype, Person nominalised, UC 3 on the role alone, players differ.
    EXPECT_TRUE(role->UpdateGroupable(false));
    EXPECT_EQ(G->Roles->FindByNumber(HasNamePerson)->Groupable, 1);
    EXPECT_TRUE(role->SubtypeConditionMet && role->PlayerNominalized && role->SingleRoleUC && role->PlayerDiffers);
    // An optional role with optional roles excluded is not groupable (the null value counts as optional).
    EXPECT_FALSE(role->UpdateGroupable(true));
    EXPECT_EQ(G->Roles->FindByNumber(HasNamePerson)->Groupable, 0);
    // Follows from the 0 just stored, so the order matters: after the first call Groupable was
    // still 1.
    EXPECT_FALSE(role->IsToBeGrouped());

    // Works on the whole table: roles played by a non-lexical type get 1, such as Person's, and
    // roles played by a label type get 0, such as Name's.
    G->Roles->UpdateAllLexicalize();
    EXPECT_EQ(G->Roles->FindByNumber(HasNamePerson)->Lexicalize, 1);
    EXPECT_EQ(G->Roles->FindByNumber(HasNameName)->Lexicalize, 0);
    EXPECT_TRUE(role->IsToBeLexicalized());
    // These are the Person role of "Person has Name" and both roles of "Person lives in Country".
    EXPECT_EQ(G->Roles->CountPlayedByNonLexical(), 3);

    auto *part = static_cast<TUCPart *>(G->UCParts->Find(1, PersonNr));
    EXPECT_TRUE(part->IsPrimary());
    EXPECT_FALSE(static_cast<TUCPart *>(G->UCParts->Find(3, HasNamePerson))->IsPrimary());
}

TEST_F(IgRules, ValueListTexts)
{
    auto *vc = static_cast<TVC *>(G->VCs->FindByNumber(1));
    // The VC's own text has braces, while the text for its label type lists the bare values. A
    // label type without a VC gives an empty text.
    EXPECT_EQ(vc->ValueListText(), "{ BE, NL }");
    EXPECT_EQ(G->VCs->LabelTypeValuesText(*G->OFTypes->FindByName("Code")), "BE, NL");
    EXPECT_EQ(G->VCs->LabelTypeValuesText(*G->OFTypes->FindByName("Nr")), "");
    TVC loose;
    loose.VCNo = 9;
    // A VC outside any table has no values to find and gives an empty text, without even the
    // braces.
    EXPECT_EQ(loose.ValueListText(), "");
}

// ---- work records

struct CountedObject : TWorkObject {
    explicit CountedObject(int &C) : Count(C) { ++Count; }
    ~CountedObject() override { --Count; }
    int &Count;
};

TEST_F(IgRules, WorkRecordsOwnTheirObjectsAndBuildTheirTexts)
{
    auto add = [&](uint16_t No, uint16_t Parent, uint16_t Var, const std::string &Text) {
        std::unique_ptr<TMRecord> r = G->OpenExps->NewRecord();
        auto &o = static_cast<TOpenExpPart &>(*r);
        o.SetValues(No, Parent, Var);
        o.Text = Text;
        // Kept for the return value, since r gives the record up on insert.
        auto *typed = &o;
        G->OpenExps->InsertOwned(r);
        return typed;
    };
    // Character 254 is the placeholder in a part's text; the n-th one stands for the child whose
    // third number is n.
    const std::string ph(1, char(254));
    TOpenExpPart *root = add(1, 0, 0, "Person " + ph + " has " + ph);
    add(2, 1, 1, "P1")->FullText = "P1";
    add(3, 1, 2, "Ann")->FullText = "Ann";
    add(4, 3, 1, "deep");
    // Fills the placeholders with the FullText of the direct children: 1 gives "P1", 2 gives
    // "Ann". Child texts are used as they are and not rebuilt, so "deep" under record 3 does not
    // appear.
    root->BuildFullText();
    EXPECT_EQ(root->FullText, "Person P1 has Ann");
    EXPECT_EQ(G->OpenExps->NextRecordNumber(), 5);

    int alive = 0;
    root->EditBox = std::make_unique<CountedObject>(alive);
    std::unique_ptr<TMRecord> copy = root->Clone();
    // The edit box has one owner, so a clone starts without it and the count stays at 1.
    EXPECT_EQ(static_cast<TOpenExpPart &>(*copy).EditBox, nullptr);
    EXPECT_EQ(alive, 1);
    root->FreeEditBox();
    EXPECT_EQ(alive, 0);
    // A new box, so that deleting the record itself can be seen to free it.
    root->EditBox = std::make_unique<CountedObject>(alive);

    // Removes the whole subtree: 2 and 3 as children of the root, and 4 through 3. Only the root
    // is left.
    root->DeleteChildren();
    EXPECT_EQ(G->OpenExps->RecordCount(), 1);
    G->OpenExps->Delete(root);
    EXPECT_EQ(alive, 0);

    // A cache record frees its texts with itself.
    std::unique_ptr<TMRecord> c = G->ExpCacheItems->NewRecord();
    static_cast<TIntExpCacheItem &>(*c).SetValues(HasNameExp, 0, 1);
    // Set before the insert, which takes the record out of c.
    static_cast<TExpCacheItem &>(*c).Text = std::make_unique<CountedObject>(alive);
    G->ExpCacheItems->InsertOwned(c);
    EXPECT_NE(G->ExpCacheItems->FindCachedText(HasNameExp, 0, 1), nullptr);
    // All three numbers belong to the key, so a different second number finds nothing.
    EXPECT_EQ(G->ExpCacheItems->FindCachedText(HasNameExp, 1, 1), nullptr);
    G->ExpCacheItems->Clear();
    EXPECT_EQ(alive, 0);
}

TEST_F(IgRules, DeletingChildrenOfACyclicWorkTreeEnds)
{
    auto add = [&](uint16_t No, uint16_t Parent, uint16_t Var) {
        std::unique_ptr<TMRecord> r = G->OpenExps->NewRecord();
        static_cast<TOpenExpPart &>(*r).SetValues(No, Parent, Var);
        auto *typed = static_cast<TOpenExpPart *>(r.get());
        G->OpenExps->InsertOwned(r);
        return typed;
    };
    // Records 1 and 2 are each other's parent, so a walk down from 1 meets 1 again as a child of
    // 2.
    TOpenExpPart *a = add(1, 2, 1);
    add(2, 1, 1);
    add(3, 3, 1); // its own parent
    a->DeleteChildren();
    EXPECT_EQ(G->OpenExps->FindByRecordNumber(2), nullptr);
    static_cast<TOpenExpPart *>(G->OpenExps->FindByRecordNumber(3))->DeleteChildren();
    // Record 3 is its own child, yet DeleteChildren must not delete the record it was called on.
    EXPECT_NE(G->OpenExps->FindByRecordNumber(3), nullptr);
}

} // namespace
