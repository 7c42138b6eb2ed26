#pragma once
// The "System Information" dialog and the "Window List" dialog of the main window's menus.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QMdiArea;
class QMdiSubWindow;
class QPushButton;
class QTimer;

class TInfoSystemBox : public QDialog {
    Q_OBJECT
public:
    explicit TInfoSystemBox(QWidget *AOwner = nullptr);

    // The value labels, in the order of their captions: "Windows version:", "Windows mode:",
    // "Screen size:", "Free memory:", "Free resources:", "Processor:", "Coprocessor:", "Date, time:".
    std::vector<QLabel *> Values;
    QPushButton *btnOK = nullptr;
    QTimer *Timer = nullptr;

    // Rewrites the date and time (the timer's tick).
    void TimerTick();
    static std::string DateTimeText(const class QDateTime &When);
    static std::string FreeMemoryText(int32_t Bytes);
};

// The window list ends with 1 (a window was activated), 2 (Cancel) or 9 (close the selected window).
constexpr int mrCloseWindow = 9;

class TWindowListBox : public QDialog {
    Q_OBJECT
public:
    // Lists the captions of the MDI children of Area in its activation order.
    TWindowListBox(QWidget *AOwner, QMdiArea *Area);

    QLineEdit *edWindowSearch = nullptr;
    QListWidget *lbWindowList = nullptr;
    QPushButton *btnSelect = nullptr, *btnClose = nullptr, *btnCancel = nullptr;

    // The window of the selected item; nullptr with none.
    QMdiSubWindow *SelectedWindow() const;
    // Selects the first item whose beginning equals Text (case-insensitive) and enables the buttons.
    void SearchChanged(const QString &Text);
    // Brings the selected window to the front and ends with OK.
    void SelectClick();
    // Select follows the selection; Close too when that window allows closing.
    void UpdateButtons();

protected:
    bool eventFilter(QObject *Watched, QEvent *E) override;

private:
    std::vector<QMdiSubWindow *> windows_;
};

// The main window's loop around the list: closes the window the list ends with 9 for and opens the
// list again with the selection on the same index, until another result or no MDI window is left.
// Exec runs the dialog (empty: exec()).
void RunWindowList(QWidget *Owner, QMdiArea *Area,
                   const std::function<int(TWindowListBox &Dialog)> &Exec = {});
