#pragma once
// The "Undo List" palette: the open undo levels of the active database; Undo takes back the
// selected level and every level after it.
#include <cstdint>

#include "ui/tinycap.h"

class QListWidget;
class QPushButton;
class TMDataBase;
class TRadioStation;
class TFRollBack;

// The one undo list palette, nil while none exists.
extern TFRollBack *FRollBack;

class TFRollBack : public TTinyCaptionBox {
    Q_OBJECT
public:
    // Use TFBasic::Create<TFRollBack>(AOwner, Database).
    TFRollBack(QWidget *AOwner, TMDataBase *ADatabase);
    ~TFRollBack() override;

    TMDataBase *Database = nullptr; // borrowed
    int16_t LastIndex = -1;          // the selection last painted
    QWidget *PanelRoll_UpAndDown;
    QListWidget *lbRollbackList;
    QPushButton *btnUndo;

    void btnUndoClick();
    // The listener on DatabaseStation.
    void DatabaseMessage(TRadioStation &Station, int16_t &Msg, void *Sender);
    // A selection change by the mouse: repaint and note it.
    void SelectionMoved();

private:
    void LoadList();
    void UpdateState();
};

// Creates the palette once with Database; shows and unrolls it.
TFRollBack *ShowUndoListRollup(QWidget *AOwner, TMDataBase *Database);
