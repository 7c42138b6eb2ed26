/*
 * Draws bitmaps, icons and drag cursors in code and hands them out by resource name or number. A
 * registry built on first use maps upper-case names to drawing functions, which run at each
 * request. A bitmap travels as BMP data without its file header, the form Windows resources use,
 * and TResBitmap puts the header back before loading it. Olive and purple backgrounds serve as
 * transparency keys that are masked out afterwards. The cursors stand apart: their map is empty
 * until LoadDragCursors fills it.
 */
#include "ui/resources.h"

#include <QBitmap>
#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <cctype>
#include <cstring>
#include <map>

namespace {

// Changes ASCII letters only, so the result does not depend on the locale. Lookups convert the
// name they are given, so the registry's own keys must be in upper case.
std::string Upper(const std::string &S)
{
    std::string r = S;
    for (char &c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

QImage Canvas(int W, int H)
{
    // The format has no alpha channel, so untouched pixels keep the olive that
    // WithOliveTransparent later removes.
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(OliveColor());
    return img;
}

// Caption buttons of the tool windows: a cross, an up and a down triangle; the newer look is a
// little lighter.
QImage CaptionGlyph(int Kind, bool NewLook)
{
    const int s = NewLook ? 9 : 8;
    QImage img = Canvas(s, s);
    QPainter p(&img);
    p.setPen(QPen(Qt::black, NewLook ? 1.3 : 1.6));
    // Smoothed edges would blend with the olive, and the exact colour match of the mask would
    // leave them as a fringe.
    p.setRenderHint(QPainter::Antialiasing, false);
    if (Kind == 0) {
        p.drawLine(1, 1, s - 2, s - 2);
        p.drawLine(1, s - 2, s - 2, 1);
    } else {
        QPolygon tri;
        // Both sizes, 8 and 9, give 4. The new look's up triangle is (4,2), (1,6), (7,6), even on
        // both sides; the old one is (4,2), (1,5), (6,5), one pixel shorter on the right.
        int m = s / 2;
        if (Kind == 1)
            tri << QPoint(m, 2) << QPoint(1, s - 3) << QPoint(s - 2, s - 3);
        else
            tri << QPoint(1, 2) << QPoint(s - 2, 2) << QPoint(m, s - 3);
        p.setBrush(Qt::black);
        p.setPen(Qt::black);
        p.drawPolygon(tri);
    }
    return img;
}

// The drop-down button of the flat combo box.
QImage ComboGlyph(bool Focused)
{
    QImage img = Canvas(9, 7);
    QPainter p(&img);
    QColor c = Focused ? QColor(0, 0, 128) : QColor(Qt::black);
    p.setBrush(c);
    p.setPen(c);
    p.drawPolygon(QPolygon() << QPoint(1, 2) << QPoint(7, 2) << QPoint(4, 5));
    return img;
}

QImage MoreLessGlyph(bool Clicked)
{
    QImage img = Canvas(11, 11);
    QPainter p(&img);
    p.setBrush(Qt::black);
    p.setPen(Qt::black);
    if (Clicked)
        p.drawPolygon(QPolygon() << QPoint(5, 2) << QPoint(1, 8) << QPoint(9, 8));
    else
        p.drawPolygon(QPolygon() << QPoint(1, 2) << QPoint(9, 2) << QPoint(5, 8));
    return img;
}

// The status bitmaps of the integrity check, 16 x 16 on purple: a running arrow, a tick, a cross
// in a red disc and an exclamation mark in a yellow triangle.
QImage StatusGlyph(int Kind)
{
    QImage img(16, 16, QImage::Format_RGB32);
    // Must stay equal to PurpleColor(), or masking with that colour would leave the background
    // visible.
    img.fill(QColor(128, 0, 128));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The kinds follow the order of the status names in Registry, so the two must be changed
    // together.
    switch (Kind) {
    case 0: // active
        p.setPen(QColor(0, 0, 128));
        p.setBrush(QColor(0, 0, 255));
        p.drawPolygon(QPolygon() << QPoint(4, 2) << QPoint(12, 8) << QPoint(4, 14));
        break;
    case 1: // ok
        p.setPen(QPen(QColor(0, 128, 0), 2));
        p.drawPolyline(QPolygon() << QPoint(3, 8) << QPoint(6, 12) << QPoint(13, 3));
        break;
    case 2: // cancel
        p.setPen(QColor(128, 0, 0));
        p.setBrush(QColor(255, 0, 0));
        p.drawEllipse(QRect(1, 1, 13, 13));
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(5, 5, 10, 10);
        p.drawLine(5, 10, 10, 5);
        break;
    default: // exclamation
        p.setPen(Qt::black);
        p.setBrush(QColor(255, 255, 0));
        p.drawPolygon(QPolygon() << QPoint(7, 1) << QPoint(14, 14) << QPoint(1, 14));
        p.fillRect(QRect(7, 5, 2, 5), Qt::black);
        p.fillRect(QRect(7, 11, 2, 2), Qt::black);
        break;
    }
    return img;
}

// The integrity check's icon: a sheet with ticked lines.
QImage ChecksIcon(int Size)
{
    QImage img(Size, Size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // The shapes are laid out on a 32 x 32 grid and scaled; at size 16 the sheet's 22 x 28 becomes
    // 11 x 14. The image has an alpha channel and needs no key colour.
    p.scale(Size / 32.0, Size / 32.0);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(QRect(5, 2, 22, 28));
    p.setPen(QPen(QColor(0, 128, 0), 2));
    for (int y : {8, 16, 24})
        p.drawPolyline(QPolygon() << QPoint(8, y) << QPoint(10, y + 3) << QPoint(14, y - 3));
    p.setPen(QPen(QColor(0, 0, 128), 2));
    for (int y : {8, 16, 24})
        p.drawLine(16, y, 24, y);
    return img;
}

struct Registry {
    std::map<std::string, std::function<QImage()>> bitmaps;
    Registry()
    {
        const char *kinds[3] = {"CLOSE", "UP", "DOWN"};
        for (int k = 0; k < 3; ++k) {
            // k is captured by value because the function outlives the loop. For k = 1 the names
            // are BTN_ROLLUP_BMP and BTN_ROLLUPNEW_BMP, both drawing the up triangle.
            bitmaps[std::string("BTN_ROLL") + kinds[k] + "_BMP"] = [k] { return CaptionGlyph(k, false); };
            bitmaps[std::string("BTN_ROLL") + kinds[k] + "NEW_BMP"] = [k] { return CaptionGlyph(k, true); };
        }
        bitmaps["BTN_NORMAL_BMP"] = [] { return ComboGlyph(false); };
        bitmaps["BTN_FOCUSED_BMP"] = [] { return ComboGlyph(true); };
        bitmaps["BTN_MORE_BMP"] = [] { return MoreLessGlyph(false); };
        bitmaps["BTN_LESS_BMP"] = [] { return MoreLessGlyph(true); };
        const char *status[4] = {"BMP_ACTIVE", "BMP_OK", "BMP_CANCEL", "BMP_EXCLAMATION"};
        for (int k = 0; k < 4; ++k)
            bitmaps[status[k]] = [k] { return StatusGlyph(k); };
        icons["ICO_CHECKS"] = [] {
            QIcon icon;
            icon.addPixmap(QPixmap::fromImage(ChecksIcon(16)));
            icon.addPixmap(QPixmap::fromImage(ChecksIcon(32)));
            return icon;
        };
    }
    // Ready when the constructor body fills it, although declared further down: members are
    // initialised before the body runs.
    std::map<std::string, std::function<QIcon()>> icons;
};

Registry &registry()
{
    // Created on the first call, so bitmaps can be registered even during static initialisation.
    static Registry r;
    return r;
}

std::map<int, QCursor> &cursors()
{
    static std::map<int, QCursor> c;
    return c;
}

// Number 4 has no entry, so it is never loaded: DragCursor(4) gives the plain arrow and
// DragCursorName(4) an empty string. A new number needs an entry here and a case in
// MakeDragCursor; without the case, only the arrow is drawn.
const std::map<int, const char *> cursorNames = {
    {0, "CUR_DRAGSEP"},   {1, "CUR_DRAGBTN"},   {2, "CUR_DRAGTRASH"},       {3, "CUR_DRAGTOOLBAR"},
    {5, "CUR_DRAGFTYPE"}, {6, "CUR_DRAGNFTYPE"}, {7, "CUR_DRAGLTYPE"},       {8, "CUR_DRAGMULTIOFTYPE"},
    {9, "CUR_DRAGFILE"},  {10, "CUR_DRAGEXP"},
};

// A drag cursor: the arrow with a small sign of what is dragged below and right of it.
QCursor MakeDragCursor(int Number)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPolygon arrow;
    arrow << QPoint(0, 0) << QPoint(0, 15) << QPoint(4, 11) << QPoint(7, 17) << QPoint(9, 16) << QPoint(6, 10)
          << QPoint(11, 10);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
    QRect sign(12, 16, 16, 12);
    p.setBrush(Qt::white);
    switch (Number) {
    case 0: // separator
        p.drawRect(QRect(18, 14, 4, 16));
        break;
    case 1: // toolbar button
        p.setBrush(QColor(192, 192, 192));
        p.drawRect(QRect(13, 15, 14, 14));
        p.drawLine(14, 28, 26, 28);
        break;
    case 2: // trash
        p.drawRect(QRect(15, 17, 11, 13));
        p.drawLine(13, 16, 28, 16);
        p.drawLine(18, 19, 18, 28);
        p.drawLine(21, 19, 21, 28);
        p.drawLine(24, 19, 24, 28);
        break;
    case 3: // the toolbar itself
        p.setBrush(QColor(192, 192, 192));
        p.drawRect(QRect(10, 20, 20, 7));
        break;
    case 5: // fact type: two role boxes
        p.drawRect(QRect(12, 18, 8, 8));
        p.drawRect(QRect(20, 18, 8, 8));
        break;
    case 6: // nominalised fact type: role boxes in an oval
        p.drawRoundedRect(QRect(10, 15, 20, 14), 6, 6);
        p.drawRect(QRect(13, 18, 7, 8));
        p.drawRect(QRect(20, 18, 7, 8));
        break;
    case 7: // label type: dashed circle
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawEllipse(QRect(13, 15, 14, 14));
        break;
    case 8: // several object types
        p.drawEllipse(QRect(16, 14, 12, 12));
        p.drawEllipse(QRect(11, 18, 12, 12));
        break;
    case 9: // file
        p.drawPolygon(QPolygon() << QPoint(14, 14) << QPoint(23, 14) << QPoint(27, 18) << QPoint(27, 30)
                                 << QPoint(14, 30));
        break;
    case 10: // expression: a line of text
        p.drawRect(sign);
        p.drawLine(14, 20, 26, 20);
        p.drawLine(14, 24, 22, 24);
        break;
    default:
        break;
    }
    // Painting must end before the pixmap is handed to the cursor. The hot spot (0, 0) is the tip
    // of the arrow.
    p.end();
    return QCursor(pm, 0, 0);
}

} // namespace

// A name already present gets the new drawing function, so built-in bitmaps can be replaced too.
void RegisterBitmapResource(const std::string &Name, std::function<QImage()> Draw)
{
    registry().bitmaps[Upper(Name)] = std::move(Draw);
}

bool BitmapResourceExists(const std::string &Name)
{
    return registry().bitmaps.count(Upper(Name)) != 0;
}

// Saves the drawn image as a BMP file and drops the first 14 bytes, the file header. An unknown
// name and an image that cannot be saved both give an empty string, which CreateFromResource turns
// into EResNotFound.
std::string BitmapResourceData(const std::string &Name)
{
    auto it = registry().bitmaps.find(Upper(Name));
    if (it == registry().bitmaps.end())
        return {};
    QImage img = it->second();
    QByteArray file;
    QBuffer buf(&file);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    if (file.size() <= 14)
        return {};
    return std::string(file.constData() + 14, static_cast<size_t>(file.size() - 14));
}

QColor OliveColor()
{
    return QColor(128, 128, 0);
}

QPixmap WithOliveTransparent(const QPixmap &Pixmap)
{
    if (Pixmap.isNull())
        return Pixmap;
    QPixmap r = Pixmap;
    // Pixels of exactly this colour become transparent. The mask is set on a copy, so the caller's
    // pixmap stays as it was.
    r.setMask(Pixmap.createMaskFromColor(OliveColor(), Qt::MaskInColor));
    return r;
}

QColor PurpleColor()
{
    return QColor(128, 0, 128);
}

// Works like WithOliveTransparent but with a key colour of the caller's choice, such as
// PurpleColor() for the status bitmaps.
QPixmap WithTransparentColor(const QPixmap &Pixmap, const QColor &Colour)
{
    if (Pixmap.isNull())
        return Pixmap;
    QPixmap r = Pixmap;
    r.setMask(Pixmap.createMaskFromColor(Colour, Qt::MaskInColor));
    return r;
}

bool IconResourceExists(const std::string &Name)
{
    return registry().icons.count(Upper(Name)) != 0;
}

QIcon LoadIconResource(const std::string &Name)
{
    auto it = registry().icons.find(Upper(Name));
    if (it == registry().icons.end())
        throw EResNotFound("Resource " + Name + " not found");
    return it->second();
}

std::string TResBitmap::BitmapFileFromResource(const std::string &Data)
{
    // File header: type "BM", file size, two reserved words, offset of the bits. The offset is the
    // info header plus the colour table.
    uint32_t offBits = 14;
    // Shorter data cannot hold the 40-byte info header whose fields are read below, so the offset
    // stays at 14.
    if (Data.size() >= 40) {
        // Puts the little-endian bytes together one by one, which needs no alignment. The step
        // through uint8_t matters where char is signed: a byte 0x80 would otherwise widen to
        // 0xFFFFFF80 and spoil the upper bits.
        auto u32 = [&](size_t at) {
            return static_cast<uint32_t>(static_cast<uint8_t>(Data[at])) |
                   static_cast<uint32_t>(static_cast<uint8_t>(Data[at + 1])) << 8 |
                   static_cast<uint32_t>(static_cast<uint8_t>(Data[at + 2])) << 16 |
                   static_cast<uint32_t>(static_cast<uint8_t>(Data[at + 3])) << 24;
        };
        auto u16 = [&](size_t at) {
            return static_cast<uint32_t>(static_cast<uint8_t>(Data[at])) |
                   static_cast<uint32_t>(static_cast<uint8_t>(Data[at + 1])) << 8;
        };
        uint32_t headerSize = u32(0);
        uint32_t bitCount = u16(14);
        uint32_t compression = u32(16);
        uint32_t used = u32(32);
        // A count of 0 means the full table for up to 8 bits per pixel and no table above that. An
        // 8-bit image with a 40-byte header then has 256 entries of 4 bytes, and its bits start at
        // 14 + 40 + 1024 = 1078; for a 24-bit image it is 54.
        uint32_t colours = used ? used : (bitCount <= 8 ? (1u << bitCount) : 0);
        // With compression 3, a 40-byte header is followed by three 4-byte colour masks; longer
        // headers hold the masks inside themselves.
        uint32_t masks = (compression == 3 && headerSize == 40) ? 12 : 0;
        // A header said to be longer than the data itself is not believed, and the offset stays at
        // 14.
        if (headerSize <= Data.size())
            offBits = 14 + headerSize + masks + colours * 4;
    }
    uint32_t size = static_cast<uint32_t>(14 + Data.size());
    // The zero fill also supplies the two reserved words at bytes 6 to 9, which are not written
    // below.
    std::string file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    for (int i = 0; i < 4; ++i) {
        // Low byte first: a size of 0x1234 is stored as 34 12 00 00.
        file[2 + i] = static_cast<char>(size >> (8 * i));
        file[10 + i] = static_cast<char>(offBits >> (8 * i));
    }
    return file + Data;
}

TResBitmap TResBitmap::CreateFromResource(const std::string &Name)
{
    std::string data = BitmapResourceData(Name);
    if (data.empty())
        throw EResNotFound("Resource " + Name + " not found");
    std::string file = BitmapFileFromResource(data);
    TResBitmap bmp;
    // Data that does not decode is reported in the same way as a missing name, so callers have one
    // exception to catch.
    if (!bmp.loadFromData(reinterpret_cast<const uchar *>(file.data()), static_cast<uint>(file.size()), "BMP"))
        throw EResNotFound("Resource " + Name + " not found");
    return bmp;
}

// Needs the application object, since the cursors are drawn on pixmaps. Calling it again draws
// them anew and replaces the old ones.
void LoadDragCursors()
{
    for (const auto &[number, name] : cursorNames)
        cursors()[number] = MakeDragCursor(number);
}

bool DragCursorLoaded(int Number)
{
    return cursors().count(Number) != 0;
}

// Falls back to the normal arrow for an unknown number and also before LoadDragCursors has run, so
// a drag has a usable cursor in both cases.
QCursor DragCursor(int Number)
{
    auto it = cursors().find(Number);
    if (it == cursors().end())
        return QCursor(Qt::ArrowCursor);
    return it->second;
}

// Reads the fixed name table, so it answers whether or not the cursors are loaded.
std::string DragCursorName(int Number)
{
    auto it = cursorNames.find(Number);
    return it == cursorNames.end() ? std::string() : std::string(it->second);
}
