// File Properties: the page by kind, the header fields written back into the file with the body
// kept, the read-only header under the edit lock, the error page and the retyped unknown file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QDateTime>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest/QTest>

#include <filesystem>
#include <fstream>

#include "engine/fileheader.h"
#include "engine/services.h"
#include "grammar/editlock.h"
#include "platform/stream.h"
#include "shell/forms/fileproperties.h"
#include "shell/settings/projectmodel.h"
#include "support/shelltest.h"

namespace fs = std::filesystem;

namespace {

// The space after \x03 ends the hex escape; a hex digit in its place would be read as part of it.
// The literal has no zero byte, so the std::string built from it holds the whole body, control
// bytes included.
const std::string kBody = "BODY\x01\x02\x03 of the grammar";

// Each test gets a directory of its own making and scripted user dialogs, so a file written by one
// test is gone before the next one starts.
class FileProperties : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUserDialogs(&dialogs);
        dir = TestHome() + "/fileprops";
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        // The dialogs object is a member and dies with the fixture, so the hook to it is taken
        // back first.
        SetUserDialogs(nullptr);
        fs::remove_all(dir);
    }
    // Writes a header with known fields followed by kBody and returns the full path. The tests
    // compare the dialog's edits and labels with these same values, so a change here must be
    // repeated there.
    std::string WriteIG(const std::string &Name)
    {
        TMHeader h;
        h.Name = "Library";
        h.Author = "Ann";
        h.Description = "line one\r\nline two";
        h.Created = EncodeDateTime(2026, 12, 26, 9, 5, 7);
        TMemoryStream s;
        WriteFileHeader(h, s);
        // The body belongs after the header, wherever WriteFileHeader has left the stream
        // position.
        s.Seek(0, soFromEnd);
        s.Write(kBody.data(), int32_t(kBody.size()));
        const std::string path = dir + "/" + Name;
        s.SaveToFile(path);
        return path;
    }
    THeadlessDialogs dialogs;
    std::string dir;
};

TEST_F(FileProperties, HeaderFieldsAreWrittenBackAndTheBodyKept)
{
    const std::string path = WriteIG("lib.ig");
    auto entry = CreateProjectEntry(path, "", pkIG);
    // With a null third argument the dialog takes the header from the entry's file and writes it
    // back there; a header passed in is edited in place of a file.
    TFFileProperties dlg(nullptr, entry.get(), nullptr);
    EXPECT_EQ(dlg.pnlPropTop->text(), QStringLiteral("Information Grammar (IG)"));
    EXPECT_EQ(dlg.Notebook->currentIndex(), 0);
    EXPECT_EQ(dlg.HelpContext(), 2314);
    EXPECT_EQ(dlg.eName->text(), QStringLiteral("Library"));
    // The header stores its lines with CR LF while the memo gives them with LF alone. The text
    // written back further down makes the opposite trip, from "new\ntext" to "new\r\ntext".
    EXPECT_EQ(dlg.mDescription->toPlainText(), QStringLiteral("line one\nline two"));
    EXPECT_EQ(dlg.lblVersion->text(), QStringLiteral("4.0 (build 20)"));
    // The expected text is formatted with the default locale as well, so the comparison does not
    // depend on the machine's regional settings.
    EXPECT_EQ(dlg.lblCreated->text(), QLocale().toString(QDateTime(QDate(2026, 12, 26), QTime(9, 5, 7)), QLocale::ShortFormat));
    EXPECT_EQ(dlg.eName->maxLength(), 41);
    ASSERT_TRUE(dlg.btnOK->isEnabled());
    dlg.show();
    // Runs the event loop for 30 ms so that the dialog is laid out and painted before it is
    // grabbed.
    QTest::qWait(30);
    dlg.grab().save(QString::fromStdString(std::string(ORV_BINARY_DIR) + "/file-properties.png"));

    dlg.eName->setText(QStringLiteral("Lending"));
    // The edit gets 41 characters and the file is expected to come back with 40 of them, so the
    // last one is dropped on the way.
    dlg.eAuthor->setText(QString(41, QLatin1Char('a')));
    dlg.mDescription->setPlainText(QStringLiteral("new\ntext"));
    // The click runs the OK handler before it returns, so both the result and the rewritten file
    // can be checked straight away.
    dlg.btnOK->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    TMemoryStream f;
    f.LoadFromFile(path);
    f.SetPosition(0);
    auto h = TMHeader::Load(f); // the checksum is checked here
    EXPECT_EQ(h->Name, "Lending");
    EXPECT_EQ(h->Author, std::string(40, 'a'));
    EXPECT_EQ(h->Description, "new\r\ntext");
    // Load leaves the position just behind the header, so this takes the remainder of the file
    // whatever length the changed header has.
    const std::string rest(f.Data().begin() + f.Position(), f.Data().end());
    EXPECT_EQ(rest, kBody);
}

TEST_F(FileProperties, UnderTheEditLockTheHeaderIsReadOnly)
{
    InitEditorLocker();
    // The lock has to be held before the dialog is constructed, because the checks look at the
    // state the constructor leaves behind.
    ASSERT_TRUE(EditorLocker->Lock("GLR", false, false));
    const std::string path = WriteIG("locked.ig");
    auto entry = CreateProjectEntry(path, "", pkIG);
    TFFileProperties dlg(nullptr, entry.get(), nullptr);
    EXPECT_FALSE(dlg.Editable);
    EXPECT_FALSE(dlg.eName->isEnabled());
    EXPECT_FALSE(dlg.mDescription->isEnabled());
    EXPECT_FALSE(dlg.btnOK->isEnabled());
    DoneEditorLocker();
}

TEST_F(FileProperties, AnUnreadableHeaderShowsTheErrorPage)
{
    const std::string path = dir + "/bad.igd";
    std::ofstream(path, std::ios::binary) << "not a diagram";
    auto entry = CreateProjectEntry(path, "", pkIGD);
    TFFileProperties dlg(nullptr, entry.get(), nullptr);
    EXPECT_EQ(dlg.Notebook->currentIndex(), 4);
    EXPECT_EQ(dlg.HelpContext(), 2316);
    EXPECT_FALSE(dlg.lblError->text().isEmpty());
    EXPECT_FALSE(dlg.btnOK->isEnabled());
    // Reads the file again to show that failing on its header did not alter it.
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a diagram");
}

TEST_F(FileProperties, AnUnsavedDiagramShowsItsNewName)
{
    // The %s in the name is filled with the entry's number: "<New IGD%s>" with 3 is shown as "<New
    // IGD3>".
    auto entry = CreateProjectEntry("<New IGD%s>", "", pkIGD, 3);
    // Declared before the dialog, so it outlives the dialog that writes into it.
    TIGDHeader header;
    TFFileProperties dlg(nullptr, entry.get(), &header);
    EXPECT_EQ(dlg.lblFileName->text(), QStringLiteral("<New IGD3>"));
    EXPECT_EQ(dlg.Notebook->currentIndex(), 0);
    dlg.eName->setText(QStringLiteral("Overview"));
    dlg.btnOK->click();
    EXPECT_EQ(header.Name, "Overview"); // the caller's header; no file is written
}

// Goes through the remaining pages one entry at a time. The inner blocks destroy each dialog
// before the next one is made. Only the expression file is written to disk; the text, output and
// unknown entries get their pages without a file.
TEST_F(FileProperties, TextOutputAndUnknownEntries)
{
    auto text = CreateProjectEntry(dir + "/notes.txt", "", pkTextFile);
    {
        TFFileProperties dlg(nullptr, text.get(), nullptr);
        EXPECT_EQ(dlg.Notebook->currentIndex(), 1);
        EXPECT_EQ(dlg.HelpContext(), 2315);
        // isHidden tells whether the label itself was hidden. isVisible would be false in either
        // case here, because the dialog is never shown.
        EXPECT_TRUE(dlg.lblFileKind->isHidden());
        dlg.cbTxtFormat->setChecked(true);
        dlg.btnOK->click();
    }
    EXPECT_EQ(dynamic_cast<TProjectTxtNode *>(text.get())->MSDOSFormat, 1);

    const std::string exp = dir + "/sample.exp";
    std::ofstream(exp, std::ios::binary) << "[EXPFILE, WIN]\r\n[Works]\r\n\"Ann works for Sales\"\r\n";
    auto expEntry = CreateProjectEntry(exp, "", pkExpressionFile);
    {
        TFFileProperties dlg(nullptr, expEntry.get(), nullptr);
        EXPECT_EQ(dlg.Notebook->currentIndex(), 1);
        EXPECT_FALSE(dlg.lblFileKind->isHidden());
        EXPECT_EQ(dlg.lblFileKind->text(), QStringLiteral("True Expression file"));
    }

    auto out = CreateProjectEntry(dir + "/schema.sql", "", pkOutputFile);
    {
        TFFileProperties dlg(nullptr, out.get(), nullptr);
        EXPECT_EQ(dlg.Notebook->currentIndex(), 2);
        // Takes the place of the program chooser, so Browse gets its answer at once instead of
        // waiting for a user.
        dlg.ChooseProgram = [] { return std::string("/usr/bin/MyViewer"); };
        dlg.btnBrowse->click();
        EXPECT_EQ(dlg.eExecuteStr->text(), QStringLiteral("/usr/bin/MyViewer"));
        dlg.btnOK->click();
    }
    EXPECT_EQ(dynamic_cast<TProjectDDLNode *>(out.get())->ExecuteWith, "/usr/bin/MyViewer");

    auto unknown = CreateProjectEntry(dir + "/data.bin", "", pkUnknown);
    // This dialog has no inner block because the chosen kind is read from the dialog itself after
    // the click.
    TFFileProperties dlg(nullptr, unknown.get(), nullptr);
    EXPECT_EQ(dlg.Notebook->currentIndex(), 3);
    ASSERT_EQ(dlg.cbFileTypes->count(), 6);
    EXPECT_EQ(dlg.cbFileTypes->currentText(), QStringLiteral("Unknown file type"));
    dlg.cbFileTypes->setCurrentText(QStringLiteral("Text file"));
    dlg.btnOK->click();
    EXPECT_EQ(dlg.NewKind, 4);
}

} // namespace
