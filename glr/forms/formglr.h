#pragma once
// The GLR window: the three operations with their options as check boxes and a Run button that
// carries out a GLR run (glr/glrrun.h) on the active grammar. There is at most one such window:
// FormGLR holds it. It cannot be closed while a run is going on.
#include <functional>
#include <memory>
#include <string>

#include "glr/forms/glrdialogs.h"
#include "glr/glrrun.h"
#include "ui/fchild.h"

class QAction;
class QCheckBox;
class QFrame;
class QMenu;
class QPushButton;
class TExpCache;
class TMG;

class TFormGLR : public TFMDIChild {
    Q_OBJECT
public:
    // Make it with TFBasic::Create<TFormGLR>(...). MG and ExpCache are borrowed. Sets FormGLR.
    TFormGLR(QWidget *AOwner, TMG *AMG, TExpCache *AExpCache);
    // Clears FormGLR.
    ~TFormGLR() override;

    // Only while no run is going on.
    bool CanClose() override;

    void btnOkClick();
    void btnCloseClick();
    void cbClick();
    void UpdateRunButton();
    void miOptionsClick();
    void miPropertiesClick();

    // The check boxes as the run's choices.
    TGLRChoices Choices() const;

    TMG *MG;             // borrowed
    TExpCache *ExpCache; // borrowed

    // What a run needs beyond this window (the project, the integrity check window, the key and
    // column-fix editors); borrowed. It is DefaultEnvironment, which saves the grammar files, offers
    // no check window and shows the key and column-fix editors, until the shell sets its own.
    TGLRDialogsEnvironment DefaultEnvironment;
    TGLRRunHost *Environment = &DefaultEnvironment;
    // The project options dialog on its "GLR" page and the environment options dialog on its
    // "Tasks" page; the shell provides them.
    std::function<void()> OnProjectOptions;
    std::function<void()> OnEnvironmentOptions;

    QFrame *pnlOptions;
    QCheckBox *cbGrouping;
    QCheckBox *cbGStepbyStep;
    QCheckBox *cbSubtypes;
    QCheckBox *cbGProposal;
    QCheckBox *cbLexicalizing;
    QCheckBox *cbLProposal;
    QCheckBox *cbReducing;
    QCheckBox *cbRStepbyStep;
    QCheckBox *cbRProposal;
    QPushButton *btnOk;
    QPushButton *btnClose;
    QMenu *pmGLR;
    QAction *miOptions;
    QAction *miProperties;

protected:
    void FormCreate() override;
    void contextMenuEvent(QContextMenuEvent *E) override;

private:
    class THost;
    std::unique_ptr<THost> host_;
};

// The one GLR window, nil while there is none.
extern TFormGLR *FormGLR;
