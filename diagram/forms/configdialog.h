#pragma once
// The diagram style dialog: "IGD Properties" edits the style of one diagram, "Default Diagram
// Designer Properties" the configured default style. Display options on two pages, a font per text
// kind, style files, and a sample drawing that shows every change at once.
#include <QDialog>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "diagram/core/drawingconfig.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class TDGraphicContainer;
class TDrawing;

// The configured default diagram style (the configuration's DrawingStyle), set by the application;
// nil or returning nil: the factory defaults stand in for it.
extern std::function<const TDrawingConfiguration *()> ConfiguredDrawingStyle;
// Shows the application's help for a help context; nil: no help.
extern std::function<void(int)> DiagramHelpHook;

// The sixteen standard colours in a 4 x 4 grid; a click makes a cell the foreground colour.
class TColorGrid : public QWidget {
    Q_OBJECT
public:
    explicit TColorGrid(QWidget *Parent = nullptr);
    static constexpr int ColorCount = 16;
    // The colours as stored (0x00BBGGRR), in grid order.
    static const uint32_t Colors[ColorCount];

    // -1: no cell selected.
    int ForegroundIndex() const { return FIndex; }
    void SetForegroundIndex(int Index);
    uint32_t ForegroundColor() const { return FIndex < 0 ? 0 : Colors[FIndex]; }
    void ClearSelection() { SetForegroundIndex(-1); }
    QRect CellRect(int Index) const;

signals:
    // A cell was chosen by the user.
    void Change();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;

private:
    int FIndex = -1;
};

class TFormConfig : public QDialog {
    Q_OBJECT
public:
    // ForDefaults: the dialog edits the default style (caption, hint and the Reset button follow).
    TFormConfig(QWidget *AOwner, bool ForDefaults);
    ~TFormConfig() override;

    uint8_t ForDefaults = 0;
    uint8_t Updating = 0;
    // The sample drawing (preview mode, no grammar); its style is the one the dialog edits.
    TDrawing *Sample = nullptr;
    TDrawingConfiguration *Style = nullptr;
    // The kind of the style font the font page edits.
    TStyleFontKind CurrentKind = sfFactTypeNames;
    TFont &CurrentFont() { return Style->Font(CurrentKind); }

    QWidget *Pnl1;
    QStackedWidget *Notebook;
    QTabBar *TabSet;
    QPushButton *OKBtn, *CancelBtn, *btnDefault, *HelpBtn;

    // "&Fact type && Role"
    QButtonGroup *rgTupels;
    QSpinBox *SpinEditNrTuples;
    QLabel *lblNrTuples;
    QCheckBox *chkDisplayExpressionTypes, *chkDisplayObjectTypes;
    QButtonGroup *rgFactNamePosition;
    QCheckBox *chkDisplayRoleNumbers, *chkDisplayColumnFixes, *chkDisplayProposals, *chkDisplayNN, *chkDisplayOP;
    // "&Constraint && Substitution"
    QCheckBox *cbSubstRules, *chkDisplayMandatoryRoleConstraintNumber, *cbVC, *cbVCNr;
    QCheckBox *chkDisplayInterConstraints, *cbDisplayInterConstraintNr;
    QButtonGroup *rgUnicityPosition;
    // "&Fonts"
    QListWidget *lbFontKinds;
    QComboBox *cbFont;
    QSpinBox *spinFontSize;
    QCheckBox *cbFontStyleBold, *cbFontStyleItalic, *cbFontStyleUnderline, *cbFontStyleStrikeOut;
    TColorGrid *grdFontColor;
    QPushButton *btnFontCustomColor;
    // "&Styles"
    QPushButton *btnSelectStyle, *btnSaveAs;
    QLineEdit *EditStyleName;
    QGroupBox *gbPrintStyle;

    // The file and colour dialogs; tests replace them. An empty name or false: cancelled.
    std::function<std::string()> RunOpenDialog;
    std::function<std::string()> RunSaveDialog;
    std::function<bool(uint32_t &Colour)> RunColorDialog;

    // The font kinds in the order of the list box.
    static const TStyleFontKind ListKinds[StyleFontCount];
    static int ListIndexOf(TStyleFontKind Kind);

    // Controls from the style, then the modal run.
    int Execute();
    void DrawingToForm();
    void FormToDrawing();
    void FontToForm();
    void lbFontKindsClick();
    void cbFontChange();
    void spinFontSizeChange();
    void cbFontStyleChange();
    void grdFontColorChange();
    void btnFontCustomColorClick();
    void btnDefaultClick();
    void btnSelectStyleClick();
    void btnSaveAsClick();
    void EditStyleNameExit();
    void TabSetClick();
    void HelpBtnClick();
    // A click on an element of the sample selects the font of what was clicked.
    void SampleElementClick(TDGraphicContainer *Element);
    void RefreshSample();

private:
    void AddSamples();
    void SelectKind(TStyleFontKind ListKind, TStyleFontKind FontKind);
};

// The diagram's properties: the dialog edits a copy of the drawing's style; on OK the drawing
// takes it and is laid out again. True on OK.
bool EditDrawingProperties(QWidget *Designer, TDrawing &Drawing);
// The default diagram style: on OK the style takes the dialog's. True on OK.
bool EditDefaultDrawingProperties(QWidget *Owner, TDrawingConfiguration &DefaultStyle);

// The name a style is saved under: the name chosen, with ".sty" only when it has no extension.
std::string StyleFileName(const std::string &Chosen);
