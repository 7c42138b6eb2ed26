// Reads a memory database file from arbitrary bytes. A stream error, an unknown class id or an
// engine exception is the expected answer to bad input; anything else escaping, a crash, a hang or
// unbounded memory is a finding. What loads is written, read and written again: both writes agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/mdbgeneric.h"
#include "engine/mdbstream.h"
#include "platform/stream.h"

namespace {

std::vector<uint8_t> Written(TMDataBase &Db)
{
    TMemoryStream s;
    Db.Store(s, false);
    return s.Data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    if (!ClassTypes) {
        InitClassTypes();
        RegisterMemDBClasses();
    }
    std::unique_ptr<TMDataBase> db;
    try {
        TReadOnlyMemoryStream s(Data, Size);
        db = LoadMemoryDatabase(s);
    } catch (const EStreamError &) {
        return 0;
    } catch (const EMemDB &) {
        return 0;
    }
    std::vector<uint8_t> first = Written(*db);
    TReadOnlyMemoryStream again(first.data(), first.size());
    std::unique_ptr<TMDataBase> back = LoadMemoryDatabase(again);
    if (Written(*back) != first)
        std::abort();
    // The loaded records answer their texts and checks without crashing.
    try {
        for (int16_t t = 0; t < back->TableCount(); ++t) {
            TMTable *table = back->Tables(t);
            for (int16_t r = 0; r < table->RecordCount(); ++r)
                for (int16_t c = 0; c < table->ColumnCount(); ++c)
                    (void)table->Records(r)->GetFieldText(c);
        }
        back->ValidateAll();
    } catch (const EMemDB &) {
    }
    return 0;
}
