/*
 * Builds and draws text panels for a diagram: subset constraints, data types and subtypes gathered
 * from the grammar, header data from the drawing services, and free text blocks. Reload or
 * LoadState fills parallel string lists, CalcLayout measures them into column widths and a panel
 * size, and Draw places the text from those widths. CalcLayout must therefore run after a change
 * of text or font and before Draw, and the arithmetic of the two has to change together. Store
 * writes the fields in the order in which the loading code reads them back.
 */
#include "diagram/elements/infoblock.h"

#include <algorithm>
#include <cstdlib>

#include "diagram/core/drawingconfig.h"
#include "diagram/core/paintcanvas.h"
#include "engine/mdblist.h"
#include "engine/streamhelpers.h"
#include "engine/strutil.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/valuetexts.h"

namespace {

const char *const SubSetsTitle = "Subset constraints : ";
const char *const DataTypesTitle = "Data types : ";
const char *const SubTypesTitle = "Subtypes : ";
const char *const InfoTitle = "IGD Info : ";
// Arrow and Separator also serve as units of measure: their text widths set the gaps, margins and
// indents of the panels, so a change of their spaces shifts the columns too.
const char *const Arrow = " -->-- ";
const char *const Separator = "  :  ";
// Stands in for missing text as a real line of the block: it is measured, drawn, stored and
// offered to the editor like any other line.
const char *const EmptyText = "Empty";
// TDIGInfo::Draw picks these by index, so their order is tied to the row calls there.
const char *const InfoLabels[] = {"Name", "Creation date", "Last modification date  ", "Author", "IG Name",
                                   "Description"};

// A short write throws, so a truncated record doesn't pass for a saved one.
void PutByte(TStream &s, uint8_t v)
{
    if (s.Write(&v, 1) != 1)
        throw EDrawingSaveError("");
}

// Gives 0 for an empty list, so a column without entries takes no room.
template <class F> int Widest(const TStringList &l, F width)
{
    int w = 0;
    for (int i = 0; i < l.Count(); ++i)
        w = std::max(w, width(l.Strings(i)));
    return w;
}

} // namespace

TTextBlockEditor TextBlockEditor;

// ---- common part

TDInfoPanel::TDInfoPanel(TDGraphicContainer *owner, TDDrawingContext &drawing) : TDGraphicContainer(owner, drawing) {}

// Needs the services for the handlers only; the font must be set before the first layout, since
// text widths and line height come from it.
void TDInfoPanel::Prepare()
{
    if (Drawing.Style)
        Font = Drawing.Style->Font(sfExpressions);
    if (Services())
        Services()->BindElementHandlers(*this);
}

// Takes the font anew so that a changed drawing style reaches the panel, then measures a hidden
// panel here before handing over to the container.
void TDInfoPanel::UpdateContents()
{
    if (Drawing.Style)
        Font = Drawing.Style->Font(sfExpressions);
    if (!Visible)
        CalcLayout();
    TDGraphicContainer::UpdateContents();
}

void TDInfoPanel::SetMarked(bool value)
{
    // A marked panel gets an opaque brush, an unmarked one a clear brush; FillMarked later paints
    // with the brush colour it finds on the canvas.
    BrushColour = value ? clAqua : clWindow;
    BrushClear = !value;
    RepaintSelf();
    TDGraphicContainer::SetMarked(value);
}

void TDInfoPanel::RepaintSelf()
{
    if (Services())
        Services()->Repaint(*this);
}

int TDInfoPanel::LineHeight() const
{
    // A font's height in pixels at the screen's 96 pixels per inch (MulDiv rounding).
    const int size = std::abs(int(Font.Size));
    // Adding 36, half of 72, rounds to the nearest pixel: size 8 gives 804 / 72 = 11, where plain
    // division of 768 would give 10. A negative size counts by its magnitude.
    return (size * 96 + 36) / 72;
}

int TDInfoPanel::TextWidth(const std::string &text) const
{
    // Without metrics each text measures 0, which leaves a panel with no more than its fixed
    // margins.
    return Drawing.Metrics ? Drawing.Metrics->TextWidth(Font, text) : 0;
}

// Has to run before the text is written, as the filled rectangle would cover it. In device mode
// nothing is filled, so the marking stays on the screen.
void TDInfoPanel::FillMarked(TDCanvas &canvas) const
{
    if (!Marked || Drawing.Device.DeviceMode)
        return;
    const uint32_t pen = canvas.PenColour;
    // The outline takes the fill colour so that no border shows; the old pen colour is put back
    // for what is drawn next.
    canvas.PenColour = canvas.BrushColour;
    canvas.Rectangle(ToDeviceX(0), ToDeviceY(0), ToDeviceXEnd(Width), ToDeviceYEnd(Height));
    canvas.PenColour = pen;
}

void TDInfoPanel::Text(TDCanvas &canvas, int x, int y, const std::string &text) const
{
    canvas.TextOut(ToDeviceX(x), ToDeviceY(y), text);
}

void TDInfoPanel::Frame(TDCanvas &canvas) const
{
    const bool clear = canvas.BrushClear;
    // A clear brush keeps the rectangle from filling its inside; the caller's brush setting is
    // restored afterwards.
    canvas.BrushClear = true;
    canvas.Rectangle(ToDeviceX(0), ToDeviceY(0), ToDeviceXEnd(Width), ToDeviceYEnd(Height));
    canvas.BrushClear = clear;
}

// Any nonzero byte means visible. The value is returned rather than set here, and the LoadState
// methods pass it on to the services, which switch the panel.
bool TDInfoPanel::ReadVisible(TStream &stream)
{
    uint8_t v;
    if (stream.Read(&v, 1) != 1)
        throw EDrawingCorrupt("");
    return v != 0;
}

void TDInfoPanel::WriteVisible(TStream &stream) const { PutByte(stream, Visible ? 1 : 0); }

// ---- subset constraints

std::unique_ptr<TDSubSets> TDSubSets::Create(TDGraphicContainer *owner, TDDrawingContext &drawing)
{
    std::unique_ptr<TDSubSets> p(new TDSubSets(owner, drawing));
    p->Prepare();
    p->UpdateContents();
    if (p->Services())
        p->Services()->SendToBack(*p);
    return p;
}

// Lists a constraint whenever the number differs from that of the record before, so the parts of
// one constraint must lie together: 4, 4, 7 gives two rows, while 4, 7, 4 would give three.
void TDSubSets::Reload()
{
    Numbers.Clear();
    FromRoles.Clear();
    ToRoles.Clear();
    TMG *ig = Drawing.IG;
    if (ig && ig->SCParts) {
        // Without this flag a first constraint numbered 0 would equal the initial value of
        // previous and be passed over.
        bool first = true;
        uint16_t previous = 0;
        for (int i = 0; i < ig->SCParts->RecordCount(); ++i) {
            auto *row = static_cast<TIntSCPart *>(ig->SCParts->Records(i));
            if (first || row->SCNo != previous)
                AddSC(row->SCNo);
            first = false;
            previous = row->SCNo;
        }
    }
    // The blank role texts keep the three lists equally long and make Draw stop after the word
    // "None", without an arrow.
    if (Numbers.Count() == 0) {
        Numbers.Add("None");
        FromRoles.Add("");
        ToRoles.Add("");
    }
    CalcLayout();
}

// Gathers the roles on both sides of one constraint, grouped by fact type in order of first
// appearance. Roles 1 and 2 of Lives and role 1 of Works read "Lives(1, 2) + Works(1)" when the
// role numbers convert to plain digits. The grammar must be present with its constraint parts and
// roles.
void TDSubSets::AddSC(uint16_t scNumber)
{
    TMG *ig = Drawing.IG;
    // One entry per fact type: the first role's record and the role numbers.
    struct Entry {
        const TIntRole *Role;
        std::string Numbers;
    };
    std::vector<Entry> from, to;
    std::vector<const TIntRole *> fromRoles, toRoles;
    // Skips a role number that found no record, and a role already met on this side, since one
    // role can occur in several parts of the constraint.
    auto add = [](std::vector<Entry> &side, std::vector<const TIntRole *> &seen, const TIntRole *role) {
        if (!role || std::find(seen.begin(), seen.end(), role) != seen.end())
            return;
        seen.push_back(role);
        for (Entry &e : side)
            if (e.Role->PartOfFT == role->PartOfFT) {
                e.Numbers += ", " + RoleNumberToText(role->RoleNo);
                return;
            }
        side.push_back({role, RoleNumberToText(role->RoleNo)});
    };
    // Carries the position from one FindNextOfSC call to the next, so it must outlive the loop.
    TMSearchObj search;
    while (TIntSCPart *row = ig->SCParts->FindNextOfSC(search, scNumber)) {
        add(from, fromRoles, ig->Roles->FindByNumber(row->FromRole));
        add(to, toRoles, ig->Roles->FindByNumber(row->ToRole));
    }
    auto text = [](const std::vector<Entry> &side) {
        std::string s;
        for (const Entry &e : side) {
            if (!s.empty())
                s += " + ";
            s += e.Role->PartOfFT + "(" + e.Numbers + ")";
        }
        return s;
    };
    AddRow(scNumber, text(from), text(to));
}

void TDSubSets::AddRow(uint16_t scNumber, const std::string &from, const std::string &to)
{
    Numbers.Add(std::to_string(scNumber) + ":  ");
    FromRoles.Add(from);
    ToRoles.Add(to);
    CalcLayout();
}

// The visible byte comes last in the record, so it can be read only after the strings; without
// services it is still consumed but has no effect.
void TDSubSets::LoadState(TStream &stream)
{
    Numbers.Clear();
    FromRoles.Clear();
    ToRoles.Clear();
    TDGraphicContainer::Load(stream);
    StreamReadStrings(&Numbers, stream);
    StreamReadStrings(&FromRoles, stream);
    StreamReadStrings(&ToRoles, stream);
    const bool visible = ReadVisible(stream);
    if (Services())
        Services()->ShowSubSets(visible);
}

void TDSubSets::Store(TStream &stream) const
{
    TDGraphicContainer::Store(stream);
    StreamWriteStrings(&Numbers, stream);
    StreamWriteStrings(&FromRoles, stream);
    StreamWriteStrings(&ToRoles, stream);
    WriteVisible(stream);
}

void TDSubSets::UpdateContents()
{
    TDInfoPanel::UpdateContents();
    RepaintSelf();
}

void TDSubSets::CalcLayout()
{
    auto w = [this](const std::string &s) { return TextWidth(s); };
    ArrowWidth = TextWidth(Arrow);
    NumberWidth = Widest(Numbers, w);
    FromWidth = Widest(FromRoles, w);
    ToWidth = Widest(ToRoles, w);
    // Matches the columns of Draw. With arrow 20, number 10, from 50 and to 40 the width is 160:
    // numbers end at 20, the from side at 90, the arrow at 110 and the to side at 150, which
    // leaves one number width on the right.
    Width = std::max(TextWidth(SubSetsTitle), 2 * ArrowWidth + 3 * NumberWidth + FromWidth + ToWidth);
    // Three lines beyond the entries: the title, a blank line below it and a spare one at the
    // bottom.
    Height = std::abs(LineHeight() * (Numbers.Count() + 3));
}

void TDSubSets::Draw(TDCanvas &canvas)
{
    if (!Visible || Numbers.Count() == 0)
        return;
    PrepareCanvas(canvas);
    FillMarked(canvas);
    const int lineH = LineHeight();
    Text(canvas, 0, 0, SubSetsTitle);
    // Right edge of the number column; numbers and from texts are set flush right by subtracting
    // their own width.
    const int x0 = ArrowWidth / 2 + NumberWidth;
    for (int i = 0; i < Numbers.Count(); ++i) {
        const int y = (i + 2) * lineH;
        Text(canvas, x0 - TextWidth(Numbers.Strings(i)), y, Numbers.Strings(i));
        // Lists read from a stream may differ in length, so the index is checked against each role
        // list before use.
        const std::string from = i < FromRoles.Count() ? FromRoles.Strings(i) : std::string();
        if (from.empty())
            continue;
        const int xa = 2 * x0 + FromWidth;
        Text(canvas, xa - TextWidth(from), y, from);
        Text(canvas, xa, y, Arrow);
        if (i < ToRoles.Count())
            Text(canvas, xa + ArrowWidth, y, ToRoles.Strings(i));
    }
}

// ---- data types

std::unique_ptr<TDDataTypes> TDDataTypes::Create(TDGraphicContainer *owner, TDDrawingContext &drawing)
{
    std::unique_ptr<TDDataTypes> p(new TDDataTypes(owner, drawing));
    p->Prepare();
    p->UpdateContents();
    if (p->Services())
        p->Services()->SendToBack(*p);
    return p;
}

void TDDataTypes::Reload()
{
    Names.Clear();
    Types.Clear();
    TMG *ig = Drawing.IG;
    if (ig && ig->OFTypes)
        for (int i = 0; i < ig->OFTypes->RecordCount(); ++i) {
            auto *o = static_cast<TIntOFType *>(ig->OFTypes->Records(i));
            // Only object types of kind 3 are listed.
            if (o->Kind != 3)
                continue;
            // A TOFType record composes its own data type text; any other record shows the plain
            // DataType field.
            auto *typed = dynamic_cast<TOFType *>(o);
            AddRow(o->Name, typed ? typed->DataTypeText() : o->DataType);
        }
    // Runs after the loop because AddRow would otherwise count the placeholder as an entry; the
    // layout below is needed for this case, which bypasses AddRow.
    if (Names.Count() == 0) {
        Names.Add("None");
        Types.Add("");
    }
    CalcLayout();
}

void TDDataTypes::AddRow(const std::string &name, const std::string &type)
{
    // The first entry of a name wins: a later one is dropped together with its type, which keeps
    // both lists in step.
    if (Names.IndexOf(name) >= 0)
        return;
    Names.Add(name);
    Types.Add(type);
    CalcLayout();
}

void TDDataTypes::LoadState(TStream &stream)
{
    Names.Clear();
    Types.Clear();
    TDGraphicContainer::Load(stream);
    StreamReadStrings(&Names, stream);
    StreamReadStrings(&Types, stream);
    const bool visible = ReadVisible(stream);
    if (Services())
        Services()->ShowDataTypes(visible);
}

void TDDataTypes::Store(TStream &stream) const
{
    TDGraphicContainer::Store(stream);
    StreamWriteStrings(&Names, stream);
    StreamWriteStrings(&Types, stream);
    WriteVisible(stream);
}

void TDDataTypes::UpdateContents()
{
    TDInfoPanel::UpdateContents();
    RepaintSelf();
}

void TDDataTypes::CalcLayout()
{
    auto w = [this](const std::string &s) { return TextWidth(s); };
    SepWidth = TextWidth(Separator);
    NameWidth = Widest(Names, w);
    TypeWidth = Widest(Types, w);
    // Draw starts half a separator in and puts a whole one between the columns, so half a
    // separator remains on the right.
    Width = 2 * SepWidth + NameWidth + TypeWidth;
    Height = std::abs(LineHeight() * (Names.Count() + 3));
}

void TDDataTypes::Draw(TDCanvas &canvas)
{
    if (!Visible || Names.Count() == 0)
        return;
    PrepareCanvas(canvas);
    FillMarked(canvas);
    const int lineH = LineHeight();
    Text(canvas, 0, 0, DataTypesTitle);
    const int x = SepWidth / 2;
    for (int i = 0; i < Names.Count(); ++i) {
        const int y = (i + 2) * lineH;
        Text(canvas, x, y, Names.Strings(i));
        Text(canvas, x + NameWidth, y, Separator);
        if (i < Types.Count())
            Text(canvas, x + NameWidth + SepWidth, y, Types.Strings(i));
    }
}

// ---- subtypes

std::unique_ptr<TDSubTypes> TDSubTypes::Create(TDGraphicContainer *owner, TDDrawingContext &drawing)
{
    std::unique_ptr<TDSubTypes> p(new TDSubTypes(owner, drawing));
    p->Prepare();
    p->UpdateContents();
    if (p->Services())
        p->Services()->SendToBack(*p);
    return p;
}

void TDSubTypes::Reload()
{
    Names.Clear();
    TMG *ig = Drawing.IG;
    if (ig && ig->OFTypes)
        for (int i = 0; i < ig->OFTypes->RecordCount(); ++i) {
            auto *o = static_cast<TIntOFType *>(ig->OFTypes->Records(i));
            // Takes the records whose Subtype is exactly 1, in record order and without a check
            // for repeated names.
            if (o->Subtype == 1)
                Names.Add(o->Name);
        }
    if (Names.Count() == 0)
        Names.Add("None");
    CalcLayout();
}

void TDSubTypes::LoadState(TStream &stream)
{
    Names.Clear();
    TDGraphicContainer::Load(stream);
    StreamReadStrings(&Names, stream);
    const bool visible = ReadVisible(stream);
    if (Services())
        Services()->ShowSubTypes(visible);
}

void TDSubTypes::Store(TStream &stream) const
{
    TDGraphicContainer::Store(stream);
    StreamWriteStrings(&Names, stream);
    WriteVisible(stream);
}

void TDSubTypes::UpdateContents()
{
    TDInfoPanel::UpdateContents();
    RepaintSelf();
}

void TDSubTypes::CalcLayout()
{
    Indent = TextWidth(Separator);
    // The indent applies to the names but not to the title, so it is added to one side of the
    // comparison only.
    Width = std::max(Widest(Names, [this](const std::string &s) { return TextWidth(s); }) + Indent,
                     TextWidth(SubTypesTitle));
    Height = std::abs(LineHeight() * (Names.Count() + 3));
}

void TDSubTypes::Draw(TDCanvas &canvas)
{
    if (!Visible || Names.Count() == 0)
        return;
    PrepareCanvas(canvas);
    FillMarked(canvas);
    const int lineH = LineHeight();
    Text(canvas, 0, 0, SubTypesTitle);
    for (int i = 0; i < Names.Count(); ++i)
        Text(canvas, Indent, (i + 2) * lineH, Names.Strings(i));
}

// ---- header data

std::unique_ptr<TDIGInfo> TDIGInfo::Create(TDGraphicContainer *owner, TDDrawingContext &drawing)
{
    std::unique_ptr<TDIGInfo> p(new TDIGInfo(owner, drawing));
    p->Prepare();
    p->UpdateContents();
    if (p->Services())
        p->Services()->SendToBack(*p);
    // Measures once more because TDInfoPanel::UpdateContents calls CalcLayout itself only for a
    // hidden panel.
    p->CalcLayout();
    return p;
}

// The record holds no header texts, just the container part and the visible byte; the texts are
// asked of the services again.
void TDIGInfo::LoadState(TStream &stream)
{
    TDGraphicContainer::Load(stream);
    const bool visible = ReadVisible(stream);
    if (Services())
        Services()->ShowInfo(visible);
}

void TDIGInfo::Store(TStream &stream) const
{
    TDGraphicContainer::Store(stream);
    WriteVisible(stream);
}

// Fetches the description anew and keeps its lines for Draw, so a changed description shows after
// the next layout, whereas title, author and file name are read at drawing time.
void TDIGInfo::CalcLayout()
{
    TDDrawingServices *s = Services();
    Description.Clear();
    if (s) {
        std::unique_ptr<TStringList> lines = TextToLines(s->GetDescription());
        for (int i = 0; i < lines->Count(); ++i)
            Description.Add(lines->Strings(i));
    }
    SepWidth = TextWidth(Separator);
    ValueWidth = TextWidth(InfoTitle);
    if (s)
        for (const std::string &v : {s->GetTitle(), s->GetIGFileName(), s->GetAuthor()})
            ValueWidth = std::max(ValueWidth, TextWidth(v));
    ValueWidth = std::max(ValueWidth, Widest(Description, [this](const std::string &t) { return TextWidth(t); }));
    LabelWidth = 0;
    for (const char *label : InfoLabels)
        LabelWidth = std::max(LabelWidth, TextWidth(label));
    // Draw puts the values at three separator widths plus the label column, so two separator
    // widths remain on the right.
    Width = 5 * SepWidth + ValueWidth + LabelWidth;
    // Description lines start at row 8 and one spare row follows. Three lines fill rows 8 to 10
    // and give 12; an empty description still takes its label row and gives 10, the same as a
    // single line.
    const int n = Description.Count() + 9 + (Description.Count() == 0 ? 1 : 0);
    Height = std::abs(LineHeight() * n);
}

void TDIGInfo::Draw(TDCanvas &canvas)
{
    if (!Visible)
        return;
    PrepareCanvas(canvas);
    Frame(canvas);
    TDDrawingServices *s = Services();
    const int lineH = LineHeight();
    const int m = SepWidth, x1 = 2 * m + LabelWidth;
    Text(canvas, m, lineH, InfoTitle);
    auto row = [&](int r, const std::string &label, const std::string &value) {
        if (!label.empty())
            Text(canvas, 2 * m, r * lineH, label);
        Text(canvas, x1, r * lineH, Separator);
        Text(canvas, x1 + m, r * lineH, value);
    };
    row(3, InfoLabels[0], s ? s->GetTitle() : std::string());
    row(4, InfoLabels[1], s ? s->DateTimeText(s->GetCreated()) : std::string());
    row(5, InfoLabels[2], s ? s->DateTimeText(s->GetModified()) : std::string());
    row(6, InfoLabels[3], s ? s->GetAuthor() : std::string());
    row(7, InfoLabels[4], s ? s->GetIGFileName() : std::string());
    if (Description.Count() == 0)
        row(8, InfoLabels[5], std::string());
    // The label stands on the first description line only; the following lines pass a blank label
    // but repeat the separator.
    for (int j = 0; j < Description.Count(); ++j)
        row(8 + j, j == 0 ? InfoLabels[5] : "", Description.Strings(j));
}

// ---- text blocks

std::unique_ptr<TDTextBlock> TDTextBlock::Create(TDGraphicContainer *owner, TDDrawingContext &drawing)
{
    std::unique_ptr<TDTextBlock> p(new TDTextBlock(owner, drawing));
    // Goes in before the first layout so that a new block already has a line to measure.
    p->Lines.Add(EmptyText);
    p->Prepare();
    p->Framed = 1;
    p->UpdateContents();
    if (p->Services())
        p->Services()->SendToBack(*p);
    p->CalcLayout();
    return p;
}

// Reads the container part, the lines and the frame byte, in the order of Store; unlike the list
// panels, a block has no visible byte. The font is taken before UpdateContents so that the size
// fits the current style, not the one in force when the block was stored.
std::unique_ptr<TDTextBlock> TDTextBlock::LoadBlock(TStream &stream, TDGraphicContainer *owner,
                                                    TDDrawingContext &drawing)
{
    std::unique_ptr<TDTextBlock> p(new TDTextBlock(owner, drawing));
    p->TDGraphicContainer::Load(stream);
    if (drawing.Style)
        p->Font = drawing.Style->Font(sfExpressions);
    StreamReadStrings(&p->Lines, stream);
    uint8_t framed;
    if (stream.Read(&framed, 1) != 1)
        throw EDrawingLoadError("");
    p->Framed = framed;
    p->UpdateContents();
    if (p->Services())
        p->Services()->SendToBack(*p);
    return p;
}

void TDTextBlock::SetLines(const std::vector<std::string> &lines)
{
    Lines.Clear();
    for (const std::string &l : lines)
        Lines.Add(l);
    // An editor that hands back a lone empty line has no text either.
    if (Lines.Count() == 0 || (Lines.Count() == 1 && Lines.Strings(0).empty())) {
        Lines.Clear();
        Lines.Add(EmptyText);
    }
    CalcLayout();
}

// Edits a copy of the lines, so a refused or cancelled edit leaves the block as it was. The result
// is true only when new lines were taken over.
bool TDTextBlock::Edit()
{
    TDDrawingServices *s = Services();
    if (!s)
        return false;
    std::vector<std::string> lines;
    for (int i = 0; i < Lines.Count(); ++i)
        lines.push_back(Lines.Strings(i));
    if (!s->EditText(s->GetTitle() + " - Text Block", lines))
        return false;
    SetLines(lines);
    return true;
}

void TDTextBlock::Store(TStream &stream) const
{
    TDGraphicContainer::Store(stream);
    StreamWriteStrings(&Lines, stream);
    PutByte(stream, Framed);
}

void TDTextBlock::CalcLayout()
{
    // The 10 covers the margin of 5 that Draw leaves at the left and the same at the right. The
    // placeholder's width is the least a block can shrink to.
    Width = std::max(TextWidth(EmptyText), Widest(Lines, [this](const std::string &s) { return TextWidth(s); })) + 10;
    // The extra line is split into half a step above and below the text. With a line height of 14
    // and three lines, the step is 16, the lines start at 8, 24 and 40, and the height is 64.
    Height = (LineHeight() + 2) * (Lines.Count() + 1);
}

void TDTextBlock::Draw(TDCanvas &canvas)
{
    if (!Visible)
        return;
    PrepareCanvas(canvas);
    const bool screen = !Drawing.Device.DeviceMode;
    const int style = canvas.PenStyle;
    // A block without a frame gets a dotted outline on the screen, so that it can still be seen
    // there, and no outline in device mode.
    if (!Framed && screen)
        canvas.PenStyle = psDot;
    if (Framed || screen)
        Frame(canvas);
    // Restored whether or not a frame was drawn, so the dotted style doesn't carry over to later
    // drawing on this canvas.
    canvas.PenStyle = style;
    const int step = LineHeight() + 2;
    for (int i = 0; i < Lines.Count(); ++i)
        Text(canvas, 5, step / 2 + i * step, Lines.Strings(i));
}
