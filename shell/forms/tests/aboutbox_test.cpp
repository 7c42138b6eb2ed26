// The scrolling credits and the About box's hidden second scroller.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QtTest/QTest>

#include "shell/forms/aboutbox.h"
#include "shell/forms/smallforms.h"
#include "support/shelltest.h"

namespace {

// 0 and 11 lie just outside the accepted range, and a refused value leaves the old unit in place
// instead of being clamped.
TEST(Scrolly, ScrollUnitTakesOneToTen)
{
    TScrolly s;
    EXPECT_EQ(s.ScrollUnit(), 1);
    EXPECT_TRUE(s.CenterText);
    EXPECT_EQ(s.size(), QSize(200, 100));
    for (int v : {0, 11, -1})
        s.SetScrollUnit(int16_t(v));
    EXPECT_EQ(s.ScrollUnit(), 1);
    s.SetScrollUnit(10);
    EXPECT_EQ(s.ScrollUnit(), 10);
}

TEST(Scrolly, WithoutLinesTheLoopEndsOnceTheEndPictureHasPassed)
{
    TScrolly s;
    s.PictureEnd = QPixmap(20, 30);
    s.SetScrollUnit(3);
    // Start followed by Stop leaves the scroller set up but without its timer, so the loop below
    // alone moves it.
    s.Start();
    s.Stop();
    s.Running = true; // step by hand instead of by the timer
    // With the default height of 100 the end is LineHeight + 130. For a LineHeight of 15 that is
    // 145: 48 steps of 3 reach 144, and the next one passes the end and returns false.
    const int end = 1 * s.LineHeight + 30 + s.height();
    EXPECT_EQ(s.EndPosition(), end);
    int steps = 0;
    while (s.Step())
        ++steps;
    EXPECT_EQ(steps, end / 3); // the step that passes the end stops
    EXPECT_FALSE(s.Running);
    EXPECT_EQ(s.ScrollPos, 0); // restarted
    EXPECT_EQ(s.LastLine, -1);
}

TEST(Scrolly, LinesBeginTwoLinesInAndRunOnTheTimer)
{
    TScrolly s;
    s.CreditText = {QStringLiteral("one"), QStringLiteral("two")};
    s.SetScrollUnit(10);
    s.show();
    s.Start();
    EXPECT_TRUE(s.Running);
    // Each move uncovers a strip at the bottom, and the clip rectangle is exactly one line high
    // there.
    EXPECT_EQ(s.ClipRect, QRect(0, s.height() - s.LineHeight, s.width(), s.LineHeight));
    // The result of the wait is ignored; the check after it fails if the 5 seconds ran out.
    QTest::qWaitFor([&] { return s.LastLine == 1; }, 5000);
    EXPECT_EQ(s.LastLine, 1);
    QTest::qWaitFor([&] { return !s.Running; }, 5000);
    EXPECT_FALSE(s.Running);
    EXPECT_EQ(s.ScrollPos, 0);
}

TEST(AboutBox, TheHiddenWordShowsTheSecondScroller)
{
    RegisterShellBitmaps();
    TInfoAboutBox box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About"));
    // An empty function replaces the real pause, so the test does not stall; box.Waits still
    // counts the calls.
    box.Wait = [](int) {};
    box.show();
    box.btnCredits->click();
    EXPECT_TRUE(box.Credits->Running);
    EXPECT_FALSE(box.FirstCredits);
    QTest::qWait(200);
    box.grab().save(QString::fromStdString(std::string(ORV_BINARY_DIR) + "/about.png"));

    auto type = [&](const char *Letters) {
        // Setting bit 0x20 turns a capital into a small letter, so both spellings press the same
        // key: 'Z' (0x5A) becomes 'z' (0x7A), 25 after 'a', which gives Key_Z.
        for (const char *c = Letters; *c; ++c)
            QTest::keyClick(&box, Qt::Key(Qt::Key_A + (*c | 0x20) - 'a'), Qt::AltModifier);
    };
    type("ZAPXHOLM"); // a wrong letter in the middle: the whole word is needed again
    EXPECT_TRUE(box.Secret->isHidden());
    // 1 is the starting index: the X throws away the three letters matched so far, and none of H,
    // O, L and M begins the word.
    EXPECT_EQ(box.KeyIndex, 1);
    type("zapholm");
    EXPECT_FALSE(box.Secret->isHidden());
    EXPECT_TRUE(box.Credits->isHidden());
    EXPECT_TRUE(box.Secret->Running);
    EXPECT_FALSE(box.Credits->Running);
    EXPECT_EQ(box.KeyIndex, 1);
    // Typing the word again while the second scroller is showing must neither wait again nor stop
    // it.
    type("ZAPHOLM");
    EXPECT_EQ(box.Waits, 1); // waited the first time only
    EXPECT_TRUE(box.Secret->Running);
    QTest::keyClick(&box, Qt::Key_Z); // without Alt: not part of the word
    EXPECT_EQ(box.KeyIndex, 1);

    // Closing has to stop both scrollers, whichever of them is visible.
    box.btnClose->click();
    EXPECT_FALSE(box.Secret->Running);
    EXPECT_FALSE(box.Credits->Running);
}

} // namespace
