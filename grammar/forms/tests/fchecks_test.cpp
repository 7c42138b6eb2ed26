// The integrity check window: refusals, a clean run, findings with their bitmaps, cancel and close
// during a run, keeping or discarding the population corrections, a rule's exception, and the
// results shown for the GLR check phase.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/services.h"
#include "expressions/expcache.h"
#include "expressions/igchanges.h"
#include "grammar/editlock.h"
#include "grammar/forms/fchecks.h"
#include "grammar/igdatabase.h"
#include "grammar/integrity.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"
#include "platform/stringlist.h"
#include "ui/flbdlg.h"
#include "ui/listboxes.h"
#include "ui/resources.h"
#include "ui/uitext.h"

namespace {

using namespace igfixture;

// The main window as the check sees it: the gauge, and the message loop between rules.
class TTestShell : public TShellServices {
public:
    // Start and end of the gauge are logged here, while the positions go to their own list. A test
    // can thus compare the whole call log exactly without knowing how many steps the rules report.
    std::vector<std::string> Calls;
    // The tests' way into a running check: it is called from within a rule, so it can inspect the
    // state, press buttons or throw at that moment.
    std::function<void(int32_t)> OnSetProgress;
    void StartProgress(int32_t Min, int32_t Max, int32_t Position, const std::string &Text) override
    {
        Calls.push_back("Start " + std::to_string(Min) + " " + std::to_string(Max) + " " + std::to_string(Position) +
                        " " + Text);
    }
    void SetProgress(int32_t Position) override
    {
        // Recorded before the hook runs, so a hook that throws still leaves its position behind.
        Positions.push_back(Position);
        if (OnSetProgress)
            OnSetProgress(Position);
    }
    void EndProgress() override { Calls.push_back("End"); }
    // Really runs the Qt loop, which lets queued clicks and timers reach the window during a run.
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    std::vector<int32_t> Positions;
};

// The application object for the whole executable, freed at the end (with the font database).
struct QtEnv : ::testing::Environment {
    // QApplication keeps referring to argc and argv, so they are members that outlive it.
    int argc = 1;
    char name[16] = "fchecks_test";
    char *argv[2] = {name, nullptr};
    QApplication *app = nullptr;
    void SetUp() override
    {
        // When another application object exists, app stays null and TearDown deletes nothing.
        if (QCoreApplication::instance())
            return;
        app = new QApplication(argc, argv);
        QApplication::setStyle(QStringLiteral("Fusion"));
    }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        // Windows waiting for a deferred delete must go before the application object does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete app;
        app = nullptr;
    }
};
// Registered during static initialisation, so it is in place before the tests start. GoogleTest
// owns the environment and deletes it; the variable exists only to make the call happen.
[[maybe_unused]] const auto *qtEnv = ::testing::AddGlobalTestEnvironment(new QtEnv);

// processEvents alone does not carry out deferred deletes when called outside a running event
// loop, so they are sent explicitly. Several rounds are made because handling one event may post
// another.
void ProcessEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Provides the surroundings a check window needs: expression cache, shell and message boxes. The
// grammar is left to each test, which must set it before calling Open or ExpectIdle.
class ChecksWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        cache = std::make_unique<TExpCache>();
        SetShellServices(&shell);
        SetUserDialogs(&dialogs);
    }
    // The window goes first, since it holds pointers to the grammar and the cache, and its
    // destruction must reset the global FChecks. The editor lock and the change report are shared
    // by the whole program, so anything a test leaves there would disturb the next one, for
    // example by having its run refused.
    void TearDown() override
    {
        delete FChecks;
        EXPECT_EQ(FChecks, nullptr);
        ProcessEvents();
        SetShellServices(nullptr);
        SetUserDialogs(nullptr);
        EditorLocker->Unlock();
        EditorLocker->ClearReadOnly();
        EndIGChangeReport();
        grammar.reset();
        cache.reset();
    }

    // The window is shown and its events are processed before it is returned, so tests start with
    // a settled layout. FChecks tracks it, and TearDown deletes it if the test has not.
    TFChecks *Open(TMG *G, uint32_t Scope = 0, const std::string &Comment = "")
    {
        TFChecks *w = TFBasic::Create<TFChecks>(nullptr, G, cache.get(), Scope, Comment);
        w->show();
        ProcessEvents();
        return w;
    }

    std::vector<std::string> Lines(TFChecks *W)
    {
        std::vector<std::string> r;
        for (int i = 0; i < W->LineCount(); ++i)
            r.push_back(W->LineText(i));
        return r;
    }
    // Only rule headings and notices carry a kind of 0 or more. Finding lines report -1 and are
    // left out, so the size of the result tells how many rules were started.
    std::vector<int> Headings(TFChecks *W)
    {
        std::vector<int> kinds;
        for (int i = 0; i < W->LineCount(); ++i)
            if (W->LineKind(i) >= 0)
                kinds.push_back(W->LineKind(i));
        return kinds;
    }
    static std::string Text(QLabel *L) { return FromQ(L->text()); }

    // What must hold before a run and after each way of ending one: finished, refused, cancelled
    // or failed by exception. The lock, the change report and the update count are included
    // because a leftover would block or silence later work on the grammar. It looks at the
    // fixture's grammar, so that must be the one the window uses.
    void ExpectIdle(TFChecks *W)
    {
        EXPECT_EQ(W->Rules, nullptr);
        EXPECT_TRUE(W->btnRun->isEnabled());
        EXPECT_FALSE(W->btnClose->isHidden());
        EXPECT_TRUE(W->btnCancel->isHidden());
        EXPECT_FALSE(EditorLocker->IsLocked());
        EXPECT_EQ(IGChangeReport(), nullptr);
        EXPECT_EQ(grammar->UpdateCount, 0);
    }

    TTestShell shell;
    THeadlessDialogs dialogs;
    std::unique_ptr<TExpCache> cache;
    std::unique_ptr<TMG> grammar;
};

// Checks stay suspended, so the tests can add types and roles that are incomplete or break the
// rules on purpose.
std::unique_ptr<TMG> EmptyGrammar()
{
    std::unique_ptr<TMG> g = TMG::Create();
    g->SuspendChecks();
    return g;
}

// Packs the major number into the upper 16 bits and the minor into the lower: R(1, 2) is 65536 + 2
// = 65538. Roles of one fact type share the major number.
constexpr int32_t R(uint16_t Major, uint16_t Minor = 0) { return int32_t((uint32_t(Major) << 16) | Minor); }

// A fact type of three roles with a UC on one: rule 3 reports the N-1 finding.
std::unique_ptr<TMG> NMinusOneGrammar()
{
    std::unique_ptr<TMG> g = EmptyGrammar();
    AddOFType(*g, "L", 3);
    AddOFType(*g, "Three", 1);
    AddRole(*g, R(1), "Three", "L");
    AddRole(*g, R(1, 1), "Three", "L");
    AddRole(*g, R(1, 2), "Three", "L");
    AddUC(*g, 1, 0);
    // The UC covers one role, while a fact type of three roles needs at least 3 - 1 = 2 under the
    // N-1 rule.
    AddUCPart(*g, 1, R(1));
    return g;
}

// Indexed from 0, so rule n has its text at n - 1. The headings are compared character by
// character, which means the spelling here must follow the window's.
const char *const Descriptions[9] = {
    "Every fact type must have an intra UC.",
    "The N rule must be valid for every nominalized fact type.",
    "The N-1 rule must be valid for every fact type.",
    "The subtype rule must be valid for every subtype.",
    "The alias of an object/fact type must be unique.",
    "All object type expressions must be used.",
    "Non-lexical object types without totality constraints must have a fact type expression.",
    "The actual population of every fact type must be verbalizable.",
    "A strict equality constraint must apply on each subtype tupel.",
};

const char *const CorrectionQuestion =
    "The population of the information grammar should be corrected.\rPerform corrections now?";

} // namespace

TEST_F(ChecksWindow, FormAndControls)
{
    grammar = EmptyGrammar();
    TFChecks *w = Open(grammar.get(), 0, "A comment");
    EXPECT_EQ(FChecks, w);
    EXPECT_EQ(w->WindowID, 14);
    EXPECT_EQ(w->objectName(), "FChecks");
    EXPECT_EQ(w->windowTitle(), "Integrity Check");
    EXPECT_EQ(w->property("helpContext").toInt(), 2202);
    EXPECT_EQ(w->statusTip(), "Click on the Run button to perform an Integrity Check on the active IG.");
    EXPECT_EQ(w->MinWidth, 300);
    EXPECT_EQ(w->MinHeight, 200);
    EXPECT_EQ(w->MaxWidth, 0);
    EXPECT_FALSE(w->windowIcon().isNull());
    EXPECT_EQ(Text(w->pnlComment), "A comment");
    EXPECT_EQ(Text(w->lblErrors1), "Errors:");
    EXPECT_EQ(Text(w->lblWarnings1), "Warnings:");
    EXPECT_EQ(Text(w->lblErrors), "0");
    EXPECT_EQ(Text(w->lblWarnings), "0");
    EXPECT_EQ(w->btnRun->text(), "&Run");
    EXPECT_TRUE(w->btnRun->isDefault());
    EXPECT_EQ(w->btnCancel->text(), "&Cancel");
    EXPECT_EQ(w->btnClose->text(), "Close");
    // Both buttons occupy the same place, and ExpectIdle confirms that just one of them is
    // showing.
    EXPECT_EQ(w->btnCancel->geometry(), w->btnClose->geometry());
    EXPECT_EQ(w->RuleLine, -1);
    EXPECT_FALSE(w->CorrectionsAccepted);
    for (const QPixmap *b : {&w->BmpActive, &w->BmpOK, &w->BmpCancel, &w->BmpExclamation})
        EXPECT_FALSE(b->isNull());
    // The resources behind them, looked up without regard to case.
    for (const char *name : {"BMP_ACTIVE", "bmp_ok", "BMP_CANCEL", "BMP_EXCLAMATION"})
        EXPECT_TRUE(BitmapResourceExists(name)) << name;
    EXPECT_TRUE(IconResourceExists("ico_checks"));
    // Asking for an unknown icon throws; it does not return an empty one.
    EXPECT_THROW(LoadIconResource("ICO_NONE"), EResNotFound);
    ExpectIdle(w);
}

TEST_F(ChecksWindow, GLRTouchedGrammarIsRefusedWithoutAnAtomicAction)
{
    grammar = EmptyGrammar();
    grammar->SetGLRTouched(true);
    int16_t level = grammar->Level;
    TFChecks *w = Open(grammar.get());
    // Run signals the refusal with EAbort after writing its line to the list. The level, the gauge
    // and the message boxes below show that it gives up before changing or announcing anything.
    EXPECT_THROW(w->Run(), EAbort);
    EXPECT_EQ(Lines(w), std::vector<std::string>{"Checks cannot be performed after running the GLR algorithm"});
    EXPECT_EQ(w->LineKind(0), ckExclamation);
    // A refusal is counted as one warning.
    EXPECT_EQ(Text(w->lblWarnings), "1");
    EXPECT_EQ(Text(w->lblErrors), "0");
    EXPECT_EQ(Text(w->pnlComment), "Integrity check results (IG is readonly)");
    EXPECT_EQ(grammar->Level, level);
    EXPECT_TRUE(shell.Calls.empty()); // no progress gauge
    EXPECT_TRUE(dialogs.Shown.empty());
    ExpectIdle(w);
    // The button ends just as silently: the handler shows nothing for the abort.
    QTest::mouseClick(w->btnRun, Qt::LeftButton);
    // Still one line after a second attempt, so a run replaces the earlier results and does not
    // add to them.
    EXPECT_EQ(w->LineCount(), 1);
    EXPECT_TRUE(dialogs.Shown.empty());
}

TEST_F(ChecksWindow, HeldEditLockIsRefusedAndStaysWithItsHolder)
{
    struct Case {
        bool ReadOnly;
        const char *Line;
    };
    // With the lock held in both cases, the read-only flag only changes the wording of the
    // refusal.
    for (const Case &c : {Case{false, "Information Grammar is in edit mode"}, Case{true, "Information Grammar is readonly"}}) {
        grammar = EmptyGrammar();
        EditorLocker->Lock("Population Editor", false, true);
        if (c.ReadOnly)
            EditorLocker->SetReadOnly(true);
        TFChecks *w = Open(grammar.get());
        EXPECT_THROW(w->Run(), EAbort);
        EXPECT_EQ(Lines(w), std::vector<std::string>{c.Line});
        EXPECT_EQ(w->LineKind(0), ckExclamation);
        EXPECT_EQ(Text(w->lblWarnings), "1");
        EXPECT_EQ(Text(w->pnlComment), "Integrity check results (IG is readonly)");
        EXPECT_EQ(grammar->Level, 0);
        EXPECT_TRUE(shell.Calls.empty());
        // The refused run must not release a lock it did not take.
        EXPECT_TRUE(EditorLocker->IsLocked());
        EXPECT_EQ(EditorLocker->GetLockedBy(), "Population Editor");
        // Deleted by hand because the next pass replaces the grammar this window points to.
        delete w;
        EditorLocker->Unlock();
        EditorLocker->ClearReadOnly();
    }
    // Read-only alone does not refuse the check.
    grammar = EmptyGrammar();
    EditorLocker->SetReadOnly(true);
    TFChecks *w = Open(grammar.get());
    w->Run();
    EXPECT_EQ(Headings(w).size(), 9u);
}

TEST_F(ChecksWindow, CleanGrammarShowsNineHeadingsAndLeavesNoUndoLevel)
{
    grammar = EmptyGrammar();
    TFChecks *w = Open(grammar.get());
    int16_t level = grammar->Level;
    int names = grammar->LevelNames.Count();
    // What holds while the rules run, and a second Run (by call and by button) doing nothing.
    int seen = 0;
    // The state is examined on the first progress call only. The hook itself calls Run and presses
    // the button, and both must return without starting anything, because a check is already going
    // on.
    shell.OnSetProgress = [&](int32_t) {
        if (seen++)
            return;
        EXPECT_EQ(EditorLocker->GetLockedBy(), "Checks");
        EXPECT_EQ(grammar->Level, level + 1);
        EXPECT_EQ(grammar->LevelNames.Strings(grammar->LevelNames.Count() - 1), "Checking IG");
        EXPECT_GT(grammar->UpdateCount, 0);
        EXPECT_NE(IGChangeReport(), nullptr);
        EXPECT_EQ(Text(w->pnlComment), "Running: Integrity check...");
        EXPECT_FALSE(w->btnCancel->isHidden());
        EXPECT_TRUE(w->btnClose->isHidden());
        EXPECT_FALSE(w->btnRun->isEnabled());
        EXPECT_EQ(w->LineKind(w->RuleLine), ckActive);
        w->Run();
        QTest::mouseClick(w->btnRun, Qt::LeftButton);
    };
    // Rules 1 and 9 count nothing in an empty grammar, so give the gauge something to move.
    AddOFType(*grammar, "L", 3);
    w->Run();
    // Without this, a hook that was never called would let the test pass with none of its checks
    // made.
    ASSERT_GT(seen, 0);
    ASSERT_EQ(w->LineCount(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(w->LineText(i), "Check " + std::to_string(i + 1) + ": " + Descriptions[i]);
        EXPECT_EQ(w->LineKind(i), ckOK) << i;
    }
    EXPECT_EQ(w->lbResult->currentRow(), 8);
    EXPECT_EQ(Text(w->lblErrors), "0");
    EXPECT_EQ(Text(w->lblWarnings), "0");
    EXPECT_EQ(Text(w->pnlComment), "Integrity check results");
    // The checks work inside an atomic action of their own. A run without corrections must remove
    // that level together with its name.
    EXPECT_EQ(grammar->Level, level);
    EXPECT_EQ(grammar->LevelNames.Count(), names);
    // One Start and one End: the nested attempts from the hook did not open a second gauge.
    EXPECT_EQ(shell.Calls, (std::vector<std::string>{"Start 0 " + std::to_string(w->WorkTotal) + " 0 Checking...", "End"}));
    // The work estimated beforehand matches the work counted, so the gauge ends exactly at its
    // maximum.
    EXPECT_EQ(w->WorkDone, w->WorkTotal);
    EXPECT_EQ(shell.Positions.back(), w->WorkTotal);
    EXPECT_TRUE(dialogs.Shown.empty());
    ExpectIdle(w);
}

// Uses a grammar that fails several rules, to pin down the order of lines and the bitmap of each
// heading.
TEST_F(ChecksWindow, FindingsStandUnderTheirHeadingWithTheRulesBitmap)
{
    grammar = NMinusOneGrammar();
    AddOFType(*grammar, "Keyless", 1); // an error of rule 1 and a warning of rule 3
    AddRole(*grammar, R(2), "Keyless", "L");
    // Taken before the run, for the comparison at the end.
    uint8_t status = grammar->OFTypes->FindByName("Three")->Status;
    TFChecks *w = Open(grammar.get());
    w->Run();
    // Each rule's findings directly under its heading; errors and warnings by their rule.
    const std::vector<std::pair<std::string, int>> expected = {
        {std::string("Check 1: ") + Descriptions[0], ckCancel},
        {"   - The fact type Keyless has no intra UC.", -1},
        {std::string("Check 2: ") + Descriptions[1], ckOK},
        {std::string("Check 3: ") + Descriptions[2], ckExclamation},
        {"   - The fact type Keyless has no intra UC.", -1},
        {"   - The N-1 rule is not valid for Three.", -1},
        {std::string("Check 4: ") + Descriptions[3], ckOK},
        {std::string("Check 5: ") + Descriptions[4], ckOK},
        {std::string("Check 6: ") + Descriptions[5], ckOK},
        {std::string("Check 7: ") + Descriptions[6], ckExclamation},
        {"   - The population of Keyless might not be verbalizable.", -1},
        {"   - The population of Three might not be verbalizable.", -1},
        {std::string("Check 8: ") + Descriptions[7], ckOK},
        {std::string("Check 9: ") + Descriptions[8], ckOK},
    };
    ASSERT_EQ(w->LineCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < w->LineCount(); ++i) {
        EXPECT_EQ(w->LineText(i), expected[size_t(i)].first);
        EXPECT_EQ(w->LineKind(i), expected[size_t(i)].second) << i;
    }
    EXPECT_EQ(w->lbResult->currentRow(), w->LineCount() - 1);
    // One error from rule 1. The four warnings are the two findings under rule 3 and the two under
    // rule 7, so Keyless is counted again for each rule that reports it.
    EXPECT_EQ(Text(w->lblErrors), "1");
    EXPECT_EQ(Text(w->lblWarnings), "4");
    // Rule 1's Status marks are taken back with the run.
    EXPECT_EQ(grammar->Level, 0);
    // Keeps the next comparison meaningful: if the saved value were already 1, a mark left behind
    // could look like a restored one.
    EXPECT_NE(status, 1);
    EXPECT_EQ(grammar->OFTypes->FindByName("Three")->Status, status);
}

TEST_F(ChecksWindow, CancelOrCloseDuringARuleStopsAfterIt)
{
    for (bool byClose : {false, true}) {
        grammar = NMinusOneGrammar();
        TFChecks *w = Open(grammar.get());
        // Becomes null by itself when the window is deleted, so the test can ask whether it still
        // exists without touching a freed object.
        QPointer<TFChecks> alive(w);
        bool pressed = false;
        // Waits for rule 3 and acts once, as later progress calls return at the top. Rules 1 and 2
        // are finished by then, and rule 3 is still under way.
        shell.OnSetProgress = [&](int32_t) {
            if (pressed || !w->CurrentRule || w->CurrentRule->Number != 3)
                return;
            pressed = true;
            if (byClose)
                w->close(); // the frame's Close reaches TFChecks::Close
            else
                QTest::mouseClick(w->btnCancel, Qt::LeftButton);
            // The cancel takes effect on the window at once, though the rule itself still runs to
            // its end.
            EXPECT_EQ(w->CurrentRule, nullptr);
            // Re-targeting cannot pull the grammar away from the running check.
            w->Prepare(nullptr, 4, "elsewhere");
            EXPECT_EQ(w->IG, grammar.get());
        };
        w->Run();
        ProcessEvents();
        ASSERT_TRUE(pressed);
        ASSERT_TRUE(alive) << byClose; // closing while running only cancels
        std::vector<std::string> lines = Lines(w);
        // Rule 3 gets the cancel bitmap even though its finding is only a warning, and rules 4 to
        // 9 leave no heading at all.
        EXPECT_EQ(Headings(w), (std::vector<int>{ckOK, ckOK, ckCancel}));
        EXPECT_EQ(lines[2], std::string("Check 3: ") + Descriptions[2]);
        EXPECT_EQ(lines[3], "   - The N-1 rule is not valid for Three.");
        EXPECT_EQ(lines.back(), "   - Cancelled");
        // Three headings, one finding and the cancel notice make five.
        EXPECT_EQ(lines.size(), 5u);
        EXPECT_EQ(Text(w->lblWarnings), "1"); // rule 3's finding; the notice is not counted
        EXPECT_EQ(Text(w->lblErrors), "0");
        EXPECT_EQ(grammar->Level, 0);
        EXPECT_TRUE(dialogs.Shown.empty());
        ExpectIdle(w);
        // Idle, Close closes and frees the window.
        w->btnClose->click();
        // The window is freed by a deferred delete, which happens only when events are processed.
        ProcessEvents();
        EXPECT_FALSE(alive);
        EXPECT_EQ(FChecks, nullptr);
        // The hook refers to variables of this pass, so it must be gone before they are.
        shell.OnSetProgress = nullptr;
    }
}

TEST_F(ChecksWindow, CorrectionsAreKeptOnYesAndUndoneOnNo)
{
    // Each answer gets a new sample grammar, because accepting the corrections changes it.
    for (int answer : {mrNo, mrYes}) {
        grammar = BuildSampleGrammar();
        TFChecks *w = Open(grammar.get());
        dialogs.Shown.clear();
        dialogs.Answers = {answer};
        w->Run();
        ASSERT_EQ(dialogs.Shown.size(), 1u);
        EXPECT_EQ(dialogs.Shown[0].Text, CorrectionQuestion);
        EXPECT_EQ(dialogs.Shown[0].Type, mtConfirmation);
        EXPECT_EQ(dialogs.Shown[0].Buttons, mbYesNo);
        EXPECT_EQ(w->CorrectionsAccepted, answer == mrYes);
        // The heading is searched by its text, since its row depends on how many findings the
        // earlier rules produced.
        int popLine = -1;
        for (int i = 0; i < w->LineCount(); ++i)
            if (w->LineText(i) == std::string("Check 8: ") + Descriptions[7])
                popLine = i;
        ASSERT_GE(popLine, 0);
        EXPECT_EQ(w->LineText(popLine + 1),
                  "   - The population of one or more object types / fact types should be corrected.");
        EXPECT_EQ(w->LineKind(popLine), ckExclamation);
        // The label BE serves as the witness: the corrections remove it from the population, so
        // its presence tells whether they were kept.
        bool kept = grammar->Population->FindByRoleAndLabel(sample::CountryCode, "BE") != nullptr;
        if (answer == mrNo) {
            EXPECT_TRUE(kept);
            EXPECT_EQ(grammar->Level, 0);
        } else {
            EXPECT_FALSE(kept);
            // Accepted corrections remain as one undo level under a name of their own, while a
            // refusal leaves none.
            ASSERT_EQ(grammar->Level, 1);
            EXPECT_EQ(grammar->LevelNames.Strings(grammar->LevelNames.Count() - 1), "IG Corrections");
            // A single Undo must bring back everything the corrections removed.
            grammar->Undo();
            EXPECT_NE(grammar->Population->FindByRoleAndLabel(sample::CountryCode, "BE"), nullptr);
        }
        ExpectIdle(w);
        delete w;
    }
}

// Once the change report holds lines, the two-list dialog takes the place of the Yes/No question,
// and its OK and Cancel decide about the corrections.
TEST_F(ChecksWindow, ChangeReportLinesAreConfirmedInTheTwoListDialog)
{
    for (bool ok : {false, true}) {
        grammar = BuildSampleGrammar();
        TFChecks *w = Open(grammar.get());
        // Something in the run put lines into the change report.
        shell.OnSetProgress = [&](int32_t) {
            // The report exists only during a run, so the lines have to be added from inside it.
            // The hook is called repeatedly, and the checks below read just the first entry of
            // each list.
            if (TIGChangeReport *r = IGChangeReport()) {
                r->AddChangedOFType("Country");
                r->AddDeletedExpressionType("O2: \"Country <Code>\"");
            }
        };
        std::string caption, prompt1, prompt2, list1, list2;
        // The rule set lets the message loop run between rules: wait for the dialog itself.
        QTimer poll;
        int tries = 0;
        // Run blocks while the dialog is open, so a timer has to look for it. At 10 ms per tick,
        // 500 empty tries give up after roughly five seconds. An unexpected modal window is
        // closed, which lets Run return and the test fail instead of hanging.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            auto *dlg = qobject_cast<TFTwoListboxesDlg *>(modal);
            if (!dlg) {
                if (modal || ++tries > 500) { // never wait for ever
                    poll.stop();
                    ADD_FAILURE() << "no two-list dialog";
                    if (modal)
                        modal->close();
                }
                return;
            }
            poll.stop();
            // The texts are copied while the dialog is open and compared after Run has returned.
            caption = FromQ(dlg->windowTitle());
            prompt1 = dlg->Prompt1;
            prompt2 = dlg->Prompt2;
            list1 = dlg->lbPrompt1->String(0);
            list2 = dlg->lbPrompt2->String(0);
            EXPECT_FALSE(dlg->btnCancel->isHidden());
            QTest::mouseClick(ok ? dlg->btnOK : dlg->btnCancel, Qt::LeftButton);
        });
        poll.start(10);
        w->Run();
        EXPECT_TRUE(dialogs.Shown.empty()); // no Yes/No question
        EXPECT_EQ(caption, "Information grammar corrections");
        EXPECT_EQ(prompt1, "The following (object) expression types will be deleted:");
        EXPECT_EQ(prompt2, "The following object types / fact types will be changed or deleted:");
        // The lists stand opposite to the order of the calls above: expression types come first,
        // object and fact types second.
        EXPECT_EQ(list1, "O2: \"Country <Code>\"");
        EXPECT_EQ(list2, "Country");
        EXPECT_EQ(grammar->Level, ok ? 1 : 0);
        EXPECT_EQ(grammar->Population->FindByRoleAndLabel(sample::CountryCode, "BE") != nullptr, !ok);
        if (ok) {
            EXPECT_EQ(grammar->LevelNames.Strings(grammar->LevelNames.Count() - 1), "IG Corrections");
        }
        ExpectIdle(w);
        delete w;
        shell.OnSetProgress = nullptr;
    }
}

// Two levels of work are involved: corrections accepted in a first run, and a second run that
// fails. Only the second may be undone.
TEST_F(ChecksWindow, ARuleExceptionUndoesTheRunEvenAfterAcceptedCorrections)
{
    grammar = BuildSampleGrammar();
    TFChecks *w = Open(grammar.get());
    dialogs.Answers = {mrYes};
    w->Run();
    ASSERT_TRUE(w->CorrectionsAccepted);
    ASSERT_EQ(grammar->Level, 1);
    dialogs.Shown.clear();

    // Outside any atomic action: the state the failed run must come back to.
    TIntOFType *person = grammar->OFTypes->FindByName("Person");
    person->BeginEdit();
    // An arbitrary value that rule 1 overwrites, so finding 7 again proves that the failed run was
    // rolled back.
    person->Status = 7;
    person->Post();
    // The second run fails in rule 2, after rule 1 rewrote every Status.
    dialogs.Answers = {mrYes, mrYes};
    shell.OnSetProgress = [&](int32_t) {
        // Thrown from the progress call, the exception passes through the rule and the run as one
        // raised by the rule itself would.
        if (w->CurrentRule && w->CurrentRule->Number == 2)
            throw std::runtime_error("Rule failed.");
    };
    // Cleared so that the last call checked below belongs to the failing run.
    shell.Calls.clear();
    QTest::mouseClick(w->btnRun, Qt::LeftButton); // the handler shows the message
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].Text, "Rule failed.");
    // The flag was true after the first run, so a new run must reset it and not inherit the
    // earlier answer.
    EXPECT_FALSE(w->CorrectionsAccepted);
    EXPECT_EQ(grammar->OFTypes->FindByName("Person")->Status, 7);
    // Still the level of the accepted corrections: the rollback stops at the state in which the
    // second run began.
    EXPECT_EQ(grammar->Level, 1);
    EXPECT_EQ(grammar->LevelNames.Strings(grammar->LevelNames.Count() - 1), "IG Corrections");
    EXPECT_EQ(shell.Calls.back(), "End");
    EXPECT_EQ(Headings(w).size(), 2u); // rules 1 and 2, rule 2's heading finished
    // The heading of the failing rule must not keep the bitmap of a rule in progress.
    EXPECT_NE(Headings(w)[1], ckActive);
    ExpectIdle(w);

    // Called directly, the exception reaches the caller after the same closing steps.
    EXPECT_THROW(w->Run(), std::runtime_error);
    EXPECT_EQ(grammar->OFTypes->FindByName("Person")->Status, 7);
    EXPECT_EQ(grammar->Level, 1);
    ExpectIdle(w);
}

// Covers the use of the window as a plain display, where another phase supplies the grammar, the
// comment and the finished lines.
TEST_F(ChecksWindow, PrepareAndShowResultsForTheGLRCheck)
{
    grammar = NMinusOneGrammar();
    TFChecks *w = Open(grammar.get());
    w->Run();
    ASSERT_GT(w->LineCount(), 0);
    // Nil lines clear the list and show the given counts.
    w->ShowResults(nullptr, 2, 5);
    EXPECT_EQ(w->LineCount(), 0);
    EXPECT_EQ(Text(w->lblErrors), "2");
    EXPECT_EQ(Text(w->lblWarnings), "5");

    std::unique_ptr<TMG> other = EmptyGrammar();
    // Unlike during a run, an idle window does accept another grammar. The cache it was created
    // with stays.
    w->Prepare(other.get(), 4, "Integrity check before GLR");
    EXPECT_EQ(w->IG, other.get());
    EXPECT_EQ(w->Scope, 4u);
    EXPECT_EQ(w->ExpCache, cache.get());
    EXPECT_EQ(w->RuleLine, -1);
    EXPECT_EQ(Text(w->pnlComment), "Integrity check before GLR");
    // The caller's objects move to the window, also from a list that owned them.
    for (bool owning : {false, true}) {
        // An owning list deletes its objects when it goes out of scope, so the window must have
        // taken them over by then, or they would be freed twice.
        TStringList lines(owning);
        lines.AddObject("Check 1: Every fact type must have an intra UC.", new TCheckObject(ckCancel));
        lines.Add("   - The fact type X has no intra UC.");
        w->ShowResults(&lines, 1, 0);
        ASSERT_EQ(w->LineCount(), 2);
        EXPECT_EQ(w->LineKind(0), ckCancel);
        EXPECT_EQ(w->LineKind(1), -1);
        EXPECT_EQ(w->lbResult->currentRow(), 1);
        EXPECT_EQ(Text(w->lblErrors), "1");
        EXPECT_EQ(Text(w->lblWarnings), "0");
        // Only the objects move: the list keeps both its lines.
        EXPECT_EQ(lines.Count(), 2);
    }
    // A scope of 4 leaves the comment alone during a run.
    w->Run();
    EXPECT_EQ(Text(w->pnlComment), "Integrity check before GLR");
    EXPECT_EQ(Headings(w).size(), 9u);
    // The window now points to the grammar held by the local variable, which would be freed before
    // TearDown deletes the window. The swap hands that grammar to the fixture and lets the old one
    // go instead.
    grammar.swap(other); // TearDown checks the grammar the window was last given
}

TEST_F(ChecksWindow, StatusBitmapsAreDrawnWithPurpleTransparent)
{
    grammar = NMinusOneGrammar();
    TFChecks *w = Open(grammar.get());
    w->resize(520, 360);
    w->Run();
    // No row is selected, so the highlight colour cannot disturb the pixel checks.
    w->lbResult->setCurrentRow(-1);
    ProcessEvents();
    // The viewport is grabbed, not the whole list, because visualItemRect gives its rectangles in
    // viewport coordinates.
    QImage list = w->lbResult->viewport()->grab().toImage();
    QRect first = w->lbResult->visualItemRect(w->lbResult->item(0));
    bool purple = false, green = false;
    for (int y = first.top(); y <= first.bottom(); ++y)
        for (int x = 0; x < 20; ++x) {
            QColor c = list.pixelColor(x, y);
            purple |= c == QColor(128, 0, 128);
            // Green and, further down, maroon are matched by range, while purple must be absent as
            // an exact colour.
            green |= c.green() > 100 && c.red() < 60 && c.blue() < 60;
        }
    EXPECT_FALSE(purple);
    EXPECT_TRUE(green); // rule 1 passed: the tick
    // A finding line is drawn in maroon.
    QRect finding = w->lbResult->visualItemRect(w->lbResult->item(3));
    // Rows 0 to 2 are the headings of rules 1 to 3, so row 3 is the N-1 finding.
    bool maroon = false;
    for (int y = finding.top(); y <= finding.bottom(); ++y)
        for (int x = 0; x < list.width(); ++x) {
            QColor c = list.pixelColor(x, y);
            maroon |= c.red() > 90 && c.green() < 40 && c.blue() < 40;
        }
    EXPECT_TRUE(maroon);
    // Row height follows the font: a font of 12 pixels gives rows of 18.
    EXPECT_EQ(first.height(), QFontInfo(w->font()).pixelSize() + 6);
}

TEST_F(ChecksWindow, ScreenshotAfterARunWithFindings)
{
    grammar = BuildSampleGrammar();
    AddOFType(*grammar, "Keyless", 1);
    AddRole(*grammar, R(9), "Keyless", "Nr");
    TFChecks *w = Open(grammar.get());
    w->resize(560, 380);
    // The sample grammar raises the correction question, and No leaves its population as it was.
    dialogs.Answers = {mrNo};
    w->Run();
    ProcessEvents();
    QString dir = QString::fromUtf8(ORV_BINARY_DIR) + "/screenshots";
    QDir().mkpath(dir);
    QPixmap pm = w->grab();
    ASSERT_FALSE(pm.isNull());
    EXPECT_TRUE(pm.save(dir + "/TFChecks.png"));
}
