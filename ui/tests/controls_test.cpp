// Small controls: gauge, type-ahead list, list extent, multi-scroll list status line and
// scrolling, splitter, more/less buttons, arrow box, bitmaps and drag cursors.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include "support/uitest.h"
#include "ui/arrowbox.h"
#include "ui/hgauge.h"
#include "ui/listboxes.h"
#include "ui/morelessbtn.h"
#include "ui/resources.h"
#include "ui/sizepnl.h"

// The percentage is rounded down and the filled width follows from that percentage, not from the
// progress itself: 1 of 3 gives 33, and 300 * 33 / 100 = 99 rather than 100. An empty range counts
// as 0 percent.
TEST(Gauge, PercentAndFilledWidth)
{
    struct Case {
        int32_t min, max, progress;
        int percent, filledOf300;
    };
    const Case cases[] = {
        {0, 3, 1, 33, 99},
        {0, 0, 0, 0, 0},
        {0, 100, 100, 100, 300},
        {-50, 50, 0, 50, 150},
        {0, 2000000000, 1999999999, 99, 297}, // no overflow in the percentage
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.max);
        THGauge g;
        // Progress outside the range is ignored, so the range has to be in place before the
        // progress is set.
        g.SetMaxValue(c.max);
        g.SetMinValue(c.min);
        g.SetProgress(c.progress);
        EXPECT_EQ(g.PercentDone(), c.percent);
        EXPECT_EQ(g.FilledWidth(300), c.filledOf300);
    }
}

TEST(Gauge, OutOfRangeProgressIsIgnoredAndThePaintShowsTheFill)
{
    THGauge g;
    g.resize(90, 12);
    g.SetMaxValue(3);
    g.SetProgress(1);
    g.SetProgress(4);
    g.SetProgress(-1);
    // 4 lies above the maximum and -1 below the minimum. Clamping would have left 3 and then 0, so
    // the 1 shows that both calls were dropped.
    EXPECT_EQ(g.Progress(), 1);
    QImage withText = g.grab().toImage();
    g.SetShowText(false);
    QImage img = g.grab().toImage();
    // Without this difference the loop below would also pass for a gauge that draws no text at
    // all.
    EXPECT_NE(withText, img);
    // Row 6 runs through the middle of the 12-pixel gauge, where text reaching past the fill would
    // show up as a pixel that is not white.
    for (int x = 29; x < 90; ++x) // the text is clipped to the filled part
        EXPECT_EQ(QColor(withText.pixel(x, 6)), QColor(255, 255, 255)) << x;
    EXPECT_EQ(QColor(img.pixel(2, 1)), QColor(0, 0, 128));
    EXPECT_EQ(QColor(img.pixel(31, 1)), QColor(255, 255, 255)); // 90 * 33 / 100 = 29 filled
    EXPECT_EQ(QColor(img.pixel(28, 1)), QColor(0, 0, 128));
}

// Types into a list of Apple, About, Abort and cherry and checks the selected row together with
// the text the search has kept.
TEST(SearchListBox, TypeAheadSelects)
{
    struct Case {
        int start; // selected item before typing
        const char *keys;
        int selected;
        const char *searchText;
    };
    // In the "aa" cases the first letter leaves a selected item that already matches in place and
    // the second moves on by one, so row 0 goes to 1, 1 to 2, and 2 round to 0. The kept text
    // stays "a", since a repeated letter is not added to it. In "ac" no item starts with both
    // letters, so "c" is searched alone and finds cherry in row 3.
    const Case cases[] = {
        {-1, "ab", 1, "ab"},   // Apple, About: "ab" selects About
        {0, "aa", 1, "a"},     // the same letter again moves to the next match
        {1, "aa", 2, "a"},     // ... and again
        {2, "aa", 0, "a"},     // ... and wraps to the first
        {-1, "ABO", 1, "ABO"}, // capitals match
        {-1, "abor", 2, "abor"},
        {-1, "x", -1, ""},     // nothing found: selection stays, text emptied
        {1, "abx", 1, ""},     // no match for the longer text starts a new search, which finds nothing
        {0, "ac", 3, "c"},     // a different letter starts a new search from the top
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        TSearchListBox list;
        for (const char *s : {"Apple", "About", "Abort", "cherry"})
            list.AddString(s);
        if (c.start >= 0)
            list.setCurrentRow(c.start);
        // Each case starts a fresh search, whatever selecting the start row did to the text.
        list.SearchText.clear();
        int clicks = 0;
        list.OnClick = [&] { ++clicks; };
        list.show();
        QTest::keyClicks(&list, c.keys);
        EXPECT_EQ(list.currentRow(), c.selected);
        EXPECT_EQ(list.SearchText, c.searchText);
    }
}

TEST(SearchListBox, UserClickClearsTheSearchTextButTheSearchDoesNot)
{
    TSearchListBox list;
    for (const char *s : {"Apple", "About", "Abort"})
        list.AddString(s);
    int clicks = 0;
    list.OnClick = [&] { ++clicks; };
    list.show();
    QTest::keyClicks(&list, "ab");
    EXPECT_EQ(list.SearchText, "ab");
    // The search reports what it finds through OnClick too, once for "a" and once for "ab", yet
    // keeps its text. The arrow key below raises the third click and drops the text.
    EXPECT_EQ(clicks, 2);
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_EQ(list.SearchText, "");
    EXPECT_EQ(clicks, 3);

    // With no items a key cannot match, and the text left from an earlier search is emptied as
    // well.
    TSearchListBox empty;
    empty.SearchText = "a";
    EXPECT_FALSE(empty.SearchKey('b'));
    EXPECT_EQ(empty.SearchText, "");
}

TEST(HListbox, ExtentFollowsTheWidestItem)
{
    THListbox list;
    list.AddString("short");
    int shortW = list.MaxExtent;
    list.AddString("a somewhat longer item");
    int middle = list.MaxExtent;
    list.AddString("the very longest item of all of them");
    EXPECT_GT(list.MaxExtent, middle);
    EXPECT_EQ(list.MaxExtent, list.ItemExtent("the very longest item of all of them"));
    // Index 2 holds the widest item, so the extent has to fall back to the widest one that
    // remains. Once index 0 is deleted too, the middle item moves down to index 0, and the last
    // delete empties the list.
    list.DeleteString(2);
    EXPECT_EQ(list.MaxExtent, middle);
    list.DeleteString(0); // a narrower item leaves the extent alone
    EXPECT_EQ(list.MaxExtent, middle);
    list.DeleteString(0);
    EXPECT_EQ(list.MaxExtent, 0);
    EXPECT_GT(shortW, 0);
    list.AddString("a\tb");
    EXPECT_GT(list.MaxExtent, list.ItemExtent("ab")); // tabs expand
    list.ClearStrings();
    EXPECT_EQ(list.MaxExtent, 0);
}

TEST(MultiScrollListBox, StatusLineAndScrollBar)
{
    TMultiScrollListBox box;
    box.resize(300, 200);
    box.show();
    for (int i = 1; i <= 12; ++i)
        box.AddObject("item " + std::to_string(i));
    // Rows count from 0 but the status line from 1, and both numbers are padded to five columns:
    // row 4 of 12 items reads "    5:   12".
    box.ListBox()->setCurrentRow(4);
    EXPECT_EQ(box.PositionPanel()->text(), "    5:   12");
    EXPECT_TRUE(box.ScrollBar()->isHidden());

    // 200 letters are wider than the 300-pixel box, which brings up the scroll bar. The bar moves
    // in steps of the width of "W", so position 3 shifts the text by three such widths.
    box.AddObject(std::string(200, 'm'));
    EXPECT_FALSE(box.ScrollBar()->isHidden());
    EXPECT_GT(box.ScrollBar()->maximum(), 0);
    box.ScrollBar()->setValue(3);
    EXPECT_EQ(box.ScrollPos, 3);
    EXPECT_EQ(box.ScrollOffset, 3 * QFontMetrics(box.ListBox()->font()).horizontalAdvance("W"));
    box.Clear();
    EXPECT_TRUE(box.ScrollBar()->isHidden());
    EXPECT_EQ(box.MaxTextWidth, 0);
    EXPECT_EQ(box.ScrollPos, 0);
    // An emptied list has no current row, which the status line shows as 0 of 0.
    box.UpdateStatus("info one", "info two");
    EXPECT_EQ(box.PositionPanel()->text(), "    0:    0");
    EXPECT_EQ(box.Info1Panel()->text(), "info one");

    // Panel layout: position W wide, the infos 2W wide with a gap of 1; container x + 4.
    box.SetStatusWidth(50);
    // With W = 50 the first info covers columns 50 to 149, the gap is column 150 and the second
    // info starts at 151.
    EXPECT_EQ(box.PositionPanel()->geometry().x(), 0);
    EXPECT_EQ(box.Info1Panel()->geometry(), QRect(50, 2, 100, box.PositionPanel()->height()));
    EXPECT_EQ(box.Info2Panel()->x(), 151);
    EXPECT_EQ(box.StatusPanels()->width(), 252 + 4);
    box.SetStatusShowPosition(false);
    box.SetStatusShowInfo1(false);
    box.SetStatusShowInfo2(false);
    EXPECT_TRUE(box.StatusLine()->isHidden()); // neither panels nor scroll bar
}

TEST(MultiScrollListBox, MouseCanBeDisabled)
{
    TMultiScrollListBox box;
    box.resize(200, 150);
    box.show();
    box.AddObject("one");
    box.AddObject("two");
    int clicks = 0;
    box.OnListboxClick = [&] { ++clicks; };
    QWidget *vp = box.ListBox()->viewport();
    // visualItemRect answers in viewport coordinates, so the clicks have to go to the viewport and
    // not to the list widget. Both clicks hit the same point, which leaves the disabled flag as
    // the only difference between them.
    QRect second = box.ListBox()->visualItemRect(box.ListBox()->item(1));
    box.SetMouseDisabled(true);
    QTest::mouseClick(vp, Qt::LeftButton, {}, second.center());
    EXPECT_EQ(clicks, 0);
    box.SetMouseDisabled(false);
    QTest::mouseClick(vp, Qt::LeftButton, {}, second.center());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(box.PositionPanel()->text(), "    2:    2");
}

TEST(ResizePanel, DragIsClippedToTheRange)
{
    QWidget parent;
    parent.resize(600, 400);
    QWidget panel(&parent);
    panel.setGeometry(0, 0, 200, 400);
    TResizePanel split(&parent);
    split.SetResizePanel(&panel);
    split.ClipLeft = 130;
    parent.show();
    EXPECT_EQ(split.geometry(), QRect(201, 0, 2, 400));

    // Mouse points are relative to the bar, so the target in the parent is converted by taking off
    // the bar's x; ClipPosition adds it again. With the bar at 201, a target of 50 is sent as
    // -151. The bar stays put until the release, so move and release use the same offset.
    auto drag = [&](int toX) {
        QTest::mousePress(&split, Qt::LeftButton, {}, QPoint(1, 50));
        EXPECT_TRUE(split.Dragging);
        QTest::mouseMove(&split, QPoint(toX - split.x(), 50));
        QTest::mouseRelease(&split, Qt::LeftButton, {}, QPoint(toX - split.x(), 50));
        EXPECT_FALSE(split.Dragging);
    };
    // The panel starts at x 0, so its new width equals the clamped position: 50 is raised to
    // ClipLeft, 130, and 900 is cut to the parent's width, 600, because ClipWidth is still 0.
    drag(50);
    EXPECT_EQ(panel.width(), 130);
    drag(900);
    EXPECT_EQ(panel.width(), 600);
    drag(300);
    EXPECT_EQ(panel.width(), 300);
    split.ClipWidth = 100; // range 130 .. 230
    drag(400);
    EXPECT_EQ(panel.width(), 230);

    int x = -10, y = 1000;
    // The horizontal bar lies below the panel at y 401, so the point becomes 1401 in the parent;
    // with ClipHeight 0 it is cut to the parent's height.
    split.SetOrientation(poHorizontal);
    split.ClipPosition(x, y);
    EXPECT_EQ(y, 400);
}

TEST(MoreLessButton, CaptionAndGlyphFollowTheState)
{
    TMoreLessButton b;
    b.setText("More");
    b.ClickedCaption = "Less";
    b.SetGlyphClicked(TResBitmap::CreateFromResource("BTN_LESS_BMP"));
    b.SetGlyphNotClicked(TResBitmap::CreateFromResource("btn_more_bmp"));
    // Loaded is called by hand once captions and glyphs are set, and the size is checked after it.
    b.Loaded();
    EXPECT_EQ(b.size(), QSize(77, 27));
    bool stateSeen = false;
    QObject::connect(&b, &QAbstractButton::clicked, [&] { stateSeen = b.ClickedState; });
    b.show();
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_TRUE(b.ClickedState);
    EXPECT_TRUE(stateSeen); // the click handler sees the new state
    EXPECT_EQ(b.text(), "Less");
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(b.text(), "More");

    TMoreLessSpeedButton s;
    s.setText("Details");
    s.Loaded();
    s.show();
    QTest::mouseClick(&s, Qt::LeftButton);
    EXPECT_TRUE(s.ClickedState);
    EXPECT_EQ(s.text(), "Details"); // no clicked caption: the caption stays
}

// The box begins at the smaller x whichever end is given first. Its width counts both end columns,
// 50 - 20 + 1 = 31, while its height is the plain difference, 40 - 10 = 30. LeftToRight keeps the
// direction that the bounds alone would lose.
TEST(ArrowBox, BoundsFromTheEndPoints)
{
    TArrowBox a;
    a.SetArrow(50, 10, 20, 40);
    EXPECT_FALSE(a.LeftToRight);
    EXPECT_EQ(a.geometry(), QRect(20, 10, 31, 30));
    a.SetArrow(20, 10, 50, 40);
    EXPECT_TRUE(a.LeftToRight);
}

TEST(Resources, BitmapFileHeaderAndDragCursors)
{
    std::string data = BitmapResourceData("BTN_ROLLCLOSE_BMP");
    // 40 bytes is the size of a BITMAPINFOHEADER, the least that bitmap data can hold.
    ASSERT_GE(data.size(), 40u);
    std::string file = TResBitmap::BitmapFileFromResource(data);
    // The type word 0x4D42 is stored low byte first, which puts "B" before "M".
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(file.size(), data.size() + 14);
    TResBitmap bmp = TResBitmap::CreateFromResource("btn_rollclose_bmp");
    EXPECT_FALSE(bmp.isNull());
    QPixmap t = WithOliveTransparent(bmp);
    EXPECT_EQ(t.toImage().pixelColor(0, t.height() / 2).alpha(), 0); // olive border is transparent
    EXPECT_THROW(TResBitmap::CreateFromResource("NO_SUCH_BMP"), EResNotFound);

    LoadDragCursors();
    for (int n : {0, 1, 2, 3, 5, 6, 7, 8, 9, 10}) {
        EXPECT_TRUE(DragCursorLoaded(n)) << n;
        // The arrow cursor returned for a number that is not loaded has no pixmap, so this check
        // tells a drawn cursor from that fallback.
        EXPECT_FALSE(DragCursor(n).pixmap().isNull()) << n;
    }
    EXPECT_FALSE(DragCursorLoaded(4));
    EXPECT_EQ(DragCursorName(8), "CUR_DRAGMULTIOFTYPE");
}
