/*
 * Runs a plug-in once from loading to generated text, and holds the comparison helpers that go
 * with such a run.
 */
#include "support/generation.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace plugintest {

Generated RunGenerator(const std::string &library, const std::string &fileName, const SchemaSender &send) {
  TempDir dir;
  PluginLibrary lib(ModulePath(library));
  const std::string out = dir.File(fileName);
  EXPECT_EQ(lib.SetFileName(out), 0);
  send(lib);
  Generated g;
  g.Result = lib.GenerateDatabase();
  g.Log = lib.Log();
  // Read here because the folder vanishes when the function returns. A failed run leaves Text
  // empty, without trying to open the file.
  g.Text = g.Result == 0 ? SplitCrLf(ReadFileBytes(out)) : Lines{};
  return g;
}

void Append(Lines &to, const Lines &from) { to.insert(to.end(), from.begin(), from.end()); }

bool Contains(const Lines &lines, const std::string &line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void ExpectConversions(const PluginLibrary &lib, const std::vector<TypeConversion> &cases) {
  for (auto &k : cases) {
    // Working copies, since the call overwrites its arguments and the case is still needed for the
    // comparison.
    std::string t = k.in;
    int16_t l = k.length, s = k.scale;
    EXPECT_EQ(lib.ConvertDataType(t, l, s), 0) << k.in;
    EXPECT_EQ(t, k.out) << k.in;
    EXPECT_EQ(l, k.outLength) << k.in;
    EXPECT_EQ(s, k.outScale) << k.in;
  }
}

}  // namespace plugintest
