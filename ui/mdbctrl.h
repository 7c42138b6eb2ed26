#pragma once
// Controls that show and edit a memory-database table through a table view: a grid of records, a
// navigator bar, a label with the current record number, a sort-order combo box and a list of a
// database's tables. Each view-bound control is a data link of its view: it re-reads on
// deDataChanged, writes its edits back on deUpdateRecord and forgets the view on deViewDestroyed.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "ui/listboxes.h"

class TMDataBase;
class TMTableView;

class TMDBGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TMDBGrid(QWidget *AOwner = nullptr);
    ~TMDBGrid() override;

    TMTableView *Table() const { return table_; }
    void SetTable(TMTableView *View);

    bool ReadOnly = false;
    bool Editing = false;
    bool ColumnsBuilt = false;
    bool HighlightCurrentRow = true;

    void BuildColumns();
    void ClearColumns();
    void RefreshRows();
    void UpdateRecord();
    void SetEditing(bool On);
    // The longest text of the column over all rows, caption row included, in characters.
    int16_t MaxColumnTextLength(int Column) const;
    // The view column shown in a grid column; -1 for none.
    int16_t FieldOf(int Column) const;
    // Whether the cell editor may open on the cell.
    bool CanEditCell(int Row, int Column) const;
    // The text of a cell ("" for none).
    QString Cell(int Column, int Row) const;
    // Moves the current row as a click would; false when refused. An exception from the view's
    // move propagates, and the current row stays.
    bool SelectCell(int Column, int Row);
    // The average character width used for the column widths.
    int AverageCharWidth() const;

private:
    void DataLinkEvent(int16_t Event);
    void SetCell(int Column, int Row, const QString &Text);
    TMTableView *table_ = nullptr;
    bool selecting_ = false;
};

enum TMDBNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbEdit, nbInsert, nbDelete, nbUndo };
using TMDBButtonSet = uint8_t; // bit i: button i
constexpr TMDBButtonSet AllNavigateButtons = 0xFF;
constexpr TMDBButtonSet NavigateButton(TMDBNavigateBtn B) { return static_cast<TMDBButtonSet>(1u << B); }

class TMDBNavigateButton : public QToolButton {
    Q_OBJECT
public:
    TMDBNavigateButton(QWidget *Parent, TMDBNavigateBtn AIndex) : QToolButton(Parent), Index(AIndex) {}
    TMDBNavigateBtn Index;
};

class TMDBNavigator : public QFrame {
    Q_OBJECT
public:
    explicit TMDBNavigator(QWidget *AOwner = nullptr);
    ~TMDBNavigator() override;

    TMTableView *Table() const { return table_; }
    void SetTable(TMTableView *View);

    TMDBButtonSet VisibleButtons() const { return visible_; }
    void SetVisibleButtons(TMDBButtonSet Value);
    bool HugeButtons() const { return huge_; }
    void SetHugeButtons(bool Value);
    int16_t ButtonWidth() const { return buttonWidth_; }
    void SetButtonWidth(int16_t Value);
    int16_t ButtonHeight() const { return buttonHeight_; }
    void SetButtonHeight(int16_t Value);
    std::function<void(TMDBNavigator *Sender, TMDBNavigateBtn Button)> OnNotify;

    TMDBNavigateButton *Button(TMDBNavigateBtn B) const { return buttons_[B]; }
    void LayoutButtons();
    void UpdateButtons();
    // Executes a button as a click does; exceptions propagate after the buttons are updated.
    void ButtonClick(TMDBNavigateBtn B);

    // Name ("First" ...) and hint ("First|Go to first record.") of a button.
    static const char *ButtonName(TMDBNavigateBtn B);
    static const char *ButtonHint(TMDBNavigateBtn B);

private:
    std::array<TMDBNavigateButton *, 8> buttons_{};
    TMTableView *table_ = nullptr;
    TMDBButtonSet visible_ = AllNavigateButtons;
    bool huge_ = false;
    int16_t buttonWidth_ = 24;
    int16_t buttonHeight_ = 17;
};

class TMDBCustomLabel : public QLabel {
    Q_OBJECT
public:
    explicit TMDBCustomLabel(QWidget *AOwner = nullptr) : QLabel(AOwner) {}
    ~TMDBCustomLabel() override;
    TMTableView *Table() const { return table_; }
    void SetTable(TMTableView *View);
    virtual void UpdateText() = 0;

private:
    TMTableView *table_ = nullptr;
};

class TMDBTablePositionLabel : public TMDBCustomLabel {
    Q_OBJECT
public:
    using TMDBCustomLabel::TMDBCustomLabel;
    void UpdateText() override;
};

class TMDBCustomComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TMDBCustomComboBox(QWidget *AOwner = nullptr) : QComboBox(AOwner) {}
    ~TMDBCustomComboBox() override;
    TMTableView *Table() const { return table_; }
    void SetTable(TMTableView *View);
    virtual void UpdateRecord() {}
    virtual void DataChanged() = 0;
    virtual void TableChanged();

private:
    TMTableView *table_ = nullptr;
};

class TMDBIndexComboBox : public TMDBCustomComboBox {
    Q_OBJECT
public:
    explicit TMDBIndexComboBox(QWidget *AOwner = nullptr);
    void DataChanged() override;
    void TableChanged() override;
    // The user picked an entry: the view takes that index's order.
    void Change();
};

class TMDBTablesListBox : public THListbox {
    Q_OBJECT
public:
    explicit TMDBTablesListBox(QWidget *AOwner = nullptr) : THListbox(AOwner) {}
    TMDataBase *Database() const { return database_; }
    void SetDatabase(TMDataBase *Database);
    int16_t SelectedTableNumber() const;

private:
    TMDataBase *database_ = nullptr;
};
