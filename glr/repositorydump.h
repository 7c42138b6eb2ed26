#pragma once
// The run of a repository-kind plug-in: the grammar's tables that have listed columns, their
// definitions and records, handed over call by call; and the description of a plug-in as the
// module list's Info command reads and shows it.
#include <string>
#include <vector>

#include "glr/pluginbind.h"

class TMDataBase;

// Asks for the output file and directory the plug-in requires (Cancel ends the dump silently, a
// refusal is reported), then INITIALIZE, each table's definition and data as the plug-in asks for
// them, and FINISH.
void DumpRepository(TMDataBase &Grammar, TDLLRepositoryExportLibrary &Library);
// Loads the plug-in at Info's path as a repository binder, dumps the grammar and unloads it.
void RunRepositoryExport(TMDataBase &Grammar, const TLibraryInfoRec &Info);

// Loads the plug-in as a plain binder and replaces Item's text lines with its DLLTEXTLINE lines;
// the library is unloaded again, also when reading fails.
void ReadTextLines(TInfoWrapper &Item);
// The description window's title: Description, " v" and the version text.
std::string LibraryInfoTitle(const TInfoWrapper &Item);
// Its lines: "Manufactured by:" and the maker when there is one, each address line that is not
// empty, an empty line, then the text lines.
std::vector<std::string> LibraryInfoLines(const TInfoWrapper &Item);
