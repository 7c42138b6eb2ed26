#pragma once
// Base form of the program's MDI children, tool windows and other modeless or resizable windows.
// Each kind of window has a fixed window id under which its placement is stored: a window
// reappears where the user last left it. Size limits are given in 96-dpi pixels and scaled.
//
// Construction is two-phase: make a window with TFBasic::Create<T>(...), which runs the
// constructor (the form's controls and designed bounds), then attaches an MDI child to its frame
// and restores the placement (Loaded), then runs FormCreate.
#include <QDialog>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <functional>
#include <utility>

#include "ui/placement.h"

#include <QMdiSubWindow>

enum TCloseAction { caNone, caHide, caFree, caMinimize };

// Border icons (bits).
constexpr int biSystemMenu = 1;
constexpr int biMinimize = 2;
constexpr int biMaximize = 4;

// Window ids of the program's windows.
namespace WindowIDs {
constexpr int16_t ExpressionViewer = 1;
constexpr int16_t ExpressionFile = 2;
constexpr int16_t DiagramDesigner = 3;
constexpr int16_t FacttypeDocumentation = 4;
constexpr int16_t GLR = 6;
constexpr int16_t ExpIf = 8;
constexpr int16_t StepByStepGrouping = 9;
constexpr int16_t StepByStepReducing = 10;
constexpr int16_t TableDocumentation = 11;
constexpr int16_t Population = 12;
constexpr int16_t ProjectWindow = 13;
constexpr int16_t Checks = 14;
constexpr int16_t IntSchema = 15;
constexpr int16_t ExpTree = 17;
constexpr int16_t TableViewerBase = 100; // + table number
constexpr int16_t TinyExpressionViewer = 201;
constexpr int16_t TablesList = 202;
constexpr int16_t RollBack = 203;
constexpr int16_t Constraints = 204;
constexpr int16_t AlignRollup = 205;
constexpr int16_t None = -1;
} // namespace WindowIDs

// Windows' MulDiv: Value * Numerator / Denominator rounded to the nearest integer, halves away
// from zero.
int MulDiv(int Value, int Numerator, int Denominator);

class TFBasic : public QDialog {
    Q_OBJECT
public:
    // CreateWithID: the id is kept for the placement restore that follows construction.
    TFBasic(QWidget *AOwner, int16_t AWindowID);
    // Stores the window's normal-position rectangle under its id.
    ~TFBasic() override;

    template <class T, class... Args>
    static T *Create(Args &&...args)
    {
        T *form = new T(std::forward<Args>(args)...);
        form->InitForm();
        return form;
    }
    // Second construction phase; Create calls it. Runs once.
    void InitForm();

    int16_t MinWidth = 0;
    int16_t MinHeight = 0;
    int16_t MaxWidth = 0;
    int16_t MaxHeight = 0;
    int16_t WindowID = -1;

    // The class library's scaled-form properties.
    bool Scaled = true;
    int PixelsPerInch = 96;

    // Border icons of the window frame (biSystemMenu | biMinimize | biMaximize by default).
    int BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(int Icons);

    // Closes the window; descendants override it. A close from the window frame comes here.
    virtual void Close();
    // The class library's form close: asks OnCloseQuery, then applies the close action.
    void FormClose();
    // Frees the window (its MDI frame with it) once control returns to the event loop.
    void Free();

    // Limits in 96-dpi pixels; 0 = no limit. Brings the current size into the limits.
    void SetSizeLimits(int16_t AMinWidth, int16_t AMaxWidth, int16_t AMinHeight, int16_t AMaxHeight);
    // Brings the size into the current limits and applies them to the frame.
    void ApplySizeLimits();
    bool WidthFixed() const { return MaxWidth == MinWidth && MinWidth != 0; }
    bool HeightFixed() const { return MaxHeight == MinHeight && MinHeight != 0; }

    std::function<void(bool &CanClose)> OnCloseQuery;
    std::function<void(TCloseAction &Action)> OnClose;

    // The widget that carries the window's frame: the MDI sub-window of a child, else the form.
    QWidget *FormFrame() const;
    QMdiSubWindow *MDIFrameWindow() const { return frameGuard_ ? frame_ : nullptr; }
    // Bounds of the frame: in the MDI client for a child, on the screen otherwise.
    QRect Bounds() const;
    void SetBounds(const QRect &R);
    // The bounds the window has when neither minimised nor maximised.
    QRect NormalBounds() const;

protected:
    // Restores the stored placement; descendants call the inherited one first.
    virtual void Loaded();
    // Runs after Loaded: the form's own start-up (size limits and the like).
    virtual void FormCreate() {}
    // Puts the form into its frame before the placement is restored; the MDI child attaches here.
    virtual void AttachFrame() {}
    // The minimum and maximum tracking size applied to the frame.
    virtual void ApplyTrackingLimits();
    virtual TCloseAction DefaultCloseAction() const { return caHide; }

    void closeEvent(QCloseEvent *E) override;
    void keyPressEvent(QKeyEvent *E) override;
    void moveEvent(QMoveEvent *E) override;
    void resizeEvent(QResizeEvent *E) override;
    bool eventFilter(QObject *Watched, QEvent *E) override;

    void SetFrame(QMdiSubWindow *Frame);
    void TrackNormalBounds();
    void UpdateSystemMenu();

private:
    // The frame, and a guard that tells whether it still exists (checked without a downcast, as the
    // frame may be half destroyed when the form goes with it).
    QMdiSubWindow *frame_ = nullptr;
    QPointer<QObject> frameGuard_;
    QRect normal_;
    int borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    bool initialised_ = false;
    bool inClose_ = false;
};
