/*
 * Creates a subtype of an object type and moves chosen roles of the supertype to it, driven by a
 * dialog that asks for the name and the roles. The dialog checks the name, opens an atomic action
 * and lets BuildSubtype write the records, so a failure halfway is taken back as one step.
 * BuildSubtype makes the subtype and its link role first, because each moved role needs that link:
 * its population cells are led through subtype tuples and its substitutions through expressions
 * from SubtypeExpressionFor. The role itself changes player last.
 */
#include "grammar/forms/subtypeexpert.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <exception>

#include "engine/mdbbase.h"
#include "engine/mdbexcept.h"
#include "engine/services.h"
#include "grammar/forms/formparts.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/valuetexts.h"
#include "ui/uitext.h"

namespace {

constexpr int16_t colOFTypeName = 0;

// T must be the class that Table.NewRecord really creates, since the cast is unchecked. Fill runs
// before the insert, so the record enters the table with its key fields already set. The caller
// gets a plain pointer and must not delete it.
template <class T, class F> T *Put(TMTable &Table, F &&Fill)
{
    std::unique_ptr<TMRecord> r = Table.NewRecord();
    auto *typed = static_cast<T *>(r.get());
    Fill(*typed);
    Table.InsertOwned(r);
    return typed;
}

QLabel *Prompt(const QString &Text, QWidget *Parent, const char *Name)
{
    auto *l = new QLabel(Text, Parent);
    l->setObjectName(Name);
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

// The number is copied beside the pointer because btnOkClick clears Role after a failed build,
// while RoleNo stays readable.
TRoleObj::TRoleObj(TIntRole *ARole) : Role(ARole), RoleNo(ARole ? ARole->RoleNo : NullRoleNumber) {}

std::string CheckSubtypeName(TMG &IG, const std::string &Name)
{
    if (Name.empty())
        return "Please enter a name for the subtype to create.";
    // Compared as it will be stored: the name column keeps only its first characters.
    int16_t size = IG.OFTypes->ColumnSize(colOFTypeName);
    // With a column size of 6, "Persons" is looked up as "Person" and refused if that type exists.
    // A size of zero or less means the name is compared uncut.
    if (IG.OFTypes->FindByName(size > 0 ? CutString(Name, size_t(size)) : Name))
        return "Please enter a unique name for the subtype to create.";
    return std::string();
}

uint16_t SubtypeExpressionFor(TMG &IG, const std::string &Subtype, int32_t LinkRole, uint16_t OldCode)
{
    {
        // The block ends the search before the inserts below touch the same tables.
        TMSearchObj s;
        while (TIntExpRel *e = IG.ExpRels->FindNextOfOFType(s, Subtype))
            if (IG.SubstRules->Find(e->Code, LinkRole, OldCode))
                return e->Code;
    }
    uint16_t code = IG.ExpRels->NextObjectTypeCode();
    Put<TIntExpRel>(*IG.ExpRels, [&](TIntExpRel &e) {
        e.Code = code;
        e.OFType = Subtype;
    });
    Put<TIntExpPart>(*IG.ExpParts, [&](TIntExpPart &p) {
        p.Code = code;
        p.PartNo = 1;
        p.Role = LinkRole;
        p.Text = std::string(NullStringValue);
    });
    // This is the rule the lookup above tests. If OldCode is 3 and the new code is 8, the rule
    // reads (8, LinkRole, 3), and a later call with 3 returns 8 instead of adding another
    // expression.
    Put<TIntSubstRule>(*IG.SubstRules, [&](TIntSubstRule &r) {
        r.Code = code;
        r.Role = LinkRole;
        r.OTECode = OldCode;
    });
    return code;
}

// Throws when the supertype is not found and undoes nothing itself, so records written before an
// exception are left for the caller's atomic action to take back.
std::string BuildSubtype(TMG &IG, const std::string &SupertypeName, const std::string &SubtypeName,
                         const std::vector<int32_t> &Roles)
{
    TIntOFType *super = IG.OFTypes->FindByName(SupertypeName);
    if (!super)
        RaiseRecordNotFound();
    std::string superName = super->Name;
    super->BeginEdit();
    super->Kind = ofkNominalizedFactType;
    super->Post();

    TIntOFType *sub = Put<TIntOFType>(*IG.OFTypes, [&](TIntOFType &o) {
        o.SetFieldText(colOFTypeName, SubtypeName);
        // Without roles to take over, the subtype plays nothing and stays a plain fact type.
        o.Kind = Roles.empty() ? ofkFactType : ofkNominalizedFactType;
        o.Derivable = 0;
        o.Subtype = 1;
        o.Status = 0;
    });
    // Read back from the record because the column may have cut SubtypeName. The roles and
    // expressions written below must refer to the stored form.
    std::string subName = sub->Name;

    int32_t link = IG.Roles->NextFactTypeNumber();
    Put<TIntRole>(*IG.Roles, [&](TIntRole &r) {
        r.RoleNo = link;
        r.PartOfFT = subName;
        r.PlayedByOT = superName;
        r.Optional = 0;
    });
    uint16_t uc = IG.UCs->NextUCNumber();
    Put<TIntUC>(*IG.UCs, [&](TIntUC &u) {
        u.UCNo = uc;
        u.Primary = 0;
    });
    // Uniqueness on the link role means one subtype tuple per supertype tuple, which the
    // population loop below keeps by reusing tuples.
    Put<TIntUCPart>(*IG.UCParts, [&](TIntUCPart &p) {
        p.UCNo = uc;
        p.Role = link;
    });

    for (int32_t roleNo : Roles) {
        TIntRole *x = IG.Roles->FindByNumber(roleNo);
        if (!x)
            continue;
        std::string factType = x->PartOfFT;
        // Population: each cell of X references a supertype tuple, now through a subtype tuple.
        uint16_t max = IG.MaxTupleNumber(factType);
        // The counter is wider than the tuple number: with max at 65535, a 16-bit counter would
        // wrap to 0 and the loop would never end.
        for (uint32_t t = 1; t <= max; ++t) {
            TIntPopulationPart *cell = IG.Population->FindByRoleAndTuple(roleNo, uint16_t(t));
            if (!cell)
                continue;
            uint16_t ref = cell->RefTupleNo;
            uint16_t subTuple;
            TMSearchObj s;
            // Say the cells of X refer to tuples 4, 7 and 4, and the subtype is still empty with a
            // maximum of 0. Tuple 4 gets subtype tuple 1, tuple 7 gets 2, and the third cell finds
            // the link for 4 and reuses 1.
            if (TIntPopulationPart *own = IG.Population->FindNextOfRoleAndRefTuple(s, link, ref)) {
                subTuple = own->TupleNo;
            } else {
                subTuple = uint16_t(IG.MaxTupleNumber(subName) + 1);
                Put<TIntPopulationPart>(*IG.Population, [&](TIntPopulationPart &c) {
                    c.Role = link;
                    c.TupleNo = subTuple;
                    c.RefTupleNo = ref;
                });
            }
            // The insert above may have gone into this same table, so the cell is fetched again
            // instead of relying on the earlier pointer.
            cell = IG.Population->FindByRoleAndTuple(roleNo, uint16_t(t));
            cell->BeginEdit();
            cell->RefTupleNo = subTuple;
            cell->Post();
        }
        // Substitutions: the first rule for X of each expression type now names an expression of
        // the subtype standing for the old one.
        for (bool changed = true; changed;) {
            // Each rewrite restarts the search, since SubtypeExpressionFor may add to the tables
            // being walked. The loop ends because a rewritten rule names an expression of the
            // subtype and is skipped on the next pass.
            changed = false;
            TMSearchObj es;
            while (TIntExpRel *e = IG.ExpRels->FindNextOfOFType(es, factType)) {
                TMSearchObj rs;
                TIntSubstRule *rule = IG.SubstRules->FindNextOfExpressionAndRole(rs, e->Code, roleNo);
                if (!rule || UpperCase(IG.ExpRels->OFTypeNameOf(rule->OTECode)) == UpperCase(subName))
                    continue;
                uint16_t code = SubtypeExpressionFor(IG, subName, link, rule->OTECode);
                rule->BeginEdit();
                rule->OTECode = code;
                rule->Post();
                changed = true;
                break;
            }
        }
        x = IG.Roles->FindByNumber(roleNo);
        x->BeginEdit();
        x->PlayedByOT = subName;
        x->Post();
    }
    return subName;
}

// The supertype's name is copied, so the build works from the name and not from the OFType record.
// A null IG leaves the role list empty and makes OK do nothing.
TFSubtypeExpert::TFSubtypeExpert(QWidget *AOwner, TMG *IG, TIntOFType *OFType)
    : QDialog(AOwner), CreatedName(NullStringValue), ig_(IG), ofType_(OFType),
      supertype_(OFType ? OFType->Name : std::string())
{
    setObjectName("FSubtypeExpert");
    setWindowTitle("New Subtype");
    setProperty("helpContext", 2236);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    pnlSubtype = Prompt("Enter the name of the subtype to create:", this, "pnlSubtype");
    eSubtype = new QLineEdit(this);
    eSubtype->setObjectName("eSubtype");
    eSubtype->setMaxLength(60);
    pnlFacttypes = Prompt("Select all roles which will be played by the new subtype:", this, "pnlFacttypes");
    lbFacttypes = new QListWidget(this);
    lbFacttypes->setObjectName("lbFacttypes");
    lbFacttypes->setSelectionMode(QAbstractItemView::MultiSelection);
    btnOk = new QPushButton("OK", this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *all = new QVBoxLayout(this);
    all->addWidget(pnlSubtype);
    all->addWidget(eSubtype);
    all->addWidget(pnlFacttypes);
    all->addWidget(lbFacttypes, 1);
    all->addLayout(buttons);
    resize(380, 300);

    if (ig_) {
        TMSearchObj s;
        while (TIntRole *r = ig_->Roles->FindNextPlayedBy(s, supertype_)) {
            // List rows and roleObjs_ are filled in step, and btnOkClick maps row i to
            // roleObjs_[i], so the list must not be sorted or filtered.
            auto *obj = new TRoleObj(r);
            roleObjs_.push_back(obj);
            lbFacttypes->addItem(ToQ(r->PartOfFT + "(" + RoleNumberToText(r->RoleNo) + ")"));
        }
    }
    lbFacttypes->clearSelection();
    lbFacttypes->setCurrentRow(-1, QItemSelectionModel::NoUpdate);

    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(eSubtype, &QLineEdit::textChanged, this, [this] { eSubtypeChange(); });
    connect(lbFacttypes, &QListWidget::itemSelectionChanged, this, [this] { lbFacttypesClick(); });
    UpdateOk();
}

// The list items carry only text, so the role objects have no other owner.
TFSubtypeExpert::~TFSubtypeExpert()
{
    for (TRoleObj *o : roleObjs_)
        delete o;
}

TRoleObj *TFSubtypeExpert::RoleObjAt(int Index) const
{
    return Index >= 0 && size_t(Index) < roleObjs_.size() ? roleObjs_[size_t(Index)] : nullptr;
}

void TFSubtypeExpert::UpdateOk() { btnOk->setEnabled(!eSubtype->text().isEmpty()); }

void TFSubtypeExpert::btnOkClick()
{
    if (!ig_)
        return;
    std::string name = FromQ(eSubtype->text());
    std::string refusal = CheckSubtypeName(*ig_, name);
    if (!refusal.empty()) {
        UserDialogs().MessageDlg(refusal, mtError, mbOK);
        return;
    }
    // The result stays Rejected until the build has succeeded and done is called.
    setResult(QDialog::Rejected);
    std::vector<int32_t> roles;
    for (int i = 0; i < lbFacttypes->count(); ++i)
        if (lbFacttypes->item(i)->isSelected())
            roles.push_back(roleObjs_[size_t(i)]->RoleNo);

    ig_->SuspendChecks();
    ig_->BeginUpdate();
    int16_t level = ig_->BeginAtomicAction("New Subtype " + name);
    // The exception is held so that EndUpdate and ResumeChecks run on both paths, before the
    // failure is raised again inside Guarded.
    std::exception_ptr failure;
    try {
        CreatedName = BuildSubtype(*ig_, supertype_, name, roles);
    } catch (...) {
        failure = std::current_exception();
        // Nothing half-built stays: the action is taken back as a whole.
        try {
            // A second exception from the rollback is dropped, so the first failure remains the
            // one reported.
            ig_->RollBackTo(level);
        } catch (...) {
        }
        CreatedName = std::string(NullStringValue);
    }
    ig_->EndUpdate();
    ig_->ResumeChecks(true);
    if (failure) {
        // The records the dialog was given went with the undo.
        ofType_ = nullptr;
        for (TRoleObj *o : roleObjs_)
            o->Role = nullptr;
        Guarded([&] { std::rethrow_exception(failure); });
        done(QDialog::Rejected);
        return;
    }
    done(QDialog::Accepted);
}
