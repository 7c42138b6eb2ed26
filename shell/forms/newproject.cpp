/*
 * Asks for the properties of a new project and writes them into the caller's header.
 * ExecuteNewProjectDialog runs the dialog and, after OK, reads the file name and directory back
 * from its boxes. Typing a project name keeps proposing a short file name until the user enters
 * one of their own. OKClick checks the file name, the directory and then an existing file, and
 * fills the header after the last check, so declining a question leaves the header as it was.
 */
#include "shell/forms/newproject.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "engine/entrykinds.h"
#include "engine/fileheader.h"
#include "engine/pathutil.h"
#include "engine/services.h"
#include "shell/settings/options.h"

namespace fs = std::filesystem;

std::string ProposedProjectFileName(const std::string &Name)
{
    // The default name contains a blank, < and >, which the filter below would strip, so it has to
    // return early.
    if (Name == EntryKindDefaultNames[pkProject])
        return Name;
    std::string s;
    for (char c : Name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (std::string(" \"*/:<>?\\|").find(c) == std::string::npos)
            s += c;
    }
    // 'a' falls below the range, so it needs no place in the vowel string. Digits, punctuation and
    // non-ASCII bytes fail the range too and are dropped like vowels.
    auto consonant = [](char c) { return c >= 'b' && c <= 'z' && std::string("eiou").find(c) == std::string::npos; };
    // Going backwards keeps the lower indexes valid after an erase. "Meeting Planner" becomes
    // "meetingplanner" (14), loses its five vowels to give "mtngplnnr" (9), and is cut to
    // "mtngplnn".
    for (size_t i = s.size(); i > 0 && s.size() > 8; --i)
        if (!consonant(s[i - 1]))
            s.erase(i - 1, 1);
    return s.substr(0, 8);
}

// Header is kept by reference and written by OKClick, so it must outlive the dialog.
TFNewProject::TFNewProject(QWidget *AOwner, TProjectHeader &Header, const std::string &ProjectDir)
    : TFBasic(AOwner, -1), header_(Header)
{
    setWindowTitle(QStringLiteral("New Project"));
    setStatusTip(QStringLiteral("Enter the properties for the new project."));
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Please enter the properties for this new project:"), this));
    auto *form = new QFormLayout;
    eName = new QLineEdit(QString::fromStdString(Header.Name), this);
    eName->setMaxLength(41);
    ePath = new QLineEdit(QString::fromStdString(ProjectDir), this);
    btnSelectDir = new QPushButton(QStringLiteral("..."), this);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(ePath, 1);
    pathRow->addWidget(btnSelectDir);
    eFileName = new QLineEdit(QString::fromStdString(EntryKindDefaultNames[pkProject]), this);
    mDescription = new QPlainTextEdit(QString::fromStdString(Header.Description), this);
    mDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    eAuthor = new QLineEdit(QString::fromStdString(Header.Author), this);
    eAuthor->setMaxLength(41);
    form->addRow(QStringLiteral("&Name:"), eName);
    form->addRow(QStringLiteral("&Directory:"), pathRow);
    form->addRow(QStringLiteral("&File name:"), eFileName);
    form->addRow(QStringLiteral("De&scription:"), mDescription);
    form->addRow(QStringLiteral("&Author:"), eAuthor);
    v->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    v->addLayout(buttons);

    // textEdited fires for typing but not for setText, so the proposals set below do not count as
    // the user's own name.
    connect(eFileName, &QLineEdit::textEdited, this, [this] { fileNameEdited_ = true; });
    connect(eName, &QLineEdit::textChanged, this, [this](const QString &Text) {
        // Emptying the file name box lets the proposals start again.
        if (fileNameEdited_ && !eFileName->text().isEmpty())
            return;
        eFileName->setText(QString::fromStdString(ProposedProjectFileName(Text.toStdString())));
    });
    connect(btnSelectDir, &QPushButton::clicked, this, [this] {
        QString dir = QFileDialog::getExistingDirectory(this, QString(), ePath->text());
        if (!dir.isEmpty())
            ePath->setText(dir);
    });
    connect(btnOK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

std::string TFNewProject::ProjectFileName() const
{
    std::string name = eFileName->text().toStdString();
    if (name.empty() || name == EntryKindDefaultNames[pkProject])
        return EntryKindDefaultNames[pkProject];
    std::string dir = ePath->text().toStdString();
    // A relative or empty directory is resolved against the current directory.
    fs::path p = fs::absolute(fs::path(dir.empty() ? "." : dir)) / name;
    // Text after the last dot is replaced: "plan.v2" becomes "plan.prj".
    p.replace_extension(".prj");
    return p.lexically_normal().string();
}

std::string TFNewProject::ProjectDirectory() const
{
    // The path stays as typed, relative or not; with the error code, a failing lookup gives an
    // empty result instead of an exception.
    std::string dir = RemoveBackslash(ePath->text().toStdString());
    std::error_code ec;
    return !dir.empty() && fs::is_directory(dir, ec) ? dir : std::string();
}

void TFNewProject::OKClick()
{
    std::string dir = ePath->text().toStdString();
    std::string full = dir.empty() ? std::string() : RemoveBackslash(fs::absolute(dir).lexically_normal().string());
    std::string name = eFileName->text().toStdString();
    // The default name is exempt because it contains < and >.
    if (name != EntryKindDefaultNames[pkProject] && !name.empty() && !ValidFileName(name)) {
        // The focus goes to the file name when the directory is empty or exists, otherwise to the
        // directory box.
        std::error_code ec;
        (full.empty() || fs::is_directory(full, ec) ? eFileName : ePath)->setFocus();
        UserDialogs().MessageDlg("A file name cannot contain any of the following characters:\r/ * ? \" < > |",
                                 mtWarning, mbOK);
        return;
    }
    std::error_code ec;
    if (!full.empty() && !fs::is_directory(full, ec)) {
        if (UserDialogs().MessageDlg(full + "\rThis directory does not exist.\rDo you want to create it?",
                                     mtConfirmation, mbYesNo) != mrYes)
            return;
        // Missing parent directories are created as well.
        fs::create_directories(full, ec);
        if (ec) {
            UserDialogs().MessageDlg("Could not create the directory " + full + ": " + ec.message(), mtError, mbOK);
            return;
        }
    }
    std::string file = ProjectFileName();
    if (file != EntryKindDefaultNames[pkProject] && fs::exists(file, ec) &&
        UserDialogs().MessageDlg(file + "\rThis file already exists.\rDo you want to replace it?", mtConfirmation,
                                 mbYesNo) != mrYes)
        return;
    // The limits count UTF-8 bytes, while the boxes limit characters, so the cut is still needed.
    header_.Name = eName->text().toStdString().substr(0, FileHeaderNameSize);
    // Line ends are widened before the cut, so each one uses two bytes of the limit.
    header_.Description = mDescription->toPlainText().replace("\n", "\r\n").toStdString().substr(0, FileHeaderDescriptionSize);
    header_.Author = eAuthor->text().toStdString().substr(0, FileHeaderAuthorSize);
    accept();
}

bool ExecuteNewProjectDialog(TProjectHeader &Header, std::string &FileName, std::string &Directory)
{
    std::string dir = AppOptions ? AppOptions->ProjectDir : std::string();
    auto *d = TFBasic::Create<TFNewProject>(nullptr, Header, dir);
    bool ok = d->exec() == QDialog::Accepted;
    if (ok) {
        // The results live in the dialog's boxes and must be read before it is deleted. After
        // Cancel both outputs keep their old values.
        FileName = d->ProjectFileName();
        Directory = d->ProjectDirectory();
    }
    delete d;
    return ok;
}
