/*
 * Delivers notices to subscribers that may subscribe, unsubscribe or broadcast again from inside
 * their own callbacks. Both broadcast forms share one walk, which counts its nesting in depth_;
 * while that count is above 0 a removal only marks the entry, and the outermost walk sweeps the
 * marked ones out as it ends. The global stations are null before InitRadioStations and after
 * DoneRadioStations.
 */
#include "engine/radio.h"

#include <algorithm>

TRadioStation *TableChangeStation = nullptr;
TRadioStation *DataChangeStation = nullptr;
TRadioStation *DatabaseStation = nullptr;

TRadioStation::~TRadioStation()
{
    // The entries are still alive here, so a listener may call RemoveListener in answer to this
    // notice.
    Broadcast(rmStationClosing, nullptr);
}

void TRadioStation::AddListener(void *Listener, TRadioEvent Method)
{
    listeners_.push_back({std::make_unique<TRadio>(Listener, std::move(Method), true), false});
}

void TRadioStation::RemoveListener(void *Listener)
{
    for (size_t i = 0; i < listeners_.size(); ++i) {
        Entry &e = listeners_[i];
        // Skipping marked entries lets a second call in the same broadcast reach the next
        // subscription of a listener added twice.
        if (e.Removed || e.Radio->Listener != Listener)
            continue;
        if (depth_ > 0) {
            // The entry (and its method, which may be the one running) stays until the walk ends.
            e.Removed = true;
            dirty_ = true;
        } else {
            listeners_.erase(listeners_.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return;
    }
}

void TRadioStation::EnableListener(void *Listener, bool Enabled)
{
    for (Entry &e : listeners_)
        if (!e.Removed && e.Radio->Listener == Listener) {
            e.Radio->Enabled = Enabled;
            return;
        }
}

int TRadioStation::ListenerCount() const
{
    return static_cast<int>(
        std::count_if(listeners_.begin(), listeners_.end(), [](const Entry &e) { return !e.Removed; }));
}

void TRadioStation::Compact()
{
    listeners_.erase(
        std::remove_if(listeners_.begin(), listeners_.end(), [](const Entry &e) { return e.Removed; }),
        listeners_.end());
    dirty_ = false;
}

void TRadioStation::Broadcast(int16_t Msg, void *Sender) { Walk(Msg, Sender, nullptr); }

std::exception_ptr TRadioStation::BroadcastToAll(int16_t Msg, void *Sender)
{
    std::exception_ptr failure;
    Walk(Msg, Sender, &failure);
    return failure;
}

void TRadioStation::Walk(int16_t Msg, void *Sender, std::exception_ptr *Failure)
{
    // Being a destructor, the countdown also runs when a listener throws out of Broadcast. A
    // nested broadcast takes depth_ from 1 to 2 and back to 1, so compaction waits for the outer
    // walk, whose index would otherwise shift.
    struct Depth {
        TRadioStation &s;
        explicit Depth(TRadioStation &st) : s(st) { ++s.depth_; }
        ~Depth()
        {
            if (--s.depth_ == 0 && s.dirty_)
                s.Compact();
        }
    } depth(*this);

    // One variable serves the whole walk, so a value set by one listener is what the next one
    // receives.
    int16_t msg = Msg;
    // Entries added during the walk are not called; removed ones stay in place until it ends.
    const size_t n = listeners_.size();
    for (size_t i = 0; i < n; ++i) {
        if (listeners_[i].Removed)
            continue;
        // Indexed afresh on each step because AddListener may reallocate the vector; the TRadio
        // itself stays put on the heap.
        TRadio *r = listeners_[i].Radio.get();
        if (r->Listener && r->Enabled && r->Method) {
            if (Failure) {
                try {
                    r->Method(*this, msg, Sender);
                } catch (...) {
                    if (!*Failure)
                        *Failure = std::current_exception();
                }
            } else {
                r->Method(*this, msg, Sender);
            }
            // Also checked after a caught exception: a listener that sets rmStop and then throws
            // still ends the walk.
            if (msg == rmStop)
                break;
        }
    }
}

void InitRadioStations()
{
    if (!TableChangeStation)
        TableChangeStation = new TRadioStation();
    if (!DataChangeStation)
        DataChangeStation = new TRadioStation();
    if (!DatabaseStation)
        DatabaseStation = new TRadioStation();
}

void DoneRadioStations()
{
    delete TableChangeStation;
    TableChangeStation = nullptr;
    delete DataChangeStation;
    DataChangeStation = nullptr;
    delete DatabaseStation;
    DatabaseStation = nullptr;
}
