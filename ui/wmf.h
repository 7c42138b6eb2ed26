#pragma once
// A metafile that can be drawn into, written as a Windows metafile (placeable, 16-bit records) by
// our own writer. Drawing goes through a QPainter on the metafile's canvas; each drawing call
// becomes metafile records in logical units of 1 pixel.
#include <QPaintDevice>
#include <QPainter>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TStream;
class TMetaFileCanvas;
class TWmfPaintEngine;

class TEditMetaFile {
public:
    TEditMetaFile();
    ~TEditMetaFile();
    TEditMetaFile(const TEditMetaFile &) = delete;
    TEditMetaFile &operator=(const TEditMetaFile &) = delete;

    // Size of the picture in logical units, and the logical units per inch.
    int Width = 0;
    int Height = 0;
    int Inch = 96;
    std::function<void()> OnChange;

    // The canvas, created on first use; its change notification is the metafile's.
    TMetaFileCanvas *GetCanvas();
    // Closes the canvas's metafile and makes it this metafile's picture.
    void CloseCanvas();

    bool Empty() const { return records_.empty(); }
    // The picture's records, without header and end record.
    const std::string &Records() const { return records_; }
    // The whole file: placeable header, metafile header, records, end record.
    std::string FileBytes() const;
    void SaveToStream(TStream &Stream) const;
    // Written atomically: the old file stays when anything fails.
    void SaveToFile(const std::string &FileName) const;

private:
    friend class TMetaFileCanvas;
    std::unique_ptr<TMetaFileCanvas> canvas_;
    std::string records_;
    uint16_t objects_ = 0;   // object table size the picture needs
    uint32_t maxRecord_ = 0; // longest record in words
};

class TMetaFileCanvas : public QPaintDevice {
public:
    explicit TMetaFileCanvas(TEditMetaFile *Owner);
    // A canvas that still has its handle closes and deletes its metafile.
    ~TMetaFileCanvas() override;

    // Opens the memory metafile; an existing picture of the metafile is played into it first, so
    // drawing continues that picture. The painter is active until the handle is closed.
    void CreateHandle();
    bool HandleAllocated() const { return open_; }
    QPainter &Painter();
    std::function<void()> OnChange;

    QPaintEngine *paintEngine() const override;

protected:
    int metric(PaintDeviceMetric Metric) const override;

private:
    friend class TEditMetaFile;
    friend class TWmfPaintEngine;
    // Ends drawing: the records, the object count and the longest record.
    void Close(std::string &Records, uint16_t &Objects, uint32_t &MaxRecord);
    TEditMetaFile *owner_;
    std::unique_ptr<TWmfPaintEngine> engine_;
    QPainter painter_;
    bool open_ = false;
};

// Record function numbers.
namespace wmf {
constexpr uint16_t META_EOF = 0x0000;
constexpr uint16_t META_SETBKMODE = 0x0102;
constexpr uint16_t META_SETMAPMODE = 0x0103;
constexpr uint16_t META_SETPOLYFILLMODE = 0x0106;
constexpr uint16_t META_SETTEXTCOLOR = 0x0209;
constexpr uint16_t META_SETWINDOWORG = 0x020B;
constexpr uint16_t META_SETWINDOWEXT = 0x020C;
constexpr uint16_t META_SELECTOBJECT = 0x012D;
constexpr uint16_t META_SETTEXTALIGN = 0x012E;
constexpr uint16_t META_DELETEOBJECT = 0x01F0;
constexpr uint16_t META_CREATEPENINDIRECT = 0x02FA;
constexpr uint16_t META_CREATEFONTINDIRECT = 0x02FB;
constexpr uint16_t META_CREATEBRUSHINDIRECT = 0x02FC;
constexpr uint16_t META_POLYGON = 0x0324;
constexpr uint16_t META_POLYLINE = 0x0325;
constexpr uint16_t META_ELLIPSE = 0x0418;
constexpr uint16_t META_RECTANGLE = 0x041B;
constexpr uint16_t META_EXTTEXTOUT = 0x0A32;
constexpr uint16_t META_STRETCHDIB = 0x0F43;
} // namespace wmf
