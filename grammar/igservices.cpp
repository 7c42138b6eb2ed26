// Grammar services: constraint creation checks, data type derivation, the passes run before GLR,
// tuple questions, role reference texts and the role deletion cascade.
#include <algorithm>
#include <cctype>
#include <functional>

#include "engine/mdbexcept.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/valuetexts.h"

namespace {

// The checks below treat a player of this Kind as lexical: a TC refuses it, and only records of
// this Kind get a derived data type.
constexpr uint8_t KindLabelType = 3;
// A population cell whose label equals this one-character text is passed over when data types are
// derived, so it neither widens a length nor turns a numeric type into char.
const std::string NullString = "\xFF";

// Only the first %s is replaced. A pattern without one comes back unchanged, which lets messages
// without an argument share the same path.
std::string Format1(const char *Pattern, const std::string &A)
{
    std::string s = Pattern;
    size_t at = s.find("%s");
    if (at != std::string::npos)
        s.replace(at, 2, A);
    return s;
}

// Format1 uses up the first %s, so the search that follows lands on the second: A always goes in
// before B, in the order they stand in the pattern.
std::string Format2(const char *Pattern, const std::string &A, const std::string &B)
{
    std::string s = Format1(Pattern, A);
    size_t at = s.find("%s");
    if (at != std::string::npos)
        s.replace(at, 2, B);
    return s;
}

// The walk shared by the UC and TC checks over a constraint-part table in index 0 order.
template <class Part>
bool CheckAgainstOthers(TMTable &Parts, uint16_t No, uint16_t Part::*Number,
                        const std::function<bool(uint16_t, uint16_t)> &SameRoles,
                        const std::function<bool(uint16_t, uint16_t)> &IsSubsetOf, const char *Same,
                        const char *Subset, const char *Superset, const char *Empty, std::string &Message)
{
    // The constraint being checked must already have its rows in the table. They are counted here
    // instead of compared, and a count of zero at the end means that it has no roles. The member
    // pointer Number lets one walk serve both UCNo and TCNo.
    int count = 0;
    for (int16_t i = 0; i < Parts.RecordCount(); ++i) {
        auto *row = static_cast<Part *>(Parts.Records(i));
        uint16_t other = row->*Number;
        if (other == No) {
            ++count;
            continue;
        }
        // The order of the tests decides the message: equal role sets are reported as the same
        // before either subset test is tried. The second test asks whether the existing constraint
        // lies within the new one, the third whether the new one lies within the existing one.
        const char *pattern = SameRoles(other, No)    ? Same
                              : IsSubsetOf(other, No) ? Subset
                              : IsSubsetOf(No, other) ? Superset
                                                      : nullptr;
        if (pattern) {
            // The first clash ends the walk, so the message names a single constraint, taken from
            // field 0 of the row that was met, even if others clash too.
            Message = Format1(pattern, row->GetFieldText(0));
            return false;
        }
    }
    if (count == 0) {
        Message = Empty;
        return false;
    }
    return true;
}

} // namespace

// Keeps at most 255 characters of the message and resets the code to 0, so a code left by an
// earlier error is never paired with this text.
void TMG::Fail(const std::string &Message)
{
    LastError = Message.substr(0, 255);
    LastErrorCode = 0;
}

// ---- creation checks

bool TMG::CheckNewUC(uint16_t UCNo)
{
    std::string message;
    auto *parts = UCParts;
    if (!CheckAgainstOthers<TIntUCPart>(
            *UCParts, UCNo, &TIntUCPart::UCNo, [parts](uint16_t a, uint16_t b) { return parts->SameRoles(a, b); },
            [parts](uint16_t a, uint16_t b) { return parts->IsSubsetOf(a, b); },
            "Could not create the UC. UC %s covers the same roles.",
            "Could not create the UC. UC %s already exists as a subset.",
            "Could not create the UC. UC %s already exists as a superset.",
            "Could not create the UC. The UC contains no roles.", message)) {
        // On failure the reason stays in LastError until TakeLastError fetches it; on success both
        // text and code are cleared, so the caller cannot pick up an older message.
        Fail(message);
        return false;
    }
    LastError.clear();
    LastErrorCode = 0;
    return true;
}

// Runs in two stages: first each role of the TC must exist and all must share one non-lexical
// player, then the role set is compared with those of the other TCs. A TC without rows passes the
// first stage untouched and is refused by the second.
bool TMG::CheckNewTC(uint16_t TCNo)
{
    TMSearchObj search;
    // The players are compared as the records they name: names are looked up regardless of case,
    // so a role may spell its player differently from the player's own name.
    TIntOFType *player = nullptr;
    while (TIntMRCPart *row = MRCParts->FindNextOfMRC(search, TCNo)) {
        TIntRole *role = Roles->FindByNumber(row->Role);
        if (!role) {
            Fail(Format1("Could not create the TC. Role %s does not exist.", RoleNumberToText(row->Role)));
            return false;
        }
        // Every row's player is looked up: a later role whose player is missing cannot be compared.
        TIntOFType *ot = OFTypes->FindByName(role->PlayedByOT);
        if (!ot) {
            Fail(Format1("Could not create the TC. Object type / Fact type %s does not exist.", role->PlayedByOT));
            return false;
        }
        if (ot->Kind == KindLabelType) {
            Fail("Could not create the TC. All roles must be played by a non-lexical object type.");
            return false;
        }
        // The first row sets the player that later rows are measured against. Comparing record
        // pointers works because equal names, whatever their case, lead to the same record.
        if (!player)
            player = ot;
        if (ot != player) {
            Fail("Could not create the TC. All roles must be played by the same object type.");
            return false;
        }
    }
    std::string message;
    auto *parts = MRCParts;
    if (!CheckAgainstOthers<TIntMRCPart>(
            *MRCParts, TCNo, &TIntMRCPart::TCNo, [parts](uint16_t a, uint16_t b) { return parts->SameRoles(a, b); },
            [parts](uint16_t a, uint16_t b) { return parts->IsSubsetOf(a, b); },
            "Could not create the TC. TC %s covers the same roles.",
            "Could not create the TC. TC %s already exists as a subset.",
            "Could not create the TC. TC %s already exists as a superset.",
            "Could not create the TC. The TC contains no roles.", message)) {
        Fail(message);
        return false;
    }
    LastError.clear();
    LastErrorCode = 0;
    return true;
}

// Walks the pairs of the SC and keeps two independent rules: all from-roles belong to one fact
// type and all to-roles belong to one fact type. The two fact types may differ from each other.
// Within each pair the players must match or be related through subtypes.
bool TMG::CheckNewSC(uint16_t SCNo)
{
    static const char NoRole[] = "Could not create the SC. Role %s does not exist.";
    static const char SameFT[] =
        "Could not create the SC. Each set of roles must be part of the same object type / fact type.";
    std::string fromFT, toFT;
    TMSearchObj search;
    while (TIntSCPart *pair = SCParts->FindNextOfSC(search, SCNo)) {
        TIntRole *from = Roles->FindByNumber(pair->FromRole);
        if (!from) {
            Fail(Format1(NoRole, RoleNumberToText(pair->FromRole)));
            return false;
        }
        // An empty fromFT means that no pair has been seen yet, so the first pair sets the fact
        // type and later ones must equal it. toFT works the same way below.
        if (fromFT.empty())
            fromFT = from->PartOfFT;
        else if (from->PartOfFT != fromFT) {
            Fail(SameFT);
            return false;
        }
        TIntRole *to = Roles->FindByNumber(pair->ToRole);
        if (!to) {
            Fail(Format1(NoRole, RoleNumberToText(pair->ToRole)));
            return false;
        }
        if (toFT.empty())
            toFT = to->PartOfFT;
        else if (to->PartOfFT != toFT) {
            Fail(SameFT);
            return false;
        }
        // The cheap name comparison settles the usual case; only differing names need the record
        // lookups and the subtype walk.
        if (from->PlayedByOT == to->PlayedByOT)
            continue;
        // The relation is tried in both directions, so either player may be the subtype of the
        // other. A player without a record lets the pair pass, because there is nothing to follow.
        auto *fromPlayer = static_cast<TOFType *>(OFTypes->FindByName(from->PlayedByOT));
        if (!fromPlayer || fromPlayer->ReachesThroughSubtypes(to->PlayedByOT))
            continue;
        auto *toPlayer = static_cast<TOFType *>(OFTypes->FindByName(to->PlayedByOT));
        if (!toPlayer || toPlayer->ReachesThroughSubtypes(from->PlayedByOT))
            continue;
        Fail(Format2("Could not create the SC. Role %s and role %s must be played by the same object type / fact type.",
                     RoleNumberToText(from->RoleNo), RoleNumberToText(to->RoleNo)));
        return false;
    }
    return true;
}

// Reading is destructive: a second call returns an empty text. The code is kept apart and has to
// be fetched with TakeLastErrorCode. The explicit clear is needed because a moved-from string has
// no guaranteed content.
std::string TMG::TakeLastError()
{
    std::string s = std::move(LastError);
    LastError.clear();
    return s;
}

uint16_t TMG::TakeLastErrorCode()
{
    uint16_t code = LastErrorCode;
    LastErrorCode = 0;
    return code;
}

// ---- whole-grammar passes

bool TMG::AllRolesLexical()
{
    // A grammar without roles answers False, not the True that an empty loop would give.
    if (Roles->RecordCount() == 0)
        return false;
    for (int16_t i = 0; i < Roles->RecordCount(); ++i) {
        TIntOFType *player = OFTypes->FindByName(Roles->GetRole(i)->PlayedByOT);
        // A role whose player has no record does not count against the result; only a player that
        // is found and is not a label type does.
        if (player && player->Kind != KindLabelType)
            return false;
    }
    return true;
}

namespace {

// Accepts optional blanks around an optional sign, digits with at most one point, and an optional
// exponent. Thus "5.", ".5" and "-1.2E+3" pass, while ".", "1E" and "1.2.3" do not. Only blanks
// are skipped, not tabs.
bool IsDecimalNumber(const std::string &S)
{
    size_t i = 0, n = S.size();
    while (i < n && S[i] == ' ')
        ++i;
    if (i < n && (S[i] == '+' || S[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(S[i])))
        ++i, ++digits;
    if (i < n && S[i] == '.') {
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(S[i])))
            ++i, ++digits;
    }
    // Digits on either side of the point count together, so one side may be empty but not both.
    if (digits == 0)
        return false;
    if (i < n && (S[i] == 'E' || S[i] == 'e')) {
        ++i;
        if (i < n && (S[i] == '+' || S[i] == '-'))
            ++i;
        size_t exp = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(S[i])))
            ++i, ++exp;
        if (exp == 0)
            return false;
    }
    while (i < n && S[i] == ' ')
        ++i;
    // Whatever is left over after the trailing blanks makes the text something other than a
    // number.
    return i == n;
}

// Total digits and digits after the point of a number literal, exponent applied.
void MeasureNumber(const std::string &S, int &Length, int &Scale)
{
    // The part only moves forward, from integer digits to fraction to exponent, and each character
    // is counted in the part that is current when it is met.
    enum { IntPart, FracPart, ExpPart } part = IntPart;
    long intDigits = 0, fracDigits = 0;
    bool negative = false;
    std::string exponent;
    for (char c : S) {
        if (c == '.' && part == IntPart)
            part = FracPart;
        else if ((c == 'E' || c == 'e') && part != ExpPart)
            part = ExpPart;
        else if (c == '+')
            continue;
        else if (c == '-') {
            if (part == ExpPart)
                negative = true;
        } else if (part == IntPart)
            ++intDigits;
        else if (part == FracPart)
            ++fracDigits;
        else
            exponent += c;
    }
    if (!exponent.empty()) {
        long e = 0;
        // The cap keeps a very long exponent from overflowing; anything that large is cut to 254
        // below anyway.
        for (char c : exponent)
            if (std::isdigit(static_cast<unsigned char>(c)))
                e = std::min(e * 10 + (c - '0'), 100000L);
        // The exponent moves the point, so digits pass from one side to the other. "2.5E-3" has 1
        // and 1 digits, which become -2 and 4; the integer side is then raised to 1, giving length
        // 5 and scale 4, as in 0.0025. "1.50E2" becomes 3 and 0, giving length 3 and scale 0.
        if (negative) {
            intDigits -= e;
            fracDigits += e;
        } else {
            fracDigits -= e;
            intDigits += e;
        }
    }
    if (fracDigits < 0)
        fracDigits = 0;
    // At least one digit is counted before the point: "5E-3" is measured as 0.005, with length 4
    // and scale 3.
    if (intDigits <= 0)
        intDigits = 1;
    Length = int(std::clamp(intDigits + fracDigits, 1L, 254L));
    Scale = int(std::min(fracDigits, 254L));
}

// Widens the derived type for one label.
void Widen(std::string &DataType, uint16_t &Length, uint16_t &Scale, const std::string &S)
{
    // An empty type is the state before the first label. Once the type is char this is False, so
    // later numbers cannot turn it back to numeric.
    const bool numericLike = DataType.empty() || DataType == "default" || DataType == "numeric";
    int32_t whole;
    // Whole numbers are tried before decimals, because the decimal test would accept plain digits
    // too.
    if (TextToInteger(S, whole)) {
        if (numericLike) {
            int len, scale;
            MeasureNumber(S, len, scale);
            DataType = "numeric";
            Length = std::max<uint16_t>(Length, uint16_t(len));
            Scale = 0;
        }
    } else if (IsDecimalNumber(S)) {
        if (numericLike) {
            int len, scale;
            MeasureNumber(S, len, scale);
            DataType = "numeric";
            Length = std::max<uint16_t>(Length, uint16_t(len));
            Scale = std::max<uint16_t>(Scale, uint16_t(scale));
        }
    } else if (numericLike || DataType == "char") {
        DataType = "char";
        Scale = 0;
        Length = std::max<uint16_t>(Length, uint16_t(std::min<size_t>(S.size(), 65535)));
    }
}

// Field positions for GetFieldText and SetFieldText. They must stay in step with the field order
// of the object type record, since the old values are saved and restored through them.
constexpr int16_t ColDataType = 5, ColLength = 6, ColScale = 7;

} // namespace

// For each label type, reads the labels of every role it plays and widens one type over all of
// them, then posts the result. Stored length and scale are not a starting point: both begin at 0,
// so a type can also become narrower.
void TMG::DeriveDataTypes()
{
    for (int16_t i = 0; i < OFTypes->RecordCount(); ++i) {
        TIntOFType *lt = OFTypes->GetOFType(i);
        if (lt->Kind != KindLabelType)
            continue;
        const std::string dataType = lt->GetFieldText(ColDataType);
        // Only these types are open to derivation; a label type with another data type keeps it,
        // whatever its population holds.
        if (!(dataType.empty() || dataType == "default" || dataType == "numeric" || dataType == "char"))
            continue;
        // Saved as text before the edit, so that the handler below can put back all three fields.
        const std::string oldType = dataType, oldLength = lt->GetFieldText(ColLength),
                          oldScale = lt->GetFieldText(ColScale);
        std::string type;
        uint16_t length = 0, scale = 0;
        TMSearchObj roles;
        while (TIntRole *role = Roles->FindNextPlayedBy(roles, lt->Name)) {
            TMSearchObj cells;
            while (TIntPopulationPart *cell = Population->FindNextOfRole(cells, role->RoleNo))
                if (cell->Label != NullString)
                    Widen(type, length, scale, cell->Label);
        }
        // Without a single label there is nothing to derive from: the type the label type has stays
        // (an empty one is refused by posting, and a transformation would stop on it).
        if (type.empty())
            continue;
        lt->BeginEdit();
        lt->DataType = type;
        lt->Length = length;
        lt->Scale = scale;
        try {
            lt->Post();
        } catch (const EMemDB &) {
            // A refused type must not stay in the record, so the old values are posted before the
            // error goes on to the caller. Label types handled earlier in the loop keep their new
            // types.
            lt->BeginEdit();
            lt->SetFieldText(ColDataType, oldType);
            lt->SetFieldText(ColLength, oldLength);
            lt->SetFieldText(ColScale, oldScale);
            lt->Post();
            throw;
        }
    }
}

void TMG::UpdateSubtypeFlags()
{
    for (int16_t i = 0; i < OFTypes->RecordCount(); ++i) {
        auto *ot = static_cast<TOFType *>(OFTypes->GetOFType(i));
        const bool q = ot->QualifiesAsSubtype();
        // Posting only on a difference keeps unchanged records out of the log.
        if (q != (ot->Subtype == 1)) {
            ot->BeginEdit();
            ot->Subtype = q ? 1 : 0;
            ot->Post();
        }
    }
}

// Reads the stored Subtype flag and does not work it out again, so UpdateSubtypeFlags has to come
// first when the flags may be out of date.
void TMG::MarkSubtypeRoles()
{
    for (int16_t i = 0; i < OFTypes->RecordCount(); ++i) {
        TIntOFType *ot = OFTypes->GetOFType(i);
        if (ot->Subtype == 0)
            continue;
        TMSearchObj search;
        while (TIntRole *role = Roles->FindNextOfFactType(search, ot->Name)) {
            role->BeginEdit();
            role->IsSubtypeRole = 1;
            role->Post();
        }
    }
}

// Moves the mark from the object type down to each of its expressions. The expressions are posted
// first and the type is cleared last, so the mark is not lost from both if a post throws in
// between.
void TMG::MoveDerivableToExpressions()
{
    SuspendChecks();
    try {
        for (int16_t i = 0; i < OFTypes->RecordCount(); ++i) {
            TIntOFType *ot = OFTypes->GetOFType(i);
            if (ot->Derivable != 1)
                continue;
            TMSearchObj search;
            while (TIntExpRel *exp = ExpRels->FindNextOfOFType(search, ot->Name)) {
                exp->BeginEdit();
                exp->Derivable = 1;
                exp->Post();
            }
            ot->BeginEdit();
            ot->Derivable = 0;
            ot->Post();
        }
    } catch (...) {
        // Checks must be resumed on both ways out; without this handler an exception would leave
        // them suspended for later work.
        ResumeChecks(true);
        throw;
    }
    ResumeChecks(true);
}

// ---- population

uint16_t TMG::MaxTupleNumber(const std::string &Name)
{
    uint16_t max = 0;
    TMSearchObj roles;
    while (TIntRole *role = Roles->FindNextOfFactType(roles, Name.substr(0, 60))) {
        TMSearchObj cells;
        while (TIntPopulationPart *cell = Population->FindNextOfRole(cells, role->RoleNo))
            max = std::max(max, cell->TupleNo);
    }
    return max;
}

uint16_t TMG::MaxTupleNumberOfExpression(uint16_t ExpCode)
{
    TIntExpRel *exp = ExpRels->FindByCode(ExpCode);
    return exp ? MaxTupleNumber(exp->OFType) : 0;
}

// Decides whether the expression can be filled from the tuple. Every role it names needs a cell; a
// role it does not name may have a cell only if no UC within the fact type joins it to a named
// role. An unknown expression or object type gives False.
bool TMG::ExpressionFitsTuple(uint16_t ExpCode, uint16_t TupleNo)
{
    TIntExpRel *exp = ExpRels->FindByCode(ExpCode);
    TIntOFType *ot = exp ? OFTypes->FindByName(exp->OFType) : nullptr;
    if (!ot)
        return false;
    auto names = [&](int32_t RoleNumber) {
        TMSearchObj search;
        return ExpParts->FindNextOfExpressionAndRole(search, ExpCode, RoleNumber) != nullptr;
    };
    TMSearchObj roles;
    while (TIntRole *role = Roles->FindNextOfFactType(roles, ot->Name)) {
        const bool named = names(role->RoleNo);
        const bool cell = Population->FindByRoleAndTuple(role->RoleNo, TupleNo) != nullptr;
        if (named && !cell)
            return false;
        // Only a filled role that the expression leaves out needs the UC test; a named role with
        // its cell, or an unnamed role without one, is already in order.
        if (named || !cell)
            continue;
        TMSearchObj ucRows;
        while (TIntUCPart *row = UCParts->FindNextOfRole(ucRows, role->RoleNo)) {
            TIntUC *uc = UCs->FindByNumber(row->UCNo);
            // A value of 1 settles it, while 255 means that the flag gives no answer and the rows
            // of the UC are examined instead.
            const bool intra =
                uc && (uc->IntraUC == 1 || (uc->IntraUC == 255 && UCParts->UCWithinFactType(ot->Name, row->UCNo)));
            if (!intra)
                continue;
            TMSearchObj members;
            // Example: a UC spans roles a and b, the tuple fills both, and the expression names
            // only a. The walk reaches b, finds a in the same UC and answers False.
            while (TIntUCPart *member = UCParts->FindNextOfUC(members, row->UCNo))
                if (names(member->Role))
                    return false;
        }
    }
    return true;
}

// ---- texts and cascades

std::string TMG::RoleReferenceText(const TIntOFType &OFType, uint16_t ExpCode, int32_t OTECode, int32_t RoleNumber)
{
    std::string text = "<" + OFType.Name;
    if (OTECode == -1) {
        TMSearchObj search;
        bool first = true;
        while (TIntSubstRule *rule = SubstRules->FindNextOfExpressionAndRole(search, ExpCode, RoleNumber)) {
            text += first ? ":" : ",";
            first = false;
            text += ExpCodeToText(rule->OTECode, false);
        }
    } else {
        text += ":" + ExpCodeToText(uint16_t(OTECode), false);
    }
    text += ">";
    return text.substr(0, 255);
}

// Also False for a UC without rows. DeleteRoleCascade uses it to see whether the UC's header would
// be left without roles.
bool TMG::UCHasOtherRole(int32_t RoleNumber, uint16_t UCNo)
{
    TMSearchObj search;
    while (TIntUCPart *row = UCParts->FindNextOfUC(search, UCNo))
        if (row->Role != RoleNumber)
            return true;
    return false;
}

// Removes what refers to the role before the role itself: SC pairs, TCs, UC rows, then population
// cells. The role is taken out of its table last and handed to the caller, who owns it from then
// on.
std::unique_ptr<TMRecord> TMG::DeleteRoleCascade(TIntRole *Role)
{
    const int32_t r = Role->RoleNo;
    // Each restart must find fewer rows than before; a rule that kept a row would otherwise repeat
    // the same deletion for ever.
    auto mustShrink = [](int16_t before, TMTable &table) {
        if (table.RecordCount() >= before)
            RaiseInternalDatabaseError();
    };

    // A deletion can remove several rows and shift the others, so the scan starts over after each
    // one and ends only when a full pass finds no pair with the role on either side.
    for (bool again = true; again;) {
        again = false;
        for (int16_t i = 0; i < SCParts->RecordCount(); ++i) {
            TIntSCPart *pair = SCParts->GetSCPart(i);
            if (pair->FromRole == r || pair->ToRole == r) {
                const int16_t before = SCParts->RecordCount();
                SCParts->DeleteSCParts(pair->SCNo);
                mustShrink(before, *SCParts);
                again = true;
                break;
            }
        }
    }

    for (bool again = true; again;) {
        again = false;
        for (int16_t i = 0; i < MRCParts->RecordCount(); ++i) {
            TIntMRCPart *row = MRCParts->GetMRCPart(i);
            if (row->Role != r)
                continue;
            // The number is copied because the row it comes from is itself deleted in the loop
            // below.
            const uint16_t tc = row->TCNo;
            TMSearchObj search;
            while (TIntMRCPart *member = MRCParts->FindNextOfMRC(search, tc)) {
                const int16_t before = MRCParts->RecordCount();
                MRCParts->Delete(member);
                mustShrink(before, *MRCParts);
                // The search stood on the record just deleted, so it starts again from the
                // beginning for the next member.
                search.Reset();
            }
            again = true;
            break;
        }
    }

    // A UC within one fact type loses only the row of this role, while one across fact types goes
    // as a whole, since without the role its remaining rows no longer state the same rule.
    for (int16_t i = 0; i < UCParts->RecordCount();) {
        TIntUCPart *row = UCParts->GetUCPart(i);
        if (row->Role != r) {
            ++i;
            continue;
        }
        const uint16_t uc = row->UCNo;
        // The header goes while the rows are still there, because the test needs them to tell
        // whether another role remains.
        if (!UCHasOtherRole(r, uc))
            if (TIntUC *header = UCs->FindByNumber(uc))
                UCs->Delete(header);
        // Counted after the header is deleted, so that the check measures only what DeleteUC
        // removes.
        const int16_t before = UCParts->RecordCount();
        if (!UCParts->IsIntraUC(uc)) {
            UCParts->DeleteUC(uc);
            mustShrink(before, *UCParts);
            // DeleteUC may remove rows before i as well, so the scan starts over. In the other
            // branch one row goes and the next slides into place i, so i stays as it is.
            i = 0;
        } else {
            UCParts->DeleteAt(i);
        }
    }

    // Running backwards keeps the positions still to be visited valid after each deletion; an
    // empty table starts at -1 and skips the loop.
    for (int16_t i = int16_t(Population->RecordCount() - 1); i >= 0; --i)
        if (Population->GetPopulationPart(i)->Role == r)
            Population->DeleteAt(i);

    Roles->Extract(Role);
    return std::unique_ptr<TMRecord>(Role);
}
