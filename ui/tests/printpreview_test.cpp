// Print preview and print progress: page layout by orientation, the size, centre and fit choices,
// the painter's scale, and a progress window that the user cannot close.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include "support/uitest.h"
#include "ui/hgauge.h"
#include "ui/printpreview.h"

namespace {

// Supplies the printer state for as long as it lives. The source reads State at each call, so a
// test can change the printer halfway. Declare it before the preview, so that it is destroyed
// after it.
struct FakePrinter {
    TPrinterState State;
    FakePrinter()
    {
        State.Installed = true;
        State.Name = QStringLiteral("Office Laser");
        // At 300 dots per inch this is 2480 / 300 * 25.4 = 210 by 297 millimetres; the preview
        // shows one pixel for each.
        State.PageSize = QSize(2480, 3508);
        State.DpiX = 300;
        SetPrinterStateSource([this] { return State; });
    }
    // The source holds a pointer to this object and must not stay in place after it.
    ~FakePrinter() { SetPrinterStateSource(nullptr); }
};

TEST(PrintPreview, WithoutAPrinterNothingIsDrawnAndPrintIsDisabled)
{
    SetPrinterStateSource([] { return TPrinterState(); });
    int calls = 0;
    TFormPrintPreview preview(nullptr, QStringLiteral("Sales"), true);
    preview.DrawProc = [&](double &, bool, bool, QPainter &) { ++calls; };
    preview.DrawPreview();
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("Print Preview - Sales"));
    EXPECT_FALSE(preview.btnPrint->isEnabled());
    EXPECT_EQ(preview.lblPrinter->text(), QStringLiteral("No printers installed!"));
    EXPECT_TRUE(preview.Preview.isNull());
    EXPECT_EQ(calls, 0);
    // Without a printer the page falls back to upright 210 by 297.
    EXPECT_EQ(preview.pnlPage->size(), QSize(210, 297));
    SetPrinterStateSource(nullptr);

    TFormPrintPreview plain(nullptr, QString(), false);
    EXPECT_EQ(plain.windowTitle(), QStringLiteral("Print Preview"));
    EXPECT_TRUE(plain.seSize->isHidden());
    EXPECT_TRUE(plain.cbFitToPage->isHidden());
}

TEST(PrintPreview, LandscapeSwapsThePageAndRedraws)
{
    FakePrinter printer;
    int calls = 0;
    TFormPrintPreview preview(nullptr, QStringLiteral("D"), true);
    preview.DrawProc = [&](double &, bool, bool, QPainter &Canvas) {
        ++calls;
        // The printer page maps onto the bitmap.
        EXPECT_EQ(Canvas.window().size(), printer.State.PageSize);
    };
    preview.RefreshPrinterInfo();
    EXPECT_EQ(preview.lblPrinter->text(), QStringLiteral("Office Laser"));
    EXPECT_TRUE(preview.btnPrint->isEnabled());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(preview.Preview.size(), QSize(210, 297));
    // 300 dots per inch / 0.0254 metres = 11811 dots per metre.
    EXPECT_EQ(preview.Preview.dotsPerMeterX(), 11811); // 300 dpi: text measured as on paper

    printer.State.Landscape = true;
    printer.State.PageSize = QSize(3508, 2480);
    // The empty handler stands for a user who has just chosen landscape: State is already changed,
    // and the click makes the preview read it again.
    preview.OnPrinterSetup = [] {};
    preview.btnPrinter->click();
    EXPECT_TRUE(preview.Landscape);
    EXPECT_EQ(preview.pnlPage->size(), QSize(297, 210));
    // The right shadow is 7 pixels wide, starts at the page's right edge and sits 7 lower than its
    // top.
    EXPECT_EQ(preview.pnlShadowRight->geometry(),
              QRect(preview.pnlPage->x() + 297, preview.pnlPage->y() + 7, 7, 210));
    EXPECT_EQ(preview.Preview.size(), QSize(297, 210));
    EXPECT_EQ(calls, 2);
}

TEST(PrintPreview, SizeCentreAndFitChoices)
{
    FakePrinter printer;
    std::vector<std::tuple<double, bool, bool>> draws;
    double fitScale = 0;
    TFormPrintPreview preview(nullptr, QStringLiteral("D"), true);
    preview.DrawProc = [&](double &Scale, bool Center, bool Fit, QPainter &) {
        // The scale is recorded as it comes in, before the painter may replace it through the
        // reference.
        draws.emplace_back(Scale, Center, Fit);
        if (Fit && fitScale > 0)
            Scale = fitScale;
    };
    // Fit to page implies centring, so it checks Centre and locks it.
    preview.cbFitToPage->click();
    EXPECT_TRUE(preview.CenterChecked());
    EXPECT_FALSE(preview.cbCenter->isEnabled());
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.back(), std::make_tuple(1.0, true, true));

    size_t before = draws.size();
    // Sizes of 0 and 1001 are outside what is accepted: they neither redraw nor end the fit.
    preview.seSize->setValue(0);
    preview.seSize->setValue(1001);
    EXPECT_EQ(draws.size(), before);
    EXPECT_TRUE(preview.FitToPageChecked());

    // A valid size ends the fit and frees Centre, which stays checked. 150 percent reaches the
    // painter as 1.5.
    preview.seSize->setValue(150);
    EXPECT_FALSE(preview.FitToPageChecked());
    EXPECT_TRUE(preview.cbCenter->isEnabled());
    EXPECT_EQ(draws.back(), std::make_tuple(1.5, true, false));
    EXPECT_DOUBLE_EQ(preview.Scale, 1.5);

    // A painter that fits the page sets the scale, and the size edit shows it.
    fitScale = 0.73;
    preview.cbFitToPage->click();
    EXPECT_EQ(preview.seSize->value(), 73);
    EXPECT_DOUBLE_EQ(preview.Scale, 0.73);
    preview.cbCenter->setEnabled(true);
    preview.cbFitToPage->click(); // off again: Centre becomes available
    EXPECT_TRUE(preview.cbCenter->isEnabled());
}

TEST(PrintProgress, CountsPagesAndCannotBeClosedByTheUser)
{
    auto *progress = TFormPrintProgress::CreateProgress(nullptr, QStringLiteral("Diagram: Sales"), 3);
    EXPECT_EQ(progress->windowTitle(), QStringLiteral("Printing..."));
    EXPECT_EQ(progress->lblName->text(), QStringLiteral("Diagram: Sales"));
    EXPECT_EQ(progress->Gauge->MaxValue(), 3);
    progress->show();
    progress->StepProgress();
    progress->StepProgress();
    EXPECT_EQ(progress->Gauge->Progress(), 2);
    // close reports false because the window refuses it. Escape goes through reject, which would
    // normally hide a dialog, so that way is checked as well.
    EXPECT_FALSE(progress->close());
    progress->reject(); // Escape
    EXPECT_TRUE(progress->isVisible());
    int aborts = 0;
    progress->OnAbort = [&] { ++aborts; };
    // Cancel only calls OnAbort; the window stays up until its owner deletes it.
    progress->btnCancel->click();
    EXPECT_EQ(aborts, 1);
    EXPECT_TRUE(progress->isVisible());
    // The window has no parent to delete it, so the test does.
    delete progress;
}

} // namespace
