#pragma once
// Splitter bar that resizes a neighbouring panel by dragging: a horizontal bar changes the height of
// the panel above it, a vertical bar the width of the panel to its left.
#include <QFrame>
#include <QPointer>
#include <cstdint>

class QRubberBand;

enum TPanelOrientation { poHorizontal = 0, poVertical = 1 };

class TResizePanel : public QFrame {
    Q_OBJECT
public:
    explicit TResizePanel(QWidget *AOwner = nullptr);

    QWidget *ResizePanel() const { return resizePanel_; }
    void SetResizePanel(QWidget *Panel);
    TPanelOrientation Orientation() const { return orientation_; }
    void SetOrientation(TPanelOrientation Value);

    // The drag range in the parent; a width or height of 0 reaches the parent's client edge.
    int16_t ClipLeft = 0;
    int16_t ClipTop = 0;
    int16_t ClipWidth = 0;
    int16_t ClipHeight = 0;

    bool Dragging = false;
    int LastX = 32767;
    int LastY = 32767;

    // Converts a point relative to the splitter into the parent and clamps it to the drag range.
    void ClipPosition(int &X, int &Y) const;
    // Shows the drag line at a point relative to the splitter; 32767 hides it.
    void DrawDragLine(int X, int Y);

protected:
    void mousePressEvent(QMouseEvent *E) override;
    void mouseMoveEvent(QMouseEvent *E) override;
    void mouseReleaseEvent(QMouseEvent *E) override;

private:
    void ApplyOrientation();
    QPointer<QWidget> resizePanel_;
    TPanelOrientation orientation_ = poVertical;
    QRubberBand *line_ = nullptr;
};
