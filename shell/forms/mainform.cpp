/*
 * Builds the main window with its menus, status line, popup menus, toolbar and MDI area, and keeps
 * them in step with the program's state. Each command is an action whose object name links it to
 * its enabling rule; UpdateCommands evaluates the rules, and the toolbar buttons copy the state of
 * their actions. The constructor leaves the window disabled, Initialize loads the configuration
 * into it and enables it, and the destructor may write the configuration back. The menus store
 * data themselves: recent projects sit in status tips of the File menu, open windows in the data
 * of Window menu entries.
 */
#include "shell/forms/mainform.h"

#include "grammar/igdatabase.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrinter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QGridLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "diagram/forms/alignrollup.h"
#include "diagram/forms/constraintpalette.h"
#include "diagram/forms/diagramdesigner.h"
#include "engine/entrykinds.h"
#include "engine/forms/formutil.h"
#include "engine/pathutil.h"
#include "engine/radio.h"
#include "engine/sysinfo.h"
#include "grammar/editlock.h"
#include "platform/exceptions.h"
#include "shell/forms/aboutbox.h"
#include "ui/helpwindow.h"
#include "shell/forms/infoforms.h"
#include "shell/forms/projectmanager.h"
#include "shell/forms/shellhooks.h"
#include "expressions/forms/fexprvw.h"
#include "shell/forms/singleinstance.h"
#include "shell/forms/smallforms.h"
#include "shell/forms/startup.h"
#include "shell/forms/tooldialogs.h"
#include "shell/settings/config.h"
#include "shell/settings/projectmodel.h"
#include "shell/settings/toolrun.h"
#include "ui/fchild.h"
#include "ui/hgauge.h"
#include "ui/uitext.h"

// Set first in the constructor and cleared in the destructor; Handled tests it, since an exception
// can arrive when there is no main window.
TMainForm *MainForm = nullptr;
const char *const ApplicationTitle = "Tarvek Duvizire";
const char *const ApplicationHelpFile = "ORVANDE.HLP";

namespace {

// The text is both the hint and the storage format of a recent project: the path is read back by
// cutting off this prefix's length, 14 characters. Code that writes or reads such a status tip
// must use this constant.
const QString kOpenProject = QStringLiteral("Open project: ");
constexpr int kStatusTextLength = 30;
// AddRecentProject numbers the entries with one digit in a field of fixed width, so this must stay
// below 10.
constexpr int kMaxRecent = 5;
// The slots for window entries are created once in BuildMenus and then only filled, shown or
// hidden.
constexpr int kMaxWindowItems = 8;
// The position in this table is the zoom index that the menu entries carry and the designer
// receives; index 3 is "100%".
const char *const kZoomCaptions[10] = {"50%", "75%", "85%", "100%", "115%", "125%", "150%", "200%", "300%", "400%"};

// A statement of a guarded block: any exception is swallowed.
template <class F>
void Quietly(F &&Block)
{
    // A throw skips the rest of the block, and the caller goes on behind it. Start-up uses
    // separate blocks for its tasks so that a failed task does not stop the following ones.
    try {
        Block();
    } catch (...) {
    }
}

// An event handler: exceptions go to the application's handler instead of into the event loop.
template <class F>
void Handled(F &&Block)
{
    // Qt does not support exceptions that pass through its event loop. Without a main window the
    // exception is dropped.
    try {
        Block();
    } catch (const std::exception &e) {
        if (MainForm)
            MainForm->ApplicationHandleException(e);
    } catch (...) {
        // What is not a std::exception has no text to show, so a general one takes its place.
        if (MainForm)
            MainForm->ApplicationHandleException(Exception("Unknown error."));
    }
}

QString Cut(const std::string &Text)
{
    // Keeps the first 30 characters; a shorter text stays whole, since substr stops at the end.
    return ToQ(Text.substr(0, kStatusTextLength));
}

// The long part of a hint ("short|long"); the whole hint when it has no bar.
QString LongHint(const QString &Hint)
{
    // In "Print|Print the window" the bar is at index 5, so the text from index 6 is returned:
    // "Print the window".
    int bar = Hint.indexOf(QChar('|'));
    return bar < 0 ? Hint : Hint.mid(bar + 1);
}

QAction *Item(QMenu *Menu, const char *Name, const QString &Caption, const QString &Hint,
              const QKeySequence &Shortcut = QKeySequence())
{
    QAction *a = Menu->addAction(Caption);
    // The object name is the key by which findChild and the rule table find the action, so it must
    // match the table exactly.
    a->setObjectName(QString::fromLatin1(Name));
    a->setStatusTip(Hint);
    if (!Shortcut.isEmpty())
        a->setShortcut(Shortcut);
    return a;
}

// A command whose window or operation is not built yet: shown, never enabled.
QAction *Hook(QMenu *Menu, const char *Name, const QString &Caption, const QString &Hint,
              const QKeySequence &Shortcut = QKeySequence())
{
    QAction *a = Item(Menu, Name, Caption, Hint, Shortcut);
    a->setEnabled(false);
    // UpdateCommands leaves an action that is disabled here alone as long as its name has no entry
    // in the rule table.
    a->setProperty("hook", true);
    return a;
}

QMenu *SubMenu(QMenuBar *Bar, const char *Name, const QString &Caption, const QString &Hint)
{
    QMenu *m = Bar->addMenu(Caption);
    m->setObjectName(QString::fromLatin1(Name));
    m->menuAction()->setStatusTip(Hint);
    return m;
}

} // namespace

TMainForm::TMainForm(QWidget *Parent, TSingleInstance *Instance) : QMainWindow(Parent)
{
    MainForm = this;
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromLatin1(ApplicationTitle));
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto *central = new QWidget(this);
    // Row 0 holds the separator, row 1 a toolbar at the top, row 2 the MDI area with room for a
    // toolbar on its left and right, row 3 a toolbar at the bottom. Only the middle cell
    // stretches, so it takes the remaining space.
    frameGrid_ = new QGridLayout(central);
    frameGrid_->setContentsMargins(0, 0, 0, 0);
    frameGrid_->setSpacing(0);
    pnlMenuSeparator = new QFrame(central);
    pnlMenuSeparator->setObjectName(QStringLiteral("pnlMenuSeparator"));
    pnlMenuSeparator->setFrameShape(QFrame::HLine);
    pnlMenuSeparator->setFixedHeight(1);
    frameGrid_->addWidget(pnlMenuSeparator, 0, 0, 1, 3);
    mdiArea_ = new QMdiArea(central);
    mdiArea_->setObjectName(QStringLiteral("ClientArea"));
    frameGrid_->addWidget(mdiArea_, 2, 1);
    frameGrid_->setRowStretch(2, 1);
    frameGrid_->setColumnStretch(1, 1);
    setCentralWidget(central);

    tbToolbar = new TToolbar(central, AppConfig ? &AppConfig->Buttons : nullptr, this);
    DockToolbar(alTop);
    // Stays hidden until Initialize has applied the configured place and visibility.
    tbToolbar->hide();

    // The order is fixed by what each step uses: the popups attach to the status line, and the
    // toolbar buttons look up the actions of the menus.
    BuildMenus();
    BuildStatusLine();
    BuildPopups();
    BuildToolbarButtons();
    // The states are ignored; only the names and their order count. UpdateCommands later matches
    // states and actions by position, so an action that is not found is kept as null and not left
    // out.
    for (const auto &rule : ComputeCommandStates(TCommandPredicates()))
        commands_.emplace_back(rule.first, findChild<QAction *>(QString::fromStdString(rule.first)));
    undoItem_ = findChild<QAction *>(QStringLiteral("miEditUndo"));

    // Mouse and drop events of the empty area reach the viewport and not the QMdiArea itself, so
    // the filter sits there.
    mdiArea_->viewport()->installEventFilter(this);
    mdiArea_->viewport()->setAcceptDrops(true);
    // 349 wide: the gauge panel of 189 and twice the 80 of the mode panel.
    setMinimumSize(2 * 80 + 189, 300);
    // No input until Initialize has finished; it processes events while the menus are still
    // incomplete.
    setEnabled(false);
    FormCreate(Instance);
}

void TMainForm::FormCreate(TSingleInstance *Instance)
{
    // While this is set the destructor does not save, so a start that breaks off cannot overwrite
    // the stored settings with unfinished ones.
    Starting = true;
    TraceStartup("FormCreate");
    if (Instance) {
        // When the hand-over succeeds this window stays unregistered, and HandedOver makes the
        // destructor skip its teardown and the saving.
        if (Instance->HandOver()) {
            TraceStartup("HandedOver");
            HandedOver = true;
            return;
        }
        // Set before Listen, so that the first request already finds its handler.
        Instance->OnActivate = [this] { ActivateFromOtherInstance(); };
        Instance->Listen();
    }
    ActiveRepository = nullptr;
    SentenceCache = nullptr;
    UpdatingCommands = false;
    pnlMenuSeparator->setVisible(SystemInfo && SystemInfo->IsWindows95);
    // From here on other code can reach this window through three global places; the destructor
    // takes it out of each of them.
    SetShellServices(this);
    SetMDIFrame(this);
    SetMainFormWidget(this);
}

TMainForm::~TMainForm()
{
    TraceStartup("MainForm destroyed");
    if (!HandedOver) {
        // The children go first, so that their placements reach the configuration before it is
        // saved.
        for (QMdiSubWindow *sub : mdiArea_->subWindowList()) {
            // The inner widget goes before its sub-window, which would delete it as a child
            // anyway. subWindowList returns a copy, so the loop stands the deletions.
            delete sub->widget();
            delete sub;
        }
        // So do the tool windows and dialogs that the frame owns.
        QList<QPointer<QWidget>> owned;
        // Deleting one window can delete another in the list; its QPointer then becomes null, and
        // deleting null does nothing. Menus are left to the normal deletion of child objects.
        for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (w->isWindow() && !qobject_cast<QMenu *>(w))
                owned.append(w);
        for (const QPointer<QWidget> &w : owned)
            delete w.data();
        // The subscription holds a lambda with this pointer, so it must end before the window is
        // gone.
        if (subscribed_ && DatabaseStation)
            DatabaseStation->RemoveListener(this);
        subscribed_ = false;
        // From here on focus and activation changes no longer run ActiveFormChange, so the rest of
        // the destruction cannot call back into the window.
        disconnect(qApp, &QApplication::focusChanged, this, nullptr);
        disconnect(mdiArea_, &QMdiArea::subWindowActivated, this, nullptr);
        activeFormWatched_ = false;
        // A configuration marked as unreadable is not written over. Quietly is needed because an
        // exception must not leave a destructor.
        if (!Starting && AppConfig && AppConfig->AutoSaveDesktop && !AppConfig->FileUnreadable)
            Quietly([&] { SaveConfiguration(); });
    }
    // Cleared only if it still points here; another window may have registered in the meantime.
    if (services_detail::Shell == this)
        SetShellServices(nullptr);
    if (MDIFrame() == this)
        SetMDIFrame(nullptr);
    if (MainFormWidget() == this)
        SetMainFormWidget(nullptr);
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::BuildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    // A command of the main window: an item with its enabling rule (ComputeCommandStates).
    auto command = [this](QMenu *Menu, const char *Name, const QString &Caption, const QString &Hint,
                          void (TMainForm::*Action)(), const QKeySequence &Shortcut = QKeySequence()) {
        // The pointer to the member function is captured by value, so the connection outlives this
        // local lambda.
        QAction *a = Item(Menu, Name, Caption, Hint, Shortcut);
        connect(a, &QAction::triggered, this, [this, Action] { Handled([&] { (this->*Action)(); }); });
        return a;
    };

    miFile = SubMenu(bar, "miFile", QStringLiteral("&File"), QStringLiteral("Open, close, save or print files."));
    miFileNewPrj = command(miFile, "miFileNewPrj", QStringLiteral("Ne&w Project"), QStringLiteral("Create a new project."),
                           &TMainForm::CmdNewProject);
    miFileOpenPrj = command(miFile, "miFileOpenPrj", QStringLiteral("Open P&roject..."),
                            QStringLiteral("Open an existing project."), &TMainForm::CmdOpenProject);
    miFileSavePrj = command(miFile, "miFileSavePrj", QStringLiteral("Sa&ve Project"),
                            QStringLiteral("Save the current project."), &TMainForm::CmdSaveProject);
    miFileSavePrjAs = command(miFile, "miFileSavePrjAs", QStringLiteral("Sav&e Project As..."),
                              QStringLiteral("Save the current project using a new name."), &TMainForm::CmdSaveProjectAs);
    miFileClosePrj = command(miFile, "miFileClosePrj", QStringLiteral("C&lose Project"),
                             QStringLiteral("Close the current project."), &TMainForm::CmdCloseProject);
    miFile->addSeparator();
    QMenu *miFileNew = miFile->addMenu(QStringLiteral("&New"));
    miFileNew->setObjectName(QStringLiteral("miFileNew"));
    miFileNew->menuAction()->setStatusTip(QStringLiteral("Create a new file."));
    command(miFileNew, "miFileNewIG", QStringLiteral("&IG"), QStringLiteral("Create a new Information Grammar."),
            &TMainForm::CmdNewIG);
    command(miFileNew, "miFileNewIGD", QStringLiteral("IG&D"), QStringLiteral("Create a new Information Grammar Diagram."),
            &TMainForm::CmdNewIGD);
    command(miFileNew, "miFileNewExpFile", QStringLiteral("&Expression File..."),
            QStringLiteral("Create a new Expression File."), &TMainForm::CmdNewExpressionFile);
    miFileOpen = command(miFile, "miFileOpen", QStringLiteral("&Open..."), QStringLiteral("Open an existing file."),
                         &TMainForm::CmdOpenFile, QKeySequence(Qt::Key_F3));
    miFileSave = command(miFile, "miFileSave", QStringLiteral("&Save"), QStringLiteral("Save the contents of the active window."),
                         &TMainForm::CmdSave, QKeySequence(Qt::Key_F2));
    miFileSaveAs = command(miFile, "miFileSaveAs", QStringLiteral("Save &As..."),
                           QStringLiteral("Save the contents of the active window using a new name."), &TMainForm::CmdSaveAs);
    miFileClose = command(miFile, "miFileClose", QStringLiteral("&Close"), QStringLiteral("Close the active window."),
                          &TMainForm::CmdClose);
    miFile->addSeparator();
    miAddFile = command(miFile, "miAddFile", QStringLiteral("A&dd File..."), QStringLiteral("Add a file the active project."),
                        &TMainForm::CmdAddFile);
    miFile->addSeparator();
    miFilePrint = command(miFile, "miFilePrint", QStringLiteral("&Print"), QStringLiteral("Print the contents of the active window."),
                          &TMainForm::CmdPrint, QKeySequence(Qt::CTRL | Qt::Key_P));
    miFilePrintSetup = command(miFile, "miFilePrintSetup", QStringLiteral("P&rint Setup..."),
                               QStringLiteral("Displays the Print Setup dialog."), &TMainForm::CmdPrintSetup);
    miFile->addSeparator();
    miFileExit = Item(miFile, "miFileExit", QStringLiteral("E&xit"), QStringLiteral("Exit the Tarvek Duvizire."),
                      QKeySequence(Qt::ALT | Qt::Key_X));
    // Exit goes through close(), so closeEvent applies the same tests as for the window's close
    // button.
    connect(miFileExit, &QAction::triggered, this, [this] { close(); });
    // The last fixed entry of the File menu, hidden until AddRecentProject finds recent projects
    // to put behind it.
    miSeparatorFH = miFile->addSeparator();
    miSeparatorFH->setObjectName(QStringLiteral("miSeparatorFH"));
    miSeparatorFH->setVisible(false);

    miEdit = SubMenu(bar, "miEdit", QStringLiteral("&Edit"), QStringLiteral("Undo repository transactions or manipulate text."));
    command(miEdit, "miEditUndo", QStringLiteral("&Undo"), QStringLiteral("Undo the last repository transaction."),
            &TMainForm::CmdUndo, QKeySequence(Qt::CTRL | Qt::Key_Z));
    miEdit->addSeparator();
    command(miEdit, "miEditCut", QStringLiteral("Cu&t"), QStringLiteral("Cut data to the clipboard."), &TMainForm::CmdCut,
            QKeySequence(Qt::CTRL | Qt::Key_X));
    command(miEdit, "miEditCopy", QStringLiteral("&Copy"), QStringLiteral("Copy data to the clipboard."), &TMainForm::CmdCopy,
            QKeySequence(Qt::CTRL | Qt::Key_C));
    command(miEdit, "miEditPaste", QStringLiteral("&Paste"), QStringLiteral("Paste data from the clipboard."),
            &TMainForm::CmdPaste, QKeySequence(Qt::CTRL | Qt::Key_V));

    miView = SubMenu(bar, "miView", QStringLiteral("&View"), QStringLiteral("Display different elements of the environment."));
    command(miView, "miViewProjectManager", QStringLiteral("&Project Manager"), QStringLiteral("Show the Project Manager."),
            &TMainForm::CmdShowProjectManager);
    command(miView, "miExpressionViewer", QStringLiteral("&IG Viewer"), QStringLiteral("Show the IG Viewer."),
            &TMainForm::CmdShowIGViewer, QKeySequence(Qt::Key_F9));
    command(miView, "miExpressionTreeViewer", QStringLiteral("Expression Tree &Viewer"),
            QStringLiteral("Show the Expression Tree Viewer."), &TMainForm::CmdShowExpressionTree);
    miView->addSeparator();
    command(miView, "miViewTablesRollup", QStringLiteral("&Repository Rollup"), QStringLiteral("Show the Repository Rollup palette."),
            &TMainForm::CmdRepositoryRollup);
    command(miView, "miViewUndoList", QStringLiteral("Undo &List Rollup"), QStringLiteral("Show the Undo List Rollup palette."),
            &TMainForm::CmdUndoListRollup);
    command(miView, "miViewOTFTs", QStringLiteral("&OTFT Palette"), QStringLiteral("Show the Object Type / Fact Type palette."),
            &TMainForm::CmdOTFTPalette);
    command(miView, "miViewConstraintRollup", QStringLiteral("&Constraint Rollup"),
            QStringLiteral("Show the Constraint Rollup palette."), &TMainForm::CmdConstraintRollup);
    command(miView, "miAlignmentRollup", QStringLiteral("&Alignment Rollup"), QStringLiteral("Show the Alignment Rollup palette."),
            &TMainForm::CmdAlignmentRollup);
    miView->addSeparator();
    QAction *expert = Hook(miView, "miDocumentationExpert", QStringLiteral("&Documentation Expert..."),
                           QStringLiteral("Show and run the Documentation Expert."));
    expert->setVisible(false);
    command(miView, "miOutputFacttypeDocumentation", QStringLiteral("&OTFT Documentation"),
            QStringLiteral("Show the Object type / fact type Documentation."), &TMainForm::CmdFactTypeDocumentation,
            QKeySequence(Qt::Key_F8));
    command(miView, "miTableDocumentation", QStringLiteral("&Table Documentation"), QStringLiteral("Show the Table Documentation."),
            &TMainForm::CmdTableDocumentation);

    miTasks = SubMenu(bar, "miTasks", QStringLiteral("&Tasks"), QStringLiteral("Tasks you can perform."));
    command(miTasks, "miExpressionNew", QStringLiteral("&New Expression"), QStringLiteral("Enter a new expression."),
            &TMainForm::CmdNewExpression, QKeySequence(Qt::Key_F6));
    command(miTasks, "miSCEditor", QStringLiteral("&SC Editor..."), QStringLiteral("Edit the subset constraints."),
            &TMainForm::CmdSCEditor);
    miTasks->addSeparator();
    command(miTasks, "miMetaGrammarChecks", QStringLiteral("&Check and Correct IG"),
            QStringLiteral("Check and correct the active information grammar."), &TMainForm::CmdChecks);
    command(miTasks, "miMetaGrammarGLR", QStringLiteral("&GLR"),
            QStringLiteral("Show the Grouping/Lexicalizing/Reducing (GLR) window."), &TMainForm::CmdGLR);
    miTasks->addSeparator();
    command(miTasks, "miExpressionToFile", QStringLiteral("&Regenerate Expressions..."),
            QStringLiteral("Export the active IG as expressions / expression types."), &TMainForm::CmdRegenerateExpressions);
    command(miTasks, "miPlugins", QStringLiteral("&Plug-in Modules..."), QStringLiteral("Invoke one of the Plug-in modules."),
            &TMainForm::CmdPlugins);

    miOptions = SubMenu(bar, "miOptions", QStringLiteral("&Options"), QStringLiteral("Project and environment options."));
    QAction *project = Item(miOptions, "miOptionsProject", QStringLiteral("&Project..."), QStringLiteral("Change the project options."));
    connect(project, &QAction::triggered, this, [this] { Handled([&] { OptionsProjectClick(); }); });
    QAction *environment = Item(miOptions, "miOptionsEnvironment", QStringLiteral("&Environment..."),
                                QStringLiteral("Change the environment options."));
    connect(environment, &QAction::triggered, this, [this] { Handled([&] { OptionsEnvironmentClick(0); }); });
    command(miOptions, "miOptionsDiagram", QStringLiteral("&Diagram Designer..."),
            QStringLiteral("Change the default IGD properties."), &TMainForm::CmdOptionsDiagram);
    QAction *tools = Item(miOptions, "miOptionsTools", QStringLiteral("&Tools..."), QStringLiteral("Install external tools."));
    connect(tools, &QAction::triggered, this, [this] {
        Handled([&] {
            TOptionsToolsDialog dlg(this);
            if (ExecModal ? ExecModal(dlg) == QDialog::Accepted : dlg.exec() == QDialog::Accepted)
                BuildToolsMenu();
        });
    });
    miOptions->addSeparator();
    QAction *save = Item(miOptions, "miOptionsSave", QStringLiteral("&Save Configuration"),
                         QStringLiteral("Save configuration now."));
    connect(save, &QAction::triggered, this, [this] { Handled([&] { SaveConfiguration(); }); });

    miTools = SubMenu(bar, "miTools", QStringLiteral("&Tools"), QStringLiteral("User installable tools."));

    miWindow = SubMenu(bar, "miWindow", QStringLiteral("&Window"),
                       QStringLiteral("Window related commands such as Tile and Cascade."));
    QAction *hTile = Item(miWindow, "miWindowHTile", QStringLiteral("&Tile Horizontally"),
                          QStringLiteral("Horizontally arrange windows without overlap."));
    QAction *vTile = Item(miWindow, "miWindowVTile", QStringLiteral("Tile &Vertically"),
                          QStringLiteral("Vertically arrange windows without overlap."));
    QAction *cascade = Item(miWindow, "miWindowCascade", QStringLiteral("&Cascade"), QStringLiteral("Arrange windows to overlap."));
    QAction *arrange = Item(miWindow, "miWindowArrange", QStringLiteral("&Arrange Icons"),
                            QStringLiteral("Arrange window icons at bottom of main window."));
    QAction *minimize = Item(miWindow, "miWindowMinimize", QStringLiteral("&Minimize All"), QStringLiteral("Minimize all windows."));
    connect(hTile, &QAction::triggered, mdiArea_, &QMdiArea::tileSubWindows);
    connect(vTile, &QAction::triggered, mdiArea_, &QMdiArea::tileSubWindows);
    connect(cascade, &QAction::triggered, mdiArea_, &QMdiArea::cascadeSubWindows);
    connect(arrange, &QAction::triggered, mdiArea_, &QMdiArea::tileSubWindows);
    connect(minimize, &QAction::triggered, this, [this] {
        // frame is the sub-window around the child; it is the one to minimise, not the child
        // inside it.
        for (int i = VisibleChildCount() - 1; i >= 0; --i)
            if (QWidget *w = VisibleChild(static_cast<int16_t>(i)))
                if (QWidget *frame = w->parentWidget())
                    frame->showMinimized();
    });
    miWindowsSeparator = miWindow->addSeparator();
    miWindowsSeparator->setObjectName(QStringLiteral("miWindowsSeparator"));
    // Eight hidden slots between the separator and "Window List...". The handler gets the action
    // instead of a window, because UpdateWindowMenu assigns the window later and changes it as
    // windows come and go.
    for (int i = 0; i < kMaxWindowItems; ++i) {
        QAction *w = miWindow->addAction(QString());
        w->setObjectName(QStringLiteral("miWindow%1").arg(i + 1));
        w->setVisible(false);
        connect(w, &QAction::triggered, this, [this, w] { Handled([&] { GenericWindowClick(w); }); });
        windowItems_.append(w);
    }
    // Must stay the last entry: UpdateWindowMenu takes everything between the separator and this
    // entry as window slots.
    miWindowWindowList = Item(miWindow, "miWindowWindowList", QStringLiteral("Window &List..."),
                              QStringLiteral("Show list of all open windows."), QKeySequence(Qt::ALT | Qt::Key_0));
    connect(miWindowWindowList, &QAction::triggered, this, [this] { Handled([&] { RunWindowList(this, mdiArea_); }); });

    miHelp = SubMenu(bar, "miHelp", QStringLiteral("&Help"), QStringLiteral("Get help and information."));
    QAction *helpContents = Item(miHelp, "miHelpContents", QStringLiteral("&Contents"),
                                 QStringLiteral("Displays the contents of the online help file."));
    connect(helpContents, &QAction::triggered, this, [this] { Handled([] { ShowHelpContents(); }); });
    QAction *helpSearch = Item(miHelp, "miHelpTopicSearch", QStringLiteral("&Topic Search..."),
                               QStringLiteral("Opens the Search Dialog where you can search for a help topic."));
    connect(helpSearch, &QAction::triggered, this, [this] { Handled([] { ShowHelpTopicSearch(); }); });
    QAction *helpTutorial =
        Item(miHelp, "miHelpTutorial", QStringLiteral("T&utorial"), QStringLiteral("Step-by-step on-line tutorial."));
    connect(helpTutorial, &QAction::triggered, this, [this] { Handled([] { ShowHelpTutorial(); }); });
    QAction *helpOnHelp = Item(miHelp, "miHelpHowtoUseHelp", QStringLiteral("&How to Use Help"),
                               QStringLiteral("Displays information about the Windows Help System."));
    connect(helpOnHelp, &QAction::triggered, this, [this] { Handled([] { ShowHelpOnHelp(); }); });
    miHelp->addSeparator();
    QAction *sysInfo = Item(miHelp, "miHelpSystemInfo", QStringLiteral("&System Info..."), QStringLiteral("Show system information."));
    connect(sysInfo, &QAction::triggered, this, [this] {
        Handled([&] {
            TInfoSystemBox box(this);
            if (ExecModal)
                ExecModal(box);
            else
                box.exec();
        });
    });
    QAction *about = Item(miHelp, "miHelpAbout", QStringLiteral("&About..."), QStringLiteral("Show information about the Tarvek Duvizire."));
    connect(about, &QAction::triggered, this, [this] {
        Handled([&] {
            TInfoAboutBox box(this);
            if (ExecModal)
                ExecModal(box);
            else
                box.exec();
        });
    });

    // The hidden toolbar button Properties: the project window and the file properties of its
    // selected entry.
    auto *properties = new QAction(QStringLiteral("Properties"), this);
    // Has no menu entry; the main window is its parent, and so findChild finds it for the rule
    // table and the toolbar button.
    properties->setObjectName(QStringLiteral("actFileProperties"));
    connect(properties, &QAction::triggered, this, [this] { Handled([&] { CmdFileProperties(); }); });

    // The diagram commands of the toolbar, each acting on the active diagram designer.
    auto diagram = [this](const char *Name, const char *Caption, void (TMainForm::*Action)()) {
        // Creates an action without a menu entry, reached through its toolbar button.
        auto *a = new QAction(QString::fromLatin1(Caption), this);
        a->setObjectName(QString::fromLatin1(Name));
        connect(a, &QAction::triggered, this, [this, Action] { Handled([&] { (this->*Action)(); }); });
    };
    diagram("actIGDExport", "Export IGD", &TMainForm::CmdIGDExport);
    diagram("actIGDConfigure", "Configure IGD", &TMainForm::CmdIGDConfigure);
    diagram("actIGDSynchronize", "Synchronize", &TMainForm::CmdIGDSynchronize);
    diagram("actIGDDirectUpdate", "Direct update", &TMainForm::CmdIGDDirectUpdate);
    diagram("actIGDDatatypes", "Datatype Information", &TMainForm::CmdIGDDatatypes);
    diagram("actIGDSubsets", "SC Information", &TMainForm::CmdIGDSubsets);
    diagram("actIGDInfo", "IGD Information", &TMainForm::CmdIGDInfo);
    diagram("actIGDZoomIn", "Zoom in", &TMainForm::CmdIGDZoomIn);
    diagram("actIGDZoomOut", "Zoom out", &TMainForm::CmdIGDZoomOut);
    diagram("actIGDZoom", "Zoom", &TMainForm::CmdIGDZoom);
}

void TMainForm::BuildStatusLine()
{
    QStatusBar *bar = statusBar();
    pnlStatusLine = bar;
    bar->setObjectName(QStringLiteral("pnlStatusLine"));
    bar->setSizeGripEnabled(false);
    bar->setFixedHeight(26);
    pnlStatusLine1 = new QLabel(bar);
    pnlStatusLine1->setObjectName(QStringLiteral("pnlStatusLine1"));
    // The hint label has the only stretch factor, so it takes the width that the fixed panels
    // leave.
    bar->addWidget(pnlStatusLine1, 1);

    pnlGaugeDescription = new QFrame(bar);
    pnlGaugeDescription->setObjectName(QStringLiteral("pnlGaugeDescription"));
    pnlGaugeDescription->setFrameShape(QFrame::Panel);
    pnlGaugeDescription->setFrameShadow(QFrame::Sunken);
    pnlGaugeDescription->setFixedWidth(189);
    auto *row = new QHBoxLayout(pnlGaugeDescription);
    row->setContentsMargins(2, 1, 2, 1);
    lblGaugeDescription = new QLabel(pnlGaugeDescription);
    row->addWidget(lblGaugeDescription, 1);
    pnlGauge = new QFrame(pnlGaugeDescription);
    pnlGauge->setObjectName(QStringLiteral("pnlGauge"));
    pnlGauge->setFixedWidth(103);
    auto *gaugeRow = new QHBoxLayout(pnlGauge);
    gaugeRow->setContentsMargins(0, 0, 0, 0);
    Gauge = new THGauge(pnlGauge);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->SetForeColor(QColor(0, 0, 128));
    gaugeRow->addWidget(Gauge);
    row->addWidget(pnlGauge);
    // While the gauge is hidden the description has the panel's width of 189 to itself; with it
    // shown less than 86 remain, as the gauge takes 103.
    pnlGauge->hide();
    bar->addPermanentWidget(pnlGaugeDescription);

    pnlStatusLine2 = new QLabel(bar);
    pnlStatusLine2->setObjectName(QStringLiteral("pnlStatusLine2"));
    pnlStatusLine2->setFixedWidth(80);
    pnlStatusLine2->setFrameShape(QFrame::Panel);
    pnlStatusLine2->setFrameShadow(QFrame::Sunken);
    bar->addPermanentWidget(pnlStatusLine2);
}

void TMainForm::BuildPopups()
{
    pmMainForm = new QMenu(this);
    pmMainForm->setObjectName(QStringLiteral("pmMainForm"));
    miPopupWindowList = Item(pmMainForm, "miPopupWindowList", QStringLiteral("&Window List"),
                             QStringLiteral("Show list of all open windows."));
    connect(miPopupWindowList, &QAction::triggered, this, [this] { Handled([&] { RunWindowList(this, mdiArea_); }); });
    miPopupNextWindow = Item(pmMainForm, "miPopupNextWindow", QStringLiteral("&Next Window"), QStringLiteral("Show next window."));
    miPopupPreviousWindow = Item(pmMainForm, "miPopupPreviousWindow", QStringLiteral("Pre&vious Window"),
                                 QStringLiteral("Show previous window."));
    pmMainForm->addSeparator();
    miPopupShowToolbar = Item(pmMainForm, "miPopupShowToolbar", QStringLiteral("Show &Toolbar"), QStringLiteral("Show the Toolbar."));
    miPopupShowStatusline = Item(pmMainForm, "miPopupShowStatusLine", QStringLiteral("Show &Statusline"),
                                 QStringLiteral("Show the Statusline."));
    QAction *desktop = Item(pmMainForm, "miPopupProperties", QStringLiteral("&Properties..."),
                            QStringLiteral("Change the desktop properties."));
    connect(desktop, &QAction::triggered, this, [this] { Handled([&] { OptionsEnvironmentClick(0); }); });
    connect(miPopupNextWindow, &QAction::triggered, mdiArea_, &QMdiArea::activateNextSubWindow);
    connect(miPopupPreviousWindow, &QAction::triggered, mdiArea_, &QMdiArea::activatePreviousSubWindow);
    connect(miPopupShowToolbar, &QAction::triggered, this, [this] {
        // isVisibleTo(this) tells whether the toolbar would show with the window shown, so it is
        // right even while the window is hidden.
        SetToolbarVisible(!tbToolbar->isVisibleTo(this));
        UpdateCaption();
    });
    connect(miPopupShowStatusline, &QAction::triggered, this, [this] {
        SetStatusLineVisible(!pnlStatusLine->isVisibleTo(this));
        UpdateCaption();
    });
    mdiArea_->viewport()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mdiArea_->viewport(), &QWidget::customContextMenuRequested, this, [this](const QPoint &P) {
        // The entries are adjusted just before the menu opens. Next and Previous need at least two
        // windows; the Show entries appear only while their bar is hidden.
        int n = VisibleChildCount();
        miPopupNextWindow->setEnabled(n > 1);
        miPopupPreviousWindow->setEnabled(n > 1);
        miPopupShowToolbar->setVisible(!tbToolbar->isVisibleTo(this));
        miPopupShowStatusline->setVisible(!pnlStatusLine->isVisibleTo(this));
        pmMainForm->popup(mdiArea_->viewport()->mapToGlobal(P));
    });

    pmToolbar = new QMenu(this);
    pmToolbar->setObjectName(QStringLiteral("pmToolbar"));
    miToolbarShowTooltips = Item(pmToolbar, "miTBPopupShowHints", QStringLiteral("&Show Tooltips"),
                                 QStringLiteral("Show or hide toolbar button Tooltips."));
    miToolbarShowTooltips->setCheckable(true);
    miToolbarShowTooltips->setChecked(true);
    QAction *hideToolbar = Item(pmToolbar, "miTBPopupHide", QStringLiteral("&Hide"), QStringLiteral("Hide the Toolbar."));
    QAction *configure = Item(pmToolbar, "miTBPopupConfigure", QStringLiteral("&Properties..."),
                              QStringLiteral("Change the Toolbar properties."));
    connect(configure, &QAction::triggered, this, [this] { Handled([&] { OptionsEnvironmentClick(1); }); });
    // triggered is sent for a user's click but not for setChecked, so SetToolbarShowHints can set
    // the mark without calling itself.
    connect(miToolbarShowTooltips, &QAction::triggered, this, [this](bool On) { SetToolbarShowHints(On); });
    connect(hideToolbar, &QAction::triggered, this, [this] {
        SetToolbarVisible(false);
        UpdateCaption();
    });
    tbToolbar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tbToolbar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { pmToolbar->popup(tbToolbar->mapToGlobal(P)); });

    pmStatusLine = new QMenu(this);
    pmStatusLine->setObjectName(QStringLiteral("pmStatusLine"));
    miStatusShowHints = Item(pmStatusLine, "miSLPopupShowHints", QStringLiteral("&Show Fly-over Hints"),
                             QStringLiteral("Show or hide the fly-over hints."));
    miStatusShowHints->setCheckable(true);
    miStatusShowHints->setChecked(true);
    QAction *hideStatus = Item(pmStatusLine, "miSLPopupHide", QStringLiteral("&Hide"), QStringLiteral("Hide the Statusline."));
    connect(miStatusShowHints, &QAction::triggered, this, [this](bool On) { SetShowHints(On); });
    connect(hideStatus, &QAction::triggered, this, [this] {
        SetStatusLineVisible(false);
        UpdateCaption();
    });
    pnlStatusLine->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pnlStatusLine, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { pmStatusLine->popup(pnlStatusLine->mapToGlobal(P)); });

    pmZoom = new QMenu(this);
    pmZoom->setObjectName(QStringLiteral("pmZoom"));
    // The separator, Zoom In and Zoom Out must stay the last three entries of the menu;
    // BuildZoomMenu keeps these and replaces everything above them.
    miPopupZoomSeparator = pmZoom->addSeparator();
    miPopupZoomSeparator->setObjectName(QStringLiteral("miPopupZoomSeparator"));
    miPopupZoomIn = Item(pmZoom, "miPopupZoomIn", QStringLiteral("Zoom &In"), QStringLiteral("Zoom in on diagram."));
    miPopupZoomout = Item(pmZoom, "miPopupZoomout", QStringLiteral("Zoom &Out"), QStringLiteral("Zoom out on diagram."));
    connect(miPopupZoomIn, &QAction::triggered, this, [this] { Handled([&] { CmdIGDZoomIn(); }); });
    connect(miPopupZoomout, &QAction::triggered, this, [this] { Handled([&] { CmdIGDZoomOut(); }); });
}

// ---- Start-up -------------------------------------------------------------------------------------

void TMainForm::Step()
{
    // Moves the gauge by two, with a pause between, and lets pending events run so that the window
    // is painted.
    SetProgress(GetProgress() + 1);
    Delay(100);
    SetProgress(GetProgress() + 1);
    QCoreApplication::processEvents();
}

void TMainForm::Initialize()
{
    TraceStartup("Initialize");
    // Twenty units for the ten calls of Step, each worth two. A block that throws skips its own
    // remaining steps, and the gauge then ends short of 20.
    StartProgress(0, 20, 0, "Initializing...");
    Step();
    Quietly([&] {
        TraceStartup("Initialize: sentence cache");
        SentenceCache = ProjectManager ? ProjectManager->ExpCache() : nullptr;
    });
    Step();
    Quietly([&] {
        TraceStartup("Initialize: configuration");
        // The configuration comes before the steps that read it: recent projects, tools and
        // toolbar.
        if (AppConfig)
            AppConfig->Load();
        ApplyIGViewerOptions();
    });
    Step();
    Quietly([&] {
        TraceStartup("Initialize: recent projects");
        // Counts the fixed entries of the File menu; what follows from this index on is a recent
        // project. It must be taken before the first project is added.
        FileMenuBase = static_cast<int16_t>(miFile->actions().size());
        // Each added project goes to the top, so the list is stored oldest first: A, B, C gives a
        // menu with C, B, A.
        if (AppConfig)
            for (int i = 0; i < AppConfig->RecentProjects.Count(); ++i)
                AddRecentProject(AppConfig->RecentProjects.Strings(i));
    });
    Step();
    Quietly([&] {
        TraceStartup("Initialize: tools menu");
        BuildToolsMenu();
        Step();
        TraceStartup("Initialize: zoom menu");
        BuildZoomMenu();
        Step();
    });
    // Not guarded.
    TraceStartup("Initialize: toolbar");
    SetToolbarShowHints(AppConfig ? AppConfig->ToolbarShowHints != 0 : true);
    // Accepts 1 to 4; another stored number, or no configuration, gives 1.
    tbToolbar->SetToolbarAlign(static_cast<TToolbarAlign>(AppConfig && AppConfig->ToolbarAlign >= 1 && AppConfig->ToolbarAlign <= 4
                                                              ? AppConfig->ToolbarAlign
                                                              : 1));
    Step();
    // The buttons are configured and arranged before the toolbar is made visible, so the user sees
    // it in its final form.
    tbToolbar->SetConfig(AppConfig ? &AppConfig->Buttons : nullptr);
    tbToolbar->Arrange();
    SetToolbarVisible(AppConfig ? AppConfig->ToolbarVisible != 0 : true);
    Step();
    Quietly([&] {
        TraceStartup("Initialize: hints and status line");
        SetShowHints(AppConfig ? AppConfig->ShowHints != 0 : true);
        setProperty("helpContext", 0);
        // The signals are connected once, even if Initialize runs again; a second connection would
        // run ActiveFormChange twice for each change.
        if (!activeFormWatched_) {
            activeFormWatched_ = true;
            connect(qApp, &QApplication::focusChanged, this, [this] { Handled([&] { ActiveFormChange(); }); });
            connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this] { Handled([&] { ActiveFormChange(); }); });
        }
        Step();
        SetStatusLineVisible(AppConfig ? AppConfig->StatusLineVisible != 0 : true);
    });
    UpdateCaption();
    Step();
    TraceStartup("Initialize: enabled");
    setEnabled(true);
    // The window is the key under which the destructor removes the listener; subscribed_ prevents
    // a second entry.
    if (DatabaseStation && !subscribed_) {
        DatabaseStation->AddListener(this, [this](TRadioStation &S, int16_t &Msg, void *Sender) {
            ListenToRadio(S, Msg, Sender);
        });
        subscribed_ = true;
    }
    TraceStartup("Initialize: subscribed");
    EndProgress();
}

void TMainForm::ShowWelcome()
{
    TraceStartup("ShowWelcome");
    if (!AppConfig || !AppConfig->ShowWelcome)
        return;
    std::string last;
    QList<QAction *> recent = RecentProjectItems();
    // The newest recent project, read back from its menu entry; last stays empty without one.
    if (AppConfig->RecentProjects.Count() >= 1 && !recent.isEmpty())
        last = FromQ(recent.first()->statusTip().mid(kOpenProject.size()));
    TFWelcomeScreen dialog(this, last);
    int result = ExecWelcome ? ExecWelcome(dialog) : dialog.exec();
    // Turned off only when choice 3 finds no last project; then the answer of ShowAtStartup is
    // ignored and the setting stays.
    bool store = true;
    if (result == QDialog::Accepted) {
        // Errors while opening are reported here and do not stop the setting below from being
        // stored.
        Handled([&] {
            switch (dialog.Choice) {
            case 1:
                if (ProjectManager)
                    ProjectManager->NewProject();
                break;
            case 2:
                if (ProjectManager)
                    ProjectManager->OpenProjectDialog();
                break;
            case 3:
                if (last.empty()) {
                    store = false;
                    break;
                }
                // Taken out before loading and put back on success, so a project that fails to
                // load leaves the list.
                if (!recent.isEmpty())
                    RemoveRecentItem(recent.first());
                if (ProjectManager && ProjectManager->LoadProject(last))
                    AddRecentProject(last);
                break;
            default:
                break;
            }
        });
    }
    if (store)
        AppConfig->ShowWelcome = dialog.ShowAtStartup() ? 1 : 0;
    UpdateCaption();
}

// ---- Services ------------------------------------------------------------------------------------

void TMainForm::ShowStatusText(const std::string &Text)
{
    lblGaugeDescription->setText(Cut(Text));
    // Painted at once, because long work may follow without a return to the event loop.
    lblGaugeDescription->repaint();
}

void TMainForm::StartProgress(int32_t Min, int32_t Max, int32_t Position, const std::string &Text)
{
    lblGaugeDescription->setText(Cut(Text));
    // The range is set so that neither bound is refused on the way.
    Gauge->SetMinValue(std::min(Min, Gauge->MinValue()));
    // From 0..20 to 50..60 the minimum stays 0, the maximum becomes 60 and then the minimum rises
    // to 50. From 50..60 to 0..20 the minimum first falls to 0, so the maximum 20 is never below
    // it.
    Gauge->SetMaxValue(Max);
    Gauge->SetMinValue(Min);
    Gauge->SetProgress(Position);
    pnlGauge->show();
    pnlGaugeDescription->repaint();
}

void TMainForm::SetProgress(int32_t Position)
{
    Gauge->SetProgress(Position);
    Gauge->repaint();
}

int32_t TMainForm::GetProgress() const
{
    return Gauge->Progress();
}

void TMainForm::EndProgress()
{
    pnlGauge->hide();
    lblGaugeDescription->clear();
    pnlGaugeDescription->repaint();
}

void TMainForm::UpdateCaption()
{
    // A read-only editor outranks the special mode, as the panel has room for one text.
    if (EditorLocker && EditorLocker->IsReadOnly())
        pnlStatusLine2->setText(QStringLiteral("Readonly"));
    else if (SpecialMode)
        pnlStatusLine2->setText(QStringLiteral("Special Mode"));
    else
        pnlStatusLine2->clear();
    std::string name = ProjectManager ? ProjectManager->ProjectBaseName() : std::string();
    QString caption = QString::fromLatin1(ApplicationTitle);
    if (!name.empty())
        caption += QStringLiteral(" - ") + ToQ(name);
    setWindowTitle(caption);
    // Callers need only this method when both the title and the commands may have changed.
    UpdateCommands();
}

void TMainForm::UpdateCommands()
{
    // Disabling a button can move the focus, and focusChanged leads back here through
    // ActiveFormChange; the flag stops that loop. During customising the buttons are left alone.
    if (UpdatingCommands || tbToolbar->Customizing)
        return;
    // Resets the flag on each way out, also after an exception; otherwise the commands would stay
    // frozen.
    struct Guard {
        bool &Flag;
        explicit Guard(bool &F) : Flag(F) { Flag = true; }
        ~Guard() { Flag = false; }
    } guard(UpdatingCommands);
    ++UpdateCommandsCount;
    // Taken once, so that the actions and the Undo caption below rest on the same state.
    const TCommandPredicates p = CommandPredicates();
    const auto states = ComputeCommandStates(p);
    // states and commands_ come from the same table and match by index; a null entry is a rule
    // without an action.
    for (size_t i = 0; i < states.size() && i < commands_.size(); ++i)
        if (QAction *a = commands_[i].second)
            a->setEnabled(states[i].second);
    UpdateFileCommands();
    // Undo names the last atomic action; while the grammar is locked or there is none the caption
    // stays as it was.
    if (p.G && EditorLocker && !EditorLocker->IsLocked())
        if (QAction *undo = undoItem_)
            undo->setText(UndoCaption(ActiveRepository->LevelNames.Count() > 0
                                          ? ActiveRepository->LevelNames.Strings(ActiveRepository->LevelNames.Count() - 1)
                                          : std::string()));
    UpdateWindowMenu();
    // A button follows its command.
    for (QWidget *c : tbToolbar->Controls())
        if (auto *b = qobject_cast<TToolbarButton *>(c)) {
            // Read from the action and not from the rules, so this must come after the actions
            // have been set. A button without a command is disabled.
            auto *command = b->property("command").value<QAction *>();
            b->setEnabled(command && command->isEnabled());
        }
    UpdateDiagramButtons();
    if (FormConstraints)
        FormConstraints->UpdateButtons();
    if (FAlignRollup)
        FAlignRollup->UpdateButtons();
}

void TMainForm::UpdateDiagramButtons()
{
    TFormDiagramDesigner *d = ActiveDesigner();
    // Without an active diagram the four values are false and the buttons come up. setChecked
    // sends no clicked signal, so the commands are not run.
    const std::pair<const char *, bool> down[] = {
        {"btnIGDDirectUpdate", d && d->GetDirectUpdate()},
        {"btnIGDDatatypes", d && d->GetShowDataTypeInfo()},
        {"btnIGDSubsets", d && d->GetShowSubsetInfo()},
        {"btnIGDInfo", d && d->GetShowIGDInfo()},
    };
    for (const auto &[name, on] : down)
        if (auto *b = tbToolbar->findChild<TToolbarButton *>(QString::fromLatin1(name)))
            b->setChecked(on);
}

void TMainForm::UpdateFileCommands()
{
    QWidget *active = ActiveChild();
    auto *child = dynamic_cast<TFMDIChild *>(active);
    auto *file = dynamic_cast<TFFileMDIChild *>(child);
    // The same conditions as F and PR in CommandPredicates, worked out again because the window
    // itself is needed for its title.
    const bool f = ActiveRepository != nullptr || file;
    const bool pr = child && child->Printable;
    QString saveHint = QStringLiteral("Save");
    if (f) {
        // With a title of "Orders" the entries read "Save Orders", "Save Orders &As..." and
        // "&Close Orders". If no file window is active the name is "IG"; longer titles are cut
        // after 20 characters.
        QString name = file ? ToQ(file->PrintTitle.substr(0, 20)) : QStringLiteral("IG");
        miFileSave->setText(QStringLiteral("Save ") + name);
        miFileSaveAs->setText(QStringLiteral("Save ") + name + QStringLiteral(" &As..."));
        miFileClose->setText(QStringLiteral("&Close ") + name);
        saveHint += QStringLiteral(" ") + name;
    } else {
        miFileSave->setText(QStringLiteral("Save"));
        miFileSaveAs->setText(QStringLiteral("Save &As..."));
        miFileClose->setText(QStringLiteral("&Close"));
    }
    miFilePrint->setText(pr ? QStringLiteral("&Print ") + ToQ(child->PrintTitle) + QStringLiteral("...")
                            : QStringLiteral("&Print"));
    // The tool tips follow the same names as the menu; these two buttons are found by their object
    // names.
    for (QWidget *c : tbToolbar->Controls()) {
        if (c->objectName() == QLatin1String("btnFileSave")) {
            c->setToolTip(saveHint);
            c->setStatusTip(QStringLiteral("Save the contents of the active window."));
        } else if (c->objectName() == QLatin1String("btnPrint")) {
            c->setToolTip(pr ? QStringLiteral("Print ") + ToQ(child->PrintTitle) : QStringLiteral("Print"));
            c->setStatusTip(QStringLiteral("Print the contents of the active window."));
        }
    }
}

void TMainForm::UpdateWindowMenu()
{
    QList<QAction *> items = miWindow->actions();
    // Five arranging entries and the separator come first, so first is 6; with eight slots and
    // "Window List..." there are 15 entries and last is 13. Three windows give shown = 2: entries
    // 9 to 13 are hidden and 6 to 8 filled. Without windows shown is -1 and the eight slots
    // vanish. From the ninth window on, only "Window List..." reaches the rest.
    int first = items.indexOf(miWindowsSeparator) + 1;
    int shown = std::min(kMaxWindowItems - 1, VisibleChildCount() - 1);
    int last = items.size() - 2;
    for (int i = first + shown + 1; i <= last; ++i)
        items[i]->setVisible(false);
    for (int w = 0; w <= shown; ++w) {
        QAction *a = items[first + w];
        QWidget *child = VisibleChild(static_cast<int16_t>(w));
        QString caption = child ? child->windowTitle() : QString();
        a->setText(QStringLiteral("&%1  %2").arg(w + 1).arg(caption));
        a->setStatusTip(QStringLiteral("Activate window: ") + caption);
        // GenericWindowClick gets the window from here. It is a plain pointer, written again on
        // each update.
        a->setData(QVariant::fromValue(static_cast<QObject *>(child)));
        a->setVisible(true);
    }
}

void TMainForm::SetActiveRepository(TMDataBase *DB)
{
    // A database of another type gives null and counts as no active repository.
    ActiveRepository = dynamic_cast<TMG *>(DB);
    UpdateCaption();
}

void TMainForm::ListenToRadio(TRadioStation &Station, int16_t &Msg, void *Sender)
{
    switch (Msg) {
    // A lock changes the mode panel as well, so the caption is updated, which includes the
    // commands; a change of atomic actions touches only the commands.
    case rmEditorLocked:
    case rmEditorUnlocked:
        UpdateCaption();
        break;
    case rmAtomicActionsChanged:
        UpdateCommands();
        break;
    default:
        break;
    }
}

void TMainForm::ActiveFormChange()
{
    // UpdateCommands returns at once when it is already at work, but the project manager is still
    // told.
    UpdateCommands();
    if (ProjectManager)
        ProjectManager->SelectActiveEntry();
}

QList<QAction *> TMainForm::RecentProjectItems() const
{
    QList<QAction *> items = miFile->actions();
    QList<QAction *> recent;
    // Stops after five even while a sixth entry is present, which AddRecentProject then removes.
    for (int i = FileMenuBase; i < items.size() && i < FileMenuBase + kMaxRecent; ++i)
        recent.append(items[i]);
    return recent;
}

void TMainForm::AddRecentProject(const std::string &Path)
{
    // An empty path adds nothing; RemoveRecentItem uses this to have the rest renumbered.
    if (!Path.empty()) {
        QString path = ToQ(Path);
        // Absolute paths are compared and stored, so the same project given by a relative path is
        // found again and not entered twice.
        QString full = QFileInfo(path).absoluteFilePath();
        QAction *found = nullptr;
        for (QAction *a : RecentProjectItems())
            if (a->statusTip().mid(kOpenProject.size()) == full) {
                found = a;
                break;
            }
        QList<QAction *> items = miFile->actions();
        // Without recent projects top is null, and insertAction then appends at the end of the
        // menu.
        QAction *top = FileMenuBase < items.size() ? items[FileMenuBase] : nullptr;
        if (found) {
            if (found != top) {
                miFile->removeAction(found);
                miFile->insertAction(top, found);
            }
        } else {
            // Four blanks keep the place of the number that is set below.
            auto *a = new QAction(QStringLiteral("    ") + QFileInfo(path).fileName(), miFile);
            a->setStatusTip(kOpenProject + full);
            connect(a, &QAction::triggered, this, [this, a] { Handled([&] { GenericFileOpenClick(a); }); });
            miFile->insertAction(top, a);
        }
    }
    QList<QAction *> recent = RecentProjectItems();
    miSeparatorFH->setVisible(!recent.isEmpty());
    // The prefix always has four characters, an ampersand, one digit and two blanks, so mid(4)
    // removes the old number or the blanks and leaves the file name.
    for (int i = 0; i < recent.size(); ++i)
        recent[i]->setText(QStringLiteral("&%1  ").arg(i + 1) + recent[i]->text().mid(4));
    QList<QAction *> items = miFile->actions();
    // The oldest entries are at the end. deleteLater is used because this can run inside the click
    // handler of one of these actions.
    for (int i = items.size() - 1; i >= FileMenuBase + kMaxRecent; --i) {
        miFile->removeAction(items[i]);
        items[i]->deleteLater();
    }
}

void TMainForm::RemoveRecentItem(QAction *Item)
{
    // The action may be the one whose click is being handled, so it leaves the menu now and is
    // deleted later.
    miFile->removeAction(Item);
    Item->deleteLater();
    AddRecentProject(std::string());
}

void TMainForm::GenericFileOpenClick(QAction *Item)
{
    // The path is copied first, because the entry may be gone after CloseProject.
    std::string path = FromQ(Item->statusTip().mid(kOpenProject.size()));
    QPointer<QAction> clicked(Item);
    if (ProjectManager)
        ProjectManager->CloseProject(false);
    // The entry is removed only if it still exists and is still a recent project. It comes back on
    // top if loading succeeds; a project that cannot be loaded stays off the list.
    if (clicked && RecentProjectItems().contains(clicked.data()))
        RemoveRecentItem(clicked.data());
    if (ProjectManager && ProjectManager->LoadProject(path))
        AddRecentProject(path);
}

void TMainForm::BuildToolsMenu()
{
    // actions() returns a copy, so entries can be removed during the loop.
    for (QAction *a : miTools->actions()) {
        miTools->removeAction(a);
        a->deleteLater();
    }
    if (!AppConfig || AppConfig->Tools.empty()) {
        QAction *none = Item(miTools, "miToolsNonInstalled", QStringLiteral("No Tools Installed"),
                             QStringLiteral("Choose Options+Tools to install your own tools."));
        none->setEnabled(false);
        return;
    }
    for (const auto &tool : AppConfig->Tools) {
        // A title of "-" becomes a separator, which also counts as a menu entry. So the menu
        // position equals the index in Tools: with A, - and B, B is entry 2 and Tools[2].
        if (tool->Title == "-") {
            miTools->addSeparator();
            continue;
        }
        QAction *a = miTools->addAction(ToQ(tool->Title));
        a->setStatusTip(ToQ(tool->Hint));
        connect(a, &QAction::triggered, this, [this, a] { Handled([&] { GenericToolClick(a); }); });
    }
}

void TMainForm::GenericToolClick(QAction *Item)
{
    // The position is the tool's index only because BuildToolsMenu adds exactly one entry per
    // tool.
    int index = miTools->actions().indexOf(Item);
    if (index < 0)
        return;
    // A handler set here replaces the normal start of the tool completely.
    if (OnRunTool) {
        OnRunTool(index);
        return;
    }
    if (!AppConfig || index >= int(AppConfig->Tools.size()))
        return;
    TToolRunHost host = ToolRunHost ? ToolRunHost() : ShellToolRunHost();
    // Only an empty directory is filled in, so a host with its own ProgramDir keeps it.
    if (host.ProgramDir.empty() && SystemInfo)
        host.ProgramDir = SystemInfo->ProgramDir;
    RunTool(*AppConfig->Tools[index], host);
}

void TMainForm::BuildZoomMenu()
{
    QList<QAction *> items = pmZoom->actions();
    // Removes the factors of an earlier call; the last three entries stay. On the first call there
    // are only these three, and nothing is removed.
    for (int i = 0; i < items.size() - 3; ++i) {
        pmZoom->removeAction(items[i]);
        items[i]->deleteLater();
    }
    miPopupZoomSeparator->setVisible(true);
    // Each factor is put in front of the others, so counting down from 9 leaves "50%" at the top
    // and "400%" just above the separator.
    for (int i = 9; i >= 0; --i) {
        QString caption = QString::fromLatin1(kZoomCaptions[i]);
        QList<QAction *> now = pmZoom->actions();
        auto *a = new QAction(caption, pmZoom);
        a->setStatusTip(QStringLiteral("Zoom: ") + caption);
        // The index, not the percentage, is what SetZoomIndex and the check mark in CmdIGDZoom
        // use.
        a->setData(i);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, a] { Handled([&] { GenericZoomClick(a); }); });
        pmZoom->insertAction(now.isEmpty() ? nullptr : now.first(), a);
    }
}

void TMainForm::GenericZoomClick(QAction *Item)
{
    if (TFormDiagramDesigner *d = ActiveDesigner())
        d->SetZoomIndex(Item->data().toInt());
}

void TMainForm::GenericWindowClick(QAction *Item)
{
    auto *child = qobject_cast<QWidget *>(Item->data().value<QObject *>());
    if (!child)
        return;
    ShowChildForm(child);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(child->parentWidget())) {
        // Restored first, so that the window is open when it becomes the active one.
        if (sub->isMinimized())
            sub->showNormal();
        mdiArea_->setActiveSubWindow(sub);
    }
}

// Counts sub-windows that hold a widget not marked as "destroying". VisibleChild must use the same
// test, so that the indexes from 0 to this count less one are valid.
int16_t TMainForm::VisibleChildCount() const
{
    if (!mdiArea_)
        return 0;
    int n = 0;
    for (QMdiSubWindow *sub : mdiArea_->subWindowList())
        if (sub->widget() && !sub->widget()->property("destroying").toBool())
            ++n;
    return static_cast<int16_t>(n);
}

QWidget *TMainForm::VisibleChild(int16_t Index) const
{
    if (!mdiArea_ || Index < 0)
        return nullptr;
    // Most recently active first, as the windows stand on the screen.
    QList<QMdiSubWindow *> subs = mdiArea_->subWindowList(QMdiArea::ActivationHistoryOrder);
    // ActivationHistoryOrder lists the latest window last, so the list is turned round and index 0
    // is the most recently active window.
    std::reverse(subs.begin(), subs.end());
    int i = 0;
    for (QMdiSubWindow *sub : subs) {
        if (!sub->widget() || sub->widget()->property("destroying").toBool())
            continue;
        if (i++ == Index)
            return sub->widget();
    }
    return nullptr;
}

void TMainForm::ApplicationHandleException(const std::exception &E)
{
    // The splash window could cover the message below. Deleting a null pointer does nothing.
    delete SplashForm; // clears SplashForm
    SplashForm = nullptr;
    // EAbort ends an operation silently, so there is nothing to report.
    if (dynamic_cast<const EAbort *>(&E))
        return;
    try {
        // This runs inside the catch clauses of Handled, so a failing message box must not throw
        // out of it.
        UserDialogs().MessageDlg(E.what(), mtWarning, mbOK);
    } catch (...) {
    }
}

void TMainForm::SaveConfiguration()
{
    TraceStartup("SaveConfiguration");
    if (!AppConfig)
        return;
    // isVisibleTo ignores whether the main window itself is shown; the window may already be
    // closed when the destructor saves, and isVisible would then store both bars as hidden.
    AppConfig->ToolbarVisible = tbToolbar->isVisibleTo(this) ? 1 : 0;
    AppConfig->StatusLineVisible = pnlStatusLine->isVisibleTo(this) ? 1 : 0;
    AppConfig->ShowHints = showHints_ ? 1 : 0;
    AppConfig->ToolbarShowHints = toolbarShowHints_ ? 1 : 0;
    AppConfig->ToolbarAlign = tbToolbar->ToolbarAlign;
    // The IG viewer's own toggles.
    AppConfig->IGViewerExpressionsVisible = IGViewerOptions().ExpressionsVisible ? 1 : 0;
    AppConfig->IGViewerShowPictures = IGViewerOptions().ShowPictures ? 1 : 0;
    AppConfig->RecentProjects.Clear();
    QList<QAction *> recent = RecentProjectItems();
    // Written from the bottom of the menu up, so oldest first, the order Initialize needs to
    // rebuild the same menu.
    for (int i = static_cast<int>(recent.size()) - 1; i >= 0; --i)
        AppConfig->RecentProjects.Add(FromQ(recent[i]->statusTip().mid(kOpenProject.size())));
    AppConfig->Save();
}

void TMainForm::BeginBusy()
{
    // Calls may nest: only the first sets the cursor and only the last EndBusy takes it away.
    if (busy_++ == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TMainForm::EndBusy()
{
    // An EndBusy without its BeginBusy is ignored, so the count stays at 0 or above.
    if (busy_ > 0 && --busy_ == 0)
        QApplication::restoreOverrideCursor();
}

// The leading :: calls the free function; without it the method would call itself without end.
void TMainForm::ProcessPaintMessages()
{
    ::ProcessPaintMessages();
}

bool TMainForm::Terminating() const
{
    return ApplicationTerminating();
}

void TMainForm::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TMainForm::WaitMessage()
{
    // Waits until an event arrives if none is pending, where ProcessMessages returns at once.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

std::vector<TDirectSyncWindow *> TMainForm::DiagramWindows()
{
    std::vector<TDirectSyncWindow *> windows;
    // In the order of creation, so the result does not depend on which window is active. A
    // sub-window without an inner widget is tested itself.
    if (mdiArea_)
        for (QMdiSubWindow *sub : mdiArea_->subWindowList(QMdiArea::CreationOrder))
            if (auto *w = dynamic_cast<TDirectSyncWindow *>(sub->widget() ? sub->widget() : sub))
                windows.push_back(w);
    return windows;
}

bool TMainForm::GLRAutoSync() const { return AppConfig && AppConfig->GLRAutoSync != 0; }

QString TMainForm::GaugeDescription() const
{
    return lblGaugeDescription->text();
}

bool TMainForm::GaugeVisible() const
{
    return pnlGauge->isVisibleTo(pnlGaugeDescription);
}

QString TMainForm::ModeText() const
{
    return pnlStatusLine2->text();
}

QString TMainForm::HintText() const
{
    return pnlStatusLine1->text();
}

void TMainForm::SetShowHints(bool On)
{
    showHints_ = On;
    // Keeps the menu mark right when Initialize calls this with the stored value. Switching off
    // also clears a hint that is still displayed.
    miStatusShowHints->setChecked(On);
    if (!On)
        pnlStatusLine1->clear();
}

void TMainForm::DockToolbar(TToolbarAlign Align)
{
    // The toolbar must leave its old cell before it gets a new one. At the top and bottom it spans
    // three columns, at the sides only the row of the MDI area. On the first call it is in no
    // cell, and nothing is removed.
    frameGrid_->removeWidget(tbToolbar);
    switch (Align) {
    case alBottom:
        frameGrid_->addWidget(tbToolbar, 3, 0, 1, 3);
        break;
    case alLeft:
        frameGrid_->addWidget(tbToolbar, 2, 0);
        break;
    case alRight:
        frameGrid_->addWidget(tbToolbar, 2, 2);
        break;
    default:
        frameGrid_->addWidget(tbToolbar, 1, 0, 1, 3);
        break;
    }
}

QRect TMainForm::DockBounds() const
{
    return frameGeometry();
}

void TMainForm::BuildToolbarButtons()
{
    struct Button {
        const char *Name;
        // The number given to SetOrderNr; the table itself is not in this order, as the buttons
        // shown at first come before the hidden ones.
        int16_t Order;
        bool Shown;
        const char *Hint;
        QAction *Command;
    };
    // Gives null for an unknown name; such a button stays disabled and gets no connection.
    auto action = [&](const char *Name) { return findChild<QAction *>(QString::fromLatin1(Name)); };
    const Button buttons[] = {
        {"btnNewPrj", 1, true, "New Project|Create a new project.", miFileNewPrj},
        {"btnOpenPrj", 2, true, "Open Project|Open an existing project.", miFileOpenPrj},
        {"btnSavePrj", 3, true, "Save Project|Save the current project.", miFileSavePrj},
        {"btnFileOpen", 6, true, "Open File|Open an existing file.", miFileOpen},
        {"btnFileSave", 7, true, "Save File|Save the contents of the active window.", miFileSave},
        {"btnPrint", 8, true, "Print|Print the contents of the active window.", miFilePrint},
        {"btnNewIG", 11, true, "New IG|Create a new Information Grammar.", action("miFileNewIG")},
        {"btnNewIGD", 12, true, "New IGD|Create a new Information Grammar Diagram.", action("miFileNewIGD")},
        {"btnNewExpression", 14, true, "New Expression|Enter a new expression.", action("miExpressionNew")},
        {"btnChecks", 16, true, "Check and Correct IG|Check and correct the active information grammar.",
         action("miMetaGrammarChecks")},
        {"btnGLR", 17, true, "Grouping/Lexicalizing/Reducing|Show the Grouping / Lexicalizing / Reducing (GLR) window.",
         action("miMetaGrammarGLR")},
        {"btnPlugIns", 18, true, "Plug-in Modules|Invoke one of the Plug-in modules.", action("miPlugins")},
        {"btnUndo", 23, true, "Undo|Undo the last repository transaction.", action("miEditUndo")},
        {"btnTables", 25, true, "Repository Rollup|Show the Repository Rollup palette.", action("miViewTablesRollup")},
        {"btnUndoList", 26, true, "Undo List Rollup|Show the Undo List Rollup palette.", action("miViewUndoList")},
        {"btnOTFTs", 27, true, "OTFT Palette|Show the Object type / fact type palette.", action("miViewOTFTs")},
        {"btnContraints", 28, true, "Constraint Rollup|Show the Constraint Rollup palette.", action("miViewConstraintRollup")},
        {"btnAlign", 29, true, "Alignment Rollup|Show the Alignment Rollup palette.", action("miAlignmentRollup")},
        {"btnIGDConfigure", 32, true, "Configure IGD|Configure the IGD properties.", action("actIGDConfigure")},
        {"btnIGDSynchronize", 33, true, "Synchronize|Synchronize the active diagram with the active IG.", action("actIGDSynchronize")},
        {"btnIGDDirectUpdate", 34, true, "Direct update|Turn direct update of the active IGD on/off.", action("actIGDDirectUpdate")},
        {"btnIGDZoomIn", 39, true, "Zoom in|Zoom in on the IGD.", action("actIGDZoomIn")},
        {"btnIGDZoomOut", 40, true, "Zoom out|Zoom out on the IGD.", action("actIGDZoomOut")},
        {"btnInfo", 4, false, "Properties|Show properties of the selected file in the Project Manager.",
         action("actFileProperties")},
        {"btnEnvConfig", 9, false, "Configuration|Change the environment options.", action("miOptionsEnvironment")},
        {"btnSCEditor", 15, false, "SC Editor|Edit the subset constraints.", action("miSCEditor")},
        {"btnCut", 20, false, "Cut|Cut data to the clipboard.", action("miEditCut")},
        {"btnCopy", 21, false, "Copy|Copy data to the clipboard.", action("miEditCopy")},
        {"btnPaste", 22, false, "Paste|Paste data from the clipboard.", action("miEditPaste")},
        {"btnIGDExport", 31, false, "Export IGD|Export the contents of the active IGD.", action("actIGDExport")},
        {"btnIGDDatatypes", 36, false, "Datatype Information|Show or hide the Datatype information.", action("actIGDDatatypes")},
        {"btnIGDSubsets", 37, false, "SC Information|Show or hide the Subset Constraints information.", action("actIGDSubsets")},
        {"btnIGDInfo", 38, false, "IGD Information|Show or hide IGD information.", action("actIGDInfo")},
        {"btnIGDZoom", 41, false, "Zoom|Zoom in/out on the IGD.", action("actIGDZoom")},
        {"btnWindowHTile", 42, false, "Tile Horizontally|Horizontally arrange windows without overlap.",
         action("miWindowHTile")},
        {"btnWindowVTile", 43, false, "Tile Vertically|Vertically arrange windows without overlap.",
         action("miWindowVTile")},
        {"btnWindowCascade", 44, false, "Cascade|Arrange windows to overlap.", action("miWindowCascade")},
        {"btnWindowArrange", 45, false, "Arrange Icons|Arrange window icons at bottom of main window.",
         action("miWindowArrange")},
        {"btnWindowMinimize", 46, false, "Minimize All|Minimize all windows.", action("miWindowMinimize")},
        {"btnHelp", 48, false, "Help|Show context-sensitive help.", action("miHelpTopicSearch")},
    };
    for (const Button &def : buttons) {
        auto *b = new TToolbarButton(tbToolbar);
        b->setObjectName(QString::fromLatin1(def.Name));
        b->SetOrderNr(def.Order);
        b->OnToolbar = def.Shown;
        QString hint = QString::fromLatin1(def.Hint);
        // "New IG|Create a new Information Grammar." gives the tool tip "New IG", the rest as
        // status text and "Ne" as the button's text.
        b->setToolTip(hint.section(QChar('|'), 0, 0));
        b->setStatusTip(hint.section(QChar('|'), 1));
        b->setText(hint.section(QChar('|'), 0, 0).left(2));
        // UpdateCommands reads this property to copy the command's enabled state to the button.
        b->setProperty("command", QVariant::fromValue(def.Command));
        b->setEnabled(def.Command && def.Command->isEnabled());
        // Taken after setEnabled, so both start with the same state.
        b->SavedEnabled = b->isEnabled();
        // Lets eventFilter hold back tool tips when they are switched off.
        b->installEventFilter(this);
        // The switches stay down while their state is on.
        static const char *const switches[] = {"btnIGDDirectUpdate", "btnIGDDatatypes", "btnIGDSubsets", "btnIGDInfo"};
        for (const char *name : switches)
            if (b->objectName() == QLatin1String(name))
                b->setCheckable(true);
        // The click triggers the menu action, so menu and button share one handler; a disabled
        // action ignores trigger.
        if (def.Command)
            connect(b, &QToolButton::clicked, def.Command, &QAction::trigger);
    }
}

void TMainForm::SetToolbarShowHints(bool On)
{
    toolbarShowHints_ = On;
    // The tips stay on the buttons; eventFilter stops them while the flag is off.
    miToolbarShowTooltips->setChecked(On);
}

void TMainForm::SetToolbarVisible(bool On)
{
    tbToolbar->setVisible(On);
}

void TMainForm::SetStatusLineVisible(bool On)
{
    pnlStatusLine->setVisible(On);
}

void TMainForm::ApplyHint(const QString &Hint)
{
    // Leaving an item sends an empty hint, which empties the label as well.
    if (showHints_)
        pnlStatusLine1->setText(LongHint(Hint));
    else
        pnlStatusLine1->clear();
}

void TMainForm::ActivateFromOtherInstance()
{
    TraceStartup("Activated");
    // Restored as it was before it was minimised (maximised, usually).
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    // Shown, raised and activated, since the window may be hidden, covered or without the focus.
    show();
    raise();
    activateWindow();
    if (OnActivated)
        OnActivated();
}

bool TMainForm::event(QEvent *E)
{
    // Caught here because QMainWindow would show the tip as a temporary message and cover the
    // labels of the status line.
    if (E->type() == QEvent::StatusTip) {
        ApplyHint(static_cast<QStatusTipEvent *>(E)->tip());
        return true;
    }
    // A request for an update that arrives as an event; it is handled like a change of the active
    // window.
    if (E->type() == UM_UPDATECOMMANDS) {
        Handled([&] { ActiveFormChange(); });
        return true;
    }
    return QMainWindow::event(E);
}

bool TMainForm::FormCloseQuery()
{
    // An exception is the only sign here that the project did not close. EAbort keeps the window
    // open without a message and must be caught before std::exception, whose handler shows the
    // error.
    try {
        if (ProjectManager)
            ProjectManager->CloseProject(true);
        return true;
    } catch (const EAbort &) {
        return false;
    } catch (const std::exception &e) {
        ApplicationHandleException(e);
        return false;
    }
}

// FormCloseQuery is tested last because it closes the project; that must not happen when the
// toolbar tests already refuse.
void TMainForm::closeEvent(QCloseEvent *E)
{
    // Nothing closes the frame while the toolbar is being customised or disabled.
    if (tbToolbar->Customizing || !tbToolbar->isEnabled() || !FormCloseQuery()) {
        E->ignore();
        return;
    }
    TraceStartup("MainForm closed");
    E->accept();
    // Ends the event loop explicitly, even if other windows are still open.
    QCoreApplication::quit();
}

bool TMainForm::eventFilter(QObject *Watched, QEvent *E)
{
    // Returning true drops the event, so the button shows no tip.
    if (E->type() == QEvent::ToolTip && qobject_cast<TToolbarButton *>(Watched) && !toolbarShowHints_)
        return true;
    if (mdiArea_ && Watched == mdiArea_->viewport()) {
        // Toolbar controls dragged off the toolbar in customise mode are dropped here.
        if (E->type() == QEvent::DragEnter || E->type() == QEvent::DragMove) {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both.
            auto *d = static_cast<QDragMoveEvent *>(E);
            // Only a toolbar control dragged during customising is accepted. Other drags are
            // refused, and the MDI area sees neither.
            if (tbToolbar->Customizing && DroppedToolbarControl(d->mimeData()))
                d->acceptProposedAction();
            else
                d->ignore();
            return true;
        }
        if (E->type() == QEvent::Drop) {
            auto *d = static_cast<QDropEvent *>(E);
            // Outside customising control is null, and the drop has no effect but is still
            // consumed.
            if (QWidget *control = tbToolbar->Customizing ? DroppedToolbarControl(d->mimeData()) : nullptr) {
                tbToolbar->RemoveButton(control);
                d->acceptProposedAction();
            }
            return true;
        }
    }
    if (mdiArea_ && Watched == mdiArea_->viewport() && E->type() == QEvent::MouseButtonDblClick) {
        auto *m = static_cast<QMouseEvent *>(E);
        // Needs Shift, Ctrl and Alt together, with the right button held during the left
        // double-click; the keypad flag is ignored. Only SpecialMode changes here, and the status
        // line shows it at the next UpdateCaption.
        Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
        if (m->button() == Qt::LeftButton && m->buttons() == (Qt::LeftButton | Qt::RightButton) &&
            (m->modifiers() & ~Qt::KeypadModifier) == all) {
            SpecialMode = !SpecialMode;
            return true;
        }
    }
    return QMainWindow::eventFilter(Watched, E);
}
