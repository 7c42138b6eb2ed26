// The repository palette lists a database's tables, sizes itself to their number and follows
// SetDatabase; it opens one table viewer per table and closes them; a viewer in edit mode closes
// only for the holder of the edit lock.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMenu>
#include <QPrinter>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest/QTest>

#include "engine/forms/formutil.h"
#include "engine/mdbview.h"
#include "engine/tests/genericdb.h"
#include "expressions/forms/fexprvw.h"
#include "grammar/editlock.h"
#include "shell/forms/repository.h"
#include "support/shelltest.h"
#include "ui/mdbctrl.h"
#include "ui/printpreview.h"
#include "ui/uiservices.h"

namespace {

// A minimal main window with an MDI area, registered as the program's frame for as long as it
// lives. The destructor body unregisters it before the members are destroyed, so the frame pointer
// never refers to a dead window.
class TFrame : public TMDIFrame {
public:
    TFrame()
    {
        main.resize(800, 600);
        // The main window takes ownership of the area, so area is never deleted separately.
        main.setCentralWidget(area = new QMdiArea);
        SetMDIFrame(this);
    }
    ~TFrame() override { SetMDIFrame(nullptr); }
    QMdiArea *MDIClient() override { return area; }
    QWidget *FrameWindow() override { return &main; }
    QMainWindow main;
    QMdiArea *area;
};

// Gives each test a frame and two databases: one holds Town, Street and House as tables 0, 1 and 2
// with three records each, two holds a single empty table. The databases are declared after the
// frame and are therefore destroyed before it.
class Repository : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGenericServices();
        // The locker is global and outlives a test, so it is made once and TearDown releases
        // whatever lock was left.
        if (!EditorLocker)
            InitEditorLocker();
        for (auto *db : {&one, &two}) {
            *db = std::make_unique<TMDataBase>();
        }
        for (const char *name : {"Town", "Street", "House"}) {
            TMTable *t = AddGenericTable(*one, name, {{ctLongInt, "Id"}, {ctString, "Name", 20}}, {{{0}, true}});
            // Records run from 1 to 3, so Street holds Street1, Street2 and Street3.
            for (int i = 1; i <= 3; ++i)
                t->Insert(GenericRecord(t, {std::to_string(i), std::string(name) + std::to_string(i)}).release());
        }
        AddGenericTable(*two, "Only", {{ctLongInt, "Id"}}, {{{0}, true}});
        one->Activate();
    }
    void TearDown() override
    {
        // The palette's destructor clears this pointer, so a test that already deleted the palette
        // leaves null here, and deleting null does nothing.
        delete TablesListDialog;
        EditorLocker->Unlock();
        // The list is a copy, so deleting windows during the loop does not disturb it. The viewers
        // must go before the databases they show.
        for (QMdiSubWindow *sub : frame.area->subWindowList())
            delete sub;
        ProcessEvents();
    }
    // Height of the unrolled palette: both borders, the caption, one row per table and 6 extra
    // pixels. Going from three tables to one therefore shrinks it by two row heights.
    int Expected(TTablesListDialog *D, int Tables, int RowHeight)
    {
        return 2 * TinyMetrics().BorderCY + D->CaptionHeight + RowHeight * Tables + 6;
    }
    TFrame frame;
    std::unique_ptr<TMDataBase> one, two;
};

TEST_F(Repository, ListsTheTablesAndFollowsSetDatabase)
{
    TTablesListDialog *d = ShowTablesRollup(&frame.main, one.get());
    EXPECT_EQ(TablesListDialog, d);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Repository"));
    EXPECT_EQ(d->WindowID, 202);
    ASSERT_EQ(d->lbTables->count(), 3);
    EXPECT_EQ(d->lbTables->item(2)->text(), QStringLiteral("House"));
    EXPECT_EQ(d->lbTables->SelectedTableNumber(), 0);
    // The row height depends on the font, so it is measured. At zero the height checks could not
    // tell one table from three.
    int rowHeight = d->lbTables->sizeHintForRow(0);
    EXPECT_GT(rowHeight, 0);
    EXPECT_EQ(d->UnrolledHeight, Expected(d, 3, rowHeight));
    EXPECT_FALSE(d->RolledUp);
    QTest::qWait(50);
    d->grab().save(QString::fromStdString(std::string(ORV_BINARY_DIR) + "/repository.png"));

    // The same database keeps the selection.
    d->lbTables->setCurrentRow(2);
    EXPECT_EQ(ShowTablesRollup(&frame.main, one.get()), d);
    EXPECT_EQ(d->lbTables->SelectedTableNumber(), 2);

    d->SetDatabase(two.get());
    ASSERT_EQ(d->lbTables->count(), 1);
    EXPECT_EQ(d->lbTables->SelectedTableNumber(), 0);
    EXPECT_EQ(d->UnrolledHeight, Expected(d, 1, rowHeight));

    // The IG viewer's hook reaches the palette; an empty list keeps the height.
    InstallRepositoryHooks();
    // Checked first because an empty hook cannot be called.
    ASSERT_TRUE(IGViewerHooks().SetRollupDatabase);
    IGViewerHooks().SetRollupDatabase(nullptr);
    EXPECT_EQ(d->lbTables->count(), 0);
    EXPECT_EQ(d->UnrolledHeight, Expected(d, 1, rowHeight));
    delete d;
    EXPECT_EQ(TablesListDialog, nullptr);
}

TEST_F(Repository, BrowsesEachTableOnceAndClosesThem)
{
    frame.main.show();
    TTablesListDialog *d = ShowTablesRollup(&frame.main, one.get());
    d->lbTables->setCurrentRow(1);
    d->miBrowseTable->trigger();
    auto *v = dynamic_cast<TTableViewer *>(FindTableViewer(1));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->WindowID, 101);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Table Viewer [Street]"));
    EXPECT_EQ(v->PrintTitle, "Table Viewer");
    EXPECT_TRUE(v->Printable);
    EXPECT_TRUE(v->gridMetaGrammar->ReadOnly);
    EXPECT_EQ(v->gridMetaGrammar->rowCount(), 4); // header and three records
    // Browsing the same table again must reuse its viewer, so there is still one subwindow.
    d->miBrowseTable->trigger();
    EXPECT_EQ(frame.area->subWindowList().size(), 1);
    // Printed rows: cells padded to the longest text of their column, one blank apart.
    const std::vector<std::string> rows = TTableViewer::PrintRows(*v->gridMetaGrammar);
    // Six rows: heading, rule, blank line and three records. Id takes 2 characters and Name 7, the
    // length of "Street1"; with the blank between them that makes 10, the length of the rule.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], "Id Name   ");
    EXPECT_EQ(rows[1], "----------");
    EXPECT_EQ(rows[2], "");
    EXPECT_EQ(rows[3], "1  Street1");
    EXPECT_EQ(rows[5], "3  Street3");
    const std::string pdf = std::string(ORV_BINARY_DIR) + "/table-viewer.pdf";
    // A file from an earlier run would make the existence check pass without any printing.
    RemoveFile(pdf);
    Printer().setOutputFormat(QPrinter::PdfFormat);
    Printer().setOutputFileName(QString::fromStdString(pdf));
    v->Print();
    // The printer is shared, so the file name is cleared for whoever prints next.
    Printer().setOutputFileName(QString());
    EXPECT_TRUE(FileExists(pdf));
    QTest::qWait(50);
    v->MDIFrameWindow()->grab().save(QString::fromStdString(std::string(ORV_BINARY_DIR) + "/table-viewer.png"));

    d->lbTables->setCurrentRow(0);
    d->miBrowseTable->trigger();
    ASSERT_NE(FindTableViewer(0), nullptr);
    d->miCloseTable->trigger();
    // A closed viewer goes away only once pending events have run, so look for it after this call.
    ProcessEvents();
    EXPECT_EQ(FindTableViewer(0), nullptr);
    EXPECT_NE(FindTableViewer(1), nullptr);

    d->lbTables->setCurrentRow(2);
    d->miBrowseTable->trigger();
    d->miCloseAllTables->trigger();
    ProcessEvents();
    // Street's viewer was still open from the first part, so both it and House's must be gone.
    EXPECT_EQ(FindTableViewer(1), nullptr);
    EXPECT_EQ(FindTableViewer(2), nullptr);
}

TEST_F(Repository, RightButtonSelectsTheItemUnderTheMouse)
{
    TTablesListDialog *d = ShowTablesRollup(&frame.main, one.get());
    QTest::qWait(20);
    QRect second = d->lbTables->visualItemRect(d->lbTables->item(1));
    // Called directly with a viewport position. It also opens the popup menu, which is hidden
    // again before the next step.
    d->RightButtonDown(second.center());
    d->pmTables->hide();
    EXPECT_EQ(d->lbTables->SelectedTableNumber(), 1);
    // Two pixels above the lower edge of the list, the last table is expected to be selected.
    d->RightButtonDown(QPoint(5, d->lbTables->viewport()->height() - 2));
    d->pmTables->hide();
    EXPECT_EQ(d->lbTables->SelectedTableNumber(), 2);
}

TEST_F(Repository, ViewerInEditModeClosesOnlyForTheLockHolder)
{
    auto *v = TFBasic::Create<TTableViewer>(&frame.main, one.get(), int16_t(0));
    v->show();
    v->View->First();
    v->View->Edit();
    EXPECT_FALSE(v->CanClose());
    // The lock is taken under another name, so this viewer is not its holder and Close must throw.
    ASSERT_TRUE(EditorLocker->Lock("Somebody else", false, false));
    try {
        v->Close();
        FAIL() << "closed in edit mode";
    } catch (const EEdLocked &e) {
        EXPECT_STREQ(e.what(), "Table is still in edit mode.");
    }
    // A refused close must leave the viewer usable, with its view still there.
    EXPECT_NE(v->View, nullptr);
    EditorLocker->Unlock();
    // Now the lock carries the name of the viewer's own table. Close accepts that, ends the view
    // and releases the lock.
    ASSERT_TRUE(EditorLocker->Lock("Town", false, false));
    v->Close();
    EXPECT_FALSE(EditorLocker->IsLocked());
    EXPECT_EQ(v->View, nullptr);
    ProcessEvents();
    EXPECT_EQ(FindTableViewer(0), nullptr);

    // Out of range: an empty viewer.
    auto *empty = TFBasic::Create<TTableViewer>(&frame.main, one.get(), int16_t(3));
    EXPECT_EQ(empty->View, nullptr);
    EXPECT_TRUE(empty->CanClose());
    delete empty->MDIFrameWindow();
}

} // namespace
