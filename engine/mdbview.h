#pragma once
// Table views: a cursor over a table or another view, ordered by one of the source's indexes, with
// the edit, insert and post cycle that the data-aware controls drive through data links.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/mdblist.h"
#include "engine/mdbtable.h"
#include "engine/radio.h"

class TMTableView;

// Data-link events.
constexpr int16_t deDataChanged = 1;   // the current record or position changed, or editing began
constexpr int16_t deUpdateRecord = 2;  // a post is about to write: put the edited values into Current
constexpr int16_t deViewDestroyed = 3; // the view is going away: drop the reference

// View state flags.
constexpr uint8_t vsEditing = 1;
constexpr uint8_t vsInserting = 2;

using TDataLinkEvent = std::function<void(TMTableView *Sender, int16_t Event)>;

// One attached control; the listener's identity finds the link again.
class TDataLink : public TObject {
public:
    TDataLink(void *AListener, TDataLinkEvent AMethod, bool AEnabled)
        : Listener(AListener), Method(std::move(AMethod)), Enabled(AEnabled) {}
    void *Listener;
    TDataLinkEvent Method;
    bool Enabled;
};

class TMTableView : public TMTableBase {
public:
    static const TMBaseClass ClassInfo; // views are never streamed
    TClassRef ClassType() const override { return &ClassInfo; }

    // First phase only: use Create or MakeView, which also run Init.
    TMTableView(const std::string &AName, TMTableBase *ASource);
    // Tears the view down as Close does; an exception of the pending post is dropped here.
    ~TMTableView() override;
    TMTableView(const TMTableView &) = delete;
    TMTableView &operator=(const TMTableView &) = delete;

    // A view on Source, initialised.
    static std::unique_ptr<TMTableView> Create(const std::string &Name, TMTableBase *Source);
    // Second phase: selects index 0, reads the first record, copies the columns and listens for
    // data changes of the source. Virtual calls made here reach the descendant's overrides.
    virtual void Init();
    // What destruction does, for owners that want to see the error of the pending post: writes a
    // pending edit, then (also when that raised) drops the pending record, tells the links that
    // the view goes away, frees them and stops listening; the post's exception is passed on.
    void Close();

    void Store(TStream &Stream, bool HeaderOnly) override; // raises: views are never streamed

    TMRecord *Records(int16_t Pos) const override;
    int16_t RecordCount() const override;
    const TStringList &IndexNames() const override { return Source->IndexNames(); }
    TMColumn *Columns(int16_t i) const override { return static_cast<TMColumn *>(columns_.Items(i)); }
    TMIndex *Indexes(int16_t i) const override { return Source->Indexes(i); }
    int16_t IndexCount() const override { return Source->IndexCount(); }
    int16_t ColumnCount() const override { return columns_.Count(); }
    // Inserts into the source and moves to the record.
    int16_t Insert(TMRecord *Record) override;
    void DeleteAt(int16_t Pos) override;
    int16_t Delete(const TMRecord *Record) override;
    std::unique_ptr<TMRecord> ExtractAt(int16_t Pos) override;
    int16_t Extract(const TMRecord *Record) override;
    void Clear() override;
    std::vector<std::unique_ptr<TMRecord>> ExtractAll() override;
    int16_t IndexOf(const TMRecord *Record) const override;
    bool Find(const TMBase *Key, int16_t &Pos) const override;
    TMTable *BaseTable() override { return Source->BaseTable(); }

    virtual void SetIndexNo(int16_t No);
    // Selects the first source index of that name (case ignored); "Internal Database Error." when
    // there is none, and nothing changes.
    virtual void SetIndexName(const std::string &AName);
    virtual TMRecord *Current() const { return current_; }
    // The view's listener on the data-change station.
    virtual void DatabaseMessage(TRadioStation &Station, int16_t &Msg, void *Sender);
    // Writes a pending edit or new record; -1 when nothing was written.
    virtual int16_t Post();
    // Re-reads the record at the position.
    virtual void Refresh();

    TMRecord *MoveTo(int16_t Pos);
    TMRecord *First() { return MoveTo(0); }
    TMRecord *Prior() { return MoveTo(int16_t(Position - 1)); }
    TMRecord *Next() { return MoveTo(int16_t(Position + 1)); }
    TMRecord *Last() { return MoveTo(int16_t(RecordCount() - 1)); }
    void Edit();
    void Append();
    // Ends an edit without writing: a pending record is dropped, an edited record gets its old
    // values back.
    void Cancel();
    int16_t DeleteCurrent();
    void Undo();
    int16_t BeginAtomicAction(const std::string &AName);
    void AssignCurrent(const TMRecord &Record);

    void AddDataLink(void *Listener, TDataLinkEvent Method);
    void RemoveDataLink(void *Listener);
    void EnableDataLink(void *Listener, bool Enabled);
    // Calls every enabled link; when links raise, the others are still called and the first
    // exception is passed on afterwards.
    void NotifyDataLinks(int16_t Event);
    void NotifyDataChanged() { NotifyDataLinks(deDataChanged); }
    void NotifyUpdateRecord() { NotifyDataLinks(deUpdateRecord); }
    int DataLinkCount() const { return static_cast<int>(links_.size()); }

    int16_t IndexNo = 0;
    std::string IndexName;
    int16_t Position = -1;
    uint8_t State = 0;
    TMTableBase *Source;

    TMRecord *EditBuffer() const { return editBuffer_.get(); }

protected:
    // Selects index No of the source (IndexNo, IndexName); an invalid number raises and changes
    // nothing.
    void SelectIndex(int16_t No);
    // The current record when it is still a record of the base table (or the pending one); nil
    // when it was removed behind the view's back.
    TMRecord *LiveCurrent() const;
    // Moves to Rec's position in the present order, or to the first record when it is not there;
    // links are told also when the position stays the same.
    void MoveToRecord(const TMRecord *Rec);
    // MoveTo without the shortcut for an unchanged position.
    void ForceMoveTo(int16_t Pos);
    // Number of the first source index called AName (case ignored); "Internal Database Error."
    // when there is none.
    int16_t FindIndexName(const std::string &AName) const;
    void SuspendListening();
    void ResumeListening();
    // Lets go of what left the base table, so that nothing freed is handed out before the
    // refreshing notice comes: the current record when it is gone (the position stays, for that
    // notice). Called at once for each change that took records out, also inside an update
    // bracket, and after each undo.
    virtual void DropDeparted();
    // Stops hearing of those changes.
    void StopListening();

    TMRecord *current_ = nullptr;

private:
    bool IsBaseRecord(const TMRecord *Rec) const;
    // A pending record of this view or of a view it reads.
    bool IsPendingRecord(const TMRecord *Rec) const;
    // The listener on the table-change and database stations.
    void ChangeMessage(TRadioStation &Station, int16_t &Msg, void *Sender);
    void Teardown(bool Rethrow);
    void AnnounceChanged();
    // Edit after a failed post.
    void ReEdit();
    // Editing again after a failed post of a stored record; Before holds its values from before.
    void ResumeEdit(TMRecord *Record, const TMRecord &Before);

    std::unique_ptr<TMRecord> editBuffer_;
    TMList columns_;
    std::vector<std::unique_ptr<TDataLink>> links_;
    std::vector<std::unique_ptr<TDataLink>> removedLinks_; // freed when the outermost walk ends
    int walking_ = 0;
    TRadioStation *station_ = nullptr;
    TRadioStation *tableStation_ = nullptr;
    TRadioStation *databaseStation_ = nullptr;
    int16_t baseCount_ = 0; // the base table's record count when last looked at
    int suspend_ = 0;
    bool closed_ = false;
};

// Constructs a view (or a descendant) and runs its second phase.
template <class T, class... Args> std::unique_ptr<T> MakeView(Args &&...args)
{
    auto v = std::make_unique<T>(std::forward<Args>(args)...);
    v->Init();
    return v;
}
