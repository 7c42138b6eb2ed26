#pragma once
// The two options dialogs: "Environment Options" (the environment options of the configuration,
// the expression font and the toolbar layout; one modeless instance that disables the other windows
// while it is open) and "Project Options" (the open project's options, or the defaults for new
// projects, and the three directories of the INI file; modal).
#include <QDialog>
#include <QFont>
#include <QListWidget>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/streamhelpers.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TExpEditBox;
class TMainForm;
class TToolbarButton;

// Conversions between the configuration's font record and Qt's font.
QFont FontRecordToQFont(const TFont &Font);
// Name (cut to 31 characters), size in points and style from Font; colour and pitch from Base.
TFont QFontToFontRecord(const QFont &Font, const TFont &Base);

// The toolbar's command list: one row per button, drawn as a button face with the command's text,
// and a drag source of the buttons onto the toolbar.
class TCommandListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TCommandListBox(QWidget *Parent = nullptr);
    int ItemHeight = 28;
    std::vector<TToolbarButton *> Buttons; // one per row, borrowed
    TToolbarButton *ButtonAt(int Row) const;

protected:
    void startDrag(Qt::DropActions Actions) override;
};

class TOptionsEnvironmentDialog : public QDialog {
    Q_OBJECT
public:
    enum { pgPreferences = 0, pgToolbar = 1, pgTasks = 2 };
    // Works on MainForm (its toolbar, status line and hints) and AppConfig.
    explicit TOptionsEnvironmentDialog(TMainForm *AMainForm);
    ~TOptionsEnvironmentDialog() override;

    QPointer<TMainForm> Main;
    QTabWidget *nbPages;
    QCheckBox *cbDesktopToolbar, *cbDesktopStatus, *cbDesktopHints, *cbToolbarShowHints, *cbDesktopAutoActivate,
        *cbDesktopAutoOpen, *cbShowWelcome, *cbAutoSaveDesktop, *cbUndoAfterSave;
    QButtonGroup *rgToolbarAlignment;
    TCommandListBox *lbCommands;
    QLabel *imgSeparator;
    QLabel *lblToolbarInfo;
    QPushButton *btnResetToolbar;
    QCheckBox *cbQEAutoSync, *cbQESpacesAsDots, *cbGLRShowWarning, *cbGLRAutoSync;
    QPushButton *btnFont;
    TExpEditBox *eFontTest;
    QPushButton *btnOK, *btnCancel, *btnHelp;
    // The font dialog's font, stored on OK.
    TFont DialogFont;
    int HelpContext = 2223;

    // Shows Page as a click on its tab does.
    void SelectPage(int Page);
    // The font dialog's result: the dialog keeps it, the sample takes it when it is 3 to 27 points.
    void FontChosen(const TFont &Font);
    void ResetToolbar();
    void OK();
    void Cancel();

    // The font dialog; replaced in tests. True with the chosen font.
    static std::function<bool(QWidget *Parent, QFont &Font)> &FontDialog();

protected:
    void closeEvent(QCloseEvent *E) override;
    bool eventFilter(QObject *Watched, QEvent *E) override;

private:
    void PageChanged(int Page);
    void FillCommandList();
    void Closing();
    std::vector<QPointer<QWidget>> disabled_;
    bool closed_ = false;
    uint8_t alignAtOpen_ = 1;
};

// The one Environment Options dialog; nullptr when none is open.
extern TOptionsEnvironmentDialog *OptionsEnvironmentDialog;
// Creates the dialog when none is open, selects Page (-1: the page shown), and shows it in front.
TOptionsEnvironmentDialog *ShowEnvironmentOptions(int Page = -1);

class TOptionsProjectDialog : public QDialog {
    Q_OBJECT
public:
    enum { pgExpressions = 0, pgGLR = 1, pgDocumentation = 2, pgDirectories = 3 };
    explicit TOptionsProjectDialog(QWidget *Parent);

    QTabWidget *nbPages;
    QCheckBox *cbQEPreserveCapital, *cbQEAutoRoleAssign, *cbQEConfirmExps, *cbQEConfirmLabels, *cbQEEmptyExps;
    QCheckBox *cbGLRDatatypes, *cbGLRClearPop, *cbGLRAutoColFix, *cbGLRAutoKey;
    QButtonGroup *rgColumnNameAlgo;
    QSpinBox *spFactNrTuples, *spTableNrTuples;
    QLineEdit *ePrjDir, *eCfgDir, *eExpDir;
    QPushButton *btnOK, *btnCancel, *btnHelp;
    int HelpContext = 2310;
    bool ForProject = false; // the open project's options, else the defaults

    void SelectPage(int Page);
    // Stores the controls' values (the OK button).
    void OK();
};

// Runs the Project Options dialog modally on Page; true after OK.
bool ExecuteProjectOptions(int Page = TOptionsProjectDialog::pgExpressions);
