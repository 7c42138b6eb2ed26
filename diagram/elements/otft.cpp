/*
 * Gives the fact type and label type elements their identity: a name and the sync link of a
 * grammar object, plus the half axes that relation lines aim at. Creating, sampling and loading
 * each fill these fields and then call Register, which announces the element to the listener and
 * hooks up its moves. Synchronising finds the object again by its link, so a renamed object is
 * still recognised, and takes over its name if the kind fits. The destructor undoes the
 * registration and clears the selections that may still point at the element.
 */
#include "diagram/elements/otft.h"

#include <algorithm>

#include "diagram/core/dragbox.h"
#include "diagram/core/rolebox.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"

namespace {

std::string Cut(const std::string &s, std::size_t n) { return s.size() > n ? s.substr(0, n) : s; }

void Put(TStream &s, const void *p, int32_t n)
{
    if (s.Write(p, n) != n)
        throw EDrawingSaveError("");
}
void Get(TStream &s, void *p, int32_t n)
{
    if (s.Read(p, n) != n)
        throw EDrawingCorrupt("");
}
// Writes the lowest bytes first; 300 in two bytes becomes 0x2C, 0x01. The buffer limits bytes to
// 4.
void PutInt(TStream &s, int64_t v, int bytes)
{
    uint8_t b[4];
    for (int i = 0; i < bytes; ++i)
        b[i] = uint8_t(uint64_t(v) >> (8 * i));
    Put(s, b, bytes);
}
// Limits instead of wrapping: 40000 is stored as 32767, where a plain cast would give a negative
// half axis.
int16_t Clamp16(int v) { return int16_t(std::clamp(v, int(INT16_MIN), int(INT16_MAX))); }

TIntOFType *FindBySyncLink(TMG *ig, int32_t id)
{
    return ig && ig->OFTypes ? ig->OFTypes->FindBySyncLink(id) : nullptr;
}

// Whether the box hangs somewhere below the element.
bool OwnedBy(const TDGraphicContainer *box, const TDGraphicContainer *element)
{
    // The walk starts at the box's owner, so an element does not count as owned by itself.
    for (const TDGraphicContainer *o = box->OwnerElement; o; o = o->OwnerElement)
        if (o == element)
            return true;
    return false;
}

} // namespace

TDOTFT::~TDOTFT()
{
    if (FRegistered && Drawing.OTFTListener)
        Drawing.OTFTListener->RemoveOTFT(this);
    if (TDragBox *page = Drawing.Page) {
        if (!Drawing.Preview) {
            if (Drawing.OTFTListener)
                Drawing.OTFTListener->NotifyOTFTRemoved(this);
            page->RoleSelection.Clear();
        } else {
            // Freed while the drawing hides the removal (a rebuild): the role boxes go with us, so
            // they leave the role selection all the same.
            for (int i = page->RoleSelection.Count() - 1; i >= 0; --i)
                if (OwnedBy(page->RoleSelection.Role(i), this))
                    page->RoleSelection.Remove(page->RoleSelection.Role(i));
        }
        page->Selection.Remove(this);
    }
}

// Call it once IGId is set, because the relation bookkeeping matches pending roles by that id as
// soon as the element is added.
void TDOTFT::Register()
{
    FRegistered = true;
    if (TDOTFTListener *l = Drawing.OTFTListener) {
        l->AddOTFT(this);
        // The handler keeps the listener known at this moment; one set on the drawing later is not
        // told of moves.
        OnMoved = [l](TDGraphicContainer *e) { l->OTFTMoved(static_cast<TDOTFT *>(e)); };
    }
}

void TDOTFT::CreateByName(const std::string &name, int, int)
{
    const std::string n = Cut(name, MaxOTFTName);
    // A preview needs no grammar object, so IGId keeps its value and the name is taken as given.
    if (!Drawing.Preview) {
        TIntOFType *o = Drawing.IG && Drawing.IG->OFTypes ? Drawing.IG->OFTypes->FindByName(n) : nullptr;
        if (!o)
            return;
        IGId = o->SyncLink;
    }
    Name = n;
    Marked = false;
    Register();
    if (!Drawing.Preview && Drawing.OTFTListener)
        Drawing.OTFTListener->NotifyOTFTAdded(this);
}

void TDOTFT::CreateSample(const std::string &name, int, int)
{
    const std::string n = Cut(name, MaxOTFTName);
    // The comparison is exact, including case, and another name gives 0. These ids are not the
    // Kind numbers used by Synchronize, where 1 is a fact type and 2 a nominalized one.
    IGId = n == "Nominalized fact type" ? 1 : n == "Fact type" ? 2 : n == "label type" ? 3 : 0;
    Name = n;
    Marked = false;
    Register();
    if (!Drawing.Preview && Drawing.OTFTListener)
        Drawing.OTFTListener->NotifyOTFTAdded(this);
}

void TDOTFT::Load(TStream &stream)
{
    TDGraphicContainer::Load(stream);
    uint8_t len;
    Get(stream, &len, 1);
    // The full stored length is read even when the name is cut afterwards, so that the next fields
    // start at the right byte.
    std::string n(len, '\0');
    if (len)
        Get(stream, n.data(), len);
    uint8_t b[8];
    Get(stream, b, 4);
    const int32_t id = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    Get(stream, b, 2);
    const int16_t hw = int16_t(uint16_t(b[0] | b[1] << 8));
    Get(stream, b, 2);
    const int16_t hh = int16_t(uint16_t(b[0] | b[1] << 8));
    // The fields are assigned after the last read, so a short stream throws before the name or id
    // changes and before the element is registered.
    Name = Cut(n, MaxOTFTName);
    IGId = id;
    HalfWidth = hw;
    HalfHeight = hh;
    Marked = false;
    Register();
}

void TDOTFT::Store(TStream &stream) const
{
    TDGraphicContainer::Store(stream);
    const std::string n = Cut(Name, 255);
    const uint8_t len = uint8_t(n.size());
    Put(stream, &len, 1);
    if (len)
        Put(stream, n.data(), len);
    PutInt(stream, IGId, 4);
    PutInt(stream, Clamp16(HalfWidth), 2);
    PutInt(stream, Clamp16(HalfHeight), 2);
}

uint8_t TDOTFT::Synchronize()
{
    TIntOFType *o = FindBySyncLink(Drawing.IG, IGId);
    if (!o)
        return syncRebuild;
    const TDOTFTClass c = OTFTClass();
    // Kind and class must agree exactly here; a nominalized element whose object is now of kind 1
    // asks for a rebuild.
    const bool match = (o->Kind == 2 && c == TDOTFTClass::NomFact) || (o->Kind == 1 && c == TDOTFTClass::Fact) ||
                       (o->Kind == 3 && c == TDOTFTClass::Label);
    if (!match)
        return syncRebuild;
    Name = Cut(o->Name, MaxOTFTName);
    return syncUnchanged;
}

bool TDOTFT::ForceSynchronize()
{
    TIntOFType *o = FindBySyncLink(Drawing.IG, IGId);
    if (!o)
        return false;
    const TDOTFTClass c = OTFTClass();
    // Less strict than Synchronize: an object of kind 1 is accepted by a nominalized fact element
    // too.
    const bool match = (o->Kind == 1 && IsFactElement()) || (o->Kind == 2 && c == TDOTFTClass::NomFact) ||
                       (o->Kind == 3 && c == TDOTFTClass::Label);
    if (!match)
        return false;
    Name = Cut(o->Name, MaxOTFTName);
    return true;
}
