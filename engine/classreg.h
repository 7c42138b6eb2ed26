#pragma once
// Class references and the stream class registry. A class reference is the address of the class's
// one TMetaClass object; each family of streamable classes (engine objects, diagram elements, project
// entries) derives its own meta class that carries its loading constructor.
#include <cstdint>
#include <vector>

#include "platform/exceptions.h"

class TStream;

struct TMetaClass {
    const char *Name;
    const TMetaClass *Parent; // nullptr for a root class
    constexpr TMetaClass(const char *AName, const TMetaClass *AParent) : Name(AName), Parent(AParent) {}
    virtual ~TMetaClass() = default;
    bool InheritsFrom(const TMetaClass *Ancestor) const
    {
        for (const TMetaClass *c = this; c; c = c->Parent)
            if (c == Ancestor)
                return true;
        return false;
    }
};
using TClassRef = const TMetaClass *;

class EClassRegUnknownClass : public EStreamError {
public:
    EClassRegUnknownClass() : EStreamError() {}
};

class TClassTypesManager {
public:
    // Appends an entry; neither the id nor the class is checked for a duplicate.
    void Register(TClassRef Class, int16_t Id);
    // Reads a 16-bit id and returns the class of the first entry with it. An unknown id, and a short
    // read of the id, raise EClassRegUnknownClass.
    TClassRef ReadClass(TStream &Stream) const;
    // Writes the id of the first entry with Class; an unregistered class raises EClassRegUnknownClass
    // and writes nothing.
    void WriteClass(TStream &Stream, TClassRef Class) const;

    // Look-ups without a stream; nullptr / false when not registered.
    TClassRef ClassOf(int16_t Id) const;
    bool IdOf(TClassRef Class, int16_t &Id) const;

private:
    struct Entry {
        int16_t Id;
        TClassRef Class;
    };
    std::vector<Entry> entries_;
};

// The global registry, created by InitClassTypes (the first module initialisation) and freed by
// DoneClassTypes (the last exit procedure).
extern TClassTypesManager *ClassTypes;
void InitClassTypes();
void DoneClassTypes();
