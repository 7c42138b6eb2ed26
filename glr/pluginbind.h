#pragma once
// Binding of the generator plug-ins: the identification scan of the modules folder, the
// identification record of one plug-in, and the binders that load a plug-in, bind its exports by
// name and call them with the plug-in ABI's value forms (plugins/core/abi.h). A binder owns its
// loaded library and unloads it when it is freed, so every use talks to a freshly loaded plug-in.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dynlib.h"
#include "platform/exceptions.h"
#include "plugins/core/abi.h"

class ELibraryError : public Exception {
public:
    using Exception::Exception;
};

// "Error loading DLL called '<path>'!"
class ELibraryLoadError : public ELibraryError {
public:
    using ELibraryError::ELibraryError;
};

// "Error linking method '<name>'!"
class ELibraryLinkError : public ELibraryError {
public:
    using ELibraryError::ELibraryError;
};

// The identification of one plug-in as the scan reads it.
struct TLibraryInfoRec {
    std::string Identification;       // IDENTIFICATION
    std::string ManufacturerName;     // MANUFACTURERNAME
    std::string ManufacturerAddress1; // MANUFACTURERADDRESS1
    std::string ManufacturerAddress2; // MANUFACTURERADDRESS2
    std::string ManufacturerAddress3; // MANUFACTURERADDRESS3
    int16_t InterfaceVersion = 0;     // INTERFACEVERSION
    std::string Name;                 // DLLINFO first text: the module name
    std::string Description;          // DLLINFO second text
    std::string Path;                 // the library's full path
    int16_t Kind = 0;                 // lkRelationalExport 1, lkRepositoryExport 2
    int16_t VersionMajor = 0;
    int16_t VersionMinor = 0;
    std::string VersionText;          // major "." minor, at most 10 characters
};

// One line of the module list: a copy of the identification and the plug-in's text lines (empty
// until the description is read).
class TInfoWrapper {
public:
    explicit TInfoWrapper(const TLibraryInfoRec &AInfo) : Info(AInfo) {}
    TLibraryInfoRec Info;
    std::vector<std::string> TextLines;
};

// Major, "." and minor in decimal, cut to 10 characters.
std::string LibraryVersionText(int16_t Major, int16_t Minor);

// The exports of a repository-kind library beyond the common set (host side only).
extern "C" {
using FnREQUIREMETADATA = plugins::PBoolean (*)();
using FnINITIALIZE = void (*)(plugins::PInteger tableCount);
using FnFINISH = void (*)();
using FnENDTABLEDEF = void (*)();
using FnSTARTTABLEDEF = void (*)(plugins::PString tableName);
using FnSETCOLUMN = void (*)(plugins::PString columnName, plugins::PString typeName, plugins::PInteger width,
                             plugins::PBoolean isLast);
using FnREQUIREDATA = plugins::PBoolean (*)();
using FnSTARTTUPLEDATA = void (*)();
using FnENDTUPLEDATA = void (*)();
using FnENDTABLEDATA = void (*)();
using FnSTARTTABLEDATA = void (*)(plugins::PString tableName, plugins::PInteger recordCount);
using FnSETFIELDVALUE = void (*)(plugins::PString text, plugins::PBoolean isLast);
}

// Base of the binders: loads the library, binds the common exports and reads DLLINFO.
class TDLL {
public:
    // Loads the library at Path (absolute paths only), binds and reads the description. Raises
    // ELibraryLoadError when the library cannot be loaded and ELibraryLinkError when an export is
    // missing; the library is unloaded again then.
    static std::unique_ptr<TDLL> Create(const std::string &Path) { return Make<TDLL>(Path); }
    // Unloads the library.
    virtual ~TDLL();
    TDLL(const TDLL &) = delete;
    TDLL &operator=(const TDLL &) = delete;

    virtual std::string VersionText() const;

    std::string Name;        // DLLINFO first text
    std::string Description; // DLLINFO second text
    std::string Path;        // as given to Create
    int16_t Kind = 0;
    int16_t VersionMajor = 0;
    int16_t VersionMinor = 0;
    int16_t TextLineCount = 0;
    TDynLib Handle;

    // The address of export Name; raises ELibraryLinkError when the library has none.
    void *BindProc(const std::string &ProcName);

    // The common set, in binding order.
    plugins::FnMANUFACTURERNAME MANUFACTURERNAME = nullptr;
    plugins::FnMANUFACTURERADDRESS1 MANUFACTURERADDRESS1 = nullptr;
    plugins::FnMANUFACTURERADDRESS2 MANUFACTURERADDRESS2 = nullptr;
    plugins::FnMANUFACTURERADDRESS3 MANUFACTURERADDRESS3 = nullptr;
    plugins::FnIDENTIFICATION IDENTIFICATION = nullptr;
    plugins::FnINTERFACEVERSION INTERFACEVERSION = nullptr;
    plugins::FnDLLINFO DLLINFO = nullptr;
    plugins::FnREQUIREFILENAME REQUIREFILENAME = nullptr;
    plugins::FnFILEWITHEXT FILEWITHEXT = nullptr;
    plugins::FnREQUIREDIRECTORY REQUIREDIRECTORY = nullptr;
    plugins::FnSETFILENAME SETFILENAME = nullptr;
    plugins::FnSETDIRECTORY SETDIRECTORY = nullptr;
    plugins::FnDLLTEXTLINE DLLTEXTLINE = nullptr;

    // Calls with the ABI's value forms: strings cut to 255 characters.
    std::string DllTextLine(int16_t Index) const;
    bool RequireFileName() const { return REQUIREFILENAME() != 0; }
    bool RequireDirectory() const { return REQUIREDIRECTORY() != 0; }
    std::string FileWithExt() const;
    int16_t SetFileName(const std::string &FileName) const;
    int16_t SetDirectory(const std::string &Directory) const;

protected:
    TDLL() = default;
    template <class T> static std::unique_ptr<T> Make(const std::string &Path)
    {
        std::unique_ptr<T> d(new T());
        d->Load(Path);
        return d;
    }
    // Binds the exports of the binder's kind; descendants bind the common set first.
    virtual void BindProcs();
    virtual void ReadInfo();
    template <class F> void Bind(F &Slot, const char *ProcName) { Slot = reinterpret_cast<F>(BindProc(ProcName)); }

private:
    void Load(const std::string &APath);
};

// A relational generator: the common set and 29 exports more.
class TDLLRelationalExportLibrary : public TDLL {
public:
    static std::unique_ptr<TDLLRelationalExportLibrary> Create(const std::string &Path)
    {
        return Make<TDLLRelationalExportLibrary>(Path);
    }

    plugins::FnCREATETABLE CREATETABLE = nullptr;
    plugins::FnADDCOLUMN ADDCOLUMN = nullptr;
    plugins::FnADDCOLUMNPOPULATION ADDCOLUMNPOPULATION = nullptr;
    plugins::FnADDEXPTYPE ADDEXPTYPE = nullptr;
    plugins::FnCREATEDOMAIN CREATEDOMAIN = nullptr;
    plugins::FnADDVALUECONSTRAINTVALUE ADDVALUECONSTRAINTVALUE = nullptr;
    plugins::FnADDKEY ADDKEY = nullptr;
    plugins::FnADDKEYCOLUMN ADDKEYCOLUMN = nullptr;
    plugins::FnCREATEFOREIGNKEY CREATEFOREIGNKEY = nullptr;
    plugins::FnADDFOREIGNKEYCOLUMNFROMTABLE ADDFOREIGNKEYCOLUMNFROMTABLE = nullptr;
    plugins::FnADDFOREIGNKEYCOLUMNFROMREFTABLE ADDFOREIGNKEYCOLUMNFROMREFTABLE = nullptr;
    plugins::FnCREATEEXCLUSION CREATEEXCLUSION = nullptr;
    plugins::FnADDCOLUMNFROMTABLE ADDCOLUMNFROMTABLE = nullptr;
    plugins::FnADDCOLUMNFROMEXCLUDETABLE ADDCOLUMNFROMEXCLUDETABLE = nullptr;
    plugins::FnGENERATEDATABASE GENERATEDATABASE = nullptr;
    plugins::FnSPAWNWHENREADY SPAWNWHENREADY = nullptr;
    plugins::FnDOMAINPREFIX DOMAINPREFIX = nullptr;
    plugins::FnALLUNDERSCORED ALLUNDERSCORED = nullptr;
    plugins::FnALLUPCASED ALLUPCASED = nullptr;
    plugins::FnMAYCHANGEDOMAINPREFIX MAYCHANGEDOMAINPREFIX = nullptr;
    plugins::FnMAYCHANGEALLUNDERSCORED MAYCHANGEALLUNDERSCORED = nullptr;
    plugins::FnMAYCHANGEALLUPCASED MAYCHANGEALLUPCASED = nullptr;
    plugins::FnGETNRDATATYPES GETNRDATATYPES = nullptr;
    plugins::FnGETDATATYPE GETDATATYPE = nullptr;
    plugins::FnCONVERTDATATYPE CONVERTDATATYPE = nullptr;
    plugins::FnSETDATABASENAME SETDATABASENAME = nullptr;
    plugins::FnIGNEEDSTOBELEXICALISED IGNEEDSTOBELEXICALISED = nullptr;
    plugins::FnNRLOGLINES NRLOGLINES = nullptr;
    plugins::FnLOGLINE LOGLINE = nullptr;

    int16_t CreateTable(const std::string &TableName) const;
    int16_t AddColumn(int16_t TableId, const std::string &ColumnName, const std::string &DomainName, bool Mandatory,
                      int16_t Position) const;
    int16_t AddColumnPopulation(int16_t TableId, int16_t ColumnId, const std::string &Value) const;
    int16_t AddExpType(int16_t TableId, const std::string &Text) const;
    int16_t CreateDomain(const std::string &DomainName, const std::string &TypeName, int16_t Length,
                         int16_t Decimals) const;
    int16_t AddValueConstraintValue(const std::string &DomainName, const std::string &Value) const;
    int16_t AddKey(int16_t TableId, bool IsPrimary) const;
    int16_t AddKeyColumn(int16_t TableId, int16_t KeyId, const std::string &ColumnName) const;
    int16_t CreateForeignKey(const std::string &TableName, const std::string &RefTableName, bool SubsetOnly) const;
    int16_t AddForeignKeyColumnFromTable(int16_t ForeignKeyId, const std::string &ColumnName) const;
    int16_t AddForeignKeyColumnFromRefTable(int16_t ForeignKeyId, const std::string &ColumnName) const;
    int16_t GenerateDatabase() const { return GENERATEDATABASE(); }
    std::string SpawnWhenReady() const;
    std::string DomainPrefix() const;
    bool AllUnderscored() const { return ALLUNDERSCORED() != 0; }
    bool AllUpcased() const { return ALLUPCASED() != 0; }
    bool MayChangeDomainPrefix() const { return MAYCHANGEDOMAINPREFIX() != 0; }
    bool MayChangeAllUnderscored() const { return MAYCHANGEALLUNDERSCORED() != 0; }
    bool MayChangeAllUpcased() const { return MAYCHANGEALLUPCASED() != 0; }
    int16_t GetNrDataTypes() const { return GETNRDATATYPES(); }
    // GETDATATYPE(Index, Name, 255, ...); returns the export's result.
    int16_t GetDataType(int16_t Index, std::string &TypeName, int16_t &MinLength, int16_t &MaxLength,
                        int16_t &MinScale, int16_t &MaxScale) const;
    // CONVERTDATATYPE(TypeName, 255, Length, Decimals): the plug-in's own name for the type, with
    // what the type does not take cleared.
    int16_t ConvertDataType(std::string &TypeName, int16_t &Length, int16_t &Decimals) const;
    int16_t SetDatabaseName(const std::string &DatabaseName) const;
    bool IGNeedsToBeLexicalised() const { return IGNEEDSTOBELEXICALISED() != 0; }
    int16_t NrLogLines() const { return NRLOGLINES(); }
    std::string LogLine(int16_t Index) const;

protected:
    friend class TDLL;
    TDLLRelationalExportLibrary() = default;
    void BindProcs() override;
};

// A repository-kind plug-in: the common set and 12 exports more.
class TDLLRepositoryExportLibrary : public TDLL {
public:
    static std::unique_ptr<TDLLRepositoryExportLibrary> Create(const std::string &Path)
    {
        return Make<TDLLRepositoryExportLibrary>(Path);
    }

    FnREQUIREMETADATA REQUIREMETADATA = nullptr;
    FnINITIALIZE INITIALIZE = nullptr;
    FnFINISH FINISH = nullptr;
    FnENDTABLEDEF ENDTABLEDEF = nullptr;
    FnSTARTTABLEDEF STARTTABLEDEF = nullptr;
    FnSETCOLUMN SETCOLUMN = nullptr;
    FnREQUIREDATA REQUIREDATA = nullptr;
    FnSTARTTUPLEDATA STARTTUPLEDATA = nullptr;
    FnENDTUPLEDATA ENDTUPLEDATA = nullptr;
    FnENDTABLEDATA ENDTABLEDATA = nullptr;
    FnSTARTTABLEDATA STARTTABLEDATA = nullptr;
    FnSETFIELDVALUE SETFIELDVALUE = nullptr;

protected:
    friend class TDLL;
    TDLLRepositoryExportLibrary() = default;
    void BindProcs() override;
};

// Identifies the library at Path into Info. False when it cannot be loaded (silently) or does not
// identify itself exactly as "Tarvek RIRAREZE" with interface version 1. A library lacking one of
// the seven identification exports raises ELibraryLinkError. The library is unloaded again before
// the function returns, in every case.
bool IdentifyModule(const std::string &Path, TLibraryInfoRec &Info);

// The modules folder: "MODULES" in the program directory, with a trailing separator.
std::string ModulesDirectory();
// The header of the module list for Count modules: "Modules (none found)" or "Modules (%d)".
std::string ModulesHeaderText(int Count);

// Identifies every "*.so" file (name matched in any letter case) of Directory in name order and
// returns the plug-ins found, sorted by module name without regard to letter case (equal names
// all kept, in the order found). A library lacking an identification export is reported in an
// error message box with the link error's message and the scan goes on. OnFound, when given, is
// called after each module was added, with the list so far; the header then reads
// ModulesHeaderText(list size).
using TModuleFoundEvent = std::function<void(const std::vector<std::unique_ptr<TInfoWrapper>> &Modules)>;
std::vector<std::unique_ptr<TInfoWrapper>> ScanModules(const std::string &Directory,
                                                       const TModuleFoundEvent &OnFound = {});
