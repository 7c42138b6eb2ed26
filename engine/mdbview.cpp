#include "engine/mdbview.h"

#include <exception>

#include "engine/mdbdatabase.h"

const TMBaseClass TMTableView::ClassInfo("TMTableView", nullptr, nullptr);

namespace {
// Resumes listening when a scope ends, however it ends.
struct ListenGuard {
    explicit ListenGuard(TMTableView &AView, void (TMTableView::*AResume)()) : View(AView), Resume(AResume) {}
    ~ListenGuard() { (View.*Resume)(); }
    TMTableView &View;
    void (TMTableView::*Resume)();
};
} // namespace

TMTableView::TMTableView(const std::string &AName, TMTableBase *ASource) : Source(ASource), columns_(0, true)
{
    Name = CutString(AName, 60);
    Number = 0;
    Database = ASource->Database;
}

TMTableView::~TMTableView()
{
    try {
        Teardown(false);
    } catch (...) {
    }
}

std::unique_ptr<TMTableView> TMTableView::Create(const std::string &Name, TMTableBase *Source)
{
    return MakeView<TMTableView>(Name, Source);
}

void TMTableView::Init()
{
    SetIndexNo(0);
    RecordClass = Source->RecordClass;
    editBuffer_.reset();
    Refresh();
    TMTable *base = Source->BaseTable();
    for (int16_t i = 0; i < base->ColumnCount(); ++i) {
        std::unique_ptr<TMColumn> copy = base->Columns(i)->Clone();
        columns_.Add(copy.get());
        copy.release();
    }
    station_ = DataChangeStation;
    if (station_)
        station_->AddListener(this, [this](TRadioStation &Station, int16_t &Msg, void *Sender) {
            DatabaseMessage(Station, Msg, Sender);
        });
    // The data-change notice waits for the end of an update bracket; the table-change notice
    // comes at once.
    baseCount_ = base->RecordCount();
    auto listen = [this](TRadioStation &Station, int16_t &Msg, void *Sender) { ChangeMessage(Station, Msg, Sender); };
    tableStation_ = TableChangeStation;
    if (tableStation_)
        tableStation_->AddListener(&tableStation_, listen);
    databaseStation_ = DatabaseStation;
    if (databaseStation_)
        databaseStation_->AddListener(&tableStation_, listen);
}

void TMTableView::Close() { Teardown(true); }

void TMTableView::Teardown(bool Rethrow)
{
    if (closed_)
        return;
    closed_ = true;
    std::exception_ptr failure;
    SuspendListening();
    try {
        Post();
    } catch (...) {
        failure = std::current_exception();
        // The edit that could not be written is ended, so that its table is not left in edit.
        try {
            Cancel();
        } catch (...) {
        }
    }
    columns_.FreeAll();
    if (editBuffer_) {
        if (current_ == editBuffer_.get()) {
            current_ = nullptr;
            Position = -1;
        }
        editBuffer_.reset();
        State = 0;
    }
    try {
        NotifyDataLinks(deViewDestroyed);
    } catch (...) {
    }
    if (walking_ > 0)
        for (auto &link : links_)
            removedLinks_.push_back(std::move(link));
    links_.clear();
    if (station_) {
        station_->RemoveListener(this);
        station_ = nullptr;
    }
    StopListening();
    if (failure && Rethrow)
        std::rethrow_exception(failure);
}

void TMTableView::Store(TStream &, bool) { RaiseInternalDatabaseError(); }

// ---- records and indexes

TMRecord *TMTableView::Records(int16_t Pos) const
{
    int16_t n = Source->RecordCount();
    if (Pos == n)
        return editBuffer_.get();
    if (Pos < 0 || Pos > n)
        RaiseRecordNotFound();
    return static_cast<TMRecord *>(Source->Indexes(IndexNo)->Items(Pos));
}

int16_t TMTableView::RecordCount() const
{
    return int16_t(Source->RecordCount() + ((State & vsInserting) ? 1 : 0));
}

int16_t TMTableView::IndexOf(const TMRecord *Record) const { return Source->Indexes(IndexNo)->IndexOf(Record); }

bool TMTableView::Find(const TMBase *Key, int16_t &Pos) const { return Source->Indexes(IndexNo)->Find(Key, Pos); }

bool TMTableView::IsBaseRecord(const TMRecord *Rec) const
{
    if (!Rec)
        return false;
    TMTable *base = Source->BaseTable();
    if (!base->AllRecords)
        return false;
    TMBase *const *items = base->AllRecords->Data();
    for (int16_t i = 0, n = base->AllRecords->Count(); i < n; ++i)
        if (items[i] == Rec)
            return true;
    return false;
}

bool TMTableView::IsPendingRecord(const TMRecord *Rec) const
{
    for (const TMTableView *view = this; view; view = dynamic_cast<const TMTableView *>(view->Source))
        if (Rec == view->editBuffer_.get())
            return true;
    return false;
}

TMRecord *TMTableView::LiveCurrent() const
{
    if (!current_)
        return nullptr;
    if (current_ == editBuffer_.get())
        return current_;
    return IsBaseRecord(current_) ? current_ : nullptr;
}

// ---- changes through the view

int16_t TMTableView::Insert(TMRecord *Record)
{
    Source->Insert(Record);
    current_ = nullptr;
    Position = -1;
    MoveTo(IndexOf(Record));
    return Position;
}

void TMTableView::DeleteAt(int16_t Pos)
{
    TMRecord *record = Records(Pos);
    if (!record || record == editBuffer_.get())
        RaiseRecordNotFound(); // the pending record is not in the source
    Source->Delete(record);
    Refresh();
}

int16_t TMTableView::Delete(const TMRecord *Record)
{
    int16_t pos = Source->Delete(Record);
    Refresh();
    return pos;
}

std::unique_ptr<TMRecord> TMTableView::ExtractAt(int16_t Pos)
{
    TMRecord *record = Records(Pos);
    if (!record || record == editBuffer_.get())
        RaiseRecordNotFound();
    Source->Extract(record);
    std::unique_ptr<TMRecord> owned(record);
    Refresh();
    return owned;
}

int16_t TMTableView::Extract(const TMRecord *Record)
{
    int16_t pos = Source->Extract(Record);
    Refresh();
    return pos;
}

void TMTableView::Clear()
{
    Source->Clear();
    Refresh();
}

std::vector<std::unique_ptr<TMRecord>> TMTableView::ExtractAll()
{
    std::vector<std::unique_ptr<TMRecord>> records = Source->ExtractAll();
    Refresh();
    return records;
}

// ---- index selection

void TMTableView::SelectIndex(int16_t No)
{
    TMIndex *index = Source->Indexes(No);
    IndexNo = No;
    IndexName = index->Name;
}

int16_t TMTableView::FindIndexName(const std::string &AName) const
{
    std::string wanted = UpperCase(AName);
    for (int16_t i = 0; i < Source->IndexCount(); ++i)
        if (UpperCase(Source->Indexes(i)->Name) == wanted)
            return i;
    RaiseInternalDatabaseError();
}

void TMTableView::SetIndexNo(int16_t No)
{
    TMRecord *current = LiveCurrent();
    SelectIndex(No);
    MoveToRecord(current);
}

void TMTableView::SetIndexName(const std::string &AName)
{
    int16_t no = FindIndexName(AName);
    TMRecord *current = LiveCurrent();
    SelectIndex(no);
    MoveToRecord(current);
}

void TMTableView::MoveToRecord(const TMRecord *Rec)
{
    int16_t pos = -1;
    if (Rec && Rec != editBuffer_.get())
        pos = IndexOf(Rec);
    ForceMoveTo(pos >= 0 ? pos : 0);
}

// ---- cursor

TMRecord *TMTableView::MoveTo(int16_t Pos)
{
    // A position whose record has left the table is no place to stay on: the move reads it again.
    if (Pos == Position && (current_ || Position < 0))
        return current_;
    bool wasEditing = (State & vsEditing) != 0;
    Post();
    int16_t n = RecordCount();
    if (Pos < -1 || n == 0 || Pos >= n)
        Pos = -1;
    Position = Pos;
    if (Position >= 0 && Position < n)
        current_ = Records(Position);
    else
        current_ = (State & vsInserting) ? editBuffer_.get() : nullptr;
    if (wasEditing)
        Edit();
    NotifyDataLinks(deDataChanged);
    return current_;
}

void TMTableView::ForceMoveTo(int16_t Pos)
{
    int16_t old = Position;
    Position = -2;
    try {
        MoveTo(Pos);
    } catch (...) {
        if (Position == -2)
            Position = old; // the pending edit could not be written: the cursor stays
        throw;
    }
}

void TMTableView::Refresh() { ForceMoveTo(Position == -1 ? int16_t(0) : Position); }

// ---- edit cycle

void TMTableView::Edit()
{
    if (!current_ || (State & vsEditing))
        return;
    if (!(State & vsInserting)) {
        TMRecord *record = LiveCurrent();
        if (!record)
            return;
        record->BeginEdit();
        // The table keeps one edit copy: while another of its records is in edit this one cannot
        // be edited.
        if (record->Table->EditRecord() != record)
            RaiseInternalDatabaseError();
    }
    State |= vsEditing;
    NotifyDataLinks(deDataChanged);
}

void TMTableView::ReEdit()
{
    // The failure being handled is the one to pass on, not a link's.
    try {
        Edit();
    } catch (...) {
        State |= vsEditing;
    }
}

void TMTableView::AnnounceChanged()
{
    if (Database)
        Database->TableChangedBy(Source->BaseTable());
}

void TMTableView::Append()
{
    Post();
    editBuffer_ = TMRecord::CreateOf(RecordClass, Source);
    State |= vsInserting;
    current_ = editBuffer_.get();
    Position = RecordCount();
    try {
        AnnounceChanged();
    } catch (...) {
        Edit();
        throw;
    }
    Edit();
}

int16_t TMTableView::Post()
{
    if (!current_ && (State & (vsEditing | vsInserting)) == vsEditing)
        State &= uint8_t(~vsEditing); // the record in edit has left the table: nothing to write
    if (!current_ || !(State & vsEditing))
        return -1;
    SuspendListening();
    ListenGuard guard(*this, &TMTableView::ResumeListening);
    int16_t result = -1;
    try {
        if (State & vsInserting) {
            NotifyDataLinks(deUpdateRecord);
            State &= uint8_t(~(vsEditing | vsInserting));
            std::unique_ptr<TMRecord> copy = editBuffer_->Clone();
            try {
                result = Insert(copy.get());
                copy.release();
            } catch (...) {
                if (IsBaseRecord(copy.get())) {
                    // The record went in and a later step failed: the table owns it.
                    copy.release();
                    if (current_ == editBuffer_.get()) {
                        current_ = nullptr;
                        Position = -1;
                    }
                    editBuffer_.reset();
                    throw;
                }
                // Give back what the attempt took (the record that went through BeforeInsert).
                copy->InsertFailed();
                copy.reset();
                State |= vsInserting;
                current_ = editBuffer_.get();
                ReEdit();
                throw;
            }
            editBuffer_.reset();
        } else {
            TMRecord *record = LiveCurrent();
            if (!record) {
                // The record was removed behind the view's back: nothing is left to write to.
                current_ = nullptr;
                State &= uint8_t(~vsEditing);
            } else {
                TMTable *table = record->Table;
                if (table->EditRecord() != record) {
                    State &= uint8_t(~vsEditing);
                    RaiseInternalDatabaseError();
                }
                NotifyDataLinks(deUpdateRecord);
                std::unique_ptr<TMRecord> before = table->EditCopy()->Clone();
                State &= uint8_t(~vsEditing);
                try {
                    result = record->Post();
                } catch (...) {
                    if (IsBaseRecord(record))
                        ResumeEdit(record, *before);
                    throw;
                }
                MoveTo(IndexOf(record));
            }
        }
    } catch (...) {
        try {
            NotifyDataLinks(deDataChanged);
        } catch (...) {
        }
        throw;
    }
    NotifyDataLinks(deDataChanged);
    return result;
}

void TMTableView::ResumeEdit(TMRecord *Record, const TMRecord &Before)
{
    // The table's edit copy must hold the values the record is indexed under. When the failed
    // post left the record in the table with its new values, it goes back under the old ones and
    // the new values stay in place as the pending edit.
    std::unique_ptr<TMRecord> now = Record->Clone();
    bool same = true;
    for (int16_t i = 0; i < Record->Table->ColumnCount() && same; ++i)
        same = now->GetFieldText(i) == Before.GetFieldText(i);
    if (!same) {
        try {
            Record->BeginEdit();
            Record->Assign(Before);
            Record->Post();
            Record->BeginEdit();
            Record->Assign(*now);
        } catch (...) {
            // The old values do not fit any more: the edit goes on from what the table holds.
            Record->BeginEdit();
        }
    } else {
        Record->BeginEdit();
    }
    ReEdit();
}

void TMTableView::Cancel()
{
    if (!current_ && (State & (vsEditing | vsInserting)) == vsEditing) {
        State &= uint8_t(~vsEditing); // the record in edit has left the table: its edit is over
        Refresh();
        return;
    }
    if (!current_ || !(State & vsEditing))
        return;
    if (State & vsInserting) {
        State &= uint8_t(~(vsEditing | vsInserting));
        if (current_ == editBuffer_.get())
            current_ = nullptr;
        editBuffer_.reset();
    } else {
        State &= uint8_t(~vsEditing);
        TMRecord *record = LiveCurrent();
        if (record && record->Table->EditRecord() == record) {
            // The edit copy holds the values the record is indexed under.
            if (record->Modified())
                record->Assign(*record->Table->EditCopy());
            record->Table->DropEditCopy();
        }
    }
    Refresh();
}

int16_t TMTableView::DeleteCurrent()
{
    if (!current_)
        return 0;
    if (State & vsInserting) {
        State &= uint8_t(~(vsEditing | vsInserting));
        current_ = nullptr;
        int16_t result = Position;
        editBuffer_.reset();
        AnnounceChanged();
        Last();
        return result;
    }
    TMRecord *record = LiveCurrent();
    if (!record) {
        current_ = nullptr;
        State &= uint8_t(~vsEditing);
        Refresh();
        return 0;
    }
    // Deleting the record ends its edit.
    uint8_t state = State;
    State &= uint8_t(~vsEditing);
    current_ = nullptr;
    try {
        return Delete(record);
    } catch (...) {
        if (IsBaseRecord(record)) {
            current_ = record;
            State = state;
        }
        throw;
    }
}

void TMTableView::Undo()
{
    if (Database)
        Database->Undo();
}

int16_t TMTableView::BeginAtomicAction(const std::string &AName)
{
    return Database ? Database->BeginAtomicAction(AName) : int16_t(0);
}

void TMTableView::AssignCurrent(const TMRecord &Record)
{
    if (TMRecord *record = LiveCurrent())
        record->Assign(Record);
}

// ---- station

void TMTableView::DatabaseMessage(TRadioStation &Station, int16_t &Msg, void *Sender)
{
    if (Msg == rmStationClosing) {
        if (&Station == station_)
            station_ = nullptr;
        return;
    }
    if (Msg != rmDataChanged && Msg != rmTableChanged)
        return;
    void *source = Source;
    void *table = dynamic_cast<TMTable *>(Source);
    if (Sender != source && (!table || Sender != table))
        return;
    // A notice arrives in the middle of someone else's change: what goes wrong here stays here.
    try {
        Refresh();
    } catch (...) {
    }
}

void TMTableView::ChangeMessage(TRadioStation &Station, int16_t &Msg, void *Sender)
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
        // Only a change that took records out of the table can leave the view pointing at them.
        const int16_t count = base->RecordCount();
        const bool fewer = count < baseCount_;
        baseCount_ = count;
        if (fewer)
            DropDeparted();
    } else if (Msg == rmAtomicActionsChanged && Database && Sender == static_cast<void *>(Database)) {
        // An undo tells the tables nothing while it runs, and inside a bracket not even afterwards.
        baseCount_ = base->RecordCount();
        DropDeparted();
    }
}

void TMTableView::DropDeparted()
{
    // Identity only: a departed record may be freed and must not be asked anything.
    if (current_ && !IsPendingRecord(current_) && !IsBaseRecord(current_))
        current_ = nullptr; // an edit of it ended with it; the next move or post finds that out
}

void TMTableView::StopListening()
{
    if (tableStation_)
        tableStation_->RemoveListener(&tableStation_);
    tableStation_ = nullptr;
    if (databaseStation_)
        databaseStation_->RemoveListener(&tableStation_);
    databaseStation_ = nullptr;
}

void TMTableView::SuspendListening()
{
    if (suspend_++ == 0 && station_)
        station_->EnableListener(this, false);
}

void TMTableView::ResumeListening()
{
    if (--suspend_ == 0 && station_)
        station_->EnableListener(this, true);
}

// ---- data links

void TMTableView::AddDataLink(void *Listener, TDataLinkEvent Method)
{
    links_.push_back(std::make_unique<TDataLink>(Listener, std::move(Method), true));
}

void TMTableView::RemoveDataLink(void *Listener)
{
    for (size_t i = 0; i < links_.size(); ++i) {
        if (links_[i]->Listener != Listener)
            continue;
        if (walking_ > 0)
            removedLinks_.push_back(std::move(links_[i])); // its method may be the one running
        links_.erase(links_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

void TMTableView::EnableDataLink(void *Listener, bool Enabled)
{
    for (auto &link : links_)
        if (link->Listener == Listener) {
            link->Enabled = Enabled;
            return;
        }
}

void TMTableView::NotifyDataLinks(int16_t Event)
{
    ++walking_;
    std::exception_ptr failure;
    size_t i = 0;
    while (i < links_.size()) {
        size_t n = links_.size();
        TDataLink *link = links_[i].get();
        if (link->Listener && link->Enabled && link->Method) {
            try {
                link->Method(this, Event);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        // A link that detached itself does not make the next one miss the event.
        if (links_.size() >= n)
            ++i;
    }
    if (--walking_ == 0)
        removedLinks_.clear();
    if (failure)
        std::rethrow_exception(failure);
}
