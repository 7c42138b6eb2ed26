// Change propagation: cascades over the grammar tables, the change report, and the population
// corrections.
//
// Scans walk a table by position from its first record. After deleting the record at the current
// position without a nested cascade they go on at the same position (which then holds the next
// record); after a nested cascade, a role deletion or a value constraint deletion they start over.
#include "expressions/igchanges.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/mdbbase.h"
#include "engine/radio.h"
#include "engine/services.h"
#include "expressions/expcache.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/valuetexts.h"

namespace {

// Owned here and null while no operation has a report open. It is shared by all cascades of one
// operation, so nested calls add to the same two lists and see the same deletion stack.
std::unique_ptr<TIGChangeReport> Report;

bool SameName(const std::string &A, const std::string &B) { return CompareTextUpper(A, B) == 0; }
bool IsFactTypeCode(uint16_t Code) { return (Code & ExpCodeFactTypeBit) != 0; }

// Both cascades call this before they touch a table, so a call without an open report throws while
// the grammar is still unchanged.
TIGChangeReport &RequireReport()
{
    if (!Report)
        throw EIGChangeReport("No change report is open.");
    return *Report;
}

// Pops the code pushed on entry, also when an exception passes.
class TDeletionGuard {
public:
    // The constructor does not push: the caller pushes the code and builds the guard right after
    // it. Nested cascades unwind in reverse order, so each guard pops the code of its own call.
    explicit TDeletionGuard(TExpCodeStack &AStack) : stack_(AStack) {}
    ~TDeletionGuard() { stack_.PopCode(); }
    // A copy would pop a second time and take the code of an outer cascade off the stack.
    TDeletionGuard(const TDeletionGuard &) = delete;
    TDeletionGuard &operator=(const TDeletionGuard &) = delete;

private:
    TExpCodeStack &stack_;
};

// Looks at expression parts and nothing else. A role that still has population or constraints but
// is named by no part counts as unused, and the expression type cascade then deletes it.
bool RoleIsUsed(TMG &G, int32_t RoleNo)
{
    TMSearchObj s;
    return G.ExpParts->FindNextOfRole(s, RoleNo) != nullptr;
}

bool PlaysAnyRole(TMG &G, const std::string &Name)
{
    TMSearchObj s;
    return G.Roles->FindNextPlayedBy(s, Name) != nullptr;
}

// The expression codes of an object/fact type in code order; only the object type expressions
// when ObjectTypeOnly.
std::vector<uint16_t> ExpressionCodesOf(TMG &G, const std::string &Name, bool ObjectTypeOnly)
{
    // The codes are copied out of the table, so a caller may delete expression types while it
    // works through them. The sorted order matters to RepointRule, which pairs the expressions of
    // two types by their position.
    std::vector<uint16_t> codes;
    TMSearchObj s;
    while (TIntExpRel *e = G.ExpRels->FindNextOfOFType(s, Name))
        if (!ObjectTypeOnly || !IsFactTypeCode(e->Code))
            codes.push_back(e->Code);
    std::sort(codes.begin(), codes.end());
    return codes;
}

// Role numbers of the roles of an object/fact type (role-number order), or of the roles it plays.
std::vector<int32_t> RolesOf(TMG &G, const std::string &Name)
{
    std::vector<int32_t> roles;
    TMSearchObj s;
    while (TIntRole *r = G.Roles->FindNextOfFactType(s, Name))
        roles.push_back(r->RoleNo);
    std::sort(roles.begin(), roles.end());
    return roles;
}

// Left in table order, since callers use the list to look for references or to repoint them, where
// the order makes no difference.
std::vector<int32_t> RolesPlayedBy(TMG &G, const std::string &Name)
{
    std::vector<int32_t> roles;
    TMSearchObj s;
    while (TIntRole *r = G.Roles->FindNextPlayedBy(s, Name))
        roles.push_back(r->RoleNo);
    return roles;
}

// The names of every object/fact type in name order, taken before a pass changes anything.
std::vector<std::string> OFTypeNames(TMG &G)
{
    std::vector<std::string> names;
    for (int16_t i = 0; i < G.OFTypes->RecordCount(); ++i)
        names.push_back(G.OFTypes->GetOFType(i)->Name);
    return names;
}

// Every cell of the given roles that refers to tuple From is made to refer to To.
void RepointReferences(TMG &G, const std::vector<int32_t> &Players, uint16_t From, uint16_t To)
{
    // Each Post takes the cell out of the set that the search matches, so a fresh search finds the
    // next one until none is left. From and To must differ, otherwise the same cell would be found
    // forever.
    for (int32_t role : Players)
        for (;;) {
            TMSearchObj s;
            TIntPopulationPart *cell = G.Population->FindNextOfRoleAndRefTuple(s, role, From);
            if (!cell)
                break;
            cell->BeginEdit();
            cell->RefTupleNo = To;
            cell->Post();
        }
}

// Deletes the cells (role, TupleNo) of the roles; returns how many there were.
int DeleteTuple(TMG &G, const std::vector<int32_t> &Roles, uint16_t TupleNo)
{
    // The count lets CorrectPopulation tell a real deletion from a number that had no cells. A
    // number that was already empty gives 0 and does not cause another pass.
    int deleted = 0;
    for (int32_t role : Roles)
        if (TIntPopulationPart *cell = G.Population->FindByRoleAndTuple(role, TupleNo)) {
            G.Population->Delete(cell);
            ++deleted;
        }
    return deleted;
}

// A tuple has no record of its own. It exists as long as at least one of the roles has a cell with
// its number, even when the others have none.
bool TupleExists(TMG &G, const std::vector<int32_t> &Roles, uint16_t TupleNo)
{
    for (int32_t role : Roles)
        if (G.Population->FindByRoleAndTuple(role, TupleNo))
            return true;
    return false;
}

bool HasReferenceTo(TMG &G, const std::vector<int32_t> &Players, uint16_t TupleNo)
{
    for (int32_t role : Players) {
        TMSearchObj s;
        if (G.Population->FindNextOfRoleAndRefTuple(s, role, TupleNo))
            return true;
    }
    return false;
}

std::string DeletedLine(TExpCache &Cache, uint16_t Code)
{
    // Takes the text from the grammar through the cache, so it has to run while the expression and
    // its parts are still there. When the text cannot be resolved, the line is the bare code.
    uint16_t status = esResolved;
    const std::string text = Cache.ExpTypeTextOTL(Code, status);
    const std::string code = ExpCodeToText(Code, false);
    if (status != esResolved)
        return code;
    return code + ": " + QuoteExpression(text, Code);
}

// Searches upward, depth first, from an expression to those that substitute it. If A is
// substituted into B and B into fact type expression F, the call for A goes on to B, meets F there
// and returns true. Codes stay in Visited after their branch returns, so rules that form a cycle
// end the search and no object type expression is expanded twice.
bool OTEUsedFrom(TMG &G, uint16_t Code, TExpCodeStack &Visited)
{
    // The users are collected before the recursion starts, so the search over the rules is
    // finished by the time nested calls begin their own.
    std::vector<uint16_t> users;
    TMSearchObj s;
    while (TIntSubstRule *rule = G.SubstRules->FindNextOfOTE(s, Code))
        users.push_back(rule->Code);
    for (uint16_t user : users) {
        if (IsFactTypeCode(user))
            return true;
        if (Visited.ContainsCode(user))
            continue;
        Visited.PushCode(user);
        if (OTEUsedFrom(G, user, Visited))
            return true;
    }
    return false;
}

// The referred roles of an expression type, text parts skipped.
std::vector<int32_t> RoleSetOf(TMG &G, uint16_t Code)
{
    std::vector<int32_t> roles;
    TMSearchObj s;
    while (TIntExpPart *p = G.ExpParts->FindNextOfExpression(s, Code))
        if (p->Role != NullRoleNumber)
            roles.push_back(p->Role);
    // Sorting and removing repeats makes the result a true set: parts naming roles 7, 3 and 7 give
    // 3, 7. ExpressionsUseSameRoles can therefore compare two vectors directly, whatever the order
    // of the parts.
    std::sort(roles.begin(), roles.end());
    roles.erase(std::unique(roles.begin(), roles.end()), roles.end());
    return roles;
}

void DeleteExpressionWithParts(TMG &G, TIntExpRel *Exp)
{
    // Exp must not be read after its deletion, so the code is copied first. The parts are then
    // found by that code, with a new search after each deletion because the table has changed
    // under the old one.
    const uint16_t code = Exp->Code;
    G.ExpRels->Delete(Exp);
    for (;;) {
        TMSearchObj s;
        TIntExpPart *p = G.ExpParts->FindNextOfExpression(s, code);
        if (!p)
            break;
        G.ExpParts->Delete(p);
    }
}

template <class R, class F> void EditPost(R *Record, F Change)
{
    Record->BeginEdit();
    Change(*Record);
    Record->Post();
}

} // namespace

// ---- the change report

void TIGChangeReport::AddSorted(TStringList &List, const std::string &S)
{
    // Binary search over the half-open range lo..hi for the first line not below S. Inserting "b"
    // into "A", "C": mid 1 is above, so hi becomes 1; mid 0 is below, so lo becomes 1, and "b"
    // goes in at position 1. On an equal line the spelling added first stays.
    int lo = 0, hi = List.Count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const int c = CompareTextUpper(List.Strings(mid), S);
        if (c == 0)
            return;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    List.Insert(lo, S);
}

void BeginIGChangeReport(TMG *)
{
    Report = std::make_unique<TIGChangeReport>();
}

void EndIGChangeReport()
{
    Report.reset();
}

// The report remains owned here. The pointer is good until the next BeginIGChangeReport or
// EndIGChangeReport, both of which free the object.
TIGChangeReport *IGChangeReport() { return Report.get(); }

// ---- cascades

void DeleteExpressionTypeCascade(TMG *IG, TExpCache &ExpCache, uint16_t ExpCode)
{
    if (!IG)
        return;
    TIGChangeReport &report = RequireReport();
    // Substitution rules can lead back to an expression whose deletion has already started. The
    // outer call finishes that work, so the nested one returns, and without this test the
    // recursion would not end.
    if (report.DeletionStack.ContainsCode(ExpCode))
        return;
    report.DeletionStack.PushCode(ExpCode);
    TDeletionGuard pop(report.DeletionStack);
    TMG &G = *IG;

    // A rule may name a code that has no expression type. The code is then on the stack already,
    // and the guard takes it off on return.
    TIntExpRel *exp = G.ExpRels->FindByCode(ExpCode);
    if (!exp)
        return;
    // Must come before the expression is deleted, because the line quotes its text.
    report.AddDeletedExpressionType(DeletedLine(ExpCache, ExpCode));
    // Copied because exp is deleted just below and a nested cascade may delete the type as well.
    // The spelling of the type's own record is preferred, so the report shows the name as the type
    // has it.
    std::string ofName = exp->OFType;
    if (TIntOFType *ot = G.OFTypes->FindByName(ofName))
        ofName = ot->Name;
    // Goes first so that the role tests further down no longer count the parts of this expression
    // as a use.
    DeleteExpressionWithParts(G, exp);

    // Rules that substitute this expression: an expression left without any rule for that role
    // can no longer be verbalized.
    TSubstRules &rules = *G.SubstRules;
    for (int16_t i = 0; i < rules.RecordCount();) {
        TIntSubstRule *rule = rules.GetSubstRule(i);
        if (rule->OTECode != ExpCode) {
            ++i;
            continue;
        }
        // Both values are needed after DeleteAt has removed the rule.
        const uint16_t user = rule->Code;
        const int32_t role = rule->Role;
        rules.DeleteAt(i);
        TMSearchObj s;
        // A user with another rule for the same role can still be verbalized and stays. With two
        // rules for role 5, losing one leaves the other and nothing more happens; if the lost rule
        // was the only one, the user's own cascade starts.
        if (!rules.FindNextOfExpressionAndRole(s, user, role)) {
            DeleteExpressionTypeCascade(IG, ExpCache, user);
            i = 0;
        }
    }

    // The expression's own rules: an object type expression no fact type expression reaches any
    // more goes too.
    for (int16_t i = 0; i < rules.RecordCount();) {
        TIntSubstRule *rule = rules.GetSubstRule(i);
        if (rule->Code != ExpCode) {
            ++i;
            continue;
        }
        const uint16_t ote = rule->OTECode;
        rules.DeleteAt(i);
        // Asked after the rule is gone, so the expression being deleted is not itself counted as a
        // user. An object type expression that is also substituted elsewhere survives if that path
        // ends in a fact type expression.
        if (!IsOTEUsedInFactExpression(IG, ote)) {
            DeleteExpressionTypeCascade(IG, ExpCache, ote);
            i = 0;
        }
    }

    // Roles of the object/fact type that no part names any more.
    TRoles &roles = *G.Roles;
    for (int16_t i = 0; i < roles.RecordCount();) {
        TIntRole *role = roles.GetRole(i);
        // A role stays as long as another expression type still names it. Of two expressions over
        // the same roles, deleting the first removes no role.
        if (!SameName(role->PartOfFT, ofName) || RoleIsUsed(G, role->RoleNo)) {
            ++i;
            continue;
        }
        report.AddChangedOFType(ofName);
        // The player's name is read before the role is deleted, since it is needed to look at the
        // label type afterwards.
        const std::string player = role->PlayedByOT;
        G.DeleteRoleCascade(role);
        TIntOFType *lt = G.OFTypes->FindByName(player);
        // Label types have no expression types that could bring about their deletion, so they go
        // here with the last role they played. Players of other kinds are left alone even when
        // they no longer play a role.
        if (lt && lt->Kind == ofkLabelType && !PlaysAnyRole(G, lt->Name)) {
            const std::string ltName = lt->Name;
            report.AddChangedOFType(ltName);
            G.OFTypes->Delete(lt);
            DeleteValueConstraintsOfLabelType(IG, ltName);
        }
        i = 0;
    }

    // Looked up again because a nested cascade for another expression of the same type may have
    // deleted the record in the meantime.
    TIntOFType *ot = G.OFTypes->FindByName(ofName);
    if (!ot)
        return;
    bool anyUsed = false;
    for (int32_t role : RolesOf(G, ofName))
        if (RoleIsUsed(G, role)) {
            anyUsed = true;
            break;
        }
    if (!anyUsed) {
        // The name has to be reported before the deletion, as it is read from the record.
        report.AddChangedOFType(ot->Name);
        G.OFTypes->Delete(ot);
        return;
    }
    // Whether an object type expression is left decides the kind set below. Once the last one is
    // gone, a nominalized fact type becomes a plain fact type.
    const bool nominalized = !ExpressionCodesOf(G, ofName, true).empty();
    ot->BeginEdit();
    if (auto *typed = dynamic_cast<TOFType *>(ot)) {
        const bool subtype = typed->QualifiesAsSubtype();
        // Written only when the answer differs from the stored one. Any value but 1 counts as "no
        // subtype" and is left as it is if that is still the answer.
        if (subtype != (typed->Subtype == 1))
            typed->Subtype = subtype ? 1 : 0;
        typed->UpdateRoleOptionality();
    }
    ot->Kind = nominalized ? ofkNominalizedFactType : ofkFactType;
    ot->Post();
}

void DeleteOFTypeCascade(TMG *IG, TExpCache &ExpCache, const std::string &Name)
{
    if (!IG)
        return;
    TIGChangeReport &report = RequireReport();
    TMG &G = *IG;
    const std::string name = CutString(Name, 60);
    TIntOFType *ot = G.OFTypes->FindByName(name);
    if (!ot)
        return;

    // The type record is not deleted directly here: the cascade of an expression type removes it
    // once none of its roles is used. The codes are collected anew in each round, because one
    // cascade may take several expressions of the type with it.
    if (ot->Kind != ofkLabelType) {
        for (;;) {
            std::vector<uint16_t> codes = ExpressionCodesOf(G, name, false);
            if (codes.empty())
                break;
            DeleteExpressionTypeCascade(IG, ExpCache, codes.front());
            if (G.ExpRels->FindByCode(codes.front()))
                break; // its cascade is already in progress further up
        }
        return;
    }

    const std::string ltName = ot->Name;
    report.AddChangedOFType(ltName);
    // The label type goes before its roles. The nested cascades then no longer find it by name and
    // do not report or delete it a second time.
    G.OFTypes->Delete(ot);
    for (;;) {
        TMSearchObj s;
        TIntRole *role = G.Roles->FindNextPlayedBy(s, ltName);
        if (!role)
            break;
        // A cascade below may delete the role record, so the code keeps the number and looks the
        // role up again afterwards.
        const int32_t roleNo = role->RoleNo;
        for (;;) {
            TMSearchObj ps;
            TIntExpPart *part = G.ExpParts->FindNextOfRole(ps, roleNo);
            if (!part)
                break;
            const int16_t before = G.ExpParts->RecordCount();
            DeleteExpressionTypeCascade(IG, ExpCache, part->Code);
            if (G.ExpParts->RecordCount() == before)
                break; // a part of no expression type, or of one being deleted further up
        }
        // A role that no expression part names is not reached by any cascade: it goes here.
        if (TIntRole *left = G.Roles->FindByNumber(roleNo)) {
            // PartOfFT is read from the role, so it is reported before DeleteRoleCascade removes
            // the record.
            report.AddChangedOFType(left->PartOfFT);
            G.DeleteRoleCascade(left);
        }
    }
    DeleteValueConstraintsOfLabelType(IG, ltName);
}

void DeleteValueConstraintsOfLabelType(TMG *IG, const std::string &Name)
{
    if (!IG)
        return;
    TMG &G = *IG;
    const std::string name = CutString(Name, 60);
    TVCs &vcs = *G.VCs;
    for (int16_t i = 0; i < vcs.RecordCount();) {
        TIntVC *vc = vcs.GetVC(i);
        // An exact comparison, unlike SameName: a constraint whose LOT differs in letter case is
        // passed over.
        if (vc->LOT != name) {
            ++i;
            continue;
        }
        // The number is what links the values to their constraint. The values go first, while the
        // constraint they belong to still exists.
        const uint16_t no = vc->VCNo;
        for (;;) {
            TMSearchObj s;
            TIntVCPart *value = G.VCParts->FindNextOfVC(s, no);
            if (!value)
                break;
            G.VCParts->Delete(value);
        }
        vcs.Delete(vc);
        i = 0;
    }
}

bool IsOTEUsedInFactExpression(TMG *IG, uint16_t ExpCode)
{
    if (!IG)
        return false;
    TExpCodeStack visited;
    // The starting code counts as visited, so a chain of rules that returns to it does not search
    // it again.
    if (!IsFactTypeCode(ExpCode))
        visited.PushCode(ExpCode);
    return OTEUsedFrom(*IG, ExpCode, visited);
}

bool ExpressionsUseSameRoles(TMG *IG, uint16_t CodeA, uint16_t CodeB)
{
    if (!IG)
        return false;
    // Two expression types without any role parts have equal, empty sets and give true.
    return RoleSetOf(*IG, CodeA) == RoleSetOf(*IG, CodeB);
}

void ReplaceObjectTypeExpressionInIG(TMG *IG, uint16_t OldCode, uint16_t NewCode)
{
    if (!IG || OldCode == NewCode)
        return;
    TMG &G = *IG;
    TIntExpRel *old = G.ExpRels->FindByCode(OldCode);
    if (!old)
        return;
    DeleteExpressionWithParts(G, old);

    for (;;) {
        TMSearchObj s;
        TIntSubstRule *rule = G.SubstRules->FindNextOfOTE(s, OldCode);
        if (!rule)
            break;
        // Changing OTECode here would give two identical rules. With (F, 5, Old) and (F, 5, New)
        // the first is deleted; with (F, 5, Old) alone it becomes (F, 5, New). Either way no rule
        // with OldCode is left at that place, so the loop ends.
        if (G.SubstRules->Find(rule->Code, rule->Role, NewCode))
            G.SubstRules->Delete(rule);
        else
            EditPost(rule, [&](TIntSubstRule &r) { r.OTECode = NewCode; });
    }
    for (;;) {
        TMSearchObj s;
        TIntSubstRule *rule = G.SubstRules->ScanNextOfExpression(s, OldCode);
        if (!rule)
            break;
        // The same for the rules that belong to the old expression: (Old, 5, X) becomes (New, 5,
        // X), unless NewCode already substitutes X for role 5.
        if (G.SubstRules->Find(NewCode, rule->Role, rule->OTECode))
            G.SubstRules->Delete(rule);
        else
            EditPost(rule, [&](TIntSubstRule &r) { r.Code = NewCode; });
    }
}

void RenameOFTypeReferences(TMG *IG, TIntOFType *OFType, const std::string &NewName)
{
    if (!IG || !OFType)
        return;
    TMG &G = *IG;
    const std::string newName = CutString(NewName, 60);
    // A copy, because the comparisons below need the old name to the end.
    const std::string oldName = OFType->Name;

    for (int16_t i = 0; i < G.Roles->RecordCount(); ++i) {
        TIntRole *role = G.Roles->GetRole(i);
        // The three fields are tested separately, since one role can name the type in more than
        // one of them, as when a fact type plays a role in itself.
        if (SameName(role->PartOfFT, oldName))
            EditPost(role, [&](TIntRole &r) { r.PartOfFT = newName; });
        if (SameName(role->PlayedByOT, oldName))
            EditPost(role, [&](TIntRole &r) { r.PlayedByOT = newName; });
        if (SameName(role->OriginalOT, oldName))
            EditPost(role, [&](TIntRole &r) { r.OriginalOT = newName; });
    }
    for (int16_t i = 0; i < G.ExpRels->RecordCount(); ++i) {
        TIntExpRel *exp = G.ExpRels->GetExpRel(i);
        if (SameName(exp->OFType, oldName))
            EditPost(exp, [&](TIntExpRel &e) { e.OFType = newName; });
    }
    if (TIntVC *vc = G.VCs->FindByLabelType(oldName))
        EditPost(vc, [&](TIntVC &v) { v.LOT = newName; });
    // The type's own name changes last. If this Post throws, the references have already been
    // renamed, and RenameOFType takes them back with Undo.
    EditPost(OFType, [&](TIntOFType &o) { o.Name = newName; });
}

// ---- replacing a fact type

namespace {

// Moves one substitution rule of a role played by the old type to the new type's object type
// expression at the same position. False when the rule was left alone.
bool RepointRule(TMG &G, TIntSubstRule *Rule, const std::string &OldName, const std::string &NewName)
{
    // A rule whose expression already belongs to NewName needs no move. This also ends the
    // caller's loop, which restarts its search after every change and meets the moved rules again.
    TIntExpRel *ote = G.ExpRels->FindByCode(Rule->OTECode);
    if (!ote || SameName(ote->OFType, NewName))
        return false;
    const std::vector<uint16_t> oldCodes = ExpressionCodesOf(G, OldName, true);
    const std::vector<uint16_t> newCodes = ExpressionCodesOf(G, NewName, true);
    size_t i = 0;
    // The position of the old expression picks the new one, limited to the last. With three old
    // and two new expressions, the first goes to the first, the second to the second and the third
    // also to the second. A rule on an expression that is not among the old ones takes the first.
    if (auto at = std::find(oldCodes.begin(), oldCodes.end(), Rule->OTECode); at != oldCodes.end())
        i = size_t(at - oldCodes.begin());
    const uint16_t code = newCodes.empty() ? NullExpCode : newCodes[std::min(i, newCodes.size() - 1)];
    // If the role already has a rule for the chosen expression, the old rule is dropped instead of
    // becoming a duplicate. Both outcomes change the table, so both return true.
    if (G.SubstRules->Find(Rule->Code, Rule->Role, code))
        G.SubstRules->Delete(Rule);
    else
        EditPost(Rule, [&](TIntSubstRule &r) { r.OTECode = code; });
    return true;
}

std::vector<std::string> LinesOf(const TStringList &List)
{
    std::vector<std::string> lines;
    for (int i = 0; i < List.Count(); ++i)
        lines.push_back(List.Strings(i));
    return lines;
}

// Closes the update bracket, resumes checks and takes the hourglass away, also after an exception.
class TReplaceFrame {
public:
    explicit TReplaceFrame(TMG &AG) : g_(AG)
    {
        ShellServices().BeginBusy();
        g_.SuspendChecks();
        g_.BeginUpdate();
    }
    ~TReplaceFrame()
    {
        // A destructor must not let an exception out, least of all while another one is passing.
        // Checks are resumed and the cursor is restored even when closing the bracket fails.
        try {
            g_.EndUpdate();
        } catch (...) {
        }
        g_.ResumeChecks(true);
        ShellServices().EndBusy();
    }
    TReplaceFrame(const TReplaceFrame &) = delete;
    TReplaceFrame &operator=(const TReplaceFrame &) = delete;

private:
    TMG &g_;
};

} // namespace

void ReplaceFactTypeInIG(TMG *IG, TExpCache &ExpCache, TIntOFType *OFType, const std::string &NewName)
{
    if (!IG || !OFType)
        return;
    TMG &G = *IG;
    TIntOFType *target = G.OFTypes->FindByName(CutString(NewName, 60));
    if (!target || target == OFType)
        return;
    // Both names are copied, since the cascade deletes the old type's record and may delete the
    // target too.
    const std::string oldName = OFType->Name;
    const std::string newName = target->Name;

    TReplaceFrame frame(G);
    G.BeginAtomicAction("Replace " + oldName);
    BeginIGChangeReport(IG);

    // Hands over one role per round. Setting PlayedByOT takes the role out of the search, so a
    // fresh search finds the next one until the old type plays none.
    for (;;) {
        TMSearchObj s;
        TIntRole *role = G.Roles->FindNextPlayedBy(s, oldName);
        if (!role)
            break;
        const int32_t roleNo = role->RoleNo;
        TMSearchObj rs;
        // After a rule is moved or deleted the search position no longer fits the table, so it
        // starts over. The loop ends when a whole run finds nothing to move.
        while (TIntSubstRule *rule = G.SubstRules->FindNextOfRole(rs, roleNo))
            if (RepointRule(G, rule, oldName, newName))
                rs.Reset();
        EditPost(G.Roles->FindByNumber(roleNo), [&](TIntRole &r) { r.PlayedByOT = newName; });
    }

    // Only now, with the rules moved: a rule still on an old object type expression could take the
    // expression that uses it down with the cascade.
    DeleteOFTypeCascade(IG, ExpCache, oldName);
    // Looked up by name because the cascade may have removed the record that target points to.
    if (TIntOFType *now = G.OFTypes->FindByName(newName))
        EditPost(now, [](TIntOFType &o) { o.Kind = ofkNominalizedFactType; });

    bool changed = false;
    // Deleting tuples leaves gaps in the numbers, so the renumbering has to follow.
    CorrectPopulation(IG, ExpCache, changed, false);
    RenumberTuples(IG, changed);

    if (DatabaseStation)
        DatabaseStation->Broadcast(rmIGContentsChanged, static_cast<TMDataBase *>(IG));

    TTwoListsRequest request;
    request.Caption = "Replace '" + oldName + "' by '" + newName + "'";
    request.Prompt1 = "The following (object) expression types will be deleted:";
    request.Prompt2 = "The following object types / fact types will be changed or deleted:";
    request.List1 = LinesOf(Report->DeletedExpressionTypes());
    request.List2 = LinesOf(Report->ChangedOFTypes());
    request.HelpContext = 0;
    int answer;
    // The hourglass is off while the dialog is open. Both ways out turn it on again, because the
    // frame's destructor ends one busy state and the calls must balance.
    ShellServices().EndBusy();
    try {
        answer = UserDialogs().TwoListsDlg(request);
    } catch (...) {
        ShellServices().BeginBusy();
        throw;
    }
    ShellServices().BeginBusy();
    if (answer == mrCancel)
        G.Undo();
    EndIGChangeReport();
}

// ---- population

void CorrectPopulation(TMG *IG, TExpCache &ExpCache, bool &Changed, bool RequireReference,
                       const TPopulationProgress &Progress)
{
    Changed = false;
    if (!IG)
        return;
    TMG &G = *IG;
    // A tuple deleted in one type can leave a tuple of another type that refers to it without a
    // text. That type may have been visited already, so passes go on until one deletes nothing.
    for (bool again = true; again;) {
        again = false;
        for (const std::string &name : OFTypeNames(G)) {
            if (Progress)
                Progress(static_cast<TMDataBase *>(IG));
            TIntOFType *ot = G.OFTypes->FindByName(name);
            if (!ot || ot->Kind == ofkLabelType)
                continue;
            const std::vector<uint16_t> codes = ExpressionCodesOf(G, name, false);
            const std::vector<int32_t> roles = RolesOf(G, name);
            const std::vector<int32_t> players = RolesPlayedBy(G, name);
            // The counter is wider than a tuple number, so it cannot wrap at 65535 and run
            // forever. The upper bound is read again each time and drops when the last tuples are
            // deleted.
            for (uint32_t j = 1; j <= G.MaxTupleNumber(name); ++j) {
                const uint16_t tuple = uint16_t(j);
                bool stays = false;
                for (uint16_t code : codes) {
                    std::unique_ptr<TTupleNrStringList> texts = ExpCache.TupleExpressionTexts(code, tuple);
                    if (!texts || texts->Count() == 0)
                        continue;
                    // A text from a fact type expression is always enough. With RequireReference,
                    // a text from an object type expression keeps the tuple only if some cell
                    // refers to it.
                    if (IsFactTypeCode(code) || !RequireReference || HasReferenceTo(G, players, tuple)) {
                        stays = true;
                        break;
                    }
                }
                if (!stays && DeleteTuple(G, roles, tuple) > 0) {
                    again = true;
                    Changed = true;
                }
            }
        }
    }
}

void RenumberTuples(TMG *IG, bool &Changed)
{
    Changed = false;
    if (!IG)
        return;
    TMG &G = *IG;
    for (const std::string &name : OFTypeNames(G)) {
        TIntOFType *ot = G.OFTypes->FindByName(name);
        if (!ot || ot->Kind == ofkLabelType)
            continue;
        const uint16_t m = G.MaxTupleNumber(name);
        const std::vector<int32_t> roles = RolesOf(G, name);
        const std::vector<int32_t> players = RolesPlayedBy(G, name);
        uint16_t j = 0;
        // Goes upward with j counting the tuples that exist. For tuples 1, 3 and 4: 1 stays,
        // references to 2 become 0, 3 becomes 2 and 4 becomes 3. Number j is free at that moment,
        // since it was either missing or has already moved down, and no reference names it any
        // more.
        for (uint32_t k = 1; k <= m; ++k) {
            const uint16_t tuple = uint16_t(k);
            // A reference to a missing tuple must not come to name a renumbered one: it gets 0,
            // a number no tuple has.
            if (!TupleExists(G, roles, tuple)) {
                if (HasReferenceTo(G, players, tuple)) {
                    Changed = true;
                    RepointReferences(G, players, tuple, 0);
                }
                continue;
            }
            ++j;
            if (tuple == j)
                continue;
            Changed = true;
            // The cells of the tuple take the new number first, then the references follow. A type
            // that plays a role in itself is covered as well, since its own roles are then among
            // the players.
            for (int32_t role : roles)
                if (TIntPopulationPart *cell = G.Population->FindByRoleAndTuple(role, tuple))
                    EditPost(cell, [&](TIntPopulationPart &c) { c.TupleNo = j; });
            RepointReferences(G, players, tuple, j);
        }
    }
}

namespace {

// One cell of a tuple as the merge compares it: none, a label as stored, or a reference.
struct TCellKey {
    // K keeps a label apart from a reference. The member that does not apply stays at its default,
    // so the memberwise comparison is exact.
    enum Kind : uint8_t { None, Label, Ref } K = None;
    std::string Text;
    uint16_t RefTupleNo = 0;
    bool operator==(const TCellKey &) const = default;
};
using TTupleKey = std::vector<TCellKey>;

// Numbers without any cell must be skipped by the merge, otherwise all gaps would count as equal
// tuples. A type without roles also gives an empty key.
bool IsEmptyKey(const TTupleKey &Key)
{
    return std::all_of(Key.begin(), Key.end(), [](const TCellKey &c) { return c.K == TCellKey::None; });
}

} // namespace

void ApplyPopulationChanges(TMG *IG, bool &Changed)
{
    Changed = false;
    if (!IG)
        return;
    TMG &G = *IG;
    // Merging can make further tuples equal. If tuples 1 and 2 of one type merge, two tuples
    // elsewhere that differed only in referring to 1 or 2 become the same, and a later pass merges
    // them.
    for (bool again = true; again;) {
        again = false;
        for (const std::string &name : OFTypeNames(G)) {
            if (!G.OFTypes->FindByName(name))
                continue;
            const uint16_t m = G.MaxTupleNumber(name);
            if (m == 0)
                continue;
            const std::vector<int32_t> roles = RolesOf(G, name);
            const std::vector<int32_t> players = RolesPlayedBy(G, name);
            // Cells are compared one by one: no separator can make two different tuples equal.
            std::vector<TTupleKey> keys(size_t(m) + 1);
            // Keys are indexed by tuple number, so entry 0 is unused. They are read once per type
            // and pass; references changed by a merge within the same type show up in the next
            // pass.
            for (uint32_t t = 1; t <= m; ++t) {
                TTupleKey &key = keys[t];
                for (int32_t role : roles) {
                    TCellKey cell;
                    if (TIntPopulationPart *c = G.Population->FindByRoleAndTuple(role, uint16_t(t))) {
                        // NullWordValue in RefTupleNo marks a cell that holds a label rather than
                        // a reference.
                        if (c->RefTupleNo == NullWordValue) {
                            cell.K = TCellKey::Label;
                            cell.Text = c->Label;
                        } else {
                            cell.K = TCellKey::Ref;
                            cell.RefTupleNo = c->RefTupleNo;
                        }
                    }
                    key.push_back(std::move(cell));
                }
            }
            for (uint32_t j = 1; j <= m; ++j) {
                if (IsEmptyKey(keys[j]))
                    continue;
                for (uint32_t k = j + 1; k <= m; ++k) {
                    if (keys[k] != keys[j])
                        continue;
                    // References move to the lower number before the higher tuple is deleted, so
                    // none is left pointing at a missing tuple.
                    RepointReferences(G, players, uint16_t(k), uint16_t(j));
                    DeleteTuple(G, roles, uint16_t(k));
                    // Blanks the key so that the deleted tuple is not matched again and is skipped
                    // when j reaches it.
                    for (TCellKey &c : keys[k])
                        c = TCellKey();
                    again = true;
                    Changed = true;
                }
            }
        }
    }
}
