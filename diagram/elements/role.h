#pragma once

// Role boxes and the row of them that a fact type element shows. A box carries four text lines (role
// number in the middle, column fix at the top, OP / NN bottom right, G / L bottom left); the row
// keeps the boxes' left-to-right order, which the user changes by dropping one box onto another.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "diagram/core/rolebox.h"
#include "diagram/core/selectedlist.h"
#include "diagram/elements/textline.h"

class TDRoles;

// What a row needs of the fact type element that owns it.
class TDRoleRowOwner {
public:
    virtual ~TDRoleRowOwner() = default;
    // The grammar sync link of the owner's object (1 and 2 in the style samples).
    virtual int32_t GetFactIGId() const = 0;
};

class TDRole : public TDRoleBox {
public:
    // A box for the grammar role of that number; a bare box (no lines, not registered) when the
    // grammar has no such role.
    static std::unique_ptr<TDRole> Create(int32_t roleNumber, int32_t playerId, TDGraphicContainer *owner,
                                          TDDrawingContext &drawing);
    // A box with the given contents for a preview drawing.
    static std::unique_ptr<TDRole> CreateSampleRole(TDGraphicContainer *owner, TDDrawingContext &drawing,
                                                    int32_t roleNumber, int32_t playerId, const std::string &columnFix,
                                                    bool optional, int16_t sampleTCNumber, bool grouped,
                                                    bool lexicalized);
    // A box read from its record; the stored bounds stand.
    static std::unique_ptr<TDRole> LoadRole(TStream &stream, TDGraphicContainer *owner, TDDrawingContext &drawing);
    ~TDRole() override;

    int32_t RoleNumber = 0;
    TDTextLineRoleNr *RoleNrLine = nullptr;
    TDTextLineColumnFix *ColumnFixLine = nullptr;
    TDTextLineOptionalMark *OptionalLine = nullptr;
    TDTextLineGroupingMark *GroupingLine = nullptr;
    int32_t PlayerId = 0;      // -1 once detached from its player
    int16_t SampleTCNumber = 0; // preview samples only; -1 none
    int16_t Position = 0;       // 1-based place in the row
    int32_t IGRoleId = 0;
    TDGraphicContainer *TuplesColumn = nullptr; // the population column, borrowed
    TDGraphicContainer *Relation = nullptr;     // the relation line ending here, kept by the relations

    // 0 unchanged, 1 changed, 3 the box cannot follow its grammar role (rebuild).
    uint8_t Synchronize();

    bool IsFirst() const { return Position == 1; }
    bool IsLast() const;
    int32_t GetFactId() const;
    int32_t GetPlayerId() const { return PlayerId; }
    void SetPlayerId(int32_t id) { PlayerId = id; }
    void SetBrushColour(uint32_t colour) override { BrushColour = colour; }
    int32_t GetRoleNumber() const override { return RoleNumber; }

    void SetMarked(bool value) override;
    void ForwardMouseDown(TDGraphicContainer *sender, TDMouseButton button, TDShiftState shift, int x, int y) override;
    void CalcLayout() override;
    void Draw(TDCanvas &canvas) override;
    void MoveTo(int x, int y) override;
    void Store(TStream &stream) const override;
    void Load(TStream &stream) override;

    // Drag-over and drop of another box onto this one; handled by the row.
    void DragOver(TDGraphicContainer *source, int x, int y, bool &accept);
    void DragDrop(TDGraphicContainer *source, int x, int y);

    TDRoles *Row() const;

private:
    TDRole(TDGraphicContainer *owner, TDDrawingContext &drawing);
    void MakeLines(const std::string &columnFix, bool optional, bool grouped, bool lexicalized);
    void Register();
    void PlaceLines();
};

class TDRoles : public TDGraphicContainer {
public:
    // A box for every grammar role of the fact type (role number order) whose player exists.
    static std::unique_ptr<TDRoles> Create(const std::string &factName, TDGraphicContainer *owner,
                                           TDDrawingContext &drawing);
    // The sample boxes of the style previews, by the owner's id (1 the nominalized, 2 the plain
    // fact type sample).
    static std::unique_ptr<TDRoles> CreateSample(TDGraphicContainer *owner, TDDrawingContext &drawing);
    static std::unique_ptr<TDRoles> LoadRoles(TStream &stream, TDGraphicContainer *owner, TDDrawingContext &drawing);

    TDRoles(TDGraphicContainer *owner, TDDrawingContext &drawing) : TDGraphicContainer(owner, drawing) {}

    int16_t Count = 0;

    // 0 unchanged, 1 changed, 2 boxes added or removed, 3 rebuild.
    uint8_t Synchronize(const std::string &factName);
    TDRole *FindRole(int32_t roleNumber) const;
    TDRole *FirstRole() const { return AtPosition(1); }
    TDRole *LastRole() const { return AtPosition(Count); }
    TDRole *AtPosition(int position) const;
    void MoveRoleLast(int32_t roleNumber);
    void SelectRole(int32_t roleNumber);
    void DetachOtherRoles(int32_t roleNumber);
    // One item (IGRoleId, Position) per box.
    std::unique_ptr<TRoleOrder> GetRoleOrder() const;
    // Nothing unless the order has exactly one item for every box of a row of more than one
    // component; then every box takes its stored position.
    void ApplyRoleOrder(const TRoleOrder *order);

    // Drop handling of the boxes (the drag box's drag-over and drop of the row).
    bool AcceptsDrop(TDGraphicContainer *source, TDGraphicContainer *target) const;
    void DropRole(TDRole *source, TDRole *target);

    // Starts the toolkit's drag of a box (Alt + left click); set by the window layer.
    std::function<void(TDRole *)> BeginDrag;

    void SetMarked(bool value) override;
    void CalcLayout() override;
    void MoveTo(int x, int y) override;
    void Store(TStream &stream) const override;
    void Load(TStream &stream) override;

private:
    TDRole *AddBox(std::unique_ptr<TDRole> box);
    void RemoveBox(TDRole *box);
    // s takes t's place; the boxes in between move one place towards s's old place.
    void MoveToPositionOf(TDRole *s, int targetPosition);
    void Relayout();
};
