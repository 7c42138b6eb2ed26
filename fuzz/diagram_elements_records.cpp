// Reads diagram element records from arbitrary bytes. The first byte picks the loader: the object
// and fact type element base record, a fact type, a nominalized fact type, a label type, the
// relations block, the inter constraints block, a text block, the four panels, or the element part
// of a diagram body (inter constraints, counted elements by class id, counted text blocks,
// relations, panels) as the drawing reads it. The loaders' own load errors and the stream's are
// the expected answers to bad input; anything else escaping, a crash, a hang or unbounded memory
// is a finding. What loads is laid out, synchronised with the grammar, painted and stored again.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "diagram/core/dragbox.h"
#include "diagram/core/drawingconfig.h"
#include "diagram/core/element.h"
#include "diagram/core/paintcanvas.h"
#include "diagram/elements/fact.h"
#include "diagram/elements/infoblock.h"
#include "diagram/elements/interconstraint.h"
#include "diagram/elements/label.h"
#include "diagram/elements/recordio.h"
#include "diagram/elements/relation.h"
#include "engine/classreg.h"
#include "engine/mdbbase.h"
#include "engine/mdbgeneric.h"
#include "engine/radio.h"
#include "grammar/editlock.h"
#include "grammar/igaccess.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "platform/stream.h"

namespace {

constexpr int32_t Role(int major, int minor = 0) { return int32_t(uint32_t(major) << 16 | uint32_t(minor)); }

template <class T> T *Put(TMG &G, int table, const std::function<void(T &)> &fill)
{
    std::unique_ptr<TMRecord> r = G.Tables(table)->NewRecord();
    auto *typed = static_cast<T *>(r.get());
    fill(*typed);
    G.Tables(table)->InsertOwned(r);
    return typed;
}

void OFType(TMG &G, const std::string &name, uint8_t kind)
{
    Put<TIntOFType>(G, igOFTypes, [&](TIntOFType &r) {
        r.Name = name;
        r.Kind = kind;
        r.SyncLink = G.GetOFTypesSyncLink() + 1;
        G.SetOFTypesSyncLink(r.SyncLink);
        if (kind == 3)
            r.DataType = "char";
        else {
            r.Derivable = 0;
            r.Subtype = 0;
        }
    });
}

void RoleOf(TMG &G, int32_t no, const std::string &fact, const std::string &player)
{
    Put<TIntRole>(G, igRoles, [&](TIntRole &r) {
        r.RoleNo = no;
        r.SyncLink = G.GetRolesSyncLink() + 1;
        G.SetRolesSyncLink(r.SyncLink);
        r.PartOfFT = fact;
        r.PlayedByOT = player;
    });
}

void UCPart(TMG &G, uint16_t uc, int32_t role)
{
    Put<TIntUCPart>(G, igUCParts, [&](TIntUCPart &r) {
        r.UCNo = uc;
        r.Role = role;
    });
}

// The element tests' grammar: label types A, B, C; fact type F with roles 1.0 (A), 1.1 (B), 1.2
// (C), 1.3 (A); nominalized N; fact type G with 2.0 (N) and 2.1 (A); UC 1 over 1.0 and 1.2, UC 2
// over 1.1, UC 3 over 1.1 and 2.1; TC 2 over 1.1 and 2.1.
std::unique_ptr<TMG> BuildGrammar()
{
    if (!ClassTypes) {
        InitClassTypes();
        RegisterMemDBClasses();
        RegisterMemDBGenericClasses();
    }
    InitIGClasses();
    if (!TableChangeStation)
        InitRadioStations();
    if (!EditorLocker)
        InitEditorLocker();
    std::unique_ptr<TMG> G = TMG::Create();
    G->SuspendChecks();
    for (const char *n : {"A", "B", "C"})
        OFType(*G, n, 3);
    OFType(*G, "F", 1);
    OFType(*G, "N", 2);
    OFType(*G, "G", 1);
    RoleOf(*G, Role(1, 0), "F", "A");
    RoleOf(*G, Role(1, 1), "F", "B");
    RoleOf(*G, Role(1, 2), "F", "C");
    RoleOf(*G, Role(1, 3), "F", "A");
    RoleOf(*G, Role(2, 0), "G", "N");
    RoleOf(*G, Role(2, 1), "G", "A");
    for (uint16_t uc : {1, 2, 3})
        Put<TIntUC>(*G, igUCs, [&](TIntUC &r) {
            r.UCNo = uc;
            r.Primary = uc == 1;
        });
    UCPart(*G, 1, Role(1, 0));
    UCPart(*G, 1, Role(1, 2));
    UCPart(*G, 2, Role(1, 1));
    UCPart(*G, 3, Role(1, 1));
    UCPart(*G, 3, Role(2, 1));
    for (int32_t r : {Role(1, 1), Role(2, 1)})
        Put<TIntMRCPart>(*G, igMRCParts, [&](TIntMRCPart &p) {
            p.TCNo = 2;
            p.Role = r;
        });
    if (!G->MRCs->FindByNumber(2))
        Put<TIntMRC>(*G, igMRCs, [&](TIntMRC &r) { r.TCNo = 2; });
    G->ResumeChecks(true);
    return G;
}

struct Metrics : TDTextMetrics {
    int TextWidth(const TFont &, const std::string &t) override { return 5 * int(t.size()); }
    int TextHeight(const TFont &f, const std::string &) override { return f.Size + 4; }
};

// The drawing's services without a window.
struct Services : TDDrawingServices {
    std::string GetTitle() const override { return "T"; }
    std::string GetAuthor() const override { return "A"; }
    std::string GetIGFileName() const override { return "X.IG"; }
    std::string GetDescription() const override { return "D"; }
    std::string DateTimeText(TDateTime) const override { return "t"; }
    TDateTime GetCreated() const override { return 1; }
    TDateTime GetModified() const override { return 2; }
    void ShowSubSets(bool) override {}
    void ShowDataTypes(bool) override {}
    void ShowSubTypes(bool) override {}
    void ShowInfo(bool) override {}
    void BindElementHandlers(TDGraphicContainer &) override {}
    void SendToBack(TDGraphicContainer &) override {}
    bool EditText(const std::string &, std::vector<std::string> &) override { return false; }
};

struct NullCanvas : TDCanvas {
    void Line(int, int, int, int) override {}
    void Rectangle(int, int, int, int) override {}
    void Ellipse(int, int, int, int) override {}
    void Polygon(const TDPoint *, int) override {}
    void TextOut(int, int, const std::string &) override {}
};

// A plain element of the base record.
struct Plain : TDOTFT {
    Plain(TDGraphicContainer *o, TDDrawingContext &d) : TDOTFT(o, d) {}
    TDOTFTClass OTFTClass() const override { return TDOTFTClass::Label; }
    void CalcLayout() override {}
};

// One drawing's worth of bookkeeping; the elements go before the relations and inter constraints.
struct Env {
    TDrawingConfiguration Style;
    Metrics M;
    Services S;
    TDragBox Page{30000, 30000};
    TDDrawingContext Ctx;
    TDLineHost Host;
    TDRelations Relations{Ctx};
    TDInterConstraints Inter{Ctx, &Relations};
    std::vector<std::unique_ptr<TDGraphicContainer>> Elements;

    explicit Env(TMG *g)
    {
        Style.SetDefaults();
        Ctx.Style = &Style;
        Ctx.Metrics = &M;
        Ctx.Page = &Page;
        Ctx.Services = &S;
        Ctx.IG = g;
        Ctx.RoleListener = &Relations;
        Ctx.OTFTListener = &Relations;
        Ctx.Geometry.SetZoomUnit(37);
        Relations.InterConstraints = &Inter;
        Relations.Host = &Host;
    }
    ~Env() { Elements.clear(); }

    template <class T> T *Keep(std::unique_ptr<T> e)
    {
        T *p = e.get();
        Elements.push_back(std::move(e));
        return p;
    }
    // Elements whose role boxes and players the relations and inter constraints can find.
    void AddGrammarElements()
    {
        Relations.Suspended = true;
        Keep(TDFact::CreateFact("F", nullptr, Ctx, 100, 200));
        Keep(TDFact::CreateFact("G", nullptr, Ctx, 400, 300));
        Keep(TDNomFact::CreateNominalized("N", nullptr, Ctx, 400, 100, false));
        for (const char *n : {"A", "B", "C"})
            Keep(TDLabel::CreateLabel(n, nullptr, Ctx, 500, 400, false));
        Relations.Suspended = false;
    }
    // What the drawing does with loaded elements: the lines laid out again, each object and fact
    // type element brought up to date with the grammar, everything painted.
    void UseAll()
    {
        Relations.RelayoutAll();
        Inter.RepositionAll();
        for (auto &e : Elements)
            if (auto *o = dynamic_cast<TDOTFT *>(e.get())) {
                const uint8_t r = o->Synchronize();
                if (r == syncContents || r == syncSize)
                    o->UpdateAllContents();
            }
        Relations.RelayoutAll();
        Inter.RepositionAll();
        NullCanvas canvas;
        for (auto &e : Elements)
            e->DrawAll(canvas);
        for (auto &l : Relations.Lines)
            l->DrawAll(canvas);
        for (auto &c : Inter.Items)
            c->DrawAll(canvas);
    }
    void StoreAll()
    {
        TMemoryStream out;
        for (auto &e : Elements)
            e->Store(out);
        Relations.Store(out);
        Inter.Store(out);
    }
};

void LoadPanels(Env &e, TStream &s)
{
    e.Keep(TDSubSets::Create(nullptr, e.Ctx))->LoadState(s);
    e.Keep(TDDataTypes::Create(nullptr, e.Ctx))->LoadState(s);
    e.Keep(TDSubTypes::Create(nullptr, e.Ctx))->LoadState(s);
    e.Keep(TDIGInfo::Create(nullptr, e.Ctx))->LoadState(s);
}

void LoadBody(Env &e, TStream &s)
{
    using namespace elementio;
    e.Inter.Load(s);
    const int16_t n = ReadCount(s, 2 + 8 + 1 + 4 + 2 + 2);
    e.Relations.Suspended = true;
    e.Ctx.Zooming = true;
    for (int i = 0; i < n; ++i) {
        const int16_t id = ReadInt16(s);
        if (id == 101)
            e.Keep(TDNomFact::LoadNomFact(s, nullptr, e.Ctx));
        else if (id == 102)
            e.Keep(TDFact::LoadFact(s, nullptr, e.Ctx));
        else if (id == 103)
            e.Keep(TDLabel::LoadLabel(s, nullptr, e.Ctx));
        else
            throw EDrawingCorrupt("");
    }
    e.Ctx.Zooming = false;
    const int16_t t = ReadCount(s, 8 + 2 + 1);
    for (int i = 0; i < t; ++i)
        e.Keep(TDTextBlock::LoadBlock(s, nullptr, e.Ctx));
    e.Relations.Suspended = false;
    e.Relations.Load(s);
    LoadPanels(e, s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    static std::unique_ptr<TMG> G = BuildGrammar();
    if (Size == 0)
        return 0;
    const uint8_t mode = Data[0] % 9;
    TReadOnlyMemoryStream s(Data + 1, Size - 1);
    Env e(G.get());
    try {
        switch (mode) {
        case 0:
            e.Keep(TDOTFT::MakeLoaded<Plain>(s, nullptr, e.Ctx));
            break;
        case 1:
            e.Keep(TDFact::LoadFact(s, nullptr, e.Ctx));
            break;
        case 2:
            e.Keep(TDNomFact::LoadNomFact(s, nullptr, e.Ctx));
            break;
        case 3:
            e.Keep(TDLabel::LoadLabel(s, nullptr, e.Ctx));
            break;
        case 4:
            e.AddGrammarElements();
            e.Relations.Load(s);
            break;
        case 5:
            e.AddGrammarElements();
            e.Inter.Load(s);
            e.Inter.RepositionAll();
            break;
        case 6:
            e.Keep(TDTextBlock::LoadBlock(s, nullptr, e.Ctx));
            break;
        case 7:
            LoadPanels(e, s);
            break;
        default:
            LoadBody(e, s);
            break;
        }
        e.UseAll();
        e.StoreAll();
    } catch (const EDrawingLoadError &) {
    } catch (const EStreamError &) {
    }
    return 0;
}
