#pragma once
// The expression tree: an MDI child that draws the substitution structure of one expression type,
// one of its sentences or one population sentence as a tree of expression boxes joined by arrows.
// Each placeholder of a box stands on top of the box of the object type expression (or label value)
// that fills it.
#include <QFont>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "expressions/expcodes.h"
#include "ui/fchild.h"

class QLabel;
class QMenu;
class QAction;
class QScrollArea;
class QWidget;
class TArrowBox;
class TExpCache;
class TExpEditBox;
class TMG;

// One 16-bit x position per depth of a tree layout.
class TLayerWidthObj : public TObject {
public:
    explicit TLayerWidthObj(int16_t AWidth) : Width(AWidth) {}
    int16_t Width;
};

// What the expression tree reads of the environment options; the shell sets them from its
// configuration, the defaults are the configuration's own.
struct TExpTreeOptions {
    QFont ExpressionFont = QFont("Fixedsys", 9);
    bool SpacesAsDots = true;
};
TExpTreeOptions &ExpTreeOptions();

class TFExpTree;
// The one expression tree window, nil while none exists.
extern TFExpTree *FExpTree;

class TFExpTree : public TFMDIChild {
    Q_OBJECT
public:
    static constexpr int ScrollRange = 5000;

    // Use TFBasic::Create<TFExpTree>(AOwner, IG, ExpCache).
    TFExpTree(QWidget *AOwner, TMG *AIG, TExpCache *AExpCache);
    ~TFExpTree() override;

    QWidget *pnlExpEditBoxes;
    QWidget *pnlComment_Upper;
    QLabel *lblComm1; // left part of the header
    QLabel *lblComm2; // right part of the header
    QScrollArea *sbExpEditBoxes;
    QWidget *sbContents; // the 5000 by 5000 pixel area inside the scroll box
    QMenu *pmExpEditBox;
    QAction *miCenterTree;
    QAction *miCenterExpression;
    QAction *miProperties;

    TMG *IG = nullptr;             // borrowed
    TExpCache *ExpCache = nullptr; // borrowed
    int Mode = 0;                  // 0 OTL, 1 LTL, 2 LL
    int32_t ExpCode = -1;
    int32_t TupleNo = -1;
    // The code stack of the shown sentence. A share of the cache's stack, so that it stays valid
    // when the cache drops its texts.
    std::shared_ptr<const TExpCodeStack> Stack;
    TExpEditBox *Root = nullptr;

    void SetIG(TMG *AIG);
    void ShowExpression(int32_t Code);
    void ShowSentence(int32_t Code, std::shared_ptr<const TExpCodeStack> AStack);
    void ShowTupleSentence(int32_t Code, int32_t ATupleNo, std::shared_ptr<const TExpCodeStack> AStack);
    void ApplyEnvironmentOptions();

    void miCenterTreeClick();
    void miCenterExpressionClick();
    // Opens the environment options dialog on its "Tasks" tab; set by the shell.
    void miPropertiesClick();
    static inline std::function<void()> OnProperties;

    // Every box of the tree, the root first (depth first, left to right).
    std::vector<TExpEditBox *> Boxes() const;
    // The children under the placeholders of Box: one entry per placeholder, nil without a child.
    std::vector<TExpEditBox *> ChildrenOf(TExpEditBox *Box) const;
    std::vector<TArrowBox *> Arrows() const;
    // The display text of a box: its literal text with the placeholders' texts in place.
    static std::string BoxText(const TExpEditBox *Box);

protected:
    void FormCreate() override;
    void resizeEvent(QResizeEvent *E) override;
    bool eventFilter(QObject *Watched, QEvent *E) override;

private:
    struct Node {
        TExpEditBox *Box;
        std::vector<TExpEditBox *> Children; // per placeholder
        std::vector<TArrowBox *> Arrows;     // per placeholder
    };
    struct BuildContext {
        TExpCodeStack Path;
        int Position = -1;
    };
    void Rebuild();
    void FreeTree();
    TExpEditBox *MakeBox();
    Node &NodeOf(TExpEditBox *Box);
    const Node *FindNode(const TExpEditBox *Box) const;
    void FillBox(TExpEditBox *Box, uint16_t Code, int32_t Tuple, BuildContext &Context);
    void LayTreeOut();
    void LayBoxOut(TExpEditBox *Box, int X, int Depth);
    void CenterOn(int Left, int Width, bool Any);
    int ClientWidth() const;
    int BaseScroll() const;

    std::vector<Node> nodes_;
    std::vector<TLayerWidthObj> layers_;
};
