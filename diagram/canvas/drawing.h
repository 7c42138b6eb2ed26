#pragma once

// The diagram page as a window: element painting, zoom, and the page's mouse handling.

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diagram/core/dragbox.h"
#include "diagram/core/drawingconfig.h"
#include "diagram/core/element.h"
#include "diagram/core/paintcanvas.h"
#include "diagram/elements/infoblock.h"
#include "diagram/elements/relation.h"

// Paint target handed to elements: a painter with the drawing's pen width. Colours are resolved
// from the stored codes, system colours through the palette.
class TDQtCanvas : public TDCanvas {
public:
    explicit TDQtCanvas(QPainter &painter, int penWidth = 1) : Painter(painter) { PenWidth = penWidth; }
    QPainter &Painter;

    static QColor ToQColor(uint32_t colour);
    // The font at its size in points for the given resolution.
    static QFont ToQFont(const TFont &font, int resolution);

    void Line(int x1, int y1, int x2, int y2) override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void Polygon(const TDPoint *points, int count) override;
    void TextOut(int x, int y, const std::string &text) override;
    void TextRect(int left, int top, int right, int bottom, int x, int y, const std::string &text) override;

private:
    void Prepare();
};

// Text extents of the screen fonts (96 pixels per inch).
class TDQtTextMetrics : public TDTextMetrics {
public:
    int TextWidth(const TFont &Font, const std::string &Text) override;
    int TextHeight(const TFont &Font, const std::string &Text) override;
};

// The diagram file cannot be created.
class EDrawingCreateError : public EDrawingSaveError {
public:
    using EDrawingSaveError::EDrawingSaveError;
};

class TIntOFType;
class TDOTFT;
class TDFact;
class TDNomFact;
class TDLabel;
class TDRole;
class TDInterConstraint;
class TDInterConstraints;
class TDRelations;
class TDSubSets;
class TDDataTypes;
class TDSubTypes;
class TDIGInfo;
class TDTextBlock;
class TIGDHeader;

// What printing needs of the target: its page size in device pixels, its resolution, whether it is
// the printer (the edge correction) and whether its job was aborted.
struct TDPrintTarget {
    int PageWidth = 0, PageHeight = 0;
    int PPIX = 96, PPIY = 96;
    bool IsPrinter = false;
    std::function<bool()> Aborted; // unset: never
};

// The diagram page: the elements of one grammar diagram with their style, header, relation lines,
// inter constraints and information panels; zoom, synchronisation with the grammar, painting and
// printing, and the page's mouse handling.
class TDrawing : public QWidget, public TDragBox, public TDDrawingServices, public TDLineHost, public TDSelectionHost {
    Q_OBJECT
public:
    // Detached while ig or expCache is nil. A preview drawing shows style samples at 125%.
    TDrawing(QWidget *parent, int pageWidth, int pageHeight, bool preview = false, TMG *ig = nullptr,
             TExpCache *expCache = nullptr);
    ~TDrawing() override;

    TDDrawingContext Context;
    TDrawingConfiguration Style;
    int Zoom = 37;
    bool Modified = false;
    bool Loading = false;
    bool SyncEnabled = true;
    std::unique_ptr<TIGDHeader> Header;
    std::unique_ptr<TDRelations> Relations;
    std::unique_ptr<TDInterConstraints> InterConstraints;
    TDSubSets *SubSetsPanel = nullptr;
    TDDataTypes *DataTypesPanel = nullptr;
    TDSubTypes *SubTypesPanel = nullptr;
    TDIGInfo *InfoPanel = nullptr;
    // Which panels are shown.
    bool InfoShown = false, DataTypesShown = false, SubTypesShown = false, SubSetsShown = false;
    TDPageElement *RightClickedElement = nullptr;
    TDGraphicContainer *ClickedElement = nullptr;
    // Fonts are measured at 96 pixels per inch; the screen counts as that.
    int ScreenPPIX = 96, ScreenPPIY = 96, DevicePPIX = 96, DevicePPIY = 96;

    std::function<void(TDOTFT *)> OnOTFTAdded, OnOTFTRemoved, OnPaintOTFT;
    std::function<void(TDGraphicContainer *)> OnPreviewClick;
    // A right press on an element of an interactive drawing: the popup menus, client coordinates.
    std::function<void(TDPageElement *, int x, int y)> ElementPopup;

    bool Preview() const { return Context.Preview; }
    bool Detached() const { return Context.Detached; }
    TMG *IG() const { return Context.IG; }

    // Top-level elements, painted in this order; bound to the drawing's element handlers.
    template <class T> T *Add(std::unique_ptr<T> e)
    {
        T *p = e.get();
        BindElementHandlers(*p);
        Items.push_back(std::move(e));
        return p;
    }
    const std::vector<std::unique_ptr<TDGraphicContainer>> &Elements() const { return Items; }
    // Frees a top-level element; nothing when it is not one.
    void FreeItem(TDGraphicContainer *e);

    void AttachIG(TMG *ig, TExpCache *expCache);
    // The elements go, the view to the middle of the page, a new creation time.
    void Clear();
    // Frees every object and fact type element and every text block.
    void ClearElements();
    int CountOTFTs() const;
    int CountTextBlocks() const;
    bool HasOTFT(int32_t igId) const { return FindOTFTById(igId) != nullptr; }
    TDOTFT *FindOTFTById(int32_t igId) const;
    // Exact comparison with the name cut to 60 characters.
    TDOTFT *FindOTFTByName(const std::string &name) const;
    TDRole *FindRoleOfFact(const std::string &factName, int32_t roleNumber) const;

    // The element of the grammar object of that name by its kind, centred at x, y; nil when the
    // grammar has no such object or it is of no drawable kind.
    TDOTFT *AddOTFT(const std::string &name, int x, int y, bool flag);
    TDFact *AddFact(const std::string &name, int x, int y);
    TDNomFact *AddNomFact(const std::string &name, int x, int y, bool collapsed);
    TDLabel *AddLabel(const std::string &name, int x, int y, bool noValueConstraint);
    // With at least two role boxes in the role selection: the element joins the inter
    // constraints with lines to every selected box.
    void AddInterConstraint(std::unique_ptr<TDInterConstraint> element);

    void NotifyOTFTAdded(TDOTFT *e);
    void NotifyOTFTRemoved(TDOTFT *e);

    // Brings the element of the grammar object up to date, rebuilding it when it must be.
    void ResyncOTFT(const TIntOFType &record, bool force);
    void ResyncFactOfRole(int32_t roleNumber);
    // Frees the elements whose grammar object is gone.
    void RemoveObsolete();
    void RefreshInterConstraints();
    void UpdateRelations();
    void RefreshInfoPanels();

    void DeselectAll();
    void SelectAll();
    // Hides the selected panels and frees the selected object and fact type elements.
    void HideSelected();

    const TDZoomGeometry &Geometry() const { return Context.Geometry; }
    void SetZoomGeometry(int value);
    // Elements keep their places; with relayout they follow the style's new sizes.
    void SetZoomUnit(int value, bool relayout = false);
    // Scales every element's centre about the middle of the view; the view goes to the top left.
    void SetZoom(int value);
    // Every element laid out again about its centre; fact type elements take the style values
    // they follow.
    void ApplyStyle();

    // The horizontal alignment code, then the vertical one, over the element selection, under the
    // hourglass cursor.
    void Align(uint8_t horizontal, uint8_t vertical);

    // The panel show operations; a panel shown outside loading goes to its place at the top left
    // of the view.
    void ShowInfo(bool visible) override;
    void ShowDataTypes(bool visible) override;
    void ShowSubTypes(bool visible) override;
    void ShowSubSets(bool visible) override;

    void SetTitle(const std::string &title);
    std::string GetTitle() const override;
    TDateTime GetCreated() const override;
    TDateTime GetModified() const override;
    std::string GetAuthor() const override;
    std::string GetIGFileName() const override;
    std::string GetDescription() const override;
    std::string DateTimeText(TDateTime t) const override;

    // Union of the visible selectable elements' extents; empty when there are none.
    TDRect GetExtent() const;
    // Scrolls the middle of the extent to the middle of the window.
    void CenterDrawing();
    // Paints every element through the device transform (printing, export).
    void PaintTo(QPainter &painter, const TDPrintTarget *target = nullptr);
    // The device transform for Scale x 37 / zoom unit device pixels per screen pixel, then the
    // painting. FitToPage makes the drawing fit the page and hands the scale used back; Center
    // centres it on the page, else its top left goes to (x, y).
    void Print(double &scale, bool center, bool fitToPage, int x, int y, QPainter &painter,
               const TDPrintTarget &target);

    std::vector<TDPageElement *> PageElements() const override;
    // The topmost visible element whose rectangle holds the client point.
    TDGraphicContainer *ElementAt(int x, int y) const;

    // The drag box's element handlers: nothing while detached; a press marks the diagram modified
    // and a right press on the element opens the popup menus.
    void ElementMouseDown(TDPageElement *sender, TDMouseButton button, TDShiftState shift, int x, int y) override;
    void ElementMouseMove(TDPageElement *sender, TDShiftState shift, int x, int y) override;
    void ElementMouseUp(TDPageElement *sender, TDMouseButton button, TDShiftState shift, int x, int y) override;
    void PreviewMouseDown(TDGraphicContainer *sender);

    // Services for the elements.
    void BindElementHandlers(TDGraphicContainer &e) override;
    void SendToBack(TDGraphicContainer &e) override;
    void Repaint(TDGraphicContainer &) override { update(); }
    void BringToFront(TDGraphicContainer &) override { update(); }
    void DeselectAllDots() override;
    void SelectDotsOfMarkedRoles(TDPageElement *e) override;
    void FreeElement(TDPageElement *e) override;

    // The diagram file: header of kind 2, then the body. Loading replaces the contents; a file
    // that cannot be opened raises EDrawingLoadError, a corrupt one EDrawingCorrupt (both naming
    // the file), a header of another kind or version its own exception. Saving writes beside the
    // target and renames over it when complete; EDrawingCreateError or EDrawingSaveError name the
    // file. Only a completed load or save clears Modified.
    void LoadFromFile(const std::string &fileName);
    void SaveToFile(const std::string &fileName);
    void ReadBody(TStream &stream);
    void WriteBody(TStream &stream);
    // The stream class ids 101-108 of the diagram's element classes.
    static void RegisterDiagramClasses();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    struct OTFTNotices;
    bool IsPanel(const TDGraphicContainer *e) const;
    bool HasComponents() const;
    // Whether e is still somewhere in the drawing's trees.
    bool Holds(const TDGraphicContainer *e) const;
    TDGraphicContainer *DeepElementAt(int x, int y) const;
    void FreeHidden(TDOTFT *e);
    void ShowPanel(TDGraphicContainer *panel, bool &flag, bool visible, int y);
    void PaintAll(TDCanvas &canvas, const TDPrintTarget *target);
    template <class F> void ForEachTop(F f) const;

    std::vector<std::unique_ptr<TDGraphicContainer>> Items;
    std::unique_ptr<OTFTNotices> Notices;
    TDQtTextMetrics Metrics;
    QTimer Timer;
    TDGraphicContainer *Grabbed = nullptr; // moves and the release go to the pressed element
    TDRect Outline;
    bool OutlineShown = false;
};
