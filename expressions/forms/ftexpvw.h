#pragma once
// The tiny expression viewer: a stay-on-top tool window that repeats the IG viewer's list of object
// types and fact types with the same filters and pictures. Its menu forwards every command to the
// IG viewer; it keeps only copies of the viewer's filter flags.
#include <string>
#include <utility>
#include <vector>

#include "ui/tinycap.h"

class QAction;
class QListWidget;
class QMenu;
class QWidget;
class TOTFTypeCodeObj;
class TSearchListBox;

// The IG viewer's drawing of OTFT lines on List (OwnerDrawn False: the list's own drawing), with a
// fixed item height.
void InstallOTFTDrawing(QListWidget *List, bool OwnerDrawn, int ItemHeight);
int OTFTDrawingItemHeight(QListWidget *List);
bool OTFTDrawingOwnerDrawn(QListWidget *List);

class TFTinyExpressionViewer;
// The one tiny viewer, nil while none exists.
extern TFTinyExpressionViewer *FTinyExpressionViewer;

class TFTinyExpressionViewer : public TTinyCaptionBox {
    Q_OBJECT
public:
    // Use TFBasic::Create<TFTinyExpressionViewer>(AOwner).
    explicit TFTinyExpressionViewer(QWidget *AOwner);
    ~TFTinyExpressionViewer() override;

    QWidget *PanelRoll_UpAndDown;
    TSearchListBox *lbOTFTs;
    QMenu *pmOTFTs;
    QAction *miShowAll, *miShowLabelTypes, *miShowFacttypes, *miShowNomFacttypes, *miShowIndicators;

    // Copies of the IG viewer's flags.
    bool ShowOTFTsOnIGD = true, ShowLabelTypes = true, ShowFactTypes = true, ShowNomFactTypes = true;
    bool ShowIndicators = true;

    // The IG viewer's lines (names and their kind objects, which stay the viewer's).
    void SetItems(const std::vector<std::pair<std::string, const TOTFTypeCodeObj *>> &Items);
    void SetDragEnabled(bool Value);
    void SetMultiSelect(bool Value);
    void SetItemHeight(int Height);

    void miShowAllClick();
    void miShowLabelTypesClick();
    void miShowFacttypesClick();
    void miShowNomFacttypesClick();
    void miShowIndicatorsClick();

protected:
    void FormCreate() override;
};
