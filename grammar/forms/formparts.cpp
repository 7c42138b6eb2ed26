/*
 * Converts grammar values to what Qt widgets show and back. A byte becomes a check state and
 * returns as 1, 0 or 255, so a stored byte other than 0 or 1 comes back as 255. Memo text changes
 * its line ends on the way in and out, and each edit passes through a length check that trims the
 * text before later listeners read it.
 */
#include "grammar/forms/formparts.h"

#include <QFocusEvent>
#include <QSignalBlocker>
#include <QTextCursor>

#include "ui/uitext.h"

Qt::CheckState CheckStateOfByte(uint8_t Value)
{
    if (Value == 1)
        return Qt::Checked;
    if (Value == 0)
        return Qt::Unchecked;
    return Qt::PartiallyChecked;
}

uint8_t ByteOfCheckState(Qt::CheckState State)
{
    switch (State) {
    case Qt::Checked:
        return 1;
    case Qt::Unchecked:
        return 0;
    default:
        return 255;
    }
}

TTriStateCheckBox::TTriStateCheckBox(const QString &Caption, QWidget *Parent) : QCheckBox(Caption, Parent)
{
    setTristate(true);
}

// Replaces Qt's own click order, which would go from unchecked to grey first.
void TTriStateCheckBox::nextCheckState()
{
    switch (checkState()) {
    case Qt::Unchecked:
        setCheckState(Qt::Checked);
        break;
    case Qt::Checked:
        setCheckState(Qt::PartiallyChecked);
        break;
    default:
        setCheckState(Qt::Unchecked);
        break;
    }
}

TMemo::TMemo(int AMaxLength, QWidget *Parent) : QPlainTextEdit(Parent), MaxLength(AMaxLength)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    // Connected here, ahead of any handler a dialog adds, so those handlers find the text already
    // cut.
    connect(this, &QPlainTextEdit::textChanged, this, &TMemo::Limit);
}

std::string TMemo::Text() const
{
    QString t = toPlainText();
    t.replace(QChar('\n'), QStringLiteral("\r\n"));
    return FromQ(t);
}

void TMemo::SetText(const std::string &Text)
{
    QString t = ToQ(Text);
    // CR LF goes first; otherwise its CR would become a second line break.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
    setPlainText(t);
}

void TMemo::Limit()
{
    if (MaxLength <= 0)
        return;
    // Line ends count as the two characters they are in the grammar.
    QString t = toPlainText();
    int length = int(t.size()) + int(t.count(QChar('\n')));
    if (length <= MaxLength)
        return;
    // With MaxLength 5, "ab", a break and "cd" count 6; the loop keeps four characters worth 5 and
    // drops "d".
    int keep = 0, used = 0;
    while (keep < t.size() && used + (t[keep] == QChar('\n') ? 2 : 1) <= MaxLength)
        used += (t[keep++] == QChar('\n') ? 2 : 1);
    QTextCursor c = textCursor();
    int pos = std::min(c.position(), keep);
    {
        QSignalBlocker block(this);
        setPlainText(t.left(keep));
    }
    c = textCursor();
    c.setPosition(pos);
    setTextCursor(c);
    // The blocker hid the cut from listeners. This signal re-enters Limit, which returns because
    // the text now fits.
    emit textChanged();
}

void TMemo::focusOutEvent(QFocusEvent *E)
{
    QPlainTextEdit::focusOutEvent(E);
    emit FocusLost();
}
