#pragma once
// Kinds of project entries and their default file names. A default name marks a document that was
// never saved; "%s" in the diagram's name is replaced by the entry's new-diagram number for display
// only.
#include <cstdint>

enum TProjectEntryKind : uint8_t {
    pkProject = 0,
    pkIG = 1,
    pkIGD = 2,
    pkExpressionFile = 3,
    pkTextFile = 4,
    pkOutputFile = 5,
    pkUnknown = 6,
};

constexpr int ProjectEntryKindCount = 7;

// Strings of at most 25 characters, indexed by TProjectEntryKind.
inline constexpr const char *EntryKindDefaultNames[ProjectEntryKindCount] = {
    "<New Project>",
    "<New IG>",
    "<New IGD%s>",
    "<New Expression File>",
    "<New Text File>",
    "<New Output File>",
    "<New File>",
};
