#pragma once
// The New Project dialog: name, directory, file name, description and author of a new project,
// working on the project header it is given.
#include <string>

#include "ui/fbasic.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TProjectHeader;

// The file name proposed for a project name: "<New Project>" stays; otherwise lower case without
// blanks and  " * / : < > ? \ |, then (while longer than 8) the characters that are not consonants
// removed from the last towards the first, then cut to 8.
std::string ProposedProjectFileName(const std::string &Name);

class TFNewProject : public TFBasic {
    Q_OBJECT
public:
    TFNewProject(QWidget *AOwner, TProjectHeader &Header, const std::string &ProjectDir);

    // "<New Project>" when the file name is empty or "<New Project>", else the directory's full
    // path, the file name and the extension ".prj".
    std::string ProjectFileName() const;
    // The directory without trailing separator; empty when it does not exist.
    std::string ProjectDirectory() const;

    QLineEdit *eName = nullptr, *ePath = nullptr, *eFileName = nullptr, *eAuthor = nullptr;
    QPlainTextEdit *mDescription = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr, *btnSelectDir = nullptr;

private:
    void OKClick();
    TProjectHeader &header_;
    bool fileNameEdited_ = false;
};

// Shows the dialog modally; true on OK with the project file name and directory.
bool ExecuteNewProjectDialog(TProjectHeader &Header, std::string &FileName, std::string &Directory);
