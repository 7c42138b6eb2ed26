#pragma once
// The surroundings of a GLR run from the GLR window that run the column-fix and primary key
// editors as dialogs, or generate their results when the project options ask for it.
#include "glr/glrrun.h"

class TGLRDialogsEnvironment : public TGLRRunHost {
public:
    // The project options GLRAutoColFix and GLRAutoKey.
    bool AutoColumnFixes = false;
    bool AutoKeys = false;

    void EditColumnFixes(TMG &MG, TExpCache *ExpCache) override;
    void EditPrimaryKeys(TMG &MG, TExpCache *ExpCache) override;
};
