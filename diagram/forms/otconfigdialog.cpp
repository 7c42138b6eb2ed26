/*
 * Lets the user change how a fact type element is displayed while watching a picture of it. The
 * picture is a second, disabled drawing over the same grammar, and its one element holds the
 * settings: the controls write to it through UpDateCurrentOTFT and the getters read from it.
 * ExecuteOTFTProperties puts the source's settings in with the setters, runs Execute, and on OK
 * copies the result to the targets. The setters have to come before Execute, which fills the
 * controls from the element.
 */
#include "diagram/forms/otconfigdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <exception>

#include "diagram/canvas/drawing.h"
#include "diagram/elements/fact.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "ui/uiservices.h"

namespace {
// The wrapper takes whatever arguments a signal sends and drops them, so one form serves both
// clicked(bool) and idClicked(int). The callable is copied into the lambda and so outlives the
// connect call.
template <class F> auto GuardedSlot(F f)
{
    return [f](auto &&...) { Guarded(f); };
}

// Lays an element out again about its own centre.
void Relayout(TDFact &E)
{
    // The centre is read before the update, because new contents can change the element's size and
    // so shift its centre.
    const int cx = E.ElementCenterX(), cy = E.ElementCenterY();
    E.UpdateAllContents();
    E.MoveCenterTo(cx, cy);
}
} // namespace

TFormOTConfig::TFormOTConfig(TDrawing &Owner, TMG *AIG, TExpCache *AExpCache, const std::string &AFactName)
    : QDialog(&Owner), OwnerDrawing(Owner), IG(AIG), ExpCache(AExpCache), FactName(AFactName.substr(0, MaxOTFTName))
{
    setObjectName("FormOTConfig");
    setWindowTitle(QStringLiteral("OTFT Properties"));
    setToolTip(QStringLiteral("Change the object type / fact type properties."));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setProperty("helpContext", 2209);
    setFixedSize(239, 299);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 4);
    pnlView = new QWidget(this);
    pnlView->setObjectName("pnlView");
    pnlView->setFixedSize(239, 161);
    outer->addWidget(pnlView);

    auto *lower = new QHBoxLayout;
    lower->setContentsMargins(4, 0, 4, 0);
    outer->addLayout(lower, 1);
    auto *settings = new QVBoxLayout;
    lower->addLayout(settings, 1);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(4, 0, 4, 0);
    outer->addLayout(bottom);
    auto *expressions = new QGroupBox(QStringLiteral("&Expressions"), this);
    auto *ev = new QVBoxLayout(expressions);
    ev->setContentsMargins(6, 2, 6, 2);
    chkDisplayExpressions = new QCheckBox(QStringLiteral("Display expressions"), expressions);
    chkDisplayExpressions->setObjectName("chkDisplayExpressions");
    chkDisplayTuples = new QCheckBox(QStringLiteral("Display tupels"), expressions);
    chkDisplayTuples->setObjectName("chkDisplayTuples");
    ev->addWidget(chkDisplayExpressions);
    ev->addWidget(chkDisplayTuples);
    settings->addWidget(expressions);
    auto *position = new QGroupBox(QStringLiteral("Fact &name position"), this);
    position->setObjectName("rgFactNamePosition");
    auto *pv = new QHBoxLayout(position);
    pv->setContentsMargins(4, 0, 4, 0);
    rgFactNamePosition = new QButtonGroup(position);
    // The button ids 0, 1 and 2 are the element's NamePosition values for left, middle and right.
    // FormFromElement finds the button by that value and UpDateCurrentOTFT writes the id back, so
    // the order of the items matters.
    int id = 0;
    for (const char *item : {"Left ", "Middle ", "Right"}) {
        auto *r = new QRadioButton(QString::fromLatin1(item), position);
        rgFactNamePosition->addButton(r, id++);
        pv->addWidget(r);
    }
    bottom->addWidget(position);
    auto *buttons = new QVBoxLayout;
    lower->addLayout(buttons);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName("CancelBtn");
    btnDefaults = new QPushButton(QStringLiteral("&Default"), this);
    btnDefaults->setObjectName("btnDefaults");
    btnDefaults->setStatusTip(QStringLiteral("Reset settings to defaults"));
    for (QPushButton *b : {OKBtn, CancelBtn, btnDefaults}) {
        b->setFixedWidth(72);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    // ExecuteOTFTProperties takes 1 as OK. Cancel gives 2 and Escape gives QDialog's 0, so both
    // count as not confirmed.
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    connect(btnDefaults, &QPushButton::clicked, this, GuardedSlot([this] { btnDefaultsClick(); }));
    connect(chkDisplayExpressions, &QCheckBox::clicked, this, GuardedSlot([this] { UpDateCurrentOTFT(); }));
    connect(chkDisplayTuples, &QCheckBox::clicked, this, GuardedSlot([this] { UpDateCurrentOTFT(); }));
    connect(rgFactNamePosition, &QButtonGroup::idClicked, this, GuardedSlot([this] { UpDateCurrentOTFT(); }));

    // The picture: a drawing of the real grammar, shown only.
    Preview = new TDrawing(pnlView, pnlView->width(), pnlView->height(), false, IG, ExpCache);
    Preview->setObjectName("Preview");
    Preview->setGeometry(0, 0, pnlView->width(), pnlView->height());
    Preview->setEnabled(false);
    // The style is taken before the element is added, so the element is created against the
    // diagram's style and not the picture's initial one.
    TakeOwnerStyle();
    // Only fact type elements carry these settings.
    const int x = Preview->width() / 2, y = Preview->height() / 3;
    // A missing grammar, an unknown name or another kind leaves Element nil. The setters and
    // UpDateCurrentOTFT then do nothing, and the getters return false or 0.
    const TIntOFType *o = IG && IG->OFTypes ? IG->OFTypes->FindByName(FactName) : nullptr;
    if (o && (o->Kind == 1 || o->Kind == 2))
        Element = dynamic_cast<TDFact *>(Preview->AddOTFT(FactName, x, y, false));
    FormFromElement();

    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}

TFormOTConfig::~TFormOTConfig()
{
    // Element points into the picture, so it is cleared before the picture goes. Deleting Preview
    // here also takes it out of pnlView's children, so Qt does not delete it a second time.
    Element = nullptr;
    delete Preview;
    Preview = nullptr;
}

void TFormOTConfig::TakeOwnerStyle()
{
    Preview->Style.AssignStyle(OwnerDrawing.Style);
    // The line colour is one of the element's followed settings: the picture's style carries the
    // diagram's, so that following it there means following it in the diagram.
    Preview->Style.LineColour = OwnerDrawing.Style.LineColour;
}

void TFormOTConfig::FormFromElement()
{
    // While Ready is 0, UpDateCurrentOTFT returns at once, so a half-filled form cannot be written
    // back to the element.
    Ready = 0;
    if (Element) {
        chkDisplayExpressions->setChecked(Element->ShowExpressions);
        chkDisplayTuples->setChecked(Element->ShowTuples);
        // The group returns nil for an id it does not have; the checked button then stays as it
        // was.
        if (QAbstractButton *b = rgFactNamePosition->button(Element->NamePosition))
            b->setChecked(true);
    }
    Ready = 1;
}

// Writes all three settings whichever control was clicked, then lays the element out and repaints
// the picture.
void TFormOTConfig::UpDateCurrentOTFT()
{
    if (!Ready || !Element)
        return;
    Element->SetShowExpressions(chkDisplayExpressions->isChecked());
    Element->SetShowTuples(chkDisplayTuples->isChecked());
    const int pos = rgFactNamePosition->checkedId();
    // checkedId is -1 while no button is checked; the element then keeps its position. The range
    // test also keeps the cast to uint8_t from changing the value.
    if (pos >= 0 && pos <= 2)
        Element->SetNamePosition(uint8_t(pos));
    Relayout(*Element);
    Preview->update();
}

// The order matters: the element follows the style again, the controls are then read from it, and
// only then does UpDateCurrentOTFT run. Writing the controls back earlier would put the old
// settings over the defaults.
void TFormOTConfig::btnDefaultsClick()
{
    if (Element) {
        Element->SetFollowsExpressions(true);
        Element->SetFollowsTuples(true);
        Element->SetFollowsNamePosition(true);
        Element->SetFollowsLineColour(true);
    }
    TakeOwnerStyle();
    FormFromElement();
    UpDateCurrentOTFT();
}

int TFormOTConfig::Execute()
{
    // The constructor filled the controls before the caller used the setters, so they are read
    // from the element again; the update then lays the picture out with those settings.
    FormFromElement();
    UpDateCurrentOTFT();
    return exec();
}

bool TFormOTConfig::GetShowExpressions() const { return Element && Element->ShowExpressions; }
bool TFormOTConfig::GetShowTuples() const { return Element && Element->ShowTuples; }
uint8_t TFormOTConfig::GetNamePosition() const { return Element ? Element->NamePosition : 0; }
uint32_t TFormOTConfig::GetLineColour() const { return Element ? Element->LineColour : 0; }

void TFormOTConfig::SetShowExpressions(bool Value)
{
    if (Element)
        Element->SetShowExpressions(Value);
}

void TFormOTConfig::SetShowTuples(bool Value)
{
    if (Element)
        Element->SetShowTuples(Value);
}

void TFormOTConfig::SetNamePosition(uint8_t Value)
{
    if (Element)
        Element->SetNamePosition(Value);
}

void TFormOTConfig::SetLineColour(uint32_t Value)
{
    // No control shows the colour, so it travels through the dialog in the element alone and
    // UpDateCurrentOTFT leaves it as it is.
    if (Element)
        Element->SetLineColour(Value);
}

bool ExecuteOTFTProperties(TDrawing &Drawing, TDFact &Source, const std::vector<TDFact *> &Targets)
{
    // The dialog finds its element by name in a drawing of its own, so Source's current settings
    // have to be handed over one by one.
    TFormOTConfig dialog(Drawing, Drawing.Context.IG, Drawing.Context.ExpCache, Source.Name);
    dialog.SetShowExpressions(Source.ShowExpressions);
    dialog.SetShowTuples(Source.ShowTuples);
    dialog.SetNamePosition(Source.NamePosition);
    dialog.SetLineColour(Source.LineColour);
    if (dialog.Execute() != 1)
        return false;
    // Until here only the picture's element was changed, so a cancelled dialog leaves the targets
    // as they were. Picking "Right", for example, sets NamePosition 2 in the picture, and each
    // target receives that 2 here. Nil entries are skipped.
    for (TDFact *t : Targets) {
        if (!t)
            continue;
        t->SetShowExpressions(dialog.GetShowExpressions());
        t->SetShowTuples(dialog.GetShowTuples());
        t->SetNamePosition(dialog.GetNamePosition());
        t->SetLineColour(dialog.GetLineColour());
        Relayout(*t);
    }
    Drawing.update();
    return true;
}
