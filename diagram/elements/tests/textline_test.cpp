/*
 * Builds the one-line text elements of the diagram and checks their text, size, visibility,
 * painting and mouse handling. Each test constructs lines on the shared context D, then changes
 * options or fonts in E.Style and calls UpdateContents, because a line takes style changes over
 * only then, while its setters refresh it at once. Shown is the result a line paints by, combining
 * the style options with the line's own state, such as Visible or a none value. Sizes rest on the
 * fixture's metrics of 5 pixels a character, whatever the font size.
 */
#include <gtest/gtest.h>

#include <functional>

#include "diagram/elements/textline.h"
#include "elementfixture.h"

namespace {

struct TextLineTest : ::testing::Test {
    ElementEnv E;
    // Bound to the context inside E, so E has to be declared first; lines built on D see later
    // changes to E.Style and D.Device.
    TDDrawingContext &D = E.Ctx;
};

// Text, size and visibility of each kind under the default style, and the option that hides it.
TEST_F(TextLineTest, KindsShowTheirTextInTheirFontAndHideWithTheirOption)
{
    struct Case {
        const char *Name;
        // Deferred so that the line is constructed inside the loop, after the style has been
        // prepared for it.
        std::function<std::unique_ptr<TDTextLine>()> Make;
        std::string Text;
        int Height; // default font size + 4
        // Pointer to the style flag that hides this kind; the loop switches it through E.Style
        // without knowing which option it is.
        uint8_t TDrawingConfiguration::*Option;
    };
    // A kind that depends on two options has a row for each, since switching off either one alone
    // must hide it. The unicity number -1 is an ordinary number here, whereas for inter
    // constraints -1 means none, so that row uses -2.
    const Case cases[] = {
        {"role number", [&] { return std::make_unique<TDTextLineRoleNr>(Role(3), nullptr, D); }, "3", 14,
         &TDrawingConfiguration::DisplayRoleNumbers},
        {"role number minor", [&] { return std::make_unique<TDTextLineRoleNr>(Role(3, 2), nullptr, D); }, "3.2", 14,
         &TDrawingConfiguration::DisplayRoleNumbers},
        {"column fix", [&] { return std::make_unique<TDTextLineColumnFix>("Fix", nullptr, D); }, "Fix", 8,
         &TDrawingConfiguration::DisplayColumnFixes},
        {"optional", [&] { return std::make_unique<TDTextLineOptionalMark>(true, nullptr, D); }, "OP", 10,
         &TDrawingConfiguration::DisplayOP},
        {"not optional", [&] { return std::make_unique<TDTextLineOptionalMark>(false, nullptr, D); }, "NN", 10,
         &TDrawingConfiguration::DisplayNN},
        {"grouping", [&] { return std::make_unique<TDTextLineGroupingMark>(true, true, nullptr, D); }, "GL", 10,
         &TDrawingConfiguration::DisplayProposals},
        {"uc number", [&] { return std::make_unique<TDTextLineUnicityNr>(int16_t(-1), nullptr, D); }, "-1", 10,
         &TDrawingConfiguration::DisplayUCNumbers},
        {"uc number without bars", [&] { return std::make_unique<TDTextLineUnicityNr>(int16_t(4), nullptr, D); },
         "4", 10, &TDrawingConfiguration::DisplayUCBars},
        {"primary", [&] { return std::make_unique<TDTextLinePrimaryMark>(true, nullptr, D); }, "p", 10,
         &TDrawingConfiguration::DisplayUCBars},
        {"totality", [&] { return std::make_unique<TDTextLineTotalityNr>(uint16_t(40000), nullptr, D); }, "40000",
         10, &TDrawingConfiguration::DisplayTCNumbers},
        {"vc number", [&] { return std::make_unique<TDTextLineVCNr>(uint16_t(7), nullptr, D); }, "7", 10,
         &TDrawingConfiguration::DisplayVCNumbers},
        {"vc number without vcs", [&] { return std::make_unique<TDTextLineVCNr>(uint16_t(7), nullptr, D); }, "7", 10,
         &TDrawingConfiguration::DisplayVCs},
        {"value list", [&] { return std::make_unique<TDTextLineVC>("{ Blue, Red }", 2, nullptr, D); },
         "{ Blue, Red }", 12, &TDrawingConfiguration::DisplayVCs},
        {"inter number", [&] { return std::make_unique<TDTextLineInterConstraintNr>(int16_t(-2), nullptr, D); },
         "-2", 10, &TDrawingConfiguration::DisplayInterConstraintNumbers},
        {"inter number without inters",
         [&] { return std::make_unique<TDTextLineInterConstraintNr>(int16_t(5), nullptr, D); }, "5", 10,
         &TDrawingConfiguration::DisplayInterConstraints},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Has to come before Make, because the constructor already works out Shown and the check
        // below runs without an UpdateContents.
        E.Style.DisplayNN = 1; // off by default
        auto line = c.Make();
        EXPECT_EQ(line->Text, c.Text);
        EXPECT_TRUE(line->Shown);
        // Measured on the text itself, for example 5 * 5 = 25 for "40000" and 5 * 13 = 65 for the
        // value list.
        EXPECT_EQ(line->Width, 5 * int(c.Text.size()));
        EXPECT_EQ(line->Height, c.Height);
        E.Style.*c.Option = 0;
        line->UpdateContents();
        EXPECT_FALSE(line->Shown);
        // Also leaves the option on for the following cases, which share the same style.
        E.Style.*c.Option = 1;
        line->UpdateContents();
        EXPECT_TRUE(line->Shown);
    }
}

TEST_F(TextLineTest, LabelAndFactTypeNamesAreAlwaysShown)
{
    TDTextLineLabelTypeName label("Colour", nullptr, D);
    TDTextLineFactTypeName fact("Person has Name", false, false, nullptr, D);
    EXPECT_EQ(label.Height, 12);
    EXPECT_EQ(fact.Height, 15);
    // Options that hide other kinds, switched off to see that these two lines do not depend on
    // them.
    E.Style.DisplayProposals = 0;
    E.Style.DisplayUCBars = 0;
    label.UpdateContents();
    fact.UpdateContents();
    EXPECT_TRUE(label.Shown);
    EXPECT_TRUE(fact.Shown);
}

TEST_F(TextLineTest, NoneValuesOfConstraintNumbersAreNeverShown)
{
    // The none value is 0xFFFF for the unsigned numbers and -1 for the signed one; it hides the
    // line even though all display options are on.
    TDTextLineTotalityNr tc(uint16_t(0xFFFF), nullptr, D);
    TDTextLineVCNr vc(uint16_t(0xFFFF), nullptr, D);
    TDTextLineInterConstraintNr inter(int16_t(-1), nullptr, D);
    EXPECT_FALSE(tc.Shown);
    EXPECT_FALSE(vc.Shown);
    EXPECT_FALSE(inter.Shown);
    tc.SetNumber(3);
    EXPECT_TRUE(tc.Shown);
    EXPECT_EQ(tc.Text, "3");
    RecordingCanvas canvas;
    // No UpdateContents follows, so SetNumber itself has to renew Shown before DrawAll looks at
    // it.
    tc.SetNumber(0xFFFF);
    tc.DrawAll(canvas);
    EXPECT_TRUE(canvas.Calls.empty());
}

TEST_F(TextLineTest, FactTypeNameShowsDerivableAndReduceWhileProposalsAreOn)
{
    // The marks are appended to Text in a fixed order, first " *" for derivable, then " (R)" for
    // reduce; Name keeps the bare name.
    TDTextLineFactTypeName n("Person has Name", true, true, nullptr, D);
    EXPECT_EQ(n.Text, "Person has Name * (R)");
    EXPECT_TRUE(n.ShownReduce);
    E.Style.DisplayProposals = 0;
    // Drops only the reduce mark from the text: 15 characters of name plus " *" make the 17 that
    // are measured. The reduce flag itself stays set, which is why the mark returns once the
    // option is on again.
    n.UpdateContents();
    EXPECT_EQ(n.Text, "Person has Name *");
    EXPECT_EQ(n.Width, 5 * 17);
    EXPECT_FALSE(n.ShownReduce);
    n.SetDerivable(false);
    EXPECT_EQ(n.Text, "Person has Name");
    E.Style.DisplayProposals = 1;
    n.UpdateContents();
    EXPECT_EQ(n.Text, "Person has Name (R)");
    n.SetReduce(false);
    // With both flags cleared no mark is appended, so Text equals the name after its cut from 70
    // to 60 characters.
    n.SetName(std::string(70, 'x'));
    EXPECT_EQ(n.Name.size(), 60u);
    EXPECT_EQ(n.Text, std::string(60, 'x'));
}

TEST_F(TextLineTest, GroupingMarkIsInvisibleWithTextGWhileNeitherFlagIsSet)
{
    struct Case {
        bool G, L;
        std::string Text;
        // Expected for Visible and, as the option is on, for Shown too.
        bool Visible;
    } cases[] = {{false, false, "G", false}, {true, false, "G", true}, {false, true, "L", true}, {true, true, "GL", true}};
    for (const Case &c : cases) {
        TDTextLineGroupingMark m(c.G, c.L, nullptr, D);
        EXPECT_EQ(m.Text, c.Text);
        EXPECT_EQ(m.Visible, c.Visible);
        EXPECT_EQ(m.Shown, c.Visible);
    }
    TDTextLineGroupingMark m(true, false, nullptr, D);
    E.Style.DisplayProposals = 0;
    m.UpdateContents();
    EXPECT_FALSE(m.Shown);
    // Clears the last flag set, so the mark falls back to the text "G" and is no longer visible.
    m.SetGrouped(false);
    EXPECT_FALSE(m.Visible);
    EXPECT_EQ(m.Text, "G");
}

TEST_F(TextLineTest, PrimaryMarkIsVisibleOnlyWhenPrimary)
{
    TDTextLinePrimaryMark p(false, nullptr, D);
    // The text is there even when the mark is not visible, so SetPrimary has only the visibility
    // to change.
    EXPECT_EQ(p.Text, "p");
    EXPECT_FALSE(p.Visible);
    p.SetPrimary(true);
    EXPECT_TRUE(p.Visible);
}

TEST_F(TextLineTest, TextsAreCutTo100AndNamesTo60)
{
    TDTextLineColumnFix fix(std::string(80, 'c'), nullptr, D);
    TDTextLineLabelTypeName label(std::string(80, 'l'), nullptr, D);
    TDTextLineVC vc(std::string(150, 'v'), 1, nullptr, D);
    EXPECT_EQ(fix.Text.size(), 60u);
    EXPECT_EQ(label.Text.size(), 60u);
    EXPECT_EQ(vc.Text.size(), 100u);
    // Measured after the cut: 100 characters of 5 pixels, not 150.
    EXPECT_EQ(vc.Width, 500);
}

TEST_F(TextLineTest, UpdateDoesNothingWhileFontAndVisibilityStay)
{
    TDTextLineRoleNr n(Role(12), nullptr, D);
    // A width no measuring would give, so that any recalculation shows up as a change.
    n.Width = 999;
    n.UpdateContents();
    EXPECT_EQ(n.Width, 999); // nothing to take over
    // A copy; the style changes only when it is handed back through SetRoleNumberFont.
    TFont bigger = E.Style.Font(sfRoleNumbers);
    bigger.Size = 20;
    E.Style.SetRoleNumberFont(bigger);
    n.UpdateContents();
    // "12" is two characters of 5 pixels, and the height is 20 + 4; the new font makes
    // UpdateContents measure again and replaces the 999.
    EXPECT_EQ(n.Width, 10);
    EXPECT_EQ(n.Height, 24);
    EXPECT_EQ(n.Font.Size, 20);
}

TEST_F(TextLineTest, ValueListCarriesItsNumberAboveAndLeft)
{
    TDTextLineVC vc("{ A, B }", 12, nullptr, D);
    EXPECT_EQ(vc.GetNumber(), 12);
    // Moving the list has to carry the number line along. "12" is 10 pixels wide, so its Left
    // becomes 90.
    vc.MoveTo(100, 50);
    // The number's bottom right corner is the list's top left corner.
    EXPECT_EQ(vc.NumberLine->Left + vc.NumberLine->Width, 100);
    EXPECT_EQ(vc.NumberLine->Top + vc.NumberLine->Height, 50);
    vc.SetNumber(3);
    EXPECT_EQ(vc.NumberLine->Text, "3");
}

TEST_F(TextLineTest, PaintsAtItsPlaceAndOnePixelLowerOnThePrinter)
{
    TDTextLineRoleNr n(Role(2), nullptr, D);
    n.MoveTo(40, 30);
    RecordingCanvas screen;
    n.Draw(screen);
    ASSERT_EQ(screen.Calls.size(), 1u);
    EXPECT_EQ(screen.Calls[0], "text 2 40 30");
    EXPECT_EQ(screen.Font.Size, 10);

    D.Device.DeviceMode = true;
    D.Device.PrinterMode = true;
    D.Device.ScaleX = D.Device.ScaleY = 2.0;
    D.Device.FontResolution = 300;
    RecordingCanvas printer;
    n.Draw(printer);
    // The extra pixel is added before scaling: x is 40 * 2 = 80 and y is (30 + 1) * 2 = 62.
    EXPECT_EQ(printer.Calls[0], "text 2 80 62");
    EXPECT_EQ(printer.FontResolution, 300);

    E.Style.DisplayRoleNumbers = 0;
    n.UpdateContents();
    RecordingCanvas hidden;
    n.Draw(hidden);
    EXPECT_TRUE(hidden.Calls.empty());
}

TEST_F(TextLineTest, TakesHitsOnlyInAPreviewAndHandsClicksToItsOwner)
{
    struct Owner : TDGraphicContainer {
        using TDGraphicContainer::TDGraphicContainer;
        void CalcLayout() override {}
    } owner(nullptr, D);
    owner.SetBounds(100, 100, 36, 18);
    int gotX = -1, gotY = -1;
    owner.OnMouseDown = [&](TDGraphicContainer *, TDMouseButton, TDShiftState, int x, int y) { gotX = x, gotY = y; };
    auto *line = owner.Adopt(std::make_unique<TDTextLineRoleNr>(Role(1), &owner, D));
    line->MoveTo(110, 102);
    EXPECT_FALSE(line->ContainsPoint(1, 1));
    // Called directly, since outside a preview the line refuses hits. The point is relative to the
    // line and is passed on relative to the owner: the line lies 10 right of and 2 below the
    // owner's corner, so (2, 3) arrives as (12, 5).
    line->OnMouseDown(line, TDMouseButton::Left, ssLeft, 2, 3);
    EXPECT_EQ(gotX, 12);
    EXPECT_EQ(gotY, 5);

    // A copy, so that switching on Preview leaves the context of the owner and its line unchanged.
    TDDrawingContext preview = D;
    preview.Preview = true;
    TDTextLineRoleNr sample(Role(1), nullptr, preview);
    EXPECT_TRUE(sample.ContainsPoint(1, 1));
}

} // namespace
