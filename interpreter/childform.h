#pragma once
// A table window of the interpreter: the records of one table in a grid with the navigator's
// moving buttons. The window owns its view on the table and lets its table button know while it
// is open.
#include <QPointer>
#include <memory>

#include "ui/fchild.h"

class QPushButton;
class TMDataBase;
class TMDBGrid;
class TMDBNav;
class TMTable;
class TMTableView;

class TChildForm : public TFMDIChild {
    Q_OBJECT
public:
    // Takes the view; Button is the main window's entry of the table.
    TChildForm(QWidget *AOwner, QPushButton *AButton, TMDataBase *ADatabase, TMTable *ATable,
               std::unique_ptr<TMTableView> AView);
    ~TChildForm() override;

    // True while the view is editing or inserting.
    bool IsEditing() const;
    TMTableView *View() const { return view_.get(); }
    TMDBGrid *Grid() const { return grid_; }
    TMDBNav *Navigator() const { return nav_; }

private:
    QPointer<QPushButton> button_;
    TMDataBase *database_;
    TMTable *table_;
    std::unique_ptr<TMTableView> view_;
    TMDBGrid *grid_ = nullptr;
    TMDBNav *nav_ = nullptr;
};
