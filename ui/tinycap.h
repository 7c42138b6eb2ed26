#pragma once
// Tool windows: stay-on-top palettes and rollups with a small self-painted caption carrying a close
// button and a roll button. Rolling up shrinks the window to its caption in steps; rolling down
// restores it.
#include <QImage>
#include <QPixmap>
#include <array>

#include "ui/fbasic.h"

// The caption buttons sit side by side at the right end (true), or close at the left end and roll
// at the right end (false). Set once at start from the system's version word.
extern bool WindowsNewLook;
// True when VersionWord (minor version in the high byte, major in the low byte) is above 0x5F02.
// This system has no Windows version: the default reports 3.95, the right-hand layout.
void InitWindowsNewLook(uint16_t VersionWord = 0x5F03);

// The system metrics the tool windows use; the defaults come from the style. Tests may set them.
struct TTinyMetrics {
    int CaptionCY = 0; // SM_CYCAPTION
    int BorderCX = 1;  // SM_CXBORDER
    int BorderCY = 1;
    int FrameCX = 4;   // SM_CXFRAME
    int FrameCY = 4;
    int DlgFrameCX = 3; // SM_CXDLGFRAME
    int DlgFrameCY = 3;
};
TTinyMetrics &TinyMetrics();

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };

// Hit codes.
constexpr int HTNOWHERE = 0;
constexpr int HTCLIENT = 1;
constexpr int HTCAPTION = 2;
constexpr int HTSYSMENU = 3;
constexpr int HTMINBUTTON = 8;

class TTinyCaptionBox : public TFBasic {
    Q_OBJECT
public:
    TTinyCaptionBox(QWidget *AOwner, int16_t AWindowID, TFormBorderStyle ABorderStyle = bsSingle);
    // Hides the window and rolls it down; the placement is then stored.
    ~TTinyCaptionBox() override;

    bool RolledUp = true;
    int16_t UnrolledHeight = 0;
    bool Rollable = true;
    int BorderX = 1, BorderY = 1;
    int FrameX = 1, FrameY = 1;
    int PressedButton = 0;
    bool PressedShown = false;
    int16_t CaptionHeight = 0;
    bool Ready = false;
    std::array<QPixmap, 3> Bitmaps; // close, roll up, roll down
    QWidget *RollPanel = nullptr;   // the child named "PanelRoll_UpAndDown"
    TFormBorderStyle BorderStyle;

    void SetRolledUp(bool Value);
    void SetRollable(bool Value);
    void SetUnrolledHeight(int16_t Value);
    // Redraws the caption in the active or inactive colours.
    void PaintCaption(bool Active);

    // Caption geometry in window coordinates.
    QRect CaptionRect() const;
    QRect CloseButtonRect() const;
    QRect RollButtonRect() const;
    // The hit code of a point in window coordinates.
    int HitTest(const QPoint &P) const;
    // The minimum height the user can size the window to.
    int MinTrackHeight() const;
    // The caption as drawn, for the given activation.
    QImage CaptionImage(bool Active) const;

protected:
    void Loaded() override;
    void ApplyTrackingLimits() override;
    void paintEvent(QPaintEvent *E) override;
    void mousePressEvent(QMouseEvent *E) override;
    void mouseMoveEvent(QMouseEvent *E) override;
    void mouseReleaseEvent(QMouseEvent *E) override;
    void changeEvent(QEvent *E) override;

private:
    void RollUp();
    void RollDown();
    void SetHeightStep(int H);
    void DrawButton(QPainter &P, const QRect &R, int Kind, bool Pressed) const;
    void UpdateMargins();
    bool captionActive_ = false;
    bool moving_ = false;
    QPoint moveOffset_;
};
