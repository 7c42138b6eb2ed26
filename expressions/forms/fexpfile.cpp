/*
 * Lists the entries of an expression file, lets the user tag them or edit them as text, and feeds
 * the selected ones one by one to the classify/qualify window. A run is driven by notices:
 * StartRun takes the edit lock and calls RunNext, which hands one entry to the driver and returns;
 * ExpFileNotify later brings the outcome to WMExpFileNotify, which calls RunNext again or ends the
 * run. State is 0 when idle, 1 while the classify/qualify window is in use outside a run, and 2
 * during a run. List rows and file entries share their indexes.
 */
#include "expressions/forms/fexpfile.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "engine/services.h"
#include "engine/sysinfo.h"
#include "expressions/expexport.h"
#include "expressions/expfile.h"
#include "expressions/forms/expfileproject.h"
#include "expressions/forms/fexpif.h"
#include "grammar/editlock.h"
#include "platform/exceptions.h"
#include "platform/stringlist.h"
#include "ui/listboxes.h"
#include "ui/printpreview.h"
#include "ui/resources.h"
#include "ui/uitext.h"

// The window that receives the notices: the constructor sets it, the destructor clears it, and
// ExpFileNotify drops notices while it is null.
TExpressionFileDialog *ExpressionFileDialog = nullptr;

namespace {

// Borrowed, and possibly null; the window tests it before use. Without a project there is no file
// name and no text editing.
TExpFileProject *project_ = nullptr;

const char *const LockName = "New Expression(s)";

// A tick in a green box: the mark of a tagged expression.
QImage CheckGlyph()
{
    // RGB32 has no alpha channel, so the background is filled with a key colour for ResourceBitmap
    // to make transparent.
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(QColor(128, 0, 128));
    QPainter p(&img);
    p.setPen(QPen(QColor(0, 128, 0), 2));
    p.drawPolyline(QPolygon() << QPoint(3, 8) << QPoint(6, 12) << QPoint(13, 3));
    return img;
}

// A page with lines and a folded corner: the window's icon.
QIcon ExpFileIcon()
{
    if (IconResourceExists("ICO_EXPFILE"))
        return LoadIconResource("ICO_EXPFILE");
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        // The coordinates below are on a 32 by 32 grid: size 16 gives a scale of 0.5, so the
        // corner (27, 30) lands on (13.5, 15).
        p.scale(size / 32.0, size / 32.0);
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygon() << QPoint(5, 2) << QPoint(21, 2) << QPoint(27, 8) << QPoint(27, 30) << QPoint(5, 30));
        p.setPen(QPen(QColor(0, 0, 128), 2));
        for (int y : {10, 15, 20, 25})
            p.drawLine(9, y, 23, y);
        icon.addPixmap(pm);
    }
    return icon;
}

QPixmap ResourceBitmap(const char *Name)
{
    return WithTransparentColor(TResBitmap::CreateFromResource(Name), PurpleColor());
}

std::string Today() { return FromQ(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat)); }

// The list's items at a fixed height, drawn by the window.
class TExpFileDelegate : public QStyledItemDelegate {
public:
    TExpFileDelegate(QObject *Owner, TMultiScrollListBox *List, int Height)
        : QStyledItemDelegate(Owner), list_(List), height_(Height)
    {
    }
    void paint(QPainter *P, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        // The drawing code sets a clip rectangle, font and pen; saving and restoring keeps them
        // from leaking into the next row.
        P->save();
        if (list_->OnDrawItem)
            list_->OnDrawItem(*P, Option.rect, Index.row(), Option.state & QStyle::State_Selected);
        P->restore();
    }
    // A width of 1 keeps the list from scrolling sideways by itself; the drawing shifts the text
    // by ScrollOffset instead.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return QSize(1, height_); }

private:
    TMultiScrollListBox *list_;
    int height_;
};

// Connects the file window to the real classify/qualify window. It opens one when none exists and
// remembers it in owned_; a window opened elsewhere is neither given entries nor closed, because
// Start and CloseOwned act on it only when Owned() holds.
class TProgramExpIfDriver : public TExpIfDriver {
public:
    TProgramExpIfDriver(TExpressionFileDialog &Owner) : owner_(Owner) {}
    bool Exists() override { return Current() != nullptr; }
    bool Owned() override { return Current() && owned_ && Current() == owned_.data(); }
    void Start(const TExpInfo &Entry, bool Automatic) override
    {
        if (!Current()) {
            if (!owner_.IG || !owner_.ExpCache)
                return;
            TFExpIf *w = TFBasic::Create<TFExpIf>(owner_.parentWidget(), *owner_.IG, *owner_.ExpCache);
            w->Steps().OwnedByFileWindow = true;
            owned_ = w;
            w->show();
        }
        if (Owned())
            FExpIf->StartExpression(&Entry, Automatic);
    }
    void CloseOwned() override
    {
        if (Owned()) {
            TFExpIf *w = owned_.data();
            // owned_ is emptied and closing_ set before the first Close, so that calls arriving
            // during the closing already find Exists() and Owned() false for this window.
            owned_.clear();
            closing_ = w;
            // An expression still open is cancelled first; the window then goes.
            if (w->Steps().Step != stEndExpression)
                w->Close();
            // The first Close may already have destroyed the window; the pointer is then null and
            // the second call is left out.
            if (closing_)
                closing_->Close();
        }
    }

private:
    // The classify/qualify window, unless it is the one closed last, which goes once control is
    // back in the event loop.
    TFExpIf *Current() const { return FExpIf && FExpIf != closing_.data() ? FExpIf : nullptr; }

    TExpressionFileDialog &owner_;
    // Both pointers turn null by themselves when their window is destroyed, whoever destroys it.
    QPointer<TFExpIf> owned_;
    QPointer<TFExpIf> closing_;
};

} // namespace

TExpFileProject *ExpFileProject() { return project_; }
void SetExpFileProject(TExpFileProject *Project) { project_ = Project; }

// Runs a modal plain text editor over Lines, one list entry per text line. Cancel leaves Lines as
// it was; OK refills it by splitting at each newline, so an emptied editor gives back one empty
// line rather than none.
bool TExpFileProject::EditText(const std::string &Title, const std::string &Caption, TStringList &Lines)
{
    QDialog d(QApplication::activeWindow());
    d.setWindowTitle(ToQ(Caption.empty() ? Title : Caption));
    auto *edit = new QPlainTextEdit(&d);
    edit->setObjectName("Memo");
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    QStringList text;
    for (int i = 0; i < Lines.Count(); ++i)
        text << ToQ(Lines.Strings(i));
    edit->setPlainText(text.join(QLatin1Char('\n')));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    auto *l = new QVBoxLayout(&d);
    l->addWidget(edit);
    l->addWidget(buttons);
    d.resize(600, 400);
    if (d.exec() != QDialog::Accepted)
        return false;
    Lines.Clear();
    for (const QString &line : edit->toPlainText().split(QLatin1Char('\n')))
        Lines.Add(FromQ(line));
    return true;
}

void ExpFileNotify(int Code)
{
    if (!ExpressionFileDialog)
        return;
    // Busy takes effect before the caller goes on. The other notices are queued, because handling
    // them can close the classify/qualify window, and its own code may still be running when the
    // notice is given.
    if (Code == efnBusy) {
        ExpressionFileDialog->WMExpFileNotify(Code);
        return;
    }
    // The file window can be destroyed before the queued call runs; the pointer is null then, and
    // the notice is dropped.
    QPointer<TExpressionFileDialog> d = ExpressionFileDialog;
    QMetaObject::invokeMethod(
        d.data(),
        [d, Code] {
            if (d)
                d->WMExpFileNotify(Code);
        },
        Qt::QueuedConnection);
}

TExpressionFileDialog::TExpressionFileDialog(QWidget *AOwner, TMG *AIG, TExpCache *AExpCache)
    : TFFileMDIChild(AOwner, WindowIDs::ExpressionFile), IG(AIG), ExpCache(AExpCache),
      expFile_(std::make_unique<TExpFile>()), driver_(std::make_unique<TProgramExpIfDriver>(*this))
{
    ExpressionFileDialog = this;
    setObjectName("ExpressionFileDialog");
    setToolTip(QString());
    setStatusTip("Use the Expression File to speed up the classification and qualification process.");
    Printable = true;
    PrintTitle = "Expression File";
    BmpActive = ResourceBitmap("BMP_ACTIVE");
    // The drawn tick serves only where no bitmap of that name exists.
    if (!BitmapResourceExists("BMP_CHECK"))
        RegisterBitmapResource("BMP_CHECK", CheckGlyph);
    BmpCheck = ResourceBitmap("BMP_CHECK");

    pnlTop = new QLabel(this);
    pnlTop->setObjectName("pnlTop");
    pnlTop->setFrameShape(QFrame::Panel);
    pnlTop->setFrameShadow(QFrame::Raised);
    lbExpressions = new TMultiScrollListBox(this);
    lbExpressions->setObjectName("lbExpressions");
    QFont bold = lbExpressions->ListBox()->font();
    bold.setBold(true);
    lbExpressions->ListBox()->setFont(bold);
    // Row height, mark column and text offset follow from the size of the active mark: a 16 by 16
    // bitmap gives rows of 18 and a margin of 22, and a bold font 14 high then starts (18 - 14) /
    // 2 = 2 below the top of the row.
    const int itemHeight = BmpActive.height() + 2;
    lbExpressions->SetMargin(BmpActive.width() + 6);
    lbExpressions->ListBox()->setItemDelegate(new TExpFileDelegate(this, lbExpressions, itemHeight));
    TextOffset = int16_t((itemHeight - QFontMetrics(bold).height()) / 2);
    lbExpressions->OnListboxClick = [this] { lbExpressionsListboxClick(); };
    lbExpressions->OnListboxDblClick = [this] { ExecuteSelection(); };
    lbExpressions->OnListboxMouseDown = [this](QMouseEvent *E) { lbExpressionsListboxMouseDown(E); };
    lbExpressions->OnDrawItem = [this](QPainter &P, const QRect &R, int I, bool S) {
        lbExpressionsDrawItem(P, R, I, S);
    };
    lbExpressions->ListBox()->setSelectionMode(QAbstractItemView::SingleSelection);

    btnToggleTag = new QPushButton("&Tag", this);
    btnToggleTag->setObjectName("btnToggleTag");
    btnSelect = new QPushButton("&Select", this);
    btnSelect->setObjectName("btnSelect");
    btnSelect->setDefault(true);
    btnClose = new QPushButton("Close", this);
    btnClose->setObjectName("btnClose");
    // One button serves both actions: untagHandler_, set by UpdateState, says which one a click
    // runs. The menu item works the same way.
    connect(btnToggleTag, &QPushButton::clicked, this, [this] { untagHandler_ ? UntagSelected() : TagSelected(); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { ExecuteSelection(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });

    pmExpFile = new QMenu(this);
    pmExpFile->setObjectName("pmExpFile");
    miSelectExp = pmExpFile->addAction("&Select", this, [this] { ExecuteSelection(); });
    miSelectExp->setObjectName("miSelectExp");
    miSeparator1 = pmExpFile->addSeparator();
    miSeparator1->setObjectName("miSeparator1");
    miTagExp = pmExpFile->addAction("&Tag", this, [this] { untagHandler_ ? UntagSelected() : TagSelected(); });
    miTagExp->setObjectName("miTagExp");
    miTagAllExps = pmExpFile->addAction("Tag &All", this, [this] { miTagAllExpsClick(); });
    miTagAllExps->setObjectName("miTagAllExps");
    miTagAllExps->setShortcut(QKeySequence("Ctrl+T"));
    miUntagAllExps = pmExpFile->addAction("U&ntag All", this, [this] { miUntagAllExpsClick(); });
    miUntagAllExps->setObjectName("miUntagAllExps");
    miUntagAllExps->setShortcut(QKeySequence("Ctrl+U"));
    N1 = pmExpFile->addSeparator();
    N1->setObjectName("N1");
    miTextEdit = pmExpFile->addAction("Text &Edit...", this, [this] { miTextEditClick(); });
    miTextEdit->setObjectName("miTextEdit");
    // Adding the actions to the window lets Ctrl+T and Ctrl+U work without the popup menu being
    // open; the context limits them to times when this window or one of its children has the
    // focus.
    for (QAction *a : {miTagAllExps, miUntagAllExps}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnToggleTag);
    buttons->addStretch(1);
    buttons->addWidget(btnSelect);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 4);
    layout->addWidget(pnlTop);
    layout->addWidget(lbExpressions, 1);
    layout->addLayout(buttons);
    resize(420, 300);

    SetModified(false);
    // -1 means no entry. RunIndex is the entry being worked on, RunCursor the one that was last
    // marked as active.
    RunCursor = RunIndex = -1;
    InitState();
    UpdateState();
}

TExpressionFileDialog::~TExpressionFileDialog()
{
    // Gone for the notices first: closing the classify/qualify window cancels its expression.
    if (ExpressionFileDialog == this)
        ExpressionFileDialog = nullptr;
    // An exception must not leave a destructor, so errors from closing are swallowed, and the lock
    // is still released afterwards.
    try {
        if (driver_ && driver_->Owned())
            driver_->CloseOwned();
    } catch (...) {
    }
    ReleaseLock();
}

void TExpressionFileDialog::FormCreate()
{
    SetSizeLimits(346, 0, 170, 0);
    setWindowIcon(ExpFileIcon());
    HelpContext = 2216;
}

// A null driver brings back the program's own. State is worked out again, as the new driver may
// already see an open window.
void TExpressionFileDialog::SetExpIfDriver(std::unique_ptr<TExpIfDriver> Driver)
{
    driver_ = Driver ? std::move(Driver) : std::make_unique<TProgramExpIfDriver>(*this);
    InitState();
    UpdateState();
}

void TExpressionFileDialog::InitState() { State = driver_ && driver_->Exists() ? 1 : 0; }

std::string TExpressionFileDialog::EntryFileName() const
{
    return FileNode && project_ ? project_->EntryFileName(*FileNode) : std::string();
}

bool TExpressionFileDialog::EntryIsDos() const { return FileNode && project_ && project_->EntryIsDos(*FileNode); }

// Gives null outside the file, including for the -1 that FocusedLine returns when no line is
// current.
TExpInfo *TExpressionFileDialog::EntryAt(int Index) const
{
    return Index >= 0 && Index < expFile_->Count() ? &expFile_->Entry(Index) : nullptr;
}

bool TExpressionFileDialog::IsSelected(int Index) const
{
    QListWidgetItem *it = lbExpressions->ListBox()->item(Index);
    return it && it->isSelected();
}

int TExpressionFileDialog::FocusedLine() const { return lbExpressions->ListBox()->currentRow(); }

// Row i shows entry i, and the selection and drawing code relies on that. Each row also carries a
// pointer to its entry, so the list has to be filled again after entries are replaced. Extended
// selection is only for files with a header.
void TExpressionFileDialog::FillList()
{
    lbExpressions->Clear();
    for (int i = 0; i < expFile_->Count(); ++i)
        lbExpressions->AddObject(expFile_->Entries().Strings(i), &expFile_->Entry(i));
    lbExpressions->ListBox()->setSelectionMode(expFile_->HasHeader ? QAbstractItemView::ExtendedSelection
                                                                   : QAbstractItemView::SingleSelection);
}

void TExpressionFileDialog::SelectFirstLine()
{
    QListWidget *l = lbExpressions->ListBox();
    if (l->count() > 0) {
        l->clearSelection();
        l->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    }
}

void TExpressionFileDialog::NewFile(TProjectNode *Entry)
{
    if (Running())
        return;
    RunCursor = RunIndex = -1;
    FileNode = Entry;
    InitState();
    std::string author;
    // The author comes from the project's active grammar, else from the system's user name, else
    // it stays empty.
    if (!project_ || !project_->ActiveGrammarAuthor(author))
        author = SystemInfo ? SystemInfo->UserName : std::string();
    TStringList lines;
    for (const std::string &l : ExpFileTemplate(author, Today()))
        lines.Add(l);
    const bool dos = EntryIsDos();
    expFile_->LoadFromStrings(lines, !dos, dos);
    FillList();
    UpdateState();
    // Offers the template for editing at once; without a node or a project this returns
    // immediately and the template stays listed.
    EditAsText();
}

void TExpressionFileDialog::LoadFromNode(TProjectNode *Entry)
{
    if (Running()) {
        UserDialogs().MessageDlg("The expression file cannot be loaded while the automatic classification is "
                                 "running.",
                                 mtWarning, mbOK);
        return;
    }
    {
        TBusyCursor busy;
        // A guard, so that the first line is selected and the state refreshed even when
        // LoadFromFile throws. The list is empty in that case, and FileNode still names the
        // previous entry, as it is set after the load.
        struct TAfter {
            TExpressionFileDialog *W;
            ~TAfter()
            {
                W->SelectFirstLine();
                W->UpdateState();
            }
        } after{this};
        lbExpressions->Clear();
        if (Entry && project_) {
            const bool dos = project_->EntryIsDos(*Entry);
            expFile_->LoadFromFile(project_->EntryFileName(*Entry), !dos, dos);
            FillList();
        }
        FileNode = Entry;
        SetModified(false);
    }
}

void TExpressionFileDialog::SaveToFile(const std::string &FileName)
{
    if (!FileNode || FileName.empty())
        return;
    TBusyCursor busy;
    struct TAfter {
        TExpressionFileDialog *W;
        ~TAfter()
        {
            W->lbExpressions->ListBox()->viewport()->update();
            W->UpdateState();
        }
    } after{this};
    expFile_->SaveToFile(FileName);
    // The node takes the new name only after the file is written; if the writing throws, the node
    // keeps its old name and the modified mark is not cleared.
    if (project_)
        project_->SetEntryFileName(*FileNode, FileName);
    SetModified(false);
}

void TExpressionFileDialog::NewDocument()
{
    if (Running())
        return;
    RunCursor = RunIndex = -1;
    InitState();
    // The list first: clearing its selection refreshes the state from the file's entries.
    lbExpressions->Clear();
    expFile_->Clear();
    UpdateState();
}

// Only a run in progress blocks closing; State 1 does not.
bool TExpressionFileDialog::CanClose() { return State != 2; }

void TExpressionFileDialog::btnCloseClick()
{
    // An EAbort out of Close is a quiet refusal, so it goes no further than this click.
    try {
        Close();
    } catch (const EAbort &) {
    }
}

void TExpressionFileDialog::SetIG(TMG *AIG)
{
    IG = AIG;
    UpdateState();
}

void TExpressionFileDialog::EditAsText()
{
    if (!FileNode || !project_)
        return;
    // The text as it was before editing, for Cancel. lines, on the other hand, keeps what the user
    // typed, so that the editor opens again with it after a parse error.
    TStringList kept;
    expFile_->SaveToStrings(kept);
    TStringList lines;
    expFile_->SaveToStrings(lines);
    setWindowTitle("Expression File [Editing]");
    // Emptied first, since its rows point to entries that the load below replaces.
    lbExpressions->Clear();
    const bool dos = EntryIsDos();
    for (;;) {
        const bool ok = project_->EditText(EntryFileName(), "Expression File [Editing]", lines);
        // The loop ends when a text parses. OK on a bad text gives the message and then the editor
        // again; Cancel there loads kept instead.
        try {
            expFile_->LoadFromStrings(ok ? lines : kept, !dos, dos);
            break;
        } catch (const EExpFileError &e) {
            UserDialogs().MessageDlg(std::string("Parse error in expression file: ") + e.what(), mtWarning, mbOK);
        }
    }
    setWindowTitle("Expression File [Idle]");
    FillList();
    SetModified(true);
    SelectFirstLine();
    UpdateState();
}

// Works out title, buttons, menu items and tag label afresh from file, list and State, so code
// that changes one of these calls it afterwards.
void TExpressionFileDialog::UpdateState()
{
    const std::string fileName = EntryFileName();
    const bool hasFile = expFile_ && FileNode && !fileName.empty();
    if (!IG)
        setWindowTitle("Expression File [No IG Active]");
    else if (State == 0)
        setWindowTitle("Expression File [Idle]");
    else if (State == 1)
        setWindowTitle("Expression File [Running]");
    else
        setWindowTitle(QString("Expression File [Running %1:%2]").arg(RunDone).arg(RunCount));
    pnlTop->setText(hasFile ? ToQ("Expressions: " + fileName) : QString());
    QListWidget *l = lbExpressions->ListBox();
    const bool hasItems = hasFile && l->count() > 0;
    const int focused = FocusedLine();
    // Needs State 0, so selecting and tagging are off during a run and while the classify/qualify
    // window is in use.
    const bool canSelect = hasItems && focused >= 0 && focused < l->count() && State == 0;
    btnClose->setEnabled(State == 0);
    lbExpressions->SetMouseDisabled(State != 0);
    const bool header = expFile_->HasHeader;
    const bool tagsVisible = hasItems && header;
    btnToggleTag->setVisible(tagsVisible);
    for (QAction *a : {miTagExp, miTagAllExps, miUntagAllExps, miSeparator1})
        a->setVisible(tagsVisible);
    // One expression among the selected lines is enough. In a file with a header, a selection
    // without one must not start a run.
    bool someExpression = false;
    for (int i = 0; i < l->count() && !someExpression; ++i)
        if (IsSelected(i))
            if (TExpInfo *e = EntryAt(i))
                someExpression = e->IsExpression;
    const bool selectable = hasItems && IG && canSelect && (!header || someExpression);
    btnSelect->setEnabled(selectable);
    miSelectExp->setEnabled(selectable);
    TExpInfo *f = canSelect ? EntryAt(focused) : nullptr;
    const bool tagEnabled = f && f->IsExpression;
    btnToggleTag->setEnabled(tagEnabled);
    miTagExp->setEnabled(tagEnabled);
    if (tagsVisible) {
        // The focused line decides for the whole selection: with three expressions selected and
        // the focused one tagged, the button says Untag and takes the tag off all three.
        untagHandler_ = focused >= 0 && expFile_->IsTagged(focused);
        btnToggleTag->setText(untagHandler_ ? "&Untag" : "&Tag");
        miTagExp->setText(untagHandler_ ? "&Untag" : "&Tag");
    }
}

void TExpressionFileDialog::ExecuteSelection()
{
    // Button, menu item and double-click all end here. A double-click is not held back by a
    // disabled button, so the button's state is tested for all of them.
    if (expFile_ && IG && btnSelect->isEnabled())
        StartRun();
}

void TExpressionFileDialog::AfterTagChange()
{
    SetModified(true);
    lbExpressions->ListBox()->viewport()->update();
    UpdateState();
    lbExpressions->ListBox()->setFocus();
}

void TExpressionFileDialog::TagSelected()
{
    bool any = false;
    for (int i = 0; i < lbExpressions->ListBox()->count(); ++i)
        if (IsSelected(i)) {
            any = true;
            // A selection may span lines that are not expressions; these get no tag.
            if (EntryAt(i)->IsExpression)
                expFile_->TagEntry(i);
        }
    if (any)
        AfterTagChange();
}

void TExpressionFileDialog::UntagSelected()
{
    bool any = false;
    for (int i = 0; i < lbExpressions->ListBox()->count(); ++i)
        if (IsSelected(i)) {
            any = true;
            if (EntryAt(i)->IsExpression)
                expFile_->UntagEntry(i);
        }
    if (any)
        AfterTagChange();
}

void TExpressionFileDialog::miTagAllExpsClick()
{
    expFile_->TagAll();
    AfterTagChange();
}

void TExpressionFileDialog::miUntagAllExpsClick()
{
    expFile_->UntagAll();
    AfterTagChange();
}

void TExpressionFileDialog::miTextEditClick()
{
    if (ExpressionFileDialog)
        ExpressionFileDialog->EditAsText();
}

void TExpressionFileDialog::lbExpressionsListboxClick() { UpdateState(); }

void TExpressionFileDialog::lbExpressionsListboxMouseDown(QMouseEvent *E)
{
    if (E->button() != Qt::RightButton || (E->buttons() & Qt::LeftButton))
        return;
    QListWidget *l = lbExpressions->ListBox();
    if (l->count() == 0)
        return;
    // A click below the last line hits no item and gives -1; the last line is taken instead.
    int row = l->row(l->itemAt(E->position().toPoint()));
    if (row < 0)
        row = l->count() - 1;
    // With one line selected, the selection moves to the clicked line. A larger selection stays
    // and only the current line moves, so that the menu can act on the whole group.
    if (l->selectionMode() == QAbstractItemView::ExtendedSelection && l->selectedItems().size() == 1)
        l->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    else
        l->setCurrentRow(row, QItemSelectionModel::NoUpdate);
    UpdateState();
    pmExpFile->popup(E->globalPosition().toPoint());
}

void TExpressionFileDialog::lbExpressionsDrawItem(QPainter &P, const QRect &R, int Index, bool Selected)
{
    QListWidget *l = lbExpressions->ListBox();
    const TExpInfo *e = EntryAt(Index);
    if (!e)
        return;
    const QPalette &pal = l->palette();
    QColor back = pal.color(QPalette::Base), fore = pal.color(QPalette::Text);
    QFont f = l->font();
    const QPixmap *bmp = nullptr;
    bool highlight = Selected;
    // In a file with a header, expressions are drawn plain and can carry a mark, the active one
    // winning over a tag; other lines keep the bold list font and are not highlighted. Without a
    // header, lines are plain and unmarked.
    if (expFile_->HasHeader) {
        if (e->IsExpression) {
            f.setBold(false);
            if (Index == RunIndex)
                bmp = &BmpActive;
            else if (e->Tagged)
                bmp = &BmpCheck;
        } else {
            highlight = false;
        }
    } else {
        f.setBold(false);
    }
    if (highlight) {
        back = pal.color(QPalette::Highlight);
        fore = pal.color(QPalette::HighlightedText);
    }
    if (Selected && Running())
        fore = pal.color(QPalette::Disabled, QPalette::Text);
    P.fillRect(R, back);
    if (bmp)
        P.drawPixmap(R.left() + 2, R.top(), *bmp);
    const int margin = lbExpressions->Margin();
    // Keeps scrolled text out of the mark column: with a margin of 22 and a ScrollOffset of 30,
    // the text starts 8 left of the row and shows only from 22 on.
    P.setClipRect(QRect(R.left() + margin, R.top(), R.width() - margin, R.height()));
    P.setFont(f);
    P.setPen(fore);
    const QFontMetrics fm(f);
    P.drawText(R.left() + margin - lbExpressions->ScrollOffset, R.top() + TextOffset + fm.ascent(),
               ToQ(expFile_->Entries().Strings(Index)));
}

// Repaints at once instead of queueing an update, so the mark is right before the next step of a
// run starts. Usually the margin strip is enough; a row without a valid rectangle repaints the
// whole list. Index -1 is ignored.
void TExpressionFileDialog::RefreshMark(int Index)
{
    if (Index < 0)
        return;
    QListWidget *l = lbExpressions->ListBox();
    QListWidgetItem *it = l->item(Index);
    const QRect r = it ? l->visualItemRect(it) : QRect();
    if (r.isValid())
        l->viewport()->repaint(QRect(r.left(), r.top(), lbExpressions->Margin(), r.height()));
    else
        l->viewport()->repaint();
    SetModified(true);
}

int TExpressionFileDialog::SelectedExpressionCount() const
{
    int n = 0;
    for (int i = 0; i < lbExpressions->ListBox()->count(); ++i)
        if (IsSelected(i) && EntryAt(i) && EntryAt(i)->IsExpression)
            ++n;
    return n;
}

// The selection is the work list of a run. With rows 1, 3 and 4 selected and row 3 not an
// expression, After = 1 gives 4 and After = 4 gives -1; After = -1 starts at row 0. Without a
// header, a selected row counts whatever it holds.
int TExpressionFileDialog::NextCandidate(int After) const
{
    for (int i = After < 0 ? 0 : After + 1; i < lbExpressions->ListBox()->count(); ++i)
        if (IsSelected(i) && EntryAt(i) && (!expFile_->HasHeader || EntryAt(i)->IsExpression))
            return i;
    return -1;
}

void TExpressionFileDialog::StartRun()
{
    if (!IG || State == 1)
        return;
    // Taken before anything else changes, so a lock that throws leaves no half-started run. The
    // token is kept for ReleaseLock.
    EditorLocker->Lock(LockName, true, true);
    lockToken_ = EditorLocker->HolderToken();
    QListWidget *l = lbExpressions->ListBox();
    RunCount = int16_t(l->selectionMode() == QAbstractItemView::ExtendedSelection ? SelectedExpressionCount() : 1);
    RunCursor = RunIndex = -1;
    RunDone = 0;
    SetModified(true);
    // Has to be set before RunNext, which returns at once in another state.
    State = 2;
    l->viewport()->update();
    RunNext();
}

void TExpressionFileDialog::RunNext()
{
    if (!IG)
        return;
    // Pending messages are handled first; they may end the run, hence the second look at State.
    ShellServices().ProcessMessages();
    if (State != 2)
        return;
    // RunIndex moves on while RunCursor still names the previous entry. Repainting that one now
    // removes its active mark, because drawing compares against RunIndex.
    RunIndex = int16_t(NextCandidate(RunIndex));
    RefreshMark(RunCursor);
    QListWidget *l = lbExpressions->ListBox();
    if (RunIndex >= 0) {
        RunCursor = RunIndex;
        ++RunDone;
        // Keeps two earlier lines in view: for entry 7, row 5 is scrolled to the top.
        if (RunIndex > 2)
            l->scrollToItem(l->item(RunIndex - 2), QAbstractItemView::PositionAtTop);
        SetModified(true);
        RefreshMark(RunIndex);
        UpdateState();
        // The step ends here; the next one waits for a stored or cancelled notice. The second
        // argument is true when more than one line is selected.
        driver_->Start(*EntryAt(RunIndex), l->selectedItems().size() > 1);
        return;
    }
    // No candidate is left. State drops to 0 before the window is closed, so that a notice caused
    // by the closing does not find a run to continue; the lock goes last.
    State = 0;
    UpdateState();
    l->viewport()->update();
    CloseOwnedExpIf();
    ReleaseLock();
}

void TExpressionFileDialog::CloseOwnedExpIf()
{
    if (driver_->Owned())
        driver_->CloseOwned();
}

// The token is zeroed, so a second call does nothing. That matters because the end of a run, a
// cancelled run and the destructor all call this.
void TExpressionFileDialog::ReleaseLock()
{
    if (lockToken_ && EditorLocker)
        EditorLocker->UnlockHolder(lockToken_);
    lockToken_ = 0;
}

void TExpressionFileDialog::WMExpFileNotify(int Code)
{
    if (!expFile_)
        return;
    QListWidget *l = lbExpressions->ListBox();
    switch (Code) {
    case efnStored:
        if (Running()) {
            // The finished entry is tagged and repainted before RunNext moves RunIndex on.
            if (RunIndex != -1) {
                expFile_->TagEntry(RunIndex);
                RefreshMark(RunIndex);
            }
            RunNext();
        } else {
            CloseOwnedExpIf();
            State = 0;
            l->viewport()->update();
        }
        break;
    case efnCancelled:
        if (Running()) {
            // The run keeps its edit lock until it ends, so that no other editor works on the
            // grammar between two of its expressions.
            CloseOwnedExpIf();
            ShellServices().ProcessMessages();
            // Asks only when entries remain. With rows 0 to 2 selected, cancelling row 1 brings
            // the question, while cancelling row 2 goes straight to RunNext, which finds nothing
            // and finishes the run. Answering No skips the cancelled entry and continues.
            if (NextCandidate(RunIndex) >= 0 &&
                UserDialogs().MessageDlg("End automatic classification and qualification process?", mtConfirmation,
                                         mbYesNo) == mrYes) {
                // -1 takes the active mark off when the list is repainted.
                RunIndex = -1;
                State = 0;
                l->viewport()->update();
                ReleaseLock();
            } else {
                RunNext();
            }
        } else {
            CloseOwnedExpIf();
            State = 0;
            l->viewport()->update();
        }
        break;
    case efnBusy:
        // Only an idle window changes; during a run State stays 2.
        if (State == 0)
            State = 1;
        break;
    default:
        break;
    }
    UpdateState();
}

void TExpressionFileDialog::Print()
{
    QPrinter &printer = Printer();
    if (printer.printerState() == QPrinter::Active)
        return;
    QListWidget *l = lbExpressions->ListBox();
    TBusyCursor busy;
    ShellServices().StartProgress(0, l->count(), 0, "Printing...");
    // Ends the progress display on each way out, including the return when the printer cannot be
    // started.
    struct TAfter {
        ~TAfter() { ShellServices().EndProgress(); }
    } after;
    printer.setDocName("Tarvek Duvizire : Expression File");
    QPainter p;
    if (!p.begin(&printer))
        return;
    QFont f("Courier");
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSizeF(10);
    // Binds the font to the printer's resolution, so that the 10 points and the metrics below are
    // in printer pixels, like the page rectangle.
    p.setFont(QFont(f, &printer));
    const QFontMetrics fm = p.fontMetrics();
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    int y = 0;
    for (int i = 0; i < l->count(); ++i) {
        ShellServices().ProcessPaintMessages();
        if (y + fm.height() > page.height()) {
            printer.newPage();
            y = 0;
        }
        p.drawText(0, y + fm.ascent(), l->item(i)->text());
        y += fm.height();
        ShellServices().SetProgress(i + 1);
        ShellServices().ProcessPaintMessages();
    }
    p.end();
}
