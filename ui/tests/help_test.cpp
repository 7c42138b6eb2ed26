// The help window and its pages: every help context number the sources set has a page, F1 finds
// the context up the parent chain, the topic search filters titles.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <set>

#include "support/uitest.h"
#include "ui/helpwindow.h"

namespace {

// Help context numbers are the numbers 2200 to 2399 in the program's sources (nothing else there
// uses that range); some are computed, as a first number plus a page index, so those are listed.
std::set<int> ContextsInSources()
{
    // A newly computed context has to be added to this list by hand, or no test will ask for its
    // page.
    std::set<int> out{2320, 2321, 2322};
    // The word boundaries keep longer numbers out: 2235 is taken, 12235 and 22351 are not.
    // Comments and strings are searched like code, so a number in this range counts wherever it
    // stands.
    static const QRegularExpression number(QStringLiteral("\\b(2[23]\\d\\d)\\b"));
    const QString root = QString::fromUtf8(ORV_SOURCE_DIR);
    for (const char *dir : {"engine", "ui", "grammar", "expressions", "glr", "plugins", "diagram", "shell",
                            "interpreter", "installer", "platform"}) {
        QDirIterator it(root + "/" + dir, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QString path = it.next();
            // Tests quote numbers that must have no page, such as 2229 below, and collecting those
            // would make the page check fail.
            if (path.contains("/tests/"))
                continue;
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            auto matches = number.globalMatch(QString::fromUtf8(f.readAll()));
            while (matches.hasNext())
                out.insert(matches.next().captured(1).toInt());
        }
    }
    return out;
}

struct HelpTest : ::testing::Test {
    void TearDown() override
    {
        // The help window is shared by the whole program, so it is removed to let the next test
        // start without pages in its history. Deleting null does nothing, which covers a test that
        // ends with no window.
        delete HelpWindow();
        ProcessEvents();
    }
};

TEST_F(HelpTest, EveryContextInTheSourcesHasItsPage)
{
    std::set<int> contexts = ContextsInSources();
    // With a wrong source folder only the three seeded numbers would remain and the loop would
    // pass almost unchecked, so the count is tested before it.
    ASSERT_GT(contexts.size(), 60u); // the scan found the windows' numbers
    for (int c : contexts) {
        QUrl page = HelpPageForContext(c);
        // An empty address would make the next call open the contents instead, so the test stops
        // here and names the context.
        ASSERT_FALSE(page.isEmpty()) << "no help page for context " << c;
        ShowHelpContext(c);
        ASSERT_NE(HelpWindow(), nullptr);
        EXPECT_EQ(HelpWindow()->CurrentPage(), page) << c;
        EXPECT_FALSE(HelpWindow()->CurrentTitle().isEmpty()) << c;
        EXPECT_GT(HelpWindow()->Browser()->toPlainText().size(), 80) << c;
    }
}

TEST_F(HelpTest, ContentsLinksEveryContextPage)
{
    ShowHelpContents();
    ASSERT_EQ(HelpWindow()->CurrentPage(), HelpContentsPage());
    QString html = HelpWindow()->Browser()->toHtml();
    // This relies on each page file being named after its context: 2235 must appear as 2235.html.
    for (int c : ContextsInSources())
        EXPECT_TRUE(html.contains(QString("%1.html").arg(c))) << c;
}

TEST_F(HelpTest, UnknownContextsOpenTheContents)
{
    // 2229 lies inside the help range but has no page, so being in the range is not enough to open
    // one.
    for (int c : {0, -1, 1, 2000, 2229, 9999}) {
        EXPECT_TRUE(HelpPageForContext(c).isEmpty()) << c;
        ShowHelpContext(c);
        EXPECT_EQ(HelpWindow()->CurrentPage(), HelpContentsPage()) << c;
    }
}

TEST_F(HelpTest, OneWindowWithBackAndForward)
{
    ShowHelpContext(2202);
    THelpWindow *w = HelpWindow();
    ShowHelpTutorial();
    EXPECT_EQ(HelpWindow(), w);
    EXPECT_EQ(w->CurrentTitle(), "Tutorial");
    ShowHelpOnHelp();
    EXPECT_EQ(w->CurrentTitle(), "How to Use Help");
    ASSERT_TRUE(w->BackButton()->isEnabled());
    w->BackButton()->click();
    EXPECT_EQ(w->CurrentTitle(), "Tutorial");
    w->BackButton()->click();
    EXPECT_EQ(w->CurrentPage(), HelpPageForContext(2202));
    // The history starts with the first page shown. After three pages two steps back reach its
    // beginning, and the window adds no contents page before it.
    EXPECT_FALSE(w->BackButton()->isEnabled());
    ASSERT_TRUE(w->ForwardButton()->isEnabled());
    w->ForwardButton()->click();
    EXPECT_EQ(w->CurrentTitle(), "Tutorial");
}

TEST_F(HelpTest, TopicSearchFiltersTitlesAsTyped)
{
    ShowHelpTopicSearch();
    THelpWindow *w = HelpWindow();
    ASSERT_TRUE(w->SearchEdit()->isVisible());
    QStringList all = w->VisibleTopics();
    EXPECT_EQ(all.size(), static_cast<int>(HelpTopics().size()));
    EXPECT_TRUE(all.contains("Primary Key Editor"));

    QTest::keyClicks(w->SearchEdit(), "step-by");
    EXPECT_EQ(w->VisibleTopics(), QStringList({"Step-by-step Grouping", "Step-by-step Reducing"}));
    // No row is chosen by hand; Return in the search field is enough to open a topic.
    QTest::keyClick(w->SearchEdit(), Qt::Key_Return);
    EXPECT_EQ(w->CurrentPage(), HelpPageForContext(2233));

    // Case is ignored, and the filter text may run across the colon and the space inside a title.
    w->FilterTopics("PROJECT OPTIONS: g");
    EXPECT_EQ(w->VisibleTopics(), QStringList({"Project Options: GLR"}));
    w->FilterTopics("no such topic");
    EXPECT_TRUE(w->VisibleTopics().isEmpty());
    QUrl before = w->CurrentPage();
    QTest::keyClick(w->SearchEdit(), Qt::Key_Return); // nothing left to open
    EXPECT_EQ(w->CurrentPage(), before);
    w->FilterTopics("");
    EXPECT_EQ(w->VisibleTopics(), all);
}

TEST_F(HelpTest, F1OpensTheNearestContextUpTheParentChain)
{
    InstallHelpKeyFilter();
    // The dialog is on the heap so that it can be deleted in mid-test, to see whether the help
    // window survives it.
    auto *dialog = new QDialog;
    QDialog &dlg = *dialog;
    dlg.setProperty("helpContext", 2235);
    auto *l = new QVBoxLayout(&dlg);
    auto *inner = new QWidget(&dlg);
    auto *il = new QVBoxLayout(inner);
    auto *edit = new QLineEdit(inner);
    il->addWidget(edit);
    // Zero means no context here, so the search from edit must pass over inner and reach the
    // dialog's 2235. The field own stops at its own 2236.
    inner->setProperty("helpContext", 0);
    l->addWidget(inner);
    auto *own = new QLineEdit(&dlg);
    own->setProperty("helpContext", 2236);
    l->addWidget(own);
    EXPECT_EQ(HelpContextOf(edit), 2235);
    EXPECT_EQ(HelpContextOf(own), 2236);

    // F1 inside a modal dialog: the help shows the page and takes input while the dialog runs.
    QUrl shownInside;
    bool helpUsable = false;
    // exec blocks until the dialog ends, so the key presses are queued first and run inside its
    // event loop.
    QTimer::singleShot(0, &dlg, [&] {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_F1);
        // The check for null lets the lambda always go on to accept, without which exec would not
        // return.
        if (HelpWindow()) {
            shownInside = HelpWindow()->CurrentPage();
            // A modal dialog blocks input to other windows but not to its own child windows, so
            // the help must be the dialog's child and still a window of its own.
            helpUsable = HelpWindow()->parentWidget() == &dlg && HelpWindow()->isWindow();
        }
        // The second press moves the open help to 2236, the page expected after the dialog has
        // gone.
        QTest::keyClick(own, Qt::Key_F1);
        dlg.accept();
    });
    dlg.exec();
    // Deleting a widget deletes its children, so the help must have left the dialog before they
    // go.
    delete dialog;
    EXPECT_EQ(shownInside, HelpPageForContext(2235));
    EXPECT_TRUE(helpUsable);
    // The dialog went away; the help stays, on its own.
    ASSERT_NE(HelpWindow(), nullptr);
    EXPECT_EQ(HelpWindow()->parentWidget(), nullptr);
    EXPECT_TRUE(HelpWindow()->isVisible());
    EXPECT_EQ(HelpWindow()->CurrentPage(), HelpPageForContext(2236));

    // Without a context anywhere up the chain F1 is left to the widget.
    delete HelpWindow();
    QWidget plain;
    auto *e = new QLineEdit(&plain);
    plain.show();
    QTest::keyClick(e, Qt::Key_F1);
    EXPECT_EQ(HelpWindow(), nullptr);
    QTest::keyClick(e, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(HelpWindow(), nullptr);
}

TEST_F(HelpTest, AllPageLinksResolve)
{
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
    for (const THelpTopic &t : HelpTopics()) {
        // The leading colon turns the address's path into a resource file name: /help/2235.html
        // becomes :/help/2235.html.
        QFile f(":" + t.Page.path());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << t.Page.toString().toStdString();
        auto m = href.globalMatch(QString::fromUtf8(f.readAll()));
        while (m.hasNext()) {
            QString target = m.next().captured(1);
            // The whole link text is taken as a file name, so links in the pages must be plain
            // names, without an anchor or a web address.
            EXPECT_TRUE(QFile::exists(":/help/" + target)) << t.Title.toStdString() << " -> " << target.toStdString();
        }
    }
}

TEST_F(HelpTest, Screenshot)
{
    ShowHelpTopicSearch();
    THelpWindow *w = HelpWindow();
    QTest::keyClicks(w->SearchEdit(), "diagram");
    QTest::keyClick(w->SearchEdit(), Qt::Key_Return);
    w->resize(760, 520);
    ProcessEvents();
    QString dir = QString::fromUtf8(ORV_BINARY_DIR) + "/screenshots";
    QDir().mkpath(dir);
    QPixmap pm = w->grab();
    ASSERT_FALSE(pm.isNull());
    EXPECT_TRUE(pm.save(dir + "/help_window.png"));
}

} // namespace
