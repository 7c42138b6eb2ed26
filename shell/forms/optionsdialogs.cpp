/*
 * Builds the two options dialogs and carries their settings between the controls and the program.
 * The environment dialog is modeless and single: its constructor loads the configuration and
 * disables the other windows, its Toolbar page lets the user rearrange the live toolbar by
 * dragging, OK stores the result, and Closing undoes the temporary state once. The project dialog
 * is modal and edits the open project's options, or the defaults when no project is open. Both run
 * their OK work through Handled, so an exception ends in the main form's handler.
 */
#include "shell/forms/optionsdialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "engine/sysinfo.h"
#include "expressions/forms/expedbx.h"
#include "expressions/forms/fexpif.h"
#include "expressions/forms/fexptree.h"
#include "grammar/igdatabase.h"
#include "platform/exceptions.h"
#include "shell/forms/docwindows.h"
#include "shell/forms/mainform.h"
#include "shell/forms/projectmanager.h"
#include "shell/forms/toolbar.h"
#include "shell/settings/config.h"
#include "shell/settings/options.h"
#include "shell/settings/projectmodel.h"
#include "ui/uitext.h"

// The open environment dialog, or null. The constructor sets it and Closing clears it, which is
// how ShowEnvironmentOptions finds a dialog to reuse.
TOptionsEnvironmentDialog *OptionsEnvironmentDialog = nullptr;

// The sign of Size is ignored, so -10 and 10 both give 10 points. Size 0 leaves QFont's default
// size in place.
QFont FontRecordToQFont(const TFont &Font)
{
    QFont f(ToQ(Font.Name));
    int size = std::abs(static_cast<int>(Font.Size));
    if (size > 0)
        f.setPointSize(size);
    f.setBold(Font.Style & fsBold);
    f.setItalic(Font.Style & fsItalic);
    f.setUnderline(Font.Style & fsUnderline);
    f.setStrikeOut(Font.Style & fsStrikeOut);
    return f;
}

// Starting from Base keeps the fields that a QFont does not supply here. Name, style and, when
// known, size are then replaced.
TFont QFontToFontRecord(const QFont &Font, const TFont &Base)
{
    TFont f = Base;
    f.Name = FromQ(Font.family()).substr(0, MaxFontName);
    // pointSize is -1 for a font whose size was set in pixels; Base's size is kept then.
    if (Font.pointSize() > 0)
        f.Size = static_cast<int16_t>(Font.pointSize());
    f.Style = (Font.bold() ? fsBold : 0) | (Font.italic() ? fsItalic : 0) | (Font.underline() ? fsUnderline : 0) |
              (Font.strikeOut() ? fsStrikeOut : 0);
    return f;
}

namespace {

// An event handler: exceptions go to the application's handler instead of into the event loop.
template <class F> void Handled(F &&Block)
{
    try {
        Block();
    } catch (const std::exception &e) {
        // Without a main form the exception is swallowed, because there is no handler to pass it
        // to.
        if (MainForm)
            MainForm->ApplicationHandleException(e);
    } catch (...) {
        // The handler takes an exception object, so a thrown value of another type is replaced by
        // a general one.
        if (MainForm)
            MainForm->ApplicationHandleException(Exception("Unknown error."));
    }
}

// Parent owns the box, and the layout merely places it. The object name lets the box be found with
// findChild.
QCheckBox *Check(QWidget *Parent, QLayout *Layout, const char *Name, const char *Caption)
{
    auto *c = new QCheckBox(QString::fromUtf8(Caption), Parent);
    c->setObjectName(QString::fromLatin1(Name));
    Layout->addWidget(c);
    return c;
}

// Any non-zero value ticks the box, and Byte returns 1 for a ticked box, so a stored 2 comes back
// as 1.
void SetCheck(QCheckBox *Box, uint8_t Value)
{
    Box->setChecked(Value != 0);
}

uint8_t Byte(const QCheckBox *Box)
{
    return Box->isChecked() ? 1 : 0;
}

// A tuple limit as typed, brought into 0 to 256.
int16_t TupleLimit(QSpinBox *Box)
{
    bool ok = false;
    // The text is read from the spin box's inner line edit, so it is clamped here whatever the
    // spin box makes of it: "300" gives 256 and "-5" gives 0. Empty text does not parse and falls
    // back to the box's current value.
    int v = Box->findChild<QLineEdit *>()->text().trimmed().toInt(&ok);
    if (!ok)
        v = Box->value();
    return static_cast<int16_t>(std::clamp(v, 0, 256));
}

QSpinBox *TupleSpin(QWidget *Parent, const char *Name)
{
    auto *s = new QSpinBox(Parent);
    s->setObjectName(QString::fromLatin1(Name));
    // The range must agree with the clamp in TupleLimit; change both together.
    s->setRange(0, 256);
    s->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    return s;
}

// Draws a command row: a button face with the button's glyph, then its text.
class TCommandDelegate : public QStyledItemDelegate {
public:
    // The list is both the owner of the delegate and its source for the row height and the
    // buttons, so it outlives the delegate.
    TCommandDelegate(TCommandListBox *List) : QStyledItemDelegate(List), list_(List) {}
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &) const override
    {
        return QSize(Option.rect.width(), list_->ItemHeight);
    }
    void paint(QPainter *P, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const QRect r = Option.rect;
        const int h = list_->ItemHeight;
        // The view uses the same painter for other rows, so the pen changes below are undone by
        // restore.
        P->save();
        bool selected = Option.state & QStyle::State_Selected;
        P->fillRect(r, selected ? Option.palette.highlight() : Option.palette.base());
        // The face is nearly square and sits inside the row: with ItemHeight 20 it is 17 wide and
        // 18 high, starting 2 from the left and 1 from the top.
        QRect face(r.left() + 2, r.top() + 1, h - 3, h - 2);
        P->fillRect(face, QColor(192, 192, 192));
        // White on the top and left edges and grey on the bottom and right ones make the face look
        // raised.
        P->setPen(Qt::white);
        P->drawLine(face.topLeft(), face.topRight());
        P->drawLine(face.topLeft(), face.bottomLeft());
        P->setPen(QColor(128, 128, 128));
        P->drawLine(face.bottomLeft(), face.bottomRight());
        P->drawLine(face.topRight(), face.bottomRight());
        // ButtonAt gives null for a row without a button; the empty face and the text are still
        // drawn then.
        if (TToolbarButton *b = list_->ButtonAt(Index.row())) {
            // A button without an icon shows its own text as the glyph.
            if (!b->icon().isNull())
                b->icon().paint(P, face);
            else {
                P->setPen(Qt::black);
                P->drawText(face, Qt::AlignCenter, b->text());
            }
        }
        // The pen still has an edge or glyph colour here, so it is set again for the caption.
        P->setPen(selected ? Option.palette.highlightedText().color() : Option.palette.text().color());
        // The caption starts after the face: with ItemHeight 20 it begins 24 from the left, and
        // its width shrinks by the same 24.
        QRect text(r.left() + h + 4, r.top(), r.width() - h - 4, r.height());
        P->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, Index.data().toString());
        P->restore();
    }

private:
    TCommandListBox *list_;
};

// The separator image: dragging it onto the toolbar adds a separator there.
class TSeparatorImage : public QLabel {
public:
    explicit TSeparatorImage(QWidget *Parent) : QLabel(Parent)
    {
        setFixedSize(12, 25);
        setFrameShape(QFrame::Box);
        setCursor(DragCursorShape());
    }
    static Qt::CursorShape DragCursorShape() { return Qt::OpenHandCursor; }

protected:
    void mousePressEvent(QMouseEvent *E) override
    {
        if (E->button() != Qt::LeftButton)
            return;
        // Each left press makes a fresh separator without a parent. The QPointer turns null if the
        // separator is destroyed during the drag, so the check afterwards does not touch a dead
        // object. That check also relies on StartToolbarDrag returning after the drag has ended.
        QPointer<TToolbarSeparator> s = new TToolbarSeparator(nullptr);
        StartToolbarDrag(s);
        // Not dropped on the toolbar: the separator was never placed.
        if (s && !s->parentWidget())
            delete s;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------

TCommandListBox::TCommandListBox(QWidget *Parent) : QListWidget(Parent)
{
    // Passing this as the parent lets the list delete its delegate.
    setItemDelegate(new TCommandDelegate(this));
    setDragEnabled(true);
    // The list does not handle drops itself. The environment dialog later turns drops on for the
    // list and its viewport, and deals with them in its event filter.
    setDragDropMode(QAbstractItemView::DragOnly);
    setUniformItemSizes(true);
}

// Row n of the list belongs to Buttons[n]. A row outside the vector gives null, which covers the
// -1 that currentRow returns when nothing is current.
TToolbarButton *TCommandListBox::ButtonAt(int Row) const
{
    return Row >= 0 && Row < static_cast<int>(Buttons.size()) ? Buttons[static_cast<size_t>(Row)] : nullptr;
}

// Replaces the item view's own drag, which would carry item data. What is dragged is the toolbar's
// own button, since FillCommandList stores pointers to the existing controls.
void TCommandListBox::startDrag(Qt::DropActions)
{
    if (TToolbarButton *b = ButtonAt(currentRow()))
        StartToolbarDrag(b);
}

// ---------------------------------------------------------------------------------------------

std::function<bool(QWidget *Parent, QFont &Font)> &TOptionsEnvironmentDialog::FontDialog()
{
    // The function is static and returned by reference, so a caller can put another font chooser
    // in its place. The default one changes Font after OK and leaves it alone on cancel.
    static std::function<bool(QWidget *, QFont &)> f = [](QWidget *Parent, QFont &Font) {
        bool ok = false;
        QFont chosen = QFontDialog::getFont(&ok, Font, Parent, QString(), QFontDialog::ScalableFonts);
        if (ok)
            Font = chosen;
        return ok;
    };
    return f;
}

// Works in a fixed order: build the pages, load the values, disable the surroundings, connect the
// signals. Since the connections come last, loading a value does not set off a handler.
TOptionsEnvironmentDialog::TOptionsEnvironmentDialog(TMainForm *AMainForm)
    : QDialog(AMainForm, Qt::Dialog | Qt::WindowStaysOnTopHint), Main(AMainForm)
{
    OptionsEnvironmentDialog = this;
    setObjectName("OptionsEnvironmentDialog");
    setWindowTitle(QStringLiteral("Environment Options"));
    setModal(false);
    // Closing the window also deletes the object, so a pointer to the dialog must not be kept past
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    nbPages = new QTabWidget(this);
    nbPages->setObjectName("nbPages");
    nbPages->setTabPosition(QTabWidget::South);
    layout->addWidget(nbPages, 1);

    // Preferences
    auto *pref = new QWidget;
    auto *pl = new QVBoxLayout(pref);
    cbDesktopToolbar = Check(pref, pl, "cbDesktopToolbar", "Show &Toolbar");
    cbDesktopStatus = Check(pref, pl, "cbDesktopStatus", "Show Status&line");
    cbDesktopHints = Check(pref, pl, "cbDesktopHints", "Show fly-over &hints");
    cbToolbarShowHints = Check(pref, pl, "cbToolbarShowHints", "Show t&ooltips");
    cbDesktopAutoActivate = Check(pref, pl, "cbDesktopAutoActivate", "&Auto-activate windows on drag over");
    cbDesktopAutoOpen = Check(pref, pl, "cbDesktopAutoOpen", "Auto-open &IGDs on project open");
    cbShowWelcome = Check(pref, pl, "cbShowWelcome", "Show &Welcome Screen at startup");
    cbAutoSaveDesktop = Check(pref, pl, "cbAutoSaveDesktop", "Auto-sa&ve desktop");
    cbUndoAfterSave = Check(pref, pl, "cbUndoAfterSave", "&Undo after save");
    pl->addStretch();
    nbPages->addTab(pref, QStringLiteral("Preferences"));

    // Toolbar
    auto *tb = new QWidget;
    auto *tl = new QHBoxLayout(tb);
    auto *left = new QVBoxLayout;
    auto *align = new QGroupBox(QStringLiteral("Alignment"), tb);
    align->setObjectName("gbToolbarAlignment");
    auto *al = new QVBoxLayout(align);
    rgToolbarAlignment = new QButtonGroup(this);
    rgToolbarAlignment->setObjectName("rgToolbarAlignment");
    int id = 0;
    for (const char *caption : {"&Top", "&Bottom", "&Left", "&Right"}) {
        auto *r = new QRadioButton(QString::fromLatin1(caption), align);
        al->addWidget(r);
        // The ids run from 0 to 3 in caption order, while ToolbarAlign runs from 1 to 4. Loading
        // subtracts 1 and OK adds it back, so the captions must stay in this order.
        rgToolbarAlignment->addButton(r, id++);
    }
    left->addWidget(align);
    auto *sepGroup = new QGroupBox(QStringLiteral("Separator"), tb);
    sepGroup->setObjectName("gbSeparator");
    auto *sl = new QHBoxLayout(sepGroup);
    imgSeparator = new TSeparatorImage(sepGroup);
    imgSeparator->setObjectName("imgSeparator");
    sl->addWidget(imgSeparator);
    left->addWidget(sepGroup);
    btnResetToolbar = new QPushButton(QStringLiteral("Re&set Toolbar"), tb);
    btnResetToolbar->setObjectName("btnResetToolbar");
    left->addWidget(btnResetToolbar);
    left->addStretch();
    tl->addLayout(left);
    auto *commands = new QWidget(tb);
    commands->setObjectName("pnlCommands");
    auto *cl = new QVBoxLayout(commands);
    auto *commandsTitle = new QLabel(QStringLiteral("Commands"), commands);
    commandsTitle->setObjectName("pnlCommandsTitle");
    cl->addWidget(commandsTitle);
    lbCommands = new TCommandListBox(commands);
    lbCommands->setObjectName("lbCommands");
    cl->addWidget(lbCommands, 1);
    lblToolbarInfo = new QLabel(commands);
    lblToolbarInfo->setObjectName("lblToolbarInfo");
    lblToolbarInfo->setWordWrap(true);
    cl->addWidget(lblToolbarInfo);
    tl->addWidget(commands, 1);
    nbPages->addTab(tb, QStringLiteral("Toolbar"));
    // Controls dragged off the toolbar onto these are handled as a drop off the toolbar.
    for (QWidget *w : std::initializer_list<QWidget *>{commands, commandsTitle, lbCommands->viewport(), lbCommands,
                                                       sepGroup, imgSeparator}) {
        // An item view receives its drag events on the viewport, so the viewport needs the filter
        // as well as the list.
        w->setAcceptDrops(true);
        w->installEventFilter(this);
    }

    // Tasks
    auto *tasks = new QWidget;
    auto *ql = new QVBoxLayout(tasks);
    cbQEAutoSync = Check(tasks, ql, "cbQEAutoSync", "&Auto-turn 'direct synchronize' off during qualification");
    cbQESpacesAsDots = Check(tasks, ql, "cbQESpacesAsDots", "&Show spaces as tiny dots");
    auto *fontRow = new QHBoxLayout;
    btnFont = new QPushButton(QStringLiteral("&Font..."), tasks);
    btnFont->setObjectName("btnFont");
    fontRow->addWidget(btnFont);
    eFontTest = new TExpEditBox(tasks);
    eFontTest->setObjectName("eFontTest");
    // The box is just a sample for the font and the dot setting, so the user cannot type in it.
    eFontTest->ReadOnly = true;
    fontRow->addWidget(eFontTest, 1);
    ql->addLayout(fontRow);
    cbGLRShowWarning = Check(tasks, ql, "cbGLRShowWarning", "S&how the 'Save Elementary IG' warning");
    cbGLRAutoSync = Check(tasks, ql, "cbGLRAutoSync", "A&uto-turn 'direct synchronize' off during step-by-step GLR");
    ql->addStretch();
    nbPages->addTab(tasks, QStringLiteral("Tasks"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName("btnCancel");
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    btnHelp->setObjectName("btnHelp");
    btnHelp->hide();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    layout->addLayout(buttons);

    // 1. Page 0.
    nbPages->setCurrentIndex(pgPreferences);
    // Set by hand because PageChanged is not connected yet. The number must match the first entry
    // of the table there.
    HelpContext = 2223;
    setProperty("helpContext", HelpContext);
    // 2.
    lblToolbarInfo->setText(QStringLiteral("To add buttons, drag-and-drop commands onto the Toolbar.\n"
                                           "Drag separators onto the Toolbar to create empty spaces.\n"
                                           "To remove buttons or separators, drag them off the Toolbar."));
    // 3. The controls.
    TToolbar *toolbar = Main ? Main->tbToolbar : nullptr;
    if (Main) {
        // isVisibleTo looks at the toolbar's own shown state within the main window, so the box is
        // right even while the main window itself is hidden.
        cbDesktopToolbar->setChecked(toolbar && toolbar->isVisibleTo(Main));
        cbDesktopStatus->setChecked(Main->pnlStatusLine && Main->pnlStatusLine->isVisibleTo(Main));
        cbDesktopHints->setChecked(Main->ShowHints());
        cbToolbarShowHints->setChecked(Main->ToolbarShowHints());
    }
    if (toolbar) {
        // Customising moves the toolbar, so its side is remembered here for Closing to restore.
        alignAtOpen_ = toolbar->ToolbarAlign;
        // ToolbarAlign 3 gives index 2, the "&Left" button. A value outside 1 to 4 is pulled to
        // the nearest end, so button() does not return null.
        int a = std::clamp<int>(toolbar->ToolbarAlign, 1, 4) - 1;
        rgToolbarAlignment->button(a)->setChecked(true);
    }
    // Without a configuration the boxes keep their initial state.
    if (TConfig *c = AppConfig) {
        SetCheck(cbDesktopAutoActivate, c->DesktopAutoActivate);
        SetCheck(cbDesktopAutoOpen, c->DesktopAutoOpen);
        SetCheck(cbShowWelcome, c->ShowWelcome);
        SetCheck(cbAutoSaveDesktop, c->AutoSaveDesktop);
        SetCheck(cbUndoAfterSave, c->UndoAfterSave);
        SetCheck(cbQEAutoSync, c->QEAutoSync);
        SetCheck(cbQESpacesAsDots, c->QESpacesAsDots);
        SetCheck(cbGLRShowWarning, c->GLRShowWarning);
        SetCheck(cbGLRAutoSync, c->GLRAutoSync);
        // DialogFont is a working copy. The font button changes it, and the configuration gets it
        // on OK.
        DialogFont = c->ExpressionFont;
        eFontTest->setFont(FontRecordToQFont(DialogFont));
    }
    // Called directly because the box's toggled signal is not connected yet.
    eFontTest->SetSpacesAsDots(cbQESpacesAsDots->isChecked());
    TStringList parts;
    parts.Add("<Meeting>");
    parts.Add("<Room>");
    eFontTest->SetParts(parts);
    // The text holds two \xFE characters, matching the two parts set just before.
    eFontTest->SetText("\xFE takes place in \xFE");
    // 4.
    FillCommandList();

    // 5. While open: no automatic pop-ups, the other windows and the toolbar disabled.
    if (Main) {
        for (QWidget *w : std::initializer_list<QWidget *>{Main->mdiArea_ ? Main->mdiArea_->viewport() : nullptr,
                                                           toolbar, Main->pnlStatusLine})
            if (w)
                w->setContextMenuPolicy(Qt::NoContextMenu);
        // Closing gives the custom menu policy back to the same three widgets, so the two lists
        // must stay equal.
        if (Main->mdiArea_)
            for (QMdiSubWindow *sub : Main->mdiArea_->subWindowList())
                if (sub->isEnabled()) {
                    sub->setEnabled(false);
                    // Just the windows that were enabled are recorded. Closing therefore does not
                    // enable one that was already disabled for another reason.
                    disabled_.emplace_back(sub);
                }
    }
    // Other visible top-level windows are disabled too. The main window stays enabled because the
    // toolbar inside it must be usable on the Toolbar page, and a disabled parent would disable
    // it.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w != Main && w->isVisible() && w->isEnabled() && !qobject_cast<QMenu *>(w) &&
            !qobject_cast<TOptionsEnvironmentDialog *>(w)) {
            w->setEnabled(false);
            disabled_.emplace_back(w);
        }
    if (toolbar)
        toolbar->setEnabled(false);

    // Connected after the first page is set, so opening the dialog does not run PageChanged by
    // itself.
    connect(nbPages, &QTabWidget::currentChanged, this, [this](int Page) { PageChanged(Page); });
    connect(btnResetToolbar, &QPushButton::clicked, this, [this] { Handled([this] { ResetToolbar(); }); });
    connect(btnFont, &QPushButton::clicked, this, [this] {
        Handled([this] {
            // The chooser starts from the working font and not from the configured one, so a
            // second visit continues from the last choice. An empty function in FontDialog makes
            // the button do nothing.
            QFont f = FontRecordToQFont(DialogFont);
            if (FontDialog() && FontDialog()(this, f))
                FontChosen(QFontToFontRecord(f, DialogFont));
        });
    });
    // The sample follows the box at once; the configuration changes on OK.
    connect(cbQESpacesAsDots, &QCheckBox::toggled, this, [this](bool On) {
        eFontTest->SetSpacesAsDots(On);
        eFontTest->update();
    });
    connect(btnOK, &QPushButton::clicked, this, [this] { Handled([this] { OK(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Handled([this] { Cancel(); }); });
}

// Covers a dialog destroyed without a close event, for example together with its parent. After a
// normal close the call returns at once.
TOptionsEnvironmentDialog::~TOptionsEnvironmentDialog()
{
    Closing();
}

void TOptionsEnvironmentDialog::FillCommandList()
{
    // The rows and Buttons are emptied together because they are matched by index.
    lbCommands->clear();
    lbCommands->Buttons.clear();
    TToolbar *toolbar = Main ? Main->tbToolbar : nullptr;
    if (!toolbar)
        return;
    std::vector<TToolbarButton *> buttons;
    // The cast drops separators and other controls, and the range keeps buttons numbered 0 to 49.
    for (QWidget *c : toolbar->Controls())
        if (auto *b = qobject_cast<TToolbarButton *>(c))
            if (b->OrderNr() >= 0 && b->OrderNr() < 50)
                buttons.push_back(b);
    // A stable sort keeps buttons with the same number in the order the toolbar lists them.
    std::stable_sort(buttons.begin(), buttons.end(),
                     [](TToolbarButton *a, TToolbarButton *b) { return a->OrderNr() < b->OrderNr(); });
    for (TToolbarButton *b : buttons) {
        // Tooltip "Open" with status tip "Open a project" joins to "Open|Open a project", and the
        // part before the first bar, "Open", becomes the row text. The cut also works when the
        // tooltip itself already contains a bar.
        QString hint = b->toolTip();
        if (!b->statusTip().isEmpty())
            hint += QChar('|') + b->statusTip();
        lbCommands->addItem(hint.section(QChar('|'), 0, 0));
        lbCommands->Buttons.push_back(b);
    }
}

void TOptionsEnvironmentDialog::SelectPage(int Page)
{
    if (Page < 0 || Page >= nbPages->count())
        return;
    // A tab widget sends no signal when its current page is selected again, so PageChanged is
    // called directly. Otherwise the help number and the toolbar state would not be set for that
    // page.
    if (nbPages->currentIndex() == Page)
        PageChanged(Page);
    else
        nbPages->setCurrentIndex(Page);
}

void TOptionsEnvironmentDialog::PageChanged(int Page)
{
    static const int contexts[] = {2223, 2224, 2225};
    // A page outside the table gets the general number 2248.
    HelpContext = Page >= 0 && Page < 3 ? contexts[Page] : 2248;
    setProperty("helpContext", HelpContext);
    TToolbar *toolbar = Main ? Main->tbToolbar : nullptr;
    if (!toolbar)
        return;
    // The toolbar takes part just while its page is in front. Leaving the page disables it but
    // does not end customising; Cancel and Closing do that.
    if (Page == pgToolbar) {
        toolbar->setEnabled(true);
        toolbar->SetCustomizing(true);
    } else {
        toolbar->setEnabled(false);
    }
}

void TOptionsEnvironmentDialog::FontChosen(const TFont &Font)
{
    DialogFont = Font;
    int size = std::abs(static_cast<int>(Font.Size));
    // Sizes 3 to 27 are shown in the sample. With 40 points the sample keeps its former font, yet
    // DialogFont holds the new one and OK stores it.
    if (size >= 3 && size < 28) {
        eFontTest->setFont(FontRecordToQFont(Font));
        eFontTest->update();
    }
}

void TOptionsEnvironmentDialog::ResetToolbar()
{
    TToolbar *toolbar = Main ? Main->tbToolbar : nullptr;
    if (!toolbar)
        return;
    // Customising is switched off around the reset and on again afterwards, so the user can go on
    // dragging.
    toolbar->SetCustomizing(false);
    toolbar->Reset();
    toolbar->SetCustomizing(true);
}

// Stores the toolbar layout, applies the main window settings, fills the configuration, informs
// the open expression windows, and closes last because closing deletes the dialog.
void TOptionsEnvironmentDialog::OK()
{
    TToolbar *toolbar = Main ? Main->tbToolbar : nullptr;
    TConfig *c = AppConfig;
    // 1. The toolbar as it stands now becomes the stored layout.
    if (c && toolbar) {
        // The stored list is rebuilt from scratch in toolbar order. New objects are made because
        // the configuration owns its entries separately from the toolbar's list.
        c->Buttons.clear();
        for (const auto &entry : toolbar->ButtonList)
            c->Buttons.push_back(
                std::make_unique<TButtonObject>(entry->ControlName, entry->IsSeparator, entry->Control));
    }
    // 2. The main window now.
    if (Main) {
        Main->SetToolbarVisible(cbDesktopToolbar->isChecked());
        Main->SetStatusLineVisible(cbDesktopStatus->isChecked());
        Main->SetShowHints(cbDesktopHints->isChecked());
        Main->SetToolbarShowHints(cbToolbarShowHints->isChecked());
        if (toolbar) {
            int a = rgToolbarAlignment->checkedId();
            // Id 2 ("&Left") becomes 3. With no button checked the id is -1, which the clamp turns
            // into 0 and so into alignment 1.
            toolbar->SetToolbarAlign(static_cast<TToolbarAlign>(std::clamp(a, 0, 3) + 1));
            // Closing sets the toolbar to alignAtOpen_; without this update it would undo the side
            // just chosen.
            alignAtOpen_ = toolbar->ToolbarAlign;
        }
        // The menu items show the same settings, so their check marks are brought into line.
        if (Main->miStatusShowHints)
            Main->miStatusShowHints->setChecked(cbDesktopHints->isChecked());
        if (Main->miToolbarShowTooltips)
            Main->miToolbarShowTooltips->setChecked(cbToolbarShowHints->isChecked());
        Main->UpdateCaption();
    }
    // 3. The configuration.
    if (c) {
        // These fields mirror the loading in the constructor. A new setting needs a line in both
        // places.
        c->AutoSaveDesktop = Byte(cbAutoSaveDesktop);
        c->UndoAfterSave = Byte(cbUndoAfterSave);
        c->ShowWelcome = Byte(cbShowWelcome);
        c->DesktopAutoActivate = Byte(cbDesktopAutoActivate);
        c->DesktopAutoOpen = Byte(cbDesktopAutoOpen);
        c->QESpacesAsDots = Byte(cbQESpacesAsDots);
        c->QEAutoSync = Byte(cbQEAutoSync);
        c->GLRAutoSync = Byte(cbGLRAutoSync);
        c->GLRShowWarning = Byte(cbGLRShowWarning);
        c->ExpressionFont = DialogFont;
    }
    // 4.
    if (FExpIf)
        FExpIf->ApplyEnvironmentOptions();
    // Called after the configuration is filled, so a window that reads it finds the new values.
    if (FExpTree)
        FExpTree->ApplyEnvironmentOptions();
    // 5.
    close();
}

void TOptionsEnvironmentDialog::Cancel()
{
    // No box or font has been written at this point, so cancelling just ends customising and lays
    // the toolbar out again. Closing then restores the side it had at opening.
    if (TToolbar *toolbar = Main ? Main->tbToolbar : nullptr) {
        toolbar->SetCustomizing(false);
        toolbar->Arrange();
    }
    close();
}

// OK, Cancel and the window's own close button arrive here, so the restoring is done in one place,
// before the base class handles the event.
void TOptionsEnvironmentDialog::closeEvent(QCloseEvent *E)
{
    Closing();
    QDialog::closeEvent(E);
}

// Everything the dialog switched off while open is switched on again, on every way of closing.
void TOptionsEnvironmentDialog::Closing()
{
    // Both closeEvent and the destructor call this. The flag makes the second call harmless, which
    // matters because by then another dialog may have disabled the same windows.
    if (closed_)
        return;
    closed_ = true;
    if (Main) {
        for (QWidget *w : std::initializer_list<QWidget *>{Main->mdiArea_ ? Main->mdiArea_->viewport() : nullptr,
                                                           Main->tbToolbar, Main->pnlStatusLine})
            if (w)
                w->setContextMenuPolicy(Qt::CustomContextMenu);
    }
    // A window destroyed while the dialog was open reads as null here and is skipped.
    for (const QPointer<QWidget> &w : disabled_)
        if (w)
            w->setEnabled(true);
    disabled_.clear();
    if (TToolbar *toolbar = Main ? Main->tbToolbar : nullptr) {
        // Customising ends before the side is set, since it is what holds the toolbar at the top.
        toolbar->SetCustomizing(false);
        // Customising docks the toolbar at the top; it goes back to its side.
        toolbar->SetToolbarAlign(static_cast<TToolbarAlign>(std::clamp<int>(alignAtOpen_, 1, 4)));
        toolbar->setEnabled(true);
    }
    // The pointer is cleared only if it still refers to this dialog, so a newer one keeps its
    // entry.
    if (OptionsEnvironmentDialog == this)
        OptionsEnvironmentDialog = nullptr;
}

bool TOptionsEnvironmentDialog::eventFilter(QObject *Watched, QEvent *E)
{
    TToolbar *toolbar = Main ? Main->tbToolbar : nullptr;
    // Enter and move events share one branch because QDragEnterEvent derives from QDragMoveEvent.
    if (toolbar && (E->type() == QEvent::DragEnter || E->type() == QEvent::DragMove)) {
        auto *d = static_cast<QDragMoveEvent *>(E);
        // A drag is accepted while customising and if it carries a toolbar control. Other drags,
        // such as text, are refused.
        if (toolbar->Customizing && DroppedToolbarControl(d->mimeData()))
            d->acceptProposedAction();
        else
            d->ignore();
        // Returning true keeps the event from the watched widget, so the list does not apply its
        // own drop rules.
        return true;
    }
    if (toolbar && E->type() == QEvent::Drop) {
        auto *d = static_cast<QDropEvent *>(E);
        // Outside customising, or for foreign data, control is null and the drop is consumed
        // without effect.
        if (QWidget *control = toolbar->Customizing ? DroppedToolbarControl(d->mimeData()) : nullptr) {
            toolbar->RemoveButton(control);
            d->acceptProposedAction();
        }
        return true;
    }
    return QDialog::eventFilter(Watched, E);
}

TOptionsEnvironmentDialog *ShowEnvironmentOptions(int Page)
{
    // The result of new is not stored here: the constructor enters the object in
    // OptionsEnvironmentDialog, and the object deletes itself when closed.
    if (!OptionsEnvironmentDialog)
        new TOptionsEnvironmentDialog(MainForm);
    TOptionsEnvironmentDialog *d = OptionsEnvironmentDialog;
    // A negative Page keeps the current page, which is Preferences for a new dialog.
    if (Page >= 0)
        d->SelectPage(Page);
    d->show();
    d->raise();
    d->activateWindow();
    return d;
}

// ---------------------------------------------------------------------------------------------

TOptionsProjectDialog::TOptionsProjectDialog(QWidget *Parent) : QDialog(Parent)
{
    // Builds the four pages, then loads the directories from AppOptions and the rest from the
    // project or the defaults. Nothing is written back before OK.
    setObjectName("OptionsProjectDialog");
    setWindowTitle(QStringLiteral("Project Options"));
    setModal(true);
    setMinimumWidth(440);
    auto *layout = new QVBoxLayout(this);
    nbPages = new QTabWidget(this);
    nbPages->setObjectName("nbPages");
    nbPages->setTabPosition(QTabWidget::South);
    layout->addWidget(nbPages, 1);

    auto *exp = new QWidget;
    auto *el = new QVBoxLayout(exp);
    cbQEPreserveCapital = Check(exp, el, "cbQEPreserveCapital", "&Default preserve captital");
    cbQEAutoRoleAssign = Check(exp, el, "cbQEAutoRoleAssign", "&Automatic role assign");
    cbQEConfirmExps = Check(exp, el, "cbQEConfirmExps", "&Confirm storage of new expressions");
    cbQEConfirmLabels = Check(exp, el, "cbQEConfirmLabels", "Confirm &label types");
    cbQEEmptyExps = Check(exp, el, "cbQEEmptyExps", "Allow e&xpressions without roles");
    // The box is filled below but not shown, and OK stores 0 for this setting whatever the box
    // holds.
    cbQEEmptyExps->setVisible(false);
    el->addStretch();
    nbPages->addTab(exp, QStringLiteral("Expressions"));

    auto *glr = new QWidget;
    auto *gl = new QVBoxLayout(glr);
    cbGLRDatatypes = Check(glr, gl, "cbGLRDatatypes", "&Derive data types");
    cbGLRClearPop = Check(glr, gl, "cbGLRClearPop", "Clear &population");
    cbGLRAutoColFix = Check(glr, gl, "cbGLRAutoColFix", "&Automatic column fix generation");
    cbGLRAutoKey = Check(glr, gl, "cbGLRAutoKey", "Automatic primary &key generation");
    auto *algo = new QGroupBox(QStringLiteral("Column names"), glr);
    algo->setObjectName("gbColumnNameAlgo");
    auto *al = new QVBoxLayout(algo);
    rgColumnNameAlgo = new QButtonGroup(this);
    rgColumnNameAlgo->setObjectName("rgColumnNameAlgo");
    int id = 0;
    for (const char *caption : {"Original &object type", "Current &label type"}) {
        auto *r = new QRadioButton(QString::fromLatin1(caption), algo);
        al->addWidget(r);
        // The ids 0 and 1 are the values stored in ColumnNameAlgo, so the order of the captions
        // matters.
        rgColumnNameAlgo->addButton(r, id++);
    }
    gl->addWidget(algo);
    gl->addStretch();
    nbPages->addTab(glr, QStringLiteral("GLR"));

    auto *doc = new QWidget;
    auto *dl = new QGridLayout(doc);
    spFactNrTuples = TupleSpin(doc, "spFactNrTuples");
    spTableNrTuples = TupleSpin(doc, "spTableNrTuples");
    auto *fl = new QLabel(QStringLiteral("Maximum number of &tupels to display:"), doc);
    // The buddy makes the label's underlined letter move the focus to the spin box.
    fl->setBuddy(spFactNrTuples);
    auto *tlb = new QLabel(QStringLiteral("Maximum number of t&upels to display:"), doc);
    tlb->setBuddy(spTableNrTuples);
    dl->addWidget(new QLabel(QStringLiteral("Object Type / Fact Type Documentation"), doc), 0, 0, 1, 2);
    dl->addWidget(fl, 1, 0);
    dl->addWidget(spFactNrTuples, 1, 1);
    dl->addWidget(new QLabel(QStringLiteral("Table Documentation"), doc), 2, 0, 1, 2);
    dl->addWidget(tlb, 3, 0);
    dl->addWidget(spTableNrTuples, 3, 1);
    dl->setRowStretch(4, 1);
    nbPages->addTab(doc, QStringLiteral("Documentation"));

    auto *dirs = new QWidget;
    auto *rl = new QGridLayout(dirs);
    int row = 0;
    // Each tuple holds the address of a member, so the loop can create the edit box and assign it
    // to that member.
    for (auto [edit, name, caption] : {std::tuple{&ePrjDir, "ePrjDir", "&Project:"},
                                       std::tuple{&eCfgDir, "eCfgDir", "&Configuration:"},
                                       std::tuple{&eExpDir, "eExpDir", "&Export:"}}) {
        *edit = new QLineEdit(dirs);
        (*edit)->setObjectName(QString::fromLatin1(name));
        auto *label = new QLabel(QString::fromLatin1(caption), dirs);
        label->setBuddy(*edit);
        rl->addWidget(label, row, 0);
        rl->addWidget(*edit, row, 1);
        ++row;
    }
    // After the loop row is 3, the first free row; stretching it keeps the edit boxes together at
    // the top.
    rl->setRowStretch(row, 1);
    nbPages->addTab(dirs, QStringLiteral("Directories"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName("btnCancel");
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    btnHelp->setObjectName("btnHelp");
    btnHelp->hide();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    layout->addLayout(buttons);

    // 1.
    nbPages->setCurrentIndex(pgExpressions);
    // The signal that keeps this property current is connected just below, after the first page is
    // set.
    setProperty("helpContext", HelpContext);
    connect(nbPages, &QTabWidget::currentChanged, this, [this](int Page) {
        static const int contexts[] = {2310, 2311, 2312, 2313};
        // A page outside the table gets 2249.
        HelpContext = Page >= 0 && Page < 4 ? contexts[Page] : 2249;
        setProperty("helpContext", HelpContext);
    });
    // 2. The directories can be changed only when the INI file can be written.
    bool writable = AppOptions && !AppOptions->TrySave();
    // TrySave's result is negated, so a result that tests false enables the boxes. Without
    // AppOptions they are disabled.
    for (QLineEdit *e : {ePrjDir, eCfgDir, eExpDir})
        e->setEnabled(writable);
    if (AppOptions) {
        ePrjDir->setText(ToQ(AppOptions->ProjectDir));
        eCfgDir->setText(ToQ(AppOptions->ConfigDir));
        eExpDir->setText(ToQ(AppOptions->ExportDir));
    }
    // 3.
    TProjectRootNode *root = ProjectManager ? ProjectManager->RootNode() : nullptr;
    ForProject = root != nullptr;
    TProjectOptions o;
    // An open project supplies its own options. Otherwise the stored defaults are edited and the
    // title becomes "Default Project Options"; without a configuration the values of a new
    // TProjectOptions are shown.
    if (root)
        o = root->ProjectOptions;
    else {
        setWindowTitle(QStringLiteral("Default ") + windowTitle());
        if (AppConfig)
            o = AppConfig->DefaultProjectOptions();
    }
    SetCheck(cbQEPreserveCapital, o.QEPreserveCapital);
    SetCheck(cbQEAutoRoleAssign, o.QEAutoRoleAssign);
    SetCheck(cbQEConfirmExps, o.QEConfirmExps);
    SetCheck(cbQEConfirmLabels, o.QEConfirmLabels);
    SetCheck(cbGLRDatatypes, o.GLRDatatypes);
    SetCheck(cbGLRClearPop, o.GLRClearPop);
    SetCheck(cbGLRAutoColFix, o.GLRAutoColFix);
    SetCheck(cbGLRAutoKey, o.GLRAutoKey);
    // Any stored value other than 1 selects the first button, the same rule OK uses when reading
    // it back.
    rgColumnNameAlgo->button(o.ColumnNameAlgo == 1 ? 1 : 0)->setChecked(true);
    // The spin box limits the value to its range, so a stored 1000 would show as 256.
    spFactNrTuples->setValue(o.FactDocTuples);
    spTableNrTuples->setValue(o.TableDocTuples);
    if (AppConfig)
        SetCheck(cbQEEmptyExps, AppConfig->QEEmptyExps);

    // accept stands inside the handled block: if OK throws, it is not reached and the dialog stays
    // open.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        Handled([this] {
            OK();
            accept();
        });
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TOptionsProjectDialog::SelectPage(int Page)
{
    // A page number out of range, such as -1, leaves the current page in front.
    if (Page >= 0 && Page < nbPages->count())
        nbPages->setCurrentIndex(Page);
}

void TOptionsProjectDialog::OK()
{
    // 1. An empty directory is the program directory.
    std::string programDir = SystemInfo ? SystemInfo->ProgramDir : (AppOptions ? AppOptions->ProgramDir() : "");
    // The program directory comes from SystemInfo, or from AppOptions when that is null. Filling
    // the boxes first means the lines below can copy them without a special case.
    for (QLineEdit *e : {ePrjDir, eCfgDir, eExpDir})
        if (e->text().isEmpty())
            e->setText(ToQ(programDir));
    if (AppOptions) {
        AppOptions->ProjectDir = FromQ(ePrjDir->text());
        AppOptions->ConfigDir = FromQ(eCfgDir->text());
        AppOptions->ExportDir = FromQ(eExpDir->text());
    }
    // 2.
    int16_t factTuples = TupleLimit(spFactNrTuples);
    int16_t tableTuples = TupleLimit(spTableNrTuples);
    // The box is set to the limited number, so if the dialog stays open it shows what is stored.
    spFactNrTuples->setValue(factTuples);
    spTableNrTuples->setValue(tableTuples);
    // 3.
    TProjectOptions o;
    // The record starts with default values and not with the project's, so a new option must be
    // read here as well as shown in the constructor, or OK would reset it.
    o.QEPreserveCapital = Byte(cbQEPreserveCapital);
    o.QEAutoRoleAssign = Byte(cbQEAutoRoleAssign);
    o.QEConfirmExps = Byte(cbQEConfirmExps);
    o.QEConfirmLabels = Byte(cbQEConfirmLabels);
    o.GLRDatatypes = Byte(cbGLRDatatypes);
    o.GLRClearPop = Byte(cbGLRClearPop);
    o.GLRAutoColFix = Byte(cbGLRAutoColFix);
    o.GLRAutoKey = Byte(cbGLRAutoKey);
    o.ColumnNameAlgo = rgColumnNameAlgo->checkedId() == 1 ? 1 : 0;
    o.FactDocTuples = factTuples;
    o.TableDocTuples = tableTuples;
    TProjectRootNode *root = ProjectManager ? ProjectManager->RootNode() : nullptr;
    if (root) {
        // Comparing first means that pressing OK without a change does not mark the project as
        // modified.
        if (!(root->ProjectOptions == o)) {
            root->ProjectOptions = o;
            // The options live in the project file: a change must be saved with it.
            ProjectManager->Modified = true;
        }
        // The main form's active repository takes precedence over the project's active one.
        TMG *ig = MainForm && MainForm->ActiveRepository ? MainForm->ActiveRepository : ProjectManager->ActiveIG();
        // This happens even when the options were equal, so the repository's value is brought into
        // line with the project on every OK.
        if (ig)
            ig->ColumnNameAlgo = o.ColumnNameAlgo;
    } else if (AppConfig) {
        // With no project open the same values become the defaults kept in the configuration.
        AppConfig->SetDefaultProjectOptions(o);
    }
    // 4.
    if (FormTableDocumentation)
        FormTableDocumentation->RefreshPage();
    // The documentation windows are refreshed after the options are stored, because the tuple
    // limits they concern may have changed.
    if (FormFacttypeDocumentation)
        FormFacttypeDocumentation->RefreshPage();
    // 5.
    if (AppConfig)
        AppConfig->QEEmptyExps = 0;
    // Done last, after the project may have been marked as modified above.
    if (root && MainForm)
        MainForm->UpdateCaption();
}

// Returns true after OK. The new values are already stored by then, since OK runs before accept,
// and the caller has nothing to copy.
bool ExecuteProjectOptions(int Page)
{
    TOptionsProjectDialog dialog(MainForm);
    dialog.SelectPage(Page);
    return dialog.exec() == QDialog::Accepted;
}
