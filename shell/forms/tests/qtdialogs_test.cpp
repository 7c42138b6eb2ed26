// The program's user dialogs show the window framework's list dialogs and return the user's choice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>
#include <memory>

#include "shell/forms/qtdialogs.h"
#include "support/shelltest.h"
#include "ui/flbdlg.h"
#include "ui/listboxes.h"

namespace {

// Once the modal dialog of type D is up, Act runs on it (a few seconds at most).
template <class D> void WhenShown(const std::function<void(D *)> &Act)
{
    // Call this before the blocking dialog call. The function returns at once, and the timer fires
    // later from the dialog's event loop.
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    int tries = 0;
    // Act and tries are copied into the lambda because WhenShown has returned by the time it runs;
    // mutable lets the copy of tries count up.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, Act, tries]() mutable {
        auto *d = qobject_cast<D *>(QApplication::activeModalWidget());
        // Gives up on the 500th tick without a dialog, about five seconds at 10 ms each. Act is
        // then never called.
        if (!d && ++tries < 500)
            return;
        timer->stop();
        timer->deleteLater();
        if (d)
            Act(d);
    });
    timer->start();
}

TEST(QtUserDialogs, TwoListsShowBothListsAndReturnTheButton)
{
    TQtUserDialogs dialogs;
    TTwoListsRequest r;
    r.Caption = "Information grammar corrections";
    r.Prompt1 = "Deleted:";
    r.List1 = {"O1", "F2"};
    r.Prompt2 = "Changed:";
    r.List2 = {"Person"};
    r.OKCaption = "&Delete";
    // Start values that differ from the expected ones, so the checks fail if the dialog never came
    // up.
    int rows1 = 0, rows2 = 0;
    QString title, ok;
    // Capturing locals by reference works because TwoListsDlg returns only after the dialog has
    // closed.
    WhenShown<TFTwoListboxesDlg>([&](TFTwoListboxesDlg *d) {
        rows1 = d->lbPrompt1->count();
        rows2 = d->lbPrompt2->count();
        title = d->windowTitle();
        ok = d->btnOK->text();
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(dialogs.TwoListsDlg(r), mrOk);
    EXPECT_EQ(rows1, 2);
    EXPECT_EQ(rows2, 1);
    EXPECT_EQ(title, QStringLiteral("Information grammar corrections"));
    EXPECT_EQ(ok, QStringLiteral("&Delete"));

    WhenShown<TFTwoListboxesDlg>([](TFTwoListboxesDlg *d) { QTest::mouseClick(d->btnCancel, Qt::LeftButton); });
    EXPECT_EQ(dialogs.TwoListsDlg(r), mrCancel);
}

TEST(QtUserDialogs, ChooseFromListGivesTheSelectedItem)
{
    TQtUserDialogs dialogs;
    TListChoiceRequest r;
    r.Caption = "Pick";
    r.Prompt = "Which one?";
    r.Items = {"a", "b", "c"};
    r.Selected = 0;
    WhenShown<TFListboxDlg>([](TFListboxDlg *d) {
        // Row 2 is "c", away from the preselected row 0, so the result must come from the user's
        // choice.
        d->lbPrompt->setCurrentRow(2);
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    int index = -1;
    EXPECT_TRUE(dialogs.ChooseFromList(r, index));
    EXPECT_EQ(index, 2);

    WhenShown<TFListboxDlg>([](TFListboxDlg *d) { QTest::mouseClick(d->btnCancel, Qt::LeftButton); });
    // Reset so that the last check shows Cancel leaves the caller's index alone.
    index = -1;
    EXPECT_FALSE(dialogs.ChooseFromList(r, index));
    EXPECT_EQ(index, -1);
}

} // namespace
