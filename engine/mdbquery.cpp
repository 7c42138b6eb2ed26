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
}

void TMQuery::DropDeparted()
{
    TMTableView::DropDeparted();
    if (!Results || Results->Count() == 0)
        return;
    // Identity only: a departed record may be freed and must not be asked for its keys.
    TMTable *base = Source->BaseTable();
    const int16_t n = base->RecordCount();
    std::unordered_set<const void *> live;
    live.reserve(size_t(n));
    for (int16_t i = 0; i < n; ++i)
        live.insert(base->AllRecords->Data()[i]);
    Results->RemoveWhere([&](TMBase *Item, int16_t) { return live.count(Item) == 0; });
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
        throw;
    }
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
