/*
 * Keeps the frame and document manager pointers, null until set and never deleted here, and
 * reports exceptions caught by Guarded.
 */
#include "ui/uiservices.h"

#include "engine/services.h"
#include "platform/exceptions.h"

namespace {
TMDIFrame *frame = nullptr;
TDocumentManager *manager = nullptr;
} // namespace

void SetMDIFrame(TMDIFrame *Frame)
{
    frame = Frame;
}

TMDIFrame *MDIFrame()
{
    return frame;
}

void SetDocumentManager(TDocumentManager *Manager)
{
    manager = Manager;
}

TDocumentManager *DocumentManager()
{
    return manager;
}

void HandleFormException(const std::exception &E)
{
    // The cast tests the dynamic type, so classes derived from EAbort stay silent too.
    if (dynamic_cast<const EAbort *>(&E))
        return;
    UserDialogs().MessageDlg(E.what(), mtError, mbOK);
}

void HandleUnknownFormException()
{
    UserDialogs().MessageDlg("Unknown error.", mtError, mbOK);
}
