#pragma once
// The grammar's nine integrity rules and their rule set.
#include <cstdint>
#include <memory>

#include "grammar/integrity.h"

class TExpCache;

// Every grammar rule takes part in runs requested with no flag, with MGScopeGLR (the check before a
// transformation) or with MGScopeCheck.
constexpr uint32_t MGScopeGLR = 4;
constexpr uint32_t MGScopeCheck = 8;
constexpr uint32_t MGRuleScope = MGScopeGLR | MGScopeCheck;

class TMGRule : public TRule {
public:
    TMGRule(TMG *AIG, TExpCache *AExpCache, uint32_t ARequestedScope, int16_t ANumber, const std::string &ACode,
            const std::string &ADescription, bool AIsWarning, bool AOffersCorrection);
    TExpCache *ExpCache;     // borrowed
    uint32_t RequestedScope; // the scope of the run, not the rule's own
};

#define ORV_MG_RULE(Class)                                                                                   \
    class Class : public TMGRule {                                                                           \
    public:                                                                                                  \
        Class(TMG *AIG, TExpCache *AExpCache, uint32_t ARequestedScope, int16_t ANumber);                   \
        void Check() override;                                                                               \
        int32_t WorkCount() override;                                                                        \
    };

// C1: every fact type has a UC lying within it; marks them in the column Status.
ORV_MG_RULE(TRuleHasKey)
// C2: the N rule for nominalized fact types.
ORV_MG_RULE(TRuleNSterk)
// C3: the N-1 rule for fact types.
ORV_MG_RULE(TRuleN1)
// C4: the subtype rule.
ORV_MG_RULE(TRuleSubtype)
// C6: unique aliases.
ORV_MG_RULE(TRuleAlias)
// C8: every object type expression is used by a substitution rule.
ORV_MG_RULE(TRuleOTEUsed)
// C5: object types without a fact type expression are reached by a totality constraint.
ORV_MG_RULE(TRuleExtPos)
#undef ORV_MG_RULE

// C9: the actual population can be verbalized; corrects it in the grammar and says so.
class TRulePop : public TMGRule {
public:
    TRulePop(TMG *AIG, TExpCache *AExpCache, uint32_t ARequestedScope, int16_t ANumber);
    void Check() override;
    int32_t WorkCount() override { return StepsTotal; }
    uint16_t StepsDone = 0;
    uint16_t StepsTotal = 0; // three per object/fact type when the rule was made

private:
    void Step();
};

// C10: the tuples of a subtype agree on every role.
class TRuleSubtypeTuple : public TMGRule {
public:
    TRuleSubtypeTuple(TMG *AIG, TExpCache *AExpCache, uint32_t ARequestedScope, int16_t ANumber);
    void Check() override;
    int32_t WorkCount() override { return StepsTotal; }
    uint16_t StepsDone = 0;
    uint16_t StepsTotal = 0; // object/fact types when the rule was made

private:
    void Step();
};

// The nine rules in their order, numbered 1 to 9 (codes C1 to C6, C8, C5, C9, C10).
class TMGRules : public TRules {
public:
    TMGRules(TMG *AIG, TExpCache *AExpCache, uint32_t ARequestedScope);
};
