#pragma once
// Where the windows keep their placements: an abstract store that the configuration object of the
// application satisfies. The shell plugs its configuration in at start-up; without a store, windows
// neither restore nor keep placements.
#include <cstdint>

struct TPlacementRect {
    int16_t Left = 0;
    int16_t Top = 0;
    int16_t Right = 0;
    int16_t Bottom = 0;
    bool operator==(const TPlacementRect &) const = default;
};

class TPlacementStore {
public:
    virtual ~TPlacementStore() = default;
    // Negative id: nothing. Known id: Rect becomes the stored placement (or only its position,
    // as the store decides). Unknown id: the store remembers Rect.
    virtual void GetWindowPlacement(int16_t WindowID, TPlacementRect &Rect) = 0;
    // Negative id: nothing. Else the entry of the id takes Rect.
    virtual void SetWindowPlacement(int16_t WindowID, const TPlacementRect &Rect) = 0;
};

// nullptr: no store. The caller keeps ownership.
void SetPlacementStore(TPlacementStore *Store);
TPlacementStore *PlacementStore();

// Adapts any configuration object with GetWindowPlacement(int16_t, R &) and
// SetWindowPlacement(int16_t, const R &), R having int16_t Left, Top, Right, Bottom.
template <class Config, class Rect>
class TConfigPlacementStore : public TPlacementStore {
public:
    explicit TConfigPlacementStore(Config *AConfig) : config_(AConfig) {}
    void GetWindowPlacement(int16_t WindowID, TPlacementRect &R) override
    {
        if (!config_)
            return;
        Rect r{R.Left, R.Top, R.Right, R.Bottom};
        config_->GetWindowPlacement(WindowID, r);
        R = {r.Left, r.Top, r.Right, r.Bottom};
    }
    void SetWindowPlacement(int16_t WindowID, const TPlacementRect &R) override
    {
        if (!config_)
            return;
        Rect r{R.Left, R.Top, R.Right, R.Bottom};
        config_->SetWindowPlacement(WindowID, r);
    }
    void SetConfig(Config *AConfig) { config_ = AConfig; }

private:
    Config *config_;
};
