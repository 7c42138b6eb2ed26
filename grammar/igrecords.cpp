/*
 * Implements the stored records of the grammar. For each record class, one Visit function template
 * lists the columns in order, each with a descriptor of its kind, capacity and null rule. Small
 * visitor structs run over that list to read and write streams, turn fields into text and back,
 * copy, check required columns, clear and zero. The ORV_GRAMMAR_RECORD_IMPL macro ties a class to
 * its list, so these operations share one view of the columns. Compare and OrderKey are written by
 * hand and express index order twice, as a pairwise comparison and as one unsigned number, so they
 * have to change together. SetValues fills chosen fields directly, without text conversion or
 * required check.
 */
#include "grammar/igrecords.h"

#include <cstring>

#include "engine/fieldtext.h"
#include "engine/mdbexcept.h"
#include "engine/mdbtable.h"
#include "engine/streamhelpers.h"
#include "engine/strutil.h"
#include "grammar/valuetexts.h"
#include "platform/binio.h"
#include "platform/stream.h"

using namespace binio;

void RaiseInvalidInteger(const std::string &Text) { throw EConvertError("'" + Text + "' is not a valid integer value"); }

// Resolves the owner to its BaseTable(). The dynamic_cast gives null both for a null owner and for
// one that is not a table, and the result is then null, so a record can end up without a table;
// the column helpers below allow for that.
TMTable *GrammarRecordOwner(TMBase *Owner)
{
    auto *table = dynamic_cast<TMTableBase *>(Owner);
    return table ? table->BaseTable() : nullptr;
}

namespace {

// ---- field kinds

enum class K : uint8_t {
    Str,     // string, cut to the column's Size on input
    Dotted,  // string shown with 183 for every space
    Raw,     // string shown and taken as it is
    Word,    // 16-bit number, null 0xFFFF
    Byte,    // byte number, null 255
    Bool,    // Yes/No, null 255
    Long,    // 32-bit number (sync link), null 0x80000001
    Role,    // role number, null 0x80000001
    ExpCode, // expression code, null 0xFFFF
    OFKind,  // OTFT kind, null 0
    FixType, // column fix type, null 0
    Plain,   // plain 16-bit, no null value
    // ToText prints 255 here as "255", where Byte gives an empty text. IsNull still counts 255 as
    // null, so a required level of 255 fails Validate.
    Level,   // sentence cache level: a byte whose text is always the number
};

// Describes one column for the visitors. Cap and Size matter to strings only; ClearToZero is
// consulted for byte and 16-bit fields, not for strings or 32-bit numbers.
struct FD {
    K Kind;
    // Limits what is kept from a stream or from typed text. Being a byte, it cannot exceed 255.
    uint8_t Cap;       // string capacity
    int16_t Size;      // input cut of a string when the table has no such column
    bool Required;
    bool ClearToZero;  // 0 after Clear instead of the null value
};

// Capacity and input cut differ on purpose of use: with Str(60, 40) a stream or SetValues can fill
// 60 characters, while text typed into a record without a table is cut to 40.
constexpr FD Str(uint8_t Cap, int16_t Size, bool Required = false) { return {K::Str, Cap, Size, Required, false}; }
constexpr FD Dotted(uint8_t Cap, int16_t Size, bool Required = false) { return {K::Dotted, Cap, Size, Required, false}; }
// The size given here has no effect, because FromText cuts Raw text by capacity alone.
constexpr FD Raw(bool Required = false) { return {K::Raw, 255, 255, Required, false}; }
constexpr FD Of(K Kind, bool Required = false) { return {Kind, 0, 0, Required, false}; }
// A status is 0 after Clear, yet 255 remains the value that IsNull and ToText treat as null.
constexpr FD Status() { return {K::Byte, 0, 0, false, true}; }

constexpr bool Req = true;

// ---- stream form

struct ReadV {
    // These reads must mirror StoreV in order and width, because the calls write values without
    // column numbers. The order of the v(...) lines in a Visit function is therefore the stored
    // form: moving, inserting or retyping a column makes existing streams read wrongly.
    TStream &S;
    void operator()(int, std::string &F, const FD &D) const
    {
        std::string s;
        StreamReadString(s, S);
        // StoreV writes strings uncut, so the capacity is enforced here on the way in.
        F = CutString(s, D.Cap);
    }
    void operator()(int, uint16_t &F, const FD &) const { F = ReadU16(S); }
    void operator()(int, uint8_t &F, const FD &) const { F = ReadU8(S); }
    void operator()(int, int32_t &F, const FD &) const { F = ReadI32(S); }
};

struct StoreV {
    TStream &S;
    void operator()(int, const std::string &F, const FD &) const { StreamWriteString(F, S); }
    void operator()(int, uint16_t F, const FD &) const { WriteU16(S, F); }
    void operator()(int, uint8_t F, const FD &) const { WriteU8(S, F); }
    void operator()(int, int32_t F, const FD &) const { WriteI32(S, F); }
};

// ---- null values

bool IsNull(const std::string &F, const FD &) { return IsNullString(F); }
// Plain has no null, so 0xFFFF is an ordinary number there and a Plain column could never be
// reported as missing.
bool IsNull(uint16_t F, const FD &D) { return D.Kind == K::Plain ? false : F == 0xFFFF; }
bool IsNull(uint8_t F, const FD &D)
{
    // Kinds and fix types reserve 0 as null, which leaves 255 as a non-null value for them; the
    // other byte kinds do the reverse.
    return (D.Kind == K::OFKind || D.Kind == K::FixType) ? F == 0 : F == 255;
}
// One test serves both Role and Long, since the two kinds use the same null number, 0x80000001.
bool IsNull(int32_t F, const FD &) { return F == NullRoleNumber; }

void SetNull(std::string &F, const FD &) { F = NullString; }
// A cleared Plain field becomes 0, which is a real value and not a null. The other 16-bit kinds
// get 0xFFFF.
void SetNull(uint16_t &F, const FD &D) { F = (D.Kind == K::Plain || D.ClearToZero) ? 0 : 0xFFFF; }
void SetNull(uint8_t &F, const FD &D)
{
    // Must agree with IsNull for kinds and fix types, whose null is 0. Only ClearToZero departs
    // from it, by leaving a non-null 0.
    F = (D.Kind == K::OFKind || D.Kind == K::FixType || D.ClearToZero) ? 0 : 255;
}
void SetNull(int32_t &F, const FD &) { F = NullRoleNumber; }

// Puts each column in its "not filled in" state, so that Validate on a cleared record reports the
// first required column that has a null value.
struct ClearV {
    template <class T> void operator()(int, T &F, const FD &D) const { SetNull(F, D); }
};

// Differs from ClearV in setting plain zeros rather than nulls. A role number zeroed this way is 0
// and passes the required check, whereas after Clear it is NullRoleNumber and fails it.
struct ZeroV {
    void operator()(int, std::string &F, const FD &) const { F.clear(); }
    template <class T> void operator()(int, T &F, const FD &) const { F = 0; }
};

// ---- field texts

std::string Decimal(int64_t V) { return std::to_string(V); }

std::string ToText(const std::string &F, const FD &D)
{
    // Raw is returned before the null test, so its content is shown unchanged even when it equals
    // NullString.
    if (D.Kind == K::Raw)
        return F;
    if (IsNullString(F))
        return "";
    return D.Kind == K::Dotted ? SpacesToDots(F) : F;
}

std::string ToText(uint16_t F, const FD &D)
{
    switch (D.Kind) {
    case K::ExpCode:
        return ExpCodeToText(F, false);
    case K::Plain:
        return WordToText(F);
    default:
        // Null is shown as empty text, which FromText turns back into 0xFFFF, so the round trip
        // keeps nulls.
        return F == 0xFFFF ? std::string() : Decimal(F);
    }
}

std::string ToText(uint8_t F, const FD &D)
{
    bool ok = true;
    switch (D.Kind) {
    case K::Bool:
        return BoolFieldToText(F, ok);
    case K::OFKind:
        return OFTypeKindToCode(F);
    case K::FixType:
        return ColumnFixTypeToText(F);
    case K::Level:
        return Decimal(F);
    default:
        return F == 255 ? std::string() : Decimal(F);
    }
}

std::string ToText(int32_t F, const FD &D)
{
    // Role numbers have their own text form; sync links are plain decimals with an empty text for
    // null.
    if (D.Kind == K::Role)
        return RoleNumberToText(F);
    return F == NullLong ? std::string() : Decimal(F);
}

// Each conversion stores its result and tells whether the text was acceptable.
bool FromText(std::string &F, const FD &D, int16_t Size, const std::string &Text)
{
    switch (D.Kind) {
    // Raw skips both the column size and the change of empty text to NullString, so what was
    // entered is kept up to 255 characters.
    case K::Raw:
        F = CutString(Text, D.Cap);
        return true;
    case K::Dotted:
        if (Text.empty()) {
            F = NullString;
            return true;
        }
        // The column size is applied first, then shown dots become spaces, then the capacity is
        // applied. For a label of 100 characters in a record without a table, Size is 80 and the
        // capacity 200, so 80 characters remain. A size of zero or less keeps none.
        F = CutString(DotsToSpaces(CutString(Text, Size > 0 ? size_t(Size) : 0)), D.Cap);
        return true;
    default:
        if (Text.empty()) {
            F = NullString;
            return true;
        }
        F = CutString(CutString(Text, Size > 0 ? size_t(Size) : 0), D.Cap);
        return true;
    }
}

bool FromText(uint16_t &F, const FD &D, int16_t, const std::string &Text)
{
    bool ok = true;
    switch (D.Kind) {
    case K::ExpCode:
        F = TextToExpCode(Text, ok);
        return ok;
    case K::Plain:
        // Plain has no case for empty text here: it goes to TextToWord like other input, unlike
        // the default case below.
        F = TextToWord(Text, 0, 0xFFFE, ok);
        return ok;
    default:
        if (Text.empty()) {
            F = 0xFFFF;
            return true;
        }
        // The upper bound 0xFFFE keeps the null value 0xFFFF from being entered as a number; null
        // is entered as empty text.
        F = TextToWord(Text, 0, 0xFFFE, ok);
        return ok;
    }
}

bool FromText(uint8_t &F, const FD &D, int16_t, const std::string &Text)
{
    bool ok = true;
    switch (D.Kind) {
    case K::Bool:
        F = TextToBoolField(Text, ok);
        return ok;
    case K::OFKind:
        F = CodeToOFTypeKind(Text, ok);
        return ok;
    case K::FixType:
        F = TextToColumnFixType(Text, ok);
        return true;
    case K::Level: {
        int32_t v = 0;
        // Text that is no number leaves through EConvertError here instead of a false result, so
        // SetTextV does not get to report it with the column name.
        if (!TextToInteger(Text, v))
            RaiseInvalidInteger(Text);
        F = uint8_t(uint32_t(v));
        return true;
    }
    default: {
        if (Text.empty()) {
            F = 255;
            return true;
        }
        int32_t v = 0;
        bool converted = TextToInteger(Text, v);
        F = uint8_t(uint32_t(v));
        return converted && F <= 254;
    }
    }
}

bool FromText(int32_t &F, const FD &D, int16_t, const std::string &Text)
{
    bool ok = true;
    if (D.Kind == K::Role) {
        F = TextToRoleNumber(Text, ok);
        return ok;
    }
    if (Text.empty()) {
        F = NullLong;
        return true;
    }
    int32_t v = 0;
    bool converted = TextToInteger(Text, v);
    F = v;
    // The lower bound shuts out -2147483647, which is 0x80000001 and means null, so a null link
    // can only be entered as empty text. A typed -2147483646 is still accepted.
    return converted && v >= -2147483646 && v <= 2147483646;
}

std::string ColumnNameOf(const TMRecord &R, int16_t Column)
{
    // A record may have no table, or a table with fewer columns than the field list. The name is
    // then empty, and an error raised with it names no column.
    if (R.Table && Column >= 0 && Column < R.Table->ColumnCount())
        return R.Table->ColumnName(Column);
    return std::string();
}

int16_t ColumnSizeOf(const TMRecord &R, int16_t Column, const FD &D)
{
    // The table's own column size wins over the descriptor, so the same record class can accept
    // longer or shorter input depending on its table.
    if (R.Table && Column >= 0 && Column < R.Table->ColumnCount())
        return R.Table->ColumnSize(Column);
    return D.Size;
}

// Visits the whole list and keeps the text of the one matching column. A column number outside the
// list leaves Result empty and raises nothing. The text is cut to 255 after formatting.
struct GetTextV {
    int16_t Column;
    std::string Result;
    template <class T> void operator()(int C, const T &F, const FD &D)
    {
        if (C == Column)
            Result = CutString(ToText(F, D), 255);
    }
};

struct SetTextV {
    const TMRecord &R;
    int16_t Column;
    const std::string &Text;
    template <class T> void operator()(int C, T &F, const FD &D) const
    {
        // A column number that matches no entry changes nothing and raises nothing.
        if (C != Column)
            return;
        // FromText stores into the field before its verdict is known, so when the text is refused
        // the field no longer holds its former value.
        if (!FromText(F, D, ColumnSizeOf(R, Column, D), Text))
            RaiseConversionViolation(Text, ColumnNameOf(R, Column));
    }
};

// Finds the first required null column in list order. Later ones are not collected, so a record
// with two gaps is reported one gap at a time.
struct ValidateV {
    int Missing = -1;
    template <class T> void operator()(int C, const T &F, const FD &D)
    {
        if (Missing < 0 && D.Required && IsNull(F, D))
            Missing = C;
    }
};

// Assign collects the source's field addresses, then copies them into the target's fields.
struct AddressV {
    // Indexed directly by column number with no bounds check, so column numbers must stay below
    // 16. The longest list, VisitRole, uses 0 to 13.
    const void *Fields[16] = {};
    template <class T> void operator()(int C, const T &F, const FD &) { Fields[C] = &F; }
};

struct CopyV {
    const AddressV &From;
    // The cast from void pointer is valid only because source and target are walked by the same
    // Visit function, which gives the same field type for a column number. Assign ensures this
    // with its dynamic_cast to the class.
    template <class T> void operator()(int C, T &F, const FD &) const { F = *static_cast<const T *>(From.Fields[C]); }
};

std::unique_ptr<TMRecord> CloneRecord(const TMRecord &R)
{
    // The table's record class is preferred, so that a clone is of the class the table works with,
    // which may be a descendant. It must still pass the dynamic_cast in Assign, which copies just
    // the fields of that class's list.
    TClassRef cls = (R.Table && R.Table->RecordClass) ? R.Table->RecordClass : R.ClassType();
    std::unique_ptr<TMRecord> copy = TMRecord::CreateOf(cls, R.Table);
    copy->Assign(R);
    // State is not in any field list and so is not copied; the clone starts from 0 whatever state
    // the source record is in.
    copy->State = 0;
    return copy;
}

// ---- comparisons

int Cmp(uint16_t A, uint16_t B) { return A < B ? -1 : (A > B ? 1 : 0); }
int Cmp(uint8_t A, uint8_t B) { return A < B ? -1 : (A > B ? 1 : 0); }
int Cmp(int32_t A, int32_t B) { return A < B ? -1 : (A > B ? 1 : 0); }
int CmpCI(const std::string &A, const std::string &B)
{
    // The result is reduced to -1, 0 or 1 because callers narrow it to int16_t or negate it. An
    // unreduced 65536 would narrow to 0 and look equal.
    int c = CompareTextUpper(A, B);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
int CmpCS(const std::string &A, const std::string &B)
{
    // Compares bytes, so case matters, and a text that is the start of a longer one sorts first:
    // "ab" against "abc" matches over 2 bytes and then gives -1 by length.
    size_t n = A.size() < B.size() ? A.size() : B.size();
    int c = n ? std::memcmp(A.data(), B.data(), n) : 0;
    if (c == 0)
        return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
    return c < 0 ? -1 : 1;
}

// The first comparison that differs decides.
int16_t Chain(std::initializer_list<int> Results)
{
    // The comparisons have all been evaluated by the time the list arrives; the order of the
    // arguments sets their priority. {0, -1, 1} gives -1.
    for (int r : Results)
        if (r != 0)
            return int16_t(r);
    return 0;
}

// ---- field lists, in column order

template <class R, class V> void VisitOFType(R &r, V &v)
{
    // The first argument is the table's column index, used to look up column names and sizes, so
    // it must match the table definition as well as the stream order. R is deduced as const when
    // fields are only read.
    v(0, r.Name, Str(60, 40, Req));
    v(1, r.Alias, Str(60, 40));
    v(2, r.Kind, Of(K::OFKind, Req));
    v(3, r.Derivable, Of(K::Bool));
    v(4, r.Subtype, Of(K::Bool));
    v(5, r.DataType, Str(60, 40));
    // Length and scale are Plain: Clear gives them 0 instead of a null, and neither can be
    // reported as missing.
    v(6, r.Length, Of(K::Plain));
    v(7, r.Scale, Of(K::Plain));
    v(8, r.Reducable, Of(K::Bool));
    v(9, r.Reduce, Of(K::Bool));
    v(10, r.Comment, Str(255, 255));
    v(11, r.Status, Status());
    v(12, r.SyncLink, Of(K::Long));
}

template <class R, class V> void VisitRole(R &r, V &v)
{
    // A cleared role has the null number here. SetValues does not fill it, so it has to be set
    // separately before Validate can pass.
    v(0, r.RoleNo, Of(K::Role, Req));
    v(1, r.PartOfFT, Str(60, 40, Req));
    v(2, r.PlayedByOT, Str(60, 40, Req));
    v(3, r.ColumnFix, Str(60, 40));
    v(4, r.ColumnFixType, Of(K::FixType));
    v(5, r.OriginalOT, Str(60, 40));
    v(6, r.Optional, Of(K::Bool));
    v(7, r.Groupable, Of(K::Bool));
    v(8, r.Group, Of(K::Bool));
    v(9, r.Lexicalize, Of(K::Bool));
    v(10, r.Comment, Str(255, 255));
    v(11, r.Status, Status());
    v(12, r.SyncLink, Of(K::Long));
    v(13, r.IsSubtypeRole, Of(K::Bool));
}

template <class R, class V> void VisitExpRel(R &r, V &v)
{
    v(0, r.Code, Of(K::ExpCode, Req));
    v(1, r.OFType, Str(60, 40, Req));
    v(2, r.Derivable, Of(K::Bool));
}

template <class R, class V> void VisitExpPart(R &r, V &v)
{
    v(0, r.Code, Of(K::ExpCode, Req));
    v(1, r.PartNo, Of(K::Byte, Req));
    // Role and text are both optional, and no check demands that at least one of them is filled.
    v(2, r.Role, Of(K::Role));
    v(3, r.Text, Dotted(200, 80));
}

template <class R, class V> void VisitSubstRule(R &r, V &v)
{
    v(0, r.Code, Of(K::ExpCode, Req));
    v(1, r.Role, Of(K::Role, Req));
    v(2, r.OTECode, Of(K::ExpCode, Req));
}

template <class R, class V> void VisitPopulationPart(R &r, V &v)
{
    v(0, r.Role, Of(K::Role, Req));
    v(1, r.TupleNo, Of(K::Word, Req));
    v(2, r.RefTupleNo, Of(K::Word));
    v(3, r.Label, Dotted(200, 80));
}

template <class R, class V> void VisitUC(R &r, V &v)
{
    v(0, r.UCNo, Of(K::Word, Req));
    // The value must be an explicit Yes or No: 255, the unset state, fails Validate. IntraUC below
    // may stay unset.
    v(1, r.Primary, Of(K::Bool, Req));
    v(2, r.IntraUC, Of(K::Bool));
    v(3, r.Comment, Str(255, 255));
}

template <class R, class V> void VisitUCPart(R &r, V &v)
{
    v(0, r.UCNo, Of(K::Word, Req));
    v(1, r.Role, Of(K::Role, Req));
}

template <class R, class V> void VisitMRC(R &r, V &v)
{
    v(0, r.TCNo, Of(K::Word, Req));
    v(1, r.Comment, Str(255, 255));
}

template <class R, class V> void VisitMRCPart(R &r, V &v)
{
    v(0, r.TCNo, Of(K::Word, Req));
    v(1, r.Role, Of(K::Role, Req));
}

template <class R, class V> void VisitSC(R &r, V &v)
{
    v(0, r.SCNo, Of(K::Word, Req));
    v(1, r.Comment, Str(255, 255));
}

template <class R, class V> void VisitSCPart(R &r, V &v)
{
    v(0, r.SCNo, Of(K::Word, Req));
    v(1, r.FromRole, Of(K::Role, Req));
    v(2, r.ToRole, Of(K::Role, Req));
}

template <class R, class V> void VisitVC(R &r, V &v)
{
    v(0, r.VCNo, Of(K::Word, Req));
    v(1, r.LOT, Str(60, 40, Req));
    v(2, r.Comment, Str(255, 255));
}

template <class R, class V> void VisitVCPart(R &r, V &v)
{
    v(0, r.VCNo, Of(K::Word, Req));
    v(1, r.Label, Dotted(200, 80, Req));
}

template <class R, class V> void VisitOpenExpPart(R &r, V &v)
{
    // No column in this list is required, so Validate accepts a freshly cleared record of this
    // class.
    v(0, r.RecordNo, Of(K::Word));
    v(1, r.ParentRecordNo, Of(K::Word));
    v(2, r.VariableNo, Of(K::Word));
    v(3, r.Code, Of(K::ExpCode));
    v(4, r.AutoQualify, Of(K::Byte));
    v(5, r.Pasted, Of(K::Bool));
    v(6, r.OFType, Str(60, 40));
    v(7, r.TupleNo, Of(K::Word));
    v(8, r.Role, Of(K::Role));
    // Raw keeps spaces and empty text exactly as entered, whereas the Text column of TIntExpPart
    // is Dotted.
    v(9, r.Text, Raw());
    v(10, r.FullText, Raw());
    v(11, r.Qualified, Of(K::Bool));
    v(12, r.StartOfExp, Of(K::Bool));
}

template <class R, class V> void VisitExpCacheItem(R &r, V &v)
{
    v(0, r.Code, Of(K::ExpCode, Req));
    v(1, r.Level, Of(K::Level, Req));
    v(2, r.ExpType, Of(K::Word, Req));
}

template <class R, class V> void VisitRegistryEntry(R &r, V &v)
{
    // The name is shown and stored unchanged, in line with its key, which compares bytes and so
    // distinguishes case.
    v(0, r.EntryName, Raw(Req));
    v(1, r.EntryValue, Raw());
}

} // namespace

// The operations every record class implements the same way over its own field list.
#define ORV_GRAMMAR_RECORD_IMPL(Class, Visit)                                                                          \
    const TMRecordClass Class::ClassInfo(#Class, &TMRecord::ClassInfo, &Class::Load, &CreateRecordOf<Class>);         \
    TMBase *Class::Load(TStream &Stream, TMBase *Owner, bool) { return LoadGrammarRecord<Class>(Stream, Owner); }      \
    void Class::ReadFields(TStream &Stream)                                                                            \
    {                                                                                                                  \
        ReadV v{Stream};                                                                                               \
        Visit(*this, v);                                                                                               \
    }                                                                                                                  \
    void Class::Store(TStream &Stream, bool)                                                                           \
    {                                                                                                                  \
        StoreV v{Stream};                                                                                              \
        Visit(*this, v);                                                                                               \
    }                                                                                                                  \
    std::string Class::GetFieldText(int16_t Column) const                                                              \
    {                                                                                                                  \
        GetTextV v{Column, {}};                                                                                        \
        Visit(*this, v);                                                                                               \
        return v.Result;                                                                                               \
    }                                                                                                                  \
    void Class::SetFieldText(int16_t Column, const std::string &Text)                                                  \
    {                                                                                                                  \
        SetTextV v{*this, Column, Text};                                                                               \
        Visit(*this, v);                                                                                               \
    }                                                                                                                  \
    std::unique_ptr<TMRecord> Class::Clone() const { return CloneRecord(*this); }                                      \
    void Class::Assign(const TMRecord &Source)                                                                         \
    {                                                                                                                  \
        auto *source = dynamic_cast<const Class *>(&Source);                                                           \
        if (!source)                                                                                                   \
            RaiseInternalDatabaseError();                                                                              \
        if (source == this)                                                                                            \
            return;                                                                                                    \
        AddressV from;                                                                                                 \
        Visit(*source, from);                                                                                          \
        CopyV to{from};                                                                                                \
        Visit(*this, to);                                                                                              \
    }                                                                                                                  \
    void Class::Validate(bool)                                                                                         \
    {                                                                                                                  \
        ValidateV v;                                                                                                   \
        Visit(*this, v);                                                                                               \
        if (v.Missing >= 0)                                                                                            \
            RaiseFieldRequired(ColumnNameOf(*this, int16_t(v.Missing)));                                               \
    }                                                                                                                  \
    void Class::Clear()                                                                                                \
    {                                                                                                                  \
        ClearV v;                                                                                                      \
        Visit(*this, v);                                                                                               \
    }                                                                                                                  \
    void Class::ZeroFields()                                                                                           \
    {                                                                                                                  \
        ZeroV v;                                                                                                       \
        Visit(*this, v);                                                                                               \
    }

// A column added to a field list is at once streamed, shown, parsed, copied, checked, cleared and
// zeroed by the generated methods. Compare, OrderKey and SetValues have to be extended by hand.
// Assign stops with RaiseInternalDatabaseError when the source is not of the same class or a
// descendant, and does nothing when source and target are the same record.
ORV_GRAMMAR_RECORD_IMPL(TIntOFType, VisitOFType)
ORV_GRAMMAR_RECORD_IMPL(TIntRole, VisitRole)
ORV_GRAMMAR_RECORD_IMPL(TIntExpRel, VisitExpRel)
ORV_GRAMMAR_RECORD_IMPL(TIntExpPart, VisitExpPart)
ORV_GRAMMAR_RECORD_IMPL(TIntSubstRule, VisitSubstRule)
ORV_GRAMMAR_RECORD_IMPL(TIntPopulationPart, VisitPopulationPart)
ORV_GRAMMAR_RECORD_IMPL(TIntUC, VisitUC)
ORV_GRAMMAR_RECORD_IMPL(TIntUCPart, VisitUCPart)
ORV_GRAMMAR_RECORD_IMPL(TIntMRC, VisitMRC)
ORV_GRAMMAR_RECORD_IMPL(TIntMRCPart, VisitMRCPart)
ORV_GRAMMAR_RECORD_IMPL(TIntSC, VisitSC)
ORV_GRAMMAR_RECORD_IMPL(TIntSCPart, VisitSCPart)
ORV_GRAMMAR_RECORD_IMPL(TIntVC, VisitVC)
ORV_GRAMMAR_RECORD_IMPL(TIntVCPart, VisitVCPart)
ORV_GRAMMAR_RECORD_IMPL(TIntOpenExpPart, VisitOpenExpPart)
ORV_GRAMMAR_RECORD_IMPL(TIntExpCacheItem, VisitExpCacheItem)
ORV_GRAMMAR_RECORD_IMPL(TIntRegistryEntry, VisitRegistryEntry)

// ---- keys (index key numbers of each table)

namespace {
// The cast is unchecked: the key passed to Compare must be a record of the same class, or the
// fields read from it are meaningless.
template <class T> const T &Other(const TMBase *Key) { return *static_cast<const T *>(Key); }
} // namespace

// An unknown key number yields 0, so all records look equal under it. The other Compare methods
// follow the same rule.
int16_t TIntOFType::Compare(const TMBase *Key, int16_t KeyNo) const
{
    const auto &o = Other<TIntOFType>(Key);
    switch (KeyNo) {
    case 0:
        return int16_t(CmpCI(Name, o.Name));
    case 1:
        // Swapping the sign puts high links first: 5 against 3 compares as 1 and returns -1. A
        // null link, being a very low number, sorts to the end.
        return int16_t(-Cmp(SyncLink, o.SyncLink)); // descending
    default:
        return 0;
    }
}

int16_t TIntRole::Compare(const TMBase *Key, int16_t KeyNo) const
{
    const auto &o = Other<TIntRole>(Key);
    switch (KeyNo) {
    case 0:
        return int16_t(Cmp(RoleNo, o.RoleNo));
    case 1:
        // The role number comes last as a tie-breaker, so two roles of one fact type with the same
        // player still have a fixed order and do not compare equal.
        return Chain({CmpCI(PartOfFT, o.PartOfFT), CmpCI(PlayedByOT, o.PlayedByOT), Cmp(RoleNo, o.RoleNo)});
    case 2:
        return Chain({CmpCI(PlayedByOT, o.PlayedByOT), Cmp(RoleNo, o.RoleNo)});
    case 3:
        // There is no tie-breaker here: roles sharing a sync link, including those whose link is
        // null, compare equal.
        return int16_t(Cmp(SyncLink, o.SyncLink));
    case 4:
        return Chain({CmpCI(PartOfFT, o.PartOfFT), Cmp(RoleNo, o.RoleNo)});
    default:
        return 0;
    }
}

int16_t TIntExpRel::Compare(const TMBase *Key, int16_t KeyNo) const
{
    const auto &o = Other<TIntExpRel>(Key);
    switch (KeyNo) {
    case 0:
        return int16_t(Cmp(Code, o.Code));
    case 1:
        return Chain({CmpCI(OFType, o.OFType), Cmp(Code, o.Code)});
    default:
        return 0;
    }
}

int16_t TIntExpPart::Compare(const TMBase *Key, int16_t KeyNo) const
{
    const auto &o = Other<TIntExpPart>(Key);
    switch (KeyNo) {
    case 0:
        return Chain({Cmp(Code, o.Code), Cmp(PartNo, o.PartNo)});
    case 1:
        return Chain({Cmp(Role, o.Role), Cmp(Code, o.Code)});
    case 2:
        // Parts without a role carry NullRoleNumber, so within one code they compare equal to each
        // other under this key.
        return Chain({Cmp(Code, o.Code), Cmp(Role, o.Role)});
    default:
        return 0;
    }
}

int16_t TIntSubstRule::Compare(const TMBase *Key, int16_t KeyNo) const
{
    const auto &o = Other<TIntSubstRule>(Key);
    switch (KeyNo) {
    case 0:
        return Chain({Cmp(Code, o.Code), Cmp(Role, o.Role), Cmp(OTECode, o.OTECode)});
    case 1:
        // Several rules can use the same OTE code, and they compare equal under this key.
        return int16_t(Cmp(OTECode, o.OTECode));
    case 2:
        return Chain({Cmp(Role, o.Role), Cmp(OTECode, o.OTECode)});
    default:
        return 0;
    }
}

int16_t TIntPopulationPart::Compare(const TMBase *Key, int16_t KeyNo) const
{
    const auto &o = Other<TIntPopulationPart>(Key);
    switch (KeyNo) {
    case 0:
        return Chain({Cmp(Role, o.Role), Cmp(TupleNo, o.TupleNo)});
    case 1:
        // Tuples of a role that refer to the same tuple number compare equal, as do those whose
        // reference is null.
        return Chain({Cmp(Role, o.Role), Cmp(RefTupleNo, o.RefTupleNo)});
    default:
        return 0;
    }
}

int16_t TIntUC::Compare(const TMBase *Key, int16_t KeyNo) const
{
    return KeyNo == 0 ? int16_t(Cmp(UCNo, Other<TIntUC>(Key).UCNo)) : int16_t(0);
}

int16_t TIntUCPart::Compare(const TMBase *Key, int16_t KeyNo) const
{
    const auto &o = Other<TIntUCPart>(Key);
    switch (KeyNo) {
    case 0:
        return Chain({Cmp(UCNo, o.UCNo), Cmp(Role, o.Role)});
    case 1:
        return int16_t(Cmp(Role, o.Role));
    default:
        return 0;
    }
}

int16_t TIntMRC::Compare(const TMBase *Key, int16_t KeyNo) const
{
    return KeyNo == 0 ? int16_t(Cmp(TCNo, Other<TIntMRC>(Key).TCNo)) : int16_t(0);
}

int16_t TIntMRCPart::Compare(const TMBase *Key, int16_t KeyNo) const
{
    const auto &o = Other<TIntMRCPart>(Key);
    switch (KeyNo) {
    case 0:
        return Chain({Cmp(TCNo, o.TCNo), Cmp(Role, o.Role)});
    case 1:
        return int16_t(Cmp(Role, o.Role));
    default:
        return 0;
    }
}

int16_t TIntSC::Compare(const TMBase *Key, int16_t KeyNo) const
{
    return KeyNo == 0 ? int16_t(Cmp(SCNo, Other<TIntSC>(Key).SCNo)) : int16_t(0);
}

int16_t TIntSCPart::Compare(const TMBase *Key, int16_t KeyNo) const
{
    const auto &o = Other<TIntSCPart>(Key);
    switch (KeyNo) {
    case 0:
        return Chain({Cmp(SCNo, o.SCNo), Cmp(FromRole, o.FromRole), Cmp(ToRole, o.ToRole)});
    case 1:
        // Leaves FromRole out, so pairs of one constraint that share the target role compare equal
        // here, though key 0 tells them apart.
        return Chain({Cmp(SCNo, o.SCNo), Cmp(ToRole, o.ToRole)});
    default:
        return 0;
    }
}

int16_t TIntVC::Compare(const TMBase *Key, int16_t KeyNo) const
{
    const auto &o = Other<TIntVC>(Key);
    switch (KeyNo) {
    case 0:
        return int16_t(Cmp(VCNo, o.VCNo));
    case 1:
        return int16_t(CmpCI(LOT, o.LOT));
    default:
        return 0;
    }
}

int16_t TIntVCPart::Compare(const TMBase *Key, int16_t KeyNo) const
{
    const auto &o = Other<TIntVCPart>(Key);
    // Labels are compared case-sensitively, unlike the names in the other tables: "Red" sorts
    // before "red" and both can exist as different keys.
    return KeyNo == 0 ? Chain({Cmp(VCNo, o.VCNo), CmpCS(Label, o.Label)}) : int16_t(0);
}

int16_t TIntOpenExpPart::Compare(const TMBase *Key, int16_t KeyNo) const
{
    const auto &o = Other<TIntOpenExpPart>(Key);
    switch (KeyNo) {
    case 0:
        return int16_t(Cmp(RecordNo, o.RecordNo));
    case 1:
        // Groups the records under their parent and orders them by variable number; two with the
        // same parent and variable compare equal.
        return Chain({Cmp(ParentRecordNo, o.ParentRecordNo), Cmp(VariableNo, o.VariableNo)});
    default:
        return 0;
    }
}

int16_t TIntExpCacheItem::Compare(const TMBase *Key, int16_t KeyNo) const
{
    const auto &o = Other<TIntExpCacheItem>(Key);
    return KeyNo == 0 ? Chain({Cmp(Code, o.Code), Cmp(Level, o.Level), Cmp(ExpType, o.ExpType)}) : int16_t(0);
}

int16_t TIntRegistryEntry::Compare(const TMBase *Key, int16_t KeyNo) const
{
    return KeyNo == 0 ? int16_t(CmpCS(EntryName, Other<TIntRegistryEntry>(Key).EntryName)) : int16_t(0);
}

// ---- order keys of the keys made of numbers only (in the order Compare gives)

namespace {
// Packing relies on OrderOf turning a signed number into an unsigned one of at most 32 bits in the
// same order. A plain conversion would sort negative numbers, null among them, after the positive
// ones.
inline uint64_t R(int32_t V) { return OrderOf(V); }
// Returns true so that an OrderKey can store and report success in one expression. Where a test
// before && fails, Give is not called and Key keeps its old value.
inline bool Give(uint64_t &Key, uint64_t V)
{
    Key = V;
    return true;
}
} // namespace

bool TIntOFType::OrderKey(int16_t KeyNo, uint64_t &Key) const
{
    // Complementing the number reverses its order, matching the negated comparison in Compare. Key
    // 0 is a name, so false is returned for it.
    return KeyNo == 1 && Give(Key, ~R(SyncLink)); // descending
}

bool TIntRole::OrderKey(int16_t KeyNo, uint64_t &Key) const
{
    switch (KeyNo) {
    case 0:
        return Give(Key, R(RoleNo));
    case 3:
        return Give(Key, R(SyncLink));
    default:
        // The remaining role keys contain names and have no number form; false leaves the ordering
        // to Compare.
        return false;
    }
}

bool TIntExpRel::OrderKey(int16_t KeyNo, uint64_t &Key) const { return KeyNo == 0 && Give(Key, Code); }

bool TIntExpPart::OrderKey(int16_t KeyNo, uint64_t &Key) const
{
    switch (KeyNo) {
    case 0:
        // The most significant field goes in the high bits, and each shift equals the width of
        // what lies below it. Code 3, part 2 gives 3 * 256 + 2 = 770, above code 2, part 255,
        // which gives 767.
        return Give(Key, uint64_t(Code) << 8 | PartNo);
    case 1:
        return Give(Key, R(Role) << 16 | Code);
    case 2:
        // The role needs 32 bits, so the code moves up by 32. A smaller shift would let role bits
        // run into the code and break the order.
        return Give(Key, uint64_t(Code) << 32 | R(Role));
    default:
        return false;
    }
}

bool TIntSubstRule::OrderKey(int16_t KeyNo, uint64_t &Key) const
{
    switch (KeyNo) {
    case 0:
        // Fills the 64 bits exactly: 16 for the code, 32 for the role and 16 for the OTE code.
        // There is no room for another field in this key.
        return Give(Key, uint64_t(Code) << 48 | R(Role) << 16 | OTECode);
    case 1:
        return Give(Key, OTECode);
    case 2:
        return Give(Key, R(Role) << 16 | OTECode);
    default:
        return false;
    }
}

bool TIntPopulationPart::OrderKey(int16_t KeyNo, uint64_t &Key) const
{
    switch (KeyNo) {
    case 0:
        // Uses 48 bits, with the tuple number in the low 16, so all tuples of a role form one
        // unbroken run.
        return Give(Key, R(Role) << 16 | TupleNo);
    case 1:
        return Give(Key, R(Role) << 16 | RefTupleNo);
    default:
        return false;
    }
}

bool TIntUC::OrderKey(int16_t KeyNo, uint64_t &Key) const { return KeyNo == 0 && Give(Key, UCNo); }

bool TIntUCPart::OrderKey(int16_t KeyNo, uint64_t &Key) const
{
    switch (KeyNo) {
    case 0:
        // Constraint number above role, as in Compare, so the roles of one constraint lie next to
        // each other.
        return Give(Key, uint64_t(UCNo) << 32 | R(Role));
    case 1:
        return Give(Key, R(Role));
    default:
        return false;
    }
}

bool TIntMRC::OrderKey(int16_t KeyNo, uint64_t &Key) const { return KeyNo == 0 && Give(Key, TCNo); }

bool TIntMRCPart::OrderKey(int16_t KeyNo, uint64_t &Key) const
{
    switch (KeyNo) {
    case 0:
        return Give(Key, uint64_t(TCNo) << 32 | R(Role));
    case 1:
        return Give(Key, R(Role));
    default:
        return false;
    }
}

bool TIntSC::OrderKey(int16_t KeyNo, uint64_t &Key) const { return KeyNo == 0 && Give(Key, SCNo); }

bool TIntSCPart::OrderKey(int16_t KeyNo, uint64_t &Key) const
{
    // Key 0 holds two roles and the number: more than 64 bits.
    return KeyNo == 1 && Give(Key, uint64_t(SCNo) << 32 | R(ToRole));
}

// Key 1 compares the LOT name, which has no number form, so only key 0 is offered.
bool TIntVC::OrderKey(int16_t KeyNo, uint64_t &Key) const { return KeyNo == 0 && Give(Key, VCNo); }

// The key ends in a label, so its order cannot be given as a number.
bool TIntVCPart::OrderKey(int16_t, uint64_t &) const { return false; }

bool TIntOpenExpPart::OrderKey(int16_t KeyNo, uint64_t &Key) const
{
    switch (KeyNo) {
    case 0:
        return Give(Key, RecordNo);
    case 1:
        // Parent 2 with variable 5 gives 2 * 65536 + 5 = 131077, just after variable 4 of the same
        // parent.
        return Give(Key, uint64_t(ParentRecordNo) << 16 | VariableNo);
    default:
        return false;
    }
}

bool TIntExpCacheItem::OrderKey(int16_t KeyNo, uint64_t &Key) const
{
    // Takes 40 bits: code from bit 24, level in bits 16 to 23, type in the low 16. Code 1, level
    // 2, type 3 gives 16777216 + 131072 + 3 = 16908291.
    return KeyNo == 0 && Give(Key, uint64_t(Code) << 24 | uint64_t(Level) << 16 | ExpType);
}

bool TIntRegistryEntry::OrderKey(int16_t, uint64_t &) const { return false; }

// ---- SetValues

void TIntOFType::SetValues(const std::string &AName, uint8_t AKind, uint8_t ADerivable, uint8_t ASubtype,
                           const std::string &ADataType, uint16_t ALength, uint16_t AScale)
{
    // Strings are cut to the capacity in the field list, not to the smaller column size. Alias,
    // the reduce flags, comment, status and sync link keep what they held, so a reused record
    // needs Clear first if those should be empty.
    Name = CutString(AName, 60);
    Kind = AKind;
    Derivable = ADerivable;
    Subtype = ASubtype;
    DataType = CutString(ADataType, 60);
    Length = ALength;
    Scale = AScale;
}

void TIntRole::SetValues(const std::string &APartOfFT, const std::string &APlayedByOT, const std::string &AColumnFix,
                         uint8_t AColumnFixType)
{
    // The role number, which is key 0, is not among the values set here; neither are the flags,
    // the original player, comment, status or sync link.
    PartOfFT = CutString(APartOfFT, 60);
    PlayedByOT = CutString(APlayedByOT, 60);
    ColumnFix = CutString(AColumnFix, 60);
    ColumnFixType = AColumnFixType;
}

void TIntExpRel::SetValues(uint16_t ACode, const std::string &AOFType, uint8_t ADerivable)
{
    Code = ACode;
    OFType = CutString(AOFType, 60);
    Derivable = ADerivable;
}

void TIntExpPart::SetValues(uint16_t ACode, uint8_t APartNo, int32_t ARole, const std::string &AText)
{
    Code = ACode;
    PartNo = APartNo;
    Role = ARole;
    // The limit of 200 repeats the capacity in VisitExpPart, and a change to one needs the other,
    // or a text would be cut differently when it is read back from a stream.
    Text = CutString(AText, 200);
}

void TIntSubstRule::SetValues(uint16_t ACode, int32_t ARole, uint16_t AOTECode)
{
    Code = ACode;
    Role = ARole;
    OTECode = AOTECode;
}

void TIntPopulationPart::SetValues(int32_t ARole, uint16_t ATupleNo, uint16_t ARefTupleNo, const std::string &ALabel)
{
    Role = ARole;
    TupleNo = ATupleNo;
    RefTupleNo = ARefTupleNo;
    Label = CutString(ALabel, 200);
}

void TIntUC::SetValues(uint16_t AUCNo, uint8_t APrimary)
{
    // Leaves IntraUC and the comment as they were.
    UCNo = AUCNo;
    Primary = APrimary;
}

void TIntUCPart::SetValues(uint16_t AUCNo, int32_t ARole)
{
    UCNo = AUCNo;
    Role = ARole;
}

void TIntMRC::SetValues(uint16_t ATCNo) { TCNo = ATCNo; }

void TIntMRCPart::SetValues(uint16_t ATCNo, int32_t ARole)
{
    TCNo = ATCNo;
    Role = ARole;
}

void TIntSC::SetValues(uint16_t ASCNo) { SCNo = ASCNo; }

void TIntSCPart::SetValues(uint16_t ASCNo, int32_t AFromRole, int32_t AToRole)
{
    SCNo = ASCNo;
    FromRole = AFromRole;
    ToRole = AToRole;
}

void TIntVC::SetValues(uint16_t AVCNo, const std::string &ALOT)
{
    // Leaves the comment as it was; the name is cut to the capacity that VisitVC gives it.
    VCNo = AVCNo;
    LOT = CutString(ALOT, 60);
}

void TIntVCPart::SetValues(uint16_t AVCNo, const std::string &ALabel)
{
    VCNo = AVCNo;
    Label = CutString(ALabel, 200);
}

void TIntOpenExpPart::SetValues(uint16_t ARecordNo, uint16_t AParentRecordNo, uint16_t AVariableNo)
{
    // Sets only the three numbers that the keys use. The code, texts, flags and role of a reused
    // record stay until cleared or assigned.
    RecordNo = ARecordNo;
    ParentRecordNo = AParentRecordNo;
    VariableNo = AVariableNo;
}

void TIntExpCacheItem::SetValues(uint16_t ACode, uint8_t ALevel, uint16_t AExpType)
{
    Code = ACode;
    Level = ALevel;
    ExpType = AExpType;
}

// Sets the key alone, cut to the 255 characters a Raw column holds; EntryValue keeps its former
// content.
void TIntRegistryEntry::SetValues(const std::string &AEntryName) { EntryName = CutString(AEntryName, 255); }
