/*
 * Supplies a ready-made database for tests: a record class with streaming, comparing, text access
 * and validation, a two-table schema, and helpers that create, insert and print records. Both
 * tables share the record class, so a record consults its Table pointer where their behavior
 * differs. Missing values are special values in the fields themselves, which read as empty text
 * and are set by empty text. Services have to be initialized before classes are looked up or
 * stations used.
 */
#include "support/mdbfixture.h"

#include <charconv>

#include "engine/radio.h"
#include "engine/streamhelpers.h"
#include "platform/binio.h"
#include "platform/stream.h"

using namespace binio;

// Differs from the empty string on purpose: Clear and empty input store this value, while a newly
// constructed record has an empty Name. Validate refuses both.
const std::string FixNullString(1, char(255));
const TMRecordClass TFixRecord::ClassInfo("TFixRecord", &TMRecord::ClassInfo, &TFixRecord::Load,
                                          &CreateRecordOf<TFixRecord>);

namespace {
// Compares instead of subtracting, because FixNullLong lies next to the smallest int32 and a
// difference with it could overflow.
int Cmp(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

std::string LongText(int32_t v) { return v == FixNullLong ? std::string() : std::to_string(v); }

void SetLong(int32_t &Field, const std::string &Text, const std::string &Column)
{
    if (Text.empty()) {
        Field = FixNullLong;
        return;
    }
    int32_t v = 0;
    auto [p, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), v);
    // The whole text has to be a number in range. "12a" parses as 12 but stops at the a, and
    // from_chars also refuses leading spaces and a plus sign. Field is assigned only after this
    // check.
    if (ec != std::errc() || p != Text.data() + Text.size())
        RaiseConversionViolation(Text, Column);
    Field = v;
}
} // namespace

TMBase *TFixRecord::Load(TStream &Stream, TMBase *Owner, bool)
{
    // The smart pointer frees the record if one of the reads raises; on success the caller takes
    // ownership.
    auto r = std::make_unique<TFixRecord>();
    // Table becomes null when the owner is not a table, and Compare allows for that.
    r->Table = dynamic_cast<TMTable *>(Owner);
    r->Id = ReadI32(Stream);
    StreamReadString(r->Name, Stream);
    r->Grp = ReadI32(Stream);
    r->Parent = ReadI32(Stream);
    r->Flag = ReadU8(Stream);
    return r.release();
}

void TFixRecord::Store(TStream &Stream, bool)
{
    // Order and widths must match Load exactly. A record named "Ann" takes 4 + (1 + 3) + 4 + 4 + 1
    // = 17 bytes.
    WriteI32(Stream, Id);
    StreamWriteString(Name, Stream);
    WriteI32(Stream, Grp);
    WriteI32(Stream, Parent);
    WriteU8(Stream, Flag);
}

int16_t TFixRecord::Compare(const TMBase *Key, int16_t KeyNo) const
{
    // The cast is unchecked, so Key has to be a TFixRecord.
    auto *k = static_cast<const TFixRecord *>(Key);
    switch (KeyNo) {
    case 0:
        return int16_t(Cmp(Id, k->Id));
    case 1:
        // Key 1 means Parent in table number 1 and Grp elsewhere, also for a record without a
        // table. The table of this record decides, not that of Key.
        return int16_t(Table && Table->Number == 1 ? Cmp(Parent, k->Parent) : Cmp(Grp, k->Grp));
    case 2:
        return int16_t(CompareTextUpper(Name, k->Name));
    case 3:
        return int16_t(Cmp(Grp, k->Grp));
    default:
        RaiseInternalDatabaseError();
    }
}

// The number has to sort records the same way as Compare does for that key. When the result is
// false, Key is left untouched.
bool TFixRecord::OrderKey(int16_t KeyNo, uint64_t &Key) const
{
    switch (KeyNo) {
    case 0:
        Key = OrderOf(Id);
        return true;
    case 3:
        Key = OrderOf(Grp);
        return true;
    default:
        return false;
    }
}

std::string TFixRecord::GetFieldText(int16_t Column) const
{
    switch (Column) {
    case 0:
        return LongText(Id);
    case 1:
        return Name == FixNullString ? std::string() : Name;
    case 2:
        return LongText(Grp);
    case 3:
        return LongText(Parent);
    case 4:
        return Flag == 255 ? std::string() : std::to_string(Flag);
    default:
        RaiseRecordNotFound();
    }
}

void TFixRecord::SetFieldText(int16_t Column, const std::string &Text)
{
    switch (Column) {
    case 0:
        SetLong(Id, Text, "Id");
        break;
    case 1:
        // Longer names are cut to 20 characters, the width given to the column, without an error.
        Name = Text.empty() ? FixNullString : CutString(Text, 20);
        break;
    case 2:
        SetLong(Grp, Text, "Grp");
        break;
    case 3:
        SetLong(Parent, Text, "Parent");
        break;
    case 4:
        // Empty text means no value, stored as 255. Otherwise just "0" and "1" are taken; "2" or
        // "01" is a conversion violation.
        if (Text.empty())
            Flag = 255;
        else if (Text == "0" || Text == "1")
            Flag = uint8_t(Text[0] - '0');
        else
            RaiseConversionViolation(Text, "Flag");
        break;
    default:
        RaiseRecordNotFound();
    }
}

std::unique_ptr<TMRecord> TFixRecord::Clone() const { return std::make_unique<TFixRecord>(*this); }

// Copies the five columns and leaves Table alone, so the target stays with its own table. Source
// must be a TFixRecord.
void TFixRecord::Assign(const TMRecord &Source)
{
    auto &s = static_cast<const TFixRecord &>(Source);
    Id = s.Id;
    Name = s.Name;
    Grp = s.Grp;
    Parent = s.Parent;
    Flag = s.Flag;
}

void TFixRecord::Validate(bool SkipChecks)
{
    if (SkipChecks)
        return;
    if (Name == FixNullString || Name.empty())
        RaiseFieldRequired("Name");
    TMSearchObj search;
    // search remembers the position between calls, so each pass gets the next relation in which
    // this table is the child. Table 0 has none, and its records skip the loop.
    while (TMTableRelation *rel = Table->Database->FindRelation(search, Table->Number)) {
        TMTable *parent = Table->Database->Tables(rel->ParentTable);
        // A temporary search key: Id and Table are enough to find a parent by its Id. An unset
        // Parent gets no exception, as FixNullLong is looked up like any other value.
        TFixRecord key;
        key.Table = parent;
        key.Id = Parent;
        int16_t pos;
        if (!parent->Find(&key, pos))
            RaiseReferenceViolation("Parent", LongText(Parent), parent);
    }
}

void TFixRecord::Clear()
{
    Id = FixNullLong;
    Name = FixNullString;
    Grp = FixNullLong;
    Parent = FixNullLong;
    Flag = 255;
}

TFixDatabase::TFixDatabase()
{
    Name = "Fixture";
    // Table numbers matter beyond this loop: Compare tests for number 1 and the relation refers to
    // 1 and 0.
    for (int16_t t = 0; t < 2; ++t) {
        auto table = std::make_unique<TMTable>(t, t == 0 ? "Parent" : "Child", this, &TFixRecord::ClassInfo);
        table->AddColumn(std::make_unique<TMColumn>(0, ctCustom, "Id", "Id", false, false, true, true, false, 6, 0, 0, false));
        table->AddColumn(std::make_unique<TMColumn>(1, ctCustom, "Name", "Name", false, false, true, true, false, 20, 20, 0, true));
        table->AddColumn(std::make_unique<TMColumn>(2, ctCustom, "Grp", "Group", true, false, true, true, false, 6, 0, 0, false));
        table->AddColumn(std::make_unique<TMColumn>(3, ctCustom, "Parent", "Parent", true, false, true, t == 1, false, 6, 0, 0, false));
        table->AddColumn(std::make_unique<TMColumn>(4, ctCustom, "Flag", "Flag", true, false, true, false, false, 1, 0, 0, false));
        // Index numbers are the key numbers handed to Compare, so a new index needs a matching
        // case there.
        table->AddIndex(std::make_unique<TMIndex>(0, "ById", true, true));
        if (t == 0) {
            table->AddIndex(std::make_unique<TMIndex>(1, "ByGroup", false, true));
            table->AddIndex(std::make_unique<TMIndex>(2, "ByName", true, true));
        } else {
            table->AddIndex(std::make_unique<TMIndex>(1, "ByParent", false, true));
        }
        AddTable(std::move(table));
    }
    // Links table 1 to table 0. The field pair joins column 3, Parent, to column 0, Id.
    auto rel = std::make_unique<TMTableRelation>(0, this, true, "ChildParent", 1, 0);
    rel->AddFieldPair(3, 0);
    AddRelation(std::move(rel));
}

void InitFixtureServices()
{
    // Both guards make repeated calls harmless. They are separate because a test may close the
    // stations, which resets their pointers, while the class registry lives on; registering into
    // it twice is avoided.
    if (!ClassTypes) {
        InitClassTypes();
        RegisterMemDBClasses();
        ClassTypes->Register(&TFixRecord::ClassInfo, 900);
    }
    if (!TableChangeStation)
        InitRadioStations();
}

std::unique_ptr<TFixRecord> FixRecord(TMTable *Table, int32_t Id, const std::string &Name, int32_t Grp,
                                      int32_t Parent)
{
    std::unique_ptr<TMRecord> r = Table->NewRecord();
    // The cast holds because both fixture tables are built with TFixRecord::ClassInfo. Until the
    // release below, the base pointer still owns the record, so a failing assignment leaks
    // nothing.
    auto *f = static_cast<TFixRecord *>(r.get());
    f->Id = Id;
    f->Name = Name;
    f->Grp = Grp;
    f->Parent = Parent;
    r.release();
    return std::unique_ptr<TFixRecord>(f);
}

TFixRecord *FixInsert(TMTable *Table, int32_t Id, const std::string &Name, int32_t Grp, int32_t Parent)
{
    std::unique_ptr<TFixRecord> r = FixRecord(Table, Id, Name, Grp, Parent);
    // If Insert raises, the smart pointer still frees the record. Ownership is given up only after
    // it has returned, and the caller then gets a borrowed pointer.
    Table->Insert(r.get());
    return r.release();
}

std::string FixSnapshot(const TMDataBase &Db)
{
    std::string s;
    for (int16_t t = 0; t < Db.TableCount(); ++t) {
        TMTable *table = Db.Tables(t);
        // Walking by index lists a record once per index, so a wrong order or an entry missing
        // from just one index shows up in the text.
        for (int16_t i = 0; i < table->IndexCount(); ++i) {
            TMIndex *index = table->Indexes(i);
            s += table->Name + "." + index->Name + ":";
            for (int16_t p = 0; p < index->Count(); ++p) {
                auto *r = static_cast<TMRecord *>(index->Data()[p]);
                s += " [";
                // A child with Id 1, name A, group 0, parent 5 and no flag prints as [1|A|0|5|].
                for (int16_t c = 0; c < table->ColumnCount(); ++c)
                    s += (c ? "|" : "") + r->GetFieldText(c);
                s += "]";
            }
            s += "\n";
        }
    }
    return s;
}
