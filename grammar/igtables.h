#pragma once
// The base table classes of the grammar: each defines its table's columns in its constructor,
// knows its table's indexes (added by the grammar database after the table exists) and offers
// typed look-ups. Look-ups return records owned by the table; nil means none.
//
// Exact look-ups (Find…) build a key record, search the named index once and free the key.
// Walking look-ups (FindNext…) take a search object owned by the caller: reset it, then call the
// same method with the same key values until it returns nil, after which the object is ready for
// the next walk. A walk abandoned early must be reset before the object serves another key.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/mdbtable.h"
#include "engine/mdbview.h"
#include "grammar/igrecords.h"

class TMDataBase;

// Moves what TMTable::Load read into Target, a grammar table made for the same number, name,
// database and record class: its columns replace Target's own, its indexes, records and flags
// become Target's. A record class outside BaseRecordClass's family, or another column count,
// raises EStreamError.
void AdoptLoadedTable(TMTable &Loaded, TMTable &Target, TClassRef BaseRecordClass);

// The loading constructor of a grammar table class T (also of descendants).
template <class T> TMBase *LoadGrammarTable(TStream &Stream, TMBase *Owner, bool HeaderOnly, TClassRef BaseRecordClass)
{
    std::unique_ptr<TMBase> loaded(TMTable::Load(Stream, Owner, HeaderOnly));
    auto &plain = static_cast<TMTable &>(*loaded);
    auto table = std::make_unique<T>(plain.Number, plain.Name, plain.Database, plain.RecordClass);
    AdoptLoadedTable(plain, *table, BaseRecordClass);
    return table.release();
}

#define ORV_GRAMMAR_TABLE_MEMBERS(Class)                                                                              \
public:                                                                                                                \
    static const TMBaseClass ClassInfo;                                                                                \
    TClassRef ClassType() const override { return &ClassInfo; }                                                        \
    /* Defines the table's columns; the name is cut to 60 characters. */                                              \
    Class(int16_t ANumber, const std::string &AName, TMDataBase *ADatabase, TClassRef ARecordClass);                   \
    static TMBase *Load(TStream &Stream, TMBase *Owner, bool HeaderOnly);                                              \
    /* Adds the table's indexes, index 0 first. */                                                                    \
    void CreateIndexes();

// Table 0 "OTFT". Indexes: 0 "Name" (name, case-insensitive), 1 "SyncLink" (descending).
class TIntOFTypes : public TMTable {
    ORV_GRAMMAR_TABLE_MEMBERS(TIntOFTypes)
    TIntOFType *GetOFType(int16_t Index) const;
    TIntOFType *FindByName(const std::string &Name);
    TIntOFType *FindBySyncLink(int32_t Link);
};

// Table 1 "Role". Indexes: 0 "Role", 1 "Part Of, Played By, Role", 2 "Played By, Role",
// 3 "SyncLink", 4 "Part Of, Role".
class TIntRoles : public TMTable {
    ORV_GRAMMAR_TABLE_MEMBERS(TIntRoles)
    TIntRole *GetRole(int16_t Index) const;
    TIntRole *FindByNumber(int32_t RoleNumber);
    TIntRole *FindBySyncLink(int32_t Link);
    TIntRole *FindNextOfFactType(TMSearchObj &Search, const std::string &FactTypeName);
    TIntRole *FindNextPlayedBy(TMSearchObj &Search, const std::string &ObjectTypeName);
    TIntRole *FindNextOfFactTypePlayedBy(TMSearchObj &Search, const std::string &FactTypeName,
                                         const std::string &ObjectTypeName);
};

// Table 2 "Expression". Indexes: 0 "Exp", 1 "OTFT, Exp".
class TIntExpRels : public TMTable {
    ORV_GRAMMAR_TABLE_MEMBERS(TIntExpRels)
    TIntExpRel *GetExpRel(int16_t Index) const;
    TIntExpRel *FindByCode(uint16_t ExpCode);
    TIntExpRel *FindNextOfOFType(TMSearchObj &Search, const std::string &Name);
};

// Table 3 "Expression Part". Indexes: 0 "Exp, Part", 1 "Role, Exp", 2 "Exp, Role".
class TIntExpParts : public TMTable {
    ORV_GRAMMAR_TABLE_MEMBERS(TIntExpParts)
    TIntExpPart *GetExpPart(int16_t Index) const;
    TIntExpPart *FindByPart(uint16_t ExpCode, uint8_t PartNo);
    TIntExpPart *FindNextOfExpression(TMSearchObj &Search, uint16_t ExpCode);
    TIntExpPart *FindNextOfRole(TMSearchObj &Search, int32_t RoleNumber);
    TIntExpPart *FindNextOfExpressionAndRole(TMSearchObj &Search, uint16_t ExpCode, int32_t RoleNumber);
};

// Table 4 "Substitution". Indexes: 0 "Exp, Non-lex. Role, OTE", 1 "OTE", 2 "Non-lex Role, OTE".
class TIntSubstRules : public TMTable {
    ORV_GRAMMAR_TABLE_MEMBERS(TIntSubstRules)
    TIntSubstRule *GetSubstRule(int16_t Index) const;
    TIntSubstRule *Find(uint16_t ExpCode, int32_t RoleNumber, uint16_t OTECode);
    TIntSubstRule *FindNextOfExpressionAndRole(TMSearchObj &Search, uint16_t ExpCode, int32_t RoleNumber);
    TIntSubstRule *FindNextOfOTE(TMSearchObj &Search, uint16_t OTECode);
    TIntSubstRule *FindNextOfRole(TMSearchObj &Search, int32_t RoleNumber);
};

// Table 5 "Population". Indexes: 0 "Role, Tuple", 1 "Role, Ref. Tuple".
class TIntPopulation : public TMTable {
    ORV_GRAMMAR_TABLE_MEMBERS(TIntPopulation)
    TIntPopulationPart *GetPopulationPart(int16_t Index) const;
    TIntPopulationPart *FindByRoleAndTuple(int32_t RoleNumber, uint16_t TupleNo);
    TIntPopulationPart *FindNextOfRole(TMSearchObj &Search, int32_t RoleNumber);
    TIntPopulationPart *FindNextOfRoleAndRefTuple(TMSearchObj &Search, int32_t RoleNumber, uint16_t RefTupleNo);
};

// Table 6 "UC". Index: 0 "UC".
class TIntUCs : public TMTable {
    ORV_GRAMMAR_TABLE_MEMBERS(TIntUCs)
    TIntUC *GetUC(int16_t Index) const;
    TIntUC *FindByNumber(uint16_t UCNo);
};

// Table 7 "UC for Role(s)". Indexes: 0 "UC, Role", 1 "Role".
class TIntUCParts : public TMTable {
    ORV_GRAMMAR_TABLE_MEMBERS(TIntUCParts)
    TIntUCPart *GetUCPart(int16_t Index) const;
    TIntUCPart *Find(uint16_t UCNo, int32_t RoleNumber);
    TIntUCPart *FindNextOfUC(TMSearchObj &Search, uint16_t UCNo);
    TIntUCPart *FindNextOfRole(TMSearchObj &Search, int32_t RoleNumber);
};

// Table 8 "TC". Index: 0 "TC".
class TIntMRCs : public TMTable {
    ORV_GRAMMAR_TABLE_MEMBERS(TIntMRCs)
    TIntMRC *GetMRC(int16_t Index) const;
    TIntMRC *FindByNumber(uint16_t TCNo);
};

// Table 9 "TC for Role(s)". Indexes: 0 "TC, Role", 1 "Role".
class TIntMRCParts : public TMTable {
    ORV_GRAMMAR_TABLE_MEMBERS(TIntMRCParts)
    TIntMRCPart *GetMRCPart(int16_t Index) const;
    TIntMRCPart *Find(uint16_t TCNo, int32_t RoleNumber);
    TIntMRCPart *FindNextOfMRC(TMSearchObj &Search, uint16_t TCNo);
    TIntMRCPart *FindNextOfRole(TMSearchObj &Search, int32_t RoleNumber);
};

// Table 10 "SC". Index: 0 "SC".
class TIntSCs : public TMTable {
    ORV_GRAMMAR_TABLE_MEMBERS(TIntSCs)
    TIntSC *GetSC(int16_t Index) const;
    TIntSC *FindByNumber(uint16_t SCNo);
};

// Table 11 "SC for Roles". Indexes: 0 "SC, From Role, To Role", 1 "SC, To Role".
class TIntSCParts : public TMTable {
    ORV_GRAMMAR_TABLE_MEMBERS(TIntSCParts)
    TIntSCPart *GetSCPart(int16_t Index) const;
    TIntSCPart *FindNextOfSCAndFromRole(TMSearchObj &Search, uint16_t SCNo, int32_t FromRole);
    TIntSCPart *FindNextOfSCAndToRole(TMSearchObj &Search, uint16_t SCNo, int32_t ToRole);
    TIntSCPart *FindNextOfSC(TMSearchObj &Search, uint16_t SCNo);
};

// Table 12 "VC". Indexes: 0 "VC", 1 "LOT" (case-insensitive).
class TIntVCs : public TMTable {
    ORV_GRAMMAR_TABLE_MEMBERS(TIntVCs)
    TIntVC *GetVC(int16_t Index) const;
    TIntVC *FindByNumber(uint16_t VCNo);
    TIntVC *FindByLabelType(const std::string &Name);
};

// Table 13 "VC Value(s)". Index: 0 "VC, Label" (labels case-sensitive).
class TIntVCParts : public TMTable {
    ORV_GRAMMAR_TABLE_MEMBERS(TIntVCParts)
    TIntVCPart *GetVCPart(int16_t Index) const;
    TIntVCPart *FindNextOfVC(TMSearchObj &Search, uint16_t VCNo);
};

// Table 14 "Open Expression Table". Indexes: 0 "Record", 1 "Parent Record, Variable".
class TIntOpenExps : public TMTable {
    ORV_GRAMMAR_TABLE_MEMBERS(TIntOpenExps)
    TIntOpenExpPart *GetOpenExpPart(int16_t Index) const;
    TIntOpenExpPart *FindByRecordNumber(uint16_t RecNo);
    TIntOpenExpPart *FindByParentAndVariable(uint16_t ParentRecNo, uint16_t VariableNo);
    TIntOpenExpPart *FindNextOfParent(TMSearchObj &Search, uint16_t ParentRecNo);
};

// Table 15 "Expression Cache Table". Index: 0 "Code, Level, Type".
class TIntExpCacheItems : public TMTable {
    ORV_GRAMMAR_TABLE_MEMBERS(TIntExpCacheItems)
    TIntExpCacheItem *Find(uint16_t ExpCode, uint8_t Level, uint16_t ExpType);
};

// Table 16 "Registry Table". Index: 0 "Entry Name" (case-sensitive).
class TIntRegistry : public TMTable {
    ORV_GRAMMAR_TABLE_MEMBERS(TIntRegistry)
    TIntRegistryEntry *FindByName(const std::string &EntryName);
};

// A view over the roles table.
class TIntRolesView : public TMTableView {
public:
    using TMTableView::TMTableView;
    static std::unique_ptr<TIntRolesView> Create(const std::string &Name, TMTableBase *Source)
    {
        return MakeView<TIntRolesView>(Name, Source);
    }
    // FindByNumber on the view's roles table; nil when the view does not show a roles table.
    TIntRole *FindRole(int32_t RoleNumber);
};

// Registers the record and table classes under 21002 to 21035 (record class even, table class the
// next odd id), in the order of the ids.
void RegisterGrammarClasses();
