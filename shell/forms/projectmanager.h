#pragma once
// The project manager: the one TProjectManager, owning the open project (its file name, header and
// entry tree), the modified flag, the last directory and the sentence cache shared by every window
// of the project. Document windows (IG viewer, diagram designer, expression file window) are
// created through a registry of factories by entry kind, which those windows fill in; each window
// tells the manager when it goes.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/classreg.h"
#include "engine/fileheader.h"
#include "shell/settings/projectmodel.h"
#include "ui/uiservices.h"

class TExpCache;
class TFProjectWindow;
class TMG;
class TStringList;

// A document window bound to one project entry, as the project manager sees it.
class TProjectDocumentWindow {
public:
    virtual ~TProjectDocumentWindow();
    virtual TProjectNode *Entry() const = 0;
    virtual void SetEntry(TProjectNode *Entry) = 0;
    virtual bool GetModified() const = 0;
    virtual void SetModified(bool Modified) = 0;
    // Loads the entry's file (the window shows it afterwards). Errors propagate.
    virtual void LoadDocument() = 0;
    // Writes the document to FileName. Errors propagate and the old file stays.
    virtual void SaveDocument(const std::string &FileName) = 0;
    // Empties the window (it keeps existing).
    virtual void NewDocument() {}
    // Starts the new, never saved document of its entry (the IG viewer's empty grammar, the
    // expression file window's template); unless overridden, NewDocument.
    virtual void StartNewDocument() { NewDocument(); }
    // Shows the window in front of the others.
    virtual void ShowDocument() {}
    // Edits the document as text in the window's own way; false when the window has none.
    virtual bool EditAsText() { return false; }
    // Frees the window; the manager has forgotten it already.
    virtual void CloseWindow() = 0;
    // The grammar of an IG viewer; nil for other windows.
    virtual TMG *Grammar() const { return nullptr; }
    // The title used in save prompts: the entry's file name unless overridden.
    virtual std::string DocumentTitle() const;
};

// Creates the window for an entry of its kind; nil when it cannot. Registered by the window's module.
using TDocumentWindowFactory = std::function<TProjectDocumentWindow *(TProjectNode &Entry)>;
void RegisterDocumentWindowFactory(TProjectEntryKind Kind, TDocumentWindowFactory Factory);
TDocumentWindowFactory DocumentWindowFactory(TProjectEntryKind Kind);

// A file dialog request; the answer is the chosen file name.
struct TFileDialogRequest {
    bool Save = false;
    std::string Title;
    std::string DefaultExt;
    std::string Filter; // "text|pattern|text|pattern"
    std::string InitialDir;
    std::string FileName;
    TStringList *History = nullptr;
};
// Shows the dialog; false when cancelled. The default shows a Qt file dialog while the user dialogs
// are the program's own (TQtUserDialogs), and cancels otherwise.
using TFileDialogFunction = std::function<bool(const TFileDialogRequest &Request, std::string &Chosen)>;
// The New Project dialog over Header: true on OK with the project file name (may be empty or
// "<New Project>") and the directory chosen. The default shows TFNewProject, as the file dialog.
using TNewProjectDialogFunction =
    std::function<bool(TProjectHeader &Header, std::string &FileName, std::string &Directory)>;
// The internal text editor over Lines; true on OK.
using TTextEditorFunction =
    std::function<bool(const std::string &Title, const std::string &FileName, TStringList &Lines)>;
class TFGLRMessage;
class TFormTextEditor;

// Installed as the window framework's document manager: a file window that closes itself comes here.
class TProjectManager : public TDocumentManager {
public:
    // Creates the sentence cache and registers the entry classes in ClassTypes when it exists.
    TProjectManager();
    ~TProjectManager() override;
    TProjectManager(const TProjectManager &) = delete;
    TProjectManager &operator=(const TProjectManager &) = delete;

    TExpCache *ExpCache() const { return expCache_.get(); }

    // ---- Queries
    bool HasProject() const { return !items_.empty(); }
    TProjectRootNode *RootNode() const;
    TMG *ActiveIG() const;
    bool IsModified() const;
    std::string ProjectBaseName() const;
    std::string ProjectDirectory() const;
    std::string ExportDirectory() const;
    TProjectNode *FindEntry(const std::string &FileName) const;
    TProjectDocumentWindow *FindWindowOfEntry(const TProjectNode *Entry) const;
    TProjectNode *SelectedEntry() const;
    int16_t NextIGDNumber() const;
    bool AnyDiagramOpen() const;
    const std::string &FileName() const { return fileName_; }
    TProjectHeader *Header() const { return header_.get(); }
    const TProjectItems &Items() const { return items_; }
    // 1-based outline index of the entry, 0 when not in the project.
    int IndexOf(const TProjectNode *Entry) const;
    bool Modified = false;
    std::string LastDir;
    // The project window; created when a project is made or loaded, gone after CloseProject(True).
    TFProjectWindow *ProjectWindow = nullptr;
    // The project window is shown when it is created (tests keep it hidden).
    bool ShowProjectWindow = true;

    // ---- Project commands
    void NewProject();
    void OpenProjectDialog();
    // Loads the project file; true on success. "Could not open project file: " (EFOpenError) and
    // "Error reading project file: " (EStreamError) leave no project.
    bool LoadProject(const std::string &Name);
    void ReopenActiveEntries();
    // Closes the project; a Cancel on the save question raises EAbort.
    void CloseProject(bool CloseWindow);
    void Save();
    void SaveAs();
    // Saves the documents, then writes the project file atomically; a failed write keeps the old
    // file and the project as it was, and raises.
    void SaveProject(const std::string &Name);
    // The root takes Name and the references are rebased from the old project file to it.
    void SetProjectName(const std::string &Name);

    // ---- Entries and windows
    void SelectActiveEntry();
    void SelectEntry(TProjectNode *Entry);
    void RefreshProperties();
    void ShowProperties() {}
    // Appends Entry under Parent (nil: under the root); returns it.
    TProjectNode *AddEntry(std::unique_ptr<TProjectNode> Entry, TProjectNode *Parent);
    void RemoveEntry(TProjectNode *Entry);
    // Puts a new entry of Kind for the same file in Entry's place (children, Active and selection
    // kept) and frees Entry; returns the new one, or Entry unchanged when it cannot be retyped.
    TProjectNode *RetypeEntry(TProjectNode *Entry, TProjectEntryKind Kind);
    void MoveEntry(TProjectNode *Entry, TProjectNode *NewParent);
    // A new grammar, diagram or expression file in its window, under the grammar it belongs to.
    TProjectNode *NewFile(TProjectEntryKind Kind);
    // Adds a chosen file (Open: and opens it); a cancelled dialog raises EAbort.
    void AddFileDialog(bool Open);
    // The entry a grammar or diagram file refers to through its header (nil: the root), with the
    // reference relative to the project file.
    TProjectNode *ResolveReference(const std::string &FileName, std::string &Reference, TProjectEntryKind Kind);
    // The entry's file as text: in the expression file window when that shows it (the window
    // keeps the edited text as its document), else in the internal text editor, which saves it
    // back on OK.
    void OpenTextFile(TProjectNode &Entry);
    TProjectNode *AddOutputFile(const std::string &FileName, TProjectEntryKind Kind, bool OpenIt);
    void RunOutputFile(TProjectNode &Entry);
    void OpenExpressionFile(TProjectNode &Entry, bool Reload);
    // Shows Entry's document in its window (created through the factory of its kind).
    TProjectDocumentWindow *OpenEntry(TProjectNode &Entry);
    void SaveDocument(TProjectDocumentWindow &Window);
    void SaveDocumentAs(TProjectDocumentWindow &Window);
    void CloseDocument(TProjectDocumentWindow &Window, bool FreeWindow, bool RemoveUnsaved);
    // A file window of the framework: the project's document window it is, else a plain close.
    void CloseDocument(TFFileMDIChild *Window, bool FreeWindow, bool RemoveUnsaved) override;
    // Closes, last first, every child window except the project window and the IG viewer; unless
    // All, the expression file window stays too, and with All the repository roll-up goes as well.
    void CloseDependentWindows(bool All);
    // Before the first GLR run: saves the grammar, binds the IG viewer to its copy with the extension
    // "igg" (an entry under the grammar's) and saves it there; open diagrams get new entries under
    // the copy. A cancel raises EAbort.
    void SaveElementaryIG();
    // A window that goes by itself calls this from its destructor.
    void WindowDestroyed(TProjectDocumentWindow *Window);
    const std::vector<TProjectDocumentWindow *> &Windows() const { return windows_; }

    // Name at the top of List unless already there (it keeps its place); at most 20 names.
    static void AddDialogHistory(TStringList &List, const std::string &Name);

    // The dialogs; replaced in tests.
    TFileDialogFunction FileDialog;
    TNewProjectDialogFunction NewProjectDialog;
    TTextEditorFunction TextEditor;
    // Runs the internal text editor modally (it saves its file itself on OK); empty: Execute.
    std::function<bool(TFormTextEditor &Editor)> ExecTextEditor;
    // Runs the GLR warning modally; empty: exec.
    std::function<int(TFGLRMessage &Dialog)> ExecGLRWarning;
    // Called when the entry tree or its selection changed (the project window refreshes).
    std::function<void()> TreeChanged;

private:
    void CleanUpAfterFailedLoad();
    void EnsureProjectWindow();
    void FreeProjectWindow();
    void CloseAllWindows();
    void Changed();
    std::string AskFileName(bool Save, const std::string &Title, TProjectEntryKind Kind, const std::string &Proposal,
                            TStringList *History);

    std::unique_ptr<TExpCache> expCache_;
    TClassTypesManager ownTypes_;
    std::string fileName_;
    std::unique_ptr<TProjectHeader> header_;
    TProjectItems items_;
    TProjectNode *selected_ = nullptr;
    std::vector<TProjectDocumentWindow *> windows_;
    bool busy_ = false;
    TProjectDocumentWindow *WindowOfKind(TProjectEntryKind Kind) const;
    void EditText(const std::string &FileName);
};

// The one project manager; exists from InitProjectManager to DoneProjectManager.
extern TProjectManager *ProjectManager;
void InitProjectManager();
void DoneProjectManager();
