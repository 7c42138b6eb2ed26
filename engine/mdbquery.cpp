#include "engine/mdbquery.h"

#include <unordered_set>

void TMQuery::TRefListDeleter::operator()(TMList *List) const
{
    List->Clear();
    delete List;
}

TMQuery::~TMQuery()
{
    StopListening();
    // A descendant's test is gone by now: nothing may ask it any more, and a pending edit cannot
    // be posted here, so it is dropped.
    Results.reset();
    try {
        Cancel();
    } catch (...) {
    }
    try {
        Close();
    } catch (...) {
    }
}

void TMQuery::Init()
{
    TMTableView::Init();
    Results.reset(new TMList(0, true));
    baseCount_ = Source->BaseTable()->RecordCount();
    auto listen = [this](TRadioStation &Station, int16_t &Msg, void *Sender) { ChangeMessage(Station, Msg, Sender); };
    tableStation_ = TableChangeStation;
    if (tableStation_)
        tableStation_->AddListener(&tableStation_, listen);
    databaseStation_ = DatabaseStation;
    if (databaseStation_)
        databaseStation_->AddListener(&tableStation_, listen);
}

void TMQuery::StopListening()
{
    if (tableStation_)
        tableStation_->RemoveListener(&tableStation_);
    tableStation_ = nullptr;
    if (databaseStation_)
        databaseStation_->RemoveListener(&tableStation_);
    databaseStation_ = nullptr;
}

void TMQuery::ChangeMessage(TRadioStation &Station, int16_t &Msg, void *Sender)
{
    if (Msg == rmStationClosing) {
        if (&Station == tableStation_)
            tableStation_ = nullptr;
        if (&Station == databaseStation_)
            databaseStation_ = nullptr;
        return;
    }
    TMTable *base = Source->BaseTable();
    if (Msg == rmTableChanged && Sender == static_cast<void *>(static_cast<TMTableBase *>(base))) {
        // Only a change that took records out of the table can leave the list pointing at them.
        if (base->RecordCount() < baseCount_)
            DropDeparted();
        else
            baseCount_ = base->RecordCount();
    } else if (Msg == rmAtomicActionsChanged && Database && Sender == static_cast<void *>(Database)) {
        // An undo tells the tables nothing while it runs, and inside a bracket not even afterwards.
        DropDeparted();
    }
}

void TMQuery::DropDeparted()
{
    TMTable *base = Source->BaseTable();
    baseCount_ = base->RecordCount();
    const bool results = Results && Results->Count() > 0;
    const bool cursor = current_ && current_ != EditBuffer();
    if (!results && !cursor)
        return;
    // Identity only: a departed record may be freed and must not be asked for its keys.
    std::unordered_set<const void *> live;
    live.reserve(size_t(baseCount_));
    for (int16_t i = 0; i < baseCount_; ++i)
        live.insert(base->AllRecords->Data()[i]);
    if (results)
        Results->RemoveWhere([&](TMBase *Item, int16_t) { return live.count(Item) == 0; });
    if (cursor && live.count(current_) == 0)
        current_ = nullptr; // an edit of it ended with it; the next move finds that out
}

void TMQuery::ClearResult()
{
    if (Results)
        Results->Clear();
}

void TMQuery::AddResult(TMRecord *Record) { Results->Add(Record); }

void TMQuery::Requery(bool Notify)
{
    if (!Results)
        return;
    ClearResult();
    // A view as source may count its pending record: that one is not a source record yet.
    auto *sourceView = dynamic_cast<TMTableView *>(Source);
    const TMRecord *pending = sourceView ? sourceView->EditBuffer() : nullptr;
    try {
        for (int16_t i = 0, n = Source->RecordCount(); i < n; ++i) {
            TMRecord *record = Source->Records(i);
            if (record && record != pending && Accepts(record))
                AddResult(record);
        }
    } catch (...) {
        ClearResult();
        baseCount_ = Source->BaseTable()->RecordCount();
        throw;
    }
    baseCount_ = Source->BaseTable()->RecordCount();
    if (Notify)
        NotifyDataLinks(deDataChanged);
}

TMRecord *TMQuery::Records(int16_t Pos) const
{
    if (!Results)
        return nullptr;
    if (Pos == Results->Count())
        return EditBuffer();
    return static_cast<TMRecord *>(Results->Items(Pos));
}

int16_t TMQuery::RecordCount() const
{
    if (!Results)
        return 0;
    return int16_t(Results->Count() + ((State & vsInserting) ? 1 : 0));
}

int16_t TMQuery::IndexOf(const TMRecord *Record) const { return Results ? Results->IndexOf(Record) : int16_t(-1); }

bool TMQuery::Find(const TMBase *Key, int16_t &Pos) const
{
    if (!Results) {
        Pos = -1;
        return false;
    }
    return Results->Find(Key, Pos);
}

int16_t TMQuery::Insert(TMRecord *Record)
{
    if (!Accepts(Record))
        RaiseRecordNotAccepted();
    Source->Insert(Record);
    current_ = nullptr;
    Position = -1;
    // The list is rebuilt before the record is looked up: inside an update bracket the source's
    // notice has not come yet, and the list may still refer to records that have left the source.
    Requery(false);
    MoveTo(IndexOf(Record));
    return Position;
}

void TMQuery::Rekey()
{
    Results->KeyNo = IndexNo;
    try {
        Requery(false);
    } catch (...) {
        // The list stays empty; the cursor follows it.
        try {
            TMTableView::Refresh();
        } catch (...) {
        }
        throw;
    }
}

void TMQuery::SetIndexNo(int16_t No)
{
    if (!Results)
        return;
    TMRecord *current = LiveCurrent();
    try {
        SelectIndex(No);
    } catch (...) {
        Rekey();
        NotifyDataLinks(deDataChanged);
        throw;
    }
    Rekey();
    MoveToRecord(current);
}

void TMQuery::SetIndexName(const std::string &AName)
{
    if (!Results)
        return;
    TMRecord *current = LiveCurrent();
    try {
        SelectIndex(FindIndexName(AName));
    } catch (...) {
        Rekey();
        NotifyDataLinks(deDataChanged);
        throw;
    }
    Rekey();
    MoveToRecord(current);
}

void TMQuery::Refresh()
{
    try {
        Requery(false);
    } catch (...) {
        TMTableView::Refresh();
        throw;
    }
    TMTableView::Refresh();
}
