// Reads a model file header of each kind from arbitrary bytes. The header's own exceptions are the
// expected answer to bad input; anything else escaping (or a crash or hang) is a finding.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/fileheader.h"

namespace {

template <class H>
void TryLoad(const uint8_t *Data, size_t Size)
{
    TReadOnlyMemoryStream s(Data, Size);
    std::unique_ptr<H> h;
    try {
        h = H::Load(s);
    } catch (const EInvalidStreamVersion &) {
        return;
    } catch (const EInvalidStream &) {
        return;
    }
    // What was read is written again, and that loads without any exception.
    TMemoryStream out;
    WriteFileHeader(*h, out);
    TReadOnlyMemoryStream again(out.Data().data(), out.Data().size());
    H::Load(again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    TryLoad<TFileHeader>(Data, Size);
    TryLoad<TProjectHeader>(Data, Size);
    TryLoad<TMHeader>(Data, Size);
    TryLoad<TIGDHeader>(Data, Size);
    return 0;
}
