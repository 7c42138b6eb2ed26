// The step windows: their forms and questions, and step-by-step GLR runs from the GLR window's Run
// button answered by clicking the windows' buttons while the engine waits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/services.h"
#include "expressions/expcache.h"
#include "glr/forms/formglr.h"
#include "glr/forms/fstepbystep.h"
#include "glr/forms/glrpreview.h"
#include "glr/glr.h"
#include "glr/glrsteps.h"
#include "grammar/editlock.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"
#include "platform/exceptions.h"
#include "ui/uitext.h"

namespace {

using Lines = std::vector<std::string>;

// Creates one QApplication for the whole test program unless one already exists. argc and argv are
// members because QApplication keeps referring to them for as long as it lives. When an
// application already exists, app stays null and the delete in TearDown does nothing.
struct QtEnv : ::testing::Environment {
    int argc = 1;
    char name[20] = "stepbystep_test";
    char *argv[2] = {name, nullptr};
    QApplication *app = nullptr;
    void SetUp() override
    {
        if (QCoreApplication::instance())
            return;
        app = new QApplication(argc, argv);
        QApplication::setStyle(QStringLiteral("Fusion"));
    }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete app;
        app = nullptr;
    }
};
// GoogleTest takes ownership of the environment, so nothing here deletes it. The variable exists
// only so that the registration runs during static initialization, before the tests start.
[[maybe_unused]] const auto *qtEnv = ::testing::AddGlobalTestEnvironment(new QtEnv);

// processEvents alone does not deliver DeferredDelete events, so they are sent by hand; otherwise
// a window released with deleteLater would still be found by StepForms. Three rounds let events
// posted while handling earlier ones be handled too.
void ProcessEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QString Shots()
{
    const QString dir = QString::fromUtf8(ORV_BINARY_DIR) + "/screenshots";
    QDir().mkpath(dir);
    return dir;
}

// Turns the grammar into comparable text: a "[name]" line per table, then one line per record with
// its fields joined by "|", so fields 3 and Nr give "3|Nr". Record order counts in the comparison.
// The igExpCacheItems table is left out, so a difference there does not make two grammars unequal.
Lines Snapshot(TMG &G)
{
    Lines all;
    for (int16_t t = 0; t < G.TableCount(); ++t) {
        if (t == igExpCacheItems)
            continue;
        TMTable &table = *G.Tables(t);
        all.push_back("[" + table.Name + "]");
        for (int16_t i = 0; i < table.RecordCount(); ++i) {
            std::string line;
            for (int16_t c = 0; c < table.ColumnCount(); ++c)
                line += (c ? "|" : "") + table.Records(i)->GetFieldText(c);
            all.push_back(line);
        }
    }
    return all;
}

// Looks among Qt's top-level widgets, which include hidden ones. An empty result therefore shows
// that the step windows were destroyed, not merely hidden.
std::vector<TFormStepByStep *> StepForms()
{
    std::vector<TFormStepByStep *> list;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TFormStepByStep *>(w))
            list.push_back(f);
    return list;
}

// The sample grammar with no optional role, so that roles 3 and 4 are proposed for grouping into
// Person.
std::unique_ptr<TMG> GroupingGrammar()
{
    std::unique_ptr<TMG> g = BuildSampleGrammar();
    for (int16_t i = 0; i < g->Roles->RecordCount(); ++i)
        g->Roles->GetRole(i)->Optional = 0;
    g->Header->ExcludeOptionalRoles = 1;
    return g;
}

// ---- the windows themselves

class StepWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        grammar = BuildSampleGrammar();
    }
    // Runs before the fixture's members are destroyed, so windows queued for deletion go while the
    // grammar and the task manager they were given still exist.
    void TearDown() override { ProcessEvents(); }
    std::unique_ptr<TMG> grammar;
    TTaskManager tasks;
};

TEST_F(StepWindows, GroupingFormQuestionAndPreview)
{
    auto *w = TFBasic::Create<TFormStepByStepGrouping>(nullptr, grammar.get(), nullptr, &tasks);
    w->show();
    EXPECT_EQ(w->WindowID, 9);
    EXPECT_EQ(FromQ(w->windowTitle()), "Step-by-step Grouping");
    EXPECT_EQ(w->property("helpContext").toInt(), 2233);
    EXPECT_TRUE(w->WidthFixed() && w->HeightFixed());
    EXPECT_EQ(w->MinWidth, 522);
    EXPECT_EQ(w->MinHeight, 240);
    EXPECT_FALSE(w->CanClose());
    EXPECT_EQ(FromQ(w->btnYes->text()), "&Yes");
    EXPECT_TRUE(w->btnYes->isDefault());
    EXPECT_EQ(FromQ(w->btnNotoall->text()), "N&o to all");
    EXPECT_EQ(FromQ(w->btnBack->text()), "&Undo");
    EXPECT_EQ(FromQ(w->btnCancel->text()), "Cancel");
    ASSERT_NE(w->ScrollBoxDrawing, nullptr);

    w->AskRole(sample::HasNamePerson);
    EXPECT_EQ(FromQ(w->pnlCaption->text()), "Group role 3 into fact type Person.");
    // The fact type left of the middle, its player right of it; only the asked role's line.
    auto *preview = dynamic_cast<TEmptyGLRPreview *>(w->Preview);
    ASSERT_NE(preview, nullptr);
    // The preview page is the reference for the positions, not the visible part of it; the page is
    // twice as wide as the scroll box.
    const int middle = preview->Widget()->width() / 2;
    ASSERT_EQ(preview->Placed.size(), 2u);
    EXPECT_EQ(preview->Placed[0].Name, "Person has Name");
    EXPECT_EQ(preview->Placed[0].Side, -1);
    EXPECT_LT(preview->Placed[0].X, middle);
    EXPECT_EQ(preview->Placed[1].Name, "Person");
    EXPECT_EQ(preview->Placed[1].Side, 1);
    EXPECT_GT(preview->Placed[1].X, middle);
    EXPECT_LT(preview->Placed[0].Y, preview->Widget()->height() / 2);
    EXPECT_EQ(preview->ShownRole, sample::HasNamePerson);
    // The view shows the middle of the twice as wide page.
    EXPECT_EQ(preview->Widget()->width(), 2 * w->ScrollBoxDrawing->width());
    EXPECT_GT(w->ScrollBoxDrawing->horizontalScrollBar()->value(), 0);

    ProcessEvents();
    EXPECT_TRUE(w->grab().save(Shots() + "/TFormStepByStepGrouping.png"));

    // A role the grammar does not have.
    try {
        // A role number holds its major part in the upper 16 bits and its minor part in the lower
        // 16. Here that is major 9 and minor 0, and the message shows it as plain 9.
        w->AskRole(9 << 16);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "Internal Error : Cannot find role 9 in MG.");
    }

    // Buttons while nobody waits only set the answer; closing answers Cancel and keeps the window.
    w->btnNo->click();
    EXPECT_EQ(w->Answer, 2);
    w->btnBack->click();
    EXPECT_EQ(w->Answer, 3);
    w->close();
    EXPECT_EQ(w->Answer, 6);
    ProcessEvents();
    // The deferred deletes have just been delivered, so a count of 1 proves that close() did not
    // even schedule the window for deletion. The test has to delete it itself.
    EXPECT_EQ(StepForms().size(), 1u);
    delete w;
}

TEST_F(StepWindows, ReducingFormAndQuestion)
{
    auto *w = TFBasic::Create<TFormStepByStepReducing>(nullptr, grammar.get(), nullptr, &tasks);
    w->show();
    EXPECT_EQ(w->WindowID, 10);
    EXPECT_EQ(FromQ(w->windowTitle()), "Step-by-step Reducing");
    EXPECT_EQ(w->property("helpContext").toInt(), 2234);
    EXPECT_EQ(FromQ(w->btnNotoall->text()), "&N&o to all");
    EXPECT_EQ(w->ScrollBoxDrawing, nullptr);
    // Asked in lower case, answered as "Person": the lookup ignores case and the caption takes the
    // name as the grammar spells it.
    w->AskFactType("person");
    EXPECT_EQ(FromQ(w->pnlCaption->text()), "Reduce fact type Person.");
    auto *preview = dynamic_cast<TEmptyGLRPreview *>(w->Preview);
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->Placed.size(), 1u);
    EXPECT_EQ(preview->Placed[0].X, preview->Widget()->width() / 2);
    EXPECT_EQ(preview->Placed[0].Y, preview->Widget()->height() / 2);
    ProcessEvents();
    EXPECT_TRUE(w->grab().save(Shots() + "/TFormStepByStepReducing.png"));
    try {
        w->AskFactType("Planet");
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "Internal Error : Cannot find object type / fact type Planet in MG.");
    }
    // The failed question for Planet must leave the caption of the previous question in place.
    EXPECT_EQ(FromQ(w->pnlCaption->text()), "Reduce fact type Person.");
    delete w;
}

// ---- step-by-step runs from the GLR window

enum TAction { Yes, No, Back, YesToAll, NoToAll, CancelButton, CloseWindow };

// Lets messages run while the engine waits and answers each new question of a step window with the
// next scripted action, by clicking the window's button.
class TDrivingShell : public TShellServices {
public:
    // Finds the step windows afresh on every call, because they come and go with the runs, and
    // acts only on a visible one whose task manager is waiting. A click before the wait has begun
    // would be lost, since SignalTask ignores a signal when no task is open.
    void ProcessMessages() override
    {
        QCoreApplication::processEvents();
        // The counter is not reset by Restart, so the limit covers all runs of one test together.
        // Once stop is set, Terminating stays true for the rest of that test.
        if (++calls > 100000)
            stop = true; // a wait that never ends fails the test instead of hanging it
        for (TFormStepByStep *f : StepForms()) {
            if (!f->TaskManager || !f->TaskManager->Waiting() || !f->isVisible())
                continue;
            // Question counts belong to one window, so a different window starts again from zero
            // answered questions.
            if (f != last) {
                last = f;
                answered = 0;
            }
            // Keeps a question from being answered twice. With QuestionCount 1 and answered 0 the
            // button is clicked; on the next pass 1 <= 1 skips the window until a second question
            // raises the count to 2.
            if (f->QuestionCount <= answered)
                continue;
            // Recorded before the click, so that a nested call made while the click is handled
            // does not use up another scripted action.
            answered = f->QuestionCount;
            Questions.push_back(FromQ(f->pnlCaption->text()));
            // When the script has run out, an unexpected extra question is cancelled instead of
            // left open. It still lands in Questions, where the comparison with the expected list
            // shows it.
            TAction a = Script.empty() ? CancelButton : Script.front();
            if (!Script.empty())
                Script.erase(Script.begin());
            QPushButton *b = a == Yes ? f->btnYes
                             : a == No ? f->btnNo
                             : a == Back ? f->btnBack
                             : a == YesToAll ? f->btnYestoall
                             : a == NoToAll ? f->btnNotoall
                                            : f->btnCancel;
            // Closing goes through the window frame, so b, which falls through to btnCancel for
            // this action, is not used here.
            if (a == CloseWindow)
                f->FormFrame()->close();
            else
                QTest::mouseClick(b, Qt::LeftButton);
        }
    }
    bool Terminating() const override { return stop; }
    // A new run: the windows of an earlier one are gone (a new one may have the same address).
    void Restart(std::vector<TAction> AScript)
    {
        Script = std::move(AScript);
        Questions.clear();
        last = nullptr;
        answered = 0;
    }

    std::vector<TAction> Script;
    Lines Questions;

private:
    TFormStepByStep *last = nullptr;
    int answered = 0;
    int calls = 0;
    bool stop = false;
};

// Run host whose two editing steps do nothing, so a run passes them without opening an editor. It
// serves both the run under test and the plain run it is compared with.
class TQuietEnvironment : public TGLRRunHost {
public:
    void EditColumnFixes(TMG &, TExpCache *) override {}
    void EditPrimaryKeys(TMG &, TExpCache *) override {}
};

// Drives complete runs through a real TFormGLR, with dialogs and shell replaced by test doubles.
// These doubles and EditorLocker are reached globally, so SetUp and TearDown must leave them in a
// neutral state for the next test.
class StepByStepRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        EditorLocker->ClearReadOnly();
        cache = std::make_unique<TExpCache>();
        // The directory carries the test's name and is emptied first, so neither another test nor
        // an earlier aborted run leaves a saved grammar in the way.
        dir = std::filesystem::temp_directory_path() /
              ("stepbystep_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        SetUserDialogs(&dialogs);
        SetShellServices(&shell);
        grammar = GroupingGrammar();
        before = Snapshot(*grammar);
        env.GrammarFileName = (dir / "model.ig").string();
        w = TFBasic::Create<TFormGLR>(nullptr, grammar.get(), cache.get());
        w->Environment = &env;
        w->show();
        ProcessEvents();
    }
    // The GLR window goes first, while the grammar, the cache and the services it uses still
    // exist. The global pointers are cleared next, because dialogs and shell are members that are
    // destroyed right after this. A lock left by a failed run is released so that it cannot spoil
    // later tests.
    void TearDown() override
    {
        delete FormGLR;
        ProcessEvents();
        SetShellServices(nullptr);
        SetUserDialogs(nullptr);
        if (EditorLocker->IsLocked())
            EditorLocker->Unlock();
        EditorLocker->ClearReadOnly();
        std::filesystem::remove_all(dir);
    }
    // The grammar after the same run without questions.
    Lines PlainResult()
    {
        std::unique_ptr<TMG> plain = GroupingGrammar();
        TQuietEnvironment host;
        // A file name of its own keeps this run from leaving a copy at model.ig. Otherwise the run
        // under test could ask whether to replace it, and tests that expect no messages would
        // fail.
        host.GrammarFileName = (dir / "plain.ig").string();
        TExpCache plainCache;
        TGLRRun run(plain.get(), &plainCache, host);
        // Takes the window's choices and switches off only the two step-by-step flags, so the
        // result does not depend on whether the check box was already set.
        run.Choices = w->Choices();
        run.Choices.GStepByStep = false;
        run.Choices.RStepByStep = false;
        run.Run();
        EditorLocker->ClearReadOnly();
        return Snapshot(*plain);
    }
    void Run(std::vector<TAction> Script)
    {
        // The script must be in place before the click, because the questions can come up while
        // the click is still being handled.
        shell.Restart(std::move(Script));
        QTest::mouseClick(w->btnOk, Qt::LeftButton);
        ProcessEvents();
    }
    Lines Messages()
    {
        Lines texts;
        for (const TMessageRequest &r : dialogs.Shown)
            texts.push_back(r.Text);
        return texts;
    }

    THeadlessDialogs dialogs;
    TDrivingShell shell;
    TQuietEnvironment env;
    std::unique_ptr<TExpCache> cache;
    std::unique_ptr<TMG> grammar;
    Lines before;
    TFormGLR *w = nullptr;
    std::filesystem::path dir;
};

// The two questions of an uninterrupted run over GroupingGrammar, in the order in which they are
// asked.
const Lines GroupQuestions = {"Group role 3 into fact type Person.", "Group role 4 into fact type Person."};

TEST_F(StepByStepRun, NoBackThenYesGivesThePlainResultInOneUndoLevel)
{
    const Lines plain = PlainResult();
    w->cbGStepbyStep->setChecked(true);
    const int16_t level = grammar->Level;
    Run({No, Back, Yes, Yes});
    // No declines role 3, and Back at role 4 undoes that No, so role 3 is asked again. Yes to both
    // then leads to the same grammar as the plain run, which groups without asking.
    EXPECT_EQ(shell.Questions, (Lines{GroupQuestions[0], GroupQuestions[1], GroupQuestions[0], GroupQuestions[1]}));
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Snapshot(*grammar), plain);
    // Answers open levels of their own while the run goes on; the rise by exactly one shows that
    // they were merged into a single undo step.
    EXPECT_EQ(grammar->Level, level + 1);
    EXPECT_EQ(grammar->LevelNames.Strings(grammar->LevelNames.Count() - 1), "GLR Algorithm");
    // The step window went with the run.
    EXPECT_TRUE(StepForms().empty());
    EXPECT_EQ(FromQ(w->windowTitle()), "GLR [Idle]");
    EXPECT_TRUE(w->CanClose());
}

TEST_F(StepByStepRun, YesToAllAsksOnceAndFreesTheWindow)
{
    const Lines plain = PlainResult();
    w->cbGStepbyStep->setChecked(true);
    Run({YesToAll});
    // Role 4 is grouped without a question: after YesToAll the window is gone and AskGroupRole
    // returns the stored answer.
    EXPECT_EQ(shell.Questions, (Lines{GroupQuestions[0]}));
    EXPECT_EQ(Snapshot(*grammar), plain);
    EXPECT_TRUE(StepForms().empty());
}

// Cancel, closing the window and Back before any answer take the whole run back.
TEST_F(StepByStepRun, CancelTakesTheWholeRunBack)
{
    struct TCase {
        std::vector<TAction> Script;
        size_t Questions;
    };
    // The second value is the number of questions seen. In the first two cases the cancelling
    // action answers the second question. Back alone comes at the first question, where no step
    // can be undone, so it ends the run after one.
    const std::vector<TCase> cases = {{{Yes, CancelButton}, 2}, {{No, CloseWindow}, 2}, {{Back}, 1}};
    w->cbGStepbyStep->setChecked(true);
    const int16_t level = grammar->Level;
    for (const TCase &c : cases) {
        // Messages lists all that was shown since the last clear, so without this the second case
        // would also see the first case's message.
        dialogs.Shown.clear();
        Run(c.Script);
        EXPECT_EQ(shell.Questions.size(), c.Questions);
        EXPECT_EQ(Messages(), (Lines{"GLR algorithm cancelled."}));
        EXPECT_EQ(Snapshot(*grammar), before);
        EXPECT_EQ(grammar->Level, level);
        EXPECT_TRUE(StepForms().empty());
        EXPECT_FALSE(EditorLocker->IsLocked());
        EXPECT_EQ(FromQ(w->windowTitle()), "GLR [Idle]");
        EditorLocker->ClearReadOnly();
        // The run saved the grammar copy; the next one replaces it.
        dialogs.Answers = {mrYes};
    }
}

} // namespace

namespace {

// Step-by-step reducing asked in the reducing window: A equal to T and to T2, U a subset of A.
class StepByStepReducing : public ::testing::Test {
protected:
    // Packs a role number: Role(1, 1) is 1 * 65536 + 1 = 65537, the second role of the first fact
    // type.
    static constexpr int32_t Role(uint16_t Major, uint16_t Minor = 0)
    {
        return int32_t((uint32_t(Major) << 16) | Minor);
    }
    void SetUp() override
    {
        using namespace igfixture;
        InitGrammarTestEnvironment();
        EditorLocker->ClearReadOnly();
        SetShellServices(&shell);
        // There is no GLR window in this fixture, so the factory is installed by hand. Without one
        // no step window is made, and AskReduceFactType returns its stored answer without asking.
        SetStepWindowFactory(MakeGLRStepWindow);
        g = TMG::Create();
        // Checks stay off until all types, roles, expressions and constraints are in, as the
        // grammar is incomplete in between.
        g->SuspendChecks();
        AddOFType(*g, "Nr", 3);
        AddOFType(*g, "Code", 3);
        uint16_t major = 1;
        // Builds four fact types with majors 1 to 4 that share one shape: a role played by Nr, a
        // role played by Code and an expression joining them. Because the shapes match, the
        // constraints below can pair the roles one to one.
        for (const char *name : {"A", "T", "T2", "U"}) {
            const uint16_t code = uint16_t(0x8000 | major);
            AddOFType(*g, name, 1);
            AddRole(*g, Role(major), name, "Nr")->Optional = 0;
            AddRole(*g, Role(major, 1), name, "Code")->Optional = 0;
            AddExpression(*g, code, name);
            AddExpPart(*g, code, 1, Role(major), "");
            AddExpPart(*g, code, 2, int32_t(0x80000001), "of");
            AddExpPart(*g, code, 3, Role(major, 1), "");
            ++major;
        }
        // An equality is written as two subset constraints, one each way. For sc 1 the other type
        // is T (major 2) and constraints 1 and 2 are filled; for sc 3 it is T2 (major 3) with
        // constraints 3 and 4.
        for (uint16_t sc : {1, 3}) {
            const uint16_t other = sc == 1 ? 2 : 3;
            AddSCPart(*g, sc, Role(1), Role(other));
            AddSCPart(*g, sc, Role(1, 1), Role(other, 1));
            AddSCPart(*g, sc + 1, Role(other), Role(1));
            AddSCPart(*g, sc + 1, Role(other, 1), Role(1, 1));
        }
        // One direction only, from U to A, so this pair is a subset and not an equality.
        AddSCPart(*g, 5, Role(4), Role(1));
        AddSCPart(*g, 5, Role(4, 1), Role(1, 1));
        g->OFTypes->FindByName("T")->Reduce = 0; // asked again all the same
        g->ResumeChecks(true);
        // Taken after the fixture is built but before the "Test" action opens, so rolling that
        // action back must reproduce it.
        before = Snapshot(*g);
        g->BeginAtomicAction("Test");
        glr = std::make_unique<TGLR>(g.get(), nullptr);
        glr->ReducingProposal();
    }
    void TearDown() override
    {
        // The TGLR is destroyed first because it owns the step windows and their task manager and
        // works on g; the pending events are then drained while the shell is still installed.
        glr.reset();
        ProcessEvents();
        SetStepWindowFactory(nullptr);
        SetShellServices(nullptr);
        EditorLocker->ClearReadOnly();
    }
    TDrivingShell shell;
    std::unique_ptr<TMG> g;
    std::unique_ptr<TGLR> glr;
    Lines before;
};

TEST_F(StepByStepReducing, UndoTakesOneAnswerBackAndCancelTheOperation)
{
    // Yes reduces A and No declines T. Back at the question for T2 undoes the No, so T is asked
    // again, and Cancel there rolls back the Yes for A as well.
    shell.Restart({Yes, No, Back, CancelButton});
    EXPECT_THROW(glr->ReducingStepByStep(), EAbort);
    EXPECT_EQ(shell.Questions, (Lines{"Reduce fact type A.", "Reduce fact type T.", "Reduce fact type T2.",
                                      "Reduce fact type T."}));
    ProcessEvents();
    EXPECT_TRUE(StepForms().empty());
    // Only the proposal's level is left above the test's.
    EXPECT_EQ(g->LevelNames.Strings(g->LevelNames.Count() - 1), "Reducing proposal");
    g->RollBackTo(1);
    EXPECT_EQ(Snapshot(*g), before);
}

TEST_F(StepByStepReducing, NoToAllDeclinesTheRestWithoutAsking)
{
    shell.Restart({No, NoToAll});
    glr->ReducingStepByStep();
    EXPECT_EQ(shell.Questions, (Lines{"Reduce fact type A.", "Reduce fact type T."}));
    ProcessEvents();
    EXPECT_TRUE(StepForms().empty());
    // A and T were declined one by one, T2 and U by NoToAll without a question, so all four types
    // must still be there.
    for (const char *t : {"A", "T", "T2", "U"})
        EXPECT_NE(g->OFTypes->FindByName(t), nullptr) << t;
}

} // namespace
