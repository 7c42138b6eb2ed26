/*
 * Turns QPainter drawing into 16-bit Windows metafile records held in a byte string, and wraps
 * them in headers to make a file. Asking the canvas for its painter creates an engine loaded with
 * the records so far; QPainter hands it state changes and drawing calls, which append pen, brush,
 * font and shape records. CloseCanvas ends the painter, lets the engine delete its objects and
 * moves the records back to the metafile. FileBytes and the save methods read those returned
 * records, so drawing has to be closed before it shows up in a saved file.
 */
#include "ui/wmf.h"

#include <QBuffer>
#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPixmap>
#include <QTextItem>
#include <algorithm>
#include <cmath>

#include "platform/atomicfile.h"
#include "platform/stream.h"
#include "ui/uitext.h"

using namespace wmf;

namespace {

void Put16(std::string &B, uint16_t V)
{
    B.push_back(static_cast<char>(V & 0xFF));
    B.push_back(static_cast<char>(V >> 8));
}

// Low word first, and low byte first within each word, whatever the machine's own order:
// 0x9AC6CDD7 goes out as D7 CD C6 9A.
void Put32(std::string &B, uint32_t V)
{
    Put16(B, static_cast<uint16_t>(V & 0xFFFF));
    Put16(B, static_cast<uint16_t>(V >> 16));
}

// Rounds before limiting, so 40000.2 becomes 32767 instead of wrapping to a negative coordinate.
int16_t Clamp16(double V)
{
    long r = std::lround(V);
    return static_cast<int16_t>(std::clamp<long>(r, -32768, 32767));
}

// Red sits in the lowest byte, the reverse of the usual RRGGBB notation: red 255, green 128, blue
// 0 gives 0x0080FF. Alpha is dropped.
uint32_t ColorRef(const QColor &C)
{
    return static_cast<uint32_t>(C.red()) | static_cast<uint32_t>(C.green()) << 8 |
           static_cast<uint32_t>(C.blue()) << 16;
}

} // namespace

// ---- Paint engine -------------------------------------------------------------------------------

class TWmfPaintEngine : public QPaintEngine {
public:
    // With AllFeatures QPainter passes shapes on untransformed, so the drawing methods must apply
    // xf_ themselves.
    explicit TWmfPaintEngine(TMetaFileCanvas *Canvas) : QPaintEngine(AllFeatures), canvas_(Canvas) {}

    std::string Records;
    uint16_t Objects = 0;
    uint32_t MaxRecord = 0;

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState &State) override
    {
        // Just the flagged parts of the state are valid to take over; the rest keeps its last
        // value. No record is written yet, so a pen that is set but not drawn with costs nothing.
        QPaintEngine::DirtyFlags f = State.state();
        if (f & DirtyPen)
            pen_ = State.pen();
        if (f & DirtyBrush)
            brush_ = State.brush();
        if (f & DirtyFont)
            font_ = State.font();
        if (f & DirtyTransform)
            xf_ = State.transform();
    }

    void drawRects(const QRectF *Rects, int Count) override
    {
        for (int i = 0; i < Count; ++i) {
            // Moving and scaling keep a rectangle upright, so one record can hold it. Under
            // rotation or shear it goes out as a polygon through drawPath.
            if (xf_.type() <= QTransform::TxScale) {
                QRectF r = xf_.mapRect(Rects[i]);
                Prepare(true);
                // Rectangle and ellipse parameters are stored last argument first. Untransformed,
                // x 10, y 20, width 30, height 40 gives 60, 40, 20, 10.
                Record(META_RECTANGLE, {Clamp16(r.bottom()), Clamp16(r.right()), Clamp16(r.top()), Clamp16(r.left())});
            } else {
                QPainterPath p;
                p.addRect(Rects[i]);
                drawPath(p);
            }
        }
        Changed();
    }

    void drawLines(const QLineF *Lines, int Count) override
    {
        Prepare(false);
        for (int i = 0; i < Count; ++i) {
            QPointF a = xf_.map(Lines[i].p1()), b = xf_.map(Lines[i].p2());
            Record(META_POLYLINE, {2, Clamp16(a.x()), Clamp16(a.y()), Clamp16(b.x()), Clamp16(b.y())});
        }
        Changed();
    }

    void drawEllipse(const QRectF &R) override
    {
        if (xf_.type() <= QTransform::TxScale) {
            QRectF r = xf_.mapRect(R);
            Prepare(true);
            Record(META_ELLIPSE, {Clamp16(r.bottom()), Clamp16(r.right()), Clamp16(r.top()), Clamp16(r.left())});
            Changed();
            return;
        }
        QPainterPath p;
        p.addEllipse(R);
        drawPath(p);
    }

    void drawPolygon(const QPointF *Points, int Count, PolygonDrawMode Mode) override
    {
        if (Count <= 0)
            return;
        // A polygon or polyline record starts with its point count, followed by x, y pairs in
        // normal order.
        std::vector<int16_t> params{static_cast<int16_t>(Count)};
        for (int i = 0; i < Count; ++i) {
            QPointF p = xf_.map(Points[i]);
            params.push_back(Clamp16(p.x()));
            params.push_back(Clamp16(p.y()));
        }
        if (Mode == PolylineMode) {
            Prepare(false);
            Record(META_POLYLINE, params);
        } else {
            Prepare(true);
            // 2 is the winding rule and 1 the alternate rule; convex polygons take 1 as well,
            // since both rules fill them alike.
            SetFillMode(Mode == WindingMode ? 2 : 1);
            Record(META_POLYGON, params);
        }
        Changed();
    }

    void drawPath(const QPainterPath &Path) override
    {
        bool filled = brush_.style() != Qt::NoBrush;
        // The polygons come back already transformed and with curves flattened to line segments,
        // so their points must not be mapped through xf_ again.
        for (const QPolygonF &poly : Path.toSubpathPolygons(xf_)) {
            if (poly.size() < 2)
                continue;
            std::vector<int16_t> params{static_cast<int16_t>(poly.size())};
            for (const QPointF &p : poly) {
                params.push_back(Clamp16(p.x()));
                params.push_back(Clamp16(p.y()));
            }
            if (filled) {
                Prepare(true);
                SetFillMode(Path.fillRule() == Qt::WindingFill ? 2 : 1);
                Record(META_POLYGON, params);
            } else {
                Prepare(false);
                Record(META_POLYLINE, params);
            }
        }
        Changed();
    }

    void drawPixmap(const QRectF &R, const QPixmap &Pm, const QRectF &Sr) override
    {
        // Cutting out the source part first lets the record's source origin be 0, 0, and the fixed
        // format gives a 24-bit image without a palette.
        QImage img = Pm.toImage().copy(Sr.toRect()).convertToFormat(QImage::Format_RGB888);
        QByteArray file;
        QBuffer buf(&file);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "BMP");
        // A BMP file begins with a 14-byte file header. Nothing beyond it means the image could
        // not be written, and the call then draws nothing.
        if (file.size() <= 14)
            return;
        QRectF d = xf_.mapRect(R);
        std::string params;
        Put32(params, 0x00CC0020); // SRCCOPY
        Put16(params, 0);          // DIB_RGB_COLORS
        // Sizes and positions follow in reverse argument order: source height and width, source y
        // and x, then the same four for the target.
        Put16(params, static_cast<uint16_t>(img.height()));
        Put16(params, static_cast<uint16_t>(img.width()));
        Put16(params, 0);
        Put16(params, 0);
        Put16(params, static_cast<uint16_t>(Clamp16(d.height())));
        Put16(params, static_cast<uint16_t>(Clamp16(d.width())));
        Put16(params, static_cast<uint16_t>(Clamp16(d.top())));
        Put16(params, static_cast<uint16_t>(Clamp16(d.left())));
        // The record wants the bitmap from its info header on, hence the skip of 14 bytes.
        params.append(file.constData() + 14, static_cast<size_t>(file.size() - 14));
        RawRecord(META_STRETCHDIB, params);
        Changed();
    }

    void drawTextItem(const QPointF &P, const QTextItem &Item) override
    {
        std::string text = FromQ(Item.text());
        if (text.empty())
            return;
        // The cut comes after the conversion to one byte per character, so it cannot split a
        // character.
        if (text.size() > 8000)
            text.resize(8000);
        SelectFont(Item.font());
        // Written once per engine, before the first text. Baseline alignment is needed because
        // QPainter gives P as the baseline point.
        if (!textSetUp_) {
            Record(META_SETBKMODE, {1});       // transparent
            Record(META_SETTEXTALIGN, {24});   // TA_BASELINE
            textSetUp_ = true;
        }
        uint32_t colour = ColorRef(pen_.color());
        // The flag is needed besides the colour: textColour_ starts as 0, which is black, and a
        // continued picture may have left another colour set.
        if (!textColourSet_ || colour != textColour_) {
            std::string c;
            Put32(c, colour);
            RawRecord(META_SETTEXTCOLOR, c);
            textColour_ = colour;
            textColourSet_ = true;
        }
        QPointF p = xf_.map(P);
        std::string params;
        Put16(params, static_cast<uint16_t>(Clamp16(p.y())));
        Put16(params, static_cast<uint16_t>(Clamp16(p.x())));
        Put16(params, static_cast<uint16_t>(text.size()));
        Put16(params, 0);
        params += text;
        // Records are counted in words, so odd text gets a zero byte that its length field leaves
        // out. "abc" makes 8 + 3 = 11 bytes, padded to 12, with length 3.
        if (params.size() % 2)
            params.push_back('\0');
        RawRecord(META_EXTTEXTOUT, params);
        Changed();
    }

    void Start(const std::string &Previous, uint16_t PreviousObjects, uint32_t PreviousMax, int W, int H)
    {
        Records = Previous;
        Objects = PreviousObjects;
        MaxRecord = PreviousMax;
        // A continued picture already begins with its window origin and extent; a new one gets
        // them here, height before width.
        if (Records.empty()) {
            Record(META_SETWINDOWORG, {0, 0});
            Record(META_SETWINDOWEXT, {Clamp16(H), Clamp16(W)});
        }
    }

    // Deletes every object still in the table, so that the picture can be continued.
    void Finish()
    {
        // The next engine starts with an empty slot table and numbers from 0 again. That matches
        // the file because no object is left in it here.
        for (int *slot : {&penSlot_, &brushSlot_, &fontSlot_}) {
            if (*slot >= 0) {
                Record(META_DELETEOBJECT, {static_cast<int16_t>(*slot)});
                used_[static_cast<size_t>(*slot)] = false;
                *slot = -1;
            }
        }
    }

private:
    void Changed()
    {
        if (canvas_->OnChange)
            canvas_->OnChange();
    }

    void Record(uint16_t Function, const std::vector<int16_t> &Params)
    {
        std::string p;
        for (int16_t v : Params)
            Put16(p, static_cast<uint16_t>(v));
        RawRecord(Function, p);
    }

    void RawRecord(uint16_t Function, const std::string &Params)
    {
        // The size counts the record's own header, two words of size and one of function. A
        // rectangle with 4 parameters is 3 + 8 / 2 = 7 words. Params must have an even length.
        uint32_t words = static_cast<uint32_t>(3 + Params.size() / 2);
        Put32(Records, words);
        Put16(Records, Function);
        Records += Params;
        MaxRecord = std::max(MaxRecord, words);
    }

    // Mirrors how a player numbers objects: a created object takes the lowest free table index.
    // Call it once for each create record, in the same order, or later select and delete records
    // name the wrong object. Objects keeps the largest table size reached.
    int NewSlot()
    {
        for (size_t i = 0; i < used_.size(); ++i)
            if (!used_[i]) {
                used_[i] = true;
                return static_cast<int>(i);
            }
        used_.push_back(true);
        Objects = std::max<uint16_t>(Objects, static_cast<uint16_t>(used_.size()));
        return static_cast<int>(used_.size() - 1);
    }

    // Selects a newly created object into its slot and deletes the object it replaces.
    void Replace(int &Slot, int NewSlotIndex)
    {
        // Selecting the new object first means the old one is no longer in use when it is deleted.
        // With pen 0 and brush 1, a new pen becomes 2 and frees 0, which the next object takes.
        Record(META_SELECTOBJECT, {static_cast<int16_t>(NewSlotIndex)});
        if (Slot >= 0) {
            Record(META_DELETEOBJECT, {static_cast<int16_t>(Slot)});
            used_[static_cast<size_t>(Slot)] = false;
        }
        Slot = NewSlotIndex;
    }

    // Lines and open polylines pass false and get a hollow brush. Must precede the shape record,
    // as a shape is drawn with whatever is selected at that point.
    void Prepare(bool Fill)
    {
        SelectPen();
        SelectBrush(Fill ? brush_ : QBrush(Qt::NoBrush));
    }

    void SelectPen()
    {
        uint16_t style;
        switch (pen_.style()) {
        case Qt::NoPen: style = 5; break;
        case Qt::DashLine: style = 1; break;
        case Qt::DotLine: style = 2; break;
        case Qt::DashDotLine: style = 3; break;
        case Qt::DashDotDotLine: style = 4; break;
        // Custom dash patterns end up here too and are drawn solid.
        default: style = 0; break;
        }
        // Width 0 is the thinnest line. Otherwise the width grows with the square root of the area
        // scale, an average of both directions: width 2 under scale 3 has determinant 9 and
        // becomes 6.
        int16_t width = pen_.isCosmetic() && pen_.widthF() <= 1 ? 0 : Clamp16(pen_.widthF() * std::sqrt(std::abs(xf_.determinant())));
        uint32_t colour = ColorRef(pen_.color());
        // An unchanged pen adds no records. A slot of -1 forces the first one to be created even
        // if it equals the initial field values.
        if (penSlot_ >= 0 && style == penStyle_ && width == penWidth_ && colour == penColour_)
            return;
        std::string p;
        Put16(p, style);
        Put16(p, static_cast<uint16_t>(width));
        Put16(p, 0);
        Put32(p, colour);
        RawRecord(META_CREATEPENINDIRECT, p);
        Replace(penSlot_, NewSlot());
        penStyle_ = style;
        penWidth_ = width;
        penColour_ = colour;
    }

    void SelectBrush(const QBrush &B)
    {
        uint16_t style = 0, hatch = 0;
        switch (B.style()) {
        case Qt::NoBrush: style = 1; break;
        case Qt::HorPattern: style = 2; hatch = 0; break;
        case Qt::VerPattern: style = 2; hatch = 1; break;
        case Qt::FDiagPattern: style = 2; hatch = 2; break;
        case Qt::BDiagPattern: style = 2; hatch = 3; break;
        case Qt::CrossPattern: style = 2; hatch = 4; break;
        case Qt::DiagCrossPattern: style = 2; hatch = 5; break;
        // Gradients, textures and dense patterns fall back to a solid fill in the brush's colour.
        default: style = 0; break;
        }
        uint32_t colour = ColorRef(B.color());
        if (brushSlot_ >= 0 && style == brushStyle_ && hatch == brushHatch_ && colour == brushColour_)
            return;
        std::string p;
        Put16(p, style);
        Put32(p, colour);
        Put16(p, hatch);
        RawRecord(META_CREATEBRUSHINDIRECT, p);
        Replace(brushSlot_, NewSlot());
        brushStyle_ = style;
        brushHatch_ = hatch;
        brushColour_ = colour;
    }

    void SelectFont(const QFont &F)
    {
        // Point sizes convert by the canvas resolution: 12 points at 96 per inch are 16 pixels,
        // and a transform of scale 2 makes that 32.
        int px = F.pixelSize() > 0 ? F.pixelSize() : static_cast<int>(std::lround(F.pointSizeF() * canvas_->logicalDpiY() / 72.0));
        px = static_cast<int>(std::lround(px * std::sqrt(std::abs(xf_.determinant()))));
        std::string face = FromQ(F.family());
        // The name field has 32 bytes, and one must remain for the terminating zero.
        if (face.size() > 31)
            face.resize(31);
        std::string key = face + "/" + std::to_string(px) + "/" + std::to_string(F.weight()) + "/" +
                          std::to_string(F.italic()) + std::to_string(F.underline()) + std::to_string(F.strikeOut());
        if (fontSlot_ >= 0 && key == fontKey_)
            return;
        std::string p;
        // A negative height asks for the character height; a positive one would mean the cell
        // height including internal leading.
        Put16(p, static_cast<uint16_t>(static_cast<int16_t>(-px)));
        Put16(p, 0); // width
        Put16(p, 0); // escapement
        Put16(p, 0); // orientation
        Put16(p, static_cast<uint16_t>(F.weight()));
        p.push_back(F.italic() ? 1 : 0);
        p.push_back(F.underline() ? 1 : 0);
        p.push_back(F.strikeOut() ? 1 : 0);
        p.push_back(0); // ANSI_CHARSET
        p.push_back(0); // OUT_DEFAULT_PRECIS
        p.push_back(0); // CLIP_DEFAULT_PRECIS
        p.push_back(0); // DEFAULT_QUALITY
        p.push_back(0); // DEFAULT_PITCH | FF_DONTCARE
        std::string name = face;
        name.resize(32, '\0');
        p += name;
        RawRecord(META_CREATEFONTINDIRECT, p);
        Replace(fontSlot_, NewSlot());
        fontKey_ = key;
    }

    void SetFillMode(int16_t Mode)
    {
        // fillMode_ starts as 0, which is neither mode, so the first filled polygon always writes
        // its mode.
        if (Mode == fillMode_)
            return;
        Record(META_SETPOLYFILLMODE, {Mode});
        fillMode_ = Mode;
    }

    TMetaFileCanvas *canvas_;
    QPen pen_;
    QBrush brush_;
    QFont font_;
    QTransform xf_;
    // Indexed by object number; true while that number is taken. At most pen, brush, font and one
    // replacement coexist, so it stays within 4 entries.
    std::vector<bool> used_;
    int penSlot_ = -1, brushSlot_ = -1, fontSlot_ = -1;
    uint16_t penStyle_ = 0;
    int16_t penWidth_ = 0;
    uint32_t penColour_ = 0;
    uint16_t brushStyle_ = 0, brushHatch_ = 0;
    uint32_t brushColour_ = 0;
    std::string fontKey_;
    int16_t fillMode_ = 0;
    bool textSetUp_ = false;
    bool textColourSet_ = false;
    uint32_t textColour_ = 0;
};

// ---- Canvas --------------------------------------------------------------------------------------

TMetaFileCanvas::TMetaFileCanvas(TEditMetaFile *Owner) : owner_(Owner)
{
}

TMetaFileCanvas::~TMetaFileCanvas()
{
    // The result goes into locals and is dropped. The owner's records_ is declared after canvas_
    // and is therefore already destroyed when the owner goes down, so it must not be written here.
    if (open_) {
        std::string r;
        uint16_t o;
        uint32_t m;
        Close(r, o, m);
    }
}

QPaintEngine *TMetaFileCanvas::paintEngine() const
{
    return engine_.get();
}

int TMetaFileCanvas::metric(PaintDeviceMetric Metric) const
{
    int inch = owner_->Inch > 0 ? owner_->Inch : 96;
    switch (Metric) {
    case PdmWidth:
        return std::max(1, owner_->Width);
    case PdmHeight:
        return std::max(1, owner_->Height);
    case PdmWidthMM:
        // One inch is 25.4 mm, kept in integers as 254 / 10: 96 units at 96 per inch give 24384 /
        // 960 = 25 after truncation.
        return std::max(1, owner_->Width) * 254 / (inch * 10);
    case PdmHeightMM:
        return std::max(1, owner_->Height) * 254 / (inch * 10);
    case PdmNumColors:
        return 1 << 24;
    case PdmDepth:
        return 24;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return inch;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
    default:
        return 0;
    }
}

void TMetaFileCanvas::CreateHandle()
{
    if (open_)
        return;
    // The engine must exist before painter_.begin, which fetches it through paintEngine.
    engine_ = std::make_unique<TWmfPaintEngine>(this);
    engine_->Start(owner_->records_, owner_->objects_, owner_->maxRecord_, owner_->Width, owner_->Height);
    open_ = true;
    painter_.begin(this);
}

QPainter &TMetaFileCanvas::Painter()
{
    CreateHandle();
    return painter_;
}

void TMetaFileCanvas::Close(std::string &Records, uint16_t &Objects, uint32_t &MaxRecord)
{
    if (!open_)
        return;
    // The painter has to end while its engine is alive. Finish then appends the delete records, so
    // the records and the maximum are taken after it and the engine is released last.
    if (painter_.isActive())
        painter_.end();
    engine_->Finish();
    Records = std::move(engine_->Records);
    Objects = engine_->Objects;
    MaxRecord = engine_->MaxRecord;
    open_ = false;
    engine_.reset();
}

// ---- Metafile ------------------------------------------------------------------------------------

TEditMetaFile::TEditMetaFile() = default;
TEditMetaFile::~TEditMetaFile() = default;

TMetaFileCanvas *TEditMetaFile::GetCanvas()
{
    if (!canvas_) {
        canvas_ = std::make_unique<TMetaFileCanvas>(this);
        // Looks up the metafile's OnChange at each call, so a handler set or replaced after the
        // canvas was created still takes effect.
        canvas_->OnChange = [this] {
            if (OnChange)
                OnChange();
        };
    }
    return canvas_.get();
}

void TEditMetaFile::CloseCanvas()
{
    // Without an open handle there is nothing to take over and no change is reported. The canvas
    // object itself stays, and its next Painter call continues the picture.
    if (!canvas_ || !canvas_->HandleAllocated())
        return;
    canvas_->Close(records_, objects_, maxRecord_);
    if (OnChange)
        OnChange();
}

std::string TEditMetaFile::FileBytes() const
{
    std::string out;
    // Placeable header: key, handle, bounding box, units per inch, reserved, checksum.
    std::string ph;
    Put32(ph, 0x9AC6CDD7);
    Put16(ph, 0);
    Put16(ph, 0);
    Put16(ph, 0);
    Put16(ph, static_cast<uint16_t>(Clamp16(Width)));
    Put16(ph, static_cast<uint16_t>(Clamp16(Height)));
    Put16(ph, static_cast<uint16_t>(Inch));
    Put32(ph, 0);
    // The checksum is the XOR of the ten header words before it, making the header 22 bytes. The
    // uint8_t casts stop bytes above 0x7F from being sign-extended.
    uint16_t sum = 0;
    for (size_t i = 0; i < ph.size(); i += 2)
        sum ^= static_cast<uint16_t>(static_cast<uint8_t>(ph[i]) | static_cast<uint8_t>(ph[i + 1]) << 8);
    Put16(ph, sum);
    out += ph;
    // Counted in words from the metafile header on, without the placeable header: 9 for the
    // header, the records, 3 for the end record. An empty picture gives 12.
    uint32_t words = static_cast<uint32_t>(9 + records_.size() / 2 + 3);
    Put16(out, 1);      // memory metafile
    Put16(out, 9);      // header words
    Put16(out, 0x0300); // version
    Put32(out, words);
    Put16(out, objects_);
    // The end record is 3 words long and not counted in maxRecord_, so the maximum is at least 3.
    Put32(out, std::max<uint32_t>(maxRecord_, 3));
    Put16(out, 0);
    out += records_;
    Put32(out, 3);
    Put16(out, META_EOF);
    return out;
}

void TEditMetaFile::SaveToStream(TStream &Stream) const
{
    std::string bytes = FileBytes();
    Stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TEditMetaFile::SaveToFile(const std::string &FileName) const
{
    SaveFileAtomically(FileName, [this](TStream &S) { SaveToStream(S); });
}
