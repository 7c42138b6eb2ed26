/*
 * Holds the one shared store pointer, null until a store is set.
 */
#include "ui/placement.h"

namespace {
TPlacementStore *store = nullptr;
}

void SetPlacementStore(TPlacementStore *Store)
{
    store = Store;
}

TPlacementStore *PlacementStore()
{
    return store;
}
