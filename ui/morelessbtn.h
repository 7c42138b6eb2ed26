#pragma once
// Two-state more/less buttons: each click toggles the state, which switches the glyph and, when a
// clicked caption is given, the caption.
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

template <class Base>
class TMoreLessBase : public Base {
public:
    explicit TMoreLessBase(QWidget *AOwner) : Base(AOwner)
    {
        this->resize(77, 27);
        // Connected first, so the state has changed when the other click handlers run.
        QObject::connect(this, &QAbstractButton::clicked, this, [this] { SetClickedState(!ClickedState); });
    }

    bool ClickedState = false;
    QString ClickedCaption;
    QString NormalCaption;
    QPixmap GlyphClicked;
    QPixmap GlyphNotClicked;

    void SetClickedState(bool Value)
    {
        ClickedState = Value;
        const QPixmap &g = Value ? GlyphClicked : GlyphNotClicked;
        this->setIcon(g.isNull() ? QIcon() : QIcon(g));
        if (!g.isNull())
            this->setIconSize(g.size());
        if (Value && !ClickedCaption.isEmpty()) {
            NormalCaption = this->text();
            this->setText(ClickedCaption);
        } else if (!NormalCaption.isEmpty()) {
            this->setText(NormalCaption);
        }
    }
    void SetClickedCaption(const QString &Value)
    {
        ClickedCaption = Value;
        if (ClickedState)
            this->setText(Value);
    }
    void SetGlyphClicked(const QPixmap &Value)
    {
        GlyphClicked = Value;
        Reapply();
    }
    void SetGlyphNotClicked(const QPixmap &Value)
    {
        GlyphNotClicked = Value;
        Reapply();
    }
    // After the form's controls are set up: not clicked.
    void Loaded() { SetClickedState(false); }

private:
    void Reapply()
    {
        const QPixmap &g = ClickedState ? GlyphClicked : GlyphNotClicked;
        this->setIcon(g.isNull() ? QIcon() : QIcon(g));
    }
};

class TMoreLessSpeedButton : public TMoreLessBase<QToolButton> {
    Q_OBJECT
public:
    explicit TMoreLessSpeedButton(QWidget *AOwner = nullptr);
};

class TMoreLessButton : public TMoreLessBase<QPushButton> {
    Q_OBJECT
public:
    explicit TMoreLessButton(QWidget *AOwner = nullptr);
};
