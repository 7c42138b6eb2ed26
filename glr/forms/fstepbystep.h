#pragma once
// The step windows of step-by-step grouping and reducing: the candidate in a small preview, a
// one-line question and six answer buttons. A button stores its answer and signals the window's
// task to the engine's task manager, which waits for it while the message loop runs; closing the
// window answers Cancel. The engine frees the window (glr/glrsteps.h); MakeGLRStepWindow is the
// factory that a step-by-step run registers.
#include <cstdint>
#include <memory>
#include <string>

#include "glr/glrsteps.h"
#include "ui/fchild.h"

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class TGLRPreview;

class TFormStepByStep : public TFMDIChild {
    Q_OBJECT
public:
    // MG, ExpCache and TaskManager are borrowed. TaskID 1 grouping, 2 reducing.
    TFormStepByStep(QWidget *AOwner, int16_t AWindowID, uint16_t ATaskID, TMG *AMG, TExpCache *AExpCache,
                    TTaskManager *ATaskManager);

    void btnYesClick();
    void btnNoClick();
    void btnYestoallClick();
    void btnNotoallClick();
    void btnBackClick();
    void btnCancelClick();
    // Answers Cancel (6) and signals; the window stays until the engine frees it.
    void Close() override;
    // The view shows the middle of the page.
    void CenterView();

    TMG *MG;
    TExpCache *ExpCache;
    TTaskManager *TaskManager; // borrowed; nullptr once the engine let the window go
    TGLRPreview *Preview = nullptr;
    uint8_t Answer = 0;
    const uint16_t TaskID;
    // The questions shown so far.
    int QuestionCount = 0;

    QFrame *pnlView;
    QLabel *pnlCaption;
    QScrollArea *ScrollBoxDrawing = nullptr; // grouping only
    QPushButton *btnYes;
    QPushButton *btnNo;
    QPushButton *btnYestoall;
    QPushButton *btnNotoall;
    QPushButton *btnBack;
    QPushButton *btnCancel;

protected:
    void FormCreate() override;
    void SetAnswer(uint8_t Value);
};

class TFormStepByStepGrouping : public TFormStepByStep {
    Q_OBJECT
public:
    // Make it with TFBasic::Create<TFormStepByStepGrouping>(...).
    TFormStepByStepGrouping(QWidget *AOwner, TMG *AMG, TExpCache *AExpCache, TTaskManager *ATaskManager);
    // The role and its player in the preview and the question; raises Exception for a role number
    // that is not in the grammar.
    void AskRole(int32_t RoleNo);
};

class TFormStepByStepReducing : public TFormStepByStep {
    Q_OBJECT
public:
    TFormStepByStepReducing(QWidget *AOwner, TMG *AMG, TExpCache *AExpCache, TTaskManager *ATaskManager);
    // The type in the preview and the question; raises Exception for a type that is not in the
    // grammar.
    void AskFactType(const std::string &Name);
};

// The engine's step window of Kind (1 grouping, 2 reducing) as one of the windows above, in the
// main window's MDI client when there is one.
std::unique_ptr<TGLRStepWindow> MakeGLRStepWindow(uint16_t Kind, TMG &MG, TExpCache *ExpCache,
                                                  TTaskManager &TaskManager);
// The window behind a step window that MakeGLRStepWindow made; nullptr for another kind.
TFormStepByStep *StepWindowForm(TGLRStepWindow *Window);
