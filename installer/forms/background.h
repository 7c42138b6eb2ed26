#pragma once
// SETUP's full-screen background: white strips, a colour gradient band, the logos and three
// pictures shown in turn. It never takes input.
#include <QColor>
#include <QWidget>

class QLabel;

class TFormBackground : public QWidget {
    Q_OBJECT
public:
    explicit TFormBackground(QWidget *Parent = nullptr);
    // The band's colour on line Y of a screen ScreenHeight lines high (white above line 43).
    static QColor GradientColor(int Y, int ScreenHeight);
    void NextPicture();
    void ResetPictures();
    int PictureIndex() const { return index_; }
    QLabel *ImageFactsht, *ImageFactSht2, *ImageFactSht3;

protected:
    void paintEvent(QPaintEvent *E) override;
    void resizeEvent(QResizeEvent *E) override;

private:
    QLabel *ImageLogo, *ImageLogoTarvek, *ImageLogoRirareze;
    int index_ = 1;
};
