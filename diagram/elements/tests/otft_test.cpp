/*
 * Drives TDOTFT through its three factories, MakeByName, MakeLoaded and MakeSample, and checks
 * what each leaves in the element and what it reports. Concrete subclasses with an empty layout
 * stand in for the real kinds, and a drawing context joins them to a sample grammar, a page and a
 * listener that logs its calls as text. The tests flip flags on that shared context, Preview above
 * all, so when a flag changes relative to an element's creation or destruction decides which calls
 * get logged. Most tests clear the log first, to see just the calls of the step in question.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "diagram/core/dragbox.h"
#include "diagram/core/rolebox.h"
#include "diagram/elements/otft.h"
#include "grammar/igaccess.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/tests/support/igfixture.h"

namespace {

// The class given as template argument is what Synchronize weighs against the kind of the grammar
// object. The empty CalcLayout leaves bounds and half axes as a test set them, which the
// byte-exact record test relies on.
template <TDOTFTClass C> struct Element : TDOTFT {
    Element(TDGraphicContainer *o, TDDrawingContext &d) : TDOTFT(o, d) {}
    TDOTFTClass OTFTClass() const override { return C; }
    void CalcLayout() override {}
};
using Fact = Element<TDOTFTClass::Fact>;
using NomFact = Element<TDOTFTClass::NomFact>;
using Label = Element<TDOTFTClass::Label>;

// A minimal box to put into the role selection. Every instance returns the same role number,
// 65536, so the number cannot tell two boxes apart.
struct Role : TDRoleBox {
    Role(TDGraphicContainer *o, TDDrawingContext &d) : TDRoleBox(o, d) {}
    int32_t GetRoleNumber() const override { return 1 << 16; }
    void SetBrushColour(uint32_t) override {}
    void CalcLayout() override {}
};

// Two pairs of calls are kept apart by their wording: "add"/"remove" for registration and
// "added"/"removed" for what the drawing is told. The name is copied into the log at the time of
// the call, so entries outlive the element.
struct Listener : TDOTFTListener {
    std::vector<std::string> Log;
    void AddOTFT(TDOTFT *e) override { Log.push_back("add " + e->Name); }
    void RemoveOTFT(TDOTFT *e) override { Log.push_back("remove " + e->Name); }
    void OTFTMoved(TDOTFT *e) override { Log.push_back("moved " + e->Name); }
    void NotifyOTFTAdded(TDOTFT *e) override { Log.push_back("added " + e->Name); }
    void NotifyOTFTRemoved(TDOTFT *e) override { Log.push_back("removed " + e->Name); }
};

// D holds plain pointers to the grammar, the page and the listener, all owned here. Elements are
// locals of the test bodies and so die before these members, which lets their destructors still
// reach the listener and the selections.
struct OTFTElement : ::testing::Test {
    std::unique_ptr<TMG> G;
    TDragBox Page{1000, 1000};
    Listener L;
    TDDrawingContext D;
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        G = BuildSampleGrammar();
        D.IG = G.get();
        D.Page = &Page;
        D.OTFTListener = &L;
    }
    // The lookup result is used unchecked, so the name must exist in the grammar.
    int32_t SyncLinkOf(const std::string &name) { return G->OFTypes->FindByName(name)->SyncLink; }
};

// Stream whose writes all fail.
struct FullStream : TStream {
    int32_t Read(void *, int32_t) override { return 0; }
    // Reports 0 bytes written whatever the count, which Store has to turn into an exception.
    int32_t Write(const void *, int32_t) override { return 0; }
    int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
};

TEST_F(OTFTElement, RecordRoundTripsFieldByField)
{
    auto e = TDOTFT::MakeByName<NomFact>("Person", nullptr, D, 0, 0);
    e->SetBounds(10, 20, 30, 40);
    // Four different byte values make the stored byte order visible: the low byte 04 comes first.
    // Likewise -2 below shows a signed 16-bit field, FE FF.
    e->IGId = 0x01020304;
    e->HalfWidth = 15;
    e->HalfHeight = -2;
    TMemoryStream s;
    e->Store(s);
    // 23 bytes in all: 8 for the bounds, 7 for the length byte and name, 4 for the id and 2 for
    // each half axis.
    const std::vector<uint8_t> golden{
        0x0A, 0x00, 0x14, 0x00, 0x1E, 0x00, 0x28, 0x00, // Left 10, Top 20, Width 30, Height 40
        0x06, 'P',  'e',  'r',  's',  'o',  'n',        // Name
        0x04, 0x03, 0x02, 0x01,                         // IGId
        0x0F, 0x00,                                     // HalfWidth 15
        0xFE, 0xFF,                                     // HalfHeight -2
    };
    EXPECT_EQ(s.Data(), golden);

    L.Log.clear();
    TMemoryStream in(golden);
    auto back = TDOTFT::MakeLoaded<NomFact>(in, nullptr, D);
    EXPECT_EQ(back->PageBounds(), (TDRect{10, 20, 30, 40}));
    EXPECT_EQ(back->Name, "Person");
    EXPECT_EQ(back->IGId, 0x01020304);
    EXPECT_EQ(back->HalfWidth, 15);
    EXPECT_EQ(back->HalfHeight, -2);
    EXPECT_TRUE(back->Registered());
    EXPECT_EQ(L.Log, (std::vector<std::string>{"add Person"})); // loading is not reported to the drawing

    // Every proper prefix, from 0 to 22 bytes, must be refused, including cuts inside the name or
    // halfway through a number.
    for (std::size_t cut = 0; cut < golden.size(); ++cut) {
        TMemoryStream part(std::vector<uint8_t>(golden.begin(), golden.begin() + long(cut)));
        EXPECT_THROW(TDOTFT::MakeLoaded<NomFact>(part, nullptr, D), EDrawingCorrupt) << cut;
    }
    FullStream full;
    EXPECT_THROW(e->Store(full), EDrawingSaveError);
}

TEST_F(OTFTElement, NamesAreCutTo60WhenRead)
{
    const std::string longName(70, 'x');
    // A record of 87 bytes: 8 of zero bounds, the length byte 70, 70 characters, then 8 zeros for
    // the id and half axes. If reading stopped after 60 characters, the remaining ten would be
    // taken for the id and the half axes.
    std::vector<uint8_t> rec(8, 0);
    rec.push_back(70);
    rec.insert(rec.end(), longName.begin(), longName.end());
    rec.insert(rec.end(), 8, 0);
    TMemoryStream in(rec);
    auto e = TDOTFT::MakeLoaded<Label>(in, nullptr, D);
    EXPECT_EQ(e->Name, std::string(60, 'x'));
    EXPECT_EQ(in.Position(), int64_t(rec.size())); // the whole stored name is consumed

    auto s = TDOTFT::MakeSample<Label>(longName, nullptr, D, 0, 0);
    EXPECT_EQ(s->Name.size(), 60u);
}

TEST_F(OTFTElement, CreatingByNameLooksTheObjectUp)
{
    // The lookup ignores case, yet the element keeps the caller's spelling; only the id comes from
    // the grammar.
    auto e = TDOTFT::MakeByName<NomFact>("person", nullptr, D, 0, 0);
    EXPECT_EQ(e->Name, "person");
    EXPECT_EQ(e->IGId, SyncLinkOf("Person"));
    EXPECT_TRUE(e->Registered());
    EXPECT_EQ(L.Log, (std::vector<std::string>{"add person", "added person"}));
    L.Log.clear();
    e->MoveTo(5, 5);
    // Moves made while zooming are not passed on, so the log holds one entry for two moves.
    D.Zooming = true;
    e->MoveTo(6, 6);
    D.Zooming = false;
    EXPECT_EQ(L.Log, (std::vector<std::string>{"moved person"}));

    // Unknown: a bare element that nothing hears of, and that reports nothing when it goes.
    L.Log.clear();
    {
        auto bare = TDOTFT::MakeByName<Fact>("Nobody", nullptr, D, 0, 0);
        EXPECT_EQ(bare->Name, "");
        EXPECT_EQ(bare->IGId, 0);
        EXPECT_FALSE(bare->Registered());
        D.Preview = true; // its removal is not reported either way
    }
    // Reset only after the block, so that the bare element is destroyed while Preview is still
    // set.
    D.Preview = false;
    EXPECT_TRUE(L.Log.empty());

    // In a preview nothing is looked up and the drawing is not told.
    D.Preview = true;
    // Unlike the bare element above, a preview element keeps an unknown name and is registered,
    // but no "added" follows the "add".
    auto p = TDOTFT::MakeByName<Fact>("Nobody", nullptr, D, 0, 0);
    EXPECT_EQ(p->Name, "Nobody");
    EXPECT_EQ(p->IGId, 0);
    EXPECT_EQ(L.Log, (std::vector<std::string>{"add Nobody"}));
}

TEST_F(OTFTElement, SampleIdsByExactName)
{
    // The match is case-sensitive: "Fact type" gives 2 but "fact type" gives 0. The id follows the
    // name alone, as each case builds the same element class.
    D.Preview = true;
    const std::pair<const char *, int32_t> cases[] = {
        {"Nominalized fact type", 1}, {"Fact type", 2}, {"label type", 3}, {"fact type", 0}, {"Label type", 0}};
    for (auto [name, id] : cases)
        EXPECT_EQ(TDOTFT::MakeSample<Fact>(name, nullptr, D, 0, 0)->IGId, id) << name;
}

TEST_F(OTFTElement, SynchronizeChecksTheKindAgainstTheClass)
{
    struct Case {
        const char *object;
        TDOTFTClass cls;
        uint8_t sync;
        bool force;
    } cases[] = {
        {"Person", TDOTFTClass::NomFact, syncUnchanged, true},
        {"Person", TDOTFTClass::Fact, syncRebuild, false},
        {"Person", TDOTFTClass::Label, syncRebuild, false},
        {"Person has Name", TDOTFTClass::Fact, syncUnchanged, true},
        {"Person has Name", TDOTFTClass::NomFact, syncRebuild, true}, // a nominalized element qualifies when forced
        {"Person has Name", TDOTFTClass::Label, syncRebuild, false},
        {"Nr", TDOTFTClass::Label, syncUnchanged, true},
        {"Nr", TDOTFTClass::NomFact, syncRebuild, false},
    };
    for (const Case &c : cases) {
        std::unique_ptr<TDOTFT> e;
        // The class is a template argument, so a value from the table has to be mapped to an
        // instantiation by hand.
        switch (c.cls) {
        case TDOTFTClass::Fact: e = TDOTFT::MakeByName<Fact>(c.object, nullptr, D, 0, 0); break;
        case TDOTFTClass::NomFact: e = TDOTFT::MakeByName<NomFact>(c.object, nullptr, D, 0, 0); break;
        default: e = TDOTFT::MakeByName<Label>(c.object, nullptr, D, 0, 0); break;
        }
        e->Name = "stale";
        EXPECT_EQ(e->Synchronize(), c.sync) << c.object << " " << int(c.cls);
        EXPECT_EQ(e->ForceSynchronize(), c.force) << c.object << " " << int(c.cls);
        // Checked after both calls, since either one refreshes the name when it accepts the
        // object. "stale" survives only where both refuse; for "Person has Name" as NomFact, the
        // forced call alone replaces it.
        EXPECT_EQ(e->Name, c.sync == syncUnchanged || c.force ? c.object : "stale");
    }

    auto gone = TDOTFT::MakeByName<Label>("Nr", nullptr, D, 0, 0);
    gone->IGId = 999999;
    EXPECT_EQ(gone->Synchronize(), syncRebuild);
    EXPECT_FALSE(gone->ForceSynchronize());
    // With no grammar attached the answer is again a rebuild, not a failure.
    D.IG = nullptr;
    EXPECT_EQ(gone->Synchronize(), syncRebuild);
}

TEST_F(OTFTElement, RenamedObjectIsFoundBySyncLink)
{
    TIntOFType *colour = igfixture::AddOFType(*G, "Colour", 3);
    auto e = TDOTFT::MakeByName<Label>("Colour", nullptr, D, 0, 0);
    // The element still holds the old name here, so only its stored id can lead to the object;
    // Synchronize then copies "Hue" over.
    igaccess::Change(*colour, [](TIntOFType &r) { r.Name = "Hue"; });
    EXPECT_EQ(e->Synchronize(), syncUnchanged);
    EXPECT_EQ(e->Name, "Hue");
}

TEST_F(OTFTElement, DestructionLeavesBothSelections)
{
    auto a = TDOTFT::MakeByName<NomFact>("Person", nullptr, D, 0, 0);
    auto b = TDOTFT::MakeByName<Fact>("Person has Name", nullptr, D, 0, 0);
    // Adopt hands the box to the element and returns a plain pointer, so ra dangles once a is
    // freed and only rb is used after that.
    Role *ra = a->Adopt(std::make_unique<Role>(a.get(), D));
    Role *rb = b->Adopt(std::make_unique<Role>(b.get(), D));
    Page.Selection.Select(a.get());
    Page.Selection.Select(b.get());
    Page.RoleSelection.Select(ra);
    Page.RoleSelection.Select(rb);

    // Freed with the removal hidden (a rebuild): only its own role box leaves the role selection.
    L.Log.clear();
    // Preview suppresses "removed" but not "remove", so the listener still learns that the element
    // is going. It must be set before the reset, because the destructor reads it.
    D.Preview = true;
    a.reset();
    D.Preview = false;
    EXPECT_EQ(L.Log, (std::vector<std::string>{"remove Person"}));
    EXPECT_EQ(Page.Selection.Count(), 1);
    EXPECT_EQ(Page.RoleSelection.Count(), 1);
    EXPECT_TRUE(Page.RoleSelection.IsSelected(rb));

    // A plain removal is reported and empties the role selection.
    L.Log.clear();
    b.reset();
    EXPECT_EQ(L.Log, (std::vector<std::string>{"remove Person has Name", "removed Person has Name"}));
    EXPECT_EQ(Page.Selection.Count(), 0);
    EXPECT_EQ(Page.RoleSelection.Count(), 0);
}

} // namespace
