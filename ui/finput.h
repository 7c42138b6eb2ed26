#pragma once
// One line of text typed into a small dialog.
#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class TFInputDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFInputDlg(QWidget *AOwner = nullptr);
    QLabel *lblPrompt;
    QLineEdit *eInput;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    int HelpContext = 0;
};

// Shows Caption, Prompt and Value in the dialog (at least 300 pixels wide, else the caption's width
// + 50). OK: Value := the text cut to MaxLength characters, true. Otherwise Value stays, false.
bool InputDlgQuery(const std::string &Caption, const std::string &Prompt, std::string &Value, int MaxLength);
