// Checks of the memory database stream that the loaders share.
#include "engine/mdbstream.h"
#include "platform/stream.h"
#include "engine/mdbdatabase.h"
#include "engine/mdbgeneric.h"
#include "engine/mdbtable.h"

void CheckListItemClass(TClassRef Class, const TMBase *Owner)
{
    if (!Class)
        throw EStreamError();
    if (auto *table = dynamic_cast<const TMTable *>(Owner)) {
        // A table's records are all of its record class.
        if (Class != table->RecordClass || !dynamic_cast<const TMRecordClass *>(Class))
            throw EStreamError();
        return;
    }
    if (dynamic_cast<const TMDataBase *>(Owner)) {
        if (!Class->InheritsFrom(&TMTableRelation::ClassInfo))
            throw EStreamError();
        return;
    }
    // No stored list holds containers: refusing them keeps a crafted stream from nesting deeply.
    if (Class->InheritsFrom(&TMList::ClassInfo) || Class->InheritsFrom(&TMTable::ClassInfo) ||
        Class->InheritsFrom(&TMDataBase::ClassInfo))
        throw EStreamError();
}

std::unique_ptr<TMDataBase> LoadMemoryDatabase(TStream &Stream)
{
    std::unique_ptr<TMBase> loaded(TMDataBase::Load(Stream, nullptr, false));
    uint8_t extra;
    if (Stream.Read(&extra, 1) != 0)
        throw EStreamError();
    return std::unique_ptr<TMDataBase>(static_cast<TMDataBase *>(loaded.release()));
}
