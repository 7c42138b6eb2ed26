/*
 * Lays out a fixed-size modal warning with a read-only text, a check box and two buttons. It saves
 * nothing itself: the answer is the dialog's accept or reject result together with the state of
 * cbShowWarning, which the caller reads.
 */
#include "glr/forms/fglrmessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

namespace {

// Each entry becomes one line of the memo, and the empty ones separate the paragraphs. The memo
// does not wrap, so the line breaks are exactly those given here.
const char *const MessageLines[] = {
    "Before starting the GLR algorithm your elementary IG ",
    "and all it's active IGD files will be saved to disk.",
    "All changes will be commited.",
    "",
    "The GLR algorithm will be performed on a copy of the ",
    "elementary IG.",
    "",
    "You can always revert to the elementary IG by ",
    "activating it from the Project Manager.",
};

} // namespace

TFGLRMessage::TFGLRMessage(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("FGLRMessage"));
    setWindowTitle(QStringLiteral("Warning"));
    setStatusTip(QStringLiteral("Please confirm you want to start the GLR algoritm."));
    setProperty("helpContext", 2220);
    setModal(true);
    setFixedSize(440, 236);

    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setGeometry(12, 12, 32, 32);
    imgIcon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));

    mMessage = new QPlainTextEdit(this);
    mMessage->setObjectName(QStringLiteral("mMessage"));
    mMessage->setReadOnly(true);
    mMessage->setGeometry(56, 12, 372, 172);
    mMessage->setLineWrapMode(QPlainTextEdit::NoWrap);
    QStringList lines;
    for (const char *line : MessageLines)
        lines << QString::fromLatin1(line);
    mMessage->setPlainText(lines.join(QLatin1Char('\n')));

    cbShowWarning = new QCheckBox(QStringLiteral("&Show this warning"), this);
    cbShowWarning->setObjectName(QStringLiteral("cbShowWarning"));
    cbShowWarning->setGeometry(56, 200, 150, 20);
    // Ticked at every construction; an earlier answer is not remembered here.
    cbShowWarning->setChecked(true);

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(272, 198, 75, 25);
    // Makes Enter confirm, unless the focus is on Cancel, which as an auto-default button then
    // takes the key.
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(353, 198, 75, 25);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    // Escape and the window's close button also end in reject, so they count as Cancel.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}
