#include "glr/reducehook.h"

#include "expressions/igediting.h"
#include "glr/glr.h"

namespace {

// A GLR engine for this one reduction, freed in every case; its refusals become the editing
// operation's.
void ReduceWithGLR(TMG *IG, TExpCache *ExpCache, TIntOFType &OFType)
{
    TGLR glr(IG, ExpCache);
    try {
        glr.ReduceFactType(OFType);
    } catch (const EGLR &e) {
        throw EReduceRefused(e.Message());
    }
}

} // namespace

void InstallReduceFactTypeHook() { SetReduceFactTypeHook(&ReduceWithGLR); }
