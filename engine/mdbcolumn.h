/*
 * Describes one table column as a plain value object that can be copied, compared by number and
 * kept in a stream. The fields are public and only the constructor shortens texts, so a longer
 * Name assigned later is cut when it is stored.
 */
#pragma once
// Column definitions of engine tables.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/mdbbase.h"

enum TMColumnType : uint8_t { ctCustom = 0, ctLongInt = 1, ctString = 2, ctReal = 3, ctBoolean = 4 };

class TMColumn : public TMBase {
public:
    static const TMBaseClass ClassInfo;
    TClassRef ClassType() const override { return &ClassInfo; }

    // A name or caption longer than 60 characters is cut to 60.
    TMColumn(int16_t ANumber, uint8_t AColumnType, const std::string &AName, const std::string &ACaption,
             bool AAllowEmpty, bool AReadOnly, bool AVisible, bool AListed, bool AGridReadOnly, int16_t AWidth,
             int16_t ASize, int16_t AScale, bool AIgnoreCase);
    std::unique_ptr<TMColumn> Clone() const { return std::make_unique<TMColumn>(*this); }

    // The fixed 137-byte column record.
    static TMBase *Load(TStream &Stream, TMBase *Owner, bool HeaderOnly);
    void Store(TStream &Stream, bool HeaderOnly) override;
    // Orders columns by Number.
    int16_t Compare(const TMBase *Key, int16_t KeyNo) const override;

    int16_t Number;
    std::string Name;
    std::string Caption;
    bool AllowEmpty;
    bool ReadOnly;
    bool Visible;
    bool Listed;
    bool GridReadOnly;
    int16_t Width;
    int16_t Size;
    bool IgnoreCase;
    int16_t Scale;
    uint8_t ColumnType;

    // 2 number + 1 type + 2 x 61 texts + 5 flags + 2 width + 1 case flag + 2 size + 2 scale = 137.
    static constexpr int RecordSize = 137;
};
