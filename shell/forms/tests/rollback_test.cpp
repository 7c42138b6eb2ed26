// The undo list shows the open levels, follows the database station, is disabled while the edit
// lock is held, and Undo on the first item takes back every level.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QtTest/QTest>

#include "engine/tests/genericdb.h"
#include "grammar/editlock.h"
#include "shell/forms/rollback.h"
#include "support/shelltest.h"

namespace {

// Each test starts with three open levels on an active database, and each level holds one inserted
// record. Taking back n levels therefore removes n records.
class RollBack : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGenericServices();
        // The locker is global and may remain from an earlier test, so it is created only when
        // missing.
        if (!EditorLocker)
            InitEditorLocker();
        db = std::make_unique<TMDataBase>();
        table = AddGenericTable(*db, "Town", {{ctLongInt, "Id"}, {ctString, "Name", 20}}, {{{0}, true}});
        db->Activate();
        for (int i = 1; i <= 3; ++i) {
            // The level is opened before the insert, so the insert belongs to it and goes when it
            // is undone.
            db->BeginAtomicAction("Insert town " + std::to_string(i));
            table->Insert(GenericRecord(table, {std::to_string(i), "T" + std::to_string(i)}).release());
        }
    }
    void TearDown() override
    {
        // The form goes while the database still exists, since db is freed only with the fixture.
        // When a test has already deleted the form, FRollBack is null and the delete does nothing.
        delete FRollBack;
        EditorLocker->Unlock();
        ProcessEvents();
    }
    std::unique_ptr<TMDataBase> db;
    TMTable *table = nullptr;
};

TEST_F(RollBack, ListsTheLevelsAndFollowsTheStation)
{
    TFRollBack *f = ShowUndoListRollup(nullptr, db.get());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Undo List"));
    EXPECT_EQ(f->WindowID, 203);
    ASSERT_EQ(f->lbRollbackList->count(), 3);
    EXPECT_EQ(f->lbRollbackList->item(0)->text(), QStringLiteral("Insert town 1"));
    // The newest level is preselected: three levels give row 2, counted from zero.
    EXPECT_EQ(f->lbRollbackList->currentRow(), 2);
    EXPECT_EQ(f->LastIndex, 2);
    EXPECT_TRUE(f->btnUndo->isEnabled());

    // A new level reaches the list through the station.
    db->BeginAtomicAction("Rename");
    ASSERT_EQ(f->lbRollbackList->count(), 4);
    EXPECT_EQ(f->LastIndex, 3);

    // Locked: disabled; unlocked again: enabled.
    ASSERT_TRUE(EditorLocker->Lock("Dialog", false, false));
    EXPECT_FALSE(f->btnUndo->isEnabled());
    EditorLocker->Unlock();
    EXPECT_TRUE(f->btnUndo->isEnabled());

    f->lbRollbackList->setCurrentRow(1);
    EXPECT_EQ(f->LastIndex, 1);
    QTest::qWait(30);
    f->grab().save(QString::fromStdString(std::string(ORV_BINARY_DIR) + "/undo-list.png"));

    db->Deactivate();
    EXPECT_EQ(f->lbRollbackList->count(), 0);
    EXPECT_EQ(f->Database, nullptr);
    EXPECT_FALSE(f->btnUndo->isEnabled());
    // The form was never told of the database again by the test; it picks it up from the
    // activation.
    db->Activate();
    EXPECT_EQ(f->Database, db.get());
}

TEST_F(RollBack, UndoFromTheFirstItemTakesBackEveryLevel)
{
    TFRollBack *f = TFBasic::Create<TFRollBack>(nullptr, db.get());
    // Undo takes back the selected level and those after it. Row 1 of three removes levels 2 and
    // 3, leaving level 1, one record and one row.
    f->lbRollbackList->setCurrentRow(1);
    f->btnUndo->click();
    EXPECT_EQ(db->Level, 1);
    EXPECT_EQ(table->RecordCount(), 1);
    ASSERT_EQ(f->lbRollbackList->count(), 1);
    EXPECT_EQ(db->UpdateCount, 0);

    f->lbRollbackList->setCurrentRow(0);
    f->btnUndo->click();
    EXPECT_EQ(db->Level, 0);
    EXPECT_EQ(table->RecordCount(), 0);
    EXPECT_EQ(f->lbRollbackList->count(), 0);
    EXPECT_FALSE(f->btnUndo->isEnabled());
    delete f;
    EXPECT_EQ(FRollBack, nullptr);
}

} // namespace
