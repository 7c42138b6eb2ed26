#pragma once
// The base record classes of the grammar tables: one row of each table with its typed fields, its
// stream form (the row format inside the IG file), its field texts, key comparisons, copying,
// null values and the required-field check. The grammar's own record classes derive from these
// and add the rules on post.
//
// Field kinds and their null values:
//   string          length byte + characters; null is the one-character string of 255
//   16-bit number   2 bytes unsigned, null 0xFFFF; byte number and Yes/No 1 byte, null 255
//   32-bit number   4 bytes signed (sync links), null 0x80000001; role numbers the same
//   expression code 2 bytes, null 0xFFFF; OTFT kind and column fix type 1 byte, null 0
//   plain 16-bit    2 bytes, no null value (OTFT Length and Scale)
#include <cstdint>
#include <memory>
#include <string>

#include "engine/mdbrecord.h"
#include "platform/exceptions.h"

class TStream;

// The run-time library's integer conversion error: "'%s' is not a valid integer value".
class EConvertError : public Exception {
public:
    using Exception::Exception;
};
[[noreturn]] void RaiseInvalidInteger(const std::string &Text);

// The table a loaded record belongs to: Owner's base table, or nil.
TMTable *GrammarRecordOwner(TMBase *Owner);

// The loading constructor of a grammar record class T (also of descendants): reads every field in
// column order, Table := Owner's table, State 0. A short stream raises EStreamError and keeps
// nothing.
template <class T> TMBase *LoadGrammarRecord(TStream &Stream, TMBase *Owner)
{
    auto r = std::make_unique<T>();
    r->ReadFields(Stream);
    r->Table = GrammarRecordOwner(Owner);
    r->State = 0;
    return r.release();
}

// What every grammar record class implements over its own fields. Descendants that register
// their own class redeclare ClassInfo, ClassType and Load (with LoadGrammarRecord).
#define ORV_GRAMMAR_RECORD_MEMBERS                                                                                     \
public:                                                                                                                \
    static const TMRecordClass ClassInfo;                                                                              \
    TClassRef ClassType() const override { return &ClassInfo; }                                                        \
    static TMBase *Load(TStream &Stream, TMBase *Owner, bool HeaderOnly);                                              \
    void Store(TStream &Stream, bool HeaderOnly) override;                                                             \
    int16_t Compare(const TMBase *Key, int16_t KeyNo) const override;                                                  \
    bool OrderKey(int16_t KeyNo, uint64_t &Key) const override;                                                        \
    std::string GetFieldText(int16_t Column) const override;                                                           \
    void SetFieldText(int16_t Column, const std::string &Text) override;                                               \
    std::unique_ptr<TMRecord> Clone() const override;                                                                  \
    void Assign(const TMRecord &Source) override;                                                                      \
    void Validate(bool SkipChecks) override;                                                                           \
    void Clear() override;                                                                                             \
    void ZeroFields() override;                                                                                        \
    /* Reads every field in column order in its stream form. */                                                       \
    void ReadFields(TStream &Stream);

// Table 0 "OTFT": object types, fact types and label types.
class TIntOFType : public TMRecord {
    ORV_GRAMMAR_RECORD_MEMBERS
    virtual void SetValues(const std::string &AName, uint8_t AKind, uint8_t ADerivable, uint8_t ASubtype,
                           const std::string &ADataType, uint16_t ALength, uint16_t AScale);

    std::string Name = "\xFF";     // 0 OTFT Name (60)
    std::string Alias = "\xFF";    // 1 Alias (60)
    uint8_t Kind = 0;              // 2 Type: 1 fact type, 2 nominalized fact type, 3 label type
    uint8_t Derivable = 255;       // 3 Derivable?
    uint8_t Subtype = 255;         // 4 Subtype?
    std::string DataType = "\xFF"; // 5 Data Type (60)
    uint16_t Length = 0;           // 6 Length
    uint16_t Scale = 0;            // 7 Scale
    uint8_t Reducable = 255;       // 8 Reducable?
    uint8_t Reduce = 255;          // 9 Reduce!
    std::string Comment = "\xFF";  // 10 Comment (255)
    uint8_t Status = 0;            // 11 Status
    int32_t SyncLink = int32_t(0x80000001); // 12 SyncLink
};

// Table 1 "Role".
class TIntRole : public TMRecord {
    ORV_GRAMMAR_RECORD_MEMBERS
    virtual void SetValues(const std::string &APartOfFT, const std::string &APlayedByOT, const std::string &AColumnFix,
                           uint8_t AColumnFixType);

    int32_t RoleNo = int32_t(0x80000001); // 0 Role No.
    std::string PartOfFT = "\xFF";        // 1 Part of FT (60)
    std::string PlayedByOT = "\xFF";      // 2 Played by OT (60)
    std::string ColumnFix = "\xFF";       // 3 Column Fix (60)
    uint8_t ColumnFixType = 0;            // 4 Column Fix Type
    std::string OriginalOT = "\xFF";      // 5 Original OT (60)
    uint8_t Optional = 255;               // 6 Optional?
    uint8_t Groupable = 255;              // 7 Groupable?
    uint8_t Group = 255;                  // 8 Group!
    uint8_t Lexicalize = 255;             // 9 Lexicalize!
    std::string Comment = "\xFF";         // 10 Comment (255)
    uint8_t Status = 0;                   // 11 Status
    int32_t SyncLink = int32_t(0x80000001); // 12 SyncLink
    uint8_t IsSubtypeRole = 255;          // 13 Is Subtype Role ?
};

// Table 2 "Expression": expression types.
class TIntExpRel : public TMRecord {
    ORV_GRAMMAR_RECORD_MEMBERS
    virtual void SetValues(uint16_t ACode, const std::string &AOFType, uint8_t ADerivable);

    uint16_t Code = 0xFFFF;      // 0 Exp Code
    std::string OFType = "\xFF"; // 1 OTFT (60)
    uint8_t Derivable = 255;     // 2 Derivable?
};

// Table 3 "Expression Part".
class TIntExpPart : public TMRecord {
    ORV_GRAMMAR_RECORD_MEMBERS
    virtual void SetValues(uint16_t ACode, uint8_t APartNo, int32_t ARole, const std::string &AText);

    uint16_t Code = 0xFFFF;             // 0 Exp
    uint8_t PartNo = 255;               // 1 Exp Part No.
    int32_t Role = int32_t(0x80000001); // 2 Role (null for a literal text part)
    std::string Text = "\xFF";          // 3 Text (200, dotted)
};

// Table 4 "Substitution".
class TIntSubstRule : public TMRecord {
    ORV_GRAMMAR_RECORD_MEMBERS
    virtual void SetValues(uint16_t ACode, int32_t ARole, uint16_t AOTECode);

    uint16_t Code = 0xFFFF;             // 0 Exp
    int32_t Role = int32_t(0x80000001); // 1 Non-lex Role
    uint16_t OTECode = 0xFFFF;          // 2 OTE Exp
};

// Table 5 "Population": one cell.
class TIntPopulationPart : public TMRecord {
    ORV_GRAMMAR_RECORD_MEMBERS
    virtual void SetValues(int32_t ARole, uint16_t ATupleNo, uint16_t ARefTupleNo, const std::string &ALabel);

    int32_t Role = int32_t(0x80000001); // 0 Role
    uint16_t TupleNo = 0xFFFF;          // 1 Tuple No.
    uint16_t RefTupleNo = 0xFFFF;       // 2 Ref Tuple No.
    std::string Label = "\xFF";         // 3 Label (200, dotted)
};

// Table 6 "UC".
class TIntUC : public TMRecord {
    ORV_GRAMMAR_RECORD_MEMBERS
    virtual void SetValues(uint16_t AUCNo, uint8_t APrimary);

    uint16_t UCNo = 0xFFFF;       // 0 UC No.
    uint8_t Primary = 255;        // 1 Primary?
    uint8_t IntraUC = 255;        // 2 IntraUC
    std::string Comment = "\xFF"; // 3 Comment (255)
};

// Table 7 "UC for Role(s)".
class TIntUCPart : public TMRecord {
    ORV_GRAMMAR_RECORD_MEMBERS
    virtual void SetValues(uint16_t AUCNo, int32_t ARole);

    uint16_t UCNo = 0xFFFF;             // 0 UC
    int32_t Role = int32_t(0x80000001); // 1 Role
};

// Table 8 "TC".
class TIntMRC : public TMRecord {
    ORV_GRAMMAR_RECORD_MEMBERS
    virtual void SetValues(uint16_t ATCNo);

    uint16_t TCNo = 0xFFFF;       // 0 TC No.
    std::string Comment = "\xFF"; // 1 Comment (255)
};

// Table 9 "TC for Role(s)".
class TIntMRCPart : public TMRecord {
    ORV_GRAMMAR_RECORD_MEMBERS
    virtual void SetValues(uint16_t ATCNo, int32_t ARole);

    uint16_t TCNo = 0xFFFF;             // 0 TC
    int32_t Role = int32_t(0x80000001); // 1 Non-lex Role
};

// Table 10 "SC".
class TIntSC : public TMRecord {
    ORV_GRAMMAR_RECORD_MEMBERS
    virtual void SetValues(uint16_t ASCNo);

    uint16_t SCNo = 0xFFFF;       // 0 SC No.
    std::string Comment = "\xFF"; // 1 Comment (255)
};

// Table 11 "SC for Roles".
class TIntSCPart : public TMRecord {
    ORV_GRAMMAR_RECORD_MEMBERS
    virtual void SetValues(uint16_t ASCNo, int32_t AFromRole, int32_t AToRole);

    uint16_t SCNo = 0xFFFF;                 // 0 SC
    int32_t FromRole = int32_t(0x80000001); // 1 From Role
    int32_t ToRole = int32_t(0x80000001);   // 2 To Role
};

// Table 12 "VC".
class TIntVC : public TMRecord {
    ORV_GRAMMAR_RECORD_MEMBERS
    virtual void SetValues(uint16_t AVCNo, const std::string &ALOT);

    uint16_t VCNo = 0xFFFF;       // 0 VC No.
    std::string LOT = "\xFF";     // 1 LOT (60)
    std::string Comment = "\xFF"; // 2 Comment (255)
};

// Table 13 "VC Value(s)".
class TIntVCPart : public TMRecord {
    ORV_GRAMMAR_RECORD_MEMBERS
    virtual void SetValues(uint16_t AVCNo, const std::string &ALabel);

    uint16_t VCNo = 0xFFFF;     // 0 VC
    std::string Label = "\xFF"; // 1 Label (200, dotted)
};

// Table 14 "Open Expression Table": one node of the classify/qualify work tree. Nothing is required.
class TIntOpenExpPart : public TMRecord {
    ORV_GRAMMAR_RECORD_MEMBERS
    virtual void SetValues(uint16_t ARecordNo, uint16_t AParentRecordNo, uint16_t AVariableNo);

    uint16_t RecordNo = 0xFFFF;         // 0 Record number
    uint16_t ParentRecordNo = 0xFFFF;   // 1 Parent record number
    uint16_t VariableNo = 0xFFFF;       // 2 Variable number
    uint16_t Code = 0xFFFF;             // 3 Expression code
    uint8_t AutoQualify = 255;          // 4 Automatic qualify
    uint8_t Pasted = 255;               // 5 Pasted
    std::string OFType = "\xFF";        // 6 Objecttype/facttype (60)
    uint16_t TupleNo = 0xFFFF;          // 7 Tuple number
    int32_t Role = int32_t(0x80000001); // 8 Role
    std::string Text = "\xFF";          // 9 Text (255, raw)
    std::string FullText = "\xFF";      // 10 Fulltext (255, raw)
    uint8_t Qualified = 255;            // 11 Qualified
    uint8_t StartOfExp = 255;           // 12 StartOfExp
};

// Table 15 "Expression Cache Table": one sentence cache entry.
class TIntExpCacheItem : public TMRecord {
    ORV_GRAMMAR_RECORD_MEMBERS
    virtual void SetValues(uint16_t ACode, uint8_t ALevel, uint16_t AExpType);

    uint16_t Code = 0xFFFF;    // 0 Expression code
    uint8_t Level = 255;       // 1 Expression Level (its text is always the number)
    uint16_t ExpType = 0xFFFF; // 2 Expression type
};

// Table 16 "Registry Table": one named value.
class TIntRegistryEntry : public TMRecord {
    ORV_GRAMMAR_RECORD_MEMBERS
    virtual void SetValues(const std::string &AEntryName);

    std::string EntryName = "\xFF";  // 0 Entry Name (255, raw)
    std::string EntryValue = "\xFF"; // 1 Entry Value (255, raw)
};
