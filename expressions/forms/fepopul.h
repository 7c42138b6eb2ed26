#pragma once
// The population editor: the population of one object/fact type shown through one sentence of one
// of its expression types, one grid row per tuple and one column per label placeholder. OK writes
// the rows back (TPopulationEditModel) and keeps everything as one atomic action; Cancel, or any
// other end, takes it back.
#include <memory>
#include <string>
#include <vector>

#include "expressions/popedit.h"
#include "ui/fbasic.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QTableWidget;
class TExpCache;
class TExpCodeResultObj;
class TExpEditBox;
class TIntOFType;
class TMG;

class TFPopulation : public TFBasic {
    Q_OBJECT
public:
    // Takes the edit lock "Edit population" and begins the atomic action "Edit population of " +
    // name; a refused lock raises EEdCouldNotReserveLock and opens nothing. Use TFBasic::Create.
    TFPopulation(QWidget *AOwner, TMG &IG, TExpCache &ExpCache, TIntOFType &OFType);
    ~TFPopulation() override;

    static constexpr int HelpContext = 2214;

    QLabel *pnlExpTop;
    QScrollArea *sbExpressions;
    TExpEditBox *eExpression1;
    TExpEditBox *eExpression2;
    QTableWidget *gridLabels;
    QPushButton *btnAdd;
    QPushButton *btnDelete;
    QPushButton *btnOk;
    QPushButton *btnCancel;

    // Sets the expression and sentence chosen in the IG viewer and loads the rows. False, after
    // the warning, for a sentence with an unknown part or a recursive structure: the window is
    // not to be shown.
    bool SetExpression(const TExpCodeResultObj &Item);

    TPopulationEditModel &Model() { return *model_; }
    // The grid's data rows (grid row 1 is index 0).
    std::vector<TPopulationRow> Rows() const;
    // How often the window beeped (a refused move or add).
    int Beeps = 0;

    void btnAddClick();
    void btnDeleteClick();
    void btnOkClick();
    void btnCancelClick();

    // Any end but OK takes the edit back first.
    void done(int Result) override;
    void Close() override;

protected:
    void FormCreate() override;

private:
    TPopulationRow RowAt(int Row) const;
    void ShowRow(int Row);
    void SetRow(int Row, const TPopulationRow &Data);
    void CurrentCellChanged(int Row, int Column, int PreviousRow, int PreviousColumn);
    void Beep();

    TExpCache &cache_;
    std::unique_ptr<TPopulationEditModel> model_;
    std::unique_ptr<TPopulationEditSession> session_;
    bool deleting_ = false;
};

// Creates the editor for the OTFT, sets the sentence and shows it modally; nothing is shown when
// the sentence is refused. The lock's exception reaches the caller.
void EditPopulation(TMG &IG, TExpCache &ExpCache, const std::string &OFTypeName, const TExpCodeResultObj &Item);
