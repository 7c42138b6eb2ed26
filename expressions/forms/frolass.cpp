/*
 * Lets the user settle which candidate role the marked part of a sentence stands for. The
 * constructor builds the widgets, gathers the known sentences of the fact type, adds the current
 * sentence and then shows the first candidate. Stepping to another candidate stores its role
 * number in currentRole_ and repaints the known sentences. The delegate asks the dialog, stretch
 * by stretch while painting, whether to highlight, so no highlight state is kept in the items. An
 * item finds its expression code through an index into codes_ held in its item data, and its
 * sentence travels as raw bytes under SentenceRole.
 */
#include "expressions/forms/frolass.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "engine/collections.h"
#include "engine/mdblist.h"
#include "engine/services.h"
#include "expressions/expcache.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/valuetexts.h"
#include "ui/uitext.h"

namespace {

// Item data: the sentence as the system's bytes.
constexpr int SentenceRole = Qt::UserRole + 1;

// The Qt parent owns the frame, so callers keep a plain pointer and never delete it.
QFrame *Panel(QWidget *Parent, const char *Name)
{
    auto *f = new QFrame(Parent);
    f->setObjectName(QString::fromLatin1(Name));
    return f;
}

// A title panel: bold caption on the left.
QFrame *TitlePanel(QWidget *Parent, const char *Name, const char *Caption, QHBoxLayout *&Layout)
{
    QFrame *f = Panel(Parent, Name);
    f->setFrameShape(QFrame::Panel);
    f->setFrameShadow(QFrame::Raised);
    // Layout is handed back so that the caller can add more widgets. They land behind the stretch
    // added below, at the right edge. The constructor reuses one variable for its title panels, so
    // additions must come before the next call.
    Layout = new QHBoxLayout(f);
    Layout->setContentsMargins(4, 2, 4, 2);
    auto *l = new QLabel(QString::fromLatin1(Caption), f);
    l->setTextFormat(Qt::PlainText);
    Layout->addWidget(l);
    Layout->addStretch();
    return f;
}

QPlainTextEdit *Memo(QWidget *Parent, const char *Name)
{
    auto *m = new QPlainTextEdit(Parent);
    m->setObjectName(QString::fromLatin1(Name));
    m->setReadOnly(true);
    return m;
}

// Changes ASCII letters only, whatever the locale: 'b' (98) becomes 98 - 97 + 65 = 66, 'B'. Every
// other byte, the marker included, comes back unchanged.
char UpperAZ(char C)
{
    return (C >= 'a' && C <= 'z') ? char(C - 'a' + 'A') : C;
}

// Cut to 255 characters like every text of the system.
std::string Cut(std::string S)
{
    if (S.size() > 255)
        S.resize(255);
    return S;
}

} // namespace

// AMG, AExpCache and ACandidates are kept as references and must outlive the dialog; GetRoleNr
// reads the candidates anew on each call. The fact type name is cut to 60 bytes, and this
// shortened form is also the key for the search in CollectKnownExpressions.
TFRoleAssignment::TFRoleAssignment(QWidget *AOwner, TMG &AMG, TExpCache &AExpCache, const std::string &ExpressionText,
                                   uint16_t AExpCode, const std::string &AFactTypeName, const TCollection &ACandidates)
    : TFBasic(AOwner, WindowIDs::None), MG(AMG), ExpCache(AExpCache), expCode_(AExpCode),
      factTypeName_(AFactTypeName.substr(0, 60)), expressionText_(ExpressionText), candidates_(ACandidates)
{
    setObjectName(QStringLiteral("FRoleAssignment"));
    setWindowTitle(QStringLiteral("Match Role"));
    SetBorderIcons(0);
    // CustomizeWindowHint drops the default window decorations and leaves just the title, in
    // keeping with Close and reject doing nothing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(494, 352);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(4, 4, 4, 4);
    QHBoxLayout *titleLayout = nullptr;

    pnlNewExpression = Panel(this, "pnlNewExpression");
    auto *newLayout = new QVBoxLayout(pnlNewExpression);
    newLayout->setContentsMargins(0, 0, 0, 0);
    pnlTitle2 = TitlePanel(pnlNewExpression, "pnlTitle2", "Current Expression:", titleLayout);
    lblRoleNr = new QLabel(pnlTitle2);
    lblRoleNr->setObjectName(QStringLiteral("lblRoleNr"));
    lblRoleNr->setTextFormat(Qt::PlainText);
    QPalette red = lblRoleNr->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblRoleNr->setPalette(red);
    titleLayout->addWidget(lblRoleNr);
    lbNewExpression = new QListWidget(pnlNewExpression);
    lbNewExpression->setObjectName(QStringLiteral("lbNewExpression"));
    // Disabled because the sentence is only there to be read. The delegate sets its own black and
    // red pens, so the text is not greyed.
    lbNewExpression->setEnabled(false);
    // setItemDelegate does not take ownership; the delegate is freed because its constructor makes
    // the list its parent.
    lbNewExpression->setItemDelegate(new TRoleAssignmentDelegate(this, lbNewExpression));
    lbNewExpression->setFixedHeight(lbNewExpression->fontMetrics().height() + 10);
    newLayout->addWidget(pnlTitle2);
    newLayout->addWidget(lbNewExpression);
    main->addWidget(pnlNewExpression);

    pnlExistingExp = Panel(this, "pnlExistingExp");
    auto *existingLayout = new QVBoxLayout(pnlExistingExp);
    existingLayout->setContentsMargins(0, 0, 0, 0);
    pnlTitle1 = TitlePanel(pnlExistingExp, "pnlTitle1", "Known Expression(s):", titleLayout);
    pnlExps = Panel(pnlExistingExp, "pnlExps");
    auto *expsLayout = new QVBoxLayout(pnlExps);
    expsLayout->setContentsMargins(0, 0, 0, 0);
    lbExistingExpression = new QListWidget(pnlExps);
    lbExistingExpression->setObjectName(QStringLiteral("lbExistingExpression"));
    lbExistingExpression->setItemDelegate(new TRoleAssignmentDelegate(this, lbExistingExpression));
    // Shares the panel with the list above. CollectKnownExpressions shows one of the two and hides
    // the other.
    mNotFound = Memo(pnlExps, "mNotFound");
    expsLayout->addWidget(lbExistingExpression);
    expsLayout->addWidget(mNotFound);
    existingLayout->addWidget(pnlTitle1);
    existingLayout->addWidget(pnlExps, 1);
    // Spare height is split 3 to 2 between the known sentences and the remarks; the current
    // expression keeps its natural height.
    main->addWidget(pnlExistingExp, 3);

    pnlRoleInfo = Panel(this, "pnlRoleInfo");
    auto *infoLayout = new QVBoxLayout(pnlRoleInfo);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    pnlRoleInfoTop = TitlePanel(pnlRoleInfo, "pnlRoleInfoTop", "Remarks:", titleLayout);
    pnlRemarks = Panel(pnlRoleInfo, "pnlRemarks");
    auto *remarksLayout = new QVBoxLayout(pnlRemarks);
    remarksLayout->setContentsMargins(0, 0, 0, 0);
    mComment = Memo(pnlRemarks, "mComment");
    remarksLayout->addWidget(mComment);
    infoLayout->addWidget(pnlRoleInfoTop);
    infoLayout->addWidget(pnlRemarks, 1);
    main->addWidget(pnlRoleInfo, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnAccept = new QPushButton(QStringLiteral("&Accept"), this);
    btnAccept->setObjectName(QStringLiteral("btnAccept"));
    btnAccept->setDefault(true);
    btnNext = new QPushButton(QStringLiteral("&Next"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNew = new QPushButton(QStringLiteral("Ne&w"), this);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    buttons->addWidget(btnAccept);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnNew);
    main->addLayout(buttons);
    // The buttons call done directly, because the overridden reject would leave the dialog open.
    connect(btnAccept, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnNew, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });

    MinWidth = 494;
    MinHeight = 352;
    setMinimumSize(494, 352);

    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());

    // currentRole_ has no default value and StretchHighlighted compares against it, so it is set
    // before anything can be painted. GetRoleNr depends on currentIndex_, hence the order.
    currentIndex_ = 0;
    currentRole_ = GetRoleNr();
    CollectKnownExpressions();
    // With a single candidate, Next would only wrap round to the same role.
    btnNext->setEnabled(candidates_.Count() > 1);
    auto *item = new QListWidgetItem(ToQ(expressionText_));
    // The delegate splits the sentence at marker bytes, so it needs the unconverted bytes and not
    // the item's display text.
    item->setData(SentenceRole, QByteArray::fromStdString(expressionText_));
    lbNewExpression->addItem(item);
    DisplayCurrentRole(currentRole_);
}

TFRoleAssignment::~TFRoleAssignment() = default;

// An index outside the collection, as with an empty one, gives NullRoleNumber. The cast relies on
// the collection holding nothing but TRoleNrObj.
int32_t TFRoleAssignment::GetRoleNr() const
{
    if (currentIndex_ < 0 || currentIndex_ >= candidates_.Count())
        return NullRoleNumber;
    return static_cast<const TRoleNrObj *>(candidates_.Items(int16_t(currentIndex_)))->RoleNo;
}

// Walks the expression types of the fact type, with search carrying the position from one call to
// the next, and adds one list item per resolved population sentence.
void TFRoleAssignment::CollectKnownExpressions()
{
    TMSearchObj search;
    while (TIntExpRel *e = MG.ExpRels->FindNextOfOFType(search, factTypeName_)) {
        // The expression being qualified is no evidence for its own roles, so its sentences are
        // left out.
        if (e->Code == expCode_)
            continue;
        std::unique_ptr<TTupleNrStringList> texts = ExpCache.PopulationExpressionTextsMarked(e->Code);
        for (int i = 0; i < texts->Count(); ++i) {
            if (texts->Stack(i).Status != esResolved)
                continue;
            auto *item = new QListWidgetItem(ToQ(texts->Strings(i)));
            item->setData(SentenceRole, QByteArray::fromStdString(texts->Strings(i)));
            // The index is taken before the push_back and therefore names the entry added next:
            // the first sentence gets 0, the second 1. Sentences of the same expression type each
            // get an entry of their own.
            item->setData(Qt::UserRole, int(codes_.size()));
            codes_.push_back(std::make_unique<TExpCodeObj>(e->Code));
            lbExistingExpression->addItem(item);
        }
    }
    const bool any = lbExistingExpression->count() > 0;
    lbExistingExpression->setVisible(any);
    mNotFound->setVisible(!any);
    if (!any) {
        // The name goes in as data, never as a format.
        mNotFound->setPlainText(ToQ(Cut(" This is the first expression associated with '" + factTypeName_ + "'.")) +
                                "\n" + " Usually this is caused by a generalized structure." + "\n" +
                                " (Therefore no existing expressions can be displayed.)");
    }
}

// Goes from row to item to the index stored in it, and gives null if the row or the entry does not
// exist. The dialog owns the result; later growth of codes_ does not move it, since the vector
// holds pointers.
const TExpCodeObj *TFRoleAssignment::ExistingCode(int Row) const
{
    QListWidgetItem *item = lbExistingExpression->item(Row);
    if (!item)
        return nullptr;
    const int i = item->data(Qt::UserRole).toInt();
    return i >= 0 && i < int(codes_.size()) ? codes_[size_t(i)].get() : nullptr;
}

// The range check comes before the narrowing to uint8_t, which would turn 256 into 0 and find the
// wrong part. A part without a role never matches, even while currentRole_ is NullRoleNumber
// itself.
bool TFRoleAssignment::StretchHighlighted(int Row, int Number) const
{
    const TExpCodeObj *code = ExistingCode(Row);
    if (!code || Number < 0 || Number > 255)
        return false;
    TIntExpPart *part = MG.ExpParts->FindByPart(code->Code, uint8_t(Number));
    return part && part->Role != NullRoleNumber && part->Role == currentRole_;
}

// Makes RoleNo the role that StretchHighlighted compares with and rewrites the label and remarks.
// It does not repaint the known sentences; btnNextClick does that afterwards.
void TFRoleAssignment::DisplayCurrentRole(int32_t RoleNo)
{
    currentRole_ = RoleNo;
    const std::string roleText = RoleNumberToText(RoleNo);
    lblRoleNr->setText(RoleNo == NullRoleNumber ? QString() : ToQ("Role: " + roleText));

    QStringList lines;
    if (candidates_.Count() == 1) {
        lines << "Please confirm that the highlighted expression part in the current expression identifies the "
                 "same role as the highlighted expression part of the already known expression(s)."
              << "";
    } else {
        // Both names stay empty if the role number is not found, and the remark is then shown with
        // gaps.
        std::string player, factType;
        if (TIntRole *role = MG.Roles->FindByNumber(RoleNo)) {
            player = role->PlayedByOT;
            factType = role->PartOfFT;
        }
        lines << ToQ(Cut("The highlighted expression part in the current expression identifies role " + roleText +
                         " which is played by " + player + ". The object type / fact type " + factType +
                         " contains multiple roles played by " + player + "."))
              << "" << "Use the Next button to select the correct role.";
    }
    lines << "Select New if the highlighted expression part in the current expression identifies a new "
             "non-existing role.";
    mComment->setPlainText(lines.join('\n'));
    // Puts the cursor at the start so that a long remark is shown from its first line.
    mComment->moveCursor(QTextCursor::Start);
    mComment->ensureCursorVisible();
}

// Steps round in a circle: with three candidates the index runs 0, 1, 2 and back to 0.
void TFRoleAssignment::btnNextClick()
{
    ++currentIndex_;
    if (currentIndex_ >= candidates_.Count())
        currentIndex_ = 0;
    DisplayCurrentRole(GetRoleNr());
    // The items themselves have not changed, so the view would not repaint on its own. The current
    // expression needs no update, as its highlight lies in its markers.
    lbExistingExpression->viewport()->update();
}

// ---- Drawing ---------------------------------------------------------------------------------------

void TRoleAssignmentDelegate::paint(QPainter *Painter, const QStyleOptionViewItem &Option,
                                    const QModelIndex &Index) const
{
    // Draws the whole row without calling the base class, so selection and focus leave no trace.
    // The painter is shared with the view and must be restored at the end.
    Painter->save();
    Painter->fillRect(Option.rect, list_->palette().color(QPalette::Base));
    std::string s = Index.data(SentenceRole).toByteArray().toStdString();
    const bool current = list_ == form_->lbNewExpression;
    const TExpCodeObj *obj = current ? nullptr : form_->ExistingCode(Index.row());
    // A row without a code gets NoExpCode and is quoted like an object type expression. Otherwise
    // the top bit decides: 0x8003 is a fact type expression, 0x0003 is not.
    const uint16_t code = current ? form_->ExpCode() : (obj ? obj->Code : NoExpCode);
    const bool factType = code != NoExpCode && (code & 0x8000) != 0;

    // Quotes: a fact type expression in double quotes with its first letter upper-cased, an object
    // type expression in single quotes.
    const char quote = factType ? '"' : '\'';
    // Leading markers are skipped, so a sentence that opens with a marked stretch still gets its
    // capital. This must precede the quoting, or the quote would count as the first character.
    if (factType)
        for (char &c : s)
            if (c != MatchRoleMarker) {
                c = UpperAZ(c);
                break;
            }
    s = std::string(1, quote) + s + quote;

    const QFontMetrics fm(Option.font);
    int x = Option.rect.left() + 4;
    // Centres the text line: with a row height of 20, a font height of 14 and an ascent of 11 the
    // baseline lies 3 + 11 = 14 below the top.
    const int baseline = Option.rect.top() + (Option.rect.height() - fm.height()) / 2 + fm.ascent();
    Painter->setFont(Option.font);
    // Stretches between markers; numbered like expression parts: from 1, or from 0 when the
    // sentence (after the opening quote) begins with a marker.
    // In the current expression the stretches inside the markers (every second one) are red.
    int number = (s.size() > 1 && s[1] == MatchRoleMarker) ? 0 : 1;
    size_t from = 0;
    // With | for the marker, "The person |Jan| lives" in the current expression gives k = 0, 1, 2
    // and only Jan is red. In a known sentence those stretches are 1, 2, 3. If it begins "|Jan|
    // lives", the opening quote alone is stretch 0 and Jan is 1.
    for (int k = 0;; ++k) {
        size_t to = s.find(MatchRoleMarker, from);
        const std::string stretch = s.substr(from, to == std::string::npos ? std::string::npos : to - from);
        const bool red = current ? k % 2 == 1 : form_->StretchHighlighted(Index.row(), number);
        Painter->setPen(red ? QColor(Qt::red) : QColor(Qt::black));
        const QString q = ToQ(stretch);
        Painter->drawText(x, baseline, q);
        x += fm.horizontalAdvance(q);
        // Must leave before from is advanced: npos + 1 wraps to 0 and the loop would start over
        // without end.
        if (to == std::string::npos)
            break;
        from = to + 1;
        ++number;
    }
    Painter->restore();
}
