#pragma once
// A table window of the interpreter: the records of one view as a list or as a form with one row
// per column, the table's expression types rendered for the current record, and the navigator
// whose Edit, Insert and Delete open a transaction (one atomic action). Related windows (the child
// records of the current record) and modal-entry windows (a missing master record) are the same
// class shown modally; the lookup popup picks the referenced record of a foreign-key field.
#include <QDialog>
#include <QPointer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "ui/fchild.h"

class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QWidget;
class TInterpreterMainForm;
class TMDataBase;
class TMDBEdit;
class TMDBGrid;
class TMDBNav;
class TMRecord;
class TMTable;
class TMTableRelation;
class TMTableView;
class TInverseResizePanel;

// The lookup button right of a foreign-key field.
class TFormComboBtn : public QToolButton {
    Q_OBJECT
public:
    using QToolButton::QToolButton;
    TMTableRelation *TableRelation = nullptr;
    TMDBEdit *EditBox = nullptr;
};

// The popup that lists the referenced table: Esc picks nothing; Enter, a mouse-up on the grid and a
// click outside pick the highlighted record.
class TLookupForm : public QDialog {
    Q_OBJECT
public:
    // Takes the view.
    TLookupForm(QWidget *AOwner, TMDataBase *ADatabase, TMTable *ATable, std::unique_ptr<TMTableView> AView);
    ~TLookupForm() override;
    TMTableView *View() const { return view_.get(); }
    TMDBGrid *Grid() const { return grid_; }
    TMRecord *Selected = nullptr;
    void SelectCurrent();

protected:
    void keyPressEvent(QKeyEvent *E) override;
    void mousePressEvent(QMouseEvent *E) override;
    bool eventFilter(QObject *Watched, QEvent *E) override;

private:
    TMDataBase *database_;
    TMTable *table_;
    std::unique_ptr<TMTableView> view_;
    TMDBGrid *grid_ = nullptr;
};

class TChildForm : public TFMDIChild {
    Q_OBJECT
public:
    // Takes the views. Button is the main window's entry of the table (nil for related and
    // modal-entry windows, which are shown modally).
    TChildForm(QWidget *AOwner, QPushButton *AButton, TMDataBase *ADatabase, TMTable *ATable,
               std::unique_ptr<TMTableView> AView, std::unique_ptr<TMTableView> AChildView = nullptr,
               std::unique_ptr<TMTableView> AMasterView = nullptr, TMTableRelation *ARelation = nullptr,
               bool AModalEntry = false);
    ~TChildForm() override;

    // True while the view is editing or inserting.
    bool IsEditing() const;
    // True when the pending changes were written (always in view-only mode); a refused post asks,
    // shows or abandons (EAbort) as the window's rules say.
    bool PostChanges();
    void BeginTransaction();
    void navNotify(int Button);
    void btnViewClick();
    void btnRelationsClick();
    void btnPrintClick();
    void pmRelationsClick(TMTableRelation *Relation);
    void btnLookupClick(TFormComboBtn *Button);
    bool ShowMasterEntryWindow(TMTableRelation *Relation, TMRecord *Record);
    void CopyMasterKey();
    void CopyChildKey();
    void RefreshExpressions();
    void Close() override;

    TMTableView *View() const { return view_.get(); }
    TMTable *Table() const { return table_; }
    TMDBGrid *Grid() const { return grid_; }
    TMDBNav *Navigator() const { return nav_; }
    QWidget *FirstControl() const { return firstControl_; }
    QStackedWidget *Notebook() const { return nb_; }
    QScrollArea *Fields() const { return sbFields_; }
    QListWidget *Expressions() const { return lbExpressions_; }
    QMenu *RelationsMenu() const { return pmRelations_; }
    QWidget *ExpressionPanel() const { return panel1_; }
    TInverseResizePanel *Splitter() const { return splitter_; }
    bool ModalEntry() const { return modalEntry_; }
    TMTableRelation *Relation() const { return relation_; }

    QPushButton *btnOK = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnRelations = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnView = nullptr;

    // The caption of a relation in the popup: the child table and its columns.
    static std::string RelationCaption(const TMDataBase &Db, const TMTableRelation &Relation);
    // The display texts of the key columns of the table's index 0, separated by ",".
    static std::string KeyText(const TMTable &Table, const TMRecord &Record);

    // Runs the modal windows (related, modal-entry, lookup) and returns their result; tests script
    // them here. The default shows the dialog modally.
    static std::function<int(QDialog *Dialog)> ExecModal;

protected:
    void AttachFrame() override;
    bool eventFilter(QObject *Watched, QEvent *E) override;
    void showEvent(QShowEvent *E) override;
    void resizeEvent(QResizeEvent *E) override;

private:
    void BuildDetailPage();
    void BuildRelationsPopup();
    bool IsChildColumn(int16_t Column) const;
    bool IsParentColumn(int16_t Column) const;
    int ComputeRowHeight() const;
    TInterpreterMainForm *MainForm() const;
    void UndoOwnTransaction();
    void Guarded(const std::function<void()> &Action);

    QPointer<QPushButton> button_;
    TMDataBase *database_;
    TMTable *table_;
    std::unique_ptr<TMTableView> masterView_;
    std::unique_ptr<TMTableView> childView_;
    std::unique_ptr<TMTableView> view_;
    TMTableRelation *relation_;
    bool modalEntry_;
    bool leftWithCancel_ = false;
    int modalResult_ = QDialog::Rejected;
    // The undo level of the window's open transaction; 0 when none.
    int16_t transactionLevel_ = 0;
    TMDBGrid *grid_ = nullptr;
    TMDBNav *nav_ = nullptr;
    QWidget *firstControl_ = nullptr;
    QPointer<TLookupForm> lookupForm_;
    QStackedWidget *nb_ = nullptr;
    QScrollArea *sbFields_ = nullptr;
    QListWidget *lbExpressions_ = nullptr;
    QMenu *pmRelations_ = nullptr;
    QWidget *pnlControls_ = nullptr;
    QWidget *pnlMain_ = nullptr;
    QWidget *panel1_ = nullptr;
    TInverseResizePanel *splitter_ = nullptr;
    QWidget *pnlRightBtns_ = nullptr;
    int rowHeight_ = 0;
    int linkKey_ = 0;
};
