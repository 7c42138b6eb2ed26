#pragma once
// The document windows of project entries as the project manager sees them: the IG viewer for
// grammar entries, the expression file window for expression (and text) files and the diagram
// designer for diagram entries, each bound to one entry. RegisterDocumentWindows installs their
// factories by entry kind.
#include "expressions/forms/fexpfile.h"
#include "expressions/forms/fexprvw.h"
#include "shell/forms/projectmanager.h"

// The IG viewer bound to a grammar entry.
class TShellIGViewer : public TExpressionViewer, public TProjectDocumentWindow {
public:
    TShellIGViewer(QWidget *AOwner, TExpCache *AExpCache);

    TProjectNode *Entry() const override { return FileNode; }
    void SetEntry(TProjectNode *AEntry) override { FileNode = AEntry; }
    bool GetModified() const override;
    bool GetModified() override { return TExpressionViewer::GetModified(); }
    void SetModified(bool Value) override { TExpressionViewer::SetModified(Value); }
    void LoadDocument() override;
    void SaveDocument(const std::string &FileName) override { SaveToFile(FileName); }
    void NewDocument() override { TExpressionViewer::NewDocument(); }
    // The empty grammar of the entry; its author is the project's.
    void StartNewDocument() override;
    void ShowDocument() override;
    // Drops the grammar (the borrowers let go at once) and frees the window once control returns
    // to the event loop; it is no longer the IG viewer from now on.
    void CloseWindow() override;
    TMG *Grammar() const override { return IG.get(); }
};

// The expression file window bound to an expression or text file entry.
class TShellExpressionFileWindow : public TExpressionFileDialog, public TProjectDocumentWindow {
public:
    TShellExpressionFileWindow(QWidget *AOwner, TMG *AIG, TExpCache *AExpCache);

    TProjectNode *Entry() const override { return FileNode; }
    void SetEntry(TProjectNode *AEntry) override { FileNode = AEntry; }
    bool GetModified() const override;
    bool GetModified() override { return TExpressionFileDialog::GetModified(); }
    void SetModified(bool Value) override { TExpressionFileDialog::SetModified(Value); }
    void LoadDocument() override { LoadFromNode(FileNode); }
    void SaveDocument(const std::string &FileName) override { SaveToFile(FileName); }
    void NewDocument() override { TExpressionFileDialog::NewDocument(); }
    // The expression file template.
    void StartNewDocument() override { NewFile(FileNode); }
    void ShowDocument() override;
    bool EditAsText() override
    {
        TExpressionFileDialog::EditAsText();
        return true;
    }
    void CloseWindow() override;
};

// Registers the factories of the IG viewer (grammar entries) and the expression file window
// (expression file entries); UnregisterDocumentWindows removes them.
void RegisterDocumentWindows();
void UnregisterDocumentWindows();
