/*
 * Checks the circle drawn for a label type: its size, the places of its name, value list and
 * constraint number, how it follows grammar edits, its painting and its stored record. Each test
 * builds its own Env, which joins a default style, fixed text metrics and the sample grammar in
 * one drawing context, so positions can be stated to the pixel. Elements are created from that
 * context. After an edit, Synchronize returns a code for what differed, while ForceSynchronize
 * takes over name and values and tells whether it could.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diagram/core/drawingconfig.h"
#include "diagram/core/paintcanvas.h"
#include "diagram/elements/label.h"
#include "elementfixture.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/tests/support/igfixture.h"

namespace {

// The sample grammar: label types "Nr" (no value constraint) and "Code" (VC 1 with NL and BE).
// Label type names are 5 pixels a character wide and 12 high, constraint numbers 10 high.
struct Env {
    // Ctx holds the addresses of the style, the metrics and the grammar. An Env must therefore not
    // be copied or moved, and it is declared before the elements in each test so that it outlives
    // them.
    TDrawingConfiguration Style;
    FixedMetrics Metrics;
    TDDrawingContext Ctx;
    std::unique_ptr<TMG> G;
    Env()
    {
        Style.SetDefaults();
        Ctx.Style = &Style;
        Ctx.Metrics = &Metrics;
        InitGrammarTestEnvironment();
        G = BuildSampleGrammar();
        Ctx.IG = G.get();
    }
    // Checks are suspended while f runs, so an edit may pass through states in which related
    // records disagree, such as a renamed label type whose value constraint still has the old
    // name.
    void Edit(std::function<void(TMG &)> f)
    {
        G->SuspendChecks();
        f(*G);
        G->ResumeChecks(true);
    }
    // A value constraint refers to its label type by name, so it has to be renamed along with it.
    // It is looked up under the old name, which it still carries at that point; a type without
    // one, such as "Nr", skips this step.
    void Rename(const std::string &from, const std::string &to)
    {
        Edit([&](TMG &g) {
            TIntOFType *o = g.OFTypes->FindByName(from);
            o->BeginEdit();
            o->Name = to;
            o->Post();
            if (TIntVC *vc = g.VCs->FindByLabelType(from)) {
                vc->BeginEdit();
                vc->LOT = to;
                vc->Post();
            }
        });
    }
};

TEST(Label, CircleSizeFromTheZoomUnit)
{
    struct Case {
        int Zoom, Size, Half;
    };
    // The rows fit the zoom unit less 10, raised to an even number: 37 gives 27 and so 28, 38
    // gives 28, 13 gives 3 and so 4. An even size makes the half size exact.
    for (const Case &c : std::vector<Case>{{37, 28, 14}, {38, 28, 14}, {13, 4, 2}, {150, 140, 70}, {44, 34, 17}}) {
        Env e;
        e.Ctx.Geometry.SetZoomUnit(c.Zoom);
        auto l = TDLabel::CreateLabel("Nr", nullptr, e.Ctx, 200, 200, false);
        EXPECT_EQ(l->Width, c.Size) << c.Zoom;
        EXPECT_EQ(l->Height, c.Size) << c.Zoom;
        EXPECT_EQ(l->HalfWidth, c.Half) << c.Zoom;
        EXPECT_EQ(l->HalfHeight, c.Half) << c.Zoom;
    }
}

TEST(Label, NameInTheMiddleValueListAboveTheRightSide)
{
    Env e;
    auto l = TDLabel::CreateLabel("code", nullptr, e.Ctx, 100, 100, false); // found case-insensitively
    // The element keeps the spelling it was given, although the grammar has "Code".
    EXPECT_EQ(l->Name, "code");
    EXPECT_EQ(l->IGId, e.G->OFTypes->FindByName("Code")->SyncLink);
    EXPECT_EQ(l->NameLine->Text, "code");
    EXPECT_EQ(l->VCLine->Text, "{ BE, NL }");
    EXPECT_EQ(l->VCLine->GetNumber(), 1);
    EXPECT_TRUE(l->VCLine->NumberLine->Shown);
    // Centre (100, 100) snaps to (108, 99) on the 18 x 9 grid.
    EXPECT_EQ(l->Left, 94);
    // The circle is 28 across, so its corner is 108 - 14 = 94 and 99 - 14 = 85. The name is 4 * 5
    // = 20 wide and 12 high, which puts it at 108 - 10 = 98 and 99 - 6 = 93.
    EXPECT_EQ(l->Top, 85);
    EXPECT_EQ(l->NameLine->Left, 98);
    EXPECT_EQ(l->NameLine->Top, 93);
    // The list starts at the right edge of the circle, 94 + 28 = 122, and ends at its top, 85. The
    // number ends where the list begins, both across and down: 85 - 12 = 73.
    EXPECT_EQ(l->VCLine->Left, 122);
    EXPECT_EQ(l->VCLine->Top + l->VCLine->Height, 85);
    EXPECT_EQ(l->VCLine->NumberLine->Left + l->VCLine->NumberLine->Width, 122);
    EXPECT_EQ(l->VCLine->NumberLine->Top + l->VCLine->NumberLine->Height, 73);
}

TEST(Label, WithoutValueConstraintNoListAndNoNumber)
{
    Env e;
    auto nr = TDLabel::CreateLabel("Nr", nullptr, e.Ctx, 100, 100, false);
    EXPECT_EQ(nr->VCLine->Text, "");
    // 65535 is -1 seen as an unsigned 16-bit value and stands for no constraint.
    EXPECT_EQ(nr->VCLine->GetNumber(), 65535);
    EXPECT_FALSE(nr->VCLine->NumberLine->Shown);

    auto code = TDLabel::CreateLabel("Code", nullptr, e.Ctx, 100, 100, true);
    EXPECT_TRUE(code->NoValueConstraint);
    EXPECT_EQ(code->VCLine->Text, "");
    EXPECT_FALSE(code->VCLine->NumberLine->Shown);
    // The list of this element is switched off, so a new value in the grammar is neither shown nor
    // reported as a change.
    e.Edit([](TMG &g) { igfixture::AddVCValue(g, 1, "DE"); });
    EXPECT_EQ(code->Synchronize(), 0);
    EXPECT_EQ(code->VCLine->Text, "");
}

TEST(Label, SynchronizeResults)
{
    struct Case {
        const char *Name;
        const char *Element;
        std::function<void(Env &)> Change;
        // 0 means nothing changed, 1 that an existing value list changed or went away, 2 that only
        // the name changed or a first value constraint appeared, and 3 that the id no longer leads
        // to a label type. If name and values both change, 1 wins.
        uint8_t Want;
        const char *Text; // the value list afterwards
    };
    const std::vector<Case> cases{
        {"unchanged", "Code", [](Env &) {}, 0, "{ BE, NL }"},
        {"a value constraint where there was none", "Nr",
         [](Env &e) {
             e.Edit([](TMG &g) {
                 igfixture::AddVC(g, 2, "Nr");
                 igfixture::AddVCValue(g, 2, "1");
             });
         },
         2, "{ 1 }"},
        {"the values of an existing constraint", "Code",
         [](Env &e) { e.Edit([](TMG &g) { igfixture::AddVCValue(g, 1, "DE"); }); }, 1, "{ BE, DE, NL }"},
        {"only the name", "Nr", [](Env &e) { e.Rename("Nr", "Number"); }, 2, ""},
        {"the name and the values", "Code",
         [](Env &e) {
             e.Rename("Code", "Country code");
             e.Edit([](TMG &g) { igfixture::AddVCValue(g, 1, "DE"); });
         },
         1, "{ BE, DE, NL }"},
        {"the constraint removed", "Code",
         [](Env &e) {
             e.Edit([](TMG &g) {
                 TIntVC *vc = g.VCs->FindByLabelType("Code");
                 TMSearchObj s;
                 // The search starts afresh after each deletion, so it never continues from a part
                 // that is gone. Parts go before their constraint, which is then looked up again
                 // and deleted only if it is still there.
                 while (TIntVCPart *p = g.VCParts->FindNextOfVC(s, 1)) {
                     g.VCParts->Delete(p);
                     s = TMSearchObj();
                 }
                 if ((vc = g.VCs->FindByLabelType("Code")))
                     g.VCs->Delete(vc);
             });
         },
         1, ""},
        {"no longer a label type", "Nr",
         nullptr, 3, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Env e;
        auto l = TDLabel::CreateLabel(c.Element, nullptr, e.Ctx, 100, 100, false);
        // A case without a Change alters the element instead of the grammar, which is possible
        // only once the element exists.
        if (c.Change)
            c.Change(e);
        else // the sync link of a fact type
            l->IGId = e.G->OFTypes->FindByName("Person has Name")->SyncLink;
        EXPECT_EQ(l->Synchronize(), c.Want);
        if (c.Want != 3) {
            EXPECT_EQ(l->VCLine->Text, c.Text);
            EXPECT_EQ(l->Name, e.G->OFTypes->FindBySyncLink(l->IGId)->Name);
            EXPECT_EQ(l->NameLine->Text, l->Name);
            // The name stays centred in the circle, whatever the drawing does with the result.
            EXPECT_EQ(l->NameLine->ElementCenterX(), l->ElementCenterX());
            EXPECT_EQ(l->NameLine->ElementCenterY(), l->ElementCenterY());
            // The first call has already taken over the new name and list, whatever it returned,
            // so a second one finds no difference.
            EXPECT_EQ(l->Synchronize(), 0);
        }
    }
    Env e;
    auto gone = TDLabel::CreateLabel("Nr", nullptr, e.Ctx, 100, 100, false);
    // An id that is expected to match no object type gives the same result as one of the wrong
    // kind.
    gone->IGId = 999;
    EXPECT_EQ(gone->Synchronize(), 3);
    EXPECT_FALSE(gone->ForceSynchronize());
}

// A value list longer than a text line holds is compared as the line shows it, so the element does
// not report a change at every synchronisation.
TEST(Label, LongValueListIsStableAcrossSynchronisations)
{
    Env e;
    e.Edit([](TMG &g) {
        for (int i = 10; i < 40; ++i)
            igfixture::AddVCValue(g, 1, "V" + std::to_string(i));
    });
    auto l = TDLabel::CreateLabel("Code", nullptr, e.Ctx, 100, 100, false);
    // In full the 32 values would take 160 characters: 94 for the values, 62 for the separators
    // and 4 for the braces. The line keeps 100.
    EXPECT_EQ(l->VCLine->Text.size(), 100u);
    EXPECT_EQ(l->Synchronize(), 0);
}

TEST(Label, ForceSynchronizeTakesNameAndValues)
{
    Env e;
    auto l = TDLabel::CreateLabel("Code", nullptr, e.Ctx, 100, 100, false);
    e.Rename("Code", "Kode");
    e.Edit([](TMG &g) { igfixture::AddVCValue(g, 1, "DE"); });
    EXPECT_TRUE(l->ForceSynchronize());
    EXPECT_EQ(l->Name, "Kode");
    EXPECT_EQ(l->VCLine->Text, "{ BE, DE, NL }");
}

TEST(Label, SampleShowsItsValueList)
{
    Env e;
    // Set before the sample is made, because the place is worked out at creation. With snapping,
    // Left would be 94 as in the tests above, not 86.
    e.Ctx.Preview = true;
    auto l = TDOTFT::MakeSample<TDLabel>("label type", nullptr, e.Ctx, 100, 100);
    EXPECT_EQ(l->IGId, 3);
    EXPECT_EQ(l->NameLine->Text, "label type");
    EXPECT_EQ(l->VCLine->Text, "{ Blue, Red, Yellow }");
    EXPECT_EQ(l->VCLine->GetNumber(), 1);
    EXPECT_EQ(l->Left, 100 - 14); // no snapping in a preview
}

TEST(Label, DrawsADottedCircle)
{
    Env e;
    auto l = TDLabel::CreateLabel("Nr", nullptr, e.Ctx, 100, 100, false);
    // The pen style is noted during the call, since Draw sets the pen back to solid before it
    // returns.
    struct Canvas : RecordingCanvas {
        std::vector<int> Styles;
        void Ellipse(int a, int b, int c, int d) override
        {
            Styles.push_back(PenStyle);
            RecordingCanvas::Ellipse(a, b, c, d);
        }
    } canvas;
    e.Ctx.Device.DeviceMode = true;
    e.Ctx.Device.PrinterMode = true; // ends pulled in by one
    l->Draw(canvas);
    EXPECT_EQ(canvas.Calls, std::vector<std::string>{"ellipse 94 85 120 111"});
    EXPECT_EQ(canvas.Styles, std::vector<int>{psDot});
    EXPECT_EQ(canvas.PenStyle, psSolid);
    EXPECT_EQ(canvas.PenWidth, 1);

    l->SetMarked(true);
    EXPECT_EQ(l->BrushColour, clAqua);
    EXPECT_FALSE(l->BrushClear);
    l->SetMarked(false);
    EXPECT_EQ(l->BrushColour, clWindow);
}

// Record: the object and fact type element record, the value list, the constraint number.
TEST(Label, RecordRoundTripsFieldByField)
{
    Env e;
    auto code = TDLabel::CreateLabel("Code", nullptr, e.Ctx, 100, 100, false);
    // Two different bytes show the byte order in the record: 0x0102 is stored as 02 01 00 00.
    code->IGId = 0x0102;
    TMemoryStream m;
    code->Store(m);
    const std::vector<uint8_t> golden{
        0x5E, 0x00, 0x55, 0x00, 0x1C, 0x00, 0x1C, 0x00, // Left 94, Top 85, 28 x 28
        0x04, 'C',  'o',  'd',  'e',                    // Name
        0x02, 0x01, 0x00, 0x00,                         // IGId
        0x0E, 0x00, 0x0E, 0x00,                         // half sizes 14
        0x0A, '{',  ' ',  'B',  'E',  ',', ' ', 'N', 'L', ' ', '}', // VCText
        0x01, 0x00,                                     // VCNumber 1
    };
    EXPECT_EQ(Bytes(m), golden);

    auto in = StreamOf(golden);
    auto back = TDLabel::LoadLabel(in, nullptr, e.Ctx);
    EXPECT_EQ(back->Name, "Code");
    EXPECT_EQ(back->IGId, 0x0102);
    EXPECT_EQ(back->VCLine->Text, "{ BE, NL }");
    EXPECT_EQ(back->VCLine->GetNumber(), 1);
    EXPECT_FALSE(back->NoValueConstraint);
    EXPECT_EQ(back->NameLine->Text, "Code");
    // The record has no place for the list, so loading must lay the lines out again from the
    // circle: 94 + 28 is its right edge.
    EXPECT_EQ(back->VCLine->Left, 94 + 28);
    EXPECT_EQ(back->Left, 94);

    // Without a constraint: an empty text and -1.
    auto nr = TDLabel::CreateLabel("Nr", nullptr, e.Ctx, 100, 100, false);
    TMemoryStream n;
    nr->Store(n);
    const std::vector<uint8_t> bytes = Bytes(n);
    ASSERT_GE(bytes.size(), 3u);
    // The last three bytes are the zero length of the text and the 16-bit number -1.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 3, bytes.end()), (std::vector<uint8_t>{0x00, 0xFF, 0xFF}));
    auto in2 = StreamOf(bytes);
    EXPECT_FALSE(TDLabel::LoadLabel(in2, nullptr, e.Ctx)->VCLine->NumberLine->Shown);

    // Every shorter length has to raise the error, so no field may be quietly left at a default.
    for (size_t cut = 0; cut < golden.size(); ++cut) {
        std::vector<uint8_t> part(golden.begin(), golden.begin() + long(cut));
        auto s = StreamOf(part);
        EXPECT_THROW(TDLabel::LoadLabel(s, nullptr, e.Ctx), EDrawingCorrupt) << cut;
    }
    // Takes no bytes at all, as a full disk would, so Store must notice the short write and throw.
    struct Full : TStream {
        int32_t Read(void *, int32_t) override { return 0; }
        int32_t Write(const void *, int32_t) override { return 0; }
        int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
    } full;
    EXPECT_THROW(code->Store(full), EDrawingSaveError);
}

} // namespace
