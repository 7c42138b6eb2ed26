/*
 * Lets the user edit one expression type as a sentence whose role placeholders stand as fixed
 * units, then writes the result back to the grammar. EditExpressionType gets text, part texts and
 * roles from ExpressionEditText, gives the first two to the box and keeps the roles aside; after
 * OK it hands the edited text and those same roles to RewriteExpressionParts. The dialog class
 * only builds and wires widgets, and the grammar is not written before the modal loop ends with
 * Accepted.
 */
#include "expressions/forms/feditexpdlg.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "expressions/forms/expedbx.h"
#include "expressions/igediting.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrecords.h"
#include "grammar/valuetexts.h"
#include "platform/stringlist.h"
#include "ui/uitext.h"

TFEditExpressionDlg::TFEditExpressionDlg(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName("FEditExpressionDlg");
    setToolTip("Use this dialog to change the shown expression.");
    setProperty("helpContext", 2212);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    lblPrompt = new QLabel(this);
    lblPrompt->setObjectName("lblPrompt");
    lblPrompt->setTextFormat(Qt::PlainText);
    eExpression = new TExpEditBox(this);
    eExpression->setObjectName("eExpression");
    // The limit counts bytes of Text, so a placeholder costs one byte however long the part text
    // shown for it is.
    eExpression->SetMaxLength(255);
    eExpression->MayDeleteExpParts = false;
    eExpression->SetBorderStyle(bsSingle);
    eExpression->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(460);
    lblPrompt->setBuddy(eExpression);

    pnlBottom = new QFrame(this);
    pnlBottom->setObjectName("pnlBottom");
    pnlButtons = new QFrame(pnlBottom);
    pnlButtons->setObjectName("pnlButtons");
    btnOK = new QPushButton("OK", pnlButtons);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel", pnlButtons);
    btnCancel->setObjectName("btnCancel");
    auto *buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch();
    bottom->addWidget(pnlButtons);

    auto *all = new QVBoxLayout(this);
    all->addWidget(lblPrompt);
    all->addWidget(eExpression);
    all->addWidget(pnlBottom);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void EditExpressionType(TMG *IG, TExpCache *ExpCache, TIntOFType *OFType, uint16_t ExpCode)
{
    if (!IG || !ExpCache || !OFType)
        return;
    const std::string name = OFType->Name;
    const TExpressionEditText edit = ExpressionEditText(IG, ExpCode);

    TFEditExpressionDlg dialog;
    dialog.setWindowTitle(ToQ("Edit expression type: " + ExpCodeToText(ExpCode, false) + " (" + name + ")"));
    dialog.lblPrompt->setText("Modify the expression type:");
    TStringList parts;
    for (const std::string &p : edit.PartTexts)
        parts.Add(p);
    // Parts go in before the text, because a placeholder without a part text ends the display.
    // SetText leaves this list alone as long as OwnsParts is false, which is its default.
    dialog.eExpression->SetParts(parts);
    dialog.eExpression->SetText(edit.Text);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The edited text marks each role only by an anonymous byte 254, so the roles have to come
    // from the same ExpressionEditText call that supplied the text.
    RewriteExpressionParts(IG, ExpCode, dialog.eExpression->Text(), edit.Roles);
}
