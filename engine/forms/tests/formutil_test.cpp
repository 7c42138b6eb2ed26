/*
 * Runs the form helpers against real Qt objects. One QApplication is created before the first test
 * and deleted after the last, because widgets, fonts and posted events depend on it. A probe
 * widget counts what reaches its event handler, which lets the tests tell delivered events from
 * dropped ones. The main window pointer and the terminating flag outlive a single test, so the
 * tests that set them also put them back.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QWidget>

#include "engine/forms/formutil.h"

namespace {

struct QtEnv : ::testing::Environment {
    // QApplication refers to argc and argv for as long as it lives, so they are members and not
    // locals of SetUp.
    int argc = 1;
    char name[16] = "formutil_test";
    char *argv[2] = {name, nullptr};
    QApplication *app = nullptr;
    void SetUp() override { app = new QApplication(argc, argv); }
    void TearDown() override { delete app; }
};
// The initialiser registers the environment before the tests start; googletest takes ownership of
// it.
const auto *env = ::testing::AddGlobalTestEnvironment(new QtEnv);

// Counts the events it receives, by type.
class Probe : public QWidget {
public:
    int updates = 0, keys = 0, custom = 0;
    bool event(QEvent *e) override
    {
        if (e->type() == UM_UPDATECOMMANDS)
            ++updates;
        else if (e->type() == QEvent::KeyPress)
            ++keys;
        else if (e->type() == QEvent::User + 7)
            ++custom;
        return QWidget::event(e);
    }
};

} // namespace

TEST(FormUtil, ShowChildFormRestoresAndAsksForCommandRefresh)
{
    Probe main;
    SetMainFormWidget(&main);
    ShowChildForm(nullptr);
    QWidget child;
    child.setWindowState(Qt::WindowMinimized);
    ShowChildForm(&child);
    EXPECT_TRUE(child.isVisible());
    EXPECT_FALSE(child.isMinimized());
    // The refresh request is posted, not sent, so the count can rise only once the queue is
    // flushed.
    QCoreApplication::sendPostedEvents(&main);
    EXPECT_EQ(main.updates, 1);
    // main is a local object: the global pointer must be cleared before it is destroyed.
    SetMainFormWidget(nullptr);
    ShowChildForm(&child); // no main window: nothing is posted
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(main.updates, 1);
}

TEST(FormUtil, PaintPumpDropsUserInput)
{
    Probe w;
    QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    QCoreApplication::postEvent(&w, new QEvent(static_cast<QEvent::Type>(QEvent::User + 7)));
    ProcessPaintMessages();
    EXPECT_EQ(w.keys, 0);
    EXPECT_EQ(w.custom, 1);
    // Dropped, not deferred: a later normal pass does not deliver it.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.keys, 0);
}

TEST(FormUtil, DelayWaitsOrEndsWhenTerminating)
{
    Probe w;
    QCoreApplication::postEvent(&w, new QEvent(static_cast<QEvent::Type>(QEvent::User + 7)));
    SetApplicationTerminating(true);
    QElapsedTimer t;
    t.start();
    Delay(500);
    EXPECT_LT(t.elapsed(), 500);
    EXPECT_EQ(w.custom, 1); // pending events ran once
    // Left set, the flag would cut short the 30 ms wait below.
    SetApplicationTerminating(false);
    t.restart();
    Delay(30);
    EXPECT_GE(t.elapsed(), 30);
    Delay(-5); // one pass only
}

TEST(FormUtil, MenusWithoutNames)
{
    int clicks = 0;
    QAction *item = MakeMenuItem("&Open", "Opens a file", QKeySequence("Ctrl+O"), [&] { ++clicks; }, 1234);
    EXPECT_TRUE(item->objectName().isEmpty());
    EXPECT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(item->statusTip(), "Opens a file");
    EXPECT_EQ(item->property("helpContext").toInt(), 1234);
    item->trigger();
    EXPECT_EQ(clicks, 1);

    QWidget owner;
    QMenu *sub = MakeSubMenu("&Zoom", "Zoom level", 7, {MakeMenuItem("100%", "", {}, nullptr, 0)});
    QMenu *popup = MakePopupMenu(&owner, true, {item});
    popup->addMenu(sub);
    // addMenu does not take ownership of the submenu, so popup is made its parent. The flags are
    // passed along because setParent without them would turn the popup window into a plain child
    // widget.
    sub->setParent(popup, sub->windowFlags());
    EXPECT_TRUE(popup->objectName().isEmpty());
    EXPECT_EQ(popup->parent(), &owner);
    EXPECT_TRUE(popup->property("autoPopup").toBool());
    // The two entries are item and the menu action of sub.
    EXPECT_EQ(popup->actions().size(), 2);
    EXPECT_EQ(item->parent(), popup);
    EXPECT_EQ(sub->menuAction()->statusTip(), "Zoom level");
    EXPECT_EQ(sub->actions().size(), 1);
}

TEST(FormUtil, DevicesAndUnits)
{
    QImage img(10, 10, QImage::Format_RGB32);
    // 3937 x 0.0254 = 99.9998, which rounds to 100; 7874 gives 200 the same way.
    img.setDotsPerMeterX(3937); // 100 dpi
    img.setDotsPerMeterY(7874); // 200 dpi
    EXPECT_EQ(PixelsPerInchX(&img), 100);
    EXPECT_EQ(PixelsPerInchY(&img), 200);
    QPainter p(&img);
    EXPECT_EQ(CanvasPixelsPerInch(&p), 100);
    p.end();
    int base = QFontMetrics(QApplication::font()).averageCharWidth();
    EXPECT_EQ(DialogUnitsToPixels(8), static_cast<int16_t>(8 * base / 4));
    EXPECT_EQ(DialogUnitsToPixels(0), 0);
    PrinterInstalled(); // answers without raising, printer or not
    int x;
    EXPECT_EQ(LogicalAddress(nullptr), nullptr);
    EXPECT_EQ(LogicalAddress(&x), &x);
}
