#pragma once

// The diagram designer window: one drawing of a diagram file, bound to a project entry and to the
// grammar the IG viewer has open. It keeps the diagram in step with the grammar (direct update),
// carries the "&IGD" menu (merged into the main window's menu bar while the window is active) and
// the page popups, takes object and fact types dragged from the IG viewer or the OTFT palette, and
// prints and exports the diagram.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diagram/core/element.h"
#include "diagram/forms/aligndialog.h"
#include "diagram/forms/alignrollup.h"
#include "diagram/forms/designerface.h"
#include "ui/fchild.h"

class QAction;
class QMenu;
class QObject;
class TDOTFT;
class TDrawing;
class TDrawingBinding;
class TExpCache;
class TMG;
class TProjectNode;
class TRadioStation;

class TFormDiagramDesigner : public TFFileMDIChild, public TDiagramDesignerFace, public TDAlignTarget {
    Q_OBJECT
public:
    // Use TFBasic::Create<TFormDiagramDesigner>(AOwner, WindowID, IG, ExpCache). The window id is
    // the creator's: 3 for the first designer window, -1 for further ones.
    TFormDiagramDesigner(QWidget *AOwner, int16_t AWindowID, TMG *AIG, TExpCache *AExpCache);
    ~TFormDiagramDesigner() override;

    // The open designer windows, first created first.
    static const std::vector<TFormDiagramDesigner *> &Instances();

    static constexpr int ZoomCount = 10;
    static const char *const ZoomTexts[ZoomCount];
    static const int ZoomUnits[ZoomCount];

    TDrawing *Drawing = nullptr; // owned; page 30,000 x 30,000
    // The element popups and their commands on the drawing.
    std::unique_ptr<TDrawingBinding> Commands;
    TMG *IG = nullptr;           // borrowed
    TExpCache *ExpCache = nullptr;
    bool DirectUpdate = true;
    int16_t ZoomIndex = 3;
    bool Synchronizing = false;
    bool RestartSync = false;
    bool RebuildPending = false;

    // The outward face.
    bool GetDirectUpdate() const override { return DirectUpdate; }
    void SetDirectUpdate(bool Value) override;
    bool Detached() const override { return detached_; }
    std::string GetIGDName() const override;

    // Rebinds the window to a grammar (nil: detached).
    void SetIG(TMG *AIG, TExpCache *AExpCache);

    // The file window operations.
    void NewDiagram(TProjectNode *Entry);
    // Any failure is raised as EDrawingCorrupt "Invalid file format.".
    void LoadFromNode(TProjectNode *Node) override;
    void SaveToFile(const std::string &FileName) override;
    void NewDocument() override;
    // The drawing's Modified flag; always false while detached.
    bool GetModified() override;
    void SetModified(bool Value) override;

    // Walks the grammar's object and fact types, resynchronising their elements (Force: every
    // element re-reads its contents) and rebuilding the OTFT list. A request while a walk runs
    // restarts that walk at the first type.
    void Synchronize(bool Force);
    void SynchronizeNow() { Synchronize(true); }

    // Zoom table index 0-9; anything else is ignored.
    void SetZoomIndex(int Index);
    void ZoomIn() { SetZoomIndex(ZoomIndex + 1); }
    void ZoomOut() { SetZoomIndex(ZoomIndex - 1); }

    bool GetShowIGDInfo() const;
    bool GetShowDataTypeInfo() const;
    bool GetShowSubtypeInfo() const;
    bool GetShowSubsetInfo() const;
    void SetShowIGDInfo(bool Value);
    void SetShowDataTypeInfo(bool Value);
    void SetShowSubtypeInfo(bool Value);
    void SetShowSubsetInfo(bool Value);
    // The IG info panel re-reads the header.
    void RefreshIGDInfo();

    void Print() override;
    // Asks for a file and exports by its extension (".WMF" metafile, ".BMP" bitmap, else nothing).
    void Export();
    void ExportTo(const std::string &FileName);
    // Empty name: the picture goes to the clipboard. Failures show their message and are kept.
    void ExportWMF(const std::string &FileName);
    void ExportBMP(const std::string &FileName);
    void Align(uint8_t Horizontal, uint8_t Vertical) override;
    // The alignment dialog; its codes go to the drawing on OK.
    void AlignDialog();
    void EditProperties();
    // The drawing's Hide command: the selection leaves the picture (the grammar stays).
    void HideSelection();
    // "Clear diagram window?"; on Yes the diagram is emptied.
    void Clear();
    void UpdateCaption();

    // Drag-and-drop from the IG viewer's or the palette's OTFT list (Source is the list widget);
    // the names come from that list's selection, never from the drag's data.
    bool DrawingDragOver(QObject *Source);
    void DrawingDragDrop(QObject *Source, int X, int Y);

    // Menus.
    QMenu *miIGD;
    QAction *miClear, *miAlign, *miSynchronize, *miDirectUpdate, *miExport, *miCopyToClipboard;
    QAction *miShowIGDInfo, *miShowDataTypeInfo, *miShowSubsetInfo, *miShowSubtypeInfo, *miProperties;
    QAction *miSep1, *miSep2, *miSep3, *miSep4;
    QMenu *miZoom;
    QAction *miZoomItems[ZoomCount];
    QAction *miZoomIn, *miZoomOut;
    QMenu *PagePopup, *ReadOnlyPagePopup;
    QAction *miPageCenter, *miPageSelectAll, *miPageDeselectAll, *miPagePrint, *miPageClear, *miPageNewTextBlock,
        *miPageSCEditor, *miPageProperties;

    // The "&IGD" menu's open rules: visible items, captions and checks from the present state.
    void UpdateIGDMenu();
    void UpdateZoomMenu();

    // Hooks of commands built elsewhere; unset, their items do nothing.
    static inline std::function<void(TFormDiagramDesigner &)> OnEditFileProperties;
    // Replaces the diagram properties dialog (tests).
    static inline std::function<bool(TFormDiagramDesigner &)> OnEditProperties;
    // Runs the export dialog; true with the chosen name. Unset: a Qt file dialog.
    static inline std::function<bool(std::string &FileName)> ExportDialog;
    // Shows a modal dialog; unset: exec.
    static inline std::function<int(QDialog &)> ExecDialog;

protected:
    bool eventFilter(QObject *Watched, QEvent *E) override;

private:
    void DataChanged(int16_t Msg, void *Sender);
    void Listen(bool On);
    void BuildMenus();
    void BindDrawing();
    void HidePanels();
    void RefreshMainWindow();
    void MergeMenu(bool On);
    bool ViewerLinkedHere() const;
    bool IsOTFTSource(QObject *Source) const;
    std::vector<std::string> SelectedNames(QObject *Source) const;
    void OTFTAdded(TDOTFT *Element);
    void OTFTRemoved(TDOTFT *Element);
    void Guarded(const std::function<void()> &Op);

    bool detached_ = true;
    bool listening_ = false;
    bool menuMerged_ = false;
    bool dropping_ = false;
};

// The title of a never saved diagram: "<New IGD%s>" with the entry's new-file number (empty for -1).
std::string NewIGDTitle(int NewNumber);
