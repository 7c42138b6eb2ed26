#pragma once
// Shared libraries bound by name at run time: loading from an absolute path only (a bare name
// would make the system search its own folders), symbol look-up by name and unloading. Failures are
// reported with the system's reason; the caller decides which exception the user sees.
#include <string>

class TDynLib {
public:
    TDynLib() = default;
    // Unloads the library when one is loaded.
    ~TDynLib();
    TDynLib(const TDynLib &) = delete;
    TDynLib &operator=(const TDynLib &) = delete;
    TDynLib(TDynLib &&Other) noexcept;
    TDynLib &operator=(TDynLib &&Other) noexcept;

    // Loads the library at Path, binding every symbol now and keeping them local to it. False,
    // with the reason in LastError, when Path is not absolute or the system cannot load it; a
    // library loaded before is unloaded first.
    bool Open(const std::string &Path);
    // The address of the export Name, nullptr (with LastError set) when there is none or no
    // library is loaded.
    void *Symbol(const std::string &Name);
    // Unloads the library; false, with the reason in LastError, when the system refused. The
    // object holds no library afterwards in either case.
    bool Close();

    bool IsOpen() const { return handle_ != nullptr; }
    const std::string &Path() const { return path_; }
    const std::string &LastError() const { return error_; }

    // True while the library at Path is loaded in this process (by anyone); loads nothing.
    static bool IsLoaded(const std::string &Path);

private:
    void *handle_ = nullptr;
    std::string path_;
    std::string error_;
};
