/*
 * Matches typed sentences against the patterns of expression types, and cuts a sentence into the
 * blocks that fill a pattern's roles. MatchPattern is the test behind the first match, the match
 * lists and the candidate filter. TExpressionMatcher works role by role: FindCandidates fills
 * Candidates from repeated NextBlock calls, NextCandidate can change the chosen block, and
 * NextRole cuts Sentence and Template behind it. These steps share SearchState, BlockStart and
 * BlockEnd, so FindCandidates has to run first for each role.
 */
#include "expressions/expmatch.h"

#include <algorithm>

#include "engine/mdblist.h"
#include "expressions/expcache.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/valuetexts.h"
#include "platform/stringlist.h"

namespace {

char UpperAZ(char C)
{
    return (C >= 'a' && C <= 'z') ? char(C - 'a' + 'A') : C;
}

char LowerAZ(char C)
{
    return (C >= 'A' && C <= 'Z') ? char(C - 'A' + 'a') : C;
}

// Changes a to z alone, so the wildcard bytes 0xFA and 0xFB come through untouched.
std::string UpperAZ(std::string S)
{
    for (char &c : S)
        c = UpperAZ(c);
    return S;
}

// Pascal's Copy from a 1-based position to the end: empty past the end.
std::string From(const std::string &S, int Pos)
{
    // A position below 1 counts as the first, which also keeps size_t(Pos - 1) from wrapping to a
    // huge offset.
    if (Pos < 1)
        Pos = 1;
    return size_t(Pos - 1) >= S.size() ? std::string() : S.substr(size_t(Pos - 1));
}

// Without Sliding, P must fit at the first position; with it, the piece up to the next 0xFA is
// tried from left to right and the first start that fits decides. For a, 0xFA, c against abc the
// run is met at position 2, and the call goes on with c against bc, which fits at j = 2.
bool Match(const std::string &P, const std::string &T, bool Sliding)
{
    if (P.empty())
        return true;
    if (T.empty())
        return false;
    const int lp = int(P.size());
    const int lt = int(T.size());
    const int lastStart = Sliding ? lt : 1;
    for (int j = 1; j <= lastStart; ++j) {
        bool mismatch = false;
        for (int f = 1; f <= lp; ++f) {
            const int pos = j + f - 1;
            const char c = P[size_t(f - 1)];
            // The rest may begin at this very position, so the run can be empty. A run at the end
            // of P leaves an empty rest, which is accepted even when no text is left.
            if (c == PatternAnyRun)
                return Match(P.substr(size_t(f)), From(T, pos), true);
            // Comes before the length test below, which is why 0xFB can run past the end of the
            // text.
            if (c == PatternAnyChar)
                continue;
            if (pos > lt || c != T[size_t(pos - 1)]) {
                mismatch = true;
                break;
            }
        }
        // No run was met, so the last pattern position must reach the end of the text: ab against
        // abc ends at 2, short of 3, and fails.
        if (!mismatch)
            return j + lp - 1 >= lt;
        if (!Sliding)
            return false;
    }
    return false;
}

bool StartsWithWildcard(const std::string &Pattern)
{
    return !Pattern.empty() && (Pattern[0] == PatternAnyRun || Pattern[0] == PatternAnyChar);
}

bool SameFirstLetter(const std::string &A, const std::string &B)
{
    return !A.empty() && !B.empty() && UpperAZ(A[0]) == UpperAZ(B[0]);
}

} // namespace

bool MatchPattern(const std::string &Pattern, const std::string &Text, bool CaseSensitive)
{
    const std::string p = CaseSensitive ? Pattern : UpperAZ(Pattern);
    const std::string t = CaseSensitive ? Text : UpperAZ(Text);
    // Match refuses an empty text for a non-empty pattern, so the lone 0xFA is let through here.
    if (t.empty())
        return p.empty() || p == std::string(1, PatternAnyRun);
    return Match(p, t, false);
}

void LowerFirstLetterForMatch(const TIntOpenExpPart &Part, const std::string &Pattern, bool PresCapital,
                              std::string &Text)
{
    // A leading wildcard takes the first letter as typed, so only patterns with a literal start
    // ask for lowering.
    if (Part.StartOfExp == 1 && !Pattern.empty() && !StartsWithWildcard(Pattern) && !PresCapital && !Text.empty())
        Text[0] = LowerAZ(Text[0]);
}

// ---- TOFTypeQuery ----------------------------------------------------------------------------------

TOFTypeQuery::TOFTypeQuery(TMG &MG, TStringList *ATarget, bool AWithLabelTypes)
    : TMQuery("OFTypes Query", MG.OFTypes), Target(ATarget), WithLabelTypes(AWithLabelTypes)
{
}

std::unique_ptr<TOFTypeQuery> TOFTypeQuery::Create(TMG &MG, TStringList *Target, bool WithLabelTypes)
{
    return MakeView<TOFTypeQuery>(MG, Target, WithLabelTypes);
}

bool TOFTypeQuery::Match(const TMRecord *Record) const
{
    if (WithLabelTypes)
        return true;
    return static_cast<const TIntOFType *>(Record)->Kind != ofkLabelType;
}

void TOFTypeQuery::Refresh()
{
    // The base refresh comes first because RecordCount and Records are read below.
    TMQuery::Refresh();
    if (!Target)
        return;
    Target->Clear();
    for (int16_t i = 0; i < RecordCount(); ++i)
        if (const TMRecord *r = Records(i))
            Target->Add(static_cast<const TIntOFType *>(r)->Name);
}

// ---- First match and match lists -------------------------------------------------------------------

std::vector<TIntExpRel *> TExpTypeMatching::ExpTypesOf(const std::string &OT, bool FactLevel)
{
    std::vector<TIntExpRel *> r;
    // Carries the position from one FindNextOfOFType call to the next, so each collection starts
    // with a fresh one.
    TMSearchObj search;
    while (TIntExpRel *e = MG.ExpRels->FindNextOfOFType(search, OT))
        if (((e->Code & 0x8000) != 0) == FactLevel)
            r.push_back(e);
    return r;
}

std::string TExpTypeMatching::PaddedCodeText(const TIntExpRel &ExpType) const
{
    std::string s = ExpCodeToText(ExpType.Code, ExpType.Derivable == 1);
    // A negative column size is raised to 0, as it would turn into a huge size_t and the loop
    // below would hardly end. With a column of 4, a text of 2 characters is padded to 5.
    const size_t width = size_t(std::max<int16_t>(MG.ExpRels->ColumnSize(0), 0));
    while (s.size() <= width)
        s += ' ';
    return s;
}

int TExpTypeMatching::Preselection(int Preselect, const TMatchList &List) const
{
    if (List.empty())
        return -1;
    // Both 0 and -1 (no line with the same first letter) lead to the first line.
    return (Preselect > 0 && Preselect < int(List.size())) ? Preselect : 0;
}

int32_t TExpTypeMatching::FirstLabelTypeMatch(const TIntOpenExpPart &Part, const std::string &OT,
                                              const std::string &Text, bool FactLevel)
{
    std::string text = Text; // lowered in place, once for all patterns
    for (TIntExpRel *e : ExpTypesOf(OT, FactLevel)) {
        std::unique_ptr<TExpStringList> patterns = ExpCache.ExpTypePatternsLTL(e->Code);
        for (int i = 0; i < patterns->Count(); ++i) {
            const std::string &p = patterns->Strings(i);
            // Once a pattern with a literal start has lowered the letter, later patterns see it
            // lowered too, even those with a leading wildcard. FirstObjectTypeMatch takes a fresh
            // copy for each pattern instead.
            LowerFirstLetterForMatch(Part, p, PresCapital, text);
            if (patterns->Stack(i).Status == esResolved && MatchPattern(p, text, true))
                return e->Code;
        }
    }
    return -1;
}

int32_t TExpTypeMatching::FirstObjectTypeMatch(const TIntOpenExpPart &Part, const std::string &OT,
                                               const std::string &Text, bool FactLevel)
{
    for (TIntExpRel *e : ExpTypesOf(OT, FactLevel)) {
        uint16_t status = esResolved;
        const std::string p = ExpCache.ExpTypePattern(e->Code, status);
        if (status != esResolved)
            continue;
        std::string text = Text;
        LowerFirstLetterForMatch(Part, p, PresCapital, text);
        if (MatchPattern(p, text, true))
            return e->Code;
    }
    return -1;
}

int TExpTypeMatching::FillLabelTypeList(const TIntOpenExpPart &Part, bool FactLevel, TMatchList &List)
{
    List.clear();
    int preselect = -1;
    for (TIntExpRel *e : ExpTypesOf(Part.OFType, FactLevel)) {
        std::unique_ptr<TExpStringList> patterns = ExpCache.ExpTypePatternsLTL(e->Code);
        std::unique_ptr<TExpStringList> texts = ExpCache.ExpTypeTextsLTL(e->Code);
        // Line i of the patterns belongs to line i of the texts; the smaller count keeps i valid
        // in both lists.
        const int n = std::min(patterns->Count(), texts->Count());
        for (int i = 0; i < n; ++i) {
            const std::string &p = patterns->Strings(i);
            std::string text = Part.Text;
            LowerFirstLetterForMatch(Part, p, PresCapital, text);
            if (patterns->Stack(i).Status != esResolved || !MatchPattern(p, text, true))
                continue;
            TMatchItem item;
            item.Code = e->Code;
            item.Text = PaddedCodeText(*e) + texts->Strings(i);
            // Both lists are freed at the end of each round, so the item gets a stack object of
            // its own.
            item.Stack = std::make_unique<TExpCodeStackObj>(e->Code, texts->Stack(i));
            List.push_back(std::move(item));
            if (preselect == -1 && SameFirstLetter(text, texts->Strings(i)))
                preselect = int(List.size()) - 1;
        }
    }
    return Preselection(preselect, List);
}

int TExpTypeMatching::FillObjectTypeList(const TIntOpenExpPart &Part, bool FactLevel, TMatchList &List)
{
    List.clear();
    int preselect = -1;
    for (TIntExpRel *e : ExpTypesOf(Part.OFType, FactLevel)) {
        const std::string p = ExpCache.ExpTypePattern(e->Code);
        std::string text = Part.Text;
        LowerFirstLetterForMatch(Part, p, PresCapital, text);
        if (!MatchPattern(p, text, true))
            continue;
        const std::string players = ExpCache.ExpTypeTextPlayers(e->Code);
        TMatchItem item;
        item.Code = e->Code;
        item.Text = PaddedCodeText(*e) + players;
        item.ExpType = e;
        List.push_back(std::move(item));
        if (preselect == -1 && SameFirstLetter(text, players))
            preselect = int(List.size()) - 1;
    }
    return Preselection(preselect, List);
}

// ---- TExpressionMatcher ----------------------------------------------------------------------------

TExpressionMatcher::TExpressionMatcher(const std::string &ASentence, const std::string &ATemplate, TMG &AMG,
                                       TExpCache &AExpCache, TIntOpenExpPart &APart, bool APresCapital)
    : Sentence(ASentence), MG(AMG), ExpCache(AExpCache), Part(APart), PresCapital(APresCapital)
{
    for (char c : ATemplate)
        if (c != PatternAnyChar)
            Template += c;
    // Counted once from the full template, because NextRole shortens Template while Finished
    // compares with the total.
    RoleCount = int(std::count(Template.begin(), Template.end(), PatternAnyRun));
}

// The literal before the first 0xFA must match byte for byte; the block then ends where the rest
// of the template fits. For "John has car" and 0xFA, " has ", 0xFA the first call gives Start 1,
// End 5 and State 5. The next call tries the blank at 9, finds no fit and leaves State at -1.
bool TExpressionMatcher::FindBlock(const std::string &Sentence, const std::string &Template, int &State, int &Start,
                                   int &End)
{
    Start = 0;
    End = 0;
    const int len = int(Sentence.size());
    const size_t k = Template.find(PatternAnyRun);
    const size_t literal = k == std::string::npos ? Template.size() : k;
    for (size_t p = 0; p < literal; ++p)
        if (p >= Sentence.size() || Sentence[p] != Template[p])
            return false;
    if (k == std::string::npos) {
        Start = 1;
        End = len + 1;
        State = 1;
        return true;
    }
    const int i = int(k) + 1; // the block starts where the 0xFA stands in the template
    Start = i;
    // A last role at the template's end takes the whole rest, at least one character. Repeated
    // calls give this same block again.
    if (k + 1 == Template.size()) {
        if (i <= len) {
            End = len + 1;
            State = Start;
            return true;
        }
        State = -1;
        return false;
    }
    const char next = Template[k + 1];
    const std::string rest = Template.substr(k + 1);
    if (next != PatternAnyRun) {
        // Starting at i + 1 leaves the role at least one character; ends up to State have been
        // tried by earlier calls.
        for (int c = i + 1; c <= len; ++c) {
            if (Sentence[size_t(c - 1)] != next || c <= State)
                continue;
            State = c;
            int s = -1, a = 0, b = 0;
            if (FindBlock(From(Sentence, c), rest, s, a, b)) {
                End = c;
                return true;
            }
        }
        State = -1;
        return false;
    }
    // Two roles without text between them: the first one grows by one character per call. Both need
    // at least one character, so fewer than two left gives none.
    if (i >= len) {
        State = -1;
        return false;
    }
    // For two adjacent roles and the sentence abc, End is 2, then 3. End 4 leaves nothing for the
    // second role, so State falls to -1 and NextBlock begins again with 2.
    const bool fresh = State == -1;
    End = fresh ? i + 1 : State + 1;
    State = End;
    if (!fresh && End > len + 1) {
        State = -1;
        return false;
    }
    int s = -1, a = 0, b = 0;
    if (!FindBlock(From(Sentence, End), rest, s, a, b))
        State = -1;
    return true;
}

// Restarts a search that has run out, so the blocks come round in a circle. False means that a
// fresh search gives none either.
bool TExpressionMatcher::NextBlock()
{
    FindBlock(Sentence, Template, SearchState, BlockStart, BlockEnd);
    if (SearchState == -1)
        FindBlock(Sentence, Template, SearchState, BlockStart, BlockEnd);
    return SearchState != -1;
}

void TExpressionMatcher::FindCandidates()
{
    Candidates.clear();
    CandidateIndex = 0;
    CandidateCount = 0;
    if (NextBlock()) {
        // Skips empty blocks; an empty block that comes back means there is no other block.
        const int emptyStart = BlockStart;
        bool found = BlockStart != BlockEnd;
        while (!found) {
            if (!NextBlock() || (BlockStart == BlockEnd && BlockStart == emptyStart))
                break;
            found = BlockStart != BlockEnd;
        }
        if (found) {
            const int firstStart = BlockStart, firstEnd = BlockEnd;
            Candidates.emplace_back(BlockStart, BlockEnd);
            // As NextBlock goes round in a circle, the return of the first block ends the
            // collection.
            while (NextBlock() && !(BlockStart == firstStart && BlockEnd == firstEnd))
                if (BlockStart != BlockEnd)
                    Candidates.emplace_back(BlockStart, BlockEnd);
        }
    }
    // Set before the filter, which counts it down for each block it drops.
    CandidateCount = int(Candidates.size());
    FilterCandidates();
    if (Candidates.empty()) {
        BlockStart = 0;
        BlockEnd = 0;
    } else {
        BlockStart = Candidates[0].BlockStart;
        BlockEnd = Candidates[0].BlockEnd;
    }
}

// Keeps the blocks that fit at least one label-type pattern of the expression type held by this
// role's child part. Without a child, or while its code is NoExpCode, all candidates stay.
void TExpressionMatcher::FilterCandidates()
{
    if (Candidates.empty())
        return;
    TIntOpenExpPart *child = MG.OpenExps->FindByParentAndVariable(Part.RecordNo, uint16_t(CurrentRole));
    if (!child || child->Code == NoExpCode)
        return;
    std::unique_ptr<TExpStringList> patterns = ExpCache.ExpTypePatternsLTL(child->Code);
    const bool atStart = (Part.StartOfExp == 1 && !Template.empty() && Template[0] == PatternAnyRun) ||
                         child->StartOfExp == 1;
    // Runs backwards so that an erase does not shift the candidates still to be checked.
    for (int c = int(Candidates.size()) - 1; c >= 0; --c) {
        const TBlockStartEnd &b = Candidates[size_t(c)];
        bool keep = false;
        for (int i = 0; i < patterns->Count() && !keep; ++i) {
            const std::string &p = patterns->Strings(i);
            std::string block = From(Sentence, b.BlockStart).substr(0, size_t(std::max(b.BlockEnd - b.BlockStart, 0)));
            if (atStart && !p.empty() && p[0] != PatternAnyRun && !PresCapital && !block.empty())
                block[0] = LowerAZ(block[0]);
            keep = MatchPattern(p, block, true);
        }
        if (!keep) {
            Candidates.erase(Candidates.begin() + c);
            --CandidateCount;
        }
    }
}

void TExpressionMatcher::NextCandidate()
{
    if (Candidates.empty())
        return;
    // Wraps round: three candidates give the indexes 0, 1, 2, 0.
    CandidateIndex = CandidateIndex + 1 >= int(Candidates.size()) ? 0 : CandidateIndex + 1;
    BlockStart = Candidates[size_t(CandidateIndex)].BlockStart;
    BlockEnd = Candidates[size_t(CandidateIndex)].BlockEnd;
}

void TExpressionMatcher::NextRole()
{
    ++CurrentRole;
    if (SearchState == -1) {
        Done = true;
        return;
    }
    // The literal before the role is equally long in sentence and template, so BlockStart is also
    // the position of the 0xFA and the template is cut one behind it. With the block 1 to 5, "John
    // has car" becomes " has car" and the template " has ", 0xFA.
    Sentence = From(Sentence, BlockEnd);
    Template = From(Template, BlockStart + 1);
    Done = Template.empty();
    // The next role must search afresh, as an old state would skip block ends in the shortened
    // sentence.
    SearchState = -1;
}
