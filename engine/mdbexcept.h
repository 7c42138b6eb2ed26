#pragma once
// The memory database engine's exception family. Each exception is raised by one procedure with a
// fixed message that reaches the user unchanged.
#include <string>
#include <vector>

#include "platform/exceptions.h"

class TMList;
class TMRecord;
class TMTableBase;
class TMTableRelation;

class EMemDB : public Exception {
public:
    using Exception::Exception;
};
class EMemDBCapacityError : public EMemDB {
public:
    using EMemDB::EMemDB;
};
class EMemDBPosOutOfBounds : public EMemDB {
public:
    using EMemDB::EMemDB;
};
class EMemDBIndexViolation : public EMemDB {
public:
    using EMemDB::EMemDB;
};
class EMemDBCoreError : public EMemDB {
public:
    using EMemDB::EMemDB;
};
class EMemDBInvalidRecord : public EMemDB {
public:
    using EMemDB::EMemDB;
};
class EMemDBPatternViolation : public EMemDBInvalidRecord {
public:
    using EMemDBInvalidRecord::EMemDBInvalidRecord;
};
class EMemDBReferenceViolation : public EMemDBInvalidRecord {
public:
    using EMemDBInvalidRecord::EMemDBInvalidRecord;
};
class EMemDBConversionViolation : public EMemDBInvalidRecord {
public:
    using EMemDBInvalidRecord::EMemDBInvalidRecord;
};
// Raised when a record's parent record is missing. Relation and Record are borrowed.
class EMemDBExtendedReferenceViolation : public EMemDBInvalidRecord {
public:
    EMemDBExtendedReferenceViolation(std::string Message, const TMTableRelation *ARelation, const TMRecord *ARecord)
        : EMemDBInvalidRecord(std::move(Message)), Relation(ARelation), Record(ARecord) {}
    const TMTableRelation *Relation;
    const TMRecord *Record;
};

// Field names given to the procedures below are cut to 60 characters.
[[noreturn]] void RaiseCapacityError();
[[noreturn]] void RaiseRecordNotFound();
// "Internal index violation on index '%s'." for an index, "Internal index violation on TMList." otherwise.
[[noreturn]] void RaiseInternalIndexViolation(const TMList *List);
[[noreturn]] void RaiseIndexViolation(const std::string &Name);
[[noreturn]] void RaiseInternalDatabaseError();
[[noreturn]] void RaiseRecordNotAccepted();
[[noreturn]] void RaiseFieldRequired(const std::string &FieldName);
[[noreturn]] void RaiseFieldMustBeEmpty(const std::string &FieldName);
[[noreturn]] void RaiseFieldsExclude(const std::vector<std::string> &FieldNames);
[[noreturn]] void RaiseReferenceViolation(const std::string &FieldName, const std::string &Value,
                                          const TMTableBase *Table);
[[noreturn]] void RaiseExtendedReferenceViolation(const TMRecord *Record, const TMTableRelation *Relation,
                                                  const std::string &Message);
[[noreturn]] void RaiseConversionViolation(const std::string &Text, const std::string &FieldName);
