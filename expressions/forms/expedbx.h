#pragma once
// The single-line expression editor. Its text holds one byte 254 per role placeholder; each
// placeholder is shown as its part text (for example "<Person>") in its own colour and behaves as
// one unit: the caret jumps over it, a selection takes it whole or not at all, and it is deleted
// only when MayDeleteExpParts is set.
//
// Two kinds of positions: a text position counts bytes of Text (a placeholder is one byte, 1 is
// the first byte); a caret position counts characters of DisplayText (0 is before the first). A
// placeholder without a part text ends the display. Text is Windows-1252 inside; it becomes Unicode
// only where it is drawn or crosses the clipboard.
#include <QColor>
#include <QWidget>
#include <functional>
#include <string>

#include "platform/stringlist.h"
#include "ui/tinycap.h"

class QTimer;

class TExpEditBox : public QWidget {
    Q_OBJECT
public:
    static constexpr char PlaceholderByte = '\xFE';

    explicit TExpEditBox(QWidget *AOwner = nullptr);
    // Frees the part objects when OwnsParts.
    ~TExpEditBox() override;

    const std::string &Text() const { return text_; }
    // Text := S (the part list stays unless OwnsParts, which frees the part objects and clears it);
    // caret to the start.
    void SetText(const std::string &S);
    // The part list takes List's strings and objects (freeing the old objects when OwnsParts); caret
    // to the start.
    void SetParts(const TStringList &List);
    const TStringList &Parts() const { return parts_; }
    void Clear() { SetText(std::string()); }
    const std::string &DisplayText() const { return display_; }

    // The display tokenizer: at a placeholder its part text (IsPart; with no part left TextPos
    // jumps past the end), otherwise the literal run up to the next placeholder or the end. False
    // when TextPos is past the end.
    bool NextPart(int &TextPos, int &DisplayPos, int &PartIndex, std::string &Fragment, bool &IsPart) const;

    int CaretPos() const { return caretPos_; }
    void SetCaretPosition(int Pos, bool Force);

    int CaretPosOfTextPos(int TextPos) const;
    int TextPosOfCaretPos(int CaretPos) const;
    int PlaceholdersUpTo(int TextPos) const;

    bool HasSelection() const { return selAnchor_ >= 0 && selEnd_ >= 0 && selAnchor_ != selEnd_; }
    int SelAnchor() const { return selAnchor_; }
    int SelEnd() const { return selEnd_; }
    // First and last selected text position, -1 without a selection.
    int FirstSelectedTextPos() const;
    int LastSelectedTextPos() const;
    bool SelectionContainsPlaceholder() const;
    // The selected bytes of Text, placeholders included.
    std::string SelectedText() const;
    // Selects between two caret positions (as the mouse would).
    void Select(int Anchor, int End);

    // x offset of the middle of placeholder Index (from 0) inside the box.
    int PlaceholderX(int Index) const;

    bool MayDeleteExpParts = false;
    bool InsertMode = true;
    bool OwnsParts = false;
    bool ReadOnly = false;
    bool HideSelection() const { return hideSelection_; }
    void SetHideSelection(bool Value);
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle Value);
    int MaxLength() const { return maxLength_; }
    // Cuts Text when it is longer.
    void SetMaxLength(int Value);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool Value);
    QColor Color() const { return color_; }
    void SetColor(const QColor &Value);
    QColor Color2() const { return color2_; }
    void SetColor2(const QColor &Value);
    bool SpacesAsDots() const { return spacesAsDots_; }
    void SetSpacesAsDots(bool Value);
    int ScrollOffset() const { return scrollOffset_; }
    int CaretHeight() const { return caretHeight_; }

    // After every change of text or parts.
    std::function<void(TExpEditBox *)> OnChange;

    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    // Deletes the selected range; false (with a beep) when it holds a placeholder that may not go.
    bool DeleteSelection();

signals:
    // The caret moved; Point is the caret in the coordinates of the box's parent (sent while the
    // box is visible, enabled and sizes itself).
    void CaretMoved(QPoint Point);

protected:
    void paintEvent(QPaintEvent *E) override;
    void keyPressEvent(QKeyEvent *E) override;
    void mousePressEvent(QMouseEvent *E) override;
    void mouseMoveEvent(QMouseEvent *E) override;
    void mouseReleaseEvent(QMouseEvent *E) override;
    void mouseDoubleClickEvent(QMouseEvent *E) override;
    void focusInEvent(QFocusEvent *E) override;
    void focusOutEvent(QFocusEvent *E) override;
    void changeEvent(QEvent *E) override;

private:
    void Changed(bool Repaint = true);
    void AdjustHeight();
    void AdjustWidth();
    // The display as drawn (blanks as dots when asked), in Unicode.
    QString Drawn() const;
    int TextWidth(int Chars) const;
    int CaretFromX(int X) const;
    void Type(char C);
    void Backspace();
    void DeleteForward();
    void MoveLeft(bool Ctrl);
    void MoveRight(bool Ctrl);
    void Beep();
    bool IsPlaceholderAtDisplay(int DisplayIndex) const;
    void FreePartObjects();
    void DeletePlaceholder(int TextPos);

    std::string text_;
    TStringList parts_;
    std::string display_;
    int caretPos_ = 0;
    int selAnchor_ = -1;
    int selEnd_ = -1;
    bool hideSelection_ = true;
    TFormBorderStyle borderStyle_ = bsSingle;
    int maxLength_ = 255;
    bool autoSize_ = true;
    QColor color_ = Qt::white;
    QColor color2_ = Qt::blue;
    bool spacesAsDots_ = false;
    int scrollOffset_ = 0;
    bool mouseSelecting_ = false;
    bool extendSelection_ = false;
    int caretHeight_ = 12;
    int caretX_ = 3;
    bool caretVisible_ = false;
    QTimer *blink_ = nullptr;
};
