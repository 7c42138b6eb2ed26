// Reducing: a type whose roles are all covered by an equality with another fact type, or that
// plays a mandatory role, is removed; the roles it plays become the roles that identify it, the
// subset constraints that went through it are carried over to the types it was equal to, and the
// types that nothing refers to any more go with it.
#include <algorithm>
#include <set>
#include <vector>

#include "engine/services.h"
#include "glr/glr.h"
#include "glr/glrinternal.h"
#include "glr/glrsteps.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/valuetexts.h"

using namespace glrdetail;

namespace {

bool ToBeReduced(TIntOFType &T) { return static_cast<TOFType &>(T).IsToBeReduced(); }

std::vector<int32_t> RoleNumbersOf(TRoles &Roles, const std::string &FactType)
{
    std::vector<int32_t> list;
    TMSearchObj s;
    while (TIntRole *r = Roles.FindNextOfFactType(s, FactType))
        list.push_back(r->RoleNo);
    return list;
}

// The position of the first to-be-reduced type, or -1.
int16_t FirstToBeReduced(TOFTypes &Types, int16_t From)
{
    for (int16_t i = From; i < Types.RecordCount(); ++i)
        if (ToBeReduced(*Types.GetOFType(i)))
            return i;
    return -1;
}

} // namespace

// ---- tests

bool TGLR::PlaysMandatoryRole(TIntOFType &OFType)
{
    TMSearchObj s;
    while (TIntRole *r = MG->Roles->FindNextPlayedBy(s, OFType.Name)) {
        TMSearchObj t;
        if (MG->MRCParts->FindNextOfRole(t, r->RoleNo))
            return true;
    }
    return false;
}

bool TGLR::IsEqualityCovered(TIntOFType &OFType)
{
    const std::vector<int32_t> own = RoleNumbersOf(*MG->Roles, OFType.Name);
    TSCParts &pairs = *MG->SCParts;
    std::vector<TPairValue> all;
    for (int16_t i = 0; i < pairs.RecordCount(); ++i) {
        TIntSCPart *p = pairs.GetSCPart(i);
        all.push_back({p->SCNo, p->FromRole, p->ToRole});
    }
    auto ofSC = [&](uint16_t n) {
        std::vector<TPairValue> list;
        for (const TPairValue &p : all)
            if (p.SC == n)
                list.push_back(p);
        return list;
    };
    // An SC mixes when its to-roles take in a role of the type and a role of another fact type, or
    // when one of them does not exist.
    auto mixes = [&](uint16_t n) {
        bool ofOwn = false, ofOther = false;
        for (const TPairValue &p : ofSC(n)) {
            TIntRole *to = MG->Roles->FindByNumber(p.To);
            if (!to)
                return true;
            if (to->PartOfFT == OFType.Name)
                ofOwn = true;
            else
                ofOther = true;
        }
        return ofOwn && ofOther;
    };

    bool looked = false;
    uint16_t last = 0;
    for (const TPairValue &first : all) {
        if (looked && first.SC == last)
            continue;
        looked = true;
        last = first.SC;
        const std::vector<TPairValue> sc = ofSC(first.SC);
        const bool allFrom = std::all_of(own.begin(), own.end(), [&](int32_t r) {
            return std::any_of(sc.begin(), sc.end(), [&](const TPairValue &p) { return p.From == r; });
        });
        if (!allFrom)
            continue;
        bool reversed = true;
        for (const TPairValue &p : sc) {
            auto rev = std::find_if(all.begin(), all.end(),
                                    [&](const TPairValue &q) { return q.From == p.To && q.To == p.From; });
            if (rev == all.end() || mixes(rev->SC)) {
                reversed = false;
                break;
            }
        }
        if (reversed && !mixes(first.SC))
            return true;
    }
    return false;
}

bool TGLR::AnyToBeReduced() { return FirstToBeReduced(*MG->OFTypes, 0) >= 0; }

// ---- proposal

void TGLR::ReducingProposal()
{
    MG->BeginAtomicAction("Reducing proposal");
    LogAction("Reducing proposal");
    TOFTypes &types = *MG->OFTypes;
    TProgressScope progress(0, types.RecordCount(), 0, "Reducing Prop...");
    for (int16_t i = 0; i < types.RecordCount(); ++i) {
        TIntOFType &s = *types.GetOFType(i);
        ShellServices().SetProgress(i + 1);
        if (s.Kind == 3)
            continue;
        const uint8_t value = IsEqualityCovered(s) || PlaysMandatoryRole(s) ? 1 : 0;
        if (s.Reducable != value)
            Change<TIntOFType>(s, [&](TIntOFType &x) { x.Reducable = value; });
    }
}

// ---- operations

void TGLR::Reducing()
{
    StartLevel = -1; // nothing to merge until the action is open
    try {
        MG->SetGLRTouched(true);
        MG->SuspendChecks();
        ClearProposals();
        StepReduce = 0;
        ReducingProposal();
        StartLevel = MG->BeginAtomicAction("Reducing");
        LogAction("Reducing");

        TOFTypes &types = *MG->OFTypes;
        const int16_t k = types.CountToBeReduced();
        ShellServices().StartProgress(0, k > 0 ? k : 100, 0, "Reducing...");
        int32_t done = 0;
        // A reduction removes the type and may remove unused types before it, so the scan goes
        // on from the first record: no type still to be reduced is passed over.
        for (int16_t i = FirstToBeReduced(types, 0); i >= 0 && !Terminating(); i = FirstToBeReduced(types, 0)) {
            ReduceFactType(*types.GetOFType(i));
            ShellServices().SetProgress(++done);
        }
        ShellServices().SetProgress(k > 0 ? k : 100);
    } catch (...) {
        FinishOperation("Reducing");
        throw;
    }
    FinishOperation("Reducing");
}

void TGLR::ReducingStepByStep()
{
    const std::string logName = "Reducing, Step-by-step";
    StartLevel = -1;
    Cancelled = 0;
    MG->SuspendChecks();
    try {
        MG->SetGLRTouched(true);
        ClearProposals();
        MG->OFTypes->ClearAllReduce();
        ReducingProposal();
        StartLevel = MG->BeginAtomicAction("Step-by-step Reducing");
        LogAction(logName);

        if (AnyToBeReduced() && !Terminating()) {
            StepReduce = 1;
            SwitchDirectUpdate(false, true);
            auto cleanUp = [&] {
                ReduceStepWindow.reset();
                TaskManager.reset();
                ShellServices().EndProgress();
                SwitchDirectUpdate(true, false);
            };
            try {
                TaskManager = std::make_unique<TTaskManager>();
                if (TStepWindowFactory make = StepWindowFactory())
                    ReduceStepWindow = make(skReducing, *MG, ExpCache, *TaskManager);
                TOFTypes &types = *MG->OFTypes;
                const int16_t max = types.CountToBeReduced();
                ShellServices().StartProgress(0, max, 0, "Reducing...");
                int32_t counter = 0;
                for (int16_t i = 0; i < types.RecordCount() && !Terminating();) {
                    TIntOFType &s = *types.GetOFType(i);
                    if (!ToBeReduced(s)) {
                        ++i;
                        continue;
                    }
                    const std::string name = s.Name;
                    const TStepDecision d = AskStep(skReducing, 0, name, "SBS Reducing : OTFT '" + name + "'");
                    if (d == sdStop || d == sdNoAnswer)
                        break;
                    if (d == sdRestart) {
                        counter = 0;
                        ShellServices().SetProgress(counter);
                        i = 0;
                        continue;
                    }
                    // The record is looked up again: the question let other code run.
                    TIntOFType *t = types.FindByName(name);
                    if (!t) {
                        i = 0;
                        continue;
                    }
                    if (d == sdPerform) {
                        ReduceFactType(*t);
                        ShellServices().SetProgress(++counter);
                        // As in plain reducing, the scan goes on from the first record.
                        i = 0;
                    } else {
                        Change<TIntOFType>(*t, [](TIntOFType &x) { x.Reduce = 0; });
                        ++i;
                    }
                }
                ShellServices().SetProgress(max);
            } catch (...) {
                cleanUp();
                throw;
            }
            cleanUp();
        }
    } catch (...) {
        EndStepByStep(logName, true);
        throw;
    }
    EndStepByStep(logName, false);
}

// ---- one type

void TGLR::ReduceFactType(TIntOFType &OFType)
{
    const std::string name = OFType.Name;
    ConvertMultiRoleTCsOf(OFType);

    // Each role the type plays is handled once: a role that stays played by it (a label type's
    // role is not lexicalised) is not met again.
    std::set<int32_t> handled;
    for (;;) {
        TIntRole *q = nullptr;
        TMSearchObj s;
        while (TIntRole *r = MG->Roles->FindNextPlayedBy(s, name))
            if (!handled.count(r->RoleNo)) {
                q = r;
                break;
            }
        if (!q)
            break;
        const int32_t no = q->RoleNo;
        handled.insert(no);
        if (static_cast<TRole &>(*q).PlayedByNonLexical())
            LexicalizeRoleRecursive(*q, false);
        if (MG->Roles->FindByNumber(no))
            DeleteTCOfRole(no);
    }

    TIntOFType *a = MG->OFTypes->FindByName(name);
    if (!a)
        return;
    ComposeSubsetConstraints(*a);
    DeleteExpressionsOf(name);
    for (;;) {
        TMSearchObj s;
        TIntRole *r = MG->Roles->FindNextOfFactType(s, name);
        if (!r)
            break;
        std::unique_ptr<TMRecord> gone = MG->DeleteRoleCascade(r);
    }
    MG->OFTypes->Delete(a);
    RemoveUnusedTypes();
}
