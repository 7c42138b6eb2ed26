/*
 * Lists the roles of one fact type and edits the selected one in place. Selecting a row loads that
 * role into the controls; a change in them goes through DetailChangedClick, which gathers all
 * editable values and hands them to StoreRoleValues. Changes therefore reach the grammar at once
 * and not on OK, and Cancel relies on the caller having begun an atomic action that it undoes. The
 * loading flag separates filling the controls from editing them. Typing in the column fix is the
 * exception: it is stored when the field loses the focus or the dialog ends.
 */
#include "grammar/forms/roleeditor.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "engine/mdblist.h"
#include "engine/strutil.h"
#include "grammar/forms/formparts.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/valuetexts.h"
#include "ui/uitext.h"

namespace {

constexpr int16_t colRoleNo = 0, colPartOfFT = 1, colPlayedByOT = 2, colColumnFix = 3, colComment = 10;

QLabel *PlainLabel(const QString &Text, QWidget *Parent)
{
    auto *l = new QLabel(Text, Parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLabel *Heading(const QString &Text, QWidget *Parent, const char *Name)
{
    QLabel *l = PlainLabel(Text, Parent);
    l->setObjectName(Name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Raised);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

// Writes the four editable values in one edit. If a setter raises an error, the values after it
// keep their old state, but the edit is still posted so that the role is not left in edit mode;
// the error is raised afterwards.
void StoreRoleValues(TIntRole &Role, const TRoleValues &Values)
{
    Role.BeginEdit();
    std::exception_ptr failure;
    try {
        Role.SetFieldText(colColumnFix, Values.ColumnFix);
        // Tests the value the role now holds, not the text passed in, so this line has to follow
        // the setter. Without a column fix the type is cftNone whatever button is checked.
        Role.ColumnFixType = Role.ColumnFix == NullStringValue ? cftNone : Values.CheckedFixType;
        Role.Group = Values.Group;
        Role.SetFieldText(colComment, Values.Comment);
    } catch (...) {
        failure = std::current_exception();
    }
    Role.Post();
    if (failure)
        std::rethrow_exception(failure);
}

// There is no button for cftNone, so it is shown as postfix, like any other value that is neither
// prefix nor replace. This does no harm to the stored type, as StoreRoleValues puts cftNone back
// while the column fix is null.
uint8_t ShownColumnFixType(uint8_t Stored)
{
    if (Stored == cftPrefix || Stored == cftReplace)
        return Stored;
    return cftPostfix;
}

TFormRoleEditor::TFormRoleEditor(QWidget *AOwner, TMG *IG, TExpCache *ExpCache, const std::string &OFTypeName)
    : QDialog(AOwner), ig_(IG), expCache_(ExpCache), ofTypeName_(CutString(OFTypeName, 60))
{
    setObjectName("FormRoleEditor");
    setWindowTitle(ToQ("Edit Roles of '" + ofTypeName_ + "'"));
    setStatusTip("Change the properties of these roles.");
    setProperty("helpContext", 2231);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *left = new QVBoxLayout;
    pnlOFTypes = Heading("Roles", this, "pnlOFTypes");
    lbRoles = new QListWidget(this);
    lbRoles->setObjectName("lbRoles");
    left->addWidget(pnlOFTypes);
    left->addWidget(lbRoles);

    auto *right = new QGridLayout;
    pnlRole = Heading("Role properties", this, "pnlRole");
    right->addWidget(pnlRole, 0, 0, 1, 2);
    lblRoleNr = PlainLabel("", this);
    lblRoleNr->setObjectName("lblRoleNr");
    lblPartOf = PlainLabel("", this);
    lblPartOf->setObjectName("lblPartOf");
    lblPlayedBy = PlainLabel("", this);
    lblPlayedBy->setObjectName("lblPlayedBy");
    right->addWidget(PlainLabel("Role number:", this), 1, 0);
    right->addWidget(lblRoleNr, 1, 1);
    right->addWidget(PlainLabel("Part of fact type:", this), 2, 0);
    right->addWidget(lblPartOf, 2, 1);
    right->addWidget(PlainLabel("Played by object type:", this), 3, 0);
    right->addWidget(lblPlayedBy, 3, 1);

    EditColumnFix = new QLineEdit(this);
    EditColumnFix->setObjectName("EditColumnFix");
    EditColumnFix->setMaxLength(60);
    auto *fixLabel = new QLabel("&Column fix:", this);
    fixLabel->setBuddy(EditColumnFix);
    right->addWidget(fixLabel, 4, 0);
    right->addWidget(EditColumnFix, 4, 1);

    auto *types = new QHBoxLayout;
    rbPreFix = new QRadioButton("&Prefix", this);
    rbPreFix->setObjectName("rbPreFix");
    rbPostFix = new QRadioButton("P&ostfix", this);
    rbPostFix->setObjectName("rbPostFix");
    rbReplaceFix = new QRadioButton("&Replacefix", this);
    rbReplaceFix->setObjectName("rbReplaceFix");
    rbPostFix->setChecked(true);
    types->addWidget(rbPreFix);
    types->addWidget(rbPostFix);
    types->addWidget(rbReplaceFix);
    right->addWidget(PlainLabel("Column fix type:", this), 5, 0);
    right->addLayout(types, 5, 1);

    cbOptional = new QCheckBox("&Optional", this);
    cbOptional->setObjectName("cbOptional");
    // This box and the two proposal boxes only show values; DetailChangedClick does not read them.
    // The user's grouping choice is in cbUserGrouping.
    cbOptional->setEnabled(false);
    cbGroupingProposal = new TTriStateCheckBox("Grouping proposal", this);
    cbGroupingProposal->setObjectName("cbGroupingProposal");
    cbGroupingProposal->setEnabled(false);
    cbLexicalisingProposal = new TTriStateCheckBox("Lexicalizing proposal", this);
    cbLexicalisingProposal->setObjectName("cbLexicalisingProposal");
    cbLexicalisingProposal->setEnabled(false);
    cbUserGrouping = new TTriStateCheckBox("&User override", this);
    cbUserGrouping->setObjectName("cbUserGrouping");
    right->addWidget(cbOptional, 6, 1);
    right->addWidget(cbGroupingProposal, 7, 1);
    right->addWidget(cbLexicalisingProposal, 8, 1);
    right->addWidget(cbUserGrouping, 9, 1);

    MemoDescription = new TMemo(255, this);
    MemoDescription->setObjectName("MemoDescription");
    auto *memoLabel = new QLabel("Co&mment:", this);
    memoLabel->setBuddy(MemoDescription);
    right->addWidget(memoLabel, 10, 0, Qt::AlignTop);
    right->addWidget(MemoDescription, 10, 1);

    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    btnHelp = new QPushButton("&Help", this);
    btnHelp->setObjectName("btnHelp");
    btnHelp->setVisible(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);

    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right, 2);
    auto *all = new QVBoxLayout(this);
    all->addLayout(body);
    all->addLayout(buttons);
    resize(520, 360);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbRoles, &QListWidget::currentRowChanged, this, [this] { Guarded([this] { lbRolesClick(); }); });
    connect(EditColumnFix, &QLineEdit::textChanged, this, [this] { EditColumnFixChange(); });
    // The text signal above only switches the type buttons. Storing waits for the focus to leave,
    // so a half-typed column fix is not posted at each keystroke.
    EditColumnFix->installEventFilter(this);
    // The clicked signal comes from the user alone; the setChecked calls made while loading do not
    // emit it and so do not store anything.
    for (QRadioButton *rb : {rbPreFix, rbPostFix, rbReplaceFix})
        connect(rb, &QRadioButton::clicked, this, [this] { Guarded([this] { DetailChangedClick(); }); });
    connect(cbUserGrouping, &QCheckBox::clicked, this, [this] { Guarded([this] { DetailChangedClick(); }); });
    connect(MemoDescription, &QPlainTextEdit::textChanged, this, [this] { Guarded([this] { DetailChangedClick(); }); });

    // Read-only state: in a grammar touched by GLR only the column fix and its type change.
    bool writable = !(ig_ && ig_->IsGLRTouched());
    MemoDescription->setEnabled(writable);
    cbUserGrouping->setEnabled(writable);

    if (ig_) {
        TMSearchObj s;
        // The search object carries the position from one call to the next, and a null result ends
        // the list. Each item keeps the role number as data, so later lookups don't have to parse
        // the shown text.
        while (TIntRole *r = ig_->Roles->FindNextOfFactType(s, ofTypeName_)) {
            auto *item = new QListWidgetItem(ToQ(RoleNumberToText(r->RoleNo)));
            item->setData(Qt::UserRole, int(r->RoleNo));
            lbRoles->addItem(item);
        }
    }
    // Needed for a fact type without roles: lbRolesClick then returns early, and this call alone
    // turns the type buttons off for the empty column fix.
    EditColumnFixChange();
    if (lbRoles->count() > 0) {
        // Blocked so that the first role is loaded once, by the direct call below, and not also by
        // the row signal.
        QSignalBlocker block(lbRoles);
        lbRoles->setCurrentRow(0);
    }
    Guarded([this] { lbRolesClick(); });
}

int32_t TFormRoleEditor::RoleNumberAt(int Index) const
{
    QListWidgetItem *item = lbRoles->item(Index);
    return item ? int32_t(item->data(Qt::UserRole).toInt()) : NullRoleNumber;
}

// Finds the role anew by its number on each call. Null when no row is selected, when there is no
// grammar or when the number is not found; callers then do nothing.
TIntRole *TFormRoleEditor::SelectedRole() const
{
    int row = lbRoles->currentRow();
    if (row < 0 || !ig_)
        return nullptr;
    return ig_->Roles->FindByNumber(RoleNumberAt(row));
}

void TFormRoleEditor::lbRolesClick()
{
    TIntRole *r = SelectedRole();
    if (!r)
        return;
    // Filling the memo emits textChanged, which leads to DetailChangedClick. Without the flag,
    // merely selecting a role would write it back to the grammar.
    TLoadingScope loading(loading_);
    lblRoleNr->setText(ToQ(r->GetFieldText(colRoleNo)));
    lblPartOf->setText(ToQ(r->GetFieldText(colPartOfFT)));
    lblPlayedBy->setText(ToQ(r->GetFieldText(colPlayedByOT)));
    EditColumnFix->setText(ToQ(r->GetFieldText(colColumnFix)));
    switch (ShownColumnFixType(r->ColumnFixType)) {
    case cftPrefix:
        rbPreFix->setChecked(true);
        break;
    case cftReplace:
        rbReplaceFix->setChecked(true);
        break;
    default:
        rbPostFix->setChecked(true);
        break;
    }
    // setText emits no signal when two roles have the same column fix, so the button state is set
    // here in any case.
    EditColumnFixChange();
    cbOptional->setChecked(r->Optional == 1);
    cbGroupingProposal->SetByte(r->Groupable);
    cbLexicalisingProposal->SetByte(r->Lexicalize);
    cbUserGrouping->SetByte(r->Group);
    MemoDescription->SetText(r->GetFieldText(colComment));
}

void TFormRoleEditor::EditColumnFixChange()
{
    // A column fix of spaces only counts as empty here, so the type buttons stay off.
    bool any = !TrimSpaces(FromQ(EditColumnFix->text())).empty();
    rbPreFix->setEnabled(any);
    rbPostFix->setEnabled(any);
    rbReplaceFix->setEnabled(any);
}

// Stores all values together, whichever control changed, so a click on a type button also stores
// column fix text still being typed. Controls disabled for a GLR grammar are read too and pass
// back what was loaded into them.
void TFormRoleEditor::DetailChangedClick()
{
    if (loading_)
        return;
    TIntRole *r = SelectedRole();
    if (!r)
        return;
    TRoleValues v;
    v.ColumnFix = FromQ(EditColumnFix->text());
    v.CheckedFixType = rbPreFix->isChecked() ? cftPrefix : rbReplaceFix->isChecked() ? cftReplace : cftPostfix;
    v.Group = cbUserGrouping->Byte();
    v.Comment = MemoDescription->Text();
    StoreRoleValues(*r, v);
}

bool TFormRoleEditor::eventFilter(QObject *Watched, QEvent *E)
{
    if (Watched == EditColumnFix && E->type() == QEvent::FocusOut)
        Guarded([this] { DetailChangedClick(); });
    return QDialog::eventFilter(Watched, E);
}

// With Enter the focus can still be in the column fix, whose text is not stored yet, so it is
// stored here before the dialog ends. This happens on Cancel as well; the caller's undo then takes
// it back with the rest.
void TFormRoleEditor::done(int Result)
{
    Guarded([this] { DetailChangedClick(); });
    QDialog::done(Result);
}
