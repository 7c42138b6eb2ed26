/*
 * Shows the example tuples of a fact type below its row of role boxes. TDTuples draws the row
 * numbers and builds, loads, moves and compares the columns; each TDRoleTuples holds the cells of
 * one role and is owned by that role's box, which keeps it in TuplesColumn. Cells come from the
 * grammar, from fixed samples or from a stream, and the row numbers are always derived from the
 * finished columns. Both classes copy the font and tuple settings of the style and compare these
 * copies in UpdateContents to see whether anything changed.
 */
#include "diagram/elements/tuples.h"

#include <algorithm>

#include "diagram/core/dragbox.h"
#include "diagram/core/drawingconfig.h"
#include "diagram/core/paintcanvas.h"
#include "diagram/elements/factdisplay.h"
#include "diagram/elements/recordio.h"
#include "diagram/elements/role.h"
#include "engine/pathutil.h"
#include "engine/strutil.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/valuetexts.h"

using namespace elementio;

namespace {

const char *const NumberSuffix = ":  ";

int TextWidthOf(const TDDrawingContext &d, const TFont &f, const std::string &t)
{
    return d.Metrics ? d.Metrics->TextWidth(f, t) : 0;
}

// A label consisting of the single byte FF is shown as an empty text.
std::string LabelText(const std::string &label) { return label == "\xFF" ? std::string() : DotsToSpaces(label); }

} // namespace

// ---- TDRoleTuples

TDRoleTuples::TDRoleTuples(TDTuples *tuples, TDRole *owner, TDDrawingContext &drawing)
    : TDGraphicContainer(owner, drawing), Tuples(tuples)
{
    TakeStyle();
    OnLastRole = false;
}

// Without a style the current values stay.
void TDRoleTuples::TakeStyle()
{
    if (const TDrawingConfiguration *s = Drawing.Style) {
        Font = s->Font(sfExpressions);
        TuplesAsRef = s->TuplesAsRefTuples != 0;
        NrOfTuples = s->NrOfTuples;
    }
}

// Builds one cell for each tuple number of the fact type, from 1 to the highest in use. Without a
// grammar, or for an unknown role, the column stays empty.
std::unique_ptr<TDRoleTuples> TDRoleTuples::Create(int32_t roleNumber, TDTuples *tuples, TDRole *owner,
                                                   TDDrawingContext &drawing)
{
    auto c = std::make_unique<TDRoleTuples>(tuples, owner, drawing);
    TMG *g = drawing.IG;
    if (TIntRole *r = g ? g->Roles->FindByNumber(roleNumber) : nullptr) {
        const uint16_t last = g->MaxTupleNumber(r->PartOfFT);
        // The counter is wider than last: a 16-bit one would wrap at 65535 and the loop would
        // never end.
        for (uint32_t t = 1; t <= last; ++t) {
            TIntPopulationPart *cell = g->Population->FindByRoleAndTuple(roleNumber, uint16_t(t));
            // A tuple without a cell for this role still takes a row, so row i stands for the same
            // tuple in every column.
            if (!cell)
                c->AddCell("-", "-");
            else if (cell->RefTupleNo == NullWordValue)
                c->AddCell("-1", LabelText(cell->Label));
            else
                c->AddCell(std::to_string(cell->RefTupleNo),
                           DotsToSpaces(g->Population->TupleText(cell->Role, cell->TupleNo)));
        }
    }
    c->CalcLayout();
    c->Visible = c->TuplesShown();
    return c;
}

std::unique_ptr<TDRoleTuples> TDRoleTuples::CreateSample(TDTuples *tuples, TDRole *owner, TDDrawingContext &drawing)
{
    auto c = std::make_unique<TDRoleTuples>(tuples, owner, drawing);
    auto labels = [&](std::initializer_list<const char *> texts) {
        for (const char *t : texts)
            c->AddCell("-1", t);
    };
    // The high word is the major part of the role number: role 4.1, 0x00040001, gives 4. Without a
    // box the result is 0 and the column stays empty.
    switch (owner ? uint32_t(owner->RoleNumber) >> 16 : 0) {
    case 1:
        labels({"3", "2", "1"});
        break;
    case 2:
        labels({"1", "2", "3"});
        break;
    case 3:
        labels({"2", "0", "2"});
        break;
    case 4:
        // These cells carry real tuple numbers, so this sample can also appear in the reference
        // view.
        c->AddCell("1", "3,1,2");
        c->AddCell("3", "1,3,2");
        c->AddCell("3", "1,3,2");
        c->AddCell("2", "2,2,0");
        break;
    case 5:
        labels({"Red", "Blue", "Yellow", "Red"});
        break;
    default:
        break;
    }
    c->CalcLayout();
    c->Visible = c->TuplesShown();
    return c;
}

std::unique_ptr<TDRoleTuples> TDRoleTuples::LoadColumn(TStream &stream, TDTuples *tuples, TDRole *owner,
                                                       TDDrawingContext &drawing)
{
    auto c = std::make_unique<TDRoleTuples>(tuples, owner, drawing);
    c->Load(stream);
    return c;
}

// RefTexts and Labels run in parallel and must keep the same length, since both are indexed by
// row.
void TDRoleTuples::AddCell(const std::string &refText, const std::string &labelText)
{
    RefTexts.push_back(refText);
    Labels.push_back(labelText);
}

// Gives 0 when the grammar knows the role and 3 when it does not or there is no grammar, the same
// codes as TDTuples::Synchronize.
uint8_t TDRoleTuples::CheckRole(int32_t roleNumber) const
{
    TMG *g = Drawing.IG;
    return g && g->Roles->FindByNumber(roleNumber) ? 0 : 3;
}

// With 4 cells, a setting of 10 shows 4 rows, a setting of 2 shows 2, and a negative one shows
// none.
int TDRoleTuples::ShownRows() const { return std::clamp(int(NrOfTuples), 0, RowCount()); }

// Applies to the column as a whole: a single label cell, even in a row not shown, turns all of it
// to labels. The "-" of a missing cell does not.
bool TDRoleTuples::ReferenceView() const
{
    // A column without cells counts as one with a label cell.
    return TuplesAsRef && !RefTexts.empty() && std::find(RefTexts.begin(), RefTexts.end(), "-1") == RefTexts.end();
}

TDRole *TDRoleTuples::Box() const { return dynamic_cast<TDRole *>(OwnerElement); }

// Goes from the box to its row and on to the row's owner, the element asked about; a column
// without box or row passes null.
bool TDRoleTuples::TuplesShown() const
{
    const TDRole *box = Box();
    const TDRoles *row = box ? box->Row() : nullptr;
    return FactShowsTuples(row ? row->OwnerElement : nullptr, Drawing);
}

void TDRoleTuples::CalcLayout()
{
    const int n = ShownRows();
    int w = Drawing.Geometry.ZoomUnit;
    // Only the last column may grow beyond the width of a box, because no other column follows on
    // its right.
    if (const TDRole *box = Box(); box && box->IsLast())
        for (int i = 0; i < n; ++i)
            w = std::max(w, TextWidthOf(Drawing, Font, Labels[size_t(i)]));
    // One line more than the rows shown: 3 rows of height 12 give 48.
    SetBounds(Left, Top, w, AbsFontHeight(Font) * (n + 1));
}

void TDRoleTuples::Draw(TDCanvas &canvas)
{
    const int n = ShownRows();
    if (n == 0 || !TuplesShown())
        return;
    PrepareCanvas(canvas);
    const int h = AbsFontHeight(Font), z = Drawing.Geometry.ZoomUnit;
    const bool refs = ReferenceView();
    const TDRole *box = Box();
    const bool last = box && box->IsLast();
    for (int i = 0; i < n; ++i) {
        const int y = ToDeviceY(i * h);
        if (refs) {
            const std::string &ref = RefTexts[size_t(i)];
            // Tuple 3 appears as "[3]", a missing cell as a bare "-".
            const std::string text = ref == "-" ? ref : "[" + ref + "]";
            // Centred in the box width. A wider text starts left of the column: (37 - 41) >> 1 is
            // -2.
            canvas.TextOut(ToDeviceX((z - TextWidthOf(Drawing, Font, text)) >> 1), y, text);
            continue;
        }
        const std::string &text = Labels[size_t(i)];
        const int w = TextWidthOf(Drawing, Font, text);
        // A label that fits is centred. A wider one starts at the left edge and runs on in the
        // last column, but is clipped to the column's bounds elsewhere, so that it does not cover
        // its neighbour.
        if (w <= z)
            canvas.TextOut(ToDeviceX((z - w) >> 1), y, text);
        else if (last)
            canvas.TextOut(ToDeviceX(0), y, text);
        else
            canvas.TextRect(ToDeviceX(0), ToDeviceY(0), ToDeviceXEnd(Width), ToDeviceYEnd(Height), ToDeviceX(0), y,
                            text);
    }
}

void TDRoleTuples::MoveTo(int x, int y)
{
    // Comes before the move, so that a changed style or a box that became or ceased to be the last
    // is taken into account first.
    UpdateContents();
    TDGraphicContainer::MoveTo(x, y);
}

void TDRoleTuples::UpdateContents()
{
    const TDrawingConfiguration *s = Drawing.Style;
    const TDRole *box = Box();
    const bool last = box && box->IsLast();
    const bool shown = TuplesShown();
    // OnLastRole is compared because the width depends on it. Without a style the test fails and
    // the update always goes on.
    if (s && SameFont(Font, s->Font(sfExpressions)) && TuplesAsRef == (s->TuplesAsRefTuples != 0) &&
        NrOfTuples == s->NrOfTuples && Visible == shown && OnLastRole == last)
        return;
    TakeStyle();
    Visible = shown;
    OnLastRole = last;
    TDGraphicContainer::UpdateContents();
}

bool TDRoleTuples::ContainsPoint(int x, int y) const
{
    return Drawing.Preview && TDGraphicContainer::ContainsPoint(x, y);
}

void TDRoleTuples::Store(TStream &stream) const
{
    TDGraphicContainer::Store(stream);
    WriteByte(stream, OnLastRole ? 1 : 0);
    // The count is stored in 16 signed bits, so at most 32767 cells are written.
    const size_t n = std::min<size_t>(RefTexts.size(), size_t(INT16_MAX));
    WriteInt16(stream, int16_t(n));
    for (size_t i = 0; i < n; ++i) {
        WriteString(stream, RefTexts[i]);
        WriteString(stream, Labels[i]);
    }
}

void TDRoleTuples::Load(TStream &stream)
{
    TDGraphicContainer::Load(stream);
    const bool onLast = ReadByte(stream) != 0;
    const int16_t n = ReadCount(stream, 2);
    // Read into local lists first: if a read throws, the cells and the flag keep their old values.
    std::vector<std::string> refs, labels;
    refs.reserve(size_t(n));
    labels.reserve(size_t(n));
    for (int16_t i = 0; i < n; ++i) {
        refs.push_back(ReadString(stream));
        labels.push_back(ReadString(stream));
    }
    RefTexts = std::move(refs);
    Labels = std::move(labels);
    OnLastRole = onLast;
    TakeStyle();
    // Keeps the position just loaded but computes the size anew from the current font, style and
    // place in the row.
    CalcLayout();
    Visible = TuplesShown();
}

void TDRoleTuples::DragOver(TDGraphicContainer *source, int x, int y, bool &accept)
{
    // Hands the drag to the page with the column as target; without a page, accept is left as it
    // was.
    if (Drawing.Page)
        Drawing.Page->PassDragOver(this, source, x, y, accept);
}

void TDRoleTuples::DragDrop(TDGraphicContainer *source, int x, int y)
{
    if (Drawing.Page)
        Drawing.Page->PassDragDrop(this, source, x, y);
}

// ---- TDTuples

TDTuples::TDTuples(TDRoles *roles, TDGraphicContainer *owner, TDDrawingContext &drawing)
    : TDGraphicContainer(owner, drawing), Roles(roles)
{
    TakeStyle();
}

void TDTuples::TakeStyle()
{
    if (const TDrawingConfiguration *s = Drawing.Style) {
        Font = s->Font(sfExpressions);
        TuplesAsRef = s->TuplesAsRefTuples != 0;
        NrOfTuples = s->NrOfTuples;
    }
}

std::vector<TDRole *> TDTuples::BoxesInRowOrder() const
{
    std::vector<TDRole *> boxes;
    if (Roles)
        for (auto &c : Roles->Elements())
            if (auto *box = dynamic_cast<TDRole *>(c.get()))
                boxes.push_back(box);
    return boxes;
}

// Gives null for a missing box as well as for a box without a column, so callers need only one
// test.
TDRoleTuples *TDTuples::ColumnOf(const TDRole *box) const
{
    return box ? dynamic_cast<TDRoleTuples *>(box->TuplesColumn) : nullptr;
}

bool TDTuples::TuplesShown() const { return FactShowsTuples(OwnerElement, Drawing); }

// Gives every box a new column, from the grammar or from the samples.
void TDTuples::BuildColumns(Build how)
{
    for (TDRole *box : BoxesInRowOrder()) {
        // The box owns its column, so the old one has to be freed through it before the pointer is
        // replaced.
        if (box->TuplesColumn)
            box->FreeChild(box->TuplesColumn);
        auto column = how == Build::Sample ? TDRoleTuples::CreateSample(this, box, Drawing)
                                           : TDRoleTuples::Create(box->RoleNumber, this, box, Drawing);
        box->TuplesColumn = box->Adopt(std::move(column));
    }
    // Needs all columns finished, and CalcLayout in turn measures the numbers made here.
    NumberRows();
    CalcLayout();
    Visible = TuplesShown();
}

// Numbers the rows of the longest column, up to the style's limit: columns of 3 and 4 cells with a
// limit of 10 give "1" to "4".
void TDTuples::NumberRows()
{
    int m = 0;
    for (TDRole *box : BoxesInRowOrder())
        if (TDRoleTuples *c = ColumnOf(box))
            m = std::max(m, c->RowCount());
    m = std::clamp(int(NrOfTuples), 0, m);
    TupleNumbers.clear();
    for (int i = 1; i <= m; ++i)
        TupleNumbers.push_back(std::to_string(i));
}

std::unique_ptr<TDTuples> TDTuples::Create(TDRoles *roles, TDGraphicContainer *owner, TDDrawingContext &drawing)
{
    auto t = std::make_unique<TDTuples>(roles, owner, drawing);
    t->BuildColumns(Build::FromGrammar);
    return t;
}

std::unique_ptr<TDTuples> TDTuples::CreateSample(TDRoles *roles, TDGraphicContainer *owner, TDDrawingContext &drawing)
{
    auto t = std::make_unique<TDTuples>(roles, owner, drawing);
    t->BuildColumns(Build::Sample);
    return t;
}

std::unique_ptr<TDTuples> TDTuples::LoadTuples(TStream &stream, TDRoles *roles, TDGraphicContainer *owner,
                                               TDDrawingContext &drawing)
{
    auto t = std::make_unique<TDTuples>(roles, owner, drawing);
    t->Load(stream);
    return t;
}

void TDTuples::FreeColumns()
{
    for (TDRole *box : BoxesInRowOrder()) {
        if (box->TuplesColumn) {
            box->FreeChild(box->TuplesColumn);
            // Cleared so that ColumnOf reports no column instead of reaching a freed one.
            box->TuplesColumn = nullptr;
        }
    }
}

// Returns 0 when the columns still fit the grammar and 3 when they do not. It compares the number
// of tuples and the existence of the roles, not the texts of the cells.
uint8_t TDTuples::Synchronize(const std::string &factName)
{
    TMG *g = Drawing.IG;
    if (!g)
        return 3;
    const int last = g->MaxTupleNumber(factName);
    if (int(TupleNumbers.size()) > last)
        return 3;
    int m = 0;
    const std::vector<TDRole *> boxes = BoxesInRowOrder();
    for (TDRole *box : boxes) {
        TDRoleTuples *c = ColumnOf(box);
        if (!c)
            return 3;
        m = std::max(m, c->RowCount());
    }
    // The longest column must have exactly as many cells as the fact type has tuples.
    if (m != last)
        return 3;
    // The same limit as in NumberRows, so a list made under another setting is noticed.
    if (int(TupleNumbers.size()) != std::clamp(int(NrOfTuples), 0, m))
        return 3;
    for (TDRole *box : boxes)
        if (ColumnOf(box)->CheckRole(box->RoleNumber) == 3)
            return 3;
    return 0;
}

void TDTuples::CalcLayout()
{
    // Limited by both values, since after a style change the list may be longer or shorter than
    // the setting until NumberRows runs.
    const int n = std::clamp(int(NrOfTuples), 0, int(TupleNumbers.size()));
    int w = 0;
    for (int i = 0; i < n; ++i)
        w = std::max(w, TextWidthOf(Drawing, Font, TupleNumbers[size_t(i)] + NumberSuffix));
    // The same formula as in the columns, so with the same font and setting the numbers stand
    // level with their cells.
    SetBounds(Left, Top, w, AbsFontHeight(Font) * (n + 1));
}

void TDTuples::Draw(TDCanvas &canvas)
{
    const int n = std::clamp(int(NrOfTuples), 0, int(TupleNumbers.size()));
    if (n == 0 || !TuplesShown())
        return;
    PrepareCanvas(canvas);
    const int h = AbsFontHeight(Font);
    // The suffix is drawn apart from the number, against the right edge, so the colons line up:
    // with characters 6 wide and "10" as the widest number, the width is 30 and every colon stands
    // at 12.
    const int suffixAt = Width - TextWidthOf(Drawing, Font, NumberSuffix);
    for (int i = 0; i < n; ++i) {
        const int y = ToDeviceY(i * h);
        canvas.TextOut(ToDeviceX(0), y, TupleNumbers[size_t(i)]);
        canvas.TextOut(ToDeviceX(suffixAt), y, NumberSuffix);
    }
}

void TDTuples::MoveTo(int x, int y)
{
    TDGraphicContainer::MoveTo(x, y);
    // The columns stand under their boxes at the height of the number column.
    for (TDRole *box : BoxesInRowOrder())
        if (TDRoleTuples *c = ColumnOf(box))
            c->MoveTo(box->Left, y);
}

void TDTuples::UpdateContents()
{
    const TDrawingConfiguration *s = Drawing.Style;
    const bool shown = TuplesShown();
    // Without a style the test fails and everything below runs.
    if (s && SameFont(Font, s->Font(sfExpressions)) && TuplesAsRef == (s->TuplesAsRefTuples != 0) &&
        NrOfTuples == s->NrOfTuples && Visible == shown)
        return;
    // Comes before NumberRows, which limits the list by the NrOfTuples taken here.
    TakeStyle();
    Visible = shown;
    // A changed number of tuples to show changes the rows numbered, as in the columns.
    NumberRows();
    TDGraphicContainer::UpdateContents();
}

bool TDTuples::ContainsPoint(int x, int y) const
{
    return Drawing.Preview && TDGraphicContainer::ContainsPoint(x, y);
}

// Writes the bounds, then one column per position of the row. The columns carry no role number, so
// their order alone ties them to the boxes.
void TDTuples::Store(TStream &stream) const
{
    TDGraphicContainer::Store(stream);
    if (!Roles)
        return;
    for (int p = 1; p <= Roles->Count; ++p) {
        const TDRole *box = Roles->AtPosition(p);
        if (TDRoleTuples *c = ColumnOf(box)) {
            c->Store(stream);
        } else {
            // A box without a column keeps the record in step with the row: an empty column.
            TDRoleTuples empty(nullptr, nullptr, Drawing);
            empty.Store(stream);
        }
    }
}

// The row must already have its boxes, because one column is read for each of them.
void TDTuples::Load(TStream &stream)
{
    TDGraphicContainer::Load(stream);
    TakeStyle();
    for (TDRole *box : BoxesInRowOrder()) {
        if (box->TuplesColumn)
            box->FreeChild(box->TuplesColumn);
        // Cleared before reading, so that a throw in LoadColumn does not leave the box pointing to
        // the freed column.
        box->TuplesColumn = nullptr;
        box->TuplesColumn = box->Adopt(TDRoleTuples::LoadColumn(stream, this, box, Drawing));
    }
    // The row numbers are not in the record; they follow from the columns just read.
    NumberRows();
    CalcLayout();
    Visible = TuplesShown();
}
