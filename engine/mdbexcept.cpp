/*
 * Builds the error texts of the engine and throws them as the matching exception class, so that a
 * caller reports a failure with one call that does not come back. The procedures hold no state.
 * They differ in what they put into the text: field names go through Cut60, while index names,
 * table names and field values are inserted whole.
 */
#include "engine/mdbexcept.h"

#include "engine/mdblist.h"
#include "engine/mdbtable.h"

namespace {
// The length is counted in bytes: a name of 60 bytes stays whole, one of 61 loses its last byte.
std::string Cut60(const std::string &S) { return S.size() > 60 ? S.substr(0, 60) : S; }
} // namespace

void RaiseCapacityError() { throw EMemDBCapacityError("Maximum database capacity reached."); }

void RaiseRecordNotFound() { throw EMemDBPosOutOfBounds("Record not found."); }

void RaiseInternalIndexViolation(const TMList *List)
{
    // The cast also yields null for a null List, which then gets the general text below.
    if (auto *index = dynamic_cast<const TMIndex *>(List))
        throw EMemDBIndexViolation("Internal index violation on index '" + index->Name + "'.");
    throw EMemDBIndexViolation("Internal index violation on TMList.");
}

void RaiseIndexViolation(const std::string &Name)
{
    throw EMemDBIndexViolation("Index violation on index '" + Name + "'.");
}

void RaiseInternalDatabaseError() { throw EMemDBCoreError("Internal Database Error."); }

void RaiseRecordNotAccepted() { throw EMemDBInvalidRecord("Record not accepted by view."); }

void RaiseFieldRequired(const std::string &FieldName)
{
    throw EMemDBPatternViolation("Field '" + Cut60(FieldName) + "' is required.");
}

void RaiseFieldMustBeEmpty(const std::string &FieldName)
{
    throw EMemDBPatternViolation("Field '" + Cut60(FieldName) + "' must be empty.");
}

void RaiseFieldsExclude(const std::vector<std::string> &FieldNames)
{
    std::string list;
    // The names A and B become 'A', 'B', with the separator put before every name but the first.
    for (size_t i = 0; i < FieldNames.size(); ++i) {
        if (i > 0)
            list += ", ";
        list += "'" + Cut60(FieldNames[i]) + "'";
    }
    throw EMemDBPatternViolation("The fields " + list + " exclude each other.");
}

void RaiseReferenceViolation(const std::string &FieldName, const std::string &Value, const TMTableBase *Table)
{
    // A null Table is accepted and shows as an empty name between the quotes.
    throw EMemDBReferenceViolation("Could not locate value of field '" + Cut60(FieldName) + "'\r(value = '" +
                                   Value + "') in table '" + (Table ? Table->Name : std::string()) + "'.");
}

void RaiseExtendedReferenceViolation(const TMRecord *Record, const TMTableRelation *Relation,
                                     const std::string &Message)
{
    // The text comes finished from the caller. The exception keeps the two pointers, so both
    // objects must outlive its handling.
    throw EMemDBExtendedReferenceViolation(Message, Relation, Record);
}

void RaiseConversionViolation(const std::string &Text, const std::string &FieldName)
{
    throw EMemDBConversionViolation("Field '" + Cut60(FieldName) + "' has an invalid value\r(value = '" + Text +
                                    "').");
}
