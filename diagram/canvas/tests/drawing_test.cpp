/*
 * Exercises TDrawing as a live Qt widget: starting zoom, pixels painted to the screen and through
 * a scaled device, zooming, and mouse selection and dragging. QtEnv has to set up the QApplication
 * first, since no widget can exist without one. Each test then builds its own TDrawing, fills it
 * with BoxElement where it needs content, and compares pixels or positions with numbers worked out
 * by hand. Painting runs from render or PaintTo to BoxElement::Draw, which maps element
 * coordinates through the ToDevice calls, so a wrong scroll, scale or offset shows up as a wrong
 * pixel.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include "diagram/canvas/drawing.h"
#include "expressions/expcache.h"
#include "grammar/igdatabase.h"
#include "grammar/tests/support/igfixture.h"

namespace {

// A framed box with a diagonal, painted through the device transforms.
struct BoxElement : TDGraphicContainer {
    // Handed back by SnapsToGrid: true makes the box land on grid points as the zoom test expects
    // of otft, false leaves it exactly where it is put.
    bool Grid;
    QColor Fill;
    BoxElement(TDDrawingContext &d, bool grid, QColor fill = Qt::white) : TDGraphicContainer(nullptr, d), Grid(grid), Fill(fill) {}
    void CalcLayout() override {}
    bool SnapsToGrid() const override { return Grid; }
    void Draw(TDCanvas &c) override
    {
        c.BrushClear = false;
        // Red goes in the low byte and blue in the third, the reverse of Qt's QRgb; that is why
        // 0x0000FF below is red.
        c.BrushColour = uint32_t(Fill.red() | Fill.green() << 8 | Fill.blue() << 16);
        c.PenColour = clBlack;
        c.Rectangle(ToDeviceX(0), ToDeviceY(0), ToDeviceXEnd(Width), ToDeviceYEnd(Height));
        c.PenColour = 0x0000FF; // red
        // Ends at Width - 1 and Height - 1, the last pixel inside the box, so the diagonal does
        // not spill past the frame.
        c.Line(ToDeviceX(0), ToDeviceY(0), ToDeviceX(Width - 1), ToDeviceY(Height - 1));
    }
};

struct QtEnv : ::testing::Environment {
    int argc = 1;
    char name[20] = "diagram_canvas_test";
    // QApplication keeps references to argc and argv, so they are members that live as long as the
    // environment, not locals of SetUp.
    char *argv[2] = {name, nullptr};
    QApplication *app = nullptr;
    void SetUp() override { app = new QApplication(argc, argv); }
    void TearDown() override
    {
        // Events still queued are handled while the application exists.
        QApplication::processEvents();
        delete app; // before static destructors run
    }
};
// Registered during static initialisation, before the tests run; googletest takes ownership of the
// environment and deletes it.
const auto *env = ::testing::AddGlobalTestEnvironment(new QtEnv);

using DrawingTest = ::testing::Test;

TEST_F(DrawingTest, StartsAtFullSizeOrPreviewSize)
{
    TDrawing d(nullptr, 3000, 2000);
    EXPECT_EQ(d.Zoom, 37);
    // The grid step is half the zoom unit, rounded down: 37 gives 18, and 49 gives a half unit of
    // 24 below.
    EXPECT_EQ(d.Geometry().GridX, 18);
    TDrawing preview(nullptr, 500, 500, true);
    EXPECT_EQ(preview.Zoom, 49);
    EXPECT_EQ(preview.Geometry().HalfUnit, 24);
}

TEST_F(DrawingTest, PrimitivesLandOnTheirPixels)
{
    TDrawing d(nullptr, 400, 300);
    d.resize(200, 100);
    auto *b = d.Add(std::make_unique<BoxElement>(d.Context, false, QColor(Qt::yellow)));
    b->SetBounds(10, 20, 30, 15); // covers x 10..39, y 20..34
    QImage img(200, 100, QImage::Format_RGB32);
    d.render(&img);
    struct Px {
        int x, y;
        QRgb colour;
    };
    const Px px[] = {
        {9, 27, qRgb(255, 255, 255)},  // left of the frame
        {10, 27, qRgb(0, 0, 0)},       // left edge
        {39, 27, qRgb(0, 0, 0)},       // right edge, last pixel of the width
        {40, 27, qRgb(255, 255, 255)}, // just outside
        {25, 34, qRgb(0, 0, 0)},       // bottom edge
        {25, 35, qRgb(255, 255, 255)},
        {30, 22, qRgb(255, 255, 0)},   // fill
        {20, 24, qRgb(255, 0, 0)},     // on the diagonal (10 + 2 * 5, 20 + 5 * 14/29 ~ 22..24)
    };
    for (const Px &p : px) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        // At x = 20 the diagonal is 10 of 29 steps along, so y is about 20 + 10 * 14 / 29 = 24.8.
        // Scanning 22 to 26 keeps the check independent of how the line is rounded to pixels.
        if (p.colour == qRgb(255, 0, 0)) {
            bool red = false;
            for (int y = 22; y <= 26; ++y)
                red |= img.pixel(p.x, y) == p.colour;
            EXPECT_TRUE(red);
        } else
            EXPECT_EQ(img.pixel(p.x, p.y), p.colour);
    }

    // Scrolled: page point minus the scroll positions.
    d.SetHorzPosition(10);
    // Wiped so that pixels of the first render cannot satisfy the checks. The frame's columns 10
    // and 39 move to 0 and 29.
    img.fill(Qt::white);
    d.render(&img);
    EXPECT_EQ(img.pixel(0, 27), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(29, 27), qRgb(0, 0, 0));
}

TEST_F(DrawingTest, PaintToScalesThroughTheDevice)
{
    TDrawing d(nullptr, 400, 300);
    auto *b = d.Add(std::make_unique<BoxElement>(d.Context, false));
    b->SetBounds(10, 10, 20, 10);
    // Device x is page x * 2 - 20: the left edge 10 goes to 0, and the end 10 + 20 = 30 goes to
    // 40.
    d.Context.Device.ScaleX = 2.0;
    d.Context.Device.ScaleY = 2.0;
    d.Context.Device.OffsetX = -20;
    d.Context.Device.OffsetY = -20;
    QImage img(100, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The inner scope ends the painter before the image's pixels are read.
        QPainter p(&img);
        d.PaintTo(p);
    }
    EXPECT_FALSE(d.Context.Device.DeviceMode);
    EXPECT_EQ(img.pixel(0, 10), qRgb(0, 0, 0));  // left edge at device 0
    EXPECT_EQ(img.pixel(39, 10), qRgb(0, 0, 0)); // right edge at device 40 - 1
    EXPECT_EQ(img.pixel(41, 10), qRgb(255, 255, 255));
}

TEST_F(DrawingTest, ZoomScalesAboutTheViewCentreAndSnaps)
{
    TDrawing d(nullptr, 3000, 2000);
    d.resize(800, 600);
    d.show();
    QApplication::processEvents();
    d.ScrollCenterTo(400, 300); // positions 0, 0: centre (400, 300)
    auto *text = d.Add(std::make_unique<BoxElement>(d.Context, false));
    text->SetBounds(0, 0, 20, 10);
    text->MoveCenterTo(500, 300);
    auto *still = d.Add(std::make_unique<BoxElement>(d.Context, false));
    still->SetBounds(0, 0, 20, 10);
    still->MoveCenterTo(400, 300);
    auto *otft = d.Add(std::make_unique<BoxElement>(d.Context, true));
    otft->SetBounds(0, 0, 36, 18);
    otft->MoveCenterTo(450, 330);
    int moved = 0;
    // Hooked up after the box is placed, so the count covers the zoom alone.
    otft->OnMoved = [&](TDGraphicContainer *) { ++moved; };
    // The factor is 74 / 37 = 2 about (400, 300): text goes from x 500 to 400 + 100 * 2 = 600,
    // while still sits on the centre and stays.
    d.SetZoom(74);
    EXPECT_EQ(d.Geometry().GridX, 37);
    EXPECT_EQ(d.Geometry().GridY, 18); // HalfUnit 37 shr 1
    EXPECT_EQ(text->ElementCenterX(), 600);
    EXPECT_EQ(text->ElementCenterY(), 300);
    EXPECT_EQ(still->ElementCenterX(), 400);
    // (450, 333) on the grid of zoom 37 scales to (500, 366), then snaps: 500 + 18 -> 518, 366 + 9 -> 360.
    EXPECT_EQ(otft->ElementCenterX(), 518);
    // Snapping adds half a step and rounds down to a multiple: 366 + 9 = 375 gives 20 * 18 = 360.
    EXPECT_EQ(otft->ElementCenterY(), 360);
    EXPECT_EQ(moved, 0) << "bulk moves are not reported";

    // A large factor far from the centre stays on the page.
    auto *far = d.Add(std::make_unique<BoxElement>(d.Context, false));
    // Its centre is near x 2890, so scaling by 150 / 74, about 2, would carry it well beyond the
    // page width of 3000.
    far->SetBounds(2880, 1900, 20, 10);
    d.SetZoom(150);
    for (auto *e : {text, still, far}) {
        EXPECT_GE(e->Left, 0);
        EXPECT_GE(e->Top, 0);
        EXPECT_LE(e->Left + e->Width, 3000);
        EXPECT_LE(e->Top + e->Height, 2000);
    }
    EXPECT_EQ(far->Left + far->Width, 3000) << "far right of the centre: held at the page edge";
    EXPECT_EQ(far->Top + far->Height, 2000);
}

TEST_F(DrawingTest, MouseSelectsAndDragsAndScreenshot)
{
    // Only a drawing bound to a grammar takes the mouse.
    InitGrammarTestEnvironment();
    // The grammar and the cache are declared before the drawing, which receives plain pointers to
    // them, so both outlive it.
    auto grammar = TMG::Create();
    TExpCache cache;
    TDrawing d(nullptr, 1000, 800, false, grammar.get(), &cache);
    d.resize(300, 200);
    auto *a = d.Add(std::make_unique<BoxElement>(d.Context, false, QColor(200, 230, 255)));
    a->SetBounds(20, 20, 60, 30);
    auto *b = d.Add(std::make_unique<BoxElement>(d.Context, false, QColor(255, 230, 200)));
    b->SetBounds(150, 100, 60, 30);
    d.show();
    // Rubber band over b.
    QTest::mousePress(&d, Qt::LeftButton, {}, QPoint(140, 90));
    // The band from (140, 90) to (160, 110) covers just a corner of b, which starts at (150, 100);
    // overlapping is enough to select.
    QTest::mouseMove(&d, QPoint(160, 110));
    // Built by hand to state that the left button is held: a move has no changing button, hence
    // NoButton first and LeftButton in the held set.
    QMouseEvent move(QEvent::MouseMove, QPointF(160, 110), QPointF(160, 110), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&d, &move);
    QTest::mouseRelease(&d, Qt::LeftButton, {}, QPoint(160, 110));
    EXPECT_TRUE(d.Selection.IsSelected(b));
    EXPECT_FALSE(d.Selection.IsSelected(a));

    // Drag a by 40, 30 with the button held.
    QTest::mousePress(&d, Qt::LeftButton, {}, QPoint(30, 30));
    // The press alone moves the selection from b to a, before any dragging.
    EXPECT_TRUE(d.Selection.IsSelected(a));
    EXPECT_FALSE(d.Selection.IsSelected(b));
    for (QPoint p : {QPoint(31, 30), QPoint(70, 60)}) {
        QMouseEvent ev(QEvent::MouseMove, QPointF(p), QPointF(p), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&d, &ev);
    }
    QImage shot(d.size(), QImage::Format_RGB32);
    d.render(&shot); // outline visible mid-drag
    // Kept for looking at by eye; no expectation depends on the picture.
    shot.save(QString(ORV_BINARY_DIR) + "/diagram_canvas_drag.png");
    QTest::mouseRelease(&d, Qt::LeftButton, {}, QPoint(70, 60));
    // From the press at (30, 30) to (70, 60) is 40, 30, so the corner goes from (20, 20) to (60,
    // 50), unsnapped because Grid is false.
    EXPECT_EQ(a->Left, 60);
    EXPECT_EQ(a->Top, 50);
    EXPECT_EQ(d.DragOutline, nullptr);
}

} // namespace
