/*
 * Buffers text through stdio into a temporary file and renames that over the target in Close. f_
 * also serves as the state: it is set while the file is open and null after Close, which makes
 * later writes and a second Close raise and leaves the destructor nothing to do.
 */
#include "plugins/core/txtfile.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace plugins {

TTxtFile::TTxtFile(const std::string &fileName) : fileName_(fileName) {
  if (fileName.empty()) throw EPluginError("Cannot Create File");
  struct stat st {};
  // A missing target is fine, but an existing one must be a regular file, since the rename would
  // replace it.
  if (::stat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw EPluginError("Cannot Create File");
  // A short name in the same folder, so that a long target name still leaves room for it.
  const std::size_t slash = fileName.rfind('/');
  std::string tmpl = (slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1)) + ".orvtmpXXXXXX";
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) throw EPluginError("Cannot Create File");
  // The mask can only be read by setting it, so it is put back at once.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, ::stat(fileName.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~mask));
  f_ = ::fdopen(fd, "wb");
  if (!f_) {
    ::close(fd);
    ::unlink(tmpl.c_str());
    throw EPluginError("Cannot Create File");
  }
  tempName_ = tmpl;
}

TTxtFile::~TTxtFile() {
  if (f_) {
    std::fclose(f_);
    ::unlink(tempName_.c_str());
  }
}

void TTxtFile::Write(const std::string &s) {
  if (!f_ || (!s.empty() && std::fwrite(s.data(), 1, s.size(), f_) != s.size()))
    throw EPluginError("Cannot Write To File");
}

void TTxtFile::WriteLn(const std::string &s) {
  Write(s);
  Write("\r\n");
}

void TTxtFile::Close() {
  if (!f_) throw EPluginError("Cannot Close File");
  // The data is forced to disk before the rename makes it visible under the target name.
  bool ok = std::fflush(f_) == 0 && ::fsync(::fileno(f_)) == 0;
  ok = (std::fclose(f_) == 0) && ok;
  f_ = nullptr;
  if (!ok || ::rename(tempName_.c_str(), fileName_.c_str()) != 0) {
    ::unlink(tempName_.c_str());
    throw EPluginError("Cannot Close File");
  }
}

}  // namespace plugins
