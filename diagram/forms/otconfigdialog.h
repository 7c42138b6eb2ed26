#pragma once
// The "OTFT Properties" dialog: the display settings of a fact type element (expressions, tuples,
// name position) with a live picture of the fact type.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QPushButton;
class QWidget;
class TDFact;
class TDrawing;
class TExpCache;
class TMG;

class TFormOTConfig : public QDialog {
    Q_OBJECT
public:
    // Owner is the diagram's drawing; its style is shown at the standard sizes. The fact type of
    // that name (cut to 60 characters) is placed in the picture and becomes Element.
    TFormOTConfig(TDrawing &Owner, TMG *IG, TExpCache *ExpCache, const std::string &FactName);
    ~TFormOTConfig() override;

    TDrawing &OwnerDrawing;
    TDrawing *Preview = nullptr;
    TMG *IG;
    TExpCache *ExpCache;
    std::string FactName;
    // Nil when the grammar has no fact type of that name.
    TDFact *Element = nullptr;
    uint8_t Ready = 0;

    QWidget *pnlView;
    QPushButton *OKBtn, *CancelBtn, *btnDefaults;
    QCheckBox *chkDisplayExpressions, *chkDisplayTuples;
    QButtonGroup *rgFactNamePosition;

    void FormFromElement();
    // The element takes the controls' settings and is laid out again about its centre.
    void UpDateCurrentOTFT();
    // The four settings follow the style again, including the line colour the dialog does not show.
    void btnDefaultsClick();
    int Execute();

    // The element's settings; the setters apply the follow rule against the picture's style.
    bool GetShowExpressions() const;
    bool GetShowTuples() const;
    uint8_t GetNamePosition() const;
    uint32_t GetLineColour() const;
    void SetShowExpressions(bool Value);
    void SetShowTuples(bool Value);
    void SetNamePosition(uint8_t Value);
    void SetLineColour(uint32_t Value);

private:
    void TakeOwnerStyle();
};

// The fact type properties of Source: the dialog starts from its settings; on OK every element of
// Targets takes the dialog's four settings (by the follow rule against its own style) and is laid
// out again about its centre. True on OK.
bool ExecuteOTFTProperties(TDrawing &Drawing, TDFact &Source, const std::vector<TDFact *> &Targets);
