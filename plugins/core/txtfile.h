// The output text file of the script generators. Lines end with carriage return and line feed;
// the text is written byte for byte. The contents go to a temporary file in the same folder
// that replaces the target only on Close, so a failed run leaves an existing file as it was.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

namespace plugins {

// The file errors of the generators; what() is the fixed message.
class EPluginError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TTxtFile {
public:
  // Raises "Cannot Create File".
  explicit TTxtFile(const std::string &fileName);
  ~TTxtFile();  // without Close the temporary file is removed
  TTxtFile(const TTxtFile &) = delete;
  TTxtFile &operator=(const TTxtFile &) = delete;

  // Raise "Cannot Write To File".
  void WriteLn(const std::string &s);
  void Write(const std::string &s);
  void WriteEmptyLine() { WriteLn(std::string()); }
  // Flushes and puts the file in place; raises "Cannot Close File".
  void Close();

  const std::string &FileName() const { return fileName_; }

private:
  std::string fileName_;
  std::string tempName_;
  std::FILE *f_ = nullptr;
};

}  // namespace plugins
