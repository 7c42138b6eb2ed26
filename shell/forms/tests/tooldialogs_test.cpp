// The Tool Options and Tool Properties dialogs: the list works on copies, and OK hands the entries
// to the configuration, which writes them to its file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest/QTest>

#include "engine/services.h"
#include "shell/forms/tooldialogs.h"
#include "shell/settings/config.h"
#include "support/shelltest.h"

namespace {

// Gives each test its own configuration with the default tools and makes it the global one the
// dialogs work on. Messages go to a recorder whose Answers supply the replies.
class ToolDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUserDialogs(&dialogs);
        config = std::make_unique<TConfig>(TestConfigDir() + "/tools-test.cfg");
        config->SetDefaults();
        // The dialogs find the configuration through this global, so it has to be set before one
        // is constructed.
        AppConfig = config.get();
    }
    void TearDown() override
    {
        // The config member is destroyed after TearDown, so the global is cleared while its target
        // still exists.
        AppConfig = nullptr;
        SetUserDialogs(nullptr);
        RemoveFile(TestConfigDir() + "/tools-test.cfg");
    }
    // Two overloads reduce the list widget and the stored tools to the same form, so the screen
    // and the configuration can be compared with the same expected titles.
    static std::vector<std::string> Titles(const QListWidget *L)
    {
        std::vector<std::string> t;
        for (int i = 0; i < L->count(); ++i)
            t.push_back(L->item(i)->text().toStdString());
        return t;
    }
    static std::vector<std::string> Titles(const std::vector<std::unique_ptr<TToolObject>> &Tools)
    {
        std::vector<std::string> t;
        for (const auto &x : Tools)
            t.push_back(x->Title);
        return t;
    }
    THeadlessDialogs dialogs;
    std::unique_ptr<TConfig> config;
};

// Fills a Tool Properties dialog and presses OK.
std::function<int(TOptionsEditTlsDialog &)> Fill(const char *Title, const char *Program, int RunStyle = 0)
{
    // The tools dialog calls this through ExecEdit instead of running the properties dialog
    // modally, and takes the returned result as the user's choice. The capture copies the
    // pointers, not the text, so the arguments must outlive the function; string literals do.
    return [=](TOptionsEditTlsDialog &D) {
        D.eTitle->setText(QString::fromLatin1(Title));
        D.eProgram->setText(QString::fromLatin1(Program));
        D.cbRunStyle->setCurrentIndex(RunStyle);
        D.btnOK->click();
        return D.result();
    };
}

TEST_F(ToolDialogs, AddEditMoveDeleteAndOKWriteTheConfiguration)
{
    TOptionsToolsDialog dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Tool Options"));
    EXPECT_EQ(Titles(dlg.lbTools), (std::vector<std::string>{"&Program Manager", "&Text Editor"}));
    // Nothing is selected in a new dialog, so the buttons that need a current item start disabled.
    EXPECT_FALSE(dlg.btnDelete->isEnabled());
    EXPECT_FALSE(dlg.btnEdit->isEnabled());

    dlg.ExecEdit = Fill("&Viewer", "/usr/bin/view $PRJNAME", 2);
    dlg.btnAdd->click();
    // The new tool is appended after rows 0 and 1 and becomes the current one, which is also why
    // Up is enabled.
    EXPECT_EQ(dlg.lbTools->currentRow(), 2);
    EXPECT_TRUE(dlg.btnUp->isEnabled());
    // A title of "-" makes a separator, which is accepted without a program. It lands in row 3.
    dlg.ExecEdit = Fill("-", "");
    dlg.btnAdd->click();

    dlg.lbTools->setCurrentRow(2);
    dlg.ExecEdit = Fill("&Browser", "/usr/bin/view $IGNAME", 1);
    // Editing replaces the entry in place, so the row stays 2 and "&Viewer" becomes "&Browser".
    dlg.btnEdit->click();
    EXPECT_EQ(dlg.lbTools->currentRow(), 2);
    // The selection moves along with the entry, so repeated clicks carry the same tool from row 2
    // to 1 to 0.
    dlg.btnUp->click();
    dlg.btnUp->click();
    dlg.btnUp->click(); // not past the top
    EXPECT_EQ(dlg.lbTools->currentRow(), 0);
    EXPECT_EQ(Titles(dlg.lbTools), (std::vector<std::string>{"&Browser", "&Program Manager", "&Text Editor", "-"}));
    dlg.lbTools->setCurrentRow(1);
    dlg.btnDown->click();
    EXPECT_EQ(Titles(dlg.lbTools), (std::vector<std::string>{"&Browser", "&Text Editor", "&Program Manager", "-"}));

    // The configuration is untouched until OK.
    EXPECT_EQ(Titles(config->Tools), (std::vector<std::string>{"&Program Manager", "&Text Editor"}));

    // The separator goes at once; any other only on Yes.
    dlg.lbTools->setCurrentRow(3);
    dlg.btnDelete->click();
    EXPECT_TRUE(dialogs.Shown.empty());
    EXPECT_EQ(dlg.lbTools->currentRow(), 2); // the new last item
    // Answers holds the reply for the next question. With No, the entry stays and the count
    // remains 3.
    dialogs.Answers = {mrNo};
    dlg.btnDelete->click();
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].Text, "Delete the tool &Program Manager ?");
    EXPECT_EQ(dialogs.Shown[0].Buttons, mbYesNo);
    EXPECT_EQ(dlg.lbTools->count(), 3);
    dialogs.Answers = {mrYes};
    // The refused delete left row 2 selected. Row 1 is "&Text Editor", and once it is gone the
    // item that moves up into row 1 becomes current.
    dlg.lbTools->setCurrentRow(1);
    dlg.btnDelete->click();
    EXPECT_EQ(Titles(dlg.lbTools), (std::vector<std::string>{"&Browser", "&Program Manager"}));
    EXPECT_EQ(dlg.lbTools->currentRow(), 1);

    dlg.btnOK->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(Titles(config->Tools), (std::vector<std::string>{"&Browser", "&Program Manager"}));
    // The program and run style are those of the edit, not of the first entry typed in, so OK
    // passes on the changed copy.
    EXPECT_EQ(config->Tools[0]->ProgramName, "/usr/bin/view $IGNAME");
    EXPECT_EQ(config->Tools[0]->RunStyle, 1);

    // The configuration file carries them.
    config->Save();
    // A second object reads the saved file, so these checks rest on what was written and not on
    // the tools still in memory.
    TConfig again(config->FileName);
    again.Load();
    ASSERT_EQ(Titles(again.Tools), (std::vector<std::string>{"&Browser", "&Program Manager"}));
    EXPECT_EQ(again.Tools[0]->ProgramName, "/usr/bin/view $IGNAME");
    EXPECT_EQ(again.Tools[1]->ProgramName, "PROGMAN.EXE");
}

TEST_F(ToolDialogs, CancelLeavesTheConfigurationAndDeletingTheOnlyItemDisablesTheButtons)
{
    // Cut down to one tool, so that deleting it empties the list.
    config->Tools.resize(1);
    {
        TOptionsToolsDialog dlg;
        dlg.lbTools->setCurrentRow(0);
        EXPECT_TRUE(dlg.btnEdit->isEnabled());
        dialogs.Answers = {mrYes};
        dlg.btnDelete->click();
        EXPECT_EQ(dlg.lbTools->count(), 0);
        EXPECT_FALSE(dlg.btnDelete->isEnabled());
        EXPECT_FALSE(dlg.btnEdit->isEnabled());
        EXPECT_FALSE(dlg.btnUp->isEnabled());
        EXPECT_FALSE(dlg.btnDown->isEnabled());
        dlg.btnCancel->click();
    }
    ASSERT_EQ(config->Tools.size(), 1u);
    EXPECT_EQ(config->Tools[0]->Title, "&Program Manager");
}

TEST_F(ToolDialogs, ConflictingHotKeysAreMarked)
{
    config->Tools.clear();
    // "&Notepad" and "&new" clash because case doesn't count. "&&" is a literal ampersand and a
    // trailing "&" marks no letter, so "A&&B" and "X&" have no hot key, while "&Other" has one to
    // itself.
    for (const char *t : {"&Notepad", "&new", "A&&B", "-", "&Other", "X&"})
        config->Tools.push_back(std::make_unique<TToolObject>(t, "p", "", "", 0));
    // Built after the tools are replaced, because the dialog works on copies of them.
    TOptionsToolsDialog dlg;
    std::vector<bool> marks;
    for (int i = 0; i < dlg.lbTools->count(); ++i)
        marks.push_back(dlg.HasConflict(i));
    EXPECT_EQ(marks, (std::vector<bool>{true, true, false, false, false, false}));
    dlg.resize(360, 260);
    dlg.show();
    QTest::qWait(50);
    dlg.grab().save(QString::fromStdString(std::string(ORV_BINARY_DIR) + "/tool-options.png"));
}

TEST_F(ToolDialogs, PropertiesChecksTheFieldsAndCutsThem)
{
    // The dialog gets a pointer to this tool and writes to it when OK succeeds, so the same object
    // shows both that failed checks change nothing and what is finally stored.
    TToolObject tool("&Old", "old", "/tmp", "h", 0);
    TOptionsEditTlsDialog dlg;
    dlg.SetTool(&tool);
    EXPECT_EQ(dlg.eTitle->text(), QStringLiteral("&Old"));
    EXPECT_EQ(dlg.eTitle->maxLength(), 21);
    EXPECT_EQ(dlg.eProgram->maxLength(), 256);
    EXPECT_EQ(dlg.eWorkDir->maxLength(), 80);

    dlg.eTitle->clear();
    dlg.btnOK->click();
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].Text, "Please specify a title for this tool");
    // A failed check leaves the dialog open, and its result stays 0.
    EXPECT_EQ(dlg.result(), 0);
    // The title now fills its field, so the title check passes and the program check is reached.
    dlg.eTitle->setText(QString(21, QLatin1Char('t')));
    dlg.eProgram->clear();
    dlg.btnOK->click();
    EXPECT_EQ(dialogs.Shown.back().Text, "Please specify the program name for this tool");
    EXPECT_EQ(tool.Title, "&Old"); // nothing copied yet

    dlg.eProgram->setText(QString(256, QLatin1Char('p')));
    dlg.eWorkDir->setText(QString(80, QLatin1Char('w')));
    dlg.btnOK->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Each stored text is one character shorter than its field allows: 21 becomes 20, 256 becomes
    // 255 and 80 becomes 79.
    EXPECT_EQ(tool.Title, std::string(20, 't'));
    EXPECT_EQ(tool.ProgramName, std::string(255, 'p'));
    EXPECT_EQ(tool.WorkingDir, std::string(79, 'w'));

    // A separator needs no program.
    TOptionsEditTlsDialog sep;
    sep.eTitle->setText(QStringLiteral("-"));
    sep.btnOK->click();
    EXPECT_EQ(sep.result(), QDialog::Accepted);
    // No tool was handed in here, so the dialog supplies one of its own, which Tool() returns.
    EXPECT_EQ(sep.Tool()->Title, "-");
}

TEST_F(ToolDialogs, MacroListAddsMacrosAndBrowseDerivesTitleAndHint)
{
    TOptionsEditTlsDialog dlg;
    EXPECT_TRUE(dlg.pnlMacros->isHidden());
    ASSERT_EQ(dlg.lbMacros->count(), 8);
    dlg.btnMacros->click();
    EXPECT_FALSE(dlg.pnlMacros->isHidden());
    dlg.lbMacros->setCurrentRow(0);
    dlg.btnAdd->click();
    // Nothing precedes the macro in an empty field, so it goes in without a space.
    EXPECT_EQ(dlg.eProgram->text(), QStringLiteral("$PRJNAME"));
    dlg.eProgram->setText(QStringLiteral("edit "));
    dlg.lbMacros->setCurrentRow(7);
    dlg.btnAdd->click();
    // The text already ends in a space, so no second one is added. The next macro follows
    // "$SAVEIGDS" directly and does get one in front.
    EXPECT_EQ(dlg.eProgram->text(), QStringLiteral("edit $SAVEIGDS"));
    dlg.lbMacros->setCurrentRow(2);
    dlg.btnAdd->click();
    EXPECT_EQ(dlg.eProgram->text(), QStringLiteral("edit $SAVEIGDS $IGNAME"));
    dlg.show();
    QTest::qWait(50);
    dlg.grab().save(QString::fromStdString(std::string(ORV_BINARY_DIR) + "/tool-properties.png"));
    dlg.btnMacros->click();
    EXPECT_TRUE(dlg.pnlMacros->isHidden());

    // No title: the name gives title and hint.
    dlg.eTitle->clear();
    // Stands in for the file dialog. The space in the folder name checks that the path is taken
    // over whole.
    dlg.ChooseProgram = [](const std::string &) { return std::string("/opt/My Tools/gimp.bin"); };
    dlg.btnBrowse->click();
    EXPECT_EQ(dlg.eProgram->text(), QStringLiteral("/opt/My Tools/gimp.bin"));
    EXPECT_EQ(dlg.eWorkDir->text(), QStringLiteral("/opt/My Tools"));
    // The title is the file name without folder and extension, with a capital first letter and "&"
    // in front: "gimp.bin" gives "&Gimp". The hint uses the name without the "&".
    EXPECT_EQ(dlg.eTitle->text(), QStringLiteral("&Gimp"));
    EXPECT_EQ(dlg.eHint->text(), QStringLiteral("Run: Gimp."));
    // With a title: only an empty hint is filled.
    dlg.eTitle->setText(QStringLiteral("&Paint"));
    dlg.eHint->clear();
    dlg.btnBrowse->click();
    EXPECT_EQ(dlg.eTitle->text(), QStringLiteral("&Paint"));
    // Here the hint is built from the existing title as it stands, so the "&" stays in it.
    EXPECT_EQ(dlg.eHint->text(), QStringLiteral("Run: &Paint."));
    dlg.eHint->setText(QStringLiteral("keep"));
    dlg.btnBrowse->click();
    EXPECT_EQ(dlg.eHint->text(), QStringLiteral("keep"));
}

} // namespace
