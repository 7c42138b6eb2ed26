/*
 * Runs a modal property dialog on one grammar record and turns its outcome into a single undoable
 * action. EditOFType opens an atomic action, shows the dialog, then merges everything above that
 * level or rolls it back. Load fills the controls once, and btnOKClick writes them back, renaming
 * first because a rename can undo itself and replace the record. For that reason the dialog keeps
 * a key and a name instead of a pointer, and Current looks the record up each time. Sub-editors
 * change the grammar directly, each in its own action inside the outer one, so cancelling the
 * dialog also takes back sub-editors that ended with OK.
 */
#include "grammar/forms/otfteditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <memory>

#include "engine/mdbbase.h"
#include "engine/services.h"
#include "expressions/igediting.h"
#include "grammar/forms/constrainteditors.h"
#include "grammar/forms/formparts.h"
#include "grammar/forms/roleeditor.h"
#include "grammar/forms/sceditor.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/valuetexts.h"
#include "ui/uitext.h"

namespace {

constexpr int16_t colName = 0, colAlias = 1, colDataType = 5, colComment = 10;
constexpr int MaxLength = 65534;

QLabel *PlainLabel(const QString &Text, QWidget *Parent)
{
    auto *l = new QLabel(Text, Parent);
    // Plain text format keeps Qt from reading a text with tags in it as rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLabel *Buddy(const QString &Text, QWidget *Edit, QWidget *Parent)
{
    auto *l = new QLabel(Text, Parent);
    l->setBuddy(Edit);
    return l;
}

// A number beyond the range may be typed; it becomes the nearest limit when typing ends.
class TLengthSpinEdit : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    // QSpinBox rejects a keystroke that leads out of range. Here up to nine digits with an
    // optional minus sign count as unfinished input instead, so 70000 can be typed and is
    // corrected later by fixup, while letters are still refused.
    QValidator::State validate(QString &Input, int &Pos) const override
    {
        const QValidator::State state = QSpinBox::validate(Input, Pos);
        if (state != QValidator::Invalid)
            return state;
        static const QRegularExpression number(QStringLiteral("^\\s*-?\\d{0,9}\\s*$"));
        return number.match(Input).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
    }
    // Called when unfinished input has to become a value. With the range 0 to 65534, "70000"
    // becomes "65534" and "-5" becomes "0". The 64-bit parse leaves ample room for nine digits;
    // text that is no number, such as an empty field, goes to the base class.
    void fixup(QString &Input) const override
    {
        bool ok = false;
        const qlonglong v = Input.trimmed().toLongLong(&ok);
        if (ok)
            Input = QString::number(std::clamp<qlonglong>(v, minimum(), maximum()));
        else
            QSpinBox::fixup(Input);
    }
};

QSpinBox *LengthSpin(QWidget *Parent, const char *Name)
{
    auto *s = new TLengthSpinEdit(Parent);
    s->setObjectName(Name);
    s->setRange(0, MaxLength);
    s->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    return s;
}

// Changes only the letters a to z; accented letters keep their case, so names that differ only in
// the case of such a letter count as different in the comparisons below.
std::string Upper(std::string S)
{
    for (char &c : S)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return S;
}

QFrame *Panel(QWidget *Parent, const char *Name)
{
    auto *f = new QFrame(Parent);
    f->setObjectName(Name);
    return f;
}

} // namespace

// OFType is read only for its key, name and kind and is not kept. The signals are connected before
// Load, which is why Load blocks those of the data type controls, and the read-only state is set
// before Load, which therefore must not enable any control that state disables.
TFormOTFTEditor::TFormOTFTEditor(QWidget *AOwner, TMG *IG, TExpCache *ExpCache, TIntOFType *OFType)
    : QDialog(AOwner), ig_(IG), expCache_(ExpCache), syncLink_(OFType->SyncLink), name_(OFType->Name),
      kind_(OFType->Kind)
{
    setObjectName("FormOTFTEditor");
    setToolTip("Change the properties of the object type / fact type.");
    setProperty("helpContext", 2226);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    pnlTop = PlainLabel("Properties", this);
    pnlTop->setObjectName("pnlTop");
    pnlTop->setFrameShape(QFrame::Panel);
    pnlTop->setFrameShadow(QFrame::Raised);
    pnlTop->setAlignment(Qt::AlignCenter);

    // Name, kind, alias, comment.
    pnlOTFT = Panel(this, "pnlOTFT");
    auto *otft = new QGridLayout(pnlOTFT);
    otft->setContentsMargins(0, 0, 0, 0);
    EditName = new QLineEdit(pnlOTFT);
    EditName->setObjectName("EditName");
    EditName->setMaxLength(60);
    EditName->installEventFilter(this);
    lblCode = PlainLabel("", pnlOTFT);
    lblCode->setObjectName("lblCode");
    EditAlias = new QLineEdit(pnlOTFT);
    EditAlias->setObjectName("EditAlias");
    EditAlias->setMaxLength(60);
    MemoDescription = new TMemo(255, pnlOTFT);
    MemoDescription->setObjectName("MemoDescription");
    MemoDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoDescription->setFixedHeight(64);
    otft->addWidget(Buddy("&Name:", EditName, pnlOTFT), 0, 0);
    otft->addWidget(EditName, 0, 1);
    otft->addWidget(PlainLabel("Type:", pnlOTFT), 1, 0);
    otft->addWidget(lblCode, 1, 1);
    otft->addWidget(Buddy("&Alias:", EditAlias, pnlOTFT), 2, 0);
    otft->addWidget(EditAlias, 2, 1);
    otft->addWidget(Buddy("&Comment:", MemoDescription, pnlOTFT), 3, 0, Qt::AlignTop);
    otft->addWidget(MemoDescription, 3, 1);

    // The fact type flags.
    pnlFTExtra = Panel(this, "pnlFTExtra");
    auto *extra = new QGridLayout(pnlFTExtra);
    extra->setContentsMargins(0, 0, 0, 0);
    cbSubtype = new QCheckBox("&Subtype", pnlFTExtra);
    cbSubtype->setObjectName("cbSubtype");
    cbDerivable = new QCheckBox("&Derivable", pnlFTExtra);
    cbDerivable->setObjectName("cbDerivable");
    cbReduceProposal = new TTriStateCheckBox("Reduce proposal", pnlFTExtra);
    cbReduceProposal->setObjectName("cbReduceProposal");
    // Display only: Load shows Reducable here and btnOKClick does not write it back. The user's
    // own choice is the box beside it, stored in Reduce.
    cbReduceProposal->setEnabled(false);
    cbReduceUsr = new TTriStateCheckBox("User &override", pnlFTExtra);
    cbReduceUsr->setObjectName("cbReduceUsr");
    extra->addWidget(cbSubtype, 0, 0);
    extra->addWidget(cbDerivable, 0, 1);
    extra->addWidget(cbReduceProposal, 1, 0);
    extra->addWidget(cbReduceUsr, 1, 1);

    // A label type's data type.
    pnlDatatype = Panel(this, "pnlDatatype");
    auto *dtOuter = new QVBoxLayout(pnlDatatype);
    dtOuter->setContentsMargins(0, 0, 0, 0);
    gbDataType = new QGroupBox("Data &type", pnlDatatype);
    gbDataType->setObjectName("gbDataType");
    dtOuter->addWidget(gbDataType);
    auto *dt = new QGridLayout(gbDataType);
    cbDatatypeName = new QComboBox(gbDataType);
    cbDatatypeName->setObjectName("cbDatatypeName");
    cbDatatypeName->setEditable(true);
    // A data type typed by hand is used as it stands but is not added to the two choices in the
    // list.
    cbDatatypeName->setInsertPolicy(QComboBox::NoInsert);
    cbDatatypeName->addItems({"char", "numeric"});
    cbDatatypeName->setCurrentIndex(0);
    cbDatatypeName->lineEdit()->setMaxLength(60);
    seDataTypeTotalLength = LengthSpin(gbDataType, "seDataTypeTotalLength");
    seDataTypeDecimalLength = LengthSpin(gbDataType, "seDataTypeDecimalLength");
    dt->addWidget(Buddy("Name:", cbDatatypeName, gbDataType), 0, 0);
    dt->addWidget(cbDatatypeName, 0, 1);
    dt->addWidget(Buddy("Total length:", seDataTypeTotalLength, gbDataType), 1, 0);
    dt->addWidget(seDataTypeTotalLength, 1, 1);
    dt->addWidget(Buddy("Decimal length:", seDataTypeDecimalLength, gbDataType), 2, 0);
    dt->addWidget(seDataTypeDecimalLength, 2, 1);

    // Buttons; the VC button takes the roles button's place.
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    btnRoles = new QPushButton("&Roles...", this);
    btnRoles->setObjectName("btnRoles");
    btnVC = new QPushButton("&VC...", this);
    btnVC->setObjectName("btnVC");
    btnVC->setVisible(false);
    btnUCs = new QPushButton("&UCs...", this);
    btnUCs->setObjectName("btnUCs");
    btnTCs = new QPushButton("&TCs...", this);
    btnTCs->setObjectName("btnTCs");
    btnHelp = new QPushButton("&Help", this);
    btnHelp->setObjectName("btnHelp");
    btnHelp->setVisible(false);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addSpacing(8);
    buttons->addWidget(btnRoles);
    buttons->addWidget(btnVC);
    buttons->addWidget(btnUCs);
    buttons->addWidget(btnTCs);
    buttons->addWidget(btnHelp);
    buttons->addStretch();

    auto *body = new QVBoxLayout;
    body->addWidget(pnlTop);
    body->addWidget(pnlOTFT);
    body->addWidget(pnlFTExtra);
    body->addWidget(pnlDatatype);
    body->addStretch();
    auto *all = new QHBoxLayout(this);
    all->addLayout(body, 1);
    all->addLayout(buttons);
    all->setSizeConstraint(QLayout::SetFixedSize); // the height follows the visible panels

    // OK closes with OK also when writing back failed; the handler reports the error.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        Guarded([this] { btnOKClick(); });
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnRoles, &QPushButton::clicked, this, [this] { Guarded([this] { btnRolesClick(); }); });
    connect(btnUCs, &QPushButton::clicked, this, [this] { Guarded([this] { btnUCsClick(); }); });
    connect(btnTCs, &QPushButton::clicked, this, [this] { Guarded([this] { btnTCsClick(); }); });
    connect(btnVC, &QPushButton::clicked, this, [this] { Guarded([this] { btnVCClick(); }); });
    connect(cbDatatypeName, &QComboBox::currentTextChanged, this, [this] { cbDatatypeNameChange(); });
    connect(seDataTypeTotalLength, &QSpinBox::valueChanged, this, [this] { seDataTypeTotalLengthChange(); });
    connect(seDataTypeDecimalLength, &QSpinBox::valueChanged, this, [this] { seDataTypeDecimalLengthChange(); });

    // Read-only state of a grammar touched by GLR.
    if (ig_->IsGLRTouched())
        for (QWidget *w : std::initializer_list<QWidget *>{EditName, MemoDescription, cbSubtype, cbDerivable, btnUCs,
                                                           btnTCs, btnVC})
            w->setEnabled(false);
    Load();
}

// The sync link is tried first because it still finds the record after a rename. The name serves
// records without a link and is the fallback when the link finds nothing, so name_ must follow
// each rename. The result may be null and should not be held across an undo.
TIntOFType *TFormOTFTEditor::Current() const
{
    if (syncLink_ != NullRoleNumber)
        if (TIntOFType *t = ig_->OFTypes->FindBySyncLink(syncLink_))
            return t;
    return ig_->OFTypes->FindByName(name_);
}

void TFormOTFTEditor::Load()
{
    TIntOFType *ot = Current();
    EditName->setText(ToQ(ot->GetFieldText(colName)));
    EditAlias->setText(ToQ(ot->GetFieldText(colAlias)));
    MemoDescription->SetText(ot->GetFieldText(colComment));
    std::string kind = OFTypeKindToText(ot->Kind);
    if (!kind.empty())
        kind[0] = char(kind[0] - 'a' + 'A');
    lblCode->setText(ToQ(kind));

    const bool label = ot->Kind == ofkLabelType;
    pnlFTExtra->setVisible(!label);
    pnlDatatype->setVisible(label);
    btnRoles->setVisible(!label);
    btnUCs->setVisible(!label);
    btnTCs->setVisible(!label);
    btnVC->setVisible(label);
    if (label) {
        {
            // With the signals on, setting one length could pull the decimal length down to the
            // total before both are loaded. Blocked, the two values appear as stored, even if the
            // scale exceeds the length.
            const QSignalBlocker b1(cbDatatypeName), b2(seDataTypeTotalLength), b3(seDataTypeDecimalLength);
            cbDatatypeName->setEditText(ToQ(ot->GetFieldText(colDataType)));
            seDataTypeTotalLength->setValue(ot->Length);
            seDataTypeDecimalLength->setValue(ot->Scale);
        }
        // The blocked signal did not run this, so the decimal length's enabled state is brought in
        // line with the loaded name here.
        cbDatatypeNameChange();
    } else {
        auto *rules = static_cast<TOFType *>(ot);
        cbSubtype->setChecked(ot->Subtype == 1);
        // A fact type that is not yet a subtype cannot be made one while NoRolePlayedByLabelType
        // answers false. One that already is a subtype keeps its box enabled, so the mark can
        // still be removed.
        if (ot->Subtype != 1 && !rules->NoRolePlayedByLabelType()) {
            cbSubtype->setChecked(false);
            cbSubtype->setEnabled(false);
        }
        cbDerivable->setChecked(ot->Derivable == 1);
        cbReduceProposal->SetByte(ot->Reducable);
        cbReduceUsr->SetByte(ot->Reduce);
        cbReduceUsr->setEnabled(true);
    }
}

// The comparison ignores case, so "Char" and "CHAR" both turn the decimal length off, whereas
// "numeric" or any other typed name turns it on. The field takes the button colour while off. Its
// number stays visible and is not cleared here; btnOKClick stores 0 for a disabled field.
void TFormOTFTEditor::cbDatatypeNameChange()
{
    const bool enabled = Upper(FromQ(cbDatatypeName->currentText())) != "CHAR";
    seDataTypeDecimalLength->setEnabled(enabled);
    QPalette p = seDataTypeDecimalLength->palette();
    p.setColor(QPalette::Base, QApplication::palette().color(enabled ? QPalette::Base : QPalette::Button));
    seDataTypeDecimalLength->setPalette(p);
}

void TFormOTFTEditor::seDataTypeTotalLengthChange()
{
    // The spin edits hold their values within 0..65534 themselves; the decimal length follows.
    if (seDataTypeDecimalLength->value() > seDataTypeTotalLength->value())
        seDataTypeDecimalLength->setValue(seDataTypeTotalLength->value());
}

// The other half of the same rule: with total 10, typing 12 decimals gives 10. The correcting
// setValue fires this handler once more, which then finds the two equal and stops. Lowering the
// total from 10 to 4 with 6 decimals likewise gives 4.
void TFormOTFTEditor::seDataTypeDecimalLengthChange()
{
    if (seDataTypeDecimalLength->value() > seDataTypeTotalLength->value())
        seDataTypeDecimalLength->setValue(seDataTypeTotalLength->value());
}

// A name that differs from the current one only in the case of a to z is accepted without a
// lookup, since the lookup could find the record itself. For a name in use the typed text stays in
// the field, so the user can correct it. Nothing is written to the grammar here.
void TFormOTFTEditor::EditNameExit()
{
    TIntOFType *ot = Current();
    if (!ot)
        return;
    // Cut to the 60 characters the edit field allows, so the lookup uses a name of that length.
    const std::string typed = CutString(FromQ(EditName->text()), 60);
    if (Upper(typed) != Upper(ot->Name) && ig_->OFTypes->FindByName(typed)) {
        UserDialogs().MessageDlg("This is an existing object type / fact type name, please enter another name.",
                                 mtError, mbOK);
        EditName->setFocus();
    }
}

bool TFormOTFTEditor::eventFilter(QObject *Watched, QEvent *E)
{
    // Only a move of the focus to another control of the dialog checks the name, not the
    // dialog closing or another window taking the focus.
    if (Watched == EditName && E->type() == QEvent::FocusOut && !checkingName_ && !closing_ &&
        static_cast<QFocusEvent *>(E)->reason() != Qt::ActiveWindowFocusReason &&
        static_cast<QFocusEvent *>(E)->reason() != Qt::PopupFocusReason) {
        // The message box and the setFocus call inside the check move the focus again; the flag
        // keeps the focus events they cause from starting a second check.
        checkingName_ = true;
        Guarded([this] { EditNameExit(); });
        checkingName_ = false;
    }
    return QDialog::eventFilter(Watched, E);
}

// Hiding the dialog takes the focus from the name field. While closing_ is set that does not raise
// the duplicate name message, so a name confirmed with Enter, which leaves the focus in place,
// goes to RenameOFType without this check.
void TFormOTFTEditor::done(int Result)
{
    closing_ = true;
    QDialog::done(Result);
    closing_ = false;
}

void TFormOTFTEditor::btnOKClick()
{
    // Must come before the edit below: it can undo its own action, and an undo may replace the
    // record, which would leave an open edit on an object no longer in use.
    RenameOFType(ig_, expCache_, Current(), FromQ(EditName->text()));
    // A refused rename has been undone: the record is looked up again.
    TIntOFType *ot = Current();
    if (!ot)
        return;
    // Takes the name actually in force, whether the rename went through or was undone, for later
    // lookups by name and for action titles.
    name_ = ot->Name;

    // Checks stay suspended across the edit and its post. Every exception from here on is caught
    // and held in failure, so the matching ResumeChecks is reached before the error is raised
    // again.
    ig_->SuspendChecks();
    std::exception_ptr failure;
    try {
        ot->BeginEdit();
        try {
            ot->SetFieldText(colAlias, FromQ(EditAlias->text()));
            if (ot->Kind == ofkLabelType) {
                ot->SetFieldText(colDataType, FromQ(cbDatatypeName->currentText()));
                ot->Length = uint16_t(seDataTypeTotalLength->value());
                const int scale = seDataTypeDecimalLength->value();
                // A disabled field counts as 0: "numeric" with 2 decimals stores 2, but after
                // changing the name to "char" the 2 still shown is stored as 0.
                ot->Scale = uint16_t(scale != 0 && seDataTypeDecimalLength->isEnabled() ? scale : 0);
            } else {
                const uint8_t subtype = cbSubtype->isChecked() ? 1 : 0;
                // Role optionality is recomputed only when the subtype mark really changes, and
                // only after the new value is in place.
                if (subtype != ot->Subtype) {
                    ot->Subtype = subtype;
                    static_cast<TOFType *>(ot)->UpdateRoleOptionality();
                }
                ot->Derivable = cbDerivable->isChecked() ? 1 : 0;
                ot->Reduce = cbReduceUsr->Byte();
            }
            ot->SetFieldText(colComment, MemoDescription->Text());
        } catch (...) {
            // The first error wins. If the alias is refused, the fields after it are not assigned,
            // but the post below still ends the edit with the values set so far; an error from
            // that post is kept only when there was none before.
            failure = std::current_exception();
        }
        ot->Post();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    ig_->ResumeChecks(true);
    if (failure)
        std::rethrow_exception(failure);
}

// Takes ownership of Editor, which is built before the action begins. Any ending other than OK
// undoes the action just begun. After OK the action stays on the undo stack until EditOFType
// merges it or rolls it back.
void TFormOTFTEditor::RunSubEditor(const char *ActionStart, QDialog *Editor)
{
    std::unique_ptr<QDialog> editor(Editor);
    ig_->BeginAtomicAction(std::string(ActionStart) + name_ + "'");
    if (editor->exec() != QDialog::Accepted)
        ig_->Undo();
}

void TFormOTFTEditor::btnRolesClick()
{
    RunSubEditor("Edit roles of '", new TFormRoleEditor(this, ig_, expCache_, name_));
}

void TFormOTFTEditor::btnUCsClick() { RunSubEditor("Edit UCs of '", new TFormUCEditor(this, ig_, expCache_, Current())); }

void TFormOTFTEditor::btnTCsClick() { RunSubEditor("Edit TCs of '", new TFormTCEditor(this, ig_, expCache_, Current())); }

void TFormOTFTEditor::btnVCClick() { RunSubEditor("Edit VC of '", new TFormVCEditor(this, ig_, expCache_, Current())); }

void EditOFType(TMG *IG, TExpCache *ExpCache, TIntOFType *OFType)
{
    if (!IG || !ExpCache || !OFType)
        return;
    // Copied before anything runs, because the rename or an undo in the dialog can change or
    // replace OFType; both titles keep the name the record had at the start.
    const std::string name = OFType->Name;
    // This level marks the state to return to. Sub-editors and the rename open further actions
    // above it, so a plain Undo of one step would not be enough on Cancel.
    const int16_t level = IG->BeginAtomicAction("Edit '" + name + "'");
    int result = QDialog::Rejected;
    try {
        // The dialog lives only inside the try block, so it is destroyed before the grammar is
        // rolled back or its actions are merged.
        TFormOTFTEditor dialog(nullptr, IG, ExpCache, OFType);
        dialog.setWindowTitle(ToQ("Edit '" + name + "'"));
        result = dialog.exec();
    } catch (...) {
        IG->RollBackTo(level);
        throw;
    }
    if (result == QDialog::Accepted)
        IG->MergeAtomicActions(level);
    else
        IG->RollBackTo(level);
}

void EditSubsetConstraints(TMG *IG, TExpCache *ExpCache)
{
    if (!IG || !ExpCache)
        return;
    RunSCEditor(*IG, ExpCache);
}
