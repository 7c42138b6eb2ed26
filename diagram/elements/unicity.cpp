/*
 * Draws the uniqueness bars above a fact type's role boxes and keeps them in step with the
 * grammar. Create, CreateSample and Load all go through AddUnicityRole, which lays one segment
 * over a role box, hands out a level at a constraint's first segment and lets later segments share
 * its text lines. MoveTo does the final placement from the role boxes, so the role row must be in
 * position first. Synchronize compares segments and grammar in both directions.
 */
#include "diagram/elements/unicity.h"

#include <vector>

#include "diagram/core/paintcanvas.h"
#include "diagram/elements/recordio.h"
#include "engine/mdblist.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"

using namespace elementio;

namespace {
// Bytes per stored segment: Int16 constraint number, Int32 role number, Byte primary flag, 7 in
// all. It has to change together with Store and Load.
constexpr int SegmentRecord = 2 + 4 + 1;
}

// ---- TDUnicity

TDUnicity::TDUnicity(TDRole *roleBox, TDGraphicContainer *owner, TDDrawingContext &drawing, int16_t ucNumber,
                     bool primary)
    : TDGraphicContainer(owner, drawing), UCNumber(ucNumber), Primary(primary), RoleBox(roleBox)
{
    BrushColour = clBlack;
    BrushClear = false;
    CalcLayout();
}

// Level 1 touches the role row and each higher level lies one bar height further up: with UnitDiv7
// at 6 and a box top of 100, level 2 gives 100 - 12 = 88.
void TDUnicity::Reposition()
{
    MoveTo(RoleBox->Left, RoleBox->Top - Level * Drawing.Geometry.UnitDiv7);
}

void TDUnicity::CalcLayout()
{
    SetBounds(Left, Top, Drawing.Geometry.ZoomUnit, Drawing.Geometry.UnitDiv7);
}

void TDUnicity::Draw(TDCanvas &canvas)
{
    const TDrawingConfiguration *style = Drawing.Style;
    if (!style || !style->DisplayUCBars)
        return;
    PrepareCanvas(canvas);
    const int b = Drawing.Geometry.UnitDiv7, a = Drawing.Geometry.UnitDiv12;
    canvas.Line(ToDeviceX(0), ToDeviceY(b / 2), ToDeviceXEnd(RightEnd ? Width - 1 : Width), ToDeviceY(b / 2));
    if (!style->DisplayUCArrowTips)
        return;
    // Each tip has its point at the outer edge and its base UnitDiv12 further in. A constraint
    // over one role gets both tips on the same segment.
    if (LeftEnd) {
        const TDPoint tip[3] = {{ToDeviceX(0), ToDeviceY(b / 2)}, {ToDeviceXEnd(a), ToDeviceY(0)},
                                {ToDeviceXEnd(a), ToDeviceYEnd(b)}};
        canvas.Polygon(tip, 3);
    }
    if (RightEnd) {
        const TDPoint tip[3] = {{ToDeviceXEnd(Width - 1), ToDeviceY(b / 2)},
                                {ToDeviceX(Width - a - 1), ToDeviceY(0)},
                                {ToDeviceX(Width - a - 1), ToDeviceYEnd(b)}};
        canvas.Polygon(tip, 3);
    }
}

// ---- TDUnicities

std::unique_ptr<TDUnicities> TDUnicities::Create(const std::string &factName, TDRoles *roles,
                                                 TDGraphicContainer *owner, TDDrawingContext &drawing)
{
    auto set = std::make_unique<TDUnicities>(roles, owner, drawing);
    if (TMG *g = drawing.IG) {
        TMSearchObj rs;
        while (TIntRole *r = g->Roles->FindNextOfFactType(rs, factName)) {
            TMSearchObj us;
            while (TIntUCPart *part = g->UCParts->FindNextOfRole(us, r->RoleNo)) {
                TIntUC *uc = g->UCs->FindByNumber(part->UCNo);
                if (!uc)
                    break; // the rest of this role's records is not looked at
                if (g->UCParts->IsIntraUC(part->UCNo))
                    set->AddUnicityRole(int16_t(part->UCNo), r->RoleNo, uc->Primary == 1);
            }
        }
    }
    set->CalcLayout();
    return set;
}

std::unique_ptr<TDUnicities> TDUnicities::CreateSample(TDRoles *roles, TDGraphicContainer *owner,
                                                       TDDrawingContext &drawing)
{
    auto set = std::make_unique<TDUnicities>(roles, owner, drawing);
    set->AddUnicityRole(1, 1 << 16, true);
    set->AddUnicityRole(1, 2 << 16, true);
    set->AddUnicityRole(1, 3 << 16, true);
    set->AddUnicityRole(2, 4 << 16, true);
    set->CalcLayout();
    return set;
}

// The role row must already hold its boxes, as Load looks each one up by role number.
std::unique_ptr<TDUnicities> TDUnicities::LoadWithRoles(TStream &stream, TDRoles *roles, TDGraphicContainer *owner,
                                                        TDDrawingContext &drawing)
{
    auto set = std::make_unique<TDUnicities>(roles, owner, drawing);
    set->Load(stream);
    return set;
}

TDUnicity *TDUnicities::AddUnicityRole(int16_t ucNumber, int32_t roleNumber, bool primary)
{
    TDRole *box = Roles ? Roles->FindRole(roleNumber) : nullptr;
    if (!box)
        return nullptr;
    const int b = Drawing.Geometry.UnitDiv7;
    // Looked up before the new segment is adopted, because afterwards a new constraint would find
    // its own segment and get no level or text lines.
    TDUnicity *first = FindUC(ucNumber);
    auto *seg = Adopt(std::make_unique<TDUnicity>(box, this, Drawing, ucNumber, primary));
    seg->Left = box->Left;
    if (first) {
        seg->Top = first->Top;
        seg->Level = first->Level;
        seg->NumberLine = first->NumberLine;
        seg->PrimaryLine = first->PrimaryLine;
        return seg;
    }
    seg->Top = box->Top - NextLevel * b;
    seg->Level = NextLevel;
    ++NextLevel;
    seg->NumberLine = Adopt(std::make_unique<TDTextLineUnicityNr>(ucNumber, this, Drawing));
    seg->PrimaryLine = Adopt(std::make_unique<TDTextLinePrimaryMark>(primary, this, Drawing));
    seg->NumberLine->MoveTo(box->Left + box->Width / 2 - seg->NumberLine->Width / 2, seg->Top - 3);
    seg->PrimaryLine->MoveTo(box->Left + box->Width - box->Width / 4 - seg->PrimaryLine->Width,
                             seg->Top - seg->PrimaryLine->Height / 2 - 1);
    return seg;
}

bool TDUnicities::Synchronize(const std::string &factName)
{
    TMG *g = Drawing.IG;
    if (!g)
        return true;
    bool rebuild = false;
    // First direction: every bar must still be backed by the grammar. ForEachSegment has no early
    // exit, so the flag turns the remaining calls into no-ops.
    ForEachSegment([&](TDUnicity *s) {
        if (rebuild)
            return;
        // Undoes the narrowing to int16_t made when building: constraint 40000 is held as -25536
        // and becomes 40000 again here.
        const uint16_t no = uint16_t(s->UCNumber);
        TIntUC *uc = g->UCs->FindByNumber(no);
        rebuild = !uc || !g->UCParts->Find(no, s->GetRoleNumber()) || !g->UCParts->IsIntraUC(no) ||
                  (uc->Primary == 1) != s->Primary;
    });
    if (rebuild)
        return true;
    // Second direction: constraints that have no bar yet. The walk repeats Create's break and
    // IsIntraUC test; if they differed, a part that Create leaves out would be reported as missing
    // even after a rebuild.
    TMSearchObj rs;
    while (TIntRole *r = g->Roles->FindNextOfFactType(rs, factName)) {
        // A role without a box gets no segment when building, so none is missed here either.
        if (!Roles || !Roles->FindRole(r->RoleNo))
            continue;
        TMSearchObj us;
        while (TIntUCPart *part = g->UCParts->FindNextOfRole(us, r->RoleNo)) {
            if (!g->UCs->FindByNumber(part->UCNo))
                break;
            if (g->UCParts->IsIntraUC(part->UCNo) && !FindSegment(int16_t(part->UCNo), r->RoleNo))
                return true;
        }
    }
    return false;
}

TDUnicity *TDUnicities::FindUC(int16_t ucNumber) const
{
    TDUnicity *found = nullptr;
    ForEachSegment([&](TDUnicity *s) {
        if (!found && s->UCNumber == ucNumber)
            found = s;
    });
    return found;
}

TDUnicity *TDUnicities::FindSegment(int16_t ucNumber, int32_t roleNumber) const
{
    TDUnicity *found = nullptr;
    ForEachSegment([&](TDUnicity *s) {
        if (!found && s->UCNumber == ucNumber && s->GetRoleNumber() == roleNumber)
            found = s;
    });
    return found;
}

TDUnicity *TDUnicities::FindLevel(int level) const
{
    TDUnicity *found = nullptr;
    ForEachSegment([&](TDUnicity *s) {
        if (!found && s->Level == level)
            found = s;
    });
    return found;
}

// Compares the current Left values, so segments must be repositioned first; on equal positions the
// earlier one stays. Nil for a constraint without segments.
TDUnicity *TDUnicities::LeftmostSegment(int16_t ucNumber) const
{
    TDUnicity *found = nullptr;
    ForEachSegment([&](TDUnicity *s) {
        if (s->UCNumber == ucNumber && (!found || s->Left < found->Left))
            found = s;
    });
    return found;
}

TDUnicity *TDUnicities::RightmostSegment(int16_t ucNumber) const
{
    TDUnicity *found = nullptr;
    ForEachSegment([&](TDUnicity *s) {
        if (s->UCNumber == ucNumber && (!found || s->Left > found->Left))
            found = s;
    });
    return found;
}

int TDUnicities::SegmentCount() const
{
    int n = 0;
    ForEachSegment([&](TDUnicity *) { ++n; });
    return n;
}

// NextLevel is one more than the levels in use, which leaves a spare bar height: two constraints
// with UnitDiv7 at 6 give 3 * 6 = 18.
void TDUnicities::CalcLayout()
{
    const bool bars = Drawing.Style && Drawing.Style->DisplayUCBars;
    SetBounds(Left, Top, Roles ? Roles->Width : 0, bars ? NextLevel * Drawing.Geometry.UnitDiv7 : 0);
}

void TDUnicities::UpdateContents()
{
    if (Drawing.Style && Drawing.Style->DisplayUCBars)
        TDGraphicContainer::UpdateContents();
    else
        Height = 0;
}

void TDUnicities::MoveTo(int x, int y)
{
    TDGraphicContainer::MoveTo(x, y);
    // Segments follow their role boxes, not the set's own x and y. Both end flags are cleared
    // because another segment may be outermost once the boxes have changed order.
    ForEachSegment([](TDUnicity *s) {
        s->Reposition();
        s->LeftEnd = s->RightEnd = false;
    });
    const int z = Drawing.Geometry.ZoomUnit;
    const bool onTop = Drawing.Style && Drawing.Style->UCNumbersOnTop;
    for (int l = 1; l < NextLevel; ++l) {
        // Any segment of the level will do, as they share number and text lines. Once p exists, q
        // and r cannot be nil.
        TDUnicity *p = FindLevel(l);
        if (!p)
            continue;
        TDUnicity *q = LeftmostSegment(p->UCNumber), *r = RightmostSegment(p->UCNumber);
        q->LeftEnd = true;
        TDTextLine *num = p->NumberLine;
        // On top, the number is centred a quarter box in from the bar's left end: with z = 40 and
        // a width of 6 it starts at 10 - 3 = 7. Otherwise it stands 3 pixels left of the role row.
        if (onTop)
            num->MoveTo(q->Left + z / 4 - num->Width / 2, q->Top - num->Height / 2);
        else
            num->MoveTo((Roles ? Roles->Left : Left) - num->Width - 3, q->Top + q->Height / 2 - num->Height / 2);
        TDTextLine *pm = p->PrimaryLine;
        // The mark's right edge lies a quarter box before the end: with z = 40 that is r->Left +
        // 30.
        pm->MoveTo(r->Left + z - z / 4 - pm->Width, r->Top - pm->Height / 2 - 1);
        r->RightEnd = true;
    }
}

void TDUnicities::Store(TStream &stream) const
{
    TDGraphicContainer::Store(stream);
    WriteInt16(stream, int16_t(SegmentCount()));
    ForEachSegment([&](TDUnicity *s) {
        WriteInt16(stream, s->UCNumber);
        WriteInt32(stream, s->GetRoleNumber());
        WriteByte(stream, s->Primary ? 1 : 0);
    });
}

void TDUnicities::Load(TStream &stream)
{
    TDGraphicContainer::Load(stream);
    const int16_t n = ReadCount(stream, SegmentRecord);
    struct Item {
        int16_t UC;
        int32_t Role;
        bool Primary;
    };
    std::vector<Item> items;
    for (int i = 0; i < n; ++i) {
        Item it;
        it.UC = ReadInt16(stream);
        it.Role = ReadInt32(stream);
        it.Primary = ReadByte(stream) != 0;
        items.push_back(it);
    }
    // Levels restart at 1 and are given out again in stored order. A constraint whose roles all
    // lack a box takes no level, so the ones after it move down.
    NextLevel = 1;
    for (const Item &it : items)
        AddUnicityRole(it.UC, it.Role, it.Primary);
}
