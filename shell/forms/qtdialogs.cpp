/*
 * Carries out the program's user dialogs as modal Qt windows: messages, a text query, two lists
 * side by side and a choice from a list. Each method builds its dialog from the request, runs it
 * with exec and turns the outcome into a result code or a bool. They share DialogOwner for the
 * parent window and convert texts between std::string and QString on the way in and out.
 */
#include "shell/forms/qtdialogs.h"

#include <memory>

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include "engine/forms/formutil.h"
#include "ui/flbdlg.h"
#include "ui/listboxes.h"
#include "ui/uitext.h"

namespace {

struct ButtonKind {
    TMsgDlgButtons Bit;
    QMessageBox::StandardButton Button;
    int Result;
};

// The order matters: MessageDlg offers buttons in this sequence, DefaultButton counts along it,
// and its fallback takes OK as kButtons[2].
constexpr ButtonKind kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},         {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},            {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},   {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
};

QString DefaultCaption(TMsgDlgType Type)
{
    switch (Type) {
    case mtWarning:
        return QStringLiteral("Warning");
    case mtError:
        return QStringLiteral("Error");
    case mtInformation:
        return QStringLiteral("Information");
    case mtConfirmation:
        return QStringLiteral("Confirm");
    default:
        return QApplication::applicationName();
    }
}

// An open modal dialog comes first, so that a message raised from it appears above it and not
// behind it.
QWidget *DialogOwner()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    if (QWidget *w = QApplication::activeWindow())
        return w;
    return MainFormWidget();
}

} // namespace

int TQtUserDialogs::MessageDlg(const TMessageRequest &Request)
{
    QMessageBox box(DialogOwner());
    switch (Request.Type) {
    case mtWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case mtError:
        box.setIcon(QMessageBox::Critical);
        break;
    case mtInformation:
        box.setIcon(QMessageBox::Information);
        break;
    case mtConfirmation:
        box.setIcon(QMessageBox::Question);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    box.setWindowTitle(Request.Caption.empty() ? DefaultCaption(Request.Type) : ToQ(Request.Caption));
    // The system's texts separate lines with CR.
    QString text = ToQ(Request.Text);
    // CR LF pairs go first; otherwise each pair would turn into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
    box.setText(text);
    std::vector<const ButtonKind *> offered;
    for (const ButtonKind &b : kButtons)
        if (Request.Buttons & b.Bit) {
            box.addButton(b.Button);
            offered.push_back(&b);
        }
    // A box without buttons could not be answered, so OK is offered.
    if (offered.empty()) {
        box.addButton(QMessageBox::Ok);
        offered.push_back(&kButtons[2]);
    }
    // The index counts only the offered buttons: with Yes and No, 1 means No. A value out of range
    // leaves the choice to Qt.
    if (Request.DefaultButton >= 0 && Request.DefaultButton < static_cast<int>(offered.size()))
        box.setDefaultButton(offered[Request.DefaultButton]->Button);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    for (const ButtonKind *b : offered)
        if (clicked && box.button(b->Button) == clicked)
            return b->Result;
    // Reached when the box closes without a known button being clicked, for example by Esc where
    // Qt finds no escape button.
    return (Request.Buttons & mbCancel) ? mrCancel : mrNone;
}

// Value supplies the initial text and is left untouched on Cancel; an empty text confirmed with OK
// counts as an answer.
bool TQtUserDialogs::InputQuery(const std::string &Caption, const std::string &Prompt, std::string &Value)
{
    bool ok = false;
    QString text = QInputDialog::getText(DialogOwner(), ToQ(Caption), ToQ(Prompt), QLineEdit::Normal, ToQ(Value), &ok);
    if (!ok)
        return false;
    Value = FromQ(text);
    return true;
}

int TQtUserDialogs::TwoListsDlg(const TTwoListsRequest &Request)
{
    // The unique_ptr deletes the dialog on return, which also takes it off its Qt parent.
    std::unique_ptr<TFTwoListboxesDlg> dlg(TFTwoListboxesDlg::CreateDlg(DialogOwner(), Request.InfoOnly));
    dlg->setWindowTitle(ToQ(Request.Caption));
    if (!Request.OKCaption.empty())
        dlg->btnOK->setText(ToQ(Request.OKCaption));
    dlg->SetPrompt1(Request.Prompt1);
    for (const std::string &line : Request.List1)
        dlg->lbPrompt1->AddString(line);
    dlg->SetPrompt2(Request.Prompt2);
    for (const std::string &line : Request.List2)
        dlg->lbPrompt2->AddString(line);
    // Any outcome other than Rejected counts as OK.
    return dlg->exec() == QDialog::Rejected ? mrCancel : mrOk;
}

bool TQtUserDialogs::ChooseFromList(const TListChoiceRequest &Request, int &Index)
{
    std::unique_ptr<TFListboxDlg> dlg(TFListboxDlg::CreateDlg(DialogOwner(), Request.SelectMode, Request.Maroon));
    dlg->setWindowTitle(ToQ(Request.Caption));
    dlg->SetPrompt(Request.Prompt);
    for (const std::string &item : Request.Items)
        dlg->lbPrompt->AddString(item);
    // The row can be selected only after the list is filled; an index outside it is ignored.
    if (Request.Selected >= 0 && Request.Selected < dlg->lbPrompt->count())
        dlg->lbPrompt->setCurrentRow(Request.Selected);
    // On Cancel, Index keeps the caller's value.
    if (dlg->exec() == QDialog::Rejected)
        return false;
    Index = dlg->lbPrompt->currentRow();
    return true;
}
