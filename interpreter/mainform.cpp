/*
 * Runs the interpreter's main window from start to exit: RunInterpreter sets up the engine
 * registries and the dialog provider, loads one database file, runs the event loop and writes the
 * file back. LoadDatabase fills database_ and fileName_ and builds the table entries of the left
 * panel; a click on an entry opens a child window over a view of that table or brings the open one
 * forward. The views refer to tables that database_ owns, so the table windows have to go before
 * the database does. Exceptions from event handlers end in ApplicationHandleException, which shows
 * them and lets the loop go on.
 */
#include "interpreter/mainform.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <sys/stat.h>

#include "engine/classreg.h"
#include "engine/mdbdatabase.h"
#include "engine/mdbexcept.h"
#include "engine/mdbinterp.h"
#include "engine/mdbstream.h"
#include "engine/mdbview.h"
#include "engine/pathutil.h"
#include "engine/radio.h"
#include "interpreter/childform.h"
#include "platform/atomicfile.h"
#include "platform/stream.h"
#include "ui/resources.h"
#include "ui/uitext.h"

// Decided by each successful load: true when the population failed its checks and the user chose
// to look at it rather than clear it.
bool ViewOnly = false;

namespace {


// Replaces the first "%s" only and takes the path as plain text, so a percent sign in a file name
// has no effect. A pattern without "%s" comes back unchanged.
std::string Formatted(const char *Pattern, const std::string &Path)
{
    std::string s = Pattern;
    const size_t at = s.find("%s");
    if (at != std::string::npos)
        s.replace(at, 2, Path);
    return s;
}

// stat follows symbolic links, so a link to a regular file counts; a directory, a missing file and
// an empty path do not.
bool IsFile(const std::string &Path)
{
    struct stat st {};
    return !Path.empty() && ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The two pictures of the left panel, drawn in code.
void RegisterInterpreterBitmaps()
{
    auto gradient = [](int W, int H, QColor From, QColor To) {
        QImage img(W, H, QImage::Format_RGB32);
        QPainter p(&img);
        QLinearGradient g(0, 0, 0, H);
        g.setColorAt(0, From);
        g.setColorAt(1, To);
        p.fillRect(img.rect(), g);
        return img;
    };
    const QColor navy(0, 0, 128), white(255, 255, 255), silver(192, 192, 192);
    // The test lets a second main window in the same process skip the registration. The lambdas
    // capture by value because the colours and the gradient helper are locals of this call.
    if (!BitmapResourceExists("BMP_HEADER_256"))
        RegisterBitmapResource("BMP_HEADER_256", [=] { return gradient(177, 53, navy, white); });
    if (!BitmapResourceExists("BMP_BORDER_256"))
        RegisterBitmapResource("BMP_BORDER_256", [=] { return gradient(177, 40, white, navy); });
    if (!BitmapResourceExists("BMP_HEADER_16"))
        RegisterBitmapResource("BMP_HEADER_16", [=] { return gradient(177, 53, navy, silver); });
    if (!BitmapResourceExists("BMP_BORDER_16"))
        RegisterBitmapResource("BMP_BORDER_16", [=] { return gradient(177, 40, silver, navy); });
}

// A plain child widget does not paint its Window colour by itself; without autoFillBackground the
// palette change would not show.
void Colour(QWidget *W, const QColor &C)
{
    QPalette pal = W->palette();
    pal.setColor(QPalette::Window, C);
    W->setPalette(pal);
    W->setAutoFillBackground(true);
}

} // namespace

// ---- TFormLabel

void TFormLabel::mouseReleaseEvent(QMouseEvent *E)
{
    QLabel::mouseReleaseEvent(E);
    // Fires for any mouse button, and also when the pointer has left the label before the release,
    // since the label holds the mouse grab from the press.
    emit clicked();
}

// ---- TFMessage

TFMessage::TFMessage(QWidget *AOwner) : QDialog(AOwner)
{
    setWindowTitle(QStringLiteral("Warning"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(399, 132);
    imgIcon = new QLabel(this);
    imgIcon->setGeometry(8, 8, 32, 32);
    imgIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    mMessage = new QPlainTextEdit(this);
    mMessage->setGeometry(48, 8, 343, 86);
    mMessage->setReadOnly(true);
    mMessage->setEnabled(false);
    mMessage->setFrameShape(QFrame::NoFrame);
    QFont bold = mMessage->font();
    bold.setBold(true);
    mMessage->setFont(bold);
    mMessage->setPlainText(QStringLiteral("The population of the database violates one or more \n"
                                          "database constraints. Therefore you cannot edit the \n"
                                          "population.\n"
                                          "\n"
                                          "To see the population in the database click 'View', to \n"
                                          "start with an empty database click 'Clear'.\n"));
    btnView = new QPushButton(QStringLiteral("&View"), this);
    btnView->setGeometry(228, 100, 75, 25);
    // Enter therefore takes the choice that keeps the population.
    btnView->setDefault(true);
    btnClear = new QPushButton(QStringLiteral("&Clear"), this);
    btnClear->setGeometry(316, 100, 75, 25);
    connect(btnView, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnClear, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// Esc and the window's close button keep the population: emptying the file takes the button.
void TFMessage::reject() { done(mrOk); }

// Only an explicit mrCancel, which the Clear button gives, means emptying; every other result is
// folded into mrOk.
int TFMessage::Execute() { return exec() == mrCancel ? mrCancel : mrOk; }

// ---- TInterpreterMainForm

TInterpreterMainForm::TInterpreterMainForm(std::vector<std::string> AArguments, QWidget *AParent)
    : QMainWindow(AParent), arguments_(std::move(AArguments))
{
    setWindowTitle(QStringLiteral("Velmorin"));
    QFont f(QStringLiteral("MS Sans Serif"), 8);
    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    Panel1 = new QWidget(central);
    Panel1->setFixedWidth(177);
    Colour(Panel1, Qt::white);
    auto *column = new QVBoxLayout(Panel1);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    Image2 = new QLabel(Panel1);
    Image2->setFixedHeight(53);
    Image2->setAlignment(Qt::AlignCenter);
    Image2->hide();
    Panel2 = new QWidget(Panel1);
    column->addWidget(Image2);
    column->addWidget(Panel2, 1);
    Image1 = new QLabel(Panel2);
    Image1->setScaledContents(true);
    pnlMain = new QWidget(Panel2);
    pnlMain->setGeometry(14, 8, 149, 310);
    QFont bold = pnlMain->font();
    bold.setBold(true);
    pnlMain->setFont(bold);
    QPalette navyText = pnlMain->palette();
    navyText.setColor(QPalette::WindowText, QColor(0, 0, 128));
    navyText.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    pnlMain->setPalette(navyText);
    auto *inner = new QVBoxLayout(pnlMain);
    inner->setContentsMargins(0, 0, 0, 0);
    sbItems = new QScrollArea(pnlMain);
    sbItems->setFrameShape(QFrame::NoFrame);
    Colour(sbItems, Qt::white);
    // Created without a parent because setWidget hands it to the scroll area. The area does not
    // resize it, so CreateTableEntries has to set its size.
    items_ = new QWidget;
    Colour(items_, Qt::white);
    sbItems->setWidget(items_);
    inner->addWidget(sbItems);
    // Panel2 has no layout; eventFilter positions pnlMain and Image1 whenever it is resized.
    Panel2->installEventFilter(this);
    mdi_ = new QMdiArea(central);
    row->addWidget(Panel1);
    row->addWidget(mdi_, 1);
    setCentralWidget(central);
    setMinimumSize(300, 478);
    SetMDIFrame(this);
    FormCreate();
}

TInterpreterMainForm::~TInterpreterMainForm()
{
    // The members, database_ among them, are destroyed before the QWidget base deletes its child
    // widgets. Left to that order, the table windows would outlive the tables their views show.
    CloseTableWindows();
    if (MDIFrame() == this)
        SetMDIFrame(nullptr);
}

void TInterpreterMainForm::FormCreate()
{
    resize(640, 480);
    // Centres the window, so it has to follow the resize. With 1920 x 1080 available at the origin
    // the centre is (959, 539), the window's own is (319, 239), and the window moves to (640,
    // 300).
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    RegisterInterpreterBitmaps();
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Fewer than 5 bits per pixel means at most 16 colours; the panels then turn silver to match
    // the end colour of the 16-colour gradients.
    const bool fewColours = screen && screen->depth() < 5;
    if (fewColours) {
        for (QWidget *w : {static_cast<QWidget *>(sbItems), pnlMain, Panel2})
            Colour(w, QColor(192, 192, 192));
        Colour(items_, QColor(192, 192, 192));
    }
    const std::string border = fewColours ? "BMP_BORDER_16" : "BMP_BORDER_256";
    const std::string header = fewColours ? "BMP_HEADER_16" : "BMP_HEADER_256";
    Image1->setPixmap(TResBitmap::CreateFromResource(border));
    Image2->setPixmap(TResBitmap::CreateFromResource(header));
    Image1->show();
    Image2->show();
}

bool TInterpreterMainForm::eventFilter(QObject *Watched, QEvent *E)
{
    if (Watched == Panel2 && E->type() == QEvent::Resize) {
        // Keeps pnlMain's top and leaves 30 pixels below it: a Panel2 400 high gives 400 - 8 - 30
        // = 362. The max stops a very low panel from giving a negative height.
        pnlMain->resize(pnlMain->width(), std::max(0, Panel2->height() - pnlMain->y() - 30));
        const int h = Image1->pixmap().isNull() ? 0 : Image1->pixmap().height();
        // Pins the border picture to the bottom edge; setScaledContents stretches it to the
        // panel's width.
        Image1->setGeometry(0, Panel2->height() - h, Panel2->width(), h);
    }
    return QMainWindow::eventFilter(Watched, E);
}

bool TInterpreterMainForm::ExecuteOpenDialog(std::string &Path)
{
    QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Open Memory Database File"), QString(),
                                                  QStringLiteral("Memory Database file (*.mdf *.MDF);;All Files (*)"),
                                                  nullptr, QFileDialog::DontResolveSymlinks);
    if (chosen.isEmpty())
        return false;
    Path = QFile::encodeName(chosen).toStdString();
    // A name typed without its extension is completed: "stock" is tried as "stock.mdf", then
    // "stock.MDF". If neither exists the name is returned as typed, so true means only that
    // something was chosen, and LoadDatabase reports the failure to open it.
    if (!IsFile(Path))
        for (const char *ext : {".mdf", ".MDF"})
            if (IsFile(Path + ext)) {
                Path += ext;
                break;
            }
    return true;
}

int TInterpreterMainForm::ShowPopulationWarning()
{
    TFMessage message(this);
    return message.Execute();
}

// Returns false when the dialog is cancelled or the file cannot be read. The database stays in a
// local until its checks are settled, so those early returns leave database_ and fileName_ as they
// were.
bool TInterpreterMainForm::LoadDatabase()
{
    std::string path;
    bool chosen = false;
    // A first argument that names no regular file is reported and then replaced through the open
    // dialog, rather than ending the program.
    if (!arguments_.empty()) {
        path = arguments_.front();
        if (IsFile(path))
            chosen = true;
        else
            UserDialogs().MessageDlg(Formatted("Could not load %s. File doesn't exist.", path), mtError, mbOK);
    }
    if (!chosen && !ExecuteOpenDialog(path))
        return false;

    std::unique_ptr<TMDataBase> db;
    try {
        TFileStream file(path, fmOpenRead);
        db = LoadMemoryDatabase(file);
        CheckInterpreterDatabase(*db);
    } catch (...) {
        // A file that cannot be opened, a damaged one and one refused by CheckInterpreterDatabase
        // all end here with the same message.
        db.reset();
        UserDialogs().MessageDlg(Formatted("Could not load %s.\rThis is not a valid Memory Database File.", path),
                                 mtError, mbOK);
        return false;
    }

    db->RestoreOnFailedPost = false;
    db->Activate();
    db->SuspendChecks();
    try {
        // An EMemDB from this call is taken as a population that breaks a constraint. After the
        // user's choice the checks are resumed again with true, over either emptied tables or the
        // unchanged population with ViewOnly set. Other exception types are not caught here and
        // end the run in RunInterpreter.
        db->ResumeChecks(false);
        ViewOnly = false;
    } catch (EMemDB &) {
        if (ShowPopulationWarning() == mrCancel) {
            ViewOnly = false;
            ClearAllTables(*db);
        } else {
            ViewOnly = true;
        }
        db->ResumeChecks(true);
    }
    database_ = std::move(db);
    fileName_ = path;
    if (!database_->Name.empty())
        setWindowTitle(ToQ(database_->Name));
    CreateTableEntries();
    return true;
}

// Adds one row per table at a pitch of 20 pixels, so table 3 sits at y = 64. Tag holds the table's
// index, which OpenTableWindow passes back to Tables(); the order of tables must not change while
// the entries exist.
void TInterpreterMainForm::CreateTableEntries()
{
    for (int16_t i = 0; i < database_->TableCount(); ++i) {
        auto *button = new TFormBitBtn(items_);
        button->setGeometry(4, 20 * i + 4, 15, 16);
        button->Tag = i;
        auto *label = new TFormLabel(ToQ(database_->Tables(i)->Name), items_);
        label->move(24, 20 * i + 4);
        label->adjustSize();
        label->Tag = i;
        // Lets a click on the name find the same button, and through it the same open window.
        label->BitBtn = button;
        connect(button, &QPushButton::clicked, this, [this, button] {
            // Caught here so that the exception does not unwind through Qt's signal delivery.
            try {
                OpenTableWindow(button);
            } catch (const std::exception &e) {
                ApplicationHandleException(e);
            }
        });
        connect(label, &TFormLabel::clicked, this, [this, label] {
            try {
                OpenTableWindow(label);
            } catch (const std::exception &e) {
                ApplicationHandleException(e);
            }
        });
        buttons_.push_back(button);
        labels_.push_back(label);
    }
    int width = 0;
    for (TFormLabel *l : labels_)
        width = std::max(width, l->x() + l->width() + 4);
    // The widget is sized to the widest label, at least 140, and to all rows: five tables give a
    // height of 108. The scroll bars work from this size.
    items_->resize(std::max(width, 140), 20 * int(buttons_.size()) + 8);
}

void TInterpreterMainForm::OpenTableWindow(QObject *Sender)
{
    TFormBitBtn *button = qobject_cast<TFormBitBtn *>(Sender);
    if (!button)
        if (auto *label = qobject_cast<TFormLabel *>(Sender))
            button = label->BitBtn;
    if (!button || !database_)
        return;
    // ChildForm on the button marks the table as open. A second click restores, raises and
    // activates that window instead of creating another.
    if (TChildForm *open = button->ChildForm) {
        QWidget *frame = open->FormFrame();
        if (frame->isMinimized())
            frame->showNormal();
        frame->show();
        frame->raise();
        if (auto *sub = qobject_cast<QMdiSubWindow *>(frame))
            mdi_->setActiveSubWindow(sub);
        return;
    }
    TMTable *table = database_->Tables(button->Tag);
    // The form takes ownership of the view, while the table stays with database_.
    auto form = TFBasic::Create<TChildForm>(this, button, database_.get(), table,
                                            TMTableView::Create(table->Name, table));
    button->ChildForm = form;
    form->FormFrame()->show();
    form->show();
}

std::vector<TChildForm *> TInterpreterMainForm::TableWindows() const
{
    std::vector<TChildForm *> windows;
    for (QMdiSubWindow *sub : mdi_->subWindowList())
        if (auto *child = qobject_cast<TChildForm *>(sub->widget()))
            windows.push_back(child);
    return windows;
}

// A window counts as uncommitted while its view is editing or inserting; closeEvent relies on
// this.
bool TInterpreterMainForm::TableWindowsCommitted() const
{
    for (TChildForm *child : TableWindows())
        if (child->IsEditing())
            return false;
    return true;
}

void TInterpreterMainForm::closeEvent(QCloseEvent *E)
{
    if (TableWindowsCommitted()) {
        // Accepting lets the event loop end and RunInterpreter go on to SaveDatabase. Refusing
        // while a record is being edited keeps a half-finished change from reaching the save.
        E->accept();
        return;
    }
    UserDialogs().MessageDlg("Cannot close the interpreter. Please commit changes in the Table Windows.",
                             mtInformation, mbOK);
    E->ignore();
}

void TInterpreterMainForm::ApplicationHandleException(const std::exception &E)
{
    // EAbort is the silent exception: it stops an action without a message to the user.
    if (dynamic_cast<const EAbort *>(&E))
        return;
    UserDialogs().MessageDlg(E.what(), mtWarning, mbOK);
}

void TInterpreterMainForm::CloseTableWindows()
{
    if (!mdi_)
        return;
    // Deletes at once instead of closing, so no window can refuse and the views are gone on
    // return. subWindowList returns its own list, which the deletions do not disturb.
    for (QMdiSubWindow *sub : mdi_->subWindowList())
        delete sub;
}

// Called once the event loop has ended. The database is released whether or not the write
// succeeds, so a second call finds nothing to save and returns true. After a Clear at load time,
// this is the step that writes the emptied population to the file.
bool TInterpreterMainForm::SaveDatabase()
{
    if (!database_)
        return true;
    // The table windows' views go before the database does.
    CloseTableWindows();
    bool saved = true;
    try {
        // Stands inside the try: if it throws, the write is skipped and the file is not touched.
        database_->Deactivate();
        SaveFileAtomically(fileName_, [this](TStream &S) { database_->Store(S, false); });
    } catch (const std::exception &e) {
        saved = false;
        UserDialogs().MessageDlg(Formatted("Could not save %s.", fileName_) + "\r" + e.what(), mtError, mbOK);
    }
    database_.reset();
    return saved;
}

// ---- TInterpreterDialogs

int TInterpreterDialogs::MessageDlg(const TMessageRequest &Request)
{
    QMessageBox box(QApplication::activeWindow());
    QString text = ToQ(Request.Text);
    // Messages built in this program separate lines with "\r", which the message box would not
    // break at.
    text.replace(QChar('\r'), QChar('\n'));
    box.setText(text);
    const char *caption = "Information";
    switch (Request.Type) {
    case mtWarning:
        box.setIcon(QMessageBox::Warning);
        caption = "Warning";
        break;
    case mtError:
        box.setIcon(QMessageBox::Critical);
        caption = "Error";
        break;
    case mtConfirmation:
        box.setIcon(QMessageBox::Question);
        caption = "Confirm";
        break;
    case mtInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        caption = "";
        break;
    }
    box.setWindowTitle(Request.Caption.empty() ? QString::fromLatin1(caption) : ToQ(Request.Caption));
    // Buttons is a set of flags: mbYes and mbNo together give a box with both. Flags outside this
    // table are dropped, and if nothing remains the box gets OK.
    const std::pair<TMsgDlgButtons, QMessageBox::StandardButton> map[] = {
        {mbYes, QMessageBox::Yes},     {mbNo, QMessageBox::No},         {mbOK, QMessageBox::Ok},
        {mbCancel, QMessageBox::Cancel}, {mbAbort, QMessageBox::Abort}, {mbRetry, QMessageBox::Retry},
        {mbIgnore, QMessageBox::Ignore}};
    QMessageBox::StandardButtons buttons;
    for (auto &m : map)
        if (Request.Buttons & m.first)
            buttons |= m.second;
    box.setStandardButtons(buttons ? buttons : QMessageBox::Ok);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return mrYes;
    case QMessageBox::No:
        return mrNo;
    case QMessageBox::Ok:
        return mrOk;
    case QMessageBox::Abort:
        return mrAbort;
    case QMessageBox::Retry:
        return mrRetry;
    case QMessageBox::Ignore:
        return mrIgnore;
    default:
        return mrCancel;
    }
}

// Value is the initial text and changes only on OK. An empty text confirmed with OK still returns
// true.
bool TInterpreterDialogs::InputQuery(const std::string &Caption, const std::string &Prompt, std::string &Value)
{
    bool ok = false;
    QString text = QInputDialog::getText(QApplication::activeWindow(), ToQ(Caption), ToQ(Prompt), QLineEdit::Normal,
                                         ToQ(Value), &ok);
    if (ok)
        Value = FromQ(text);
    return ok;
}

// ---- the program

bool TInterpreterApplication::notify(QObject *Receiver, QEvent *Event)
{
    // Qt's event loop cannot carry exceptions, so each one is stopped at the delivery of its
    // event; the event then counts as unhandled and the loop continues. Before the main window
    // exists and after it is gone, MainForm is null and the general handlers take over.
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception &e) {
        if (MainForm)
            MainForm->ApplicationHandleException(e);
        else
            HandleFormException(e);
    } catch (...) {
        if (MainForm)
            MainForm->ApplicationHandleException(Exception("Unknown error."));
        else
            HandleUnknownFormException();
    }
    return false;
}

void InitInterpreterModules()
{
    // The guards let a process that has already set up the class types or the stations call this
    // again.
    if (!ClassTypes) {
        InitClassTypes();
        RegisterMemDBClasses();
    }
    InitSpecialMode();
    if (!TableChangeStation)
        InitRadioStations();
}

void DoneInterpreterModules()
{
    // Undone in the reverse order of InitInterpreterModules.
    DoneRadioStations();
    DoneClassTypes();
}

int RunInterpreter(TInterpreterApplication &App, bool ExitWhenReady)
{
    InitInterpreterModules();
    TInterpreterDialogs dialogs;
    SetUserDialogs(&dialogs);
    QStringList args = App.arguments();
    std::vector<std::string> arguments;
    // Argument 0 is the program itself; only the first real argument is used, as the database
    // file.
    if (args.size() > 1)
        arguments.push_back(QFile::encodeName(args.at(1)).toStdString());
    // Becomes 1 when the save fails or an exception arrives here. A load that returns false, by
    // cancel or by a bad file, leaves it 0.
    int rc = 0;
    {
        // The inner block destroys the main window, and with it the table windows, while the
        // dialogs and the engine modules are still in place.
        TInterpreterMainForm main(arguments);
        App.MainForm = &main;
        try {
            if (main.LoadDatabase()) {
                main.show();
                // The timer fires once the event loop runs, so the window goes through the normal
                // closeEvent and the file is saved as after a user's close.
                if (ExitWhenReady)
                    QTimer::singleShot(0, &main, [&main] { main.close(); });
                App.exec();
                if (!main.SaveDatabase())
                    rc = 1;
            }
        } catch (const std::exception &e) {
            main.ApplicationHandleException(e);
            rc = 1;
        }
        // Cleared before the window is destroyed, so that notify does not report through a window
        // being torn down.
        App.MainForm = nullptr;
    }
    // dialogs is a local of this function; the global pointer must not outlast it.
    SetUserDialogs(nullptr);
    DoneInterpreterModules();
    return rc;
}
