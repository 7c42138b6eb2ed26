#pragma once
// The warning shown before the elementary grammar is saved for the first GLR run: what the save
// does, whether to show the warning again, OK or Cancel. The project manager shows it modally and
// keeps the answer of "Show this warning".
#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TFGLRMessage : public QDialog {
    Q_OBJECT
public:
    explicit TFGLRMessage(QWidget *AOwner = nullptr);

    QLabel *imgIcon;
    QPlainTextEdit *mMessage;
    QCheckBox *cbShowWarning;
    QPushButton *btnOk;
    QPushButton *btnCancel;
};
