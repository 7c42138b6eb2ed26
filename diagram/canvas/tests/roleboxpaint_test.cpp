#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "diagram/canvas/drawing.h"
#include "diagram/elements/role.h"
#include "diagram/elements/unicity.h"

namespace {

struct QtEnv : ::testing::Environment {
    int argc = 1;
    char name[24] = "roleboxpaint_test";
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

// The style sample fact type: role boxes 4.0 (G and L) and 5.0 under uniqueness constraint 2 over 4.0.
struct SampleFact : TDGraphicContainer, TDRoleRowOwner {
    TDRoles *Row;
    TDUnicities *Bars;
    explicit SampleFact(TDDrawingContext &d) : TDGraphicContainer(nullptr, d)
    {
        Row = Adopt(TDRoles::CreateSample(this, d));
        Bars = Adopt(TDUnicities::CreateSample(Row, this, d));
    }
    int32_t GetFactIGId() const override { return 2; }
    void CalcLayout() override {}
    void MoveTo(int x, int y) override
    {
        TDGraphicContainer::MoveTo(x, y);
        Row->MoveTo(x, y);
        Bars->MoveTo(x, y - Bars->Height);
        SetBounds(x, y, Row->Width, Row->Height);
    }
};

QImage Render(TDrawing &d)
{
    QImage img(d.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    d.render(&img);
    return img;
}

bool AnyDark(const QImage &img, int x1, int y1, int x2, int y2)
{
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (qGray(img.pixel(x, y)) < 128)
                return true;
    return false;
}

TEST(RoleBoxPaintTest, BoxesBarsAndNumbersLandOnTheirPixels)
{
    TDrawing d(nullptr, 400, 300);
    d.resize(200, 120);
    auto *fact = d.Add(std::make_unique<SampleFact>(d.Context));
    fact->MoveTo(50, 60); // box 4.0: x 50..86, y 60..77; box 5.0 from x 86; bar level 1 at y 55..59
    QImage img = Render(d);
    img.save(QString::fromUtf8(ORV_BINARY_DIR) + "/roleboxpaint.png");

    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    EXPECT_EQ(img.pixel(50, 68), black); // left border
    EXPECT_EQ(img.pixel(86, 68), black); // the shared border of the two boxes
    EXPECT_EQ(img.pixel(49, 68), white);
    EXPECT_EQ(img.pixel(80, 63), white); // window-coloured fill
    EXPECT_EQ(img.pixel(68, 57), black); // the bar, half a bar height down
    EXPECT_EQ(img.pixel(68, 59), white);
    EXPECT_EQ(img.pixel(52, 56), black); // inside the left arrow tip
    EXPECT_EQ(img.pixel(100, 57), white); // no bar over box 5.0
    EXPECT_TRUE(AnyDark(img, 62, 63, 74, 74)); // the role number in the middle of box 4.0
    EXPECT_TRUE(AnyDark(img, 52, 66, 64, 76)); // "GL" at its bottom left

    fact->Row->SetMarked(true);
    d.Style.DisplayUCBars = 0;
    fact->UpdateAllContents();
    img = Render(d);
    EXPECT_EQ(img.pixel(80, 63), qRgb(0, 255, 255)); // aqua when marked
    EXPECT_EQ(img.pixel(68, 57), white);
    EXPECT_FALSE(AnyDark(img, 50, 40, 86, 59)); // neither bars nor their number and "p"
}

} // namespace
