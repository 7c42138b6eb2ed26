#pragma once

// A label type of the grammar: a dotted circle with the label type's name in its middle and, above
// its right side, the value constraint as a value list ("{ Blue, Red, Yellow }") with the
// constraint's number left of it. Relation lines from role boxes end on the circle.
//
// Record after the object and fact type element record: VCText (length byte + characters; empty
// when there is no value constraint), VCNumber int16 (-1 when none).

#include <cstdint>
#include <memory>
#include <string>

#include "diagram/core/paintcanvas.h"
#include "diagram/elements/otft.h"
#include "diagram/elements/textline.h"

class TIntOFType;

class TDLabel : public TDOTFT {
public:
    // The element of the grammar's label type of that name, centred at x, y. With
    // noValueConstraint the value constraint is neither shown nor compared.
    static std::unique_ptr<TDLabel> CreateLabel(const std::string &name, TDGraphicContainer *owner,
                                                TDDrawingContext &drawing, int x, int y, bool noValueConstraint);
    static std::unique_ptr<TDLabel> LoadLabel(TStream &stream, TDGraphicContainer *owner, TDDrawingContext &drawing);

    TDLabel(TDGraphicContainer *owner, TDDrawingContext &drawing);

    TDTextLineLabelTypeName *NameLine = nullptr; // owned
    TDTextLineVC *VCLine = nullptr;              // owned; its number line holds the VC number
    bool NoValueConstraint = false;
    int PenStyle = psDot;

    void CreateByName(const std::string &name, int x, int y) override;
    // A style sample with the value list "{ Blue, Red, Yellow }" of constraint 1.
    void CreateSample(const std::string &name, int x, int y) override;
    void Load(TStream &stream) override;
    void Store(TStream &stream) const override;

    // 3 when the grammar object is gone or no label type; 2 for a new name or a value constraint
    // where there was none; 1 for a changed value constraint; else 0.
    uint8_t Synchronize() override;
    bool ForceSynchronize() override;

    void SetMarked(bool value) override;
    void CalcLayout() override;
    void Draw(TDCanvas &canvas) override;
    void MoveTo(int x, int y) override;
    TDOTFTClass OTFTClass() const override { return TDOTFTClass::Label; }

    // The value list and number of the grammar's constraint on the label type; empty and -1
    // when it has none.
    void GrammarVC(const std::string &labelType, std::string &text, uint16_t &number) const;

private:
    void MakeLines(const std::string &vcText, uint16_t vcNumber);
    void PlaceLines();
    void Finish(int x, int y);
    // Takes the grammar's name and value constraint; true when either changed. Result as for
    // Synchronize (3 while nothing changed).
    uint8_t TakeGrammar(const TIntOFType &object);
};
