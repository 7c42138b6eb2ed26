/*
 * Puts one grouping or reducing question at a time into a small MDI child and hands the answer
 * back to the engine as a number. MakeGLRStepWindow creates the form and wraps it in a
 * TStepWindow, which is the engine's handle on it. For a question, AskRole or AskFactType fills
 * the preview and the caption and ShowQuestion brings the window to the front; a button then
 * stores its code in the form and signals the task. The form does not end itself: destroying the
 * handle frees it.
 */
#include "glr/forms/fstepbystep.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "glr/forms/glrpreview.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/valuetexts.h"
#include "platform/exceptions.h"
#include "ui/resources.h"
#include "ui/uiservices.h"
#include "ui/uitext.h"

namespace {

constexpr int FormWidth = 522;
constexpr int FormHeight = 240;
constexpr int CaptionHeight = 20;
constexpr int PreviewZoom = 44;

QPushButton *Button(QWidget *Parent, const char *Name, const char *Caption, int Index)
{
    auto *b = new QPushButton(QString::fromLatin1(Caption), Parent);
    b->setObjectName(QString::fromLatin1(Name));
    // Six buttons 80 wide with gaps of 6: the last one, Index 5, runs from 434 to 514 and fits the
    // form's 522.
    b->setGeometry(4 + Index * 86, 208, 80, 25);
    b->setAutoDefault(false);
    return b;
}

TGLRPreviewStyle StepPreviewStyle()
{
    TGLRPreviewStyle s;
    s.DisplayTuples = false;
    s.FactNamePosition = 1;
    s.DisplayInterConstraints = false;
    return s;
}

} // namespace

TFormStepByStep::TFormStepByStep(QWidget *AOwner, int16_t AWindowID, uint16_t ATaskID, TMG *AMG,
                                 TExpCache *AExpCache, TTaskManager *ATaskManager)
    : TFMDIChild(AOwner, AWindowID), MG(AMG), ExpCache(AExpCache), TaskManager(ATaskManager), TaskID(ATaskID)
{
    SetBorderIcons(biSystemMenu | biMinimize);
    setGeometry(60, 60, FormWidth, FormHeight);
    // Equal lower and upper limits fix the size, which the hard-coded positions below rely on.
    SetSizeLimits(FormWidth, FormWidth, FormHeight, FormHeight);
    // Stays false while the engine holds the window; ~TStepWindow sets it just before it frees the
    // form.
    MayClose = false;

    pnlView = new QFrame(this);
    pnlView->setObjectName(QStringLiteral("pnlView"));
    pnlView->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlView->setGeometry(4, 4, FormWidth - 8, 198);
    pnlCaption = new QLabel(pnlView);
    pnlCaption->setObjectName(QStringLiteral("pnlCaption"));
    pnlCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pnlCaption->setGeometry(4, 0, pnlView->width() - 8, CaptionHeight);

    btnYes = Button(this, "btnYes", "&Yes", 0);
    btnYes->setDefault(true);
    btnNo = Button(this, "btnNo", "&No", 1);
    btnYestoall = Button(this, "btnYestoall", "Yes to &all", 2);
    btnNotoall = Button(this, "btnNotoall", ATaskID == 1 ? "N&o to all" : "&N&o to all", 3);
    btnBack = Button(this, "btnBack", "&Undo", 4);
    btnCancel = Button(this, "btnCancel", "Cancel", 5);

    connect(btnYes, &QPushButton::clicked, this, [this] { btnYesClick(); });
    connect(btnNo, &QPushButton::clicked, this, [this] { btnNoClick(); });
    connect(btnYestoall, &QPushButton::clicked, this, [this] { btnYestoallClick(); });
    connect(btnNotoall, &QPushButton::clicked, this, [this] { btnNotoallClick(); });
    connect(btnBack, &QPushButton::clicked, this, [this] { btnBackClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TFormStepByStep::FormCreate()
{
    setProperty("helpContext", TaskID == 1 ? 2233 : 2234);
    if (IconResourceExists("ICO_GLR")) {
        QIcon icon = LoadIconResource("ICO_GLR");
        setWindowIcon(icon);
        FormFrame()->setWindowIcon(icon);
    }
}

void TFormStepByStep::SetAnswer(uint8_t Value)
{
    // The answer is stored before the signal, because the waiting engine may read it as soon as
    // the task is signalled. After ~TStepWindow has cleared TaskManager, a late click stores its
    // code and wakes nobody.
    Answer = Value;
    if (TaskManager)
        TaskManager->SignalTask(TaskID);
}

// The codes are what the engine reads and do not follow the button order: btnBack is the fifth
// button but answers 3, btnYestoall the third but answers 4.
void TFormStepByStep::btnYesClick() { SetAnswer(1); }
void TFormStepByStep::btnNoClick() { SetAnswer(2); }
void TFormStepByStep::btnYestoallClick() { SetAnswer(4); }
void TFormStepByStep::btnNotoallClick() { SetAnswer(5); }
void TFormStepByStep::btnBackClick() { SetAnswer(3); }

void TFormStepByStep::btnCancelClick()
{
    // Qt does not support exceptions that leave a slot, so whatever Close throws is reported here.
    try {
        Close();
    } catch (const std::exception &e) {
        HandleFormException(e);
    } catch (...) {
        HandleUnknownFormException();
    }
}

void TFormStepByStep::Close() { SetAnswer(6); }

void TFormStepByStep::CenterView()
{
    if (!ScrollBoxDrawing)
        return;
    QScrollBar *bar = ScrollBoxDrawing->horizontalScrollBar();
    bar->setValue((bar->minimum() + bar->maximum()) / 2);
}

// ---- grouping

TFormStepByStepGrouping::TFormStepByStepGrouping(QWidget *AOwner, TMG *AMG, TExpCache *AExpCache,
                                                 TTaskManager *ATaskManager)
    : TFormStepByStep(AOwner, WindowIDs::StepByStepGrouping, 1, AMG, AExpCache, ATaskManager)
{
    setObjectName(QStringLiteral("FormStepByStepGrouping"));
    setWindowTitle(QStringLiteral("Step-by-step Grouping"));
    ScrollBoxDrawing = new QScrollArea(pnlView);
    ScrollBoxDrawing->setObjectName(QStringLiteral("ScrollBoxDrawing"));
    ScrollBoxDrawing->setGeometry(2, CaptionHeight, pnlView->width() - 4, pnlView->height() - CaptionHeight - 2);
    ScrollBoxDrawing->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ScrollBoxDrawing->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBoxDrawing->setWidgetResizable(false);
    // The page has to fit between the frame and the permanent horizontal bar, since the vertical
    // bar is off. The area is 198 - 20 - 2 = 176 high, so a bar of 15 and a frame of 1 leave 159.
    // Its width is 510, so the page gets 1020 and can be scrolled.
    const int pageHeight = ScrollBoxDrawing->height() - ScrollBoxDrawing->horizontalScrollBar()->sizeHint().height() -
                           2 * ScrollBoxDrawing->frameWidth();
    Preview = MakeGLRPreview(ScrollBoxDrawing, *MG, ExpCache, 2 * ScrollBoxDrawing->width(), pageHeight, PreviewZoom,
                             StepPreviewStyle());
    Preview->SetZoomUnit(PreviewZoom);
    ScrollBoxDrawing->setWidget(Preview->Widget());
    CenterView();
}

void TFormStepByStepGrouping::AskRole(int32_t RoleNo)
{
    TIntRole *r = MG->Roles->FindByNumber(RoleNo);
    if (!r)
        throw Exception("Internal Error : Cannot find role " + RoleNumberToText(RoleNo) + " in MG.");
    const std::string factType = r->PartOfFT;
    const std::string player = r->PlayedByOT;
    Preview->Clear();
    CenterView();
    const int w = Preview->Widget()->width();
    const int h = Preview->Widget()->height();
    // Places the pair side by side, a little above the middle. On a page of 1020 by 159 the fact
    // type stands at x 383, the player at x 637, and both at y 72.
    const int y = h / 2 - h / 20;
    Preview->AddOTFT(factType, w / 2 - w / 8, y, -1);
    Preview->AddOTFT(player, w / 2 + w / 8, y, 1);
    Preview->ShowOnlyRole(RoleNo);
    pnlCaption->setText(ToQ("Group role " + RoleNumberToText(RoleNo) + " into fact type " + player + "."));
}

// ---- reducing

TFormStepByStepReducing::TFormStepByStepReducing(QWidget *AOwner, TMG *AMG, TExpCache *AExpCache,
                                                 TTaskManager *ATaskManager)
    : TFormStepByStep(AOwner, WindowIDs::StepByStepReducing, 2, AMG, AExpCache, ATaskManager)
{
    setObjectName(QStringLiteral("FormStepByStepReducing"));
    setWindowTitle(QStringLiteral("Step-by-step Reducing"));
    // The page fills the panel under the question.
    Preview = MakeGLRPreview(pnlView, *MG, ExpCache, pnlView->width() - 4, pnlView->height() - CaptionHeight - 2,
                             PreviewZoom, StepPreviewStyle());
    Preview->SetZoomUnit(PreviewZoom);
    // No scroll area positions this page, so it is moved below the caption by hand.
    Preview->Widget()->move(2, CaptionHeight);
}

void TFormStepByStepReducing::AskFactType(const std::string &Name)
{
    TIntOFType *t = MG->OFTypes->FindByName(Name);
    if (!t)
        throw Exception("Internal Error : Cannot find object type / fact type " + Name + " in MG.");
    const std::string name = t->Name;
    Preview->Clear();
    Preview->AddOTFT(name, Preview->Widget()->width() / 2, Preview->Widget()->height() / 2);
    pnlCaption->setText(ToQ("Reduce fact type " + name + "."));
}

// ---- the engine's side

namespace {

// Joins the engine's interface to a form. Form is a QPointer, which Qt sets to null when the form
// is destroyed, for example together with its owner, so each method copes with a form that is
// gone.
class TStepWindow : public TGLRStepWindow {
public:
    explicit TStepWindow(TFormStepByStep *AForm) : Form(AForm) {}
    ~TStepWindow() override
    {
        if (!Form)
            return;
        // Cuts the tie to the engine first, so that no later click signals a task manager that may
        // be gone, then allows the close, and frees the form last.
        Form->TaskManager = nullptr;
        Form->MayClose = true;
        Form->FormFrame()->hide();
        Form->Free();
    }
    void AskRole(int32_t RoleNo) override
    {
        if (auto *g = qobject_cast<TFormStepByStepGrouping *>(Form.data()))
            g->AskRole(RoleNo);
    }
    void AskFactType(const std::string &Name) override
    {
        if (auto *r = qobject_cast<TFormStepByStepReducing *>(Form.data()))
            r->AskFactType(Name);
    }
    void ShowQuestion() override
    {
        if (!Form)
            return;
        ++Form->QuestionCount;
        QWidget *frame = Form->FormFrame();
        frame->show();
        Form->show();
        frame->raise();
        frame->activateWindow();
    }
    // Without a form the answer is Cancel, so a run whose window has vanished does not go on
    // unasked.
    uint8_t Answer() const override { return Form ? Form->Answer : 6; }

    QPointer<TFormStepByStep> Form;
};

} // namespace

std::unique_ptr<TGLRStepWindow> MakeGLRStepWindow(uint16_t Kind, TMG &MG, TExpCache *ExpCache,
                                                  TTaskManager &TaskManager)
{
    TMDIFrame *mdi = MDIFrame();
    QWidget *owner = mdi ? mdi->FrameWindow() : nullptr;
    TFormStepByStep *form = nullptr;
    // Any Kind other than 1 gives the reducing window.
    if (Kind == 1)
        form = TFBasic::Create<TFormStepByStepGrouping>(owner, &MG, ExpCache, &TaskManager);
    else
        form = TFBasic::Create<TFormStepByStepReducing>(owner, &MG, ExpCache, &TaskManager);
    form->FormFrame()->show();
    form->show();
    // The caller owns the result, and destroying it frees the form.
    return std::make_unique<TStepWindow>(form);
}

TFormStepByStep *StepWindowForm(TGLRStepWindow *Window)
{
    auto *w = dynamic_cast<TStepWindow *>(Window);
    return w ? w->Form.data() : nullptr;
}
