/*
 * Converts a column definition to and from one fixed-size record. Store fills a zeroed buffer at
 * fixed offsets and writes it in one call; Load reads the same number of bytes and passes the
 * decoded fields to the constructor. The offsets in the two methods must change together.
 */
#include "engine/mdbcolumn.h"

#include <cstring>

#include "platform/binio.h"
#include "platform/stream.h"

using namespace binio;

const TMBaseClass TMColumn::ClassInfo("TMColumn", nullptr, &TMColumn::Load);

TMColumn::TMColumn(int16_t ANumber, uint8_t AColumnType, const std::string &AName, const std::string &ACaption,
                   bool AAllowEmpty, bool AReadOnly, bool AVisible, bool AListed, bool AGridReadOnly,
                   int16_t AWidth, int16_t ASize, int16_t AScale, bool AIgnoreCase)
    : Number(ANumber), Name(CutString(AName, 60)), Caption(CutString(ACaption, 60)), AllowEmpty(AAllowEmpty),
      ReadOnly(AReadOnly), Visible(AVisible), Listed(AListed), GridReadOnly(AGridReadOnly), Width(AWidth),
      Size(ASize), IgnoreCase(AIgnoreCase), Scale(AScale), ColumnType(AColumnType) {}

int16_t TMColumn::Compare(const TMBase *Key, int16_t) const
{
    int16_t other = static_cast<const TMColumn *>(Key)->Number;
    return Number < other ? -1 : (Number > other ? 1 : 0);
}

namespace {
// One length byte and 60 text bytes: a field takes 61 bytes, so Name at 3 ends before Caption at
// 64, and Caption before the flags at 125.
void PutFixed(uint8_t *p, const std::string &S)
{
    size_t n = S.size() > 60 ? 60 : S.size();
    p[0] = uint8_t(n);
    std::memcpy(p + 1, S.data(), n);
}
std::string GetFixed(const uint8_t *p)
{
    // The length byte comes from the stream; limiting it to 60 keeps the copy inside the field.
    size_t n = p[0] > 60 ? 60 : p[0];
    return std::string(reinterpret_cast<const char *>(p + 1), n);
}
} // namespace

void TMColumn::Store(TStream &Stream, bool)
{
    // Zeroed so that the bytes behind a short text are written as zeros and not as stack contents.
    uint8_t b[RecordSize] = {};
    put16(b + 0, uint16_t(Number));
    b[2] = ColumnType;
    PutFixed(b + 3, Name);
    PutFixed(b + 64, Caption);
    b[125] = AllowEmpty;
    b[126] = ReadOnly;
    b[127] = Visible;
    b[128] = Listed;
    b[129] = GridReadOnly;
    put16(b + 130, uint16_t(Width));
    b[132] = IgnoreCase;
    put16(b + 133, uint16_t(Size));
    put16(b + 135, uint16_t(Scale));
    Stream.WriteBuffer(b, RecordSize);
}

TMBase *TMColumn::Load(TStream &Stream, TMBase *, bool)
{
    uint8_t b[RecordSize];
    Stream.ReadBuffer(b, RecordSize);
    return new TMColumn(int16_t(get16(b)), b[2], GetFixed(b + 3), GetFixed(b + 64), b[125] != 0, b[126] != 0,
                        b[127] != 0, b[128] != 0, b[129] != 0, int16_t(get16(b + 130)), int16_t(get16(b + 133)),
                        int16_t(get16(b + 135)), b[132] != 0);
}
