/*
 * Runs a frameless tool window that paints its own caption and handles the mouse on its close and
 * roll buttons. The constructor takes sizes from the shared metrics and loads the button images;
 * Loaded then places the window, sets its frame and margins, records the designed height and
 * leaves it rolled up. Painting and hit testing use the same rectangle methods, so a button reacts
 * where it is drawn. Ready is false until Loaded and during the steps of a roll; meanwhile the
 * caption is not painted, its parts are not hit and a new roll is refused.
 */
#include "ui/tinycap.h"

#include <QApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include "engine/forms/formutil.h"
#include "ui/resources.h"
#include "ui/uiservices.h"

// Read at construction for the image names and later for the button places and title, so set it
// before a palette is created.
bool WindowsNewLook = true;

void InitWindowsNewLook(uint16_t VersionWord)
{
    // The comparison is strict: 0x5F02 itself still gives the old look, 0x5F03 the new one.
    WindowsNewLook = VersionWord > 0x5F02;
}

// Fills in the caption height on the first call that finds it 0, using 20 when there is no
// application or the style gives no positive height. A value set through the returned reference is
// kept, because the style is asked just for 0.
TTinyMetrics &TinyMetrics()
{
    static TTinyMetrics m;
    if (m.CaptionCY == 0) {
        int h = 0;
        if (QApplication::instance() && QApplication::style())
            h = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
        m.CaptionCY = h > 0 ? h : 20;
    }
    return m;
}

namespace {

// Tops are 30 pixels apart so that palettes at their default places do not share a top, except 200
// and 201. The result -1 tells Loaded to keep the designed top.
int DefaultTop(int16_t WindowID)
{
    switch (WindowID) {
    case 200:
    case 201:
        return 50;
    case 202:
        return 80;
    case 203:
        return 110;
    case 204:
        return 140;
    case 205:
        return 170;
    default:
        return -1;
    }
}

// Takes edges with right and bottom exclusive, while QRect takes a size: edges 1, 1, 199, 15 give
// a rectangle of 198 by 14.
QRect WinRect(int L, int T, int R, int B)
{
    return QRect(L, T, R - L, B - T);
}

const QColor ActiveCaption(0, 0, 128);
const QColor ActiveCaptionText(255, 255, 255);
const QColor InactiveCaption(128, 128, 128);
const QColor InactiveCaptionText(192, 192, 192);
const QColor BtnFace(192, 192, 192);
const QColor BtnShadow(128, 128, 128);
const QColor BtnHighlight(255, 255, 255);

QString SmallFontFamily()
{
    return QApplication::font().family();
}

} // namespace

TTinyCaptionBox::TTinyCaptionBox(QWidget *AOwner, int16_t AWindowID, TFormBorderStyle ABorderStyle)
    : TFBasic(AOwner, AWindowID), BorderStyle(ABorderStyle)
{
    Ready = false;
    const TTinyMetrics &m = TinyMetrics();
    BorderX = m.BorderCX;
    BorderY = m.BorderCY;
    // Integer arithmetic: a system caption of 20 with a border of 1 gives 20 * 75 / 100 - 1 = 14.
    CaptionHeight = static_cast<int16_t>(m.CaptionCY * 75 / 100 - BorderY);
    RolledUp = true;
    Rollable = true;
    PressedButton = 0;
    PressedShown = false;
    const char *names[3] = {"CLOSE", "UP", "DOWN"};
    for (int i = 0; i < 3; ++i) {
        // The array order is what DrawButton relies on: 0 close, 1 up, 2 down. A name comes out as
        // BTN_ROLLUPNEW_BMP or BTN_ROLLUP_BMP, and a missing image becomes a null pixmap, which
        // leaves the button with its bevel alone.
        std::string name = std::string("BTN_ROLL") + names[i] + (WindowsNewLook ? "NEW_BMP" : "_BMP");
        try {
            Bitmaps[i] = WithOliveTransparent(TResBitmap::CreateFromResource(name));
        } catch (const EResNotFound &) {
            Bitmaps[i] = QPixmap();
        }
    }
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setMouseTracking(false);
}

TTinyCaptionBox::~TTinyCaptionBox()
{
    // Hidden first, so that rolling back to full height is not seen. If Loaded has not run, Ready
    // is false and RollDown returns at once.
    hide();
    SetRolledUp(false);
    for (QPixmap &b : Bitmaps)
        b = QPixmap();
}

void TTinyCaptionBox::Loaded()
{
    TFBasic::Loaded();
    QRect b = Bounds();
    // A corner at or before the origin on both axes means that neither the design nor a stored
    // placement gave a position. The right edge then comes from the MDI frame window, else the
    // main form, else the screen, else 640.
    if (b.left() <= 0 && b.top() <= 0) {
        QWidget *main = nullptr;
        if (TMDIFrame *f = MDIFrame())
            main = f->FrameWindow();
        if (!main)
            main = MainFormWidget();
        int right;
        if (main)
            right = main->geometry().left() + main->geometry().width();
        else if (QScreen *s = screen())
            right = s->geometry().width();
        else
            right = 640;
        int top = DefaultTop(WindowID);
        b.moveTo(right - b.width() - 20, top >= 0 ? top : b.top());
        SetBounds(b);
    }
    // The rest of the construction, which follows the restore.
    switch (BorderStyle) {
    case bsSizeable:
        FrameX = TinyMetrics().FrameCX;
        FrameY = TinyMetrics().FrameCY;
        break;
    case bsDialog:
        FrameX = TinyMetrics().DlgFrameCX;
        FrameY = TinyMetrics().DlgFrameCY;
        break;
    default:
        FrameX = BorderX;
        FrameY = BorderY;
        break;
    }
    QFont f(SmallFontFamily());
    f.setPointSize(8);
    setFont(f);
    UpdateMargins();
    // The window is sized by its designed bounds and by rolling, not by its layout's minimum.
    if (layout())
        layout()->setSizeConstraint(QLayout::SetNoConstraint);
    Ready = true;
    RollPanel = findChild<QWidget *>(QStringLiteral("PanelRoll_UpAndDown"));
    // The full height has to be read before the next line shrinks the window to its caption.
    // RolledUp is already true from the constructor, so state and size agree from here on.
    UnrolledHeight = static_cast<int16_t>(FormFrame()->height());
    FormFrame()->resize(FormFrame()->width(), CaptionHeight + BorderY);
    TrackNormalBounds();
}

void TTinyCaptionBox::UpdateMargins()
{
    // Contents start below the caption: a frame of 1 and a caption of 14 give a top margin of 15.
    setContentsMargins(FrameX, FrameY + CaptionHeight, FrameX, FrameY);
}

void TTinyCaptionBox::ApplyTrackingLimits()
{
    // The height limit applies to the user's sizing only (MinTrackHeight): rolling goes below it.
    QWidget *f = FormFrame();
    // A minimum height of 0 lets the window shrink to its caption. A maximum of 0 or less means no
    // limit.
    f->setMinimumSize(MinWidth, 0);
    f->setMaximumSize(MaxWidth > 0 ? MaxWidth : QWIDGETSIZE_MAX, MaxHeight > 0 ? MaxHeight : QWIDGETSIZE_MAX);
}

int TTinyCaptionBox::MinTrackHeight() const
{
    // With a caption of 14 and a border of 1 this is 15 when rolled up and 75 when rolled down.
    return RolledUp ? CaptionHeight + BorderY : CaptionHeight + BorderY + 60;
}

QRect TTinyCaptionBox::CaptionRect() const
{
    return WinRect(FrameX, FrameY, width() - FrameX, FrameY + CaptionHeight);
}

QRect TTinyCaptionBox::CloseButtonRect() const
{
    QRect c = CaptionRect();
    int k = Rollable ? 1 : 0;
    int capR = c.x() + c.width(), capB = c.y() + c.height();
    // In the new look the button is at the right end, in the old look at the left. The bottom edge
    // stays one pixel above the caption's, leaving room for the line drawn there.
    if (WindowsNewLook)
        return WinRect(capR - CaptionHeight + k, c.y(), capR + k, capB - 1);
    return WinRect(c.x() - k, c.y(), c.x() + CaptionHeight - k, capB - 1);
}

// In the new look this lies one button width left of the close button; in the old look it takes
// the right end. The rectangle is returned even when the window is not rollable, so callers test
// Rollable themselves.
QRect TTinyCaptionBox::RollButtonRect() const
{
    QRect c = CaptionRect();
    int k = Rollable ? 1 : 0;
    int capR = c.x() + c.width(), capB = c.y() + c.height();
    if (WindowsNewLook)
        return WinRect(capR - 2 * CaptionHeight + k, c.y(), capR - CaptionHeight + k, capB - 1);
    return WinRect(capR - CaptionHeight + k, c.y(), capR + k, capB - 1);
}

int TTinyCaptionBox::HitTest(const QPoint &P) const
{
    if (Ready) {
        // Both buttons lie on the caption, so they are tested before it; the other way round a
        // click on them would count as caption.
        if (CloseButtonRect().contains(P))
            return HTSYSMENU;
        if (Rollable && RollButtonRect().contains(P))
            return HTMINBUTTON;
        if (CaptionRect().contains(P))
            return HTCAPTION;
    }
    return rect().contains(P) ? HTCLIENT : HTNOWHERE;
}

void TTinyCaptionBox::DrawButton(QPainter &P, const QRect &R, int Kind, bool Pressed) const
{
    // Kind: 0 close, 1 roll.
    P.fillRect(R, BtnFace);
    QPoint tl = R.topLeft(), br = R.bottomRight();
    P.setPen(Pressed ? BtnShadow : BtnHighlight);
    P.drawLine(tl.x(), tl.y(), br.x(), tl.y());
    P.drawLine(tl.x(), tl.y(), tl.x(), br.y());
    P.setPen(Pressed ? BtnHighlight : QColor(Qt::black));
    P.drawLine(br.x(), tl.y(), br.x(), br.y());
    P.drawLine(tl.x(), br.y(), br.x(), br.y());
    // The roll button shows what a click will do: the down image while rolled up, the up image
    // while rolled down.
    const QPixmap &img = Kind == 0 ? Bitmaps[0] : (RolledUp ? Bitmaps[2] : Bitmaps[1]);
    if (!img.isNull()) {
        int x = R.x() + (R.width() - img.width()) / 2 + (Pressed ? 1 : 0);
        int y = R.y() + (R.height() - img.height()) / 2 + (Pressed ? 1 : 0);
        P.drawPixmap(x, y, img);
    }
}

QImage TTinyCaptionBox::CaptionImage(bool Active) const
{
    QRect c = CaptionRect();
    int w = std::max(1, c.width());
    // Without the roll button the image is taller by the border, 15 rows instead of 14, and ends
    // in two lines instead of one.
    int h = std::max(1, c.height() + (Rollable ? 0 : BorderY));
    QImage img(w, h, QImage::Format_RGB32);
    QColor bg = Active ? ActiveCaption : InactiveCaption;
    QColor fg = Active ? ActiveCaptionText : InactiveCaptionText;
    img.fill(bg);
    QPainter p(&img);
    QFont f(SmallFontFamily());
    f.setPixelSize(std::max(1, CaptionHeight - 2 * BorderY));
    p.setFont(f);
    p.setPen(fg);
    QString text = windowTitle();
    QRect textRect(0, 0, w, h - 1);
    int x = WindowsNewLook ? 3 : (w - p.fontMetrics().horizontalAdvance(text)) / 2;
    p.setClipRect(textRect);
    p.drawText(QRect(x, 0, w - x, h - 1), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    p.setClipping(false);
    // Button rectangles are in window coordinates and the image starts inside the frame, so x 186
    // becomes 185 with a frame of 1. The buttons are drawn after the title and cover a long one.
    QPoint off(-FrameX, -FrameY);
    DrawButton(p, CloseButtonRect().translated(off), 0, PressedButton == HTSYSMENU && PressedShown);
    if (Rollable)
        DrawButton(p, RollButtonRect().translated(off), 1, PressedButton == HTMINBUTTON && PressedShown);
    if (Rollable) {
        p.setPen(Qt::black);
        p.drawLine(0, h - 1, w - 1, h - 1);
    } else {
        p.setPen(BtnFace);
        p.drawLine(0, h - 2, w - 1, h - 2);
        p.setPen(BtnShadow);
        p.drawLine(0, h - 1, w - 1, h - 1);
    }
    return img;
}

void TTinyCaptionBox::PaintCaption(bool Active)
{
    captionActive_ = Active;
    // Includes the border row below the caption, which the image of a window that is not rollable
    // also covers.
    update(CaptionRect().adjusted(0, 0, 0, BorderY));
}

void TTinyCaptionBox::paintEvent(QPaintEvent *E)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    // Frame: a thin black border, with a button-face band for the thicker frames.
    if (FrameX > BorderX || FrameY > BorderY)
        p.fillRect(rect(), BtnFace);
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (FrameX > BorderX || FrameY > BorderY)
        p.fillRect(rect().adjusted(FrameX, FrameY, -FrameX, -FrameY), palette().color(QPalette::Window));
    if (Ready) {
        bool active = captionActive_ || isActiveWindow() || hasFocus() || isAncestorOf(QApplication::focusWidget());
        p.drawImage(FrameX, FrameY, CaptionImage(active));
    }
}

void TTinyCaptionBox::changeEvent(QEvent *E)
{
    TFBasic::changeEvent(E);
    if (E->type() == QEvent::ActivationChange && Ready)
        PaintCaption(isActiveWindow());
    else if (E->type() == QEvent::WindowTitleChange && Ready)
        update();
}

void TTinyCaptionBox::mousePressEvent(QMouseEvent *E)
{
    if (E->button() != Qt::LeftButton) {
        TFBasic::mousePressEvent(E);
        return;
    }
    int hit = HitTest(E->position().toPoint());
    if (hit == HTSYSMENU || (Rollable && hit == HTMINBUTTON)) {
        PressedButton = hit;
        PressedShown = true;
        update();
        E->accept();
        return;
    }
    PressedButton = 0;
    if (hit == HTCAPTION) {
        E->accept();
        // The window system is asked to do the move; if it declines, the move is followed here.
        // moveOffset_ is the pointer's distance from the frame's corner, which mouseMoveEvent
        // keeps constant.
        if (windowHandle() && windowHandle()->startSystemMove())
            return;
        moving_ = true;
        moveOffset_ = E->globalPosition().toPoint() - FormFrame()->pos();
        return;
    }
    TFBasic::mousePressEvent(E);
}

void TTinyCaptionBox::mouseMoveEvent(QMouseEvent *E)
{
    if (Ready && PressedButton != 0) {
        // The button looks pressed just while the pointer is over it, but PressedButton stays set,
        // so coming back presses it again.
        bool over = HitTest(E->position().toPoint()) == PressedButton;
        if (over != PressedShown) {
            PressedShown = over;
            update();
        }
        return;
    }
    if (moving_) {
        FormFrame()->move(E->globalPosition().toPoint() - moveOffset_);
        return;
    }
    TFBasic::mouseMoveEvent(E);
}

void TTinyCaptionBox::mouseReleaseEvent(QMouseEvent *E)
{
    if (moving_ && E->button() == Qt::LeftButton) {
        moving_ = false;
        return;
    }
    if (Ready && PressedButton != 0 && E->button() == Qt::LeftButton) {
        // Brings PressedShown up to the release position. The pressed state is then cleared before
        // the action runs, so that a repaint during closing or rolling draws the button up.
        mouseMoveEvent(E);
        int pressed = PressedButton;
        PressedButton = 0;
        PressedShown = false;
        update();
        if (HitTest(E->position().toPoint()) == pressed) {
            // Exceptions must not pass through Qt's event handling, so they are turned over to the
            // form handlers here.
            try {
                if (pressed == HTSYSMENU)
                    FormClose();
                else
                    SetRolledUp(!RolledUp);
            } catch (const std::exception &e) {
                HandleFormException(e);
            } catch (...) {
                HandleUnknownFormException();
            }
        }
        return;
    }
    TFBasic::mouseReleaseEvent(E);
}

void TTinyCaptionBox::SetHeightStep(int H)
{
    QWidget *f = FormFrame();
    f->resize(f->width(), H);
    // repaint draws at once; update would merge the steps into one paint after the roll.
    if (f->isVisible())
        f->repaint();
}

void TTinyCaptionBox::SetRolledUp(bool Value)
{
    if (Value == RolledUp)
        return;
    if (Value)
        RollUp();
    else
        RollDown();
}

void TTinyCaptionBox::RollUp()
{
    if (RolledUp || !Ready)
        return;
    if (RollPanel)
        RollPanel->hide();
    Ready = false;
    // Taken before the first step, so a height the user gave the window is the one it later rolls
    // down to.
    UnrolledHeight = static_cast<int16_t>(FormFrame()->height());
    RolledUp = true;
    int h = FormFrame()->height();
    // From 200 this steps through 180, 160 and so on to 20, and stops there because 20 is not
    // above 35.
    while (CaptionHeight + BorderY + 20 < h) {
        h -= 20;
        SetHeightStep(h);
    }
    // Set before the last step, so that its repaint draws the caption again.
    Ready = true;
    SetHeightStep(CaptionHeight + BorderY);
    TrackNormalBounds();
}

// Does not return when the window is already down, because SetUnrolledHeight uses it to apply a
// new height.
void TTinyCaptionBox::RollDown()
{
    if (!Ready)
        return;
    if (RollPanel)
        RollPanel->hide();
    Ready = false;
    RolledUp = false;
    int h = FormFrame()->height();
    // From 15 to 200 the steps are 35, 55 and so on to 195, then the exact height follows. A
    // target below the current height skips the loop and is set directly.
    while (h < UnrolledHeight - 20) {
        h += 20;
        SetHeightStep(h);
    }
    Ready = true;
    SetHeightStep(UnrolledHeight);
    if (RollPanel)
        RollPanel->show();
    TrackNormalBounds();
}

// Changes the button places and hits but not the rolled state: a window that is rolled up stays
// so.
void TTinyCaptionBox::SetRollable(bool Value)
{
    if (Value == Rollable)
        return;
    Rollable = Value;
    QRect b = Bounds();
    SetBounds(b);
    update();
}

void TTinyCaptionBox::SetUnrolledHeight(int16_t Value)
{
    if (Value == UnrolledHeight)
        return;
    // While rolled up the value is just kept for the next RollDown.
    UnrolledHeight = Value;
    if (!RolledUp)
        RollDown();
}
