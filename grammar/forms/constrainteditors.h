#pragma once
// The constraint editors of one object type / fact type: the comments of the uniqueness and the
// totality constraints that touch it, and the value constraint of a label type with its values.
// Each writes into the grammar while the user edits; the caller's atomic action keeps it on OK and
// takes it back otherwise.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class TExpCache;
class TIntOFType;
class TMG;
class TMRecord;
class TMemo;

// BeginEdit, the column's text through the field-text setter, Post also when the setter failed
// (that error is raised afterwards).
void StoreRecordText(TMRecord &Record, int16_t Column, const std::string &Text);

// Numbers of the UCs (respectively TCs) with at least one role in the fact type, in number order.
std::vector<uint16_t> UCsTouching(TMG &IG, const std::string &FactType);
std::vector<uint16_t> TCsTouching(TMG &IG, const std::string &FactType);

// Rewrites the value constraint of LabelType from the memo lines: the old values go; with lines,
// the VC (created with the next VC number when there is none) takes Comment and one value per line
// whose trimmed text is not empty (a value the table refuses is left out); a VC that ends without
// values is deleted. Record checks are suspended meanwhile and resumed without validating all.
void StoreValueConstraint(TMG &IG, const std::string &LabelType, const std::vector<std::string> &Lines,
                          const std::string &Comment);
// A memo's text as its lines: CR LF ends a line; a last line without one counts when not empty.
std::vector<std::string> MemoLines(const std::string &Text);

// What the three dialogs share: the borrowed grammar and OTFT, the heading, the buttons.
class TConstraintEditor : public QDialog {
    Q_OBJECT
public:
    TConstraintEditor(QWidget *AOwner, TMG *IG, TExpCache *ExpCache, TIntOFType *OFType, const char *FormName,
                      const std::string &CaptionStart, const char *Hint, int HelpContext);

    QLabel *pnlTitle;
    QFrame *pnlButtons;
    QPushButton *btnOK;
    QPushButton *btnCancel;

protected:
    // Lays out the heading, the body and the buttons.
    void Arrange(QLayout *Body);
    TMG *ig_;
    TExpCache *expCache_;
    TIntOFType *ofType_;
    std::string name_;
    bool loading_ = false;
};

// UCs and TCs: a list of the constraints that touch the OTFT and the comment of the selected one.
class TConstraintListEditor : public TConstraintEditor {
    Q_OBJECT
public:
    QLabel *pnlOFTypes;
    QListWidget *List;
    QLabel *lblNr;
    TMemo *MemoDescription;

    // The constraint number of the selected item; -1 without a selection.
    int SelectedNumber() const;
    void ShowSelected();
    void DetailChangedClick();

protected:
    TConstraintListEditor(QWidget *AOwner, TMG *IG, TExpCache *ExpCache, TIntOFType *OFType, const char *FormName,
                          const std::string &CaptionStart, const char *Hint, int HelpContext, const char *ListName,
                          const char *NumberCaption, const char *NumberLabelName);
    void Fill(const std::vector<uint16_t> &Numbers);
    virtual TMRecord *Constraint(uint16_t Number) const = 0;
    virtual int16_t CommentColumn() const = 0;
    virtual void ShowExtra(TMRecord &) {}
    class QGridLayout *grid_ = nullptr;
};

class TFormUCEditor : public TConstraintListEditor {
    Q_OBJECT
public:
    TFormUCEditor(QWidget *AOwner, TMG *IG, TExpCache *ExpCache, TIntOFType *OFType);
    QListWidget *lbUCs;
    QLabel *lblUCNr;
    QCheckBox *cbPrimary;
    void lbUCsClick() { ShowSelected(); }

protected:
    TMRecord *Constraint(uint16_t Number) const override;
    int16_t CommentColumn() const override { return 3; }
    void ShowExtra(TMRecord &R) override;
};

class TFormTCEditor : public TConstraintListEditor {
    Q_OBJECT
public:
    TFormTCEditor(QWidget *AOwner, TMG *IG, TExpCache *ExpCache, TIntOFType *OFType);
    QListWidget *lbTCs;
    QLabel *lblTCNr;
    void lbTCsClick() { ShowSelected(); }

protected:
    TMRecord *Constraint(uint16_t Number) const override;
    int16_t CommentColumn() const override { return 1; }
};

class TFormVCEditor : public TConstraintEditor {
    Q_OBJECT
public:
    TFormVCEditor(QWidget *AOwner, TMG *IG, TExpCache *ExpCache, TIntOFType *OFType);
    QLabel *lblVCNr;
    TMemo *MemoVC;
    TMemo *MemoDescription;

    // Stores the whole value constraint (either memo lost the focus).
    void MemoVCChange();
    // A memo that still has the focus when the dialog ends loses it now.
    void done(int Result) override;
};
