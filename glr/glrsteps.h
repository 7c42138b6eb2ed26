#pragma once
// What a step-by-step GLR run needs of its step window: the wait-and-signal helper that lets the
// engine wait for a button while the message loop runs, and the window as an interface that the
// user interface implements and registers through SetStepWindowFactory.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMG;
class TExpCache;

// Wait and signal: the engine waits for a task id; a button of the step window signals it.
class TTaskManager {
public:
    // Pushes a container for TaskID and lets messages run (ShellServices().ProcessMessages) until
    // it is signalled or the application is terminating; then pops it.
    void WaitForTask(uint16_t TaskID);
    // Marks the top container done when it exists and waits for TaskID; otherwise nothing.
    void SignalTask(uint16_t TaskID);
    // The number of waits in progress.
    size_t Waiting() const { return tasks_.size(); }

private:
    struct TTaskIDContainer {
        uint16_t TaskID;
        uint8_t Done = 0;
    };
    std::vector<TTaskIDContainer> tasks_;
};

// One step window: the grouping window asks about roles, the reducing window about types. A
// button stores its answer (TStepAnswer values) and signals the window's task id to the task
// manager it was made with; closing the window answers Cancel (6).
class TGLRStepWindow {
public:
    virtual ~TGLRStepWindow() = default;
    // Prepares the preview and the question for a role (grouping) or a type (reducing).
    virtual void AskRole(int32_t RoleNo) = 0;
    virtual void AskFactType(const std::string &Name) = 0;
    // Shows the window and brings it to the front.
    virtual void ShowQuestion() = 0;
    // The last button's answer; 0 before the first.
    virtual uint8_t Answer() const = 0;
};

// Makes the step window of a run: Kind 1 grouping, 2 reducing.
using TStepWindowFactory = std::unique_ptr<TGLRStepWindow> (*)(uint16_t Kind, TMG &MG, TExpCache *ExpCache,
                                                               TTaskManager &TaskManager);
// The user interface registers its windows; nullptr restores the default, which makes no window,
// so every question of a run returns the last answer (0: none).
void SetStepWindowFactory(TStepWindowFactory Factory);
TStepWindowFactory StepWindowFactory();
