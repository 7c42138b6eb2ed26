#pragma once
// Change propagation: the cascades that carry the deletion, replacement or renaming of object
// types, fact types and expression types through the grammar, the change report that collects
// what they deleted or changed, and the population corrections (tuples nothing can verbalize,
// gaps in the tuple numbers, tuples of equal content).
//
// Every change goes through the engine and is logged in the caller's atomic action. Callers take
// the edit lock, begin an atomic action, open the update bracket and suspend record checks first
// (records are posted while their references are briefly broken); only ReplaceFactTypeInIG sets up
// that frame itself.
#include <cstdint>
#include <functional>
#include <string>

#include "expressions/expcodes.h"
#include "platform/exceptions.h"
#include "platform/stringlist.h"

class TMG;
class TExpCache;
class TIntOFType;

// A cascade called while no change report is open.
class EIGChangeReport : public Exception {
public:
    using Exception::Exception;
};

// What the cascades of one editing operation deleted or changed. Both lists are kept sorted (plain
// A-Z folding, bytes compared unsigned) and ignore lines equal to one they hold regardless of case.
class TIGChangeReport {
public:
    // Names of object/fact types a cascade changed or deleted.
    const TStringList &ChangedOFTypes() const { return changed_; }
    // One line per deleted expression type: its code, ": " and its quoted text.
    const TStringList &DeletedExpressionTypes() const { return deleted_; }
    void AddChangedOFType(const std::string &Name) { AddSorted(changed_, Name); }
    void AddDeletedExpressionType(const std::string &Line) { AddSorted(deleted_, Line); }
    // The expression codes whose cascade is in progress.
    TExpCodeStack DeletionStack;

private:
    static void AddSorted(TStringList &List, const std::string &S);
    TStringList changed_;
    TStringList deleted_;
};

// Opens the change report (IG is not used); a report left open by a failed operation is dropped.
void BeginIGChangeReport(TMG *IG);
// Closes the report; nothing when none is open.
void EndIGChangeReport();
// The open report, nil when none is open.
TIGChangeReport *IGChangeReport();

// Deletes the expression type and everything that depended only on it: its parts, the
// substitution rules that use it or belong to it (with the expression types that can then no
// longer be verbalized), the roles of its object/fact type that no expression part names any more
// (with their constraints and population, and label types left without roles), and the
// object/fact type itself once none of its roles is used; otherwise the object/fact type's
// subtype flag, role optionality and kind are brought up to date. Nothing when IG is nil, the
// code is already being deleted further up, or no expression type has the code. Needs an open
// change report (else EIGChangeReport).
void DeleteExpressionTypeCascade(TMG *IG, TExpCache &ExpCache, uint16_t ExpCode);
// Deletes an object/fact type through its expression types; a label type goes first, then every
// expression type naming a role it plays and every such role. Name is cut to 60 characters;
// nothing when no object/fact type has that name. Needs an open change report.
void DeleteOFTypeCascade(TMG *IG, TExpCache &ExpCache, const std::string &Name);
// Deletes every value constraint whose LOT is exactly Name (cut to 60) with all its values.
void DeleteValueConstraintsOfLabelType(TMG *IG, const std::string &Name);
// True when the object type expression is substituted, directly or through other object type
// expressions, into some fact type expression.
bool IsOTEUsedInFactExpression(TMG *IG, uint16_t ExpCode);
// True when the role parts of both expression types refer to the same set of roles.
bool ExpressionsUseSameRoles(TMG *IG, uint16_t CodeA, uint16_t CodeB);
// Deletes the object type expression OldCode with its parts and moves its substitution rules to
// NewCode (a rule that NewCode already has is deleted). Nothing when OldCode names no expression
// type or equals NewCode.
void ReplaceObjectTypeExpressionInIG(TMG *IG, uint16_t OldCode, uint16_t NewCode);
// Renames the object/fact type to NewName (cut to 60) and every role field and expression type
// that names it in any letter case, and the value constraint of a label type.
void RenameOFTypeReferences(TMG *IG, TIntOFType *OFType, const std::string &NewName);
// Replaces the fact type OFType wherever it plays a role by the existing object/fact type NewName,
// deletes the old one with its cascade and corrects the population, all in the atomic action
// "Replace " + old name; then asks the user to confirm with the change report (Cancel takes the
// whole action back). Nothing when OFType is nil, NewName names no object/fact type or names
// OFType itself. An exception leaves the action and the report open for the caller.
void ReplaceFactTypeInIG(TMG *IG, TExpCache &ExpCache, TIntOFType *OFType, const std::string &NewName);

// Called with the grammar before each object/fact type that CorrectPopulation visits.
using TPopulationProgress = std::function<void(void *Sender)>;
// Deletes, pass after pass until nothing changes, the tuples of every object/fact type that no
// expression type verbalizes (with RequireReference, an object type expression counts only for a
// tuple that some population cell refers to). Changed tells whether a cell was deleted.
void CorrectPopulation(TMG *IG, TExpCache &ExpCache, bool &Changed, bool RequireReference,
                       const TPopulationProgress &Progress = nullptr);
// Renumbers the tuples of every object/fact type but label types to 1..n in their order, and the
// references to them; a reference to a tuple that does not exist gets 0, so that it never comes to
// name another tuple.
void RenumberTuples(TMG *IG, bool &Changed);
// Merges tuples of equal content (the same cell in every role) into the lowest-numbered one, pass
// after pass until nothing changes; references follow.
void ApplyPopulationChanges(TMG *IG, bool &Changed);
