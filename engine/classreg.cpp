/*
 * Maps class references to 16-bit stream ids and back by searching one entry list in registration
 * order. ReadClass and WriteClass carry the id as two bytes, low byte first. InitClassTypes must
 * run before ClassTypes is used.
 */
#include "engine/classreg.h"

#include "platform/stream.h"

TClassTypesManager *ClassTypes = nullptr;

void TClassTypesManager::Register(TClassRef Class, int16_t Id)
{
    entries_.push_back({Id, Class});
}

TClassRef TClassTypesManager::ClassOf(int16_t Id) const
{
    for (const Entry &e : entries_)
        if (e.Id == Id)
            return e.Class;
    return nullptr;
}

bool TClassTypesManager::IdOf(TClassRef Class, int16_t &Id) const
{
    for (const Entry &e : entries_)
        if (e.Class == Class) {
            Id = e.Id;
            return true;
        }
    return false;
}

TClassRef TClassTypesManager::ReadClass(TStream &Stream) const
{
    uint8_t b[2];
    if (Stream.Read(b, 2) != 2)
        throw EClassRegUnknownClass();
    // The bytes 0x34 0x12 give id 0x1234; 0xFF 0xFF gives -1, as ids are signed.
    TClassRef c = ClassOf(static_cast<int16_t>(b[0] | (b[1] << 8)));
    if (!c)
        throw EClassRegUnknownClass();
    return c;
}

void TClassTypesManager::WriteClass(TStream &Stream, TClassRef Class) const
{
    int16_t id;
    if (!IdOf(Class, id))
        throw EClassRegUnknownClass();
    uint8_t b[2] = {static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>((id >> 8) & 0xFF)};
    if (Stream.Write(b, 2) != 2)
        throw EStreamError();
}

void InitClassTypes()
{
    if (!ClassTypes)
        ClassTypes = new TClassTypesManager();
}

void DoneClassTypes()
{
    delete ClassTypes;
    // Reset to null so that a later InitClassTypes creates a new registry.
    ClassTypes = nullptr;
}
