#pragma once
// The Plug-in Modules dialog: the generator plug-ins found in the modules folder, their
// description and help, and a run of the chosen one on the open grammar. The output of a relational
// run goes to the project and is opened, its saved log shown, through PluginHost() (pluginhost.h);
// the file and directory dialogs of a run are ExportDialogs() (glr/implschema.h).
#include <memory>
#include <string>
#include <vector>

#include "glr/pluginbind.h"
#include "ui/fbasic.h"

class QCheckBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class TMG;

class TFormDDL : public TFBasic {
    Q_OBJECT
public:
    // Make it with TFBasic::Create<TFormDDL>(...) and show it modally. Grammar is borrowed and may
    // be nullptr (no grammar open: nothing can be invoked).
    TFormDDL(QWidget *AOwner, TMG *AGrammar);
    ~TFormDDL() override;

    // Info and Help need a selected module; Invoke a selected module and an open grammar.
    void UpdateButtons();
    // The module scan, once, when the dialog is first shown.
    void FormActivate();
    // Fills the module list from ModulesDir.
    void ScanModules();
    void lbLibrariesClick();
    void lbLibrariesDblClick();
    void btnInfoClick();
    void btnHelpClick();
    void btnInvokeClick();
    void RunRelationalExport(const TLibraryInfoRec &Info);
    void RunRepositoryExport(const TLibraryInfoRec &Info);

    // The selected module's line, nullptr when none is selected.
    TInfoWrapper *SelectedModule() const;
    // The help file of a plug-in: its library path with the extension ".html".
    static std::string HelpFileName(const std::string &LibraryPath);

    TMG *Grammar; // borrowed, may be nullptr
    // The folder scanned: the program's modules folder unless changed before the first showing.
    std::string ModulesDir;
    // One per line of lbLibraries, in its order.
    std::vector<std::unique_ptr<TInfoWrapper>> Modules;

    QFrame *pnlLibraries;
    QLabel *pnlLibrariesTop;
    QListWidget *lbLibraries;
    QPushButton *btnInvoke;
    QPushButton *btnInfo;
    QPushButton *btnHelp;
    QPushButton *btnClose;
    QCheckBox *cbShowResult;
    QCheckBox *cbShowLogfile;

protected:
    void Close() override;
    void showEvent(QShowEvent *E) override;
    void keyPressEvent(QKeyEvent *E) override;

private:
    void FillList();
    bool activated_ = false;
};
