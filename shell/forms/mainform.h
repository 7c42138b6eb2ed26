#pragma once
// The program's MDI frame window: menus, toolbar, status line with the progress gauge, the recent
// projects in the File menu, the Tools menu, the Window menu, the zoom popup, and the services that
// every other window calls (progress, status text, caption and command refresh, the active grammar
// and the sentence cache).
#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/services.h"
#include "shell/forms/toolbar.h"
#include "shell/settings/toolrun.h"
#include "ui/uiservices.h"

class QAction;
class QDialog;
class TFFileMDIChild;
class TFormDiagramDesigner;
class QPoint;
class QFrame;
class QLabel;
class QMdiArea;
class QMenu;
class QGridLayout;
class QWidget;
class TExpCache;
class THGauge;
class TMG;
class TRadioStation;
class TSingleInstance;
class TFWelcomeScreen;

// The states the enabling rules of the main window's commands are made of.
struct TCommandPredicates {
    bool P = false;  // a project is open
    bool G = false;  // an IG is active
    bool F = false;  // G, or the active child is a file window
    bool D = false;  // the active child is a diagram designer
    bool W = false;  // D and the diagram is not read-only
    bool PR = false; // the active child is printable
    bool N = false;  // child windows are open
    bool E = false;  // G and the grammar is neither locked nor read-only
    bool U = false;  // G, the lock free and an atomic action to undo
    bool A = false;  // the focused control is an enabled edit or expression edit box
    bool C = false;  // A with a selection
    bool ClipboardText = false;
};
// The enabled state of every command the rules decide, by the item's name, in menu order.
// Toolbar buttons follow their command.
std::vector<std::pair<std::string, bool>> ComputeCommandStates(const TCommandPredicates &S);
// The Undo item's caption for an action name (empty: none left).
QString UndoCaption(const std::string &ActionName);

class TMainForm : public QMainWindow, public TShellServices, public TMDIFrame, public TToolbarDock {
    Q_OBJECT
public:
    // Builds the frame disabled and runs the creation handler (FormCreate). When another instance
    // of the program runs, the creation handler hands over to it: HandedOver is then set and the
    // caller ends the program.
    explicit TMainForm(QWidget *Parent = nullptr, TSingleInstance *Instance = nullptr);
    // The destruction handler: unsubscribes, and saves the configuration unless starting, when
    // AutoSaveDesktop is set.
    ~TMainForm() override;

    // Fields of the frame.
    bool UpdatingCommands = false;
    TMG *ActiveRepository = nullptr;     // borrowed
    TExpCache *SentenceCache = nullptr;  // borrowed
    int16_t FileMenuBase = 0;
    bool Starting = true;
    bool HandedOver = false;

    // Start-up.
    void Initialize();
    void ShowWelcome();

    // Services.
    void ShowStatusText(const std::string &Text);
    void StartProgress(int32_t Min, int32_t Max, int32_t Position, const std::string &Text) override;
    void SetProgress(int32_t Position) override;
    int32_t GetProgress() const;
    void EndProgress() override;
    void SetStatusText(const std::string &Text) override { ShowStatusText(Text); }
    void UpdateCaption();
    void UpdateCommands() override;
    // Also reached through the shell services; a database that is not a grammar counts as none.
    void SetActiveRepository(TMDataBase *DB) override;
    void ListenToRadio(TRadioStation &Station, int16_t &Msg, void *Sender);
    void ActiveFormChange();
    void AddRecentProject(const std::string &Path);
    void BuildToolsMenu();
    void BuildZoomMenu();
    int16_t VisibleChildCount() const;
    QWidget *VisibleChild(int16_t Index) const;
    // The application's exception handler: frees the splash window, then shows the message in a
    // warning box (nothing for EAbort); an exception while showing it is swallowed.
    void ApplicationHandleException(const std::exception &E);
    // Saves the configuration after taking the toolbar, status line and recent projects into it.
    void SaveConfiguration();

    // Busy cursor and message pumping for long operations.
    void BeginBusy() override;
    void EndBusy() override;
    void ProcessPaintMessages() override;
    bool Terminating() const override;
    void ProcessMessages() override;
    void WaitMessage() override;
    std::vector<TDirectSyncWindow *> DiagramWindows() override;
    bool GLRAutoSync() const override;

    // TMDIFrame
    QMdiArea *MDIClient() override { return mdiArea_; }
    QWidget *FrameWindow() override { return this; }

    // TToolbarDock
    void DockToolbar(TToolbarAlign Align) override;
    QRect DockBounds() const override;
    void SetHintsOn(bool On) override { SetShowHints(On); }

    // Controls, by their names.
    QMdiArea *mdiArea_ = nullptr;
    TToolbar *tbToolbar = nullptr;
    QWidget *pnlStatusLine = nullptr;
    QLabel *pnlStatusLine1 = nullptr;
    QFrame *pnlGaugeDescription = nullptr;
    QLabel *lblGaugeDescription = nullptr;
    QFrame *pnlGauge = nullptr;
    THGauge *Gauge = nullptr;
    QLabel *pnlStatusLine2 = nullptr;
    QFrame *pnlMenuSeparator = nullptr;
    QMenu *miFile = nullptr, *miEdit = nullptr, *miView = nullptr, *miTasks = nullptr, *miOptions = nullptr,
          *miTools = nullptr, *miWindow = nullptr, *miHelp = nullptr;
    QAction *miFileNewPrj = nullptr, *miFileOpenPrj = nullptr, *miFileSavePrj = nullptr,
            *miFileSavePrjAs = nullptr, *miFileClosePrj = nullptr, *miFileOpen = nullptr, *miFileSave = nullptr,
            *miFileSaveAs = nullptr, *miFileClose = nullptr, *miAddFile = nullptr, *miFilePrint = nullptr,
            *miFilePrintSetup = nullptr, *miFileExit = nullptr, *miSeparatorFH = nullptr;
    QAction *miWindowsSeparator = nullptr, *miWindowWindowList = nullptr;
    QMenu *pmMainForm = nullptr, *pmToolbar = nullptr, *pmStatusLine = nullptr, *pmZoom = nullptr;
    QAction *miPopupZoomSeparator = nullptr, *miPopupZoomIn = nullptr, *miPopupZoomout = nullptr;
    QAction *miPopupWindowList = nullptr, *miPopupNextWindow = nullptr, *miPopupPreviousWindow = nullptr,
            *miPopupShowToolbar = nullptr, *miPopupShowStatusline = nullptr, *miToolbarShowTooltips = nullptr,
            *miStatusShowHints = nullptr;

    // What the frame's status panels show.
    QString GaugeDescription() const;
    bool GaugeVisible() const;
    QString ModeText() const;
    QString HintText() const;
    // The recent-project entries, topmost first.
    QList<QAction *> RecentProjectItems() const;
    // Sets the frame's fly-over hints (the status line shows hints only while on).
    void SetShowHints(bool On);
    bool ShowHints() const { return showHints_; }
    // The toolbar's tooltips flag.
    bool ToolbarShowHints() const { return toolbarShowHints_; }
    void SetToolbarShowHints(bool On);
    void SetToolbarVisible(bool On);
    void SetStatusLineVisible(bool On);

    // Runs a Tools menu item in place of the built-in run. Empty by default.
    std::function<void(int ToolIndex)> OnRunTool;
    // Opens the zoom popup at a screen point; empty: without waiting. Tests answer here.
    std::function<void(QMenu &Popup, const QPoint &At)> ShowZoomPopup;
    // What a Tools menu run needs of the open documents (file names, saves); empty: none.
    std::function<TToolRunHost()> ToolRunHost;
    // Shows the welcome dialog modally and returns its result; empty: exec(). Tests answer here.
    std::function<int(TFWelcomeScreen &Dialog)> ExecWelcome;
    // The number of UpdateCommands passes that ran (not the nested ones).
    int UpdateCommandsCount = 0;
    // Called once the message loop runs and whenever another start handed over to this one.
    std::function<void()> OnActivated;

    // Brings the frame to the front (a later start handed over).
    void ActivateFromOtherInstance();

    // The predicates of the current state.
    TCommandPredicates CommandPredicates() const;
    // The active MDI child, nil when none.
    QWidget *ActiveChild() const;
    // The active MDI child when it is a diagram designer, else nil.
    TFormDiagramDesigner *ActiveDesigner() const;
    // The window Save, Save As and Close act on: the active child when it is a file window, else
    // the IG viewer; nil when neither exists.
    TFFileMDIChild *TargetFileWindow() const;
    // Runs a modal dialog that a command opens; empty: exec(). Tests answer here.
    std::function<int(QDialog &Dialog)> ExecModal;

    // The commands.
    void CmdNewProject();
    void CmdOpenProject();
    void CmdSaveProject();
    void CmdSaveProjectAs();
    void CmdCloseProject();
    void CmdNewIG();
    void CmdNewIGD();
    void CmdNewExpressionFile();
    void CmdOpenFile();
    void CmdSave();
    void CmdSaveAs();
    void CmdClose();
    void CmdAddFile();
    void CmdPrint();
    void CmdPrintSetup();
    void CmdUndo();
    void CmdCut();
    void CmdCopy();
    void CmdPaste();
    void CmdShowProjectManager();
    void CmdShowIGViewer();
    void CmdShowExpressionTree();
    void CmdRepositoryRollup();
    void CmdUndoListRollup();
    void CmdOTFTPalette();
    // The constraint and alignment palettes: created once, shown and unrolled, following the active
    // designer.
    void CmdConstraintRollup();
    void CmdAlignmentRollup();
    void CmdFactTypeDocumentation();
    void CmdTableDocumentation();
    void CmdNewExpression();
    void CmdSCEditor();
    void CmdChecks();
    void CmdGLR();
    void CmdRegenerateExpressions();
    void CmdPlugins();
    void CmdFileProperties();
    // Options: the project options dialog (modal), and the environment options dialog on Page
    // (0 Preferences, 1 Toolbar), created once and shown without waiting.
    void OptionsProjectClick();
    void OptionsEnvironmentClick(int Page);
    // The default diagram style in the diagram properties dialog; on OK it goes back into the
    // configuration.
    void CmdOptionsDiagram();
    // The diagram commands of the toolbar; each acts only when the active child is a designer.
    void CmdIGDConfigure();
    void CmdIGDDatatypes();
    void CmdIGDSubsets();
    void CmdIGDInfo();
    void CmdIGDDirectUpdate();
    void CmdIGDSynchronize();
    void CmdIGDZoomIn();
    void CmdIGDZoomOut();
    // Checks the zoom step of the active designer and opens the zoom popup under the Zoom button.
    void CmdIGDZoom();
    void CmdIGDExport();

protected:
    bool event(QEvent *E) override;
    void closeEvent(QCloseEvent *E) override;
    bool eventFilter(QObject *Watched, QEvent *E) override;

private:
    void FormCreate(TSingleInstance *Instance);
    void BuildMenus();
    void BuildStatusLine();
    void BuildPopups();
    void BuildToolbarButtons();
    void UpdateWindowMenu();
    void UpdateFileCommands();
    void UpdateDiagramButtons();
    // Points the palettes' hooks at the active designer and the active grammar.
    void BindPalettes();
    void GenericFileOpenClick(QAction *Item);
    void GenericWindowClick(QAction *Item);
    void GenericZoomClick(QAction *Item);
    void GenericToolClick(QAction *Item);
    void RemoveRecentItem(QAction *Item);
    void ApplyHint(const QString &Hint);
    void Step();
    bool FormCloseQuery();

    bool showHints_ = true;
    bool toolbarShowHints_ = true;
    bool subscribed_ = false;
    bool activeFormWatched_ = false;
    int busy_ = 0;
    QList<QAction *> windowItems_;
    // The commands the rules decide, by name; looked up once, as a refresh can come while a child
    // window is being destroyed.
    std::vector<std::pair<std::string, QAction *>> commands_;
    QAction *undoItem_ = nullptr;
    QGridLayout *frameGrid_ = nullptr;
};

// The program's one main window; nullptr while there is none.
extern TMainForm *MainForm;
// The application title, "Tarvek Duvizire".
extern const char *const ApplicationTitle;
// "ORVANDE.HLP".
extern const char *const ApplicationHelpFile;
