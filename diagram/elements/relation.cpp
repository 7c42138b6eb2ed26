/*
 * Draws and maintains the lines between role boxes and the elements that play the roles. A line is
 * a chain running from the role to the player: segments alternate with connect dots, each linked
 * to its neighbours, with a totality dot at the player end and, unless the player is a label type,
 * a substitution rule on the role side segment. TDRelations pairs role boxes waiting in
 * PendingRoles with players in OTFTEnds by id, creates the lines and passes on moves and removals.
 * Moving an element or dot recalculates the segments that touch it, and those in turn place the
 * attached items. Pressing on a segment splits it with a new dot; removing a dot joins its two
 * segments again.
 */
#include "diagram/elements/relation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "diagram/core/dragbox.h"
#include "diagram/core/drawingconfig.h"
#include "diagram/elements/interconstraint.h"
#include "diagram/elements/recordio.h"
#include "engine/mdblist.h"
#include "engine/pathutil.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/valuetexts.h"

using namespace elementio;

namespace {

// The one role number, 262144, whose sample line shows a substitution pair.
constexpr int32_t SampleSubstRuleRole = 4 << 16;
// Segment record: bounds, Direction, two points.
constexpr int SegmentRecord = 8 + 1 + 8;
// A dot adds nothing to its bounds. LoadLine uses both sizes to reject an item count that the
// stream cannot hold.
constexpr int DotRecord = 8;

TDPoint CenterOf(const TDGraphicContainer &e) { return {e.ElementCenterX(), e.ElementCenterY()}; }

// Coordinates beyond 16 bits are limited, not wrapped: 40000 is stored as 32767.
void WritePoint(TStream &s, const TDPoint &p)
{
    WriteInt16(s, int16_t(std::clamp(p.X, int(INT16_MIN), int(INT16_MAX))));
    WriteInt16(s, int16_t(std::clamp(p.Y, int(INT16_MIN), int(INT16_MAX))));
}

TDPoint ReadPoint(TStream &s)
{
    TDPoint p;
    p.X = ReadInt16(s);
    p.Y = ReadInt16(s);
    return p;
}

} // namespace

// ---- TDRelationPart

TDRelationPart::TDRelationPart(TDRelationConnectDot *prevDot, TDRelationConnectDot *nextDot, TDRelation &relation)
    : TDGraphicContainer(nullptr, relation.Drawing), PrevDot(prevDot), NextDot(nextDot), Relation(relation)
{
    // A left press can replace this very segment by two new ones; InsertDot therefore hands it to
    // Release instead of freeing it while this handler runs.
    OnMouseDown = [this](TDGraphicContainer *, TDMouseButton b, TDShiftState s, int x, int y) {
        Relation.PartMouseDown(this, b, s, x, y);
    };
    // The page is looked up at each event, so a segment built without a page still works once
    // there is one.
    OnMouseMove = [this](TDGraphicContainer *, TDShiftState s, int x, int y) {
        if (Drawing.Page)
            Drawing.Page->PassMouseMove(this, s, x, y);
    };
    OnMouseUp = [this](TDGraphicContainer *, TDMouseButton b, TDShiftState s, int x, int y) {
        if (Drawing.Page)
            Drawing.Page->PassMouseUp(this, b, s, x, y);
    };
}

// A missing neighbour dot means that this side is an end of the whole line, and the relation works
// out the point. The links of the segment and the relation's FirstPart and LastPart must therefore
// be set before the call.
void TDRelationPart::CalcLayout()
{
    PlayerSidePoint = NextDot ? CenterOf(*NextDot) : Relation.PlayerEndPoint();
    RoleSidePoint = PrevDot ? CenterOf(*PrevDot) : Relation.RoleEndPoint();
    const int x1 = PlayerSidePoint.X, y1 = PlayerSidePoint.Y, x2 = RoleSidePoint.X, y2 = RoleSidePoint.Y;
    // The added 1 keeps a level or upright line from getting an empty box: from (10,20) to (30,20)
    // it is 21 wide and 1 high.
    SetBounds(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1);
    // Bit 1 says that the player side lies left of the role side, bit 2 that it lies above. Player
    // (10,50) and role (30,20) give 1.
    Direction = uint8_t((x1 < x2 ? 1 : 0) | (y1 < y2 ? 2 : 0));
    TDLineHost *host = Relation.Host();
    // The segment comes forward first and the dots after it, so that they cover its ends.
    if (host)
        host->BringToFront(*this);
    if (NextDot) {
        if (host)
            host->BringToFront(*NextDot);
    } else if (TDTotalityConstraint *t = Relation.Totality) {
        // The totality dot belongs to the segment at the player; its size is refreshed before
        // centring, which depends on it.
        t->CalcLayout();
        t->MoveCenterTo(PlayerSidePoint.X, PlayerSidePoint.Y);
    }
    if (PrevDot) {
        if (host)
            host->BringToFront(*PrevDot);
    } else if (TDSubstRule *r = Relation.SubstRule) {
        // The rule sits in the middle of the segment at the role and so follows it when that
        // segment changes.
        r->MoveCenterTo(ElementCenterX(), ElementCenterY());
    }
}

void TDRelationPart::Draw(TDCanvas &canvas)
{
    PrepareCanvas(canvas);
    const int x1 = PlayerSidePoint.X, y1 = PlayerSidePoint.Y, x2 = RoleSidePoint.X, y2 = RoleSidePoint.Y;
    // From the role side corner to the player side corner.
    const int xs = x1 < x2 ? Width - 1 : 0, xe = x1 < x2 ? 0 : Width - 1;
    const int ys = y1 < y2 ? Height - 1 : 0, ye = y1 < y2 ? 0 : Height - 1;
    const int32_t startY = !NextDot && y1 < y2 ? ToDeviceY(ys) : ToDeviceYEnd(ys);
    canvas.Line(ToDeviceX(xs), startY, ToDeviceX(xe), ToDeviceYEnd(ye));
}

// x and y are relative to the box. After the box test, the height of the line at x is computed and
// y may be up to 4 away from it.
bool TDRelationPart::ContainsPoint(int x, int y) const
{
    if (!TDGraphicContainer::ContainsPoint(x, y))
        return false;
    const int x1 = PlayerSidePoint.X, y1 = PlayerSidePoint.Y, x2 = RoleSidePoint.X, y2 = RoleSidePoint.Y;
    // An upright line has a box one wide, so the box test suffices, and the division below would
    // fail.
    if (x1 == x2)
        return true;
    // With player (0,0) and role (100,50), x = 40 gives 40 * -50 / -100 = 20, so y from 16 to 24
    // hits.
    int32_t e = int32_t(x) * (y1 - y2) / (x1 - x2);
    // A line rising to the right gives a negative height, counted from the bottom: -20 in a box 51
    // high becomes 31.
    if (e < 0)
        e += Height;
    return y - 5 < e && e < y + 5;
}

void TDRelationPart::Store(TStream &stream) const
{
    TDGraphicContainer::Store(stream);
    WriteByte(stream, Direction);
    WritePoint(stream, PlayerSidePoint);
    WritePoint(stream, RoleSidePoint);
}

void TDRelationPart::Load(TStream &stream)
{
    TDGraphicContainer::Load(stream);
    Direction = ReadByte(stream);
    PlayerSidePoint = ReadPoint(stream);
    RoleSidePoint = ReadPoint(stream);
}

void TDRelationPart::DragOver(TDGraphicContainer *source, int x, int y, bool &accept)
{
    if (Drawing.Page)
        Drawing.Page->PassDragOver(this, source, x, y, accept);
}

void TDRelationPart::DragDrop(TDGraphicContainer *source, int x, int y)
{
    if (Drawing.Page)
        Drawing.Page->PassDragDrop(this, source, x, y);
}

// ---- TDRelationConnectDot

TDRelationConnectDot::TDRelationConnectDot(TDRelation &relation)
    : TDGraphicContainer(nullptr, relation.Drawing), Relation(relation)
{
    BrushClear = false;
    BrushColour = Drawing.Style ? Drawing.Style->LineColour : clBlack;
    // Unlike a segment, a dot is handled as a page element. The handlers are set only if a page
    // exists now, and they keep that page.
    if (TDragBox *page = Drawing.Page) {
        OnMouseDown = [this, page](TDGraphicContainer *, TDMouseButton b, TDShiftState s, int x, int y) {
            page->ElementMouseDown(this, b, s, x, y);
        };
        OnMouseMove = [this, page](TDGraphicContainer *, TDShiftState s, int x, int y) {
            page->ElementMouseMove(this, s, x, y);
        };
        OnMouseUp = [this, page](TDGraphicContainer *, TDMouseButton b, TDShiftState s, int x, int y) {
            page->ElementMouseUp(this, b, s, x, y);
        };
    }
    // The dot needs its size at once, because InsertDot centres it right after construction.
    CalcLayout();
}

TDRelationConnectDot::~TDRelationConnectDot()
{
    // A selected dot can be freed along with its line, and the selection must not keep a pointer
    // to it.
    if (Drawing.Page)
        Drawing.Page->Selection.Remove(this);
}

// The box is larger than the mark that Draw paints, which makes the dot easier to grab.
void TDRelationConnectDot::CalcLayout() { SetBounds(Left, Top, 10, 8); }

void TDRelationConnectDot::Draw(TDCanvas &canvas)
{
    if (Drawing.Device.DeviceMode)
        return;
    PrepareCanvas(canvas);
    // Centres the mark in the box: with 10 by 8 both margins are 2, so the rectangle runs from
    // (2,2) to (8,6).
    const int dx = (Width - 5) / 2, dy = (Height - 4) / 2;
    canvas.Rectangle(ToDeviceX(dx), ToDeviceY(dy), ToDeviceX(Width - dx), ToDeviceY(Height - dy));
}

void TDRelationConnectDot::SetMarked(bool value)
{
    // Must precede the repaint below, which shows the colour set here; without a style the
    // unmarked colour is black.
    BrushColour = value ? clAqua : Drawing.Style ? Drawing.Style->LineColour : clBlack;
    TDGraphicContainer::SetMarked(value);
    if (TDLineHost *host = Relation.Host())
        host->Repaint(*this);
}

// Both adjoining segments end at the centre of the dot, so they follow at once. If one of them is
// an end segment, its point at the role box or player is aimed anew as well.
void TDRelationConnectDot::MoveTo(int x, int y)
{
    TDGraphicContainer::MoveTo(x, y);
    if (PrevPart)
        PrevPart->CalcLayout();
    if (NextPart)
        NextPart->CalcLayout();
    // Reported as a move of the role, since the path of its line has changed.
    Relation.RoleMovedNotice();
}

void TDRelationConnectDot::UpdateContents()
{
    if (PrevPart)
        PrevPart->CalcLayout();
    if (NextPart)
        NextPart->CalcLayout();
    if (TDLineHost *host = Relation.Host())
        host->Repaint(*this);
}

// Takes the dot out of its line and hands it to the caller, who decides when it dies. RemoveDot
// clears both links, so a second call returns null.
std::unique_ptr<TDRelationConnectDot> TDRelationConnectDot::Remove()
{
    if (!PrevPart && !NextPart)
        return nullptr;
    TDRelation &line = Relation;
    std::unique_ptr<TDRelationConnectDot> self = line.RemoveDot(this);
    line.Relayout();
    return self;
}

// ---- TDTotalityConstraint

TDTotalityConstraint::TDTotalityConstraint(int16_t number, TDRelation &relation)
    : TDGraphicContainer(nullptr, relation.Drawing), Relation(relation)
{
    BrushClear = false;
    BrushColour = clBlack;
    NumberLine = Adopt(std::make_unique<TDTextLineTotalityNr>(uint16_t(number), this, Drawing));
    // -1 stands for no totality constraint to show; the dot still exists, so that UpdateContents
    // can turn it visible later.
    Visible = number != -1;
    CalcLayout();
}

void TDTotalityConstraint::CalcLayout()
{
    const int d = 2 * Drawing.Geometry.TotalityDotRadius;
    SetBounds(Left, Top, d, d);
}

void TDTotalityConstraint::Draw(TDCanvas &canvas)
{
    if (!Visible)
        return;
    PrepareCanvas(canvas);
    canvas.Ellipse(ToDeviceX(0), ToDeviceY(0), ToDeviceXEnd(Width), ToDeviceYEnd(Height));
}

void TDTotalityConstraint::MoveCenterTo(int x, int y)
{
    TDGraphicContainer::MoveCenterTo(x, y);
    // The dot itself has already moved; only the number is skipped when the style does not show
    // it.
    if (!Drawing.Style || !Drawing.Style->DisplayTCNumbers)
        return;
    if (TDLineHost *host = Relation.Host())
        host->BringToFront(*NumberLine);
    const int w = NumberLine->Width, h = NumberLine->Height;
    // Directions 1 and 3 put the number right of the centre, 2 and 3 below it, on the side towards
    // the role. A number 12 by 10 at centre (100,100) goes to (103,87) for direction 1.
    switch (Relation.LastPartDirection()) {
    case 1:
        NumberLine->MoveTo(x + 3, y - h - 3);
        break;
    case 2:
        NumberLine->MoveTo(x - w - 3, y + Height);
        break;
    case 3:
        NumberLine->MoveTo(x + 3, y + Height);
        break;
    default:
        NumberLine->MoveTo(x - w - 3, y - h - 3);
        break;
    }
}

// ---- TDSubstRule

TDSubstRule::TDSubstRule(TDRelation &relation) : TDGraphicContainer(nullptr, relation.Drawing), Relation(relation)
{
    TakeStyle();
}

void TDSubstRule::TakeStyle()
{
    // Without a style the fields keep the values they have.
    if (const TDrawingConfiguration *s = Drawing.Style) {
        Font = s->Font(sfSubstRules);
        ShowRules = s->DisplaySubstRules != 0;
        SidesSwapped = s->SubstRuleSidesSwapped != 0;
    }
}

std::unique_ptr<TDSubstRule> TDSubstRule::Create(TDRelation &relation)
{
    std::unique_ptr<TDSubstRule> r(new TDSubstRule(relation));
    r->ReadGrammar();
    r->CalcLayout();
    return r;
}

std::unique_ptr<TDSubstRule> TDSubstRule::CreateSample(TDRelation &relation)
{
    std::unique_ptr<TDSubstRule> r(new TDSubstRule(relation));
    // Other sample roles get a rule without pairs, which draws nothing.
    if (relation.Role->RoleNumber == SampleSubstRuleRole)
        r->AddPair("F3", "O1");
    r->CalcLayout();
    return r;
}

std::unique_ptr<TDSubstRule> TDSubstRule::LoadRule(TStream &stream, TDRelation &relation)
{
    std::unique_ptr<TDSubstRule> r(new TDSubstRule(relation));
    r->Load(stream);
    return r;
}

// Walks the role's rules, with the search object holding the place between calls. It adds to the
// pairs already there, so Reload empties them first.
void TDSubstRule::ReadGrammar()
{
    TMG *g = Drawing.IG;
    if (!g || !g->SubstRules)
        return;
    TMSearchObj search;
    while (TIntSubstRule *rule = g->SubstRules->FindNextOfRole(search, Relation.Role->RoleNumber))
        AddPair(ExpCodeToText(rule->Code), ExpCodeToText(rule->OTECode));
}

void TDSubstRule::Reload()
{
    // AddPair joins texts into matching rows, so without clearing, a reload would turn "F3" into
    // "F3, F3".
    OTECodes.clear();
    ExpCodes.clear();
    if (Drawing.Preview) {
        if (Relation.Role->RoleNumber == SampleSubstRuleRole)
            AddPair("F3", "O1");
    } else {
        ReadGrammar();
    }
    CalcLayout();
}

// Keeps both lists the same length, one row per index. (F1,O1) and (F2,O1) make one row "F1, F2"
// with O1, while (F1,O1) and (F1,O2) make F1 with "O1, O2". The comparison is with the whole
// joined text, so a further (F1,O3) finds no match in "F1, F2" and starts its own row.
void TDSubstRule::AddPair(const std::string &exp, const std::string &ote)
{
    auto i = std::find(OTECodes.begin(), OTECodes.end(), ote);
    if (i != OTECodes.end()) {
        ExpCodes[std::size_t(i - OTECodes.begin())] += ", " + exp;
        return;
    }
    auto j = std::find(ExpCodes.begin(), ExpCodes.end(), exp);
    if (j != ExpCodes.end()) {
        OTECodes[std::size_t(j - ExpCodes.begin())] += ", " + ote;
        return;
    }
    OTECodes.push_back(ote);
    ExpCodes.push_back(exp);
}

int TDSubstRule::LineHeight() const
{
    const int size = std::abs(int(Font.Size));
    // Converts points to pixels at 96 per inch; the 36 rounds to the nearest: 8 points give 804 /
    // 72 = 11, 10 points give 996 / 72 = 13.
    return (size * 96 + 36) / 72;
}

int TDSubstRule::TextWidth(const std::string &s) const
{
    // Without metrics the widths are 0, and so the rule has no width.
    return Drawing.Metrics ? Drawing.Metrics->TextWidth(Font, s) : 0;
}

void TDSubstRule::CalcLayout()
{
    if (!ShowRules) {
        // A hidden rule takes no height; Text and the widths stay as they were until the rules are
        // shown again.
        Height = 0;
        return;
    }
    ColonWidth = TextWidth(":");
    // Empty lists leave this false without touching element 0, because the test is not called for
    // them.
    Multi = std::any_of(OTECodes.begin(), OTECodes.end(), [this](const std::string &e) { return e != OTECodes[0]; });
    Text.clear();
    WidthA = WidthB = 0;
    const int lh = LineHeight();
    // With a single row only the OTECodes text is shown; the other side and the colon appear once
    // there are different rows.
    if (!Multi) {
        if (OTECodes.size() == 1) {
            Text = OTECodes[0];
        } else {
            for (const std::string &e : OTECodes)
                Text += e + ", ";
            // Drops the last ", ". The test matters because size() - 2 would wrap around for an
            // empty text.
            if (!Text.empty())
                Text.resize(Text.size() - 2);
        }
        WidthA = TextWidth(Text);
        SetBounds(Left, Top, WidthA, std::abs(2 * lh));
        return;
    }
    for (const std::string &e : OTECodes)
        WidthA = std::max(WidthA, TextWidth(e));
    for (const std::string &e : ExpCodes)
        WidthB = std::max(WidthB, TextWidth(e));
    // One line more than there are rows: three rows at line height 13 make a box 52 high.
    SetBounds(Left, Top, WidthA + WidthB + ColonWidth, std::abs(lh * (int(OTECodes.size()) + 1)));
}

void TDSubstRule::Draw(TDCanvas &canvas)
{
    if (!ShowRules) {
        if (!Drawing.Device.DeviceMode)
            Height = 0;
        return;
    }
    if (OTECodes.empty())
        return;
    PrepareCanvas(canvas);
    if (!Multi) {
        canvas.TextOut(ToDeviceX(0), ToDeviceY(0), Text);
        return;
    }
    const int lh = LineHeight();
    for (std::size_t i = 0; i < OTECodes.size(); ++i) {
        const int y = ToDeviceY(int(i) * lh);
        const std::string &left = SidesSwapped ? OTECodes[i] : ExpCodes[i];
        const std::string &right = SidesSwapped ? ExpCodes[i] : OTECodes[i];
        // The colon starts where the wider text of the left column ends. With the sides unswapped,
        // WidthB = 40 and ColonWidth = 4, it stands at 40 and the right text at 44.
        const int colon = SidesSwapped ? WidthA : WidthB;
        canvas.TextOut(ToDeviceX(0), y, left);
        canvas.TextOut(ToDeviceX(colon), y, ":");
        canvas.TextOut(ToDeviceX(colon + ColonWidth), y, right);
    }
}

void TDSubstRule::UpdateContents()
{
    const TDrawingConfiguration *s = Drawing.Style;
    if (!s)
        return;
    // Returns early if no setting that affects the rule differs, which spares a repaint for each
    // line on unrelated style changes.
    if (SameFont(Font, s->Font(sfSubstRules)) && ShowRules == (s->DisplaySubstRules != 0) &&
        SidesSwapped == (s->SubstRuleSidesSwapped != 0))
        return;
    TakeStyle();
    TDGraphicContainer::UpdateContents();
    if (TDLineHost *host = Relation.Host())
        host->Repaint(*this);
}

bool TDSubstRule::ContainsPoint(int x, int y) const
{
    // Outside a preview the rule never claims a point, so it does not catch the mouse.
    return Drawing.Preview && TDGraphicContainer::ContainsPoint(x, y);
}

void TDSubstRule::Store(TStream &stream) const
{
    TDGraphicContainer::Store(stream);
    // The count must fit its 16-bit field, and the loop below writes exactly as many pairs as the
    // count says.
    const int n = std::min<int>(int(OTECodes.size()), INT16_MAX);
    WriteInt16(stream, int16_t(n));
    for (int i = 0; i < n; ++i) {
        WriteString(stream, ExpCodes[std::size_t(i)]);
        WriteString(stream, OTECodes[std::size_t(i)]);
    }
}

void TDSubstRule::Load(TStream &stream)
{
    TDGraphicContainer::Load(stream);
    // Each pair takes at least its two length bytes, so a count larger than half the remaining
    // bytes is refused before reading.
    const int16_t n = ReadCount(stream, 2);
    for (int i = 0; i < n; ++i) {
        const std::string exp = ReadString(stream);
        const std::string ote = ReadString(stream);
        AddPair(exp, ote);
    }
    CalcLayout(); // the stored place stands; the texts and their widths follow the pairs
}

// ---- TDRelation

TDRelation::TDRelation(TDOTFT *player, TDRole *role, TDRelations &relations)
    : TDGraphicContainer(nullptr, relations.Drawing), Player(player), Role(role), Relations(relations)
{
    // The relation as a whole does not react to the mouse; its segments and dots have handlers of
    // their own.
    OnMouseDown = nullptr;
    OnMouseMove = nullptr;
    OnMouseUp = nullptr;
}

bool TDRelation::IsLabelPlayer() const { return Player->OTFTClass() == TDOTFTClass::Label; }

// Builds a straight line with one segment, which is both first and last. The layout comes at the
// end because it also places the totality dot and the rule. The role's link to the line is left to
// ConnectPending.
std::unique_ptr<TDRelation> TDRelation::Create(TDOTFT *player, TDRole *role, TDRelations &relations)
{
    std::unique_ptr<TDRelation> line(new TDRelation(player, role, relations));
    TDRelation &l = *line;
    l.FirstPart = l.LastPart = l.Own(std::make_unique<TDRelationPart>(nullptr, nullptr, l));
    l.Parts.push_back(l.FirstPart);
    const int16_t number = l.Drawing.Preview ? role->SampleTCNumber : l.TCNumberOfRole(role->RoleNumber);
    l.Totality = l.Own(std::make_unique<TDTotalityConstraint>(number, l));
    // A label type as player gets no substitution rule, so SubstRule stays null and its users test
    // for that.
    if (!l.IsLabelPlayer())
        l.SubstRule = l.Own(l.Drawing.Preview ? TDSubstRule::CreateSample(l) : TDSubstRule::Create(l));
    l.FirstPart->CalcLayout();
    return line;
}

std::unique_ptr<TDRelation> TDRelation::LoadLine(TStream &stream, TDOTFT *player, TDRole *role,
                                                 TDRelations &relations)
{
    std::unique_ptr<TDRelation> line(new TDRelation(player, role, relations));
    TDRelation &l = *line;
    // Set before reading. If a read throws, the destructor of the half-built line clears the link
    // again.
    role->Relation = &l;
    if (!l.IsLabelPlayer())
        l.SubstRule = l.Own(TDSubstRule::LoadRule(stream, l));
    const int16_t number = ReadInt16(stream);
    l.Totality = l.Own(std::make_unique<TDTotalityConstraint>(number, l));
    const int16_t k = ReadInt16(stream);
    // Segments and dots alternate with a segment at both ends, so the count is odd. For 5 items
    // the stream must still hold 2 * (17 + 8) + 17 = 67 bytes.
    if (k < 1 || k % 2 == 0 || int64_t(k / 2) * (SegmentRecord + DotRecord) + SegmentRecord >
                                   stream.Size() - stream.Position())
        throw EDrawingCorrupt("");
    TDRelationConnectDot *prev = nullptr;
    // Each round reads a segment and the dot after it, linking them both ways; the closing segment
    // follows after the loop.
    for (int i = 0; i < k / 2; ++i) {
        TDRelationPart *part = l.Own(std::make_unique<TDRelationPart>(prev, nullptr, l));
        l.Parts.push_back(part);
        part->Load(stream);
        if (prev)
            prev->NextPart = part;
        else
            l.FirstPart = part;
        TDRelationConnectDot *dot = l.Own(std::make_unique<TDRelationConnectDot>(l));
        l.Parts.push_back(dot);
        dot->Load(stream);
        dot->PrevPart = part;
        part->NextDot = dot;
        prev = dot;
    }
    TDRelationPart *last = l.Own(std::make_unique<TDRelationPart>(prev, nullptr, l));
    l.Parts.push_back(last);
    last->Load(stream);
    if (prev)
        prev->NextPart = last;
    else
        l.FirstPart = last;
    // Needed before the line is used: moves of the player and the end point calculations go
    // through LastPart.
    l.LastPart = last;
    return line;
}

TDRelation::~TDRelation()
{
    // FreeItem changes Owned but not Parts, so the list can be walked while its items are freed.
    for (auto it = Parts.rbegin(); it != Parts.rend(); ++it)
        FreeItem(*it);
    Parts.clear();
    if (SubstRule)
        FreeItem(SubstRule);
    if (Totality)
        FreeItem(Totality);
    Owned.clear();
    // Cleared only if it still points here, because the role may have been detached or given
    // another line already.
    if (Role && Role->Relation == this)
        Role->Relation = nullptr;
}

// Takes the item out of Owned and passes ownership to the caller; null when the relation does not
// own it.
std::unique_ptr<TDGraphicContainer> TDRelation::Disown(TDGraphicContainer *item)
{
    auto it = std::find_if(Owned.begin(), Owned.end(), [item](auto &p) { return p.get() == item; });
    if (it == Owned.end())
        return nullptr;
    std::unique_ptr<TDGraphicContainer> p = std::move(*it);
    Owned.erase(it);
    return p;
}

void TDRelation::FreeItem(TDGraphicContainer *item) { Disown(item).reset(); }

// Removes the item from the list only; it stays alive in Owned until FreeItem or Disown.
void TDRelation::RemovePart(TDGraphicContainer *item)
{
    Parts.erase(std::remove(Parts.begin(), Parts.end(), item), Parts.end());
}

void TDRelation::Store(TStream &stream) const
{
    if (SubstRule)
        SubstRule->Store(stream);
    // Must stay after the rule and before the item count, the order in which LoadLine reads.
    WriteInt16(stream, Totality->Number());
    WriteInt16(stream, int16_t(Parts.size()));
    // Follows the links rather than Parts, because InsertDot and RemoveDot append to Parts and its
    // order need not be that of the line.
    for (const TDRelationPart *p = FirstPart; p; p = p->NextDot ? p->NextDot->NextPart : nullptr) {
        p->Store(stream);
        if (p->NextDot)
            p->NextDot->Store(stream);
    }
}

// Gives the number to show at the line, or -1 for none. It looks up the role's first row and
// counts the rows with the same TCNo. With one row, constraint 7 gives 7; with two or more it
// gives -1, as the constraint then does not belong to this role alone.
int16_t TDRelation::TCNumberOfRole(int32_t roleNumber) const
{
    TMG *g = Drawing.IG;
    if (!g || !g->MRCParts)
        return -1;
    TMSearchObj search;
    TIntMRCPart *row = g->MRCParts->FindNextOfRole(search, roleNumber);
    if (!row)
        return -1;
    const uint16_t n = row->TCNo;
    TMSearchObj rows;
    int count = 0;
    while (g->MRCParts->FindNextOfMRC(rows, n))
        ++count;
    return count >= 2 ? int16_t(-1) : int16_t(n);
}

void TDRelation::UpdateContents()
{
    // A preview has sample numbers only and does not ask the grammar.
    const int16_t n = Drawing.Preview ? Role->SampleTCNumber : TCNumberOfRole(Role->RoleNumber);
    if (n != Totality->Number())
        Totality->SetNumber(n);
    Totality->Visible = n != -1;
    Totality->CalcLayout();
    // The dot may have been hidden until now, so it is put at the line's current end.
    if (Totality->Visible && LastPart)
        Totality->MoveCenterTo(LastPart->PlayerSidePoint.X, LastPart->PlayerSidePoint.Y);
    if (SubstRule)
        SubstRule->Reload();
}

void TDRelation::Draw(TDCanvas &canvas)
{
    // Items lists the rule and the totality dot after the segments, so both are painted over the
    // line.
    for (TDGraphicContainer *item : Items())
        item->DrawAll(canvas);
}

// Finds where the line meets the player's outline, aiming from the centre at the nearest dot or,
// without dots, at the role box. The half axes are scaled by cosine and sine of the angle: centre
// (100,100), both halves 20 and target (160,180) give offsets 12 and 16, hence (112,116).
TDPoint TDRelation::PlayerEndPoint() const
{
    const TDGraphicContainer &t = LastPart && LastPart->PrevDot ? static_cast<const TDGraphicContainer &>(*LastPart->PrevDot)
                                                                : static_cast<const TDGraphicContainer &>(*Role);
    const int cx = Player->ElementCenterX(), cy = Player->ElementCenterY();
    const int tx = t.ElementCenterX(), ty = t.ElementCenterY();
    const int dx = std::abs(tx - cx), dy = std::abs(ty - cy);
    // A target straight above or below would divide by zero, so the angle is set to a right angle.
    const double a = dx == 0 ? std::numbers::pi / 2 : std::atan(double(dy) / double(dx));
    const int hx = RoundEven(std::cos(a) * Player->HalfWidth), hy = RoundEven(std::sin(a) * Player->HalfHeight);
    // The angle ignores signs, so the side is chosen here from where the target lies.
    const int x = cx > tx ? cx - hx : cx + hx;
    const int y = cy > ty ? cy - hy : cy + hy;
    // Near the edge of the drawing the point could become negative; the line then ends at the
    // centre.
    if ((x < 0 && cx >= 0) || (y < 0 && cy >= 0))
        return {cx, cy};
    return {x, y};
}

// Picks the point on the role box. Only the first role can be reached from the left and only the
// last from the right; otherwise the line meets the middle of the top or bottom edge.
TDPoint TDRelation::RoleEndPoint() const
{
    const TDGraphicContainer &t = FirstPart && FirstPart->NextDot
                                      ? static_cast<const TDGraphicContainer &>(*FirstPart->NextDot)
                                      : static_cast<const TDGraphicContainer &>(*Player);
    const TDRole &r = *Role;
    // The target must be clear of the box by more than this margin before a side is used. With
    // HalfUnit 20 it is 10, so for a box at 100 the target must end left of 90.
    const int m = Drawing.Geometry.HalfUnit >> 1;
    const TDPoint bottom{r.ElementCenterX(), r.Top + r.Height}, top{r.ElementCenterX(), r.Top};
    // The bottom is used only if the target starts wholly below the box; level with it or
    // overlapping, the top is taken.
    const TDPoint &vertical = r.Top + r.Height < t.Top ? bottom : top;
    if (t.Left + t.Width < r.Left - m)
        return r.IsFirst() ? TDPoint{r.Left, r.ElementCenterY()} : vertical;
    if (r.Left + r.Width + m < t.Left)
        return r.IsLast() ? TDPoint{r.Left + r.Width - 1, r.ElementCenterY()} : vertical;
    return vertical;
}

TDPoint TDRelation::LastPartCenter() const { return LastPart ? CenterOf(*LastPart) : TDPoint{}; }

std::vector<TDRelationConnectDot *> TDRelation::Dots() const
{
    std::vector<TDRelationConnectDot *> v;
    // The dots come in order from the role to the player.
    for (const TDRelationPart *p = FirstPart; p && p->NextDot; p = p->NextDot->NextPart)
        v.push_back(p->NextDot);
    return v;
}

std::vector<TDGraphicContainer *> TDRelation::Items() const
{
    std::vector<TDGraphicContainer *> v(Parts.begin(), Parts.end());
    if (SubstRule)
        v.push_back(SubstRule);
    if (Totality)
        v.push_back(Totality);
    return v;
}

TDLineHost *TDRelation::Host() const { return Relations.Host; }

void TDRelation::RoleMovedNotice()
{
    if (Relations.InterConstraints)
        Relations.InterConstraints->RoleMoved(Role);
}

void TDRelation::Relayout()
{
    if (!LastPart)
        return;
    // Only the two end segments depend on the role box and the player; those between hang on dots,
    // which have not moved.
    LastPart->CalcLayout();
    RoleMovedNotice();
    if (FirstPart != LastPart)
        FirstPart->CalcLayout();
}

void TDRelation::Straighten()
{
    // Must come while the dots still exist, so that the page can deselect them; it also resets
    // DotsSelected for the new line without dots.
    SelectDots(false);
    // Totality dot and rule are not in Parts, so they survive and are placed again by Relayout.
    for (auto it = Parts.rbegin(); it != Parts.rend(); ++it)
        FreeItem(*it);
    Parts.clear();
    FirstPart = LastPart = Own(std::make_unique<TDRelationPart>(nullptr, nullptr, *this));
    Parts.push_back(FirstPart);
    Relayout();
}

void TDRelation::SelectDots(bool select)
{
    if (TDragBox *page = Drawing.Page) {
        for (TDRelationConnectDot *d : Dots()) {
            if (select)
                page->Selection.Select(d);
            else
                page->Selection.Deselect(d);
        }
    }
    // Set even without a page; DeselectAllDots relies on it to find the lines to visit.
    DotsSelected = select;
}

void TDRelation::PartMouseDown(TDRelationPart *sender, TDMouseButton button, TDShiftState, int x, int y)
{
    TDragBox *page = Drawing.Page;
    // A press counts only with the left button, on an attached drawing, and where there is a page,
    // when it is interactive and not already dragging.
    if (button != TDMouseButton::Left || Drawing.Detached || (page && (page->Dragging() || !page->Interactive)))
        return;
    InsertDot(sender, x, y);
}

// Replaces the segment by two with a dot between them: p1 on the role side, p2 on the player side.
// Where the old segment was an end of the line, FirstPart or LastPart moves to the new one.
TDRelationConnectDot *TDRelation::InsertDot(TDRelationPart *part, int x, int y)
{
    // Segments set aside by earlier splits are no longer in use by now and can go.
    Relations.FreeReleased();
    RemovePart(part);
    TDRelationConnectDot *d = Own(std::make_unique<TDRelationConnectDot>(*this));
    TDRelationPart *p1 = Own(std::make_unique<TDRelationPart>(part->PrevDot, d, *this));
    d->PrevPart = p1;
    if (part->PrevDot)
        part->PrevDot->NextPart = p1;
    else
        FirstPart = p1;
    Parts.push_back(p1);
    Parts.push_back(d);
    TDRelationPart *p2 = Own(std::make_unique<TDRelationPart>(d, part->NextDot, *this));
    d->NextPart = p2;
    if (part->NextDot)
        part->NextDot->PrevPart = p2;
    else
        LastPart = p2;
    Parts.push_back(p2);
    // The press position is relative to the old segment, so its corner is added: x = 10 in a
    // segment at 50 puts the centre at 60.
    d->MoveCenterTo(x + part->Left, y + part->Top);
    p1->CalcLayout();
    p2->CalcLayout();
    // The old segment may be the one whose press handler is running: it goes at the next safe point.
    Relations.Release(Disown(part));
    return d;
}

std::unique_ptr<TDRelationConnectDot> TDRelation::RemoveDot(TDRelationConnectDot *dot)
{
    TDRelationPart *prev = dot->PrevPart, *next = dot->NextPart;
    // Without a segment on both sides the dot is not part of the chain, and nothing is changed.
    if (!prev || !next)
        return nullptr;
    RemovePart(prev);
    RemovePart(next);
    RemovePart(dot);
    // The joined segment spans the outer neighbours of both old ones, which may be null at the
    // ends of the line. The old segments must live until these links have been read.
    TDRelationPart *p = Own(std::make_unique<TDRelationPart>(prev->PrevDot, next->NextDot, *this));
    Parts.push_back(p);
    if (prev->PrevDot)
        prev->PrevDot->NextPart = p;
    else
        FirstPart = p;
    if (next->NextDot)
        next->NextDot->PrevPart = p;
    else
        LastPart = p;
    FreeItem(prev);
    FreeItem(next);
    dot->PrevPart = dot->NextPart = nullptr;
    p->CalcLayout();
    std::unique_ptr<TDGraphicContainer> owned = Disown(dot);
    // Owned keeps items by their base type. Ownership is given up here and taken again under the
    // dot's own type, so there is one owner throughout.
    owned.release();
    return std::unique_ptr<TDRelationConnectDot>(dot);
}

// ---- TDRelations

TDRelations::TDRelations(TDDrawingContext &drawing) : Drawing(drawing) {}

TDRelations::~TDRelations()
{
    Lines.clear();
    Released.clear();
}

int TDRelations::IndexOfOTFT(int32_t id) const
{
    for (std::size_t i = 0; i < OTFTEnds.size(); ++i)
        if (OTFTEnds[i]->IGId == id)
            return int(i);
    return -1;
}

// Searches the waiting roles only; a role that already has its line is not found.
int TDRelations::IndexOfRole(int32_t id) const
{
    for (std::size_t i = 0; i < PendingRoles.size(); ++i)
        if (PendingRoles[i]->IGRoleId == id)
            return int(i);
    return -1;
}

TDRelation *TDRelations::LineOfRole(const TDRole *box) const
{
    // Matches by id, so another box standing for the same role finds the line too.
    for (auto &l : Lines)
        if (l->Role->IGRoleId == box->IGRoleId)
            return l.get();
    return nullptr;
}

void TDRelations::Load(TStream &stream)
{
    // Per line at least: two ids, the totality number, the item count and one segment.
    const int16_t n = ReadCount(stream, 4 + 4 + 2 + 2 + SegmentRecord);
    for (int i = 0; i < n; ++i) {
        const int32_t playerId = ReadInt32(stream);
        const int32_t roleId = ReadInt32(stream);
        // Players must be registered and roles still waiting at this point, so ConnectPending must
        // not have joined them before. An unknown id makes the stream corrupt.
        const int pi = IndexOfOTFT(playerId), ri = IndexOfRole(roleId);
        if (pi < 0 || ri < 0)
            throw EDrawingCorrupt("");
        TDRole *role = PendingRoles[std::size_t(ri)];
        std::unique_ptr<TDRelation> line = TDRelation::LoadLine(stream, OTFTEnds[std::size_t(pi)], role, *this);
        Lines.push_back(std::move(line));
        // Once taken from the list, a second record for the same role is refused, provided no
        // other waiting box has its id.
        PendingRoles.erase(PendingRoles.begin() + ri);
    }
}

void TDRelations::Store(TStream &stream) const
{
    WriteInt16(stream, int16_t(Lines.size()));
    for (auto &l : Lines) {
        WriteInt32(stream, l->Player->IGId);
        WriteInt32(stream, l->Role->IGRoleId);
        l->Store(stream);
    }
}

void TDRelations::AddOTFT(TDOTFT *element)
{
    // Adding an element twice is harmless. The pass below then connects roles that were waiting
    // for this player.
    if (std::find(OTFTEnds.begin(), OTFTEnds.end(), element) == OTFTEnds.end())
        OTFTEnds.push_back(element);
    ConnectPending();
}

void TDRelations::AddRole(TDRole *box)
{
    if (std::find(PendingRoles.begin(), PendingRoles.end(), box) == PendingRoles.end())
        PendingRoles.push_back(box);
    ConnectPending();
}

// The element must leave OTFTEnds before ConnectPending runs; otherwise the roles just detached
// would be joined to it again.
void TDRelations::RemoveOTFT(TDOTFT *element)
{
    DetachPlayer(element);
    OTFTEnds.erase(std::remove(OTFTEnds.begin(), OTFTEnds.end(), element), OTFTEnds.end());
    ConnectPending();
}

void TDRelations::RemoveRole(TDRole *box)
{
    DeleteRoleLines(box);
    PendingRoles.erase(std::remove(PendingRoles.begin(), PendingRoles.end(), box), PendingRoles.end());
    ConnectPending();
}

// Drops the lines of this player but keeps the role boxes by putting them back among the waiting
// ones, ready for another element with the same id.
void TDRelations::DetachPlayer(TDOTFT *element)
{
    // Runs from the end, since erasing shifts the lines behind.
    for (std::size_t i = Lines.size(); i-- > 0;) {
        if (Lines[i]->Player->IGId != element->IGId)
            continue;
        TDRole *box = Lines[i]->Role;
        if (std::find(PendingRoles.begin(), PendingRoles.end(), box) == PendingRoles.end())
            PendingRoles.push_back(box);
        box->Relation = nullptr;
        Lines.erase(Lines.begin() + std::ptrdiff_t(i));
    }
}

// Here the role itself goes, so unlike DetachPlayer it does not return the box to the waiting
// list.
void TDRelations::DeleteRoleLines(TDRole *box)
{
    for (std::size_t i = Lines.size(); i-- > 0;) {
        if (Lines[i]->Role->IGRoleId != box->IGRoleId)
            continue;
        box->Relation = nullptr;
        Lines.erase(Lines.begin() + std::ptrdiff_t(i));
    }
}

void TDRelations::ConnectPending()
{
    // While Suspended is set, roles and elements just collect; a later call connects them.
    if (Suspended || PendingRoles.empty())
        return;
    for (std::size_t i = PendingRoles.size(); i-- > 0;) {
        // Guards the index in case the waiting list has become shorter during the pass.
        if (i >= PendingRoles.size())
            continue;
        TDRole *box = PendingRoles[i];
        const int pi = IndexOfOTFT(box->PlayerId);
        // A role without a player on the drawing, or one that is hidden, keeps waiting for the
        // next pass.
        if (pi < 0 || !box->Visible)
            continue;
        std::unique_ptr<TDRelation> line = TDRelation::Create(OTFTEnds[std::size_t(pi)], box, *this);
        // Create does not set this link; the destructor of the line clears it again.
        box->Relation = line.get();
        Lines.push_back(std::move(line));
        PendingRoles.erase(PendingRoles.begin() + std::ptrdiff_t(i));
    }
}

void TDRelations::UpdateAll()
{
    for (auto &l : Lines)
        l->UpdateContents();
}

void TDRelations::RelayoutAll()
{
    for (auto &l : Lines)
        l->Relayout();
}

void TDRelations::OTFTMoved(TDOTFT *element)
{
    for (auto &l : Lines) {
        if (l->Player->IGId != element->IGId)
            continue;
        // Only the last segment touches the player. On a line without dots it is also the first,
        // so the role end is aimed anew too.
        l->LastPart->CalcLayout();
        l->RoleMovedNotice();
    }
}

void TDRelations::RoleMoved(TDRole *box)
{
    for (auto &l : Lines)
        if (l->Role->IGRoleId == box->IGRoleId)
            l->FirstPart->CalcLayout();
    if (InterConstraints)
        InterConstraints->RoleMoved(box);
}

void TDRelations::SelectDotsOfMarkedRoles(TDPageElement *element)
{
    auto *player = dynamic_cast<TDOTFT *>(element);
    if (!player)
        return;
    for (auto &l : Lines)
        if (l->Player->IGId == player->IGId && l->Role->Marked)
            l->SelectDots(true);
}

void TDRelations::DeselectAllDots()
{
    for (auto &l : Lines)
        if (l->DotsSelected)
            l->SelectDots(false);
}

void TDRelations::RoleAdded(TDRoleBox *box)
{
    // Role boxes of another class have no relation line and are ignored.
    auto *role = dynamic_cast<TDRole *>(box);
    if (!role)
        return;
    // The line is tried first, so it can already exist when the constraints hear of the role.
    AddRole(role);
    if (InterConstraints)
        InterConstraints->RoleAdded(role);
}

void TDRelations::RoleRemoved(TDRoleBox *box)
{
    auto *role = dynamic_cast<TDRole *>(box);
    if (!role)
        return;
    // The line is gone before the constraints are told of the removal.
    RemoveRole(role);
    if (InterConstraints)
        InterConstraints->RoleRemoved(role);
}

void TDRelations::RoleMoved(TDRoleBox *box)
{
    auto *role = dynamic_cast<TDRole *>(box);
    if (!role)
        return;
    RoleMoved(role);
    if (InterConstraints)
        InterConstraints->RoleMoved(role);
}

// Removes the line and the waiting entry as RoleRemoved does, but the constraints are not told.
void TDRelations::RoleDetached(TDRoleBox *box)
{
    if (auto *role = dynamic_cast<TDRole *>(box))
        RemoveRole(role);
}
