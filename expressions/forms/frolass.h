#pragma once
// "Match Role": when a part of an expression being qualified could play one of several existing
// roles of its fact type, the analyst steps through the candidate roles with Next and accepts one
// (OK) or declares a new role with New (Cancel). The current expression is shown with the part in
// question highlighted, the sentences already known for the fact type with the values of the
// candidate role highlighted, and remarks.
#include <QListWidget>
#include <QStyledItemDelegate>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "expressions/expcodes.h"
#include "ui/fbasic.h"

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TCollection;
class TExpCache;
class TMG;

// Byte before and after the highlighted stretch of a marked sentence.
constexpr char MatchRoleMarker = '\xFF';

class TFRoleAssignment : public TFBasic {
    Q_OBJECT
public:
    // ExpressionText: the current expression with the part in question enclosed in bytes 255.
    // Candidates: the candidate roles (TRoleNrObj), borrowed, never empty.
    TFRoleAssignment(QWidget *AOwner, TMG &AMG, TExpCache &AExpCache, const std::string &ExpressionText,
                     uint16_t AExpCode, const std::string &AFactTypeName, const TCollection &ACandidates);
    ~TFRoleAssignment() override;

    // The role number of the current candidate; read after the dialog ended with OK.
    int32_t GetRoleNr() const;
    void DisplayCurrentRole(int32_t RoleNo);
    int32_t CurrentRole() const { return currentRole_; }
    int CurrentIndex() const { return currentIndex_; }
    int HelpContext = 2230;

    // The dialog ends only through its buttons.
    void Close() override {}
    void reject() override {}

    // The code of the expression type that an item of lbExistingExpression verbalises.
    const TExpCodeObj *ExistingCode(int Row) const;
    // Whether stretch Number (numbered as expression parts) of a known sentence is highlighted: its
    // expression part refers to the current role.
    bool StretchHighlighted(int Row, int Number) const;
    uint16_t ExpCode() const { return expCode_; }

    QFrame *pnlNewExpression;
    QFrame *pnlTitle2;
    QLabel *lblRoleNr;
    QListWidget *lbNewExpression;
    QFrame *pnlExistingExp;
    QFrame *pnlTitle1;
    QFrame *pnlExps;
    QListWidget *lbExistingExpression;
    QPlainTextEdit *mNotFound;
    QFrame *pnlRoleInfo;
    QFrame *pnlRoleInfoTop;
    QFrame *pnlRemarks;
    QPlainTextEdit *mComment;
    QPushButton *btnAccept;
    QPushButton *btnNext;
    QPushButton *btnNew;

    void btnNextClick();

private:
    void CollectKnownExpressions();

    TMG &MG;
    TExpCache &ExpCache;
    uint16_t expCode_;
    std::string factTypeName_;
    std::string expressionText_;
    const TCollection &candidates_;
    int currentIndex_ = 0;
    int32_t currentRole_;
    std::vector<std::unique_ptr<TExpCodeObj>> codes_; // one per item of lbExistingExpression
};

// Draws the items of the dialog's two lists: quoted by the kind of expression, in stretches
// separated by the marker bytes, highlighted stretches in red.
class TRoleAssignmentDelegate : public QStyledItemDelegate {
public:
    TRoleAssignmentDelegate(TFRoleAssignment *Form, QListWidget *List) : QStyledItemDelegate(List), form_(Form), list_(List) {}
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;

private:
    TFRoleAssignment *form_;
    QListWidget *list_;
};
