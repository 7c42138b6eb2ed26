// The alignment dialog and the align tool window, driven headless; both end in the drawing's
// alignment of its element selection.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <vector>

#include "diagram/canvas/drawing.h"
#include "diagram/core/selectedlist.h"
#include "diagram/forms/aligndialog.h"
#include "diagram/forms/alignrollup.h"

namespace {

// QApplication keeps references to argc and argv, so they are members that live as long as the
// application and not locals of SetUp.
struct QtEnv : ::testing::Environment {
    int argc = 1;
    char name[24] = "diagram_forms_test";
    char *argv[2] = {name, nullptr};
    QApplication *app = nullptr;
    void SetUp() override { app = new QApplication(argc, argv); }
    void TearDown() override
    {
        // Events still queued are delivered while the application exists.
        QApplication::processEvents();
        delete app;
    }
};
// Runs during static initialisation, before the tests start; googletest takes ownership of the
// environment and deletes it.
const auto *env = ::testing::AddGlobalTestEnvironment(new QtEnv);

// ASSERT needs a function returning void, and a failure leaves only this function: the calling
// test goes on.
void SaveShot(QWidget *w, const char *name)
{
    const QString dir = QString::fromUtf8(ORV_BINARY_DIR) + "/screenshots";
    QDir().mkpath(dir);
    w->show();
    // Lets the show and layout events run, so the grab sees the finished window.
    QApplication::processEvents();
    const QPixmap pm = w->grab();
    ASSERT_FALSE(pm.isNull());
    EXPECT_TRUE(pm.save(dir + "/" + name + ".png"));
}

struct Box : TDGraphicContainer {
    // Turns a centre into bounds of 20 by 10: (300, 50) gives left 290 and top 45. CalcLayout is
    // empty, so it leaves these bounds alone.
    Box(TDDrawingContext &d, int cx, int cy) : TDGraphicContainer(nullptr, d) { SetBounds(cx - 10, cy - 5, 20, 10); }
    void CalcLayout() override {}
};

// A designer that passes the codes to its drawing, as the designer window does.
struct Designer : TDAlignTarget {
    TDrawing Drawing{nullptr, 2000, 2000};
    std::vector<std::pair<uint8_t, uint8_t>> Calls;
    Box *A, *B, *C;
    Designer()
    {
        // The drawing owns the boxes; A, B and C only point to them. B is second in the selection
        // but lowest on the page, so a spacing by position would give other results than one by
        // selection order.
        A = Drawing.Add(std::make_unique<Box>(Drawing.Context, 300, 50));
        B = Drawing.Add(std::make_unique<Box>(Drawing.Context, 100, 200));
        C = Drawing.Add(std::make_unique<Box>(Drawing.Context, 200, 90));
        for (Box *b : {A, B, C})
            Drawing.Selection.Select(b);
    }
    void Align(uint8_t h, uint8_t v) override
    {
        // Recorded before forwarding, so a test can compare the codes apart from what the drawing
        // does with them.
        Calls.push_back({h, v});
        Drawing.Align(h, v);
    }
};

TEST(AlignDialog, ItemIndexesGiveTheDrawingsCodes)
{
    const uint8_t horizontal[] = {acNone, acLeft, acCenters, acRight, acSpace};
    const uint8_t vertical[] = {acNone, acTops, acCenters, acBottoms, acSpace};
    TFAlignDialog dlg;
    EXPECT_EQ(dlg.windowTitle(), "Alignment");
    EXPECT_EQ(dlg.HorizontalIndex(), 0);
    EXPECT_EQ(dlg.VerticalIndex(), 0);
    // The two groups are stepped in opposite directions, so mixing them up would show: at i = 1
    // the horizontal code is acLeft and the vertical one acBottoms.
    for (int i = 0; i < 5; ++i) {
        dlg.rgHorizontal->button(i)->click();
        dlg.rgVertical->button(4 - i)->click();
        EXPECT_EQ(dlg.HorizontalCode(), horizontal[i]) << i;
        EXPECT_EQ(dlg.VerticalCode(), vertical[4 - i]) << i;
    }
    const char *hTexts[] = {"&No change", "&Left sides", "&Centers", "&Right sides", "&Space equally"};
    const char *vTexts[] = {"N&o change", "&Tops", "C&enters", "&Bottoms", "Sp&ace equally"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(dlg.rgHorizontal->button(i)->text(), hTexts[i]);
        EXPECT_EQ(dlg.rgVertical->button(i)->text(), vTexts[i]);
    }
}

TEST(AlignDialog, OkHandsOnTheCodesAndCancelNothing)
{
    // Start values that the first run has to replace.
    uint8_t h = 99, v = 99;
    // ExecuteAlignDialog blocks in its modal loop, so the clicks are queued beforehand and run
    // inside that loop, where the dialog is the active modal widget.
    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<TFAlignDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        QTest::mouseClick(dlg->rgHorizontal->button(3), Qt::LeftButton); // right sides
        QTest::mouseClick(dlg->rgVertical->button(2), Qt::LeftButton);   // centres
        SaveShot(dlg, "AlignDialog");
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(ExecuteAlignDialog(nullptr, h, v));
    EXPECT_EQ(h, acRight);
    EXPECT_EQ(v, acCenters);

    // The second run picks left sides and then cancels. h and v still hold the first run's codes,
    // so finding them unchanged shows that the choice was dropped.
    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<TFAlignDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        QTest::mouseClick(dlg->rgHorizontal->button(1), Qt::LeftButton);
        QTest::mouseClick(dlg->btnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(ExecuteAlignDialog(nullptr, h, v));
    EXPECT_EQ(h, acRight);
    EXPECT_EQ(v, acCenters);
}

TEST(AlignRollup, ButtonsHandTheirCodesToTheActiveDesigner)
{
    // Created without a parent, so the test deletes it itself at the end.
    auto *rollup = TFBasic::Create<TFAlignRollup>(nullptr);
    EXPECT_EQ(FAlignRollup, rollup);
    EXPECT_EQ(rollup->windowTitle(), "Align");
    EXPECT_EQ(rollup->WindowID, 205);
    EXPECT_EQ(rollup->PanelRoll_UpAndDown->objectName(), "PanelRoll_UpAndDown");

    // No designer active: every button disabled, a click reaches nobody.
    const std::vector<QToolButton *> buttons{rollup->btnLeft, rollup->btnHCenter, rollup->btnHSpace,
                                             rollup->btnRight, rollup->btnTop, rollup->btnVCenter,
                                             rollup->btnVSpace, rollup->btnBottom};
    for (QToolButton *b : buttons)
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    Designer designer;
    bool active = true;
    // The callback refers to the locals active and designer, so the rollup has to be deleted
    // before they go out of scope. Clearing active later stands for a designer that is no longer
    // there.
    rollup->ActiveDesigner = [&]() -> TDAlignTarget * { return active ? &designer : nullptr; };
    rollup->UpdateButtons();
    for (QToolButton *b : buttons)
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    rollup->show();
    rollup->SetRolledUp(false);
    SaveShot(rollup, "AlignRollup");

    // The clicks follow the order of the buttons vector, and expected lists the codes in that same
    // order. Each button sets one direction and passes acNone for the other.
    for (QToolButton *b : buttons)
        QTest::mouseClick(b, Qt::LeftButton);
    const std::vector<std::pair<uint8_t, uint8_t>> expected{
        {acLeft, acNone}, {acCenters, acNone}, {acSpace, acNone},  {acRight, acNone},
        {acNone, acTops}, {acNone, acCenters}, {acNone, acSpace}, {acNone, acBottoms},
    };
    EXPECT_EQ(designer.Calls, expected);

    EXPECT_EQ(rollup->btnLeft->toolTip(), "Align left edges");
    EXPECT_EQ(rollup->btnLeft->statusTip(), "Align the left edges of selected OTFTs.");
    EXPECT_EQ(rollup->btnHSpace->statusTip(),
              "Horizontally line up the selected OTFTs equidistant from each other.");

    active = false;
    rollup->UpdateButtons();
    EXPECT_FALSE(rollup->btnTop->isEnabled());
    // Calls the handler directly, since a disabled button would swallow the click: without a
    // designer the handler itself must pass nothing on.
    rollup->AlignClick(acLeft, acNone);
    EXPECT_EQ(designer.Calls.size(), expected.size());

    delete rollup;
    // Deleting the window also has to clear the global pointer, or it would dangle.
    EXPECT_EQ(FAlignRollup, nullptr);
}

TEST(AlignRollup, DrawingAlignsItsSelection)
{
    Designer d;
    // Horizontally, B and C move to the x of A, the first selected. Vertically, the centres 50,
    // 200 and 90 span 50 to 200, so the step is (200 - 50) / 2 = 75; B moves up from 200 to 125
    // and C down from 90 to 200.
    d.Align(acCenters, acSpace);
    EXPECT_EQ(d.B->ElementCenterX(), 300);
    EXPECT_EQ(d.C->ElementCenterX(), 300);
    // Spaced vertically in selection order: 50, 125, 200.
    EXPECT_EQ(d.A->ElementCenterY(), 50);
    EXPECT_EQ(d.B->ElementCenterY(), 125);
    EXPECT_EQ(d.C->ElementCenterY(), 200);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr); // the hourglass is gone again
}

} // namespace
