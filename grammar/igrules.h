#pragma once
// The grammar's record classes: each descends from its table's base record class and adds the
// rules checked on post (field combinations, references to other tables), sync link and role
// numbering, the TC and SC headers that come and go with their parts, the run-time objects owned
// by work records, and the record-level operations the editors, GLR and the diagram use.
//
// Record operations that change a record go through BeginEdit and Post, so the change is logged in
// the current atomic action; an unchanged value leaves no trace.
#include <cstdint>
#include <memory>
#include <string>

#include "grammar/igrecords.h"

class TMG;
class TMList;

// Redeclares what a descendant record class registers as its own.
#define ORV_GRAMMAR_RULES_MEMBERS                                                                                      \
public:                                                                                                                \
    static const TMRecordClass ClassInfo;                                                                              \
    TClassRef ClassType() const override { return &ClassInfo; }                                                        \
    static TMBase *Load(TStream &Stream, TMBase *Owner, bool HeaderOnly);

// A run-time object owned by a work record: the edit box of an open-expression record, the cached
// texts of a sentence-cache record.
class TWorkObject {
public:
    virtual ~TWorkObject() = default;
};

class TOFType : public TIntOFType {
    ORV_GRAMMAR_RULES_MEMBERS
    void Validate(bool SkipChecks) override;
    // Takes the next sync link when the record has none.
    void BeforeInsert() override;
    // Gives the sync link back (when it is the last one given out) and clears it.
    void InsertFailed() override;

    bool IsUnary() const;
    bool HasRoleInPrimaryUC() const;
    bool IsRecursive() const;
    std::string DisplayName() const;
    bool IsToBeReduced() const;
    std::string DataTypeText() const;
    bool ReachesThroughSubtypes(const std::string &AName) const;
    bool AllExpressionsDerivable() const;
    void UpdateRoleOptionality();
    bool QualifiesAsSubtype() const;
    bool NoRolePlayedByLabelType() const;
    bool HasOptionalRole() const;
};

class TRole : public TIntRole {
    ORV_GRAMMAR_RULES_MEMBERS
    void Validate(bool SkipChecks) override;
    // Every field null, then a fresh major role number of the record's table.
    void Clear() override;
    void BeforeInsert() override;
    void InsertFailed() override;

    uint16_t MinorNumber() const { return uint16_t(uint32_t(RoleNo) & 0xFFFF); }
    std::string BaseColumnName() const;
    std::string ColumnName() const;
    std::string ColumnFixText() const;
    // Recomputes Groupable? (written only when it differs); returns the result.
    bool UpdateGroupable(bool ExcludeOptionalRoles);
    bool HasSingleRoleUC() const;
    bool HasSingleRoleTC() const;
    bool IsToBeGrouped() const;
    void UpdateLexicalize();
    bool PlayedByNonLexical() const;
    bool IsToBeLexicalized() const { return Lexicalize == 1; }
    void MakeColumnFixUnique();
    bool HasColumnNameConflict() const;

    // Partial results of the last UpdateGroupable; run-time only.
    bool DerivableSubtype = false;
    bool NotSubtype = false;
    bool SubtypeConditionMet = false;
    bool PlayerNominalized = false;
    bool SingleRoleUC = false;
    bool OptionalAllowed = false;
    bool PlayerDiffers = false;
};

class TExpRel : public TIntExpRel {
    ORV_GRAMMAR_RULES_MEMBERS
    void Validate(bool SkipChecks) override;
};

class TExpPart : public TIntExpPart {
    ORV_GRAMMAR_RULES_MEMBERS
    void Validate(bool SkipChecks) override;
};

class TSubstRule : public TIntSubstRule {
    ORV_GRAMMAR_RULES_MEMBERS
    void Validate(bool SkipChecks) override;
};

class TPopulationPart : public TIntPopulationPart {
    ORV_GRAMMAR_RULES_MEMBERS
    void Validate(bool SkipChecks) override;
};

class TUC : public TIntUC {
    ORV_GRAMMAR_RULES_MEMBERS
    void Validate(bool SkipChecks) override;
};

class TUCPart : public TIntUCPart {
    ORV_GRAMMAR_RULES_MEMBERS
    void Validate(bool SkipChecks) override;
    // Primary? of the part's UC; False when the UC is missing.
    bool IsPrimary() const;
};

class TMRC : public TIntMRC {
    ORV_GRAMMAR_RULES_MEMBERS
    void Validate(bool SkipChecks) override;
};

class TMRCPart : public TIntMRCPart {
    ORV_GRAMMAR_RULES_MEMBERS
    ~TMRCPart() override;
    void Validate(bool SkipChecks) override;
    // Creates the TC header when it does not exist yet.
    void BeforeInsert() override;
};

class TSC : public TIntSC {
    ORV_GRAMMAR_RULES_MEMBERS
    void Validate(bool SkipChecks) override;
};

class TSCPart : public TIntSCPart {
    ORV_GRAMMAR_RULES_MEMBERS
    ~TSCPart() override;
    void Validate(bool SkipChecks) override;
    // Creates the SC header when it does not exist yet.
    void BeforeInsert() override;
};

class TVC : public TIntVC {
    ORV_GRAMMAR_RULES_MEMBERS
    void Validate(bool SkipChecks) override;
    // "{ a, b }", empty without values; at most 255 characters.
    std::string ValueListText() const;
};

class TVCPart : public TIntVCPart {
    ORV_GRAMMAR_RULES_MEMBERS
    void Validate(bool SkipChecks) override;
};

class TOpenExpPart : public TIntOpenExpPart {
    ORV_GRAMMAR_RULES_MEMBERS
    ~TOpenExpPart() override;
    // A clone never shares the edit box.
    std::unique_ptr<TMRecord> Clone() const override;
    void BeforeInsert() override {}

    // The edit box is made by the user interface through EditBoxBuilder (nil: none is made).
    void BuildEditBox(void *Owner);
    void BuildFullText();
    void DeleteChildren();
    void FreeEditBox();

    std::unique_ptr<TWorkObject> EditBox;
    using TEditBoxBuilder = void (*)(TOpenExpPart &Record, void *Owner);
    static inline TEditBoxBuilder EditBoxBuilder = nullptr;
};

class TExpCacheItem : public TIntExpCacheItem {
    ORV_GRAMMAR_RULES_MEMBERS
    ~TExpCacheItem() override;
    // The cached sentence texts, owned by the record.
    std::unique_ptr<TWorkObject> Text;
};

class TRegistryEntry : public TIntRegistryEntry {
    ORV_GRAMMAR_RULES_MEMBERS
};
