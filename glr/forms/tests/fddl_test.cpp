// The Plug-in Modules dialog driven headless: the real plug-ins listed, one described, help and
// kinds, a run of the SQL-92 generator with the output file, the log offer and the hand-over to
// the project, a broken module, a repository dump; the Qt file dialogs; screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/services.h"
#include "glr/forms/fddl.h"
#include "glr/forms/flibinf.h"
#include "glr/forms/pluginhost.h"
#include "glr/forms/qtexportdialogs.h"
#include "glr/implschema.h"
#include "grammar/igdatabase.h"
#include "grammar/igrecords.h"
#include "grammar/tests/support/igfixture.h"
#include "platform/dynlib.h"
#include "ui/fseldir.h"
#include "ui/uitext.h"

using namespace igfixture;

namespace {

// Supplies the one QApplication the widget tests need. If another environment has already made an
// application, app stays null and the delete in TearDown does nothing.
struct QtEnv : ::testing::Environment {
    // QApplication keeps a reference to argc and uses argv for its whole life, so both are members
    // here and not locals of SetUp.
    int argc = 1;
    char name[16] = "fddl_test";
    char *argv[2] = {name, nullptr};
    QApplication *app = nullptr;
    void SetUp() override
    {
        if (QCoreApplication::instance())
            return;
        app = new QApplication(argc, argv);
        QApplication::setStyle(QStringLiteral("Fusion"));
    }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        // Objects released with deleteLater are destroyed here, while the application still
        // exists. Outside a running event loop processEvents alone does not deliver these
        // deletions, so they are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete app;
        app = nullptr;
    }
};
// googletest takes ownership of the environment, so nothing here deletes it. The variable exists
// only to make the registration run during static initialization, before the tests start.
[[maybe_unused]] const auto *qtEnv = ::testing::AddGlobalTestEnvironment(new QtEnv);

const std::string kModules = ORV_MODULES_DIR;
// The folder is built by joining adjacent string literals, so the build has to define
// ORV_BINARY_DIR as a quoted string.
const std::string kFakes = ORV_BINARY_DIR "/tests/fakemodules";

void ProcessEvents()
{
    // Handling one event can post another or call deleteLater, so a few rounds are made; a single
    // pass could leave such follow-up work pending.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

std::string ReadAll(const std::string &Path)
{
    std::ifstream f(Path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Runs Action on the first modal window of type T once it is shown (it is being shown by a call
// that blocks until it closes). The watch ends then; delete the timer to end it before.
template <class T> QTimer *WhenModal(std::function<void(T *)> Action)
{
    // The timer fires inside the nested event loop of the blocking call, which is why WhenModal
    // has to be called before the click or exec that opens the window. If no modal window of type
    // T appears, it goes on polling every 5 ms.
    auto *timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, Action] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            // Stopped before Action runs, because Action may itself process events and would
            // otherwise be entered again. deleteLater is used since the timer is still emitting
            // its signal at this point.
            timer->stop();
            timer->deleteLater();
            Action(w);
        }
    });
    timer->start();
    return timer;
}

struct TTempDir {
    TTempDir()
    {
        std::string t = (std::filesystem::temp_directory_path() / "fddlXXXXXX").string();
        // mkdtemp replaces the six X characters inside t and returns a pointer into that same
        // buffer, so the result is copied into Path before t goes out of scope.
        Path = ::mkdtemp(t.data());
    }
    ~TTempDir() { std::filesystem::remove_all(Path); }
    std::string File(const std::string &Name) const { return Path + "/" + Name; }
    std::string Path;
};

// The file dialogs answered from a script: no answer left is Cancel.
struct TScriptedExport : TExportDialogs {
    std::string Directory;
    std::vector<std::string> Files;
    std::vector<TSaveFileRequest> Asked;
    std::string ExportDirectory() override { return Directory; }
    bool SaveFile(const TSaveFileRequest &Request, std::string &FileName) override
    {
        // The request is recorded before the answer is looked up, so a cancelled dialog counts in
        // Asked too. FileName is left alone on Cancel.
        Asked.push_back(Request);
        if (Files.empty())
            return false;
        FileName = Files.front();
        Files.erase(Files.begin());
        return true;
    }
};

// The project's side, recorded.
struct TRecordingHost : TPluginHost {
    bool AcceptOutput = true;
    std::vector<std::string> Added, Run, Logs, Help;
    bool AddOutputFile(const std::string &FileName, const std::string &ExecuteWith) override
    {
        // File and program are joined into one string, for example "/tmp/x/atlas.sql with
        // NOTEPAD.EXE", so that a single comparison checks both.
        Added.push_back(FileName + " with " + ExecuteWith);
        return AcceptOutput;
    }
    void RunOutputFile(const std::string &FileName) override { Run.push_back(FileName); }
    void ShowLogFile(const std::string &FileName) override { Logs.push_back(FileName); }
    void ShowHelpContents(const std::string &HelpFile) override { Help.push_back(HelpFile); }
};

// Message boxes answered from a script; each one notes what the dialog looked like meanwhile.
struct TWatchingDialogs : THeadlessDialogs {
    TFormDDL *Form = nullptr;
    std::vector<std::string> FormState;
    int MessageDlg(const TMessageRequest &Request) override
    {
        // The state is taken before the scripted answer is returned, while the code that raised
        // the message is still waiting. This makes the title and the Close button during a scan
        // observable afterwards.
        if (Form)
            FormState.push_back(FromQ(Form->windowTitle()) + (Form->btnClose->isEnabled() ? " closable" : " locked"));
        return THeadlessDialogs::MessageDlg(Request);
    }
    using THeadlessDialogs::MessageDlg;
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const auto &m : Shown)
            out.push_back(m.Text);
        return out;
    }
};

// A double click on a line of List, as the mouse gives it: a click, then the double click.
void DoubleClick(QListWidget *List, int Row)
{
    QWidget *vp = List->viewport();
    // visualItemRect gives viewport coordinates, so the mouse events go to the viewport and not to
    // the list widget itself.
    const QPoint at = List->visualItemRect(List->item(Row)).center();
    QTest::mouseClick(vp, Qt::LeftButton, {}, at);
    QTest::mouseDClick(vp, Qt::LeftButton, {}, at);
}

// Packs a role number with the major part in the upper 16 bits and the minor part in the lower:
// R(1, 1) is 65536 + 1 = 65537.
int32_t R(int Major, int Minor) { return (Major << 16) | Minor; }

// Label types Code (char 2, values BE and NL) and Name (char 30); fact type Country with roles
// 1.0 Code and 1.1 Name, primary on Code; two countries.
std::unique_ptr<TMG> AtlasGrammar()
{
    InitGrammarTestEnvironment();
    std::unique_ptr<TMG> g = TMG::Create();
    TMG &G = *g;
    G.Header->Name = "atlas";
    // Checks are suspended before the first type is added, and nothing in this function resumes
    // them.
    G.SuspendChecks();
    AddOFType(G, "Code", 3, "char")->Length = 2;
    AddOFType(G, "Name", 3, "char")->Length = 30;
    AddOFType(G, "Country", 1);
    AddRole(G, R(1, 0), "Country", "Code");
    AddRole(G, R(1, 1), "Country", "Name");
    // Uniqueness constraint 1 gets role 1.0 as its only part; the SQL test expects this back as
    // PRIMARY KEY (CODE).
    AddUC(G, 1, 1);
    AddUCPart(G, 1, R(1, 0));
    // These two values reappear in the SQL test as CHECK (VALUE IN ('BE', 'NL')). Changing them,
    // or the lengths above, means changing the expected script there.
    AddVC(G, 1, "Code");
    AddVCValue(G, 1, "BE");
    AddVCValue(G, 1, "NL");
    // Cells are addressed by role and row, so the two calls with row 1 together make the fact NL,
    // Netherlands, and the two with row 2 make BE, Belgium.
    AddCell(G, R(1, 0), 1, "NL");
    AddCell(G, R(1, 1), 1, "Netherlands");
    AddCell(G, R(1, 0), 2, "BE");
    AddCell(G, R(1, 1), 2, "Belgium");
    return g;
}

class PluginModules : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUserDialogs(&dialogs);
        SetExportDialogs(&exportDialogs);
        SetPluginHost(&host);
    }
    void TearDown() override
    {
        form.reset();
        ProcessEvents();
        SetPluginHost(nullptr);
        SetExportDialogs(nullptr);
        SetUserDialogs(nullptr);
    }
    // The dialog on Grammar over Folder, shown and scanned.
    TFormDDL &Open(TMG *Grammar, const std::string &Folder)
    {
        form.reset(TFBasic::Create<TFormDDL>(nullptr, Grammar));
        // The folder has to be set before show, because the scan runs between showing the form and
        // the end of ProcessEvents.
        form->ModulesDir = Folder;
        // Set before show as well, so that a message raised during the scan already records the
        // form's title and Close button.
        dialogs.Form = form.get();
        form->show();
        ProcessEvents();
        return *form;
    }
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < form->lbLibraries->count(); ++i)
            out.push_back(FromQ(form->lbLibraries->item(i)->text()));
        return out;
    }
    void Select(const std::string &Name)
    {
        const auto items = form->lbLibraries->findItems(ToQ(Name), Qt::MatchExactly);
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
        // the previous selection. The check also keeps first() from being called on an empty list.
        ASSERT_EQ(items.size(), 1);
        form->lbLibraries->setCurrentItem(items.first());
        ProcessEvents();
    }
    std::string Header() const { return FromQ(form->pnlLibrariesTop->text()); }
    // One letter per button in the order Invoke, Info, Help, Close, with "-" for a disabled one.
    // "-NHC" thus means that everything except Invoke is enabled.
    std::string Buttons() const
    {
        return std::string(form->btnInvoke->isEnabled() ? "I" : "-") + (form->btnInfo->isEnabled() ? "N" : "-") +
               (form->btnHelp->isEnabled() ? "H" : "-") + (form->btnClose->isEnabled() ? "C" : "-");
    }

    TWatchingDialogs dialogs;
    TScriptedExport exportDialogs;
    TRecordingHost host;
    std::unique_ptr<TFormDDL> form;
};

// Checks the dialog's initial state against the real plug-in folder, so adding, removing or
// renaming a plug-in there changes the expected list and the count in the header.
TEST_F(PluginModules, TheRealPluginsAreListedSortedWithTheFirstSelected)
{
    auto g = AtlasGrammar();
    TFormDDL &f = Open(g.get(), kModules);
    EXPECT_EQ(f.objectName(), QStringLiteral("FormDDL"));
    EXPECT_EQ(FromQ(f.windowTitle()), "Plug-in Modules");
    EXPECT_EQ(FromQ(f.statusTip()), "Select a Plug-in module and click on the Invoke button to run the module.");
    EXPECT_EQ(f.property("helpContext").toInt(), 2210);
    EXPECT_TRUE(f.btnInvoke->isDefault());
    EXPECT_TRUE(f.cbShowResult->isChecked());
    EXPECT_FALSE(f.cbShowLogfile->isChecked());

    EXPECT_EQ(Listed(), (std::vector<std::string>{"Borland dBase 5.0 (Win)", "Borland Interbase SQL 4.x",
                                                  "Borland Paradox 5.0", "Default Application v1.0", "MS-Access 2.0",
                                                  "MS-Access 7.0", "SQL'92"}));
    EXPECT_EQ(Header(), "Modules (7)");
    EXPECT_EQ(f.lbLibraries->currentRow(), 0);
    EXPECT_EQ(Buttons(), "INHC");
    EXPECT_TRUE(dialogs.Shown.empty());
    // Every identification unloaded its library again.
    for (const auto &m : f.Modules)
        EXPECT_FALSE(TDynLib::IsLoaded(m->Info.Path)) << m->Info.Path;
    // The last entry of Modules is the library behind "SQL'92", the last line of the list,
    // although its file name bears no relation to that text.
    EXPECT_EQ(std::filesystem::path(f.Modules.back()->Info.Path).filename(), "TRAVOSK1.so");

    // Nothing selected: only Close.
    f.lbLibraries->clearSelection();
    ProcessEvents();
    EXPECT_EQ(Buttons(), "---C");
    Select("SQL'92");
    EXPECT_EQ(Buttons(), "INHC");
}

TEST_F(PluginModules, WithoutAGrammarInfoAndHelpWorkButNothingCanBeInvoked)
{
    TFormDDL &f = Open(nullptr, kModules);
    EXPECT_EQ(Buttons(), "-NHC");
    // A double click does not invoke either.
    DoubleClick(f.lbLibraries, 0);
    ProcessEvents();
    // A started run would have asked for an output file, so an empty Asked shows that the double
    // click had no effect.
    EXPECT_TRUE(exportDialogs.Asked.empty());
    f.btnHelp->click();
    // The selected plug-in has no help file beside it in the modules folder, so the message box
    // appears in place of a call to the host.
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"No Plug-in help available"});
    EXPECT_EQ(dialogs.Shown.at(0).Type, mtInformation);
}

TEST_F(PluginModules, InfoShowsTheDescriptionOfOnePlugin)
{
    auto g = AtlasGrammar();
    TFormDDL &f = Open(g.get(), kModules);
    Select("SQL'92");
    std::string caption, title, memo, hint;
    bool memoEditable = true;
    int help = 0;
    // The watch is armed first because the click on Info blocks until the window closes. The
    // values are copied out inside the callback and compared after the click has returned.
    WhenModal<TFormLibraryInfo>([&](TFormLibraryInfo *w) {
        caption = FromQ(w->windowTitle());
        hint = FromQ(w->statusTip());
        help = w->property("helpContext").toInt();
        title = FromQ(w->pnlTitle->text());
        memo = FromQ(w->Memo->toPlainText());
        // This is false only when the memo is both read-only and disabled; either one alone still
        // counts as editable and fails the check below.
        memoEditable = !w->Memo->isReadOnly() || w->Memo->isEnabled();
        const QString shots = QString::fromUtf8(ORV_BINARY_DIR) + "/screenshots";
        QDir().mkpath(shots);
        EXPECT_TRUE(w->grab().save(shots + "/TFormLibraryInfo.png"));
        w->btnOK->click();
    });
    f.btnInfo->click();
    ProcessEvents();
    EXPECT_EQ(caption, "Plug-in Module Information");
    EXPECT_EQ(hint, "Plug-in Module information.");
    EXPECT_EQ(help, 2221);
    EXPECT_EQ(title, "SQL'92 DDL code generator v1.0");
    EXPECT_EQ(memo, "Manufactured by:\n"
                    "Morrelt Software\n"
                    "Generator plug-in for Tarvek Duvizire v4.0\n"
                    "\n"
                    "Generates an SQL-92 DDL script of the implementation schema.\n"
                    "Generator plug-in of Morrelt Software");
    EXPECT_FALSE(memoEditable);
    TInfoWrapper *item = f.SelectedModule();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->TextLines.size(), 2u);
    // Reading the description needs the library loaded, so this verifies that it was released
    // again afterwards.
    EXPECT_FALSE(TDynLib::IsLoaded(item->Info.Path));
    EXPECT_TRUE(dialogs.Shown.empty());
}

TEST_F(PluginModules, HelpFileBesideThePluginAndUnknownKinds)
{
    auto g = AtlasGrammar();
    TTempDir dir;
    // The library is copied to a private folder so that a help file can be put beside it without
    // touching the real modules folder.
    std::filesystem::copy_file(kModules + "/TRAVOSK1.so", dir.File("TRAVOSK1.so"));
    std::ofstream(dir.File("TRAVOSK1.html")) << "<html></html>";
    TFormDDL &f = Open(g.get(), dir.Path);
    // Only the last extension is replaced; the dot in the directory name "a.b" has to survive.
    EXPECT_EQ(TFormDDL::HelpFileName("/m/a.b/TRAVOSK1.so"), "/m/a.b/TRAVOSK1.html");
    f.btnHelp->click();
    EXPECT_EQ(host.Help, std::vector<std::string>{dir.File("TRAVOSK1.html")});
    EXPECT_TRUE(dialogs.Shown.empty());

    // A kind this program does not know is refused before anything is loaded.
    f.Modules.at(0)->Info.Kind = 3;
    f.btnInvoke->click();
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Could not identify Plug-In Module"});
    EXPECT_EQ(dialogs.Shown.at(0).Type, mtError);
    EXPECT_TRUE(exportDialogs.Asked.empty());
}

// Four runs share one form: everything accepted, log refused and result hidden, project refusing
// the entry, and output dialog cancelled. The recorders and the scripted answers are set anew
// between them.
TEST_F(PluginModules, RunOfTheSql92GeneratorHandsTheOutputToTheProject)
{
    auto g = AtlasGrammar();
    TTempDir dir;
    exportDialogs.Directory = dir.Path;
    TFormDDL &f = Open(g.get(), kModules);
    Select("SQL'92");
    f.cbShowLogfile->setChecked(true);

    // Output file and log chosen, Yes to the log question.
    exportDialogs.Files = {dir.File("atlas.sql"), dir.File("atlas.log")};
    dialogs.Answers = {mrYes};
    f.btnInvoke->click();
    ProcessEvents();
    ASSERT_EQ(exportDialogs.Asked.size(), 2u);
    EXPECT_EQ(exportDialogs.Asked[0].Title, "Save SQL File");
    EXPECT_EQ(exportDialogs.Asked[0].InitialDir, dir.Path);
    EXPECT_EQ(exportDialogs.Asked[1].Title, "Save Log File");
    // The script is compared byte for byte, including the CRLF line ends; ReadAll opens the file
    // in binary mode so that they are preserved. Column and domain share a name here, hence "CODE
    // CODE NOT NULL".
    EXPECT_EQ(ReadAll(dir.File("atlas.sql")), "CREATE SCHEMA ATLAS;\r\n"
                                              "\r\n"
                                              "CREATE DOMAIN CODE AS VARCHAR(2)\r\n"
                                              "   CHECK (VALUE IN ('BE', 'NL'));\r\n"
                                              "CREATE DOMAIN NAME AS VARCHAR(30);\r\n"
                                              "\r\n"
                                              "CREATE TABLE COUNTRY (\r\n"
                                              "   CODE CODE NOT NULL,\r\n"
                                              "   NAME NAME NOT NULL,\r\n"
                                              "\r\n"
                                              "   PRIMARY KEY (CODE)\r\n"
                                              ");\r\n"
                                              "\r\n");
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].Text, "Export is finished.\rDo you want to save the log file?");
    EXPECT_EQ(dialogs.Shown[0].Buttons, mbYesNo);
    EXPECT_EQ(dialogs.Shown[0].Type, mtInformation);
    const std::string log = ReadAll(dir.File("atlas.log"));
    EXPECT_FALSE(log.empty());
    EXPECT_TRUE(log.ends_with("\r\n"));
    EXPECT_EQ(host.Added, std::vector<std::string>{dir.File("atlas.sql") + " with NOTEPAD.EXE"});
    EXPECT_EQ(host.Run, std::vector<std::string>{dir.File("atlas.sql")});
    EXPECT_EQ(host.Logs, std::vector<std::string>{dir.File("atlas.log")});
    EXPECT_FALSE(TDynLib::IsLoaded(f.SelectedModule()->Info.Path));

    // No to the log question, Show result off: the output goes to the project but is not opened.
    host = TRecordingHost();
    dialogs.Shown.clear();
    f.cbShowResult->setChecked(false);
    // One name is enough although the log option is still checked: after No, the log file dialog
    // is not opened.
    exportDialogs.Files = {dir.File("again.sql")};
    dialogs.Answers = {mrNo};
    f.btnInvoke->click();
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Export is finished.\rDo you want to save the log file?"});
    EXPECT_EQ(host.Added, std::vector<std::string>{dir.File("again.sql") + " with NOTEPAD.EXE"});
    EXPECT_TRUE(host.Run.empty());
    EXPECT_TRUE(host.Logs.empty());

    // The project takes no entry: nothing is opened. A double click runs as Invoke does.
    host = TRecordingHost();
    // Has to follow the assignment above, which sets AcceptOutput back to true.
    host.AcceptOutput = false;
    dialogs.Shown.clear();
    f.cbShowResult->setChecked(true);
    exportDialogs.Files = {dir.File("third.sql")};
    dialogs.Answers = {mrNo};
    DoubleClick(f.lbLibraries, f.lbLibraries->currentRow());
    ProcessEvents();
    EXPECT_TRUE(std::filesystem::exists(dir.File("third.sql")));
    // The host was asked once and refused; the empty Run below shows that opening the output
    // depends on its answer, even with Show result checked.
    EXPECT_EQ(host.Added.size(), 1u);
    EXPECT_TRUE(host.Run.empty());

    // Cancel in the output file dialog.
    host = TRecordingHost();
    dialogs.Shown.clear();
    // Files is empty because the previous run consumed its only entry, so the scripted SaveFile
    // answers as Cancel.
    f.btnInvoke->click();
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Export aborted by user."});
    EXPECT_TRUE(host.Added.empty());
}

// Mixes two working plug-ins with a library that lacks the DLLINFO entry point and a text file
// named like a library. Exactly one message is expected: the text file is passed over without one.
TEST_F(PluginModules, ABrokenModuleIsReportedAndTheOthersListed)
{
    TTempDir dir;
    std::filesystem::copy_file(kFakes + "/fake_nodllinfo.so", dir.File("broken.so"));
    std::filesystem::copy_file(kModules + "/TRAVOSK1.so", dir.File("zz_travosk1.so"));
    std::filesystem::copy_file(kModules + "/KOMDRA1.so", dir.File("KOMDRA1.so"));
    std::ofstream(dir.File("notes.so")) << "not a library";
    auto g = AtlasGrammar();
    Open(g.get(), dir.Path);
    ASSERT_EQ(dialogs.Texts(), std::vector<std::string>{"Error linking method 'DLLINFO'!"});
    EXPECT_EQ(dialogs.Shown[0].Type, mtError);
    // Shown while the scan was going on.
    EXPECT_EQ(dialogs.FormState, std::vector<std::string>{"Plug-in Modules [Searching] locked"});
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Default Application v1.0", "SQL'92"}));
    EXPECT_EQ(Header(), "Modules (2)");
    EXPECT_EQ(FromQ(form->windowTitle()), "Plug-in Modules");
    EXPECT_EQ(Buttons(), "INHC");
    EXPECT_FALSE(TDynLib::IsLoaded(dir.File("broken.so")));

    // An empty folder and a missing one.
    for (const std::string &folder : {dir.File("empty"), dir.File("missing")}) {
        // Runs in both passes; on the second the folder already exists, which create_directory
        // reports by returning false and not by throwing. The folder "missing" is never created.
        std::filesystem::create_directory(dir.File("empty"));
        Open(g.get(), folder);
        EXPECT_EQ(Header(), "Modules (none found)");
        EXPECT_TRUE(Listed().empty());
        EXPECT_EQ(Buttons(), "---C");
    }
}

TEST_F(PluginModules, APluginRemovedSinceTheScanIsReported)
{
    TTempDir dir;
    std::filesystem::copy_file(kModules + "/TRAVOSK1.so", dir.File("TRAVOSK1.so"));
    auto g = AtlasGrammar();
    TFormDDL &f = Open(g.get(), dir.Path);
    ASSERT_EQ(Listed(), std::vector<std::string>{"SQL'92"});
    std::filesystem::remove(dir.File("TRAVOSK1.so"));
    // The message contains the full path, so it is built from the temporary folder's name.
    const std::string message = "Error loading DLL called '" + dir.File("TRAVOSK1.so") + "'!";
    bool described = false;
    // The pointer is kept because this watch is expected not to fire. Without the delete further
    // down, the timer would go on polling into later tests with references to locals that no
    // longer exist.
    QTimer *watch = WhenModal<TFormLibraryInfo>([&](TFormLibraryInfo *w) {
        described = true;
        w->btnOK->click();
    });
    f.btnInfo->click();
    f.btnInvoke->click();
    ProcessEvents();
    delete watch;
    EXPECT_FALSE(described);
    // Info and Invoke each try to load the library and each report the failure, hence the same
    // text twice.
    EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{message, message}));
    EXPECT_TRUE(exportDialogs.Asked.empty());
    EXPECT_TRUE(host.Added.empty());
    EXPECT_EQ(FromQ(f.windowTitle()), "Plug-in Modules");
}

TEST_F(PluginModules, ARepositoryPluginGetsTheDumpWithoutClosingMessage)
{
    TTempDir dir;
    std::filesystem::copy_file(kFakes + "/fake_repository.so", dir.File("repository.so"));
    auto g = AtlasGrammar();
    TFormDDL &f = Open(g.get(), dir.Path);
    ASSERT_EQ(Listed(), std::vector<std::string>{"Repository"});
    exportDialogs.Files = {dir.File("dump.txt")};
    f.btnInvoke->click();
    ASSERT_EQ(exportDialogs.Asked.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
    // title is left open.
    EXPECT_EQ(exportDialogs.Asked[0].Title.rfind("Save ", 0), 0u);
    const std::string dump = ReadAll(dir.File("dump.txt"));
    EXPECT_EQ(dump.rfind("INITIALIZE", 0), 0u) << dump;
    EXPECT_NE(dump.find("FINISH"), std::string::npos);
    // Unlike the generator run, no question about a log follows and the file is not handed to the
    // project.
    EXPECT_TRUE(dialogs.Shown.empty());
    EXPECT_TRUE(host.Added.empty());
    EXPECT_FALSE(TDynLib::IsLoaded(dir.File("repository.so")));
}

TEST_F(PluginModules, EscapeClosesUnlessTheScanIsGoingOn)
{
    TFormDDL &f = Open(nullptr, kModules);
    // -1 marks that finished has not been emitted yet, which separates a refused close from one
    // with a result.
    int result = -1;
    QObject::connect(&f, &QDialog::finished, [&](int R) { result = R; });
    // Close is disabled while the scan goes on.
    f.btnClose->setEnabled(false);
    QTest::keyClick(&f, Qt::Key_Escape);
    f.close();
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(f.isVisible());
    f.btnClose->setEnabled(true);
    QTest::keyClick(&f, Qt::Key_Escape);
    // Escape now ends the dialog with the cancel result; the same key was ignored above with the
    // button disabled.
    EXPECT_EQ(result, mrCancel);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(PluginModules, Screenshot)
{
    auto g = AtlasGrammar();
    TFormDDL &f = Open(g.get(), kModules);
    Select("SQL'92");
    const QString shots = QString::fromUtf8(ORV_BINARY_DIR) + "/screenshots";
    QDir().mkpath(shots);
    // grab renders the widget into a pixmap without reading the screen, so it also works when the
    // test runs headless.
    const QPixmap pm = f.grab();
    ASSERT_FALSE(pm.isNull());
    EXPECT_TRUE(pm.save(shots + "/TFormDDL.png"));
}

TEST(QtExportDialogs, FiltersMatchBothLetterCases)
{
    struct TCase {
        std::string Filter;
        QString Qt;
    };
    // The pattern's own spelling leads, so "*.ddl" and "*.SQL" give opposite orders. The last case
    // checks two pairs joined by ";;" and that "*.*", which has no letters, is not repeated.
    const std::vector<TCase> cases = {
        {"DDL file (*.DDL)|*.ddl", QStringLiteral("DDL file (*.ddl *.DDL)")},
        {"SQL file (*.SQL)|*.SQL", QStringLiteral("SQL file (*.SQL *.sql)")},
        {"Log file (*.LOG)|*.log", QStringLiteral("Log file (*.log *.LOG)")},
        {"Text|*.txt|All|*.*", QStringLiteral("Text (*.txt *.TXT);;All (*.*)")},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(QtFileFilter(c.Filter), c.Qt) << c.Filter;
}

TEST(QtExportDialogs, SaveFileAndDirectoryDialogs)
{
    TTempDir dir;
    TQtExportDialogs dialogs;
    TSaveFileRequest request = OutputFileRequest("SQL", true);
    request.InitialDir = dir.Path;

    QString title, suffix, folder, filter;
    // SaveFile blocks in exec, so the dialog is inspected and accepted from this callback; the
    // copied values are compared once the call has returned.
    WhenModal<QFileDialog>([&](QFileDialog *d) {
        title = d->windowTitle();
        suffix = d->defaultSuffix();
        folder = d->directory().absolutePath();
        filter = d->selectedNameFilter();
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_FALSE(d->testOption(QFileDialog::DontConfirmOverwrite));
        d->selectFile(QString::fromStdString(dir.File("shop.sql")));
        // accept is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own handling still runs.
        static_cast<QDialog *>(d)->accept();
    });
    std::string name;
    ASSERT_TRUE(dialogs.SaveFile(request, name));
    EXPECT_EQ(name, dir.File("shop.sql"));
    EXPECT_EQ(title, QStringLiteral("Save SQL File"));
    EXPECT_EQ(suffix, QStringLiteral("SQL"));
    EXPECT_EQ(folder, QDir(QString::fromStdString(dir.Path)).absolutePath());
    EXPECT_EQ(filter, QStringLiteral("SQL file (*.SQL *.sql)"));

    WhenModal<QFileDialog>([](QFileDialog *d) { d->reject(); });
    // A recognizable value, to show that a cancelled dialog does not overwrite the caller's
    // string.
    name = "kept";
    EXPECT_FALSE(dialogs.SaveFile(request, name));
    EXPECT_EQ(name, "kept");

    // The directory dialog starts at the folder given; OK answers the folder shown, Cancel nothing.
    std::string start;
    WhenModal<TFSelectDir>([&](TFSelectDir *d) {
        // Read before OK is clicked, so it is the folder the dialog opened with and not the one it
        // returned.
        start = d->GetDirectory();
        d->btnOK->click();
    });
    std::string chosen = dir.Path;
    ASSERT_TRUE(dialogs.SelectDirectory(chosen));
    EXPECT_EQ(start, dir.Path);
    EXPECT_EQ(chosen, dir.Path);
    WhenModal<TFSelectDir>([](TFSelectDir *d) { d->btnCancel->click(); });
    // A folder that does not exist must not stop the dialog from opening, and after Cancel the
    // caller's path has to come back unchanged, not as the folder the dialog showed instead.
    chosen = dir.File("not there");
    EXPECT_FALSE(dialogs.SelectDirectory(chosen));
    EXPECT_EQ(chosen, dir.File("not there"));
}

} // namespace
