/*
 * Builds, loads, stores, draws and refreshes the grammar's label type as a dotted circle with two
 * text lines attached. Creation and loading both pass through MakeLines, because placing and
 * comparing rely on the two lines being there. After that, TakeGrammar is the shared step by which
 * both synchronisation methods pull the name and the value constraint from the grammar into the
 * lines. Position changes go through MoveTo, which carries the texts along with the circle.
 */
#include "diagram/elements/label.h"

#include "diagram/elements/recordio.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"

using namespace elementio;

namespace {

// Marks a missing value constraint in memory; cast to int16 it is stored as -1, and Load turns
// that back into 0xFFFF.
constexpr uint16_t NoVC = 0xFFFF; // -1

std::string Cut(const std::string &s, std::size_t n) { return s.size() > n ? s.substr(0, n) : s; }

} // namespace

TDLabel::TDLabel(TDGraphicContainer *owner, TDDrawingContext &drawing) : TDOTFT(owner, drawing)
{
    BrushClear = false;
    BrushColour = clWindow;
}

std::unique_ptr<TDLabel> TDLabel::CreateLabel(const std::string &name, TDGraphicContainer *owner,
                                              TDDrawingContext &drawing, int x, int y, bool noValueConstraint)
{
    std::unique_ptr<TDLabel> e(new TDLabel(owner, drawing));
    e->NoValueConstraint = noValueConstraint;
    e->CreateByName(name, x, y);
    return e;
}

std::unique_ptr<TDLabel> TDLabel::LoadLabel(TStream &stream, TDGraphicContainer *owner, TDDrawingContext &drawing)
{
    std::unique_ptr<TDLabel> e(new TDLabel(owner, drawing));
    e->Load(stream);
    return e;
}

void TDLabel::MakeLines(const std::string &vcText, uint16_t vcNumber)
{
    NameLine = Adopt(std::make_unique<TDTextLineLabelTypeName>(Name, this, Drawing));
    VCLine = Adopt(std::make_unique<TDTextLineVC>(vcText, vcNumber, this, Drawing));
}

void TDLabel::Finish(int x, int y)
{
    CalcLayout();
    MoveCenterTo(x, y);
    PenStyle = psDot;
    BrushClear = false;
    BrushColour = clWindow;
}

// Clears both outputs first, so a missing grammar or constraint leaves an empty text and NoVC. A
// constraint that is not a TVC still yields its number, with an empty text.
void TDLabel::GrammarVC(const std::string &labelType, std::string &text, uint16_t &number) const
{
    text.clear();
    number = NoVC;
    TMG *g = Drawing.IG;
    TIntVC *vc = g && g->VCs ? g->VCs->FindByLabelType(labelType) : nullptr;
    if (!vc)
        return;
    if (auto *rules = dynamic_cast<TVC *>(vc))
        text = rules->ValueListText();
    // The line holds at most its 100 characters; compare and keep what it can show.
    text = Cut(text, MaxTextLineLength);
    number = vc->VCNo;
}

void TDLabel::CreateByName(const std::string &name, int x, int y)
{
    TDOTFT::CreateByName(name, x, y);
    MakeLines(std::string(), NoVC);
    // In a preview there is no grammar lookup, and with NoValueConstraint the line stays empty as
    // MakeLines left it.
    if (!NoValueConstraint && !Drawing.Preview) {
        std::string text;
        uint16_t number;
        GrammarVC(Name, text, number);
        if (number != NoVC) {
            VCLine->SetText(text);
            VCLine->SetNumber(number);
        }
    }
    Finish(x, y);
}

void TDLabel::CreateSample(const std::string &name, int x, int y)
{
    TDOTFT::CreateSample(name, x, y);
    MakeLines("{ Blue, Red, Yellow }", 1);
    Finish(x, y);
}

void TDLabel::Load(TStream &stream)
{
    TDOTFT::Load(stream);
    const std::string text = ReadString(stream);
    // The fields must be read in the order Store writes them, text before number.
    const int16_t number = ReadInt16(stream);
    MakeLines(text, uint16_t(number));
    // The flag is not part of the record, so a loaded label compares its value constraint again at
    // the next synchronisation.
    NoValueConstraint = false;
    PenStyle = psDot;
    BrushClear = false;
    BrushColour = clWindow;
    // The position does not change; the call is there to place the new lines around the loaded
    // circle.
    MoveTo(Left, Top);
}

void TDLabel::Store(TStream &stream) const
{
    TDOTFT::Store(stream);
    WriteString(stream, VCLine ? VCLine->Text : std::string());
    WriteInt16(stream, int16_t(VCLine ? VCLine->GetNumber() : NoVC));
}

uint8_t TDLabel::TakeGrammar(const TIntOFType &object)
{
    // syncRebuild serves here as the mark for "nothing changed", which Synchronize translates to
    // syncUnchanged before it reports.
    uint8_t result = syncRebuild;
    // Cut to the same 60 characters as the stored name; otherwise a longer grammar name would look
    // new on each call.
    const std::string name = Cut(object.Name, MaxOTFTName);
    if (name != Name) {
        Name = name;
        NameLine->SetText(Name);
        result = syncSize;
    }
    if (!NoValueConstraint) {
        std::string text;
        uint16_t number;
        GrammarVC(Name, text, number);
        if (text != VCLine->Text || number != VCLine->GetNumber()) {
            result = VCLine->Text.empty() ? syncSize : syncContents;
            VCLine->SetText(text);
            VCLine->SetNumber(number);
        }
    }
    // The drawing lays out again only for a size change; the lines are placed here so that a
    // renamed label type keeps its name centred whatever the result.
    if (result != syncRebuild)
        PlaceLines();
    return result;
}

uint8_t TDLabel::Synchronize()
{
    TMG *g = Drawing.IG;
    TIntOFType *o = g && g->OFTypes ? g->OFTypes->FindBySyncLink(IGId) : nullptr;
    // Kind 3 is the label type. The NameLine test also guards VCLine, since MakeLines creates both
    // together.
    if (!o || o->Kind != 3 || !NameLine)
        return syncRebuild;
    const uint8_t result = TakeGrammar(*o);
    return result == syncRebuild ? uint8_t(syncUnchanged) : result;
}

bool TDLabel::ForceSynchronize()
{
    TMG *g = Drawing.IG;
    TIntOFType *o = g && g->OFTypes ? g->OFTypes->FindBySyncLink(IGId) : nullptr;
    if (!o || o->Kind != 3 || !NameLine)
        return false;
    TakeGrammar(*o);
    return true;
}

void TDLabel::SetMarked(bool value)
{
    BrushColour = value ? clAqua : clWindow;
    BrushClear = false;
    TDOTFT::SetMarked(value);
    UpdateContents();
}

void TDLabel::CalcLayout()
{
    const int c = Drawing.Geometry.UnitLess10;
    // Rounds an odd size up so that both halves are exact: 35 becomes 36, with half axes of 18.
    const int size = c + c % 2;
    SetBounds(Left, Top, size, size);
    HalfWidth = int(unsigned(Width) >> 1);
    HalfHeight = int(unsigned(Height) >> 1);
}

void TDLabel::Draw(TDCanvas &canvas)
{
    PrepareCanvas(canvas);
    canvas.PenWidth = 1;
    const int previous = canvas.PenStyle;
    canvas.PenStyle = PenStyle;
    const int c = Drawing.Geometry.UnitLess10;
    canvas.Ellipse(ToDeviceX(0), ToDeviceY(0), ToDeviceXEnd(c), ToDeviceYEnd(c));
    // The canvas is shared, so the pen style found on entry is put back for whatever is drawn
    // next.
    canvas.PenStyle = previous;
}

void TDLabel::MoveTo(int x, int y)
{
    TDOTFT::MoveTo(x, y);
    PlaceLines();
}

void TDLabel::PlaceLines()
{
    // A move can come before MakeLines has run; then there is nothing to place yet.
    if (!NameLine)
        return;
    NameLine->MoveCenterTo(ElementCenterX(), ElementCenterY());
    // The value list starts at the right edge with its bottom on the top edge.
    VCLine->MoveBottomLeftTo(Top, Left + Width);
}
