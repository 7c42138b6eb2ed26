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
// The CHECK lines of the Town domain in an SQL script, the values between the given quotes:
// broken after a separator before 255 characters.
std::vector<std::string> TownCheckLines(const std::string &quote);

// A car shop: domains with value constraints (quotes and a Windows-1252 letter among the
// values), five tables with populations, a compound key, foreign keys (one compound) and
// names that collide after conversion ("first name"/"First Name", "Car service"/"Car_service",
// "Licence"/"licence"). Every call must succeed.
void SendShopSchema(const PluginLibrary &lib, const ShopOptions &options = {});

// The CREATE TABLE statements of the shop in an SQL script (names upper-cased and underscored),
// each after an empty line.
std::vector<std::string> ShopSqlTables();

// INSERT statements, one a line, that every constraint of the shop schema accepts: two people,
// three cars, a service, a note and an invoice.
std::string ShopRowsSql();

}  // namespace plugintest
