#pragma once
// The main window's dockable toolbar: command buttons and separators in an arrangement kept in the
// configuration's button list. Outside customise mode the user drags the toolbar to another side
// of the main window; in customise mode buttons and separators are dragged along it, onto it and
// off it.
#include <QFrame>
#include <QPointer>
#include <QRubberBand>
#include <QToolButton>
#include <cstdint>
#include <memory>
#include <vector>

#include "shell/settings/buttonobject.h"

// The side a toolbar is docked to.
enum TToolbarAlign : uint8_t { alNone = 0, alTop = 1, alBottom = 2, alLeft = 3, alRight = 4 };

class TToolbarButton : public QToolButton {
    Q_OBJECT
public:
    explicit TToolbarButton(QWidget *Parent = nullptr);
    int16_t OrderNr() const { return orderNr_; }
    // Only 0 to 50 are taken.
    void SetOrderNr(int16_t Value);
    bool OnToolbar = true;
    bool SavedEnabled = true;

protected:
    void mousePressEvent(QMouseEvent *E) override;

private:
    int16_t orderNr_ = 0;
};

class TToolbarSeparator : public QFrame {
    Q_OBJECT
public:
    explicit TToolbarSeparator(QWidget *Parent = nullptr);
    int16_t OrderNr() const { return orderNr_; }
    void SetOrderNr(int16_t Value);

protected:
    void mousePressEvent(QMouseEvent *E) override;
    void paintEvent(QPaintEvent *E) override;

private:
    int16_t orderNr_ = 0;
};

// Where the toolbar docks: the frame puts it at the given side.
class TToolbarDock {
public:
    virtual ~TToolbarDock() = default;
    virtual void DockToolbar(TToolbarAlign Align) = 0;
    // The area the toolbar is dragged over, in global coordinates.
    virtual QRect DockBounds() const = 0;
    virtual void SetHintsOn(bool On) = 0;
};

using TButtonList = std::vector<std::unique_ptr<TButtonObject>>;

class TToolbar : public QFrame {
    Q_OBJECT
public:
    // Config: the configuration's button list (borrowed; may be nullptr). Dock: the frame.
    TToolbar(QWidget *Parent, TButtonList *Config, TToolbarDock *Dock);
    ~TToolbar() override;

    bool Customizing = false;
    TToolbarAlign ToolbarAlign = alTop;
    TToolbarAlign DockSide = alTop;
    bool Dragging = false;
    TButtonList ButtonList; // the controls on the toolbar in display order
    // The frame's hint option, restored after a drag.
    bool HintsOption = true;

    void SetConfig(TButtonList *Config) { config_ = Config; }
    void Arrange();
    void Reset();
    void Layout();
    void SetCustomizing(bool On);
    void SetToolbarAlign(TToolbarAlign Align);
    // Inserts a dropped control at toolbar position X; nullptr stands for a new separator.
    void DropIndex(int X, QWidget *Control);
    void RemoveButton(QWidget *Control);
    int IndexOf(const QWidget *Control) const;
    // The toolbar's controls (buttons and separators), in child order.
    std::vector<QWidget *> Controls() const;
    // The dragging of the toolbar to another side: the outline while it lasts.
    QRect DragRect() const;
    // Ends a drag of the toolbar as a release would.
    void CancelDrag();

    // Drag and drop of toolbar controls in customise mode.
    static const char *const ControlMimeType;

protected:
    void mousePressEvent(QMouseEvent *E) override;
    void mouseMoveEvent(QMouseEvent *E) override;
    void mouseReleaseEvent(QMouseEvent *E) override;
    void resizeEvent(QResizeEvent *E) override;
    void dragEnterEvent(QDragEnterEvent *E) override;
    void dragMoveEvent(QDragMoveEvent *E) override;
    void dropEvent(QDropEvent *E) override;

private:
    TToolbarSeparator *NewSeparator();
    bool Horizontal(TToolbarAlign A) const { return A == alTop || A == alBottom; }
    void MoveOutline(const QPoint &Global);

    TButtonList *config_;
    TToolbarDock *dock_;
    QPointer<QRubberBand> outline_; // a top-level window: the shutdown may free it first
    QRect dragRect_;
    QPoint grabOffset_, startOffset_;
};

// Starts a drag of a toolbar control (customise mode).
void StartToolbarDrag(QWidget *Control);
// The toolbar control a drop carries; nullptr when it carries none.
QWidget *DroppedToolbarControl(const class QMimeData *Data);
