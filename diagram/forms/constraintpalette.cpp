/*
 * Builds a small tool window of six picture buttons and passes their clicks on to whatever diagram
 * designer or grammar is active at that moment. It holds no diagram state of its own:
 * ActiveDesigner, HasActiveIG and EditSubsetConstraints are asked again on each update and click,
 * and an unset one counts as nothing being active. A click runs through a guard in the constructor
 * to the matching handler, which calls the designer's command. ShowConstraintPalette is the way
 * in; it relies on the constructor and destructor to keep the global FormConstraints pointer
 * right.
 */
#include "diagram/forms/constraintpalette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <exception>

#include "ui/uiservices.h"

TFormConstraints *FormConstraints = nullptr;

namespace {

enum TGlyph { gUC, gTC, gEditUCs, gEditTCs, gEditVC, gSCEditor };

// Small pictures: a uniqueness bar over two role boxes, a totality dot on a line, the same marked
// with a pencil for the edit commands, a value list, and the subset arrow.
QIcon Glyph(TGlyph Kind)
{
    // The coordinates below are pixels of this 20 by 20 picture. The transparent fill lets the
    // button's background show through, and with antialiasing off the one-pixel lines stay sharp.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::black);
    auto roleBoxes = [&] {
        p.setBrush(Qt::white);
        p.drawRect(3, 9, 6, 6);
        p.drawRect(9, 9, 6, 6);
    };
    // Puts the black pen back, because the painter keeps its pen for anything drawn afterwards.
    auto pencil = [&] {
        p.setPen(QPen(QColor(128, 0, 0), 2));
        p.drawLine(13, 7, 18, 2);
        p.setPen(Qt::black);
    };
    switch (Kind) {
    case gUC:
    case gEditUCs:
        roleBoxes();
        p.drawLine(3, 6, 15, 6);
        p.drawLine(3, 4, 3, 8);
        p.drawLine(15, 4, 15, 8);
        if (Kind == gEditUCs)
            pencil();
        break;
    case gTC:
    case gEditTCs:
        p.drawLine(2, 12, 16, 12);
        p.setBrush(Qt::black);
        p.drawEllipse(QPoint(4, 12), 2, 2);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(11, 6, 7, 7);
        if (Kind == gEditTCs)
            pencil();
        break;
    case gEditVC:
        p.setFont(QFont(QStringLiteral("Sans"), 6));
        p.drawText(QRect(0, 4, 20, 12), Qt::AlignCenter, QStringLiteral("{a,b}"));
        break;
    case gSCEditor:
        p.drawEllipse(2, 3, 6, 6);
        p.drawEllipse(12, 11, 6, 6);
        p.drawLine(7, 8, 13, 12);
        p.drawLine(13, 12, 10, 12);
        p.drawLine(13, 12, 12, 9);
        break;
    }
    return QIcon(pm);
}

QToolButton *Button(QWidget *Parent, QHBoxLayout *Row, const char *Name, TGlyph Kind, const char *Hint, bool Enabled)
{
    auto *b = new QToolButton(Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setIcon(Glyph(Kind));
    b->setFixedSize(27, 27);
    // Hint "short|long": the short part as the tool tip, the long one for the status line.
    const QString hint = QString::fromLatin1(Hint);
    // With "Edit VC|Edit the value constraint." the bar is at index 7: left(7) gives the tool tip
    // "Edit VC" and mid(8) the status text. Without a bar, indexOf returns -1 and both get the
    // whole hint.
    const int bar = hint.indexOf('|');
    b->setToolTip(bar < 0 ? hint : hint.left(bar));
    b->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
    b->setEnabled(Enabled);
    Row->addWidget(b);
    return b;
}

} // namespace

TFormConstraints::TFormConstraints(QWidget *AOwner) : TTinyCaptionBox(AOwner, WindowIDs::Constraints, bsSingle)
{
    setObjectName("FormConstraints");
    setWindowTitle(QStringLiteral("Constraints"));
    setProperty("helpContext", 2207);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    PanelRoll_UpAndDown = new QFrame(this);
    PanelRoll_UpAndDown->setObjectName("PanelRoll_UpAndDown");
    static_cast<QFrame *>(PanelRoll_UpAndDown)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    static_cast<QFrame *>(PanelRoll_UpAndDown)->setLineWidth(1);
    auto *row = new QHBoxLayout(PanelRoll_UpAndDown);
    row->setContentsMargins(2, 3, 2, 3);
    row->setSpacing(0);
    btnUC = Button(PanelRoll_UpAndDown, row, "btnUC", gUC, "Unicity Constraint|Create an unicity constraint.", true);
    btnTC = Button(PanelRoll_UpAndDown, row, "btnTC", gTC, "Totality Constraint|Create a totality constraint.", true);
    btnEditUCs = Button(PanelRoll_UpAndDown, row, "btnEditUCs", gEditUCs, "Edit UCs|Edit the properties of UCs.", false);
    btnEditTCs = Button(PanelRoll_UpAndDown, row, "btnEditTCs", gEditTCs, "Edit TCs|Edit the properties of TCs.", true);
    btnEditVC = Button(PanelRoll_UpAndDown, row, "btnEditVC", gEditVC, "Edit VC|Edit the value constraint.", true);
    btnSCEditor = Button(PanelRoll_UpAndDown, row, "btnSCEditor", gSCEditor, "SC Editor|Edit the subset constraints.", false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(PanelRoll_UpAndDown);
    resize(165, 35);

    // Pairs each button with its handler, so that the one loop below gives all six the same
    // exception handling.
    const struct {
        QToolButton *button;
        void (TFormConstraints::*handler)();
    } handlers[] = {
        {btnUC, &TFormConstraints::btnUCClick},         {btnTC, &TFormConstraints::btnTCClick},
        {btnEditUCs, &TFormConstraints::btnEditUCsClick}, {btnEditTCs, &TFormConstraints::btnEditTCsClick},
        {btnEditVC, &TFormConstraints::btnEditVCClick},   {btnSCEditor, &TFormConstraints::btnSCEditorClick},
    };
    for (const auto &h : handlers) {
        // The member pointer is copied into the lambda, since the table is local to the
        // constructor and gone when a click arrives.
        auto handler = h.handler;
        connect(h.button, &QToolButton::clicked, this, [this, handler] {
            // Qt does not support exceptions passing out of a slot into its event loop, so a
            // failing command has to end here as a message.
            try {
                (this->*handler)();
            } catch (const std::exception &e) {
                HandleFormException(e);
            } catch (...) {
                HandleUnknownFormException();
            }
        });
    }
    FormConstraints = this;
}

TFormConstraints::~TFormConstraints()
{
    // Clears the pointer only when it still refers to this palette; a newer one registered
    // meanwhile keeps its place.
    if (FormConstraints == this)
        FormConstraints = nullptr;
}

void TFormConstraints::UpdateButtons()
{
    TDConstraintCommands *d = Designer();
    const bool on = d && !d->ReadOnly();
    for (QToolButton *b : {btnUC, btnTC, btnEditUCs, btnEditTCs, btnEditVC})
        b->setEnabled(on);
    // Calling an empty std::function throws, hence the test for a set callback before the call.
    btnSCEditor->setEnabled(HasActiveIG && HasActiveIG());
}

void TFormConstraints::btnUCClick()
{
    // The designer is fetched anew on the click, because the active window can have changed since
    // UpdateButtons last ran; with none, the click does nothing. The other four diagram commands
    // work the same way.
    if (TDConstraintCommands *d = Designer())
        d->CreateUC();
}

void TFormConstraints::btnTCClick()
{
    if (TDConstraintCommands *d = Designer())
        d->CreateTC();
}

void TFormConstraints::btnEditUCsClick()
{
    if (TDConstraintCommands *d = Designer())
        d->EditUCs();
}

void TFormConstraints::btnEditTCsClick()
{
    if (TDConstraintCommands *d = Designer())
        d->EditTCs();
}

void TFormConstraints::btnEditVCClick()
{
    if (TDConstraintCommands *d = Designer())
        d->EditVC();
}

void TFormConstraints::btnSCEditorClick()
{
    if (HasActiveIG && HasActiveIG() && EditSubsetConstraints)
        EditSubsetConstraints();
}

TFormConstraints *ShowConstraintPalette(QWidget *AOwner)
{
    // The result of Create is not needed: the constructor has stored the new palette in
    // FormConstraints by the time it returns.
    if (!FormConstraints)
        TFBasic::Create<TFormConstraints>(AOwner);
    FormConstraints->show();
    FormConstraints->SetRolledUp(false);
    return FormConstraints;
}
