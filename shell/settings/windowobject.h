#pragma once
// One stored window placement: the window id and its normal (restored) bounds in screen pixels.
// Stream form: WindowID int16, then Left, Top, Right, Bottom as int16: 10 bytes.
#include <cstdint>

#include "platform/object.h"

class TStream;

struct TWindowRect {
    int16_t Left = 0;
    int16_t Top = 0;
    int16_t Right = 0;
    int16_t Bottom = 0;
    bool operator==(const TWindowRect &) const = default;
};

class TWindowObject : public TObject {
public:
    TWindowObject() = default;
    TWindowObject(int16_t AWindowID, const TWindowRect &ABounds) : WindowID(AWindowID), WindowBounds(ABounds) {}

    int16_t WindowID = 0;
    TWindowRect WindowBounds;

    // A short read raises EStreamError "WindowObject.WindowID" or "WindowObject.WindowBounds";
    // a short write the same.
    void Load(TStream &Stream);
    void Store(TStream &Stream) const;
};
