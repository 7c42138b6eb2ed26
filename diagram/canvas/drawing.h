#pragma once

// The diagram page as a window: element painting, zoom, and the page's mouse handling.

#include <QColor>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

#include "diagram/core/dragbox.h"
#include "diagram/core/drawingconfig.h"
#include "diagram/core/element.h"

// Paint target handed to elements: a painter and the drawing's pen width.
class TDCanvas {
public:
    explicit TDCanvas(QPainter &painter, int penWidth = 1) : Painter(painter), PenWidth(penWidth) {}
    QPainter &Painter;
    int PenWidth;
    QColor PenColour = Qt::black;
    QColor BrushColour = Qt::white;
    bool BrushClear = true;

    // Device coordinates; right and bottom are exclusive like the page's rectangles.
    void Line(int x1, int y1, int x2, int y2);
    void Rectangle(int left, int top, int right, int bottom);
    void Ellipse(int left, int top, int right, int bottom);
    void TextOut(int x, int y, const QString &text);

private:
    void Prepare();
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
    QTimer Timer;
    TDGraphicContainer *Grabbed = nullptr; // moves and the release go to the pressed element
    TDRect Outline;
    bool OutlineShown = false;
};
