/*
 * Draws constraints that span several roles as a small circle, a thin line to each role box that
 * is on the diagram, and a number beside it. The list builds its elements from grammar rows or
 * from a stream, and a role id ties an element's entries to the boxes, which come and go through
 * RoleAdded and RoleRemoved. Reposition is the central step: it takes the visibility from the
 * style, lays out the circle, and then the lines, whose ends depend on where the circle landed. An
 * automatically placed circle shows only while each of its roles has a line. A left press on the
 * circle ends automatic placement until a line is detached or the constraints are hidden.
 */
#include "diagram/elements/interconstraint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "diagram/core/dragbox.h"
#include "diagram/core/drawingconfig.h"
#include "diagram/elements/otft.h"
#include "diagram/elements/recordio.h"
#include "diagram/elements/relation.h"
#include "engine/mdblist.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"

using namespace elementio;

namespace {

// Element record: bounds, Number, three bytes, role count.
constexpr int MinElementRecord = 8 + 2 + 3 + 2;

TDPoint CenterOf(const TDGraphicContainer &e) { return {e.ElementCenterX(), e.ElementCenterY()}; }

// Gives null for a missing box and also when the box's Relation is some other kind of element, so
// callers need a fallback point.
const TDRelation *LineOf(const TDRole *box) { return box ? dynamic_cast<const TDRelation *>(box->Relation) : nullptr; }

} // namespace

// ---- TDConstraintRelation

TDConstraintRelation::TDConstraintRelation(TDRole *roleBox, TDInterConstraint &constraint)
    : TDGraphicContainer(&constraint, constraint.Drawing), RoleBox(roleBox), Constraint(constraint)
{
    BrushClear = true;
    if (TDragBox *page = Drawing.Page) {
        // The line hands its mouse events to the page with itself as the sender. Without a page
        // the handlers stay unset.
        OnMouseDown = [this, page](TDGraphicContainer *, TDMouseButton b, TDShiftState s, int x, int y) {
            page->PassMouseDown(this, b, s, x, y);
        };
        OnMouseMove = [this, page](TDGraphicContainer *, TDShiftState s, int x, int y) {
            page->PassMouseMove(this, s, x, y);
        };
        OnMouseUp = [this, page](TDGraphicContainer *, TDMouseButton b, TDShiftState s, int x, int y) {
            page->PassMouseUp(this, b, s, x, y);
        };
    }
}

// Picks the point on the role box that faces the circle, so the result depends on the circle's
// current bounds as well as on the box. A totality constraint instead ends at the middle of the
// last part of the box's own line, when it has one.
TDPoint TDConstraintRelation::RoleAnchorPoint() const
{
    const TDRole &r = *RoleBox;
    const TDInterConstraint &c = Constraint;
    if (c.ClassId() == idInterMandatory)
        if (const TDRelation *line = LineOf(&r))
            return line->LastPartCenter();
    // The anchor sits a quarter of the width in from the side nearer the circle. For a box at Left
    // 100 with Width 40 that is x = 130 when the circle's centre lies further right, otherwise x =
    // 110.
    const int x = r.ElementCenterX() < c.ElementCenterX() ? r.Left + r.Width - r.Width / 4 : r.Left + r.Width / 4;
    // The tests above and below come before left and right, so a circle placed diagonally from the
    // box gets the top or bottom edge. If the two overlap, the top centre is used.
    if (c.Top + c.Height < r.Top)
        return {x, r.Top};
    if (r.Top + r.Height < c.Top)
        return {x, r.Top + r.Height - 1};
    if (c.Left + c.Width < r.Left)
        return {r.Left, r.Top + r.Height / 4};
    if (r.Left + r.Width < c.Left)
        return {r.Left + r.Width - 1, r.Top + r.Height / 4};
    return {r.ElementCenterX(), r.Top};
}

// Finds the point on the circle's rim in the direction of the box's centre, or of the line part
// for a totality constraint; this is not the anchor itself. With radius 10, circle centre
// (100,100) and target (130,140), dx = 30 and dy = 40 give hx = 6 and hy = 8, so the result is
// (106,107) after the one pixel taken off below the centre.
TDPoint TDConstraintRelation::CircleEndPoint() const
{
    const TDRelation *line = Constraint.ClassId() == idInterMandatory ? LineOf(RoleBox) : nullptr;
    const TDPoint p = line ? line->LastPartCenter() : CenterOf(*RoleBox);
    const int cx = Constraint.ElementCenterX(), cy = Constraint.ElementCenterY();
    const int dx = std::abs(p.X - cx), dy = std::abs(p.Y - cy);
    // A target straight above or below has dx = 0, which would divide by zero, so the right angle
    // is set directly.
    const double a = dx == 0 ? std::numbers::pi / 2 : std::atan(double(dy) / double(dx));
    const int r = Drawing.Geometry.InterCircleRadius;
    const int hx = RoundEven(std::cos(a) * r), hy = RoundEven(std::sin(a) * r);
    return {p.X < cx ? cx - hx : cx + hx, p.Y < cy ? cy - hy : cy + hy - 1};
}

void TDConstraintRelation::CalcLayout()
{
    CircleEnd = CircleEndPoint();
    RoleAnchor = RoleAnchorPoint();
    const TDPoint &a = CircleEnd, &b = RoleAnchor;
    // Width and Height are at least 1, so that an exactly horizontal or vertical line still has an
    // area to draw in.
    SetBounds(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(std::abs(b.X - a.X), 1), std::max(std::abs(b.Y - a.Y), 1));
}

void TDConstraintRelation::Draw(TDCanvas &canvas)
{
    if (!Constraint.Visible || !Constraint.Complete)
        return;
    PrepareCanvas(canvas);
    const TDPoint &a = CircleEnd, &b = RoleAnchor;
    // The bounds have lost which way the line slopes, so the stored ends decide the diagonal. From
    // (10,10) to (30,20) it falls to the right and runs between the top left and bottom right
    // corners; the other slope takes the other two corners.
    if ((a.X < b.X && a.Y < b.Y) || (a.X >= b.X && b.Y < a.Y))
        canvas.Line(ToDeviceX(Width - 1), ToDeviceY(Height), ToDeviceX(0), ToDeviceY(0));
    else
        canvas.Line(ToDeviceX(0), ToDeviceY(Height - 1), ToDeviceX(Width - 1), ToDeviceY(0));
}

void TDConstraintRelation::DragOver(TDGraphicContainer *source, int x, int y, bool &accept)
{
    if (Drawing.Page)
        Drawing.Page->PassDragOver(this, source, x, y, accept);
}

void TDConstraintRelation::DragDrop(TDGraphicContainer *source, int x, int y)
{
    if (Drawing.Page)
        Drawing.Page->PassDragDrop(this, source, x, y);
}

// ---- TDInterConstraint

TDInterConstraint::TDInterConstraint(TDGraphicContainer *owner, TDDrawingContext &drawing)
    : TDGraphicContainer(owner, drawing)
{
    BrushColour = clWindow;
    BrushClear = true;
    if (drawing.Style)
        Font = drawing.Style->Font(sfInterConstraints);
    WireMouse();
}

TDInterConstraint::~TDInterConstraint()
{
    // The lines are children and go with the element; the role data only forget them.
    for (auto it = Roles.rbegin(); it != Roles.rend(); ++it)
        it->Line = nullptr;
    // Takes the element out of the page's selection before it is gone, so that the selection does
    // not keep a pointer to it.
    if (Drawing.Page)
        Drawing.Page->Selection.Remove(this);
}

// Mouse-down goes through CircleMouseDown because a press also changes the placement mode. That
// method tests for the page itself, while the other two handlers are set only when there is one.
void TDInterConstraint::WireMouse()
{
    OnMouseDown = [this](TDGraphicContainer *, TDMouseButton b, TDShiftState s, int x, int y) {
        CircleMouseDown(b, s, x, y);
    };
    if (TDragBox *page = Drawing.Page) {
        OnMouseMove = [this, page](TDGraphicContainer *, TDShiftState s, int x, int y) {
            page->ElementMouseMove(this, s, x, y);
        };
        OnMouseUp = [this, page](TDGraphicContainer *, TDMouseButton b, TDShiftState s, int x, int y) {
            page->ElementMouseUp(this, b, s, x, y);
        };
    }
}

void TDInterConstraint::Init(int16_t number)
{
    Number = number;
    Roles.clear();
    AutoPosition = 1;
    Complete = 0;
    Visible = false;
    // CalcLayout, MoveTo and UpdateContents use NumberLine without a test, so an element from Make
    // must go through Init or Load before any of them runs.
    NumberLine = Adopt(std::make_unique<TDTextLineInterConstraintNr>(number, this, Drawing));
    NumberLine->Visible = false;
}

TDLineHost *TDInterConstraint::Host() const { return List && List->Relations ? List->Relations->Host : nullptr; }

// After a left press CalcLayout no longer centres the circle, even if the mouse never moves.
void TDInterConstraint::CircleMouseDown(TDMouseButton button, TDShiftState shift, int x, int y)
{
    if (Drawing.Page)
        Drawing.Page->ElementMouseDown(this, button, shift, x, y);
    if (button == TDMouseButton::Left)
        AutoPosition = 0;
}

// Fills the first entry that has the box's role id and no line yet; a box the constraint does not
// use is ignored. Nothing is laid out here: Complete, the visibility and the line's ends follow
// with the next Reposition.
void TDInterConstraint::AttachRole(TDRole *box)
{
    for (TDRoleData &rd : Roles) {
        if (rd.RoleId == box->IGRoleId && !rd.Line) {
            rd.Line = Adopt(std::make_unique<TDConstraintRelation>(box, *this));
            return;
        }
    }
}

void TDInterConstraint::DetachRole(TDRole *box)
{
    for (TDRoleData &rd : Roles) {
        // The box itself is compared as well as the id, so removing one box does not take away a
        // line that leads to another box of the same role.
        if (rd.RoleId == box->IGRoleId && rd.Line && rd.Line->RoleBox == box) {
            FreeChild(rd.Line);
            // The pointer must be cleared before SetAutoPosition, which repositions at once and
            // goes through the lines. The entry stays without a line, so the constraint is now
            // incomplete and gets hidden.
            rd.Line = nullptr;
            SetAutoPosition(true);
            return;
        }
    }
}

bool TDInterConstraint::HasLineTo(int32_t roleId) const
{
    return std::any_of(Roles.begin(), Roles.end(),
                       [roleId](const TDRoleData &rd) { return rd.Line && rd.Line->RoleBox->IGRoleId == roleId; });
}

// Switching on places the circle immediately; switching off leaves it where it stands.
void TDInterConstraint::SetAutoPosition(bool value)
{
    AutoPosition = value ? 1 : 0;
    if (value)
        Reposition();
}

void TDInterConstraint::Reposition()
{
    if (Roles.empty())
        return;
    // Visible is set afresh from the style first, because CalcLayout centres only a visible circle
    // and clears the flag again when a role has no line. This is how a constraint hidden as
    // incomplete reappears once its last box is attached.
    Visible = Drawing.Style && Drawing.Style->DisplayInterConstraints;
    CalcLayout();
    for (TDRoleData &rd : Roles)
        if (rd.Line)
            rd.Line->CalcLayout();
}

void TDInterConstraint::CalcLayout()
{
    const int d = 2 * Drawing.Geometry.InterCircleRadius;
    // The size is restored at each layout because an incomplete constraint has had its bounds
    // collapsed to zero.
    Width = Height = d;
    NumberLine->MoveTo(Left + Width, Top);
    if (Roles.empty()) {
        SetBounds(0, 0, 0, 0);
        Complete = 0;
        return;
    }
    // Automatic placement puts the circle at the middle of the rectangle around the anchors, not
    // at their average. The anchors are computed against the circle's position before this layout.
    if (AutoPosition && Visible) {
        Complete = 1;
        int minX = 32767, minY = 32767, maxX = -32767, maxY = -32767;
        for (const TDRoleData &rd : Roles) {
            if (!rd.Line) {
                Complete = 0;
                continue;
            }
            const TDPoint p = rd.Line->RoleAnchorPoint();
            minX = std::min(minX, p.X);
            maxX = std::max(maxX, p.X);
            minY = std::min(minY, p.Y);
            maxY = std::max(maxY, p.Y);
        }
        // One missing line hides the whole constraint: circle, number and the lines that do exist.
        if (!Complete) {
            SetBounds(0, 0, 0, 0);
            Visible = false;
        }
        for (const TDRoleData &rd : Roles)
            if (rd.Line)
                rd.Line->Visible = Visible;
        NumberLine->Visible = Visible;
        if (Visible) {
            // With anchors from x = 100 to x = 201 and a Width of 20, Left becomes 100 + 50 - 10 =
            // 140, which puts the centre at 150.
            SetBounds(minX + (maxX - minX) / 2 - Width / 2, minY + (maxY - minY) / 2 - Height / 2, Width, Height);
            NumberLine->MoveTo(Left + Width, Top);
        }
        return;
    }
    // Reached when the circle was placed by hand or is hidden. The position and Complete stay as
    // they are, and the lines just take over the circle's visibility.
    for (const TDRoleData &rd : Roles)
        if (rd.Line)
            rd.Line->Visible = Visible;
}

void TDInterConstraint::Draw(TDCanvas &canvas)
{
    if (!Visible || !Complete)
        return;
    PrepareCanvas(canvas);
    canvas.Ellipse(ToDeviceX(0), ToDeviceY(0), ToDeviceXEnd(Width), ToDeviceYEnd(Height));
    // The mark comes after the circle, since a marked element's filled circle would otherwise
    // paint over it.
    DrawMark(canvas);
}

// The two placements differ only in rounding: a Width of 20 and a text width of 7 give x = 6 with
// unicityPlacement and x = 7 without. Lacking metrics, the text counts as zero in size and starts
// at the centre.
void TDInterConstraint::DrawCentredText(TDCanvas &canvas, const std::string &text, bool unicityPlacement)
{
    TDTextMetrics *m = Drawing.Metrics;
    const int tw = m ? m->TextWidth(Font, text) : 0, th = m ? m->TextHeight(Font, text) : 0;
    const int x = unicityPlacement ? (Width - tw) / 2 : Width / 2 - tw / 2;
    const int y = unicityPlacement ? (Height - th) / 2 : Height / 2 - th / 2;
    canvas.TextOut(ToDeviceX(x), ToDeviceY(y), text);
}

void TDInterConstraint::MoveTo(int x, int y)
{
    TDGraphicContainer::MoveTo(x, y);
    NumberLine->MoveTo(Left + Width, Top);
    // Brings the lines along. While AutoPosition is still set and the circle is visible, this
    // centres it again, so a move lasts only after the flag has been cleared.
    Reposition();
}

void TDInterConstraint::UpdateContents()
{
    const TDrawingConfiguration *s = Drawing.Style;
    if (s)
        Font = s->Font(sfInterConstraints);
    Visible = s && s->DisplayInterConstraints;
    // Hiding the constraints gives up placement by hand; when shown again, the circles are centred
    // among their roles.
    if (!Visible)
        SetAutoPosition(true);
    NumberLine->Visible = Visible;
    TDGraphicContainer::UpdateContents();
    if (TDLineHost *host = Host())
        host->Repaint(*this);
}

void TDInterConstraint::SetMarked(bool value)
{
    if (value) {
        BrushColour = clAqua;
        BrushClear = false;
    } else {
        BrushColour = clWindow;
        BrushClear = true;
    }
    TDGraphicContainer::SetMarked(value);
    if (TDLineHost *host = Host())
        host->Repaint(*this);
}

void TDInterConstraint::Store(TStream &stream) const
{
    TDGraphicContainer::Store(stream);
    WriteInt16(stream, Number);
    WriteByte(stream, AutoPosition);
    WriteByte(stream, Complete);
    WriteByte(stream, Visible ? 1 : 0);
    // The count is capped at what an int16 holds, and the loop stops at the same limit, so the
    // count written matches the ids that follow. Only role ids are stored, not the lines.
    WriteInt16(stream, int16_t(std::min<std::size_t>(Roles.size(), INT16_MAX)));
    for (std::size_t i = 0; i < Roles.size() && i < std::size_t(INT16_MAX); ++i)
        WriteInt32(stream, Roles[i].RoleId);
}

// Reads the fields in the order Store writes them, into an element fresh from Make, as it adopts a
// new number line. The roles have no lines afterwards; these come when the boxes are offered to
// AttachRole.
void TDInterConstraint::Load(TStream &stream)
{
    TDGraphicContainer::Load(stream);
    Roles.clear();
    Number = ReadInt16(stream);
    AutoPosition = ReadByte(stream);
    Complete = ReadByte(stream);
    Visible = ReadByte(stream) != 0;
    const int16_t m = ReadCount(stream, 4);
    for (int i = 0; i < m; ++i)
        Roles.emplace_back(ReadInt32(stream));
    NumberLine = Adopt(std::make_unique<TDTextLineInterConstraintNr>(Number, this, Drawing));
    NumberLine->Visible = Visible;
    NumberLine->MoveTo(Left + Width, Top);
}

void TDInterConstraint::AddGrammarRole(int32_t roleNumber)
{
    TMG *g = Drawing.IG;
    TIntRole *role = g ? g->Roles->FindByNumber(roleNumber) : nullptr;
    if (!role)
        return;
    // The entry holds the role's SyncLink, not its number, and must be in place before AttachRole,
    // which searches the entries. It is added even when the box is not on the diagram, which keeps
    // the constraint incomplete until the box arrives.
    Roles.emplace_back(role->SyncLink);
    if (TDRole *box = List ? List->FindRoleOfFact(role->PartOfFT, role->RoleNo) : nullptr)
        AttachRole(box);
}

// ---- the kinds

std::unique_ptr<TDInterUnicity> TDInterUnicity::Make(TDInterConstraints &list)
{
    // Plain new is needed because the constructor is protected and out of reach for make_unique.
    // There is no owner element, as the list holds the constraint.
    std::unique_ptr<TDInterUnicity> e(new TDInterUnicity(nullptr, list.Drawing));
    e->List = &list;
    return e;
}

std::unique_ptr<TDInterUnicity> TDInterUnicity::Create(int16_t number, TDInterConstraints &list)
{
    std::unique_ptr<TDInterUnicity> e = Make(list);
    e->Init(number);
    TMG *g = list.Drawing.IG;
    if (g && g->UCs->FindByNumber(uint16_t(number))) {
        TMSearchObj search;
        // The search object carries the position from one call to the next, so each pass yields a
        // further row of the same constraint.
        while (TIntUCPart *row = g->UCParts->FindNextOfUC(search, uint16_t(number)))
            e->AddGrammarRole(row->Role);
    }
    // Waits until all roles are entered, since completeness and the centre depend on the whole
    // set.
    e->Reposition();
    return e;
}

// Obsolete when the constraint is gone, has become one within a single fact type, or no longer
// covers a role that has a line here. Without a grammar there is nothing to compare with, and the
// element stays.
bool TDInterUnicity::IsObsolete()
{
    TMG *g = Drawing.IG;
    if (!g)
        return false;
    if (!g->UCs->FindByNumber(uint16_t(Number)) || g->UCParts->IsIntraUC(uint16_t(Number)))
        return true;
    for (const TDRoleData &rd : Roles)
        if (rd.Line && !g->UCParts->Find(uint16_t(Number), rd.Line->RoleBox->RoleNumber))
            return true;
    return false;
}

void TDInterUnicity::DrawMark(TDCanvas &canvas) { DrawCentredText(canvas, "u", true); }

std::unique_ptr<TDInterMandatory> TDInterMandatory::Make(TDInterConstraints &list)
{
    std::unique_ptr<TDInterMandatory> e(new TDInterMandatory(nullptr, list.Drawing));
    e->List = &list;
    return e;
}

std::unique_ptr<TDInterMandatory> TDInterMandatory::Create(int16_t number, TDInterConstraints &list)
{
    std::unique_ptr<TDInterMandatory> e = Make(list);
    e->Init(number);
    if (TMG *g = list.Drawing.IG) {
        TMSearchObj search;
        while (TIntMRCPart *row = g->MRCParts->FindNextOfMRC(search, uint16_t(number)))
            e->AddGrammarRole(row->Role);
    }
    e->Reposition();
    return e;
}

bool TDInterMandatory::IsObsolete()
{
    TMG *g = Drawing.IG;
    if (!g)
        return false;
    for (const TDRoleData &rd : Roles) {
        if (rd.Line) {
            if (!g->MRCParts->Find(uint16_t(Number), rd.Line->RoleBox->RoleNumber))
                return true;
        } else {
            // A role without a line has no box to take a role number from, so this only checks
            // that the constraint still has some row.
            TMSearchObj search;
            if (!g->MRCParts->FindNextOfMRC(search, uint16_t(Number)))
                return true;
        }
    }
    return false;
}

void TDInterMandatory::DrawMark(TDCanvas &canvas)
{
    // The brush is saved and put back because the canvas is shared with whatever is drawn next.
    // The filled dot covers the middle half of the circle, from 5 to 15 for a Width of 20.
    const uint32_t colour = canvas.BrushColour;
    const bool clear = canvas.BrushClear;
    canvas.BrushColour = Drawing.Style ? Drawing.Style->LineColour : clBlack;
    canvas.BrushClear = false;
    canvas.Ellipse(ToDeviceX(Width / 4), ToDeviceY(Height / 4), ToDeviceX(Width - Width / 4),
                   ToDeviceY(Height - Height / 4));
    canvas.BrushColour = colour;
    canvas.BrushClear = clear;
}

TDInterMarked::TDInterMarked(int16_t classId, TDDrawingContext &drawing)
    : TDInterConstraint(nullptr, drawing), Id(classId)
{
}

std::unique_ptr<TDInterMarked> TDInterMarked::Make(int16_t classId, TDInterConstraints &list)
{
    std::unique_ptr<TDInterMarked> e(new TDInterMarked(classId, list.Drawing));
    e->List = &list;
    return e;
}

void TDInterMarked::DrawMark(TDCanvas &canvas)
{
    DrawCentredText(canvas, Id == idInterExclusive ? "X" : Id == idInterEquality ? "=" : "=3", false);
}

// ---- TDInterConstraints

TDInterConstraints::TDInterConstraints(TDDrawingContext &drawing, TDRelations *relations)
    : Drawing(drawing), Relations(relations)
{
}

TDInterConstraints::~TDInterConstraints()
{
    while (!Items.empty())
        Items.pop_back();
}

// The first element with the name decides: if it is not a fact type element, the search ends with
// null. The name is cut to MaxOTFTName before comparing, so a longer grammar name matches an
// element that holds the cut form.
TDRole *TDInterConstraints::FindRoleOfFact(const std::string &factName, int32_t roleNumber) const
{
    if (!Relations)
        return nullptr;
    const std::string name = factName.substr(0, MaxOTFTName);
    for (TDOTFT *e : Relations->OTFTEnds) {
        if (e->Name != name)
            continue;
        if (!e->IsFactElement())
            return nullptr;
        for (auto &c : e->Elements())
            if (auto *row = dynamic_cast<TDRoles *>(c.get()))
                return row->FindRole(roleNumber);
        return nullptr;
    }
    return nullptr;
}

bool TDInterConstraints::HasNumber(int16_t number) const
{
    return std::any_of(Items.begin(), Items.end(), [number](auto &e) { return e->Number == number; });
}

bool TDInterConstraints::HasConstraint(int16_t classId, int16_t number) const
{
    return std::any_of(Items.begin(), Items.end(),
                       [=](auto &e) { return e->ClassId() == classId && e->Number == number; });
}

// The list takes ownership, and the pointer returned is valid only as long as the element stays in
// Items. No layout is done here.
TDInterConstraint *TDInterConstraints::Add(std::unique_ptr<TDInterConstraint> element)
{
    element->List = this;
    Items.push_back(std::move(element));
    return Items.back().get();
}

// Starts from nothing, so placements by hand are lost, and so are the kinds that only come from
// files, because the two steps below create just uniqueness and totality constraints.
void TDInterConstraints::Rebuild()
{
    while (!Items.empty())
        Items.pop_back();
    AddMissingUCs();
    AddMissingTCs();
}

// Keeps the elements that still match, along with their placement. Obsolete ones must go first: a
// constraint whose roles changed is then built anew under its number, whereas the old element
// would make HasConstraint skip it.
void TDInterConstraints::RefreshFromIG()
{
    for (std::size_t i = 0; i < Items.size();) {
        if (Items[i]->IsObsolete())
            Items.erase(Items.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
    AddMissingUCs();
    AddMissingTCs();
}

void TDInterConstraints::AddMissingUCs()
{
    TMG *g = Drawing.IG;
    if (!g || !g->UCParts)
        return;
    bool first = true;
    uint16_t previous = 0;
    for (int i = 0; i < g->UCParts->RecordCount(); ++i) {
        const uint16_t no = g->UCParts->GetUCPart(int16_t(i))->UCNo;
        // Skips further rows of the same constraint: for rows numbered 3, 3, 7 only the first 3
        // and the 7 are looked at. The flag is needed because a first number of 0 would equal the
        // initial value of previous. A number that turns up again later is caught by
        // HasConstraint.
        if (!first && no == previous)
            continue;
        first = false;
        previous = no;
        // Matched by kind: a totality constraint with the same number is another constraint.
        if (g->UCs->FindByNumber(no) && !g->UCParts->IsIntraUC(no) && !HasConstraint(idInterUnicity, int16_t(no)))
            Items.push_back(TDInterUnicity::Create(int16_t(no), *this));
    }
}

void TDInterConstraints::AddMissingTCs()
{
    TMG *g = Drawing.IG;
    if (!g || !g->MRCParts)
        return;
    bool first = true;
    uint16_t previous = 0;
    for (int i = 0; i < g->MRCParts->RecordCount(); ++i) {
        TIntMRCPart *row = g->MRCParts->GetMRCPart(int16_t(i));
        const uint16_t no = row->TCNo;
        if (!first && no == previous)
            continue;
        first = false;
        previous = no;
        TIntRole *role = g->Roles->FindByNumber(row->Role);
        // The first row of a run decides for the constraint: its role gives the fact type against
        // which the single-role case is ruled out.
        if (role && !g->MRCParts->IsSingleRoleTCOf(role->PartOfFT, no) &&
            !HasConstraint(idInterMandatory, int16_t(no)))
            Items.push_back(TDInterMandatory::Create(int16_t(no), *this));
    }
}

void TDInterConstraints::Load(TStream &stream)
{
    while (!Items.empty())
        Items.pop_back();
    // The smallest possible entry is 17 bytes, a 2-byte class id and a 15-byte record without
    // roles, and the count is read against that size.
    const int16_t n = ReadCount(stream, 2 + MinElementRecord);
    for (int i = 0; i < n; ++i) {
        const int16_t id = ReadInt16(stream);
        std::unique_ptr<TDInterConstraint> e;
        switch (id) {
        case idInterUnicity:
            e = TDInterUnicity::Make(*this);
            break;
        case idInterMandatory:
            e = TDInterMandatory::Make(*this);
            break;
        case idInterExclusive:
        case idInterEquality:
        case idInterNumber:
            e = TDInterMarked::Make(id, *this);
            break;
        default:
            throw EDrawingCorrupt("");
        }
        // An element joins the list only after its record has been read completely. If reading
        // fails, the list keeps the elements read before it, while the former contents are already
        // gone.
        e->Load(stream);
        Items.push_back(std::move(e));
    }
}

void TDInterConstraints::Store(TStream &stream) const
{
    WriteInt16(stream, int16_t(Items.size()));
    for (auto &e : Items) {
        // The class id goes ahead of the record because Load has to choose the kind before it can
        // read the rest.
        WriteInt16(stream, e->ClassId());
        e->Store(stream);
    }
}

// Offers the box to each constraint, and those without an open entry for its role ignore it. New
// lines get their place at the next Reposition.
void TDInterConstraints::RoleAdded(TDRole *box)
{
    for (auto &e : Items)
        e->AttachRole(box);
}

// The box must still be alive here, since its role id is read and compared.
void TDInterConstraints::RoleRemoved(TDRole *box)
{
    for (auto &e : Items) {
        e->DetachRole(box);
        e->Reposition();
    }
}

// Only constraints with a line to that role are laid out again: an automatic circle moves to the
// new middle, one placed by hand stays and just its lines follow.
void TDInterConstraints::RoleMoved(TDRole *box)
{
    for (auto &e : Items)
        if (e->HasLineTo(box->IGRoleId))
            e->Reposition();
}

void TDInterConstraints::RepositionAll()
{
    for (auto &e : Items)
        e->Reposition();
}
