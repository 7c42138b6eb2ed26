/*
 * Checks that project files are read and written byte for byte, that damaged ones are refused with
 * the right exception, and that entries are created and described correctly. Several tests build
 * entry bytes by hand, put them behind the header of a stored sample and pass them through Read;
 * Entries goes the other way, from nodes to bytes. Both need a registry that maps stored class ids
 * to node classes. Parent numbers count entries from 1, the root, so items[n] is entry n + 1.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/fileheader.h"
#include "platform/binio.h"
#include "platform/stream.h"
#include "platform/stringlist.h"
#include "shell/settings/projectmodel.h"

namespace {
const std::string ProjectDir = "/home/ann/shop/";
const std::string ProjectFile = "/home/ann/shop/shop.prj";
// The stored header ends here; the 32-bit entry count starts at this offset.
constexpr size_t HeaderBytes = 627;

std::vector<uint8_t> Golden()
{
    std::ifstream f(std::string(ORV_TESTDATA_DIR) + "/shop.prj", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

TDateTime GoldenModified() { return EncodeDateTime(2026, 12, 21, 22, 30, 15, 250); }

// Each test that needs a registry makes its own, so a class added by one test does not reach
// another.
struct Registry {
    TClassTypesManager types;
    Registry() { RegisterProjectClasses(types); }
};

struct Project {
    std::unique_ptr<TProjectHeader> header;
    TProjectItems items;
};

// The header must be loaded first, since the entries are read from where it leaves the stream.
// Errors pass through to the caller, which is what the refusal tests check.
Project Read(const std::vector<uint8_t> &Bytes, const TClassTypesManager &Types)
{
    TReadOnlyMemoryStream in(Bytes.data(), Bytes.size());
    Project p;
    p.header = TProjectHeader::Load(in);
    p.items = ReadProjectEntries(in, ProjectDir, Types);
    return p;
}

// NewFile is the file being written, ProjectFile the one the entries belonged to; they differ only
// when a test saves the project elsewhere.
std::vector<uint8_t> Entries(const TProjectItems &Items, const TClassTypesManager &Types,
                             const std::string &NewFile = ProjectFile)
{
    TMemoryStream out;
    WriteProjectEntries(out, Items, NewFile, ProjectFile, Types);
    return out.Data();
}

// The golden bytes with the entry count and the entry part replaced.
std::vector<uint8_t> WithBody(const std::vector<uint8_t> &Body)
{
    std::vector<uint8_t> bytes = Golden();
    bytes.resize(HeaderBytes);
    bytes.insert(bytes.end(), Body.begin(), Body.end());
    return bytes;
}

std::vector<uint8_t> Le16(int16_t v) { return {uint8_t(v), uint8_t(uint16_t(v) >> 8)}; }
std::vector<uint8_t> Le32(int32_t v)
{
    uint32_t u = static_cast<uint32_t>(v);
    return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// One length byte comes before the text, so s must hold at most 255 characters for the length to
// be true.
std::vector<uint8_t> Str(const std::string &s)
{
    std::vector<uint8_t> v{uint8_t(s.size())};
    v.insert(v.end(), s.begin(), s.end());
    return v;
}
// Builds one entry: class id (2 bytes), parent (4), kind, a zero byte, the counted name, then the
// fields of its class. Entry(206, 1, 4, "a.txt") takes 2 + 4 + 2 + 6 = 14 bytes.
std::vector<uint8_t> Entry(int16_t id, int32_t parent, uint8_t kind, const std::string &name,
                           const std::vector<uint8_t> &extra = {})
{
    return Le16(id) + Le32(parent) + std::vector<uint8_t>{kind, 0} + Str(name) + extra;
}
// The thirteen bytes in front of the filler equal a default TProjectOptions as stored, which
// RootOnlyProjectBytes relies on.
std::vector<uint8_t> RootEntry()
{
    std::vector<uint8_t> fields{0, 1, 1, 0, 1, 0, 0, 0, 0};
    fields = fields + Le16(1) + Le16(1);
    for (int i = 0; i < 1024; ++i)
        fields.push_back(uint8_t("Tarvek"[i % 6]));
    return Entry(202, 0, 0, ProjectFile, fields);
}

// Label and value in a line are parted by '\a', turned into '|' here so the expected text stays
// readable.
std::string InfoOf(const TProjectNode &Node, const TProjectInfoContext &Context)
{
    TStringList lines;
    Node.GetInfo(lines, Context);
    std::string all;
    for (int i = 0; i < lines.Count(); ++i)
        all += lines.Strings(i) + "\n";
    for (char &c : all)
        if (c == '\a')
            c = '|';
    return all;
}
} // namespace

TEST(ProjectFile, GoldenReadsAsWrittenAndWritesBackUnchanged)
{
    Registry r;
    std::vector<uint8_t> golden = Golden();
    ASSERT_EQ(golden.size(), 1866u);
    Project p = Read(golden, r.types);
    EXPECT_EQ(p.header->Name, "Shop");
    ASSERT_EQ(p.items.size(), 8u);

    // Parent 2 is the second entry, orders.ig at items[1]. The .sql file is an output file through
    // its stored class, as DetectKind gives pkUnknown for that extension.
    struct Want {
        TClassRef cls;
        TProjectEntryKind kind;
        const char *name;
        int32_t parent;
        uint8_t active;
    };
    const Want want[] = {
        {&ProjectRootNodeClass, pkProject, "/home/ann/shop/shop.prj", 0, 0},
        {&ProjectIGNodeClass, pkIG, "/home/ann/shop/orders.ig", 1, 1},
        {&ProjectIGNodeClass, pkIG, "/home/ann/shop/orders.igg", 2, 0},
        {&ProjectIGDNodeClass, pkIGD, "/home/ann/shop/diagrams/overview.igd", 2, 1},
        {&ProjectExpNodeClass, pkExpressionFile, "/home/ann/shop/orders.exp", 1, 1},
        {&ProjectTxtNodeClass, pkTextFile, "/home/ann/shop/notes.txt", 1, 0},
        {&ProjectDDLNodeClass, pkOutputFile, "/home/ann/shop/shop.sql", 1, 0},
        {&ProjectNodeClass, pkUnknown, "/home/ann/shop/logo.bmp", 1, 0},
    };
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const TProjectNode &n = *p.items[i].Node;
        EXPECT_EQ(n.ClassRef, want[i].cls);
        EXPECT_EQ(n.Kind, want[i].kind);
        EXPECT_EQ(n.FileName, want[i].name);
        EXPECT_EQ(p.items[i].Parent, want[i].parent);
        EXPECT_EQ(n.Active, want[i].active);
    }
    auto &root = static_cast<TProjectRootNode &>(*p.items[0].Node);
    EXPECT_EQ(root.ProjectOptions.FactDocTuples, 3);
    EXPECT_EQ(root.ProjectOptions.TableDocTuples, 7);
    EXPECT_EQ(root.ProjectOptions.GLRAutoKey, 1);
    EXPECT_EQ(root.ProjectOptions.ColumnNameAlgo, 1);
    EXPECT_EQ(static_cast<TProjectIGNode &>(*p.items[2].Node).Reference, "orders.ig");
    EXPECT_EQ(static_cast<TProjectIGDNode &>(*p.items[3].Node).NewNumber, -1);
    EXPECT_EQ(static_cast<TProjectTxtNode &>(*p.items[5].Node).MSDOSFormat, 1);
    EXPECT_EQ(static_cast<TProjectDDLNode &>(*p.items[6].Node).ExecuteWith, "kate");

    // A fixed clock replaces the current time during the write, because the result is compared
    // byte for byte with the sample; the old clock goes back straight after.
    TNowClock old = SetNowClock(&GoldenModified);
    TMemoryStream out;
    WriteFileHeader(*p.header, out);
    WriteProjectEntries(out, p.items, ProjectFile, ProjectFile, r.types);
    SetNowClock(old);
    EXPECT_EQ(out.Data(), golden);
    // The writer leaves the entries as they were.
    EXPECT_EQ(p.items[3].Node->FileName, "/home/ann/shop/diagrams/overview.igd");
}

// Cuts run from 0 to 1865 bytes, so the data ends between fields and inside them. A cut at 632
// leaves 627 header bytes, 4 of the count and 1 of the first class id.
TEST(ProjectFile, EveryTruncationRaisesAStreamError)
{
    Registry r;
    std::vector<uint8_t> golden = Golden();
    for (size_t cut = 0; cut < golden.size(); ++cut) {
        std::vector<uint8_t> part(golden.begin(), golden.begin() + cut);
        EXPECT_THROW(Read(part, r.types), EStreamError) << "cut at " << cut;
    }
}

TEST(ProjectFile, MSDOSFormatShortReadIsNamed)
{
    Registry r;
    // The second entry stops after its name, just where class 206 expects its format byte.
    std::vector<uint8_t> bytes = WithBody(Le32(2) + RootEntry() + Entry(206, 1, 4, "a.txt"));
    try {
        Read(bytes, r.types);
        FAIL() << "no error";
    } catch (const EStreamError &e) {
        EXPECT_STREQ(e.what(), "MSDOSFormat");
    }
}

TEST(ProjectFile, BadCountsAndClassesAreRefused)
{
    Registry r;
    // A class of another format registered in the same registry is not a project entry.
    static const TMetaClass Foreign("TForeign", nullptr);
    r.types.Register(&Foreign, 1);
    struct Case {
        const char *what;
        std::vector<uint8_t> body;
        // Chooses the exception: an id that names no project class raises EClassRegUnknownClass,
        // other damage EStreamError. The 999 row ends right after the id, so the class must be
        // looked up before the parent is read.
        bool unknownClass;
    };
    // Each body starts with its entry count. The huge count must also end in EStreamError, so an
    // allocation failure from reserving that many items would fail the row.
    const Case cases[] = {
        {"negative count", Le32(-1) + RootEntry(), false},
        {"no entry", Le32(0), false},
        {"huge count", Le32(0x7FFFFFFF) + RootEntry(), false},
        {"count past the entries", Le32(2) + RootEntry(), false},
        {"first entry not the root", Le32(2) + Entry(203, 0, 1, "a.ig", Str("")) + RootEntry(), false},
        {"second root", Le32(2) + RootEntry() + RootEntry(), false},
        {"unknown class id", Le32(2) + RootEntry() + Le16(999), true},
        {"id of another format", Le32(2) + RootEntry() + Le16(1) + Le32(1), true},
        {"class id 0", Le32(1) + Le16(0), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = WithBody(c.body);
        if (c.unknownClass)
            EXPECT_THROW(Read(bytes, r.types), EClassRegUnknownClass);
        else
            EXPECT_THROW(Read(bytes, r.types), EStreamError);
    }
}

TEST(ProjectFile, OddKindsAndParentsAreMadeSafe)
{
    Registry r;
    // A plain entry keeps a stored kind of 0..6 and turns anything else into pkUnknown; other
    // classes take their own kind. Parents that are not earlier items mean the root.
    std::vector<uint8_t> body = Le32(6) + RootEntry() + Entry(201, 1, 9, "a.bin") + Entry(201, 0, 4, "b.txt") +
                                Entry(203, -5, 6, "c.ig", Str("")) + Entry(206, 99, 1, "d.txt", {0}) +
                                Entry(204, 6, 2, "e.igd", Str("c.ig"));
    Project p = Read(WithBody(body), r.types);
    ASSERT_EQ(p.items.size(), 6u);
    EXPECT_EQ(p.items[1].Node->Kind, pkUnknown);
    EXPECT_EQ(p.items[2].Node->Kind, pkTextFile);
    // A parent of 0 stays 0, while -5, 99 and an entry's own number 6 become 1.
    EXPECT_EQ(p.items[2].Parent, 0);
    EXPECT_EQ(p.items[3].Node->Kind, pkIG);
    EXPECT_EQ(p.items[3].Parent, 1);
    EXPECT_EQ(p.items[4].Node->Kind, pkTextFile);
    EXPECT_EQ(p.items[4].Parent, 1);
    EXPECT_EQ(p.items[5].Parent, 1); // its own index
}

TEST(ProjectFile, NamesStoredWithBackslashesResolveInTheProjectFolder)
{
    Registry r;
    std::vector<uint8_t> body = Le32(3) + RootEntry() + Entry(203, 1, 1, "SUB\\ORDERS.IG", Str("")) +
                                Entry(201, 1, 6, "/abs/x.bin");
    Project p = Read(WithBody(body), r.types);
    // Backslashes become slashes and letter case stays; a name that is already absolute is kept as
    // it is.
    EXPECT_EQ(p.items[1].Node->FileName, "/home/ann/shop/SUB/ORDERS.IG");
    EXPECT_EQ(p.items[2].Node->FileName, "/abs/x.bin");
}

TEST(ProjectFile, RootOnlyProjectBytes)
{
    Registry r;
    TProjectItems items;
    TProjectOptions o;
    auto root = std::make_unique<TProjectRootNode>(o);
    root->FileName = ProjectFile;
    items.push_back({std::move(root), 0});
    EXPECT_EQ(Entries(items, r.types), Le32(1) + RootEntry());
}

TEST(ProjectFile, NeverSavedDocumentsAreLeftOutAndParentsFollowTheWrittenEntries)
{
    Registry r;
    TProjectItems items;
    auto root = std::make_unique<TProjectRootNode>();
    root->FileName = ProjectFile;
    items.push_back({std::move(root), 0});
    // IG and IGD entries that still carry a placeholder name are skipped by the writer; the plain
    // <New File> entry is written all the same.
    items.push_back({CreateProjectEntry("<New IG>", "", pkIG), 1});                        // 2: not written
    items.push_back({CreateProjectEntry("/home/ann/shop/a.igd", "", pkIGD), 2});           // 3: under 2
    items.push_back({CreateProjectEntry("<New IGD%s>", "", pkIGD, 4), 1});                 // 4: not written
    items.push_back({CreateProjectEntry("<New File>", "", pkUnknown), 1});                 // 5: written
    items.push_back({CreateProjectEntry("/home/ann/shop/b.exp", "", pkUnknown), 1});       // 6: as 205
    items.push_back({CreateProjectEntry("/home/ann/shop/sub/c.txt", "", pkTextFile), 6}); // 7: under 6
    ASSERT_EQ(static_cast<TProjectIGDNode &>(*items[3].Node).NewNumber, 4);

    // Entries 1, 3, 5, 6 and 7 are written as 1 to 5. a.igd loses its parent 2 and goes under the
    // root; c.txt had parent 6, b.exp, which is now number 4. b.exp came in as pkUnknown and got
    // class 205 from its extension.
    std::vector<uint8_t> expected = Le32(5) + RootEntry() + Entry(204, 1, 2, "a.igd", Str("")) +
                                    Entry(201, 1, 6, "<New File>") + Entry(205, 1, 3, "b.exp", {0}) +
                                    Entry(206, 4, 4, "sub/c.txt", {0});
    EXPECT_EQ(Entries(items, r.types), expected);

    Project back = Read(WithBody(expected), r.types);
    ASSERT_EQ(back.items.size(), 5u);
    EXPECT_EQ(back.items[3].Node->ClassRef, &ProjectExpNodeClass);
    EXPECT_EQ(back.items[4].Node->ClassRef, &ProjectTxtNodeClass);
    EXPECT_EQ(back.items[4].Parent, 4);
}

TEST(ProjectFile, ReferencesFollowAProjectSavedElsewhereAndLongNamesAreRefused)
{
    Registry r;
    TProjectItems items;
    auto root = std::make_unique<TProjectRootNode>();
    root->FileName = ProjectFile;
    items.push_back({std::move(root), 0});
    // The reference is relative to the old project folder, so it means /home/ann/shop/sub/a.ig;
    // seen from sub/new.prj that is plain a.ig.
    items.push_back({CreateProjectEntry("/home/ann/shop/sub/a.igg", "sub/a.ig", pkIG), 1});
    std::vector<uint8_t> moved = Entries(items, r.types, "/home/ann/shop/sub/new.prj");
    std::vector<uint8_t> tail = Entry(203, 1, 1, "a.igg", Str("a.ig"));
    // Without this check, a result shorter than tail would put the iterator below in front of the
    // buffer.
    ASSERT_GE(moved.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), moved.end() - tail.size()));

    // The path has 11 + 300 + 4 = 315 characters, more than a length byte can count; the write
    // must fail rather than cut the name.
    items.push_back({CreateProjectEntry("/elsewhere/" + std::string(300, 'x') + ".txt", "", pkTextFile), 1});
    EXPECT_THROW(Entries(items, r.types), EStreamError);
    EXPECT_EQ(items[2].Node->FileName.size(), 11u + 300u + 4u);
}

TEST(ProjectModel, DetectKindAndFactory)
{
    // Case is ignored and a dot in a folder name does not count. Since .sql and .out give
    // pkUnknown, an output file must be asked for by kind.
    const std::pair<const char *, TProjectEntryKind> cases[] = {
        {"/a/shop.PRJ", pkProject}, {"x.ig", pkIG},         {"x.IGG", pkIG},     {"x.igd", pkIGD},
        {"x.exp", pkExpressionFile}, {"x.txt", pkTextFile}, {"x.sql", pkUnknown}, {"x", pkUnknown},
        {"dir.ig/file", pkUnknown},  {"x.txtx", pkTextFile}, {"x.out", pkUnknown},
    };
    for (auto &[name, kind] : cases)
        EXPECT_EQ(DetectKind(name), kind) << name;
    // A project file cannot become an entry of a project, so callers have to expect null.
    EXPECT_EQ(CreateProjectEntry("/a/shop.prj", "", pkUnknown), nullptr);
    // An explicit kind wins over the extension: .ig with pkOutputFile gives the output class.
    auto out = CreateProjectEntry("/a/x.ig", "", pkOutputFile);
    EXPECT_EQ(out->ClassRef, &ProjectDDLNodeClass);
    EXPECT_EQ(CreateProjectEntry("/a/x.bmp", "", pkUnknown)->ClassRef, &ProjectNodeClass);
}

TEST(ProjectModel, InformationLines)
{
    TProjectHeader header;
    header.Name = "Shop";
    header.Author = "Ann";
    // Carriage returns are dropped and line feeds split, giving "One" and "Twox"; the empty lines
    // at the end do not appear. The second line gets an empty label.
    header.Description = "One\r\nTwo\rx\n\r\n";
    header.Created = EncodeDateTime(2026, 3, 4, 5, 6, 7);
    header.Modified = EncodeDateTime(1999, 12, 31, 23, 59, 59);
    TProjectInfoContext ctx{true, ProjectFile, &header};

    TProjectRootNode root;
    root.FileName = ProjectFile;
    EXPECT_EQ(InfoOf(root, ctx), "Type:|Project file\nFile name:|/home/ann/shop/shop.prj\nName:|Shop\n"
                                 "Description:|One\n|Twox\nAuthor:|Ann\nCreated on:|04/03/2026 05:06:07\n"
                                 "Modified on:|31/12/1999 23:59:59\n");

    auto ig = CreateProjectEntry("/home/ann/shop/a.igg", "a.ig", pkIG);
    ig->Active = 1;
    EXPECT_EQ(InfoOf(*ig, ctx), "Type:|Information Grammar (IG)\nFile name:|a.igg\nReference to:|a.ig\nStatus:|Active\n");
    auto igd = CreateProjectEntry("<New IGD%s>", "", pkIGD, 3);
    EXPECT_EQ(InfoOf(*igd, ctx), "Type:|Information Grammar Diagram (IGD)\nFile name:|<New IGD3>\n");
    auto txt = CreateProjectEntry("/x/n.txt", "", pkTextFile);
    EXPECT_EQ(InfoOf(*txt, TProjectInfoContext{}), "Type:|Text file\nFile name:|/x/n.txt\nFormat:|Windows style text file\n");
    // Until ExecuteWith is set, the program shown depends on the extension, with case ignored.
    auto mdf = CreateProjectEntry("/home/ann/shop/db.MDF", "", pkOutputFile);
    EXPECT_EQ(InfoOf(*mdf, ctx), "Type:|Generated output file\nFile name:|db.MDF\nExecute with:|<Velmorin>\n");
    // release() gives up ownership so that the node can be held by its own type; own takes it over
    // on the next line and deletes it.
    auto sql = static_cast<TProjectDDLNode *>(CreateProjectEntry("/home/ann/shop/db.sql", "", pkOutputFile).release());
    std::unique_ptr<TProjectDDLNode> own(sql);
    EXPECT_EQ(InfoOf(*sql, ctx), "Type:|Generated output file\nFile name:|db.sql\nExecute with:|<Internal Editor>\n");
    sql->ExecuteWith = "kate";
    EXPECT_EQ(InfoOf(*sql, ctx), "Type:|Generated output file\nFile name:|db.sql\nExecute with:|kate\n");
}
