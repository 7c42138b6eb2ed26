/*
 * Shows the properties of one project entry in a dialog and writes the edits back when OK is
 * pressed. The constructor builds a stack of pages, one per group of file kinds plus an error
 * page, and then Fill picks the page from the entry's kind. For kinds that carry a file header,
 * the header either comes from the caller or is read from the entry's file, and the bytes of that
 * file are kept in memory. On OK, accept() stores the fields in the entry or the header, and
 * rewrites the file only if the dialog had read the header itself. A failure while loading leaves
 * the error page up with OK disabled.
 */
#include "shell/forms/fileproperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

#include "engine/entrykinds.h"
#include "engine/fileheader.h"
#include "engine/services.h"
#include "expressions/expfile.h"
#include "grammar/editlock.h"
#include "platform/stream.h"
#include "shell/settings/projectmodel.h"
#include "ui/uitext.h"

namespace {

// Indexed by the entry kind, 0 to 6, so the order must match the kind constants. The type list on
// the unknown page relies on the same order.
const char *const kKindNames[7] = {"Project file", "Information Grammar (IG)", "Information Grammar Diagram (IGD)",
                                   "Expression file", "Text file", "Generated output file", "Unknown file type"};

// Day 1 is 1 January of the year 1; the fraction is the time of day.
QString DateTimeText(TDateTime When)
{
    // Worked example: 2.25 gives day 2, which is 1 January plus 1 day, and 0.25 * 86400000 =
    // 21600000 ms, so 2 January at 06:00. Adding 0.5 rounds to the nearest millisecond, because
    // the cast alone would truncate.
    const double day = std::floor(When);
    const QDateTime midnight(QDate(1, 1, 1).addDays(qint64(day) - 1), QTime(0, 0));
    return QLocale().toString(midnight.addMSecs(qint64((When - day) * 86400000.0 + 0.5)), QLocale::ShortFormat);
}

// The limit counts bytes of the std::string, not characters on the screen; a shorter text comes
// back unchanged.
std::string Cut(const std::string &S, size_t N) { return S.size() > N ? S.substr(0, N) : S; }

} // namespace

// A header passed in stays the caller's: it is edited in memory and never written to disk from
// here. Without one, Fill loads its own into ownHeader_, and Header then merely points at that
// object.
TFFileProperties::TFFileProperties(QWidget *AOwner, TProjectNode *AEntry, TFileHeader *AHeader)
    : QDialog(AOwner), Entry(AEntry), Header(AHeader), HeaderGiven(AHeader != nullptr)
{
    setObjectName(QStringLiteral("FFileProperties"));
    setWindowTitle(QStringLiteral("File Properties"));
    setProperty("helpContext", 2318);

    pnlPropTop = new QLabel(this);
    pnlPropTop->setObjectName(QStringLiteral("pnlPropTop"));
    QFont bold = pnlPropTop->font();
    bold.setBold(true);
    pnlPropTop->setFont(bold);
    lblFileName = new QLabel(this);
    lblFileName->setObjectName(QStringLiteral("lblFileName"));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("File name:"), this));
    fileRow->addWidget(lblFileName, 1);

    // Fill selects pages by number, so the order of the addWidget calls below is fixed: 0 header,
    // 1 text, 2 output, 3 unknown, 4 error.
    Notebook = new QStackedWidget(this);
    // Page 0: project file, IG, IGD.
    auto *p0 = new QWidget;
    auto *g0 = new QGridLayout(p0);
    eName = new QLineEdit(p0);
    mDescription = new QPlainTextEdit(p0);
    eAuthor = new QLineEdit(p0);
    lblCreated = new QLabel(p0);
    lblModified = new QLabel(p0);
    lblVersion = new QLabel(p0);
    // The buddy makes the Alt key of an "&" caption move the focus to W. The label needs no parent
    // here, since the layout hands it to the page.
    auto row = [](QGridLayout *G, int R, const char *Caption, QWidget *W) {
        auto *l = new QLabel(QString::fromLatin1(Caption));
        l->setBuddy(W);
        G->addWidget(l, R, 0, Qt::AlignTop);
        G->addWidget(W, R, 1);
    };
    row(g0, 0, "&Name:", eName);
    row(g0, 1, "&Description:", mDescription);
    row(g0, 2, "&Author:", eAuthor);
    row(g0, 3, "Created on:", lblCreated);
    row(g0, 4, "Last modified on:", lblModified);
    row(g0, 5, "Version:", lblVersion);
    Notebook->addWidget(p0);
    // Page 1: expression and text files.
    auto *p1 = new QWidget;
    auto *g1 = new QGridLayout(p1);
    cbTxtFormat = new QCheckBox(QStringLiteral("&MS-DOS text"), p1);
    lblFileKindCaption = new QLabel(QStringLiteral("File kind:"), p1);
    lblFileKind = new QLabel(p1);
    g1->addWidget(cbTxtFormat, 0, 0, 1, 2);
    g1->addWidget(lblFileKindCaption, 1, 0);
    g1->addWidget(lblFileKind, 1, 1);
    g1->setRowStretch(2, 1);
    // Page 1 serves text files as well, for which there is no file kind to report; Fill shows
    // these two labels for expression files only.
    lblFileKindCaption->hide();
    lblFileKind->hide();
    Notebook->addWidget(p1);
    // Page 2: generated output files.
    auto *p2 = new QWidget;
    auto *g2 = new QGridLayout(p2);
    eExecuteStr = new QLineEdit(p2);
    btnBrowse = new QPushButton(QStringLiteral("..."), p2);
    // Otherwise the button would become the dialog's default on getting the focus, taking that
    // role from OK.
    btnBrowse->setAutoDefault(false);
    auto *lx = new QLabel(QStringLiteral("&Execute with:"), p2);
    lx->setBuddy(eExecuteStr);
    g2->addWidget(lx, 0, 0);
    g2->addWidget(eExecuteStr, 0, 1);
    g2->addWidget(btnBrowse, 0, 2);
    g2->addWidget(new QLabel(QStringLiteral("The program that opens this file when you view it."), p2), 1, 0, 1, 3);
    g2->addWidget(new QLabel(QStringLiteral("Leave it empty to use the default program."), p2), 2, 0, 1, 3);
    g2->setRowStretch(3, 1);
    Notebook->addWidget(p2);
    // Page 3: unknown file type.
    auto *p3 = new QWidget;
    auto *g3 = new QGridLayout(p3);
    cbFileTypes = new QComboBox(p3);
    auto *lt = new QLabel(QStringLiteral("&File type:"), p3);
    lt->setBuddy(cbFileTypes);
    g3->addWidget(lt, 0, 0);
    g3->addWidget(cbFileTypes, 0, 1);
    g3->addWidget(new QLabel(QStringLiteral("Choose the type only if you are sure the file is of that type."), p3), 1, 0, 1, 2);
    g3->setRowStretch(2, 1);
    Notebook->addWidget(p3);
    // Page 4: error.
    auto *p4 = new QWidget;
    auto *g4 = new QGridLayout(p4);
    lblError = new QLabel(p4);
    lblError->setWordWrap(true);
    g4->addWidget(new QLabel(QStringLiteral("Error:"), p4), 0, 0, Qt::AlignTop);
    g4->addWidget(lblError, 0, 1);
    g4->setRowStretch(1, 1);
    Notebook->addWidget(p4);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    // Stays disabled until Fill has found something that can be accepted.
    btnOK->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(pnlPropTop);
    outer->addLayout(fileRow);
    outer->addWidget(Notebook, 1);
    outer->addLayout(buttons);
    resize(440, 340);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnBrowse, &QPushButton::clicked, this, [this] { BrowseClick(); });
    // Must come last, as Fill writes to widgets of every page.
    Fill();
}

TFFileProperties::~TFFileProperties() = default;

int TFFileProperties::HelpContext() const { return property("helpContext").toInt(); }

// Works in two stages: the try block does everything that reads files, then the code after it
// fills and reveals the header, expression or text page. An exception in the first stage returns
// before the second.
void TFFileProperties::Fill()
{
    // A missing entry or a kind outside 0 to 6 is treated as unknown, which also keeps the index
    // into the name table valid.
    const int kind = Entry && Entry->Kind >= 0 && Entry->Kind <= 6 ? int(Entry->Kind) : int(pkUnknown);
    NewKind = uint8_t(kind);
    pnlPropTop->setText(QString::fromLatin1(kKindNames[kind]));
    std::string name = Entry ? Entry->FileName : std::string();
    // A diagram that still has its default name is shown by its number instead, for example "<New
    // IGD3>" when NewNumber is 3.
    if (HeaderGiven && Entry && kind == pkIGD && HasDefaultName(*Entry)) {
        const auto *igd = dynamic_cast<const TProjectIGDNode *>(Entry);
        char buf[64];
        std::snprintf(buf, sizeof buf, "<New IGD%d>", igd ? int(igd->NewNumber) : 0);
        name = buf;
    }
    lblFileName->setText(ToQ(name));
    // The error page is set up first, so a case that selects no other page, such as a load that
    // yields no header, still ends with a message.
    lblError->setText(QStringLiteral("Error occurred retrieving information."));
    Notebook->setCurrentIndex(4);
    setProperty("helpContext", 2318);

    try {
        if (!HeaderGiven && kind <= pkIGD && Entry) {
            TMemoryStream file;
            file.LoadFromFile(Entry->FileName);
            file.SetPosition(0);
            if (kind == pkProject)
                ownHeader_ = TProjectHeader::Load(file);
            else if (kind == pkIG)
                ownHeader_ = TMHeader::Load(file);
            else
                ownHeader_ = TIGDHeader::Load(file);
            // After loading, the stream stands just behind the header, so this is where the body
            // starts. accept() needs it together with the complete old bytes to put the file
            // together again.
            bodyOffset_ = file.Position();
            fileBytes_ = std::move(file.Data());
            Header = ownHeader_.get();
        }
        switch (kind) {
        case pkExpressionFile: {
            // Always this entry's own file, not whatever the expression file window holds.
            TExpFile exp;
            // Loaded only to learn whether the file has a header; the object is dropped at the end
            // of the case.
            exp.LoadFromFile(Entry->FileName);
            lblFileKind->setText(exp.HasHeader ? QStringLiteral("True Expression file") : QStringLiteral("Plain Text file"));
            if (auto *t = dynamic_cast<TProjectTxtNode *>(Entry))
                cbTxtFormat->setChecked(t->MSDOSFormat != 0);
            break;
        }
        case pkTextFile:
            if (auto *t = dynamic_cast<TProjectTxtNode *>(Entry))
                cbTxtFormat->setChecked(t->MSDOSFormat != 0);
            Notebook->setCurrentIndex(1);
            break;
        case pkOutputFile:
            if (auto *d = dynamic_cast<TProjectDDLNode *>(Entry))
                eExecuteStr->setText(ToQ(d->ExecuteWith));
            btnOK->setEnabled(true);
            Notebook->setCurrentIndex(2);
            break;
        case pkUnknown:
            cbFileTypes->clear();
            // Kind 0, the project file, is not offered, so list index = kind - 1. The preselected
            // last item is index 5, kind 6, "Unknown file type".
            for (int k = 1; k <= 6; ++k)
                cbFileTypes->addItem(QString::fromLatin1(kKindNames[k]));
            cbFileTypes->setCurrentIndex(cbFileTypes->count() - 1);
            btnOK->setEnabled(true);
            Notebook->setCurrentIndex(3);
            break;
        default:
            break;
        }
    } catch (const std::exception &e) {
        // Frees the header read here and clears the pointer to it, while a header from the caller
        // is kept.
        ownHeader_.reset();
        Header = HeaderGiven ? Header : nullptr;
        fileBytes_.clear();
        Notebook->setCurrentIndex(4);
        setProperty("helpContext", 2316);
        lblError->setText(*e.what() ? ToQ(e.what()) : QStringLiteral("Error occurred retrieving information."));
        btnOK->setEnabled(false);
        return;
    }

    // Without a locker, editing is allowed. The lock affects the header page alone: its three
    // fields and OK.
    Editable = !(EditorLocker && EditorLocker->IsLocked());
    if (Header && kind <= pkIGD) {
        eName->setMaxLength(41);
        eAuthor->setMaxLength(41);
        eName->setText(ToQ(Header->Name));
        // The editor works with bare line feeds; accept() turns them back into CR LF, so "a\r\nb"
        // is shown as two lines and stored as before.
        mDescription->setPlainText(ToQ(Header->Description).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        eAuthor->setText(ToQ(Header->Author));
        lblVersion->setText(QStringLiteral("%1.%2 (build %3)").arg(Header->MajorVersion).arg(Header->MinorVersion).arg(Header->Build));
        lblCreated->setText(DateTimeText(Header->Created));
        lblModified->setText(DateTimeText(Header->Modified));
        for (QWidget *w : {static_cast<QWidget *>(eName), static_cast<QWidget *>(mDescription),
                           static_cast<QWidget *>(eAuthor), static_cast<QWidget *>(btnOK)})
            w->setEnabled(Editable);
        Notebook->setCurrentIndex(0);
        setProperty("helpContext", 2314);
    } else if (kind == pkExpressionFile) {
        lblFileKindCaption->show();
        lblFileKind->show();
        cbTxtFormat->setEnabled(true);
        btnOK->setEnabled(true);
        Notebook->setCurrentIndex(1);
        setProperty("helpContext", 2315);
    } else if (kind == pkTextFile) {
        cbTxtFormat->setEnabled(true);
        btnOK->setEnabled(true);
        Notebook->setCurrentIndex(1);
        setProperty("helpContext", 2315);
    }
}

// ChooseProgram, when set, replaces the file dialog. An empty result, as after cancelling, leaves
// the current text alone.
void TFFileProperties::BrowseClick()
{
    std::string chosen;
    if (ChooseProgram) {
        chosen = ChooseProgram();
    } else {
        QFileDialog dlg(this, QStringLiteral("Select Program"));
        dlg.setNameFilters({QStringLiteral("Programs (*.exe *.pif *.com *.bat)"), QStringLiteral("All files (*)")});
        dlg.setFileMode(QFileDialog::ExistingFile);
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
            chosen = FromQ(dlg.selectedFiles().first());
    }
    // The path keeps its case: names on Linux are case-sensitive.
    if (!chosen.empty())
        eExecuteStr->setText(ToQ(chosen));
}

// The local kind keeps the value from before NewKind is changed, so choosing a type for an unknown
// file runs none of the branches below. The choice is left in NewKind; Entry->Kind is not touched.
void TFFileProperties::accept()
{
    const int kind = NewKind;
    try {
        if (kind == pkUnknown)
            NewKind = uint8_t(cbFileTypes->currentIndex() + 1);
        if (kind == pkExpressionFile || kind == pkTextFile) {
            if (auto *t = dynamic_cast<TProjectTxtNode *>(Entry))
                t->MSDOSFormat = cbTxtFormat->isChecked() ? 1 : 0;
        }
        if (kind == pkOutputFile) {
            if (auto *d = dynamic_cast<TProjectDDLNode *>(Entry))
                d->ExecuteWith = FromQ(eExecuteStr->text());
        }
        if (kind <= pkIGD && Header) {
            Header->Name = Cut(FromQ(eName->text()), FileHeaderNameSize);
            // The cut comes after the line ends are converted, so each line break uses two bytes
            // of the limit.
            Header->Description =
                Cut(FromQ(mDescription->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"))), FileHeaderDescriptionSize);
            Header->Author = Cut(FromQ(eAuthor->text()), FileHeaderAuthorSize);
            if (ownHeader_) {
                // The new header, then the body as it was, written aside and renamed over the file:
                // a header of an older build, shorter than the new one, never overwrites the body.
                TMemoryStream out;
                WriteFileHeader(*ownHeader_, out);
                // Makes sure the body is appended behind the header, wherever WriteFileHeader
                // leaves the position.
                out.Seek(0, soFromEnd);
                // With 1000 bytes read and the body at 200, the 800 bytes from 200 on are copied.
                // A file that ends with its header has no body to copy.
                if (bodyOffset_ < int64_t(fileBytes_.size()))
                    out.Write(fileBytes_.data() + bodyOffset_, int32_t(int64_t(fileBytes_.size()) - bodyOffset_));
                out.SaveToFile(Entry->FileName);
            }
        }
    } catch (const std::exception &e) {
        // Returning without QDialog::accept keeps the dialog open with the user's input.
        UserDialogs().MessageDlg(e.what(), mtError, mbOK);
        return;
    }
    QDialog::accept();
}
