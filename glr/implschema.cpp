/*
 * Turns a grammar into a relational schema, passes that schema to an export plug-in and reports
 * the outcome to the user. RunRelationalExport drives it: TInternalSchema::Build loads the
 * plug-in, then runs BuildSchema, Export and CollectLog in that order, and Export is reached only
 * when BuildSchema returns true. The schema collections refer to each other by integer ids, so
 * domains must exist before columns, and column positions are final only after all tables are
 * read. Export reads these collections and goes back to the grammar for expressions, value
 * constraints, populations and role pairs. The flags, GenerateResult and Log outlive the freed
 * collections, and RunRelationalExport decides from them what to show and return.
 */
#include "glr/implschema.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "engine/fieldtext.h"
#include "engine/mdblist.h"
#include "engine/pathutil.h"
#include "engine/services.h"
#include "engine/strutil.h"
#include "expressions/expcache.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "platform/atomicfile.h"
#include "platform/stream.h"

namespace {

constexpr uint8_t kFactType = 1;
constexpr uint8_t kLabelType = 3;
// The longest text or path handed to the plug-in here. Export refuses a longer path, while
// expression texts are cut to fit.
constexpr std::size_t kMaxText = 255;
constexpr std::size_t kMaxDomainName = 60;

TExportDialogs DefaultExportDialogs;
// Borrowed pointer; while it is null, ExportDialogs() answers with the default object, so callers
// need no null check.
TExportDialogs *CurrentExportDialogs = nullptr;

// A grammar string field as text: its null value is empty.
std::string Text(const std::string &S) { return IsNullString(S) ? std::string() : S; }

std::string Cut(std::string S, std::size_t Max)
{
    if (S.size() > Max)
        S.resize(Max);
    return S;
}

// Changes only the letters a to z and leaves every other byte alone, so the result doesn't depend
// on the locale.
std::string AsciiUpper(std::string S)
{
    for (char &c : S)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return S;
}

// The top bit of the code tells the two kinds of expression apart: 0x8003 is a fact type
// expression, 0x0003 is not.
bool IsFactTypeExpression(uint16_t Code) { return (Code & 0x8000) != 0; }

} // namespace

TExportDialogs &ExportDialogs() { return CurrentExportDialogs ? *CurrentExportDialogs : DefaultExportDialogs; }
void SetExportDialogs(TExportDialogs *Dialogs) { CurrentExportDialogs = Dialogs; }

// The comparison ignores ASCII case, because the extension is upper-cased first. With Relational
// false, "ddl" takes the general branch and keeps its upper-case form "DDL".
TSaveFileRequest OutputFileRequest(const std::string &FileWithExt, bool Relational)
{
    TSaveFileRequest r;
    const std::string e = AsciiUpper(FileWithExt);
    if (Relational && e == "DDL") {
        r.DefaultExt = "ddl";
        r.Filter = "DDL file (*.DDL)|*.ddl";
        r.Title = "Save DDL File";
    } else if (Relational && e == "TXT") {
        r.DefaultExt = "txt";
        r.Filter = "Text file (*.TXT)|*.txt";
        r.Title = "Save Text File";
    } else if (Relational && e == "MDF") {
        r.DefaultExt = "mdf";
        r.Filter = "Memory Database file (*." + e + ")|*." + e;
        r.Title = "Save Memory Database File";
    } else {
        // The default extension is cut to three characters but the filter keeps them all: "html"
        // gives DefaultExt "HTM" and the filter "HTML file (*.HTML)|*.HTML".
        r.DefaultExt = e.substr(0, 3);
        r.Filter = e + " file (*." + e + ")|*." + e;
        r.Title = "Save " + e + " File";
    }
    r.InitialDir = ExportDialogs().ExportDirectory();
    return r;
}

// ---- TInternalSchema ----------------------------------------------------------------------------

TInternalSchema::TInternalSchema(TMG *AGrammar) : Grammar(AGrammar) {}

// Ends a busy state that is still open, so that every BeginBusy made through SetBusy gets its
// EndBusy.
TInternalSchema::~TInternalSchema()
{
    SetBusy(false);
}

// Repeating the current state does nothing. BeginBusy and EndBusy therefore stay paired however
// often the methods here ask for the same state, and cleanup code can call SetBusy(false) without
// checking first.
void TInternalSchema::SetBusy(bool On)
{
    if (On == busy_)
        return;
    busy_ = On;
    if (On)
        ShellServices().BeginBusy();
    else
        ShellServices().EndBusy();
}

// Called once per unit of the total given to the progress display. It also lets messages run, so
// user interface code can execute in the middle of a build or export loop.
void TInternalSchema::Step()
{
    ShellServices().SetProgress(++progress_);
    ShellServices().ProcessMessages();
}

// Leaves Log, OutputFile, SpawnProgram, GenerateResult and the flags alone, since
// RunRelationalExport reads them after Build has freed the schema.
void TInternalSchema::FreeSchema()
{
    DataBase.reset();
    Domains.clear();
    Tables.clear();
    Columns.clear();
    Keys.clear();
    KeyColumns.clear();
    ForeignKeys.clear();
    DataTypes.clear();
}

// Linear search that returns the first match, or null. The pointer stays valid while the vector
// grows or is reordered, because the elements are held by unique_ptr; FreeSchema ends its life.
TIntSchemaDomain *TInternalSchema::DomainById(int32_t Id) const
{
    for (const auto &d : Domains)
        if (d->Id == Id)
            return d.get();
    return nullptr;
}

TIntSchemaColumn *TInternalSchema::ColumnById(int32_t Id) const
{
    for (const auto &c : Columns)
        if (c->Id == Id)
            return c.get();
    return nullptr;
}

TIntSchemaTable *TInternalSchema::TableById(int32_t Id) const
{
    for (const auto &t : Tables)
        if (t->Id == Id)
            return t.get();
    return nullptr;
}

void TInternalSchema::Build(const TLibraryInfoRec &Info)
{
    Aborted = false;
    NotExported = true;
    FreeSchema();
    DataBase = std::make_unique<TIntSchemaDataBase>();
    // Declared outside the try block so that both ways out can free the schema first and unload
    // the plug-in last.
    std::unique_ptr<TDLLRelationalExportLibrary> library;
    try {
        library = TDLLRelationalExportLibrary::Create(Info.Path);
        if (BuildSchema(*library)) {
            // An exception from Export is held back until the plug-in's log has been collected,
            // because the log can't be read once the library is unloaded. It is then raised again
            // and takes the cleanup path below.
            std::exception_ptr failure;
            try {
                Export(*library);
            } catch (...) {
                failure = std::current_exception();
            }
            // Export has ended its own busy state by now, so it is switched on again for reading
            // the log.
            SetBusy(true);
            CollectLog(*library);
            if (failure)
                std::rethrow_exception(failure);
        }
    } catch (...) {
        SetBusy(false);
        ShellServices().EndProgress();
        FreeSchema();
        library.reset();
        throw;
    }
    SetBusy(false);
    ShellServices().EndProgress();
    FreeSchema();
    library.reset(); // unloads the plug-in
}

bool TInternalSchema::BuildSchema(TDLLRelationalExportLibrary &Library)
{
    TMG &g = *Grammar;
    if (!DataBase)
        DataBase = std::make_unique<TIntSchemaDataBase>();
    const std::string dbName = g.Header ? Text(g.Header->Name) : std::string();
    DataBase->Name = dbName;
    DataBase->OriginalName = dbName;

    SetBusy(true);
    // The label type pass and the fact type pass each step once per object type, and the foreign
    // key pass once per role pair. With 10 object types and 4 pairs the total is 4 + 2 * 10 = 24.
    const int32_t total = g.SCParts->RecordCount() + 2 * g.OFTypes->RecordCount();
    progress_ = 0;
    ShellServices().SetStatusText("Analysing...");
    Log.clear();

    // Checked before anything is added to the collections. The busy state ends before the message
    // is shown, and the false result makes Build skip both Export and the log.
    if (Library.IGNeedsToBeLexicalised() && !g.AllRolesLexical()) {
        ShellServices().EndProgress();
        SetBusy(false);
        UserDialogs().MessageDlg("Could not invoke library.\rThe information grammar is not entirely lexicalized.",
                                 mtInformation, mbOK);
        return false;
    }
    ShellServices().StartProgress(0, total, 0, "Analysing...");

    // The plug-in's preferences and data types.
    DataBase->DomainPrefix = Library.DomainPrefix();
    DataBase->AllUnderscored = Library.AllUnderscored();
    DataBase->AllUpcased = Library.AllUpcased();
    DataBase->MayChangeDomainPrefix = Library.MayChangeDomainPrefix();
    DataBase->MayChangeAllUnderscored = Library.MayChangeAllUnderscored();
    DataBase->MayChangeAllUpcased = Library.MayChangeAllUpcased();
    const int16_t typeCount = Library.GetNrDataTypes();
    for (int16_t i = 0; i < typeCount; ++i) {
        TIntSchemaDataType t;
        Library.GetDataType(i, t.Name, t.MinLength, t.MaxLength, t.MinScale, t.MaxScale);
        DataTypes.push_back(std::move(t));
    }

    // Domains from the label types.
    for (int16_t i = 0; i < g.OFTypes->RecordCount(); ++i) {
        // This pass must finish before the tables are built: a column is made only when the domain
        // of its role's player can be found.
        const TIntOFType *ot = g.OFTypes->GetOFType(i);
        if (ot->Kind == kLabelType) {
            auto d = std::make_unique<TIntSchemaDomain>();
            // SyncLink serves as the id, which lets a role's player be traced to its domain later
            // with DomainById.
            d->Id = ot->SyncLink;
            d->Name = Cut(Text(ot->Name), kMaxDomainName);
            d->OriginalName = d->Name;
            d->DataType = Text(ot->DataType);
            d->Length = static_cast<int16_t>(ot->Length);
            d->Decimals = static_cast<int16_t>(ot->Scale);
            // Works on the domain's own type, length and decimals, so Export later passes on the
            // values as the plug-in left them.
            Library.ConvertDataType(d->DataType, d->Length, d->Decimals);
            Domains.push_back(std::move(d));
        }
        Step();
    }

    // Tables from the fact types, with their columns and keys.
    for (int16_t i = 0; i < g.OFTypes->RecordCount(); ++i) {
        const TIntOFType *ft = g.OFTypes->GetOFType(i);
        if (ft->Kind == kFactType) {
            auto t = std::make_unique<TIntSchemaTable>();
            t->Id = ft->SyncLink;
            t->Name = Text(ft->Name);
            t->OriginalName = t->Name;
            // Copied now because t is null once it has been moved into Tables, while the columns
            // and keys below still need the id.
            const int32_t tableId = t->Id;
            const std::string ftName = ft->Name;
            Tables.push_back(std::move(t));

            TMSearchObj search;
            while (TIntRole *role = g.Roles->FindNextOfFactType(search, ftName)) {
                TIntOFType *player = g.OFTypes->FindByName(role->PlayedByOT);
                TIntSchemaDomain *domain = player ? DomainById(player->SyncLink) : nullptr;
                // A role whose player is unknown or has no domain gets no column. Keys,
                // expressions and foreign keys look the column up by the role's SyncLink and each
                // deal with its absence.
                if (!domain)
                    continue;
                auto c = std::make_unique<TIntSchemaColumn>();
                c->Id = role->SyncLink;
                // A TRole supplies its own column name; any other role class falls back to the
                // name of the object type that plays it.
                const auto *typed = dynamic_cast<const TRole *>(role);
                c->Name = typed ? typed->ColumnName() : Text(role->PlayedByOT);
                c->OriginalName = c->Name;
                c->RoleNr = role->RoleNo;
                c->TableId = tableId;
                c->DomainId = domain->Id;
                c->Mandatory = role->Optional != 1;
                // Only a placeholder: the real position is given after the primary key columns
                // have been moved to the front.
                c->Position = 0;
                Columns.push_back(std::move(c));
            }

            // Two passes put a table's primary key ahead of its other keys, and Export keeps that
            // order. Numbering restarts in each pass, so one primary and two other constraints
            // become "Primary Key 1", "Key 1" and "Key 2".
            for (int pass = 0; pass < 2; ++pass) {
                const bool primary = pass == 0;
                int number = 1;
                for (int16_t j = 0; j < g.UCs->RecordCount(); ++j) {
                    const TIntUC *uc = g.UCs->GetUC(j);
                    if ((uc->Primary == 1) != primary || !g.UCParts->UCWithinFactType(ftName, uc->UCNo))
                        continue;
                    auto k = std::make_unique<TIntSchemaKey>();
                    k->Id = j;
                    k->Name = (primary ? "Primary Key " : "Key ") + std::to_string(number);
                    k->OriginalName = k->Name;
                    k->TableId = tableId;
                    k->IsPrimary = primary;
                    const int32_t keyId = k->Id;
                    Keys.push_back(std::move(k));
                    TMSearchObj parts;
                    while (TIntUCPart *part = g.UCParts->FindNextOfUC(parts, uc->UCNo)) {
                        TIntRole *role = g.Roles->FindByNumber(part->Role);
                        TIntSchemaColumn *column = role ? ColumnById(role->SyncLink) : nullptr;
                        // A part whose role has no column is left out, but the key itself stays in
                        // the list with its remaining columns.
                        if (column) {
                            auto kc = std::make_unique<TIntSchemaKeyColumn>();
                            kc->ColumnId = column->Id;
                            kc->KeyId = keyId;
                            KeyColumns.push_back(std::move(kc));
                        }
                    }
                    ++number;
                }
            }
        }
        Step();
    }

    // Primary-key columns first, each group in its former order; then positions per table.
    std::stable_partition(Columns.begin(), Columns.end(), [&g](const std::unique_ptr<TIntSchemaColumn> &c) {
        return g.Roles->IsInPrimaryUC(c->RoleNr);
    });
    // Counts from 0 in each table, in the order left by the partition. If A is outside the primary
    // key and B and C are in it, the order A, B, C becomes B = 0, C = 1, A = 2. Both AddColumn and
    // the expression placeholders use these numbers.
    for (const auto &t : Tables) {
        int16_t position = 0;
        for (const auto &c : Columns)
            if (c->TableId == t->Id)
                c->Position = position++;
    }

    // Foreign keys from the subset constraints, each at its first role pair.
    int32_t max = 0;
    // Only a number above the highest seen so far starts a new foreign key, which relies on the
    // pairs being in ascending constraint order. For the numbers 1, 1, 2 the pairs at 0 and 2 each
    // start one and the pair at 1 is passed over; Export fetches all pairs again by SCNumber.
    for (int16_t i = 0; i < g.SCParts->RecordCount(); ++i) {
        const TIntSCPart *pair = g.SCParts->GetSCPart(i);
        if (pair->SCNo > max) {
            max = pair->SCNo;
            // The maximum is raised before this test, so a constraint that fails it is not tried
            // again at its later pairs.
            if (g.SCs->RoleSetsConsistent(pair->SCNo)) {
                TIntRole *from = g.Roles->FindByNumber(pair->FromRole);
                TIntRole *to = g.Roles->FindByNumber(pair->ToRole);
                TIntOFType *fromFT = from ? g.OFTypes->FindByName(from->PartOfFT) : nullptr;
                TIntOFType *toFT = to ? g.OFTypes->FindByName(to->PartOfFT) : nullptr;
                TIntSchemaTable *fromTable = fromFT ? TableById(fromFT->SyncLink) : nullptr;
                TIntSchemaTable *toTable = toFT ? TableById(toFT->SyncLink) : nullptr;
                // The first pair alone decides the two tables; without a table on both sides no
                // foreign key is made.
                if (fromTable && toTable) {
                    auto f = std::make_unique<TIntSchemaForeignKey>();
                    f->Id = i;
                    f->SCNumber = pair->SCNo;
                    f->Name = fromTable->Name + " -> " + toTable->Name;
                    f->OriginalName = f->Name;
                    f->FromTableId = fromTable->Id;
                    f->ToTableId = toTable->Id;
                    // True when the roles referred to are not the primary key of their table,
                    // which marks the link as a mere subset condition for the plug-in.
                    f->SubsetOnly = !g.SCParts->ToRolesArePrimaryKey(pair->SCNo);
                    ForeignKeys.push_back(std::move(f));
                }
            }
        }
        Step();
    }

    SetBusy(false);
    ShellServices().EndProgress();
    return true;
}

// Joins the parts of an expression in order and keeps Result at or below Limit, so the subtraction
// for the remaining room can't wrap. After the limit is reached the loop still visits the
// remaining parts, because a role without a column must set Skip even when its placeholder would
// no longer fit.
void TInternalSchema::BuildText(uint16_t ExpCode, std::size_t Limit, std::string &Result, bool &Skip) const
{
    Result.clear();
    Skip = false;
    bool full = false;
    TMSearchObj search;
    while (TIntExpPart *part = Grammar->ExpParts->FindNextOfExpression(search, ExpCode)) {
        // This role value marks a part that holds literal text instead of a role.
        if (part->Role == int32_t(0x80000001)) {
            if (!full) {
                const std::string text = Text(part->Text);
                const std::size_t room = Limit - Result.size();
                Result += text.substr(0, room);
                // With Limit 255 and 250 bytes present, a text of 10 adds 5 and sets full. A text
                // that fits exactly sets it too, and nothing is appended afterwards.
                full = text.size() >= room && Result.size() == Limit;
            }
            continue;
        }
        TIntRole *role = Grammar->Roles->FindByNumber(part->Role);
        TIntSchemaColumn *column = role ? ColumnById(role->SyncLink) : nullptr;
        if (!column) {
            Skip = true;
            continue;
        }
        if (full)
            continue;
        // With 250 bytes present and Limit 252 only 2 are left, so the placeholder is dropped
        // whole and the text ends there, even if a shorter part follows.
        if (Limit - Result.size() < 3) {
            full = true; // a placeholder is never split
            continue;
        }
        // The high byte goes first: position 258 is written as the bytes 255, 1, 2.
        const auto position = static_cast<uint16_t>(column->Position);
        Result += static_cast<char>(0xFF);
        Result += static_cast<char>(position >> 8);
        Result += static_cast<char>(position & 0xFF);
    }
}

void TInternalSchema::ExpTypeText(uint16_t ExpCode, std::string &Result, bool &Skip) const
{
    BuildText(ExpCode, kMaxText, Result, Skip);
}

std::string TInternalSchema::QuotedExpTypeText(uint16_t ExpCode, bool &Skip) const
{
    // The quotes (and a fact type expression's full stop) must fit as well.
    const std::size_t overhead = IsFactTypeExpression(ExpCode) ? 3 : 2;
    // The body gets at most 253 characters, or 252 for a fact type expression, which leaves the
    // quoted result within 255.
    std::string text;
    BuildText(ExpCode, kMaxText - overhead, text, Skip);
    return QuoteExpression(text, ExpCode);
}

std::string TInternalSchema::PopulationValue(const TIntSchemaColumn &Column, uint16_t TupleNo) const
{
    TIntPopulationPart *cell = Grammar->Population->FindByRoleAndTuple(Column.RoleNr, TupleNo);
    // The marker keeps a missing cell apart from a cell whose label is empty, which gives an empty
    // string.
    if (!cell)
        return std::string(1, static_cast<char>(0xFF));
    return DotsToSpaces(Text(cell->Label));
}

// Reports one refused call and lets the export go on. The busy state is lifted while the message
// is open and restored afterwards, so call this only where the busy state is meant to be on.
void TInternalSchema::Refused(const std::string &Message)
{
    SetBusy(false);
    UserDialogs().MessageDlg(Message, mtError, mbOK);
    SetBusy(true);
}

void TInternalSchema::Export(TDLLRelationalExportLibrary &Library)
{
    TMG &g = *Grammar;
    // From here on the run counts as exported, even if it is cancelled or fails.
    // RunRelationalExport uses this to choose between showing a failure itself and passing it to
    // the caller.
    NotExported = false;
    SpawnProgram.clear();
    OutputFile.clear();
    GenerateResult = 0;

    if (Library.RequireFileName()) {
        const TSaveFileRequest request = OutputFileRequest(Library.FileWithExt(), true);
        std::string name;
        // Cancelling leaves GenerateResult at 0; Aborted alone tells this case from a finished
        // export.
        if (!ExportDialogs().SaveFile(request, name)) {
            Aborted = true;
            return;
        }
        name = MakeShortFileName(name, request.DefaultExt);
        // A longer path would reach the plug-in cut, naming another file.
        if (name.size() > kMaxText || Library.SetFileName(name) < 0) {
            UserDialogs().MessageDlg("Cannot create file", mtError, mbOK);
            GenerateResult = plugins::prOutputNotCreated;
            return;
        }
        OutputFile = name;
    }
    if (Library.RequireDirectory()) {
        std::string dir = ExportDialogs().ExportDirectory();
        // A start directory that doesn't exist is replaced by an empty one before the dialog
        // opens.
        if (!DirExists(dir))
            dir.clear();
        if (!ExportDialogs().SelectDirectory(dir)) {
            Aborted = true;
            return;
        }
        if (dir.size() > kMaxText || Library.SetDirectory(dir) < 0) {
            UserDialogs().MessageDlg("Cannot create directory '" + dir + "'", mtError, mbOK);
            GenerateResult = plugins::prOutputNotCreated;
            return;
        }
    }

    SetBusy(true);
    // One step for each domain, table and foreign key; columns, keys and tuples don't move the
    // progress display.
    const int32_t total = static_cast<int32_t>(Domains.size() + Tables.size() + ForeignKeys.size());
    progress_ = 0;
    TProgressScope progress(0, total, 0, "Exporting...");
    // Ends the busy state on every way out, including an exception from a plug-in call. Declared
    // after the progress scope, it is destroyed before it.
    struct TBusyEnd {
        TInternalSchema *S;
        ~TBusyEnd() { S->SetBusy(false); }
    } busyEnd{this};

    if (Library.SetDatabaseName(g.Header ? Text(g.Header->Name) : std::string()) < 0)
        Refused("Cannot set database name.");

    for (const auto &d : Domains) {
        if (Library.CreateDomain(d->Name, d->DataType, d->Length, d->Decimals) < 0)
            Refused("Cannot add domain " + d->Name);
        // The constraint is looked up by the domain's name, and its values follow the domain they
        // belong to.
        if (TIntVC *vc = g.VCs->FindByLabelType(d->Name)) {
            TMSearchObj search;
            while (TIntVCPart *value = g.VCParts->FindNextOfVC(search, vc->VCNo))
                if (Library.AddValueConstraintValue(d->Name, Text(value->Label)) < 0)
                    Refused("Cannot add value to the value constraint of " + d->Name);
        }
        Step();
    }

    for (const auto &t : Tables) {
        const int16_t tableId = Library.CreateTable(t->Name);
        if (tableId < 0)
            Refused("Cannot create table " + t->Name);
        {
            TMSearchObj search;
            while (TIntExpRel *exp = g.ExpRels->FindNextOfOFType(search, t->Name)) {
                bool skip = false;
                const std::string text = QuotedExpTypeText(exp->Code, skip);
                // An expression that mentions a role without a column is left out silently, as its
                // text would lack that placeholder.
                if (!skip && Library.AddExpType(tableId, text) < 0)
                    Refused("Cannot add expression type to table " + t->Name);
            }
        }
        const uint16_t tuples = g.MaxTupleNumber(t->Name);
        for (const auto &c : Columns) {
            if (c->TableId != t->Id)
                continue;
            TIntSchemaDomain *domain = DomainById(c->DomainId);
            if (!domain) {
                Refused("Cannot add column " + c->Name);
                continue;
            }
            const int16_t columnId = Library.AddColumn(tableId, c->Name, domain->Name, c->Mandatory, c->Position);
            if (columnId < 0)
                Refused("Cannot add column " + c->Name);
            // The counter is wider than the tuple number on purpose: with 65535 tuples a 16-bit
            // counter would wrap to 0 and the loop would never end. Tuples are numbered from 1.
            for (uint32_t tuple = 1; tuple <= tuples; ++tuple)
                if (Library.AddColumnPopulation(tableId, columnId, PopulationValue(*c, static_cast<uint16_t>(tuple))) < 0)
                    Refused("Cannot add population to column " + c->Name);
        }
        for (const auto &k : Keys) {
            if (k->TableId != t->Id)
                continue;
            // This is the plug-in's own number for the key, used in the calls to it; k->Id only
            // links the key to its entries in KeyColumns.
            const int16_t keyId = Library.AddKey(tableId, k->IsPrimary);
            if (keyId < 0) {
                Refused("Cannot add key " + k->Name);
                continue;
            }
            for (const auto &kc : KeyColumns) {
                if (kc->KeyId != k->Id)
                    continue;
                TIntSchemaColumn *column = ColumnById(kc->ColumnId);
                if (column && Library.AddKeyColumn(tableId, keyId, column->Name) < 0)
                    Refused("Cannot add key field " + column->Name + " to key " + k->Name);
            }
        }
        Step();
    }

    // Runs after the table loop, so both tables and their columns have already been handed over
    // when a key refers to them by name.
    for (const auto &f : ForeignKeys) {
        TIntSchemaTable *from = TableById(f->FromTableId);
        TIntSchemaTable *to = TableById(f->ToTableId);
        if (from && to) {
            const int16_t fkId = Library.CreateForeignKey(from->Name, to->Name, f->SubsetOnly);
            if (fkId < 0) {
                Refused("Cannot create foreign key: " + f->Name);
            } else {
                TMSearchObj search;
                // Adds the columns of every role pair of the constraint, not just the first. A
                // pair lacking a column on either side is skipped whole, and the referenced column
                // is offered only after the first one was accepted, which keeps the two lists in
                // step.
                while (TIntSCPart *pair = g.SCParts->FindNextOfSC(search, f->SCNumber)) {
                    TIntRole *fromRole = g.Roles->FindByNumber(pair->FromRole);
                    TIntRole *toRole = g.Roles->FindByNumber(pair->ToRole);
                    TIntSchemaColumn *fromColumn = fromRole ? ColumnById(fromRole->SyncLink) : nullptr;
                    TIntSchemaColumn *toColumn = toRole ? ColumnById(toRole->SyncLink) : nullptr;
                    if (!fromColumn || !toColumn)
                        continue;
                    if (Library.AddForeignKeyColumnFromTable(fkId, fromColumn->Name) < 0)
                        Refused("Cannot create foreign key from column: " + fromColumn->Name);
                    else if (Library.AddForeignKeyColumnFromRefTable(fkId, toColumn->Name) < 0)
                        Refused("Cannot create foreign key to column: " + toColumn->Name);
                }
            }
        }
        Step();
    }

    // Comes last because the plug-in needs the complete schema before it generates. Refusals
    // reported above don't prevent this call.
    GenerateResult = Library.GenerateDatabase();
    SpawnProgram = Library.SpawnWhenReady();
    if (GenerateResult < 0)
        OutputFile.clear(); // nothing usable to add to the project or to open
}

void TInternalSchema::CollectLog(TDLLRelationalExportLibrary &Library)
{
    // A count of zero or less adds nothing. Lines are appended, and BuildSchema is what empties
    // Log at the start of a run.
    const int16_t n = Library.NrLogLines();
    for (int16_t i = 0; i < n; ++i)
        Log.push_back(Library.LogLine(i));
}

// ---- the run ------------------------------------------------------------------------------------

void SaveLogFile(const std::vector<std::string> &Log, const std::string &FileName)
{
    SaveFileAtomically(FileName, [&Log](TStream &S) {
        for (const std::string &line : Log) {
            const std::string l = line + "\r\n";
            S.WriteBuffer(l.data(), static_cast<int32_t>(l.size()));
        }
    });
}

TRelationalRunResult RunRelationalExport(TMG *Grammar, const TLibraryInfoRec &Info)
{
    TRelationalRunResult result;
    TInternalSchema schema(Grammar);
    // Held back instead of handled at once, because the schema's flags must first tell whether the
    // export had begun.
    std::exception_ptr failure;
    try {
        schema.Build(Info);
    } catch (...) {
        failure = std::current_exception();
    }
    // Without a failure this means that BuildSchema stopped the run and has already shown its
    // message, so nothing more is said.
    if (schema.NotExported) {
        // A failure before the export is shown, unless it was a silent abort.
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const EAbort &) {
            } catch (const std::exception &e) {
                UserDialogs().MessageDlg(e.what(), mtError, mbOK);
            }
        }
        return result;
    }
    if (schema.Aborted) {
        UserDialogs().MessageDlg("Export aborted by user.", mtInformation, mbOK);
        return result;
    }
    // A failure during the export generated nothing: it goes to the caller without a closing
    // message and without an output file.
    if (failure)
        std::rethrow_exception(failure);
    // A negative code changes the closing text and icon, but the log is still offered when the
    // plug-in left one.
    const bool failed = schema.GenerateResult < 0;
    const std::string closing =
        failed ? "Export failed (code " + std::to_string(schema.GenerateResult) + ")." : "Export is finished.";
    const TMsgDlgType type = failed ? mtError : mtInformation;
    if (schema.Log.empty()) {
        UserDialogs().MessageDlg(closing, type, mbOK);
    } else if (UserDialogs().MessageDlg(closing + "\rDo you want to save the log file?", type, mbYesNo) == mrYes) {
        TSaveFileRequest request;
        request.Filter = "Log file (*.LOG)|*.log";
        request.Title = "Save Log File";
        request.DefaultExt = "log";
        request.InitialDir = ExportDialogs().ExportDirectory();
        std::string name;
        // Cancelling this dialog leaves LogFile empty and doesn't affect the export result.
        if (ExportDialogs().SaveFile(request, name)) {
            name = MakeShortFileName(name, "log");
            SaveLogFile(schema.Log, name);
            result.LogFile = name;
        }
    }
    // Reached only by runs that were neither aborted nor ended by an exception; the earlier
    // returns leave all three strings empty. After a negative result OutputFile is empty here as
    // well, since Export cleared it.
    result.OutputFile = schema.OutputFile;
    result.SpawnProgram = schema.SpawnProgram;
    return result;
}
