#pragma once
// Recognising a typed sentence as an instance of an expression type: the wildcard pattern matcher,
// the query of object/fact types for the classify window's name box, the first match and the match
// lists on the label-type and on the object-type level, and the splitter that finds, role by role,
// which block of a sentence fills which placeholder of an expression type's pattern.
//
// Patterns come from TExpCache: byte 0xFA matches any run of characters (also an empty one), byte
// 0xFB exactly one character; every other byte matches itself.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/mdbquery.h"
#include "expressions/expcodes.h"

class TExpCache;
class TIntExpRel;
class TIntOpenExpPart;
class TMG;
class TStringList;

constexpr char PatternAnyRun = '\xFA';
constexpr char PatternAnyChar = '\xFB';

// True when Text is an instance of Pattern. The pattern is anchored at both ends of the text
// (trailing 0xFB bytes may run past its end); 0xFA runs are matched leftmost-first without
// backtracking, and a trailing 0xFA takes any rest. An empty text matches only the pattern of one
// 0xFA (and the empty pattern). Without CaseSensitive the letters a to z count as capitals.
bool MatchPattern(const std::string &Pattern, const std::string &Text, bool CaseSensitive);

// Lower-cases the first letter (A to Z) of Text when Part holds the start of the sentence, Pattern
// is not empty and does not begin with a wildcard, PresCapital is off and Text is not empty: stored
// expression types begin in lower case, a sentence with a capital.
void LowerFirstLetterForMatch(const TIntOpenExpPart &Part, const std::string &Pattern, bool PresCapital,
                              std::string &Text);

// The object and fact types of a grammar ("OFTypes Query" over "OTFT"), label types only on request.
// Each refresh puts the names, in the query's order, into Target when one is set.
class TOFTypeQuery : public TMQuery {
public:
    TOFTypeQuery(TMG &MG, TStringList *ATarget, bool AWithLabelTypes);
    static std::unique_ptr<TOFTypeQuery> Create(TMG &MG, TStringList *Target, bool WithLabelTypes);

    TStringList *Target; // borrowed
    bool WithLabelTypes;

    // True for every record with label types, otherwise for every type that is not a label type.
    bool Match(const TMRecord *Record) const;
    bool Accepts(const TMRecord *Record) override { return Match(Record); }
    void Refresh() override;
};

// One line of a match list: the padded code text followed by the sentence, and what the line stands
// for: a copy of the object type expression codes used (label-type level) or the expression type
// itself (object-type level, borrowed from the grammar).
struct TMatchItem {
    std::string Text;
    uint16_t Code = NoExpCode;
    std::unique_ptr<TExpCodeStackObj> Stack;
    TIntExpRel *ExpType = nullptr;
};
using TMatchList = std::vector<TMatchItem>;

// The first match and the match lists of the classify window. Expression types of the part's
// object/fact type are visited in code order; with FactLevel only fact type expressions (bit 15),
// without only object type expressions. All comparisons are case-sensitive.
class TExpTypeMatching {
public:
    TExpTypeMatching(TMG &AMG, TExpCache &AExpCache, bool APresCapital)
        : MG(AMG), ExpCache(AExpCache), PresCapital(APresCapital) {}

    // The code of the first expression type of OT one of whose resolved label-type patterns
    // matches Text; -1 when none does.
    int32_t FirstLabelTypeMatch(const TIntOpenExpPart &Part, const std::string &OT, const std::string &Text,
                                bool FactLevel);
    // The code of the first expression type of OT whose object-type pattern (without unknown parts)
    // matches Text; -1 when none does.
    int32_t FirstObjectTypeMatch(const TIntOpenExpPart &Part, const std::string &OT, const std::string &Text,
                                 bool FactLevel);
    // Every matching label-type sentence of the part's object/fact type, compared with the part's
    // text. The result is the index to preselect (the first line whose first character equals the
    // text's, letters a to z in either case), 0 when none, -1 for an empty list.
    int FillLabelTypeList(const TIntOpenExpPart &Part, bool FactLevel, TMatchList &List);
    // The same with one object-type pattern per expression type; the lines show the players.
    int FillObjectTypeList(const TIntOpenExpPart &Part, bool FactLevel, TMatchList &List);

    // The code text (with the star of a derivable expression type) padded with blanks until it is
    // longer than the expression table's code column.
    std::string PaddedCodeText(const TIntExpRel &ExpType) const;

    TMG &MG;
    TExpCache &ExpCache;
    bool PresCapital;

private:
    std::vector<TIntExpRel *> ExpTypesOf(const std::string &OT, bool FactLevel);
    int Preselection(int Preselect, const TMatchList &List) const;
};

// A candidate block of the sentence: BlockEnd is the first position after the block (positions
// from 1).
class TBlockStartEnd : public TObject {
public:
    TBlockStartEnd(int ABlockStart, int ABlockEnd) : BlockStart(ABlockStart), BlockEnd(ABlockEnd) {}
    int BlockStart;
    int BlockEnd;
};

// Splits a sentence along an expression type's pattern, one role (0xFA of the template) at a time:
// FindCandidates collects the blocks that can fill the current role, NextCandidate steps through
// them, NextRole moves on behind the chosen block. Positions count from 1.
class TExpressionMatcher {
public:
    // Template: the expression type's pattern; its 0xFB bytes are removed, so that each role is one
    // 0xFA. MG, ExpCache and Part are borrowed.
    TExpressionMatcher(const std::string &ASentence, const std::string &ATemplate, TMG &AMG, TExpCache &AExpCache,
                       TIntOpenExpPart &APart, bool APresCapital);

    bool Finished() const { return RoleCount < CurrentRole; }
    void FindCandidates();
    void NextCandidate();
    void NextRole();

    std::string Sentence;
    std::string Template;
    TMG &MG;
    TExpCache &ExpCache;
    TIntOpenExpPart &Part;
    bool PresCapital;
    int RoleCount = 0;
    int CurrentRole = 1;
    int SearchState = -1;
    int BlockStart = 0;
    int BlockEnd = 0;
    std::vector<TBlockStartEnd> Candidates;
    int CandidateCount = 0;
    int CandidateIndex = 0;
    bool Done = false;

    // The block of the template's first 0xFA; State carries the search from one call to the next
    // (-1 starts afresh).
    static bool FindBlock(const std::string &Sentence, const std::string &Template, int &State, int &Start,
                          int &End);

private:
    bool NextBlock();
    void FilterCandidates();
};
