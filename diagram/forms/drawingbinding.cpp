/*
 * Carries out the element commands of a diagram page by passing them on to the drawing. A popup
 * request on the page goes through the ElementPopup hook to Commands, which calls back into this
 * host to change the page. Most calls are forwarded unchanged; adding inter constraints, editing
 * fact types and hiding choose a path by the selection or by the hooks that are set.
 */
#include "diagram/forms/drawingbinding.h"

#include "diagram/canvas/drawing.h"
#include "diagram/elements/fact.h"
#include "diagram/elements/infoblock.h"
#include "diagram/elements/interconstraint.h"
#include "diagram/elements/otft.h"
#include "diagram/forms/otconfigdialog.h"

TDrawingBinding::TDrawingBinding(TDrawing &ADrawing) : Drawing(ADrawing), Commands(*this)
{
    // The hook captures this binding by pointer, and elements that are no TDGraphicContainer get
    // no popup.
    Drawing.ElementPopup = [this](TDPageElement *e, int x, int y) {
        if (auto *g = dynamic_cast<TDGraphicContainer *>(e))
            Commands.OpenPopupAtClient(*g, x, y);
    };
}

// Unhooks the lambda before its captured pointer dangles; the drawing must therefore outlive the
// binding.
TDrawingBinding::~TDrawingBinding() { Drawing.ElementPopup = nullptr; }

TDDrawingContext &TDrawingBinding::Context() { return Drawing.Context; }
QWidget *TDrawingBinding::DialogParent() { return &Drawing; }
bool TDrawingBinding::GetSyncEnabled() const { return Drawing.SyncEnabled; }
void TDrawingBinding::SetSyncEnabled(bool Value) { Drawing.SyncEnabled = Value; }
void TDrawingBinding::SetModified() { Drawing.Modified = true; }
void TDrawingBinding::ResyncOTFT(TIntOFType &Record, bool Force) { Drawing.ResyncOTFT(Record, Force); }
void TDrawingBinding::ResyncFactOfRole(int32_t RoleNumber) { Drawing.ResyncFactOfRole(RoleNumber); }
void TDrawingBinding::UpdateRelations() { Drawing.UpdateRelations(); }
void TDrawingBinding::RefreshInterConstraints() { Drawing.RefreshInterConstraints(); }

void TDrawingBinding::AddInterConstraint(int16_t ClassId, uint16_t Number, bool Reposition)
{
    TDInterConstraints &list = *Drawing.InterConstraints;
    std::unique_ptr<TDInterConstraint> e;
    if (ClassId == idInterUnicity)
        e = TDInterUnicity::Create(int16_t(Number), list);
    else if (ClassId == idInterMandatory)
        e = TDInterMandatory::Create(int16_t(Number), list);
    // Any other ClassId leaves e null, and the page stays as it was.
    if (!e)
        return;
    // From two selected roles on, the drawing takes over the new element and Reposition has no
    // effect; with none or one, the code below adds it to the list directly.
    if (Drawing.RoleSelection.Count() >= 2) {
        Drawing.AddInterConstraint(std::move(e));
        return;
    }
    // Made from the grammar's rows without selected boxes: it is joined to the boxes it found.
    list.Add(std::move(e));
    if (Reposition)
        list.RepositionAll();
    Drawing.update();
}

void TDrawingBinding::EditFactProperties(TDOTFT &Target)
{
    if (OnFactProperties) {
        OnFactProperties(Target);
        return;
    }
    auto *source = dynamic_cast<TDFact *>(&Target);
    if (!source)
        return;
    // Only fact types count: two of them selected with one object type give two targets. The list
    // can be empty or lack the source.
    std::vector<TDFact *> targets;
    for (int i = 0; i < Drawing.Selection.Count(); ++i)
        if (auto *f = dynamic_cast<TDFact *>(Drawing.Selection.Element(i)))
            targets.push_back(f);
    ExecuteOTFTProperties(Drawing, *source, targets);
}

TDOTFT *TDrawingBinding::AddOTFT(const std::string &Name, int X, int Y, bool Select)
{
    return Drawing.AddOTFT(Name, X, Y, Select);
}

TDTextBlock *TDrawingBinding::AddTextBlock() { return Drawing.Add(TDTextBlock::Create(nullptr, Drawing.Context)); }

void TDrawingBinding::FreeElement(TDGraphicContainer *Element) { Drawing.FreeItem(Element); }

void TDrawingBinding::HideSelection()
{
    // The hook replaces the page's own hide, so it must do the hiding itself.
    if (OnHideSelection)
        OnHideSelection();
    else
        Drawing.HideSelected();
}

void TDrawingBinding::SendToBack(TDGraphicContainer &Element) { Drawing.SendToBack(Element); }
void TDrawingBinding::BringToFront(TDGraphicContainer &Element) { Drawing.BringToFront(Element); }

void TDrawingBinding::EditFileProperties()
{
    // Unlike hiding, this has no fallback: without the hook the command does nothing.
    if (OnEditFileProperties)
        OnEditFileProperties();
}
