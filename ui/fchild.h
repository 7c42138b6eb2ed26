#pragma once
// MDI child windows and document windows.
#include <string>

#include "ui/fbasic.h"

class QMdiSubWindow;
class TFileHeader;
class TProjectNode;

class TFMDIChild : public TFBasic {
    Q_OBJECT
public:
    TFMDIChild(QWidget *AOwner, int16_t AWindowID);

    bool MayClose = true;
    bool Printable = false;
    std::string PrintTitle; // at most 20 characters

    virtual bool CanClose() { return MayClose; }
    virtual void Print() {}

protected:
    // Puts the form into a sub-window of the main window's MDI client, at its designed bounds.
    void AttachFrame() override;
    TCloseAction DefaultCloseAction() const override { return MayClose ? caFree : caNone; }
    bool eventFilter(QObject *Watched, QEvent *E) override;

private:
    void OtherChildActivated(QMdiSubWindow *Window);
};

class TFFileMDIChild : public TFMDIChild {
    Q_OBJECT
public:
    TFFileMDIChild(QWidget *AOwner, int16_t AWindowID);

    bool Modified = false;
    TProjectNode *FileNode = nullptr; // borrowed
    TFileHeader *Document = nullptr;  // borrowed

    // Refused (CanClose False): silent abort, the window stays. Otherwise the project manager closes
    // the document, freeing the window and removing a never-saved entry.
    void Close() override;

    virtual bool GetModified() { return Modified; }
    virtual void SetModified(bool Value) { Modified = Value; }
    virtual void LoadFromNode(TProjectNode *Node) {}
    virtual void SaveToFile(const std::string &FileName) {}
    virtual void NewDocument() {}
};
