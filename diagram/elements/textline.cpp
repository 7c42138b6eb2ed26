/*
 * Implements the single-line texts beside other elements. Setting a text measures it at once,
 * while a style change arrives through UpdateContents, where each kind picks its font and display
 * switch and most hand both to UpdateFrom. Two flags decide whether a line is painted: Shown
 * follows the style, Visible the state of the line itself. Kinds whose number or state affects
 * Shown generally update again in their setters.
 */
#include "diagram/elements/textline.h"

#include "diagram/core/dragbox.h"
#include "diagram/core/paintcanvas.h"
#include "diagram/elements/role.h"
#include "engine/pathutil.h"
#include "grammar/valuetexts.h"

namespace {
// Counts bytes; a text of exactly n bytes stays whole.
std::string Cut(const std::string &s, std::size_t n) { return s.size() > n ? s.substr(0, n) : s; }
} // namespace

TDTextLine::TDTextLine(TDGraphicContainer *owner, TDDrawingContext &drawing) : TDGraphicContainer(owner, drawing)
{
    // Holds until the first UpdateContents with a style, which the constructors of the kinds call.
    Shown = true;
}

void TDTextLine::SetText(const std::string &s)
{
    Text = Cut(s, MaxTextLineLength);
    // Left and Top stay, so a longer text grows to the right; an owner that aligns the line
    // otherwise has to place it again.
    CalcLayout();
}

// Without metrics the line gets size 0 x 0. Hidden lines are measured too and keep their size.
void TDTextLine::CalcLayout()
{
    int w = 0, h = 0;
    if (Drawing.Metrics) {
        w = Drawing.Metrics->TextWidth(Font, Text);
        h = Drawing.Metrics->TextHeight(Font, Text);
    }
    SetBounds(Left, Top, w, h);
}

void TDTextLine::Draw(TDCanvas &canvas)
{
    if (!Shown || !Visible)
        return;
    PrepareCanvas(canvas);
    // On a printer the text starts one unit lower than on the screen.
    canvas.TextOut(ToDeviceX(0), Drawing.Device.PrinterMode ? ToDeviceY(1) : ToDeviceY(0), Text);
}

bool TDTextLine::ContainsPoint(int x, int y) const
{
    return Drawing.Preview && TDGraphicContainer::ContainsPoint(x, y);
}

void TDTextLine::DragOver(TDGraphicContainer *source, int x, int y, bool &accept)
{
    // Adding the line's Left gives the position in the drawing, subtracting the box's Left the
    // position in the box: x 3 on a line at 110 in a box at 100 becomes 13. With an owner other
    // than a role box, accept stays as it was.
    if (auto *box = dynamic_cast<TDRole *>(OwnerElement))
        box->DragOver(source, x + Left - box->Left, y + Top - box->Top, accept);
}

void TDTextLine::DragDrop(TDGraphicContainer *source, int x, int y)
{
    // Uses the same conversion as DragOver, so the box gets the drop at the point it was asked
    // about.
    if (auto *box = dynamic_cast<TDRole *>(OwnerElement))
        box->DragDrop(source, x + Left - box->Left, y + Top - box->Top);
}

void TDTextLine::UpdateFrom(TStyleFontKind kind, bool shown)
{
    if (!Style())
        return;
    const TFont &font = Style()->Font(kind);
    if (SameFont(Font, font) && shown == Shown)
        return;
    Font = font;
    Shown = shown;
    // The qualified call bypasses the override of the kind. That would come back to UpdateFrom,
    // find font and visibility already equal, and return without a new layout.
    TDTextLine::UpdateContents();
}

// ---- role number

TDTextLineRoleNr::TDTextLineRoleNr(int32_t number, TDGraphicContainer *owner, TDDrawingContext &drawing)
    : TDTextLine(owner, drawing)
{
    // Measures with the initial font; UpdateContents then takes the style's font and measures
    // again if it differs.
    SetNumber(number);
    UpdateContents();
}

void TDTextLineRoleNr::SetNumber(int32_t number)
{
    Number = number;
    SetText(RoleNumberToText(number));
}

void TDTextLineRoleNr::UpdateContents()
{
    // The test of Style() is needed here because the argument is evaluated before UpdateFrom can
    // return for a missing style.
    UpdateFrom(sfRoleNumbers, Style() && Style()->DisplayRoleNumbers);
}

// ---- column fix

TDTextLineColumnFix::TDTextLineColumnFix(const std::string &text, TDGraphicContainer *owner, TDDrawingContext &drawing)
    : TDTextLine(owner, drawing)
{
    SetText(Cut(text, MaxTextLineName));
    UpdateContents();
}

void TDTextLineColumnFix::UpdateContents()
{
    UpdateFrom(sfColumnFixes, Style() && Style()->DisplayColumnFixes);
}

// ---- OP / NN

TDTextLineOptionalMark::TDTextLineOptionalMark(bool optional, TDGraphicContainer *owner, TDDrawingContext &drawing)
    : TDTextLine(owner, drawing)
{
    SetOptional(optional);
    UpdateContents();
}

void TDTextLineOptionalMark::SetOptional(bool value)
{
    Optional = value;
    SetText(value ? "OP" : "NN");
    // Optional selects which switch applies, DisplayOP or DisplayNN, so a new value can change the
    // visibility as well as the text.
    UpdateContents();
}

void TDTextLineOptionalMark::UpdateContents()
{
    UpdateFrom(sfOPNNIndicators, Style() && (Optional ? Style()->DisplayOP : Style()->DisplayNN));
}

// ---- G / L

TDTextLineGroupingMark::TDTextLineGroupingMark(bool grouped, bool lexicalized, TDGraphicContainer *owner,
                                               TDDrawingContext &drawing)
    : TDTextLine(owner, drawing)
{
    SetText("GL");
    // Each setter rebuilds the whole text. After this call it reflects Grouped alone; the next one
    // completes it.
    SetGrouped(grouped);
    SetLexicalized(lexicalized);
    UpdateContents();
}

void TDTextLineGroupingMark::SetGrouped(bool value)
{
    Grouped = value;
    Rebuild();
}

void TDTextLineGroupingMark::SetLexicalized(bool value)
{
    Lexicalized = value;
    Rebuild();
}

// Gives "G", "L" or "GL". With neither flag set the line is made invisible.
void TDTextLineGroupingMark::Rebuild()
{
    std::string s;
    if (Grouped)
        s += "G";
    if (Lexicalized)
        s += "L";
    SetText(s);
    Visible = Grouped || Lexicalized;
    // The invisible line keeps the text "G", so its bounds have the size of a one-letter mark
    // rather than of an empty text.
    if (!Visible)
        SetText("G");
    UpdateContents();
}

void TDTextLineGroupingMark::UpdateContents()
{
    UpdateFrom(sfGLIndicators, (Grouped || Lexicalized) && Style() && Style()->DisplayProposals);
}

// ---- label type name

TDTextLineLabelTypeName::TDTextLineLabelTypeName(const std::string &name, TDGraphicContainer *owner,
                                                 TDDrawingContext &drawing)
    : TDTextLine(owner, drawing)
{
    SetText(Cut(name, MaxTextLineName));
    UpdateContents();
}

void TDTextLineLabelTypeName::UpdateContents()
{
    // No switch of the style hides this kind.
    UpdateFrom(sfLabelTypeNames, true);
}

// ---- fact type name

TDTextLineFactTypeName::TDTextLineFactTypeName(const std::string &name, bool derivable, bool reduce,
                                               TDGraphicContainer *owner, TDDrawingContext &drawing)
    : TDTextLine(owner, drawing)
{
    if (!drawing.Preview && drawing.Page) {
        // A press on the name acts like a press on the empty page at that point.
        TDragBox *page = drawing.Page;
        OnMouseDown = [page](TDGraphicContainer *s, TDMouseButton b, TDShiftState sh, int x, int y) {
            page->PassMouseDown(s, b, sh, x, y);
        };
        OnMouseMove = [page](TDGraphicContainer *s, TDShiftState sh, int x, int y) { page->PassMouseMove(s, sh, x, y); };
        OnMouseUp = [page](TDGraphicContainer *s, TDMouseButton b, TDShiftState sh, int x, int y) {
            page->PassMouseUp(s, b, sh, x, y);
        };
    }
    Name = Cut(name, MaxTextLineName);
    Derivable = derivable;
    Reduce = reduce;
    Rebuild();
    // Rebuild has just used this setting. Recording it lets UpdateContents return early unless the
    // font differs.
    ShownReduce = Style() && Style()->DisplayProposals;
    UpdateContents();
}

void TDTextLineFactTypeName::SetName(const std::string &name)
{
    Name = Cut(name, MaxTextLineName);
    Rebuild();
}

void TDTextLineFactTypeName::SetDerivable(bool value)
{
    Derivable = value;
    Rebuild();
}

void TDTextLineFactTypeName::SetReduce(bool value)
{
    Reduce = value;
    Rebuild();
}

// A derivable name "Works" to be reduced becomes "Works * (R)" while proposals are displayed. A
// name has at most 60 bytes and the suffixes add 6, so the limit of 100 in SetText never cuts
// them.
void TDTextLineFactTypeName::Rebuild()
{
    std::string s = Name;
    if (Derivable)
        s += " *";
    if (Reduce && Style() && Style()->DisplayProposals)
        s += " (R)";
    SetText(s);
}

// Does not go through UpdateFrom, because the proposals switch changes the text of this line and
// not its visibility.
void TDTextLineFactTypeName::UpdateContents()
{
    if (!Style())
        return;
    const TFont &font = Style()->Font(sfFactTypeNames);
    const bool proposals = Style()->DisplayProposals;
    if (SameFont(Font, font) && ShownReduce == proposals)
        return;
    Font = font;
    ShownReduce = proposals;
    // Comes after the font is taken, since SetText measures with it.
    Rebuild();
    TDTextLine::UpdateContents();
}

// ---- uniqueness constraint number and primary mark

TDTextLineUnicityNr::TDTextLineUnicityNr(int16_t number, TDGraphicContainer *owner, TDDrawingContext &drawing)
    : TDTextLine(owner, drawing)
{
    SetNumber(number);
    UpdateContents();
}

void TDTextLineUnicityNr::SetNumber(int16_t number)
{
    Number = number;
    SetText(std::to_string(number));
}

void TDTextLineUnicityNr::UpdateContents()
{
    // The number disappears together with the bars, even if numbers are switched on.
    UpdateFrom(sfSubstRules, Style() && Style()->DisplayUCNumbers && Style()->DisplayUCBars);
}

TDTextLinePrimaryMark::TDTextLinePrimaryMark(bool primary, TDGraphicContainer *owner, TDDrawingContext &drawing)
    : TDTextLine(owner, drawing)
{
    SetPrimary(primary);
    SetText("p");
    UpdateContents();
}

void TDTextLinePrimaryMark::SetPrimary(bool value)
{
    Primary = value;
    // A mark that is not primary keeps its text "p" and its size; only Visible turns it off.
    Visible = value;
    UpdateContents();
}

void TDTextLinePrimaryMark::UpdateContents()
{
    UpdateFrom(sfSubstRules, Style() && Style()->DisplayUCBars);
}

// ---- totality and value constraint numbers

TDTextLineTotalityNr::TDTextLineTotalityNr(uint16_t number, TDGraphicContainer *owner, TDDrawingContext &drawing)
    : TDTextLine(owner, drawing)
{
    SetNumber(number);
    UpdateContents();
}

void TDTextLineTotalityNr::SetNumber(uint16_t number)
{
    Number = number;
    SetText(std::to_string(number));
    // Needed because 65535 hides the line, so a new number can change the visibility.
    UpdateContents();
}

void TDTextLineTotalityNr::UpdateContents()
{
    UpdateFrom(sfSubstRules, Style() && Style()->DisplayTCNumbers && Number != 65535);
}

TDTextLineVCNr::TDTextLineVCNr(uint16_t number, TDGraphicContainer *owner, TDDrawingContext &drawing)
    : TDTextLine(owner, drawing)
{
    SetNumber(number);
    UpdateContents();
}

void TDTextLineVCNr::SetNumber(uint16_t number)
{
    Number = number;
    SetText(std::to_string(number));
    UpdateContents();
}

void TDTextLineVCNr::UpdateContents()
{
    // Hiding the value constraints hides their numbers too.
    UpdateFrom(sfSubstRules, Style() && Style()->DisplayVCNumbers && Style()->DisplayVCs && Number != 65535);
}

TDTextLineVC::TDTextLineVC(const std::string &text, uint16_t number, TDGraphicContainer *owner,
                           TDDrawingContext &drawing)
    : TDTextLine(owner, drawing)
{
    SetText(text);
    UpdateContents();
    // Comes last, so the text is set and measured before the number line exists.
    NumberLine = Adopt(std::make_unique<TDTextLineVCNr>(number, this, drawing));
}

void TDTextLineVC::MoveTo(int x, int y)
{
    TDTextLine::MoveTo(x, y);
    // The bottom right corner of the number meets the top left corner of the list. The bottom
    // comes first in the call, hence y before x.
    if (NumberLine)
        NumberLine->MoveBottomRightTo(y, x);
}

void TDTextLineVC::UpdateContents()
{
    UpdateFrom(sfLabelTypeNames, Style() && Style()->DisplayVCs);
}

// ---- inter-role constraint number

TDTextLineInterConstraintNr::TDTextLineInterConstraintNr(int16_t number, TDGraphicContainer *owner,
                                                         TDDrawingContext &drawing)
    : TDTextLine(owner, drawing)
{
    SetNumber(number);
    UpdateContents();
}

void TDTextLineInterConstraintNr::SetNumber(int16_t number)
{
    Number = number;
    SetText(std::to_string(number));
}

void TDTextLineInterConstraintNr::UpdateContents()
{
    // The number is signed here, so -1 hides the line where the totality and value constraint
    // kinds use 65535.
    UpdateFrom(sfSubstRules,
               Style() && Style()->DisplayInterConstraintNumbers && Style()->DisplayInterConstraints && Number != -1);
}
