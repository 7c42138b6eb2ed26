#pragma once
// The small picture of object/fact types that the step-by-step windows and the key and column-fix
// editors show. The windows place types on it and mark roles; the diagram provides the real
// drawing through SetGLRPreviewFactory. Until it does, the preview is an empty page that only
// keeps what was placed on it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;
class TMG;
class TExpCache;

// Changes to a copy of the configuration's diagram style; unset fields keep the style's value.
struct TGLRPreviewStyle {
    std::optional<bool> DisplayTuples;
    std::optional<bool> DisplayExpressions;
    std::optional<bool> DisplayInterConstraints;
    std::optional<bool> UCNumbersOnTop;
    std::optional<bool> TuplesAsRefTuples;
    std::optional<uint8_t> FactNamePosition; // 1 middle, 2 ...
    // The style's label type name font is used for fact type names as well.
    bool LabelFontForFactNames = false;
};

class TGLRPreview {
public:
    virtual ~TGLRPreview() = default;
    // The page window, a child of the parent the preview was made for (which owns it). It is as
    // large as its page, shows only and takes no input.
    virtual QWidget *Widget() = 0;
    // Removes every element.
    virtual void Clear() = 0;
    virtual void SetZoomUnit(int Unit) = 0;
    virtual int ZoomUnit() const = 0;
    // Adds the element of the object/fact type Name centred at X, Y (page pixels). Side -1 keeps
    // it wholly left of the page's vertical middle, 1 wholly right of it, 0 anywhere. False when the
    // type is on the preview already.
    virtual bool AddOTFT(const std::string &Name, int X, int Y, int Side = 0) = 0;
    virtual bool HasOTFT(const std::string &Name) const = 0;
    // In the element of the role's fact type: the role's box highlighted and moved to the last
    // position, every other role box detached from its player, so that only this role's relation
    // line is drawn.
    virtual void ShowOnlyRole(int32_t RoleNo) = 0;
    // Selects the role's box in its fact type's element.
    virtual void SelectRole(int32_t RoleNo) = 0;
    virtual void DeselectAll() = 0;
    // Brings the element of Name up to date with the grammar.
    virtual void ResyncOTFT(const std::string &Name) = 0;
    // The height of one row of elements and the distance between two elements of a row.
    virtual int RowHeight() const = 0;
    virtual int ColumnWidth() const = 0;
};

// Makes the preview for MG inside Parent, with a page of PageWidth by PageHeight pixels, the zoom
// unit and a copy of the configuration's diagram style changed by Style.
using TGLRPreviewFactory = TGLRPreview *(*)(QWidget *Parent, TMG &MG, TExpCache *ExpCache, int PageWidth,
                                            int PageHeight, int ZoomUnit, const TGLRPreviewStyle &Style);
// nullptr restores the empty page.
void SetGLRPreviewFactory(TGLRPreviewFactory Factory);
// A preview by the registered factory, else an empty page. The returned object belongs to Parent
// through its widget.
TGLRPreview *MakeGLRPreview(QWidget *Parent, TMG &MG, TExpCache *ExpCache, int PageWidth, int PageHeight,
                            int ZoomUnit, const TGLRPreviewStyle &Style);

// The empty page: white, and a record of what the windows did with it.
class TEmptyGLRPreview : public TGLRPreview {
public:
    struct TPlaced {
        std::string Name;
        int X, Y, Side;
    };
    TEmptyGLRPreview(QWidget *Parent, int PageWidth, int PageHeight, int ZoomUnit, const TGLRPreviewStyle &Style);
    ~TEmptyGLRPreview() override;

    QWidget *Widget() override;
    void Clear() override;
    void SetZoomUnit(int Unit) override { zoom_ = Unit; }
    int ZoomUnit() const override { return zoom_; }
    bool AddOTFT(const std::string &Name, int X, int Y, int Side = 0) override;
    bool HasOTFT(const std::string &Name) const override;
    void ShowOnlyRole(int32_t RoleNo) override { ShownRole = RoleNo; }
    void SelectRole(int32_t RoleNo) override { SelectedRole = RoleNo; }
    void DeselectAll() override { SelectedRole = 0; }
    void ResyncOTFT(const std::string &Name) override { Resynced.push_back(Name); }
    int RowHeight() const override { return zoom_; }
    int ColumnWidth() const override { return 3 * zoom_; }

    std::vector<TPlaced> Placed;
    std::vector<std::string> Resynced;
    int32_t ShownRole = 0;
    int32_t SelectedRole = 0;
    TGLRPreviewStyle Style;

private:
    class TPage;
    TPage *page_;
    int zoom_;
};

// Clears the preview and shows the type Name at the middle of the page's width and at TypeY, with
// the players of its roles (each once, in role-number order) in a row above it, one column further
// right for each role and at three heights in turn: TopRow for every third role, TopRow plus two
// rows for the first of each three, plus one row for the second (rows made smaller when the lowest
// would not be above the type).
void ShowTypeWithPlayers(TGLRPreview &Preview, TMG &MG, const std::string &Name, int TypeY, int TopRow);
