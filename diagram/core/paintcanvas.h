#pragma once

// What elements paint on and measure their texts with. Toolkit-free: the window layer implements
// both over its painter and fonts, tests over fixed metrics.

#include <cstdint>
#include <string>

#include "engine/streamhelpers.h"

// Colours as the class library stores them: 0x00BBGGRR, or a system colour 0x80000000 + index.
constexpr uint32_t clBlack = 0x000000u;
constexpr uint32_t clAqua = 0xFFFF00u;
constexpr uint32_t clLime = 0x00FF00u;
constexpr uint32_t clWindow = 0x80000005u;
constexpr uint32_t clWindowText = 0x80000008u;

// Pen styles as the class library numbers them.
enum TDPenStyle : int { psSolid = 0, psDash = 1, psDot = 2 };

struct TDPoint {
    int X = 0, Y = 0;
};

// Single-line text extents in screen pixels of a font (sizes in points).
class TDTextMetrics {
public:
    virtual ~TDTextMetrics() = default;
    virtual int TextWidth(const TFont &Font, const std::string &Text) = 0;
    virtual int TextHeight(const TFont &Font, const std::string &Text) = 0;
};

// A paint target. The state fields are taken by every primitive; coordinates are device pixels,
// right and bottom exclusive as in the page's rectangles.
class TDCanvas {
public:
    virtual ~TDCanvas() = default;

    uint32_t PenColour = clBlack;
    int PenWidth = 1;
    int PenStyle = psSolid;
    uint32_t BrushColour = clWindow;
    bool BrushClear = true;
    TFont Font;
    int FontResolution = 96; // pixels per inch given to the font

    virtual void Line(int x1, int y1, int x2, int y2) = 0;
    virtual void Rectangle(int left, int top, int right, int bottom) = 0;
    virtual void Ellipse(int left, int top, int right, int bottom) = 0;
    // A filled polygon in the brush, outlined in the pen.
    virtual void Polygon(const TDPoint *points, int count) = 0;
    // Text of Windows-1252 bytes with its top left at the point.
    virtual void TextOut(int x, int y, const std::string &text) = 0;
    // As TextOut, but painted only inside the rectangle. A target that cannot clip paints it whole.
    virtual void TextRect(int left, int top, int right, int bottom, int x, int y, const std::string &text)
    {
        (void)left, (void)top, (void)right, (void)bottom;
        TextOut(x, y, text);
    }
};
