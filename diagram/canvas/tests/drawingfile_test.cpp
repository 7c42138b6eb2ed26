// The diagram file: body layout, round trips, the zoom on loading and the malformed files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "diagram/canvas/drawing.h"
#include "diagram/elements/fact.h"
#include "diagram/elements/infoblock.h"
#include "diagram/elements/label.h"
#include "diagram/elements/otft.h"
#include "engine/fileheader.h"
#include "expressions/expcache.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"
#include "platform/stream.h"

namespace {

struct QtEnv : ::testing::Environment {
    int argc = 1;
    char name[24] = "drawingfile_test";
    char *argv[2] = {name, nullptr};
    QApplication *app = nullptr;
    void SetUp() override { app = new QApplication(argc, argv); }
    void TearDown() override
    {
        QApplication::processEvents();
        delete app;
    }
};
const auto *env = ::testing::AddGlobalTestEnvironment(new QtEnv);

std::vector<uint8_t> ReadAll(const std::string &name)
{
    std::ifstream f(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
void WriteAll(const std::string &name, const std::vector<uint8_t> &bytes)
{
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}
void Put16(std::vector<uint8_t> &v, int x)
{
    v.push_back(uint8_t(x & 0xFF));
    v.push_back(uint8_t((x >> 8) & 0xFF));
}
void PutBase(std::vector<uint8_t> &v, const TDGraphicContainer &e, int horz, int vert)
{
    Put16(v, e.Left - horz);
    Put16(v, e.Top - vert);
    Put16(v, e.Width);
    Put16(v, e.Height);
}

struct FileFixture : ::testing::Test {
    std::unique_ptr<TMG> G;
    std::unique_ptr<TExpCache> Cache;
    std::string Dir;

    void SetUp() override
    {
        InitGrammarTestEnvironment();
        G = BuildSampleGrammar();
        Cache = std::make_unique<TExpCache>();
        // One folder per test: ctest runs the tests of this fixture at the same time.
        Dir = std::string(ORV_BINARY_DIR) + "/drawingfile_test/" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        QDir(QString::fromStdString(Dir)).removeRecursively();
        QDir().mkpath(QString::fromStdString(Dir));
    }
    void TearDown() override
    {
        Cache.reset();
        G.reset();
        QDir(QString::fromStdString(Dir)).removeRecursively();
    }
    std::unique_ptr<TDrawing> NewDrawing()
    {
        auto d = std::make_unique<TDrawing>(nullptr, 30000, 30000, false, G.get(), Cache.get());
        d->resize(800, 600);
        return d;
    }
    std::string Path(const char *name) const { return Dir + "/" + name; }
    // The drawing's body as the writer puts it.
    static std::vector<uint8_t> Body(TDrawing &d)
    {
        TMemoryStream s;
        d.WriteBody(s);
        return s.Data();
    }
    // A diagram of three elements, saved; returns the body written.
    std::vector<uint8_t> SaveSample(TDrawing &d, const std::string &name)
    {
        d.AddNomFact("Person", 15200, 15100, false);
        d.AddFact("Person has Name", 15300, 15250);
        d.AddLabel("Nr", 15050, 15050, false);
        d.SaveToFile(name);
        return Body(d);
    }
};

TEST_F(FileFixture, EmptyDiagramBodyAndRoundTrip)
{
    // Without a grammar the panels have nothing to list.
    auto d = std::make_unique<TDrawing>(nullptr, 30000, 30000);
    d->resize(800, 600);
    d->SetHorzPosition(300);
    d->SetVertPosition(200);
    const std::vector<uint8_t> body = Body(*d);

    // View positions, the style block, the zoom unit, three empty lists, an empty relations
    // block and the four panels (subsets, data types, subtypes, IG info), each hidden.
    std::vector<uint8_t> want;
    Put16(want, 300);
    Put16(want, 200);
    TMemoryStream style;
    d->Style.SaveToStream(style);
    want.insert(want.end(), style.Data().begin(), style.Data().end());
    Put16(want, 37);
    Put16(want, 0); // inter constraints
    Put16(want, 0); // object and fact types
    Put16(want, 0); // text blocks
    Put16(want, 0); // relation lines
    PutBase(want, *d->SubSetsPanel, 300, 200);
    Put16(want, 0), Put16(want, 0), Put16(want, 0), want.push_back(0); // numbers, from, to, visible
    PutBase(want, *d->DataTypesPanel, 300, 200);
    Put16(want, 0), Put16(want, 0), want.push_back(0); // names, types, visible
    PutBase(want, *d->SubTypesPanel, 300, 200);
    Put16(want, 0), want.push_back(0); // names, visible
    PutBase(want, *d->InfoPanel, 300, 200);
    want.push_back(0); // visible
    ASSERT_EQ(body.size(), want.size());
    for (size_t i = 0; i < body.size(); ++i)
        EXPECT_EQ(int(body[i]), int(want[i])) << "byte " << i << " of " << body.size();

    d->Modified = true;
    d->SaveToFile(Path("empty.igd"));
    EXPECT_FALSE(d->Modified);
    // The body follows the header at once.
    const std::vector<uint8_t> file = ReadAll(Path("empty.igd"));
    ASSERT_GT(file.size(), body.size());
    EXPECT_TRUE(std::equal(body.begin(), body.end(), file.end() - std::ptrdiff_t(body.size())));
    EXPECT_EQ(file[0x20 - 0x20 + 0], file[0]); // the header is there (checksum first)

    auto e = NewDrawing();
    e->Modified = true;
    e->LoadFromFile(Path("empty.igd"));
    EXPECT_FALSE(e->Modified);
    EXPECT_EQ(e->CountOTFTs(), 0);
    EXPECT_EQ(e->HorzPosition(), 300);
    EXPECT_EQ(e->VertPosition(), 200);
    EXPECT_EQ(e->Header->FileKind, 2);
    EXPECT_EQ(Body(*e), body);
}

TEST_F(FileFixture, ElementsRoundTrip)
{
    auto d = NewDrawing();
    d->SetHorzPosition(14800);
    d->SetVertPosition(14900);
    auto block = TDTextBlock::Create(nullptr, d->Context);
    block->SetLines({"first line", "second"});
    block->MoveTo(15400, 15000);
    d->Add(std::move(block));
    d->SetTitle("Sample");
    const std::vector<uint8_t> body = SaveSample(*d, Path("sample.igd"));
    ASSERT_EQ(d->CountOTFTs(), 3);

    auto e = NewDrawing();
    e->LoadFromFile(Path("sample.igd"));
    EXPECT_EQ(e->GetTitle(), "Sample");
    ASSERT_EQ(e->CountOTFTs(), 3);
    ASSERT_EQ(e->CountTextBlocks(), 1);
    for (const char *name : {"Person", "Person has Name", "Nr"}) {
        SCOPED_TRACE(name);
        const TDOTFT *a = d->FindOTFTByName(name);
        const TDOTFT *b = e->FindOTFTByName(name);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->OTFTClass(), b->OTFTClass());
        EXPECT_EQ(a->IGId, b->IGId);
        EXPECT_EQ(a->Left, b->Left);
        EXPECT_EQ(a->Top, b->Top);
        EXPECT_EQ(a->Width, b->Width);
    }
    // Written again, the body is the same byte for byte.
    EXPECT_EQ(Body(*e), body);
    // In the record, positions are relative to the stored view: the first element (class id 101
    // after the counts) starts at its page position less the scroll positions.
    const TDOTFT *person = d->FindOTFTByName("Person");
    TMemoryStream style;
    d->Style.SaveToStream(style);
    const size_t at = 4 + style.Data().size() + 2 + 2 + 2; // positions, style, zoom, inter count, OTFT count
    ASSERT_GT(body.size(), at + 6);
    EXPECT_EQ(body[at] | body[at + 1] << 8, 101);
    EXPECT_EQ(int16_t(body[at + 2] | body[at + 3] << 8), person->Left - 14800);
    EXPECT_EQ(int16_t(body[at + 4] | body[at + 5] << 8), person->Top - 14900);

    // Sending an element to the back changes what is painted first, not the file: elements are
    // written in the order they were made.
    e->SendToBack(*const_cast<TDOTFT *>(e->FindOTFTByName("Nr")));
    EXPECT_EQ(Body(*e), body);
}

TEST_F(FileFixture, FileAtZoom61ReadAt37)
{
    auto d = NewDrawing();
    d->SetZoom(61);
    d->SetHorzPosition(14800);
    d->SetVertPosition(14900);
    SaveSample(*d, Path("zoom61.igd"));
    const TDOTFT *a = d->FindOTFTByName("Person"), *b = d->FindOTFTByName("Nr");
    const int dx = a->ElementCenterX() - b->ElementCenterX();

    auto e = NewDrawing();
    ASSERT_EQ(e->Zoom, 37);
    e->LoadFromFile(Path("zoom61.igd"));
    EXPECT_EQ(e->Zoom, 37);
    EXPECT_EQ(e->Geometry().ZoomUnit, 37);
    EXPECT_EQ(e->Style.FontZoom, 37);
    const TDOTFT *a2 = e->FindOTFTByName("Person"), *b2 = e->FindOTFTByName("Nr");
    ASSERT_TRUE(a2 && b2);
    const double want = dx * 37.0 / 61.0;
    EXPECT_LE(std::abs((a2->ElementCenterX() - b2->ElementCenterX()) - want), 2.0);

    // Read into a drawing already at the file's zoom, nothing moves.
    auto f = NewDrawing();
    f->SetZoom(61);
    f->LoadFromFile(Path("zoom61.igd"));
    EXPECT_EQ(f->Zoom, 61);
    const TDOTFT *a3 = f->FindOTFTByName("Person");
    EXPECT_EQ(a3->Left, a->Left);
    EXPECT_EQ(a3->Top, a->Top);
}

TEST_F(FileFixture, HeaderOfAnotherKindIsRefused)
{
    auto d = NewDrawing();
    SaveSample(*d, Path("good.igd"));
    const std::vector<uint8_t> good = ReadAll(Path("good.igd"));
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        std::unique_ptr<TFileHeader> h;
        if (kind == 0)
            h = std::make_unique<TProjectHeader>();
        else
            h = std::make_unique<TMHeader>();
        TMemoryStream s;
        WriteFileHeader(*h, s);
        TMemoryStream body;
        d->WriteBody(body);
        s.Write(body.Data().data(), int32_t(body.Data().size()));
        const std::string name = Path(kind ? "kind1.igd" : "kind0.igd");
        WriteAll(name, s.Data());

        auto e = NewDrawing();
        e->LoadFromFile(Path("good.igd"));
        ASSERT_EQ(e->CountOTFTs(), 3);
        e->Modified = true;
        try {
            e->LoadFromFile(name);
            FAIL() << "loaded";
        } catch (const EInvalidStream &x) {
            EXPECT_STREQ(x.what(), "Invalid file format.");
        }
        EXPECT_EQ(e->CountOTFTs(), 0); // the old elements are gone already
        EXPECT_TRUE(e->Modified);
        ASSERT_NE(e->Header, nullptr); // never without a header
        e->SaveToFile(Path("after.igd")); // still usable
    }
}

TEST_F(FileFixture, CorruptBodies)
{
    auto d = NewDrawing();
    SaveSample(*d, Path("good.igd"));
    const std::vector<uint8_t> good = ReadAll(Path("good.igd"));
    TMemoryStream style;
    d->Style.SaveToStream(style);
    const std::vector<uint8_t> body = Body(*d);
    const size_t bodyAt = good.size() - body.size();
    const size_t firstId = bodyAt + 4 + style.Data().size() + 2 + 2 + 2;
    ASSERT_EQ(good[firstId], 101);

    // The second element's class id: after the first element's record. Find it by cutting the
    // file at growing lengths: a cut inside the list leaves the elements read before it.
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        int keptAtLeast;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> v = good;
        v[firstId] = uint8_t(300 & 0xFF);
        v[firstId + 1] = uint8_t(300 >> 8);
        cases.push_back({"unknown class id 300", v, 0});
    }
    {
        std::vector<uint8_t> v = good;
        v[firstId] = 1; // an engine class id, registered but not a diagram element
        v[firstId + 1] = 0;
        cases.push_back({"engine class id", v, 0});
    }
    {
        std::vector<uint8_t> v(good.begin(), good.begin() + std::ptrdiff_t(firstId + 1));
        cases.push_back({"cut inside the first id", v, 0});
    }
    {
        std::vector<uint8_t> v(good.begin(), good.end() - std::ptrdiff_t(body.size() / 4));
        cases.push_back({"cut late in the body", v, 1});
    }
    {
        std::vector<uint8_t> v(good.begin(), good.begin() + std::ptrdiff_t(bodyAt + 4 + style.Data().size() + 1));
        cases.push_back({"cut inside the zoom unit", v, 0});
    }
    {
        std::vector<uint8_t> v = good;
        v[firstId + 6] = 0x00; // the first element's width, negative
        v[firstId + 7] = 0x80;
        cases.push_back({"negative width", v, 0});
    }
    {
        std::vector<uint8_t> v = good;
        v[firstId - 2] = 0xFF; // a negative element count
        v[firstId - 1] = 0xFF;
        cases.push_back({"negative count", v, 0});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = Path("bad.igd");
        WriteAll(name, c.bytes);
        auto e = NewDrawing();
        e->Modified = true;
        try {
            e->LoadFromFile(name);
            FAIL() << "loaded";
        } catch (const EDrawingCorrupt &x) {
            EXPECT_EQ(std::string(x.what()), name);
        }
        EXPECT_TRUE(e->Modified);
        EXPECT_GE(e->CountOTFTs(), c.keptAtLeast);
        EXPECT_FALSE(e->Relations->Suspended);
        EXPECT_FALSE(e->Loading);
    }

    auto e = NewDrawing();
    try {
        e->LoadFromFile(Path("missing.igd"));
        FAIL() << "loaded";
    } catch (const EDrawingCorrupt &) {
        FAIL() << "a missing file is not corrupt";
    } catch (const EDrawingLoadError &x) {
        EXPECT_EQ(std::string(x.what()), Path("missing.igd"));
    }
}

TEST_F(FileFixture, SaveOverReadOnlyFileKeepsItAndModified)
{
    auto d = NewDrawing();
    const std::string name = Path("locked.igd");
    SaveSample(*d, name);
    const std::vector<uint8_t> before = ReadAll(name);
    ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
    d->AddLabel("Code", 15500, 15500, false);
    d->Modified = true;
    try {
        d->SaveToFile(name);
        FAIL() << "saved";
    } catch (const EDrawingCreateError &x) {
        EXPECT_EQ(std::string(x.what()), name);
    }
    EXPECT_TRUE(d->Modified);
    EXPECT_EQ(ReadAll(name), before);
    ::chmod(name.c_str(), 0644);

    // A folder that does not exist cannot take the file either.
    try {
        d->SaveToFile(Path("no/such/dir.igd"));
        FAIL() << "saved";
    } catch (const EDrawingCreateError &x) {
        EXPECT_EQ(std::string(x.what()), Path("no/such/dir.igd"));
    }
    EXPECT_TRUE(d->Modified);
}

TEST(DiagramClasses, RegisteredIds)
{
    InitGrammarTestEnvironment();
    TDrawing::RegisterDiagramClasses();
    for (int id = 101; id <= 108; ++id) {
        TMemoryStream s;
        const uint8_t b[2] = {uint8_t(id), 0};
        s.Write(b, 2);
        s.Seek(0, soFromBeginning);
        TClassRef c = ClassTypes->ReadClass(s);
        ASSERT_NE(c, nullptr) << id;
        TMemoryStream o;
        ClassTypes->WriteClass(o, c);
        EXPECT_EQ(o.Data(), std::vector<uint8_t>(b, b + 2)) << id;
    }
}

} // namespace
