#pragma once

// The expression types of a fact type listed under its role row: one line per expression as its
// code, " : " and the text with role numbers in the placeholders. Fact type expressions (codes F…,
// "*F…" when derivable) and object type expressions (codes O…) are kept apart. Long texts are
// broken at spaces so that the list stays about as wide as the role row; a broken-off line keeps the
// space it was broken at and has an empty code line, so rejoining restores the text exactly.
//
// Record after the element base record: the lists OTETexts, OTECodes, FTETexts, FTECodes (each an
// int16 count, then every line as length byte + characters), then one int16 part count for every
// non-empty OTE code line and then for every non-empty FTE code line, in line order.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "diagram/core/element.h"

class TDRoles;

// The number of parts of an expression type, carried by the first line of each expression.
struct TNrExpParts {
    int16_t Count = 0;
};

// One code line: the code text on the first line of an expression (with its part count), empty on
// a continuation line.
struct TDExpCodeLine {
    std::string Text;
    std::unique_ptr<TNrExpParts> Parts;
};

// The texts and code lines of one kind of expression, parallel.
struct TDExpLines {
    std::vector<std::string> Texts;
    std::vector<TDExpCodeLine> Codes;
    int Count() const { return int(Texts.size()); }
    int CodeCount() const; // non-empty code lines
    void Add(const std::string &code, std::unique_ptr<TNrExpParts> parts, const std::string &text);
};

class TDSentences : public TDGraphicContainer {
public:
    // Every expression type of the fact type in code order.
    static std::unique_ptr<TDSentences> Create(const std::string &factName, TDRoles *roles, TDGraphicContainer *owner,
                                               TDDrawingContext &drawing);
    // The expressions of the style samples, by the owner's name.
    static std::unique_ptr<TDSentences> CreateSample(TDRoles *roles, TDGraphicContainer *owner,
                                                     TDDrawingContext &drawing);
    static std::unique_ptr<TDSentences> LoadSentences(TStream &stream, TDRoles *roles, TDGraphicContainer *owner,
                                                      TDDrawingContext &drawing);

    TDSentences(TDRoles *roles, TDGraphicContainer *owner, TDDrawingContext &drawing);

    TDExpLines OTE, FTE;
    TDRoles *Roles;
    int MaxWidth = 0;       // wrapping width: the row's width plus one zoom unit
    int CodeWidth = 0;      // widest code shown
    int SeparatorWidth = 0; // width of " : "
    bool ShownExpressions = false, ShownFTEs = false, ShownOTEs = false;

    // A code beginning "F" or "*F" goes with the fact type expressions, any other with the object
    // type expressions.
    void AddExpression(int16_t partCount, const std::string &codeText, const std::string &text);
    // 0 when the codes and part counts still match the grammar's expression types, else 3.
    uint8_t Synchronize(const std::string &factName);

    // Whether the owner shows expressions, and which kinds.
    bool ShowExpressions() const;
    bool ShowFTEs() const;
    bool ShowOTEs() const;

    // Breaks the lines of one kind at spaces for the width w of the widest line; nothing when
    // MaxWidth is at least w.
    void BreakLines(TDExpLines &lines, int w);
    // Joins every continuation line to the line before it.
    static void RejoinLines(TDExpLines &lines);

    void CalcLayout() override;
    void UpdateContents() override;
    void Draw(TDCanvas &canvas) override;
    // Hits only in a preview drawing.
    bool ContainsPoint(int x, int y) const override;
    void Store(TStream &stream) const override;
    void Load(TStream &stream) override;

private:
    void TakeStyle();
    int TextWidth(const std::string &text) const;
    int WidestLine() const;
};
