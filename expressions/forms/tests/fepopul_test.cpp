// The population editor window: the grid built from the sentence, row moves and adds refused on
// incomplete rows, OK writing the exact cells as one undoable action, Cancel and refused
// expressions leaving nothing behind, and a refused lock opening nothing.
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <memory>

#include "expressions/expcache.h"
#include "expressions/forms/expedbx.h"
#include "expressions/forms/fepopul.h"
#include "grammar/editlock.h"
#include "grammar/forms/tests/editortest.h"
#include "grammar/igqueries.h"
#include "ui/uitext.h"

namespace {

using namespace sample;

// Flattens the population into sorted strings, so tests compare content and not record order. A
// line reads high word of Role, dot, low word, then TupleNo, RefTupleNo and Label. A label of
// "\xFF" and a reference of 0xFFFF print as "-". Role 0x30001, tuple 1, label Anna and no
// reference gives "3.1/1/-/Anna". The sort is textual, so "10.0" would come before "2.0".
std::vector<std::string> Cells(TMG &G)
{
    std::vector<std::string> out;
    for (int16_t i = 0; i < G.Population->RecordCount(); ++i) {
        TIntPopulationPart *c = G.Population->GetPopulationPart(i);
        std::string label = c->Label == "\xFF" ? "-" : c->Label;
        std::string ref = c->RefTupleNo == 0xFFFF ? "-" : std::to_string(c->RefTupleNo);
        out.push_back(std::to_string(c->Role >> 16) + "." + std::to_string(c->Role & 0xFFFF) + "/" +
                      std::to_string(c->TupleNo) + "/" + ref + "/" + label);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Each test gets a fresh sample grammar and cache. Shown keeps the answer of SetExpression,
// because after a refusal the window object still exists and only this flag tells the two outcomes
// apart.
class FPopulationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        editortest::EnsureApplication();
        InitGrammarTestEnvironment();
        Cache = std::make_unique<TExpCache>();
        G = BuildSampleGrammar();
    }
    void TearDown() override
    {
        // The window goes first, since it was created on the grammar and the cache.
        W.reset();
        G.reset();
        Cache.reset();
    }

    // The returned reference is valid until the next Open or W.reset().
    TFPopulation &Open(const std::string &Name, uint16_t Code, uint16_t Status = esResolved)
    {
        // The new window is built before reset deletes the old one, so a test that opens twice
        // calls W.reset() in between to avoid having two windows alive at once.
        W.reset(TFBasic::Create<TFPopulation>(nullptr, *G, *Cache, *G->OFTypes->FindByName(Name)));
        Shown = W->SetExpression(TExpCodeResultObj(0, Code, Status));
        return *W;
    }
    std::string Cell(int Row, int Column) { return FromQ(W->gridLabels->item(Row, Column)->text()); }
    // Sets the item's text directly, without opening a cell editor. The item must already exist,
    // as the result of item() is used without a null check.
    void Type(int Row, int Column, const std::string &Text) { W->gridLabels->item(Row, Column)->setText(ToQ(Text)); }
    std::string Header(int Column) { return FromQ(W->gridLabels->horizontalHeaderItem(Column)->text()); }

    editortest::ScriptedDialogs Dialogs;
    std::unique_ptr<TExpCache> Cache;
    std::unique_ptr<TMG> G;
    std::unique_ptr<TFPopulation> W;
    bool Shown = false;
};

TEST_F(FPopulationTest, GridShowsTheSentenceAndItsTuples)
{
    TFPopulation &w = Open("Person has Name", HasNameExp);
    ASSERT_TRUE(Shown);
    EXPECT_EQ(w.windowTitle(), "Edit Population");
    EXPECT_EQ(w.WindowID, 12);
    EXPECT_EQ(w.property("helpContext").toInt(), 2214);
    EXPECT_EQ(w.MinWidth, 432);
    EXPECT_EQ(w.MinHeight, 282);
    ASSERT_EQ(w.gridLabels->columnCount(), 3);
    EXPECT_EQ(Header(0), "No");
    EXPECT_EQ(Header(1), "<Nr>");
    EXPECT_EQ(Header(2), "<Name>");
    ASSERT_EQ(w.gridLabels->rowCount(), 2);
    EXPECT_EQ(Cell(0, 0), "1");
    EXPECT_EQ(Cell(0, 1), "7");
    EXPECT_EQ(Cell(0, 2), "Ann");
    EXPECT_EQ(Cell(1, 0), "2");
    EXPECT_EQ(Cell(1, 2), "Bob");
    EXPECT_FALSE(w.gridLabels->item(0, 0)->flags() & Qt::ItemIsEditable);
    // Text() keeps each placeholder as the single character \xFE. DisplayText() puts the role's
    // name there in the first sentence, and the current row's label in the second.
    EXPECT_EQ(w.eExpression1->Text(), "\"Person\xFEhas name\xFE.\"");
    EXPECT_EQ(w.eExpression1->DisplayText(), "\"Person<Nr>has name<Name>.\"");
    EXPECT_EQ(w.eExpression2->DisplayText(), "\"Person7has nameAnn.\"");
    EXPECT_TRUE(w.btnAdd->isEnabled());
    EXPECT_TRUE(w.btnDelete->isEnabled());

    // Moving to another row shows its labels in the second sentence.
    w.gridLabels->setCurrentCell(1, 1);
    EXPECT_EQ(w.eExpression2->DisplayText(), "\"Person8has nameBob.\"");
    editortest::Screenshot(&w, "population_editor");
}

TEST_F(FPopulationTest, OkWritesTheRowsAsOneUndoableAction)
{
    // Taken before the window opens, so the dump can be compared with the state after Undo.
    const std::vector<std::string> before = editortest::Dump(*G);
    const int levels = G->LevelNames.Count();
    TFPopulation &w = Open("Person has Name", HasNameExp);
    w.show();
    Type(0, 2, "Anna");
    // Delete acts on the current row, so Bob's row has to be made current first.
    w.gridLabels->setCurrentCell(1, 1);
    w.btnDeleteClick();
    EXPECT_EQ(w.gridLabels->rowCount(), 1);
    w.btnAddClick();
    ASSERT_EQ(w.gridLabels->rowCount(), 2);
    EXPECT_EQ(Cell(1, 0), "New");
    EXPECT_EQ(w.gridLabels->currentRow(), 1);
    Type(1, 1, "9");
    Type(1, 2, "Cid");
    w.btnOkClick();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // Bob's number 8 stays behind as tuple 2 of 1.0, although his row is gone. The new row takes
    // over the freed tuple 2 in 3.0 and 3.1, and its 3.0 entry refers to the added tuple 3, which
    // holds the 9.
    EXPECT_EQ(Cells(*G), (std::vector<std::string>{"1.0/1/-/7", "1.0/2/-/8", "1.0/3/-/9", "2.0/1/-/NL", "2.0/2/-/BE",
                                                   "3.0/1/1/-", "3.0/2/3/-", "3.1/1/-/Anna", "3.1/2/-/Cid", "4.0/1/1/-",
                                                   "4.1/1/1/-"}));
    // Lock, update count and undo levels are checked once the window is destroyed, so whatever is
    // left then would stay behind for good.
    W.reset();
    EXPECT_FALSE(EditorLocker->IsLocked());
    EXPECT_EQ(G->UpdateCount, 0);
    ASSERT_EQ(G->LevelNames.Count(), levels + 1);
    // Level names count from 0, so the old count is the index of the one name added.
    EXPECT_EQ(G->LevelNames.Strings(levels), "Edit population of Person has Name");
    // A single Undo has to take back the changed label, the deleted row and the added row
    // together.
    G->Undo();
    EXPECT_EQ(editortest::Dump(*G), before);
}

TEST_F(FPopulationTest, TypedLabelsReachTheGrammarInWindows1252)
{
    TFPopulation &w = Open("Person has Name", HasNameExp);
    w.show();
    // The keys below go to a real cell editor, so the window must be on screen and active first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    w.gridLabels->setFocus();
    w.gridLabels->setCurrentCell(0, 2);
    // Making a cell current opens its editor.
    QLineEdit *editor = nullptr;
    for (QLineEdit *e : w.gridLabels->findChildren<QLineEdit *>())
        if (e->isVisible())
            editor = e;
    // Stops here if no editor opened. With several visible ones the loop would have kept the last.
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "Ann");
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Ren"));
    // The accented letter is sent as a hand-made key event that carries its text, because a line
    // edit inserts the event's text and not its key code.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xE9)));
    QApplication::sendEvent(editor, &press);
    QTest::keyClicks(editor, QStringLiteral("e"));
    // The literal is split because e is a hexadecimal digit: written together, \xE9e would be read
    // as one escape.
    EXPECT_EQ(FromQ(editor->text()), "Ren\xE9" "e");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the delegate commits queued
    EXPECT_EQ(Cell(0, 2), "Ren\xE9" "e");
    EXPECT_EQ(w.eExpression2->DisplayText(), "\"Person7has nameRen\xE9" "e.\"");
    w.btnOkClick();
    ASSERT_EQ(w.result(), QDialog::Accepted);
    // The stored label holds one byte 0xE9 for the accented letter, where UTF-8 would need the two
    // bytes 0xC3 0xA9.
    EXPECT_EQ(G->Population->FindByRoleAndTuple(HasNameName, 1)->Label, "Ren\xE9" "e");
}

TEST_F(FPopulationTest, CancelAndOtherEndsChangeNothing)
{
    const std::vector<std::string> before = editortest::Dump(*G);
    const int levels = G->LevelNames.Count();
    // Pass 0 ends with the Cancel button, pass 1 by closing the window. Both have to give the same
    // result.
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how);
        TFPopulation &w = Open("Person has Name", HasNameExp);
        w.show();
        Type(0, 2, "Anna");
        w.btnAddClick();
        Type(2, 1, "9");
        Type(2, 2, "Cid");
        if (how == 0)
            w.btnCancelClick();
        else
            w.close(); // the window frame
        EXPECT_EQ(w.result(), QDialog::Rejected);
        // Compared here and again after W.reset(), so neither ending the dialog nor destroying the
        // window may write anything.
        EXPECT_EQ(editortest::Dump(*G), before);
        W.reset();
        EXPECT_EQ(editortest::Dump(*G), before);
        EXPECT_EQ(G->LevelNames.Count(), levels);
        EXPECT_EQ(G->UpdateCount, 0);
        EXPECT_FALSE(EditorLocker->IsLocked());
    }
}

TEST_F(FPopulationTest, IncompleteRowsAreRefused)
{
    const std::vector<std::string> before = editortest::Dump(*G);
    TFPopulation &w = Open("Person has Name", HasNameExp);
    w.show();
    w.gridLabels->setCurrentCell(0, 2);
    // Set while row 0 is current, which makes it the incomplete row that the next move tries to
    // leave.
    Type(0, 2, "");
    // Leaving the row beeps and stays; adding beeps and adds nothing.
    w.gridLabels->setCurrentCell(1, 1);
    EXPECT_EQ(w.gridLabels->currentRow(), 0);
    EXPECT_EQ(w.Beeps, 1);
    w.btnAddClick();
    EXPECT_EQ(w.Beeps, 2);
    EXPECT_EQ(w.gridLabels->rowCount(), 2);
    // OK warns, makes the partial row current and writes nothing.
    w.gridLabels->setCurrentCell(0, 1);
    // The label goes back in before the move to row 1. Otherwise that move would be refused like
    // the first one.
    Type(0, 2, "Ann");
    w.gridLabels->setCurrentCell(1, 1);
    Type(1, 1, "");
    w.gridLabels->setCurrentCell(1, 2);
    w.btnOkClick();
    // Exactly one text: the refused move and the refused add above only beeped and opened no
    // dialog.
    ASSERT_EQ(Dialogs.Texts(), (std::vector<std::string>{"Cannot change population. All labels must have values."}));
    EXPECT_EQ(Dialogs.Shown[0].Type, mtWarning);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.gridLabels->currentRow(), 1);
    EXPECT_EQ(editortest::Dump(*G), before);
}

TEST_F(FPopulationTest, DeletingTheLastRowClearsAndDisablesTheGrid)
{
    const int levels = G->LevelNames.Count();
    TFPopulation &w = Open("Person lives in Country", LivesInExp);
    w.show();
    // The test depends on the sample having a single row here, so that one delete empties the
    // grid.
    ASSERT_EQ(w.gridLabels->rowCount(), 1);
    w.btnDeleteClick();
    // The last row is blanked and not removed, so the row count stays 1.
    EXPECT_EQ(w.gridLabels->rowCount(), 1);
    EXPECT_EQ(Cell(0, 0), "");
    EXPECT_EQ(Cell(0, 1), "");
    EXPECT_FALSE(w.gridLabels->isEnabled());
    EXPECT_FALSE(w.btnDelete->isEnabled());
    // Add enables the grid again and reuses its single row, which is still empty: a beep.
    w.btnAddClick();
    EXPECT_TRUE(w.gridLabels->isEnabled());
    EXPECT_EQ(w.gridLabels->rowCount(), 1);
    EXPECT_EQ(w.Beeps, 1);
    Type(0, 1, "8");
    Type(0, 2, "BE");
    w.btnOkClick();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    W.reset();
    EXPECT_EQ(G->LevelNames.Count(), levels + 1);
    EXPECT_NE(G->Population->FindByRoleAndTuple(LivesInPerson, 1), nullptr);
    // The references lead to tuple 2 of each type, person 8 and country BE. The row itself is
    // stored as tuple 1 again, the number of the deleted one, which is why no tuple 2 is expected
    // below.
    EXPECT_EQ(G->Population->FindByRoleAndTuple(LivesInPerson, 1)->RefTupleNo, 2);
    EXPECT_EQ(G->Population->FindByRoleAndTuple(LivesInCountry, 1)->RefTupleNo, 2);
    EXPECT_EQ(G->Population->FindByRoleAndTuple(LivesInPerson, 2), nullptr);
}

TEST_F(FPopulationTest, RefusedExpressionsWarnAndLeaveNoUndoLevel)
{
    const int levels = G->LevelNames.Count();
    struct Case {
        uint16_t Status;
        const char *Text;
    };
    const Case cases[] = {
        {esUnknownPart, "You've selected a invalid expression,\rThe expression cannot be used to edit the "
                        "population.\r\rPlease select another expression."},
        {esRecursive, "You've selected a expression that contains a recursive structure,\rsuch expressions cannot "
                      "be used to edit the population.\r\rPlease select another expression."},
    };
    for (const Case &c : cases) {
        // The dialogs pile up over the test, so the list is emptied for the exact comparison of
        // each case.
        Dialogs.Shown.clear();
        Open("Person has Name", HasNameExp, c.Status);
        EXPECT_FALSE(Shown);
        ASSERT_EQ(Dialogs.Texts(), (std::vector<std::string>{c.Text}));
        EXPECT_EQ(Dialogs.Shown[0].Type, mtWarning);
        W.reset();
        EXPECT_EQ(G->LevelNames.Count(), levels);
        EXPECT_FALSE(EditorLocker->IsLocked());
    }
}

TEST_F(FPopulationTest, RefusedLockOpensNoWindow)
{
    const int levels = G->LevelNames.Count();
    // Plays another editor that already holds the lock.
    ASSERT_TRUE(EditorLocker->Lock("SC Editor", true, true));
    EXPECT_THROW(EditPopulation(*G, *Cache, "Person has Name", TExpCodeResultObj(0, HasNameExp, esResolved)),
                 EEdCouldNotReserveLock);
    // The refused attempt must neither take the lock over nor release it for its owner.
    EXPECT_EQ(EditorLocker->GetLockedBy(), "SC Editor");
    EXPECT_EQ(G->LevelNames.Count(), levels);
    EXPECT_EQ(G->UpdateCount, 0);
    // The test took this lock itself and TearDown does not release it, so later tests would find
    // it taken.
    EditorLocker->Unlock();
}

} // namespace
