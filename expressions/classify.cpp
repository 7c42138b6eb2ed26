/*
 * Turns one example sentence into grammar records by splitting it into a tree of typed parts, held
 * in MG.OpenExps until the sentence is stored. Step methods record themselves in Step, change the
 * tree, then either call the next step or show a page through Port and wait for the user.
 * StepDispatch is the hub: it takes the next open part and picks matching or manual work from
 * AutoQualify. Decisions open atomic actions on MG, which UndoStep takes back one by one, Abort
 * rolls back and StoreExpression merges. Posting and undoing can replace records, so steps pass
 * record numbers and look parts up again.
 */
#include "expressions/classify.h"

#include <algorithm>

#include "engine/fieldtext.h"
#include "engine/services.h"
#include "expressions/expcache.h"
#include "expressions/expfile.h"
#include "grammar/editlock.h"
#include "grammar/igaccess.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/valuetexts.h"

// ---- Options --------------------------------------------------------------------------------------

namespace {

using igaccess::Change;
TQEOptions DefaultQEOptions;
TQEOptions *CurrentQEOptions = nullptr;

const std::string NullText = "\xFF";

std::string Txt(const std::string &S) { return IsNullString(S) ? std::string() : S; }
// Counterpart of Txt: an empty string goes into a record as the null marker and comes back out as
// empty. Code that reads Text or FullText goes through Txt first, otherwise the marker byte would
// count as a character of the sentence.
std::string Stored(const std::string &S) { return S.empty() ? NullText : S; }

// Folds ASCII letters alone and leaves bytes above 127 as they are, so multi-byte characters are
// not damaged.
char LowerAZ(char C) { return (C >= 'A' && C <= 'Z') ? char(C - 'A' + 'a') : C; }

// Compares without regard to case for ASCII letters; other bytes must be identical. The length
// test comes first, which also keeps the index valid for both strings in the loop.
bool SameText(const std::string &A, const std::string &B)
{
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i) {
        char a = A[i], b = B[i];
        if (a >= 'a' && a <= 'z')
            a = char(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = char(b - 'a' + 'A');
        if (a != b)
            return false;
    }
    return true;
}

// The roles are collected before the caller sees them, so a caller may post changes without
// disturbing a running search. Sorting by RoleNo gives an order that does not depend on how the
// table is searched.
std::vector<TIntRole *> RolesOf(TMG &MG, const std::string &FactType)
{
    std::vector<TIntRole *> r;
    TMSearchObj s;
    while (TIntRole *role = MG.Roles->FindNextOfFactType(s, FactType))
        r.push_back(role);
    std::sort(r.begin(), r.end(), [](TIntRole *a, TIntRole *b) { return a->RoleNo < b->RoleNo; });
    return r;
}

const std::string &MessageConfirmation() { static const std::string s = "Confirmation"; return s; }

// Callers compare the result with mrYes, so closing the dialog in some other way counts as a
// refusal.
int AskYesNo(const std::string &Text)
{
    TMessageRequest r;
    r.Text = Text;
    r.Type = mtWarning;
    r.Buttons = mbYesNo;
    r.Caption = MessageConfirmation();
    r.DefaultButton = 1;
    return UserDialogs().MessageDlg(r);
}

const char *const CouldNotMatch = "Could not match automaticly.\rSwitching to manual classification and qualification.";
const char *const RecursionWarning =
    "This qualification results in a recursive structure.\rRecursive structures are supported for demonstration "
    "purposes only. They are not yet supported by the GLR algoritm.\r"
    "Warning: On some occasions recursion can lead to low system resources. Save your work frequently!\r\r"
    "Is it really your intention to create a recursive fact type?";
const char *const GeneralizedQuestion =
    "This qualification results in a generalized structure!\rMost generalized structures will not pass the "
    "N-rule.\rIs it really your intention to create a generalized fact type?";
} // namespace

// SetQEOptions keeps the pointer and copies nothing, so the options object must outlive its use
// here. Passing null brings back the built-in defaults.
TQEOptions &QEOptions() { return CurrentQEOptions ? *CurrentQEOptions : DefaultQEOptions; }
void SetQEOptions(TQEOptions *Options) { CurrentQEOptions = Options; }

// Restore wins over Save: with Restore set, each window gets its remembered setting back and Save
// is ignored. Otherwise the windows are forced to the opposite of QEAutoSync, after the present
// setting is remembered if Save is set. Saving twice in a row would remember the forced value, so
// save once, then restore. The setter is called just when the value differs.
void SwitchDirectUpdate(bool Restore, bool Save)
{
    std::vector<TDirectSyncWindow *> windows = ShellServices().DiagramWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        TDirectSyncWindow *w = *it;
        if (!w)
            continue;
        if (Restore) {
            if (w->GetDirectUpdate() != w->RememberedDirectUpdate)
                w->SetDirectUpdate(w->RememberedDirectUpdate);
        } else {
            if (Save)
                w->RememberedDirectUpdate = w->GetDirectUpdate();
            const bool wanted = !QEOptions().QEAutoSync();
            if (w->GetDirectUpdate() != wanted)
                w->SetDirectUpdate(wanted);
        }
    }
}

// ---- Text helpers ---------------------------------------------------------------------------------

bool HasPlaceholder(const std::string &Text) { return Text.find(PlaceholderChar) != std::string::npos; }

int CountPlaceholders(const std::string &Text) { return int(std::count(Text.begin(), Text.end(), PlaceholderChar)); }

// Pos is a 1-based character position, and a placeholder standing at Pos itself is not counted in
// Before. With # for the placeholder, "# lives in #" and Pos 12 give Before 1 and Total 2, since
// the second one stands at 12.
void CountPlaceholders(const std::string &Text, int Pos, int &Before, int &Total)
{
    Before = 0;
    Total = 0;
    for (size_t i = 0; i < Text.size(); ++i)
        if (Text[i] == PlaceholderChar) {
            ++Total;
            if (int(i) + 1 < Pos)
                ++Before;
        }
}

// Copies by 1-based position and tolerates ranges outside the string. An Index below 1 is raised
// to 1 without shortening Count, so ("abcde", 0, 2) gives "ab"; a Count past the end is cut, so
// ("abcde", 4, 9) gives "de". Callers rely on this when a block touches either end of a sentence.
std::string PCopy(const std::string &S, int Index, int Count)
{
    if (Index < 1)
        Index = 1;
    if (Count <= 0 || Index > int(S.size()))
        return std::string();
    return S.substr(size_t(Index - 1), size_t(Count));
}

// ---- Population -----------------------------------------------------------------------------------

int32_t AddPopulationTuple(TMG &MG, uint16_t ExpCode, const std::vector<const TIntPopulationPart *> &Cells)
{
    // An unknown code inserts nothing (checked first, so that no orphan tuple 1 is written).
    TIntExpRel *exp = MG.ExpRels->FindByCode(ExpCode);
    TIntOFType *ot = exp ? MG.OFTypes->FindByName(exp->OFType) : nullptr;
    if (!exp || !ot)
        return -1;
    // A maximum of 0 means that no tuple exists yet, so the search for an equal row is skipped and
    // the new row becomes tuple 1.
    const uint16_t max = MG.MaxTupleNumberOfExpression(ExpCode);
    if (max != 0) {
        // Roles that have at least one UCParts record. These decide whether an existing row can
        // stand for the new one, even where the new row leaves such a role out.
        std::vector<int32_t> ucRoles;
        std::vector<TIntRole *> roles = RolesOf(MG, ot->Name);
        for (TIntRole *r : roles) {
            TMSearchObj s;
            if (MG.UCParts->FindNextOfRole(s, r->RoleNo))
                ucRoles.push_back(r->RoleNo);
        }
        for (uint16_t t = 1; t <= max; ++t) {
            std::vector<TIntPopulationPart *> row;
            for (TIntRole *r : roles)
                if (TIntPopulationPart *c = MG.Population->FindByRoleAndTuple(r->RoleNo, t))
                    row.push_back(c);
            auto inRow = [&](int32_t Role) -> TIntPopulationPart * {
                for (TIntPopulationPart *c : row)
                    if (c->Role == Role)
                        return c;
                return nullptr;
            };
            bool match = true;
            for (int32_t uc : ucRoles) {
                bool given = std::any_of(Cells.begin(), Cells.end(), [&](const TIntPopulationPart *c) { return c->Role == uc; });
                // Such a role must be filled in both rows or in neither. A row that has a value
                // where the new one has none is a different fact, although the cells that were
                // given might all agree.
                if (given != (inRow(uc) != nullptr)) {
                    match = false;
                    break;
                }
            }
            // Each given cell must agree in both reference and label. Extra cells of the old row,
            // in roles outside ucRoles, do not prevent a match, so a shorter example is taken as a
            // repeat of the fuller row.
            for (size_t i = 0; match && i < Cells.size(); ++i) {
                TIntPopulationPart *c = inRow(Cells[i]->Role);
                if (!c || c->RefTupleNo != Cells[i]->RefTupleNo || c->Label != Cells[i]->Label)
                    match = false;
            }
            // Handing back the existing number keeps a repeated example from being stored twice,
            // and parents that refer to this tuple share it.
            if (match)
                return t;
        }
    }
    // The number is fixed once, before the loop, because the cells belong together as a row
    // through their common TupleNo.
    const uint16_t tuple = uint16_t(max + 1);
    for (const TIntPopulationPart *c : Cells) {
        std::unique_ptr<TMRecord> r = MG.Population->NewRecord();
        auto &cell = static_cast<TIntPopulationPart &>(*r);
        cell.Role = c->Role;
        cell.TupleNo = tuple;
        cell.RefTupleNo = c->RefTupleNo;
        cell.Label = c->Label;
        MG.Population->InsertOwned(r);
    }
    return tuple;
}

// ---- TClassifyQualify -----------------------------------------------------------------------------

TClassifyQualify::TClassifyQualify(TMG &AMG, TExpCache &AExpCache, TExpIfPort *APort)
    : MG(AMG), ExpCache(AExpCache), Port(APort)
{
}

TClassifyQualify::~TClassifyQualify() = default;

// Null for NullWordValue lets loops that climb through ParentRecordNo end by themselves above the
// root. Don't keep the pointer across a post or an undo; keep the number and call this again.
TOpenExpPart *TClassifyQualify::Part(uint16_t RecordNo) const
{
    if (RecordNo == NullWordValue)
        return nullptr;
    return dynamic_cast<TOpenExpPart *>(MG.OpenExps->FindByRecordNumber(RecordNo));
}

// VariableNo is the 1-based rank of a placeholder in the parent's text, so the second placeholder
// of part 1 belongs to Child(1, 2). Methods that change the number of placeholders must renumber
// the children to keep this true.
TOpenExpPart *TClassifyQualify::Child(uint16_t ParentNo, uint16_t VariableNo) const
{
    return dynamic_cast<TOpenExpPart *>(MG.OpenExps->FindByParentAndVariable(ParentNo, VariableNo));
}

TOpenExpPart *TClassifyQualify::Current() const { return Part(CurrentNo); }

TOpenExpPart *TClassifyQualify::Root() const
{
    return MG.OpenExps->RecordCount() > 0 ? dynamic_cast<TOpenExpPart *>(MG.OpenExps->Records(0)) : nullptr;
}

// Closes the update bracket opened in NewExpression so that pending changes come out before the
// user is asked something, then opens a new one. Both calls are needed: EndExpression ends exactly
// one bracket.
void TClassifyQualify::Flush()
{
    MG.EndUpdate();
    MG.BeginUpdate();
}

void TClassifyQualify::Show(TExpIfPage Page)
{
    if (Port)
        Port->ShowPage(Page);
}

void TClassifyQualify::TreeChanged()
{
    if (Port)
        Port->TreeChanged();
}

// An index of -1 means that nothing is chosen; the accept steps test for it and do nothing.
void TClassifyQualify::ResetMatchList()
{
    MatchList.clear();
    Preselect = -1;
    MatchIndex = -1;
}

// ---- the step machine -----------------------------------------------------------------------------

void TClassifyQualify::StartExpression(const TExpInfo *AEntry, bool AAutomatic)
{
    Step = stStartExpression;
    FactTypeLevel = true;
    NewExpression(AEntry, AAutomatic);
}

void TClassifyQualify::NewExpression(const TExpInfo *AEntry, bool AAutomatic)
{
    if (Aborted)
        return;
    Step = stNewExpression;
    if (!OwnedByFileWindow) {
        // A refused lock leaves the steps inert and reaches the opener.
        Aborted = true;
        EditorLocker->Lock("New Expression", true, true);
        lockTaken_ = true;
        Aborted = false;
    }
    try {
        Matcher.reset();
        Entry = AEntry;
        // This level is the floor of the whole session: Abort rolls back to it, UndoStep cancels
        // when it is reached, and StoreExpression merges everything above into it.
        NewExpLevel = MG.BeginAtomicAction("New Expression");
        ActivePart = -1;
        // Checks are suspended because the grammar is incomplete between steps. EndExpression
        // makes the matching ResumeChecks and EndUpdate calls, so a way out of the session has to
        // pass through it.
        MG.SuspendChecks();
        MG.BeginUpdate();
        MG.OpenExps->Clear();
        MG.OpenExps->ClearUndo();
        // Types that exist now get status 1, and those created during this session start at 0.
        // NextOpenPart uses the difference to accept known label types without asking, and
        // AdjustToNominalized uses it to convert none but the new ones.
        MG.OFTypes->SetAllStatus(1);
        std::unique_ptr<TMRecord> r = MG.OpenExps->NewRecord();
        // The root is record 1, and CurrentNo is set to the same number below. Pasted children
        // later continue from 2.
        static_cast<TOpenExpPart &>(*r).RecordNo = 1;
        MG.OpenExps->InsertOwned(r);
        SetStartOfExp(*Root());
        Automatic = false;
        OTFTName.clear();
        // Automatic mode needs a ready sentence from the entry; without one it stays off whatever
        // the caller asked for.
        if (Entry && Entry->IsExpression) {
            OTFTName = Entry->Section ? Entry->Section->SectionName.substr(0, 60) : std::string();
            const std::string text = Entry->Text;
            Change(*Root(), [&](TOpenExpPart &p) { p.Text = Stored(text); });
            Automatic = AAutomatic;
        }
        CurrentNo = 1;
        if (Port && !OwnedByFileWindow)
            Port->FileNotify(8);
        TreeChanged();
        ShowNewExpression();
    } catch (...) {
        Abort();
        throw;
    }
}

// Reached at the start and again from UndoStep once the decisions have been taken back. It
// therefore rebuilds the page from the root record and the entry, and clears the recursion consent
// given for the previous attempt.
void TClassifyQualify::ShowNewExpression()
{
    if (Aborted)
        return;
    Step = stShowNewExpression;
    HelpContext = Automatic ? 2301 : 2306;
    if (!FactTypeLevel)
        CheckPresDot = false;
    UndoVisible = false;
    RecursionConfirmed = false;
    CheckPresCapital = QEOptions().QEPreserveCapital();
    if (Entry && Entry->IsExpression) {
        OFTypeText = Entry->Section ? Entry->Section->SectionName : std::string();
        // A setting given with the entry goes before the general option; eoNotGiven leaves the
        // option's value in place.
        if (Entry->PC != eoNotGiven)
            CheckPresCapital = Entry->PC == 1;
        if (Entry->PD != eoNotGiven)
            CheckPresDot = Entry->PD == 1;
    } else {
        OFTypeText = OTFTName;
    }
    TOpenExpPart *root = Root();
    NewExpText = root ? Txt(root->Text) : std::string();
    Flush();
    if (Automatic) {
        UpperComment = "Automatic classification and qualification in progress...";
        LowerComment.clear();
        Show(pgAuto);
        QualifyNewExpression();
        return;
    }
    UpperComment = NewExpText.empty() ? "Enter a new expression:" : "Please check the new expression:";
    LowerComment = (Entry && Entry->IsExpression) ? "Please check and confirm the qualification of the expression:"
                                                  : "Qualify the expression:";
    Show(pgNewExpression);
}

void TClassifyQualify::QualifyNewExpression()
{
    if (Aborted)
        return;
    Step = stQualifyNewExpression;
    try {
        const std::string text = NewExpText;
        // Posted before the new action is opened, so the typed text belongs to the floor level.
        // Undoing the classification then leaves it in the root, where ShowNewExpression reads it
        // back for correction.
        Change(*Root(), [&](TOpenExpPart &p) { p.Text = Stored(text); });
        OTFTName = OFTypeText.substr(0, 60);
        MG.RenameAtomicAction("New Expression: " + text);
        MG.BeginAtomicAction("Classify/Qualify");
        TIntOFType *ot = FindOrCreateOFType();
        // The type was refused or its name is empty. The undo drops just the level opened above,
        // which leaves the session alive at its floor with the text kept.
        if (!ot) {
            MG.Undo();
            Automatic = false;
            TreeChanged();
            return;
        }
        const std::string name = ot->Name;
        Change(*Root(), [&](TOpenExpPart &p) {
            p.OFType = name;
            p.Qualified = 0;
        });
        // Pasted parts are tied to placeholders in order, and surplus ones are left out. The
        // second pasted part, i = 1, becomes record 3 with variable 2 under root record 1.
        for (size_t i = 0; i < Pasted.size() && i < size_t(CountPlaceholders(text)); ++i) {
            std::unique_ptr<TMRecord> r = MG.OpenExps->NewRecord();
            auto &c = static_cast<TOpenExpPart &>(*r);
            c.RecordNo = uint16_t(i + 2);
            c.ParentRecordNo = 1;
            c.VariableNo = uint16_t(i + 1);
            c.Code = Pasted[i].Code;
            c.TupleNo = Pasted[i].TupleNo;
            c.AutoQualify = 0;
            c.Pasted = 1;
            c.OFType = Stored(MG.ExpRels->OFTypeNameOf(Pasted[i].Code));
            c.Text = Stored(Pasted[i].Text);
            c.Qualified = 0;
            c.FullText = Stored(Pasted[i].Text.substr(0, 255));
            MG.OpenExps->InsertOwned(r);
            // When the sentence opens with a placeholder, its first letter lies inside the first
            // child, so the start mark moves there.
            if (i == 0 && !text.empty() && text[0] == PlaceholderChar)
                SetStartOfExp(*Part(2));
        }
        PresCapital = CheckPresCapital;
        PresDot = CheckPresDot;
        Change(*Root(), [&](TOpenExpPart &p) {
            std::string t = Txt(p.Text);
            // A single closing dot is removed unless it is to be preserved, so the same sentence
            // typed with and without a dot yields the same expression type.
            if (!PresDot && !t.empty() && t.back() == '.')
                t.pop_back();
            p.Text = Stored(t);
            p.Code = NoExpCode;
            // The null value sends the root to label-type matching in StepDispatch, the first of
            // the ways to classify it.
            p.AutoQualify = NullByteValue;
            p.BuildFullText();
        });
        TreeChanged();
        StepDispatch();
    } catch (...) {
        Abort();
        throw;
    }
}

// AutoQualify is the state of a part: null tries a match on the label type level, 254 a match on
// the object type level, 1 runs the matcher against the Code already chosen, and 0 leaves the part
// to the user. A step moves a part on by changing this value and calling here again. When no part
// is open, the sentence is complete.
void TClassifyQualify::StepDispatch()
{
    if (Aborted)
        return;
    Step = stStepDispatch;
    TOpenExpPart *p = NextOpenPart();
    if (!p) {
        ConfirmExpression();
        return;
    }
    if (p->RecordNo != CurrentNo) {
        // ActivePart belongs to the part worked on before, so it is cleared when another becomes
        // current.
        CurrentNo = p->RecordNo;
        ActivePart = -1;
    }
    if (p->Pasted == 1) {
        FinishPastedPart();
        return;
    }
    switch (p->AutoQualify) {
    case NullByteValue: MatchAtLabelTypeLevel(); break;
    case 254: MatchAtObjectTypeLevel(); break;
    case 1: StartMatcher(); break;
    case 0: ClassifyPart(); break;
    default: break;
    }
}

void TClassifyQualify::MatchAtLabelTypeLevel()
{
    if (Aborted)
        return;
    Step = stMatchAtLabelTypeLevel;
    TOpenExpPart *cur = Current();
    const bool factLevel = cur->RecordNo == Root()->RecordNo && FactTypeLevel;
    TExpTypeMatching m(MG, ExpCache, PresCapital);
    ResetMatchList();
    // Without a match the user is not asked; the part goes straight on to the object type level
    // because TryOTL is set before the rejection.
    if (m.FirstLabelTypeMatch(*cur, cur->OFType, Txt(cur->Text), factLevel) < 0) {
        Automatic = false;
        TryOTL = true;
        RejectLabelTypeMatch();
        return;
    }
    Preselect = m.FillLabelTypeList(*cur, factLevel, MatchList);
    // Automatic mode accepts a match by itself just when it is the sole one. With several, the
    // mode ends and the user chooses.
    if (Automatic && MatchList.size() == 1) {
        MatchIndex = 0;
        AcceptLabelTypeMatch();
        return;
    }
    Automatic = false;
    HelpContext = 2303;
    UndoVisible = true;
    // If label types play each role, the object type level has nothing different to offer, so a
    // rejection then leads to manual classification. A type without roles also counts as all
    // labels.
    bool allLabels = true;
    for (TIntRole *r : RolesOf(MG, cur->OFType)) {
        TIntOFType *player = MG.OFTypes->FindByName(r->PlayedByOT);
        if (!player || player->Kind != ofkLabelType)
            allLabels = false;
    }
    TryOTL = !allLabels;
    ShowTryOTL = TryOTL;
    ShowNoMatch = !TryOTL;
    UpperComment = "Matching (Expressions substituted on the label type level)...";
    LowerComment = factLevel ? "Please confirm the match of expression type:"
                             : "Please confirm the match of object expression type:";
    MatchIndex = Preselect;
    Flush();
    Show(pgMatch);
}

void TClassifyQualify::MatchButton()
{
    if (Step == stMatchAtLabelTypeLevel)
        AcceptLabelTypeMatch();
    else
        AcceptObjectTypeMatch();
}

void TClassifyQualify::AcceptLabelTypeMatch()
{
    if (Aborted)
        return;
    Step = stAcceptLabelTypeMatch;
    if (MatchIndex < 0 || MatchIndex >= int(MatchList.size()))
        return;
    const uint16_t code = MatchList[size_t(MatchIndex)].Code;
    std::vector<uint16_t> codes;
    if (MatchList[size_t(MatchIndex)].Stack && MatchList[size_t(MatchIndex)].Stack->Stack)
        codes = MatchList[size_t(MatchIndex)].Stack->Stack->Codes();
    // A level of its own for this decision, so a single UndoStep can take back the choice together
    // with the children it creates.
    MG.BeginAtomicAction("Classify/Qualify");
    // The codes found for the nested parts are laid out along with the top one, so the children
    // arrive with their expression types already chosen.
    ExpandMatchedTree(CurrentNo, code, codes);
    Change(*Current(), [&](TOpenExpPart &p) {
        p.Code = code;
        p.AutoQualify = 1;
    });
    TreeChanged();
    StepDispatch();
}

// No action is opened here. The new AutoQualify belongs to the level already open and disappears
// when that level is undone.
void TClassifyQualify::RejectLabelTypeMatch()
{
    if (Aborted)
        return;
    Step = stRejectLabelTypeMatch;
    const uint8_t next = TryOTL ? 254 : 0;
    Change(*Current(), [&](TOpenExpPart &p) { p.AutoQualify = next; });
    StepDispatch();
}

// A match on this level is put to the user even if it is the only one, and ends automatic mode.
// Without a match the part falls through to manual classification.
void TClassifyQualify::MatchAtObjectTypeLevel()
{
    if (Aborted)
        return;
    Step = stMatchAtObjectTypeLevel;
    TOpenExpPart *cur = Current();
    const bool factLevel = cur->RecordNo == Root()->RecordNo && FactTypeLevel;
    TExpTypeMatching m(MG, ExpCache, PresCapital);
    ResetMatchList();
    if (m.FirstObjectTypeMatch(*cur, cur->OFType, Txt(cur->Text), factLevel) < 0) {
        RejectObjectTypeMatch();
        return;
    }
    Preselect = m.FillObjectTypeList(*cur, factLevel, MatchList);
    Automatic = false;
    HelpContext = 2303;
    UndoVisible = true;
    ShowNoMatch = true;
    ShowTryOTL = false;
    UpperComment = "Matching (Expressions substituted on the object type level)...";
    LowerComment = factLevel ? "Please confirm the match of expression type:"
                             : "Please confirm the match of object expression type:";
    MatchIndex = Preselect;
    Flush();
    Show(pgMatch);
}

void TClassifyQualify::AcceptObjectTypeMatch()
{
    if (Aborted)
        return;
    Step = stAcceptObjectTypeMatch;
    if (MatchIndex < 0 || MatchIndex >= int(MatchList.size()))
        return;
    const uint16_t code = MatchList[size_t(MatchIndex)].Code;
    MG.BeginAtomicAction("Classify/Qualify");
    // Unlike the label type level, this fixes one layer only. The children get no code and a null
    // AutoQualify, so they go through matching on their own later.
    ExpandOneLevel(CurrentNo, code);
    Change(*Current(), [&](TOpenExpPart &p) {
        p.Code = code;
        p.AutoQualify = 1;
    });
    TreeChanged();
    StepDispatch();
}

void TClassifyQualify::RejectObjectTypeMatch()
{
    if (Aborted)
        return;
    Step = stRejectObjectTypeMatch;
    Change(*Current(), [](TOpenExpPart &p) { p.AutoQualify = 0; });
    StepDispatch();
}

// Needs a part whose Code is set, as the accept steps leave it. The pattern built from that code
// is compared with the text, and each cut made on the way falls under the action opened here, so a
// failure can remove them together.
void TClassifyQualify::StartMatcher()
{
    if (Aborted)
        return;
    Step = stStartMatcher;
    MG.BeginAtomicAction("Classify/Qualify");
    if (Automatic) {
        HelpContext = 2301;
        Show(pgAuto);
    }
    TOpenExpPart *cur = Current();
    uint16_t status = esResolved;
    std::string pattern = ExpCache.ExpTypePattern(cur->Code, status);
    pattern.erase(std::remove(pattern.begin(), pattern.end(), PatternAnyChar), pattern.end());
    if (status != esResolved) {
        UserDialogs().MessageDlg(CouldNotMatch, mtInformation, mbOK);
        Automatic = false;
        // Two undos on purpose: this one drops the matcher's level, and UndoStep drops the
        // accepted match below it. Its argument true then sets the open part to manual, otherwise
        // the same match would be offered and fail again.
        MG.Undo();
        UndoStep(true);
        return;
    }
    std::string text = Txt(cur->Text);
    LowerFirstLetterForMatch(*cur, pattern, PresCapital, text);
    Matcher = std::make_unique<TExpressionMatcher>(text, pattern, MG, ExpCache, *cur, PresCapital);
    MatcherStep();
}

// Handles one role per pass and calls itself until the matcher is finished. No candidate means
// failure, one is cut without asking, and several need a decision: the user's in manual mode, or a
// return to matching in automatic mode.
void TClassifyQualify::MatcherStep()
{
    if (Aborted)
        return;
    Step = stMatcherStep;
    if (Matcher->Finished()) {
        Change(*Current(), [](TOpenExpPart &p) { p.Qualified = 1; });
        bool generalized = false;
        WriteExpression(CurrentNo, true, generalized);
        Matcher.reset();
        // Folds the matcher's level into the one below it, so that the choice of a match and the
        // cuts that follow from it are undone in a single step.
        MG.MergeAtomicActions(int16_t(MG.Level - 1));
        TreeChanged();
        StepDispatch();
        return;
    }
    Matcher->FindCandidates();
    if (Matcher->Candidates.empty()) {
        UserDialogs().MessageDlg(CouldNotMatch, mtInformation, mbOK);
        Matcher.reset();
        Automatic = false;
        MG.Undo();
        UndoStep(true);
        return;
    }
    if (Matcher->Candidates.size() == 1) {
        CutBlock(uint16_t(Matcher->CurrentRole));
        Matcher->NextRole();
        TreeChanged();
        MatcherStep();
        return;
    }
    if (!Automatic) {
        ShowMultipleMatches();
        return;
    }
    // Automatic mode can't choose between blocks, so it is switched off and the match is
    // reconsidered by the user. The first undo removes the cuts made so far. For the root a second
    // one removes the accepted match; another part has its code and state reset by hand instead,
    // because undoing further would also discard work on its parent.
    Matcher.reset();
    Automatic = false;
    const uint16_t no = CurrentNo;
    const bool isRoot = Root() && Root()->RecordNo == no;
    MG.Undo();
    if (isRoot) {
        MG.Undo();
    } else if (TOpenExpPart *cur = Part(no)) { // looked up again: the undo replaced the record
        Change(*cur, [](TOpenExpPart &p) {
            p.Code = NoExpCode;
            p.AutoQualify = NullByteValue;
        });
        cur->DeleteChildren();
    }
    TreeChanged();
    StepDispatch();
}

// Shows the chosen expression type with the role players in angle brackets, such as "<Person>
// lives in <City>". Roles are counted from 1 to agree with Matcher->CurrentRole, and the player
// found at that count is the one the user is asked about.
void TClassifyQualify::FillSAQ()
{
    SAQText.clear();
    SAQPlayer.clear();
    TOpenExpPart *cur = Current();
    TMSearchObj s;
    int roleIndex = 0;
    std::vector<TIntExpPart *> parts;
    while (TIntExpPart *p = MG.ExpParts->FindNextOfExpression(s, cur->Code))
        parts.push_back(p);
    for (TIntExpPart *p : parts) {
        if (p->Role == NullRoleNumber) {
            SAQText += Txt(p->Text);
            continue;
        }
        ++roleIndex;
        TIntRole *role = MG.Roles->FindByNumber(p->Role);
        const std::string player = role ? role->PlayedByOT : std::string();
        SAQText += role ? "<" + player + ">" : std::string(UnknownPartText);
        if (roleIndex == Matcher->CurrentRole)
            SAQPlayer = player.substr(0, 60);
    }
}

// The matcher's positions refer to Sentence, while the page shows the full text of the part.
// Sentence is treated as the tail of that text, so the difference in length is the offset between
// the two.
void TClassifyQualify::SelectCurrentBlock()
{
    TOpenExpPart *cur = Current();
    const int shift = int(Txt(cur->Text).size()) - int(Matcher->Sentence.size());
    BlockSelStart = Matcher->BlockStart + shift;
    BlockSelEnd = Matcher->BlockEnd + shift;
}

void TClassifyQualify::ShowMultipleMatches()
{
    if (Aborted)
        return;
    Step = stShowMultipleMatches;
    Automatic = false;
    HelpContext = 2304;
    FillSAQ();
    LowerComment = "Please classify the expression part for '" + SAQPlayer + "':";
    UpperComment = "Multiple matches found.";
    UndoVisible = true;
    SelectCurrentBlock();
    Flush();
    Show(pgMultipleMatches);
}

// Does by hand what MatcherStep does for a sole candidate: cut the block shown, move to the next
// role and carry on.
void TClassifyQualify::AcceptBlock()
{
    if (Aborted || !Matcher)
        return;
    Step = stAcceptBlock;
    CutBlock(uint16_t(Matcher->CurrentRole));
    Matcher->NextRole();
    TreeChanged();
    MatcherStep();
}

// Moves the selection and changes nothing in the tree, so there is no action to undo. UndoButton
// has to recognise this step too, since the page stays the same.
void TClassifyQualify::NextBlock()
{
    if (Aborted || !Matcher)
        return;
    Step = stNextBlock;
    Matcher->NextCandidate();
    SelectCurrentBlock();
    Show(pgMultipleMatches);
}

void TClassifyQualify::ClassifyPart()
{
    if (Aborted)
        return;
    Step = stClassifyPart;
    Automatic = false;
    HelpContext = 2302;
    UndoVisible = true;
    OFTypeText.clear();
    TOpenExpPart *cur = Current();
    TIntOFType *ot = MG.OFTypes->FindByName(cur->OFType);
    // A part can be finished as it stands if its type is a label type. A fact type, nominalized or
    // not, must contain at least one placeholder, since without one it would have no role.
    ReadyEnabled = ot && (ot->Kind == ofkLabelType ||
                          ((ot->Kind == ofkFactType || ot->Kind == ofkNominalizedFactType) && HasPlaceholder(Txt(cur->Text))));
    UpperComment = "Classify a part of the expression:";
    LowerComment = "Qualify the classified part of the expression:";
    Flush();
    Show(pgClassify);
}

// Climbs from the current part to the root. Finding the name on the way means the new part would
// contain its own type, which is what the recursion warning asks about.
bool TClassifyQualify::IsSelfOrAncestor(const std::string &Name) const
{
    for (TOpenExpPart *p = Current(); p; p = Part(p->ParentRecordNo))
        if (SameText(Txt(p->OFType), Name))
            return true;
    return false;
}

bool TClassifyQualify::AskGeneralized() { return AskYesNo(GeneralizedQuestion) == mrYes; }

void TClassifyQualify::QualifyPart()
{
    if (Aborted)
        return;
    Step = stQualifyPart;
    TOpenExpPart *cur = Current();
    const std::string text = Txt(cur->Text);
    // The selection is 1-based with both ends included. Positions left over from a longer text
    // fail this test and end in the beep.
    const bool selected = SelStart >= 1 && SelEnd >= SelStart && SelEnd <= int(text.size());
    if (selected && HasPlaceholder(PCopy(text, SelStart, SelEnd - SelStart + 1))) {
        UserDialogs().MessageDlg("It is not allowed to select already qualified parts", mtWarning, mbOK);
    } else if (selected && !OFTypeText.empty()) {
        bool proceed = true;
        // Consent holds for the rest of the sentence; ShowNewExpression withdraws it.
        if (!RecursionConfirmed && IsSelfOrAncestor(OFTypeText.substr(0, 60))) {
            proceed = AskYesNo(RecursionWarning) == mrYes;
            if (proceed)
                RecursionConfirmed = true;
        }
        if (proceed) {
            // The split, the role numbers and the written expression share a level, so refusing a
            // generalized structure takes them back together.
            MG.BeginAtomicAction("Classify/Qualify");
            QualifySelection(CurrentNo);
            if (!Aborted) {
                AssignRoles(CurrentNo);
                bool generalized = false;
                WriteExpression(CurrentNo, false, generalized);
                if (generalized && !AskGeneralized())
                    MG.Undo();
            }
            TreeChanged();
        }
    } else if (Port) {
        Port->Beep();
    }
    // The positions belong to the text before the cut and would point at other characters now.
    SelStart = SelEnd = 0;
    StepDispatch();
}

void TClassifyQualify::QualifyReady()
{
    if (Aborted)
        return;
    Step = stQualifyReady;
    TOpenExpPart *cur = Current();
    // A part that is finished without placeholders is a value, not a structure, so its type is
    // about to be settled as a label type. That is the moment to ask, if the option wants it.
    if (QEOptions().QEConfirmLabels() && !HasPlaceholder(Txt(cur->Text))) {
        TMessageRequest r;
        r.Text = "Please confirm that '" + Txt(cur->OFType) + "' is a labeltype";
        r.Type = mtConfirmation;
        r.Buttons = mbYesNo;
        if (UserDialogs().MessageDlg(r) != mrYes)
            return;
    }
    MG.BeginAtomicAction("Classify/Qualify");
    AssignRoles(CurrentNo);
    bool generalized = false;
    WriteExpression(CurrentNo, true, generalized);
    // On refusal the undo also drops what WriteExpression stored, and the part stays open, so the
    // dispatcher shows it again.
    if (generalized && !AskGeneralized()) {
        MG.Undo();
    } else {
        cur = Current();
        Change(*cur, [](TOpenExpPart &p) { p.Qualified = 1; });
        if (!HasPlaceholder(Txt(cur->Text)))
            if (TIntOFType *ot = MG.OFTypes->FindByName(cur->OFType))
                Change(*ot, [](TIntOFType &o) { o.Status = 1; });
    }
    TreeChanged();
    StepDispatch();
}

void TClassifyQualify::ConfirmExpression()
{
    if (Aborted)
        return;
    Step = stConfirmExpression;
    if (!QEOptions().QEConfirmExps() || Automatic) {
        StoreExpression();
        return;
    }
    HelpContext = 2305;
    UndoVisible = true;
    // No part is being worked on now. If the user goes back, StepDispatch sees a different number
    // and sets the current part afresh.
    CurrentNo = NullWordValue;
    UpperComment = "The expression is fully classified and qualified";
    LowerComment = "Please confirm the expression type";
    Flush();
    Show(pgConfirm);
}

void TClassifyQualify::StoreExpression()
{
    Aborted = false;
    Step = stStoreExpression;
    // Must come before EndExpression, which empties the tree this reads. The merge follows the
    // last change, so the example tuples and the type corrections end up in the same action as the
    // sentence.
    AddExampleTuple(1);
    StorePass();
    MG.MergeAtomicActions(NewExpLevel);
    EndExpression();
}

void TClassifyQualify::Abort()
{
    if (Aborted)
        return;
    MG.RollBackTo(NewExpLevel);
    // Set before EndExpression, which tells the port 9 for an aborted session and 10 for a stored
    // one. It also makes the remaining steps on the call stack return without doing anything.
    Aborted = true;
    EndExpression();
}

void TClassifyQualify::EndExpression()
{
    // The Step test keeps the clean-up from running twice, which would unbalance the update
    // bracket and the suspended checks.
    if (Step != stEndExpression) {
        Step = stEndExpression;
        Matcher.reset();
        MG.OpenExps->Clear();
        MG.OpenExps->ClearUndo();
        MG.ResumeChecks(true);
        MG.EndUpdate();
        CurrentNo = NullWordValue;
        TreeChanged();
    }
    // lockTaken_ is cleared before the unlock, and the lock is given back just when this object
    // took it. With OwnedByFileWindow set it belongs to the opener.
    if (!OwnedByFileWindow && lockTaken_) {
        lockTaken_ = false;
        EditorLocker->Unlock();
    }
    if (Port)
        Port->FileNotify(Aborted ? 9 : 10);
    if (Port)
        Port->Ended();
}

void TClassifyQualify::UndoStep(bool ResetCurrent)
{
    if (Aborted)
        return;
    Step = stUndoStep;
    Matcher.reset();
    // Nothing is left to undo but the session itself, so undo on the first page means cancel.
    if (MG.Level <= NewExpLevel) {
        Abort();
        return;
    }
    MG.Undo();
    // After a failed match the part must not return to the state that led there; 0 hands it to the
    // user.
    if (ResetCurrent)
        if (TOpenExpPart *p = NextOpenPart())
            Change(*p, [](TOpenExpPart &r) { r.AutoQualify = 0; });
    TreeChanged();
    if (MG.Level == NewExpLevel) {
        CurrentNo = 1;
        ShowNewExpression();
    } else {
        StepDispatch();
    }
}

void TClassifyQualify::UndoButton()
{
    if (Aborted)
        return;
    // On the multiple-matches page, also after Next moved to another block.
    if (Step == stShowMultipleMatches || Step == stNextBlock) {
        // On this page the matcher's own level is still open above the accepted match. It is
        // dropped here, and UndoStep then takes back the match itself.
        Matcher.reset();
        MG.Undo();
    }
    UndoStep(false);
}

// ---- work-tree and grammar steps ------------------------------------------------------------------

TIntOFType *TClassifyQualify::FindOrCreateOFType()
{
    if (OFTypeText.empty())
        return nullptr;
    // The name is looked up as it will be stored.
    std::string name = OFTypeText.substr(0, 40);
    TIntOFType *rec = MG.OFTypes->FindByName(name);
    // The calling step decides what a new name means: a whole sentence creates a fact type, while
    // a selected part creates a label type.
    const bool whole = Step == stQualifyNewExpression;
    if (!rec) {
        std::unique_ptr<TMRecord> r = MG.OFTypes->NewRecord();
        auto &o = static_cast<TIntOFType &>(*r);
        o.SetFieldText(0, name);
        if (whole) {
            o.Kind = ofkFactType;
            o.Derivable = 0;
            o.Subtype = 0;
        } else {
            // A provisional kind, the simplest one. If the user later splits this part,
            // AdjustToNominalized turns the type into a nominalized fact type, which status 0
            // allows.
            o.Kind = ofkLabelType;
            o.Derivable = NullByteValue;
            o.Subtype = NullByteValue;
            o.DataType = "default";
            o.Length = 1;
        }
        o.Status = 0;
        MG.OFTypes->InsertOwned(r);
        rec = MG.OFTypes->FindByName(name);
    } else if (whole && rec->Kind == ofkLabelType) {
        UserDialogs().MessageDlg("Label types are not allowed.\rThe object type / fact type '" + rec->Name +
                                     "' is an existing label type.",
                                 mtWarning, mbOK);
        return nullptr;
    }
    if (whole && rec && Entry && Entry->IsExpression && Entry->Section) {
        const TExpInfo &sec = *Entry->Section;
        auto *o = static_cast<TOFType *>(rec);
        // Read before the change is posted. The section may set the subtype flag just when no role
        // is played by a label type, and a flag that is already 1 stays.
        const bool noLabelRole = o->NoRolePlayedByLabelType();
        Change(*rec, [&](TIntOFType &r) {
            r.Derivable = sec.Derivable ? 1 : 0;
            if (noLabelRole)
                r.Subtype = (sec.Subtype || r.Subtype == 1) ? 1 : 0;
            if (!sec.Alias.empty())
                r.Alias = sec.Alias;
        });
    }
    return rec;
}

// Returns the first part that still needs work, parents before children, or null when the tree is
// done. It is more than a lookup: on the way it posts Qualified for parts whose label type has
// status 1, so known values never reach the user.
TOpenExpPart *TClassifyQualify::NextOpenPart()
{
    TOpenExpPart *root = Root();
    if (!root)
        return nullptr;
    if (root->Qualified != 1)
        return root;
    // Depth first; the walk keeps record numbers, since posting may move records.
    std::vector<uint16_t> stack{root->RecordNo};
    // Runs parallel to stack and holds, for each level, the variable number to visit next. It is
    // advanced before descending, so the walk resumes at the next sibling when it comes back up.
    std::vector<uint16_t> nextVar{1};
    while (!stack.empty()) {
        TOpenExpPart *c = Child(stack.back(), nextVar.back());
        if (!c) {
            stack.pop_back();
            nextVar.pop_back();
            continue;
        }
        ++nextVar.back();
        if (c->Qualified != 1) {
            TIntOFType *ot = MG.OFTypes->FindByName(c->OFType);
            const uint8_t q = (ot && ot->Kind == ofkLabelType && ot->Status == 1) ? 1 : 0;
            Change(*c, [&](TOpenExpPart &p) { p.Qualified = q; });
            if (q != 1)
                return c;
        }
        if (stack.size() > 255) // a work tree whose links form a cycle
            return nullptr;
        stack.push_back(c->RecordNo);
        nextVar.push_back(1);
    }
    return nullptr;
}

// Keeps the mark on one part at a time: the part that contains the first letter of the sentence.
// WriteExpression depends on it to decide whose capital may be lowered. Numbers are gathered first
// because each change is posted.
void TClassifyQualify::SetStartOfExp(TOpenExpPart &APart)
{
    const uint16_t target = APart.RecordNo;
    std::vector<uint16_t> numbers;
    for (int16_t i = 0; i < MG.OpenExps->RecordCount(); ++i)
        numbers.push_back(static_cast<TIntOpenExpPart *>(MG.OpenExps->Records(i))->RecordNo);
    for (uint16_t no : numbers) {
        TOpenExpPart *p = Part(no);
        const uint8_t v = no == target ? 1 : 0;
        if (p && p->StartOfExp != v)
            Change(*p, [&](TOpenExpPart &r) { r.StartOfExp = v; });
    }
}

void TClassifyQualify::FinishPastedPart()
{
    if (Aborted)
        return;
    Step = stFinishPastedPart;
    TOpenExpPart *cur = Current();
    Change(*cur, [](TOpenExpPart &p) { p.Qualified = 1; });
    // A pasted part already has its expression and tuple, so it isn't split again. What may be
    // absent is the rule that lets its expression fill this role of the parent; it is added unless
    // the same triple exists.
    if (TOpenExpPart *parent = Part(cur->ParentRecordNo))
        if (parent->Code != NoExpCode && !MG.SubstRules->Find(parent->Code, cur->Role, cur->Code)) {
            std::unique_ptr<TMRecord> r = MG.SubstRules->NewRecord();
            auto &s = static_cast<TIntSubstRule &>(*r);
            s.Code = parent->Code;
            s.Role = cur->Role;
            s.OTECode = cur->Code;
            MG.SubstRules->InsertOwned(r);
        }
    StepDispatch();
}

// Puts the sentence back together, innermost parts first: "# lives in #" with children "Ann" and
// "Rome" becomes "Ann lives in Rome", with # for the placeholder, and the children are deleted.
// The expand methods call this first so that a second attempt starts from the plain text.
void TClassifyQualify::CollapseChildren(uint16_t PartNo)
{
    TOpenExpPart *part = Part(PartNo);
    if (!part)
        return;
    const std::string text = Txt(part->Text);
    std::string result;
    uint16_t var = 1;
    for (char c : text) {
        if (c != PlaceholderChar) {
            result += c;
            continue;
        }
        // The counter moves on even if the child is absent, so later placeholders still find their
        // own children.
        TOpenExpPart *child = Child(PartNo, var++);
        if (!child)
            continue;
        const uint16_t childNo = child->RecordNo;
        CollapseChildren(childNo);
        child = Part(childNo);
        result += Txt(child->Text);
        // Read before the record is deleted. The start mark then returns to the part that now
        // holds the first letter.
        const bool start = child->StartOfExp == 1;
        MG.OpenExps->Delete(child);
        if (start)
            SetStartOfExp(*Part(PartNo));
    }
    part = Part(PartNo);
    Change(*part, [&](TOpenExpPart &p) {
        p.Text = Stored(result.substr(0, 255));
        p.FreeEditBox();
    });
    Change(*part, [](TOpenExpPart &p) { p.BuildFullText(); });
}

void TClassifyQualify::ExpandOneLevel(uint16_t PartNo, uint16_t Code)
{
    CollapseChildren(PartNo);
    TMSearchObj s;
    std::vector<int32_t> roles;
    // Role numbers are collected before the first insert, in the order in which the search returns
    // the parts. That order fixes the variable numbers, and CutBlock later finds the children by
    // them.
    while (TIntExpPart *p = MG.ExpParts->FindNextOfExpression(s, Code))
        if (p->Role != NullRoleNumber)
            roles.push_back(p->Role);
    uint16_t var = 1;
    for (int32_t roleNo : roles) {
        TIntRole *role = MG.Roles->FindByNumber(roleNo);
        if (!role)
            continue;
        std::unique_ptr<TMRecord> r = MG.OpenExps->NewRecord();
        auto &c = static_cast<TOpenExpPart &>(*r);
        c.RecordNo = MG.OpenExps->NextRecordNumber();
        c.ParentRecordNo = PartNo;
        c.VariableNo = var++;
        c.Code = NoExpCode;
        c.AutoQualify = NullByteValue;
        c.Pasted = 0;
        c.OFType = role->PlayedByOT;
        c.Role = roleNo;
        // The child has no text yet; CutBlock fills it in when the matcher reaches this role.
        c.Text = NullText;
        c.FullText = NullText;
        c.Qualified = 0;
        MG.OpenExps->InsertOwned(r);
    }
}

void TClassifyQualify::ExpandMatchedTree(uint16_t PartNo, uint16_t Code, const std::vector<uint16_t> &CodeList)
{
    // One position is shared by the whole recursion, so that each code in the list is used once.
    size_t pos = 0;
    ExpandMatchedPart(PartNo, Code, CodeList, pos);
}

void TClassifyQualify::ExpandMatchedPart(uint16_t PartNo, uint16_t Code, const std::vector<uint16_t> &CodeList,
                                         size_t &Pos)
{
    CollapseChildren(PartNo);
    TMSearchObj s;
    std::vector<int32_t> roles;
    while (TIntExpPart *p = MG.ExpParts->FindNextOfExpression(s, Code))
        if (p->Role != NullRoleNumber)
            roles.push_back(p->Role);
    uint16_t var = 1;
    for (int32_t roleNo : roles) {
        TIntRole *role = MG.Roles->FindByNumber(roleNo);
        if (!role)
            continue;
        TIntOFType *player = MG.OFTypes->FindByName(role->PlayedByOT);
        uint16_t childCode = NoExpCode;
        // Label types take no code from the list. With codes 12, 15, 13 and roles played by an
        // object type, a label type and an object type, the first child takes 12, a nested object
        // role under it takes 15, the label takes nothing, and the third child takes 13.
        if (!(player && player->Kind == ofkLabelType) && Pos < CodeList.size()) // a short list gives null
            childCode = CodeList[Pos++];
        std::unique_ptr<TMRecord> r = MG.OpenExps->NewRecord();
        auto &c = static_cast<TOpenExpPart &>(*r);
        const uint16_t no = MG.OpenExps->NextRecordNumber();
        c.RecordNo = no;
        c.ParentRecordNo = PartNo;
        c.VariableNo = var++;
        c.Code = childCode;
        // The match was confirmed for the whole tree, so a child that is still open goes directly
        // to the matcher.
        c.AutoQualify = 1;
        c.Pasted = 0;
        c.OFType = role->PlayedByOT;
        c.Role = roleNo;
        c.Text = NullText;
        c.FullText = NullText;
        c.Qualified = 0;
        MG.OpenExps->InsertOwned(r);
        if (childCode != NoExpCode)
            ExpandMatchedPart(no, childCode, CodeList, Pos);
    }
}

// Called when a part is about to be split. A type that has parts of its own and sits inside
// another expression is a nominalized fact type; the root is left out because it is the whole
// sentence. Label types with status 1 keep their kind.
void TClassifyQualify::AdjustToNominalized(TOpenExpPart &APart)
{
    TOpenExpPart *root = Root();
    if (root && root->RecordNo == APart.RecordNo)
        return;
    TIntOFType *ot = MG.OFTypes->FindByName(APart.OFType);
    if (!ot)
        return;
    if (ot->Kind == ofkFactType)
        Change(*ot, [](TIntOFType &o) { o.Kind = ofkNominalizedFactType; });
    else if (ot->Kind == ofkLabelType && ot->Status == 0)
        Change(*ot, [](TIntOFType &o) {
            // The fields that described a plain value are emptied together with the change of
            // kind.
            o.Kind = ofkNominalizedFactType;
            o.Derivable = 0;
            o.Subtype = 0;
            o.DataType = NullText;
            o.Length = 0;
            o.Scale = 0;
        });
}

void TClassifyQualify::CutBlock(uint16_t VariableNo)
{
    TOpenExpPart *part = Current();
    AdjustToNominalized(*part);
    const std::string t = Txt(part->Text);
    const std::string &s = Matcher->Sentence;
    const int start = Matcher->BlockStart, end = Matcher->BlockEnd;
    const int d = int(t.size()) - int(s.size());
    // BlockStart and BlockEnd count from 1 within Sentence, with the end excluded, and d shifts
    // them into the part's text. With # for the placeholder, take "# lives in Rome", 15
    // characters, and a Sentence of its last 14: block 11 to 15 gives d = 1, keeps the first 11
    // characters, adds the placeholder and copies nothing from 16 on, so the result is "# lives in
    // #" and the block is "Rome".
    const std::string newText =
        PCopy(t, 1, d + start - 1) + PlaceholderChar + PCopy(t, d + end, int(t.size()));
    const std::string block = PCopy(s, start, end - start);
    const uint16_t partNo = part->RecordNo;
    const bool heldStart = part->StartOfExp == 1;
    Change(*part, [&](TOpenExpPart &p) {
        p.Text = Stored(newText);
        p.FreeEditBox();
    });
    if (TOpenExpPart *child = Child(partNo, VariableNo)) {
        Change(*child, [&](TOpenExpPart &c) {
            c.Text = Stored(block);
            c.BuildFullText();
            c.FreeEditBox(); // a box built before the cut shows the old text
        });
        // The mark follows the first letter into the child, which can happen just for variable 1
        // at the very start of a part that held it.
        if (!newText.empty() && newText[0] == PlaceholderChar && VariableNo == 1 && heldStart)
            SetStartOfExp(*child);
    }
    // Built after the child has its text, because the full text of a part depends on its children.
    Change(*Part(partNo), [](TOpenExpPart &p) { p.BuildFullText(); });
}

void TClassifyQualify::QualifySelection(uint16_t PartNo)
{
    TOpenExpPart *part = Part(PartNo);
    AdjustToNominalized(*part);
    const std::string t = Txt(part->Text);
    int before = 0, total = 0;
    // Before gives the new part its place: with one placeholder ahead of the selection, it becomes
    // variable 2.
    CountPlaceholders(t, SelStart, before, total);
    const std::string parentText = PCopy(t, 1, SelStart - 1) + PlaceholderChar + PCopy(t, SelEnd + 1, int(t.size()));
    const std::string selected = PCopy(t, SelStart, SelEnd - SelStart + 1);
    ActivePart = SelStart;
    const int inner = CountPlaceholders(selected);
    TIntOFType *ot = FindOrCreateOFType();
    if (!ot) {
        Abort();
        return;
    }
    const std::string otName = ot->Name;
    // Taken before the children move, since they need the number of a parent that is inserted
    // further down.
    const uint16_t newNo = MG.OpenExps->NextRecordNumber();
    for (int k = 1; k <= inner; ++k)
        if (TOpenExpPart *c = Child(PartNo, uint16_t(before + k)))
            Change(*c, [&](TOpenExpPart &r) {
                r.ParentRecordNo = newNo;
                r.VariableNo = uint16_t(k);
            });
    auto renumber = [&](int v) {
        if (TOpenExpPart *c = Child(PartNo, uint16_t(v)))
            Change(*c, [&](TOpenExpPart &r) { r.VariableNo = uint16_t(v + 1 - inner); });
    };
    // The direction keeps two siblings from sharing a number along the way. With before 1, total 3
    // and inner 0, numbers grow, so 3 becomes 4 before 2 becomes 3, and 2 is free for the new
    // part. With inner 2 and total 4 they shrink, so the lowest goes first and 4 becomes 3.
    if (inner <= 1)
        for (int v = total; v >= before + inner + 1; --v)
            renumber(v);
    else
        for (int v = before + inner + 1; v <= total; ++v)
            renumber(v);
    std::unique_ptr<TMRecord> r = MG.OpenExps->NewRecord();
    auto &n = static_cast<TOpenExpPart &>(*r);
    n.RecordNo = newNo;
    n.ParentRecordNo = PartNo;
    n.VariableNo = uint16_t(before + 1);
    n.Qualified = 0;
    n.AutoQualify = NullByteValue;
    n.Pasted = 0;
    n.OFType = otName;
    n.Text = Stored(selected);
    n.Code = NoExpCode;
    n.Role = NullRoleNumber;
    MG.OpenExps->InsertOwned(r);
    Change(*Part(newNo), [](TOpenExpPart &p) { p.BuildFullText(); });
    part = Part(PartNo);
    const bool heldStart = part->StartOfExp == 1;
    Change(*part, [&](TOpenExpPart &p) {
        p.Text = Stored(parentText.substr(0, 255));
        p.FreeEditBox();
    });
    Change(*Part(PartNo), [](TOpenExpPart &p) { p.BuildFullText(); });
    if (!parentText.empty() && parentText[0] == PlaceholderChar && before + 1 == 1 && heldStart)
        SetStartOfExp(*Part(newNo));
}

// Rebuilds the sentence from the full texts of the children and encloses the one in question in
// \xFF bytes, so the receiver can pick it out even if the same words occur twice.
std::string TClassifyQualify::MatchRoleText(const TOpenExpPart &APart, const TOpenExpPart &AChild) const
{
    std::string r;
    uint16_t var = 1;
    for (char c : Txt(APart.Text)) {
        if (c != PlaceholderChar) {
            r += c;
            continue;
        }
        TOpenExpPart *child = Child(APart.RecordNo, var++);
        if (!child)
            continue;
        const std::string full = Txt(child->FullText);
        if (child->RecordNo == AChild.RecordNo)
            r += '\xFF' + full + '\xFF';
        else
            r += full;
    }
    return r;
}

int32_t TClassifyQualify::NewRoleNumber() const
{
    // Starts one block below the next free number, so that with nothing in the tree the result is
    // that number's own block. If that is 0x30000, m starts at 0x20000 and the result is 0x30000;
    // if an open part already holds 0x30000, the result is 0x40000. The tree has to be searched
    // because AssignRoles hands out numbers before WriteExpression stores the roles.
    int32_t m = int32_t(uint32_t(MG.Roles->NextFactTypeNumber()) & 0xFFFF0000u) - 0x10000;
    for (int16_t i = 0; i < MG.OpenExps->RecordCount(); ++i) {
        auto *p = static_cast<TIntOpenExpPart *>(MG.OpenExps->Records(i));
        if (p->Role > m)
            m = p->Role;
    }
    return int32_t(uint32_t(m) & 0xFFFF0000u) + 0x10000;
}

void TClassifyQualify::AssignRoles(uint16_t PartNo)
{
    TOpenExpPart *part = Part(PartNo);
    const std::string text = Txt(part->Text);
    if (!HasPlaceholder(text))
        return;
    const int n = CountPlaceholders(text);
    for (int v = 1; v <= n; ++v) {
        TOpenExpPart *child = Child(PartNo, uint16_t(v));
        // A role given by an earlier match or selection stays, which makes it possible to call
        // this again after each new selection.
        if (!child || child->Role != NullRoleNumber)
            continue;
        part = Part(PartNo);
        std::vector<int32_t> candidates;
        {
            TMSearchObj s;
            while (TIntRole *r = MG.Roles->FindNextOfFactTypePlayedBy(s, part->OFType, child->OFType))
                candidates.push_back(r->RoleNo);
            std::sort(candidates.begin(), candidates.end());
        }
        // A role can be filled once per expression. If the type has a single role for Person and
        // two parts are persons, the first may take it and the second finds it used.
        std::vector<int32_t> used;
        for (int32_t c : candidates) {
            TMSearchObj s;
            while (TIntOpenExpPart *sib = MG.OpenExps->FindNextOfParent(s, PartNo))
                if (sib->Role == c) {
                    used.push_back(c);
                    break;
                }
        }
        int32_t role;
        // Equal sizes mean that each fitting role is taken, or that there was none to begin with;
        // either way a new role is needed.
        if (candidates.size() == used.size()) {
            role = NewRoleNumber();
        } else if (candidates.size() == 1 && QEOptions().QEAutoRoleAssign()) {
            role = candidates[0];
        } else {
            Flush();
            TMatchRoleRequest req;
            for (int32_t c : candidates)
                if (std::find(used.begin(), used.end(), c) == used.end())
                    req.Candidates.push_back(c);
            req.ExpressionText = MatchRoleText(*part, *child);
            req.ExpCode = part->Code;
            req.FactTypeName = part->OFType;
            int32_t chosen = NullRoleNumber;
            if (Port && Port->MatchRole(req, chosen))
                role = chosen;
            else
                role = NewRoleNumber();
            child = Child(PartNo, uint16_t(v));
        }
        Change(*child, [&](TOpenExpPart &c) { c.Role = role; });
    }
}

// Brings the stored expression in line with the part's present text. It runs after each selection
// as well as at the end, so it must be repeatable: the code is kept in the part, existing records
// are looked up before inserting, and the expression parts are rebuilt from nothing. Generalized
// reports back that the type gets its first optional role; the caller decides whether to ask.
void TClassifyQualify::WriteExpression(uint16_t PartNo, bool MarkUnusedRolesOptional, bool &Generalized)
{
    Generalized = false;
    TOpenExpPart *part = Part(PartNo);
    auto *ot = static_cast<TOFType *>(MG.OFTypes->FindByName(part->OFType));
    if (!ot || ot->Kind == ofkLabelType)
        return;
    const std::string otName = ot->Name;
    if (part->Code == NoExpCode) {
        const bool isRoot = Root() && Root()->RecordNo == PartNo;
        const uint16_t code = (isRoot && FactTypeLevel) ? MG.ExpRels->NextFactTypeCode() : MG.ExpRels->NextObjectTypeCode();
        Change(*part, [&](TOpenExpPart &p) { p.Code = code; });
    }
    const uint16_t code = part->Code;
    if (!MG.ExpRels->FindByCode(code)) {
        std::unique_ptr<TMRecord> r = MG.ExpRels->NewRecord();
        auto &e = static_cast<TIntExpRel &>(*r);
        e.Code = code;
        e.OFType = otName;
        MG.ExpRels->InsertOwned(r);
    }
    // If the type has other expressions, they were written without the roles added now, so such a
    // role can't be mandatory.
    bool onlyExpressionType = true;
    {
        TMSearchObj s;
        while (TIntExpRel *e = MG.ExpRels->FindNextOfOFType(s, otName))
            if (e->Code != code)
                onlyExpressionType = false;
    }
    std::string t = Txt(part->Text);
    // Lowers the capital that stands there just because the sentence begins with it: "The city of
    // #" is stored as "the city of #". Text that lies further inside the sentence keeps its
    // letters.
    if (!t.empty() && t[0] != PlaceholderChar && !PresCapital && part->StartOfExp == 1)
        t[0] = LowerAZ(t[0]);
    if (TOpenExpPart *parent = Part(part->ParentRecordNo))
        if (!MG.SubstRules->Find(parent->Code, part->Role, code)) {
            std::unique_ptr<TMRecord> r = MG.SubstRules->NewRecord();
            auto &s = static_cast<TIntSubstRule &>(*r);
            s.Code = parent->Code;
            s.Role = part->Role;
            s.OTECode = code;
            MG.SubstRules->InsertOwned(r);
        }
    // Part numbers run from 1, so the first one not found ends the old expression.
    for (uint8_t n = 1; n < 255; ++n) {
        TIntExpPart *p = MG.ExpParts->FindByPart(code, n);
        if (!p)
            break;
        MG.ExpParts->Delete(p);
    }
    auto addPart = [&](uint8_t No, int32_t Role, const std::string &Text) {
        std::unique_ptr<TMRecord> r = MG.ExpParts->NewRecord();
        auto &e = static_cast<TIntExpPart &>(*r);
        e.Code = code;
        e.PartNo = No;
        e.Role = Role;
        e.Text = Role == NullRoleNumber ? Stored(Text.substr(0, 200)) : NullText;
        MG.ExpParts->InsertOwned(r);
    };
    // Text and roles share one numbering: "# lives in #" gives role part 1, text part 2 and role
    // part 3. The buffer collects characters until a placeholder closes the piece.
    uint8_t partNo = 0;
    std::string buffer;
    uint16_t var = 0;
    std::vector<int32_t> remembered;
    for (char c : t) {
        if (c != PlaceholderChar) {
            buffer += c;
            continue;
        }
        if (!buffer.empty()) {
            addPart(++partNo, NullRoleNumber, buffer);
            buffer.clear();
        }
        TOpenExpPart *child = Child(PartNo, ++var);
        ++partNo;
        if (!child)
            continue;
        const int32_t roleNo = child->Role;
        const std::string player = child->OFType;
        if (!MG.Roles->FindByNumber(roleNo)) {
            ot = static_cast<TOFType *>(MG.OFTypes->FindByName(otName));
            // The type has one role and is about to get another, which may end its being a
            // subtype. The answer is posted first, since the choice of optional below reads the
            // flag.
            if (ot->Subtype == 1 && ot->IsUnary()) {
                const bool still = AskYesNo("This qualification result in a generalized structure!\rIs this "
                                            "generalized structure still a subtype?") == mrYes;
                Change(*ot, [&](TIntOFType &o) { o.Subtype = still ? 1 : 0; });
            }
            ot = static_cast<TOFType *>(MG.OFTypes->FindByName(otName));
            uint8_t optional = 0;
            if (!onlyExpressionType && ot->Subtype != 1) {
                optional = 1;
                // Tested before the role is inserted; afterwards the type would already have an
                // optional role and the question to the user would be lost.
                if (!ot->HasOptionalRole())
                    Generalized = true;
            }
            std::unique_ptr<TMRecord> r = MG.Roles->NewRecord();
            auto &role = static_cast<TIntRole &>(*r);
            role.RoleNo = roleNo;
            role.PartOfFT = otName;
            role.PlayedByOT = player;
            role.Optional = optional;
            MG.Roles->InsertOwned(r);
        }
        remembered.push_back(roleNo);
        addPart(partNo, roleNo, std::string());
    }
    // Requested when the part is finished, not after a single selection, because further
    // selections may still bring in roles that look unused now.
    if (MarkUnusedRolesOptional) {
        for (TIntRole *r : RolesOf(MG, otName)) {
            if (std::find(remembered.begin(), remembered.end(), r->RoleNo) != remembered.end())
                continue;
            ot = static_cast<TOFType *>(MG.OFTypes->FindByName(otName));
            if (ot->Subtype != 1 && r->Optional != 1) {
                if (!ot->HasOptionalRole())
                    Generalized = true;
                const int32_t no = r->RoleNo;
                if (TIntRole *role = MG.Roles->FindByNumber(no))
                    Change(*role, [](TIntRole &x) { x.Optional = 1; });
            }
        }
    }
    // Text after the last placeholder has nothing behind it to close the piece, so it is written
    // here.
    if (!buffer.empty())
        addPart(++partNo, NullRoleNumber, buffer);
}

// Stores the sentence as sample data from the bottom up, since a cell refers to its child's tuple
// by number and that tuple has to exist first. For "# lives in #" the tuples of the two object
// parts come before the one that joins them. A result of -1 means that there is no tuple to refer
// to.
int32_t TClassifyQualify::AddExampleTuple(uint16_t RecordNo)
{
    TOpenExpPart *part = Part(RecordNo);
    if (!part || part->Pasted == 1)
        return -1;
    const std::string text = Txt(part->Text);
    const uint16_t code = part->Code;
    std::vector<std::unique_ptr<TMRecord>> cells;
    uint16_t var = 0;
    for (char c : text) {
        if (c != PlaceholderChar)
            continue;
        TOpenExpPart *child = Child(RecordNo, ++var);
        if (!child)
            continue;
        std::unique_ptr<TMRecord> r = MG.Population->NewRecord();
        auto &cell = static_cast<TIntPopulationPart &>(*r);
        cell.Role = child->Role;
        cell.TupleNo = NullWordValue;
        cell.RefTupleNo = NullWordValue;
        cell.Label = NullText;
        TIntOFType *ot = MG.OFTypes->FindByName(child->OFType);
        // A pasted part brings the tuple it was copied from, so nothing is stored for it again.
        if (child->Pasted == 1) {
            cell.RefTupleNo = child->TupleNo;
        } else if (ot && ot->Kind == ofkLabelType) {
            cell.Label = Stored(Txt(child->Text).substr(0, 200));
        } else {
            const uint16_t childNo = child->RecordNo;
            const int32_t t = AddExampleTuple(childNo);
            cell.RefTupleNo = t < 0 ? NullWordValue : uint16_t(t);
        }
        cells.push_back(std::move(r));
    }
    if (cells.empty())
        return -1;
    // The records in cells are carriers that are never inserted; AddPopulationTuple copies their
    // fields, and they are freed on return.
    std::vector<const TIntPopulationPart *> view;
    for (auto &c : cells)
        view.push_back(static_cast<const TIntPopulationPart *>(c.get()));
    return AddPopulationTuple(MG, code, view);
}

void TClassifyQualify::StorePass()
{
    std::vector<std::string> names;
    // Names are copied first, since the loop below posts changes. A name that occurs twice does no
    // harm: the second round finds the flags already right.
    for (int16_t i = 0; i < MG.OpenExps->RecordCount(); ++i)
        names.push_back(static_cast<TIntOpenExpPart *>(MG.OpenExps->Records(i))->OFType);
    for (const std::string &name : names) {
        auto *ot = static_cast<TOFType *>(MG.OFTypes->FindByName(name));
        if (!ot || ot->Kind == ofkLabelType)
            continue;
        const uint8_t sub = ot->QualifiesAsSubtype() ? 1 : 0;
        if (ot->Subtype != sub)
            Change(*ot, [&](TIntOFType &o) { o.Subtype = sub; });
        ot = static_cast<TOFType *>(MG.OFTypes->FindByName(name));
        TMSearchObj s;
        // A fact type that plays a role somewhere is nominalized by definition here. This also
        // reaches the type of the root, which AdjustToNominalized passes over.
        if (ot->Kind == ofkFactType && MG.Roles->FindNextPlayedBy(s, ot->Name))
            Change(*ot, [](TIntOFType &o) { o.Kind = ofkNominalizedFactType; });
    }
}
