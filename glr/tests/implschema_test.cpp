// Implementation schema: the schema of a small lexicalised grammar with its exact tables, columns,
// keys and foreign keys, the expression type texts and population values, and export runs into a
// recording stand-in plug-in and into the SQL-92 generator.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/services.h"
#include "glr/implschema.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"
#include "engine/mdbdatabase.h"
#include "engine/mdbstream.h"
#include "engine/mdbtable.h"
#include "platform/stream.h"

using namespace igfixture;

namespace {

// The macros must be string literals: the fakes path below is formed by joining adjacent literals.
const std::string kModules = ORV_MODULES_DIR;
const std::string kFakes = ORV_BINARY_DIR "/tests/fakemodules";
// Given as the role of an expression part, this marks plain text. The value does not fit a signed
// 32-bit integer, so the cast wraps it to -2147483647.
constexpr int32_t Null = int32_t(0x80000001);

// Packs a role number: the major part in the upper 16 bits, the minor part in the lower. R(1, 2)
// is 65536 + 2 = 65538. Minor must lie between 0 and 65535 or it spills into the major part.
int32_t R(int Major, int Minor) { return (Major << 16) | Minor; }

// Label types Code (char 2), Name (char 30), Nr (numeric 5) and the nominalised Thing; fact type
// "Person lives" with roles 1.0 Name (optional), 1.1 Nr, 1.2 Code; fact type "Country" with
// roles 2.0 Code, 2.1 Name. UC 1 primary {1.1, 1.2}, UC 2 {1.0}, UC 3 primary {2.0}. SC 1 from
// 1.2 to 2.0 (a foreign key), SC 2 from 1.0 to 2.1 (subset only). Expression types F1 of Person
// lives, O1 of Country and O2 of Country naming a role that does not exist. Two persons, two
// countries; value constraints on Code and Name.
std::unique_ptr<TMG> BuildGrammar(bool WithThingRole = false)
{
    InitGrammarTestEnvironment();
    std::unique_ptr<TMG> g = TMG::Create();
    TMG &G = *g;
    G.Header->Name = "shop data";
    // The checks are not resumed before the grammar is returned; tests that add expressions or UCs
    // to it do so in that state.
    G.SuspendChecks();
    // The label types are added as Nr, Name, Code on purpose for the tests: the schema must list
    // them by name, as Code, Name, Nr.
    AddOFType(G, "Nr", 3, "numeric")->Length = 5;
    AddOFType(G, "Name", 3, "char")->Length = 30;
    AddOFType(G, "Code", 3, "char")->Length = 2;
    AddOFType(G, "Thing", 2);
    AddOFType(G, "Person lives", 1);
    AddOFType(G, "Country", 1);

    AddRole(G, R(1, 0), "Person lives", "Name")->Optional = 1;
    AddRole(G, R(1, 1), "Person lives", "Nr")->Optional = 0;
    // Optional is not set for this role and the two of Country; the expected columns treat them as
    // mandatory.
    AddRole(G, R(1, 2), "Person lives", "Code");
    AddRole(G, R(2, 0), "Country", "Code");
    AddRole(G, R(2, 1), "Country", "Name");
    // Thing is nominalised, not a label type, so a role played by it makes the grammar
    // non-lexical.
    if (WithThingRole)
        AddRole(G, R(2, 2), "Country", "Thing");

    AddExpression(G, 0x8001, "Person lives");
    AddExpPart(G, 0x8001, 1, R(1, 1), "");
    AddExpPart(G, 0x8001, 2, Null, " named ");
    AddExpPart(G, 0x8001, 3, R(1, 0), "");
    AddExpPart(G, 0x8001, 4, Null, " lives in ");
    AddExpPart(G, 0x8001, 5, R(1, 2), "");
    AddExpression(G, 1, "Country");
    AddExpPart(G, 1, 1, Null, "country ");
    AddExpPart(G, 1, 2, R(2, 0), "");
    AddExpression(G, 2, "Country");
    AddExpPart(G, 2, 1, Null, "land ");
    // Role 9.0 does not exist. This expression type must be skipped, so its "land " text appears
    // in none of the expected exports.
    AddExpPart(G, 2, 2, R(9, 0), "");

    AddUC(G, 1, 1);
    AddUCPart(G, 1, R(1, 1));
    AddUCPart(G, 1, R(1, 2));
    AddUC(G, 2, 0);
    AddUCPart(G, 2, R(1, 0));
    AddUC(G, 3, 1);
    AddUCPart(G, 3, R(2, 0));

    // Role 2.0 is the whole of primary UC 3, so the first pair can become a foreign key. Role 2.1
    // is in no UC, and the second pair is expected as a subset only.
    AddSCPart(G, 1, R(1, 2), R(2, 0));
    AddSCPart(G, 2, R(1, 0), R(2, 1));

    AddVC(G, 1, "Code");
    // NL is entered before BE, while the exports list BE first.
    AddVCValue(G, 1, "NL");
    AddVCValue(G, 1, "BE");
    AddVC(G, 2, "Name");
    AddVCValue(G, 2, "Ann Lee");

    AddCell(G, R(1, 1), 1, "1");
    AddCell(G, R(1, 0), 1, "Ann Lee");
    AddCell(G, R(1, 2), 1, "NL");
    // Row 2 gets no cell for role 1.0, the optional Name, so there is one missing value to export.
    AddCell(G, R(1, 1), 2, "2");
    AddCell(G, R(1, 2), 2, "BE");
    AddCell(G, R(2, 0), 1, "NL");
    AddCell(G, R(2, 1), 1, "Netherlands");
    AddCell(G, R(2, 0), 2, "BE");
    AddCell(G, R(2, 1), 2, "Belgium");
    return g;
}

// Columns carry the SyncLink of their role as id, and domains and tables that of their object
// type. The tests look the numbers up instead of fixing them. The role must exist, as the result
// is used unchecked.
int32_t RoleLink(TMG &G, int32_t RoleNo) { return G.Roles->FindByNumber(RoleNo)->SyncLink; }
int32_t TypeLink(TMG &G, const std::string &Name) { return G.OFTypes->FindByName(Name)->SyncLink; }

// Registers scripted dialogs for the length of a test. The destructor body unregisters them before
// the members themselves are destroyed, so no dangling pointer stays behind, even when an ASSERT
// leaves the test early.
struct TServicesScope {
    TServicesScope()
    {
        SetUserDialogs(&Dialogs);
        SetExportDialogs(&Export);
    }
    ~TServicesScope()
    {
        SetUserDialogs(nullptr);
        SetExportDialogs(nullptr);
    }
    struct TScriptedExport : TExportDialogs {
        std::string Directory;
        std::vector<std::string> Files; // answers, first in first out; none: Cancel
        std::vector<TSaveFileRequest> Asked;
        std::string ExportDirectory() override { return Directory; }
        std::vector<std::string> Folders; // answers of the directory dialog; none: Cancel
        std::vector<std::string> FolderStarts;
        // Folder is both input and output: the value passed in is the starting folder and is
        // logged before the answer overwrites it.
        bool SelectDirectory(std::string &Folder) override
        {
            FolderStarts.push_back(Folder);
            if (Folders.empty())
                return false;
            Folder = Folders.front();
            Folders.erase(Folders.begin());
            return true;
        }
        // The request is logged even when the answer is Cancel; in that case FileName is left as
        // it was.
        bool SaveFile(const TSaveFileRequest &Request, std::string &FileName) override
        {
            Asked.push_back(Request);
            if (Files.empty())
                return false;
            FileName = Files.front();
            Files.erase(Files.begin());
            return true;
        }
    };
    THeadlessDialogs Dialogs;
    TScriptedExport Export;
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const auto &m : Dialogs.Shown)
            out.push_back(m.Text);
        return out;
    }
};

// mkdtemp replaces the XXXXXX in place, so it needs a writable buffer, and returns that same
// buffer, which is copied into Path before t goes out of scope.
struct TTempDir {
    TTempDir()
    {
        std::string t = (std::filesystem::temp_directory_path() / "implschemaXXXXXX").string();
        Path = ::mkdtemp(t.data());
    }
    ~TTempDir() { std::filesystem::remove_all(Path); }
    std::string File(const std::string &Name) const { return Path + "/" + Name; }
    std::string Path;
};

// Binary mode keeps the CR LF line ends, which the expected texts contain.
std::string ReadAll(const std::string &Path)
{
    std::ifstream f(Path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// One text for each column, so that a failing comparison shows the whole list. A mandatory first
// column of table 7 with domain 3 reads "Code t7 d3 p0 M".
std::string Column(const TIntSchemaColumn &C)
{
    return C.Name + " t" + std::to_string(C.TableId) + " d" + std::to_string(C.DomainId) + " p" +
           std::to_string(C.Position) + (C.Mandatory ? " M" : " O");
}

} // namespace

// Follows one grammar through BuildSchema and pins down every list of the schema, then the
// look-ups and the texts derived from them.
TEST(ImplSchemaBuild, SchemaOfALexicalisedGrammar)
{
    TServicesScope s;
    auto g = BuildGrammar();
    TMG &G = *g;
    auto lib = TDLLRelationalExportLibrary::Create(kModules + "/TRAVOSK1.so");
    TInternalSchema schema(&G);
    ASSERT_TRUE(schema.BuildSchema(*lib));
    EXPECT_TRUE(s.Dialogs.Shown.empty());

    ASSERT_TRUE(schema.DataBase);
    EXPECT_EQ(schema.DataBase->Name, "shop data");
    EXPECT_TRUE(schema.DataBase->AllUnderscored);
    EXPECT_TRUE(schema.DataBase->AllUpcased);
    EXPECT_EQ(schema.DataTypes.size(), 10u);
    EXPECT_EQ(schema.DataTypes[9].Name, "CHAR");

    // Domains in OTFT order (by name), converted to the plug-in's types.
    ASSERT_EQ(schema.Domains.size(), 3u);
    const int32_t code = TypeLink(G, "Code"), name = TypeLink(G, "Name"), nr = TypeLink(G, "Nr");
    EXPECT_EQ(schema.Domains[0]->Id, code);
    EXPECT_EQ(schema.Domains[0]->Name, "Code");
    // The grammar says "char" and "numeric"; the plug-in's conversion gives VARCHAR, which keeps
    // length 2, and INTEGER, where the length 5 becomes 0.
    EXPECT_EQ(schema.Domains[0]->DataType, "VARCHAR");
    EXPECT_EQ(schema.Domains[0]->Length, 2);
    EXPECT_EQ(schema.Domains[1]->Name, "Name");
    EXPECT_EQ(schema.Domains[2]->Name, "Nr");
    EXPECT_EQ(schema.Domains[2]->DataType, "INTEGER");
    EXPECT_EQ(schema.Domains[2]->Length, 0);

    // Tables: fact types only.
    ASSERT_EQ(schema.Tables.size(), 2u);
    const int32_t country = TypeLink(G, "Country"), person = TypeLink(G, "Person lives");
    EXPECT_EQ(schema.Tables[0]->Id, country);
    EXPECT_EQ(schema.Tables[0]->Name, "Country");
    EXPECT_EQ(schema.Tables[1]->Id, person);
    EXPECT_EQ(schema.Tables[1]->Name, "Person lives");

    // Columns of all tables: primary-key columns first, each group in its former order.
    const std::string t1 = " t" + std::to_string(country), t2 = " t" + std::to_string(person);
    const std::string dc = " d" + std::to_string(code), dn = " d" + std::to_string(name),
                      dr = " d" + std::to_string(nr);
    std::vector<std::string> columns;
    for (const auto &c : schema.Columns)
        columns.push_back(Column(*c));
    // The primary columns of both tables come first (Code, Nr, Code), then the others. Positions
    // count within a table: in Person lives the primary roles 1.1 and 1.2 take 0 and 1, so Name,
    // although role 1.0, moves to 2.
    EXPECT_EQ(columns, (std::vector<std::string>{"Code" + t1 + dc + " p0 M", "Nr" + t2 + dr + " p0 M",
                                                 "Code" + t2 + dc + " p1 M", "Name" + t1 + dn + " p1 M",
                                                 "Name" + t2 + dn + " p2 O"}));
    EXPECT_EQ(schema.Columns[1]->Id, RoleLink(G, R(1, 1)));
    EXPECT_EQ(schema.Columns[1]->RoleNr, R(1, 1));

    // Keys: ids are UC positions; per table the primary ones first.
    ASSERT_EQ(schema.Keys.size(), 3u);
    // UC 3 is the third record, hence id 2. It leads the list because Country comes before Person
    // lives in the tables.
    EXPECT_EQ(schema.Keys[0]->Id, 2);
    EXPECT_EQ(schema.Keys[0]->Name, "Primary Key 1");
    EXPECT_EQ(schema.Keys[0]->TableId, country);
    EXPECT_EQ(schema.Keys[1]->Id, 0);
    // The numbering starts again for each table, so both primary keys are called "Primary Key 1".
    EXPECT_EQ(schema.Keys[1]->Name, "Primary Key 1");
    EXPECT_TRUE(schema.Keys[1]->IsPrimary);
    EXPECT_EQ(schema.Keys[2]->Id, 1);
    EXPECT_EQ(schema.Keys[2]->Name, "Key 1");
    EXPECT_FALSE(schema.Keys[2]->IsPrimary);
    std::vector<std::pair<int32_t, int32_t>> keyColumns;
    for (const auto &kc : schema.KeyColumns)
        keyColumns.emplace_back(kc->KeyId, kc->ColumnId);
    // Key columns follow the order of the keys (ids 2, 0, 1) and, within a key, that of the UC
    // parts.
    EXPECT_EQ(keyColumns, (std::vector<std::pair<int32_t, int32_t>>{{2, RoleLink(G, R(2, 0))},
                                                                    {0, RoleLink(G, R(1, 1))},
                                                                    {0, RoleLink(G, R(1, 2))},
                                                                    {1, RoleLink(G, R(1, 0))}}));

    // Foreign keys at the first pair of each subset constraint.
    ASSERT_EQ(schema.ForeignKeys.size(), 2u);
    EXPECT_EQ(schema.ForeignKeys[0]->Id, 0);
    EXPECT_EQ(schema.ForeignKeys[0]->SCNumber, 1);
    EXPECT_EQ(schema.ForeignKeys[0]->Name, "Person lives -> Country");
    EXPECT_EQ(schema.ForeignKeys[0]->FromTableId, person);
    EXPECT_EQ(schema.ForeignKeys[0]->ToTableId, country);
    EXPECT_FALSE(schema.ForeignKeys[0]->SubsetOnly);
    // Subset constraint 2 gets an entry of its own between the same two tables and is told apart
    // by SubsetOnly.
    EXPECT_EQ(schema.ForeignKeys[1]->Id, 1);
    EXPECT_TRUE(schema.ForeignKeys[1]->SubsetOnly);

    // Look-ups by id.
    EXPECT_EQ(schema.TableById(person), schema.Tables[1].get());
    EXPECT_EQ(schema.DomainById(nr), schema.Domains[2].get());
    EXPECT_EQ(schema.ColumnById(RoleLink(G, R(1, 0))), schema.Columns[4].get());
    // An id that belongs to a domain finds no table: the look-up returns null instead of another
    // kind of object.
    EXPECT_EQ(schema.TableById(nr), nullptr);

    // Expression type texts with placeholders of column positions; a missing role skips.
    std::string text;
    bool skip = true;
    schema.ExpTypeText(0x8001, text, skip);
    EXPECT_FALSE(skip);
    // A placeholder is the byte 255 and the column position in two bytes, high byte first. Nr,
    // Name and Code stand at positions 0, 2 and 1. The explicit length is needed because the text
    // contains zero bytes: 3 + 7 + 3 + 10 + 3 = 26.
    EXPECT_EQ(text, std::string("\xFF\x00\x00 named \xFF\x00\x02 lives in \xFF\x00\x01", 26));
    // Expression type 0x8001 is put in double quotes and closed with a full stop; type 1 below
    // gets single quotes and no full stop.
    EXPECT_EQ(schema.QuotedExpTypeText(0x8001, skip), "\"" + text + ".\"");
    // Length 13: two quotes, the eight characters of "country " and a placeholder of three.
    EXPECT_EQ(schema.QuotedExpTypeText(1, skip), std::string("'country \xFF\x00\x00'", 13));
    EXPECT_FALSE(skip);
    schema.QuotedExpTypeText(2, skip);
    EXPECT_TRUE(skip);

    // Population values: the label, or 255 for a missing cell.
    EXPECT_EQ(schema.PopulationValue(*schema.Columns[4], 1), "Ann Lee");
    // The second person has no Name cell, and the single byte 255 stands for that. An empty text
    // would not be the same.
    EXPECT_EQ(schema.PopulationValue(*schema.Columns[4], 2), "\xFF");
    EXPECT_EQ(schema.PopulationValue(*schema.Columns[1], 2), "2");
}

TEST(ImplSchemaBuild, KeyNamesNumberPrimaryAndOtherKeysSeparately)
{
    TServicesScope s;
    auto g = BuildGrammar();
    TMG &G = *g;
    // UC 4 and UC 5 are records 3 and 4. With the existing UCs 1 and 2, Person lives now has two
    // primary and two other keys.
    AddUC(G, 4, 1);
    AddUCPart(G, 4, R(1, 0));
    AddUC(G, 5, 0);
    AddUCPart(G, 5, R(1, 1));
    auto lib = TDLLRelationalExportLibrary::Create(kModules + "/TRAVOSK1.so");
    TInternalSchema schema(&G);
    ASSERT_TRUE(schema.BuildSchema(*lib));
    std::vector<std::string> names;
    for (const auto &k : schema.Keys)
        if (k->TableId == TypeLink(G, "Person lives"))
            names.push_back(k->Name + "@" + std::to_string(k->Id));
    // Each kind has its own counter, while the ids still follow the UC records: primary ones 0 and
    // 3, then the others 1 and 4.
    EXPECT_EQ(names, (std::vector<std::string>{"Primary Key 1@0", "Primary Key 2@3", "Key 1@1", "Key 2@4"}));
    // Every role is now in a primary UC: the columns keep the role order.
    std::vector<std::string> personColumns;
    for (const auto &c : schema.Columns)
        if (c->TableId == TypeLink(G, "Person lives"))
            personColumns.push_back(c->Name + std::to_string(c->Position));
    EXPECT_EQ(personColumns, (std::vector<std::string>{"Name0", "Nr1", "Code2"}));
}

// A domain name holds at most 60 characters, so the last ten of these 70 are cut off.
TEST(ImplSchemaBuild, LongLabelTypeNameGivesSixtyCharacterDomain)
{
    TServicesScope s;
    InitGrammarTestEnvironment();
    auto g = TMG::Create();
    g->SuspendChecks();
    AddOFType(*g, std::string(70, 'L'), 3, "char");
    auto lib = TDLLRelationalExportLibrary::Create(kFakes + "/fake_alpha.so");
    TInternalSchema schema(g.get());
    ASSERT_TRUE(schema.BuildSchema(*lib)); // this plug-in takes any grammar
    ASSERT_EQ(schema.Domains.size(), 1u);
    EXPECT_EQ(schema.Domains[0]->Name, std::string(60, 'L'));
    // A label type alone makes a domain but no table, since only fact types become tables.
    EXPECT_TRUE(schema.Tables.empty());
}

TEST(ImplSchemaBuild, NonLexicalGrammar)
{
    TServicesScope s;
    auto g = BuildGrammar(true);
    // A plug-in that needs a lexicalised grammar refuses with the message.
    {
        auto lib = TDLLRelationalExportLibrary::Create(kModules + "/TRAVOSK1.so");
        TInternalSchema schema(g.get());
        // The refusal comes before anything is built: one message, the result false and no tables.
        EXPECT_FALSE(schema.BuildSchema(*lib));
        ASSERT_EQ(s.Dialogs.Shown.size(), 1u);
        EXPECT_EQ(s.Dialogs.Shown[0].Text,
                  "Could not invoke library.\rThe information grammar is not entirely lexicalized.");
        EXPECT_EQ(s.Dialogs.Shown[0].Type, mtInformation);
        EXPECT_TRUE(schema.Tables.empty());
    }
    // One that does not gets the table without the non-lexical role's column.
    auto lib = TDLLRelationalExportLibrary::Create(kFakes + "/fake_alpha.so");
    TInternalSchema schema(g.get());
    ASSERT_TRUE(schema.BuildSchema(*lib));
    // The comparison adds 1 for each column of Country.
    int countryColumns = 0;
    for (const auto &c : schema.Columns)
        countryColumns += c->TableId == TypeLink(*g, "Country");
    // Country has three roles here; the one played by Thing yields no column, the other two do.
    EXPECT_EQ(countryColumns, 2);
    // A grammar without roles counts as not lexicalised.
    InitGrammarTestEnvironment();
    auto empty = TMG::Create();
    auto travosk = TDLLRelationalExportLibrary::Create(kModules + "/TRAVOSK1.so");
    TInternalSchema none(empty.get());
    EXPECT_FALSE(none.BuildSchema(*travosk));
}

// Both texts are cut at 255 characters, but the quoted form has three fewer for the text itself,
// and that decides whether the placeholder still fits.
TEST(ImplSchemaText, LongTextsNeverSplitAPlaceholderAndKeepTheirQuotes)
{
    TServicesScope s;
    auto g = BuildGrammar();
    TMG &G = *g;
    // 250 literal characters, then a role: the placeholder does not fit in 255 and is left out whole.
    AddExpression(G, 0x8002, "Country");
    AddExpPart(G, 0x8002, 1, Null, std::string(200, 'a'));
    AddExpPart(G, 0x8002, 2, Null, std::string(50, 'b'));
    AddExpPart(G, 0x8002, 3, R(2, 1), "");
    AddExpPart(G, 0x8002, 4, Null, "tail");
    auto lib = TDLLRelationalExportLibrary::Create(kFakes + "/fake_alpha.so");
    TInternalSchema schema(&G);
    ASSERT_TRUE(schema.BuildSchema(*lib));
    std::string text;
    bool skip = false;
    schema.ExpTypeText(0x8002, text, skip);
    // Unquoted, the placeholder does fit: 200 + 50 + 3 = 253. Two characters are left, so "tail"
    // is cut to "ta".
    EXPECT_EQ(text, std::string(200, 'a') + std::string(50, 'b') + "\xFF" + std::string("\x00\x01", 2) + "ta");
    // Quoted: room for the quotes and the full stop; the text ends before the placeholder that
    // no longer fits whole.
    const std::string quoted = schema.QuotedExpTypeText(0x8002, skip);
    // Two quotes and the full stop leave 252 characters. The placeholder would bring the text to
    // 253, so the text ends after 250, and "tail" is not moved up into the gap. The first letter
    // is made a capital.
    EXPECT_EQ(quoted, "\"A" + std::string(199, 'a') + std::string(50, 'b') + ".\"");
}

TEST(ImplSchemaExport, EveryCallInOrderIntoARecordingPlugin)
{
    TServicesScope s;
    auto g = BuildGrammar();
    TMG &G = *g;
    TTempDir dir;
    // The export directory becomes the starting folder of the file dialog, while the path answered
    // below is the one used for the output.
    s.Export.Directory = dir.Path;
    s.Export.Files = {dir.File("out.txt")};
    TLibraryInfoRec info;
    ASSERT_TRUE(IdentifyModule(kFakes + "/fake_alpha.so", info));
    TInternalSchema schema(&G);
    schema.Build(info);
    EXPECT_FALSE(schema.NotExported);
    EXPECT_FALSE(schema.Aborted);
    EXPECT_EQ(schema.OutputFile, dir.File("out.txt"));
    EXPECT_EQ(schema.SpawnProgram, "VIEWER");
    // Build leaves the results (OutputFile, SpawnProgram, Log) in place but frees the schema
    // lists, so the calls are checked through the log.
    EXPECT_TRUE(schema.Tables.empty()); // freed by Build
    EXPECT_FALSE(TDynLib::IsLoaded(info.Path));
    // A single request: Build itself does not ask where to save the log.
    ASSERT_EQ(s.Export.Asked.size(), 1u);
    EXPECT_EQ(s.Export.Asked[0].Title, "Save Text File");
    EXPECT_EQ(s.Export.Asked[0].Filter, "Text file (*.TXT)|*.txt");
    EXPECT_EQ(s.Export.Asked[0].DefaultExt, "txt");
    EXPECT_EQ(s.Export.Asked[0].InitialDir, dir.Path);
    EXPECT_TRUE(s.Dialogs.Shown.empty());
    // The stand-in plug-in converts no data types: the grammar's own names arrive.
    const std::vector<std::string> expected = {
        "SETFILENAME " + dir.File("out.txt"),
        "SETDATABASENAME shop data",
        "CREATEDOMAIN Code char 2 0",
        "VALUE Code BE",
        "VALUE Code NL",
        "CREATEDOMAIN Name char 30 0",
        "VALUE Name Ann Lee",
        "CREATEDOMAIN Nr numeric 5 0",
        "CREATETABLE Country",
        "ADDEXPTYPE 1 'country \\FF\\00\\00'",
        "ADDCOLUMN 1 Code Code 1 0",
        "POP 1 1 NL",
        "POP 1 1 BE",
        "ADDCOLUMN 1 Name Name 1 1",
        "POP 1 2 Netherlands",
        "POP 1 2 Belgium",
        "ADDKEY 1 1",
        "ADDKEYCOLUMN 1 1 Code",
        "CREATETABLE Person lives",
        "ADDEXPTYPE 2 \"\\FF\\00\\00 named \\FF\\00\\02 lives in \\FF\\00\\01.\"",
        "ADDCOLUMN 2 Nr Nr 1 0",
        "POP 2 1 1",
        "POP 2 1 2",
        "ADDCOLUMN 2 Code Code 1 1",
        "POP 2 2 NL",
        "POP 2 2 BE",
        "ADDCOLUMN 2 Name Name 0 2",
        "POP 2 3 Ann Lee",
        "POP 2 3 \\FF",
        "ADDKEY 2 1",
        "ADDKEYCOLUMN 2 1 Nr",
        "ADDKEYCOLUMN 2 1 Code",
        "ADDKEY 2 0",
        "ADDKEYCOLUMN 2 2 Name",
        "CREATEFOREIGNKEY Person lives Country 0",
        "FKFROM 0 Code",
        "FKTO 0 Code",
        "CREATEFOREIGNKEY Person lives Country 1",
        "FKFROM 1 Name",
        "FKTO 1 Name",
        "GENERATEDATABASE",
    };
    // Each table is sent complete, with expression types, columns and their population, then keys,
    // before the next one; foreign keys follow once both tables exist. The numbers the plug-in
    // hands out come back in later calls: "POP 2 3 Ann Lee" is table 2, column 3. Columns count
    // from 1 there, while the last number of ADDCOLUMN is the position from 0. Missing cells are
    // sent as byte 255, which the log writes as \FF.
    EXPECT_EQ(schema.Log, expected);
}

TEST(ImplSchemaExport, RefusedTableIsReportedAndItsCallsStillMade)
{
    TServicesScope s;
    auto g = BuildGrammar();
    ASSERT_NE(g->OFTypes->FindByName("Country"), nullptr);
    // Rename the fact type "Country" to the name the stand-in refuses.
    TMG &G = *g;
    TIntOFType *c = G.OFTypes->FindByName("Country");
    // The type name is stored in the roles and expression types too, so the two loops below must
    // rename those references as well.
    c->BeginEdit();
    c->Name = "Broken";
    c->Post();
    for (int16_t i = 0; i < G.Roles->RecordCount(); ++i) {
        TIntRole *r = G.Roles->GetRole(i);
        if (r->PartOfFT == "Country") {
            r->BeginEdit();
            r->PartOfFT = "Broken";
            r->Post();
            // Starts the scan again after each change, because posting a new name may move
            // records. It ends, since each round leaves one role fewer with the old name; the
            // loop's increment turns -1 into 0.
            i = -1;
        }
    }
    for (int16_t i = 0; i < G.ExpRels->RecordCount(); ++i) {
        TIntExpRel *e = G.ExpRels->GetExpRel(i);
        if (e->OFType == "Country") {
            e->BeginEdit();
            e->OFType = "Broken";
            e->Post();
            // Same restart as for the roles; both expression types of Country have to be found.
            i = -1;
        }
    }
    s.Export.Files = {"/tmp/x.txt"};
    TLibraryInfoRec info;
    ASSERT_TRUE(IdentifyModule(kFakes + "/fake_alpha.so", info));
    TInternalSchema schema(&G);
    schema.Build(info);
    // The refusal code -30 is passed on as the table number in the calls that follow, and a failed
    // column's -11 as the column number in POP.
    EXPECT_NE(std::find(schema.Log.begin(), schema.Log.end(), "ADDCOLUMN -30 Code Code 1 0"), schema.Log.end());
    EXPECT_NE(std::find(schema.Log.begin(), schema.Log.end(), "POP -30 -11 NL"), schema.Log.end());
    EXPECT_NE(std::find(schema.Log.begin(), schema.Log.end(), "ADDKEY -30 1"), schema.Log.end());
    const std::vector<std::string> shown = s.Texts();
    // The first eight messages are enough for the pattern; min keeps the range valid when fewer
    // were shown.
    const std::vector<std::string> first(shown.begin(), shown.begin() + std::min<std::size_t>(shown.size(), 8));
    // Country has two columns with two rows each, so every column failure is followed by two
    // population failures.
    EXPECT_EQ(first, (std::vector<std::string>{"Cannot create table Broken",
                                               "Cannot add expression type to table Broken",
                                               "Cannot add column Code", "Cannot add population to column Code",
                                               "Cannot add population to column Code", "Cannot add column Name",
                                               "Cannot add population to column Name",
                                               "Cannot add population to column Name"}));
    // The key of the refused table brings the last message: neither Person lives nor the foreign
    // keys add one after it.
    EXPECT_EQ(shown.back(), "Cannot add key Primary Key 1");
}

TEST(ImplSchemaRun, ClosingMessagesAndTheSavedLog)
{
    TServicesScope s;
    auto g = BuildGrammar();
    TTempDir dir;
    TLibraryInfoRec info;
    ASSERT_TRUE(IdentifyModule(kFakes + "/fake_alpha.so", info));

    // Cancel in the output file dialog.
    TRelationalRunResult r = RunRelationalExport(g.get(), info);
    EXPECT_EQ(s.Texts(), std::vector<std::string>{"Export aborted by user."});
    EXPECT_TRUE(r.OutputFile.empty());

    // A log: the question, Yes, and the log saved where chosen with CR LF line ends.
    s.Dialogs.Shown.clear();
    s.Dialogs.Answers = {mrYes};
    // Answers are taken in order: the first goes to the output file dialog, the second to the log
    // file dialog after Yes.
    s.Export.Files = {dir.File("out.txt"), dir.File("run.log")};
    r = RunRelationalExport(g.get(), info);
    ASSERT_EQ(s.Dialogs.Shown.size(), 1u);
    EXPECT_EQ(s.Dialogs.Shown[0].Text, "Export is finished.\rDo you want to save the log file?");
    EXPECT_EQ(s.Dialogs.Shown[0].Buttons, mbYesNo);
    EXPECT_EQ(s.Export.Asked.back().Title, "Save Log File");
    EXPECT_EQ(s.Export.Asked.back().Filter, "Log file (*.LOG)|*.log");
    EXPECT_EQ(r.OutputFile, dir.File("out.txt"));
    EXPECT_EQ(r.SpawnProgram, "VIEWER");
    EXPECT_EQ(r.LogFile, dir.File("run.log"));
    const std::string log = ReadAll(r.LogFile);
    // rfind from position 0 can match only at the start, so the comparison with 0 means "begins
    // with".
    EXPECT_EQ(log.rfind("SETFILENAME " + dir.File("out.txt") + "\r\nSETDATABASENAME shop data\r\n", 0), 0u);
    EXPECT_TRUE(log.ends_with("GENERATEDATABASE\r\n"));

    // A plug-in that cannot be bound as a relational one: the failure is shown, nothing exported.
    s.Dialogs.Shown.clear();
    TLibraryInfoRec noLog;
    ASSERT_TRUE(IdentifyModule(kFakes + "/fake_nologline.so", noLog));
    r = RunRelationalExport(g.get(), noLog);
    // The one message is the link error itself: neither a closing question nor the text for an
    // aborted export follows.
    EXPECT_EQ(s.Texts(), std::vector<std::string>{"Error linking method 'LOGLINE'!"});
    EXPECT_FALSE(TDynLib::IsLoaded(noLog.Path));
}

// The same grammar through the real generator, compared byte by byte with the whole script.
TEST(ImplSchemaRun, SqlScriptFromTheSql92Generator)
{
    TServicesScope s;
    auto g = BuildGrammar();
    TTempDir dir;
    s.Export.Directory = dir.Path;
    s.Export.Files = {dir.File("shop.sql")};
    TLibraryInfoRec info;
    ASSERT_TRUE(IdentifyModule(kModules + "/TRAVOSK1.so", info));
    const TRelationalRunResult r = RunRelationalExport(g.get(), info);
    EXPECT_EQ(s.Export.Asked.at(0).Title, "Save SQL File");
    EXPECT_EQ(s.Export.Asked.at(0).Filter, "SQL file (*.SQL)|*.SQL");
    EXPECT_EQ(s.Export.Asked.at(0).DefaultExt, "SQL");
    EXPECT_EQ(r.OutputFile, dir.File("shop.sql"));
    EXPECT_EQ(r.SpawnProgram, "NOTEPAD.EXE");
    // The generator's schema check leaves out the key over the optional column.
    const std::string expected = "CREATE SCHEMA SHOP_DATA;\r\n"
                                 "\r\n"
                                 "CREATE DOMAIN CODE AS VARCHAR(2)\r\n"
                                 "   CHECK (VALUE IN ('BE', 'NL'));\r\n"
                                 "CREATE DOMAIN NAME AS VARCHAR(30)\r\n"
                                 "   CHECK (VALUE IN ('Ann Lee'));\r\n"
                                 "CREATE DOMAIN NR AS INTEGER;\r\n"
                                 "\r\n"
                                 "CREATE TABLE COUNTRY (\r\n"
                                 "   CODE CODE NOT NULL,\r\n"
                                 "   NAME NAME NOT NULL,\r\n"
                                 "\r\n"
                                 "   PRIMARY KEY (CODE)\r\n"
                                 ");\r\n"
                                 "\r\n"
                                 "CREATE TABLE PERSON_LIVES (\r\n"
                                 "   NR NR NOT NULL,\r\n"
                                 "   CODE CODE NOT NULL,\r\n"
                                 "   NAME NAME,\r\n"
                                 "\r\n"
                                 "   PRIMARY KEY (NR, CODE)\r\n"
                                 ");\r\n"
                                 "\r\n"
                                 "ALTER TABLE PERSON_LIVES\r\n"
                                 "   ADD FOREIGN KEY (CODE)\r\n"
                                 "   REFERENCES COUNTRY (CODE);\r\n"
                                 "\r\n"
                                 "ALTER TABLE PERSON_LIVES\r\n"
                                 "   ADD CHECK (NAME \r\n"
                                 "      IN (SELECT NAME FROM COUNTRY));\r\n"
                                 "\r\n";
    // "shop data" arrives as SHOP_DATA, as names are upcased and underscored. Subset constraint 1
    // becomes a FOREIGN KEY; constraint 2, a subset only, becomes a CHECK with a SELECT. The
    // optional NAME of PERSON_LIVES is the one column without NOT NULL.
    EXPECT_EQ(ReadAll(dir.File("shop.sql")), expected);
    EXPECT_FALSE(TDynLib::IsLoaded(info.Path));
}

TEST(ImplSchemaRun, OutputFileDialogTexts)
{
    struct TCase {
        std::string Ext;
        bool Relational;
        std::string DefaultExt, Filter, Title;
    };
    // Four extensions have texts of their own in a relational export. Others use the extension
    // itself and cut the default extension to three characters, so DATA gives DAT. With Relational
    // false even TXT takes this general form.
    const std::vector<TCase> cases = {
        {"DDL", true, "ddl", "DDL file (*.DDL)|*.ddl", "Save DDL File"},
        {"txt", true, "txt", "Text file (*.TXT)|*.txt", "Save Text File"},
        {"mdf", true, "mdf", "Memory Database file (*.MDF)|*.MDF", "Save Memory Database File"},
        {"SQL", true, "SQL", "SQL file (*.SQL)|*.SQL", "Save SQL File"},
        {"DATA", true, "DAT", "DATA file (*.DATA)|*.DATA", "Save DATA File"},
        {"TXT", false, "TXT", "TXT file (*.TXT)|*.TXT", "Save TXT File"},
    };
    for (const TCase &c : cases) {
        // Names the extension in a failure message, as all cases share the same three checks.
        SCOPED_TRACE(c.Ext);
        const TSaveFileRequest r = OutputFileRequest(c.Ext, c.Relational);
        EXPECT_EQ(r.DefaultExt, c.DefaultExt);
        EXPECT_EQ(r.Filter, c.Filter);
        EXPECT_EQ(r.Title, c.Title);
    }
}

TEST(ImplSchemaRun, FailedGenerationIsNotReportedAsFinished)
{
    TServicesScope s;
    auto g = BuildGrammar();
    TTempDir dir;
    TLibraryInfoRec info;
    ASSERT_TRUE(IdentifyModule(kModules + "/TRAVOSK1.so", info));
    // The output folder does not exist: the generator cannot create its file (-20).
    s.Export.Files = {dir.File("nofolder/shop.sql")};
    TRelationalRunResult r = RunRelationalExport(g.get(), info);
    ASSERT_FALSE(s.Dialogs.Shown.empty());
    // Only the beginning is compared, so that text after the code does not matter here. OutputFile
    // stays empty, which tells the caller there is nothing to open.
    EXPECT_EQ(s.Dialogs.Shown.back().Text.rfind("Export failed (code -20).", 0), 0u);
    EXPECT_EQ(s.Dialogs.Shown.back().Type, mtError);
    EXPECT_TRUE(r.OutputFile.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.File("nofolder/shop.sql")));

    // A path the plug-in could only receive cut is refused before any schema call.
    s.Dialogs.Shown.clear();
    // The file name alone has 264 characters, before the folder is added.
    s.Export.Files = {dir.File(std::string(260, 'x') + ".sql")};
    r = RunRelationalExport(g.get(), info);
    // The closing text is compared whole: without any schema call it comes without the question
    // about the log file.
    EXPECT_EQ(s.Texts(), (std::vector<std::string>{"Cannot create file", "Export failed (code -20)."}));
    EXPECT_TRUE(r.OutputFile.empty());
}

TEST(ImplSchemaRun, PluginGoneSinceTheScanIsReported)
{
    TServicesScope s;
    auto g = BuildGrammar();
    TLibraryInfoRec info;
    // Filled in by hand, since a file that does not exist cannot be identified first. The record
    // stands for a plug-in found by an earlier scan.
    info.Path = ORV_BINARY_DIR "/tests/fakemodules/removed.so";
    const TRelationalRunResult r = RunRelationalExport(g.get(), info);
    EXPECT_EQ(s.Texts(), std::vector<std::string>{"Error loading DLL called '" + info.Path + "'!"});
    EXPECT_TRUE(r.OutputFile.empty());
    // Loading comes before the file dialog, so the user is not asked for an output file that
    // cannot be made.
    EXPECT_TRUE(s.Export.Asked.empty());
}

TEST(ImplSchemaRun, FailureDuringTheExportGoesToTheCallerAfterTheLogIsRead)
{
    TServicesScope s;
    auto g = BuildGrammar();
    // The file dialog is asked after the plug-in is loaded but before the first schema call, so
    // throwing here hits Build while the library is in use.
    struct TFailingExport : TExportDialogs {
        bool SaveFile(const TSaveFileRequest &, std::string &) override { throw EStreamError("dialog failed"); }
    } failing;
    SetExportDialogs(&failing);
    TLibraryInfoRec info;
    ASSERT_TRUE(IdentifyModule(kFakes + "/fake_alpha.so", info));
    {
        TInternalSchema schema(g.get());
        EXPECT_THROW(schema.Build(info), EStreamError);
        EXPECT_FALSE(schema.NotExported);
        EXPECT_TRUE(schema.Log.empty()); // the plug-in was asked, nothing had been sent
        // The library is released although Build was left by an exception.
        EXPECT_FALSE(TDynLib::IsLoaded(info.Path));
    }
    EXPECT_THROW(RunRelationalExport(g.get(), info), EStreamError);
    // RunRelationalExport passes this error on without a message of its own, unlike the load and
    // link failures, which it shows.
    EXPECT_TRUE(s.Dialogs.Shown.empty());
}

TEST(ImplSchemaRun, DefaultApplicationFromTheMemoryDatabaseGenerator)
{
    TServicesScope s;
    auto g = BuildGrammar();
    TTempDir dir;
    s.Export.Files = {dir.File("shop.mdf")};
    TLibraryInfoRec info;
    ASSERT_TRUE(IdentifyModule(kModules + "/KOMDRA1.so", info));
    const TRelationalRunResult r = RunRelationalExport(g.get(), info);
    EXPECT_EQ(s.Export.Asked.at(0).Title, "Save Memory Database File");
    EXPECT_EQ(r.OutputFile, dir.File("shop.mdf"));
    EXPECT_EQ(r.SpawnProgram, "VELMORIN.EXE");
    TFileStream stream(dir.File("shop.mdf"), fmOpenRead);
    // The file is read back through the database loader, so the test checks what a reader gets and
    // not the bytes on disk.
    std::unique_ptr<TMDataBase> db = LoadMemoryDatabase(stream);
    // The tables with their columns in position order, their rows and the expression type
    // templates with the placeholders of those positions.
    std::vector<std::string> tables;
    for (int16_t i = 0; i < db->TableCount(); ++i) {
        TMTable *t = db->Tables(i);
        std::string line = t->Name + ":";
        for (int16_t c = 0; c < t->ColumnCount(); ++c)
            line += " " + t->Columns(c)->Name;
        line += " rows " + std::to_string(t->RecordCount());
        // ExpressionTypes may be null, in which case the line ends after the row count.
        if (t->ExpressionTypes)
            for (int k = 0; k < t->ExpressionTypes->Templates.Count(); ++k)
                line += " " + t->ExpressionTypes->Templates.Strings(k);
        tables.push_back(line);
    }
    // The explicit lengths 39 and 63 keep the zero bytes of the placeholders. Country shows one
    // template: its second expression type names the missing role and was skipped.
    EXPECT_EQ(tables, (std::vector<std::string>{
                          std::string("Country: Code Name rows 2 'country \xFF\x00\x00'", 39),
                          std::string("Person lives: Nr Code Name rows 2 \"\xFF\x00\x00 named \xFF\x00\x02 lives in "
                                      "\xFF\x00\x01.\"",
                                      63)}));
}

TEST(ImplSchemaRun, OutputDirectoryChosenRefusedOrCancelled)
{
    TServicesScope s;
    auto g = BuildGrammar();
    TTempDir dir;
    TLibraryInfoRec info;
    ASSERT_TRUE(IdentifyModule(kFakes + "/fake_directory.so", info));
    // Chosen: handed over before the database name; the dialog starts in the export directory.
    s.Export.Directory = dir.Path;
    s.Export.Folders = {dir.Path};
    {
        TInternalSchema schema(g.get());
        schema.Build(info);
        ASSERT_GE(schema.Log.size(), 2u);
        EXPECT_EQ(schema.Log[0], "SETDIRECTORY " + dir.Path);
        EXPECT_EQ(schema.Log[1], "SETDATABASENAME shop data");
        // A plug-in that writes to a folder gets no file dialog and leaves OutputFile empty.
        EXPECT_TRUE(schema.OutputFile.empty());
        EXPECT_TRUE(s.Export.Asked.empty());
        EXPECT_EQ(s.Export.FolderStarts, std::vector<std::string>{dir.Path});
    }
    // An export directory that does not exist is not offered.
    s.Export.Directory = dir.File("gone");
    s.Export.FolderStarts.clear();
    s.Export.Folders = {dir.File("refused")};
    TRelationalRunResult r = RunRelationalExport(g.get(), info);
    EXPECT_EQ(s.Export.FolderStarts, std::vector<std::string>{""});
    // The plug-in's refusal ends the export with code -20. Calls had been logged by then, so the
    // question about the log file is added to the closing text.
    EXPECT_EQ(s.Texts(), (std::vector<std::string>{"Cannot create directory '" + dir.File("refused") + "'",
                                                   "Export failed (code -20).\rDo you want to save the log file?"}));
    // Cancelled.
    s.Dialogs.Shown.clear();
    // The one scripted folder was used up by the run before, so the dialog now answers Cancel.
    r = RunRelationalExport(g.get(), info);
    EXPECT_EQ(s.Texts(), std::vector<std::string>{"Export aborted by user."});
}
