/*
 * Checks how file headers are read, verified, defaulted and written for the project, grammar and
 * diagram kinds. Golden files are loaded through each kind's Load and written back, and the bytes
 * must match; refusals are provoked by changing golden bytes and, where a later check is meant,
 * storing a fresh checksum. Writing is not passive: it stamps the modification date from Now() and
 * raises the build number in the object itself, so tests that compare whole written headers first
 * fix the clock. The last tests cover the checksum and the date encoding on which the headers
 * rest.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/fileheader.h"
#include "engine/sysinfo.h"
#include "platform/binio.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The dates the golden files carry (make_headers.py).
const TDateTime GoldenCreated = EncodeDateTime(2026, 3, 14, 9, 26, 53, 589);
const TDateTime GoldenModified = EncodeDateTime(2026, 12, 21, 22, 30, 15, 250);
// The four bytes that follow the header in the golden files checked for size. Its first letter
// matters where a project file is read as a grammar.
const std::string Body = "BODY";

// Returns the whole file, body included; cut it with Prefix before comparing it with a written
// header.
Bytes ReadGolden(const std::string &Name)
{
    TMemoryStream m;
    m.LoadFromFile(std::string(ORV_TESTDATA_DIR) + "/" + Name);
    return m.Data();
}

// Now() answers a fixed moment while an instance lives.
class FixedClock {
public:
    explicit FixedClock(TDateTime At)
    {
        // Set before the clock is installed, so the first call already answers the right moment.
        moment = At;
        previous_ = SetNowClock([] { return moment; });
    }
    // Puts back whatever clock was active, so a fixed time does not leak into later tests, even
    // when a failed assertion leaves the test early.
    ~FixedClock() { SetNowClock(previous_); }
    // Static because the clock function captures nothing and can reach only static data. There is
    // one moment for all instances, so a second one should not be made while another lives.
    static inline TDateTime moment = 0;

private:
    TNowClock previous_;
};

// H needs a static Load that takes a stream. The position is stored only when Load returns; if it
// throws, the caller's variable keeps its old value. The stream ends with this call, so the header
// has to hold its own data.
template <class H>
std::unique_ptr<H> LoadFrom(const Bytes &Data, int64_t *PositionAfter = nullptr)
{
    TReadOnlyMemoryStream s(Data.data(), Data.size());
    auto h = H::Load(s);
    if (PositionAfter)
        *PositionAfter = s.Position();
    return h;
}

// Takes a changeable header because writing alters it: Modified and Build are updated, and a
// diagram may lose its IGFileName.
Bytes Written(TFileHeader &H)
{
    TMemoryStream m;
    WriteFileHeader(H, m);
    EXPECT_EQ(m.Position(), static_cast<int64_t>(m.Data().size()));
    return m.Data();
}

// Puts a fresh checksum over the current range at offset 0.
void Reseal(Bytes &Data, int32_t DataSize = 617)
{
    TMemoryStream m(Data);
    // The sum starts at 2, so storing it does not change what it covers. With 617 it stops before
    // 616, which makes 614 bytes or 307 words. A grammar passes 618, which adds byte 616; that odd
    // last byte is dropped by the checksum, so both sizes seal the same words.
    binio::put16(Data.data(), StreamChecksum(m, 2, DataSize - 1));
}

// A test name from a description: letters and digits, the rest as '_'.
std::string TestName(const std::string &What)
{
    std::string name;
    // The cast matters for bytes above 127: isalnum is undefined for negative values other than
    // EOF. Replacing the rest is needed because googletest accepts only letters, digits and
    // underscores in parameter names.
    for (char c : What)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// N must not exceed the size of Data, since the end iterator is not checked.
Bytes Prefix(const Bytes &Data, size_t N) { return Bytes(Data.begin(), Data.begin() + static_cast<std::ptrdiff_t>(N)); }

} // namespace

// ---- Golden files --------------------------------------------------------------------------------

struct GoldenCase {
    const char *name;
    const char *file;
    // Wraps LoadFrom for one header class, so that cases of different kinds fit one table and
    // share a base pointer.
    std::function<std::unique_ptr<TFileHeader>(const Bytes &, int64_t *)> load;
    // Size of the header alone: 627 bytes, or 628 for a grammar, which ends with one more byte for
    // ExcludeOptionalRoles.
    int32_t headerSize;
};

// Found by googletest when it prints a parameter; without it a failure would show the raw bytes of
// the struct.
void PrintTo(const GoldenCase &C, std::ostream *Os) { *Os << C.name; }

class GoldenHeader : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenHeader, ReadAndWrittenBackUnchanged)
{
    const GoldenCase &c = GetParam();
    const Bytes file = ReadGolden(c.file);
    ASSERT_EQ(file.size(), static_cast<size_t>(c.headerSize) + Body.size());
    // Starts at an impossible position, so a loader that does not report one cannot pass.
    int64_t after = -1;
    auto h = c.load(file, &after);
    EXPECT_EQ(after, c.headerSize) << "the stream stands where the body begins";
    // DataSize leaves out the first ten bytes, the checksum and the signature: 627 - 10 = 617, the
    // default that Reseal uses.
    EXPECT_EQ(h->DataSize(), c.headerSize - 10);

    // Writing replaces Modified with the current time. The clock therefore answers the date
    // already stored in the golden files, or the bytes could not match.
    FixedClock clock(GoldenModified);
    EXPECT_EQ(Written(*h), Prefix(file, static_cast<size_t>(c.headerSize)));
}

// The last case loads a project through the plain base class, which puts no demand of its own on
// the file kind.
INSTANTIATE_TEST_SUITE_P(
    Kinds, GoldenHeader,
    testing::Values(GoldenCase{"project", "project.bin", [](const Bytes &d, int64_t *p) -> std::unique_ptr<TFileHeader> { return LoadFrom<TProjectHeader>(d, p); }, 627},
                    GoldenCase{"grammar", "grammar.bin", [](const Bytes &d, int64_t *p) -> std::unique_ptr<TFileHeader> { return LoadFrom<TMHeader>(d, p); }, 628},
                    GoldenCase{"diagram", "diagram.bin", [](const Bytes &d, int64_t *p) -> std::unique_ptr<TFileHeader> { return LoadFrom<TIGDHeader>(d, p); }, 627},
                    GoldenCase{"project_as_plain_header", "project.bin", [](const Bytes &d, int64_t *p) -> std::unique_ptr<TFileHeader> { return LoadFrom<TFileHeader>(d, p); }, 627}),
    [](const testing::TestParamInfo<GoldenCase> &i) { return std::string(i.param.name); });

TEST(GoldenHeaderFields, GrammarFieldsAsStored)
{
    auto h = LoadFrom<TMHeader>(ReadGolden("grammar.bin"));
    EXPECT_EQ(h->MajorVersion, 4);
    EXPECT_EQ(h->MinorVersion, 0);
    EXPECT_EQ(h->Build, 20);
    EXPECT_EQ(h->FileKind, pkIG);
    EXPECT_EQ(h->FormatLevel, 16);
    EXPECT_EQ(h->Created, GoldenCreated);
    EXPECT_EQ(h->Modified, GoldenModified);
    // Characters beyond ASCII come back byte for byte, without any recoding.
    EXPECT_EQ(h->Author, "Beno\xeet Caf\xe9");
    EXPECT_EQ(h->Description, "The order grammar \xe9t\xe9 2026.");
    EXPECT_EQ(h->Name, "Orders");
    // Both this and BaseDirectory come from one stored text, in which a question mark separates
    // them.
    EXPECT_EQ(h->IGFileName, "..\\ORDERS.IG");
    EXPECT_EQ(h->BaseDirectory, "C:\\PROJECTS\\SALES\\");
    EXPECT_EQ(h->ExcludeOptionalRoles, 0);

    auto p = LoadFrom<TProjectHeader>(ReadGolden("project.bin"));
    EXPECT_EQ(p->Description, "Orders and invoices.\r\nSecond line of the description.");
    EXPECT_EQ(p->IGFileName, "");
    EXPECT_EQ(p->BaseDirectory, "");
}

TEST(GoldenHeaderFields, OldBuildsLoadAndAreWrittenAsBuild20)
{
    FixedClock clock(GoldenModified);
    int64_t after = 0;
    auto p = LoadFrom<TProjectHeader>(ReadGolden("project_b19.bin"), &after);
    // A build 19 header is two bytes shorter than the 627 of build 20, because it has no
    // FormatLevel; the field then reads as 0.
    EXPECT_EQ(after, 625);
    EXPECT_EQ(p->Build, 19);
    EXPECT_EQ(p->FormatLevel, 0);
    EXPECT_EQ(p->Created, GoldenCreated);
    EXPECT_EQ(p->Author, "Old Author");
    EXPECT_EQ(p->Description, "Built by 19");
    EXPECT_EQ(p->Name, "Old project");
    // Writing adds the missing field and so yields 627 bytes, which is why the result is compared
    // with a second golden file and not with its source.
    EXPECT_EQ(Written(*p), Prefix(ReadGolden("project_b19_as20.bin"), 627));
    // The object itself now carries the new build number, not just the written bytes.
    EXPECT_EQ(p->Build, 20);

    auto g = LoadFrom<TMHeader>(ReadGolden("grammar_b18.bin"), &after);
    // The same two bytes are missing from a build 18 grammar: 628 - 2 = 626.
    EXPECT_EQ(after, 626);
    EXPECT_EQ(g->Build, 18);
    EXPECT_EQ(g->IGFileName, "A.IG");
    EXPECT_EQ(g->BaseDirectory, "C:\\OLD\\");
    EXPECT_EQ(g->ExcludeOptionalRoles, 1);
    EXPECT_EQ(Written(*g), Prefix(ReadGolden("grammar_b18_as20.bin"), 628));
}

TEST(GoldenHeaderFields, OtherSignatureAcceptedAndWrittenAsTarvek)
{
    FixedClock clock(GoldenModified);
    auto h = LoadFrom<TIGDHeader>(ReadGolden("diagram_orvande.bin"));
    EXPECT_EQ(h->Name, "Overview");
    // Whatever signature was read, the writer puts its own.
    const Bytes out = Written(*h);
    // Bytes 2 to 9 hold the signature as a length byte of 7 followed by seven characters, the last
    // a space. The explicit 8 counts the length byte too.
    EXPECT_EQ(std::string(out.begin() + 2, out.begin() + 10), std::string("\x07Tarvek ", 8));
}

// ---- New headers ---------------------------------------------------------------------------------

TEST(NewHeader, DefaultsOfEachKind)
{
    // Must precede the headers, because their constructors take Created and Modified from the
    // clock.
    FixedClock clock(GoldenCreated);
    TProjectHeader p;
    TMHeader g;
    TIGDHeader d;
    TFileHeader plain;
    EXPECT_EQ(plain.FileKind, pkUnknown);
    EXPECT_EQ(plain.Name, "");
    EXPECT_EQ(p.FileKind, pkProject);
    EXPECT_EQ(p.Name, "<New Project>");
    EXPECT_EQ(g.FileKind, pkIG);
    EXPECT_EQ(g.Name, "<New IG>");
    EXPECT_EQ(g.ExcludeOptionalRoles, 1);
    EXPECT_EQ(d.FileKind, pkIGD);
    // The format mark is part of the stored default and is not filled in by the constructor.
    EXPECT_EQ(d.Name, "<New IGD%s>");
    // The casts give the list one element type; without them the three pointer types could not be
    // deduced as one.
    for (TFileHeader *h : {static_cast<TFileHeader *>(&p), static_cast<TFileHeader *>(&g), static_cast<TFileHeader *>(&d)}) {
        EXPECT_EQ(h->MajorVersion, 4);
        EXPECT_EQ(h->MinorVersion, 0);
        EXPECT_EQ(h->Build, 20);
        EXPECT_EQ(h->FormatLevel, 16);
        EXPECT_EQ(h->Created, GoldenCreated);
        EXPECT_EQ(h->Modified, GoldenCreated);
        EXPECT_EQ(h->Description, "");
        EXPECT_EQ(h->IGFileName, "");
        EXPECT_EQ(h->BaseDirectory, "");
    }
}

TEST(NewHeader, AuthorIsTheUserNameCutTo40)
{
    // The global may already exist when other tests ran first; it is created, and later destroyed,
    // only if this test had to make it.
    const bool created = SystemInfo == nullptr;
    if (created)
        InitSystemInfo();
    const std::string saved = SystemInfo->UserName;
    // The text has 48 characters, so a cut at 40 leaves only the letter u and removes the ending
    // entirely.
    SystemInfo->UserName = std::string(45, 'u') + "END";
    // The name is taken during construction, so it can be restored right afterwards, before the
    // result is checked.
    TProjectHeader h;
    SystemInfo->UserName = saved;
    if (created)
        DoneSystemInfo();
    EXPECT_EQ(h.Author, std::string(40, 'u'));
}

TEST(NewHeader, StoreAndLoadGiveTheSameFields)
{
    TMHeader g;
    g.Author = "A. User";
    g.Description = "one\r\ntwo";
    g.Name = "Grammar";
    g.IGFileName = "ref.ig";
    g.BaseDirectory = "C:\\DIR\\";
    // The default is 1, so reading back 0 proves that the byte was stored and not just defaulted.
    g.ExcludeOptionalRoles = 0;
    const TDateTime storeTime = EncodeDateTime(2027, 1, 2, 3, 4, 5, 6);
    Bytes out;
    {
        // The clock lives only for this block, so the stored date can have come only from the
        // write and not from the constructor.
        FixedClock clock(storeTime);
        out = Written(g);
    }
    // The caller's object gets the new date as well; Created stays as it was.
    EXPECT_EQ(g.Modified, storeTime);
    ASSERT_EQ(out.size(), 628u);
    auto back = LoadFrom<TMHeader>(out);
    EXPECT_EQ(back->Created, g.Created);
    EXPECT_EQ(back->Modified, storeTime);
    EXPECT_EQ(back->Author, g.Author);
    EXPECT_EQ(back->Description, g.Description);
    EXPECT_EQ(back->Name, g.Name);
    EXPECT_EQ(back->IGFileName, "ref.ig");
    EXPECT_EQ(back->BaseDirectory, "C:\\DIR\\");
    EXPECT_EQ(back->ExcludeOptionalRoles, 0);
    EXPECT_EQ(back->FormatLevel, 16);
}

TEST(NewHeader, WrittenAtOffsetZeroAndBodyFollows)
{
    TProjectHeader h;
    TMemoryStream m;
    // Leaves the stream at position 8 with bytes that the header has to overwrite. A writer that
    // began at the current position would end at 635, not 627.
    m.Write("xxxxxxxx", 8);
    WriteFileHeader(m, h);
    EXPECT_EQ(m.Position(), 627);
    m.Write("B", 1);
    ASSERT_EQ(m.Data().size(), 628u);
    m.SetPosition(0);
    auto back = TProjectHeader::Load(m);
    EXPECT_EQ(m.Position(), 627);
    EXPECT_EQ(back->Name, "<New Project>");
}

TEST(NewHeader, TextsCutToTheirCapacity)
{
    TIGDHeader d;
    d.Author = std::string(60, 'a');
    d.Name = std::string(50, 'n');
    d.Description = std::string(300, 'd');
    d.IGFileName = std::string(200, 'f');
    d.BaseDirectory = std::string(100, 'b');
    auto back = LoadFrom<TIGDHeader>(Written(d));
    EXPECT_EQ(back->Author, std::string(40, 'a'));
    EXPECT_EQ(back->Name, std::string(40, 'n'));
    EXPECT_EQ(back->Description, std::string(255, 'd'));
    EXPECT_EQ(back->IGFileName, std::string(200, 'f'));
    // File name and directory share one text of 255 characters: 200 for the name and 1 for the
    // separator leave 54 for the directory.
    EXPECT_EQ(back->BaseDirectory, std::string(54, 'b'));
}

TEST(NewHeader, DiagramDropsTheDefaultGrammarName)
{
    TIGDHeader d;
    // This is the default Name of a new grammar, so a diagram holding it refers to no real file.
    // Writing the diagram clears it in the object and in the bytes, but keeps the directory.
    d.IGFileName = "<New IG>";
    d.BaseDirectory = "C:\\X\\";
    const Bytes out = Written(d);
    EXPECT_EQ(d.IGFileName, "");
    // Byte 371 is the length of the reference text: the separator and the five characters of the
    // directory make 6.
    EXPECT_EQ(out[371], 6);
    EXPECT_EQ(std::string(out.begin() + 372, out.begin() + 378), "?C:\\X\\");

    TMHeader g; // only the diagram clears it
    g.IGFileName = "<New IG>";
    EXPECT_EQ(LoadFrom<TMHeader>(Written(g))->IGFileName, "<New IG>");
}

TEST(NewHeader, ChecksumCoversBytes2To615Only)
{
    TProjectHeader h;
    // The reference text starts at 372, so 250 characters run past 616 and put real text on both
    // sides of the end of the checksum range.
    h.IGFileName = std::string(250, 'r');
    const Bytes good = Written(h);
    for (size_t i : {size_t(2), size_t(14), size_t(100), size_t(400), size_t(615)}) {
        Bytes bad = good;
        // One flipped bit inside the range changes the sum. The offsets include the first and the
        // last covered byte.
        bad[i] ^= 0x01;
        EXPECT_THROW(LoadFrom<TProjectHeader>(bad), EStreamCorrupt) << "byte " << i;
    }
    // The first and last header bytes after the range: changing them leaves the sum as it was, and
    // the header still loads.
    for (size_t i : {size_t(616), size_t(626)}) {
        Bytes changed = good;
        changed[i] = 'X';
        EXPECT_NO_THROW(LoadFrom<TProjectHeader>(changed)) << "byte " << i;
    }
}

// ---- Refusals ------------------------------------------------------------------------------------

enum class Loader { Plain, Project, Grammar, Diagram };

struct RefusalCase {
    const char *what;
    const char *golden;
    // May be null, in which case the golden file is loaded as it stands.
    std::function<void(Bytes &)> change; // applied to the golden bytes
    Loader loader;
    // Names the exception type expected, one value for each handler in the test below.
    enum { Corrupt, Invalid, Old, BuildInvalid } kind;
    // Compared in full with what(), so version and build numbers in the text are checked too.
    std::string message;
};

void PrintTo(const RefusalCase &C, std::ostream *Os) { *Os << C.what; }

// The loaded header is dropped at once; only whether and what Load throws is of interest.
void LoadWith(Loader L, const Bytes &Data)
{
    switch (L) {
    case Loader::Plain: LoadFrom<TFileHeader>(Data); break;
    case Loader::Project: LoadFrom<TProjectHeader>(Data); break;
    case Loader::Grammar: LoadFrom<TMHeader>(Data); break;
    case Loader::Diagram: LoadFrom<TIGDHeader>(Data); break;
    }
}

class HeaderRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(HeaderRefusal, RaisesItsExceptionAndMessage)
{
    const RefusalCase &c = GetParam();
    Bytes data = ReadGolden(c.golden);
    if (c.change)
        c.change(data);
    // Handlers are tried in order, so EInvalidStream stands last: if another of these types
    // derives from it, an earlier place would catch that type too and report the wrong kind.
    try {
        LoadWith(c.loader, data);
        FAIL() << c.what << ": loaded";
    } catch (const EStreamCorrupt &e) {
        EXPECT_EQ(c.kind, RefusalCase::Corrupt) << c.what;
        EXPECT_EQ(std::string(e.what()), c.message) << c.what;
    } catch (const EOldStreamVersion &e) {
        EXPECT_EQ(c.kind, RefusalCase::Old) << c.what;
        EXPECT_EQ(std::string(e.what()), c.message) << c.what;
    } catch (const EStreamVersionBuildInvalid &e) {
        EXPECT_EQ(c.kind, RefusalCase::BuildInvalid) << c.what;
        EXPECT_EQ(std::string(e.what()), c.message) << c.what;
    } catch (const EInvalidStream &e) {
        EXPECT_EQ(c.kind, RefusalCase::Invalid) << c.what;
        EXPECT_EQ(std::string(e.what()), c.message) << c.what;
    }
}

const char InvalidFormat[] = "Invalid file format.";

// The checksum is tested before the fields, so a case aimed at a later check must call Reseal, or
// it would end with the corrupt-structure message. The bad checksum and changed name cases leave
// it out for that very reason. Offsets used here: signature from 2, major and minor version at 10
// and 11, build at 12 with the low byte first, file kind at 14. Thus setting 12 to 21 gives build
// 21, and 0xFF in both bytes gives 65535.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderRefusal,
    testing::Values(
        RefusalCase{"empty file", "project.bin", [](Bytes &d) { d.clear(); }, Loader::Project, RefusalCase::Corrupt, InvalidFormat},
        RefusalCase{"one byte", "project.bin", [](Bytes &d) { d.resize(1); }, Loader::Plain, RefusalCase::Corrupt, InvalidFormat},
        RefusalCase{"truncated header", "project.bin", [](Bytes &d) { d.resize(300); }, Loader::Project, RefusalCase::Corrupt, "File structure corrupt."},
        RefusalCase{"bad checksum", "grammar.bin", [](Bytes &d) { d[0] ^= 0x40; }, Loader::Grammar, RefusalCase::Corrupt, "File structure corrupt."},
        RefusalCase{"changed name", "diagram.bin", [](Bytes &d) { d[331] = 'X'; }, Loader::Diagram, RefusalCase::Corrupt, "File structure corrupt."},
        RefusalCase{"bad signature", "project.bin", [](Bytes &d) { d[3] = 't'; Reseal(d); }, Loader::Project, RefusalCase::Invalid, InvalidFormat},
        RefusalCase{"short signature", "project.bin", [](Bytes &d) { d[2] = 6; Reseal(d); }, Loader::Project, RefusalCase::Invalid, InvalidFormat},
        RefusalCase{"older tool", "oldtool.bin", nullptr, Loader::Project, RefusalCase::Old, "Cannot directly load files that were made with QNC-Duvizire 3.03"},
        RefusalCase{"older tool, other version", "oldtool.bin", [](Bytes &d) { d[9] = 4; Reseal(d); }, Loader::Project, RefusalCase::Invalid, InvalidFormat},
        RefusalCase{"version 3.9", "project.bin", [](Bytes &d) { d[10] = 3; d[11] = 9; Reseal(d); }, Loader::Project, RefusalCase::Old, "Cannot load files that were made with Tarvek Duvizire version 3.9"},
        RefusalCase{"build 21", "diagram.bin", [](Bytes &d) { d[12] = 21; Reseal(d); }, Loader::Diagram, RefusalCase::BuildInvalid, "File build version (21) is not compatible with current build version (20)"},
        RefusalCase{"build 17", "grammar.bin", [](Bytes &d) { d[12] = 17; Reseal(d, 618); }, Loader::Grammar, RefusalCase::BuildInvalid, "File build version (17) is not compatible with current build version (20)"},
        RefusalCase{"build 65535", "project.bin", [](Bytes &d) { d[12] = 0xFF; d[13] = 0xFF; Reseal(d); }, Loader::Plain, RefusalCase::BuildInvalid, "File build version (65535) is not compatible with current build version (20)"},
        RefusalCase{"kind 128", "grammar.bin", [](Bytes &d) { d[14] = 128; Reseal(d, 618); }, Loader::Grammar, RefusalCase::Invalid, InvalidFormat},
        RefusalCase{"project as diagram", "project.bin", nullptr, Loader::Diagram, RefusalCase::Invalid, InvalidFormat},
        RefusalCase{"diagram as project", "diagram.bin", nullptr, Loader::Project, RefusalCase::Invalid, InvalidFormat},
        RefusalCase{"grammar as project", "grammar.bin", nullptr, Loader::Project, RefusalCase::Invalid, InvalidFormat},
        RefusalCase{"unknown kind as diagram", "diagram.bin", [](Bytes &d) { d[14] = 6; Reseal(d); }, Loader::Diagram, RefusalCase::Invalid, InvalidFormat}),
    [](const testing::TestParamInfo<RefusalCase> &i) { return TestName(i.param.what); });

TEST(HeaderAcceptance, WhatTheChecksLetThrough)
{
    Bytes v5 = ReadGolden("diagram.bin");
    // A higher major version passes, whereas 3.9 is refused above.
    v5[10] = 5;
    Reseal(v5);
    EXPECT_EQ(LoadFrom<TIGDHeader>(v5)->MajorVersion, 5);

    // A project file passes the grammar header; its body's first byte becomes the option.
    auto g = LoadFrom<TMHeader>(ReadGolden("project.bin"));
    // The checksum passes although a grammar's range is one byte longer, since that odd byte does
    // not count. The kind stays as stored and is not turned into pkIG.
    EXPECT_EQ(g->FileKind, pkProject);
    // The project header ends at 627, so the grammar's extra byte is read from the start of BODY.
    EXPECT_EQ(g->ExcludeOptionalRoles, 'B');

    Bytes kind127 = ReadGolden("project.bin");
    // The highest kind that passes; 128 is refused in the cases above.
    kind127[14] = 127;
    Reseal(kind127);
    EXPECT_EQ(LoadFrom<TFileHeader>(kind127)->FileKind, 127);
}

TEST(HeaderAcceptance, FieldsBeyondTheFileStayEmpty)
{
    // The checksum range may reach past a short file: what was read is summed.
    Bytes d = Prefix(ReadGolden("project.bin"), 17); // ends after FormatLevel
    Reseal(d);
    int64_t after = 0;
    auto h = LoadFrom<TProjectHeader>(d, &after);
    // Reading stops at the end of the data, and the fields after it keep zero or empty values
    // without raising.
    EXPECT_EQ(after, 17);
    EXPECT_EQ(h->FormatLevel, 16);
    EXPECT_EQ(h->Created, 0.0);
    EXPECT_EQ(h->Modified, 0.0);
    EXPECT_EQ(h->Author, "");
    EXPECT_EQ(h->Name, "");
    EXPECT_EQ(h->IGFileName, "");
}

TEST(HeaderAcceptance, LengthBytesAboveCapacityAndReferenceWithoutSeparator)
{
    Bytes d = ReadGolden("diagram.bin");
    // A stored length of 200 is limited to the 40 characters the field holds. What follows the
    // real name in the field comes along, so only the first ten characters are compared.
    d[33] = 200; // Author
    // One more than the capacity, the smallest length that has to be limited.
    d[330] = 41; // Name
    // Reference "abc" without "?".
    d[371] = 3;
    std::memcpy(&d[372], "abc", 3);
    Reseal(d);
    auto h = LoadFrom<TIGDHeader>(d);
    EXPECT_EQ(h->Author.size(), 40u);
    EXPECT_EQ(h->Author.substr(0, 10), "J. Analyst");
    EXPECT_EQ(h->Name.size(), 40u);
    // Without a separator the whole text is the file name and the directory is empty.
    EXPECT_EQ(h->IGFileName, "abc");
    EXPECT_EQ(h->BaseDirectory, "");

    // Split at the first "?".
    d[371] = 5;
    std::memcpy(&d[372], "a?b?c", 5);
    Reseal(d);
    h = LoadFrom<TIGDHeader>(d);
    EXPECT_EQ(h->IGFileName, "a");
    // Later question marks belong to the directory.
    EXPECT_EQ(h->BaseDirectory, "b?c");
}

// Cuts each file at every length short of the whole and loads it as a grammar, whatever its kind.
// Loading may succeed or raise one of the two caught types; any other exception leaves the test
// and fails it.
TEST(HeaderAcceptance, EveryTruncationRaisesOnlyHeaderExceptions)
{
    for (const char *name : {"project.bin", "grammar.bin", "project_b19.bin"}) {
        const Bytes full = ReadGolden(name);
        for (size_t n = 0; n < full.size(); ++n) {
            // Without a new checksum most cuts should stop at the sum; with one, the short data
            // gets through to the field checks and the reading of missing fields.
            for (bool reseal : {false, true}) {
                Bytes d = Prefix(full, n);
                // Reseal stores two bytes at offset 0, so shorter data has no room for them.
                if (reseal && n >= 2)
                    Reseal(d, 618);
                try {
                    LoadFrom<TMHeader>(d);
                } catch (const EInvalidStreamVersion &) {
                } catch (const EInvalidStream &) {
                }
            }
        }
    }
}

// ---- Checksum and dates --------------------------------------------------------------------------

TEST(Checksum, BlocksRestartTheCounterAndDropAnOddByte)
{
    // Zero words: each block of k words adds k + (k-1) + ... + 1.
    TMemoryStream m(Bytes(10240 * 2 + 3, 0));
    // 5120 * 5121 / 2 = 13,109,760 = 2560 (mod 65,536) per full block; the 3-byte block adds 1.
    EXPECT_EQ(StreamChecksum(m, 0, 10240 * 2 + 3), 2560 + 2560 + 1);
    // The stream is left at the end of the summed range, three bytes past the second full block.
    EXPECT_EQ(m.Position(), 10240 * 2 + 3);
    EXPECT_EQ(StreamChecksum(m, 5, 6), 0) << "a block of one byte adds nothing";
    // A stop before the start is an empty range and gives 0.
    EXPECT_EQ(StreamChecksum(m, 6, 5), 0);

    // Words are read low byte first, giving 0x1234 and 0xFF00. The counter runs down from the
    // number of words, 2 and then 1, and is combined with each by exclusive or; the total 0x11137
    // is kept to 16 bits as 0x1137.
    TMemoryStream w(Bytes{0x34, 0x12, 0x00, 0xFF, 0x77});
    // (0x1234 ^ 2) + (0xFF00 ^ 1), the odd last byte ignored.
    EXPECT_EQ(StreamChecksum(w, 0, 5), uint16_t(0x1236 + 0xFF01));
    EXPECT_TRUE(ChecksumMatches(w, 0, 5, uint16_t(0x1236 + 0xFF01)));
    // Leaving out the odd byte gives the same two words, so the sum is still 0x1137 and cannot
    // match 0.
    EXPECT_FALSE(ChecksumMatches(w, 0, 4, 0));
    // Stop beyond the end: what was read is summed.
    EXPECT_EQ(StreamChecksum(w, 0, 1000), uint16_t(0x1236 + 0xFF01));
}

TEST(DateTime, DayOneIsTheFirstOfJanuaryOfYearOne)
{
    // Dates are day numbers with the time as a fraction: noon adds 0.5. Whole and half days are
    // exact in a double, so plain equality is enough here.
    EXPECT_EQ(EncodeDateTime(1, 1, 1), 1.0);
    EXPECT_EQ(EncodeDateTime(1970, 1, 1), 719163.0);
    EXPECT_EQ(EncodeDateTime(2000, 3, 1, 12), 730180.5);
    EXPECT_EQ(EncodeDateTime(1900, 3, 1) - EncodeDateTime(1900, 2, 28), 1.0) << "1900 is no leap year";
}

TEST(DateTime, NowIsLocalTime)
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    const TDateTime expected =
        EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    // A day has 86,400 seconds, so this allows two: the expected time is cut to whole seconds and
    // taken slightly before Now() is called.
    EXPECT_NEAR(Now(), expected, 2.0 / 86400.0);
}
