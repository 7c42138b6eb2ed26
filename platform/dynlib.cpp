/*
 * Owns one dlopen handle at a time: the destructor, a move assignment and a new Open all release
 * the library held before. Failures are reported by the return value, with the reason kept in
 * error_; dlerror is called before each of those operations to discard an older message.
 */
#include "platform/dynlib.h"

#include <dlfcn.h>

#include <utility>

namespace {

std::string TakeDlError(const char *Fallback)
{
    // Reading the message also clears it, and the text belongs to the loader, so it is copied at
    // once.
    const char *e = ::dlerror();
    return e ? std::string(e) : std::string(Fallback);
}

} // namespace

TDynLib::~TDynLib()
{
    Close();
}

TDynLib::TDynLib(TDynLib &&Other) noexcept
    : handle_(std::exchange(Other.handle_, nullptr)), path_(std::move(Other.path_)), error_(std::move(Other.error_))
{
}

TDynLib &TDynLib::operator=(TDynLib &&Other) noexcept
{
    if (this != &Other) {
        Close();
        handle_ = std::exchange(Other.handle_, nullptr);
        path_ = std::move(Other.path_);
        error_ = std::move(Other.error_);
    }
    return *this;
}

bool TDynLib::Open(const std::string &Path)
{
    Close();
    // Cleared after Close, so that a failed unload of the previous library does not pass for an
    // error of this call.
    error_.clear();
    path_ = Path;
    if (Path.empty() || Path[0] != '/') {
        error_ = "not an absolute path: '" + Path + "'";
        return false;
    }
    // c_str() would end at the zero byte and name a different file.
    if (Path.find('\0') != std::string::npos) {
        error_ = "invalid path";
        return false;
    }
    ::dlerror();
    handle_ = ::dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        error_ = TakeDlError("cannot load library");
        return false;
    }
    return true;
}

void *TDynLib::Symbol(const std::string &Name)
{
    error_.clear();
    if (!handle_) {
        error_ = "no library loaded";
        return nullptr;
    }
    if (Name.empty() || Name.find('\0') != std::string::npos) {
        error_ = "invalid symbol name";
        return nullptr;
    }
    ::dlerror();
    void *p = ::dlsym(handle_, Name.c_str());
    if (!p) {
        // A symbol may legitimately be null only for special kinds; exports are code.
        error_ = TakeDlError("undefined symbol");
        return nullptr;
    }
    return p;
}

bool TDynLib::Close()
{
    if (!handle_)
        return true;
    // The handle is given up before dlclose, so a failed unload is not tried again by the
    // destructor.
    void *h = std::exchange(handle_, nullptr);
    ::dlerror();
    if (::dlclose(h) != 0) {
        error_ = TakeDlError("cannot unload library");
        return false;
    }
    return true;
}

bool TDynLib::IsLoaded(const std::string &Path)
{
    if (Path.empty() || Path[0] != '/')
        return false;
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so asking never
    // loads it.
    void *h = ::dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!h)
        return false;
    ::dlclose(h); // drops the reference RTLD_NOLOAD took
    return true;
}
