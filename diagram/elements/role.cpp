/*
 * Builds the role boxes of a fact type and the row that holds them, keeps both in step with the
 * grammar, and draws, reorders, stores and loads them. A box is made from a grammar role, from
 * sample values or from a stream, and reports itself to Drawing.RoleListener before AddBox gives
 * it the next Position. Positions, not the order of Elements(), decide where the row's MoveTo puts
 * a box and when Store writes it. CalcLayout only sizes the row; its boxes get their places in
 * MoveTo. IGRoleId ties a box to its grammar role, while RoleNumber may change in Synchronize.
 */
#include "diagram/elements/role.h"

#include "diagram/core/dragbox.h"
#include "diagram/core/paintcanvas.h"
#include "diagram/elements/recordio.h"
#include "engine/mdblist.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"

using namespace elementio;

namespace {

// The grammar's view of a role: column fix text and the G / L proposals.
struct RoleFacts {
    std::string ColumnFix;
    bool Optional = false, Grouped = false, Lexicalized = false;
};

RoleFacts FactsOf(const TIntRole &r)
{
    RoleFacts f;
    // A TRole answers through its own methods. For any other TIntRole, Grouped stays false and
    // only a Lexicalize value of 1 counts.
    if (auto *role = dynamic_cast<const TRole *>(&r)) {
        f.ColumnFix = role->ColumnFixText();
        f.Grouped = role->IsToBeGrouped();
        f.Lexicalized = role->IsToBeLexicalized();
    } else {
        // A column fix consisting of the single character 0xFF means no text.
        f.ColumnFix = r.ColumnFix == "\xFF" ? "" : r.ColumnFix;
        f.Lexicalized = r.Lexicalize == 1;
    }
    // A box loaded from a record holds at most MaxTextLineName characters, so an uncut grammar
    // text would look changed to Synchronize.
    if (f.ColumnFix.size() > MaxTextLineName)
        f.ColumnFix.resize(MaxTextLineName);
    f.Optional = r.Optional == 1;
    return f;
}

// Record: base, RoleNumber, IGRoleId, column fix, Optional, Grouped, Lexicalized, PlayerId.
constexpr int MinRoleRecord = 8 + 4 + 4 + 1 + 3 + 4;

} // namespace

// ---- TDRole

TDRole::TDRole(TDGraphicContainer *owner, TDDrawingContext &drawing) : TDRoleBox(owner, drawing)
{
    BrushClear = false;
    BrushColour = clWindow;
}

std::unique_ptr<TDRole> TDRole::Create(int32_t roleNumber, int32_t playerId, TDGraphicContainer *owner,
                                       TDDrawingContext &drawing)
{
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<TDRole> box(new TDRole(owner, drawing));
    TIntRole *r = drawing.IG ? drawing.IG->Roles->FindByNumber(roleNumber) : nullptr;
    // The bare box keeps its ids at 0 and its line pointers null, which is why Synchronize,
    // PlaceLines and Store test the lines before using them.
    if (!r)
        return box;
    box->RoleNumber = r->RoleNo;
    box->PlayerId = playerId;
    box->IGRoleId = r->SyncLink;
    const RoleFacts f = FactsOf(*r);
    // MakeLines passes RoleNumber to the number line, so the number has to be set before. Register
    // comes last so that the listener sees a box with ids and lines; Position is still 0 at that
    // moment, because AddBox runs afterwards.
    box->MakeLines(f.ColumnFix, f.Optional, f.Grouped, f.Lexicalized);
    box->CalcLayout();
    box->Register();
    return box;
}

std::unique_ptr<TDRole> TDRole::CreateSampleRole(TDGraphicContainer *owner, TDDrawingContext &drawing,
                                                 int32_t roleNumber, int32_t playerId, const std::string &columnFix,
                                                 bool optional, int16_t sampleTCNumber, bool grouped, bool lexicalized)
{
    std::unique_ptr<TDRole> box(new TDRole(owner, drawing));
    box->RoleNumber = roleNumber;
    box->PlayerId = playerId;
    // A sample has no grammar role behind it, so the role number doubles as the id that
    // GetRoleOrder uses.
    box->IGRoleId = roleNumber;
    box->SampleTCNumber = sampleTCNumber;
    box->MakeLines(columnFix.substr(0, MaxTextLineName), optional, grouped, lexicalized);
    box->CalcLayout();
    box->Register();
    return box;
}

std::unique_ptr<TDRole> TDRole::LoadRole(TStream &stream, TDGraphicContainer *owner, TDDrawingContext &drawing)
{
    std::unique_ptr<TDRole> box(new TDRole(owner, drawing));
    box->Load(stream);
    return box;
}

TDRole::~TDRole()
{
    // Out of the role selection whatever the drawing's state, so that nothing marks a freed box.
    if (Drawing.Page)
        Drawing.Page->RoleSelection.Remove(this);
    // The box's own members are still alive here, so the listener can read its ids. A bare box
    // reports its removal too, although Register never announced it.
    if (Drawing.RoleListener)
        Drawing.RoleListener->RoleRemoved(this);
}

// Adopt takes ownership of the lines and the box keeps plain pointers to them. All four are set
// together, so testing RoleNrLine alone tells whether a box has lines.
void TDRole::MakeLines(const std::string &columnFix, bool optional, bool grouped, bool lexicalized)
{
    RoleNrLine = Adopt(std::make_unique<TDTextLineRoleNr>(RoleNumber, this, Drawing));
    ColumnFixLine = Adopt(std::make_unique<TDTextLineColumnFix>(columnFix, this, Drawing));
    OptionalLine = Adopt(std::make_unique<TDTextLineOptionalMark>(optional, this, Drawing));
    GroupingLine = Adopt(std::make_unique<TDTextLineGroupingMark>(grouped, lexicalized, this, Drawing));
}

void TDRole::Register()
{
    if (Drawing.RoleListener) {
        Drawing.RoleListener->RoleAdded(this);
        // The lambda holds the listener of this moment: a later change of Drawing.RoleListener
        // does not redirect the moves, and the listener must live as long as the box can move.
        TDRoleListener *listener = Drawing.RoleListener;
        OnMoved = [listener](TDGraphicContainer *e) { listener->RoleMoved(static_cast<TDRole *>(e)); };
    }
}

TDRoles *TDRole::Row() const { return dynamic_cast<TDRoles *>(OwnerElement); }

bool TDRole::IsLast() const
{
    const TDRoles *row = Row();
    return row && Position == row->Count;
}

// Goes from the box to its row and on to the row's owner; 0 when there is no row or the owner is
// not a TDRoleRowOwner.
int32_t TDRole::GetFactId() const
{
    const TDRoles *row = Row();
    const auto *fact = row ? dynamic_cast<const TDRoleRowOwner *>(row->OwnerElement) : nullptr;
    return fact ? fact->GetFactIGId() : 0;
}

// Looks the role up by IGRoleId, so a renumbered role is still found and its new number is copied
// into the box. A changed player cannot be followed: the player is found by name and its sync link
// must equal PlayerId, otherwise the answer is 3.
uint8_t TDRole::Synchronize()
{
    TMG *g = Drawing.IG;
    TIntRole *r = g ? g->Roles->FindBySyncLink(IGRoleId) : nullptr;
    if (!r)
        return 3;
    TIntOFType *player = g->OFTypes->FindByName(r->PlayedByOT);
    if (!player || player->SyncLink != PlayerId)
        return 3;
    if (!RoleNrLine)
        return 3; // a bare box cannot show the role
    const RoleFacts f = FactsOf(*r);
    // The lines are touched only if at least one shown fact differs; an unchanged box returns 0
    // without being laid out again.
    if (RoleNumber == r->RoleNo && ColumnFixLine->Text == f.ColumnFix && OptionalLine->Optional == f.Optional &&
        GroupingLine->Grouped == f.Grouped && GroupingLine->Lexicalized == f.Lexicalized)
        return 0;
    RoleNumber = r->RoleNo;
    RoleNrLine->SetNumber(RoleNumber);
    ColumnFixLine->SetText(f.ColumnFix);
    OptionalLine->SetOptional(f.Optional);
    GroupingLine->SetGrouped(f.Grouped);
    GroupingLine->SetLexicalized(f.Lexicalized);
    // The number line is centred and the optional mark is aligned by its right edge, so their
    // places depend on their own size and must be worked out again.
    PlaceLines();
    return 1;
}

void TDRole::SetMarked(bool value)
{
    SetBrushColour(value ? clAqua : clWindow);
    TDRoleBox::SetMarked(value);
}

// The shift state is compared for equality, so Ctrl or Alt counts only without further modifiers;
// other combinations go to the base class. Adding Left and Top turns the box's own coordinates
// into those of its surroundings for RoleClick.
void TDRole::ForwardMouseDown(TDGraphicContainer *sender, TDMouseButton button, TDShiftState shift, int x, int y)
{
    TDragBox *page = Drawing.Page;
    if (page && button == TDMouseButton::Left && shift == (ssCtrl | ssLeft)) {
        page->RoleClick(this, button, shift, x + Left, y + Top);
        return;
    }
    if (page && button == TDMouseButton::Left && shift == (ssAlt | ssLeft)) {
        // Both selections are emptied first, so that the dragged box is the only thing selected
        // when BeginDrag starts.
        page->Selection.Clear();
        page->RoleSelection.Clear();
        page->RoleSelection.Select(this);
        if (TDRoles *row = Row(); row && row->BeginDrag)
            row->BeginDrag(this);
        return;
    }
    TDRoleBox::ForwardMouseDown(sender, button, shift, x, y);
}

void TDRole::CalcLayout()
{
    SetBounds(Left, Top, Drawing.Geometry.ZoomUnit, Drawing.Geometry.HalfUnit);
    BrushClear = Drawing.Device.DeviceMode;
}

void TDRole::Draw(TDCanvas &canvas)
{
    PrepareCanvas(canvas);
    // Set after PrepareCanvas so that the device mode decides, even for a box whose BrushClear is
    // still the false that Load gave it.
    canvas.BrushClear = Drawing.Device.DeviceMode;
    canvas.Rectangle(ToDeviceX(0), ToDeviceY(0), ToDeviceXEnd(Width), ToDeviceYEnd(Height));
}

void TDRole::MoveTo(int x, int y)
{
    TDRoleBox::MoveTo(x, y);
    PlaceLines();
}

// With Left 100, Top 50, Width 21 and Height 11, the column fix goes to (102, 49), the grouping
// mark starts at x 102 and the optional mark ends at x 120, both with 62 as their vertical
// coordinate. The two bottom calls take the vertical coordinate first, unlike MoveTo.
void TDRole::PlaceLines()
{
    if (!RoleNrLine)
        return;
    ColumnFixLine->MoveTo(Left + 2, Top - 1);
    GroupingLine->MoveBottomLeftTo(Top + Height + 1, Left + 2);
    OptionalLine->MoveBottomRightTo(Top + Height + 1, Left + Width - 1);
    RoleNrLine->MoveCenterTo(ElementCenterX(), ElementCenterY());
}

// The order of the fields is the file format and must match Load. Position is not written: the
// order of the records in the row carries it. A bare box writes an empty column fix and zero
// flags.
void TDRole::Store(TStream &stream) const
{
    TDRoleBox::Store(stream);
    WriteInt32(stream, RoleNumber);
    WriteInt32(stream, IGRoleId);
    WriteString(stream, ColumnFixLine ? ColumnFixLine->Text : std::string());
    WriteByte(stream, OptionalLine && OptionalLine->Optional ? 1 : 0);
    WriteByte(stream, GroupingLine && GroupingLine->Grouped ? 1 : 0);
    WriteByte(stream, GroupingLine && GroupingLine->Lexicalized ? 1 : 0);
    WriteInt32(stream, PlayerId);
}

void TDRole::Load(TStream &stream)
{
    TDRoleBox::Load(stream);
    RoleNumber = ReadInt32(stream);
    IGRoleId = ReadInt32(stream);
    const std::string columnFix = ReadString(stream, MaxTextLineName);
    const bool optional = ReadByte(stream) == 1;
    const bool grouped = ReadByte(stream) != 0;
    const bool lexicalized = ReadByte(stream) != 0;
    PlayerId = ReadInt32(stream);
    BrushClear = false;
    BrushColour = clWindow;
    // Needs the RoleNumber read above. Register follows once PlayerId is known, so the listener
    // hears of a complete box.
    MakeLines(columnFix, optional, grouped, lexicalized);
    Register();
}

void TDRole::DragOver(TDGraphicContainer *source, int, int, bool &accept)
{
    accept = Row() && Row()->AcceptsDrop(source, this);
}

void TDRole::DragDrop(TDGraphicContainer *source, int, int)
{
    TDRoles *row = Row();
    // AcceptsDrop has checked with dynamic_cast that source is a TDRole, which makes the
    // static_cast below valid.
    if (row && row->AcceptsDrop(source, this))
        row->DropRole(static_cast<TDRole *>(source), this);
}

// ---- TDRoles

std::unique_ptr<TDRoles> TDRoles::Create(const std::string &factName, TDGraphicContainer *owner,
                                         TDDrawingContext &drawing)
{
    auto row = std::make_unique<TDRoles>(owner, drawing);
    if (TMG *g = drawing.IG) {
        TMSearchObj search;
        while (TIntRole *r = g->Roles->FindNextOfFactType(search, factName)) {
            if (TIntOFType *player = g->OFTypes->FindByName(r->PlayedByOT))
                row->AddBox(TDRole::Create(r->RoleNo, player->SyncLink, row.get(), drawing));
        }
    }
    // This gives the row its width from Count; the boxes are put side by side only when the row is
    // moved.
    row->CalcLayout();
    return row;
}

std::unique_ptr<TDRoles> TDRoles::CreateSample(TDGraphicContainer *owner, TDDrawingContext &drawing)
{
    auto row = std::make_unique<TDRoles>(owner, drawing);
    const auto *fact = dynamic_cast<const TDRoleRowOwner *>(owner);
    const int32_t id = fact ? fact->GetFactIGId() : 0;
    // The sample number goes into the upper 16 bits of the role number: 4 becomes 4 * 65536 =
    // 262144. An owner id other than 1 or 2 leaves the row empty.
    auto sample = [&](uint16_t major, int32_t player, const std::string &fix, bool optional, int16_t tc, bool g,
                      bool l) {
        row->AddBox(TDRole::CreateSampleRole(row.get(), drawing, int32_t(uint32_t(major) << 16), player, fix,
                                             optional, tc, g, l));
    };
    if (id == 1) {
        sample(1, -1, "Columnfix_", false, -1, false, false);
        sample(2, -1, "", false, -1, false, false);
        sample(3, -1, "", true, -1, false, false);
    } else if (id == 2) {
        sample(4, 1, "", false, 1, true, true);
        sample(5, 3, "", false, -1, false, false);
    }
    row->CalcLayout();
    return row;
}

std::unique_ptr<TDRoles> TDRoles::LoadRoles(TStream &stream, TDGraphicContainer *owner, TDDrawingContext &drawing)
{
    auto row = std::make_unique<TDRoles>(owner, drawing);
    row->Load(stream);
    return row;
}

// Numbers the new box Count + 1, so boxes added one after the other occupy places 1 to Count
// without gaps.
TDRole *TDRoles::AddBox(std::unique_ptr<TDRole> box)
{
    box->Position = int16_t(Count + 1);
    ++Count;
    return Adopt(std::move(box));
}

// Null for a place that no box holds, such as 0 or Count + 1 in a row numbered from 1 to Count.
TDRole *TDRoles::AtPosition(int position) const
{
    for (auto &c : Elements())
        if (auto *box = dynamic_cast<TDRole *>(c.get()); box && box->Position == position)
            return box;
    return nullptr;
}

TDRole *TDRoles::FindRole(int32_t roleNumber) const
{
    for (auto &c : Elements())
        if (auto *box = dynamic_cast<TDRole *>(c.get()); box && box->RoleNumber == roleNumber)
            return box;
    return nullptr;
}

void TDRoles::RemoveBox(TDRole *box)
{
    // The gap is closed before FreeChild, since the removed box's Position is needed for the
    // comparison and the box is gone afterwards.
    for (auto &c : Elements())
        if (auto *other = dynamic_cast<TDRole *>(c.get()); other && other->Position > box->Position)
            --other->Position;
    FreeChild(box);
    --Count;
}

// Adds missing boxes, removes those whose role is gone, then lets each remaining box compare
// itself with the grammar. A result of 3 may come after the row has already been altered, so the
// caller should rebuild rather than go on with it.
uint8_t TDRoles::Synchronize(const std::string &factName)
{
    TMG *g = Drawing.IG;
    if (!g)
        return 3;
    bool changed = false, resized = false;
    int i = 0;
    TMSearchObj search;
    while (TIntRole *r = g->Roles->FindNextOfFactType(search, factName)) {
        if (FindRole(r->RoleNo)) {
            // i counts the grammar roles that have a box by now; a role without a box and without
            // a known player is left out.
            ++i;
        } else if (TIntOFType *player = g->OFTypes->FindByName(r->PlayedByOT)) {
            AddBox(TDRole::Create(r->RoleNo, player->SyncLink, this, Drawing));
            ++i;
            changed = resized = true;
        }
    }
    // Boxes whose grammar role is gone.
    for (bool again = true; again;) {
        // RemoveBox changes the list being walked, so the search starts afresh after each removal.
        again = false;
        for (auto &c : Elements()) {
            auto *box = dynamic_cast<TDRole *>(c.get());
            if (box && !g->Roles->FindBySyncLink(box->IGRoleId)) {
                RemoveBox(box);
                changed = resized = true;
                again = true;
                break;
            }
        }
    }
    // Catches a renumbered role: if 5 became 7, no box has number 7 and one is added, while the
    // old box stays because its sync link still exists. That makes i 1 and Count 2.
    if (i != Count)
        return 3;
    for (auto &c : Elements()) {
        if (auto *box = dynamic_cast<TDRole *>(c.get())) {
            const uint8_t r = box->Synchronize();
            if (r == 3)
                return 3;
            if (r == 1)
                changed = true;
        }
    }
    CalcLayout();
    // A changed number of boxes outranks changed contents, as the row's width depends on it.
    return resized ? 2 : changed ? 1 : 0;
}

// Compares fact ids, not rows, so boxes of two elements showing the same object pass as well;
// DropRole then leaves both rows as they are.
bool TDRoles::AcceptsDrop(TDGraphicContainer *source, TDGraphicContainer *target) const
{
    auto *s = dynamic_cast<TDRole *>(source);
    auto *t = dynamic_cast<TDRole *>(target);
    if (!s || !t || s == t)
        return false;
    // Both boxes of fact type elements of the same grammar object.
    auto ownerOf = [](TDRole *b) -> const TDRoleRowOwner * {
        TDRoles *row = b->Row();
        return row ? dynamic_cast<const TDRoleRowOwner *>(row->OwnerElement) : nullptr;
    };
    const TDRoleRowOwner *so = ownerOf(s), *to = ownerOf(t);
    return so && to && so->GetFactIGId() == to->GetFactIGId();
}

void TDRoles::MoveToPositionOf(TDRole *s, int tp)
{
    const int sp = s->Position;
    // Moving from place 4 to 2 works downwards: 3 becomes 4, 2 becomes 3, then s takes 2. Going
    // upwards, the box just moved to 3 could be found and moved again. The test b != s matters
    // because s keeps its old Position during the loop.
    if (tp < sp) {
        for (int p = sp - 1; p >= tp; --p)
            if (TDRole *b = AtPosition(p); b && b != s)
                b->Position = int16_t(p + 1);
    } else {
        // Upwards from s itself: s leaves its place first, the boxes behind it close up.
        s->Position = 0;
        // Moving from place 2 to 4 turns 3 into 2 and 4 into 3, then s takes 4. When tp equals the
        // old place the loop does not run and s gets its number back.
        for (int p = sp + 1; p <= tp; ++p)
            if (TDRole *b = AtPosition(p))
                b->Position = int16_t(p - 1);
    }
    s->Position = int16_t(tp);
}

void TDRoles::DropRole(TDRole *source, TDRole *target)
{
    if (source->Row() != this || target->Row() != this)
        return; // positions are kept per row
    MoveToPositionOf(source, target->Position);
    Relayout();
}

void TDRoles::Relayout()
{
    // Positions alone move nothing on the page. A row without an owner is moved to where it
    // already is, which places its boxes by their new positions.
    if (OwnerElement)
        OwnerElement->MoveCenterTo(ElementCenterX(), ElementCenterY());
    else
        MoveTo(Left, Top);
}

void TDRoles::MoveRoleLast(int32_t roleNumber)
{
    TDRole *box = FindRole(roleNumber);
    if (!box)
        return;
    box->SetBrushColour(clLime);
    TDRole *last = nullptr;
    for (auto &c : Elements())
        if (auto *b = dynamic_cast<TDRole *>(c.get()))
            last = b;
    if (last && last != box) {
        MoveToPositionOf(box, last->Position);
        Relayout();
    }
}

void TDRoles::SelectRole(int32_t roleNumber)
{
    TDRole *box = FindRole(roleNumber);
    if (box && Drawing.Page)
        Drawing.Page->RoleSelection.Select(box);
}

void TDRoles::DetachOtherRoles(int32_t roleNumber)
{
    for (auto &c : Elements()) {
        auto *box = dynamic_cast<TDRole *>(c.get());
        if (!box || box->RoleNumber == roleNumber)
            continue;
        // Set before the listener is called, so that it already sees the box without a player.
        box->PlayerId = -1;
        if (Drawing.RoleListener)
            Drawing.RoleListener->RoleDetached(box);
    }
}

// Keyed by IGRoleId, which stays the same when Synchronize gives a box a new RoleNumber.
std::unique_ptr<TRoleOrder> TDRoles::GetRoleOrder() const
{
    auto order = std::make_unique<TRoleOrder>();
    for (auto &c : Elements())
        if (auto *box = dynamic_cast<TDRole *>(c.get()))
            order->Add(box->IGRoleId, box->Position);
    return order;
}

void TDRoles::ApplyRoleOrder(const TRoleOrder *order)
{
    if (!order || order->Count() != Count || Elements().size() <= 1)
        return;
    // All boxes are checked before the first is changed, so an order that lacks one of them leaves
    // the row untouched. Afterwards only Position has changed; the boxes move with the row's next
    // MoveTo.
    for (auto &c : Elements())
        if (auto *box = dynamic_cast<TDRole *>(c.get()); box && order->PositionOf(box->IGRoleId) < 0)
            return;
    for (auto &c : Elements())
        if (auto *box = dynamic_cast<TDRole *>(c.get()))
            box->Position = order->PositionOf(box->IGRoleId);
}

void TDRoles::SetMarked(bool value)
{
    for (auto &c : Elements())
        if (auto *box = dynamic_cast<TDRole *>(c.get()))
            box->SetMarked(value);
    TDGraphicContainer::SetMarked(value);
}

void TDRoles::CalcLayout()
{
    const int z = Drawing.Geometry.ZoomUnit;
    // Neighbouring boxes overlap by one unit to share a border line. With a ZoomUnit of 21, three
    // boxes start at 0, 20 and 40 and the row is 20 * 3 + 1 = 61 wide.
    SetBounds(Left, Top, (z - 1) * Count + 1, Drawing.Geometry.HalfUnit);
}

void TDRoles::MoveTo(int x, int y)
{
    TDGraphicContainer::MoveTo(x, y);
    const int z = Drawing.Geometry.ZoomUnit;
    for (int i = 0; i < Count; ++i)
        if (TDRole *box = AtPosition(i + 1)) {
            // Takes the current geometry before placing the box, so a changed zoom reaches the
            // boxes here.
            box->CalcLayout();
            box->MoveTo(Left + i * (z - 1), Top);
        }
}

void TDRoles::Store(TStream &stream) const
{
    TDGraphicContainer::Store(stream);
    WriteInt16(stream, Count);
    // Written by position rather than in child order, because Load numbers the boxes in the order
    // it reads them.
    for (int p = 1; p <= Count; ++p)
        if (TDRole *box = AtPosition(p))
            box->Store(stream);
}

void TDRoles::Load(TStream &stream)
{
    TDGraphicContainer::Load(stream);
    // MinRoleRecord is 24, the size of a box record whose column fix is empty and takes just its
    // length byte. The boxes are appended through AddBox, so the row is expected to be empty.
    const int16_t n = ReadCount(stream, MinRoleRecord);
    for (int i = 0; i < n; ++i)
        AddBox(TDRole::LoadRole(stream, this, Drawing));
}
