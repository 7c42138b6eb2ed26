#pragma once
// The drawing style: nine fonts, twenty-two display options, the line colour, the number of
// population rows and a style name. Written as a style block into diagram files, style files
// (*.STY) and the configuration file.
//
// Style block, little endian: Name (length byte + characters), the 22 option bytes in the order of
// StyleOptions below, LineColour int32, NrOfTuples int16, then the fonts of the kinds 1-6, 8, 7, 9
// as font records (StreamWriteFont). Zoom and FontZoom are not part of the block.
#include <cstdint>
#include <string>

#include "engine/streamhelpers.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

class EDrawingConfigLoadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EDrawingConfigCorrupt : public EDrawingConfigLoadError {
public:
    using EDrawingConfigLoadError::EDrawingConfigLoadError;
};
class EDrawingConfigSaveError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EDrawingConfigCreateError : public EDrawingConfigSaveError {
public:
    using EDrawingConfigSaveError::EDrawingConfigSaveError;
};

// The class library's system colour "window text" as it is stored (system colour 8 with the high bit).
constexpr uint32_t clWindowTextColour = 0x80000008u;
// 37 pixels are 100%.
constexpr int16_t DefaultZoomUnit = 37;
constexpr int StyleFontCount = 9;
constexpr int StyleOptionCount = 22;

// Font kinds, 1-based as in the Fonts field order.
enum TStyleFontKind : int {
    sfRoleNumbers = 1,
    sfColumnFixes = 2,
    sfOPNNIndicators = 3,
    sfGLIndicators = 4,
    sfSubstRules = 5,
    sfExpressions = 6,
    sfLabelTypeNames = 7,
    sfFactTypeNames = 8,
    sfInterConstraints = 9,
};

// Texts of the font kinds in kind order, as the property dialog lists them.
extern const char *const StyleFontKindNames[StyleFontCount];

class TDrawingConfiguration {
public:
    // Nine fonts with the font class's defaults, Zoom 37 with its standard sizes, FontZoom 37;
    // options, colour, tuple count and name zero or empty.
    TDrawingConfiguration();
    TDrawingConfiguration(const TDrawingConfiguration &) = delete;
    TDrawingConfiguration &operator=(const TDrawingConfiguration &) = delete;

    TFont Fonts[StyleFontCount];          // index = kind - 1
    int16_t FontZoom = 0;                 // zoom unit the present font sizes are meant for
    int16_t Zoom = 0;                     // base zoom of the standard sizes
    int16_t StandardSizes[StyleFontCount] = {};
    std::string Name;

    uint8_t DisplayExpressions = 0;
    uint8_t DisplayFTEs = 0;
    uint8_t DisplayOTEs = 0;
    uint8_t DisplayUCBars = 0;
    uint8_t DisplayUCArrowTips = 0;
    uint8_t DisplayUCNumbers = 0;
    uint8_t UCNumbersOnTop = 0;
    uint8_t DisplayRoleNumbers = 0;
    uint8_t DisplayColumnFixes = 0;
    uint8_t DisplayProposals = 0;
    uint8_t TuplesAsRefTuples = 0;
    uint8_t SubstRuleSidesSwapped = 0;
    uint8_t DisplayTuples = 0;
    uint8_t DisplaySubstRules = 0;
    uint8_t DisplayTCNumbers = 0;
    uint8_t DisplayVCNumbers = 0;
    uint8_t DisplayVCs = 0;
    uint8_t DisplayInterConstraintNumbers = 0;
    uint8_t DisplayInterConstraints = 0;
    uint8_t DisplayNN = 0;
    uint8_t DisplayOP = 0;
    uint8_t FactNamePosition = 0;         // 0 left, 1 middle, 2 right

    uint32_t LineColour = 0;
    int16_t NrOfTuples = 0;               // 0..256

    TFont &Font(TStyleFontKind Kind) { return Fonts[Kind - 1]; }
    const TFont &Font(TStyleFontKind Kind) const { return Fonts[Kind - 1]; }

    // One setter per option; the byte is stored only when it differs.
    void SetDisplayExpressions(uint8_t Value) { SetOption(DisplayExpressions, Value); }
    void SetDisplayFTEs(uint8_t Value) { SetOption(DisplayFTEs, Value); }
    void SetDisplayOTEs(uint8_t Value) { SetOption(DisplayOTEs, Value); }
    void SetDisplayUCBars(uint8_t Value) { SetOption(DisplayUCBars, Value); }
    void SetDisplayUCArrowTips(uint8_t Value) { SetOption(DisplayUCArrowTips, Value); }
    void SetDisplayUCNumbers(uint8_t Value) { SetOption(DisplayUCNumbers, Value); }
    void SetUCNumbersOnTop(uint8_t Value) { SetOption(UCNumbersOnTop, Value); }
    void SetDisplayRoleNumbers(uint8_t Value) { SetOption(DisplayRoleNumbers, Value); }
    void SetDisplayColumnFixes(uint8_t Value) { SetOption(DisplayColumnFixes, Value); }
    void SetDisplayProposals(uint8_t Value) { SetOption(DisplayProposals, Value); }
    void SetTuplesAsRefTuples(uint8_t Value) { SetOption(TuplesAsRefTuples, Value); }
    void SetSubstRuleSidesSwapped(uint8_t Value) { SetOption(SubstRuleSidesSwapped, Value); }
    void SetDisplayTuples(uint8_t Value) { SetOption(DisplayTuples, Value); }
    void SetDisplaySubstRules(uint8_t Value) { SetOption(DisplaySubstRules, Value); }
    void SetDisplayTCNumbers(uint8_t Value) { SetOption(DisplayTCNumbers, Value); }
    void SetDisplayVCNumbers(uint8_t Value) { SetOption(DisplayVCNumbers, Value); }
    void SetDisplayVCs(uint8_t Value) { SetOption(DisplayVCs, Value); }
    void SetDisplayInterConstraintNumbers(uint8_t Value) { SetOption(DisplayInterConstraintNumbers, Value); }
    void SetDisplayInterConstraints(uint8_t Value) { SetOption(DisplayInterConstraints, Value); }
    void SetDisplayNN(uint8_t Value) { SetOption(DisplayNN, Value); }
    void SetDisplayOP(uint8_t Value) { SetOption(DisplayOP, Value); }
    void SetFactNamePosition(uint8_t Value) { SetOption(FactNamePosition, Value); }
    void SetNrOfTuples(int16_t Value) { NrOfTuples = Value; }

    // One assignment per font kind: colour, size, name, pitch and style from Source.
    void SetFont(TStyleFontKind Kind, const TFont &Source)
    {
        Fonts[Kind - 1] = Source;
        exact_[Kind - 1].Valid = false;
    }
    void SetRoleNumberFont(const TFont &F) { SetFont(sfRoleNumbers, F); }
    void SetColumnFixFont(const TFont &F) { SetFont(sfColumnFixes, F); }
    void SetOPNNIndicatorFont(const TFont &F) { SetFont(sfOPNNIndicators, F); }
    void SetGLIndicatorFont(const TFont &F) { SetFont(sfGLIndicators, F); }
    void SetSubstRuleFont(const TFont &F) { SetFont(sfSubstRules, F); }
    void SetExpressionFont(const TFont &F) { SetFont(sfExpressions, F); }
    void SetLabelTypeNameFont(const TFont &F) { SetFont(sfLabelTypeNames, F); }
    void SetFactTypeNameFont(const TFont &F) { SetFont(sfFactTypeNames, F); }
    void SetInterConstraintFont(const TFont &F) { SetFont(sfInterConstraints, F); }

    // The default fonts, options, colour 0, 10 tuples and the name "Default Style".
    void SetDefaults();
    // Nothing when Value equals FontZoom; else Zoom := Value and the standard sizes for it.
    void SetZoom(int16_t Value);
    // Every font size scaled by Value / FontZoom and rounded; FontZoom := Value. The unrounded
    // sizes are kept, so zooming away and back gives the sizes from before (a font whose size was
    // changed meanwhile starts again from its new size).
    void ScaleFonts(int16_t Value);
    // Name, fonts, options and tuple count from Source, font sizes rescaled to the own FontZoom.
    // Zoom, FontZoom and LineColour stay.
    void Assign(const TDrawingConfiguration &Source);
    void AssignTo(TDrawingConfiguration &Dest) const { Dest.Assign(*this); }
    // Like Assign, but every font gets the own standard size of its kind at the own FontZoom.
    void AssignStyle(const TDrawingConfiguration &Source);

    // The style block at the stream's position. A short write raises EDrawingConfigSaveError; a
    // short read or an impossible value raises EDrawingConfigCorrupt (both with empty messages;
    // the name and the fonts raise the stream helpers' EStreamError). A failed read leaves the
    // fields read so far changed.
    void SaveToStream(TStream &Stream) const;
    void LoadFromStream(TStream &Stream);

    // A style file holds exactly one block. Saving replaces the file only when the whole block was
    // written. Failures raise the exceptions above with the file name as message.
    void SaveToFile(const std::string &FileName) const;
    void LoadFromFile(const std::string &FileName);

    // Field-by-field equality of everything the block carries.
    bool SameStyle(const TDrawingConfiguration &Other) const;

    // The option bytes in block order.
    static uint8_t TDrawingConfiguration::*const StyleOptions[StyleOptionCount];

private:
    struct ExactSize {
        bool Valid = false;
        double Size = 0;     // the unrounded size
        int16_t Rounded = 0; // the size it gave
    };
    ExactSize exact_[StyleFontCount];
    void ForgetExactSizes()
    {
        for (auto &e : exact_)
            e.Valid = false;
    }

    static void SetOption(uint8_t &Field, uint8_t Value)
    {
        if (Field != Value)
            Field = Value;
    }
};
