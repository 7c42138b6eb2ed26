/*
 * Holds the expression texts of a fact type in two lists, FTE and OTE, and breaks, draws, checks,
 * stores and loads them. In each list Texts and Codes run in parallel: a line with a code begins
 * an expression, a line with an empty code continues the one above. CalcLayout measures the code
 * column and separator first, then splits wide texts with BreakLines; RejoinLines undoes the split
 * when the style changes. TakeStyle remembers the font and visibility in use, and UpdateContents
 * compares them with the current style to see whether there is work to do.
 */
#include "diagram/elements/sentences.h"

#include <algorithm>

#include "diagram/core/drawingconfig.h"
#include "diagram/core/paintcanvas.h"
#include "diagram/elements/factdisplay.h"
#include "diagram/elements/otft.h"
#include "diagram/elements/recordio.h"
#include "diagram/elements/role.h"
#include "engine/mdblist.h"
#include "engine/pathutil.h"
#include "expressions/expcache.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/valuetexts.h"

using namespace elementio;

namespace {

const char *const Separator = " : ";

void WriteLines(TStream &s, const std::vector<std::string> &lines)
{
    // The count uses all 16 bits: 40000 lines are written as -25536, and the cast to uint16_t in
    // ReadLines gives 40000 again. Lines beyond 65535 are not written.
    WriteInt16(s, int16_t(uint16_t(std::min<size_t>(lines.size(), 0xFFFF))));
    for (size_t i = 0; i < lines.size() && i < 0xFFFF; ++i)
        WriteString(s, lines[i]);
}

// An unsigned count of strings, each at least its length byte, within what the stream has left.
std::vector<std::string> ReadLines(TStream &s)
{
    const uint16_t n = uint16_t(ReadInt16(s));
    if (int64_t(n) > s.Size() - s.Position())
        throw EDrawingCorrupt("");
    std::vector<std::string> lines;
    lines.reserve(n);
    for (uint16_t i = 0; i < n; ++i)
        lines.push_back(ReadString(s));
    return lines;
}

} // namespace

// ---- TDExpLines

int TDExpLines::CodeCount() const
{
    // Counts expressions rather than lines, as continuation lines have an empty code.
    return int(std::count_if(Codes.begin(), Codes.end(), [](const TDExpCodeLine &c) { return !c.Text.empty(); }));
}

// The two lists must grow together, since a line's text and code share one index.
void TDExpLines::Add(const std::string &code, std::unique_ptr<TNrExpParts> parts, const std::string &text)
{
    Texts.push_back(text);
    Codes.push_back({code, std::move(parts)});
}

// ---- TDSentences

TDSentences::TDSentences(TDRoles *roles, TDGraphicContainer *owner, TDDrawingContext &drawing)
    : TDGraphicContainer(owner, drawing), Roles(roles)
{
    // Taken at once so that widths are measured with the style's font from the first CalcLayout
    // on.
    TakeStyle();
}

void TDSentences::TakeStyle()
{
    // Without a style the font stays as it is. The three flags record what was visible, for the
    // comparison in UpdateContents.
    if (Drawing.Style)
        Font = Drawing.Style->Font(sfExpressions);
    ShownExpressions = ShowExpressions();
    ShownFTEs = ShowFTEs();
    ShownOTEs = ShowOTEs();
}

std::unique_ptr<TDSentences> TDSentences::Create(const std::string &factName, TDRoles *roles,
                                                 TDGraphicContainer *owner, TDDrawingContext &drawing)
{
    auto e = std::make_unique<TDSentences>(roles, owner, drawing);
    if (TMG *g = drawing.IG) {
        TMSearchObj search;
        while (TIntExpRel *x = g->ExpRels->FindNextOfOFType(search, factName)) {
            // The number of parts is kept with the line because Synchronize later compares it with
            // the grammar.
            const int16_t parts = g->ExpParts->CountOfExpression(x->Code);
            const std::string code = ExpCodeToText(x->Code, x->Derivable == 1);
            const std::string text = drawing.ExpCache ? drawing.ExpCache->ExpTypeTextRoleNrs(x->Code) : std::string();
            e->AddExpression(parts, code, QuoteExpression(text, x->Code));
        }
    }
    e->CalcLayout();
    return e;
}

std::unique_ptr<TDSentences> TDSentences::CreateSample(TDRoles *roles, TDGraphicContainer *owner,
                                                       TDDrawingContext &drawing)
{
    auto e = std::make_unique<TDSentences>(roles, owner, drawing);
    const auto *fact = dynamic_cast<const TDOTFT *>(owner);
    const std::string name = fact ? fact->Name : std::string();
    // The numbers in angle brackets match the sample numbers that TDRoles::CreateSample puts into
    // the upper half of its role numbers. Any other name gives no sentences.
    if (name == "Nominalized fact type") {
        e->AddExpression(6, "F1", "<1>, <2>, <3> exists.");
        e->AddExpression(6, "O1", "a(n) <1>, <2>, <3>");
    } else if (name == "Fact type") {
        e->AddExpression(4, "F2", "<4> is <5>.");
    }
    e->CalcLayout();
    return e;
}

std::unique_ptr<TDSentences> TDSentences::LoadSentences(TStream &stream, TDRoles *roles, TDGraphicContainer *owner,
                                                        TDDrawingContext &drawing)
{
    auto e = std::make_unique<TDSentences>(roles, owner, drawing);
    e->Load(stream);
    return e;
}

void TDSentences::AddExpression(int16_t partCount, const std::string &codeText, const std::string &text)
{
    auto parts = std::make_unique<TNrExpParts>();
    parts->Count = partCount;
    // "F2" and "*F2" go to FTE; everything else, such as "O1", "*O1" or an empty code, goes to
    // OTE.
    const bool fte = (!codeText.empty() && codeText[0] == 'F') ||
                     (codeText.size() >= 2 && codeText[0] == '*' && codeText[1] == 'F');
    (fte ? FTE : OTE).Add(codeText, std::move(parts), text);
}

bool TDSentences::ShowExpressions() const { return FactShowsExpressions(OwnerElement, Drawing); }

// Each kind is shown when the style asks for it, and both when the style asks for neither (an
// element that shows its expressions against the style shows all of them).
bool TDSentences::ShowFTEs() const
{
    const TDrawingConfiguration *s = Drawing.Style;
    return ShowExpressions() && (!s || s->DisplayFTEs || !s->DisplayOTEs);
}

bool TDSentences::ShowOTEs() const
{
    const TDrawingConfiguration *s = Drawing.Style;
    return ShowExpressions() && (!s || s->DisplayOTEs || !s->DisplayFTEs);
}

int TDSentences::TextWidth(const std::string &text) const
{
    // Without metrics every width is 0, so CalcLayout finds no line too wide and the texts stay
    // whole.
    return Drawing.Metrics ? Drawing.Metrics->TextWidth(Font, text) : 0;
}

// Adds the code column and separator to each text, so CodeWidth and SeparatorWidth must be up to
// date before the call. Hidden lists do not count, and with both hidden the result is 0.
int TDSentences::WidestLine() const
{
    int w = 0;
    auto widest = [&](const TDExpLines &lines) {
        for (const std::string &t : lines.Texts)
            w = std::max(w, TextWidth(t) + CodeWidth + SeparatorWidth);
    };
    if (ShowFTEs())
        widest(FTE);
    if (ShowOTEs())
        widest(OTE);
    return w;
}

void TDSentences::CalcLayout()
{
    // Texts may be one ZoomUnit wider than the row of roles before they are broken.
    MaxWidth = (Roles ? Roles->Width : 0) + Drawing.Geometry.ZoomUnit;
    const bool ftes = ShowFTEs(), otes = ShowOTEs();
    CodeWidth = 0;
    // Both visible lists share one code column, as wide as the widest code, so that their texts
    // line up.
    auto codes = [&](const TDExpLines &lines) {
        for (const TDExpCodeLine &c : lines.Codes)
            if (!c.Text.empty())
                CodeWidth = std::max(CodeWidth, TextWidth(c.Text));
    };
    if (ftes)
        codes(FTE);
    if (otes)
        codes(OTE);
    SeparatorWidth = TextWidth(Separator);
    int w = WidestLine();
    if (ftes)
        BreakLines(FTE, w);
    if (otes)
        BreakLines(OTE, w);
    if (ftes || otes) {
        const int h = AbsFontHeight(Font);
        const int lines = (ftes ? FTE.Count() : 0) + (otes ? OTE.Count() : 0);
        // The width is measured again because breaking may have narrowed the lines. The height
        // adds half a line: 3 lines of height 13 give 39 + 6 = 45.
        SetBounds(Left, Top, WidestLine(), h * lines + h / 2);
    } else {
        SetBounds(Left, Top, w, 0);
    }
}

// Splits texts at spaces and only ever splits further; joining pieces again is left to
// RejoinLines. The early return compares the full line width, while the loop below measures the
// text alone, without code and separator.
void TDSentences::BreakLines(TDExpLines &lines, int w)
{
    if (MaxWidth >= w)
        return;
    int s = 0;
    while (s < lines.Count()) {
        // Positions j and lastBreak count from 1.
        const std::string data = lines.Texts[size_t(s)];
        const int len = int(data.size());
        std::string seg;
        // seg is the current piece, segStart the number of characters already placed in earlier
        // pieces, lastBreak the last space where a cut is possible. Neither -1 nor 0 allows a cut,
        // so a single word wider than MaxWidth stays whole.
        int lastBreak = -1, inserted = 0, segStart = 0, j = 1;
        while (j <= len) {
            if (data[size_t(j - 1)] == ' ' || j == len) {
                if (TextWidth(seg) > MaxWidth && lastBreak > 0) {
                    const size_t at = size_t(s + inserted + 1);
                    // For "aa bb cc" with room for one word, the check at position 6 finds "aa bb"
                    // too wide with lastBreak 3. It stores "aa " and goes on at position 4 with an
                    // empty piece. Each piece keeps its trailing space, which lets RejoinLines
                    // restore the text by plain concatenation.
                    lines.Texts.insert(lines.Texts.begin() + long(at), seg.substr(0, size_t(lastBreak - segStart)));
                    lines.Codes.insert(lines.Codes.begin() + long(at), TDExpCodeLine{});
                    ++inserted;
                    segStart = lastBreak;
                    seg.clear();
                    j = lastBreak + 1;
                    lastBreak = 0;
                    continue;
                }
                lastBreak = j;
            }
            seg += data[size_t(j - 1)];
            ++j;
        }
        // The pieces were inserted behind the unbroken line, which is still at s. The rest in seg
        // is added as the last piece, the code moves to the first piece, and only then is the old
        // line erased. With two cuts there are three pieces, so s moves on by 3 to the next unread
        // line.
        if (inserted > 0) {
            const size_t at = size_t(s + inserted + 1);
            lines.Texts.insert(lines.Texts.begin() + long(at), seg);
            lines.Codes.insert(lines.Codes.begin() + long(at), TDExpCodeLine{});
            // The first piece takes the expression's code and part count.
            TDExpCodeLine &first = lines.Codes[size_t(s + 1)];
            // The part count must move along with the code, because Synchronize answers 3 for a
            // coded line without Parts.
            first.Text = lines.Codes[size_t(s)].Text;
            first.Parts = std::move(lines.Codes[size_t(s)].Parts);
            lines.Texts.erase(lines.Texts.begin() + s);
            lines.Codes.erase(lines.Codes.begin() + s);
            s += inserted + 1;
        } else {
            ++s;
        }
    }
}

void TDSentences::RejoinLines(TDExpLines &lines)
{
    size_t i = 0;
    while (i + 1 < lines.Texts.size()) {
        // i stays put after a merge, so "aa ", "bb " and "cc" all end up in one line. This relies
        // on every expression starting with a code that is not empty; otherwise it would be joined
        // to the one above.
        if (lines.Codes[i + 1].Text.empty()) {
            lines.Texts[i] += lines.Texts[i + 1];
            lines.Texts.erase(lines.Texts.begin() + long(i + 1));
            lines.Codes.erase(lines.Codes.begin() + long(i + 1));
        } else {
            ++i;
        }
    }
}

void TDSentences::UpdateContents()
{
    // Without a style nothing can be compared, so the update runs each time.
    if (Drawing.Style && SameFont(Font, Drawing.Style->Font(sfExpressions)) && ShownExpressions == ShowExpressions() &&
        ShownFTEs == ShowFTEs() && ShownOTEs == ShowOTEs())
        return;
    TakeStyle();
    if (ShownExpressions) {
        // The breaks were made for the old font, so the texts are made whole before they are
        // measured anew.
        RejoinLines(FTE);
        RejoinLines(OTE);
    } else {
        Height = 0;
    }
    TDGraphicContainer::UpdateContents();
}

void TDSentences::Draw(TDCanvas &canvas)
{
    if (!ShowExpressions())
        return;
    PrepareCanvas(canvas);
    const int h = AbsFontHeight(Font);
    auto draw = [&](const TDExpLines &lines, int top) {
        for (int i = 0; i < lines.Count(); ++i) {
            const int y = ToDeviceY(top + i * h);
            const std::string &code = lines.Codes[size_t(i)].Text;
            // Continuation lines have no code and draw their text alone, indented to the same
            // column as the first piece.
            if (!code.empty()) {
                canvas.TextOut(ToDeviceX(0), y, code);
                canvas.TextOut(ToDeviceX(CodeWidth), y, Separator);
            }
            canvas.TextOut(ToDeviceX(CodeWidth + SeparatorWidth), y, lines.Texts[size_t(i)]);
        }
    };
    // The OTE lines begin right below the FTE lines, or at the top when no FTE lines are drawn.
    int fteBlock = 0;
    if (ShowFTEs() && FTE.Count() > 0) {
        draw(FTE, 0);
        fteBlock = h * FTE.Count();
    }
    if (ShowOTEs())
        draw(OTE, fteBlock);
}

bool TDSentences::ContainsPoint(int x, int y) const
{
    // Outside a preview the sentences report no hit at any point.
    return Drawing.Preview && TDGraphicContainer::ContainsPoint(x, y);
}

// Answers only 0 or 3, as the lines are never repaired in place. It checks that each code can be
// read back, that its number of parts is unchanged and that the number of expressions agrees; the
// wording is not compared.
uint8_t TDSentences::Synchronize(const std::string &factName)
{
    TMG *g = Drawing.IG;
    if (!g)
        return 3;
    const int n = g->ExpRels->CountOfOFType(factName);
    for (const TDExpLines *lines : {&OTE, &FTE}) {
        for (const TDExpCodeLine &c : lines->Codes) {
            if (c.Text.empty())
                continue;
            bool ok = false;
            const uint16_t code = TextToExpCode(c.Text, ok);
            if (!ok || !c.Parts || g->ExpParts->CountOfExpression(code) != c.Parts->Count)
                return 3;
        }
    }
    return OTE.CodeCount() + FTE.CodeCount() != n ? 3 : 0;
}

// Lines are written as currently broken, with empty codes for continuations. The part counts
// follow all four lists, OTE before FTE, and only for lines with a code; Load depends on exactly
// this order.
void TDSentences::Store(TStream &stream) const
{
    TDGraphicContainer::Store(stream);
    auto codeTexts = [](const TDExpLines &lines) {
        std::vector<std::string> v;
        for (const TDExpCodeLine &c : lines.Codes)
            v.push_back(c.Text);
        return v;
    };
    WriteLines(stream, OTE.Texts);
    WriteLines(stream, codeTexts(OTE));
    WriteLines(stream, FTE.Texts);
    WriteLines(stream, codeTexts(FTE));
    for (const TDExpLines *lines : {&OTE, &FTE})
        for (const TDExpCodeLine &c : lines->Codes)
            if (!c.Text.empty())
                WriteInt16(stream, c.Parts ? c.Parts->Count : int16_t(0));
}

void TDSentences::Load(TStream &stream)
{
    TDGraphicContainer::Load(stream);
    OTE = {};
    FTE = {};
    OTE.Texts = ReadLines(stream);
    const std::vector<std::string> oteCodes = ReadLines(stream);
    FTE.Texts = ReadLines(stream);
    const std::vector<std::string> fteCodes = ReadLines(stream);
    // Texts and codes run in parallel.
    if (oteCodes.size() != OTE.Texts.size() || fteCodes.size() != FTE.Texts.size())
        throw EDrawingCorrupt("");
    for (auto [lines, codes] : {std::pair{&OTE, &oteCodes}, std::pair{&FTE, &fteCodes}}) {
        for (const std::string &code : *codes) {
            TDExpCodeLine c{code, nullptr};
            // Only coded lines have a count in the stream, so this test must match the one in
            // Store or later reads would be out of step.
            if (!code.empty()) {
                c.Parts = std::make_unique<TNrExpParts>();
                c.Parts->Count = ReadInt16(stream);
            }
            lines->Codes.push_back(std::move(c));
        }
    }
    // Style and layout are taken from the present drawing, so the size follows its font and
    // metrics rather than the stored bounds.
    TakeStyle();
    CalcLayout();
}
