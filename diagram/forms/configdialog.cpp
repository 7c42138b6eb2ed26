/*
 * Runs a modal dialog that edits a diagram drawing style against a live sample drawing. The edited
 * style is the sample's own, so a change shows in the sample at once while the caller's style
 * stays untouched until the dialog ends with result 1. DrawingToForm and FontToForm carry the
 * style into the controls; FormToDrawing and the font handlers carry it back and restyle the
 * sample. The Updating flag keeps a load into the controls from being taken for user input.
 * Callers assign their style to the dialog first, then call Execute, then copy the result back.
 */
#include "diagram/forms/configdialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "diagram/canvas/drawing.h"
#include "diagram/elements/fact.h"
#include "diagram/elements/label.h"
#include "diagram/elements/relation.h"
#include "diagram/elements/sentences.h"
#include "diagram/elements/textline.h"
#include "diagram/elements/tuples.h"
#include "ui/uiservices.h"
#include "ui/uitext.h"

// Source for the "Defaults" button when one drawing is being edited. An empty function or a null
// result makes btnDefaultClick fall back to the factory defaults.
std::function<const TDrawingConfiguration *()> ConfiguredDrawingStyle;
// Receives the dialog's current helpContext number when Help is pressed; while it is empty the
// button does nothing.
std::function<void(int)> DiagramHelpHook;

// ---- colour grid

const uint32_t TColorGrid::Colors[ColorCount] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
    0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

// Four rows of four cells, 18 pixels each, need 72 pixels; drawRect puts the right and bottom
// outline one pixel further out, hence 73.
TColorGrid::TColorGrid(QWidget *Parent) : QWidget(Parent)
{
    setFixedSize(4 * 18 + 1, 4 * 18 + 1);
}

// Any index outside the palette becomes -1, meaning no cell is marked. Change is not emitted here,
// so a selection made by code does not run the colour handler; only a mouse press does.
void TColorGrid::SetForegroundIndex(int Index)
{
    FIndex = Index < 0 || Index >= ColorCount ? -1 : Index;
    update();
}

// Cells run row by row: index 6 is column 2, row 1, so its corner is at x 36, y 18.
QRect TColorGrid::CellRect(int Index) const
{
    return QRect((Index % 4) * 18, (Index / 4) * 18, 18, 18);
}

void TColorGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    for (int i = 0; i < ColorCount; ++i) {
        const uint32_t c = Colors[i];
        const QRect r = CellRect(i);
        // The low byte is red and the third byte blue, so 0x0000FF paints red and 0xFF0000 blue.
        // The fill starts one pixel in, beside the grey outline drawn next.
        p.fillRect(r.adjusted(1, 1, 0, 0), QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        p.setPen(Qt::gray);
        p.drawRect(r);
        // A black frame with a white one inside it keeps the mark visible on dark and light cells
        // alike.
        if (i == FIndex) {
            p.setPen(QPen(Qt::black, 2));
            p.drawRect(r.adjusted(2, 2, -1, -1));
            p.setPen(Qt::white);
            p.drawRect(r.adjusted(4, 4, -3, -3));
        }
    }
}

// The first cell containing the point wins; cells do not overlap. The last pixel column and row of
// the widget belong to no cell, so a press there changes nothing. Pressing the marked cell emits
// Change again, which applies its colour once more.
void TColorGrid::mousePressEvent(QMouseEvent *E)
{
    const QPoint pt = E->position().toPoint();
    for (int i = 0; i < ColorCount; ++i)
        if (CellRect(i).contains(pt)) {
            SetForegroundIndex(i);
            emit Change();
            return;
        }
}

// ---- dialog

const TStyleFontKind TFormConfig::ListKinds[StyleFontCount] = {
    sfFactTypeNames, sfRoleNumbers, sfExpressions,    sfSubstRules,       sfColumnFixes,
    sfGLIndicators,  sfOPNNIndicators, sfLabelTypeNames, sfInterConstraints,
};

// Inverse of the row lookup in lbFontKindsClick. A kind without a row gives -1, which as a current
// row means no selection.
int TFormConfig::ListIndexOf(TStyleFontKind Kind)
{
    for (int i = 0; i < StyleFontCount; ++i)
        if (ListKinds[i] == Kind)
            return i;
    return -1;
}

namespace {

// Hint "short|long": the short part as the tool tip, the long one for the status line.
void SetHint(QWidget *W, const char *Hint)
{
    // Without a bar the whole text serves both places. With "|Open style" the bar is at 0, so the
    // tool tip is empty and the status line gets "Open style".
    const QString hint = QString::fromLatin1(Hint);
    const int bar = hint.indexOf('|');
    W->setToolTip(bar < 0 ? hint : hint.left(bar));
    W->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

// Parent owns the new box and Layout only places it, so Parent has to be the widget that the
// layout belongs to.
QCheckBox *Check(QWidget *Parent, QLayout *Layout, const char *Name, const char *Caption)
{
    auto *c = new QCheckBox(QString::fromLatin1(Caption), Parent);
    c->setObjectName(QString::fromLatin1(Name));
    Layout->addWidget(c);
    return c;
}

// Button ids count from 0 in the order of Items. SetIndex and the switches in FormToDrawing depend
// on these numbers, so reordering the captions of a group changes what each choice stores.
QButtonGroup *RadioGroup(QWidget *Parent, QLayout *Layout, const char *Name, const char *Caption,
                         std::initializer_list<const char *> Items)
{
    auto *box = new QGroupBox(QString::fromLatin1(Caption), Parent);
    box->setObjectName(QString::fromLatin1(Name));
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(6, 2, 6, 2);
    v->setSpacing(0);
    auto *group = new QButtonGroup(box);
    group->setObjectName(QString::fromLatin1(Name));
    int id = 0;
    for (const char *item : Items) {
        auto *r = new QRadioButton(QString::fromLatin1(item), box);
        group->addButton(r, id++);
        v->addWidget(r);
    }
    Layout->addWidget(box);
    return group;
}

// An id that has no button leaves the present choice alone. The group is exclusive, so checking
// one button clears the others.
void SetIndex(QButtonGroup *Group, int Index)
{
    if (QAbstractButton *b = Group->button(Index))
        b->setChecked(true);
}

// Runs a handler from a control's signal: its exceptions go to the application's handler.
template <class F> auto GuardedSlot(F f)
{
    // The returned closure accepts whatever arguments the signal carries and drops them, so one
    // form fits clicked, valueChanged and the rest. It holds its own copy of f, which outlives the
    // connect call.
    return [f](auto &&...) { Guarded(f); };
}

QString QtFilter()
{
    return QStringLiteral("Drawing Styles (*.STY *.sty);;All files (*)");
}

} // namespace

// Adds ".sty" only when the last path component has no dot. "a.b/style" becomes "a.b/style.sty",
// because its dot lies before the slash, while "a/my.style" is returned unchanged.
std::string StyleFileName(const std::string &Chosen)
{
    const auto slash = Chosen.find_last_of('/');
    const auto dot = Chosen.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return Chosen;
    return Chosen + ".sty";
}

// The order matters: widgets first, then the sample whose style they show, then the first load of
// values, and the signal connections last, so that filling the controls here runs no handler.
TFormConfig::TFormConfig(QWidget *AOwner, bool AForDefaults) : QDialog(AOwner)
{
    ForDefaults = AForDefaults ? 1 : 0;
    setObjectName("FormConfig");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The sample takes the upper 141 of the 351 pixels, which leaves 210 for the pages, the tab
    // bar and the buttons.
    setFixedSize(508, 351);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    Pnl1 = new QWidget(this);
    Pnl1->setObjectName("Pnl1");
    Pnl1->setFixedSize(508, 141);
    outer->addWidget(Pnl1);

    auto *lower = new QHBoxLayout;
    lower->setContentsMargins(4, 4, 4, 4);
    outer->addLayout(lower, 1);
    auto *book = new QVBoxLayout;
    lower->addLayout(book, 1);
    // Stack and tab bar are separate widgets that do not know each other; TabSetClick links them
    // by index.
    Notebook = new QStackedWidget(this);
    Notebook->setObjectName("Notebook");
    book->addWidget(Notebook, 1);
    TabSet = new QTabBar(this);
    TabSet->setObjectName("TabSet");
    TabSet->setShape(QTabBar::RoundedSouth);
    book->addWidget(TabSet);

    // "&Fact type && Role"
    auto *page0 = new QWidget;
    // The object name is also the tab's caption, read back when the tabs are added below. A single
    // & marks the shortcut letter and && shows as one ampersand.
    page0->setObjectName("&Fact type && Role");
    {
        auto *h = new QHBoxLayout(page0);
        h->setContentsMargins(4, 2, 4, 2);
        auto *left = new QVBoxLayout;
        h->addLayout(left);
        rgTupels = RadioGroup(page0, left, "rgTupels", "&Tupels", {"Do not display", "As: ref. Tupels", "As: Labels"});
        auto *nr = new QHBoxLayout;
        lblNrTuples = new QLabel(QStringLiteral("N&o. tupels:"), page0);
        SpinEditNrTuples = new QSpinBox(page0);
        SpinEditNrTuples->setObjectName("SpinEditNrTuples");
        // The same limits as the clamps in DrawingToForm and FormToDrawing; change all three
        // together.
        SpinEditNrTuples->setRange(0, 256);
        lblNrTuples->setBuddy(SpinEditNrTuples);
        nr->addWidget(lblNrTuples);
        nr->addWidget(SpinEditNrTuples);
        left->addLayout(nr);
        auto *mid = new QVBoxLayout;
        h->addLayout(mid);
        chkDisplayExpressionTypes = Check(page0, mid, "chkDisplayExpressionTypes", "Show FTEs");
        chkDisplayObjectTypes = Check(page0, mid, "chkDisplayObjectTypes", "Show OTEs");
        rgFactNamePosition = RadioGroup(page0, mid, "rgFactNamePosition", "&Name position", {"Left ", "Middle ", "Right"});
        auto *right = new QVBoxLayout;
        h->addLayout(right);
        chkDisplayRoleNumbers = Check(page0, right, "chkDisplayRoleNumbers", "Display role number");
        chkDisplayColumnFixes = Check(page0, right, "chkDisplayColumnFixes", "Display column fix");
        chkDisplayProposals = Check(page0, right, "chkDisplayProposals", "Display proposals");
        chkDisplayNN = Check(page0, right, "chkDisplayNN", "Display NN");
        chkDisplayOP = Check(page0, right, "chkDisplayOP", "Display OP");
        right->addStretch();
    }
    // "&Constraint && Substitution"
    auto *page1 = new QWidget;
    page1->setObjectName("&Constraint && Substitution");
    {
        auto *h = new QHBoxLayout(page1);
        h->setContentsMargins(4, 2, 4, 2);
        auto *left = new QVBoxLayout;
        h->addLayout(left);
        cbSubstRules = Check(page1, left, "cbSubstRules", "Display &substitution rules");
        chkDisplayMandatoryRoleConstraintNumber =
            Check(page1, left, "chkDisplayMandatoryRoleConstraintNumber", "Display &totality constraint numbers");
        cbVC = Check(page1, left, "cbVC", "Display &value constraints");
        cbVCNr = Check(page1, left, "cbVCNr", "Display v&alue constraint numbers");
        chkDisplayInterConstraints = Check(page1, left, "chkDisplayInterConstraints", "Display &inter fact type contraints");
        cbDisplayInterConstraintNr =
            Check(page1, left, "cbDisplayInterConstraintNr", "Display i&nter fact type constraint numbers");
        left->addStretch();
        auto *right = new QVBoxLayout;
        h->addLayout(right);
        rgUnicityPosition = RadioGroup(page1, right, "rgUnicityPosition", "&Uniqueness constraint numbers",
                                       {"Do not display", "Display Left", "Display Top"});
        right->addStretch();
    }
    // "&Fonts"
    auto *page2 = new QWidget;
    page2->setObjectName("&Fonts");
    {
        auto *h = new QHBoxLayout(page2);
        h->setContentsMargins(4, 2, 4, 2);
        auto *items = new QVBoxLayout;
        h->addLayout(items, 2);
        auto *lblItems = new QLabel(QStringLiteral("Ite&ms"), page2);
        items->addWidget(lblItems);
        lbFontKinds = new QListWidget(page2);
        lbFontKinds->setObjectName("lbFontKinds");
        lblItems->setBuddy(lbFontKinds);
        items->addWidget(lbFontKinds);
        auto *fontCol = new QGridLayout;
        h->addLayout(fontCol, 2);
        auto *lblFont = new QLabel(QStringLiteral("F&ont:"), page2);
        cbFont = new QComboBox(page2);
        cbFont->setObjectName("cbFont");
        cbFont->setEditable(false);
        lblFont->setBuddy(cbFont);
        fontCol->addWidget(lblFont, 0, 0);
        fontCol->addWidget(cbFont, 0, 1);
        auto *lblSize = new QLabel(QStringLiteral("&Size:"), page2);
        spinFontSize = new QSpinBox(page2);
        spinFontSize->setObjectName("spinFontSize");
        // setValue clamps to this range, so a stored size of 90 is shown as 72. spinFontSizeChange
        // checks the same limits.
        spinFontSize->setRange(1, 72);
        lblSize->setBuddy(spinFontSize);
        fontCol->addWidget(lblSize, 1, 0);
        fontCol->addWidget(spinFontSize, 1, 1);
        auto *styleBox = new QGroupBox(QStringLiteral("St&yle"), page2);
        auto *sv = new QVBoxLayout(styleBox);
        sv->setContentsMargins(4, 0, 4, 0);
        sv->setSpacing(0);
        cbFontStyleBold = Check(styleBox, sv, "cbFontStyleBold", "&Bold");
        cbFontStyleItalic = Check(styleBox, sv, "cbFontStyleItalic", "&Italic");
        cbFontStyleUnderline = Check(styleBox, sv, "cbFontStyleUnderline", "Un&derline");
        cbFontStyleStrikeOut = Check(styleBox, sv, "cbFontStyleStrikeOut", "S&trikeOut");
        fontCol->addWidget(styleBox, 2, 0, 1, 2);
        auto *colourBox = new QGroupBox(QStringLiteral("Co&lor"), page2);
        auto *cv = new QVBoxLayout(colourBox);
        cv->setContentsMargins(4, 0, 4, 2);
        grdFontColor = new TColorGrid(colourBox);
        grdFontColor->setObjectName("grdFontColor");
        cv->addWidget(grdFontColor);
        btnFontCustomColor = new QPushButton(QStringLiteral("C&ustom..."), colourBox);
        btnFontCustomColor->setObjectName("btnFontCustomColor");
        SetHint(btnFontCustomColor, "|Select custom colors");
        cv->addWidget(btnFontCustomColor);
        h->addWidget(colourBox, 1);
    }
    // "&Styles"
    auto *page3 = new QWidget;
    page3->setObjectName("&Styles");
    {
        auto *h = new QHBoxLayout(page3);
        h->setContentsMargins(4, 2, 4, 2);
        auto *screen = new QGroupBox(QStringLiteral("S&creen style"), page3);
        auto *g = new QGridLayout(screen);
        auto *lblName = new QLabel(QStringLiteral("&Name:"), screen);
        EditStyleName = new QLineEdit(screen);
        EditStyleName->setObjectName("EditStyleName");
        EditStyleName->setMaxLength(255);
        lblName->setBuddy(EditStyleName);
        g->addWidget(lblName, 0, 0);
        g->addWidget(EditStyleName, 0, 1, 1, 2);
        btnSelectStyle = new QPushButton(QStringLiteral("Open..."), screen);
        btnSelectStyle->setObjectName("btnSelectStyle");
        SetHint(btnSelectStyle, "|Open style");
        btnSaveAs = new QPushButton(QStringLiteral("Save..."), screen);
        btnSaveAs->setObjectName("btnSaveAs");
        SetHint(btnSaveAs, "|Save style as ");
        g->addWidget(btnSelectStyle, 1, 1);
        g->addWidget(btnSaveAs, 1, 2);
        h->addWidget(screen);
        gbPrintStyle = new QGroupBox(QStringLiteral("&Print style"), page3);
        gbPrintStyle->setObjectName("gbPrintStyle");
        auto *pv = new QVBoxLayout(gbPrintStyle);
        pv->addWidget(new QRadioButton(QStringLiteral("Current IGD style"), gbPrintStyle));
        pv->addWidget(new QRadioButton(QStringLiteral("Custom style:"), gbPrintStyle));
        pv->addWidget(new QPushButton(QStringLiteral("Open..."), gbPrintStyle));
        pv->addWidget(new QLabel(gbPrintStyle));
        h->addWidget(gbPrintStyle);
    }
    // The stack takes ownership of the pages. Their order here sets the tab order and the help
    // number of each page.
    for (QWidget *page : {page0, page1, page2, page3})
        Notebook->addWidget(page);

    auto *buttons = new QVBoxLayout;
    lower->addLayout(buttons);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName("CancelBtn");
    btnDefault = new QPushButton(this);
    btnDefault->setObjectName("btnDefault");
    HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
    HelpBtn->setObjectName("HelpBtn");
    for (QPushButton *b : {OKBtn, CancelBtn, btnDefault, HelpBtn})
        buttons->addWidget(b);
    buttons->addStretch();
    // Callers accept only result 1. Cancel gives 2 and Escape gives 0, so both count as not
    // confirmed.
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });

    // The choosers are function members, so a caller can replace them. An empty string means
    // nothing was chosen, and the button handlers then return without any change.
    RunOpenDialog = [this]() -> std::string {
        QFileDialog d(this, QStringLiteral("Select Style"), QString(), QtFilter());
        d.setFileMode(QFileDialog::ExistingFile);
        d.setDefaultSuffix(QStringLiteral("sty"));
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return {};
        return d.selectedFiles().first().toStdString();
    };
    RunSaveDialog = [this]() -> std::string {
        QFileDialog d(this, QStringLiteral("Save Style As"), QString(), QtFilter());
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix(QStringLiteral("sty"));
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return {};
        return d.selectedFiles().first().toStdString();
    };
    // Returns false and leaves Colour as it was when the user cancels; only a true result carries
    // a new colour.
    RunColorDialog = [this](uint32_t &Colour) {
        // A value with the top bit set is not read as red, green and blue; the chooser starts at
        // black instead.
        const uint32_t c = Colour & 0x80000000u ? 0 : Colour;
        const QColor chosen = QColorDialog::getColor(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF), this);
        if (!chosen.isValid())
            return false;
        // Packs in the byte order used by TColorGrid: red 255, green 128, blue 0 gives 0x0080FF.
        Colour = uint32_t(chosen.red()) | uint32_t(chosen.green()) << 8 | uint32_t(chosen.blue()) << 16;
        return true;
    };

    // FormCreate
    if (ForDefaults) {
        setWindowTitle(QStringLiteral("Default Diagram Designer Properties"));
        SetHint(this, "Change the default IGD properties.");
        btnDefault->setText(QStringLiteral("Reset"));
    } else {
        setWindowTitle(QStringLiteral("IGD Properties"));
        SetHint(this, "Change the properties of the active IGD.");
        btnDefault->setText(QStringLiteral("Defaults"));
    }
    // Tabs are added in page order, so an index means the same page in both widgets.
    for (int i = 0; i < Notebook->count(); ++i)
        TabSet->addTab(Notebook->widget(i)->objectName());
    TabSet->setCurrentIndex(0);
    Notebook->setCurrentIndex(0);
    // The tab signal is not connected yet, so the number for the first page is set by hand;
    // TabSetClick keeps it up to date afterwards.
    setProperty("helpContext", 2319);
    QStringList families = QFontDatabase::families();
    families.sort();
    cbFont->addItems(families);
    SpinEditNrTuples->setValue(1);
    // Rows follow ListKinds, not the order of the enumeration, and lbFontKindsClick translates a
    // row back through the same table. The names are indexed from 0 while the kinds count from 1,
    // hence k - 1.
    for (TStyleFontKind k : ListKinds)
        lbFontKinds->addItem(QString::fromLatin1(StyleFontKindNames[k - 1]));

    Sample = new TDrawing(Pnl1, Pnl1->width(), Pnl1->height(), true);
    Sample->setObjectName("Sample");
    Sample->setGeometry(0, 0, Pnl1->width(), Pnl1->height());
    auto *pl = new QVBoxLayout(Pnl1);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(Sample);
    // Style points into the sample, so it is valid only while Sample lives, and everything that
    // reads or writes the style must come after this line.
    Style = &Sample->Style;
    DrawingToForm();
    // Selecting the row has no effect on CurrentKind here because the list's signals are not
    // connected yet, so the next line sets it to the kind of row 0.
    lbFontKinds->setCurrentRow(0);
    CurrentKind = sfFactTypeNames;
    EditStyleName->setText(ToQ(Style->Name));
    FontToForm();
    gbPrintStyle->hide();
    // The sample calls this directly, not through GuardedSlot, so exceptions are caught here and
    // handed to the form's own handler.
    Sample->OnPreviewClick = [this](TDGraphicContainer *E) {
        try {
            SampleElementClick(E);
        } catch (const std::exception &e) {
            HandleFormException(e);
        }
    };
    AddSamples();
    RefreshSample();

    // Handlers
    for (QButtonGroup *g : {rgTupels, rgFactNamePosition, rgUnicityPosition})
        connect(g, &QButtonGroup::idClicked, this, GuardedSlot([this] { FormToDrawing(); }));
    // clicked is emitted for user action and not by setChecked, so DrawingToForm can set these
    // boxes without starting FormToDrawing.
    for (QCheckBox *c : {chkDisplayExpressionTypes, chkDisplayObjectTypes, chkDisplayRoleNumbers, chkDisplayColumnFixes,
                         chkDisplayProposals, chkDisplayNN, chkDisplayOP, cbSubstRules,
                         chkDisplayMandatoryRoleConstraintNumber, cbVC, cbVCNr, chkDisplayInterConstraints,
                         cbDisplayInterConstraintNr})
        connect(c, &QCheckBox::clicked, this, GuardedSlot([this] { FormToDrawing(); }));
    // Unlike clicked, valueChanged also fires when code calls setValue. The Updating check in
    // FormToDrawing stops that echo.
    connect(SpinEditNrTuples, &QSpinBox::valueChanged, this, GuardedSlot([this] { FormToDrawing(); }));
    // Both signals are needed: currentRowChanged covers the keyboard, itemClicked covers a click
    // on the row that is already current. A click on another row runs the handler twice, which
    // only reloads the same font.
    connect(lbFontKinds, &QListWidget::itemClicked, this, GuardedSlot([this] { lbFontKindsClick(); }));
    connect(lbFontKinds, &QListWidget::currentRowChanged, this, GuardedSlot([this] {
                if (!Updating)
                    lbFontKindsClick();
            }));
    // Only a choice of the user renames the font: showing a font that is not installed leaves the
    // box without selection and must not take the font's name away.
    connect(cbFont, &QComboBox::activated, this, GuardedSlot([this] { cbFontChange(); }));
    connect(spinFontSize, &QSpinBox::valueChanged, this, GuardedSlot([this] { spinFontSizeChange(); }));
    for (QCheckBox *c : {cbFontStyleBold, cbFontStyleItalic, cbFontStyleUnderline, cbFontStyleStrikeOut})
        connect(c, &QCheckBox::clicked, this, GuardedSlot([this] { cbFontStyleChange(); }));
    connect(grdFontColor, &TColorGrid::Change, this, GuardedSlot([this] { grdFontColorChange(); }));
    connect(btnFontCustomColor, &QPushButton::clicked, this, GuardedSlot([this] { btnFontCustomColorClick(); }));
    connect(btnDefault, &QPushButton::clicked, this, GuardedSlot([this] { btnDefaultClick(); }));
    connect(btnSelectStyle, &QPushButton::clicked, this, GuardedSlot([this] { btnSelectStyleClick(); }));
    connect(btnSaveAs, &QPushButton::clicked, this, GuardedSlot([this] { btnSaveAsClick(); }));
    connect(EditStyleName, &QLineEdit::editingFinished, this, GuardedSlot([this] { EditStyleNameExit(); }));
    connect(TabSet, &QTabBar::currentChanged, this, GuardedSlot([this] { TabSetClick(); }));
    connect(HelpBtn, &QPushButton::clicked, this, GuardedSlot([this] { HelpBtnClick(); }));

    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}

// The click callback captures this dialog, so it is cleared before the sample goes. Deleting the
// sample here also removes it from Pnl1, which therefore does not delete it a second time, and it
// happens while the dialog's members still exist.
TFormConfig::~TFormConfig()
{
    if (Sample)
        Sample->OnPreviewClick = nullptr;
    delete Sample;
    Sample = nullptr;
}

// Places the three elements by fractions of the panel. With 508 by 141 pixels all get y 70 - 17 =
// 53, and x is 101, 63 + 254 = 317 and 508 - 63 = 445.
void TFormConfig::AddSamples()
{
    const int W = Pnl1->width(), H = Pnl1->height();
    Sample->AddNomFact("Nominalized fact type", W / 5, H / 2 - H / 8, false);
    Sample->AddFact("Fact type", W / 8 + W / 2, H / 2 - H / 8);
    Sample->AddLabel("label type", W - W / 8, H / 2 - H / 8, false);
}

// Loads the controls again because callers assign their style after construction. Without this the
// controls would show the constructor's values, and the first edit would write those over the
// assigned style.
int TFormConfig::Execute()
{
    DrawingToForm();
    FontToForm();
    RefreshSample();
    return exec();
}

// Copies the display options from the style into the controls. Updating stays set throughout,
// since a spin box signal in the middle would let FormToDrawing store controls that are not loaded
// yet.
void TFormConfig::DrawingToForm()
{
    Updating = 1;
    const TDrawingConfiguration &s = *Style;
    EditStyleName->setText(ToQ(s.Name));
    chkDisplayRoleNumbers->setChecked(s.DisplayRoleNumbers);
    chkDisplayColumnFixes->setChecked(s.DisplayColumnFixes);
    chkDisplayProposals->setChecked(s.DisplayProposals);
    chkDisplayNN->setChecked(s.DisplayNN);
    chkDisplayOP->setChecked(s.DisplayOP);
    cbSubstRules->setChecked(s.DisplaySubstRules);
    chkDisplayMandatoryRoleConstraintNumber->setChecked(s.DisplayTCNumbers);
    cbVC->setChecked(s.DisplayVCs);
    chkDisplayInterConstraints->setChecked(s.DisplayInterConstraints);
    // Positions above 2 are shown as the last button, as the group has only ids 0 to 2.
    SetIndex(rgFactNamePosition, std::min<int>(s.FactNamePosition, 2));
    // Two flags become one choice: tuples off gives 0, on as reference tuples gives 1, on
    // otherwise gives 2. FormToDrawing reverses this.
    SetIndex(rgTupels, !s.DisplayTuples ? 0 : s.TuplesAsRefTuples ? 1 : 2);
    SpinEditNrTuples->setEnabled(s.DisplayTuples);
    lblNrTuples->setEnabled(s.DisplayTuples);
    SetIndex(rgUnicityPosition, !s.DisplayUCNumbers ? 0 : !s.UCNumbersOnTop ? 1 : 2);
    chkDisplayExpressionTypes->setChecked(s.DisplayFTEs);
    chkDisplayObjectTypes->setChecked(s.DisplayOTEs);
    cbDisplayInterConstraintNr->setEnabled(s.DisplayInterConstraints);
    // The number box is shown unticked while its main option is off, whatever the style holds. The
    // next FormToDrawing stores what the box shows.
    cbDisplayInterConstraintNr->setChecked(s.DisplayInterConstraints && s.DisplayInterConstraintNumbers);
    cbVCNr->setEnabled(cbVC->isChecked());
    cbVCNr->setChecked(cbVC->isChecked() && s.DisplayVCNumbers);
    SpinEditNrTuples->setValue(std::clamp<int>(s.NrOfTuples, 0, 256));
    Updating = 0;
}

// Any change of an option stores all of them, so the controls must match the style beforehand;
// that is why each replacement of the style is followed by DrawingToForm.
void TFormConfig::FormToDrawing()
{
    if (Updating)
        return;
    TDrawingConfiguration &s = *Style;
    s.SetDisplayRoleNumbers(chkDisplayRoleNumbers->isChecked());
    s.SetDisplayColumnFixes(chkDisplayColumnFixes->isChecked());
    s.SetDisplayProposals(chkDisplayProposals->isChecked());
    s.SetDisplayOP(chkDisplayOP->isChecked());
    s.SetDisplayNN(chkDisplayNN->isChecked());
    // checkedId is -1 when no button is checked; the style then keeps its position. The two
    // switches below ignore -1 through their default branch in the same way.
    const int pos = rgFactNamePosition->checkedId();
    if (pos >= 0 && pos <= 2)
        s.SetFactNamePosition(uint8_t(pos));
    switch (rgUnicityPosition->checkedId()) {
    case 0:
        s.SetDisplayUCNumbers(0);
        break;
    case 1:
        s.SetDisplayUCNumbers(1);
        s.SetUCNumbersOnTop(0);
        break;
    case 2:
        s.SetDisplayUCNumbers(1);
        s.SetUCNumbersOnTop(1);
        break;
    default:
        break;
    }
    // Choosing 0 turns the tuples off but leaves TuplesAsRefTuples as it was; only ids 1 and 2 set
    // it, with 1 meaning reference tuples.
    switch (rgTupels->checkedId()) {
    case 0:
        s.SetDisplayTuples(0);
        SpinEditNrTuples->setEnabled(false);
        lblNrTuples->setEnabled(false);
        break;
    case 1:
    case 2:
        s.SetDisplayTuples(1);
        SpinEditNrTuples->setEnabled(true);
        lblNrTuples->setEnabled(true);
        s.SetTuplesAsRefTuples(rgTupels->checkedId() == 1);
        break;
    default:
        break;
    }
    s.SetDisplaySubstRules(cbSubstRules->isChecked());
    // The general expressions switch has no control of its own: it is on as soon as either kind of
    // expression is shown.
    s.SetDisplayExpressions(chkDisplayExpressionTypes->isChecked() || chkDisplayObjectTypes->isChecked());
    s.SetDisplayFTEs(chkDisplayExpressionTypes->isChecked());
    s.SetDisplayOTEs(chkDisplayObjectTypes->isChecked());
    s.SetDisplayTCNumbers(chkDisplayMandatoryRoleConstraintNumber->isChecked());
    s.SetDisplayVCs(cbVC->isChecked());
    // Switching value constraints off only disables the number box. Its tick stays, and the next
    // line stores it as it stands.
    cbVCNr->setEnabled(cbVC->isChecked());
    s.SetDisplayVCNumbers(cbVCNr->isChecked());
    s.SetDisplayInterConstraints(chkDisplayInterConstraints->isChecked());
    cbDisplayInterConstraintNr->setEnabled(chkDisplayInterConstraints->isChecked());
    s.SetDisplayInterConstraintNumbers(cbDisplayInterConstraintNr->isChecked());
    // The clamp keeps the value at 256 or less, so the narrowing to int16_t loses nothing.
    s.SetNrOfTuples(int16_t(std::clamp(SpinEditNrTuples->value(), 0, 256)));
    RefreshSample();
}

void TFormConfig::FontToForm()
{
    Updating = 1;
    // Clears Updating on every way out, including the early return for a font that is not in the
    // list; a flag left set would make the handlers ignore the user.
    struct Reset {
        uint8_t &u;
        ~Reset() { u = 0; }
    } reset{Updating};
    const TFont &f = CurrentFont();
    // MatchFixedString compares the whole name without regard to case. A name that is not
    // installed gives -1, which empties the selection.
    const int i = cbFont->findText(ToQ(f.Name), Qt::MatchFixedString);
    cbFont->setCurrentIndex(i);
    if (i < 0)
        return;
    cbFontStyleBold->setChecked(f.Style & fsBold);
    cbFontStyleItalic->setChecked(f.Style & fsItalic);
    cbFontStyleUnderline->setChecked(f.Style & fsUnderline);
    cbFontStyleStrikeOut->setChecked(f.Style & fsStrikeOut);
    // A negative size is shown by its magnitude: -12 appears as 12.
    spinFontSize->setValue(std::abs(int(f.Size)));
    // The font's colour is not looked up in the grid, so a cell is marked only after the user
    // picks one.
    grdFontColor->ClearSelection();
}

// The highlighted row and the edited font kind are separate arguments and may differ. Updating
// blocks currentRowChanged, whose handler would reset CurrentKind to the row's kind, and
// CurrentKind is set last for the same reason.
void TFormConfig::SelectKind(TStyleFontKind ListKind, TStyleFontKind FontKind)
{
    Updating = 1;
    lbFontKinds->setCurrentRow(ListIndexOf(ListKind));
    Updating = 0;
    CurrentKind = FontKind;
}

// The current row is -1 when nothing is selected, so the range check must come before the table
// lookup.
void TFormConfig::lbFontKindsClick()
{
    const int row = lbFontKinds->currentRow();
    if (row < 0 || row >= StyleFontCount)
        return;
    CurrentKind = ListKinds[row];
    FontToForm();
}

// Like the other font handlers, this changes a copy of the current font and hands it back through
// SetFont under CurrentKind, so the remaining attributes are kept.
void TFormConfig::cbFontChange()
{
    if (cbFont->currentIndex() < 0)
        return;
    TFont f = CurrentFont();
    f.Name = FromQ(cbFont->currentText()).substr(0, MaxFontName);
    Style->SetFont(CurrentKind, f);
    RefreshSample();
}

void TFormConfig::spinFontSizeChange()
{
    if (Updating)
        return;
    const int v = spinFontSize->value();
    if (v < 1 || v > 72)
        return;
    // An unchanged size is not stored again, but the sample is still restyled below.
    if (CurrentFont().Size != v) {
        TFont f = CurrentFont();
        f.Size = int16_t(v);
        Style->SetFont(CurrentKind, f);
    }
    if (Sample)
        RefreshSample();
}

void TFormConfig::cbFontStyleChange()
{
    if (Updating)
        return;
    TFont f = CurrentFont();
    // The mask is rebuilt from the four boxes rather than toggled: bold and underline ticked gives
    // fsBold | fsUnderline and nothing else.
    f.Style = (cbFontStyleBold->isChecked() ? fsBold : 0) | (cbFontStyleItalic->isChecked() ? fsItalic : 0) |
              (cbFontStyleUnderline->isChecked() ? fsUnderline : 0) |
              (cbFontStyleStrikeOut->isChecked() ? fsStrikeOut : 0);
    Style->SetFont(CurrentKind, f);
    RefreshSample();
}

void TFormConfig::grdFontColorChange()
{
    // Index -1 means no cell is marked, so there is no palette colour to read.
    if (Updating || grdFontColor->ForegroundIndex() < 0)
        return;
    TFont f = CurrentFont();
    f.Color = grdFontColor->ForegroundColor();
    Style->SetFont(CurrentKind, f);
    RefreshSample();
}

void TFormConfig::btnFontCustomColorClick()
{
    // The chooser works on this local value, so a cancelled choice leaves the font alone.
    uint32_t colour = CurrentFont().Color;
    if (!RunColorDialog || !RunColorDialog(colour))
        return;
    TFont f = CurrentFont();
    f.Color = colour;
    Style->SetFont(CurrentKind, f);
    // The chosen colour need not be one of the sixteen cells, so an earlier mark is removed rather
    // than left showing a different colour.
    grdFontColor->ClearSelection();
    Sample->ApplyStyle();
}

void TFormConfig::btnDefaultClick()
{
    // Both take their source through Assign, so the sizes are rescaled to the sample's zoom: the
    // factory defaults are sizes for 100%.
    TDrawingConfiguration factory;
    factory.SetDefaults();
    const TDrawingConfiguration *source = &factory;
    // When the defaults themselves are edited, the configured style is not consulted and the
    // button goes back to the factory values.
    if (!ForDefaults && ConfiguredDrawingStyle)
        if (const TDrawingConfiguration *configured = ConfiguredDrawingStyle())
            source = configured;
    Style->Assign(*source);
    if (source == &factory)
        Style->LineColour = factory.LineColour;
    // The controls are reloaded right after the style is replaced; otherwise the next edit would
    // store the old options again.
    DrawingToForm();
    FontToForm();
    Sample->ApplyStyle();
}

void TFormConfig::btnSelectStyleClick()
{
    const std::string name = RunOpenDialog ? RunOpenDialog() : std::string();
    if (name.empty())
        return;
    // Read into a scratch style: a file that fails half-way leaves the edited style as it was.
    TDrawingConfiguration loaded;
    // Set before loading, so that the scratch style starts from the same zoom as the style it will
    // be assigned to.
    loaded.FontZoom = Style->FontZoom;
    // An exception here leaves through GuardedSlot, before the assignment below is reached.
    loaded.LoadFromFile(name);
    Style->Assign(loaded);
    Style->LineColour = loaded.LineColour;
    Sample->ApplyStyle();
    EditStyleName->setText(ToQ(Style->Name));
    DrawingToForm();
    FontToForm();
}

void TFormConfig::btnSaveAsClick()
{
    const std::string name = RunSaveDialog ? RunSaveDialog() : std::string();
    if (name.empty())
        return;
    // Writes the style as currently edited, whether or not the dialog is confirmed later.
    // StyleFileName adds the extension to names that have none, also when RunSaveDialog has been
    // replaced.
    Style->SaveToFile(StyleFileName(name));
}

void TFormConfig::EditStyleNameExit()
{
    // The text is cut to MaxShortString after conversion. Nothing is redrawn, as only the name
    // changes.
    Style->Name = FromQ(EditStyleName->text()).substr(0, MaxShortString);
}

void TFormConfig::TabSetClick()
{
    const int i = TabSet->currentIndex();
    if (i >= 0 && i < Notebook->count())
        Notebook->setCurrentIndex(i);
    // Pages 0 to 3 have consecutive help numbers, 2319 to 2322; any other index gives 2206. A new
    // page needs its number considered here.
    setProperty("helpContext", i >= 0 && i <= 3 ? 2319 + i : 2206);
}

void TFormConfig::HelpBtnClick()
{
    if (DiagramHelpHook)
        DiagramHelpHook(property("helpContext").toInt());
}

// Maps the clicked sample element to the font kind that draws it and opens that kind for editing.
// The first matching test wins, and dynamic_cast also accepts derived classes, so a class must be
// tested before any base of it. An element of no listed class, or null, leaves the selection
// alone.
void TFormConfig::SampleElementClick(TDGraphicContainer *E)
{
    if (!E)
        return;
    TStyleFontKind k;
    if (dynamic_cast<TDTextLineRoleNr *>(E))
        k = sfRoleNumbers;
    else if (dynamic_cast<TDTextLineColumnFix *>(E))
        k = sfColumnFixes;
    else if (dynamic_cast<TDTextLineOptionalMark *>(E))
        k = sfOPNNIndicators;
    else if (dynamic_cast<TDTextLineGroupingMark *>(E))
        k = sfGLIndicators;
    else if (dynamic_cast<TDTextLineFactTypeName *>(E))
        k = sfFactTypeNames;
    // The number of an inter constraint is drawn in the constraint number font: that item is shown
    // and edited.
    else if (dynamic_cast<TDTextLineUnicityNr *>(E) || dynamic_cast<TDTextLineTotalityNr *>(E) ||
             dynamic_cast<TDSubstRule *>(E) || dynamic_cast<TDTextLineInterConstraintNr *>(E))
        k = sfSubstRules;
    else if (dynamic_cast<TDSentences *>(E) || dynamic_cast<TDTuples *>(E) || dynamic_cast<TDRoleTuples *>(E))
        k = sfExpressions;
    else if (dynamic_cast<TDTextLineLabelTypeName *>(E))
        k = sfLabelTypeNames;
    else
        return;
    // Here the row and the edited kind agree: a role number selects row 1, a constraint number row
    // 3.
    SelectKind(k, k);
    FontToForm();
}

// While the controls are being loaded the restyling is skipped; the code that starts a load
// refreshes the sample itself where that is needed.
void TFormConfig::RefreshSample()
{
    if (Updating || !Sample)
        return;
    Sample->ApplyStyle();
}

// Edits a copy of the drawing's style and returns true only when it was confirmed and applied.
// Assign is used in both directions, so font sizes are converted to the sample's zoom on the way
// in and to the drawing's on the way back.
bool EditDrawingProperties(QWidget *Designer, TDrawing &Drawing)
{
    // The wait cursor covers building the dialog only and is taken off before Execute, so the user
    // does not work under it.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    TFormConfig dialog(Designer, false);
    dialog.Style->Assign(Drawing.Style);
    QGuiApplication::restoreOverrideCursor();
    if (dialog.Execute() != 1)
        return false;
    Drawing.Style.Assign(*dialog.Style);
    Drawing.ApplyStyle();
    return true;
}

// The same round trip for the default style, with the dialog in its defaults mode. No drawing is
// restyled here; a true result tells the caller that DefaultStyle has been replaced.
bool EditDefaultDrawingProperties(QWidget *Owner, TDrawingConfiguration &DefaultStyle)
{
    TFormConfig dialog(Owner, true);
    dialog.Style->Assign(DefaultStyle);
    if (dialog.Execute() != 1)
        return false;
    DefaultStyle.Assign(*dialog.Style);
    return true;
}
