// The generator plug-in ABI shared by host and plug-ins.
//
// Every export is extern "C" with the C calling convention. Integer is int16_t, Boolean uint8_t
// (0 false, else true). A String argument is a pointer to a length byte followed by the
// characters. A String result is written into the caller's 256-byte buffer passed as the first
// parameter (the function returns void). "var String + maximum" is a buffer of at least
// maximum + 1 bytes followed by an int16_t maximum. Arguments then follow in the listed order.
#pragma once

#include <cstdint>

namespace plugins {

using PInteger = int16_t;
using PBoolean = uint8_t;
using PString = const uint8_t *;  // length-prefixed, read only
using PStringBuf = uint8_t *;     // caller buffer

// Result codes (negative = failure).
enum : int16_t {
  // A table id that names no table. Calls that take both a table id and another id or name test
  // the table first, so this code wins when both are wrong.
  prTableUnknown = -11,
  // Given by AddKeyColumn when the table and the column exist but the key id does not belong to
  // that table.
  prKeyUnknown = -12,
  // Given when a column is added to either side of a foreign key whose id is not known.
  prForeignKeyUnknown = -13,
  // The same for the two sides of an exclusion.
  prExclusionUnknown = -14,
  // A column id that is not found within the given table; ids are looked up per table, so an id
  // from another table does not help.
  prColumnUnknown = -15,
  // Given when a constraint value is added to a domain name that has not been created.
  prDomainUnknown = -16,
  // The output file could not be opened. Nothing has been logged or renamed at that point.
  prOutputNotCreated = -20,
  // Covers every failure after the file was opened: preparing the schema, writing the text and
  // closing the file all end in this code, so a partly written file may remain.
  prOutputWriteError = -21,
  prTableNotCreated = -30,
  prColumnNotCreated = -31,
  prKeyNotCreated = -32,
  prDomainNotCreated = -33,
  prForeignKeyNotCreated = -34,
  prExclusionNotCreated = -35,
  // Foreign keys and exclusions refer to their two tables by name; one unknown name is enough for
  // this code, and it does not tell which of the two was missing.
  prTableNameUnknown = -43,
  // AddColumn refuses a column whose domain does not exist yet, so domains must be sent before the
  // columns that use them.
  prColumnDomainUnknown = -44,
  // The column named for a key is not in the table. It is tested before the key id, so with both
  // wrong the result is this code and not prKeyUnknown.
  prKeyColumnUnknown = -45,
  // Negative like the others, yet the conversion has been carried out: the type name now holds the
  // replacement, and the caller can go on with it.
  prDataTypeReplaced = -46,
};

enum : int16_t { lkRelationalExport = 1, lkRepositoryExport = 2 };

// A plain C string. The String form of this ABI has a length byte in front, so it must be
// converted before it goes into a caller's buffer.
inline constexpr const char *kIdentification = "Tarvek RIRAREZE";
inline constexpr int16_t kInterfaceVersion = 1;
// Handed out as the text itself when a line index is out of range, since a String result has no
// room for an error code.
inline constexpr const char *kIllegalLineNr = "ILLEGAL LINE NR";

// Function types of the 42 exports (ordinal in the comment).
extern "C" {
using FnIDENTIFICATION = void (*)(PStringBuf out);                      // 1
using FnINTERFACEVERSION = PInteger (*)();                              // 2
using FnMANUFACTURERNAME = void (*)(PStringBuf out);                    // 3
using FnMANUFACTURERADDRESS1 = void (*)(PStringBuf out);                // 4
using FnMANUFACTURERADDRESS2 = void (*)(PStringBuf out);                // 5
using FnMANUFACTURERADDRESS3 = void (*)(PStringBuf out);                // 6
using FnDLLINFO = void (*)(PStringBuf name, PInteger nameMax, PStringBuf description,
                           PInteger descriptionMax, PInteger *major, PInteger *minor,
                           PInteger *kind, PInteger *textLines);        // 7
using FnDLLTEXTLINE = void (*)(PStringBuf out, PInteger index);         // 8
using FnREQUIREFILENAME = PBoolean (*)();                               // 9
using FnREQUIREDIRECTORY = PBoolean (*)();                              // 10
using FnFILEWITHEXT = void (*)(PStringBuf out);                         // 11
using FnSETFILENAME = PInteger (*)(PString name);                       // 12
using FnSETDIRECTORY = PInteger (*)(PString directory);                 // 13
using FnCREATEDOMAIN = PInteger (*)(PString name, PString typeName, PInteger length,
                                    PInteger scale);                    // 14
using FnADDVALUECONSTRAINTVALUE = PInteger (*)(PString domainName, PString value);  // 15
using FnCREATETABLE = PInteger (*)(PString name);                       // 16
using FnADDCOLUMN = PInteger (*)(PInteger tableId, PString name, PString domainName,
                                 PBoolean mandatory, PInteger position);  // 17
using FnADDCOLUMNPOPULATION = PInteger (*)(PInteger tableId, PInteger columnId,
                                           PString value);              // 18
using FnADDEXPTYPE = PInteger (*)(PInteger tableId, PString text);      // 19
using FnADDKEY = PInteger (*)(PInteger tableId, PBoolean isPrimary);    // 20
using FnADDKEYCOLUMN = PInteger (*)(PInteger tableId, PInteger keyId, PString columnName);  // 21
using FnCREATEFOREIGNKEY = PInteger (*)(PString tableName, PString refTableName,
                                        PBoolean subsetOnly);           // 22
using FnADDFOREIGNKEYCOLUMNFROMTABLE = PInteger (*)(PInteger foreignKeyId, PString columnName);     // 23
using FnADDFOREIGNKEYCOLUMNFROMREFTABLE = PInteger (*)(PInteger foreignKeyId, PString columnName);  // 24
using FnCREATEEXCLUSION = PInteger (*)(PString tableName, PString excludeTableName);  // 25
using FnADDCOLUMNFROMTABLE = PInteger (*)(PInteger exclusionId, PString columnName);  // 26
using FnADDCOLUMNFROMEXCLUDETABLE = PInteger (*)(PInteger exclusionId, PString columnName);  // 27
using FnGENERATEDATABASE = PInteger (*)();                              // 28
using FnDOMAINPREFIX = void (*)(PStringBuf out);                        // 29
using FnALLUNDERSCORED = PBoolean (*)();                                // 30
using FnALLUPCASED = PBoolean (*)();                                    // 31
using FnMAYCHANGEDOMAINPREFIX = PBoolean (*)();                         // 32
using FnMAYCHANGEALLUNDERSCORED = PBoolean (*)();                       // 33
using FnMAYCHANGEALLUPCASED = PBoolean (*)();                           // 34
using FnSETDATABASENAME = PInteger (*)(PString name);                   // 35
using FnIGNEEDSTOBELEXICALISED = PBoolean (*)();                        // 36
using FnNRLOGLINES = PInteger (*)();                                    // 37
using FnLOGLINE = void (*)(PStringBuf out, PInteger index);             // 38
using FnGETNRDATATYPES = PInteger (*)();                                // 39
using FnGETDATATYPE = PInteger (*)(PInteger index, PStringBuf name, PInteger nameMax,
                                   PInteger *minLength, PInteger *maxLength,
                                   PInteger *minScale, PInteger *maxScale);  // 40
using FnCONVERTDATATYPE = PInteger (*)(PStringBuf name, PInteger nameMax, PInteger *length,
                                       PInteger *scale);                // 41
using FnSPAWNWHENREADY = void (*)(PStringBuf out);                      // 42
}

// The 42 export names with their ordinals.
struct ExportName {
  // Counts from 1, unlike the array index.
  int ordinal;
  // The exact exported spelling; a lookup by name depends on the capitals.
  const char *name;
};

// Rows are in ordinal order without gaps, so ordinal n sits at index n - 1: GENERATEDATABASE, 28,
// is at index 27. Keep the rows in step with the function types above when an export changes.
inline constexpr ExportName kExportNames[42] = {
    {1, "IDENTIFICATION"},
    {2, "INTERFACEVERSION"},
    {3, "MANUFACTURERNAME"},
    {4, "MANUFACTURERADDRESS1"},
    {5, "MANUFACTURERADDRESS2"},
    {6, "MANUFACTURERADDRESS3"},
    {7, "DLLINFO"},
    {8, "DLLTEXTLINE"},
    {9, "REQUIREFILENAME"},
    {10, "REQUIREDIRECTORY"},
    {11, "FILEWITHEXT"},
    {12, "SETFILENAME"},
    {13, "SETDIRECTORY"},
    {14, "CREATEDOMAIN"},
    {15, "ADDVALUECONSTRAINTVALUE"},
    {16, "CREATETABLE"},
    {17, "ADDCOLUMN"},
    {18, "ADDCOLUMNPOPULATION"},
    {19, "ADDEXPTYPE"},
    {20, "ADDKEY"},
    {21, "ADDKEYCOLUMN"},
    {22, "CREATEFOREIGNKEY"},
    {23, "ADDFOREIGNKEYCOLUMNFROMTABLE"},
    {24, "ADDFOREIGNKEYCOLUMNFROMREFTABLE"},
    {25, "CREATEEXCLUSION"},
    {26, "ADDCOLUMNFROMTABLE"},
    {27, "ADDCOLUMNFROMEXCLUDETABLE"},
    {28, "GENERATEDATABASE"},
    {29, "DOMAINPREFIX"},
    {30, "ALLUNDERSCORED"},
    {31, "ALLUPCASED"},
    {32, "MAYCHANGEDOMAINPREFIX"},
    {33, "MAYCHANGEALLUNDERSCORED"},
    {34, "MAYCHANGEALLUPCASED"},
    {35, "SETDATABASENAME"},
    {36, "IGNEEDSTOBELEXICALISED"},
    {37, "NRLOGLINES"},
    {38, "LOGLINE"},
    {39, "GETNRDATATYPES"},
    {40, "GETDATATYPE"},
    {41, "CONVERTDATATYPE"},
    {42, "SPAWNWHENREADY"},
};

}  // namespace plugins
