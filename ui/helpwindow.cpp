/*
 * Shows HTML pages from the compiled-in resources in one shared, reusable window. The public Show
 * functions and the F1 filter go through OpenWindow, which creates the window if needed, ties it
 * to the active modal dialog and brings it to the front; ShowPage then loads a page. A context
 * number becomes a page by its file name, and the topic list is built from the page titles. The
 * window can be destroyed together with a host dialog, so it is held in a QPointer and detached
 * when the host hides or closes.
 */
#include "ui/helpwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

// The pages are compiled into the ui library; a static library needs the explicit init.
static void InitHelpResources() { Q_INIT_RESOURCE(help); }

namespace {

// QFile and QDir reach the resources through this ":/" path, while the browser needs the "qrc:"
// form of the same place that PageUrl builds. The two prefixes have to change together.
const QString PageRoot = QStringLiteral(":/help/");

QPointer<THelpWindow> theWindow;
bool postRoutineAdded = false;

// Runs as a post routine while the application object is being destroyed. The QPointer is null if
// the window has already gone, and deleting null does nothing.
void DeleteHelpWindow()
{
    delete theWindow.data();
}

// Has to run before the pages are looked up or loaded. The init call sits in a function outside
// the namespace because Q_INIT_RESOURCE cannot be used inside one.
void EnsureResources()
{
    static bool done = false;
    if (!done) {
        InitHelpResources();
        done = true;
    }
}

QUrl PageUrl(const QString &Name) { return QUrl(QStringLiteral("qrc:/help/") + Name); }

QString PageTitle(const QString &File)
{
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // The lazy group stops at the first closing tag, and the dot also matches line breaks, so a
    // title may span lines. Of the HTML entities only &amp; is decoded.
    static const QRegularExpression re(QStringLiteral("<title>(.*?)</title>"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
    QRegularExpressionMatch m = re.match(QString::fromUtf8(f.readAll()));
    return m.hasMatch() ? m.captured(1).trimmed().replace(QStringLiteral("&amp;"), QStringLiteral("&")) : QString();
}

THelpWindow *OpenWindow()
{
    EnsureResources();
    QWidget *modal = QApplication::activeModalWidget();
    // The help window must not become its own parent.
    if (modal == theWindow.data())
        modal = nullptr;
    if (!theWindow) {
        theWindow = new THelpWindow;
        // The window may be created again after it was destroyed, but the post routine is
        // registered only once.
        if (!postRoutineAdded) {
            qAddPostRoutine(DeleteHelpWindow);
            postRoutineAdded = true;
        }
    }
    // Runs on each opening, also for an existing window: without a modal dialog it detaches the
    // window, otherwise it moves it under the dialog now active, which would block its input.
    theWindow->AttachTo(modal);
    theWindow->show();
    theWindow->raise();
    theWindow->activateWindow();
    return theWindow;
}

class THelpKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // An application filter sees the events of objects that are not widgets too, so the type
        // is checked before the cast to QWidget below.
        if (Event->type() != QEvent::KeyPress || !Watched->isWidgetType())
            return false;
        auto *key = static_cast<QKeyEvent *>(Event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        int context = HelpContextOf(static_cast<QWidget *>(Watched));
        // Without a context the key is passed on, so the widget can still handle F1 itself.
        if (context == 0)
            return false;
        ShowHelpContext(context);
        return true;
    }
};

} // namespace

THelpWindow::THelpWindow(QWidget *Parent) : QWidget(Parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Tarvek Duvizire Help"));
    resize(640, 480);

    btnContents = new QPushButton(QStringLiteral("&Contents"), this);
    btnSearch = new QPushButton(QStringLiteral("&Search"), this);
    btnBack = new QPushButton(QStringLiteral("&Back"), this);
    btnForward = new QPushButton(QStringLiteral("&Forward"), this);
    btnBack->setEnabled(false);
    btnForward->setEnabled(false);
    for (QPushButton *b : {btnContents, btnSearch, btnBack, btnForward})
        b->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnContents);
    buttons->addWidget(btnSearch);
    buttons->addWidget(btnBack);
    buttons->addWidget(btnForward);
    buttons->addStretch(1);

    pnlSearch = new QWidget(this);
    auto *searchLayout = new QVBoxLayout(pnlSearch);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    auto *lblSearch = new QLabel(QStringLiteral("&Type a word of the topic:"), pnlSearch);
    edSearch = new QLineEdit(pnlSearch);
    lblSearch->setBuddy(edSearch);
    lbTopics = new QListWidget(pnlSearch);
    searchLayout->addWidget(lblSearch);
    searchLayout->addWidget(edSearch);
    searchLayout->addWidget(lbTopics, 1);
    // The list is filled once, in the order HelpTopics returns. Each item carries its page URL, so
    // opening a topic does not depend on its title being unique.
    for (const THelpTopic &t : HelpTopics()) {
        auto *item = new QListWidgetItem(t.Title, lbTopics);
        item->setData(Qt::UserRole, t.Page);
    }
    pnlSearch->hide();

    browser = new QTextBrowser(this);
    browser->setOpenLinks(true);
    browser->setOpenExternalLinks(false);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(pnlSearch);
    splitter->addWidget(browser);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 440});

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(splitter, 1);

    connect(btnContents, &QPushButton::clicked, this, [this] { ShowPage(HelpContentsPage()); });
    connect(btnSearch, &QPushButton::clicked, this, [this] {
        if (pnlSearch->isVisible())
            pnlSearch->hide();
        else
            ShowSearch();
    });
    connect(btnBack, &QPushButton::clicked, browser, &QTextBrowser::backward);
    connect(btnForward, &QPushButton::clicked, browser, &QTextBrowser::forward);
    connect(browser, &QTextBrowser::backwardAvailable, btnBack, &QPushButton::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, btnForward, &QPushButton::setEnabled);
    connect(browser, &QTextBrowser::sourceChanged, this, [this] {
        QString title = CurrentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Tarvek Duvizire Help")
                                       : QStringLiteral("Tarvek Duvizire Help - ") + title);
    });
    connect(edSearch, &QLineEdit::textChanged, this, &THelpWindow::FilterTopics);
    connect(edSearch, &QLineEdit::returnPressed, this, &THelpWindow::OpenTopic);
    connect(lbTopics, &QListWidget::itemActivated, this, [this] { OpenTopic(); });
}

// Moves the window under Host, or makes it stand alone when Host is null. The event filter moves
// along, so that only the present host is watched.
void THelpWindow::AttachTo(QWidget *Host)
{
    if (parentWidget() == Host)
        return;
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    // setParent hides a widget and may move it, so visibility and geometry are saved first and
    // restored afterwards.
    bool shown = isVisible();
    QRect g = geometry();
    setParent(Host, Qt::Window);
    setGeometry(g);
    if (Host)
        Host->installEventFilter(this);
    if (shown)
        show();
}

bool THelpWindow::eventFilter(QObject *Watched, QEvent *Event)
{
    // Detaching here, before the dialog can be destroyed, keeps the help window from being deleted
    // as its child. The event itself is not consumed.
    if (Watched == parentWidget() && (Event->type() == QEvent::Hide || Event->type() == QEvent::Close))
        AttachTo(nullptr);
    return false;
}

void THelpWindow::ShowPage(const QUrl &Page)
{
    // Asking for the page already shown keeps the reader's scroll position.
    if (browser->source() == Page)
        return;
    browser->setSource(Page);
}

QUrl THelpWindow::CurrentPage() const { return browser->source(); }

QString THelpWindow::CurrentTitle() const { return browser->documentTitle(); }

void THelpWindow::ShowSearch()
{
    pnlSearch->show();
    edSearch->clear();
    // Needed although textChanged also filters: clearing an edit that is already empty sends no
    // signal, and the selection would stay where it was.
    FilterTopics(QString());
    edSearch->setFocus();
}

// A topic stays in the list when its title contains the typed text, case ignored; the first one
// left is selected so that Enter opens it.
void THelpWindow::FilterTopics(const QString &Text)
{
    QString key = Text.trimmed();
    QListWidgetItem *first = nullptr;
    for (int i = 0; i < lbTopics->count(); ++i) {
        QListWidgetItem *item = lbTopics->item(i);
        bool match = key.isEmpty() || item->text().contains(key, Qt::CaseInsensitive);
        item->setHidden(!match);
        if (match && !first)
            first = item;
    }
    // When nothing matches, first is null and the list has no current item, so Enter in the edit
    // opens nothing.
    lbTopics->setCurrentItem(first);
}

QStringList THelpWindow::VisibleTopics() const
{
    QStringList out;
    for (int i = 0; i < lbTopics->count(); ++i)
        if (!lbTopics->item(i)->isHidden())
            out << lbTopics->item(i)->text();
    return out;
}

void THelpWindow::OpenTopic()
{
    QListWidgetItem *item = lbTopics->currentItem();
    if (item && !item->isHidden())
        ShowPage(item->data(Qt::UserRole).toUrl());
}

QUrl HelpPageForContext(int Context)
{
    EnsureResources();
    QString name = QString::number(Context) + QStringLiteral(".html");
    // Context 120 maps to 120.html. Zero, negative numbers and numbers without a page give an
    // empty URL, which ShowHelpContext replaces with the contents.
    if (Context <= 0 || !QFile::exists(PageRoot + name))
        return QUrl();
    return PageUrl(name);
}

QUrl HelpContentsPage() { return PageUrl(QStringLiteral("contents.html")); }

std::vector<THelpTopic> HelpTopics()
{
    EnsureResources();
    std::vector<THelpTopic> out;
    const QStringList files = QDir(PageRoot).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    for (const QString &f : files) {
        QString title = PageTitle(PageRoot + f);
        // A page that cannot be read or has no title is left out of the list.
        if (!title.isEmpty())
            out.push_back({title, PageUrl(f)});
    }
    // The files arrive in name order and the sort is stable, so titles that differ only in case
    // keep that order.
    std::stable_sort(out.begin(), out.end(), [](const THelpTopic &a, const THelpTopic &b) {
        return QString::compare(a.Title, b.Title, Qt::CaseInsensitive) < 0;
    });
    return out;
}

THelpWindow *HelpWindow() { return theWindow.data(); }

void ShowHelpContext(int Context)
{
    QUrl page = HelpPageForContext(Context);
    OpenWindow()->ShowPage(page.isEmpty() ? HelpContentsPage() : page);
}

void ShowHelpContents() { OpenWindow()->ShowPage(HelpContentsPage()); }

void ShowHelpTopicSearch()
{
    THelpWindow *w = OpenWindow();
    // Gives a new window something to show beside the search panel; a window already open keeps
    // its page.
    if (w->CurrentPage().isEmpty())
        w->ShowPage(HelpContentsPage());
    w->ShowSearch();
}

void ShowHelpOnHelp() { OpenWindow()->ShowPage(PageUrl(QStringLiteral("howto.html"))); }

void ShowHelpTutorial() { OpenWindow()->ShowPage(PageUrl(QStringLiteral("tutorial.html"))); }

int HelpContextOf(const QWidget *Widget)
{
    // An unset property reads as 0 and the search goes on. parentWidget also crosses window
    // borders, so a dialog without a context takes that of its owner.
    for (const QWidget *w = Widget; w; w = w->parentWidget()) {
        int context = w->property("helpContext").toInt();
        if (context != 0)
            return context;
    }
    return 0;
}

void InstallHelpKeyFilter()
{
    // The filter belongs to the application and dies with it, which clears the pointer. A call
    // made before the application exists does nothing and can be repeated later.
    static QPointer<QObject> filter;
    if (filter || !qApp)
        return;
    filter = new THelpKeyFilter(qApp);
    qApp->installEventFilter(filter);
}
