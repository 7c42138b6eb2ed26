// Tool windows: caption geometry in both looks, rolling up and down, the caption buttons under the
// mouse, default and stored positions.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "shell/settings/config.h"
#include "support/uitest.h"
#include "ui/tinycap.h"

namespace {

// Passes its id and designed rectangle through, so that a test chooses whether a position is
// stored and which height counts as unrolled.
class Palette : public TTinyCaptionBox {
public:
    Palette(int16_t Id, const QRect &Designed) : TTinyCaptionBox(nullptr, Id)
    {
        setWindowTitle("Constraints");
        setGeometry(Designed);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *panel = new QLabel("palette contents", this);
        panel->setObjectName("PanelRoll_UpAndDown");
        layout->addWidget(panel);
    }
};

struct TinyCaption : ::testing::Test {
    // TinyMetrics returns one shared object, and the palette's constructor computes CaptionHeight
    // from it. The fixed value has to be set before a palette is created; it makes the expected
    // pixels independent of the style's title bar height.
    void SetUp() override
    {
        TinyMetrics().CaptionCY = 20; // caption height 20 * 75 / 100 - 1 = 14
        WindowsNewLook = true;
    }
    void TearDown() override { WindowsNewLook = true; }
};

// Records the heights a widget passes through.
struct HeightLog : QObject {
    std::vector<int> heights;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // The resize event arrives after the geometry has changed, so height() is already the new
        // value. Returning false lets the widget handle the event as usual.
        if (e->type() == QEvent::Resize)
            heights.push_back(static_cast<QWidget *>(o)->height());
        return false;
    }
};

} // namespace

TEST_F(TinyCaption, ButtonGeometryInBothLooks)
{
    struct Case {
        bool newLook, rollable;
        QRect close, roll;
        int hitAtRoll;
    };
    // Window 200 wide, frame 1: caption from x 1 to 199, y 1 to 15, buttons down to y 14.
    const Case cases[] = {
        {true, true, QRect(186, 1, 14, 13), QRect(172, 1, 14, 13), HTMINBUTTON},
        {true, false, QRect(185, 1, 14, 13), QRect(171, 1, 14, 13), HTCAPTION},
        {false, true, QRect(0, 1, 14, 13), QRect(186, 1, 14, 13), HTMINBUTTON},
        {false, false, QRect(1, 1, 14, 13), QRect(185, 1, 14, 13), HTCAPTION},
    };
    for (const Case &c : cases) {
        // The trace number names the case: 3 is new look and rollable, 2 new look alone, 1
        // rollable alone, 0 neither.
        SCOPED_TRACE(c.newLook * 2 + c.rollable);
        WindowsNewLook = c.newLook;
        auto *p = TFBasic::Create<Palette>(-1, QRect(300, 100, 200, 150));
        p->SetRollable(c.rollable);
        EXPECT_EQ(p->CaptionHeight, 14);
        EXPECT_EQ(p->CaptionRect(), QRect(1, 1, 198, 14));
        EXPECT_EQ(p->CloseButtonRect(), c.close);
        EXPECT_EQ(p->RollButtonRect(), c.roll);
        EXPECT_EQ(p->HitTest(c.close.center()), HTSYSMENU);
        EXPECT_EQ(p->HitTest(c.roll.center()), c.hitAtRoll);
        EXPECT_EQ(p->HitTest(QPoint(100, 7)), HTCAPTION);
        delete p;
    }
}

// Scans the caption image for the first column with a pixel that is not the active background.
// With the narrow title "I" in an image 198 wide, the new look starts the text at x 3, and the old
// look centres it near x 99.
TEST_F(TinyCaption, TitlePlacementFollowsTheLook)
{
    for (bool newLook : {true, false}) {
        WindowsNewLook = newLook;
        auto *p = TFBasic::Create<Palette>(-1, QRect(300, 100, 200, 150));
        p->setWindowTitle("I");
        QImage img = p->CaptionImage(true);
        // Button rectangles are in window coordinates, the caption image starts at the frame.
        int from = WindowsNewLook ? 0 : p->CloseButtonRect().right();
        int to = p->RollButtonRect().left() - 1;
        int first = -1;
        // The scan begins after the left close button in the old look and stops before the roll
        // button, whose pixels would count as text. The last row is left out because a black line
        // is drawn there.
        for (int x = from; x < to && first < 0; ++x)
            for (int y = 0; y < img.height() - 1; ++y)
                if (QColor(img.pixel(x, y)) != QColor(0, 0, 128)) {
                    first = x;
                    break;
                }
        if (newLook)
            EXPECT_LT(first, 12);
        else
            EXPECT_GT(first, 80);
        delete p;
    }
}

TEST_F(TinyCaption, RollsUpAndDownInTwentyPixelSteps)
{
    auto *p = TFBasic::Create<Palette>(204, QRect(300, 100, 180, 200));
    EXPECT_TRUE(p->RolledUp);
    EXPECT_EQ(p->height(), 15);
    EXPECT_EQ(p->UnrolledHeight, 200);
    p->show();
    // Installed after show, so that the log holds the rolling steps and not the resize that comes
    // with showing.
    HeightLog log;
    p->installEventFilter(&log);
    p->SetRolledUp(false);
    EXPECT_EQ(p->height(), 200);
    // The rolled up height is 14 + 1 = 15, so the first step down gives 35; the last one lands on
    // the stored height.
    EXPECT_EQ(log.heights.front(), 35);
    EXPECT_EQ(log.heights.back(), 200);
    QWidget *panel = p->findChild<QWidget *>("PanelRoll_UpAndDown");
    EXPECT_EQ(p->RollPanel, panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(p->MinTrackHeight(), 75);

    log.heights.clear();
    p->SetRolledUp(true);
    std::vector<int> expected;
    // Steps of 20 go on while the height is above 35: from 200 down to 40 and then 20. The final
    // step sets 15.
    for (int h = 180; h >= 20; h -= 20)
        expected.push_back(h);
    expected.push_back(15);
    EXPECT_EQ(log.heights, expected);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(p->MinTrackHeight(), 15);

    // A new unrolled height applies only when rolled down.
    p->SetUnrolledHeight(120);
    EXPECT_EQ(p->height(), 15);
    p->SetRolledUp(false);
    EXPECT_EQ(p->height(), 120);
    p->SetUnrolledHeight(90);
    EXPECT_EQ(p->height(), 90);
    p->removeEventFilter(&log);
    delete p;
}

TEST_F(TinyCaption, RollButtonClickedWithTheMouse)
{
    auto *p = TFBasic::Create<Palette>(-1, QRect(300, 100, 180, 200));
    p->show();
    // The same point serves both clicks: the button's place depends on the width and not on the
    // height, which is all that rolling changes.
    QPoint roll = p->RollButtonRect().center();
    QTest::mouseClick(p, Qt::LeftButton, {}, roll);
    EXPECT_FALSE(p->RolledUp);
    EXPECT_EQ(p->height(), 200);
    QTest::mouseClick(p, Qt::LeftButton, {}, roll);
    EXPECT_TRUE(p->RolledUp);
    delete p;
}

TEST_F(TinyCaption, CloseButtonActsOnlyWhenReleasedOverIt)
{
    auto *p = TFBasic::Create<Palette>(-1, QRect(300, 100, 180, 200));
    p->show();
    p->SetRolledUp(false);
    QPoint close = p->CloseButtonRect().center();
    // Below the caption, in the client area. The window has to be rolled down for this, as a
    // rolled up one is 15 pixels high.
    QPoint away(60, 80);

    QTest::mousePress(p, Qt::LeftButton, {}, close);
    EXPECT_EQ(p->PressedButton, HTSYSMENU);
    EXPECT_TRUE(p->PressedShown);
    QTest::mouseMove(p, away);
    EXPECT_FALSE(p->PressedShown); // the button pops up
    QTest::mouseRelease(p, Qt::LeftButton, {}, away);
    EXPECT_EQ(p->PressedButton, 0);
    EXPECT_TRUE(p->isVisible());

    QTest::mousePress(p, Qt::LeftButton, {}, close);
    QTest::mouseMove(p, away);
    QTest::mouseMove(p, close);
    EXPECT_TRUE(p->PressedShown);
    QTest::mouseRelease(p, Qt::LeftButton, {}, close);
    EXPECT_FALSE(p->isVisible());
    delete p;
}

TEST_F(TinyCaption, DefaultPositionBesideTheMainWindowAndStoredPositionOnly)
{
    TConfig config("/nonexistent/orvande.cfg");
    TConfigPlacementStore<TConfig, TWindowRect> store(&config);
    SetPlacementStore(&store);
    TTestMDIFrame frame; // main window from x 100, 900 wide
    // The designed corner (0, 0) counts as not placed, so Loaded puts the window 20 pixels inside
    // the main window's right edge: x 830. The top of 110 belongs to id 203.
    auto *p = TFBasic::Create<Palette>(203, QRect(0, 0, 150, 120));
    EXPECT_EQ(p->Bounds().topLeft(), QPoint(100 + 900 - 150 - 20, 110));
    p->SetRolledUp(false);
    p->SetBounds(QRect(40, 300, 150, 120));
    delete p;

    // The stored position is kept, the designed size is taken again.
    p = TFBasic::Create<Palette>(203, QRect(0, 0, 170, 140));
    EXPECT_EQ(p->Bounds().topLeft(), QPoint(40, 300));
    EXPECT_EQ(p->UnrolledHeight, 140);
    EXPECT_EQ(p->width(), 170);
    delete p;
    // The store is a local object, so the global pointer to it has to be cleared before the test
    // returns.
    SetPlacementStore(nullptr);
}
