/*
 * Gives tests whole-file byte access and a temporary folder that exists as long as its object.
 */
#pragma once
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

// A file that cannot be opened reads as empty.
inline std::vector<uint8_t> ReadBytes(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteBytes(const std::string &name, const std::vector<uint8_t> &data)
{
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline std::string TestData(const std::string &name) { return std::string(ORV_TESTDATA_DIR) + "/" + name; }

// A private folder, removed with everything in it.
struct TempDir {
    std::string path;
    TempDir()
    {
        char t[] = "/tmp/orv_settings_XXXXXX";
        // mkdtemp writes the final name into t, so t must be a writable array.
        path = mkdtemp(t);
    }
    // chmod comes first, because rm cannot empty folders that a test made read-only.
    ~TempDir() { std::system(("chmod -R u+w '" + path + "' 2>/dev/null; rm -rf '" + path + "'").c_str()); }
    std::string operator/(const std::string &name) const { return path + "/" + name; }
};
