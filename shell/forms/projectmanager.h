#pragma once
// The project manager as the start-up and the main window see it: the one TProjectManager, created
// among the module initialisations and freed among the exit procedures, owning the project's
// sentence cache. The project model, the project file and the project window are not built yet:
// the project operations below are hooks that hold no project and change nothing.
#include <memory>
#include <string>

class TExpCache;

class TProjectManager {
public:
    // Creates the sentence cache.
    TProjectManager();
    ~TProjectManager();
    TProjectManager(const TProjectManager &) = delete;
    TProjectManager &operator=(const TProjectManager &) = delete;

    // The sentence cache of the open project; owned here, borrowed by everyone else.
    TExpCache *ExpCache() const { return expCache_.get(); }

    // Hooks of the project operations (no project exists yet).
    bool HasProject() const { return false; }
    // The project file's name without directory and extension; empty without a project.
    std::string ProjectBaseName() const { return std::string(); }
    // Closes the project (may ask to save; a Cancel raises EAbort). No project: nothing.
    void CloseProject(bool CloseWindow) {}
    // Opens the project file; true when it was opened. Not built yet: nothing is opened.
    bool LoadProject(const std::string &FileName) { return false; }
    void NewProject() {}
    void OpenProjectDialog() {}
    // Selects the active document's entry in the project window.
    void SelectActiveEntry() {}

private:
    std::unique_ptr<TExpCache> expCache_;
};

// The one project manager; exists from InitProjectManager to DoneProjectManager.
extern TProjectManager *ProjectManager;
// Creates ProjectManager (and with it the sentence cache); the project entry classes register their
// stream class ids here once they exist.
void InitProjectManager();
void DoneProjectManager();
