#include "shell/forms/projectmanager.h"

#if __has_include("expressions/expcache.h")
#include "expressions/expcache.h"
#define ORV_HAVE_EXPCACHE 1
#else
class TExpCache {};
#endif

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
