/*
 * Edits the uniqueness, totality and value constraints of one named type directly in the grammar's
 * record tables. The free functions do the record work, while the dialogs fill their widgets from
 * the records and pass edited text back. A list editor stores its comment at every text change;
 * the value constraint is rewritten as a whole when a memo loses the focus or the dialog ends.
 * While a dialog shows a record it holds loading_ set, so that filling a widget is not taken for
 * an edit.
 */
#include "grammar/forms/constrainteditors.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <exception>

#include "engine/strutil.h"
#include "grammar/forms/formparts.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "ui/uitext.h"

namespace {

// Field numbers for GetFieldText and SetFieldText: the comment belongs to a VCs record, the value
// text to a VCParts record.
constexpr int16_t colVCComment = 2, colVCValueLabel = 1;

QLabel *PlainLabel(const QString &Text, QWidget *Parent, const char *Name = nullptr)
{
    auto *l = new QLabel(Text, Parent);
    // QLabel otherwise guesses whether a text is markup; as plain text, type names and "<new VC>"
    // appear literally.
    l->setTextFormat(Qt::PlainText);
    if (Name)
        l->setObjectName(Name);
    return l;
}

QLabel *Heading(const QString &Text, QWidget *Parent, const char *Name)
{
    QLabel *l = PlainLabel(Text, Parent, Name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Raised);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

void StoreRecordText(TMRecord &Record, int16_t Column, const std::string &Text)
{
    Record.BeginEdit();
    // The setter's error is held back so that Post still closes the edit begun above. If Post
    // throws as well, its error is the one the caller gets.
    std::exception_ptr failure;
    try {
        Record.SetFieldText(Column, Text);
    } catch (...) {
        failure = std::current_exception();
    }
    Record.Post();
    if (failure)
        std::rethrow_exception(failure);
}

// Visits each UCs record once and asks the parts table about its number, so a constraint with
// several roles in the fact type is still listed once. The result keeps the record order of the
// table; no match gives an empty list.
std::vector<uint16_t> UCsTouching(TMG &IG, const std::string &FactType)
{
    std::vector<uint16_t> list;
    for (int16_t i = 0; i < IG.UCs->RecordCount(); ++i) {
        uint16_t no = IG.UCs->GetUC(i)->UCNo;
        if (IG.UCParts->UCTouchesFactType(FactType, no))
            list.push_back(no);
    }
    return list;
}

// Same scan as UCsTouching, but totality constraints live in MRCs and MRCParts and are keyed by
// TCNo.
std::vector<uint16_t> TCsTouching(TMG &IG, const std::string &FactType)
{
    std::vector<uint16_t> list;
    for (int16_t i = 0; i < IG.MRCs->RecordCount(); ++i) {
        uint16_t no = IG.MRCs->GetMRC(i)->TCNo;
        if (IG.MRCParts->TCTouchesFactType(FactType, no))
            list.push_back(no);
    }
    return list;
}

std::vector<std::string> MemoLines(const std::string &Text)
{
    // Copies the lines, so the result outlives the temporary list. "A", an empty line and "B" give
    // three entries; StoreValueConstraint skips the empty one later.
    std::vector<std::string> lines;
    std::unique_ptr<TStringList> l = TextToLines(Text);
    for (int i = 0; i < l->Count(); ++i)
        lines.push_back(l->Strings(i));
    return lines;
}

void StoreValueConstraint(TMG &IG, const std::string &LabelType, const std::vector<std::string> &Lines,
                          const std::string &Comment)
{
    // The steps below pass through half-built states, such as a VC without values. The normal end
    // and the catch block each resume the checks, so they must stay paired with this call.
    IG.SuspendChecks();
    try {
        TIntVC *vc = IG.VCs->FindByLabelType(LabelType);
        if (vc) {
            // The index moves on only when nothing was deleted, because the next record slides
            // into the freed place. With matching records at 2 and 3, the second is also found at
            // 2.
            for (int16_t i = 0; i < IG.VCParts->RecordCount();) {
                if (IG.VCParts->GetVCPart(i)->VCNo == vc->VCNo)
                    IG.VCParts->DeleteAt(i);
                else
                    ++i;
            }
        }
        // This tests the number of lines, not their content: a memo holding only blanks enters
        // here and ends with inserted at 0.
        if (!Lines.empty()) {
            if (!vc) {
                std::unique_ptr<TMRecord> r = IG.VCs->NewRecord();
                // fresh is used on as vc after the insertion, so the table must keep this very
                // object and not a copy.
                auto *fresh = static_cast<TIntVC *>(r.get());
                fresh->VCNo = IG.VCParts->NextVCNumber();
                fresh->LOT = CutString(LabelType, 60);
                fresh->SetFieldText(colVCComment, Comment);
                IG.VCs->InsertOwned(r);
                vc = fresh;
            } else {
                StoreRecordText(*vc, colVCComment, Comment);
            }
            int inserted = 0;
            for (const std::string &line : Lines) {
                // Trimming only decides whether the line counts; the value is stored with its
                // spaces as typed.
                if (TrimSpaces(line).empty())
                    continue;
                std::unique_ptr<TMRecord> r = IG.VCParts->NewRecord();
                auto *value = static_cast<TIntVCPart *>(r.get());
                value->VCNo = vc->VCNo;
                // Only standard exceptions are swallowed per value. Anything else reaches the
                // outer catch, which resumes the checks and passes it on.
                try {
                    value->SetFieldText(colVCValueLabel, line);
                    IG.VCParts->InsertOwned(r);
                    ++inserted;
                } catch (const std::exception &) {
                    // A value the table refuses is left out; the next line follows.
                }
            }
            // The VC has to exist before its values, since each one carries its number. Whether
            // any value was accepted is therefore known only here.
            if (inserted == 0)
                IG.VCs->Delete(vc);
        } else if (vc) {
            // No lines at all: the values are already gone, so the VC follows them and Comment is
            // not stored.
            IG.VCs->Delete(vc);
        }
    } catch (...) {
        IG.ResumeChecks(true);
        throw;
    }
    IG.ResumeChecks(true);
}

// ---- common frame

TConstraintEditor::TConstraintEditor(QWidget *AOwner, TMG *IG, TExpCache *ExpCache, TIntOFType *OFType,
                                     const char *FormName, const std::string &CaptionStart, const char *Hint,
                                     int HelpContext)
    : QDialog(AOwner), ig_(IG), expCache_(ExpCache), ofType_(OFType), name_(OFType ? OFType->Name : std::string())
{
    setObjectName(FormName);
    // CaptionStart brings the opening quote and this adds the closing one: "Edit UCs of '" with
    // Person becomes "Edit UCs of 'Person'". Without an OFType the name is empty.
    setWindowTitle(ToQ(CaptionStart + name_ + "'"));
    setStatusTip(Hint);
    setProperty("helpContext", HelpContext);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    pnlTitle = Heading("Properties", this, "pnlTitle");
    pnlButtons = new QFrame(this);
    pnlButtons->setObjectName("pnlButtons");
    btnOK = new QPushButton("OK", pnlButtons);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel", pnlButtons);
    btnCancel->setObjectName("btnCancel");
    // The buttons take the focus on a click, so that a memo's focus loss comes before the close.
    btnOK->setFocusPolicy(Qt::StrongFocus);
    btnCancel->setFocusPolicy(Qt::StrongFocus);
    auto *b = new QHBoxLayout(pnlButtons);
    b->setContentsMargins(0, 0, 0, 0);
    b->addStretch();
    b->addWidget(btnOK);
    b->addWidget(btnCancel);
    // accept and reject both end in the virtual done, where TFormVCEditor stores a pending edit.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Call it once, at the end of building the widgets. Body must already contain pnlTitle, which is
// not added here; the body takes all spare height.
void TConstraintEditor::Arrange(QLayout *Body)
{
    auto *all = new QVBoxLayout(this);
    all->addLayout(Body, 1);
    all->addWidget(pnlButtons);
}

// ---- UC and TC editors

TConstraintListEditor::TConstraintListEditor(QWidget *AOwner, TMG *IG, TExpCache *ExpCache, TIntOFType *OFType,
                                             const char *FormName, const std::string &CaptionStart, const char *Hint,
                                             int HelpContext, const char *ListName, const char *NumberCaption,
                                             const char *NumberLabelName)
    : TConstraintEditor(AOwner, IG, ExpCache, OFType, FormName, CaptionStart, Hint, HelpContext)
{
    auto *left = new QVBoxLayout;
    pnlOFTypes = Heading(ListName, this, "pnlOFTypes");
    List = new QListWidget(this);
    List->setObjectName(QString("lb") + ListName);
    left->addWidget(pnlOFTypes);
    left->addWidget(List);

    // Row 2 stays free for a derived editor; the UC editor puts its Primary box there.
    grid_ = new QGridLayout;
    grid_->addWidget(pnlTitle, 0, 0, 1, 2);
    lblNr = PlainLabel("", this, NumberLabelName);
    grid_->addWidget(PlainLabel(NumberCaption, this), 1, 0);
    grid_->addWidget(lblNr, 1, 1);
    MemoDescription = new TMemo(255, this);
    MemoDescription->setObjectName("MemoDescription");
    auto *memoLabel = new QLabel("&Comment:", this);
    memoLabel->setBuddy(MemoDescription);
    grid_->addWidget(memoLabel, 3, 0, Qt::AlignTop);
    grid_->addWidget(MemoDescription, 3, 1);

    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(grid_, 2);
    Arrange(body);
    resize(440, 260);

    // The list is still empty here. The derived constructor fills it, because Constraint is pure
    // virtual and cannot be called while this base is being built.
    connect(List, &QListWidget::currentRowChanged, this, [this] { Guarded([this] { ShowSelected(); }); });
    connect(MemoDescription, &QPlainTextEdit::textChanged, this, [this] { Guarded([this] { DetailChangedClick(); }); });
}

void TConstraintListEditor::Fill(const std::vector<uint16_t> &Numbers)
{
    // Keeps the first selection from calling ShowSelected; the derived constructors call it
    // themselves afterwards.
    QSignalBlocker block(List);
    for (uint16_t no : Numbers) {
        TMRecord *r = Constraint(no);
        auto *item = new QListWidgetItem(ToQ(r ? r->GetFieldText(0) : std::to_string(no)));
        // The number travels with the item, so SelectedNumber need not parse the visible text,
        // which comes from the record when one is found.
        item->setData(Qt::UserRole, int(no));
        List->addItem(item);
    }
    if (List->count() > 0)
        List->setCurrentRow(0);
}

int TConstraintListEditor::SelectedNumber() const
{
    QListWidgetItem *item = List->currentItem();
    return item && List->currentRow() >= 0 ? item->data(Qt::UserRole).toInt() : -1;
}

void TConstraintListEditor::ShowSelected()
{
    int no = SelectedNumber();
    TMRecord *r = no >= 0 ? Constraint(uint16_t(no)) : nullptr;
    if (!r)
        return;
    // SetText raises textChanged, which would make DetailChangedClick write the text just loaded
    // back into the record.
    TLoadingScope loading(loading_);
    lblNr->setText(ToQ(r->GetFieldText(0)));
    ShowExtra(*r);
    MemoDescription->SetText(r->GetFieldText(CommentColumn()));
}

void TConstraintListEditor::DetailChangedClick()
{
    if (loading_)
        return;
    int no = SelectedNumber();
    TMRecord *r = no >= 0 ? Constraint(uint16_t(no)) : nullptr;
    if (!r)
        return;
    // Runs for every change of the text, so the record is up to date before another row can be
    // selected.
    StoreRecordText(*r, CommentColumn(), MemoDescription->Text());
}

TFormUCEditor::TFormUCEditor(QWidget *AOwner, TMG *IG, TExpCache *ExpCache, TIntOFType *OFType)
    : TConstraintListEditor(AOwner, IG, ExpCache, OFType, "FormUCEditor", "Edit UCs of '",
                            "Change the properties of these unicity constraints.", 2245, "UCs", "UC number:",
                            "lblUCNr")
{
    // Second names for the base class's widgets, not widgets of their own.
    lbUCs = List;
    lblUCNr = lblNr;
    cbPrimary = new QCheckBox(this);
    cbPrimary->setObjectName("cbPrimary");
    cbPrimary->setEnabled(false);
    auto *primaryLabel = new QLabel("&Primary:", this);
    primaryLabel->setBuddy(cbPrimary);
    grid_->addWidget(primaryLabel, 2, 0);
    grid_->addWidget(cbPrimary, 2, 1);
    if (ig_)
        Fill(UCsTouching(*ig_, name_));
    // Fill selected the first row with signals blocked, so its details are shown here. With an
    // empty list nothing happens.
    Guarded([this] { ShowSelected(); });
}

TMRecord *TFormUCEditor::Constraint(uint16_t Number) const
{
    return ig_ ? ig_->UCs->FindByNumber(Number) : nullptr;
}

void TFormUCEditor::ShowExtra(TMRecord &R)
{
    // The cast holds because R comes from this class's Constraint, which searches UCs only.
    cbPrimary->setChecked(static_cast<TIntUC &>(R).Primary == 1);
}

TFormTCEditor::TFormTCEditor(QWidget *AOwner, TMG *IG, TExpCache *ExpCache, TIntOFType *OFType)
    : TConstraintListEditor(AOwner, IG, ExpCache, OFType, "FormTCEditor", "Edit TCs of '",
                            "Change the properties of these totality constraints.", 2241, "TCs", "TC number:",
                            "lblTCNr")
{
    lbTCs = List;
    lblTCNr = lblNr;
    if (ig_)
        Fill(TCsTouching(*ig_, name_));
    Guarded([this] { ShowSelected(); });
}

TMRecord *TFormTCEditor::Constraint(uint16_t Number) const
{
    return ig_ ? ig_->MRCs->FindByNumber(Number) : nullptr;
}

// ---- VC editor

TFormVCEditor::TFormVCEditor(QWidget *AOwner, TMG *IG, TExpCache *ExpCache, TIntOFType *OFType)
    : TConstraintEditor(AOwner, IG, ExpCache, OFType, "FormVCEditor", "Edit VC of '",
                        "Change the properties of this value constraint.", 2246)
{
    auto *grid = new QGridLayout;
    grid->addWidget(pnlTitle, 0, 0, 1, 2);
    lblVCNr = PlainLabel("", this, "lblVCNr");
    grid->addWidget(PlainLabel("VC number:", this), 1, 0);
    grid->addWidget(lblVCNr, 1, 1);
    MemoVC = new TMemo(255, this);
    MemoVC->setObjectName("MemoVC");
    auto *valuesLabel = new QLabel("&Values:", this);
    valuesLabel->setBuddy(MemoVC);
    grid->addWidget(valuesLabel, 2, 0, Qt::AlignTop);
    grid->addWidget(MemoVC, 2, 1);
    MemoDescription = new TMemo(255, this);
    MemoDescription->setObjectName("MemoDescription");
    auto *commentLabel = new QLabel("&Comment:", this);
    commentLabel->setBuddy(MemoDescription);
    grid->addWidget(commentLabel, 3, 0, Qt::AlignTop);
    grid->addWidget(MemoDescription, 3, 1);
    Arrange(grid);
    resize(360, 300);

    {
        TLoadingScope loading(loading_);
        MemoVC->clear();
        lblVCNr->setText("<new VC>");
        // Without a grammar or an existing VC the label keeps "<new VC>" and both memos stay
        // empty; StoreValueConstraint creates the record once there are values.
        if (TIntVC *vc = ig_ ? ig_->VCs->FindByLabelType(name_) : nullptr) {
            lblVCNr->setText(ToQ(vc->GetFieldText(0)));
            MemoDescription->SetText(vc->GetFieldText(colVCComment));
            std::string values;
            // Carries the search position from one call to the next, so it must live outside the
            // loop.
            TMSearchObj s;
            while (TIntVCPart *p = ig_->VCParts->FindNextOfVC(s, vc->VCNo)) {
                values += p->GetFieldText(colVCValueLabel) + "\r\n";
            }
            // Drops the last CR LF so that the memo shows no empty line at the end: "A\r\nB\r\n"
            // shrinks from 6 characters to 4. Without values there is nothing to cut.
            if (values.size() >= 2)
                values.resize(values.size() - 2);
            MemoVC->SetText(values);
        }
    }
    // Stored on focus loss, not per keystroke, because every store deletes and rebuilds all value
    // records.
    connect(MemoVC, &TMemo::FocusLost, this, [this] { Guarded([this] { MemoVCChange(); }); });
    connect(MemoDescription, &TMemo::FocusLost, this, [this] { Guarded([this] { MemoVCChange(); }); });
}

void TFormVCEditor::MemoVCChange()
{
    if (loading_ || !ig_)
        return;
    StoreValueConstraint(*ig_, name_, MemoLines(MemoVC->Text()), MemoDescription->Text());
}

void TFormVCEditor::done(int Result)
{
    // Closing by keyboard, for instance with Escape, can leave the focus in a memo whose text is
    // not stored yet. It is stored whatever Result is, before the base class ends the dialog.
    if (MemoVC->hasFocus() || MemoDescription->hasFocus())
        Guarded([this] { MemoVCChange(); });
    QDialog::done(Result);
}
