// Reads a grammar file from arbitrary bytes. The header's, the stream's and the engine's exceptions
// are the expected answers to bad input; anything else escaping, a crash, a hang or unbounded memory
// is a finding. Inputs whose first byte is odd get a correct header checksum first, so that mutations
// of the database stream behind the header are exercised too. What loads is stored, loaded and
// stored again: both writes agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/classreg.h"
#include "engine/fileheader.h"
#include "engine/mdbbase.h"
#include "engine/mdbexcept.h"
#include "engine/mdbgeneric.h"
#include "engine/radio.h"
#include "grammar/editlock.h"
#include "grammar/igdatabase.h"
#include "platform/stream.h"

namespace {

std::vector<uint8_t> Written(TMG &G)
{
    TMemoryStream s;
    G.Store(s, false);
    return s.Data();
}

std::unique_ptr<TMG> Read(const uint8_t *Data, size_t Size)
{
    TReadOnlyMemoryStream s(Data, Size);
    return TMG::LoadGrammar(s);
}

TDateTime FixedClock() { return 738000.5; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    if (!ClassTypes) {
        InitClassTypes();
        RegisterMemDBClasses();
        RegisterMemDBGenericClasses();
        InitIGClasses();
        InitRadioStations();
        InitEditorLocker();
        SetNowClock(&FixedClock);
    }
    std::vector<uint8_t> input(Data, Data + Size);
    const int32_t headerEnd = TMHeader().DataSize() - 1;
    if (Size > size_t(FileHeaderSize) && (Data[0] & 1)) {
        TMemoryStream image(std::vector<uint8_t>(input.begin(), input.begin() + FileHeaderSize));
        const uint16_t sum = StreamChecksum(image, 2, headerEnd);
        input[0] = uint8_t(sum & 0xFF);
        input[1] = uint8_t(sum >> 8);
    }
    std::unique_ptr<TMG> g;
    try {
        g = Read(input.data(), input.size());
    } catch (const EStreamError &) {
        return 0;
    } catch (const EMemDB &) {
        return 0;
    }
    std::vector<uint8_t> first = Written(*g);
    std::unique_ptr<TMG> again = Read(first.data(), first.size());
    if (Written(*again) != first)
        std::abort();
    return 0;
}
