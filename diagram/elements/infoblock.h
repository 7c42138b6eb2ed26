#pragma once

// Text panels of a diagram: the grammar's subset constraints, the label types with their data
// types, the subtypes, the diagram's header data, and free text blocks. All paint in the style's
// font for expressions and population.
//
// Records (little endian; a string list is an int16 count and that many length-prefixed strings):
//   TDSubSets    bounds (4 x int16), Numbers, FromRoles, ToRoles, byte visible
//   TDDataTypes  bounds, Names, Types, byte visible
//   TDSubTypes   bounds, Names, byte visible
//   TDIGInfo     bounds, byte visible
//   TDTextBlock  bounds, Lines, byte Framed

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diagram/core/element.h"
#include "engine/fileheader.h"
#include "platform/stringlist.h"

// The text editor window for text blocks, installed by the application (the diagram does not know
// the editor's window class): shown modally with the title and the lines, true when the user
// confirmed, then the lines hold the edited text. Unset, nothing can be edited.
using TTextBlockEditor = std::function<bool(const std::string &title, std::vector<std::string> &lines)>;
extern TTextBlockEditor TextBlockEditor;

// What the elements ask of the drawing beyond the context: the header texts, the panel display
// operations, z-order and repainting, and the text editor window.
class TDDrawingServices {
public:
    virtual ~TDDrawingServices() = default;
    virtual std::string GetTitle() const { return {}; }
    virtual TDateTime GetCreated() const { return 0; }
    virtual TDateTime GetModified() const { return 0; }
    virtual std::string GetAuthor() const { return {}; }
    virtual std::string GetIGFileName() const { return {}; }
    // Lines separated by CR LF.
    virtual std::string GetDescription() const { return {}; }
    // A date and time as the panels show it.
    virtual std::string DateTimeText(TDateTime) const { return {}; }

    // The drawing's show operations: store the flag, place a panel shown outside loading, set its
    // visibility.
    virtual void ShowSubSets(bool) {}
    virtual void ShowDataTypes(bool) {}
    virtual void ShowSubTypes(bool) {}
    virtual void ShowInfo(bool) {}

    // The drawing's element mouse handlers on an element it owns.
    virtual void BindElementHandlers(TDGraphicContainer &) {}
    virtual void SendToBack(TDGraphicContainer &) {}
    virtual void Repaint(TDGraphicContainer &) {}
    // Opens the text editor modally with the title and the lines; true when the user confirmed,
    // then Lines holds the edited text. The installed editor by default.
    virtual bool EditText(const std::string &title, std::vector<std::string> &lines)
    {
        return TextBlockEditor ? TextBlockEditor(title, lines) : false;
    }
};

// Common part of the five panels: the style font, marking, text measurement.
class TDInfoPanel : public TDGraphicContainer {
public:
    // Takes the style's expression font, and lays out when the panel is hidden (a visible one is
    // laid out by the base); then the base.
    void UpdateContents() override;
    // Brush clAqua and solid when marked, else clWindow and clear; repaint.
    void SetMarked(bool value) override;
    bool IsSelectable() const override { return true; }

    // The absolute font height: the font's size in pixels at 96 pixels per inch.
    int LineHeight() const;
    int TextWidth(const std::string &text) const;

protected:
    TDInfoPanel(TDGraphicContainer *owner, TDDrawingContext &drawing);
    // Create's common steps: style font, the drawing's mouse handlers.
    void Prepare();
    TDDrawingServices *Services() const { return Drawing.Services; }
    void RepaintSelf();
    // Fills the client rectangle with the brush when marked on the screen.
    void FillMarked(TDCanvas &canvas) const;
    void Text(TDCanvas &canvas, int x, int y, const std::string &text) const;
    void Frame(TDCanvas &canvas) const;
    // Reads the visible byte of a fixed panel.
    static bool ReadVisible(TStream &stream);
    void WriteVisible(TStream &stream) const;
};

class TDSubSets : public TDInfoPanel {
public:
    static std::unique_ptr<TDSubSets> Create(TDGraphicContainer *owner, TDDrawingContext &drawing);

    TStringList Numbers, FromRoles, ToRoles;
    int ArrowWidth = 0, NumberWidth = 0, FromWidth = 0, ToWidth = 0;

    // Rebuilds the lists from the grammar's subset constraints and lays out.
    void Reload();
    void LoadState(TStream &stream);
    void Store(TStream &stream) const override;
    void UpdateContents() override;
    void CalcLayout() override;
    void Draw(TDCanvas &canvas) override;

private:
    using TDInfoPanel::TDInfoPanel;
    void AddSC(uint16_t scNumber);
    void AddRow(uint16_t scNumber, const std::string &from, const std::string &to);
};

class TDDataTypes : public TDInfoPanel {
public:
    static std::unique_ptr<TDDataTypes> Create(TDGraphicContainer *owner, TDDrawingContext &drawing);

    TStringList Names, Types;
    int SepWidth = 0, NameWidth = 0, TypeWidth = 0;

    void Reload();
    void LoadState(TStream &stream);
    void Store(TStream &stream) const override;
    void UpdateContents() override;
    void CalcLayout() override;
    void Draw(TDCanvas &canvas) override;

private:
    using TDInfoPanel::TDInfoPanel;
    // Nothing when the name is listed already.
    void AddRow(const std::string &name, const std::string &type);
};

class TDSubTypes : public TDInfoPanel {
public:
    static std::unique_ptr<TDSubTypes> Create(TDGraphicContainer *owner, TDDrawingContext &drawing);

    TStringList Names;
    int Indent = 0;

    void Reload();
    void LoadState(TStream &stream);
    void Store(TStream &stream) const override;
    void UpdateContents() override;
    void CalcLayout() override;
    void Draw(TDCanvas &canvas) override;

private:
    using TDInfoPanel::TDInfoPanel;
};

class TDIGInfo : public TDInfoPanel {
public:
    static std::unique_ptr<TDIGInfo> Create(TDGraphicContainer *owner, TDDrawingContext &drawing);

    int ValueWidth = 0, LabelWidth = 0, SepWidth = 0;
    TStringList Description; // the header's description in lines, refilled by CalcLayout

    void LoadState(TStream &stream);
    void Store(TStream &stream) const override;
    void CalcLayout() override;
    void Draw(TDCanvas &canvas) override;

private:
    using TDInfoPanel::TDInfoPanel;
};

class TDTextBlock : public TDInfoPanel {
public:
    static std::unique_ptr<TDTextBlock> Create(TDGraphicContainer *owner, TDDrawingContext &drawing);
    // The drawing installs its mouse handlers on each text block it reads.
    static std::unique_ptr<TDTextBlock> LoadBlock(TStream &stream, TDGraphicContainer *owner, TDDrawingContext &drawing);

    TStringList Lines;  // never empty: an empty text is the single line "Empty"
    uint8_t Framed = 1; // 1 solid frame everywhere; 0 dotted frame on the screen only

    // The text editor over the lines, titled with the diagram name and " - Text Block"; true when
    // the user confirmed.
    bool Edit();
    void SetLines(const std::vector<std::string> &lines);
    void Store(TStream &stream) const override;
    void CalcLayout() override;
    void Draw(TDCanvas &canvas) override;

private:
    using TDInfoPanel::TDInfoPanel;
};
