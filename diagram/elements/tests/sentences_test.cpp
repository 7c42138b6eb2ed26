/*
 * Checks the block of coded expression lines that belongs to a fact type: sorting expressions by
 * code, breaking them to the width of the role row, drawing, comparing with the grammar, and
 * storing. Each line pairs a code with a text. A broken text goes on in lines whose code is empty,
 * and rejoining, drawing and the stored part counts all go by that empty code. The expected pixel
 * sizes rest on the fixed metrics of Env, which has to outlive whatever is made from its context
 * and is therefore declared before it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "diagram/core/drawingconfig.h"
#include "diagram/core/paintcanvas.h"
#include "diagram/elements/factdisplay.h"
#include "diagram/elements/otft.h"
#include "diagram/elements/role.h"
#include "diagram/elements/sentences.h"
#include "elementfixture.h"
#include "expressions/expcache.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/tests/support/igfixture.h"

namespace {

// Stands for the fact type element: a named OTFT element with its own show settings.
struct FactStub : TDOTFT, TDFactDisplay {
    bool ShowExp = true, ShowTup = true;
    FactStub(TDDrawingContext &d, const std::string &name) : TDOTFT(nullptr, d) { Name = name; }
    TDOTFTClass OTFTClass() const override { return TDOTFTClass::Fact; }
    void CalcLayout() override {}
    bool GetShowExpressions() const override { return ShowExp; }
    bool GetShowTuples() const override { return ShowTup; }
};

struct Env {
    // Ctx holds plain pointers to Style and Metrics, so these two stand before it and are
    // destroyed after it.
    TDrawingConfiguration Style;
    FixedMetrics Metrics;
    TDDrawingContext Ctx;
    std::unique_ptr<TExpCache> Cache;
    std::unique_ptr<TMG> G;
    Env()
    {
        Style.SetDefaults(); // expressions font Arial 6: lines 8 pixels high
        Ctx.Style = &Style;
        Ctx.Metrics = &Metrics;
        InitGrammarTestEnvironment();
        Cache = std::make_unique<TExpCache>();
        G = BuildSampleGrammar();
        Ctx.IG = G.get();
        Ctx.ExpCache = Cache.get();
    }
    ~Env()
    {
        // The grammar goes before the cache, the reverse of the order in which they were made. The
        // member order would do the same; the resets spell it out.
        G.reset();
        Cache.reset();
    }
};

std::vector<std::string> Texts(const TDExpLines &l) { return l.Texts; }
// Continuation lines come out as empty strings, so the result can be compared line by line with
// the texts.
std::vector<std::string> Codes(const TDExpLines &l)
{
    std::vector<std::string> v;
    for (auto &c : l.Codes)
        v.push_back(c.Text);
    return v;
}

// A row of the given width standing for the role boxes.
std::unique_ptr<TDRoles> RowOfWidth(TDDrawingContext &d, int width)
{
    auto r = std::make_unique<TDRoles>(nullptr, d);
    r->SetBounds(0, 0, width, 18);
    return r;
}

TEST(Sentences, CodesGoToTheirKind)
{
    Env e;
    FactStub fact(e.Ctx, "X");
    TDSentences s(nullptr, &fact, e.Ctx);
    // The first argument is the number of parts, kept with the code as Parts. The letter picks the
    // list, and the star of a derivable expression does not count for it: *F2 joins F1, and *O3
    // joins O1.
    s.AddExpression(3, "F1", "f one");
    s.AddExpression(2, "*F2", "derivable f two");
    s.AddExpression(1, "O1", "o one");
    s.AddExpression(1, "*O3", "o three");
    EXPECT_EQ(Codes(s.FTE), (std::vector<std::string>{"F1", "*F2"}));
    EXPECT_EQ(Texts(s.FTE), (std::vector<std::string>{"f one", "derivable f two"}));
    EXPECT_EQ(Codes(s.OTE), (std::vector<std::string>{"O1", "*O3"}));
    ASSERT_TRUE(s.FTE.Codes[1].Parts);
    EXPECT_EQ(s.FTE.Codes[1].Parts->Count, 2);
}

TEST(Sentences, CreatedFromTheGrammarInCodeOrder)
{
    Env e;
    // F1 becomes derivable: its code gets a star and stays with the fact type expressions.
    TIntExpRel *x = e.G->ExpRels->FindByCode(sample::HasNameExp);
    e.G->SuspendChecks();
    x->BeginEdit();
    x->Derivable = 1;
    x->Post();
    e.G->ResumeChecks(true);
    FactStub fact(e.Ctx, "Person has Name");
    auto row = TDRoles::Create("Person has Name", &fact, e.Ctx);
    auto s = TDSentences::Create("Person has Name", row.get(), &fact, e.Ctx);
    ASSERT_EQ(s->FTE.Count(), 1);
    EXPECT_EQ(s->FTE.Codes[0].Text, "*F1");
    EXPECT_EQ(s->FTE.Codes[0].Parts->Count, 3);
    // A fact type expression gets double quotes and a closing period; the object type expression
    // further down gets single quotes and no period.
    EXPECT_EQ(s->FTE.Texts[0], "\"" + e.Cache->ExpTypeTextRoleNrs(sample::HasNameExp) + ".\"");
    EXPECT_NE(s->FTE.Texts[0].find("<3.1>"), std::string::npos); // placeholders show role numbers
    EXPECT_EQ(s->OTE.Count(), 0);

    // The name passed here decides which expressions are fetched, not the name of the fact, which
    // is still "Person has Name".
    auto person = TDSentences::Create("Person", row.get(), &fact, e.Ctx);
    ASSERT_EQ(person->OTE.Count(), 1);
    EXPECT_EQ(person->OTE.Codes[0].Text, "O1");
    EXPECT_EQ(person->OTE.Texts[0], "'" + e.Cache->ExpTypeTextRoleNrs(sample::PersonExp) + "'");
}

TEST(Sentences, SamplesByOwnerName)
{
    Env e;
    e.Ctx.Preview = true;
    FactStub nom(e.Ctx, "Nominalized fact type"), fact(e.Ctx, "Fact type"), other(e.Ctx, "fact type");
    auto row = RowOfWidth(e.Ctx, 1000);
    auto a = TDSentences::CreateSample(row.get(), &nom, e.Ctx);
    EXPECT_EQ(Codes(a->FTE), std::vector<std::string>{"F1"});
    EXPECT_EQ(Texts(a->FTE), std::vector<std::string>{"<1>, <2>, <3> exists."});
    EXPECT_EQ(Texts(a->OTE), std::vector<std::string>{"a(n) <1>, <2>, <3>"});
    // Literal text and placeholders count separately: "a(n) ", <1>, ", ", <2>, ", " and <3> make
    // 6. In the same way "<4> is <5>." makes 4.
    EXPECT_EQ(a->OTE.Codes[0].Parts->Count, 6);
    auto b = TDSentences::CreateSample(row.get(), &fact, e.Ctx);
    EXPECT_EQ(Texts(b->FTE), std::vector<std::string>{"<4> is <5>."});
    EXPECT_EQ(b->FTE.Codes[0].Parts->Count, 4);
    // Names are matched with their case, so the small f finds no sample. The result is then an
    // object with empty lists, not null.
    EXPECT_EQ(TDSentences::CreateSample(row.get(), &other, e.Ctx)->FTE.Count(), 0);
}

// Characters are 5 pixels wide, the code column "F1" 10 and " : " 15; one role box is 37 wide,
// so MaxWidth is 74 (14 characters fit).
struct LayoutCase {
    const char *Name;
    int RowWidth;
    std::vector<std::string> Fte;
    std::vector<std::string> Texts, Codes;
    // Width is the code column, the separator and the longest line: 10 + 15 + 45 for "aaaa bbbb"
    // is 70. Height is 8 per line plus 4, so two lines give 20.
    int Width, Height;
};

TEST(Sentences, LayoutBreaksAtSpacesForTheRowWidth)
{
    // The space at a break stays with the piece before it. It does not count for the fit, where 14
    // characters take 70 of the 74 pixels, but it does for the width: 15 characters give 75 + 25 =
    // 100. A word over the limit stays whole, as only a space can be broken at. Row width 109
    // allows 146 pixels, enough for all 19 characters.
    const std::vector<LayoutCase> cases{
        {"fits: nothing broken", 37, {"aaaa bbbb"}, {"aaaa bbbb"}, {"F1"}, 70, 12},
        {"one break", 37, {"aaaa bbbb cccc dddd"}, {"aaaa bbbb cccc ", "dddd"}, {"F1", ""}, 100, 20},
        {"two breaks",
         37,
         {"aaaa bbbb cccc dddd eeee ffff gggg"},
         {"aaaa bbbb cccc ", "dddd eeee ffff ", "gggg"},
         {"F1", "", ""},
         100,
         28},
        {"one long word is never broken", 37, {"abcdefghijklmnopqrstuvwxyz"}, {"abcdefghijklmnopqrstuvwxyz"}, {"F1"},
         155, 12},
        {"a long first word stays whole", 37, {"abcdefghijklmnopqrst uv"}, {"abcdefghijklmnopqrst ", "uv"},
         {"F1", ""}, 130, 20},
        {"a wide row breaks nothing", 109, {"aaaa bbbb cccc dddd"}, {"aaaa bbbb cccc dddd"}, {"F1"}, 120, 12},
        {"the second expression broken by itself",
         37,
         {"aa", "aaaa bbbb cccc dddd"},
         {"aa", "aaaa bbbb cccc ", "dddd"},
         {"F1", "F2", ""},
         100,
         28},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Env e;
        FactStub fact(e.Ctx, "X");
        auto row = RowOfWidth(e.Ctx, c.RowWidth);
        TDSentences s(row.get(), &fact, e.Ctx);
        for (size_t i = 0; i < c.Fte.size(); ++i)
            s.AddExpression(2, "F" + std::to_string(i + 1), c.Fte[i]);
        s.CalcLayout();
        EXPECT_EQ(s.MaxWidth, c.RowWidth + 37);
        EXPECT_EQ(Texts(s.FTE), c.Texts);
        EXPECT_EQ(Codes(s.FTE), c.Codes);
        EXPECT_EQ(s.Width, c.Width);
        EXPECT_EQ(s.Height, c.Height);
        // The part count travels with the code to the first piece.
        for (auto &code : s.FTE.Codes)
            EXPECT_EQ(code.Text.empty(), code.Parts == nullptr);
    }
}

// Breaking then rejoining gives back every text byte for byte; breaking twice changes nothing more
// than breaking once; every broken-off piece ends with the space it was broken at.
TEST(Sentences, BreakAndRejoinRoundTrip)
{
    Env e;
    // The fixed seed gives the same texts on every run, so a failing round can be repeated.
    std::mt19937 rng(7);
    // Three of the seven characters are spaces, so leading, trailing and repeated spaces turn up,
    // where a break could most easily lose one.
    const std::string alphabet = "ab c  d";
    for (int round = 0; round < 400; ++round) {
        TDSentences s(nullptr, nullptr, e.Ctx);
        std::vector<std::string> originals;
        const int n = 1 + int(rng() % 3);
        for (int k = 0; k < n; ++k) {
            std::string t;
            // The length may be 0. An empty text with a code is a line of its own and must not be
            // taken for a continuation.
            const int len = int(rng() % 60);
            for (int i = 0; i < len; ++i)
                t += alphabet[rng() % alphabet.size()];
            originals.push_back(t);
            s.AddExpression(1, "F" + std::to_string(k + 1), t);
        }
        // Set directly, since there is no row to derive it from. The values run from 0 to 95
        // pixels, or 0 to 19 characters, so a width where nothing fits is tried too.
        s.MaxWidth = 5 * int(rng() % 20);
        s.BreakLines(s.FTE, 100000);
        const std::vector<std::string> once = Texts(s.FTE);
        EXPECT_EQ(s.FTE.CodeCount(), n);
        // An empty code on line i + 1 means that line i was broken off there.
        for (size_t i = 0; i + 1 < once.size(); ++i) {
            if (s.FTE.Codes[i + 1].Text.empty()) {
                ASSERT_FALSE(once[i].empty());
                EXPECT_EQ(once[i].back(), ' ') << once[i];
            }
        }
        s.BreakLines(s.FTE, 100000);
        EXPECT_EQ(Texts(s.FTE), once);
        // Joins each line without a code to the one before it. The pieces kept their spaces, so
        // nothing has to be put back between them, and code k stands beside original k again.
        TDSentences::RejoinLines(s.FTE);
        EXPECT_EQ(Texts(s.FTE), originals);
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(s.FTE.Codes[size_t(k)].Text, "F" + std::to_string(k + 1));
    }
}

TEST(Sentences, HidingGivesHeightZeroAndShowingRejoinsAndBreaksAnew)
{
    Env e;
    FactStub fact(e.Ctx, "X");
    auto row = RowOfWidth(e.Ctx, 37);
    TDSentences s(row.get(), &fact, e.Ctx);
    s.AddExpression(2, "F1", "aaaa bbbb cccc dddd");
    s.CalcLayout();
    ASSERT_EQ(s.FTE.Count(), 2);

    fact.ShowExp = false;
    s.UpdateContents();
    EXPECT_EQ(s.Height, 0);
    EXPECT_FALSE(s.ShownExpressions);

    // A wider row meanwhile: showing again rejoins, then breaks for the new width.
    row->Width = 109;
    fact.ShowExp = true;
    s.UpdateContents();
    EXPECT_EQ(Texts(s.FTE), std::vector<std::string>{"aaaa bbbb cccc dddd"});
    EXPECT_EQ(s.Height, 12);

    // Nothing changed: no new layout (the lines stay as they are even for a narrower row).
    row->Width = 37;
    // A new layout would break the text in two at this width. The single line shows that
    // UpdateContents reacts to the show setting, not to the row's width.
    s.UpdateContents();
    EXPECT_EQ(s.FTE.Count(), 1);
}

TEST(Sentences, StyleChoosesTheKindsShown)
{
    struct Case {
        uint8_t Ftes, Otes;
        bool ShowExp;
        bool WantF, WantO;
    };
    // A kind is shown when its flag is set, or when neither flag is, so 0 and 0 show both. The
    // fact's own setting comes on top: with ShowExp false nothing is shown even with both flags
    // on.
    const std::vector<Case> cases{
        {1, 1, true, true, true},  {1, 0, true, true, false}, {0, 1, true, false, true},
        {0, 0, true, true, true},  {1, 1, false, false, false},
    };
    for (const Case &c : cases) {
        Env e;
        e.Style.DisplayFTEs = c.Ftes;
        e.Style.DisplayOTEs = c.Otes;
        FactStub fact(e.Ctx, "X");
        fact.ShowExp = c.ShowExp;
        TDSentences s(nullptr, &fact, e.Ctx);
        EXPECT_EQ(s.ShowFTEs(), c.WantF);
        EXPECT_EQ(s.ShowOTEs(), c.WantO);
    }

    // Only the OTE lines shown: one line high, nothing of the FTE.
    Env e;
    // This leans on SetDefaults leaving DisplayOTEs on, because with both flags at 0 both kinds
    // would be shown.
    e.Style.DisplayFTEs = 0;
    FactStub fact(e.Ctx, "X");
    auto row = RowOfWidth(e.Ctx, 1000);
    TDSentences s(row.get(), &fact, e.Ctx);
    s.AddExpression(2, "F1", "a fact type expression");
    s.AddExpression(1, "O12", "o");
    s.CalcLayout();
    EXPECT_EQ(s.CodeWidth, 15);
    // Code, separator and a text of one letter. The hidden expression has 22 characters, or 110
    // pixels, and must not widen the element.
    EXPECT_EQ(s.Width, 15 + 15 + 5);
    EXPECT_EQ(s.Height, 8 + 4);
    RecordingCanvas canvas;
    s.Draw(canvas);
    EXPECT_EQ(canvas.Calls, (std::vector<std::string>{"text O12 0 0", "text  :  15 0", "text o 30 0"}));
}

TEST(Sentences, DrawsCodesSeparatorsAndTextsLineByLine)
{
    Env e;
    FactStub fact(e.Ctx, "X");
    auto row = RowOfWidth(e.Ctx, 37);
    TDSentences s(row.get(), &fact, e.Ctx);
    s.AddExpression(2, "F1", "aaaa bbbb cccc dddd");
    s.AddExpression(1, "O1", "o");
    s.CalcLayout();
    s.MoveTo(100, 50);
    e.Ctx.Device.DeviceMode = true; // device transforms with scale 1 and offset 0: page coordinates
    RecordingCanvas canvas;
    s.Draw(canvas);
    // From x 100 the separator follows the 10-pixel code at 110, and the text comes 15 further at
    // 125. Lines are 8 apart, so the two FTE lines put the OTE at 50 + 16 = 66. A continuation
    // draws its text alone, in the text column.
    EXPECT_EQ(canvas.Calls, (std::vector<std::string>{
                                "text F1 100 50", "text  :  110 50", "text aaaa bbbb cccc  125 50", // first piece
                                "text dddd 125 58",                                            // continuation
                                "text O1 100 66", "text  :  110 66", "text o 125 66",          // below the FTEs
                            }));
    // Draw goes by the fact's current setting: no UpdateContents is called in between, and still
    // nothing is drawn.
    fact.ShowExp = false;
    RecordingCanvas none;
    s.Draw(none);
    EXPECT_TRUE(none.Calls.empty());
}

TEST(Sentences, SynchronizeComparesCodesAndPartCounts)
{
    struct Case {
        const char *Name;
        // Gets both sides, so a case can alter either the stored lines or the grammar they are
        // compared with.
        std::function<void(TDSentences &, TMG &)> Change;
        uint8_t Want;
    };
    const std::vector<Case> cases{
        {"unchanged", [](TDSentences &, TMG &) {}, 0},
        {"a text change keeping the parts is not seen",
         [](TDSentences &s, TMG &) { s.FTE.Texts[0] = "something else"; }, 0},
        {"an expression added in the grammar",
         [](TDSentences &, TMG &g) {
             g.SuspendChecks();
             igfixture::AddExpression(g, 0x8000 | 9, "Person has Name");
             igfixture::AddExpPart(g, 0x8000 | 9, 1, sample::HasNamePerson, "");
             g.ResumeChecks(true);
         },
         3},
        {"a part added to the expression",
         [](TDSentences &, TMG &g) {
             g.SuspendChecks();
             // Takes the expression from 3 parts to 4 while its code stays F1, so the part count
             // alone gives the change away.
             igfixture::AddExpPart(g, sample::HasNameExp, 4, int32_t(0x80000001), "today");
             g.ResumeChecks(true);
         },
         3},
        {"a code text that does not parse", [](TDSentences &s, TMG &) { s.FTE.Codes[0].Text = "X1"; }, 3},
        {"a code line lost", [](TDSentences &s, TMG &) { s.FTE.Codes[0].Text.clear(); }, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Env e;
        FactStub fact(e.Ctx, "Person has Name");
        auto s = TDSentences::Create("Person has Name", nullptr, &fact, e.Ctx);
        c.Change(*s, *e.G);
        EXPECT_EQ(s->Synchronize("Person has Name"), c.Want);
    }
}

// Record: base, OTETexts, OTECodes, FTETexts, FTECodes, OTE part counts, FTE part counts.
TEST(Sentences, RecordRoundTripsFieldByField)
{
    Env e;
    FactStub fact(e.Ctx, "X");
    auto row = RowOfWidth(e.Ctx, 37);
    TDSentences s(row.get(), &fact, e.Ctx);
    s.AddExpression(3, "F1", "ab cd");
    s.AddExpression(2, "O2", "xy");
    s.FTE.Add("", nullptr, "ef"); // a continuation line as stored after breaking
    // Sets the bounds by hand instead of calling CalcLayout, which would work out a size of its
    // own.
    s.SetBounds(1, 2, 3, 4);
    TMemoryStream m;
    s.Store(m);
    // Each list starts with a 16-bit count, low byte first, and each string with a length byte.
    // The part counts at the end carry no count of their own: there is one per nonempty code, so
    // the codes must be known before they can be read.
    const std::vector<uint8_t> golden{
        0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, // bounds
        0x01, 0x00, 0x02, 'x',  'y',                    // OTETexts
        0x01, 0x00, 0x02, 'O',  '2',                    // OTECodes
        0x02, 0x00, 0x05, 'a',  'b',  ' ', 'c', 'd', 0x02, 'e', 'f', // FTETexts
        0x02, 0x00, 0x02, 'F',  '1',  0x00,             // FTECodes, the second line empty
        0x02, 0x00,                                     // part count of O2
        0x03, 0x00,                                     // part count of F1 (none for the empty line)
    };
    EXPECT_EQ(Bytes(m), golden);

    auto in = StreamOf(golden);
    auto back = TDSentences::LoadSentences(in, row.get(), &fact, e.Ctx);
    EXPECT_EQ(Texts(back->OTE), std::vector<std::string>{"xy"});
    EXPECT_EQ(Codes(back->OTE), std::vector<std::string>{"O2"});
    EXPECT_EQ(back->OTE.Codes[0].Parts->Count, 2);
    EXPECT_EQ(Texts(back->FTE), (std::vector<std::string>{"ab cd", "ef"}));
    EXPECT_EQ(Codes(back->FTE), (std::vector<std::string>{"F1", ""}));
    EXPECT_EQ(back->FTE.Codes[0].Parts->Count, 3);
    EXPECT_EQ(back->FTE.Codes[1].Parts, nullptr);
    EXPECT_EQ(back->Left, 1);
    EXPECT_EQ(back->Top, 2);
}

TEST(Sentences, TruncatedRecordsAreCorrupt)
{
    Env e;
    // The four lists complete, but the part count of the code line O1 missing.
    const std::vector<uint8_t> noCount{
        0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x01, 'x', 0x01, 0x00, 0x02, 'O', '1', 0x00, 0x00, 0x00, 0x00,
    };
    // Cut at every byte of a valid record.
    std::vector<uint8_t> full = noCount;
    // The part count of O1 completes the record at 23 bytes. The cut at 21 equals noCount, where
    // the four lists are whole and only this count is absent.
    full.insert(full.end(), {0x01, 0x00});
    for (size_t n = 0; n <= full.size(); ++n) {
        std::vector<uint8_t> cut(full.begin(), full.begin() + long(n));
        auto in = StreamOf(cut);
        // The uncut record has to load, which proves that the other lengths throw because of the
        // cut and not because the bytes are wrong.
        if (n == full.size())
            EXPECT_NO_THROW(TDSentences::LoadSentences(in, nullptr, nullptr, e.Ctx));
        else
            EXPECT_THROW(TDSentences::LoadSentences(in, nullptr, nullptr, e.Ctx), EDrawingCorrupt) << n;
    }
    // Texts and codes of one kind that do not pair up.
    const std::vector<uint8_t> unpaired{
        0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x01, 'x', 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    };
    // The 18 bytes are all that the list counts call for, so loading must fail because a text has
    // no code, not because the data ends early.
    auto in = StreamOf(unpaired);
    EXPECT_THROW(TDSentences::LoadSentences(in, nullptr, nullptr, e.Ctx), EDrawingCorrupt);
    // A short write.
    TDSentences s(nullptr, nullptr, e.Ctx);
    s.AddExpression(1, "F1", "t");
    struct Full : TStream {
        int32_t Read(void *, int32_t) override { return 0; }
        // Takes one byte of a longer request and none of a single byte, so a request for one byte
        // or more always falls short. Store has to notice this from the returned count, as the
        // stream itself throws nothing.
        int32_t Write(const void *, int32_t n) override { return n > 1 ? 1 : 0; }
        int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
    } full2;
    EXPECT_THROW(s.Store(full2), EDrawingSaveError);
}

} // namespace
