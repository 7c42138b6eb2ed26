#pragma once

// Sizes derived from a drawing's zoom unit, and the transform from page to device coordinates used
// while painting onto a printer or export canvas.

#include <cstdint>

// Round to nearest, halves to the even neighbour.
int RoundEven(double v);

struct TDZoomGeometry {
    int ZoomUnit = 37;
    int HalfUnit = 18;
    int UnitLess10 = 27;
    int HalfUnitX15 = 27;
    int TotalityDotRadius = 3;
    int UnitDiv7 = 5;
    int UnitDiv12 = 3;
    int InterCircleRadius = 6;
    int GridX = 18;
    int GridY = 9;
    // Zoom units below 4 are taken as 4.
    void SetZoomUnit(int value);
};

// Page coordinates to device coordinates. Identity unless DeviceMode is set. Results are 32-bit:
// a wide drawing on a fine printer passes 32,767 device pixels and must not wrap.
struct TDDeviceTransform {
    bool DeviceMode = false;
    bool PrinterMode = false; // right and bottom edges pulled in by one pixel
    double ScaleX = 1.0, ScaleY = 1.0;
    int32_t OffsetX = 0, OffsetY = 0;
    int FontResolution = 96;
    int PenWidth = 1;

    int32_t X(int pageX) const;
    int32_t Y(int pageY) const;
    int32_t XEnd(int pageX) const;
    int32_t YEnd(int pageY) const;
};

class TDrawingConfiguration;
class TDTextMetrics;
class TDragBox;
class TDRoleListener;
class TDOTFTListener;
class TDDrawingServices;
class TMG;
class TExpCache;

// What an element needs of the drawing it lives in. The pointers are borrowed; any may be nil in a
// bare context (then elements use no style, measure no text, reach no page or grammar).
struct TDDrawingContext {
    TDZoomGeometry Geometry;
    TDDeviceTransform Device;
    bool Preview = false;
    bool Zooming = false;
    bool Detached = false;
    TDrawingConfiguration *Style = nullptr; // the drawing's style
    TDTextMetrics *Metrics = nullptr;       // text extents of the screen fonts
    TDragBox *Page = nullptr;               // the page: pass-through, role click, selections
    TDRoleListener *RoleListener = nullptr; // relation and constraint bookkeeping of role boxes
    TMG *IG = nullptr;                      // the grammar shown
    TExpCache *ExpCache = nullptr;          // the sentence cache of the grammar
    TDOTFTListener *OTFTListener = nullptr; // relation bookkeeping and the drawing's OTFT notices
    TDDrawingServices *Services = nullptr;  // header texts, panel display, z-order, text editor
    // File records hold positions relative to the view (the scroll positions stored with them):
    // subtracted from the page positions written, added to those read.
    int RecordOffsetX = 0, RecordOffsetY = 0;
};
