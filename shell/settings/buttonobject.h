#pragma once
// One toolbar entry: the component name of a button, or a separator.
// Stream form: ControlName as a short string of capacity 63 (64 bytes), IsSeparator byte: 65 bytes.
#include <cstdint>
#include <string>

#include "platform/object.h"

class QWidget;
class TStream;

constexpr size_t ButtonNameCapacity = 63;

class TButtonObject : public TObject {
public:
    TButtonObject() = default;
    // The name is cut to 63 characters; a separator made at run time has an empty name.
    TButtonObject(const std::string &AControlName, bool AIsSeparator, QWidget *AControl = nullptr);

    QWidget *Control = nullptr;   // the toolbar control it stands for; not stored, borrowed
    std::string ControlName;
    bool IsSeparator = false;

    // Control is nil after loading. A short read or write raises EStreamError (empty message).
    void Load(TStream &Stream);
    void Store(TStream &Stream) const;
};
