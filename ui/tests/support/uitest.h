#pragma once
// Shared fixtures of the window tests: the application object, an in-memory placement store, an
// MDI frame and a project manager double.
#include <QMainWindow>
#include <QMdiArea>
#include <map>
#include <string>
#include <vector>

#include "ui/placement.h"
#include "ui/uiservices.h"

class TMemoryPlacementStore : public TPlacementStore {
public:
    std::map<int16_t, TPlacementRect> Entries;
    int Sets = 0;
    void GetWindowPlacement(int16_t WindowID, TPlacementRect &Rect) override;
    void SetWindowPlacement(int16_t WindowID, const TPlacementRect &Rect) override;
};

// Installs itself as the placement store for its lifetime.
struct TScopedPlacementStore : TMemoryPlacementStore {
    TScopedPlacementStore() { SetPlacementStore(this); }
    ~TScopedPlacementStore() override { SetPlacementStore(nullptr); }
};

// A main window with an MDI client, installed as the MDI frame for its lifetime.
class TTestMDIFrame : public TMDIFrame {
public:
    TTestMDIFrame();
    ~TTestMDIFrame() override;
    QMdiArea *MDIClient() override { return area; }
    QWidget *FrameWindow() override { return main; }
    QMainWindow *main;
    QMdiArea *area;
};

// Asks the save question through the user dialogs, as the project manager does.
class TTestDocumentManager : public TDocumentManager {
public:
    TTestDocumentManager() { SetDocumentManager(this); }
    ~TTestDocumentManager() override { SetDocumentManager(nullptr); }
    void CloseDocument(TFFileMDIChild *Window, bool FreeWindow, bool RemoveUnsaved) override;
    std::vector<std::string> Calls;
};

// Runs posted events, deferred deletes included.
void ProcessEvents();

// Keeps the support object, and with it the application object, in every test executable.
int UiTestAnchor();
[[maybe_unused]] static const int uiTestAnchor = UiTestAnchor();
