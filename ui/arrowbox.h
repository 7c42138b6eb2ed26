#pragma once
// A straight line between two opposite corners of its bounds.
#include <QWidget>

class TArrowBox : public QWidget {
    Q_OBJECT
public:
    explicit TArrowBox(QWidget *AOwner = nullptr);
    bool LeftToRight = true;
    void SetArrow(int X1, int Y1, int X2, int Y2);

protected:
    void paintEvent(QPaintEvent *E) override;
};
