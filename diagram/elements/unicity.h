#pragma once

// Uniqueness constraints over roles of one fact type: one bar level per constraint above the role
// boxes it covers, its number beside it, a "p" over its right end when it is the primary one and
// arrow tips at its two outer ends. A segment lies over one role box; the set of them belongs to
// the fact type element.

#include <cstdint>
#include <memory>
#include <string>

#include "diagram/elements/role.h"
#include "diagram/elements/textline.h"

class TDUnicity : public TDGraphicContainer {
public:
    TDUnicity(TDRole *roleBox, TDGraphicContainer *owner, TDDrawingContext &drawing, int16_t ucNumber, bool primary);

    int16_t UCNumber = 0;
    bool Primary = false;
    bool LeftEnd = false, RightEnd = false; // carries an arrow tip there
    uint8_t Level = 0;                      // 1 nearest to the role row
    TDRole *RoleBox = nullptr;
    TDTextLineUnicityNr *NumberLine = nullptr;   // shared by the segments of the constraint
    TDTextLinePrimaryMark *PrimaryLine = nullptr; // likewise

    void Reposition();
    int32_t GetRoleNumber() const { return RoleBox->RoleNumber; }
    void CalcLayout() override;
    void Draw(TDCanvas &canvas) override;
};

class TDUnicities : public TDGraphicContainer {
public:
    // The intra constraints of the fact type's roles, in role number order and then constraint
    // record order; levels by first appearance.
    static std::unique_ptr<TDUnicities> Create(const std::string &factName, TDRoles *roles, TDGraphicContainer *owner,
                                               TDDrawingContext &drawing);
    static std::unique_ptr<TDUnicities> CreateSample(TDRoles *roles, TDGraphicContainer *owner,
                                                     TDDrawingContext &drawing);
    // Segments read from the record and rebuilt in stored order; one whose role has no box is dropped.
    static std::unique_ptr<TDUnicities> LoadWithRoles(TStream &stream, TDRoles *roles, TDGraphicContainer *owner,
                                                      TDDrawingContext &drawing);

    TDUnicities(TDRoles *roles, TDGraphicContainer *owner, TDDrawingContext &drawing)
        : TDGraphicContainer(owner, drawing), Roles(roles)
    {
    }

    uint8_t NextLevel = 1;
    TDRoles *Roles;

    // A segment over the role's box; nil when the row has no box of that role number.
    TDUnicity *AddUnicityRole(int16_t ucNumber, int32_t roleNumber, bool primary);
    // True when the bars no longer match the grammar and must be rebuilt.
    bool Synchronize(const std::string &factName);

    TDUnicity *FindUC(int16_t ucNumber) const;
    TDUnicity *FindSegment(int16_t ucNumber, int32_t roleNumber) const;
    TDUnicity *FindLevel(int level) const;
    TDUnicity *LeftmostSegment(int16_t ucNumber) const;
    TDUnicity *RightmostSegment(int16_t ucNumber) const;
    int SegmentCount() const;

    void CalcLayout() override;
    void MoveTo(int x, int y) override;
    void UpdateContents() override;
    void Store(TStream &stream) const override;
    void Load(TStream &stream) override;

private:
    template <class F> void ForEachSegment(F f) const
    {
        for (auto &c : Elements())
            if (auto *s = dynamic_cast<TDUnicity *>(c.get()))
                f(s);
    }
};
