// The INI reader and writer on untrusted text: reading the directories never fails, and after a save
// the three keys read back as written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "shell/settings/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    static std::string dir = [] {
        char t[] = "/tmp/orv_fuzz_ini_XXXXXX";
        return std::string(mkdtemp(t));
    }();
    std::string name = dir + "/orvande.ini";
    if (FILE *f = std::fopen(name.c_str(), "wb")) {
        std::fwrite(Data, 1, Size, f);
        std::fclose(f);
    }
    TOptions options(name, "/opt/orvande");
    options.Load();
    options.ConfigDir = "/c";
    options.ProjectDir = "/p";
    options.ExportDir = "/e";
    if (options.TrySave())
        return 0;
    TOptions back(name, "/elsewhere");
    back.Load();
    if (back.ConfigDir != "/c" || back.ProjectDir != "/p" || back.ExportDir != "/e")
        std::abort();
    return 0;
}
