#pragma once

// Single-line texts that belong to another element: role numbers, column fixes, marks, names and
// constraint numbers. A line sizes itself to its text in one of the style's fonts and is painted
// only while the style shows its kind of text. Lines are never stored; their owners rebuild them.

#include <cstdint>
#include <string>

#include "diagram/core/drawingconfig.h"
#include "diagram/core/element.h"

constexpr std::size_t MaxTextLineLength = 100;
constexpr std::size_t MaxTextLineName = 60;

class TDTextLine : public TDGraphicContainer {
public:
    TDTextLine(TDGraphicContainer *owner, TDDrawingContext &drawing);

    bool Shown = true;
    std::string Text;

    // Cut to 100 characters, then the bounds follow the text.
    void SetText(const std::string &s);
    void CalcLayout() override;
    void Draw(TDCanvas &canvas) override;
    // Hits only in a preview drawing; elsewhere the element underneath takes them.
    bool ContainsPoint(int x, int y) const override;

    // Drag-over and drop on a line of a role box go to the box, the point in its coordinates.
    void DragOver(TDGraphicContainer *source, int x, int y, bool &accept);
    void DragDrop(TDGraphicContainer *source, int x, int y);

protected:
    // The common update rule of the kinds: nothing when the font equals the style's font of the
    // kind and the visibility is unchanged; otherwise both are taken and the line laid out again.
    void UpdateFrom(TStyleFontKind kind, bool shown);
    const TDrawingConfiguration *Style() const { return Drawing.Style; }
};

class TDTextLineRoleNr : public TDTextLine {
public:
    TDTextLineRoleNr(int32_t number, TDGraphicContainer *owner, TDDrawingContext &drawing);
    int32_t Number = 0;
    void SetNumber(int32_t number);
    void UpdateContents() override;
};

class TDTextLineColumnFix : public TDTextLine {
public:
    TDTextLineColumnFix(const std::string &text, TDGraphicContainer *owner, TDDrawingContext &drawing);
    void UpdateContents() override;
};

class TDTextLineOptionalMark : public TDTextLine {
public:
    TDTextLineOptionalMark(bool optional, TDGraphicContainer *owner, TDDrawingContext &drawing);
    bool Optional = false;
    void SetOptional(bool value);
    void UpdateContents() override;
};

class TDTextLineGroupingMark : public TDTextLine {
public:
    TDTextLineGroupingMark(bool grouped, bool lexicalized, TDGraphicContainer *owner, TDDrawingContext &drawing);
    bool Grouped = false;
    bool Lexicalized = false;
    void SetGrouped(bool value);
    void SetLexicalized(bool value);
    void UpdateContents() override;

private:
    void Rebuild();
};

class TDTextLineLabelTypeName : public TDTextLine {
public:
    TDTextLineLabelTypeName(const std::string &name, TDGraphicContainer *owner, TDDrawingContext &drawing);
    void UpdateContents() override;
};

class TDTextLineFactTypeName : public TDTextLine {
public:
    TDTextLineFactTypeName(const std::string &name, bool derivable, bool reduce, TDGraphicContainer *owner,
                           TDDrawingContext &drawing);
    bool Derivable = false;
    bool Reduce = false;
    std::string Name;
    bool ShownReduce = false; // DisplayProposals at the last update
    void SetName(const std::string &name);
    void SetDerivable(bool value);
    void SetReduce(bool value);
    void UpdateContents() override;

private:
    void Rebuild();
};

class TDTextLineUnicityNr : public TDTextLine {
public:
    TDTextLineUnicityNr(int16_t number, TDGraphicContainer *owner, TDDrawingContext &drawing);
    int16_t Number = 0;
    void SetNumber(int16_t number);
    void UpdateContents() override;
};

class TDTextLinePrimaryMark : public TDTextLine {
public:
    TDTextLinePrimaryMark(bool primary, TDGraphicContainer *owner, TDDrawingContext &drawing);
    bool Primary = false;
    void SetPrimary(bool value);
    void UpdateContents() override;
};

// 65535 (-1) stands for no constraint.
class TDTextLineTotalityNr : public TDTextLine {
public:
    TDTextLineTotalityNr(uint16_t number, TDGraphicContainer *owner, TDDrawingContext &drawing);
    uint16_t Number = 0;
    void SetNumber(uint16_t number);
    void UpdateContents() override;
};

class TDTextLineVCNr : public TDTextLine {
public:
    TDTextLineVCNr(uint16_t number, TDGraphicContainer *owner, TDDrawingContext &drawing);
    uint16_t Number = 0;
    void SetNumber(uint16_t number);
    void UpdateContents() override;
};

// The value list of a value constraint with its number line above and to the left of it.
class TDTextLineVC : public TDTextLine {
public:
    TDTextLineVC(const std::string &text, uint16_t number, TDGraphicContainer *owner, TDDrawingContext &drawing);
    TDTextLineVCNr *NumberLine = nullptr; // owned
    void SetNumber(uint16_t number) { NumberLine->SetNumber(number); }
    uint16_t GetNumber() const { return NumberLine->Number; }
    void MoveTo(int x, int y) override;
    void UpdateContents() override;
};

class TDTextLineInterConstraintNr : public TDTextLine {
public:
    TDTextLineInterConstraintNr(int16_t number, TDGraphicContainer *owner, TDDrawingContext &drawing);
    int16_t Number = 0;
    void SetNumber(int16_t number);
    void UpdateContents() override;
};
