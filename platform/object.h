#pragma once
// Root of every object that a collection or a string list may own or carry: deleting through a
// TObject pointer runs the real destructor.
class TObject {
public:
    virtual ~TObject() = default;
};
