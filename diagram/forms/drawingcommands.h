#pragma once

// The element popups of a diagram designer's drawing and the commands behind them: picture-only
// commands (hide, z-order, selection, connect dots, text blocks) and the commands that change the
// grammar (rename, replace, delete, edit, constraints). A grammar command holds the edit lock under
// a "Diagram Designer: " name for its whole run through TGrammarCommandGuard, which also brackets
// the grammar's updates and checks and switches the drawing's synchronisation off; the guard puts
// all of it back on every way out.

#include <QObject>
#include <QPoint>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diagram/core/drawinggeometry.h"
#include "diagram/forms/constraintpalette.h"

class QAction;
class QDialog;
class QMenu;
class QWidget;
class TDGraphicContainer;
class TDInterConstraint;
class TDOTFT;
class TDPageElement;
class TDRelationConnectDot;
class TDRoleBox;
class TDTextBlock;
class TDragBox;
class TExpCache;
class TExpInfo;
class TIntOFType;
class TMG;

// What the commands need of the drawing and its designer window.
class TDrawingCommandHost {
public:
    virtual ~TDrawingCommandHost() = default;
    // Grammar, sentence cache, detached state and the page with its two selections.
    virtual TDDrawingContext &Context() = 0;
    // A drawing owned by a designer window: only such a drawing has popups.
    virtual bool HasDesigner() const { return true; }
    virtual QWidget *DialogParent() { return nullptr; }

    virtual bool GetSyncEnabled() const = 0;
    virtual void SetSyncEnabled(bool Value) = 0;
    virtual void SetModified() = 0;

    // The element of the grammar object is brought up to date (rebuilt when it changed kind).
    virtual void ResyncOTFT(TIntOFType &Record, bool Force) = 0;
    // The fact type element holding the role is brought up to date.
    virtual void ResyncFactOfRole(int32_t RoleNumber) = 0;
    virtual void UpdateRelations() = 0;
    virtual void RefreshInterConstraints() = 0;
    // A new inter constraint element (idInterUnicity or idInterMandatory) of that number, joined to
    // the role boxes of the constraint's grammar rows; with Reposition every inter constraint is
    // placed again.
    virtual void AddInterConstraint(int16_t ClassId, uint16_t Number, bool Reposition) = 0;
    // The fact type properties dialog on Target (a fact type element); on OK every fact type
    // element of the selection takes its display settings.
    virtual void EditFactProperties(TDOTFT &Target) = 0;
    // Places the element of the grammar object at the centre x, y; nil when none was made.
    virtual TDOTFT *AddOTFT(const std::string &Name, int X, int Y, bool Select) = 0;
    // A new text block owned by the drawing.
    virtual TDTextBlock *AddTextBlock() = 0;
    // Frees a top-level element or a connect dot; it has left the selections already.
    virtual void FreeElement(TDGraphicContainer *Element) = 0;
    // The designer's hide: the selection leaves the picture (the grammar is not changed).
    virtual void HideSelection() = 0;
    virtual void SendToBack(TDGraphicContainer &Element) = 0;
    virtual void BringToFront(TDGraphicContainer &Element) = 0;
    // The project window's file properties of the designer's entry; nothing without a project.
    virtual void EditFileProperties() {}
};

// Holds what a grammar command changed for its run and restores it in reverse order when it ends,
// also by an exception: the checks resume (without validating every record) when the guard
// suspended them, the update bracket closes, the lock is released when this command still holds
// it, and the drawing's synchronisation switch returns to what it was.
class TGrammarCommandGuard {
public:
    enum TStep : unsigned { gUpdate = 1, gChecks = 2, gSync = 4, gAll = 7 };
    // Takes the lock first (raising the lock's refusal before anything changes), then the steps.
    TGrammarCommandGuard(TDrawingCommandHost &Host, TMG &IG, const std::string &LockName, bool CheckReadOnly,
                         unsigned Steps);
    ~TGrammarCommandGuard();
    TGrammarCommandGuard(const TGrammarCommandGuard &) = delete;
    TGrammarCommandGuard &operator=(const TGrammarCommandGuard &) = delete;

    // Switches the synchronisation off now (for commands that do so after their first steps).
    void SuspendSync();

private:
    TDrawingCommandHost &host_;
    TMG &ig_;
    std::unique_ptr<class TEditLockHolder> lock_;
    bool update_ = false, checks_ = false, sync_ = false, syncWas_ = true;
};

// The popups and commands of one drawing; also what the constraint palette starts.
class TDrawingCommands : public QObject, public TDConstraintCommands {
    Q_OBJECT
public:
    explicit TDrawingCommands(TDrawingCommandHost &Host, QObject *Parent = nullptr);
    ~TDrawingCommands() override;

    // Runs a modal dialog; tests replace it to script the answer.
    static inline std::function<int(QDialog &)> ExecDialog;
    // Shows a popup at a screen point; by default without waiting for it to close.
    static inline std::function<void(QMenu &, const QPoint &)> ShowPopup;
    // Where an exception of a menu command goes; by default an error message box.
    static inline std::function<void(const std::exception &)> HandleException;

    // OTFT popup.
    QMenu *OTFTPopup;
    QAction *miHide, *miDeleteVC, *miIGTasks, *miSendToBack, *miBringToFront, *miToggleSelection, *miRefresh,
        *miProperties;
    QMenu *DeleteIntraMenu;
    QMenu *IGTasksMenu;
    QAction *miEdit, *miEditRoles, *miDelete, *miRename, *miReplace, *miNewExpression, *miNewSubtype,
        *miTransformSeparator, *miTransform, *miReduce;
    // The other popups.
    QMenu *InterConstraintPopup;
    QAction *miSmartMove, *miDeleteInter;
    QMenu *DotPopup;
    QAction *miRemoveDot, *miStraightLine;
    QMenu *TextBlockPopup;
    QAction *miRemoveTextBlock, *miEditText, *miShowBorder;
    QMenu *InfoPopup, *DataTypesPopup, *SubTypesPopup, *SubSetsPopup;
    QAction *miFileProperties, *miEditSCs;

    TDOTFT *PopupElement = nullptr;
    TDInterConstraint *PopupConstraint = nullptr;
    TDRelationConnectDot *PopupDot = nullptr;
    TDTextBlock *PopupTextBlock = nullptr;
    TDGraphicContainer *RightClickedElement = nullptr;

    // A right press on the element at the client point (x, y) of the element: the selections are
    // settled, the popup of the element's kind is prepared and shown. The popup that was shown, nil
    // for an element without one.
    QMenu *OpenPopup(TDGraphicContainer &Element, int X, int Y);
    // The same for a press at the client point (X, Y) of the page; a part of an element (a role
    // box, a text line) opens its owner's popup.
    QMenu *OpenPopupAtClient(TDGraphicContainer &Pressed, int X, int Y);
    // The settings of the OTFT popup for the element (also the submenu of intra constraints).
    void PrepareOTFTPopup(TDOTFT &Element);

    // OTFT popup commands.
    void Hide();
    void Rename();
    void Replace();
    void NewSubtype();
    void NewExpression();
    void Delete();
    void Edit();
    void EditRoles();
    void Transform();
    void Reduce();
    void DeleteVC();
    void Refresh();
    void Properties();
    // UC Number (IsUC) or the TC Number of a single-role TC of the element.
    void DeleteIntraConstraint(bool IsUC, uint16_t Number);
    // Common tail.
    void SendToBack();
    void BringToFront();
    void ToggleSelection();
    // Inter constraint popup.
    void SmartMove();
    void DeleteInterConstraint();
    // Dot popup.
    void RemoveBreakpoint();
    void StraightLine();
    // Text block popup.
    void RemoveTextBlock();
    void EditTextBlock();
    void ToggleBorder();
    // Panels.
    void FileProperties();
    void EditSCs();

    // Called by the designer and the constraint palette.
    void CreateUC(bool Primary);
    void CreateTC() override;
    void EditUCs() override;
    void EditTCs() override;
    void EditVC() override;
    void NewTextBlock();
    // The palette's view: no commands while the drawing shows no grammar; its UC is not primary.
    bool ReadOnly() const override;
    void CreateUC() override { CreateUC(false); }

private:
    TDDrawingContext &Ctx() { return host_.Context(); }
    TMG *IG() { return Ctx().IG; }
    bool Attached() { return !Ctx().Detached && Ctx().IG && Ctx().ExpCache; }
    TDragBox &Page() { return *Ctx().Page; }
    TIntOFType *RecordOf(const TDOTFT &Element);
    static TDGraphicContainer *PopupTarget(TDGraphicContainer *E);
    void RebuildDeleteIntraMenu(TDOTFT &Element);
    void EmptySelections();
    // A popup item's command with its exceptions handed on to HandleException.
    void Bind(QAction *Action, void (TDrawingCommands::*Command)());
    // The UC or TC over Roles in the guard's update bracket; the number is known.
    // Inserts the constraint over Roles and checks it; the new number, 0 when the grammar refused
    // it (the message shown, the action taken back).
    uint16_t InsertUC(const std::vector<int32_t> &Roles, bool Primary, bool NumberInMessage);
    uint16_t InsertTC(const std::vector<int32_t> &Roles, bool NumberInMessage);
    std::vector<int32_t> SelectedRoles();
    void EditConstraints(int Kind);
    int Exec(QDialog &Dialog);

    TDrawingCommandHost &host_;
    std::vector<std::unique_ptr<QMenu>> menus_;
    std::unique_ptr<TExpInfo> sectionEntry_, expressionEntry_;
};
