/*
 * Adapts the IG viewer and the expression file window to the interface through which the project
 * manager handles documents, and registers one factory per entry kind. A factory creates the
 * window inside the MDI frame and binds it to its entry before returning it, so the document calls
 * that follow find FileNode set. Closing undoes this: the global pointer and the entry are let go
 * first, then the window is hidden and freed.
 */
#include "shell/forms/documentwindows.h"

#include "diagram/forms/designerwindow.h"

#include "engine/fileheader.h"
#include "engine/forms/formutil.h"
#include "grammar/igdatabase.h"
#include "ui/uiservices.h"

namespace {
QWidget *FrameOwner() { return MDIFrame() ? MDIFrame()->FrameWindow() : nullptr; }
} // namespace

// ---- IG viewer -----------------------------------------------------------------------------------

TShellIGViewer::TShellIGViewer(QWidget *AOwner, TExpCache *AExpCache) : TExpressionViewer(AOwner, AExpCache) {}

// The inherited method is not const, hence the cast; the qualified name avoids calling this
// override again.
bool TShellIGViewer::GetModified() const { return const_cast<TShellIGViewer *>(this)->TExpressionViewer::GetModified(); }

void TShellIGViewer::LoadDocument()
{
    LoadFromNode(FileNode);
}

void TShellIGViewer::StartNewDocument()
{
    NewIG(IGNode());
    // The author is copied only when both the new grammar and the project have a header, and is
    // cut to the size of the header field.
    if (IG && IG->Header && ProjectManager && ProjectManager->Header())
        IG->Header->Author = ProjectManager->Header()->Author.substr(0, FileHeaderAuthorSize);
}

void TShellIGViewer::ShowDocument()
{
    ShowChildForm(this);
}

void TShellIGViewer::CloseWindow()
{
    // The grammar goes first, while the window is still intact. The global pointer is cleared only
    // when it means this window, so that another open viewer stays registered.
    TExpressionViewer::NewDocument();
    if (ExpressionViewer == this)
        ExpressionViewer = nullptr;
    FileNode = nullptr;
    FormFrame()->hide();
    Free();
}

// ---- Expression file window ----------------------------------------------------------------------

TShellExpressionFileWindow::TShellExpressionFileWindow(QWidget *AOwner, TMG *AIG, TExpCache *AExpCache)
    : TExpressionFileDialog(AOwner, AIG, AExpCache)
{
}

bool TShellExpressionFileWindow::GetModified() const
{
    return const_cast<TShellExpressionFileWindow *>(this)->TExpressionFileDialog::GetModified();
}

void TShellExpressionFileWindow::ShowDocument()
{
    ShowChildForm(this);
}

void TShellExpressionFileWindow::CloseWindow()
{
    if (ExpressionFileDialog == this)
        ExpressionFileDialog = nullptr;
    // From here on Entry() returns null, so nothing reaches the project entry through a window
    // that is waiting to be freed.
    FileNode = nullptr;
    FormFrame()->hide();
    Free();
}

// ---- Factories -----------------------------------------------------------------------------------

void RegisterDocumentWindows()
{
    RegisterDocumentWindowFactory(pkIG, [](TProjectNode &Entry) -> TProjectDocumentWindow * {
        auto *w = TFBasic::Create<TShellIGViewer>(FrameOwner(), ProjectManager ? ProjectManager->ExpCache() : nullptr);
        w->SetEntry(&Entry);
        return w;
    });
    RegisterDocumentWindowFactory(pkExpressionFile, [](TProjectNode &Entry) -> TProjectDocumentWindow * {
        // The active grammar is taken once, at creation; without a project manager both the
        // grammar and the cache are null.
        auto *w = TFBasic::Create<TShellExpressionFileWindow>(
            FrameOwner(), ProjectManager ? ProjectManager->ActiveIG() : nullptr,
            ProjectManager ? ProjectManager->ExpCache() : nullptr);
        w->SetEntry(&Entry);
        return w;
    });
    RegisterDocumentWindowFactory(pkIGD, CreateDiagramDesignerWindow);
}

void UnregisterDocumentWindows()
{
    // A null factory takes the place of the registered one.
    RegisterDocumentWindowFactory(pkIGD, nullptr);
    RegisterDocumentWindowFactory(pkIG, nullptr);
    RegisterDocumentWindowFactory(pkExpressionFile, nullptr);
}
