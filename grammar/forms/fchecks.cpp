/*
 * Runs the integrity rules over a grammar and lists the outcome, a heading line per rule with its
 * messages below. Run drives it: during Execute the rule set calls back into RuleStart,
 * RuleMessage and RuleProgress, and messages wait in PendingMessages until FinishRuleLine puts
 * them under the heading at RuleLine. The check works inside an atomic action that is undone
 * unless corrections are needed and the user agrees. While Rules is set a run is in progress,
 * which blocks Run and Prepare and turns Close into a cancel. ShowResults fills the same list from
 * ready-made lines.
 */
#include "grammar/forms/fchecks.h"

#include <QEvent>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <exception>

#include "engine/services.h"
#include "expressions/igchanges.h"
#include "expressions/igintegrity.h"
#include "grammar/editlock.h"
#include "grammar/igdatabase.h"
#include "platform/exceptions.h"
#include "platform/stringlist.h"
#include "ui/flbdlg.h"
#include "ui/listboxes.h"
#include "ui/resources.h"
#include "ui/uiservices.h"
#include "ui/uitext.h"

// Points to the window constructed last, and is null again once that window is destroyed.
TFChecks *FChecks = nullptr;

namespace {

const QColor Maroon(128, 0, 0);

// Every line of the result list is drawn by the form.
class TResultDelegate : public QStyledItemDelegate {
public:
    // The form is also the delegate's parent and deletes it, so form_ stays valid as long as the
    // delegate is used.
    TResultDelegate(TFChecks *Form, int ItemHeight) : QStyledItemDelegate(Form), form_(Form), height_(ItemHeight) {}
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        // lbResultDrawItem changes the pen and font of a painter shared by all rows, so its state
        // is put back after each row.
        Painter->save();
        form_->lbResultDrawItem(*Painter, Index.row(), Option.rect, Option.state & QStyle::State_Selected);
        Painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &) const override
    {
        return QSize(Option.rect.width(), height_);
    }

private:
    TFChecks *form_;
    int height_;
};

// The paint box behind the counts.
class TCountPaintBox : public QWidget {
public:
    TCountPaintBox(QWidget *Parent, TFChecks *Form) : QWidget(Parent), form_(Form) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        form_->PaintCountIcons(p);
    }

private:
    TFChecks *form_;
};

QLabel *Label(QWidget *Parent, const char *Name, const char *Text)
{
    auto *l = new QLabel(QString::fromLatin1(Text), Parent);
    l->setObjectName(QString::fromLatin1(Name));
    // These labels are placed by hand without a layout, so they need their real size before
    // positions are computed from it.
    l->adjustSize();
    return l;
}

QPushButton *Button(QWidget *Parent, const char *Name, const char *Text, const QRect &R)
{
    auto *b = new QPushButton(QString::fromLatin1(Text), Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setGeometry(R);
    return b;
}

// Purple pixels become transparent, so the icon suits both a normal and a highlighted row.
QPixmap StatusBitmap(const char *Name)
{
    return WithTransparentColor(TResBitmap::CreateFromResource(Name), PurpleColor());
}

} // namespace

TFChecks::TFChecks(QWidget *AOwner, TMG *AIG, TExpCache *AExpCache, uint32_t AScope, const std::string &Comment)
    : TFMDIChild(AOwner, WindowIDs::Checks), IG(AIG), ExpCache(AExpCache), Scope(AScope)
{
    FChecks = this;
    setObjectName(QStringLiteral("FChecks"));
    setWindowTitle(QStringLiteral("Integrity Check"));
    setStatusTip(QStringLiteral("Click on the Run button to perform an Integrity Check on the active IG."));
    setProperty("helpContext", 2202);
    setGeometry(40, 40, 460, 330);
    SetSizeLimits(300, 0, 200, 0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlMain = new QFrame(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    pnlMain->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto *main = new QVBoxLayout(pnlMain);
    main->setContentsMargins(4, 4, 4, 4);
    main->setSpacing(2);
    pnlComment = new QLabel(pnlMain);
    pnlComment->setObjectName(QStringLiteral("pnlComment"));
    pnlComment->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    main->addWidget(pnlComment);
    lbResult = new QListWidget(pnlMain);
    lbResult->setObjectName(QStringLiteral("lbResult"));
    lbResult->setUniformItemSizes(true);
    lbResult->setSelectionMode(QAbstractItemView::SingleSelection);
    main->addWidget(lbResult, 1);
    layout->addWidget(pnlMain, 1);

    pnlButtons = new QFrame(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setFixedHeight(41);
    layout->addWidget(pnlButtons);
    PaintBox = new TCountPaintBox(pnlButtons, this);
    PaintBox->setObjectName(QStringLiteral("PaintBox"));
    lblErrors1 = Label(pnlButtons, "lblErrors1", "Errors:");
    lblErrors = Label(pnlButtons, "lblErrors", "0");
    lblWarnings1 = Label(pnlButtons, "lblWarnings1", "Warnings:");
    lblWarnings = Label(pnlButtons, "lblWarnings", "0");
    // Centres the captions in the panel's fixed height of 41: a label 13 high gets y = 14.
    int y = (41 - lblErrors1->height()) / 2;
    lblErrors1->move(26, y);
    lblErrors->move(lblErrors1->geometry().right() + 6, y);
    lblWarnings1->move(lblErrors->x() + 44, y);
    lblWarnings->move(lblWarnings1->geometry().right() + 6, y);
    // adjustSize measured only the "0", so the count labels are widened for longer numbers. 40
    // ends just before the Warnings caption, which starts 44 to the right of the error count.
    for (QLabel *l : {lblErrors, lblWarnings})
        l->resize(40, l->height());
    pnlButtonsRight = new QFrame(pnlButtons);
    pnlButtonsRight->setObjectName(QStringLiteral("pnlButtonsRight"));
    btnRun = Button(pnlButtonsRight, "btnRun", "&Run", QRect(4, 8, 75, 25));
    btnRun->setDefault(true);
    // Cancel and Close share one place; Run shows Cancel during a check and Close otherwise.
    btnCancel = Button(pnlButtonsRight, "btnCancel", "&Cancel", QRect(84, 8, 75, 25));
    btnClose = Button(pnlButtonsRight, "btnClose", "Close", QRect(84, 8, 75, 25));
    btnCancel->hide();
    // The paint box covers the whole panel and fills its background, so it must lie below the
    // labels and buttons.
    PaintBox->lower();
    // The panel has no layout, so its resize events are watched to move the children along.
    pnlButtons->installEventFilter(this);
    LayoutButtons();

    connect(btnRun, &QPushButton::clicked, this, &TFChecks::btnRunClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFChecks::btnCancelClick);
    connect(btnClose, &QPushButton::clicked, this, &TFChecks::btnCloseClick);

    SetComment(Comment);
    BmpCancel = StatusBitmap("BMP_CANCEL");
    BmpExclamation = StatusBitmap("BMP_EXCLAMATION");
    BmpOK = StatusBitmap("BMP_OK");
    BmpActive = StatusBitmap("BMP_ACTIVE");
    // The row height follows the font: 13 pixels give rows of 19.
    lbResult->setItemDelegate(new TResultDelegate(this, QFontInfo(font()).pixelSize() + 6));
    CorrectionsAccepted = false;
}

TFChecks::~TFChecks()
{
    // A newer window may have taken over the global pointer; it is then left alone.
    if (FChecks == this)
        FChecks = nullptr;
}

void TFChecks::FormCreate()
{
    QIcon icon = LoadIconResource("ICO_CHECKS");
    setWindowIcon(icon);
    FormFrame()->setWindowIcon(icon);
}

bool TFChecks::eventFilter(QObject *Watched, QEvent *E)
{
    // The event is only observed and still goes on to the base class.
    if (Watched == pnlButtons && E->type() == QEvent::Resize)
        LayoutButtons();
    return TFMDIChild::eventFilter(Watched, E);
}

void TFChecks::LayoutButtons()
{
    PaintBox->setGeometry(pnlButtons->rect());
    // Keeps the buttons at the right edge: a panel 460 wide puts them at x = 296. The width of 164
    // covers the rightmost button, which ends at 84 + 75 = 159.
    pnlButtonsRight->setGeometry(pnlButtons->width() - 164, 0, 164, pnlButtons->height());
}

// ---- lines

int TFChecks::AddLine(const std::string &Text, TObject *Object)
{
    // Takes ownership of Object before the item is built. lineObjects_ and the list must grow and
    // shrink together, since a row number indexes both; a null Object also takes its slot.
    lineObjects_.emplace_back(Object);
    auto *item = new QListWidgetItem(ToQ(Text));
    item->setData(Qt::UserRole, QVariant::fromValue<void *>(Object));
    lbResult->addItem(item);
    return lbResult->count() - 1;
}

void TFChecks::ClearLines()
{
    // The items hold raw pointers to the objects, so they go before their owners.
    lbResult->clear();
    lineObjects_.clear();
}

void TFChecks::SelectLastLine()
{
    if (lbResult->count() > 0)
        lbResult->setCurrentRow(lbResult->count() - 1);
}

int TFChecks::LineCount() const
{
    return lbResult->count();
}

std::string TFChecks::LineText(int Index) const
{
    QListWidgetItem *item = lbResult->item(Index);
    return item ? FromQ(item->text()) : std::string();
}

TObject *TFChecks::LineObject(int Index) const
{
    // An index outside the list gives null, just as a line without an object does.
    if (Index < 0 || Index >= static_cast<int>(lineObjects_.size()))
        return nullptr;
    return lineObjects_[static_cast<size_t>(Index)].get();
}

int TFChecks::LineKind(int Index) const
{
    auto *check = dynamic_cast<TCheckObject *>(LineObject(Index));
    // -1 stands for a line without a check object, which includes message lines and indexes out of
    // range.
    return check ? check->Kind : -1;
}

void TFChecks::ShowCounts(int32_t Errors, int32_t Warnings)
{
    lblErrors->setText(QString::number(Errors));
    lblWarnings->setText(QString::number(Warnings));
}

void TFChecks::SetComment(const std::string &Comment)
{
    pnlComment->setText(ToQ(Comment));
}

// ---- running

void TFChecks::Refuse(const std::string &Line)
{
    // Called before Run has opened anything, so the exception can leave at once with nothing to
    // undo. The refusal itself is shown as the single warning.
    AddLine(Line, new TCheckObject(ckExclamation));
    lblWarnings->setText(QStringLiteral("1"));
    SetComment("Integrity check results (IG is readonly)");
    throw EAbort();
}

void TFChecks::Run()
{
    // Rules is set for as long as the rules execute, so a call that arrives meanwhile ends here.
    if (Rules)
        return;
    // Cleared for every run, so that a run ended by an exception is always undone.
    CorrectionsAccepted = false;
    ShowCounts(0, 0);
    ClearLines();
    if (!IG)
        return;
    if (IG->IsGLRTouched())
        Refuse("Checks cannot be performed after running the GLR algorithm");
    if (EditorLocker && EditorLocker->CheckOperation(false, false))
        Refuse(EditorLocker->IsReadOnly() ? "Information Grammar is readonly" : "Information Grammar is in edit mode");
    // Only a scope whose low 16 bits are all zero, such as 0x10000, gets the general texts here
    // and at the end; otherwise the caller's comment stays.
    if ((Scope & 0xFFFF) == 0)
        SetComment("Running: Integrity check...");
    btnCancel->show();
    btnClose->hide();
    btnRun->setEnabled(false);
    // Draws the changed buttons now, because the work below keeps the event loop waiting.
    repaint();

    // Prepare may replace IG once Rules is reset, which happens before the question is asked. The
    // closing steps must act on the grammar that was opened.
    TMG *grammar = IG;
    std::exception_ptr failure;
    // Record how far the opening steps got, so that after an exception only what was begun is
    // closed.
    bool actionOpen = false, updating = false, reporting = false;
    uint32_t lockToken = 0;
    int32_t errors = 0, warnings = 0;
    try {
        Rules = std::make_unique<TMGRules>(grammar, ExpCache, Scope);
        RuleLine = -1;
        WorkDone = 0;
        WorkTotal = Rules->WorkCount(Scope);
        ShellServices().StartProgress(0, WorkTotal, 0, "Checking...");
        Rules->OnRuleStart = [this](TRule *Sender, const std::string &Description) { RuleStart(Sender, Description); };
        Rules->OnRuleMessage = [this](TRule *Sender, const std::string &Text) { RuleMessage(Sender, Text); };
        Rules->OnProgress = [this](TRule *Sender) { RuleProgress(Sender); };
        // Whatever the rules change during Execute belongs to this action, so one Undo can take it
        // back.
        grammar->BeginAtomicAction("Checking IG");
        actionOpen = true;
        grammar->BeginUpdate();
        updating = true;
        if (EditorLocker) {
            EditorLocker->Lock("Checks", false, true);
            // The token identifies the lock taken here; 0 means that there is none to release.
            lockToken = EditorLocker->HolderToken();
        }
        // AskForCorrections reads this report, so it stays open until the question has been
        // answered.
        BeginIGChangeReport(grammar);
        reporting = true;
        Rules->Execute(Scope);
        CorrectionsAccepted = Rules->CorrectionsNeeded;
    } catch (...) {
        // Kept rather than passed on, because the closing steps below have to run first. Errors
        // from those steps do not replace an earlier one.
        failure = std::current_exception();
    }

    try {
        lbResult->setUpdatesEnabled(false);
        // No RuleStart follows the last rule, so its messages and icon are settled here. This
        // needs CurrentRule, and the counts need Rules, so both are cleared only afterwards.
        FinishRuleLine();
        SelectLastLine();
        lbResult->setUpdatesEnabled(true);
        btnCancel->hide();
        btnClose->show();
        btnRun->setEnabled(true);
        if (Rules) {
            errors = Rules->ErrorCount;
            warnings = Rules->WarningCount;
        }
        ShowCounts(errors, warnings);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    ShellServices().EndProgress();
    if ((Scope & 0xFFFF) == 0)
        SetComment("Integrity check results");
    // The rule belongs to the running set, so the pointer is dropped before the set is destroyed.
    CurrentRule = nullptr;
    Rules.reset();

    // A run that failed halfway never offers its corrections; its action is undone below.
    if (failure)
        CorrectionsAccepted = false;
    if (CorrectionsAccepted) {
        try {
            CorrectionsAccepted = AskForCorrections();
        } catch (...) {
            CorrectionsAccepted = false;
            failure = std::current_exception();
        }
    }
    try {
        // The corrections are already in the grammar at this point. Accepting them only renames
        // the action, while refusing takes back everything since BeginAtomicAction.
        if (actionOpen) {
            if (CorrectionsAccepted)
                grammar->RenameAtomicAction("IG Corrections");
            else
                grammar->Undo();
        }
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }

    if (reporting)
        EndIGChangeReport();
    if (updating) {
        try {
            grammar->EndUpdate();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    // Released after the undo and EndUpdate, so the lock covers them too.
    if (EditorLocker && lockToken)
        EditorLocker->UnlockHolder(lockToken);
    if (failure)
        std::rethrow_exception(failure);
}

bool TFChecks::AskForCorrections()
{
    TIGChangeReport *report = IGChangeReport();
    // Without recorded deletions or changes there is nothing to list, so a simple question
    // replaces the dialog with two lists. The null test comes first because the counts need a
    // report.
    bool empty = !report || (report->DeletedExpressionTypes().Count() == 0 && report->ChangedOFTypes().Count() == 0);
    if (empty)
        return UserDialogs().MessageDlg("The population of the information grammar should be corrected.\r"
                                        "Perform corrections now?",
                                        mtConfirmation, mbYesNo) != mrNo;
    // The window is the dialog's parent, but the unique_ptr deletes it on return, so dialogs do
    // not pile up with each run.
    std::unique_ptr<TFTwoListboxesDlg> dlg(TFTwoListboxesDlg::CreateDlg(this, false));
    dlg->setWindowTitle(QStringLiteral("Information grammar corrections"));
    dlg->SetPrompt1("The following (object) expression types will be deleted:");
    for (int i = 0; i < report->DeletedExpressionTypes().Count(); ++i)
        dlg->lbPrompt1->AddString(report->DeletedExpressionTypes().Strings(i));
    dlg->SetPrompt2("The following object types / fact types will be changed or deleted:");
    for (int i = 0; i < report->ChangedOFTypes().Count(); ++i)
        dlg->lbPrompt2->AddString(report->ChangedOFTypes().Strings(i));
    return dlg->exec() != QDialog::Rejected;
}

void TFChecks::Prepare(TMG *AIG, uint32_t AScope, const std::string &Comment)
{
    // The running rule set and its closing steps still need the grammar they started with.
    if (Rules)
        return;
    // Only sets up the next run. Lines already shown stay until Run or ShowResults clears them.
    IG = AIG;
    RuleLine = -1;
    WorkTotal = 0;
    WorkDone = 0;
    Scope = AScope;
    SetComment(Comment);
}

void TFChecks::ShowResults(TStringList *Lines, int16_t Errors, int16_t Warnings)
{
    ClearLines();
    if (Lines) {
        bool owning = Lines->OwnsObjects;
        // Ownership is switched off during the transfer, so that clearing a slot does not delete
        // the object just handed over. The flag is restored after the loop; null Lines simply
        // leaves the list empty.
        Lines->OwnsObjects = false;
        for (int i = 0; i < Lines->Count(); ++i) {
            AddLine(Lines->Strings(i), Lines->Objects(i));
            // The window owns the object now; a list that owned it lets go of it.
            if (owning)
                Lines->SetObject(i, nullptr);
        }
        Lines->OwnsObjects = owning;
    }
    SelectLastLine();
    ShowCounts(Errors, Warnings);
    repaint();
}

void TFChecks::Close()
{
    CurrentRule = nullptr;
    // During a run this only asks the rules to stop and the window stays open; Run is still active
    // and needs its members for the closing steps.
    if (Rules) {
        Rules->Cancel();
        return;
    }
    TFMDIChild::Close();
}

void TFChecks::btnRunClick()
{
    // Exceptions must not travel through Qt's event handling, so they end in this slot. That
    // includes the EAbort thrown by Refuse and errors Run passes on after its closing steps.
    try {
        Run();
    } catch (const std::exception &e) {
        HandleFormException(e);
    } catch (...) {
        HandleUnknownFormException();
    }
}

void TFChecks::btnCancelClick()
{
    CurrentRule = nullptr;
    // Only requests the stop; Run itself brings back the buttons when Execute returns.
    if (Rules)
        Rules->Cancel();
}

void TFChecks::btnCloseClick()
{
    try {
        Close();
    } catch (const std::exception &e) {
        HandleFormException(e);
    } catch (...) {
        HandleUnknownFormException();
    }
}

// ---- the rule set's handlers

void TFChecks::RuleStart(TRule *Sender, const std::string &Description)
{
    lbResult->setUpdatesEnabled(false);
    // Must come before CurrentRule changes, since it judges the previous rule by that pointer. It
    // also adds the previous messages before the new heading, which keeps them under their own
    // rule.
    FinishRuleLine();
    CurrentRule = Sender;
    int line = AddLine("Check " + std::to_string(Sender->Number) + ": " + Description, new TCheckObject(ckActive));
    lbResult->setCurrentRow(line);
    RuleLine = static_cast<int16_t>(line);
    lbResult->setUpdatesEnabled(true);
}

void TFChecks::RuleMessage(TRule *, const std::string &Text)
{
    // Messages are collected rather than listed at once, while the counts are updated immediately.
    if (!PendingMessages)
        PendingMessages = std::make_unique<TStringList>();
    PendingMessages->Add("   - " + Text);
    if (Rules)
        ShowCounts(Rules->ErrorCount, Rules->WarningCount);
    // Painted directly, as no paint events are handled while the rule is working.
    pnlButtons->repaint();
}

void TFChecks::FinishRuleLine()
{
    // RuleLine is -1 until the first rule starts, so there is no heading to finish.
    if (RuleLine < 0 || RuleLine >= LineCount())
        return;
    uint8_t kind = ckOK;
    if (PendingMessages) {
        // The heading is still the last line, so appending puts the messages right below it: a
        // heading in row 4 with two messages fills rows 5 and 6, and the next heading gets row 7.
        for (int i = 0; i < PendingMessages->Count(); ++i)
            AddLine(PendingMessages->Strings(i), nullptr);
        PendingMessages.reset();
        // Any message turns the result from OK into a warning or an error; without a current rule
        // it counts as an error.
        kind = (CurrentRule && CurrentRule->IsWarning) ? ckExclamation : ckCancel;
    }
    if (auto *heading = dynamic_cast<TCheckObject *>(LineObject(RuleLine)))
        if (heading->Kind == ckActive)
            heading->Kind = kind;
    lbResult->viewport()->update();
}

void TFChecks::RuleProgress(TRule *)
{
    // Stops at the total, so more callbacks than WorkCount announced cannot push the bar past its
    // end.
    if (WorkDone < WorkTotal)
        ++WorkDone;
    ShellServices().SetProgress(WorkDone);
}

// ---- drawing

void TFChecks::lbResultDrawItem(QPainter &Canvas, int Index, const QRect &Rect, bool Selected)
{
    const QPalette &pal = lbResult->palette();
    Canvas.fillRect(Rect, Selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
    TObject *object = LineObject(Index);
    QColor text = Selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
    // Lines without an object are the messages of a rule. They are drawn in maroon, except when
    // selected, where the palette's highlight text colour keeps them readable.
    if (!object && !Selected)
        text = Maroon;
    if (auto *check = dynamic_cast<TCheckObject *>(object)) {
        const QPixmap *bmp = nullptr;
        switch (check->Kind) {
        case ckActive:
            bmp = &BmpActive;
            break;
        case ckOK:
            bmp = &BmpOK;
            break;
        case ckCancel:
            bmp = &BmpCancel;
            break;
        case ckExclamation:
            bmp = &BmpExclamation;
            break;
        default:
            break;
        }
        // Centres the icon in the row: 16 pixels in a row of 19 start 1 below the top. A kind
        // without an icon, or a bitmap that failed to load, leaves the space blank.
        if (bmp && !bmp->isNull())
            Canvas.drawPixmap(Rect.left() + 2, Rect.top() + (Rect.height() - bmp->height()) / 2, *bmp);
    }
    Canvas.setPen(text);
    Canvas.setFont(lbResult->font());
    // The indent uses the width of BmpOK for every line, with or without an icon, so that all
    // texts align; a width of 16 gives 26.
    int x = Rect.left() + BmpOK.width() + 10;
    // QRect::right is the last pixel inside, hence the + 1: a row from 0 to 199 with x = 26 leaves
    // 174 for the text.
    QRect textRect(x, Rect.top() + 2, Rect.right() - x + 1, Rect.height() - 2);
    QListWidgetItem *item = lbResult->item(Index);
    if (item)
        Canvas.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, item->text());
}

void TFChecks::PaintCountIcons(QPainter &Canvas)
{
    Canvas.fillRect(PaintBox->rect(), PaintBox->palette().color(QPalette::Window));
    auto drawBeside = [&](const QPixmap &Bmp, QLabel *Label) {
        if (Bmp.isNull())
            return;
        // Places the icon 4 pixels left of its caption: with the Errors caption at 26, an icon 16
        // wide starts at 6.
        int x = Label->x() - 4 - Bmp.width();
        int y = Label->y() + (Label->height() - Bmp.height()) / 2;
        Canvas.drawPixmap(x, y, Bmp);
    };
    drawBeside(BmpCancel, lblErrors1);
    drawBeside(BmpExclamation, lblWarnings1);
}
