/*
 * Edits and draws one line of text in which each PlaceholderByte stands for a part whose wording
 * is kept in parts_. There are two kinds of position: text_ counts a placeholder as one byte,
 * while display_, the caret and the selection count every character of its part. NextPart walks
 * both in step, and CaretPosOfTextPos and TextPosOfCaretPos convert between them. An edit changes
 * text_ (and parts_), calls Changed to rebuild display_, and then places the caret through
 * SetCaretPosition. Key and mouse handlers set extendSelection_ beforehand, which decides whether
 * that call extends the selection or drops it.
 */
#include "expressions/forms/expedbx.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "platform/codepage.h"
#include "ui/uitext.h"

namespace {

constexpr int TextMargin = 3;
// Replaces blanks in what is drawn and measured; text_ and display_ keep their blanks.
constexpr char MiddleDot = '\xB7';

// The upper limit of 239 keeps the pattern wildcards 0xFA (250) and 0xFB (251) out of the text,
// and with them letters such as ü (252).
bool Typable(uint8_t B)
{
    return B == ' ' || (B >= 33 && B <= 239);
}

// Clipboard text as the system's bytes: only what could be typed.
std::string FilterTypable(const QString &Text)
{
    std::string r;
    // Goes by whole code points, so a character outside the 16-bit range is dropped as one unit.
    for (char32_t c : Text.toStdU32String()) {
        uint8_t b = 0;
        if (UnicodeToCp1252(c, b) && Typable(b))
            r += char(b);
    }
    return r;
}

} // namespace

TExpEditBox::TExpEditBox(QWidget *AOwner) : QWidget(AOwner)
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    setCursor(Qt::IBeamCursor);
    // Text arrives through keyPressEvent alone, which has no handling for input method
    // composition.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    caretHeight_ = 12;
    resize(121, 25);
    AdjustHeight();
    blink_ = new QTimer(this);
    // cursorFlashTime covers one full on-and-off period, so the caret toggles after half of it:
    // 1000 ms gives 500. The timer is started by focusInEvent.
    blink_->setInterval(QApplication::cursorFlashTime() > 0 ? QApplication::cursorFlashTime() / 2 : 500);
    connect(blink_, &QTimer::timeout, this, [this] {
        caretVisible_ = !caretVisible_;
        update();
    });
}

TExpEditBox::~TExpEditBox()
{
    if (OwnsParts)
        FreePartObjects();
}

// Entries are set to null after the delete, so a second call finds nothing left to free.
void TExpEditBox::FreePartObjects()
{
    for (int i = 0; i < parts_.Count(); ++i) {
        delete parts_.Objects(i);
        parts_.SetObject(i, nullptr);
    }
}

// ---- Text, parts and positions ---------------------------------------------------------------------

void TExpEditBox::SetText(const std::string &S)
{
    text_ = S;
    // With owned parts the list is emptied here, so SetParts has to follow SetText. Until then the
    // display stops at the first placeholder.
    if (OwnsParts) {
        FreePartObjects();
        parts_.Clear();
    }
    selAnchor_ = selEnd_ = -1;
    Changed();
    SetCaretPosition(0, true);
}

void TExpEditBox::SetParts(const TStringList &List)
{
    if (OwnsParts)
        FreePartObjects();
    parts_.Clear();
    // The object pointers are shared with List. With OwnsParts on, this box deletes them, so the
    // caller must not.
    for (int i = 0; i < List.Count(); ++i)
        parts_.AddObject(List.Strings(i), List.Objects(i));
    selAnchor_ = selEnd_ = -1;
    Changed();
    SetCaretPosition(0, true);
}

// Takes one placeholder or one literal run per call and moves all three counters on. With P as
// placeholder, the text "P has P" and the parts "John" and "a car" give the TextPos and DisplayPos
// pairs 1 and 4, 6 and 9, 7 and 14. Callers start with all counters at 0.
bool TExpEditBox::NextPart(int &TextPos, int &DisplayPos, int &PartIndex, std::string &Fragment, bool &IsPart) const
{
    Fragment.clear();
    IsPart = false;
    if (TextPos < 0 || TextPos >= int(text_.size()))
        return false;
    if (text_[size_t(TextPos)] == PlaceholderByte) {
        // A placeholder without a part ends the walk; the position past the end makes further
        // calls return false as well.
        if (PartIndex >= parts_.Count()) {
            TextPos = int(text_.size()) + 1;
            return false;
        }
        Fragment = parts_.Strings(PartIndex);
        IsPart = true;
        ++PartIndex;
        ++TextPos;
    } else {
        size_t end = text_.find(PlaceholderByte, size_t(TextPos));
        if (end == std::string::npos)
            end = text_.size();
        Fragment = text_.substr(size_t(TextPos), end - size_t(TextPos));
        TextPos = int(end);
    }
    DisplayPos += int(Fragment.size());
    return true;
}

// In "P has P" with John as first part, text position 3 lies in the run that starts at text 1 and
// display 4, which gives 4 + (3 - 1) = 6.
int TExpEditBox::CaretPosOfTextPos(int TextPos) const
{
    int t = 0, d = 0, part = 0;
    std::string fragment;
    bool isPart = false;
    TextPos = std::clamp(TextPos, 0, int(text_.size()));
    while (t < TextPos) {
        const int before = t, displayBefore = d;
        if (!NextPart(t, d, part, fragment, isPart))
            break;
        if (!isPart && t > TextPos) // inside a literal run
            return displayBefore + (TextPos - before);
    }
    return d;
}

// Caret 6 in "John has a car" counts 1 for the part and 2 for the blank and the h, giving 3. A
// caret inside John already gives 1, so converting there and back moves it to the part's end.
int TExpEditBox::TextPosOfCaretPos(int CaretPos) const
{
    int t = 0, d = 0, part = 0, count = 0;
    std::string fragment;
    bool isPart = false;
    for (;;) {
        const int before = t, displayBefore = d;
        if (!NextPart(t, d, part, fragment, isPart))
            break;
        if (displayBefore >= CaretPos)
            break;
        if (isPart)
            ++count; // its first character lies before the caret: the whole placeholder counts
        else
            count += std::min(t - before, CaretPos - displayBefore);
    }
    return count;
}

int TExpEditBox::PlaceholdersUpTo(int TextPos) const
{
    TextPos = std::clamp(TextPos, 0, int(text_.size()));
    return int(std::count(text_.begin(), text_.begin() + TextPos, PlaceholderByte));
}

// Any index outside the display, negative ones included, gives false, so callers can ask for the
// neighbours of the caret unchecked.
bool TExpEditBox::IsPlaceholderAtDisplay(int DisplayIndex) const
{
    int t = 0, d = 0, part = 0;
    std::string fragment;
    bool isPart = false;
    while (true) {
        const int displayBefore = d;
        if (!NextPart(t, d, part, fragment, isPart))
            return false;
        if (DisplayIndex >= displayBefore && DisplayIndex < d)
            return isPart;
    }
}

// ---- Selection -------------------------------------------------------------------------------------

int TExpEditBox::FirstSelectedTextPos() const
{
    // Text positions from 1, both ends included: selecting "has" in "John has a car" spans display
    // 5 to 8, so the first position is 3 and the last 5.
    return HasSelection() ? TextPosOfCaretPos(std::min(selAnchor_, selEnd_)) + 1 : -1;
}

int TExpEditBox::LastSelectedTextPos() const
{
    return HasSelection() ? TextPosOfCaretPos(std::max(selAnchor_, selEnd_)) : -1;
}

bool TExpEditBox::SelectionContainsPlaceholder() const
{
    if (!HasSelection())
        return false;
    return PlaceholdersUpTo(TextPosOfCaretPos(std::min(selAnchor_, selEnd_))) <
           PlaceholdersUpTo(TextPosOfCaretPos(std::max(selAnchor_, selEnd_)));
}

// Returns the raw bytes with placeholders; the clipboard methods take them out.
std::string TExpEditBox::SelectedText() const
{
    if (!HasSelection())
        return std::string();
    const int t1 = TextPosOfCaretPos(std::min(selAnchor_, selEnd_));
    const int t2 = TextPosOfCaretPos(std::max(selAnchor_, selEnd_));
    return text_.substr(size_t(t1), size_t(t2 - t1));
}

void TExpEditBox::Select(int Anchor, int End)
{
    // The old selection goes first, so that the second caret move anchors the new one at Anchor.
    selAnchor_ = selEnd_ = -1;
    SetCaretPosition(Anchor, true);
    extendSelection_ = true;
    SetCaretPosition(End, true);
    extendSelection_ = false;
}

// ---- Properties ------------------------------------------------------------------------------------

void TExpEditBox::SetHideSelection(bool Value)
{
    hideSelection_ = Value;
    update();
}

void TExpEditBox::SetBorderStyle(TFormBorderStyle Value)
{
    borderStyle_ = Value == bsNone ? bsNone : bsSingle;
    update();
}

void TExpEditBox::SetMaxLength(int Value)
{
    maxLength_ = std::max(Value, 0);
    if (int(text_.size()) > maxLength_) {
        text_.resize(size_t(maxLength_));
        Changed();
        SetCaretPosition(caretPos_, true);
    }
}

void TExpEditBox::SetAutoSize(bool Value)
{
    autoSize_ = Value;
    if (autoSize_)
        AdjustWidth();
    else {
        // AdjustWidth fixes minimum and maximum alike, so both must be released before a layout
        // can size the box again.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void TExpEditBox::SetColor(const QColor &Value)
{
    color_ = Value;
    update();
}

void TExpEditBox::SetColor2(const QColor &Value)
{
    color2_ = Value;
    update();
}

void TExpEditBox::SetSpacesAsDots(bool Value)
{
    spacesAsDots_ = Value;
    // A dot and a blank can differ in width, so the box is measured again.
    if (autoSize_)
        AdjustWidth();
    update();
}

// ---- Change, size and caret ------------------------------------------------------------------------

void TExpEditBox::Changed(bool Repaint)
{
    display_.clear();
    int t = 0, d = 0, part = 0;
    std::string fragment;
    bool isPart = false;
    while (NextPart(t, d, part, fragment, isPart))
        display_ += fragment;
    // Keeps the caret inside the new display until the caller places it with SetCaretPosition.
    if (caretPos_ > int(display_.size()))
        caretPos_ = int(display_.size());
    if (autoSize_)
        AdjustWidth();
    // repaint draws at once, update waits for the event loop; Type uses the latter.
    if (Repaint)
        repaint();
    else
        update();
    // Runs once display_ fits the new text, but before the caller has placed the caret.
    if (OnChange)
        OnChange(this);
}

QString TExpEditBox::Drawn() const
{
    // Display positions are used as indexes into the result, so it must hold one character for
    // each byte of display_.
    std::string s = display_;
    if (spacesAsDots_)
        std::replace(s.begin(), s.end(), ' ', MiddleDot);
    return ToQ(s);
}

int TExpEditBox::TextWidth(int Chars) const
{
    const QString s = Drawn();
    // Measures the whole prefix instead of adding up characters, so that drawing, caret and mouse
    // hits agree on the same x.
    return QFontMetrics(font()).horizontalAdvance(s.left(std::clamp(Chars, 0, int(s.size()))));
}

void TExpEditBox::AdjustWidth()
{
    // For a text of width T this makes both u and e in SetCaretPosition T + 1, so the scroll
    // offset comes out as 0.
    setFixedWidth(TextWidth(int(display_.size())) + 7);
}

void TExpEditBox::AdjustHeight()
{
    const int fontHeight = QFontMetrics(font()).height();
    const int systemHeight = QFontMetrics(QApplication::font()).height();
    // With a font height of 15 and a system font height of 16 this gives 15 / 4 + 15 + 4 = 22.
    setFixedHeight(std::min(systemHeight, fontHeight) / 4 + fontHeight + 4);
    caretHeight_ = fontHeight;
    if (autoSize_ && !display_.empty())
        AdjustWidth();
}

// Clamps the position, updates the selection, then scrolls so that the caret stays visible. Force
// is needed after a change of text, when the same number can belong to another place.
void TExpEditBox::SetCaretPosition(int Pos, bool Force)
{
    if (Pos == caretPos_ && !Force)
        return;
    const int length = int(display_.size());
    Pos = std::clamp(Pos, 0, length);
    if (extendSelection_) {
        // The anchor is the caret's old position, so this has to happen before caretPos_ is
        // overwritten.
        if (!HasSelection())
            selAnchor_ = caretPos_;
        if (Pos != selEnd_) {
            selEnd_ = Pos;
            update();
        }
    } else if (selAnchor_ >= 0 || selEnd_ >= 0) {
        selAnchor_ = selEnd_ = -1;
        update();
    }
    caretPos_ = Pos;

    const bool atEnd = Pos == length;
    const int x = TextWidth(Pos) + TextMargin;
    const int u = width() - 6;
    const int e = TextWidth(length) + 1;
    const int endX = u < e ? width() - 3 : TextWidth(length) + 4;
    const int oldOffset = scrollOffset_;
    // The offset is 0 or negative. In a box 121 wide with a text of 200, u is 115 and e is 201, so
    // the end gives -86. Moving back to a text width of 50 gives x = 53, left of the visible part,
    // and the offset becomes 3 - 53 = -50.
    if (atEnd || x >= u - scrollOffset_) {
        if (atEnd)
            scrollOffset_ = e < u ? 0 : u - e;
        else
            scrollOffset_ = std::max(u - x, u - e);
    }
    if (!atEnd && x <= TextMargin - scrollOffset_)
        scrollOffset_ = TextMargin - x;
    if (scrollOffset_ != oldOffset)
        update();
    if (atEnd)
        caretX_ = endX - 1;
    else if (x > endX)
        caretX_ = x + scrollOffset_ > endX ? endX - 1 : x + scrollOffset_;
    else if (x < TextMargin)
        caretX_ = TextMargin;
    else
        caretX_ = x + scrollOffset_;
    caretVisible_ = true;
    update();
    // The point is in the parent's coordinates, since the box's own x and y are added.
    if (isVisible() && isEnabled() && autoSize_)
        emit CaretMoved(QPoint(caretX_ + this->x(), this->y() + TextMargin));
}

// ---- Painting --------------------------------------------------------------------------------------

void TExpEditBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QRect r = rect();
    p.fillRect(r, color_);
    if (borderStyle_ == bsSingle) {
        p.setPen(Qt::black);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    const QRect clip = borderStyle_ == bsSingle ? r.adjusted(3, 1, -3, -1) : r.adjusted(3, 0, -3, 0);
    p.setClipRect(clip);
    p.setFont(font());
    const QFontMetrics fm(font());
    const QString drawn = Drawn();
    const int originX = scrollOffset_ + TextMargin;
    const int baseline = TextMargin + fm.ascent();
    const bool showSelection = HasSelection() && (hasFocus() || !hideSelection_);
    const int lo = std::min(selAnchor_, selEnd_), hi = std::max(selAnchor_, selEnd_);
    const QColor textColour = palette().color(QPalette::WindowText);

    // Runs of display characters alike in kind (literal or part) and selection.
    const int n = int(drawn.size());
    // Marks for each display character whether it belongs to a part, so that the loop below can
    // group them.
    std::vector<bool> isPart(size_t(n), false);
    {
        int t = 0, d = 0, part = 0;
        std::string fragment;
        bool ip = false;
        while (true) {
            const int before = d;
            if (!NextPart(t, d, part, fragment, ip))
                break;
            for (int i = before; i < d && i < n; ++i)
                isPart[size_t(i)] = ip;
        }
    }
    int i = 0;
    // Draws the longest stretch of equal kind and selection in one go, placed by TextWidth so that
    // it lines up with the caret.
    while (i < n) {
        const bool sel = showSelection && i >= lo && i < hi;
        int j = i + 1;
        while (j < n && isPart[size_t(j)] == isPart[size_t(i)] && (showSelection && j >= lo && j < hi) == sel)
            ++j;
        const int x1 = originX + TextWidth(i);
        const int x2 = originX + TextWidth(j);
        if (sel) {
            p.fillRect(QRect(x1, TextMargin, x2 - x1, fm.height()), palette().color(QPalette::Highlight));
            p.setPen(palette().color(QPalette::HighlightedText));
        } else {
            p.setPen(isPart[size_t(i)] ? color2_ : textColour);
        }
        p.drawText(x1, baseline, drawn.mid(i, j - i));
        i = j;
    }
    if (hasFocus() && caretVisible_) {
        // The caret may stand outside the text's clip area at the edges.
        p.setClipping(false);
        // 1 pixel for fonts of 9 points or less
        const double points =
            font().pointSizeF() > 0 ? font().pointSizeF() : font().pixelSize() * 72.0 / std::max(logicalDpiY(), 1);
        // A font of 12 pixels at 96 dpi has 12 * 72 / 96 = 9 points and gets 1 pixel.
        const int w = points <= 9 ? 1 : 2;
        p.fillRect(QRect(caretX_, TextMargin, w, caretHeight_), textColour);
    }
}

// ---- Focus and mouse -------------------------------------------------------------------------------

void TExpEditBox::focusInEvent(QFocusEvent *E)
{
    QWidget::focusInEvent(E);
    caretVisible_ = true;
    blink_->start();
    // Focus by keyboard or code starts at the beginning without a selection; after a click
    // mousePressEvent places the caret itself.
    if (E->reason() != Qt::MouseFocusReason) {
        selAnchor_ = selEnd_ = -1;
        SetCaretPosition(0, true);
    }
    update();
}

void TExpEditBox::focusOutEvent(QFocusEvent *E)
{
    QWidget::focusOutEvent(E);
    blink_->stop();
    caretVisible_ = false;
    update();
}

int TExpEditBox::CaretFromX(int X) const
{
    const int n = int(display_.size());
    const int originX = scrollOffset_ + TextMargin;
    int pos = n;
    for (int i = 0; i < n; ++i) {
        // A click counts as before a character when it lies left of the character's middle.
        const int middle = originX + (TextWidth(i) + TextWidth(i + 1)) / 2;
        if (middle > X) {
            pos = i;
            break;
        }
    }
    // The conversion there and back takes a hit inside a part to its end, so a click does not
    // leave the caret within one.
    return CaretPosOfTextPos(TextPosOfCaretPos(pos));
}

void TExpEditBox::mousePressEvent(QMouseEvent *E)
{
    if (E->button() != Qt::LeftButton || focusPolicy() == Qt::NoFocus || !isEnabled()) {
        QWidget::mousePressEvent(E);
        return;
    }
    // The grab keeps move events coming when the pointer leaves the box; the release or a double
    // click ends it.
    grabMouse();
    mouseSelecting_ = true;
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    // With Shift a click extends the selection from the old caret, otherwise it drops it.
    extendSelection_ = (E->modifiers() & Qt::ShiftModifier) != 0;
    SetCaretPosition(CaretFromX(int(E->position().x())), false);
}

void TExpEditBox::mouseMoveEvent(QMouseEvent *E)
{
    if (!mouseSelecting_)
        return;
    extendSelection_ = true;
    SetCaretPosition(CaretFromX(int(E->position().x())), false);
}

void TExpEditBox::mouseReleaseEvent(QMouseEvent *E)
{
    if (!mouseSelecting_)
        return;
    releaseMouse();
    // The caret moves before the flags are reset, or the end of a drag would drop the selection.
    SetCaretPosition(CaretFromX(int(E->position().x())), false);
    mouseSelecting_ = false;
    extendSelection_ = false;
}

void TExpEditBox::mouseDoubleClickEvent(QMouseEvent *E)
{
    const int n = int(text_.size());
    // Starts from the caret left by the first click. In "P has P" with the caret between h and a,
    // t is 3, l goes back to 2 and r on to 5, which selects "has". Right behind a part, the part
    // itself is selected.
    const int t = TextPosOfCaretPos(caretPos_);
    int l = t;
    while (l > 0 && text_[size_t(l - 1)] == ' ')
        --l;
    if (l > 0 && text_[size_t(l - 1)] == PlaceholderByte)
        --l;
    else
        while (l > 0 && text_[size_t(l - 1)] != ' ' && text_[size_t(l - 1)] != PlaceholderByte)
            --l;
    int r = t;
    if (r < n && text_[size_t(r)] == PlaceholderByte)
        ++r;
    else
        while (r < n && text_[size_t(r)] != ' ' && text_[size_t(r)] != PlaceholderByte)
            ++r;
    // Ends a drag still under way, so that the coming mouse release does not disturb the new
    // selection.
    if (mouseSelecting_) {
        releaseMouse();
        mouseSelecting_ = false;
    }
    Select(CaretPosOfTextPos(l), CaretPosOfTextPos(r));
    E->accept();
}

// ---- Keys and characters ---------------------------------------------------------------------------

void TExpEditBox::Beep()
{
    QApplication::beep();
}

void TExpEditBox::MoveLeft(bool Ctrl)
{
    // A part directly before the caret is crossed in one step even without Ctrl: from 14 in "John
    // has a car" the text position goes from 7 to 6 and the caret to 9.
    if (caretPos_ > 0 && (Ctrl || IsPlaceholderAtDisplay(caretPos_ - 1))) {
        int t = TextPosOfCaretPos(caretPos_);
        while (t > 0 && text_[size_t(t - 1)] == ' ')
            --t;
        if (t > 0 && text_[size_t(t - 1)] == PlaceholderByte)
            --t;
        else if (Ctrl)
            while (t > 0 && text_[size_t(t - 1)] != ' ' && text_[size_t(t - 1)] != PlaceholderByte)
                --t;
        SetCaretPosition(CaretPosOfTextPos(t), false);
    } else {
        // At the start this asks for -1, which SetCaretPosition clamps to 0 while still dropping a
        // selection.
        SetCaretPosition(caretPos_ - 1, false);
    }
}

void TExpEditBox::MoveRight(bool Ctrl)
{
    const int n = int(text_.size());
    if (Ctrl || IsPlaceholderAtDisplay(caretPos_) || IsPlaceholderAtDisplay(caretPos_ + 1)) {
        int t = TextPosOfCaretPos(caretPos_);
        while (t < n && text_[size_t(t)] == ' ')
            ++t;
        if (t < n && text_[size_t(t)] == PlaceholderByte) {
            ++t;
        } else {
            while (t < n && text_[size_t(t)] != ' ' && text_[size_t(t)] != PlaceholderByte)
                ++t;
            // Plain Ctrl goes on to the next word, while a growing selection stops at the word's
            // end: from caret 4 in "John has a car" that is 9 or 8.
            if (Ctrl && !extendSelection_)
                while (t < n && text_[size_t(t)] == ' ')
                    ++t;
        }
        SetCaretPosition(CaretPosOfTextPos(t), false);
    } else {
        SetCaretPosition(caretPos_ + 1, false);
    }
}

// Removes the byte and its list entry together, as the n-th placeholder belongs to the n-th part.
// The index has to be counted before the erase, and the caller must call Changed afterwards.
void TExpEditBox::DeletePlaceholder(int TextPos)
{
    // TextPos: the placeholder's text position (from 1).
    const int index = PlaceholdersUpTo(TextPos) - 1;
    if (index >= 0 && index < parts_.Count()) {
        if (OwnsParts)
            delete parts_.Objects(index);
        parts_.SetObject(index, nullptr);
        parts_.Delete(index);
    }
    text_.erase(size_t(TextPos - 1), 1);
}

void TExpEditBox::Backspace()
{
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    if (caretPos_ == 0)
        return;
    const int t = TextPosOfCaretPos(caretPos_);
    if (t <= 0)
        return;
    // t counts the bytes before the caret, so it is also the position from 1 of the byte to
    // delete.
    if (text_[size_t(t - 1)] == PlaceholderByte) {
        if (!MayDeleteExpParts) {
            Beep();
            return;
        }
        DeletePlaceholder(t);
    } else {
        text_.erase(size_t(t - 1), 1);
    }
    Changed();
    // To where the deleted unit stood (a placeholder is wider than one display position).
    SetCaretPosition(CaretPosOfTextPos(t - 1), true);
}

void TExpEditBox::DeleteForward()
{
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    const int t = TextPosOfCaretPos(caretPos_);
    if (t >= int(text_.size()))
        return;
    if (text_[size_t(t)] == PlaceholderByte) {
        if (!MayDeleteExpParts) {
            Beep();
            return;
        }
        // t is an index from 0, DeletePlaceholder counts from 1.
        DeletePlaceholder(t + 1);
    } else {
        text_.erase(size_t(t), 1);
    }
    Changed();
    SetCaretPosition(CaretPosOfTextPos(t), true);
}

// Returns false only when a placeholder in the selection may not be deleted; without a selection
// it returns true, so a paste can go on.
bool TExpEditBox::DeleteSelection()
{
    if (!HasSelection())
        return true;
    const int lo = std::min(selAnchor_, selEnd_), hi = std::max(selAnchor_, selEnd_);
    const int t1 = TextPosOfCaretPos(lo);
    int t2 = TextPosOfCaretPos(hi);
    if (!MayDeleteExpParts && PlaceholdersUpTo(t1) < PlaceholdersUpTo(t2)) {
        Beep();
        return false;
    }
    // Goes from the back so that an erase does not move positions still to be visited. For the
    // whole of "P has P", t2 falls from 7 to 5 and the erase below removes the remaining " has ".
    for (int p = t2; p > t1; --p)
        if (text_[size_t(p - 1)] == PlaceholderByte)
            DeletePlaceholder(p), --t2;
    text_.erase(size_t(t1), size_t(t2 - t1));
    selAnchor_ = selEnd_ = -1;
    Changed();
    SetCaretPosition(CaretPosOfTextPos(t1), true);
    return true;
}

void TExpEditBox::Type(char C)
{
    if (ReadOnly)
        return;
    if (HasSelection() && !DeleteSelection())
        return;
    const int t = TextPosOfCaretPos(caretPos_);
    if (t >= maxLength_)
        return;
    const bool overwrite = !InsertMode && t < int(text_.size());
    if (overwrite && text_[size_t(t)] == PlaceholderByte) {
        Beep(); // typing over a placeholder would leave its part without a role
        return;
    }
    if (!overwrite && int(text_.size()) >= maxLength_ && text_.back() == PlaceholderByte) {
        Beep(); // the cut to the maximum length would take a placeholder
        return;
    }
    if (overwrite)
        text_[size_t(t)] = C;
    else
        text_.insert(size_t(t), 1, C);
    // Inserting into a full text pushes its last character out: with a limit of 5, X typed after
    // the a of abcde gives aXbcd.
    if (int(text_.size()) > maxLength_)
        text_.resize(size_t(maxLength_));
    Changed(false);
    SetCaretPosition(CaretPosOfTextPos(t + 1), false);
}

void TExpEditBox::keyPressEvent(QKeyEvent *E)
{
    const Qt::KeyboardModifiers mods = E->modifiers();
    const bool shift = (mods & Qt::ShiftModifier) != 0;
    const bool ctrl = (mods & Qt::ControlModifier) != 0;
    const int key = E->key();
    // Shift extends the selection for the four moving keys alone; during a mouse drag it stays on
    // for other keys as well.
    extendSelection_ =
        mouseSelecting_ || (shift && (key == Qt::Key_End || key == Qt::Key_Home || key == Qt::Key_Left ||
                                      key == Qt::Key_Right));
    bool handled = true;
    switch (key) {
    case Qt::Key_Backspace:
        if (!ReadOnly)
            Backspace();
        break;
    case Qt::Key_End:
        SetCaretPosition(int(display_.size()), false);
        break;
    case Qt::Key_Home:
        SetCaretPosition(0, false);
        break;
    case Qt::Key_Left:
        MoveLeft(ctrl);
        break;
    case Qt::Key_Right:
        MoveRight(ctrl);
        break;
    case Qt::Key_Insert:
        if (shift)
            PasteFromClipboard();
        else if (ctrl)
            CopyToClipboard();
        else
            InsertMode = !InsertMode;
        break;
    case Qt::Key_Delete:
        if (shift)
            CutToClipboard();
        else if (!ReadOnly)
            DeleteForward();
        break;
    default:
        handled = false;
    }
    // Back to the mouse's state, so that a later caret move from elsewhere does not extend the
    // selection.
    extendSelection_ = mouseSelecting_;
    if (handled) {
        E->accept();
        return;
    }
    if (ctrl && (key == Qt::Key_X || key == Qt::Key_C || key == Qt::Key_V)) {
        if (key == Qt::Key_X)
            CutToClipboard();
        else if (key == Qt::Key_C)
            CopyToClipboard();
        else
            PasteFromClipboard();
        E->accept();
        return;
    }
    const QString typed = E->text();
    if (!typed.isEmpty() && !ctrl) {
        std::string bytes;
        bool any = false;
        for (char32_t c : typed.toStdU32String()) {
            uint8_t b = 0;
            if (!UnicodeToCp1252(c, b))
                continue;
            // Counts as handled without inserting anything, since a typed placeholder would have
            // no part in parts_.
            if (b == uint8_t(PlaceholderByte)) {
                any = true; // swallowed
                continue;
            }
            if (Typable(b)) {
                bytes += char(b);
                any = true;
            }
        }
        if (any) {
            for (char b : bytes)
                Type(b);
            E->accept();
            return;
        }
    }
    // Keys without a use here go to the base class, which lets the parent widget see them.
    QWidget::keyPressEvent(E);
}

// ---- Clipboard -------------------------------------------------------------------------------------

void TExpEditBox::CopyToClipboard()
{
    if (!HasSelection())
        return;
    std::string s = SelectedText();
    // A placeholder byte means nothing without its part, so only the literal text is copied.
    s.erase(std::remove(s.begin(), s.end(), PlaceholderByte), s.end());
    QApplication::clipboard()->setText(ToQ(s));
}

void TExpEditBox::CutToClipboard()
{
    if (!HasSelection() || ReadOnly)
        return;
    // The text is fetched before the deletion clears the selection, and reaches the clipboard only
    // if the deletion was allowed.
    std::string s = SelectedText();
    s.erase(std::remove(s.begin(), s.end(), PlaceholderByte), s.end());
    if (DeleteSelection())
        QApplication::clipboard()->setText(ToQ(s));
}

void TExpEditBox::PasteFromClipboard()
{
    if (ReadOnly)
        return;
    const QString clip = QApplication::clipboard()->text();
    // An empty clipboard leaves the selection as it is, because this test comes before the
    // deletion.
    if (clip.isEmpty())
        return;
    if (!DeleteSelection())
        return;
    // Only what could be typed: no control characters, placeholders, wildcards or null markers.
    std::string s = FilterTypable(clip);
    if (int(s.size()) > maxLength_)
        s.resize(size_t(maxLength_));
    const int t = TextPosOfCaretPos(caretPos_);
    // The cut to the maximum length takes text from the end, never a placeholder: the pasted text
    // is shortened instead.
    const std::string tail = text_.substr(size_t(t));
    // Shortens s until the cut at the end holds no placeholder. With a limit of 8, pasting xyz at
    // 2 into "abcdefP" would cut "fP", then with xy just "P"; with x everything fits and the
    // result is "abxcdefP".
    while (!s.empty() && int(t + s.size() + tail.size()) > maxLength_) {
        const size_t cut = t + s.size() + tail.size() - size_t(maxLength_);
        if (cut <= tail.size() && tail.find(PlaceholderByte, tail.size() - cut) == std::string::npos)
            break;
        s.pop_back();
    }
    text_.insert(size_t(t), s);
    if (int(text_.size()) > maxLength_)
        text_.resize(size_t(maxLength_));
    Changed();
    SetCaretPosition(CaretPosOfTextPos(t + int(s.size())), true);
}

void TExpEditBox::changeEvent(QEvent *E)
{
    QWidget::changeEvent(E);
    // Height, caret height and automatic width all depend on the font's measurements.
    if (E->type() == QEvent::FontChange)
        AdjustHeight();
}

// Finds the middle of a part, measured from the text's start without the scroll offset. If the
// text through the part is 40 wide and the part 20, the result is 40 + 2 - 10 = 32. An index
// without a placeholder or part gives 0.
int TExpEditBox::PlaceholderX(int Index) const
{
    // The placeholder's position in Text.
    int seen = -1;
    int pos = -1;
    for (int i = 0; i < int(text_.size()); ++i)
        if (text_[size_t(i)] == PlaceholderByte && ++seen == Index) {
            pos = i + 1;
            break;
        }
    if (pos < 0 || Index >= parts_.Count())
        return 0;
    const int through = CaretPosOfTextPos(pos);
    const QFontMetrics fm(font());
    std::string part = parts_.Strings(Index);
    // The part is measured as it is drawn, dots included, to agree with TextWidth.
    if (spacesAsDots_)
        std::replace(part.begin(), part.end(), ' ', MiddleDot);
    return TextWidth(through) + 1 + 1 - fm.horizontalAdvance(ToQ(part)) / 2;
}
