// The configuration file reader on untrusted bytes. Whatever it accepts must write back to bytes
// that read again and write back the same.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/stream.h"
#include "shell/settings/config.h"

namespace {
bool ReadConfig(TConfig &Config, const uint8_t *Data, size_t Size)
{
    TReadOnlyMemoryStream in(Data, Size);
    try {
        Config.ReadFromStream(in);
        return true;
    } catch (const EStreamError &) {
        return false;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    TConfig config("/nonexistent/orvande.cfg");
    if (!ReadConfig(config, Data, Size))
        return 0;
    TMemoryStream first;
    config.WriteToStream(first);

    TConfig again("/nonexistent/orvande.cfg");
    if (!ReadConfig(again, first.Data().data(), first.Data().size()))
        std::abort();
    TMemoryStream second;
    again.WriteToStream(second);
    if (second.Data() != first.Data())
        std::abort();

    TWindowRect r{0, 0, 10, 10};
    again.GetWindowPlacement(201, r);
    again.SetWindowPlacement(3, r);
    return 0;
}
