/*
 * Shows a small box of alignment buttons that stays on top and passes each click on to the active
 * designer. The constructor ties every button to a pair of codes, one per axis; a click goes
 * through AlignClick, which asks ActiveDesigner for its target at that moment. FAlignRollup points
 * to the current box: the constructor sets it, the destructor clears it, and ShowAlignRollup uses
 * it to show the existing box instead of making a second one.
 */
#include "diagram/forms/alignrollup.h"

#include <QGridLayout>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "diagram/core/selectedlist.h"
#include "ui/uiservices.h"

TFAlignRollup *FAlignRollup = nullptr;

namespace {

// The order counts: Glyph takes everything from gTop on as a vertical operation.
enum TGlyph { gLeft, gHCenter, gHSpace, gRight, gTop, gVCenter, gVSpace, gBottom };

// Small pictures of the operation: three boxes against a guide line, or spaced evenly.
QIcon Glyph(TGlyph Kind)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(QColor(0, 128, 128));
    const bool vertical = Kind >= gTop;
    // One set of numbers serves both axes: the bars lie flat for the horizontal operations and
    // stand upright for the vertical ones.
    auto box = [&](int along, int across, int length) {
        // along: position on the guide axis; across: offset from the guide
        if (vertical)
            p.drawRect(along, across, 3, length);
        else
            p.drawRect(across, along, length, 3);
    };
    switch (Kind) {
    case gLeft:
    case gTop:
        box(1, 2, 10), box(6, 2, 6), box(11, 2, 12);
        vertical ? p.drawLine(0, 1, 15, 1) : p.drawLine(1, 0, 1, 15);
        break;
    case gRight:
    case gBottom:
        // Offset plus length is 13 for all three boxes (3 + 10, 7 + 6, 1 + 12), so they end level,
        // just before the guide at 14.
        box(1, 3, 10), box(6, 7, 6), box(11, 1, 12);
        vertical ? p.drawLine(0, 14, 15, 14) : p.drawLine(14, 0, 14, 15);
        break;
    case gHCenter:
    case gVCenter:
        // Offset plus half the length is 8 each time (3 + 5, 5 + 3, 2 + 6), the position of the
        // guide.
        box(1, 3, 10), box(6, 5, 6), box(11, 2, 12);
        vertical ? p.drawLine(0, 8, 15, 8) : p.drawLine(8, 0, 8, 15);
        break;
    case gHSpace:
    case gVSpace:
        // Three equal boxes at equal steps across the axis.
        for (int i = 0; i < 3; ++i)
            vertical ? p.drawRect(2 + i * 2, 1 + i * 5, 10, 3) : p.drawRect(1 + i * 5, 2 + i * 2, 3, 10);
        break;
    }
    return QIcon(pm);
}

QToolButton *Button(QWidget *Parent, QGridLayout *Grid, int Row, int Column, const char *Name, TGlyph Kind,
                    const char *Hint)
{
    auto *b = new QToolButton(Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setIcon(Glyph(Kind));
    b->setAutoRaise(false);
    b->setFixedSize(25, 25);
    // Hint "short|long": the short part as the tool tip, the long one for the status line.
    const QString hint = QString::fromLatin1(Hint);
    // In "Align tops|Line up ..." the bar is at 10: the first 10 characters become the tool tip,
    // the text from 11 on the status tip. Without a bar both get the whole hint.
    const int bar = hint.indexOf('|');
    b->setToolTip(bar < 0 ? hint : hint.left(bar));
    b->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
    Grid->addWidget(b, Row, Column);
    return b;
}

} // namespace

TFAlignRollup::TFAlignRollup(QWidget *AOwner) : TTinyCaptionBox(AOwner, WindowIDs::AlignRollup, bsSingle)
{
    setObjectName("FAlignRollup");
    setWindowTitle(QStringLiteral("Align"));
    setProperty("helpContext", 2205);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    PanelRoll_UpAndDown = new QWidget(this);
    PanelRoll_UpAndDown->setObjectName("PanelRoll_UpAndDown");
    auto *grid = new QGridLayout(PanelRoll_UpAndDown);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(1);
    btnLeft = Button(PanelRoll_UpAndDown, grid, 0, 0, "btnLeft", gLeft,
                     "Align left edges|Align the left edges of selected OTFTs.");
    btnHCenter = Button(PanelRoll_UpAndDown, grid, 0, 1, "btnHCenter", gHCenter,
                        "Align horizontal centers|Align the horizontal centers of selected OTFTs.");
    btnHSpace = Button(PanelRoll_UpAndDown, grid, 0, 2, "btnHSpace", gHSpace,
                       "Space equally, horizontally|Horizontally line up the selected OTFTs equidistant from each "
                       "other.");
    btnRight = Button(PanelRoll_UpAndDown, grid, 0, 3, "btnRight", gRight,
                      "Align right edges|Line up the right edges of the selected OTFTs.");
    btnTop = Button(PanelRoll_UpAndDown, grid, 1, 0, "btnTop", gTop,
                    "Align tops|Line up the top edges of the selected OTFTs.");
    btnVCenter = Button(PanelRoll_UpAndDown, grid, 1, 1, "btnVCenter", gVCenter,
                        "Align vertical centers|Align the vertical centers of selected OTFTs.");
    btnVSpace = Button(PanelRoll_UpAndDown, grid, 1, 2, "btnVSpace", gVSpace,
                       "Space equally, vertically|Vertically line up the selected OTFTs equidistant from each other.");
    btnBottom = Button(PanelRoll_UpAndDown, grid, 1, 3, "btnBottom", gBottom,
                       "Align bottoms|Align the bottom edges of the selected OTFTs.");
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(PanelRoll_UpAndDown);
    resize(4 * 26 + 6, 2 * 26 + 6);

    const struct {
        QToolButton *button;
        uint8_t h, v;
    } codes[] = {
        {btnLeft, acLeft, acNone},   {btnHCenter, acCenters, acNone}, {btnHSpace, acSpace, acNone},
        {btnRight, acRight, acNone}, {btnTop, acNone, acTops},        {btnVCenter, acNone, acCenters},
        {btnVSpace, acNone, acSpace}, {btnBottom, acNone, acBottoms},
    };
    for (const auto &c : codes) {
        // Copied by value into the handler, since codes is gone by the time a button is clicked.
        const uint8_t h = c.h, v = c.v;
        connect(c.button, &QToolButton::clicked, this, [this, h, v] {
            // Exceptions are caught here because they must not pass through Qt's signal and event
            // code.
            try {
                AlignClick(h, v);
            } catch (const std::exception &e) {
                HandleFormException(e);
            }
        });
    }
    FAlignRollup = this;
    UpdateButtons();
}

TFAlignRollup::~TFAlignRollup()
{
    // Leaves the pointer alone when it already refers to another box.
    if (FAlignRollup == this)
        FAlignRollup = nullptr;
}

// The state is a snapshot, so it has to be taken again when a designer becomes active or goes
// away.
void TFAlignRollup::UpdateButtons()
{
    const bool on = ActiveDesigner && ActiveDesigner() != nullptr;
    for (QToolButton *b : {btnLeft, btnHCenter, btnHSpace, btnRight, btnTop, btnVCenter, btnVSpace, btnBottom})
        b->setEnabled(on);
}

// Asks again instead of relying on the button state, which may be out of date; without a designer
// the click does nothing.
void TFAlignRollup::AlignClick(uint8_t Horizontal, uint8_t Vertical)
{
    if (!ActiveDesigner)
        return;
    if (TDAlignTarget *designer = ActiveDesigner())
        designer->Align(Horizontal, Vertical);
}

TFAlignRollup *ShowAlignRollup(QWidget *AOwner)
{
    // The result of Create is not needed, as the constructor has set FAlignRollup. AOwner has no
    // effect when the box already exists.
    if (!FAlignRollup)
        TFBasic::Create<TFAlignRollup>(AOwner);
    FAlignRollup->show();
    FAlignRollup->SetRolledUp(false);
    return FAlignRollup;
}
