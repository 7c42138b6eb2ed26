#pragma once
// Saving a file so that a failure never damages the old one: the contents go to a temporary file in
// the same folder, which replaces the target only when everything was written and flushed.
#include <functional>
#include <string>

class TStream;

// Calls Writer with a stream on the temporary file, then renames it over FileName. When Writer
// throws or any step fails, the temporary file is removed, the target is left as it was, and the
// exception propagates (an EFCreateError naming the file for the file system's own failures).
void SaveFileAtomically(const std::string &FileName, const std::function<void(TStream &)> &Writer);
