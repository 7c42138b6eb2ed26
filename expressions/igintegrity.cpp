/*
 * Checks a grammar against nine integrity rules and reports each breach as a text naming the
 * object/fact type, role or expression concerned. Each rule class hands its code, description and
 * flags through TMGRule to TRule; its Check then walks the grammar's records, calling Progress as
 * it goes and Report per finding. The WorkCount methods here return the number of Progress calls
 * the matching Check makes, so the two must change together. The rules share the grammar and the
 * expression cache, but no rule reads another's result. TMGRules builds the set and numbers the
 * rules in the order they are added.
 */
#include "expressions/igintegrity.h"

#include <set>
#include <string>
#include <vector>

#include "engine/mdbbase.h"
#include "engine/mdblist.h"
#include "engine/strutil.h"
#include "expressions/igchanges.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/valuetexts.h"

namespace {

// An Alias equal to this one-byte text counts as no alias, so types without one never conflict in
// C6.
const std::string NullText = "\xFF";

bool IsLabelType(const TIntOFType &T) { return T.Kind == ofkLabelType; }

// Gathers role numbers as a set, so that two collections can be compared with == whatever the
// order of their records. The search object carries the position from call to call, which is why
// each walk starts with a fresh one.
std::set<int32_t> RolesOfFactType(TMG &G, const std::string &Name)
{
    std::set<int32_t> roles;
    TMSearchObj s;
    while (TIntRole *r = G.Roles->FindNextOfFactType(s, Name))
        roles.insert(r->RoleNo);
    return roles;
}

// Gives the role records themselves, in search order. The pointers refer to the grammar's own
// records and are not freed here. C10 uses the first entry as its reference, so an empty list must
// be handled by the caller.
std::vector<TIntRole *> RoleListOfFactType(TMG &G, const std::string &Name)
{
    std::vector<TIntRole *> roles;
    TMSearchObj s;
    while (TIntRole *r = G.Roles->FindNextOfFactType(s, Name))
        roles.push_back(r);
    return roles;
}

// The roles a UC covers, in the same form as RolesOfFactType, so that C2 can compare the two
// directly.
std::set<int32_t> RolesOfUC(TMG &G, uint16_t UCNo)
{
    std::set<int32_t> roles;
    TMSearchObj s;
    while (TIntUCPart *p = G.UCParts->FindNextOfUC(s, UCNo))
        roles.insert(p->Role);
    return roles;
}

} // namespace

// The requested scope is kept apart from the fixed MGRuleScope given to TRule; C9 picks its
// wording by it. AExpCache may be null, which C9 tests before use.
TMGRule::TMGRule(TMG *AIG, TExpCache *AExpCache, uint32_t ARequestedScope, int16_t ANumber, const std::string &ACode,
                 const std::string &ADescription, bool AIsWarning, bool AOffersCorrection)
    : TRule(AIG, ANumber, ACode, MGRuleScope, ADescription, AIsWarning, AOffersCorrection), ExpCache(AExpCache),
      RequestedScope(ARequestedScope)
{
}

// ---- C1

TRuleHasKey::TRuleHasKey(TMG *AIG, TExpCache *AExpCache, uint32_t ARequestedScope, int16_t ANumber)
    : TMGRule(AIG, AExpCache, ARequestedScope, ANumber, "C1", "Every fact type must have an intra UC.", false, false)
{
}

// Check has one loop over the UCs and one over the types: 5 UCs and 3 types give 8 steps.
int32_t TRuleHasKey::WorkCount() { return int32_t(IG->OFTypes->RecordCount()) + IG->UCs->RecordCount(); }

// Works in two passes with Status as the mark: the first sets it to 1 on each type that has an
// intra UC, the second reports the types still at 0. This overwrites whatever Status held before.
void TRuleHasKey::Check()
{
    // A mark left from an earlier run would hide a type that has lost its UC.
    IG->OFTypes->SetAllStatus(0);
    for (int16_t i = 0; i < IG->UCs->RecordCount(); ++i) {
        Progress();
        TIntUC *uc = IG->UCs->GetUC(i);
        TMSearchObj s;
        TIntUCPart *first = IG->UCParts->FindNextOfUC(s, uc->UCNo);
        TIntRole *role = first ? IG->Roles->FindByNumber(first->Role) : nullptr;
        // The role of the UC's first part yields the candidate fact type, and UCWithinFactType
        // must confirm it. A UC without parts, or whose first role is missing, marks nothing.
        if (!role || !IG->UCParts->UCWithinFactType(role->PartOfFT, uc->UCNo))
            continue;
        TIntOFType *ft = IG->OFTypes->FindByName(role->PartOfFT);
        // A second UC on the same type causes no second edit.
        if (ft && ft->Status != 1) {
            ft->BeginEdit();
            ft->Status = 1;
            ft->Post();
        }
    }
    for (int16_t i = 0; i < IG->OFTypes->RecordCount(); ++i) {
        Progress();
        TIntOFType *t = IG->OFTypes->GetOFType(i);
        if (!IsLabelType(*t) && t->Status == 0)
            Report("The fact type %s has no intra UC.", {t->Name});
    }
}

// ---- C2

TRuleNSterk::TRuleNSterk(TMG *AIG, TExpCache *AExpCache, uint32_t ARequestedScope, int16_t ANumber)
    : TMGRule(AIG, AExpCache, ARequestedScope, ANumber, "C2",
              "The N rule must be valid for every nominalized fact type.", true, false)
{
}

int32_t TRuleNSterk::WorkCount() { return IG->OFTypes->RecordCount(); }

// The roles of a nominalized fact type must be matched exactly by each of its intra UCs and by
// each of its expressions. With roles {4, 5}, a UC on {4} is reported and one on {4, 5} is
// accepted.
void TRuleNSterk::Check()
{
    for (int16_t i = 0; i < IG->OFTypes->RecordCount(); ++i) {
        Progress();
        TIntOFType *t = IG->OFTypes->GetOFType(i);
        // Subtypes are left to C4 and C10.
        if (t->Kind != ofkNominalizedFactType || t->Subtype == 1)
            continue;
        const std::set<int32_t> roles = RolesOfFactType(*IG, t->Name);
        bool found = false;
        for (int16_t u = 0; u < IG->UCs->RecordCount(); ++u) {
            TIntUC *uc = IG->UCs->GetUC(u);
            if (!IG->UCParts->UCWithinFactType(t->Name, uc->UCNo))
                continue;
            found = true;
            if (RolesOfUC(*IG, uc->UCNo) != roles)
                Report("The N rule is not valid for %s. UC %s should cover all N roles.",
                       {t->Name, std::to_string(uc->UCNo)});
        }
        // Without any intra UC the loop above compares nothing, so the absence needs its own
        // message.
        if (!found)
            Report("The fact type %s has no intra UC.", {t->Name});
        for (int16_t e = 0; e < IG->ExpRels->RecordCount(); ++e) {
            TIntExpRel *exp = IG->ExpRels->GetExpRel(e);
            if (exp->OFType != t->Name)
                continue;
            // Parts with the null role number name no role and must stay out, or the set would
            // differ from the type's roles. A role used twice in one expression counts once.
            std::set<int32_t> named;
            TMSearchObj s;
            while (TIntExpPart *p = IG->ExpParts->FindNextOfExpression(s, exp->Code))
                if (p->Role != NullRoleNumber)
                    named.insert(p->Role);
            if (named != roles)
                Report("The N rule is not valid for %s. %s should contain all N roles.",
                       {t->Name, ExpCodeToText(exp->Code, false)});
        }
    }
}

// ---- C3

TRuleN1::TRuleN1(TMG *AIG, TExpCache *AExpCache, uint32_t ARequestedScope, int16_t ANumber)
    : TMGRule(AIG, AExpCache, ARequestedScope, ANumber, "C3", "The N-1 rule must be valid for every fact type.", true,
              false)
{
}

int32_t TRuleN1::WorkCount() { return IG->OFTypes->RecordCount(); }

// An intra UC may leave out at most one role of its fact type. The search stops at the first UC
// that is too narrow, so a type gets one message however many of its UCs break the rule.
void TRuleN1::Check()
{
    for (int16_t i = 0; i < IG->OFTypes->RecordCount(); ++i) {
        Progress();
        TIntOFType *t = IG->OFTypes->GetOFType(i);
        if (IsLabelType(*t) || t->Kind == ofkNominalizedFactType || t->Subtype == 1)
            continue;
        const size_t n = RolesOfFactType(*IG, t->Name).size();
        bool found = false, violated = false;
        for (int16_t u = 0; u < IG->UCs->RecordCount() && !violated; ++u) {
            TIntUC *uc = IG->UCs->GetUC(u);
            if (!IG->UCParts->UCWithinFactType(t->Name, uc->UCNo))
                continue;
            found = true;
            size_t m = 0;
            TMSearchObj s;
            while (IG->UCParts->FindNextOfUC(s, uc->UCNo))
                ++m;
            // Written as an addition because the counts are unsigned: n - 1 would wrap around for
            // a type without roles. With n = 3, a UC of 2 roles passes (3 < 3 is false) and one of
            // 1 role fails (2 < 3).
            violated = m + 1 < n;
        }
        if (violated)
            Report("The N-1 rule is not valid for %s.", {t->Name});
        if (!found)
            Report("The fact type %s has no intra UC.", {t->Name});
    }
}

// ---- C4

TRuleSubtype::TRuleSubtype(TMG *AIG, TExpCache *AExpCache, uint32_t ARequestedScope, int16_t ANumber)
    : TMGRule(AIG, AExpCache, ARequestedScope, ANumber, "C4", "The subtype rule must be valid for every subtype.",
              false, false)
{
}

int32_t TRuleSubtype::WorkCount() { return IG->OFTypes->RecordCount(); }

// Tests each role of a subtype on three separate points, so one role can yield several messages.
void TRuleSubtype::Check()
{
    for (int16_t i = 0; i < IG->OFTypes->RecordCount(); ++i) {
        Progress();
        TIntOFType *t = IG->OFTypes->GetOFType(i);
        if (IsLabelType(*t) || t->Subtype != 1)
            continue;
        for (TIntRole *r : RoleListOfFactType(*IG, t->Name)) {
            // The single-role tests belong to TRole. A record of another class gives null here and
            // is reported as having no narrow UC, while the mandatory test is skipped.
            auto *role = dynamic_cast<TRole *>(r);
            const std::string no = RoleNumberToText(r->RoleNo);
            if (!role || !role->HasSingleRoleUC())
                Report("Subtype role %s in %s should be covered by a narrow UC.", {no, t->Name});
            // A player that cannot be found passes this test without a message.
            TIntOFType *player = IG->OFTypes->FindByName(r->PlayedByOT);
            if (player && IsLabelType(*player))
                Report("Subtype role %s in %s should be played by a non-lexical object type.", {no, t->Name});
            if (role && role->HasSingleRoleTC())
                Report("Subtype role %s in %s cannot be mandatory.", {no, t->Name});
        }
    }
}

// ---- C6

TRuleAlias::TRuleAlias(TMG *AIG, TExpCache *AExpCache, uint32_t ARequestedScope, int16_t ANumber)
    : TMGRule(AIG, AExpCache, ARequestedScope, ANumber, "C6", "The alias of an object/fact type must be unique.", false,
              false)
{
}

int32_t TRuleAlias::WorkCount() { return IG->OFTypes->RecordCount(); }

// Compares each alias with every other one, ignoring case, so both sides of a conflict are
// reported: aliases "x" on A and "X" on B give one message for A and one for B.
void TRuleAlias::Check()
{
    for (int16_t i = 0; i < IG->OFTypes->RecordCount(); ++i) {
        Progress();
        TIntOFType *x = IG->OFTypes->GetOFType(i);
        if (x->Alias == NullText)
            continue;
        const std::string alias = UpperCase(x->Alias);
        int count = 0;
        std::string list;
        for (int16_t k = 0; k < IG->OFTypes->RecordCount(); ++k) {
            TIntOFType *y = IG->OFTypes->GetOFType(k);
            if (y->Alias == NullText || UpperCase(y->Alias) != alias)
                continue;
            // The count includes x itself, so a conflict starts at 2, while the list holds only
            // the other names.
            ++count;
            if (y->Name != x->Name) {
                list += y->Name + ", ";
                // Keeps the message short; the last name shown may be cut off.
                if (list.size() > 60)
                    list.resize(60);
            }
        }
        if (count >= 2) {
            // Drops the closing separator, turning "B, C, " into "B, C". The size test keeps the
            // unsigned subtraction from wrapping on a short list.
            list.resize(list.size() >= 2 ? list.size() - 2 : 0);
            Report("The alias of %s conflicts with the alias of %s.", {x->Name, list});
        }
        if (TIntOFType *named = IG->OFTypes->FindByName(x->Alias))
            Report("The alias of %s conflicts with the name of %s.", {x->Name, named->Name});
    }
}

// ---- C8

TRuleOTEUsed::TRuleOTEUsed(TMG *AIG, TExpCache *AExpCache, uint32_t ARequestedScope, int16_t ANumber)
    : TMGRule(AIG, AExpCache, ARequestedScope, ANumber, "C8", "All object type expressions must be used.", true, false)
{
}

int32_t TRuleOTEUsed::WorkCount() { return IG->ExpRels->RecordCount(); }

void TRuleOTEUsed::Check()
{
    for (int16_t i = 0; i < IG->ExpRels->RecordCount(); ++i) {
        Progress();
        TIntExpRel *exp = IG->ExpRels->GetExpRel(i);
        // The top bit separates fact type expressions from object type expressions: code 0x8003 is
        // skipped, 0x0003 is checked. C5 reads the same bit the other way round.
        if (exp->Code & 0x8000)
            continue;
        TMSearchObj s;
        // A single substitution rule that refers to the expression is enough.
        if (!IG->SubstRules->FindNextOfOTE(s, exp->Code))
            Report("The object type expression %s is not used.", {ExpCodeToText(exp->Code, false)});
    }
}

// ---- C5

TRuleExtPos::TRuleExtPos(TMG *AIG, TExpCache *AExpCache, uint32_t ARequestedScope, int16_t ANumber)
    : TMGRule(AIG, AExpCache, ARequestedScope, ANumber, "C5",
              "Non-lexical object types without totality constraints must have a fact type expression.", true, false)
{
}

int32_t TRuleExtPos::WorkCount() { return IG->OFTypes->RecordCount(); }

// A type passes when it has a fact type expression. A nominalized fact type also passes when there
// is a totality constraint whose roles are all played by that type.
void TRuleExtPos::Check()
{
    for (int16_t i = 0; i < IG->OFTypes->RecordCount(); ++i) {
        Progress();
        TIntOFType *t = IG->OFTypes->GetOFType(i);
        if (t->Kind != ofkFactType && t->Kind != ofkNominalizedFactType)
            continue;
        bool hasFactExp = false;
        TMSearchObj s;
        while (TIntExpRel *e = IG->ExpRels->FindNextOfOFType(s, t->Name))
            if (e->Code & 0x8000)
                hasFactExp = true;
        if (hasFactExp)
            continue;
        bool passes = false;
        if (t->Kind == ofkNominalizedFactType) {
            const std::string name = UpperCase(t->Name);
            bool seen = false;
            uint16_t previous = 0;
            for (int16_t k = 0; k < IG->MRCParts->RecordCount() && !passes; ++k) {
                const uint16_t tc = IG->MRCParts->GetMRCPart(k)->TCNo;
                // Rows of one constraint that follow each other are evaluated once: constraint
                // numbers 3, 3, 5 lead to two evaluations. The seen flag lets the first row
                // through even if its number is 0, the starting value of previous.
                if (seen && tc == previous)
                    continue;
                seen = true;
                previous = tc;
                // One role that is missing or has another player rules the constraint out, since
                // it then does not guarantee that this type's own instances take part.
                bool all = true;
                TMSearchObj rows;
                while (TIntMRCPart *row = IG->MRCParts->FindNextOfMRC(rows, tc)) {
                    TIntRole *role = IG->Roles->FindByNumber(row->Role);
                    if (!role || UpperCase(role->PlayedByOT) != name)
                        all = false;
                }
                passes = all;
            }
        }
        if (!passes)
            Report("The population of %s might not be verbalizable.", {t->Name});
    }
}

// ---- C9

TRulePop::TRulePop(TMG *AIG, TExpCache *AExpCache, uint32_t ARequestedScope, int16_t ANumber)
    : TMGRule(AIG, AExpCache, ARequestedScope, ANumber, "C9",
              "The actual population of every fact type must be verbalizable.", true, true),
      StepsTotal(uint16_t(3 * AIG->OFTypes->RecordCount()))
{
}

// Serves as the callback of CorrectPopulation, whose number of calls is not known here. The cap
// keeps progress within StepsTotal, which is three per type: 4 types allow 12 steps.
void TRulePop::Step()
{
    if (StepsDone < StepsTotal) {
        ++StepsDone;
        Progress();
    }
}

void TRulePop::Check()
{
    bool corrected = false, renumbered = false;
    // Without a renderer nothing can be verbalized: the population is left as it is.
    if (ExpCache)
        CorrectPopulation(IG, *ExpCache, corrected, true, [this](void *) { Step(); });
    // Runs without a renderer too, so the message below can come from renumbering alone.
    RenumberTuples(IG, renumbered);
    // Both outcomes share one message; the requested scope only decides between "will be" and
    // "should be".
    if (corrected || renumbered)
        Report(RequestedScope == MGScopeGLR
                   ? "The population of one or more object types / fact types will be corrected."
                   : "The population of one or more object types / fact types should be corrected.");
    // Uses up the steps the callback did not take, which is all of them when there is no renderer.
    while (StepsDone < StepsTotal)
        Step();
}

// ---- C10

TRuleSubtypeTuple::TRuleSubtypeTuple(TMG *AIG, TExpCache *AExpCache, uint32_t ARequestedScope, int16_t ANumber)
    : TMGRule(AIG, AExpCache, ARequestedScope, ANumber, "C10",
              "A strict equality constraint must apply on each subtype tupel.", false, false),
      StepsTotal(uint16_t(AIG->OFTypes->RecordCount()))
{
}

void TRuleSubtypeTuple::Step()
{
    if (StepsDone < StepsTotal) {
        ++StepsDone;
        Progress();
    }
}

// Within one tuple of a subtype, the cells of all roles must hold the same label and the same
// tuple reference. If roles 7 and 8 hold different labels in tuple 2, the subtype is reported,
// once, however many tuples are wrong.
void TRuleSubtypeTuple::Check()
{
    for (int16_t i = 0; i < IG->OFTypes->RecordCount(); ++i) {
        Step();
        TIntOFType *t = IG->OFTypes->GetOFType(i);
        auto *typed = dynamic_cast<TOFType *>(t);
        if (IsLabelType(*t) || t->Subtype != 1 || (typed && typed->IsUnary()))
            continue;
        const std::vector<TIntRole *> roles = RoleListOfFactType(*IG, t->Name);
        // Tuple numbers run from 1 to this maximum without gaps: a number with no cells counts as
        // invalid.
        const uint16_t last = IG->MaxTupleNumber(t->Name);
        bool invalid = false;
        for (uint16_t tuple = 1; tuple <= last && !invalid && !roles.empty(); ++tuple) {
            // The first role's cell is what the others are measured against; the empty-list test
            // in the loop condition protects front().
            TIntPopulationPart *ref = IG->Population->FindByRoleAndTuple(roles.front()->RoleNo, tuple);
            for (TIntRole *r : roles) {
                TIntPopulationPart *cell = IG->Population->FindByRoleAndTuple(r->RoleNo, tuple);
                if (!ref || !cell || cell->Label != ref->Label || cell->RefTupleNo != ref->RefTupleNo) {
                    invalid = true;
                    break;
                }
            }
        }
        if (invalid)
            Report("The subtype %s has invalid tupels.", {t->Name});
    }
    // StepsTotal was fixed at construction, so any steps still open are made up here.
    while (StepsDone < StepsTotal)
        Step();
}

// ---- the rule set

TMGRules::TMGRules(TMG *AIG, TExpCache *AExpCache, uint32_t ARequestedScope) : TRules(AIG)
{
    // The running number follows the order of the calls below, not the rule code: C5 is added
    // seventh and gets number 7. C9 and C10 take their step totals from the record count at this
    // moment, so the set should be built from the grammar as it will be checked.
    int16_t n = 0;
    // Takes each unique_ptr by value and moves it on, handing ownership of the rule to the set.
    auto add = [&](auto Rule) { AddRule(std::move(Rule)); };
    add(std::make_unique<TRuleHasKey>(AIG, AExpCache, ARequestedScope, ++n));
    add(std::make_unique<TRuleNSterk>(AIG, AExpCache, ARequestedScope, ++n));
    add(std::make_unique<TRuleN1>(AIG, AExpCache, ARequestedScope, ++n));
    add(std::make_unique<TRuleSubtype>(AIG, AExpCache, ARequestedScope, ++n));
    add(std::make_unique<TRuleAlias>(AIG, AExpCache, ARequestedScope, ++n));
    add(std::make_unique<TRuleOTEUsed>(AIG, AExpCache, ARequestedScope, ++n));
    add(std::make_unique<TRuleExtPos>(AIG, AExpCache, ARequestedScope, ++n));
    add(std::make_unique<TRulePop>(AIG, AExpCache, ARequestedScope, ++n));
    add(std::make_unique<TRuleSubtypeTuple>(AIG, AExpCache, ARequestedScope, ++n));
}
