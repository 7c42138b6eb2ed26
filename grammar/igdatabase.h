#pragma once
// The information grammar: a memory database of seventeen numbered tables (object and fact types,
// roles, expression types and parts, substitution rules, population, the four kinds of constraint
// with their role rows, two working tables that are never stored, and a registry of named values),
// its file (the grammar file header, then the database stream), its registry and the read-only state
// that follows the GLR mark, and the services that answer questions about the whole grammar or
// change several tables at once.
//
// The table fields are typed by the grammar's table classes; include "grammar/igqueries.h" (tables)
// and "grammar/igrules.h" (records) to use them.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/fileheader.h"
#include "engine/mdbdatabase.h"
#include "grammar/editlock.h"

class TOFTypes;
class TRoles;
class TExpRels;
class TExpParts;
class TSubstRules;
class TPopulation;
class TUCs;
class TUCParts;
class TMRCs;
class TMRCParts;
class TSCs;
class TSCParts;
class TVCs;
class TVCParts;
class TOpenExps;
class TExpCacheItems;
class TRegistry;
class TIntOFType;
class TIntRole;

// Tables of a grammar, numbered 0 to 16.
constexpr int16_t IGTableCount = 17;
enum TIGTableNo : int16_t {
    igOFTypes = 0,
    igRoles,
    igExpRels,
    igExpParts,
    igSubstRules,
    igPopulation,
    igUCs,
    igUCParts,
    igMRCs,
    igMRCParts,
    igSCs,
    igSCParts,
    igVCs,
    igVCParts,
    igOpenExps,
    igExpCacheItems,
    igRegistry,
};

// Stream class id of the grammar database; its record classes take 21002 + 2k, its table classes
// 21003 + 2k for table k.
constexpr int16_t IGClassId = 21000;
constexpr int16_t IGFirstRecordClassId = 21002;

// The grammar's registry entries.
inline constexpr const char *RegOFTypesSyncLink = "Main_OFTypesSyncLink";
inline constexpr const char *RegRolesSyncLink = "Main_RolesSyncLink";
inline constexpr const char *RegGLRTouched = "Main_GLRTouched";

class TMG : public TMDataBase, public TGLRMark {
public:
    static const TMBaseClass ClassInfo;
    TClassRef ClassType() const override { return &ClassInfo; }

    // A new grammar: the seventeen tables with their indexes and flags, the registry defaults,
    // not modified, read-only state cleared, activated.
    static std::unique_ptr<TMG> Create();
    // Deactivates (broadcast) and frees the header, the tables and their records.
    ~TMG() override;

    // Reads a grammar file at the stream's position: header, database stream, then the check that
    // there are seventeen tables of the grammar's own table and record classes. A damaged, foreign
    // or short stream raises the header's, the stream's or the engine's exception; a stream with
    // fewer than seventeen tables "Record not found."; tables of other classes EInvalidStream
    // "Invalid file format.". Nothing is kept on failure.
    static TMBase *Load(TStream &Stream, TMBase *Owner, bool HeaderOnly);
    static std::unique_ptr<TMG> LoadGrammar(TStream &Stream);
    // As LoadGrammar from a file; the whole file must be the grammar (trailing bytes raise
    // EStreamError). A file that cannot be opened raises EFOpenError.
    static std::unique_ptr<TMG> LoadFromFile(const std::string &FileName);
    // Writes the header with its checksum at the stream's position, then the database stream.
    void Store(TStream &Stream, bool HeaderOnly) override;
    // Saves the grammar file atomically; the old file stays as it was on failure.
    void SaveToFile(const std::string &FileName);

    // The engine's notice; then on rmAtomicActionsChanged the read-only state follows the mark.
    void Notify(int16_t Code, void *Sender) override;
    // Checks resume; the validate-every-record pass never runs for a grammar.
    void ResumeChecks(bool SkipValidation) override;

    // ---- registry
    // The value as stored (no null conversion); empty when there is no entry of exactly that name.
    std::string GetRegistryValue(const std::string &Name);
    // Writes the entry (an undoable edit of a silent table), creating it when absent.
    void SetRegistryValue(const std::string &Name, const std::string &Value);
    // The counters as decimal integers; an empty value is 0, a non-number raises EConvertError.
    int32_t GetOFTypesSyncLink();
    int32_t GetRolesSyncLink();
    void SetOFTypesSyncLink(int32_t Value);
    void SetRolesSyncLink(int32_t Value);
    // "Main_GLRTouched" reads exactly "Yes".
    bool IsGLRTouched() const override;
    // Writes "Yes" or "No" and sets or clears the edit lock's read-only state; setting it while it
    // is already set raises EEdCouldNotReserveLock after the entry was written.
    void SetGLRTouched(bool Value);
    // The edit lock's read-only state follows "Main_GLRTouched".
    void ApplyReadOnlyState();

    // ---- constraint creation checks: False leaves the message in LastError
    bool CheckNewUC(uint16_t UCNo);
    bool CheckNewTC(uint16_t TCNo);
    bool CheckNewSC(uint16_t SCNo);
    std::string TakeLastError();
    uint16_t TakeLastErrorCode();

    // ---- whole-grammar passes
    // Every role is played by a label type (players that do not exist skipped); False without roles.
    bool AllRolesLexical();
    // Data Type, Length and Scale of label types from their population.
    void DeriveDataTypes();
    void UpdateSubtypeFlags();
    void MarkSubtypeRoles();
    void MoveDerivableToExpressions();

    // ---- population
    uint16_t MaxTupleNumber(const std::string &Name);
    uint16_t MaxTupleNumberOfExpression(uint16_t ExpCode);
    bool ExpressionFitsTuple(uint16_t ExpCode, uint16_t TupleNo);

    // "<" name, ":" and the substitution codes (or OTECode; -1 for all rules), ">", at most 255.
    std::string RoleReferenceText(const TIntOFType &OFType, uint16_t ExpCode, int32_t OTECode, int32_t RoleNumber);
    bool UCHasOtherRole(int32_t RoleNumber, uint16_t UCNo);
    // Deletes the constraint rows and population of Role, then takes Role out of its table: the
    // caller owns the returned record.
    std::unique_ptr<TMRecord> DeleteRoleCascade(TIntRole *Role);

    std::string LastError;      // at most 255 characters
    uint16_t LastErrorCode = 0; // always 0
    uint8_t ColumnNameAlgo = 0; // 0 original object type, 1 current label type; not stored
    std::unique_ptr<TMHeader> Header;

    TOFTypes *OFTypes = nullptr;
    TRoles *Roles = nullptr;
    TExpRels *ExpRels = nullptr;
    TExpParts *ExpParts = nullptr;
    TSubstRules *SubstRules = nullptr;
    TPopulation *Population = nullptr;
    TUCs *UCs = nullptr;
    TUCParts *UCParts = nullptr;
    TMRCs *MRCs = nullptr;
    TMRCParts *MRCParts = nullptr;
    TSCs *SCs = nullptr;
    TSCParts *SCParts = nullptr;
    TVCs *VCs = nullptr;
    TVCParts *VCParts = nullptr;
    TOpenExps *OpenExps = nullptr;
    TExpCacheItems *ExpCacheItems = nullptr;
    TRegistry *Registry = nullptr;

protected:
    // An empty database; Create and Load fill it.
    TMG();

private:
    void CreateTables();
    // Binds the table fields to positions 0 to 16 after checking their classes.
    void BindTables();
    void Fail(const std::string &Message);
};

// The grammar of a table's record, or nil when the record is not in a grammar's table.
TMG *GrammarOf(const TMRecord *Record);
TMG *GrammarOf(const TMTableBase *Table);

// Registers 21000 TMG and the grammar's record and table classes under 21002 to 21035.
void RegisterIGClasses();
// The module initialisation: RegisterIGClasses, once.
void InitIGClasses();
