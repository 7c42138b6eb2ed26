#pragma once
// The common base of every engine object that is written to and read from a stream, and the meta
// class of that family. A class reference of the family points at a TMBaseClass, whose Load builds
// an object from its stream form (the loading constructor).
#include <cstdint>
#include <memory>
#include <string>

#include "engine/classreg.h"
#include "platform/object.h"

class TStream;
class TMBase;

struct TMBaseClass : TMetaClass {
    using TLoadFunc = TMBase *(*)(TStream &Stream, TMBase *Owner, bool HeaderOnly);
    TLoadFunc Load;
    constexpr TMBaseClass(const char *AName, const TMetaClass *AParent, TLoadFunc ALoad)
        : TMetaClass(AName, AParent), Load(ALoad) {}
};

class TMBase : public TObject {
public:
    virtual TClassRef ClassType() const = 0;
    virtual void Store(TStream &Stream, bool HeaderOnly) = 0;
    // Negative when this object sorts before Key under key number KeyNo, 0 when equal, positive after.
    virtual int16_t Compare(const TMBase *Key, int16_t KeyNo) const = 0;
    // An order key under KeyNo, for classes whose key is a few numbers: true and Key set when, for
    // any two objects of this class that both give one, Compare has the sign of the difference of
    // their keys (equal keys exactly when Compare gives 0). Sorted lists of such objects search
    // their keys without touching the objects. The key may depend on the object's own fields only.
    // The default gives none.
    virtual bool OrderKey(int16_t KeyNo, uint64_t &Key) const
    {
        (void)KeyNo;
        (void)Key;
        return false;
    }
};

// An order-preserving 64-bit key of a signed 32-bit number, for OrderKey.
inline uint64_t OrderOf(int32_t V) { return uint64_t(uint32_t(V) ^ 0x80000000u); }

// Builds an object of Class with its loading constructor; a class without one raises
// EClassRegUnknownClass.
std::unique_ptr<TMBase> LoadMBase(TClassRef Class, TStream &Stream, TMBase *Owner, bool HeaderOnly);
// Refuses (EStreamError) a stored item class that does not belong in a list of Owner.
void CheckListItemClass(TClassRef Class, const TMBase *Owner);

// Strings held in fixed fields of at most N characters.
inline std::string CutString(const std::string &S, size_t N) { return S.size() > N ? S.substr(0, N) : S; }

// Upper-casing of the engine's comparisons folds the plain ASCII letters a-z only; every other
// Windows-1252 byte is compared as it is.
inline char UpCaseChar(char C) { return (C >= 'a' && C <= 'z') ? char(C - 'a' + 'A') : C; }
std::string UpperCase(const std::string &S);
// Unsigned byte comparison of the upper-cased texts: <0, 0, >0.
int CompareTextUpper(const std::string &A, const std::string &B);

// Registers the engine's class ids with ClassTypes (0 TMList, 1 TMIndex, 2 TMTable, 3 TMDataBase,
// 5 TMTableRelation).
void RegisterMemDBClasses();
