#pragma once
// Memory database files: the database stream from the first byte, nothing after it.
#include <memory>

#include "engine/mdbdatabase.h"

// Reads a whole memory database file. A damaged stream raises EStreamError (also for bytes after
// the database), EClassRegUnknownClass or an engine exception; no database is returned then.
std::unique_ptr<TMDataBase> LoadMemoryDatabase(TStream &Stream);
