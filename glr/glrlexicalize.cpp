// Lexicalising: every role played by a non-lexical type is replaced by the roles that identify
// that type, down to label types; then the nominalised types become fact types, object type
// expressions become primary keys, and what no longer makes sense is removed.
#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "engine/mdbexcept.h"
#include "engine/services.h"
#include "expressions/expcache.h"
#include "expressions/igchanges.h"
#include "glr/glr.h"
#include "glr/glrinternal.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/valuetexts.h"

using namespace glrdetail;

namespace {

// Limits only a fix joined from two fixes in LexicalizeRole; a fix taken over unjoined keeps its
// length.
constexpr size_t MaxColumnFix = 60;

TRole &AsRole(TIntRole &R) { return static_cast<TRole &>(R); }

bool IsNull(const std::string &Text) { return Text == NullStringValue; }

// Gives the low 16 bits of a role number, so 0x00030002 gives 2 and 0x00030000 gives 0.
uint16_t Minor(int32_t RoleNo) { return uint16_t(uint32_t(RoleNo) & 0xFFFF); }

std::vector<TIntRole *> Identifying(TRoles &Roles, int32_t RoleNo)
{
    std::vector<TIntRole *> list;
    Roles.CollectIdentifyingRoles(list, RoleNo);
    return list;
}

// Does nothing when the SC does not exist, so callers insert a pair first. An equal comment is not
// written again.
void SetSCComment(TSCs &SCs, uint16_t SCNo, const char *Comment)
{
    TIntSC *sc = SCs.FindByNumber(SCNo);
    if (sc && sc->Comment != Comment)
        Change<TIntSC>(*sc, [&](TIntSC &x) { x.Comment = Comment; });
}

} // namespace

void TGLR::StepProgress(int32_t By)
{
    progress_ += By;
    ShellServices().SetProgress(progress_);
}

// Opens an atomic action of its own, and runs before the main loop and after each pass of it, so
// that the lexicalize marks follow the changed roles.
void TGLR::LexicalizingProposal()
{
    MG->BeginAtomicAction("Lexicalizing proposal");
    LogAction("Lexicalizing proposal");
    MG->Roles->UpdateAllLexicalize();
}

void TGLR::Lexicalizing()
{
    ShellServices().StartProgress(0, 100, 0, "Lexicalizing...");
    LogAction("Lexicalizing");
    // Replaces the level of an earlier run, so a failure before BeginAtomicAction returns does not
    // reach FinishOperation with an old one.
    StartLevel = -1;
    progress_ = 0;
    try {
        MG->SetGLRTouched(true);
        MG->SuspendChecks();
        ClearProposals();
        LexicalizingProposal();
        StartLevel = MG->BeginAtomicAction("Lexicalizing");

        // With 10 types and 3 such roles the maximum is 20 + 6 + 2 = 28. LexicalizeRoleRecursive
        // counts two steps for a role, DemoteNominalized one for a type, and the two single steps
        // below make up the rest of the fixed part.
        if (MG->Roles->AnyPlayedByNonLexical() && !Terminating())
            ShellServices().StartProgress(0,
                                          2 * MG->OFTypes->RecordCount() +
                                              2 * MG->Roles->CountPlayedByNonLexical() + 2,
                                          0, "Lexicalizing...");
        else
            ShellServices().SetProgress(100);

        // Comes before the loop because LexicalizeRole asks for a single-role TC to choose between
        // one SC and a pair of opposite ones.
        ConvertMultiRoleTCs();
        while (MG->Roles->AnyPlayedByNonLexical() && !Terminating()) {
            LexicalizeAll();
            LexicalizingProposal();
        }
        DemoteNominalized();
        DeleteNonIntraUCs();
        DeleteRedundantSCs();
        CorrectPopulationAfterLexicalizing();
        DropGeneratedSCs();
        StepProgress(1);
        ClearSubtypeFlags();
        RemoveUnusedTypes();
        StepProgress(1);

        // Every remaining totality row goes in one step; the TC records stay.
        MG->MRCParts->Destroying = true;
        try {
            MG->MRCParts->Clear();
        } catch (...) {
            // The flag has to be reset on failure too, or the table would stay marked as being
            // destroyed.
            MG->MRCParts->Destroying = false;
            throw;
        }
        MG->MRCParts->Destroying = false;

        // Lets waiting messages be handled for about 20 milliseconds, and stops sooner on
        // termination.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        while (std::chrono::steady_clock::now() < until && !Terminating()) {
            ShellServices().ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } catch (...) {
        FinishOperation("Lexicalizing");
        throw;
    }
    FinishOperation("Lexicalizing");
}

// The search starts again at the first record after each role, because lexicalizing inserts and
// deletes roles and so shifts the positions. Status is cleared first, since a leftover 1 would be
// taken for a recursive structure.
void TGLR::LexicalizeAll()
{
    MG->Roles->SetAllStatus(0);
    while (!Terminating()) {
        TIntRole *next = nullptr;
        for (int16_t i = 0; i < MG->Roles->RecordCount() && !next; ++i)
            if (AsRole(*MG->Roles->GetRole(i)).PlayedByNonLexical())
                next = MG->Roles->GetRole(i);
        if (!next)
            break;
        LexicalizeRoleRecursive(*next, true);
    }
}

// With Deep set, the identifying roles are lexicalized first, so that Role takes over label types
// directly. Without it, Role is replaced by its direct identifying roles, whatever plays them.
// Status 1 marks a role that is still being worked on: if r1 needs r2 and r2 needs r1, the second
// visit to r1 finds the mark and throws.
void TGLR::LexicalizeRoleRecursive(TIntRole &Role, bool Deep)
{
    const int32_t r = Role.RoleNo;
    std::vector<TIntRole *> idents = Identifying(*MG->Roles, r);
    if (Role.Status == 1 ||
        std::any_of(idents.begin(), idents.end(), [&](TIntRole *x) { return x->RoleNo == r; }))
        throw EGLRRecursiveStructure(r);

    Change<TIntRole>(Role, [](TIntRole &x) { x.Status = 1; });
    // Numbers are kept instead of pointers, because a recursive call can delete one of these roles
    // and leave its pointer dangling.
    std::vector<int32_t> numbers;
    for (TIntRole *b : idents)
        numbers.push_back(b->RoleNo);
    for (int32_t no : numbers) {
        // An earlier recursion may have replaced this role already.
        TIntRole *b = MG->Roles->FindByNumber(no);
        if (b && Deep && AsRole(*b).PlayedByNonLexical())
            LexicalizeRoleRecursive(*b, true);
    }

    // Collected afresh, as the recursion may have put several new roles in the place of one.
    idents = Identifying(*MG->Roles, r);
    Change<TIntRole>(Role, [](TIntRole &x) { x.Status = 0; });
    // A role without identifying roles would be left as it is and taken again without end.
    if (idents.empty())
        throw EGLR("Role " + RoleNumberToText(r) + " cannot be lexicalized: its player has no identifying roles.");
    // Role may be deleted by this call, so nothing after it may use the reference.
    LexicalizeRole(Role, idents);
    StepProgress(2);
}

// With one identifying role, Role keeps its number and only changes its player. With several, each
// gets a new sibling role in the same fact type and Role is deleted at the end. In both cases the
// constraints, population and expressions are carried over to the resulting roles.
void TGLR::LexicalizeRole(TIntRole &Role, const std::vector<TIntRole *> &Idents)
{
    // Taken once, so the pairs of all identifying roles end up in the same SC; n + 1 serves the
    // opposite direction when there is one.
    const uint16_t n = MG->SCParts->NextSCNumber();
    const int32_t r = Role.RoleNo;
    const std::string fix = Role.ColumnFix;
    const uint8_t fixType = Role.ColumnFixType;
    // Optional means "Optional?" Yes, as the key editor, the implementation schema and the
    // grammar's own queries read it: a role whose optionality was never set (null) is mandatory
    // there, so reading it as optional here alone would make the columns of a primary key
    // nullable, and the generators then drop that key.
    const bool roleOptional = Role.Optional == 1;
    // When the role and an identifying role both have a fix but of different types, nothing is
    // joined: each resulting role then takes the fix of its own identifying role, even a null one.
    bool flag = false;
    if (!IsNull(fix))
        for (TIntRole *x : Idents)
            if (!IsNull(x->ColumnFix) && x->ColumnFixType != fixType)
                flag = true;

    std::vector<TIntRole *> a, b;
    for (size_t i = 0; i < Idents.size(); ++i) {
        TIntRole &x = *Idents[i];
        // One optional side is enough to make the result optional; a null counts as 0.
        const uint8_t optional = roleOptional || x.Optional == 1 ? 1 : 0;
        TIntRole *target = &Role;
        if (Idents.size() > 1) {
            std::unique_ptr<TMRecord> record = MG->Roles->NewRecord();
            auto &nr = static_cast<TIntRole &>(*record);
            nr.SetValues(Role.PartOfFT, x.PlayedByOT, fix, fixType);
            nr.Optional = optional;
            nr.OriginalOT = x.OriginalOT;
            bool inserted = false;
            // A taken number raises an index violation and the next one is tried: the second
            // identifying role starts at 2, then tries 3, 4 and so on, for at most 255 attempts.
            for (int j = 0; j <= 254 && !inserted; ++j) {
                nr.RoleNo = TRoles::SiblingRoleNumber(r, int16_t(i + 1 + j));
                try {
                    MG->Roles->Insert(&nr);
                    inserted = true;
                } catch (const EMemDBIndexViolation &) {
                }
            }
            // Never go on with a record that is not in the table.
            if (!inserted)
                throw EGLR("Role " + RoleNumberToText(r) + " cannot be lexicalized: no free role number is left.");
            // The table holds the record from the insertion on, so ownership is given up here;
            // before that, an exception still frees it.
            record.release();
            target = &nr;
            RewriteSCsForLexicalizing(Role, nr, x);
        } else {
            // The role number stays the same, so SC pairs that name this role need no rewriting.
            Change<TIntRole>(Role, [&](TIntRole &v) {
                v.PlayedByOT = x.PlayedByOT;
                v.Optional = optional;
            });
        }

        std::string newFix = fix;
        uint8_t newType = fixType;
        if (flag || IsNull(fix)) {
            newFix = x.ColumnFix;
            newType = x.ColumnFixType;
        } else if (!IsNull(x.ColumnFix)) {
            // Type 1 appends the identifying role's fix and type 2 puts it in front: "home_" and
            // "street_" give "home_street_" for type 1 and "street_home_" for type 2. With another
            // type the role's own fix stays.
            if (fixType == 1)
                newFix = fix + x.ColumnFix;
            else if (fixType == 2)
                newFix = x.ColumnFix + fix;
            newFix = newFix.substr(0, MaxColumnFix);
        }
        if (target->ColumnFix != newFix || target->ColumnFixType != newType)
            Change<TIntRole>(*target, [&](TIntRole &v) {
                v.ColumnFix = newFix;
                v.ColumnFixType = newType;
            });

        a.push_back(&x);
        b.push_back(target);
        if (AsRole(Role).HasSingleRoleTC())
            AddGeneratedEC(n, uint16_t(n + 1), *target, x);
        else
            AddGeneratedSC(n, *target, x);
        TransferPopulation(Role, x, *target);
    }
    // Has to run before the old role is deleted, because it finds the UCs to copy through that
    // role's rows.
    LiftUCs(Role, a, b);
    // The placeholders name the roles as they were numbered: a sibling number that was taken
    // already moved the new role to a later one.
    std::vector<int32_t> numbers;
    for (TIntRole *x : b)
        numbers.push_back(x->RoleNo);
    ExpandRoleInExpressions(Idents, Role, Idents.size() > 1 ? &numbers : nullptr);
    // Comes last, since the steps above still look up rows by the old role's number. The removed
    // record is freed at once, which leaves Role invalid for the caller.
    if (Idents.size() > 1)
        std::unique_ptr<TMRecord> gone = MG->DeleteRoleCascade(&Role);
}

// An equality is stored as two opposite SCs: SCNo runs from the new role to the identifying one,
// SCNo2 back again.
void TGLR::AddGeneratedEC(uint16_t SCNo, uint16_t SCNo2, TIntRole &NewRole, TIntRole &Ident)
{
    InsertSCPair(*MG->SCParts, SCNo, NewRole.RoleNo, Ident.RoleNo);
    SetSCComment(*MG->SCs, SCNo, GeneratedECComment);
    InsertSCPair(*MG->SCParts, SCNo2, Ident.RoleNo, NewRole.RoleNo);
    SetSCComment(*MG->SCs, SCNo2, GeneratedECComment);
}

// The comment is more than a note: DropGeneratedSCs recognises the SCs it may remove by this text.
void TGLR::AddGeneratedSC(uint16_t SCNo, TIntRole &NewRole, TIntRole &Ident)
{
    InsertSCPair(*MG->SCParts, SCNo, NewRole.RoleNo, Ident.RoleNo);
    SetSCComment(*MG->SCs, SCNo, GeneratedSCComment);
}

// Follows each cell of Role through its tuple reference. If Role's cell in tuple 3 refers to tuple
// 7, and Ident's cell in tuple 7 has label "Paris" and reference 2, the result is a cell in tuple
// 3 with "Paris" and 2. A cell without such a counterpart yields nothing new.
void TGLR::TransferPopulation(TIntRole &Role, TIntRole &Ident, TIntRole &NewRole)
{
    TPopulation &population = *MG->Population;
    // Gathered before anything is changed, so the search does not run over rows that are being
    // altered.
    std::vector<TIntPopulationPart *> cells;
    {
        TMSearchObj s;
        while (TIntPopulationPart *c = population.FindNextOfRole(s, Role.RoleNo))
            cells.push_back(c);
    }
    struct TNew {
        uint16_t Tuple, Ref;
        std::string Label;
    };
    std::vector<TNew> collected;
    for (TIntPopulationPart *c : cells) {
        TIntPopulationPart *d = population.FindByRoleAndTuple(Ident.RoleNo, c->RefTupleNo);
        if (!d)
            continue;
        // The role was kept, so its own cell is overwritten; otherwise the old cell stays, because
        // the next sibling has to read it too.
        if (&NewRole == &Role) {
            const std::string label = d->Label;
            const uint16_t ref = d->RefTupleNo;
            Change<TIntPopulationPart>(*c, [&](TIntPopulationPart &x) {
                x.Label = label;
                x.RefTupleNo = ref;
            });
        } else {
            collected.push_back({c->TupleNo, d->RefTupleNo, d->Label});
        }
    }
    for (const TNew &c : collected)
        Put<TIntPopulationPart>(population,
                                [&](TIntPopulationPart &x) { x.SetValues(NewRole.RoleNo, c.Tuple, c.Ref, c.Label); });
}

// Runs once for each new sibling while Role still exists. A pair that belongs to this sibling
// alone is moved to it; a pair that concerns all siblings is copied and the old one left for the
// next call.
void TGLR::RewriteSCsForLexicalizing(TIntRole &Role, TIntRole &NewRole, TIntRole &Ident)
{
    TSCParts &pairs = *MG->SCParts;
    const int32_t r = Role.RoleNo, nr = NewRole.RoleNo, x = Ident.RoleNo;
    // A role that cannot be found counts as not being in another fact type, so no pair is copied
    // for it.
    auto otherFactType = [&](int32_t No) {
        TIntRole *q = MG->Roles->FindByNumber(No);
        return q && q->PartOfFT != Ident.PartOfFT;
    };
    // Re-aims one side of a pair; a pair that exists already makes this one redundant.
    auto reAim = [&](TIntSCPart &p, int32_t From, int32_t To) {
        TMSearchObj s;
        while (TIntSCPart *q = pairs.FindNextOfSCAndFromRole(s, p.SCNo, From))
            if (q->ToRole == To) {
                pairs.Delete(&p);
                return;
            }
        Change<TIntSCPart>(p, [&](TIntSCPart &v) {
            v.FromRole = From;
            v.ToRole = To;
        });
    };

    // Listed before any rewriting, because reAim can delete pairs and so shift the positions in
    // the table.
    std::vector<TIntSCPart *> touched;
    for (int16_t i = 0; i < pairs.RecordCount(); ++i) {
        TIntSCPart *p = pairs.GetSCPart(i);
        if (p->FromRole == r || p->ToRole == r)
            touched.push_back(p);
    }
    std::vector<TPairValue> collected;
    for (TIntSCPart *p : touched) {
        const uint16_t n = p->SCNo;
        const int32_t f = p->FromRole, t = p->ToRole;
        if (f == r && t == r) {
            collected.push_back({n, nr, nr});
        } else if (f == r) {
            // If nr ends in 2, a partner 0x00050002 has the same low half and the pair moves to
            // nr. A partner 0x00050000 has low half 0, so a copy is made when it lies in a fact
            // type other than Ident's. The remaining pairs are left alone.
            if (Minor(t) == Minor(nr) || t == x)
                reAim(*p, nr, t);
            else if (Minor(t) == 0 && otherFactType(t))
                collected.push_back({n, nr, t});
        } else {
            // The same choice for the opposite direction, with Role as the to-role.
            if (Minor(f) == Minor(nr) || f == x)
                reAim(*p, f, nr);
            else if (Minor(f) == 0 && otherFactType(f))
                collected.push_back({n, f, nr});
        }
    }
    // Inserted only after the walk; InsertSCPair skips the pairs the SC has already.
    for (const TPairValue &p : collected)
        InsertSCPair(pairs, p.SC, p.From, p.To);
}

// Combines each UC w on the old role with each liftable UC v on the identifying roles. If w is {r,
// s} and v is {x1, x2}, whose new roles are b1 and b2, the new UC is {b1, b2, s}. A and B run in
// parallel: B[j] is the role that came from A[j].
void TGLR::LiftUCs(TIntRole &Role, const std::vector<TIntRole *> &A, const std::vector<TIntRole *> &B)
{
    if (A.size() != B.size() || A.empty())
        return;
    const int32_t r = Role.RoleNo;
    std::vector<uint16_t> u;
    {
        TMSearchObj s;
        while (TIntUCPart *row = MG->UCParts->FindNextOfRole(s, r))
            u.push_back(row->UCNo);
    }
    auto rolesOfUC = [&](uint16_t UCNo) {
        std::vector<int32_t> roles;
        TMSearchObj s;
        while (TIntUCPart *row = MG->UCParts->FindNextOfUC(s, UCNo))
            roles.push_back(row->Role);
        return roles;
    };
    const std::string factTypeA = A[0]->PartOfFT, factTypeB = B[0]->PartOfFT;

    std::set<uint16_t> handled;
    for (TIntRole *x : A) {
        // The search starts anew for each UC, since rows are inserted in between; handled keeps a
        // UC that covers several identifying roles from being lifted twice.
        for (;;) {
            uint16_t v = 0;
            bool found = false;
            {
                TMSearchObj s;
                while (TIntUCPart *row = MG->UCParts->FindNextOfRole(s, x->RoleNo))
                    if (!handled.count(row->UCNo)) {
                        v = row->UCNo;
                        found = true;
                        break;
                    }
            }
            if (!found)
                break;
            handled.insert(v);
            const std::vector<int32_t> vRoles = rolesOfUC(v);
            // A UC that is not intra is still accepted when all its roles exist and lie in the
            // fact types of the first identifying and the first new role.
            bool liftable = MG->UCParts->IsIntraUC(v);
            if (!liftable)
                liftable = std::all_of(vRoles.begin(), vRoles.end(), [&](int32_t q) {
                    TIntRole *role = MG->Roles->FindByNumber(q);
                    return role && (role->PartOfFT == factTypeA || role->PartOfFT == factTypeB);
                });
            TIntUC *vRecord = MG->UCs->FindByNumber(v);
            const uint8_t primary = vRecord ? vRecord->Primary : NullByteValue;

            std::vector<std::pair<uint16_t, int32_t>> rows;
            for (uint16_t w : u) {
                const uint16_t k = MG->UCs->NextUCNumber();
                bool created = false;
                for (size_t j = 0; j < A.size() && liftable; ++j) {
                    if (!MG->UCParts->Find(v, A[j]->RoleNo))
                        continue;
                    if (!MG->UCs->FindByNumber(k)) {
                        TIntUC *wRecord = MG->UCs->FindByNumber(w);
                        const uint8_t intra = wRecord ? wRecord->IntraUC : NullByteValue;
                        // Whether the new UC is primary comes from the identifying side, whether
                        // it is intra from the UC being replaced. The record is stored at once,
                        // before the number for the next w is asked for.
                        Put<TIntUC>(*MG->UCs, [&](TIntUC &uc) {
                            uc.SetValues(k, primary);
                            uc.IntraUC = intra;
                        });
                        created = true;
                    }
                    rows.push_back({k, B[j]->RoleNo});
                }
                if (created)
                    for (int32_t q : rolesOfUC(w))
                        if (q != r)
                            rows.push_back({k, q});
            }
            // Rows are written only after all UCs in u have been read, and a role already present
            // in a UC is skipped.
            for (auto [uc, role] : rows)
                if (!MG->UCParts->Find(uc, role))
                    Put<TIntUCPart>(*MG->UCParts, [&](TIntUCPart &p) { p.SetValues(uc, role); });
        }
    }
    // Deleted last, because every identifying UC is combined with these rows.
    for (uint16_t w : u)
        MG->UCParts->DeleteUC(w);
}

void TGLR::ExpandRoleInExpressions(const std::vector<TIntRole *> &Idents, TIntRole &Role,
                                   const std::vector<int32_t> *NewRoles)
{
    // The codes are copied first, because SubstituteRole changes expressions while this list is
    // being worked through. Only expressions of the role's own fact type are looked at.
    std::vector<uint16_t> codes;
    {
        TMSearchObj s;
        while (TIntExpRel *e = MG->ExpRels->FindNextOfOFType(s, Role.PartOfFT))
            codes.push_back(e->Code);
    }
    for (uint16_t e : codes)
        if (ExpressionHasRole(e, Role.RoleNo))
            SubstituteRole(&Idents, e, Role.RoleNo, NewRoles);
}

// ---- clean-up

void TGLR::DemoteNominalized()
{
    for (int16_t i = 0; i < MG->OFTypes->RecordCount(); ++i) {
        TIntOFType *t = MG->OFTypes->GetOFType(i);
        if (t->Kind == 2)
            Change<TIntOFType>(*t, [](TIntOFType &x) { x.Kind = 1; });
        StepProgress(1);
    }
    ResolveAllOTEs();
}

// Removes each expression whose code lacks the fact type bit. The search restarts after each one
// because rows disappear, and it ends only because DeleteExpressionType takes away the rows of the
// code just found.
void TGLR::ResolveAllOTEs()
{
    for (;;) {
        uint16_t code = 0;
        bool found = false;
        for (int16_t i = 0; i < MG->ExpRels->RecordCount() && !found; ++i)
            if (!(MG->ExpRels->GetExpRel(i)->Code & ExpCodeFactTypeBit)) {
                code = MG->ExpRels->GetExpRel(i)->Code;
                found = true;
            }
        if (!found)
            break;
        // The UC is marked first, while the expression it is derived from still exists.
        MarkPrimaryUCOfOTE(code);
        DeleteExpressionType(code);
    }
}

void TGLR::DeleteNonIntraUCs()
{
    for (int16_t i = 0; i < MG->UCs->RecordCount();) {
        const uint16_t uc = MG->UCs->GetUC(i)->UCNo;
        if (MG->UCParts->IsIntraUC(uc)) {
            ++i;
            continue;
        }
        const int16_t before = MG->UCs->RecordCount();
        MG->UCParts->DeleteUC(uc);
        // A deletion moves the next UC into position i, so i stays; if the count did not drop, i
        // moves on, or the same UC would be tried forever.
        if (MG->UCs->RecordCount() >= before)
            ++i;
    }
}

void TGLR::CorrectPopulationAfterLexicalizing()
{
    BeginIGChangeReport(MG);
    try {
        bool changed = false;
        // Without an expression cache the correction is skipped, but the tuples are still
        // renumbered.
        if (ExpCache)
            CorrectPopulation(MG, *ExpCache, changed, false);
        RenumberTuples(MG, changed);
    } catch (...) {
        EndIGChangeReport();
        throw;
    }
    EndIGChangeReport();
}

void TGLR::DropGeneratedSCs()
{
    // Numbers are listed first, as deleting parts would shift the positions; neighbouring parts of
    // one SC give one entry.
    std::vector<uint16_t> scs;
    for (int16_t i = 0; i < MG->SCParts->RecordCount(); ++i) {
        const uint16_t n = MG->SCParts->GetSCPart(i)->SCNo;
        if (scs.empty() || scs.back() != n)
            scs.push_back(n);
    }
    for (uint16_t n : scs) {
        TIntSC *sc = MG->SCs->FindByNumber(n);
        if (!sc || sc->Comment != GeneratedSCComment || !MG->SCParts->AllRolesInOneFactType(n))
            continue;
        const std::vector<TPairValue> pairs = PairsOf(*MG->SCParts, n);
        bool verbalised = false;
        for (int16_t i = 0; i < MG->ExpRels->RecordCount() && !verbalised; ++i) {
            const uint16_t e = MG->ExpRels->GetExpRel(i)->Code;
            if (!(e & ExpCodeFactTypeBit) || MG->ExpParts->HasOptionalRole(e))
                continue;
            // The SC stays if a single fact type expression without optional roles contains all
            // its to-roles. For to-roles a and b, an expression with both keeps it, while two
            // expressions with one each do not.
            verbalised = std::all_of(pairs.begin(), pairs.end(),
                                     [&](const TPairValue &p) { return ExpressionHasRole(e, p.To); });
        }
        if (!verbalised)
            MG->SCParts->DeleteSCParts(n);
    }
}

void TGLR::ClearSubtypeFlags()
{
    for (int16_t i = 0; i < MG->OFTypes->RecordCount(); ++i) {
        TIntOFType *t = MG->OFTypes->GetOFType(i);
        // Only a flag of 1 is reset; a null flag stays null.
        if (t->Subtype == 1)
            Change<TIntOFType>(*t, [](TIntOFType &x) { x.Subtype = 0; });
    }
}
