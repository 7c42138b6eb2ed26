#pragma once
// Integrity rules: a rule inspects a database and reports each finding as one line of text; a rule
// set runs the rules whose scope fits a request, counts the findings as warnings or errors, notes
// whether a population correction is asked for, and can be cancelled between rules.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "engine/collections.h"

class TMG;
class TRule;

using TRuleMessageEvent = std::function<void(TRule *Sender, const std::string &Text)>;
using TRuleProgressEvent = std::function<void(TRule *Sender)>;
using TRuleStartEvent = std::function<void(TRule *Sender, const std::string &Description)>;

constexpr size_t MaxRuleCode = 10;
constexpr size_t MaxRuleDescription = 255;

// Replaces each %s of Format, in order, by the next argument (%% gives %); cut at 255 characters.
std::string FormatRuleText(const std::string &Format, std::initializer_list<std::string> Args);

class TRule : public TObject {
public:
    TRule(TMG *AIG, int16_t ANumber, const std::string &ACode, uint32_t AScope, const std::string &ADescription,
          bool AIsWarning, bool AOffersCorrection);

    // Runs the rule once over IG.
    virtual void Check() = 0;
    // The number of progress steps Check will report.
    virtual int32_t WorkCount() = 0;

    // One progress step, to OnProgress when assigned.
    void Progress();
    // One finding, formatted only when OnMessage is assigned.
    void Report(const std::string &Format, std::initializer_list<std::string> Args = {});
    // Every flag of the request is in Scope; an empty request matches every rule.
    bool Matches(uint32_t RequestedScope) const { return (RequestedScope & ~Scope) == 0; }

    TMG *IG; // borrowed
    std::string Code;
    uint32_t Scope;
    std::string Description;
    TRuleMessageEvent OnMessage;
    TRuleProgressEvent OnProgress;
    int16_t Number;
    bool IsWarning;
    bool OffersCorrection;
};

// A rule set for one run; it owns its rules.
class TRules : public TCollection {
public:
    explicit TRules(TMG *AIG) : IG(AIG) {}

    TRule *Rule(int16_t Index) const { return static_cast<TRule *>(Items(Index)); }
    // Adds a rule, giving it the set's message and progress handlers.
    int16_t AddRule(std::unique_ptr<TRule> Rule);

    void Cancel() { Cancelled = true; }
    // Runs the matching rules in order; between rules pending window messages are processed so that
    // a cancel is seen. A rule's exception ends the run and reaches the caller.
    virtual void Execute(uint32_t RequestedScope);
    // Sum of WorkCount over the matching rules.
    int32_t WorkCount(uint32_t RequestedScope);

    // The handlers installed on every rule of the set.
    void RuleMessage(TRule *Sender, const std::string &Text);
    void RuleProgress(TRule *Sender);

    TMG *IG; // borrowed
    bool Cancelled = false;
    TRuleStartEvent OnRuleStart;
    TRuleMessageEvent OnRuleMessage;
    TRuleProgressEvent OnProgress;
    int32_t WarningCount = 0;
    int32_t ErrorCount = 0;
    bool CorrectionsNeeded = false;
};
