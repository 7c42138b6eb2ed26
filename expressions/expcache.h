#pragma once
// Sentence rendering and its cache. TExpCache turns the active grammar's expression types into
// text: one text of an expression type in one of five styles, every sentence of an expression
// type down to label types (or the wildcard patterns of those sentences), and the sentences of
// population tuples. What it renders is kept in the grammar's table 15 "Expression Cache Table"
// and dropped as a whole whenever a table the texts depend on changes.
//
// Ownership of results: every list returned here is new and belongs to the caller (hence the
// std::unique_ptr). The code stacks on its lines are shared with the cache, read-only: freeing the
// list leaves them to the cache, and they stay in the cache until the next change of a watched
// table (or the next undo, rollback, begin or merge of an atomic action). A caller that wants a
// stack beyond that keeps its share (SharedStack) or a copy; a caller that changes a line's stack
// through the list gets its own copy first, so the cache never sees the change.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/collections.h"
#include "expressions/expcodes.h"
#include "grammar/igrules.h"

class TMG;
class TRadioStation;
class TStringList;

// Rendering styles of TExpCache::ExpTypeText.
constexpr uint8_t esOTL = 0;        // "<" player ":" substitution codes ">"
constexpr uint8_t esPattern = 1;    // the wildcard pair 0xFB 0xFA for every role
constexpr uint8_t esColumns = 2;    // "<" column name ">"
constexpr uint8_t esRoleNrs = 3;    // "<" role number ">"
constexpr uint8_t esPlayers = 4;    // "<" player name ">"

// Levels of the cache key (code, level, type).
constexpr uint8_t eclText = 0;        // type: the style
constexpr uint8_t eclSentences = 1;   // type: 0 sentences, 1 patterns
constexpr uint8_t eclTuple = 2;       // type: the tuple number; unmarked sentences
constexpr uint8_t eclMarkedTuple = 3; // type: the tuple number; sentences marked with 0xFF

// Special texts and bytes of rendered sentences.
inline constexpr const char *UnknownPartText = "<UNKNOWN>";
inline constexpr const char *RecursivePartText = "(...Recursive...)";
inline constexpr const char *WildcardPair = "\xFB\xFA"; // any one character, then any run
constexpr char RoleValueMarker = '\xFF';                  // around a role value of a marked sentence

// One cached text: at most 255 characters, its code stack (nil for a single text of a style) and
// a status.
class TCachedExp : public TObject {
public:
    TCachedExp(const std::string &AText, std::shared_ptr<const TExpCodeStack> AObject, uint16_t AStatus);
    std::string Text;
    std::shared_ptr<const TExpCodeStack> Object;
    uint16_t Status;
};

// The texts of one cache entry; owned by its cache record, and owning its items.
class TCachedExps : public TWorkObject, public TCollection {
public:
    TCachedExp *Item(int16_t Index) const { return static_cast<TCachedExp *>(Items(Index)); }
    void AddText(const std::string &Text, std::shared_ptr<const TExpCodeStack> Object, uint16_t Status);
    // Every line with its stack (shared), Status 0.
    void AddList(const TExpStringList &List);
    void AddList(const TTupleNrStringList &List);
    // A new list of the cached texts whose lines share the cached stacks (OwnsObjects False).
    std::unique_ptr<TExpStringList> ToExpStringList() const;
    std::unique_ptr<TTupleNrStringList> ToTupleNrStringList() const;
};

// The sentence renderer; one exists while the program runs. It follows the grammar last activated
// on DatabaseStation and renders only against that grammar.
class TExpCache {
public:
    // Subscribes to TableChangeStation, then DatabaseStation.
    TExpCache();
    // Clear, then unsubscribes from both stations.
    ~TExpCache();
    TExpCache(const TExpCache &) = delete;
    TExpCache &operator=(const TExpCache &) = delete;

    // The active grammar, nil when none.
    TMG *IG() const { return ig_; }

    // Empties the active grammar's cache table; nothing when none is active.
    void Clear();
    // The station callback: follows rmDatabaseActivated / rmDatabaseDeactivated and clears on a
    // change of a watched table of the active grammar (OTFT, Role, Expression, Expression Part,
    // Substitution, Population, UC, UC for Role(s)) and on rmAtomicActionsChanged from it.
    void ListenToRadio(TRadioStation &Station, int16_t &Msg, void *Sender);

    // One text of the expression type in Style (0 to 4); Status 0, or 1 when a role could not be
    // resolved. Without an active grammar: an empty text, Status 0.
    std::string ExpTypeText(uint8_t Style, uint16_t Code, uint16_t &Status);
    std::string ExpTypeTextOTL(uint16_t Code, uint16_t &Status) { return ExpTypeText(esOTL, Code, Status); }
    std::string ExpTypePattern(uint16_t Code, uint16_t &Status) { return ExpTypeText(esPattern, Code, Status); }
    std::string ExpTypeTextColumns(uint16_t Code, uint16_t &Status) { return ExpTypeText(esColumns, Code, Status); }
    std::string ExpTypeTextRoleNrs(uint16_t Code, uint16_t &Status) { return ExpTypeText(esRoleNrs, Code, Status); }
    std::string ExpTypeTextPlayers(uint16_t Code, uint16_t &Status) { return ExpTypeText(esPlayers, Code, Status); }
    // The same for callers that do not need the status.
    std::string ExpTypeTextOTL(uint16_t Code);
    std::string ExpTypePattern(uint16_t Code);
    std::string ExpTypeTextColumns(uint16_t Code);
    std::string ExpTypeTextRoleNrs(uint16_t Code);
    std::string ExpTypeTextPlayers(uint16_t Code);

    // Every sentence of the expression type down to label types (Pattern False), or the patterns of
    // those sentences with the wildcard pair for every label (Pattern True). Each line's stack
    // lists the object type expression codes chosen for it and carries its status. The caller owns
    // the list, the cache the stacks (see the top of this file).
    std::unique_ptr<TExpStringList> ExpTypeTexts(bool Pattern, uint16_t Code);
    std::unique_ptr<TExpStringList> ExpTypeTextsLTL(uint16_t Code) { return ExpTypeTexts(false, Code); }
    std::unique_ptr<TExpStringList> ExpTypePatternsLTL(uint16_t Code) { return ExpTypeTexts(true, Code); }

    // The fully resolved sentences of one population tuple, the labels filled in; Marked puts byte
    // 0xFF before and after the value of each role of the expression type itself. The caller owns
    // the list, the cache the stacks.
    std::unique_ptr<TTupleNrStringList> TupleTexts(bool Marked, uint16_t Code, uint16_t TupleNo);
    std::unique_ptr<TTupleNrStringList> TupleExpressionTexts(uint16_t Code, uint16_t TupleNo)
    {
        return TupleTexts(false, Code, TupleNo);
    }
    // The sentences of every tuple from 1 to the highest tuple number of the expression's type, in
    // tuple order, each line's stack tagged with its tuple number. The caller owns the list.
    std::unique_ptr<TTupleNrStringList> PopulationTexts(bool Marked, uint16_t Code);
    std::unique_ptr<TTupleNrStringList> PopulationExpressionTexts(uint16_t Code) { return PopulationTexts(false, Code); }
    std::unique_ptr<TTupleNrStringList> PopulationExpressionTextsMarked(uint16_t Code)
    {
        return PopulationTexts(true, Code);
    }

    // The cached texts under the key, nil when none (or no grammar is active). Owned by the cache.
    TCachedExps *FindCached(uint16_t Code, uint8_t Level, uint16_t ExpType);
    // Inserts a cache record with the key owning Texts. Nothing without an active grammar, and
    // nothing for a key the table cannot hold (a null code or type, 0xFFFF).
    void StoreCached(uint16_t Code, uint8_t Level, uint16_t ExpType, std::unique_ptr<TCachedExps> Texts);

private:
    TMG *ig_ = nullptr;
};

// A fact type expression's text (bit 15 of Code set) with its first letter upper-cased (a to z),
// a full stop added, enclosed in double quotes; an object type expression's text enclosed in
// single quotes. Cut at 255 characters.
std::string QuoteExpression(const std::string &Text, uint16_t Code);
// The inverse cut: without the quotes (and, for a fact type expression, the full stop).
std::string UnquoteExpression(const std::string &Text, uint16_t Code);
// Every line replaced, in order, by its QuoteExpression with Code.
void QuoteExpressionList(TStringList &List, uint16_t Code);
template <class StackT> void QuoteExpressionList(TCodeStringList<StackT> &List, uint16_t Code)
{
    for (int i = 0; i < List.Count(); ++i)
        List.SetString(i, QuoteExpression(List.Strings(i), Code));
}
