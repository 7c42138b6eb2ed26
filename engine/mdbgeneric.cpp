/*
 * Implements records whose columns are known only at run time, and the index that orders them by a
 * list of key columns. A record is one packed block of byte cells. CellLayoutOf derives the type,
 * offset and size of each cell from the table's columns, and records share that layout through a
 * shared pointer. The accessors, comparison, validation and stream code find their bytes through
 * it, so a record must have been given a layout before its cells are touched. Comparing also needs
 * the record's Table, because the key columns come from that table's index.
 */
#include "engine/mdbgeneric.h"

#include <cstring>

#include "engine/mdbdatabase.h"
#include "engine/mdbtable.h"
#include "engine/streamhelpers.h"
#include "engine/strutil.h"
#include "platform/binio.h"
#include "platform/stream.h"

using namespace binio;

namespace {

// Ownership passes to the caller as a raw pointer.
TMRecord *CreateGeneric(TMTableBase *Table) { return TMGenericRecord::Create(Table).release(); }

// A string cell is one length byte plus its capacity, so capacity 20 takes 21 bytes. A type not
// listed takes no space and shares its offset with the column after it.
uint32_t CellBytes(uint8_t Type, uint8_t Capacity)
{
    switch (Type) {
    case ctLongInt:
        return 4;
    case ctString:
        return uint32_t(Capacity) + 1;
    case ctReal:
        return 10;
    case ctBoolean:
        return 1;
    default:
        return 0;
    }
}

// String cells hold the null string even when the column's Size is 0.
uint8_t StringCapacity(int16_t Size) { return uint8_t(Size < 1 ? 1 : (Size > 255 ? 255 : Size)); }

// Differs from StringCapacity at Size 0: the cell has room for one byte, but the longest ordinary
// text is 0, which leaves that byte to the null string. The upper limit of 255 is what the length
// byte can hold.
int16_t MaxStringLength(const TMCellLayout::Cell &C) { return C.Size < 0 ? 0 : (C.Size > 255 ? 255 : C.Size); }

// Limits for numbers that arrive as text in SetFieldText. SetLong does not apply them.
constexpr int32_t MinTypedLong = -2147483646;
constexpr int32_t MaxTypedLong = 2147483646;

// Reads the key columns in the order Store and StorePositions write them. A column number outside
// the table is a stream error. When Owner is null or not a table there is nothing to check
// against, and Compare tests the columns again when it uses them.
void ReadKeyFields(TMGenericIndex &Index, TStream &Stream, TMBase *Owner)
{
    ReadI16(Stream); // the key count again; the field list carries it
    Index.KeyFields.Read(Stream);
    if (auto *table = dynamic_cast<TMTableBase *>(Owner))
        for (int16_t i = 0; i < Index.KeyFields.Count(); ++i)
            if (Index.KeyFields.Items(i) < 0 || Index.KeyFields.Items(i) >= table->ColumnCount())
                throw EStreamError();
}

} // namespace

const TMIndexClass TMGenericIndex::ClassInfo("TMGenericIndex", &TMIndex::ClassInfo, &TMGenericIndex::Load,
                                             &TMGenericIndex::LoadPositions);
const TMRecordClass TMGenericRecord::ClassInfo("TMGenericRecord", &TMRecord::ClassInfo, &TMGenericRecord::Load,
                                               &CreateGeneric);

void RegisterMemDBGenericClasses()
{
    ClassTypes->Register(&TMGenericIndex::ClassInfo, 6);
    ClassTypes->Register(&TMGenericRecord::ClassInfo, 7);
}

// ---- TMGenericIndex

TMBase *TMGenericIndex::Load(TStream &Stream, TMBase *Owner, bool HeaderOnly)
{
    // The constructor arguments are placeholders until the key fields, the list and the name and
    // flag have been read.
    auto index = std::make_unique<TMGenericIndex>(0, "", true, false);
    ReadKeyFields(*index, Stream, Owner);
    index->LoadList(Stream, Owner, HeaderOnly);
    try {
        index->ReadNameAndFlag(Stream);
    } catch (...) {
        // The records already loaded are freed explicitly before the unique pointer destroys the
        // index itself.
        index->FreeAll();
        throw;
    }
    return index.release();
}

void TMGenericIndex::Store(TStream &Stream, bool HeaderOnly)
{
    // This count duplicates the one in the field list, but ReadKeyFields reads past it, so it must
    // stay in the stream. The key fields come before the inherited part because Load reads them
    // first.
    WriteI16(Stream, KeyFields.Count());
    KeyFields.Store(Stream, HeaderOnly);
    TMIndex::Store(Stream, HeaderOnly);
}

TMIndex *TMGenericIndex::LoadPositions(TStream &Stream, TMIndex *AllRecords, bool HeaderOnly)
{
    auto index = std::make_unique<TMGenericIndex>(0, "", true, false);
    TMBase *owner = nullptr;
    // The stream names no table here, so it is taken from the first record of AllRecords. With no
    // records the owner stays null and the column numbers are not checked at this point.
    if (AllRecords && AllRecords->Count() > 0)
        owner = static_cast<TMRecord *>(AllRecords->Data()[0])->Table;
    ReadKeyFields(*index, Stream, owner);
    index->ReadPositions(Stream, AllRecords, HeaderOnly);
    return index.release();
}

void TMGenericIndex::StorePositions(TStream &Stream, bool HeaderOnly)
{
    // The same prefix as in Store, since both loaders share ReadKeyFields.
    WriteI16(Stream, KeyFields.Count());
    KeyFields.Store(Stream, HeaderOnly);
    TMIndex::StorePositions(Stream, HeaderOnly);
}

// ---- layout

bool TMCellLayout::Matches(const TMTableBase &Table) const
{
    int16_t n = Table.ColumnCount();
    if (size_t(n) != Cells.size())
        return false;
    // A table's columns are read straight from its list; a view's through its own copies.
    const TMTable *table = Table.ClassType()->InheritsFrom(&TMTable::ClassInfo) ? static_cast<const TMTable *>(&Table)
                                                                                 : nullptr;
    for (int16_t i = 0; i < n; ++i) {
        const TMColumn *c = table ? static_cast<const TMColumn *>(table->ColumnList.Data()[i]) : Table.Columns(i);
        const Cell &cell = Cells[size_t(i)];
        // Each property copied into a cell is compared, so a change to any of them makes the
        // cached layout stale. The offsets need no test, as they follow from the types and sizes.
        if (cell.Type != c->ColumnType || cell.Size != c->Size || cell.Scale != c->Scale ||
            cell.IgnoreCase != c->IgnoreCase || cell.AllowEmpty != c->AllowEmpty)
            return false;
    }
    return true;
}

// Returns a reference to the cached pointer, which a later call for another table replaces.
// Whoever keeps the layout must copy the shared pointer, as Allocate does. Records made earlier
// then hold on to their own layout when the cache moves on.
const std::shared_ptr<const TMCellLayout> &CellLayoutOf(const TMTableBase &Table)
{
    // Records are made table by table: the last layout usually fits again. Plain statics (the
    // engine runs on one thread): a thread-local one with a destructor keeps a plug-in loaded.
    static const TMTableBase *lastTable = nullptr;
    static std::shared_ptr<const TMCellLayout> lastLayout;
    // The address alone is not enough: the table may have changed its columns, or another table
    // may now live at the same address.
    if (lastTable == &Table && lastLayout && lastLayout->Matches(Table))
        return lastLayout;
    auto layout = std::make_shared<TMCellLayout>();
    int16_t n = Table.ColumnCount();
    layout->Cells.reserve(size_t(n));
    uint32_t offset = 0;
    // Cells are packed without gaps. Columns LongInt, String of Size 20, Real and Boolean take 4,
    // 21, 10 and 1 bytes, which gives the offsets 0, 4, 25 and 35 and a total of 36.
    for (int16_t i = 0; i < n; ++i) {
        const TMColumn *c = Table.Columns(i);
        TMCellLayout::Cell cell{};
        cell.Type = c->ColumnType;
        cell.Size = c->Size;
        cell.Scale = c->Scale;
        cell.IgnoreCase = c->IgnoreCase;
        cell.AllowEmpty = c->AllowEmpty;
        cell.Capacity = cell.Type == ctString ? StringCapacity(c->Size) : 0;
        cell.Offset = offset;
        offset += CellBytes(cell.Type, cell.Capacity);
        // The largest size a record can take in the stream; Load uses it to size its first read.
        layout->StoredBytes += CellBytes(cell.Type, cell.Capacity);
        // The flag makes Load refuse such a table, because the stream code would not know how many
        // bytes to consume for the column.
        if (cell.Type > ctBoolean)
            layout->Generic = false;
        layout->Cells.push_back(cell);
    }
    layout->Bytes = offset;
    // Kept for comparing addresses and not dereferenced, so it may outlast the table.
    lastTable = &Table;
    lastLayout = std::move(layout);
    return lastLayout;
}

// ---- TMGenericRecord

void TMGenericRecord::Allocate(const std::shared_ptr<const TMCellLayout> &Layout)
{
    // The record keeps this layout for its cells even if the table's columns change later.
    layout_ = Layout;
    // Small records live in the buffer inside the object and save a heap allocation. Either way
    // cells_ points to the block, whose contents are not set here: the caller must fill it, as
    // Create, Clone and Load each do in their own way.
    if (layout_->Bytes <= sizeof localCells_)
        cells_ = localCells_;
    else {
        heapCells_.reset(new uint8_t[layout_->Bytes]);
        cells_ = heapCells_.get();
    }
}

std::unique_ptr<TMGenericRecord> TMGenericRecord::Create(TMTableBase *ATable)
{
    if (!ATable)
        RaiseInternalDatabaseError();
    auto r = std::make_unique<TMGenericRecord>();
    // The cells must exist before Init receives the record, because Clear and the setters write
    // through cells_ and layout_.
    r->Allocate(CellLayoutOf(*ATable));
    r->Init(ATable);
    return r;
}

void TMGenericRecord::Clear()
{
    Clearing = true;
    // Writes the patterns that IsNull looks for: NullLong, a string of length 1 holding byte 255,
    // and 255 for a Boolean. A real has no null pattern and becomes 0.0.
    for (const TMCellLayout::Cell &c : layout_->Cells) {
        uint8_t *p = cells_ + c.Offset;
        switch (c.Type) {
        case ctLongInt:
            put32(p, uint32_t(NullLong));
            break;
        case ctString:
            p[0] = 1;
            p[1] = 255;
            break;
        case ctReal: {
            TExtendedBytes zero = DoubleToExtended(0.0);
            std::memcpy(p, zero.data(), 10);
            break;
        }
        case ctBoolean:
            p[0] = 255;
            break;
        default:
            break;
        }
    }
    Clearing = false;
}

// The common gate of the typed accessors. A column out of range and a column of another type raise
// the same error, so no accessor reads a cell in the wrong form.
const TMCellLayout::Cell &TMGenericRecord::CellOf(int16_t Column, uint8_t Type) const
{
    if (Column < 0 || size_t(Column) >= layout_->Cells.size() || layout_->Cells[size_t(Column)].Type != Type)
        RaiseRecordNotFound();
    return layout_->Cells[size_t(Column)];
}

int32_t TMGenericRecord::GetLong(int16_t Column) const
{
    return int32_t(get32(cells_ + CellOf(Column, ctLongInt).Offset));
}
void TMGenericRecord::SetLong(int16_t Column, int32_t Value)
{
    put32(cells_ + CellOf(Column, ctLongInt).Offset, uint32_t(Value));
}
std::string TMGenericRecord::GetString(int16_t Column) const
{
    // A null string comes back as its single byte 255, not as an empty string.
    const uint8_t *p = cells_ + CellOf(Column, ctString).Offset;
    return std::string(reinterpret_cast<const char *>(p + 1), p[0]);
}
void TMGenericRecord::SetString(int16_t Column, const std::string &Value)
{
    const TMCellLayout::Cell &c = CellOf(Column, ctString);
    uint8_t *p = cells_ + c.Offset;
    // The null string bypasses the length limit and keeps its one byte even at Size 0. Other text
    // is cut: "Anderson" in a column of Size 5 is stored as length 5 and "Ander".
    size_t n = IsNullString(Value) ? 1 : std::min(Value.size(), size_t(MaxStringLength(c)));
    p[0] = uint8_t(n);
    std::memcpy(p + 1, Value.data(), n);
}
TExtendedBytes TMGenericRecord::GetReal(int16_t Column) const
{
    TExtendedBytes r;
    std::memcpy(r.data(), cells_ + CellOf(Column, ctReal).Offset, 10);
    return r;
}
void TMGenericRecord::SetReal(int16_t Column, const TExtendedBytes &Value)
{
    std::memcpy(cells_ + CellOf(Column, ctReal).Offset, Value.data(), 10);
}
uint8_t TMGenericRecord::GetBoolean(int16_t Column) const { return cells_[CellOf(Column, ctBoolean).Offset]; }
void TMGenericRecord::SetBoolean(int16_t Column, uint8_t Value) { cells_[CellOf(Column, ctBoolean).Offset] = Value; }

bool TMGenericRecord::IsNull(int16_t Column) const
{
    if (Column < 0 || size_t(Column) >= layout_->Cells.size())
        RaiseRecordNotFound();
    const TMCellLayout::Cell &c = layout_->Cells[size_t(Column)];
    const uint8_t *p = cells_ + c.Offset;
    // Reals fall to the default and are never null, so Validate cannot report a required real as
    // missing. A string of length 0 is not null either; only the one-byte pattern is.
    switch (c.Type) {
    case ctLongInt:
        return int32_t(get32(p)) == NullLong;
    case ctString:
        return p[0] == 1 && p[1] == 255;
    case ctBoolean:
        return p[0] == 255;
    default:
        return false;
    }
}

std::string TMGenericRecord::GetFieldText(int16_t Column) const
{
    if (Column < 0 || size_t(Column) >= layout_->Cells.size())
        RaiseRecordNotFound();
    const TMCellLayout::Cell &c = layout_->Cells[size_t(Column)];
    const uint8_t *p = cells_ + c.Offset;
    bool ok;
    switch (c.Type) {
    case ctLongInt:
        return LongFieldToText(int32_t(get32(p)), ok);
    case ctString:
        return StrFieldToText(std::string(reinterpret_cast<const char *>(p + 1), p[0]), false, ok);
    case ctReal: {
        TExtendedBytes v;
        std::memcpy(v.data(), p, 10);
        // Size and Scale of the column govern the text of a real; the other types do not use
        // Scale.
        return RealFieldToText(v, c.Size, c.Scale, ok);
    }
    case ctBoolean:
        return BoolFieldToText(p[0], ok);
    default:
        return "";
    }
}

void TMGenericRecord::SetFieldText(int16_t Column, const std::string &Text)
{
    if (Column < 0 || size_t(Column) >= layout_->Cells.size())
        RaiseRecordNotFound();
    const TMCellLayout::Cell &c = layout_->Cells[size_t(Column)];
    uint8_t *p = cells_ + c.Offset;
    bool ok = true;
    // Each case stores the converter's result first, and ok is tested after the switch. When the
    // conversion fails, the cell therefore no longer holds its former value by the time the
    // exception leaves.
    switch (c.Type) {
    case ctLongInt:
        put32(p, uint32_t(TextToLongField(Text, MinTypedLong, MaxTypedLong, ok)));
        break;
    case ctString:
        SetString(Column, TextToStrField(Text, false, MaxStringLength(c), ok));
        break;
    case ctReal:
        SetReal(Column, DoubleToExtended(TextToRealField(Text, ok)));
        break;
    case ctBoolean:
        p[0] = TextToBoolField(Text, ok);
        break;
    default:
        // A column of another type has no cell to write, so the text is dropped without an error.
        return;
    }
    if (!ok)
        RaiseConversionViolation(Text, Table ? Table->ColumnName(Column) : std::string());
}

std::unique_ptr<TMRecord> TMGenericRecord::Clone() const
{
    auto r = std::make_unique<TMGenericRecord>();
    // Uses the source's own layout instead of asking CellLayoutOf, so the byte copy fits even if
    // the table's columns have changed since. State is reset, not copied.
    r->Allocate(layout_);
    std::memcpy(r->cells_, cells_, layout_->Bytes);
    r->Table = Table;
    r->State = 0;
    return r;
}

void TMGenericRecord::Assign(const TMRecord &Source)
{
    if (&Source == this)
        return;
    auto *src = dynamic_cast<const TMGenericRecord *>(&Source);
    if (!src)
        RaiseInternalDatabaseError();
    // Equal total size is a cheap first test but proves nothing alone: a String of Size 9 and a
    // Real both take 10 bytes. When types and capacities agree column by column, the offsets agree
    // too and the block can be copied whole. Table and State of this record stay as they are.
    if (src->layout_ == layout_ || src->layout_->Bytes == layout_->Bytes) {
        bool same = src->layout_ == layout_ || src->layout_->Cells.size() == layout_->Cells.size();
        for (size_t i = 0; same && src->layout_ != layout_ && i < layout_->Cells.size(); ++i)
            same = src->layout_->Cells[i].Type == layout_->Cells[i].Type &&
                   src->layout_->Cells[i].Capacity == layout_->Cells[i].Capacity;
        if (same) {
            std::memcpy(cells_, src->cells_, layout_->Bytes);
            return;
        }
    }
    // Another shape: column by column where the types agree, strings cut to this column's Size.
    size_t n = std::min(layout_->Cells.size(), src->layout_->Cells.size());
    // Columns beyond the shorter layout, and those whose types differ, keep the values they had.
    for (size_t i = 0; i < n; ++i) {
        const TMCellLayout::Cell &c = layout_->Cells[i];
        if (src->layout_->Cells[i].Type != c.Type)
            continue;
        int16_t col = int16_t(i);
        switch (c.Type) {
        case ctLongInt:
            SetLong(col, src->GetLong(col));
            break;
        case ctString:
            SetString(col, src->GetString(col));
            break;
        case ctReal:
            SetReal(col, src->GetReal(col));
            break;
        case ctBoolean:
            SetBoolean(col, src->GetBoolean(col));
            break;
        default:
            break;
        }
    }
}

// Orders two records by the key columns of index KeyNo in this record's table; the key's own table
// is not consulted. The first column that differs decides, and 0 means equal keys, not the same
// record. Both the key and the index must be exactly of the generic classes, because they are cast
// without further checks.
int16_t TMGenericRecord::Compare(const TMBase *Key, int16_t KeyNo) const
{
    if (!Table || !Key || Key->ClassType() != &ClassInfo)
        RaiseInternalDatabaseError();
    const auto *key = static_cast<const TMGenericRecord *>(Key);
    TMIndex *index = Table->IndexByKeyNo(KeyNo);
    if (index->ClassType() != &TMGenericIndex::ClassInfo)
        RaiseInternalDatabaseError();
    const TMFieldList &fields = static_cast<const TMGenericIndex *>(index)->KeyFields;
    const int16_t n = fields.Count();
    for (int16_t k = 0; k < n; ++k) {
        int16_t col = fields.Items(k);
        // The two records may have different layouts, so the column must exist in both, and each
        // value is read at its own offset.
        if (col < 0 || size_t(col) >= layout_->Cells.size() || size_t(col) >= key->layout_->Cells.size())
            RaiseRecordNotFound();
        const TMCellLayout::Cell &c = layout_->Cells[size_t(col)];
        const TMCellLayout::Cell &kc = key->layout_->Cells[size_t(col)];
        if (kc.Type != c.Type)
            RaiseInternalDatabaseError();
        const uint8_t *a = cells_ + c.Offset;
        const uint8_t *b = key->cells_ + kc.Offset;
        int r = 0;
        switch (c.Type) {
        case ctLongInt: {
            int32_t x = int32_t(get32(a)), y = int32_t(get32(b));
            r = x < y ? -1 : (x > y ? 1 : 0);
            break;
        }
        case ctReal: {
            // Compared as doubles: two values that differ only beyond double precision count as
            // equal, and so does a NaN against anything.
            double x = ExtendedToDouble(a), y = ExtendedToDouble(b);
            r = x < y ? -1 : (x > y ? 1 : 0);
            break;
        }
        case ctString: {
            // Compares unsigned bytes over the common length, then lets the shorter string come
            // first: "AB" sorts before "ABC". When case matters, the null string with its byte 255
            // sorts after strings that start with a lower byte.
            size_t la = a[0], lb = b[0], m = la < lb ? la : lb;
            for (size_t i = 0; i < m && r == 0; ++i) {
                uint8_t x = a[1 + i], y = b[1 + i];
                if (c.IgnoreCase) {
                    x = uint8_t(UpCaseChar(char(x)));
                    y = uint8_t(UpCaseChar(char(y)));
                }
                r = x < y ? -1 : (x > y ? 1 : 0);
            }
            if (r == 0)
                r = la < lb ? -1 : (la > lb ? 1 : 0);
            break;
        }
        case ctBoolean:
            // Null is 255 and so sorts after 0 and 1.
            r = a[0] < b[0] ? -1 : (a[0] > b[0] ? 1 : 0);
            break;
        default:
            break;
        }
        if (r != 0)
            return int16_t(r);
    }
    return 0;
}

// Searches Parent from the first record on, comparing field texts without regard to case and using
// no index. Columns whose key text is empty are left out of the comparison: a key of "12" and ""
// matches any record with "12" in the first column. If no column is left, the first record already
// matches.
bool TMGenericRecord::LocateParent(const TMTable &Parent, const TMRecord &Key, const std::vector<int16_t> &Columns)
{
    std::vector<std::string> wanted;
    std::vector<int16_t> cols;
    for (int16_t col : Columns) {
        std::string t = Key.GetFieldText(col);
        if (!t.empty()) {
            wanted.push_back(UpperCase(t));
            cols.push_back(col);
        }
    }
    auto matches = [&](const TMRecord &R) {
        for (size_t i = 0; i < cols.size(); ++i)
            if (UpperCase(R.GetFieldText(cols[i])) != wanted[i])
                return false;
        return true;
    };
    for (int16_t i = 0; i < Parent.RecordCount(); ++i)
        if (matches(*Parent.Records(i)))
            return true;
    // The parent's EditCopy counts too, so values that are in no stored record yet can still
    // satisfy the link.
    return Parent.EditCopy() && matches(*Parent.EditCopy());
}

void TMGenericRecord::Validate(bool SkipChecks)
{
    // A record without a table has neither column names nor relations to check against. Required
    // fields come first, so a missing value is reported before a missing parent.
    if (SkipChecks || !Table)
        return;
    for (size_t i = 0; i < layout_->Cells.size(); ++i)
        if (!layout_->Cells[i].AllowEmpty && IsNull(int16_t(i)))
            RaiseFieldRequired(Table->ColumnName(int16_t(i)));
    TMDataBase *db = Table->Database;
    if (!db)
        return;
    // Carries the search position from one FindRelation call to the next, so the same object must
    // serve the whole loop.
    TMSearchObj search;
    while (TMTableRelation *rel = db->FindRelation(search, Table->Number)) {
        TMTable *parent = db->Tables(rel->ParentTable);
        // The child's texts are put into a record of the parent's shape, so that they are compared
        // in the form the parent's columns give them. Text that does not convert to the parent's
        // column type raises a conversion violation here.
        std::unique_ptr<TMGenericRecord> key = Create(parent);
        std::vector<int16_t> parentCols;
        bool allEmpty = true;
        for (int16_t i = 0; i < rel->FieldCount(); ++i) {
            std::string text = GetFieldText(rel->ChildFields(i));
            if (!text.empty())
                allEmpty = false;
            key->SetFieldText(rel->ParentFields(i), text);
            parentCols.push_back(rel->ParentFields(i));
        }
        if (LocateParent(*parent, *key, parentCols))
            continue;
        std::string msg = "Could not locate parent record for " + Table->Name + " (";
        for (int16_t i = 0; i < rel->FieldCount(); ++i)
            msg += (i ? ", " : "") + Table->ColumnName(rel->ChildFields(i));
        msg += ") = [";
        for (int16_t i = 0; i < rel->FieldCount(); ++i)
            msg += (i ? ", " : "") + key->GetFieldText(rel->ParentFields(i));
        msg += "] in " + parent->Name + " (";
        for (int16_t i = 0; i < rel->FieldCount(); ++i)
            msg += (i ? ", " : "") + parent->ColumnName(rel->ParentFields(i));
        msg += ")";
        // The names and values have no fixed length, so the finished text is limited to 255 bytes.
        if (msg.size() > 255)
            msg.resize(255);
        // A link whose child fields are all empty is accepted as no link. This matters when the
        // parent table is empty, since LocateParent finds nothing there even for an empty key.
        if (!allEmpty)
            RaiseExtendedReferenceViolation(this, rel, msg);
    }
}

// ---- stream form

namespace {

// Reads a record's values in one piece where it can: a chunk as large as a record whose strings fit
// their columns, topped up when a value runs past it; what was read beyond the record is given back
// to the stream at the end.
class TRecordReader {
public:
    // Fewer bytes than asked for are no error yet, because a record with short strings may end
    // before the expected size.
    TRecordReader(TStream &Stream, uint32_t Expected) : stream_(Stream)
    {
        uint32_t want = Expected < ChunkBytes ? Expected : ChunkBytes;
        int32_t got = want ? Stream.Read(buf_, int32_t(want)) : 0;
        end_ = got > 0 ? size_t(got) : 0;
    }
    // The pointer leads into the buffer and holds only until the next Take, which may shift the
    // contents. Count must not exceed the buffer; the largest request from Load is a text of 255
    // bytes.
    const uint8_t *Take(size_t Count)
    {
        if (end_ - pos_ < Count)
            Fill(Count);
        const uint8_t *p = buf_ + pos_;
        pos_ += Count;
        return p;
    }
    void Finish()
    {
        // The next reader expects the stream right behind this record, so the stream must be able
        // to seek. With 36 bytes read and a text of 5 in a String column of Size 20, the record
        // takes 21 and 15 go back.
        if (pos_ < end_)
            stream_.Seek(-int64_t(end_ - pos_), soFromCurrent);
        pos_ = end_;
    }

private:
    static constexpr size_t ChunkBytes = 2048;
    void Fill(size_t Count)
    {
        // Moves the unread rest to the front, then reads just the bytes still missing, so the
        // buffer fills no further than Count.
        std::memmove(buf_, buf_ + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
        while (end_ < Count) {
            // Read may deliver less than requested, hence the loop; getting nothing means that the
            // record is cut off.
            int32_t got = stream_.Read(buf_ + end_, int32_t(Count - end_));
            if (got <= 0)
                throw EStreamError();
            end_ += size_t(got);
        }
    }
    TStream &stream_;
    uint8_t buf_[ChunkBytes + 512];
    size_t pos_ = 0, end_ = 0;
};

} // namespace

TMBase *TMGenericRecord::Load(TStream &Stream, TMBase *Owner, bool)
{
    // The cast below relies on this test; a view or a missing owner cannot take loaded records.
    if (!Owner || !Owner->ClassType()->InheritsFrom(&TMTable::ClassInfo))
        throw EStreamError();
    auto *table = static_cast<TMTable *>(Owner);
    const std::shared_ptr<const TMCellLayout> &layout = CellLayoutOf(*table);
    if (!layout->Generic)
        throw EStreamError(); // a column type that generic tables do not have
    std::unique_ptr<TMGenericRecord> r(new TMGenericRecord);
    r->Allocate(layout);
    // Table and State are set directly, without Init, because the loop below fills the cells from
    // the stream.
    r->Table = table;
    r->State = 0;
    uint8_t *cells = r->cells_;
    const TMCellLayout &cellLayout = *r->layout_;
    TRecordReader in(Stream, cellLayout.StoredBytes);
    for (const TMCellLayout::Cell &c : cellLayout.Cells) {
        uint8_t *p = cells + c.Offset;
        switch (c.Type) {
        case ctLongInt:
            std::memcpy(p, in.Take(4), 4);
            break;
        case ctReal:
            std::memcpy(p, in.Take(10), 10);
            break;
        case ctBoolean:
            *p = *in.Take(1);
            break;
        case ctString: {
            // The length is copied out before the text is taken, since the second Take may move
            // the buffer. The text is consumed in full even if only part of it is kept, or the
            // following columns would be read from the wrong place.
            uint8_t len = *in.Take(1);
            const uint8_t *text = in.Take(len);
            size_t keep = len;
            // The null string is exempt from the cut, as in SetString, so it survives in a column
            // of Size 0.
            bool null = len == 1 && text[0] == 255;
            if (!null && keep > size_t(MaxStringLength(c)))
                keep = size_t(MaxStringLength(c));
            p[0] = uint8_t(keep);
            std::memcpy(p + 1, text, keep);
            break;
        }
        default:
            break;
        }
    }
    in.Finish();
    return r.release();
}

void TMGenericRecord::Store(TStream &Stream, bool)
{
    // One write per record: the cells already hold the stored form of every value.
    uint8_t local[1024];
    std::unique_ptr<uint8_t[]> heap;
    uint8_t *out = local;
    // Bytes counts strings at full capacity, so a buffer of that size holds the record whatever
    // its texts are.
    if (layout_->Bytes > sizeof local) {
        heap.reset(new uint8_t[layout_->Bytes]);
        out = heap.get();
    }
    size_t n = 0;
    const uint8_t *cells = cells_;
    for (const TMCellLayout::Cell &c : layout_->Cells) {
        const uint8_t *p = cells + c.Offset;
        // A string writes its length byte and the used part only: "AB" in a column of Size 20
        // takes 3 bytes, not 21. The other types write their whole cell.
        size_t len = c.Type == ctString ? size_t(p[0]) + 1 : CellBytes(c.Type, c.Capacity);
        std::memcpy(out + n, p, len);
        n += len;
    }
    Stream.WriteBuffer(out, int32_t(n));
}
