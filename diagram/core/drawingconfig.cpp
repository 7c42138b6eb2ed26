/*
 * Keeps a drawing's fonts, display options and other style values, rescales the fonts when the
 * zoom changes, and reads and writes them as a style block. Scaling works on unrounded sizes kept
 * beside the fonts, and whatever replaces the font sizes wholesale drops those first. Options are
 * reached through one table of member pointers, so defaults, copying, comparing, saving and
 * loading all walk the same order. The file methods wrap the stream methods and turn stream errors
 * into style errors that carry the file name.
 */
#include "diagram/core/drawingconfig.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/atomicfile.h"
#include "platform/binio.h"

const char *const StyleFontKindNames[StyleFontCount] = {
    "Role numbers",
    "Column fixes",
    "OP and NN indicators",
    "G and L indicators",
    "Substitution rules, Constraint numbers",
    "Expressions, Population",
    "Label type names",
    "Fact type names, R indicators",
    "Inter fact type constraints",
};

// The position in this table is the byte position in the stored block and also the index into
// DefaultOptions. Reordering or inserting an entry changes the file format and shifts the
// defaults, so both tables must change together.
uint8_t TDrawingConfiguration::*const TDrawingConfiguration::StyleOptions[StyleOptionCount] = {
    &TDrawingConfiguration::DisplayExpressions,
    &TDrawingConfiguration::DisplayFTEs,
    &TDrawingConfiguration::DisplayOTEs,
    &TDrawingConfiguration::DisplayUCBars,
    &TDrawingConfiguration::DisplayUCArrowTips,
    &TDrawingConfiguration::DisplayUCNumbers,
    &TDrawingConfiguration::UCNumbersOnTop,
    &TDrawingConfiguration::DisplayRoleNumbers,
    &TDrawingConfiguration::DisplayColumnFixes,
    &TDrawingConfiguration::DisplayProposals,
    &TDrawingConfiguration::TuplesAsRefTuples,
    &TDrawingConfiguration::SubstRuleSidesSwapped,
    &TDrawingConfiguration::DisplayTuples,
    &TDrawingConfiguration::DisplaySubstRules,
    &TDrawingConfiguration::DisplayTCNumbers,
    &TDrawingConfiguration::DisplayVCNumbers,
    &TDrawingConfiguration::DisplayVCs,
    &TDrawingConfiguration::DisplayInterConstraintNumbers,
    &TDrawingConfiguration::DisplayInterConstraints,
    &TDrawingConfiguration::DisplayNN,
    &TDrawingConfiguration::DisplayOP,
    &TDrawingConfiguration::FactNamePosition,
};

namespace {

struct DefaultFont {
    const char *Name;
    int16_t Size;
    uint8_t Style;
};

// In kind order; every default has the window-text colour and the default pitch.
const DefaultFont DefaultFonts[StyleFontCount] = {
    {"Times New Roman", 10, fsBold}, // role numbers
    {"Arial", 4, 0},                 // column fixes
    {"Arial", 6, fsBold},            // OP and NN indicators
    {"Arial", 6, fsBold},            // G and L indicators
    {"Arial", 6, 0},                 // substitution rules, constraint numbers
    {"Arial", 6, 0},                 // expressions, population
    {"Times New Roman", 8, fsBold},  // label type names
    {"Times New Roman", 11, fsBold}, // fact type names, R indicators
    {"Arial", 10, fsBold},           // inter fact type constraints
};

// Matched to StyleOptions by index: the two zeros at 10 and 19 are TuplesAsRefTuples and
// DisplayNN, and the last value, 1, puts the fact name in the middle.
const uint8_t DefaultOptions[StyleOptionCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0,
                                                  1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1};

// Kinds in the order the block stores the fonts (label and fact type names swapped).
const int BlockFontOrder[StyleFontCount] = {1, 2, 3, 4, 5, 6, 8, 7, 9};

constexpr uint8_t MaxFactNamePosition = 2;
constexpr int16_t MaxNrOfTuples = 256;

// Halves round away from zero, so 2.5 gives 3. The limits are tested before the cast because
// converting an out-of-range double to int16_t is undefined.
int16_t RoundSize(double v)
{
    double r = std::round(v);
    if (r > 32767)
        return 32767;
    if (r < -32768)
        return -32768;
    return static_cast<int16_t>(r);
}

void WriteOrFail(TStream &Stream, const void *Buffer, int32_t Count)
{
    if (Stream.Write(Buffer, Count) != Count)
        throw EDrawingConfigSaveError();
}

void ReadOrFail(TStream &Stream, void *Buffer, int32_t Count)
{
    if (Stream.Read(Buffer, Count) != Count)
        throw EDrawingConfigCorrupt();
}

// Leaves Size out on purpose: the callers compute it for their own zoom straight afterwards.
void CopyFontAttributes(TFont &Dest, const TFont &Source)
{
    Dest.Color = Source.Color;
    Dest.Name = Source.Name;
    Dest.Pitch = Source.Pitch;
    Dest.Style = Source.Style;
}

} // namespace

TDrawingConfiguration::TDrawingConfiguration()
{
    // FontZoom is still 0 here, so SetZoom does not return early and fills Zoom and StandardSizes.
    // Setting FontZoom first would leave both at zero.
    SetZoom(DefaultZoomUnit);
    FontZoom = DefaultZoomUnit;
}

void TDrawingConfiguration::SetDefaults()
{
    ForgetExactSizes();
    for (int i = 0; i < StyleFontCount; ++i) {
        TFont &f = Fonts[i];
        f.Color = clWindowTextColour;
        f.Size = DefaultFonts[i].Size;
        f.Name = DefaultFonts[i].Name;
        f.Pitch = fpDefault;
        f.Style = DefaultFonts[i].Style;
    }
    // The factor is 1 here, so no size changes; the call records the default sizes as the exact
    // base for later zooming.
    ScaleFonts(FontZoom);
    for (int i = 0; i < StyleOptionCount; ++i)
        this->*StyleOptions[i] = DefaultOptions[i];
    LineColour = 0;
    NrOfTuples = 10;
    Name = "Default Style";
}

void TDrawingConfiguration::SetZoom(int16_t Value)
{
    if (Value == FontZoom)
        return;
    Zoom = Value;
    double factor = static_cast<double>(Value) / DefaultZoomUnit;
    // Truncated, not rounded: at zoom 50 a default size of 10 becomes 13.51 and is stored as 13.
    for (int i = 0; i < StyleFontCount; ++i)
        StandardSizes[i] = static_cast<int16_t>(std::trunc(factor * DefaultFonts[i].Size));
}

void TDrawingConfiguration::ScaleFonts(int16_t Value)
{
    double factor = FontZoom == 0 ? 1.0 : static_cast<double>(Value) / FontZoom;
    FontZoom = Value;
    for (int i = 0; i < StyleFontCount; ++i) {
        ExactSize &e = exact_[i];
        // The exact size counts only while the font still has the size it was rounded to;
        // otherwise the font was changed and its present size is the new base. Example: size 6
        // going from zoom 37 to 10 is 1.62, shown as 2. Going back from 1.62 gives 6 again, while
        // going back from 2 would give 7.
        double base = e.Valid && e.Rounded == Fonts[i].Size ? e.Size : Fonts[i].Size;
        e.Size = base * factor;
        Fonts[i].Size = RoundSize(e.Size);
        e.Rounded = Fonts[i].Size;
        e.Valid = true;
    }
}

void TDrawingConfiguration::Assign(const TDrawingConfiguration &Source)
{
    // The source sizes are meant for its FontZoom, with Zoom standing in when that is 0. A size of
    // 20 from a source at 74 becomes 10 in a drawing at 37.
    int16_t sourceZoom = Source.FontZoom != 0 ? Source.FontZoom : Source.Zoom;
    double factor = sourceZoom == 0 ? 1.0 : static_cast<double>(FontZoom) / sourceZoom;
    Name = Source.Name;
    ForgetExactSizes();
    for (int i = 0; i < StyleFontCount; ++i) {
        CopyFontAttributes(Fonts[i], Source.Fonts[i]);
        // At least 1, so a strong reduction cannot round a font down to size 0.
        Fonts[i].Size = std::max<int16_t>(1, RoundSize(Source.Fonts[i].Size * factor));
    }
    for (auto option : StyleOptions)
        this->*option = Source.*option;
    NrOfTuples = Source.NrOfTuples;
}

void TDrawingConfiguration::AssignStyle(const TDrawingConfiguration &Source)
{
    // StandardSizes belong to Zoom, not FontZoom, so this factor brings them to the present font
    // zoom. The sizes in Source are not used at all.
    double factor = Zoom == 0 ? 1.0 : static_cast<double>(FontZoom) / Zoom;
    Name = Source.Name;
    ForgetExactSizes();
    for (int i = 0; i < StyleFontCount; ++i) {
        CopyFontAttributes(Fonts[i], Source.Fonts[i]);
        Fonts[i].Size = std::max<int16_t>(1, RoundSize(StandardSizes[i] * factor));
    }
    for (auto option : StyleOptions)
        this->*option = Source.*option;
    NrOfTuples = Source.NrOfTuples;
}

void TDrawingConfiguration::SaveToStream(TStream &Stream) const
{
    StreamWriteString(Name, Stream);
    for (auto option : StyleOptions)
        WriteOrFail(Stream, &(this->*option), 1);
    uint8_t b[4];
    binio::put32(b, LineColour);
    WriteOrFail(Stream, b, 4);
    binio::put16(b, static_cast<uint16_t>(NrOfTuples));
    WriteOrFail(Stream, b, 2);
    // The order lists 1-based kinds, hence the minus one. LoadFromStream walks the same list,
    // which keeps the two in step.
    for (int kind : BlockFontOrder)
        StreamWriteFont(Fonts[kind - 1], Stream);
}

void TDrawingConfiguration::LoadFromStream(TStream &Stream)
{
    // Without this, a loaded size that happens to equal an old rounded one would be scaled from
    // the old exact size.
    ForgetExactSizes();
    StreamReadString(Name, Stream);
    for (auto option : StyleOptions)
        ReadOrFail(Stream, &(this->*option), 1);
    // The one option with a range check; the other bytes are taken as they come.
    if (FactNamePosition > MaxFactNamePosition)
        throw EDrawingConfigCorrupt();
    uint8_t b[4];
    ReadOrFail(Stream, b, 4);
    LineColour = binio::get32(b);
    ReadOrFail(Stream, b, 2);
    int16_t tuples = static_cast<int16_t>(binio::get16(b));
    if (tuples < 0 || tuples > MaxNrOfTuples)
        throw EDrawingConfigCorrupt();
    NrOfTuples = tuples;
    for (int kind : BlockFontOrder) {
        // Read into a local and checked first, so a rejected font leaves the one in Fonts
        // untouched, though earlier fields have already changed.
        TFont f;
        StreamReadFont(f, Stream);
        if (f.Name.size() > MaxFontName || f.Pitch > fpFixed || (f.Style & ~0x0F) != 0)
            throw EDrawingConfigCorrupt();
        Fonts[kind - 1] = std::move(f);
    }
}

void TDrawingConfiguration::SaveToFile(const std::string &FileName) const
{
    // Tells two failures apart: a create error before the block was written means the file could
    // not be created, one after it means the save failed at a later step.
    bool written = false;
    try {
        SaveFileAtomically(FileName, [&](TStream &s) {
            SaveToStream(s);
            written = true;
        });
    } catch (const EFCreateError &) {
        if (written)
            throw EDrawingConfigSaveError(FileName);
        throw EDrawingConfigCreateError(FileName);
    } catch (const EStreamError &) {
        throw EDrawingConfigSaveError(FileName);
    }
}

void TDrawingConfiguration::LoadFromFile(const std::string &FileName)
{
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(FileName, fmOpenRead);
    } catch (const EStreamError &) {
        throw EDrawingConfigLoadError(FileName);
    }
    try {
        // EDrawingConfigCorrupt is itself an EStreamError, so the message-less one from
        // LoadFromStream is also caught below and raised again with the file name.
        LoadFromStream(*file);
    } catch (const EStreamError &) {
        throw EDrawingConfigCorrupt(FileName);
    }
}

bool TDrawingConfiguration::SameStyle(const TDrawingConfiguration &Other) const
{
    if (Name != Other.Name || LineColour != Other.LineColour || NrOfTuples != Other.NrOfTuples)
        return false;
    for (auto option : StyleOptions)
        if (this->*option != Other.*option)
            return false;
    // Sizes are compared as they stand, so the same style held at two different font zooms counts
    // as different.
    for (int i = 0; i < StyleFontCount; ++i) {
        const TFont &a = Fonts[i], &b = Other.Fonts[i];
        if (a.Color != b.Color || a.Size != b.Size || a.Name != b.Name || a.Pitch != b.Pitch ||
            a.Style != b.Style)
            return false;
    }
    return true;
}
