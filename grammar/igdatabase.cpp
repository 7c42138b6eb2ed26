// The grammar database: its tables, file, registry and read-only state.
#include "grammar/igdatabase.h"


#include "engine/classreg.h"
#include "engine/mdbexcept.h"
#include "engine/radio.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/valuetexts.h"
#include "platform/atomicfile.h"
#include "platform/stream.h"

// Ties the class to its base and to Load, the function that reads a grammar from a stream.
const TMBaseClass TMG::ClassInfo("TMG", &TMDataBase::ClassInfo, &TMG::Load);

namespace {

const char InvalidIGFile[] = "Invalid file format.";

// One row describes a table of the grammar: its name, the classes of table and records, and the
// function that makes it. Creating, checking and registering all work from these rows, so the
// three cannot drift apart.
struct TIGTableDef {
    const char *Name;
    TClassRef TableClass;
    TClassRef RecordClass;
    std::unique_ptr<TMTable> (*Make)(int16_t Number, const char *Name, TMDataBase *Database);
};

// Makes the table with its indexes but does not add it to Database; the caller owns the result.
// CreateTables adds it, while IndexShapes just reads it and lets it go.
template <class Table, class Record>
std::unique_ptr<TMTable> MakeIGTable(int16_t Number, const char *Name, TMDataBase *Database)
{
    auto table = std::make_unique<Table>(Number, Name, Database, &Record::ClassInfo);
    table->CreateIndexes();
    return table;
}

template <class Table, class Record> constexpr TIGTableDef Def(const char *Name)
{
    return {Name, &Table::ClassInfo, &Record::ClassInfo, &MakeIGTable<Table, Record>};
}

// The position in this array is the table number, from 0 for "OTFT" to 16 for "Registry Table",
// and RegisterIGClasses derives the class ids from it too. Moving or inserting a row would shift
// both, and stored grammars would no longer match in BindTables.
const TIGTableDef IGTables[IGTableCount] = {
    Def<TOFTypes, TOFType>("OTFT"),
    Def<TRoles, TRole>("Role"),
    Def<TExpRels, TExpRel>("Expression"),
    Def<TExpParts, TExpPart>("Expression Part"),
    Def<TSubstRules, TSubstRule>("Substitution"),
    Def<TPopulation, TPopulationPart>("Population"),
    Def<TUCs, TUC>("UC"),
    Def<TUCParts, TUCPart>("UC for Role(s)"),
    Def<TMRCs, TMRC>("TC"),
    Def<TMRCParts, TMRCPart>("TC for Role(s)"),
    Def<TSCs, TSC>("SC"),
    Def<TSCParts, TSCPart>("SC for Roles"),
    Def<TVCs, TVC>("VC"),
    Def<TVCParts, TVCPart>("VC Value(s)"),
    Def<TOpenExps, TOpenExpPart>("Open Expression Table"),
    Def<TExpCacheItems, TExpCacheItem>("Expression Cache Table"),
    Def<TRegistry, TRegistryEntry>("Registry Table"),
};

// The index layout of each table in a new grammar, read from one made for the purpose; a loaded
// table must have the same key numbers and uniqueness, since the typed look-ups rely on them.
struct TIndexShape {
    int16_t KeyNo;
    bool Unique;
};

// Worked out on the first call and kept for the rest of the run. The layouts thus follow from what
// CreateIndexes does and need no second list to be kept in step.
const std::vector<std::vector<TIndexShape>> &IndexShapes()
{
    static const std::vector<std::vector<TIndexShape>> shapes = [] {
        std::vector<std::vector<TIndexShape>> all(IGTableCount);
        // Serves just as the database the tables are made for. Each table is destroyed at the end
        // of its round, after its key numbers and uniqueness were copied.
        TMDataBase scratch;
        for (int16_t k = 0; k < IGTableCount; ++k) {
            std::unique_ptr<TMTable> table = IGTables[k].Make(k, IGTables[k].Name, &scratch);
            for (int16_t i = 0; i < table->IndexCount(); ++i)
                all[k].push_back({table->Indexes(i)->KeyNo, table->Indexes(i)->Unique});
        }
        return all;
    }();
    return shapes;
}

} // namespace

// Null for a null table, for a table without a database, and for a database that is not a grammar.
TMG *GrammarOf(const TMTableBase *Table)
{
    return Table ? dynamic_cast<TMG *>(Table->Database) : nullptr;
}

TMG *GrammarOf(const TMRecord *Record) { return Record ? GrammarOf(Record->Table) : nullptr; }

// ---- creation and destruction

TMG::TMG() = default;

TMG::~TMG()
{
    // Done here because virtual calls such as Notify no longer reach this class once the base
    // destructor runs. The header is let go after that.
    Deactivate();
    Header.reset();
}

void TMG::CreateTables()
{
    for (int16_t k = 0; k < IGTableCount; ++k)
        AddTable(IGTables[k].Make(k, IGTables[k].Name, this));
    // Must follow the loop, as BindTables refuses a database with fewer than IGTableCount tables.
    // The flags below come after it, when the class at each number has been confirmed.
    BindTables();
    Tables(igOpenExps)->SetSilent(true);
    Tables(igOpenExps)->SetTransient(true);
    Tables(igExpCacheItems)->SetSilent(true);
    Tables(igExpCacheItems)->SetNoUndo(true);
    Tables(igExpCacheItems)->SetTransient(true);
    Tables(igRegistry)->SetSilent(true);
}

std::unique_ptr<TMG> TMG::Create()
{
    std::unique_ptr<TMG> g(new TMG());
    g->Header = std::make_unique<TMHeader>();
    g->CreateTables();
    // The counters and the mark are registry rows, so they can be written only after CreateTables
    // has set the Registry pointer.
    g->SetOFTypesSyncLink(0);
    g->SetRolesSyncLink(0);
    g->SetGLRTouched(false);
    // Comes after the writes above, so that a new grammar starts out unmodified.
    g->SetModified(false);
    g->LastError.clear();
    g->LastErrorCode = 0;
    g->ColumnNameAlgo = 0;
    g->Activate();
    return g;
}

// Checks the tables against IGTables and only then sets the typed pointers. The order matters: the
// casts at the end are static and would turn a table of the wrong class into undefined behaviour.
void TMG::BindTables()
{
    if (TableCount() < IGTableCount)
        RaiseRecordNotFound();
    const auto &shapes = IndexShapes();
    for (int16_t k = 0; k < IGTableCount; ++k) {
        TMTable *table = Tables(k);
        // The number of indexes is compared here, before the loop below uses it to reach into
        // shapes[k]; with unequal counts that loop could run past the end.
        if (table->Number != k || table->ClassType() != IGTables[k].TableClass ||
            table->RecordClass != IGTables[k].RecordClass ||
            table->IndexCount() != int16_t(shapes[k].size()))
            throw EInvalidStream(InvalidIGFile);
        for (int16_t i = 0; i < table->IndexCount(); ++i)
            if (table->Indexes(i)->KeyNo != shapes[k][i].KeyNo || table->Indexes(i)->Unique != shapes[k][i].Unique)
                throw EInvalidStream(InvalidIGFile);
    }
    OFTypes = static_cast<TOFTypes *>(Tables(igOFTypes));
    Roles = static_cast<TRoles *>(Tables(igRoles));
    ExpRels = static_cast<TExpRels *>(Tables(igExpRels));
    ExpParts = static_cast<TExpParts *>(Tables(igExpParts));
    SubstRules = static_cast<TSubstRules *>(Tables(igSubstRules));
    Population = static_cast<TPopulation *>(Tables(igPopulation));
    UCs = static_cast<TUCs *>(Tables(igUCs));
    UCParts = static_cast<TUCParts *>(Tables(igUCParts));
    MRCs = static_cast<TMRCs *>(Tables(igMRCs));
    MRCParts = static_cast<TMRCParts *>(Tables(igMRCParts));
    SCs = static_cast<TSCs *>(Tables(igSCs));
    SCParts = static_cast<TSCParts *>(Tables(igSCParts));
    VCs = static_cast<TVCs *>(Tables(igVCs));
    VCParts = static_cast<TVCParts *>(Tables(igVCParts));
    OpenExps = static_cast<TOpenExps *>(Tables(igOpenExps));
    ExpCacheItems = static_cast<TExpCacheItems *>(Tables(igExpCacheItems));
    Registry = static_cast<TRegistry *>(Tables(igRegistry));
}

// ---- file

TMBase *TMG::Load(TStream &Stream, TMBase *, bool HeaderOnly)
{
    std::unique_ptr<TMG> g(new TMG());
    // Header first and then the body, the order in which Store writes them. Until release() the
    // unique_ptr owns the grammar, so an exception on the way frees the half-read object.
    g->Header = TMHeader::Load(Stream);
    g->LoadBody(Stream, HeaderOnly);
    g->BindTables();
    g->SetModified(false);
    // Needs the registry, so it comes after BindTables.
    g->ApplyReadOnlyState();
    g->Activate();
    return g.release();
}

std::unique_ptr<TMG> TMG::LoadGrammar(TStream &Stream)
{
    // The cast holds because Load either returns a TMG or throws. HeaderOnly is false, so the
    // tables are read with their contents.
    return std::unique_ptr<TMG>(static_cast<TMG *>(Load(Stream, nullptr, false)));
}

std::unique_ptr<TMG> TMG::LoadFromFile(const std::string &FileName)
{
    // Read whole: the loader reads field by field.
    TMemoryStream stream;
    stream.LoadFromFile(FileName);
    std::unique_ptr<TMG> g = LoadGrammar(stream);
    // The grammar must end where the file ends: if even one byte is left after loading, the file
    // is refused and the grammar just read is freed.
    uint8_t extra;
    if (stream.Read(&extra, 1) != 0)
        throw EStreamError();
    return g;
}

void TMG::Store(TStream &Stream, bool HeaderOnly)
{
    // Load expects the file header in front of the database's own data, so this order must not
    // change.
    WriteFileHeader(*Header, Stream);
    TMDataBase::Store(Stream, HeaderOnly);
}

void TMG::SaveToFile(const std::string &FileName)
{
    SaveFileAtomically(FileName, [this](TStream &Stream) { Store(Stream, false); });
}

// ---- notices and checks

void TMG::Notify(int16_t Code, void *Sender)
{
    TMDataBase::Notify(Code, Sender);
    // The read-only mark is a registry row and may differ after the actions have changed, so the
    // locker is brought in line again. Registry is null until BindTables has run, and notices
    // before that are passed to the base only.
    if (Code == rmAtomicActionsChanged && Registry)
        ApplyReadOnlyState();
}

// The argument is ignored: a grammar resumes its checks with true, even when the caller passes
// false.
void TMG::ResumeChecks(bool) { TMDataBase::ResumeChecks(true); }

// ---- registry

std::string TMG::GetRegistryValue(const std::string &Name)
{
    // A missing entry gives an empty string, just like an entry whose value is empty; ReadCounter
    // relies on this.
    TIntRegistryEntry *entry = Registry->FindByName(Name);
    return entry ? entry->EntryValue : std::string();
}

void TMG::SetRegistryValue(const std::string &Name, const std::string &Value)
{
    TIntRegistryEntry *entry = Registry->FindByName(Name);
    if (!entry) {
        // A new entry is first inserted with its name alone. Its value is then set by the same
        // edit that serves existing entries, so both cases share one path.
        std::unique_ptr<TMRecord> fresh = Registry->NewRecord();
        auto *typed = static_cast<TIntRegistryEntry *>(fresh.get());
        typed->EntryName = Name.substr(0, 255);
        Registry->InsertOwned(fresh);
        entry = typed;
    }
    entry->BeginEdit();
    // Values are cut to 255 characters: of 300 characters the first 255 are kept, without an
    // error.
    entry->EntryValue = Value.substr(0, 255);
    entry->Post();
}

namespace {

// An empty text counts as 0, so a counter never written reads as 0. "12" gives 12, and a text that
// is no integer raises an error instead of passing for 0.
int32_t ReadCounter(const std::string &Text)
{
    if (Text.empty())
        return 0;
    int32_t value;
    if (!TextToInteger(Text, value))
        RaiseInvalidInteger(Text);
    return value;
}

} // namespace

int32_t TMG::GetOFTypesSyncLink() { return ReadCounter(GetRegistryValue(RegOFTypesSyncLink)); }
int32_t TMG::GetRolesSyncLink() { return ReadCounter(GetRegistryValue(RegRolesSyncLink)); }
void TMG::SetOFTypesSyncLink(int32_t Value) { SetRegistryValue(RegOFTypesSyncLink, std::to_string(Value)); }
void TMG::SetRolesSyncLink(int32_t Value) { SetRegistryValue(RegRolesSyncLink, std::to_string(Value)); }

// False as long as the tables are not bound or the entry is missing. Only the exact text "Yes"
// counts as touched.
bool TMG::IsGLRTouched() const
{
    if (!Registry)
        return false;
    TIntRegistryEntry *entry = Registry->FindByName(RegGLRTouched);
    return entry && entry->EntryValue == "Yes";
}

// Keeps the stored mark and the EditorLocker in step. Registry must be bound. Setting the value
// already held returns early, with no write and no call to the locker.
void TMG::SetGLRTouched(bool Value)
{
    if (!Registry->FindByName(RegGLRTouched)) {
        SetRegistryValue(RegGLRTouched, "No");
        Value = false;
    } else if (Value == IsGLRTouched()) {
        return;
    }
    if (!Value) {
        SetRegistryValue(RegGLRTouched, "No");
        if (EditorLocker)
            EditorLocker->ClearReadOnly();
    } else {
        SetRegistryValue(RegGLRTouched, "Yes");
        if (EditorLocker)
            EditorLocker->SetReadOnly(true);
    }
}

void TMG::ApplyReadOnlyState()
{
    // Does nothing when no locker exists, so a grammar can be loaded without one.
    if (EditorLocker)
        EditorLocker->FollowGLRMark(*this);
}

// ---- class registration

void RegisterIGClasses()
{
    // The ids after the grammar's own run in pairs along IGTables, record class before table
    // class. If the first is n, "OTFT" takes n and n + 1, "Role" n + 2 and n + 3, and table k
    // takes n + 2k and n + 2k + 1.
    ClassTypes->Register(&TMG::ClassInfo, IGClassId);
    int16_t id = IGFirstRecordClassId;
    for (const TIGTableDef &def : IGTables) {
        ClassTypes->Register(def.RecordClass, id++);
        ClassTypes->Register(def.TableClass, id++);
    }
}

void InitIGClasses()
{
    int16_t id;
    // The grammar class stands for the whole set: once it has an id nothing is registered again,
    // so repeated calls do no harm.
    if (!ClassTypes->IdOf(&TMG::ClassInfo, id))
        RegisterIGClasses();
}
