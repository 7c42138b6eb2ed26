// The project file reader on untrusted bytes. Whatever it accepts must write back to bytes that
// read again and write back the same.
#include <cstdint>
#include <cstdlib>

#include "engine/fileheader.h"
#include "platform/stream.h"
#include "shell/settings/projectmodel.h"

namespace {
const char *const Dir = "/nonexistent/project/";
const char *const File = "/nonexistent/project/p.prj";

bool Read(const uint8_t *Data, size_t Size, const TClassTypesManager &Types, TProjectItems &Items)
{
    TReadOnlyMemoryStream in(Data, Size);
    try {
        TProjectHeader::Load(in);
        Items = ReadProjectEntries(in, Dir, Types);
        return true;
    } catch (const EStreamError &) {
        return false;
    }
}

std::vector<uint8_t> Write(const TProjectItems &Items, const TClassTypesManager &Types)
{
    TMemoryStream out;
    WriteProjectEntries(out, Items, File, File, Types);
    return out.Data();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    static TClassTypesManager *types = [] {
        auto *t = new TClassTypesManager;
        RegisterProjectClasses(*t);
        return t;
    }();
    TProjectItems items;
    if (!Read(Data, Size, *types, items))
        return 0;
    std::vector<uint8_t> first;
    try {
        first = Write(items, *types);
    } catch (const EStreamError &) {
        return 0; // a name that no longer fits once made relative
    }
    // Entries only: put a header in front again for the second read.
    TProjectHeader header;
    TMemoryStream again;
    WriteFileHeader(header, again);
    again.WriteBuffer(first.data(), static_cast<int32_t>(first.size()));
    TProjectItems back;
    if (!Read(again.Data().data(), again.Data().size(), *types, back))
        std::abort();
    if (Write(back, *types) != first)
        std::abort();
    return 0;
}
