#pragma once
// The description of one plug-in: its name and version as the title, the maker and the plug-in's
// own text lines in a read-only memo, and OK.
#include "ui/fbasic.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TInfoWrapper;

class TFormLibraryInfo : public TFBasic {
    Q_OBJECT
public:
    // Fills the title and the memo from Info (borrowed, read only here); shown modally.
    TFormLibraryInfo(QWidget *AOwner, const TInfoWrapper &Info);

    QLabel *pnlTitle;
    QPlainTextEdit *Memo;
    QPushButton *btnOK;
};
