#pragma once
// What the window framework needs of the main window and the project manager, as small interfaces
// with settable globals. The shell sets them when its objects exist; tests set doubles.
#include <exception>

class QMdiArea;
class QWidget;
class TFFileMDIChild;

// The MDI frame: the client area that holds the MDI children.
class TMDIFrame {
public:
    virtual ~TMDIFrame() = default;
    virtual QMdiArea *MDIClient() = 0;
    // The frame window itself (tool windows place themselves against it); may be nullptr.
    virtual QWidget *FrameWindow() = 0;
};

// nullptr: no frame; MDI children then open as top-level windows.
void SetMDIFrame(TMDIFrame *Frame);
TMDIFrame *MDIFrame();

// The project manager's side of closing a document window.
class TDocumentManager {
public:
    virtual ~TDocumentManager() = default;
    // Asks to save a modified document (Cancel raises EAbort), starts an empty document, updates
    // the project entry, removes a never-saved entry when RemoveUnsaved is set, and closes and frees
    // the window when FreeWindow is set.
    virtual void CloseDocument(TFFileMDIChild *Window, bool FreeWindow, bool RemoveUnsaved) = 0;
};

// nullptr while no project manager exists: a document window then closes without asking.
void SetDocumentManager(TDocumentManager *Manager);
TDocumentManager *DocumentManager();

// The application's handler for an exception that reaches a window event: EAbort is silent, any
// other exception is shown in an error box through the user dialogs.
void HandleFormException(const std::exception &E);
void HandleUnknownFormException();

// Runs a command of a window; what it raises goes to the application's handler instead of
// leaving a Qt slot.
template <class F> void Guarded(F &&Command)
{
    try {
        Command();
    } catch (const std::exception &e) {
        HandleFormException(e);
    } catch (...) {
        HandleUnknownFormException();
    }
}
