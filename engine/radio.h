#pragma once
// Change broadcasting. A station keeps its listeners in order of subscription; a broadcast calls
// every enabled one with the station, a message variable that each listener may change (rmStop ends
// the broadcast after that listener) and the object the notice is about.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "platform/object.h"

class TRadioStation;

using TRadioEvent = std::function<void(TRadioStation &Station, int16_t &Msg, void *Sender)>;

constexpr int16_t rmStop = -1;
constexpr int16_t rmStationClosing = 0;
constexpr int16_t rmDataChanged = 1;
constexpr int16_t rmTableChanged = 2;
constexpr int16_t rmDatabaseActivated = 3;
constexpr int16_t rmDatabaseDeactivated = 4;
constexpr int16_t rmEditorLocked = 5;
constexpr int16_t rmEditorUnlocked = 6;
constexpr int16_t rmAtomicActionsChanged = 7;
constexpr int16_t rmIGContentsChanged = 11;

// One subscription; the listener's identity finds the entry again.
class TRadio : public TObject {
public:
    TRadio(void *AListener, TRadioEvent AMethod, bool AEnabled)
        : Listener(AListener), Method(std::move(AMethod)), Enabled(AEnabled) {}
    void *Listener;
    TRadioEvent Method;
    bool Enabled;
};

class TRadioStation : public TObject {
public:
    TRadioStation() = default;
    // Broadcasts rmStationClosing with sender nil, then frees every entry.
    ~TRadioStation() override;
    TRadioStation(const TRadioStation &) = delete;
    TRadioStation &operator=(const TRadioStation &) = delete;

    // Appends an enabled entry; a listener added twice is called twice. Entries added during a
    // broadcast are not called by it.
    void AddListener(void *Listener, TRadioEvent Method);
    // Removes the first entry of Listener; nothing when there is none. Safe during a broadcast: the
    // entry is not called any more and leaves the list when the outermost broadcast ends.
    void RemoveListener(void *Listener);
    // Sets Enabled of the first entry of Listener; nothing when there is none.
    void EnableListener(void *Listener, bool Enabled);
    void Broadcast(int16_t Msg, void *Sender);
    // As Broadcast, but a listener that raises does not keep the notice from the listeners after
    // it: the walk goes on and the first exception is returned (nullptr when none raised).
    std::exception_ptr BroadcastToAll(int16_t Msg, void *Sender);

    // Number of live entries.
    int ListenerCount() const;

private:
    void Compact();
    void Walk(int16_t Msg, void *Sender, std::exception_ptr *Failure);

    struct Entry {
        std::unique_ptr<TRadio> Radio; // held by pointer: entries added meanwhile move no running one
        bool Removed = false;
    };
    std::vector<Entry> listeners_;
    int depth_ = 0;
    bool dirty_ = false;
};

extern TRadioStation *TableChangeStation;
extern TRadioStation *DataChangeStation;
extern TRadioStation *DatabaseStation;

// Creates the three stations in this order; DoneRadioStations destroys them in the same order (each
// broadcasting rmStationClosing first). Called from the program's start and end.
void InitRadioStations();
void DoneRadioStations();
