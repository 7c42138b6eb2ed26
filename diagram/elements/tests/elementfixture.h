/*
 * Supplies element tests with a working drawing context made of substitutes: text is measured by
 * arithmetic, role notices and paint calls are logged as strings, and the grammar is small enough
 * to reason about by hand. ElementEnv wires the context to its own members first, then builds the
 * grammar and hands it over last. The context holds plain pointers to those members, so the
 * environment must outlive the elements created with it. The helpers at the end turn stored
 * records into byte vectors and back into streams.
 */
#pragma once

// A drawing context for element tests: the default style, fixed text metrics, a page, a listener
// that records the role box notices, and a small grammar.

#include <memory>
#include <string>
#include <vector>

#include "diagram/core/dragbox.h"
#include "diagram/core/drawingconfig.h"
#include "diagram/core/paintcanvas.h"
#include "diagram/core/rolebox.h"
#include "diagram/elements/role.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"
#include "platform/stream.h"

// Text is 5 pixels a character wide and the font size + 4 high.
struct FixedMetrics : TDTextMetrics {
    // Counts bytes and ignores the font: "F *" is 15 wide.
    int TextWidth(const TFont &, const std::string &t) override { return 5 * int(t.size()); }
    // The text plays no part, so an empty string is as high as a full one.
    int TextHeight(const TFont &f, const std::string &) override { return f.Size + 4; }
};

struct RecordingListener : TDRoleListener {
    std::vector<std::string> Log;
    // Unpacks a role number into "major.minor": 0x10002 gives "1.2". The unsigned cast keeps the
    // shift from extending the sign.
    static std::string N(TDRoleBox *b) { return std::to_string(uint32_t(b->GetRoleNumber()) >> 16) + "." +
                                                std::to_string(b->GetRoleNumber() & 0xFFFF); }
    void RoleAdded(TDRoleBox *b) override { Log.push_back("add " + N(b)); }
    void RoleRemoved(TDRoleBox *b) override { Log.push_back("remove " + N(b)); }
    void RoleMoved(TDRoleBox *b) override { Log.push_back("move " + N(b)); }
    void RoleDetached(TDRoleBox *b) override { Log.push_back("detach " + N(b)); }
};

// The calls a painted element makes, in order.
struct RecordingCanvas : TDCanvas {
    std::vector<std::string> Calls;
    void Line(int a, int b, int c, int d) override { Put("line", {a, b, c, d}); }
    // The brush state is read at the moment of the call; ellipses and polygons are logged without
    // it.
    void Rectangle(int a, int b, int c, int d) override { Put(BrushClear ? "rect clear" : "rect solid", {a, b, c, d}); }
    void Ellipse(int a, int b, int c, int d) override { Put("ellipse", {a, b, c, d}); }
    void Polygon(const TDPoint *p, int n) override
    {
        std::vector<int> v;
        for (int i = 0; i < n; ++i)
            v.insert(v.end(), {p[i].X, p[i].Y});
        Put("polygon", v);
    }
    void TextOut(int x, int y, const std::string &t) override { Put("text " + t, {x, y}); }

private:
    void Put(const std::string &what, const std::vector<int> &v)
    {
        std::string s = what;
        for (int x : v)
            s += " " + std::to_string(x);
        Calls.push_back(s);
    }
};

// Stands for the fact type element that owns a role row.
struct FactOwner : TDGraphicContainer, TDRoleRowOwner {
    int32_t Id;
    FactOwner(TDDrawingContext &d, int32_t id) : TDGraphicContainer(nullptr, d), Id(id) {}
    int32_t GetFactIGId() const override { return Id; }
    void CalcLayout() override {}
};

// The major number fills the high 16 bits, so Role(1, 2) is 0x10002. A minor number above 0xFFFF
// would run into the major part.
constexpr int32_t Role(int major, int minor = 0) { return int32_t(uint32_t(major) << 16 | uint32_t(minor)); }

struct ElementEnv {
    TDrawingConfiguration Style;
    FixedMetrics Metrics;
    TDragBox Page{30000, 30000};
    RecordingListener Listener;
    TDDrawingContext Ctx;
    std::unique_ptr<TMG> G;

    // Label types A, B and C; fact type "F" with roles 1.0 (A), 1.1 (B), 1.2 (C), 1.3 (A); UC 1
    // (primary) over 1.0 and 1.2; UC 2 over 1.1.
    ElementEnv()
    {
        Style.SetDefaults();
        Ctx.Style = &Style;
        Ctx.Metrics = &Metrics;
        Ctx.Page = &Page;
        Ctx.RoleListener = &Listener;
        InitGrammarTestEnvironment();
        G = TMG::Create();
        // Checks wait until types, roles and constraints are all in place.
        G->SuspendChecks();
        using namespace igfixture;
        // The last argument is the kind: 3 for a label type, 1 for a fact type.
        AddOFType(*G, "A", 3);
        AddOFType(*G, "B", 3);
        AddOFType(*G, "C", 3);
        AddOFType(*G, "F", 1);
        AddRole(*G, Role(1, 0), "F", "A");
        AddRole(*G, Role(1, 1), "F", "B");
        AddRole(*G, Role(1, 2), "F", "C");
        AddRole(*G, Role(1, 3), "F", "A");
        AddUC(*G, 1, 1);
        AddUCPart(*G, 1, Role(1, 0));
        AddUCPart(*G, 1, Role(1, 2));
        AddUC(*G, 2, 0);
        AddUCPart(*G, 2, Role(1, 1));
        G->ResumeChecks(true);
        Ctx.IG = G.get();
    }

    TIntRole *GRole(int32_t no) { return G->Roles->FindByNumber(no); }
    // The role must exist, as the record found is used directly. Checks resume only after Post,
    // when the change is complete.
    template <class F> void EditRole(int32_t no, F f)
    {
        TIntRole *r = GRole(no);
        G->SuspendChecks();
        r->BeginEdit();
        f(*r);
        r->Post();
        G->ResumeChecks(true);
    }
};

// Rewinds first, because storing leaves the position at the end; afterwards the stream is read to
// its end.
inline std::vector<uint8_t> Bytes(TMemoryStream &s)
{
    std::vector<uint8_t> v(size_t(s.Size()));
    s.SetPosition(0);
    if (!v.empty())
        s.Read(v.data(), int32_t(v.size()));
    return v;
}

// Hands over the data pointer and size, so keep the vector in a variable until reading is done.
inline TReadOnlyMemoryStream StreamOf(const std::vector<uint8_t> &v) { return TReadOnlyMemoryStream(v.data(), v.size()); }
