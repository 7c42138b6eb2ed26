#pragma once

// What the expression lines and the population of a fact type element ask of the element that owns
// them: whether it shows them. The fact type element implements it; an owner that does not follows
// the drawing style.

#include "diagram/core/drawingconfig.h"
#include "diagram/core/element.h"

class TDFactDisplay {
public:
    virtual ~TDFactDisplay() = default;
    virtual bool GetShowExpressions() const = 0;
    virtual bool GetShowTuples() const = 0;
};

inline bool FactShowsExpressions(const TDGraphicContainer *fact, const TDDrawingContext &drawing)
{
    if (auto *f = dynamic_cast<const TDFactDisplay *>(fact))
        return f->GetShowExpressions();
    return drawing.Style && drawing.Style->DisplayExpressions;
}

inline bool FactShowsTuples(const TDGraphicContainer *fact, const TDDrawingContext &drawing)
{
    if (auto *f = dynamic_cast<const TDFactDisplay *>(fact))
        return f->GetShowTuples();
    return drawing.Style && drawing.Style->DisplayTuples;
}

// The absolute height of a font: its size in pixels at the screen's 96 pixels per inch.
inline int AbsFontHeight(const TFont &font)
{
    const int size = font.Size < 0 ? -int(font.Size) : int(font.Size);
    return (size * 96 + 36) / 72;
}
