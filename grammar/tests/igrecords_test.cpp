/*
 * Pins down how single grammar records are stored, copied, shown as text, validated and compared.
 * Stored rows are checked as hex against layouts written out by hand, so a changed field order or
 * width fails here before it can spoil existing files. The text tests create their records through
 * real tables, since column names and sizes come from there. The last part draws random records
 * and checks that the 64-bit order keys agree with Compare. The class registry is global and is
 * filled once by whichever test runs first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/fieldtext.h"
#include "engine/mdbexcept.h"
#include "grammar/igrecords.h"
#include "grammar/igtables.h"
#include "grammar/valuetexts.h"
#include "platform/stream.h"

namespace {

// ClassTypes is shared by the whole process, so the null test keeps a second test from registering
// the same classes again. The registry has to be created before the two registration calls.
void InitClasses()
{
    if (!ClassTypes) {
        InitClassTypes();
        RegisterMemDBClasses();
        RegisterGrammarClasses();
    }
}

// Uses upper-case digits because results are compared as text with the expected layouts, which are
// also upper case.
std::string Hex(const std::vector<uint8_t> &Bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (uint8_t b : Bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Lets the expected layouts separate their fields with blanks for reading.
std::string NoSpaces(const std::string &S)
{
    std::string r;
    for (char c : S)
        if (c != ' ')
            r += c;
    return r;
}

// Reads two digits per byte; a single digit left at the end is ignored.
std::vector<uint8_t> Bytes(const std::string &HexText)
{
    std::string h = NoSpaces(HexText);
    std::vector<uint8_t> v;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        v.push_back(uint8_t(std::stoi(h.substr(i, 2), nullptr, 16)));
    return v;
}

// Gives the record's row in hex, so a failed comparison shows which byte differs.
std::string Stored(TMRecord &R)
{
    TMemoryStream s;
    R.Store(s, false);
    return Hex(s.Data());
}

// Creates a record that belongs to no table, which is enough where column names and sizes are not
// needed.
template <class T> std::unique_ptr<TMRecord> Fresh()
{
    return std::unique_ptr<TMRecord>(CreateRecordOf<T>(nullptr));
}

// ---- stream form, computed field by field from the row layouts

struct StreamCase {
    const char *Name;
    TClassRef Class;
    // Null means the record is tested just as it was created, with its cleared values.
    std::function<void(TMRecord &)> Fill;
    const char *Expected;
};

// Wraps a function on a concrete record type so that the cases can share one signature. The cast
// is unchecked, so T must match the Class given in the same case.
template <class T> std::function<void(TMRecord &)> With(std::function<void(T &)> F)
{
    return [F](TMRecord &R) { F(static_cast<T &>(R)); };
}

// Strings are stored as a length byte and their characters, numbers low byte first. Nulls show as
// 01FF for a string, FF for a byte, FFFF for a 16-bit number and 01000080 for a 32-bit one, which
// is 0x80000001.
std::vector<StreamCase> StreamCases()
{
    return {
        {"cleared OTFT", &TIntOFType::ClassInfo, nullptr,
         "01FF 01FF 00 FF FF 01FF 0000 0000 FF FF 01FF 00 01000080"},
        {"OTFT", &TIntOFType::ClassInfo, With<TIntOFType>([](TIntOFType &r) {
             // "Person" becomes 06 and its six characters, the length 20 becomes 1400, and the
             // sync link 0x01020304 becomes 04030201. An empty comment is stored as 00, unlike a
             // null one, which is 01FF.
             r.SetValues("Person", ofkLabelType, 1, 0, "char", 20, 2);
             r.Alias = "P";
             r.Reducable = 0;
             r.Comment = "";
             r.Status = 7;
             r.SyncLink = 0x01020304;
         }),
         "06 506572736F6E 01 50 03 01 00 04 63686172 1400 0200 00 FF 00 07 04030201"},
        {"role", &TIntRole::ClassInfo, With<TIntRole>([](TIntRole &r) {
             // Fact type 2, position 1 is the number 0x00020001 and is stored as 01000200. The
             // sync link -2 shows that negative values are stored in two's complement, FEFFFFFF.
             r.RoleNo = MakeRoleNumber(2, 1);
             r.SetValues("F", "O", NullString, cftPostfix);
             r.Optional = 1;
             r.Groupable = 0;
             r.SyncLink = -2;
             r.IsSubtypeRole = 0;
         }),
         "01000200 0146 014F 01FF 02 01FF 01 00 FF FF 01FF 00 FEFFFFFF 00"},
        {"expression type", &TIntExpRel::ClassInfo,
         With<TIntExpRel>([](TIntExpRel &r) { r.SetValues(0x8003, "X", 0); }), "0380 0158 00"},
        {"text part", &TIntExpPart::ClassInfo,
         With<TIntExpPart>([](TIntExpPart &r) { r.SetValues(2, 1, NullRoleNumber, "is"); }), "0200 01 01000080 026973"},
        {"substitution rule", &TIntSubstRule::ClassInfo,
         With<TIntSubstRule>([](TIntSubstRule &r) { r.SetValues(0x8001, 0x00010002, 5); }), "0180 02000100 0500"},
        {"population cell", &TIntPopulationPart::ClassInfo,
         With<TIntPopulationPart>([](TIntPopulationPart &r) { r.SetValues(0x10000, 3, 0xFFFF, "a b"); }),
         "00000100 0300 FFFF 03612062"},
        {"UC", &TIntUC::ClassInfo, With<TIntUC>([](TIntUC &r) {
             r.SetValues(1, 1);
             r.Comment = "c";
         }),
         "0100 01 FF 0163"},
        {"UC role", &TIntUCPart::ClassInfo, With<TIntUCPart>([](TIntUCPart &r) { r.SetValues(0x1234, 0x30000); }),
         "3412 00000300"},
        {"TC", &TIntMRC::ClassInfo, With<TIntMRC>([](TIntMRC &r) { r.SetValues(2); }), "0200 01FF"},
        {"TC role", &TIntMRCPart::ClassInfo, With<TIntMRCPart>([](TIntMRCPart &r) { r.SetValues(3, 0x10001); }),
         "0300 01000100"},
        {"SC", &TIntSC::ClassInfo, With<TIntSC>([](TIntSC &r) {
             r.SetValues(4);
             r.Comment = "";
         }),
         "0400 00"},
        {"SC pair", &TIntSCPart::ClassInfo,
         With<TIntSCPart>([](TIntSCPart &r) { r.SetValues(1, 0x10000, 0x20000); }), "0100 00000100 00000200"},
        {"VC", &TIntVC::ClassInfo, With<TIntVC>([](TIntVC &r) { r.SetValues(5, "L"); }), "0500 014C 01FF"},
        {"VC value", &TIntVCPart::ClassInfo, With<TIntVCPart>([](TIntVCPart &r) { r.SetValues(6, "v"); }),
         "0600 0176"},
        {"cleared open expression", &TIntOpenExpPart::ClassInfo, nullptr,
         "FFFF FFFF FFFF FFFF FF FF 01FF FFFF 01000080 01FF 01FF FF FF"},
        {"cache item", &TIntExpCacheItem::ClassInfo,
         With<TIntExpCacheItem>([](TIntExpCacheItem &r) { r.SetValues(0x8001, 0, 7); }), "0180 00 0700"},
        {"registry entry", &TIntRegistryEntry::ClassInfo, With<TIntRegistryEntry>([](TIntRegistryEntry &r) {
             r.SetValues("Main_GLRTouched");
             r.EntryValue = "No";
         }),
         "0F 4D61696E5F474C52546F7563686564 02 4E6F"},
    };
}

TEST(IgRecords, StreamFormRoundTripCloneAndTruncation)
{
    InitClasses();
    for (const StreamCase &c : StreamCases()) {
        SCOPED_TRACE(c.Name);
        // Creates the record from its class reference alone, so the test body needs no code for
        // single record types.
        std::unique_ptr<TMRecord> r = TMRecord::CreateOf(c.Class, nullptr);
        if (c.Fill)
            c.Fill(*r);
        const std::string expected = NoSpaces(c.Expected);
        EXPECT_EQ(Stored(*r), expected);

        // Loading reads exactly the row and stores it back unchanged.
        auto *cls = static_cast<const TMRecordClass *>(c.Class);
        const std::vector<uint8_t> row = Bytes(expected);
        TReadOnlyMemoryStream in(row.data(), row.size());
        std::unique_ptr<TMBase> loaded(cls->Load(in, nullptr, false));
        auto &back = static_cast<TMRecord &>(*loaded);
        // The stream must be used up exactly. Reading a byte too few or too many would shift the
        // rows that follow in a table.
        EXPECT_EQ(in.Position(), in.Size());
        EXPECT_EQ(back.State, 0);
        EXPECT_EQ(Stored(back), expected);
        // Equal bytes are not enough; the loaded record must also compare as equal on each of the
        // key numbers 0 to 4, or it could not be found again.
        for (int16_t k = 0; k < 5; ++k)
            EXPECT_EQ(back.Compare(r.get(), k), 0);

        std::unique_ptr<TMRecord> copy = r->Clone();
        EXPECT_EQ(copy->ClassType(), c.Class);
        EXPECT_EQ(Stored(*copy), expected);
        // Starts from a cleared record, so a field that Assign missed would show up as a null in
        // the hex text.
        std::unique_ptr<TMRecord> target = TMRecord::CreateOf(c.Class, nullptr);
        target->Assign(*r);
        EXPECT_EQ(Stored(*target), expected);

        // A row cut short raises the stream error.
        std::vector<uint8_t> shortRow = Bytes(expected);
        // Dropping one byte hits the last field, whatever its type, and Load must raise instead of
        // returning a half-filled record.
        shortRow.pop_back();
        TReadOnlyMemoryStream cut(shortRow.data(), shortRow.size());
        EXPECT_THROW(std::unique_ptr<TMBase>(cls->Load(cut, nullptr, false)), EStreamError);
    }
}

TEST(IgRecords, LoadCutsStringsLongerThanTheCapacityAndKeepsItsPlace)
{
    InitClasses();
    // A UC comment holds 255 characters; a VC label type only 60: a stored 70-character LOT is cut
    // and the comment after it is still read from the right place.
    std::vector<uint8_t> row = {0x05, 0x00, 70};
    row.insert(row.end(), 70, uint8_t('x'));
    row.insert(row.end(), {0x02, 'o', 'k'});
    TReadOnlyMemoryStream in(row.data(), row.size());
    std::unique_ptr<TMBase> loaded(TIntVC::Load(in, nullptr, false));
    auto &vc = static_cast<TIntVC &>(*loaded);
    EXPECT_EQ(vc.LOT, std::string(60, 'x'));
    EXPECT_EQ(vc.Comment, "ok");
}

TEST(IgRecords, AssignLeavesTheEngineFieldsAlone)
{
    TIntUC a, b;
    a.SetValues(3, 1);
    // State and RecNo are set on the source to show that Assign copies the grammar fields only. A
    // copy that took them over would claim the place of another record in a table.
    a.State = 1;
    a.RecNo = 9;
    b.Assign(a);
    EXPECT_EQ(b.UCNo, 3);
    EXPECT_EQ(b.State, 0);
    EXPECT_EQ(b.RecNo, 0);
    TIntSC other;
    // Assign accepts only a record of a fitting class; a UC cannot take its values from an SC.
    EXPECT_THROW(b.Assign(other), EMemDBCoreError);
}

TEST(IgRecords, ClearAndZeroFields)
{
    auto r = Fresh<TIntRole>();
    auto &role = static_cast<TIntRole &>(*r);
    // Clearing does not make all fields null: Status and ColumnFixType start at 0, while Optional
    // starts at 255.
    EXPECT_EQ(role.RoleNo, NullRoleNumber);
    EXPECT_EQ(role.Status, 0);
    EXPECT_EQ(role.ColumnFixType, 0);
    EXPECT_EQ(role.Optional, 255);
    EXPECT_EQ(role.PartOfFT, NullString);
    // Differs from clearing in that no field is null afterwards, which matters for the
    // required-field check on key records further down.
    role.ZeroFields();
    // Zeros and empty strings (length 0), not the null values.
    EXPECT_EQ(Stored(role), NoSpaces("00000000 00 00 00 00 00 00 00 00 00 00 00 00000000 00"));
    auto t = Fresh<TIntOFType>();
    auto &ot = static_cast<TIntOFType &>(*t);
    EXPECT_EQ(ot.Kind, 0);
    EXPECT_EQ(ot.Length, 0);
    EXPECT_EQ(ot.Status, 0);
}

// ---- field texts, on records of real tables so that the column names and sizes apply

class IgRecordTexts : public ::testing::Test {
protected:
    // GoogleTest calls SetUp after the fixture is constructed, so the tables declared below
    // already exist when the classes are registered.
    void SetUp() override { InitClasses(); }
    // The tables stand alone with a null database. Their numbers are the ones used in a grammar,
    // and the cases below refer to them by these numbers.
    TIntOFTypes ofTypes{0, "OTFT", nullptr, &TIntOFType::ClassInfo};
    TIntRoles roles{1, "Role", nullptr, &TIntRole::ClassInfo};
    TIntExpParts expParts{3, "Expression Part", nullptr, &TIntExpPart::ClassInfo};
    TIntPopulation population{5, "Population", nullptr, &TIntPopulationPart::ClassInfo};
    TIntUCs ucs{6, "UC", nullptr, &TIntUC::ClassInfo};
    TIntOpenExps openExps{14, "Open Expression Table", nullptr, &TIntOpenExpPart::ClassInfo};
    TIntExpCacheItems cache{15, "Expression Cache Table", nullptr, &TIntExpCacheItem::ClassInfo};
    TIntRegistry registry{16, "Registry Table", nullptr, &TIntRegistryEntry::ClassInfo};
};

struct TextCase {
    const char *Name;
    int Table; // 0 OTFT, 1 role, 3 expression part, 5 population, 6 UC, 14 open expression, 15 cache
    int16_t Column;
    std::string Text;
    bool Accepted;
    // Checked for refused texts too, because a refused text still changes the field.
    std::string Shown; // GetFieldText afterwards
};

TEST_F(IgRecordTexts, ConversionTable)
{
    const std::string dot(1, char(183));
    bool ok = true;
    // Computed rather than written out: a refused code still leaves a converted value in the
    // record, and this is how that value is shown.
    const std::string refusedCodeText = ExpCodeToText(TextToExpCode("Q3", ok), false);
    // A value equal to a field's null is refused, such as 255 for a byte, 65535 for 16 bits or
    // -2147483647 for a sync link. Larger numbers first lose their high bits, so 257 gives 1 and
    // 65543 gives 7, and neither is refused. The cache level skips the null test: 300 gives 300 -
    // 256 = 44 and 255 stays. The label of 79 letters, a blank and "b" is cut to 80 characters
    // before conversion, so the blank survives as a dot and the "b" is lost.
    const std::vector<TextCase> cases = {
        {"Yes/No lower-case y", 0, 3, "y", true, "Yes"},
        {"Yes/No word", 0, 3, "no", true, "No"},
        {"Yes/No empty is null", 0, 3, "", true, ""},
        {"Yes/No other word", 0, 3, "maybe", false, ""},
        {"kind letter", 0, 2, "l", true, "L"},
        {"kind bad letter", 0, 2, "X", false, ""},
        {"length empty gives 0", 0, 6, "", true, "0"},
        {"length 65535 refused", 0, 6, "65535", false, "65535"},
        {"string cut to Size", 0, 0, std::string(50, 'n'), true, std::string(40, 'n')},
        {"string empty is null", 0, 1, "", true, ""},
        {"sync link largest", 0, 12, "2147483646", true, "2147483646"},
        {"sync link null marker refused", 0, 12, "-2147483647", false, ""},
        {"sync link not a number", 0, 12, "12a", false, "0"},
        {"status is a byte number", 0, 11, "254", true, "254"},
        {"byte 255 refused", 0, 11, "255", false, ""},
        {"byte keeps the low 8 bits", 0, 11, "257", true, "1"},
        {"role number", 1, 0, "2.1", true, "2.1"},
        {"role number empty", 1, 0, "", true, ""},
        {"column fix type word", 1, 4, "post", true, "Postfix"},
        {"column fix type never fails", 1, 4, "zzz", true, ""},
        {"expression code", 3, 0, "F3", true, "F3"},
        {"expression code refused", 3, 0, "Q3", false, refusedCodeText},
        {"part text dotted", 3, 3, "a" + dot + "b", true, "a" + dot + "b"},
        {"16-bit 65535 refused", 5, 1, "65535", false, ""},
        {"16-bit negative wraps", 5, 1, "-2", true, "65534"},
        {"16-bit keeps the low 16 bits", 5, 1, "65543", true, "7"},
        {"16-bit empty is null", 5, 1, "", true, ""},
        {"16-bit hexadecimal", 5, 1, "$10", true, "16"},
        {"dotted label cut to Size first", 5, 3, std::string(79, 'a') + " b", true, std::string(79, 'a') + dot},
        {"UC primary", 6, 1, "YES", true, "Yes"},
        {"raw text kept as typed", 14, 9, "", true, ""},
        {"raw text cut to 255", 14, 10, std::string(300, 'r'), true, std::string(255, 'r')},
        {"cache level without range check", 15, 1, "300", true, "44"},
        {"cache level null shows the number", 15, 1, "255", true, "255"},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TMTable *table = nullptr;
        switch (c.Table) {
        case 0: table = &ofTypes; break;
        case 1: table = &roles; break;
        case 3: table = &expParts; break;
        case 5: table = &population; break;
        case 6: table = &ucs; break;
        case 14: table = &openExps; break;
        default: table = &cache; break;
        }
        // Created by the table, because the column name in the error message and the size used for
        // cutting come from it.
        std::unique_ptr<TMRecord> r = table->NewRecord();
        if (c.Accepted) {
            EXPECT_NO_THROW(r->SetFieldText(c.Column, c.Text));
        } else {
            try {
                r->SetFieldText(c.Column, c.Text);
                // Reached only if no exception came; without it a wrongly accepted text could go
                // unnoticed.
                ADD_FAILURE() << "accepted";
            } catch (const EMemDBConversionViolation &e) {
                // The message quotes the text as typed, not the converted value, and separates its
                // two parts with a carriage return.
                EXPECT_EQ(std::string(e.what()), "Field '" + table->ColumnName(c.Column) +
                                                     "' has an invalid value\r(value = '" + c.Text + "').");
            }
        }
        EXPECT_EQ(r->GetFieldText(c.Column), c.Shown);
    }
}

TEST_F(IgRecordTexts, DottedLabelsRawNullsAndUnknownColumns)
{
    auto cell = population.NewRecord();
    auto &p = static_cast<TIntPopulationPart &>(*cell);
    // A blank in a label is shown as character 183 and turned back when the text is set, so
    // showing and setting again must not change the label.
    p.Label = "big red";
    EXPECT_EQ(p.GetFieldText(3), std::string("big") + char(183) + "red");
    p.SetFieldText(3, p.GetFieldText(3));
    EXPECT_EQ(p.Label, "big red");

    auto entry = registry.NewRecord();
    // The registry value is shown raw: its null appears as character 255 instead of an empty text.
    // Setting an empty text stores an empty string, not the null.
    EXPECT_EQ(entry->GetFieldText(1), std::string(1, char(255)));
    entry->SetFieldText(1, "");
    EXPECT_EQ(static_cast<TIntRegistryEntry &>(*entry).EntryValue, "");

    // The cell has columns 0 to 3. Reading 4 or -1 gives an empty text, and writing column 4 is
    // ignored, so the stored row has to stay the same.
    const std::string before = Stored(p);
    EXPECT_EQ(p.GetFieldText(4), "");
    EXPECT_EQ(p.GetFieldText(-1), "");
    p.SetFieldText(4, "x");
    EXPECT_EQ(Stored(p), before);
}

TEST_F(IgRecordTexts, RefusedTextsLeaveTheConvertedValue)
{
    auto r = ofTypes.NewRecord();
    auto &ot = static_cast<TIntOFType &>(*r);
    // Given a real value first, to show that a refused text does not leave the old one in place.
    ot.Derivable = 1;
    EXPECT_THROW(ot.SetFieldText(3, "maybe"), EMemDBConversionViolation);
    EXPECT_EQ(ot.Derivable, 255);

    auto c = population.NewRecord();
    auto &cell = static_cast<TIntPopulationPart &>(*c);
    EXPECT_THROW(cell.SetFieldText(1, "65535"), EMemDBConversionViolation);
    // The conversion result is stored before the refusal: 65535 leaves the null, and the
    // unreadable "12x" leaves 0. Code that catches the exception must restore the field itself if
    // it needs the old value.
    EXPECT_EQ(cell.TupleNo, 0xFFFF);
    EXPECT_THROW(cell.SetFieldText(1, "12x"), EMemDBConversionViolation);
    EXPECT_EQ(cell.TupleNo, 0);
}

TEST_F(IgRecordTexts, CacheLevelRaisesTheIntegerConversionError)
{
    auto r = cache.NewRecord();
    try {
        // This column raises the plain integer conversion error, not the one that names the field,
        // so a handler for the database error alone would miss it. Here an empty text is an error
        // too, not a null.
        r->SetFieldText(1, "abc");
        ADD_FAILURE() << "accepted";
    } catch (const EConvertError &e) {
        EXPECT_EQ(std::string(e.what()), "'abc' is not a valid integer value");
    }
    EXPECT_THROW(r->SetFieldText(1, ""), EConvertError);
}

// ---- required fields

TEST_F(IgRecordTexts, ValidateReportsTheLowestMissingColumn)
{
    // Expects the check to fail and to name exactly this column, so the order of the checks is
    // tested along with the fact that they run.
    auto expectMissing = [](TMRecord &R, const std::string &Column) {
        try {
            R.Validate(true); // the check runs whatever SkipChecks says
            ADD_FAILURE() << "valid";
        } catch (const EMemDBPatternViolation &e) {
            EXPECT_EQ(std::string(e.what()), "Field '" + Column + "' is required.");
        }
    };
    auto uc = ucs.NewRecord();
    expectMissing(*uc, "UC No.");
    // Zero counts as a value, so the check moves on to the next required column. The comment is
    // still null below, where the record passes, so it is not required.
    static_cast<TIntUC &>(*uc).UCNo = 0;
    expectMissing(*uc, "Primary?");
    static_cast<TIntUC &>(*uc).Primary = 0;
    EXPECT_NO_THROW(uc->Validate(false));

    auto part = expParts.NewRecord();
    // Nothing has been filled in, so the first column is the one reported.
    expectMissing(*part, "Exp");

    auto ot = ofTypes.NewRecord();
    static_cast<TIntOFType &>(*ot).Name = "A";
    expectMissing(*ot, "Type");
    static_cast<TIntOFType &>(*ot).Kind = ofkFactType;
    EXPECT_NO_THROW(ot->Validate(false));

    auto node = openExps.NewRecord();
    // A cleared open expression passes although most of its fields are null; it has no required
    // column.
    EXPECT_NO_THROW(node->Validate(false));

    auto entry = registry.NewRecord();
    expectMissing(*entry, "Entry Name");

    // Key records hold zeros and empty strings, which are not null.
    auto key = roles.NewRecord();
    key->ZeroFields();
    EXPECT_NO_THROW(key->Validate(false));
}

// ---- comparisons

TEST(IgRecords, KeyComparisons)
{
    TIntOFType a, b;
    a.Name = "Person";
    b.Name = "PERSON";
    // Names compare without regard to case, so these two count as the same key.
    EXPECT_EQ(a.Compare(&b, 0), 0);
    b.Name = "persons";
    EXPECT_EQ(a.Compare(&b, 0), -1);
    a.SyncLink = 1;
    b.SyncLink = 2;
    // Sync links sort from high to low: 1 against 2 gives 1, so the record with the larger link
    // comes first.
    EXPECT_EQ(a.Compare(&b, 1), 1); // descending

    TIntRole r1, r2;
    // As a signed number this null is -2147483647, below the role numbers used here.
    r1.RoleNo = NullRoleNumber;
    r2.RoleNo = MakeRoleNumber(1, 0);
    EXPECT_EQ(r1.Compare(&r2, 0), -1); // the null role number sorts first
    r1.PartOfFT = "b";
    r2.PartOfFT = "B";
    r1.PlayedByOT = "x";
    r2.PlayedByOT = "y";
    EXPECT_EQ(r1.Compare(&r2, 1), -1);
    EXPECT_EQ(r1.Compare(&r2, 4), -1);
    EXPECT_EQ(r2.Compare(&r1, 2), 1);

    TIntExpRel e1, e2;
    e1.Code = 0x8001;
    e2.Code = 0x0002;
    // Codes compare as unsigned numbers. Read as signed, 0x8001 would be negative and sort before
    // 2.
    EXPECT_EQ(e1.Compare(&e2, 0), 1); // fact type expressions sort after object type expressions

    TIntVCPart v1, v2;
    v1.VCNo = v2.VCNo = 1;
    v1.Label = "a";
    v2.Label = "B";
    EXPECT_EQ(v1.Compare(&v2, 0), 1); // case-sensitive, by character code

    TIntRegistryEntry g1, g2;
    g1.EntryName = "\xE9";
    g2.EntryName = "z";
    // The character E9 is 233 and "z" is 122. With signed characters E9 would be -23 and the order
    // would turn round.
    EXPECT_EQ(g1.Compare(&g2, 0), 1); // unsigned characters

    TIntUCPart u1, u2;
    u1.UCNo = 0xFFFF;
    u2.UCNo = 1;
    // Unlike the null role number, which sorts first, the 16-bit null is the largest unsigned
    // value.
    EXPECT_EQ(u1.Compare(&u2, 0), 1); // the null 16-bit value sorts last
}

TEST(IgRecords, SetValuesCutsStrings)
{
    TIntOFType ot;
    ot.Comment = "kept";
    // Both strings are over the limit of 60 and are cut without an error. The comment is not among
    // the arguments, so it must keep its earlier text.
    ot.SetValues(std::string(70, 'n'), ofkFactType, 0, 1, std::string(61, 'd'), 5, 1);
    EXPECT_EQ(ot.Name.size(), 60u);
    EXPECT_EQ(ot.DataType.size(), 60u);
    EXPECT_EQ(ot.Comment, "kept");
    TIntExpPart part;
    part.SetValues(1, 1, NullRoleNumber, std::string(250, 't'));
    EXPECT_EQ(part.Text.size(), 200u);
}

} // namespace

// Where a record gives an order key, two records' keys must order exactly as Compare does.
namespace {
// Half the draws come from the edge values around the null, the sign change and the 16-bit border,
// the others from -2 to 2. The small range makes ties and neighbours frequent.
int32_t AnyLong(std::mt19937 &rng)
{
    static const int32_t edge[] = {int32_t(0x80000001), int32_t(0x80000000), -1, 0, 1, 2, 0x7FFFFFFF, 0x10000};
    return rng() % 2 ? edge[rng() % 8] : int32_t(rng() % 5) - 2;
}
// Mixes small numbers with values around the sign bit and the null 0xFFFF, where a signed
// comparison would give a different order from an unsigned one.
uint16_t AnyWord(std::mt19937 &rng)
{
    static const uint16_t edge[] = {0, 1, 2, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF};
    return edge[rng() % 8];
}
// Gives the null 255 in about a third of the draws and otherwise 0, 1 or 2.
uint8_t AnyByte(std::mt19937 &rng) { return uint8_t(rng() % 3 == 0 ? 255 : rng() % 3); }

// Fill sets the fields that may take part in a key. For each pair of records and each key number,
// the order of the two 64-bit keys has to match the sign of Compare, including equality.
template <class R, class F> void CheckOrderKeys(const char *Name, F Fill)
{
    SCOPED_TRACE(Name);
    // The fixed seed repeats the same records on each run, so the index in a failure message can
    // be used to find the pair again.
    std::mt19937 rng(7);
    for (int i = 0; i < 3000; ++i) {
        R a, b;
        Fill(a, rng);
        Fill(b, rng);
        // Two independent records rarely agree in several fields, so about a quarter of the pairs
        // are made equal on purpose.
        if (rng() % 4 == 0)
            b.Assign(a); // equal keys too
        for (int16_t keyNo = 0; keyNo < 5; ++keyNo) {
            uint64_t ka = 0, kb = 0;
            const bool ga = a.OrderKey(keyNo, ka), gb = b.OrderKey(keyNo, kb);
            // Whether a key exists must depend on the key number and not on the field values;
            // otherwise keys and Compare results would be mixed within one order.
            ASSERT_EQ(ga, gb) << "key " << keyNo;
            if (!ga)
                continue;
            const int c = a.Compare(&b, keyNo);
            const int k = ka < kb ? -1 : (ka > kb ? 1 : 0);
            // Only the sign of Compare counts, so its result is reduced to -1, 0 or 1 first. Equal
            // keys for records that Compare tells apart fail as well.
            ASSERT_EQ(c < 0 ? -1 : (c > 0 ? 1 : 0), k) << "key " << keyNo << " at " << i;
        }
    }
}
} // namespace

TEST(IgRecords, OrderKeysOrderAsCompareDoes)
{
    // In this and the following calls only numeric fields are filled; strings keep their cleared
    // value and are equal in both records. A numeric field added to an order key has to be filled
    // here too, or its effect on the order goes untested.
    CheckOrderKeys<TIntOFType>("OFType", [](TIntOFType &r, std::mt19937 &g) { r.SyncLink = AnyLong(g); });
    CheckOrderKeys<TIntRole>("Role", [](TIntRole &r, std::mt19937 &g) {
        r.RoleNo = AnyLong(g);
        r.SyncLink = AnyLong(g);
    });
    CheckOrderKeys<TIntExpRel>("ExpRel", [](TIntExpRel &r, std::mt19937 &g) { r.Code = AnyWord(g); });
    // The part number lies between two wider fields, so a wrong shift or overlap when the fields
    // are packed into one key would show as a wrong order.
    CheckOrderKeys<TIntExpPart>("ExpPart", [](TIntExpPart &r, std::mt19937 &g) {
        r.Code = AnyWord(g);
        r.PartNo = AnyByte(g);
        r.Role = AnyLong(g);
    });
    CheckOrderKeys<TIntSubstRule>("SubstRule", [](TIntSubstRule &r, std::mt19937 &g) {
        r.Code = AnyWord(g);
        r.Role = AnyLong(g);
        r.OTECode = AnyWord(g);
    });
    CheckOrderKeys<TIntPopulationPart>("PopulationPart", [](TIntPopulationPart &r, std::mt19937 &g) {
        r.Role = AnyLong(g);
        r.TupleNo = AnyWord(g);
        r.RefTupleNo = AnyWord(g);
    });
    CheckOrderKeys<TIntUC>("UC", [](TIntUC &r, std::mt19937 &g) { r.UCNo = AnyWord(g); });
    CheckOrderKeys<TIntUCPart>("UCPart", [](TIntUCPart &r, std::mt19937 &g) {
        r.UCNo = AnyWord(g);
        r.Role = AnyLong(g);
    });
    CheckOrderKeys<TIntMRC>("MRC", [](TIntMRC &r, std::mt19937 &g) { r.TCNo = AnyWord(g); });
    CheckOrderKeys<TIntMRCPart>("MRCPart", [](TIntMRCPart &r, std::mt19937 &g) {
        r.TCNo = AnyWord(g);
        r.Role = AnyLong(g);
    });
    CheckOrderKeys<TIntSC>("SC", [](TIntSC &r, std::mt19937 &g) { r.SCNo = AnyWord(g); });
    CheckOrderKeys<TIntSCPart>("SCPart", [](TIntSCPart &r, std::mt19937 &g) {
        r.SCNo = AnyWord(g);
        r.FromRole = AnyLong(g);
        r.ToRole = AnyLong(g);
    });
    CheckOrderKeys<TIntVC>("VC", [](TIntVC &r, std::mt19937 &g) { r.VCNo = AnyWord(g); });
    CheckOrderKeys<TIntOpenExpPart>("OpenExpPart", [](TIntOpenExpPart &r, std::mt19937 &g) {
        r.RecordNo = AnyWord(g);
        r.ParentRecordNo = AnyWord(g);
        r.VariableNo = AnyWord(g);
    });
    // The level may be 255 here, so the null byte is also tested as part of a combined key.
    CheckOrderKeys<TIntExpCacheItem>("ExpCacheItem", [](TIntExpCacheItem &r, std::mt19937 &g) {
        r.Code = AnyWord(g);
        r.Level = AnyByte(g);
        r.ExpType = AnyWord(g);
    });
}
