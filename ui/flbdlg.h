#pragma once
// Small list dialogs: confirming or choosing from one list, and confirming with two lists.
#include <QDialog>
#include <string>

class QLabel;
class QPushButton;
class THListbox;

class TFListboxDlg : public QDialog {
    Q_OBJECT
public:
    // SelectMode: "Cancel" shown, "OK" captioned "Select" and enabled only with a selection.
    // Maroon: the prompt in maroon.
    TFListboxDlg(QWidget *AOwner, bool ASelectMode, bool Maroon);
    static TFListboxDlg *CreateDlg(QWidget *AOwner, bool SelectMode, bool Maroon)
    {
        return new TFListboxDlg(AOwner, SelectMode, Maroon);
    }

    bool SelectMode;
    std::string Prompt;
    void SetPrompt(const std::string &S);

    QLabel *pnlTop;
    THListbox *lbPrompt;
    QPushButton *btnOK;
    QPushButton *btnCancel;

private:
    void ListClick();
    void ListDblClick();
};

class TFTwoListboxesDlg : public QDialog {
    Q_OBJECT
public:
    // InfoOnly: "Cancel" hidden and both prompts maroon.
    TFTwoListboxesDlg(QWidget *AOwner, bool InfoOnly);
    static TFTwoListboxesDlg *CreateDlg(QWidget *AOwner, bool InfoOnly)
    {
        return new TFTwoListboxesDlg(AOwner, InfoOnly);
    }

    std::string Prompt1, Prompt2;
    void SetPrompt1(const std::string &S);
    void SetPrompt2(const std::string &S);

    QLabel *pnlTop;
    THListbox *lbPrompt1;
    QLabel *pnlBottom;
    THListbox *lbPrompt2;
    QPushButton *btnOK;
    QPushButton *btnCancel;
};
