/*
 * Draws one expression of the open grammar as a tree of text boxes joined by arrows, each child
 * box standing under the role it fills in its parent. The Show methods and SetIG store a mode,
 * code, tuple and stack and call Rebuild, which frees the old boxes, fills new ones from the root
 * down through FillBox and then places them through LayBoxOut. Mode 0 shows a single box, mode 1
 * follows the codes in the stack, and mode 2 also reads labels and tuples from the population.
 * Position and Path in the build context are shared by the whole recursion, so roles must be
 * visited in part order.
 */
#include "expressions/forms/fexptree.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/mdbtable.h"
#include "expressions/forms/expedbx.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/valuetexts.h"
#include "ui/arrowbox.h"
#include "ui/resources.h"
#include "ui/uitext.h"

TFExpTree *FExpTree = nullptr;

TExpTreeOptions &ExpTreeOptions()
{
    static TExpTreeOptions options;
    return options;
}

namespace {

// One byte marks a null text, which is thereby distinct from an empty one.
constexpr const char *NullText = "\xFF";

// Window updates off for a scope, on again also after an exception.
class TUpdatesLock {
public:
    // The former state is kept so that locks can nest: Rebuild holds one while LayTreeOut and
    // CenterOn take their own, and only the outermost turns painting on again.
    explicit TUpdatesLock(QWidget *W) : w_(W), was_(W->updatesEnabled()) { w_->setUpdatesEnabled(false); }
    ~TUpdatesLock() { w_->setUpdatesEnabled(was_); }

private:
    QWidget *w_;
    bool was_;
};

} // namespace

TFExpTree::TFExpTree(QWidget *AOwner, TMG *AIG, TExpCache *AExpCache)
    : TFMDIChild(AOwner, WindowIDs::ExpTree), IG(AIG), ExpCache(AExpCache)
{
    setObjectName("FExpTree");
    setWindowTitle("Expression Tree Viewer");
    resize(520, 260);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pnlExpEditBoxes = new QWidget(this);
    pnlExpEditBoxes->setObjectName("pnlExpEditBoxes");
    layout->addWidget(pnlExpEditBoxes);
    auto *inner = new QVBoxLayout(pnlExpEditBoxes);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    pnlComment_Upper = new QWidget(pnlExpEditBoxes);
    pnlComment_Upper->setObjectName("pnlComment_Upper");
    auto *header = new QHBoxLayout(pnlComment_Upper);
    header->setContentsMargins(4, 2, 4, 2);
    lblComm1 = new QLabel(pnlComment_Upper);
    lblComm1->setObjectName("lblComm1");
    lblComm2 = new QLabel(pnlComment_Upper);
    lblComm2->setObjectName("lblComm2");
    lblComm2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(lblComm1, 1);
    header->addWidget(lblComm2);
    inner->addWidget(pnlComment_Upper);
    sbExpEditBoxes = new QScrollArea(pnlExpEditBoxes);
    sbExpEditBoxes->setObjectName("sbExpEditBoxes");
    sbContents = new QWidget;
    // The area has a fixed size whatever the tree needs, so a layout can grow to both sides of the
    // middle without resizing it.
    sbContents->setFixedSize(ScrollRange, ScrollRange);
    sbExpEditBoxes->setWidget(sbContents);
    sbExpEditBoxes->setWidgetResizable(false);
    sbExpEditBoxes->setBackgroundRole(QPalette::Base);
    inner->addWidget(sbExpEditBoxes, 1);
    // The tree is centred once the scroll box has its new size.
    sbExpEditBoxes->viewport()->installEventFilter(this);
    sbContents->setFont(ExpTreeOptions().ExpressionFont);

    pmExpEditBox = new QMenu(this);
    pmExpEditBox->setObjectName("pmExpEditBox");
    miCenterTree = pmExpEditBox->addAction("Center &Tree");
    miCenterTree->setObjectName("miCenterTree");
    miCenterExpression = pmExpEditBox->addAction("&Center Expression");
    miCenterExpression->setObjectName("miCenterExpression");
    miProperties = pmExpEditBox->addAction("&Properties...");
    miProperties->setObjectName("miProperties");
    miProperties->setShortcut(QKeySequence("Alt+Return"));
    connect(miCenterTree, &QAction::triggered, this, [this] { miCenterTreeClick(); });
    connect(miCenterExpression, &QAction::triggered, this, [this] { miCenterExpressionClick(); });
    connect(miProperties, &QAction::triggered, this, [this] { miPropertiesClick(); });
    sbContents->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sbContents, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { pmExpEditBox->popup(sbContents->mapToGlobal(P)); });
    FExpTree = this;
    Rebuild();
}

TFExpTree::~TFExpTree()
{
    // A later window may have taken over the global pointer, so it is cleared only when it still
    // refers to this one.
    if (FExpTree == this)
        FExpTree = nullptr;
    FreeTree();
}

void TFExpTree::FormCreate()
{
    SetSizeLimits(473, 0, 196, 0);
    if (IconResourceExists("ICO_EXPTREE"))
        setWindowIcon(LoadIconResource("ICO_EXPTREE"));
}

// Passing null is allowed and leaves an empty window with a notice. The old grammar is not freed
// here.
void TFExpTree::SetIG(TMG *AIG)
{
    IG = AIG;
    // The shown code and stack belong to the grammar that goes.
    Mode = 0;
    ExpCode = -1;
    TupleNo = -1;
    Stack.reset();
    Rebuild();
}

void TFExpTree::ShowExpression(int32_t Code)
{
    Mode = 0;
    ExpCode = Code;
    TupleNo = -1;
    Stack.reset();
    Rebuild();
}

// The shared pointer keeps the code stack alive for as long as it is shown, even if its other
// holders let go of it.
void TFExpTree::ShowSentence(int32_t Code, std::shared_ptr<const TExpCodeStack> AStack)
{
    Mode = 1;
    ExpCode = Code;
    TupleNo = -1;
    Stack = std::move(AStack);
    Rebuild();
}

void TFExpTree::ShowTupleSentence(int32_t Code, int32_t ATupleNo, std::shared_ptr<const TExpCodeStack> AStack)
{
    Mode = 2;
    ExpCode = Code;
    TupleNo = ATupleNo;
    Stack = std::move(AStack);
    Rebuild();
}

// The texts stay the same, so the boxes are kept; a new font or dot setting can change their
// widths, hence the new layout. The area's font is set first because the boxes copy it.
void TFExpTree::ApplyEnvironmentOptions()
{
    sbContents->setFont(ExpTreeOptions().ExpressionFont);
    for (Node &n : nodes_) {
        n.Box->setFont(sbContents->font());
        n.Box->SetSpacesAsDots(ExpTreeOptions().SpacesAsDots);
    }
    LayTreeOut();
}

void TFExpTree::miPropertiesClick()
{
    if (OnProperties)
        OnProperties();
}

// Root is reset along with the nodes, which is what makes LayTreeOut and the centring commands
// cope with an empty window.
void TFExpTree::FreeTree()
{
    for (Node &n : nodes_) {
        for (TArrowBox *a : n.Arrows)
            delete a;
        delete n.Box;
    }
    nodes_.clear();
    Root = nullptr;
}

void TFExpTree::Rebuild()
{
    TUpdatesLock lock(this);
    FreeTree();
    if (!IG) {
        lblComm1->setText("No IG active");
        lblComm2->setText(QString());
        return;
    }
    static const char *modeNames[3] = {"OTL", "LTL", "LL"};
    lblComm2->setText(modeNames[std::clamp(Mode, 0, 2)]);
    // The range is tested before the cast to 16 bits; otherwise 65536 would wrap to 0 and find a
    // different expression.
    TIntExpRel *exp = (ExpCode >= 0 && ExpCode <= 0xFFFF) ? IG->ExpRels->FindByCode(uint16_t(ExpCode)) : nullptr;
    if (!exp || (Mode != 0 && !Stack)) {
        lblComm1->setText("Nothing to display");
        return;
    }
    const bool star = (exp->Code & ExpCodeFactTypeBit) && exp->Derivable == 1;
    lblComm1->setText(ToQ(ExpCodeToText(exp->Code, star) + " (" + exp->OFType + ")"));
    BuildContext context;
    // An object type expression counts as its own ancestor from the start, so in mode 1 a
    // descendant that leads back to it is shown as recursive.
    if (!(exp->Code & ExpCodeFactTypeBit))
        context.Path.PushCode(exp->Code);
    Root = MakeBox();
    FillBox(Root, exp->Code, Mode == 2 ? TupleNo : -1, context);
    LayTreeOut();
}

TExpEditBox *TFExpTree::MakeBox()
{
    auto *box = new TExpEditBox(sbContents);
    box->SetBorderStyle(bsNone);
    box->setFont(sbContents->font());
    box->SetColor(sbContents->palette().color(QPalette::Base));
    box->SetColor2(Qt::red);
    box->ReadOnly = true;
    box->SetSpacesAsDots(ExpTreeOptions().SpacesAsDots);
    box->SetMaxLength(255);
    box->SetAutoSize(true);
    box->OwnsParts = false;
    box->setEnabled(false);
    // Disabled only against input: the text keeps its colour.
    QPalette pal = box->palette();
    pal.setColor(QPalette::WindowText, sbContents->palette().color(QPalette::Active, QPalette::WindowText));
    box->setPalette(pal);
    // A box stays hidden until LayBoxOut has given it a position.
    box->hide();
    nodes_.push_back(Node{box, {}, {}});
    return box;
}

// For boxes that must be in the tree: an unknown one throws, whereas FindNode returns null.
TFExpTree::Node &TFExpTree::NodeOf(TExpEditBox *Box)
{
    for (Node &n : nodes_)
        if (n.Box == Box)
            return n;
    throw std::logic_error("box not in the tree");
}

const TFExpTree::Node *TFExpTree::FindNode(const TExpEditBox *Box) const
{
    for (const Node &n : nodes_)
        if (n.Box == Box)
            return &n;
    return nullptr;
}

// Joins the parts into one text with a placeholder byte per known role, and adds one entry to
// partTexts and children for each placeholder. Role, " lives in ", role thus gives two
// placeholders and two entries in each list. A role without its own box still adds a null child,
// so index i means the same placeholder everywhere. Unknown roles become plain text and add no
// entry.
void TFExpTree::FillBox(TExpEditBox *Box, uint16_t Code, int32_t Tuple, BuildContext &Context)
{
    std::vector<TIntExpPart *> parts;
    {
        // The search runs to its end before any child is filled, so nested calls never work in the
        // middle of it.
        TMSearchObj search;
        while (TIntExpPart *part = IG->ExpParts->FindNextOfExpression(search, Code))
            parts.push_back(part);
    }
    if (parts.empty()) {
        Box->SetText("UNKNOWN");
        return;
    }
    std::string text;
    TStringList partTexts(false);
    std::vector<TExpEditBox *> children;
    auto setChildText = [](TExpEditBox *Child, const std::string &S) { Child->SetText(S); };
    for (TIntExpPart *part : parts) {
        if (part->Role == NullRoleNumber) {
            if (part->Text != NullText)
                text += part->Text;
            continue;
        }
        TIntRole *role = IG->Roles->FindByNumber(part->Role);
        TIntOFType *player = role ? IG->OFTypes->FindByName(role->PlayedByOT) : nullptr;
        if (!player) {
            text += "<UNKNOWN>";
            continue;
        }
        const bool lexical = player->Kind == 3;
        int32_t chosen = -1;
        TExpEditBox *child = nullptr;
        if (Mode == 1 && !lexical) {
            child = MakeBox();
            // Position moves on before each read and only for non-lexical roles, in depth-first
            // order. From position p, a first role takes p+1, a non-lexical role inside its
            // expression p+2, and the second role of the outer expression p+3.
            ++Context.Position;
            if (!Stack || Context.Position >= Stack->Count())
                setChildText(child, "UNKNOWN");
            else {
                const uint16_t x = Stack->Code(int16_t(Context.Position));
                chosen = x == NoExpCode ? -1 : x;
                // Path holds only the ancestors of this box. The code is popped after the child is
                // filled, so two siblings may use the same expression, while a box inside itself
                // ends the descent.
                if (Context.Path.ContainsCode(x))
                    setChildText(child, "(Recursive)");
                else {
                    Context.Path.PushCode(x);
                    FillBox(child, x, -1, Context);
                    Context.Path.PopCode();
                }
            }
        } else if (Mode == 2) {
            child = MakeBox();
            // Tuple is -1 when no row is known; then no cell is looked up and the child reads
            // UNKNOWN.
            TIntPopulationPart *cell =
                Tuple >= 0 ? IG->Population->FindByRoleAndTuple(role->RoleNo, uint16_t(Tuple)) : nullptr;
            if (lexical) {
                QPalette pal = child->palette();
                pal.setColor(QPalette::WindowText, QColor(0, 0, 128));
                pal.setColor(QPalette::Text, QColor(0, 0, 128));
                child->setPalette(pal);
                setChildText(child, cell && cell->Label != NullText ? cell->Label : "UNKNOWN");
            } else if (!cell)
                setChildText(child, "UNKNOWN");
            else {
                ++Context.Position;
                if (!Stack || Context.Position >= Stack->Count())
                    setChildText(child, "UNKNOWN");
                else {
                    const uint16_t x = Stack->Code(int16_t(Context.Position));
                    chosen = x == NoExpCode ? -1 : x;
                    // The cell's tuple number leads to the row that the child's own roles are read
                    // from. Path is not consulted in this mode, but every descent uses up a stack
                    // entry, so the depth cannot exceed the stack's count.
                    FillBox(child, x, cell->RefTupleNo, Context);
                }
            }
        }
        text += TExpEditBox::PlaceholderByte;
        partTexts.Add(IG->RoleReferenceText(*player, Code, chosen, role->RoleNo));
        children.push_back(child);
    }
    Box->SetParts(partTexts);
    Box->SetText(text.size() > 255 ? text.substr(0, 255) : text);
    // The node is looked up only after the recursion, because MakeBox adds to nodes_ and growth
    // could invalidate a reference taken earlier.
    Node &node = NodeOf(Box);
    node.Children = children;
    // Arrows gets the same length as Children, with null where there is no child box, since
    // LayBoxOut reads both with one index.
    node.Arrows.assign(children.size(), nullptr);
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i]) {
            auto *arrow = new TArrowBox(sbContents);
            arrow->hide();
            node.Arrows[i] = arrow;
        }
}

int TFExpTree::ClientWidth() const
{
    return sbExpEditBoxes->viewport()->width();
}

// The scroll position that shows the middle of the area: with a range of 1000 and a view 400 wide
// it would be 300.
int TFExpTree::BaseScroll() const
{
    return (ScrollRange - ClientWidth()) / 2;
}

void TFExpTree::LayTreeOut()
{
    if (!Root)
        return;
    TUpdatesLock lock(this);
    layers_.clear();
    sbExpEditBoxes->horizontalScrollBar()->setValue(BaseScroll());
    sbExpEditBoxes->verticalScrollBar()->setValue(0);
    // The root only starts in the middle; placing the children can shift it, so the finished tree
    // is centred afterwards.
    LayBoxOut(Root, (ClientWidth() - Root->width()) / 2, 0);
    miCenterTreeClick();
}

// Places the subtree from the leaves up. The layer at Depth holds the first free x for the
// children of boxes at that depth, starting at the area's left edge, so subtrees laid out later
// cannot overlap earlier ones in that row.
void TFExpTree::LayBoxOut(TExpEditBox *Box, int X, int Depth)
{
    // Positions in client coordinates at the base scroll position; the area's own are offset by it.
    const int base = BaseScroll();
    if (int(layers_.size()) <= Depth)
        layers_.emplace_back(int16_t(-base));
    const int gap = 2 * std::max(1, sbContents->font().pointSize());
    Node &node = NodeOf(Box);
    const int count = int(node.Children.size());
    for (int i = 0; i < count; ++i) {
        TExpEditBox *child = node.Children[size_t(i)];
        if (!child)
            continue;
        // The child wants to be centred under its placeholder but gives way to what is already in
        // the row. With X 100, placeholder at 40 and child width 60 it wants 110; if the row is
        // filled up to 150 it goes there.
        int x = std::max(X + Box->PlaceholderX(i) - child->width() / 2, int(layers_[size_t(Depth)].Width));
        // The middle child, index 1 of 2 or 3, pulls its parent along. In the example above X
        // becomes 150 + 30 - 40 = 140, which puts the placeholder over the child again.
        if (i == count / 2)
            X = x + child->width() / 2 - Box->PlaceholderX(i);
        LayBoxOut(child, x, Depth + 1);
        // The child's actual position is read back, because its own children may have moved it
        // away from x.
        layers_[size_t(Depth)].Width = int16_t(child->x() - base + child->width() + gap);
    }
    const int y = Depth * 2 * Box->height();
    Node &n = NodeOf(Box);
    // Arrows wait until all children are placed, since the middle child can still change X for
    // arrows of earlier ones.
    for (int i = 0; i < count; ++i) {
        TExpEditBox *child = n.Children[size_t(i)];
        if (!child || !n.Arrows[size_t(i)])
            continue;
        // With boxes 20 high, the root covers 11 to 31 and its arrow runs from 32 to the child's
        // top at 51.
        n.Arrows[size_t(i)]->SetArrow(base + X + Box->PlaceholderX(i), y + child->height() + 12,
                                      child->x() + child->width() / 2, child->y());
        n.Arrows[size_t(i)]->show();
    }
    Box->move(base + X, y + 11);
    Box->show();
}

// Without Any there is nothing to centre on and the base position is restored. Otherwise a box at
// 1000, 200 wide, in a view of 500 scrolls to 1000 - 150 = 850.
void TFExpTree::CenterOn(int Left, int Width, bool Any)
{
    TUpdatesLock lock(this);
    const int cw = ClientWidth();
    int pos = BaseScroll();
    if (Any)
        pos = Left - (cw - Width) / 2; // Left is in the area's coordinates
    sbExpEditBoxes->horizontalScrollBar()->setValue(pos);
}

// Centres the rectangle around all boxes, which for a lopsided tree differs from centring the
// root.
void TFExpTree::miCenterTreeClick()
{
    QRect u;
    for (const Node &n : nodes_)
        u = u.united(n.Box->geometry());
    CenterOn(u.left(), u.width(), !u.isEmpty());
}

void TFExpTree::miCenterExpressionClick()
{
    if (Root)
        CenterOn(Root->x(), Root->width(), true);
    else
        CenterOn(0, 0, false);
}

void TFExpTree::resizeEvent(QResizeEvent *E)
{
    TFMDIChild::resizeEvent(E);
    miCenterTreeClick();
}

bool TFExpTree::eventFilter(QObject *Watched, QEvent *E)
{
    // The event is only observed and still passed on, so the scroll area handles its resize as
    // usual.
    if (Watched == sbExpEditBoxes->viewport() && E->type() == QEvent::Resize)
        miCenterTreeClick();
    return TFMDIChild::eventFilter(Watched, E);
}

// Boxes come in order of creation: the root first and each parent before its children.
std::vector<TExpEditBox *> TFExpTree::Boxes() const
{
    std::vector<TExpEditBox *> out;
    for (const Node &n : nodes_)
        out.push_back(n.Box);
    return out;
}

// The result may contain nulls for roles without a box, and is empty for a box outside the tree.
std::vector<TExpEditBox *> TFExpTree::ChildrenOf(TExpEditBox *Box) const
{
    const Node *n = FindNode(Box);
    return n ? n->Children : std::vector<TExpEditBox *>();
}

std::vector<TArrowBox *> TFExpTree::Arrows() const
{
    std::vector<TArrowBox *> out;
    for (const Node &n : nodes_)
        for (TArrowBox *a : n.Arrows)
            if (a)
                out.push_back(a);
    return out;
}

std::string TFExpTree::BoxText(const TExpEditBox *Box)
{
    return Box->DisplayText();
}
