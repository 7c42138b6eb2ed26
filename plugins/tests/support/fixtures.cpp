/*
 * Describes one car shop in three forms that must agree: the plug-in calls that send it, the SQL
 * text expected for it, and rows that its constraints accept. The calls go from domains to tables
 * with their columns and keys, and then to the foreign keys, because later calls refer to earlier
 * items by name or by returned number. A change to a name, domain or key in SendShopSchema
 * therefore has to be repeated in the expected tables and usually in the rows. The town list is
 * computed, so the values sent and the CHECK lines expected share one source.
 */
#include "support/fixtures.h"

#include <gtest/gtest.h>

namespace plugintest {

namespace {

// Three bytes: 0xFF, then the column position with the high byte first, so column 1 gives FF 00
// 01. Zero bytes are part of the text, which is why it must travel with a length and not as a C
// string.
std::string Placeholder(int column) {
  return std::string("\xFF", 1) + static_cast<char>((column >> 8) & 0xFF) + static_cast<char>(column & 0xFF);
}

// Takes the half-open range from..to and puts the separator between items only: a, b, c with 0, 2
// and a single quote gives 'a', 'b'. An empty range gives an empty string.
std::string Join(const std::vector<std::string> &items, std::size_t from, std::size_t to, const std::string &quote) {
  std::string s;
  for (std::size_t i = from; i < to; ++i) s += (i > from ? ", " : "") + quote + items[i] + quote;
  return s;
}

}  // namespace

// The padded number makes each value 14 characters long, from Town number 00 to Town number 29;
// the line breaks in TownCheckLines rely on that.
std::vector<std::string> TownValues() {
  std::vector<std::string> v;
  for (int i = 0; i < 30; ++i) v.push_back("Town number " + std::string(i < 10 ? "0" : "") + std::to_string(i));
  return v;
}

// With a one-character quote a value takes 16 characters plus 2 for the separator, so 13 values
// take 232. The first line is 20 + 232 + 1 = 253 long and the second 6 + 232 + 1 = 239; a
// fourteenth value would add 18 and pass 255 on both. The last 4 values go on the third line.
std::vector<std::string> TownCheckLines(const std::string &quote) {
  auto v = TownValues();
  return {"   CHECK (VALUE IN (" + Join(v, 0, 13, quote) + ",", "      " + Join(v, 13, 26, quote) + ",",
          "      " + Join(v, 26, 30, quote) + "));"};
}

void SendShopSchema(const PluginLibrary &lib, const ShopOptions &options) {
  // A negative result counts as failure; other results are handed back, since they serve as table,
  // column, key or foreign key numbers in later calls. EXPECT is needed because ASSERT cannot be
  // used in a function that returns a value. A failed call is thus reported and the sending goes
  // on.
  auto ok = [](int16_t r, const char *what) {
    EXPECT_GE(r, 0) << what;
    return r;
  };
  if (lib.RequireFileName() == false) ADD_FAILURE() << "a file name is expected";
  ok(lib.SetDatabaseName("Car shop"), "database name");

  // Length and scale 0 leave the size open; the SQL-92 test expects INTEGER for this one.
  ok(lib.CreateDomain("Person nr", "NUMERIC", 0, 0), "domain");
  ok(lib.CreateDomain("Person name", "CHAR", 30, 0), "domain");
  ok(lib.CreateDomain("Colour", "CHAR", 12, 0), "domain");
  // Covers a single quote, a double quote and a byte above 127. The hex escape ends before the n,
  // because n is not a hex digit.
  for (const char *v : {"red", "it's", "say \"hi\"", "gr\xFCn"}) ok(lib.AddValueConstraintValue("Colour", v), "value");
  ok(lib.CreateDomain("Gears", "NUMERIC", 0, 0), "domain");
  for (const char *v : {"4", "5", "6"}) ok(lib.AddValueConstraintValue("Gears", v), "value");
  ok(lib.CreateDomain("Price", "NUMERIC", 8, 2), "domain");
  ok(lib.CreateDomain("Licence", "CHAR", 8, 0), "domain");
  // Differs from the domain above in case and length only. The old plate column of Car uses it, so
  // a mix-up of the two would show in the expected LICENCE_2.
  ok(lib.CreateDomain("licence", "CHAR", 10, 0), "domain");
  ok(lib.CreateDomain("Built", "DATE", 0, 0), "domain");
  ok(lib.CreateDomain("Town", "CHAR", 20, 0), "domain");
  for (auto &v : TownValues()) ok(lib.AddValueConstraintValue("Town", v), "value");

  // Person
  int16_t person = ok(lib.CreateTable("Person"), "table");
  // The placeholders 0 and 1 match the positions given to the first two columns below.
  ok(lib.AddExpType(person, "\"Person " + Placeholder(0) + " is called " + Placeholder(1) + ".\""), "exp type");
  int16_t c = ok(lib.AddColumn(person, "Person nr", "Person nr", true, 0), "column");
  // Each column of Person gets two values, so the lists stay equally long. The lone 0xFF byte
  // further down is sent for optional columns only.
  ok(lib.AddColumnPopulation(person, c, "1"), "pop");
  ok(lib.AddColumnPopulation(person, c, "2"), "pop");
  c = ok(lib.AddColumn(person, "Name", "Person name", true, 1), "column");
  ok(lib.AddColumnPopulation(person, c, "O'Hara"), "pop");
  ok(lib.AddColumnPopulation(person, c, "Smith"), "pop");
  c = ok(lib.AddColumn(person, "first name", "Person name", false, 2), "column");
  ok(lib.AddColumnPopulation(person, c, "Ann"), "pop");
  ok(lib.AddColumnPopulation(person, c, "\xFF"), "pop");
  // Collides with the previous column once upper-cased and is expected as FIRST_NAME_2.
  c = ok(lib.AddColumn(person, "First Name", "Person name", false, 3), "column");
  ok(lib.AddColumnPopulation(person, c, "\xFF"), "pop");
  ok(lib.AddColumnPopulation(person, c, "\xFF"), "pop");
  c = ok(lib.AddColumn(person, "Town", "Town", false, 4), "column");
  ok(lib.AddColumnPopulation(person, c, "Town number 01"), "pop");
  ok(lib.AddColumnPopulation(person, c, "\xFF"), "pop");
  int16_t k = ok(lib.AddKey(person, true), "key");
  ok(lib.AddKeyColumn(person, k, "Person nr"), "key column");

  // Car
  int16_t car = ok(lib.CreateTable("Car"), "table");
  ok(lib.AddExpType(car, "'Car " + Placeholder(0) + "'"), "exp type");
  c = ok(lib.AddColumn(car, "Licence", "Licence", true, 0), "column");
  ok(lib.AddColumnPopulation(car, c, "AB-12"), "pop");
  c = ok(lib.AddColumn(car, "Colour", "Colour", true, 1), "column");
  ok(lib.AddColumnPopulation(car, c, "say \"hi\""), "pop");
  c = ok(lib.AddColumn(car, "Owner", "Person nr", true, 2), "column");
  ok(lib.AddColumnPopulation(car, c, "1"), "pop");
  c = ok(lib.AddColumn(car, "Gears", "Gears", false, 3), "column");
  ok(lib.AddColumnPopulation(car, c, "5"), "pop");
  c = ok(lib.AddColumn(car, "Price", "Price", false, 4), "column");
  ok(lib.AddColumnPopulation(car, c, "1234.56"), "pop");
  c = ok(lib.AddColumn(car, "Old plate", "licence", false, 5), "column");
  ok(lib.AddColumnPopulation(car, c, "\xFF"), "pop");
  k = ok(lib.AddKey(car, true), "key");
  ok(lib.AddKeyColumn(car, k, "Licence"), "key column");
  // A secondary key, expected as UNIQUE (OWNER, COLOUR): the order follows these calls, not the
  // order in which the columns were added.
  k = ok(lib.AddKey(car, false), "key");
  ok(lib.AddKeyColumn(car, k, "Owner"), "key column");
  ok(lib.AddKeyColumn(car, k, "Colour"), "key column");

  // Car service, with a compound primary key
  int16_t service = ok(lib.CreateTable("Car service"), "table");
  ok(lib.AddColumn(service, "Licence", "Licence", true, 0), "column");
  // Reuses the person number domain, so the expected type of this column is PERSON_NR.
  ok(lib.AddColumn(service, "Service nr", "Person nr", true, 1), "column");
  ok(lib.AddColumn(service, "Built", "Built", false, 2), "column");
  k = ok(lib.AddKey(service, true), "key");
  ok(lib.AddKeyColumn(service, k, "Licence"), "key column");
  ok(lib.AddKeyColumn(service, k, "Service nr"), "key column");

  // Car_service: its name collides with the one above after conversion
  int16_t note = ok(lib.CreateTable("Car_service"), "table");
  ok(lib.AddColumn(note, "Note", "Person name", true, 0), "column");
  k = ok(lib.AddKey(note, true), "key");
  ok(lib.AddKeyColumn(note, k, "Note"), "key column");

  // Invoice
  int16_t invoice = ok(lib.CreateTable("Invoice"), "table");
  ok(lib.AddColumn(invoice, "Invoice nr", "Person nr", true, 0), "column");
  ok(lib.AddColumn(invoice, "Licence", "Licence", true, 1), "column");
  ok(lib.AddColumn(invoice, "Service nr", "Person nr", true, 2), "column");
  k = ok(lib.AddKey(invoice, true), "key");
  ok(lib.AddKeyColumn(invoice, k, "Invoice nr"), "key column");

  // Both tables are given by their original names, so the foreign keys come after the tables.
  int16_t fk = ok(lib.CreateForeignKey("Car", "Person", false), "fk");
  ok(lib.AddForeignKeyColumnFromTable(fk, "Owner"), "fk column");
  ok(lib.AddForeignKeyColumnFromRefTable(fk, "Person nr"), "fk column");
  fk = ok(lib.CreateForeignKey("Car service", "Car", false), "fk");
  ok(lib.AddForeignKeyColumnFromTable(fk, "Licence"), "fk column");
  ok(lib.AddForeignKeyColumnFromRefTable(fk, "Licence"), "fk column");
  // The two columns are added in pairs, one from each side, so that Licence meets Licence and
  // Service nr meets Service nr in the compound key.
  fk = ok(lib.CreateForeignKey("Invoice", "Car service", options.SubsetChecks), "fk");
  ok(lib.AddForeignKeyColumnFromTable(fk, "Licence"), "fk column");
  ok(lib.AddForeignKeyColumnFromRefTable(fk, "Licence"), "fk column");
  ok(lib.AddForeignKeyColumnFromTable(fk, "Service nr"), "fk column");
  ok(lib.AddForeignKeyColumnFromRefTable(fk, "Service nr"), "fk column");
  if (options.SubsetChecks) {
    fk = ok(lib.CreateForeignKey("Invoice", "Car", true), "fk");
    ok(lib.AddForeignKeyColumnFromTable(fk, "Licence"), "fk column");
    ok(lib.AddForeignKeyColumnFromRefTable(fk, "Licence"), "fk column");
  }
  if (options.Exclusion) {
    // The underscore picks the second of the two colliding tables, the one that has the Note
    // column.
    int16_t ex = ok(lib.CreateExclusion("Person", "Car_service"), "exclusion");
    ok(lib.AddColumnFromTable(ex, "Name"), "exclusion column");
    ok(lib.AddColumnFromExcludeTable(ex, "Note"), "exclusion column");
  }
}

// Foreign keys are left out; a test adds them in the form it expects. Mandatory columns carry NOT
// NULL, and a column's type is the name of its domain.
std::vector<std::string> ShopSqlTables() {
  return {"",
          "CREATE TABLE PERSON (",
          "   PERSON_NR PERSON_NR NOT NULL,",
          "   NAME PERSON_NAME NOT NULL,",
          "   FIRST_NAME PERSON_NAME,",
          "   FIRST_NAME_2 PERSON_NAME,",
          "   TOWN TOWN,",
          "",
          "   PRIMARY KEY (PERSON_NR)",
          ");",
          "",
          "CREATE TABLE CAR (",
          "   LICENCE LICENCE NOT NULL,",
          "   COLOUR COLOUR NOT NULL,",
          "   OWNER PERSON_NR NOT NULL,",
          "   GEARS GEARS,",
          "   PRICE PRICE,",
          "   OLD_PLATE LICENCE_2,",
          "",
          "   PRIMARY KEY (LICENCE),",
          "   UNIQUE (OWNER, COLOUR)",
          ");",
          "",
          "CREATE TABLE CAR_SERVICE (",
          "   LICENCE LICENCE NOT NULL,",
          "   SERVICE_NR PERSON_NR NOT NULL,",
          "   BUILT BUILT,",
          "",
          "   PRIMARY KEY (LICENCE, SERVICE_NR)",
          ");",
          "",
          "CREATE TABLE CAR_SERVICE_2 (",
          "   NOTE PERSON_NAME NOT NULL,",
          "",
          "   PRIMARY KEY (NOTE)",
          ");",
          "",
          "CREATE TABLE INVOICE (",
          "   INVOICE_NR PERSON_NR NOT NULL,",
          "   LICENCE LICENCE NOT NULL,",
          "   SERVICE_NR PERSON_NR NOT NULL,",
          "",
          "   PRIMARY KEY (INVOICE_NR)",
          ");"};
}

// The order matters: people before cars, cars before the service, and the service before the
// invoice that refers to it. Person 2 owns two cars, which the unique key allows because their
// colours differ. Town number 29 is the last listed value, so it passes only if the whole
// multi-line list took effect.
std::string ShopRowsSql() {
  return "INSERT INTO PERSON (PERSON_NR, NAME, FIRST_NAME, TOWN) VALUES (1, 'O''Hara', 'Ann', 'Town number 29');\n"
         "INSERT INTO PERSON (PERSON_NR, NAME, FIRST_NAME, FIRST_NAME_2) VALUES (2, 'Smith', 'a', 'b');\n"
         "INSERT INTO CAR (LICENCE, COLOUR, OWNER, GEARS, PRICE) VALUES ('AB-12', 'say \"hi\"', 1, 5, 1234.56);\n"
         "INSERT INTO CAR (LICENCE, COLOUR, OWNER) VALUES ('CD-34', 'it''s', 2);\n"
         "INSERT INTO CAR (LICENCE, COLOUR, OWNER) VALUES ('EF-56', 'gr\xFCn', 2);\n"
         "INSERT INTO CAR_SERVICE (LICENCE, SERVICE_NR) VALUES ('AB-12', 1);\n"
         "INSERT INTO CAR_SERVICE_2 (NOTE) VALUES ('x');\n"
         "INSERT INTO INVOICE (INVOICE_NR, LICENCE, SERVICE_NR) VALUES (1, 'AB-12', 1);\n";
}

}  // namespace plugintest
