#pragma once
// The "File Properties" dialog of a project entry.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class TFileHeader;
class TProjectNode;

class TFFileProperties : public QDialog {
    Q_OBJECT
public:
    // Header nil: the dialog reads the header of a project, IG or IGD file itself.
    TFFileProperties(QWidget *AOwner, TProjectNode *AEntry, TFileHeader *AHeader);
    ~TFFileProperties() override;

    TProjectNode *Entry = nullptr;
    TFileHeader *Header = nullptr;
    bool HeaderGiven = false;
    uint8_t NewKind = 0;
    bool Editable = true;

    QLabel *pnlPropTop = nullptr, *lblFileName = nullptr;
    QStackedWidget *Notebook = nullptr;
    QLineEdit *eName = nullptr, *eAuthor = nullptr, *eExecuteStr = nullptr;
    QPlainTextEdit *mDescription = nullptr;
    QLabel *lblCreated = nullptr, *lblModified = nullptr, *lblVersion = nullptr;
    QCheckBox *cbTxtFormat = nullptr;
    QLabel *lblFileKindCaption = nullptr, *lblFileKind = nullptr;
    QComboBox *cbFileTypes = nullptr;
    QLabel *lblError = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr, *btnBrowse = nullptr;
    int HelpContext() const;

    // The browse dialog for page 2; empty: a Qt file dialog. Returns the path or "" for Cancel.
    std::function<std::string()> ChooseProgram;
    void BrowseClick();

    // OK: the changes go into the entry, or into the header (and its file when the dialog read it).
    void accept() override;

private:
    void Fill();
    std::unique_ptr<TFileHeader> ownHeader_;
    std::vector<uint8_t> fileBytes_; // the file the header was read from
    int64_t bodyOffset_ = 0;
};
