#pragma once
// The implementation schema of one export run: domains from the grammar's label types, tables from
// its fact types, columns from their roles, keys from uniqueness constraints and foreign keys from
// subset constraints, built fresh for one relational plug-in and handed to it call by call. Nothing
// of it is stored; the grammar is only read.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "glr/pluginbind.h"

class TMG;

struct TIntSchemaDataBase {
    std::string Name;
    std::string OriginalName;
    std::string DomainPrefix;
    bool AllUnderscored = false;
    bool AllUpcased = false;
    bool MayChangeDomainPrefix = false;
    bool MayChangeAllUnderscored = false;
    bool MayChangeAllUpcased = false;
};

struct TIntSchemaTable {
    int32_t Id = 0; // SyncLink of the fact type
    std::string Name;
    std::string OriginalName;
};

struct TIntSchemaColumn {
    int32_t Id = 0; // SyncLink of the role
    std::string Name;
    std::string OriginalName;
    int32_t TableId = 0;
    int32_t DomainId = 0;
    bool Mandatory = false;
    int16_t Position = 0; // 0-based within the table
    int32_t RoleNr = 0;
};

struct TIntSchemaKey {
    int32_t Id = 0; // position of the uniqueness constraint in the "UC" table
    std::string Name;
    std::string OriginalName;
    int32_t TableId = 0;
    bool IsPrimary = false;
};

struct TIntSchemaKeyColumn {
    int32_t ColumnId = 0;
    int32_t KeyId = 0;
};

struct TIntSchemaDomain {
    int32_t Id = 0; // SyncLink of the label type
    std::string Name; // at most 60 characters
    std::string OriginalName;
    std::string DataType;
    int16_t Length = 0;
    int16_t Decimals = 0;
};

struct TIntSchemaForeignKey {
    int32_t Id = 0; // position of the constraint's first role pair in "SC for Roles"
    uint16_t SCNumber = 0;
    std::string Name;
    std::string OriginalName;
    int32_t FromTableId = 0;
    int32_t ToTableId = 0;
    bool SubsetOnly = false;
};

// One entry of the plug-in's data type list.
struct TIntSchemaDataType {
    std::string Name;
    int16_t MinLength = 0;
    int16_t MaxLength = 0;
    int16_t MinScale = 0;
    int16_t MaxScale = 0;
};

// The file and directory choices of an export run, which the user interface implements. The
// headless default offers no export directory and cancels every dialog.
struct TSaveFileRequest {
    std::string Title;
    std::string Filter;     // "Description|*.ext"
    std::string DefaultExt; // without the dot
    std::string InitialDir;
};

class TExportDialogs {
public:
    virtual ~TExportDialogs() = default;
    // The project's export directory, else the INI file's "Export" directory.
    virtual std::string ExportDirectory() { return std::string(); }
    // A save-file dialog with overwrite prompt, read-only files hidden and an existing path
    // required: true with FileName set when the user confirms.
    virtual bool SaveFile(const TSaveFileRequest &Request, std::string &FileName) { return false; }
    // The directory selection dialog, starting at Directory: true with Directory set on OK.
    virtual bool SelectDirectory(std::string &Directory) { return false; }
};

TExportDialogs &ExportDialogs();
// nullptr restores the default. The caller keeps ownership and resets before freeing.
void SetExportDialogs(TExportDialogs *Dialogs);

// The save dialog's default extension, filter and title for a plug-in's FILEWITHEXT; Relational
// picks the texts of a relational export (DDL, TXT and MDF have their own), otherwise every
// extension gets the general form.
TSaveFileRequest OutputFileRequest(const std::string &FileWithExt, bool Relational);

class TInternalSchema {
public:
    explicit TInternalSchema(TMG *AGrammar);
    ~TInternalSchema();
    TInternalSchema(const TInternalSchema &) = delete;
    TInternalSchema &operator=(const TInternalSchema &) = delete;

    // Loads the plug-in of Info as a relational binder (ELibraryLoadError, ELibraryLinkError end
    // the run), builds the schema, exports it and collects the plug-in's log, then frees the
    // schema and unloads the plug-in. NotExported stays true when it stopped before the export.
    void Build(const TLibraryInfoRec &Info);

    // The building steps against a loaded plug-in: requirements, domains, tables with columns and
    // keys, column order, positions, foreign keys. False, after the information message, when the
    // plug-in needs a lexicalised grammar and this one is not; the collections stay filled until
    // FreeSchema.
    bool BuildSchema(TDLLRelationalExportLibrary &Library);
    // The call-by-call hand-over of the built schema, then GENERATEDATABASE and SPAWNWHENREADY.
    void Export(TDLLRelationalExportLibrary &Library);
    // Appends the plug-in's log lines to Log.
    void CollectLog(TDLLRelationalExportLibrary &Library);
    void FreeSchema();

    TIntSchemaDomain *DomainById(int32_t Id) const;
    TIntSchemaColumn *ColumnById(int32_t Id) const;
    TIntSchemaTable *TableById(int32_t Id) const;

    // The text of one expression type with a 3-byte placeholder (255, high and low byte of the
    // column position) for each role; Skip when a role has no column. At most 255 characters, never
    // ending inside a placeholder.
    void ExpTypeText(uint16_t ExpCode, std::string &Text, bool &Skip) const;
    // ExpTypeText quoted by the expression's kind, cut so that the closing quote and every
    // placeholder stay whole.
    std::string QuotedExpTypeText(uint16_t ExpCode, bool &Skip) const;
    // The value of Column for tuple TupleNo: the cell's label with middle dots as blanks, or the
    // one-character text of code 255 when the tuple has no cell for the column's role.
    std::string PopulationValue(const TIntSchemaColumn &Column, uint16_t TupleNo) const;

    TMG *Grammar; // borrowed
    bool Aborted = false;
    bool NotExported = true;
    std::string SpawnProgram;
    std::string OutputFile;
    // GENERATEDATABASE's result; negative when the plug-in could not write its output.
    int16_t GenerateResult = 0;
    std::unique_ptr<TIntSchemaDataBase> DataBase;
    std::vector<std::unique_ptr<TIntSchemaDomain>> Domains;
    std::vector<std::unique_ptr<TIntSchemaTable>> Tables;
    std::vector<std::unique_ptr<TIntSchemaColumn>> Columns;
    std::vector<std::unique_ptr<TIntSchemaKey>> Keys;
    std::vector<std::unique_ptr<TIntSchemaKeyColumn>> KeyColumns;
    std::vector<std::unique_ptr<TIntSchemaForeignKey>> ForeignKeys;
    std::vector<TIntSchemaDataType> DataTypes;
    std::vector<std::string> Log;

private:
    void BuildText(uint16_t ExpCode, std::size_t Limit, std::string &Text, bool &Skip) const;
    void Step();
    void Refused(const std::string &Message);
    void SetBusy(bool On);
    int32_t progress_ = 0;
    bool busy_ = false;
};

// What a relational run leaves for the dialog: the output file to add to the project and open with
// SpawnProgram, and the saved log file (empty when none).
struct TRelationalRunResult {
    std::string OutputFile;
    std::string SpawnProgram;
    std::string LogFile;
};

// The run of a relational plug-in without the dialog: Build, then the closing messages ("Export
// aborted by user.", "Export is finished." or the question whether to save the log, which is then
// saved where the user chooses). A run that fails before the export shows the failure unless it
// was a silent abort; a failure during the export is raised again without closing messages. A
// plug-in that could not write its output ends with "Export failed (code <result>)." and leaves no
// output file.
TRelationalRunResult RunRelationalExport(TMG *Grammar, const TLibraryInfoRec &Info);

// Writes the log lines, each followed by CR LF, replacing FileName only when written whole.
void SaveLogFile(const std::vector<std::string> &Log, const std::string &FileName);
