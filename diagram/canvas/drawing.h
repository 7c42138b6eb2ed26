#pragma once

// The diagram page as a window: element painting, zoom, and the page's mouse handling.

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

#include "diagram/core/dragbox.h"
#include "diagram/core/drawingconfig.h"
#include "diagram/core/element.h"
#include "diagram/core/paintcanvas.h"

// Paint target handed to elements: a painter with the drawing's pen width. Colours are resolved
// from the stored codes, system colours through the palette.
class TDQtCanvas : public TDCanvas {
public:
    explicit TDQtCanvas(QPainter &painter, int penWidth = 1) : Painter(painter) { PenWidth = penWidth; }
    QPainter &Painter;

    static QColor ToQColor(uint32_t colour);
    // The font at its size in points for the given resolution.
    static QFont ToQFont(const TFont &font, int resolution);

    void Line(int x1, int y1, int x2, int y2) override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void Polygon(const TDPoint *points, int count) override;
    void TextOut(int x, int y, const std::string &text) override;
    void TextRect(int left, int top, int right, int bottom, int x, int y, const std::string &text) override;

private:
    void Prepare();
};

// Text extents of the screen fonts (96 pixels per inch).
class TDQtTextMetrics : public TDTextMetrics {
public:
    int TextWidth(const TFont &Font, const std::string &Text) override;
    int TextHeight(const TFont &Font, const std::string &Text) override;
};

class TDrawing : public QWidget, public TDragBox {
    Q_OBJECT
public:
    TDrawing(QWidget *parent, int pageWidth, int pageHeight, bool preview = false);
    ~TDrawing() override;

    TDDrawingContext Context;
    TDrawingConfiguration Style;
    int Zoom = 37;
    bool Modified = false;

    // Top-level elements, painted in this order.
    template <class T> T *Add(std::unique_ptr<T> e)
    {
        T *p = e.get();
        Items.push_back(std::move(e));
        return p;
    }
    const std::vector<std::unique_ptr<TDGraphicContainer>> &Elements() const { return Items; }

    const TDZoomGeometry &Geometry() const { return Context.Geometry; }
    void SetZoomGeometry(int value);
    void SetZoomUnit(int value);
    // Scales every element's centre about the middle of the view; the view goes to the top left.
    void SetZoom(int value);

    // The horizontal alignment code, then the vertical one, over the element selection, under the
    // hourglass cursor.
    void Align(uint8_t horizontal, uint8_t vertical);

    // Paints every element through the device transform (printing, export).
    void PaintTo(QPainter &painter);
    TDRect GetExtent() const;

    std::vector<TDPageElement *> PageElements() const override;
    // The topmost visible element whose rectangle holds the client point.
    TDGraphicContainer *ElementAt(int x, int y) const;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    std::vector<std::unique_ptr<TDGraphicContainer>> Items;
    TDQtTextMetrics Metrics;
    QTimer Timer;
    TDGraphicContainer *Grabbed = nullptr; // moves and the release go to the pressed element
    TDRect Outline;
    bool OutlineShown = false;
};
