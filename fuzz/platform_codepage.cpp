// Text decoding and the extended real codec on arbitrary bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "platform/extended.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    std::string text(reinterpret_cast<const char *>(Data), Size);
    std::string ansi = Utf8ToCp1252(text);
    // Arbitrary bytes need not be valid UTF-8, so the first conversion may lose something; only
    // its result has to survive the round trip.
    if (Utf8ToCp1252(Cp1252ToUtf8(ansi)) != ansi)
        std::abort();
    // Code page 850 lacks some characters of 1252, so the lengths are compared, not the text.
    if (OemToAnsi(TOemCodePage::cp850, AnsiToOem(TOemCodePage::cp850, ansi)).size() != ansi.size())
        std::abort();

    if (Size >= 10) {
        double d = ExtendedToDouble(Data);
        double again = ExtendedToDouble(DoubleToExtended(d));
        // The bits are compared, so 0.0 and -0.0 count as different; two NaNs pass whatever their
        // payload.
        if (!(std::isnan(d) && std::isnan(again)) && std::memcmp(&d, &again, 8) != 0)
            std::abort();
    }
    if (Size >= 8) {
        double d;
        std::memcpy(&d, Data, 8);
        double back = ExtendedToDouble(DoubleToExtended(d));
        if (!std::isnan(d) && std::memcmp(&d, &back, 8) != 0)
            std::abort();
    }
    return 0;
}
