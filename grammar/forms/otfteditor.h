#pragma once
// The property dialog of one object type / fact type: name, alias, comment, and either the fact
// type flags or a label type's data type with its lengths; its buttons open the role, uniqueness,
// totality and value constraint editors, each in a nested atomic action. EditOFType runs it inside
// the action "Edit '<name>'" and keeps or takes back everything it did.
#include <QDialog>
#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TExpCache;
class TIntOFType;
class TMG;
class TMemo;
class TTriStateCheckBox;

class TFormOTFTEditor : public QDialog {
    Q_OBJECT
public:
    // Builds the form, applies the read-only state of a grammar touched by GLR, loads the values.
    TFormOTFTEditor(QWidget *AOwner, TMG *IG, TExpCache *ExpCache, TIntOFType *OFType);

    QPushButton *btnOK;
    QPushButton *btnCancel;
    QPushButton *btnRoles;
    QPushButton *btnUCs;
    QPushButton *btnTCs;
    QPushButton *btnVC;
    QPushButton *btnHelp;
    QLabel *pnlTop;
    QFrame *pnlOTFT;
    QLineEdit *EditName;
    QLabel *lblCode;
    QLineEdit *EditAlias;
    TMemo *MemoDescription;
    QFrame *pnlFTExtra;
    QCheckBox *cbSubtype;
    QCheckBox *cbDerivable;
    TTriStateCheckBox *cbReduceProposal;
    TTriStateCheckBox *cbReduceUsr;
    QFrame *pnlDatatype;
    QGroupBox *gbDataType;
    QComboBox *cbDatatypeName;
    QSpinBox *seDataTypeTotalLength;
    QSpinBox *seDataTypeDecimalLength;

    // Writes the values back: the rename first (its own nested action), then the other fields,
    // posted whatever a setter raised; the error is raised afterwards.
    void btnOKClick();
    void btnRolesClick();
    void btnUCsClick();
    void btnTCsClick();
    void btnVCClick();
    // The decimal length is enabled exactly when the data type is not "char".
    void cbDatatypeNameChange();
    // Lengths within 0..65534, the decimal length at most the total length.
    void seDataTypeTotalLengthChange();
    void seDataTypeDecimalLengthChange();
    // A name taken by another object/fact type is refused and the focus goes back.
    void EditNameExit();

    void done(int Result) override;

protected:
    bool eventFilter(QObject *Watched, QEvent *E) override;

private:
    // The edited record, looked up again: an undo may have replaced the object.
    TIntOFType *Current() const;
    void Load();
    void RunSubEditor(const char *ActionStart, QDialog *Editor);
    TMG *ig_;
    TExpCache *expCache_;
    int32_t syncLink_;
    std::string name_;
    uint8_t kind_;
    bool checkingName_ = false;
    bool closing_ = false;
};

// Runs the editor for OFType in the atomic action "Edit '<name>'": OK folds every action the
// dialog opened into it, any other ending takes it all back. Nothing when an argument is missing.
void EditOFType(TMG *IG, TExpCache *ExpCache, TIntOFType *OFType);
// The subset constraint editor.
void EditSubsetConstraints(TMG *IG, TExpCache *ExpCache);
