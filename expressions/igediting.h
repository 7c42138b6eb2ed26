#pragma once
// User-level edits of a grammar that are more than one record change: renaming, replacing and
// deleting object/fact types, replacing and deleting expression types, and the two model
// transformations of one object/fact type (a label type into a nominalized fact type, and the
// reduction of a nominalized fact type). Each talks to the user through the user dialogs, runs as
// one named atomic action, and keeps it or takes it back. None takes the edit lock: that is the
// caller's. Each does nothing when the grammar or the object/fact type it needs is missing.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/exceptions.h"

class TMG;
class TExpCache;
class TIntOFType;

// True when no expression type of the named object/fact type is an object type expression.
bool HasNoObjectTypeExpression(TMG *IG, const std::string &Name);

// Renames OFType and every reference to it in the action "Rename '<old>'". An empty NewName or the
// string null marker asks for the name. A name in use is refused with a message; nothing is kept
// then, and the error goes no further.
void RenameOFType(TMG *IG, TExpCache *ExpCache, TIntOFType *OFType, const std::string &NewName);
// Lets the user choose another fact type and replaces OFType by it (its own action and
// confirmation). An error takes back whatever the replacement did, closes the change report and
// goes on to the caller.
void ReplaceFactType(TMG *IG, TExpCache *ExpCache, TIntOFType *OFType);
// The text an expression type is edited as: its parts 1, 2, 3 ... up to the first missing one,
// a literal part as its text, a part of an existing role as one placeholder byte 254 (a part of a
// missing role is left out). PartTexts holds "<" player ">" and Roles the role of each
// placeholder, in order.
struct TExpressionEditText {
    std::string Text;
    std::vector<std::string> PartTexts;
    std::vector<int32_t> Roles;
};
TExpressionEditText ExpressionEditText(TMG *IG, uint16_t ExpCode);
// Rewrites the parts of the expression type from an edited text in the action "Edit <code>":
// every non-empty literal run becomes a text part (at most 200 characters), placeholder k a part
// of Roles[k], numbered 1, 2, 3 ...; a placeholder past the end of Roles ends the text. An engine
// error is reported and taken back; it goes no further.
void RewriteExpressionParts(TMG *IG, uint16_t ExpCode, const std::string &Text, const std::vector<int32_t> &Roles);

// Lets the user choose another object type expression of OFType using the same roles and moves
// the substitution rules of ExpCode to it, in the action "Edit <code>".
void ReplaceObjectTypeExpression(TMG *IG, TExpCache *ExpCache, TIntOFType *OFType, uint16_t ExpCode);
// Delete the expression type, or the object/fact type, with everything that depends on it and
// correct the population, after the user confirmed the change report; Cancel takes it all back.
// An error goes on to the caller with the half-done action kept for Edit, Undo; the change report
// is closed in every case.
void DeleteExpressionType(TMG *IG, uint16_t ExpCode, TExpCache *ExpCache);
void DeleteOFType(TMG *IG, TExpCache *ExpCache, TIntOFType *OFType);

// Turns the label type into a new nominalized fact type with one role played by the label type,
// which takes its place in every role it played; the label type's values become the new type's
// population. Returns the new name, or the string null marker when nothing was transformed.
std::string TransformLabelTypeToNominalizedFactType(TMG *IG, TExpCache *ExpCache, const std::string &LabelTypeName);

// The reducer of one nominalized fact type: the GLR engine's reduction, run inside the caller's
// atomic action with checks suspended. The GLR side installs it; grammar code cannot reach GLR.
// It raises the engine's exceptions, and EReduceRefused when the reducer refuses the type.
using TReduceFactTypeHook = void (*)(TMG *IG, TExpCache *ExpCache, TIntOFType &OFType);
void SetReduceFactTypeHook(TReduceFactTypeHook Hook);
TReduceFactTypeHook ReduceFactTypeHook();

class EReduceRefused : public Exception {
public:
    using Exception::Exception;
};
// No reducer is installed.
class ENoReducer : public Exception {
public:
    using Exception::Exception;
};

// Reduces the named nominalized fact type in the action "Reduce '<name>'"; a recursive structure
// is refused before any change, a failed reduction is reported and taken back.
void ReduceNominalizedFactType(TMG *IG, TExpCache *ExpCache, const std::string &Name);
