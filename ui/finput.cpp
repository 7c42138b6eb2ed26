/*
 * Builds a small prompt dialog and wraps it in a modal query that returns the typed text.
 * InputDlgQuery fills the public widgets, runs the dialog and writes to Value only after it was
 * accepted.
 */
#include "ui/finput.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "ui/uitext.h"

TFInputDlg::TFInputDlg(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName("FInputDlg");
    resize(300, 110);
    lblPrompt = new QLabel(this);
    lblPrompt->setObjectName("lblPrompt");
    eInput = new QLineEdit(this);
    eInput->setObjectName("eInput");
    // The buddy link lets a shortcut marked with & in the prompt move the focus to the edit.
    lblPrompt->setBuddy(eInput);
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");

    // The panel: the prompt, with the edit aligned to its bottom.
    auto *panel = new QVBoxLayout;
    panel->addWidget(lblPrompt);
    panel->addStretch(1);
    panel->addWidget(eInput);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(panel, 1);
    main->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool InputDlgQuery(const std::string &Caption, const std::string &Prompt, std::string &Value, int MaxLength)
{
    QWidget *owner = QApplication::activeWindow();
    // The pointer frees the dialog on both return paths, even when there is no active window to
    // own it.
    auto dlg = std::make_unique<TFInputDlg>(owner);
    QString caption = ToQ(Caption);
    // A caption 320 pixels wide gives 370; one of 100 gives 150, which is raised to 300.
    int w = dlg->fontMetrics().horizontalAdvance(caption) + 50;
    dlg->resize(std::max(w, 300), dlg->height());
    dlg->setWindowTitle(caption);
    dlg->lblPrompt->setText(ToQ(Prompt));
    dlg->eInput->setText(ToQ(Value));
    dlg->eInput->selectAll();
    if (dlg->exec() != QDialog::Accepted)
        return false;
    std::string text = FromQ(dlg->eInput->text());
    // The length counts chars of the converted std::string, not characters on the screen. With a
    // limit of 20, a text of 25 keeps its first 20; a negative limit cuts nothing.
    if (MaxLength >= 0 && text.size() > static_cast<size_t>(MaxLength))
        text.resize(static_cast<size_t>(MaxLength));
    // An empty text that was accepted still replaces Value and returns true.
    Value = text;
    return true;
}
