#pragma once
// The internal text editor for a project's text files and for run logs.
#include <string>
#include <vector>

#include "ui/fbasic.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class TFormTextEditor : public TFBasic {
    Q_OBJECT
public:
    // Title empty: no title bar. A FileName is loaded: its text is kept as bytes (one byte a
    // character) and its line ends (CR LF or LF) are noted so a save writes them back the same way.
    // A file that exists but cannot be read is shown as an error; the editor then opens read-only
    // and never writes over that file.
    TFormTextEditor(QWidget *AOwner, const std::string &Title, const std::string &AFileName);

    std::string FileName;
    // True when the last load failed on a file that exists.
    bool LoadFailed = false;
    // When set, OK saves to FileName first and stays open when the save fails.
    bool SaveOnOK = false;

    // Modal; true when closed with OK.
    bool Execute();
    std::vector<std::string> Lines() const;
    void SetLines(const std::vector<std::string> &Value);

    // Writes the memo to FileName (written aside, then renamed over it); a failure shows "Error
    // occured saving file: \r%s" and returns false. Refused (false) after a failed load.
    bool SaveFile();
    // Loads a file; true on success (FileName then takes its name).
    bool LoadFile(const std::string &Name);

    void LoadClick();
    void PrintClick();
    // lblPos: caret line + 1 : number of lines + 1.
    void UpdatePos();

    QWidget *pnlTitle = nullptr;
    QLabel *lblTitle = nullptr, *lblPos = nullptr;
    QPlainTextEdit *Memo = nullptr;
    QPushButton *btnLoad = nullptr, *btnPrint = nullptr, *btnOK = nullptr, *btnCancel = nullptr;
    // The open dialog; empty: a Qt file dialog. Returns the name or "" for Cancel.
    std::function<std::string()> ChooseFile;

    void accept() override;

protected:
    void showEvent(QShowEvent *E) override;
    bool eventFilter(QObject *Watched, QEvent *E) override;

private:
    bool crlf_ = true;
};
