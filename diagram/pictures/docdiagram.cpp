// The fact type documentation page's diagram: a hidden, disabled drawing owned by the page, with the
// type's element and its players placed as the page lays them out, painted at its own coordinates
// on the screen and through the drawing's print transform elsewhere.
#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QByteArray>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "diagram/canvas/drawing.h"
#include "diagram/elements/fact.h"
#include "diagram/pictures/pictures.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "shell/forms/docwindows.h"
#include "shell/settings/config.h"

namespace {

const char *const DrawingName = "DocDiagram";

std::string Plain(const std::string &S) { return S.size() == 1 && uint8_t(S[0]) == 255 ? std::string() : S; }

// The page's drawing, made on first use and made anew when the page's grammar changed; nil without
// a grammar.
TDrawing *DrawingOf(const TDocFacttype &Page)
{
    auto *page = const_cast<TDocFacttype *>(&Page);
    TDrawing *d = page->findChild<TDrawing *>(QString::fromLatin1(DrawingName), Qt::FindDirectChildrenOnly);
    if (d && (d->IG() != Page.Grammar || d->Context.ExpCache != Page.ExpCache)) {
        delete d;
        d = nullptr;
    }
    if (d || !Page.Grammar)
        return d;
    d = new TDrawing(page, 2000, 1000, false, Page.Grammar, Page.ExpCache);
    d->setObjectName(QString::fromLatin1(DrawingName));
    d->setEnabled(false);
    d->hide();
    d->Interactive = false;
    d->setGeometry(0, 0, 2000, 1000);
    d->SetZoom(Page.ZoomUnit);
    TDrawingConfiguration &s = d->Style;
    if (AppConfig && AppConfig->DrawingStyle)
        s.AssignStyle(*AppConfig->DrawingStyle);
    s.SetDisplayExpressions(0);
    s.SetFactNamePosition(2);
    s.SetUCNumbersOnTop(0);
    s.SetDisplayInterConstraints(0);
    s.SetDisplayTuples(1);
    s.SetTuplesAsRefTuples(0);
    s.SetFactTypeNameFont(s.Font(sfLabelTypeNames));
    s.SetDisplayVCs(0);
    d->ApplyStyle();
    return d;
}

// The names the page shows: its type, then each player once in role-number order.
std::vector<std::string> Shown(const TDocFacttype &Page)
{
    std::vector<std::string> names;
    TMG &g = *Page.Grammar;
    if (Page.Name.empty() || !g.OFTypes->FindByName(Page.Name))
        return names;
    names.push_back(Page.Name);
    if (Page.RoleCount == 0)
        return names;
    TMSearchObj rs;
    while (TIntRole *r = g.Roles->FindNextOfFactType(rs, Page.Name)) {
        const std::string player = Plain(r->PlayedByOT);
        if (!player.empty() && std::find(names.begin(), names.end(), player) == names.end())
            names.push_back(player);
    }
    return names;
}

// The type of the page and its players, in drawing coordinates. While the page shows the same
// elements they are kept and brought up to date with the grammar; otherwise they are placed anew.
TDrawing *Build(const TDocFacttype &Page)
{
    TDrawing *d = DrawingOf(Page);
    if (!d)
        return nullptr;
    const std::vector<std::string> names = Shown(Page);
    std::string key = std::to_string(Page.NrOfTuples) + "/" + std::to_string(Page.RoleCount);
    for (const std::string &n : names)
        key += "\n" + n;
    TMG &g = *Page.Grammar;
    if (d->property("shown").toByteArray().toStdString() == key && d->CountOTFTs() == int(names.size())) {
        for (const std::string &n : names)
            if (TIntOFType *o = g.OFTypes->FindByName(n))
                d->ResyncOTFT(*o, false);
        d->UpdateRelations();
        return d;
    }
    d->setProperty("shown", QByteArray::fromStdString(key));
    d->Clear();
    d->Style.SetNrOfTuples(Page.NrOfTuples);
    if (names.empty())
        return d;
    const int z = d->Zoom, h = z / 2;
    if (Page.RoleCount == 0) {
        d->AddOTFT(Page.Name, 4 * z, 150, false);
        return d;
    }
    TDOTFT *f = d->AddOTFT(Page.Name, int(std::lround(z * (2 + Page.RoleCount / 2.0))), 300, false);
    if (!f)
        return d;
    const int step = z - 1;
    const int shift = f->OTFTClass() == TDOTFTClass::NomFact ? 0 : step / 2;
    const int low = int(std::lround(h * 3.5)), high = 5 * h;
    int n = 0;
    TMSearchObj rs;
    while (TIntRole *r = g.Roles->FindNextOfFactType(rs, Page.Name)) {
        ++n;
        const std::string player = Plain(r->PlayedByOT);
        if (!player.empty() && !d->FindOTFTByName(player))
            d->AddOTFT(player, n * step + f->Left - shift, 300 - (n % 2 ? low : high), false);
    }
    d->UpdateRelations();
    return d;
}

void Extent(const TDocFacttype &Page, int, int &Left, int &Top, int &Right, int &Bottom)
{
    Left = Top = Right = Bottom = 0;
    TDrawing *d = Build(Page);
    if (!d)
        return;
    const TDRect r = d->GetExtent();
    if (r.Empty())
        return;
    Left = r.Left;
    Top = r.Top;
    Right = r.Right();
    Bottom = r.Bottom();
}

void Paint(const TDocFacttype &Page, QPainter &Canvas, int X, int Y, double Zoom)
{
    TDrawing *d = DrawingOf(Page);
    if (!d || Page.Name.empty())
        return;
    Build(Page);
    QPaintDevice *device = Canvas.device();
    if (!device || device == &Page) {
        // The screen: the drawing at its own coordinates.
        d->PaintTo(Canvas);
        return;
    }
    TDPrintTarget target;
    target.PageWidth = device->width();
    target.PageHeight = device->height();
    target.PPIX = device->logicalDpiX();
    target.PPIY = device->logicalDpiY();
    if (auto *printer = dynamic_cast<QPrinter *>(device)) {
        target.IsPrinter = true;
        target.Aborted = [printer] { return printer->printerState() == QPrinter::Aborted; };
    }
    // Zoom is the page's device factor for the picture; the drawing's print scale counts screen
    // pixels at 100%.
    double scale = Zoom * 2 * d->ScreenPPIX / double(target.PPIX > 0 ? target.PPIX : 96);
    d->Print(scale, false, false, X, Y, Canvas, target);
}

} // namespace

void InstallDocDiagram()
{
    DocDiagramHook().Extent = &Extent;
    DocDiagramHook().Paint = &Paint;
}
