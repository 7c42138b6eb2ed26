#pragma once
// The interpreter's own data-aware controls: a label, an edit and a three-state check box bound to
// one column of a table view, the navigator that only reports its buttons, and the splitter for a
// panel below or right of it.
#include <QCheckBox>
#include <QLineEdit>
#include <cstdint>
#include <functional>

#include "ui/mdbctrl.h"
#include "ui/sizepnl.h"

class TMRecord;
class TMTableView;

// Binding of a control to a view's data links: relinks on SetTable and forgets a destroyed view.
class TMDBFieldLink {
public:
    explicit TMDBFieldLink(std::function<void(int16_t Event)> AHandler) : handler_(std::move(AHandler)) {}
    ~TMDBFieldLink();
    TMDBFieldLink(const TMDBFieldLink &) = delete;
    TMDBFieldLink &operator=(const TMDBFieldLink &) = delete;
    TMTableView *Table() const { return table_; }
    void SetTable(TMTableView *View);
    // The current record of the view when Field is one of its columns; nil otherwise.
    TMRecord *Record(int16_t Field) const;

private:
    TMTableView *table_ = nullptr;
    std::function<void(int16_t Event)> handler_;
};

class TMDBLabel : public TMDBCustomLabel {
    Q_OBJECT
public:
    explicit TMDBLabel(QWidget *AOwner = nullptr) : TMDBCustomLabel(AOwner) {}
    int16_t FieldNr = -1;
    void UpdateText() override;
};

class TMDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TMDBEdit(QWidget *AOwner = nullptr);
    TMTableView *Table() const { return link_.Table(); }
    void SetTable(TMTableView *View);
    int16_t FieldNr() const { return fieldNr_; }
    void SetFieldNr(int16_t Value);
    void DataChanged();
    // Writes the text into the current record when it differs from the value before the edit.
    void UpdateRecord();

private:
    int16_t fieldNr_ = 0;
    TMDBFieldLink link_;
};

class TMDBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TMDBCheckBox(QWidget *AOwner = nullptr);
    TMTableView *Table() const { return link_.Table(); }
    void SetTable(TMTableView *View);
    int16_t FieldNr = 0;
    uint8_t ReadOnly = 0;
    void DataChanged();
    void UpdateRecord();

protected:
    // While read-only the box keeps its state against clicks and keys.
    void nextCheckState() override;

private:
    TMDBFieldLink link_;
};

enum TMDBNavBtn { nbNavFirst, nbNavPrior, nbNavNext, nbNavLast, nbNavEdit, nbNavInsert, nbNavDelete, nbNavUndo };

// The navigator of the table windows: a click tells OnNotify which button was pressed and leaves
// the view alone.
class TMDBNav : public TMDBNavigator {
    Q_OBJECT
public:
    explicit TMDBNav(QWidget *AOwner = nullptr);
    ~TMDBNav() override;
    void SetTable(TMTableView *View);
    std::function<void(TMDBNav *Sender, TMDBNavBtn Button)> OnNotify;
    // Presses the button as a click would, when it is enabled.
    void ClickButton(int Index);
    void UpdateStates();

private:
    void NavClick(TMDBNavBtn B);
    int linkKey_ = 0;
};

// The splitter of a panel that lies below (horizontal) or right (vertical) of it: the panel grows
// when the splitter moves up or left.
class TInverseResizePanel : public TResizePanel {
    Q_OBJECT
public:
    explicit TInverseResizePanel(QWidget *AOwner = nullptr) : TResizePanel(AOwner) {}
    // Places the splitter against its panel.
    void PlaceAtPanel();

protected:
    void mouseReleaseEvent(QMouseEvent *E) override;
};
