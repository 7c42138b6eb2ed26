#pragma once
// What the expression file window and the expression export need of the project manager. The shell
// sets its implementation with SetExpFileProject; without one the windows have no project entries,
// and the export writes its file and adds nothing. Entries stay opaque here: the project model owns
// them.
#include <string>

#include "engine/entrykinds.h"

class TProjectNode;
class TStringList;

class TExpFileProject {
public:
    virtual ~TExpFileProject() = default;
    // The entry's file name and its character-set flag (True: the file is DOS text).
    virtual std::string EntryFileName(const TProjectNode &Entry) = 0;
    virtual void SetEntryFileName(TProjectNode &Entry, const std::string &FileName) = 0;
    virtual bool EntryIsDos(const TProjectNode &Entry) = 0;
    // The Author of the active grammar's file header; False when there is no active grammar with a
    // header.
    virtual bool ActiveGrammarAuthor(std::string &Author) { return false; }
    // The internal text editor shown modally over Lines under Title and Caption: True on OK with
    // Lines the edited text, False on Cancel. Unless overridden, a plain text dialog.
    virtual bool EditText(const std::string &Title, const std::string &Caption, TStringList &Lines);
    // The project's export directory; False when there is no project manager.
    virtual bool ExportDirectory(std::string &Directory) { return false; }
    // The export directory of the program's settings.
    virtual std::string SettingsExportDirectory() { return std::string(); }
    // Adds the written file as an entry of Kind (pkExpressionFile, pkOutputFile); nil: none.
    virtual TProjectNode *AddOutputFile(const std::string &FileName, TProjectEntryKind Kind, bool Select)
    {
        return nullptr;
    }
    virtual void RefreshProperties() {}
    // Shows the entry in the expression file window (which it creates on first use) and loads it.
    virtual void OpenExpressionFile(TProjectNode &Entry, bool Reload) {}
    // The program that opens the entry ("Execute with"); empty: the internal text editor.
    virtual void SetExecuteWith(TProjectNode &Entry, const std::string &Program) {}
    virtual void RunOutputFile(TProjectNode &Entry) {}
};

// The shell's implementation, nil when none. The caller keeps ownership and resets before freeing.
TExpFileProject *ExpFileProject();
void SetExpFileProject(TExpFileProject *Project);
