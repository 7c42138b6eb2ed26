// The main window's commands: the enabling rules as a table of states, and the rules, captions and
// refusals as the running window computes them from a project, a grammar and the edit lock.
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>

#include "engine/forms/formutil.h"
#include "expressions/forms/fexpfile.h"
#include "expressions/forms/fexpif.h"
#include "expressions/forms/fexprvw.h"
#include "grammar/editlock.h"
#include "grammar/igdatabase.h"
#include "platform/exceptions.h"
#include "shell/forms/mainform.h"
#include "shell/forms/projectmanager.h"
#include "shell/forms/startup.h"
#include "shell/forms/texteditor.h"
#include "shell/forms/toolbar.h"
#include "support/shelltest.h"
#include "ui/fchild.h"

namespace {

using TNames = std::set<std::string>;

TNames Enabled(const TCommandPredicates &S)
{
    TNames out;
    for (const auto &[name, on] : ComputeCommandStates(S))
        if (on)
            out.insert(name);
    return out;
}

TNames Plus(TNames A, std::initializer_list<const char *> B)
{
    for (const char *n : B)
        A.insert(n);
    return A;
}

const TNames kAlways = {"miFileNewPrj",     "miFileOpenPrj",    "miFilePrintSetup",  "miFileExit",
                        "miViewTablesRollup", "miViewUndoList", "miPlugins",         "miOptionsProject",
                        "miOptionsEnvironment", "miOptionsTools", "miOptionsSave",   "miHelpSystemInfo",
                        "miHelpAbout"};
const std::initializer_list<const char *> kProject = {"miFileSavePrj", "miFileSavePrjAs",      "miFileClosePrj",
                                                      "miFileNewIG",   "miFileNewExpFile",     "miFileOpen",
                                                      "miAddFile",     "miViewProjectManager", "actFileProperties"};
const std::initializer_list<const char *> kGrammar = {"miExpressionViewer",   "miExpressionTreeViewer",
                                                      "miViewOTFTs",          "miOutputFacttypeDocumentation",
                                                      "miTableDocumentation", "miSCEditor",
                                                      "miMetaGrammarChecks",  "miMetaGrammarGLR",
                                                      "miExpressionToFile"};
const std::initializer_list<const char *> kFile = {"miFileSave", "miFileSaveAs", "miFileClose"};
const std::initializer_list<const char *> kWindows = {"miWindowHTile",   "miWindowVTile",    "miWindowCascade",
                                                      "miWindowArrange", "miWindowMinimize", "miWindowWindowList"};

} // namespace

TEST(MainCommandRules, EachStateEnablesExactlyItsCommands)
{
    TCommandPredicates none;
    TCommandPredicates project;
    project.P = true;
    TCommandPredicates grammar = project;
    grammar.G = grammar.F = grammar.E = grammar.U = true;
    TCommandPredicates locked = project; // the grammar is locked by another editor or read-only
    locked.G = locked.F = true;
    TCommandPredicates fileWindow; // a file window without a grammar
    fileWindow.F = fileWindow.N = true;
    TCommandPredicates printable;
    printable.PR = printable.N = true;
    TCommandPredicates edit;
    edit.A = true;
    TCommandPredicates editWithClipboard = edit;
    editWithClipboard.ClipboardText = true;
    TCommandPredicates clipboardWithoutEdit;
    clipboardWithoutEdit.ClipboardText = true;
    TCommandPredicates selection = edit;
    selection.C = true;
    TCommandPredicates diagram; // the diagram designer's commands are not part of the program
    diagram.D = diagram.W = diagram.N = true;

    struct Case {
        const char *Label;
        TCommandPredicates State;
        TNames Expected;
    };
    TNames withGrammar = Plus(Plus(Plus(kAlways, kProject), kGrammar), kFile);
    const Case cases[] = {
        {"no project", none, kAlways},
        {"project", project, Plus(kAlways, kProject)},
        {"grammar", grammar, Plus(withGrammar, {"miExpressionNew", "miEditUndo"})},
        {"locked grammar", locked, withGrammar},
        {"file window", fileWindow, Plus(Plus(kAlways, kFile), kWindows)},
        {"printable child", printable, Plus(Plus(kAlways, {"miFilePrint"}), kWindows)},
        {"edit without selection", edit, kAlways},
        {"edit and clipboard", editWithClipboard, Plus(kAlways, {"miEditPaste"})},
        {"clipboard without edit", clipboardWithoutEdit, kAlways},
        {"selection", selection, Plus(kAlways, {"miEditCut", "miEditCopy"})},
        {"diagram", diagram, Plus(kAlways, kWindows)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Enabled(c.State), c.Expected) << c.Label;
}

TEST(MainCommandRules, UndoCaptionNamesTheActionCutTo20Characters)
{
    EXPECT_EQ(UndoCaption(""), QStringLiteral("&Undo"));
    EXPECT_EQ(UndoCaption("New Expression"), QStringLiteral("&Undo New Expression"));
    EXPECT_EQ(UndoCaption("Classify a very long"), QStringLiteral("&Undo Classify a very long"));
    EXPECT_EQ(UndoCaption("Classify a very long expression"), QStringLiteral("&Undo Classify a very long..."));
}

class MainCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WriteTestConfig(false, false);
        InitModules();
        main = new TMainForm();
        main->Initialize();
        main->Starting = false;
    }
    static void TearDownTestSuite()
    {
        delete main;
        main = nullptr;
        DoneModules(false);
    }
    void SetUp() override
    {
        SetUserDialogs(&dialogs);
        ProjectManager->NewProjectDialog = [](TProjectHeader &H, std::string &, std::string &) {
            H.Author = "Ann";
            return true;
        };
        // A new expression file opens as text first; the editor is cancelled.
        ProjectManager->ExecTextEditor = [](TFormTextEditor &) { return false; };
    }
    void TearDown() override
    {
        if (EditorLocker->IsLocked())
            EditorLocker->Unlock();
        dialogs.Answers = {mrNo};
        try {
            ProjectManager->CloseProject(true);
        } catch (...) {
        }
        ProcessEvents();
        SetUserDialogs(nullptr);
    }
    // Every command's item is in the window and shows the state its rule gives.
    static void ExpectRulesApplied()
    {
        for (const auto &[name, on] : ComputeCommandStates(main->CommandPredicates())) {
            QAction *a = main->findChild<QAction *>(QString::fromStdString(name));
            ASSERT_NE(a, nullptr) << name;
            EXPECT_EQ(a->isEnabled(), on) << name;
        }
    }
    static QAction *Command(const char *Name) { return main->findChild<QAction *>(QString::fromLatin1(Name)); }
    static bool ButtonEnabled(const char *Name)
    {
        auto *b = main->tbToolbar->findChild<TToolbarButton *>(QString::fromLatin1(Name));
        return b && b->isEnabled();
    }

    static TMainForm *main;
    THeadlessDialogs dialogs;
};
TMainForm *MainCommands::main = nullptr;

TEST_F(MainCommands, WithoutAProjectOnlyTheAlwaysCommandsAreOn)
{
    main->UpdateCaption();
    const TCommandPredicates p = main->CommandPredicates();
    EXPECT_FALSE(p.P || p.G || p.F || p.E || p.U || p.PR);
    ExpectRulesApplied();
    EXPECT_EQ(main->miFileSave->text(), QStringLiteral("Save"));
    EXPECT_EQ(main->miFileClose->text(), QStringLiteral("&Close"));
    EXPECT_TRUE(ButtonEnabled("btnNewPrj"));
    EXPECT_TRUE(ButtonEnabled("btnPlugIns"));
    EXPECT_FALSE(ButtonEnabled("btnSavePrj"));
    EXPECT_FALSE(ButtonEnabled("btnNewIGD"));
}

TEST_F(MainCommands, ANewProjectsGrammarEnablesTheGrammarCommandsAndUndoNamesItsAction)
{
    Command("miFileNewPrj")->trigger();
    ASSERT_NE(ExpressionViewer, nullptr);
    ASSERT_EQ(main->ActiveRepository, ExpressionViewer->IG.get());
    const TCommandPredicates p = main->CommandPredicates();
    EXPECT_TRUE(p.P && p.G && p.F && p.E);
    EXPECT_FALSE(p.U); // nothing to undo yet
    ExpectRulesApplied();
    EXPECT_EQ(Command("miEditUndo")->text(), QStringLiteral("&Undo"));
    EXPECT_TRUE(ButtonEnabled("btnGLR"));
    EXPECT_FALSE(ButtonEnabled("btnUndo"));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Tarvek Duvizire - <New Project>"));

    // An atomic action: the Undo item names it, cut to 20 characters.
    TMG &g = *main->ActiveRepository;
    g.BeginAtomicAction("Classify a very long expression");
    main->UpdateCommands();
    EXPECT_TRUE(Command("miEditUndo")->isEnabled());
    EXPECT_EQ(Command("miEditUndo")->text(), QStringLiteral("&Undo Classify a very long..."));
    EXPECT_TRUE(ButtonEnabled("btnUndo"));

    // Undo takes it back; nothing left to undo.
    Command("miEditUndo")->trigger();
    EXPECT_EQ(g.LevelNames.Count(), 0);
    EXPECT_FALSE(Command("miEditUndo")->isEnabled());
    EXPECT_EQ(Command("miEditUndo")->text(), QStringLiteral("&Undo"));
}

TEST_F(MainCommands, ALockedGrammarRefusesNewExpressionAndKeepsTheUndoCaption)
{
    Command("miFileNewPrj")->trigger();
    TMG &g = *main->ActiveRepository;
    g.BeginAtomicAction("New Expression");
    main->UpdateCommands();
    ASSERT_EQ(Command("miEditUndo")->text(), QStringLiteral("&Undo New Expression"));

    ASSERT_TRUE(EditorLocker->Lock("SC Editor", false, false));
    g.RenameAtomicAction("Renamed meanwhile");
    main->UpdateCommands();
    const TCommandPredicates p = main->CommandPredicates();
    EXPECT_TRUE(p.G);
    EXPECT_FALSE(p.E);
    EXPECT_FALSE(p.U);
    ExpectRulesApplied();
    EXPECT_EQ(Command("miEditUndo")->text(), QStringLiteral("&Undo New Expression"));

    // The command itself refuses with the lock's message and opens nothing.
    try {
        main->CmdNewExpression();
        FAIL() << "not refused";
    } catch (const std::exception &e) {
        EXPECT_EQ(std::string(e.what()), "Operation could not be completed!\rEditor is locked by: SC Editor");
    }
    EXPECT_EQ(FExpIf, nullptr);
    EditorLocker->Unlock();
    main->UpdateCommands();
    EXPECT_EQ(Command("miEditUndo")->text(), QStringLiteral("&Undo Renamed meanwhile"));
}

TEST_F(MainCommands, SaveAndCloseActOnTheActiveFileWindowElseTheIGViewer)
{
    Command("miFileNewPrj")->trigger();
    ASSERT_NE(ExpressionViewer, nullptr);
    EXPECT_EQ(main->TargetFileWindow(), ExpressionViewer);

    // An expression file window that is the active child is the target, named by its print title.
    Command("miFileNewExpFile")->trigger();
    ASSERT_NE(ExpressionFileDialog, nullptr);
    main->mdiArea_->setActiveSubWindow(ExpressionFileDialog->MDIFrameWindow());
    main->UpdateCommands();
    EXPECT_EQ(main->TargetFileWindow(), ExpressionFileDialog);
    EXPECT_EQ(main->miFileSave->text(), QStringLiteral("Save Expression File"));
    EXPECT_EQ(main->miFileClose->text(), QStringLiteral("&Close Expression File"));
    EXPECT_TRUE(Command("miFilePrint")->isEnabled());

    // Close closes it: the never-saved entry goes with it.
    const size_t entries = ProjectManager->Items().size();
    dialogs.Answers = {mrNo}; // not saved
    Command("miFileClose")->trigger();
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].Text, "Save changes to Expression File: <New Expression File>?");
    EXPECT_EQ(ExpressionFileDialog, nullptr);
    EXPECT_EQ(ProjectManager->Items().size(), entries - 1);
    ProcessEvents();
    main->UpdateCommands();
    EXPECT_EQ(main->TargetFileWindow(), ExpressionViewer);
}
