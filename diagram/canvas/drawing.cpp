#include "diagram/canvas/drawing.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <algorithm>
#include <cmath>

#include "ui/uitext.h"

QColor TDQtCanvas::ToQColor(uint32_t colour)
{
    if (colour & 0x80000000u) {
        // System colours: the window background and window text of the palette.
        switch (colour & 0xFFu) {
        case 5:
            return QColor(Qt::white);
        case 8:
            return QColor(Qt::black);
        default:
            return QColor(Qt::gray);
        }
    }
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

QFont TDQtCanvas::ToQFont(const TFont &font, int resolution)
{
    QFont f(ToQ(font.Name));
    f.setPixelSize(std::max(1, RoundEven(std::abs(font.Size) * double(resolution) / 72.0)));
    f.setBold(font.Style & fsBold);
    f.setItalic(font.Style & fsItalic);
    f.setUnderline(font.Style & fsUnderline);
    f.setStrikeOut(font.Style & fsStrikeOut);
    if (font.Pitch == fpFixed)
        f.setFixedPitch(true);
    return f;
}

void TDQtCanvas::Prepare()
{
    QPen pen(ToQColor(PenColour));
    pen.setWidth(std::max(PenWidth, 1));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (PenStyle == psDot)
        pen.setStyle(Qt::DotLine);
    else if (PenStyle == psDash)
        pen.setStyle(Qt::DashLine);
    Painter.setPen(pen);
    Painter.setBrush(BrushClear ? QBrush(Qt::NoBrush) : QBrush(ToQColor(BrushColour)));
}

void TDQtCanvas::Line(int x1, int y1, int x2, int y2)
{
    Prepare();
    Painter.drawLine(x1, y1, x2, y2);
}

void TDQtCanvas::Rectangle(int left, int top, int right, int bottom)
{
    Prepare();
    if (!BrushClear)
        Painter.fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), ToQColor(BrushColour));
    Painter.setBrush(Qt::NoBrush);
    Painter.drawRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).adjusted(0, 0, -1, -1));
}

void TDQtCanvas::Ellipse(int left, int top, int right, int bottom)
{
    Prepare();
    Painter.drawEllipse(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).adjusted(0, 0, -1, -1));
}

void TDQtCanvas::Polygon(const TDPoint *points, int count)
{
    Prepare();
    QPolygon poly;
    for (int i = 0; i < count; ++i)
        poly << QPoint(points[i].X, points[i].Y);
    Painter.drawPolygon(poly);
}

void TDQtCanvas::TextOut(int x, int y, const std::string &text)
{
    Prepare();
    Painter.setFont(ToQFont(Font, FontResolution));
    Painter.setPen(ToQColor(Font.Color));
    QFontMetrics fm(Painter.font());
    Painter.drawText(x, y + fm.ascent(), ToQ(text));
}

void TDQtCanvas::TextRect(int left, int top, int right, int bottom, int x, int y, const std::string &text)
{
    Painter.save();
    Painter.setClipRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), Qt::IntersectClip);
    TextOut(x, y, text);
    Painter.restore();
}

int TDQtTextMetrics::TextWidth(const TFont &Font, const std::string &Text)
{
    return QFontMetrics(TDQtCanvas::ToQFont(Font, 96)).horizontalAdvance(ToQ(Text));
}

int TDQtTextMetrics::TextHeight(const TFont &Font, const std::string &)
{
    return QFontMetrics(TDQtCanvas::ToQFont(Font, 96)).height();
}

TDrawing::TDrawing(QWidget *parent, int pageWidth, int pageHeight, bool preview)
    : QWidget(parent), TDragBox(pageWidth, pageHeight)
{
    Context.Preview = preview;
    Context.Style = &Style;
    Context.Metrics = &Metrics;
    Context.Page = this;
    setAutoFillBackground(false);
    setMouseTracking(false);
    Style.SetZoom(preview ? 49 : 37);
    Style.SetDefaults();
    Style.Name = "Default Style";
    SetZoomGeometry(Style.Zoom);
    Zoom = Style.Zoom;
    Timer.setInterval(TimerInterval);
    connect(&Timer, &QTimer::timeout, this, [this] {
        TimerTick();
        update();
    });
    OnTimerChanged = [this](bool on) {
        if (on)
            Timer.start();
        else
            Timer.stop();
    };
    DrawOutline = [this](const TDRect &r) {
        // Reversible: drawing at the shown place erases it.
        if (OutlineShown && r == Outline)
            OutlineShown = false;
        else {
            Outline = r;
            OutlineShown = true;
        }
        update();
    };
    SetClientSize(width(), height());
}

TDrawing::~TDrawing()
{
    DrawOutline = nullptr;
    OnTimerChanged = nullptr;
}

void TDrawing::SetZoomGeometry(int value)
{
    Context.Geometry.SetZoomUnit(value);
}

void TDrawing::SetZoomUnit(int value)
{
    Modified = true;
    SetZoomGeometry(value);
    Zoom = value;
}

void TDrawing::SetZoom(int value)
{
    Context.Zooming = true;
    const int cx = width() / 2 + HorzPosition(), cy = height() / 2 + VertPosition();
    const int unit = Context.Geometry.ZoomUnit <= 0 ? 1 : Context.Geometry.ZoomUnit;
    const double factor = double(value) / unit;
    SetZoomGeometry(value);
    Zoom = value;
    if (!Items.empty()) {
        ScrollHome();
        for (auto &e : Items) {
            int x = e->ElementCenterX(), y = e->ElementCenterY();
            e->UpdateAllContents();
            // Positions stay on the page: a large factor far from the centre would otherwise run off it.
            const int hw = e->Width / 2, hh = e->Height / 2;
            int nx = std::clamp(RoundEven(factor * (x - cx)) + cx, hw, std::max(hw, PageWidth() - e->Width + hw));
            int ny = std::clamp(RoundEven(factor * (y - cy)) + cy, hh, std::max(hh, PageHeight() - e->Height + hh));
            e->MoveCenterTo(nx, ny);
        }
    }
    Context.Zooming = false;
    update();
}

void TDrawing::Align(uint8_t horizontal, uint8_t vertical)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    Selection.Align(horizontal, vertical);
    update();
}

void TDrawing::PaintTo(QPainter &painter)
{
    Context.Device.DeviceMode = true;
    TDQtCanvas canvas(painter, Context.Device.PenWidth);
    for (auto &e : Items)
        e->DrawAll(canvas);
    Context.Device.DeviceMode = false;
}

TDRect TDrawing::GetExtent() const
{
    bool any = false;
    int l = 0, t = 0, r = 0, b = 0;
    for (auto &e : Items) {
        if (!e->Visible)
            continue;
        TDRect x = e->GetExtent();
        if (!any) {
            l = x.Left, t = x.Top, r = x.Right(), b = x.Bottom();
            any = true;
        } else {
            l = std::min(l, x.Left), t = std::min(t, x.Top), r = std::max(r, x.Right()), b = std::max(b, x.Bottom());
        }
    }
    return any ? TDRect{l, t, r - l, b - t} : TDRect{};
}

std::vector<TDPageElement *> TDrawing::PageElements() const
{
    std::vector<TDPageElement *> v;
    for (auto &e : Items)
        v.push_back(e.get());
    return v;
}

TDGraphicContainer *TDrawing::ElementAt(int x, int y) const
{
    for (auto it = Items.rbegin(); it != Items.rend(); ++it) {
        TDGraphicContainer *e = it->get();
        TDRect r = ClientBounds(*e);
        if (e->Visible && x >= r.Left && y >= r.Top && x < r.Right() && y < r.Bottom())
            return e;
    }
    return nullptr;
}

void TDrawing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.translate(-HorzPosition(), -VertPosition());
    TDQtCanvas canvas(p, 1);
    for (auto &e : Items)
        e->DrawAll(canvas);
    p.resetTransform();
    if (OutlineShown && !Outline.Empty()) {
        QPen pen(Qt::black);
        pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(Outline.Left, Outline.Top, Outline.Width - 1, Outline.Height - 1);
    }
}

void TDrawing::resizeEvent(QResizeEvent *)
{
    SetClientSize(width(), height());
}

namespace {
TDMouseButton ButtonOf(Qt::MouseButton b)
{
    return b == Qt::RightButton ? TDMouseButton::Right : b == Qt::MiddleButton ? TDMouseButton::Middle : TDMouseButton::Left;
}
TDShiftState ShiftOf(const QMouseEvent *e)
{
    TDShiftState s = 0;
    auto m = e->modifiers();
    if (m & Qt::ShiftModifier)
        s |= ssShift;
    if (m & Qt::ControlModifier)
        s |= ssCtrl;
    if (m & Qt::AltModifier)
        s |= ssAlt;
    if (e->buttons() & Qt::LeftButton)
        s |= ssLeft;
    if (e->buttons() & Qt::RightButton)
        s |= ssRight;
    if (e->buttons() & Qt::MiddleButton)
        s |= ssMiddle;
    return s;
}
} // namespace

void TDrawing::mousePressEvent(QMouseEvent *ev)
{
    const QPoint p = ev->position().toPoint();
    Grabbed = ElementAt(p.x(), p.y());
    if (Grabbed) {
        TDRect r = ClientBounds(*Grabbed);
        ElementMouseDown(Grabbed, ButtonOf(ev->button()), ShiftOf(ev), p.x() - r.Left, p.y() - r.Top);
    } else if (OnMouseDown)
        OnMouseDown(this, ButtonOf(ev->button()), ShiftOf(ev), p.x(), p.y());
    update();
}

void TDrawing::mouseMoveEvent(QMouseEvent *ev)
{
    const QPoint p = ev->position().toPoint();
    if (Grabbed) {
        TDRect r = ClientBounds(*Grabbed);
        ElementMouseMove(Grabbed, ShiftOf(ev), p.x() - r.Left, p.y() - r.Top);
    } else if (OnMouseMove)
        OnMouseMove(this, ShiftOf(ev), p.x(), p.y());
}

void TDrawing::mouseReleaseEvent(QMouseEvent *ev)
{
    const QPoint p = ev->position().toPoint();
    if (Grabbed) {
        TDRect r = ClientBounds(*Grabbed);
        ElementMouseUp(Grabbed, ButtonOf(ev->button()), ShiftOf(ev), p.x() - r.Left, p.y() - r.Top);
        Grabbed = nullptr;
    } else if (OnMouseUp)
        OnMouseUp(this, ButtonOf(ev->button()), ShiftOf(ev), p.x(), p.y());
    update();
}
