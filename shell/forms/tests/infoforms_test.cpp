// System Information shows the system's values; the window list searches, selects and closes MDI
// windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "engine/sysinfo.h"
#include "shell/forms/infoforms.h"
#include "support/shelltest.h"
#include "ui/fchild.h"

namespace {

TEST(InfoSystemBox, ShowsTheSystemsValues)
{
    // The box takes its texts from the global SystemInfo, so that object has to exist before the
    // box does.
    InitSystemInfo();
    // A fixed size makes the screen text predictable: 1024 by 768 must appear as "1024x768".
    SystemInfo->SetScreenSize(1024, 768);
    TInfoSystemBox box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("System Information"));
    ASSERT_EQ(box.Values.size(), 8u);
    EXPECT_EQ(box.Values[0]->text().toStdString(), SystemInfo->VersionText);
    // The enhanced flag is asked first, so it decides the text even if the standard flag is set
    // too.
    EXPECT_EQ(box.Values[1]->text(), SystemInfo->EnhancedMode ? QStringLiteral("386 enhanced")
                                     : SystemInfo->StandardMode ? QStringLiteral("standard")
                                                                : QStringLiteral("unknown"));
    EXPECT_EQ(box.Values[2]->text(), QStringLiteral("1024x768"));
    EXPECT_TRUE(box.Values[3]->text().endsWith(QStringLiteral(" KB")));
    EXPECT_EQ(box.Values[4]->text(), QStringLiteral("%1 %").arg(SystemInfo->FreeResources()));
    EXPECT_EQ(box.Values[5]->text().toStdString(), SystemInfo->GetProcessorName());
    EXPECT_EQ(box.Values[6]->text(), SystemInfo->CoprocessorPresent ? QStringLiteral("present") : QStringLiteral("not present"));
    EXPECT_EQ(box.Timer->interval(), 1000);
    // The text is emptied first, so finding text afterwards proves that the tick wrote it. Calling
    // TimerTick directly saves waiting for the one second interval.
    box.Values[7]->clear();
    box.TimerTick();
    EXPECT_FALSE(box.Values[7]->text().isEmpty());

    // The product is 1,264,196,608, which still fits a 32-bit int. Dividing by 1024 gives
    // 1,234,567, grouped in thousands; 1023 bytes are rounded down to 0 KB.
    EXPECT_EQ(TInfoSystemBox::FreeMemoryText(1234567 * 1024), "1,234,567 KB");
    EXPECT_EQ(TInfoSystemBox::FreeMemoryText(1023), "0 KB");
    EXPECT_EQ(TInfoSystemBox::DateTimeText(QDateTime(QDate(2026, 12, 26), QTime(9, 5, 7))),
              "Saturday 26 December 2026, 09:05:07");
    box.show();
    QTest::qWait(30);
    box.grab().save(QString::fromStdString(std::string(ORV_BINARY_DIR) + "/system-information.png"));
    DoneSystemInfo();
}

// Four MDI windows in a known order. They delete themselves on closing, which takes them out of
// the area's list as well.
class WindowList : public ::testing::Test {
protected:
    void SetUp() override
    {
        area.resize(600, 400);
        // Two captions differ in case and in their last part only, so a search can show both that
        // case is ignored and that the first match wins.
        for (const char *caption : {"Project Manager", "IG Viewer - a.ig", "ig viewer - b.ig", "Diagram"}) {
            auto *w = area.addSubWindow(new QWidget);
            w->setWindowTitle(QString::fromLatin1(caption));
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->show();
        }
        area.show();
        // Activation order: first added first.
        for (QMdiSubWindow *w : area.subWindowList())
            area.setActiveSubWindow(w);
    }
    QMdiArea area;
};

TEST_F(WindowList, SearchSelectsTheFirstItemWithThatBeginning)
{
    TWindowListBox dlg(nullptr, &area);
    ASSERT_EQ(dlg.lbWindowList->count(), 4);
    EXPECT_EQ(dlg.edWindowSearch->text(), QStringLiteral("Project Manager"));
    EXPECT_EQ(dlg.lbWindowList->currentRow(), 0);
    // "ig" fits rows 1 and 2 and takes the first. "IG VIEWER - B" reaches row 2 in spite of its
    // case. An empty text is the beginning of every caption and gives row 0, while "x" fits none.
    const std::pair<const char *, int> cases[] = {{"ig", 1}, {"IG VIEWER - B", 2}, {"d", 3}, {"", 0}, {"x", -1}};
    for (const auto &[text, row] : cases) {
        dlg.edWindowSearch->setText(QString::fromLatin1(text));
        // The list's current row counts only when a window is really selected; -1 stands for no
        // selection.
        EXPECT_EQ(dlg.SelectedWindow() ? dlg.lbWindowList->currentRow() : -1, row) << text;
        EXPECT_EQ(dlg.btnSelect->isEnabled(), row >= 0) << text;
        EXPECT_EQ(dlg.btnClose->isEnabled(), row >= 0) << text;
    }
    dlg.edWindowSearch->setText(QStringLiteral("dia"));
    dlg.btnSelect->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(area.activeSubWindow()->windowTitle(), QStringLiteral("Diagram"));
}

TEST_F(WindowList, CloseIsDisabledForAWindowThatMayNotCloseAndDeleteEndsWithNine)
{
    auto *child = new TFMDIChild(nullptr, -1);
    // The box reads this flag from the child inside the sub window: the window can still be
    // selected, but not closed.
    child->MayClose = false;
    QMdiSubWindow *sub = area.addSubWindow(child);
    sub->setWindowTitle(QStringLiteral("Locked"));
    sub->show();
    TWindowListBox dlg(nullptr, &area);
    dlg.edWindowSearch->setText(QStringLiteral("lock"));
    EXPECT_TRUE(dlg.btnSelect->isEnabled());
    EXPECT_FALSE(dlg.btnClose->isEnabled());
    // The key must obey the same rule as the disabled Close button, so the dialog stays open and
    // its result stays 0.
    QTest::keyClick(dlg.lbWindowList, Qt::Key_Delete);
    EXPECT_EQ(dlg.result(), 0);
    dlg.edWindowSearch->setText(QStringLiteral("diag"));
    // Diagram may be closed, yet Delete with Shift held is not taken as the close key; the plain
    // key right after it is.
    QTest::keyClick(dlg.lbWindowList, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(dlg.result(), 0);
    QTest::keyClick(dlg.lbWindowList, Qt::Key_Delete);
    EXPECT_EQ(dlg.result(), mrCloseWindow);
    child->MayClose = true;
}

TEST_F(WindowList, TheLoopClosesWindowsAndReopensOnTheSameIndexUntilNoneIsLeft)
{
    std::vector<int> rows;
    // The callback stands in for running the dialog and asks for a close each time. It first opens
    // on row 0 and the search moves it to row 2, which is closed. Row 2 is then Diagram, the last
    // of three. After that only two windows are left, so the index drops to 1, and then to 0.
    RunWindowList(nullptr, &area, [&](TWindowListBox &D) {
        rows.push_back(D.lbWindowList->currentRow());
        if (rows.size() == 1)
            D.edWindowSearch->setText(QStringLiteral("ig viewer - b"));
        return mrCloseWindow;
    });
    EXPECT_EQ(rows, (std::vector<int>{0, 2, 1, 0})); // 4, 3, 2, then 1 window left
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

} // namespace
