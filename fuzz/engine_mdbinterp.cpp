// Opens arbitrary bytes as the interpreter does: the memory database file, then the structural
// checks. What passes them is checked for its population, has every template rendered for every
// record and is emptied; none of it may crash, hang or raise anything but the engine's exceptions.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/mdbgeneric.h"
#include "engine/mdbinterp.h"
#include "engine/mdbstream.h"
#include "engine/mdbview.h"
#include "platform/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    if (!ClassTypes) {
        InitClassTypes();
        RegisterMemDBClasses();
    }
    std::unique_ptr<TMDataBase> db;
    try {
        TReadOnlyMemoryStream s(Data, Size);
        db = LoadMemoryDatabase(s);
        CheckInterpreterDatabase(*db);
    } catch (const EStreamError &) {
        return 0;
    } catch (const EMemDB &) {
        return 0;
    }
    try {
        db->SuspendChecks();
        db->ResumeChecks(false);
    } catch (const EMemDB &) {
        db->ResumeChecks(true);
    }
    for (int16_t t = 0; t < db->TableCount(); ++t) {
        TMTable *table = db->Tables(t);
        std::unique_ptr<TMTableView> view = TMTableView::Create(table->Name, table);
        if (!table->ExpressionTypes)
            continue;
        for (int16_t r = 0; r < table->RecordCount() && r < 64; ++r) {
            view->MoveTo(r);
            RenderExpressionTypes(*view, *table->ExpressionTypes);
        }
    }
    ClearAllTables(*db);
    return 0;
}
