/*
 * Defines the tables of the grammar database: their columns, their indexes and the typed look-ups
 * over their records. A constructor lists the columns, CreateIndexes lists the indexes, and both
 * number their entries by place in the list, so the index numbers passed by the look-ups depend on
 * that order. Exact look-ups go through FindExact and yield one record or nullptr. The FindNext
 * methods walk a run of neighbouring index entries, with the progress kept in the caller's
 * TMSearchObj between calls. For streaming, AdoptLoadedTable moves the contents of a freshly read
 * table into its target, and RegisterGrammarClasses gives the classes their numbers.
 */
#include "grammar/igtables.h"

#include <initializer_list>

#include "engine/mdbexcept.h"
#include "engine/mdblist.h"

namespace {

// ---- column and index definitions

enum : uint8_t {
    // Separate bits, so a column can combine them freely; all six together make 63, which still
    // fits the uint8_t. Three of them state the negative of the TMColumn argument they end up in,
    // so that a column with Flags 0 is optional, editable, visible and listed.
    cfRequired = 1,     // AllowEmpty off
    cfReadOnly = 2,
    cfGridReadOnly = 4,
    cfIgnoreCase = 8,
    cfHidden = 16,      // Visible off
    cfNotListed = 32,   // Listed off
};

// One line of a column list. The members are filled by position in the braces of the constructors
// below, so reordering them changes the meaning of every list.
struct ColumnDef {
    const char *Name;
    const char *Caption; // nullptr: the name
    int16_t Width;
    int16_t Size;
    uint8_t Flags;
};

// One line of an index list, again filled by position. It carries no key number, because
// AddIndexes derives that from the place in the list.
struct IndexDef {
    const char *Name;
    bool Unique;
    bool Selectable;
};

// Creates the columns in list order and numbers them from 0. Adding or removing a line also
// changes the column count that AdoptLoadedTable compares, so a stream holding a table with the
// former count is then refused.
void AddColumns(TMTable &Table, std::initializer_list<ColumnDef> Columns)
{
    int16_t number = 0;
    for (const ColumnDef &c : Columns) {
        // The tests with == 0 turn the negative flags into the positive arguments. For R | IC,
        // which is 9, the column gets AllowEmpty false, read-only false, visible true, listed true
        // and ignore-case true.
        Table.AddColumn(std::make_unique<TMColumn>(
            number++, ctCustom, c.Name, c.Caption ? c.Caption : c.Name, (c.Flags & cfRequired) == 0,
            (c.Flags & cfReadOnly) != 0, (c.Flags & cfHidden) == 0, (c.Flags & cfNotListed) == 0,
            (c.Flags & cfGridReadOnly) != 0, c.Width, c.Size, 0, (c.Flags & cfIgnoreCase) != 0));
    }
}

// Index k gets key number k.
void AddIndexes(TMTable &Table, std::initializer_list<IndexDef> Indexes)
{
    // The look-ups use one number both as key number for FindInIndex and as position for
    // Indexes(), so the two have to stay equal. Append new indexes at the end of a list; an
    // insertion in the middle would make existing look-ups search by the wrong key.
    int16_t keyNo = 0;
    for (const IndexDef &i : Indexes)
        Table.AddIndex(std::make_unique<TMIndex>(keyNo++, i.Name, i.Unique, i.Selectable));
}

// Short forms that keep the column lists readable. They must remain constexpr: R | IC has type
// int, and narrowing it to the uint8_t Flags inside braces is allowed only for a constant that
// fits.
constexpr uint8_t R = cfRequired, RO = cfReadOnly, GRO = cfGridReadOnly, IC = cfIgnoreCase, NV = cfHidden,
                  NL = cfNotListed;

// ---- look-up machinery

// A key record of the table's record class: created (its Clear runs), marked as a key record and
// emptied; the caller sets the key fields.
template <class T> std::unique_ptr<T> KeyRecord(TMTable &Table)
{
    // Asking the table for the record, instead of constructing a T here, gives the key the table's
    // actual record class, which may be derived from T.
    std::unique_ptr<TMRecord> r = Table.NewRecord();
    auto *typed = dynamic_cast<T *>(r.get());
    if (!typed)
        RaiseInternalDatabaseError();
    // Ownership moves from r to key only after the cast has succeeded. Until then r still owns the
    // record, so it is freed if the error call throws.
    r.release();
    std::unique_ptr<T> key(typed);
    key->State = 1;
    // NewRecord has already run Clear, which may leave defaults behind. Zeroing removes them, so
    // that a field the caller doesn't set can't influence where the key lands in the index.
    key->ZeroFields();
    return key;
}

// Looks up one record by a complete key. SetKey has to fill every field the index compares, since
// a field left at zero is compared as zero. The methods below use this only with indexes declared
// unique, so at most one record can answer. The key record dies on return; the result is the
// table's own record and must not be deleted by the caller.
template <class T, class Fill> T *FindExact(TMTable &Table, int16_t IndexNo, Fill SetKey)
{
    std::unique_ptr<T> key = KeyRecord<T>(Table);
    SetKey(*key);
    int16_t pos = 0;
    if (!Table.FindInIndex(key.get(), IndexNo, pos))
        return nullptr;
    // pos counts within this index, not within the table's record list, so the record has to be
    // fetched through the same index.
    return static_cast<T *>(Table.Indexes(IndexNo)->Items(pos));
}

// Returns the next record of a run that shares the leading key fields, or nullptr at its end. Set
// FirstCall before the first call and pass the same arguments until nullptr comes back. With index
// entries Lives, Works, Works, Zone, a search for Works starts at position 1, returns 1 and 2,
// then fails the match on Zone and ends. Because the position is a plain index number, inserting,
// deleting or re-keying records during the walk can make it skip or repeat entries.
template <class T, class Fill, class Match>
T *FindNext(TMTable &Table, TMSearchObj &Search, int16_t IndexNo, Fill SetKey, Match Matches)
{
    TMIndex *index = Table.Indexes(IndexNo);
    if (Search.FirstCall) {
        std::unique_ptr<T> key = KeyRecord<T>(Table);
        SetKey(*key);
        int16_t pos = 0;
        // The result is ignored on purpose. SetKey usually fills only the leading fields, so an
        // exact hit isn't expected; what counts is pos, taken as the place where the run would
        // begin. Whether a run exists at all is decided by the match test below.
        Table.FindInIndex(key.get(), IndexNo, pos);
        Search.Position = pos;
        Search.FirstCall = false;
    }
    // The range is tested on each call, as the key may sort behind the last entry, the index may
    // be empty, or it may have shrunk since the previous call.
    if (Search.Position >= 0 && Search.Position < index->Count()) {
        auto *r = static_cast<T *>(index->Items(Search.Position));
        // Equal keys are neighbours in the index, so the first record that doesn't match ends the
        // run and nothing behind it needs to be looked at.
        if (Matches(*r)) {
            // Advance before returning, so that the next call resumes behind this record.
            ++Search.Position;
            return r;
        }
    }
    // Rearms the search object, so it can be used for another search right after nullptr. A caller
    // that leaves its loop early doesn't get here and must set FirstCall itself before reusing the
    // object.
    Search.FirstCall = true;
    return nullptr;
}

// The cast is unchecked and relies on the table holding only records of its own record class, a
// condition AdoptLoadedTable tests for loaded tables.
template <class T> T *RecordAt(const TMTable &Table, int16_t Index) { return static_cast<T *>(Table.Records(Index)); }

// Ignores case, in line with the cfIgnoreCase flag of the name columns. A match test stricter than
// the index order would end a walk at the first name spelled in different case.
bool SameText(const std::string &A, const std::string &B) { return CompareTextUpper(A, B) == 0; }

} // namespace

// ---- loading

void AdoptLoadedTable(TMTable &Loaded, TMTable &Target, TClassRef BaseRecordClass)
{
    // Both conditions are tested before anything is moved, so a refused stream leaves Loaded and
    // Target as they were. The null test must come first because InheritsFrom is called through
    // the pointer.
    if (!Loaded.RecordClass || !Loaded.RecordClass->InheritsFrom(BaseRecordClass) ||
        Loaded.ColumnCount() != Target.ColumnCount())
        throw EStreamError();
    // The columns Target has so far are destroyed, since the loaded ones take their place,
    // including whatever settings were stored with them.
    Target.ColumnList.FreeAll();
    Target.ColumnList.SetCapacity(Loaded.ColumnList.Count());
    for (int16_t i = 0; i < Loaded.ColumnList.Count(); ++i)
        Target.ColumnList.InsertAt(i, Loaded.ColumnList.Data()[i]);
    // The column objects now belong to Target. Emptying the list keeps Loaded from owning them as
    // well; the index list below is handled the same way.
    Loaded.ColumnList.Clear();
    Target.IndexList.SetCapacity(Loaded.IndexList.Count());
    for (int16_t i = 0; i < Loaded.IndexList.Count(); ++i)
        Target.IndexList.InsertAt(i, Loaded.IndexList.Data()[i]);
    Loaded.IndexList.Clear();
    // The record list moves as a whole by its pointer, and Loaded is set to nullptr so that only
    // one table refers to it.
    Target.AllRecords = Loaded.AllRecords;
    Loaded.AllRecords = nullptr;
    Target.ExpressionTypes = std::move(Loaded.ExpressionTypes);
    Target.RejectedRecords = std::move(Loaded.RejectedRecords);
    Target.SetSilent(Loaded.Silent);
    Target.SetNoUndo(Loaded.NoUndo);
    Target.SetTransient(Loaded.Transient);
    // The records still point back to Loaded, which is not their table any more. This has to
    // follow the move of AllRecords, because RecordCount and Records now work on the adopted list.
    for (int16_t i = 0; i < Target.RecordCount(); ++i)
        Target.Records(i)->Table = &Target;
    // Comes last, when the adopted columns and indexes are in place.
    Target.UpdateIndexNames();
}

// Produces the class description of a table class and its stream loader. The loader hands over the
// description of the record class, which ends up as the base class a loaded table's records must
// inherit from. The description stores the class name as text through #Class, so renaming a class
// changes that text too.
#define ORV_GRAMMAR_TABLE_CLASS(Class, RecordClass)                                                                    \
    const TMBaseClass Class::ClassInfo(#Class, &TMTable::ClassInfo, &Class::Load);                                    \
    TMBase *Class::Load(TStream &Stream, TMBase *Owner, bool HeaderOnly)                                               \
    {                                                                                                                  \
        return LoadGrammarTable<Class>(Stream, Owner, HeaderOnly, &RecordClass::ClassInfo);                           \
    }

// One line per table class, paired with the class of its records. A wrong pairing would still
// compile, as both descriptions have the same type.
ORV_GRAMMAR_TABLE_CLASS(TIntOFTypes, TIntOFType)
ORV_GRAMMAR_TABLE_CLASS(TIntRoles, TIntRole)
ORV_GRAMMAR_TABLE_CLASS(TIntExpRels, TIntExpRel)
ORV_GRAMMAR_TABLE_CLASS(TIntExpParts, TIntExpPart)
ORV_GRAMMAR_TABLE_CLASS(TIntSubstRules, TIntSubstRule)
ORV_GRAMMAR_TABLE_CLASS(TIntPopulation, TIntPopulationPart)
ORV_GRAMMAR_TABLE_CLASS(TIntUCs, TIntUC)
ORV_GRAMMAR_TABLE_CLASS(TIntUCParts, TIntUCPart)
ORV_GRAMMAR_TABLE_CLASS(TIntMRCs, TIntMRC)
ORV_GRAMMAR_TABLE_CLASS(TIntMRCParts, TIntMRCPart)
ORV_GRAMMAR_TABLE_CLASS(TIntSCs, TIntSC)
ORV_GRAMMAR_TABLE_CLASS(TIntSCParts, TIntSCPart)
ORV_GRAMMAR_TABLE_CLASS(TIntVCs, TIntVC)
ORV_GRAMMAR_TABLE_CLASS(TIntVCParts, TIntVCPart)
ORV_GRAMMAR_TABLE_CLASS(TIntOpenExps, TIntOpenExpPart)
ORV_GRAMMAR_TABLE_CLASS(TIntExpCacheItems, TIntExpCacheItem)
ORV_GRAMMAR_TABLE_CLASS(TIntRegistry, TIntRegistryEntry)

void RegisterGrammarClasses()
{
    // The order is part of the numbering: record class first, then its table class, in table
    // order. New classes belong at the end, as an insertion would shift the number of everything
    // behind it.
    const TClassRef classes[] = {
        &TIntOFType::ClassInfo,        &TIntOFTypes::ClassInfo,      &TIntRole::ClassInfo,
        &TIntRoles::ClassInfo,         &TIntExpRel::ClassInfo,       &TIntExpRels::ClassInfo,
        &TIntExpPart::ClassInfo,       &TIntExpParts::ClassInfo,     &TIntSubstRule::ClassInfo,
        &TIntSubstRules::ClassInfo,    &TIntPopulationPart::ClassInfo, &TIntPopulation::ClassInfo,
        &TIntUC::ClassInfo,            &TIntUCs::ClassInfo,          &TIntUCPart::ClassInfo,
        &TIntUCParts::ClassInfo,       &TIntMRC::ClassInfo,          &TIntMRCs::ClassInfo,
        &TIntMRCPart::ClassInfo,       &TIntMRCParts::ClassInfo,     &TIntSC::ClassInfo,
        &TIntSCs::ClassInfo,           &TIntSCPart::ClassInfo,       &TIntSCParts::ClassInfo,
        &TIntVC::ClassInfo,            &TIntVCs::ClassInfo,          &TIntVCPart::ClassInfo,
        &TIntVCParts::ClassInfo,       &TIntOpenExpPart::ClassInfo,  &TIntOpenExps::ClassInfo,
        &TIntExpCacheItem::ClassInfo,  &TIntExpCacheItems::ClassInfo, &TIntRegistryEntry::ClassInfo,
        &TIntRegistry::ClassInfo,
    };
    // The 34 classes get consecutive numbers: TIntOFType 21002, TIntOFTypes 21003, and so on up to
    // TIntRegistry with 21035. Record classes therefore have even numbers and table classes odd
    // ones.
    int16_t id = 21002;
    for (TClassRef c : classes)
        ClassTypes->Register(c, id++);
}

// ---- table 0 "OTFT"

TIntOFTypes::TIntOFTypes(int16_t ANumber, const std::string &AName, TMDataBase *ADatabase, TClassRef ARecordClass)
    : TMTable(ANumber, AName, ADatabase, ARecordClass)
{
    // Status and SyncLink are bookkeeping columns, hidden, unlisted and read-only, so they don't
    // show up for editing like the others.
    AddColumns(*this, {
                          {"OTFT Name", nullptr, 20, 40, R | IC},
                          {"Alias", nullptr, 20, 40, IC},
                          {"Type", nullptr, 1, 1, R},
                          {"Derivable?", nullptr, 3, 3, 0},
                          {"Subtype?", nullptr, 3, 3, 0},
                          {"Data Type", nullptr, 20, 40, IC},
                          {"Length", nullptr, 3, 3, 0},
                          {"Scale", nullptr, 3, 3, 0},
                          {"Reducable?", nullptr, 3, 3, RO | GRO},
                          {"Reduce!", nullptr, 3, 3, 0},
                          {"Comment", nullptr, 40, 255, NL},
                          {"Status", nullptr, 3, 3, RO | NV | NL},
                          {"SyncLink", nullptr, 9, 9, RO | NV | NL | GRO},
                      });
}

// Key 0 serves FindByName and key 1 FindBySyncLink. Both are unique, which is why these look-ups
// need no search object.
void TIntOFTypes::CreateIndexes() { AddIndexes(*this, {{"Name", true, true}, {"SyncLink", true, false}}); }

TIntOFType *TIntOFTypes::GetOFType(int16_t Index) const { return RecordAt<TIntOFType>(*this, Index); }

TIntOFType *TIntOFTypes::FindByName(const std::string &Name)
{
    // The name passes through CutString with limit 60 before it is compared; the name look-ups of
    // the other tables apply the same limit, so a name is treated alike everywhere.
    return FindExact<TIntOFType>(*this, 0, [&](TIntOFType &k) { k.Name = CutString(Name, 60); });
}

TIntOFType *TIntOFTypes::FindBySyncLink(int32_t Link)
{
    return FindExact<TIntOFType>(*this, 1, [&](TIntOFType &k) { k.SyncLink = Link; });
}

// ---- table 1 "Role"

TIntRoles::TIntRoles(int16_t ANumber, const std::string &AName, TMDataBase *ADatabase, TClassRef ARecordClass)
    : TMTable(ANumber, AName, ADatabase, ARecordClass)
{
    AddColumns(*this, {
                          {"Role No.", nullptr, 5, 11, R | RO},
                          {"Part of FT", nullptr, 20, 40, R | IC},
                          {"Played by OT", nullptr, 20, 40, R | IC},
                          {"Column Fix", nullptr, 25, 40, IC},
                          {"Column Fix Type", nullptr, 6, 7, 0},
                          {"Original OT", nullptr, 25, 40, RO | GRO | IC},
                          {"Optional?", nullptr, 3, 3, GRO},
                          {"Groupable?", nullptr, 3, 3, RO | GRO},
                          {"Group!", nullptr, 3, 3, 0},
                          {"Lexicalize!", nullptr, 3, 3, RO | GRO},
                          {"Comment", nullptr, 40, 255, NL},
                          {"Status", nullptr, 3, 3, RO | NV | NL},
                          {"SyncLink", nullptr, 9, 9, RO | NV | NL | GRO},
                          {"Is Subtype Role ?", nullptr, 3, 3, RO},
                      });
}

void TIntRoles::CreateIndexes()
{
    // Keys 0 and 3 identify a single role and are used by FindExact. Keys 1, 2 and 4 group roles
    // by fact type and player, by player, and by fact type; they aren't unique, as several roles
    // can share those names.
    AddIndexes(*this, {{"Role", true, true},
                       {"Part Of, Played By, Role", false, false},
                       {"Played By, Role", false, true},
                       {"SyncLink", true, false},
                       {"Part Of, Role", false, true}});
}

TIntRole *TIntRoles::GetRole(int16_t Index) const { return RecordAt<TIntRole>(*this, Index); }

TIntRole *TIntRoles::FindByNumber(int32_t RoleNumber)
{
    return FindExact<TIntRole>(*this, 0, [&](TIntRole &k) { k.RoleNo = RoleNumber; });
}

TIntRole *TIntRoles::FindBySyncLink(int32_t Link)
{
    return FindExact<TIntRole>(*this, 3, [&](TIntRole &k) { k.SyncLink = Link; });
}

TIntRole *TIntRoles::FindNextOfFactType(TMSearchObj &Search, const std::string &FactTypeName)
{
    // Shortened once and used for both the key and the match test. If only the key were shortened,
    // an overlong name could find its starting place and then match nothing.
    const std::string name = CutString(FactTypeName, 60);
    return FindNext<TIntRole>(
        *this, Search, 4, [&](TIntRole &k) { k.PartOfFT = name; },
        [&](const TIntRole &r) { return SameText(r.PartOfFT, name); });
}

TIntRole *TIntRoles::FindNextPlayedBy(TMSearchObj &Search, const std::string &ObjectTypeName)
{
    const std::string name = CutString(ObjectTypeName, 60);
    return FindNext<TIntRole>(
        *this, Search, 2, [&](TIntRole &k) { k.PlayedByOT = name; },
        [&](const TIntRole &r) { return SameText(r.PlayedByOT, name); });
}

// Walks the roles one object type plays in one fact type. There can be more than one, for example
// when a fact type relates an object type to itself, hence a walk and not a single look-up.
TIntRole *TIntRoles::FindNextOfFactTypePlayedBy(TMSearchObj &Search, const std::string &FactTypeName,
                                                const std::string &ObjectTypeName)
{
    const std::string fact = CutString(FactTypeName, 60);
    const std::string player = CutString(ObjectTypeName, 60);
    return FindNext<TIntRole>(
        *this, Search, 1,
        [&](TIntRole &k) {
            // Both names lead key 1, so the matching roles form one unbroken run; the role number
            // behind them stays zero.
            k.PartOfFT = fact;
            k.PlayedByOT = player;
        },
        [&](const TIntRole &r) { return SameText(r.PartOfFT, fact) && SameText(r.PlayedByOT, player); });
}

// ---- table 2 "Expression"

TIntExpRels::TIntExpRels(int16_t ANumber, const std::string &AName, TMDataBase *ADatabase, TClassRef ARecordClass)
    : TMTable(ANumber, AName, ADatabase, ARecordClass)
{
    AddColumns(*this, {
                          {"Exp Code", nullptr, 6, 6, R},
                          {"OTFT", nullptr, 25, 40, R | IC},
                          {"Derivable?", nullptr, 3, 3, RO},
                      });
}

// Key 0 finds an expression by its code; key 1 collects the expressions of one object or fact
// type, of which there may be several.
void TIntExpRels::CreateIndexes() { AddIndexes(*this, {{"Exp", true, true}, {"OTFT, Exp", false, true}}); }

TIntExpRel *TIntExpRels::GetExpRel(int16_t Index) const { return RecordAt<TIntExpRel>(*this, Index); }

TIntExpRel *TIntExpRels::FindByCode(uint16_t ExpCode)
{
    return FindExact<TIntExpRel>(*this, 0, [&](TIntExpRel &k) { k.Code = ExpCode; });
}

TIntExpRel *TIntExpRels::FindNextOfOFType(TMSearchObj &Search, const std::string &Name)
{
    const std::string name = CutString(Name, 60);
    return FindNext<TIntExpRel>(
        *this, Search, 1, [&](TIntExpRel &k) { k.OFType = name; },
        [&](const TIntExpRel &r) { return SameText(r.OFType, name); });
}

// ---- table 3 "Expression Part"

TIntExpParts::TIntExpParts(int16_t ANumber, const std::string &AName, TMDataBase *ADatabase, TClassRef ARecordClass)
    : TMTable(ANumber, AName, ADatabase, ARecordClass)
{
    AddColumns(*this, {
                          {"Exp", nullptr, 6, 6, R},
                          {"Exp Part No.", nullptr, 3, 3, R},
                          {"Role", nullptr, 5, 11, 0},
                          {"Text", nullptr, 40, 80, 0},
                      });
}

void TIntExpParts::CreateIndexes()
{
    // Three orders for three questions: the parts of an expression in part order, the parts that
    // refer to a role, and the parts of one expression that refer to one role. Only the first is
    // unique, since a role may occur more than once in an expression.
    AddIndexes(*this, {{"Exp, Part", true, true}, {"Role, Exp", false, true}, {"Exp, Role", false, false}});
}

TIntExpPart *TIntExpParts::GetExpPart(int16_t Index) const { return RecordAt<TIntExpPart>(*this, Index); }

TIntExpPart *TIntExpParts::FindByPart(uint16_t ExpCode, uint8_t PartNo)
{
    return FindExact<TIntExpPart>(*this, 0, [&](TIntExpPart &k) {
        k.Code = ExpCode;
        k.PartNo = PartNo;
    });
}

// Sets just the first field of key 0. PartNo stays zero, the lowest value of its unsigned type, so
// the walk begins at the first part and delivers the parts in ascending number, as needed to put
// the expression text together.
TIntExpPart *TIntExpParts::FindNextOfExpression(TMSearchObj &Search, uint16_t ExpCode)
{
    return FindNext<TIntExpPart>(
        *this, Search, 0, [&](TIntExpPart &k) { k.Code = ExpCode; },
        [&](const TIntExpPart &r) { return r.Code == ExpCode; });
}

TIntExpPart *TIntExpParts::FindNextOfRole(TMSearchObj &Search, int32_t RoleNumber)
{
    return FindNext<TIntExpPart>(
        *this, Search, 1, [&](TIntExpPart &k) { k.Role = RoleNumber; },
        [&](const TIntExpPart &r) { return r.Role == RoleNumber; });
}

// Uses key 2 and not key 0, where parts of the same role could be separated by other parts and the
// walk would stop at the first gap.
TIntExpPart *TIntExpParts::FindNextOfExpressionAndRole(TMSearchObj &Search, uint16_t ExpCode, int32_t RoleNumber)
{
    return FindNext<TIntExpPart>(
        *this, Search, 2,
        [&](TIntExpPart &k) {
            k.Code = ExpCode;
            k.Role = RoleNumber;
        },
        [&](const TIntExpPart &r) { return r.Code == ExpCode && r.Role == RoleNumber; });
}

// ---- table 4 "Substitution"

TIntSubstRules::TIntSubstRules(int16_t ANumber, const std::string &AName, TMDataBase *ADatabase,
                               TClassRef ARecordClass)
    : TMTable(ANumber, AName, ADatabase, ARecordClass)
{
    AddColumns(*this, {
                          {"Exp", nullptr, 6, 6, R},
                          {"Non-lex Role", nullptr, 5, 11, R},
                          {"OTE Exp", nullptr, 6, 6, R},
                      });
}

void TIntSubstRules::CreateIndexes()
{
    // The full triple is unique, so one role of an expression can have several rules as long as
    // their OTE codes differ. The other two keys open the same rules from the OTE side and from
    // the role side.
    AddIndexes(*this,
               {{"Exp, Non-lex. Role, OTE", true, true}, {"OTE", false, true}, {"Non-lex Role, OTE", false, true}});
}

TIntSubstRule *TIntSubstRules::GetSubstRule(int16_t Index) const { return RecordAt<TIntSubstRule>(*this, Index); }

// All three fields are set, so this answers whether exactly this rule exists. Use
// FindNextOfExpressionAndRole when the OTE code is not known.
TIntSubstRule *TIntSubstRules::Find(uint16_t ExpCode, int32_t RoleNumber, uint16_t OTECode)
{
    return FindExact<TIntSubstRule>(*this, 0, [&](TIntSubstRule &k) {
        k.Code = ExpCode;
        k.Role = RoleNumber;
        k.OTECode = OTECode;
    });
}

// Shares key 0 with Find but leaves OTECode at zero, and so runs through the rules that differ
// only in that code.
TIntSubstRule *TIntSubstRules::FindNextOfExpressionAndRole(TMSearchObj &Search, uint16_t ExpCode, int32_t RoleNumber)
{
    return FindNext<TIntSubstRule>(
        *this, Search, 0,
        [&](TIntSubstRule &k) {
            k.Code = ExpCode;
            k.Role = RoleNumber;
        },
        [&](const TIntSubstRule &r) { return r.Code == ExpCode && r.Role == RoleNumber; });
}

TIntSubstRule *TIntSubstRules::FindNextOfOTE(TMSearchObj &Search, uint16_t OTECode)
{
    return FindNext<TIntSubstRule>(
        *this, Search, 1, [&](TIntSubstRule &k) { k.OTECode = OTECode; },
        [&](const TIntSubstRule &r) { return r.OTECode == OTECode; });
}

// Needs key 2, because in key 0 the role comes after the expression code and the rules of one role
// are scattered.
TIntSubstRule *TIntSubstRules::FindNextOfRole(TMSearchObj &Search, int32_t RoleNumber)
{
    return FindNext<TIntSubstRule>(
        *this, Search, 2, [&](TIntSubstRule &k) { k.Role = RoleNumber; },
        [&](const TIntSubstRule &r) { return r.Role == RoleNumber; });
}

// ---- table 5 "Population"

TIntPopulation::TIntPopulation(int16_t ANumber, const std::string &AName, TMDataBase *ADatabase,
                               TClassRef ARecordClass)
    : TMTable(ANumber, AName, ADatabase, ARecordClass)
{
    AddColumns(*this, {
                          {"Role", nullptr, 5, 11, R},
                          {"Tuple No.", nullptr, 5, 5, R},
                          {"Ref Tuple No.", nullptr, 5, 5, 0},
                          {"Label", nullptr, 40, 80, 0},
                      });
}

void TIntPopulation::CreateIndexes()
{
    // Key 0 allows one entry per role and tuple number. Key 1 is not unique, because several
    // tuples of a role may refer to the same tuple.
    AddIndexes(*this, {{"Role, Tuple", true, true}, {"Role, Ref. Tuple", false, true}});
}

TIntPopulationPart *TIntPopulation::GetPopulationPart(int16_t Index) const
{
    return RecordAt<TIntPopulationPart>(*this, Index);
}

TIntPopulationPart *TIntPopulation::FindByRoleAndTuple(int32_t RoleNumber, uint16_t TupleNo)
{
    return FindExact<TIntPopulationPart>(*this, 0, [&](TIntPopulationPart &k) {
        k.Role = RoleNumber;
        k.TupleNo = TupleNo;
    });
}

// Delivers the population of a role ordered by tuple number, because key 0 continues with that
// number after the role.
TIntPopulationPart *TIntPopulation::FindNextOfRole(TMSearchObj &Search, int32_t RoleNumber)
{
    return FindNext<TIntPopulationPart>(
        *this, Search, 0, [&](TIntPopulationPart &k) { k.Role = RoleNumber; },
        [&](const TIntPopulationPart &r) { return r.Role == RoleNumber; });
}

// The reverse direction of a reference: finds the tuples of this role that refer to RefTupleNo.
// Both fields are tested, or the walk would run on into the role's next reference number.
TIntPopulationPart *TIntPopulation::FindNextOfRoleAndRefTuple(TMSearchObj &Search, int32_t RoleNumber,
                                                              uint16_t RefTupleNo)
{
    return FindNext<TIntPopulationPart>(
        *this, Search, 1,
        [&](TIntPopulationPart &k) {
            k.Role = RoleNumber;
            k.RefTupleNo = RefTupleNo;
        },
        [&](const TIntPopulationPart &r) { return r.Role == RoleNumber && r.RefTupleNo == RefTupleNo; });
}

// ---- table 6 "UC"

TIntUCs::TIntUCs(int16_t ANumber, const std::string &AName, TMDataBase *ADatabase, TClassRef ARecordClass)
    : TMTable(ANumber, AName, ADatabase, ARecordClass)
{
    AddColumns(*this, {
                          {"UC No.", nullptr, 5, 5, R},
                          {"Primary?", nullptr, 3, 3, R},
                          {"IntraUC", nullptr, 3, 3, NV},
                          {"Comment", nullptr, 40, 255, NL},
                      });
}

// This table holds one record per constraint; the roles it covers are separate records in
// TIntUCParts, linked by UCNo.
void TIntUCs::CreateIndexes() { AddIndexes(*this, {{"UC", true, true}}); }

TIntUC *TIntUCs::GetUC(int16_t Index) const { return RecordAt<TIntUC>(*this, Index); }

TIntUC *TIntUCs::FindByNumber(uint16_t UCNo)
{
    return FindExact<TIntUC>(*this, 0, [&](TIntUC &k) { k.UCNo = UCNo; });
}

// ---- table 7 "UC for Role(s)"

TIntUCParts::TIntUCParts(int16_t ANumber, const std::string &AName, TMDataBase *ADatabase, TClassRef ARecordClass)
    : TMTable(ANumber, AName, ADatabase, ARecordClass)
{
    AddColumns(*this, {
                          {"UC", nullptr, 5, 5, R},
                          {"Role", nullptr, 5, 11, R},
                      });
}

// The pair is unique, so a role is listed once per constraint. The second key gives the opposite
// view, the constraints a role takes part in.
void TIntUCParts::CreateIndexes() { AddIndexes(*this, {{"UC, Role", true, true}, {"Role", false, true}}); }

TIntUCPart *TIntUCParts::GetUCPart(int16_t Index) const { return RecordAt<TIntUCPart>(*this, Index); }

TIntUCPart *TIntUCParts::Find(uint16_t UCNo, int32_t RoleNumber)
{
    return FindExact<TIntUCPart>(*this, 0, [&](TIntUCPart &k) {
        k.UCNo = UCNo;
        k.Role = RoleNumber;
    });
}

// The role number is left out of the key, so a constraint over roles 4, 7 and 9 yields three
// records, in that order, and then nullptr.
TIntUCPart *TIntUCParts::FindNextOfUC(TMSearchObj &Search, uint16_t UCNo)
{
    return FindNext<TIntUCPart>(
        *this, Search, 0, [&](TIntUCPart &k) { k.UCNo = UCNo; },
        [&](const TIntUCPart &r) { return r.UCNo == UCNo; });
}

TIntUCPart *TIntUCParts::FindNextOfRole(TMSearchObj &Search, int32_t RoleNumber)
{
    return FindNext<TIntUCPart>(
        *this, Search, 1, [&](TIntUCPart &k) { k.Role = RoleNumber; },
        [&](const TIntUCPart &r) { return r.Role == RoleNumber; });
}

// ---- table 8 "TC"

TIntMRCs::TIntMRCs(int16_t ANumber, const std::string &AName, TMDataBase *ADatabase, TClassRef ARecordClass)
    : TMTable(ANumber, AName, ADatabase, ARecordClass)
{
    AddColumns(*this, {
                          {"TC No.", nullptr, 5, 5, R},
                          {"Comment", nullptr, 40, 255, NL},
                      });
}

void TIntMRCs::CreateIndexes() { AddIndexes(*this, {{"TC", true, true}}); }

TIntMRC *TIntMRCs::GetMRC(int16_t Index) const { return RecordAt<TIntMRC>(*this, Index); }

TIntMRC *TIntMRCs::FindByNumber(uint16_t TCNo)
{
    return FindExact<TIntMRC>(*this, 0, [&](TIntMRC &k) { k.TCNo = TCNo; });
}

// ---- table 9 "TC for Role(s)"

TIntMRCParts::TIntMRCParts(int16_t ANumber, const std::string &AName, TMDataBase *ADatabase, TClassRef ARecordClass)
    : TMTable(ANumber, AName, ADatabase, ARecordClass)
{
    AddColumns(*this, {
                          {"TC", nullptr, 5, 5, R},
                          {"Non-lex Role", nullptr, 5, 11, R},
                      });
}

// Same layout as TIntUCParts: the pair identifies a record, and the role alone leads from a role
// back to its constraints.
void TIntMRCParts::CreateIndexes() { AddIndexes(*this, {{"TC, Role", true, true}, {"Role", false, true}}); }

TIntMRCPart *TIntMRCParts::GetMRCPart(int16_t Index) const { return RecordAt<TIntMRCPart>(*this, Index); }

TIntMRCPart *TIntMRCParts::Find(uint16_t TCNo, int32_t RoleNumber)
{
    return FindExact<TIntMRCPart>(*this, 0, [&](TIntMRCPart &k) {
        k.TCNo = TCNo;
        k.Role = RoleNumber;
    });
}

TIntMRCPart *TIntMRCParts::FindNextOfMRC(TMSearchObj &Search, uint16_t TCNo)
{
    return FindNext<TIntMRCPart>(
        *this, Search, 0, [&](TIntMRCPart &k) { k.TCNo = TCNo; },
        [&](const TIntMRCPart &r) { return r.TCNo == TCNo; });
}

TIntMRCPart *TIntMRCParts::FindNextOfRole(TMSearchObj &Search, int32_t RoleNumber)
{
    return FindNext<TIntMRCPart>(
        *this, Search, 1, [&](TIntMRCPart &k) { k.Role = RoleNumber; },
        [&](const TIntMRCPart &r) { return r.Role == RoleNumber; });
}

// ---- table 10 "SC"

TIntSCs::TIntSCs(int16_t ANumber, const std::string &AName, TMDataBase *ADatabase, TClassRef ARecordClass)
    : TMTable(ANumber, AName, ADatabase, ARecordClass)
{
    AddColumns(*this, {
                          {"SC No.", nullptr, 5, 5, R},
                          {"Comment", nullptr, 40, 255, NL},
                      });
}

void TIntSCs::CreateIndexes() { AddIndexes(*this, {{"SC", true, true}}); }

TIntSC *TIntSCs::GetSC(int16_t Index) const { return RecordAt<TIntSC>(*this, Index); }

TIntSC *TIntSCs::FindByNumber(uint16_t SCNo)
{
    return FindExact<TIntSC>(*this, 0, [&](TIntSC &k) { k.SCNo = SCNo; });
}

// ---- table 11 "SC for Roles"

TIntSCParts::TIntSCParts(int16_t ANumber, const std::string &AName, TMDataBase *ADatabase, TClassRef ARecordClass)
    : TMTable(ANumber, AName, ADatabase, ARecordClass)
{
    AddColumns(*this, {
                          {"SC", nullptr, 5, 5, R},
                          {"From Role", nullptr, 5, 11, R},
                          {"To Role", nullptr, 5, 11, R},
                      });
}

void TIntSCParts::CreateIndexes()
{
    // Key 0 is unique over all three fields, so within one SC a from-role can be paired with
    // several to-roles. Key 1 serves the search by to-role and lists equal ones side by side.
    AddIndexes(*this, {{"SC, From Role, To Role", true, true}, {"SC, To Role", false, true}});
}

TIntSCPart *TIntSCParts::GetSCPart(int16_t Index) const { return RecordAt<TIntSCPart>(*this, Index); }

// Sets two of the three fields of key 0. With entries (1,5,6), (2,3,4), (2,3,9), (2,7,8), a search
// for SC 2 and from-role 3 returns the second and third entry and stops at from-role 7.
TIntSCPart *TIntSCParts::FindNextOfSCAndFromRole(TMSearchObj &Search, uint16_t SCNo, int32_t FromRole)
{
    return FindNext<TIntSCPart>(
        *this, Search, 0,
        [&](TIntSCPart &k) {
            k.SCNo = SCNo;
            k.FromRole = FromRole;
        },
        [&](const TIntSCPart &r) { return r.SCNo == SCNo && r.FromRole == FromRole; });
}

TIntSCPart *TIntSCParts::FindNextOfSCAndToRole(TMSearchObj &Search, uint16_t SCNo, int32_t ToRole)
{
    return FindNext<TIntSCPart>(
        *this, Search, 1,
        [&](TIntSCPart &k) {
            k.SCNo = SCNo;
            k.ToRole = ToRole;
        },
        [&](const TIntSCPart &r) { return r.SCNo == SCNo && r.ToRole == ToRole; });
}

// Same index as FindNextOfSCAndFromRole, but only the first field is set. On the four entries
// given there, SC 2 returns the last three, and the walk ends because the position reaches Count.
TIntSCPart *TIntSCParts::FindNextOfSC(TMSearchObj &Search, uint16_t SCNo)
{
    return FindNext<TIntSCPart>(
        *this, Search, 0, [&](TIntSCPart &k) { k.SCNo = SCNo; },
        [&](const TIntSCPart &r) { return r.SCNo == SCNo; });
}

// ---- table 12 "VC"

TIntVCs::TIntVCs(int16_t ANumber, const std::string &AName, TMDataBase *ADatabase, TClassRef ARecordClass)
    : TMTable(ANumber, AName, ADatabase, ARecordClass)
{
    AddColumns(*this, {
                          {"VC No.", nullptr, 5, 5, R},
                          {"LOT", nullptr, 20, 40, R | IC},
                          {"Comment", nullptr, 40, 255, NL},
                      });
}

// LOT is unique too, so a label type has at most one VC, and FindByLabelType can be an exact
// look-up.
void TIntVCs::CreateIndexes() { AddIndexes(*this, {{"VC", true, true}, {"LOT", true, true}}); }

TIntVC *TIntVCs::GetVC(int16_t Index) const { return RecordAt<TIntVC>(*this, Index); }

TIntVC *TIntVCs::FindByNumber(uint16_t VCNo)
{
    return FindExact<TIntVC>(*this, 0, [&](TIntVC &k) { k.VCNo = VCNo; });
}

TIntVC *TIntVCs::FindByLabelType(const std::string &Name)
{
    return FindExact<TIntVC>(*this, 1, [&](TIntVC &k) { k.LOT = CutString(Name, 60); });
}

// ---- table 13 "VC Value(s)"

TIntVCParts::TIntVCParts(int16_t ANumber, const std::string &AName, TMDataBase *ADatabase, TClassRef ARecordClass)
    : TMTable(ANumber, AName, ADatabase, ARecordClass)
{
    AddColumns(*this, {
                          {"VC", nullptr, 5, 5, R},
                          {"Label", nullptr, 40, 80, R},
                      });
}

void TIntVCParts::CreateIndexes() { AddIndexes(*this, {{"VC, Label", true, true}}); }

TIntVCPart *TIntVCParts::GetVCPart(int16_t Index) const { return RecordAt<TIntVCPart>(*this, Index); }

// The label stays empty in the key, so the values of the VC come in label order from the first one
// on.
TIntVCPart *TIntVCParts::FindNextOfVC(TMSearchObj &Search, uint16_t VCNo)
{
    return FindNext<TIntVCPart>(
        *this, Search, 0, [&](TIntVCPart &k) { k.VCNo = VCNo; },
        [&](const TIntVCPart &r) { return r.VCNo == VCNo; });
}

// ---- table 14 "Open Expression Table"

TIntOpenExps::TIntOpenExps(int16_t ANumber, const std::string &AName, TMDataBase *ADatabase, TClassRef ARecordClass)
    : TMTable(ANumber, AName, ADatabase, ARecordClass)
{
    // Here the column name and its caption differ in several lines; where the caption is nullptr,
    // as for Pasted, AddColumns uses the name for both.
    AddColumns(*this, {
                          {"Record number", "Record no.", 5, 5, NL},
                          {"Parent record number", "Par. rec. no.", 5, 5, NL},
                          {"Variable number", "Var. no,.", 5, 5, NL},
                          {"Expression code", "Exp. code", 6, 6, NL},
                          {"Automatic qualify", "Auto. qual.", 3, 3, NL},
                          {"Pasted", nullptr, 3, 3, NL},
                          {"Objecttype/facttype", nullptr, 25, 40, NL | IC},
                          {"Tuple number", "Tuple no.", 5, 5, NL},
                          {"Role", nullptr, 5, 11, NL},
                          {"Text", nullptr, 80, 255, NL},
                          {"Fulltext", nullptr, 80, 255, NL},
                          {"Qualified", nullptr, 3, 3, NL},
                          {"StartOfExp", nullptr, 3, 3, NL},
                      });
}

void TIntOpenExps::CreateIndexes()
{
    // The records form a tree through the parent record number. Key 1 is unique, so the children
    // of one parent are told apart by their variable number.
    AddIndexes(*this, {{"Record", true, true}, {"Parent Record, Variable", true, true}});
}

TIntOpenExpPart *TIntOpenExps::GetOpenExpPart(int16_t Index) const { return RecordAt<TIntOpenExpPart>(*this, Index); }

TIntOpenExpPart *TIntOpenExps::FindByRecordNumber(uint16_t RecNo)
{
    return FindExact<TIntOpenExpPart>(*this, 0, [&](TIntOpenExpPart &k) { k.RecordNo = RecNo; });
}

TIntOpenExpPart *TIntOpenExps::FindByParentAndVariable(uint16_t ParentRecNo, uint16_t VariableNo)
{
    return FindExact<TIntOpenExpPart>(*this, 1, [&](TIntOpenExpPart &k) {
        k.ParentRecordNo = ParentRecNo;
        k.VariableNo = VariableNo;
    });
}

// Uses the unique key 1 with only its first field set. VariableNo stays zero, so the children are
// returned in ascending variable number.
TIntOpenExpPart *TIntOpenExps::FindNextOfParent(TMSearchObj &Search, uint16_t ParentRecNo)
{
    return FindNext<TIntOpenExpPart>(
        *this, Search, 1, [&](TIntOpenExpPart &k) { k.ParentRecordNo = ParentRecNo; },
        [&](const TIntOpenExpPart &r) { return r.ParentRecordNo == ParentRecNo; });
}

// ---- table 15 "Expression Cache Table"

TIntExpCacheItems::TIntExpCacheItems(int16_t ANumber, const std::string &AName, TMDataBase *ADatabase,
                                     TClassRef ARecordClass)
    : TMTable(ANumber, AName, ADatabase, ARecordClass)
{
    AddColumns(*this, {
                          {"Expression code", "Exp", 6, 6, R | NL},
                          {"Expression Level", "Exp Level", 3, 0, R | NL},
                          {"Expression type", "Exp type", 5, 0, R | NL},
                      });
}

// A single unique key over the full combination; the same expression code can be cached several
// times with different levels or types.
void TIntExpCacheItems::CreateIndexes() { AddIndexes(*this, {{"Code, Level, Type", true, false}}); }

// All three values have to agree. A nullptr means that this combination has no entry, even if the
// code is present at another level.
TIntExpCacheItem *TIntExpCacheItems::Find(uint16_t ExpCode, uint8_t Level, uint16_t ExpType)
{
    return FindExact<TIntExpCacheItem>(*this, 0, [&](TIntExpCacheItem &k) {
        k.Code = ExpCode;
        k.Level = Level;
        k.ExpType = ExpType;
    });
}

// ---- table 16 "Registry Table"

TIntRegistry::TIntRegistry(int16_t ANumber, const std::string &AName, TMDataBase *ADatabase, TClassRef ARecordClass)
    : TMTable(ANumber, AName, ADatabase, ARecordClass)
{
    // Name and value pairs, both kept out of view by NV and NL. Only the name is required, so an
    // entry may have an empty value.
    AddColumns(*this, {
                          {"Entry Name", "Name", 40, 80, R | NV | NL},
                          {"Entry Value", "Value", 40, 255, NV | NL},
                      });
}

void TIntRegistry::CreateIndexes() { AddIndexes(*this, {{"Entry Name", true, false}}); }

TIntRegistryEntry *TIntRegistry::FindByName(const std::string &EntryName)
{
    // The limit is 255 here, not the 60 used for names of types.
    return FindExact<TIntRegistryEntry>(*this, 0,
                                        [&](TIntRegistryEntry &k) { k.EntryName = CutString(EntryName, 255); });
}

// ---- roles view

TIntRole *TIntRolesView::FindRole(int32_t RoleNumber)
{
    // A view can be attached to another kind of table, or to none. In both cases the cast gives
    // nullptr and the result is the same as for an unknown role number, so callers can't tell
    // these cases apart.
    auto *roles = dynamic_cast<TIntRoles *>(BaseTable());
    return roles ? roles->FindByNumber(RoleNumber) : nullptr;
}
