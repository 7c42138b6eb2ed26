#pragma once
// The grammar's table classes: each descends from its table's base table class and adds the
// questions asked of the grammar as a whole, the next free numbers for new constraints, codes and
// work records, and bulk updates of flags. Answers come from the current table contents.
//
// Bulk updates change record by record through BeginEdit and Post; a record whose value does not
// change is not opened for editing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "grammar/igrules.h"
#include "grammar/igtables.h"

// Redeclares what a descendant table class registers as its own.
#define ORV_GRAMMAR_QUERY_MEMBERS(Class, Base)                                                                         \
public:                                                                                                                \
    static const TMBaseClass ClassInfo;                                                                                \
    TClassRef ClassType() const override { return &ClassInfo; }                                                        \
    using Base::Base;                                                                                                  \
    static TMBase *Load(TStream &Stream, TMBase *Owner, bool HeaderOnly);

class TOFTypes : public TIntOFTypes {
    ORV_GRAMMAR_QUERY_MEMBERS(TOFTypes, TIntOFTypes)
    int32_t NextSyncLink();
    void ReleaseSyncLink(int32_t Link);
    int16_t CountToBeReduced() const;
    void SetAllStatus(uint8_t Value);
    void ClearAllReduce();
};

class TRoles : public TIntRoles {
    ORV_GRAMMAR_QUERY_MEMBERS(TRoles, TIntRoles)
    int32_t NextSyncLink();
    void ReleaseSyncLink(int32_t Link);
    int32_t NextFactTypeNumber() const { return NextFactTypeNumberOf(this); }
    // The same for any role table (1 x 65536 for none or an empty one).
    static int32_t NextFactTypeNumberOf(const TMTable *Table);
    static int32_t SiblingRoleNumber(int32_t RoleNo, int16_t Minor);
    bool IsInPrimaryUC(int32_t RoleNo);
    // Adds the roles identifying the object played by RoleNo to List (kept in role-number order,
    // not owned), each once.
    void CollectIdentifyingRoles(std::vector<TIntRole *> &List, int32_t RoleNo);
    void UpdateAllGroupable();
    void ClearAllGroupable();
    void ClearGroupMarks();
    void ResetGroupMarks();
    bool AnyToBeGroupedOutsideSubtypes();
    bool AnyToBeGroupedInSubtypes();
    void UpdateAllLexicalize();
    bool AnyPlayedByNonLexical() const;
    int16_t CountPlayedByNonLexical() const;
    bool AnyColumnNameConflict() const;
    void SetAllStatus(uint8_t Value);
    void SetOriginalPlayers();
};

class TExpRels : public TIntExpRels {
    ORV_GRAMMAR_QUERY_MEMBERS(TExpRels, TIntExpRels)
    uint16_t NextFactTypeCode() const;
    uint16_t NextObjectTypeCode();
    std::string OFTypeNameOf(uint16_t ExpCode);
    int16_t CountOfOFType(const std::string &Name);
};

class TExpParts : public TIntExpParts {
    ORV_GRAMMAR_QUERY_MEMBERS(TExpParts, TIntExpParts)
    int16_t CountOfExpression(uint16_t ExpCode);
    bool HasOptionalRole(uint16_t ExpCode);
};

class TSubstRules : public TIntSubstRules {
    ORV_GRAMMAR_QUERY_MEMBERS(TSubstRules, TIntSubstRules)
    TIntSubstRule *ScanNextOfExpression(TMSearchObj &Search, uint16_t ExpCode);
};

class TPopulation : public TIntPopulation {
    ORV_GRAMMAR_QUERY_MEMBERS(TPopulation, TIntPopulation)
    std::string LabelOf(int32_t RoleNo, uint16_t TupleNo);
    std::string ValueText(int32_t RoleNo, uint16_t TupleNo, int &Level);
    std::string TupleText(int32_t RoleNo, uint16_t TupleNo);
    TIntPopulationPart *FindByRoleAndLabel(int32_t RoleNo, const std::string &Label);
};

class TUCs : public TIntUCs {
    ORV_GRAMMAR_QUERY_MEMBERS(TUCs, TIntUCs)
    uint16_t NextUCNumber() const;
    void UpdateIntraUCs();
};

class TUCParts : public TIntUCParts {
    ORV_GRAMMAR_QUERY_MEMBERS(TUCParts, TIntUCParts)
    bool UCWithinFactType(const std::string &FactType, uint16_t UCNo);
    bool UCTouchesFactType(const std::string &FactType, uint16_t UCNo);
    bool IsIntraUC(uint16_t UCNo);
    bool AtMostOneUCWithin(const std::string &FactType);
    bool ExactlyOnePrimaryUCWithin(const std::string &FactType);
    bool FactTypeHasSingleUC(uint16_t UCNo, bool PrimaryOnly);
    bool SameRoles(uint16_t UC1, uint16_t UC2);
    bool IsSubsetOf(uint16_t UC1, uint16_t UC2);
    void DeleteUC(uint16_t UCNo);
};

class TMRCs : public TIntMRCs {
    ORV_GRAMMAR_QUERY_MEMBERS(TMRCs, TIntMRCs)
};

class TMRCParts : public TIntMRCParts {
    ORV_GRAMMAR_QUERY_MEMBERS(TMRCParts, TIntMRCParts)
    // Frees the records while Destroying tells their hooks to leave the TC table alone.
    ~TMRCParts() override;
    bool Destroying = false;
    uint16_t NextTCNumber() const;
    bool IsSingleRoleTCOf(const std::string &FactType, uint16_t TCNo);
    bool TCTouchesFactType(const std::string &FactType, uint16_t TCNo);
    int16_t CountOfTC(uint16_t TCNo);
    bool SameRoles(uint16_t TC1, uint16_t TC2);
    bool IsSubsetOf(uint16_t TC1, uint16_t TC2);
    void DeleteTCParts(uint16_t TCNo);
};

class TSCs : public TIntSCs {
    ORV_GRAMMAR_QUERY_MEMBERS(TSCs, TIntSCs)
    bool RoleSetsConsistent(uint16_t SCNo);
};

class TSCParts : public TIntSCParts {
    ORV_GRAMMAR_QUERY_MEMBERS(TSCParts, TIntSCParts)
    ~TSCParts() override;
    bool Destroying = false;
    uint16_t NextSCNumber() const;
    bool AllRolesInOneFactType(uint16_t SCNo);
    bool HasSinglePair(uint16_t SCNo);
    bool ToRolesArePrimaryKey(uint16_t SCNo);
    void DeleteSCParts(uint16_t SCNo);
};

class TVCs : public TIntVCs {
    ORV_GRAMMAR_QUERY_MEMBERS(TVCs, TIntVCs)
    std::string LabelTypeValuesText(const TIntOFType &OFType);
};

class TVCParts : public TIntVCParts {
    ORV_GRAMMAR_QUERY_MEMBERS(TVCParts, TIntVCParts)
    uint16_t NextVCNumber() const;
};

class TOpenExps : public TIntOpenExps {
    ORV_GRAMMAR_QUERY_MEMBERS(TOpenExps, TIntOpenExps)
    uint16_t NextRecordNumber() const;
};

class TExpCacheItems : public TIntExpCacheItems {
    ORV_GRAMMAR_QUERY_MEMBERS(TExpCacheItems, TIntExpCacheItems)
    TWorkObject *FindCachedText(uint16_t ExpCode, uint8_t Level, uint16_t ExpType);
};

class TRegistry : public TIntRegistry {
    ORV_GRAMMAR_QUERY_MEMBERS(TRegistry, TIntRegistry)
};

class TRolesView : public TIntRolesView {
public:
    using TIntRolesView::TIntRolesView;
    static std::unique_ptr<TRolesView> Create(const std::string &Name, TMTableBase *Source)
    {
        return MakeView<TRolesView>(Name, Source);
    }
};
