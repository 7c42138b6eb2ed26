// Schemas sent through the exports the way the program sends them.
#pragma once

#include <string>
#include <vector>

#include "support/plugin_host.h"

namespace plugintest {

struct ShopOptions {
  // Car service reference of Invoice as a subset constraint instead of a proper foreign key,
  // and a single-column subset constraint from Invoice to Car.
  bool SubsetChecks = false;
  // One exclusion between Person and Car_service.
  bool Exclusion = false;
};

// The value list of the Town domain: 30 values, too many for one 255-character line.
std::vector<std::string> TownValues();

// A car shop: domains with value constraints (quotes and a Windows-1252 letter among the
// values), five tables with populations, a compound key, foreign keys (one compound) and
// names that collide after conversion ("first name"/"First Name", "Car service"/"Car_service",
// "Licence"/"licence"). Every call must succeed.
void SendShopSchema(const PluginLibrary &lib, const ShopOptions &options = {});

}  // namespace plugintest
