#pragma once

// The warning the project manager shows when a diagram's grammar reference does not match the
// active grammar: an exclamation icon, three lines in bold and the buttons Yes, No and Readonly
// (ModalResult: mrYes, mrNo or mrIgnore).

#include <QDialog>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class TFIGDSyncMessage : public QDialog {
    Q_OBJECT
public:
    TFIGDSyncMessage(QWidget *AOwner, const std::string &Line1, const std::string &Line2, const std::string &Line3);

    static constexpr int BorderWidth = 8;
    static constexpr int IconPanelWidth = 61;
    static constexpr int ButtonPanelHeight = 37;

    QWidget *pnlIcon;
    QLabel *imgIcon;
    QWidget *pnlMemo;
    QPlainTextEdit *mmMessage;
    QWidget *pnlButtons;
    QWidget *grpButtons;
    QPushButton *btnYes, *btnNo, *btnReadonly;

    // The modal result: mrYes, mrNo or mrIgnore (Readonly); mrNo when closed otherwise.
    int ModalResult() const { return result_; }

    // Escape and the close box: No.
    void reject() override;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void Finish(int Result);
    void Arrange();
    int result_;
};
