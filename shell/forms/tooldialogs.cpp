/*
 * Provides two dialogs for the user's external tools: a list to add, edit, delete and reorder
 * them, and a property sheet for a single tool. The list dialog works on copies of the configured
 * tools, kept in tools_ with one list row per entry in the same order, and its handlers change
 * both together. Adding takes over the object that the property sheet made, while editing lends it
 * the copy from tools_. OK in the list dialog moves the copies into AppConfig; Cancel leaves the
 * configuration as it was.
 */
#include "shell/forms/tooldialogs.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "engine/services.h"
#include "shell/settings/config.h"
#include "shell/settings/toolmacros.h"
#include "ui/resources.h"
#include "ui/uiservices.h"
#include "ui/uitext.h"

namespace {

// Converts a length given for 96 dpi to the widget's resolution, rounding down: 460 at 120 dpi
// gives 460 * 120 / 96 = 575.
int Scaled(const QWidget *W, int Pixels) { return Pixels * W->logicalDpiX() / 96; }

// Counts the chars of the std::string, not the characters the user sees.
std::string Cut(const std::string &S, size_t N) { return S.size() > N ? S.substr(0, N) : S; }

// A macro row: the name at the left, the description 80 pixels to the right.
class TMacroDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws from ToolMacroTable by row number and ignores the item's own text, so the list must
    // hold the macros in table order.
    void paint(QPainter *P, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QStyleOptionViewItem opt = Option;
        initStyleOption(&opt, Index);
        const bool selected = opt.state & QStyle::State_Selected;
        P->fillRect(opt.rect, selected ? opt.palette.highlight() : opt.palette.base());
        P->setPen(selected ? opt.palette.highlightedText().color() : opt.palette.text().color());
        const int row = Index.row();
        if (row < 0 || row >= ToolMacroCount)
            return;
        QRect r = opt.rect.adjusted(2, 0, 0, 0);
        P->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, QString::fromLatin1(ToolMacroTable[row].Name));
        // Moves just the left edge, so the description still ends at the right edge of the row.
        r.setLeft(r.left() + Scaled(opt.widget, 80));
        P->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, QString::fromLatin1(ToolMacroTable[row].Description));
    }
};

// A tool row: "-" a line across the middle; else the warning sign on a conflict and the title with
// "&" underlining.
class TToolDelegate : public QStyledItemDelegate {
public:
    // The dialog is also the parent, so the delegate does not outlive the object dialog_ points
    // to.
    TToolDelegate(TOptionsToolsDialog *Dialog) : QStyledItemDelegate(Dialog), dialog_(Dialog) {}
    void paint(QPainter *P, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QStyleOptionViewItem opt = Option;
        initStyleOption(&opt, Index);
        const bool selected = opt.state & QStyle::State_Selected;
        P->fillRect(opt.rect, selected ? opt.palette.highlight() : opt.palette.base());
        const QColor fg = selected ? opt.palette.highlightedText().color() : opt.palette.text().color();
        P->setPen(fg);
        // Room for the sign is kept on rows without a conflict too, so that all titles line up.
        const int textLeft = opt.rect.left() + dialog_->BmpExclamation.width() + 6;
        const QString text = Index.data().toString();
        if (text == QLatin1String("-")) {
            const int y = opt.rect.top() + opt.rect.height() / 2;
            P->drawLine(textLeft, y, opt.rect.right() - 4, y);
            return;
        }
        if (dialog_->HasConflict(Index.row()) && !dialog_->BmpExclamation.isNull()) {
            const QPixmap &bmp = dialog_->BmpExclamation;
            P->drawPixmap(opt.rect.left() + 2, opt.rect.top() + (opt.rect.height() - bmp.height()) / 2, bmp);
        }
        QRect r(textLeft, opt.rect.top() + 1, opt.rect.right() - textLeft, opt.rect.height() - 1);
        opt.widget->style()->drawItemText(P, r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine,
                                          opt.palette, true, text);
    }
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        // Makes a row at least as high as the sign, which would otherwise run into the
        // neighbouring rows.
        QSize s = QStyledItemDelegate::sizeHint(Option, Index);
        s.setHeight(std::max(s.height(), dialog_->BmpExclamation.height()));
        return s;
    }

private:
    TOptionsToolsDialog *dialog_;
};

// An event handler: exceptions go to the application's handler, not into the event loop.
template <class F>
void Handled(F &&Block)
{
    try {
        Block();
    } catch (const std::exception &e) {
        HandleFormException(e);
    } catch (...) {
        HandleUnknownFormException();
    }
}

// The sign is optional: on a failure the null pixmap has width and height 0, and the drawing code
// tests for it and leaves the sign out.
QPixmap LoadExclamation()
{
    try {
        return WithTransparentColor(TResBitmap::CreateFromResource("BMP_EXCLAMATION"), PurpleColor());
    } catch (...) {
        return QPixmap();
    }
}

} // namespace

// ---- Tool Properties ----------------------------------------------------------------------------

TOptionsEditTlsDialog::TOptionsEditTlsDialog(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("OptionsEditTlsDialog"));
    setWindowTitle(QStringLiteral("Tool Properties"));
    setProperty("helpContext", 2243);
    own_ = std::make_unique<TToolObject>();
    // tool_ is the object being edited and own_ its owner as long as the dialog made it itself;
    // SetTool points tool_ at a caller's object instead.
    tool_ = own_.get();

    auto *grid = new QGridLayout;
    auto edit = [&](int Row, const char *Caption, const char *Name, int Limit) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(Name));
        e->setMaxLength(Limit);
        auto *l = new QLabel(QString::fromLatin1(Caption), this);
        l->setBuddy(e);
        grid->addWidget(l, Row, 0);
        grid->addWidget(e, Row, 1);
        return e;
    };
    eTitle = edit(0, "&Title:", "eTitle", 21);
    eProgram = edit(1, "&Program name:", "eProgram", 256);
    eHint = edit(2, "&Hint text:", "eHint", 256);
    eWorkDir = edit(3, "&Working directory:", "eWorkDir", 80);
    cbRunStyle = new QComboBox(this);
    cbRunStyle->setObjectName(QStringLiteral("cbRunStyle"));
    // The position in the list is the RunStyle value, 0 to 2, so the order must not change.
    cbRunStyle->addItems({QStringLiteral("Normal"), QStringLiteral("Maximized"), QStringLiteral("Minimized")});
    auto *lrs = new QLabel(QStringLiteral("&Run style:"), this);
    lrs->setBuddy(cbRunStyle);
    grid->addWidget(lrs, 4, 0);
    grid->addWidget(cbRunStyle, 4, 1);

    auto *buttons = new QVBoxLayout;
    auto button = [&](const char *Caption, const char *Name) {
        auto *b = new QPushButton(QString::fromLatin1(Caption), this);
        b->setObjectName(QString::fromLatin1(Name));
        // Push buttons in a QDialog are auto-default, so Enter would press the focused one.
        // Turning this off leaves Enter to OK.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnOK = button("OK", "btnOK");
    btnOK->setDefault(true);
    btnCancel = button("Cancel", "btnCancel");
    btnBrowse = button("&Browse", "btnBrowse");
    btnMacros = button("&Macros", "btnMacros");
    buttons->addStretch();

    pnlMacros = new QWidget(this);
    pnlMacros->setObjectName(QStringLiteral("pnlMacros"));
    auto *ml = new QVBoxLayout(pnlMacros);
    ml->setContentsMargins(0, 0, 0, 0);
    auto *mh = new QHBoxLayout;
    mh->addWidget(new QLabel(QStringLiteral("Parameter macros"), pnlMacros));
    mh->addStretch();
    btnAdd = new QPushButton(QStringLiteral("&Add"), pnlMacros);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnAdd->setAutoDefault(false);
    mh->addWidget(btnAdd);
    ml->addLayout(mh);
    lbMacros = new QListWidget(pnlMacros);
    lbMacros->setObjectName(QStringLiteral("lbMacros"));
    // Rows follow the table order, which both the delegate and AddMacroClick rely on to go from
    // row to macro.
    for (int i = 0; i < ToolMacroCount; ++i)
        lbMacros->addItem(QString::fromLatin1(ToolMacroTable[i].Name));
    lbMacros->setItemDelegate(new TMacroDelegate(lbMacros));
    // Makes the list just high enough for all macros, so it needs no scrolling. The delegate is
    // set first because it takes part in measuring the row.
    lbMacros->setFixedHeight(lbMacros->sizeHintForRow(0) * ToolMacroCount + 2 * lbMacros->frameWidth());
    ml->addWidget(lbMacros);

    auto *top = new QHBoxLayout;
    top->addLayout(grid, 1);
    top->addLayout(buttons);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(pnlMacros);
    outer->addStretch();

    // The panel's height is noted for MacrosClick. The panel is hidden before the dialog is sized,
    // because a hidden widget does not count in the layout's size hint and the dialog should open
    // without room for it.
    macroPanelHeight_ = pnlMacros->sizeHint().height() + Scaled(this, 12);
    pnlMacros->hide();
    resize(Scaled(this, 460), sizeHint().height());

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnMacros, &QPushButton::clicked, this, [this] { MacrosClick(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { AddMacroClick(); });
    connect(lbMacros, &QListWidget::itemDoubleClicked, this, [this] { AddMacroClick(); });
    connect(btnBrowse, &QPushButton::clicked, this, [this] { BrowseClick(); });
    // Has to come after the fields exist; it fills them from the new, still unedited tool.
    LoadFromTool();
}

TOptionsEditTlsDialog::~TOptionsEditTlsDialog() = default;

// Switches the dialog to a tool owned by the caller, which must stay alive while the dialog is in
// use. The object made by the constructor is freed; nullptr keeps it instead.
void TOptionsEditTlsDialog::SetTool(TToolObject *ATool)
{
    if (!ATool)
        return;
    own_.reset();
    tool_ = ATool;
    LoadFromTool();
}

void TOptionsEditTlsDialog::LoadFromTool()
{
    eTitle->setText(ToQ(tool_->Title));
    eProgram->setText(ToQ(tool_->ProgramName));
    eHint->setText(ToQ(tool_->Hint));
    eWorkDir->setText(ToQ(tool_->WorkingDir));
    // A run style outside 0 to 2 shows as Normal, and OK then stores 0 for it.
    cbRunStyle->setCurrentIndex(tool_->RunStyle >= 0 && tool_->RunStyle <= 2 ? tool_->RunStyle : 0);
}

void TOptionsEditTlsDialog::MacrosClick()
{
    // isHidden tells whether the panel itself was hidden, whatever the state of the dialog around
    // it.
    if (pnlMacros->isHidden()) {
        pnlMacros->show();
        lbMacros->setFocus();
        resize(width(), height() + macroPanelHeight_);
    } else {
        pnlMacros->hide();
        // The user may have made the dialog smaller in the meantime, so it does not shrink below
        // the height its contents need.
        resize(width(), std::max(minimumSizeHint().height(), height() - macroPanelHeight_));
    }
}

void TOptionsEditTlsDialog::AddMacroClick()
{
    const int row = lbMacros->currentRow();
    if (row < 0 || row >= ToolMacroCount)
        return;
    QString program = eProgram->text();
    // The macro goes to the end of the text, not to the cursor, with one space before it unless
    // the text is empty or already ends in one.
    if (!program.isEmpty() && !program.endsWith(QLatin1Char(' ')))
        program += QLatin1Char(' ');
    eProgram->setText(program + QString::fromLatin1(ToolMacroTable[row].Name));
}

void TOptionsEditTlsDialog::BrowseClick()
{
    // The choice starts from the whole field, including parameters typed after the program name,
    // cut to 79 chars.
    const std::string start = Cut(FromQ(eProgram->text()), 79);
    std::string chosen;
    // A ChooseProgram function takes the place of the Qt dialog. In both cases an empty result
    // means that nothing was chosen and the fields stay as they are.
    if (ChooseProgram) {
        chosen = ChooseProgram(start);
    } else {
        QFileDialog dlg(this, QStringLiteral("Select Program"), ToQ(start));
        dlg.setNameFilters({QStringLiteral("Programs (*.exe *.pif *.com *.bat)"), QStringLiteral("All files (*)")});
        dlg.setDefaultSuffix(QStringLiteral("exe"));
        dlg.setFileMode(QFileDialog::ExistingFile);
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
            chosen = FromQ(dlg.selectedFiles().first());
    }
    if (!chosen.empty())
        ProgramChosen(chosen);
}

// Fills the other fields from the chosen program. With an empty title, /opt/tools/lint.sh gives
// the working directory /opt/tools, the hint "Run: Lint." and the title "&Lint".
void TOptionsEditTlsDialog::ProgramChosen(const std::string &Path)
{
    // The path keeps its case: names on Linux are case-sensitive.
    const QFileInfo info(ToQ(Path));
    eProgram->setText(ToQ(Path));
    QString dir = info.path();
    // Stops at one character so that the root directory stays "/".
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    eWorkDir->setText(dir);
    const QString title = eTitle->text();
    // A title the user has given is kept, and so is a hint. An empty title or the separator "-" is
    // replaced, along with the hint.
    if (!title.isEmpty() && title != QLatin1String("-")) {
        if (eHint->text().isEmpty())
            eHint->setText(QStringLiteral("Run: ") + title + QLatin1Char('.'));
    } else {
        QString name = info.completeBaseName();
        // Raises just a plain a to z; other first characters stay as they are.
        if (!name.isEmpty() && name[0] >= QLatin1Char('a') && name[0] <= QLatin1Char('z'))
            name[0] = name[0].toUpper();
        eHint->setText(QStringLiteral("Run: ") + name + QLatin1Char('.'));
        eTitle->setText(QStringLiteral("&") + name);
    }
    eTitle->setFocus();
}

// Checks the fields and then copies them into the tool. Both checks come before the first
// assignment, so a refused entry leaves the tool unchanged, with the focus on the field to
// correct.
bool TOptionsEditTlsDialog::Apply()
{
    const std::string title = FromQ(eTitle->text());
    if (title.empty()) {
        UserDialogs().MessageDlg("Please specify a title for this tool", mtWarning, mbOK);
        eTitle->setFocus();
        return false;
    }
    // A title of "-" makes a separator line, which needs no program.
    if (eProgram->text().isEmpty() && title != "-") {
        UserDialogs().MessageDlg("Please specify the program name for this tool", mtWarning, mbOK);
        eProgram->setFocus();
        return false;
    }
    // The fields limit the number of characters typed, whereas Cut limits the length of the
    // converted string to what the tool's field may hold.
    tool_->Title = Cut(title, ToolTitleCapacity);
    tool_->ProgramName = Cut(FromQ(eProgram->text()), ToolProgramCapacity);
    tool_->Hint = Cut(FromQ(eHint->text()), ToolHintCapacity);
    tool_->WorkingDir = Cut(FromQ(eWorkDir->text()), ToolWorkingDirCapacity);
    // currentIndex is -1 when nothing is selected, which is stored as 0.
    tool_->RunStyle = int16_t(std::max(0, cbRunStyle->currentIndex()));
    return true;
}

// Keeps the dialog open until Apply succeeds, so an accepted result means that the tool has been
// written.
void TOptionsEditTlsDialog::accept()
{
    if (Apply())
        QDialog::accept();
}

// ---- Tool Options -------------------------------------------------------------------------------

TOptionsToolsDialog::TOptionsToolsDialog(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("OptionsToolsDialog"));
    setWindowTitle(QStringLiteral("Tool Options"));
    setProperty("helpContext", 2250);
    // Loaded before the rest because the legend's spacing and the delegate's row height depend on
    // its size.
    BmpExclamation = LoadExclamation();

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Tools"), this));
    lbTools = new QListWidget(this);
    lbTools->setObjectName(QStringLiteral("lbTools"));
    lbTools->setItemDelegate(new TToolDelegate(this));
    left->addWidget(lbTools, 1);
    auto *legend = new QHBoxLayout;
    // Leaves a gap before the legend text, into which paintEvent draws the sign.
    legend->addSpacing(BmpExclamation.width() + 2);
    lblConflict = new QLabel(QStringLiteral(" = conflicting shortcut keys."), this);
    lblConflict->setObjectName(QStringLiteral("lblConflict"));
    legend->addWidget(lblConflict);
    legend->addStretch();
    left->addLayout(legend);

    auto *buttons = new QVBoxLayout;
    auto button = [&](const char *Caption, const char *Name) {
        auto *b = new QPushButton(QString::fromLatin1(Caption), this);
        b->setObjectName(QString::fromLatin1(Name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnAdd = button("&Add", "btnAdd");
    btnDelete = button("&Delete", "btnDelete");
    btnEdit = button("&Edit", "btnEdit");
    btnUp = button("&Up", "btnUp");
    btnDown = button("Dow&n", "btnDown");
    buttons->addStretch();
    btnOK = button("OK", "btnOK");
    btnOK->setDefault(true);
    btnCancel = button("Cancel", "btnCancel");

    auto *outer = new QHBoxLayout(this);
    outer->addLayout(left, 1);
    outer->addLayout(buttons);
    resize(Scaled(this, 380), Scaled(this, 300));

    if (AppConfig)
        for (const auto &t : AppConfig->Tools) {
            // Copies the tool, so that edits do not reach the configuration before OK. Without a
            // configuration the list starts empty.
            tools_.push_back(std::make_unique<TToolObject>(*t));
            lbTools->addItem(ToQ(t->Title));
        }

    connect(btnAdd, &QPushButton::clicked, this, [this] { Handled([&] { AddClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { Handled([&] { DeleteClick(); }); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { Handled([&] { EditClick(); }); });
    connect(btnUp, &QPushButton::clicked, this, [this] { Handled([&] { UpClick(); }); });
    connect(btnDown, &QPushButton::clicked, this, [this] { Handled([&] { DownClick(); }); });
    connect(lbTools, &QListWidget::itemDoubleClicked, this, [this] { Handled([&] { EditClick(); }); });
    connect(lbTools, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    UpdateButtons();
}

TOptionsToolsDialog::~TOptionsToolsDialog() = default;

// Two rows conflict when ToolHotKey gives the same key for both titles, and then both return true.
// Separators and titles without a key do not take part. The answer is worked out afresh at each
// painting, so no stored flags have to follow an edit.
bool TOptionsToolsDialog::HasConflict(int Row) const
{
    // The range test also covers the time after accept has emptied tools_ while the list still has
    // its rows.
    if (Row < 0 || Row >= int(tools_.size()) || tools_[Row]->Title == "-")
        return false;
    const char key = ToolHotKey(tools_[Row]->Title);
    if (key == 0)
        return false;
    for (int i = 0; i < int(tools_.size()); ++i)
        if (i != Row && tools_[i]->Title != "-" && ToolHotKey(tools_[i]->Title) == key)
            return true;
    return false;
}

void TOptionsToolsDialog::UpdateButtons()
{
    // A list can have a current row that is not selected, so both are tested.
    const bool sel = lbTools->currentRow() >= 0 && !lbTools->selectedItems().isEmpty();
    btnDelete->setEnabled(sel);
    btnEdit->setEnabled(sel);
    btnUp->setEnabled(sel);
    btnDown->setEnabled(sel);
    // Returns the focus from a clicked button to the list, so the arrow keys go on working there.
    lbTools->setFocus();
}

// ExecEdit, when set, stands in for the modal run and returns the dialog's result code.
int TOptionsToolsDialog::ExecEditDialog(TOptionsEditTlsDialog &Dialog)
{
    return ExecEdit ? ExecEdit(Dialog) : Dialog.exec();
}

void TOptionsToolsDialog::AddClick()
{
    TOptionsEditTlsDialog dlg(this);
    if (ExecEditDialog(dlg) == QDialog::Accepted) {
        // Takes the tool out of the dialog, which would otherwise free it at the end of this
        // block.
        std::unique_ptr<TToolObject> tool = dlg.TakeTool();
        // The row is added first because the title can no longer be read through tool once it has
        // been moved into tools_.
        lbTools->addItem(ToQ(tool->Title));
        tools_.push_back(std::move(tool));
        lbTools->setCurrentRow(lbTools->count() - 1);
    }
    UpdateButtons();
}

void TOptionsToolsDialog::EditClick()
{
    const int row = lbTools->currentRow();
    if (row >= 0 && row < int(tools_.size())) {
        TOptionsEditTlsDialog dlg(this);
        // The sheet writes straight into the entry of tools_, but not before its checks pass, so
        // Cancel leaves the entry unchanged.
        dlg.SetTool(tools_[row].get());
        if (ExecEditDialog(dlg) == QDialog::Accepted)
            lbTools->item(row)->setText(ToQ(tools_[row]->Title));
        lbTools->setCurrentRow(row);
        // A new title can start or end a conflict with other rows, so the whole list is repainted
        // and not just this row.
        lbTools->viewport()->update();
    }
    UpdateButtons();
}

void TOptionsToolsDialog::DeleteClick()
{
    const int row = lbTools->currentRow();
    if (row >= 0 && row < int(tools_.size())) {
        const std::string text = FromQ(lbTools->item(row)->text());
        // A separator goes without a question; a tool has to be confirmed.
        if (text == "-" || UserDialogs().MessageDlg("Delete the tool " + text + " ?", mtConfirmation, mbYesNo) == mrYes) {
            // takeItem hands the item over to the caller, so it has to be deleted here.
            delete lbTools->takeItem(row);
            tools_.erase(tools_.begin() + row);
            // Selects the row that moved up into the gap, or the new last one: deleting row 2 of
            // three leaves two rows, and min(2, 1) selects row 1.
            if (lbTools->count() > 0)
                lbTools->setCurrentRow(std::min(row, lbTools->count() - 1));
            lbTools->viewport()->update();
        }
    }
    UpdateButtons();
}

// Swaps two tools and rewrites both rows from them. The tool that was at A ends up selected at B,
// so repeated clicks carry the same tool further. Both indexes must be valid; UpClick and
// DownClick see to that.
void TOptionsToolsDialog::Exchange(int A, int B)
{
    std::swap(tools_[A], tools_[B]);
    lbTools->item(A)->setText(ToQ(tools_[A]->Title));
    lbTools->item(B)->setText(ToQ(tools_[B]->Title));
    lbTools->setCurrentRow(B);
}

void TOptionsToolsDialog::UpClick()
{
    const int row = lbTools->currentRow();
    if (row > 0 && row < int(tools_.size()))
        Exchange(row, row - 1);
    UpdateButtons();
}

void TOptionsToolsDialog::DownClick()
{
    const int row = lbTools->currentRow();
    if (row >= 0 && row + 1 < int(tools_.size()))
        Exchange(row, row + 1);
    UpdateButtons();
}

// Replaces the configured tools with the edited ones, in list order.
void TOptionsToolsDialog::accept()
{
    if (AppConfig) {
        AppConfig->Tools.clear();
        for (auto &t : tools_)
            AppConfig->Tools.push_back(std::move(t));
        // The moved-from entries are null pointers, and HasConflict would dereference them if a
        // row were painted again.
        tools_.clear();
    }
    QDialog::accept();
}

void TOptionsToolsDialog::paintEvent(QPaintEvent *E)
{
    QDialog::paintEvent(E);
    if (BmpExclamation.isNull())
        return;
    QPainter p(this);
    const QRect l = lblConflict->geometry();
    // Places the sign directly left of the legend text, centred on its height. The position comes
    // from the label, so it follows when the dialog is resized.
    p.drawPixmap(l.left() - BmpExclamation.width(), l.top() + (l.height() - BmpExclamation.height()) / 2, BmpExclamation);
}
