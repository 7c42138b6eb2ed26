#pragma once
// VELMORIN's main window: opens one memory database file, checks its population, lists its tables
// with a button and a label each, opens their table windows, and writes the database back to the
// same file when the program ends.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "engine/services.h"
#include "ui/uiservices.h"

class QMdiArea;
class QScrollArea;
class QPlainTextEdit;
class TChildForm;
class TMDataBase;

// True when the user chose to view a database whose population violates its constraints; the
// table windows then leave it unchanged.
extern bool ViewOnly;

class TFormBitBtn : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    int16_t Tag = 0;
    QPointer<TChildForm> ChildForm;
};

class TFormLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    int16_t Tag = 0;
    TFormBitBtn *BitBtn = nullptr;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *E) override;
};

// The warning after a failed check of the population: View (also Esc and closing the window, the
// choice that changes nothing) or Clear.
class TFMessage : public QDialog {
    Q_OBJECT
public:
    explicit TFMessage(QWidget *AOwner = nullptr);
    QLabel *imgIcon;
    QPlainTextEdit *mMessage;
    QPushButton *btnView;
    QPushButton *btnClear;
    // mrOk for View, mrCancel for Clear.
    int Execute();

protected:
    void reject() override;
};

class TInterpreterMainForm : public QMainWindow, public TMDIFrame {
    Q_OBJECT
public:
    // Arguments: the command line after the program name.
    explicit TInterpreterMainForm(std::vector<std::string> AArguments, QWidget *AParent = nullptr);
    ~TInterpreterMainForm() override;

    // Finds and reads the file, checks it and lists its tables; false when no database was loaded.
    bool LoadDatabase();
    // Closes the table windows and writes the database to its file, replacing the file only when
    // the whole database was written; false (after telling the user) when that failed.
    bool SaveDatabase();
    void OpenTableWindow(QObject *Sender);
    bool TableWindowsCommitted() const;
    void ApplicationHandleException(const std::exception &E);

    TMDataBase *Database() const { return database_.get(); }
    const std::string &FileName() const { return fileName_; }
    const std::vector<TFormBitBtn *> &TableButtons() const { return buttons_; }
    const std::vector<TFormLabel *> &TableLabels() const { return labels_; }
    std::vector<TChildForm *> TableWindows() const;

    QMdiArea *MDIClient() override { return mdi_; }
    QWidget *FrameWindow() override { return this; }

    QWidget *Panel1;
    QLabel *Image2;
    QWidget *Panel2;
    QLabel *Image1;
    QWidget *pnlMain;
    QScrollArea *sbItems;

protected:
    // The open dialog: true with the chosen file.
    virtual bool ExecuteOpenDialog(std::string &Path);
    // The warning of a violated population: mrOk View, mrCancel Clear.
    virtual int ShowPopulationWarning();
    void closeEvent(QCloseEvent *E) override;
    bool eventFilter(QObject *Watched, QEvent *E) override;

private:
    void FormCreate();
    void CreateTableEntries();
    void CloseTableWindows();

    std::vector<std::string> arguments_;
    std::unique_ptr<TMDataBase> database_;
    std::string fileName_;
    QMdiArea *mdi_ = nullptr;
    QWidget *items_ = nullptr;
    std::vector<TFormBitBtn *> buttons_;
    std::vector<TFormLabel *> labels_;
};

// Message boxes and input queries of the interpreter as Qt dialogs.
class TInterpreterDialogs : public TUserDialogs {
public:
    int MessageDlg(const TMessageRequest &Request) override;
    bool InputQuery(const std::string &Caption, const std::string &Prompt, std::string &Value) override;
    using TUserDialogs::MessageDlg;
};

// No exception leaves an event handler: the main window's handler shows it.
class TInterpreterApplication : public QApplication {
    Q_OBJECT
public:
    TInterpreterApplication(int &argc, char **argv) : QApplication(argc, argv) {}
    bool notify(QObject *Receiver, QEvent *Event) override;
    TInterpreterMainForm *MainForm = nullptr;
};

// The program: module initialisations, main window, load, message loop, save. The result is the
// exit code. With ExitWhenReady the main window closes as soon as the message loop runs.
int RunInterpreter(TInterpreterApplication &App, bool ExitWhenReady);

// Module initialisations and their exit procedures in reverse order.
void InitInterpreterModules();
void DoneInterpreterModules();
