// One generation run of a plug-in as the program makes it, and the checks the generator tests
// share.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/plugin_host.h"

namespace plugintest {

using Lines = std::vector<std::string>;

struct Generated {
  int16_t Result;  // of GENERATEDATABASE
  Lines Text;      // the output file split at CR LF; empty unless the run succeeded
  Lines Log;
};

using SchemaSender = std::function<void(const PluginLibrary &)>;

// Loads the plug-in, sets fileName in a fresh folder as its output file, lets send pass the
// schema and generates.
Generated RunGenerator(const std::string &library, const std::string &fileName, const SchemaSender &send);

void Append(Lines &to, const Lines &from);
bool Contains(const Lines &lines, const std::string &line);

// A CONVERTDATATYPE call: the type name, length and scale sent and the ones expected back.
struct TypeConversion {
  std::string in;
  int16_t length, scale;
  std::string out;
  int16_t outLength, outScale;
};
// Every conversion succeeds and gives the expected name, length and scale.
void ExpectConversions(const PluginLibrary &lib, const std::vector<TypeConversion> &cases);

}  // namespace plugintest
