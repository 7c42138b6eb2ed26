#pragma once
// The options of one project, kept in its root entry and, as defaults for new projects, in the
// configuration. Stream form inside the project file: the nine option bytes, then FactDocTuples and
// TableDocTuples as int16 (file order is the reverse of the memory order of the two words).
#include <cstdint>

class TStream;

struct TProjectOptions {
    uint8_t QEPreserveCapital = 0;
    uint8_t QEAutoRoleAssign = 1;
    uint8_t QEConfirmExps = 1;
    uint8_t QEConfirmLabels = 0;
    uint8_t GLRDatatypes = 1;
    uint8_t GLRClearPop = 0;
    uint8_t GLRAutoColFix = 0;
    uint8_t GLRAutoKey = 0;
    uint8_t ColumnNameAlgo = 0; // 0 original object type, 1 current label type
    int16_t TableDocTuples = 1;
    int16_t FactDocTuples = 1;

    bool operator==(const TProjectOptions &) const = default;

    // 13 bytes. A short read or write raises EStreamError (empty message).
    void Load(TStream &Stream);
    void Store(TStream &Stream) const;
};
