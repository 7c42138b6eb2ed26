// The diagram style dialog, driven headless: controls from a style, controls back into it, the
// default buttons, fonts, style files and the sample's font picking.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>
#include <memory>

#include "diagram/canvas/drawing.h"
#include "diagram/elements/fact.h"
#include "diagram/elements/label.h"
#include "diagram/elements/sentences.h"
#include "diagram/elements/textline.h"
#include "diagram/forms/configdialog.h"

namespace {

// Drives the diagram style dialog without a user: tests write a style and let the dialog fill its
// controls, or operate controls and read the style back. A gtest environment owns the one
// QApplication, which must exist before a widget is made and outlive the last one. Most tests go
// through a small fixture that holds a dialog and exposes the style it edits. After writing to
// that style directly, a test must refill the form, since the controls don't watch it. File and
// colour pickers, the configured style and the help call are replaced through hooks, while the
// modal entry points are operated by timers queued beforehand.
struct QtEnv : ::testing::Environment {
    // QApplication keeps a reference to argc and uses the argv strings for its whole life, so they
    // are members here and not locals of SetUp.
    int argc = 1;
    char name[24] = "diagram_forms_test";
    char *argv[2] = {name, nullptr};
    QApplication *app = nullptr;
    void SetUp() override { app = new QApplication(argc, argv); }
    void TearDown() override
    {
        // Events still queued by the last test are delivered while the application object exists.
        QApplication::processEvents();
        delete app;
    }
};
const auto *env = ::testing::AddGlobalTestEnvironment(new QtEnv);

// Shows the widget and runs the event loop once so that layout and painting are done before the
// grab. The fatal assertion on a null pixmap leaves only this helper; the calling test goes on.
void SaveShot(QWidget *w, const QString &name)
{
    const QString dir = QString::fromUtf8(ORV_BINARY_DIR) + "/screenshots";
    QDir().mkpath(dir);
    w->show();
    QApplication::processEvents();
    const QPixmap pm = w->grab();
    ASSERT_FALSE(pm.isNull());
    EXPECT_TRUE(pm.save(dir + "/" + name + ".png"));
}

// Everything the block carries, for "exactly this changed" comparisons.
struct Snapshot {
    // Indexed like TDrawingConfiguration::StyleOptions, so position i here is the same option that
    // OptionIndex reports as i.
    uint8_t Options[StyleOptionCount];
    int16_t NrOfTuples;
    uint32_t LineColour;
    TFont Fonts[StyleFontCount];
    std::string Name;
    explicit Snapshot(const TDrawingConfiguration &s) : NrOfTuples(s.NrOfTuples), LineColour(s.LineColour), Name(s.Name)
    {
        for (int i = 0; i < StyleOptionCount; ++i)
            Options[i] = s.*TDrawingConfiguration::StyleOptions[i];
        for (int i = 0; i < StyleFontCount; ++i)
            Fonts[i] = s.Fonts[i];
    }
};

// Finds an option's position by comparing member pointers. An option missing from the list gives
// -1, which equals no loop index, so a comparison loop would then expect all listed options to be
// unchanged.
int OptionIndex(uint8_t TDrawingConfiguration::*Field)
{
    for (int i = 0; i < StyleOptionCount; ++i)
        if (TDrawingConfiguration::StyleOptions[i] == Field)
            return i;
    return -1;
}

// Compares the font field by field, so a change in any one of the five makes the fonts differ.
bool SameFont(const TFont &a, const TFont &b)
{
    return a.Color == b.Color && a.Size == b.Size && a.Name == b.Name && a.Pitch == b.Pitch && a.Style == b.Style;
}

// A dialog on a style with every option at its default.
struct Dialog {
    std::unique_ptr<TFormConfig> F;
    // Assigns the defaults to the dialog's own style and then fills both halves of the form:
    // DrawingToForm for the options, FontToForm for the font page. Tests therefore start from
    // controls and style that agree, whichever mode the dialog was built in.
    explicit Dialog(bool forDefaults = false) : F(std::make_unique<TFormConfig>(nullptr, forDefaults))
    {
        TDrawingConfiguration d;
        d.SetDefaults();
        F->Style->Assign(d);
        F->DrawingToForm();
        F->FontToForm();
    }
    // A reference to the style the dialog edits, not a copy: writes reach the dialog, but the
    // controls show them only after DrawingToForm or FontToForm.
    TDrawingConfiguration &S() { return *F->Style; }
};

using Opt = uint8_t TDrawingConfiguration::*;

// The style with its font sizes for another zoom unit, as Assign gives them.
const TDrawingConfiguration &AtZoom(const TDrawingConfiguration &source, int16_t fontZoom)
{
    // One static object serves all calls, so the returned reference holds a given result only
    // until the next call. Use it within the same expression.
    static TDrawingConfiguration scaled;
    // The zoom has to be set before Assign, which sizes the fonts for the zoom of the receiving
    // style.
    scaled.FontZoom = fontZoom;
    scaled.Assign(source);
    // Assign leaves the receiver's line colour as it was, so it is copied separately; otherwise
    // the static object would carry its own colour into the comparison.
    scaled.LineColour = source.LineColour;
    return scaled;
}

TEST(FormConfig, CaptionsAndButtonByMode)
{
    struct {
        bool forDefaults;
        const char *caption, *hint, *button;
    } cases[] = {
        {false, "IGD Properties", "Change the properties of the active IGD.", "Defaults"},
        {true, "Default Diagram Designer Properties", "Change the default IGD properties.", "Reset"},
    };
    for (const auto &c : cases) {
        TFormConfig f(nullptr, c.forDefaults);
        EXPECT_EQ(f.windowTitle(), c.caption);
        EXPECT_EQ(f.toolTip(), c.hint);
        EXPECT_EQ(f.btnDefault->text(), c.button);
        EXPECT_EQ(f.TabSet->count(), 4);
        // In Qt captions a single & marks the shortcut letter and && stands for one literal
        // ampersand, so the tab reads "Fact type & Role".
        EXPECT_EQ(f.TabSet->tabText(0), "&Fact type && Role");
        EXPECT_EQ(f.TabSet->tabText(3), "&Styles");
        EXPECT_EQ(f.lbFontKinds->count(), 9);
        EXPECT_EQ(f.lbFontKinds->item(0)->text(), "Fact type names, R indicators");
        EXPECT_EQ(f.lbFontKinds->item(8)->text(), "Inter fact type constraints");
        EXPECT_EQ(f.CurrentKind, sfFactTypeNames);
        EXPECT_TRUE(f.gbPrintStyle->isHidden());
        EXPECT_EQ(f.property("helpContext").toInt(), 2319);
    }
}

// Each check box shows its option and clicking it changes that option and no other.
TEST(FormConfig, CheckBoxesAgainstOptions)
{
    Dialog d;
    // Member pointers on both sides let one loop serve all boxes: the box is looked up in the
    // dialog and the option in its style.
    struct {
        QCheckBox *TFormConfig::*box;
        Opt option;
        std::vector<Opt> alsoChanged;
    } table[] = {
        {&TFormConfig::chkDisplayRoleNumbers, &TDrawingConfiguration::DisplayRoleNumbers, {}},
        {&TFormConfig::chkDisplayColumnFixes, &TDrawingConfiguration::DisplayColumnFixes, {}},
        {&TFormConfig::chkDisplayProposals, &TDrawingConfiguration::DisplayProposals, {}},
        {&TFormConfig::chkDisplayNN, &TDrawingConfiguration::DisplayNN, {}},
        {&TFormConfig::chkDisplayOP, &TDrawingConfiguration::DisplayOP, {}},
        {&TFormConfig::cbSubstRules, &TDrawingConfiguration::DisplaySubstRules, {}},
        {&TFormConfig::chkDisplayMandatoryRoleConstraintNumber, &TDrawingConfiguration::DisplayTCNumbers, {}},
        {&TFormConfig::cbVC, &TDrawingConfiguration::DisplayVCs, {}},
        {&TFormConfig::cbVCNr, &TDrawingConfiguration::DisplayVCNumbers, {}},
        {&TFormConfig::chkDisplayInterConstraints, &TDrawingConfiguration::DisplayInterConstraints, {}},
        {&TFormConfig::cbDisplayInterConstraintNr, &TDrawingConfiguration::DisplayInterConstraintNumbers, {}},
        {&TFormConfig::chkDisplayExpressionTypes, &TDrawingConfiguration::DisplayFTEs, {}},
        {&TFormConfig::chkDisplayObjectTypes, &TDrawingConfiguration::DisplayOTEs, {}},
    };
    for (const auto &row : table) {
        SCOPED_TRACE((d.F.get()->*row.box)->objectName().toStdString());
        // std::unique_ptr has no ->* operator, so the member pointer is applied to the raw
        // pointer.
        QCheckBox *box = d.F.get()->*row.box;
        // This is the style-to-form direction: 0 must show unchecked and 1 checked, with a refill
        // after each write.
        for (uint8_t v : {uint8_t(0), uint8_t(1)}) {
            d.S().*row.option = v;
            d.F->DrawingToForm();
            EXPECT_EQ(box->isChecked(), v == 1);
        }
        // From on, a click turns exactly that option off.
        d.S().*row.option = 1;
        d.F->DrawingToForm();
        // Taken after the refill and before the click, so the difference between the two snapshots
        // is the work of the click alone.
        const Snapshot before(d.S());
        box->click();
        const Snapshot after(d.S());
        // Only the row's own option may become 0. If it sits at index 4, then after.Options[4]
        // must be 0 and each other index must equal its earlier value, whether that was 0 or 1.
        for (int i = 0; i < StyleOptionCount; ++i)
            EXPECT_EQ(after.Options[i], i == OptionIndex(row.option) ? 0 : before.Options[i]) << "option " << i;
        EXPECT_EQ(after.NrOfTuples, before.NrOfTuples);
        // The second click goes back from off to on, which proves the form-to-style direction for
        // the value 1 as well.
        box->click();
        EXPECT_EQ(d.S().*row.option, 1);
    }
}

TEST(FormConfig, ExpressionsOnWhileEitherKindIsShown)
{
    Dialog d;
    struct {
        bool ftes, otes;
        // Expected result of combining the two boxes: 1 if at least one is on, so (true, false)
        // gives 1 and only (false, false) gives 0.
        uint8_t expressions;
    } cases[] = {{true, true, 1}, {true, false, 1}, {false, true, 1}, {false, false, 0}};
    for (const auto &c : cases) {
        d.F->chkDisplayExpressionTypes->setChecked(c.ftes);
        d.F->chkDisplayObjectTypes->setChecked(c.otes);
        // The store is called explicitly, because setChecked is not a click and the test should
        // not rest on which signal the dialog listens to.
        d.F->FormToDrawing();
        EXPECT_EQ(d.S().DisplayExpressions, c.expressions);
        EXPECT_EQ(d.S().DisplayFTEs, c.ftes);
        EXPECT_EQ(d.S().DisplayOTEs, c.otes);
    }
}

// The radio groups show and set option pairs.
TEST(FormConfig, RadioGroupsAgainstOptionPairs)
{
    Dialog d;
    struct {
        QButtonGroup *TFormConfig::*group;
        int index;
        Opt first, second;
        // The same pair means different items in the two groups: (1, 1) is item 1 of rgTupels but
        // item 2 of rgUnicityPosition. Item 0 expects (0, 1): it turns the first option off and
        // leaves the second at the 1 it was given before the click.
        uint8_t firstValue, secondValue; // after clicking the item
    } table[] = {
        {&TFormConfig::rgTupels, 0, &TDrawingConfiguration::DisplayTuples, &TDrawingConfiguration::TuplesAsRefTuples, 0, 1},
        {&TFormConfig::rgTupels, 1, &TDrawingConfiguration::DisplayTuples, &TDrawingConfiguration::TuplesAsRefTuples, 1, 1},
        {&TFormConfig::rgTupels, 2, &TDrawingConfiguration::DisplayTuples, &TDrawingConfiguration::TuplesAsRefTuples, 1, 0},
        {&TFormConfig::rgUnicityPosition, 0, &TDrawingConfiguration::DisplayUCNumbers, &TDrawingConfiguration::UCNumbersOnTop, 0, 1},
        {&TFormConfig::rgUnicityPosition, 1, &TDrawingConfiguration::DisplayUCNumbers, &TDrawingConfiguration::UCNumbersOnTop, 1, 0},
        {&TFormConfig::rgUnicityPosition, 2, &TDrawingConfiguration::DisplayUCNumbers, &TDrawingConfiguration::UCNumbersOnTop, 1, 1},
    };
    for (const auto &row : table) {
        QButtonGroup *g = d.F.get()->*row.group;
        SCOPED_TRACE(g->objectName().toStdString() + " " + std::to_string(row.index));
        // Start from the other end so that every click changes something.
        d.S().*row.first = 1;
        d.S().*row.second = 1;
        d.F->DrawingToForm();
        g->button(row.index)->click();
        EXPECT_EQ(d.S().*row.first, row.firstValue);
        EXPECT_EQ(d.S().*row.second, row.secondValue);
        // And back: the style shows as the item clicked.
        d.F->DrawingToForm();
        // Item 0 must be recognised from the first option alone: the pair is (0, 1) here, and the
        // second option's 1 must not select another item.
        EXPECT_EQ(g->checkedId(), row.index);
    }
    // FactNamePosition holds the item number itself. For pos 0 the click stores 0, then 2 is
    // written to the style and must show as item 2, so both directions are covered in one pass.
    for (int pos = 0; pos < 3; ++pos) {
        d.F->rgFactNamePosition->button(pos)->click();
        EXPECT_EQ(d.S().FactNamePosition, pos);
        d.S().FactNamePosition = uint8_t(2 - pos);
        d.F->DrawingToForm();
        EXPECT_EQ(d.F->rgFactNamePosition->checkedId(), 2 - pos);
    }
}

TEST(FormConfig, HiddenTuplesKeepTheirCount)
{
    Dialog d;
    // Setting the value is enough to store it in the style; no explicit FormToDrawing is needed.
    d.F->SpinEditNrTuples->setValue(42);
    EXPECT_EQ(d.S().NrOfTuples, 42);
    // Item 0 hides the tuples and disables the spin edit, but the 42 has to survive in the style
    // so that choosing item 2 brings it back.
    d.F->rgTupels->button(0)->click();
    EXPECT_EQ(d.S().DisplayTuples, 0);
    EXPECT_FALSE(d.F->SpinEditNrTuples->isEnabled());
    EXPECT_EQ(d.S().NrOfTuples, 42);
    d.F->rgTupels->button(2)->click();
    EXPECT_TRUE(d.F->SpinEditNrTuples->isEnabled());
    EXPECT_EQ(d.F->SpinEditNrTuples->value(), 42);
    EXPECT_EQ(d.S().NrOfTuples, 42);
    // The count is kept in the spin edit's range.
    d.S().NrOfTuples = 300;
    d.F->DrawingToForm();
    // The edit's upper limit is 256, so a style holding 300 shows as 256.
    EXPECT_EQ(d.F->SpinEditNrTuples->value(), 256);
}

// Dependent number boxes: disabled with their parent option, the check mark kept while disabled,
// shown unchecked when the dialog is filled again.
TEST(FormConfig, DependentNumberBoxes)
{
    struct {
        QCheckBox *TFormConfig::*parent, *TFormConfig::*child;
        Opt childOption;
    } table[] = {
        {&TFormConfig::cbVC, &TFormConfig::cbVCNr, &TDrawingConfiguration::DisplayVCNumbers},
        {&TFormConfig::chkDisplayInterConstraints, &TFormConfig::cbDisplayInterConstraintNr,
         &TDrawingConfiguration::DisplayInterConstraintNumbers},
    };
    for (const auto &row : table) {
        // A fresh dialog for each row, because the clicks below leave the parent and child in a
        // changed state.
        Dialog d;
        QCheckBox *parent = d.F.get()->*row.parent, *child = d.F.get()->*row.child;
        SCOPED_TRACE(child->objectName().toStdString());
        // The steps below need both boxes on at the start. These are fatal checks, since a
        // different default would turn the first click the other way.
        ASSERT_TRUE(parent->isChecked());
        ASSERT_TRUE(child->isChecked());
        parent->click();
        EXPECT_FALSE(child->isEnabled());
        EXPECT_TRUE(child->isChecked());
        // The click on the parent stores the form, and the number option stays 1 because its
        // disabled box still holds the check mark.
        EXPECT_EQ(d.S().*row.childOption, 1);
        // The refill is what loses the check mark: with the parent option off the number box is
        // shown unchecked, although 1 was stored for it just before.
        d.F->DrawingToForm();
        EXPECT_FALSE(child->isEnabled());
        EXPECT_FALSE(child->isChecked());
        // Re-enabled: the box is unchecked now, and the next change stores that.
        parent->click();
        EXPECT_TRUE(child->isEnabled());
        EXPECT_EQ(d.S().*row.childOption, 0);
    }
}

TEST(FormConfig, DefaultsAndReset)
{
    TDrawingConfiguration configured;
    configured.SetDefaults();
    configured.Name = "House style";
    configured.DisplayNN = 1;
    configured.NrOfTuples = 3;
    configured.Fonts[sfRoleNumbers - 1].Size = 14;
    // The hook hands out the address of a local, so it must be cleared before this test ends;
    // later dialogs would otherwise read a dead object.
    ConfiguredDrawingStyle = [&configured] { return &configured; };

    {
        Dialog d(false);
        // Moves the style away from the configured one, so the button has something to restore.
        d.S().DisplayOP = 0;
        d.S().LineColour = 0x123456;
        d.F->btnDefault->click();
        EXPECT_EQ(d.S().LineColour, 0x123456u) << "Assign keeps the colour";
        // The colours are made equal first, since the button kept the dialog's own 0x123456 and
        // the whole-style comparison is about the rest.
        d.S().LineColour = configured.LineColour;
        // The configured sizes are converted to the dialog's font zoom before comparing; the raw
        // sizes, such as the 14 for role numbers, need not match there.
        EXPECT_TRUE(d.S().SameStyle(AtZoom(configured, d.S().FontZoom)));
        EXPECT_EQ(d.F->EditStyleName->text(), "House style");
        EXPECT_TRUE(d.F->chkDisplayNN->isChecked());
    }
    {
        // In this mode the button ignores the hook, which still returns "House style", and goes
        // back to the factory values. Starting from the configured style makes the two outcomes
        // distinguishable.
        Dialog d(true);
        d.S().Assign(configured);
        d.F->DrawingToForm();
        d.F->btnDefault->click();
        TDrawingConfiguration factory;
        factory.SetDefaults();
        EXPECT_TRUE(d.S().SameStyle(AtZoom(factory, d.S().FontZoom)));
    }
    ConfiguredDrawingStyle = nullptr;
    {
        Dialog d(false);
        // DisplayOP is 1 in the factory defaults, so the 0 written here shows whether the button
        // did anything.
        d.S().DisplayOP = 0;
        d.F->btnDefault->click();
        EXPECT_EQ(d.S().DisplayOP, 1) << "without a configured style the factory defaults stand in";
    }
}

// Reset in the default properties stores the 100% sizes even when the sample's fonts are sized
// for another zoom.
TEST(FormConfig, ResetStoresFactorySizes)
{
    TDrawingConfiguration stored;
    stored.SetDefaults();
    for (auto &f : stored.Fonts)
        f.Size = 20;
    TFormConfig *open = nullptr;
    // Queued before the call below, which blocks until the dialog closes; the timer then fires
    // inside the dialog's event loop and plays the user.
    QTimer::singleShot(0, [&] {
        // The entry point doesn't hand out its dialog, so it is searched for among the top-level
        // windows; the visibility test passes over any form that isn't on screen.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TFormConfig *>(w); f && f->isVisible())
                open = f;
        ASSERT_NE(open, nullptr);
        // Puts the sample's fonts at another zoom before the reset. If OK stored the sizes as they
        // stand in the sample, they would come out scaled.
        open->Style->ScaleFonts(49);
        open->btnDefault->click();
        open->OKBtn->click();
    });
    // True is the result for OK; only then is the edited style written back to stored.
    ASSERT_TRUE(EditDefaultDrawingProperties(nullptr, stored));
    TDrawingConfiguration factory;
    factory.SetDefaults();
    for (int i = 0; i < StyleFontCount; ++i)
        EXPECT_EQ(stored.Fonts[i].Size, factory.Fonts[i].Size) << StyleFontKindNames[i];
}

TEST(FormConfig, CancelLeavesTheDrawingAlone)
{
    TDrawing drawing(nullptr, 1000, 1000);
    drawing.Style.DisplayNN = 0;
    // First round: the click turns the option on inside the dialog, then Cancel must return false
    // and leave the drawing at 0.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TFormConfig *>(w); f && f->isVisible()) {
                f->chkDisplayNN->click();
                f->CancelBtn->click();
            }
    });
    EXPECT_FALSE(EditDrawingProperties(nullptr, drawing));
    EXPECT_EQ(drawing.Style.DisplayNN, 0);
    // Second round with the same click but OK, which proves that the click does change the option
    // and that the 0 above came from cancelling.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TFormConfig *>(w); f && f->isVisible()) {
                f->chkDisplayNN->click();
                f->OKBtn->click();
            }
    });
    EXPECT_TRUE(EditDrawingProperties(nullptr, drawing));
    EXPECT_EQ(drawing.Style.DisplayNN, 1);
}

TEST(FormConfig, FontKindsAndFontChanges)
{
    Dialog d;
    // A headless platform may offer no font families, and then there is no installed name to
    // select.
    if (d.F->cbFont->count() == 0)
        GTEST_SKIP() << "no fonts installed";
    // Installed fonts, so that the font page shows them.
    for (int k = 1; k <= StyleFontCount; ++k) {
        TFont f = d.S().Font(TStyleFontKind(k));
        f.Name = d.F->cbFont->itemText(0).toStdString();
        d.S().SetFont(TStyleFontKind(k), f);
    }
    for (int row = 0; row < StyleFontCount; ++row) {
        d.F->lbFontKinds->setCurrentRow(row);
        // Setting the row in code is not a click, so the handler is called directly to make the
        // dialog take over the new kind.
        d.F->lbFontKindsClick();
        // ListKinds translates a list row into a font kind, and the row's text has to be the name
        // of that same kind.
        EXPECT_EQ(d.F->CurrentKind, TFormConfig::ListKinds[row]);
        EXPECT_EQ(d.F->lbFontKinds->item(row)->text(), StyleFontKindNames[d.F->CurrentKind - 1]);
    }
    d.F->lbFontKinds->setCurrentRow(1); // role numbers
    d.F->lbFontKindsClick();
    ASSERT_EQ(d.F->CurrentKind, sfRoleNumbers);
    const Snapshot before(d.S());

    d.F->spinFontSize->setValue(17);
    d.F->cbFontStyleItalic->click();
    d.F->grdFontColor->SetForegroundIndex(9);
    // Choosing the cell in code is followed by the signal a user's choice would give; the handler
    // then takes the colour of cell 9, 0x0000FF.
    emit d.F->grdFontColor->Change();
    const Snapshot after(d.S());
    for (int i = 0; i < StyleFontCount; ++i) {
        if (i == sfRoleNumbers - 1) {
            EXPECT_EQ(after.Fonts[i].Size, 17);
            // Only italic was clicked; bold was already part of the role number font and has to be
            // kept.
            EXPECT_EQ(after.Fonts[i].Style, fsBold | fsItalic);
            EXPECT_EQ(after.Fonts[i].Color, 0x0000FFu);
            EXPECT_EQ(after.Fonts[i].Name, before.Fonts[i].Name);
        } else
            EXPECT_TRUE(SameFont(after.Fonts[i], before.Fonts[i])) << i;
    }
    for (int i = 0; i < StyleOptionCount; ++i)
        EXPECT_EQ(after.Options[i], before.Options[i]);

    // Choosing another kind shows its font; the colour grid loses its selection.
    d.F->lbFontKinds->setCurrentRow(0);
    d.F->lbFontKindsClick();
    // The fact type name font was not edited, so its own size and plain bold style must replace
    // the 17 and the italic left in the controls by role numbers.
    EXPECT_EQ(d.F->spinFontSize->value(), d.S().Font(sfFactTypeNames).Size);
    EXPECT_EQ(d.F->grdFontColor->ForegroundIndex(), -1);
    EXPECT_TRUE(d.F->cbFontStyleBold->isChecked());
    EXPECT_FALSE(d.F->cbFontStyleItalic->isChecked());
}

TEST(FormConfig, FontNameFromTheList)
{
    Dialog d;
    if (d.F->cbFont->count() == 0)
        GTEST_SKIP() << "no fonts installed";
    const QString family = d.F->cbFont->itemText(d.F->cbFont->count() - 1);
    d.F->cbFont->setCurrentIndex(d.F->cbFont->count() - 1);
    d.F->cbFontChange();
    // The stored name is limited to MaxFontName bytes of UTF-8, because the cut is made on the
    // std::string and not on the QString.
    EXPECT_EQ(d.S().Font(sfFactTypeNames).Name, family.toStdString().substr(0, MaxFontName));
    d.F->FontToForm();
    EXPECT_EQ(d.F->cbFont->currentText(), family);
}

// A font that is not installed: no selection in the name box, its name kept, and the dialog still
// reacts to option and font changes.
TEST(FormConfig, FontNotInstalled)
{
    Dialog d;
    TFont f = d.S().Font(sfFactTypeNames);
    f.Name = "No Such Font Family 9";
    d.S().SetFont(sfFactTypeNames, f);
    d.F->FontToForm();
    EXPECT_EQ(d.F->cbFont->currentIndex(), -1);
    // Filling the form raises Updating for a while. It must be back at 0 even when no entry
    // matches the font name; the two clicks below confirm that changes are still stored.
    EXPECT_EQ(d.F->Updating, 0);
    EXPECT_EQ(d.S().Font(sfFactTypeNames).Name, "No Such Font Family 9");
    d.F->cbFontStyleUnderline->click();
    EXPECT_TRUE(d.S().Font(sfFactTypeNames).Style & fsUnderline);
    d.F->chkDisplayNN->click();
    EXPECT_EQ(d.S().DisplayNN, 1);
    // With no selection in the name box, storing other changes must not overwrite the font name
    // with the box's empty state.
    EXPECT_EQ(d.S().Font(sfFactTypeNames).Name, "No Such Font Family 9");
}

TEST(FormConfig, CustomColour)
{
    Dialog d;
    const uint32_t before = d.S().Font(sfFactTypeNames).Color;
    d.F->RunColorDialog = [](uint32_t &c) {
        c = 0x00FF00;
        return false;
    };
    d.F->btnFontCustomColor->click();
    EXPECT_EQ(d.S().Font(sfFactTypeNames).Color, before);
    // Selects a grid cell first, so that the -1 expected below shows the selection being cleared
    // by a custom colour.
    d.F->grdFontColor->SetForegroundIndex(3);
    d.F->RunColorDialog = [](uint32_t &c) {
        c = 0x00A0B0;
        return true;
    };
    d.F->btnFontCustomColor->click();
    EXPECT_EQ(d.S().Font(sfFactTypeNames).Color, 0x00A0B0u);
    EXPECT_EQ(d.F->grdFontColor->ForegroundIndex(), -1);
}

TEST(FormConfig, StyleNameCutTo255)
{
    Dialog d;
    // Widens the edit so that it holds all 300 characters; the cut to 255 is then the work of the
    // exit handler and not of the edit.
    d.F->EditStyleName->setMaxLength(1000);
    d.F->EditStyleName->setText(QString(300, 'n'));
    d.F->EditStyleNameExit();
    EXPECT_EQ(d.S().Name, std::string(255, 'n'));
}

TEST(FormConfig, StyleFilesSavedAndLoaded)
{
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    Dialog a;
    a.S().Name = "Mine";
    a.S().DisplayNN = 1;
    a.S().DisplayTuples = 0;
    a.S().NrOfTuples = 77;
    a.S().LineColour = 0x112233;
    a.S().Fonts[sfLabelTypeNames - 1].Size = 13;
    // The name has no extension, so ".sty" is appended; the later "customers.STY" already has one
    // and keeps its capitals.
    a.F->RunSaveDialog = [&] { return base + "/mystyles"; };
    a.F->btnSaveAs->click();
    // The name is kept as chosen; the default extension only where it had none.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(base + "/mystyles.sty")));
    a.F->RunSaveDialog = [&] { return base + "/customers.STY"; };
    a.F->btnSaveAs->click();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(base + "/customers.STY")));

    Dialog b;
    b.F->RunOpenDialog = [&] { return base + "/mystyles.sty"; };
    b.F->btnSelectStyle->click();
    EXPECT_TRUE(b.S().SameStyle(a.S()));
    // The line colour does travel through a style file, unlike with Assign, which leaves it alone.
    EXPECT_EQ(b.S().LineColour, 0x112233u);
    EXPECT_EQ(b.F->EditStyleName->text(), "Mine");
    // DisplayTuples was saved as 0, so item 0 is chosen, yet the count of 77 is loaded and shown
    // all the same.
    EXPECT_EQ(b.F->rgTupels->checkedId(), 0);
    EXPECT_EQ(b.F->SpinEditNrTuples->value(), 77);

    // Cancelled dialogs change nothing.
    b.F->RunOpenDialog = [] { return std::string(); };
    b.F->btnSelectStyleClick();
    EXPECT_TRUE(b.S().SameStyle(a.S()));
}

TEST(FormConfig, BadStyleFileLeavesTheStyle)
{
    QTemporaryDir dir;
    const std::string empty = dir.path().toStdString() + "/empty.sty";
    std::ofstream(empty).close();
    // A file cut inside its fonts.
    const std::string cut = dir.path().toStdString() + "/cut.sty";
    {
        Dialog s;
        s.S().Name = "Other";
        s.S().DisplayNN = 1;
        s.S().SaveToFile(cut);
        std::ifstream in(cut, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // The reading stream is closed before the same path is opened again and truncated.
        in.close();
        // Writes back all but the last 10 bytes, so loading starts normally and fails only part of
        // the way through.
        std::ofstream(cut, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 10);
    }
    struct {
        std::string file;
        const char *what;
    } cases[] = {{empty, "empty"}, {cut, "cut"}, {dir.path().toStdString() + "/missing.sty", "missing"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Dialog d;
        TDrawingConfiguration before;
        // With equal zooms Assign has no sizes to convert, so before is a true copy for the
        // comparison.
        before.FontZoom = d.S().FontZoom;
        before.Assign(d.S());
        d.F->RunOpenDialog = [&] { return c.file; };
        try {
            // The handler is called directly because it throws, and an exception must not pass
            // through Qt's signal delivery, which a click would involve.
            d.F->btnSelectStyleClick();
            ADD_FAILURE() << "no error";
        } catch (const EDrawingConfigLoadError &e) {
            // The exception's text is the bare file name, without further wording.
            EXPECT_EQ(std::string(e.what()), c.file);
        }
        EXPECT_TRUE(d.S().SameStyle(before));
        // The name box must still show the old style too, so a failed load may not fill the form
        // with half-read values.
        EXPECT_EQ(d.F->EditStyleName->text(), "Default Style");
    }
}

TEST(FormConfig, TabsChoosePagesAndHelp)
{
    Dialog d;
    std::vector<int> shown;
    // The hook captures a local vector by reference and is cleared after the loop, before that
    // vector goes out of scope.
    DiagramHelpHook = [&](int c) { shown.push_back(c); };
    for (int i = 0; i < 4; ++i) {
        d.F->TabSet->setCurrentIndex(i);
        EXPECT_EQ(d.F->Notebook->currentIndex(), i);
        d.F->HelpBtn->click();
    }
    DiagramHelpHook = nullptr;
    // Each page has its own help context, counting up from 2319: tab 0 gives 2319 and tab 3 gives
    // 2322.
    EXPECT_EQ(shown, (std::vector<int>{2319, 2320, 2321, 2322}));
}

// The element classes clicked in the sample against the font kind chosen.
TEST(FormConfig, SampleClickPicksTheFont)
{
    Dialog d;
    // The elements below are built on the sample's own drawing context, as those in the sample
    // are.
    TDDrawingContext &ctx = d.F->Sample->Context;
    struct Case {
        // A factory instead of a ready element, so each one is made just before its click and
        // freed at the end of its round.
        std::function<std::unique_ptr<TDGraphicContainer>()> make;
        TStyleFontKind kind;
    } cases[] = {
        {[&] { return std::make_unique<TDTextLineRoleNr>(1, nullptr, ctx); }, sfRoleNumbers},
        {[&] { return std::make_unique<TDTextLineColumnFix>("c", nullptr, ctx); }, sfColumnFixes},
        {[&] { return std::make_unique<TDTextLineOptionalMark>(true, nullptr, ctx); }, sfOPNNIndicators},
        {[&] { return std::make_unique<TDTextLineGroupingMark>(true, false, nullptr, ctx); }, sfGLIndicators},
        {[&] { return std::make_unique<TDTextLineFactTypeName>("F", false, false, nullptr, ctx); }, sfFactTypeNames},
        {[&] { return std::make_unique<TDTextLineUnicityNr>(1, nullptr, ctx); }, sfSubstRules},
        {[&] { return std::make_unique<TDTextLineTotalityNr>(1, nullptr, ctx); }, sfSubstRules},
        {[&] { return std::make_unique<TDTextLineInterConstraintNr>(1, nullptr, ctx); }, sfSubstRules},
        {[&] { return std::make_unique<TDTextLineLabelTypeName>("L", nullptr, ctx); }, sfLabelTypeNames},
        {[&] { return std::make_unique<TDSentences>(nullptr, nullptr, ctx); }, sfExpressions},
    };
    for (const auto &c : cases) {
        // Starts from a kind other than the expected one, or the check would pass without any
        // change: column fixes normally, role numbers when column fixes is itself expected.
        d.F->lbFontKinds->setCurrentRow(TFormConfig::ListIndexOf(sfColumnFixes == c.kind ? sfRoleNumbers : sfColumnFixes));
        d.F->lbFontKindsClick();
        auto e = c.make();
        // The handler gets a plain pointer and decides by the element's class; the element stays
        // owned by the test and is never added to the sample.
        d.F->SampleElementClick(e.get());
        EXPECT_EQ(d.F->CurrentKind, c.kind) << StyleFontKindNames[c.kind - 1];
        EXPECT_EQ(d.F->lbFontKinds->currentRow(), TFormConfig::ListIndexOf(c.kind));
    }
    // Anything else leaves the choice.
    d.F->lbFontKinds->setCurrentRow(TFormConfig::ListIndexOf(sfExpressions));
    d.F->lbFontKindsClick();
    // A value constraint line has no entry among the classes that pick a font, so the expressions
    // kind chosen before must remain.
    auto vc = std::make_unique<TDTextLineVC>("{ 1 }", 1, nullptr, ctx);
    d.F->SampleElementClick(vc.get());
    EXPECT_EQ(d.F->CurrentKind, sfExpressions);

    // The samples: nominalized fact type, fact type and label type.
    std::vector<TDOTFT *> samples;
    // Only the object and fact type elements are collected, in drawing order; the checks below
    // rely on that order.
    for (const auto &e : d.F->Sample->Elements())
        if (auto *o = dynamic_cast<TDOTFT *>(e.get()))
            samples.push_back(o);
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0]->Name, "Nominalized fact type");
    EXPECT_EQ(samples[0]->OTFTClass(), TDOTFTClass::NomFact);
    auto *fact = dynamic_cast<TDFact *>(samples[1]);
    ASSERT_NE(fact, nullptr);
    EXPECT_EQ(fact->Name, "Fact type");
    ASSERT_NE(fact->NameLine, nullptr);
    d.F->SampleElementClick(fact->NameLine);
    EXPECT_EQ(d.F->CurrentKind, sfFactTypeNames);
    // A click on the label type sample's name selects the label type name font.
    auto *label = dynamic_cast<TDLabel *>(samples[2]);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->NameLine, nullptr);
    // A press on the name in the sample window reaches the dialog.
    d.F->show();
    QApplication::processEvents();
    // Element positions are in drawing coordinates, while the mouse event wants window
    // coordinates, so the scroll position is subtracted: a centre at 150 scrolled by 20 is clicked
    // at 130.
    const QPoint at(label->NameLine->ElementCenterX() - d.F->Sample->HorzPosition(),
                    label->NameLine->ElementCenterY() - d.F->Sample->VertPosition());
    QTest::mouseClick(d.F->Sample, Qt::LeftButton, {}, at);
    EXPECT_EQ(d.F->CurrentKind, sfLabelTypeNames);
}

TEST(FormConfig, Screenshots)
{
    for (bool forDefaults : {false, true}) {
        Dialog d(forDefaults);
        for (int i = 0; i < 4; ++i) {
            d.F->TabSet->setCurrentIndex(i);
            SaveShot(d.F.get(), QString("formconfig_%1_page%2").arg(forDefaults ? "defaults" : "igd").arg(i));
            // The defaults mode is captured for its first page only, so a run writes five
            // pictures: four for the drawing's dialog and one for the defaults.
            if (forDefaults)
                break;
        }
    }
}

} // namespace
