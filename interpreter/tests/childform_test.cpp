// The table window over a small company: Dept (Id, Name), Emp (No, Dept, Name) with a foreign key
// to Dept, Task (Emp, Title) whose key is a foreign key to Emp, and Note (Id, Dept) that is only a
// subset of Dept. Lists, forms, transactions, cascades, related windows, the lookup and the
// missing-master window.
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "engine/mdbinterp.h"
#include "engine/mdbtable.h"
#include "engine/mdbview.h"
#include "interpreter/childform.h"
#include "interpreter/mdbctrls.h"
#include "support/interptest.h"

namespace {

// The tests address the tables by index: 0 Dept, 1 Emp, 2 Task, 3 Note. The rows give each
// department a different set of dependants: d1 has two employees, one of them with a task, d2 has
// an employee with a task and also a note, and d3 has nothing.
std::unique_ptr<TMDataBase> CompanyDatabase()
{
    auto db = std::make_unique<TMDataBase>();
    db->Name = "Company";
    AddTestTable(*db, "Dept", {{ctString, "Id", false}, {ctString, "Name"}},
                 {{"d1", "Sales"}, {"d2", "Stock"}, {"d3", "Empty"}});
    AddTestTable(*db, "Emp", {{ctLongInt, "No", false}, {ctString, "Dept"}, {ctString, "Name"}},
                 {{"1", "d1", "Ann"}, {"2", "d1", "Bob"}, {"3", "d2", "Cid"}});
    AddTestTable(*db, "Task", {{ctLongInt, "Emp", false}, {ctString, "Title"}}, {{"1", "Call"}, {"3", "Count"}});
    AddTestTable(*db, "Note", {{ctString, "Id", false}, {ctString, "Dept"}}, {{"n2", "d2"}});
    // The arguments after the database are: foreign key or mere subset, child table, parent table,
    // child column, parent column.
    AddTestRelation(*db, true, 1, 0, 1, 0);  // Emp.Dept -> Dept.Id
    AddTestRelation(*db, true, 2, 1, 0, 0);  // Task.Emp -> Emp.No
    AddTestRelation(*db, false, 3, 0, 1, 0); // Note.Dept within Dept.Id
    db->Tables(0)->ExpressionTypes = std::make_unique<TMTableExpressionTypes>();
    const char text[] = "Department \xff\x00\x00 is \xff\x00\x01";
    // The text contains zero bytes, so its length is passed explicitly; a string built from the
    // pointer alone would end at the first of them. The subtraction leaves out the literal's
    // terminator.
    db->Tables(0)->ExpressionTypes->Add(std::string(text, sizeof text - 1));
    return db;
}

std::vector<std::string> Column(const TMTable &Table, int16_t Col)
{
    std::vector<std::string> v;
    for (int16_t i = 0; i < Table.RecordCount(); ++i)
        v.push_back(Table.Records(i)->GetFieldText(Col));
    return v;
}

using Texts = std::vector<std::string>;

class TableWindow : public ::testing::Test {
protected:
    // The database is written to a file and loaded through the main window, so the tests work on
    // what was read back, not on the object CompanyDatabase built. ViewOnly is global and is
    // therefore reset here and in TearDown.
    void SetUp() override
    {
        ViewOnly = false;
        WriteBytes(dir.File("company.mdf"), StoreBytes(*CompanyDatabase()));
        main = std::make_unique<TTestMainForm>(std::vector<std::string>{dir.File("company.mdf")});
        ASSERT_TRUE(main->LoadDatabase());
        main->show();
        db = main->Database();
    }
    void TearDown() override
    {
        // Tests replace ExecModal with lambdas that capture their local variables by reference.
        // Those are gone by now, so the real dialog call is put back before anything else runs.
        TChildForm::ExecModal = [](QDialog *D) { return D->exec(); };
        // Edits a test left open are cancelled before the main window is destroyed, so no
        // half-finished record remains to be posted.
        for (TChildForm *w : main->TableWindows())
            if (w->IsEditing())
                w->View()->Cancel();
        main.reset();
        ProcessEvents();
        ViewOnly = false;
    }
    // Clicks the table's button as a user would and then looks for a window on that table; null
    // when none came up.
    TChildForm *Open(int Table)
    {
        main->TableButtons()[Table]->click();
        for (TChildForm *w : main->TableWindows())
            if (w->Table() == db->Tables(Table))
                return w;
        return nullptr;
    }
    // Null also means that the window shows the field without an edit, which tests use to check
    // that a key fixed by a master is a label.
    static TMDBEdit *EditOf(TChildForm *W, int16_t Field)
    {
        for (TMDBEdit *e : W->Fields()->widget()->findChildren<TMDBEdit *>())
            if (e->FieldNr() == Field)
                return e;
        return nullptr;
    }
    // As a click does: a failure is shown, an abandoned operation says nothing.
    static void Nav(TChildForm *W, TMDBNavBtn B) { W->Navigator()->Button(TMDBNavigateBtn(B))->click(); }
    // Saves a picture to the build folder for viewing; nothing compares it, so it cannot fail a
    // test.
    static void Shot(QWidget *W, const char *Name)
    {
        QCoreApplication::processEvents(); // the list lays its items out later
        W->grab().save(QStringLiteral(ORV_BINARY_DIR "/") + QString::fromLatin1(Name) + QStringLiteral(".png"));
    }

    TempFolder dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TTestMainForm> main;
    // Owned by the main window, so it must be fetched again whenever a test replaces that window.
    TMDataBase *db = nullptr;
};

} // namespace

// Deletes each department in turn and undoes the first two deletions, so that every case starts
// from the full data. The count includes the deleted record itself.
TEST(Cascades, DeleteTakesTheTreeAndSubsetChildren)
{
    auto db = CompanyDatabase();
    db->BeginAtomicAction("t");
    int count = 0;
    CascadeDelete(*db, *db->Tables(0), db->Tables(0)->Records(0), count);
    EXPECT_EQ(count, 4); // d1, Ann, Bob, Ann's task
    EXPECT_EQ(Column(*db->Tables(0), 0), (Texts{"d2", "d3"}));
    EXPECT_EQ(Column(*db->Tables(1), 0), (Texts{"3"}));
    EXPECT_EQ(Column(*db->Tables(2), 0), (Texts{"3"}));
    // Note n2 refers to d2, so deleting d1 must leave it alone.
    EXPECT_EQ(Column(*db->Tables(3), 0), (Texts{"n2"}));
    db->Undo();
    EXPECT_EQ(Column(*db->Tables(1), 0), (Texts{"1", "2", "3"}));
    // A subset child goes with its parent too.
    count = 0;
    db->BeginAtomicAction("t");
    CascadeDelete(*db, *db->Tables(0), db->Tables(0)->Records(1), count);
    EXPECT_EQ(count, 4); // d2, Cid, Cid's task, note n2
    EXPECT_EQ(db->Tables(3)->RecordCount(), 0);
    db->Undo();
    // A record without dependants goes alone.
    count = 0;
    CascadeDelete(*db, *db->Tables(0), db->Tables(0)->Records(2), count);
    EXPECT_EQ(count, 1);
}

// Renames one key per case in a fresh database and compares the three referring columns. Foreign
// key children take the new value, while the subset child Note keeps its own.
TEST(Cascades, KeyUpdateFollowsForeignKeysOnly)
{
    struct Case {
        int16_t Table;
        int16_t Row;
        std::string NewKey;
        Texts EmpDept, TaskEmp, NoteDept;
    };
    const std::vector<Case> cases = {
        {0, 0, "d9", {"d9", "d9", "d2"}, {"1", "3"}, {"d2"}}, // the subset child keeps its value
        {0, 0, "D1", {"D1", "D1", "d2"}, {"1", "3"}, {"d2"}}, // a change of case only, each once
        {0, 2, "d7", {"d1", "d1", "d2"}, {"1", "3"}, {"d2"}}, // a key no child uses
        {1, 0, "11", {"d1", "d1", "d2"}, {"3", "11"}, {"d2"}}, // carried into the child's own key
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.NewKey);
        auto db = CompanyDatabase();
        TMTable *table = db->Tables(c.Table);
        TMRecord *record = table->Records(c.Row);
        record->BeginEdit();
        // The copy has to be taken before the key is changed: CascadeKeyUpdate receives both the
        // old and the new record, and the children still hold the old value.
        std::unique_ptr<TMRecord> old = record->Clone();
        record->SetFieldText(0, c.NewKey);
        record->Post();
        CascadeKeyUpdate(*db, *table, *old, *record);
        Texts empDept = Column(*db->Tables(1), 1);
        // Both sides are sorted because a child whose own key changes may move within its table.
        // In the last case task 1 becomes 11, and as text "11" sorts before "3", so the expected
        // values need the same sorting.
        std::sort(empDept.begin(), empDept.end(), [](auto &a, auto &b) { return a < b; });
        Texts want = c.EmpDept;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(empDept, want);
        Texts tasks = Column(*db->Tables(2), 0);
        std::sort(tasks.begin(), tasks.end());
        Texts wantTasks = c.TaskEmp;
        std::sort(wantTasks.begin(), wantTasks.end());
        EXPECT_EQ(tasks, wantTasks);
        EXPECT_EQ(Column(*db->Tables(3), 1), c.NoteDept);
    }
}

// Pairs Dept column 0 with Emp column 1. After the first Requery, moving the master is enough to
// refill the query: two employees for d1, one for d2, none for d3.
TEST(Cascades, MasterDetailQueryFollowsItsMaster)
{
    auto db = CompanyDatabase();
    auto master = TMTableView::Create("Dept", db->Tables(0));
    auto query = TMMasterDetailQuery::Create("Emp", master.get(), db->Tables(1));
    query->AddKeyPair(0, 1);
    query->Requery(false);
    EXPECT_EQ(query->RecordCount(), 2);
    master->Next();
    EXPECT_EQ(query->RecordCount(), 1);
    EXPECT_EQ(query->Records(0)->GetFieldText(2), "Cid");
    master->Next();
    EXPECT_EQ(query->RecordCount(), 0);
    master.reset(); // the query forgets its master
    query->Requery(false);
    EXPECT_EQ(query->RecordCount(), 0);
}

// The window opens on the form page, and its expression list follows the current record. Switching
// to the list keeps the position, here 1 after a single Next.
TEST_F(TableWindow, FormAndListPagesWithExpressions)
{
    TChildForm *w = Open(0);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Notebook()->currentWidget(), w->Fields());
    EXPECT_EQ(w->btnView->text(), QStringLiteral("&Table"));
    ASSERT_TRUE(EditOf(w, 0) && EditOf(w, 1));
    EXPECT_EQ(EditOf(w, 1)->text(), QStringLiteral("Sales"));
    EXPECT_EQ(w->FirstControl(), EditOf(w, 0));
    ASSERT_EQ(w->Expressions()->count(), 1);
    EXPECT_EQ(w->Expressions()->item(0)->text(), QStringLiteral("Department d1 is Sales"));
    w->FormFrame()->resize(420, 330);
    Shot(w->FormFrame(), "tablewindow-form");
    Nav(w, nbNavNext);
    EXPECT_EQ(w->Expressions()->item(0)->text(), QStringLiteral("Department d2 is Stock"));
    w->btnView->click();
    EXPECT_EQ(w->Notebook()->currentWidget(), w->Grid());
    EXPECT_EQ(w->btnView->text(), QStringLiteral("&Form"));
    EXPECT_EQ(w->View()->Position, 1);
    Shot(w->FormFrame(), "tablewindow-list");
    // Edit from the list page switches to the form.
    Nav(w, nbNavEdit);
    EXPECT_TRUE(w->IsEditing());
    EXPECT_EQ(w->Notebook()->currentWidget(), w->Fields());
    w->View()->Cancel();
}

// Follows the transaction level through edit, post, rollback and cancel. An edit or insert opens
// one level, a post keeps it so that it can be rolled back, and a cancelled insert gives it back.
TEST_F(TableWindow, EditPostRollbackAndInsertCancel)
{
    TChildForm *w = Open(0);
    const int16_t level = db->Level;
    Nav(w, nbNavEdit);
    EXPECT_EQ(db->Level, level + 1);
    EXPECT_TRUE(db->LevelNames.Count() > 0);
    EditOf(w, 1)->setText(QStringLiteral("Retail"));
    Nav(w, nbNavNext); // posts first
    EXPECT_FALSE(w->IsEditing());
    EXPECT_EQ(db->Tables(0)->Records(0)->GetFieldText(1), "Retail");
    EXPECT_EQ(w->View()->Position, 1);
    // Rollback on a browsing window asks and takes the transaction back.
    dialogs.Dialogs.Answers = {mrNo, mrYes};
    Nav(w, nbNavUndo);
    EXPECT_EQ(db->Tables(0)->Records(0)->GetFieldText(1), "Retail");
    Nav(w, nbNavUndo);
    EXPECT_EQ(db->Tables(0)->Records(0)->GetFieldText(1), "Sales");
    EXPECT_EQ(dialogs.Texts().back(), "Do you want to rollback the last transaction ?");
    EXPECT_EQ(db->Level, level);
    // The navigator enables this button only while the database level is above 0, so this also
    // shows that no transaction is left.
    EXPECT_FALSE(w->Navigator()->Button(nbUndo)->isEnabled());
    // Insert then Delete cancels the new record and its transaction.
    Nav(w, nbNavInsert);
    EXPECT_TRUE(w->View()->State & vsInserting);
    Nav(w, nbNavDelete);
    EXPECT_FALSE(w->IsEditing());
    EXPECT_EQ(db->Tables(0)->RecordCount(), 3);
    EXPECT_EQ(db->Level, level);
    // A refused post keeps the window editing and says why.
    Nav(w, nbNavInsert);
    // The key d1 already exists, so pressing Edit, which posts while the window is editing, is
    // refused. Rollback then cancels the insert instead of undoing an earlier transaction.
    EditOf(w, 0)->setText(QStringLiteral("d1"));
    Nav(w, nbNavEdit);
    EXPECT_TRUE(w->IsEditing());
    EXPECT_FALSE(dialogs.Texts().back().empty());
    Nav(w, nbNavUndo);
    EXPECT_EQ(db->Tables(0)->RecordCount(), 3);
}

// A second window may not start an edit while the first one is editing, but it may insert. The two
// then hold a transaction each, and they need not end in the order they began.
TEST_F(TableWindow, EditRefusedWhileAnotherWindowEdits)
{
    TChildForm *dept = Open(0);
    TChildForm *note = Open(3);
    Nav(dept, nbNavEdit);
    Nav(note, nbNavEdit);
    EXPECT_FALSE(note->IsEditing());
    EXPECT_EQ(dialogs.Texts().back(), "Cannot enter edit mode. Please commit changes in the other Table Windows.");
    // Insert is not refused; cancelling the first window then leaves the other's transaction alone.
    const int16_t level = db->Level;
    Nav(note, nbNavInsert);
    EXPECT_EQ(db->Level, level + 1);
    Nav(dept, nbNavUndo);
    EXPECT_FALSE(dept->IsEditing());
    EXPECT_EQ(db->Level, level + 1);
    EditOf(note, 0)->setText(QStringLiteral("n3"));
    // d3 exists in Dept, which satisfies the subset relation, so the post succeeds and Note grows
    // from one record to two.
    EditOf(note, 1)->setText(QStringLiteral("d3"));
    Nav(note, nbNavEdit);
    EXPECT_EQ(db->Tables(3)->RecordCount(), 2);
}

// With no record to edit, Edit starts an insert instead. The second Edit posts it, although the
// Dept field is left empty and the Dept table has no records.
TEST_F(TableWindow, EmptyTableEditAppends)
{
    ClearAllTables(*db);
    TChildForm *w = Open(3);
    Nav(w, nbNavEdit);
    EXPECT_TRUE(w->View()->State & vsInserting);
    EditOf(w, 0)->setText(QStringLiteral("n1"));
    Nav(w, nbNavEdit);
    EXPECT_EQ(db->Tables(3)->RecordCount(), 1);
}

// Typing must start the edit without losing the key that started it: Q on "Sales" gives "Salesq".
// A cursor key also starts editing, but Ctrl+X does not.
TEST_F(TableWindow, TypingIntoAFieldStartsEditing)
{
    TChildForm *w = Open(0);
    TMDBEdit *edit = EditOf(w, 1);
    QTest::keyClick(edit, Qt::Key_Left);
    EXPECT_TRUE(w->IsEditing());
    Nav(w, nbNavUndo);
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_FALSE(w->IsEditing());
    QTest::keyClick(edit, Qt::Key_Q);
    EXPECT_TRUE(w->IsEditing());
    EXPECT_EQ(edit->text(), QStringLiteral("Salesq"));
    Nav(w, nbNavUndo);
}

TEST_F(TableWindow, ViewOnlyDisablesTheForm)
{
    // Set after the load and before the window opens, so the window is built for viewing.
    // PostChanges must still report success, as there is no edit to post.
    ViewOnly = true;
    TChildForm *w = Open(0);
    EXPECT_FALSE(EditOf(w, 0)->isEnabled());
    EXPECT_TRUE(w->Navigator()->Button(nbEdit)->isHidden());
    EXPECT_TRUE(w->PostChanges());
}

// Declining has to leave parent and children complete, and confirming removes both. One question
// covers the whole tree, however many children go with the record.
TEST_F(TableWindow, DeleteAsksOnceForTheTree)
{
    TChildForm *w = Open(0);
    dialogs.Dialogs.Answers = {mrNo};
    Nav(w, nbNavDelete);
    EXPECT_EQ(dialogs.Texts().back(),
              "Deleting this record will also delete the associated child records !\r\rDelete ?");
    EXPECT_EQ(db->Tables(1)->RecordCount(), 3);
    EXPECT_EQ(db->Tables(0)->RecordCount(), 3);
    dialogs.Dialogs.Answers = {mrYes};
    Nav(w, nbNavDelete);
    EXPECT_EQ(Column(*db->Tables(0), 0), (Texts{"d2", "d3"}));
    EXPECT_EQ(Column(*db->Tables(1), 0), (Texts{"3"}));
    // A record without dependants asks nothing.
    const size_t asked = dialogs.Texts().size();
    // Moves to d3, which has no dependants. It must vanish without a question, leaving d2 as the
    // only department.
    Nav(w, nbNavLast);
    Nav(w, nbNavDelete);
    EXPECT_EQ(dialogs.Texts().size(), asked);
    EXPECT_EQ(Column(*db->Tables(0), 0), (Texts{"d2"}));
}

// Renaming d1 to d5 takes both of its employees along. One rollback must restore the key and the
// children together, so the post and the cascade have to share a transaction.
TEST_F(TableWindow, ChangedKeyIsCarriedToTheChildren)
{
    TChildForm *w = Open(0);
    Nav(w, nbNavEdit);
    EditOf(w, 0)->setText(QStringLiteral("d5"));
    Nav(w, nbNavEdit); // post
    EXPECT_FALSE(w->IsEditing()) << (dialogs.Texts().empty() ? "" : dialogs.Texts().back());
    EXPECT_EQ(Column(*db->Tables(1), 1), (Texts{"d5", "d5", "d2"}));
    EXPECT_EQ(Column(*db->Tables(3), 1), (Texts{"d2"}));
    dialogs.Dialogs.Answers = {mrYes};
    Nav(w, nbNavUndo);
    EXPECT_EQ(Column(*db->Tables(1), 1), (Texts{"d1", "d1", "d2"}));
}

TEST_F(TableWindow, RelatedWindowFollowsItsMaster)
{
    TChildForm *w = Open(0);
    ASSERT_EQ(w->RelationsMenu()->actions().size(), 1); // the subset relation is not offered
    EXPECT_EQ(w->RelationsMenu()->actions()[0]->text(), QStringLiteral("Emp (Dept)"));
    EXPECT_TRUE(w->btnRelations->isVisibleTo(w));
    int shown = 0;
    // Stands in for running the dialog: the lambda receives the related window, works with it
    // directly and returns, so no modal loop blocks the test. The first call sees d1 with two
    // employees, the second d3 with none.
    TChildForm::ExecModal = [&](QDialog *D) {
        auto *rel = qobject_cast<TChildForm *>(D);
        EXPECT_TRUE(rel);
        if (!rel)
            return int(QDialog::Rejected);
        ++shown;
        if (shown == 1) {
            EXPECT_EQ(rel->windowTitle(), QStringLiteral("Emp [d1]"));
            EXPECT_EQ(rel->View()->RecordCount(), 2);
            // The child field is fixed by the master: a label, not an edit.
            EXPECT_EQ(EditOf(rel, 1), nullptr);
            rel->resize(420, 330);
            Shot(rel, "tablewindow-related");
        } else {
            EXPECT_EQ(rel->View()->RecordCount(), 0);
            Nav(rel, nbNavInsert);
            // The new employee already carries the master's key, which the user could not enter
            // because the field has no edit.
            EXPECT_EQ(rel->View()->Current()->GetFieldText(1), "d3");
            EditOf(rel, 0)->setText(QStringLiteral("9"));
            Nav(rel, nbNavEdit);
            EXPECT_EQ(rel->View()->RecordCount(), 1);
        }
        return int(QDialog::Rejected);
    };
    w->RelationsMenu()->actions()[0]->trigger();
    Nav(w, nbNavLast);
    w->RelationsMenu()->actions()[0]->trigger();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(Column(*db->Tables(1), 1), (Texts{"d1", "d1", "d2", "d3"}));
    // Without a current record.
    ClearAllTables(*db);
    w->View()->Refresh();
    w->RelationsMenu()->actions()[0]->trigger();
    EXPECT_EQ(dialogs.Texts().back(), "Cannot display related window. The master record is missing!");
    EXPECT_EQ(shown, 2);
}

TEST_F(TableWindow, LookupPicksTheReferencedRecord)
{
    TChildForm *w = Open(1);
    auto combos = w->Fields()->widget()->findChildren<TFormComboBtn *>();
    ASSERT_EQ(combos.size(), 1);
    TFormComboBtn *combo = combos[0];
    EXPECT_EQ(combo->EditBox, EditOf(w, 1));
    // Decides how the popup is closed on each call. Escape must leave the field at d1, which is
    // also why the second call finds the popup on d1 again.
    int key = Qt::Key_Escape;
    TChildForm::ExecModal = [&](QDialog *D) {
        auto *popup = qobject_cast<TLookupForm *>(D);
        EXPECT_TRUE(popup);
        if (!popup)
            return int(QDialog::Rejected);
        EXPECT_EQ(popup->height(), 103);
        EXPECT_EQ(popup->View()->Current()->GetFieldText(0), "d1"); // opened on the field's record
        popup->View()->Next();
        popup->show();
        QTest::keyClick(popup, Qt::Key(key));
        return popup->result();
    };
    combo->click();
    // Escape gives up the choice but not the edit that the lookup started, so the second lookup
    // runs in the same edit. Return then takes d2, the record after d1.
    EXPECT_TRUE(w->IsEditing()); // the lookup pressed Edit
    EXPECT_EQ(EditOf(w, 1)->text(), QStringLiteral("d1"));
    key = Qt::Key_Return;
    combo->click();
    EXPECT_EQ(EditOf(w, 1)->text(), QStringLiteral("d2"));
    Nav(w, nbNavEdit);
    EXPECT_EQ(db->Tables(1)->Records(0)->GetFieldText(1), "d2");
    // The lookup stops when Edit is refused.
    TChildForm *dept = Open(0);
    // Dept is now editing, so the Edit that the lookup presses in the Emp window is refused. The
    // popup must not open at all, which the counting replacement verifies.
    Nav(dept, nbNavEdit);
    int popups = 0;
    TChildForm::ExecModal = [&](QDialog *) { return ++popups, int(QDialog::Rejected); };
    combo->click();
    EXPECT_EQ(popups, 0);
    EXPECT_FALSE(w->IsEditing());
    dept->View()->Cancel();
}

// Posting an employee whose department does not exist offers to enter that department. Three ways
// out are tried: declining the question, entering the master, and cancelling the entry window.
TEST_F(TableWindow, MissingMasterIsEnteredInAModalWindow)
{
    TChildForm *w = Open(1);
    // Tries to post an employee of department d8, which does not exist until the entry window has
    // been confirmed.
    auto insertOrphan = [&](const char *No) {
        Nav(w, nbNavInsert);
        EditOf(w, 0)->setText(QString::fromLatin1(No));
        EditOf(w, 1)->setText(QStringLiteral("d8"));
        Nav(w, nbNavEdit);
    };
    // No: the window stays editing.
    dialogs.Dialogs.Answers = {mrNo};
    insertOrphan("8");
    ASSERT_FALSE(dialogs.Texts().empty());
    const std::string question = dialogs.Texts().back();
    EXPECT_NE(question.find("\r\rShow Dept window?"), std::string::npos) << question;
    EXPECT_TRUE(w->IsEditing());
    Nav(w, nbNavUndo);
    EXPECT_EQ(db->Tables(1)->RecordCount(), 3);
    // Yes: the master is entered, and the child then goes in.
    int shown = 0;
    TChildForm::ExecModal = [&](QDialog *D) {
        auto *entry = qobject_cast<TChildForm *>(D);
        EXPECT_TRUE(entry && entry->ModalEntry());
        if (!entry)
            return int(QDialog::Rejected);
        ++shown;
        EXPECT_TRUE(entry->Navigator()->isHidden());
        EXPECT_EQ(entry->btnClose->text(), QStringLiteral("Cancel"));
        // The entry window starts with the key the child asked for, d8 on the first call and d9 on
        // the second.
        EXPECT_EQ(entry->View()->Current()->GetFieldText(0), shown == 1 ? "d8" : "d9");
        EXPECT_EQ(EditOf(entry, 0), nullptr); // the key is a label
        // On the second call the window is cancelled, so d9 must not be stored and Dept stays at
        // four records: d1, d2, d3 and d8.
        if (shown == 2) {
            entry->btnClose->click();
            return entry->result();
        }
        EditOf(entry, 1)->setText(QStringLiteral("New"));
        entry->resize(300, 200);
        Shot(entry, "tablewindow-masterentry");
        entry->btnOK->click();
        return entry->result();
    };
    dialogs.Dialogs.Answers = {mrYes};
    insertOrphan("8");
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(w->IsEditing());
    EXPECT_EQ(Column(*db->Tables(0), 0), (Texts{"d1", "d2", "d3", "d8"}));
    EXPECT_EQ(db->Tables(1)->RecordCount(), 4);
    // Cancel in the entry window: the post is abandoned, the window edits again.
    dialogs.Dialogs.Answers = {mrYes};
    Nav(w, nbNavInsert);
    EditOf(w, 0)->setText(QStringLiteral("9"));
    EditOf(w, 1)->setText(QStringLiteral("d9"));
    Nav(w, nbNavEdit);
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(w->IsEditing());
    EXPECT_EQ(db->Tables(0)->RecordCount(), 4);
}

// Use refers to Part through two columns. Part p2 has an empty B, and the use with p2 and y shares
// only A with it. If the empty field were ignored, that use would be deleted too and the count
// would be 2 instead of 1.
TEST(Cascades, AnEmptyParentFieldMatchesNoChildren)
{
    TMDataBase db;
    AddTestTable(db, "Part", {{ctString, "A", false}, {ctString, "B"}}, {{"p1", "x"}, {"p2", ""}});
    AddTestTable(db, "Use", {{ctLongInt, "No", false}, {ctString, "A"}, {ctString, "B"}},
                 {{"1", "p1", "x"}, {"2", "p2", "y"}});
    auto r = std::make_unique<TMTableRelation>(0, &db, true, "Foreign Key: 0", 1, 0);
    // Each pair names the child column first: Use.A to Part.A, then Use.B to Part.B. A child
    // belongs to a part only when both pairs match, as use 1 does with p1 and x.
    r->AddFieldPair(1, 0);
    r->AddFieldPair(2, 1);
    db.AddRelation(std::move(r));
    int count = 0;
    CascadeDelete(db, *db.Tables(0), db.Tables(0)->Records(1), count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Column(*db.Tables(1), 0), (Texts{"1", "2"}));
    count = 0;
    CascadeDelete(db, *db.Tables(0), db.Tables(0)->Records(0), count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Column(*db.Tables(1), 0), (Texts{"2"}));
}

// The part itself accepts an empty key, so its own post succeeds and the failure comes from the
// orders. The post must then be taken back, while the window goes on editing with what the user
// typed.
TEST_F(TableWindow, FailedKeyUpdateTakesBackThePostAndKeepsTheTypedValues)
{
    // Order.Part is required: an emptied part key cannot be carried to the orders.
    auto company = std::make_unique<TMDataBase>();
    AddTestTable(*company, "Part", {{ctString, "Id", true}}, {{"1"}, {"2"}});
    AddTestTable(*company, "Order", {{ctLongInt, "No", false}, {ctString, "Part", false}},
                 {{"10", "1"}, {"11", "1"}});
    AddTestRelation(*company, true, 1, 0, 1, 0);
    WriteBytes(dir.File("parts.mdf"), StoreBytes(*company));
    main.reset();
    main = std::make_unique<TTestMainForm>(std::vector<std::string>{dir.File("parts.mdf")});
    ASSERT_TRUE(main->LoadDatabase());
    // The pointer from SetUp belonged to the database of the main window just destroyed, so it is
    // taken from the new one.
    db = main->Database();
    TChildForm *w = Open(0);
    const int16_t level = db->Level;
    Nav(w, nbNavEdit);
    EditOf(w, 0)->setText(QString());
    Nav(w, nbNavEdit);
    ASSERT_FALSE(dialogs.Texts().empty());
    EXPECT_TRUE(w->IsEditing()) << dialogs.Texts().back();
    EXPECT_EQ(EditOf(w, 0)->text(), QString());
    // The part is in edit again from its old value; the orders kept theirs.
    EXPECT_EQ(GetOldFieldText(*w->View()->Current(), 0), "1");
    EXPECT_EQ(Column(*db->Tables(1), 1), (Texts{"1", "1"}));
    // Still one level above the start: the failed attempt neither closed the window's transaction
    // nor left an extra one behind. The successful post below ends at the same level, so one
    // rollback restores parts and orders.
    EXPECT_EQ(db->Level, level + 1);
    // A key that can be carried goes in, in the window's one transaction.
    EditOf(w, 0)->setText(QStringLiteral("7"));
    Nav(w, nbNavEdit);
    EXPECT_FALSE(w->IsEditing());
    EXPECT_EQ(Column(*db->Tables(1), 1), (Texts{"7", "7"}));
    EXPECT_EQ(db->Level, level + 1);
    dialogs.Dialogs.Answers = {mrYes};
    Nav(w, nbNavUndo);
    EXPECT_EQ(Column(*db->Tables(1), 1), (Texts{"1", "1"}));
    EXPECT_EQ(Column(*db->Tables(0), 0), (Texts{"1", "2"}));
}

// Without undo a deletion cannot be tried and taken back, so the question must come first.
// CascadeCount finds the number beforehand, here 4 for d1, two employees and one task, and changes
// nothing.
TEST_F(TableWindow, WithoutUndoTheDeleteAsksBeforeDeleting)
{
    db->UndoEnabled = false;
    EXPECT_EQ(CascadeCount(*db, *db->Tables(0), *db->Tables(0)->Records(0)), 4);
    TChildForm *w = Open(0);
    dialogs.Dialogs.Answers = {mrNo};
    Nav(w, nbNavDelete);
    EXPECT_EQ(dialogs.Texts().back(),
              "Deleting this record will also delete the associated child records !\r\rDelete ?");
    EXPECT_EQ(db->Tables(0)->RecordCount(), 3);
    EXPECT_EQ(db->Tables(1)->RecordCount(), 3);
    dialogs.Dialogs.Answers = {mrYes};
    Nav(w, nbNavDelete);
    // One question for the declined attempt and one for the confirmed one.
    EXPECT_EQ(dialogs.Texts().size(), 2u);
    EXPECT_EQ(Column(*db->Tables(0), 0), (Texts{"d2", "d3"}));
    EXPECT_EQ(Column(*db->Tables(1), 0), (Texts{"3"}));
}

// Chooses the popup's current record with the mouse, first by a release inside its list, then by a
// press outside the popup. Both must put d3 into the field.
TEST_F(TableWindow, LookupTakesTheRecordOnAClickInOrOutside)
{
    TChildForm *w = Open(1);
    TFormComboBtn *combo = w->Fields()->widget()->findChildren<TFormComboBtn *>()[0];
    bool outside = false;
    TChildForm::ExecModal = [&](QDialog *D) {
        auto *popup = qobject_cast<TLookupForm *>(D);
        if (!popup)
            return int(QDialog::Rejected);
        popup->View()->Last();
        popup->show();
        QEventLoop loop;
        // Connected before the mouse event so that the finish cannot be missed. The popup may
        // close during the event or later; the loop is entered only while it is still visible,
        // because a quit sent before exec would be lost and the test would hang.
        QObject::connect(popup, &QDialog::finished, &loop, &QEventLoop::quit);
        if (outside)
            QTest::mousePress(popup, Qt::LeftButton, {}, QPoint(-5, -5));
        else
            QTest::mouseRelease(popup->Grid()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        if (popup->isVisible())
            loop.exec();
        return popup->result();
    };
    combo->click();
    EXPECT_EQ(EditOf(w, 1)->text(), QStringLiteral("d3"));
    // Cancels the edit so that the second round starts from d1 again. As neither choice is posted,
    // Ann's stored department is unchanged at the end.
    Nav(w, nbNavUndo);
    outside = true;
    combo->click();
    EXPECT_EQ(EditOf(w, 1)->text(), QStringLiteral("d3"));
    Nav(w, nbNavUndo);
    EXPECT_EQ(db->Tables(1)->Records(0)->GetFieldText(1), "d1");
}

TEST_F(TableWindow, ClosingPostsAndAFailedPostKeepsTheWindow)
{
    TChildForm *w = Open(0);
    Nav(w, nbNavEdit);
    EditOf(w, 1)->setText(QStringLiteral("Retail"));
    w->FormFrame()->close();
    // Lets the closed window be deleted. The button's ChildForm is a QPointer, so it turns null by
    // itself once the window is gone.
    ProcessEvents();
    EXPECT_EQ(db->Tables(0)->Records(0)->GetFieldText(1), "Retail");
    EXPECT_EQ(main->TableButtons()[0]->ChildForm, nullptr);
    EXPECT_TRUE(main->TableWindows().empty());
    // A duplicate key refuses the post: the window stays open and editing.
    w = Open(0);
    Nav(w, nbNavInsert);
    EditOf(w, 0)->setText(QStringLiteral("d2"));
    w->FormFrame()->close();
    ProcessEvents();
    ASSERT_EQ(main->TableWindows().size(), 1u);
    EXPECT_TRUE(w->IsEditing());
    // Freeing a window that edits cancels the change and its transaction.
    const int16_t level = db->Level;
    delete w->FormFrame();
    EXPECT_EQ(db->Level, level - 1);
    EXPECT_EQ(db->Tables(0)->RecordCount(), 3);
}

// Insert during an insert posts the pending record first. With the duplicate key d2 that fails and
// the same new record stays open; the count of 3 shows it is not yet part of the table.
TEST_F(TableWindow, InsertPostsFirstAndPageSwitchWritesTheFields)
{
    TChildForm *w = Open(0);
    Nav(w, nbNavInsert);
    EditOf(w, 0)->setText(QStringLiteral("d2")); // a duplicate key
    Nav(w, nbNavInsert);
    EXPECT_TRUE(w->View()->State & vsInserting);
    EXPECT_EQ(db->Tables(0)->RecordCount(), 3);
    EditOf(w, 0)->setText(QStringLiteral("d4"));
    EditOf(w, 1)->setText(QStringLiteral("Yard"));
    // Switching pages writes the edits into the record without posting it, so the grid can show
    // "Yard" while the insert is still open.
    w->btnView->click(); // the list shows what the form holds
    EXPECT_EQ(w->Grid()->Cell(1, w->Grid()->currentRow()), QStringLiteral("Yard"));
    Nav(w, nbNavInsert); // posts d4, then a new record
    EXPECT_EQ(Column(*db->Tables(0), 0), (Texts{"d1", "d2", "d3", "d4"}));
    EXPECT_TRUE(w->View()->State & vsInserting);
    // Cancels the second new record only; d4 was posted by the Insert before it and stays, which
    // makes four.
    Nav(w, nbNavDelete);
    EXPECT_EQ(db->Tables(0)->RecordCount(), 4);
}

// Drags the splitter above the expression panel, first by a small distance and then far beyond the
// window, to check both the resizing and its limit.
TEST_F(TableWindow, SplitterSizesTheExpressionPanel)
{
    TChildForm *w = Open(0);
    w->FormFrame()->resize(420, 400);
    ProcessEvents();
    QWidget *panel = w->ExpressionPanel();
    const int before = panel->height();
    EXPECT_EQ(before, 78);
    TInverseResizePanel *splitter = w->Splitter();
    QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(10, 1));
    // From y 1 to -29 is 30 pixels upward, so the panel should grow from 78 to about 108. The
    // checks accept anything between 98 and 118.
    QTest::mouseMove(splitter, QPoint(10, -29));
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(10, -29));
    ProcessEvents();
    EXPECT_GT(panel->height(), before + 20);
    EXPECT_LT(panel->height(), before + 40);
    // The list keeps the splitter's clip height.
    QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(10, 1));
    // Far more than the window has room for, so the position must be clipped: the panel grows
    // further, but the notebook above keeps at least 25 pixels.
    QTest::mouseMove(splitter, QPoint(10, -1000));
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(10, -1000));
    ProcessEvents();
    EXPECT_GE(w->Notebook()->height(), 25);
    EXPECT_GT(panel->height(), before + 40);
}
