#pragma once

// The diagram designer as the project manager's document window of a diagram entry. Inline, so
// that the program links it where the factories are registered.

#include "diagram/forms/diagramdesigner.h"
#include "engine/forms/formutil.h"
#include "shell/forms/projectmanager.h"
#include "ui/uiservices.h"

class TDiagramDesignerWindow : public TFormDiagramDesigner, public TProjectDocumentWindow {
public:
    using TFormDiagramDesigner::TFormDiagramDesigner;

    TProjectNode *Entry() const override { return FileNode; }
    void SetEntry(TProjectNode *AEntry) override { FileNode = AEntry; }
    bool GetModified() const override { return const_cast<TDiagramDesignerWindow *>(this)->TFormDiagramDesigner::GetModified(); }
    bool GetModified() override { return TFormDiagramDesigner::GetModified(); }
    void SetModified(bool Value) override { TFormDiagramDesigner::SetModified(Value); }
    void LoadDocument() override { LoadFromNode(FileNode); }
    void SaveDocument(const std::string &FileName) override { SaveToFile(FileName); }
    void NewDocument() override { NewDiagram(FileNode); }
    void ShowDocument() override { ShowChildForm(this); }
    void CloseWindow() override
    {
        FileNode = nullptr;
        FormFrame()->hide();
        Free();
    }
};

// A designer for the diagram entry, on the project's active grammar and sentence cache: window id
// 3 for the first designer, -1 for further ones.
inline TProjectDocumentWindow *CreateDiagramDesignerWindow(TProjectNode &Entry)
{
    QWidget *owner = MDIFrame() ? MDIFrame()->FrameWindow() : nullptr;
    const int16_t id = TFormDiagramDesigner::Instances().empty() ? int16_t(3) : int16_t(-1);
    auto *w = TFBasic::Create<TDiagramDesignerWindow>(owner, id, ProjectManager ? ProjectManager->ActiveIG() : nullptr,
                                                      ProjectManager ? ProjectManager->ExpCache() : nullptr);
    w->SetEntry(&Entry);
    return w;
}
