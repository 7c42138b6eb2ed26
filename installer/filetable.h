#pragma once
// SETUP's built-in table of the files it installs.
#include <array>
#include <cstdint>
#include <string>

struct TInstallFileRecord {
    const char *SourceName;   // name on the medium
    const char *DestName;     // installed name
    const char *SubDirectory; // "" the destination itself, a relative folder, "%WINSYS%" or "%WIN%"
    const char *ItemCaption;  // menu item caption, "" for none
    int32_t PackedSize;
    int32_t UnpackedSize;     // 0 where the size is not known
    uint8_t DiskNumber;       // 1 to 3
};

constexpr int InstallFileCount = 95;
extern const std::array<TInstallFileRecord, InstallFileCount> InstallFileTable;

// Product title with version and edition: window captions, the group name and the messages.
extern const char *const ProductTitle;

// Sum of the unpacked sizes of Table.
template <size_t N> int32_t TotalUnpackedSize(const std::array<TInstallFileRecord, N> &Table)
{
    int64_t sum = 0;
    for (const TInstallFileRecord &r : Table)
        sum += r.UnpackedSize;
    return int32_t(sum);
}
