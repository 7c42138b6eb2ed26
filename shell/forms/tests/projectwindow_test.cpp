// The project window over a small project, driven through the mouse and keyboard; a screenshot of
// it goes to the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QComboBox>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "engine/services.h"
#include "shell/forms/projectmanager.h"
#include "shell/forms/fileproperties.h"
#include "shell/forms/newproject.h"
#include "shell/forms/projectwindow.h"
#include "support/shelltest.h"

namespace {
// Flattens a tree into one string per item, parents before children, so a whole tree can be
// compared with a single list. Two blanks stand for each level, and a filled second column follows
// after " = ". The item orders.igg at depth 2 gives "    orders.igg", and a property row gives
// "Type: = Information Grammar (IG)".
QStringList Rows(QTreeWidget *Tree)
{
    QStringList rows;
    for (QTreeWidgetItemIterator it(Tree); *it; ++it) {
        int depth = 0;
        // A top-level item has no parent, so its depth stays 0 and it gets no indent.
        for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
            ++depth;
        QString text = QString(depth * 2, ' ') + (*it)->text(0);
        if (!(*it)->text(1).isEmpty())
            text += " = " + (*it)->text(1);
        rows << text;
    }
    return rows;
}

// Finds an item at any depth by its exact first-column text. It gives the first match when texts
// repeat and null when there is none, so check the result before using it.
QTreeWidgetItem *ItemNamed(QTreeWidget *Tree, const QString &Text)
{
    auto found = Tree->findItems(Text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}
} // namespace

TEST(ProjectWindow, ShowsTheTreeAndTheSelectedEntrysProperties)
{
    // The manager's questions go to this local object, so it must be unregistered before the test
    // returns.
    THeadlessDialogs dialogs;
    SetUserDialogs(&dialogs);
    InitProjectManager();
    TProjectManager &pm = *ProjectManager;
    pm.NewProjectDialog = nullptr;
    pm.NewProject(); // no New Project dialog here: a never-saved project with a new grammar
    ASSERT_TRUE(pm.HasProject());
    // A null parent puts the entry directly under the root, as the two-blank indent in the
    // expected rows shows.
    TProjectNode *ig = pm.AddEntry(CreateProjectEntry("/home/ann/shop/orders.ig", "", pkIG), nullptr);
    pm.AddEntry(CreateProjectEntry("/home/ann/shop/orders.igg", "orders.ig", pkIG), ig);
    pm.AddEntry(CreateProjectEntry("/home/ann/shop/orders.exp", "", pkUnknown), ig);
    pm.AddEntry(CreateProjectEntry("/home/ann/shop/shop.sql", "", pkOutputFile), nullptr);

    TFProjectWindow *w = pm.ProjectWindow;
    ASSERT_NE(w, nullptr);
    // The click further down needs real item positions, which exist only once the window is shown
    // and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->windowTitle(), "Project Manager");
    EXPECT_EQ(Rows(w->olProject),
              (QStringList{"<New Project>", "  <New IG>", "  orders.ig", "    orders.igg", "    orders.exp",
                           "  shop.sql"}));

    // A click selects the entry and shows its properties.
    QTreeWidgetItem *igg = ItemNamed(w->olProject, "orders.igg");
    ASSERT_NE(igg, nullptr);
    // The rectangle is in viewport coordinates, so the click has to go to the viewport and not to
    // the tree itself.
    QRect r = w->olProject->visualItemRect(igg);
    QTest::mouseClick(w->olProject->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(pm.SelectedEntry(), pm.FindEntry("/home/ann/shop/orders.igg"));
    EXPECT_EQ(Rows(w->lbInformation),
              (QStringList{"Type: = Information Grammar (IG)", "File name: = /home/ann/shop/orders.igg",
                           "Reference to: = orders.ig", "Status: = Not active"}));
    EXPECT_TRUE(w->miOpen->isVisible());
    EXPECT_FALSE(w->miTextEdit->isVisible());
    EXPECT_TRUE(w->miRemoveFile->isEnabled());
    EXPECT_FALSE(w->miNewIGD->isEnabled());

    QImage shot = w->grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString(std::string(ORV_BINARY_DIR) + "/project_window.png")));

    // Del removes the entry; the root cannot be removed.
    w->olProject->setFocus();
    QTest::keyClick(w->olProject, Qt::Key_Delete);
    EXPECT_EQ(pm.FindEntry("/home/ann/shop/orders.igg"), nullptr);
    EXPECT_EQ(Rows(w->olProject),
              (QStringList{"<New Project>", "  <New IG>", "  orders.ig", "    orders.exp", "  shop.sql"}));
    w->olProject->setCurrentItem(w->olProject->topLevelItem(0));
    EXPECT_FALSE(w->miRemoveFile->isEnabled());
    QTest::keyClick(w->olProject, Qt::Key_Delete);
    // Five entries are left of six: the root, the new grammar, orders.ig, orders.exp and shop.sql.
    // The key press on the root removed nothing.
    EXPECT_EQ(pm.Items().size(), 5u);

    // The expression file's properties and a viewer that is missing.
    QTreeWidgetItem *exp = ItemNamed(w->olProject, "orders.exp");
    w->olProject->setCurrentItem(exp);
    EXPECT_TRUE(w->miTextEdit->isVisible());
    w->olProject->setCurrentItem(ItemNamed(w->olProject, "orders.ig"));
    w->miOpen->trigger();
    // Stops the test here if no message came, since back() on an empty list is undefined.
    ASSERT_FALSE(dialogs.Shown.empty());
    EXPECT_EQ(dialogs.Shown.back().Text, "There are no viewers registered for this type of file.");

    // Queued before the call, because a question asked during closing is answered while
    // CloseProject is still running.
    dialogs.Answers = {mrNo};
    pm.CloseProject(true);
    // Closing the project also ends its window, so w must not be used from here on.
    EXPECT_EQ(pm.ProjectWindow, nullptr);
    DoneProjectManager();
    SetUserDialogs(nullptr);
}

TEST(NewProjectDialog, ProposesAShortFileNameAndCreatesTheDirectory)
{
    // Expected proposals: "Sales 1997" loses its blank, becomes lower case and is cut to eight
    // characters. "Order Handling System" also loses its vowels, giving rdrhndln. Characters such
    // as * / : are dropped, while the default name stays as it is.
    const std::pair<const char *, const char *> names[] = {
        {"Sales 1997", "sales199"}, {"Order Handling System", "rdrhndln"}, {"<New Project>", "<New Project>"},
        {"Shop", "shop"},           {"a*b/c:d", "abcd"},
    };
    for (auto &[name, file] : names)
        EXPECT_EQ(ProposedProjectFileName(name), file) << name;

    THeadlessDialogs dialogs;
    SetUserDialogs(&dialogs);
    TProjectHeader header;
    header.Author = "Ann";
    std::string dir = TestHome() + "/newproject/sub";
    auto *d = TFBasic::Create<TFNewProject>(nullptr, header, dir);
    EXPECT_EQ(d->eName->text(), "<New Project>");
    EXPECT_EQ(d->eAuthor->text(), "Ann");
    d->eName->setText("Sales 1997");
    EXPECT_EQ(d->eFileName->text(), "sales199");
    d->mDescription->setPlainText("One\nTwo");
    dialogs.Answers = {mrNo};
    d->btnOK->click(); // the directory is not created: the dialog stays
    EXPECT_EQ(d->result(), 0);
    EXPECT_EQ(dialogs.Shown.back().Text, dir + "\rThis directory does not exist.\rDo you want to create it?");
    // The header is filled only when OK succeeds, so a refused directory leaves the caller's data
    // untouched.
    EXPECT_EQ(header.Name, "<New Project>");
    dialogs.Answers = {mrYes};
    d->btnOK->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(FileExists(dir));
    EXPECT_EQ(d->ProjectFileName(), dir + "/sales199.prj");
    EXPECT_EQ(d->ProjectDirectory(), dir);
    EXPECT_EQ(header.Name, "Sales 1997");
    // The edit field separates lines with \n, but the header stores them as \r\n.
    EXPECT_EQ(header.Description, "One\r\nTwo");
    delete d;
    SetUserDialogs(nullptr);
}

TEST(ProjectWindow, FilePropertiesRetypeAnUnknownFile)
{
    THeadlessDialogs dialogs;
    SetUserDialogs(&dialogs);
    InitProjectManager();
    TProjectManager &pm = *ProjectManager;
    pm.NewProjectDialog = nullptr;
    pm.NewProject();
    TProjectNode *bmp = pm.AddEntry(CreateProjectEntry("/home/ann/shop/notes.doc", "", pkUnknown), nullptr);
    // Cleared so that the check at the end proves the retyping itself marked the project as
    // modified.
    pm.Modified = false;
    TFProjectWindow *w = pm.ProjectWindow;
    ASSERT_NE(w, nullptr);
    // Once the dialog is up: choose "Text file" and OK.
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    // EditFileProperties blocks in the modal dialog, so the timer must be running before the call.
    // Its ticks are then delivered by the dialog's own event loop.
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        auto *d = qobject_cast<TFFileProperties *>(QApplication::activeModalWidget());
        if (!d)
            return;
        // Stopped before the click so that no later tick acts again. The timer is inside its own
        // signal here, hence deleteLater instead of delete.
        timer->stop();
        timer->deleteLater();
        // The list counts from 0 and the file kinds from 1, so a kind's row is its value less one.
        d->cbFileTypes->setCurrentIndex(pkTextFile - 1);
        d->btnOK->click();
    });
    timer->start();
    w->EditFileProperties(bmp);
    // Looked up again by name instead of through bmp: an object cannot change its class, so a new
    // kind can mean a new node.
    TProjectNode *txt = pm.FindEntry("/home/ann/shop/notes.doc");
    ASSERT_NE(txt, nullptr);
    EXPECT_EQ(txt->Kind, pkTextFile);
    EXPECT_NE(dynamic_cast<TProjectTxtNode *>(txt), nullptr);
    EXPECT_TRUE(pm.Modified);
    dialogs.Answers = {mrNo};
    pm.CloseProject(true);
    DoneProjectManager();
    SetUserDialogs(nullptr);
}
