#pragma once
// The "Alignment" dialog: one choice per axis, handed on as the drawing's alignment codes.
#include <QDialog>
#include <cstdint>

class QButtonGroup;
class QPushButton;

class TFAlignDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFAlignDialog(QWidget *AOwner = nullptr);

    QButtonGroup *rgHorizontal;
    QButtonGroup *rgVertical;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    int HorizontalIndex() const;
    int VerticalIndex() const;
    void SetHorizontalIndex(int Index);
    void SetVerticalIndex(int Index);
    // Item indexes to codes: horizontal 0 none, 1 left, 2 centres, 3 right, 4 space; vertical 0 none,
    // 1 tops, 2 centres, 3 bottoms, 4 space.
    static uint8_t HorizontalCodeOf(int Index);
    static uint8_t VerticalCodeOf(int Index);
    uint8_t HorizontalCode() const { return HorizontalCodeOf(HorizontalIndex()); }
    uint8_t VerticalCode() const { return VerticalCodeOf(VerticalIndex()); }
};

// Shows the dialog modally; on OK the two codes and true, on Cancel false and nothing changed.
bool ExecuteAlignDialog(QWidget *AOwner, uint8_t &Horizontal, uint8_t &Vertical);
