#pragma once
// "Regenerate Expressions / Expression Types": writes the active grammar out as an expression file
// (to be classified again) or as a text report of its sentences and expression types, adds the
// file to the project and shows it.
#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QFrame;
class QGroupBox;
class QPushButton;
class TExpCache;
class TMG;

class TFEGenerateExps : public QDialog {
    Q_OBJECT
public:
    // Borrows IG and ExpCache.
    TFEGenerateExps(QWidget *AOwner, TMG &AIG, TExpCache &AExpCache);

    void OptionChecked(QCheckBox *Sender);
    void OptionUnchecked();
    void btnOkClick();
    void WriteExpressionFile(const std::string &FileName);
    void WriteTextReport(const std::string &FileName);

    TMG &IG;
    TExpCache &ExpCache;
    bool Updating = false;
    int HelpContext = 2213;

    QGroupBox *gbOptions1;
    QCheckBox *cbUserExps;
    QCheckBox *cbAnalistExps;
    QCheckBox *cbNoOTEs;
    QCheckBox *cbOTEs;
    QCheckBox *cbLabels;
    QFrame *Bevel1;
    QCheckBox *cbRirarezeExps;
    QGroupBox *gbOptions2;
    QCheckBox *cbShowExp;
    QCheckBox *cbShowResult;
    QPushButton *btnOk;
    QPushButton *btnCancel;

    // The save dialog "Save Expressions": its initial directory, and the dialog itself, which may
    // be replaced (tests). It gets the default extension and the filter, and returns False on Cancel.
    std::string SaveDlgInitialDir;
    std::function<bool(const std::string &DefaultExt, const std::string &Filter, std::string &FileName)> SaveDlg;

private:
    void cbClick(QCheckBox *Box);
};
