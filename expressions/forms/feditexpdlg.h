#pragma once
// The dialog that edits one expression type as a sentence with its role placeholders, and the
// editing operation that runs it.
#include <QDialog>
#include <cstdint>

class QFrame;
class QLabel;
class QPushButton;
class TExpCache;
class TExpEditBox;
class TIntOFType;
class TMG;

class TFEditExpressionDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFEditExpressionDlg(QWidget *AOwner = nullptr);

    QLabel *lblPrompt;
    TExpEditBox *eExpression;
    QFrame *pnlBottom;
    QFrame *pnlButtons;
    QPushButton *btnOK;
    QPushButton *btnCancel;
};

// Shows the expression type ExpCode of OFType for editing; OK rewrites its parts (also when the
// text was not touched), any other ending changes nothing.
void EditExpressionType(TMG *IG, TExpCache *ExpCache, TIntOFType *OFType, uint16_t ExpCode);
