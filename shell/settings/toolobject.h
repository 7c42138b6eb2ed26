#pragma once
// One Tools menu entry. Stream form, 615 bytes: Title (capacity 20, 21 bytes), ProgramName (255,
// 256 bytes), Hint (255, 256 bytes), WorkingDir (79, 80 bytes), RunStyle int16.
#include <cstdint>
#include <string>

#include "platform/object.h"

class TStream;

constexpr size_t ToolTitleCapacity = 20;
constexpr size_t ToolProgramCapacity = 255;
constexpr size_t ToolHintCapacity = 255;
constexpr size_t ToolWorkingDirCapacity = 79;
constexpr int ToolRecordSize = 615;

enum TToolRunStyle : int16_t { trsNormal = 0, trsMaximized = 1, trsMinimized = 2 };

class TToolObject : public TObject {
public:
    TToolObject() = default;
    // Note the argument order. Title is cut to 20 characters, WorkingDir to 79, ProgramName and
    // Hint to 255.
    TToolObject(const std::string &ATitle, const std::string &AProgramName, const std::string &AWorkingDir,
                const std::string &AHint, int16_t ARunStyle);

    std::string Title;        // "-" makes a menu separator; "&" marks the access key
    std::string ProgramName;  // command line with $ macros
    std::string Hint;
    std::string WorkingDir;
    int16_t RunStyle = trsNormal; // any value other than 1 and 2 runs normal

    // A short read, or a length byte above a field's capacity, raises EStreamError (empty message);
    // so does a short write.
    void Load(TStream &Stream);
    void Store(TStream &Stream) const;
};
