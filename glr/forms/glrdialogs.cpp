/*
 * Turns a GLR run's two editing steps into calls of the editors, passing each its own automatic
 * flag.
 */
#include "glr/forms/glrdialogs.h"

#include "glr/forms/fcolumnfix.h"
#include "glr/forms/fprimarykey.h"

void TGLRDialogsEnvironment::EditColumnFixes(TMG &MG, TExpCache *ExpCache)
{
    TFormColumnFixEditor::Execute(MG, ExpCache, AutoColumnFixes);
}

void TGLRDialogsEnvironment::EditPrimaryKeys(TMG &MG, TExpCache *ExpCache)
{
    TFormPrimaryKeyEditor::Execute(MG, ExpCache, AutoKeys);
}
