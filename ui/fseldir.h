#pragma once
// The "Select Directory" dialog: an edit field, the directory tree, the list of mounted volumes (the
// drives) and a "&Network..." button shown only when a network connect dialog exists.
#include <QDialog>
#include <functional>
#include <string>

#include "platform/exceptions.h"

class QComboBox;
class QFileSystemModel;
class QLineEdit;
class QPushButton;
class QTreeView;

class EInOutError : public Exception {
public:
    using Exception::Exception;
};

class TFSelectDir : public QDialog {
    Q_OBJECT
public:
    explicit TFSelectDir(QWidget *AOwner = nullptr);

    // The network connect dialog for a window and a resource type; answers 0 on success. This
    // system connects network drives outside the program, so there is none and the button stays
    // hidden.
    std::function<int(QWidget *Window, int Type)> NetConnectDialog;

    std::string GetDirectory() const;
    // Moves the directory list to Dir and shows Dir in the edit; raises EInOutError when Dir is not
    // a directory that can be shown.
    void SetDirectory(const std::string &Dir);

    QLineEdit *eDirectory;
    QTreeView *lbDirectory;
    QComboBox *cbDrive;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QPushButton *btnNetwork;
    int HelpContext = 0;

    // Fills the drive list with the mounted volumes, keeping the current one selected.
    void RebuildDrives();

private:
    void DirectoryChanged();
    void DriveChosen(int Index);
    void NetworkClick();
    QFileSystemModel *model_;
};
