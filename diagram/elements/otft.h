#pragma once

// Base of the three top-level elements that stand for one object of the grammar: fact type,
// nominalized fact type and label type elements. Holds the object's name and sync link, the half
// axes relation lines aim at, the registration with the relation bookkeeping, and the
// synchronisation protocol with the grammar.
//
// Record after the element base record: Name (length byte + characters; at most 60 kept on
// reading), IGId int32, HalfWidth int16, HalfHeight int16; little endian, one stream call each.

#include <cstdint>
#include <memory>
#include <string>

#include "diagram/core/element.h"

class TDOTFT;

// The relation bookkeeping (add, remove, moved) and the drawing's notices of OTFT elements.
class TDOTFTListener {
public:
    virtual ~TDOTFTListener() = default;
    virtual void AddOTFT(TDOTFT *) {}
    virtual void RemoveOTFT(TDOTFT *) {}
    virtual void OTFTMoved(TDOTFT *) {}
    // The drawing's OnOTFTAdded and OnOTFTRemoved; not called in a preview drawing.
    virtual void NotifyOTFTAdded(TDOTFT *) {}
    virtual void NotifyOTFTRemoved(TDOTFT *) {}
};

// The concrete class of an OTFT element, for the kind checks of synchronisation.
enum class TDOTFTClass { None, Fact, NomFact, Label };

constexpr std::size_t MaxOTFTName = 60;

// Results of Synchronize.
enum : uint8_t { syncUnchanged = 0, syncContents = 1, syncSize = 2, syncRebuild = 3 };

class TDOTFT : public TDGraphicContainer {
public:
    // The destructor leaves the relations, the element selection and (for its own role boxes) the
    // role selection whatever the drawing's preview flag says; outside a preview it also reports
    // the removal and empties the role selection.
    ~TDOTFT() override;

    // Builds an element of class T by the grammar object's name, or a style sample.
    template <class T> static std::unique_ptr<T> MakeByName(const std::string &name, TDGraphicContainer *owner,
                                                          TDDrawingContext &drawing, int x, int y)
    {
        std::unique_ptr<T> e(new T(owner, drawing));
        e->CreateByName(name, x, y);
        return e;
    }
    template <class T> static std::unique_ptr<T> MakeSample(const std::string &name, TDGraphicContainer *owner,
                                                          TDDrawingContext &drawing, int x, int y)
    {
        std::unique_ptr<T> e(new T(owner, drawing));
        e->CreateSample(name, x, y);
        return e;
    }
    template <class T> static std::unique_ptr<T> MakeLoaded(TStream &stream, TDGraphicContainer *owner,
                                                          TDDrawingContext &drawing)
    {
        std::unique_ptr<T> e(new T(owner, drawing));
        e->Load(stream);
        return e;
    }

    std::string Name;
    int32_t IGId = 0;
    int HalfWidth = 0, HalfHeight = 0;

    // Second construction phase from a grammar object name (cut to 60). Outside a preview the
    // object is looked up case-insensitively; when there is none the element stays bare (no name,
    // IGId 0, not registered). The subclasses centre the element at x, y after their layout.
    virtual void CreateByName(const std::string &name, int x, int y);
    // A style sample: IGId 1 for "Nominalized fact type", 2 for "Fact type", 3 for "label type".
    virtual void CreateSample(const std::string &name, int x, int y);
    // Reads the record and registers with the relations; the drawing is not told.
    void Load(TStream &stream) override;
    void Store(TStream &stream) const override;

    // 0 unchanged, 1 contents changed, 2 size changed, 3 rebuild (object gone or of another kind).
    virtual uint8_t Synchronize();
    // Takes the object's name; false when it is gone or of another kind.
    virtual bool ForceSynchronize();

    virtual TDOTFTClass OTFTClass() const { return TDOTFTClass::None; }
    bool IsFactElement() const { return OTFTClass() == TDOTFTClass::Fact || OTFTClass() == TDOTFTClass::NomFact; }
    bool IsOTFT() const override { return true; }
    bool PlaysRoles() const override
    {
        return OTFTClass() == TDOTFTClass::NomFact || OTFTClass() == TDOTFTClass::Label;
    }
    bool Registered() const { return FRegistered; }

protected:
    TDOTFT(TDGraphicContainer *owner, TDDrawingContext &drawing) : TDGraphicContainer(owner, drawing) {}
    bool SnapsToGrid() const override { return true; }

private:
    void Register();
    bool FRegistered = false;
};
