/*
 * Sets up the two concrete buttons; the click toggling lives in their shared template base.
 */
#include "ui/morelessbtn.h"

TMoreLessSpeedButton::TMoreLessSpeedButton(QWidget *AOwner) : TMoreLessBase<QToolButton>(AOwner)
{
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
}

TMoreLessButton::TMoreLessButton(QWidget *AOwner) : TMoreLessBase<QPushButton>(AOwner)
{
}
