/*
 * A dialog that loads a text file into a plain text memo, lets the user edit and print it, and can
 * write it back when OK is pressed. Loading splits the bytes into lines and notes the line-end
 * style, and saving joins the memo's blocks again in that style. A failed load sets LoadFailed,
 * which makes the memo read-only and blocks saving, so an unreadable file isn't replaced by an
 * empty one. A failed save keeps the dialog open with its text. The position label follows the
 * memo through its signals and an event filter.
 */
#include "shell/forms/texteditor.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QTextBlock>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "engine/services.h"
#include "ui/printpreview.h"
#include "ui/uitext.h"

namespace {

// Copies by size, so zero bytes inside a file don't cut the text short.
std::string Bytes(const QByteArray &A) { return std::string(A.constData(), size_t(A.size())); }

} // namespace

TFormTextEditor::TFormTextEditor(QWidget *AOwner, const std::string &Title, const std::string &AFileName)
    : TFBasic(AOwner, -1), FileName(AFileName)
{
    setObjectName(QStringLiteral("FormTextEditor"));
    setWindowTitle(QStringLiteral("Text Editor"));
    setProperty("helpContext", 2244);
    MinWidth = 346;
    MinHeight = 138;
    setMinimumSize(346, 138);

    pnlTitle = new QWidget(this);
    auto *tl = new QHBoxLayout(pnlTitle);
    tl->setContentsMargins(4, 2, 4, 2);
    lblTitle = new QLabel(ToQ(Title), pnlTitle);
    lblPos = new QLabel(pnlTitle);
    lblPos->setObjectName(QStringLiteral("lblPos"));
    tl->addWidget(lblTitle, 1);
    tl->addWidget(lblPos);
    pnlTitle->setVisible(!Title.empty());

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // eventFilter compares the watched object with Memo, so Memo has to be assigned before events
    // start to arrive.
    Memo->installEventFilter(this);

    auto button = [&](const char *Caption) {
        auto *b = new QPushButton(QString::fromLatin1(Caption), this);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // press one of them.
        b->setAutoDefault(false);
        return b;
    };
    btnLoad = button("&Load");
    btnPrint = button("&Print");
    btnOK = button("OK");
    btnCancel = button("Cancel");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnLoad);
    buttons->addWidget(btnPrint);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(pnlTitle);
    outer->addWidget(Memo, 1);
    outer->addLayout(buttons);
    resize(520, 360);

    connect(btnLoad, &QPushButton::clicked, this, [this] { LoadClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { PrintClick(); });
    // accept is virtual, so this click runs the override below with its save step, although the
    // connection names QDialog.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Memo, &QPlainTextEdit::textChanged, this, [this] { UpdatePos(); });
    connect(Memo, &QPlainTextEdit::cursorPositionChanged, this, [this] { UpdatePos(); });

    // Loading comes last because it fills the memo and may show a message, which needs the widgets
    // in place. FileName is passed by reference and then assigned to itself, which is harmless.
    if (!FileName.empty())
        LoadFile(FileName);
    // Without a file no memo signal has fired yet, and the label would stay blank.
    UpdatePos();
}

// Returns false just when an existing file can't be opened. A missing file is a success: the memo
// is emptied and the line-end flag keeps its earlier value.
bool TFormTextEditor::LoadFile(const std::string &Name)
{
    QFile f(ToQ(Name));
    if (!f.exists()) {
        Memo->clear();
        FileName = Name;
        return true; // a new file: empty, written on the first save
    }
    if (!f.open(QIODevice::ReadOnly)) {
        // Not overwritten later: the document was never loaded.
        LoadFailed = true;
        Memo->clear();
        Memo->setReadOnly(true);
        UserDialogs().MessageDlg("Error occured loading file: \r" + Name + "\r" + FromQ(f.errorString()), mtError, mbOK);
        return false;
    }
    const std::string data = Bytes(f.readAll());
    // One "\r\n" anywhere selects that style for the whole file, as does the absence of any "\n",
    // for instance in an empty file. "a\nb\n" gives the bare line feed, while "a\r\nb\n" would be
    // saved with "\r\n" on both lines.
    crlf_ = data.find("\r\n") != std::string::npos || data.find('\n') == std::string::npos;
    std::vector<std::string> lines;
    std::string line;
    for (char c : data) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // Keeps a last line that has no line end. After a final "\n" the buffer is empty, so "a\nb\n"
    // gives two lines and not three.
    if (!line.empty())
        lines.push_back(line);
    SetLines(lines);
    LoadFailed = false;
    Memo->setReadOnly(false);
    FileName = Name;
    return true;
}

std::vector<std::string> TFormTextEditor::Lines() const
{
    std::vector<std::string> lines;
    // A QTextDocument has at least one block even without text, so an empty memo would otherwise
    // count as one empty line and be saved as a line end.
    if (Memo->document()->isEmpty())
        return lines;
    for (QTextBlock b = Memo->document()->begin(); b.isValid(); b = b.next())
        lines.push_back(FromQ(b.text()));
    return lines;
}

void TFormTextEditor::SetLines(const std::vector<std::string> &Value)
{
    QStringList l;
    for (const std::string &s : Value)
        l << ToQ(s);
    // Joining with "\n" makes one block per line, without an extra one at the end, so Lines() gets
    // the same count back.
    Memo->setPlainText(l.join(QLatin1Char('\n')));
}

bool TFormTextEditor::SaveFile()
{
    if (LoadFailed)
        return false;
    std::string data;
    // The last line gets a line end too, whether or not the loaded file had one: "keep me" is
    // written as "keep me\r\n".
    for (const std::string &line : Lines())
        data += line + (crlf_ ? "\r\n" : "\n");
    // QSaveFile writes to a temporary file and puts it in place on commit, so a write that fails
    // halfway leaves the old contents alone.
    QSaveFile f(ToQ(FileName));
    // The order matters: commit is reached after a successful open and a complete write, and a
    // short write counts as a failure.
    if (!f.open(QIODevice::WriteOnly) || f.write(data.data(), qint64(data.size())) != qint64(data.size()) || !f.commit()) {
        f.cancelWriting();
        UserDialogs().MessageDlg("Error occured saving file: \r" + FileName, mtError, mbOK);
        return false;
    }
    return true;
}

bool TFormTextEditor::Execute() { return exec() == QDialog::Accepted; }

void TFormTextEditor::accept()
{
    // After a failed load, or without SaveOnOK or a file name, OK closes the dialog without
    // writing.
    if (SaveOnOK && !FileName.empty() && !LoadFailed && !SaveFile())
        return; // the edits stay in the open editor
    QDialog::accept();
}

void TFormTextEditor::LoadClick()
{
    std::string name;
    if (ChooseFile) {
        name = ChooseFile();
    } else {
        QFileDialog dlg(this, QStringLiteral("Open Text File"));
        dlg.setNameFilters({QStringLiteral("Text files (*.txt)"), QStringLiteral("Expression files (*.exp)"),
                            QStringLiteral("All files (*)")});
        dlg.setDefaultSuffix(QStringLiteral("txt"));
        dlg.setFileMode(QFileDialog::ExistingFile);
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
            name = FromQ(dlg.selectedFiles().first());
    }
    // A cancelled dialog and an empty answer from ChooseFile both end here, with the current text
    // untouched.
    if (name.empty())
        return;
    const std::string old = FileName;
    if (!LoadFile(name))
        FileName = old;
}

void TFormTextEditor::PrintClick()
{
    QPrinter &printer = Printer();
    // The printer is shared, so a second job isn't started while one is still running.
    if (printer.printerState() == QPrinter::Active)
        return;
    // A copy taken before printing keeps the line count in step with the progress range, even if
    // the memo changes while messages are processed.
    const std::vector<std::string> lines = Lines();
    TBusyCursor busy;
    // The scope closes the progress display when it is left, also on the early return below when
    // the printer can't be started.
    TProgressScope progress(0, int32_t(lines.size()), 0, "Printing...");
    printer.setDocName(QStringLiteral("Tarvek Duvizire : Text document"));
    QPainter p;
    if (!p.begin(&printer))
        return;
    QFont font(QStringLiteral("Courier"), 10);
    font.setStyleHint(QFont::Courier);
    // Ties the font to the printer, so that its metrics are in the printer's pixels, the same unit
    // as the page rectangle below.
    p.setFont(QFont(font, &printer));
    const QFontMetrics fm = p.fontMetrics();
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    int y = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        ShellServices().ProcessPaintMessages();
        ShellServices().SetProgress(int32_t(i));
        // With a page height of 1000 and a line height of 300, lines go to 0, 300 and 600; the
        // next would end at 1200 and starts a new page. The test for y > 0 still prints a line
        // taller than the page instead of leaving a blank page before it.
        if (y + fm.height() > page.height() && y > 0) {
            printer.newPage();
            y = 0;
        }
        // y is the top of the line, but drawText expects the baseline, hence the added ascent.
        p.drawText(0, y + fm.ascent(), ToQ(lines[i]));
        y += fm.height();
        ShellServices().ProcessPaintMessages();
        // Progress is i before a line and i + 1 after it, so the last of three lines moves it from
        // 2 to 3, the end of the range.
        ShellServices().SetProgress(int32_t(i + 1));
    }
    p.end();
}

void TFormTextEditor::UpdatePos()
{
    const int line = Memo->textCursor().blockNumber();
    // An empty document still has one block, so it is counted as 0 here and the label reads "1:1".
    // Two lines with the caret in the first read "1:3".
    const int count = Memo->document()->isEmpty() ? 0 : Memo->document()->blockCount();
    lblPos->setText(QStringLiteral("%1:%2").arg(line + 1).arg(count + 1));
}

void TFormTextEditor::showEvent(QShowEvent *E)
{
    TFBasic::showEvent(E);
    // Puts the caret in the memo whenever the dialog is shown, so typing works without a click.
    Memo->setFocus();
}

bool TFormTextEditor::eventFilter(QObject *Watched, QEvent *E)
{
    // The filter sees the event before the memo does, when the caret hasn't moved yet. The queued
    // call runs after the memo has handled it and so reads the new position.
    if (Watched == Memo && (E->type() == QEvent::KeyPress || E->type() == QEvent::KeyRelease ||
                            E->type() == QEvent::MouseButtonRelease))
        QMetaObject::invokeMethod(this, [this] { UpdatePos(); }, Qt::QueuedConnection);
    // Returns the base class's answer, so watching an event doesn't swallow it and the memo still
    // gets its keys.
    return TFBasic::eventFilter(Watched, E);
}
