#pragma once

// What the windows of the grammar and expressions see of a diagram designer window: the tag in
// which classify/qualify keeps the direct-update state it found (only the low byte is compared),
// the detached state, the direct-update switch, the diagram's name and its list of the grammar's
// object and fact types with their placement.

#include <string>

#include "diagram/forms/otftypes.h"
#include "engine/services.h"
#include "expressions/forms/fexprvw.h"

class TDiagramDesignerFace : public TLinkedDiagram, public TDirectSyncWindow {
public:
    int Tag = 0;

    // On: the diagram is synchronised at once. Off: the IG viewer refreshes its list when the
    // designer is attached and is the diagram the viewer shows.
    bool GetDirectUpdate() const override = 0;
    void SetDirectUpdate(bool Value) override = 0;
    bool Detached() const override = 0;
    std::string GetIGDName() const override = 0;

    const TOTFTypes &OTFTList() const { return otftList_; }
    TOTFTypes &OTFTList() { return otftList_; }
    std::vector<std::pair<std::string, TOTFTypeStatusObj *>> OTFTypes() const override { return otftList_.Entries(); }

private:
    TOTFTypes otftList_;
};
