// The internal text editor: loading with its line ends, saving aside, the caret position, the
// failure paths that keep the user's text and the unreadable file.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QtTest/QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/services.h"
#include "shell/forms/texteditor.h"
#include "support/shelltest.h"
#include "ui/printpreview.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the stored bytes, so a test can tell "\r\n" from "\n". A file that can't be
// opened gives an empty string, not an error.
std::string ReadAll(const std::string &Name)
{
    std::ifstream in(Name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string &Name, const std::string &Data)
{
    // The temporary stream closes at the end of this statement, so the bytes are on disk before an
    // editor opens the file.
    std::ofstream(Name, std::ios::binary) << Data;
}

class TextEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Message boxes now land in dialogs.Shown instead of waiting for a user. This must come
        // before an editor is built, because its constructor loads the file and can already report
        // an error.
        SetUserDialogs(&dialogs);
        dir = TestHome() + "/texteditor";
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        // The dialogs member dies after TearDown, so the global pointer to it is cleared first.
        SetUserDialogs(nullptr);
        // remove_all needs write access to the folder, so the owner's rights are put back before
        // it.
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }
    THeadlessDialogs dialogs;
    std::string dir;
};

TEST_F(TextEditor, WithoutTitleAndFileTheEditorIsEmpty)
{
    TFormTextEditor ed(nullptr, "", "");
    EXPECT_EQ(ed.windowTitle(), QStringLiteral("Text Editor"));
    EXPECT_TRUE(ed.pnlTitle->isHidden());
    EXPECT_EQ(ed.lblPos->text(), QStringLiteral("1:1"));
    EXPECT_EQ(ed.minimumSize(), QSize(346, 138));
    EXPECT_EQ(ed.WindowID, -1);
}

TEST_F(TextEditor, LoadsKeepsTheLineEndsAndSavesAside)
{
    const std::string crlf = dir + "/log.txt", lf = dir + "/unix.txt";
    // The byte e9 stands alone here and isn't valid UTF-8, so reading it back from Lines() shows
    // that the text conversion keeps single bytes.
    WriteAll(crlf, "first\r\nsecond caf\xe9\r\n");
    WriteAll(lf, "a\nb\n");
    TFormTextEditor ed(nullptr, "Run log", crlf);
    EXPECT_FALSE(ed.pnlTitle->isHidden());
    EXPECT_EQ(ed.Lines(), (std::vector<std::string>{"first", "second caf\xe9"}));
    // The label shows the caret's line, then the block count plus one: two lines give "1:3", and
    // "2:3" once the caret moves to the end.
    EXPECT_EQ(ed.lblPos->text(), QStringLiteral("1:3"));
    QTextCursor c = ed.Memo->textCursor();
    c.movePosition(QTextCursor::End);
    ed.Memo->setTextCursor(c);
    EXPECT_EQ(ed.lblPos->text(), QStringLiteral("2:3"));
    ed.SetLines({"one", "two", "three"});
    ASSERT_TRUE(ed.SaveFile());
    EXPECT_EQ(ReadAll(crlf), "one\r\ntwo\r\nthree\r\n");

    // This file has "\n" but no "\r\n", so the editor saves with the bare line feed.
    TFormTextEditor ux(nullptr, "", lf);
    ux.SetLines({"x"});
    ASSERT_TRUE(ux.SaveFile());
    EXPECT_EQ(ReadAll(lf), "x\n");

    // Load: the memo takes the file and FileName its name.
    ux.ChooseFile = [&] { return crlf; };
    // ChooseFile stands in for the file dialog. The file read here is the one saved above, hence
    // three lines.
    ux.btnLoad->click();
    EXPECT_EQ(ux.FileName, crlf);
    EXPECT_EQ(ux.Lines().size(), 3u);
}

TEST_F(TextEditor, AFailedSaveKeepsTheEditorOpenWithTheText)
{
    const std::string name = dir + "/sub/out.txt"; // the folder does not exist
    // A missing file counts as a new, empty one, so the constructor shows no message and the
    // single entry in Shown comes from the failed save.
    TFormTextEditor ed(nullptr, "", name);
    ed.SaveOnOK = true;
    ed.SetLines({"keep me"});
    ed.show();
    // The click reaches accept(), which returns early when SaveFile fails, so the dialog stays
    // visible and the text can be saved once the folder exists.
    ed.btnOK->click();
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].Text, "Error occured saving file: \r" + name);
    EXPECT_EQ(dialogs.Shown[0].Type, mtError);
    EXPECT_TRUE(ed.isVisible());
    EXPECT_EQ(ed.Lines(), (std::vector<std::string>{"keep me"}));
    fs::create_directories(dir + "/sub");
    ed.btnOK->click();
    EXPECT_EQ(ed.result(), QDialog::Accepted);
    // Loading a missing file doesn't set the line-end flag, so "\r\n" comes from its initial
    // value.
    EXPECT_EQ(ReadAll(name), "keep me\r\n");
}

TEST_F(TextEditor, AnUnreadableFolderEntryIsNeverOverwritten)
{
    // A name that exists but cannot be read as a file (here a folder; the tests run as root, who
    // reads every file) fails to load: the editor opens read-only and OK writes nothing.
    const std::string name = dir + "/folder.txt";
    fs::create_directories(name);
    TFormTextEditor ed(nullptr, "", name);
    EXPECT_TRUE(ed.LoadFailed);
    EXPECT_TRUE(ed.Memo->isReadOnly());
    // The one message comes from the load in the constructor. The later SaveFile returns false
    // without showing another.
    EXPECT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_FALSE(ed.SaveFile());
    ed.SaveOnOK = true;
    ed.show();
    ed.btnOK->click();
    EXPECT_EQ(ed.result(), QDialog::Accepted);
    EXPECT_TRUE(fs::is_directory(name));
}

TEST_F(TextEditor, PrintWritesEveryLineWithTheGauge)
{
    // Stands in for the shell and records how the progress display is opened and closed. Three
    // lines must give the range 0..3, and "end" shows that it was closed again.
    struct Shell : TShellServices {
        std::vector<std::string> trace;
        void StartProgress(int32_t Min, int32_t Max, int32_t, const std::string &Text) override
        {
            trace.push_back(Text + " " + std::to_string(Min) + ".." + std::to_string(Max));
        }
        void EndProgress() override { trace.push_back("end"); }
    } shell;
    SetShellServices(&shell);
    const std::string pdf = dir + "/print.pdf";
    // Printer() is shared with PrintClick, so sending it to a PDF file here decides where the
    // button prints.
    Printer().setOutputFormat(QPrinter::PdfFormat);
    Printer().setOutputFileName(QString::fromStdString(pdf));
    TFormTextEditor ed(nullptr, "", "");
    ed.SetLines({"line one", "line two", "line three"});
    ed.btnPrint->click();
    SetShellServices(nullptr);
    EXPECT_EQ(shell.trace, (std::vector<std::string>{"Printing... 0..3", "end"}));
    EXPECT_GT(fs::file_size(pdf), 0u);
    EXPECT_EQ(Printer().docName(), QStringLiteral("Tarvek Duvizire : Text document"));
    ed.show();
    // Lets the event loop show and paint the window before it is grabbed.
    QTest::qWait(30);
    ed.grab().save(QString::fromStdString(std::string(ORV_BINARY_DIR) + "/text-editor.png"));
}

} // namespace
