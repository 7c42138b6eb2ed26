// The interpreter's controls over a view of a small table: the field label, edit and check box,
// the navigator that only reports, and the inverse splitter.
#include <QMouseEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "engine/mdbexcept.h"
#include "engine/mdbview.h"
#include "interpreter/mdbctrls.h"
#include "support/interptest.h"

namespace {

class InterpreterControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = ShopDatabase();
        customer = db->Tables(0);
        view = TMTableView::Create("Customer", customer);
    }
    void TearDown() override { view.reset(); }
    std::unique_ptr<TMDataBase> db;
    TMTable *customer = nullptr;
    std::unique_ptr<TMTableView> view;
};

} // namespace

TEST_F(InterpreterControls, LabelShowsTheFieldOfTheCurrentRecord)
{
    TMDBLabel label;
    label.FieldNr = 1;
    label.SetTable(view.get());
    EXPECT_EQ(label.text(), QStringLiteral("Ann"));
    view->Next();
    EXPECT_EQ(label.text(), QStringLiteral("Bob"));
    label.FieldNr = 7;
    label.UpdateText();
    EXPECT_EQ(label.text(), QString());
    label.FieldNr = 1;
    view.reset(); // the label forgets the view
    label.UpdateText();
    EXPECT_EQ(label.text(), QString());
}

TEST_F(InterpreterControls, EditWritesOnlyWhatChangedWhileEditing)
{
    TMDBEdit edit;
    edit.SetTable(view.get());
    edit.SetFieldNr(1);
    EXPECT_EQ(edit.text(), QStringLiteral("Ann"));
    EXPECT_TRUE(edit.isReadOnly());
    // A browsing record is never written, whatever the edit shows.
    edit.setText(QStringLiteral("Typed"));
    view->NotifyUpdateRecord();
    EXPECT_EQ(customer->Records(0)->GetFieldText(1), "Ann");
    view->Refresh();
    view->Edit();
    EXPECT_FALSE(edit.isReadOnly());
    // The text it had before the edit writes nothing.
    TMRecord *before = view->Current();
    view->NotifyUpdateRecord();
    EXPECT_FALSE(before->Modified());
    edit.setText(QStringLiteral("Anna"));
    view->Post();
    EXPECT_EQ(customer->Records(0)->GetFieldText(1), "Anna");
    EXPECT_TRUE(edit.isReadOnly());
    // A new record's empty edit leaves its column null.
    view->Append();
    TMDBEdit id;
    id.SetTable(view.get());
    id.SetFieldNr(0);
    id.setText(QStringLiteral("c3"));
    view->Post();
    ASSERT_EQ(customer->RecordCount(), 3);
    auto *added = static_cast<TMGenericRecord *>(customer->Records(2));
    EXPECT_EQ(added->GetFieldText(0), "c3");
    EXPECT_TRUE(added->IsNull(1));
}

TEST_F(InterpreterControls, EditTextThatDoesNotConvertLeavesTheRecord)
{
    auto orders = TMTableView::Create("Order", db->Tables(1));
    TMDBEdit no;
    no.SetTable(orders.get());
    no.SetFieldNr(0);
    orders->Edit();
    no.setText(QStringLiteral("seven"));
    EXPECT_THROW(orders->Post(), EMemDBConversionViolation);
    EXPECT_EQ(db->Tables(1)->Records(0)->GetFieldText(0), "7");
    orders->Cancel();
}

TEST_F(InterpreterControls, CheckBoxThreeStatesAndReadOnly)
{
    TMDBCheckBox box;
    EXPECT_EQ(box.ReadOnly, 0);
    box.FieldNr = 2;
    box.SetTable(view.get());
    EXPECT_EQ(box.checkState(), Qt::Checked);
    EXPECT_EQ(box.ReadOnly, 1);
    box.click(); // swallowed while read-only
    EXPECT_EQ(box.checkState(), Qt::Checked);
    view->Next();
    EXPECT_EQ(box.checkState(), Qt::PartiallyChecked); // null
    view->Edit();
    EXPECT_EQ(box.ReadOnly, 0);
    view->NotifyUpdateRecord(); // still grayed: nothing written
    EXPECT_FALSE(view->Current()->Modified());
    box.setCheckState(Qt::Unchecked);
    view->Post();
    EXPECT_EQ(customer->Records(1)->GetFieldText(2), "No");
    EXPECT_EQ(box.checkState(), Qt::Unchecked);
    EXPECT_EQ(box.ReadOnly, 1);
}

TEST_F(InterpreterControls, NavigatorStatesAndNotifications)
{
    TMDBNav nav;
    std::vector<TMDBNavBtn> pressed;
    nav.OnNotify = [&](TMDBNav *, TMDBNavBtn B) { pressed.push_back(B); };
    nav.SetTable(view.get());
    EXPECT_EQ(nav.Button(nbUndo)->toolTip(), QStringLiteral("Rollback"));
    EXPECT_EQ(nav.Button(nbUndo)->statusTip(), QStringLiteral("Rollback."));
    auto states = [&] {
        std::string s;
        for (int i = nbFirst; i <= nbUndo; ++i)
            s += nav.Button(static_cast<TMDBNavigateBtn>(i))->isEnabled() ? '1' : '0';
        return s;
    };
    // First Prior Next Last Edit Insert Delete Undo; no atomic action after loading.
    EXPECT_EQ(states(), "00111110");
    view->Last();
    EXPECT_EQ(states(), "11001110");
    db->BeginAtomicAction("Edit");
    view->Edit();
    EXPECT_EQ(states(), "11001111");
    EXPECT_TRUE(nav.Button(nbEdit)->isChecked());
    view->Cancel();
    view->Append();
    EXPECT_EQ(states().substr(6, 1), "1"); // Delete while inserting
    view->Cancel();
    // A click only reports; the view stays where it is.
    view->Last();
    const int16_t at = view->Position;
    nav.Button(nbFirst)->click();
    EXPECT_EQ(view->Position, at);
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0], nbNavFirst);
    // ClickButton presses enabled buttons only; Edit changes its down state.
    nav.ClickButton(nbNext);
    EXPECT_EQ(pressed.size(), 1u);
    nav.ClickButton(nbEdit);
    ASSERT_EQ(pressed.size(), 2u);
    EXPECT_EQ(pressed[1], nbNavEdit);
    // A handler that raises still gets the states refreshed.
    nav.OnNotify = [&](TMDBNav *, TMDBNavBtn) {
        view->First();
        throw Exception("refused");
    };
    EXPECT_THROW(nav.ClickButton(nbFirst), Exception);
    EXPECT_EQ(states().substr(0, 2), "00");
}

TEST(InterpreterSplitter, PanelBelowGrowsWhenDraggedUp)
{
    QWidget parent;
    parent.resize(300, 300);
    QWidget panel(&parent);
    panel.setGeometry(0, 200, 300, 100);
    TInverseResizePanel split(&parent);
    split.SetOrientation(poHorizontal);
    split.SetResizePanel(&panel);
    split.PlaceAtPanel();
    // Above the panel: its top - the splitter's height (2) - 1.
    EXPECT_EQ(split.geometry(), QRect(0, 197, 300, 2));
    parent.show();
    QTest::mousePress(&split, Qt::LeftButton, Qt::NoModifier, QPoint(10, 2));
    QTest::mouseMove(&split, QPoint(10, -48));
    QTest::mouseRelease(&split, Qt::LeftButton, Qt::NoModifier, QPoint(10, -48));
    // Dropped at y 149 of the parent: the panel now starts there and is taller by as much.
    EXPECT_EQ(panel.geometry(), QRect(0, 149, 300, 151));
    EXPECT_EQ(split.geometry(), QRect(0, 146, 300, 2));
}

TEST(InterpreterSplitter, PanelRightGrowsWhenDraggedLeft)
{
    QWidget parent;
    parent.resize(300, 300);
    QWidget panel(&parent);
    panel.setGeometry(200, 0, 100, 300);
    TInverseResizePanel split(&parent);
    split.SetOrientation(poVertical);
    split.SetResizePanel(&panel);
    split.PlaceAtPanel();
    EXPECT_EQ(split.geometry(), QRect(197, 0, 2, 300));
    parent.show();
    QTest::mousePress(&split, Qt::LeftButton, Qt::NoModifier, QPoint(1, 10));
    QTest::mouseMove(&split, QPoint(-47, 10));
    QTest::mouseRelease(&split, Qt::LeftButton, Qt::NoModifier, QPoint(-47, 10));
    EXPECT_EQ(panel.geometry(), QRect(150, 0, 150, 300));
    EXPECT_EQ(split.geometry(), QRect(147, 0, 2, 300));
}
