#pragma once

// The drawing commands on a diagram page: the page's element popups open the commands' popups, and
// the commands act on the page, its relation lines, inter constraints and text blocks. What belongs
// to the designer window (its hide with the synchronisation that follows, the file properties, the
// fact type properties dialog) comes in through the hooks it sets.

#include <functional>

#include "diagram/forms/drawingcommands.h"

class TDrawing;

class TDrawingBinding : public TDrawingCommandHost {
public:
    // The page's element popups go to the commands while the binding lives.
    explicit TDrawingBinding(TDrawing &Drawing);
    ~TDrawingBinding() override;
    TDrawingBinding(const TDrawingBinding &) = delete;
    TDrawingBinding &operator=(const TDrawingBinding &) = delete;

    TDrawing &Drawing;
    TDrawingCommands Commands;

    // Set by the designer window that owns the drawing; a drawing without one has no popups.
    bool Designer = true;
    // The designer's hide; unset: the page hides its selection.
    std::function<void()> OnHideSelection;
    std::function<void()> OnEditFileProperties;
    // Unset: the OTFT Properties dialog on the target for the fact type elements of the selection.
    std::function<void(TDOTFT &)> OnFactProperties;

    TDDrawingContext &Context() override;
    bool HasDesigner() const override { return Designer; }
    QWidget *DialogParent() override;
    bool GetSyncEnabled() const override;
    void SetSyncEnabled(bool Value) override;
    void SetModified() override;
    void ResyncOTFT(TIntOFType &Record, bool Force) override;
    void ResyncFactOfRole(int32_t RoleNumber) override;
    void UpdateRelations() override;
    void RefreshInterConstraints() override;
    void AddInterConstraint(int16_t ClassId, uint16_t Number, bool Reposition) override;
    void EditFactProperties(TDOTFT &Target) override;
    TDOTFT *AddOTFT(const std::string &Name, int X, int Y, bool Select) override;
    TDTextBlock *AddTextBlock() override;
    void FreeElement(TDGraphicContainer *Element) override;
    void HideSelection() override;
    void SendToBack(TDGraphicContainer &Element) override;
    void BringToFront(TDGraphicContainer &Element) override;
    void EditFileProperties() override;
};
