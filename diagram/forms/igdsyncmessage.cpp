/*
 * Shows a modal warning whose panels are placed by hand: icon at the left, message beside it,
 * buttons along the bottom. The constructor creates the widgets, derives the fixed window size
 * from the font and calls Arrange, which a resize also runs. The buttons and reject all end in
 * Finish, which keeps the result for ModalResult and closes the dialog.
 */
#include "diagram/forms/igdsyncmessage.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "engine/services.h"
#include "ui/uitext.h"

TFIGDSyncMessage::TFIGDSyncMessage(QWidget *AOwner, const std::string &Line1, const std::string &Line2,
                                   const std::string &Line3)
    : QDialog(AOwner), result_(mrNo)
{
    setWindowTitle(QStringLiteral("Warning"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    pnlIcon = new QWidget(this);
    imgIcon = new QLabel(pnlIcon);
    imgIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    imgIcon->setGeometry(14, BorderWidth + 6, 32, 32);

    pnlMemo = new QWidget(this);
    mmMessage = new QPlainTextEdit(pnlMemo);
    mmMessage->setReadOnly(true);
    mmMessage->setFrameShape(QFrame::NoFrame);
    mmMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mmMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mmMessage->viewport()->setAutoFillBackground(false);
    mmMessage->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    QFont bold = mmMessage->font();
    bold.setBold(true);
    mmMessage->setFont(bold);
    // Without a document margin the text starts exactly at the BorderWidth inset, which the width
    // calculation below counts on.
    mmMessage->document()->setDocumentMargin(0);
    // The empty strings become blank lines between the three messages, so the text has five lines,
    // matching the 5 * fm.height() below.
    const std::string lines[] = {Line1, std::string(), Line2, std::string(), Line3};
    QStringList text;
    for (const std::string &l : lines)
        text << ToQ(l);
    mmMessage->setPlainText(text.join(QLatin1Char('\n')));

    pnlButtons = new QWidget(this);
    grpButtons = new QWidget(pnlButtons);
    btnYes = new QPushButton(QStringLiteral("&Yes"), grpButtons);
    btnNo = new QPushButton(QStringLiteral("&No"), grpButtons);
    btnReadonly = new QPushButton(QStringLiteral("&Readonly"), grpButtons);
    auto *row = new QHBoxLayout(grpButtons);
    row->setContentsMargins(0, 0, 0, 0);
    for (QPushButton *b : {btnYes, btnNo, btnReadonly}) {
        b->setFixedSize(75, 25);
        row->addWidget(b);
    }
    // Gives the group its layout size now, because Arrange reads that size to centre it.
    grpButtons->adjustSize();
    btnYes->setDefault(true);
    btnYes->setFocus();
    connect(btnYes, &QPushButton::clicked, this, [this] { Finish(mrYes); });
    connect(btnNo, &QPushButton::clicked, this, [this] { Finish(mrNo); });
    connect(btnReadonly, &QPushButton::clicked, this, [this] { Finish(mrIgnore); });

    const QFontMetrics fm(bold);
    // Only Line1 is measured. With 77 pixels for borders and icon panel, a line of 400 gives 477,
    // one of 200 is raised to 300 and one of 500 is cut to 520.
    const int width = std::clamp(fm.horizontalAdvance(ToQ(Line1)) + 2 * BorderWidth + IconPanelWidth, 300, 520);
    const int height = std::max(2 * BorderWidth + ButtonPanelHeight + 5 * fm.height(), 120);
    setFixedSize(width, height);
    // Runs after setFixedSize, because Arrange reads width() and height().
    Arrange();
    if (QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFIGDSyncMessage::Arrange()
{
    const int w = width(), h = height();
    pnlButtons->setGeometry(0, h - ButtonPanelHeight, w, ButtonPanelHeight);
    grpButtons->move((w - grpButtons->width()) / 2, (ButtonPanelHeight - grpButtons->height()) / 2);
    pnlIcon->setGeometry(0, 0, IconPanelWidth, h - ButtonPanelHeight);
    pnlMemo->setGeometry(IconPanelWidth, 0, w - IconPanelWidth, h - ButtonPanelHeight);
    mmMessage->setGeometry(BorderWidth, BorderWidth, pnlMemo->width() - 2 * BorderWidth,
                           pnlMemo->height() - 2 * BorderWidth);
}

void TFIGDSyncMessage::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    Arrange();
}

void TFIGDSyncMessage::Finish(int Result)
{
    // Stored as well as passed to done, so ModalResult and the return value of exec agree.
    result_ = Result;
    done(Result);
}

void TFIGDSyncMessage::reject()
{
    // QDialog's own reject would close with its Rejected code; Finish makes exec return mrNo
    // instead.
    Finish(mrNo);
}
