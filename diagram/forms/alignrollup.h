#pragma once
// The "Align" tool window: eight buttons, each handing one pair of alignment codes to the active
// diagram designer.
#include <cstdint>
#include <functional>

#include "ui/tinycap.h"

class QToolButton;

// What the buttons talk to: the diagram designer window, which passes the codes to its drawing.
class TDAlignTarget {
public:
    virtual ~TDAlignTarget() = default;
    virtual void Align(uint8_t Horizontal, uint8_t Vertical) = 0;
};

class TFAlignRollup;
// The one align tool window, nil while none exists.
extern TFAlignRollup *FAlignRollup;

class TFAlignRollup : public TTinyCaptionBox {
    Q_OBJECT
public:
    // Use TFBasic::Create<TFAlignRollup>(AOwner).
    explicit TFAlignRollup(QWidget *AOwner);
    ~TFAlignRollup() override;

    QWidget *PanelRoll_UpAndDown;
    QToolButton *btnLeft, *btnHCenter, *btnHSpace, *btnRight;
    QToolButton *btnTop, *btnVCenter, *btnVSpace, *btnBottom;

    // The active MDI child when it is a diagram designer window, else nil (set by the main window).
    std::function<TDAlignTarget *()> ActiveDesigner;

    // Every button enabled exactly when the active MDI child is a diagram designer window.
    void UpdateButtons();
    // A button's click: the codes go to the active designer, when there is one.
    void AlignClick(uint8_t Horizontal, uint8_t Vertical);
};

// Creates the tool window once; shows and unrolls it.
TFAlignRollup *ShowAlignRollup(QWidget *AOwner);
