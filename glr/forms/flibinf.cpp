/*
 * Shows the title and text lines of one plug-in in a small dialog. Everything is read from the
 * wrapper during construction, so text that belongs in the memo must be in the wrapper before the
 * dialog is created.
 */
#include "glr/forms/flibinf.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "glr/repositorydump.h"
#include "ui/uitext.h"

TFormLibraryInfo::TFormLibraryInfo(QWidget *AOwner, const TInfoWrapper &Info) : TFBasic(AOwner, WindowIDs::None)
{
    setObjectName(QStringLiteral("FormLibraryInfo"));
    setWindowTitle(QStringLiteral("Plug-in Module Information"));
    setStatusTip(QStringLiteral("Plug-in Module information."));
    setProperty("helpContext", 2221);
    SetBorderIcons(biSystemMenu);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(360, 250);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);

    pnlTitle = new QLabel(this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    // The title comes from the plug-in, so markup characters in it are shown as they are.
    pnlTitle->setTextFormat(Qt::PlainText);
    pnlTitle->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlTitle->setAlignment(Qt::AlignCenter);
    pnlTitle->setMinimumHeight(24);
    QFont bold = pnlTitle->font();
    bold.setBold(true);
    pnlTitle->setFont(bold);
    pnlTitle->setText(ToQ(LibraryInfoTitle(Info)));
    main->addWidget(pnlTitle);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    // Disabled as well as read-only, so the memo takes no focus and its text cannot be selected.
    Memo->setEnabled(false);
    QPalette pal = Memo->palette();
    // All three colour groups are set because the disabled memo draws with the Disabled group,
    // which would otherwise grey the text. The base takes the active button colour, so the memo
    // looks like part of the panel.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Text, QColor(0x00, 0x00, 0x80));
        pal.setColor(g, QPalette::Base, pal.color(QPalette::Active, QPalette::Button));
    }
    Memo->setPalette(pal);
    QStringList lines;
    for (const std::string &line : LibraryInfoLines(Info))
        lines << ToQ(line);
    Memo->setPlainText(lines.join(QLatin1Char('\n')));
    main->addWidget(Memo, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    buttons->addWidget(btnOK);
    buttons->addStretch();
    main->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
}
