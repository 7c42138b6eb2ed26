/*
 * Runs the life of a form: restoring its placement, limiting its size, closing it and storing its
 * placement again. Geometry work goes through FormFrame, so the same code serves a top-level form
 * and one held in an MDI sub-window. InitForm attaches the frame first, then restores the bounds,
 * applies limits and calls FormCreate. From then on move and resize events keep normal_ up to
 * date, and the destructor hands the normal bounds to the placement store. Closing passes through
 * closeEvent and the virtual Close to FormClose, where deletion is deferred to the event loop.
 */
#include "ui/fbasic.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QWindowStateChangeEvent>
#include <cstdlib>

#include "ui/uiservices.h"

int MulDiv(int Value, int Numerator, int Denominator)
{
    if (Denominator == 0)
        return -1;
    long long p = static_cast<long long>(Value) * Numerator;
    long long d = Denominator;
    bool negative = (p < 0) != (d < 0);
    // Doubling both sides adds half a denominator before the division without losing it for odd
    // values. For 2 * 120 / 96 this is (480 + 96) / 192 = 3, from an exact 2.5. The sign is put
    // back afterwards, so -2 gives -3.
    long long q = (std::llabs(p) * 2 + std::llabs(d)) / (std::llabs(d) * 2);
    return static_cast<int>(negative ? -q : q);
}

namespace {

Qt::WindowFlags FrameFlags(int Icons, bool SubWindow)
{
    // CustomizeWindowHint switches off the default title bar buttons, so the frame shows just
    // those added below.
    Qt::WindowFlags f = (SubWindow ? Qt::SubWindow : Qt::Window) | Qt::WindowTitleHint |
                        Qt::CustomizeWindowHint;
    if (Icons & biSystemMenu)
        f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (Icons & biMinimize)
        f |= Qt::WindowMinimizeButtonHint;
    if (Icons & biMaximize)
        f |= Qt::WindowMaximizeButtonHint;
    return f;
}

QRect ToQRect(const TPlacementRect &R)
{
    return QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
}

TPlacementRect FromQRect(const QRect &R)
{
    // Right and Bottom lie one past the last pixel, unlike QRect::right() and bottom(). A QRect at
    // 10, 20 of size 300 x 200 becomes {10, 20, 310, 220}, and ToQRect turns that back into the
    // same rectangle.
    return {static_cast<int16_t>(R.x()), static_cast<int16_t>(R.y()),
            static_cast<int16_t>(R.x() + R.width()), static_cast<int16_t>(R.y() + R.height())};
}

} // namespace

TFBasic::TFBasic(QWidget *AOwner, int16_t AWindowID) : QDialog(AOwner), WindowID(AWindowID)
{
    setWindowFlags(FrameFlags(borderIcons_, false));
    if (QScreen *s = screen())
        PixelsPerInch = qRound(s->logicalDotsPerInchX());
    MinWidth = MinHeight = MaxWidth = MaxHeight = 0;
}

TFBasic::~TFBasic()
{
    // A form that never went through InitForm stores nothing, so its designed bounds cannot
    // overwrite a saved placement.
    if (WindowID < 0 || !initialised_)
        return;
    // An exception that left a destructor would end the program.
    try {
        if (TPlacementStore *store = PlacementStore())
            // A child is destroyed with its frame, which is then no longer safe to ask.
            store->SetWindowPlacement(WindowID, FromQRect(frameGuard_ ? normal_ : NormalBounds()));
    } catch (...) {
        // the window goes away in any case
    }
}

// Kept out of the constructor because the virtual calls below would not reach a descendant's
// overrides there. AttachFrame must precede Loaded, since Bounds and SetBounds act on the frame
// once there is one.
void TFBasic::InitForm()
{
    if (initialised_)
        return;
    initialised_ = true;
    // Limits a constructor set apply to the frame and to the restored size.
    bool limited = MinWidth || MinHeight || MaxWidth || MaxHeight;
    if (limited) {
        // Lifts the limits from the form itself, so that they don't hold it back inside a frame.
        // ApplySizeLimits sets them again on whichever widget FormFrame returns.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    AttachFrame();
    Loaded();
    if (limited)
        ApplySizeLimits();
    // Without a placement store and without limits, no step above has recorded the normal bounds.
    TrackNormalBounds();
    FormCreate();
}

void TFBasic::Loaded()
{
    if (TPlacementStore *store = PlacementStore()) {
        // r starts as the current bounds, so these are applied again if the store leaves r as it
        // is.
        TPlacementRect r = FromQRect(Bounds());
        store->GetWindowPlacement(WindowID, r);
        SetBounds(ToQRect(r));
    }
}

void TFBasic::SetBorderIcons(int Icons)
{
    if (Icons == borderIcons_)
        return;
    borderIcons_ = Icons;
    if (QMdiSubWindow *f = MDIFrameWindow())
        f->setWindowFlags(FrameFlags(Icons, true));
    else {
        // setWindowFlags hides a top-level widget, so a visible form has to be shown again.
        bool shown = isVisible();
        setWindowFlags(FrameFlags(Icons, false));
        if (shown)
            show();
    }
}

QWidget *TFBasic::FormFrame() const
{
    if (frameGuard_)
        return frame_;
    return const_cast<TFBasic *>(this);
}

QRect TFBasic::Bounds() const
{
    return FormFrame()->geometry();
}

void TFBasic::SetBounds(const QRect &R)
{
    FormFrame()->setGeometry(R);
    TrackNormalBounds();
}

// A framed form that is minimised or maximised falls back on the last tracked bounds. A top-level
// one asks Qt first and uses normal_ if Qt has no valid answer.
QRect TFBasic::NormalBounds() const
{
    QWidget *f = FormFrame();
    bool normal = !(f->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    if (normal)
        return f->geometry();
    if (!frameGuard_)
        return normalGeometry().isValid() ? normalGeometry() : normal_;
    return normal_;
}

void TFBasic::TrackNormalBounds()
{
    QWidget *f = FormFrame();
    if (!(f->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        normal_ = f->geometry();
}

void TFBasic::SetFrame(QMdiSubWindow *Frame)
{
    frame_ = Frame;
    frameGuard_ = Frame;
    if (!Frame)
        return;
    // Moves and resizes of the sub-window are not delivered to the form's own handlers, so
    // eventFilter watches for them.
    Frame->installEventFilter(this);
    if (QMenu *menu = Frame->systemMenu())
        connect(menu, &QMenu::aboutToShow, this, &TFBasic::UpdateSystemMenu);
}

void TFBasic::SetSizeLimits(int16_t AMinWidth, int16_t AMaxWidth, int16_t AMinHeight, int16_t AMaxHeight)
{
    // At 120 dpi a limit of 200 is stored as 250, and 0 stays 0, so "no limit" survives scaling.
    // The fields hold scaled pixels; passing them in again would scale them twice.
    auto scale = [this](int16_t v) -> int16_t {
        if (Scaled && PixelsPerInch != 96)
            return static_cast<int16_t>(MulDiv(v, PixelsPerInch, 96));
        return v;
    };
    MinWidth = scale(AMinWidth);
    MaxWidth = scale(AMaxWidth);
    MinHeight = scale(AMinHeight);
    MaxHeight = scale(AMaxHeight);
    ApplySizeLimits();
}

void TFBasic::ApplySizeLimits()
{
    QWidget *f = FormFrame();
    // The target size is worked out before ApplyTrackingLimits, because setting a minimum or
    // maximum can itself resize the widget. The maximum is checked last and wins over a larger
    // minimum.
    int w = f->width(), h = f->height();
    if (w < MinWidth)
        w = MinWidth;
    if (h < MinHeight)
        h = MinHeight;
    if (MaxWidth > 0 && w > MaxWidth)
        w = MaxWidth;
    if (MaxHeight > 0 && h > MaxHeight)
        h = MaxHeight;
    ApplyTrackingLimits();
    if (w != f->width() || h != f->height())
        f->resize(w, h);
    TrackNormalBounds();
}

void TFBasic::ApplyTrackingLimits()
{
    QWidget *f = FormFrame();
    f->setMinimumSize(MinWidth, MinHeight);
    f->setMaximumSize(MaxWidth > 0 ? MaxWidth : QWIDGETSIZE_MAX, MaxHeight > 0 ? MaxHeight : QWIDGETSIZE_MAX);
    UpdateSystemMenu();
}

void TFBasic::UpdateSystemMenu()
{
    QMdiSubWindow *frame = MDIFrameWindow();
    if (!frame || !frame->systemMenu())
        return;
    bool fixed = WidthFixed() && HeightFixed();
    for (QAction *a : frame->systemMenu()->actions()) {
        if (a->text() == QStringLiteral("&Size")) {
            // The entry is found by its caption and is only ever disabled here; widening the
            // limits later does not enable it again.
            if (fixed)
                a->setEnabled(false);
        }
    }
}

void TFBasic::Close()
{
    FormClose();
}

void TFBasic::FormClose()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(canClose);
    if (!canClose)
        return;
    // OnClose receives the default action and may replace it. The default is virtual: caHide here,
    // while TFMDIChild answers caFree or caNone.
    TCloseAction action = DefaultCloseAction();
    if (OnClose)
        OnClose(action);
    switch (action) {
    case caNone:
        break;
    case caHide:
        FormFrame()->hide();
        break;
    case caMinimize:
        FormFrame()->showMinimized();
        break;
    case caFree:
        // Deletion waits for the event loop, so the window is hidden at once.
        FormFrame()->hide();
        Free();
        break;
    }
}

void TFBasic::Free()
{
    // Records the bounds while the frame still exists. Deleting the frame then deletes the form as
    // its child.
    TrackNormalBounds();
    if (QMdiSubWindow *frame = MDIFrameWindow())
        frame->deleteLater();
    else
        deleteLater();
}

void TFBasic::closeEvent(QCloseEvent *E)
{
    // Every close from outside goes through the virtual Close; the frame itself never closes the
    // window directly.
    E->ignore();
    // Ignores a close event that arrives while Close is still running, for example from a handler
    // that opens a message loop.
    if (inClose_)
        return;
    inClose_ = true;
    // Exceptions must not travel through Qt's event dispatch. They end here, and inClose_ is reset
    // on each path so that the window can be closed later.
    try {
        Close();
    } catch (const std::exception &e) {
        HandleFormException(e);
    } catch (...) {
        HandleUnknownFormException();
    }
    inClose_ = false;
}

void TFBasic::keyPressEvent(QKeyEvent *E)
{
    // Escape does not close a form; plain dialogs decide for themselves.
    if (E->key() == Qt::Key_Escape && E->modifiers() == Qt::NoModifier) {
        E->ignore();
        return;
    }
    QDialog::keyPressEvent(E);
}

void TFBasic::moveEvent(QMoveEvent *E)
{
    QDialog::moveEvent(E);
    // With a frame, the form's position is relative to that frame, and eventFilter does the
    // tracking.
    if (!frameGuard_)
        TrackNormalBounds();
}

void TFBasic::resizeEvent(QResizeEvent *E)
{
    QDialog::resizeEvent(E);
    if (!frameGuard_)
        TrackNormalBounds();
}

bool TFBasic::eventFilter(QObject *Watched, QEvent *E)
{
    if (frameGuard_ && Watched == frameGuard_.data()) {
        switch (E->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            TrackNormalBounds();
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(Watched, E);
}
