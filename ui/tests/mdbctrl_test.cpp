// Data-aware controls over a table view: the grid's columns and rows, the position label, the
// navigator's layout, button states and editing cycle with the edit lock, the sort-order combo box,
// the table list, and controls outliving their view.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include "engine/mdbview.h"
#include "engine/pathutil.h"
#include "engine/tests/genericdb.h"
#include "grammar/editlock.h"
#include "support/uitest.h"
#include "ui/mdbctrl.h"

namespace {

// Each test gets a fresh database with one table, Town, and opens its own view on it. The views
// are locals of the tests, so they are destroyed before the database held by the fixture. Special
// Mode and the edit lock are global and outlive a test, which is why they are reset around each
// one.
class MdbCtrl : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGenericServices();
        // The locker is made once and then shared by the tests that follow.
        if (!EditorLocker)
            InitEditorLocker();
        db = std::make_unique<TMDataBase>();
        // The first index is on Id and the second on Name. Views start in the order of the first
        // one.
        table = AddGenericTable(*db, "Town", {{ctLongInt, "Id"}, {ctString, "Name", 20}, {ctString, "Hidden", 5}},
                                {{{0}, true}, {{1}, false}});
        table->Columns(2)->Listed = false;
        table->Columns(1)->Caption = "Name of the town";
        // Three characters are far fewer than the caption's 16, so the caption decides the
        // column's width.
        table->Columns(1)->Width = 3;
        db->Activate();
        SpecialMode = false;
    }
    void TearDown() override
    {
        SpecialMode = false;
        // A test may end with the lock held, as the editing cycle does under the name Role Editor,
        // and the next test could then not start editing.
        EditorLocker->Unlock();
    }
    std::unique_ptr<TMTableView> View() { return TMTableView::Create("Towns", table); }

    std::unique_ptr<TMDataBase> db;
    TMTable *table = nullptr;
};

TEST_F(MdbCtrl, EmptyViewShowsCaptionsAndOneEmptyRow)
{
    auto view = View();
    TMDBGrid grid;
    TMDBTablePositionLabel label;
    grid.SetTable(view.get());
    label.SetTable(view.get());
    EXPECT_EQ(grid.columnCount(), 2);
    // Row 0 holds the captions, so a view without records still has row 1 as an empty line. Cell
    // takes the column first and then the row.
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.Cell(0, 0), QStringLiteral("Id"));
    EXPECT_EQ(grid.Cell(1, 0), QStringLiteral("Name of the town"));
    EXPECT_EQ(grid.Cell(0, 1), QString());
    EXPECT_EQ(label.text(), QStringLiteral("<empty>"));

    // A narrow column with a long caption is as wide as the caption and half a character.
    QFontMetrics fm(grid.font());
    int average = grid.AverageCharWidth();
    EXPECT_EQ(grid.columnWidth(1), average / 2 + fm.horizontalAdvance(QStringLiteral("Name of the town")));
    // With an average character of 8 pixels the Id column is 80 wide, as its caption is too short
    // to matter.
    EXPECT_EQ(grid.columnWidth(0), 10 * average);

    // Special Mode shows the unlisted column; rebuilt without it, it goes again.
    SpecialMode = true;
    grid.BuildColumns();
    EXPECT_EQ(grid.columnCount(), 3);
    EXPECT_EQ(grid.Cell(2, 0), QStringLiteral("Hidden"));
    SpecialMode = false;
    grid.BuildColumns();
    EXPECT_EQ(grid.columnCount(), 2);
}

TEST_F(MdbCtrl, RowsFollowTheViewAndAPendingRecordTakesTheLastRow)
{
    GenericInsert(table, {"2", "Bree", "x"});
    GenericInsert(table, {"1", "Arden", "y"});
    auto view = View();
    TMDBGrid grid;
    TMDBTablePositionLabel label;
    grid.SetTable(view.get());
    label.SetTable(view.get());
    EXPECT_EQ(grid.rowCount(), 3);
    // Bree was inserted first, but the rows follow the Id index, so Arden with Id 1 comes first.
    EXPECT_EQ(grid.Cell(1, 1), QStringLiteral("Arden"));
    EXPECT_EQ(grid.Cell(1, 2), QStringLiteral("Bree"));
    // The view counts records from 0, while the grid has its caption row on top and the label
    // counts from 1. Position 0 is therefore row 1 and label 1.
    EXPECT_EQ(grid.currentRow(), 1);
    EXPECT_EQ(label.text(), QStringLiteral("1"));

    view->Last();
    EXPECT_EQ(grid.currentRow(), 2);
    EXPECT_EQ(label.text(), QStringLiteral("2"));

    // Choosing a row moves the view.
    ASSERT_TRUE(grid.SelectCell(0, 1));
    EXPECT_EQ(view->Position, 0);
    EXPECT_EQ(label.text(), QStringLiteral("1"));

    view->Append();
    // One caption row, two records and the pending one make four rows.
    EXPECT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.currentRow(), 3);
    EXPECT_EQ(label.text(), QStringLiteral("<new>"));
    EXPECT_TRUE(grid.Editing);
    // CanEditCell and item take the row first, unlike Cell and SelectCell: this is row 3, column
    // 1.
    EXPECT_TRUE(grid.CanEditCell(3, 1));
    grid.ReadOnly = true;
    EXPECT_FALSE(grid.CanEditCell(3, 1));
    grid.ReadOnly = false;

    // The grid's texts are written back before the post.
    grid.item(3, 0)->setText(QStringLiteral("3"));
    grid.item(3, 1)->setText(QStringLiteral("Cray"));
    view->Post();
    EXPECT_EQ(table->RecordCount(), 3);
    // The count stays at four because the posted record takes the place of the pending one. Its Id
    // of 3 also keeps it in the last row.
    EXPECT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.Cell(1, 3), QStringLiteral("Cray"));
    EXPECT_EQ(grid.MaxColumnTextLength(1), 16); // the caption is the longest
}

TEST_F(MdbCtrl, NavigatorLayoutAndButtonStates)
{
    TMDBNavigator nav;
    // Neighbouring buttons share a pixel, so a button takes up its width less one. Eight buttons
    // at steps of 23, with 1 pixel before and 2 after, give 187.
    EXPECT_EQ(nav.width(), 1 + 8 * 23 + 2);
    nav.SetVisibleButtons(NavigateButton(nbFirst) | NavigateButton(nbPrior) | NavigateButton(nbNext) |
                          NavigateButton(nbLast));
    nav.SetButtonWidth(25);
    nav.SetButtonWidth(0); // refused
    EXPECT_EQ(nav.ButtonWidth(), 25);
    // Four visible buttons of width 25 give 1 + 4 * 24 + 2 = 99; the hidden ones take no room.
    EXPECT_EQ(nav.size(), QSize(99, 19));
    EXPECT_TRUE(nav.Button(nbEdit)->isHidden());
    nav.SetHugeButtons(true);
    // Next is the third visible button, so it starts two steps of 40 from the left edge and is 41
    // wide.
    EXPECT_EQ(nav.Button(nbNext)->geometry(), QRect(1 + 2 * 40, 1, 41, 36));
    EXPECT_EQ(nav.Button(nbNext)->text(), QStringLiteral("Next"));
    EXPECT_EQ(nav.Button(nbFirst)->toolTip(), QStringLiteral("First"));
    EXPECT_EQ(nav.Button(nbFirst)->statusTip(), QStringLiteral("Go to first record."));

    GenericInsert(table, {"1", "Arden", ""});
    auto view = View();
    nav.SetTable(view.get());
    auto enabled = [&] {
        // One digit for each button in enumeration order: First, Prior, Next and Last come first,
        // then the four editing buttons.
        std::string s;
        for (int b = nbFirst; b <= nbUndo; ++b)
            s += nav.Button(static_cast<TMDBNavigateBtn>(b))->isEnabled() ? '1' : '0';
        return s;
    };
    EXPECT_EQ(enabled(), "00001111"); // one record at position 0
    GenericInsert(table, {"2", "Bree", ""});
    // The record went in through the table, so the view is refreshed before the states are read
    // again. At the first of two records only Next and Last can move.
    view->Refresh();
    EXPECT_EQ(enabled(), "00111111");
    view->Last();
    EXPECT_EQ(enabled(), "11001111");
}

TEST_F(MdbCtrl, NavigatorEditingCycleHoldsTheLockUntilThePost)
{
    GenericInsert(table, {"1", "Arden", ""});
    auto view = View();
    TMDBNavigator nav;
    nav.SetTable(view.get());
    std::vector<TMDBNavigateBtn> notified;
    nav.OnNotify = [&](TMDBNavigator *, TMDBNavigateBtn B) { notified.push_back(B); };

    nav.ButtonClick(nbInsert);
    // Insert takes the lock in the view's name, opens an undo level and presses the Edit button.
    // Undo is off while the record is pending.
    EXPECT_TRUE(EditorLocker->IsLocked());
    EXPECT_EQ(EditorLocker->GetLockedBy(), "Towns");
    ASSERT_GE(db->LevelNames.Count(), 1);
    EXPECT_EQ(db->LevelNames.Strings(db->LevelNames.Count() - 1), "Towns - Add record");
    EXPECT_TRUE(nav.Button(nbEdit)->isChecked());
    EXPECT_FALSE(nav.Button(nbUndo)->isEnabled());
    view->Current()->SetFieldText(0, "2");
    view->Current()->SetFieldText(1, "Bree");

    nav.Button(nbEdit)->setChecked(false); // the click puts it up: post and release
    nav.ButtonClick(nbEdit);
    EXPECT_FALSE(EditorLocker->IsLocked());
    EXPECT_EQ(table->RecordCount(), 2);
    EXPECT_FALSE(nav.Button(nbEdit)->isChecked());

    // Delete needs no second click: it takes the lock and releases it within this one. Undo then
    // brings the record back.
    nav.ButtonClick(nbDelete);
    EXPECT_FALSE(EditorLocker->IsLocked());
    EXPECT_EQ(table->RecordCount(), 1);
    nav.ButtonClick(nbUndo);
    EXPECT_FALSE(EditorLocker->IsLocked());
    EXPECT_EQ(table->RecordCount(), 2);
    EXPECT_EQ(notified, (std::vector<TMDBNavigateBtn>{nbInsert, nbEdit, nbDelete, nbUndo}));

    // Another holder: the click is refused with the lock's exception and changes nothing.
    EditorLocker->Lock("Role Editor", false, true);
    // The exception leaves ButtonClick before the notification, so the list keeps its four
    // entries.
    EXPECT_THROW(nav.ButtonClick(nbDelete), EEdLocker);
    EXPECT_EQ(table->RecordCount(), 2);
    EXPECT_EQ(EditorLocker->GetLockedBy(), "Role Editor");
    EXPECT_EQ(notified.size(), 4u);
}

TEST_F(MdbCtrl, IndexComboReordersAndIsDisabledWhileEditing)
{
    GenericInsert(table, {"1", "Cray", ""});
    GenericInsert(table, {"2", "Arden", ""});
    auto view = View();
    TMDBGrid grid;
    TMDBIndexComboBox combo;
    grid.SetTable(view.get());
    combo.SetTable(view.get());
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(1), QStringLiteral("Index: 1"));
    EXPECT_TRUE(combo.isEnabled());
    EXPECT_EQ(grid.Cell(1, 1), QStringLiteral("Cray"));
    combo.setCurrentIndex(1);
    // Change applies the chosen entry to the view. The grid is not told directly but follows
    // through the view they share, so Arden moves above Cray.
    combo.Change();
    EXPECT_EQ(grid.Cell(1, 1), QStringLiteral("Arden"));
    view->Edit();
    EXPECT_FALSE(combo.isEnabled());
    view->Cancel();
    EXPECT_TRUE(combo.isEnabled());
}

TEST_F(MdbCtrl, ControlsForgetADestroyedView)
{
    auto view = View();
    TMDBGrid grid;
    TMDBNavigator nav;
    TMDBTablePositionLabel label;
    TMDBIndexComboBox combo;
    grid.SetTable(view.get());
    nav.SetTable(view.get());
    label.SetTable(view.get());
    combo.SetTable(view.get());
    EXPECT_EQ(view->DataLinkCount(), 4);
    grid.SetTable(view.get()); // relinking keeps one link
    EXPECT_EQ(view->DataLinkCount(), 4);
    // Here the view goes before its controls, so each of them must drop its pointer by itself.
    view.reset();
    EXPECT_EQ(grid.Table(), nullptr);
    EXPECT_EQ(nav.Table(), nullptr);
    EXPECT_EQ(label.Table(), nullptr);
    EXPECT_EQ(combo.Table(), nullptr);
    // A grid without a view keeps one column, and the label is blank; the text <empty> is for a
    // linked view without records.
    EXPECT_EQ(grid.columnCount(), 1);
    EXPECT_EQ(label.text(), QString());
}

TEST_F(MdbCtrl, TablesListShowsTablesWithListedColumns)
{
    TMTable *hidden = AddGenericTable(*db, "Registry", {{ctString, "Key"}}, {});
    // Its only column is unlisted, which keeps the whole table out of the list until Special Mode
    // is on.
    hidden->Columns(0)->Listed = false;
    TMDBTablesListBox list;
    list.SetDatabase(db.get());
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("Town"));
    EXPECT_EQ(list.SelectedTableNumber(), -1);
    SpecialMode = true;
    // Setting the same database again rebuilds the list under the changed mode.
    list.SetDatabase(db.get());
    ASSERT_EQ(list.count(), 2);
    list.setCurrentRow(1);
    EXPECT_EQ(list.SelectedTableNumber(), 1);
    list.SetDatabase(nullptr);
    EXPECT_EQ(list.count(), 0);
}

} // namespace
