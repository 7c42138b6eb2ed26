// The GLR window driven headless: its form and check-box rules, a run from the Run button with the
// window locked meanwhile, a refused run, and a screenshot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/services.h"
#include "expressions/expcache.h"
#include "glr/forms/formglr.h"
#include "grammar/editlock.h"
#include "grammar/igdatabase.h"
#include "grammar/tests/support/igfixture.h"
#include "ui/uitext.h"

namespace {

// Holds the QApplication the widget tests need. QApplication keeps a reference to argc and uses
// argv for its whole life, so both are members here and not locals of SetUp.
struct QtEnv : ::testing::Environment {
    int argc = 1;
    char name[16] = "formglr_test";
    char *argv[2] = {name, nullptr};
    QApplication *app = nullptr;
    void SetUp() override
    {
        // An application that exists already is used as it is; app then stays null and TearDown
        // deletes nothing.
        if (QCoreApplication::instance())
            return;
        app = new QApplication(argc, argv);
        QApplication::setStyle(QStringLiteral("Fusion"));
    }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        // processEvents() alone does not deliver deferred deletes, so objects given to
        // deleteLater() are freed here, while the application still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete app;
        app = nullptr;
    }
};
// Runs during static initialisation, before the tests start. googletest owns the environment and
// deletes it; the variable exists only to have an initialiser.
[[maybe_unused]] const auto *qtEnv = ::testing::AddGlobalTestEnvironment(new QtEnv);

void ProcessEvents()
{
    // Handling one event can post another or schedule a delete, so a few rounds are made. The
    // count is fixed, so a widget that keeps posting events cannot hang a test.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The environment of a run: the grammar files, and what the window looks like while the editors
// run at the end.
class TWatchingEnvironment : public TGLRRunHost {
public:
    // Edits nothing and records one line about the window instead. "disabled" is written only when
    // the button and the options panel are both disabled; one of them left enabled gives
    // "enabled".
    void EditColumnFixes(TMG &, TExpCache *) override
    {
        TFormGLR *w = FormGLR;
        Seen.push_back(std::string(w->CanClose() ? "closable" : "locked") + " " + FromQ(w->windowTitle()) + " " +
                       (w->btnOk->isEnabled() || w->pnlOptions->isEnabled() ? "enabled" : "disabled"));
    }
    std::vector<std::string> Seen;
};

class GLRWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        // A completed run leaves the global locker read-only, which would carry over into the next
        // test.
        EditorLocker->ClearReadOnly();
        cache = std::make_unique<TExpCache>();
        grammar = BuildSampleGrammar();
        SetUserDialogs(&dialogs);
        // The folder carries the test's name, so tests do not share files; it is emptied first in
        // case an earlier run ended before its TearDown.
        dir = std::filesystem::temp_directory_path() /
              ("formglr_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        env.GrammarFileName = (dir / "model.ig").string();
        w = TFBasic::Create<TFormGLR>(nullptr, grammar.get(), cache.get());
        w->Environment = &env;
        w->show();
        ProcessEvents();
    }
    void TearDown() override
    {
        // The window holds plain pointers to the grammar, the cache and env, so it has to go
        // before the fixture's members do. Its destructor must also clear the global FormGLR.
        delete FormGLR;
        EXPECT_EQ(FormGLR, nullptr);
        ProcessEvents();
        // dialogs is a member of the fixture, so the global pointer to it is withdrawn before it
        // dies.
        SetUserDialogs(nullptr);
        // The refused run leaves its lock in place; without this the next test would start locked.
        if (EditorLocker->IsLocked())
            EditorLocker->Unlock();
        EditorLocker->ClearReadOnly();
        std::filesystem::remove_all(dir);
    }
    // Clicks near the left edge: a check box reacts only on its indicator and label, and the
    // middle of a wide box can lie beyond both.
    static void Click(QAbstractButton *B) { QTest::mouseClick(B, Qt::LeftButton, {}, QPoint(8, B->height() / 2)); }

    THeadlessDialogs dialogs;
    TWatchingEnvironment env;
    std::unique_ptr<TExpCache> cache;
    std::unique_ptr<TMG> grammar;
    TFormGLR *w = nullptr;
    std::filesystem::path dir;
};

TEST_F(GLRWindow, FormAndCheckBoxRules)
{
    EXPECT_EQ(FormGLR, w);
    EXPECT_EQ(w->WindowID, 6);
    EXPECT_EQ(FromQ(w->windowTitle()), "GLR [Idle]");
    EXPECT_TRUE(w->WidthFixed());
    EXPECT_TRUE(w->HeightFixed());
    EXPECT_EQ(w->MinWidth, 176);
    EXPECT_EQ(w->MinHeight, 212);
    EXPECT_EQ(w->property("helpContext").toInt(), 2219);
    EXPECT_EQ(FromQ(w->cbLProposal->text()), "Lexicalise proposal");
    EXPECT_EQ(FromQ(w->btnOk->text()), "&Run");
    EXPECT_TRUE(w->btnOk->isDefault());
    const TGLRChoices c = w->Choices();
    EXPECT_TRUE(c.Grouping && c.Subtypes && c.Lexicalizing && c.Reducing);
    EXPECT_FALSE(c.GStepByStep || c.GProposal || c.LProposal || c.RStepByStep || c.RProposal);
    EXPECT_TRUE(w->CanClose());

    // Switching a phase off disables its own options only: those of reducing stay enabled until
    // cbReducing is cleared too.
    Click(w->cbGrouping);
    EXPECT_FALSE(w->cbGStepbyStep->isEnabled());
    EXPECT_FALSE(w->cbSubtypes->isEnabled());
    EXPECT_TRUE(w->cbRStepbyStep->isEnabled());
    Click(w->cbReducing);
    EXPECT_FALSE(w->cbRStepbyStep->isEnabled());
    EXPECT_TRUE(w->btnOk->isEnabled());
    // Lexicalizing was the last phase still on, so nothing is left to run and Run is disabled.
    Click(w->cbLexicalizing);
    EXPECT_FALSE(w->btnOk->isEnabled());
    // A proposal alone is enough to enable Run, even with its phase switched off.
    Click(w->cbRProposal);
    EXPECT_TRUE(w->btnOk->isEnabled());
    Click(w->cbGrouping);
    EXPECT_TRUE(w->cbGStepbyStep->isEnabled());
}

TEST_F(GLRWindow, RunFromTheButtonLocksTheWindowUntilItEnds)
{
    const auto before = grammar->Level;
    Click(w->btnOk);
    ProcessEvents();
    EXPECT_TRUE(dialogs.Shown.empty());
    // The editors at the end of the run see the window locked.
    EXPECT_EQ(env.Seen, (std::vector<std::string>{"locked GLR [Running] disabled"}));
    EXPECT_EQ(FromQ(w->windowTitle()), "GLR [Idle]");
    EXPECT_TRUE(w->CanClose());
    EXPECT_TRUE(w->btnOk->isEnabled());
    EXPECT_TRUE(w->pnlOptions->isEnabled());
    EXPECT_TRUE(grammar->IsGLRTouched());
    EXPECT_TRUE(EditorLocker->IsReadOnly());
    // The whole run, with all its phases, adds a single level.
    EXPECT_EQ(grammar->Level, before + 1);
    // The run writes its result beside GrammarFileName: model.ig gives model.igg.
    EXPECT_TRUE(std::filesystem::exists(dir / "model.igg"));
}

TEST_F(GLRWindow, ARefusedRunShowsTheLocksMessage)
{
    // The name given to the lock is the one that ends the message expected below.
    EditorLocker->Lock("Role Editor", false, true);
    Click(w->btnOk);
    ProcessEvents();
    // ASSERT and not EXPECT, because the next lines index Shown[0].
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].Text, "Operation could not be completed!\rEditor is locked by: Role Editor");
    EXPECT_EQ(dialogs.Shown[0].Type, mtError);
    EXPECT_FALSE(grammar->IsGLRTouched());
    EXPECT_TRUE(w->CanClose());
    EXPECT_EQ(FromQ(w->windowTitle()), "GLR [Idle]");
}

TEST_F(GLRWindow, Screenshot)
{
    w->cbGStepbyStep->setChecked(true);
    w->cbRProposal->setChecked(true);
    // setChecked() emits no clicked signal, so the rule for the Run button is applied by hand
    // before the picture is taken.
    w->UpdateRunButton();
    ProcessEvents();
    const QString shots = QString::fromUtf8(ORV_BINARY_DIR) + "/screenshots";
    QDir().mkpath(shots);
    const QPixmap pm = w->grab();
    ASSERT_FALSE(pm.isNull());
    EXPECT_TRUE(pm.save(shots + "/TFormGLR.png"));
}

} // namespace

#include <QPlainTextEdit>
#include <QTimer>

#include "glr/forms/fglrmessage.h"

namespace {

TEST(GLRMessage, TextsAnswersAndScreenshot)
{
    TFGLRMessage dlg;
    EXPECT_EQ(FromQ(dlg.windowTitle()), "Warning");
    EXPECT_EQ(dlg.property("helpContext").toInt(), 2220);
    EXPECT_TRUE(dlg.mMessage->isReadOnly());
    const QStringList lines = dlg.mMessage->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(FromQ(lines[1]), "and all it's active IGD files will be saved to disk.");
    EXPECT_EQ(FromQ(lines[3]), "");
    EXPECT_EQ(FromQ(lines[8]), "activating it from the Project Manager.");
    EXPECT_TRUE(dlg.cbShowWarning->isChecked());
    EXPECT_TRUE(dlg.btnOk->isDefault());

    const QString shots = QString::fromUtf8(ORV_BINARY_DIR) + "/screenshots";
    QDir().mkpath(shots);
    dlg.show();
    ProcessEvents();
    EXPECT_TRUE(dlg.grab().save(shots + "/TFGLRMessage.png"));
    // Hidden again so that exec() below opens the dialog afresh as a modal one.
    dlg.hide();

    // OK with the box cleared; Cancel.
    QTimer::singleShot(0, &dlg, [&] {
        // The timer fires inside the event loop of exec(), so the clicks reach the open dialog.
        // The box comes first because OK ends exec().
        QTest::mouseClick(dlg.cbShowWarning, Qt::LeftButton, {}, QPoint(8, 10));
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_FALSE(dlg.cbShowWarning->isChecked());
    // The same dialog is run a second time; it has to return the new answer and not the earlier
    // Accepted.
    QTimer::singleShot(0, &dlg, [&] { QTest::mouseClick(dlg.btnCancel, Qt::LeftButton); });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
}

} // namespace
