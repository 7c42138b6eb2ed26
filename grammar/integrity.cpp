/*
 * Runs a set of rules and gathers what they find. A rule's Report formats its finding and passes
 * it to the handler that AddRule installed; that handler counts it in the set and forwards it to
 * the set's own listener, and progress travels the same way. Execute resets the counts and the
 * cancel flag, then checks the matching rules in index order.
 */
#include "grammar/integrity.h"

#include <memory>

#include "engine/services.h"

std::string FormatRuleText(const std::string &Format, std::initializer_list<std::string> Args)
{
    std::string out;
    auto next = Args.begin();
    // One long argument can carry the text past 255 before this test sees it, hence the final cut
    // below.
    for (size_t i = 0; i < Format.size() && out.size() < 255; ++i) {
        if (Format[i] == '%' && i + 1 < Format.size()) {
            if (Format[i + 1] == 's') {
                // A %s left without an argument yields nothing: "%s of %s" with the one argument
                // "A" gives "A of ".
                if (next != Args.end())
                    out += *next++;
                ++i;
                continue;
            }
            if (Format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += Format[i];
    }
    if (out.size() > 255)
        out.resize(255);
    return out;
}

TRule::TRule(TMG *AIG, int16_t ANumber, const std::string &ACode, uint32_t AScope, const std::string &ADescription,
             bool AIsWarning, bool AOffersCorrection)
    : IG(AIG), Code(ACode.substr(0, MaxRuleCode)), Scope(AScope),
      Description(ADescription.substr(0, MaxRuleDescription)), Number(ANumber), IsWarning(AIsWarning),
      OffersCorrection(AOffersCorrection)
{
}

void TRule::Progress()
{
    if (OnProgress)
        OnProgress(this);
}

void TRule::Report(const std::string &Format, std::initializer_list<std::string> Args)
{
    if (OnMessage)
        OnMessage(this, FormatRuleText(Format, Args));
}

int16_t TRules::AddRule(std::unique_ptr<TRule> Rule)
{
    // Both handlers hold the set's address, so the set must stay in place while its rules can
    // still report.
    Rule->OnMessage = [this](TRule *Sender, const std::string &Text) { RuleMessage(Sender, Text); };
    Rule->OnProgress = [this](TRule *Sender) { RuleProgress(Sender); };
    return Add(std::move(Rule));
}

void TRules::Execute(uint32_t RequestedScope)
{
    WarningCount = 0;
    ErrorCount = 0;
    Cancelled = false;
    for (int16_t i = 0; i < Count(); ++i) {
        TRule *rule = Rule(i);
        if (!rule->Matches(RequestedScope))
            continue;
        if (OnRuleStart)
            OnRuleStart(rule, rule->Description);
        rule->Check();
        ShellServices().ProcessMessages();
        // Cancel cannot interrupt a Check under way; it takes effect once that rule has finished.
        if (Cancelled) {
            if (OnRuleMessage)
                OnRuleMessage(rule, "Cancelled");
            return;
        }
    }
}

int32_t TRules::WorkCount(uint32_t RequestedScope)
{
    int32_t total = 0;
    for (int16_t i = 0; i < Count(); ++i)
        if (Rule(i)->Matches(RequestedScope))
            total += Rule(i)->WorkCount();
    return total;
}

void TRules::RuleMessage(TRule *Sender, const std::string &Text)
{
    if (Sender->OffersCorrection)
        CorrectionsNeeded = true;
    if (Sender->IsWarning)
        ++WarningCount;
    else
        ++ErrorCount;
    if (OnRuleMessage)
        OnRuleMessage(Sender, Text);
}

void TRules::RuleProgress(TRule *Sender)
{
    if (OnProgress)
        OnProgress(Sender);
}
