/*
 * Places forms in sub-windows of the main window's MDI client and defines how document windows
 * close. AttachFrame, called from InitForm, wraps the form and registers the sub-window through
 * SetFrame, after which the base class works on the frame. Two handlers keep a maximised state
 * away from children that have no maximise button. Closing a document asks CanClose first, then
 * leaves the rest to the document manager if there is one.
 */
#include "ui/fchild.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>

#include "platform/exceptions.h"
#include "ui/uiservices.h"

TFMDIChild::TFMDIChild(QWidget *AOwner, int16_t AWindowID) : TFBasic(AOwner, AWindowID)
{
}

void TFMDIChild::AttachFrame()
{
    TMDIFrame *mdi = MDIFrame();
    QMdiArea *area = mdi ? mdi->MDIClient() : nullptr;
    // Without an MDI client the form stays a top-level window, and FormFrame keeps returning the
    // form itself.
    if (!area)
        return;
    // Read before addSubWindow, which reparents the form and may change its geometry.
    QRect designed = geometry();
    Qt::WindowFlags flags = Qt::SubWindow | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
    if (BorderIcons() & biSystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (BorderIcons() & biMinimize)
        flags |= Qt::WindowMinimizeButtonHint;
    if (BorderIcons() & biMaximize)
        flags |= Qt::WindowMaximizeButtonHint;
    QMdiSubWindow *frame = area->addSubWindow(this, flags);
    // Qt must not delete the frame on close; its lifetime is decided by the close action and Free.
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    frame->setGeometry(designed);
    SetFrame(frame);
    connect(area, &QMdiArea::subWindowActivated, this, &TFMDIChild::OtherChildActivated);
}

bool TFMDIChild::eventFilter(QObject *Watched, QEvent *E)
{
    QMdiSubWindow *frame = MDIFrameWindow();
    if (frame && Watched == frame && E->type() == QEvent::WindowStateChange) {
        // A child without a maximise box is not maximised: restore it at once.
        if (frame->isMaximized() && !(BorderIcons() & biMaximize))
            QMetaObject::invokeMethod(frame, "showNormal", Qt::QueuedConnection);
    }
    return TFBasic::eventFilter(Watched, E);
}

void TFMDIChild::OtherChildActivated(QMdiSubWindow *Window)
{
    // A child without a maximise box must not appear maximised because this one was.
    QMdiSubWindow *frame = MDIFrameWindow();
    // Qt sends a null window when no sub-window is active any more.
    if (!frame || !Window || Window == frame || !frame->isMaximized())
        return;
    if (!(Window->windowFlags() & Qt::WindowMaximizeButtonHint))
        frame->showNormal();
}

TFFileMDIChild::TFFileMDIChild(QWidget *AOwner, int16_t AWindowID) : TFMDIChild(AOwner, AWindowID)
{
}

void TFFileMDIChild::Close()
{
    if (!CanClose())
        throw EAbort();
    if (TDocumentManager *manager = DocumentManager()) {
        manager->CloseDocument(this, true, true);
        return;
    }
    NewDocument();
    FormClose();
}
