/*
 * Builds, loads, saves, places and synchronises a fact type element, which is made of a role row
 * and the sentences, unicity bars, population and name line around it. The row comes first,
 * because the other parts except the name line are created from it, and it also sets the element's
 * size. Creation ends with CalcLayout and then a move, and the move puts each part in its place.
 * Synchronize compares the parts with the grammar, replaces those that no longer fit and reports
 * how far the change reaches. The nominalized variant draws an ellipse around the row or, when
 * collapsed, around the name alone. A snapshot carries display settings and role order from one
 * element to another with the same IGId.
 */
#include "diagram/elements/fact.h"

#include <algorithm>

#include "diagram/core/drawingconfig.h"
#include "diagram/core/paintcanvas.h"
#include "diagram/elements/recordio.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"

using namespace elementio;

namespace {

// Only a TOFType can be reduced; for other types the cast gives null and the answer is false.
bool IsToBeReduced(const TIntOFType &o)
{
    auto *t = dynamic_cast<const TOFType *>(&o);
    return t && t->IsToBeReduced();
}

} // namespace

// ---- construction

TDFact::TDFact(TDGraphicContainer *owner, TDDrawingContext &drawing) : TDOTFT(owner, drawing) {}

TDFact::~TDFact()
{
    // The population columns hang on the role boxes; they go before the row, and the parts that
    // point at the row before it.
    FreeTuples();
    Free(Unicities);
    Free(Sentences);
}

std::unique_ptr<TDFact> TDFact::CreateFact(const std::string &name, TDGraphicContainer *owner,
                                           TDDrawingContext &drawing, int x, int y)
{
    return MakeByName<TDFact>(name, owner, drawing, x, y);
}

std::unique_ptr<TDFact> TDFact::CreateSampleFact(const std::string &name, bool derivable, bool reduce,
                                                 TDGraphicContainer *owner, TDDrawingContext &drawing, int x, int y)
{
    std::unique_ptr<TDFact> e(new TDFact(owner, drawing));
    e->InitSample(name, derivable, reduce, x, y);
    return e;
}

std::unique_ptr<TDFact> TDFact::LoadFact(TStream &stream, TDGraphicContainer *owner, TDDrawingContext &drawing)
{
    return MakeLoaded<TDFact>(stream, owner, drawing);
}

// Each call sets the flag and also copies the current style value, so a new element starts with
// the drawing's settings.
void TDFact::FollowStyle()
{
    SetFollowsExpressions(true);
    SetFollowsTuples(true);
    SetFollowsNamePosition(true);
    SetFollowsLineColour(true);
}

void TDFact::CreateByName(const std::string &name, int x, int y)
{
    TDOTFT::CreateByName(name, x, y);
    TMG *g = Drawing.IG;
    TIntOFType *o = g && g->OFTypes ? g->OFTypes->FindByName(Name) : nullptr;
    // Without a grammar, or with a name it does not know, the element stays without parts. That is
    // why the other methods test the part pointers before using them.
    if (!o || Name.empty())
        return;
    FollowStyle();
    // Adopt keeps ownership in the child list, and the members are plain pointers into it.
    // Sentences, unicities and tuples receive the Roles pointer, so the row has to exist first.
    Roles = Adopt(TDRoles::Create(Name, this, Drawing));
    Sentences = Adopt(TDSentences::Create(Name, Roles, this, Drawing));
    Unicities = Adopt(TDUnicities::Create(Name, Roles, this, Drawing));
    Tuples = Adopt(TDTuples::Create(Roles, this, Drawing));
    NameLine = Adopt(std::make_unique<TDTextLineFactTypeName>(Name, o->Derivable == 1, IsToBeReduced(*o), this,
                                                              Drawing));
    // The size must be known before the move, because the centre is turned into a top left corner
    // using Width and Height.
    CalcLayout();
    MoveCenterTo(x, y);
}

void TDFact::CreateSample(const std::string &name, int x, int y) { InitSample(name, false, false, x, y); }

// Takes the same steps as CreateByName without asking the grammar, so derivable and reduce come
// from the caller.
void TDFact::InitSample(const std::string &name, bool derivable, bool reduce, int x, int y)
{
    TDOTFT::CreateSample(name, x, y);
    FollowStyle();
    Roles = Adopt(TDRoles::CreateSample(this, Drawing));
    Sentences = Adopt(TDSentences::CreateSample(Roles, this, Drawing));
    Unicities = Adopt(TDUnicities::CreateSample(Roles, this, Drawing));
    Tuples = Adopt(TDTuples::CreateSample(Roles, this, Drawing));
    NameLine = Adopt(std::make_unique<TDTextLineFactTypeName>(Name, derivable, reduce, this, Drawing));
    CalcLayout();
    MoveCenterTo(x, y);
}

// ---- display settings

void TDFact::SetShowExpressions(bool value)
{
    const bool s = Drawing.Style && Drawing.Style->DisplayExpressions;
    // Choosing the value the style already has makes the element follow the style again, and any
    // other value makes it stop. The three setters below work the same way; with no style the
    // comparison is with false or 0.
    FollowsExpressions = value == s;
    ShowExpressions = value;
}

void TDFact::SetShowTuples(bool value)
{
    const bool s = Drawing.Style && Drawing.Style->DisplayTuples;
    FollowsTuples = value == s;
    ShowTuples = value;
}

void TDFact::SetNamePosition(uint8_t value)
{
    const uint8_t s = Drawing.Style ? Drawing.Style->FactNamePosition : 0;
    FollowsNamePosition = value == s;
    NamePosition = value;
}

void TDFact::SetLineColour(uint32_t value)
{
    const uint32_t s = Drawing.Style ? Drawing.Style->LineColour : 0;
    FollowsLineColour = value == s;
    LineColour = value;
}

// Turning following on replaces the element's own value with the style's. Turning it off keeps the
// present value, so the display does not change. This holds for the other three settings too.
void TDFact::SetFollowsExpressions(bool value)
{
    FollowsExpressions = value;
    if (value)
        ShowExpressions = Drawing.Style && Drawing.Style->DisplayExpressions;
}

void TDFact::SetFollowsTuples(bool value)
{
    FollowsTuples = value;
    if (value)
        ShowTuples = Drawing.Style && Drawing.Style->DisplayTuples;
}

void TDFact::SetFollowsNamePosition(bool value)
{
    FollowsNamePosition = value;
    if (value)
        NamePosition = Drawing.Style ? Drawing.Style->FactNamePosition : 0;
}

void TDFact::SetFollowsLineColour(bool value)
{
    FollowsLineColour = value;
    if (value)
        LineColour = Drawing.Style ? Drawing.Style->LineColour : 0;
}

// ---- role row operations

void TDFact::MoveRoleLast(int32_t roleNumber)
{
    if (Roles)
        Roles->MoveRoleLast(roleNumber);
}

void TDFact::SelectRole(int32_t roleNumber)
{
    if (Roles)
        Roles->SelectRole(roleNumber);
}

void TDFact::DetachOtherRoles(int32_t roleNumber)
{
    if (Roles)
        Roles->DetachOtherRoles(roleNumber);
}

// ---- records

void TDFact::Load(TStream &stream)
{
    // The reads below must keep the order and widths of the writes in Store, since the record has
    // no field tags.
    TDOTFT::Load(stream);
    FollowsExpressions = ReadByte(stream) != 0;
    FollowsTuples = ReadByte(stream) != 0;
    FollowsNamePosition = ReadByte(stream) != 0;
    FollowsLineColour = ReadByte(stream) != 0;
    ShowExpressions = ReadByte(stream) != 0;
    ShowTuples = ReadByte(stream) != 0;
    NamePosition = ReadByte(stream);
    LineColour = uint32_t(ReadInt32(stream));
    // The row is read before the parts that take it as an argument.
    Roles = Adopt(TDRoles::LoadRoles(stream, this, Drawing));
    Sentences = Adopt(TDSentences::LoadSentences(stream, Roles, this, Drawing));
    Unicities = Adopt(TDUnicities::LoadWithRoles(stream, Roles, this, Drawing));
    Tuples = Adopt(TDTuples::LoadTuples(stream, Roles, this, Drawing));
    const bool derivable = ReadByte(stream) != 0;
    // The reduce flag is not in the record, so it starts as false; Synchronize later compares it
    // with the grammar and corrects it.
    NameLine = Adopt(std::make_unique<TDTextLineFactTypeName>(Name, derivable, false, this, Drawing));
    // Moving to the element's own position changes nothing for the element itself but puts the
    // loaded parts around it.
    MoveTo(Left, Top);
}

void TDFact::Store(TStream &stream) const
{
    // An element without parts never reaches a drawing; writing it would cut the file short.
    if (!Roles || !Sentences || !Unicities || !Tuples || !NameLine)
        throw EDrawingSaveError("");
    TDOTFT::Store(stream);
    WriteByte(stream, FollowsExpressions);
    WriteByte(stream, FollowsTuples);
    WriteByte(stream, FollowsNamePosition);
    WriteByte(stream, FollowsLineColour);
    WriteByte(stream, ShowExpressions);
    WriteByte(stream, ShowTuples);
    WriteByte(stream, NamePosition);
    // The colour goes through a signed 32-bit value and Load casts it back, so system colours with
    // the top bit set keep their bits.
    WriteInt32(stream, int32_t(LineColour));
    Roles->Store(stream);
    Sentences->Store(stream);
    Unicities->Store(stream);
    Tuples->Store(stream);
    WriteByte(stream, NameLine->Derivable ? 1 : 0);
}

// ---- synchronisation

void TDFact::FreeTuples()
{
    // The columns hang on the role boxes and not on the tuples part, so freeing the part alone
    // would leave them behind.
    if (Tuples)
        Tuples->FreeColumns();
    Free(Tuples);
}

void TDFact::RebuildTuples()
{
    FreeTuples();
    Tuples = Adopt(TDTuples::Create(Roles, this, Drawing));
}

void TDFact::RebuildUnicities()
{
    Free(Unicities);
    Unicities = Adopt(TDUnicities::Create(Name, Roles, this, Drawing));
}

void TDFact::RebuildSentences()
{
    Free(Sentences);
    Sentences = Adopt(TDSentences::Create(Name, Roles, this, Drawing));
}

// Returns the strongest change found: syncRebuild when the element has to be made anew, syncSize
// when the layout is affected, syncContents when only the display is, else syncUnchanged. The row
// is checked first, since its result decides how the parts built on it are handled.
uint8_t TDFact::Synchronize()
{
    if (TDOTFT::Synchronize() == syncRebuild)
        return syncRebuild;
    TMG *g = Drawing.IG;
    // The lookup goes by IGId and not by name, so a renamed type is still found.
    TIntOFType *o = g && g->OFTypes ? g->OFTypes->FindBySyncLink(IGId) : nullptr;
    if (!o || !Roles || !Sentences || !Unicities || !Tuples || !NameLine)
        return syncRebuild;
    bool changed = false, sizeChanged = false, rolesResized = false;

    switch (Roles->Synchronize(Name)) {
    case 3:
        return syncRebuild;
    case 2:
        // Role boxes may have come or gone, so the tuples and unicities are replaced below without
        // being asked.
        changed = sizeChanged = rolesResized = true;
        break;
    case 1:
        changed = true;
        break;
    default:
        break;
    }

    const bool derivable = o->Derivable == 1;
    const bool reduce = IsToBeReduced(*o);
    if (Name != NameLine->Name || NameLine->Derivable != derivable || NameLine->Reduce != reduce) {
        NameLine->SetName(Name);
        NameLine->SetDerivable(derivable);
        NameLine->SetReduce(reduce);
        changed = true;
        // Positions 0 and 1 place the name by its width, so a new text shifts its left edge.
        // Position 2 fixes the left edge and needs no new layout.
        if (NamePosition == 0 || NamePosition == 1)
            sizeChanged = true;
    }

    if (Sentences->Synchronize(Name) == 3) {
        RebuildSentences();
        changed = sizeChanged = true;
    }

    // Tuples built on the former set of boxes cannot be compared with the new one, so they are
    // replaced outright.
    if (rolesResized) {
        RebuildTuples();
        changed = sizeChanged = true;
    } else {
        const uint8_t t = Tuples->Synchronize(Name);
        if (t == 3) {
            RebuildTuples();
            changed = sizeChanged = true;
        } else if (t == 1) {
            changed = true;
        }
    }

    // The bars hold their role boxes; after boxes went away they are rebuilt without asking them.
    if (rolesResized || Unicities->Synchronize(Name)) {
        RebuildUnicities();
        changed = sizeChanged = true;
    }

    return sizeChanged ? syncSize : changed ? syncContents : syncUnchanged;
}

// Brings the parts up to date without comparing them first, and reports no degree of change. The
// row is synchronised before the rest, because the rebuilt parts are created from it.
bool TDFact::ForceSynchronize()
{
    if (!TDOTFT::ForceSynchronize())
        return false;
    TMG *g = Drawing.IG;
    TIntOFType *o = g && g->OFTypes ? g->OFTypes->FindBySyncLink(IGId) : nullptr;
    if (!o || !Roles || !NameLine)
        return true;
    if (Roles->Synchronize(Name) == 3)
        return true;
    NameLine->SetName(Name);
    NameLine->SetDerivable(o->Derivable == 1);
    NameLine->SetReduce(IsToBeReduced(*o));
    RebuildSentences();
    RebuildTuples();
    RebuildUnicities();
    return true;
}

// ---- layout

void TDFact::CalcLayout()
{
    if (!Roles)
        return;
    Roles->CalcLayout();
    // The bounds cover the role row only. Sentences, bars, tuples and name lie outside them and
    // count only in GetExtent.
    SetBounds(Left, Top, Roles->Width, Roles->Height);
}

// Sets the name's x from NamePosition and its top from y. The caller must have placed the row
// already, and Roles and NameLine must exist.
void TDFact::PlaceNameX(int y)
{
    const int z = Drawing.Geometry.ZoomUnit;
    const TDRoles &r = *Roles;
    switch (NamePosition) {
    case 0:
        // The name ends a third of a unit inside the row's left edge: with ZoomUnit 30 and the row
        // at 200, its right edge is at 210.
        NameLine->MoveTo(r.Left + z / 3 - NameLine->Width, y);
        break;
    case 1:
        NameLine->MoveTo(r.Left + r.Width / 2 - NameLine->Width / 2, y);
        break;
    case 2:
        // Mirrors position 0: the name starts a third of a unit before the row's right edge.
        NameLine->MoveTo(r.Left + r.Width - z / 3, y);
        break;
    default:
        break; // the name line stays where it is
    }
}

void TDFact::MoveTo(int x, int y)
{
    // The element moves first, because the parts are placed from its new Left, Top and centre. The
    // order below matters as well: the row comes before everything measured from it, and the
    // sentences before the tuples that hang below them.
    TDOTFT::MoveTo(x, y);
    if (!Roles || !Sentences || !Unicities || !Tuples || !NameLine)
        return;
    const int z = Drawing.Geometry.ZoomUnit;
    Roles->MoveCenterTo(ElementCenterX(), ElementCenterY());
    // The bars stand directly on the row, with their bottom at its top edge.
    Unicities->MoveTo(Left, Roles->Top - Unicities->Height);
    Sentences->MoveTo(Roles->Left - z / 2, Roles->Top + Roles->Height);
    // The tuples end at the row's left edge and start where the sentences stop.
    Tuples->MoveTo(Roles->Left - Tuples->Width, Sentences->Top + Sentences->Height);
    const int h = NameLine->Height;
    // The gap is smaller when there are bars. With a name 15 high and no bars, m is 10 and the
    // name's bottom lies 5 above the row. With bars 12 high, m is 5 and the bottom meets the top
    // of the bars.
    const int m = Unicities->Height != 0 ? h / 3 : h - h / 3;
    PlaceNameX(Roles->Top - m - Unicities->Height - h + 5);
}

void TDFact::SetMarked(bool value)
{
    if (Roles)
        Roles->SetMarked(value);
    TDOTFT::SetMarked(value);
}

// ---- nominalized fact type

TDNomFact::TDNomFact(TDGraphicContainer *owner, TDDrawingContext &drawing) : TDFact(owner, drawing)
{
    // An opaque brush in the window colour fills the ellipse, so what lies beneath it does not
    // show through.
    BrushClear = false;
    BrushColour = clWindow;
}

// Hides every part but the name line, which a collapsed element still shows.
void TDNomFact::HideParts()
{
    for (TDGraphicContainer *p : {static_cast<TDGraphicContainer *>(Sentences), static_cast<TDGraphicContainer *>(Unicities),
                                  static_cast<TDGraphicContainer *>(Tuples), static_cast<TDGraphicContainer *>(Roles)})
        if (p)
            p->HideAll();
}

std::unique_ptr<TDNomFact> TDNomFact::CreateNominalized(const std::string &name, TDGraphicContainer *owner,
                                                        TDDrawingContext &drawing, int x, int y, bool collapsed)
{
    std::unique_ptr<TDNomFact> e(new TDNomFact(owner, drawing));
    // Must be set before CreateByName, whose CalcLayout and MoveTo choose size and name place by
    // it.
    e->Collapsed = collapsed;
    e->CreateByName(name, x, y);
    if (collapsed)
        e->HideParts();
    return e;
}

std::unique_ptr<TDNomFact> TDNomFact::CreateNominalizedSample(const std::string &name, bool derivable, bool reduce,
                                                              TDGraphicContainer *owner, TDDrawingContext &drawing,
                                                              int x, int y, bool collapsed)
{
    std::unique_ptr<TDNomFact> e(new TDNomFact(owner, drawing));
    e->Collapsed = collapsed;
    e->InitSample(name, derivable, reduce, x, y);
    if (collapsed)
        e->HideParts();
    return e;
}

std::unique_ptr<TDNomFact> TDNomFact::LoadNomFact(TStream &stream, TDGraphicContainer *owner,
                                                  TDDrawingContext &drawing)
{
    return MakeLoaded<TDNomFact>(stream, owner, drawing);
}

void TDNomFact::Load(TStream &stream)
{
    TDFact::Load(stream);
    Collapsed = false;
    BrushClear = false;
    BrushColour = clWindow;
}

// Sizes the ellipse: a fixed circle when collapsed, else the row plus a margin on each side.
void TDNomFact::CalcLayout()
{
    const TDZoomGeometry &g = Drawing.Geometry;
    const int z = g.ZoomUnit, e = g.HalfUnitX15, c = g.UnitLess10;
    if (Collapsed) {
        // Rounded up to an even number, so that the halves below are exact: 35 becomes 36.
        Width = Height = c + c % 2;
    } else if (Roles) {
        Roles->CalcLayout();
        const TDRoles &r = *Roles;
        const int n = r.Count;
        int mx, my;
        if (n <= 1) {
            mx = (e - z / 2) + (e - z / 2) % 2;
            // The term n + n % 2 - 1 gives 1 for one or two roles and 3 for three or four, so the
            // vertical margin grows by two with each further pair.
            my = e - r.Height / 2 + n + n % 2 - 1;
        } else {
            mx = z / 2 - 1;
            // With a row 30 high and three roles, my is 15 + 3 + 1 - 1 = 18 and the ellipse is 66
            // high.
            my = r.Height / 2 + n + n % 2 - 1;
        }
        Width = 2 * mx + r.Width;
        Height = 2 * my + r.Height;
    }
    HalfWidth = int(unsigned(Width) >> 1);
    HalfHeight = int(unsigned(Height) >> 1);
}

void TDNomFact::MoveTo(int x, int y)
{
    // The base places the row and all parts as for a plain fact type; only the name is placed
    // again here, because it must clear the ellipse.
    TDFact::MoveTo(x, y);
    if (!Roles || !Unicities || !NameLine)
        return;
    if (Collapsed) {
        // The name is centred in the circle, and NamePosition has no effect.
        NameLine->MoveCenterTo(ElementCenterX(), ElementCenterY());
        return;
    }
    const TDZoomGeometry &g = Drawing.Geometry;
    const TDRoles &r = *Roles;
    const int n = r.Count;
    const int my = n <= 1 ? g.HalfUnitX15 - r.Height / 2 + n : r.Height / 2 + n;
    // The name's bottom clears whichever reaches higher, the ellipse margin or the bars. With a
    // row 30 high, three roles and bars 12 high, my is 18, so the name ends 18 above the row.
    PlaceNameX(r.Top - std::max(my + NameLine->Height, Unicities->Height + NameLine->Height));
}

void TDNomFact::Draw(TDCanvas &canvas)
{
    if (!Collapsed)
        PrepareCanvas(canvas);
    // Element coordinates run from 0 to Width and Height; the ToDevice calls add the position and
    // convert for the target.
    canvas.Ellipse(ToDeviceX(0), ToDeviceY(0), ToDeviceXEnd(Width), ToDeviceYEnd(Height));
}

// ---- snapshot

void TDOTFTConfig::Take(const TDOTFT &element)
{
    IGId = element.IGId;
    // Cleared first, so a snapshot used again for an element without roles does not keep an
    // earlier order.
    RoleOrder.reset();
    auto *f = dynamic_cast<const TDFact *>(&element);
    if (!f)
        return;
    FollowsExpressions = f->FollowsExpressions;
    FollowsTuples = f->FollowsTuples;
    FollowsNamePosition = f->FollowsNamePosition;
    FollowsLineColour = f->FollowsLineColour;
    ShowExpressions = f->ShowExpressions;
    ShowTuples = f->ShowTuples;
    NamePosition = f->NamePosition;
    LineColour = f->LineColour;
    if (f->Roles)
        RoleOrder = f->Roles->GetRoleOrder();
}

void TDOTFTConfig::Restore(TDOTFT &element) const
{
    auto *f = dynamic_cast<TDFact *>(&element);
    // A snapshot applies only to a fact type element with the same IGId; any other is left as it
    // is.
    if (!f || element.IGId != IGId)
        return;
    // The values go in before the flags, because each value setter works out its flag anew by
    // comparing with the style.
    f->SetShowExpressions(ShowExpressions);
    f->SetShowTuples(ShowTuples);
    f->SetNamePosition(NamePosition);
    f->SetLineColour(LineColour);
    // Puts back the stored flags. A following element takes the style's present value in place of
    // the stored one, and one that did not follow stays independent even if its value equals the
    // style's.
    f->SetFollowsExpressions(FollowsExpressions);
    f->SetFollowsTuples(FollowsTuples);
    f->SetFollowsNamePosition(FollowsNamePosition);
    f->SetFollowsLineColour(FollowsLineColour);
    if (f->Roles)
        f->Roles->ApplyRoleOrder(RoleOrder.get());
}
