/*
 * Lets the user pick a directory by typing a path, walking the tree or choosing a mounted volume.
 * The edit field holds the answer: moves in the tree are copied into it, and GetDirectory reads
 * nothing else. Choosing a volume only moves the tree, whose change signal then updates the edit.
 * SetDirectory works the other way round and places the tree, the volume list and the edit from
 * one path.
 */
#include "ui/fseldir.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

#include "ui/uitext.h"

TFSelectDir::TFSelectDir(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName("FSelectDir");
    setWindowTitle("Select Directory");
    resize(380, 340);
    eDirectory = new QLineEdit(this);
    eDirectory->setObjectName("eDirectory");
    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setRootPath(QDir::rootPath());
    lbDirectory = new QTreeView(this);
    lbDirectory->setObjectName("lbDirectory");
    // The model has to be set before selectionModel() is connected below, because setModel gives
    // the view a new selection model.
    lbDirectory->setModel(model_);
    lbDirectory->setHeaderHidden(true);
    for (int c = 1; c < model_->columnCount(); ++c)
        lbDirectory->hideColumn(c);
    cbDrive = new QComboBox(this);
    cbDrive->setObjectName("cbDrive");
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    btnNetwork = new QPushButton("&Network...", this);
    btnNetwork->setObjectName("btnNetwork");
    btnNetwork->hide();

    auto *left = new QVBoxLayout;
    auto *dirLabel = new QLabel("&Directory:", this);
    dirLabel->setBuddy(eDirectory);
    left->addWidget(dirLabel);
    left->addWidget(eDirectory);
    left->addWidget(lbDirectory, 1);
    auto *driveLabel = new QLabel("Dri&ves:", this);
    driveLabel->setBuddy(cbDrive);
    left->addWidget(driveLabel);
    left->addWidget(cbDrive);
    auto *right = new QVBoxLayout;
    right->addWidget(btnOK);
    right->addWidget(btnCancel);
    right->addSpacing(12);
    right->addWidget(btnNetwork);
    right->addStretch(1);
    auto *main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(right);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnNetwork, &QPushButton::clicked, this, &TFSelectDir::NetworkClick);
    connect(lbDirectory->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFSelectDir::DirectoryChanged);
    // The tree fills in the background: keep the current directory in view as its parents load.
    connect(model_, &QFileSystemModel::directoryLoaded, this, [this] {
        if (lbDirectory->currentIndex().isValid())
            lbDirectory->scrollTo(lbDirectory->currentIndex());
    });
    RebuildDrives();
    // The activated signal comes only from a choice by the user, so refilling the list or
    // selecting a volume in SetDirectory does not move the tree.
    connect(cbDrive, &QComboBox::activated, this, &TFSelectDir::DriveChosen);

    // No network connect dialog exists here, so the button keeps its hidden state.
    btnNetwork->setVisible(static_cast<bool>(NetConnectDialog));
}

void TFSelectDir::RebuildDrives()
{
    QString current = cbDrive->currentText();
    cbDrive->clear();
    QStringList roots;
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid() || !v.isReady())
            continue;
        QString root = v.rootPath();
        if (!roots.contains(root))
            roots << root;
    }
    // The root is added even if no ready volume reports it, so the list is never empty and index 0
    // can be selected below.
    if (!roots.contains(QDir::rootPath()))
        roots.prepend(QDir::rootPath());
    std::sort(roots.begin(), roots.end());
    cbDrive->addItems(roots);
    int i = cbDrive->findText(current);
    cbDrive->setCurrentIndex(i >= 0 ? i : 0);
}

std::string TFSelectDir::GetDirectory() const
{
    return FromQ(eDirectory->text());
}

void TFSelectDir::SetDirectory(const std::string &Dir)
{
    QString d = ToQ(Dir);
    QFileInfo info(d);
    // The checks come before the first change to a widget, so a refused Dir leaves the dialog as
    // it was.
    if (d.isEmpty() || !info.isDir() || !info.isReadable())
        throw EInOutError("Path not found");
    // A relative Dir is resolved against the working directory, since the volume roots it is
    // compared with are absolute.
    QString path = info.absoluteFilePath();
    QModelIndex idx = model_->index(path);
    if (idx.isValid()) {
        for (QModelIndex p = idx.parent(); p.isValid(); p = p.parent())
            lbDirectory->expand(p);
        lbDirectory->setCurrentIndex(idx);
        lbDirectory->scrollTo(idx);
    }
    QString best;
    for (int i = 0; i < cbDrive->count(); ++i) {
        QString root = cbDrive->itemText(i);
        // The longest root that contains the path wins. For /media/usb/a both / and /media/usb
        // match, and /media/usb is taken. The slash added to the root keeps /media/usb from
        // matching /media/usb2.
        if ((path == root || path.startsWith(root.endsWith('/') ? root : root + '/')) && root.size() > best.size())
            best = root;
    }
    if (!best.isEmpty())
        cbDrive->setCurrentText(best);
    // This comes last: moving the tree above lets DirectoryChanged write the model's path into the
    // edit, and this line puts back Dir as the caller spelled it.
    eDirectory->setText(d);
}

void TFSelectDir::DirectoryChanged()
{
    QModelIndex idx = lbDirectory->currentIndex();
    if (idx.isValid())
        eDirectory->setText(model_->filePath(idx));
}

void TFSelectDir::DriveChosen(int Index)
{
    QString root = cbDrive->itemText(Index);
    QModelIndex idx = model_->index(root);
    if (idx.isValid()) {
        lbDirectory->setCurrentIndex(idx);
        lbDirectory->expand(idx);
    }
}

void TFSelectDir::NetworkClick()
{
    if (NetConnectDialog && NetConnectDialog(this, 1) == 0)
        RebuildDrives();
}
