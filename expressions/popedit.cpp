/*
 * Turns the population tuples of one type into rows of label texts and writes edited rows back.
 * SetExpression fixes an expression code and path, LoadRows reads the tuples along them, and
 * WriteBack deletes, updates and adds tuples before it corrects and renumbers the population. The
 * walks behind these steps visit expression parts depth first and share running positions in the
 * path and the labels, so they must consume both in the same order or labels land in the wrong
 * roles. The session class supplies the atomic action that a refused edit is rolled back to.
 */
#include "expressions/popedit.h"

#include <algorithm>

#include "engine/fieldtext.h"
#include "engine/radio.h"
#include "engine/services.h"
#include "expressions/classify.h"
#include "expressions/expcache.h"
#include "expressions/igchanges.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/valuetexts.h"

namespace {

// Counted in bytes; LabelOf cuts longer texts before they are compared or stored.
constexpr size_t MaxLabelLength = 200;

// Gathers the parts before any is handled, so each level of a recursive walk has finished its own
// search before it descends. The pointers are borrowed from the table.
std::vector<TIntExpPart *> PartsOf(TMG &G, uint16_t Code)
{
    std::vector<TIntExpPart *> parts;
    TMSearchObj search;
    while (TIntExpPart *part = G.ExpParts->FindNextOfExpression(search, Code))
        parts.push_back(part);
    return parts;
}

// What a part of an expression type stands for in the walk.
enum class TPartKind { Text, Unknown, Label, Reference };

// Role and Player are both set for Label and Reference. For Text both are null, and for Unknown at
// least one is, so callers must not dereference them there.
TPartKind KindOf(TMG &G, const TIntExpPart &Part, TIntRole *&Role, TIntOFType *&Player)
{
    Role = nullptr;
    Player = nullptr;
    if (Part.Role == NullRoleNumber)
        return TPartKind::Text;
    Role = G.Roles->FindByNumber(Part.Role);
    if (Role)
        Player = G.OFTypes->FindByName(Role->PlayedByOT);
    if (!Role || !Player)
        return TPartKind::Unknown;
    // Any player that is not a label type counts as a reference to another tuple.
    return Player->Kind == ofkLabelType ? TPartKind::Label : TPartKind::Reference;
}

std::string LabelOf(const TPopulationRow &Row, size_t Index)
{
    std::string s = Row.Labels[Index];
    if (s.size() > MaxLabelLength)
        s.resize(MaxLabelLength);
    return s;
}

bool IsNumber(const std::string &S)
{
    // Five digits at most keep the value at or below 99999, so the std::stoul in CarriedTuple
    // cannot throw.
    return !S.empty() && S.size() <= 5 && std::all_of(S.begin(), S.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The tuple number a row carries, 0 for a row that adds a tuple.
uint16_t CarriedTuple(const TPopulationRow &Row)
{
    if (!IsNumber(Row.No))
        return 0;
    unsigned long n = std::stoul(Row.No);
    // 0xFFFF is excluded because AddTuple uses it for cells without a tuple number. "12" gives 12,
    // while "New", "0" and "65535" give 0.
    return n >= 1 && n < 0xFFFF ? uint16_t(n) : 0;
}

} // namespace

bool TPopulationRow::Empty() const
{
    // A row without label cells counts as both empty and complete.
    return std::all_of(Labels.begin(), Labels.end(), [](const std::string &s) { return s.empty(); });
}

bool TPopulationRow::Complete() const
{
    return std::none_of(Labels.begin(), Labels.end(), [](const std::string &s) { return s.empty(); });
}

TPopulationEditModel::TPopulationEditModel(TMG &AIG, TExpCache &ACache, const std::string &AOFTypeName)
    : IG(AIG), Cache(ACache), OFTypeName(AOFTypeName)
{
}

// LoadedTuples keeps the numbers of the previous load until LoadRows runs again.
void TPopulationEditModel::SetExpression(uint16_t ACode, const std::vector<uint16_t> &APath)
{
    Code = ACode;
    Path = APath;
    Sentence.clear();
    Placeholders.clear();
    size_t pos = 0;
    BuildPlaceholders(Code, pos);
}

// Expands references in place. Parts "employee ", role of Name, " earns ", role of Amount give a
// sentence with two 254 bytes and the placeholders <Name> and <Amount>; the nth such byte belongs
// to the nth placeholder.
void TPopulationEditModel::BuildPlaceholders(uint16_t ACode, size_t &PathPos)
{
    for (TIntExpPart *part : PartsOf(IG, ACode)) {
        TIntRole *role;
        TIntOFType *player;
        switch (KindOf(IG, *part, role, player)) {
        case TPartKind::Text:
            Sentence += part->Text;
            break;
        case TPartKind::Unknown:
            Sentence += "<UNKNOWN>";
            break;
        case TPartKind::Label:
            Placeholders.push_back("<" + player->Name + ">");
            Sentence += '\xFE';
            break;
        case TPartKind::Reference:
            if (PathPos < Path.size()) {
                // The position moves on before the descent, so nested references take the entries
                // that follow and the next sibling continues after them.
                uint16_t next = Path[PathPos++];
                BuildPlaceholders(next, PathPos);
            }
            break;
        }
    }
}

// Follows RefTupleNo from tuple to nested tuple and appends the labels in placeholder order. On
// false, Labels may already hold some values, so the row must be dropped.
bool TPopulationEditModel::CollectLabels(uint16_t ACode, uint16_t TupleNo, size_t &PathPos,
                                         std::vector<std::string> &Labels)
{
    for (TIntExpPart *part : PartsOf(IG, ACode)) {
        TIntRole *role;
        TIntOFType *player;
        TPartKind kind = KindOf(IG, *part, role, player);
        if (kind == TPartKind::Text)
            continue;
        if (kind == TPartKind::Unknown)
            return false;
        TIntPopulationPart *cell = IG.Population->FindByRoleAndTuple(role->RoleNo, TupleNo);
        if (kind == TPartKind::Label) {
            if (!cell || IsNullString(cell->Label))
                return false;
            Labels.push_back(cell->Label);
            continue;
        }
        // A reference cell is recognised by its null label; one that carries a label cannot be
        // followed.
        if (!cell || !IsNullString(cell->Label))
            return false;
        if (PathPos < Path.size()) {
            uint16_t next = Path[PathPos++];
            if (!CollectLabels(next, cell->RefTupleNo, PathPos, Labels))
                return false;
        }
    }
    return true;
}

std::vector<TPopulationRow> TPopulationEditModel::LoadRows()
{
    std::vector<TPopulationRow> rows;
    LoadedTuples.clear();
    const uint16_t max = IG.MaxTupleNumber(OFTypeName);
    // The counter is wider than the tuple number: a 16-bit one would wrap to 0 after 65535 and the
    // loop would not end if max were that high.
    for (uint32_t t = 1; t <= max; ++t) {
        const uint16_t tuple = uint16_t(t);
        if (!IG.ExpressionFitsTuple(Code, tuple))
            continue;
        size_t pos = 0;
        TPopulationRow row;
        if (!CollectLabels(Code, tuple, pos, row.Labels) || row.Labels.size() != Placeholders.size())
            continue;
        row.No = std::to_string(t);
        rows.push_back(std::move(row));
        LoadedTuples.push_back(tuple);
    }
    // The blank row has no entry in LoadedTuples and no number, so once filled in it is added as a
    // new tuple.
    if (rows.empty())
        rows.push_back(TPopulationRow{std::string(), std::vector<std::string>(Placeholders.size())});
    return rows;
}

// WriteBack does not make this test itself; it skips only rows that are wholly empty.
int TPopulationEditModel::FirstPartialRow(const std::vector<TPopulationRow> &Rows)
{
    for (size_t i = 0; i < Rows.size(); ++i)
        if (!Rows[i].Complete() && !Rows[i].Empty())
            return int(i);
    return -1;
}

// Stores nested tuples first, because the referring cell needs their numbers. The result is the
// tuple number, or negative on failure. An equal tuple is reused: with (Ann, 100) stored as tuple
// 1, adding it again gives 1, while (Ann, 101) gives 2.
int32_t TPopulationEditModel::AddTuple(uint16_t ACode, const TPopulationRow &Row, size_t &LabelPos, size_t &PathPos)
{
    std::vector<std::unique_ptr<TIntPopulationPart>> cells;
    for (TIntExpPart *part : PartsOf(IG, ACode)) {
        TIntRole *role;
        TIntOFType *player;
        TPartKind kind = KindOf(IG, *part, role, player);
        if (kind == TPartKind::Label) {
            size_t i = LabelPos++;
            if (i < Row.Labels.size()) {
                TIntPopulationPart &c = *cells.emplace_back(std::make_unique<TIntPopulationPart>());
                c.Role = role->RoleNo;
                c.TupleNo = 0xFFFF;
                c.RefTupleNo = 0xFFFF;
                c.Label = LabelOf(Row, i);
            }
        } else if (kind == TPartKind::Reference) {
            size_t i = PathPos++;
            if (i < Path.size()) {
                int32_t ref = AddTuple(Path[i], Row, LabelPos, PathPos);
                // The cell is left out, but the walk below has already moved both positions past
                // the nested part, so later labels still match.
                if (ref < 0)
                    continue;
                TIntPopulationPart &c = *cells.emplace_back(std::make_unique<TIntPopulationPart>());
                c.Role = role->RoleNo;
                c.TupleNo = 0xFFFF;
                c.RefTupleNo = uint16_t(ref);
                c.Label = NullString;
            }
        }
    }
    // The view only borrows the cells, which are freed when this method returns.
    std::vector<const TIntPopulationPart *> view;
    for (const std::unique_ptr<TIntPopulationPart> &c : cells)
        view.push_back(c.get());
    return AddPopulationTuple(IG, ACode, view);
}

// Moves the positions past the labels and path entries of a nested expression without storing
// anything.
void TPopulationEditModel::SkipTuple(uint16_t ACode, size_t &LabelPos, size_t &PathPos)
{
    for (TIntExpPart *part : PartsOf(IG, ACode)) {
        TIntRole *role;
        TIntOFType *player;
        TPartKind kind = KindOf(IG, *part, role, player);
        if (kind == TPartKind::Label)
            ++LabelPos;
        else if (kind == TPartKind::Reference && PathPos < Path.size()) {
            uint16_t next = Path[PathPos++];
            SkipTuple(next, LabelPos, PathPos);
        }
    }
}

// Label cells are edited in place, but a nested tuple is not, since other cells may refer to it.
// If a cell refers to tuple 1 (Ann) and the row now says Bob, AddTuple finds or makes Bob's tuple,
// say 2, and the reference changes from 1 to 2.
void TPopulationEditModel::UpdateTuple(uint16_t TupleNo, const TPopulationRow &Row)
{
    size_t labelPos = 0, pathPos = 0;
    for (TIntExpPart *part : PartsOf(IG, Code)) {
        TIntRole *role;
        TIntOFType *player;
        TPartKind kind = KindOf(IG, *part, role, player);
        if (kind == TPartKind::Label) {
            size_t i = labelPos++;
            TIntPopulationPart *cell = IG.Population->FindByRoleAndTuple(role->RoleNo, TupleNo);
            // Compares with the shortened text, so an unchanged label causes no edit.
            if (cell && i < Row.Labels.size() && cell->Label != LabelOf(Row, i)) {
                cell->BeginEdit();
                cell->Label = LabelOf(Row, i);
                cell->Post();
            }
        } else if (kind == TPartKind::Reference) {
            TIntPopulationPart *cell = IG.Population->FindByRoleAndTuple(role->RoleNo, TupleNo);
            if (pathPos >= Path.size())
                continue;
            // Without a cell there is nothing to redirect, yet the nested labels must be passed
            // over or the next placeholders would receive them.
            if (!cell) {
                uint16_t next = Path[pathPos++];
                SkipTuple(next, labelPos, pathPos);
                continue;
            }
            // Copied before AddTuple, so the later lookup does not rely on the role record staying
            // where it was.
            const int32_t roleNo = role->RoleNo;
            uint16_t next = Path[pathPos++];
            int32_t ref = AddTuple(next, Row, labelPos, pathPos);
            // Adding may have moved records: look the cell up again.
            cell = IG.Population->FindByRoleAndTuple(roleNo, TupleNo);
            if (ref >= 0 && cell && cell->RefTupleNo != uint16_t(ref)) {
                cell->BeginEdit();
                cell->RefTupleNo = uint16_t(ref);
                cell->Post();
            }
        }
    }
}

// Removes the tuple's cells in ascending role order, whatever order the search delivers. Cells of
// other types that refer to this tuple are not touched here.
void TPopulationEditModel::DeleteTuple(uint16_t TupleNo)
{
    std::vector<int32_t> roles;
    TMSearchObj search;
    while (TIntRole *r = IG.Roles->FindNextOfFactType(search, OFTypeName))
        roles.push_back(r->RoleNo);
    std::sort(roles.begin(), roles.end());
    for (int32_t role : roles)
        if (TIntPopulationPart *cell = IG.Population->FindByRoleAndTuple(role, TupleNo))
            IG.Population->Delete(cell);
}

// A false result after the dialog does not undo anything: the rows are already written, and the
// caller has to roll back.
bool TPopulationEditModel::WriteBack(const std::vector<TPopulationRow> &Rows, int Current)
{
    if (Code == NoExpCode)
        return false;
    // The current row first, then the others from the top.
    std::vector<size_t> order;
    // With four rows and Current 2 the order is 2, 0, 1, 3; a Current out of range leaves it from
    // the top.
    if (Current >= 0 && size_t(Current) < Rows.size())
        order.push_back(size_t(Current));
    for (size_t i = 0; i < Rows.size(); ++i)
        if (int(i) != Current)
            order.push_back(i);

    // Tuples whose rows were deleted or emptied go first, and rows of existing tuples are updated
    // before new rows are added: a new row equal to a loaded tuple then never reuses a tuple that
    // is about to be removed or changed.
    for (uint16_t t : LoadedTuples) {
        // With loaded tuples 1, 2, 3 and filled rows numbered 1, 3 and "New", only tuple 2 is
        // deleted.
        bool carried = std::any_of(Rows.begin(), Rows.end(),
                                   [&](const TPopulationRow &r) { return !r.Empty() && CarriedTuple(r) == t; });
        if (!carried)
            DeleteTuple(t);
    }
    for (size_t i : order)
        if (!Rows[i].Empty() && CarriedTuple(Rows[i]) != 0)
            UpdateTuple(CarriedTuple(Rows[i]), Rows[i]);
    for (size_t i : order)
        if (!Rows[i].Empty() && CarriedTuple(Rows[i]) == 0) {
            size_t labelPos = 0, pathPos = 0;
            AddTuple(Code, Rows[i], labelPos, pathPos);
        }

    // Opened after the rows are written, so the report covers the correction and renumbering steps
    // below.
    BeginIGChangeReport(&IG);
    bool keep = true;
    try {
        bool changed = false;
        CorrectPopulation(&IG, Cache, changed, false);
        ApplyPopulationChanges(&IG, changed);
        RenumberTuples(&IG, changed);
        TIGChangeReport *report = IGChangeReport();
        // With both lists empty no question is asked and the changes are kept.
        if (report && (report->DeletedExpressionTypes().Count() > 0 || report->ChangedOFTypes().Count() > 0)) {
            TTwoListsRequest request;
            request.Caption = "Edit Population";
            request.Prompt1 = "The following (object) expression types will be deleted:";
            request.Prompt2 = "The following object types / fact types will be changed or deleted:";
            for (int i = 0; i < report->DeletedExpressionTypes().Count(); ++i)
                request.List1.push_back(report->DeletedExpressionTypes().Strings(i));
            for (int i = 0; i < report->ChangedOFTypes().Count(); ++i)
                request.List2.push_back(report->ChangedOFTypes().Strings(i));
            request.HelpContext = 0;
            keep = UserDialogs().TwoListsDlg(request) == mrOk;
        }
    } catch (...) {
        EndIGChangeReport();
        throw;
    }
    EndIGChangeReport();
    return keep;
}

// ---- the frame -------------------------------------------------------------------------------------

TPopulationEditSession::TPopulationEditSession(TMG &AIG, const std::string &OFTypeName)
    : IG(AIG), name_(OFTypeName), lock_(*EditorLocker, "Edit population", true)
{
    // The lock is taken in the initializer list, so a refusal throws before this point and leaves
    // no action or bracket to close.
    level_ = IG.BeginAtomicAction("Edit population of " + name_);
    IG.BeginUpdate();
}

TPopulationEditSession::~TPopulationEditSession()
{
    // Does nothing after Keep or an earlier RollBack. An exception must not leave a destructor, as
    // that would end the program, and the lock and bracket below still have to be released.
    try {
        RollBack();
    } catch (...) {
    }
    lock_.Release();
    if (Kept())
        IG.EndUpdate();
    else
        IG.EndUpdateSilent();
}

void TPopulationEditSession::Keep()
{
    if (state_ != Ended::Open)
        return;
    state_ = Ended::Kept;
    IG.RenameAtomicAction("Edit population of " + name_);
    // Sent while the update bracket is still open, since only the destructor closes it; skipped
    // when there is no station.
    if (DatabaseStation)
        DatabaseStation->Broadcast(rmIGContentsChanged, static_cast<TMDataBase *>(&IG));
}

void TPopulationEditSession::RollBack()
{
    if (state_ != Ended::Open)
        return;
    // Set before the rollback, so if that throws, the destructor does not try again and still
    // closes the bracket silently.
    state_ = Ended::RolledBack;
    IG.RollBackTo(level_);
}
