#pragma once

// Relation lines and inter constraints over a small drawing: stand-ins for the object and fact type
// elements (a fact type element owns its role row), the relations as the role and OTFT listener,
// and a grammar with constraints over one and over two fact types.

#include <memory>
#include <string>
#include <vector>

#include "diagram/elements/interconstraint.h"
#include "diagram/elements/relation.h"
#include "elementfixture.h"

template <TDOTFTClass K> struct PlayerElement : TDOTFT {
    PlayerElement(TDGraphicContainer *o, TDDrawingContext &d) : TDOTFT(o, d) {}
    TDOTFTClass OTFTClass() const override { return K; }
    void CalcLayout() override {}
};
using LabelElement = PlayerElement<TDOTFTClass::Label>;
using NomFactElement = PlayerElement<TDOTFTClass::NomFact>;

struct FactElement : TDOTFT, TDRoleRowOwner {
    FactElement(TDGraphicContainer *o, TDDrawingContext &d) : TDOTFT(o, d) {}
    TDOTFTClass OTFTClass() const override { return TDOTFTClass::Fact; }
    int32_t GetFactIGId() const override { return IGId; }
    void CalcLayout() override {}
    TDRoles *Row = nullptr;
};

// Records z-order requests.
struct RecordingHost : TDLineHost {
    std::vector<TDGraphicContainer *> Front;
    void BringToFront(TDGraphicContainer &e) override { Front.push_back(&e); }
};

// The element grammar plus: nominalized fact type N; fact type G with roles 2.0 (played by N) and
// 2.1 (A); UC 3 over 1.1 and 2.1; TC 1 on 1.0; TC 2 over 1.1 and 2.1; TC 3 over 1.2 and 1.3;
// substitution rules F5 and F6 with O1 on role 2.0.
struct LineEnv : ElementEnv {
    RecordingHost Host; // outlives the bookkeeping that calls it
    TDRelations Relations{Ctx};
    TDInterConstraints Inter{Ctx, &Relations};
    std::vector<std::unique_ptr<TDOTFT>> Elements; // freed before the bookkeeping

    LineEnv()
    {
        using namespace igfixture;
        G->SuspendChecks();
        AddOFType(*G, "N", 2);
        AddOFType(*G, "G", 1);
        AddRole(*G, Role(2, 0), "G", "N");
        AddRole(*G, Role(2, 1), "G", "A");
        AddUC(*G, 3, 0);
        AddUCPart(*G, 3, Role(1, 1));
        AddUCPart(*G, 3, Role(2, 1));
        AddTCPart(*G, 1, Role(1, 0));
        AddTCPart(*G, 2, Role(1, 1));
        AddTCPart(*G, 2, Role(2, 1));
        AddTCPart(*G, 3, Role(1, 2));
        AddTCPart(*G, 3, Role(1, 3));
        AddSubstRule(*G, 0x8005, Role(2, 0), 1);
        AddSubstRule(*G, 0x8006, Role(2, 0), 1);
        G->ResumeChecks(true);
        Ctx.RoleListener = &Relations;
        Ctx.OTFTListener = &Relations;
        Relations.InterConstraints = &Inter;
        Relations.Host = &Host;
    }
    ~LineEnv() { Elements.clear(); }

    void Grammar(const std::function<void(TMG &)> &f)
    {
        G->SuspendChecks();
        f(*G);
        G->ResumeChecks(true);
    }

    // A player element of that name whose centre is (cx, cy), 60 x 40, half axes 30 and 20.
    template <class T> T *AddPlayer(const std::string &name, int cx, int cy)
    {
        auto e = TDOTFT::MakeByName<T>(name, nullptr, Ctx, 0, 0);
        T *p = e.get();
        Elements.push_back(std::move(e));
        p->HalfWidth = 30;
        p->HalfHeight = 20;
        Place(p, cx, cy);
        return p;
    }
    // Moves a 60 x 40 player so that its centre is (cx, cy); its lines follow.
    void Place(TDOTFT *p, int cx, int cy)
    {
        p->SetBounds(cx - 30, cy - 20, 60, 40);
        Relations.OTFTMoved(p);
    }
    // A fact type element with its role row at (x, y).
    FactElement *AddFact(const std::string &name, int x, int y)
    {
        auto e = TDOTFT::MakeByName<FactElement>(name, nullptr, Ctx, 0, 0);
        FactElement *f = e.get();
        Elements.push_back(std::move(e));
        f->Row = f->Adopt(TDRoles::Create(name, f, Ctx));
        f->Row->MoveTo(x, y);
        f->SetBounds(x, y, f->Row->Width, f->Row->Height);
        return f;
    }
    void Free(TDOTFT *e)
    {
        for (auto it = Elements.begin(); it != Elements.end(); ++it)
            if (it->get() == e) {
                Elements.erase(it);
                return;
            }
    }
    TDRole *Box(FactElement *f, int major, int minor) { return f->Row->FindRole(Role(major, minor)); }
    int32_t OTFTId(const std::string &name) { return G->OFTypes->FindByName(name)->SyncLink; }
    int32_t RoleId(int major, int minor) { return GRole(Role(major, minor))->SyncLink; }
};

// Little-endian bytes typed into golden records.
inline void Le16(std::vector<uint8_t> &v, int x)
{
    v.push_back(uint8_t(x & 0xFF));
    v.push_back(uint8_t((x >> 8) & 0xFF));
}
inline void Le32(std::vector<uint8_t> &v, int32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t((uint32_t(x) >> (8 * i)) & 0xFF));
}
inline void Str(std::vector<uint8_t> &v, const std::string &s)
{
    v.push_back(uint8_t(s.size()));
    v.insert(v.end(), s.begin(), s.end());
}
