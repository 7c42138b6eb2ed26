/*
 * Gives column fixes to roles whose column names clash, either automatically or through a modal
 * dialog. Execute wraps both ways in one update bracket and one atomic action. In the dialog,
 * Items and the rows of lbRoles run in parallel: the constructor fills both, and a row number
 * indexes either. Edits are stored in the grammar as soon as the edit field is left, not at OK, so
 * a cancel has to undo them. After each store all rows are checked again, because a fix on one
 * role can settle or cause a conflict on another.
 */
#include "glr/forms/fcolumnfix.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <functional>

#include "engine/services.h"
#include "glr/forms/editorscope.h"
#include "glr/forms/glrpreview.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/valuetexts.h"
#include "platform/exceptions.h"
#include "ui/resources.h"
#include "ui/uiservices.h"
#include "ui/uitext.h"

namespace {

// The zoom the preview starts with; DrawRole sets it anew for each fact type it draws.
constexpr int PreviewZoom = 61;
constexpr int PreviewWidth = 330;
constexpr int PreviewHeight = 200;
constexpr int ItemHeight = 16;
constexpr int FixColumn = 3; // "Column Fix"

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
    // Push buttons in a QDialog are auto-default, so a focused one would otherwise take the Enter
    // key from OK.
    b->setAutoDefault(false);
    return b;
}

QPixmap StatusBitmap(const char *Name)
{
    return WithTransparentColor(TResBitmap::CreateFromResource(Name), PurpleColor());
}

// The role list's lines are painted by the dialog.
class TRoleDelegate : public QStyledItemDelegate {
public:
    // The list is the delegate's parent and deletes it, so lbRoles must exist before the delegate
    // is made.
    TRoleDelegate(TFormColumnFixEditor &AForm) : QStyledItemDelegate(AForm.lbRoles), Form(AForm) {}
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        // lbRolesDrawItem changes the pen; the save and restore pair keeps that from reaching
        // whatever the view paints next.
        Painter->save();
        Guarded([&] {
            Form.lbRolesDrawItem(*Painter, Option.rect, Index.row(), Option.state & QStyle::State_Selected);
        });
        Painter->restore();
    }
    // The fixed width is far more than the list shows, which leaves room to scroll to the end of
    // long lines.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {1000, ItemHeight}; }
    TFormColumnFixEditor &Form;
};

// A legend picture.
class TPaintBox : public QWidget {
public:
    // The picture is not copied: the box points at the dialog's pixmap, which has to stay in place
    // as long as the box can be painted.
    TPaintBox(QWidget *Parent, const QPixmap *APicture) : QWidget(Parent), Picture(APicture) { setFixedSize(16, 16); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawPixmap(0, 0, *Picture);
    }
    const QPixmap *Picture;
};

// A missing fix is recognised by the NullStringValue marker, the same one StoreColumnFix writes
// when the edit is empty.
bool IsNull(const std::string &Text) { return Text == NullStringValue; }

// Null if the number is not found or if the entry is not a TRole, since a dynamic_cast of null
// gives null too. Callers have to check.
TRole *RoleOf(TMG &MG, int32_t RoleNo) { return dynamic_cast<TRole *>(MG.Roles->FindByNumber(RoleNo)); }

} // namespace

// ---- the editor as a GLR run calls it

void TFormColumnFixEditor::Execute(TMG &MG, TExpCache *ExpCache, bool AutoGenerate)
{
    // Without a conflict nothing is opened: no update bracket, no atomic action and no dialog.
    if (!MG.Roles->AnyColumnNameConflict())
        return;
    // Declared before all the work, so its destructor ends the update on the normal return, after
    // generating and when EAbort is thrown.
    TEditorScope scope(MG);
    MG.BeginAtomicAction("Column Fix Editor");
    ShellServices().SetStatusText("Column Fixes...");
    if (AutoGenerate) {
        const int16_t count = MG.Roles->RecordCount();
        ShellServices().StartProgress(0, count, 0, "Column Fixes...");
        for (int16_t i = 0; i < MG.Roles->RecordCount(); ++i) {
            // The gauge counts from 1: with three roles it shows 1, 2 and 3 of 3.
            ShellServices().SetProgress(i + 1);
            auto *r = dynamic_cast<TRole *>(MG.Roles->GetRole(i));
            // Asked at the moment the role's turn comes, because a fix given to an earlier role
            // may already have settled this one's conflict.
            if (r && r->HasColumnNameConflict())
                r->MakeColumnFixUnique();
        }
        return;
    }
    int result = QDialog::Rejected;
    {
        // The inner block destroys the dialog, and with it the preview that was built on the
        // grammar, before Undo changes that grammar.
        TFormColumnFixEditor dialog(nullptr, &MG, ExpCache);
        // The scope switched the hourglass on; it has to go before the user can work in the
        // dialog. The scope remembers this and does not end it twice.
        scope.RestoreCursor();
        result = dialog.exec();
    }
    if (result != QDialog::Accepted) {
        // Set before the throw, because the scope's destructor reads it during unwinding to choose
        // the silent end of the update.
        scope.Cancelled = true;
        // Takes back everything since BeginAtomicAction, including fixes the dialog had already
        // posted.
        MG.Undo();
        throw EAbort();
    }
}

// ---- the dialog

TFormColumnFixEditor::TFormColumnFixEditor(QWidget *AOwner, TMG *AMG, TExpCache *AExpCache)
    : QDialog(AOwner), MG(AMG), ExpCache(AExpCache)
{
    setObjectName(QStringLiteral("FormColumnFixEditor"));
    setWindowTitle(QStringLiteral("Column Fix Editor"));
    setProperty("helpContext", 2203);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // Both bitmaps are loaded before the list and the legend are built, since these draw from the
    // members.
    RequiredBitmap = StatusBitmap("BMP_CANCEL");
    PreferredBitmap = StatusBitmap("BMP_EXCLAMATION");

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    main->addWidget(Splitter, 1);

    // The role list with its legend.
    auto *left = new QWidget(Splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    leftLayout->addWidget(PanelCaption("pnlRoles", "Roles", left));
    lbRoles = new QListWidget(left);
    lbRoles->setObjectName(QStringLiteral("lbRoles"));
    lbRoles->setToolTip(QStringLiteral("Lists all roles and marks roles where a colum fix is required."));
    lbRoles->setItemDelegate(new TRoleDelegate(*this));
    lbRoles->setUniformItemSizes(true);
    leftLayout->addWidget(lbRoles, 1);
    // Box is a reference to the member pointer, so the call both creates the picture box and
    // records it in the dialog.
    auto legend = [&](QWidget *&Box, const char *Name, const QPixmap *Picture, const char *Text) {
        auto *row = new QHBoxLayout;
        Box = new TPaintBox(left, Picture);
        Box->setObjectName(QString::fromLatin1(Name));
        row->addWidget(Box);
        row->addWidget(new QLabel(QString::fromLatin1(Text), left), 1);
        leftLayout->addLayout(row);
    };
    legend(PaintBoxCFRequired, "PaintBoxCFRequired", &RequiredBitmap, " = Column fix required");
    legend(PaintBoxCFPrefered, "PaintBoxCFPrefered", &PreferredBitmap, " = Column fix preferred");

    // The preview and the role's details.
    auto *right = new QWidget(Splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(4);
    auto *previewPanel = new QFrame(right);
    previewPanel->setObjectName(QStringLiteral("pnlPreview"));
    previewPanel->setToolTip(QStringLiteral("Displays the OTFT where the selected role is part of."));
    auto *previewLayout = new QVBoxLayout(previewPanel);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(2);
    pnlOTFT = PanelCaption("pnlOTFT", "", previewPanel);
    previewLayout->addWidget(pnlOTFT);
    ScrollBoxDrawing = new QScrollArea(previewPanel);
    ScrollBoxDrawing->setObjectName(QStringLiteral("ScrollBoxDrawing"));
    ScrollBoxDrawing->setFixedSize(PreviewWidth, PreviewHeight);
    // The bar is always shown, so the page height worked out from it further down holds whatever
    // the preview's width.
    ScrollBoxDrawing->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ScrollBoxDrawing->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The preview keeps its own size, three times the width of this area, and is scrolled instead
    // of being squeezed in.
    ScrollBoxDrawing->setWidgetResizable(false);
    previewLayout->addWidget(ScrollBoxDrawing);
    rightLayout->addWidget(previewPanel);

    auto *detail = new QFrame(right);
    detail->setObjectName(QStringLiteral("pnlDetail"));
    detail->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    detail->setToolTip(QStringLiteral("Detail role information."));
    auto *grid = new QGridLayout(detail);
    grid->setContentsMargins(6, 6, 6, 6);
    lblRoleNr = new QLabel(detail);
    lblRoleNr->setObjectName(QStringLiteral("lblRoleNr"));
    lblPartOf = new QLabel(detail);
    lblPartOf->setObjectName(QStringLiteral("lblPartOf"));
    lblPlayedBy = new QLabel(detail);
    lblPlayedBy->setObjectName(QStringLiteral("lblPlayedBy"));
    EditColumnFix = new QLineEdit(detail);
    EditColumnFix->setObjectName(QStringLiteral("EditColumnFix"));
    EditColumnFix->setMaxLength(60);
    auto *fixLabel = new QLabel(QStringLiteral("&Column fix:"), detail);
    fixLabel->setBuddy(EditColumnFix);
    grid->addWidget(new QLabel(QStringLiteral("Role number:"), detail), 0, 0);
    grid->addWidget(lblRoleNr, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Part of fact type:"), detail), 1, 0);
    grid->addWidget(lblPartOf, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Played by object type:"), detail), 2, 0);
    grid->addWidget(lblPlayedBy, 2, 1);
    grid->addWidget(fixLabel, 3, 0);
    grid->addWidget(EditColumnFix, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Column fix type:"), detail), 4, 0);
    auto *radios = new QHBoxLayout;
    rbPreFix = new QRadioButton(QStringLiteral("&Prefix"), detail);
    rbPreFix->setObjectName(QStringLiteral("rbPreFix"));
    rbPostFix = new QRadioButton(QStringLiteral("P&ostfix"), detail);
    rbPostFix->setObjectName(QStringLiteral("rbPostFix"));
    rbReplaceFix = new QRadioButton(QStringLiteral("&Replacefix"), detail);
    rbReplaceFix->setObjectName(QStringLiteral("rbReplaceFix"));
    for (QRadioButton *b : {rbPreFix, rbPostFix, rbReplaceFix})
        radios->addWidget(b);
    grid->addLayout(radios, 4, 1);
    grid->setColumnStretch(1, 1);
    rightLayout->addWidget(detail);
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 0);
    Splitter->setSizes({220, PreviewWidth});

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

    // Every role that has a conflict, in role table order.
    for (int16_t i = 0; i < MG->Roles->RecordCount(); ++i) {
        auto *r = dynamic_cast<TRole *>(MG->Roles->GetRole(i));
        if (r && r->HasColumnNameConflict()) {
            // One entry goes into Items and one row into the list in the same step; adding to only
            // one would shift all later rows. The row text stays empty until UpdateConflicts.
            Items.push_back(std::make_unique<TRoleData>(r->RoleNo, false));
            lbRoles->addItem(QString());
        }
    }
    UpdateConflicts(false);

    // The height left for drawing: with a scroll bar of 16 and a frame of 1, for example, 200 - 16
    // - 2 = 182.
    const int pageHeight = PreviewHeight - ScrollBoxDrawing->horizontalScrollBar()->sizeHint().height() -
                           2 * ScrollBoxDrawing->frameWidth();
    TGLRPreviewStyle style;
    style.DisplayExpressions = false;
    style.FactNamePosition = 2;
    style.UCNumbersOnTop = false;
    style.DisplayInterConstraints = false;
    style.DisplayTuples = true;
    style.TuplesAsRefTuples = false;
    style.LabelFontForFactNames = true;
    Preview = MakeGLRPreview(ScrollBoxDrawing, *MG, ExpCache, 3 * PreviewWidth, pageHeight, PreviewZoom, style);
    Preview->SetZoomUnit(PreviewZoom);
    ScrollBoxDrawing->setWidget(Preview->Widget());
    CenterView();

    // The handlers are connected after the controls are filled and the preview exists, because
    // lbRolesClick draws into the preview.
    connect(lbRoles, &QListWidget::currentRowChanged, this, [this] { Guarded([this] { lbRolesClick(); }); });
    connect(EditColumnFix, &QLineEdit::textChanged, this, [this] { EditColumnFixChange(); });
    // Fires on Enter as well as on loss of focus, so either one stores the fix.
    connect(EditColumnFix, &QLineEdit::editingFinished, this, [this] { Guarded([this] { EditColumnFixExit(); }); });
    // The clicked signal comes from the user only. ShowRole's setChecked does not raise it, so
    // showing a role does not store anything.
    for (QRadioButton *b : {rbPreFix, rbPostFix, rbReplaceFix})
        connect(b, &QRadioButton::clicked, this, [this] { Guarded([this] { EditColumnFixExit(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { Guarded([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAutoGenerate, &QPushButton::clicked, this, [this] { Guarded([this] { btnAutoGenerateClick(); }); });

    // Has to follow the connections: the row change is what shows the first role.
    if (!Items.empty())
        lbRoles->setCurrentRow(0);
}

TFormColumnFixEditor::~TFormColumnFixEditor()
{
    // The edit loses the focus while the children go; its exit handler must not run on a dialog
    // that is half destroyed.
    if (EditColumnFix)
        EditColumnFix->disconnect(this);
}

void TFormColumnFixEditor::showEvent(QShowEvent *E)
{
    QDialog::showEvent(E);
    // A dialog can get several show events; the activation step runs at the first only.
    if (!activated_) {
        activated_ = true;
        Guarded([this] { FormActivate(); });
    }
}

void TFormColumnFixEditor::FormActivate()
{
    // Long lines can be scrolled into view.
    lbRoles->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lbRoles->doItemsLayout();
}

// Puts the middle of the wide preview in view: with a bar from 0 to 660 the value becomes 330.
void TFormColumnFixEditor::CenterView()
{
    QScrollBar *bar = ScrollBoxDrawing->horizontalScrollBar();
    bar->setValue((bar->minimum() + bar->maximum()) / 2);
}

// Looks the role up by number on each call instead of keeping a pointer. Null if no row is
// selected or the role is not found.
TIntRole *TFormColumnFixEditor::SelectedRole() const
{
    const int row = lbRoles->currentRow();
    if (row < 0 || row >= int(Items.size()))
        return nullptr;
    return MG->Roles->FindByNumber(Items[size_t(row)]->RoleNo);
}

std::string TFormColumnFixEditor::ItemText(int Index) const
{
    TRole *r = RoleOf(*MG, Items[size_t(Index)]->RoleNo);
    // The row stays in the list even if its role cannot be found; it then shows the number with no
    // name.
    if (!r)
        return RoleNumberToText(Items[size_t(Index)]->RoleNo) + ": ";
    return RoleNumberToText(r->RoleNo) + ": " + r->ColumnName();
}

// Returns 1 for the required picture, 2 for the preferred one and 0 for none. Required is tested
// first, so it wins where both would apply.
int TFormColumnFixEditor::ItemPicture(int Index) const
{
    const TRoleData &d = *Items[size_t(Index)];
    if (d.Required)
        return 1;
    TIntRole *r = MG->Roles->FindByNumber(d.RoleNo);
    // Marks a role that once had a conflict, has none now and still has no fix of its own. Say
    // roles 4 and 7 clash and a fix on role 4 settles both: 7 gives 2, while 4 gives 0.
    if (d.Flagged && (!r || IsNull(r->ColumnFix)))
        return 2;
    return 0;
}

void TFormColumnFixEditor::UpdateConflicts(bool Repaint)
{
    for (size_t i = 0; i < Items.size(); ++i) {
        TRoleData &d = *Items[i];
        TRole *r = RoleOf(*MG, d.RoleNo);
        // A role that cannot be found counts as required.
        d.Required = !r || r->HasColumnNameConflict();
        // Flagged is only ever set here, not cleared, so the row remembers an earlier conflict
        // after Required has gone back to false.
        if (d.Flagged == 0)
            d.Flagged = d.Required;
        lbRoles->item(int(i))->setText(ToQ(ItemText(int(i))));
    }
    if (Repaint)
        lbRoles->viewport()->update();
}

void TFormColumnFixEditor::lbRolesDrawItem(QPainter &Painter, const QRect &Rect, int Index, bool Selected)
{
    if (Index < 0 || Index >= int(Items.size()))
        return;
    const QPalette &pal = lbRoles->palette();
    // The delegate does not call the base class's paint, so the background and the selection
    // colour have to be drawn here.
    Painter.fillRect(Rect, Selected ? pal.highlight() : pal.base());
    Painter.setPen(Selected ? pal.highlightedText().color() : pal.text().color());
    const int picture = ItemPicture(Index);
    const QPixmap *bitmap = picture == 1 ? &RequiredBitmap : picture == 2 ? &PreferredBitmap : nullptr;
    if (bitmap)
        Painter.drawPixmap(Rect.left() + 2, Rect.top() + (Rect.height() - bitmap->height()) / 2, *bitmap);
    // The required bitmap's width is used for all rows, with or without a picture, so the texts
    // line up: a width of 16 puts them 22 pixels from the left edge.
    const int x = Rect.left() + RequiredBitmap.width() + 6;
    Painter.drawText(QRect(x, Rect.top() + 1, Rect.right() - x, Rect.height() - 1), Qt::AlignLeft | Qt::AlignVCenter,
                     ToQ(ItemText(Index)));
}

void TFormColumnFixEditor::lbRolesClick()
{
    TIntRole *r = SelectedRole();
    if (!r)
        return;
    ShowRole(*r);
    // The constructor's own selection comes before the dialog is visible, and the focus is then
    // left alone.
    if (EditColumnFix->isVisible())
        EditColumnFix->setFocus();
}

void TFormColumnFixEditor::ShowRole(TIntRole &Role)
{
    lblRoleNr->setText(ToQ(RoleNumberToText(Role.RoleNo)));
    lblPartOf->setText(ToQ(Role.PartOfFT));
    lblPlayedBy->setText(ToQ(Role.PlayedByOT));
    const bool hasFix = !IsNull(Role.ColumnFix);
    // Setting the text runs EditColumnFixChange, which switches the radio buttons; the loop below
    // then sets them by whether the role has a fix.
    EditColumnFix->setText(hasFix ? ToQ(Role.ColumnFix) : QString());
    if (hasFix) {
        (Role.ColumnFixType == cftPostfix    ? rbPostFix
         : Role.ColumnFixType == cftReplace ? rbReplaceFix
                                            : rbPreFix)
            ->setChecked(true);
    } else {
        // Without a fix postfix is preselected, so a newly typed fix is stored as a postfix unless
        // the user picks another type.
        rbPostFix->setChecked(true);
    }
    for (QRadioButton *b : {rbPreFix, rbPostFix, rbReplaceFix})
        b->setEnabled(hasFix);
    pnlOTFT->setText(ToQ("OTFT " + Role.PartOfFT));
    DrawRole(Role);
}

void TFormColumnFixEditor::DrawRole(TIntRole &Role)
{
    const std::string factType = Role.PartOfFT;
    // A fact type that is already drawn is kept; only the selection and the scroll position
    // change.
    if (Preview->HasOTFT(factType)) {
        Preview->DeselectAll();
        CenterView();
    } else {
        int n = 0;
        // The search object carries the position from one call to the next, so the loop needs a
        // fresh one to count from the start.
        TMSearchObj s;
        while (MG->Roles->FindNextOfFactType(s, factType))
            ++n;
        Preview->Clear();
        CenterView();
        // More roles need a smaller scale: 4 roles give 61, 5 or 6 give 49, and 7 or more give 37.
        Preview->SetZoomUnit(n <= 4 ? 61 : n <= 6 ? 49 : 37);
        // Read after the zoom is set, as the position below is worked out from it: a height of 180
        // gives 135 and 30.
        const int h = Preview->Widget()->height();
        ShowTypeWithPlayers(*Preview, *MG, factType, 3 * h / 4, h / 6);
    }
    // Comes last in both branches, since DeselectAll or Clear would drop the selection again.
    Preview->SelectRole(Role.RoleNo);
}

void TFormColumnFixEditor::EditColumnFixChange()
{
    // Text made up of blanks alone counts as no fix here and leaves the types disabled.
    const bool any = !EditColumnFix->text().trimmed().isEmpty();
    for (QRadioButton *b : {rbPreFix, rbPostFix, rbReplaceFix})
        b->setEnabled(any);
}

void TFormColumnFixEditor::EditColumnFixExit()
{
    TIntRole *r = SelectedRole();
    if (!r)
        return;
    // Copied before the store, so the preview is resynced for the fact type the role had when the
    // edit was left.
    const std::string factType = r->PartOfFT;
    StoreColumnFix(*r);
    UpdateConflicts(true);
    Preview->ResyncOTFT(factType);
}

// Writes the edit and the chosen type into the role within one BeginEdit and Post pair. It neither
// checks for conflicts nor refreshes the list; that is left to the callers.
void TFormColumnFixEditor::StoreColumnFix(TIntRole &Role)
{
    const std::string text = FromQ(EditColumnFix->text());
    Role.BeginEdit();
    try {
        if (!text.empty()) {
            // The text goes first: if SetFieldText throws, the type has not been touched yet.
            Role.SetFieldText(FixColumn, text);
            if (rbPreFix->isChecked())
                Role.ColumnFixType = cftPrefix;
            else if (rbPostFix->isChecked())
                Role.ColumnFixType = cftPostfix;
            else if (rbReplaceFix->isChecked())
                Role.ColumnFixType = cftReplace;
        } else {
            // An empty edit removes the fix, so type and text are reset together; ShowRole decides
            // by the text, not by the type.
            Role.ColumnFixType = cftNone;
            Role.ColumnFix = std::string(NullStringValue);
        }
    } catch (...) {
        // The edit begun above is ended on failure too, so the role is not left in edit state when
        // the exception goes on.
        Role.Post();
        throw;
    }
    Role.Post();
}

void TFormColumnFixEditor::btnAutoGenerateClick()
{
    TBusyCursor busy;
    // Required is not refreshed inside the loop, so each role marked at the time of the click is
    // handled. Execute, in contrast, asks each role again.
    for (const auto &d : Items)
        if (d->Required)
            if (TRole *r = RoleOf(*MG, d->RoleNo))
                r->MakeColumnFixUnique();
    UpdateConflicts(true);
    // Loads the generated fix into the edit; the old text would otherwise be stored over it when
    // the edit is left or OK is pressed.
    if (TIntRole *r = SelectedRole())
        ShowRole(*r);
}

void TFormColumnFixEditor::btnOKClick()
{
    // The edit may still hold text that has not been stored, for example when OK is triggered
    // without the focus moving, so it is stored before the check.
    if (TIntRole *r = SelectedRole())
        StoreColumnFix(*r);
    // The whole role table is asked, not just the listed rows, since a new fix can clash with a
    // role that had no conflict when the list was built. The dialog then stays open.
    if (MG->Roles->AnyColumnNameConflict()) {
        UpdateConflicts(true);
        UserDialogs().MessageDlg("Not all conflicting roles have column fixes. Please enter the required column "
                                 "fixes or use the Generate button for automatic column fix generation.",
                                 mtWarning, mbOK);
        return;
    }
    accept();
}
