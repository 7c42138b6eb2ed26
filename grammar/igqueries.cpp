#include "grammar/igqueries.h"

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
