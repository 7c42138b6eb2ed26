// The fact type properties dialog: the element's settings in the controls, the follow rule against
// the diagram's style, Default, and the command that hands the result to the selected elements.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "diagram/canvas/drawing.h"
#include "diagram/elements/fact.h"
#include "diagram/forms/otconfigdialog.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"

namespace {

struct QtEnv : ::testing::Environment {
    int argc = 1;
    char name[24] = "diagram_forms_test";
    char *argv[2] = {name, nullptr};
    QApplication *app = nullptr;
    void SetUp() override { app = new QApplication(argc, argv); }
    void TearDown() override
    {
        QApplication::processEvents();
        delete app;
    }
};
const auto *env = ::testing::AddGlobalTestEnvironment(new QtEnv);

constexpr int32_t Role(int major, int minor = 0) { return int32_t(uint32_t(major) << 16 | uint32_t(minor)); }

// A grammar with label type "A", fact type "H" (one role played by A), nominalized fact type "N"
// and a diagram showing both fact types.
struct Env {
    std::unique_ptr<TMG> G;
    std::unique_ptr<TDrawing> Drawing;
    TDFact *H = nullptr, *N = nullptr;
    Env()
    {
        using namespace igfixture;
        InitGrammarTestEnvironment();
        G = TMG::Create();
        G->SuspendChecks();
        AddOFType(*G, "A", 3);
        AddOFType(*G, "H", 1);
        AddRole(*G, Role(2, 0), "H", "A");
        AddOFType(*G, "N", 2);
        AddRole(*G, Role(5, 0), "N", "A");
        G->ResumeChecks(true);
        Drawing = std::make_unique<TDrawing>(nullptr, 2000, 2000);
        Drawing->Context.IG = G.get();
        Drawing->Style.LineColour = 0x000080;
        H = Drawing->Add(TDFact::CreateFact("H", nullptr, Drawing->Context, 300, 300));
        N = Drawing->Add(TDNomFact::CreateNominalized("N", nullptr, Drawing->Context, 600, 300, false));
    }
    std::unique_ptr<TFormOTConfig> Dialog(const std::string &name = "H")
    {
        return std::make_unique<TFormOTConfig>(*Drawing, G.get(), nullptr, name);
    }
};

TFormOTConfig *OpenDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TFormOTConfig *>(w); f && f->isVisible())
            return f;
    return nullptr;
}

TEST(FormOTConfig, FormAndElement)
{
    Env e;
    auto d = e.Dialog();
    EXPECT_EQ(d->windowTitle(), "OTFT Properties");
    EXPECT_EQ(d->toolTip(), "Change the object type / fact type properties.");
    EXPECT_EQ(d->property("helpContext").toInt(), 2209);
    EXPECT_EQ(d->btnDefaults->text(), "&Default");
    ASSERT_NE(d->Element, nullptr);
    EXPECT_EQ(d->Element->Name, "H");
    EXPECT_EQ(d->Element->OTFTClass(), TDOTFTClass::Fact);
    EXPECT_FALSE(d->Preview->isEnabled());
    EXPECT_FALSE(d->Preview->Context.Preview);
    // Placed at the middle, snapped to the grid.
    EXPECT_NEAR(d->Element->ElementCenterX(), d->Preview->width() / 2, 19);
    // The picture shows the diagram's options, the fonts at their standard sizes.
    EXPECT_EQ(d->Preview->Style.DisplayExpressions, e.Drawing->Style.DisplayExpressions);
    EXPECT_EQ(d->Preview->Style.LineColour, 0x000080u);
    for (int i = 0; i < StyleFontCount; ++i)
        EXPECT_EQ(d->Preview->Style.Fonts[i].Size, d->Preview->Style.StandardSizes[i]);
    EXPECT_EQ(e.Dialog("N")->Element->OTFTClass(), TDOTFTClass::NomFact);
    // A name that is cut to 60 characters, or that the grammar does not know: no element, and the
    // controls do nothing.
    auto none = e.Dialog("no such fact type");
    EXPECT_EQ(none->Element, nullptr);
    none->chkDisplayExpressions->click();
    none->btnDefaultsClick();
    EXPECT_EQ(e.Dialog(std::string(70, 'x'))->FactName.size(), 60u);
}

TEST(FormOTConfig, ControlsShowAndSetTheElement)
{
    Env e;
    auto d = e.Dialog();
    d->SetShowExpressions(false);
    d->SetShowTuples(true);
    d->SetNamePosition(2);
    d->FormFromElement();
    EXPECT_FALSE(d->chkDisplayExpressions->isChecked());
    EXPECT_TRUE(d->chkDisplayTuples->isChecked());
    EXPECT_EQ(d->rgFactNamePosition->checkedId(), 2);
    const int cx = d->Element->ElementCenterX(), cy = d->Element->ElementCenterY();
    d->chkDisplayExpressions->click();
    EXPECT_TRUE(d->Element->ShowExpressions);
    d->rgFactNamePosition->button(0)->click();
    EXPECT_EQ(d->Element->NamePosition, 0);
    // Re-laid out about the same centre.
    EXPECT_EQ(d->Element->ElementCenterX(), cx);
    EXPECT_EQ(d->Element->ElementCenterY(), cy);
}

// The follow rule: a value equal to the style's follows the style; any other overrides it.
TEST(FormOTConfig, SettingsFollowTheStyle)
{
    Env e;
    auto d = e.Dialog();
    const TDrawingConfiguration &s = d->Preview->Style;
    ASSERT_EQ(s.DisplayExpressions, 1);
    ASSERT_EQ(s.DisplayTuples, 1);
    ASSERT_EQ(s.FactNamePosition, 1);
    struct {
        const char *what;
        std::function<void()> set;
        std::function<bool()> follows;
        bool expected;
    } cases[] = {
        {"expressions as the style", [&] { d->SetShowExpressions(true); }, [&] { return d->Element->FollowsExpressions; }, true},
        {"expressions off", [&] { d->SetShowExpressions(false); }, [&] { return d->Element->FollowsExpressions; }, false},
        {"tuples as the style", [&] { d->SetShowTuples(true); }, [&] { return d->Element->FollowsTuples; }, true},
        {"tuples off", [&] { d->SetShowTuples(false); }, [&] { return d->Element->FollowsTuples; }, false},
        {"name middle", [&] { d->SetNamePosition(1); }, [&] { return d->Element->FollowsNamePosition; }, true},
        {"name right", [&] { d->SetNamePosition(2); }, [&] { return d->Element->FollowsNamePosition; }, false},
        {"the diagram's colour", [&] { d->SetLineColour(0x000080); }, [&] { return d->Element->FollowsLineColour; }, true},
        {"another colour", [&] { d->SetLineColour(0x00FF00); }, [&] { return d->Element->FollowsLineColour; }, false},
    };
    for (const auto &c : cases) {
        c.set();
        EXPECT_EQ(c.follows(), c.expected) << c.what;
    }
}

TEST(FormOTConfig, DefaultFollowsAllFourIncludingTheColour)
{
    Env e;
    auto d = e.Dialog();
    d->SetShowExpressions(false);
    d->SetShowTuples(false);
    d->SetNamePosition(0);
    d->SetLineColour(0x00FF00);
    d->FormFromElement();
    d->btnDefaults->click();
    EXPECT_TRUE(d->Element->FollowsExpressions);
    EXPECT_TRUE(d->Element->FollowsTuples);
    EXPECT_TRUE(d->Element->FollowsNamePosition);
    EXPECT_TRUE(d->Element->FollowsLineColour);
    EXPECT_EQ(d->GetLineColour(), 0x000080u);
    EXPECT_TRUE(d->chkDisplayExpressions->isChecked());
    EXPECT_TRUE(d->chkDisplayTuples->isChecked());
    EXPECT_EQ(d->rgFactNamePosition->checkedId(), 1);
}

// The command: OK hands the settings to every selected fact type element; a value chosen equal to
// the style makes the element follow later style changes; Cancel changes nothing.
TEST(FormOTConfig, CommandAppliesToTheSelection)
{
    Env e;
    e.H->SetShowExpressions(false);
    e.N->SetNamePosition(2);
    QTimer::singleShot(0, [] {
        TFormOTConfig *d = OpenDialog();
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(d->chkDisplayExpressions->isChecked());
        d->chkDisplayExpressions->click(); // back to the style's value
        d->chkDisplayTuples->click();      // off: overrides the style
        d->OKBtn->click();
    });
    ASSERT_TRUE(ExecuteOTFTProperties(*e.Drawing, *e.H, {e.H, e.N}));
    for (TDFact *f : {e.H, e.N}) {
        EXPECT_TRUE(f->ShowExpressions);
        EXPECT_TRUE(f->FollowsExpressions);
        EXPECT_FALSE(f->ShowTuples);
        EXPECT_FALSE(f->FollowsTuples);
        EXPECT_EQ(f->NamePosition, 1);
        EXPECT_TRUE(f->FollowsNamePosition);
    }
    // A later style change reaches the following settings only.
    e.Drawing->Style.DisplayExpressions = 0;
    e.Drawing->Style.DisplayTuples = 1;
    e.Drawing->ApplyStyle();
    EXPECT_FALSE(e.H->ShowExpressions);
    EXPECT_FALSE(e.H->ShowTuples);

    QTimer::singleShot(0, [] {
        TFormOTConfig *d = OpenDialog();
        ASSERT_NE(d, nullptr);
        d->chkDisplayTuples->click();
        d->btnDefaults->click();
        d->CancelBtn->click();
    });
    EXPECT_FALSE(ExecuteOTFTProperties(*e.Drawing, *e.H, {e.H}));
    EXPECT_FALSE(e.H->ShowTuples);
    EXPECT_FALSE(e.H->FollowsTuples);
}

TEST(FormOTConfig, Screenshot)
{
    Env e;
    auto d = e.Dialog();
    const QString dir = QString::fromUtf8(ORV_BINARY_DIR) + "/screenshots";
    QDir().mkpath(dir);
    d->show();
    QApplication::processEvents();
    EXPECT_TRUE(d->grab().save(dir + "/formotconfig.png"));
}

} // namespace
