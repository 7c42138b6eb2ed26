#pragma once
// The program's bitmaps and drag cursors. There are no resource files: every bitmap is drawn in
// code and kept under its resource name (names compare without regard to case) as the data a
// BITMAP resource holds, a device-independent bitmap without the file header.
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <functional>
#include <string>

#include "platform/exceptions.h"

class EResNotFound : public Exception {
public:
    using Exception::Exception;
};

// Registers (or replaces) a bitmap resource drawn by Draw.
void RegisterBitmapResource(const std::string &Name, std::function<QImage()> Draw);
bool BitmapResourceExists(const std::string &Name);
// The resource data: BITMAPINFOHEADER, colour table and bits; empty when there is no such resource.
std::string BitmapResourceData(const std::string &Name);

// Olive (128, 128, 0), the transparent colour of the program's glyphs.
QColor OliveColor();
// The pixmap with every olive pixel made transparent.
QPixmap WithOliveTransparent(const QPixmap &Pixmap);
// Purple (128, 0, 128), the transparent colour of the status bitmaps "BMP_ACTIVE", "BMP_OK",
// "BMP_CANCEL" and "BMP_EXCLAMATION".
QColor PurpleColor();
// The pixmap with every pixel of Colour made transparent.
QPixmap WithTransparentColor(const QPixmap &Pixmap, const QColor &Colour);

class TResBitmap : public QPixmap {
public:
    // Builds a bitmap file in memory from the resource (a 14-byte file header whose type word is
    // 0x4D42, then the resource data) and loads it. Raises EResNotFound for an unknown name or
    // data that is not a bitmap.
    static TResBitmap CreateFromResource(const std::string &Name);
    // The bitmap file that CreateFromResource loads.
    static std::string BitmapFileFromResource(const std::string &ResourceData);
};

// Icon resources ("ICO_CHECKS"), drawn in code like the bitmaps; names compare without regard to
// case. LoadIconResource raises EResNotFound for an unknown name.
bool IconResourceExists(const std::string &Name);
QIcon LoadIconResource(const std::string &Name);

// Drag cursors by number: 0 "CUR_DRAGSEP", 1 "CUR_DRAGBTN", 2 "CUR_DRAGTRASH",
// 3 "CUR_DRAGTOOLBAR", 5 "CUR_DRAGFTYPE", 6 "CUR_DRAGNFTYPE", 7 "CUR_DRAGLTYPE",
// 8 "CUR_DRAGMULTIOFTYPE", 9 "CUR_DRAGFILE", 10 "CUR_DRAGEXP". Number 4 is not loaded.
void LoadDragCursors();
bool DragCursorLoaded(int Number);
// The cursor of that number; the arrow cursor for a number that is not loaded.
QCursor DragCursor(int Number);
// The resource name of a drag cursor number; empty for a number without one.
std::string DragCursorName(int Number);
