/*
 * Shows and edits the records of one memory-database table in a window with a list page, a page of
 * field controls and a popup for picking key values. Grid, field controls and navigator are all
 * attached to one view. Navigator buttons arrive in navNotify, which opens a transaction, changes
 * the view and stores edits through PostChanges. When a parent record is missing, PostChanges can
 * open a second window of the same class to enter it. A window made with a button is a framed
 * child; without one it is a modal dialog. Controls must be detached before their view is
 * destroyed.
 */
#include "interpreter/childform.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <random>

#include "engine/mdbdatabase.h"
#include "engine/mdbexcept.h"
#include "engine/mdbgeneric.h"
#include "engine/mdbinterp.h"
#include "engine/mdbtable.h"
#include "engine/mdbview.h"
#include "engine/services.h"
#include "interpreter/mainform.h"
#include "interpreter/mdbctrls.h"
#include "platform/exceptions.h"
#include "ui/uiservices.h"
#include "ui/uitext.h"

// The lookup popup, the related windows and the entry windows all run through this replaceable
// function; by default it blocks in exec() until the dialog is done. The print dialog calls exec()
// itself.
std::function<int(QDialog *Dialog)> TChildForm::ExecModal = [](QDialog *Dialog) { return Dialog->exec(); };

namespace {

// The Windows virtual-key number of a Qt key, 0 when it has none; printable keys give their
// character's key (letters and digits coincide, other symbols fall in the OEM range).
int VirtualKey(int Key)
{
    // The caller only tests whether the number lies in 32 to 250. Backspace, Tab, Enter and Escape
    // stay below that range, and keys without a number, such as Shift, fall through to 0.
    switch (Key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: break;
    }
    // The function keys are consecutive in both numberings, so F3 gives 112 + 2 = 114.
    if (Key >= Qt::Key_F1 && Key <= Qt::Key_F24)
        return 112 + (Key - Qt::Key_F1);
    if (Key == Qt::Key_Space || (Key >= Qt::Key_0 && Key <= Qt::Key_9) || (Key >= Qt::Key_A && Key <= Qt::Key_Z))
        return Key;
    // Passing the character code through would collide with other keys: a full stop has code 46,
    // which is the number of Delete here.
    if (Key > 32 && Key <= 0xff)
        return 186; // an OEM key
    return 0;
}

// Column numbers come in the relation's own field order, so they pair by position with texts
// gathered through ChildFields.
std::vector<int16_t> ParentFields(const TMTableRelation &R)
{
    std::vector<int16_t> v;
    for (int16_t f = 0; f < R.FieldCount(); ++f)
        v.push_back(R.ParentFields(f));
    return v;
}

// Sets the texts of the current record of View in Columns, through a copy so the view's index
// follows.
void AssignTexts(TMTableView &View, const std::vector<int16_t> &Columns, const std::vector<std::string> &Texts)
{
    TMRecord *record = View.Current();
    // With an empty view there is nothing to write to, so callers that create a record must append
    // it first.
    if (!record)
        return;
    // Columns and Texts are matched by position, so Texts needs at least as many entries as
    // Columns.
    std::unique_ptr<TMRecord> clone = record->Clone();
    for (size_t i = 0; i < Columns.size(); ++i)
        clone->SetFieldText(Columns[i], Texts[i]);
    View.AssignCurrent(*clone);
}

// The window must have its final size before this call, because half its width and height are
// subtracted from the centre. Without a primary screen it stays where it is.
void CentreOnScreen(QWidget *W)
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r = screen->availableGeometry();
        W->move(r.center() - QPoint(W->width() / 2, W->height() / 2));
    }
}

} // namespace

// ---- TLookupForm

TLookupForm::TLookupForm(QWidget *AOwner, TMDataBase *ADatabase, TMTable *ATable, std::unique_ptr<TMTableView> AView)
    : QDialog(AOwner, Qt::Popup | Qt::FramelessWindowHint), database_(ADatabase), table_(ATable),
      view_(std::move(AView))
{
    // Only the height and the title survive from here: the width is recomputed below from the
    // grid's columns, and btnLookupClick sets the final place and height.
    setGeometry(208, 10, 415, 432);
    setWindowTitle(ToQ(view_->Name));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    grid_ = new TMDBGrid(this);
    grid_->ReadOnly = true;
    layout->addWidget(grid_);
    // Only the key columns of a generic index 0 are listed, in this view's column copies.
    if (auto *index = dynamic_cast<TMGenericIndex *>(view_->IndexCount() > 0 ? view_->Indexes(0) : nullptr)) {
        // A column is listed when at least one field of the index refers to it. With index fields
        // 0 and 2 in a table of four columns, columns 0 and 2 are listed and 1 and 3 are not.
        for (int16_t c = 0; c < view_->ColumnCount(); ++c) {
            bool key = false;
            for (int16_t f = 0; f < index->FieldCount(); ++f)
                key = key || index->Fields(f) == c;
            view_->Columns(c)->Listed = key;
        }
    } else {
        // Without a generic index there is no key to go by, so the whole record is shown.
        for (int16_t c = 0; c < view_->ColumnCount(); ++c)
            view_->Columns(c)->Listed = true;
    }
    grid_->SetTable(view_.get());
    // Mouse events of a scrolling widget are delivered to its viewport, so a filter on the grid
    // itself would not see the clicks.
    grid_->viewport()->installEventFilter(this);
    // The width starts with room for a vertical scroll bar and gains the column widths, then 2 for
    // the layout's margins. A 16 pixel bar with columns of 80 and 120 gives 17 + 200 + 2 = 219.
    int width = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 1;
    for (int c = 0; c < grid_->columnCount(); ++c)
        width += grid_->columnWidth(c);
    resize(width + 2, height());
}

// The view is a member and is destroyed before the QDialog base deletes the child widgets, so the
// grid would otherwise outlive the view it points to.
TLookupForm::~TLookupForm() { grid_->SetTable(nullptr); }

// Selected is a pointer to the view's record, not a copy, and is null when the view is empty. The
// caller reads it while the popup still exists.
void TLookupForm::SelectCurrent()
{
    Selected = view_->Current();
    accept();
}

void TLookupForm::keyPressEvent(QKeyEvent *E)
{
    if (E->key() == Qt::Key_Escape) {
        // btnLookupClick ignores the dialog result and looks only at Selected, so clearing it is
        // what makes Escape leave the fields unchanged.
        Selected = nullptr;
        reject();
    } else if (E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter) {
        SelectCurrent();
    } else {
        QDialog::keyPressEvent(E);
    }
}

void TLookupForm::mousePressEvent(QMouseEvent *E)
{
    // A click outside the popup takes the highlighted record.
    if (!rect().contains(E->position().toPoint())) {
        SelectCurrent();
        return;
    }
    QDialog::mousePressEvent(E);
}

bool TLookupForm::eventFilter(QObject *Watched, QEvent *E)
{
    if (Watched == grid_->viewport() && E->type() == QEvent::MouseButtonRelease) {
        // The selection is queued and the release is passed on, so the grid finishes handling the
        // click before the current record is read and the dialog closes.
        QMetaObject::invokeMethod(this, [this] { SelectCurrent(); }, Qt::QueuedConnection);
        return false;
    }
    return QDialog::eventFilter(Watched, E);
}

// ---- TChildForm

TChildForm::TChildForm(QWidget *AOwner, QPushButton *AButton, TMDataBase *ADatabase, TMTable *ATable,
                       std::unique_ptr<TMTableView> AView, std::unique_ptr<TMTableView> AChildView,
                       std::unique_ptr<TMTableView> AMasterView, TMTableRelation *ARelation, bool AModalEntry)
    : TFMDIChild(AOwner, WindowIDs::None), button_(AButton), database_(ADatabase), table_(ATable),
      masterView_(std::move(AMasterView)), childView_(std::move(AChildView)), view_(std::move(AView)),
      relation_(ARelation), modalEntry_(AModalEntry)
{
    SetBorderIcons(biSystemMenu);
    setWindowTitle(ToQ(view_->Name));
    setGeometry(10, 10, 285, 282);
    setMinimumSize(285, 282);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *pnlMain = new QWidget(this);
    auto *mainLayout = new QVBoxLayout(pnlMain);
    mainLayout->setContentsMargins(4, 4, 4, 4);
    nb_ = new QStackedWidget(pnlMain);
    grid_ = new TMDBGrid(nb_);
    grid_->ReadOnly = true;
    QFont bold = grid_->font();
    bold.setBold(true);
    grid_->setFont(bold);
    nb_->addWidget(grid_); // "ListView"
    sbFields_ = new QScrollArea(nb_);
    sbFields_->setWidget(new QWidget);
    // The page keeps the size that BuildDetailPage gives it, and the area scrolls when the window
    // is smaller.
    sbFields_->setWidgetResizable(false);
    nb_->addWidget(sbFields_); // "DetailView"
    mainLayout->addWidget(nb_, 1);
    auto *panel1 = new QScrollArea(pnlMain);
    panel1->setFrameShape(QFrame::NoFrame);
    panel1->setFixedHeight(78);
    lbExpressions_ = new QListWidget;
    lbExpressions_->setFrameShape(QFrame::NoFrame);
    QPalette face = lbExpressions_->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    lbExpressions_->setPalette(face);
    // The list never scrolls itself: RefreshExpressions sizes it to its full contents and the
    // surrounding panel does the scrolling.
    lbExpressions_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbExpressions_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panel1->setWidget(lbExpressions_);
    panel1->setWidgetResizable(false);
    panel1_ = panel1;
    pnlMain_ = pnlMain;
    splitter_ = new TInverseResizePanel(pnlMain);
    splitter_->setFixedHeight(2);
    splitter_->SetOrientation(poHorizontal);
    splitter_->SetResizePanel(panel1);
    splitter_->ClipTop = 40;
    splitter_->setCursor(Qt::SplitVCursor);
    splitter_->setAutoFillBackground(true);
    QPalette gray = splitter_->palette();
    gray.setColor(QPalette::Window, Qt::gray);
    splitter_->setPalette(gray);
    mainLayout->addWidget(splitter_);
    mainLayout->addWidget(panel1);
    // The panel and the splitter are watched together: eventFilter releases the panel's height for
    // a drag and pins it again afterwards.
    panel1->installEventFilter(this);
    splitter_->installEventFilter(this);
    outer->addWidget(pnlMain, 1);

    pnlControls_ = new QWidget(this);
    pnlControls_->setFixedHeight(52);
    outer->addWidget(pnlControls_);
    btnView = new QPushButton(QStringLiteral("&Table"), pnlControls_);
    btnView->setGeometry(5, 27, 70, 21);
    btnPrint = new QPushButton(QStringLiteral("&Print"), pnlControls_);
    btnPrint->setGeometry(80, 27, 70, 21);
    pnlRightBtns_ = new QWidget(pnlControls_);
    btnOK = new QPushButton(QStringLiteral("OK"), pnlRightBtns_);
    btnOK->setGeometry(4, 27, 70, 21);
    btnOK->hide();
    btnClose = new QPushButton(QStringLiteral("&Close"), pnlRightBtns_);
    btnClose->setGeometry(6, 27, 70, 21);
    btnRelations = new QPushButton(QStringLiteral("&Details..."), pnlRightBtns_);
    btnRelations->setGeometry(6, 3, 70, 21);
    int rightWidth = 82;

    // The detail page comes first, matching the button text "&Table": the caption names the page a
    // click leads to. btnViewClick and navNotify read this caption to know which page is up.
    nb_->setCurrentWidget(sbFields_);
    nav_ = new TMDBNav(pnlControls_);
    nav_->setGeometry(5, 1, 187, 21);
    nav_->SetButtonHeight(19);
    // A view-only window gets just the four moving buttons, so no edit, insert, delete or undo can
    // start from the navigator.
    if (ViewOnly)
        nav_->SetVisibleButtons(NavigateButton(nbFirst) | NavigateButton(nbPrior) | NavigateButton(nbNext) |
                                NavigateButton(nbLast));
    nav_->OnNotify = [this](TMDBNav *, TMDBNavBtn Button) { navNotify(Button); };

    if (modalEntry_) {
        nav_->hide();
        btnPrint->hide();
        btnView->hide();
        // One button row goes away, leaving 52 - 25 = 27 pixels. OK sits at x = 4 and Cancel at 70
        // + 8 = 78, both at y = 2, and the right-hand panel becomes 70 + 70 + 12 = 152 wide.
        pnlControls_->setFixedHeight(52 - (21 + 4));
        rightWidth = btnClose->width() + btnOK->width() + 12;
        btnClose->move(btnOK->width() + 8, 27 - (21 + 4));
        btnClose->setText(QStringLiteral("Cancel"));
        btnOK->move(4, btnClose->y());
        btnOK->show();
    }
    pnlRightBtns_->setGeometry(0, 0, rightWidth, pnlControls_->height());
    auto placeRight = [this] { pnlRightBtns_->move(pnlControls_->width() - pnlRightBtns_->width(), 0); };
    // The right-hand buttons have no layout, so each later resize of the panel has to move them;
    // eventFilter does that, and the call below only sets the first position.
    pnlControls_->installEventFilter(this);
    placeRight();

    connect(btnView, &QPushButton::clicked, this, [this] { Guarded([this] { btnViewClick(); }); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { Guarded([this] { btnPrintClick(); }); });
    connect(btnRelations, &QPushButton::clicked, this, [this] { Guarded([this] { btnRelationsClick(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { Guarded([this] { Close(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            // The same button is Cancel in an entry window and Close elsewhere. The flag tells
            // Close() to skip posting, which it would do otherwise.
            if (modalEntry_)
                leftWithCancel_ = true;
            Close();
        });
    });

    // The view must be attached before the pages are built and the first expressions drawn, since
    // each of these steps reads it.
    nav_->SetTable(view_.get());
    grid_->SetTable(view_.get());
    BuildDetailPage();
    BuildRelationsPopup();
    // The address of linkKey_ identifies this link; the destructor passes the same address to
    // remove it, so the callback cannot run on a destroyed window.
    view_->AddDataLink(&linkKey_, [this](TMTableView *, int16_t Event) {
        if (Event == deDataChanged)
            RefreshExpressions();
    });
    // The link reports only later changes, so the first fill is done by hand.
    RefreshExpressions();
}

TChildForm::~TChildForm()
{
    // An edit still open at destruction is dropped, not stored. Errors are swallowed because an
    // exception leaving a destructor would end the program.
    if (view_ && IsEditing()) {
        try {
            view_->Cancel();
            if (!modalEntry_)
                UndoOwnTransaction();
        } catch (...) {
        }
    }
    if (view_)
        view_->RemoveDataLink(&linkKey_);
    // The widgets are deleted only later, by the QWidget base, so each one has to let go of the
    // view before it is reset below.
    grid_->SetTable(nullptr);
    nav_->SetTable(nullptr);
    for (TMDBEdit *edit : sbFields_->widget()->findChildren<TMDBEdit *>())
        edit->SetTable(nullptr);
    for (TMDBCheckBox *box : sbFields_->widget()->findChildren<TMDBCheckBox *>())
        box->SetTable(nullptr);
    for (TMDBLabel *label : sbFields_->widget()->findChildren<TMDBLabel *>())
        label->SetTable(nullptr);
    // In a related window view_ is a query built over masterView_ by raw pointer, so the query has
    // to go first.
    view_.reset();
    masterView_.reset();
    childView_.reset();
    // The button may be gone or may already point to another window; its link is cleared only
    // while it still refers to this one.
    if (auto *button = qobject_cast<TFormBitBtn *>(button_.data()))
        if (button->ChildForm == this)
            button->ChildForm = nullptr;
}

void TChildForm::AttachFrame()
{
    // Related and modal-entry windows are dialogs of their own.
    if (button_)
        TFMDIChild::AttachFrame();
}

// Qt does not support exceptions passing through its signal and event delivery, so the button and
// key handlers run their work through here. An exception ends the action at the point where it was
// thrown.
void TChildForm::Guarded(const std::function<void()> &Action)
{
    try {
        Action();
    } catch (const std::exception &e) {
        HandleFormException(e);
    } catch (...) {
        HandleUnknownFormException();
    }
}

bool TChildForm::eventFilter(QObject *Watched, QEvent *E)
{
    if (Watched == splitter_ && E->type() == QEvent::MouseButtonRelease) {
        // The splitter sets the panel's geometry itself: free the height for it.
        panel1_->setMinimumHeight(0);
        // A fixed height means equal minimum and maximum, so both are opened. The resize that
        // follows pins the new height again; the comparison with the minimum height in the next
        // branch skips resizes to a height already pinned.
        panel1_->setMaximumHeight(QWIDGETSIZE_MAX);
    } else if (Watched == panel1_ && E->type() == QEvent::Resize &&
               panel1_->height() != panel1_->minimumHeight()) {
        // The splitter sized the panel: the layout keeps that height.
        panel1_->setFixedHeight(std::max(0, panel1_->height()));
    } else if (Watched == pnlControls_ && E->type() == QEvent::Resize) {
        pnlRightBtns_->move(pnlControls_->width() - pnlRightBtns_->width(), 0);
    } else if (E->type() == QEvent::KeyPress && qobject_cast<TMDBEdit *>(Watched)) {
        // Typing into a field starts editing; the key then reaches the edit.
        auto *key = static_cast<QKeyEvent *>(E);
        // The letter A gives 65 and starts editing, while Tab (9), Enter (13) and a bare Shift (0)
        // do not. Combinations with Alt or Ctrl are left alone so shortcuts keep working on a
        // record that is only being browsed.
        const int vk = VirtualKey(key->key());
        if (vk >= 32 && vk <= 250 && !(key->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) && !ViewOnly &&
            !IsEditing())
            Guarded([this] { nav_->ClickButton(nbNavEdit); });
    }
    return TFMDIChild::eventFilter(Watched, E);
}

void TChildForm::resizeEvent(QResizeEvent *E)
{
    TFMDIChild::resizeEvent(E);
    // The list or form keeps at least the splitter's clip height.
    const int room = pnlMain_->height() - panel1_->height() - splitter_->height() - 8;
    // The 8 stands for two 4 pixel gaps. With a main panel of 230, an expression panel of 190 and
    // a splitter of 2, the room is 30, below the clip height of 40; the panel shrinks to 230 - 40
    // - 4 - 2 - 4 = 180, which leaves exactly 40.
    if (room < splitter_->ClipTop)
        panel1_->setFixedHeight(std::max(0, pnlMain_->height() - splitter_->ClipTop - 4 - splitter_->height() - 4));
}

void TChildForm::showEvent(QShowEvent *E)
{
    TFMDIChild::showEvent(E);
    // In a view-only window the field controls are disabled, so the focus is not forced onto one.
    if (firstControl_ && firstControl_->isEnabled())
        firstControl_->setFocus();
}

// An appended record counts as editing too; code that must tell the two apart tests vsInserting
// itself.
bool TChildForm::IsEditing() const { return view_ && (view_->State & (vsEditing | vsInserting)); }

TInterpreterMainForm *TChildForm::MainForm() const
{
    // A related or entry window has another record window as its parent, so the search climbs
    // several levels. On null, navNotify skips its check of the other table windows.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *main = qobject_cast<TInterpreterMainForm *>(w))
            return main;
    return nullptr;
}

// True for a column on the child side of the relation this window was opened through; windows
// without a relation have none.
bool TChildForm::IsChildColumn(int16_t Column) const
{
    if (!relation_)
        return false;
    for (int16_t f = 0; f < relation_->FieldCount(); ++f)
        if (relation_->ChildFields(f) == Column)
            return true;
    return false;
}

// The counterpart for the parent side, used when this window enters a missing parent record.
bool TChildForm::IsParentColumn(int16_t Column) const
{
    if (!relation_)
        return false;
    for (int16_t f = 0; f < relation_->FieldCount(); ++f)
        if (relation_->ParentFields(f) == Column)
            return true;
    return false;
}

int TChildForm::ComputeRowHeight() const
{
    const int systemHeight = QFontMetrics(QApplication::font()).height();
    const int formHeight = fontMetrics().height();
    // A quarter of the smaller font height is added as spacing. With both fonts 16 high the row is
    // 4 + 16 + 4 + 4 = 28; the division drops any remainder.
    return std::min(systemHeight, formHeight) / 4 + formHeight + 4 * 1 + 4;
}

void TChildForm::BuildDetailPage()
{
    QWidget *page = sbFields_->widget();
    const QFontMetrics fm = fontMetrics();
    // Column widths are counted in characters, so an average over the 26 capitals turns them into
    // pixels. The minimum of 1 keeps the widths from collapsing to zero.
    const int avg = std::max(1, fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")) / 26);
    int captionWidth = 0;
    // All captions are measured before the first one is placed, so that every control can start at
    // the same left edge.
    for (int16_t i = 0; i < view_->ColumnCount(); ++i)
        captionWidth = std::max(captionWidth, fm.horizontalAdvance(ToQ(view_->ColumnName(i))));
    rowHeight_ = ComputeRowHeight();
    int right = 0;
    for (int16_t i = 0; i < view_->ColumnCount(); ++i) {
        auto *caption = new QLabel(ToQ(view_->ColumnName(i)), page);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        caption->setGeometry(5, i * rowHeight_ + 12, captionWidth, fm.height());
        const int left = captionWidth + 10;
        // Under a master record the child key columns are fixed, and when entering a parent for a
        // given child the parent key columns are. They get labels, since a typed change would
        // break the link; CopyMasterKey and CopyChildKey fill them.
        if ((masterView_ && IsChildColumn(i)) || (childView_ && IsParentColumn(i))) {
            // Key values fixed by the related record.
            auto *label = new TMDBLabel(page);
            label->FieldNr = i;
            QPalette p = label->palette();
            p.setColor(QPalette::WindowText, QColor(0, 0, 128));
            label->setPalette(p);
            label->SetTable(view_.get());
            label->setGeometry(left, i * rowHeight_ + 12, std::max(3, view_->ColumnWidth(i) + 1) * avg, fm.height());
            right = std::max(right, label->geometry().right());
            continue;
        }
        if (view_->ColumnType(i) == ctBoolean) {
            auto *box = new TMDBCheckBox(page);
            box->FieldNr = i;
            box->SetTable(view_.get());
            box->move(left, i * rowHeight_ + 9);
            box->setEnabled(!ViewOnly);
            // Labels never become the first control, so the focus goes to a field the user can
            // change.
            if (!firstControl_)
                firstControl_ = box;
            right = std::max(right, box->geometry().right());
            continue;
        }
        auto *edit = new TMDBEdit(page);
        edit->SetFieldNr(i);
        edit->SetTable(view_.get());
        // A column 10 characters wide at 8 pixels each gives 11 * 8 = 88; very narrow columns
        // still get three characters.
        const int width = std::max((view_->ColumnWidth(i) + 1) * avg, 3 * avg);
        edit->setGeometry(left, i * rowHeight_ + 9, width, edit->sizeHint().height());
        // Generated numeric columns have size 0: no limit.
        if (view_->ColumnSize(i) > 0)
            edit->setMaxLength(view_->ColumnSize(i));
        // This filter is what lets a key press start editing; check boxes are not given it.
        edit->installEventFilter(this);
        edit->setEnabled(!ViewOnly);
        if (!firstControl_)
            firstControl_ = edit;
        right = std::max(right, edit->geometry().right());
        // A column that belongs to a relation also gets an arrow button, which remembers the
        // relation and the edit beside it for btnLookupClick.
        if (TMTableRelation *relation = ColumnRelation(*database_, *table_, i)) {
            auto *combo = new TFormComboBtn(page);
            combo->TableRelation = relation;
            combo->EditBox = edit;
            combo->setArrowType(Qt::DownArrow);
            combo->setGeometry(captionWidth + width + 11, edit->y(), std::max(8, edit->height() - 4), edit->height());
            combo->setEnabled(!ViewOnly);
            connect(combo, &QToolButton::clicked, this, [this, combo] { Guarded([this, combo] { btnLookupClick(combo); }); });
            right = std::max(right, combo->geometry().right());
        }
    }
    // The scroll area does not resize the page, so its size must cover all rows: five columns at
    // 28 pixels need 5 * 28 + 24 = 164.
    page->resize(right + 10, view_->ColumnCount() * rowHeight_ + 24);
}

void TChildForm::RefreshExpressions()
{
    if (!table_->ExpressionTypes)
        return;
    // The rendered lines land in the table's own Work list, not in this window, so they are copied
    // into the list box straight away.
    RenderExpressionTypes(*view_, *table_->ExpressionTypes);
    lbExpressions_->clear();
    const QFontMetrics fm = lbExpressions_->fontMetrics();
    // A widget inside a scroll area has the viewport as its parent, so the area itself is two
    // steps up.
    auto *box = qobject_cast<QScrollArea *>(lbExpressions_->parentWidget() ? lbExpressions_->parentWidget()->parentWidget()
                                                                          : nullptr);
    int width = box ? box->width() : 0;
    const TStringList &lines = table_->ExpressionTypes->Work;
    for (int i = 0; i < lines.Count(); ++i) {
        const QString text = ToQ(lines.Strings(i));
        width = std::max(width, fm.horizontalAdvance(text) + 10);
        lbExpressions_->addItem(text);
    }
    // Rows count at least 13 pixels each, and an empty list asks for no row height. Three rows of
    // 16 give 3 * 16 + 4 = 52.
    const int itemHeight = lines.Count() > 0 ? std::max(13, lbExpressions_->sizeHintForRow(0)) : 13;
    lbExpressions_->setGeometry(0, 0, width, itemHeight * lines.Count() + 4);
}

void TChildForm::BeginTransaction()
{
    // An entry window opens no transaction, so the code that undoes one is skipped for it too; its
    // new record falls under whatever action the opening window has running.
    if (modalEntry_)
        return;
    static std::mt19937 random{std::random_device{}()};
    auto pick = [](int Below) { return std::uniform_int_distribution<int>(0, Below - 1)(random); };
    // The random numbers only serve to tell transaction names apart. The first and last lie in 0
    // to 98 and the middle one in 0 to 9998.
    const std::string name = "DB TRNSACT " + std::to_string(pick(99)) + " " + std::to_string(pick(9999)) + " " +
                             std::to_string(pick(99));
    transactionLevel_ = database_->BeginAtomicAction(name);
    // UndoOwnTransaction compares this level with the database's level at that time, so it has to
    // be read right after the start.
    transactionLevel_ = database_->Level;
}

void TChildForm::UndoOwnTransaction()
{
    // Only the window's own transaction is taken back: another window's action on top of it stays.
    if (transactionLevel_ > 0 && database_->Level == transactionLevel_)
        database_->Undo();
    // The level is forgotten even when nothing was undone, so a second call does nothing. If this
    // window began at level 2 and the database now stands at 3, the test above fails and only this
    // reset happens.
    transactionLevel_ = 0;
}

void TChildForm::CopyMasterKey()
{
    if (!relation_ || !masterView_ || !masterView_->Current())
        return;
    std::vector<int16_t> columns;
    std::vector<std::string> texts;
    for (int16_t f = 0; f < relation_->FieldCount(); ++f) {
        // The master's parent column supplies the text for the child column at the same place in
        // the relation: with the pair parent 0 and child 2, a master key "17" goes into column 2.
        // The record must already be appended, as AssignTexts writes to the current one.
        columns.push_back(relation_->ChildFields(f));
        texts.push_back(masterView_->Current()->GetFieldText(relation_->ParentFields(f)));
    }
    AssignTexts(*view_, columns, texts);
    view_->NotifyDataChanged();
}

// The opposite direction of CopyMasterKey: the key of the waiting child record is written into the
// new parent record.
void TChildForm::CopyChildKey()
{
    if (!relation_ || !childView_ || !childView_->Current())
        return;
    std::vector<std::string> texts;
    for (int16_t f = 0; f < relation_->FieldCount(); ++f)
        texts.push_back(childView_->Current()->GetFieldText(relation_->ChildFields(f)));
    AssignTexts(*view_, ParentFields(*relation_), texts);
    view_->NotifyDataChanged();
}

void TChildForm::navNotify(int Button)
{
    switch (Button) {
    case nbNavFirst:
    case nbNavPrior:
    case nbNavNext:
    case nbNavLast:
        // PostChanges either returns true or throws, so when a post is refused the record pointer
        // does not move and the edited record stays current.
        if (PostChanges()) {
            if (Button == nbNavFirst)
                view_->First();
            else if (Button == nbNavPrior)
                view_->Prior();
            else if (Button == nbNavNext)
                view_->Next();
            else
                view_->Last();
        }
        break;
    case nbNavEdit:
        // The edit button works as a switch: pressed during an edit, it stores the record. In an
        // entry window that also finishes the dialog, with Accepted as the sign for
        // ShowMasterEntryWindow that the parent now exists.
        if (IsEditing()) {
            PostChanges();
            if (modalEntry_) {
                modalResult_ = QDialog::Accepted;
                QDialog::done(modalResult_);
            }
            break;
        }
        if (TInterpreterMainForm *main = MainForm(); main && !main->TableWindowsCommitted()) {
            UserDialogs().MessageDlg("Cannot enter edit mode. Please commit changes in the other Table Windows.",
                                     mtInformation, mbOK);
            // The exception also stops code that pressed this button itself, such as the lookup,
            // before it changes a record.
            throw EAbort();
        }
        // The transaction opens before the view changes state, so that undoing it covers
        // everything done by this edit.
        BeginTransaction();
        if (!view_->Current())
            view_->First();
        // Still no record after First() means the view is empty, so editing turns into adding a
        // first record, with the master's key filled in.
        if (!view_->Current()) {
            view_->Append();
            CopyMasterKey();
        } else {
            view_->Edit();
        }
        // The caption "&Form" means the list is showing; the field controls are on the other page,
        // so it is brought up.
        if (btnView->text() == QStringLiteral("&Form"))
            btnViewClick();
        // If the user is already in a field, by typing or through a lookup, the focus stays there.
        if (firstControl_ && !qobject_cast<TMDBEdit *>(QApplication::focusWidget()) &&
            !qobject_cast<TMDBCheckBox *>(QApplication::focusWidget()))
            firstControl_->setFocus();
        break;
    case nbNavInsert:
        if (PostChanges()) {
            BeginTransaction();
            view_->Append();
            // The key is copied after Append(), because only then is the new record the current
            // one.
            CopyMasterKey();
            if (btnView->text() == QStringLiteral("&Form"))
                btnViewClick();
            if (firstControl_)
                firstControl_->setFocus();
        }
        break;
    case nbNavDelete:
        // A record that was never posted has nothing to delete, so the insert is simply cancelled.
        if (view_->State & vsInserting) {
            view_->Cancel();
            if (!modalEntry_)
                UndoOwnTransaction();
            break;
        }
        if (TMRecord *record = view_->Current()) {
            // Without undo a refused delete could not be taken back: ask before deleting.
            if (!database_->UndoEnabled && CascadeCount(*database_, *table_, *record) > 1 &&
                UserDialogs().MessageDlg(
                    "Deleting this record will also delete the associated child records !\r\rDelete ?",
                    mtConfirmation, mbYesNo) != mrYes)
                break;
            // Updates are held back during the cascade, and both the normal path and the error
            // path must call EndUpdate to keep the pair balanced.
            database_->BeginUpdate();
            try {
                BeginTransaction();
                int count = 0;
                CascadeDelete(*database_, *table_, record, count);
                // The deleted record counts as well, so more than 1 means that children went with
                // it: a record with two children gives 3. With undo available the question comes
                // after the deletion, and any answer but yes takes it back.
                if (count > 1 && database_->UndoEnabled &&
                    UserDialogs().MessageDlg(
                        "Deleting this record will also delete the associated child records !\r\rDelete ?",
                        mtConfirmation, mbYesNo) != mrYes)
                    UndoOwnTransaction();
            } catch (...) {
                database_->EndUpdate();
                throw;
            }
            database_->EndUpdate();
            PostChanges();
        }
        break;
    case nbNavUndo:
        // An unfinished edit is dropped without asking; only with nothing being edited does the
        // button offer to roll back stored work.
        if (IsEditing()) {
            view_->Cancel();
            if (!modalEntry_)
                UndoOwnTransaction();
        } else if (modalEntry_) {
            if (UserDialogs().MessageDlg("Do you want to rollback the current transaction ?", mtConfirmation,
                                         mbYesNo) == mrYes) {
                // Rejected makes ShowMasterEntryWindow return false, and the opening window then
                // aborts its own post.
                modalResult_ = QDialog::Rejected;
                QDialog::done(modalResult_);
            }
        } else if (UserDialogs().MessageDlg("Do you want to rollback the last transaction ?", mtConfirmation,
                                            mbYesNo) == mrYes) {
            database_->Undo();
            transactionLevel_ = 0;
        }
        break;
    default:
        break;
    }
}

bool TChildForm::PostChanges()
{
    // A view-only window has nothing to store, yet callers such as the moving buttons still need
    // true to go on.
    if (ViewOnly)
        return true;
    // Each round posts and then validates. The loop repeats only after the user has entered a
    // missing parent, and ends by returning true or by an exception.
    for (;;) {
        try {
            if (IsEditing()) {
                view_->NotifyUpdateRecord();
                auto *record = const_cast<TMRecord *>(table_->EditRecord());
                // Only a changed existing record can have children under its old key, so inserts
                // take the plain post below.
                if (!(view_->State & vsInserting) && record && table_->EditCopy()) {
                    // Both states are kept as separate copies: old to find the children and the
                    // restored record, typed to give the user's input back after a failure.
                    std::unique_ptr<TMRecord> old = table_->EditCopy()->Clone();
                    std::unique_ptr<TMRecord> typed = record->Clone();
                    // The post and the key update go in together or not at all.
                    const int16_t outer = database_->Level;
                    // True only if a new level was really opened, for example from 1 to 2.
                    // Otherwise there is no level of its own to undo or merge, and both are
                    // skipped.
                    const bool nested = database_->BeginAtomicAction("Key Update") > outer;
                    try {
                        // The post comes first: if it fails, the view is still editing and no
                        // related record has been touched.
                        view_->Post();
                        CascadeKeyUpdate(*database_, *table_, *old, *record);
                    } catch (...) {
                        // No longer editing means the post went through and the key update failed,
                        // so the level is undone. If the post itself failed, the edit is still
                        // open and the level is only merged away further down.
                        if (nested && !IsEditing()) {
                            database_->Undo();
                            // The undo put the record back as it was: edit it again there.
                            const int16_t pos = FindMatching(*table_, *old);
                            // FindMatching gives a position in the table, which is translated into
                            // a position in this view; -1 stands for not found and skips the
                            // return to editing.
                            const int16_t at = pos >= 0 ? view_->IndexOf(table_->Records(pos)) : int16_t(-1);
                            if (at >= 0)
                                view_->MoveTo(at);
                            if (at >= 0 && view_->Current()) {
                                // Editing is reopened and the typed values are put back, so the
                                // user can correct them without entering everything again.
                                view_->Edit();
                                view_->AssignCurrent(*typed);
                                view_->NotifyDataChanged();
                            }
                        } else if (nested) {
                            database_->MergeAtomicActions(outer);
                        }
                        // The rethrown error reaches the outer handler below when it is a
                        // reference violation, and leaves the method otherwise.
                        throw;
                    }
                    // Merging joins the post and its key updates to the surrounding action, so one
                    // undo takes them back together.
                    if (nested)
                        database_->MergeAtomicActions(outer);
                } else {
                    view_->Post();
                }
            }
            // An entry window leaves the check of the whole database to the window that opened it,
            // whose loop validates after the parent has been added.
            if (!modalEntry_)
                database_->ValidateAll();
            return true;
        } catch (const EMemDBExtendedReferenceViolation &e) {
            const TMTableRelation *relation = e.Relation;
            // The table number is checked against the range before the name is taken; otherwise
            // the name in the question stays empty.
            const std::string parent = relation && relation->ParentTable >= 0 &&
                                               relation->ParentTable < database_->TableCount()
                                           ? database_->Tables(relation->ParentTable)->Name
                                           : std::string();
            const std::string question = std::string(e.what()) + "\r\rShow " + parent + " window?";
            if (relation && UserDialogs().MessageDlg(question, mtConfirmation, mbYesNo) == mrYes) {
                // The record is stored despite the missing parent, so that the entry window can
                // find it and take over its key. Checking is resumed on both paths, as the
                // suspension would otherwise outlast this call.
                database_->SuspendChecks();
                try {
                    view_->Post();
                } catch (...) {
                    database_->ResumeChecks(true);
                    throw;
                }
                database_->ResumeChecks(true);
                TMRecord *posted = view_->Current();
                if (!ShowMasterEntryWindow(const_cast<TMTableRelation *>(relation), posted)) {
                    if (modalEntry_) {
                        modalResult_ = QDialog::Rejected;
                    } else if (view_->Current()) {
                        // Without the parent the record may not stay as it is, so it is opened for
                        // editing again and the abort stops whatever asked for the post.
                        view_->Edit();
                    }
                    throw EAbort();
                }
                // The record is posted by now, so the next round normally goes on to validation.
                // If another parent is missing, that raises a new violation and the question comes
                // up again for it.
                continue;
            }
            // The violation may have come from validation after a finished post, so the view is
            // put back into editing for the user to correct the key.
            if (!IsEditing() && view_->Current())
                view_->Edit();
            throw EAbort();
        }
    }
}

bool TChildForm::ShowMasterEntryWindow(TMTableRelation *Relation, TMRecord *Record)
{
    TMTable *parent = database_->Tables(Relation->ParentTable);
    TMTable *child = database_->Tables(Relation->ChildTable);
    std::unique_ptr<TMTableView> parentView = TMTableView::Create(parent->Name, parent);
    std::unique_ptr<TMTableView> childView = TMTableView::Create(child->Name, child);
    try {
        // The private child view is placed on the record that lacks its parent, because
        // CopyChildKey reads the key from that view's current record.
        const int16_t pos = Record ? childView->IndexOf(Record) : int16_t(-1);
        if (pos >= 0)
            childView->MoveTo(pos);
    } catch (const EMemDB &) {
    }
    TChildForm *form = TFBasic::Create<TChildForm>(this, nullptr, database_, parent, std::move(parentView),
                                                   std::move(childView), nullptr, Relation, true);
    // The form also has a Qt parent, but this owner deletes it on return, together with the views
    // it took over.
    std::unique_ptr<TChildForm> owner(form);
    form->setWindowFlag(Qt::Window);
    // The order matters: CopyChildKey writes to the current record, which has to be the appended
    // one.
    form->view_->Append();
    form->CopyChildKey();
    CentreOnScreen(form);
    const int result = ExecModal(form);
    return result == QDialog::Accepted;
}

void TChildForm::Close()
{
    if (button_) {
        // If the post is refused, the exception leaves here and the window stays open with its
        // input.
        PostChanges();
        if (auto *button = qobject_cast<TFormBitBtn *>(button_.data()))
            if (button->ChildForm == this)
                button->ChildForm = nullptr;
        // The button's pointer is cleared before this, and the method returns at once so that
        // nothing of the window is used afterwards.
        Free();
        return;
    }
    if (modalEntry_) {
        // Cancel posts nothing; the record still being inserted is cancelled by the destructor.
        if (leftWithCancel_) {
            modalResult_ = QDialog::Rejected;
        } else {
            PostChanges();
            modalResult_ = QDialog::Accepted;
        }
    } else {
        PostChanges();
        // pmRelationsClick does not look at the result, so this value only ends the dialog.
        modalResult_ = QDialog::Rejected;
    }
    QDialog::done(modalResult_);
}

void TChildForm::btnViewClick()
{
    // Both notifications run before the pages are switched, so input from one page is in the
    // record when the other is shown.
    view_->NotifyUpdateRecord();
    view_->NotifyDataChanged();
    if (btnView->text() == QStringLiteral("&Table")) {
        btnView->setText(QStringLiteral("&Form"));
        nb_->setCurrentWidget(grid_);
    } else {
        btnView->setText(QStringLiteral("&Table"));
        nb_->setCurrentWidget(sbFields_);
    }
}

void TChildForm::btnPrintClick()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter(&printer);
    const QRect page = painter.viewport();
    // The smaller ratio is used for both directions, so the whole window fits undistorted: a 4800
    // by 6600 page and a 300 by 300 window give 16 and 22, and 16 is taken.
    const double scale = std::min(double(page.width()) / width(), double(page.height()) / height());
    painter.scale(scale, scale);
    render(&painter);
}

// ---- relations

std::string TChildForm::RelationCaption(const TMDataBase &Db, const TMTableRelation &Relation)
{
    // The result looks like "Orders (Customer, Year)": the child table, then its key columns in
    // the relation's order.
    const TMTable *child = Db.Tables(Relation.ChildTable);
    std::string caption = child->Name + " (";
    for (int16_t f = 0; f < Relation.FieldCount(); ++f) {
        if (f > 0)
            caption += ", ";
        caption += child->ColumnName(Relation.ChildFields(f));
    }
    return caption + ")";
}

std::string TChildForm::KeyText(const TMTable &Table, const TMRecord &Record)
{
    std::string text;
    // The first index decides which fields make up the key; a table without a generic one shows
    // all its columns. A two-field key reads like "17,4".
    auto *index = dynamic_cast<TMGenericIndex *>(Table.IndexCount() > 0 ? Table.Indexes(0) : nullptr);
    const int16_t n = index ? index->FieldCount() : Table.ColumnCount();
    for (int16_t f = 0; f < n; ++f) {
        if (f > 0)
            text += ",";
        text += Record.GetFieldText(index ? index->Fields(f) : f);
    }
    return text;
}

void TChildForm::BuildRelationsPopup()
{
    pmRelations_ = new QMenu(this);
    TMSearchObj search;
    int count = 0;
    // The search object keeps the position between calls, so the same one must be passed until
    // null ends the loop.
    while (TMTableRelation *relation = FindRelationByParent(*database_, search, table_->Number)) {
        ++count;
        if (!relation->IsForeignKey)
            continue;
        QAction *item = pmRelations_->addAction(ToQ(RelationCaption(*database_, *relation)));
        // The counter includes relations that are skipped, so the numbers can have gaps: if the
        // second of three is no foreign key, the entries carry 1 and 3. The click itself uses the
        // captured relation.
        item->setData(count);
        connect(item, &QAction::triggered, this,
                [this, relation] { Guarded([this, relation] { pmRelationsClick(relation); }); });
    }
    btnRelations->setVisible(!pmRelations_->isEmpty() && !modalEntry_);
}

void TChildForm::btnRelationsClick()
{
    pmRelations_->popup(btnRelations->mapToGlobal(QPoint(0, btnRelations->height())));
}

void TChildForm::pmRelationsClick(TMTableRelation *Relation)
{
    // An open edit could still change the key, so related records are shown only for a stored
    // record.
    if (IsEditing())
        return;
    TMRecord *current = view_->Current();
    if (!current) {
        UserDialogs().MessageDlg("Cannot display related window. The master record is missing!", mtError, mbOK);
        return;
    }
    TMTable *child = database_->Tables(Relation->ChildTable);
    // The related window gets its own master view of the same table, so it keeps its place
    // independently of this window's view.
    std::unique_ptr<TMTableView> master = TMTableView::Create(table_->Name, table_);
    std::unique_ptr<TMMasterDetailQuery> query = TMMasterDetailQuery::Create(child->Name, master.get(), child);
    for (int16_t f = 0; f < Relation->FieldCount(); ++f)
        query->AddKeyPair(Relation->ParentFields(f), Relation->ChildFields(f));
    const std::string caption = query->Name + " [" + KeyText(*table_, *current) + "]";
    try {
        // The master is placed on the chosen record before the query runs, since the query selects
        // its records by the master's current key. A database error here is ignored and the window
        // opens all the same.
        master->MoveTo(master->IndexOf(current));
        query->Requery(false);
        query->First();
    } catch (const EMemDB &) {
    }
    // The query holds a raw pointer to the master view; moving the owners does not move the
    // objects, so it stays valid, and the new window now keeps both alive.
    TChildForm *form = TFBasic::Create<TChildForm>(this, nullptr, database_, child, std::move(query), nullptr,
                                                   std::move(master), Relation, false);
    std::unique_ptr<TChildForm> owner(form);
    form->setWindowFlag(Qt::Window);
    form->setWindowTitle(ToQ(caption));
    CentreOnScreen(form);
    ExecModal(form);
}

void TChildForm::btnLookupClick(TFormComboBtn *Button)
{
    // While lookupForm_ is set, a further click opens no second popup.
    if (lookupForm_ || !Button || !Button->TableRelation)
        return;
    TMTableRelation *relation = Button->TableRelation;
    // With the focus already in an edit, starting the edit mode below does not send it to the
    // first control.
    if (Button->EditBox)
        Button->EditBox->setFocus();
    TMTable *parent = database_->Tables(relation->ParentTable);
    std::unique_ptr<TMTableView> parentView = TMTableView::Create(parent->Name, parent);
    // Starts editing, or is refused and stops here.
    if (!nav_->Button(nbEdit)->isChecked())
        nav_->ClickButton(nbNavEdit);
    // A refused Edit leaves a browsing record, which the picked key must not reach.
    if (!IsEditing())
        return;
    // The popup opens on the parent that matches the current key texts, or on the first record
    // when none matches. An empty parent table is left alone, as there is no position to move to.
    if (parentView->Current() && view_->Current()) {
        std::vector<std::string> texts;
        for (int16_t f = 0; f < relation->FieldCount(); ++f)
            texts.push_back(view_->Current()->GetFieldText(relation->ChildFields(f)));
        std::unique_ptr<TMRecord> key = MakeKeyRecord(parent, ParentFields(*relation), texts);
        const int16_t pos = FindMatching(*parent, *key);
        parentView->MoveTo(pos >= 0 ? pos : int16_t(0));
    }
    auto *popup = new TLookupForm(this, database_, parent, std::move(parentView));
    std::unique_ptr<TLookupForm> owner(popup);
    lookupForm_ = popup;
    QWidget *edit = Button->EditBox ? static_cast<QWidget *>(Button->EditBox) : Button;
    const QPoint at = edit->mapToGlobal(QPoint(0, 0));
    // The arrow button is as high as its edit, so the list starts at the edit's lower border.
    popup->setGeometry(at.x(), at.y() + Button->height(), popup->width(), 103);
    ExecModal(popup);
    // Null after Escape or with an empty list, and then the record keeps its values.
    if (TMRecord *picked = popup->Selected) {
        view_->NotifyUpdateRecord();
        std::vector<int16_t> columns;
        std::vector<std::string> texts;
        // All fields of the relation are copied, not just the clicked column, so a key of several
        // parts always comes from one parent record.
        for (int16_t f = 0; f < relation->FieldCount(); ++f) {
            columns.push_back(relation->ChildFields(f));
            texts.push_back(picked->GetFieldText(relation->ParentFields(f)));
        }
        AssignTexts(*view_, columns, texts);
        view_->NotifyDataChanged();
    }
}
