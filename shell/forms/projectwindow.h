#pragma once
// The project window ("Project Manager"): the project's entries as an always expanded tree, the
// properties of the selected entry beside it, and the popup menu of project commands. The entries
// belong to the project manager; the window shows them and is refreshed when they change.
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

    QTreeWidget *olProject = nullptr;
    QTreeWidget *lbInformation = nullptr;
    QMenu *pmProject = nullptr;
    QAction *miOpen = nullptr, *miTextEdit = nullptr, *miSeparator1 = nullptr, *miNewIG = nullptr,
            *miNewIGD = nullptr, *miNewExpFile = nullptr, *miAddFile = nullptr, *miRemoveFile = nullptr,
            *miProjectOptions = nullptr, *miProperties = nullptr;

private:
    void ViewFile();
    void NewFile(int Kind);
    void AddFile();
    void RemoveFile();
    void Activated();

    TProjectManager &manager_;
    bool updating_ = false;
};
