/*
 * Implements the host interfaces of the expression file window, plug-in runs, exports and GLR runs
 * by passing their calls to the project manager, the expression viewer and the settings. Many
 * calls test ProjectManager first and fall back to an inherited default, a setting or no action.
 * Each host exists once; InstallShellHooks registers three of them along with the viewer
 * callbacks, and RemoveShellHooks takes them back. ShellToolRunHost instead builds a new set of
 * callbacks for each caller.
 */
#include "shell/forms/shellhooks.h"
#include "shell/forms/settinghooks.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "diagram/forms/drawingcommands.h"
#include "engine/fileheader.h"
#include "engine/forms/formutil.h"
#include "engine/sysinfo.h"
#include "expressions/forms/fexpfile.h"
#include "expressions/forms/fexprvw.h"
#include "grammar/forms/fchecks.h"
#include "grammar/igdatabase.h"
#include "platform/stringlist.h"
#include "shell/forms/documentwindows.h"
#include "shell/forms/mainform.h"
#include "shell/forms/projectmanager.h"
#include "shell/forms/texteditor.h"
#include "shell/settings/config.h"
#include "shell/settings/options.h"
#include "shell/settings/projectmodel.h"
#include "ui/uiservices.h"

namespace {
QWidget *FrameOwner() { return MDIFrame() ? MDIFrame()->FrameWindow() : nullptr; }

// Null when there is no project manager or it has no root node; the callers then use their own
// default.
const TProjectOptions *Options()
{
    TProjectRootNode *root = ProjectManager ? ProjectManager->RootNode() : nullptr;
    return root ? &root->ProjectOptions : nullptr;
}

// Null both without an expression viewer and when the viewer is not a project document window.
TProjectDocumentWindow *IGViewerWindow()
{
    return dynamic_cast<TProjectDocumentWindow *>(ExpressionViewer);
}
} // namespace

// ---- Expression file window and export -----------------------------------------------------------

std::string TShellExpFileProject::EntryFileName(const TProjectNode &Entry) { return Entry.FileName; }

void TShellExpFileProject::SetEntryFileName(TProjectNode &Entry, const std::string &FileName)
{
    // An unchanged name returns early, so the project is not marked as modified for nothing.
    if (Entry.FileName == FileName)
        return;
    Entry.FileName = FileName;
    if (ProjectManager) {
        ProjectManager->Modified = true;
        ProjectManager->RefreshProperties();
    }
}

bool TShellExpFileProject::EntryIsDos(const TProjectNode &Entry)
{
    auto *txt = dynamic_cast<const TProjectTxtNode *>(&Entry);
    // Entries that are not text nodes count as not DOS.
    return txt && txt->MSDOSFormat;
}

bool TShellExpFileProject::ActiveGrammarAuthor(std::string &Author)
{
    // Each link down to the header is tested before use; on false Author keeps its value.
    if (!ExpressionViewer || !ExpressionViewer->IG || !ExpressionViewer->IG->Header)
        return false;
    Author = ExpressionViewer->IG->Header->Author;
    return true;
}

bool TShellExpFileProject::EditText(const std::string &Title, const std::string &Caption, TStringList &Lines)
{
    // Caption, when given, takes the place of Title as the window's title.
    TFormTextEditor editor(FrameOwner(), Caption.empty() ? Title : Caption, std::string());
    std::vector<std::string> lines;
    for (int i = 0; i < Lines.Count(); ++i)
        lines.push_back(Lines.Strings(i));
    editor.SetLines(lines);
    // The project manager's ExecTextEditor, if set, runs the editor in place of Execute.
    bool ok = ProjectManager && ProjectManager->ExecTextEditor ? ProjectManager->ExecTextEditor(editor) : editor.Execute();
    if (!ok)
        return false;
    // The caller's lines are cleared only after the edit was accepted; a cancelled edit returns
    // above with them intact.
    Lines.Clear();
    for (const std::string &l : editor.Lines())
        Lines.Add(l);
    return true;
}

bool TShellExpFileProject::ExportDirectory(std::string &Directory)
{
    // False leaves Directory untouched, unlike SettingsExportDirectory, which always answers, if
    // need be with an empty string.
    if (!ProjectManager)
        return false;
    Directory = ProjectManager->ExportDirectory();
    return true;
}

std::string TShellExpFileProject::SettingsExportDirectory() { return AppOptions ? AppOptions->ExportDir : std::string(); }

TProjectNode *TShellExpFileProject::AddOutputFile(const std::string &FileName, TProjectEntryKind Kind, bool Select)
{
    if (!ProjectManager)
        return nullptr;
    TProjectNode *entry = ProjectManager->AddOutputFile(FileName, Kind, false);
    // Selecting is a step of its own here, and it is left out when no entry came back.
    if (entry && Select)
        ProjectManager->SelectEntry(entry);
    return entry;
}

void TShellExpFileProject::RefreshProperties()
{
    if (ProjectManager)
        ProjectManager->RefreshProperties();
}

void TShellExpFileProject::OpenExpressionFile(TProjectNode &Entry, bool Reload)
{
    if (ProjectManager)
        ProjectManager->OpenExpressionFile(Entry, Reload);
}

void TShellExpFileProject::SetExecuteWith(TProjectNode &Entry, const std::string &Program)
{
    // Only DDL nodes have a program to run with. For other entries nothing is stored and the
    // project is not marked as modified.
    if (auto *ddl = dynamic_cast<TProjectDDLNode *>(&Entry)) {
        ddl->ExecuteWith = Program;
        if (ProjectManager)
            ProjectManager->Modified = true;
    }
}

void TShellExpFileProject::RunOutputFile(TProjectNode &Entry)
{
    if (ProjectManager)
        ProjectManager->RunOutputFile(Entry);
}

// ---- Plug-in runs --------------------------------------------------------------------------------

bool TShellPluginHost::AddOutputFile(const std::string &FileName, const std::string &ExecuteWith)
{
    if (!ProjectManager)
        return false;
    TProjectNode *entry = ProjectManager->AddOutputFile(FileName, pkOutputFile, false);
    // Without an entry the call reports false and leaves the project's modified flag alone.
    if (!entry)
        return false;
    // An entry of another class still counts as added, just without the program.
    if (auto *ddl = dynamic_cast<TProjectDDLNode *>(entry))
        ddl->ExecuteWith = ExecuteWith;
    ProjectManager->Modified = true;
    ProjectManager->RefreshProperties();
    return true;
}

void TShellPluginHost::RunOutputFile(const std::string &FileName)
{
    if (!ProjectManager)
        return;
    // A file name that is not in the project is passed over silently.
    if (TProjectNode *entry = ProjectManager->FindEntry(FileName))
        ProjectManager->RunOutputFile(*entry);
}

std::string TShellExportDialogs::ExportDirectory()
{
    if (ProjectManager)
        return ProjectManager->ExportDirectory();
    return AppOptions ? AppOptions->ExportDir : std::string();
}

// ---- GLR -----------------------------------------------------------------------------------------

bool TShellGLRHost::DeriveDataTypesOption()
{
    const TProjectOptions *o = Options();
    // The project's option decides when there is one, even if it is 0; otherwise the inherited
    // answer holds.
    return o ? o->GLRDatatypes != 0 : TGLRRunHost::DeriveDataTypesOption();
}

bool TShellGLRHost::ClearPopulationOption()
{
    const TProjectOptions *o = Options();
    return o ? o->GLRClearPop != 0 : TGLRRunHost::ClearPopulationOption();
}

void TShellGLRHost::SaveElementaryIG(TMG &MG)
{
    // Without a project the grammar files are saved beside the grammar, as a run without windows.
    if (!ProjectManager || !ProjectManager->HasProject() || !IGViewerWindow() || ExpressionViewer->IG.get() != &MG) {
        TGLRRunHost::SaveElementaryIG(MG);
        return;
    }
    // Reached only when MG is the very grammar shown in the viewer, as the project manager takes
    // no grammar argument. The file name is read after the save, so that GrammarFileName holds the
    // name in force then.
    ProjectManager->SaveElementaryIG();
    GrammarFileName = ExpressionViewer->IGFileName();
}

bool TShellGLRHost::CheckWindowOpen() { return FChecks != nullptr; }

// An open check window is prepared again instead of a second one being created. ShowChildForm
// below relies on the creation having set FChecks.
void TShellGLRHost::PrepareCheckWindow(TMG &MG, uint32_t Scope, const std::string &Comment)
{
    if (FChecks)
        FChecks->Prepare(&MG, Scope, Comment);
    else
        TFBasic::Create<TFChecks>(FrameOwner(), &MG, ProjectManager ? ProjectManager->ExpCache() : nullptr, Scope,
                                  Comment);
    ShowChildForm(FChecks);
}

void TShellGLRHost::ShowCheckResults(const std::vector<TGLRCheckLine> &Lines, int32_t Errors, int32_t Warnings)
{
    if (!FChecks)
        return;
    TStringList list;
    // A line with a negative Kind gets no object; 0 and above are wrapped in a TCheckObject as one
    // byte.
    for (const TGLRCheckLine &l : Lines)
        list.AddObject(l.Text, l.Kind >= 0 ? new TCheckObject(static_cast<uint8_t>(l.Kind)) : nullptr);
    FChecks->ShowResults(&list, static_cast<int16_t>(Errors), static_cast<int16_t>(Warnings));
}

void TShellGLRHost::CheckWindowToFront()
{
    if (FChecks)
        ShowChildForm(FChecks);
}

void TShellGLRHost::MinimiseCheckWindow()
{
    // The frame around the form is minimised, not the form inside it.
    if (FChecks)
        FChecks->FormFrame()->showMinimized();
}

void TShellGLRHost::EditColumnFixes(TMG &MG, TExpCache *ExpCache)
{
    const TProjectOptions *o = Options();
    // The flag is set afresh before each inherited call, so a change of project cannot leave an
    // old value behind. Without project options it is false.
    AutoColumnFixes = o && o->GLRAutoColFix;
    TGLRDialogsEnvironment::EditColumnFixes(MG, ExpCache);
}

void TShellGLRHost::EditPrimaryKeys(TMG &MG, TExpCache *ExpCache)
{
    const TProjectOptions *o = Options();
    // Set on each call in the same way as AutoColumnFixes, before the inherited method runs.
    AutoKeys = o && o->GLRAutoKey;
    TGLRDialogsEnvironment::EditPrimaryKeys(MG, ExpCache);
}

// ---- The one instance of each --------------------------------------------------------------------

TShellExpFileProject &ShellExpFileProject()
{
    // Made on first use and kept until the program ends, so the registered pointer stays valid.
    // RemoveShellHooks also compares this address to recognise its own host.
    static TShellExpFileProject p;
    return p;
}

TShellPluginHost &ShellPluginHost()
{
    static TShellPluginHost h;
    return h;
}

TShellExportDialogs &ShellExportDialogs()
{
    static TShellExportDialogs d;
    return d;
}

TShellGLRHost &ShellGLRHost()
{
    static TShellGLRHost h;
    return h;
}

void ApplyIGViewerOptions()
{
    TIGViewerOptions &o = IGViewerOptions();
    // Without a configuration these four options keep their present values.
    if (AppConfig) {
        o.ExpressionsVisible = AppConfig->IGViewerExpressionsVisible != 0;
        o.ShowPictures = AppConfig->IGViewerShowPictures != 0;
        o.UndoAfterSave = AppConfig->UndoAfterSave != 0;
        o.ColumnNameAlgo = AppConfig->ColumnNameAlgo;
    }
    // A callback and not a copied value, because the project can change while the viewer is open.
    // It gives -1 when there are no project options.
    o.ProjectColumnNameAlgo = [] {
        const TProjectOptions *p = Options();
        return p ? int(p->ColumnNameAlgo) : -1;
    };
}

// The callbacks that need a project are set only when one is open; without it the host carries at
// most the program directory. Each callback tests again when called, since the project or the
// viewer may be gone by then.
TToolRunHost ShellToolRunHost()
{
    TToolRunHost host;
    if (SystemInfo)
        host.ProgramDir = SystemInfo->ProgramDir;
    if (!ProjectManager || !ProjectManager->HasProject())
        return host;
    host.SaveProject = [] {
        if (ProjectManager)
            ProjectManager->Save();
    };
    // Set only if the viewer window belongs to a project entry, as SaveDocument saves that
    // window's document.
    if (IGViewerWindow() && IGViewerWindow()->Entry())
        host.SaveIG = [] {
            if (ProjectManager && IGViewerWindow())
                ProjectManager->SaveDocument(*IGViewerWindow());
        };
    host.FileNames = [] {
        TToolFileNames names;
        if (!ProjectManager || !ProjectManager->HasProject())
            return names;
        // A project, node or grammar that still has its default name is left out, so its field in
        // names keeps its initial value.
        if (ProjectManager->FileName() != EntryKindDefaultNames[pkProject])
            names.ProjectFile = ProjectManager->FileName();
        if (TProjectNode *node = ProjectManager->SelectedEntry())
            if (!HasDefaultName(*node))
                names.ProjectNode = node->FileName;
        if (TProjectDocumentWindow *ig = IGViewerWindow())
            if (ig->Entry() && !HasDefaultName(*ig->Entry()))
                names.IGFile = ig->Entry()->FileName;
        return names;
    };
    return host;
}

void InstallShellHooks()
{
    RegisterDocumentWindows();
    SetExpFileProject(&ShellExpFileProject());
    SetPluginHost(&ShellPluginHost());
    SetExportDialogs(&ShellExportDialogs());
    TIGViewerHooks &h = IGViewerHooks();
    h.SetExpressionFileIG = [](TMG *Grammar) {
        // Looks up the dialog at call time, so the hook does nothing while no expression file
        // window exists.
        if (ExpressionFileDialog)
            ExpressionFileDialog->SetIG(Grammar);
    };
    h.CloseDependentWindows = [] {
        if (ProjectManager)
            ProjectManager->CloseDependentWindows(false);
    };
    ApplyIGViewerOptions();
    // Sends exceptions from drawing commands to the main form's handler. While MainForm is null
    // they are dropped here.
    TDrawingCommands::HandleException = [](const std::exception &E) {
        if (MainForm)
            MainForm->ApplicationHandleException(E);
    };
    InstallSettingHooks();
}

void RemoveShellHooks()
{
    RemoveSettingHooks();
    TDrawingCommands::HandleException = nullptr;
    TIGViewerHooks &h = IGViewerHooks();
    h.SetExpressionFileIG = nullptr;
    h.CloseDependentWindows = nullptr;
    IGViewerOptions().ProjectColumnNameAlgo = nullptr;
    // Each of the three hosts is unregistered only if it is still the shell's own; one set by
    // someone else stays.
    if (&ExportDialogs() == &ShellExportDialogs())
        SetExportDialogs(nullptr);
    if (&PluginHost() == &ShellPluginHost())
        SetPluginHost(nullptr);
    if (ExpFileProject() == &ShellExpFileProject())
        SetExpFileProject(nullptr);
    UnregisterDocumentWindows();
}
