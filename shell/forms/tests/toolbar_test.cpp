// The toolbar: default arrangement from order numbers, the configuration's list, layout, customise
// mode, dropping and removing controls, and dragging the toolbar to another side.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include "shell/forms/toolbar.h"
#include "support/shelltest.h"

namespace {

// Records the toolbar's requests instead of moving anything, so tests can check their order and
// last value. The fixed bounds of 800 by 600 are what the drag test measures its edges and drag
// rectangle against.
class TestDock : public TToolbarDock {
public:
    std::vector<TToolbarAlign> Docked;
    std::vector<bool> Hints;
    void DockToolbar(TToolbarAlign Align) override { Docked.push_back(Align); }
    QRect DockBounds() const override { return QRect(0, 0, 800, 600); }
    void SetHintsOn(bool On) override { Hints.push_back(On); }
};

class ToolbarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame.setGeometry(0, 0, 800, 600);
        // The frame is the bar's parent and deletes it. The bar gets pointers to the test's own
        // config and dock, which is why tests can inspect both directly.
        bar = new TToolbar(&frame, &config, &dock);
        bar->setGeometry(0, 0, 800, 31);
    }
    TToolbarButton *AddButton(const char *Name, int16_t Order, bool OnToolbar = true)
    {
        // The bar is the parent, and the object name is how tests and configuration entries refer
        // to a button. Buttons have to exist before Arrange for it to place them.
        auto *b = new TToolbarButton(bar);
        b->setObjectName(QString::fromLatin1(Name));
        b->SetOrderNr(Order);
        b->OnToolbar = OnToolbar;
        return b;
    }
    // The list as names, "-" for a separator.
    std::vector<std::string> List() const
    {
        // Turns the entries into plain strings, so one vector comparison checks both membership
        // and order.
        std::vector<std::string> out;
        for (const auto &e : bar->ButtonList)
            out.push_back(e->IsSeparator ? "-" : e->ControlName);
        return out;
    }
    std::vector<std::string> Config() const
    {
        std::vector<std::string> out;
        for (const auto &e : config)
            out.push_back(e->IsSeparator ? "-" : e->ControlName);
        return out;
    }
    void AddNine()
    {
        const char *names[] = {"b1", "b2", "b3", "b4", "b6", "b7", "b8", "b9", "b11"};
        // 5 and 10 are missing from these numbers on purpose: 5 goes to the hidden button below,
        // and 10 stays unused.
        const int16_t orders[] = {1, 2, 3, 4, 6, 7, 8, 9, 11};
        for (int i = 0; i < 9; ++i)
            AddButton(names[i], orders[i]);
        AddButton("hidden5", 5, false);
    }

    QWidget frame;
    TButtonList config;
    TestDock dock;
    TToolbar *bar = nullptr;
};

TEST_F(ToolbarTest, DefaultArrangementFromOrderNumbersIsWrittenToTheConfiguration)
{
    AddNine();
    // The configuration is empty at this point, so the order numbers decide. Nine buttons and one
    // separator for the unused 10 make ten entries.
    bar->Arrange();
    // The hidden-by-default button at 5 takes its number, so no separator stands for 5; 10 has none.
    std::vector<std::string> expected = {"b1", "b2", "b3", "b4", "b6", "b7", "b8", "b9", "-", "b11"};
    EXPECT_EQ(List(), expected);
    EXPECT_EQ(Config(), expected);
    EXPECT_TRUE(bar->findChild<QWidget *>(QStringLiteral("hidden5"))->isHidden());
    EXPECT_FALSE(bar->findChild<QWidget *>(QStringLiteral("b1"))->isHidden());
    // Arrange also reports the side to the dock, and without an earlier SetToolbarAlign that is
    // the top.
    EXPECT_EQ(dock.Docked.back(), alTop);
}

TEST_F(ToolbarTest, UnusedNumbersBecomeSeparators)
{
    AddNine(); // as above, without the button at 5
    // Deleting a child widget takes it from its parent at once, so Arrange no longer finds a
    // holder for 5 and puts a separator there.
    delete bar->findChild<QWidget *>(QStringLiteral("hidden5"));
    bar->Arrange();
    EXPECT_EQ(List(), (std::vector<std::string>{"b1", "b2", "b3", "b4", "-", "b6", "b7", "b8", "b9", "-", "b11"}));
}

TEST_F(ToolbarTest, ConfigurationListIsFollowedAndUnknownNamesSkipped)
{
    AddNine();
    // A configuration that already has entries takes precedence over the order numbers: buttons it
    // doesn't name, such as b1, are hidden, and hidden5 is shown because it is named.
    config.push_back(std::make_unique<TButtonObject>("b9", false));
    config.push_back(std::make_unique<TButtonObject>("", true));
    config.push_back(std::make_unique<TButtonObject>("gone", false));
    config.push_back(std::make_unique<TButtonObject>("hidden5", false));
    bar->Arrange();
    EXPECT_EQ(List(), (std::vector<std::string>{"b9", "-", "hidden5"}));
    EXPECT_FALSE(bar->findChild<QWidget *>(QStringLiteral("hidden5"))->isHidden());
    EXPECT_TRUE(bar->findChild<QWidget *>(QStringLiteral("b1"))->isHidden());
    EXPECT_EQ(config.size(), 4u); // left as it was

    // Layout: a button takes two units of 12 pixels, a separator one.
    EXPECT_EQ(bar->ButtonList[0]->Control->geometry(), QRect(8, 3, 25, 25));
    // Positions add up in units: the first button starts at 8 and takes 2 * 12, so the separator
    // starts at 32, and one unit more puts the next button at 44. A button is drawn 25 wide, one
    // pixel more than its two units.
    EXPECT_EQ(bar->ButtonList[1]->Control->geometry(), QRect(32, 3, 12, 25));
    EXPECT_EQ(bar->ButtonList[2]->Control->geometry(), QRect(44, 3, 25, 25));
    // Docking left swaps the axes: the running position 8, 32, 44 is now y, x is the fixed margin
    // of 3, and the bar's thickness of 31 becomes its width.
    bar->SetToolbarAlign(alLeft);
    EXPECT_EQ(dock.Docked.back(), alLeft);
    EXPECT_EQ(bar->width(), 31);
    EXPECT_EQ(bar->ButtonList[1]->Control->geometry(), QRect(3, 32, 25, 12));
    EXPECT_EQ(bar->ButtonList[2]->Control->geometry(), QRect(3, 44, 25, 25));

    // Reset: the default arrangement again, also in the configuration.
    bar->Reset();
    EXPECT_EQ(List(), (std::vector<std::string>{"b1", "b2", "b3", "b4", "b6", "b7", "b8", "b9", "-", "b11"}));
    // The four configured entries, "gone" among them, are replaced by the default arrangement.
    EXPECT_EQ(Config(), List());
}

TEST_F(ToolbarTest, OrderNumbersOutsideTheRangeAreIgnored)
{
    TToolbarButton *b = AddButton("b", 7);
    // A number outside the range leaves the earlier one in place instead of being clamped: 51 and
    // -1 both keep 7, while 50 is still accepted.
    b->SetOrderNr(51);
    b->SetOrderNr(-1);
    EXPECT_EQ(b->OrderNr(), 7);
    b->SetOrderNr(50);
    EXPECT_EQ(b->OrderNr(), 50);
    // Separators follow the same rule as buttons: 51 leaves the 3 as it was.
    TToolbarSeparator s;
    s.SetOrderNr(3);
    s.SetOrderNr(51);
    EXPECT_EQ(s.OrderNr(), 3);
}

TEST_F(ToolbarTest, CustomiseModeRestoresEnabledStatesAndDropsInsertWhereTheyLand)
{
    AddNine();
    bar->Arrange();
    auto *b2 = bar->findChild<TToolbarButton *>(QStringLiteral("b2"));
    auto *hidden = bar->findChild<TToolbarButton *>(QStringLiteral("hidden5"));
    // Disabled before customising starts, so that this is the state saved for b2 and put back at
    // the end.
    b2->setEnabled(false);
    bar->SetCustomizing(true);
    EXPECT_TRUE(b2->isEnabled());
    EXPECT_FALSE(bar->ButtonList[8]->Control->isHidden()); // separators show while customising

    // A new separator between the second and third button (x = 44 lies on the third).
    bar->DropIndex(44, nullptr);
    // A null control asks DropIndex for a new separator, so the list grows by one entry.
    EXPECT_EQ(List(), (std::vector<std::string>{"b1", "b2", "-", "b3", "b4", "b6", "b7", "b8", "b9", "-", "b11"}));
    // b2 moved to the end keeps its saved state; the button brought onto the toolbar has none.
    bar->DropIndex(2000, b2);
    // x = 2000 lies past the last control, so b2 goes to the end. It is moved, not copied: its old
    // place after b1 is gone.
    EXPECT_EQ(List().back(), "b2");
    // x = 0 lies before the first button, which starts at 8, so the control goes to the front.
    bar->DropIndex(0, hidden);
    EXPECT_EQ(List().front(), "hidden5");
    EXPECT_FALSE(hidden->isHidden());

    // Dragged off the toolbar: a button is hidden, a separator goes.
    QWidget *sep = bar->ButtonList[2]->Control;
    // The list now starts hidden5, b1, "-", so index 2 must be the separator. The assertion stops
    // the test before a wrong control is removed.
    ASSERT_EQ(List()[2], "-");
    bar->RemoveButton(sep);
    bar->RemoveButton(bar->findChild<QWidget *>(QStringLiteral("b1")));
    EXPECT_EQ(List(), (std::vector<std::string>{"hidden5", "b3", "b4", "b6", "b7", "b8", "b9", "-", "b11", "b2"}));
    EXPECT_TRUE(bar->findChild<QWidget *>(QStringLiteral("b1"))->isHidden());
    // Runs deferred deletes, so customise mode is left after a dropped separator can be gone. The
    // sep pointer must not be used from here on.
    ProcessEvents();

    bar->SetCustomizing(false);
    // b2 gets its saved disabled state back and b3 its enabled one. The button brought in during
    // customising has no saved state and ends up disabled.
    EXPECT_FALSE(b2->isEnabled());
    EXPECT_FALSE(hidden->isEnabled());
    EXPECT_TRUE(bar->findChild<TToolbarButton *>(QStringLiteral("b3"))->isEnabled());
    // After the moves and removals index 7 is the remaining separator, which is hidden again
    // outside customise mode.
    EXPECT_TRUE(bar->ButtonList[7]->Control->isHidden());
}

TEST_F(ToolbarTest, DraggedNearTheLeftEdgeTheToolbarDocksThere)
{
    AddNine();
    bar->Arrange();
    // Sends the event straight to the bar and waits for it to be handled. The local position is
    // worked out anew for each event, as the bar may have moved since the last one.
    auto send = [&](QEvent::Type Type, QPoint Global, Qt::MouseButtons Buttons) {
        QPoint local = bar->mapFromGlobal(Global);
        QMouseEvent e(Type, QPointF(local), QPointF(Global), Qt::LeftButton, Buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &e);
    };
    // With ten entries the controls end at 8 + 9 * 24 + 12 = 236, so x = 300 is on the bar's empty
    // part.
    QPoint start = bar->mapToGlobal(QPoint(300, 10));
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    EXPECT_TRUE(bar->Dragging);
    // Hints go off while dragging and come back on after the release.
    EXPECT_EQ(dock.Hints, std::vector<bool>({false}));
    send(QEvent::MouseMove, QPoint(50, 300), Qt::LeftButton);
    EXPECT_EQ(bar->DockSide, alLeft);
    // Docked left, the drag rectangle is as thick as the bar (31) and as tall as the dock bounds
    // (600).
    EXPECT_EQ(bar->DragRect().size(), QSize(31, 600));
    send(QEvent::MouseMove, QPoint(400, 300), Qt::LeftButton); // away from the edges: stays left
    EXPECT_EQ(bar->DockSide, alLeft);
    // Until the release DockSide is just a proposal. The release makes it the toolbar's side and
    // tells the dock.
    send(QEvent::MouseButtonRelease, QPoint(400, 300), Qt::NoButton);
    EXPECT_FALSE(bar->Dragging);
    EXPECT_EQ(bar->ToolbarAlign, alLeft);
    EXPECT_EQ(dock.Docked.back(), alLeft);
    EXPECT_EQ(dock.Hints.back(), true);

    // No drag while customising.
    bar->SetCustomizing(true);
    send(QEvent::MouseButtonPress, bar->mapToGlobal(QPoint(5, 5)), Qt::LeftButton);
    EXPECT_FALSE(bar->Dragging);
}

} // namespace
