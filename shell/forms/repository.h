#pragma once
// Windows that look into the active grammar's database without editing it: the "Repository"
// palette listing its tables and one read-only "Table Viewer" per table.
#include <QPoint>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/fchild.h"
#include "ui/tinycap.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class TMDataBase;
class TMDBGrid;
class TMDBIndexComboBox;
class TMDBNavigator;
class TMDBTablePositionLabel;
class TMDBTablesListBox;
class TMTableView;
class TTablesListDialog;

// The one repository palette, nil while none exists.
extern TTablesListDialog *TablesListDialog;

// The table viewer of table TableNumber among the MDI children, nil when none is open.
QWidget *FindTableViewer(int16_t TableNumber);

class TTableViewer : public TFMDIChild {
    Q_OBJECT
public:
    // Use TFBasic::Create<TTableViewer>(AOwner, Database, TableNumber).
    TTableViewer(QWidget *AOwner, TMDataBase *ADatabase, int16_t ATableNumber);
    ~TTableViewer() override;

    TMDataBase *Database = nullptr; // borrowed
    int16_t TableNumber = -1;
    std::unique_ptr<TMTableView> View;

    TMDBGrid *gridMetaGrammar;
    TMDBTablePositionLabel *lblTablePosition;
    QLabel *lblSortBy;
    TMDBIndexComboBox *cbIndexes;
    TMDBNavigator *navMetaGrammar;

    bool CanClose() override;
    // The table as text on the printer: "Table: " + the view's name in Courier 10, then the grid
    // in 7 points as PrintRows gives it.
    void Print() override;
    // The grid's rows as printed: each cell padded to its column's longest text, cells one blank
    // apart; the header row is followed by a line of "-" as long as it and an empty line.
    static std::vector<std::string> PrintRows(const TMDBGrid &Grid);
    // In edit mode the edit is posted when the lock is held under the table's name, else
    // EEdLocked "Table is still in edit mode." and the window stays.
    void Close() override;

protected:
    void FormCreate() override;
};

class TTablesListDialog : public TTinyCaptionBox {
    Q_OBJECT
public:
    // Use TFBasic::Create<TTablesListDialog>(AOwner, Database).
    TTablesListDialog(QWidget *AOwner, TMDataBase *ADatabase);
    ~TTablesListDialog() override;

    TMDataBase *Database = nullptr; // borrowed
    QWidget *PanelRoll_UpAndDown;
    TMDBTablesListBox *lbTables;
    QMenu *pmTables;
    QAction *miBrowseTable, *miCloseTable, *miCloseAllTables;

    void SetDatabase(TMDataBase *ADatabase);
    void miBrowseTableClick();
    void miCloseTableClick();
    void miCloseAllTablesClick();
    // A right-button press at P (list viewport coordinates): selects the item there, the last one
    // below the last item, and opens the popup menu there.
    void RightButtonDown(const QPoint &P);

protected:
    void FormCreate() override;
    bool eventFilter(QObject *Watched, QEvent *E) override;

private:
    TMDataBase *pendingDatabase_ = nullptr; // handed to SetDatabase once the list exists
};

// Creates the palette once with Database, else hands it Database; shows and unrolls it.
TTablesListDialog *ShowTablesRollup(QWidget *AOwner, TMDataBase *Database);

// Lets the IG viewer hand its grammar to the palette whenever its grammar changes.
void InstallRepositoryHooks();
