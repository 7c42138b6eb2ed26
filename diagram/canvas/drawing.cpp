/*
 * Draws a diagram page with Qt and keeps its elements in step with a grammar. TDQtCanvas turns the
 * elements' drawing calls into QPainter calls; TDrawing is the widget that owns the elements and
 * shares Context (grammar, style, geometry, device transform, listeners) with them. Items runs
 * from back to front. Painting takes Items, then relation lines, then inter constraints, and hit
 * tests search backwards through that order. Mouse events go to the deepest element under the
 * point and return through its handlers. Without both a grammar and a cache the page is Detached
 * and element clicks do nothing.
 */
#include "diagram/canvas/drawing.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEvent>
#include <algorithm>
#include <cmath>

#include "diagram/elements/fact.h"
#include "diagram/elements/interconstraint.h"
#include "diagram/elements/label.h"
#include "engine/fileheader.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "ui/uitext.h"

QColor TDQtCanvas::ToQColor(uint32_t colour)
{
    // The top bit marks an index into the system colours instead of a colour value; 0x80000008,
    // for example, gives black.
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
    // Red sits in the lowest byte and blue in the third, the reverse of the usual RGB notation:
    // 0xFF8000 comes out as red 0, green 128, blue 255.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

QFont TDQtCanvas::ToQFont(const TFont &font, int resolution)
{
    QFont f(ToQ(font.Name));
    // Converts points to pixels at the given resolution, so 9 points at 96 give 12. A negative
    // size counts by its magnitude, and the floor of 1 is there because Qt rejects a pixel size of
    // 0.
    f.setPixelSize(std::max(1, RoundEven(std::abs(font.Size) * double(resolution) / 72.0)));
    f.setBold(font.Style & fsBold);
    f.setItalic(font.Style & fsItalic);
    f.setUnderline(font.Style & fsUnderline);
    f.setStrikeOut(font.Style & fsStrikeOut);
    if (font.Pitch == fpFixed)
        f.setFixedPitch(true);
    return f;
}

// Brings the painter in line with the pen and brush fields. Every drawing call starts with it,
// since callers just set the fields and the painter may still hold the state of an earlier call.
void TDQtCanvas::Prepare()
{
    QPen pen(ToQColor(PenColour));
    pen.setWidth(std::max(PenWidth, 1));
    // Flat caps end a line exactly at its end point and mitred joins keep corners square; Qt's
    // defaults would do neither.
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

// The right and bottom edges are exclusive. The fill is done separately, and the brush is then
// cleared so that the outline does not fill again.
void TDQtCanvas::Rectangle(int left, int top, int right, int bottom)
{
    Prepare();
    if (!BrushClear)
        Painter.fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), ToQColor(BrushColour));
    Painter.setBrush(Qt::NoBrush);
    // Qt's outline reaches one pixel further than the rectangle it is given. For 0, 0, 10, 10 the
    // fill covers pixels 0 to 9; the rectangle is cut to 9 by 9 so that the outline ends on pixel
    // 9 as well.
    Painter.drawRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).adjusted(0, 0, -1, -1));
}

void TDQtCanvas::Ellipse(int left, int top, int right, int bottom)
{
    Prepare();
    // Shrunk by one for the same reason as in Rectangle, but here the brush set by Prepare does
    // the filling.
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
    // Text takes the font's colour and not the pen's; the next drawing call sets the pen again
    // through Prepare.
    Painter.setPen(ToQColor(Font.Color));
    QFontMetrics fm(Painter.font());
    // The caller gives the top of the text while Qt wants the baseline, hence the added ascent.
    Painter.drawText(x, y + fm.ascent(), ToQ(text));
}

void TDQtCanvas::TextRect(int left, int top, int right, int bottom, int x, int y, const std::string &text)
{
    Painter.save();
    // Intersecting keeps a clip that is already in force; the save and restore around it end the
    // narrower clip after this one text.
    Painter.setClipRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), Qt::IntersectClip);
    TextOut(x, y, text);
    Painter.restore();
}

int TDQtTextMetrics::TextWidth(const TFont &Font, const std::string &Text)
{
    // Measured at a fixed 96 whatever device is painted on, through the same ToQFont the canvas
    // draws with, so layout does not change with the output.
    return QFontMetrics(TDQtCanvas::ToQFont(Font, 96)).horizontalAdvance(ToQ(Text));
}

int TDQtTextMetrics::TextHeight(const TFont &Font, const std::string &)
{
    return QFontMetrics(TDQtCanvas::ToQFont(Font, 96)).height();
}

namespace {

// Additions and look-ups by name both cut with this, so a name that is too long still finds the
// element that was made from it.
std::string Cut60(const std::string &s) { return s.size() > MaxOTFTName ? s.substr(0, MaxOTFTName) : s; }

// The hourglass while a bulk operation runs, restored on every way out.
struct Hourglass {
    // Qt keeps override cursors on a stack, so nested bulk operations each push and pop their own.
    Hourglass() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QGuiApplication::restoreOverrideCursor(); }
    Hourglass(const Hourglass &) = delete;
    Hourglass &operator=(const Hourglass &) = delete;
};

// Sets a flag for a scope and puts the old value back.
struct Raise {
    bool &Flag;
    bool Old;
    // Nesting works because the old value is kept: an inner Raise puts back true, and only the
    // outermost one returns the flag to false.
    explicit Raise(bool &flag) : Flag(flag), Old(flag) { Flag = true; }
    ~Raise() { Flag = Old; }
    Raise(const Raise &) = delete;
    Raise &operator=(const Raise &) = delete;
};

} // namespace

// The OTFT elements' notices: the relation bookkeeping's part, then the drawing's.
struct TDrawing::OTFTNotices : TDOTFTListener {
    TDrawing &D;
    explicit OTFTNotices(TDrawing &d) : D(d) {}
    void AddOTFT(TDOTFT *e) override { D.Relations->AddOTFT(e); }
    void RemoveOTFT(TDOTFT *e) override { D.Relations->RemoveOTFT(e); }
    void OTFTMoved(TDOTFT *e) override { D.Relations->OTFTMoved(e); }
    void NotifyOTFTAdded(TDOTFT *e) override { D.NotifyOTFTAdded(e); }
    void NotifyOTFTRemoved(TDOTFT *e) override { D.NotifyOTFTRemoved(e); }
};

TDrawing::TDrawing(QWidget *parent, int pageWidth, int pageHeight, bool preview, TMG *ig, TExpCache *expCache)
    : QWidget(parent), TDragBox(pageWidth, pageHeight)
{
    Context.Preview = preview;
    Context.Style = &Style;
    Context.Metrics = &Metrics;
    Context.Page = this;
    Context.Services = this;
    Selection.Drawing = this;
    // paintEvent fills the whole widget in white itself, so Qt need not do so first.
    setAutoFillBackground(false);
    // Without tracking, move events arrive only while a button is held down.
    setMouseTracking(false);

    Header = std::make_unique<TIGDHeader>();
    Header->Created = Now();
    Context.IG = ig;
    Context.ExpCache = expCache;
    // Both are needed; with just one of them the page counts as detached.
    Context.Detached = !ig || !expCache;
    Relations = std::make_unique<TDRelations>(Context);
    Relations->Host = this;
    Notices = std::make_unique<OTFTNotices>(*this);
    // The listeners are set before elements are created, so that their notices have somewhere to
    // go.
    Context.OTFTListener = Notices.get();
    Context.RoleListener = Relations.get();

    // 37 is the zoom at which the factor 37 / zoom in Print becomes 1.
    Style.SetZoom(preview ? 49 : 37);
    Style.SetDefaults();
    Style.Name = "Default Style";
    // There are no elements or panels yet, so this call sets only the fonts and the geometry.
    SetZoom(Style.Zoom);

    Context.Device = TDDeviceTransform{};
    Context.Device.FontResolution = ScreenPPIX;
    Context.Device.PenWidth = 1;
    DevicePPIX = ScreenPPIX;
    DevicePPIY = ScreenPPIY;

    InterConstraints = std::make_unique<TDInterConstraints>(Context, Relations.get());
    // Relations keeps a plain pointer to the inter constraints; the destructor clears it when they
    // are freed.
    Relations->InterConstraints = InterConstraints.get();

    // Created in this order, each hidden at the top left; every one sends itself to the back.
    InfoPanel = TDIGInfo::Create(nullptr, Context).release();
    // Items owns the panel through its base class, while InfoPanel remains as a borrowed pointer
    // for showing and refreshing it. The other three panels are handled alike.
    Items.insert(Items.begin(), std::unique_ptr<TDGraphicContainer>(InfoPanel));
    DataTypesPanel = TDDataTypes::Create(nullptr, Context).release();
    Items.insert(Items.begin(), std::unique_ptr<TDGraphicContainer>(DataTypesPanel));
    SubTypesPanel = TDSubTypes::Create(nullptr, Context).release();
    Items.insert(Items.begin(), std::unique_ptr<TDGraphicContainer>(SubTypesPanel));
    SubSetsPanel = TDSubSets::Create(nullptr, Context).release();
    Items.insert(Items.begin(), std::unique_ptr<TDGraphicContainer>(SubSetsPanel));
    for (TDGraphicContainer *p : {static_cast<TDGraphicContainer *>(InfoPanel), static_cast<TDGraphicContainer *>(DataTypesPanel),
                                  static_cast<TDGraphicContainer *>(SubTypesPanel), static_cast<TDGraphicContainer *>(SubSetsPanel)}) {
        p->Visible = false;
        p->MoveTo(0, 0);
    }

    if (!Context.Detached) {
        InterConstraints->Rebuild();
        if (ig->Header) {
            Header->Author = ig->Header->Author;
            Header->Description = ig->Header->Description;
        }
        RefreshInfoPanels();
    }
    Interactive = !Context.Detached;

    Timer.setInterval(TimerInterval);
    connect(&Timer, &QTimer::timeout, this, [this] {
        TimerTick();
        update();
    });
    // The timer runs only between a call with true and the next one with false; each tick also
    // repaints.
    OnTimerChanged = [this](bool on) {
        if (on)
            Timer.start();
        else
            Timer.stop();
    };
    // A second call with the same rectangle hides the outline, and a call with another one moves
    // it there without hiding it first.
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
    // The callbacks are dropped first, so that freeing the elements below no longer reaches the
    // owner of the drawing.
    DrawOutline = nullptr;
    OnTimerChanged = nullptr;
    OnOTFTAdded = OnOTFTRemoved = nullptr;
    Grabbed = nullptr;
    ClearElements();
    Selection.Clear();
    RoleSelection.Clear();
    // Inter constraints and lines point at the role boxes of what is left; they go first.
    InterConstraints.reset();
    Relations->InterConstraints = nullptr;
    while (!Items.empty())
        Items.pop_back();
    // Freed after Items, because OTFTNotices passes each removal on to Relations without a null
    // test.
    Relations.reset();
    Context.OTFTListener = nullptr;
    Context.RoleListener = nullptr;
}

// ---- elements

bool TDrawing::IsPanel(const TDGraphicContainer *e) const
{
    return e && (e == SubSetsPanel || e == DataTypesPanel || e == SubTypesPanel || e == InfoPanel);
}

// The four panels do not count. SetZoom and ApplyStyle use this to skip their work on an empty
// page, where Items still holds the panels.
bool TDrawing::HasComponents() const
{
    for (auto &e : Items)
        if (!IsPanel(e.get()))
            return true;
    return (Relations && !Relations->Lines.empty()) || (InterConstraints && !InterConstraints->Items.empty());
}

void TDrawing::BindElementHandlers(TDGraphicContainer &e)
{
    // In a preview a press just reports which part was clicked; nothing can be dragged, so move
    // and release have no handler.
    if (Context.Preview) {
        e.OnMouseDown = [this](TDGraphicContainer *s, TDMouseButton, TDShiftState, int, int) { PreviewMouseDown(s); };
        e.OnMouseMove = nullptr;
        e.OnMouseUp = nullptr;
        return;
    }
    e.OnMouseDown = [this](TDGraphicContainer *s, TDMouseButton b, TDShiftState sh, int x, int y) {
        ElementMouseDown(s, b, sh, x, y);
    };
    e.OnMouseMove = [this](TDGraphicContainer *s, TDShiftState sh, int x, int y) { ElementMouseMove(s, sh, x, y); };
    e.OnMouseUp = [this](TDGraphicContainer *s, TDMouseButton b, TDShiftState sh, int x, int y) {
        ElementMouseUp(s, b, sh, x, y);
    };
}

void TDrawing::SendToBack(TDGraphicContainer &e)
{
    // Index 0 is painted first and therefore lies at the back.
    auto it = std::find_if(Items.begin(), Items.end(), [&](auto &p) { return p.get() == &e; });
    if (it == Items.end() || it == Items.begin())
        return;
    // The element is held here while the vector closes the gap and opens one at the front, so it
    // is moved and not destroyed.
    std::unique_ptr<TDGraphicContainer> keep = std::move(*it);
    Items.erase(it);
    Items.insert(Items.begin(), std::move(keep));
    update();
}

void TDrawing::FreeItem(TDGraphicContainer *e)
{
    auto it = std::find_if(Items.begin(), Items.end(), [&](auto &p) { return p.get() == e; });
    if (it == Items.end())
        return;
    // Grabbed must not outlive its element. It is dropped here if it is the element itself or has
    // already gone; a part of the element is caught by the second test, after the parts have been
    // freed.
    if (Grabbed && (Grabbed == e || !Holds(Grabbed)))
        Grabbed = nullptr;
    // Takes over ownership, so that code called back from the destructor finds Items without the
    // dying element.
    std::unique_ptr<TDGraphicContainer> gone = std::move(*it);
    Items.erase(it); // out of the list before its destructor runs
    gone.reset();
    if (Grabbed && !Holds(Grabbed))
        Grabbed = nullptr;
    update();
}

void TDrawing::DeselectAllDots()
{
    if (Relations)
        Relations->DeselectAllDots();
}

void TDrawing::SelectDotsOfMarkedRoles(TDPageElement *e)
{
    if (Relations)
        Relations->SelectDotsOfMarkedRoles(e);
}

void TDrawing::FreeElement(TDPageElement *e)
{
    if (auto *g = dynamic_cast<TDGraphicContainer *>(e))
        FreeItem(g);
}

void TDrawing::FreeHidden(TDOTFT *e)
{
    // With Preview raised, NotifyOTFTRemoved returns at once: the owner is not told and the role
    // selection stays. The element therefore has to be taken out of Selection here.
    Raise preview(Context.Preview);
    Selection.Remove(e);
    FreeItem(e);
}

// Visits the top-level elements in painting order, from back to front. The hit tests rely on this
// order when they walk the collected list from its end.
template <class F> void TDrawing::ForEachTop(F f) const
{
    for (auto &e : Items)
        f(e.get());
    if (Relations)
        for (auto &l : Relations->Lines)
            for (TDGraphicContainer *i : l->Items())
                f(i);
    if (InterConstraints)
        for (auto &c : InterConstraints->Items)
            f(c.get());
}

// Searches all elements and their parts, depth first. It compares addresses and does not
// dereference e, so it can also be asked about an element that has been freed.
bool TDrawing::Holds(const TDGraphicContainer *e) const
{
    std::function<bool(const TDGraphicContainer *)> in = [&](const TDGraphicContainer *c) {
        if (c == e)
            return true;
        for (auto &k : c->Elements())
            if (in(k.get()))
                return true;
        return false;
    };
    bool found = false;
    ForEachTop([&](TDGraphicContainer *t) { found = found || in(t); });
    return found;
}

void TDrawing::AttachIG(TMG *ig, TExpCache *expCache)
{
    // A page that was detached so far had no live selection to give up. Passing null for either
    // argument detaches the page again.
    if (!Context.Detached)
        DeselectAll();
    Context.IG = ig;
    Context.ExpCache = expCache;
    Context.Detached = !ig || !expCache;
    if (!Context.Detached) {
        InterConstraints->Rebuild();
        RefreshInfoPanels();
    }
    Interactive = !Context.Detached;
    update();
}

void TDrawing::Clear()
{
    ClearElements();
    // Puts the middle of the page in the middle of the window: a page 10,000 wide in a window of
    // 800 scrolls to 5,000 - 400 = 4,600.
    SetHorzPosition(PageWidth() / 2 - ClientWidth() / 2);
    SetVertPosition(PageHeight() / 2 - ClientHeight() / 2);
    Header->Created = Now();
    RefreshInfoPanels();
}

void TDrawing::ClearElements()
{
    Hourglass wait;
    // Emptied before the elements go, as both selections refer to elements that are about to be
    // freed.
    Selection.Clear();
    RoleSelection.Clear();
    // Text blocks go with the elements: a cleared diagram keeps none of its contents.
    for (int i = int(Items.size()) - 1; i >= 0; --i) {
        // The loop runs from the highest index down, so an erase in FreeItem does not shift
        // entries still to be visited. The panels are neither of the two kinds and stay.
        TDGraphicContainer *e = Items[std::size_t(i)].get();
        if (dynamic_cast<TDOTFT *>(e) || dynamic_cast<TDTextBlock *>(e))
            FreeItem(e);
    }
    Modified = true;
}

int TDrawing::CountOTFTs() const
{
    return int(std::count_if(Items.begin(), Items.end(), [](auto &e) { return dynamic_cast<TDOTFT *>(e.get()); }));
}

int TDrawing::CountTextBlocks() const
{
    return int(
        std::count_if(Items.begin(), Items.end(), [](auto &e) { return dynamic_cast<TDTextBlock *>(e.get()); }));
}

TDOTFT *TDrawing::FindOTFTById(int32_t igId) const
{
    for (auto &e : Items)
        if (auto *o = dynamic_cast<TDOTFT *>(e.get()); o && o->IGId == igId)
            return o;
    return nullptr;
}

TDOTFT *TDrawing::FindOTFTByName(const std::string &name) const
{
    const std::string n = Cut60(name);
    for (auto &e : Items)
        if (auto *o = dynamic_cast<TDOTFT *>(e.get()); o && o->Name == n)
            return o;
    return nullptr;
}

TDRole *TDrawing::FindRoleOfFact(const std::string &factName, int32_t roleNumber) const
{
    // Null if the name is not on the page or belongs to an element that is not a fact; the cast
    // passes a null on as null.
    auto *f = dynamic_cast<TDFact *>(FindOTFTByName(factName));
    return f ? f->FindRole(roleNumber) : nullptr;
}

// The grammar decides the class of the element: kind 1 a fact, 2 a nominalised fact, 3 a label.
// The flag means collapsed for kind 2, no value constraint for kind 3, and nothing for kind 1. An
// unknown name gives null and leaves the page as it was.
TDOTFT *TDrawing::AddOTFT(const std::string &name, int x, int y, bool flag)
{
    const std::string n = Cut60(name);
    TIntOFType *o = Context.IG && Context.IG->OFTypes ? Context.IG->OFTypes->FindByName(n) : nullptr;
    if (!o)
        return nullptr;
    switch (o->Kind) {
    case 1:
        return AddFact(n, x, y);
    case 2:
        return AddNomFact(n, x, y, flag);
    case 3:
        return AddLabel(n, x, y, flag);
    default:
        return nullptr;
    }
}

TDFact *TDrawing::AddFact(const std::string &name, int x, int y)
{
    Modified = true;
    const std::string n = Cut60(name);
    // A preview gets a sample element, made without asking for the real type.
    TDFact *e = Context.Preview ? Add(TDFact::CreateSampleFact(n, false, false, nullptr, Context, x, y))
                                : Add(TDFact::CreateFact(n, nullptr, Context, x, y));
    update();
    return e;
}

TDNomFact *TDrawing::AddNomFact(const std::string &name, int x, int y, bool collapsed)
{
    Modified = true;
    const std::string n = Cut60(name);
    TDNomFact *e =
        Context.Preview ? Add(TDNomFact::CreateNominalizedSample(n, false, false, nullptr, Context, x, y, collapsed))
                        : Add(TDNomFact::CreateNominalized(n, nullptr, Context, x, y, collapsed));
    update();
    return e;
}

TDLabel *TDrawing::AddLabel(const std::string &name, int x, int y, bool noValueConstraint)
{
    Modified = true;
    const std::string n = Cut60(name);
    TDLabel *e = Context.Preview ? Add(TDOTFT::MakeSample<TDLabel>(n, nullptr, Context, x, y))
                                 : Add(TDLabel::CreateLabel(n, nullptr, Context, x, y, noValueConstraint));
    update();
    return e;
}

void TDrawing::AddInterConstraint(std::unique_ptr<TDInterConstraint> element)
{
    // Needs at least two selected roles; with fewer, the element is freed on return, since this
    // method owns it.
    if (!element || RoleSelection.Count() < 2)
        return;
    InterConstraints->Add(std::move(element));
    // The constraint is added first and then told to each selected role box; selected entries that
    // are not role boxes are passed over. Positions are worked out once all are known.
    for (int i = 0; i < RoleSelection.Count(); ++i)
        if (auto *box = dynamic_cast<TDRole *>(RoleSelection.Role(i)))
            InterConstraints->RoleAdded(box);
    InterConstraints->RepositionAll();
    update();
}

void TDrawing::NotifyOTFTAdded(TDOTFT *e)
{
    if (Context.Preview)
        return;
    if (OnOTFTAdded)
        OnOTFTAdded(e);
}

void TDrawing::NotifyOTFTRemoved(TDOTFT *e)
{
    if (Context.Preview)
        return;
    if (OnOTFTRemoved)
        OnOTFTRemoved(e);
    // The role selection is emptied as a whole because it may contain roles of the element that
    // goes; from Selection only the element itself is taken.
    RoleSelection.Clear();
    Selection.Remove(e);
}

// ---- synchronisation

void TDrawing::ResyncOTFT(const TIntOFType &record, bool force)
{
    // Found by its link number and not by name, so a type that was renamed in the grammar still
    // leads to its element.
    TDOTFT *e = FindOTFTById(record.SyncLink);
    if (!e)
        return;
    // The result is a grade of change. Up to syncSize the element is updated in place; anything
    // above that makes a rebuild necessary.
    const uint8_t r = e->Synchronize();
    if (r <= syncSize) {
        if (force) {
            e->ForceSynchronize();
            e->UpdateAllContents();
            e->MoveCenterTo(e->ElementCenterX(), e->ElementCenterY());
            Modified = true;
        } else if (r == syncContents) {
            e->UpdateAllContents();
            Modified = true;
        } else if (r == syncSize) {
            e->UpdateAllContents();
            e->MoveCenterTo(e->ElementCenterX(), e->ElementCenterY());
            Modified = true;
        }
        update();
        return;
    }
    // Rebuild at the old centre, keeping a fact type element's display settings and role order.
    Modified = true;
    // Read now, because the element no longer exists after FreeHidden.
    const int x = e->ElementCenterX(), y = e->ElementCenterY();
    std::unique_ptr<TDOTFTConfig> snapshot;
    if (e->IsFactElement()) {
        snapshot = std::make_unique<TDOTFTConfig>();
        snapshot->Take(*e);
    }
    FreeHidden(e);
    const std::string name = record.Name;
    TDOTFT *n = nullptr;
    // The kind comes from the record and not from the old element, so a type whose kind has
    // changed returns as an element of the other class.
    switch (record.Kind) {
    case 2:
        n = AddNomFact(name, x, y, false);
        break;
    case 1:
        n = AddFact(name, x, y);
        break;
    case 3:
        n = AddLabel(name, x, y, false);
        break;
    default:
        break;
    }
    if (!n)
        return;
    // The settings are put back only if the new element is a fact element too; they mean nothing
    // to a label.
    if (snapshot && n->IsFactElement())
        snapshot->Restore(*n);
    n->UpdateAllContents();
    n->MoveCenterTo(n->ElementCenterX(), n->ElementCenterY());
    update();
}

void TDrawing::ResyncFactOfRole(int32_t roleNumber)
{
    TMG *g = Context.IG;
    if (!g || !g->Roles || !g->OFTypes)
        return;
    // Goes from the role to its fact type and on to that type's element; if a link is missing,
    // nothing happens.
    TIntRole *r = g->Roles->FindByNumber(roleNumber);
    TIntOFType *o = r ? g->OFTypes->FindByName(r->PartOfFT) : nullptr;
    if (o)
        ResyncOTFT(*o, false);
}

void TDrawing::RemoveObsolete()
{
    TMG *g = Context.IG;
    for (int i = int(Items.size()) - 1; i >= 0; --i) {
        // Freeing one element may take others out of Items as well, so the index is tested against
        // the present size.
        if (i >= int(Items.size()))
            continue;
        auto *o = dynamic_cast<TDOTFT *>(Items[std::size_t(i)].get());
        // Elements whose link is still in the grammar are kept. Without a grammar the test fails
        // for all of them, and every such element is removed.
        if (!o || (g && g->OFTypes && g->OFTypes->FindBySyncLink(o->IGId)))
            continue;
        FreeHidden(o);
        Modified = true;
    }
}

void TDrawing::RefreshInterConstraints()
{
    InterConstraints->RefreshFromIG();
    update();
}

void TDrawing::UpdateRelations()
{
    Relations->UpdateAll();
    update();
}

void TDrawing::RefreshInfoPanels()
{
    if (Context.Detached)
        return;
    // A refresh also stamps the diagram as modified now, before the info panel takes its texts.
    Header->Modified = Now();
    InfoPanel->UpdateAllContents();
    InfoPanel->CalcLayout();
    DataTypesPanel->Reload();
    SubTypesPanel->Reload();
    SubSetsPanel->Reload();
    update();
}

// ---- selection

void TDrawing::DeselectAll()
{
    Selection.Clear();
    RoleSelection.Clear();
    update();
}

void TDrawing::SelectAll()
{
    auto take = [this](TDGraphicContainer *e) {
        if (e->Visible && e->IsSelectable())
            Selection.Select(e);
    };
    for (auto &e : Items)
        take(e.get());
    // Of a relation line only the connecting dots can be selected here, not the line itself.
    for (auto &l : Relations->Lines)
        for (TDRelationConnectDot *d : l->Dots())
            take(d);
    for (auto &c : InterConstraints->Items)
        take(c.get());
    update();
}

void TDrawing::HideSelected()
{
    {
        Hourglass wait;
        // The panels are hidden and remain in Items, whereas the selected diagram elements are
        // deleted from the page.
        if (Selection.IsSelected(InfoPanel))
            ShowInfo(false);
        if (Selection.IsSelected(DataTypesPanel))
            ShowDataTypes(false);
        if (Selection.IsSelected(SubTypesPanel))
            ShowSubTypes(false);
        if (Selection.IsSelected(SubSetsPanel))
            ShowSubSets(false);
        Selection.DeleteSelectedOTFTs();
        Selection.Clear();
        RoleSelection.Clear();
    }
    Modified = true;
    update();
}

// ---- zoom and style

void TDrawing::SetZoomGeometry(int value)
{
    // The floor keeps fonts and geometry from shrinking to nothing, and both get the same value so
    // that they stay in proportion.
    const int z = std::max(value, 4);
    Style.ScaleFonts(int16_t(z));
    Context.Geometry.SetZoomUnit(z);
}

void TDrawing::SetZoomUnit(int value, bool relayout)
{
    Modified = true;
    SetZoomGeometry(value <= 0 ? 1 : value);
    Zoom = value;
    // With relayout off only the unit changes and the elements stay where they are, for a caller
    // that places them itself.
    if (relayout) {
        ApplyStyle();
        Relations->RelayoutAll();
        InterConstraints->RepositionAll();
    }
    update();
}

// Changes the zoom and moves the elements with it, so that what lies in the middle of the window
// keeps its place and the rest spreads out or draws in around it.
void TDrawing::SetZoom(int value)
{
    Hourglass wait;
    Raise zooming(Context.Zooming);
    // The view centre in page coordinates, taken before ScrollHome changes the scroll position.
    const int cx = width() / 2 + HorzPosition(), cy = height() / 2 + VertPosition();
    const int unit = Context.Geometry.ZoomUnit <= 0 ? 1 : Context.Geometry.ZoomUnit;
    // Worked out from the old unit, so it must come before SetZoomGeometry; going from 37 to 74
    // gives a factor of 2.
    const double factor = double(value) / unit;
    SetZoomGeometry(value);
    Zoom = value;
    // Scaled about the view centre; positions stay on the page, where a large factor far from the
    // centre would otherwise run off it.
    auto scale = [&](TDGraphicContainer *e) {
        // The centre is read before the contents are updated, as the new fonts change the
        // element's size.
        const int x = e->ElementCenterX(), y = e->ElementCenterY();
        e->UpdateAllContents();
        const int hw = e->Width / 2, hh = e->Height / 2;
        // With factor 2 and the view centre at 500, an element at 600 goes to 700. The limits keep
        // it whole on the page; the max keeps the upper limit from falling below the lower one
        // when the element is wider than the page.
        const int nx = std::clamp(RoundEven(factor * (x - cx)) + cx, hw, std::max(hw, PageWidth() - e->Width + hw));
        const int ny = std::clamp(RoundEven(factor * (y - cy)) + cy, hh, std::max(hh, PageHeight() - e->Height + hh));
        e->MoveCenterTo(nx, ny);
    };
    if (HasComponents()) {
        ScrollHome();
        for (auto &e : Items)
            if (!IsPanel(e.get()))
                scale(e.get());
        for (auto &l : Relations->Lines) {
            for (TDRelationConnectDot *d : l->Dots())
                scale(d);
            if (l->Totality)
                scale(l->Totality);
            if (l->SubstRule)
                scale(l->SubstRule);
        }
        // A constraint that positions itself only needs new contents, as RepositionAll places it
        // below; one moved by hand is scaled like the rest.
        for (auto &c : InterConstraints->Items) {
            if (c->AutoPosition)
                c->UpdateAllContents();
            else
                scale(c.get());
        }
    }
    // The null test is for the call from the constructor, made before the panels exist. Hidden
    // panels are left alone, since ShowPanel places them when they appear.
    for (TDGraphicContainer *p : {static_cast<TDGraphicContainer *>(SubSetsPanel), static_cast<TDGraphicContainer *>(DataTypesPanel),
                                  static_cast<TDGraphicContainer *>(SubTypesPanel), static_cast<TDGraphicContainer *>(InfoPanel)})
        if (p && p->Visible)
            scale(p);
    // Comes after the scaling, because the lines run between elements that have to be in their new
    // places.
    if (Relations)
        Relations->RelayoutAll();
    if (InterConstraints)
        InterConstraints->RepositionAll();
    update();
}

void TDrawing::ApplyStyle()
{
    if (!HasComponents())
        return;
    Hourglass wait;
    Raise zooming(Context.Zooming);
    Modified = true;
    for (auto &item : Items) {
        TDGraphicContainer *e = item.get();
        // The centre is kept, so an element that changes size grows or shrinks evenly around it.
        const int x = e->ElementCenterX(), y = e->ElementCenterY();
        if (auto *f = dynamic_cast<TDFact *>(e)) {
            // Each setting has its own flag: the style overrides only what the element follows,
            // and choices made for a single element survive.
            if (f->FollowsExpressions)
                f->SetShowExpressions(Style.DisplayExpressions);
            if (f->FollowsTuples)
                f->SetShowTuples(Style.DisplayTuples);
            if (f->FollowsNamePosition)
                f->SetNamePosition(Style.FactNamePosition);
            if (f->FollowsLineColour)
                f->SetLineColour(Style.LineColour);
        }
        e->UpdateAllContents();
        e->MoveCenterTo(x, y);
    }
    update();
}

void TDrawing::Align(uint8_t horizontal, uint8_t vertical)
{
    {
        Hourglass wait;
        Selection.Align(horizontal, vertical);
    }
    update();
}

// ---- panels and header

void TDrawing::ShowPanel(TDGraphicContainer *panel, bool &flag, bool visible, int y)
{
    // Asking for the present state does nothing, so a panel that is already visible does not jump
    // back to the window's corner.
    if (flag == visible)
        return;
    flag = visible;
    if (!panel)
        return;
    // A panel appears at the top left of what is visible, lowered by y. During loading it is not
    // moved, so it keeps the position it has.
    if (visible && !Loading)
        panel->MoveTo(HorzPosition(), VertPosition() + y);
    panel->Visible = visible;
    if (visible)
        panel->UpdateAllContents();
    update();
}

// The four panels get different offsets, so they do not cover each other's top edge when all are
// shown.
void TDrawing::ShowInfo(bool visible) { ShowPanel(InfoPanel, InfoShown, visible, 0); }
void TDrawing::ShowDataTypes(bool visible) { ShowPanel(DataTypesPanel, DataTypesShown, visible, 100); }
void TDrawing::ShowSubTypes(bool visible) { ShowPanel(SubTypesPanel, SubTypesShown, visible, 170); }
void TDrawing::ShowSubSets(bool visible) { ShowPanel(SubSetsPanel, SubSetsShown, visible, 200); }

void TDrawing::SetTitle(const std::string &title) { Header->Name = title; }
std::string TDrawing::GetTitle() const { return Header->Name; }
TDateTime TDrawing::GetCreated() const { return Header->Created; }
TDateTime TDrawing::GetModified() const { return Header->Modified; }
std::string TDrawing::GetAuthor() const { return Header->Author; }
std::string TDrawing::GetIGFileName() const { return Header->IGFileName; }
std::string TDrawing::GetDescription() const { return Header->Description; }

std::string TDrawing::DateTimeText(TDateTime t) const
{
    // Days since 30 December 1899, the fraction the time of day.
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    // A day has 86,400,000 milliseconds, so 1.5 gives 129,600,000 and lands on noon of 31 December
    // 1899. Rounding absorbs the small error of the fraction.
    const QDateTime at = base.addMSecs(qint64(std::llround(t * 86400000.0)));
    return FromQ(QLocale().toString(at, QLocale::ShortFormat));
}

// ---- painting

TDRect TDrawing::GetExtent() const
{
    // Tells whether the bounds hold an element yet. Starting from zeros alone would always pull
    // the page's corner into the result.
    bool any = false;
    int l = 0, t = 0, r = 0, b = 0;
    auto add = [&](const TDGraphicContainer *e) {
        if (!e->Visible || !e->IsSelectable())
            return;
        const TDRect x = e->GetExtent();
        if (!any) {
            l = x.Left, t = x.Top, r = x.Right(), b = x.Bottom();
            any = true;
        } else {
            l = std::min(l, x.Left), t = std::min(t, x.Top), r = std::max(r, x.Right()), b = std::max(b, x.Bottom());
        }
    };
    for (auto &e : Items)
        add(e.get());
    if (Relations)
        for (auto &line : Relations->Lines)
            for (TDRelationConnectDot *d : line->Dots())
                add(d);
    if (InterConstraints)
        for (auto &c : InterConstraints->Items)
            add(c.get());
    // Turns the edges into a position and a size: elements spanning 10, 10 to 50, 40 and 30, 5 to
    // 90, 20 give left 10, top 5, width 80, height 35.
    return any ? TDRect{l, t, r - l, b - t} : TDRect{};
}

void TDrawing::CenterDrawing()
{
    const TDRect r = GetExtent();
    ScrollCenterTo(r.Left + r.Width / 2, r.Top + r.Height / 2);
    update();
}

void TDrawing::PaintAll(TDCanvas &canvas, const TDPrintTarget *target)
{
    // Only a printer can be aborted. The question is put before each element, so a cancelled job
    // stops between two elements.
    auto aborted = [&] { return target && target->IsPrinter && target->Aborted && target->Aborted(); };
    for (auto &e : Items) {
        if (aborted())
            return;
        e->DrawAll(canvas);
        if (auto *o = dynamic_cast<TDOTFT *>(e.get()); o && OnPaintOTFT)
            OnPaintOTFT(o);
    }
    if (Relations)
        for (auto &l : Relations->Lines) {
            if (aborted())
                return;
            l->DrawAll(canvas);
        }
    if (InterConstraints)
        for (auto &c : InterConstraints->Items) {
            if (aborted())
                return;
            c->DrawAll(canvas);
        }
}

void TDrawing::PaintTo(QPainter &painter, const TDPrintTarget *target)
{
    // For this scope the elements send their coordinates through the device transform; the screen
    // painting in paintEvent leaves it off.
    Raise device(Context.Device.DeviceMode);
    TDQtCanvas canvas(painter, Context.Device.PenWidth);
    PaintAll(canvas, target);
}

// Paints the diagram at the given scale, on request fitted to the page and centred. The scale is
// passed by reference: after fitting, the caller gets back the value that was really used.
void TDrawing::Print(double &scale, bool center, bool fitToPage, int x, int y, QPainter &painter,
                     const TDPrintTarget &target)
{
    const TDDeviceTransform saved = Context.Device;
    const int savedPPIX = DevicePPIX, savedPPIY = DevicePPIY;
    struct Restore {
        TDrawing &D;
        const TDDeviceTransform &T;
        int X, Y;
        // Runs on every way out, the aborted one included, so the screen does not go on with the
        // printer's resolution and offsets.
        ~Restore()
        {
            D.Context.Device = T;
            D.Context.Device.PrinterMode = false;
            D.DevicePPIX = X;
            D.DevicePPIY = Y;
        }
    } restore{*this, saved, savedPPIX, savedPPIY};

    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    DevicePPIX = target.PPIX;
    DevicePPIY = target.PPIY;
    TDDeviceTransform &d = Context.Device;
    d.PrinterMode = target.IsPrinter;
    const double z = Context.Geometry.ZoomUnit;
    // The factor 37 / z takes the screen zoom out again. At zoom 74 the coordinates are twice as
    // large and the factor is one half, so the print has the same size at any zoom. With s = 1 and
    // 600 dots per inch the font resolution is then 300.
    auto setScale = [&](double s) {
        d.FontResolution = RoundEven(s * DevicePPIX * 37 / z);
        d.ScaleX = s * DevicePPIX / ScreenPPIX * 37 / z;
        d.ScaleY = s * DevicePPIY / ScreenPPIY * 37 / z;
    };
    int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    const TDRect r = GetExtent();
    // Finds the device edges of the diagram without an offset. It works on a copy, so the
    // transform in use keeps its own offsets and mode.
    auto measure = [&] {
        TDDeviceTransform m = d;
        m.OffsetX = m.OffsetY = 0;
        m.DeviceMode = true;
        x1 = m.X(r.Left), x2 = m.X(r.Right());
        y1 = m.Y(r.Top), y2 = m.Y(r.Bottom());
    };
    // An empty diagram has nothing to fit: the scale stays.
    if (fitToPage && !r.Empty()) {
        setScale(scale);
        measure();
        // Keeps the divisions below from a zero width or height, which rounding can cause for a
        // very small diagram.
        if (x2 > x1 && y2 > y1) {
            const double fx = double(target.PageWidth) / (x2 - x1);
            const double fy = double(target.PageHeight) / (y2 - y1);
            // The smaller ratio wins, so both directions fit: 4,800 by 6,400 for a diagram of
            // 2,400 by 1,600 gives 2 and 4, and the scale doubles.
            scale *= std::min(fx, fy);
        }
    }
    // Applied again, since fitting may have changed the scale; the edges are then measured anew
    // for the offsets.
    setScale(scale);
    d.PenWidth = RoundEven(scale * 2);
    measure();
    if (center) {
        // On a page 4,800 wide, edges at 200 and 2,600 give 2,400 - 1,200 - 200 = 1,000, so the
        // diagram runs from 1,200 to 3,600 with equal margins.
        d.OffsetX = (target.PageWidth / 2 - (x2 - x1) / 2) - x1;
        d.OffsetY = (target.PageHeight / 2 - (y2 - y1) / 2) - y1;
    } else {
        // Subtracting the diagram's own edge puts its top left corner, and not the page's, at x
        // and y.
        d.OffsetX = x - x1;
        d.OffsetY = y - y1;
    }
    if (target.IsPrinter && target.Aborted && target.Aborted())
        return;
    PaintTo(painter, &target);
}

std::vector<TDPageElement *> TDrawing::PageElements() const
{
    std::vector<TDPageElement *> v;
    for (auto &e : Items)
        v.push_back(e.get());
    if (Relations)
        for (auto &l : Relations->Lines)
            for (TDRelationConnectDot *d : l->Dots())
                v.push_back(d);
    if (InterConstraints)
        for (auto &c : InterConstraints->Items)
            v.push_back(c.get());
    return v;
}

// Takes window coordinates and looks only at the outer rectangles of top-level elements, from the
// front backwards. DeepElementAt also looks at the parts and at their true shapes.
TDGraphicContainer *TDrawing::ElementAt(int x, int y) const
{
    std::vector<TDGraphicContainer *> tops;
    ForEachTop([&](TDGraphicContainer *e) { tops.push_back(e); });
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        TDGraphicContainer *e = *it;
        TDRect r = ClientBounds(*e);
        if (e->Visible && x >= r.Left && y >= r.Top && x < r.Right() && y < r.Bottom())
            return e;
    }
    return nullptr;
}

TDGraphicContainer *TDrawing::DeepElementAt(int x, int y) const
{
    // Elements hold page coordinates, so the scroll position is added to the point in the window.
    const int px = x + HorzPosition(), py = y + VertPosition();
    // The rectangle is a cheap first test; ContainsPoint then decides by shape, in coordinates
    // relative to the element.
    auto takes = [&](TDGraphicContainer *e) {
        return px >= e->Left && py >= e->Top && px < e->Left + e->Width && py < e->Top + e->Height &&
               e->ContainsPoint(px - e->Left, py - e->Top);
    };
    // Parts may lie outside their owner (a name above its row): the last visible part that takes
    // the point, depth first, else the element itself.
    std::function<TDGraphicContainer *(TDGraphicContainer *)> down = [&](TDGraphicContainer *e) -> TDGraphicContainer * {
        auto &kids = e->Elements();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            TDGraphicContainer *k = it->get();
            // Skipping a hidden part skips everything inside it too.
            if (!k->Visible)
                continue;
            if (TDGraphicContainer *d = down(k))
                return d;
            if (takes(k))
                return k;
        }
        return nullptr;
    };
    std::vector<TDGraphicContainer *> tops;
    ForEachTop([&](TDGraphicContainer *e) { tops.push_back(e); });
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        TDGraphicContainer *e = *it;
        if (!e->Visible)
            continue;
        if (TDGraphicContainer *d = down(e))
            return d;
        if (takes(e))
            return e;
    }
    return nullptr;
}

// ---- mouse

void TDrawing::ElementMouseDown(TDPageElement *sender, TDMouseButton button, TDShiftState shift, int x, int y)
{
    if (Context.Detached)
        return;
    Modified = true;
    // A right press on the element's shape opens the menu, but not in the middle of a drag. Beside
    // the shape it goes on to the drag box like any other press.
    if (button == TDMouseButton::Right && sender && sender->ContainsPoint(x, y) && !Dragging()) {
        RightClickedElement = sender;
        if (ElementPopup) {
            const TDRect r = ClientBounds(*sender);
            // The handlers get coordinates relative to the element; the popup needs them relative
            // to the window.
            ElementPopup(sender, r.Left + x, r.Top + y);
        }
        return;
    }
    TDragBox::ElementMouseDown(sender, button, shift, x, y);
}

void TDrawing::ElementMouseMove(TDPageElement *sender, TDShiftState shift, int x, int y)
{
    if (Context.Detached)
        return;
    TDragBox::ElementMouseMove(sender, shift, x, y);
}

void TDrawing::ElementMouseUp(TDPageElement *sender, TDMouseButton button, TDShiftState shift, int x, int y)
{
    if (Context.Detached)
        return;
    TDragBox::ElementMouseUp(sender, button, shift, x, y);
}

void TDrawing::PreviewMouseDown(TDGraphicContainer *sender)
{
    // Only these kinds of part report a click in a preview. ClickedElement is set before the
    // callback, which can then read it.
    if (dynamic_cast<TDTextLine *>(sender) || dynamic_cast<TDSentences *>(sender) ||
        dynamic_cast<TDRoleTuples *>(sender) || dynamic_cast<TDTuples *>(sender) ||
        dynamic_cast<TDSubstRule *>(sender)) {
        ClickedElement = sender;
        if (OnPreviewClick)
            OnPreviewClick(sender);
    }
}

void TDrawing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // Shifts the painter by the scroll position, so the elements can draw in page coordinates.
    p.translate(-HorzPosition(), -VertPosition());
    TDQtCanvas canvas(p, 1);
    PaintAll(canvas, nullptr);
    // The outline is kept in window coordinates and must not be shifted. Painted last, it lies
    // above the elements.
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
    // Buttons other than right and middle count as the left one.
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
    // These are the buttons held at the time of the event; on a release, the button just let go is
    // no longer among them.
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
    // The deepest element under the point takes the press and hands it up to its owners.
    Grabbed = DeepElementAt(p.x(), p.y());
    if (Grabbed) {
        // The press is turned into coordinates relative to the grabbed element, as its handler
        // expects.
        const TDRect r = ClientBounds(*Grabbed);
        if (Context.Preview) // the sample parts only tell which was clicked
            PreviewMouseDown(Grabbed);
        else if (Grabbed->OnMouseDown)
            Grabbed->OnMouseDown(Grabbed, ButtonOf(ev->button()), ShiftOf(ev), p.x() - r.Left, p.y() - r.Top);
        // The handler may have deleted the element it was called for, so it is looked up again
        // before later moves use it.
        if (Grabbed && !Holds(Grabbed))
            Grabbed = nullptr;
    } else if (OnMouseDown)
        OnMouseDown(this, ButtonOf(ev->button()), ShiftOf(ev), p.x(), p.y());
    if (Relations)
        Relations->FreeReleased();
    update();
}

void TDrawing::mouseMoveEvent(QMouseEvent *ev)
{
    const QPoint p = ev->position().toPoint();
    // Moves go to the element that took the press, even when the pointer has left it, so a drag is
    // not lost.
    if (Grabbed) {
        const TDRect r = ClientBounds(*Grabbed);
        if (Grabbed->OnMouseMove)
            Grabbed->OnMouseMove(Grabbed, ShiftOf(ev), p.x() - r.Left, p.y() - r.Top);
    } else if (OnMouseMove)
        OnMouseMove(this, ShiftOf(ev), p.x(), p.y());
}

void TDrawing::mouseReleaseEvent(QMouseEvent *ev)
{
    const QPoint p = ev->position().toPoint();
    if (Grabbed) {
        TDGraphicContainer *g = Grabbed;
        // Cleared before the handler runs: the grab ends here, and nothing is left pointing at the
        // element if the handler deletes it.
        Grabbed = nullptr;
        const TDRect r = ClientBounds(*g);
        if (g->OnMouseUp)
            g->OnMouseUp(g, ButtonOf(ev->button()), ShiftOf(ev), p.x() - r.Left, p.y() - r.Top);
    } else if (OnMouseUp)
        OnMouseUp(this, ButtonOf(ev->button()), ShiftOf(ev), p.x(), p.y());
    update();
}
