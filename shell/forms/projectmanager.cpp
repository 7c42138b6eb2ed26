/*
 * Keeps the open project as a tree of entries together with the document windows that show them,
 * and runs the commands that create, load, save, rearrange and close both. The tree is the flat
 * list items_ in outline order, parents first, where Parent is a one-based position and 0 belongs
 * to the root. windows_ holds the open document windows in opening order, each pointing at a node
 * that items_ owns, so windows have to let go of a node before it is freed. Loading fills items_
 * and then reopens the active entries, while saving writes the open documents before the project
 * file. A cancelled question mostly leaves a command as EAbort, which also stops the commands that
 * called it.
 */
#include "shell/forms/projectmanager.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStringList>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/pathutil.h"
#include "engine/forms/formutil.h"
#include "engine/services.h"
#include "engine/sysinfo.h"
#include "expressions/expcache.h"
#include "grammar/editlock.h"
#include "platform/stream.h"
#include "platform/stringlist.h"
#include "shell/forms/mainform.h"
#include "shell/forms/newproject.h"
#include "shell/forms/projectwindow.h"
#include "shell/forms/qtdialogs.h"
#include "shell/forms/repository.h"
#include "shell/forms/texteditor.h"
#include "glr/forms/fglrmessage.h"
#include "shell/settings/config.h"
#include "shell/settings/options.h"
#include "ui/fchild.h"

// Created by InitProjectManager and deleted by DoneProjectManager; null outside that span, which
// the destructor of a document window has to allow for.
TProjectManager *ProjectManager = nullptr;

namespace {
constexpr size_t MaxHistory = 20;

std::map<TProjectEntryKind, TDocumentWindowFactory> &Factories()
{
    // Built on the first call, so a factory can be registered during static initialisation of
    // another source file without depending on the order of initialisation.
    static std::map<TProjectEntryKind, TDocumentWindowFactory> f;
    return f;
}

// False for an empty name and for the default name of a project that was never saved. Callers use
// it to tell whether fileName_ is a real path with a directory.
bool ProperName(const std::string &Name) { return !Name.empty() && Name != EntryKindDefaultNames[pkProject]; }

// The result keeps its trailing separator and is empty when there is none, so its size is also the
// offset of the bare file name. With the last separator at index 4, n is 5 and the first five
// characters are returned.
std::string DirectoryOf(const std::string &FileName)
{
    size_t n = 0;
    for (size_t i = 0; i < FileName.size(); ++i)
        if (IsPathSeparator(FileName[i]))
            n = i + 1;
    return FileName.substr(0, n);
}

// Only a dot in the bare name counts, because the directory is cut off first. The last dot
// decides: "a.b.ig" gives "a.b", and a name without a dot comes back whole.
std::string BaseNameOf(const std::string &FileName)
{
    std::string name = FileName.substr(DirectoryOf(FileName).size());
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Changes ASCII letters only, independent of the locale, so the bytes of multi-byte characters
// stay as they are.
std::string Lower(std::string S)
{
    for (char &c : S)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return S;
}

// Fills two "%s" from left to right. The second search starts behind the inserted A, so a "%s"
// inside A is not taken for the second place. Format must hold both places: std::string::replace
// throws std::out_of_range when the search finds nothing.
std::string Replace(std::string Format, const std::string &A, const std::string &B)
{
    size_t p = Format.find("%s");
    Format.replace(p, 2, A);
    p = Format.find("%s", p + A.size());
    Format.replace(p, 2, B);
    return Format;
}

// Expression files and text files share one window, so both kinds count here. A window without an
// entry is not one.
bool IsExpressionWindow(const TProjectDocumentWindow *W)
{
    const TProjectNode *e = W->Entry();
    return e && (e->Kind == pkExpressionFile || e->Kind == pkTextFile);
}

bool IsIGViewer(const TProjectDocumentWindow *W) { return W->Entry() && W->Entry()->Kind == pkIG; }

// True when the user dialogs are the program's windows; without them (headless) file dialogs are
// cancelled like every other unscripted question.
bool WithUser() { return dynamic_cast<TQtUserDialogs *>(&UserDialogs()) != nullptr; }

// Returns false without user dialogs, which NewProject takes as a cancelled dialog.
bool DefaultNewProjectDialog(TProjectHeader &Header, std::string &FileName, std::string &Directory)
{
    return WithUser() && ExecuteNewProjectDialog(Header, FileName, Directory);
}

// A Qt file dialog; the filter "text|pattern|..." becomes Qt's "text (pattern);;...".
bool QtFileDialog(const TFileDialogRequest &R, std::string &Chosen)
{
    if (!WithUser())
        return false;
    QStringList filters;
    // Texts and patterns alternate, and only the texts go to Qt. From "IG files
    // (*.ig;*.igg)|*.ig;*.igg|" the first part is kept and the second skipped; a last text without
    // its pattern is dropped.
    QStringList parts = QString::fromStdString(R.Filter).split('|', Qt::SkipEmptyParts);
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i];
    QString dir = QString::fromStdString(R.InitialDir);
    // A proposed name is joined to the directory because Qt takes both the starting directory and
    // the preselected file from this one argument.
    if (!R.FileName.empty())
        dir = QString::fromStdString(AddBackslash(R.InitialDir) + R.FileName);
    QString name = R.Save ? QFileDialog::getSaveFileName(nullptr, QString::fromStdString(R.Title), dir,
                                                         filters.join(";;"))
                          : QFileDialog::getOpenFileName(nullptr, QString::fromStdString(R.Title), dir,
                                                         filters.join(";;"));
    if (name.isEmpty())
        return false;
    Chosen = name.toStdString();
    // The search starts behind the directory, so a dot in a folder name does not count as an
    // extension. With the default "prj", "plan" becomes "plan.prj" and "plan.old" stays.
    if (R.Save && !R.DefaultExt.empty() && R.DefaultExt != "*" &&
        Chosen.find('.', DirectoryOf(Chosen).size()) == std::string::npos)
        Chosen += "." + R.DefaultExt;
    return true;
}

// Accepts both LF and CR LF endings by dropping one CR from the end of a line. A final line break
// adds no empty line. A file that cannot be opened gives an empty list, indistinguishable from an
// empty file, so EditText tests for that beforehand.
std::vector<std::string> ReadLines(const std::string &FileName)
{
    std::vector<std::string> lines;
    std::ifstream f(FileName, std::ios::binary);
    std::string line;
    while (std::getline(f, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}
} // namespace

// However a window comes to its end, it leaves windows_ here, so the list keeps no pointer to a
// destroyed window. The test covers windows that outlive the manager.
TProjectDocumentWindow::~TProjectDocumentWindow()
{
    if (ProjectManager)
        ProjectManager->WindowDestroyed(this);
}

std::string TProjectDocumentWindow::DocumentTitle() const { return Entry() ? Entry()->FileName : std::string(); }

// A second registration for the same kind replaces the first.
void RegisterDocumentWindowFactory(TProjectEntryKind Kind, TDocumentWindowFactory Factory)
{
    Factories()[Kind] = std::move(Factory);
}

// Gives an empty function for a kind without a factory, which callers test before calling. Using
// find keeps a mere query from adding an empty entry to the map.
TDocumentWindowFactory DocumentWindowFactory(TProjectEntryKind Kind)
{
    auto it = Factories().find(Kind);
    return it == Factories().end() ? TDocumentWindowFactory() : it->second;
}

// Both dialogs are replaceable hooks. The defaults set here report a cancelled dialog when the
// program runs without user dialogs. The project classes go into ownTypes_, which reading and
// writing project files use.
TProjectManager::TProjectManager() : expCache_(std::make_unique<TExpCache>())
{
    RegisterProjectClasses(ownTypes_);
    FileDialog = &QtFileDialog;
    NewProjectDialog = &DefaultNewProjectDialog;
}

// Creates the window on the first call and only refreshes its tree later, so a window kept open by
// CloseProject(false) is taken over by the next project.
void TProjectManager::EnsureProjectWindow()
{
    if (!ProjectWindow) {
        ProjectWindow = TFBasic::Create<TFProjectWindow>(*this);
        if (ShowProjectWindow)
            ProjectWindow->show();
    }
    ProjectWindow->RefreshTree();
}

void TProjectManager::FreeProjectWindow()
{
    delete ProjectWindow;
    ProjectWindow = nullptr;
}

TProjectManager::~TProjectManager()
{
    // Windows still open outlive the manager's list; they must not call back.
    windows_.clear();
    FreeProjectWindow();
}

// ---- Queries ---------------------------------------------------------------------------------------
TProjectRootNode *TProjectManager::RootNode() const
{
    // The root is the first item of every project, and the cast relies on that. Null means that no
    // project is open.
    return items_.empty() ? nullptr : static_cast<TProjectRootNode *>(items_[0].Node.get());
}

TMG *TProjectManager::ActiveIG() const
{
    for (TProjectDocumentWindow *w : windows_)
        if (IsIGViewer(w))
            return w->Grammar();
    return nullptr;
}

// The project counts as modified when its own flag is set or when an open document has changes,
// since CloseProject asks one question for all of them.
bool TProjectManager::IsModified() const
{
    if (Modified)
        return true;
    for (TProjectDocumentWindow *w : windows_)
        if (w->GetModified())
            return true;
    return false;
}

std::string TProjectManager::ProjectBaseName() const { return HasProject() ? BaseNameOf(fileName_) : std::string(); }

// Takes the first that applies: the directory of the saved project, the directory chosen for a new
// project, the configured one. File dialogs start here.
std::string TProjectManager::ProjectDirectory() const
{
    if (ProperName(fileName_))
        return RemoveBackslash(DirectoryOf(fileName_));
    if (!LastDir.empty())
        return LastDir;
    return AppOptions ? AppOptions->ProjectDir : std::string();
}

// The same order as ProjectDirectory, with the configured export directory as the last choice.
std::string TProjectManager::ExportDirectory() const
{
    if (ProperName(fileName_))
        return RemoveBackslash(DirectoryOf(fileName_));
    if (!LastDir.empty())
        return LastDir;
    return AppOptions ? AppOptions->ExportDir : std::string();
}

// Compares the stored name exactly, case included, so a differently spelled path to the same file
// is not found. The root is searched too, under the project's own file name.
TProjectNode *TProjectManager::FindEntry(const std::string &FileName) const
{
    for (const TProjectItem &i : items_)
        if (i.Node->FileName == FileName)
            return i.Node.get();
    return nullptr;
}

// Searches from the window opened last. A null Entry would match a window that currently has no
// entry.
TProjectDocumentWindow *TProjectManager::FindWindowOfEntry(const TProjectNode *Entry) const
{
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
        if ((*it)->Entry() == Entry)
            return *it;
    return nullptr;
}

TProjectNode *TProjectManager::SelectedEntry() const { return selected_; }

int16_t TProjectManager::NextIGDNumber() const
{
    // Starting at 0 leaves out saved diagrams, whose number is -1. Open diagrams with the numbers
    // 1, 3 and -1 give 4, and no open diagram gives 1. Entries without a window are not counted.
    int16_t n = 0;
    for (TProjectDocumentWindow *w : windows_)
        if (w->Entry() && w->Entry()->Kind == pkIGD)
            n = std::max<int16_t>(n, static_cast<TProjectIGDNode *>(w->Entry())->NewNumber);
    return static_cast<int16_t>(n + 1);
}

bool TProjectManager::AnyDiagramOpen() const
{
    for (TProjectDocumentWindow *w : windows_)
        if (w->Entry() && w->Entry()->Kind == pkIGD)
            return true;
    return false;
}

// The position is one-based to match Parent: the node at items_[2] gives 3. The result 0 means
// "not in this project", also for null, so the call doubles as a membership test. Only addresses
// are compared; Entry is not dereferenced.
int TProjectManager::IndexOf(const TProjectNode *Entry) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].Node.get() == Entry)
            return static_cast<int>(i + 1);
    return 0;
}

// ---- Project commands ---------------------------------------------------------------------------------
void TProjectManager::NewProject()
{
    // The old project goes first. Cancelling its save question throws EAbort out of here with that
    // project still open, whereas cancelling the dialog for the new project further down leaves no
    // project at all.
    CloseProject(true);
    LastDir.clear();
    header_ = std::make_unique<TProjectHeader>();
    std::string name = EntryKindDefaultNames[pkProject];
    std::string dir;
    if (NewProjectDialog && !NewProjectDialog(*header_, name, dir)) {
        header_.reset();
        return;
    }
    fileName_ = ProperName(name) ? name : std::string(EntryKindDefaultNames[pkProject]);
    std::error_code ec;
    // The error_code overload turns a failed lookup into false instead of an exception. A
    // directory that does not exist is not remembered.
    LastDir = !dir.empty() && std::filesystem::is_directory(dir, ec) ? dir : std::string();
    auto root = std::make_unique<TProjectRootNode>(AppConfig ? AppConfig->DefaultProjectOptions() : TProjectOptions());
    root->FileName = fileName_;
    // Parent 0 marks the root, which from now on is item 1.
    items_.push_back({std::move(root), 0});
    Modified = false;
    EnsureProjectWindow();
    // A project that was given a real name is written at once. NewFile sets Modified again
    // afterwards, so the grammar added next still counts as an unsaved change.
    if (ProperName(fileName_))
        SaveProject(fileName_);
    NewFile(pkIG);
    SelectActiveEntry();
    if (MainForm)
        MainForm->UpdateCaption();
}

void TProjectManager::OpenProjectDialog()
{
    TFileDialogRequest r;
    r.Title = "Open Project";
    r.DefaultExt = "prj";
    r.Filter = std::string(EntryKindFilters[pkProject]) + AllFilesFilter;
    r.History = AppConfig ? &AppConfig->OpenProjectHistory : nullptr;
    r.InitialDir = ProjectDirectory();
    std::string chosen;
    if (!FileDialog || !FileDialog(r, chosen) || chosen.empty())
        return;
    if (r.History)
        AddDialogHistory(*r.History, chosen);
    // Closing waits until a file has been chosen, so cancelling the file dialog leaves the present
    // project alone. The project window is kept for the project about to be loaded.
    CloseProject(false);
    LastDir.clear();
    LoadProject(chosen);
}

// Returns to the state without a project and asks nothing: unsaved changes in open windows are
// dropped. The windows go before items_ is cleared because they point at its nodes.
void TProjectManager::CleanUpAfterFailedLoad()
{
    CloseAllWindows();
    items_.clear();
    selected_ = nullptr;
    header_.reset();
    fileName_.clear();
    Modified = false;
    FreeProjectWindow();
}

// Header and entries are read into local objects and reach the members only when both are
// complete. A failure ends in the state without a project and throws with the file's name. Nothing
// is asked about changes in the project being replaced, so a caller closes that first, as
// OpenProjectDialog does.
bool TProjectManager::LoadProject(const std::string &Name)
{
    std::unique_ptr<TFileStream> in;
    try {
        in = std::make_unique<TFileStream>(Name, fmOpenRead);
    } catch (const EStreamError &) {
        CleanUpAfterFailedLoad();
        throw EFOpenError("Could not open project file: " + Name);
    }
    ShellServices().BeginBusy();
    // Ends the busy state on every way out of the method, exceptions included.
    struct Busy {
        ~Busy() { ShellServices().EndBusy(); }
    } busy;
    std::unique_ptr<TProjectHeader> header;
    TProjectItems items;
    try {
        header = TProjectHeader::Load(*in);
        items = ReadProjectEntries(*in, DirectoryOf(Name), ownTypes_);
    } catch (const EClassRegUnknownClass &) {
        CleanUpAfterFailedLoad();
        throw EStreamError("Error reading project file: " + Name);
    } catch (const EStreamError &e) {
        CleanUpAfterFailedLoad();
        throw EStreamError("Error reading project file: " + Name + "\r\r" + e.what());
    }
    header_ = std::move(header);
    items_ = std::move(items);
    // The root takes the path the file was opened by, so that it and fileName_ agree. This needs
    // the list read from the file to contain at least the root.
    items_[0].Node->FileName = Name;
    fileName_ = Name;
    selected_ = nullptr;
    EnsureProjectWindow();
    ShellServices().ProcessMessages();
    try {
        // A document that fails to open does not undo the loading of the project.
        ReopenActiveEntries();
    } catch (...) {
    }
    // Cleared after the reopening, not before, because opening a grammar can remove an unsaved
    // entry and so set the flag.
    Modified = false;
    SelectActiveEntry();
    if (MainForm)
        MainForm->UpdateCaption();
    return true;
}

void TProjectManager::ReopenActiveEntries()
{
    if (!HasProject())
        return;
    // Grammars first, so that diagrams find theirs.
    std::vector<TProjectNode *> entries;
    for (const TProjectItem &i : items_)
        entries.push_back(i.Node.get());
    // Opening a grammar clears Active on the other grammars, so of several marked ones the first
    // in the outline is opened. Each attempt has its own catch, which lets the remaining entries
    // have their turn.
    for (TProjectNode *e : entries)
        if (e->Kind == pkIG && e->Active) {
            try {
                OpenEntry(*e);
            } catch (...) {
            }
        }
    for (TProjectNode *e : entries) {
        if (!e->Active || IndexOf(e) == 0)
            continue;
        try {
            // Diagrams come back only when DesktopAutoOpen is set, expression and text files
            // regardless of it.
            if (e->Kind == pkIGD && AppConfig && AppConfig->DesktopAutoOpen)
                OpenEntry(*e);
            else if (e->Kind == pkExpressionFile || e->Kind == pkTextFile)
                OpenExpressionFile(*e, true);
        } catch (...) {
        }
    }
}

// Closes the newest window first and drops unsaved changes, so the question about saving has to
// come before. Each window leaves the list before it is closed: the loop then ends even if the
// window is destroyed later, and the call from its destructor finds nothing to remove.
void TProjectManager::CloseAllWindows()
{
    while (!windows_.empty()) {
        TProjectDocumentWindow *w = windows_.back();
        windows_.pop_back();
        w->SetModified(false);
        w->CloseWindow();
        ShellServices().ProcessPaintMessages();
    }
}

void TProjectManager::CloseProject(bool CloseWindow)
{
    if (HasProject()) {
        // One question covers the project and its documents. Yes saves, No discards, and another
        // answer throws before anything is closed. Save may throw EAbort as well, when its own
        // dialog is cancelled, and then the project also stays open.
        if (IsModified()) {
            int a = UserDialogs().MessageDlg(Replace("Save changes to %s: %s?", EntryKindShortNames[pkProject], fileName_),
                                             mtConfirmation, mbYesNoCancel);
            if (a == mrYes)
                Save();
            else if (a != mrNo)
                throw EAbort();
        }
        // Windows point at nodes of items_, so they are closed before the nodes are freed.
        CloseAllWindows();
        items_.clear();
        selected_ = nullptr;
        Changed();
        if (CloseWindow)
            FreeProjectWindow();
        ShellServices().ProcessMessages();
        // Has to come before fileName_ is cleared. A project that was never saved has no path to
        // offer and is not listed.
        if (ProperName(fileName_) && MainForm)
            MainForm->AddRecentProject(fileName_);
        fileName_.clear();
        LastDir.clear();
        if (MainForm)
            MainForm->UpdateCaption();
    } else if (ProjectWindow) {
        // Without a project, a leftover project window goes whatever CloseWindow says.
        FreeProjectWindow();
    }
    Modified = false;
    header_.reset();
}

void TProjectManager::Save()
{
    if (!HasProject())
        return;
    if (ProperName(fileName_))
        SaveProject(fileName_);
    else
        SaveAs();
}

void TProjectManager::SaveAs()
{
    if (!HasProject())
        return;
    TFileDialogRequest r;
    r.Save = true;
    r.DefaultExt = "prj";
    r.Filter = std::string(EntryKindFilters[pkProject]) + AllFilesFilter;
    r.History = AppConfig ? &AppConfig->SaveProjectAsHistory : nullptr;
    r.InitialDir = ProjectDirectory();
    // A saved project proposes its bare file name, so "plan.prj" gives the title "Save plan.prj
    // As".
    if (ProperName(fileName_)) {
        std::string bare = fileName_.substr(DirectoryOf(fileName_).size());
        r.Title = "Save " + bare + " As";
        r.FileName = bare;
    } else {
        r.Title = std::string("Save ") + EntryKindShortNames[pkProject] + " As";
        r.FileName = "untitled.prj";
    }
    std::string chosen;
    // Thrown instead of returning, so that CloseProject stops rather than closing a project whose
    // changes were not saved.
    if (!FileDialog || !FileDialog(r, chosen) || chosen.empty())
        throw EAbort();
    std::string name = MakeShortFileName(chosen, r.DefaultExt);
    if (r.History)
        AddDialogHistory(*r.History, name);
    SaveProject(name);
}

void TProjectManager::SaveProject(const std::string &Name)
{
    if (EditorLocker)
        EditorLocker->CheckOperation(false, true);

    // The documents first, their names computed against the new project file.
    {
        std::string saved = fileName_;
        fileName_ = Name;
        // Puts the old name back at the end of this block, also when saving a document throws, so
        // a cancelled save leaves the project under its former name. The new name is taken for
        // good only at the end of the method.
        struct Restore {
            std::string &target, value;
            ~Restore() { target = value; }
        } restore{fileName_, saved};
        ShellServices().BeginBusy();
        struct Busy {
            ~Busy() { ShellServices().EndBusy(); }
        } busy;
        // Saving shows dialogs and handles paint messages, during which windows can disappear. The
        // loop therefore walks a copy and skips each window that windows_ no longer holds.
        std::vector<TProjectDocumentWindow *> windows = windows_;
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            TProjectDocumentWindow *w = *it;
            if (std::find(windows_.begin(), windows_.end(), w) == windows_.end())
                continue;
            TProjectNode *e = w->Entry();
            // A document that still has its default name is saved even when unmodified, and that
            // asks for a file name.
            if (!e || e->Kind == pkUnknown || !(w->GetModified() || HasDefaultName(*e)))
                continue;
            // A cancelled dialog ends the whole save. Another failure is reported and followed by
            // Save As for the same document; if that throws too, the exception leaves the method
            // and the project file is not written.
            try {
                SaveDocument(*w);
            } catch (const EAbort &) {
                throw;
            } catch (const std::exception &x) {
                UserDialogs().MessageDlg(Replace("%s\rError saving file: %s", x.what(), e->FileName), mtError, mbOK);
                SaveDocumentAs(*w);
            }
            ShellServices().ProcessPaintMessages();
        }
    }

    // The whole file in memory, then written atomically; nothing in memory changes until it is.
    std::string oldHeaderName = header_ ? header_->Name : std::string();
    TDateTime oldModified = header_ ? header_->Modified : 0;
    if (!header_)
        header_ = std::make_unique<TProjectHeader>();
    ShellServices().BeginBusy();
    struct Busy {
        ~Busy() { ShellServices().EndBusy(); }
    } busy;
    try {
        // On the first save the header takes the file's base name, cut to the size of its field. A
        // name that differs from the default is left alone.
        if (header_->Name == EntryKindDefaultNames[pkProject])
            header_->Name = BaseNameOf(Name).substr(0, FileHeaderNameSize);
        TMemoryStream out;
        WriteFileHeader(*header_, out);
        std::string oldRootName = RootNode()->FileName;
        // The old project path goes along with the new one because the references in memory are
        // not yet converted. A project that was never saved has no real old path, so Name serves
        // as both.
        WriteProjectEntries(out, items_, Name, ProperName(oldRootName) ? oldRootName : Name, ownTypes_);
        out.SaveToFile(Name);
    } catch (...) {
        // The header may already carry the new name or time, so both go back and a failed save
        // leaves it as it was.
        header_->Name = oldHeaderName;
        header_->Modified = oldModified;
        throw;
    }
    // Follows the write, since it changes the references in memory. It reads the old path from the
    // root, which must not have been renamed before this call.
    if (RootNode()->FileName != Name)
        SetProjectName(Name);
    fileName_ = Name;
    Modified = false;
    Changed();
    if (MainForm)
        MainForm->UpdateCaption();
}

void TProjectManager::SetProjectName(const std::string &Name)
{
    TProjectRootNode *root = RootNode();
    if (!root)
        return;
    std::string old = root->FileName;
    root->FileName = Name;
    // References are stored relative to the project file, so moving that file changes them all.
    // With a real old path they are converted from the old base to the new one; for a project
    // saved for the first time they are made relative to Name directly. Entries of kinds without a
    // reference return null and are passed over.
    for (TProjectItem &i : items_)
        if (std::string *ref = i.Node->ReferenceField())
            *ref = ProperName(old) ? RebaseReference(*ref, old, Name) : RelativeFileName(Name, *ref);
    Changed();
}

// ---- Entries and windows ---------------------------------------------------------------------------------
void TProjectManager::Changed()
{
    if (TreeChanged)
        TreeChanged();
}

// An entry that is not in the project, null included, clears the selection.
void TProjectManager::SelectEntry(TProjectNode *Entry)
{
    selected_ = IndexOf(Entry) ? Entry : nullptr;
    Changed();
}

void TProjectManager::SelectActiveEntry()
{
    if (!HasProject())
        return;
    // The active child's entry; without a frame, the last window opened.
    if (QMdiArea *client = MDIFrame() ? MDIFrame()->MDIClient() : nullptr) {
        QMdiSubWindow *sub = client->currentSubWindow();
        auto *doc = sub ? dynamic_cast<TProjectDocumentWindow *>(sub->widget()) : nullptr;
        // Skipping the entry already selected avoids a needless refresh of the tree.
        if (doc && doc->Entry() && IndexOf(doc->Entry()) && doc->Entry() != selected_)
            SelectEntry(doc->Entry());
        // With a frame present the answer is final: if the active child shows no project entry,
        // the selection stays as it was.
        return;
    }
    if (!windows_.empty() && windows_.back()->Entry())
        SelectEntry(windows_.back()->Entry());
}

void TProjectManager::RefreshProperties()
{
    if (HasProject())
        Changed();
}

// Takes ownership and returns a pointer for use only, or null without an entry or a project. A
// null Parent, or one not in the project, means the root.
TProjectNode *TProjectManager::AddEntry(std::unique_ptr<TProjectNode> Entry, TProjectNode *Parent)
{
    if (!Entry || !HasProject())
        return nullptr;
    int parent = Parent ? IndexOf(Parent) : 1;
    if (!parent)
        parent = 1;
    // Behind the parent's last descendant, so that the outline order stays parents first.
    size_t pos = static_cast<size_t>(parent);
    // Skips every item whose chain of parents leads to the new parent. With the Parent values 0,
    // 1, 2, 3, 1 and parent 2, items 3 and 4 lie below item 2 and item 5 does not, so the loop
    // stops at pos 4 and the new entry becomes item 5.
    while (pos < items_.size()) {
        int p = items_[pos].Parent;
        bool below = false;
        while (p > 0) {
            if (p == parent) {
                below = true;
                break;
            }
            p = items_[p - 1].Parent;
        }
        if (!below)
            break;
        ++pos;
    }
    // The items behind the insertion point move up by one, so references to them do too. With pos
    // 4, a Parent of 5 becomes 6 and a Parent of 4 stays.
    for (TProjectItem &i : items_)
        if (i.Parent > static_cast<int>(pos))
            ++i.Parent;
    // Taken before ownership moves into the list. The address stays valid when items_ grows,
    // because the vector moves only the owning pointers and not the nodes.
    TProjectNode *node = Entry.get();
    items_.insert(items_.begin() + static_cast<long>(pos), TProjectItem{std::move(Entry), parent});
    Modified = true;
    Changed();
    return node;
}

// Frees the node, so pointers to it are dead afterwards; the window showing it and the selection
// are detached first. Position 1, the root, and 0, an unknown entry, are refused.
void TProjectManager::RemoveEntry(TProjectNode *Entry)
{
    int index = IndexOf(Entry);
    if (index <= 1)
        return;
    // Its children move up to its parent.
    int parent = items_[index - 1].Parent;
    // A parent stands before its children, so the position given to a child is below index and the
    // second test leaves it alone. Removing item 3 under item 2 turns a Parent of 3 into 2 and a
    // Parent of 5 into 4.
    for (TProjectItem &i : items_) {
        if (i.Parent == index)
            i.Parent = parent;
        if (i.Parent > index)
            --i.Parent;
    }
    if (TProjectDocumentWindow *w = FindWindowOfEntry(Entry))
        w->SetEntry(nullptr);
    if (selected_ == Entry)
        selected_ = nullptr;
    items_.erase(items_.begin() + (index - 1));
    Modified = true;
    Changed();
}

// Puts a new node in the same place, so the positions of other entries and their Parent values
// hold. Entry comes back unchanged if it is the root, unknown, already of this Kind or shown in a
// window. Otherwise the old node is freed, and callers must go on with the returned pointer.
TProjectNode *TProjectManager::RetypeEntry(TProjectNode *Entry, TProjectEntryKind Kind)
{
    int index = IndexOf(Entry);
    if (index <= 1 || Kind == Entry->Kind || FindWindowOfEntry(Entry))
        return Entry;
    std::unique_ptr<TProjectNode> node = CreateProjectEntry(Entry->FileName, "", Kind, NextIGDNumber());
    if (!node)
        return Entry;
    // The entry stands for an existing file, not a new diagram, so it gets the -1 that keeps it
    // out of the numbering.
    if (node->Kind == pkIGD)
        static_cast<TProjectIGDNode &>(*node).NewNumber = -1;
    node->Active = Entry->Active;
    TProjectNode *fresh = node.get();
    if (selected_ == Entry)
        selected_ = fresh;
    // Frees the old node, which is why Active and the selection were carried over first.
    items_[index - 1].Node = std::move(node);
    Modified = true;
    Changed();
    return fresh;
}

void TProjectManager::MoveEntry(TProjectNode *Entry, TProjectNode *NewParent)
{
    int index = IndexOf(Entry);
    int target = NewParent ? IndexOf(NewParent) : 1;
    if (index <= 1 || !target)
        return;
    // Never under itself or one of its descendants.
    for (int p = target; p > 0; p = items_[p - 1].Parent)
        if (p == index)
            return;
    // Take the entry with its subtree out, then put them back behind the new parent's descendants.
    std::vector<std::pair<std::unique_ptr<TProjectNode>, int>> moved; // node, depth-relative parent node
    std::vector<TProjectNode *> movedNodes;
    std::vector<TProjectNode *> parents;
    // Collects the entry and its descendants in outline order by climbing each item's chain of
    // parents until it meets index. Parents are noted as nodes, not positions, since positions
    // shift as soon as items are taken out.
    for (size_t i = static_cast<size_t>(index - 1); i < items_.size(); ++i) {
        bool inside = static_cast<int>(i + 1) == index;
        for (int p = items_[i].Parent; !inside && p > 0; p = items_[p - 1].Parent)
            inside = p == index;
        if (!inside)
            continue;
        movedNodes.push_back(items_[i].Node.get());
        parents.push_back(static_cast<int>(i + 1) == index ? NewParent : items_[items_[i].Parent - 1].Node.get());
    }
    std::vector<std::unique_ptr<TProjectNode>> owned;
    // Items leave one at a time, and the remaining Parent values close up as in RemoveEntry. owned
    // keeps the nodes alive at the same addresses, so windows and the selection keep pointing at
    // them.
    for (TProjectNode *n : movedNodes) {
        int k = IndexOf(n);
        int parent = items_[k - 1].Parent;
        for (TProjectItem &i : items_) {
            if (i.Parent == k)
                i.Parent = parent; // fixed again when re-added
            if (i.Parent > k)
                --i.Parent;
        }
        owned.push_back(std::move(items_[k - 1].Node));
        items_.erase(items_.begin() + (k - 1));
    }
    // The outline order matters: a parent is back in the list before its children. AddEntry would
    // otherwise not find it and hang the child under the root.
    for (size_t i = 0; i < owned.size(); ++i)
        AddEntry(std::move(owned[i]), parents[i]);
}

// Returns the window that shows Entry. One already open is only brought up, without reading the
// file again. The result is null when the kind has no factory or the factory makes no window.
TProjectDocumentWindow *TProjectManager::OpenEntry(TProjectNode &Entry)
{
    if (TProjectDocumentWindow *w = FindWindowOfEntry(&Entry)) {
        w->ShowDocument();
        return w;
    }
    // There is one IG viewer: a grammar opens in it, in place of the one it shows.
    TProjectDocumentWindow *w = Entry.Kind == pkIG ? WindowOfKind(pkIG) : nullptr;
    if (w) {
        // May ask about changes in the grammar shown; cancelling throws EAbort before Entry takes
        // its place.
        CloseDocument(*w, false, true);
        w->SetEntry(&Entry);
    } else {
        TDocumentWindowFactory factory = DocumentWindowFactory(Entry.Kind);
        if (!factory)
            return nullptr;
        w = factory(Entry);
        if (!w)
            return nullptr;
        windows_.push_back(w);
    }
    // At most one grammar is active. The flag is cleared on all of them here and set for Entry
    // only after its document has loaded, so a failed load leaves none active.
    if (Entry.Kind == pkIG)
        for (TProjectItem &i : items_)
            if (i.Node->Kind == pkIG)
                i.Node->Active = 0;
    try {
        if (HasDefaultName(Entry))
            w->StartNewDocument();
        else
            w->LoadDocument();
    } catch (...) {
        // A window whose document failed to load is taken off the list and closed, the reused IG
        // viewer included, and the caller gets the exception.
        WindowDestroyed(w);
        w->CloseWindow();
        throw;
    }
    Entry.Active = 1;
    SelectEntry(&Entry);
    w->ShowDocument();
    return w;
}

void TProjectManager::OpenExpressionFile(TProjectNode &Entry, bool Reload)
{
    // busy_ is shared with NewFile and OpenTextFile. A call that arrives while one of them is
    // running, for instance through the message processing below, returns without doing anything.
    if (busy_ || !HasProject())
        return;
    busy_ = true;
    struct Guard {
        bool &b;
        ~Guard() { b = false; }
    } guard{busy_};
    TProjectDocumentWindow *w = nullptr;
    for (TProjectDocumentWindow *x : windows_)
        if (IsExpressionWindow(x))
            w = x;
    // The entry is already shown, so there is nothing to do unless the caller wants the file read
    // again.
    if (w && w->Entry() == &Entry && !Reload)
        return;
    if (w) {
        // The last argument keeps a never-saved expression entry in the project when another file
        // takes over the window; NewFile passes true there and removes it.
        if (w->Entry())
            CloseDocument(*w, false, false);
        for (TProjectItem &i : items_)
            if (i.Node->Kind == pkExpressionFile || i.Node->Kind == pkTextFile)
                i.Node->Active = 0;
        w->SetEntry(&Entry);
        try {
            if (HasDefaultName(Entry))
                w->StartNewDocument();
            else
                w->LoadDocument();
        } catch (...) {
            WindowDestroyed(w);
            w->CloseWindow();
            throw;
        }
        Entry.Active = 1;
        SelectEntry(&Entry);
        w->ShowDocument();
        return;
    }
    // Text files get their window from the expression file factory as well.
    TDocumentWindowFactory factory = DocumentWindowFactory(pkExpressionFile);
    if (!factory)
        return;
    w = factory(Entry);
    if (!w)
        return;
    windows_.push_back(w);
    ShellServices().ProcessMessages();
    try {
        if (HasDefaultName(Entry))
            w->StartNewDocument();
        else
            w->LoadDocument();
    } catch (...) {
        WindowDestroyed(w);
        w->CloseWindow();
        throw;
    }
    for (TProjectItem &i : items_)
        if (i.Node->Kind == pkExpressionFile || i.Node->Kind == pkTextFile)
            i.Node->Active = 0;
    Entry.Active = 1;
    SelectEntry(&Entry);
    w->ShowDocument();
}

void TProjectManager::SaveDocument(TProjectDocumentWindow &Window)
{
    if (EditorLocker)
        EditorLocker->CheckOperation(false, true);
    TProjectNode *e = Window.Entry();
    if (!e)
        return;
    // A default name stands for no file yet, so the first save has to ask for one.
    if (HasDefaultName(*e)) {
        SaveDocumentAs(Window);
        return;
    }
    // Only a save that returns clears the flag; if it throws, the document still counts as
    // modified.
    Window.SaveDocument(e->FileName);
    Window.SetModified(false);
}

// Does not return an empty name: a cancelled dialog throws EAbort, and the caller stops there. The
// chosen name joins History when one is given.
std::string TProjectManager::AskFileName(bool Save, const std::string &Title, TProjectEntryKind Kind,
                                         const std::string &Proposal, TStringList *History)
{
    TFileDialogRequest r;
    r.Save = Save;
    r.Title = Title;
    r.DefaultExt = EntryKindExtensions[Kind];
    r.Filter = EntryKindFilters[Kind];
    // For a kind whose filter already is the all-files filter, it is not added a second time.
    if (r.Filter != AllFilesFilter)
        r.Filter += AllFilesFilter;
    r.InitialDir = ProjectDirectory();
    r.FileName = Proposal;
    r.History = History;
    std::string chosen;
    if (!FileDialog || !FileDialog(r, chosen) || chosen.empty())
        throw EAbort();
    if (History)
        AddDialogHistory(*History, chosen);
    return chosen;
}

void TProjectManager::SaveDocumentAs(TProjectDocumentWindow &Window)
{
    if (EditorLocker)
        EditorLocker->CheckOperation(false, true);
    TProjectNode *e = Window.Entry();
    if (!e)
        return;
    std::string proposal = HasDefaultName(*e) ? std::string() : e->FileName.substr(DirectoryOf(e->FileName).size());
    std::string name = AskFileName(true, std::string("Save ") + EntryKindShortNames[e->Kind] + " As", e->Kind, proposal,
                                   AppConfig ? &AppConfig->SaveAsHistory : nullptr);
    // The file is written before the entry is renamed, so a failed write leaves the entry with its
    // old name.
    Window.SaveDocument(name);
    if (ProjectWindow)
        ProjectWindow->RenameEntry(e, name); // its children refer to it by the new name
    e->FileName = name;
    // A saved diagram gives up its number, which NextIGDNumber can then hand out again.
    if (e->Kind == pkIGD)
        static_cast<TProjectIGDNode *>(e)->NewNumber = -1;
    Window.SetModified(false);
    // The project file lists this entry by name, so it needs saving too.
    Modified = true;
    Changed();
}

// Empties the window after asking about a locked grammar and about unsaved changes; a refusal
// throws EAbort before the document is emptied. FreeWindow also closes the window, otherwise it
// remains for another entry. With RemoveUnsaved an entry without a file leaves the project, and
// its node is freed, so callers must not use that pointer again.
void TProjectManager::CloseDocument(TProjectDocumentWindow &Window, bool FreeWindow, bool RemoveUnsaved)
{
    TProjectNode *e = Window.Entry();
    if (IsIGViewer(&Window) && EditorLocker && EditorLocker->IsLocked()) {
        if (UserDialogs().MessageDlg("The grammar is currently being edited. Closing the grammar might cause loss of "
                                     "information. Are you sure you want to close this grammar?",
                                     mtConfirmation, mbYesNo) != mrYes)
            throw EAbort();
        EditorLocker->Unlock();
    }
    if (Window.GetModified() && e) {
        int a = UserDialogs().MessageDlg(Replace("Save changes to %s: %s?", EntryKindShortNames[e->Kind], Window.DocumentTitle()),
                                         mtConfirmation, mbYesNoCancel);
        if (a == mrYes)
            SaveDocument(Window);
        else if (a != mrNo)
            throw EAbort();
    }
    Window.NewDocument();
    Window.SetModified(false);
    if (e) {
        e->Active = 0;
        // Answering Yes has given the entry a real file name by now, so it stays in the project.
        // Only one still under its default name is removed.
        if (RemoveUnsaved && HasDefaultName(*e)) {
            RemoveEntry(e);
            Window.SetEntry(nullptr);
        }
    }
    if (FreeWindow) {
        // Off the list first, so that code run by the message processing no longer finds the
        // window through the manager.
        WindowDestroyed(&Window);
        Window.CloseWindow();
        ShellServices().ProcessMessages();
    }
}

// Document windows go to the other overload. A different child has no project entry and is emptied
// without a question; deleteLater postpones its destruction to the event loop, so the call may
// come from the window's own code.
void TProjectManager::CloseDocument(TFFileMDIChild *Window, bool FreeWindow, bool RemoveUnsaved)
{
    if (!Window)
        return;
    if (auto *doc = dynamic_cast<TProjectDocumentWindow *>(Window)) {
        CloseDocument(*doc, FreeWindow, RemoveUnsaved);
        return;
    }
    Window->NewDocument();
    if (FreeWindow)
        Window->deleteLater();
}

void TProjectManager::CloseDependentWindows(bool All)
{
    // A copy, because WindowDestroyed takes each closed window out of windows_ during the loop.
    // The IG viewer always stays, and the expression window stays unless All is set.
    std::vector<TProjectDocumentWindow *> windows = windows_;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        TProjectDocumentWindow *w = *it;
        if (IsIGViewer(w) || (!All && IsExpressionWindow(w)))
            continue;
        WindowDestroyed(w);
        w->CloseWindow();
        ShellServices().ProcessPaintMessages();
    }
    // The other children borrow the grammar too (GLR, checks, classify/qualify, documentation).
    if (QMdiArea *client = MDIFrame() ? MDIFrame()->MDIClient() : nullptr) {
        QList<QMdiSubWindow *> subs = client->subWindowList();
        for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
            QPointer<QWidget> child = (*it)->widget();
            if (!child)
                continue;
            // Document windows were dealt with above. Those still here, such as the IG viewer, are
            // meant to stay.
            if (child == ProjectWindow || dynamic_cast<TProjectDocumentWindow *>(child.data()))
                continue;
            if (auto *form = dynamic_cast<TFBasic *>(child.data())) {
                // A form that throws while closing does not keep the others from being closed.
                try {
                    form->Close();
                } catch (...) {
                }
                ShellServices().ProcessPaintMessages();
            }
        }
    }
    if (All && TablesListDialog) {
        try {
            TablesListDialog->Close();
        } catch (...) {
        }
    }
    ShellServices().ProcessPaintMessages();
}

// Saves the grammar under its own name, then continues with a copy in an ".igg" file whose entry
// hangs below the original. The viewer and the open diagrams switch over to the copy. Without a
// grammar in the viewer, or when a question is cancelled, it throws EAbort.
void TProjectManager::SaveElementaryIG()
{
    TProjectDocumentWindow *viewer = WindowOfKind(pkIG);
    if (!viewer || !viewer->Entry())
        throw EAbort();
    if (AppConfig && AppConfig->GLRShowWarning) {
        TFGLRMessage dialog(MainFormWidget());
        int result = ExecGLRWarning ? ExecGLRWarning(dialog) : dialog.exec();
        if (result != QDialog::Accepted)
            throw EAbort();
        // The check box takes effect only when the message was accepted.
        AppConfig->GLRShowWarning = dialog.cbShowWarning->isChecked() ? 1 : 0;
    }
    ShellServices().BeginBusy();
    struct Busy {
        ~Busy() { ShellServices().EndBusy(); }
    } busy;
    // Comes before the names are worked out, because a grammar without a file gets its name in
    // this step.
    SaveDocument(*viewer);
    TProjectNode *source = viewer->Entry();
    const std::string igName = source->FileName;
    // The copy goes next to the original: "plan.ig" gives "plan.igg".
    std::string glrName = DirectoryOf(igName) + BaseNameOf(igName) + ".igg";
    std::error_code ec;
    if (std::filesystem::exists(glrName, ec)) {
        // The busy state is suspended while the user answers. It is begun again both on the
        // cancelled path and on the normal one, because the guard above ends it once more when the
        // method is left.
        ShellServices().EndBusy();
        int a = UserDialogs().MessageDlg(glrName + "\rThis file already exists.\rDo you want to replace it?",
                                         mtConfirmation, mbYesNo);
        if (a != mrYes) {
            TFileDialogRequest r;
            r.Save = true;
            r.DefaultExt = "igg";
            r.Filter = std::string("IG files (*.ig;*.igg)|*.ig;*.igg|") + AllFilesFilter;
            r.History = AppConfig ? &AppConfig->SaveAsHistory : nullptr;
            std::string bare = glrName.substr(DirectoryOf(glrName).size());
            r.Title = "Save " + bare + " As";
            r.FileName = bare;
            r.InitialDir = ProjectDirectory();
            std::string chosen;
            if (!FileDialog || !FileDialog(r, chosen) || chosen.empty()) {
                ShellServices().BeginBusy();
                throw EAbort();
            }
            glrName = MakeShortFileName(chosen, "igg");
            if (r.History)
                AddDialogHistory(*r.History, glrName);
        }
        ShellServices().BeginBusy();
    }
    TProjectNode *target = source;
    // If the user picked the original's own file, no second entry is made and the original stays
    // the target.
    if (glrName != igName) {
        source->Active = 0;
        const std::string ref = RelativeFileName(fileName_, igName);
        target = FindEntry(glrName);
        if (target) {
            // A file already in the project is not listed twice: its entry moves under the
            // original and its reference is renewed.
            MoveEntry(target, source);
            if (std::string *field = target->ReferenceField())
                *field = ref;
        } else {
            target = AddEntry(CreateProjectEntry(glrName, ref, pkIG), source);
        }
    }
    target->Active = 1;
    SelectEntry(target);
    viewer->SetEntry(target);
    // Writes the same document a second time, now under the copy's name.
    viewer->SaveDocument(glrName);
    viewer->SetModified(false);
    Modified = true;
    // Open diagrams stay saved with the elementary grammar and go on as new diagrams of the copy.
    std::vector<TProjectDocumentWindow *> windows = windows_;
    for (TProjectDocumentWindow *w : windows) {
        TProjectNode *e = w->Entry();
        if (!e || e->Kind != pkIGD)
            continue;
        SaveDocument(*w);
        ShellServices().ProcessPaintMessages();
        e->Active = 0;
        TProjectNode *fresh = AddEntry(CreateProjectEntry(EntryKindDefaultNames[pkIGD], RelativeFileName(fileName_, glrName),
                                                          pkIGD, NextIGDNumber()),
                                       target);
        if (fresh) {
            fresh->Active = 1;
            // Has to happen before the next diagram's turn, as NextIGDNumber looks only at entries
            // shown in open windows. The saved diagram's entry stays in the project, inactive.
            w->SetEntry(fresh);
        }
    }
    Changed();
}

// Only forgets the window and does not touch it. Calling it again for the same window has no
// effect, which happens regularly: the closing methods call it and the destructor does so once
// more.
void TProjectManager::WindowDestroyed(TProjectDocumentWindow *Window)
{
    windows_.erase(std::remove(windows_.begin(), windows_.end(), Window), windows_.end());
}

TProjectDocumentWindow *TProjectManager::WindowOfKind(TProjectEntryKind Kind) const
{
    for (TProjectDocumentWindow *w : windows_)
        if (w->Entry() && (w->Entry()->Kind == Kind ||
                           (Kind == pkExpressionFile && w->Entry()->Kind == pkTextFile)))
            return w;
    return nullptr;
}

TProjectNode *TProjectManager::NewFile(TProjectEntryKind Kind)
{
    if (busy_ || !HasProject())
        return nullptr;
    // No diagram entry is made while diagrams have no window to open in.
    if (Kind == pkIGD && !DocumentWindowFactory(Kind))
        return nullptr;
    busy_ = true;
    struct Guard {
        bool &b;
        ~Guard() { b = false; }
    } guard{busy_};
    Modified = true;
    TProjectDocumentWindow *viewer = WindowOfKind(pkIG);
    TProjectNode *grammar = viewer ? viewer->Entry() : nullptr;
    TProjectNode *entry = nullptr;
    if (Kind == pkIG || Kind == pkExpressionFile) {
        // Looked up before the old document is closed: if that removes an unsaved entry, the
        // window has none and this search would miss it.
        TProjectDocumentWindow *w = WindowOfKind(Kind);
        if (w)
            CloseDocument(*w, false, true);
        // A new grammar goes directly under the root, an expression file under the grammar in the
        // viewer.
        TProjectNode *parent = Kind == pkIG ? nullptr : (viewer ? viewer->Entry() : nullptr);
        entry = AddEntry(CreateProjectEntry(EntryKindDefaultNames[Kind], "", Kind), parent);
        for (TProjectItem &i : items_)
            if (i.Node->Kind == Kind && i.Node.get() != entry)
                i.Node->Active = 0;
        if (w) {
            w->SetEntry(entry);
            w->StartNewDocument();
            entry->Active = 1;
            w->ShowDocument();
        } else {
            // OpenEntry does not test busy_, so it works from in here, where OpenExpressionFile
            // would return at once.
            OpenEntry(*entry);
        }
    } else if (Kind == pkIGD) {
        std::string ref;
        // A grammar without a file has no path to refer to. The reference then stays empty, and
        // only the place under the grammar shows the connection.
        if (grammar && !HasDefaultName(*grammar))
            ref = RelativeFileName(fileName_, grammar->FileName);
        entry = AddEntry(CreateProjectEntry(EntryKindDefaultNames[pkIGD], ref, pkIGD, NextIGDNumber()), grammar);
        OpenEntry(*entry);
    }
    if (entry)
        entry->Active = 1;
    SelectEntry(entry);
    return entry;
}

void TProjectManager::AddFileDialog(bool Open)
{
    if (!HasProject())
        return;
    TFileDialogRequest r;
    r.Title = Open ? "Open File" : "Add File to Project";
    r.DefaultExt = "ig";
    r.Filter = std::string("Tarvek files (*.ig*;*.exp)|*.ig*;*.exp|") + EntryKindFilters[pkIG] + EntryKindFilters[pkIGD] +
               EntryKindFilters[pkExpressionFile] + EntryKindFilters[pkTextFile] + AllFilesFilter;
    r.History = AppConfig ? &AppConfig->AddFileHistory : nullptr;
    r.InitialDir = ProjectDirectory();
    std::string name;
    if (!FileDialog || !FileDialog(r, name) || name.empty())
        throw EAbort();
    if (r.History)
        AddDialogHistory(*r.History, name);
    // A file that already belongs to the project is selected, and opened if wanted, but not added
    // again.
    if (TProjectNode *e = FindEntry(name)) {
        SelectEntry(e);
        if (Open && e->Kind != pkUnknown)
            OpenEntry(*e);
        return;
    }
    TProjectEntryKind kind = DetectKind(name);
    if (kind == pkProject) {
        UserDialogs().MessageDlg("You can not add a project file to a project.", mtError, mbOK);
        return;
    }
    TProjectDocumentWindow *viewer = WindowOfKind(pkIG);
    std::string ref;
    TProjectNode *parent = nullptr;
    if (kind == pkIG && viewer && !viewer->GetModified() && viewer->Entry() && HasDefaultName(*viewer->Entry()))
        CloseDocument(*viewer, !Open, true); // the untouched grammar of a new project gives way
    else
        parent = ResolveReference(name, ref, kind);
    TProjectNode *e = AddEntry(CreateProjectEntry(name, ref, pkUnknown, NextIGDNumber()), parent);
    SelectEntry(e);
    Modified = true;
    if (Open && e && e->Kind != pkUnknown) {
        if (e->Kind == pkExpressionFile || e->Kind == pkTextFile)
            OpenExpressionFile(*e, false);
        else if (viewer && e->Kind == pkIG && WindowOfKind(pkIG) == viewer) {
            CloseDocument(*viewer, false, true);
            viewer->SetEntry(e);
            viewer->LoadDocument();
            e->Active = 1;
        } else
            OpenEntry(*e);
    }
}

// Reads only the file's header to learn which grammar it belongs to. Returns that grammar's entry
// as the parent and puts its path relative to the project into Reference. For other kinds, or when
// the grammar is not in the project, the result is null and Reference is empty. Errors from
// reading the file reach the caller.
TProjectNode *TProjectManager::ResolveReference(const std::string &FileName, std::string &Reference,
                                                TProjectEntryKind Kind)
{
    Reference.clear();
    if (!HasProject() || (Kind != pkIG && Kind != pkIGD))
        return nullptr;
    std::string target;
    {
        TFileStream in(FileName, fmOpenRead);
        std::unique_ptr<TFileHeader> h;
        if (Kind == pkIG)
            h = TMHeader::Load(in);
        else
            h = TIGDHeader::Load(in);
        if (!h->IGFileName.empty()) {
            // The name in the header is relative. It counts from the project's directory, or from
            // the directory recorded in the header while the project has no file of its own.
            std::string base = ProperName(fileName_) ? DirectoryOf(fileName_) : h->BaseDirectory;
            target = LocateFileName(AbsoluteFileName(base, h->IGFileName));
        }
    }
    TProjectDocumentWindow *viewer = WindowOfKind(pkIG);
    // A file that names no grammar is placed under the one in the viewer. One that names a grammar
    // missing from the project gets no parent, not the viewer's grammar.
    TProjectNode *ref = target.empty() ? (viewer ? viewer->Entry() : nullptr) : FindEntry(target);
    if (!ref)
        return nullptr;
    Reference = RelativeFileName(fileName_, ref->FileName);
    return ref;
}

void TProjectManager::OpenTextFile(TProjectNode &Entry)
{
    if (busy_ || !HasProject())
        return;
    busy_ = true;
    struct Guard {
        bool &b;
        ~Guard() { b = false; }
    } guard{busy_};
    // An open window may handle the text itself; the separate editor is used only when it
    // declines.
    if (TProjectDocumentWindow *w = FindWindowOfEntry(&Entry))
        if (w->EditAsText())
            return;
    EditText(Entry.FileName);
}

void TProjectManager::EditText(const std::string &FileName)
{
    if (!TextEditor) {
        // The editor saves on OK itself and stays open when that fails; a file it could not
        // read is shown read-only and never written over.
        TFormTextEditor editor(MainFormWidget(), FileName, FileName);
        editor.SaveOnOK = true;
        if (ExecTextEditor)
            ExecTextEditor(editor);
        else
            editor.Execute();
        return;
    }
    std::error_code ec;
    // A file that does not exist passes and starts empty. One that exists but cannot be read is
    // refused here, because ReadLines would show it as empty and accepting the editor would write
    // over it.
    if (std::filesystem::exists(FileName, ec) &&
        (!std::filesystem::is_regular_file(FileName, ec) || !std::ifstream(FileName, std::ios::binary))) {
        UserDialogs().MessageDlg("Error occured loading file: \r" + FileName, mtError, mbOK);
        return;
    }
    TStringList lines;
    for (const std::string &l : ReadLines(FileName))
        lines.Add(l);
    if (!TextEditor(FileName, FileName, lines))
        return;
    // Each line is written with CR LF, the last one included, whatever endings the file had
    // before.
    TMemoryStream out;
    for (int i = 0; i < lines.Count(); ++i) {
        std::string l = lines.Strings(i) + "\r\n";
        out.WriteBuffer(l.data(), static_cast<int32_t>(l.size()));
    }
    out.SaveToFile(FileName);
}

// Places a generated file under the grammar in the viewer, moving its entry there if the project
// already has one. Returns null without a project or a grammar in the viewer.
TProjectNode *TProjectManager::AddOutputFile(const std::string &FileName, TProjectEntryKind Kind, bool OpenIt)
{
    TProjectNode *ig = nullptr;
    for (TProjectDocumentWindow *w : windows_)
        if (IsIGViewer(w))
            ig = w->Entry();
    if (!ig || !HasProject())
        return nullptr;
    TProjectNode *entry = FindEntry(FileName);
    if (entry)
        MoveEntry(entry, ig);
    else
        entry = AddEntry(CreateProjectEntry(FileName, "", Kind), ig);
    if (!entry)
        return nullptr;
    Modified = true;
    ShellServices().ProcessMessages();
    if (OpenIt) {
        // Reload is set because the file may have been written anew under a name that the window
        // already shows.
        if (entry->Kind == pkExpressionFile || entry->Kind == pkTextFile)
            OpenExpressionFile(*entry, true);
        else if (entry->Kind == pkOutputFile)
            RunOutputFile(*entry);
    }
    return entry;
}

void TProjectManager::RunOutputFile(TProjectNode &Entry)
{
    // The cast is valid for this kind only, so other kinds start without a program.
    std::string program = Entry.Kind == pkOutputFile ? static_cast<TProjectDDLNode &>(Entry).ExecuteWith : std::string();
    size_t dot = Entry.FileName.rfind('.');
    if (program.empty() && dot != std::string::npos && Lower(Entry.FileName.substr(dot)) == ".mdf")
        program = "VELMORIN.EXE";
    if (!program.empty()) {
        std::string dir = SystemInfo ? SystemInfo->ProgramDir : std::string();
        int16_t rc = RunProgram({ProgramCommand(program, dir), Entry.FileName});
        // Results below 32 mean failure, as with WinExec on Windows. Only 2 and 5 have a text of
        // their own.
        if (rc < 32) {
            std::string why = rc == 2 ? "File not found" : rc == 5 ? "Access denied" : "Unable to start the program";
            UserDialogs().MessageDlg("Unable to activate generated output file:\r" + program + "\r\r" + why, mtError, mbOK);
        }
        return;
    }
    // With no program to start, the file is shown as text.
    EditText(Entry.FileName);
}

void TProjectManager::AddDialogHistory(TStringList &List, const std::string &Name)
{
    // Paths keep their case here: a lower-cased name would name another file.
    for (int i = 0; i < List.Count(); ++i)
        if (List.Strings(i) == Name)
            return;
    // The newest name goes to the top, while one already listed keeps its place. At most one name
    // is added per call, so removing one is enough: the 21st entry pushes out the oldest.
    List.Insert(0, Name);
    if (static_cast<size_t>(List.Count()) > MaxHistory)
        List.Delete(List.Count() - 1);
}

// Can be called repeatedly: the manager is created once, and the project classes join the shared
// ClassTypes only if the root's class is not registered there yet.
void InitProjectManager()
{
    if (!ProjectManager)
        ProjectManager = new TProjectManager();
    SetDocumentManager(ProjectManager);
    if (ClassTypes) {
        int16_t id;
        if (!ClassTypes->IdOf(&ProjectRootNodeClass, id))
            RegisterProjectClasses(*ClassTypes);
    }
}

void DoneProjectManager()
{
    // Signed off before it is deleted, so DocumentManager() does not hand out a destroyed object.
    // Another manager that has been set in the meantime stays.
    if (DocumentManager() == ProjectManager)
        SetDocumentManager(nullptr);
    delete ProjectManager;
    // Windows destroyed from here on see null and do not call back.
    ProjectManager = nullptr;
}
