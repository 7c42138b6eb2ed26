/*
 * Shows the undo levels of a database as a list and rolls the database back to the level chosen in
 * it. The list is filled from the database's LevelNames, and messages from DatabaseStation keep
 * it, the button and the database pointer current. After each handled message and each undo,
 * UpdateState selects the last row again, so a plain press of the button takes back just the
 * newest level. The constructor registers the palette as a listener and sets the global FRollBack;
 * the destructor undoes both.
 */
#include "shell/forms/rollback.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "engine/mdbdatabase.h"
#include "engine/radio.h"
#include "engine/services.h"
#include "grammar/editlock.h"
#include "ui/uiservices.h"
#include "ui/uitext.h"

TFRollBack *FRollBack = nullptr;

namespace {
// Items above the selection in normal colours; the selection and everything below it highlighted,
// as these are the levels an undo takes back.
class TRollBackDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *P, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        // The cast relies on the delegate being created with the list as its parent, as the
        // TFRollBack constructor does.
        auto *list = static_cast<QListWidget *>(parent());
        int sel = list->currentRow();
        // With five levels and row 2 current, rows 2, 3 and 4 are highlighted. Without a current
        // row nothing is.
        bool high = sel >= 0 && Index.row() >= sel;
        const QPalette &pal = Option.palette;
        P->fillRect(Option.rect, high ? pal.highlight() : pal.base());
        P->setPen(high ? pal.highlightedText().color() : pal.text().color());
        P->drawText(Option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    Index.data(Qt::DisplayRole).toString());
    }
};
} // namespace

TFRollBack::TFRollBack(QWidget *AOwner, TMDataBase *ADatabase)
    : TTinyCaptionBox(AOwner, WindowIDs::RollBack, bsSingle)
{
    setObjectName("FRollBack");
    setWindowTitle(QStringLiteral("Undo List"));
    setProperty("helpContext", 2232);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(160, 200);
    PanelRoll_UpAndDown = new QWidget(this);
    PanelRoll_UpAndDown->setObjectName("PanelRoll_UpAndDown");
    auto *layout = new QVBoxLayout(PanelRoll_UpAndDown);
    layout->setContentsMargins(0, 0, 0, 0);
    lbRollbackList = new QListWidget(PanelRoll_UpAndDown);
    lbRollbackList->setObjectName("lbRollbackList");
    lbRollbackList->setItemDelegate(new TRollBackDelegate(lbRollbackList));
    layout->addWidget(lbRollbackList, 1);
    btnUndo = new QPushButton(QStringLiteral("&Undo"), PanelRoll_UpAndDown);
    btnUndo->setObjectName("btnUndo");
    btnUndo->setDefault(true);
    layout->addWidget(btnUndo);
    if (this->layout() == nullptr) {
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(PanelRoll_UpAndDown);
    }
    connect(btnUndo, &QPushButton::clicked, this, [this] {
        try {
            btnUndoClick();
        } catch (const std::exception &e) {
            HandleFormException(e);
        }
    });
    connect(lbRollbackList, &QListWidget::currentRowChanged, this, [this] { SelectionMoved(); });
    Database = ADatabase;
    LoadList();
    UpdateState();
    if (DatabaseStation)
        DatabaseStation->AddListener(this, [this](TRadioStation &S, int16_t &Msg, void *Sender) {
            DatabaseMessage(S, Msg, Sender);
        });
    FRollBack = this;
}

TFRollBack::~TFRollBack()
{
    // The station calls back into this object, so the listener must go before the object does.
    if (DatabaseStation)
        DatabaseStation->RemoveListener(this);
    if (FRollBack == this)
        FRollBack = nullptr;
}

// Row i shows level name i, and btnUndoClick counts on this order. Without a database the list
// stays empty.
void TFRollBack::LoadList()
{
    lbRollbackList->clear();
    if (!Database)
        return;
    for (int i = 0; i < Database->LevelNames.Count(); ++i)
        lbRollbackList->addItem(ToQ(Database->LevelNames.Strings(i)));
}

// Undo is enabled only with at least one level and no editor lock held. For an empty list the row
// set is 0 - 1 = -1, which means no selection, and LastIndex becomes -1 too.
void TFRollBack::UpdateState()
{
    bool free = !(EditorLocker && EditorLocker->IsLocked());
    btnUndo->setEnabled(free && lbRollbackList->count() > 0);
    lbRollbackList->setCurrentRow(lbRollbackList->count() - 1);
    LastIndex = static_cast<int16_t>(lbRollbackList->currentRow());
    lbRollbackList->viewport()->update();
}

void TFRollBack::DatabaseMessage(TRadioStation &, int16_t &Msg, void *Sender)
{
    switch (Msg) {
    case rmDatabaseActivated:
        lbRollbackList->clear();
        // The sender is the newly active database. The list is only emptied here;
        // rmAtomicActionsChanged loads it.
        Database = static_cast<TMDataBase *>(Sender);
        break;
    case rmDatabaseDeactivated:
        lbRollbackList->clear();
        Database = nullptr;
        break;
    case rmAtomicActionsChanged:
        LoadList();
        break;
    // A lock message leaves the names as they are but must reach UpdateState, which enables or
    // disables the button.
    case rmEditorLocked:
    case rmEditorUnlocked:
        break;
    default:
        return;
    }
    UpdateState();
}

void TFRollBack::SelectionMoved()
{
    int16_t row = static_cast<int16_t>(lbRollbackList->currentRow());
    if (row == LastIndex)
        return;
    LastIndex = row;
    // A move of the selection recolours all rows between the old and the new one, so the whole
    // viewport is repainted and not just two items.
    lbRollbackList->viewport()->update();
}

void TFRollBack::btnUndoClick()
{
    int row = lbRollbackList->currentRow();
    if (row < 0 || !Database)
        return;
    // The local pointer keeps BeginUpdate and EndUpdate on the same database, even if a message
    // changes Database in between.
    TMDataBase *db = Database;
    db->BeginUpdate();
    lbRollbackList->setUpdatesEnabled(false);
    {
        TBusyCursor busy;
        try {
            // Rows count from 0 and the argument from 1: choosing the first row passes 1.
            db->RollBackTo(static_cast<int16_t>(row + 1));
        } catch (...) {
            // The update bracket is closed and the list may paint again before the exception goes
            // on to the handler connected to the button.
            db->EndUpdate();
            lbRollbackList->setUpdatesEnabled(true);
            throw;
        }
        db->EndUpdate();
        LoadList();
        UpdateState();
    }
    lbRollbackList->setUpdatesEnabled(true);
}

// Database is used only when the palette is created; an existing one keeps the database that the
// station's messages gave it.
TFRollBack *ShowUndoListRollup(QWidget *AOwner, TMDataBase *Database)
{
    if (!FRollBack)
        TFBasic::Create<TFRollBack>(AOwner, Database);
    FRollBack->show();
    FRollBack->SetRolledUp(false);
    return FRollBack;
}
