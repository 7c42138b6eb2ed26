#pragma once
// List boxes: one whose horizontal extent follows its widest item, one with type-ahead search, and
// an owner-drawn list with its own horizontal scrolling and a status line.
#include <QFrame>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <functional>
#include <string>

class QLabel;
class QScrollBar;

// Horizontal extent follows the widest item; one tab stop at 32 dialog units.
class THListbox : public QListWidget {
    Q_OBJECT
public:
    explicit THListbox(QWidget *AOwner = nullptr);

    int MaxExtent = 0;
    bool TrackExtent = true;

    int AddString(const std::string &S);
    void InsertString(int Index, const std::string &S);
    void DeleteString(int Index);
    void ClearStrings();
    std::string String(int Index) const;
    // The item's width: its tabbed text extent plus the width of "x".
    int ItemExtent(const QString &Text) const;
    // Measures every item again.
    void RecalcExtent();

private:
    void Widen(const QString &Text);
    void SetHorizontalExtent(int Extent);
};

// Type-ahead search: typed letters select the first item that starts with them (letters a to z
// compared as capitals).
class TSearchListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TSearchListBox(QWidget *AOwner = nullptr);

    std::string SearchText;
    // The list's click event: a selection changed by the mouse or the arrow keys, or by the search.
    std::function<void()> OnClick;

    void AddString(const std::string &S);
    // Searches T from index K (below 0 counts as 0); selects the item found and raises the click
    // event when it is not already selected. T is emptied when nothing is found.
    bool Search(std::string &T, int K);
    // A key as typed; true when the search consumed it.
    bool SearchKey(char C);

protected:
    void keyPressEvent(QKeyEvent *E) override;

private:
    void SelectionChangedByUser();
    bool searching_ = false;
};

// The inner list of TMultiScrollListBox; can ignore the mouse (the wheel still scrolls).
class TMSListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TMSListBox(QWidget *AOwner = nullptr);
    bool MouseDisabled = false;

protected:
    bool viewportEvent(QEvent *E) override;
};

class TMultiScrollListBox : public QFrame {
    Q_OBJECT
public:
    explicit TMultiScrollListBox(QWidget *AOwner = nullptr);

    TMSListBox *ListBox() const { return list_; }
    bool StatusShowPosition() const { return showPosition_; }
    bool StatusShowInfo1() const { return showInfo1_; }
    bool StatusShowInfo2() const { return showInfo2_; }
    int StatusWidth() const { return statusWidth_; }
    int Margin() const { return margin_; }
    void SetStatusShowPosition(bool Value);
    void SetStatusShowInfo1(bool Value);
    void SetStatusShowInfo2(bool Value);
    void SetStatusWidth(int Value);
    void SetMargin(int Value);
    void SetStatusFont(const QFont &Font);
    void SetMouseDisabled(bool Value);

    std::function<void()> OnListboxClick;
    std::function<void()> OnListboxDblClick;
    std::function<void(QMouseEvent *)> OnListboxMouseDown;
    // Draws one item; without it the text is drawn right of the margin, moved by ScrollOffset.
    std::function<void(QPainter &, const QRect &, int Index, bool Selected)> OnDrawItem;

    int ScrollPos = 0;
    int ScrollOffset = 0;
    int MaxTextWidth = 0;

    void Clear();
    int AddObject(const std::string &S, void *Object = nullptr);
    void AddStrings(const std::vector<std::string> &Strings);
    std::string GetItem(int Index) const;
    void UpdateStatus(const std::string &Info1, const std::string &Info2);
    // "%5d:%5d": the selected index + 1 (0 without a selection) and the item count.
    QString PositionText() const;

    QScrollBar *ScrollBar() const { return scroll_; }
    QWidget *StatusLine() const { return status_; }
    QWidget *StatusPanels() const { return panels_; }
    QLabel *PositionPanel() const { return position_; }
    QLabel *Info1Panel() const { return info1_; }
    QLabel *Info2Panel() const { return info2_; }
    void ScrollTo(int Position);
    void UpdateScrollRange();

protected:
    void resizeEvent(QResizeEvent *E) override;
    bool eventFilter(QObject *Watched, QEvent *E) override;

private:
    void LayoutStatus();
    void LayoutParts();
    int TextWidth(const QString &S) const;
    TMSListBox *list_;
    QWidget *status_;
    QWidget *panels_;
    QLabel *position_, *info1_, *info2_;
    QScrollBar *scroll_;
    QWidget *corner_;
    QFont statusFont_;
    int statusHeight_ = 0;
    bool showPosition_ = true, showInfo1_ = true, showInfo2_ = true;
    int statusWidth_ = 80;
    int margin_ = 0;
    std::string info1Text_, info2Text_;
    friend class TMultiScrollDelegate;
};
