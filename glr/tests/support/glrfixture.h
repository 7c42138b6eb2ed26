#pragma once
// Helpers for the GLR tests: table contents as text rows, a whole-grammar snapshot, a recording
// shell with scripted step-window answers.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/services.h"
#include "glr/glrsteps.h"
#include "grammar/igdatabase.h"

// One line per record in table order: the field texts joined by "|", middle dots as blanks.
std::vector<std::string> Rows(TMTable &Table);
// Every table but the sentence cache, with the table names.
std::vector<std::string> Snapshot(TMG &G);

// A diagram window with its direct synchronisation flag.
struct TFakeDiagram : TDirectSyncWindow {
    explicit TFakeDiagram(bool On) : On(On) {}
    bool GetDirectUpdate() const override { return On; }
    void SetDirectUpdate(bool Value) override
    {
        On = Value;
        ++Switches;
    }
    bool On;
    int Switches = 0;
};

class TScriptedStepWindow;

// Records progress calls; answers the open question of the step window from Answers when the
// engine lets messages run.
class TRecordingShell : public TShellServices {
public:
    TRecordingShell();
    ~TRecordingShell() override;
    void StartProgress(int32_t Min, int32_t Max, int32_t Position, const std::string &Text) override;
    void EndProgress() override { Calls.push_back("end"); }
    bool Terminating() const override { return Terminate; }
    void ProcessMessages() override;
    std::vector<TDirectSyncWindow *> DiagramWindows() override { return Diagrams; }
    bool GLRAutoSync() const override { return AutoSync; }

    std::vector<std::string> Calls;
    std::vector<TDirectSyncWindow *> Diagrams;
    bool AutoSync = false;
    bool Terminate = false;
    // Answers of the step windows, first in first out; the questions they were asked.
    std::deque<uint8_t> Answers;
    std::vector<std::string> Questions;
    int WindowsMade = 0;
    int WindowsFreed = 0;
    TScriptedStepWindow *Open = nullptr; // the window whose question waits
};

// The shell the scripted step windows talk to; set by TRecordingShell.
TRecordingShell *CurrentShell();
// The factory of scripted step windows.
std::unique_ptr<TGLRStepWindow> MakeScriptedStepWindow(uint16_t Kind, TMG &MG, TExpCache *ExpCache,
                                                       TTaskManager &TaskManager);
