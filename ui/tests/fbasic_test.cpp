// Base windows: placements kept by window id across close, reopen and restart; size limits; the
// MDI child rules; close routing of document windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "engine/services.h"
#include "shell/settings/config.h"
#include "support/uitest.h"
#include "ui/fchild.h"

namespace {

// A top-level window whose designed bounds are set in the constructor, so they are in place before
// Create applies a stored placement.
class TestForm : public TFBasic {
public:
    TestForm(int16_t Id, const QRect &Designed) : TFBasic(nullptr, Id)
    {
        setWindowTitle("Population Editor");
        setGeometry(Designed);
    }
};

// An MDI child with a choice of border icons; leaving out biMaximize gives the child that must not
// be maximised.
class TestChild : public TFMDIChild {
public:
    TestChild(int16_t Id, const QRect &Designed, int Icons = biSystemMenu | biMinimize | biMaximize)
        : TFMDIChild(nullptr, Id)
    {
        SetBorderIcons(Icons);
        setWindowTitle("Child");
        setGeometry(Designed);
    }
};

// A document window that counts calls of NewDocument, so a test can tell whether closing went as
// far as replacing the document.
class TestDocument : public TFFileMDIChild {
public:
    TestDocument() : TFFileMDIChild(nullptr, 1)
    {
        setWindowTitle("IG Viewer");
        setGeometry(10, 10, 300, 200);
    }
    int NewDocuments = 0;
    void NewDocument() override { ++NewDocuments; }
};

// Builds a stored rectangle from position and size. The record holds left, top, right and bottom,
// the last two just past the window: R(30, 40, 320, 200) gives 30, 40, 350, 240.
TPlacementRect R(int L, int T, int W, int H)
{
    return {int16_t(L), int16_t(T), int16_t(L + W), int16_t(T + H)};
}

using Store = TConfigPlacementStore<TConfig, TWindowRect>;

} // namespace

TEST(Placement, TopLevelWindowReopensWhereItWasLeft)
{
    TScopedPlacementStore store;
    auto *f = TFBasic::Create<TestForm>(12, QRect(30, 40, 320, 200));
    EXPECT_EQ(store.Entries.at(12), R(30, 40, 320, 200)); // an unknown id takes the designed bounds
    f->show();
    f->move(150, 120);
    f->resize(400, 260);
    ProcessEvents();
    // The position is read back instead of taken as 150, 120, since the window system may place a
    // window elsewhere; only the size is held to fixed numbers.
    QRect left = f->Bounds();
    EXPECT_EQ(left.size(), QSize(400, 260));
    delete f;
    EXPECT_EQ(store.Entries.at(12), R(left.x(), left.y(), 400, 260));

    // The designed bounds are the same as before, so the other rectangle can only have come from
    // the store.
    f = TFBasic::Create<TestForm>(12, QRect(30, 40, 320, 200));
    EXPECT_EQ(f->Bounds(), left);
    delete f;
}

TEST(Placement, IdMinusOneNeitherRestoresNorStores)
{
    TScopedPlacementStore store;
    // The entry is planted directly in the map, which does not count in Sets. A window that looked
    // up -1 would come up at 1, 2 and one that stored would raise the count.
    store.Entries[-1] = R(1, 2, 3, 4);
    auto *f = TFBasic::Create<TestForm>(-1, QRect(30, 40, 320, 200));
    EXPECT_EQ(f->Bounds(), QRect(30, 40, 320, 200));
    f->move(200, 200);
    delete f;
    EXPECT_EQ(store.Sets, 0);
    EXPECT_EQ(store.Entries.at(-1), R(1, 2, 3, 4));
}

TEST(Placement, MdiChildDraggedByItsCaptionAndMaximisedKeepsItsRestoredRectangle)
{
    TScopedPlacementStore store;
    // The frame is created before the child, which has to find it to get its MDI window.
    TTestMDIFrame frame;
    auto *c = TFBasic::Create<TestChild>(14, QRect(20, 20, 300, 200));
    ASSERT_NE(c->MDIFrameWindow(), nullptr);
    c->FormFrame()->show();
    ProcessEvents();
    EXPECT_EQ(c->Bounds(), QRect(20, 20, 300, 200));

    // Drag the caption 40 pixels right and 30 down, as a person would.
    QWidget *sub = c->FormFrame();
    QPoint grab(100, 8);
    QTest::mouseMove(sub, grab);
    QTest::mousePress(sub, Qt::LeftButton, {}, grab);
    QTest::mouseMove(sub, grab + QPoint(40, 30));
    // The point is relative to the window, and the window has moved by 40, 30 along with the
    // mouse, so the same place on the screen is again the grab point.
    QTest::mouseRelease(sub, Qt::LeftButton, {}, grab); // the window has followed the mouse
    ProcessEvents();
    EXPECT_EQ(c->Bounds().topLeft(), QPoint(60, 50));
    // Drag the bottom-right corner 40 pixels right and 20 down.
    QPoint corner(sub->width() - 2, sub->height() - 2);
    QTest::mouseMove(sub, corner);
    QTest::mousePress(sub, Qt::LeftButton, {}, corner);
    QTest::mouseMove(sub, corner + QPoint(40, 20));
    // Here the top-left corner stays where it is, so the release does carry the offset, unlike the
    // one that ended the caption drag. The size grows from 300 by 200 to 340 by 220.
    QTest::mouseRelease(sub, Qt::LeftButton, {}, corner + QPoint(40, 20));
    ProcessEvents();
    EXPECT_EQ(c->Bounds(), QRect(60, 50, 340, 220));
    c->MDIFrameWindow()->showMaximized();
    ProcessEvents();
    ASSERT_TRUE(c->MDIFrameWindow()->isMaximized());
    c->MDIFrameWindow()->close(); // the frame's close button
    ProcessEvents();
    // The window was closed while maximised, yet the store holds the rectangle from before, so the
    // next window does not open at the size of the whole frame.
    EXPECT_EQ(store.Entries.at(14), R(60, 50, 340, 220));

    c = TFBasic::Create<TestChild>(14, QRect(20, 20, 300, 200));
    EXPECT_EQ(c->Bounds(), QRect(60, 50, 340, 220));
    c->Free();
    ProcessEvents();
}

TEST(Placement, PositionOnlyIdKeepsItsDesignedSizeAndSurvivesARestart)
{
    QTemporaryDir dir;
    std::string file = dir.filePath("orvande.cfg").toStdString();
    {
        // The inner block is the first run of the program. Its config and store are gone at the
        // closing brace, so only the saved file can carry the placements into the second run.
        TConfig config(file);
        Store store(&config);
        SetPlacementStore(&store);
        TTestMDIFrame frame;
        auto *glr = TFBasic::Create<TestChild>(6, QRect(10, 10, 400, 300));
        auto *viewer = TFBasic::Create<TestChild>(1, QRect(30, 30, 500, 350));
        glr->SetBounds(QRect(120, 80, 450, 360));
        viewer->SetBounds(QRect(200, 100, 420, 330));
        glr->Close();
        viewer->Close();
        ProcessEvents();
        // The store is a local object, so it is detached before it goes out of scope, but only
        // after the closed children have written their placements. Save comes last for the same
        // reason.
        SetPlacementStore(nullptr);
        config.Save();
    }
    TConfig config(file);
    config.Load();
    Store store(&config);
    SetPlacementStore(&store);
    TTestMDIFrame frame;
    auto *glr = TFBasic::Create<TestChild>(6, QRect(10, 10, 400, 300));
    auto *viewer = TFBasic::Create<TestChild>(1, QRect(30, 30, 500, 350));
    // Id 6 returns to 120, 80 but with its designed 400 by 300, although it was left at 450 by
    // 360. Id 1 gets both position and size back.
    EXPECT_EQ(glr->Bounds(), QRect(120, 80, 400, 300));
    EXPECT_EQ(viewer->Bounds(), QRect(200, 100, 420, 330));
    glr->Free();
    viewer->Free();
    ProcessEvents();
    SetPlacementStore(nullptr);
}

// Limits are given for 96 pixels per inch and scaled to the form's own value: at 120, 400 becomes
// 400 * 120 / 96 = 500 and 300 becomes 375. A limit of 0 means none and stays 0. In the last case
// 101 * 144 / 96 is 151.5, which becomes 152.
TEST(SizeLimits, ScaledAndClampedAtOnce)
{
    struct Case {
        int ppi;
        int minW, maxW, minH, maxH;
        QSize start;
        int expMinW, expMaxW, expMinH, expMaxH;
        QSize expSize;
    };
    const Case cases[] = {
        {120, 400, 0, 300, 0, QSize(200, 100), 500, 0, 375, 0, QSize(500, 375)},
        {96, 400, 0, 300, 0, QSize(200, 100), 400, 0, 300, 0, QSize(400, 300)},
        {96, 0, 250, 0, 150, QSize(600, 400), 0, 250, 0, 150, QSize(250, 150)},
        {144, 101, 0, 0, 0, QSize(100, 100), 152, 0, 0, 0, QSize(152, 100)}, // MulDiv rounds half up
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ppi * 1000 + c.minW);
        auto *f = TFBasic::Create<TestForm>(-1, QRect(QPoint(10, 10), c.start));
        // The resolution is set first because SetSizeLimits scales with it and resizes the form at
        // once.
        f->PixelsPerInch = c.ppi;
        f->SetSizeLimits(int16_t(c.minW), int16_t(c.maxW), int16_t(c.minH), int16_t(c.maxH));
        EXPECT_EQ(f->MinWidth, c.expMinW);
        EXPECT_EQ(f->MaxWidth, c.expMaxW);
        EXPECT_EQ(f->MinHeight, c.expMinH);
        EXPECT_EQ(f->MaxHeight, c.expMaxH);
        EXPECT_EQ(f->size(), c.expSize);
        EXPECT_EQ(f->minimumSize(), QSize(c.expMinW, c.expMinH));
        // Qt has no 0 for "no maximum"; it uses QWIDGETSIZE_MAX instead.
        EXPECT_EQ(f->maximumWidth(), c.expMaxW ? c.expMaxW : QWIDGETSIZE_MAX);
        delete f;
    }
}

TEST(SizeLimits, LimitsSetByTheConstructorBindTheRestoredSize)
{
    struct Limited : TFMDIChild {
        Limited() : TFMDIChild(nullptr, 15)
        {
            setGeometry(0, 0, 500, 400);
            SetSizeLimits(400, 0, 300, 0);
        }
    };
    TScopedPlacementStore store;
    // The stored size of 200 by 150 is below the limits set in the constructor, so the position is
    // taken over while the size is raised to 400 by 300.
    store.Entries[15] = R(30, 40, 200, 150);
    TTestMDIFrame frame;
    auto *f = TFBasic::Create<Limited>();
    EXPECT_EQ(f->Bounds(), QRect(30, 40, 400, 300));
    // For an MDI child the limits are put on the surrounding frame, and the form inside carries
    // none of its own.
    EXPECT_EQ(f->FormFrame()->minimumSize(), QSize(400, 300));
    EXPECT_EQ(f->minimumSize(), QSize(0, 0));
    f->Free();
    ProcessEvents();
}

TEST(SizeLimits, FixedDimensionsAndTheSizeCommand)
{
    TTestMDIFrame frame;
    auto sizeEnabled = [](TFBasic *f) {
        QMenu *menu = f->MDIFrameWindow()->systemMenu();
        // Emitting the signal by hand lets the window bring its commands up to date without
        // opening the menu.
        emit menu->aboutToShow();
        for (QAction *a : menu->actions())
            if (a->text() == "&Size")
                return a->isEnabled();
        // A missing command is reported as a failure of its own, or the checks that expect false
        // would take it for a disabled one.
        ADD_FAILURE() << "no Size command";
        return false;
    };
    auto *free = TFBasic::Create<TestChild>(-1, QRect(0, 0, 300, 250));
    free->FormFrame()->show();
    EXPECT_TRUE(sizeEnabled(free));

    auto *fixedWidth = TFBasic::Create<TestChild>(-1, QRect(0, 0, 350, 250));
    fixedWidth->FormFrame()->show();
    // An equal minimum and maximum fixes a dimension: the width drops from 350 to 300 and stays
    // there, while the height only has a lower limit of 200. One free dimension is enough to keep
    // the Size command enabled.
    fixedWidth->SetSizeLimits(300, 300, 200, 0);
    EXPECT_TRUE(fixedWidth->WidthFixed());
    EXPECT_FALSE(fixedWidth->HeightFixed());
    EXPECT_EQ(fixedWidth->FormFrame()->width(), 300);
    fixedWidth->FormFrame()->resize(500, 400); // the width cannot be changed, the height can
    EXPECT_EQ(fixedWidth->FormFrame()->size(), QSize(300, 400));
    EXPECT_TRUE(sizeEnabled(fixedWidth));

    auto *fixedBoth = TFBasic::Create<TestChild>(-1, QRect(0, 0, 350, 250));
    fixedBoth->FormFrame()->show();
    fixedBoth->SetSizeLimits(300, 300, 200, 200);
    EXPECT_FALSE(sizeEnabled(fixedBoth));
    for (TFBasic *f : {static_cast<TFBasic *>(free), static_cast<TFBasic *>(fixedWidth),
                       static_cast<TFBasic *>(fixedBoth)})
        f->Free();
    ProcessEvents();
}

TEST(MdiChild, ChildWithoutMaximiseBoxIsNeverShownMaximised)
{
    TTestMDIFrame frame;
    auto *plain = TFBasic::Create<TestChild>(-1, QRect(0, 0, 300, 200), biSystemMenu | biMinimize);
    auto *big = TFBasic::Create<TestChild>(-1, QRect(40, 40, 300, 200));
    plain->FormFrame()->show();
    big->FormFrame()->show();
    ProcessEvents();

    plain->MDIFrameWindow()->showMaximized();
    ProcessEvents();
    EXPECT_FALSE(plain->MDIFrameWindow()->isMaximized());
    EXPECT_EQ(plain->Bounds(), QRect(0, 0, 300, 200));

    // The second child is made active and maximised first, so that the switch back to the plain
    // one happens while a maximised window is in front. That switch must end the maximised state,
    // not hand it on.
    frame.area->setActiveSubWindow(big->MDIFrameWindow());
    big->MDIFrameWindow()->showMaximized();
    ProcessEvents();
    ASSERT_TRUE(big->MDIFrameWindow()->isMaximized());
    frame.area->setActiveSubWindow(plain->MDIFrameWindow());
    ProcessEvents();
    EXPECT_FALSE(big->MDIFrameWindow()->isMaximized());
    EXPECT_FALSE(plain->MDIFrameWindow()->isMaximized());
    plain->Free();
    big->Free();
    ProcessEvents();
}

TEST(MdiChild, MayCloseDecidesWhetherTheFrameCloses)
{
    TScopedPlacementStore store;
    TTestMDIFrame frame;
    // The QPointer turns null when the child is destroyed, which is how the test tells a refused
    // close from a completed one.
    QPointer<TestChild> c = TFBasic::Create<TestChild>(17, QRect(0, 0, 300, 200));
    c->FormFrame()->show();
    c->MayClose = false;
    c->MDIFrameWindow()->close();
    ProcessEvents();
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->FormFrame()->isVisible());
    c->MayClose = true;
    c->MDIFrameWindow()->close();
    ProcessEvents();
    EXPECT_FALSE(c);
    EXPECT_EQ(frame.area->subWindowList().size(), 0);
    // One write in the child's whole life, although closing was requested twice.
    EXPECT_EQ(store.Sets, 1);
}

TEST(DocumentWindow, CancelToTheSaveQuestionKeepsTheWindowOpen)
{
    TTestMDIFrame frame;
    TTestDocumentManager manager;
    THeadlessDialogs dialogs;
    SetUserDialogs(&dialogs);
    QPointer<TestDocument> d = TFBasic::Create<TestDocument>();
    d->FormFrame()->show();
    d->SetModified(true);

    // Answers holds the scripted reply to the next question, and Shown collects the questions that
    // were asked.
    dialogs.Answers = {mrCancel};
    d->MDIFrameWindow()->close();
    ProcessEvents();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->FormFrame()->isVisible());
    EXPECT_TRUE(d->GetModified());
    EXPECT_EQ(d->NewDocuments, 0);
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    // The close is passed to the document manager even though the answer then keeps the window
    // open.
    EXPECT_EQ(manager.Calls, std::vector<std::string>{"CloseDocument free remove"});

    // A refused close is silent.
    d->MayClose = false;
    d->MDIFrameWindow()->close();
    ProcessEvents();
    ASSERT_TRUE(d);
    // The count is still 1, so with MayClose false the question about saving is not asked at all.
    EXPECT_EQ(dialogs.Shown.size(), 1u);
    // Calling Close directly reports the refusal as EAbort, where the frame's close button simply
    // leaves the window open.
    EXPECT_THROW(d->Close(), EAbort);

    d->MayClose = true;
    // No gives up the changes, so the modified document no longer holds the window open.
    dialogs.Answers = {mrNo};
    d->MDIFrameWindow()->close();
    ProcessEvents();
    EXPECT_FALSE(d);
    // The dialogs object is local to the test, so the global pointer to it is cleared before it is
    // destroyed.
    SetUserDialogs(nullptr);
}
