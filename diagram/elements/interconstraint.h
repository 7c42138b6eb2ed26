#pragma once

// Inter-role constraints: uniqueness and totality constraints over roles of more than one fact type
// (or, for totality, more than one role) drawn as a small circle with thin lines to the constrained
// role boxes and the constraint number beside it. Only the uniqueness and totality kinds come from
// the grammar; the exclusion, equality and number kinds are only read from diagram files.
//
// Inter constraints block (little endian): int16 n; n times: int16 class id (104-108), then the
// element record: 4 x int16 bounds, int16 Number, byte AutoPosition, byte Complete, byte Visible,
// int16 m, m times int32 role id.
//
// The list owns its elements, and each element its lines; the drawing frees its OTFT elements
// (whose role boxes detach themselves) before it frees the list.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "diagram/core/element.h"
#include "diagram/core/paintcanvas.h"
#include "diagram/elements/role.h"
#include "diagram/elements/textline.h"

class TDInterConstraints;
class TDInterConstraint;
class TDRelations;
class TDLineHost;

// Stream class ids of the kinds.
enum : int16_t {
    idInterUnicity = 104,
    idInterMandatory = 105,
    idInterExclusive = 106,
    idInterEquality = 107,
    idInterNumber = 108,
};

// A thin line from the circle to one role box; never takes the mouse.
class TDConstraintRelation : public TDGraphicContainer {
public:
    TDConstraintRelation(TDRole *roleBox, TDInterConstraint &constraint);

    TDRole *RoleBox;
    TDInterConstraint &Constraint;
    TDPoint CircleEnd, RoleAnchor; // at the last layout

    void CalcLayout() override;
    void Draw(TDCanvas &canvas) override;
    bool ContainsPoint(int, int) const override { return false; }
    bool IsSelectable() const override { return false; }
    TDPoint RoleAnchorPoint() const;
    TDPoint CircleEndPoint() const;
    // Drag-over and drop reach the page underneath.
    void DragOver(TDGraphicContainer *source, int x, int y, bool &accept);
    void DragDrop(TDGraphicContainer *source, int x, int y);
};

// One role of a constraint by its grammar id, with its line while the box is on the diagram.
struct TDRoleData {
    explicit TDRoleData(int32_t roleId) : RoleId(roleId) {}
    int32_t RoleId;
    TDConstraintRelation *Line = nullptr; // owned by the constraint element
};

class TDInterConstraint : public TDGraphicContainer {
public:
    ~TDInterConstraint() override;

    uint8_t Complete = 0;     // every role has a line
    uint8_t AutoPosition = 1; // centred among its roles
    std::vector<TDRoleData> Roles;
    TDTextLineInterConstraintNr *NumberLine = nullptr; // owned
    int16_t Number = 0;
    TDInterConstraints *List = nullptr;

    virtual int16_t ClassId() const = 0;
    // True when the grammar constraint is gone or no longer matches the attached roles.
    virtual bool IsObsolete() { return false; }
    virtual void Reposition();

    void AttachRole(TDRole *box);
    // Drops the line to that very box and hands the element back to automatic placement.
    void DetachRole(TDRole *box);
    void SetAutoPosition(bool value);
    bool HasLineTo(int32_t roleId) const;

    void CalcLayout() override;
    void Draw(TDCanvas &canvas) override;
    void MoveTo(int x, int y) override;
    void UpdateContents() override;
    void SetMarked(bool value) override;
    void Store(TStream &stream) const override;
    void Load(TStream &stream) override;
    // Circle mouse-down: the page's element handler, then a left press keeps the circle in place.
    void CircleMouseDown(TDMouseButton button, TDShiftState shift, int x, int y);

    TDLineHost *Host() const;

protected:
    TDInterConstraint(TDGraphicContainer *owner, TDDrawingContext &drawing);
    // Create's steps after the base: number, empty roles, hidden, style font, hidden number line.
    void Init(int16_t number);
    virtual void DrawMark(TDCanvas &canvas) = 0;
    // The text centred in the circle, measured in the element's font.
    void DrawCentredText(TDCanvas &canvas, const std::string &text, bool unicityPlacement);
    // The role data of the grammar rows, attached to the boxes on the diagram.
    void AddGrammarRole(int32_t roleNumber);

private:
    void WireMouse();
};

class TDInterUnicity : public TDInterConstraint {
public:
    static std::unique_ptr<TDInterUnicity> Create(int16_t number, TDInterConstraints &list);
    static std::unique_ptr<TDInterUnicity> Make(TDInterConstraints &list);
    int16_t ClassId() const override { return idInterUnicity; }
    bool IsObsolete() override;

protected:
    using TDInterConstraint::TDInterConstraint;
    void DrawMark(TDCanvas &canvas) override;
};

class TDInterMandatory : public TDInterConstraint {
public:
    static std::unique_ptr<TDInterMandatory> Create(int16_t number, TDInterConstraints &list);
    static std::unique_ptr<TDInterMandatory> Make(TDInterConstraints &list);
    int16_t ClassId() const override { return idInterMandatory; }
    bool IsObsolete() override;

protected:
    using TDInterConstraint::TDInterConstraint;
    void DrawMark(TDCanvas &canvas) override;
};

// The file-only kinds differ only in their mark.
class TDInterMarked : public TDInterConstraint {
public:
    static std::unique_ptr<TDInterMarked> Make(int16_t classId, TDInterConstraints &list);
    int16_t ClassId() const override { return Id; }

protected:
    TDInterMarked(int16_t classId, TDDrawingContext &drawing);
    void DrawMark(TDCanvas &canvas) override;

private:
    int16_t Id;
};

class TDInterConstraints {
public:
    TDInterConstraints(TDDrawingContext &drawing, TDRelations *relations);
    ~TDInterConstraints();
    TDInterConstraints(const TDInterConstraints &) = delete;
    TDInterConstraints &operator=(const TDInterConstraints &) = delete;

    TDDrawingContext &Drawing;
    TDRelations *Relations; // the fact type elements and their role boxes, the page host
    std::vector<std::unique_ptr<TDInterConstraint>> Items;

    void Rebuild();
    void RefreshFromIG();
    // Replaces the list. A class id outside 104-108, a negative or oversized count or a short
    // record raises EDrawingCorrupt.
    void Load(TStream &stream);
    void Store(TStream &stream) const;
    void RoleAdded(TDRole *box);
    void RoleRemoved(TDRole *box);
    void RoleMoved(TDRole *box);
    void RepositionAll();
    // Any element with that number, of either kind.
    bool HasNumber(int16_t number) const;
    // An element of that class with that number.
    bool HasConstraint(int16_t classId, int16_t number) const;
    // The drawing's command: the element joins the list.
    TDInterConstraint *Add(std::unique_ptr<TDInterConstraint> element);

    // The role box of that number in the fact type element of that name; nil when there is no
    // such element or it is not a fact type element.
    TDRole *FindRoleOfFact(const std::string &factName, int32_t roleNumber) const;

private:
    void AddMissingUCs();
    void AddMissingTCs();
};
