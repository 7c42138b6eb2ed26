#pragma once
// A project entry as the document windows see it: its kind and the file it stands for. The project
// model derives its entry classes from these; a document window borrows its entry.
#include <string>

#include "engine/entrykinds.h"

class TProjectNode {
public:
    virtual ~TProjectNode() = default;
    TProjectEntryKind Kind = pkUnknown;
    std::string FileName; // the entry's file; a default name while never saved
};

// A grammar entry: its file and the grammar it was copied from.
class TProjectIGNode : public TProjectNode {
public:
    TProjectIGNode() { Kind = pkIG; }
    std::string Reference;
};
