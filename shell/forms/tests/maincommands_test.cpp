// The main window's commands: the enabling rules as a table of states, and the rules, captions and
// refusals as the running window computes them from a project, a grammar and the edit lock.
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>

#include "diagram/core/drawingconfig.h"
#include "diagram/forms/alignrollup.h"
#include "diagram/forms/configdialog.h"
#include "diagram/forms/constraintpalette.h"
#include "diagram/forms/diagramdesigner.h"
#include "diagram/forms/drawingcommands.h"
#include "engine/forms/formutil.h"
#include "shell/settings/config.h"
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
#include "ui/helpwindow.h"

#include <QLineEdit>

namespace {

using TNames = std::set<std::string>;

// Reduces the computed states to the names that are on. Comparing whole sets makes a command that
// is wrongly on fail the test just as one that is wrongly off does, and the order of the states
// does not matter.
TNames Enabled(const TCommandPredicates &S)
{
    TNames out;
    for (const auto &[name, on] : ComputeCommandStates(S))
        if (on)
            out.insert(name);
    return out;
}

// A is taken by value, so the shared name sets stay as they are and calls can be nested. A name
// that is already present is simply kept once.
TNames Plus(TNames A, std::initializer_list<const char *> B)
{
    for (const char *n : B)
        A.insert(n);
    return A;
}

// Expected in every row of the table, whatever the state. It includes some diagram commands, such
// as actIGDSubsets and miOptionsDiagram, which do not wait for a designer to be active.
const TNames kAlways = {"miFileNewPrj",     "miFileOpenPrj",    "miFilePrintSetup",  "miFileExit",
                        "miViewTablesRollup", "miViewUndoList", "miPlugins",         "miOptionsProject",
                        "miOptionsEnvironment", "miOptionsTools", "miOptionsSave",   "miHelpSystemInfo",
                        "miHelpAbout", "miViewConstraintRollup", "miAlignmentRollup", "miOptionsDiagram",
                        "actIGDSubsets", "miHelpContents", "miHelpTopicSearch", "miHelpTutorial",
                        "miHelpHowtoUseHelp"};
// At namespace scope the array behind an initializer_list lives as long as the list itself, so
// these can be walked from any test. Returning such a list from a function would leave it pointing
// at a dead array.
const std::initializer_list<const char *> kProject = {"miFileSavePrj", "miFileSavePrjAs",      "miFileClosePrj",
                                                      "miFileNewIG",   "miFileNewExpFile",     "miFileOpen",
                                                      "miAddFile",     "miViewProjectManager", "actFileProperties"};
// These follow G alone and stay on while the grammar is locked. Commands that also need E or U are
// added separately in the table.
const std::initializer_list<const char *> kGrammar = {"miExpressionViewer",   "miExpressionTreeViewer",
                                                      "miViewOTFTs",          "miOutputFacttypeDocumentation",
                                                      "miTableDocumentation", "miSCEditor",
                                                      "miMetaGrammarChecks",  "miMetaGrammarGLR",
                                                      "miExpressionToFile",   "miFileNewIGD"};
const std::initializer_list<const char *> kFile = {"miFileSave", "miFileSaveAs", "miFileClose"};
// The diagram commands that need a designer, and those that also need it attached.
const std::initializer_list<const char *> kDesigner = {"actIGDExport", "actIGDDirectUpdate", "actIGDZoomIn",
                                                       "actIGDZoomOut", "actIGDZoom"};
// These also need W, so they are missing from the row of the read-only diagram while kDesigner
// remains.
const std::initializer_list<const char *> kWritableDesigner = {"actIGDConfigure", "actIGDSynchronize",
                                                               "actIGDDatatypes", "actIGDInfo"};
const std::initializer_list<const char *> kWindows = {"miWindowHTile",   "miWindowVTile",    "miWindowCascade",
                                                      "miWindowArrange", "miWindowMinimize", "miWindowWindowList"};

} // namespace

// Feeds hand-made predicates to the rules without a window, so each state can be tested in
// isolation, even one that the running window might not reach.
TEST(MainCommandRules, EachStateEnablesExactlyItsCommands)
{
    TCommandPredicates none;
    TCommandPredicates project;
    project.P = true;
    // Copied from project, so P holds here too; the same goes for locked below.
    TCommandPredicates grammar = project;
    grammar.G = grammar.F = grammar.E = grammar.U = true;
    TCommandPredicates locked = project; // the grammar is locked by another editor or read-only
    // E and U stay false, and that is the whole difference from the grammar state: miExpressionNew
    // and miEditUndo are lost and nothing else.
    locked.G = locked.F = true;
    TCommandPredicates fileWindow; // a file window without a grammar
    fileWindow.F = fileWindow.N = true;
    TCommandPredicates printable;
    printable.PR = printable.N = true;
    // A alone adds no command. Paste needs both A and text on the clipboard, and cut and copy need
    // C, which is why the clipboard is also tried without A.
    TCommandPredicates edit;
    edit.A = true;
    TCommandPredicates editWithClipboard = edit;
    editWithClipboard.ClipboardText = true;
    TCommandPredicates clipboardWithoutEdit;
    clipboardWithoutEdit.ClipboardText = true;
    TCommandPredicates selection = edit;
    selection.C = true;
    TCommandPredicates diagram;
    diagram.D = diagram.W = diagram.N = true;
    TCommandPredicates readOnlyDiagram;
    readOnlyDiagram.D = readOnlyDiagram.N = true;

    struct Case {
        const char *Label;
        TCommandPredicates State;
        TNames Expected;
    };
    // Shared by the grammar and the locked grammar rows, so that their expectations can differ
    // only in what is added to it.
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
        {"diagram", diagram, Plus(Plus(Plus(kAlways, kWindows), kDesigner), kWritableDesigner)},
        {"read-only diagram", readOnlyDiagram, Plus(Plus(kAlways, kWindows), kDesigner)},
    };
    // EXPECT lets the loop go on after a mismatch, and the label tells which state failed.
    for (const Case &c : cases)
        EXPECT_EQ(Enabled(c.State), c.Expected) << c.Label;
}

TEST(MainCommandRules, UndoCaptionNamesTheActionCutTo20Characters)
{
    // No action name means no trailing space either. "Classify a very long" has exactly 20
    // characters and is kept whole; one that is longer keeps its first 20 and gets three dots.
    EXPECT_EQ(UndoCaption(""), QStringLiteral("&Undo"));
    EXPECT_EQ(UndoCaption("New Expression"), QStringLiteral("&Undo New Expression"));
    EXPECT_EQ(UndoCaption("Classify a very long"), QStringLiteral("&Undo Classify a very long"));
    EXPECT_EQ(UndoCaption("Classify a very long expression"), QStringLiteral("&Undo Classify a very long..."));
}

// One main window serves the whole suite, while projects, the lock and the dialogs belong to a
// single test. Whatever a test changes in the shared window, in the configuration or in static
// hooks it must therefore put back itself.
class MainCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WriteTestConfig(false, false);
        // The modules come up before the window and go down after it, because the window works
        // with the globals they provide.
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
        // Accepts the new project at once with an author filled in and leaves the two strings as
        // they were passed, so miFileNewPrj runs without a user.
        ProjectManager->NewProjectDialog = [](TProjectHeader &H, std::string &, std::string &) {
            H.Author = "Ann";
            return true;
        };
        // A new expression file opens as text first; the editor is cancelled.
        ProjectManager->ExecTextEditor = [](TFormTextEditor &) { return false; };
    }
    void TearDown() override
    {
        // A test that stops at a failed assertion may still hold the lock. It is released before
        // the project is closed so that it cannot reach the next test.
        if (EditorLocker->IsLocked())
            EditorLocker->Unlock();
        // Answers the question whether to save, if closing the project asks it, so that the
        // changes are dropped.
        dialogs.Answers = {mrNo};
        // An exception from closing must not keep the rest of the clean-up from running.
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
        // Applies the rules to the window's own predicates and compares the result with the real
        // menu items. The table test covers the rules themselves, so this one only shows that the
        // window has applied them.
        for (const auto &[name, on] : ComputeCommandStates(main->CommandPredicates())) {
            QAction *a = main->findChild<QAction *>(QString::fromStdString(name));
            // A failed ASSERT leaves this helper only; the test that called it carries on.
            ASSERT_NE(a, nullptr) << name;
            EXPECT_EQ(a->isEnabled(), on) << name;
        }
    }
    // Gives null for a name that no action has, and most callers use the result without checking
    // it, so the names must match the window's object names exactly.
    static QAction *Command(const char *Name) { return main->findChild<QAction *>(QString::fromLatin1(Name)); }
    static bool ButtonEnabled(const char *Name)
    {
        auto *b = main->tbToolbar->findChild<TToolbarButton *>(QString::fromLatin1(Name));
        // A button that is not found reads as disabled, so only an expected true also proves that
        // the name exists.
        return b && b->isEnabled();
    }

    static TMainForm *main;
    THeadlessDialogs dialogs;
};
TMainForm *MainCommands::main = nullptr;

TEST_F(MainCommands, WithoutAProjectOnlyTheAlwaysCommandsAreOn)
{
    // Brings the window up to date with the state the previous test left, since the window is
    // shared.
    main->UpdateCaption();
    const TCommandPredicates p = main->CommandPredicates();
    EXPECT_FALSE(p.P || p.G || p.F || p.E || p.U || p.PR);
    ExpectRulesApplied();
    // With no file window to act on, the two captions carry the bare verb without a window's
    // title.
    EXPECT_EQ(main->miFileSave->text(), QStringLiteral("Save"));
    EXPECT_EQ(main->miFileClose->text(), QStringLiteral("&Close"));
    EXPECT_TRUE(ButtonEnabled("btnNewPrj"));
    EXPECT_TRUE(ButtonEnabled("btnPlugIns"));
    EXPECT_FALSE(ButtonEnabled("btnSavePrj"));
    EXPECT_FALSE(ButtonEnabled("btnNewIGD"));
}

TEST_F(MainCommands, ANewProjectsGrammarEnablesTheGrammarCommandsAndUndoNamesItsAction)
{
    // Makes the project and its grammar before it returns; the fixture's hook answers the dialog
    // on the way.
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
    // Opens an undo level on the grammar directly, without going through a command, so the window
    // is then told to refresh its commands.
    g.BeginAtomicAction("Classify a very long expression");
    main->UpdateCommands();
    EXPECT_TRUE(Command("miEditUndo")->isEnabled());
    EXPECT_EQ(Command("miEditUndo")->text(), QStringLiteral("&Undo Classify a very long..."));
    EXPECT_TRUE(ButtonEnabled("btnUndo"));

    // Undo takes it back; nothing left to undo.
    Command("miEditUndo")->trigger();
    // The level is gone, and the checks after it find the item switched off without a call to
    // UpdateCommands: the undo command refreshes the window itself.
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
    // The action is renamed while the lock is held, so that a caption recomputed under the lock
    // would differ from the one kept.
    g.RenameAtomicAction("Renamed meanwhile");
    main->UpdateCommands();
    const TCommandPredicates p = main->CommandPredicates();
    EXPECT_TRUE(p.G);
    // The lock takes away E and U but not G, so viewing commands stay on while those that change
    // the grammar go off.
    EXPECT_FALSE(p.E);
    EXPECT_FALSE(p.U);
    ExpectRulesApplied();
    EXPECT_EQ(Command("miEditUndo")->text(), QStringLiteral("&Undo New Expression"));

    // The command itself refuses with the lock's message and opens nothing.
    try {
        // Called directly because triggering a disabled action does nothing. This reaches the
        // command's own check, which must hold even without the menu's help.
        main->CmdNewExpression();
        FAIL() << "not refused";
    } catch (const std::exception &e) {
        EXPECT_EQ(std::string(e.what()), "Operation could not be completed!\rEditor is locked by: SC Editor");
    }
    EXPECT_EQ(FExpIf, nullptr);
    EditorLocker->Unlock();
    main->UpdateCommands();
    // With the lock gone U is true again, and only now does the caption pick up the name given in
    // the meantime.
    EXPECT_EQ(Command("miEditUndo")->text(), QStringLiteral("&Undo Renamed meanwhile"));
}

TEST_F(MainCommands, SaveAndCloseActOnTheActiveFileWindowElseTheIGViewer)
{
    Command("miFileNewPrj")->trigger();
    ASSERT_NE(ExpressionViewer, nullptr);
    // No file window is active in the new project, so the target falls back to the IG viewer.
    EXPECT_EQ(main->TargetFileWindow(), ExpressionViewer);

    // An expression file window that is the active child is the target, named by its print title.
    Command("miFileNewExpFile")->trigger();
    ASSERT_NE(ExpressionFileDialog, nullptr);
    // The active child decides the target, and the MDI area activates frames rather than their
    // contents, hence MDIFrameWindow.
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
    // The global pointer is already cleared when the command returns, with no events processed in
    // between.
    EXPECT_EQ(ExpressionFileDialog, nullptr);
    EXPECT_EQ(ProjectManager->Items().size(), entries - 1);
    // Pending events run first so that the closed window is out of the MDI area before the target
    // is worked out again.
    ProcessEvents();
    main->UpdateCommands();
    EXPECT_EQ(main->TargetFileWindow(), ExpressionViewer);
}

namespace {

// Makes Window the active child and lets the frame refresh its commands.
void Activate(TMainForm &Main, TFMDIChild &Window)
{
    Main.mdiArea_->setActiveSubWindow(Window.MDIFrameWindow());
    Main.UpdateCommands();
}

bool ButtonDown(TMainForm &Main, const char *Name)
{
    // As with ButtonEnabled, a missing button gives false and so looks the same as one that is up.
    auto *b = Main.tbToolbar->findChild<TToolbarButton *>(QString::fromLatin1(Name));
    return b && b->isChecked();
}

} // namespace

TEST_F(MainCommands, NewIGDOpensADesignerThatTheDiagramCommandsActOn)
{
    Command("miFileNewPrj")->trigger();
    ASSERT_TRUE(Command("miFileNewIGD")->isEnabled());
    // Designers are counted in a static list, so the test looks for one more than before instead
    // of assuming that the list starts empty. The new one is at the end.
    const size_t designers = TFormDiagramDesigner::Instances().size();
    Command("miFileNewIGD")->trigger();
    ASSERT_EQ(TFormDiagramDesigner::Instances().size(), designers + 1);
    TFormDiagramDesigner &d = *TFormDiagramDesigner::Instances().back();
    EXPECT_EQ(d.IG, main->ActiveRepository);
    // The diagram commands look at the active child only, so the designer is brought to the front
    // explicitly.
    Activate(*main, d);
    ASSERT_EQ(main->ActiveDesigner(), &d);
    TCommandPredicates p = main->CommandPredicates();
    EXPECT_TRUE(p.D && p.W);
    ExpectRulesApplied();
    for (const char *b : {"btnIGDConfigure", "btnIGDSynchronize", "btnIGDDirectUpdate", "btnIGDZoomIn", "btnIGDExport"})
        EXPECT_TRUE(ButtonEnabled(b)) << b;

    // Zoom in and out, a zoom step of the popup, and the Zoom button checking the present step.
    d.SetZoomIndex(3);
    // From step 3 the index goes to 4, then back over 3 to 2, and the popup's own zoom in brings
    // it to 3 again.
    Command("actIGDZoomIn")->trigger();
    EXPECT_EQ(d.ZoomIndex, 4);
    Command("actIGDZoomOut")->trigger();
    Command("actIGDZoomOut")->trigger();
    EXPECT_EQ(d.ZoomIndex, 2);
    main->miPopupZoomIn->trigger();
    EXPECT_EQ(d.ZoomIndex, 3);
    // The position in the popup is the zoom index itself, so triggering entry 7 must set the index
    // to 7.
    QList<QAction *> steps = main->pmZoom->actions();
    steps[7]->trigger();
    EXPECT_EQ(d.ZoomIndex, 7);
    int popups = 0;
    // Replaces showing the popup, which would otherwise wait for a choice. The check marks can
    // then be read as the Zoom command has set them.
    main->ShowZoomPopup = [&](QMenu &Popup, const QPoint &) {
        ++popups;
        EXPECT_EQ(&Popup, main->pmZoom);
    };
    Command("actIGDZoom")->trigger();
    main->ShowZoomPopup = nullptr;
    EXPECT_EQ(popups, 1);
    // All ten steps are looked at, so a mark left on an earlier step would show up too.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(steps[i]->isChecked(), i == 7) << i;

    // The panel switches and direct update toggle the designer; their buttons stay down while on.
    struct Switch {
        const char *Command, *Button;
        // A pointer to the getter lets one loop test all the switches; (d.*s.Get)() calls it on
        // the designer.
        bool (TFormDiagramDesigner::*Get)() const;
    };
    const Switch switches[] = {
        {"actIGDDatatypes", "btnIGDDatatypes", &TFormDiagramDesigner::GetShowDataTypeInfo},
        {"actIGDSubsets", "btnIGDSubsets", &TFormDiagramDesigner::GetShowSubsetInfo},
        {"actIGDInfo", "btnIGDInfo", &TFormDiagramDesigner::GetShowIGDInfo},
        {"actIGDDirectUpdate", "btnIGDDirectUpdate", &TFormDiagramDesigner::GetDirectUpdate},
    };
    for (const Switch &s : switches) {
        // The starting state is read, not assumed, so the loop works for switches that start on as
        // well as off. The menu command flips the switch and the button flips it back, so each one
        // ends as it began. The check of DirectUpdate near the end of the test relies on that.
        const bool was = (d.*s.Get)();
        EXPECT_EQ(ButtonDown(*main, s.Button), was) << s.Button;
        Command(s.Command)->trigger();
        EXPECT_EQ((d.*s.Get)(), !was) << s.Command;
        EXPECT_EQ(ButtonDown(*main, s.Button), !was) << s.Button;
        // The button itself is wired to its command.
        main->tbToolbar->findChild<TToolbarButton *>(QString::fromLatin1(s.Button))->click();
        EXPECT_EQ((d.*s.Get)(), was) << s.Button;
        EXPECT_EQ(ButtonDown(*main, s.Button), was) << s.Button;
    }

    // Configure IGD and Export reach the designer.
    int configured = 0, exported = 0;
    // The hook is static and captures locals of this test by reference, so it has to be cleared
    // before the test returns. The same holds for ExportDialog.
    TFormDiagramDesigner::OnEditProperties = [&](TFormDiagramDesigner &D) {
        EXPECT_EQ(&D, &d);
        ++configured;
        return false;
    };
    TFormDiagramDesigner::ExportDialog = [&](std::string &) {
        ++exported;
        return false;
    };
    Command("actIGDConfigure")->trigger();
    Command("actIGDExport")->trigger();
    EXPECT_EQ(configured, 1);
    EXPECT_EQ(exported, 1);

    // Detached, the diagram is read-only: zoom and direct update stay, Configure and Synchronize go.
    d.SetIG(nullptr, nullptr);
    // Taking the grammar away from the designer does not change the active child, so the commands
    // are refreshed by hand.
    main->UpdateCommands();
    p = main->CommandPredicates();
    EXPECT_TRUE(p.D);
    EXPECT_FALSE(p.W);
    ExpectRulesApplied();
    EXPECT_TRUE(ButtonEnabled("btnIGDZoomIn"));
    EXPECT_TRUE(ButtonEnabled("btnIGDDirectUpdate"));
    EXPECT_FALSE(ButtonEnabled("btnIGDConfigure"));
    EXPECT_FALSE(ButtonEnabled("btnIGDSynchronize"));
    // Goes past the disabled menu item straight to the command; the unchanged count shows that it
    // also refuses by itself on a detached diagram.
    main->CmdIGDConfigure();
    EXPECT_EQ(configured, 1);

    // With another window active the commands leave the designer alone.
    Activate(*main, *ExpressionViewer);
    EXPECT_FALSE(main->CommandPredicates().D);
    ExpectRulesApplied();
    // These calls and the popup step skip the enabled state, so they show that each command itself
    // looks for an active designer. The zoom index stays at the 7 set above.
    main->CmdIGDZoomIn();
    main->CmdIGDDirectUpdate();
    steps[2]->trigger();
    EXPECT_EQ(d.ZoomIndex, 7);
    EXPECT_TRUE(d.DirectUpdate);
    // Here the menu items are used: they are disabled, so triggering them must not reach either
    // hook.
    Command("actIGDConfigure")->trigger();
    Command("actIGDExport")->trigger();
    EXPECT_EQ(configured, 1);
    EXPECT_EQ(exported, 1);
    TFormDiagramDesigner::OnEditProperties = nullptr;
    TFormDiagramDesigner::ExportDialog = nullptr;
}

TEST_F(MainCommands, ThePalettesAreMadeOnceAndFollowTheActiveDesigner)
{
    Command("miFileNewPrj")->trigger();
    Command("miFileNewIGD")->trigger();
    ASSERT_FALSE(TFormDiagramDesigner::Instances().empty());
    TFormDiagramDesigner &d = *TFormDiagramDesigner::Instances().back();

    Command("miViewConstraintRollup")->trigger();
    Command("miAlignmentRollup")->trigger();
    ASSERT_NE(FormConstraints, nullptr);
    ASSERT_NE(FAlignRollup, nullptr);
    // The pointers are kept for comparison: a second trigger must show the same palette again, not
    // build another one.
    TFormConstraints *constraints = FormConstraints;
    TFAlignRollup *align = FAlignRollup;
    EXPECT_TRUE(constraints->isVisible());
    EXPECT_TRUE(align->isVisible());
    Command("miViewConstraintRollup")->trigger();
    Command("miAlignmentRollup")->trigger();
    EXPECT_EQ(FormConstraints, constraints);
    EXPECT_EQ(FAlignRollup, align);

    // Opening the palettes can move the focus, so the designer is activated before their buttons
    // are checked.
    Activate(*main, d);
    EXPECT_TRUE(constraints->btnUC->isEnabled());
    EXPECT_TRUE(constraints->btnEditVC->isEnabled());
    EXPECT_TRUE(constraints->btnSCEditor->isEnabled());
    EXPECT_TRUE(align->btnLeft->isEnabled());

    // A detached designer offers alignment but no constraint commands.
    d.SetIG(nullptr, nullptr);
    // The palettes get their button states along with the window's commands, so one refresh serves
    // both.
    main->UpdateCommands();
    EXPECT_FALSE(constraints->btnUC->isEnabled());
    EXPECT_TRUE(align->btnLeft->isEnabled());
    // Attaching the grammar again brings the constraint buttons back, which shows that they follow
    // the present state of the designer and not the one at opening.
    d.SetIG(main->ActiveRepository, main->SentenceCache);
    main->UpdateCommands();
    EXPECT_TRUE(constraints->btnUC->isEnabled());

    // Another active child: the diagram buttons go, the subset constraint editor stays.
    Activate(*main, *ExpressionViewer);
    EXPECT_FALSE(constraints->btnUC->isEnabled());
    EXPECT_FALSE(constraints->btnEditUCs->isEnabled());
    EXPECT_TRUE(constraints->btnSCEditor->isEnabled());
    EXPECT_FALSE(align->btnLeft->isEnabled());
    // The palettes outlive the commands that open them, so the test deletes them itself. Their
    // global pointers must be null afterwards, since the commands would otherwise find a palette
    // that no longer exists.
    delete constraints;
    delete align;
    EXPECT_EQ(FormConstraints, nullptr);
    EXPECT_EQ(FAlignRollup, nullptr);
}

TEST_F(MainCommands, DiagramDefaultsTakeTheDialogsStyleOnlyOnOK)
{
    ASSERT_TRUE(AppConfig && AppConfig->DrawingStyle);
    TDrawingConfiguration &style = *AppConfig->DrawingStyle;
    const uint8_t was = style.DisplayRoleNumbers;
    // Always the opposite of the present value, so a change is visible whichever way the
    // configuration is set.
    const uint8_t other = was ? 0 : 1;
    // Rejected comes first on purpose of the check inside: the second run again expects the old
    // value in the dialog, which only holds if the cancelled change was not kept.
    for (const int answer : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
        int shown = 0;
        main->ExecModal = [&](QDialog &Dialog) {
            auto *config = dynamic_cast<TFormConfig *>(&Dialog);
            EXPECT_NE(config, nullptr);
            // EXPECT does not stop the lambda, and ASSERT cannot be used where a value is
            // returned, so the null case needs its own way out.
            if (!config)
                return int(QDialog::Rejected);
            ++shown;
            EXPECT_EQ(config->Style->DisplayRoleNumbers, was); // the configuration's style is shown
            // Changes the dialog's style only. The answer returned below decides whether the
            // change reaches the configuration.
            config->Style->DisplayRoleNumbers = other;
            return answer;
        };
        Command("miOptionsDiagram")->trigger();
        main->ExecModal = nullptr;
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(style.DisplayRoleNumbers, answer == QDialog::Accepted ? other : was) << answer;
    }
    // The configuration lives as long as the suite, so the accepted change is undone for the tests
    // that follow.
    style.DisplayRoleNumbers = was;
}

TEST_F(MainCommands, DrawingCommandExceptionsReachTheApplicationsHandler)
{
    // The drawing code reports errors through this hook; it must already be set once the modules
    // and the main window are up.
    ASSERT_TRUE(TDrawingCommands::HandleException);
    dialogs.Shown.clear();
    // Calls the hook directly, with no diagram involved. The text must arrive unchanged in the
    // user dialogs, as a warning.
    TDrawingCommands::HandleException(Exception("Broken diagram."));
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].Text, "Broken diagram.");
    EXPECT_EQ(dialogs.Shown[0].Type, mtWarning);
}

// The Help menu opens the help window on its pages.
TEST_F(MainCommands, HelpCommandsOpenTheirPages)
{
    Command("miHelpContents")->trigger();
    ASSERT_NE(HelpWindow(), nullptr);
    EXPECT_EQ(HelpWindow()->CurrentPage(), HelpContentsPage());
    Command("miHelpTutorial")->trigger();
    // Kept so that the next command can be shown to open a third page, different from both the
    // tutorial and the contents.
    const QUrl tutorial = HelpWindow()->CurrentPage();
    EXPECT_NE(tutorial, HelpContentsPage());
    Command("miHelpHowtoUseHelp")->trigger();
    EXPECT_NE(HelpWindow()->CurrentPage(), tutorial);
    EXPECT_NE(HelpWindow()->CurrentPage(), HelpContentsPage());
    Command("miHelpTopicSearch")->trigger();
    // Topic search is recognised by its controls instead of by a page: the search field is showing
    // and topics are listed.
    EXPECT_TRUE(HelpWindow()->SearchEdit()->isVisible());
    EXPECT_FALSE(HelpWindow()->VisibleTopics().isEmpty());
    // The help window is not part of the fixture's clean-up, so the test removes it itself.
    delete HelpWindow();
}
