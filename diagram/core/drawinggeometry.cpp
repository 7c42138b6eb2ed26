/*
 * Derives the pixel sizes of drawing parts from one zoom unit and maps page coordinates to device
 * coordinates, rounding before the offset is added.
 */
#include "diagram/core/drawinggeometry.h"

#include <algorithm>
#include <cmath>

int RoundEven(double v)
{
    return int(std::nearbyint(v)); // the default rounding mode rounds halves to even
}

void TDZoomGeometry::SetZoomUnit(int value)
{
    // The minimum of 4 keeps both grid steps above zero: GridX is then 2 and GridY 1.
    int z = std::max(value, 4);
    ZoomUnit = z;
    HalfUnit = z >> 1;
    UnitLess10 = z - 10;
    HalfUnitX15 = RoundEven(HalfUnit * 1.5);
    TotalityDotRadius = RoundEven(z * 0.085);
    UnitDiv7 = z / 7;
    UnitDiv12 = z / 12;
    InterCircleRadius = RoundEven(z * 0.16);
    GridX = z >> 1;
    GridY = HalfUnit >> 1;
}

int32_t TDDeviceTransform::X(int pageX) const
{
    return DeviceMode ? RoundEven(pageX * ScaleX) + OffsetX : pageX;
}

int32_t TDDeviceTransform::Y(int pageY) const
{
    return DeviceMode ? RoundEven(pageY * ScaleY) + OffsetY : pageY;
}

int32_t TDDeviceTransform::XEnd(int pageX) const
{
    // The pixel comes off before scaling, so at scale 4 the edge moves by 4 device pixels.
    return DeviceMode ? X(PrinterMode ? pageX - 1 : pageX) : pageX;
}

int32_t TDDeviceTransform::YEnd(int pageY) const
{
    return DeviceMode ? Y(PrinterMode ? pageY - 1 : pageY) : pageY;
}
