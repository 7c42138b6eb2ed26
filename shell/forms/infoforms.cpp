/*
 * Builds two dialogs: one shows a snapshot of system data with a clock that ticks every second,
 * the other lists the MDI children so that one can be searched for, activated or closed. In the
 * list the search text picks the row, and the row decides which buttons are enabled. The dialog
 * does not close windows itself; it ends with mrCloseWindow, and RunWindowList closes the selected
 * window and opens a new dialog near the same row. windows_ runs parallel to the list rows, so
 * both must be filled in step.
 */
#include "shell/forms/infoforms.h"

#include <QApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/sysinfo.h"
#include "ui/fchild.h"
#include "ui/uitext.h"

// ---- System Information -------------------------------------------------------------------------

TInfoSystemBox::TInfoSystemBox(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("InfoSystemBox"));
    setWindowTitle(QStringLiteral("System Information"));
    setProperty("helpContext", 2237);
    auto *panel = new QGroupBox(QStringLiteral("System"), this);
    auto *grid = new QGridLayout(panel);
    const char *captions[8] = {"Windows version:", "Windows mode:", "Screen size:", "Free memory:",
                               "Free resources:",  "Processor:",    "Coprocessor:", "Date, time:"};
    for (int i = 0; i < 8; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(captions[i]), panel), i, 0);
        auto *v = new QLabel(panel);
        v->setObjectName(QStringLiteral("lblValue%1").arg(i + 1));
        grid->addWidget(v, i, 1);
        Values.push_back(v);
    }
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(panel);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btnOK);
    outer->addLayout(row);

    // The fallback object lives only during the constructor; the labels take their texts from it
    // here, so nothing refers to it afterwards.
    TSystem local;
    TSystem &sys = SystemInfo ? *SystemInfo : local;
    // A width of 0 counts as not yet measured. The size goes into the shared object when there is
    // one.
    if (sys.ScreenWidth == 0 && QGuiApplication::primaryScreen()) {
        const QSize s = QGuiApplication::primaryScreen()->size();
        sys.SetScreenSize(int16_t(s.width()), int16_t(s.height()));
    }
    Values[0]->setText(ToQ(sys.VersionText));
    Values[1]->setText(sys.EnhancedMode   ? QStringLiteral("386 enhanced")
                       : sys.StandardMode ? QStringLiteral("standard")
                                          : QStringLiteral("unknown"));
    Values[2]->setText(QStringLiteral("%1x%2").arg(sys.ScreenWidth).arg(sys.ScreenHeight));
    Values[3]->setText(ToQ(FreeMemoryText(sys.FreeMemory())));
    Values[4]->setText(QStringLiteral("%1 %").arg(sys.FreeResources()));
    Values[5]->setText(ToQ(sys.GetProcessorName()));
    Values[6]->setText(sys.CoprocessorPresent ? QStringLiteral("present") : QStringLiteral("not present"));
    // Fills the clock at once; the timer's first tick comes a second later.
    TimerTick();

    Timer = new QTimer(this);
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, this, [this] { TimerTick(); });
    Timer->start();
}

std::string TInfoSystemBox::DateTimeText(const QDateTime &When)
{
    return FromQ(QLocale(QLocale::English).toString(When, QStringLiteral("dddd d MMMM yyyy, hh:mm:ss")));
}

std::string TInfoSystemBox::FreeMemoryText(int32_t Bytes)
{
    // Whole kilobytes, the remainder is dropped: 1536500 bytes give 1500 and the text "1,500 KB"
    // with English digit grouping.
    return FromQ(QLocale(QLocale::English).toString(qlonglong(Bytes / 1024)) + QStringLiteral(" KB"));
}

void TInfoSystemBox::TimerTick() { Values[7]->setText(ToQ(DateTimeText(QDateTime::currentDateTime()))); }

// ---- Window List --------------------------------------------------------------------------------

TWindowListBox::TWindowListBox(QWidget *AOwner, QMdiArea *Area) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("WindowListBox"));
    setWindowTitle(QStringLiteral("Window List"));
    setProperty("helpContext", 2247);
    edWindowSearch = new QLineEdit(this);
    edWindowSearch->setObjectName(QStringLiteral("edWindowSearch"));
    lbWindowList = new QListWidget(this);
    lbWindowList->setObjectName(QStringLiteral("lbWindowList"));
    btnSelect = new QPushButton(QStringLiteral("Select"), this);
    btnSelect->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    // In a QDialog a focused auto-default button takes over Enter; without this Enter could close
    // a window instead of selecting it.
    for (QPushButton *b : {btnClose, btnCancel})
        b->setAutoDefault(false);
    auto *left = new QVBoxLayout;
    left->addWidget(edWindowSearch);
    left->addWidget(lbWindowList, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(btnSelect);
    right->addWidget(btnClose);
    right->addWidget(btnCancel);
    right->addStretch();
    auto *outer = new QHBoxLayout(this);
    outer->addLayout(left, 1);
    outer->addLayout(right);

    if (Area)
        for (QMdiSubWindow *w : Area->subWindowList(QMdiArea::ActivationHistoryOrder)) {
            windows_.push_back(w);
            lbWindowList->addItem(w->windowTitle());
        }
    connect(edWindowSearch, &QLineEdit::textChanged, this, [this](const QString &T) { SearchChanged(T); });
    connect(lbWindowList, &QListWidget::itemClicked, this, [this](QListWidgetItem *I) {
        // setText runs SearchChanged only when the text differs, so the direct call covers a click
        // on the row whose caption is already in the field.
        edWindowSearch->setText(I->text());
        SearchChanged(I->text());
    });
    connect(lbWindowList, &QListWidget::itemDoubleClicked, this, [this] { SelectClick(); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { SelectClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { done(mrCloseWindow); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    lbWindowList->installEventFilter(this);
    if (lbWindowList->count() > 0)
        edWindowSearch->setText(lbWindowList->item(0)->text());
    // Needed for an empty list or an empty first caption, when setText above has sent no signal;
    // it brings the buttons into their first state.
    SearchChanged(edWindowSearch->text());
}

QMdiSubWindow *TWindowListBox::SelectedWindow() const
{
    const int row = lbWindowList->currentRow();
    // A current row can remain without a selection, so both are tested; the range test keeps
    // windows_ from being read past its end.
    if (row < 0 || row >= int(windows_.size()) || lbWindowList->selectedItems().isEmpty())
        return nullptr;
    return windows_[row];
}

void TWindowListBox::SearchChanged(const QString &Text)
{
    // Ends at the first match: with the captions "IG" and "Project", the text "pr" gives row 1. No
    // match leaves -1, which removes the selection and disables Select and Close.
    int found = -1;
    for (int i = 0; i < lbWindowList->count(); ++i)
        if (lbWindowList->item(i)->text().startsWith(Text, Qt::CaseInsensitive)) {
            found = i;
            break;
        }
    if (found >= 0) {
        lbWindowList->setCurrentRow(found);
    } else {
        lbWindowList->clearSelection();
        lbWindowList->setCurrentRow(-1);
    }
    UpdateButtons();
}

void TWindowListBox::UpdateButtons()
{
    QMdiSubWindow *w = SelectedWindow();
    btnSelect->setEnabled(w != nullptr);
    // A window whose widget is no TFMDIChild has no CanClose to ask and may be closed.
    auto *child = w ? qobject_cast<TFMDIChild *>(w->widget()) : nullptr;
    btnClose->setEnabled(w != nullptr && (!child || child->CanClose()));
}

void TWindowListBox::SelectClick()
{
    QMdiSubWindow *w = SelectedWindow();
    if (!w)
        return;
    if (w->isMinimized())
        w->showNormal();
    w->raise();
    if (w->mdiArea())
        w->mdiArea()->setActiveSubWindow(w);
    accept();
}

bool TWindowListBox::eventFilter(QObject *Watched, QEvent *E)
{
    if (Watched == lbWindowList && E->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(E);
        // Only Delete without Shift, Ctrl or Alt counts, and it obeys the same condition as the
        // Close button.
        if (k->key() == Qt::Key_Delete && !(k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) &&
            btnClose->isEnabled()) {
            done(mrCloseWindow);
            return true;
        }
    }
    return QDialog::eventFilter(Watched, E);
}

void RunWindowList(QWidget *Owner, QMdiArea *Area, const std::function<int(TWindowListBox &Dialog)> &Exec)
{
    int index = 0;
    while (Area && !Area->subWindowList().isEmpty()) {
        // Each turn builds a new dialog, as windows_ holds plain pointers that a close can leave
        // invalid.
        TWindowListBox dlg(Owner, Area);
        if (index > 0 && dlg.lbWindowList->count() > 0) {
            // After the last of four rows is closed, index 3 meets a count of 3 and becomes row 2.
            const int row = std::min(index, dlg.lbWindowList->count() - 1);
            // With signals on, the text would run SearchChanged, which jumps to the first caption
            // with that beginning; hence the row and the buttons are set by hand.
            dlg.edWindowSearch->blockSignals(true);
            dlg.edWindowSearch->setText(dlg.lbWindowList->item(row)->text());
            dlg.edWindowSearch->blockSignals(false);
            dlg.lbWindowList->setCurrentRow(row);
            dlg.UpdateButtons();
        }
        const int result = Exec ? Exec(dlg) : dlg.exec();
        if (result != mrCloseWindow)
            return;
        QMdiSubWindow *w = dlg.SelectedWindow();
        if (!w)
            return;
        index = dlg.lbWindowList->currentRow();
        w->close();
        // processEvents leaves deferred deletions pending, so they are sent separately; otherwise
        // the closed window could still be in the next list.
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
