#pragma once
// The population of one object/fact type as rows of labels, read along one of its expression types
// and one sentence of it (the object type expressions chosen for the non-lexical roles, in the
// order they are met), and written back as population cells; plus the frame the population editor
// runs in (edit lock, atomic action, update bracket).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "expressions/expcodes.h"
#include "grammar/editlock.h"

class TMG;
class TExpCache;

// One grid row: column 0 (the tuple number as decimal text, "New", or empty) and one label per
// placeholder.
struct TPopulationRow {
    std::string No;
    std::vector<std::string> Labels;
    // All label cells empty.
    bool Empty() const;
    // No label cell empty.
    bool Complete() const;
};

class TPopulationEditModel {
public:
    TPopulationEditModel(TMG &AIG, TExpCache &ACache, const std::string &AOFTypeName);

    TMG &IG;
    TExpCache &Cache;
    const std::string OFTypeName;

    // The chosen expression code, NoExpCode until one is set, and its sentence's path.
    uint16_t Code = NoExpCode;
    std::vector<uint16_t> Path;
    // The sentence with byte 254 for each label placeholder, and the placeholders' part texts.
    std::string Sentence;
    std::vector<std::string> Placeholders;
    // The tuple numbers of the loaded rows, row 1 first.
    std::vector<uint16_t> LoadedTuples;

    // Remembers the code and path and builds the sentence and placeholders.
    void SetExpression(uint16_t ACode, const std::vector<uint16_t> &APath);
    // The tuples the expression verbalises along the path, one row each, in tuple order; one empty
    // row (column 0 empty) when there are none. Fills LoadedTuples.
    std::vector<TPopulationRow> LoadRows();
    // The first row that is neither complete nor empty, -1 when none.
    static int FirstPartialRow(const std::vector<TPopulationRow> &Rows);

    // Writes the rows back (Current is the grid's current row, written first among its kind),
    // repairs and renumbers the population and asks for confirmation when the change report lists
    // anything. Runs inside the caller's atomic action with record checks suspended; true when the
    // changes are to be kept. An engine error leaves the change report closed and raises.
    bool WriteBack(const std::vector<TPopulationRow> &Rows, int Current);

private:
    void BuildPlaceholders(uint16_t ACode, size_t &PathPos);
    bool CollectLabels(uint16_t ACode, uint16_t TupleNo, size_t &PathPos, std::vector<std::string> &Labels);
    int32_t AddTuple(uint16_t ACode, const TPopulationRow &Row, size_t &LabelPos, size_t &PathPos);
    void SkipTuple(uint16_t ACode, size_t &LabelPos, size_t &PathPos);
    void UpdateTuple(uint16_t TupleNo, const TPopulationRow &Row);
    void DeleteTuple(uint16_t TupleNo);
};

// The frame of one population edit: takes the edit lock "Edit population" (refused while it is
// held or the grammar is read-only: EEdCouldNotReserveLock, and nothing is opened), begins the
// atomic action "Edit population of " + name and opens the grammar's update bracket. Unless Keep
// was called, the end takes the action back (also when the window never showed) and closes the
// bracket silently; after Keep it closes the bracket normally. The lock goes first.
class TPopulationEditSession {
public:
    TPopulationEditSession(TMG &AIG, const std::string &OFTypeName);
    ~TPopulationEditSession();
    TPopulationEditSession(const TPopulationEditSession &) = delete;
    TPopulationEditSession &operator=(const TPopulationEditSession &) = delete;

    // Names the top level "Edit population of " + name again and broadcasts rmIGContentsChanged.
    void Keep();
    // Rolls back to the level remembered at the start; nothing after Keep or a first RollBack.
    void RollBack();
    bool Kept() const { return state_ == Ended::Kept; }
    int16_t Level() const { return level_; }

private:
    enum class Ended { Open, Kept, RolledBack };
    TMG &IG;
    std::string name_;
    TEditLockHolder lock_;
    int16_t level_ = 0;
    Ended state_ = Ended::Open;
};
