/*
 * Builds grammars for tests by inserting records straight into the tables of a TMG. The helpers
 * all go through Put, which has the table make a record, fills it and then inserts it. Records
 * refer to each other by name, role number, code or tuple number, so the values passed to separate
 * calls must agree. BuildSampleGrammar prepares the global environment, suspends the checks,
 * inserts types, roles, expressions, constraints and population, and then resumes the checks.
 */
#include "grammar/tests/support/igfixture.h"

#include <functional>

#include "engine/classreg.h"
#include "engine/mdbbase.h"
#include "engine/mdbgeneric.h"
#include "engine/radio.h"
#include "grammar/editlock.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"

void InitGrammarTestEnvironment()
{
    // ClassTypes guards all three calls, so the registrations are done only when the registry has
    // yet to be set up; InitIGClasses below runs on every call.
    if (!ClassTypes) {
        InitClassTypes();
        RegisterMemDBClasses();
        RegisterMemDBGenericClasses();
    }
    InitIGClasses();
    if (!TableChangeStation)
        InitRadioStations();
    if (!EditorLocker)
        InitEditorLocker();
}

namespace igfixture {

namespace {

// T must be the record class that this table makes, because static_cast does not check it. Fill
// runs before the insertion, so the table receives a record with its keys set. The result is not
// owned by the caller and is valid only while the table keeps the record.
template <class T> T *Put(TMTable &Table, const std::function<void(T &)> &Fill)
{
    std::unique_ptr<TMRecord> r = Table.NewRecord();
    auto *typed = static_cast<T *>(r.get());
    Fill(*typed);
    Table.InsertOwned(r);
    return typed;
}

} // namespace

TIntOFType *AddOFType(TMG &G, const std::string &Name, uint8_t Kind, const std::string &DataType)
{
    return Put<TIntOFType>(*G.Tables(igOFTypes), [&](TIntOFType &r) {
        r.Name = Name;
        r.Kind = Kind;
        // Takes the number after the grammar's counter and writes it back, so the next type gets a
        // different one: at counter 5 this record gets 6 and the counter becomes 6.
        r.SyncLink = G.GetOFTypesSyncLink() + 1;
        G.SetOFTypesSyncLink(r.SyncLink);
        if (!DataType.empty())
            r.DataType = DataType;
        else if (Kind == 3)
            r.DataType = "char"; // a label type needs one
        // Only types other than label types get these set to 0; a label type keeps what NewRecord
        // gave it.
        if (Kind != 3) {
            r.Derivable = 0;
            r.Subtype = 0;
        }
    });
}

TIntRole *AddRole(TMG &G, int32_t RoleNo, const std::string &PartOfFT, const std::string &PlayedByOT)
{
    return Put<TIntRole>(*G.Tables(igRoles), [&](TIntRole &r) {
        r.RoleNo = RoleNo;
        // Roles draw on a counter of their own, apart from the one for types.
        r.SyncLink = G.GetRolesSyncLink() + 1;
        G.SetRolesSyncLink(r.SyncLink);
        r.PartOfFT = PartOfFT;
        r.PlayedByOT = PlayedByOT;
    });
}

void AddExpression(TMG &G, uint16_t Code, const std::string &OFType)
{
    Put<TIntExpRel>(*G.Tables(igExpRels), [&](TIntExpRel &r) {
        r.Code = Code;
        r.OFType = OFType;
    });
}

void AddExpPart(TMG &G, uint16_t Code, uint8_t PartNo, int32_t Role, const std::string &Text)
{
    Put<TIntExpPart>(*G.Tables(igExpParts), [&](TIntExpPart &r) {
        r.Code = Code;
        r.PartNo = PartNo;
        r.Role = Role;
        // Empty text leaves the field as NewRecord made it instead of assigning an empty string.
        if (!Text.empty())
            r.Text = Text;
    });
}

void AddSubstRule(TMG &G, uint16_t Code, int32_t Role, uint16_t OTECode)
{
    Put<TIntSubstRule>(*G.Tables(igSubstRules), [&](TIntSubstRule &r) {
        r.Code = Code;
        r.Role = Role;
        r.OTECode = OTECode;
    });
}

// In the sample a cell holds either a label, when a label type plays the role, or the number of a
// tuple of the nominalised type that plays it.
void AddCell(TMG &G, int32_t Role, uint16_t TupleNo, const std::string &Label, uint16_t RefTupleNo)
{
    Put<TIntPopulationPart>(*G.Tables(igPopulation), [&](TIntPopulationPart &r) {
        r.Role = Role;
        r.TupleNo = TupleNo;
        r.RefTupleNo = RefTupleNo;
        if (!Label.empty())
            r.Label = Label;
    });
}

void AddUC(TMG &G, uint16_t UCNo, uint8_t Primary)
{
    Put<TIntUC>(*G.Tables(igUCs), [&](TIntUC &r) {
        r.UCNo = UCNo;
        r.Primary = Primary;
    });
}

void AddUCPart(TMG &G, uint16_t UCNo, int32_t Role)
{
    Put<TIntUCPart>(*G.Tables(igUCParts), [&](TIntUCPart &r) {
        r.UCNo = UCNo;
        r.Role = Role;
    });
}

void AddTCPart(TMG &G, uint16_t TCNo, int32_t Role)
{
    Put<TIntMRCPart>(*G.Tables(igMRCParts), [&](TIntMRCPart &r) {
        r.TCNo = TCNo;
        r.Role = Role;
    });
    // Looked up after the part is inserted, so a second part with the same TCNo finds the header
    // and adds no duplicate.
    if (!G.MRCs->FindByNumber(TCNo))
        Put<TIntMRC>(*G.Tables(igMRCs), [&](TIntMRC &r) { r.TCNo = TCNo; });
}

void AddSCPart(TMG &G, uint16_t SCNo, int32_t FromRole, int32_t ToRole)
{
    Put<TIntSCPart>(*G.Tables(igSCParts), [&](TIntSCPart &r) {
        r.SCNo = SCNo;
        r.FromRole = FromRole;
        r.ToRole = ToRole;
    });
    if (!G.SCs->FindByNumber(SCNo))
        Put<TIntSC>(*G.Tables(igSCs), [&](TIntSC &r) { r.SCNo = SCNo; });
}

// Unlike the TC and SC helpers, AddVCValue adds no header, so a value constraint needs this call
// as well.
void AddVC(TMG &G, uint16_t VCNo, const std::string &LabelType)
{
    Put<TIntVC>(*G.Tables(igVCs), [&](TIntVC &r) {
        r.VCNo = VCNo;
        r.LOT = LabelType;
    });
}

void AddVCValue(TMG &G, uint16_t VCNo, const std::string &Label)
{
    Put<TIntVCPart>(*G.Tables(igVCParts), [&](TIntVCPart &r) {
        r.VCNo = VCNo;
        r.Label = Label;
    });
}

} // namespace igfixture

std::unique_ptr<TMG> BuildSampleGrammar()
{
    using namespace igfixture;
    using namespace sample;
    InitGrammarTestEnvironment();
    std::unique_ptr<TMG> g = TMG::Create();
    TMG &G = *g;
    // Until ResumeChecks the grammar may be incomplete: Person, for one, is inserted before the
    // role that identifies it.
    G.SuspendChecks();
    AddOFType(G, "Nr", 3, "numeric");
    AddOFType(G, "Code", 3, "char");
    AddOFType(G, "Name", 3);
    AddOFType(G, "Person", 2);
    AddOFType(G, "Country", 2);
    AddOFType(G, "Person has Name", 1);
    AddOFType(G, "Person lives in Country", 1);

    // Person is a fact type with one role, played by Nr, and is in turn the player of roles 3 and
    // 4.
    AddRole(G, PersonNr, "Person", "Nr");
    AddRole(G, CountryCode, "Country", "Code");
    AddRole(G, HasNamePerson, "Person has Name", "Person");
    AddRole(G, HasNameName, "Person has Name", "Name");
    AddRole(G, LivesInPerson, "Person lives in Country", "Person");
    AddRole(G, LivesInCountry, "Person lives in Country", "Country");

    AddExpression(G, PersonExp, "Person");
    // This role number marks a literal part; the cast is needed because the constant does not fit
    // a signed 32-bit integer.
    AddExpPart(G, PersonExp, 1, int32_t(0x80000001), "Person");
    AddExpPart(G, PersonExp, 2, PersonNr, "");
    AddExpression(G, CountryExp, "Country");
    AddExpPart(G, CountryExp, 1, int32_t(0x80000001), "Country");
    AddExpPart(G, CountryExp, 2, CountryCode, "");
    AddExpression(G, HasNameExp, "Person has Name");
    AddExpPart(G, HasNameExp, 1, HasNamePerson, "");
    AddExpPart(G, HasNameExp, 2, int32_t(0x80000001), "has name");
    AddExpPart(G, HasNameExp, 3, HasNameName, "");
    AddExpression(G, LivesInExp, "Person lives in Country");
    AddExpPart(G, LivesInExp, 1, LivesInPerson, "");
    AddExpPart(G, LivesInExp, 2, int32_t(0x80000001), "lives in");
    AddExpPart(G, LivesInExp, 3, LivesInCountry, "");
    // Ties a role within an expression to the expression of its player, so tuple 1 can read
    // "Person 7 has name Ann". Roles played by label types need no such rule.
    AddSubstRule(G, HasNameExp, HasNamePerson, PersonExp);
    AddSubstRule(G, LivesInExp, LivesInPerson, PersonExp);
    AddSubstRule(G, LivesInExp, LivesInCountry, CountryExp);

    // The identifying roles 1 and 2 get primary constraints; those on roles 3 and 4 let a person
    // occur once at most in each fact type.
    AddUC(G, 1, 1);
    AddUCPart(G, 1, PersonNr);
    AddUC(G, 2, 1);
    AddUCPart(G, 2, CountryCode);
    AddUC(G, 3, 0);
    AddUCPart(G, 3, HasNamePerson);
    AddUC(G, 4, 0);
    AddUCPart(G, 4, LivesInPerson);
    AddTCPart(G, 1, HasNamePerson);
    // The population below obeys this: person 1 is the only one with a residence and also has a
    // name. Both persons have names, as TC 1 asks.
    AddSCPart(G, 1, LivesInPerson, HasNamePerson);
    AddVC(G, 1, "Code");
    AddVCValue(G, 1, "NL");
    AddVCValue(G, 1, "BE");

    AddCell(G, PersonNr, 1, "7");
    AddCell(G, PersonNr, 2, "8");
    AddCell(G, CountryCode, 1, "NL");
    AddCell(G, CountryCode, 2, "BE");
    // Refers to Person tuple 1, the person with Nr 7, so together with the next cell it says that
    // 7 is named Ann.
    AddCell(G, HasNamePerson, 1, "", 1);
    AddCell(G, HasNameName, 1, "Ann");
    AddCell(G, HasNamePerson, 2, "", 2);
    AddCell(G, HasNameName, 2, "Bob");
    AddCell(G, LivesInPerson, 1, "", 1);
    AddCell(G, LivesInCountry, 1, "", 1);
    G.ResumeChecks(true);
    // Comes last, so that neither the inserts nor resuming the checks leaves the grammar marked as
    // changed.
    G.SetModified(false);
    return g;
}
