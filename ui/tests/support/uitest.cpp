/*
 * Creates the one QApplication before the first test and deletes it after the last, and gives the
 * test doubles their behaviour. The MDI frame double registers itself globally when built and
 * clears the registration when destroyed, so the lifetimes of two such frames must not overlap.
 * Frame destruction and the final teardown both run ProcessEvents, which lets deferred deletions
 * happen while the application still exists.
 */
#include "support/uitest.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

#include "engine/services.h"
#include "platform/exceptions.h"
#include "ui/fchild.h"

namespace {

struct QtEnv : ::testing::Environment {
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // members and not locals of SetUp.
    int argc = 1;
    char name[8] = "ui_test";
    char *argv[2] = {name, nullptr};
    QApplication *app = nullptr;
    void SetUp() override
    {
        app = new QApplication(argc, argv);
        QApplication::setStyle(QStringLiteral("Fusion"));
    }
    void TearDown() override
    {
        ProcessEvents();
        delete app;
    }
};
const auto *env = ::testing::AddGlobalTestEnvironment(new QtEnv);

} // namespace

void TMemoryPlacementStore::GetWindowPlacement(int16_t WindowID, TPlacementRect &Rect)
{
    // Negative ids are not stored, and Rect stays as passed. For a new id the first read records
    // the caller's rectangle, without counting in Sets.
    if (WindowID < 0)
        return;
    auto it = Entries.find(WindowID);
    if (it == Entries.end())
        Entries[WindowID] = Rect;
    else
        Rect = it->second;
}

void TMemoryPlacementStore::SetWindowPlacement(int16_t WindowID, const TPlacementRect &Rect)
{
    if (WindowID < 0)
        return;
    Entries[WindowID] = Rect;
    ++Sets;
}

TTestMDIFrame::TTestMDIFrame()
{
    main = new QMainWindow;
    area = new QMdiArea;
    main->setCentralWidget(area);
    main->setGeometry(100, 50, 900, 700);
    main->show();
    SetMDIFrame(this);
}

TTestMDIFrame::~TTestMDIFrame()
{
    SetMDIFrame(nullptr);
    delete main;
    ProcessEvents();
}

void TTestDocumentManager::CloseDocument(TFFileMDIChild *Window, bool FreeWindow, bool RemoveUnsaved)
{
    Calls.push_back(std::string("CloseDocument ") + (FreeWindow ? "free" : "keep") +
                    (RemoveUnsaved ? " remove" : " keep"));
    if (Window->GetModified()) {
        int a = UserDialogs().MessageDlg("Save changes to IG: test.ig?", mtConfirmation, mbYesNoCancel);
        if (a == mrCancel)
            throw EAbort();
    }
    Window->NewDocument();
    if (FreeWindow)
        Window->FormClose();
}

void ProcessEvents()
{
    // Handling an event can post another or schedule a deletion, so one round may leave work
    // behind.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}


int UiTestAnchor()
{
    return 1;
}
