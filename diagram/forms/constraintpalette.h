#pragma once
// The "Constraints" tool window: six buttons that start the constraint commands of the active
// diagram designer and the subset constraint editor of the active grammar.
#include <functional>

#include "ui/tinycap.h"

class QToolButton;

// The constraint commands of a diagram designer window, carried out on its drawing.
class TDConstraintCommands {
public:
    virtual ~TDConstraintCommands() = default;
    // The designer shows no grammar (detached): its commands are not offered.
    virtual bool ReadOnly() const = 0;
    // A uniqueness constraint (not primary) over the role selection.
    virtual void CreateUC() = 0;
    // A totality constraint over the role selection.
    virtual void CreateTC() = 0;
    virtual void EditUCs() = 0;
    virtual void EditTCs() = 0;
    virtual void EditVC() = 0;
};

class TFormConstraints;
// The one palette, nil while none exists.
extern TFormConstraints *FormConstraints;

class TFormConstraints : public TTinyCaptionBox {
    Q_OBJECT
public:
    // Use TFBasic::Create<TFormConstraints>(AOwner).
    explicit TFormConstraints(QWidget *AOwner);
    // Clears the global pointer.
    ~TFormConstraints() override;

    QWidget *PanelRoll_UpAndDown;
    QToolButton *btnUC, *btnTC, *btnEditUCs, *btnEditTCs, *btnEditVC, *btnSCEditor;

    // Set by the main window: the active MDI child when it is a diagram designer window, else nil;
    // whether the project manager has an active grammar; the subset constraint editor on the
    // active grammar with its expression cache.
    std::function<TDConstraintCommands *()> ActiveDesigner;
    std::function<bool()> HasActiveIG;
    std::function<void()> EditSubsetConstraints;

    // The five diagram buttons enabled exactly when the active child is a designer that is not
    // read-only; the subset constraint button exactly when there is an active grammar.
    void UpdateButtons();

    void btnUCClick();
    void btnTCClick();
    void btnEditUCsClick();
    void btnEditTCsClick();
    void btnEditVCClick();
    void btnSCEditorClick();

protected:
    // Closing frees the palette; the next view command makes a new one.
    TCloseAction DefaultCloseAction() const override { return caFree; }

private:
    TDConstraintCommands *Designer() const { return ActiveDesigner ? ActiveDesigner() : nullptr; }
};

// Creates the palette once; shows and unrolls it.
TFormConstraints *ShowConstraintPalette(QWidget *AOwner);
