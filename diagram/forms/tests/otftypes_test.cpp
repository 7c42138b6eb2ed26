// The designer's OTFT list and the grammar-reference warning dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>

#include "diagram/forms/igdsyncmessage.h"
#include "diagram/forms/otftypes.h"
#include "engine/services.h"

namespace {

// Checks two separate things: the name list with its placement status, and the warning dialog's
// size, text and results. The list tests work on a local TOTFTypes alone. The dialog tests build
// real widgets and compare them with font metrics, so they need the QApplication that this
// environment creates before the first test and deletes after the last.
struct QtEnv : ::testing::Environment {
    int argc = 1;
    char name[24] = "otftypes_test";
    char *argv[2] = {name, nullptr};
    QApplication *app = nullptr;
    void SetUp() override { app = new QApplication(argc, argv); }
    void TearDown() override { delete app; }
};
const auto *env = ::testing::AddGlobalTestEnvironment(new QtEnv);

// The expected order holds only without regard to case: comparing plain bytes would put "Person"
// before "city", since 'P' is 0x50 and 'c' is 0x63.
TEST(OTFTypes, SortedFoldedAndAddKeepsTheFirstEntry)
{
    TOTFTypes l;
    EXPECT_EQ(l.Add("Person", 1, 1), 0);
    EXPECT_EQ(l.Add("city", 3, 0), 0);
    EXPECT_EQ(l.Add("Born in", 2, 1), 0);
    EXPECT_EQ(l.Add("PERSON", 3, 0), 2); // existing entry, unchanged
    ASSERT_EQ(l.Count(), 3);
    EXPECT_EQ(l.Name(0), "Born in");
    EXPECT_EQ(l.Name(1), "city");
    EXPECT_EQ(l.Name(2), "Person");
    // Code and status still come from the first Add; had "PERSON" replaced the entry, they would
    // be 3 and 0.
    EXPECT_EQ(l.Object(2)->Code, 1);
    EXPECT_EQ(l.Object(2)->Status, 1);
    EXPECT_EQ(l.SearchOTFT("CITY"), l.Object(1));
    EXPECT_EQ(l.SearchOTFT("Cit"), nullptr);
    // Bytes above 127 compare unsigned and are not folded.
    l.Add("\xC9tat", 1, 1);
    // If these two bytes were folded together, this Add would meet an existing entry and there
    // would be no fifth name to read.
    l.Add("\xE9tat", 1, 1);
    EXPECT_EQ(l.Name(3), "\xC9tat");
    EXPECT_EQ(l.Name(4), "\xE9tat");
    l.RemoveAll();
    EXPECT_EQ(l.Count(), 0);
}

// Status 1 means not in the drawing and 0 means placed. Each call succeeds only when it really
// switches the status, so a repeated call or an unknown name reports failure.
TEST(OTFTypes, PlacementSwitchesOnlyFromTheOtherState)
{
    TOTFTypes l;
    l.Add("Person", 1, 1);
    TOTFTypeStatusObj *o = l.AddToDrawing("person");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Status, 0);
    EXPECT_EQ(l.AddToDrawing("Person"), nullptr); // the second time: nil
    EXPECT_EQ(l.AddToDrawing("Nobody"), nullptr);
    EXPECT_TRUE(l.RemoveFromDrawing("Person"));
    // The entry stays in the list after removal from the drawing, so the pointer taken earlier
    // still shows its status.
    EXPECT_EQ(o->Status, 1);
    EXPECT_FALSE(l.RemoveFromDrawing("Person"));
    EXPECT_FALSE(l.RemoveFromDrawing("Nobody"));
}

TEST(IGDSyncMessage, WidthFollowsTheFirstLineWithinItsBounds)
{
    TFIGDSyncMessage shortOne(nullptr, "Mismatch", "b", "c");
    EXPECT_EQ(shortOne.width(), 300);
    const std::string wide(200, 'W');
    TFIGDSyncMessage wideOne(nullptr, wide, "b", "c");
    EXPECT_EQ(wideOne.width(), 520);
    // A first line between the bounds: its bold text width plus the two borders and the icon.
    QFont bold = shortOne.mmMessage->font();
    const QFontMetrics fm(bold);
    std::string mid = "W";
    // Stops at the first text that brings the total to 400 or more, which overshoots by less than
    // one "W" and so stays below the upper bound of 520.
    while (fm.horizontalAdvance(QString::fromStdString(mid)) + 16 + 61 < 400)
        mid += "W";
    TFIGDSyncMessage midOne(nullptr, mid, "b", "c");
    EXPECT_EQ(midOne.width(), fm.horizontalAdvance(QString::fromStdString(mid)) + 16 + 61);
    // Five text lines, because the blank lines between the three parts count too. With a line
    // height of 15 this gives 16 + 37 + 75 = 128; with 12 it gives 113, and the minimum of 120
    // applies.
    EXPECT_EQ(shortOne.height(), std::max(2 * 8 + 37 + 5 * fm.height(), 120));
    EXPECT_EQ(shortOne.mmMessage->toPlainText(), QStringLiteral("Mismatch\n\nb\n\nc"));
    EXPECT_EQ(shortOne.windowTitle(), QStringLiteral("Warning"));
    // The button group is centred.
    const int left = shortOne.grpButtons->x(), right = shortOne.width() - left - shortOne.grpButtons->width();
    // An odd remainder cannot be split evenly, so the margins may differ by one pixel.
    EXPECT_LE(std::abs(left - right), 1);
}

TEST(IGDSyncMessage, ButtonsGiveTheirResults)
{
    // Case 3 presses no button: closing the dialog must count as No, not as a result of its own.
    struct Case {
        int button;
        int result;
    } cases[] = {{0, mrYes}, {1, mrNo}, {2, mrIgnore}, {3, mrNo}};
    for (const Case &c : cases) {
        TFIGDSyncMessage m(nullptr, "a", "b", "c");
        m.show();
        if (c.button == 0)
            m.btnYes->click();
        else if (c.button == 1)
            m.btnNo->click();
        else if (c.button == 2)
            m.btnReadonly->click();
        else
            m.reject(); // Escape or the close box
        EXPECT_EQ(m.ModalResult(), c.result) << c.button;
        EXPECT_EQ(m.result(), c.result) << c.button;
    }
    TFIGDSyncMessage m(nullptr, "a", "b", "c");
    EXPECT_TRUE(m.btnYes->isDefault());
}

} // namespace
