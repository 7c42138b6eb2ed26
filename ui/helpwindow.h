#pragma once
// The help window: our own HTML pages, one per help context number, shown in one browser window
// with contents, a topic search, back and forward.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTextBrowser;

struct THelpTopic {
    QString Title;
    QUrl Page;
};

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget *Parent = nullptr);

    void ShowPage(const QUrl &Page);
    QUrl CurrentPage() const;
    QString CurrentTitle() const;

    // The topic list of the search panel: every page's title, sorted, filtered by the text typed.
    void ShowSearch();
    void FilterTopics(const QString &Text);
    QStringList VisibleTopics() const;

    QTextBrowser *Browser() const { return browser; }
    QLineEdit *SearchEdit() const { return edSearch; }
    QListWidget *TopicList() const { return lbTopics; }
    QPushButton *BackButton() const { return btnBack; }
    QPushButton *ForwardButton() const { return btnForward; }

    // Help opened from a modal dialog is a child window of it, so that it takes input while the
    // dialog runs; when the dialog goes, the help window stands on its own again.
    void AttachTo(QWidget *Host);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void OpenTopic();

    QTextBrowser *browser;
    QWidget *pnlSearch;
    QLineEdit *edSearch;
    QListWidget *lbTopics;
    QPushButton *btnContents;
    QPushButton *btnSearch;
    QPushButton *btnBack;
    QPushButton *btnForward;
};

// The page of a help context number, or an empty URL when there is none.
QUrl HelpPageForContext(int Context);
QUrl HelpContentsPage();
// Every page with its title (from the page's <title>), sorted by title.
std::vector<THelpTopic> HelpTopics();

// The one help window, or nullptr while none is open.
THelpWindow *HelpWindow();

// These open (or bring up) the help window. An unknown context opens the contents.
void ShowHelpContext(int Context);
void ShowHelpContents();
void ShowHelpTopicSearch();
void ShowHelpOnHelp();
void ShowHelpTutorial();

// F1 anywhere opens the help of the nearest widget up the parent chain whose "helpContext"
// property is nonzero. Installed once on the application.
void InstallHelpKeyFilter();
// The context F1 would open for Widget (0 when none up its chain has one).
int HelpContextOf(const QWidget *Widget);
