/*
 * Offers the options of a GLR run and carries the run out from its Run button. The check boxes are
 * gathered into one set of choices and handed to a TGLRRun, which talks back through THost:
 * caption, repaint and raising act on this window, other requests go on to the environment. During
 * a run the options and both buttons are disabled and MayClose is false, and all of that is put
 * back whether the run succeeds or throws.
 */
#include "glr/forms/formglr.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>

#include "glr/forms/fstepbystep.h"
#include "glr/glrsteps.h"
#include "platform/exceptions.h"
#include "ui/resources.h"
#include "ui/uiservices.h"
#include "ui/uitext.h"

TFormGLR *FormGLR = nullptr;

// The run's surroundings: the caption and the front are this window's, the rest is the
// environment's.
class TFormGLR::THost : public TGLRRunHost {
public:
    explicit THost(TFormGLR &AForm) : Form(AForm) {}
    // Looked up at each call, so an environment set after construction takes effect, and a null
    // pointer falls back to DefaultEnvironment.
    TGLRRunHost &Env() { return Form.Environment ? *Form.Environment : Form.DefaultEnvironment; }

    void SetCaption(const std::string &Caption) override { Form.setWindowTitle(ToQ(Caption)); }
    void Repaint() override { Form.repaint(); }
    void BringToFront() override
    {
        Form.FormFrame()->raise();
        Form.FormFrame()->activateWindow();
    }
    bool DeriveDataTypesOption() override { return Env().DeriveDataTypesOption(); }
    bool ClearPopulationOption() override { return Env().ClearPopulationOption(); }
    void SaveElementaryIG(TMG &MG) override { Env().SaveElementaryIG(MG); }
    bool CheckWindowOpen() override { return Env().CheckWindowOpen(); }
    void PrepareCheckWindow(TMG &MG, uint32_t Scope, const std::string &Comment) override
    {
        Env().PrepareCheckWindow(MG, Scope, Comment);
    }
    void ShowCheckResults(const std::vector<TGLRCheckLine> &Lines, int32_t Errors, int32_t Warnings) override
    {
        Env().ShowCheckResults(Lines, Errors, Warnings);
    }
    void CheckWindowToFront() override { Env().CheckWindowToFront(); }
    void MinimiseCheckWindow() override { Env().MinimiseCheckWindow(); }
    void EditColumnFixes(TMG &MG, TExpCache *ExpCache) override { Env().EditColumnFixes(MG, ExpCache); }
    void EditPrimaryKeys(TMG &MG, TExpCache *ExpCache) override { Env().EditPrimaryKeys(MG, ExpCache); }

    TFormGLR &Form;
};

namespace {

QCheckBox *Box(QWidget *Parent, const char *Name, const char *Caption, int X, int Y, bool Checked)
{
    auto *b = new QCheckBox(QString::fromLatin1(Caption), Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setGeometry(X, Y, 150, 17);
    b->setChecked(Checked);
    return b;
}

QPushButton *Button(QWidget *Parent, const char *Name, const char *Caption, const QRect &R)
{
    auto *b = new QPushButton(QString::fromLatin1(Caption), Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setGeometry(R);
    return b;
}

} // namespace

// The host is created before the window is fully built. That works because THost's constructor
// merely stores the reference and uses no member of the form.
TFormGLR::TFormGLR(QWidget *AOwner, TMG *AMG, TExpCache *AExpCache)
    : TFMDIChild(AOwner, WindowIDs::GLR), MG(AMG), ExpCache(AExpCache), host_(std::make_unique<THost>(*this))
{
    FormGLR = this;
    setObjectName(QStringLiteral("FormGLR"));
    setStatusTip(QStringLiteral("Click on the Run button to start the GLR algorithm."));
    setProperty("helpContext", 2219);
    SetBorderIcons(biSystemMenu | biMinimize);
    setGeometry(40, 40, 176, 212);
    // The limits repeat the size set above, which keeps the window at 176 by 212; the children
    // have fixed positions and do not follow a resize.
    SetSizeLimits(176, 176, 212, 212);
    setWindowTitle(ToQ(GLRCaptionIdle));

    pnlOptions = new QFrame(this);
    pnlOptions->setObjectName(QStringLiteral("pnlOptions"));
    pnlOptions->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlOptions->setGeometry(4, 4, 168, 172);
    // Operations stand at x 6 and their options at x 22. Rows are 17 pixels apart within a group
    // and 22 between groups: 55 + 22 puts "Lexicalize" at 77. The last box ends at 150 + 17 = 167,
    // inside the panel's height of 172.
    cbGrouping = Box(pnlOptions, "cbGrouping", "&Group", 6, 4, true);
    cbGStepbyStep = Box(pnlOptions, "cbGStepbyStep", "Step-by-step", 22, 21, false);
    cbSubtypes = Box(pnlOptions, "cbSubtypes", "Subtypes", 22, 38, true);
    cbGProposal = Box(pnlOptions, "cbGProposal", "Group proposal", 22, 55, false);
    cbLexicalizing = Box(pnlOptions, "cbLexicalizing", "&Lexicalize", 6, 77, true);
    cbLProposal = Box(pnlOptions, "cbLProposal", "Lexicalise proposal", 22, 94, false);
    cbReducing = Box(pnlOptions, "cbReducing", "&Reduce", 6, 116, true);
    cbRStepbyStep = Box(pnlOptions, "cbRStepbyStep", "Step-by-step", 22, 133, false);
    cbRProposal = Box(pnlOptions, "cbRProposal", "Reduce proposal", 22, 150, false);

    btnOk = Button(this, "btnOk", "&Run", QRect(4, 182, 80, 25));
    btnOk->setDefault(true);
    btnClose = Button(this, "btnClose", "Close", QRect(92, 182, 80, 25));

    pmGLR = new QMenu(this);
    pmGLR->setObjectName(QStringLiteral("pmGLR"));
    miOptions = pmGLR->addAction(QStringLiteral("&Options..."));
    miOptions->setObjectName(QStringLiteral("miOptions"));
    miProperties = pmGLR->addAction(QStringLiteral("&Properties..."));
    miProperties->setObjectName(QStringLiteral("miProperties"));
    miProperties->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
    // The menu is a context menu that is normally hidden; adding the action to the window itself
    // lets Alt+Return work without opening it.
    addAction(miProperties);

    // The clicked signal comes from the user's clicks and not from setChecked, so code that
    // changes a box must call UpdateRunButton itself.
    for (QCheckBox *b : {cbGrouping, cbGStepbyStep, cbSubtypes, cbGProposal, cbLexicalizing, cbLProposal, cbReducing,
                         cbRStepbyStep, cbRProposal})
        connect(b, &QCheckBox::clicked, this, [this] { cbClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(miOptions, &QAction::triggered, this, [this] { miOptionsClick(); });
    connect(miProperties, &QAction::triggered, this, [this] { miPropertiesClick(); });
    UpdateRunButton();
}

TFormGLR::~TFormGLR()
{
    // The constructor overwrites FormGLR without a test, so an older window that goes away later
    // must not clear the pointer to a newer one.
    if (FormGLR == this)
        FormGLR = nullptr;
}

void TFormGLR::FormCreate()
{
    // Without the icon resource both the form and its frame keep the icon they have.
    if (IconResourceExists("ICO_GLR")) {
        QIcon icon = LoadIconResource("ICO_GLR");
        setWindowIcon(icon);
        FormFrame()->setWindowIcon(icon);
    }
}

// The Close button doubles as the running flag: btnOkClick disables it before the run and enables
// it afterwards.
bool TFormGLR::CanClose() { return btnClose->isEnabled(); }

void TFormGLR::contextMenuEvent(QContextMenuEvent *E) { pmGLR->popup(E->globalPos()); }

// Reads the ticks regardless of whether a box is enabled. With "Group" off and its "Step-by-step"
// still ticked, Grouping is false but GStepByStep is true.
TGLRChoices TFormGLR::Choices() const
{
    TGLRChoices c;
    c.Grouping = cbGrouping->isChecked();
    c.GStepByStep = cbGStepbyStep->isChecked();
    c.Subtypes = cbSubtypes->isChecked();
    c.GProposal = cbGProposal->isChecked();
    c.Lexicalizing = cbLexicalizing->isChecked();
    c.LProposal = cbLProposal->isChecked();
    c.Reducing = cbReducing->isChecked();
    c.RStepByStep = cbRStepbyStep->isChecked();
    c.RProposal = cbRProposal->isChecked();
    return c;
}

void TFormGLR::UpdateRunButton()
{
    // Disabling keeps the tick, so an option returns as it was when its operation is chosen again.
    // The three proposal boxes are left alone and can be ticked without their operation.
    cbGStepbyStep->setEnabled(cbGrouping->isChecked());
    cbSubtypes->setEnabled(cbGrouping->isChecked());
    cbRStepbyStep->setEnabled(cbReducing->isChecked());
    btnOk->setEnabled(Choices().AnyChosen());
}

void TFormGLR::cbClick() { UpdateRunButton(); }

void TFormGLR::btnCloseClick()
{
    // Exceptions are handled here because they must not pass through Qt's signal delivery into the
    // event loop.
    try {
        Close();
    } catch (const std::exception &e) {
        HandleFormException(e);
    } catch (...) {
        HandleUnknownFormException();
    }
}

void TFormGLR::miOptionsClick()
{
    // Calling an empty std::function would throw, so the menu item does nothing until a handler is
    // set.
    if (OnProjectOptions)
        OnProjectOptions();
}

void TFormGLR::miPropertiesClick()
{
    if (OnEnvironmentOptions)
        OnEnvironmentOptions();
}

void TFormGLR::btnOkClick()
{
    // While the run goes on the window stays, and nothing of it can be chosen.
    MayClose = false;
    btnClose->setEnabled(false);
    pnlOptions->setEnabled(false);
    btnOk->setEnabled(false);
    // Step-by-step phases ask in the step windows.
    const TStepWindowFactory previous = StepWindowFactory();
    SetStepWindowFactory(MakeGLRStepWindow);
    try {
        TGLRRun run(MG, ExpCache, *host_);
        // The choices are read once, before the run starts.
        run.Choices = Choices();
        run.Run();
    } catch (const std::exception &e) {
        // The exception is dealt with here and goes no further, so the lines that restore the
        // factory and the window are reached after a failed run too.
        HandleFormException(e);
    } catch (...) {
        HandleUnknownFormException();
    }
    SetStepWindowFactory(previous);
    // The run may have changed the caption through THost::SetCaption.
    setWindowTitle(ToQ(GLRCaptionIdle));
    pnlOptions->setEnabled(true);
    btnClose->setEnabled(true);
    MayClose = true;
    // Run is not simply enabled again; its state is worked out from the check boxes, as after a
    // click.
    UpdateRunButton();
}
