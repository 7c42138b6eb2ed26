#pragma once

// The sample population of a fact type as a small table under its expressions: one column per role
// box with the cell values, and at its left the tuple numbers, each followed by ":  ". A cell shows a
// label, or a reference to a tuple of the player either as "[n]" or by the referenced tuple's text.
// At most the style's number of tuples are shown; every tuple is kept and stored.
//
// Records after the element base record: the number column has none of its own; it is followed by
// one column record per role box in the boxes' position order: OnLastRole byte, Count int16, then
// Count times the reference text and the label text (each length byte + characters).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "diagram/core/element.h"

class TDRole;
class TDRoles;
class TDTuples;

class TDRoleTuples : public TDGraphicContainer {
public:
    // The cells of the grammar role in tuple order 1 .. the fact type's highest tuple number.
    static std::unique_ptr<TDRoleTuples> Create(int32_t roleNumber, TDTuples *tuples, TDRole *owner,
                                                TDDrawingContext &drawing);
    // The sample cells of the style previews, by the box's major role number.
    static std::unique_ptr<TDRoleTuples> CreateSample(TDTuples *tuples, TDRole *owner, TDDrawingContext &drawing);
    static std::unique_ptr<TDRoleTuples> LoadColumn(TStream &stream, TDTuples *tuples, TDRole *owner,
                                                    TDDrawingContext &drawing);

    TDRoleTuples(TDTuples *tuples, TDRole *owner, TDDrawingContext &drawing);

    // Per tuple: the referenced tuple number, "-1" for a label, "-" for no cell.
    std::vector<std::string> RefTexts;
    // Per tuple: the label or the referenced tuple's text (middle dots as spaces), "-" for no cell.
    std::vector<std::string> Labels;
    TDTuples *Tuples; // the number column; not used after it is freed
    bool TuplesAsRef = false;
    int16_t NrOfTuples = 0;
    bool OnLastRole = false;

    void AddCell(const std::string &refText, const std::string &labelText);
    int RowCount() const { return int(RefTexts.size()); }
    // 3 when the grammar no longer has the role, else 0.
    uint8_t CheckRole(int32_t roleNumber) const;
    // Rows shown: the smaller of the tuples and NrOfTuples.
    int ShownRows() const;
    // References are shown as "[n]" when the style asks for it and the column has no label cell.
    bool ReferenceView() const;
    TDRole *Box() const;
    bool TuplesShown() const;

    void CalcLayout() override;
    void Draw(TDCanvas &canvas) override;
    void MoveTo(int x, int y) override;
    void UpdateContents() override;
    bool ContainsPoint(int x, int y) const override;
    void Store(TStream &stream) const override;
    void Load(TStream &stream) override;
    // Drag-over and drop pass to the page.
    void DragOver(TDGraphicContainer *source, int x, int y, bool &accept);
    void DragDrop(TDGraphicContainer *source, int x, int y);

private:
    void TakeStyle();
};

class TDTuples : public TDGraphicContainer {
public:
    // A column for every role box (row order), each owned by its box.
    static std::unique_ptr<TDTuples> Create(TDRoles *roles, TDGraphicContainer *owner, TDDrawingContext &drawing);
    static std::unique_ptr<TDTuples> CreateSample(TDRoles *roles, TDGraphicContainer *owner, TDDrawingContext &drawing);
    // Reads the columns in row order.
    static std::unique_ptr<TDTuples> LoadTuples(TStream &stream, TDRoles *roles, TDGraphicContainer *owner,
                                                TDDrawingContext &drawing);

    TDTuples(TDRoles *roles, TDGraphicContainer *owner, TDDrawingContext &drawing);

    TDRoles *Roles;
    std::vector<std::string> TupleNumbers; // "1", "2", ...
    bool TuplesAsRef = false;
    int16_t NrOfTuples = 0;

    // Frees the column of every role box that has one. The owner calls it before it frees this
    // element.
    void FreeColumns();
    // 0, or 3 when the number of tuples, rows or roles no longer matches the grammar.
    uint8_t Synchronize(const std::string &factName);
    TDRoleTuples *ColumnOf(const TDRole *box) const;
    bool TuplesShown() const;

    void CalcLayout() override;
    void Draw(TDCanvas &canvas) override;
    void MoveTo(int x, int y) override;
    void UpdateContents() override;
    bool ContainsPoint(int x, int y) const override;
    void Store(TStream &stream) const override;
    void Load(TStream &stream) override;

private:
    enum class Build { FromGrammar, Sample };
    void BuildColumns(Build how);
    void NumberRows();
    void TakeStyle();
    std::vector<TDRole *> BoxesInRowOrder() const;
};
