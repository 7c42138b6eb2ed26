// Reads strings, string lists and fonts from arbitrary bytes: every outcome is a value or EStreamError.
#include <cstddef>
#include <cstdint>

#include "engine/streamhelpers.h"

// Byte 0 picks the reader and the rest is its data. An empty input has no selector, and Size - 1
// would wrap around, so it is turned away first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    if (Size == 0)
        return 0;
    TReadOnlyMemoryStream s(Data + 1, Size - 1);
    try {
        switch (Data[0] % 3) {
        case 0: {
            std::string v;
            // The loop has no exit of its own: only an exception, such as the one for exhausted
            // data, leaves it.
            while (true)
                StreamReadString(v, s);
        }
        case 1: {
            TStringList l;
            StreamReadStrings(&l, s);
            TMemoryStream out;
            StreamWriteStrings(&l, out);
            break;
        }
        default: {
            TFont f;
            StreamReadFont(f, s);
            TMemoryStream out;
            StreamWriteFont(f, out);
            break;
        }
        }
    } catch (const EStreamError &) {
    }
    return 0;
}
