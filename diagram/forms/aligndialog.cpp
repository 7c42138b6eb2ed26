/*
 * Builds the modal alignment dialog and turns the chosen radio buttons into alignment codes.
 * Button ids, the order of the captions and the code tables are tied together by index, so an item
 * added or moved in one place has to change in the others too. ExecuteAlignDialog runs the whole
 * cycle: construct, wait for OK or Cancel, then read both codes.
 */
#include "diagram/forms/aligndialog.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

#include "diagram/core/selectedlist.h"

namespace {

// Ids count up from 0 in the order of Items, which is what the index methods return and accept.
// Items must not be empty, since button 0 is checked at the end.
QButtonGroup *RadioGroup(QWidget *Parent, QHBoxLayout *Row, const char *Name, const char *Caption,
                         std::initializer_list<const char *> Items)
{
    auto *box = new QGroupBox(QString::fromLatin1(Caption), Parent);
    box->setObjectName(QString::fromLatin1(Name));
    auto *layout = new QVBoxLayout(box);
    auto *group = new QButtonGroup(box);
    group->setObjectName(QString::fromLatin1(Name));
    int id = 0;
    for (const char *item : Items) {
        auto *b = new QRadioButton(QString::fromLatin1(item), box);
        layout->addWidget(b);
        group->addButton(b, id++);
    }
    group->button(0)->setChecked(true);
    Row->addWidget(box);
    return group;
}

} // namespace

TFAlignDialog::TFAlignDialog(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName("FAlignDialog");
    setWindowTitle(QStringLiteral("Alignment"));
    setProperty("helpContext", 2204);
    auto *main = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    rgHorizontal = RadioGroup(this, row, "rgHorizontal", "Horizontal",
                              {"&No change", "&Left sides", "&Centers", "&Right sides", "&Space equally"});
    // The mnemonic letters differ from those of the horizontal group, so each Alt key picks one
    // button in the whole dialog.
    rgVertical = RadioGroup(this, row, "rgVertical", "Vertical",
                            {"N&o change", "&Tops", "C&enters", "&Bottoms", "Sp&ace equally"});
    main->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName("btnCancel");
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    main->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TFAlignDialog::HorizontalIndex() const { return rgHorizontal->checkedId(); }
int TFAlignDialog::VerticalIndex() const { return rgVertical->checkedId(); }

// An index outside 0 to 4 has no button and leaves the choice as it was.
void TFAlignDialog::SetHorizontalIndex(int Index)
{
    if (QAbstractButton *b = rgHorizontal->button(Index))
        b->setChecked(true);
}

void TFAlignDialog::SetVerticalIndex(int Index)
{
    if (QAbstractButton *b = rgVertical->button(Index))
        b->setChecked(true);
}

uint8_t TFAlignDialog::HorizontalCodeOf(int Index)
{
    static const uint8_t codes[] = {acNone, acLeft, acCenters, acRight, acSpace};
    return Index >= 0 && Index < 5 ? codes[Index] : acNone;
}

// Index 3 gives acBottoms; an index off the table, such as the -1 of a group with nothing checked,
// gives acNone.
uint8_t TFAlignDialog::VerticalCodeOf(int Index)
{
    static const uint8_t codes[] = {acNone, acTops, acCenters, acBottoms, acSpace};
    return Index >= 0 && Index < 5 ? codes[Index] : acNone;
}

bool ExecuteAlignDialog(QWidget *AOwner, uint8_t &Horizontal, uint8_t &Vertical)
{
    auto dlg = std::make_unique<TFAlignDialog>(AOwner);
    if (dlg->exec() != QDialog::Accepted)
        return false;
    Horizontal = dlg->HorizontalCode();
    Vertical = dlg->VerticalCode();
    return true;
}
