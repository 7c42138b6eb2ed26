// Grouping: a fact type F with a role r played by a nominalised fact type P, where r alone carries
// a uniqueness constraint, is merged into P: F's other roles, expression types and population
// become P's, the roles F played are played by P, and r and F go.
#include <algorithm>

#include "engine/services.h"
#include "glr/glr.h"
#include "glr/glrinternal.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/valuetexts.h"

using namespace glrdetail;

namespace {

// Values of an object/fact type's Kind. GroupOneRole sets a player back to KindFactType once no
// role is played by it any more, and ResolvePlayerOTEs works on KindNominalized types alone.
constexpr uint8_t KindFactType = 1;
constexpr uint8_t KindNominalized = 2;

// The cast is unchecked: the record passed in must really be a TRole, which carries the tests such
// as HasSingleRoleTC that the callers need.
TRole &AsRole(TIntRole &R) { return static_cast<TRole &>(R); }

// Takes a snapshot of the fact type's roles, so that callers can change PartOfFT or delete roles
// without disturbing a running search. The list holds plain pointers: after a role has been
// deleted, the list that contained it must not be walked further.
std::vector<TIntRole *> RolesOf(TRoles &Roles, const std::string &FactType)
{
    std::vector<TIntRole *> list;
    TMSearchObj s;
    while (TIntRole *r = Roles.FindNextOfFactType(s, FactType))
        list.push_back(r);
    return list;
}

// Returns codes rather than records, so a caller can look an expression up again after an earlier
// step has deleted it, and can change its owner while working through the list.
std::vector<uint16_t> ExpressionsOf(TExpRels &Exps, const std::string &Owner)
{
    std::vector<uint16_t> codes;
    TMSearchObj s;
    while (TIntExpRel *e = Exps.FindNextOfOFType(s, Owner))
        codes.push_back(e->Code);
    return codes;
}

// Collected before use because callers extract, change or delete the cells, which would disturb a
// search still running over the same table.
std::vector<TIntPopulationPart *> CellsOf(TPopulation &Population, int32_t Role)
{
    std::vector<TIntPopulationPart *> cells;
    TMSearchObj s;
    while (TIntPopulationPart *c = Population.FindNextOfRole(s, Role))
        cells.push_back(c);
    return cells;
}

// Gives a substitution rule another role and object type expression; when a rule with that key
// exists already, the rule is dropped instead.
void ReKeyRule(TSubstRules &Rules, TIntSubstRule &Rule, int32_t NewRole, uint16_t NewOTE)
{
    // Without this early return, the lookup below would find Rule itself under its unchanged key
    // and delete it as a duplicate.
    if (Rule.Role == NewRole && Rule.OTECode == NewOTE)
        return;
    if (Rules.Find(Rule.Code, NewRole, NewOTE)) {
        Rules.Delete(&Rule);
        return;
    }
    Change<TIntSubstRule>(Rule, [&](TIntSubstRule &r) {
        r.Role = NewRole;
        r.OTECode = NewOTE;
    });
}

} // namespace

// ---- operations

void TGLR::GroupingProposal()
{
    MG->BeginAtomicAction("Grouping proposal");
    LogAction("Grouping proposal");
    MG->Roles->UpdateAllGroupable();
}

void TGLR::Grouping(bool WithSubtypes)
{
    // With StepMode at 0, GroupRole takes each candidate as accepted and asks nothing.
    StepMode = 0;
    RunOperation("Grouping", "Grouping", "Grouping...", [&] {
        // Nothing to group only moves the gauge to its end. GroupingLoops still runs, because its
        // closing passes over subtype roles and redundant SCs are not tied to a candidate being
        // there.
        if ((!MG->Roles->AnyToBeGroupedOutsideSubtypes() && !MG->Roles->AnyToBeGroupedInSubtypes()) || Terminating())
            ShellServices().SetProgress(100);
        GroupingLoops(WithSubtypes);
    });
}

void TGLR::GroupingStepByStep(bool WithSubtypes)
{
    RunStepByStep(
        skGrouping, "Grouping, Step-by-step", "Step-by-step Grouping", "Grouping...",
        [&] {
            // Every proposed role is asked again, whatever was decided before.
            MG->Roles->ResetGroupMarks();
            return MG->Roles->AnyToBeGroupedOutsideSubtypes() || MG->Roles->AnyToBeGroupedInSubtypes();
        },
        [&] { GroupingLoops(WithSubtypes); });
}

// Roles outside subtypes are worked off first, then, when wanted, those in subtypes. The clean-up
// comes last, because it has to see the fact types and SCs that the grouping left behind.
void TGLR::GroupingLoops(bool WithSubtypes)
{
    // A loop waits for its class (by the fact type's Subtype?) while a pass takes roles by their
    // Is Subtype Role ? mark: when the two disagree no pass takes the role, so a pass that
    // changes nothing ends the loop.
    while (MG->Roles->AnyToBeGroupedOutsideSubtypes() && !Terminating() && !Cancelled)
        if (!GroupRole(false))
            break;
    if (WithSubtypes)
        while (MG->Roles->AnyToBeGroupedInSubtypes() && !Terminating() && !Cancelled)
            if (!GroupRole(true))
                break;
    // A cancelled run is rolled back by the frame around this call, so the clean-up passes would
    // only do work that is thrown away.
    if (Cancelled)
        return;
    MergeSubtypeRolesPass();
    DeleteRedundantSCs();
}

// Scans the types once and handles the first suitable role of each. A declined role counts as a
// change as well, so the result tells GroupingLoops whether another pass makes sense, not whether
// something was grouped.
bool TGLR::GroupRole(bool InSubtypes)
{
    TOFTypes &types = *MG->OFTypes;
    const int32_t max = types.RecordCount();
    ShellServices().StartProgress(0, max, 0, "Grouping...");
    bool changed = false;
    int32_t counter = 0;
    bool leave = false;
    for (int16_t i = 0; i < types.RecordCount() && !leave && !Terminating();) {
        TIntOFType *s = types.GetOFType(i);
        // The count tells, after the role loop, whether the current type was merged away, which
        // decides if the index may move on.
        const int16_t before = types.RecordCount();
        const std::vector<TIntRole *> roles = RolesOf(*MG->Roles, s->Name);
        bool restart = false;
        for (TIntRole *r : roles) {
            TRole &role = AsRole(*r);
            if (!role.IsToBeGrouped() || (role.IsSubtypeRole == 1) != InSubtypes)
                continue;
            // A role without a single-role TC may have P tuples that no F tuple refers to. It
            // waits while a sibling that is also to be grouped has such a TC. When there is no
            // such sibling it is taken, and F's other roles have to become optional.
            bool othersOptional = false;
            if (!role.HasSingleRoleTC()) {
                const bool mandatorySibling = std::any_of(roles.begin(), roles.end(), [&](TIntRole *q) {
                    return q != r && AsRole(*q).IsToBeGrouped() && AsRole(*q).HasSingleRoleTC();
                });
                if (mandatorySibling)
                    continue;
                othersOptional = true;
            }

            bool yes = true;
            if (StepMode) {
                const int32_t no = role.RoleNo;
                const TStepDecision d = AskStep(skGrouping, no, "", "SBS Grouping : Role " + RoleNumberToText(no));
                if (d == sdStop || d == sdNoAnswer) {
                    leave = true;
                    break;
                }
                // Back has undone earlier work, so the collected role pointers must not be used
                // again. The counter starts at -1 because the increment at the end of the round
                // brings it to 0.
                if (d == sdRestart) {
                    counter = -1;
                    restart = true;
                    break;
                }
                yes = d == sdPerform;
            }
            // The question may have waited a long time. When the application began to terminate
            // meanwhile, the pass ends before the grammar is touched.
            if (Terminating()) {
                leave = true;
                break;
            }

            if (yes) {
                // After the merge, a tuple of P without a matching F tuple has no value for these
                // roles, so they are made optional before they move. Their proposal is withdrawn
                // too.
                if (othersOptional)
                    for (TIntRole *q : roles)
                        if (q != r)
                            Change<TIntRole>(*q, [](TIntRole &x) {
                                x.Optional = 1;
                                x.Groupable = 0;
                            });
                GroupOneRole(role);
            } else {
                Change<TIntRole>(role, [](TIntRole &x) { x.Group = 0; });
            }
            changed = true;
            break; // at most one role of a fact type in one pass
        }
        if (leave)
            break;
        // Three cases: after Back the scan starts at 0; with an unchanged count it moves on; after
        // a grouping the index stays. For example, with 10 types and i = 3, grouping deletes type
        // 3, leaves 9, and the next type now stands at 3.
        if (restart)
            i = 0; // the scan starts again from the first type
        else if (types.RecordCount() == before)
            ++i;
        ++counter;
        ShellServices().SetProgress(counter);
    }
    // Grouping shrinks the table, so the counter can stay below max; the gauge is brought to its
    // end explicitly.
    ShellServices().SetProgress(max);
    return changed;
}

// Merges Role's fact type F into the player P. The SCs, expressions and population are rewritten
// while Role is still in the table, because those steps read its constraints, rules and cells.
// Only then is Role deleted, the siblings and the roles played by F handed to P, and the emptied F
// removed. Raises EGLRMGIntegrityViolation before any change when F does not exist.
void TGLR::GroupOneRole(TIntRole &Role)
{
    const std::string factType = Role.PartOfFT;
    const std::string player = Role.PlayedByOT;
    if (!MG->OFTypes->FindByName(factType))
        throw EGLRMGIntegrityViolation(factType, Role.RoleNo);
    LogDetail("Grouping role " + RoleNumberToText(Role.RoleNo) + " into OTFT '" + player + "'.");

    RewriteSCsForGrouping(Role);
    // In a subtype, the parallel subtype roles are folded into Role first and F's object type
    // expressions are dissolved, so that what moves to the player no longer depends on them.
    if (MG->OFTypes->FindByName(factType)->Subtype == 1) {
        MergeSubtypeRoles(Role);
        DissolveSubtypeExpressions(Role);
        MoveExpressionsToPlayer(Role);
        MergeSubtypePopulation(Role);
    } else {
        MoveExpressionsToPlayer(Role);
        MergeGroupedPopulation(Role);
    }
    // The deleted record is kept alive by gone, as the next two calls still read its fact type and
    // player. Deleting it before MoveSiblingRoles also keeps Role itself from being moved into P.
    std::unique_ptr<TMRecord> gone = MG->DeleteRoleCascade(&Role);
    const TIntRole &grouped = static_cast<const TIntRole &>(*gone);
    MoveSiblingRoles(grouped);
    RedirectPlayers(grouped);
    ResolvePlayerOTEs(player);

    // Checked after RedirectPlayers, because roles formerly played by F now keep P nominalised. If
    // Role was the last one played by P, P becomes a plain fact type again.
    TMSearchObj s;
    if (!MG->Roles->FindNextPlayedBy(s, player))
        if (TIntOFType *p = MG->OFTypes->FindByName(player))
            if (p->Kind != KindFactType)
                Change<TIntOFType>(*p, [](TIntOFType &x) { x.Kind = KindFactType; });
    if (TIntOFType *f = MG->OFTypes->FindByName(factType))
        MG->OFTypes->Delete(f);
}

// ---- rewrite steps of grouping

void TGLR::RewriteSCsForGrouping(TIntRole &Role)
{
    const int32_t r = Role.RoleNo;
    const std::string player = Role.PlayedByOT;
    // The identifying roles are kept as numbers, since they stand in for Role in several SC pairs
    // during the loop below.
    std::vector<int32_t> idents;
    {
        std::vector<TIntRole *> list;
        MG->Roles->CollectIdentifyingRoles(list, r);
        for (TIntRole *x : list)
            idents.push_back(x->RoleNo);
    }
    const bool mandatory = AsRole(Role).HasSingleRoleTC();
    // True when the role exists and lies in the player P itself, the case where a pair is replaced
    // by one of the other role with itself instead of by P's identifying roles.
    auto belongsToPlayer = [&](int32_t No) {
        TIntRole *x = MG->Roles->FindByNumber(No);
        return x && x->PartOfFT == player;
    };

    TSCParts &pairs = *MG->SCParts;
    // Each round searches from the start, because the round before took out one pair and may have
    // inserted others. The loop ends when no pair mentions r on either side.
    for (;;) {
        TIntSCPart *pair = nullptr;
        for (int16_t i = 0; i < pairs.RecordCount() && !pair; ++i)
            if (pairs.GetSCPart(i)->FromRole == r || pairs.GetSCPart(i)->ToRole == r)
                pair = pairs.GetSCPart(i);
        if (!pair)
            break;
        const uint16_t n = pair->SCNo;
        const int32_t f = pair->FromRole, t = pair->ToRole;
        pairs.Extract(pair);
        // Freed last: freeing the last pair of an SC takes its header with it.
        std::unique_ptr<TMRecord> taken(pair);
        // Role on the right side. With r = 7 identified by roles 2 and 3, the pair 5 -> 7 becomes
        // 5 -> 2 and 5 -> 3; when role 5 already belongs to P, it becomes 5 -> 5.
        if (t == r) {
            if (!belongsToPlayer(f))
                for (int32_t x : idents)
                    InsertSCPair(pairs, n, f, x);
            else
                InsertSCPair(pairs, n, f, f);
        } else {
            int16_t left = 0;
            TMSearchObj s;
            while (pairs.FindNextOfSC(s, n))
                ++left;
            if (!mandatory && left == 1) {
                pairs.DeleteSCParts(n);
                if (TIntSC *sc = MG->SCs->FindByNumber(n))
                    MG->SCs->Delete(sc);
            } else if (!belongsToPlayer(t)) {
                for (int32_t x : idents)
                    InsertSCPair(pairs, n, x, t);
            } else {
                InsertSCPair(pairs, n, t, t);
            }
        }
    }
}

// Folds the other subtype roles of the fact type that have a single-role UC into Role. Expressions
// that mention such a role but not Role are rewritten to use Role, then the other role is deleted.
// Expressions that already mention both are left as they are for the caller to deal with.
void TGLR::MergeSubtypeRoles(TIntRole &Role)
{
    const int32_t r0 = Role.RoleNo;
    const std::string factType = Role.PartOfFT;
    for (bool again = true; again;) {
        again = false;
        for (TIntRole *q : RolesOf(*MG->Roles, factType)) {
            if (q->RoleNo == r0 || q->IsSubtypeRole != 1 || !AsRole(*q).HasSingleRoleUC())
                continue;
            const int32_t qNo = q->RoleNo;
            for (uint16_t e : ExpressionsOf(*MG->ExpRels, factType)) {
                if (!ExpressionHasRole(e, qNo) || ExpressionHasRole(e, r0))
                    continue;
                // Collected before the change, because Role is part of the key this search runs
                // on.
                std::vector<TIntExpPart *> parts;
                {
                    TMSearchObj s;
                    while (TIntExpPart *p = MG->ExpParts->FindNextOfExpressionAndRole(s, e, qNo))
                        parts.push_back(p);
                }
                for (TIntExpPart *p : parts)
                    Change<TIntExpPart>(*p, [&](TIntExpPart &x) { x.Role = r0; });

                // The object type expression of r0: one with a single part first, else the first.
                uint16_t single = 0xFFFF, first = 0xFFFF;
                {
                    TMSearchObj s;
                    while (TIntSubstRule *rule = MG->SubstRules->FindNextOfRole(s, r0)) {
                        if (first == 0xFFFF)
                            first = rule->OTECode;
                        if (single == 0xFFFF && MG->ExpParts->CountOfExpression(rule->OTECode) == 1)
                            single = rule->OTECode;
                    }
                }
                std::vector<TIntSubstRule *> rules;
                {
                    TMSearchObj s;
                    while (TIntSubstRule *rule = MG->SubstRules->FindNextOfExpressionAndRole(s, e, qNo))
                        rules.push_back(rule);
                }
                for (TIntSubstRule *rule : rules) {
                    // If r0 has rules with expression 12 of two parts and 15 of one part, 15 is
                    // taken. If none has a single part, the first found is used, and without a
                    // rule for r0 the rule keeps its own expression.
                    const uint16_t ote = single != 0xFFFF ? single : first != 0xFFFF ? first : rule->OTECode;
                    ReKeyRule(*MG->SubstRules, *rule, r0, ote);
                }
            }
            // The role list now holds a pointer to a role that has left the table, so the loop
            // stops here and collects the roles again.
            std::unique_ptr<TMRecord> gone = MG->DeleteRoleCascade(q);
            again = true;
            break;
        }
    }
}

// Prepares F's expressions for the move to the player. Object type expressions are written into
// the expressions that use them and then deleted; fact type expressions about nothing but subtype
// roles are deleted.
void TGLR::DissolveSubtypeExpressions(TIntRole &Role)
{
    const std::string factType = Role.PartOfFT;
    for (uint16_t e : ExpressionsOf(*MG->ExpRels, factType)) {
        // Deleting an earlier expression may have taken this one along, so the code is looked up
        // again.
        if (!MG->ExpRels->FindByCode(e))
            continue;
        if (!(e & ExpCodeFactTypeBit)) {
            // Inlining must come before the deletion, because it reads the parts and rules of the
            // expression being deleted.
            InlineOTE(e);
            DeleteExpressionType(e);
            continue;
        }
        // Stays true unless an existing role without the subtype mark is found. With a subtype
        // role 4 and an ordinary role 6 the expression survives; with role 4 alone, or with no
        // role at all, it is deleted.
        bool allSubtype = true;
        for (const TPartValue &p : PartsOf(*MG->ExpParts, e)) {
            if (p.Role == NullRoleNumber)
                continue;
            TIntRole *x = MG->Roles->FindByNumber(p.Role);
            if (x && x->IsSubtypeRole != 1)
                allSubtype = false;
        }
        if (allSubtype)
            DeleteExpressionType(e);
    }
}

// Replaces, in each expression that uses Code, the placeholder of the role concerned by Code's own
// parts. With "buys " <r> and Code being "the " <q>, the result is "buys the " <r>: the text joins
// the text before it, and the placeholder keeps the using role r.
void TGLR::InlineOTE(uint16_t Code)
{
    struct TUse {
        uint16_t Exp;
        int32_t Role;
    };
    // Copied as plain values, because ReKeyRule below changes or deletes the very rules this scan
    // runs over.
    std::vector<TUse> uses;
    for (int16_t i = 0; i < MG->SubstRules->RecordCount(); ++i) {
        TIntSubstRule *rule = MG->SubstRules->GetSubstRule(i);
        if (rule->OTECode == Code)
            uses.push_back({rule->Code, rule->Role});
    }
    const std::vector<TPartValue> c = PartsOf(*MG->ExpParts, Code);
    TExpParts &parts = *MG->ExpParts;
    for (const TUse &use : uses) {
        std::vector<TPartValue> a;
        {
            std::vector<TIntExpPart *> taken;
            TMSearchObj s;
            while (TIntExpPart *p = parts.FindNextOfExpression(s, use.Exp))
                taken.push_back(p);
            for (TIntExpPart *p : taken) {
                a.push_back({p->Role, p->Text});
                parts.Extract(p);
                std::unique_ptr<TMRecord> freed(p);
            }
        }
        // The old parts are all taken out first, since inlining changes their number; the new ones
        // are numbered from 1 without gaps.
        uint8_t partNo = 0;
        TIntExpPart *last = nullptr; // the part put back last, when it is a text part
        auto put = [&](int32_t PartRole, const std::string &Text) {
            TIntExpPart *p = PutAndGet<TIntExpPart>(
                parts, [&](TIntExpPart &x) { x.SetValues(use.Exp, ++partNo, PartRole, Text); });
            last = PartRole == NullRoleNumber ? p : nullptr;
        };
        for (const TPartValue &part : a) {
            if (part.Role != use.Role) {
                put(part.Role, part.Text);
                continue;
            }
            for (const TPartValue &sub : c) {
                if (sub.Role == NullRoleNumber) {
                    // Text from Code is appended to a text part directly before it, and whatever
                    // exceeds MaxPartText is cut off. Text of the using expression that follows
                    // inlined text stays a part of its own.
                    if (last) {
                        const std::string joined = (PlainText(last->Text) + PlainText(sub.Text)).substr(0, MaxPartText);
                        Change<TIntExpPart>(*last, [&](TIntExpPart &x) { x.Text = joined; });
                    } else {
                        put(NullRoleNumber, sub.Text);
                    }
                    continue;
                }
                put(use.Role, sub.Text);
                // The rule (e, q) takes the object type expression of c's own rule for that role.
                TMSearchObj s;
                if (TIntSubstRule *own = MG->SubstRules->FindNextOfExpressionAndRole(s, Code, sub.Role)) {
                    const uint16_t ote = own->OTECode;
                    if (TIntSubstRule *rule = MG->SubstRules->Find(use.Exp, use.Role, Code))
                        ReKeyRule(*MG->SubstRules, *rule, use.Role, ote);
                }
            }
        }
    }
}

void TGLR::MoveExpressionsToPlayer(TIntRole &Role)
{
    const int32_t r = Role.RoleNo;
    const std::string player = Role.PlayedByOT;
    // The owner changes first and the placeholder of Role is substituted afterwards; both must
    // happen before Role is deleted, as SubstituteRole works on its number.
    for (uint16_t e : ExpressionsOf(*MG->ExpRels, Role.PartOfFT)) {
        if (TIntExpRel *exp = MG->ExpRels->FindByCode(e))
            Change<TIntExpRel>(*exp, [&](TIntExpRel &x) { x.OFType = player; });
        if (ExpressionHasRole(e, r))
            SubstituteRole(nullptr, e, r);
    }
}

// Role's cells serve as a map from F's tuple number to P's: TupleNo gives the first, RefTupleNo
// the second. F's other cells are renumbered through this map into P's tuples. Role's own cells
// are taken out for good and freed on return.
void TGLR::MergeGroupedPopulation(TIntRole &Role)
{
    TPopulation &population = *MG->Population;
    const int32_t r = Role.RoleNo;
    const std::string factType = Role.PartOfFT;
    const std::string player = Role.PlayedByOT;

    std::vector<std::unique_ptr<TMRecord>> l;
    for (TIntPopulationPart *c : CellsOf(population, r)) {
        population.Extract(c);
        l.emplace_back(c);
    }
    auto cell = [](const std::unique_ptr<TMRecord> &R) -> TIntPopulationPart & {
        return static_cast<TIntPopulationPart &>(*R);
    };
    // Tuples of F that Role has no cell for get new P tuples. With mP = 10, mF = 5 and cells of
    // Role for tuples 1 to 3, tuple 4 is mapped to 11 and tuple 5 to 12.
    uint16_t mP = MG->MaxTupleNumber(player);
    const uint16_t mF = MG->MaxTupleNumber(factType);
    if (mF > 0 && l.size() < mF)
        for (size_t k = l.size() + 1; k <= mF; ++k) {
            std::unique_ptr<TMRecord> filler = population.NewRecord();
            cell(filler).SetValues(r, uint16_t(k), ++mP, "");
            l.push_back(std::move(filler));
        }

    // Renumbered cells are held outside the table until the end; put back at once, the search by
    // role would find them again and the loop would not finish.
    std::vector<std::unique_ptr<TMRecord>> moved;
    for (TIntRole *q : RolesOf(*MG->Roles, factType)) {
        if (q->RoleNo == r)
            continue;
        for (;;) {
            TMSearchObj s;
            TIntPopulationPart *found = population.FindNextOfRole(s, q->RoleNo);
            if (!found)
                break;
            population.Extract(found);
            std::unique_ptr<TMRecord> c(found);
            uint16_t t = 0;
            for (const auto &x : l)
                if (cell(x).TupleNo == found->TupleNo) {
                    t = cell(x).RefTupleNo;
                    break;
                }
            // No P tuple is known for this cell, so it is freed at the end of this round and does
            // not reach the merged population.
            if (t == 0)
                continue; // dropped
            found->TupleNo = t;
            for (const auto &x : moved) {
                if (cell(x).Role != found->Role || cell(x).TupleNo != found->TupleNo)
                    continue;
                // Two tuples of F give this role a value for one tuple of P: P's tuple is copied.
                const uint16_t shared = cell(x).TupleNo;
                // With mP = 9 and P's tuple 4 already holding a value for this role, the cell goes
                // to tuple 10 and P's own cells of tuple 4 are repeated there. F's roles are not
                // copied, as they still belong to F at this point.
                found->TupleNo = ++mP;
                for (TIntRole *pr : RolesOf(*MG->Roles, player))
                    if (TIntPopulationPart *pc = population.FindByRoleAndTuple(pr->RoleNo, shared)) {
                        const int32_t role = pc->Role;
                        const uint16_t ref = pc->RefTupleNo;
                        const std::string label = pc->Label;
                        Put<TIntPopulationPart>(population, [&](TIntPopulationPart &n) {
                            n.SetValues(role, found->TupleNo, ref, label);
                        });
                    }
            }
            moved.push_back(std::move(c));
        }
    }
    for (auto &c : moved)
        population.InsertOwned(c);
}

// Roles played by F refer to F's tuples, so their references are first led on to P. If a cell
// refers to F's tuple 3 and Role's cell for tuple 3 refers to P's tuple 8, it now refers to 8;
// without such a cell it gets 0.
void TGLR::MergeSubtypePopulation(TIntRole &Role)
{
    TPopulation &population = *MG->Population;
    const int32_t r = Role.RoleNo;
    std::vector<TIntRole *> players;
    {
        TMSearchObj s;
        while (TIntRole *q = MG->Roles->FindNextPlayedBy(s, Role.PartOfFT))
            players.push_back(q);
    }
    for (TIntRole *q : players)
        for (TIntPopulationPart *c : CellsOf(population, q->RoleNo)) {
            TIntPopulationPart *own = population.FindByRoleAndTuple(r, c->RefTupleNo);
            const uint16_t ref = own ? own->RefTupleNo : 0;
            if (c->RefTupleNo != ref)
                Change<TIntPopulationPart>(*c, [&](TIntPopulationPart &x) { x.RefTupleNo = ref; });
        }
    // Must follow the loop above, because this call takes Role's cells out of the population and
    // the lookup by tuple would then find nothing.
    MergeGroupedPopulation(Role);
    for (TIntPopulationPart *c : CellsOf(population, r))
        population.Delete(c);
}

void TGLR::MoveSiblingRoles(const TIntRole &Role)
{
    const std::string factType = Role.PartOfFT;
    const std::string player = Role.PlayedByOT;
    const bool exclude = MG->Header && MG->Header->ExcludeOptionalRoles;
    // Collected first: a player whose name differs only in case would be found again.
    for (TIntRole *q : RolesOf(*MG->Roles, factType)) {
        Change<TIntRole>(*q, [&](TIntRole &x) {
            x.PartOfFT = player;
            x.IsSubtypeRole = 0;
        });
        // A role that is already proposed is judged again in its new fact type; one that is not
        // proposed stays that way.
        if (q->Groupable == 1)
            AsRole(*q).UpdateGroupable(exclude);
        // A UC that was primary in F must not count as primary in P. One that spans several
        // siblings turns up for each of them, and the test on Primary skips it after the first
        // change.
        std::vector<uint16_t> ucs;
        TMSearchObj u;
        while (TIntUCPart *row = MG->UCParts->FindNextOfRole(u, q->RoleNo))
            ucs.push_back(row->UCNo);
        for (uint16_t no : ucs)
            if (TIntUC *uc = MG->UCs->FindByNumber(no))
                if (uc->Primary != 0)
                    Change<TIntUC>(*uc, [](TIntUC &x) { x.Primary = 0; });
    }
}

void TGLR::RedirectPlayers(const TIntRole &Role)
{
    const std::string factType = Role.PartOfFT;
    const std::string player = Role.PlayedByOT;
    std::vector<TIntRole *> players;
    {
        TMSearchObj s;
        while (TIntRole *q = MG->Roles->FindNextPlayedBy(s, factType))
            players.push_back(q);
    }
    for (TIntRole *q : players) {
        Change<TIntRole>(*q, [&](TIntRole &x) { x.PlayedByOT = player; });
        // The TC spoke about F's instances. The player is now P, which may have tuples that F did
        // not cover, so it no longer holds in general.
        DeleteTCOfRole(q->RoleNo);
    }
}

void TGLR::ResolvePlayerOTEs(const std::string &Player)
{
    TIntOFType *p = MG->OFTypes->FindByName(Player);
    if (!p || p->Kind != KindNominalized)
        return;
    for (bool again = true; again;) {
        again = false;
        for (uint16_t e : ExpressionsOf(*MG->ExpRels, Player)) {
            // Only object type expressions that no longer serve any use are removed.
            // MarkPrimaryUCOfOTE has to come before the deletion, while the expression can still
            // be read.
            if ((e & ExpCodeFactTypeBit) || !OTEUnused(e))
                continue;
            MarkPrimaryUCOfOTE(e);
            DeleteExpressionType(e);
            // The codes are collected again after each deletion, so the next test sees the state
            // which that deletion left behind.
            again = true;
            break;
        }
    }
}

// Merges parallel subtype roles in subtypes that are still there after the loops, including those
// passed over because subtypes were not to be grouped. The first such role in table order absorbs
// the others.
void TGLR::MergeSubtypeRolesPass()
{
    TOFTypes &types = *MG->OFTypes;
    for (int16_t i = 0; i < types.RecordCount(); ++i) {
        TIntOFType *s = types.GetOFType(i);
        if (s->Subtype != 1)
            continue;
        const std::string name = s->Name;
        std::vector<TIntRole *> subtypeRoles;
        for (TIntRole *r : RolesOf(*MG->Roles, name))
            if (r->IsSubtypeRole == 1 && AsRole(*r).HasSingleRoleUC())
                subtypeRoles.push_back(r);
        if (subtypeRoles.size() < 2)
            continue;
        MergeSubtypeRoles(*subtypeRoles.front());
        // Expressions that mentioned both the absorbing role and a merged one were not rewritten.
        // Those with a part whose role no longer exists are deleted one at a time, with a fresh
        // list after each.
        for (bool again = true; again;) {
            again = false;
            for (uint16_t e : ExpressionsOf(*MG->ExpRels, name)) {
                bool vanished = false;
                for (const TPartValue &p : PartsOf(*MG->ExpParts, e))
                    if (p.Role != NullRoleNumber && !MG->Roles->FindByNumber(p.Role))
                        vanished = true;
                if (vanished) {
                    DeleteExpressionType(e);
                    again = true;
                    break;
                }
            }
        }
    }
}
