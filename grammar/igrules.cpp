#include "grammar/igrules.h"

#include <algorithm>
#include <vector>

#include "engine/mdbdatabase.h"
#include "engine/mdbexcept.h"
#include "grammar/igaccess.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/valuetexts.h"

#define ORV_GRAMMAR_RULES_CLASS(Class, Base)                                                                           \
    const TMRecordClass Class::ClassInfo(#Class, &Base::ClassInfo, &Class::Load, &CreateRecordOf<Class>);             \
    TMBase *Class::Load(TStream &Stream, TMBase *Owner, bool) { return LoadGrammarRecord<Class>(Stream, Owner); }

ORV_GRAMMAR_RULES_CLASS(TOFType, TIntOFType)
ORV_GRAMMAR_RULES_CLASS(TRole, TIntRole)
ORV_GRAMMAR_RULES_CLASS(TExpRel, TIntExpRel)
ORV_GRAMMAR_RULES_CLASS(TExpPart, TIntExpPart)
ORV_GRAMMAR_RULES_CLASS(TSubstRule, TIntSubstRule)
ORV_GRAMMAR_RULES_CLASS(TPopulationPart, TIntPopulationPart)
ORV_GRAMMAR_RULES_CLASS(TUC, TIntUC)
ORV_GRAMMAR_RULES_CLASS(TUCPart, TIntUCPart)
ORV_GRAMMAR_RULES_CLASS(TMRC, TIntMRC)
ORV_GRAMMAR_RULES_CLASS(TMRCPart, TIntMRCPart)
ORV_GRAMMAR_RULES_CLASS(TSC, TIntSC)
ORV_GRAMMAR_RULES_CLASS(TSCPart, TIntSCPart)
ORV_GRAMMAR_RULES_CLASS(TVC, TIntVC)
ORV_GRAMMAR_RULES_CLASS(TVCPart, TIntVCPart)
ORV_GRAMMAR_RULES_CLASS(TOpenExpPart, TIntOpenExpPart)
ORV_GRAMMAR_RULES_CLASS(TExpCacheItem, TIntExpCacheItem)
ORV_GRAMMAR_RULES_CLASS(TRegistryEntry, TIntRegistryEntry)

namespace {

using igaccess::FindOFType;
using igaccess::FindRole;
using igaccess::SiblingTable;

const std::string NullString(NullStringValue);

bool IsNull(const std::string &S) { return S == NullString; }


[[noreturn]] void RaiseNotFound(const std::string &Column, const std::string &Value, const char *TableName)
{
    throw EMemDBReferenceViolation("Could not locate value of field '" + Column + "'\r(value = '" + Value +
                                   "') in table '" + TableName + "'.");
}

std::string NumberText(uint16_t Value) { return Value == NullWordValue ? std::string() : std::to_string(Value); }

bool OFTypeExists(const TMRecord &R, const std::string &Name)
{
    auto *t = SiblingTable<TIntOFTypes>(R, igOFTypes);
    return t && t->FindByName(Name);
}
bool ExpExists(const TMRecord &R, uint16_t Code)
{
    auto *t = SiblingTable<TIntExpRels>(R, igExpRels);
    return t && t->FindByCode(Code);
}
void CheckRole(const TMRecord &R, int32_t RoleNo, const char *Column)
{
    if (!FindRole(R.Table, RoleNo))
        RaiseNotFound(Column, RoleNumberToText(RoleNo), "Role");
}
void CheckExp(const TMRecord &R, uint16_t Code, const char *Column)
{
    if (!ExpExists(R, Code))
        RaiseNotFound(Column, ExpCodeToText(Code), "Expression");
}

// The roles of a fact type in role-number order (collected first, so that callers may post).
std::vector<TIntRole *> RolesOf(const TMTableBase *Table, const std::string &FactType)
{
    std::vector<TIntRole *> roles;
    auto *t = SiblingTable<TIntRoles>(Table, igRoles);
    if (!t)
        return roles;
    TMSearchObj s;
    while (TIntRole *r = t->FindNextOfFactType(s, FactType))
        roles.push_back(r);
    return roles;
}

// Changes a record the engine's way when it is in its table, else in place.
template <class R, class F> void Change(R &Record, F Set)
{
    if (Record.Table && Record.Table->IndexOf(&Record) >= 0) {
        Record.BeginEdit();
        Set(Record);
        Record.Post();
    } else {
        Set(Record);
    }
}

bool InTeardown(const TMRecord &R)
{
    if (R.State != 0 || !R.Table || !R.Table->Database || R.Table->Database->Undoing())
        return true;
    return false;
}

} // namespace

// ---- TOFType

void TOFType::Validate(bool SkipChecks)
{
    TIntOFType::Validate(SkipChecks);
    if (Kind == ofkLabelType) {
        if (Derivable != NullByteValue)
            RaiseFieldMustBeEmpty("Derivable?");
        if (Subtype != NullByteValue)
            RaiseFieldMustBeEmpty("Subtype?");
        if (IsNull(DataType))
            RaiseFieldRequired("Data Type");
    } else {
        if (Derivable == NullByteValue)
            RaiseFieldRequired("Derivable?");
        if (Subtype == NullByteValue)
            RaiseFieldRequired("Subtype?");
        if (!IsNull(DataType))
            RaiseFieldMustBeEmpty("Data Type");
        if (Length != 0)
            RaiseFieldMustBeEmpty("Length");
        if (Scale != 0)
            RaiseFieldMustBeEmpty("Scale");
    }
}

void TOFType::BeforeInsert()
{
    if (SyncLink != NullRoleNumber)
        return;
    if (auto *t = dynamic_cast<TOFTypes *>(Table); t && GrammarOf(t))
        SyncLink = t->NextSyncLink();
}

void TOFType::InsertFailed()
{
    if (SyncLink == NullRoleNumber)
        return;
    if (auto *t = dynamic_cast<TOFTypes *>(Table); t && GrammarOf(t))
        t->ReleaseSyncLink(SyncLink);
    SyncLink = NullRoleNumber;
}

bool TOFType::IsUnary() const { return RolesOf(Table, Name).size() == 1; }

bool TOFType::HasRoleInPrimaryUC() const
{
    auto *roles = SiblingTable<TRoles>(Table, igRoles);
    if (!roles)
        return false;
    for (TIntRole *r : RolesOf(Table, Name))
        if (roles->IsInPrimaryUC(r->RoleNo))
            return true;
    return false;
}

namespace {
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
bool OnPath(const std::vector<std::string> &Path, const std::string &Name)
{
    for (const auto &p : Path)
        if (SameTextCI(p, Name))
            return true;
    return false;
}
bool WalkRecursive(const TMTableBase *Table, const std::string &Name, std::vector<std::string> &Path)
{
    TIntOFType *t = FindOFType(Table, Name.substr(0, 60));
    if (!t || t->Kind == ofkLabelType)
        return false;
    for (TIntRole *r : RolesOf(Table, t->Name)) {
        if (OnPath(Path, r->PlayedByOT))
            return true;
        Path.push_back(r->PlayedByOT);
        bool found = WalkRecursive(Table, r->PlayedByOT, Path);
        Path.pop_back();
        if (found)
            return true;
    }
    return false;
}
} // namespace

bool TOFType::IsRecursive() const
{
    std::vector<std::string> path{Name};
    return WalkRecursive(Table, Name, path);
}

std::string TOFType::DisplayName() const { return IsNull(Alias) ? Name : Alias; }

bool TOFType::IsToBeReduced() const { return Reducable == 1 && Reduce != 0; }

std::string TOFType::DataTypeText() const
{
    std::string text = DataType;
    if (Length != 0) {
        text += "(" + std::to_string(Length);
        if (Scale != 0)
            text += "," + std::to_string(Scale);
        text += ")";
    }
    return text;
}

namespace {
// Subtype fact types that play roles in each other in a cycle end the walk with False on the
// revisited type instead of recursing without end.
bool Reaches(const TIntOFType &T, const std::string &Name, std::vector<const TIntOFType *> &Visiting)
{
    if (T.Kind == ofkLabelType || T.Subtype == 0)
        return false;
    for (const TIntOFType *v : Visiting)
        if (v == &T)
            return false;
    Visiting.push_back(&T);
    bool found = false;
    for (TIntRole *r : RolesOf(T.Table, T.Name)) {
        if (r->PlayedByOT == Name) {
            found = true;
            break;
        }
        TIntOFType *player = FindOFType(T.Table, r->PlayedByOT);
        if (player && Reaches(*player, Name, Visiting)) {
            found = true;
            break;
        }
    }
    Visiting.pop_back();
    return found;
}
} // namespace

bool TOFType::ReachesThroughSubtypes(const std::string &AName) const
{
    std::vector<const TIntOFType *> visiting;
    return Reaches(*this, AName.substr(0, 60), visiting);
}

bool TOFType::AllExpressionsDerivable() const
{
    auto *exps = SiblingTable<TIntExpRels>(Table, igExpRels);
    if (!exps)
        return true;
    TMSearchObj s;
    bool all = true;
    while (TIntExpRel *e = exps->FindNextOfOFType(s, Name))
        if (e->Derivable != 1)
            all = false;
    return all;
}

void TOFType::UpdateRoleOptionality()
{
    auto *exps = SiblingTable<TIntExpRels>(Table, igExpRels);
    auto *parts = SiblingTable<TIntExpParts>(Table, igExpParts);
    std::vector<uint16_t> codes;
    if (exps) {
        TMSearchObj s;
        while (TIntExpRel *e = exps->FindNextOfOFType(s, Name))
            codes.push_back(e->Code);
    }
    for (TIntRole *r : RolesOf(Table, Name)) {
        uint8_t optional = 0;
        if (Subtype != 1) {
            for (uint16_t code : codes) {
                bool refers = false;
                if (parts) {
                    TMSearchObj s;
                    refers = parts->FindNextOfExpressionAndRole(s, code, r->RoleNo) != nullptr;
                }
                if (!refers) {
                    optional = 1;
                    break;
                }
            }
        }
        if (r->Optional != optional)
            Change(*r, [&](TIntRole &x) { x.Optional = optional; });
    }
}

bool TOFType::QualifiesAsSubtype() const
{
    if (Kind == ofkLabelType)
        return false;
    std::vector<TIntRole *> roles = RolesOf(Table, Name);
    if (roles.size() == 1) {
        TIntOFType *player = FindOFType(Table, roles[0]->PlayedByOT);
        return player && player->Kind == ofkNominalizedFactType;
    }
    return Subtype == 1;
}

bool TOFType::NoRolePlayedByLabelType() const
{
    if (Kind == ofkLabelType)
        return false;
    for (TIntRole *r : RolesOf(Table, Name)) {
        TIntOFType *player = FindOFType(Table, r->PlayedByOT);
        if (player && player->Kind == ofkLabelType)
            return false;
    }
    return true;
}

bool TOFType::HasOptionalRole() const
{
    for (TIntRole *r : RolesOf(Table, Name))
        if (r->Optional == 1)
            return true;
    return false;
}

// ---- TRole

void TRole::Validate(bool SkipChecks)
{
    TIntRole::Validate(SkipChecks);
    if (SkipChecks)
        return;
    if (!OFTypeExists(*this, PartOfFT))
        RaiseNotFound("Part of FT", PartOfFT, "OTFT");
    if (!OFTypeExists(*this, PlayedByOT))
        RaiseNotFound("Played by OT", PlayedByOT, "OTFT");
}

void TRole::Clear()
{
    TIntRole::Clear();
    RoleNo = TRoles::NextFactTypeNumberOf(Table);
}

void TRole::BeforeInsert()
{
    if (SyncLink != NullRoleNumber)
        return;
    if (auto *t = dynamic_cast<TRoles *>(Table); t && GrammarOf(t))
        SyncLink = t->NextSyncLink();
}

void TRole::InsertFailed()
{
    if (SyncLink == NullRoleNumber)
        return;
    if (auto *t = dynamic_cast<TRoles *>(Table); t && GrammarOf(t))
        t->ReleaseSyncLink(SyncLink);
    SyncLink = NullRoleNumber;
}

std::string TRole::BaseColumnName() const
{
    TMG *g = GrammarOf(Table);
    uint8_t algo = g ? g->ColumnNameAlgo : 0;
    if (algo == 0)
        return IsNull(OriginalOT) ? PlayedByOT : OriginalOT;
    if (algo == 1) {
        TIntOFType *player = FindOFType(Table, PlayedByOT);
        return (player && !IsNull(player->Alias)) ? player->Alias : PlayedByOT;
    }
    return PlayedByOT;
}

std::string TRole::ColumnName() const
{
    std::string base = BaseColumnName();
    if (IsNull(ColumnFix))
        return base;
    switch (ColumnFixType) {
    case cftPrefix:
        return ColumnFix + base;
    case cftPostfix:
        return base + ColumnFix;
    case cftReplace:
        return ColumnFix;
    default:
        return base;
    }
}

std::string TRole::ColumnFixText() const
{
    if (IsNull(ColumnFix))
        return std::string();
    switch (ColumnFixType) {
    case cftPrefix:
        return ColumnFix + "_";
    case cftPostfix:
        return "_" + ColumnFix;
    default:
        return ColumnFix;
    }
}

bool TRole::UpdateGroupable(bool ExcludeOptionalRoles)
{
    TIntOFType *ft = FindOFType(Table, PartOfFT);
    TIntOFType *ot = FindOFType(Table, PlayedByOT);
    bool result = false;
    if (ft && ot) {
        auto *fto = dynamic_cast<TOFType *>(ft);
        DerivableSubtype = ft->Subtype == 1 && (!fto || fto->AllExpressionsDerivable());
        NotSubtype = ft->Subtype == 0;
        SubtypeConditionMet = DerivableSubtype || NotSubtype;
        PlayerNominalized = ot->Kind == ofkNominalizedFactType;
        SingleRoleUC = HasSingleRoleUC();
        OptionalAllowed = Optional == 0 || !ExcludeOptionalRoles;
        PlayerDiffers = ft->Name != ot->Name;
        result = SubtypeConditionMet && PlayerNominalized && SingleRoleUC && OptionalAllowed && PlayerDiffers;
    }
    if (result && Groupable != 1)
        Change(*this, [](TRole &r) { r.Groupable = 1; });
    else if (!result && Groupable != 0)
        Change(*this, [](TRole &r) { r.Groupable = 0; });
    return result;
}

bool TRole::HasSingleRoleUC() const
{
    auto *parts = SiblingTable<TIntUCParts>(Table, igUCParts);
    if (!parts)
        return false;
    TMSearchObj s;
    TIntUCPart *only = parts->FindNextOfRole(s, RoleNo);
    if (!only || parts->FindNextOfRole(s, RoleNo))
        return false;
    uint16_t uc = only->UCNo;
    TMSearchObj p;
    int n = 0;
    while (parts->FindNextOfUC(p, uc))
        ++n;
    return n == 1;
}

bool TRole::HasSingleRoleTC() const
{
    auto *parts = SiblingTable<TIntMRCParts>(Table, igMRCParts);
    if (!parts)
        return false;
    TMSearchObj s;
    TIntMRCPart *only = parts->FindNextOfRole(s, RoleNo);
    if (!only || parts->FindNextOfRole(s, RoleNo))
        return false;
    uint16_t tc = only->TCNo;
    TMSearchObj p;
    int n = 0;
    while (parts->FindNextOfMRC(p, tc))
        ++n;
    return n == 1;
}

bool TRole::IsToBeGrouped() const { return Groupable == 1 && Group != 0; }

bool TRole::PlayedByNonLexical() const
{
    TIntOFType *player = FindOFType(Table, PlayedByOT);
    return player && player->Kind != ofkLabelType;
}

void TRole::UpdateLexicalize()
{
    uint8_t value = PlayedByNonLexical() ? 1 : 0;
    if (Lexicalize != value)
        Change(*this, [&](TRole &r) { r.Lexicalize = value; });
}

bool TRole::HasColumnNameConflict() const
{
    if (!Table)
        return true;
    const std::string mine = ColumnName();
    int count = 0;
    for (int16_t i = 0; i < Table->RecordCount(); ++i) {
        auto *r = dynamic_cast<TRole *>(Table->Records(i));
        if (r && r->PartOfFT == PartOfFT && r->ColumnName() == mine)
            ++count;
    }
    return count != 1;
}

void TRole::MakeColumnFixUnique()
{
    if (!IsNull(ColumnFix) && !HasColumnNameConflict())
        return;
    for (int i = 1; i <= 255; ++i) {
        Change(*this, [&](TRole &r) {
            r.ColumnFix = std::to_string(i);
            r.ColumnFixType = cftPostfix;
        });
        if (!HasColumnNameConflict())
            break;
    }
}

// ---- expressions, substitution, population

void TExpRel::Validate(bool SkipChecks)
{
    TIntExpRel::Validate(SkipChecks);
    if (!SkipChecks && !OFTypeExists(*this, OFType))
        RaiseNotFound("OTFT", OFType, "OTFT");
}

void TExpPart::Validate(bool SkipChecks)
{
    TIntExpPart::Validate(SkipChecks);
    if ((Role != NullRoleNumber) == !IsNull(Text))
        RaiseFieldsExclude({"Role", "Text"});
    if (SkipChecks)
        return;
    CheckExp(*this, Code, "Exp");
    if (Role != NullRoleNumber)
        CheckRole(*this, Role, "Role");
}

void TSubstRule::Validate(bool SkipChecks)
{
    TIntSubstRule::Validate(SkipChecks);
    if (OTECode & ExpCodeFactTypeBit)
        RaiseConversionViolation(ExpCodeToText(OTECode), "OTE Exp");
    if (SkipChecks)
        return;
    CheckExp(*this, Code, "Exp");
    CheckRole(*this, Role, "Non-lex Role");
    CheckExp(*this, OTECode, "OTE Exp");
}

void TPopulationPart::Validate(bool SkipChecks)
{
    TIntPopulationPart::Validate(SkipChecks);
    if (RefTupleNo != NullWordValue && !IsNull(Label))
        RaiseFieldsExclude({"Ref Tuple No.", "Label"});
    if (!SkipChecks)
        CheckRole(*this, Role, "Role");
}

// ---- constraints

void TUC::Validate(bool SkipChecks)
{
    TIntUC::Validate(SkipChecks);
    if (SkipChecks)
        return;
    auto *parts = SiblingTable<TIntUCParts>(*this, igUCParts);
    TMSearchObj s;
    if (!parts || !parts->FindNextOfUC(s, UCNo))
        RaiseNotFound("UC No.", NumberText(UCNo), "UC for Role(s)");
}

void TUCPart::Validate(bool SkipChecks)
{
    TIntUCPart::Validate(SkipChecks);
    if (SkipChecks)
        return;
    auto *ucs = SiblingTable<TIntUCs>(*this, igUCs);
    if (!ucs || !ucs->FindByNumber(UCNo))
        RaiseNotFound("UC", NumberText(UCNo), "UC");
    CheckRole(*this, Role, "Role");
}

bool TUCPart::IsPrimary() const
{
    auto *ucs = SiblingTable<TIntUCs>(Table, igUCs);
    TIntUC *uc = ucs ? ucs->FindByNumber(UCNo) : nullptr;
    return uc && uc->Primary == 1;
}

void TMRC::Validate(bool SkipChecks)
{
    TIntMRC::Validate(SkipChecks);
    if (SkipChecks)
        return;
    auto *parts = SiblingTable<TIntMRCParts>(*this, igMRCParts);
    TMSearchObj s;
    if (!parts || !parts->FindNextOfMRC(s, TCNo))
        RaiseNotFound("TC No.", NumberText(TCNo), "TC for Role(s)");
}

void TMRCPart::Validate(bool SkipChecks)
{
    TIntMRCPart::Validate(SkipChecks);
    if (SkipChecks)
        return;
    CheckRole(*this, Role, "Non-lex Role");
    auto *tcs = SiblingTable<TIntMRCs>(*this, igMRCs);
    if (!tcs || !tcs->FindByNumber(TCNo))
        RaiseNotFound("TC", NumberText(TCNo), "TC");
}

void TMRCPart::BeforeInsert()
{
    auto *tcs = SiblingTable<TIntMRCs>(*this, igMRCs);
    if (!tcs || tcs->FindByNumber(TCNo))
        return;
    std::unique_ptr<TMRecord> header = tcs->NewRecord();
    static_cast<TIntMRC &>(*header).TCNo = TCNo;
    tcs->InsertOwned(header);
}

TMRCPart::~TMRCPart()
{
    // A freed part of a table takes its TC header with it when no other part of that TC is left.
    // Key records, tables being destroyed and undo (which restores headers itself) are left alone.
    try {
        auto *parts = dynamic_cast<TMRCParts *>(Table);
        if (InTeardown(*this) || !parts || parts->Destroying)
            return;
        TMSearchObj s;
        while (TIntMRCPart *p = parts->FindNextOfMRC(s, TCNo))
            if (p != this)
                return;
        auto *tcs = SiblingTable<TIntMRCs>(parts, igMRCs);
        if (TIntMRC *header = tcs ? tcs->FindByNumber(TCNo) : nullptr)
            tcs->Delete(header);
    } catch (...) {
    }
}

void TSC::Validate(bool SkipChecks)
{
    TIntSC::Validate(SkipChecks);
    if (SkipChecks)
        return;
    auto *parts = SiblingTable<TIntSCParts>(*this, igSCParts);
    TMSearchObj s;
    if (!parts || !parts->FindNextOfSC(s, SCNo))
        RaiseNotFound("SC No.", NumberText(SCNo), "SC for Roles");
}

void TSCPart::Validate(bool SkipChecks)
{
    TIntSCPart::Validate(SkipChecks);
    if (SkipChecks)
        return;
    auto *scs = SiblingTable<TIntSCs>(*this, igSCs);
    if (!scs || !scs->FindByNumber(SCNo))
        RaiseNotFound("SC", NumberText(SCNo), "SC");
    CheckRole(*this, FromRole, "From Role");
    CheckRole(*this, ToRole, "To Role");
}

void TSCPart::BeforeInsert()
{
    auto *scs = SiblingTable<TIntSCs>(*this, igSCs);
    if (!scs || scs->FindByNumber(SCNo))
        return;
    std::unique_ptr<TMRecord> header = scs->NewRecord();
    static_cast<TIntSC &>(*header).SCNo = SCNo;
    scs->InsertOwned(header);
}

TSCPart::~TSCPart()
{
    try {
        auto *parts = dynamic_cast<TSCParts *>(Table);
        if (InTeardown(*this) || !parts || parts->Destroying)
            return;
        TMSearchObj s;
        while (TIntSCPart *p = parts->FindNextOfSC(s, SCNo))
            if (p != this)
                return;
        auto *scs = SiblingTable<TIntSCs>(parts, igSCs);
        if (TIntSC *header = scs ? scs->FindByNumber(SCNo) : nullptr)
            scs->Delete(header);
    } catch (...) {
    }
}

void TVC::Validate(bool SkipChecks)
{
    TIntVC::Validate(SkipChecks);
    if (SkipChecks)
        return;
    auto *parts = SiblingTable<TIntVCParts>(*this, igVCParts);
    TMSearchObj s;
    if (!parts || !parts->FindNextOfVC(s, VCNo))
        RaiseNotFound("VC No.", NumberText(VCNo), "VC Value(s)");
    if (!OFTypeExists(*this, LOT))
        RaiseNotFound("LOT", LOT, "OTFT");
}

std::string TVC::ValueListText() const
{
    auto *parts = SiblingTable<TIntVCParts>(Table, igVCParts);
    std::string list;
    if (parts) {
        TMSearchObj s;
        bool first = true;
        while (TIntVCPart *p = parts->FindNextOfVC(s, VCNo)) {
            if (!first)
                list += ", ";
            first = false;
            if (!IsNull(p->Label))
                list += p->Label;
        }
        if (first)
            return std::string();
    } else {
        return std::string();
    }
    std::string text = "{ " + list + " }";
    return text.size() > 255 ? text.substr(0, 255) : text;
}

void TVCPart::Validate(bool SkipChecks)
{
    TIntVCPart::Validate(SkipChecks);
    if (SkipChecks)
        return;
    auto *vcs = SiblingTable<TIntVCs>(*this, igVCs);
    if (!vcs || !vcs->FindByNumber(VCNo))
        RaiseNotFound("VC", NumberText(VCNo), "VC");
}

// ---- work records

TOpenExpPart::~TOpenExpPart() { FreeEditBox(); }

std::unique_ptr<TMRecord> TOpenExpPart::Clone() const
{
    std::unique_ptr<TMRecord> copy = TIntOpenExpPart::Clone();
    if (auto *c = dynamic_cast<TOpenExpPart *>(copy.get()))
        c->EditBox.reset();
    return copy;
}

void TOpenExpPart::FreeEditBox()
{
    std::unique_ptr<TWorkObject> box = std::move(EditBox);
    EditBox = nullptr;
}

void TOpenExpPart::BuildEditBox(void *Owner)
{
    if (EditBoxBuilder)
        EditBoxBuilder(*this, Owner);
}

void TOpenExpPart::BuildFullText()
{
    auto *exps = dynamic_cast<TIntOpenExps *>(Table);
    std::string full;
    uint16_t counter = 1;
    if (!IsNull(Text)) {
        for (char c : Text) {
            if (static_cast<unsigned char>(c) == 254) {
                TIntOpenExpPart *child = exps ? exps->FindByParentAndVariable(RecordNo, counter) : nullptr;
                if (child && !IsNull(child->FullText))
                    full += child->FullText;
                ++counter;
            } else {
                full += c;
            }
        }
    }
    FullText = full.size() > 255 ? full.substr(0, 255) : full;
}

namespace {
// Children first, then the child itself. A record already being emptied further up (a work tree
// whose parent links form a cycle) is not entered again.
void DeleteChildrenOf(TIntOpenExps &Exps, TIntOpenExpPart &Parent, std::vector<const TIntOpenExpPart *> &Active)
{
    Active.push_back(&Parent);
    for (;;) {
        TMSearchObj s;
        TIntOpenExpPart *child = Exps.FindNextOfParent(s, Parent.RecordNo);
        if (!child || std::find(Active.begin(), Active.end(), child) != Active.end())
            break;
        DeleteChildrenOf(Exps, *child, Active);
        Exps.Delete(child);
    }
    Active.pop_back();
}
} // namespace

void TOpenExpPart::DeleteChildren()
{
    auto *exps = dynamic_cast<TIntOpenExps *>(Table);
    if (!exps)
        return;
    std::vector<const TIntOpenExpPart *> active;
    DeleteChildrenOf(*exps, *this, active);
}

TExpCacheItem::~TExpCacheItem() = default;
