#pragma once

// Relation lines: a chain of straight segments from a role box to the element of the object type
// that plays the role, joined by draggable connect dots, with a totality dot at the player end
// (a single-role totality constraint) and the substitution rule codes beside the segment at the
// role end (not for label type players). One TDRelations object per drawing keeps the OTFT
// elements and the role boxes that register with it, the boxes still waiting for a line, and the
// lines. Lines are matched to their ends by the grammar ids (IGId, IGRoleId), never by identity.
//
// Relations block (little endian): int16 N; N times: int32 player IGId, int32 role IGRoleId, then
// the line record:
//   substitution rules (only when the player is not a label type element): 4 x int16 bounds,
//     int16 n, n times: string ExpCodes[i], string OTECodes[i]
//   int16 totality number (-1 none)
//   int16 K = 2d + 1 items for d dots, from the role end: segment, dot, segment, ..., segment
//     segment: 4 x int16 bounds, byte Direction, int16 PlayerSidePoint.X, .Y, RoleSidePoint.X, .Y
//     dot:     4 x int16 bounds
//
// The line's items are top-level elements of the page (no owner element); their line owns them.
// The drawing frees its OTFT elements (which frees their lines) before it frees the relations.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "diagram/core/element.h"
#include "diagram/core/paintcanvas.h"
#include "diagram/core/rolebox.h"
#include "diagram/elements/otft.h"
#include "diagram/elements/role.h"
#include "diagram/elements/textline.h"

class TDRelation;
class TDRelations;
class TDRelationConnectDot;
class TDInterConstraints;

// What the line items ask of the page beyond the drawing context: z-order and repainting.
class TDLineHost {
public:
    virtual ~TDLineHost() = default;
    virtual void BringToFront(TDGraphicContainer &) {}
    virtual void Repaint(TDGraphicContainer &) {}
};

// One straight segment. It takes the mouse only near its diagonal; a left press inserts a dot.
class TDRelationPart : public TDGraphicContainer {
public:
    TDRelationPart(TDRelationConnectDot *prevDot, TDRelationConnectDot *nextDot, TDRelation &relation);

    TDRelationConnectDot *PrevDot; // role side; nil for the first segment
    TDRelationConnectDot *NextDot; // player side; nil for the last segment
    // Bit 1: the player-side point lies left of the role-side point; bit 2: above it.
    uint8_t Direction = 0;
    TDPoint PlayerSidePoint, RoleSidePoint;
    TDRelation &Relation;

    void CalcLayout() override;
    void Draw(TDCanvas &canvas) override;
    // Element coordinates: a vertical segment takes its whole rectangle, a sloped one the points
    // within 5 pixels of its diagonal.
    bool ContainsPoint(int x, int y) const override;
    bool IsSelectable() const override { return false; }
    void Store(TStream &stream) const override;
    void Load(TStream &stream) override;
    // Drag-over and drop reach the page underneath.
    void DragOver(TDGraphicContainer *source, int x, int y, bool &accept);
    void DragDrop(TDGraphicContainer *source, int x, int y);
};

// A break point of a line: selected and dragged like an element, centre on the grid.
class TDRelationConnectDot : public TDGraphicContainer {
public:
    explicit TDRelationConnectDot(TDRelation &relation);
    // Leaves the element selection first.
    ~TDRelationConnectDot() override;

    TDRelationPart *PrevPart = nullptr; // role side
    TDRelationPart *NextPart = nullptr; // player side
    TDRelation &Relation;

    // Left and Top kept, 10 x 8 at every zoom.
    void CalcLayout() override;
    // Nothing on a device (print, export).
    void Draw(TDCanvas &canvas) override;
    void SetMarked(bool value) override;
    // Moves, lays out both neighbours and tells the inter constraints that the role moved.
    void MoveTo(int x, int y) override;
    void UpdateContents() override;
    // The popup's Remove: the line drops the dot (one segment in place of its two) and is laid out
    // again; the dot comes back to the caller, which frees it. Nil when the dot has no neighbour.
    std::unique_ptr<TDRelationConnectDot> Remove();

protected:
    bool SnapsToGrid() const override { return true; }
};

// The totality dot at the player end, with its constraint number line; shown while the number is
// not -1.
class TDTotalityConstraint : public TDGraphicContainer {
public:
    TDTotalityConstraint(int16_t number, TDRelation &relation);

    TDTextLineTotalityNr *NumberLine = nullptr; // owned
    TDRelation &Relation;

    int16_t Number() const { return int16_t(NumberLine->Number); }
    void SetNumber(int16_t number) { NumberLine->SetNumber(uint16_t(number)); }

    // Left and Top kept; 2 x TotalityDotRadius square.
    void CalcLayout() override;
    void Draw(TDCanvas &canvas) override;
    // Centres the dot; with the style's constraint numbers on, the number goes beside it away from
    // the last segment.
    void MoveCenterTo(int x, int y) override;
    bool IsSelectable() const override { return false; }
};

// The substitution rules of the line's role: one line of object type expression codes, or a table
// "expression codes : object type expression codes" once two different entries exist.
class TDSubstRule : public TDGraphicContainer {
public:
    // From the grammar: every rule whose non-lexical role is the line's role.
    static std::unique_ptr<TDSubstRule> Create(TDRelation &relation);
    // The preview's sample: ("F3", "O1") for role 4.0, else nothing.
    static std::unique_ptr<TDSubstRule> CreateSample(TDRelation &relation);
    static std::unique_ptr<TDSubstRule> LoadRule(TStream &stream, TDRelation &relation);

    std::vector<std::string> OTECodes;
    std::vector<std::string> ExpCodes; // parallel to OTECodes
    int WidthA = 0, ColonWidth = 0, WidthB = 0;
    TDRelation &Relation;
    bool ShowRules = false;
    bool SidesSwapped = false;
    bool Multi = false;
    std::string Text;

    // Merges into the row with the same object type expression, else the row with the same
    // expression, else appends a row.
    void AddPair(const std::string &exp, const std::string &ote);
    // Clears both lists and reads the grammar (the sample in a preview) again.
    void Reload();
    void CalcLayout() override;
    void Draw(TDCanvas &canvas) override;
    void UpdateContents() override;
    // Only in a preview drawing.
    bool ContainsPoint(int x, int y) const override;
    bool IsSelectable() const override { return false; }
    void Store(TStream &stream) const override;
    void Load(TStream &stream) override;

    // The absolute font height in pixels.
    int LineHeight() const;

private:
    explicit TDSubstRule(TDRelation &relation);
    void TakeStyle();
    void ReadGrammar();
    int TextWidth(const std::string &s) const;
};

// One line. A plain element of its own (no bounds, paints its items) so that the role box can
// point at it.
class TDRelation : public TDGraphicContainer {
public:
    // A straight line from the role box to the player.
    static std::unique_ptr<TDRelation> Create(TDOTFT *player, TDRole *role, TDRelations &relations);
    // The line record; the role box points at the line from the start, and again not when the
    // record is cut short (EDrawingCorrupt).
    static std::unique_ptr<TDRelation> LoadLine(TStream &stream, TDOTFT *player, TDRole *role,
                                                TDRelations &relations);
    // Frees the segments and dots from the last to the first, the substitution rules and the
    // totality dot; the role box no longer points at the line.
    ~TDRelation() override;

    bool DotsSelected = false;
    // Segments and dots; after insertions not in chain order (the chain runs from FirstPart).
    std::vector<TDGraphicContainer *> Parts;
    TDTotalityConstraint *Totality = nullptr;
    TDSubstRule *SubstRule = nullptr; // nil for a label type player
    TDRelationPart *FirstPart = nullptr;
    TDRelationPart *LastPart = nullptr;
    TDOTFT *Player;
    TDRole *Role;
    TDRelations &Relations;

    // The line record.
    void Store(TStream &stream) const override;
    // Re-reads the totality number and the substitution rules from the grammar.
    void UpdateContents() override;
    void CalcLayout() override {}
    // Paints the segments, dots, totality dot and rules.
    void Draw(TDCanvas &canvas) override;
    bool IsSelectable() const override { return false; }
    bool ContainsPoint(int, int) const override { return false; }

    void Relayout();
    // One segment from the role to the player.
    void Straighten();
    void SelectDots(bool select);
    void PartMouseDown(TDRelationPart *sender, TDMouseButton button, TDShiftState shift, int x, int y);
    // X and Y relative to the segment; the segment is released (freed at the next safe point).
    TDRelationConnectDot *InsertDot(TDRelationPart *part, int x, int y);
    // Unlinks the dot and its two segments, puts one new segment in their place and hands the dot
    // back to the caller.
    std::unique_ptr<TDRelationConnectDot> RemoveDot(TDRelationConnectDot *dot);

    // The constraint number of the role's single-role totality constraint; -1 when the role is in
    // none or its constraint has more than one role.
    int16_t TCNumberOfRole(int32_t roleNumber) const;
    TDPoint PlayerEndPoint() const;
    TDPoint RoleEndPoint() const;
    TDPoint LastPartCenter() const;
    uint8_t LastPartDirection() const { return LastPart ? LastPart->Direction : 0; }

    // The dots of the chain, role end first.
    std::vector<TDRelationConnectDot *> Dots() const;
    // Every item in paint order: parts, substitution rules, totality dot.
    std::vector<TDGraphicContainer *> Items() const;

    TDLineHost *Host() const;
    void RoleMovedNotice();

private:
    TDRelation(TDOTFT *player, TDRole *role, TDRelations &relations);
    template <class T> T *Own(std::unique_ptr<T> item)
    {
        T *p = item.get();
        Owned.push_back(std::move(item));
        return p;
    }
    std::unique_ptr<TDGraphicContainer> Disown(TDGraphicContainer *item);
    void FreeItem(TDGraphicContainer *item);
    void RemovePart(TDGraphicContainer *item);
    bool IsLabelPlayer() const;
    std::vector<std::unique_ptr<TDGraphicContainer>> Owned;
};

class TDRelations : public TDOTFTListener, public TDRoleListener {
public:
    explicit TDRelations(TDDrawingContext &drawing);
    ~TDRelations() override;
    TDRelations(const TDRelations &) = delete;
    TDRelations &operator=(const TDRelations &) = delete;

    // While set no pending role is connected (set while a file's elements are read).
    bool Suspended = false;
    std::vector<TDOTFT *> OTFTEnds;
    std::vector<TDRole *> PendingRoles;
    std::vector<std::unique_ptr<TDRelation>> Lines;
    TDDrawingContext &Drawing;
    TDLineHost *Host = nullptr;                     // borrowed
    TDInterConstraints *InterConstraints = nullptr; // borrowed; told when roles move

    // The relations block. A stored id that matches no registered element, a negative count or an
    // item count that is not odd and positive raises EDrawingCorrupt.
    void Load(TStream &stream);
    void Store(TStream &stream) const;

    void AddOTFT(TDOTFT *element) override;
    void RemoveOTFT(TDOTFT *element) override;
    void OTFTMoved(TDOTFT *element) override;
    void AddRole(TDRole *box);
    void RemoveRole(TDRole *box);
    void DetachPlayer(TDOTFT *element);
    void DeleteRoleLines(TDRole *box);
    void ConnectPending();
    void UpdateAll();
    void RelayoutAll();
    void RoleMoved(TDRole *box);
    void SelectDotsOfMarkedRoles(TDPageElement *element);
    void DeselectAllDots();
    int IndexOfOTFT(int32_t id) const;
    int IndexOfRole(int32_t id) const;
    // The line ending at the box (by its IGRoleId), nil when none.
    TDRelation *LineOfRole(const TDRole *box) const;

    // Role box notices: the relations' part, then the inter constraints'.
    void RoleAdded(TDRoleBox *box) override;
    void RoleRemoved(TDRoleBox *box) override;
    void RoleMoved(TDRoleBox *box) override;
    void RoleDetached(TDRoleBox *box) override;

    // A segment freed while it handled the mouse press that replaced it waits here until the
    // next safe point.
    void Release(std::unique_ptr<TDGraphicContainer> item) { Released.push_back(std::move(item)); }
    void FreeReleased() { Released.clear(); }

private:
    std::vector<std::unique_ptr<TDGraphicContainer>> Released;
};
