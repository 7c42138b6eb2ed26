#pragma once

// A fact type of the grammar: its row of role boxes with the uniqueness bars above, the name above
// the bars, the expressions below the row and the population below the expressions. A nominalized
// fact type draws an ellipse around the row and can be shown collapsed as a bare circle.
//
// Four display settings (expressions, population, name position, line colour) either follow the
// drawing style or override it. TDOTFTConfig keeps them and the role order across a rebuild.
//
// Record after the object and fact type element record: FollowsExpressions, FollowsTuples,
// FollowsNamePosition, FollowsLineColour, ShowExpressions, ShowTuples, NamePosition (one byte
// each), LineColour int32, the role row, expressions, uniqueness bars and population records, then
// the Derivable byte. The "(R)" mark is not stored.

#include <cstdint>
#include <memory>
#include <string>

#include "diagram/elements/factdisplay.h"
#include "diagram/elements/otft.h"
#include "diagram/elements/role.h"
#include "diagram/elements/sentences.h"
#include "diagram/elements/textline.h"
#include "diagram/elements/tuples.h"
#include "diagram/elements/unicity.h"

class TDFact : public TDOTFT, public TDFactDisplay, public TDRoleRowOwner {
public:
    // The element of the grammar's fact type of that name, centred at x, y.
    static std::unique_ptr<TDFact> CreateFact(const std::string &name, TDGraphicContainer *owner,
                                              TDDrawingContext &drawing, int x, int y);
    // A style sample with the sample parts.
    static std::unique_ptr<TDFact> CreateSampleFact(const std::string &name, bool derivable, bool reduce,
                                                    TDGraphicContainer *owner, TDDrawingContext &drawing, int x,
                                                    int y);
    static std::unique_ptr<TDFact> LoadFact(TStream &stream, TDGraphicContainer *owner, TDDrawingContext &drawing);

    TDFact(TDGraphicContainer *owner, TDDrawingContext &drawing);
    ~TDFact() override;

    bool FollowsExpressions = false;
    bool FollowsTuples = false;
    bool FollowsNamePosition = false;
    bool FollowsLineColour = false;
    bool ShowExpressions = false;
    bool ShowTuples = false;
    uint8_t NamePosition = 0; // 0 left, 1 middle, 2 right
    uint32_t LineColour = 0;  // kept and stored; the parts paint in the pen colour of their creation

    // Owned children; nil on an element whose name the grammar did not know.
    TDTextLineFactTypeName *NameLine = nullptr;
    TDUnicities *Unicities = nullptr;
    TDRoles *Roles = nullptr;
    TDSentences *Sentences = nullptr;
    TDTuples *Tuples = nullptr;

    // The value setters: a value equal to the style's follows the style again.
    void SetShowExpressions(bool value);
    void SetShowTuples(bool value);
    void SetNamePosition(uint8_t value);
    void SetLineColour(uint32_t value);
    // The follow setters: a set flag takes the style's value.
    void SetFollowsExpressions(bool value);
    void SetFollowsTuples(bool value);
    void SetFollowsNamePosition(bool value);
    void SetFollowsLineColour(bool value);

    bool GetShowExpressions() const override { return ShowExpressions; }
    bool GetShowTuples() const override { return ShowTuples; }
    int32_t GetFactIGId() const override { return IGId; }

    TDRole *FindRole(int32_t roleNumber) const { return Roles ? Roles->FindRole(roleNumber) : nullptr; }
    void MoveRoleLast(int32_t roleNumber);
    void SelectRole(int32_t roleNumber);
    void DetachOtherRoles(int32_t roleNumber);

    void CreateByName(const std::string &name, int x, int y) override;
    // The sample without "*" and "(R)".
    void CreateSample(const std::string &name, int x, int y) override;
    void Load(TStream &stream) override;
    void Store(TStream &stream) const override;
    uint8_t Synchronize() override;
    bool ForceSynchronize() override;
    void CalcLayout() override;
    void MoveTo(int x, int y) override;
    void SetMarked(bool value) override;
    TDOTFTClass OTFTClass() const override { return TDOTFTClass::Fact; }
    const TDPageElement *FirstRoleBox() const override { return Roles ? Roles->FirstRole() : nullptr; }
    const TDPageElement *LastRoleBox() const override { return Roles ? Roles->LastRole() : nullptr; }

protected:
    void InitSample(const std::string &name, bool derivable, bool reduce, int x, int y);
    // The name line's place for the element's name position at height y.
    void PlaceNameX(int y);
    // Frees the population columns and the population, then builds them anew from the grammar.
    void RebuildTuples();
    void RebuildUnicities();
    void RebuildSentences();
    void FollowStyle();

private:
    template <class T> void Free(T *&child)
    {
        if (child) {
            TDGraphicContainer *c = child;
            child = nullptr;
            FreeChild(c);
        }
    }
    void FreeTuples();
};

class TDNomFact : public TDFact {
public:
    static std::unique_ptr<TDNomFact> CreateNominalized(const std::string &name, TDGraphicContainer *owner,
                                                        TDDrawingContext &drawing, int x, int y, bool collapsed);
    static std::unique_ptr<TDNomFact> CreateNominalizedSample(const std::string &name, bool derivable, bool reduce,
                                                              TDGraphicContainer *owner, TDDrawingContext &drawing,
                                                              int x, int y, bool collapsed);
    static std::unique_ptr<TDNomFact> LoadNomFact(TStream &stream, TDGraphicContainer *owner,
                                                  TDDrawingContext &drawing);

    TDNomFact(TDGraphicContainer *owner, TDDrawingContext &drawing);

    // Shown as a circle with the name in it; not stored.
    bool Collapsed = false;

    void Load(TStream &stream) override;
    void CalcLayout() override;
    void MoveTo(int x, int y) override;
    void Draw(TDCanvas &canvas) override;
    TDOTFTClass OTFTClass() const override { return TDOTFTClass::NomFact; }

private:
    void HideParts();
};

// The display settings and role order of a fact type element, taken before the drawing rebuilds it.
class TDOTFTConfig {
public:
    int32_t IGId = 0;
    bool FollowsExpressions = false;
    bool FollowsTuples = false;
    bool FollowsNamePosition = false;
    bool FollowsLineColour = false;
    bool ShowExpressions = false;
    bool ShowTuples = false;
    uint8_t NamePosition = 0;
    uint32_t LineColour = 0;
    std::unique_ptr<TRoleOrder> RoleOrder;

    // Only the IG id for an element that is no fact type element.
    void Take(const TDOTFT &element);
    // Nothing unless the element is a fact type element of the same IG id.
    void Restore(TDOTFT &element) const;
};
