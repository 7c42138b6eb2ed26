/*
 * Tests the information panels of a drawing and its free text blocks: what they list, how large
 * they become, what they paint and which bytes they store. The fixture connects one context to
 * fixed metrics, a sample grammar and services that log their calls. Tables are created empty and
 * filled from the grammar by Reload, while the header panel and text blocks have their contents
 * from creation. Elements of one test share the services log, so it is cleared before a step whose
 * calls alone are to be compared. Expected positions are worked out from 5-pixel characters and
 * 8-pixel lines.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "diagram/core/drawingconfig.h"
#include "diagram/core/paintcanvas.h"
#include "diagram/elements/infoblock.h"
#include "grammar/igaccess.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/tests/support/igfixture.h"

namespace {

// Every character 5 pixels wide.
struct FixedMetrics : TDTextMetrics {
    int TextWidth(const TFont &, const std::string &t) override { return int(t.size()) * 5; }
    // The tables' 8-pixel line step in the expectations does not come from this value.
    int TextHeight(const TFont &, const std::string &) override { return 10; }
};

// Records what is painted, in element-relative page coordinates.
struct Recorder : TDCanvas {
    std::vector<std::string> Log;
    // Lines, ellipses and polygons leave no trace, so comparing logs says nothing about them.
    void Line(int, int, int, int) override {}
    void Ellipse(int, int, int, int) override {}
    void Polygon(const TDPoint *, int) override {}
    // Pen and brush are read at the time of the call. An entry without a suffix means a clear
    // brush and a pen that is not dotted.
    void Rectangle(int l, int t, int r, int b) override
    {
        Log.push_back("rect " + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," +
                      std::to_string(b) + (PenStyle == psDot ? " dotted" : "") + (BrushClear ? "" : " filled"));
    }
    // The text is kept with its blanks, so an entry can end in spaces, as "117,66 1:  " does.
    void TextOut(int x, int y, const std::string &text) override
    {
        Log.push_back(std::to_string(x) + "," + std::to_string(y) + " " + text);
    }
};

// Plays the drawing around the elements: header values are constant or set by the test, and
// requests to the drawing end up in Log.
struct Services : TDDrawingServices {
    std::vector<std::string> Log;
    std::string Description;
    std::vector<std::string> EditorResult;
    // False plays a cancelled editor.
    bool Confirm = true;
    std::string Title = "Sales";
    std::string GetTitle() const override { return Title; }
    std::string GetAuthor() const override { return "Ann"; }
    std::string GetIGFileName() const override { return "SALES.IG"; }
    std::string GetDescription() const override { return Description; }
    // Creation is time 1 and modification time 2, so the text reveals which of the two was passed.
    std::string DateTimeText(TDateTime t) const override { return t == 1 ? "created" : "modified"; }
    TDateTime GetCreated() const override { return 1; }
    TDateTime GetModified() const override { return 2; }
    void ShowSubSets(bool v) override { Log.push_back(std::string("subsets ") + (v ? "shown" : "hidden")); }
    void ShowDataTypes(bool v) override { Log.push_back(std::string("datatypes ") + (v ? "shown" : "hidden")); }
    void ShowSubTypes(bool v) override { Log.push_back(std::string("subtypes ") + (v ? "shown" : "hidden")); }
    void ShowInfo(bool v) override { Log.push_back(std::string("info ") + (v ? "shown" : "hidden")); }
    void BindElementHandlers(TDGraphicContainer &) override { Log.push_back("handlers"); }
    void SendToBack(TDGraphicContainer &) override { Log.push_back("back"); }
    // Logs the title and the first line offered before anything is replaced. On cancel the lines
    // stay as they came, which lets a test see that the element keeps its text.
    bool EditText(const std::string &title, std::vector<std::string> &lines) override
    {
        Log.push_back("edit " + title + " [" + (lines.empty() ? "" : lines.front()) + "]");
        if (Confirm)
            lines = EditorResult;
        return Confirm;
    }
};

struct InfoBlocks : ::testing::Test {
    std::unique_ptr<TMG> G;
    TDrawingConfiguration Style;
    FixedMetrics Metrics;
    Services S;
    TDDrawingContext D;
    // The context receives addresses of fixture members. A test needing another grammar or other
    // services overwrites the pointer in D before creating its elements.
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        G = BuildSampleGrammar();
        Style.SetDefaults(); // expressions font Arial 6: lines 8 pixels high
        D.Style = &Style;
        D.Metrics = &Metrics;
        D.Services = &S;
        D.IG = G.get();
    }
    // Copies the list so that one comparison covers both the number of lines and their text.
    static std::vector<std::string> Lines(const TStringList &l)
    {
        std::vector<std::string> v;
        for (int i = 0; i < l.Count(); ++i)
            v.push_back(l.Strings(i));
        return v;
    }
    using V = std::vector<std::string>;
};

TEST_F(InfoBlocks, SubsetConstraintsGroupRolesByFactType)
{
    using namespace sample;
    using igfixture::AddSCPart;
    // Checks stay off for the rest of the test, since SC 3 below refers to a role outside the
    // grammar.
    G->SuspendChecks();
    // SC 2: roles 4 and 4.1 of one fact type (4 twice) onto roles of two fact types; the pairs are
    // met in the table's order (SC, from role, to role).
    AddSCPart(*G, 2, LivesInPerson, HasNamePerson);
    AddSCPart(*G, 2, LivesInCountry, HasNameName);
    // Added last but listed first: in table order the pairs are (4, 1), (4, 3), (4.1, 3.1), so
    // Person(1) comes before Person has Name(3, 3.1), and the repeated 4 appears once.
    AddSCPart(*G, 2, LivesInPerson, PersonNr);
    // SC 3: a from role the grammar does not know adds nothing to its side.
    AddSCPart(*G, 3, 99 << 16, HasNamePerson);

    auto p = TDSubSets::Create(nullptr, D);
    // Creation only connects the handlers and sends the panel to the back; the rows come with
    // Reload.
    EXPECT_EQ(S.Log, (V{"handlers", "back"}));
    p->Reload();
    EXPECT_EQ(Lines(p->Numbers), (V{"1:  ", "2:  ", "3:  "}));
    // SC 3 still gets a row with an empty from side, which keeps the three lists parallel.
    EXPECT_EQ(Lines(p->FromRoles), (V{"Person lives in Country(4)", "Person lives in Country(4, 4.1)", ""}));
    EXPECT_EQ(Lines(p->ToRoles), (V{"Person has Name(3)", "Person(1) + Person has Name(3, 3.1)", "Person has Name(3)"}));

    // Painting: the row without a from side has no arrow.
    p->SetBounds(100, 50, p->Width, p->Height);
    Recorder c;
    p->Draw(c);
    // x0 is 17 + 20 = 37. The longest from side, "Person lives in Country(4, 4.1)", has 31
    // characters, so xa is 74 + 155 = 229.
    const int x0 = 35 / 2 + 20; // half the arrow and the widest number
    const int xa = 2 * x0 + 31 * 5;
    EXPECT_EQ(c.Log.front(), "100,50 Subset constraints : ");
    EXPECT_EQ(c.Log[1], std::to_string(100 + x0 - 20) + ",66 1:  ");
    // From sides are right-aligned against the arrow: 26 characters take 130 pixels, so this one
    // starts at 329 - 130 = 199.
    EXPECT_EQ(c.Log[2], std::to_string(100 + xa - 26 * 5) + ",66 Person lives in Country(4)");
    EXPECT_EQ(c.Log[3], std::to_string(100 + xa) + ",66  -->-- ");
    EXPECT_EQ(c.Log[4], std::to_string(100 + xa + 35) + ",66 Person has Name(3)");
    EXPECT_EQ(c.Log.back(), std::to_string(100 + x0 - 20) + ",82 3:  ");
    // The title, four texts for each of rows 1 and 2, and the bare number of row 3, whose to side
    // is not painted either.
    EXPECT_EQ(c.Log.size(), 10u);
}

TEST_F(InfoBlocks, EmptyGrammarShowsNone)
{
    std::unique_ptr<TMG> empty = TMG::Create();
    D.IG = empty.get();
    auto sets = TDSubSets::Create(nullptr, D);
    auto types = TDDataTypes::Create(nullptr, D);
    auto subs = TDSubTypes::Create(nullptr, D);
    sets->Reload();
    types->Reload();
    subs->Reload();
    // The word goes into the first list and the others get an empty string, so an empty table
    // still has one complete row.
    EXPECT_EQ(Lines(sets->Numbers), (V{"None"}));
    EXPECT_EQ(Lines(sets->FromRoles), (V{""}));
    EXPECT_EQ(Lines(sets->ToRoles), (V{""}));
    EXPECT_EQ(Lines(types->Names), (V{"None"}));
    EXPECT_EQ(Lines(types->Types), (V{""}));
    EXPECT_EQ(Lines(subs->Names), (V{"None"}));

    // Fixed metrics: 5 pixels a character, 8-pixel lines.
    struct Case {
        const char *name;
        TDGraphicContainer *panel;
        int width, height;
    } cases[] = {
        // max(21 x 5, 2 x 35 + 3 x 20 + 0 + 0), 8 x (1 + 3)
        {"subsets", sets.get(), 130, 32},
        // 2 x 25 + 20 + 0: the title is not considered
        {"data types", types.get(), 70, 32},
        // max(20 + 25, 11 x 5)
        {"subtypes", subs.get(), 55, 32},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.panel->Width, c.width) << c.name;
        // Four lines of 8: the title at 0, a blank line, the single row at 16 and a blank line
        // below it.
        EXPECT_EQ(c.panel->Height, c.height) << c.name;
    }
}

TEST_F(InfoBlocks, DataTypesAndSubtypesFromTheGrammar)
{
    G->SuspendChecks();
    TIntOFType *adult = igfixture::AddOFType(*G, "Adult", 2);
    // This mark is what brings Adult into the subtype table; the sample's own types do not appear
    // there.
    igaccess::Change(*adult, [](TIntOFType &r) { r.Subtype = 1; });
    auto types = TDDataTypes::Create(nullptr, D);
    types->Reload();
    ASSERT_EQ(types->Names.Count(), 3);
    for (const char *name : {"Nr", "Code", "Name"}) {
        // Rows are looked up by name, so the test does not depend on their order.
        const int i = types->Names.IndexOf(name);
        ASSERT_GE(i, 0) << name;
        auto *rec = dynamic_cast<TOFType *>(G->OFTypes->FindByName(name));
        EXPECT_EQ(types->Types.Strings(i), rec->DataTypeText()) << name;
    }
    // The loop compares against the record's own text; this literal pins one result independently.
    EXPECT_EQ(types->Types.Strings(types->Names.IndexOf("Nr")), "numeric");

    auto subs = TDSubTypes::Create(nullptr, D);
    subs->Reload();
    EXPECT_EQ(Lines(subs->Names), (V{"Adult"}));
    EXPECT_EQ(subs->Width, 55); // the title is wider than 5 x 5 + 25
    EXPECT_EQ(subs->Height, 32);
}

TEST_F(InfoBlocks, HeaderPanelLinesAndLayout)
{
    struct Case {
        const char *description;
        int height;
    } cases[] = {{"", 80}, {"One line", 80}, {"One\r\nTwo", 88}, {"One\r\nTwo\r\nThree", 96}};
    for (const Case &c : cases) {
        // Has to be set before Create, because the panel takes its lines and its size at creation.
        S.Description = c.description;
        auto info = TDIGInfo::Create(nullptr, D);
        // 80 is ten lines: a blank one, the heading, a blank, six rows and a blank. An empty
        // description keeps its row, and each further description line adds 8.
        EXPECT_EQ(info->Height, c.height) << c.description;
        // 5 x 25 + widest value ("IGD Info : " 55, "Three" and the others shorter) + "Last modification date  "
        EXPECT_EQ(info->Width, 125 + 55 + 120) << c.description;
    }

    S.Description = "One\r\nTwo";
    auto info = TDIGInfo::Create(nullptr, D);
    Recorder r;
    info->Draw(r);
    // Labels start at 2 x 25 and the widest takes 120, so the colons stand at 170. "  :  " is
    // itself 25 wide, which puts the values at 195.
    const int m = 25, x1 = 2 * m + 120;
    const V expected{
        "rect 0,0,300,88",
        "25,8 IGD Info : ",
        "50,24 Name", std::to_string(x1) + ",24   :  ", std::to_string(x1 + m) + ",24 Sales",
        "50,32 Creation date", std::to_string(x1) + ",32   :  ", std::to_string(x1 + m) + ",32 created",
        "50,40 Last modification date  ", std::to_string(x1) + ",40   :  ", std::to_string(x1 + m) + ",40 modified",
        "50,48 Author", std::to_string(x1) + ",48   :  ", std::to_string(x1 + m) + ",48 Ann",
        "50,56 IG Name", std::to_string(x1) + ",56   :  ", std::to_string(x1 + m) + ",56 SALES.IG",
        "50,64 Description", std::to_string(x1) + ",64   :  ", std::to_string(x1 + m) + ",64 One",
        std::to_string(x1) + ",72   :  ", std::to_string(x1 + m) + ",72 Two",
    };
    // The second description line has no label but repeats the colon, so it lines up under the
    // first.
    EXPECT_EQ(r.Log, expected);
}

TEST_F(InfoBlocks, FixedPanelRecordsRoundTrip)
{
    auto p = TDSubSets::Create(nullptr, D);
    p->SetBounds(1, 2, 3, 4);
    p->Numbers.Add("1:  ");
    p->FromRoles.Add("A(1)");
    p->ToRoles.Add("B(2)");
    TMemoryStream s;
    p->Store(s);
    // Numbers are 16 bits with the low byte first. Each list is a count followed by its strings,
    // each with a length byte in front.
    const std::vector<uint8_t> golden{
        0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, // bounds
        0x01, 0x00, 0x04, '1',  ':',  ' ',  ' ',        // Numbers
        0x01, 0x00, 0x04, 'A',  '(',  '1',  ')',        // FromRoles
        0x01, 0x00, 0x04, 'B',  '(',  '2',  ')',        // ToRoles
        0x01,                                           // visible
    };
    EXPECT_EQ(s.Data(), golden);

    auto q = TDSubSets::Create(nullptr, D);
    // Loading must replace the lines already there, not add to them.
    q->Numbers.Add("stale");
    S.Log.clear();
    TMemoryStream in(golden);
    q->LoadState(in);
    EXPECT_EQ(q->PageBounds(), (TDRect{1, 2, 3, 4}));
    EXPECT_EQ(Lines(q->Numbers), (V{"1:  "}));
    EXPECT_EQ(Lines(q->FromRoles), (V{"A(1)"}));
    EXPECT_EQ(Lines(q->ToRoles), (V{"B(2)"}));
    // The loaded visible byte is also reported to the drawing, so its own setting follows the
    // record.
    EXPECT_EQ(S.Log, (V{"subsets shown"}));

    // The other three, hidden.
    auto types = TDDataTypes::Create(nullptr, D);
    types->Names.Add("Nr");
    types->Types.Add("numeric");
    types->Visible = false;
    auto subs = TDSubTypes::Create(nullptr, D);
    subs->Names.Add("Adult");
    subs->Visible = false;
    auto info = TDIGInfo::Create(nullptr, D);
    // A negative coordinate is stored in two's complement: -1 becomes FF FF.
    info->SetBounds(-1, 0, 0, 0);
    info->Visible = false;
    // The header panel stores only bounds and visibility; its texts are not part of the record.
    const std::vector<uint8_t> golden2{
        0, 0, 0, 0, 70, 0, 32, 0, 1, 0, 2, 'N', 'r', 1, 0, 7, 'n', 'u', 'm', 'e', 'r', 'i', 'c', 0, // data types
        0, 0, 0, 0, 55, 0, 32, 0, 1, 0, 5, 'A', 'd', 'u', 'l', 't', 0,                            // subtypes
        0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0,                                                           // info
    };
    // The panels were laid out at creation with their "None"-less empty lists.
    types->SetBounds(0, 0, 70, 32);
    subs->SetBounds(0, 0, 55, 32);
    TMemoryStream t2;
    types->Store(t2);
    subs->Store(t2);
    info->Store(t2);
    EXPECT_EQ(t2.Data(), golden2);
    S.Log.clear();
    TMemoryStream in2(golden2);
    // The records carry no type mark, so they must be read in the order in which they were stored.
    TDDataTypes::Create(nullptr, D)->LoadState(in2);
    TDSubTypes::Create(nullptr, D)->LoadState(in2);
    TDIGInfo::Create(nullptr, D)->LoadState(in2);
    // Each temporary panel first logs the two calls of its creation, then the notice from its
    // visible byte.
    EXPECT_EQ(S.Log, (V{"handlers", "back", "datatypes hidden", "handlers", "back",
                        "subtypes hidden", "handlers", "back", "info hidden"}));
}

TEST_F(InfoBlocks, ShortRecordsRaiseTheirErrors)
{
    // Eight bytes of bounds, three empty lists of two bytes each and the visible byte: 15 in all.
    const std::vector<uint8_t> sets{1, 0, 2, 0, 3, 0, 4, 0, 0, 0, 0, 0, 0, 0, 1};
    for (std::size_t cut = 0; cut < sets.size(); ++cut) {
        auto p = TDSubSets::Create(nullptr, D);
        TMemoryStream in(std::vector<uint8_t>(sets.begin(), sets.begin() + long(cut)));
        // Cuts 0 to 7 break the bounds and cut 14 lacks only the visible byte. Cuts 8 to 13 end in
        // a list count, where the stream's own error comes through.
        if (cut < 8 || cut == sets.size() - 1)
            EXPECT_THROW(p->LoadState(in), EDrawingCorrupt) << cut; // bounds or the visible byte
        else
            EXPECT_THROW(p->LoadState(in), EStreamError) << cut; // inside a list
    }

    const std::vector<uint8_t> block{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 'H', 'i', 0};
    TMemoryStream whole(block);
    auto b = TDTextBlock::LoadBlock(whole, nullptr, D);
    EXPECT_EQ(Lines(b->Lines), (V{"Hi"}));
    EXPECT_EQ(b->Framed, 0);
    TMemoryStream out;
    // Sets the bounds back to the record's zeros, so the byte comparison does not depend on a
    // layout made while loading.
    b->SetBounds(0, 0, 0, 0);
    b->Store(out);
    EXPECT_EQ(out.Data(), block);

    // Dropping the last byte removes just the frame flag.
    TMemoryStream noFrame(std::vector<uint8_t>(block.begin(), block.end() - 1));
    try {
        TDTextBlock::LoadBlock(noFrame, nullptr, D);
        ADD_FAILURE() << "no exception";
    } catch (const EDrawingLoadError &e) {
        // The handler would also accept a derived error, so the exact type is compared.
        EXPECT_TRUE(typeid(e) == typeid(EDrawingLoadError)); // not the corrupt-file error
    }
}

TEST_F(InfoBlocks, TextBlockEditingLayoutAndFrames)
{
    auto b = TDTextBlock::Create(nullptr, D);
    EXPECT_EQ(Lines(b->Lines), (V{"Empty"}));
    EXPECT_EQ(b->Framed, 1);
    EXPECT_EQ(b->Width, 35);  // 25 + 10
    EXPECT_EQ(b->Height, 20); // (8 + 2) x 2

    S.Log.clear();
    S.EditorResult = {"Hello world", "x"};
    EXPECT_TRUE(b->Edit());
    EXPECT_EQ(S.Log, (V{"edit Sales - Text Block [Empty]"}));
    EXPECT_EQ(Lines(b->Lines), (V{"Hello world", "x"}));
    // 11 characters x 5 + 10.
    EXPECT_EQ(b->Width, 65);
    // Two lines and one more: (8 + 2) x 3.
    EXPECT_EQ(b->Height, 30);

    S.Confirm = false;
    S.EditorResult = {};
    EXPECT_FALSE(b->Edit());
    EXPECT_EQ(Lines(b->Lines), (V{"Hello world", "x"}));

    S.Confirm = true;
    // No lines at all and a single empty line both count as cleared and bring the placeholder
    // back.
    for (const V &cleared : {V{}, V{""}}) {
        S.EditorResult = cleared;
        EXPECT_TRUE(b->Edit());
        EXPECT_EQ(Lines(b->Lines), (V{"Empty"}));
    }

    b->SetLines({"a", "b"});
    // The right edge expected below is 10 + 35 = 45: one-letter lines still give a block 35 wide,
    // not 5 + 10 = 15.
    b->SetBounds(10, 20, b->Width, b->Height);
    struct Case {
        uint8_t framed;
        bool device;
        V expected;
    } cases[] = {
        {1, false, {"rect 10,20,45,50", "15,25 a", "15,35 b"}},
        {0, false, {"rect 10,20,45,50 dotted", "15,25 a", "15,35 b"}},
        {1, true, {"rect 10,20,45,50", "15,25 a", "15,35 b"}},
        {0, true, {"15,25 a", "15,35 b"}}, // no frame in print
    };
    // On the screen an unframed block gets a dotted outline; in device mode that outline is left
    // out, while a real frame is painted in both.
    for (const Case &c : cases) {
        b->Framed = c.framed;
        D.Device.DeviceMode = c.device;
        Recorder r;
        b->Draw(r);
        EXPECT_EQ(r.Log, c.expected) << int(c.framed) << c.device;
        // The dotted pen has to be reset, or whatever is painted next on the same canvas would be
        // dotted too.
        EXPECT_EQ(r.PenStyle, psSolid);
    }
    D.Device.DeviceMode = false;
}

TEST_F(InfoBlocks, DrawingsWithoutTheirOwnEditorUseTheInstalledOne)
{
    // Uses the base class directly, so that its own EditText is the one called.
    TDDrawingServices plain;
    D.Services = &plain;
    auto b = TDTextBlock::Create(nullptr, D);
    EXPECT_FALSE(b->Edit()); // nothing installed
    std::string seen;
    // The editor is global and this one captures a local variable, so it must be uninstalled
    // before the test ends.
    TextBlockEditor = [&](const std::string &title, std::vector<std::string> &lines) {
        seen = title + " " + lines.front();
        lines = {"typed"};
        return true;
    };
    EXPECT_TRUE(b->Edit());
    TextBlockEditor = nullptr;
    // The plain services have an empty title, so the text starts with the separator.
    EXPECT_EQ(seen, " - Text Block Empty");
    EXPECT_EQ(Lines(b->Lines), (V{"typed"}));
}

TEST_F(InfoBlocks, MarkedTablesFillOnTheScreenOnly)
{
    auto p = TDSubTypes::Create(nullptr, D);
    p->Reload();
    p->SetMarked(true);
    EXPECT_EQ(p->BrushColour, clAqua);
    EXPECT_FALSE(p->BrushClear);
    Recorder screen;
    p->Draw(screen);
    // The fill comes first, as it would otherwise cover the texts.
    EXPECT_EQ(screen.Log.front(), "rect 0,0,55,32 filled");
    D.Device.DeviceMode = true;
    Recorder print;
    p->Draw(print);
    // In device mode a marked panel paints no rectangle, so the title is the first call.
    EXPECT_EQ(print.Log.front(), "0,0 Subtypes : ");
    D.Device.DeviceMode = false;
    p->SetMarked(false);
    EXPECT_EQ(p->BrushColour, clWindow);
    EXPECT_TRUE(p->BrushClear);
    Recorder plain;
    p->Draw(plain);
    // Unmarking clears the brush again, and on the screen too only the texts remain.
    EXPECT_EQ(plain.Log, (V{"0,0 Subtypes : ", "25,16 None"}));

    p->Visible = false;
    Recorder hidden;
    p->Draw(hidden);
    // Visibility is checked by Draw itself, so a hidden panel paints nothing even when called
    // directly.
    EXPECT_TRUE(hidden.Log.empty());
}

} // namespace
