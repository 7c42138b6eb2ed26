/*
 * Builds the installer's dialogs and drives an installation from them. The main window runs the
 * agreement and the destination dialog, then hands over to TSetup, which calls back through the
 * host interface to ask for disks, report bytes and turn the pictures. The progress window holds
 * the gauges and drive lamps that those callbacks update. The setup state links the steps: it
 * decides whether closing the main window needs a question, so it must be set before close() is
 * called.
 */
#include "installer/forms/setupforms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QEventLoop>
#include <QPushButton>
#include <filesystem>
#include <unistd.h>
#include <QVBoxLayout>

#include "engine/pathutil.h"
#include "installer/forms/background.h"
#include "installer/progman.h"
#include "ui/fseldir.h"
#include "ui/hgauge.h"
#include "ui/uitext.h"

namespace {

// Message texts separate their lines with a carriage return, which is turned into the newline that
// QMessageBox breaks lines at.
QString Lines(const std::string &Text)
{
    QString s = ToQ(Text);
    s.replace('\r', '\n');
    return s;
}

// The size must cover the lamp pixels that SetLamp writes, x 3 to 5 and y 8 to 9. A direct colour
// format lets them be set without a colour table.
QImage DriveImage(QColor Body)
{
    QImage img(28, 13, QImage::Format_RGB32);
    img.fill(Body);
    return img;
}

} // namespace

int TSetupDialogs::MessageDlg(const TMessageRequest &R)
{
    QMessageBox box;
    box.setWindowTitle(ToQ(R.Caption.empty() ? ProductTitle : R.Caption));
    box.setText(Lines(R.Text));
    box.setIcon(R.Type == mtError ? QMessageBox::Critical
                : R.Type == mtWarning ? QMessageBox::Warning
                : R.Type == mtConfirmation ? QMessageBox::Question
                                           : QMessageBox::Information);
    // Ties each request bit to its Qt button and to the result the callers compare with. The table
    // is used twice, first to add the buttons and then to translate the one chosen.
    const std::pair<TMsgDlgButtons, std::pair<QMessageBox::StandardButton, int>> map[] = {
        {mbYes, {QMessageBox::Yes, mrYes}},       {mbNo, {QMessageBox::No, mrNo}},
        {mbOK, {QMessageBox::Ok, mrOk}},          {mbCancel, {QMessageBox::Cancel, mrCancel}},
        {mbAbort, {QMessageBox::Abort, mrAbort}}, {mbRetry, {QMessageBox::Retry, mrRetry}},
        {mbIgnore, {QMessageBox::Ignore, mrIgnore}}};
    for (auto &[bit, b] : map)
        if (R.Buttons & bit)
            box.addButton(b.first);
    // With no button requested Qt adds an OK button itself. The search below covers the whole
    // table and not just the requested bits, so that button still gives mrOk.
    int chosen = box.exec();
    for (auto &[bit, b] : map)
        if (chosen == b.first)
            return b.second;
    // A result that matches no table entry counts as a cancel.
    return mrCancel;
}

// Answers as if the user had cancelled and leaves the value untouched.
bool TSetupDialogs::InputQuery(const std::string &, const std::string &, std::string &) { return false; }

TFormGetDir::TFormGetDir(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle("Destination Directory");
    resize(371, 73);
    auto *v = new QVBoxLayout(this);
    lblExplain = new QLabel("Press OK to accept the default installation path or type a new destination below.");
    lblExplain->setWordWrap(true);
    v->addWidget(lblExplain);
    auto *h = new QHBoxLayout;
    EditDirectory = new QLineEdit;
    btnDirSelect = new QPushButton("...");
    h->addWidget(EditDirectory);
    h->addWidget(btnDirSelect);
    v->addLayout(h);
    auto *b = new QHBoxLayout;
    btnOK = new QPushButton("OK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel");
    b->addStretch();
    b->addWidget(btnOK);
    b->addWidget(btnCancel);
    v->addLayout(b);
    // The buttons only set the dialog's result. The caller reads Text() after an accepted exec and
    // does the checking of the path itself.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnDirSelect, &QPushButton::clicked, this, &TFormGetDir::btnDirSelectClick);
    EditDirectory->setFocus();
}

void TFormGetDir::SetText(const std::string &Text) { EditDirectory->setText(ToQ(Text)); }
std::string TFormGetDir::Text() const { return FromQ(EditDirectory->text()); }

void TFormGetDir::btnDirSelectClick()
{
    // A trailing separator is dropped before the test. The chooser opens at the typed directory if
    // it exists and otherwise at the home directory.
    std::string dir = RemoveBackslash(Text());
    TFSelectDir chooser(this);
    chooser.SetDirectory(DirExists(dir) ? dir : QDir::homePath().toStdString());
    // The typed text is replaced only on acceptance, so leaving the chooser keeps what the user
    // had entered.
    if (chooser.exec() == QDialog::Accepted)
        SetText(chooser.GetDirectory());
    EditDirectory->setFocus();
}

TFormDiskChange::TFormDiskChange(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle("Disk Change");
    resize(424, 117);
    auto *v = new QVBoxLayout(this);
    QFont bold = font();
    bold.setBold(true);
    auto *l1 = new QHBoxLayout;
    auto *t1 = new QLabel("Please insert disk:");
    t1->setFont(bold);
    lblDiskNr = new QLabel;
    lblDiskNr->setFont(bold);
    l1->addWidget(t1);
    l1->addWidget(lblDiskNr);
    l1->addStretch();
    v->addLayout(l1);
    auto *l2 = new QHBoxLayout;
    l2->addWidget(new QLabel("Searching for:"));
    lblFilename = new QLabel;
    l2->addWidget(lblFilename);
    l2->addStretch();
    v->addLayout(l2);
    auto *t3 = new QLabel("If the files can be found at a different location, type a new path to the files below.");
    t3->setWordWrap(true);
    v->addWidget(t3);
    auto *h = new QHBoxLayout;
    editPath = new QLineEdit;
    btnDirSelect = new QPushButton("...");
    h->addWidget(editPath);
    h->addWidget(btnDirSelect);
    v->addLayout(h);
    auto *b = new QHBoxLayout;
    btnOK = new QPushButton("OK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel");
    b->addStretch();
    b->addWidget(btnOK);
    b->addWidget(btnCancel);
    v->addLayout(b);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnDirSelect, &QPushButton::clicked, this, &TFormDiskChange::btnDirSelectClick);
    editPath->setFocus();
}

void TFormDiskChange::SetDiskNumber(int N) { lblDiskNr->setText(QString::number(N)); }
// The name is shortened with a limit of 30 and shown in lower case. This affects the label only,
// not the name being searched for.
void TFormDiskChange::SetFileName(const std::string &Name) { lblFilename->setText(ToQ(ShortenPath(Name, 30)).toLower()); }
void TFormDiskChange::SetPath(const std::string &Path) { editPath->setText(ToQ(Path)); }
std::string TFormDiskChange::Path() const { return FromQ(editPath->text()); }

void TFormDiskChange::btnDirSelectClick()
{
    std::string dir = RemoveBackslash(Path());
    TFSelectDir chooser(this);
    chooser.SetDirectory(DirExists(dir) ? dir : std::string());
    // As in the destination dialog, a cancelled chooser leaves the typed path as it was.
    if (chooser.exec() == QDialog::Accepted)
        SetPath(chooser.GetDirectory());
    editPath->setFocus();
}

TFormAgree::TFormAgree(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(ToQ(ProductTitle));
    resize(414, 245);
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel("Licentieovereenkomst"));
    auto *memo = new QPlainTextEdit;
    memo->setReadOnly(true);
    memo->setPlainText("Dit programma wordt geleverd zoals het is, zonder enige garantie.\n"
                       "Door op \"I Agree\" te klikken aanvaardt u deze voorwaarden.");
    v->addWidget(memo);
    auto *b = new QHBoxLayout;
    btnOK = new QPushButton("I &Agree");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("&Quit");
    b->addStretch();
    b->addWidget(btnOK);
    b->addWidget(btnCancel);
    v->addLayout(b);
    // Agreeing and quitting differ only in the dialog result, which btnInstallClick acts on.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// CustomizeWindowHint switches off the default title bar buttons, so just the title asked for here
// remains.
TFormProgress::TFormProgress(QWidget *Parent) : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle("Installing Files");
    resize(458, 100);
    auto *v = new QVBoxLayout(this);
    QFont bold = font();
    bold.setBold(true);
    // Adds one line with a bold caption and lets the widget take the remaining width.
    auto row = [&](const char *Caption, QWidget *W) {
        auto *h = new QHBoxLayout;
        auto *l = new QLabel(Caption);
        l->setFont(bold);
        h->addWidget(l);
        h->addWidget(W, 1);
        v->addLayout(h);
    };
    lblSourceFile = new QLabel;
    lblDestinationFile = new QLabel;
    // A fixed width keeps the layout from shifting as paths of different lengths follow each
    // other.
    lblSourceFile->setFixedWidth(241);
    lblDestinationFile->setFixedWidth(241);
    imgFD = new QLabel;
    imgHD = new QLabel;
    fd_ = DriveImage(Qt::darkGray);
    hd_ = DriveImage(Qt::black);
    auto *drives = new QHBoxLayout;
    drives->addWidget(imgFD);
    drives->addWidget(imgHD);
    drives->addStretch();
    v->addLayout(drives);
    row("Copying: ", lblSourceFile);
    row("To: ", lblDestinationFile);
    GaugeFile = new THGauge;
    GaugeAllFiles = new THGauge;
    for (THGauge *g : {GaugeFile, GaugeAllFiles})
        g->SetForeColor(QColor(0, 0, 128));
    v->addWidget(GaugeFile);
    row("Completed: ", GaugeAllFiles);
    btnCancel = new QPushButton("Cancel");
    v->addWidget(btnCancel, 0, Qt::AlignRight);
    // OnCancel is looked up at the click, so it can be assigned after construction. The window
    // does not close itself here; that is left to the owner.
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        if (OnCancel)
            OnCancel();
    });
    // Also puts the drive images on their labels for the first time, so it must follow the
    // creation of both images and labels.
    LampsOff();
}

// Draws the lamp, 3 by 2 pixels, into the kept image and then copies that to the label. The rest
// of the drive picture stays as it is, and LampColor can read the state back from the image.
void TFormProgress::SetLamp(QLabel *Drive, QImage &Image, bool Lit)
{
    const QColor c = Lit ? QColor(0x00, 0xFF, 0x00) : QColor(0x80, 0x80, 0x80);
    for (int y = 8; y <= 9; ++y)
        for (int x = 3; x <= 5; ++x)
            Image.setPixelColor(x, y, c);
    Drive->setPixmap(QPixmap::fromImage(Image));
}

// Pixel (4, 8) lies inside the lamp. A label other than imgFD is taken for the hard disk.
QColor TFormProgress::LampColor(QLabel *Drive) const { return (Drive == imgFD ? fd_ : hd_).pixelColor(4, 8); }

void TFormProgress::ReadingLamps() { SetLamp(imgFD, fd_, true), SetLamp(imgHD, hd_, false); }
void TFormProgress::WritingLamps() { SetLamp(imgFD, fd_, false), SetLamp(imgHD, hd_, true); }
void TFormProgress::LampsOff() { SetLamp(imgFD, fd_, false), SetLamp(imgHD, hd_, false); }

// Prepares the window for a new run: the total gauge spans TotalSize, and both gauges start at 0.
void TFormProgress::Reset(int32_t TotalSize)
{
    lblSourceFile->clear();
    lblDestinationFile->clear();
    GaugeAllFiles->SetMaxValue(TotalSize);
    GaugeAllFiles->SetProgress(0);
    SetFileSize(0);
    LampsOff();
}

void TFormProgress::SetFileSize(int32_t Size)
{
    // Back to 0 before the maximum changes, so the count of the last file never meets the size of
    // a smaller next one. FileProgress also relies on this 0 as the starting point of its
    // differences.
    GaugeFile->SetProgress(0);
    GaugeFile->SetMaxValue(Size);
}

void TFormProgress::SetFileProgress(int32_t Count) { GaugeFile->SetProgress(Count); }
void TFormProgress::SetSource(const std::string &Path) { lblSourceFile->setText(ToQ(ShortenPath(Path, 40)).toLower()); }
void TFormProgress::SetDestination(const std::string &Path)
{
    lblDestinationFile->setText(ToQ(ShortenPath(Path, 40)).toLower());
}

// Dialogs is kept by reference and must outlive the window. TSetup receives this window as its
// host, so its callbacks arrive in the overrides below.
TFormMain::TFormMain(const std::string &SourceBase, TUserDialogs &Dialogs, QWidget *Parent)
    : QDialog(Parent), dialogs_(Dialogs), setup_(std::make_unique<TSetup>(Dialogs, *this, SourceBase))
{
    setWindowTitle(ToQ(ProductTitle));
    resize(414, 245);
    auto *v = new QVBoxLayout(this);
    auto *memo = new QLabel(ToQ(std::string(ProductTitle) +
                                "\n(c) Tarvek. Alle rechten voorbehouden.\n\n"
                                "This program installs the product into a directory on your hard disk.\n"
                                "Tarvek Duvizire is a modelling tool for information grammars\n"
                                "built with a fact-oriented modelling method,\n"
                                "with a memory-database interpreter and database generators.\n\n"
                                "Click install to begin the installation. Click exit to return to Windows.\n"));
    memo->setAlignment(Qt::AlignCenter);
    v->addWidget(memo);
    auto *b = new QHBoxLayout;
    auto *install = new QPushButton("&Install");
    auto *exitBtn = new QPushButton("E&xit");
    install->setDefault(true);
    b->addStretch();
    b->addWidget(install);
    b->addWidget(exitBtn);
    b->addStretch();
    v->addLayout(b);
    connect(install, &QPushButton::clicked, this, &TFormMain::btnInstallClick);
    connect(exitBtn, &QPushButton::clicked, this, &QDialog::close);
    // The progress window is a child, so Qt deletes it with this window. It is reused for every
    // run and cleared by Reset.
    progress_ = new TFormProgress(this);
    // Runs while the copy is still on the stack, because the click is delivered by processEvents
    // in FileProgress. Only a yes reaches TSetup::Cancel.
    progress_->OnCancel = [this] {
        TMessageRequest r;
        r.Text = std::string("Do you really want to cancel the installation of\r") + ProductTitle + "?";
        r.Type = mtWarning;
        r.Buttons = mbYesNo;
        if (dialogs_.MessageDlg(r) == mrYes)
            setup_->Cancel();
    };
}

TFormMain::~TFormMain() = default;

std::optional<std::string> TFormMain::AskForDisk(int DiskNumber, const std::string &FileName, const std::string &Path)
{
    TFormDiskChange d(this);
    d.SetDiskNumber(DiskNumber);
    d.SetFileName(FileName);
    d.SetPath(Path);
    // An empty result tells TSetup that the user gave up, as distinct from an accepted path.
    if (Exec(d) != QDialog::Accepted)
        return std::nullopt;
    return d.Path();
}

// Must come before the first FileProgress of a file, since SetFileSize clears the count from which
// the differences are taken.
void TFormMain::StartFile(const std::string &Source, const std::string &Dest, int32_t Size)
{
    progress_->SetFileSize(Size);
    progress_->SetSource(Source);
    progress_->SetDestination(Dest);
}

// Count is the running position within the current file, not the size of the last block.
void TFormMain::FileProgress(int32_t Count, bool Reading)
{
    if (Reading)
        progress_->ReadingLamps();
    else
        progress_->WritingLamps();
    THGauge *all = progress_->GaugeAllFiles;
    // Adds just the growth since the last call: if the file gauge stands at 400 and Count is 1000,
    // the total rises by 600. The file gauge must be updated after this, or the difference would
    // be 0.
    all->SetProgress(all->Progress() + (Count - progress_->GaugeFile->Progress()));
    progress_->SetFileProgress(Count);
    // Repaints at once, then lets waiting events through so that the Cancel button works during
    // the copy.
    progress_->repaint();
    QApplication::processEvents();
}

void TFormMain::NextPicture()
{
    if (Background)
        Background->NextPicture();
}

void TFormMain::btnInstallClick()
{
    try {
        {
            TFormAgree agree(this);
            if (Exec(agree) != QDialog::Accepted) {
                // Set before close(), so that closeEvent lets the window go without a question.
                setup_->State = isNotStarted;
                close();
                return;
            }
        }
        // From here until isComplete, closing the main window asks for confirmation, even if the
        // user backs out of the next dialog.
        setup_->State = isRunning;
        for (;;) {
            TFormGetDir d(this);
            d.SetText(setup_->DestinationDir);
            if (Exec(d) != QDialog::Accepted)
                return;
            // Stored before the directory is tried, so a retry offers the path that was just
            // typed.
            setup_->DestinationDir = RemoveBackslash(d.Text());
            std::error_code ec;
            std::filesystem::create_directories(setup_->DestinationDir, ec);
            // The outcome is judged by whether the directory is there, because create_directories
            // also returns false for one that already existed.
            if (std::filesystem::is_directory(setup_->DestinationDir, ec))
                break;
            TMessageRequest r;
            r.Text = "Cannot create directory!";
            r.Type = mtError;
            r.Buttons = mbAbort | mbRetry;
            if (dialogs_.MessageDlg(r) != mrRetry)
                return;
        }
        // The total gauge counts unpacked bytes, the same unit as the sizes summed from the table.
        progress_->Reset(TotalUnpackedSize(InstallFileTable));
        progress_->show();
        hide();
        auto resetPictures = [this] {
            if (Background)
                Background->ResetPictures();
        };
        try {
            setup_->CopyFiles();
        } catch (...) {
            // Restores the windows before passing the exception on, so the message of the outer
            // handler appears with the main window visible again.
            resetPictures();
            progress_->LampsOff();
            progress_->close();
            show();
            throw;
        }
        resetPictures();
        progress_->LampsOff();
        progress_->close();
        show();
        // After a cancel the main window is simply back, with the state still isCancelled, so
        // closing it asks first.
        if (setup_->State != isCancelled) {
            RunSetupBDE();
            setup_->CreateProgramGroup();
            raise();
            // Must precede close(), or closeEvent would still warn of an incorrect installation.
            setup_->State = isComplete;
            TMessageRequest r;
            r.Text = "Installation complete!";
            dialogs_.MessageDlg(r);
            close();
        }
    } catch (const std::exception &) {
        TMessageRequest r;
        r.Text = "Installation incomplete!";
        r.Type = mtError;
        dialogs_.MessageDlg(r);
    }
}

void TFormMain::RunSetupBDE()
{
    // The database engine installer of the medium, when the disk of the last file holds one as a
    // program; a failure to start it is not reported.
    const std::string dir = WithSeparator(RemoveBackslash(setup_->CurrentSourceDir()));
    for (const char *name : {"setupbde", "SETUPBDE"}) {
        const std::string program = dir + name;
        // Execute permission on a directory means it can be searched, so access() alone would
        // accept a folder of that name.
        if (::access(program.c_str(), X_OK) != 0 || std::filesystem::is_directory(program))
            continue;
        QProcess process;
        // A local event loop keeps the windows responsive while the program runs. Both signals end
        // it, so a crash does not leave it waiting.
        QEventLoop loop;
        connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        process.start(QString::fromStdString(program), {});
        // A program that has already ended sent its signal before the loop ran, and exec() would
        // then never return. The state check avoids that wait.
        if (process.waitForStarted() && process.state() != QProcess::NotRunning)
            loop.exec();
        // Only the first usable name is started, even if the start failed.
        return;
    }
}

// Escape reaches a dialog as reject(), which by default hides it without a close event. Going
// through close() makes closeEvent ask here too.
void TFormMain::reject() { close(); }

void TFormMain::closeEvent(QCloseEvent *E)
{
    // Asks in every state but the two in which nothing is left half done. Any answer other than
    // yes keeps the window open.
    if (setup_->State != isNotStarted && setup_->State != isComplete) {
        TMessageRequest r;
        r.Text = std::string(ProductTitle) + " has not been installed correctly!\rDo you really want to exit?";
        r.Type = mtWarning;
        r.Buttons = mbYesNo;
        if (dialogs_.MessageDlg(r) != mrYes) {
            E->ignore();
            return;
        }
    }
    E->accept();
}
