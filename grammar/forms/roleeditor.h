#pragma once
// The role editor: the roles of one fact type one after another. Column fix, its type, the user's
// grouping override and the comment are written into the role record as they change and once more
// when the dialog closes; the caller's atomic action keeps or takes back what was written.
#include <QDialog>
#include <cstdint>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TExpCache;
class TIntRole;
class TMG;
class TMemo;
class TTriStateCheckBox;

// What the dialog writes into a role.
struct TRoleValues {
    std::string ColumnFix;          // as typed; cut by the field-text setter
    uint8_t CheckedFixType = 2;     // the checked radio button: 1 prefix, 2 postfix, 3 replace
    uint8_t Group = 255;            // three-state byte of the user override
    std::string Comment;            // cut by the field-text setter
};

// BeginEdit; Column Fix through the field-text setter; Column Fix Type the checked type when the
// column fix is not null, else 0; Group; Comment through the field-text setter; Post, also when a
// step before it failed (that error is raised afterwards).
void StoreRoleValues(TIntRole &Role, const TRoleValues &Values);

// Type 1 prefix, 3 replace, anything else postfix: the radio button that shows a stored type.
uint8_t ShownColumnFixType(uint8_t Stored);

class TFormRoleEditor : public QDialog {
    Q_OBJECT
public:
    TFormRoleEditor(QWidget *AOwner, TMG *IG, TExpCache *ExpCache, const std::string &OFTypeName);

    QLabel *pnlOFTypes;
    QListWidget *lbRoles;
    QLabel *pnlRole;
    QLabel *lblRoleNr;
    QLabel *lblPartOf;
    QLabel *lblPlayedBy;
    QLineEdit *EditColumnFix;
    QRadioButton *rbPreFix;
    QRadioButton *rbPostFix;
    QRadioButton *rbReplaceFix;
    QCheckBox *cbOptional;
    TTriStateCheckBox *cbGroupingProposal;
    TTriStateCheckBox *cbLexicalisingProposal;
    TTriStateCheckBox *cbUserGrouping;
    TMemo *MemoDescription;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QPushButton *btnHelp;

    // Shows the selected role.
    void lbRolesClick();
    // Stores the selected role.
    void DetailChangedClick();
    // The radio buttons follow the trimmed column fix.
    void EditColumnFixChange();
    // The role number of the list item at Index.
    int32_t RoleNumberAt(int Index) const;

    // The dialog ends: the selected role is stored whatever the result.
    void done(int Result) override;

protected:
    bool eventFilter(QObject *Watched, QEvent *E) override;

private:
    TIntRole *SelectedRole() const;
    TMG *ig_;
    TExpCache *expCache_;
    std::string ofTypeName_;
    bool loading_ = false;
};
