// The GLR windows' preview as a drawing page bound to the grammar: it shows only, takes no input,
// and its style is a copy of the configuration's diagram style with the window's changes.
#include <QWidget>
#include <algorithm>

#include "diagram/canvas/drawing.h"
#include "diagram/elements/fact.h"
#include "diagram/pictures/pictures.h"
#include "glr/forms/glrpreview.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "shell/settings/config.h"

namespace {

// Adapts a drawing page to the preview interface of the GLR windows. The preview object forwards
// calls to its page, and after changing elements it updates the relations and repaints. The two
// objects point at each other and live equally long: deleting either one deletes the other, and
// the one that goes first clears the other's pointer so that the deletion stops there. The install
// functions at the end register the factory that creates such a pair.
class TDiagramGLRPreview;

// The page window; it owns the preview object, so that both go with the parent.
class TPreviewPage : public TDrawing {
public:
    TPreviewPage(QWidget *Parent, int PageWidth, int PageHeight, TMG *MG, TExpCache *ExpCache)
        : TDrawing(Parent, PageWidth, PageHeight, false, MG, ExpCache)
    {
    }
    // Defined after TDiagramGLRPreview, because deleting Owner needs the complete class for its
    // destructor to run.
    ~TPreviewPage() override;
    TDiagramGLRPreview *Owner = nullptr;
};

class TDiagramGLRPreview : public TGLRPreview {
public:
    TDiagramGLRPreview(QWidget *Parent, TMG &AMG, TExpCache *ExpCache, int PageWidth, int PageHeight, int Zoom,
                       const TGLRPreviewStyle &Style)
        : MG(AMG), page_(new TPreviewPage(Parent, PageWidth, PageHeight, &AMG, ExpCache))
    {
        page_->Owner = this;
        page_->setObjectName(QStringLiteral("Preview"));
        page_->setFixedSize(PageWidth, PageHeight);
        page_->setEnabled(false);
        page_->Interactive = false;
        page_->SetZoom(Zoom);
        TDrawingConfiguration &s = page_->Style;
        // The configured style must come first: the window's changes below are laid over it, and
        // assigning it later would overwrite them.
        if (AppConfig && AppConfig->DrawingStyle)
            s.AssignStyle(*AppConfig->DrawingStyle);
        // Tests whether the window gave a value, not what the value is, so a given 0 still
        // switches the display off. Settings not given keep the configured value.
        if (Style.DisplayTuples)
            s.SetDisplayTuples(*Style.DisplayTuples);
        if (Style.DisplayExpressions)
            s.SetDisplayExpressions(*Style.DisplayExpressions);
        if (Style.DisplayInterConstraints)
            s.SetDisplayInterConstraints(*Style.DisplayInterConstraints);
        if (Style.UCNumbersOnTop)
            s.SetUCNumbersOnTop(*Style.UCNumbersOnTop);
        if (Style.TuplesAsRefTuples)
            s.SetTuplesAsRefTuples(*Style.TuplesAsRefTuples);
        if (Style.FactNamePosition)
            s.SetFactNamePosition(*Style.FactNamePosition);
        // Takes the label font from this page's style, so it has to follow the copying of the
        // configured one.
        if (Style.LabelFontForFactNames)
            s.SetFactTypeNameFont(s.Font(sfLabelTypeNames));
        page_->ApplyStyle();
    }
    // Clearing Owner first keeps the page's destructor from deleting this object a second time. If
    // the page went first, page_ is already null and nothing is left to do.
    ~TDiagramGLRPreview() override
    {
        if (page_) {
            page_->Owner = nullptr;
            delete page_;
        }
    }

    QWidget *Widget() override { return page_; }
    void Clear() override { page_->Clear(); }
    void SetZoomUnit(int Unit) override { page_->SetZoom(Unit); }
    int ZoomUnit() const override { return page_->Zoom; }

    bool AddOTFT(const std::string &Name, int X, int Y, int Side) override
    {
        // A type is placed once, so a player of two roles gets one element and the second call
        // returns false.
        if (HasOTFT(Name))
            return false;
        TDOTFT *e = page_->AddOTFT(Name, X, Y, false);
        if (!e)
            return false;
        // Kept wholly on its side of the middle line, a grid step away from it.
        const int middle = page_->width() / 2, gap = std::max(1, page_->Geometry().GridX);
        const TDRect r = e->GetExtent();
        // On a page 400 wide with a grid of 10, a left element ending at 215 gets 200 - 10 - 215 =
        // -25, and a right one starting at 195 gets 200 + 10 - 195 = 15. Side 0 is never shifted.
        int dx = 0;
        if (Side < 0 && r.Right() > middle - gap)
            dx = middle - gap - r.Right();
        else if (Side > 0 && r.Left < middle + gap)
            dx = middle + gap - r.Left;
        if (dx)
            e->MoveCenterTo(e->ElementCenterX() + dx, e->ElementCenterY());
        page_->UpdateRelations();
        page_->update();
        return true;
    }
    bool HasOTFT(const std::string &Name) const override { return page_->FindOTFTByName(Name) != nullptr; }

    // The other roles are detached before the relations are updated, so that only the asked role
    // keeps its line. An unknown role, or one whose fact type is not on the page, changes nothing.
    void ShowOnlyRole(int32_t RoleNo) override
    {
        if (TDFact *f = FactOfRole(RoleNo)) {
            f->MoveRoleLast(RoleNo);
            f->DetachOtherRoles(RoleNo);
            f->UpdateAllContents();
            page_->UpdateRelations();
            page_->update();
        }
    }
    void SelectRole(int32_t RoleNo) override
    {
        if (TDFact *f = FactOfRole(RoleNo)) {
            f->SelectRole(RoleNo);
            page_->update();
        }
    }
    void DeselectAll() override
    {
        page_->DeselectAll();
        page_->update();
    }
    // The name is looked up in the grammar, so nothing happens for a type that is no longer there.
    void ResyncOTFT(const std::string &Name) override
    {
        if (TIntOFType *o = MG.OFTypes->FindByName(Name)) {
            page_->ResyncOTFT(*o, false);
            page_->UpdateRelations();
            page_->update();
        }
    }
    // A label type element with its name, and the room between two players of a row.
    int RowHeight() const override { return page_->Zoom; }
    // Both sizes follow the current zoom: at 44 a row takes 44 and a column 88, and SetZoomUnit
    // changes them.
    int ColumnWidth() const override { return 2 * page_->Zoom; }

    TMG &MG;
    // Becomes null only when the page is being destroyed, just before this object is deleted; the
    // other methods rely on it being set.
    TPreviewPage *page_;

private:
    // Goes from role number to role, then by fact type name to the element. The result is null if
    // the role is unknown, the type is not placed, or its element is not a TDFact.
    TDFact *FactOfRole(int32_t RoleNo) const
    {
        TIntRole *r = MG.Roles->FindByNumber(RoleNo);
        return r ? dynamic_cast<TDFact *>(page_->FindOTFTByName(r->PartOfFT)) : nullptr;
    }
};

// Runs first when the parent deletes its child widgets. Setting page_ to null keeps the preview's
// destructor from deleting the page that is already being destroyed.
TPreviewPage::~TPreviewPage()
{
    if (Owner) {
        Owner->page_ = nullptr;
        delete Owner;
    }
}

} // namespace

// The caller may delete the result or leave it to Parent, which takes the page and the preview
// with it.
TGLRPreview *MakeDiagramGLRPreview(QWidget *Parent, TMG &MG, TExpCache *ExpCache, int PageWidth, int PageHeight,
                                   int ZoomUnit, const TGLRPreviewStyle &Style)
{
    return new TDiagramGLRPreview(Parent, MG, ExpCache, PageWidth, PageHeight, ZoomUnit, Style);
}

void InstallGLRPreview() { SetGLRPreviewFactory(&MakeDiagramGLRPreview); }

void InstallDiagramPictures()
{
    InstallGLRPreview();
    InstallDocDiagram();
}
