/*
 * Decides which uniqueness constraints of a grammar serve as primary keys, by rule or by asking
 * the user. Execute is the way in: Prepare marks the constraints that leave no choice and tells
 * whether a type is still open, and then either GenerateAll goes through the open ones or the
 * modal dialog does. The choice lives solely in the Primary flag of the UC records; the dialog's
 * check boxes are filled from it and write straight back to it. CandidateUCs and HasValidKey serve
 * both routes, so a rule changed there changes the automatic and the manual result alike.
 */
#include "glr/forms/fprimarykey.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/services.h"
#include "glr/forms/editorscope.h"
#include "glr/forms/glrpreview.h"
#include "grammar/igaccess.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/valuetexts.h"
#include "platform/exceptions.h"
#include "ui/uiservices.h"
#include "ui/uitext.h"

namespace {

constexpr int PreviewZoom = 49;
constexpr int PreviewWidth = 360;
constexpr int PreviewHeight = 250;

QLabel *PanelCaption(const char *Name, const char *Text, QWidget *Parent)
{
    auto *l = new QLabel(QString::fromLatin1(Text), Parent);
    l->setObjectName(QString::fromLatin1(Name));
    l->setFrameStyle(QFrame::Panel | QFrame::Raised);
    l->setFixedHeight(20);
    return l;
}

QPushButton *Button(const char *Name, const char *Caption, QWidget *Parent)
{
    auto *b = new QPushButton(QString::fromLatin1(Caption), Parent);
    b->setObjectName(QString::fromLatin1(Name));
    // Qt makes push buttons in a dialog auto-default, so the one with the focus would take Enter;
    // switched off, Enter stays with btnOK.
    b->setAutoDefault(false);
    return b;
}

bool IsLabelType(const TIntOFType &T) { return T.Kind == ofkLabelType; }

void SetPrimary(TIntUC &UC, uint8_t Value)
{
    if (UC.Primary != Value)
        igaccess::Change(UC, [&](TIntUC &u) { u.Primary = Value; });
}

} // namespace

// ---- the editor's steps

std::vector<uint16_t> TFormPrimaryKeyEditor::CandidateUCs(TMG &MG, const std::string &Name)
{
    std::vector<int32_t> roles;
    TMSearchObj s;
    while (TIntRole *r = MG.Roles->FindNextOfFactType(s, Name))
        roles.push_back(r->RoleNo);
    std::vector<uint16_t> list;
    for (int32_t role : roles) {
        TMSearchObj p;
        std::vector<uint16_t> ucs;
        while (TIntUCPart *part = MG.UCParts->FindNextOfRole(p, role))
            ucs.push_back(part->UCNo);
        // A UC over two roles of the type turns up once for each of them, and one that also covers
        // a role elsewhere turns up too. With UC 7 over roles 4 and 5 of the type, role 4 adds 7
        // and role 5 finds it already in the list.
        for (uint16_t uc : ucs)
            if (std::find(list.begin(), list.end(), uc) == list.end() && MG.UCParts->UCWithinFactType(Name, uc))
                list.push_back(uc);
    }
    return list;
}

bool TFormPrimaryKeyEditor::HasValidKey(TMG &MG, const std::string &Name, bool AcceptAny)
{
    auto *t = dynamic_cast<TOFType *>(MG.OFTypes->FindByName(Name));
    if (!t || !t->HasRoleInPrimaryUC())
        return false;
    // The strict form picks the types that need attention, in Prepare and for the dialog's list.
    // GenerateAll, Generate and OK use AcceptAny, because GeneratePrimaryKey may mark several UCs
    // and a user may tick several.
    return AcceptAny || MG.UCParts->ExactlyOnePrimaryUCWithin(Name);
}

bool TFormPrimaryKeyEditor::Prepare(TMG &MG)
{
    for (int16_t i = 0; i < MG.UCs->RecordCount(); ++i) {
        TIntUC *uc = MG.UCs->GetUC(i);
        if (MG.UCParts->IsIntraUC(uc->UCNo) && MG.UCParts->FactTypeHasSingleUC(uc->UCNo, false))
            SetPrimary(*uc, 1);
    }
    for (int16_t i = 0; i < MG.OFTypes->RecordCount(); ++i) {
        TIntOFType *t = MG.OFTypes->GetOFType(i);
        if (!IsLabelType(*t) && !HasValidKey(MG, t->Name, false))
            return true;
    }
    return false;
}

void TFormPrimaryKeyEditor::GenerateAll(TMG &MG)
{
    // The names are copied and each type is looked up afresh, so no record pointer is carried
    // across the changes that GeneratePrimaryKey makes.
    std::vector<std::string> names;
    for (int16_t i = 0; i < MG.OFTypes->RecordCount(); ++i)
        names.push_back(MG.OFTypes->GetOFType(i)->Name);
    for (size_t i = 0; i < names.size(); ++i) {
        ShellServices().SetProgress(int32_t(i + 1));
        TIntOFType *t = MG.OFTypes->FindByName(names[i]);
        if (t && !IsLabelType(*t) && !HasValidKey(MG, names[i], true))
            GeneratePrimaryKey(MG, names[i]);
    }
}

// Picks the first candidate without an optional role, in the order of CandidateUCs. If UC 7 covers
// an optional role and UC 8 does not, 7 is passed over, 8 becomes primary and the search ends
// there.
void TFormPrimaryKeyEditor::GeneratePrimaryKey(TMG &MG, const std::string &Name)
{
    const std::vector<uint16_t> candidates = CandidateUCs(MG, Name);
    // Old marks go first; otherwise a key set earlier would remain beside the one chosen below.
    for (uint16_t no : candidates)
        if (TIntUC *uc = MG.UCs->FindByNumber(no))
            SetPrimary(*uc, 0);
    for (uint16_t no : candidates) {
        bool usable = true;
        TMSearchObj s;
        while (TIntUCPart *part = MG.UCParts->FindNextOfUC(s, no)) {
            TIntRole *r = MG.Roles->FindByNumber(part->Role);
            if (!r || r->Optional == 1)
                usable = false;
        }
        if (usable) {
            if (TIntUC *uc = MG.UCs->FindByNumber(no))
                SetPrimary(*uc, 1);
            return;
        }
    }
    // Reached when no candidate is free of optional roles: all of them become primary together,
    // which HasValidKey passes with AcceptAny. An empty candidate list marks nothing.
    for (uint16_t no : candidates)
        if (TIntUC *uc = MG.UCs->FindByNumber(no))
            SetPrimary(*uc, 1);
}

void TFormPrimaryKeyEditor::Execute(TMG &MG, TExpCache *ExpCache, bool AutoGenerate)
{
    TEditorScope scope(MG);
    // Begins before Prepare, so that Undo after a cancelled dialog takes back Prepare's marks as
    // well as the user's.
    MG.BeginAtomicAction("Primary Key Editor");
    ShellServices().SetStatusText("Keys...");
    if (!Prepare(MG))
        return;
    if (AutoGenerate) {
        ShellServices().StartProgress(0, MG.OFTypes->RecordCount(), 0, "Keys...");
        GenerateAll(MG);
        return;
    }
    int result = QDialog::Rejected;
    {
        // The inner block destroys the dialog, with its preview and check boxes, before Undo
        // changes the grammar they show.
        TFormPrimaryKeyEditor dialog(nullptr, &MG, ExpCache);
        scope.RestoreCursor();
        result = dialog.exec();
    }
    // Esc and the title bar's close button end in Rejected too. Execute returns nothing, so the
    // exception is what tells the caller that the keys were not settled.
    if (result != QDialog::Accepted) {
        scope.Cancelled = true;
        MG.Undo();
        throw EAbort();
    }
}

// ---- the dialog

TFormPrimaryKeyEditor::TFormPrimaryKeyEditor(QWidget *AOwner, TMG *AMG, TExpCache *AExpCache)
    : QDialog(AOwner), MG(AMG), ExpCache(AExpCache)
{
    setObjectName(QStringLiteral("FormPrimaryKeyEditor"));
    setWindowTitle(QStringLiteral("Primary Key Editor"));
    setProperty("helpContext", 2227);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    main->addWidget(Splitter, 1);

    auto *left = new QWidget(Splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    leftLayout->addWidget(PanelCaption("pnlOTFTs", "Object types / fact types", left));
    lbOTFTs = new QListWidget(left);
    lbOTFTs->setObjectName(QStringLiteral("lbOTFTs"));
    leftLayout->addWidget(lbOTFTs, 2);
    leftLayout->addWidget(PanelCaption("pnlKeys", "Primary keys", left));
    sbKeys = new QScrollArea(left);
    sbKeys->setObjectName(QStringLiteral("sbKeys"));
    sbKeys->setFixedHeight(110);
    sbKeys->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The contents have no layout; lbOTFTsClick places the check boxes and sets the size itself.
    sbKeys->setWidgetResizable(false);
    sbKeysContents = new QWidget;
    sbKeysContents->setObjectName(QStringLiteral("sbKeysContents"));
    sbKeys->setWidget(sbKeysContents);
    leftLayout->addWidget(sbKeys);

    auto *right = new QWidget(Splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(2);
    pnlOTFT = PanelCaption("pnlOTFT", "Object type / fact type", right);
    rightLayout->addWidget(pnlOTFT);
    ScrollBoxDrawing = new QScrollArea(right);
    ScrollBoxDrawing->setObjectName(QStringLiteral("ScrollBoxDrawing"));
    ScrollBoxDrawing->setFixedSize(PreviewWidth, PreviewHeight);
    ScrollBoxDrawing->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ScrollBoxDrawing->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBoxDrawing->setWidgetResizable(false);
    rightLayout->addWidget(ScrollBoxDrawing);
    rightLayout->addStretch(1);
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({200, PreviewWidth});

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = Button("btnOK", "OK", this);
    btnOK->setDefault(true);
    btnCancel = Button("btnCancel", "Cancel", this);
    btnAutoGenerate = Button("btnAutoGenerate", "&Generate", this);
    btnHelp = Button("btnHelp", "&Help", this);
    btnHelp->setVisible(false);
    for (QPushButton *b : {btnOK, btnCancel, btnAutoGenerate, btnHelp})
        buttons->addWidget(b);
    main->addLayout(buttons);

    // The types the editor could not settle, with their candidates.
    for (int16_t i = 0; i < MG->OFTypes->RecordCount(); ++i) {
        TIntOFType *t = MG->OFTypes->GetOFType(i);
        if (IsLabelType(*t) || HasValidKey(*MG, t->Name, false))
            continue;
        // Items and lbOTFTs grow together, so a row number is also the index into Items. The
        // candidates are listed once, since the dialog changes flags but not which roles a UC
        // covers.
        Items.push_back({t->Name, CandidateUCs(*MG, t->Name)});
        lbOTFTs->addItem(ToQ(t->Name));
    }

    // The page must fit the visible height, as the vertical bar is switched off. With a scroll bar
    // 15 high and a frame of 1, 250 - 15 - 2 leaves 233.
    const int pageHeight = PreviewHeight - ScrollBoxDrawing->horizontalScrollBar()->sizeHint().height() -
                           2 * ScrollBoxDrawing->frameWidth();
    TGLRPreviewStyle style;
    style.DisplayExpressions = false;
    style.FactNamePosition = 1;
    style.UCNumbersOnTop = true;
    style.DisplayInterConstraints = false;
    style.DisplayTuples = true;
    style.TuplesAsRefTuples = false;
    style.LabelFontForFactNames = true;
    Preview = MakeGLRPreview(ScrollBoxDrawing, *MG, ExpCache, 3 * PreviewWidth, pageHeight, PreviewZoom, style);
    Preview->SetZoomUnit(PreviewZoom);
    ScrollBoxDrawing->setWidget(Preview->Widget());
    CenterView();

    connect(lbOTFTs, &QListWidget::currentRowChanged, this, [this] { Guarded([this] { lbOTFTsClick(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { Guarded([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAutoGenerate, &QPushButton::clicked, this, [this] { Guarded([this] { btnAutoGenerateClick(); }); });

    // Must follow the connects: the row change is what runs lbOTFTsClick and fills the check boxes
    // and the preview for the first type.
    if (!Items.empty())
        lbOTFTs->setCurrentRow(0);
}

TFormPrimaryKeyEditor::~TFormPrimaryKeyEditor() = default;

void TFormPrimaryKeyEditor::showEvent(QShowEvent *E)
{
    QDialog::showEvent(E);
    if (!activated_) {
        activated_ = true;
        Guarded([this] { FormActivate(); });
    }
}

void TFormPrimaryKeyEditor::FormActivate()
{
    // Long names can be scrolled into view.
    const int height = lbOTFTs->fontMetrics().height() + 2;
    for (int i = 0; i < lbOTFTs->count(); ++i)
        lbOTFTs->item(i)->setSizeHint(QSize(1000, height));
}

void TFormPrimaryKeyEditor::CenterView()
{
    QScrollBar *bar = ScrollBoxDrawing->horizontalScrollBar();
    bar->setValue((bar->minimum() + bar->maximum()) / 2);
}

void TFormPrimaryKeyEditor::lbOTFTsClick()
{
    const int row = lbOTFTs->currentRow();
    if (row < 0 || row >= int(Items.size()))
        return;
    // The boxes are deleted at once, which works because the callers are the list and Generate.
    // Called from a box's own click, this would destroy the sender while its signal is still
    // running.
    for (auto &box : KeyBoxes)
        delete box.first;
    KeyBoxes.clear();
    const TItem &item = Items[size_t(row)];
    // With three boxes 17 high the tops are 3, 21 and 39, and the contents end up 57 + 2 = 59
    // high. A larger font raises the row height through the size hint.
    int top = 3;
    int boxHeight = 17;
    for (uint16_t no : item.UCs) {
        TIntUC *uc = MG->UCs->FindByNumber(no);
        auto *box = new QCheckBox(ToQ("UC " + std::to_string(no)), sbKeysContents);
        box->setObjectName(QStringLiteral("cbPrimaryKey%1").arg(no));
        boxHeight = std::max(17, box->sizeHint().height());
        box->setGeometry(3, top, sbKeys->viewport()->width() - 10, boxHeight);
        box->setChecked(uc && uc->Primary == 1);
        box->show();
        // The clicked signal comes from the user's click but not from setChecked, so filling the
        // boxes cannot write to the grammar.
        connect(box, &QCheckBox::clicked, this, [this, box] { Guarded([this, box] { cbPrimaryKeyChange(box); }); });
        KeyBoxes.push_back({box, no});
        top += boxHeight + 1;
    }
    sbKeysContents->resize(sbKeys->viewport()->width(), top + 2);
    sbKeys->verticalScrollBar()->setSingleStep(boxHeight + 1);
    DrawType(item.Name);
}

void TFormPrimaryKeyEditor::DrawType(const std::string &Name)
{
    CenterView();
    const int h = Preview->Widget()->height();
    // For a page 233 high the type sits at 155 and the top row of players at 58.
    ShowTypeWithPlayers(*Preview, *MG, Name, 2 * h / 3, h / 4);
}

void TFormPrimaryKeyEditor::cbPrimaryKeyChange(QCheckBox *Box)
{
    const int row = lbOTFTs->currentRow();
    if (row < 0 || row >= int(Items.size()))
        return;
    for (auto &entry : KeyBoxes) {
        if (entry.first != Box)
            continue;
        // Flips the flag in the grammar and leaves the other boxes alone, so several keys can be
        // ticked together.
        if (TIntUC *uc = MG->UCs->FindByNumber(entry.second))
            SetPrimary(*uc, uc->Primary == 1 ? 0 : 1);
    }
    Preview->ResyncOTFT(Items[size_t(row)].Name);
}

void TFormPrimaryKeyEditor::btnAutoGenerateClick()
{
    TBusyCursor busy;
    for (const TItem &item : Items)
        if (!HasValidKey(*MG, item.Name, true))
            GeneratePrimaryKey(*MG, item.Name);
    lbOTFTsClick();
}

void TFormPrimaryKeyEditor::btnOKClick()
{
    // Checking Items is enough: the types left out were label types or had exactly one key, and
    // the dialog changes only UCs within listed types. The first type without a key keeps the
    // dialog open.
    for (const TItem &item : Items) {
        if (!HasValidKey(*MG, item.Name, true)) {
            UserDialogs().MessageDlg("Object type / fact type " + item.Name +
                                         " has no valid primary key. Please select the preferred key(s) or use the "
                                         "Generate button for automatic primary key generation.",
                                     mtWarning, mbOK);
            return;
        }
    }
    accept();
}
