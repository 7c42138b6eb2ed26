/*
 * Carries out the user's editing commands on the grammar: it asks for missing input, refuses what
 * cannot be done, and then changes the tables inside a TChangeFrame that bundles everything into
 * one named atomic action. The wider consequences are left to the cascades of igchanges, which
 * need an open change report; deletions open it next to the frame, while replacing a fact type
 * leaves both to ReplaceFactTypeInIG. Deletions are carried out first and confirmed afterwards, so
 * refusing means undoing. In several commands engine errors are turned into a message followed by
 * Undo. Names are copied before a change, because the records they come from may not survive it.
 */
#include "expressions/igediting.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/mdbbase.h"
#include "engine/mdbexcept.h"
#include "engine/services.h"
#include "expressions/expcache.h"
#include "expressions/igchanges.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/valuetexts.h"

namespace {

// Put into text fields that hold no text of their own. IsNameAsk treats it like an empty name.
const std::string NullString(NullStringValue);

// The change frame of an operation: hourglass (optional), update bracket, checks suspended, the
// named atomic action; at the end checks resume without the validate-everything pass and the
// bracket closes, whatever happened.
class TChangeFrame {
public:
    // The action begins last, inside the open bracket and with checks already suspended. Callers
    // therefore validate and ask their questions before they build the frame, so a refused command
    // leaves no action behind.
    TChangeFrame(TMG &AG, const std::string &Action, bool Cursor = true) : g_(AG), cursor_(Cursor)
    {
        if (cursor_)
            ShellServices().BeginBusy();
        g_.BeginUpdate();
        g_.SuspendChecks();
        Level = g_.BeginAtomicAction(Action);
    }
    ~TChangeFrame()
    {
        g_.ResumeChecks(true);
        // An exception must not leave a destructor, and the hourglass still has to be taken away
        // afterwards.
        try {
            g_.EndUpdate();
        } catch (...) {
        }
        if (cursor_)
            ShellServices().EndBusy();
    }
    TChangeFrame(const TChangeFrame &) = delete;
    TChangeFrame &operator=(const TChangeFrame &) = delete;

    // The normal cursor while a message box or dialog is open.
    template <class F> auto WithNormalCursor(F Show)
    {
        // Without an hourglass there is nothing to lift, and an extra EndBusy would upset the
        // balance of the calls.
        if (!cursor_)
            return Show();
        ShellServices().EndBusy();
        // Turns the hourglass on again after Show has produced its result, also when Show throws.
        // The frame's destructor relies on that when it ends the busy state.
        struct Again {
            ~Again() { ShellServices().BeginBusy(); }
        } again;
        return Show();
    }

    int16_t Level = 0;

private:
    TMG &g_;
    bool cursor_;
};

// Closes the change report when the scope ends, also after an exception.
struct TReportScope {
    // Declared after the frame in DeleteWithReport, so it is destroyed first: the report closes
    // before checks resume and the bracket ends.
    explicit TReportScope(TMG *IG) { BeginIGChangeReport(IG); }
    ~TReportScope() { EndIGChangeReport(); }
    TReportScope(const TReportScope &) = delete;
    TReportScope &operator=(const TReportScope &) = delete;
};

void Message(const std::string &Text, TMsgDlgType Type) { UserDialogs().MessageDlg(Text, Type, mbOK); }

std::vector<std::string> LinesOf(const TStringList &List)
{
    std::vector<std::string> lines;
    for (int i = 0; i < List.Count(); ++i)
        lines.push_back(List.Strings(i));
    return lines;
}

// The expression codes of an object/fact type in code order.
std::vector<uint16_t> CodesOf(TMG &G, const std::string &Name)
{
    // A copy of the codes, so the caller does not depend on a running search while it looks at
    // other tables.
    std::vector<uint16_t> codes;
    TMSearchObj s;
    while (TIntExpRel *exp = G.ExpRels->FindNextOfOFType(s, Name))
        codes.push_back(exp->Code);
    std::sort(codes.begin(), codes.end());
    return codes;
}

bool IsNameAsk(const std::string &Name) { return Name.empty() || Name == NullString; }

// The cast is not checked: R must be the record type of Table. Typed points into the record that
// the returned pointer owns, so it is usable only while that record lives.
template <class R> std::unique_ptr<TMRecord> NewRecordOf(TMTable &Table, R *&Typed)
{
    std::unique_ptr<TMRecord> r = Table.NewRecord();
    Typed = static_cast<R *>(r.get());
    return r;
}

// Fill runs before the insertion, so the record enters the table with its fields already set. The
// returned pointer is to the inserted record.
template <class R, class F> R *InsertNew(TMTable &Table, F Fill)
{
    R *typed = nullptr;
    std::unique_ptr<TMRecord> r = NewRecordOf(Table, typed);
    Fill(*typed);
    Table.InsertOwned(r);
    return typed;
}

template <class R, class F> void EditPost(R *Record, F Change)
{
    Record->BeginEdit();
    Change(*Record);
    Record->Post();
}

// Null until SetReduceFactTypeHook is called; ReduceNominalizedFactType throws in that case.
TReduceFactTypeHook ReduceHook = nullptr;

} // namespace

// One code without the fact type bit is enough for false. A type without any expressions, or a
// null IG, gives true.
bool HasNoObjectTypeExpression(TMG *IG, const std::string &Name)
{
    if (!IG)
        return true;
    for (uint16_t code : CodesOf(*IG, Name))
        if (!(code & ExpCodeFactTypeBit))
            return false;
    return true;
}

// ---- rename

void RenameOFType(TMG *IG, TExpCache *ExpCache, TIntOFType *OFType, const std::string &NewName)
{
    if (!IG || !ExpCache || !OFType)
        return;
    TMG &G = *IG;
    const std::string oldName = OFType->Name;
    std::string newName = NewName;
    if (IsNameAsk(newName)) {
        // The dialog starts with the old name, so confirming it unchanged is caught below and
        // changes nothing.
        std::string answer = oldName;
        if (!UserDialogs().InputQuery("Rename '" + oldName + "'",
                                      "Enter a new name for the " + OFTypeKindToText(OFType->Kind) + ":", answer))
            return;
        // Cut before the comparison, so a long entry that equals the old name in its first 60
        // characters also counts as unchanged.
        answer = CutString(answer, 60);
        if (answer.empty() || answer == oldName)
            return;
        newName = answer;
    } else {
        newName = CutString(newName, 60);
        // The comparison is exact, so a rename that changes only the letter case is carried out.
        if (newName == oldName)
            return;
    }

    TChangeFrame frame(G, "Rename '" + oldName + "'");
    // The index violation is handled on its own because it has a clear cause, a name already in
    // use. By then some references may carry the new name, and Undo takes the whole action back.
    try {
        RenameOFTypeReferences(IG, OFType, newName);
    } catch (const EMemDBIndexViolation &) {
        frame.WithNormalCursor([&] {
            Message("Could not rename '" + oldName + "' to '" + newName + "'.\r" + newName +
                        " is an existing object type / fact type.",
                    mtInformation);
        });
        G.Undo();
    } catch (const EMemDB &) {
        frame.WithNormalCursor([&] { Message("Could not rename '" + oldName + "' to '" + newName + "'.", mtError); });
        G.Undo();
    }
}

// ---- replace a fact type

void ReplaceFactType(TMG *IG, TExpCache *ExpCache, TIntOFType *OFType)
{
    if (!IG || !ExpCache || !OFType)
        return;
    TMG &G = *IG;
    const std::string name = OFType->Name;

    TListChoiceRequest request;
    for (int16_t i = 0; i < G.OFTypes->RecordCount(); ++i) {
        TIntOFType *ot = G.OFTypes->GetOFType(i);
        // Label types cannot stand in for a fact type, and the type itself is no choice.
        if (ot->Kind != ofkLabelType && ot->Name != name)
            request.Items.push_back(ot->Name);
    }
    if (request.Items.empty()) {
        Message("There is no fact type that could replace " + name, mtInformation);
        return;
    }
    request.Caption = "Replace '" + name + "'";
    request.Prompt = "Select a fact type as a replacement:";
    request.Selected = 0;
    request.SelectMode = true;
    request.Maroon = false;
    request.HelpContext = 0;
    int chosen = -1;
    if (!UserDialogs().ChooseFromList(request, chosen))
        return;
    const std::string replacement = CutString(request.Items[chosen], 60);

    // References keep their tuple numbers when the role gets its new player: a cell that refers to
    // tuple 3 of the old type will refer to tuple 3 of the replacement. The highest numbers are
    // compared, which equal the counts as long as the numbering has no gaps.
    if (G.MaxTupleNumber(replacement) != G.MaxTupleNumber(name)) {
        Message("The number of tuples for both fact types must be equal", mtWarning);
        return;
    }
    // The substitution rules of the old type are moved to object type expressions of the
    // replacement, so it must offer at least one.
    if (HasNoObjectTypeExpression(IG, replacement)) {
        Message("The fact type that will replace " + name + " must have at least one object type expression",
                mtWarning);
        return;
    }

    // The replacement leaves its action and its report open when it fails: take both back here.
    const int16_t before = G.Level;
    try {
        ReplaceFactTypeInIG(IG, *ExpCache, OFType, replacement);
    } catch (...) {
        // If the failure came before the action was begun, Level has not risen and there is
        // nothing to roll back. With 2 before and 3 now, the rollback goes to level 3, the first
        // one opened by the replacement.
        if (G.Level > before)
            G.RollBackTo(before + 1);
        EndIGChangeReport();
        throw;
    }
}

// ---- edit an expression type

TExpressionEditText ExpressionEditText(TMG *IG, uint16_t ExpCode)
{
    TExpressionEditText edit;
    if (!IG)
        return edit;
    TMG &G = *IG;
    // Part numbers are bytes that run from 1 without gaps, so the first missing one ends the
    // expression. The counter is an int because a byte could never exceed 255 and end the loop.
    for (int no = 1; no <= 255; ++no) {
        TIntExpPart *part = G.ExpParts->FindByPart(ExpCode, uint8_t(no));
        if (!part)
            break;
        if (part->Role == NullRoleNumber) {
            if (part->Text != NullString)
                edit.Text += part->Text;
        } else if (TIntRole *role = G.Roles->FindByNumber(part->Role)) {
            // Each role becomes one placeholder character plus one entry in both lists, so the
            // n-th placeholder belongs to the n-th entry. Parts "works for ", role 7, " since ",
            // role 9 give two placeholders and Roles 7, 9. A part whose role does not exist adds
            // to none of them, which keeps them in step.
            edit.Text += '\xFE';
            edit.PartTexts.push_back("<" + role->PlayedByOT + ">");
            edit.Roles.push_back(role->RoleNo);
        }
    }
    return edit;
}

void RewriteExpressionParts(TMG *IG, uint16_t ExpCode, const std::string &Text, const std::vector<int32_t> &Roles)
{
    if (!IG)
        return;
    TMG &G = *IG;
    TIntExpRel *exp = G.ExpRels->FindByCode(ExpCode);
    if (!exp)
        return;
    const std::string codeText = ExpCodeToText(ExpCode, false);
    const std::string otName = exp->OFType;

    TChangeFrame frame(G, "Edit " + codeText, false);
    try {
        // Old parts are removed before new ones are inserted, since the new ones start again at
        // number 1.
        for (int no = 1; no <= 255; ++no) {
            TIntExpPart *part = G.ExpParts->FindByPart(ExpCode, uint8_t(no));
            if (!part)
                break;
            G.ExpParts->Delete(part);
        }
        uint8_t next = 1;
        // Gives each part the next number, so the calls must come in the order of the text.
        auto insert = [&](int32_t Role, const std::string &PartText) {
            InsertNew<TIntExpPart>(*G.ExpParts, [&](TIntExpPart &p) {
                p.Code = ExpCode;
                p.PartNo = next;
                p.Role = Role;
                p.Text = PartText;
            });
            ++next;
        };
        size_t placeholder = 0;
        std::string run;
        // Plain characters collect in run until a placeholder or the end of the text. "a ",
        // placeholder, " b" with Roles 7 gives part 1 "a ", part 2 role 7 and part 3 " b".
        for (char c : Text) {
            if (c != '\xFE') {
                run += c;
                continue;
            }
            // An empty run makes no part, so two placeholders side by side become two role parts
            // in a row.
            if (!run.empty())
                insert(NullRoleNumber, CutString(run, 200));
            // Cleared before the break below, otherwise the text already inserted would be added
            // once more after the loop.
            run.clear();
            if (placeholder >= Roles.size())
                break; // a placeholder without a part ends the text
            insert(Roles[placeholder++], NullString);
        }
        if (!run.empty())
            insert(NullRoleNumber, CutString(run, 200));
    } catch (const EMemDB &) {
        Message("Could not modify expression type: " + codeText + " (" + otName + ")", mtError);
        // Brings back the old parts too, since they were deleted in the same action.
        G.Undo();
    }
}

// ---- replace an object type expression

void ReplaceObjectTypeExpression(TMG *IG, TExpCache *ExpCache, TIntOFType *OFType, uint16_t ExpCode)
{
    if (!IG || !ExpCache || !OFType)
        return;
    TMG &G = *IG;
    const std::string name = OFType->Name;
    const std::string codeText = ExpCodeToText(ExpCode, false);

    TListChoiceRequest request;
    std::vector<std::unique_ptr<TExpCodeObj>> codes;
    {
        // In its own block so that the busy cursor ends before the message or the dialog opens.
        TBusyCursor busy;
        for (uint16_t code : CodesOf(G, name)) {
            // A replacement must be another object type expression over the same set of roles,
            // because the rules moved to it are tied to role numbers.
            if (code == ExpCode || (code & ExpCodeFactTypeBit) || !ExpressionsUseSameRoles(IG, ExpCode, code))
                continue;
            std::string item = ExpCodeToText(code, false);
            // Pads short codes to six characters so that the quoted texts start in one column: a
            // code of three characters gets three spaces.
            if (item.size() < 6)
                item.append(6 - item.size(), ' ');
            uint16_t status = 0;
            item += QuoteExpression(ExpCache->ExpTypeTextOTL(code, status), code);
            request.Items.push_back(CutString(item, 255));
            // Filled together with Items, so the index chosen in the dialog selects the matching
            // code.
            codes.push_back(std::make_unique<TExpCodeObj>(code));
        }
    }
    if (request.Items.empty()) {
        Message("There is no object type expression that could replace " + codeText, mtInformation);
        return;
    }
    request.Caption = "Replace '" + codeText + "' (" + name + ")";
    request.Prompt = "Select an object type expression as a replacement:";
    request.Selected = 0;
    int chosen = -1;
    if (!UserDialogs().ChooseFromList(request, chosen))
        return;
    const uint16_t newCode = codes[chosen]->Code;

    // Opened only after the choice has been made, so cancelling the dialog leaves no action.
    TChangeFrame frame(G, "Edit " + codeText);
    ReplaceObjectTypeExpressionInIG(IG, ExpCode, newCode);
}

// ---- delete

namespace {

// The frame, the report and the confirmation that delete an expression type or an object/fact
// type share; Cascade deletes.
template <class F>
void DeleteWithReport(TMG &G, TExpCache &ExpCache, const std::string &Action, const std::string &Caption, F Cascade)
{
    TChangeFrame frame(G, Action);
    TReportScope report(&G);
    // The cascade really deletes before the user is asked, so the dialog lists exactly what it
    // reported. The population is corrected and renumbered in the same action, and one Undo covers
    // it all.
    Cascade();
    bool changed = false;
    CorrectPopulation(&G, ExpCache, changed, false);
    RenumberTuples(&G, changed);

    TTwoListsRequest request;
    request.Caption = Caption;
    request.Prompt1 = "The following (object) expression types will be deleted:";
    request.Prompt2 = "The following object types / fact types will be changed or deleted:";
    request.List1 = LinesOf(IGChangeReport()->DeletedExpressionTypes());
    request.List2 = LinesOf(IGChangeReport()->ChangedOFTypes());
    request.InfoOnly = false;
    request.HelpContext = 0;
    request.OKCaption = "&Delete";
    const int answer = frame.WithNormalCursor([&] { return UserDialogs().TwoListsDlg(request); });
    // Every answer but mrOk takes the deletion back, including closing the dialog in some other
    // way.
    if (answer != mrOk)
        G.Undo();
}

} // namespace

void DeleteExpressionType(TMG *IG, uint16_t ExpCode, TExpCache *ExpCache)
{
    if (!IG || !ExpCache)
        return;
    TMG &G = *IG;
    TIntExpRel *exp = G.ExpRels->FindByCode(ExpCode);
    // An unknown code ends here, before a frame is opened or a dialog with empty lists could
    // appear.
    if (!exp)
        return;
    // Copies: the cascade frees the records.
    const std::string codeText = ExpCodeToText(ExpCode, exp->Derivable == 1);
    const std::string otName = exp->OFType;
    DeleteWithReport(G, *ExpCache, "Delete " + codeText, "Delete '" + codeText + "' (" + otName + ")",
                     [&] { DeleteExpressionTypeCascade(IG, *ExpCache, ExpCode); });
}

void DeleteOFType(TMG *IG, TExpCache *ExpCache, TIntOFType *OFType)
{
    if (!IG || !ExpCache || !OFType)
        return;
    // The cascade may delete the record behind OFType, so it works with a copy of the name.
    const std::string name = OFType->Name;
    DeleteWithReport(*IG, *ExpCache, "Delete '" + name + "'", "Delete '" + name + "'",
                     [&] { DeleteOFTypeCascade(IG, *ExpCache, name); });
}

// ---- label type to nominalized fact type

std::string TransformLabelTypeToNominalizedFactType(TMG *IG, TExpCache *ExpCache, const std::string &LabelTypeName)
{
    // Callers get the new name only after complete success; cancelling, a refused name or an
    // engine error returns this value.
    std::string result = NullString;
    if (!IG || !ExpCache)
        return result;
    TMG &G = *IG;
    const std::string lt = CutString(LabelTypeName, 60);

    std::string newName = "<New Name>";
    if (!UserDialogs().InputQuery("Transform '" + lt + "'", "Enter a new name for the nominalized fact type", newName))
        return result;
    newName = CutString(newName, 60);
    if (newName.empty())
        return result;
    // Checked before the frame is opened, so a name in use costs no action and no Undo.
    if (G.OFTypes->FindByName(newName)) {
        Message("Cannot transform '" + lt + "' to '" + newName + "'.\r" + newName +
                    " is an existing object type / fact type.",
                mtInformation);
        return result;
    }

    TChangeFrame frame(G, "Transform L '" + lt + "' to N '" + newName + "'", false);
    try {
        TIntOFType *n = InsertNew<TIntOFType>(*G.OFTypes, [&](TIntOFType &o) {
            o.Name = newName;
            o.Kind = ofkNominalizedFactType;
            o.Derivable = 0;
            o.Subtype = 0;
            o.DataType = NullString;
            o.Length = 0;
            o.Scale = 0;
        });
        const std::string nName = n->Name;

        // The new role takes the next role number now and goes in last.
        TIntRole *r = nullptr;
        // The record exists but is not in the table yet. Its number is needed at once by the
        // expression part, the constraint parts and the population cells below.
        std::unique_ptr<TMRecord> rRecord = NewRecordOf(*G.Roles, r);
        const int32_t rNo = r->RoleNo;

        const uint16_t eCode = G.ExpRels->NextObjectTypeCode();
        InsertNew<TIntExpRel>(*G.ExpRels, [&](TIntExpRel &e) {
            e.Code = eCode;
            e.OFType = nName;
            e.Derivable = 0;
        });
        // The new object type expression consists of a single part, the new role, so the label
        // alone verbalizes a tuple.
        InsertNew<TIntExpPart>(*G.ExpParts, [&](TIntExpPart &p) {
            p.Code = eCode;
            p.PartNo = 1;
            p.Role = rNo;
            p.Text = NullString;
        });

        const uint16_t ucNo = G.UCs->NextUCNumber();
        InsertNew<TIntUC>(*G.UCs, [&](TIntUC &u) {
            u.UCNo = ucNo;
            u.Primary = 0;
        });
        InsertNew<TIntUCPart>(*G.UCParts, [&](TIntUCPart &u) {
            u.UCNo = ucNo;
            u.Role = rNo;
        });

        // The next number past every TC header too: a TC without roles left by an earlier
        // transformation must not collide with this one.
        uint16_t tcNo = G.MRCParts->NextTCNumber();
        // If NextTCNumber gives 4 but a header already has 6, the result is 7. Headers holding
        // NullWordValue do not count.
        for (int16_t i = 0; i < G.MRCs->RecordCount(); ++i) {
            const uint16_t no = G.MRCs->GetMRC(i)->TCNo;
            if (no != NullWordValue && no >= tcNo)
                tcNo = uint16_t(no + 1);
        }
        InsertNew<TIntMRC>(*G.MRCs, [&](TIntMRC &t) { t.TCNo = tcNo; });

        uint16_t nextTuple = 1;
        // Each round takes one role that the label type plays and gives it to the new type, so the
        // next search no longer finds it and the loop ends when none is left.
        for (;;) {
            TMSearchObj s;
            TIntRole *x = G.Roles->FindNextPlayedBy(s, lt);
            if (!x)
                break;
            const int32_t xNo = x->RoleNo;
            EditPost(x, [&](TIntRole &role) { role.PlayedByOT = nName; });
            InsertNew<TIntMRCPart>(*G.MRCParts, [&](TIntMRCPart &t) {
                t.TCNo = tcNo;
                t.Role = xNo;
            });
            // Collected first, so that the search over the parts is complete before rules are
            // inserted. Each expression naming the role then gets a rule that substitutes the new
            // object type expression there.
            std::vector<uint16_t> partCodes;
            TMSearchObj ps;
            while (TIntExpPart *part = G.ExpParts->FindNextOfRole(ps, xNo))
                partCodes.push_back(part->Code);
            for (uint16_t code : partCodes)
                InsertNew<TIntSubstRule>(*G.SubstRules, [&](TIntSubstRule &rule) {
                    rule.Code = code;
                    rule.Role = xNo;
                    rule.OTECode = eCode;
                });
            for (;;) {
                // X's label cells in tuple order.
                TMSearchObj cs;
                TIntPopulationPart *cell;
                // Cells with 0xFFFF in RefTupleNo still hold a label; the others are passed over.
                // Every converted cell gets a real tuple number, so the search that starts anew
                // each round comes to an end.
                do
                    cell = G.Population->FindNextOfRole(cs, xNo);
                while (cell && cell->RefTupleNo != 0xFFFF);
                if (!cell)
                    break;
                // Copied, because the cell's own label is cleared once it has become a reference.
                const std::string label = cell->Label;
                uint16_t tuple;
                // A label that already has a tuple in the new role is shared. Labels A, B, A, even
                // from different roles, get tuples 1, 2 and 1, so the new type holds each label
                // once.
                if (TIntPopulationPart *own = G.Population->FindByRoleAndLabel(rNo, label)) {
                    tuple = own->TupleNo;
                } else {
                    tuple = nextTuple++;
                    InsertNew<TIntPopulationPart>(*G.Population, [&](TIntPopulationPart &c) {
                        c.Role = rNo;
                        c.TupleNo = tuple;
                        c.RefTupleNo = 0xFFFF;
                        c.Label = label;
                    });
                }
                EditPost(cell, [&](TIntPopulationPart &c) {
                    c.RefTupleNo = tuple;
                    c.Label = NullString;
                });
            }
        }

        // The new role is itself played by the label type. Inserted any earlier, it would be found
        // by the loop above and handed to the new type like the others.
        r->PartOfFT = nName;
        r->PlayedByOT = lt;
        r->ColumnFix = NullString;
        r->ColumnFixType = 0;
        G.Roles->InsertOwned(rRecord);
        result = newName;
    } catch (const EMemDB &) {
        Message("Could not transform '" + lt + "' to '" + newName + "'.", mtError);
        G.Undo();
        result = NullString;
    }
    return result;
}

// ---- reduce

void SetReduceFactTypeHook(TReduceFactTypeHook Hook) { ReduceHook = Hook; }
TReduceFactTypeHook ReduceFactTypeHook() { return ReduceHook; }

void ReduceNominalizedFactType(TMG *IG, TExpCache *ExpCache, const std::string &Name)
{
    if (!IG || !ExpCache)
        return;
    TMG &G = *IG;
    // Casting a null result keeps it null, so the test below also covers an unknown name.
    auto *ot = static_cast<TOFType *>(G.OFTypes->FindByName(Name));
    if (!ot)
        return;
    // Copied because the hook may change or delete the record, and the message after a failure
    // still needs the name.
    const std::string name = ot->Name;
    // Recursion and a missing hook are both dealt with before the frame opens, so neither leaves
    // an action behind.
    if (ot->IsRecursive()) {
        Message("Cannot not reduce " + name + "\r" + name + " is part of a recursive structure.", mtError);
        return;
    }
    if (!ReduceHook)
        throw ENoReducer("No reducer is installed.");

    TChangeFrame frame(G, "Reduce '" + name + "'", false);
    try {
        ReduceHook(IG, ExpCache, *ot);
    } catch (const Exception &e) {
        // Engine errors and a refusal by the reducer become a message and an Undo. Anything else
        // goes on to the caller with its original type, and the frame still closes on the way.
        if (!dynamic_cast<const EMemDB *>(&e) && !dynamic_cast<const EReduceRefused *>(&e))
            throw;
        Message("Cannot not reduce " + name + "\rThe nominalized fact type is probably direct or indirect recursive.",
                mtError);
        G.Undo();
    }
}
