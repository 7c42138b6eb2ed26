#pragma once
// What the shell gives the windows of the other subsystems at start-up: the project side of the
// expression file window and of the plug-in runs, the export dialogs with the project's export
// directory, the GLR run's surroundings (the project manager's save of the elementary grammar, the
// project options, the check window), the IG viewer's hooks and options from the configuration, and
// what a Tools menu run needs of the open documents.
#include <cstdint>
#include <string>
#include <vector>

#include "expressions/forms/expfileproject.h"
#include "glr/forms/glrdialogs.h"
#include "glr/forms/pluginhost.h"
#include "glr/forms/qtexportdialogs.h"
#include "glr/glrrun.h"
#include "shell/settings/toolrun.h"

class TShellExpFileProject : public TExpFileProject {
public:
    std::string EntryFileName(const TProjectNode &Entry) override;
    void SetEntryFileName(TProjectNode &Entry, const std::string &FileName) override;
    bool EntryIsDos(const TProjectNode &Entry) override;
    bool ActiveGrammarAuthor(std::string &Author) override;
    // The internal text editor over the lines; nothing is saved here.
    bool EditText(const std::string &Title, const std::string &Caption, TStringList &Lines) override;
    bool ExportDirectory(std::string &Directory) override;
    std::string SettingsExportDirectory() override;
    TProjectNode *AddOutputFile(const std::string &FileName, TProjectEntryKind Kind, bool Select) override;
    void RefreshProperties() override;
    void OpenExpressionFile(TProjectNode &Entry, bool Reload) override;
    void SetExecuteWith(TProjectNode &Entry, const std::string &Program) override;
    void RunOutputFile(TProjectNode &Entry) override;
};

class TShellPluginHost : public TPluginHost {
public:
    bool AddOutputFile(const std::string &FileName, const std::string &ExecuteWith) override;
    void RunOutputFile(const std::string &FileName) override;
};

class TShellExportDialogs : public TQtExportDialogs {
public:
    // The project manager's export directory (the INI "Export" directory without a project).
    std::string ExportDirectory() override;
};

class TShellGLRHost : public TGLRDialogsEnvironment {
public:
    bool DeriveDataTypesOption() override;
    bool ClearPopulationOption() override;
    // The project manager's SaveElementaryIG.
    void SaveElementaryIG(TMG &MG) override;
    bool CheckWindowOpen() override;
    void PrepareCheckWindow(TMG &MG, uint32_t Scope, const std::string &Comment) override;
    void ShowCheckResults(const std::vector<TGLRCheckLine> &Lines, int32_t Errors, int32_t Warnings) override;
    void CheckWindowToFront() override;
    void MinimiseCheckWindow() override;
    // The editors, generating their results without the dialogs when the project options
    // GLRAutoColFix and GLRAutoKey say so.
    void EditColumnFixes(TMG &MG, TExpCache *ExpCache) override;
    void EditPrimaryKeys(TMG &MG, TExpCache *ExpCache) override;
};

TShellExpFileProject &ShellExpFileProject();
TShellPluginHost &ShellPluginHost();
TShellExportDialogs &ShellExportDialogs();
TShellGLRHost &ShellGLRHost();

// The IG viewer's options from the configuration (and the open project's column naming option).
void ApplyIGViewerOptions();
// What a Tools menu run needs: saving the project, the grammar and diagrams, and the file names
// of the project, its selected entry and the open grammar.
TToolRunHost ShellToolRunHost();

// Installs all of the above (document window factories included); RemoveShellHooks takes them back.
void InstallShellHooks();
void RemoveShellHooks();
