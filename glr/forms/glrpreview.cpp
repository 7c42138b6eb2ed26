/*
 * Chooses and fills the previews of the GLR forms. MakeGLRPreview asks the registered factory and
 * otherwise builds a blank white page that merely records what is placed on it.
 * ShowTypeWithPlayers lays out a type and its players through the TGLRPreview interface, so it
 * works with either kind. The blank preview and its page widget point at each other, and
 * destroying one takes the other with it.
 */
#include "glr/forms/glrpreview.h"

#include <QPalette>
#include <QWidget>
#include <algorithm>

#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"

namespace {
// Stays null until a factory is registered. A later registration affects new previews only.
TGLRPreviewFactory CurrentPreviewFactory = nullptr;
}

void SetGLRPreviewFactory(TGLRPreviewFactory Factory) { CurrentPreviewFactory = Factory; }

TGLRPreview *MakeGLRPreview(QWidget *Parent, TMG &MG, TExpCache *ExpCache, int PageWidth, int PageHeight,
                            int ZoomUnit, const TGLRPreviewStyle &Style)
{
    if (CurrentPreviewFactory)
        return CurrentPreviewFactory(Parent, MG, ExpCache, PageWidth, PageHeight, ZoomUnit, Style);
    return new TEmptyGLRPreview(Parent, PageWidth, PageHeight, ZoomUnit, Style);
}

// The page window; it owns the preview object, so that both go with the parent.
class TEmptyGLRPreview::TPage : public QWidget {
public:
    TPage(QWidget *Parent, TEmptyGLRPreview *Owner) : QWidget(Parent), Owner(Owner) {}
    ~TPage() override
    {
        if (Owner) {
            // Cleared first, so that ~TEmptyGLRPreview does not delete the page that is already
            // being destroyed.
            Owner->page_ = nullptr;
            delete Owner;
        }
    }
    TEmptyGLRPreview *Owner;
};

TEmptyGLRPreview::TEmptyGLRPreview(QWidget *Parent, int PageWidth, int PageHeight, int ZoomUnit,
                                   const TGLRPreviewStyle &AStyle)
    : Style(AStyle), page_(new TPage(Parent, this)), zoom_(ZoomUnit)
{
    page_->setObjectName(QStringLiteral("Preview"));
    page_->setFixedSize(PageWidth, PageHeight);
    page_->setAutoFillBackground(true);
    QPalette p = page_->palette();
    p.setColor(QPalette::Window, Qt::white);
    page_->setPalette(p);
    page_->setEnabled(false);
}

TEmptyGLRPreview::~TEmptyGLRPreview()
{
    if (page_) {
        page_->Owner = nullptr;
        delete page_;
    }
}

QWidget *TEmptyGLRPreview::Widget() { return page_; }

void TEmptyGLRPreview::Clear()
{
    Placed.clear();
    ShownRole = 0;
    SelectedRole = 0;
}

bool TEmptyGLRPreview::AddOTFT(const std::string &Name, int X, int Y, int Side)
{
    if (HasOTFT(Name))
        return false;
    Placed.push_back({Name, X, Y, Side});
    return true;
}

bool TEmptyGLRPreview::HasOTFT(const std::string &Name) const
{
    for (const TPlaced &p : Placed)
        if (p.Name == Name)
            return true;
    return false;
}

void ShowTypeWithPlayers(TGLRPreview &Preview, TMG &MG, const std::string &Name, int TypeY, int TopRow)
{
    Preview.Clear();
    const int w = Preview.Widget()->width();
    Preview.AddOTFT(Name, w / 2, TypeY);
    std::vector<std::string> players;
    TMSearchObj s;
    while (TIntRole *r = MG.Roles->FindNextOfFactType(s, Name))
        players.push_back(r->PlayedByOT);
    const int n = int(players.size());
    const int step = Preview.ColumnWidth();
    // The lowest of the three rows stays above the type.
    const int row = std::max(0, std::min(Preview.RowHeight(), (TypeY - TopRow) / 3));
    for (int k = 1; k <= n; ++k) {
        const std::string &player = players[size_t(k - 1)];
        // A player with several roles is placed once, at its first column; the later column stays
        // empty.
        if (Preview.HasOTFT(player))
            continue;
        // Centres the columns around the type: three players with a step of 100 on a page 1080
        // wide stand at 440, 540 and 640.
        const int x = w / 2 + (2 * (k - 1) - (n - 1)) * step / 2;
        // Neighbours take different rows, lowest first. With TopRow 58 and row 32 the first three
        // stand at 122, 90 and 58, and the fourth starts again at 122.
        const int y = k % 3 == 0 ? TopRow : k % 3 == 1 ? TopRow + 2 * row : TopRow + row;
        Preview.AddOTFT(player, x, y);
    }
}
