// The rewrite steps that grouping, lexicalising and reducing share: expression types with what
// depends on them, substitution of object type expressions for role placeholders, primary UCs of
// object type expressions, totality and subset constraints, and removal of unreferenced types.
//
// Every change goes through the tables' insert and delete and the records' edit and post, so it is
// logged in the current atomic action. Scans over a table that they change start again from the
// first record, or advance only when nothing was removed.
#include <algorithm>
#include <set>

#include "engine/services.h"
#include "glr/glr.h"
#include "glr/glrinternal.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/valuetexts.h"

using namespace glrdetail;

// ---- expression types

void TGLR::DeleteExpressionType(uint16_t Code)
{
    if (TIntExpRel *e = MG->ExpRels->FindByCode(Code))
        MG->ExpRels->Delete(e);

    TSubstRules &rules = *MG->SubstRules;
    for (int16_t i = 0; i < rules.RecordCount();) {
        TIntSubstRule *rule = rules.GetSubstRule(i);
        if (rule->Code != Code) {
            ++i;
            continue;
        }
        // The code is copied because the rule is gone after the next line, and only then can
        // OTEUnused tell whether another rule still names the OTE. If two rules named it, the
        // first deletion leaves it and the second removes it through the recursion.
        const uint16_t ote = rule->OTECode;
        rules.Delete(rule);
        if (OTEUnused(ote)) {
            DeleteExpressionType(ote);
            // The recursive call may have deleted rules before position i, so the position no
            // longer holds.
            i = 0;
        }
    }

    for (;;) {
        TMSearchObj s;
        TIntExpPart *p = MG->ExpParts->FindNextOfExpression(s, Code);
        if (!p)
            break;
        MG->ExpParts->Delete(p);
    }
}

void TGLR::DeleteExpressionsOf(const std::string &Name)
{
    // Owner names are compared with the first 60 characters of Name. The copy also stays intact
    // while the loop deletes records that Name might refer into.
    const std::string name = Name.substr(0, 60);
    TExpRels &exps = *MG->ExpRels;
    // A deletion may take other expression types with it, also ones before the position: the scan
    // starts again after each.
    for (int16_t i = 0; i < exps.RecordCount();) {
        TIntExpRel *e = exps.GetExpRel(i);
        if (e->OFType == name) {
            DeleteExpressionType(e->Code);
            i = 0;
        } else {
            ++i;
        }
    }
}

bool TGLR::OTEUnused(uint16_t Code)
{
    TMSearchObj s;
    return MG->SubstRules->FindNextOfOTE(s, Code) == nullptr;
}

bool TGLR::ExpressionHasRole(uint16_t Code, int32_t Role)
{
    TMSearchObj s;
    return MG->ExpParts->FindNextOfExpressionAndRole(s, Code, Role) != nullptr;
}

// Replaces the placeholder Role in Code by the parts of the object type expressions that its
// substitution rules name. The first rule rewrites Code itself and each further one gets a new
// expression type, so three usable rules end as Code and two new codes. Idents limits the rules to
// OTEs of its first role's fact type and renumbers the inserted placeholders; without it they keep
// their numbers.
void TGLR::SubstituteRole(const std::vector<TIntRole *> *Idents, uint16_t Code, int32_t Role,
                          const std::vector<int32_t> *NewRoles)
{
    TExpParts &parts = *MG->ExpParts;
    TSubstRules &rules = *MG->SubstRules;
    if (parts.RecordCount() == 0)
        return;

    const TIntRole *first = Idents && !Idents->empty() ? (*Idents)[0] : nullptr;
    const std::string firstFactType = first ? first->PartOfFT : std::string();
    // Searches afresh each time, since the main loop deletes used rules and copyRules adds new
    // ones. With one identifying role the copies land under this same Code and Role, and only the
    // owner of their OTE can tell them from rules still to be used.
    auto nextUsedRule = [&]() -> TIntSubstRule * {
        TMSearchObj s;
        while (TIntSubstRule *rule = rules.FindNextOfExpressionAndRole(s, Code, Role))
            if (!first || MG->ExpRels->OFTypeNameOf(rule->OTECode) == firstFactType)
                return rule;
        return nullptr;
    };
    // Without a rule to use the expression type stays as it is: taking its parts out first would
    // leave it without any.
    if (!nextUsedRule())
        return;

    std::vector<TPartValue> a;
    {
        // Records are collected before the first is extracted, so the search does not walk a
        // shrinking table. Extract leaves the freeing of the record to this loop.
        std::vector<TIntExpPart *> taken;
        TMSearchObj s;
        while (TIntExpPart *p = parts.FindNextOfExpression(s, Code))
            taken.push_back(p);
        for (TIntExpPart *p : taken) {
            a.push_back({p->Role, p->Text});
            parts.Extract(p);
            std::unique_ptr<TMRecord> freed(p);
        }
    }

    // Picks the role number for a placeholder taken from an OTE. A single identifying role turns
    // into Role itself. With more, the one at index m gets NewRoles[m], or sibling m + 1 of Role
    // when that list is missing or too short: the second of three, m = 1, becomes sibling 2.
    auto newRole = [&](int32_t PartRole) -> int32_t {
        if (!Idents)
            return PartRole;
        if (Idents->size() < 2)
            return Role;
        for (size_t m = 0; m < Idents->size(); ++m)
            if ((*Idents)[m]->RoleNo == PartRole)
                return NewRoles && m < NewRoles->size() ? (*NewRoles)[m]
                                                        : TRoles::SiblingRoleNumber(Role, int16_t(m + 1));
        return PartRole;
    };
    auto copyRules = [&](uint16_t FromCode, int32_t FromRole, uint16_t ToCode, int32_t ToRole) {
        // The OTE codes are read out first because Put inserts into the table being searched.
        std::vector<uint16_t> otes;
        TMSearchObj s;
        while (TIntSubstRule *rule = rules.FindNextOfExpressionAndRole(s, FromCode, FromRole))
            otes.push_back(rule->OTECode);
        for (uint16_t ote : otes)
            if (!rules.Find(ToCode, ToRole, ote))
                Put<TIntSubstRule>(rules, [&](TIntSubstRule &r) { r.SetValues(ToCode, ToRole, ote); });
    };
    auto insertPart = [&](uint16_t Target, uint8_t PartNo, int32_t PartRole, const std::string &Text) {
        return PutAndGet<TIntExpPart>(parts, [&](TIntExpPart &p) { p.SetValues(Target, PartNo, PartRole, Text); });
    };

    int j = 0;
    while (TIntSubstRule *rule = nextUsedRule()) {
        const uint16_t ote = rule->OTECode;
        const std::vector<TPartValue> b = PartsOf(parts, ote);

        uint16_t target = Code;
        // From the second rule on, the result needs its own expression type. Its owner is the fact
        // type of Role when Idents is given, else the player of Role, or the owner of Code if the
        // role does not exist.
        if (j > 0) {
            target = MG->ExpRels->NextFactTypeCode();
            TIntRole *r = MG->Roles->FindByNumber(Role);
            std::string owner = r ? (Idents ? r->PartOfFT : r->PlayedByOT) : MG->ExpRels->OFTypeNameOf(Code);
            TIntExpRel *original = MG->ExpRels->FindByCode(Code);
            const uint8_t derivable = original ? original->Derivable : NullByteValue;
            Put<TIntExpRel>(*MG->ExpRels, [&](TIntExpRel &e) { e.SetValues(target, owner, derivable); });
        }

        uint8_t partNo = 0;
        TIntExpPart *last = nullptr; // the last text part written
        for (const TPartValue &part : a) {
            if (part.Role == Role) {
                for (const TPartValue &sub : b) {
                    // Leading text of the OTE joins the text part just before the placeholder, cut
                    // at MaxPartText. With template text A, Role, text B and OTE text C, one
                    // placeholder, text D, part 1 holds A and C, part 2 the placeholder, part 3 D
                    // and part 4 B.
                    if (sub.Role == NullRoleNumber && last) {
                        const std::string joined = (PlainText(last->Text) + PlainText(sub.Text)).substr(0, MaxPartText);
                        last->BeginEdit();
                        last->Text = joined;
                        last->Post();
                        continue;
                    }
                    const int32_t placed = sub.Role == NullRoleNumber ? NullRoleNumber : newRole(sub.Role);
                    insertPart(target, ++partNo, placed, sub.Text);
                    last = nullptr;
                    if (sub.Role != NullRoleNumber)
                        copyRules(ote, sub.Role, target, placed);
                }
                last = nullptr;
            } else {
                TIntExpPart *put = insertPart(target, ++partNo, part.Role, part.Text);
                if (part.Role == NullRoleNumber) {
                    last = put;
                } else {
                    // Text after a placeholder never joins the text before it.
                    last = nullptr;
                    // For the first rule the target is Code, whose other placeholders still have
                    // their rules; a new expression type starts with none.
                    if (j > 0)
                        copyRules(Code, part.Role, target, part.Role);
                }
            }
        }
        ++j;
        // Deleting the used rule moves the loop on; nextUsedRule would otherwise find it again.
        rules.Delete(rule);
    }
}

// Makes primary the first UC whose roles are exactly the placeholders of an object type
// expression. For placeholders 3 and 4, a UC over 3 fails because it lacks 4, and one over 3, 4
// and 5 fails because the expression has no 5. A fitting UC must contain the first placeholder's
// role, so the UCs of that role are candidates enough.
void TGLR::MarkPrimaryUCOfOTE(uint16_t Code)
{
    if (Code & ExpCodeFactTypeBit)
        return;
    std::vector<TPartValue> parts = PartsOf(*MG->ExpParts, Code);
    auto firstRole = std::find_if(parts.begin(), parts.end(), [](const TPartValue &p) { return p.Role != NullRoleNumber; });
    if (firstRole == parts.end())
        return;

    std::vector<uint16_t> ucs;
    {
        TMSearchObj s;
        while (TIntUCPart *row = MG->UCParts->FindNextOfRole(s, firstRole->Role))
            ucs.push_back(row->UCNo);
    }
    for (uint16_t uc : ucs) {
        bool fits = true;
        TMSearchObj s;
        while (TIntUCPart *row = MG->UCParts->FindNextOfUC(s, uc))
            if (!ExpressionHasRole(Code, row->Role))
                fits = false;
        for (const TPartValue &p : parts) {
            if (p.Role == NullRoleNumber)
                continue;
            if (!MG->Roles->FindByNumber(p.Role) || !MG->UCParts->Find(uc, p.Role))
                fits = false;
        }
        if (!fits)
            continue;
        if (TIntUC *record = MG->UCs->FindByNumber(uc)) {
            if (record->Primary != 1) {
                record->BeginEdit();
                record->Primary = 1;
                record->Post();
            }
        }
        return;
    }
}

// ---- totality and subset constraints

void TGLR::DeleteTCOfRole(int32_t Role)
{
    // The whole TC goes, with the rows of its other roles. A role without a TC changes nothing.
    TMSearchObj s;
    TIntMRCPart *row = MG->MRCParts->FindNextOfRole(s, Role);
    if (row)
        MG->MRCParts->DeleteTCParts(row->TCNo);
}

// Removes SCs whose pairs all join a role to itself, and SCs that repeat another's pair list. An
// SC without pairs falls under the first case, as all_of holds for an empty list. Of two equal SCs
// the earlier goes: once SC 4 is removed because of a later SC 7, nothing equals 7 any more and it
// stays.
void TGLR::DeleteRedundantSCs()
{
    TSCs &scs = *MG->SCs;
    TSCParts &pairs = *MG->SCParts;
    for (int16_t i = 0; i < scs.RecordCount();) {
        TIntSC *sc = scs.GetSC(i);
        const uint16_t n = sc->SCNo;
        const std::vector<TPairValue> own = PairsOf(pairs, n);
        bool redundant = std::all_of(own.begin(), own.end(), [](const TPairValue &p) { return p.From == p.To; });
        if (!redundant && !own.empty()) {
            for (int16_t m = 0; m < scs.RecordCount() && !redundant; ++m) {
                const uint16_t other = scs.GetSC(m)->SCNo;
                if (other != n && PairsOf(pairs, other) == own)
                    redundant = true;
            }
        }
        if (!redundant) {
            ++i;
            continue;
        }
        const int16_t before = scs.RecordCount();
        pairs.DeleteSCParts(n);
        if (TIntSC *left = scs.FindByNumber(n))
            scs.Delete(left);
        if (scs.RecordCount() >= before)
            ++i;
    }
}

// States a TC as one SC: for each role t of the TC, the roles that identify the player of t each
// give a pair to t. If role 1 identifies the player of both 5 and 6, a TC over 5 and 6 gives the
// pairs 1 to 5 and 1 to 6. The TC's own rows are left to the caller.
void TGLR::TCToSC(uint16_t TCNo)
{
    const uint16_t k = MG->SCParts->NextSCNumber();
    std::vector<int32_t> rows;
    {
        TMSearchObj s;
        while (TIntMRCPart *row = MG->MRCParts->FindNextOfMRC(s, TCNo))
            rows.push_back(row->Role);
    }
    for (int32_t t : rows) {
        TIntRole *role = MG->Roles->FindByNumber(t);
        if (!role || !MG->OFTypes->FindByName(role->PlayedByOT))
            return;
        std::vector<TIntRole *> idents;
        MG->Roles->CollectIdentifyingRoles(idents, t);
        for (TIntRole *x : idents) {
            InsertSCPair(*MG->SCParts, k, x->RoleNo, t);
            TIntSC *sc = MG->SCs->FindByNumber(k);
            if (sc && sc->Comment != GeneratedSCComment) {
                sc->BeginEdit();
                sc->Comment = GeneratedSCComment;
                sc->Post();
            }
        }
    }
}

// Turns the considered TCs with two or more rows into SCs; a TC with a single row stays a TC. The
// variable last never falls, so conversions go in rising order of TC number and a lower number is
// passed over.
void TGLR::ConvertTCs(const std::function<bool(uint16_t)> &Consider)
{
    TMRCParts &rows = *MG->MRCParts;
    // A TC whose conversion failed is shown once and not tried again: the scan would meet it
    // after every restart.
    std::set<uint16_t> failed;
    bool haveLast = false;
    uint16_t last = 0;
    for (int16_t i = 0; i < rows.RecordCount();) {
        const uint16_t tc = rows.GetMRCPart(i)->TCNo;
        if (failed.count(tc) || !Consider(tc)) {
            ++i;
            continue;
        }
        if (!haveLast) {
            last = tc;
            haveLast = true;
        }
        if (tc < last || rows.CountOfTC(tc) < 2) {
            ++i;
            continue;
        }
        last = tc;
        try {
            TCToSC(tc);
            // The rows go only after the conversion has succeeded, so a failed TC stays in the
            // table. A cancel is passed on to reach the run, while other errors are shown and the
            // scan continues.
            rows.DeleteTCParts(tc);
        } catch (const EAbort &) {
            throw;
        } catch (const std::exception &e) {
            failed.insert(tc);
            UserDialogs().MessageDlg(e.what(), mtError, mbOK);
        }
        i = 0;
    }
}

void TGLR::ConvertMultiRoleTCs()
{
    ConvertTCs([](uint16_t) { return true; });
}

void TGLR::ConvertMultiRoleTCsOf(TIntOFType &OFType)
{
    std::vector<std::string> factTypes;
    {
        TMSearchObj s;
        while (TIntRole *r = MG->Roles->FindNextPlayedBy(s, OFType.Name))
            factTypes.push_back(r->PartOfFT);
    }
    ConvertTCs([&](uint16_t tc) {
        for (const std::string &ft : factTypes)
            if (MG->MRCParts->TCTouchesFactType(ft, tc))
                return true;
        return false;
    });
}

// Keeps what the SCs say through fact type a (OFType) once a is gone. Where b is a subset of a and
// a equals c, it adds that b is a subset of c; where a equals both c and d, it adds SCs between c
// and d. It must run while the roles and SC pairs of a are still there.
void TGLR::ComposeSubsetConstraints(TIntOFType &OFType)
{
    std::set<int32_t> rolesOfA;
    {
        TMSearchObj s;
        while (TIntRole *r = MG->Roles->FindNextOfFactType(s, OFType.Name))
            rolesOfA.insert(r->RoleNo);
    }
    // A snapshot of the pairs from before composing. An equality is stated by opposite pairs that
    // may lie in different SCs, so reverseOf searches them all. It returns pointers into this
    // vector, which must not change while they are used.
    std::vector<TPairValue> all;
    for (int16_t i = 0; i < MG->SCParts->RecordCount(); ++i) {
        TIntSCPart *p = MG->SCParts->GetSCPart(i);
        all.push_back({p->SCNo, p->FromRole, p->ToRole});
    }
    auto reverseOf = [&](const TPairValue &p) -> const TPairValue * {
        for (const TPairValue &q : all)
            if (q.From == p.To && q.To == p.From)
                return &q;
        return nullptr;
    };
    // Every role of a is a from-role (to-role) of the pairs, and every from-role (to-role) is a role of a.
    auto coversA = [&](const std::vector<TPairValue> &pairs, bool FromSide) {
        std::set<int32_t> side;
        for (const TPairValue &p : pairs)
            side.insert(FromSide ? p.From : p.To);
        return !pairs.empty() && side == rolesOfA;
    };

    // Equalities are kept reversed, as pairs running from the other fact type into a. Both lists
    // then have the role of a on the To side, where they can be joined.
    std::vector<std::vector<TPairValue>> equalities, subsets;
    for (int16_t i = 0; i < MG->SCs->RecordCount(); ++i) {
        const std::vector<TPairValue> pairs = PairsOf(*MG->SCParts, MG->SCs->GetSC(i)->SCNo);
        if (coversA(pairs, true)) {
            std::vector<TPairValue> e;
            for (const TPairValue &p : pairs)
                if (const TPairValue *rev = reverseOf(p))
                    e.push_back(*rev);
            if (e.size() == pairs.size())
                equalities.push_back(e);
        }
        if (coversA(pairs, false) &&
            std::none_of(pairs.begin(), pairs.end(), [&](const TPairValue &p) { return reverseOf(p) != nullptr; }))
            subsets.push_back(pairs);
    }

    // A composed SC that another SC already states (the same pairs in the same order), or whose
    // every pair joins a role to itself, says nothing: it goes again at once. Composing runs after
    // lexicalising has removed the redundant SCs, so a duplicate kept here would stay for good and
    // become a second, identical foreign key.
    auto dropIfRedundant = [&](uint16_t k) {
        const std::vector<TPairValue> own = PairsOf(*MG->SCParts, k);
        bool redundant = std::all_of(own.begin(), own.end(), [](const TPairValue &p) { return p.From == p.To; });
        for (int16_t m = 0; m < MG->SCs->RecordCount() && !redundant; ++m) {
            const uint16_t other = MG->SCs->GetSC(m)->SCNo;
            if (other != k && PairsOf(*MG->SCParts, other) == own)
                redundant = true;
        }
        if (!redundant)
            return;
        MG->SCParts->DeleteSCParts(k);
        if (TIntSC *left = MG->SCs->FindByNumber(k))
            MG->SCs->Delete(left);
    };
    // With the subset pairs 11 to 1 and 12 to 2, and an equality kept as 21 to 1 and 22 to 2, the
    // new SC gets 11 to 21 and 12 to 22. An equality with fewer pairs than the subset is passed
    // over.
    for (const auto &s : subsets)
        for (const auto &e : equalities) {
            if (e.size() < s.size())
                continue;
            const uint16_t k = MG->SCParts->NextSCNumber();
            for (const TPairValue &sp : s)
                for (const TPairValue &ep : e)
                    if (sp.To == ep.To)
                        InsertSCPair(*MG->SCParts, k, sp.From, ep.From);
            dropIfRedundant(k);
        }
    // Both orders of x and y are visited, so equalities kept as 21 to 1 and 31 to 1 give one SC
    // with 31 to 21 and another with 21 to 31.
    for (size_t x = 0; x < equalities.size(); ++x)
        for (size_t y = 0; y < equalities.size(); ++y) {
            if (x == y)
                continue;
            const uint16_t k = MG->SCParts->NextSCNumber();
            for (const TPairValue &e2 : equalities[y])
                for (const TPairValue &e1 : equalities[x])
                    if (e2.To == e1.To)
                        InsertSCPair(*MG->SCParts, k, e2.From, e1.From);
            dropIfRedundant(k);
        }
}

// ---- unreferenced types

void TGLR::RemoveUnusedTypes()
{
    TOFTypes &types = *MG->OFTypes;
    for (int16_t i = 0; i < types.RecordCount();) {
        TIntOFType *s = types.GetOFType(i);
        TMSearchObj played;
        // Playing a role keeps a type. Owning an expression type with the fact type bit keeps it
        // too, unless its Kind is 3.
        bool keep = MG->Roles->FindNextPlayedBy(played, s->Name) != nullptr;
        if (!keep && s->Kind != 3) {
            TMSearchObj e;
            while (TIntExpRel *x = MG->ExpRels->FindNextOfOFType(e, s->Name))
                if (x->Code & ExpCodeFactTypeBit) {
                    keep = true;
                    break;
                }
        }
        if (keep) {
            ++i;
        } else {
            RemoveFactType(*s);
            // The roles removed with the type may have been the last ones another type played,
            // even one the scan had already kept, so chains of unreferenced types go completely.
            i = 0;
        }
    }
}

void TGLR::RemoveFactType(TIntOFType &OFType)
{
    // The order matters: TCs become SCs first so that composing sees them, and composing needs the
    // roles that the loop below deletes. The type's own record goes last, and the caller must not
    // use OFType afterwards.
    const std::string name = OFType.Name;
    ConvertMultiRoleTCsOf(OFType);
    ComposeSubsetConstraints(OFType);
    DeleteExpressionsOf(name);
    for (;;) {
        TMSearchObj s;
        TIntRole *r = MG->Roles->FindNextOfFactType(s, name);
        if (!r)
            break;
        std::unique_ptr<TMRecord> gone = MG->DeleteRoleCascade(r);
    }
    MG->OFTypes->Delete(&OFType);
}
