/*
 * Declares the windows of the installer and the links between them. TFormMain owns the TSetup that
 * does the work and is at the same time its host, so calls go down through Setup and come back
 * through the TSetupHost overrides. The small dialogs hold only their input and are made anew for
 * each question, while one progress window serves the whole life of the main window.
 */
#pragma once
// SETUP's windows: the main dialog, the agreement, the destination and disk change dialogs and the
// progress window.
#include <QDialog>
#include <QImage>
#include <memory>

#include "installer/setup.h"

class QLabel;
class QLineEdit;
class QPushButton;
class THGauge;
class TFormBackground;

// The TUserDialogs that shows real message boxes. TFormMain takes the interface, so another
// implementation can answer without a screen.
class TSetupDialogs : public TUserDialogs {
public:
    int MessageDlg(const TMessageRequest &Request) override;
    bool InputQuery(const std::string &Caption, const std::string &Prompt, std::string &Value) override;
    using TUserDialogs::MessageDlg;
};

class TFormGetDir : public QDialog {
    Q_OBJECT
public:
    explicit TFormGetDir(QWidget *Parent = nullptr);
    void SetText(const std::string &Text);
    std::string Text() const;
    void btnDirSelectClick();
    QLabel *lblExplain;
    QLineEdit *EditDirectory;
    QPushButton *btnDirSelect, *btnOK, *btnCancel;
};

class TFormDiskChange : public QDialog {
    Q_OBJECT
public:
    explicit TFormDiskChange(QWidget *Parent = nullptr);
    // The three setters fill in the request before the dialog is run; Path() gives the answer
    // afterwards.
    void SetDiskNumber(int N);
    void SetFileName(const std::string &Name);
    void SetPath(const std::string &Path);
    std::string Path() const;
    void btnDirSelectClick();
    QLabel *lblDiskNr, *lblFilename;
    QLineEdit *editPath;
    QPushButton *btnDirSelect, *btnOK, *btnCancel;
};

class TFormAgree : public QDialog {
    Q_OBJECT
public:
    explicit TFormAgree(QWidget *Parent = nullptr);
    QPushButton *btnOK, *btnCancel;
};

class TFormProgress : public QDialog {
    Q_OBJECT
public:
    explicit TFormProgress(QWidget *Parent = nullptr);
    void Reset(int32_t TotalSize);
    void SetFileSize(int32_t Size);
    void SetFileProgress(int32_t Count);
    void SetSource(const std::string &Path);
    void SetDestination(const std::string &Path);
    void ReadingLamps();
    void WritingLamps();
    void LampsOff();
    // Called on a click of btnCancel; may be empty.
    std::function<void()> OnCancel;
    QLabel *lblSourceFile, *lblDestinationFile, *imgFD, *imgHD;
    // GaugeFile also serves as the memory of the last reported count, from which TFormMain works
    // out the growth of GaugeAllFiles.
    THGauge *GaugeFile, *GaugeAllFiles;
    QPushButton *btnCancel;
    QColor LampColor(QLabel *Drive) const;

private:
    void SetLamp(QLabel *Drive, QImage &Image, bool Lit);
    // The drive pictures with their lamps as last drawn, the source for both the labels and
    // LampColor.
    QImage fd_, hd_;
};

class TFormMain : public QDialog, public TSetupHost {
    Q_OBJECT
public:
    TFormMain(const std::string &SourceBase, TUserDialogs &Dialogs, QWidget *Parent = nullptr);
    ~TFormMain() override;
    void btnInstallClick();
    void RunSetupBDE();
    TSetup &Setup() { return *setup_; }
    TFormProgress *Progress() { return progress_; }
    // Hooks for tests: the modal dialogs are shown through these when set.
    std::function<int(QDialog &)> ExecDialog;

    std::optional<std::string> AskForDisk(int DiskNumber, const std::string &FileName, const std::string &Path) override;
    void StartFile(const std::string &Source, const std::string &Dest, int32_t Size) override;
    void FileProgress(int32_t Count, bool Reading) override;
    void NextPicture() override;
    // The background window whose pictures turn during the copy (not owned; may be null).
    TFormBackground *Background = nullptr;

protected:
    void closeEvent(QCloseEvent *E) override;
    void reject() override;

private:
    // Every dialog that TFormMain runs modally must pass through here, or it would block when
    // ExecDialog is set to answer in its place.
    int Exec(QDialog &D) { return ExecDialog ? ExecDialog(D) : D.exec(); }
    // Not owned.
    TUserDialogs &dialogs_;
    std::unique_ptr<TSetup> setup_;
    // Owned by Qt as a child of this window.
    TFormProgress *progress_;
    int32_t fileProgress_ = 0;
};
