/*
 * Calls plug-in libraries through C function pointers, turning std::string and bool into the
 * length-prefixed text and 0/1 forms the exports take, and turning results back. A binder is
 * filled in a fixed order: open the library, resolve the export names into the slots, then call
 * DLLINFO for the description. After that its methods call straight through the slots, with
 * short-lived buffers for the text. The scan works apart from the binders: it opens each candidate
 * just long enough to read its identification, and keeps copies in a sorted list.
 */
#include "glr/pluginbind.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/pathutil.h"
#include "engine/services.h"
#include "engine/sysinfo.h"

using namespace plugins;

namespace {

// A length-prefixed copy of S, cut to 255 characters.
struct TPArg {
    explicit TPArg(const std::string &S)
    {
        // The length has to fit in the single byte in front of the text, hence 255. A
        // 300-character string is stored as length 255 and its last 45 characters are dropped.
        const std::size_t n = std::min<std::size_t>(S.size(), 255);
        Bytes[0] = static_cast<uint8_t>(n);
        std::memcpy(Bytes.data() + 1, S.data(), n);
    }
    // Points into this object. A temporary TPArg in a call lives until the export has returned, so
    // the pointer is good for that call only.
    PString Get() const { return Bytes.data(); }
    std::array<uint8_t, 256> Bytes{};
};

// A 256-byte result buffer.
struct TPBuf {
    TPBuf() = default;
    // For exports that read the buffer as well as write it; the initial text gets the same cut as
    // an argument.
    explicit TPBuf(const std::string &Initial) { Bytes = TPArg(Initial).Bytes; }
    PStringBuf Get() { return Bytes.data(); }
    // Trusts the length byte the plug-in wrote; being one byte, it can never lead past the
    // 256-byte array. A negative Max sets no limit.
    std::string Text(int16_t Max = 255) const
    {
        std::size_t n = Bytes[0];
        if (Max >= 0 && n > static_cast<std::size_t>(Max))
            n = static_cast<std::size_t>(Max);
        return std::string(reinterpret_cast<const char *>(Bytes.data() + 1), n);
    }
    // Zeroed, so an export that writes nothing reads back as an empty string.
    std::array<uint8_t, 256> Bytes{};
};

// Fits exports whose only parameter is the result buffer. The text is copied out before the buffer
// goes out of scope.
template <class F> std::string CallText(F Fn)
{
    TPBuf b;
    Fn(b.Get());
    return b.Text();
}

// Only the start of the message, not a printf format: Load appends the path and the closing "'!".
constexpr const char *kLoadErrorFormat = "Error loading DLL called '";

std::string LinkErrorText(const std::string &Name) { return "Error linking method '" + Name + "'!"; }

// Folds ASCII letters only and ignores the locale; bytes above 127 pass unchanged.
unsigned char FoldCase(unsigned char C) { return (C >= 'a' && C <= 'z') ? static_cast<unsigned char>(C - 32) : C; }

// Returns -1, 0 or 1. When one text is the start of the other, the shorter sorts first: "abc"
// against "ABCD" gives -1. Comparing as unsigned char puts bytes above 127 after ASCII.
int CompareText(const std::string &A, const std::string &B)
{
    const std::size_t n = std::min(A.size(), B.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char a = FoldCase(static_cast<unsigned char>(A[i]));
        const unsigned char b = FoldCase(static_cast<unsigned char>(B[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

bool HasSoExtension(const std::string &FileName)
{
    // At least one character must precede the extension: "a.so" passes, a file named just ".so"
    // does not.
    if (FileName.size() < 4)
        return false;
    return CompareText(FileName.substr(FileName.size() - 3), ".so") == 0;
}

} // namespace

std::string LibraryVersionText(int16_t Major, int16_t Minor)
{
    std::string s = std::to_string(Major) + "." + std::to_string(Minor);
    // Two int16_t values can need more room: 32767 and 32767 give 11 characters, cut to
    // "32767.3276".
    if (s.size() > 10)
        s.resize(10);
    return s;
}

// ---- TDLL ---------------------------------------------------------------------------------------

TDLL::~TDLL() = default; // Handle unloads the library

// Runs after construction, from Make, so that the virtual BindProcs and ReadInfo reach the
// descendant's overrides. If it throws, Make's unique_ptr destroys the half-filled binder.
void TDLL::Load(const std::string &APath)
{
    Path = APath;
    if (!Handle.Open(APath))
        throw ELibraryLoadError(kLoadErrorFormat + APath + "'!");
    // Must come before ReadInfo, which calls through the DLLINFO slot.
    BindProcs();
    ReadInfo();
}

std::string TDLL::VersionText() const
{
    // Not cut to 10 characters, unlike LibraryVersionText.
    return std::to_string(VersionMajor) + "." + std::to_string(VersionMinor);
}

void *TDLL::BindProc(const std::string &ProcName)
{
    void *p = Handle.Symbol(ProcName);
    if (!p)
        throw ELibraryLinkError(LinkErrorText(ProcName));
    return p;
}

// The first missing export ends the binding, so the order decides which name the error reports.
// Bind casts the address to the slot's type unchecked; each name must stay paired with the slot of
// the matching signature.
void TDLL::BindProcs()
{
    Bind(MANUFACTURERNAME, "MANUFACTURERNAME");
    Bind(MANUFACTURERADDRESS1, "MANUFACTURERADDRESS1");
    Bind(MANUFACTURERADDRESS2, "MANUFACTURERADDRESS2");
    Bind(MANUFACTURERADDRESS3, "MANUFACTURERADDRESS3");
    Bind(IDENTIFICATION, "IDENTIFICATION");
    Bind(INTERFACEVERSION, "INTERFACEVERSION");
    Bind(DLLINFO, "DLLINFO");
    Bind(REQUIREFILENAME, "REQUIREFILENAME");
    Bind(FILEWITHEXT, "FILEWITHEXT");
    Bind(REQUIREDIRECTORY, "REQUIREDIRECTORY");
    Bind(SETFILENAME, "SETFILENAME");
    Bind(SETDIRECTORY, "SETDIRECTORY");
    Bind(DLLTEXTLINE, "DLLTEXTLINE");
}

void TDLL::ReadInfo()
{
    TPBuf name, description;
    // Start at zero, so a number the plug-in leaves unset reads as 0.
    int16_t major = 0, minor = 0, kind = 0, lines = 0;
    DLLINFO(name.Get(), 255, description.Get(), 255, &major, &minor, &kind, &lines);
    Name = name.Text();
    Description = description.Text();
    VersionMajor = major;
    VersionMinor = minor;
    Kind = kind;
    TextLineCount = lines;
}

std::string TDLL::DllTextLine(int16_t Index) const
{
    // The extra index argument keeps this call from going through CallText.
    TPBuf b;
    DLLTEXTLINE(b.Get(), Index);
    return b.Text();
}

std::string TDLL::FileWithExt() const { return CallText(FILEWITHEXT); }
int16_t TDLL::SetFileName(const std::string &FileName) const { return SETFILENAME(TPArg(FileName).Get()); }
int16_t TDLL::SetDirectory(const std::string &Directory) const { return SETDIRECTORY(TPArg(Directory).Get()); }

// ---- TDLLRelationalExportLibrary ---------------------------------------------------------------

void TDLLRelationalExportLibrary::BindProcs()
{
    // The common slots have to be filled here as well: ReadInfo calls DLLINFO next, and it would
    // still be null.
    TDLL::BindProcs();
    Bind(CREATETABLE, "CREATETABLE");
    Bind(ADDCOLUMN, "ADDCOLUMN");
    Bind(ADDCOLUMNPOPULATION, "ADDCOLUMNPOPULATION");
    Bind(ADDEXPTYPE, "ADDEXPTYPE");
    Bind(CREATEDOMAIN, "CREATEDOMAIN");
    Bind(ADDVALUECONSTRAINTVALUE, "ADDVALUECONSTRAINTVALUE");
    Bind(ADDKEY, "ADDKEY");
    Bind(ADDKEYCOLUMN, "ADDKEYCOLUMN");
    Bind(CREATEFOREIGNKEY, "CREATEFOREIGNKEY");
    Bind(ADDFOREIGNKEYCOLUMNFROMTABLE, "ADDFOREIGNKEYCOLUMNFROMTABLE");
    Bind(ADDFOREIGNKEYCOLUMNFROMREFTABLE, "ADDFOREIGNKEYCOLUMNFROMREFTABLE");
    Bind(CREATEEXCLUSION, "CREATEEXCLUSION");
    Bind(ADDCOLUMNFROMTABLE, "ADDCOLUMNFROMTABLE");
    Bind(ADDCOLUMNFROMEXCLUDETABLE, "ADDCOLUMNFROMEXCLUDETABLE");
    Bind(GENERATEDATABASE, "GENERATEDATABASE");
    Bind(SPAWNWHENREADY, "SPAWNWHENREADY");
    Bind(DOMAINPREFIX, "DOMAINPREFIX");
    Bind(ALLUNDERSCORED, "ALLUNDERSCORED");
    Bind(ALLUPCASED, "ALLUPCASED");
    Bind(MAYCHANGEDOMAINPREFIX, "MAYCHANGEDOMAINPREFIX");
    Bind(MAYCHANGEALLUNDERSCORED, "MAYCHANGEALLUNDERSCORED");
    Bind(MAYCHANGEALLUPCASED, "MAYCHANGEALLUPCASED");
    Bind(GETNRDATATYPES, "GETNRDATATYPES");
    Bind(GETDATATYPE, "GETDATATYPE");
    Bind(CONVERTDATATYPE, "CONVERTDATATYPE");
    Bind(SETDATABASENAME, "SETDATABASENAME");
    Bind(IGNEEDSTOBELEXICALISED, "IGNEEDSTOBELEXICALISED");
    Bind(NRLOGLINES, "NRLOGLINES");
    Bind(LOGLINE, "LOGLINE");
}

int16_t TDLLRelationalExportLibrary::CreateTable(const std::string &TableName) const
{
    return CREATETABLE(TPArg(TableName).Get());
}

int16_t TDLLRelationalExportLibrary::AddColumn(int16_t TableId, const std::string &ColumnName,
                                               const std::string &DomainName, bool Mandatory, int16_t Position) const
{
    // Each text gets its own buffer, so the two arguments cannot overwrite each other.
    return ADDCOLUMN(TableId, TPArg(ColumnName).Get(), TPArg(DomainName).Get(), Mandatory ? 1 : 0, Position);
}

int16_t TDLLRelationalExportLibrary::AddColumnPopulation(int16_t TableId, int16_t ColumnId,
                                                         const std::string &Value) const
{
    return ADDCOLUMNPOPULATION(TableId, ColumnId, TPArg(Value).Get());
}

int16_t TDLLRelationalExportLibrary::AddExpType(int16_t TableId, const std::string &Text) const
{
    return ADDEXPTYPE(TableId, TPArg(Text).Get());
}

int16_t TDLLRelationalExportLibrary::CreateDomain(const std::string &DomainName, const std::string &TypeName,
                                                  int16_t Length, int16_t Decimals) const
{
    return CREATEDOMAIN(TPArg(DomainName).Get(), TPArg(TypeName).Get(), Length, Decimals);
}

int16_t TDLLRelationalExportLibrary::AddValueConstraintValue(const std::string &DomainName,
                                                             const std::string &Value) const
{
    // The domain is addressed by name, not by number. The name is cut just as in CreateDomain, so
    // an overlong one arrives in the same form both times.
    return ADDVALUECONSTRAINTVALUE(TPArg(DomainName).Get(), TPArg(Value).Get());
}

int16_t TDLLRelationalExportLibrary::AddKey(int16_t TableId, bool IsPrimary) const
{
    return ADDKEY(TableId, IsPrimary ? 1 : 0);
}

int16_t TDLLRelationalExportLibrary::AddKeyColumn(int16_t TableId, int16_t KeyId, const std::string &ColumnName) const
{
    return ADDKEYCOLUMN(TableId, KeyId, TPArg(ColumnName).Get());
}

int16_t TDLLRelationalExportLibrary::CreateForeignKey(const std::string &TableName, const std::string &RefTableName,
                                                      bool SubsetOnly) const
{
    // Takes table names, whereas the calls that add the key's columns take a ForeignKeyId.
    return CREATEFOREIGNKEY(TPArg(TableName).Get(), TPArg(RefTableName).Get(), SubsetOnly ? 1 : 0);
}

int16_t TDLLRelationalExportLibrary::AddForeignKeyColumnFromTable(int16_t ForeignKeyId,
                                                                  const std::string &ColumnName) const
{
    return ADDFOREIGNKEYCOLUMNFROMTABLE(ForeignKeyId, TPArg(ColumnName).Get());
}

int16_t TDLLRelationalExportLibrary::AddForeignKeyColumnFromRefTable(int16_t ForeignKeyId,
                                                                     const std::string &ColumnName) const
{
    return ADDFOREIGNKEYCOLUMNFROMREFTABLE(ForeignKeyId, TPArg(ColumnName).Get());
}

std::string TDLLRelationalExportLibrary::SpawnWhenReady() const { return CallText(SPAWNWHENREADY); }
std::string TDLLRelationalExportLibrary::DomainPrefix() const { return CallText(DOMAINPREFIX); }

int16_t TDLLRelationalExportLibrary::GetDataType(int16_t Index, std::string &TypeName, int16_t &MinLength,
                                                 int16_t &MaxLength, int16_t &MinScale, int16_t &MaxScale) const
{
    TPBuf b;
    // The plug-in writes straight into the caller's variables; those it leaves alone keep their
    // old values. TypeName is replaced whatever the result is.
    const int16_t r = GETDATATYPE(Index, b.Get(), 255, &MinLength, &MaxLength, &MinScale, &MaxScale);
    TypeName = b.Text();
    return r;
}

int16_t TDLLRelationalExportLibrary::ConvertDataType(std::string &TypeName, int16_t &Length, int16_t &Decimals) const
{
    // The buffer carries the type name in and the converted name out. Length and Decimals likewise
    // go both ways, by address.
    TPBuf b(TypeName);
    const int16_t r = CONVERTDATATYPE(b.Get(), 255, &Length, &Decimals);
    TypeName = b.Text();
    return r;
}

int16_t TDLLRelationalExportLibrary::SetDatabaseName(const std::string &DatabaseName) const
{
    return SETDATABASENAME(TPArg(DatabaseName).Get());
}

std::string TDLLRelationalExportLibrary::LogLine(int16_t Index) const
{
    TPBuf b;
    LOGLINE(b.Get(), Index);
    return b.Text();
}

// ---- TDLLRepositoryExportLibrary ---------------------------------------------------------------

void TDLLRepositoryExportLibrary::BindProcs()
{
    // Common set first, as ReadInfo needs it. This binder adds no wrapper methods, so callers use
    // the slots directly and supply the ABI's value forms themselves.
    TDLL::BindProcs();
    Bind(REQUIREMETADATA, "REQUIREMETADATA");
    Bind(INITIALIZE, "INITIALIZE");
    Bind(FINISH, "FINISH");
    Bind(ENDTABLEDEF, "ENDTABLEDEF");
    Bind(STARTTABLEDEF, "STARTTABLEDEF");
    Bind(SETCOLUMN, "SETCOLUMN");
    Bind(REQUIREDATA, "REQUIREDATA");
    Bind(STARTTUPLEDATA, "STARTTUPLEDATA");
    Bind(ENDTUPLEDATA, "ENDTUPLEDATA");
    Bind(ENDTABLEDATA, "ENDTABLEDATA");
    Bind(STARTTABLEDATA, "STARTTABLEDATA");
    Bind(SETFIELDVALUE, "SETFIELDVALUE");
}

// ---- identification and scan -------------------------------------------------------------------

bool IdentifyModule(const std::string &Path, TLibraryInfoRec &Info)
{
    // Set before the library is opened, so Info names the file even when the result is false.
    Info.Path = Path;
    TDynLib lib;
    if (!lib.Open(Path))
        return false;
    // lib unloads the library when this scope ends, also when a binding fails.
    auto bind = [&lib](const char *Name) {
        void *p = lib.Symbol(Name);
        if (!p)
            throw ELibraryLinkError(LinkErrorText(Name));
        return p;
    };
    // All seven exports are resolved before the first is called, so a missing one throws while
    // Info holds nothing new but the path.
    auto manufacturerName = reinterpret_cast<FnMANUFACTURERNAME>(bind("MANUFACTURERNAME"));
    auto address1 = reinterpret_cast<FnMANUFACTURERADDRESS1>(bind("MANUFACTURERADDRESS1"));
    auto address2 = reinterpret_cast<FnMANUFACTURERADDRESS2>(bind("MANUFACTURERADDRESS2"));
    auto address3 = reinterpret_cast<FnMANUFACTURERADDRESS3>(bind("MANUFACTURERADDRESS3"));
    auto identification = reinterpret_cast<FnIDENTIFICATION>(bind("IDENTIFICATION"));
    auto interfaceVersion = reinterpret_cast<FnINTERFACEVERSION>(bind("INTERFACEVERSION"));
    auto dllInfo = reinterpret_cast<FnDLLINFO>(bind("DLLINFO"));

    Info.Identification = CallText(identification);
    Info.InterfaceVersion = interfaceVersion();
    Info.ManufacturerName = CallText(manufacturerName);
    Info.ManufacturerAddress1 = CallText(address1);
    Info.ManufacturerAddress2 = CallText(address2);
    Info.ManufacturerAddress3 = CallText(address3);
    TPBuf name, description;
    // DLLINFO demands a place for the line count, but the record does not keep it.
    int16_t lines = 0;
    // Cleared first so that a reused Info cannot carry over old numbers.
    Info.VersionMajor = 0;
    Info.VersionMinor = 0;
    Info.Kind = 0;
    dllInfo(name.Get(), 255, description.Get(), 255, &Info.VersionMajor, &Info.VersionMinor, &Info.Kind, &lines);
    Info.Name = name.Text();
    Info.Description = description.Text();
    Info.VersionText = LibraryVersionText(Info.VersionMajor, Info.VersionMinor);
    // Info is already filled at this point, also for a library that is turned down here. The text
    // match is case-sensitive.
    return Info.Identification == kIdentification && Info.InterfaceVersion == kInterfaceVersion;
}

std::string ModulesDirectory()
{
    std::string programDir;
    // Without the shared SystemInfo a temporary TSystem supplies the program directory.
    if (SystemInfo) {
        programDir = SystemInfo->ProgramDir;
    } else {
        TSystem s;
        programDir = s.ProgramDir;
    }
    // The inner call separates the directory from "MODULES", the outer one adds the trailing
    // separator.
    return AddBackslash(AddBackslash(programDir) + "MODULES");
}

std::string ModulesHeaderText(int Count)
{
    return Count == 0 ? std::string("Modules (none found)") : "Modules (" + std::to_string(Count) + ")";
}

std::vector<std::unique_ptr<TInfoWrapper>> ScanModules(const std::string &Directory, const TModuleFoundEvent &OnFound)
{
    std::vector<std::unique_ptr<TInfoWrapper>> modules;
    std::error_code ec;
    // Libraries are loaded by absolute path, so a relative Directory is resolved first.
    const std::filesystem::path dir = std::filesystem::absolute(Directory, ec);
    if (ec)
        return modules;
    std::vector<std::string> files;
    // The error_code forms do not throw on a file system error: a missing directory gives an empty
    // list, and an error midway ends the loop with the names collected so far.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string leaf = it->path().filename().string();
        // Separate from ec, so a failed check of one entry skips that entry instead of ending the
        // loop.
        std::error_code fec;
        if (HasSoExtension(leaf) && it->is_regular_file(fec))
            files.push_back(leaf);
    }
    // Directory order is unspecified; sorting fixes the order of loading, of error boxes and of
    // equal module names. This is plain byte order, so "B.so" comes before "a.so".
    std::sort(files.begin(), files.end());
    for (const std::string &leaf : files) {
        TLibraryInfoRec info;
        bool identified = false;
        try {
            identified = IdentifyModule((dir / leaf).string(), info);
        } catch (const ELibraryLinkError &e) {
            // One broken library does not hide the ones after it.
            UserDialogs().MessageDlg(e.Message(), mtError, mbOK);
            continue;
        }
        // Files that do not load or identify as something else are skipped without a message.
        if (!identified)
            continue;
        auto wrapper = std::make_unique<TInfoWrapper>(info);
        // Relies on the list already being sorted by the same comparison. upper_bound lands behind
        // equal names: with "Alpha" and "beta" present, a new "ALPHA" goes between them.
        auto at = std::upper_bound(modules.begin(), modules.end(), wrapper,
                                   [](const std::unique_ptr<TInfoWrapper> &a, const std::unique_ptr<TInfoWrapper> &b) {
                                       return CompareText(a->Info.Name, b->Info.Name) < 0;
                                   });
        modules.insert(at, std::move(wrapper));
        // Not called when no module is found, so a caller has to show the empty header itself.
        if (OnFound)
            OnFound(modules);
    }
    return modules;
}
