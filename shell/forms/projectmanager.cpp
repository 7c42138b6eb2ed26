#include "shell/forms/projectmanager.h"

#include "expressions/expcache.h"

TProjectManager *ProjectManager = nullptr;

TProjectManager::TProjectManager() : expCache_(std::make_unique<TExpCache>()) {}

TProjectManager::~TProjectManager() = default;

void InitProjectManager()
{
    if (!ProjectManager)
        ProjectManager = new TProjectManager();
}

void DoneProjectManager()
{
    delete ProjectManager;
    ProjectManager = nullptr;
}
