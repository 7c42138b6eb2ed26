#include "interpreter/childform.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "engine/mdbtable.h"
#include "engine/mdbview.h"
#include "interpreter/mainform.h"
#include "interpreter/mdbctrls.h"
#include "ui/uitext.h"

TChildForm::TChildForm(QWidget *AOwner, QPushButton *AButton, TMDataBase *ADatabase, TMTable *ATable,
                       std::unique_ptr<TMTableView> AView)
    : TFMDIChild(AOwner, WindowIDs::None), button_(AButton), database_(ADatabase), table_(ATable),
      view_(std::move(AView))
{
    SetBorderIcons(biSystemMenu | biMinimize);
    setWindowTitle(ToQ(table_->Name));
    resize(285, 282);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    nav_ = new TMDBNav(this);
    nav_->SetButtonHeight(19);
    nav_->SetVisibleButtons(NavigateButton(nbFirst) | NavigateButton(nbPrior) | NavigateButton(nbNext) |
                            NavigateButton(nbLast));
    nav_->OnNotify = [this](TMDBNav *, TMDBNavBtn Button) {
        switch (Button) {
        case nbNavFirst:
            view_->First();
            break;
        case nbNavPrior:
            view_->Prior();
            break;
        case nbNavNext:
            view_->Next();
            break;
        case nbNavLast:
            view_->Last();
            break;
        default:
            break;
        }
    };
    grid_ = new TMDBGrid(this);
    grid_->ReadOnly = true;
    layout->addWidget(nav_);
    layout->addWidget(grid_, 1);
    nav_->SetTable(view_.get());
    grid_->SetTable(view_.get());
}

TChildForm::~TChildForm()
{
    grid_->SetTable(nullptr);
    nav_->SetTable(nullptr);
    view_.reset();
    if (auto *button = qobject_cast<TFormBitBtn *>(button_.data()))
        if (button->ChildForm == this)
            button->ChildForm = nullptr;
}

bool TChildForm::IsEditing() const { return view_ && (view_->State & (vsEditing | vsInserting)); }
