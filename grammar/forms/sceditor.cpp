/*
 * Edits subset constraints as pairs of a from role and a to role under an SC number, with a model
 * that changes the grammar's tables and a dialog that shows the model. A choice or button press
 * goes from a slot into a model method, after which the slot redraws from the model's lists and
 * selection. One new pair at most is pending: the model owns it outside the table until both roles
 * are set, and meanwhile no other can be started and OK is refused. RunSCEditor wraps the session
 * in a lock and an atomic action that is rolled back unless the dialog is accepted.
 */
#include "grammar/forms/sceditor.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/services.h"
#include "grammar/editlock.h"
#include "grammar/forms/constrainteditors.h"
#include "grammar/forms/formparts.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/valuetexts.h"
#include "ui/uitext.h"

namespace {

// Field index of the comment in an SC header record; reading and writing must use the same one.
constexpr int16_t colSCComment = 1;
constexpr int ItemHeight = 16;
// The pair list's items carry both role texts separately under these data roles, because
// TPairDelegate draws them in two columns and cannot split the item's joined text reliably.
constexpr int FromTextRole = Qt::UserRole;
constexpr int ToTextRole = Qt::UserRole + 1;

void Warn(const std::string &Text) { UserDialogs().MessageDlg(Text, mtWarning, mbOK); }
void Error(const std::string &Text) { UserDialogs().MessageDlg(Text, mtError, mbOK); }

QLabel *Heading(const QString &Text, QWidget *Parent, const char *Name)
{
    auto *l = new QLabel(Text, Parent);
    l->setObjectName(Name);
    l->setTextFormat(Qt::PlainText);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Raised);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// Items of a fixed height, drawn as text 3 pixels from the left and 1 from the top.
class TSCItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The width still comes from the style, so long texts can widen the view; just the height is
    // fixed.
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        return {QStyledItemDelegate::sizeHint(Option, Index).width(), ItemHeight};
    }
};

// A pair: the from-role text clipped 10 pixels before the to-column, "-> " + the to-role text at it.
class TPairDelegate : public TSCItemDelegate {
public:
    // The column is taken by reference, so the int passed in must outlive any painting, and a
    // later change to it shows at the next repaint.
    TPairDelegate(QObject *Parent, const int &ToColumn) : TSCItemDelegate(Parent), toColumn_(ToColumn) {}
    void paint(QPainter *P, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        bool selected = Option.state & QStyle::State_Selected;
        P->fillRect(Option.rect, selected ? Option.palette.highlight() : Option.palette.base());
        P->setPen(selected ? Option.palette.highlightedText().color() : Option.palette.text().color());
        QRect r = Option.rect;
        // With the to-column at 190 this is 177 pixels wide, from 3 to 180, which leaves the 10
        // pixel gap. The max keeps the width from going negative when the column is narrower than
        // 13.
        QRect from(r.left() + 3, r.top(), std::max(0, toColumn_ - 10 - 3), r.height());
        // The clip must be undone before the to text is drawn, since that lies wholly outside it.
        P->save();
        P->setClipRect(from);
        P->drawText(from, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Index.data(FromTextRole).toString());
        P->restore();
        QRect to(r.left() + toColumn_, r.top(), std::max(0, r.right() - r.left() - toColumn_), r.height());
        P->drawText(to, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    "-> " + Index.data(ToTextRole).toString());
    }

private:
    const int &toColumn_;
};

} // namespace

// ---- model

TSCEditorModel::TSCEditorModel(TMG &AIG) : IG(AIG)
{
    // Takes the role numbers once, in record order. Combo item i + 1 stands for Roles[i], so the
    // list must not change while the combos exist.
    for (int16_t i = 0; i < IG.Roles->RecordCount(); ++i)
        Roles.push_back(IG.Roles->GetRole(i)->RoleNo);
}

// Defined here because the header just forward-declares TMRecord, and destroying the unique_ptr
// needs the complete type.
TSCEditorModel::~TSCEditorModel() { FreePending(); }

// The cast is unchecked: it holds because NewPending fills pending_ from SCParts alone. A null
// result is the model's test for "no new pair is waiting".
TIntSCPart *TSCEditorModel::Pending() const { return static_cast<TIntSCPart *>(pending_.get()); }

void TSCEditorModel::FreePending() { pending_.reset(); }

// Would replace a pair already waiting, so NewSC and NewSCPart both return early when there is
// one. Both roles start null, which keeps the pair out of the table until ChooseRole has two real
// roles.
void TSCEditorModel::NewPending(uint16_t SCNo)
{
    pending_ = IG.SCParts->NewRecord();
    Pending()->SCNo = SCNo;
    Pending()->FromRole = NullRoleNumber;
    Pending()->ToRole = NullRoleNumber;
}

// Fields "12", "Works" and "Person" give "12: Works(Person)". A role whose number text is empty
// counts as missing, just like the null role or a number not found.
std::string TSCEditorModel::RoleText(int32_t RoleNo) const
{
    TIntRole *r = RoleNo == NullRoleNumber ? nullptr : IG.Roles->FindByNumber(RoleNo);
    if (!r || r->GetFieldText(0).empty())
        return "<None>";
    return r->GetFieldText(0) + ": " + r->GetFieldText(1) + "(" + r->GetFieldText(2) + ")";
}

// The inverse of RoleAt, shifted by one for the "<None>" item: with Roles 3, 5, 9, role 5 gives 2.
int TSCEditorModel::ComboIndexOf(int32_t RoleNo) const
{
    if (RoleNo == NullRoleNumber)
        return 0;
    for (size_t i = 0; i < Roles.size(); ++i)
        if (Roles[i] == RoleNo)
            return int(i) + 1;
    return 0;
}

// With Roles 3, 5, 9, item 2 gives 5, while 0, -1 and 4 all give the null role.
int32_t TSCEditorModel::RoleAt(int ComboIndex) const
{
    if (ComboIndex <= 0 || size_t(ComboIndex) > Roles.size())
        return NullRoleNumber;
    return Roles[size_t(ComboIndex) - 1];
}

// Rebuilds the list of distinct SC numbers and drops both selections, so callers follow it with
// SelectSC. Pair rows for SCs 1, 1, 2, 4 with a pending pair of SC 2 give 2, 1, 4.
void TSCEditorModel::FillSCList()
{
    SCList.clear();
    if (Pending())
        SCList.push_back(Pending()->SCNo);
    for (int16_t i = 0; i < IG.SCParts->RecordCount(); ++i) {
        uint16_t no = IG.SCParts->GetSCPart(i)->SCNo;
        // The pending pair's SC already stands at the front, also when it has rows in the table.
        if (Pending() && no == Pending()->SCNo)
            continue;
        if (std::find(SCList.begin(), SCList.end(), no) == SCList.end())
            SCList.push_back(no);
    }
    SelectedSC = -1;
    PairList.clear();
    SelectedPair = -1;
}

// An index out of range clears the selection instead of failing, which keeps SelectedSC either -1
// or a valid index into SCList. SelectedSCNo relies on that.
void TSCEditorModel::SelectSC(int Index)
{
    PairList.clear();
    SelectedPair = -1;
    if (Index < 0 || size_t(Index) >= SCList.size()) {
        SelectedSC = -1;
        return;
    }
    SelectedSC = Index;
    uint16_t no = SCList[size_t(Index)];
    // The pending pair is not in the table, so the search below cannot find it and it has to be
    // added by hand. Being first, it is also the pair that gets selected.
    if (Pending() && Pending()->SCNo == no)
        PairList.push_back(Pending());
    // The search object carries the position from one call to the next, so each listing needs a
    // fresh one.
    TMSearchObj s;
    while (TIntSCPart *p = IG.SCParts->FindNextOfSC(s, no))
        PairList.push_back(p);
    if (!PairList.empty())
        SelectedPair = 0;
}

void TSCEditorModel::SelectPair(int Index)
{
    SelectedPair = (Index >= 0 && size_t(Index) < PairList.size()) ? Index : -1;
}

uint16_t TSCEditorModel::SelectedSCNo() const
{
    return SelectedSC >= 0 ? SCList[size_t(SelectedSC)] : NullWordValue;
}

TIntSCPart *TSCEditorModel::SelectedPairRecord() const
{
    return SelectedPair >= 0 ? PairList[size_t(SelectedPair)] : nullptr;
}

// The pending comment wins over the header's even when the SC already has a header, as it does
// after NewSCPart. StoreComment makes the same choice, so the memo shows what was last typed.
bool TSCEditorModel::SelectedComment(std::string &Text) const
{
    Text.clear();
    if (SelectedSC < 0)
        return false;
    uint16_t no = SelectedSCNo();
    if (Pending() && Pending()->SCNo == no) {
        Text = PendingComment;
        return true;
    }
    if (TIntSC *header = IG.SCs->FindByNumber(no)) {
        Text = header->GetFieldText(colSCComment);
        return true;
    }
    return false;
}

void TSCEditorModel::StoreComment(const std::string &Text)
{
    if (SelectedSC < 0)
        return;
    uint16_t no = SelectedSCNo();
    if (Pending() && Pending()->SCNo == no) {
        PendingComment = Text;
        return;
    }
    // Without a header there is nowhere to write and the text is dropped; SelectedComment returns
    // false in that case, which disables the memo.
    if (TIntSC *header = IG.SCs->FindByNumber(no))
        StoreRecordText(*header, colSCComment, Text);
}

// Applies the roles of both combos to the selected pair. A pending pair is kept back, or inserted
// once it is complete; a row already in the table is edited in place. The caller redraws whatever
// the result, so a refused choice jumps back to the stored role.
bool TSCEditorModel::ChooseRole(bool FromCombo, int32_t From, int32_t To)
{
    TIntSCPart *pair = SelectedPairRecord();
    if (!pair)
        return true;
    // Tests just the combo that changed: in a new pair the other one is still "<None>" when the
    // first role is chosen, and that must not warn.
    if ((FromCombo ? From : To) == NullRoleNumber) {
        Warn(FromCombo ? "The 'from role' part must have a value." : "The 'to role' part must have a value.");
        return false;
    }
    if (IsPending(pair)) {
        // Choosing from role 5 in a new pair stores 5 and null here and stays pending; choosing to
        // role 7 next gives 5 and 7 and goes on to the insert.
        if (From == NullRoleNumber || To == NullRoleNumber) {
            pair->FromRole = From;
            pair->ToRole = To;
            return true;
        }
        // Kept so that a refused insert leaves the pair as it was, for example 5 and null, still
        // pending and ready for another choice.
        int32_t oldFrom = pair->FromRole, oldTo = pair->ToRole;
        pair->FromRole = From;
        pair->ToRole = To;
        try {
            // The record is used through pair after this call in both outcomes, so InsertOwned
            // must leave it alive whether it succeeds or raises. PairList holds the same pointer
            // and is not rebuilt here.
            IG.SCParts->InsertOwned(pending_);
        } catch (const std::exception &) {
            pair->FromRole = oldFrom;
            pair->ToRole = oldTo;
            Error("This SC part allready exists.");
            return true;
        }
        // The row is in the table now, its header with it: the header takes the comment typed.
        if (TIntSC *header = IG.SCs->FindByNumber(pair->SCNo))
            StoreRecordText(*header, colSCComment, PendingComment);
        return true;
    }
    // An exception from the edit is not caught here; it reaches ComboChanged, which runs this
    // inside Guarded.
    pair->BeginEdit();
    pair->FromRole = From;
    pair->ToRole = To;
    pair->Post();
    return true;
}

// Without roles a pair could never be completed, and a second pending pair would have no place to
// wait.
bool TSCEditorModel::CanNewSC() const { return IG.Roles->RecordCount() > 0 && !Pending(); }

// The pending pair has to exist before the list is filled, because FillSCList reads its number and
// puts it first. That is why index 0 selects the new SC.
void TSCEditorModel::NewSC()
{
    if (Pending())
        return;
    NewPending(IG.SCParts->NextSCNumber());
    PendingComment.clear();
    FillSCList();
    SelectSC(0);
}

void TSCEditorModel::NewSCPart()
{
    if (Pending() || SelectedSC < 0)
        return;
    uint16_t no = SelectedSCNo();
    NewPending(no);
    // The memo shows the pending comment until the part is inserted, and the insert writes it into
    // the header: it starts as the SC's own comment, so that adding a pair keeps that comment.
    TIntSC *header = IG.SCs->FindByNumber(no);
    PendingComment = header ? header->GetFieldText(colSCComment) : std::string();
    // The SC is already listed, so only its pairs are listed again; the pending pair comes first
    // and is selected for the combos.
    SelectSC(SelectedSC);
}

void TSCEditorModel::Refill()
{
    FillSCList();
    SelectSC(SCList.empty() ? -1 : 0);
}

// Removes the SC's pending pair, if it has one, and then its rows. The list and selection are
// rebuilt on success and on failure alike, since a failed delete may still have removed the
// pending pair.
void TSCEditorModel::DeleteSC()
{
    if (SelectedSC < 0)
        return;
    uint16_t no = SelectedSCNo();
    try {
        if (Pending() && Pending()->SCNo == no) {
            FreePending();
            PendingComment.clear();
        }
        // PairList holds raw pointers to the rows about to go, so it is emptied first; Refill then
        // resets the selected pair.
        PairList.clear();
        IG.SCParts->DeleteSCParts(no);
    } catch (...) {
        Refill();
        throw;
    }
    Refill();
}

// Deletes one pair, which is either the pending one, owned here, or a table row. Afterwards the
// first SC is selected, not necessarily the one the pair belonged to.
void TSCEditorModel::DeleteSCPart()
{
    TIntSCPart *pair = SelectedPairRecord();
    if (!pair)
        return;
    try {
        PairList.clear();
        if (IsPending(pair)) {
            FreePending();
            PendingComment.clear();
        } else {
            IG.SCParts->Delete(pair);
        }
    } catch (...) {
        Refill();
        throw;
    }
    Refill();
}

bool TSCEditorModel::CloseQuery(bool Cancelled)
{
    if (Cancelled) {
        // The list may point at the pending pair, so it is emptied before that pair is freed.
        PairList.clear();
        SelectedPair = -1;
        FreePending();
        return true;
    }
    if (Pending()) {
        Warn("You are currently editing a new SC, please enter the required values or press the Delete button to "
             "remove this new SC.");
        return false;
    }
    // Runs on OK alone. The first SC that fails the check keeps the dialog open, and the later
    // ones are not checked until the next try.
    for (uint16_t no : SCList) {
        if (!IG.CheckNewSC(no)) {
            Error("Cannot create SC " + std::to_string(no) + ": " + IG.TakeLastError());
            return false;
        }
    }
    return true;
}

// ---- dialog

TFormSCEditor::TFormSCEditor(QWidget *AOwner, TMG *IG) : QDialog(AOwner), model_(std::make_unique<TSCEditorModel>(*IG))
{
    setObjectName("FormSCEditor");
    setWindowTitle("Subset Constraint Editor");
    setStatusTip("Use this window to enter subset constraints.");
    setProperty("helpContext", 2235);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    pnlToolsTop = Heading("SCs", this, "pnlToolsTop");
    lbSCs = new QListWidget(this);
    lbSCs->setObjectName("lbSCs");
    lbSCs->setToolTip("Lists all SCs.");
    lbSCs->setItemDelegate(new TSCItemDelegate(lbSCs));
    btnNewSC = new QPushButton("&New", this);
    btnNewSC->setObjectName("btnNewSC");
    btnDeleteSC = new QPushButton("&Delete", this);
    btnDeleteSC->setObjectName("btnDeleteSC");
    auto *scButtons = new QHBoxLayout;
    scButtons->addWidget(btnNewSC);
    scButtons->addWidget(btnDeleteSC);
    auto *left = new QVBoxLayout;
    left->addWidget(pnlToolsTop);
    left->addWidget(lbSCs, 1);
    left->addLayout(scButtons);

    // The pair list's column headings stand where the columns are drawn.
    toColumn_ = 190;
    auto *headings = new QWidget(this);
    headings->setFixedHeight(18);
    lblFromRole = new QLabel("From roles", headings);
    lblFromRole->setObjectName("lblFromRole");
    lblFromRole->move(3, 1);
    lblToRole = new QLabel("-> To roles", headings);
    lblToRole->setObjectName("lblToRole");
    lblToRole->move(toColumn_, 1);
    lbFromToRoles = new QListWidget(this);
    lbFromToRoles->setObjectName("lbFromToRoles");
    lbFromToRoles->setToolTip("Lists all parts of the selected SC.");
    lbFromToRoles->setItemDelegate(new TPairDelegate(lbFromToRoles, toColumn_));
    // Leaves at least 170 pixels for the to texts, 360 in all with the column at 190.
    lbFromToRoles->setMinimumWidth(toColumn_ + 170);
    btnNewSCPart = new QToolButton(this);
    btnNewSCPart->setObjectName("btnNewSCPart");
    btnNewSCPart->setText("+");
    btnNewSCPart->setToolTip("Add SC Part");
    btnDeleteSCPart = new QToolButton(this);
    btnDeleteSCPart->setObjectName("btnDeleteSCPart");
    btnDeleteSCPart->setText("-");
    btnDeleteSCPart->setToolTip("Delete SC Part");
    auto *partButtons = new QHBoxLayout;
    partButtons->addWidget(btnNewSCPart);
    partButtons->addWidget(btnDeleteSCPart);
    partButtons->addStretch();

    pnlDetail = new QFrame(this);
    pnlDetail->setObjectName("pnlDetail");
    cbFromRole = new QComboBox(pnlDetail);
    cbFromRole->setObjectName("cbFromRole");
    cbToRole = new QComboBox(pnlDetail);
    cbToRole->setObjectName("cbToRole");
    auto *detail = new QHBoxLayout(pnlDetail);
    detail->setContentsMargins(0, 0, 0, 0);
    detail->addWidget(cbFromRole, 1);
    detail->addWidget(new QLabel("->", pnlDetail));
    detail->addWidget(cbToRole, 1);

    Panel2 = Heading("Comment", this, "Panel2");
    MemoComment = new TMemo(255, this);
    MemoComment->setObjectName("MemoComment");
    MemoComment->setMaximumHeight(70);

    auto *right = new QVBoxLayout;
    right->addWidget(headings);
    right->addWidget(lbFromToRoles, 1);
    right->addLayout(partButtons);
    right->addWidget(pnlDetail);
    right->addWidget(Panel2);
    right->addWidget(MemoComment);

    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right, 3);
    auto *all = new QVBoxLayout(this);
    all->addLayout(body, 1);
    all->addLayout(buttons);
    resize(600, 380);

    // The combos: "<None>", then every role of the grammar.
    for (QComboBox *c : {cbFromRole, cbToRole}) {
        c->setItemDelegate(new TSCItemDelegate(c));
        c->addItem("<None>");
        for (int32_t no : model_->Roles)
            c->addItem(ToQ(model_->RoleText(no)));
        c->setCurrentIndex(0);
    }

    // QDialog's accept and reject both end in done(), as does the Escape key, so none of them gets
    // past the close query there.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbSCs, &QListWidget::currentRowChanged, this, [this] { Guarded([this] { lbSCsClick(); }); });
    connect(lbFromToRoles, &QListWidget::currentRowChanged, this, [this] { Guarded([this] { lbFromToRolesClick(); }); });
    // The activated signal comes from user choices alone, not from setCurrentIndex. ComboChanged
    // and the button slots call Guarded themselves, because their redraw has to follow the guarded
    // part.
    connect(cbFromRole, &QComboBox::activated, this, [this] { cbFromRoleChange(); });
    connect(cbToRole, &QComboBox::activated, this, [this] { cbToRoleChange(); });
    connect(MemoComment, &QPlainTextEdit::textChanged, this, [this] { Guarded([this] { MemoCommentChange(); }); });
    connect(MemoComment, &TMemo::FocusLost, this, [this] { Guarded([this] { MemoCommentChange(); }); });
    connect(btnNewSC, &QPushButton::clicked, this, [this] { btnNewSCClick(); });
    connect(btnDeleteSC, &QPushButton::clicked, this, [this] { btnDeleteSCClick(); });
    connect(btnNewSCPart, &QToolButton::clicked, this, [this] { btnNewSCPartClick(); });
    connect(btnDeleteSCPart, &QToolButton::clicked, this, [this] { btnDeleteSCPartClick(); });

    model_->FillSCList();
    model_->SelectSC(model_->SCList.empty() ? -1 : 0);
    ShowSCList();
    ShowSC();
    UpdateButtons();
}

TFormSCEditor::~TFormSCEditor() = default;

// Signals are blocked because clearing the list and setting the row would otherwise call
// lbSCsClick and change the model's selection in the middle of the redraw.
void TFormSCEditor::ShowSCList()
{
    QSignalBlocker block(lbSCs);
    lbSCs->clear();
    for (uint16_t no : model_->SCList)
        lbSCs->addItem(ToQ(WordToText(no)));
    lbSCs->setCurrentRow(model_->SelectedSC);
}

// Clearing the list unblocked would report row -1, and SelectPair would lose the very selection
// that the last line restores.
void TFormSCEditor::ShowPairTexts()
{
    QSignalBlocker block(lbFromToRoles);
    lbFromToRoles->clear();
    for (TIntSCPart *p : model_->PairList) {
        QString from = ToQ(model_->RoleText(p->FromRole)), to = ToQ(model_->RoleText(p->ToRole));
        auto *item = new QListWidgetItem(from + " -> " + to);
        item->setData(FromTextRole, from);
        item->setData(ToTextRole, to);
        lbFromToRoles->addItem(item);
    }
    lbFromToRoles->setCurrentRow(model_->SelectedPair);
}

void TFormSCEditor::ShowSC()
{
    ShowPairTexts();
    std::string comment;
    bool enabled = model_->SelectedComment(comment);
    {
        // SetText fires textChanged; the flag makes MemoCommentChange return, so showing a comment
        // does not store it again.
        TLoadingScope loading(loading_);
        MemoComment->SetText(comment);
    }
    MemoComment->setEnabled(enabled);
    ShowPair();
}

void TFormSCEditor::ShowPair()
{
    TIntSCPart *pair = model_->SelectedPairRecord();
    QSignalBlocker b1(cbFromRole), b2(cbToRole);
    // Without a pair both combos fall back to "<None>" and their panel is disabled.
    cbFromRole->setCurrentIndex(pair ? model_->ComboIndexOf(pair->FromRole) : 0);
    cbToRole->setCurrentIndex(pair ? model_->ComboIndexOf(pair->ToRole) : 0);
    pnlDetail->setEnabled(pair != nullptr);
}

void TFormSCEditor::UpdateButtons()
{
    btnNewSC->setEnabled(model_->CanNewSC());
    btnDeleteSC->setEnabled(model_->CanDeleteSC());
    btnNewSCPart->setEnabled(model_->CanNewSCPart());
    btnDeleteSCPart->setEnabled(model_->CanDeleteSCPart());
}

void TFormSCEditor::lbSCsClick()
{
    model_->SelectSC(lbSCs->currentRow());
    ShowSC();
    UpdateButtons();
}

void TFormSCEditor::lbFromToRolesClick()
{
    model_->SelectPair(lbFromToRoles->currentRow());
    ShowPair();
    UpdateButtons();
}

// Passes both roles on, since the model needs the pair as a whole, plus which combo moved. The
// redraw lies outside Guarded, so the widgets return to the model's values after a refusal too.
void TFormSCEditor::ComboChanged(bool FromCombo)
{
    if (cbFromRole->currentIndex() < 0 || cbToRole->currentIndex() < 0)
        return;
    Guarded([&] {
        model_->ChooseRole(FromCombo, model_->RoleAt(cbFromRole->currentIndex()),
                           model_->RoleAt(cbToRole->currentIndex()));
    });
    ShowPairTexts();
    ShowPair();
    UpdateButtons();
}

void TFormSCEditor::cbFromRoleChange() { ComboChanged(true); }
void TFormSCEditor::cbToRoleChange() { ComboChanged(false); }

void TFormSCEditor::MemoCommentChange()
{
    if (loading_)
        return;
    model_->StoreComment(MemoComment->Text());
}

void TFormSCEditor::btnNewSCClick()
{
    Guarded([this] { model_->NewSC(); });
    ShowSCList();
    ShowSC();
    UpdateButtons();
}

void TFormSCEditor::btnNewSCPartClick()
{
    Guarded([this] { model_->NewSCPart(); });
    // The SC list needs no redraw, as the new pair belongs to an SC that is already in it.
    ShowSC();
    UpdateButtons();
}

void TFormSCEditor::btnDeleteSCClick()
{
    Guarded([this] { model_->DeleteSC(); });
    ShowSCList();
    ShowSC();
    UpdateButtons();
}

void TFormSCEditor::btnDeleteSCPartClick()
{
    Guarded([this] { model_->DeleteSCPart(); });
    // Deleting an SC's last pair takes its number off the list, and the selection moves to the
    // first SC, so the SC list is redrawn here as well.
    ShowSCList();
    ShowSC();
    UpdateButtons();
}

void TFormSCEditor::done(int Result)
{
    // Starts as false, so if CloseQuery raises and Guarded swallows the exception, the dialog
    // stays open.
    bool may = false;
    Guarded([&] { may = model_->CloseQuery(Result != QDialog::Accepted); });
    if (!may)
        return;
    lbFromToRoles->clear();
    QDialog::done(Result);
}

// The dialog is built before anything is suspended, so a failure in its constructor leaves nothing
// to undo. The lock lives in the try block and is therefore released before checks and updates
// resume.
void RunSCEditor(TMG &IG, TExpCache *)
{
    auto editor = std::make_unique<TFormSCEditor>(nullptr, &IG);
    IG.BeginUpdate();
    IG.SuspendChecks();
    try {
        // A refused lock raises here: nothing was taken, so nothing is released.
        TEditLockHolder lock(*EditorLocker, "SC Editor", true);
        // Pairs and comments reach the tables while the dialog is open, so Cancel depends on
        // rolling back to this level.
        int16_t level = IG.BeginAtomicAction("SC Editor");
        try {
            if (editor->exec() != QDialog::Accepted)
                IG.RollBackTo(level);
        } catch (...) {
            IG.RollBackTo(level);
            throw;
        }
    } catch (...) {
        // Undoes the two calls made before the try in reverse order, and the same pair of calls
        // ends the normal path. Both paths need them, or the grammar would stay suspended.
        IG.ResumeChecks(true);
        IG.EndUpdate();
        throw;
    }
    IG.ResumeChecks(true);
    IG.EndUpdate();
}
