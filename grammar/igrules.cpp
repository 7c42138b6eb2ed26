#include "grammar/igrules.h"

#include "grammar/igqueries.h"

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

void TOFType::Validate(bool SkipChecks) { TIntOFType::Validate(SkipChecks); }
void TOFType::BeforeInsert() {}
void TOFType::InsertFailed() {}
void TRole::Validate(bool SkipChecks) { TIntRole::Validate(SkipChecks); }
void TRole::Clear() { TIntRole::Clear(); }
void TRole::BeforeInsert() {}
void TRole::InsertFailed() {}
void TExpRel::Validate(bool SkipChecks) { TIntExpRel::Validate(SkipChecks); }
void TExpPart::Validate(bool SkipChecks) { TIntExpPart::Validate(SkipChecks); }
void TSubstRule::Validate(bool SkipChecks) { TIntSubstRule::Validate(SkipChecks); }
void TPopulationPart::Validate(bool SkipChecks) { TIntPopulationPart::Validate(SkipChecks); }
void TUC::Validate(bool SkipChecks) { TIntUC::Validate(SkipChecks); }
void TUCPart::Validate(bool SkipChecks) { TIntUCPart::Validate(SkipChecks); }
void TMRC::Validate(bool SkipChecks) { TIntMRC::Validate(SkipChecks); }
TMRCPart::~TMRCPart() = default;
void TMRCPart::Validate(bool SkipChecks) { TIntMRCPart::Validate(SkipChecks); }
void TMRCPart::BeforeInsert() {}
void TSC::Validate(bool SkipChecks) { TIntSC::Validate(SkipChecks); }
TSCPart::~TSCPart() = default;
void TSCPart::Validate(bool SkipChecks) { TIntSCPart::Validate(SkipChecks); }
void TSCPart::BeforeInsert() {}
void TVC::Validate(bool SkipChecks) { TIntVC::Validate(SkipChecks); }
void TVCPart::Validate(bool SkipChecks) { TIntVCPart::Validate(SkipChecks); }
TOpenExpPart::~TOpenExpPart() { FreeEditBox(); }
std::unique_ptr<TMRecord> TOpenExpPart::Clone() const { return TIntOpenExpPart::Clone(); }
void TOpenExpPart::FreeEditBox() { EditBox.reset(); }
TExpCacheItem::~TExpCacheItem() = default;
