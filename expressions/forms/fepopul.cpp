/*
 * Shows the tuples behind one sentence as an editable grid and writes them back when the user
 * confirms. SetExpression loads the model and fills the grid and the first sentence box; from then
 * on the grid itself holds the edited rows, and RowAt and Rows read them back as text. The second
 * box repeats the sentence with the labels of the current row, refreshed by ShowRow. Cell moves go
 * through CurrentCellChanged, which holds the user in a row until it is complete, unless deleting_
 * is set. btnOkClick does nothing until SetExpression has set a code, and the endings all pass
 * through done.
 */
#include "expressions/forms/fepopul.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/services.h"
#include "expressions/expcache.h"
#include "expressions/forms/expedbx.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "platform/stringlist.h"
#include "ui/uiservices.h"
#include "ui/uitext.h"

namespace {

const char *const InvalidExpressionText = "You've selected a invalid expression,\rThe expression cannot be used to edit "
                                          "the population.\r\rPlease select another expression.";
const char *const RecursiveExpressionText =
    "You've selected a expression that contains a recursive structure,\rsuch expressions cannot be used to edit the "
    "population.\r\rPlease select another expression.";
const char *const PartialRowText = "Cannot change population. All labels must have values.";

// The edit box takes the texts over; the list keeps no objects.
void SetPartTexts(TExpEditBox &Box, const std::vector<std::string> &Items)
{
    TStringList list;
    for (const std::string &s : Items)
        list.Add(s);
    Box.SetParts(list);
}

} // namespace

TFPopulation::TFPopulation(QWidget *AOwner, TMG &IG, TExpCache &ExpCache, TIntOFType &OFType)
    : TFBasic(AOwner, WindowIDs::Population), cache_(ExpCache)
{
    setWindowTitle(QStringLiteral("Edit Population"));
    setObjectName(QStringLiteral("FPopulation"));
    setProperty("helpContext", HelpContext);

    auto *layout = new QVBoxLayout(this);
    pnlExpTop = new QLabel(QStringLiteral("Expression"), this);
    pnlExpTop->setTextFormat(Qt::PlainText);
    pnlExpTop->setFrameShape(QFrame::Panel);
    layout->addWidget(pnlExpTop);

    sbExpressions = new QScrollArea(this);
    sbExpressions->setWidgetResizable(true);
    auto *boxes = new QWidget(sbExpressions);
    auto *boxLayout = new QVBoxLayout(boxes);
    boxLayout->setContentsMargins(3, 3, 3, 3);
    const QColor face = palette().color(QPalette::Button);
    eExpression1 = new TExpEditBox(boxes);
    eExpression2 = new TExpEditBox(boxes);
    for (TExpEditBox *box : {eExpression1, eExpression2}) {
        box->SetAutoSize(true);
        box->SetColor(face);
        box->setEnabled(false);
        boxLayout->addWidget(box);
    }
    boxLayout->addStretch();
    sbExpressions->setWidget(boxes);
    // Caps the area at the height of the two boxes plus 8 pixels, so that extra window height goes
    // to the grid, which has the stretch factor in this layout.
    sbExpressions->setMaximumHeight(boxes->sizeHint().height() + 8);
    layout->addWidget(sbExpressions);

    gridLabels = new QTableWidget(this);
    gridLabels->setObjectName(QStringLiteral("gridLabels"));
    gridLabels->verticalHeader()->hide();
    gridLabels->setSelectionMode(QAbstractItemView::SingleSelection);
    gridLabels->setTabKeyNavigation(true);
    gridLabels->setEditTriggers(QAbstractItemView::AllEditTriggers);
    gridLabels->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    gridLabels->horizontalHeader()->setStretchLastSection(true);
    gridLabels->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 5);
    gridLabels->setColumnCount(2);
    gridLabels->setRowCount(1);
    layout->addWidget(gridLabels, 1);

    auto *buttons = new QHBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("&Add"), this);
    btnDelete = new QPushButton(QStringLiteral("&Delete"), this);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnAdd->setEnabled(false);
    btnDelete->setEnabled(false);
    // Qt makes push buttons in a dialog auto-default, and Enter pressed while working in the grid
    // could then trigger one of them.
    for (QPushButton *b : {btnAdd, btnDelete, btnOk, btnCancel})
        b->setAutoDefault(false);
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnDelete);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnAdd, &QPushButton::clicked, this, &TFPopulation::btnAddClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFPopulation::btnDeleteClick);
    connect(btnOk, &QPushButton::clicked, this, &TFPopulation::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFPopulation::btnCancelClick);
    connect(gridLabels, &QTableWidget::currentCellChanged, this, &TFPopulation::CurrentCellChanged);
    // An edit in the current row refreshes the second sentence at once; a change in another row
    // shows when that row becomes current.
    connect(gridLabels, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *Item) {
        if (Item && Item->row() == gridLabels->currentRow())
            ShowRow(Item->row());
    });

    // A copy of the name: the record may be replaced while the window is open.
    model_ = std::make_unique<TPopulationEditModel>(IG, ExpCache, OFType.Name);
    // Made last: if it throws, the constructor unwinds and releases the widgets and the model, and
    // there is no window to show.
    session_ = std::make_unique<TPopulationEditSession>(IG, OFType.Name);
    resize(520, 340);
}

TFPopulation::~TFPopulation()
{
    // Rolls back unless kept, releases the lock, then closes the update bracket.
    session_.reset();
}

void TFPopulation::FormCreate() { SetSizeLimits(432, 0, 282, 0); }

void TFPopulation::Beep()
{
    ++Beeps;
    QApplication::beep();
}

// The status is checked first, so a refused sentence leaves model and grid as they were. Otherwise
// the model gets the code and the path of the chosen text, and its placeholders decide the
// columns: two placeholders give three columns, with the row number in column 0.
bool TFPopulation::SetExpression(const TExpCodeResultObj &Item)
{
    if (Item.Status == esUnknownPart) {
        UserDialogs().MessageDlg(InvalidExpressionText, mtWarning, mbOK);
        return false;
    }
    if (Item.Status == esRecursive) {
        UserDialogs().MessageDlg(RecursiveExpressionText, mtWarning, mbOK);
        return false;
    }
    std::vector<uint16_t> path;
    std::unique_ptr<TExpStringList> texts = cache_.ExpTypeTextsLTL(Item.ExpCode);
    // A number outside the list of texts leaves the path empty.
    if (Item.Nr >= 0 && Item.Nr < texts->Count())
        path = texts->Stack(Item.Nr).Codes();
    model_->SetExpression(Item.ExpCode, path);

    std::vector<TPopulationRow> rows = model_->LoadRows();
    {
        // The grid is rebuilt with its signals off; otherwise itemChanged and currentCellChanged
        // would act on rows that are only half filled. ShowRow(0) below makes up for the blocked
        // signals.
        QSignalBlocker block(gridLabels);
        gridLabels->clear();
        gridLabels->setFont(font());
        gridLabels->setColumnCount(int(model_->Placeholders.size()) + 1);
        QStringList header{QStringLiteral("No")};
        for (const std::string &p : model_->Placeholders)
            header << ToQ(p);
        gridLabels->setHorizontalHeaderLabels(header);
        gridLabels->setColumnWidth(0, fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 8);
        gridLabels->setRowCount(int(rows.size()));
        for (size_t i = 0; i < rows.size(); ++i)
            SetRow(int(i), rows[i]);
        // Starts in the first label column; a sentence without placeholders has just column 0, and
        // min(1, 0) stays there.
        gridLabels->setCurrentCell(0, std::min(1, gridLabels->columnCount() - 1));
    }
    SetPartTexts(*eExpression1, model_->Placeholders);
    eExpression1->SetText(QuoteExpression(model_->Sentence, model_->Code));
    ShowRow(0);
    btnAdd->setEnabled(true);
    btnDelete->setEnabled(true);
    gridLabels->setEnabled(true);
    if (gridLabels->isVisible())
        gridLabels->setFocus();
    return true;
}

// Labels are shifted by one against the columns: column 1 becomes Labels[0]. A cell without an
// item reads as an empty string, so there is one label per label column in any case.
TPopulationRow TFPopulation::RowAt(int Row) const
{
    TPopulationRow r;
    QTableWidgetItem *no = gridLabels->item(Row, 0);
    r.No = no ? FromQ(no->text()) : std::string();
    for (int c = 1; c < gridLabels->columnCount(); ++c) {
        QTableWidgetItem *item = gridLabels->item(Row, c);
        r.Labels.push_back(item ? FromQ(item->text()) : std::string());
    }
    return r;
}

std::vector<TPopulationRow> TFPopulation::Rows() const
{
    std::vector<TPopulationRow> rows;
    for (int r = 0; r < gridLabels->rowCount(); ++r)
        rows.push_back(RowAt(r));
    return rows;
}

// Replaces the items of a whole row; setItem takes ownership of the new item and deletes the old
// one. Labels missing from Data become blank cells.
void TFPopulation::SetRow(int Row, const TPopulationRow &Data)
{
    auto *no = new QTableWidgetItem(ToQ(Data.No));
    // Leaving out ItemIsEditable keeps the number column read-only, although the grid allows all
    // edit triggers.
    no->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    gridLabels->setItem(Row, 0, no);
    for (int c = 1; c < gridLabels->columnCount(); ++c) {
        size_t i = size_t(c - 1);
        gridLabels->setItem(Row, c, new QTableWidgetItem(i < Data.Labels.size() ? ToQ(Data.Labels[i]) : QString()));
    }
}

// Ignores rows outside the grid, so callers may pass currentRow() even when it is -1.
void TFPopulation::ShowRow(int Row)
{
    if (model_->Code == NoExpCode || Row < 0 || Row >= gridLabels->rowCount())
        return;
    SetPartTexts(*eExpression2, RowAt(Row).Labels);
    eExpression2->SetText(QuoteExpression(model_->Sentence, model_->Code));
}

// Qt reports a move after it has happened, so a refused move has to be undone. Going from an
// incomplete row 2 to row 5 beeps and puts the current cell back in row 2; moves within one row
// are not checked.
void TFPopulation::CurrentCellChanged(int Row, int, int PreviousRow, int PreviousColumn)
{
    // Nothing to check when the previous row is gone, no row is current, or the code itself moves
    // the cell with deleting_ set.
    if (deleting_ || PreviousRow < 0 || Row < 0 || Row == PreviousRow || PreviousRow >= gridLabels->rowCount()) {
        ShowRow(Row);
        return;
    }
    if (!RowAt(PreviousRow).Complete()) {
        Beep();
        // With signals on, the way back would call this handler again with the two rows exchanged.
        QSignalBlocker block(gridLabels);
        gridLabels->setCurrentCell(PreviousRow, PreviousColumn);
        ShowRow(PreviousRow);
        return;
    }
    ShowRow(Row);
}

void TFPopulation::btnAddClick()
{
    const int current = std::max(0, gridLabels->currentRow());
    const bool wasEnabled = gridLabels->isEnabled();
    ShowRow(current);
    gridLabels->setEnabled(true);
    gridLabels->setFocus();
    btnDelete->setEnabled(true);
    if (!RowAt(current).Complete()) {
        Beep();
        return;
    }
    // A disabled grid means that btnDeleteClick has blanked the last remaining row, and that row
    // is reused. Otherwise one is appended: 3 rows become 4, and the new one has index 3.
    if (wasEnabled)
        gridLabels->setRowCount(gridLabels->rowCount() + 1);
    const int last = gridLabels->rowCount() - 1;
    SetRow(last, TPopulationRow{"New", std::vector<std::string>(model_->Placeholders.size())});
    gridLabels->setCurrentCell(last, std::min(1, gridLabels->columnCount() - 1));
}

void TFPopulation::btnDeleteClick()
{
    // Removing a row moves the current cell; the flag stops CurrentCellChanged from refusing that
    // move.
    deleting_ = true;
    const int current = std::max(0, gridLabels->currentRow());
    const int column = std::max(1, gridLabels->currentColumn());
    if (gridLabels->rowCount() > 1) {
        gridLabels->removeRow(current);
        // The cell keeps its index or goes to the new last row: deleting index 2 of 3 rows leaves
        // 2, and min(2, 1) gives 1.
        gridLabels->setCurrentCell(std::min(current, gridLabels->rowCount() - 1),
                                   std::min(column, gridLabels->columnCount() - 1));
        gridLabels->setFocus();
    } else {
        // The last row is emptied rather than removed, and the disabled grid tells btnAddClick
        // that it is free.
        SetRow(0, TPopulationRow{std::string(), std::vector<std::string>(model_->Placeholders.size())});
        gridLabels->setEnabled(false);
        btnDelete->setEnabled(false);
        btnOk->setFocus();
    }
    deleting_ = false;
    ShowRow(gridLabels->currentRow());
}

void TFPopulation::btnOkClick()
{
    if (model_->Code == NoExpCode)
        return;
    std::vector<TPopulationRow> rows = Rows();
    const int partial = TPopulationEditModel::FirstPartialRow(rows);
    if (partial >= 0) {
        UserDialogs().MessageDlg(PartialRowText, mtWarning, mbOK);
        // The row being left may be incomplete too and would pull the cell back, so the check is
        // switched off for this jump.
        deleting_ = true;
        gridLabels->setCurrentCell(partial, std::min(1, gridLabels->columnCount() - 1));
        deleting_ = false;
        return;
    }
    TMG &IG = model_->IG;
    bool keep = false;
    try {
        // Checks stay suspended while the rows are written; the success path and both handlers
        // resume them before the dialog closes.
        IG.SuspendChecks();
        keep = model_->WriteBack(rows, gridLabels->currentRow());
        IG.ResumeChecks(true);
    } catch (const std::exception &e) {
        IG.ResumeChecks(true);
        // Closing comes before the error handling, so that done has rolled the edit back by the
        // time the error is reported.
        done(QDialog::Rejected);
        HandleFormException(e);
        return;
    } catch (...) {
        IG.ResumeChecks(true);
        done(QDialog::Rejected);
        HandleUnknownFormException();
        return;
    }
    if (keep) {
        // Has to come before done, which rolls back even an accepted dialog if its session was not
        // kept.
        session_->Keep();
        done(QDialog::Accepted);
    } else {
        done(QDialog::Rejected);
    }
}

void TFPopulation::btnCancelClick() { done(QDialog::Rejected); }

void TFPopulation::done(int Result)
{
    if (Result != QDialog::Accepted || !session_->Kept())
        session_->RollBack();
    QDialog::done(Result);
}

void TFPopulation::Close() { done(QDialog::Rejected); }

void EditPopulation(TMG &IG, TExpCache &ExpCache, const std::string &OFTypeName, const TExpCodeResultObj &Item)
{
    TIntOFType *ot = IG.OFTypes->FindByName(OFTypeName);
    if (!ot)
        return;
    // Lock and atomic action begin here, before the sentence is checked. If SetExpression refuses
    // it, the window is destroyed unshown, and that ends both.
    std::unique_ptr<TFPopulation> window(TFBasic::Create<TFPopulation>(nullptr, IG, ExpCache, *ot));
    if (window->SetExpression(Item))
        window->exec();
}
