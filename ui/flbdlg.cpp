/*
 * Lays out two fixed-size list dialogs from shared helpers for prompts, buttons and lists. The
 * single-list dialog can work as a chooser, where the selection controls whether the user may
 * accept. The two-list dialog has no selection logic, and its InfoOnly mode changes just the
 * prompt colour and the buttons. Both leave filling the lists to the caller, through public widget
 * pointers.
 */
#include "ui/flbdlg.h"

#include <QLabel>
#include <QPushButton>

#include "ui/listboxes.h"
#include "ui/uitext.h"

namespace {

const QColor Maroon(128, 0, 0);

QLabel *PromptPanel(QWidget *Parent, const char *Name, const QRect &R, bool IsMaroon)
{
    auto *l = new QLabel(Parent);
    l->setObjectName(Name);
    l->setGeometry(R);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setFrameShape(QFrame::NoFrame);
    if (IsMaroon) {
        // Changes a copy of the label's palette, so the other colour roles stay as they were.
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Maroon);
        l->setPalette(p);
    }
    return l;
}

QPushButton *Button(QWidget *Parent, const char *Caption, const char *Name, const QRect &R)
{
    // The parent given to each widget owns it and deletes it with the dialog.
    auto *b = new QPushButton(Caption, Parent);
    b->setObjectName(Name);
    b->setGeometry(R);
    return b;
}

THListbox *ListBox(QWidget *Parent, const char *Name, const QRect &R)
{
    auto *l = new THListbox(Parent);
    l->setObjectName(Name);
    l->setGeometry(R);
    return l;
}

// "OK" 8 pixels left of "Cancel".
void MoveLeftOf(QPushButton *OK, QPushButton *Cancel)
{
    // With Cancel at x = 297 and OK 75 wide, OK lands at 297 - 75 - 8 = 214.
    OK->move(Cancel->x() - OK->width() - 8, OK->y());
}

} // namespace

TFListboxDlg::TFListboxDlg(QWidget *AOwner, bool ASelectMode, bool Maroon)
    : QDialog(AOwner), SelectMode(ASelectMode)
{
    setObjectName("FListboxDlg");
    setFixedSize(380, 300);
    pnlTop = PromptPanel(this, "pnlTop", QRect(8, 8, 364, 44), Maroon);
    lbPrompt = ListBox(this, "lbPrompt", QRect(8, 56, 364, 196));
    btnOK = Button(this, "OK", "btnOK", QRect(297, 264, 75, 25));
    btnOK->setDefault(true);
    // Cancel takes the same rectangle as OK. While it is hidden, OK stands alone at the right
    // edge; in select mode OK is moved aside to make room.
    btnCancel = Button(this, "Cancel", "btnCancel", QRect(297, 264, 75, 25));
    btnCancel->hide();
    if (SelectMode) {
        btnCancel->show();
        btnOK->setText("Select");
        MoveLeftOf(btnOK, btnCancel);
        // Nothing is selected yet, and ListClick enables the button once something is.
        btnOK->setEnabled(false);
    }
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbPrompt, &QListWidget::clicked, this, &TFListboxDlg::ListClick);
    // Selection changes made with the keyboard or by code raise no click, so this signal is needed
    // as well.
    connect(lbPrompt, &QListWidget::itemSelectionChanged, this, &TFListboxDlg::ListClick);
    connect(lbPrompt, &QListWidget::itemDoubleClicked, this, &TFListboxDlg::ListDblClick);
    // A click on the empty part of the list leaves the selection as it is.
    lbPrompt->viewport()->installEventFilter(this);
}

void TFListboxDlg::SetPrompt(const std::string &S)
{
    // Prompt and the label are kept in step here; assigning to Prompt directly would leave the
    // label unchanged.
    Prompt = S;
    pnlTop->setText(ToQ(S));
}

void TFListboxDlg::ListClick()
{
    // Outside select mode the button stays enabled whatever is selected.
    btnOK->setEnabled(!SelectMode || !lbPrompt->selectedItems().isEmpty());
}

void TFListboxDlg::ListDblClick()
{
    // Goes through the button, so a double click takes the same path to accept as pressing
    // "Select". In a plain confirmation it does nothing.
    if (SelectMode && !lbPrompt->selectedItems().isEmpty())
        btnOK->click();
}

TFTwoListboxesDlg::TFTwoListboxesDlg(QWidget *AOwner, bool InfoOnly) : QDialog(AOwner)
{
    setObjectName("FTwoListboxesDlg");
    setFixedSize(380, 400);
    // InfoOnly is passed on as the maroon switch for both prompts.
    pnlTop = PromptPanel(this, "pnlTop", QRect(8, 8, 364, 40), InfoOnly);
    lbPrompt1 = ListBox(this, "lbPrompt1", QRect(8, 50, 364, 120));
    pnlBottom = PromptPanel(this, "pnlBottom", QRect(8, 176, 364, 40), InfoOnly);
    lbPrompt2 = ListBox(this, "lbPrompt2", QRect(8, 218, 364, 132));
    btnOK = Button(this, "OK", "btnOK", QRect(297, 364, 75, 25));
    btnOK->setDefault(true);
    btnCancel = Button(this, "Cancel", "btnCancel", QRect(297, 364, 75, 25));
    // Cancel starts out visible in this dialog, so the plain case is the one that hides it and
    // leaves OK at the right edge.
    if (InfoOnly)
        btnCancel->hide();
    else
        MoveLeftOf(btnOK, btnCancel);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFTwoListboxesDlg::SetPrompt1(const std::string &S)
{
    Prompt1 = S;
    pnlTop->setText(ToQ(S));
}

void TFTwoListboxesDlg::SetPrompt2(const std::string &S)
{
    // Keeps the stored text and the lower label the same, as SetPrompt1 does for the upper one.
    Prompt2 = S;
    pnlBottom->setText(ToQ(S));
}
