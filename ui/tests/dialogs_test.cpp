// Common small dialogs driven as a person would: choosing a directory, selecting from a list,
// confirming two lists, typing a line.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "support/uitest.h"
#include "ui/finput.h"
#include "ui/flbdlg.h"
#include "ui/fseldir.h"
#include "ui/listboxes.h"

namespace {

// Runs Action on the modal dialog as soon as it shows.
void WhenModal(std::function<void(QWidget *)> Action)
{
    // The timer fires only once an event loop runs, here the one inside the dialog's exec, so
    // WhenModal has to be called before the dialog is opened. Action is copied into the lambda
    // because the caller's temporary is gone by then; whatever Action holds by reference must live
    // until exec returns.
    QTimer::singleShot(0, [Action] {
        QWidget *w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        Action(w);
    });
}

} // namespace

TEST(SelectDir, DirectoryListAndEditFollowEachOther)
{
    QTemporaryDir tmp;
    QDir(tmp.path()).mkdir("sub");
    TFSelectDir dlg;
    EXPECT_EQ(dlg.windowTitle(), "Select Directory");
    EXPECT_TRUE(dlg.btnNetwork->isHidden()); // no network connect dialog on this system
    EXPECT_GT(dlg.cbDrive->count(), 0);

    dlg.SetDirectory(tmp.path().toStdString());
    EXPECT_EQ(dlg.GetDirectory(), tmp.path().toStdString());
    // The cast relies on the directory list being fed by a QFileSystemModel, which turns an index
    // into a path and back.
    auto *model = static_cast<QFileSystemModel *>(dlg.lbDirectory->model());
    EXPECT_EQ(model->filePath(dlg.lbDirectory->currentIndex()), tmp.path());

    // Moving in the directory list copies the directory into the edit.
    dlg.lbDirectory->setCurrentIndex(model->index(tmp.filePath("sub")));
    EXPECT_EQ(dlg.GetDirectory(), tmp.filePath("sub").toStdString());

    std::string before = dlg.GetDirectory();
    // A failed change has to leave the former directory in place, not an empty or half-changed
    // one.
    EXPECT_THROW(dlg.SetDirectory(tmp.filePath("missing").toStdString()), EInOutError);
    EXPECT_EQ(dlg.GetDirectory(), before);

    // Typing in the edit is what GetDirectory answers.
    dlg.show();
    // The test does not create the typed path: GetDirectory returns the text of the edit without
    // asking that the directory exists.
    dlg.eDirectory->clear();
    QTest::keyClicks(dlg.eDirectory, "/tmp/typed");
    EXPECT_EQ(dlg.GetDirectory(), "/tmp/typed");
}

TEST(ListboxDlg, SelectModeNeedsASelection)
{
    // The second argument selects the mode that offers Select and Cancel and keeps the first
    // disabled until an item is selected. The third, false here, asks for the maroon prompt.
    std::unique_ptr<TFListboxDlg> dlg(TFListboxDlg::CreateDlg(nullptr, true, false));
    dlg->SetPrompt("Choose the object type:");
    dlg->lbPrompt->AddString("Person");
    dlg->lbPrompt->AddString("Company");
    EXPECT_EQ(dlg->btnOK->text(), "Select");
    EXPECT_FALSE(dlg->btnCancel->isHidden());
    // right() is the last column inside the button, so + 1 gives the column after it and 8 is the
    // gap between the buttons.
    EXPECT_EQ(dlg->btnOK->geometry().right() + 1 + 8, dlg->btnCancel->x());
    EXPECT_FALSE(dlg->btnOK->isEnabled());
    EXPECT_EQ(dlg->pnlTop->text(), "Choose the object type:");

    WhenModal([&](QWidget *) {
        QWidget *vp = dlg->lbPrompt->viewport();
        // Two items leave the lower part of the list empty, so a point 5 pixels above the bottom
        // hits no item and must not count as a selection.
        QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(20, vp->height() - 5)); // empty part
        EXPECT_FALSE(dlg->btnOK->isEnabled());
        QRect second = dlg->lbPrompt->visualItemRect(dlg->lbPrompt->item(1));
        QTest::mouseClick(vp, Qt::LeftButton, {}, second.center());
        EXPECT_TRUE(dlg->btnOK->isEnabled());
        // The double click accepts the dialog as the button would; without it nothing here would
        // end exec.
        QTest::mouseDClick(vp, Qt::LeftButton, {}, second.center());
    });
    EXPECT_EQ(dlg->exec(), QDialog::Accepted);
    EXPECT_EQ(dlg->lbPrompt->currentRow(), 1);
}

TEST(ListboxDlg, ConfirmModeAndMaroonPrompt)
{
    // With nothing to select, the OK button is enabled from the start although the list is empty.
    std::unique_ptr<TFListboxDlg> dlg(TFListboxDlg::CreateDlg(nullptr, false, true));
    EXPECT_EQ(dlg->btnOK->text(), "OK");
    EXPECT_TRUE(dlg->btnCancel->isHidden());
    EXPECT_TRUE(dlg->btnOK->isEnabled());
    EXPECT_EQ(dlg->pnlTop->palette().color(QPalette::WindowText), QColor(128, 0, 0));
}

TEST(TwoListboxesDlg, InfoOnlyAndConfirm)
{
    std::unique_ptr<TFTwoListboxesDlg> info(TFTwoListboxesDlg::CreateDlg(nullptr, true));
    EXPECT_TRUE(info->btnCancel->isHidden());
    EXPECT_EQ(info->pnlTop->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    EXPECT_EQ(info->pnlBottom->palette().color(QPalette::WindowText), QColor(128, 0, 0));

    // The same dialog as a question: it gains a Cancel button and its prompts lose the maroon
    // colour of the information form.
    std::unique_ptr<TFTwoListboxesDlg> ask(TFTwoListboxesDlg::CreateDlg(nullptr, false));
    ask->SetPrompt1("These facts will be removed:");
    ask->SetPrompt2("These populations will be removed:");
    ask->lbPrompt1->AddString("Person has Name");
    EXPECT_EQ(ask->btnOK->geometry().right() + 1 + 8, ask->btnCancel->x());
    EXPECT_NE(ask->pnlTop->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    WhenModal([&](QWidget *) { QTest::mouseClick(ask->btnCancel, Qt::LeftButton); });
    EXPECT_EQ(ask->exec(), QDialog::Rejected);
}

TEST(InputDlgQuery, WidthCutAndCancel)
{
    struct Case {
        std::string caption;
        const char *typed; // nullptr: Cancel
        int maxLength;
        bool result;
        std::string value;
    };
    // The second case types eight letters against a limit of 4 and gets "Cust" back. Cancel leaves
    // the caller's "old" untouched. The caption of 60 capitals forces the window beyond its
    // smallest width.
    const Case cases[] = {
        {"Name", "Customer", 40, true, "Customer"},
        {"Name", "Customer", 4, true, "Cust"},
        {"Name", nullptr, 40, false, "old"},
        {std::string(60, 'W'), "x", 10, true, "x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        int width = 0;
        // InputDlgQuery returns only the result, so the width and the labels have to be read while
        // its dialog is still open.
        WhenModal([&](QWidget *w) {
            width = w->width();
            auto *dlg = static_cast<TFInputDlg *>(w);
            EXPECT_EQ(dlg->eInput->text(), "old");
            EXPECT_EQ(dlg->lblPrompt->text(), "New name:");
            if (!c.typed) {
                QTest::mouseClick(dlg->btnCancel, Qt::LeftButton);
                return;
            }
            // Text left in the edit would use up part of the length limit: with "old" still there,
            // a limit of 4 would leave room for one letter.
            dlg->eInput->clear();
            QTest::keyClicks(dlg->eInput, c.typed);
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        });
        std::string value = "old";
        EXPECT_EQ(InputDlgQuery(c.caption, "New name:", value, c.maxLength), c.result);
        EXPECT_EQ(value, c.value);
        QFontMetrics fm(QApplication::font("QDialog"));
        // The window has to fit its caption plus 50 pixels, but is never narrower than 300.
        int expected = std::max(300, fm.horizontalAdvance(QString::fromStdString(c.caption)) + 50);
        EXPECT_EQ(width, expected);
        // Events still pending are handled before the next case opens its own dialog.
        ProcessEvents();
    }
}
