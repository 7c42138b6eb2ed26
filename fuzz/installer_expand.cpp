// Expands arbitrary bytes as a packed file: any input either copies or raises the engine's error.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "installer/decompress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    static const std::string dir = [] {
        char tmpl[] = "/tmp/fuzzexpandXXXXXX";
        return std::string(mkdtemp(tmpl));
    }();
    const std::string src = dir + "/in", dst = dir + "/out";
    if (std::FILE *f = std::fopen(src.c_str(), "wb")) {
        std::fwrite(Data, 1, Size, f);
        std::fclose(f);
    }
    try {
        TDecompressEngine e;
        e.CopyFile(src, dst);
    } catch (const EDeCompressError &) {
    }
    return 0;
}
