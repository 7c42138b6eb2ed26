/*
 * Answers questions about the grammar's tables and makes changes that run over a whole table or
 * constraint. Methods read their own table in index order or through a search object, and reach
 * other tables of the same database through SiblingTable, FindRole and FindOFType. Loops that edit
 * or run nested searches first copy the record pointers or numbers they need, because an edit may
 * move records within an index. Bulk assignments made here go through Change and pass over records
 * that already hold the value. New numbers are derived from the last record or from a registry
 * counter, so they depend on the sort order and on the database being present.
 */
#include "grammar/igqueries.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "engine/mdbdatabase.h"
#include "engine/mdbexcept.h"
#include "grammar/igaccess.h"
#include "grammar/igdatabase.h"
#include "grammar/valuetexts.h"

// Defines the class descriptor and the stream loader of one table class. The stringized class name
// becomes the descriptor's name, and the descriptor points at that of the base class. The third
// argument is the record class handed to LoadGrammarTable, so it must match the records that the
// table holds.
#define ORV_GRAMMAR_QUERY_CLASS(Class, Base, RecordClass)                                                              \
    const TMBaseClass Class::ClassInfo(#Class, &Base::ClassInfo, &Class::Load);                                       \
    TMBase *Class::Load(TStream &Stream, TMBase *Owner, bool HeaderOnly)                                               \
    {                                                                                                                  \
        return LoadGrammarTable<Class>(Stream, Owner, HeaderOnly, &RecordClass::ClassInfo);                           \
    }

ORV_GRAMMAR_QUERY_CLASS(TOFTypes, TIntOFTypes, TOFType)
ORV_GRAMMAR_QUERY_CLASS(TRoles, TIntRoles, TRole)
ORV_GRAMMAR_QUERY_CLASS(TExpRels, TIntExpRels, TExpRel)
ORV_GRAMMAR_QUERY_CLASS(TExpParts, TIntExpParts, TExpPart)
ORV_GRAMMAR_QUERY_CLASS(TSubstRules, TIntSubstRules, TSubstRule)
ORV_GRAMMAR_QUERY_CLASS(TPopulation, TIntPopulation, TPopulationPart)
ORV_GRAMMAR_QUERY_CLASS(TUCs, TIntUCs, TUC)
ORV_GRAMMAR_QUERY_CLASS(TUCParts, TIntUCParts, TUCPart)
ORV_GRAMMAR_QUERY_CLASS(TMRCs, TIntMRCs, TMRC)
ORV_GRAMMAR_QUERY_CLASS(TMRCParts, TIntMRCParts, TMRCPart)
ORV_GRAMMAR_QUERY_CLASS(TSCs, TIntSCs, TSC)
ORV_GRAMMAR_QUERY_CLASS(TSCParts, TIntSCParts, TSCPart)
ORV_GRAMMAR_QUERY_CLASS(TVCs, TIntVCs, TVC)
ORV_GRAMMAR_QUERY_CLASS(TVCParts, TIntVCParts, TVCPart)
ORV_GRAMMAR_QUERY_CLASS(TOpenExps, TIntOpenExps, TOpenExpPart)
ORV_GRAMMAR_QUERY_CLASS(TExpCacheItems, TIntExpCacheItems, TExpCacheItem)
ORV_GRAMMAR_QUERY_CLASS(TRegistry, TIntRegistry, TRegistryEntry)

namespace {

using igaccess::Change;
using igaccess::FindOFType;
using igaccess::FindRole;
using igaccess::SiblingTable;

// Null texts are marked by one reserved value, so a null test is a comparison with that value
// rather than a test for emptiness.
const std::string NullString(NullStringValue);
bool IsNull(const std::string &S) { return S == NullString; }

// The table's records of class R in the order of index 0, collected first so callers may post.
template <class R> std::vector<R *> AllOf(const TMTable &Table)
{
    std::vector<R *> all;
    all.reserve(size_t(Table.RecordCount()));
    // Records of another class are left out by the cast, so the result can be shorter than
    // RecordCount.
    for (int16_t i = 0; i < Table.RecordCount(); ++i)
        if (auto *r = dynamic_cast<R *>(Table.Records(i)))
            all.push_back(r);
    return all;
}

// The last record in the order of index 0, or nullptr when the table is empty or the record is of
// another class. The methods that hand out new numbers rely on this order placing the highest
// number last.
template <class R> R *LastOf(const TMTable &Table)
{
    int16_t n = Table.RecordCount();
    return n > 0 ? dynamic_cast<R *>(Table.Records(int16_t(n - 1))) : nullptr;
}

// Raises the engine's internal error when the table is in no grammar, so callers can use the
// reference without a test. The sync link counters need this because they live in the grammar's
// registry.
TMG &GrammarFor(const TMTableBase *Table)
{
    TMG *g = GrammarOf(Table);
    if (!g)
        RaiseInternalDatabaseError();
    return *g;
}

// Compares without regard to case for the letters a to z alone, by subtracting 32 ('a' is 97 and
// 'A' is 65). Bytes above 127 must match exactly, and the result does not depend on the locale.
bool SameTextCI(const std::string &A, const std::string &B)
{
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(A[i]), b = static_cast<unsigned char>(B[i]);
        if (a >= 'a' && a <= 'z')
            a = static_cast<unsigned char>(a - 32);
        if (b >= 'a' && b <= 'z')
            b = static_cast<unsigned char>(b - 32);
        if (a != b)
            return false;
    }
    return true;
}

// Set must already be in ascending order. Keeping it sorted and free of duplicates lets
// ToRolesArePrimaryKey compare two sets with a plain ==.
void AddRoleOnce(std::vector<int32_t> &Set, int32_t RoleNo)
{
    auto at = std::lower_bound(Set.begin(), Set.end(), RoleNo);
    if (at == Set.end() || *at != RoleNo)
        Set.insert(at, RoleNo);
}

// Frees a table's records, undo log and edit copy while the table is still of its own class.
void FreeTableContents(TMTable &Table)
{
    Table.UndoLog.reset();
    Table.DropEditCopy();
    // The other indexes refer to the same records as AllRecords, so they are emptied first.
    // Freeing the records before that would leave these indexes with dangling pointers.
    for (int16_t i = 0; i < Table.IndexList.Count(); ++i) {
        auto *index = static_cast<TMIndex *>(Table.IndexList.Data()[i]);
        if (index != Table.AllRecords)
            index->Clear();
    }
    if (Table.AllRecords)
        Table.AllRecords->FreeAll();
}

} // namespace

// ---- object/fact types

int32_t TOFTypes::NextSyncLink()
{
    // The registry holds the last link handed out, so 41 there gives 42 here and 42 is written
    // back. Each call therefore edits the registry, even if the caller later drops the link.
    TMG &g = GrammarFor(this);
    int32_t link = g.GetOFTypesSyncLink() + 1;
    g.SetOFTypesSyncLink(link);
    return link;
}

void TOFTypes::ReleaseSyncLink(int32_t Link)
{
    // Takes back the newest link and no other. With the counter at 42, releasing 42 sets it to 41,
    // while releasing 40 changes nothing and leaves a gap, since lowering the counter then would
    // hand out 41 and 42 a second time.
    TMG &g = GrammarFor(this);
    if (Link == g.GetOFTypesSyncLink())
        g.SetOFTypesSyncLink(Link - 1);
}

int16_t TOFTypes::CountToBeReduced() const
{
    int16_t n = 0;
    for (TOFType *t : AllOf<TOFType>(*this))
        if (t->IsToBeReduced())
            ++n;
    return n;
}

void TOFTypes::SetAllStatus(uint8_t Value)
{
    // Records that already have the status are skipped, which avoids edits without effect.
    for (TIntOFType *t : AllOf<TIntOFType>(*this))
        if (t->Status != Value)
            Change(*t, [&](TIntOFType &r) { r.Status = Value; });
}

void TOFTypes::ClearAllReduce()
{
    for (TIntOFType *t : AllOf<TIntOFType>(*this))
        if (t->Reduce != NullByteValue)
            Change(*t, [](TIntOFType &r) { r.Reduce = NullByteValue; });
}

// ---- roles

int32_t TRoles::NextSyncLink()
{
    // Roles count their links in a registry entry of their own, independent of the one for object
    // and fact types.
    TMG &g = GrammarFor(this);
    int32_t link = g.GetRolesSyncLink() + 1;
    g.SetRolesSyncLink(link);
    return link;
}

void TRoles::ReleaseSyncLink(int32_t Link)
{
    // As for object and fact types, the counter steps back when Link is the newest one and
    // otherwise stays.
    TMG &g = GrammarFor(this);
    if (Link == g.GetRolesSyncLink())
        g.SetRolesSyncLink(Link - 1);
}

// The upper 16 bits of a role number are shared by the roles of one fact type, and the lower 16
// bits tell them apart. A last role of 0x00050002 gives 0x00060000; an empty table or a null Table
// gives 0x00010000.
int32_t TRoles::NextFactTypeNumberOf(const TMTable *Table)
{
    TIntRole *last = Table ? LastOf<TIntRole>(*Table) : nullptr;
    uint32_t major = last ? (uint32_t(last->RoleNo) >> 16) : 0;
    return int32_t((major + 1) << 16);
}

// Keeps the upper half of RoleNo and replaces the lower half: 0x00050002 with Minor 3 gives
// 0x00050003. The cast to uint16_t stops a negative Minor from being sign-extended over the upper
// half.
int32_t TRoles::SiblingRoleNumber(int32_t RoleNo, int16_t Minor)
{
    return int32_t((uint32_t(RoleNo) & 0xFFFF0000u) | uint16_t(Minor));
}

bool TRoles::IsInPrimaryUC(int32_t RoleNo)
{
    // A role can take part in several uniqueness constraints, so the search goes on until a
    // primary one turns up. Rows whose constraint does not exist are passed over.
    auto *parts = SiblingTable<TIntUCParts>(this, igUCParts);
    auto *ucs = SiblingTable<TIntUCs>(this, igUCs);
    if (!parts || !ucs)
        return false;
    TMSearchObj s;
    while (TIntUCPart *p = parts->FindNextOfRole(s, RoleNo)) {
        TIntUC *uc = ucs->FindByNumber(p->UCNo);
        if (uc && uc->Primary == 1)
            return true;
    }
    return false;
}

// Follows the role's substitution rules to their expressions, and from there to the roles that
// those expressions mention. Results are merged into List, which must be empty or already sorted
// by role number; roles that are already in it are not added again.
void TRoles::CollectIdentifyingRoles(std::vector<TIntRole *> &List, int32_t RoleNo)
{
    auto *rules = SiblingTable<TIntSubstRules>(this, igSubstRules);
    auto *parts = SiblingTable<TIntExpParts>(this, igExpParts);
    if (!rules || !parts)
        return;
    // The expression codes are collected before the parts are searched, so one search is finished
    // before the next begins.
    std::vector<uint16_t> otes;
    TMSearchObj s;
    while (TIntSubstRule *r = rules->FindNextOfRole(s, RoleNo))
        otes.push_back(r->OTECode);
    for (uint16_t ote : otes) {
        TMSearchObj p;
        while (TIntExpPart *part = parts->FindNextOfExpression(p, ote)) {
            // Parts without a role contribute nothing, and neither do parts that name a role
            // missing from this table.
            if (part->Role == NullRoleNumber)
                continue;
            TIntRole *role = FindByNumber(part->Role);
            if (!role)
                continue;
            auto at = std::lower_bound(List.begin(), List.end(), role->RoleNo,
                                       [](const TIntRole *a, int32_t n) { return a->RoleNo < n; });
            if (at == List.end() || (*at)->RoleNo != role->RoleNo)
                List.insert(at, role);
        }
    }
}

void TRoles::UpdateAllGroupable()
{
    TMG *g = GrammarOf(this);
    // Optional roles are excluded only if the grammar's header asks for it; without a grammar or a
    // header the flag is false.
    bool exclude = g && g->Header && g->Header->ExcludeOptionalRoles != 0;
    for (TRole *r : AllOf<TRole>(*this))
        r->UpdateGroupable(exclude);
}

void TRoles::ClearAllGroupable()
{
    for (TIntRole *r : AllOf<TIntRole>(*this))
        if (r->Groupable != 0)
            Change(*r, [](TIntRole &x) { x.Groupable = 0; });
}

void TRoles::ClearGroupMarks()
{
    for (TIntRole *r : AllOf<TIntRole>(*this))
        if (r->Group != NullByteValue)
            Change(*r, [](TIntRole &x) { x.Group = NullByteValue; });
}

void TRoles::ResetGroupMarks() { ClearGroupMarks(); }

// A role whose fact type cannot be found counts neither here nor in AnyToBeGroupedInSubtypes, so
// both can be false although some role is to be grouped. Any Subtype value other than 1, null
// included, counts as outside.
bool TRoles::AnyToBeGroupedOutsideSubtypes()
{
    for (TRole *r : AllOf<TRole>(*this)) {
        if (!r->IsToBeGrouped())
            continue;
        TIntOFType *ft = FindOFType(this, r->PartOfFT);
        if (ft && ft->Subtype != 1)
            return true;
    }
    return false;
}

// The counterpart of the method above: it accepts a role only when its fact type exists and has
// Subtype exactly 1.
bool TRoles::AnyToBeGroupedInSubtypes()
{
    for (TRole *r : AllOf<TRole>(*this)) {
        if (!r->IsToBeGrouped())
            continue;
        TIntOFType *ft = FindOFType(this, r->PartOfFT);
        if (ft && ft->Subtype == 1)
            return true;
    }
    return false;
}

void TRoles::UpdateAllLexicalize()
{
    for (TRole *r : AllOf<TRole>(*this))
        r->UpdateLexicalize();
}

bool TRoles::AnyPlayedByNonLexical() const
{
    for (TRole *r : AllOf<TRole>(*this))
        if (r->PlayedByNonLexical())
            return true;
    return false;
}

int16_t TRoles::CountPlayedByNonLexical() const
{
    int16_t n = 0;
    for (TRole *r : AllOf<TRole>(*this))
        if (r->PlayedByNonLexical())
            ++n;
    return n;
}

bool TRoles::AnyColumnNameConflict() const
{
    for (TRole *r : AllOf<TRole>(*this))
        if (r->HasColumnNameConflict())
            return true;
    return false;
}

void TRoles::SetAllStatus(uint8_t Value)
{
    for (TIntRole *r : AllOf<TIntRole>(*this))
        if (r->Status != Value)
            Change(*r, [&](TIntRole &x) { x.Status = Value; });
}

void TRoles::SetOriginalPlayers()
{
    for (TIntRole *r : AllOf<TIntRole>(*this)) {
        TIntOFType *player = FindOFType(this, r->PlayedByOT);
        // The player's alias wins when there is one. A player without an alias, or one that is not
        // in the table, leaves the name in PlayedByOT.
        std::string original = (player && !IsNull(player->Alias)) ? player->Alias : r->PlayedByOT;
        if (r->OriginalOT != original)
            Change(*r, [&](TIntRole &x) { x.OriginalOT = original; });
    }
}

// ---- expression types, parts and substitution rules

uint16_t TExpRels::NextFactTypeCode() const
{
    // Fact type codes carry ExpCodeFactTypeBit above a 15-bit number. A last code of 0x8003 is
    // reduced to 3, raised to 4 and given the bit again. The last record is used whichever kind it
    // is, so after a lone object type code 5 the number is 6 with the bit set.
    TIntExpRel *last = LastOf<TIntExpRel>(*this);
    if (!last)
        return 0x8001;
    return uint16_t((((last->Code & 0x7FFF) + 1) & 0x7FFF) | ExpCodeFactTypeBit);
}

// Object type codes lie below the fact type bit, so the last record of the table may be a fact
// type and cannot be used. A temporary record with code 0x7FFF is looked up instead, and the
// record before its place has the highest object type code. With codes 1, 2, 3 and 0x8001 the
// place is 3, the record before it has code 3, and the result is 4.
uint16_t TExpRels::NextObjectTypeCode()
{
    std::unique_ptr<TMRecord> key = TMRecord::CreateOf(RecordClass, this);
    key->State = 1;
    // The remaining fields are zeroed so that the lookup compares defined values. The record
    // serves as a search key and never enters the table.
    key->ZeroFields();
    static_cast<TIntExpRel &>(*key).Code = 0x7FFF;
    int16_t pos = 0;
    FindInIndex(key.get(), 0, pos);
    // Nothing sorts before the key, so there is no object type code yet and numbering starts at 1.
    if (pos <= 0)
        return 1;
    auto *before = static_cast<TIntExpRel *>(Records(int16_t(pos - 1)));
    return uint16_t(before->Code + 1);
}

std::string TExpRels::OFTypeNameOf(uint16_t ExpCode)
{
    TIntExpRel *e = FindByCode(ExpCode);
    return e ? e->OFType : std::string();
}

int16_t TExpRels::CountOfOFType(const std::string &Name)
{
    int16_t n = 0;
    TMSearchObj s;
    // The name is cut to 60 characters before the search, so a longer name counts the records of
    // its first 60 characters.
    while (FindNextOfOFType(s, Name.substr(0, 60)))
        ++n;
    return n;
}

int16_t TExpParts::CountOfExpression(uint16_t ExpCode)
{
    int16_t n = 0;
    TMSearchObj s;
    while (FindNextOfExpression(s, ExpCode))
        ++n;
    return n;
}

bool TExpParts::HasOptionalRole(uint16_t ExpCode)
{
    // Role numbers are copied out before the roles are looked up. A number without a role record
    // is ignored, and Optional must be exactly 1 to count.
    std::vector<int32_t> roles;
    TMSearchObj s;
    while (TIntExpPart *p = FindNextOfExpression(s, ExpCode))
        if (p->Role != NullRoleNumber)
            roles.push_back(p->Role);
    for (int32_t no : roles) {
        TIntRole *r = FindRole(this, no);
        if (r && r->Optional == 1)
            return true;
    }
    return false;
}

// Walks the table record by record and compares codes, resuming after the position of the previous
// hit. Search must be fresh or reset for the first call. The table must not change between calls,
// because the saved position is an offset into the index.
TIntSubstRule *TSubstRules::ScanNextOfExpression(TMSearchObj &Search, uint16_t ExpCode)
{
    int16_t from = Search.FirstCall ? int16_t(0) : int16_t(Search.Position + 1);
    Search.FirstCall = false;
    for (int16_t i = from; i < RecordCount(); ++i) {
        auto *r = static_cast<TIntSubstRule *>(Records(i));
        if (r->Code == ExpCode) {
            Search.Position = i;
            return r;
        }
    }
    // Resetting at the end means that the next call with the same object starts again from the
    // first record.
    Search.Reset();
    return nullptr;
}

// ---- population

std::string TPopulation::LabelOf(int32_t RoleNo, uint16_t TupleNo)
{
    // The label is returned as stored, including the null marker; an empty string results when
    // there is no such cell.
    TIntPopulationPart *cell = FindByRoleAndTuple(RoleNo, TupleNo);
    return cell ? cell->Label : std::string();
}

namespace {
// One cell's text; the result depends only on the role, the tuple and the open level, so it is
// remembered for the rest of the top-level call (branching references would otherwise be expanded
// again for every path that reaches them).
using TValueMemo = std::map<std::tuple<int32_t, uint16_t, int>, std::string>;
using TIdentifyingMemo = std::map<int32_t, std::vector<int32_t>>;
// Objects identified by several references at every level double their text with each level; the
// text of one cell is cut here rather than grow without bound.
constexpr size_t MaxValueTextLength = 32767;

// Builds the text of a cell by following references. A cell without RefTupleNo gives its own
// label; one with it gives the texts of the role's identifying roles, read in the referenced
// tuple. If role R in tuple 3 refers to tuple 7 and is identified by roles A and B, which hold
// "12" and nothing there, the result is "(12,-)". With A alone it is "12". Level has its entry
// value again on return.
std::string CellText(TPopulation &Pop, TRoles *Roles, int32_t RoleNo, uint16_t TupleNo, int &Level, TValueMemo &Memo,
                     TIdentifyingMemo &Ids)
{
    // Ends references that lead back to themselves: levels 0 to 30 are expanded, and a deeper one
    // yields this word in place of a value.
    if (Level > 30)
        return "Overflow";
    // Level belongs in the key because the same cell reached deeper down can run into the limit
    // and give a different text.
    const auto key = std::make_tuple(RoleNo, TupleNo, Level);
    if (auto hit = Memo.find(key); hit != Memo.end())
        return hit->second;
    ++Level;
    std::string text;
    TIntPopulationPart *cell = Pop.FindByRoleAndTuple(RoleNo, TupleNo);
    // A missing cell leaves the text empty, which the caller one level up shows as "-".
    if (!cell) {
    } else if (cell->RefTupleNo == NullWordValue) {
        if (!IsNull(cell->Label))
            text = cell->GetFieldText(3);
    } else {
        // The identifying roles depend on the role and not on the tuple, so they are collected
        // once per role for the whole call.
        auto found = Ids.find(RoleNo);
        if (found == Ids.end()) {
            std::vector<TIntRole *> list;
            if (Roles)
                Roles->CollectIdentifyingRoles(list, RoleNo);
            std::vector<int32_t> numbers;
            for (TIntRole *r : list)
                numbers.push_back(r->RoleNo);
            found = Ids.emplace(RoleNo, std::move(numbers)).first;
        }
        const std::vector<int32_t> ids = found->second;
        const uint16_t ref = cell->RefTupleNo;
        std::string joined;
        for (size_t i = 0; i < ids.size(); ++i) {
            std::string part = CellText(Pop, Roles, ids[i], ref, Level, Memo, Ids);
            if (i > 0)
                joined += ",";
            joined += part.empty() ? std::string("-") : part;
        }
        // Parentheses keep a compound value together inside an outer list, as in "(1,(2,3))"; a
        // single value needs none.
        text = ids.size() >= 2 ? "(" + joined + ")" : joined;
        if (text.size() > MaxValueTextLength)
            text.resize(MaxValueTextLength);
    }
    --Level;
    Memo.emplace(key, text);
    return text;
}
} // namespace

std::string TPopulation::ValueText(int32_t RoleNo, uint16_t TupleNo, int &Level)
{
    // Both memos start empty on each call, so changes to the population between calls are seen.
    TValueMemo memo;
    TIdentifyingMemo ids;
    return CellText(*this, SiblingTable<TRoles>(this, igRoles), RoleNo, TupleNo, Level, memo, ids);
}

std::string TPopulation::TupleText(int32_t RoleNo, uint16_t TupleNo)
{
    int level = 0;
    std::string text = ValueText(RoleNo, TupleNo, level);
    // The outer parentheses are useful only inside a larger value and are dropped at the top:
    // "(12,(3,4))" becomes "12,(3,4)". The inner ones stay.
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')')
        text = text.substr(1, text.size() - 2);
    return text;
}

TIntPopulationPart *TPopulation::FindByRoleAndLabel(int32_t RoleNo, const std::string &Label)
{
    // The search text is cut to 200 characters before the comparison, which is exact as to case.
    // The whole table is scanned and the first match in index order wins.
    const std::string label = Label.substr(0, 200);
    for (int16_t i = 0; i < RecordCount(); ++i) {
        auto *c = static_cast<TIntPopulationPart *>(Records(i));
        if (c->Role == RoleNo && c->Label == label)
            return c;
    }
    return nullptr;
}

// ---- uniqueness constraints

namespace {
// Copies the role numbers in search order, so callers can start other searches while they go
// through the list. An unknown constraint gives an empty list.
std::vector<int32_t> UCRoles(TIntUCParts &Parts, uint16_t UCNo)
{
    std::vector<int32_t> roles;
    TMSearchObj s;
    while (TIntUCPart *p = Parts.FindNextOfUC(s, UCNo))
        roles.push_back(p->Role);
    return roles;
}
std::vector<int32_t> TCRoles(TIntMRCParts &Parts, uint16_t TCNo)
{
    std::vector<int32_t> roles;
    TMSearchObj s;
    while (TIntMRCPart *p = Parts.FindNextOfMRC(s, TCNo))
        roles.push_back(p->Role);
    return roles;
}
} // namespace

// One above the last constraint in index order, or 1 for an empty table.
uint16_t TUCs::NextUCNumber() const
{
    TIntUC *last = LastOf<TIntUC>(*this);
    return last ? uint16_t(last->UCNo + 1) : uint16_t(1);
}

void TUCs::UpdateIntraUCs()
{
    auto *parts = SiblingTable<TUCParts>(this, igUCParts);
    for (TIntUC *uc : AllOf<TIntUC>(*this)) {
        // Without the parts table no constraint can be shown to lie within one fact type, so the
        // flag becomes 0 for all.
        uint8_t intra = (parts && parts->IsIntraUC(uc->UCNo)) ? 1 : 0;
        if (uc->IntraUC != intra)
            Change(*uc, [&](TIntUC &x) { x.IntraUC = intra; });
    }
}

// True when no role of the constraint lies outside FactType; a role number without a record makes
// it false. A constraint without roles also gives true, which is why IsIntraUC and
// FactTypeHasSingleUC test for an empty list first.
bool TUCParts::UCWithinFactType(const std::string &FactType, uint16_t UCNo)
{
    for (int32_t no : UCRoles(*this, UCNo)) {
        TIntRole *r = FindRole(this, no);
        if (!r || r->PartOfFT != FactType)
            return false;
    }
    return true;
}

// One role in FactType is enough, so this also holds for constraints that span several fact types.
// Roles that do not exist are skipped here, whereas UCWithinFactType fails on them.
bool TUCParts::UCTouchesFactType(const std::string &FactType, uint16_t UCNo)
{
    for (int32_t no : UCRoles(*this, UCNo)) {
        TIntRole *r = FindRole(this, no);
        if (r && r->PartOfFT == FactType)
            return true;
    }
    return false;
}

bool TUCParts::IsIntraUC(uint16_t UCNo)
{
    std::vector<int32_t> roles = UCRoles(*this, UCNo);
    if (roles.empty())
        return false;
    // If all roles share a fact type it must be that of the first, so testing against this one is
    // sufficient.
    TIntRole *first = FindRole(this, roles.front());
    if (!first)
        return false;
    return UCWithinFactType(first->PartOfFT, UCNo);
}

bool TUCParts::AtMostOneUCWithin(const std::string &FactType)
{
    auto *ucs = SiblingTable<TIntUCs>(this, igUCs);
    if (!ucs)
        return true;
    int n = 0;
    // Counting stops at the second constraint found, since that already settles the answer.
    for (TIntUC *uc : AllOf<TIntUC>(*ucs))
        if (UCWithinFactType(FactType, uc->UCNo) && ++n >= 2)
            return false;
    return true;
}

// Counts all primary constraints within the fact type, so both none and two give false.
bool TUCParts::ExactlyOnePrimaryUCWithin(const std::string &FactType)
{
    auto *ucs = SiblingTable<TIntUCs>(this, igUCs);
    if (!ucs)
        return false;
    int n = 0;
    for (TIntUC *uc : AllOf<TIntUC>(*ucs))
        if (uc->Primary == 1 && UCWithinFactType(FactType, uc->UCNo))
            ++n;
    return n == 1;
}

// UCNo serves to pick the fact type, through its first role. The answer is about that fact type:
// exactly one primary constraint when PrimaryOnly is set, otherwise at most one constraint of any
// kind.
bool TUCParts::FactTypeHasSingleUC(uint16_t UCNo, bool PrimaryOnly)
{
    std::vector<int32_t> roles = UCRoles(*this, UCNo);
    if (roles.empty())
        return false;
    TIntRole *first = FindRole(this, roles.front());
    if (!first)
        return false;
    const std::string ft = first->PartOfFT;
    return PrimaryOnly ? ExactlyOnePrimaryUCWithin(ft) : AtMostOneUCWithin(ft);
}

// Compares the lists element by element, which works as set equality as long as the rows of a
// constraint come back in the same role order for both numbers.
bool TUCParts::SameRoles(uint16_t UC1, uint16_t UC2) { return UCRoles(*this, UC1) == UCRoles(*this, UC2); }

// Looks up each role of UC1 among the rows of UC2. A UC1 without roles is a subset of any
// constraint.
bool TUCParts::IsSubsetOf(uint16_t UC1, uint16_t UC2)
{
    for (int32_t no : UCRoles(*this, UC1))
        if (!Find(UC2, no))
            return false;
    return true;
}

void TUCParts::DeleteUC(uint16_t UCNo)
{
    // A missing constraint row does not stop the method; role rows left under that number are
    // still deleted.
    if (auto *ucs = SiblingTable<TIntUCs>(this, igUCs))
        if (TIntUC *uc = ucs->FindByNumber(UCNo))
            ucs->Delete(uc);
    // Each round starts a new search, because a deletion shifts the records and would make a saved
    // search position stale.
    for (;;) {
        TMSearchObj s;
        TIntUCPart *p = FindNextOfUC(s, UCNo);
        if (!p)
            break;
        Delete(p);
    }
}

// ---- totality constraints

TMRCParts::~TMRCParts()
{
    // Set before the records go, so that code reached while freeing them can tell that the table
    // is being destroyed. This has to happen here: once this destructor has finished, virtual
    // calls no longer reach the overrides of this class.
    Destroying = true;
    FreeTableContents(*this);
}

uint16_t TMRCParts::NextTCNumber() const
{
    // The number comes from the role rows and not from the constraint table, so a constraint that
    // has no rows is not counted.
    TIntMRCPart *last = LastOf<TIntMRCPart>(*this);
    return last ? uint16_t(last->TCNo + 1) : uint16_t(1);
}

// False for a constraint with no role or several, even if all of them belong to FactType.
bool TMRCParts::IsSingleRoleTCOf(const std::string &FactType, uint16_t TCNo)
{
    std::vector<int32_t> roles = TCRoles(*this, TCNo);
    if (roles.size() != 1)
        return false;
    TIntRole *r = FindRole(this, roles.front());
    return r && r->PartOfFT == FactType;
}

bool TMRCParts::TCTouchesFactType(const std::string &FactType, uint16_t TCNo)
{
    for (int32_t no : TCRoles(*this, TCNo)) {
        TIntRole *r = FindRole(this, no);
        if (r && r->PartOfFT == FactType)
            return true;
    }
    return false;
}

int16_t TMRCParts::CountOfTC(uint16_t TCNo) { return int16_t(TCRoles(*this, TCNo).size()); }

bool TMRCParts::SameRoles(uint16_t TC1, uint16_t TC2) { return TCRoles(*this, TC1) == TCRoles(*this, TC2); }

// Works like the test for uniqueness constraints: with no roles in TC1 the result is true.
bool TMRCParts::IsSubsetOf(uint16_t TC1, uint16_t TC2)
{
    for (int32_t no : TCRoles(*this, TC1))
        if (!Find(TC2, no))
            return false;
    return true;
}

// Deletes role rows and does not itself look up the constraint row, unlike TUCParts::DeleteUC. The
// search restarts after each deletion for the same reason as there.
void TMRCParts::DeleteTCParts(uint16_t TCNo)
{
    for (;;) {
        TMSearchObj s;
        TIntMRCPart *p = FindNextOfMRC(s, TCNo);
        if (!p)
            break;
        Delete(p);
    }
}

// ---- subset constraints

namespace {
// The two role numbers of one subset constraint row, copied so that they stay usable while other
// tables are searched.
struct TPair {
    int32_t From, To;
};
std::vector<TPair> SCPairs(TIntSCParts &Parts, uint16_t SCNo)
{
    std::vector<TPair> pairs;
    TMSearchObj s;
    while (TIntSCPart *p = Parts.FindNextOfSC(s, SCNo))
        pairs.push_back({p->FromRole, p->ToRole});
    return pairs;
}
} // namespace

// All From roles must share one fact type and all To roles must share one, but the two may differ.
// Pairs from F to G and again from F to G pass; a third from F to H fails. A missing role fails,
// while a constraint without pairs passes.
bool TSCs::RoleSetsConsistent(uint16_t SCNo)
{
    auto *parts = SiblingTable<TIntSCParts>(this, igSCParts);
    if (!parts)
        return true;
    std::string fromFT, toFT;
    bool first = true;
    for (const TPair &p : SCPairs(*parts, SCNo)) {
        TIntRole *from = FindRole(this, p.From);
        TIntRole *to = FindRole(this, p.To);
        if (!from || !to)
            return false;
        if (first) {
            fromFT = from->PartOfFT;
            toFT = to->PartOfFT;
            first = false;
        } else if (from->PartOfFT != fromFT || to->PartOfFT != toFT) {
            return false;
        }
    }
    return true;
}

TSCParts::~TSCParts()
{
    // As for the totality rows, the flag is set and the records are freed while the object is
    // still of this class.
    Destroying = true;
    FreeTableContents(*this);
}

uint16_t TSCParts::NextSCNumber() const
{
    // Derived from the pair rows, so a number comes free again when the rows of the highest
    // constraint are deleted.
    TIntSCPart *last = LastOf<TIntSCPart>(*this);
    return last ? uint16_t(last->SCNo + 1) : uint16_t(1);
}

// Stricter than TSCs::RoleSetsConsistent: From and To roles together must lie in a single fact
// type. The first role found sets the fact type for the rest.
bool TSCParts::AllRolesInOneFactType(uint16_t SCNo)
{
    std::string ft;
    bool first = true;
    for (const TPair &p : SCPairs(*this, SCNo)) {
        for (int32_t no : {p.From, p.To}) {
            TIntRole *r = FindRole(this, no);
            if (!r)
                return false;
            if (first) {
                ft = r->PartOfFT;
                first = false;
            } else if (r->PartOfFT != ft) {
                return false;
            }
        }
    }
    return true;
}

bool TSCParts::HasSinglePair(uint16_t SCNo) { return SCPairs(*this, SCNo).size() == 1; }

// Compares the To roles with the roles of all primary constraints within their fact type, taken
// together. If the To roles are 0x50000 and 0x50001, a primary constraint over both gives true,
// and one over 0x50000 alone gives false.
bool TSCParts::ToRolesArePrimaryKey(uint16_t SCNo)
{
    std::vector<int32_t> toRoles, keyRoles;
    std::string ft;
    bool first = true;
    for (const TPair &p : SCPairs(*this, SCNo)) {
        TIntRole *to = FindRole(this, p.To);
        if (!to)
            return false;
        if (first) {
            ft = to->PartOfFT;
            // The first To role sets the fact type name; later ones must match it, with case
            // ignored for a to z.
            first = false;
        } else if (!SameTextCI(to->PartOfFT, ft)) {
            return false;
        }
        AddRoleOnce(toRoles, to->RoleNo);
    }
    auto *ucs = SiblingTable<TIntUCs>(this, igUCs);
    auto *ucParts = SiblingTable<TUCParts>(this, igUCParts);
    // Without any pair there is no fact type to look in, so both sets stay empty and compare
    // equal. With pairs but without the constraint tables, the key set stays empty and the result
    // is false.
    if (!first && ucs && ucParts) {
        for (TIntUC *uc : AllOf<TIntUC>(*ucs)) {
            if (uc->Primary != 1 || !ucParts->UCWithinFactType(ft, uc->UCNo))
                continue;
            for (int32_t no : UCRoles(*ucParts, uc->UCNo))
                AddRoleOnce(keyRoles, no);
        }
    }
    return toRoles == keyRoles;
}

void TSCParts::DeleteSCParts(uint16_t SCNo)
{
    // The search is started afresh for every row, since the deletion before it may have moved the
    // remaining ones.
    for (;;) {
        TMSearchObj s;
        TIntSCPart *p = FindNextOfSC(s, SCNo);
        if (!p)
            break;
        Delete(p);
    }
}

// ---- value constraints, work records, sentence cache

std::string TVCs::LabelTypeValuesText(const TIntOFType &OFType)
{
    // No value constraint for the label type, or no parts table, gives an empty text.
    TIntVC *vc = FindByLabelType(OFType.Name);
    auto *parts = SiblingTable<TIntVCParts>(this, igVCParts);
    if (!vc || !parts)
        return std::string();
    std::string text;
    // A flag is used rather than a test for empty text, so that an empty first label is still
    // followed by a separator.
    bool first = true;
    TMSearchObj s;
    while (TIntVCPart *p = parts->FindNextOfVC(s, vc->VCNo)) {
        if (!first)
            text += ", ";
        first = false;
        text += p->Label;
    }
    return text;
}

uint16_t TVCParts::NextVCNumber() const
{
    // Numbering follows the value rows, so a constraint without values does not count.
    TIntVCPart *last = LastOf<TIntVCPart>(*this);
    return last ? uint16_t(last->VCNo + 1) : uint16_t(1);
}

uint16_t TOpenExps::NextRecordNumber() const
{
    TIntOpenExpPart *last = LastOf<TIntOpenExpPart>(*this);
    return last ? uint16_t(last->RecordNo + 1) : uint16_t(1);
}

// The text remains owned by the cache item, so the caller must not free it or keep it beyond the
// item's life. A null result means either that no item matches all three keys or that the item
// holds no text.
TWorkObject *TExpCacheItems::FindCachedText(uint16_t ExpCode, uint8_t Level, uint16_t ExpType)
{
    auto *item = dynamic_cast<TExpCacheItem *>(Find(ExpCode, Level, ExpType));
    return item ? item->Text.get() : nullptr;
}
