// The interpreter's main window: loading, checking and listing a memory database file, table
// windows, the close check and the save on exit.
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest/QTest>
#include <QMdiArea>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/mdbstream.h"
#include "engine/mdbview.h"
#include "interpreter/childform.h"
#include "ui/mdbctrl.h"
#include "platform/stream.h"
#include "support/interptest.h"
#include "ui/uitext.h"

namespace {

// Reads the file back without a main window, so a test can check what was saved independently of
// the form that saved it.
std::unique_ptr<TMDataBase> LoadFile(const std::string &Path)
{
    std::string bytes = ReadBytes(Path);
    TReadOnlyMemoryStream s(bytes.data(), bytes.size());
    return LoadMemoryDatabase(s);
}

// The %s is filled in by With, not by printf, and the \r is part of the expected text.
const char *kInvalid = "Could not load %s.\rThis is not a valid Memory Database File.";

std::string With(const char *Pattern, const std::string &Path)
{
    // Only the first %s is replaced, so one inside Path stays as it is. The pattern must contain a
    // %s, or replace throws std::out_of_range.
    std::string s = Pattern;
    s.replace(s.find("%s"), 2, Path);
    return s;
}

} // namespace

TEST(InterpreterMainForm, OpensListsAndWritesBack)
{
    TempFolder dir;
    ScriptedDialogs dialogs;
    const std::string file = dir.File("shop.mdf");
    const std::string original = StoreBytes(*ShopDatabase());
    WriteBytes(file, original);
    {
        TTestMainForm form({file});
        ASSERT_TRUE(form.LoadDatabase());
        EXPECT_EQ(form.OpenDialogs, 0);
        EXPECT_EQ(form.Warnings, 0);
        EXPECT_FALSE(ViewOnly);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Shop"));
        ASSERT_EQ(form.TableButtons().size(), 2u);
        const char *names[] = {"Customer", "Order"};
        for (int i = 0; i < 2; ++i) {
            TFormBitBtn *b = form.TableButtons()[size_t(i)];
            TFormLabel *l = form.TableLabels()[size_t(i)];
            // Rows are 20 pixels apart: for i = 1 the button sits at (4, 24) and its label at (24,
            // 24).
            EXPECT_EQ(b->geometry(), QRect(4, 20 * i + 4, 15, 16));
            EXPECT_EQ(l->pos(), QPoint(24, 20 * i + 4));
            EXPECT_EQ(l->text(), QString::fromLatin1(names[i]));
            // The Tag is the table's index, and the label points to its button, so a click on
            // either can lead to the same table window.
            EXPECT_EQ(b->Tag, i);
            EXPECT_EQ(l->BitBtn, b);
        }
        // Every check of the loaded database is on again.
        EXPECT_FALSE(form.Database()->ChecksSuspended);
        EXPECT_FALSE(form.Database()->RestoreOnFailedPost);
        // Saving also releases the database, so whatever is read through Database() has to be
        // checked before this.
        EXPECT_TRUE(form.SaveDatabase());
        EXPECT_EQ(form.Database(), nullptr);
    }
    EXPECT_TRUE(dialogs.Texts().empty());
    // Nothing changed: the same bytes.
    EXPECT_TRUE(ReadBytes(file) == original);
}

TEST(InterpreterMainForm, EmptyNameAndNoTables)
{
    TempFolder dir;
    ScriptedDialogs dialogs;
    const std::string file = dir.File("empty.mdf");
    TMDataBase empty;
    WriteBytes(file, StoreBytes(empty));
    TTestMainForm form({file});
    ASSERT_TRUE(form.LoadDatabase());
    // A database without a name gets a fixed title instead of an empty one.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Velmorin"));
    EXPECT_TRUE(form.TableButtons().empty());
    EXPECT_TRUE(form.SaveDatabase());
    // The explicit length 12 is needed because the bytes start with a zero, which would otherwise
    // end the string at once.
    EXPECT_EQ(ReadBytes(file), std::string("\x00\x01\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00", 12));
}

TEST(InterpreterMainForm, MissingFileThenDialog)
{
    TempFolder dir;
    ScriptedDialogs dialogs;
    const std::string missing = dir.File("nothere.mdf");
    const std::string file = dir.File("shop.mdf");
    WriteBytes(file, StoreBytes(*ShopDatabase()));
    {
        TTestMainForm form({missing});
        // Consumed only after the file given as argument turned out to be missing: first the
        // error, then one open dialog.
        form.OpenAnswers = {file};
        ASSERT_TRUE(form.LoadDatabase());
        EXPECT_EQ(form.OpenDialogs, 1);
        EXPECT_EQ(form.FileName(), file);
        ASSERT_EQ(dialogs.Dialogs.Shown.size(), 1u);
        EXPECT_EQ(dialogs.Dialogs.Shown[0].Text, With("Could not load %s. File doesn't exist.", missing));
        EXPECT_EQ(dialogs.Dialogs.Shown[0].Type, mtError);
    }
    // Without an argument the dialog comes first; Cancel loads nothing and writes nothing.
    TTestMainForm form(std::vector<std::string>{});
    form.OpenAnswers = {""};
    EXPECT_FALSE(form.LoadDatabase());
    EXPECT_EQ(form.OpenDialogs, 1);
    EXPECT_EQ(form.Database(), nullptr);
    // With no database loaded, saving has nothing to do and still counts as a success.
    EXPECT_TRUE(form.SaveDatabase());
    struct stat st {};
    // A nonzero stat result means that the path still does not exist, so neither form created the
    // missing file.
    EXPECT_NE(::stat(missing.c_str(), &st), 0);
}

TEST(InterpreterMainForm, DamagedFilesAreRefusedAndKept)
{
    const std::string good = StoreBytes(*ShopDatabase());
    // A relation to a table the file does not have: the bytes of the relation list changed.
    auto crafted = ShopDatabase();
    // The database has two tables, so the valid indexes are 0 and 1. StoreBytes writes the bad
    // index out as it is, which leaves it to the loader to notice.
    crafted->Relations(0)->ParentTable = 5;
    // A relation over a column the parent table does not have.
    auto badColumn = ShopDatabase();
    // The list is replaced first, so that column 9 is its only entry instead of an addition to the
    // valid one.
    badColumn->Relations(0)->ParentFieldList = TMFieldList();
    badColumn->Relations(0)->ParentFieldList.Add(9);
    struct Case {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"not a database", "This is a text file, not a database.\r\n"},
        {"cut in the middle", good.substr(0, good.size() / 2)},
        {"cut one byte short", good.substr(0, good.size() - 1)},
        {"cut inside the first table", good.substr(0, 12)},
        {"a byte too many", good + "x"},
        {"relation to a missing table", StoreBytes(*crafted)},
        {"relation over a missing column", StoreBytes(*badColumn)},
    };
    // Each case gets its own folder and dialog recorder, so the count of exactly one message
    // starts afresh every time.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        ScriptedDialogs dialogs;
        const std::string file = dir.File("bad.mdf");
        WriteBytes(file, c.bytes);
        TTestMainForm form({file});
        EXPECT_FALSE(form.LoadDatabase());
        EXPECT_EQ(form.Database(), nullptr);
        EXPECT_TRUE(form.TableButtons().empty());
        ASSERT_EQ(dialogs.Dialogs.Shown.size(), 1u);
        EXPECT_EQ(dialogs.Dialogs.Shown[0].Text, With(kInvalid, file));
        EXPECT_EQ(dialogs.Dialogs.Shown[0].Type, mtError);
        // Unlike a missing file, a damaged one does not lead on to the open dialog.
        EXPECT_EQ(form.OpenDialogs, 0);
        EXPECT_TRUE(form.SaveDatabase());
        // Saving after a refused load reports success but must leave the damaged bytes alone.
        EXPECT_TRUE(ReadBytes(file) == c.bytes);
    }
}

TEST(InterpreterMainForm, ViolatedPopulationViewOrClear)
{
    // A required Name left empty.
    auto make = [] {
        auto db = std::make_unique<TMDataBase>();
        db->Name = "Bad";
        // The empty Name of p2 is stored without complaint, so the violation is there for the load
        // to find.
        AddTestTable(*db, "Person", {{ctString, "Id", false}, {ctString, "Name", false}}, {{"p1", "Ann"}, {"p2", ""}},
                     false);
        return db;
    };
    // mrOk stands for View and keeps the records; mrCancel stands for Clear and empties the table.
    for (int answer : {mrOk, mrCancel}) {
        SCOPED_TRACE(answer);
        TempFolder dir;
        ScriptedDialogs dialogs;
        const std::string file = dir.File("bad.mdf");
        const std::string original = StoreBytes(*make());
        WriteBytes(file, original);
        TTestMainForm form({file});
        form.WarningAnswers = {answer};
        // Loading succeeds with either answer; the answer only decides what remains of the
        // population.
        ASSERT_TRUE(form.LoadDatabase());
        EXPECT_EQ(form.Warnings, 1);
        EXPECT_TRUE(dialogs.Texts().empty()); // the validation message itself is not shown
        // The checks must be active again even after a violation was found, whichever answer was
        // given.
        EXPECT_FALSE(form.Database()->ChecksSuspended);
        if (answer == mrOk) {
            EXPECT_TRUE(ViewOnly);
            EXPECT_EQ(form.Database()->Tables(0)->RecordCount(), 2);
        } else {
            // An emptied population breaks no constraint any more, so the database may be edited.
            EXPECT_FALSE(ViewOnly);
            EXPECT_EQ(form.Database()->Tables(0)->RecordCount(), 0);
        }
        EXPECT_TRUE(form.SaveDatabase());
        // Reading the file again shows that the choice reaches the disk: two records after View,
        // none after Clear.
        auto back = LoadFile(file);
        EXPECT_EQ(back->Tables(0)->RecordCount(), answer == mrOk ? 2 : 0);
        if (answer == mrOk) {
            // The bytes can be compared only after View, since Clear writes a file without the
            // records.
            EXPECT_TRUE(ReadBytes(file) == original);
        }
    }
    ViewOnly = false;
}

TEST(InterpreterMainForm, WarningDialog)
{
    TFMessage m;
    EXPECT_EQ(m.windowTitle(), QStringLiteral("Warning"));
    EXPECT_EQ(m.size(), QSize(399, 132));
    EXPECT_TRUE(m.btnView->isDefault());
    EXPECT_EQ(m.btnView->text(), QStringLiteral("&View"));
    EXPECT_EQ(m.btnClear->text(), QStringLiteral("&Clear"));
    EXPECT_TRUE(m.mMessage->toPlainText().startsWith(
        QStringLiteral("The population of the database violates one or more \ndatabase constraints.")));
    // Esc keeps the population; only the Clear button empties it.
    QTimer::singleShot(0, &m, [&m] { QTest::keyClick(&m, Qt::Key_Escape); });
    EXPECT_EQ(m.Execute(), mrOk);
    QTimer::singleShot(0, &m, [&m] { m.btnClear->click(); });
    EXPECT_EQ(m.Execute(), mrCancel);
    QTimer::singleShot(0, &m, [&m] { m.btnView->click(); });
    EXPECT_EQ(m.Execute(), mrOk);
}

TEST(InterpreterMainForm, TableWindowsAndCloseCheck)
{
    TempFolder dir;
    ScriptedDialogs dialogs;
    const std::string file = dir.File("shop.mdf");
    WriteBytes(file, StoreBytes(*ShopDatabase()));
    TTestMainForm form({file});
    ASSERT_TRUE(form.LoadDatabase());
    form.show();
    // Neither a foreign sender nor a second click opens another window.
    form.OpenTableWindow(&form);
    EXPECT_TRUE(form.TableWindows().empty());
    // Emitting the label's signal takes the same path as a mouse click on the label. The window is
    // then recorded at the button, which is how the button's own click below finds it open.
    emit form.TableLabels()[1]->clicked();
    ASSERT_EQ(form.TableWindows().size(), 1u);
    TChildForm *order = form.TableWindows()[0];
    EXPECT_EQ(form.TableButtons()[1]->ChildForm, order);
    EXPECT_EQ(order->windowTitle(), QStringLiteral("Order"));
    form.TableButtons()[1]->click();
    EXPECT_EQ(form.TableWindows().size(), 1u);
    form.TableButtons()[0]->click();
    EXPECT_EQ(form.TableWindows().size(), 2u);
    // The grid: a caption row, then the one order.
    EXPECT_EQ(order->Grid()->rowCount(), 2);
    // Cell takes the column first and the row second. Row 0 holds the captions, so row 1 is the
    // order with No 7 and Customer c1.
    EXPECT_EQ(order->Grid()->Cell(0, 1), QStringLiteral("7"));
    EXPECT_EQ(order->Grid()->Cell(1, 1), QStringLiteral("c1"));

    // A window in edit keeps the interpreter open.
    order->View()->Edit();
    EXPECT_FALSE(form.TableWindowsCommitted());
    // The form refuses this close while a table view is in edit: it stays visible and tells the
    // user why.
    form.close();
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(dialogs.Dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Dialogs.Shown[0].Text,
              "Cannot close the interpreter. Please commit changes in the Table Windows.");
    EXPECT_EQ(dialogs.Dialogs.Shown[0].Type, mtInformation);
    // Cancelling ends the edit without posting, which is enough for the window to count as
    // committed and for the next close to go through.
    order->View()->Cancel();
    EXPECT_TRUE(form.TableWindowsCommitted());
    form.close();
    EXPECT_FALSE(form.isVisible());

    // Closing a table window frees it and its button forgets it.
    QWidget *frame = order->FormFrame();
    frame->close();
    // The window is freed only when pending events are processed, so the button's pointer is
    // checked after this.
    ProcessEvents();
    EXPECT_EQ(form.TableButtons()[1]->ChildForm, nullptr);
    EXPECT_EQ(form.TableWindows().size(), 1u);
    // The save closes the remaining windows before the database goes.
    EXPECT_TRUE(form.SaveDatabase());
    EXPECT_TRUE(form.TableWindows().empty());
    EXPECT_EQ(LoadFile(file)->Tables(0)->RecordCount(), 2);
}

TEST(InterpreterMainForm, FailedSaveKeepsTheFileAndSaysSo)
{
    TempFolder dir;
    ScriptedDialogs dialogs;
    // A folder of its own inside the temporary one can be removed during the test while dir stays
    // in place.
    const std::string sub = dir.File("gone");
    ::mkdir(sub.c_str(), 0700);
    const std::string file = sub + "/shop.mdf";
    WriteBytes(file, StoreBytes(*ShopDatabase()));
    TTestMainForm form({file});
    ASSERT_TRUE(form.LoadDatabase());
    // The folder disappears while the program runs.
    ::unlink(file.c_str());
    ::rmdir(sub.c_str());
    EXPECT_FALSE(form.SaveDatabase());
    ASSERT_EQ(dialogs.Dialogs.Shown.size(), 1u);
    // rfind with position 0 matches only at the start, so this is a prefix test. What follows the
    // \r is left open, because the reason for the failure is not fixed here.
    EXPECT_EQ(dialogs.Dialogs.Shown[0].Text.rfind(With("Could not save %s.", file) + "\r", 0), 0u);
    EXPECT_EQ(dialogs.Dialogs.Shown[0].Type, mtError);
}

TEST(InterpreterMainForm, HandlerShowsTheMessage)
{
    ScriptedDialogs dialogs;
    TTestMainForm form(std::vector<std::string>{});
    form.ApplicationHandleException(Exception("Something failed."));
    // EAbort is the silent exception: two are handled, but only the first one shows a dialog.
    form.ApplicationHandleException(EAbort(""));
    ASSERT_EQ(dialogs.Dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Dialogs.Shown[0].Text, "Something failed.");
    EXPECT_EQ(dialogs.Dialogs.Shown[0].Type, mtWarning);
    // The minimum size is already set on a form that never loaded a database.
    EXPECT_EQ(form.minimumSize(), QSize(300, 478));
}
