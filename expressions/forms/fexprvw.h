#pragma once
// The IG viewer: the document window of the open information grammar and the only owner of the
// grammar database. It creates a grammar for a project entry, loads one from its file, saves it and
// frees it, and hands each new grammar (or nil) to the windows that borrow it. On the left it lists
// the grammar's object types and fact types, on the right the expression types of the selected one
// in one of three verbalisations; its two popup menus open the editors and operations.
//
// Commands whose window lives in the shell or is not built yet are reached through TIGViewerHooks:
// an entry whose hook is not set stays disabled.
#include <QPixmap>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "expressions/expcodes.h"
#include "platform/object.h"
#include "ui/fchild.h"

class QAction;
class QComboBox;
class QDialog;
class QDrag;
class QLabel;
class QListWidgetItem;
class QMenu;
class QPainter;
class QTabBar;
class QWidget;
class TExpCache;
class TExpInfo;
class TIntOFType;
class TMG;
class TMoreLessSpeedButton;
class TMultiScrollListBox;
class TProjectIGNode;
class TRadioStation;
class TResizePanel;
class TSearchListBox;

// One OTFT kind code: 1 fact type, 2 nominalized fact type, 3 label type.
class TOTFTypeCodeObj : public TObject {
public:
    explicit TOTFTypeCodeObj(uint8_t ACode) : Code(ACode) {}
    uint8_t Code;
};

// A diagram's entry of an OTFT: its kind and whether it is placed on the drawing (0) or not (1).
class TOTFTypeStatusObj : public TOTFTypeCodeObj {
public:
    TOTFTypeStatusObj(uint8_t ACode, int16_t AStatus) : TOTFTypeCodeObj(ACode), Status(AStatus) {}
    int16_t Status;
};

// What the IG viewer needs of a diagram designer window whose OTFT list it can show instead of
// the grammar's. The designer registers itself with AddLinkedDiagram and goes with
// RemoveLinkedDiagram; the list and its objects stay the designer's.
class TLinkedDiagram {
public:
    virtual ~TLinkedDiagram() = default;
    // True while the diagram follows every change of its grammar at once.
    virtual bool GetDirectUpdate() const = 0;
    // True while the diagram has no grammar.
    virtual bool Detached() const = 0;
    // The file name of the diagram's entry ("<New IGD%s>" formatted for one never saved).
    virtual std::string GetIGDName() const = 0;
    // The designer's OTFT list in its order.
    virtual std::vector<std::pair<std::string, TOTFTypeStatusObj *>> OTFTypes() const = 0;
};

// What the IG viewer reads of the settings; the shell keeps these in step with its configuration.
struct TIGViewerOptions {
    bool ExpressionsVisible = true; // TConfig.IGViewerExpressionsVisible
    bool ShowPictures = true;       // TConfig.IGViewerShowPictures
    bool UndoAfterSave = true;      // TConfig.UndoAfterSave
    uint8_t ColumnNameAlgo = 0;     // the configuration's default column naming option
    // The open project's column naming option; empty (or a negative result) without a project.
    std::function<int()> ProjectColumnNameAlgo;
};
TIGViewerOptions &IGViewerOptions();

// Windows and operations of other parts of the program. Each is optional; the shell sets them.
struct TIGViewerHooks {
    // Borrowers of the grammar, told in this order (the main window and the expression tree come
    // between the expression file window and the documentation windows).
    std::function<void(TMG *)> SetRollupDatabase;
    std::function<void(TMG *)> SetExpressionFileIG;
    std::function<void(TMG *)> SetFactTypeDocGrammar;
    std::function<void(TMG *)> SetTableDocGrammar;
    // Closes every MDI child except the project window, the IG viewer, the expression file window
    // and detached diagram windows.
    std::function<void()> CloseDependentWindows;
    // Replaces the population editor (shown modally with the chosen sentence) when set.
    std::function<void(TMG &, TExpCache *, const std::string &Name, const TExpCodeResultObj &)> EditPopulation;
    // Documentation windows: create once and bring forward; show an OTFT (nil: none).
    std::function<void(TMG *, TExpCache *)> ShowFactTypeDocumentation;
    std::function<void(TMG *, TExpCache *)> ShowTableDocumentation;
    std::function<void(TIntOFType *)> UpdateDocumentationWindows;
};
TIGViewerHooks &IGViewerHooks();

// The enabled and visible state of the popup menus' items, from the state they depend on.
struct TViewerCommandInput {
    bool GrammarOpen = false;
    bool Writable = true;
    bool OTFTLineSelected = false; // a valid OTFT line with an object
    int Kind = 0;                  // of the OTFT found by name; 0 when none was found
    bool DiagramLinked = false;
    bool ExpressionSelected = false;
    bool ObjectTypeExpression = false; // the selected line's code has bit 15 clear
    int Page = 0;                      // 0 OTL, 1 LTL, 2 LL
};
struct TViewerCommandState {
    bool EditEnabled, EditRolesEnabled, ReplaceEnabled, NewSubtypeEnabled, DeleteEnabled, RenameEnabled;
    bool SmartSelectEnabled, NewExpressionEnabled, ShowAllEnabled;
    bool TransformEnabled, ReduceEnabled;
    bool EditExpressionEnabled, DeleteExpressionEnabled, ReplaceExpEnabled, EditPopulationEnabled;
    bool EditRolesVisible, NewSubtypeVisible, ReplaceVisible, ReduceVisible, TransformVisible, TransFormLineVisible;
    bool EditExpressionVisible, DeleteExpressionVisible, ReplaceExpVisible, EditPopulationVisible, EditSeparatorVisible;
};
TViewerCommandState ComputeViewerCommands(const TViewerCommandInput &In);

class TExpressionViewer;
// The one IG viewer, nil while none exists.
extern TExpressionViewer *ExpressionViewer;

class TExpressionViewer : public TFFileMDIChild {
    Q_OBJECT
public:
    // Use TFBasic::Create<TExpressionViewer>(AOwner, ExpCache).
    TExpressionViewer(QWidget *AOwner, TExpCache *AExpCache);
    ~TExpressionViewer() override;

    // Controls.
    QWidget *pnlObjectFactType;
    QLabel *lblObjectFactType;
    TMoreLessSpeedButton *btnShowHideExp;
    TSearchListBox *lbOTFTs;
    QComboBox *cbLinkedTo;
    TResizePanel *pnlResizer;
    QWidget *pnlExpressions;
    QLabel *pnlExpressionsTop;
    TMultiScrollListBox *lbExpressions;
    QTabBar *tabExpressions;
    QMenu *pmOTFTs;
    QAction *miEdit, *miEditRoles, *miDelete, *miRename, *miReplace, *miNewExpression, *miNewSubtype;
    QAction *miTransFormLine, *miTransformLToN, *miReduceOTFT, *miShowTreeOTFT, *miShowDocFT, *miShowDocTables;
    QAction *miSmartSelect, *miShowAll, *miShowLabelTypes, *miShowFacttypes, *miShowNomFacttypes, *miShowIndicators;
    QMenu *pmExpressions;
    QAction *miEditExpression, *miDeleteExpression, *miReplaceExp, *miEditPopulation, *miEditSeparator, *miShowTree;
    QAction *miShowObjectTypeExps, *miShowFactTypeExps;

    std::unique_ptr<TMG> IG;
    TExpCache *ExpCache;
    TLinkedDiagram *LinkedDiagram = nullptr; // borrowed
    int16_t LastOTFTIndex = -1;
    bool OTFTsFromDiagram = false;
    bool ShowFactTypeExps = true, ShowObjectTypeExps = true;
    bool ShowOTFTsOnIGD = true, ShowLabelTypes = true, ShowFactTypes = true, ShowNomFactTypes = true;
    bool ShowIndicators = true;
    int16_t TextOffset = 2;
    QPixmap BmpCancel, BmpRetry, BmpLabelType, BmpFactType, BmpNomFactType;
    std::unique_ptr<TExpInfo> NewExpEntry, NewExpSection;

    // The document.
    void NewIG(TProjectIGNode *Node);
    void LoadFromNode(TProjectNode *Node) override;
    void SaveToFile(const std::string &FileName) override;
    void NewDocument() override;
    bool GetModified() override;
    void SetModified(bool Value) override;
    std::string IGFileName() const;
    TProjectIGNode *IGNode() const;
    // Closing the document as the project manager does it: asks while the edit lock is held (No
    // keeps the document), asks to save a modified grammar (Yes saves, No discards, Cancel keeps
    // it); true when the document was closed. A failed save keeps the document open.
    bool CloseDocumentAsking();

    void RefreshOTFTList();
    void RefreshExpressionList();
    void UpdateCommands();
    void RefreshTinyViewer();
    void AddLinkedDiagram(TLinkedDiagram *Diagram);
    void RemoveLinkedDiagram(TLinkedDiagram *Diagram);
    void SelectLinkedDiagram(TLinkedDiagram *Diagram);
    void cbLinkedToChange();
    void ShowExpressionTree();
    void UpdateDocumentationWindows();
    int32_t SelectedExpCode() const;
    // LTL page: the selected line's code and its sentence's code stack (a share of the cache's).
    bool SelectedSentence(int32_t &Code, std::shared_ptr<const TExpCodeStack> &Stack);
    bool CanDragSentence(QObject *Source) const;
    bool GetDraggedSentence(int32_t &TupleNo, int32_t &Code, std::string &Text,
                            std::shared_ptr<const TExpCodeStack> &Stack);
    void ListenToRadio(TRadioStation &Station, int16_t &Msg, void *Sender);

    // Handlers.
    void lbOTFTsClick();
    void lbOTFTsDblClick();
    void lbExpressionsListboxClick();
    void lbExpressionsListboxDblClick();
    void tabExpressionsClick();
    void btnShowHideExpClick();
    // Draws one OTFT line; the tiny viewer draws its lines with it too.
    void lbOTFTsDrawItem(QPainter &P, const QRect &R, const QString &Text, const TOTFTypeCodeObj *Object,
                         bool Selected, int ItemHeight);
    void lbExpressionsDrawItem(QPainter &P, const QRect &R, int Index, bool Selected);
    // Right button on a list: selects the line under the pointer and pops its menu up (Popup False:
    // the selection only).
    void lbOTFTsRightClick(const QPoint &Pos, bool Popup = true);
    void lbExpressionsRightClick(const QPoint &Pos, bool Popup = true);
    void miEditClick();
    void miEditRolesClick();
    void miDeleteClick();
    void miRenameClick();
    void miReplaceClick();
    void miNewExpressionClick();
    void miNewSubtypeClick();
    void miTransformLToNClick();
    void miReduceOTFTClick();
    void miShowTreeClick();
    void miShowDocFTClick();
    void miShowDocTablesClick();
    void miSmartSelectClick();
    void miShowAllClick();
    void miShowLabelTypesClick();
    void miShowFacttypesClick();
    void miShowNomFacttypesClick();
    void miShowIndicatorsClick();
    void miEditExpressionClick();
    void miDeleteExpressionClick();
    void miReplaceExpClick();
    void miEditPopulationClick();
    void miShowObjectTypeExpsClick();
    void miShowFactTypeExpsClick();

    // The list's item height (the tiny viewer takes the same).
    int OTFTItemHeight() const { return otftItemHeight_; }
    // The OTFT lines: names and kind objects (owned by the viewer), in list order.
    std::vector<std::pair<std::string, const TOTFTypeCodeObj *>> OTFTLines() const;
    // The expression lines as stored (code column and quoted text) and their objects.
    int ExpressionCount() const;
    std::string ExpressionLine(int Index) const;
    const TExpCodeResultObj *ExpressionObject(int Index) const;
    // The selected OTFT's record, nil when none.
    TIntOFType *SelectedOFType() const;
    std::string SelectedOFTypeName() const;

    // Runs a modal dialog; tests replace it to script the answer.
    static inline std::function<int(QDialog &)> ExecDialog;
    // MIME type of a dragged sentence: it carries nothing, the drop target asks the source list
    // (CanDragSentence, GetDraggedSentence).
    static constexpr const char *SentenceMimeType = "application/x-orvande-sentence";
    // Starts dragging the selected LL sentence when it can be dragged; true when a drag ran.
    bool StartSentenceDrag();
    // Runs the drag; tests replace it.
    static inline std::function<void(QDrag &)> ExecDrag;

protected:
    void FormCreate() override;
    bool eventFilter(QObject *Watched, QEvent *E) override;

private:
    void HandOut(TMG *Grammar);
    void ApplyPictures();
    void SetColumnNameAlgo();
    bool ReadyForCommand() const;
    void ClearOTFTList();
    int LinkedLine(TLinkedDiagram *Diagram) const;
    void EnableLinkedCombo();
    void ClearExpressionList();
    void ToggleCaption(QAction *Item, bool Value, const char *Show, const char *Hide);
    void SelectOTFT(int Index);
    int RunDialog(QDialog &Dlg);
    // Runs Op for the selected OTFT under the lock Name; nothing when no OTFT is selected.
    void WithLockedOTFT(const char *Name, bool CheckReadOnly, const std::function<void(TMG *, TIntOFType *)> &Op);

    std::vector<std::unique_ptr<TOTFTypeCodeObj>> otftObjects_;
    std::vector<std::unique_ptr<TExpCodeResultObj>> expObjects_;
    std::vector<std::string> expLines_;
    int otftItemHeight_ = 16;
    QPoint dragStart_;
    bool dragArmed_ = false;
};
