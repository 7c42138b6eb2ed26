#pragma once
// The subtype expert: a new subtype of an object type, built as a fact type with one unique role
// played by the supertype (the subtype link), taking over the chosen roles of the supertype with
// their population and their object type expression substitutions.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TIntOFType;
class TIntRole;
class TMG;

// One list item's role.
class TRoleObj {
public:
    explicit TRoleObj(TIntRole *ARole);
    TIntRole *Role;
    int32_t RoleNo;
};

// Why a subtype name is refused; empty when it is acceptable.
std::string CheckSubtypeName(TMG &IG, const std::string &Name);

// Builds the subtype in the current atomic action (the caller begins it): the supertype becomes a
// nominalized fact type; the subtype, its link role with a unique constraint; then each of Roles
// (played by the supertype, in the given order) moves to the subtype with its cells and
// substitutions. Returns the subtype's name as stored.
std::string BuildSubtype(TMG &IG, const std::string &SupertypeName, const std::string &SubtypeName,
                         const std::vector<int32_t> &Roles);

// The object type expression of Subtype standing for OldCode through its link role: the first one
// in code order with the substitution rule (its code, LinkRole, OldCode), else a new one.
uint16_t SubtypeExpressionFor(TMG &IG, const std::string &Subtype, int32_t LinkRole, uint16_t OldCode);

class TFSubtypeExpert : public QDialog {
    Q_OBJECT
public:
    TFSubtypeExpert(QWidget *AOwner, TMG *IG, TIntOFType *OFType);
    ~TFSubtypeExpert() override;

    QLabel *pnlSubtype;
    QLineEdit *eSubtype;
    QLabel *pnlFacttypes;
    QListWidget *lbFacttypes;
    QPushButton *btnOk;
    QPushButton *btnCancel;

    // The name of the subtype created; the string null marker until one is.
    std::string CreatedName;

    void btnOkClick();
    void eSubtypeChange() { UpdateOk(); }
    void lbFacttypesClick() { UpdateOk(); }
    TRoleObj *RoleObjAt(int Index) const;

private:
    void UpdateOk();
    TMG *ig_;
    TIntOFType *ofType_;
    std::string supertype_;
    std::vector<TRoleObj *> roleObjs_;
};
