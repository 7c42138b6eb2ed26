#pragma once

// What the page, its role selection and the line bookkeeping know of a role box (the box itself
// lives with the fact type elements).

#include <cstdint>

#include "diagram/core/element.h"

class TDRoleBox : public TDGraphicContainer {
public:
    using TDGraphicContainer::TDGraphicContainer;
    // The 32-bit role number of the grammar (major in the high half, minor in the low half).
    virtual int32_t GetRoleNumber() const = 0;
    // Brush colour, then repaint (clAqua marked, clLime in the role selection, clWindow plain).
    virtual void SetBrushColour(uint32_t colour) = 0;
};

// Relation lines and inter-role constraints that hang on role boxes hear of them through this.
class TDRoleListener {
public:
    virtual ~TDRoleListener() = default;
    virtual void RoleAdded(TDRoleBox *box) = 0;
    virtual void RoleRemoved(TDRoleBox *box) = 0;
    virtual void RoleMoved(TDRoleBox *box) = 0;
    // The box leaves its player: its relation line goes and none is drawn to it (it stays in the
    // constraint bookkeeping).
    virtual void RoleDetached(TDRoleBox *box) = 0;
};
