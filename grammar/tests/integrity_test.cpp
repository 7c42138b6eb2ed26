// The integrity rule framework with rules that report scripted findings.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/services.h"
#include "grammar/integrity.h"

namespace {

// Takes its texts from its number, so No 2 gives code "R2" and description "Rule 2"; the expected
// log lines rest on this.
class TScriptedRule : public TRule {
public:
    TScriptedRule(int16_t No, uint32_t Scope, bool Warning, bool Correction, std::vector<std::string> Findings)
        : TRule(nullptr, No, "R" + std::to_string(No), Scope, "Rule " + std::to_string(No), Warning, Correction),
          findings_(std::move(Findings))
    {
    }
    void Check() override
    {
        // One Progress call per finding keeps the steps of a full run equal to WorkCount: scripts
        // of 3, 2 and 0 findings give 5 steps.
        for (const std::string &f : findings_) {
            Progress();
            Report("Finding %s of %s.", {f, Code});
        }
        // Thrown after the loop, so the findings have already been reported and counted when the
        // exception leaves the rule.
        if (Throw)
            throw std::runtime_error("broken");
    }
    int32_t WorkCount() override { return int32_t(findings_.size()); }
    bool Throw = false;

private:
    std::vector<std::string> findings_;
};

struct RuleRun {
    std::unique_ptr<TRules> Set = std::make_unique<TRules>(nullptr);
    std::vector<std::string> Log;
    int Steps = 0;

    TScriptedRule *Add(uint32_t Scope, bool Warning, bool Correction, std::vector<std::string> Findings)
    {
        // The number follows from the rules already present: the first rule added becomes 1 with
        // code R1, the next 2 with code R2.
        auto r = std::make_unique<TScriptedRule>(int16_t(Set->Count() + 1), Scope, Warning, Correction,
                                                 std::move(Findings));
        // Fetched before the move empties r. The set owns the rule, so the pointer is good only
        // while the set keeps it.
        TScriptedRule *p = r.get();
        Set->AddRule(std::move(r));
        return p;
    }
    // The handlers capture this object's address, so a RuleRun must not be moved after Listen
    // while its set can still call them.
    void Listen()
    {
        Set->OnRuleStart = [this](TRule *R, const std::string &D) { Log.push_back("start " + R->Code + ": " + D); };
        Set->OnRuleMessage = [this](TRule *R, const std::string &T) { Log.push_back(R->Code + ": " + T); };
        Set->OnProgress = [this](TRule *) { ++Steps; };
    }
};

TEST(IntegrityRules, ScopeCountsAndCorrections)
{
    RuleRun run;
    run.Add(0x1, true, false, {"a", "b", "c"});
    run.Add(0x3, false, true, {"d", "e"});
    run.Add(0x2, false, true, {});
    run.Listen();

    // Scope 0 selects every rule: 3 + 2 + 0 = 5. Flag 0x2 occurs in the scopes 0x3 and 0x2, giving
    // 2 + 0 = 2, and 0x4 in none.
    EXPECT_EQ(run.Set->WorkCount(0), 5);
    EXPECT_EQ(run.Set->WorkCount(0x2), 2);
    EXPECT_EQ(run.Set->WorkCount(0x4), 0);

    run.Set->Execute(0);
    // The three findings of rule 1 count as warnings because it was added as a warning rule; the
    // two of rule 2 count as errors. Rule 3 finds nothing but still gets its start notice.
    EXPECT_EQ(run.Set->WarningCount, 3);
    EXPECT_EQ(run.Set->ErrorCount, 2);
    EXPECT_TRUE(run.Set->CorrectionsNeeded);
    EXPECT_EQ(run.Steps, 5);
    EXPECT_EQ(run.Log, (std::vector<std::string>{"start R1: Rule 1", "R1: Finding a of R1.", "R1: Finding b of R1.",
                                                 "R1: Finding c of R1.", "start R2: Rule 2", "R2: Finding d of R2.",
                                                 "R2: Finding e of R2.", "start R3: Rule 3"}));

    // A flag that rule 1 lacks skips it without a start notice; the counters start afresh.
    run.Log.clear();
    run.Set->Execute(0x2);
    EXPECT_EQ(run.Set->WarningCount, 0);
    EXPECT_EQ(run.Set->ErrorCount, 2);
    EXPECT_EQ(run.Log.front(), "start R2: Rule 2");

    // No matching rule: no handler called.
    run.Log.clear();
    run.Set->Execute(0x4);
    EXPECT_TRUE(run.Log.empty());
    EXPECT_EQ(run.Set->ErrorCount, 0);

    // A correcting rule without findings leaves the flag alone.
    RuleRun quiet;
    quiet.Add(0, false, true, {});
    quiet.Set->Execute(0);
    EXPECT_FALSE(quiet.Set->CorrectionsNeeded);
}

TEST(IntegrityRules, CancelLetsTheRunningRuleFinish)
{
    // The user's Cancel arrives while rule 1 runs and is seen when messages are processed after it.
    struct CancelOnMessages : TShellServices {
        TRules *Set = nullptr;
        void ProcessMessages() override { Set->Cancel(); }
    } shell;
    RuleRun run;
    run.Add(0, false, false, {"x", "y"});
    run.Add(0, false, false, {"z"});
    run.Listen();
    shell.Set = run.Set.get();
    SetShellServices(&shell);
    run.Set->Execute(0);
    // The shell is a local object, so its pointer must be withdrawn before the test returns. It
    // also lets the second run below go on without a new Cancel.
    SetShellServices(nullptr);
    EXPECT_EQ(run.Log, (std::vector<std::string>{"start R1: Rule 1", "R1: Finding x of R1.", "R1: Finding y of R1.",
                                                 "R1: Cancelled"}));
    EXPECT_EQ(run.Set->ErrorCount, 2); // the cancel notice is not counted
    // A new run clears the cancel.
    run.Set->Execute(0);
    EXPECT_FALSE(run.Set->Cancelled);
    // Now both rules run: 2 findings of rule 1 plus 1 of rule 2.
    EXPECT_EQ(run.Set->ErrorCount, 3);
}

TEST(IntegrityRules, ARuleThatRaisesEndsTheRun)
{
    RuleRun run;
    run.Add(0, true, false, {"a"})->Throw = true;
    run.Add(0, true, false, {"b"});
    run.Listen();
    EXPECT_THROW(run.Set->Execute(0), std::runtime_error);
    // Rule 1 had reported its finding before it threw, so the count of 1 survives; rule 2 never
    // starts, which the last log line confirms.
    EXPECT_EQ(run.Set->WarningCount, 1);
    EXPECT_EQ(run.Log.back(), "R1: Finding a of R1.");
}

TEST(IntegrityRules, TextsAreCutAndFormattedOnlyWhenHeard)
{
    TScriptedRule r(1, 0, false, false, {"a"});
    EXPECT_EQ(TScriptedRule(1, 0, false, false, {}).Code, "R1");
    struct Long : TRule {
        Long() : TRule(nullptr, 1, "ABCDEFGHIJKLMN", 0, std::string(300, 'd'), false, false) {}
        void Check() override {}
        int32_t WorkCount() override { return 0; }
    } l;
    // The 14 letters are cut to the first 10, and the description of 300 characters to 255.
    EXPECT_EQ(l.Code, "ABCDEFGHIJ");
    EXPECT_EQ(l.Description.size(), 255u);
    r.Check(); // no handler: nothing happens
    EXPECT_EQ(FormatRuleText("%s has %s%%", {"A", "50"}), "A has 50%");
    EXPECT_EQ(FormatRuleText("%s", {std::string(300, 'x')}).size(), 255u);
    // A placeholder without an argument left becomes empty text, whereas %% above yields one
    // percent sign and uses up no argument.
    EXPECT_EQ(FormatRuleText("%s and %s", {"one"}), "one and ");
}

} // namespace
