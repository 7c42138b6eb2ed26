#pragma once
// The project window ("Project Manager"): the project's entries as an always expanded tree, the
// properties of the selected entry beside it, and the popup menu of project commands. The entries
// belong to the project manager; the window shows them and is refreshed when they change.
#include <string>
#include <vector>

#include "ui/fchild.h"

class QLabel;
class QMenu;
class QAction;
class QTreeWidget;
class QTreeWidgetItem;
class TProjectManager;
class TProjectNode;

class TFProjectWindow : public TFMDIChild {
    Q_OBJECT
public:
    explicit TFProjectWindow(TProjectManager &Manager, QWidget *AOwner = nullptr);
    ~TFProjectWindow() override;

    // Rebuilds the tree from the manager's entries and selects its selected entry.
    void RefreshTree();
    // Refills the properties of the selected entry and sets the popup items' states.
    void RefreshPropertiesList();
    TProjectNode *SelectedEntry() const;
    // The File Properties dialog on Entry; on OK the document or the project is marked modified and
    // a retyped entry takes its new kind.
    void EditFileProperties(TProjectNode *Entry);
    // Pushes the entry's place in the tree into its open document's header: the reference and the
    // base directory; an open diagram is bound to the active grammar when it refers to it, else
    // detached. The document (the project for the root) is marked modified.
    void UpdateReference(TProjectNode *Entry);
    // The entry's children move to the end of its parent's children (the root's when it has none);
    // grammar and diagram children take the new parent's reference.
    void MoveChildrenUp(TProjectNode *Entry);
    // The entry takes NewName; its grammar and diagram children refer to it by that name.
    void RenameEntry(TProjectNode *Entry, const std::string &NewName);
    // Dragging Dragged onto Target: accepted onto the root, a grammar, or (for a diagram) a diagram.
    bool CanDrop(const TProjectNode *Dragged, const TProjectNode *Target) const;
    // The drop: after the question on a changed reference, Dragged becomes Target's last child
    // with Target's reference. False when refused or answered No.
    bool DropEntry(TProjectNode *Dragged, TProjectNode *Target);

    QTreeWidget *olProject = nullptr;
    QTreeWidget *lbInformation = nullptr;
    QMenu *pmProject = nullptr;
    QAction *miOpen = nullptr, *miTextEdit = nullptr, *miSeparator1 = nullptr, *miNewIG = nullptr,
            *miNewIGD = nullptr, *miNewExpFile = nullptr, *miAddFile = nullptr, *miRemoveFile = nullptr,
            *miProjectOptions = nullptr, *miProperties = nullptr;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void ViewFile();
    void NewFile(int Kind);
    void AddFile();
    void RemoveFile();
    void Activated();
    // The reference a child of Parent gets: Parent's file relative to the project file for a
    // grammar, else empty.
    std::string ChildReference(const TProjectNode *Parent) const;
    int ParentIndexOf(const TProjectNode *Entry) const;
    // Sets the children's references and updates their documents; errors are dropped per child.
    void ReferChildren(TProjectNode *Parent, const std::vector<TProjectNode *> &Children);

    TProjectManager &manager_;
    bool updating_ = false;
};
