#pragma once
// The "Tool Options" dialog that keeps the Tools menu entries, and the "Tool Properties" dialog that
// edits one entry.
#include <QDialog>
#include <QPixmap>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/settings/toolobject.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

class TOptionsEditTlsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsEditTlsDialog(QWidget *AOwner = nullptr);
    ~TOptionsEditTlsDialog() override;

    // Edits Tool in place (the caller keeps it); without this call a fresh entry owned by the dialog.
    void SetTool(TToolObject *ATool);
    TToolObject *Tool() const { return tool_; }
    // The fresh entry, handed to the caller (nullptr after SetTool).
    std::unique_ptr<TToolObject> TakeTool() { return std::move(own_); }

    QLineEdit *eTitle = nullptr, *eProgram = nullptr, *eHint = nullptr, *eWorkDir = nullptr;
    QComboBox *cbRunStyle = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr, *btnBrowse = nullptr, *btnMacros = nullptr, *btnAdd = nullptr;
    QWidget *pnlMacros = nullptr;
    QListWidget *lbMacros = nullptr;

    void MacrosClick();
    void AddMacroClick();
    void BrowseClick();
    // What Browse does with the chosen program.
    void ProgramChosen(const std::string &Path);
    // Checks the edits and copies them into the entry; false (dialog stays) with a warning.
    bool Apply();
    // The browse dialog; empty: a Qt file dialog. Returns the path or "" for Cancel.
    std::function<std::string(const std::string &StartAt)> ChooseProgram;

    void accept() override;

private:
    void LoadFromTool();
    std::unique_ptr<TToolObject> own_;
    TToolObject *tool_ = nullptr;
    int macroPanelHeight_ = 0;
};

class TOptionsToolsDialog : public QDialog {
    Q_OBJECT
public:
    // Fills the list with copies of the configuration's tools.
    explicit TOptionsToolsDialog(QWidget *AOwner = nullptr);
    ~TOptionsToolsDialog() override;

    QListWidget *lbTools = nullptr;
    QPushButton *btnAdd = nullptr, *btnDelete = nullptr, *btnEdit = nullptr, *btnUp = nullptr, *btnDown = nullptr,
                *btnOK = nullptr, *btnCancel = nullptr;
    QLabel *lblConflict = nullptr;
    QPixmap BmpExclamation;

    const std::vector<std::unique_ptr<TToolObject>> &Tools() const { return tools_; }
    // True when the item's hot key is not none and another item (not "-") has the same one.
    bool HasConflict(int Row) const;

    void AddClick();
    void EditClick();
    void DeleteClick();
    void UpClick();
    void DownClick();
    // Enables Delete, Edit, Up and Down by the selection; the list takes the focus.
    void UpdateButtons();

    // Runs the Tool Properties dialog; empty: exec().
    std::function<int(TOptionsEditTlsDialog &Dialog)> ExecEdit;

    // OK: the configuration's Tools list takes the entries in list order.
    void accept() override;

protected:
    void paintEvent(QPaintEvent *E) override;

private:
    int ExecEditDialog(TOptionsEditTlsDialog &Dialog);
    void Exchange(int A, int B);
    std::vector<std::unique_ptr<TToolObject>> tools_;
};
