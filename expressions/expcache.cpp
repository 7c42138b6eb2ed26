/*
 * Renders expression types and population tuples of the active grammar as text, and keeps the
 * results in that grammar's cache table. A request is first looked up under its key of code, level
 * and type; on a miss the text is built from the expression's parts, stored and returned. Two
 * expanders recurse through the substitution rules, one by role alone, the other also following
 * tuple numbers through the population, and both multiply a role's alternatives into the lines
 * collected so far. Station messages choose the grammar and empty its table, so until one is
 * activated the renderers return empty results.
 */
#include "expressions/expcache.h"

#include <vector>

#include "engine/fieldtext.h"
#include "engine/radio.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/valuetexts.h"
#include "platform/stringlist.h"

namespace {

// Applies the limit that the string lists apply to their lines, so single texts, cached texts and
// list lines are cut at the same length.
std::string Cut(std::string S)
{
    if (S.size() > MaxExpLineText)
        S.resize(MaxExpLineText);
    return S;
}

// A text that has reached the limit stays as it is, whatever else is appended.
void Append(std::string &S, const std::string &Text) { S = Cut(S + Text); }

bool IsFactTypeCode(uint16_t Code) { return (Code & ExpCodeFactTypeBit) != 0; }

// Collects the parts before any is rendered, so the recursion of the expanders never runs inside
// an open search. The vector holds pointers to the parts, not copies.
std::vector<TIntExpPart *> PartsOf(TMG &G, uint16_t Code)
{
    std::vector<TIntExpPart *> parts;
    TMSearchObj search;
    while (TIntExpPart *part = G.ExpParts->FindNextOfExpression(search, Code))
        parts.push_back(part);
    return parts;
}

// Gives the expression codes that may stand in for this role of this expression. An empty result
// means no rule exists, which the expanders turn into an unknown part.
std::vector<uint16_t> SubstitutionsOf(TMG &G, uint16_t Code, int32_t RoleNo)
{
    std::vector<uint16_t> codes;
    TMSearchObj search;
    while (TIntSubstRule *rule = G.SubstRules->FindNextOfExpressionAndRole(search, Code, RoleNo))
        codes.push_back(rule->OTECode);
    return codes;
}

// The role of a role part and its player; either may be nil.
struct TRolePart {
    TIntRole *Role = nullptr;
    TIntOFType *Player = nullptr;
};

// Looks up the role by number, then its player by the name held in the role. Player can be nil
// while Role is not, so callers test the two separately where it matters.
TRolePart Resolve(TMG &G, const TIntExpPart &Part)
{
    TRolePart r;
    r.Role = G.Roles->FindByNumber(Part.Role);
    if (r.Role)
        r.Player = G.OFTypes->FindByName(r.Role->PlayedByOT);
    return r;
}

// A part without a role number carries fixed text; any other part stands for a role to be filled.
bool IsLiteral(const TIntExpPart &Part) { return Part.Role == NullRoleNumber; }
bool IsLabelType(const TIntOFType &OFType) { return OFType.Kind == ofkLabelType; }

std::string Bracketed(const std::string &Text) { return Cut("<" + Text + ">"); }

// ---- sentences of an expression type

class TSentenceExpander {
public:
    TSentenceExpander(TMG &AG, bool APattern) : G(AG), Pattern(APattern) {}

    // Builds the lines part by part. Fixed text goes behind every line, while a role multiplies
    // the lines by its alternatives: with 2 sentences for the first role and 3 for the second, L
    // grows to 2 and then 6 lines, the first role varying slowest. An expression without parts
    // leaves an empty L empty.
    void ExpandExpression(uint16_t E, TExpStringList &L)
    {
        for (TIntExpPart *part : PartsOf(G, E)) {
            if (IsLiteral(*part)) {
                L.AppendToAll(part->Text);
                continue;
            }
            TRolePart rp = Resolve(G, *part);
            if (!rp.Role || !rp.Player) {
                // The text has to come before the status: on an empty list AppendToAll creates the
                // line that SetStatus then marks.
                L.AppendToAll(UnknownPartText);
                L.SetStatus(esUnknownPart);
            } else if (IsLabelType(*rp.Player)) {
                L.AppendToAll(Pattern ? std::string(WildcardPair) : Bracketed(rp.Player->Name));
            } else {
                // The alternatives are gathered in a list of their own, because Multiply needs
                // them complete. ExpandRole adds at least one line, so Multiply cannot empty L
                // here.
                TExpStringList a;
                ExpandRole(E, rp.Role->RoleNo, a);
                L.Multiply(a);
            }
        }
    }

    // The codes now being expanded, outermost first. It serves only to detect cycles; the codes a
    // caller sees are on the stacks of the lines.
    TExpCodeStack Path;

private:
    // Fills A with one group of lines per substitution, in the order the rules are found, and
    // falls back to a single unknown line when none yields a sentence.
    void ExpandRole(uint16_t E, int32_t RoleNo, TExpStringList &A)
    {
        bool any = false;
        for (uint16_t x : SubstitutionsOf(G, E, RoleNo)) {
            // A code already on the path would expand forever, so the branch ends in a marker
            // line. For example, if code 5 is being expanded and one of its roles is substituted
            // by 5 again, that role gets the recursive text with code 5 on its stack.
            if (Path.ContainsCode(x)) {
                auto stack = std::make_unique<TExpCodeStack>(esRecursive);
                stack->PushCode(x);
                A.Add(RecursivePartText, std::move(stack));
                any = true;
                continue;
            }
            Path.PushCode(x);
            TExpStringList b;
            ExpandExpression(x, b);
            // Placed at the bottom, the chosen code precedes those chosen deeper down: a line of x
            // = 5 that carries code 8 ends up with 5, 8.
            b.InsertCodeInAll(0, x);
            any = any || b.Count() > 0;
            A.TakeLinesFrom(b);
            Path.PopCode();
        }
        // Reached when there is no rule or when every substitution expanded to nothing. Without
        // this line, multiplying by an empty list would wipe out the sentences built so far.
        if (!any) {
            auto stack = std::make_unique<TExpCodeStack>(esUnknownPart);
            stack->PushCode(NoExpCode);
            A.Add(UnknownPartText, std::move(stack));
        }
    }

    TMG &G;
    bool Pattern;
};

// ---- sentences of a population tuple

class TTupleExpander {
public:
    TTupleExpander(TMG &AG, bool AMarked) : G(AG), Marked(AMarked) {}

    void ExpandExpression(uint16_t E, uint16_t T, TTupleNrStringList &L)
    {
        // Counts the recursion depth for as long as the call lasts. Being a destructor, the
        // decrement also happens when an exception leaves the call.
        struct Nesting {
            int &d;
            explicit Nesting(int &Depth) : d(Depth) { ++d; }
            ~Nesting() { --d; }
        } nesting(Depth);
        // Only the roles of the outermost expression get markers; values nested inside them are
        // rendered without any.
        const bool mark = Marked && Depth == 1;
        const std::string marker(1, RoleValueMarker);
        for (TIntExpPart *part : PartsOf(G, E)) {
            if (IsLiteral(*part)) {
                L.AppendToAll(part->Text);
                continue;
            }
            if (mark)
                L.AppendToAll(marker);
            TRolePart rp = Resolve(G, *part);
            if (!rp.Role || !rp.Player) {
                Unknown(L);
            } else if (IsLabelType(*rp.Player)) {
                // A label comes straight from the cell of this role and tuple. A missing cell or a
                // null label makes the line unknown, which later removes it in TupleTexts.
                TIntPopulationPart *cell = G.Population->FindByRoleAndTuple(rp.Role->RoleNo, T);
                if (cell && !IsNullString(cell->Label))
                    L.AppendToAll(cell->Label);
                else
                    Unknown(L);
            } else {
                TIntPopulationPart *cell = G.Population->FindByRoleAndTuple(rp.Role->RoleNo, T);
                if (!cell) {
                    Unknown(L);
                } else {
                    TTupleNrStringList a;
                    // The cell of a non-label role holds the number of another tuple, and the
                    // substitutions are expanded for that tuple rather than for T.
                    ExpandRole(E, rp.Role->RoleNo, cell->RefTupleNo, a);
                    L.Multiply(a);
                }
            }
            if (mark)
                L.AppendToAll(marker);
        }
    }

    // The pairs now being expanded. The tuple number belongs to the key because the same code may
    // recur legitimately with another tuple; only the same code with the same tuple is a cycle.
    TExpCodeTupleStack Path;

private:
    static void Unknown(TTupleNrStringList &L)
    {
        L.AppendToAll(UnknownPartText);
        L.SetStatus(esUnknownPart);
    }

    void ExpandRole(uint16_t E, int32_t RoleNo, uint16_t T, TTupleNrStringList &A)
    {
        bool any = false;
        for (uint16_t x : SubstitutionsOf(G, E, RoleNo)) {
            if (Path.ContainsPair(x, T)) {
                A.Add(RecursivePartText, std::make_unique<TTupleNrObj>(esRecursive));
                any = true;
                continue;
            }
            Path.PushPair(x, T);
            TTupleNrStringList b;
            // Substitutions that do not fit the tuple add no line. The pair is popped either way,
            // so the path is balanced before the next rule.
            if (G.ExpressionFitsTuple(x, T)) {
                ExpandExpression(x, T, b);
                b.InsertCodeInAll(0, x);
                any = any || b.Count() > 0;
                A.TakeLinesFrom(b);
            }
            Path.PopPair();
        }
        if (!any)
            A.Add(UnknownPartText, std::make_unique<TTupleNrObj>(esUnknownPart));
    }

    TMG &G;
    bool Marked;
    int Depth = 0;
};

// The tables whose changes make cached texts stale.
bool IsWatchedTable(TMG &G, void *Sender)
{
    const TMTableBase *watched[] = {G.OFTypes, G.Roles,      G.ExpRels, G.ExpParts,
                                    G.SubstRules, G.Population, G.UCs, G.UCParts};
    for (const TMTableBase *t : watched)
        if (t && Sender == static_cast<const void *>(t))
            return true;
    return false;
}

} // namespace

// ---- TCachedExp, TCachedExps -----------------------------------------------------------------------

TCachedExp::TCachedExp(const std::string &AText, std::shared_ptr<const TExpCodeStack> AObject, uint16_t AStatus)
    : Text(Cut(AText)), Object(std::move(AObject)), Status(AStatus) {}

void TCachedExps::AddText(const std::string &Text, std::shared_ptr<const TExpCodeStack> Object, uint16_t Status)
{
    Add(std::make_unique<TCachedExp>(Text, std::move(Object), Status));
}

// The item status is stored as resolved because a line's real status travels in its shared stack,
// which is what the lists read back.
void TCachedExps::AddList(const TExpStringList &List)
{
    for (int i = 0; i < List.Count(); ++i)
        AddText(List.Strings(i), List.SharedStack(i), esResolved);
}

void TCachedExps::AddList(const TTupleNrStringList &List)
{
    for (int i = 0; i < List.Count(); ++i)
        AddText(List.Strings(i), List.SharedStack(i), esResolved);
}

std::unique_ptr<TExpStringList> TCachedExps::ToExpStringList() const
{
    auto list = std::make_unique<TExpStringList>();
    list->OwnsObjects = false;
    for (int16_t i = 0; i < Count(); ++i) {
        const TCachedExp *item = Item(i);
        if (item->Object)
            list->Add(item->Text, item->Object);
        else
            list->Add(item->Text);
    }
    return list;
}

std::unique_ptr<TTupleNrStringList> TCachedExps::ToTupleNrStringList() const
{
    auto list = std::make_unique<TTupleNrStringList>();
    list->OwnsObjects = false;
    for (int16_t i = 0; i < Count(); ++i) {
        const TCachedExp *item = Item(i);
        // The cast restores the stack type that the list needs; an item without such a stack gets
        // a line with a new empty one.
        if (auto stack = std::dynamic_pointer_cast<const TTupleNrObj>(item->Object))
            list->Add(item->Text, std::move(stack));
        else
            list->Add(item->Text);
    }
    return list;
}

// ---- TExpCache -------------------------------------------------------------------------------------

TExpCache::TExpCache()
{
    auto listen = [this](TRadioStation &Station, int16_t &Msg, void *Sender) { ListenToRadio(Station, Msg, Sender); };
    if (TableChangeStation)
        TableChangeStation->AddListener(this, listen);
    if (DatabaseStation)
        DatabaseStation->AddListener(this, listen);
}

TExpCache::~TExpCache()
{
    // Clearing may throw, and an exception leaving a destructor would end the program. Catching it
    // also lets the unsubscribing below go ahead, so no station keeps a callback to a destroyed
    // object.
    try {
        Clear();
    } catch (...) {
    }
    if (TableChangeStation)
        TableChangeStation->RemoveListener(this);
    if (DatabaseStation)
        DatabaseStation->RemoveListener(this);
}

void TExpCache::Clear()
{
    if (ig_ && ig_->ExpCacheItems)
        ig_->ExpCacheItems->Clear();
}

void TExpCache::ListenToRadio(TRadioStation &Station, int16_t &Msg, void *Sender)
{
    if (&Station == DatabaseStation) {
        if (Msg == rmDatabaseActivated) {
            // Only a grammar can be rendered; any other database leaves none active. A grammar
            // that was active before may have changed unwatched meanwhile: it starts afresh.
            ig_ = Sender ? dynamic_cast<TMG *>(static_cast<TMDataBase *>(Sender)) : nullptr;
            // Runs after ig_ is set, so it is the newly activated grammar's table that is emptied.
            Clear();
        } else if (Msg == rmDatabaseDeactivated) {
            ig_ = nullptr;
        } else if (Msg == rmAtomicActionsChanged && ig_ && Sender == static_cast<void *>(static_cast<TMDataBase *>(ig_))) {
            // An undo or rollback inside an update bracket announces no table; this notice is
            // all that tells of it.
            Clear();
        }
    } else if (&Station == TableChangeStation) {
        if (Msg == rmTableChanged && ig_ && IsWatchedTable(*ig_, Sender))
            Clear();
    }
}

// The result points into the cache table, so it must be used before anything clears that table.
TCachedExps *TExpCache::FindCached(uint16_t Code, uint8_t Level, uint16_t ExpType)
{
    if (!ig_ || !ig_->ExpCacheItems)
        return nullptr;
    return dynamic_cast<TCachedExps *>(ig_->ExpCacheItems->FindCachedText(Code, Level, ExpType));
}

void TExpCache::StoreCached(uint16_t Code, uint8_t Level, uint16_t ExpType, std::unique_ptr<TCachedExps> Texts)
{
    // On an early return the texts are simply freed; the caller still has its own result, and the
    // next request renders again.
    if (!ig_ || !ig_->ExpCacheItems || Code == NullExpCode || ExpType == NullWordValue)
        return;
    std::unique_ptr<TMRecord> record = ig_->ExpCacheItems->NewRecord();
    auto &item = static_cast<TExpCacheItem &>(*record);
    item.SetValues(Code, Level, ExpType);
    item.Text = std::move(Texts);
    ig_->ExpCacheItems->InsertOwned(record);
}

std::string TExpCache::ExpTypeText(uint8_t Style, uint16_t Code, uint16_t &Status)
{
    Status = esResolved;
    if (!ig_)
        return std::string();
    // The status is stored with the text, so a hit reports the same status as the first rendering.
    if (TCachedExps *cached = FindCached(Code, eclText, Style)) {
        if (cached->Count() == 0)
            return std::string();
        Status = cached->Item(0)->Status;
        return cached->Item(0)->Text;
    }
    TMG &G = *ig_;
    std::string text;
    for (TIntExpPart *part : PartsOf(G, Code)) {
        if (IsLiteral(*part)) {
            Append(text, part->Text);
            continue;
        }
        // Patterns and role numbers need no lookup, so these two styles leave the status at
        // resolved even for a role that does not exist.
        if (Style == esPattern) {
            Append(text, WildcardPair);
            continue;
        }
        if (Style == esRoleNrs) {
            Append(text, Bracketed(RoleNumberToText(part->Role)));
            continue;
        }
        TRolePart rp = Resolve(G, *part);
        if (!rp.Role) {
            Append(text, UnknownPartText);
            Status = esUnknownPart;
            continue;
        }
        // A missing player or column is no error here: the player name held in the role is shown
        // instead, and the status stays resolved. The sentence expanders treat a missing player as
        // unknown.
        switch (Style) {
        case esOTL:
            if (rp.Player)
                Append(text, G.RoleReferenceText(*rp.Player, Code, -1, rp.Role->RoleNo));
            else
                Append(text, Bracketed(rp.Role->PlayedByOT));
            break;
        case esColumns:
            if (auto *role = dynamic_cast<TRole *>(rp.Role))
                Append(text, Bracketed(role->ColumnName()));
            else
                Append(text, Bracketed(rp.Role->PlayedByOT));
            break;
        default: // esPlayers and anything above
            Append(text, Bracketed(rp.Role->PlayedByOT));
            break;
        }
    }
    auto texts = std::make_unique<TCachedExps>();
    texts->AddText(text, nullptr, Status);
    StoreCached(Code, eclText, Style, std::move(texts));
    return text;
}

std::string TExpCache::ExpTypeTextOTL(uint16_t Code)
{
    uint16_t status;
    return ExpTypeText(esOTL, Code, status);
}

std::string TExpCache::ExpTypePattern(uint16_t Code)
{
    uint16_t status;
    return ExpTypeText(esPattern, Code, status);
}

std::string TExpCache::ExpTypeTextColumns(uint16_t Code)
{
    uint16_t status;
    return ExpTypeText(esColumns, Code, status);
}

std::string TExpCache::ExpTypeTextRoleNrs(uint16_t Code)
{
    uint16_t status;
    return ExpTypeText(esRoleNrs, Code, status);
}

std::string TExpCache::ExpTypeTextPlayers(uint16_t Code)
{
    uint16_t status;
    return ExpTypeText(esPlayers, Code, status);
}

std::unique_ptr<TExpStringList> TExpCache::ExpTypeTexts(bool Pattern, uint16_t Code)
{
    if (!ig_)
        return std::make_unique<TExpStringList>();
    if (TCachedExps *cached = FindCached(Code, eclSentences, Pattern ? 1 : 0))
        return cached->ToExpStringList();
    TSentenceExpander expander(*ig_, Pattern);
    // An object type expression is put on the path first, so a substitution leading back to it is
    // caught at once. This start code does not appear on the stacks of the lines.
    if (!IsFactTypeCode(Code))
        expander.Path.PushCode(Code);
    auto result = std::make_unique<TExpStringList>();
    expander.ExpandExpression(Code, *result);
    auto texts = std::make_unique<TCachedExps>();
    texts->AddList(*result);
    StoreCached(Code, eclSentences, Pattern ? 1 : 0, std::move(texts));
    result->OwnsObjects = false;
    return result;
}

std::unique_ptr<TTupleNrStringList> TExpCache::TupleTexts(bool Marked, uint16_t Code, uint16_t TupleNo)
{
    if (!ig_)
        return std::make_unique<TTupleNrStringList>();
    const uint8_t level = Marked ? eclMarkedTuple : eclTuple;
    if (TCachedExps *cached = FindCached(Code, level, TupleNo))
        return cached->ToTupleNrStringList();
    TTupleExpander expander(*ig_, Marked);
    if (!IsFactTypeCode(Code))
        expander.Path.PushPair(Code, TupleNo);
    auto result = std::make_unique<TTupleNrStringList>();
    // When the expression does not fit the tuple, the empty list is cached all the same, which
    // spares the next call the check.
    if (ig_->ExpressionFitsTuple(Code, TupleNo))
        expander.ExpandExpression(Code, TupleNo, *result);
    // Keeps only fully resolved sentences. Counting down matters because a deletion shifts the
    // lines behind it, which have already been checked.
    for (int i = result->Count() - 1; i >= 0; --i)
        if (result->Stack(i).Status != esResolved)
            result->Delete(i);
    auto texts = std::make_unique<TCachedExps>();
    texts->AddList(*result);
    StoreCached(Code, level, TupleNo, std::move(texts));
    result->OwnsObjects = false;
    return result;
}

std::unique_ptr<TTupleNrStringList> TExpCache::PopulationTexts(bool Marked, uint16_t Code)
{
    auto result = std::make_unique<TTupleNrStringList>();
    result->OwnsObjects = false;
    if (!ig_)
        return result;
    const uint16_t max = ig_->MaxTupleNumberOfExpression(Code);
    // The counter is wider than a tuple number, because a 16-bit one would wrap to 0 after 65535
    // and the loop would not end if max were that high.
    for (uint32_t t = 1; t <= max; ++t) {
        std::unique_ptr<TTupleNrStringList> l = TupleTexts(Marked, Code, uint16_t(t));
        // Stacks shared with the cache are copied before the number is set, so the cached ones
        // keep their unset tuple number.
        l->SetTupleNo(uint16_t(t));
        result->TakeLinesFrom(*l);
    }
    return result;
}

// ---- quoting ---------------------------------------------------------------------------------------

std::string QuoteExpression(const std::string &Text, uint16_t Code)
{
    // For a fact type, person works becomes "Person works." with quotes and full stop included.
    // The three added characters count towards the limit, so texts up to 252 characters fit whole.
    if (IsFactTypeCode(Code)) {
        std::string s = Text;
        if (!s.empty() && s[0] >= 'a' && s[0] <= 'z')
            s[0] = char(s[0] - 'a' + 'A');
        return Cut("\"" + s + ".\"");
    }
    return Cut("'" + Text + "'");
}

std::string UnquoteExpression(const std::string &Text, uint16_t Code)
{
    const size_t drop = IsFactTypeCode(Code) ? 3 : 2;
    // Removes characters by count without looking at them: 'abc' has 5, drops 2 and gives abc. The
    // size test keeps the unsigned subtraction from wrapping on short texts. An upper-cased first
    // letter stays upper-cased.
    if (Text.size() <= drop)
        return std::string();
    return Text.substr(1, Text.size() - drop);
}

void QuoteExpressionList(TStringList &List, uint16_t Code)
{
    for (int i = 0; i < List.Count(); ++i)
        List.SetString(i, QuoteExpression(List.Strings(i), Code));
}
