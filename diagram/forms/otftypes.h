#pragma once

// A designer's list of the grammar's object and fact types: names kept sorted (A-Z folded, bytes
// compared unsigned), each with its kind and whether it is placed on the drawing (status 0) or not
// (status 1). The list owns its objects; the IG viewer reads them through the designer.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "expressions/forms/fexprvw.h"

class TOTFTypes {
public:
    // The index of an entry with that name (nothing changes), else of a new entry.
    int Add(const std::string &Name, uint8_t Code, int16_t Status);
    // Status 1 -> 0: the entry's object; nil when there is no such entry or it is placed already.
    TOTFTypeStatusObj *AddToDrawing(const std::string &Name);
    // Status 0 -> 1: true; false when there is no such entry or it is not placed.
    bool RemoveFromDrawing(const std::string &Name);
    void RemoveAll();
    TOTFTypeStatusObj *SearchOTFT(const std::string &Name) const;

    int Count() const { return int(items_.size()); }
    const std::string &Name(int i) const { return items_[size_t(i)].first; }
    TOTFTypeStatusObj *Object(int i) const { return items_[size_t(i)].second.get(); }
    std::vector<std::pair<std::string, TOTFTypeStatusObj *>> Entries() const;

    void BeginUpdate() { ++updating_; }
    void EndUpdate()
    {
        if (updating_ > 0)
            --updating_;
    }
    bool Updating() const { return updating_ > 0; }

private:
    // First position whose name is not below Name; Found when it has that name.
    size_t Find(const std::string &Name, bool &Found) const;
    std::vector<std::pair<std::string, std::unique_ptr<TOTFTypeStatusObj>>> items_;
    int updating_ = 0;
};
